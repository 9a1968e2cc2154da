// The make and model suggestions of the vehicle form, computed on every
// keystroke: each step types one more character of a make or a model over the
// installed catalogue, and over a catalogue ten times its size (each make
// copied with a number) for headroom. A frame is 16 ms; one keystroke's
// suggestions must stay far below it.
#include "core/translations.h"
#include "features/records/vin_rules.h"
#include "features/vehicles/vehicle_service.h"

#include <QCoreApplication>
#include <QFile>
#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <cstdio>

namespace {

using namespace qw;

// Replays typing into the make and model fields and times the suggestion lists. installed() and
// tenfold() each build a VehicleService on first use and return that same object afterwards; since
// they are called as arguments, loading is over before typeMake or typeModel starts its timed
// loop. Those two ask for suggestions for growing prefixes and sort each list with
// exactMatchFirst. If the installed catalogue fails to load, a line goes to stderr and the
// benchmarks still run, so their figures then mean nothing.
VehicleService& installed() {
    static VehicleService s = [] {
        VehicleService v;
        v.loadLocalData();
        if (!v.loaded()) std::fprintf(stderr, "the installed catalogue did not load\n");
        return v;
    }();
    return s;
}

// Every make ten times ("Ford 3"), each with the models of the original.
VehicleService& tenfold() {
    static VehicleService s = [] {
        QFile makesFile(assetsDir() + QStringLiteral("/makes.json"));
        QFile modelsFile(assetsDir() + QStringLiteral("/models.json"));
        makesFile.open(QIODevice::ReadOnly);
        modelsFile.open(QIODevice::ReadOnly);
        // ordered_json keeps the keys in file order through parse and dump. An unopened file reads
        // as empty text, on which parse throws, so a missing asset cannot turn into an empty
        // catalogue.
        const auto makes = nlohmann::ordered_json::parse(makesFile.readAll().toStdString());
        const auto models = nlohmann::ordered_json::parse(modelsFile.readAll().toStdString());
        nlohmann::ordered_json bigMakes = nlohmann::ordered_json::array();
        nlohmann::ordered_json bigModels = nlohmann::ordered_json::array();
        for (int copy = 0; copy < 10; ++copy) {
            for (const auto& m : makes) {
                auto row = m;
                // Multiplying by 100 leaves room for the copy number, so ids stay distinct: id 12
                // in copy 3 becomes 1203. The factor must stay above the number of copies.
                row["12858"] = m["12858"].get<int>() * 100 + copy;
                // Copy 0 keeps the plain name, so the words typed for the installed catalogue
                // still find their make here.
                if (copy > 0)
                    row["#1 ALPINE CUSTOMS"] = m["#1 ALPINE CUSTOMS"].get<std::string>() + " " + std::to_string(copy);
                bigMakes.push_back(row);
            }
            for (const auto& m : models) {
                auto row = m;
                // The same formula as for the makes, which ties each copied model to its own copy:
                // 12 becomes 1203 on both sides.
                row["689"] = m["689"].get<int>() * 100 + copy;
                bigModels.push_back(row);
            }
        }
        VehicleService v;
        v.loadFrom(QByteArray::fromStdString(bigMakes.dump()), QByteArray::fromStdString(bigModels.dump()));
        return v;
    }();
    return s;
}

void typeMake(benchmark::State& state, VehicleService& s, const QString& word) {
    int shown = 0;
    for (auto _ : state) {
        // One call per typed character: "mercedes-benz" gives 13 prefixes, from "m" to the whole
        // word.
        for (int n = 1; n <= word.size(); ++n) {
            const QString typed = word.left(n);
            QStringList list = s.suggestMakes(typed);
            // Sorted inside the timed loop, because the order depends on the typed text and has to
            // be redone for each prefix.
            std::sort(list.begin(), list.end(),
                      [&typed](const QString& a, const QString& b) { return exactMatchFirst(typed, a, b); });
            shown += int(list.size());
        }
        benchmark::DoNotOptimize(shown);
    }
    // items_per_second: keystrokes per second.
    state.SetItemsProcessed(state.iterations() * word.size());
}

void typeModel(benchmark::State& state, VehicleService& s, const QString& make, const QString& word) {
    int shown = 0;
    for (auto _ : state) {
        // Starts at 0, unlike typeMake, to include the list for a chosen make with no model text
        // yet.
        for (int n = 0; n <= word.size(); ++n) {
            const QString typed = word.left(n);
            QStringList list = s.suggestModels(make, typed);
            std::sort(list.begin(), list.end(),
                      [&typed](const QString& a, const QString& b) { return exactMatchFirst(typed, a, b); });
            shown += int(list.size());
        }
        benchmark::DoNotOptimize(shown);
    }
    // One more than the length, for the empty prefix: "gle coupe" has 9 characters and makes 10
    // calls.
    state.SetItemsProcessed(state.iterations() * (word.size() + 1));
}

void BM_SuggestMakes(benchmark::State& state) { typeMake(state, installed(), QStringLiteral("mercedes-benz")); }
void BM_SuggestMakesTenfold(benchmark::State& state) { typeMake(state, tenfold(), QStringLiteral("mercedes-benz")); }
void BM_SuggestModels(benchmark::State& state) {
    typeModel(state, installed(), QStringLiteral("Mercedes-Benz"), QStringLiteral("gle coupe"));
}
void BM_SuggestModelsTenfold(benchmark::State& state) {
    // "volkswagen 9" is a name made by the last copy in tenfold().
    typeModel(state, tenfold(), QStringLiteral("volkswagen 9"), QStringLiteral("golf sportsvan"));
}

BENCHMARK(BM_SuggestMakes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SuggestMakesTenfold)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SuggestModels)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SuggestModelsTenfold)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // Must exist before a benchmark runs, as the catalogues load inside the first one that uses
    // them and Qt's application paths need this object.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
