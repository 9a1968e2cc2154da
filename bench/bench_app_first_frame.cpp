// Time from starting the program to its first painted frame, with a local
// database of 100k jobs. The program runs as its own process (offscreen), so
// the figure includes loading, start-up and the first layout and paint.
#include "bench_support.h"
#include "data/app_database.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <random>

namespace {

using namespace qw;

constexpr int kRows = 100000;

// The environment variable wins. The fallback is relative to the benchmark's own directory, so it
// depends on the build tree's layout and needs the application object to exist.
QString appBinary() {
    const QString given = qEnvironmentVariable("QW_APP_BINARY");
    if (!given.isEmpty()) return given;
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../src/app/quillworth");
}

// A data folder holding the program's database with 100k jobs, and an .env.
struct Fixture {
    QTemporaryDir home;
    QString envFile;

    Fixture() {
        // The data part must match XDG_DATA_HOME as set for the child below, or the program would
        // look for its database elsewhere and start without these rows.
        const QString folder = home.path() + QStringLiteral("/data/Quillworth/Quillworth");
        {
            // The inner block destroys db before the constructor goes on, so this object is gone
            // by the time the child process opens the same folder.
            AppDatabase db(AppDatabaseOptions{folder});
            db.runBlocking([](SqlConnection& c) {
                // The fixed seed gives the same client names and prices in every run, which keeps
                // results comparable.
                std::mt19937 rng(7);
                char buf[64];
                // One transaction spans all the inserts; otherwise each of the 100,000 would be
                // committed on its own.
                c.executeScript(QStringLiteral("BEGIN"));
                const QString sql = QStringLiteral(
                    "INSERT INTO jobs (id, user_id, record_no, title, client_name, price, scheduled_date, updated_at) "
                    "VALUES (?,?,?,?,?,?,?,?)");
                for (int i = 0; i < kRows; ++i) {
                    SqlParams p;
                    std::snprintf(buf, sizeof buf, "job-%06d", i);
                    p.emplace_back(buf);
                    p.emplace_back("u1");
                    p.emplace_back(i + 1);
                    p.emplace_back("Lock repair");
                    std::snprintf(buf, sizeof buf, "Client %u", unsigned(rng() % 5000));
                    p.emplace_back(buf);
                    // Gives prices from 0.00 to 499.99. The client number is drawn first, so
                    // swapping the two draws would change the data.
                    p.emplace_back(double(rng() % 50000) / 100.0);
                    p.emplace_back(QStringLiteral("2025-01-01T10:00:00.000Z"));
                    p.emplace_back(QStringLiteral("2025-01-01T10:00:00.000Z"));
                    c.execute(sql, p);
                }
                c.executeScript(QStringLiteral("COMMIT"));
            });
        }
        envFile = home.path() + QStringLiteral("/.env");
        QFile env(envFile);
        if (env.open(QIODevice::WriteOnly))
            env.write("SUPABASE_URL=http://127.0.0.1:9\nSUPABASE_ANON_KEY=bench-public-key\n");
    }
};

void BM_ProcessStartToFirstFrame(benchmark::State& state) {
    const QString binary = appBinary();
    if (!QFileInfo(binary).isExecutable()) {
        state.SkipWithError("the quillworth program is not built (or set QW_APP_BINARY)");
        return;
    }
    // Built only after the check above, so a missing program is reported without first writing
    // 100,000 rows. Being static, it then serves every later run.
    static Fixture fixture;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    // Together with the two XDG variables this points the child at the fixture's folders instead
    // of the user's own data and settings.
    env.insert("HOME", fixture.home.path());
    env.insert("XDG_DATA_HOME", fixture.home.path() + "/data");
    env.insert("XDG_CONFIG_HOME", fixture.home.path() + "/config");
    for (auto _ : state) {
        QProcess app;
        app.setProcessEnvironment(env);
        QElapsedTimer clock;
        // Started before the process is launched, so that process creation counts too.
        clock.start();
        app.start(binary, {"--env", fixture.envFile, "--exit-after-first-frame"});
        bool framed = false;
        // The ten seconds apply to each wait for output, not to the whole loop. The wait also
        // returns false when the process ends, so an early exit leaves framed false.
        while (app.waitForReadyRead(10000)) {
            if (app.readAllStandardOutput().contains("first-frame")) {
                framed = true;
                break;
            }
        }
        // Read before waiting for the exit, so shutdown is not counted. The wait that follows
        // keeps a closing program from overlapping the next start.
        const double secs = double(clock.nsecsElapsed()) / 1e9;
        app.waitForFinished(10000);
        if (!framed) {
            state.SkipWithError(("no first frame: " + app.readAllStandardError().left(400)).constData());
            return;
        }
        state.SetIterationTime(secs);
    }
}
// With manual time only the value given to SetIterationTime counts; the wait for the exit does
// not.
BENCHMARK(BM_ProcessStartToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

QW_BENCHMARK_MAIN_WITH_QT()
