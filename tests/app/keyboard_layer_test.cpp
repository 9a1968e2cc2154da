/*
 * Builds a small window of buttons and a line edit, sends it key events through QTest and reads
 * the outcome from the object name of the widget that holds focus afterwards. The fixture
 * registers the menu column and the page as two zones, and the layer under test is never handed
 * the window itself. A separate test gives the layer a router and dialogs to cover Escape beyond a
 * single field. Focus lookups need an active window, so setups wait for activation before any key
 * is sent.
 */
#include "app/keyboard_layer.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace qw {
namespace {

// The object name repeats the label, because press() reports focus by object name. The route
// builders pass no parent.
QPushButton* button(const QString& name, QWidget* parent) {
    auto* b = new QPushButton(name, parent);
    b->setObjectName(name);
    b->setFocusPolicy(Qt::StrongFocus);
    return b;
}

// A window with a menu column on the left and a page on the right.
class KeyboardLayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto* row = new QHBoxLayout(&window);
        menu = new QWidget(&window);
        auto* menuCol = new QVBoxLayout(menu);
        m1 = button("m1", menu);
        m2 = button("m2", menu);
        m3 = button("m3", menu);
        menuCol->addWidget(m1);
        menuCol->addWidget(m2);
        menuCol->addWidget(m3);
        page = new QWidget(&window);
        auto* pageCol = new QVBoxLayout(page);
        field = new QLineEdit(page);
        field->setObjectName("field");
        p1 = button("p1", page);
        p2 = button("p2", page);
        pageCol->addWidget(field);
        pageCol->addWidget(p1);
        pageCol->addWidget(p2);
        row->addWidget(menu);
        row->addWidget(page);
        // The chooser returns m2, not the first button, so a test can tell the chosen entry from
        // the first control. The page has no chooser and is entered at its first control.
        registerKeyboardZone(menu, KeyboardZoneKind::menu, [this] { return m2; });
        registerKeyboardZone(page, KeyboardZoneKind::ekran);
        layer.setScrollDurationMs(0);
        window.resize(600, 300);
        window.show();
        QApplication::setActiveWindow(&window);
        // Without an active window QApplication::focusWidget() is null. A fatal failure here makes
        // the test framework skip the test body.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // A failed assertion leaves only this helper, not the calling test. The neutral focus reason
    // matters for the line edit, which would select its whole text on a Tab focus.
    void focus(QWidget* w) {
        w->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), w);
    }
    QString press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), mods);
        QApplication::processEvents();
        QWidget* f = QApplication::focusWidget();
        return f ? f->objectName() : QStringLiteral("<none>");
    }

    // Declared before the layer, so it is destroyed after it. The raw pointers below belong to the
    // window as its children.
    QWidget window;
    QWidget* menu;
    QWidget* page;
    QPushButton *m1, *m2, *m3, *p1, *p2;
    QLineEdit* field;
    KeyboardLayer layer;
};

TEST_F(KeyboardLayerTest, TabSwitchesBetweenZones) {
    focus(m1);
    EXPECT_EQ(press(Qt::Key_Tab), "field");  // the page's first control
    // Focus left the menu from m1, yet it returns to m2: the chooser decides, not the last
    // position.
    EXPECT_EQ(press(Qt::Key_Tab), "m2");     // the menu's chosen entry
    EXPECT_EQ(press(Qt::Key_Backtab, Qt::ShiftModifier), "field");
}

TEST_F(KeyboardLayerTest, ArrowsMoveInTraversalOrderWithoutWrapping) {
    focus(p1);
    EXPECT_EQ(press(Qt::Key_Down), "p2");
    EXPECT_EQ(press(Qt::Key_Down), "p2");  // the last control stays
    EXPECT_EQ(press(Qt::Key_Up), "p1");
    focus(m1);
    // Neither wraps to m3 nor crosses into the page.
    EXPECT_EQ(press(Qt::Key_Up), "m1");  // the first control stays
}

TEST_F(KeyboardLayerTest, LeftAtTheFieldStartCrossesIntoTheMenu) {
    focus(field);
    field->setText("abc");
    // setText() leaves the caret at the end, where Left would only move it inside the text.
    field->setCursorPosition(0);
    EXPECT_EQ(press(Qt::Key_Left), "m2");
    EXPECT_EQ(press(Qt::Key_Right), "field");
    QApplication::processEvents();
    // The caret was at 0 when the field lost focus, so 3 shows it was moved and not merely kept.
    EXPECT_EQ(field->cursorPosition(), 3);  // the caret goes to the end of a newly focused field
}

