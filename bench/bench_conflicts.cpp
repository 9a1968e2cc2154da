// Conflict comparison must stay cheap when a sync refuses many edits at once,
// and the kept list must save and load quickly when it grows.
#include "bench_support.h"
#include "sync/conflicts/conflict_detection.h"
#include "sync/conflicts/sync_conflict.h"

#include <QCoreApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace qw;

namespace {

// Times three pieces of conflict handling on made-up job rows: diffing a local and a remote row
// against their base, saving and reloading a store full of conflicts, and comparing two single
// values by field kind. One builder makes the full rows, so two rows with the same index differ in
// title and price at most. The store benchmark keeps its settings in a temporary INI file, away
// from the user's own.
Json jobRow(int i, const char* title, double price) {
    return Json{{"id", "job-" + std::to_string(i)},
                {"status", "PENDING"},
                {"title", title},
                {"price", price},
                {"tax_rate", 19},
                {"used_items", Json::parse(R"([{"name":"blank key","quantity":2,"price":4.5}])")},
                {"client_name", "Ann"},
                {"client_id", "c1"},
                {"scheduled_date", "2024-05-01T10:00:00Z"},
                {"images", Json::parse(R"(["a.png","b.png"])")},
                {"notes", "n"}};
}

void BM_BuildConflictDiffsJob(benchmark::State& state) {
    const Json local = jobRow(1, "Rekey", 120);
    const Json remote = jobRow(1, "Rekey front door", 120.0);
    // The base holds just title and price, so the other fields have no base value. The title
    // differs on all three sides, while the price went from 100 to 120 on both, so local and
    // remote agree there.
    const Json base = Json{{"title", "Rekey (old)"}, {"price", 100}};
    for (auto _ : state) benchmark::DoNotOptimize(buildConflictDiffs("jobs", local, remote, base));
}
BENCHMARK(BM_BuildConflictDiffsJob);

void BM_ConflictStoreSaveAndLoad(benchmark::State& state) {
    QTemporaryDir dir;
    auto settings = std::make_shared<QSettings>(dir.filePath("p.ini"), QSettings::IniFormat);
    // The lambda's copy of the shared pointer keeps the QSettings object alive for as long as the
    // lambda lives. dir is declared first and so removed last, after QSettings has let go of its
    // file.
    auto prefs = std::make_shared<SettingsConflictPreferences>([settings] { return settings.get(); });
    SyncConflictStore store(prefs);
    store.load(QStringLiteral("u"));
    for (int i = 0; i < state.range(0); ++i) {
        SyncConflict c;
        c.table = "jobs";
        c.recordId = QString::number(i);
        c.local = jobRow(i, "Rekey", 120);
        c.remote = jobRow(i, "Other", 130);
        c.base = Json{{"title", "x"}};
        store.add(c, QStringLiteral("u"));
    }
    for (auto _ : state) {
        store.save();
        SyncConflictStore reader(prefs);
        reader.load(QStringLiteral("u"));
        benchmark::DoNotOptimize(reader.conflicts().size());
    }
}
BENCHMARK(BM_ConflictStoreSaveAndLoad)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_SameValueByKind(benchmark::State& state) {
    const auto kind = CakismaAlanTuru(state.range(0));
    // Each pair writes one value in two ways. This default pair serves tarihSaat: 11:00 at +01:00
    // is 10:00 UTC.
    Json a = Json("2024-05-01T10:00:00Z"), b = Json("2024-05-01T11:00:00+01:00");
    if (kind == CakismaAlanTuru::para) {
        a = Json(120);
        b = Json("120.0");
    } else if (kind == CakismaAlanTuru::kalemler) {
        a = Json::parse(R"([{"name":"blank key","quantity":2,"price":4.5}])");
        // This is a JSON string, not an array: the list is still unparsed text, with its keys in
        // another order than in a.
        b = Json(R"([{"quantity":2,"name":"blank key","price":4.5}])");
    } else if (kind == CakismaAlanTuru::metin) {
        a = Json("Ann");
        b = Json(" Ann ");
    }
    for (auto _ : state) benchmark::DoNotOptimize(sameValueByKind(a, b, kind));
}
BENCHMARK(BM_SameValueByKind)
    ->Arg(int(CakismaAlanTuru::metin))
    ->Arg(int(CakismaAlanTuru::para))
    ->Arg(int(CakismaAlanTuru::tarihSaat))
    ->Arg(int(CakismaAlanTuru::kalemler));

}  // namespace

QW_BENCHMARK_MAIN_WITH_QT()
