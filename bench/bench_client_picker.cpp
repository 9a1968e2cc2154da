// What the client picker lists over 100k clients, in memory as the stream hands them over:
// the name orders and the last-change order, and a search whose 2,000 matches are ranked by
// relevance, against a bare stable sort of the positions by name.
#include "bench_support.h"
#include "features/clients/client_selection_screen.h"
#include "search/secici_arama.h"

#include <benchmark/benchmark.h>

namespace {

using namespace qw;

constexpr int kClients = 100000;

// The first name changes with each client and the last name every ten. The number at the end keeps
// names distinct: client 25 is "Nora Quill 25". Lower-case and accented first letters give the
// name orders something to fold.
std::vector<Client> makeClients() {
    static const char* first[] = {"Ann", "bob", "Çağla", "Émile", "Jürgen", "Nora", "zed", "Ada", "Li", "Oskar"};
    static const char* last[] = {"Lee", "Stone", "Quill", "Lock", "Brown", "Öztürk", "Dupont", "Keys", "Miller"};
    std::vector<Client> out;
    out.reserve(kClients);
    const Instant base = Instant::utc(2024, 1, 1);
    for (int i = 0; i < kClients; ++i) {
        Client c;
        c.id = QStringLiteral("c%1").arg(i);
        c.name = QString::fromUtf8(first[i % 10]) + QLatin1Char(' ') + QString::fromUtf8(last[(i / 10) % 9]) +
                 QLatin1Char(' ') + QString::number(i);
        c.phone = QStringLiteral("+49 30 %1").arg(1000000 + i);
        c.company = i % 3 ? QStringLiteral("Company %1").arg(i % 500) : QString();
        c.createdAt = base.addSeconds(qint64(i) * 97);
        // Only every fourth client has a change time, and these run against the creation times:
        // client 0 has the latest, 6,100,000 seconds after base, and client 4 is 244 seconds
        // earlier. The list is therefore not already in order of change.
        if (i % 4 == 0) c.updatedAt = base.addSeconds(qint64(kClients - i) * 61);
        out.push_back(std::move(c));
    }
    return out;
}

// Built once and never altered, so pointers to its clients stay valid through all the benchmarks.
const std::vector<Client>& clients() {
    static const std::vector<Client> all = makeClients();
    return all;
}

void BM_PickerOrder(benchmark::State& state) {
    // The argument is a position in the list of sorts. DenseRange(0, 2) below needs that list to
    // hold at least three.
    const QString sort = clientPickerSorts().at(int(state.range(0)));
    // No query is set on this search, so it narrows nothing.
    SeciciArama none({}, {});
    for (auto _ : state) {
        std::vector<const Client*> shown = clientsForPicker(clients(), sort, none);
        benchmark::DoNotOptimize(shown.data());
    }
    state.SetLabel(sort.toStdString());
}
BENCHMARK(BM_PickerOrder)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void BM_BareNameOrder(benchmark::State& state) {
    const std::vector<Client>& all = clients();
    for (auto _ : state) {
        std::vector<size_t> order(all.size());
        // The positions are reset in each pass, as a second sort of the same vector would start
        // from sorted input. This filling is part of the measured time.
        for (size_t i = 0; i < order.size(); ++i) order[i] = i;
        // Compares plain character codes without language rules: "bob" comes after "Oskar", and
        // "Çağla" after "zed". That keeps it a floor for the name orders.
        std::stable_sort(order.begin(), order.end(), [&all](size_t a, size_t b) {
            return QString::compare(all[a].name, all[b].name, Qt::CaseSensitive) < 0;
        });
        benchmark::DoNotOptimize(order.data());
    }
}
BENCHMARK(BM_BareNameOrder)->Unit(benchmark::kMillisecond);

void BM_PickerSearchRanked(benchmark::State& state) {
    // The search's answer: every 50th client, ranked for "nora 3".
    QSet<QString> found;
    // Gives 2,000 ids. Multiples of 50 are also multiples of 10, so every match has the first name
    // Ann.
    for (int i = 0; i < kClients; i += 50) found.insert(QStringLiteral("c%1").arg(i));
    SeciciArama search([found](const QString&) -> QCoro::Task<QSet<QString>> { co_return found; }, {});
    // The answer arrives through the event loop, so the loop below turns it until the search is
    // active. Without that wait the first passes could time an unfiltered list.
    search.setQuery(QStringLiteral("nora 3"));
    while (!search.isActive()) QCoreApplication::processEvents();
    for (auto _ : state) {
        std::vector<const Client*> shown = clientsForPicker(clients(), QStringLiteral("recent"), search);
        benchmark::DoNotOptimize(shown.data());
    }
}
BENCHMARK(BM_PickerSearchRanked)->Unit(benchmark::kMillisecond);

}  // namespace

QW_BENCHMARK_MAIN_WITH_QT()