TEST_F(KeyboardLayerTest, CaretInsideTheTextKeepsTheArrow) {
    focus(field);
    field->setText("abc");
    field->setCursorPosition(2);
    EXPECT_EQ(press(Qt::Key_Left), "field");
    EXPECT_EQ(field->cursorPosition(), 1);
    // Selects "ab". Right must reach the line edit, which then drops the selection, instead of
    // moving focus.
    field->setSelection(0, 2);
    EXPECT_EQ(press(Qt::Key_Right), "field");
    EXPECT_FALSE(field->hasSelectedText());
}

TEST_F(KeyboardLayerTest, ShiftArrowIsLeftToSelection) {
    focus(field);
    field->setText("abc");
    field->setCursorPosition(3);
    EXPECT_EQ(press(Qt::Key_Left, Qt::ShiftModifier), "field");
    EXPECT_EQ(field->selectedText(), "c");
}

TEST_F(KeyboardLayerTest, EscapeLeavesTheFieldBackToTheControlBefore) {
    focus(p1);
    // Visited after p1, which makes p1 the control that Escape returns to.
    focus(field);
    EXPECT_EQ(layer.escapeMode(), EscapeMode::kutudanCik);
    EXPECT_EQ(press(Qt::Key_Escape), "p1");
    EXPECT_EQ(layer.escapeMode(), EscapeMode::yok);  // nowhere to go back to
}

TEST_F(KeyboardLayerTest, ControlOrMetaFOpensTheOverlayOnce) {
    int opened = 0;
    bool open = false;
    layer.setSparkHandler(
        [&] {
            ++opened;
            open = true;
        },
        [&] { return open; });
    focus(p1);
    press(Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(opened, 1);
    press(Qt::Key_F, Qt::ControlModifier);  // already open
    EXPECT_EQ(opened, 1);
    open = false;
    press(Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(opened, 2);
    open = false;
    press(Qt::Key_F, Qt::MetaModifier);
    EXPECT_EQ(opened, 3);
    open = false;
    press(Qt::Key_F);  // plain F is typing
    EXPECT_EQ(opened, 3);
    menu->hide();  // no sidebar on screen: no shortcut
    // The flag is still false here, so only the hidden menu can be what stops the shortcut.
    press(Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(opened, 3);
}

// Sees the letter presses that reach the control it watches (not the modifier keys' own).
class KeySeen : public QObject {
public:
    QList<QKeyCombination> keys;
    // Returns false in every case, so the watched control still gets the event it would have had
    // without the filter.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() >= Qt::Key_A && key->key() <= Qt::Key_Z) keys << key->keyCombination();
        return false;
    }
};

TEST_F(KeyboardLayerTest, OtherControlLettersReachTheControl) {
    int opened = 0;
    layer.setSparkHandler([&] { ++opened; });
    focus(field);
    KeySeen seen;
    field->installEventFilter(&seen);
    press(Qt::Key_N, Qt::ControlModifier);
    press(Qt::Key_N, Qt::MetaModifier);
    press(Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(seen.keys, (QList<QKeyCombination>{Qt::ControlModifier | Qt::Key_N, Qt::MetaModifier | Qt::Key_N,
                                                 Qt::ControlModifier | Qt::Key_Q}));
    press(Qt::Key_F, Qt::ControlModifier);  // the one the layer keeps for itself
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(seen.keys.size(), 3);
}

TEST(KeyboardLayerRoutes, EscapeGoesBackAndClosesDialogs) {
    QWidget window;
    auto* col = new QVBoxLayout(&window);
    auto* stack = new QStackedWidget(&window);
    col->addWidget(stack);
    AppRouter router(stack);
    router.addRoute("/a", [](const RouteMatch&) { return button("a", nullptr); });
    router.addRoute("/b", [](const RouteMatch&) { return button("b", nullptr); });
    KeyboardLayer layer;
    layer.setRouter(&router);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    router.go("/a");
    // Lies on top of "/a", so Escape has one page to go back to and the depth falls to 1.
    auto pushed = router.push("/b");
    router.currentPage()->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(layer.escapeMode(), EscapeMode::geri);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(router.depth(), 1);

    router.currentPage()->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(layer.escapeMode(), EscapeMode::yok);  // the root page cannot go back

    // A QDialog closes on Escape by itself, so staying open with the property set to false shows
    // that the key was kept from it. Leaving the property unset counts as dismissible.
    for (bool dismissible : {true, false}) {
        QDialog dialog(&window);
        auto* f = new QLineEdit(&dialog);
        if (!dismissible) dialog.setProperty("qwDismissible", false);
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        f->setFocus();
        QApplication::processEvents();
        QTest::keyClick(f, Qt::Key_Escape);
        QApplication::processEvents();
        EXPECT_EQ(dialog.isVisible(), !dismissible) << "dismissible " << dismissible;
    }
}

}  // namespace
}  // namespace qw
