// What the key helper page and the detail page compute on the UI thread for a loaded look-up:
// the catalogue tokens of the records (before the text fetch), the region filter's codes and
// a region's records, and the texts of a record's tokens. A look-up gives tens of records; the
// cases take 500 records of 60 tokens each for headroom. A frame is 16 ms.
#include "features/vehicle_keys/key_helper_rules.h"
#include "features/vehicle_keys/vehicle_key_info.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

namespace {

using namespace qw;

const QStringList kRegions = {"eu", "usa", "uk", "japan", "mea", "zz", "latam", "worldwide", "canada", "ab"};

Json record(int i) {
    auto token = [i](int n) { return QStringLiteral("tk_%1").arg(i * 64 + n, 10, 16, QLatin1Char('0')).toStdString(); };
    Json notes = Json::array();
    for (int n = 0; n < 20; ++n) notes.push_back(token(n));
    Json regions = Json::array();
    for (int r = 0; r < 3; ++r) regions.push_back(kRegions[(i + r * 3) % kRegions.size()].toStdString());
    Json tools = Json::array();
    for (int n = 20; n < 30; ++n) tools.push_back({{"name", "Tool"}, {"notes", Json::array({token(n)})}});
    Json steps = Json::array();
    for (int n = 30; n < 60; ++n) steps.push_back(token(n));
    return {{"id", std::to_string(i)},
            {"make", "Toyota"},
            {"model", "Corolla"},
            {"regions", regions},
            {"key", {{"notes", notes}, {"chip", "ID48"}}},
            {"programming", {{"obd", {{"tools", tools}, {"instructions", steps}}}}}};
}

const std::vector<Json>& objects() {
    static const std::vector<Json> all = [] {
        std::vector<Json> v;
        for (int i = 0; i < 500; ++i) v.push_back(record(i));
        return v;
    }();
    return all;
}

void BM_CollectTokens(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(collectKeyTextTokens(objects()));
    state.counters["tokens"] = double(collectKeyTextTokens(objects()).size());
}
BENCHMARK(BM_CollectTokens)->Unit(benchmark::kMillisecond);

void BM_RegionsAndOneRegion(benchmark::State& state) {
    std::vector<VehicleKeyRecord> records;
    for (const Json& o : objects()) records.emplace_back(o);
    for (auto _ : state) {
        benchmark::DoNotOptimize(keyHelperRegionsOf(records));
        benchmark::DoNotOptimize(keyHelperFilteredRecords(records, QStringLiteral("uk")));
    }
}
BENCHMARK(BM_RegionsAndOneRegion)->Unit(benchmark::kMillisecond);

void BM_TextsOfARecord(benchmark::State& state) {
    const QStringList tokens = collectKeyTextTokens({objects().front()});
    for (auto _ : state) benchmark::DoNotOptimize(VehicleKeyText::instance().textsFor(tokens));
}
BENCHMARK(BM_TextsOfARecord)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
