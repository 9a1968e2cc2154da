// The unit details screen's state over the real tables: loading ends once the
// property and its jobs are in (a failing jobs watch does not block it), and a
// property deleted elsewhere closes the page only after an open form lets go.
#include "features_fixture.h"

#include "features/framework/deleted_elsewhere.h"
#include "features/properties/property_repo.h"
#include "features/properties/unit_details_state.h"
#include "ui/app_router.h"
#include "ui/overlay_host.h"

#include "ui/ui_test_support.h"
#include <QStackedWidget>

namespace qw::test {
namespace {

// A jobs watch that fails as soon as it is listened to.
struct FailingJobs : ListStream<Job>::Source {
    // The error is posted to the event loop, so it reaches the listener after start() has
    // returned. With `context` as the receiver, Qt drops the posted call if this source is
    // destroyed first.
    void start(ListStream<Job>::OnList, ListStream<Job>::OnError onError, ListStream<Job>::OnDone) override {
        QMetaObject::invokeMethod(
            &context, [onError] { onError(std::make_exception_ptr(std::runtime_error("no such table: jobs"))); },
            Qt::QueuedConnection);
    }
    void stop() override {}
    QObject context;
};

// Each test gets a signed-in user with one property, p1, and one job on it, j1. The page under
// test is pushed above a root page, so closing it has somewhere to return to.
class UnitDetailsTest : public FeaturesTest {
protected:
    void SetUp() override {
        FeaturesTest::SetUp();
        me = signIn();
        // The guard is one instance for the whole process. It is reset here and in TearDown so
        // that a lease or a pending deletion from one test cannot hold up the next.
        DeletedRecordGuard::resetInstance();
        clock = std::make_unique<AnimClock>();
        window = std::make_unique<QWidget>();
        window->resize(800, 900);
        OverlayHost::setRoot(OverlayHost::install(window.get()));
        window->show();
        insert("properties", {{"id", "p1"}, {"user_id", me}, {"name", "Harbour View"}, {"address", "1 Quay"}});
        insert("jobs", {{"id", "j1"},
                        {"user_id", me},
                        {"title", "Rekey"},
                        {"property_id", "p1"},
                        {"scheduled_date", "2024-05-01T10:00:00.000Z"}});
        auto* stack = new QStackedWidget(window.get());
        stack->resize(window->size());
        router = std::make_unique<AppRouter>(stack);
        router->addRoute(QStringLiteral("/"), [](const RouteMatch&) { return new QWidget; });
        router->go(QStringLiteral("/"));
        pageDone = track(router->pushRoute(appPageRoute([](AppRouter&) { return new QWidget; })));
        // Time moves only when the test advances the clock, so the push is given 500 ms before the
        // current page is read.
        clock->advance(500);
        page = router->currentPage();
    }
    // The unit is called "Flat 2" while the property row says "Harbour View", so a test can tell
    // which of the two names a notice shows.
    UnitDetailsState* makeState() {
        return new UnitDetailsState(page, "p1", "Flat 2", detailPageRoute(page, router.get(), {}));
    }
    void TearDown() override {
        // The stack the router works on is a child of the window, so the router goes first.
        // Deferred deletes are then flushed while the clock still exists.
        router.reset();
        window.reset();
        AnimClock::flushDeletes();
        clock.reset();
        DeletedRecordGuard::resetInstance();
        FeaturesTest::TearDown();
    }

    QString me;
    std::unique_ptr<AnimClock> clock;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<AppRouter> router;
    // A QPointer turns null when the widget is deleted, so the tests can check that the page is
    // really there before using it.
    QPointer<QWidget> page;
    std::shared_ptr<Outcome<std::optional<QVariant>>> pageDone;
};

TEST_F(UnitDetailsTest, AFailingJobsWatchIsLoggedAndLoadingEndsWithTheProperty) {
    ASSERT_TRUE(page);
    QStringList lines;
    log::setSink([&](const QString& l) { lines << l; });
    auto* state = makeState();
    state->start(PropertyRepo(deps()).watchProperty("p1"), ListStream<Job>(std::make_shared<FailingJobs>()));
    ASSERT_TRUE(waitUntil([&] { return !state->loading(); }));
    log::setSink({});
    EXPECT_TRUE(state->property().has_value());
    // The list is empty although j1 is in the table, because the failing watch stands in for the
    // real one and never delivers a list.
    EXPECT_TRUE(state->jobs().empty());
    EXPECT_EQ(lines.filter(QStringLiteral("[UnitDetail] işler okunamadı: ")).size(), 1);
}

TEST_F(UnitDetailsTest, DeletedPropertyWaitsForTheOpenFormThenClosesThePageWithTheUnitName) {
    ASSERT_TRUE(page);
    auto* state = makeState();
    state->start(PropertyRepo(deps()).watchProperty("p1"), PropertyRepo(deps()).watchJobs("p1"));
    ASSERT_TRUE(waitUntil([&] { return !state->loading(); }));
    EXPECT_EQ(state->jobs().size(), 1u);

    const QString key = recordKey("properties", "p1");
    // The lease stands for an open edit form on p1. It must be taken before the row is marked
    // deleted, or the page would be free to close at once.
    DeletedRecordGuard::instance().acquireEditorLease(key);
    db().executeBlocking(QStringLiteral("UPDATE properties SET deleted_at = '2024-07-01T00:00:00.000Z'"));
    drainEvents();
    timers_.advance(0);
    // Waiting for the pending state comes first. Without it, the missing notice below could just
    // mean that the deletion had not been noticed yet.
    ASSERT_TRUE(waitUntil([&] { return state->guard()->deletionPending(); }));
    drainEvents();
    EXPECT_TRUE(window->findChildren<OverlayNoticeCard*>().isEmpty());
    // The property stays on view meanwhile.
    EXPECT_TRUE(state->property().has_value());

    DeletedRecordGuard::instance().releaseEditorLease(key);
    drainEvents();
    const auto cards = window->findChildren<OverlayNoticeCard*>();
    ASSERT_EQ(cards.size(), 1);
    EXPECT_EQ(cards[0]->recordName(), "Flat 2");
    clock->advance(2100);
    clock->advance(500);
    EXPECT_TRUE(pageDone->done);
    // A depth of 1 leaves the root route alone, so the details page was popped and not merely
    // covered.
    EXPECT_EQ(router->depth(), 1);
}

}  // namespace
}  // namespace qw::test
