#include <QMimeData>
#include <QVariantAnimation>

#include "core/translations.h"
#include "ui/haptics.h"
#include "ui/sheets/dock_drop_target.h"
#include "ui/tappable_surface.h"
#include "ui/toast.h"
#include "ui/toast_card.h"
#include "ui_test_support.h"

namespace qw {
namespace {

TEST(DockInsertionSlot, ByPointerPositionAndDirection) {
    struct Case {
        double x, width;
        int n;
        Qt::LayoutDirection dir;
        int slot;
    };
    const std::vector<Case> cases = {
        {250, 400, 3, Qt::LeftToRight, 2},                                     // floor(250 / 100)
        {250, 400, 3, Qt::RightToLeft, 1},                                     // counted from the right edge
        {0, 400, 3, Qt::LeftToRight, 0},   {-40, 400, 3, Qt::LeftToRight, 0},  // beyond the left end
        {950, 400, 3, Qt::LeftToRight, 3},                                     // beyond the right end
        {-40, 400, 3, Qt::RightToLeft, 3}, {399, 400, 3, Qt::LeftToRight, 3},
        {120, 400, 0, Qt::LeftToRight, 0},  // an empty dock has one slot
        {120, 0, 2, Qt::LeftToRight, 2},    // no box yet: the end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " / " << c.width << " n " << c.n << " rtl "
                                        << (c.dir == Qt::RightToLeft));
        EXPECT_EQ(dockInsertionSlot(c.x, c.width, c.n, c.dir), c.slot);
    }
}

TEST(DockShake, ThreeSwingsFallingToRest) {
    EXPECT_DOUBLE_EQ(dockShakeOffset(0), 0);
    EXPECT_NEAR(dockShakeOffset(1), 0, 1e-9);
    // The first swing peaks near 7 px; later ones are smaller.
    EXPECT_NEAR(dockShakeOffset(1.0 / 12), 7 * (1 - 1.0 / 12), 1e-9);
    EXPECT_LT(std::abs(dockShakeOffset(5.0 / 12)), std::abs(dockShakeOffset(1.0 / 12)));
}

class DockEditorTest : public test::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        Haptics::setSink([this](Haptics::Kind) { ++haptics; });
    }
    void TearDown() override {
        Haptics::setSink({});
        UiFixture::TearDown();
    }
    DashboardDockEditor* make(QStringList entries, bool editing = false, bool reducedMotion = false) {
        DockEditorOptions o;
        o.entries = std::move(entries);
        o.editing = editing;
        o.reducedMotion = reducedMotion;
        o.onInsert = [this](const QString& key, int pos) { inserted.append({key, pos}); };
        o.onEnterEditing = [this] { ++enteredEditing; };
        content = new QWidget;
        auto* dock = new DashboardDockEditor(o, content, window.get());
        dock->setGeometry(0, 880, 400 + 2 * 16, dock->sizeHint().height());  // a 400 px bar
        dock->show();
        clock->settle();
        return dock;
    }
    // The feedback's top-left corner for a pointer at x over the content box.
    QPoint feedbackAt(int x) const { return content->mapToGlobal(QPoint(x, 10)) - QPoint(30, 30); }

    QWidget* content = nullptr;
    QList<QPair<QString, int>> inserted;
    int enteredEditing = 0;
    int haptics = 0;
};

const QStringList kFull = {"menu.jobs", "menu.clients", "menu.invoices", "menu.vehicles"};

TEST_F(DockEditorTest, FifthEntryIsRefusedWithShakeAndToast) {
    DashboardDockEditor* dock = make(kFull, true);
    EXPECT_FALSE(dock->willAccept(QStringLiteral("todo")));
    EXPECT_EQ(haptics, 1);
    EXPECT_TRUE(dock->shaking());
    ASSERT_TRUE(currentToastEntry());
    EXPECT_EQ(currentToastEntry()->message(), translateArgs(QStringLiteral("dashboard.dock_full"), {"4"}));
    EXPECT_TRUE(currentToastEntry()->message().contains(QStringLiteral("4")));
    // Hovering does not change the border for a refused entry.
    dock->dragMovedTo(QStringLiteral("todo"), feedbackAt(100));
    EXPECT_FALSE(dock->insertionSlot());
    EXPECT_DOUBLE_EQ(dock->borderOpacity(), 0.55);
    clock->advance(400);
    EXPECT_FALSE(dock->shaking());
    EXPECT_DOUBLE_EQ(dock->shakeOffset(), 0);

    // An entry already in the dock moves within it.
    EXPECT_TRUE(dock->willAccept(QStringLiteral("clients")));
    dock->dragMovedTo(QStringLiteral("clients"), feedbackAt(250));
    ASSERT_TRUE(dock->insertionSlot());
    // Three other entries across the box: 250 of 400 is slot 2.
    EXPECT_EQ(*dock->insertionSlot(), 2);
    dock->accept(QStringLiteral("clients"));
    ASSERT_EQ(inserted.size(), 1);
    EXPECT_EQ(inserted[0], qMakePair(QStringLiteral("clients"), 2));
    EXPECT_FALSE(dock->insertionSlot());
}

