// The calendar feed over 10k jobs, 10k invoices and 10k expenses of which 500 are
// monthly recurring series with a year of payments each: the first complete list
// of a new pipeline (six sources read, 500 forecasts computed, everything merged
// and sorted), and the list after one job is renamed (the jobs read again and the
// whole list merged again).
#include "bench_session.h"
#include "bench_support.h"
#include "data/app_database.h"
#include "features/calendar/calendar_repo.h"

#include <QEventLoop>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>

namespace {

using namespace qw;

constexpr int kRecords = 10000;
constexpr int kSeries = 500;

struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<AppDatabase> db;

    Fixture() {
        db = std::make_unique<AppDatabase>(AppDatabaseOptions{dir.path()});
        db->runBlocking([](SqlConnection& c) {
            char id[32];
            char when[40];
            c.executeScript(QStringLiteral("BEGIN"));
            for (int i = 0; i < kRecords; ++i) {
                const int day = i % 28 + 1;
                const int month = i % 12 + 1;
                std::snprintf(when, sizeof when, "2026-%02d-%02dT%02d:30:00.000Z", month, day, 8 + i % 9);
                std::snprintf(id, sizeof id, "job-%05d", i);
                c.execute(QStringLiteral("INSERT INTO jobs (id, user_id, title, client_name, status, scheduled_date) "
                                         "VALUES (?, 'u1', ?, 'Ann Lee', 'PENDING', ?)"),
                          {QString::fromLatin1(id), QStringLiteral("Rekey %1").arg(i), QString::fromLatin1(when)});
                std::snprintf(id, sizeof id, "inv-%05d", i);
                c.execute(QStringLiteral("INSERT INTO invoices (id, user_id, invoice_no, client_name, status, "
                                         "invoice_date, due_date) VALUES (?, 'u1', ?, 'Ann Lee', ?, ?, ?)"),
                          {QString::fromLatin1(id), QStringLiteral("INV-%1").arg(i),
                           i % 3 ? QStringLiteral("sent") : QStringLiteral("paid"), QString::fromLatin1(when),
                           QString::fromLatin1(when)});
            }
            // 500 series: the first expense and eleven monthly payments of 2025 each, then plain expenses.
            int expenses = 0;
            for (int s = 0; s < kSeries; ++s) {
                const QString head = QStringLiteral("rec-%1").arg(s);
                for (int m = 1; m <= 12 && expenses < kRecords; ++m, ++expenses) {
                    std::snprintf(when, sizeof when, "2025-%02d-%02dT00:00:00.000Z", m, s % 28 + 1);
                    c.execute(QStringLiteral("INSERT INTO expenses (id, user_id, title, date, is_recurring, "
                                             "recurring_frequency, parent_recurring_id) VALUES (?, 'u1', 'Rent', ?, "
                                             "1, 'monthly', ?)"),
                              {m == 1 ? head : head + QStringLiteral("-%1").arg(m), QString::fromLatin1(when),
                               m == 1 ? SqlValue() : SqlValue(head)});
                }
            }
            for (; expenses < kRecords; ++expenses) {
                std::snprintf(when, sizeof when, "2026-%02d-%02dT00:00:00.000Z", expenses % 12 + 1, expenses % 28 + 1);
                c.execute(QStringLiteral("INSERT INTO expenses (id, user_id, title, date) VALUES (?, 'u1', 'Fuel', ?)"),
                          {QStringLiteral("exp-%1").arg(expenses), QString::fromLatin1(when)});
            }
            c.executeScript(QStringLiteral("COMMIT"));
        });
        // The change notices of these writes go before any pipeline listens: a source that
        // saw them would read again and deliver twice.
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

CalendarRepo calendarRepo() {
    FeatureRepo::Deps d;
    d.database = fixture().db.get();
    d.client = &qw::bench::signedInClient();
    d.translate = [](const QString& key) { return key; };
    return CalendarRepo(d);
}

// Runs the event loop until `deliveries` has reached `count`.
void waitFor(const int& deliveries, int count) {
    while (deliveries < count) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void BM_CalendarFirstCompleteList(benchmark::State& state) {
    const CalendarRepo repo = calendarRepo();
    size_t entries = 0;
    size_t forecasts = 0;
    for (auto _ : state) {
        int deliveries = 0;
        ListStream<CalendarEntry> feed = repo.watchAllEvents();
        feed.listen([&](const std::vector<CalendarEntry>& l) {
            ++deliveries;
            entries = l.size();
            forecasts = size_t(std::count_if(l.begin(), l.end(), [](const CalendarEntry& e) { return e.isForecast; }));
        });
        waitFor(deliveries, 6);  // every source has given its part
        feed.cancel();
        state.counters["deliveries"] = double(deliveries);
    }
    state.counters["entries"] = double(entries);
    state.counters["forecasts"] = double(forecasts);
}

void BM_CalendarAfterOneJobRename(benchmark::State& state) {
    const CalendarRepo repo = calendarRepo();
    int deliveries = 0;
    ListStream<CalendarEntry> feed = repo.watchAllEvents();
    feed.listen([&](const std::vector<CalendarEntry>&) { ++deliveries; });
    waitFor(deliveries, 6);
    int n = 0;
    for (auto _ : state) {
        const int before = deliveries;
        fixture().db->executeBlocking(QStringLiteral("UPDATE jobs SET title = ? WHERE id = 'job-00001'"),
                                      {QStringLiteral("Renamed %1").arg(++n)});
        waitFor(deliveries, before + 1);
    }
    feed.cancel();
}

BENCHMARK(BM_CalendarFirstCompleteList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CalendarAfterOneJobRename)->Unit(benchmark::kMillisecond);

}  // namespace

QW_BENCHMARK_MAIN_WITH_QT()
