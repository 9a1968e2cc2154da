// The program's window as start-up leaves it: full screen or not before, it ends
// maximised, untitled and focused, and it cannot be made smaller than 1024 x 768.
#include "app_end_to_end_fixture.h"

#include "app/spark_overlay.h"
#include "ui/bottom_sheet.h"

namespace qw {
namespace {

class WindowStartEndToEndTest : public test::AppEndToEndTest {};

TEST_F(WindowStartEndToEndTest, TheWindowEndsMaximisedUntitledAndFocusedFromAnyState) {
    // Once the sign-in start has run, so none of its work outlives the test.
    finishSetupAndDeclineTours();
    for (const Qt::WindowState before : {Qt::WindowFullScreen, Qt::WindowNoState}) {
        SCOPED_TRACE(int(before));
        root->setWindowTitle(QStringLiteral("left over"));
        root->setWindowState(before);
        QCoreApplication::processEvents();
        root->prepareAndShow();
        QCoreApplication::processEvents();
        EXPECT_TRUE(root->isVisible());
        EXPECT_TRUE(root->windowState().testFlag(Qt::WindowMaximized));
        EXPECT_FALSE(root->windowState() & (Qt::WindowFullScreen | Qt::WindowMinimized));
        EXPECT_EQ(root->windowTitle(), QString());
        EXPECT_EQ(root->minimumSize(), QSize(1024, 768));
        EXPECT_TRUE(root->isActiveWindow() || QApplication::focusWindow() == root->windowHandle());
    }
    root->showNormal();
    root->resize(800, 600);
    EXPECT_GE(root->width(), 1024);
    EXPECT_GE(root->height(), 768);
}

TEST_F(WindowStartEndToEndTest, OnTheMainLayoutControlFIsTheOnlyShortcut) {
    finishSetupAndDeclineTours();
    ASSERT_TRUE(test::waitUntil([&] { return QUrl(location()).path() == "/dashboard"; }, kWaitMs));
    QApplication::setActiveWindow(root.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(root.get()));
    // The declined question's sheet may still be sliding away on a busy machine.
    ASSERT_TRUE(test::waitUntil([&] { return topSheet(root.get()) == nullptr; }, kWaitMs));
    for (Qt::Key key : {Qt::Key_N, Qt::Key_Q}) {
        QTest::keyClick(root->windowHandle(), key, Qt::ControlModifier);
        QTest::keyClick(root->windowHandle(), key, Qt::MetaModifier);
        synctest::pumpEvents(5);
        EXPECT_TRUE(root->isVisible()) << QKeySequence(key).toString().toStdString();
        EXPECT_EQ(topSheet(root.get()), nullptr) << "no quick-add sheet";
        EXPECT_FALSE(sparkOverlayOpen());
    }
    QTest::keyClick(root->windowHandle(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(test::waitUntil([] { return sparkOverlayOpen(); }, kWaitMs));
    closeOpenSparkOverlay();
    EXPECT_TRUE(test::waitUntil([] { return !sparkOverlayOpen(); }, kWaitMs));
}

}  // namespace
}  // namespace qw