TEST_F(DockEditorTest, ReducedMotionRefusesWithoutShake) {
    DashboardDockEditor* dock = make(kFull, false, true);
    EXPECT_FALSE(dock->willAccept(QStringLiteral("todo")));
    EXPECT_EQ(haptics, 1);
    EXPECT_FALSE(dock->shaking());
}

TEST_F(DockEditorTest, SlotChangesGiveOneHapticAndOneRedrawEach) {
    DashboardDockEditor* dock = make({"menu.jobs", "menu.clients"});
    ASSERT_GT(content->width(), 0);
    // The driven clock jumps when every animation has stopped; a looping one keeps it even.
    QVariantAnimation keepTicking;
    keepTicking.setStartValue(0.0);
    keepTicking.setEndValue(1.0);
    keepTicking.setLoopCount(-1);
    keepTicking.start();
    const int cell = content->width() / 3;
    ASSERT_TRUE(dock->willAccept(QStringLiteral("todo")));
    // The first slot: a redraw only.
    dock->dragMovedTo(QStringLiteral("todo"), feedbackAt(cell / 2));
    EXPECT_EQ(dock->insertionSlot(), 0);
    EXPECT_EQ(dock->slotRepaints(), 1);
    EXPECT_EQ(haptics, 0);
    // Within the same slot: nothing.
    dock->dragMovedTo(QStringLiteral("todo"), feedbackAt(cell / 2 + 5));
    EXPECT_EQ(dock->slotRepaints(), 1);
    EXPECT_EQ(haptics, 0);
    // Into the next slot: one of each.
    dock->dragMovedTo(QStringLiteral("todo"), feedbackAt(cell + cell / 2));
    EXPECT_EQ(dock->insertionSlot(), 1);
    EXPECT_EQ(dock->slotRepaints(), 2);
    EXPECT_EQ(haptics, 1);
    // Hovering shows the strong 2 px border, reached over 200 ms.
    EXPECT_DOUBLE_EQ(dock->borderOpacity(), 0.95);
    EXPECT_DOUBLE_EQ(dock->borderWidth(), 2);
    clock->advance(220);
    EXPECT_DOUBLE_EQ(dock->shownBorderOpacity(), 0.95);

    // Leaving clears the slot at once; the border fades back to hidden (not editing).
    dock->dragLeft();
    EXPECT_FALSE(dock->insertionSlot());
    clock->advance(100);
    EXPECT_GT(dock->shownBorderOpacity(), 0);
    EXPECT_LT(dock->shownBorderOpacity(), 0.95);
    clock->advance(120);
    EXPECT_DOUBLE_EQ(dock->shownBorderOpacity(), 0);
}

TEST_F(DockEditorTest, DropWithoutSlotAppendsAfterTheOthers) {
    DashboardDockEditor* dock = make({"menu.jobs", "menu.clients", "menu.todo"});
    // The dragged entry's own slot does not count.
    dock->accept(QStringLiteral("clients"));
    dock->accept(QStringLiteral("vehicles"));
    ASSERT_EQ(inserted.size(), 2);
    EXPECT_EQ(inserted[0], qMakePair(QStringLiteral("clients"), 2));
    EXPECT_EQ(inserted[1], qMakePair(QStringLiteral("vehicles"), 3));
}

TEST_F(DockEditorTest, QtDragEventsDriveTheTarget) {
    DashboardDockEditor* dock = make({"menu.jobs"});
    QMimeData mime;
    mime.setText(QStringLiteral("todo"));
    const QPointF at(content->mapTo(dock, QPoint(content->width() - 5, 10)));
    QDragEnterEvent enter(at.toPoint(), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(dock, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDragMoveEvent move(at.toPoint(), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(dock, &move);
    EXPECT_EQ(dock->insertionSlot(), 1);
    QDropEvent drop(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(dock, &drop);
    ASSERT_EQ(inserted.size(), 1);
    EXPECT_EQ(inserted[0], qMakePair(QStringLiteral("todo"), 1));
}

TEST_F(DockEditorTest, LongPressStartsEditingOnlyOutsideEditing) {
    DashboardDockEditor* dock = make({"menu.jobs"});
    test::mousePress(dock->surface(), QPointF(40, 20));
    clock->advance(1200);
    test::mouseRelease(dock->surface(), QPointF(40, 20));
    EXPECT_EQ(enteredEditing, 1);

    DockEditorOptions o = dock->options();
    o.editing = true;
    dock->setOptions(o);
    test::mousePress(dock->surface(), QPointF(40, 20));
    clock->advance(1200);
    test::mouseRelease(dock->surface(), QPointF(40, 20));
    EXPECT_EQ(enteredEditing, 1);
}

}  // namespace
}  // namespace qw
