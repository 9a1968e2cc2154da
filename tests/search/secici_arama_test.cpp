/*
 * Tests a search helper that trims the typed text, runs an asynchronous search and says which ids
 * match, with each result released by hand. Every search started through the harness adds a gate
 * and suspends on it, so the gates are numbered in the order the searches began. Finishing or
 * failing a gate resumes its coroutine inside that very call, and the tests look at the outcome
 * right after. Releasing gates late or out of order is how overtaken and abandoned searches are
 * produced.
 */
#include "search_fixture.h"

#include "core/log.h"
#include "search/secici_arama.h"

#include <coroutine>
#include <memory>

namespace qw {
namespace {

// A search result the test releases by hand, in any order.
struct Gate {
    QString query;
    // Empty until a coroutine suspends on the gate, and emptied again just before that coroutine
    // is resumed.
    std::coroutine_handle<> waiter;
    bool done = false;
    bool fail = false;
    QSet<QString> value;

    // The awaiter only points at the gate: the coroutine machinery may copy it.
    struct Awaiter {
        Gate* gate;
        // A gate that is already finished does not suspend the caller, which goes straight on to
        // the result.
        bool await_ready() const { return gate->done; }
        void await_suspend(std::coroutine_handle<> h) { gate->waiter = h; }
        QSet<QString> await_resume() {
            // Thrown inside the resumed coroutine, so it reaches the code awaiting the search like
            // an error of the search itself.
            if (gate->fail) throw std::runtime_error("offline");
            return gate->value;
        }
    };
    // The value and the flag are set before resuming, because the coroutine reads them at once.
    // Taking the handle out of the gate first means it cannot be resumed a second time.
    void finish(QSet<QString> v) {
        value = std::move(v);
        done = true;
        if (auto h = std::exchange(waiter, {})) h.resume();
    }
    void failNow() {
        fail = true;
        done = true;
        if (auto h = std::exchange(waiter, {})) h.resume();
    }
};

// The functions it hands out capture its address, so it must stay in place and outlive the object
// under test. The tests declare it first for that reason.
struct Harness {
    std::vector<std::shared_ptr<Gate>> gates;
    int changes = 0;
    int watchCalls = 0;
    int cancelled = 0;
    std::function<void()> fireChange;

    // Searches a test leaves open are let go, so their coroutines end instead of leaking.
    ~Harness() {
        for (auto& g : gates)
            if (!g->done) g->finish({});
    }

