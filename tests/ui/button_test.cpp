/*
 * Covers the push button from its lookup tables up to its live behaviour. The plain tests check
 * enum names, the size table and the colour function without building a widget. The fixture tests
 * then feed mouse, key and focus events to a real button and read back its action count, target
 * colours, press scale, shadow, layout and focus ring. Target colours change at once, while the
 * press and the shadow move with the clock, so a test has to advance it before reading those. The
 * focus highlight mode is shared state, and the last test sets it to touch at its end.
 */
#include "ui/app_button.h"
#include "ui/focus_ring.h"
#include "ui/marquee_text.h"
#include "ui/toast.h"
#include "ui_test_support.h"

namespace qw {
namespace {

using test::UiFixture;

// The list is compared in order, so moving a name fails this as much as renaming it.
TEST(AppButtonVariants, ListedOrderIsKept) {
    EXPECT_EQ(memberNames<ButtonVariant>(),
              (QStringList{"primary", "secondary", "danger", "success", "ghost", "outline"}));
}

// Logs and diagnostics print these with the widget kit's own type names.
TEST(AppButtonVariants, PrintableFormsUseTheKitTypeNames) {
    const std::pair<QString, const char*> cases[] = {
        {toString(ButtonVariant::ghost), "QWButtonVariant.ghost"},
        {toString(ButtonSize::large), "QWButtonSize.large"},
        {toString(ToastType::warning), "QWToastType.warning"},
    };
    for (const auto& [actual, expected] : cases) EXPECT_EQ(actual, expected);
}

TEST(AppButtonSizes, Table) {
    struct Case {
        ButtonSize size;
        int height, padding, icon;
        double labelSize;
    };
    for (const Case& c : {Case{ButtonSize::small, 34, 12, 14, 14.3}, Case{ButtonSize::medium, 42, 18, 16, 16.5},
                          Case{ButtonSize::large, 48, 24, 18, 17.6}}) {
        SCOPED_TRACE(int(c.size));
        const ButtonSizeSpec s = appButtonSizeSpec(c.size);
        EXPECT_EQ(s.height, c.height);
        EXPECT_EQ(s.paddingH, c.padding);
        EXPECT_EQ(s.iconSize, c.icon);
        EXPECT_NEAR(s.label.size, c.labelSize, 1e-9);
        EXPECT_EQ(s.label.weight, 600);
    }
}

TEST(AppButtonColours, ByVariantAndState) {
    struct Case {
        const char* name;
        ButtonVariant variant;
        bool hasAction, loading, hover, dark;
        const char* background;  // #AARRGGBB
        const char* border;      // "" for none
        const char* content;
        bool shadow;
    };
    // Loading and a missing action share a background, but loading keeps a readable label: on dark
    // the primary stays white, on light a filled danger button turns to #64748b since white would
    // vanish on #f1f5f9, and outline stays blue.
    const std::vector<Case> cases = {
        {"primary rest", ButtonVariant::primary, true, false, false, true, "#ff2563eb", "", "#ffffffff", true},
        {"primary hover", ButtonVariant::primary, true, false, true, true, "#ff1d4ed8", "", "#ffffffff", true},
        {"secondary rest", ButtonVariant::secondary, true, false, false, true, "#00000000", "#ff2563eb", "#ff2563eb",
         false},
        {"outline hover", ButtonVariant::outline, true, false, true, false, "#142563eb", "#ff2563eb", "#ff2563eb",
         false},
        {"ghost hover dark", ButtonVariant::ghost, true, false, true, true, "#ff1f2937", "", "#ff2563eb", false},
        {"ghost hover light", ButtonVariant::ghost, true, false, true, false, "#fff1f5f9", "", "#ff2563eb", false},
        {"danger hover", ButtonVariant::danger, true, false, true, true, "#ffdc2626", "", "#ffffffff", true},
        {"success rest", ButtonVariant::success, true, false, false, true, "#ff10b981", "", "#ffffffff", true},
        {"no action dark", ButtonVariant::primary, false, false, false, true, "#ff1f2937", "", "#ff4b5563", false},
        {"no action light outline", ButtonVariant::outline, false, false, false, false, "#fff1f5f9", "#ffe2e8f0",
         "#ffcbd5e1", false},
        {"loading keeps content", ButtonVariant::primary, true, true, false, true, "#ff1f2937", "", "#ffffffff", false},
        {"loading light stays readable", ButtonVariant::danger, true, true, false, false, "#fff1f5f9", "", "#ff64748b",
         false},
        {"loading light outline keeps blue", ButtonVariant::outline, true, true, false, false, "#fff1f5f9", "#ffe2e8f0",
         "#ff2563eb", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The literal false is the pressed state, which the table leaves out; the check after the
        // loop covers it.
        const ButtonColors col =
            appButtonColors(buttonStyleFor(c.variant), c.hasAction, c.loading, c.hover, false, c.dark);
        // HexArgb writes lower case with the alpha first, so #142563eb is the blue at 20/255,
        // about 8 %.
        EXPECT_EQ(col.background.name(QColor::HexArgb), c.background);
        EXPECT_EQ(col.border ? col.border->name(QColor::HexArgb) : QString(), c.border);
        EXPECT_EQ(col.content.name(QColor::HexArgb), c.content);
        EXPECT_EQ(col.shadow, c.shadow);
    }
    // Pressed loses the shadow.
    EXPECT_FALSE(appButtonColors(buttonStyleFor(ButtonVariant::primary), true, false, true, true, true).shadow);
}

class AppButtonTest : public UiFixture {};

TEST_F(AppButtonTest, WithoutActionCannotFocusOrActivate) {
    // The empty callback alone makes the button inactive: it takes no focus, leaves Return
    // unhandled and does not react to a press.
    AppButton b("Save", {}, ButtonVariant::primary, ButtonSize::medium, window.get());
    b.show();
    EXPECT_FALSE(b.isActive());
    EXPECT_EQ(b.focusPolicy(), Qt::NoFocus);
    EXPECT_FALSE(test::keyPress(&b, Qt::Key_Return));
    test::mousePress(&b, QPointF(5, 5));
    EXPECT_FALSE(b.pressed());
    EXPECT_DOUBLE_EQ(b.pressScale(), 1.0);
}

TEST_F(AppButtonTest, LoadingIgnoresTapsAndKeys) {
    int pressed = 0;
    AppButton b(
        "Pay", [&] { ++pressed; }, ButtonVariant::primary, ButtonSize::medium, window.get());
    b.resize(200, 42);
    b.show();
    b.setLoading(true);
    test::mouseClick(&b);
    test::keyPress(&b, Qt::Key_Space);
    EXPECT_EQ(pressed, 0);
    EXPECT_EQ(b.focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(b.targetColors().content, QColor(Qt::white));
    // The same button works again once loading ends, which shows the callback was held back and
    // not dropped.
    b.setLoading(false);
    test::mouseClick(&b);
    EXPECT_EQ(pressed, 1);
}

TEST_F(AppButtonTest, KeysActivateOnKeyDownOnly) {
    int pressed = 0;
    AppButton b(
        "Go", [&] { ++pressed; }, ButtonVariant::primary, ButtonSize::medium, window.get());
    b.show();
    for (int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) EXPECT_TRUE(test::keyPress(&b, key));
    EXPECT_EQ(pressed, 3);
    // Qt's stock buttons click when Space is released; this one has already acted on the key-down,
    // so the release must not count a second time.
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier);
    QCoreApplication::sendEvent(&b, &release);
    test::keyPress(&b, Qt::Key_A);
    EXPECT_EQ(pressed, 3);
    // A held key repeats: only its first key-down counts.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
    QCoreApplication::sendEvent(&b, &repeat);
    EXPECT_EQ(pressed, 3);
}

TEST_F(AppButtonTest, PressShrinksAndReleaseRestoresAtOnce) {
    AppButton b(
        "Hold", [] {}, ButtonVariant::primary, ButtonSize::medium, window.get());
    b.resize(200, 42);
    b.show();
    test::mousePress(&b, QPointF(100, 20));
    EXPECT_TRUE(b.pressed());
    // Read before the clock moves: the target switches with the press itself, to the same blue as
    // hover.
    EXPECT_EQ(b.targetColors().background, QColor("#1D4ED8"));
    EXPECT_FALSE(b.targetColors().shadow);
    clock->advance(120);
    EXPECT_NEAR(b.pressScale(), 0.98, 1e-6);
    // Unlike the press, the way back is not animated, so the scale is read without advancing the
    // clock.
    test::mouseRelease(&b, QPointF(100, 20));
    EXPECT_DOUBLE_EQ(b.pressScale(), 1.0);
}

TEST_F(AppButtonTest, TheShadowFadesOutOnPressAndBackOnRelease) {
    AppButton b(
        "Hold", [] {}, ButtonVariant::primary, ButtonSize::medium, window.get());
    b.resize(200, 42);
    b.show();
    EXPECT_DOUBLE_EQ(b.shadowStrength(), 1.0);
    test::mousePress(&b, QPointF(100, 20));
    // The wide limits leave room for the fade's curve: after 64 ms it is partway, and after 164 ms
    // it has ended.
    clock->advance(64);
    EXPECT_GT(b.shadowStrength(), 0.2);
    EXPECT_LT(b.shadowStrength(), 0.8);
    clock->advance(100);
    EXPECT_DOUBLE_EQ(b.shadowStrength(), 0.0);
    test::mouseRelease(&b, QPointF(100, 20));
    clock->advance(64);
    EXPECT_GT(b.shadowStrength(), 0.2);
    EXPECT_LT(b.shadowStrength(), 0.8);
    clock->advance(100);
    EXPECT_DOUBLE_EQ(b.shadowStrength(), 1.0);
}

TEST_F(AppButtonTest, ReleaseOutsideDoesNotActivate) {
    int pressed = 0;
    AppButton b(
        "Away", [&] { ++pressed; }, ButtonVariant::primary, ButtonSize::medium, window.get());
    b.resize(200, 42);
    b.show();
    test::mousePress(&b, QPointF(100, 20));
    test::mouseRelease(&b, QPointF(400, 20));
    EXPECT_EQ(pressed, 0);
}

TEST_F(AppButtonTest, WidthOfContentWhenNotFullWidth) {
    AppButton plain(
        "Label", [] {}, ButtonVariant::primary, ButtonSize::medium);
    AppButton withIcon(
        "Label", [] {}, ButtonVariant::primary, ButtonSize::medium);
    withIcon.setIcon("add");
    const double label = plain.labelEngine()->naturalWidth();
    // 36 is the medium padding of 18 on both sides; an icon adds its 16 and a gap of 8. A label of
    // 100 px thus gives 136 and 160, and 162 with the 18 px icon. The 1 px tolerance takes up
    // rounding to whole pixels.
    EXPECT_NEAR(plain.sizeHint().width(), label + 36, 1.0);
    EXPECT_NEAR(withIcon.sizeHint().width(), label + 36 + 16 + 8, 1.0);
    EXPECT_EQ(plain.sizeHint().height(), 42);
    // An icon of its own size is drawn at that size and takes that room beside the label.
    AppButton larger(
        "Label", [] {}, ButtonVariant::ghost, ButtonSize::medium);
    larger.setIcon("edit_note");
    larger.setIconSize(18);
    EXPECT_NEAR(larger.sizeHint().width(), label + 36 + 18 + 8, 1.0);
    // contentRects() lays out for the current size, so the button first takes the size it asked
    // for.
    larger.resize(larger.sizeHint());
    EXPECT_EQ(larger.contentRects().icon.size(), QSizeF(18, 18));
}

// A button that fills its height shows its icon above the label from 64 px up and the label
// alone lower down; an ordinary one keeps the icon beside the label whatever its height.
TEST_F(AppButtonTest, AFilledButtonStacksItsIconOnlyWhenTallEnough) {
    AppButton b(
        "Pay", [] {}, ButtonVariant::primary, ButtonSize::medium, window.get());
    b.setIcon("payments");
    b.show();
    const struct {
        bool fill;
        int height;
        const char* content;
    } cases[] = {
        {false, 90, "beside"}, {true, 90, "above"}, {true, 64, "above"},
        {true, 63, "alone"},   {true, 42, "alone"}, {false, 42, "beside"},
    };
    // 64 and 63 sit on either side of the limit. One button goes through all the rows, so the last
    // one also shows that switching filling off brings the icon back beside the label.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height);
        b.setFillHeight(c.fill);
        b.resize(200, c.height);
        const AppButton::ContentRects r = b.contentRects();
        // The empty icon is tested first, since its edges say nothing about position. An
        // arrangement that fits none of the three gives ?, which no row expects.
        const char* content = r.icon.isEmpty()                   ? "alone"
                              : r.icon.bottom() <= r.label.top() ? "above"
                              : r.icon.right() <= r.label.left() ? "beside"
                                                                 : "?";
        EXPECT_STREQ(content, c.content);
        // Stacked or alone, what is drawn stands in the middle of the box.
        if (c.fill) {
            EXPECT_NEAR(r.label.center().x(), 100, 0.5);
            if (!r.icon.isEmpty()) {
                EXPECT_NEAR(r.icon.center().x(), 100, 0.5);
            }
        }
    }
}

TEST_F(AppButtonTest, LongLabelScrollsInsteadOfCutting) {
    AppButton b(
        "A very long label that will not fit in a narrow button at all", [] {}, ButtonVariant::primary,
        ButtonSize::medium, window.get());
    // 120 px less 36 of padding leaves 84 px, far too little for this label.
    b.resize(120, 42);
    b.show();
    clock->advance(16);
    EXPECT_TRUE(b.labelEngine()->scrolling());
    EXPECT_TRUE(b.labelEngine()->running());
}

TEST_F(AppButtonTest, FocusRingOnlyForKeyboardFocus) {
    AppButton b(
        "Ring", [] {}, ButtonVariant::primary, ButtonSize::medium, window.get());
    b.show();
    // A widget gets real focus only in an active window, and hasFocus() is asserted below.
    window->activateWindow();
    FocusHighlight::instance().setMode(FocusHighlight::Mode::touch);
    b.setFocus(Qt::MouseFocusReason);
    clock->advance(200);
    EXPECT_DOUBLE_EQ(b.focusRing()->value(), 0.0);
    // setFocus() on a widget that already has focus sends no new focus event, so the focus is
    // dropped before the second round.
    b.clearFocus();
    FocusHighlight::instance().setMode(FocusHighlight::Mode::keyboard);
    b.setFocus(Qt::TabFocusReason);
    clock->advance(200);
    ASSERT_TRUE(b.hasFocus());
    EXPECT_DOUBLE_EQ(b.focusRing()->value(), 1.0);
    // instance() is shared by the tests in this process, so keyboard mode must not stay on for the
    // next one.
    FocusHighlight::instance().setMode(FocusHighlight::Mode::touch);
}

}  // namespace
}  // namespace qw
