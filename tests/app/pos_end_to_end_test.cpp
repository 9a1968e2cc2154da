// The counter screen in the real window against the in-process stand-in: the sales history
// opened over it goes back to the same screen, with what was typed still there.
#include "app_end_to_end_fixture.h"
#include "features/pos/document_history_screen.h"
#include "features/pos/pos_screen.h"
#include "ui/app_router.h"
#include "ui/lists/search_input.h"

#include <QPointer>

namespace qw {
namespace {

using synctest::await;
using synctest::waitUntil;

class PosEndToEndTest : public test::AppEndToEndTest {};

TEST_F(PosEndToEndTest, TheHistoryGoesBackToTheScreenThatOpenedItAndOnItsOwnToTheCounter) {
    finishSetupAndDeclineTours();
    root->navigator()->go("/pos");
    const QPointer<PosScreen> counter = waitShown<PosScreen>();
    ASSERT_TRUE(counter);
    counter->searchField()->setText(QStringLiteral("AB"));
    AppRouter* router = root->router();
    const int depth = router->depth();

    QCoro::Task<void> opening = counter->openHistory();
    auto* history = waitShown<DocumentHistoryScreen>();
    ASSERT_NE(history, nullptr);
    EXPECT_EQ(router->depth(), depth + 1);
    history->goBack();
    ASSERT_TRUE(
        waitUntil([&] { return router->depth() == depth && shown<DocumentHistoryScreen>() == nullptr; }, kWaitMs));
    await(std::move(opening));
    ASSERT_TRUE(counter) << "the counter screen was kept, not built again";
    EXPECT_EQ(shown<PosScreen>(), counter.data());
    EXPECT_EQ(counter->searchField()->text(), "AB");

    // Reached by its own address there is nothing to go back to: back leads to the counter.
    root->navigator()->go("/pos/history");
    history = waitShown<DocumentHistoryScreen>();
    ASSERT_NE(history, nullptr);
    history->goBack();
    EXPECT_TRUE(waitUntil([&] { return QUrl(location()).path() == "/pos" && shown<PosScreen>() != nullptr; }, kWaitMs))
        << location().toStdString();
}

}  // namespace
}  // namespace qw
