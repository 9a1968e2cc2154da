#include "ui/lists/paged_list_controller.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <stdexcept>

namespace qw {
namespace {

struct Row {
    QString id;
    QString title;
};

// A stream the test feeds by hand. It keeps its listener after stop() so a
// test can deliver a list that was already on its way when the stream ended.
struct HandSource : ListStream<Row>::Source {
    ListStream<Row>::OnList onList;
    ListStream<Row>::OnError onError;
    bool stopped = false;
    void start(ListStream<Row>::OnList l, ListStream<Row>::OnError e, ListStream<Row>::OnDone) override {
        onList = std::move(l);
        onError = std::move(e);
    }
    void stop() override { stopped = true; }
};

// A query over `total` rows "r0".."r{total-1}"; records each requested limit.
struct Query {
    int total = 0;
    std::vector<qint64> limits = {};
    std::vector<std::shared_ptr<HandSource>> sources = {};

    ListStream<Row> operator()(qint64 limit) {
        limits.push_back(limit);
        auto s = std::make_shared<HandSource>();
        sources.push_back(s);
        return ListStream<Row>(s);
    }
    std::vector<Row> page(qint64 limit) const {
        std::vector<Row> rows;
        for (int i = 0; i < total && i < limit; ++i) rows.push_back({QString("r%1").arg(i), QString("row %1").arg(i)});
        return rows;
    }
    // Answers the latest request.
    void deliver() {
        const auto& s = sources.back();
        if (s->onList) s->onList(page(limits.back()));
    }
};

using Controller = PagedListController<Row>;

Controller::Loader loaderOf(Query& q) {
    return [&q](qint64 limit) { return q(limit); };
}

TEST(PagedListController, StartsLoadingAtThirtyRows) {
    Query q{.total = 100};
    Controller c(loaderOf(q));
    EXPECT_TRUE(c.state().loading);
    EXPECT_FALSE(c.state().loadingMore);
    EXPECT_TRUE(c.state().hasMore);
    EXPECT_TRUE(c.state().rows().empty());
    ASSERT_EQ(q.limits, std::vector<qint64>{30});
}

// How many rows exist -> what the first page and one loadMore give.
struct PageCase {
    int total;
    size_t firstRows;
    bool firstHasMore;
    std::vector<qint64> limitsAfterLoadMore;
    size_t secondRows;
    bool secondHasMore;
};

TEST(PagedListController, PagesFollowTheQuerySize) {
    const PageCase cases[] = {
        {0, 0, false, {30}, 0, false},       {29, 29, false, {30}, 29, false},
        {30, 30, true, {30, 60}, 30, false},  // a full page may hide more
        {31, 30, true, {30, 60}, 31, false}, {75, 30, true, {30, 60}, 60, true},
    };
    for (const PageCase& pc : cases) {
        SCOPED_TRACE(pc.total);
        Query q{.total = pc.total};
        Controller c(loaderOf(q));
        q.deliver();
        EXPECT_FALSE(c.state().loading);
        EXPECT_EQ(c.state().rows().size(), pc.firstRows);
        EXPECT_EQ(c.state().hasMore, pc.firstHasMore);

        c.loadMore();
        EXPECT_EQ(q.limits, pc.limitsAfterLoadMore);
        EXPECT_EQ(c.state().loadingMore, pc.limitsAfterLoadMore.size() == 2);
        if (pc.limitsAfterLoadMore.size() == 2) {
            EXPECT_TRUE(q.sources.front()->stopped) << "the smaller page's stream must end";
            EXPECT_EQ(c.state().limit, 60);
            q.deliver();
        }
        EXPECT_EQ(c.state().rows().size(), pc.secondRows);
        EXPECT_EQ(c.state().hasMore, pc.secondHasMore);
        EXPECT_FALSE(c.state().loadingMore);
    }
}

TEST(PagedListController, LoadMoreWhileAPageLoadsDoesNothing) {
    Query q{.total = 100};
    Controller c(loaderOf(q));
    c.loadMore();  // still on the first load
    EXPECT_EQ(q.limits.size(), 1u);
    q.deliver();
    c.loadMore();
    c.loadMore();
    EXPECT_EQ(q.limits, (std::vector<qint64>{30, 60}));
    q.deliver();
    EXPECT_EQ(c.state().rows().size(), 60u);
}

TEST(PagedListController, AnErrorKeepsTheRowsAndRetryReloads) {
    Query q{.total = 100};
    Controller c(loaderOf(q));
    q.deliver();
    const auto shown = c.state().items;
    q.sources.back()->onError(std::make_exception_ptr(std::runtime_error("gone")));
    EXPECT_TRUE(c.state().error);
    EXPECT_EQ(c.state().items, shown);
    EXPECT_FALSE(c.state().loading);

    // A controller in error still grows while its last page was full.
    c.loadMore();
    EXPECT_EQ(q.limits.back(), 60);
    EXPECT_TRUE(c.state().error) << "loadMore does not clear the error";
    q.sources.back()->onError(std::make_exception_ptr(std::runtime_error("again")));

    c.retry();
    EXPECT_FALSE(c.state().error);
    EXPECT_FALSE(c.state().loading) << "rows on screen: no full reload";
    EXPECT_TRUE(c.state().loadingMore);
    EXPECT_EQ(q.limits.back(), 60) << "retry keeps the limit";
    EXPECT_EQ(c.state().items, shown);
    q.deliver();
    EXPECT_EQ(c.state().rows().size(), 60u);
    EXPECT_FALSE(c.state().loadingMore);
}

TEST(PagedListController, AnErrorOnTheFirstLoadRetriesAsAFirstLoad) {
    Query q{.total = 5};
    Controller c(loaderOf(q));
    q.sources.back()->onError(std::make_exception_ptr(std::runtime_error("offline")));
    EXPECT_FALSE(c.state().loading);
    EXPECT_TRUE(c.state().error);
    EXPECT_TRUE(c.state().rows().empty());

    c.retry();
    EXPECT_TRUE(c.state().loading);
    EXPECT_FALSE(c.state().loadingMore);
    EXPECT_FALSE(c.state().error);
    q.deliver();
    EXPECT_EQ(c.state().rows().size(), 5u);
    EXPECT_FALSE(c.state().hasMore);
    // A short page: nothing more to ask for.
    c.loadMore();
    EXPECT_EQ(q.limits.size(), 2u);
}

TEST(PagedListController, NothingChangesAfterDispose) {
    Query q{.total = 100};
    Controller c(loaderOf(q));
    int heard = 0;
    QObject::connect(&c, &PagedListControllerBase::stateChanged, [&] { ++heard; });
    q.deliver();
    EXPECT_EQ(heard, 1);

    const auto shown = c.state().items;
    c.dispose();
    EXPECT_TRUE(q.sources.back()->stopped);
    // A list and an error that were already on their way.
    q.sources.back()->onList(q.page(30));
    q.sources.back()->onError(std::make_exception_ptr(std::runtime_error("late")));
    c.loadMore();
    c.retry();
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(q.limits.size(), 1u);
    EXPECT_EQ(c.state().items, shown);
    EXPECT_FALSE(c.state().error);
    EXPECT_FALSE(c.state().loadingMore);
}

TEST(PagedListState, CopyWithKeepsTheErrorUnlessCleared) {
    PagedListState<Row> s;
    s = s.copyWith({.error = std::make_exception_ptr(std::runtime_error("x"))});
    EXPECT_TRUE(s.copyWith({.loading = false}).error);
    EXPECT_FALSE(s.copyWith({.clearError = true}).error);
    const PagedListState<Row> grown = s.copyWith({.limit = 60, .loadingMore = true});
    EXPECT_EQ(grown.limit, 60);
    EXPECT_TRUE(grown.loadingMore);
    EXPECT_TRUE(grown.loading) << "untouched fields keep their value";
}

// --- search --------------------------------------------------------------

RelevanceDescriptor describe(const Row& r) { return {r.title, {}, std::nullopt}; }

// 45 matches in query order: the ones whose title starts with the word rank first.
struct SearchQuery : Query {
    std::vector<Row> all;
    SearchQuery() {
        for (int i = 0; i < 45; ++i) {
            const bool prefix = i % 3 == 2;
            all.push_back(
                {QString("m%1").arg(i), prefix ? QString("brass key %1").arg(i) : QString("old brass %1").arg(i)});
        }
    }
    void deliverAll() {
        auto rows = all;
        if (qint64(rows.size()) > limits.back()) rows.resize(size_t(limits.back()));
        sources.back()->onList(rows);
    }
};

TEST(SearchableListStream, RanksAllMatchesAndGrowsOverThem) {
    SearchQuery q;
    std::vector<qint64> asked;
    Controller c([&](qint64 limit) {
        asked.push_back(limit);
        return searchableListStream<Row>("  brass ", describe, limit, [&](qint64 l) { return q(l); });
    });
    ASSERT_EQ(q.limits, std::vector<qint64>{qint64(1) << 30}) << "a search loads every match";
    q.deliverAll();
    const auto& first = c.state().rows();
    ASSERT_EQ(first.size(), 30u);
    EXPECT_TRUE(c.state().hasMore);
    // The 15 prefix matches lead, in query order; then the rest in query order.
    EXPECT_EQ(first[0].id, "m2");
    EXPECT_EQ(first[14].id, "m44");
    EXPECT_EQ(first[15].id, "m0");
    EXPECT_EQ(first[16].id, "m1");

    c.loadMore();
    EXPECT_EQ(asked, (std::vector<qint64>{30, 60}));
    q.deliverAll();
    EXPECT_EQ(c.state().rows().size(), 45u);
    EXPECT_FALSE(c.state().hasMore);
}

TEST(SearchableListStream, BlankSearchIsThePlainQuery) {
    for (const QString& text : {QString(), QString("   ")}) {
        Query q{.total = 40};
        auto stream = searchableListStream<Row>(text, describe, 30, [&](qint64 l) { return q(l); });
        EXPECT_EQ(q.limits, std::vector<qint64>{30});
        std::vector<Row> got;
        stream.listen([&](const std::vector<Row>& rows) { got = rows; });
        q.deliver();
        ASSERT_EQ(got.size(), 30u);
        EXPECT_EQ(got.front().id, "r0") << "no ranking without a search";
    }
}

}  // namespace
}  // namespace qw