    SeciciArama::SearchFunction searchFn() {
        return [this](const QString& q) -> QCoro::Task<QSet<QString>> {
            auto gate = std::make_shared<Gate>();
            gate->query = q;
            gates.push_back(gate);
            // The awaiter holds a bare pointer; the gate stays alive through the shared pointers
            // in this coroutine and in the list. Nothing after the suspension uses the captured
            // harness.
            co_return co_await Gate::Awaiter{gate.get()};
        };
    }
    SeciciArama::WatchFunction watchFn() {
        // Stands in for watching tables: it keeps the callback for the test to fire and returns a
        // function that cancels the watch and forgets the callback.
        return [this](const QStringList&, std::function<void()> onChange) -> std::function<void()> {
            ++watchCalls;
            fireChange = std::move(onChange);
            return [this] {
                ++cancelled;
                fireChange = nullptr;
            };
        };
    }
};

TEST(SeciciArama, AppliesOnlyTheLatestResult) {
    Harness h;
    SeciciArama s(h.searchFn(), [&] { ++h.changes; });
    EXPECT_TRUE(s.matches(QStringLiteral("any")));
    s.setQuery(QStringLiteral(" al "));
    s.setQuery(QStringLiteral("al"));  // same trimmed text: no second search
    ASSERT_EQ(h.gates.size(), 1u);
    s.setQuery(QStringLiteral("ali"));
    ASSERT_EQ(h.gates.size(), 2u);
    // The newer search answers first, and the older answer must then neither replace its ids nor
    // report a change.
    h.gates[1]->finish({QStringLiteral("c1")});
    h.gates[0]->finish({QStringLiteral("old")});  // late answer of an older request
    EXPECT_EQ(h.changes, 1);
    EXPECT_TRUE(s.matches(QStringLiteral("c1")));
    EXPECT_FALSE(s.matches(QStringLiteral("old")));
}

TEST(SeciciArama, ClearingShowsEverythingAndDropsRunningSearch) {
    Harness h;
    SeciciArama s(h.searchFn(), [&] { ++h.changes; });
    s.setQuery(QStringLiteral("ali"));
    s.setQuery(QString());
    // Clearing the text reports a change by itself, without waiting for any search.
    EXPECT_EQ(h.changes, 1);
    h.gates[0]->finish({QStringLiteral("c1")});
    EXPECT_EQ(h.changes, 1);
    EXPECT_FALSE(s.isActive());
    EXPECT_TRUE(s.matches(QStringLiteral("zzz")));
}

TEST(SeciciArama, FailedSearchLogsAndShowsNoResults) {
    Harness h;
    QStringList lines;
    log::setSink([&](const QString& l) { lines << l; });
    SeciciArama s(h.searchFn(), [&] { ++h.changes; });
    s.setQuery(QStringLiteral("ali"));
    h.gates[0]->failNow();
    // The sink writes to a local list, so it is removed before that list goes out of scope.
    log::setSink({});
    EXPECT_EQ(h.changes, 1);
    EXPECT_TRUE(s.isActive());
    // After a failure the search stays active and matches nothing, unlike an empty query, which
    // matches everything.
    EXPECT_FALSE(s.matches(QStringLiteral("c1")));
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.last().startsWith(QString::fromUtf8("[SeciciArama] arama başarısız: ")))
        << lines.last().toStdString();
}

TEST(SeciciArama, NoResultAfterClose) {
    // Closed by the picker's tear-down while the search runs, and destroyed while it runs.
    for (const bool destroy : {false, true}) {
        Harness h;
        auto s = std::make_unique<SeciciArama>(
            h.searchFn(), [&] { ++h.changes; }, QStringList{QStringLiteral("jobs")}, h.watchFn());
        s->setQuery(QStringLiteral("ali"));
        const int counter = s->requestCounter();
        if (destroy) {
            s.reset();
        } else {
            s->close();
            EXPECT_GT(s->requestCounter(), counter);
            EXPECT_FALSE(s->isWatching());
        }
        EXPECT_EQ(h.cancelled, 1) << destroy;
        // The coroutine resumes after the object was closed or no longer exists, so it has to
        // notice this before touching it.
        h.gates[0]->finish({QStringLiteral("c1")});
        EXPECT_EQ(h.changes, 0) << destroy;
        if (s) {
            EXPECT_FALSE(s->isActive());
            s->close();  // a second close is harmless
            EXPECT_EQ(h.cancelled, 1);
        }
    }
}

TEST(SeciciArama, WatchesTablesOnlyWhileSearching) {
    Harness h;
    SeciciArama s(
        h.searchFn(), [&] { ++h.changes; }, {QStringLiteral("jobs")}, h.watchFn());
    s.setQuery(QStringLiteral("a"));
    s.setQuery(QStringLiteral("al"));
    // The second query keeps the watch that the first one set up.
    EXPECT_EQ(h.watchCalls, 1);
    ASSERT_TRUE(h.fireChange);
    h.fireChange();  // a table change runs the search again
    // Gates for "a" and "al", then a third for the repeated "al". All are still open here and are
    // ended by the harness.
    EXPECT_EQ(h.gates.size(), 3u);
    EXPECT_EQ(h.gates.back()->query, QStringLiteral("al"));
    s.setQuery(QString());
    EXPECT_EQ(h.cancelled, 1);
    EXPECT_FALSE(s.isWatching());
}

TEST(SeciciArama, RankItemsOnlyWhileActive) {
    Harness h;
    SeciciArama s(h.searchFn(), [] {});
    const std::vector<QString> items{QStringLiteral("Veli Ali"), QStringLiteral("Ali")};
    const auto describe = [](const QString& t) { return RelevanceDescriptor{t, QString(), std::nullopt}; };
    EXPECT_EQ(s.rankItems(items, describe), items);
    s.setQuery(QStringLiteral("ali"));
    // The result is empty on purpose: the ranking works on the described texts and the query, not
    // on the ids found.
    h.gates[0]->finish({});
    EXPECT_EQ(s.rankItems(items, describe), (std::vector<QString>{QStringLiteral("Ali"), QStringLiteral("Veli Ali")}));
}

}  // namespace
}  // namespace qw
