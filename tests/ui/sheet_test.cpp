/*
 * Covers bottom sheets from the height formula up to the confirm sheet and its row of buttons. The
 * fixtures open a sheet in a test window, track its pending answer in an Outcome and step the
 * clock: 300 ms let the sheet arrive, and one 16 ms frame after closing delivers the answer. An
 * empty optional means that the sheet was closed without an answer, which differs from an answer
 * of false. Where a test opens sheets in turn, an extra 400 ms usually lets the closed one leave
 * first.
 */
#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QVBoxLayout>

#include "core/translations.h"
#include "ui/app_button.h"
#include "ui/app_colors.h"
#include "ui/bottom_sheet.h"
#include "ui/confirm_sheet.h"
#include "ui/display/app_text.h"
#include "ui/sheets/page_bodies.h"
#include "ui_test_support.h"

namespace qw {
namespace {

using test::UiFixture;

// The limit is the smaller of H * factor and H - K - T - 8, and at least 0. With H = 5 the two are
// 4.5 and -3, so the result is 0.
TEST(SheetHeightLimit, Formula) {
    struct Case {
        double H, K, T, factor, expected;
    };
    const std::vector<Case> cases = {
        {1000, 0, 0, 0.9, 900},    // the factor caps it
        {1000, 300, 0, 0.9, 692},  // keyboard: 1000 - 300 - 0 - 8
        {1000, 0, 50, 0.9, 900},   // 942 is still above the cap
        {1000, 0, 150, 0.9, 842},  // top inset
        {1000, 0, 0, 1.0, 992},    // the 8 px always stays free
        {5, 0, 0, 0.9, 0},         // never below 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.H << " " << c.K << " " << c.T << " " << c.factor);
        EXPECT_DOUBLE_EQ(sheetHeightLimit(c.H, c.K, c.T, c.factor), c.expected);
    }
}

// A content whose natural height is fixed, big enough to hit the limits.
QWidget* tallContent(int height) {
    auto* w = new QWidget();
    w->setMinimumHeight(0);
    // Fixes the minimum and the maximum alike, so the content cannot shrink to fit and any limit
    // seen in a test comes from the sheet.
    w->setFixedHeight(height);
    return w;
}

class SheetTest : public UiFixture {
protected:
    // Each call replaces the caller's outcome with the one for the new sheet. The returned pointer
    // is not owned by the caller.
    BottomSheet* openSheet(std::shared_ptr<test::Outcome<std::optional<QVariant>>>& out, SheetOptions options = {},
                           int contentHeight = 300) {
        out = test::track(showAppBottomSheet([contentHeight](BottomSheet&) { return tallContent(contentHeight); },
                                             window.get(), options));
        clock->advance(300);
        return topSheet(window.get());
    }
};

TEST_F(SheetTest, ClosesWithValueOrNothing) {
    std::shared_ptr<test::Outcome<std::optional<QVariant>>> out;
    BottomSheet* sheet = openSheet(out);
    ASSERT_TRUE(sheet);
    EXPECT_FALSE(out->done);
    sheet->close(42);
    // The answer is read only after a frame has passed, not straight after close().
    clock->advance(16);
    ASSERT_TRUE(out->done);
    ASSERT_TRUE(out->value.has_value());
    EXPECT_EQ(out->value->toInt(), 42);

    // The barrier closes a dismissible sheet without a value.
    sheet = openSheet(out);
    // The sheet widget covers the window, while its 300 px panel sits at the bottom edge, so a
    // click near the top left corner hits the barrier.
    test::mouseClick(sheet, QPointF(10, 10));
    clock->advance(16);
    ASSERT_TRUE(out->done);
    EXPECT_FALSE(out->value.has_value());
}

TEST_F(SheetTest, NonDismissibleIgnoresBarrierAndEscape) {
    std::shared_ptr<test::Outcome<std::optional<QVariant>>> out;
    SheetOptions o;
    o.isDismissible = false;
    BottomSheet* sheet = openSheet(out, o);
    test::mouseClick(sheet, QPointF(10, 10));
    test::keyPress(sheet, Qt::Key_Escape);
    clock->advance(300);
    EXPECT_FALSE(out->done);
    EXPECT_FALSE(sheet->isClosing());
    // The option blocks only the user's ways out; closing from code still works and delivers a
    // value.
    sheet->close(true);
    clock->advance(16);
    EXPECT_TRUE(out->done);
}

TEST_F(SheetTest, HeightLimitAndKeyboardInset) {
    std::shared_ptr<test::Outcome<std::optional<QVariant>>> out;
    BottomSheet* sheet = openSheet(out, {}, 2000);
    // The 2000 px content is cut to 1000 * 0.9 = 900.
    EXPECT_EQ(sheet->panel()->height(), 900);
    EXPECT_EQ(sheet->panel()->geometry().bottom() + 1, 1000);

    host->setKeyboardInset(300);
    clock->advance(16);
    // 1000 - 300 - 8 = 692 is now below the 900 cap. With its lower edge at 700, the panel's top
    // lies at 8.
    EXPECT_EQ(sheet->panel()->height(), 692);
    // The content sits 300 above the bottom edge.
    EXPECT_EQ(sheet->panel()->geometry().bottom() + 1, 700);
    sheet->closeWithoutValue();
    clock->advance(400);

    SheetOptions ignoreKeyboard;
    // The inset of 300 is still set on the host, so the full 900 px at the window's bottom edge
    // shows that this sheet disregards it.
    ignoreKeyboard.avoidKeyboard = false;
    sheet = openSheet(out, ignoreKeyboard, 2000);
    EXPECT_EQ(sheet->panel()->height(), 900);
    EXPECT_EQ(sheet->panel()->geometry().bottom() + 1, 1000);
}

// A body that may not be as wide as the sheet sits in its middle, and the sheet is as tall
// as the body wraps at its own width (measured at the sheet's width it came out too short and
// squeezed its fields).
TEST_F(SheetTest, ANarrowerBodyIsCentredAndMeasuredAtItsWidth) {
    QPointer<QLabel> body;
    auto out = test::track(showAppBottomSheet(
        [&body](BottomSheet&) {
            // Each of the 40 spaces becomes two words, enough text to wrap at both widths compared
            // below.
            body = new QLabel(QString(40, QChar(' ')).replace(QChar(' '), QStringLiteral("wrapped words ")));
            body->setWordWrap(true);
            body->setMaximumWidth(480);
            return body.data();
        },
        window.get(), {}));
    clock->advance(300);
    BottomSheet* sheet = topSheet(window.get());
    ASSERT_TRUE(sheet && body);
    ASSERT_EQ(sheet->panel()->width(), 640);
    // The 640 px sheet leaves 160 px beside a 480 px body, 80 on each side.
    EXPECT_EQ(body->geometry(), QRect(80, 0, 480, body->heightForWidth(480)));
    // Guards the test's own premise: if the text were equally tall at both widths, the next check
    // could not tell which width was measured.
    EXPECT_GT(body->heightForWidth(480), body->heightForWidth(640));
    EXPECT_EQ(sheet->panel()->height(), body->heightForWidth(480));
}

TEST_F(SheetTest, DefaultColourFollowsThemeExplicitColourStays) {
    std::shared_ptr<test::Outcome<std::optional<QVariant>>> out;
    BottomSheet* plain = openSheet(out);
    EXPECT_EQ(plain->sheetColor(), QColor("#111827"));
    SheetOptions red;
    red.backgroundColor = QColor("#FF0000");
    std::shared_ptr<test::Outcome<std::optional<QVariant>>> out2;
    BottomSheet* coloured = openSheet(out2, red);
    SheetOptions bg;
    // Passes the theme's own background colour, unlike the fixed red. It is given before the
    // switch and yet must follow the theme afterwards.
    bg.backgroundColor = AppColors::background();
    std::shared_ptr<test::Outcome<std::optional<QVariant>>> out3;
    BottomSheet* onBackground = openSheet(out3, bg);

    ThemeService::instance().setMode(ThemeMode::light);
    EXPECT_EQ(plain->sheetColor(), QColor("#FFFFFF"));
    EXPECT_EQ(coloured->sheetColor(), QColor("#FF0000"));
    EXPECT_EQ(onBackground->sheetColor(), QColor("#F8FAFC"));
}

TEST_F(SheetTest, DragDownClosesUnlessDisabled) {
    for (bool enableDrag : {true, false}) {
        SCOPED_TRACE(enableDrag);
        std::shared_ptr<test::Outcome<std::optional<QVariant>>> out;
        SheetOptions o;
        o.enableDrag = enableDrag;
        BottomSheet* sheet = openSheet(out, o);
        QWidget* panel = sheet->panel();
        const QPointF start(panel->width() / 2.0, 10);
        auto send = [&](QEvent::Type t, QPointF pos, ulong ts, Qt::MouseButtons b) {
            // The events carry hand-set timestamps, so the drag's speed does not depend on how
            // fast the test runs: 200 px in 200 ms. The position is mapped to global coordinates
            // as well, since the panel itself may move during a drag.
            QMouseEvent e(t, pos, panel->mapToGlobal(pos), Qt::LeftButton, b, Qt::NoModifier);
            e.setTimestamp(ts);
            QCoreApplication::sendEvent(panel, &e);
        };
        send(QEvent::MouseButtonPress, start, 100, Qt::LeftButton);
        send(QEvent::MouseMove, start + QPointF(0, 200), 300, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, start + QPointF(0, 200), 300, Qt::NoButton);
        clock->advance(16);
        EXPECT_EQ(out->done, enableDrag);
        if (out->done) {
            EXPECT_FALSE(out->value.has_value());
        }
        // With dragging disabled the sheet is still open here, and it has to go before its pass of
        // the loop ends.
        if (!out->done) sheet->closeWithoutValue();
        clock->advance(400);
    }
}

TEST_F(SheetTest, WindowClosedUnderOpenSheetAnswersNothing) {
    auto other = std::make_unique<QWidget>();
    other->resize(600, 600);
    // The second window gets its own overlay host, so destroying it leaves the fixture's window
    // alone.
    OverlayHost::install(other.get());
    other->show();
    auto out = test::track(showAppBottomSheet([](BottomSheet&) { return tallContent(100); }, other.get()));
    clock->advance(300);
    EXPECT_FALSE(out->done);
    // Destroying the window must complete the pending answer with no value; otherwise whoever
    // waits for it would wait forever.
    other.reset();
    clock->advance(16);
    ASSERT_TRUE(out->done);
    EXPECT_FALSE(out->value.has_value());
}

class ConfirmTest : public UiFixture {
public:
    // Looks the button up by object name in the topmost sheet on every call. Gives null when no
    // sheet is open or the sheet has no such button.
    AppButton* button(const char* name) {
        BottomSheet* sheet = topSheet(window.get());
        return sheet ? sheet->findChild<AppButton*>(name) : nullptr;
    }
};

TEST_F(ConfirmTest, AnswersTrueFalseOrNothing) {
    struct Case {
        const char* name;
        std::function<void(ConfirmTest*)> act;
        // The cancel button answers false, while the barrier and Escape leave the optional empty,
        // so a caller can tell a refusal from a dismissal.
        std::optional<bool> expected;
    };
    const std::vector<Case> cases = {
        {"confirm", [](ConfirmTest* t) { test::mouseClick(t->button("primaryAction")); }, true},
        {"cancel", [](ConfirmTest* t) { test::mouseClick(t->button("secondaryAction")); }, false},
        {"barrier", [](ConfirmTest* t) { test::mouseClick(topSheet(t->window.get()), QPointF(5, 5)); }, std::nullopt},
        {"escape", [](ConfirmTest* t) { test::keyPress(topSheet(t->window.get()), Qt::Key_Escape); }, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ConfirmOptions o;
        o.showCancel = true;
        auto out = test::track(showConfirmSheet(window.get(), "Delete this job?", "Delete", o));
        clock->advance(300);
        ASSERT_TRUE(topSheet(window.get()));
        c.act(this);
        clock->advance(16);
        ASSERT_TRUE(out->done);
        EXPECT_EQ(out->value, c.expected);
        // Lets the closing sheet leave, so that topSheet() finds the new one in the next case.
        clock->advance(400);
    }
}

TEST_F(ConfirmTest, DoublePressPopsOnceAndRunsOnConfirmOnceAfterTheFrame) {
    int confirmed = 0;
    ConfirmOptions o;
    o.onConfirm = [&] { ++confirmed; };
    auto out = test::track(showConfirmSheet(window.get(), "Sure?", "Title", o));
    clock->advance(300);
    // The first press may already destroy the button, so a guarded pointer decides whether there
    // is anything left to press a second time.
    QPointer<AppButton> ok = button("primaryAction");
    ASSERT_TRUE(ok);
    test::mouseClick(ok);
    // Not inside the button's handler: only after the next frame.
    EXPECT_EQ(confirmed, 0);
    if (ok) test::mouseClick(ok);
    clock->advance(16);
    EXPECT_EQ(confirmed, 1);
    ASSERT_TRUE(out->done);
    EXPECT_EQ(out->value, std::optional<bool>(true));
    clock->advance(400);
    // Checked again once the closing time has passed, to catch a late second call.
    EXPECT_EQ(confirmed, 1);
}

TEST_F(ConfirmTest, NotDismissibleAnswersOnlyWithButtons) {
    ConfirmOptions o;
    o.dismissible = false;
    o.showCancel = true;
    auto out = test::track(showConfirmSheet(window.get(), "Must answer", "T", o));
    clock->advance(300);
    // Both ways of dismissing are tried before the outcome is checked, so neither may have
    // answered.
    test::mouseClick(topSheet(window.get()), QPointF(5, 5));
    test::keyPress(topSheet(window.get()), Qt::Key_Escape);
    clock->advance(100);
    EXPECT_FALSE(out->done);
    test::mouseClick(button("secondaryAction"));
    clock->advance(16);
    ASSERT_TRUE(out->done);
    EXPECT_EQ(out->value, std::optional<bool>(false));
}

TEST_F(ConfirmTest, WithoutShowCancelSingleFullWidthButtonEvenWithCancelLabel) {
    ConfirmOptions o;
    // A label alone does not bring up the cancel button; showCancel decides that, and it is left
    // at its default here.
    o.cancelLabel = "Never";
    o.confirmLabel = "Go";
    auto out = test::track(showConfirmSheet(window.get(), "m", "t", o));
    clock->advance(300);
    EXPECT_EQ(button("secondaryAction"), nullptr);
    AppButton* ok = button("primaryAction");
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->label(), "Go");
    EXPECT_EQ(ok->width(), ok->parentWidget()->width());
    topSheet(window.get())->closeWithoutValue();
    clock->advance(16);
}

TEST_F(ConfirmTest, DefaultLabelsComeFromTranslations) {
    ConfirmOptions o;
    o.showCancel = true;
    auto out = test::track(showConfirmSheet(window.get(), "m", "t", o));
    clock->advance(300);
    EXPECT_EQ(button("primaryAction")->label(), translate("common.ok"));
    EXPECT_EQ(button("secondaryAction")->label(), translate("common.cancel"));
    // Rules out that the comparison above passed merely because both sides were the untranslated
    // key.
    EXPECT_NE(button("primaryAction")->label(), "common.ok");
    topSheet(window.get())->closeWithoutValue();
    clock->advance(16);
}

TEST_F(ConfirmTest, ALongMessageInAShortWindowScrollsWhileTitleAndButtonsStayInView) {
    // In a window 360 px high the sheet can take at most 360 - 8 = 352 px, too little for the
    // thirty sentences below.
    window->resize(800, 360);
    clock->settle();
    const QString message =
        QString(QStringLiteral("The job, its photos and its history are removed on all devices. ")).repeated(30);
    ConfirmOptions o;
    o.showCancel = true;
    auto out = test::track(showConfirmSheet(window.get(), message, "Delete this job?", o));
    clock->advance(300);
    BottomSheet* sheet = topSheet(window.get());
    ASSERT_TRUE(sheet);
    auto* body = sheet->findChild<SheetBodyLayout*>();
    ASSERT_TRUE(body);
    QScrollBar* bar = body->extraScroll()->verticalScrollBar();
    // A maximum above 0 means that the message overflows its view, without which the scrolling
    // below would prove nothing.
    EXPECT_GT(bar->maximum(), 0);
    // Maps to window coordinates, so widgets with different parents can be compared and a scrolled
    // widget shows its shifted place.
    const auto inWindow = [&](QWidget* w) { return QRect(w->mapTo(window.get(), QPoint(0, 0)), w->size()); };
    auto* title = sheet->findChild<AppText*>("confirmTitle");
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), "Delete this job?");
    EXPECT_TRUE(window->rect().contains(inWindow(title)));
    for (const char* name : {"primaryAction", "secondaryAction"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(button(name));
        EXPECT_TRUE(window->rect().contains(inWindow(button(name))));
    }
    // Scrolled to its end, the message moves while the title and the buttons stay put.
    const QRect titleAt = inWindow(title);
    const QRect okAt = inWindow(button("primaryAction"));
    auto* text = sheet->findChild<AppText*>("confirmMessage");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), message);
    const int messageTop = inWindow(text).top();
    bar->setValue(bar->maximum());
    // Scrolling to the end moves the text up, so its top gets smaller.
    EXPECT_LT(inWindow(text).top(), messageTop);
    EXPECT_EQ(inWindow(title), titleAt);
    EXPECT_EQ(inWindow(button("primaryAction")), okAt);
    sheet->closeWithoutValue();
    clock->advance(16);
}

// Runs without the UI fixture, on a plain host whose layout is settled by processing the real
// event queue.
TEST(DialogActionButtons, SplitsOneToTwoWithGap) {
    QWidget host;
    QVBoxLayout lay(&host);
    lay.setContentsMargins(0, 0, 0, 0);
    QWidget* row = dialogActionButtons(
        "Save", [] {}, DialogActionOptions{ButtonVariant::danger, [] {}, "Back"});
    lay.addWidget(row);
    host.resize(312, 100);
    host.show();
    QCoreApplication::processEvents();
    auto* primary = row->findChild<AppButton*>("primaryAction");
    auto* secondary = row->findChild<AppButton*>("secondaryAction");
    ASSERT_TRUE(primary && secondary);
    // 312 - 12 = 300 split 1:2, secondary first.
    EXPECT_EQ(secondary->width(), 100);
    EXPECT_EQ(primary->width(), 200);
    // The secondary button covers x = 0 to 99 and the primary starts at 112: 112 - 99 - 1 = 12.
    EXPECT_EQ(primary->x() - secondary->geometry().right() - 1, 12);
    EXPECT_LT(secondary->x(), primary->x());
}

}  // namespace
}  // namespace qw
