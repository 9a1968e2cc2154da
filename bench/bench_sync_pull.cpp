// Initial pull of an account with 100,000 rows spread over the synced tables,
// from the stand-in backend running as its own process (so its memory is not
// the client's). Reports rows per second and the client's peak resident
// memory (VmHWM) before and after the pull: pages are written as they come,
// so the peak must not grow with the size of the account. In the same run a
// bare loop fetches the same pages (same queries over the client's HTTP connections without
// the rest of the client, each page parsed for its last id), once before and once after the pull, and the ratio of the
// pull's rate to the two bare loops' mean is printed.
// Then a second start over the same account: the rows it fetches whole again (their share of
// the account, which must stay under 1 %: the seeding stamps them all within about a minute,
// inside the watermark's margin) and its time against the same bare loop, which is what
// fetching every row again would cost.
// BM_InitialPullShop does the same over the shop the program is tried with (tools/seed-shop.py
// with clients, vehicles and jobs): 100,000 rows in each of the three tables.
// QW_BENCH_PULL_ROWS overrides the number of rows (per table in the shop); QW_DEVBACKEND the stand-in
// program (default: the build tree's tools/devbackend).
#include "backend/backend_client.h"
#include "backend/connectivity_monitor.h"
#include "bench_support.h"
#include "core/log.h"
#include "data/app_database.h"
#include "standin_process.h"
#include "sync/initial_sync.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>
#include <benchmark/benchmark.h>
#include <functional>
#include <map>
#include <random>

