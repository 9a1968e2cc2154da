/*
 * Sends real key presses and clicks to a window whose content lies under a curtain that hides
 * amounts, and checks who receives them. The fixture builds the content, waits until the window is
 * active and the field focused, and counts clicks, reveals and shortcuts through callbacks. The
 * tests then hide or show the amounts, settle the clock so that delayed focus changes can happen,
 * and compare the counters, the focus and the texts.
 */
#include "currency_fixture.h"
#include "ui/display/amount_hiding_curtain.h"
#include "ui/display/app_text.h"
#include "ui/marquee_text.h"

#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTest>
#include <QVBoxLayout>

namespace qw {
namespace {

// Counts the key events a widget receives.
class KeyCounter : public QObject {
public:
    int presses = 0, releases = 0;
    // Returning false lets each event go on to the watched widget, so counting does not change the
    // outcome.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::KeyPress) ++presses;
        if (e->type() == QEvent::KeyRelease) ++releases;
        return false;
    }
};

// A screen with a field, a button and an amount under a curtain, in an active window, so
// input goes through the toolkit's own routing (focus, shortcuts, hit testing).
class CurtainTest : public test::EuroUiFixture {
protected:
    void SetUp() override {
        EuroUiFixture::SetUp();

        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        field = new QLineEdit(content);
        button = new QPushButton(QStringLiteral("Pay"), content);
        amount = new AppText(QStringLiteral("Open: 1.250,00 €"), AppTextStyles::bodyMedium(), 0, content);
        column->addWidget(field);
        column->addWidget(button);
        column->addWidget(amount);
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
        // The first test reveals with this same letter, so a count above zero there would mean
        // that the revealing key had also run a shortcut.
        auto* shortcut = new QShortcut(QKeySequence(Qt::Key_A), content);
        QObject::connect(shortcut, &QShortcut::activated, [this] { ++shortcuts; });

        // The lambda captures this and reads curtain only when it runs; the member is still null
        // while the constructor is working.
        curtain = new AmountHidingCurtain(content, false, [this] {
            ++reveals;
            curtain->setAmountsHidden(false);  // what a screen does
        });
        auto* root = new QVBoxLayout(window.get());
        root->addWidget(curtain);
        window->activateWindow();
        // A widget reports focus only in an active window. A failed ASSERT in SetUp also keeps the
        // test body from running.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        field->setFocus();
        clock->settle();
        ASSERT_TRUE(field->hasFocus());
        // Installed last, so that the counts start at zero with the test's own keys.
        field->installEventFilter(&fieldKeys);
    }
    // Mouse events are sent to the window, which looks for the widget at that point. A click at
    // the button's centre therefore lands on whatever lies on top there.
    QPoint centreOf(QWidget* w) const { return w->mapTo(window.get(), w->rect().center()); }

    QLineEdit* field = nullptr;
    QPushButton* button = nullptr;
    AppText* amount = nullptr;
    AmountHidingCurtain* curtain = nullptr;
    KeyCounter fieldKeys;
    int clicks = 0, reveals = 0, shortcuts = 0;
};

TEST_F(CurtainTest, RevealingKeyNeverReachesTheFieldAndFocusReturnsAfterItsRelease) {
    curtain->setAmountsHidden(true);
    EXPECT_EQ(amount->shownText(), QStringLiteral("Open: *** €"));
    clock->settle();
    EXPECT_TRUE(curtain->layer()->hasFocus());

    // Pressed without a release: the reveal comes with the press, while the key is still down.
    // Focus handed back now would let the repeat and the release land in the field.
    QTest::keyPress(window->windowHandle(), Qt::Key_A);
    EXPECT_EQ(reveals, 1);
    EXPECT_EQ(amount->shownText(), QStringLiteral("Open: 1.250,00 €"));
    clock->settle();
    EXPECT_FALSE(field->hasFocus());                                     // not before the key is up
    QTest::keyPress(window->windowHandle(), Qt::Key_A, Qt::NoModifier);  // repeat of the held key
    QTest::keyRelease(window->windowHandle(), Qt::Key_A);
    clock->settle();
    EXPECT_TRUE(field->hasFocus());
    EXPECT_FALSE(curtain->blocking());
    // Two presses and one release were sent. None reached the field, and the second press did not
    // reveal again.
    EXPECT_EQ(fieldKeys.presses, 0);
    EXPECT_EQ(fieldKeys.releases, 0);
    EXPECT_EQ(shortcuts, 0);
    EXPECT_EQ(reveals, 1);
    EXPECT_TRUE(field->text().isEmpty());

    // The same key now goes where it always would.
    QTest::keyClick(window->windowHandle(), Qt::Key_B);
    EXPECT_EQ(field->text(), QStringLiteral("b"));
}

TEST_F(CurtainTest, ClickRevealsWithoutReachingTheButtonBelow) {
    curtain->setAmountsHidden(true);
    clock->settle();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, centreOf(button));
    clock->settle();
    EXPECT_EQ(reveals, 1);
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(curtain->blocking());
    EXPECT_TRUE(field->hasFocus());

    // The same point as before: with the curtain open the click now counts for the button, and
    // reveals stays at 1.
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, centreOf(button));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(reveals, 1);
}

TEST_F(CurtainTest, FocusStaysOutOfTheContentAndIsNotGivenToAControlThatWentAway) {
    curtain->setAmountsHidden(true);
    clock->settle();
    button->setFocus();  // the content may not take the focus while hidden
    EXPECT_TRUE(curtain->layer()->hasFocus());

    // The field had the focus before hiding, so it is the widget the focus would return to. With
    // it gone nothing gets the focus, not even the button that asked for it meanwhile.
    delete field;
    field = nullptr;
    curtain->setAmountsHidden(false);  // the screen reveals on its own: no key held
    clock->settle();
    EXPECT_FALSE(curtain->blocking());
    EXPECT_EQ(QApplication::focusWidget(), nullptr);
}

TEST_F(CurtainTest, ShownCurtainPassesEverythingThrough) {
    QTest::keyClick(window->windowHandle(), Qt::Key_X);
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, centreOf(button));
    EXPECT_EQ(field->text(), QStringLiteral("x"));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(reveals, 0);
}

TEST_F(CurtainTest, TextsBuiltBeforeTheCurtainFollowItWithoutBeingShown) {
    auto* content = new QWidget;
    auto* text = new AppText(QStringLiteral("Due 80 €"), AppTextStyles::bodyMedium(), 0, content);
    auto* line = new MarqueeText(QStringLiteral("Paid 20 €"), AppTextStyles::bodyMedium(), content);
    // The curtain starts hidden over texts that already exist. Nothing is shown and no clock runs,
    // so the masking cannot depend on a paint or a frame.
    AmountHidingCurtain offscreen(content, true, [] {});
    EXPECT_EQ(text->shownText(), QStringLiteral("Due *** €"));
    EXPECT_EQ(line->engine()->text(), QStringLiteral("Paid *** €"));
    offscreen.setAmountsHidden(false);
    EXPECT_EQ(text->shownText(), QStringLiteral("Due 80 €"));
}

}  // namespace
}  // namespace qw
