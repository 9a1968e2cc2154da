/*
 * Exercises the quick-add bottom sheet from its page stack up to the animated panel on screen. A
 * test builds pages, opens a sheet with an optional QuickAddFlow, and then drives the flow or
 * clicks header buttons while a controlled clock moves the animations. The frame swaps header,
 * body and footer through step switchers, and the sheet takes its height from the frame within the
 * limits set by window, keyboard and insets. Widget deletion may be deferred, so tests flush
 * deletes before checking that something is gone. Theme and reduced-motion sources are
 * process-wide state, which the tests set before the code that reads them.
 */
#include <QGraphicsOpacityEffect>
#include <QLayout>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "support/titles_going_back.h"
#include "ui/app_text_styles.h"
#include "ui/bottom_sheet.h"
#include "ui/display/app_text.h"
#include "ui/sheets/quick_add_flow.h"
#include "ui/sheets/sheet_frame.h"
#include "ui/style/sheet_palette.h"
#include "ui/theme_service.h"
#include "ui_test_support.h"

namespace qw {
namespace {

using test::UiFixture;
using SheetOutcome = std::shared_ptr<test::Outcome<std::optional<QVariant>>>;

// The box is returned without a parent, so whoever receives it has to adopt or delete it.
QWidget* boxOfHeight(int h) {
    auto* w = new QWidget;
    w->setFixedHeight(h);
    return w;
}

// Body and primary action are callables that make a new widget per call, not widgets themselves.
// The height is captured by value because the callable outlives this function's arguments. With
// actions false, primary stays empty, which is what makes a page without a footer.
QuickAddPage page(const QString& title, int bodyHeight = 120, bool actions = true) {
    QuickAddPage p;
    p.icon = QStringLiteral("person");
    p.title = title;
    p.subtitle = QStringLiteral("Subtitle of ") + title;
    p.body = [bodyHeight] { return boxOfHeight(bodyHeight); };
    if (actions) p.primary = [] { return boxOfHeight(42); };
    return p;
}

class QuickAddSheetTest : public UiFixture {
protected:
    // Opens a sheet and waits 700 ms, longer than the slide in, so callers measure a panel at
    // rest. The result is null when no sheet is up or its content is another type, hence the
    // ASSERT_TRUE after the calls. Tests that look at the slide itself must call
    // showAnimatedBottomSheet directly.
    QuickAddSheetFrame* open(SheetOutcome& out, QuickAddPage first, bool dismissible = true,
                             QuickAddFlow* flow = nullptr) {
        out = test::track(showAnimatedBottomSheet(window.get(), std::move(first), dismissible, flow));
        clock->advance(700);
        BottomSheet* sheet = topSheet(window.get());
        return sheet ? qobject_cast<QuickAddSheetFrame*>(sheet->content()) : nullptr;
    }
};

// The sheet's height: the smaller of 88 % of the window and the window less keyboard, top
// inset and 8; with the keyboard open the sheet sits on top of it.
TEST_F(QuickAddSheetTest, HeightWithAndWithoutKeyboard) {
    // An expectedHeight of -1 marks a page short enough to keep its natural height; 0 is a real
    // expectation, so the test below has to be >= 0.
    struct Case {
        int keyboard, topInset, bodyHeight;
        int expectedHeight;
    };
    // The window is 1000 px high.
    const std::vector<Case> cases = {
        {0, 0, 3000, 880},                     // 88 % caps a tall page
        {0, 150, 3000, 842},                   // 1000 - 150 - 8 is below 880
        {400, 24, 3000, 1000 - 400 - 24 - 8},  // the keyboard takes its share
        {995, 0, 3000, 0},                     // never below 0
        {400, 24, 40, -1},                     // short content keeps its own height
    };
    // With keyboard 400 and top inset 24 the room is 1000 - 400 - 24 - 8 = 568, which is below the
    // 880 cap and wins. With keyboard 995 the sum is 1000 - 995 - 8 = -3, which becomes 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "keyboard " << c.keyboard << " top " << c.topInset);
        host->setKeyboardInset(c.keyboard);
        host->setSafeInsets(QMargins(0, c.topInset, 0, 0));
        SheetOutcome out;
        QuickAddSheetFrame* frame = open(out, page(QStringLiteral("Tall"), c.bodyHeight));
        ASSERT_TRUE(frame);
        BottomSheet* sheet = topSheet(window.get());
        // QRect::bottom() is top + height - 1, so the checks add 1 to get the real lower edge.
        const QRect panel = sheet->panel()->geometry();
        if (c.expectedHeight >= 0) {
            EXPECT_EQ(panel.height(), c.expectedHeight);
        } else {
            EXPECT_EQ(panel.height(), frame->heightForWidth(panel.width()));
            EXPECT_LT(panel.height(), 300);
        }
        // The sheet rises above the keyboard and its top stays below the inset + 8.
        EXPECT_EQ(panel.bottom() + 1, 1000 - c.keyboard);
        // An empty panel is left out: with keyboard 995 it lies at y 5, above the limit of 8,
        // although nothing of it shows.
        if (panel.height() > 0) {
            EXPECT_GE(panel.top(), c.topInset + 8);
        }
        // The sheet has to be gone before the next case, since topSheet() is how the following
        // round finds its own sheet.
        sheet->closeWithoutValue();
        clock->advance(500);
        ASSERT_TRUE(out->done);
    }
}

// What the header leads with and whether it shows the close button, per kind of page.
TEST_F(QuickAddSheetTest, HeaderLeadingAndCloseByPageKind) {
    struct Case {
        const char* name;
        bool earlierPage, hideBack, hideClose, dismissible, icon;
        HeaderLeading leading;
        bool close;
    };
    // The back button leads when there is an earlier page and hideBack is off; otherwise the icon
    // tile does, or nothing if the page has no icon. In these rows the close button shows when
    // hideClose is off and either the sheet is not dismissible or hideBack is set. So a result
    // page gets a close button even on a dismissible sheet, because it has lost its back button.
    const std::vector<Case> cases = {
        {"first page", false, false, false, true, true, HeaderLeading::iconTile, false},
        {"first page, no icon", false, false, false, true, false, HeaderLeading::none, false},
        {"second page", true, false, false, true, true, HeaderLeading::backButton, false},
        {"second page, not dismissible", true, false, false, false, true, HeaderLeading::backButton, true},
        {"first page, not dismissible", false, false, false, false, true, HeaderLeading::iconTile, true},
        {"result page after others", true, true, false, true, true, HeaderLeading::iconTile, true},
        {"result page hiding close", true, true, true, true, true, HeaderLeading::iconTile, false},
        {"no-close page, not dismissible", true, false, true, false, true, HeaderLeading::backButton, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QuickAddFlow flow;
        SheetOutcome out;
        QuickAddPage last = page(QStringLiteral("Last"));
        last.hideBack = c.hideBack;
        last.hideClose = c.hideClose;
        if (!c.icon) last.icon.clear();
        QuickAddSheetFrame* frame =
            open(out, c.earlierPage ? page(QStringLiteral("First")) : last, c.dismissible, &flow);
        ASSERT_TRUE(frame);
        // For a later page the sheet opens on "First" and the page under test is pushed, which
        // gives the flow something to go back to. Otherwise the page under test was already the
        // opening one.
        if (c.earlierPage) flow.push(last);
        // The pushed page arrives with a cross-fade, so the header is fetched only after the
        // switch has had time to end.
        clock->advance(400);
        QuickAddSheetHeader* header = frame->headerForTest();
        ASSERT_TRUE(header);
        EXPECT_EQ(header->leading(), c.leading);
        EXPECT_EQ(header->backButton() != nullptr, c.leading == HeaderLeading::backButton);
        EXPECT_EQ(header->closeButton() != nullptr, c.close);
        // The right padding makes room for the close button only when it shows.
        EXPECT_EQ(header->layout()->contentsMargins().right(), c.close ? 14 : 20);
        topSheet(window.get())->closeWithoutValue();
        clock->advance(500);
    }
}

TEST_F(QuickAddSheetTest, BackRestoresEarlierPageWithCrossFade) {
    QuickAddFlow flow;
    SheetOutcome out;
    QuickAddSheetFrame* frame = open(out, page(QStringLiteral("First"), 100), true, &flow);
    ASSERT_TRUE(frame);
    flow.push(page(QStringLiteral("Second"), 300));
    clock->advance(400);
    ASSERT_EQ(frame->headerForTest()->titleText()->text(), QStringLiteral("Second"));
    // Kept as the starting height of the shrink: the way back goes from this taller body to the
    // 100 px one.
    const int secondBody = frame->bodySwitcher()->height();

    test::mouseClick(frame->headerForTest()->backButton());
    clock->advance(16);
    EXPECT_EQ(flow.current().title, QStringLiteral("First"));
    // The revision counts moves and not depth: push takes it to 1 and back takes it to 2, although
    // the stack is as it was at the start.
    EXPECT_EQ(flow.revision(), 2);
    EXPECT_FALSE(flow.canGoBack());
    // Mid-switch: the old header, body and footer fade out under the new ones and take no input.
    for (StepSwitcher* s : {frame->headerSwitcher(), frame->bodySwitcher(), frame->footerSwitcher()}) {
        ASSERT_TRUE(s->outgoing());
        EXPECT_TRUE(s->outgoing()->testAttribute(Qt::WA_TransparentForMouseEvents));
    }
    // Now 166 ms into the switch, the body height must lie strictly between the two pages. A jump
    // to either end would fail one of the two comparisons.
    clock->advance(150);
    const int midBody = frame->bodySwitcher()->heightForWidth(frame->bodySwitcher()->width());
    EXPECT_LT(midBody, secondBody);
    EXPECT_GT(midBody, 100);
    // This brings the total to 416 ms, after which the old steps must have been let go by all
    // three switchers.
    clock->advance(250);
    for (StepSwitcher* s : {frame->headerSwitcher(), frame->bodySwitcher(), frame->footerSwitcher()})
        EXPECT_FALSE(s->outgoing());
    EXPECT_EQ(frame->bodySwitcher()->height(), 100);
    // The sheet follows: no empty space is left where the taller body was.
    clock->advance(16);
    const QRect panel = topSheet(window.get())->panel()->geometry();
    EXPECT_EQ(panel.height(), frame->heightForWidth(panel.width()));
    EXPECT_EQ(panel.bottom() + 1, 1000);
    EXPECT_EQ(frame->headerForTest()->leading(), HeaderLeading::iconTile);
    EXPECT_EQ(frame->headerForTest()->titleText()->text(), QStringLiteral("First"));
}

// Each operation from a known stack: the pages left underneath (as going back shows them), the
// page shown, how far the revision moved and how many change signals went out.
TEST(QuickAddFlowOperations, StackPageRevisionAndSignals) {
    using Op = std::function<void(QuickAddFlow&)>;
    const auto pageNamed = [](const char* t) { return page(QString::fromLatin1(t)); };
    // Both page lists run from the bottom of the stack upwards and leave out the current page. A
    // silent operation has 0 for both revisionStep and notified, so a signal without a move, or a
    // move without a signal, fails.
    struct Case {
        const char* name;
        QStringList under;  // earlier pages before the operation, under the current "Top"
        Op op;
        QStringList expectedUnder;
        QString expectedCurrent;
        int revisionStep;
        int notified;
    };
    // The count given to dropAndReplace applies to the earlier pages, on top of the current page
    // being replaced: over A, B a drop of 1 leaves A, and a drop of 5 empties the stack without an
    // error. The index given to goBackTo counts from the bottom: over A, Form, Picker, index 1
    // shows Form and leaves A. An index outside the earlier pages changes nothing. Replacing a
    // page with itself still moves the revision and signals.
    const std::vector<Case> cases = {
        {"push", {"A"}, [&](QuickAddFlow& f) { f.push(pageNamed("New")); }, {"A", "Top"}, "New", 1, 1},
        {"the same page again still moves",
         {},
         [](QuickAddFlow& f) { f.dropAndReplace(f.current()); },
         {},
         "Top",
         1,
         1},
        {"drop none keeps the stack",
         {"A", "B"},
         [&](QuickAddFlow& f) { f.dropAndReplace(pageNamed("New")); },
         {"A", "B"},
         "New",
         1,
         1},
        {"replace keeps the stack",
         {"A", "B"},
         [&](QuickAddFlow& f) { f.replacePage(pageNamed("New")); },
         {"A", "B"},
         "New",
         1,
         1},
        {"replacing with the same page still moves",
         {"A"},
         [](QuickAddFlow& f) { f.replacePage(f.current()); },
         {"A"},
         "Top",
         1,
         1},
        {"drop one", {"A", "B"}, [&](QuickAddFlow& f) { f.dropAndReplace(pageNamed("New"), 1); }, {"A"}, "New", 1, 1},
        {"drop past the stack empties it",
         {"A", "B"},
         [&](QuickAddFlow& f) { f.dropAndReplace(pageNamed("New"), 5); },
         {},
         "New",
         1,
         1},
        {"back", {"A", "B"}, [](QuickAddFlow& f) { f.back(); }, {"A"}, "B", 1, 1},
        {"back on an empty stack is silent", {}, [](QuickAddFlow& f) { f.back(); }, {}, "Top", 0, 0},
        {"follow-up keeps the bottom page",
         {"A", "B", "C"},
         [&](QuickAddFlow& f) { f.showFollowUp(pageNamed("New")); },
         {"A"},
         "New",
         1,
         1},
        {"follow-up over one page",
         {"A"},
         [&](QuickAddFlow& f) { f.showFollowUp(pageNamed("New")); },
         {"A"},
         "New",
         1,
         1},
        {"follow-up over none", {}, [&](QuickAddFlow& f) { f.showFollowUp(pageNamed("New")); }, {}, "New", 1, 1},
        {"go back to an earlier page drops the ones above it",
         {"A", "Form", "Picker"},
         [](QuickAddFlow& f) { f.goBackTo(1); },
         {"A"},
         "Form",
         1,
         1},
        {"go back to the first page", {"A", "B"}, [](QuickAddFlow& f) { f.goBackTo(0); }, {}, "A", 1, 1},
        {"go back past the earlier pages is silent", {"A"}, [](QuickAddFlow& f) { f.goBackTo(1); }, {"A"}, "Top", 0, 0},
        {"go back below the first page is silent", {"A"}, [](QuickAddFlow& f) { f.goBackTo(-1); }, {"A"}, "Top", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first title goes in through the constructor and the rest are pushed, with "Top"
        // last. For A, B that is a flow on A, then B, then Top; with no earlier pages "Top" itself
        // is the opening page.
        QuickAddFlow flow(c.under.isEmpty() ? pageNamed("Top") : page(c.under.first()));
        for (qsizetype i = 1; i < c.under.size(); ++i) flow.push(page(c.under[i]));
        if (!c.under.isEmpty()) flow.push(pageNamed("Top"));
        ASSERT_EQ(test::titlesGoingBack(flow), c.under);
        ASSERT_EQ(flow.current().title, "Top");
        // The revision is read and the counter connected after the set-up pushes, so the figures
        // cover c.op alone.
        const int before = flow.revision();
        int notified = 0;
        const QMetaObject::Connection counting = QObject::connect(&flow, &QuickAddFlow::changed, [&] { ++notified; });
        c.op(flow);
        EXPECT_EQ(flow.current().title, c.expectedCurrent);
        EXPECT_EQ(flow.revision() - before, c.revisionStep);
        EXPECT_EQ(notified, c.notified);
        EXPECT_EQ(flow.canGoBack(), !c.expectedUnder.isEmpty());
        QObject::disconnect(counting);
        EXPECT_EQ(test::titlesGoingBack(flow), c.expectedUnder);
    }
    // init() starts over: the two pages before it are forgotten and the revision returns to 0
    // instead of counting on.
    QuickAddFlow fresh(page(QStringLiteral("First")));
    fresh.push(page(QStringLiteral("Second")));
    fresh.init(page(QStringLiteral("Again")));
    EXPECT_EQ(fresh.revision(), 0);
    EXPECT_FALSE(fresh.canGoBack());
    // Shown again after a full form, a sheet keeps its way back; only that once.
    fresh.push(page(QStringLiteral("Sheet")));
    // The flow holds "Again" under "Sheet". The next init("Sheet") replaces the current page and
    // leaves "Again" below it, without stacking a second "Sheet". The request is used up by that
    // call, so init("Later") clears the stack as usual.
    fresh.keepPagesOnNextInit();
    fresh.init(page(QStringLiteral("Sheet")));
    EXPECT_EQ(test::titlesGoingBack(fresh), QStringList{"Again"});
    EXPECT_EQ(fresh.current().title, "Sheet");
    fresh.init(page(QStringLiteral("Later")));
    EXPECT_FALSE(fresh.canGoBack());
}

TEST(StepSwitcher, NewStepFadesAndResizesSameStepSwapsAtOnce) {
    test::AnimClock clock;
    // The reduced-motion source is static and outlives a test, so it is cleared here for the
    // animated part and again at the end, after the jump case has set it.
    Motion::setReducedSource({});
    StepSwitcher s;
    s.resize(300, 10);
    // The first child has nothing to fade from, so it takes its full height at once and no switch
    // starts.
    s.setChild(1, boxOfHeight(100));
    EXPECT_EQ(s.heightForWidth(300), 100);
    EXPECT_FALSE(s.switching());

    QWidget* second = boxOfHeight(300);
    s.setChild(2, second);
    ASSERT_TRUE(s.switching());
    // The fade is a graphics effect on the incoming widget. At the start it is fully transparent
    // and the switcher still reports the old height of 100, so the layout does not jump.
    auto* fade = qobject_cast<QGraphicsOpacityEffect*>(second->graphicsEffect());
    ASSERT_TRUE(fade);
    EXPECT_DOUBLE_EQ(fade->opacity(), 0.0);
    EXPECT_EQ(s.heightForWidth(300), 100);
    // An ease-out cubic reaches 1 - 0.5^3 = 0.875 at half time, which puts the height near 100 +
    // 0.875 * 200 = 275. The bounds 200 and 300 would reject a height that moved linearly.
    clock.advance(176);
    const int mid = s.heightForWidth(300);
    // The height leads the fade (ease-out cubic): past half way at half time.
    EXPECT_GT(mid, 200);
    EXPECT_LT(mid, 300);
    EXPECT_GT(fade->opacity(), 0.3);
    EXPECT_LT(fade->opacity(), 1.0);
    clock.advance(200);
    EXPECT_FALSE(s.switching());
    EXPECT_EQ(s.heightForWidth(300), 300);
    // The opacity effect is taken off once the switch ends. The fade pointer from above must not
    // be used from here on.
    EXPECT_FALSE(second->graphicsEffect());

    // A rebuild of the same step: no fade, the new height at once.
    QPointer<QWidget> old(second);
    s.setChild(2, boxOfHeight(50));
    EXPECT_FALSE(s.switching());
    EXPECT_FALSE(s.outgoing());
    EXPECT_EQ(s.heightForWidth(300), 50);
    // The replaced widget may be waiting for a deferred delete, so the pointer is checked only
    // after the queue is flushed.
    test::AnimClock::flushDeletes();
    EXPECT_FALSE(old);

    // Reduced motion jumps to the end.
    Motion::setReducedSource([] { return true; });
    s.setChild(3, boxOfHeight(80));
    EXPECT_FALSE(s.switching());
    EXPECT_EQ(s.heightForWidth(300), 80);
    Motion::setReducedSource({});
}

TEST_F(QuickAddSheetTest, PageWithoutActionsHasNoFooter) {
    QuickAddFlow flow;
    SheetOutcome out;
    QuickAddSheetFrame* frame = open(out, page(QStringLiteral("With"), 100, true), true, &flow);
    ASSERT_TRUE(frame);
    EXPECT_TRUE(qobject_cast<QuickAddSheetFooter*>(frame->footerSwitcher()->child()));
    const int withFooter = frame->footerSwitcher()->height();
    // The primary widget alone is 42 px high; the footer must be taller because it adds room of
    // its own around it.
    EXPECT_GT(withFooter, 42);

    flow.push(page(QStringLiteral("Without"), 100, false));
    clock->advance(400);
    // The old footer may still be a child waiting for deletion, and findChildren would then report
    // its divider. Flushing first makes the search see the new state alone.
    test::AnimClock::flushDeletes();
    EXPECT_FALSE(qobject_cast<QuickAddSheetFooter*>(frame->footerSwitcher()->child()));
    EXPECT_EQ(frame->footerSwitcher()->height(), 0);
    EXPECT_TRUE(frame->footerSwitcher()->findChildren<HairlineDivider*>().isEmpty());
}

TEST_F(QuickAddSheetTest, TallBodyScrollsWhileHeaderAndFooterStay) {
    SheetOutcome out;
    QuickAddSheetFrame* frame = open(out, page(QStringLiteral("Long"), 2500));
    ASSERT_TRUE(frame);
    // A body of 2500 px cannot fit under the 880 px cap, so the overflow has to show up as scroll
    // range in the body. The checks after it make sure that header and footer were not squeezed to
    // make room and that the footer ends at the frame's lower edge.
    QScrollArea* scroll = frame->bodyScroll();
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(frame->footerSwitcher()->height(), frame->footerSwitcher()->heightForWidth(frame->width()));
    EXPECT_EQ(frame->headerSwitcher()->height(), frame->headerSwitcher()->heightForWidth(frame->width()));
    EXPECT_EQ(frame->footerSwitcher()->geometry().bottom() + 1, frame->height());
}

// A body of wrapped text that fits the sheet shows whole, with nothing to scroll (wrapped text
// is very tall at its narrowest width; that must not leak into the body's height).
TEST_F(QuickAddSheetTest, WrappedTextBodyThatFitsDoesNotScroll) {
    const QString sentence =
        QStringLiteral("Replacement transponder key for a 2019 Volkswagen Golf, programmed on site. ");
    for (const int paragraphs : {1, 2, 3}) {
        SCOPED_TRACE(testing::Message() << paragraphs << " paragraphs");
        QuickAddPage p = page(QStringLiteral("Text"));
        // Captured by value, since the page keeps the callable and runs it later. Paragraph i
        // repeats the sentence i + 1 times, so the texts wrap to different numbers of lines within
        // one body.
        p.body = [=] {
            auto* w = new QWidget;
            auto* col = new QVBoxLayout(w);
            col->setContentsMargins(0, 0, 0, 0);
            col->setSpacing(12);
            for (int i = 0; i < paragraphs; ++i)
                col->addWidget(new AppText(sentence.repeated(i + 1), AppTextStyles::bodyMedium(), 0, w));
            return w;
        };
        SheetOutcome out;
        QuickAddSheetFrame* frame = open(out, p);
        ASSERT_TRUE(frame);
        QScrollArea* scroll = frame->bodyScroll();
        EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0);
        // A zero scroll range alone would also hold for a body smaller than the viewport. Equal
        // sizes show that the body fills it exactly.
        EXPECT_EQ(scroll->widget()->height(), scroll->viewport()->height());
        EXPECT_EQ(scroll->widget()->width(), scroll->viewport()->width());
        // Each text must have just the height its width calls for, neither cut off nor padded. Its
        // lower edge, mapped into the body's coordinates, must lie inside the viewport.
        for (AppText* t : scroll->widget()->findChildren<AppText*>()) {
            EXPECT_EQ(t->height(), t->heightForWidth(t->width()));
            EXPECT_LE(t->mapTo(scroll->widget(), QPoint(0, t->height())).y(), scroll->viewport()->height());
        }
        topSheet(window.get())->closeWithoutValue();
        clock->advance(500);
        ASSERT_TRUE(out->done);
    }
}

// The content keeps clear of the left, right and bottom safe areas (the top one only limits the
// height), both when the sheet opens and when the insets change while it is open.
TEST_F(QuickAddSheetTest, ContentKeepsClearOfSideAndBottomSafeInsets) {
    struct Case {
        QMargins insets;
        bool changedWhileOpen;
    };
    const std::vector<Case> cases = {
        {QMargins(0, 0, 0, 0), false},  {QMargins(30, 0, 40, 25), false},
        {QMargins(0, 60, 0, 0), false},  // the top inset adds no room above the handle
        {QMargins(12, 0, 0, 34), true},  // a rotated device: the frame follows at once
        {QMargins(0, 0, 18, 0), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "insets " << c.insets.left() << "," << c.insets.top() << ","
                                        << c.insets.right() << "," << c.insets.bottom());
        // A case that changes while open starts without insets and gets them after the sheet is
        // up, which tests the update and not just the first layout.
        host->setSafeInsets(c.changedWhileOpen ? QMargins() : c.insets);
        SheetOutcome out;
        QuickAddSheetFrame* frame = open(out, page(QStringLiteral("Insets"), 120));
        ASSERT_TRUE(frame);
        if (c.changedWhileOpen) {
            host->setSafeInsets(c.insets);
            clock->advance(50);
        }
        BottomSheet* sheet = topSheet(window.get());
        // heightForWidth has to include the bottom inset, or the panel would be too short for its
        // content and the footer would be pushed into the inset.
        const int contentHeight = frame->heightForWidth(frame->width());
        EXPECT_EQ(sheet->panel()->height(), contentHeight);

        auto* handle = frame->findChild<SheetDragHandle*>();
        ASSERT_TRUE(handle);
        // With insets 30 left and 40 right, the handle starts at x 30 and ends 40 px before the
        // frame's right edge, and the body is 70 px narrower than the frame. The frame itself
        // keeps its full width; the content inside it moves in.
        EXPECT_EQ(handle->geometry().left(), c.insets.left());
        EXPECT_EQ(handle->geometry().right() + 1, frame->width() - c.insets.right());
        EXPECT_EQ(handle->geometry().top(), 0);
        const QRect footer = frame->footerSwitcher()->geometry();
        EXPECT_EQ(footer.left(), c.insets.left());
        EXPECT_EQ(footer.right() + 1, frame->width() - c.insets.right());
        // With a bottom inset of 25 the footer ends 25 px above the frame's lower edge.
        EXPECT_EQ(footer.bottom() + 1, frame->height() - c.insets.bottom());
        const QRect body = frame->bodyScroll()->geometry();
        EXPECT_EQ(body.left(), c.insets.left());
        EXPECT_EQ(body.width(), frame->width() - c.insets.left() - c.insets.right());

        sheet->closeWithoutValue();
        clock->advance(500);
        ASSERT_TRUE(out->done);
        host->setSafeInsets(QMargins());
    }
}

TEST_F(QuickAddSheetTest, CloseButtonAsksTheSheetWhichMayRefuse) {
    SheetOutcome out;
    // The sheet is opened as not dismissible because a first page on a dismissible one has no
    // close button to click.
    QuickAddSheetFrame* frame = open(out, page(QStringLiteral("Pick")), false);
    ASSERT_TRUE(frame);
    BottomSheet* sheet = topSheet(window.get());
    bool refuse = true;
    // The guard returns true to let the sheet close. It captures the flag by reference, so the
    // same guard refuses the first click and allows the second.
    sheet->setCloseGuard([&refuse] { return !refuse; });
    test::mouseClick(frame->headerForTest()->closeButton());
    clock->advance(500);
    EXPECT_FALSE(out->done);
    refuse = false;
    test::mouseClick(frame->headerForTest()->closeButton());
    clock->advance(500);
    ASSERT_TRUE(out->done);
    // Closing by the button completes the result with an empty optional, which callers can tell
    // apart from a value passed to flow.close().
    EXPECT_FALSE(out->value.has_value());
}

TEST_F(QuickAddSheetTest, FlowClosesWithValueAndSlidesOverItsOwnTimes) {
    QuickAddFlow flow;
    // The sheet is shown directly because open() would run the clock past the slide that is
    // measured here.
    SheetOutcome out = test::track(showAnimatedBottomSheet(window.get(), page(QStringLiteral("A")), true, &flow));
    clock->advance(16);
    BottomSheet* sheet = topSheet(window.get());
    ASSERT_TRUE(sheet);
    // The resting y of the panel: its lower edge on that of the 1000 px window. During the slide y
    // is larger, as the sheet comes up from below.
    const int target = 1000 - sheet->panel()->height();
    // Still on its way in after the standard sheet's 250 ms; in place after 620 ms.
    clock->advance(300);
    EXPECT_GT(sheet->panel()->y(), target);
    // In total 16 + 300 + 320 = 636 ms have passed, just beyond the 620 ms of the slide.
    clock->advance(320);
    EXPECT_EQ(sheet->panel()->y(), target);
    flow.close(QStringLiteral("done"));
    clock->advance(16);
    // The result is delivered while the sheet is still sliding out, so a caller can go on before
    // the widget is gone.
    ASSERT_TRUE(out->done);
    EXPECT_EQ(out->value->toString(), QStringLiteral("done"));
    QPointer<BottomSheet> leaving(sheet);
    // At 316 ms after closing the sheet still exists; another 150 ms makes 466, past the 420 ms
    // slide out, and then it must be deleted.
    clock->advance(300);
    EXPECT_TRUE(leaving);
    clock->advance(150);
    test::AnimClock::flushDeletes();
    EXPECT_FALSE(leaving);
}

// y of the cubic Bezier (0,0) (x1,y1) (x2,y2) (1,1) at x, solved by bisection.
double bezierAt(double x1, double y1, double x2, double y2, double x) {
    // One coordinate of the curve at parameter t. With end points 0 and 1 the first Bernstein term
    // vanishes and the last is t cubed, so just the two control values are passed in.
    const auto along = [](double a, double b, double t) {
        const double u = 1 - t;
        return 3 * u * u * t * a + 3 * u * t * t * b + t * t * t;
    };
    // An easing curve is given by x, so t has to be found first. This relies on x growing with t,
    // which holds while x1 and x2 lie within 0 to 1. Sixty halvings leave an error far below the
    // 1e-3 the tests allow.
    double lo = 0, hi = 1;
    for (int i = 0; i < 60; ++i) {
        const double mid = (lo + hi) / 2;
        (along(x1, x2, mid) < x ? lo : hi) = mid;
    }
    return along(y1, y2, (lo + hi) / 2);
}

QVariantAnimation* slideOf(BottomSheet* sheet) {
    // The slide is recognised by its range, from 0 to 1. Searching direct children leaves out
    // animations that belong to widgets deeper in the sheet. The result is null if none matches.
    for (QVariantAnimation* a : sheet->findChildren<QVariantAnimation*>(Qt::FindDirectChildrenOnly))
        if (a->endValue().toDouble() == 1.0 && a->startValue().toDouble() == 0.0) return a;
    return nullptr;
}

// The sheet rises on a fast-out curve and falls on a slow-start one, each a cubic Bezier.
TEST_F(QuickAddSheetTest, TheSheetRisesAndFallsOnItsOwnCurves) {
    QuickAddFlow flow;
    SheetOutcome out = test::track(showAnimatedBottomSheet(window.get(), page(QStringLiteral("A")), true, &flow));
    clock->advance(16);
    BottomSheet* sheet = topSheet(window.get());
    ASSERT_TRUE(sheet);
    QVariantAnimation* slide = slideOf(sheet);
    ASSERT_TRUE(slide);
    // Comparing several points pins down the shape of the curve; a different easing could agree at
    // one of them by chance.
    for (const double x : {0.1, 0.3, 0.5, 0.8}) {
        SCOPED_TRACE(x);
        EXPECT_NEAR(slide->easingCurve().valueForProgress(x), bezierAt(0.215, 0.61, 0.355, 1.0, x), 1e-3);
    }
    clock->advance(700);
    flow.close();
    clock->advance(16);
    // The way out reuses the same animation object, run backward with its own duration and curve.
    // That is why the pointer found at opening is still the one to inspect here.
    EXPECT_EQ(slide->direction(), QAbstractAnimation::Backward);
    EXPECT_EQ(slide->duration(), 420);
    for (const double x : {0.1, 0.3, 0.5, 0.8}) {
        SCOPED_TRACE(x);
        EXPECT_NEAR(slide->easingCurve().valueForProgress(x), bezierAt(0.55, 0.055, 0.675, 0.19, x), 1e-3);
    }
    clock->settle();
    test::AnimClock::flushDeletes();
}

// The barrier is black, deeper in the dark theme, and keeps the depth it opened with when the
// theme changes under it.
TEST_F(QuickAddSheetTest, TheBarrierDepthFollowsTheThemeItOpenedIn) {
    struct Case {
        ThemeMode opened, switched;
        double alpha;
    };
    for (const Case& c :
         std::vector<Case>{{ThemeMode::light, ThemeMode::dark, 0.38}, {ThemeMode::dark, ThemeMode::light, 0.62}}) {
        SCOPED_TRACE(themeModeText(c.opened).toStdString());
        ThemeService::instance().setMode(c.opened);
        // quickAddBarrierOpacity() reads the theme in force at the time of the call, so the mode
        // has to be set before it and before the sheet opens.
        EXPECT_DOUBLE_EQ(quickAddBarrierOpacity(), c.alpha);
        SheetOutcome out;
        ASSERT_TRUE(open(out, page(QStringLiteral("A"))));
        BottomSheet* sheet = topSheet(window.get());
        ASSERT_TRUE(sheet->options().barrier);
        // The theme changes while the sheet is up, and the barrier's current colour must still
        // carry the alpha of the opening theme.
        ThemeService::instance().setMode(c.switched);
        const QColor barrier = sheet->options().barrier->current();
        // QColor::rgb() drops the alpha, so this compares the colour alone. The tolerance on the
        // next check leaves room for an 8-bit alpha: 0.38 * 255 is 96.9, and 97 / 255 is 0.3804.
        EXPECT_EQ(barrier.rgb(), QColor(Qt::black).rgb());
        EXPECT_NEAR(barrier.alphaF(), c.alpha, 0.005);
        sheet->closeWithoutValue();
        clock->settle();
        test::AnimClock::flushDeletes();
    }
}

// With reduced motion the sheet is in place as soon as it opens and gone as soon as it closes.
TEST_F(QuickAddSheetTest, ReducedMotionPlacesAndRemovesTheSheetAtOnce) {
    // Set before the sheet is shown, so that both the way in and the way out run under reduced
    // motion.
    Motion::setReducedSource([] { return true; });
    SheetOutcome out = test::track(showAnimatedBottomSheet(window.get(), page(QStringLiteral("Still")), true));
    clock->settle();
    BottomSheet* sheet = topSheet(window.get());
    ASSERT_TRUE(sheet);
    const QRect panel = sheet->panel()->geometry();
    EXPECT_GT(panel.height(), 0);
    EXPECT_EQ(panel.bottom() + 1, window->height());
    QPointer<BottomSheet> guard(sheet);
    sheet->closeWithoutValue();
    clock->settle();
    test::AnimClock::flushDeletes();
    EXPECT_TRUE(out->done);
    EXPECT_FALSE(guard);
}

TEST(HairlineDivider, FadesToTransparentAtBothEnds) {
    // The theme service is a singleton, so it is replaced before the test to start from defaults,
    // and again at the end so that the dark platform source does not reach later tests.
    ThemeService::resetInstance();
    ThemeService::instance().setPlatformDarkSource([] { return true; });
    HairlineDivider d;
    // The peak comes from the palette, so a change of the hairline's alpha there does not break
    // this test.
    const int full = SheetPalette::hairline.dark.alpha();
    struct Case {
        double at;
        int alpha;
    };
    // The alpha ramps up over the first 12 % of the length and down over the last 12 %. At 0.06,
    // half way up the ramp, it is half the peak; the tolerance of 1 covers the integer division in
    // full / 2.
    for (const Case& c : std::vector<Case>{{0, 0}, {0.06, full / 2}, {0.12, full}, {0.5, full}, {0.88, full}, {1, 0}}) {
        SCOPED_TRACE(c.at);
        EXPECT_NEAR(d.colorAt(c.at).alpha(), c.alpha, 1);
    }
    ThemeService::resetInstance();
}

}  // namespace
}  // namespace qw