namespace {

// Every page the pull asks for, one after the other; returns the rows fetched.
qint64 bareFetchAll(qw::BackendClient& client, const QString& user) {
    qw::HttpTransport http;
    qint64 rows = 0;
    for (const QStringList* group : {&qw::InitialSync::mainTables(), &qw::InitialSync::historyTables()}) {
        for (const QString& table : *group) {
            std::optional<qw::Json> afterId;
            for (;;) {
                qw::QueryBuilder q = client.from(table);
                q.select(QStringLiteral("*")).eq(QStringLiteral("user_id"), qw::Json(user.toStdString()));
                if (afterId) q.gt(QStringLiteral("id"), *afterId);
                q.order(QStringLiteral("id"), true, false).limit(qw::InitialSync::kPageSize);
                const qw::bench::BareAnswer a = qw::bench::sendBare(http, qw::bench::bareRequestFor(client, table, q));
                const qw::Json page =
                    qw::Json::parse(a.body.constData(), a.body.constData() + a.body.size(), nullptr, false);
                if (!page.is_array() || page.empty()) break;
                rows += qint64(page.size());
                afterId = page.back().value("id", qw::Json());
                if (int(page.size()) < qw::InitialSync::kPageSize || afterId->is_null()) break;
            }
        }
    }
    return rows;
}

// `parent`: the client a history row is about (the stand-in refuses one of a client it lacks).
qw::Json rowFor(const QString& table, const QString& user, int i, const std::string& parent) {
    const std::string tag = QString::number(i).toStdString();
    qw::Json r{{"id", QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString()},
               {"user_id", user.toStdString()}};
    if (table == "clients")
        r.update(qw::Json{{"name", "Client " + tag}, {"phone", "0612" + tag}, {"total_revenue", i * 1.5}});
    else if (table == "jobs")
        r.update(qw::Json{{"title", "Job " + tag},
                          {"scheduled_date", "2026-01-01"},
                          {"price", 120.5},
                          {"used_items", qw::Json::array({qw::Json{{"id", "x"}, {"q", 1}}})}});
    else if (table == "inventory")
        r.update(qw::Json{{"name", "Key blank " + tag}, {"sku", "SKU-" + tag}, {"quantity", i % 40}});
    else if (table == "invoices")
        r.update(qw::Json{{"invoice_no", "INV-" + tag},
                          {"invoice_date", "2026-01-01"},
                          {"due_date", "2026-01-15"},
                          {"total", 99.0},
                          {"line_items", qw::Json::array({qw::Json{{"d", "Key"}, {"p", 99}}})}});
    else if (table == "todos")
        r.update(qw::Json{{"task", "Call back " + tag}, {"due_date", "2026-02-01"}});
    else
        r.update(qw::Json{{"client_id", parent}, {"note", "edited"}, {"details", qw::Json{{"field", "name"}}}});
    return r;
}

// Rows of the shop the seeding tool (tools/seed-shop.py) makes, with the same columns and
// sizes: clients, their vehicles and jobs on both. `n` rows per table, dates counted back from
// a fixed day.
qw::Json shopRowFor(const QString& table, const QString& user, int i, int n, std::mt19937& rnd,
                    const std::map<QString, std::vector<std::string>>& ids) {
    static const std::vector<std::string> first = {"Anna", "Jonas", "Lea", "Mehmet", "Sofia", "Lukas",
                                                   "Elif", "Paul",  "Mia", "Noah",   "Zoe",   "Ben"};
    static const std::vector<std::string> last = {"Müller", "Schmidt", "Yilmaz", "Becker", "Hoffmann",
                                                  "Kaya",   "Wagner",  "Schulz", "Koch",   "Braun"};
    static const std::vector<std::string> streets = {"Hauptstraße", "Bahnhofstraße", "Gartenweg",
                                                     "Lindenallee", "Schillerplatz", "Bergstraße"};
    static const std::vector<std::string> cities = {"Berlin", "Hamburg", "München", "Köln", "Leipzig", "Bremen"};
    static const std::vector<std::string> makes = {"Volkswagen", "BMW", "Ford", "Toyota"};
    static const std::vector<std::string> models = {"Golf", "320d", "Focus", "Corolla"};
    static const std::vector<std::string> titles = {
        "Lockout",     "Spare key cut",     "Transponder key programmed", "Lock changed",
        "Safe opened", "Ignition repaired", "Master key system",          "Remote key battery"};
    const auto pick = [&rnd](const std::vector<std::string>& from) { return from[rnd() % from.size()]; };
    const auto anyOf = [&](const QString& t) { return ids.at(t)[rnd() % size_t(n)]; };
    const std::string tag = std::to_string(i);
    const std::string name = pick(first) + " " + pick(last) + " " + tag;
    qw::Json r{{"id", ids.at(table)[size_t(i)]}, {"user_id", user.toStdString()}, {"record_no", i + 1}};
    if (table == "clients") {
        r.update(qw::Json{{"name", name},
                          {"phone", "+49151" + tag},
                          {"email", "client" + tag + "@example.com"},
                          {"address", pick(streets) + " " + std::to_string(i % 200 + 1)},
                          {"city", pick(cities)},
                          {"total_jobs", i % 7},
                          {"total_revenue", double(rnd() % 500000) / 100}});
    } else if (table == "vehicles") {
        const size_t make = rnd() % makes.size();
        r.update(qw::Json{{"make", makes[make]},
                          {"model", models[make]},
                          {"year", 2005 + i % 20},
                          {"license_plate", "B-QW " + tag},
                          {"client_id", anyOf("clients")},
                          {"key_type", "transponder"},
                          {"images", qw::Json::array()},
                          {"pdfs", qw::Json::array()}});
    } else {
        const double price = 40 + double(rnd() % 86000) / 100;
        const QString day = QDate(2026, 6, 1).addDays(-(i % 1500)).toString(Qt::ISODate);
        r.update(qw::Json{{"title", pick(titles)},
                          {"status", i % 3 == 0 ? "pending" : (i % 3 == 1 ? "in_progress" : "completed")},
                          {"client_id", anyOf("clients")},
                          {"client_name", name},
                          {"vehicle_id", anyOf("vehicles")},
                          {"price", price},
                          {"cost", price * 0.3},
                          {"used_items", qw::Json::array({qw::Json{{"id", anyOf("jobs")}, {"quantity", 1}}})},
                          {"scheduled_date", day.toStdString()},
                          {"images", qw::Json::array()},
                          {"pdfs", qw::Json::array()},
                          {"tax_mode", "inclusive"}});
    }
    return r;
}

// The tables an account was seeded with and its rows in all.
struct Seeded {
    QStringList tables;
    qint64 rows = 0;
};

// Starts the stand-in, seeds the account (`seed`) and pulls it into a new local file, with the
// bare loop before and after it, then starts again over the same account.
void measurePull(benchmark::State& state, const std::function<Seeded(qw::bench::StandIn&)>& seed) {
    QTemporaryDir dir;
    qw::bench::StandIn standIn(dir);
    if (!standIn.error.isEmpty()) {
        state.SkipWithError(standIn.error.toUtf8().constData());
        return;
    }
    const auto [tables, seeded] = seed(standIn);
    qw::BackendClient& client = *standIn.client;
    const QString user = standIn.userId;
    qw::AppDatabase db(qw::AppDatabaseOptions{dir.path() + "/local"});
    qw::InitialSync pull(&db, &client);
    for (auto _ : state) {
        // Before and after: the machine's speed drifts over a run, and a loop on one side only
        // would charge that drift to the pull.
        QElapsedTimer bareWall;
        bareWall.start();
        const qint64 bareRows = bareFetchAll(client, user);
        const double bareBeforeSecs = double(bareWall.nsecsElapsed()) / 1e9;
        const double peakBefore = qw::bench::peakRssMiB();
        QElapsedTimer wall;
        wall.start();
        QCoro::waitFor(pull.pullAll());
        const double secs = double(wall.nsecsElapsed()) / 1e9;
        state.SetIterationTime(secs);
        bareWall.restart();
        const qint64 bareRowsAfter = bareFetchAll(client, user);
        const double bareSecs = (bareBeforeSecs + double(bareWall.nsecsElapsed()) / 1e9) / 2;
        qint64 stored = 0;
        for (const QString& table : tables)
            stored += db.selectBlocking("SELECT COUNT(*) FROM " + table).at(0, 0).toInteger();
        state.counters["rows"] = double(stored);
        state.counters["rows_per_second"] = double(stored) / secs;
        state.counters["peak_rss_mib_before"] = peakBefore;
        state.counters["peak_rss_mib_after"] = qw::bench::peakRssMiB();
        state.counters["bare_rows_per_second"] = double(bareRows) / bareSecs;
        state.counters["pull_to_bare_ratio"] = bareSecs / secs;
        if (stored != seeded || bareRows != seeded || bareRowsAfter != seeded)
            state.SkipWithError("not every seeded row was pulled");

        // Rows fetched whole are the rows the second pull stores (nothing is protected here).
        qint64 fetchedAgain = 0;
        const QRegularExpression storedLine(
            QStringLiteral(": upserted (\\d+) rows$|^\\[InitialSync\\] job_payments: (\\d+) rows$"));
        qw::log::setSink([&](const QString& line) {
            const QRegularExpressionMatch m = storedLine.match(line);
            if (m.hasMatch()) fetchedAgain += (m.captured(1).isEmpty() ? m.captured(2) : m.captured(1)).toLongLong();
        });
        QElapsedTimer again;
        again.start();
        QCoro::waitFor(pull.pullAll());
        const double againSecs = double(again.nsecsElapsed()) / 1e9;
        qw::log::setSink({});
        state.counters["second_start_rows_fetched"] = double(fetchedAgain);
        state.counters["second_start_share"] = double(fetchedAgain) / double(stored);
        state.counters["second_start_seconds"] = againSecs;
        state.counters["second_start_to_bare_ratio"] = againSecs / bareSecs;
        if (fetchedAgain * 100 >= stored) state.SkipWithError("a second start fetched 1 % of the rows or more");
    }
    qw::BackendClient::setInstance(nullptr);
    qw::ConnectivityMonitor::setInstance(nullptr);
    standIn.server.terminate();
    standIn.server.waitForFinished(5000);
}

int rowsWanted() {
    return qEnvironmentVariableIsSet("QW_BENCH_PULL_ROWS") ? qEnvironmentVariableIntValue("QW_BENCH_PULL_ROWS")
                                                           : 100000;
}

Seeded seedMixedAccount(qw::bench::StandIn& standIn) {
    const int total = rowsWanted();
    qw::BackendClient& client = *standIn.client;
    const QString user = standIn.userId;

    // The account: 30% clients, 20% jobs, 10% inventory, 10% invoices, 10% todos, 20% client history.
    const std::vector<std::pair<QString, double>> shares = {{"clients", 0.3},  {"jobs", 0.2},  {"inventory", 0.1},
                                                            {"invoices", 0.1}, {"todos", 0.1}, {"client_history", 0.2}};
    int seeded = 0;
    std::vector<std::string> clientIds;
    QStringList tables;
    for (const auto& [table, share] : shares) {
        tables << table;
        const int n = int(total * share);
        for (int from = 0; from < n; from += 1000) {
            qw::Json batch = qw::Json::array();
            for (int i = from; i < std::min(n, from + 1000); ++i) {
                const std::string parent = clientIds.empty() ? std::string() : clientIds[size_t(i) % clientIds.size()];
                batch.push_back(rowFor(table, user, seeded + i, parent));
                if (table == "clients") clientIds.push_back(batch.back()["id"].get<std::string>());
            }
            QCoro::waitFor(client.from(table).insert(batch).execute());
        }
        seeded += n;
    }
    return {tables, seeded};
}

void BM_InitialPull(benchmark::State& state) { measurePull(state, &seedMixedAccount); }
BENCHMARK(BM_InitialPull)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

// The shop the program is measured over: clients, vehicles and jobs with as many rows each
// (QW_BENCH_PULL_ROWS, 100,000 by default) as the seeding tool makes them.
Seeded seedShop(qw::bench::StandIn& standIn) {
    const int n = rowsWanted();
    const QStringList tables = {"clients", "vehicles", "jobs"};
    std::mt19937 rnd(130);
    std::map<QString, std::vector<std::string>> ids;
    for (const QString& table : tables)
        for (int i = 0; i < n; ++i)
            ids[table].push_back(QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString());
    for (const QString& table : tables) {
        for (int from = 0; from < n; from += 1000) {
            qw::Json batch = qw::Json::array();
            for (int i = from; i < std::min(n, from + 1000); ++i)
                batch.push_back(shopRowFor(table, standIn.userId, i, n, rnd, ids));
            QCoro::waitFor(standIn.client->from(table).insert(batch).execute());
        }
    }
    return {tables, qint64(n) * tables.size()};
}

void BM_InitialPullShop(benchmark::State& state) { measurePull(state, &seedShop); }
BENCHMARK(BM_InitialPullShop)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

}  // namespace

QW_BENCHMARK_MAIN_WITH_QT()
