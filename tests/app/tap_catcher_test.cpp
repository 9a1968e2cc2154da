#include "app/keyboard_layer.h"
#include "app/tap_catcher.h"
#include "ui/form_text_field.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace qw {
namespace {

// Counts the presses a widget receives.
class PressCounter : public QObject {
public:
    int presses = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::MouseButtonPress) ++presses;
        return false;
    }
};

// The window as the app root sets it up: the keyboard layer watches the same presses, and
// only the catcher decides what a press does to the focus.
class TapCatcherTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto* col = new QVBoxLayout(&window);
        field = new QLineEdit(&window);
        blank = new QLabel("blank area", &window);
        blank->setMinimumHeight(40);
        other = new QLineEdit(&window);
        col->addWidget(field);
        col->addWidget(blank);
        col->addWidget(other);
        new TapCatcher(&window);
        blank->installEventFilter(&counter);
        window.resize(300, 200);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        field->setFocus();
        ASSERT_TRUE(field->hasFocus());
    }
    QWidget window;
    QLineEdit* field = nullptr;
    QLabel* blank = nullptr;
    QLineEdit* other = nullptr;
    PressCounter counter;
    KeyboardLayer keyboard;
};

TEST_F(TapCatcherTest, APressOnABlankAreaEndsTheFieldsFocusAndStillArrives) {
    QTest::mouseClick(blank, Qt::LeftButton);
    EXPECT_FALSE(field->hasFocus());
    EXPECT_EQ(counter.presses, 1);
}

TEST_F(TapCatcherTest, APressOnAButtonThatTakesNoClickFocusEndsTheFieldsFocusAndStillClicks) {
    auto* button = new QPushButton("tab only", &window);
    button->setFocusPolicy(Qt::TabFocus);  // a tap does not move the focus onto it
    window.layout()->addWidget(button);
    QCoreApplication::processEvents();
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(QApplication::focusWidget(), nullptr);
}

TEST_F(TapCatcherTest, APressInsideTheFieldKeepsItAndAnotherFieldTakesIt) {
    QTest::mouseClick(field, Qt::LeftButton);
    EXPECT_TRUE(field->hasFocus());
    QTest::mouseClick(other, Qt::LeftButton);
    EXPECT_TRUE(other->hasFocus());
}

TEST_F(TapCatcherTest, PressesInOtherWindowsAreLeftAlone) {
    QLabel elsewhere("another window");  // a press there while this window keeps the focus
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), elsewhere.mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&elsewhere, &press);
    EXPECT_TRUE(field->hasFocus());
}

// The eye button of a password field and the box around the input are parts of the field.
TEST_F(TapCatcherTest, PressesOnTheFieldsOwnPartsKeepItsFocus) {
    auto* eye = new QWidget;  // like the reveal button: reached by Tab, not taken by a click
    eye->setFocusPolicy(Qt::TabFocus);
    eye->setFixedSize(28, 28);
    FormTextFieldOptions o;
    o.obscure = true;
    o.suffix = eye;
    auto* password = new FormTextField(o, &window);
    window.layout()->addWidget(password);
    window.resize(300, 400);
    QCoreApplication::processEvents();
    ASSERT_TRUE(eye->isVisible());
    password->input()->setFocus();
    ASSERT_TRUE(password->input()->hasFocus());
    QTest::mouseClick(eye, Qt::LeftButton);
    EXPECT_TRUE(password->input()->hasFocus());
    QWidget* box = password->findChild<QWidget*>(QStringLiteral("fieldBox"));
    ASSERT_NE(box, nullptr);
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_TRUE(password->input()->hasFocus());
    // Outside the field it still ends.
    QTest::mouseClick(blank, Qt::LeftButton);
    EXPECT_FALSE(password->input()->hasFocus());
}

}  // namespace
}  // namespace qw
