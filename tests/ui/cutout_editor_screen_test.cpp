// The cut-out editor driven as a user drives it: synthetic mouse, wheel and touch events on
// its canvas over a scripted cut-out service, and the buttons and keys.
#include "core/async.h"
#include "core/translations.h"
#include "platform/cutout/cutout_worker.h"
#include "support/await_task.h"
#include "support/wait_until.h"
#include "ui/app_button.h"
#include "ui/app_router.h"
#include "ui/app_text_styles.h"
#include "ui/overlay_host.h"
#include "ui/photos/cutout_editor_screen.h"
#include "ui/style/metrics.h"
#include "ui/toast.h"
#include "ui/toast_card.h"

#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPointer>
#include <QPointingDevice>
#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace qw {
namespace {

// One touch screen for the program: Qt keeps a registered device for the life of the process,
// and one made per test would be lost at its end.
QPointingDevice* touchDevice() {
    // Made on the first call and handed back on later ones, so touch sequences in different tests
    // share the device.
    static QPointingDevice* const device = QTest::createTouchDevice();
    return device;
}

using test::await;
using test::waitUntil;

// Photo size in pixels, shared by the buffers, the masks and the expected coordinates. The sides
// differ, so a swap of width and height shows up in the size checks inside the fake segmentation.
constexpr int kW = 200;
constexpr int kH = 100;

// Four bytes per pixel with pixel j starting at 4 * j. The third byte keeps the zero it was filled
// with, and the last one makes the pixel opaque.
QByteArray opaqueRgba() {
    QByteArray rgba(kW * kH * 4, '\0');
    for (int j = 0; j < kW * kH; ++j) {
        rgba[4 * j] = char(180);
        rgba[4 * j + 1] = char(60);
        rgba[4 * j + 3] = char(255);
    }
    return rgba;
}

// The left half is the product.
QByteArray leftHalf() {
    // One byte per pixel, row by row, so j % kW is the column. Pixel (150, 50) is j = 50 * 200 +
    // 150 = 10150, and 10150 % 200 = 150 is not below 100, so it stays 0; pixel (20, 50) gets 255.
    QByteArray mask(kW * kH, '\0');
    for (int j = 0; j < kW * kH; ++j)
        if (j % kW < kW / 2) mask[j] = char(255);
    return mask;
}

// A scripted cut-out service: what the cut and the point segmentation answer, and what
// they were asked. A gate holds the cut or the preparation until the test opens it.
struct FakeCutout {
    // Two different failures can be scripted: nullopt here means the cut gave no result at all,
    // while a result whose mask is nullopt means the photo was read but no product was found.
    std::optional<CutoutResult> result = CutoutResult{kW, kH, opaqueRgba(), leftHalf()};
    bool samAvailable = true;
    bool prepareOk = true;
    // An unset gate lets the coroutine run straight through. A test that sets one must do so
    // before open(), and then completes this member to resume the waiting coroutine.
    std::optional<Completion<bool>> cutGate;
    std::optional<Completion<bool>> prepareGate;
    // The default answer marks the whole photo as one object, so a single smart stroke affects
    // pixels far from the tap. A mask of zeros stands for an answer without any object.
    std::optional<QByteArray> segmentMask = QByteArray(kW * kH, char(255));
    // One entry per request, holding its prompt points in photo pixels. The size doubles as the
    // count of requests, which is how tests see that a tap sent nothing.
    QList<QList<QPointF>> segmentCalls;
    int prepares = 0;
    int releases = 0;
    bool exportThrows = false;

    // Waits on its own copy of the gate, kept in the coroutine frame. The result is read only
    // after the gate opens, so it is the value set at that moment that is answered.
    static QCoro::Task<std::optional<CutoutResult>> cut(FakeCutout* self) {
        if (self->cutGate) {
            const Completion<bool> gate = *self->cutGate;
            co_await gate;
        }
        std::optional<CutoutResult> out = self->result;
        co_return out;
    }

    // Counts the call before waiting, so a preparation held at the gate is already counted. The
    // answer in prepareOk is read once the gate has opened.
    static QCoro::Task<bool> prepare(FakeCutout* self) {
        ++self->prepares;
        if (self->prepareGate) {
            const Completion<bool> gate = *self->prepareGate;
            co_await gate;
        }
        co_return self->prepareOk;
    }

    // Builds the services the screen is given. Most lambdas read the script through `this` when
    // they are called, so changes made after opening still take effect, and the fake has to
    // outlive the screen. The choice of a throwing export is the exception: it is made here, once.
    CutoutEditorDeps deps() {
        CutoutEditorDeps d;
        // The coroutines take the fake as an argument: a capturing lambda's frame would read its
        // captures from the closure, which dies with the screen that holds it.
        d.cut = [this](QByteArray) { return cut(this); };
        d.segmentation = [this] {
            SegmentationServices s;
            // This lambda, like the segment and release ones, is a coroutine that captures, yet it
            // awaits nothing. QCoro tasks start at once, so the body finishes within the call
            // while its closure still exists. Adding a co_await would break that; pass the fake as
            // an argument then, as prepare does.
            s.available = [this]() -> QCoro::Task<bool> { co_return samAvailable; };
            s.prepare = [this] { return prepare(this); };
            s.segment = [this](QList<QPointF> points, QList<int> labels, int w,
                               int h) -> QCoro::Task<std::optional<QByteArray>> {
                // Parentheses give a list of points.size() ones: each prompt carries the label 1,
                // whether the tool erases or restores. The size checks then require the photo's
                // own dimensions, not the canvas's.
                EXPECT_EQ(labels, QList<int>(points.size(), 1));
                EXPECT_EQ(w, kW);
                EXPECT_EQ(h, kH);
                // Recorded before the answer is given, so a request whose mask holds no object
                // still counts.
                segmentCalls << points;
                std::optional<QByteArray> out = segmentMask;
                co_return out;
            };
            s.release = [this]() -> QCoro::Task<void> {
                ++releases;
                co_return;
            };
            return s;
        };
        if (exportThrows) {
            d.exportPng = [](CutoutMaskCanvas&) -> QCoro::Task<CutoutMaskCanvas::Export> {
                throw std::runtime_error("encoder gone");
                // Not reached, but its co_return makes the lambda a coroutine. The exception is
                // therefore stored in the task and rethrown where the screen awaits it, instead of
                // escaping from the call itself.
                co_return CutoutMaskCanvas::Export{};
            };
        }
        return d;
    }
};

using Results = QList<std::optional<QByteArray>>;

// What the editor's page is popped with, as the opener receives it. The list is shared: a
// router torn down with the test still answers its waiting pages afterwards.
QCoro::Task<void> recordPop(QCoro::Task<std::optional<QVariant>> popped, std::shared_ptr<Results> into) {
    // The task is taken by value so that this frame owns it while it waits. A page left without a
    // value is stored as nullopt, which keeps it distinct from one popped with an empty byte
    // array.
    const std::optional<QVariant> value = co_await std::move(popped);
    into->append(value ? std::optional<QByteArray>(value->toByteArray()) : std::nullopt);
}

// Fixture with a window, a router on a root page and the editor pushed on top by open(). Script
// `cutout` first, then call open(), then send input through the helpers, which speak in canvas
// coordinates; at() turns photo pixels into those.
class CutoutEditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<QWidget>();
        window->resize(700, 800);  // narrow
        OverlayHost::install(window.get());
        auto* stack = new QStackedWidget(window.get());
        auto* fill = new QVBoxLayout(window.get());
        fill->setContentsMargins(0, 0, 0, 0);
        fill->addWidget(stack);
        router = std::make_unique<AppRouter>(stack);
        // A page beneath the editor, so that popping the editor returns to something and
        // currentPage() can be compared with the screen.
        router->addRoute(QStringLiteral("/"), [](const RouteMatch&) { return new QWidget; });
        router->go(QStringLiteral("/"));
        // The current toast is reached through free functions rather than the fixture, so one left
        // by earlier code would be read as this test's own.
        dismissToast();
    }
    void TearDown() override {
        dismissToast();
        // The router works on a stack that is a child of the window, so it goes first.
        router.reset();
        window.reset();
    }

    // Pushed as the offer pushes it: a full-screen dialog page whose pop value is the result.
    CutoutEditorScreen* open(bool waitForCanvas = true) {
        // The page is built by the router, and cutout.deps() runs at that moment. Pass false for
        // waitForCanvas when the cut is gated or answers nothing, since no canvas would appear to
        // wait for.
        detach(recordPop(router->pushRoute(appPageRoute(
                             [this](AppRouter&) {
                                 screen = new CutoutEditorScreen(QByteArray("photo"), cutout.deps());
                                 return screen.data();
                             },
                             true)),
                         resultsStore),
               nullptr, QStringLiteral("CutoutEditorTest"));
        window->show();
        if (waitForCanvas) {
            // The canvas exists only after the cut has answered, and the fit depends on the
            // laid-out size of the area. Without the second wait, at() could map through a scale
            // that the layout is about to change.
            EXPECT_TRUE(waitUntil([&] { return screen->canvas() && screen->canvasAreaForTest(); }));
            EXPECT_TRUE(
                waitUntil([&] { return screen->fitScale() > 0.05 && screen->canvasAreaForTest()->width() > 100; }));
            // Starts each test from the fitted view, now that the area has its real size.
            screen->fitToCanvas();
        }
        return screen;
    }
    QWidget* area() const { return screen->canvasAreaForTest(); }
    // Where a photo pixel shows on the canvas.
    QPointF at(QPointF image) const { return screen->offset() + image * screen->scale(); }
    // sendEvent delivers before it returns, so the effect of a press or move can be checked on the
    // next line without waiting.
    void mouse(QEvent::Type type, QPointF pos, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent e(type, pos, area()->mapToGlobal(pos), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(area(), &e);
    }
    void press(QPointF pos, Qt::MouseButton b = Qt::LeftButton) { mouse(QEvent::MouseButtonPress, pos, b, b); }
    // Follows Qt's convention: a move names no button of its own and lists the held one, while a
    // release names the lifted button and lists none as held.
    void move(QPointF pos, Qt::MouseButton b = Qt::LeftButton) { mouse(QEvent::MouseMove, pos, Qt::NoButton, b); }
    void release(QPointF pos, Qt::MouseButton b = Qt::LeftButton) {
        mouse(QEvent::MouseButtonRelease, pos, b, Qt::NoButton);
    }
    // Qt reports wheel rotation in eighths of a degree, and a usual notch is 15 degrees, hence
    // 120. Positive notches zoom in here.
    void wheel(QPointF pos, int notches) {
        QWheelEvent e(pos, area()->mapToGlobal(pos), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(area(), &e);
    }
    QString toastText() const { return currentToastEntry() ? currentToastEntry()->message() : QString(); }
    AppButton* doneButton() const { return screen->findChild<AppButton*>(QStringLiteral("cutoutDone")); }

    // Declared first and so destroyed last: the screen's lambdas keep a pointer to it.
    FakeCutout cutout;
    std::shared_ptr<Results> resultsStore = std::make_shared<Results>();
    // Bound to the list once, so it must follow resultsStore. Empty the list with clear() between
    // rounds; pointing resultsStore at a new list would leave this reference on the old one.
    Results& results = *resultsStore;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<AppRouter> router;
    // Becomes null when the page is destroyed, whether by the router or by a test, so conditions
    // can test it before use and a second delete does nothing.
    QPointer<CutoutEditorScreen> screen;
};

// Sweeps widths from 100 to 900 px, with and without the spinner, and checks limits that hold at
// each width rather than exact breaks, which depend on the installed font.
TEST(CutoutToolSegment, ALabelTakesAtMostTwoLinesAndTheSegmentGrowsToHoldThem) {
    const QString label = QStringLiteral("Bring the background behind the product back again");
    const double lineHeight = QFontMetricsF(AppTextStyles::labelMedium().font()).lineSpacing();
    // These two record that the sweep met both interesting outcomes. Otherwise a label that stayed
    // on one line throughout would satisfy the loop without testing wrapping or cutting.
    bool twoWhole = false;
    bool elided = false;
    for (int width = 100; width <= 900; width += 10) {
        for (bool spinner : {false, true}) {
            SCOPED_TRACE(QStringLiteral("%1 px%2").arg(width).arg(spinner ? ", spinner" : "").toStdString());
            const WrappedText text = toolSegmentLabel(label, width, spinner);
            const int height = toolSegmentHeight(label, width, spinner);
            ASSERT_LE(text.lines.size(), 2);
            EXPECT_GE(height, 46);
            // The 46 px minimum alone is not enough: with a tall font, two lines plus the padding
            // above and below can need more.
            EXPECT_GE(height, text.lines.size() * lineHeight + 2 * Spacing::sm) << "the lines fit inside its padding";
            if (text.lines.size() == 2 && !text.elided) twoWhole = true;
            if (text.elided) {
                EXPECT_EQ(text.lines.size(), 2);
                // The font's ellipsis, or three dots where it has none.
                const QString cut = text.lines.last();
                EXPECT_TRUE(cut.endsWith(QChar(0x2026)) || cut.endsWith(QStringLiteral("..."))) << cut.toStdString();
                elided = true;
            }
        }
    }
    EXPECT_TRUE(twoWhole) << "some width wraps the label onto a second line";
    EXPECT_TRUE(elided) << "narrow widths cut the second line";
    // Room enough: one line at the minimum height; a running spinner takes room from the label.
    EXPECT_EQ(toolSegmentLabel(label, 900, false).lines.size(), 1);
    // The same 46 is the lower bound in the sweep, so a one-line label adds no height.
    EXPECT_EQ(toolSegmentHeight(label, 900, false), 46);
    EXPECT_EQ(toolSegmentLabel(QStringLiteral("Erase"), 140, true).lines, QStringList{QStringLiteral("Erase")});
    EXPECT_EQ(toolSegmentHeight(QStringLiteral("Erase"), 140, true), 46);
}

// Runs four answers of the cut through one window and router. Each round must therefore close its
// page, delete the screen and reset what it counted before the next begins.
TEST_F(CutoutEditorTest, OpeningTakesTheRoadTheCutOutGives) {
    const struct {
        const char* name;
        std::optional<CutoutResult> result;
        bool samAvailable;
        bool closesWithPhoto;
        Arac tool;
        // This pixel lies in the half that leftHalf() drops. It is 0 under the mask, 255 when the
        // whole photo is kept and 0 again on an empty start, so the first and third cases are told
        // apart by the tool and the status text.
        int alphaAtRight;  // the starting mask at (150, 50)
        // An empty string expects no toast.
        const char* toast;
        QString status;
    } cases[] = {
        {"a mask: it is revealed", CutoutResult{kW, kH, opaqueRgba(), leftHalf()}, true, false, Arac::sil, 0, "",
         translate(QStringLiteral("bg_cutout.hint_mouse"))},
        {"no mask, no smart tools: the whole photo", CutoutResult{kW, kH, opaqueRgba(), std::nullopt}, false, false,
         Arac::sil, 255, "bg_cutout.not_found", translate(QStringLiteral("bg_cutout.hint_mouse"))},
        {"no mask, smart tools: an empty start in smart restore", CutoutResult{kW, kH, opaqueRgba(), std::nullopt},
         true, false, Arac::akilliGetir, 0, "", translate(QStringLiteral("bg_cutout.tap_product"))},
        {"no result: closes with the photo", std::nullopt, true, true, Arac::sil, 0, "bg_cutout.failed", QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dismissToast();
        results.clear();
        cutout.result = c.result;
        cutout.samAvailable = c.samAvailable;
        open(false);
        // Either outcome ends the wait: a popped result or a canvas. That is why open() is told
        // not to wait itself, as the last case gets no canvas.
        ASSERT_TRUE(waitUntil([&] { return !results.isEmpty() || (screen && screen->canvas()); }));
        EXPECT_EQ(toastText(), *c.toast ? translate(QString::fromLatin1(c.toast)) : QString());
        if (c.closesWithPhoto) {
            ASSERT_EQ(results.size(), 1);
            EXPECT_EQ(results[0], QByteArray("photo"));
            EXPECT_NE(router->currentPage(), screen.data()) << "its page is gone";
            // The popped page object may still exist; deleting it here keeps it out of the
            // following rounds. If it is already gone, the pointer is null and this does nothing.
            delete screen;
            continue;
        }
        EXPECT_EQ(screen->tool(), c.tool);
        EXPECT_EQ(screen->smartAvailable(), c.samAvailable);
        EXPECT_EQ(qAlpha(screen->canvas()->maskLayer().pixel(150, 50)), c.alphaAtRight);
        EXPECT_EQ(screen->statusText(), c.status);
        // The sweep runs over a real mask only.
        auto* reveal = screen->findChild<QVariantAnimation*>(QStringLiteral("cutoutReveal"));
        ASSERT_NE(reveal, nullptr);
        // A finished sweep stands at its full duration, while one that was not started stays at 0,
        // so the current time tells the two apart.
        if (c.result->mask) {
            EXPECT_TRUE(waitUntil([&] { return reveal->currentTime() == reveal->duration(); }));
        } else {
            EXPECT_EQ(reveal->currentTime(), 0);
        }
        EXPECT_EQ(screen->findChild<QWidget*>(QStringLiteral("cutoutTool_akilliGetir"))->isVisible(), c.samAvailable);
        // Lets the preparation finish before the page closes, so the release count below belongs
        // to a segmentation that was ready.
        if (c.samAvailable) {
            EXPECT_TRUE(waitUntil([&] { return screen->samState() == SamDurum::hazir; }));
        }
        router->popWithoutValue();
        ASSERT_TRUE(waitUntil([&] { return results.size() == 1; }));
        delete screen;
        // Read after the delete, so a release made while popping or while destroying the screen is
        // counted either way. Without smart tools no release may happen.
        EXPECT_EQ(cutout.releases > 0, c.samAvailable) << "the segmentation is released on closing";
        // The fake lives through the whole loop, so a leftover count would fail the following
        // case.
        cutout.releases = 0;
    }
}

// Covers an answer that arrives after the screen is gone. The gate keeps the cut suspended while
// the page is left and destroyed, and is opened only then.
TEST_F(CutoutEditorTest, ClosingWhileTheCutRunsLeavesNoCanvasAndNoToast) {
    cutout.cutGate = Completion<bool>();
    open(false);
    QPointer<CutoutEditorScreen> gone = screen;
    screen->leave();
    ASSERT_TRUE(waitUntil([&] { return !results.isEmpty(); }));
    ASSERT_EQ(results.size(), 1);
    EXPECT_FALSE(results[0]) << "left without a result";
    // Must come before the gate opens, or the answer would still find a living screen and the test
    // would prove nothing.
    delete screen;
    cutout.cutGate->complete(true);
    // Gives anything queued by the resumed coroutine its chance to run before the checks that
    // nothing appeared.
    QCoreApplication::processEvents();
    EXPECT_FALSE(gone);
    EXPECT_EQ(currentToastEntry(), nullptr);
}

// A result without a mask plus available smart tools gives the empty start. The gate holds the
// preparation so that this state can be examined, and prepareOk makes it fail once released.
TEST_F(CutoutEditorTest, AFailedPreparationInASmartOnlyStartSwitchesToTheWholePhoto) {
    cutout.result = CutoutResult{kW, kH, opaqueRgba(), std::nullopt};
    cutout.prepareOk = false;
    cutout.prepareGate = Completion<bool>();
    open();
    EXPECT_TRUE(screen->startedSmartOnly());
    EXPECT_EQ(screen->samState(), SamDurum::hazirlaniyor);
    // Pixel (20, 20) is in the half a mask would have kept, so 0 here shows that the start is
    // truly empty.
    EXPECT_EQ(qAlpha(screen->canvas()->maskLayer().pixel(20, 20)), 0);
    // Done on the empty start: nothing is left, the editor stays.
    screen->done();
    ASSERT_TRUE(waitUntil([&] { return !screen->busy(); }));
    EXPECT_EQ(toastText(), translate(QStringLiteral("bg_cutout.nothing_left")));
    EXPECT_TRUE(results.isEmpty());

    // From here the smart tools turn out to be unusable. An empty mask could then be filled by no
    // smart tap, so the editor has to fall back to the full photo and an ordinary tool.
    cutout.prepareGate->complete(true);
    ASSERT_TRUE(waitUntil([&] { return screen->samState() == SamDurum::yok; }));
    ASSERT_TRUE(waitUntil([&] { return !screen->startedSmartOnly(); }));
    EXPECT_FALSE(screen->smartAvailable());
    EXPECT_EQ(screen->tool(), Arac::sil);
    EXPECT_FALSE(screen->hint());
    EXPECT_EQ(qAlpha(screen->canvas()->maskLayer().pixel(150, 50)), 255) << "the whole photo is kept";
    // Replaces the "nothing left" toast checked above, so this is a new message and not the
    // earlier one.
    EXPECT_EQ(toastText(), translate(QStringLiteral("bg_cutout.not_found")));
    EXPECT_FALSE(screen->findChild<QWidget*>(QStringLiteral("cutoutTool_akilliSil"))->isVisible())
        << "the smart row went";
}

// Three requests follow each other on one canvas, so the counts of calls and strokes build up: the
// waits look for 1, 2 and then 3 calls.
TEST_F(CutoutEditorTest, ASmartTapSendsOnePointAndAScribbleOfTwoPointsSendsFive) {
    open();
    ASSERT_TRUE(waitUntil([&] { return screen->samState() == SamDurum::hazir; }));
    screen->chooseTool(Arac::akilliSil);
    EXPECT_EQ(screen->statusText(), translate(QStringLiteral("bg_cutout.smart_hint")));

    // The tap is in the half already removed, and the scripted object covers the whole photo. The
    // erase is then visible at (20, 50), which was kept until now.
    const QPointF tap = at({150, 50});
    press(tap);
    release(tap);
    // The call is recorded before its mask has been applied, so the wait also needs smartWorking()
    // to end before strokes are read.
    ASSERT_TRUE(waitUntil([&] { return cutout.segmentCalls.size() == 1 && !screen->smartWorking(); }));
    ASSERT_EQ(cutout.segmentCalls[0].size(), 1);
    // at() maps to the canvas and the screen maps back, so a small rounding error is allowed.
    EXPECT_NEAR(cutout.segmentCalls[0][0].x(), 150, 0.01);
    EXPECT_NEAR(cutout.segmentCalls[0][0].y(), 50, 0.01);
    ASSERT_EQ(screen->canvas()->strokes().size(), 1);
    EXPECT_TRUE(screen->canvas()->strokes()[0].isSmart());
    EXPECT_EQ(qAlpha(screen->canvas()->maskLayer().pixel(20, 50)), 0) << "a tap erases the whole object";

    // Two captured points, 30 image pixels apart: a scribble.
    const QPointF from = at({40, 50});
    const QPointF to = at({70, 50});
    press(from);
    move(to);
    release(to);
    ASSERT_TRUE(waitUntil([&] { return cutout.segmentCalls.size() == 2 && !screen->smartWorking(); }));
    const QList<QPointF> five = cutout.segmentCalls[1];
    // Five picks from two points must repeat some. Rounding i * (n - 1) / 4 half up gives the
    // indices 0, 0, 1, 1, 1 for n = 2, which is two prompts at 40 and three at 70.
    ASSERT_EQ(five.size(), 5);
    for (int j : {0, 1}) EXPECT_NEAR(five[j].x(), 40, 0.01);
    for (int j : {2, 3, 4}) EXPECT_NEAR(five[j].x(), 70, 0.01);

    // A segmentation without any object: nothing changes, and the user is told.
    cutout.segmentMask = QByteArray(kW * kH, '\0');
    press(tap);
    release(tap);
    ASSERT_TRUE(waitUntil([&] { return cutout.segmentCalls.size() == 3 && !screen->smartWorking(); }));
    // Still the tap and the scribble: the third request was sent, but an answer without an object
    // adds no stroke and so no undo step.
    EXPECT_EQ(screen->canvas()->strokes().size(), 2);
    EXPECT_EQ(toastText(), translate(QStringLiteral("bg_cutout.smart_none")));
    // A tap outside the photo sends nothing.
    press(at({-5, -5}));
    release(at({-5, -5}));
    QCoreApplication::processEvents();
    EXPECT_EQ(cutout.segmentCalls.size(), 3);
}

// Checks the choice of prompts without a screen. A tap gives its first point, while exactly 12 px
// already counts as a scribble and gives five. Nine points give the indices 0, 2, 4, 6 and 8, both
// ends included.
TEST(CutoutSmartPrompts, TapsAndScribbles) {
    const struct {
        QList<QPointF> points;
        QList<QPointF> prompts;
    } cases[] = {
        {{{5, 5}}, {{5, 5}}},
        {{{0, 0}, {11.9, 0}}, {{0, 0}}},  // shorter than 12 px: a tap
        {{{0, 0}, {12, 0}}, {{0, 0}, {0, 0}, {12, 0}, {12, 0}, {12, 0}}},
        {{{0, 0}, {10, 0}, {20, 0}, {30, 0}, {40, 0}, {50, 0}, {60, 0}, {70, 0}, {80, 0}},
         {{0, 0}, {20, 0}, {40, 0}, {60, 0}, {80, 0}}},
    };
    for (const auto& c : cases) EXPECT_EQ(smartPromptPoints(c.points), c.prompts);
}

// One long session on a single canvas. The stroke count carries over from step to step: none after
// panning, one from the mouse, two after the touch stroke, and still two after the pinch.
TEST_F(CutoutEditorTest, BrushStrokesPanZoomAndASecondFinger) {
    open();
    // The fit depends on the window and its layout, so later scales are expected as multiples of
    // it rather than as fixed numbers.
    const double fit = screen->fitScale();
    const QPointF startOffset = screen->offset();

    // Right-drag pans and never paints.
    screen->wheelZoom(at({100, 50}), -400);  // zoom in first, so there is room to pan
    const QPointF zoomedOffset = screen->offset();
    press(at({100, 50}), Qt::RightButton);
    move(at({100, 50}) + QPointF(30, 10), Qt::RightButton);
    release(at({100, 50}) + QPointF(30, 10), Qt::RightButton);
    EXPECT_NE(screen->offset(), zoomedOffset);
    EXPECT_FALSE(screen->canvas()->activeStroke());
    EXPECT_FALSE(screen->canvas()->canUndo());

    // The wheel stops at 8 x fit and at the fit.
    for (int i = 0; i < 30; ++i) wheel(area()->rect().center(), 1);
    EXPECT_DOUBLE_EQ(screen->scale(), 8 * fit);
    auto* badge = screen->findChild<QWidget*>(QStringLiteral("cutoutZoom"));
    ASSERT_NE(badge, nullptr);
    EXPECT_TRUE(badge->isVisible());
    for (int i = 0; i < 60; ++i) wheel(area()->rect().center(), -1);
    EXPECT_DOUBLE_EQ(screen->scale(), fit);
    EXPECT_EQ(screen->offset(), startOffset) << "at the fit the photo is centred again";
    EXPECT_FALSE(badge->isVisible());

    // A brush stroke's width is the ring's size on screen: 36 px at 4 x fit.
    screen->wheelZoom(at({100, 50}), -400 * std::log(4.0));
    // The delta acts through an exponential, a factor of exp(-delta / 400): -400 * ln 4 gives 4,
    // and the plain -400 used for panning gives about 2.72.
    ASSERT_NEAR(screen->scale(), 4 * fit, 1e-9);
    press(at({100, 50}));
    move(at({110, 50}));
    release(at({110, 50}));
    ASSERT_EQ(screen->canvas()->strokes().size(), 1);
    // Stroke widths are stored in photo pixels. With a fit of 3, for example, the scale is 12 and
    // a 36 px ring covers 36 / 12 = 3 photo pixels.
    EXPECT_NEAR(screen->canvas()->strokes()[0].width, 36 / (4 * fit), 1e-9);
    EXPECT_EQ(screen->canvas()->strokes()[0].brush, EraserBrush::erase);

    // Touch: a second finger throws the stroke away; lifting one does not start drawing.
    screen->fitToCanvas();
    QPointingDevice* touch = touchDevice();
    // Each QTest::touchEvent chain sends its event when the temporary dies at the end of the
    // statement, so one line is one event. Fingers that stay down must be listed as stationary in
    // it.
    QTest::touchEvent(area(), touch).press(1, at({60, 40}).toPoint());
    QTest::touchEvent(area(), touch).move(1, at({70, 40}).toPoint());
    ASSERT_TRUE(screen->canvas()->activeStroke());
    QTest::touchEvent(area(), touch).stationary(1).press(2, at({80, 60}).toPoint());
    EXPECT_FALSE(screen->canvas()->activeStroke());
    QTest::touchEvent(area(), touch).stationary(1).release(2, at({80, 60}).toPoint());
    // Finger 1 is still down after the second one lifted. Its further movement belongs to the
    // abandoned gesture and must not paint.
    QTest::touchEvent(area(), touch).move(1, at({90, 40}).toPoint());
    EXPECT_FALSE(screen->canvas()->activeStroke());
    QTest::touchEvent(area(), touch).release(1, at({90, 40}).toPoint());
    EXPECT_EQ(screen->canvas()->strokes().size(), 1) << "only the mouse stroke";
    // A new touch draws again.
    QTest::touchEvent(area(), touch).press(3, at({60, 40}).toPoint());
    // With both earlier fingers lifted, a fresh press starts a new gesture, which may paint.
    QTest::touchEvent(area(), touch).move(3, at({70, 40}).toPoint());
    QTest::touchEvent(area(), touch).release(3, at({70, 40}).toPoint());
    EXPECT_EQ(screen->canvas()->strokes().size(), 2);

    // Two fingers moving apart zoom around their midpoint and paint nothing.
    screen->fitToCanvas();
    const QPoint mid = area()->rect().center();
    const QPointF before = screen->offset();
    QTest::touchEvent(area(), touch).press(4, mid - QPoint(40, 0));
    QTest::touchEvent(area(), touch).stationary(4).press(5, mid + QPoint(40, 0));
    // Both fingers move in one event, so their midpoint does not shift. Their distance grows from
    // 80 to 160 px, which doubles the scale.
    QTest::touchEvent(area(), touch).move(4, mid - QPoint(80, 0)).move(5, mid + QPoint(80, 0));
    EXPECT_NEAR(screen->scale(), 2 * fit, 1e-9);
    // The photo point under mid is (mid - offset) / scale. Keeping it there at twice the scale
    // doubles its distance from the offset: with mid at 300 and the offset at 200, the new offset
    // is 300 - 100 * 2 = 100.
    const QPointF expected = QPointF(mid) - (QPointF(mid) - before) * 2.0;
    EXPECT_NEAR(screen->offset().y(), expected.y(), 1e-6) << "the point between the fingers stays put";
    QTest::touchEvent(area(), touch).release(4, mid - QPoint(80, 0)).release(5, mid + QPoint(80, 0));
    EXPECT_EQ(screen->canvas()->strokes().size(), 2);
}

TEST_F(CutoutEditorTest, ATrackpadPinchZoomsAroundItsFocusAndAScribbleOffThePhotoSendsOnlyWhatIsOnIt) {
    open();
    const double fit = screen->fitScale();
    const QPointF focal = at({50, 50});
    const QPointF startOffset = screen->offset();
    const auto gesture = [&](Qt::NativeGestureType type, double value, QPointF delta) {
        // A native gesture of two fingers. The zoom value is an increment, so 1.0 means a factor
        // of 1 + 1.0 = 2, and the delta is used by the pan alone.
        QNativeGestureEvent e(type, QPointingDevice::primaryPointingDevice(), 2, focal, focal,
                              area()->mapToGlobal(focal), value, delta);
        QCoreApplication::sendEvent(area(), &e);
    };
    gesture(Qt::BeginNativeGesture, 0, {});
    gesture(Qt::ZoomNativeGesture, 1.0, {});  // twice the size
    EXPECT_NEAR(screen->scale(), 2 * fit, 1e-9);
    const QPointF zoomed = focal - (focal - startOffset) * 2.0;
    EXPECT_NEAR(screen->offset().x(), zoomed.x(), 1e-6) << "the photo point under the focus stays";
    // The pan moves the photo by its delta in canvas pixels, independent of the scale.
    gesture(Qt::PanNativeGesture, 0, QPointF(15, 0));
    EXPECT_NEAR(screen->offset().x(), zoomed.x() + 15, 1e-6);
    gesture(Qt::EndNativeGesture, 0, {});
    EXPECT_FALSE(screen->canvas()->canUndo());

    // A smart scribble that runs off the photo's right edge keeps only the prompts on it.
    screen->fitToCanvas();
    // A smart tool needs the preparation to be finished before its stroke can be answered.
    ASSERT_TRUE(waitUntil([&] { return screen->samState() == SamDurum::hazir; }));
    screen->chooseTool(Arac::akilliGetir);
    QList<QPointF> path;
    for (double x = 150; x <= 250; x += 10) path << at({x, 50});
    press(path.first());
    for (const QPointF& p : path) move(p);
    release(path.last());
    ASSERT_TRUE(waitUntil([&] { return cutout.segmentCalls.size() == 1 && !screen->smartWorking(); }));
    // Columns run from 0 to 199, so a prompt at exactly 200 is already off the photo.
    for (const QPointF& p : cutout.segmentCalls[0]) EXPECT_LT(p.x(), kW);
    // The path has eleven distinct points, and the picks at indices 0, 3, 5, 8 and 10 give those
    // positions. Only 150 and 180 are below 200.
    EXPECT_EQ(cutout.segmentCalls[0].size(), 2) << "of the five prompts at 150, 180, 200, 230, 250";
    // Wholly off the photo: nothing is sent and nothing is said.
    dismissToast();
    // At 30 photo pixels this is long enough for a scribble, but it starts past the last column,
    // so no prompt remains.
    press(at({210, 20}));
    move(at({240, 20}));
    release(at({240, 20}));
    QCoreApplication::processEvents();
    EXPECT_EQ(cutout.segmentCalls.size(), 1);
    EXPECT_EQ(currentToastEntry(), nullptr);
}

// The second done() arrives while the first export is still running and must not start another, or
// the page would be popped twice.
TEST_F(CutoutEditorTest, DoneExportsOnceAndAFailedExportLeavesTheEditorUsable) {
    open();
    screen->done();
    screen->done();
    EXPECT_TRUE(doneButton()->loading());
    EXPECT_EQ(screen->exportsStarted(), 1);
    ASSERT_TRUE(waitUntil([&] { return !results.isEmpty(); }));
    ASSERT_EQ(results.size(), 1);
    ASSERT_TRUE(results[0]);
    // Decoding the popped bytes shows that the result is a real PNG with transparency, not the
    // photo handed back.
    const QImage png = QImage::fromData(*results[0], "PNG");
    EXPECT_TRUE(png.hasAlphaChannel());
    EXPECT_LT(png.width(), kW) << "cropped to the kept half and its margin";
    delete screen;

    // An export that throws: busy ends, the user is told, the edits stay.
    results.clear();
    // Must be set before open(), because deps() chooses the export function while the page is
    // being built.
    cutout.exportThrows = true;
    open();
    screen->done();
    ASSERT_TRUE(waitUntil([&] { return !screen->busy(); }));
    EXPECT_EQ(toastText(), translate(QStringLiteral("common.save_failed")));
    // The page was not popped, so the user can try again from the same edits.
    EXPECT_TRUE(results.isEmpty());
    EXPECT_FALSE(doneButton()->loading());
    EXPECT_TRUE(doneButton()->isActive());
}

// Changes each piece of state away from its opening value in the narrow layout, then widens the
// window and checks that the rebuilt layout shows the same values.
TEST_F(CutoutEditorTest, KeysAndLayoutsKeepTheEditorsState) {
    open();
    press(at({20, 20}));
    release(at({20, 20}));
    // A press and release without a move already leaves a stroke, which gives the undo and redo
    // keys something to work on.
    ASSERT_TRUE(screen->canvas()->canUndo());
    // "[" held down stops at 8; "]" at 96.
    for (int i = 0; i < 10; ++i) QTest::keyClick(screen, Qt::Key_BracketLeft);
    EXPECT_EQ(screen->brushSize(), 8);
    for (int i = 0; i < 20; ++i) QTest::keyClick(screen, Qt::Key_BracketRight);
    EXPECT_EQ(screen->brushSize(), 96);
    // Undoing the only stroke leaves nothing to undo; redoing it with Shift brings it back, and
    // the wide layout must still have it.
    QTest::keyClick(screen, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_FALSE(screen->canvas()->canUndo());
    QTest::keyClick(screen, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(screen->canvas()->canUndo());

    // The editor opened with another tool, so a reset during the layout change would be noticed.
    screen->chooseTool(Arac::getir);
    // The backdrop cycles through checkerboard, white and black in that order.
    for (Zemin next : {Zemin::beyaz, Zemin::siyah, Zemin::dama, Zemin::beyaz}) {
        // Four steps from the checkerboard go once around and one further. Ending on white rather
        // than on the starting backdrop lets the later check detect a reset.
        screen->cycleBackdrop();
        EXPECT_EQ(screen->backdrop(), next);
    }
    // The presence of these two controls tells the layouts apart: the backdrop button belongs to
    // the narrow one and cancel to the wide one.
    EXPECT_NE(screen->findChild<QWidget*>(QStringLiteral("cutoutBackdrop")), nullptr);
    EXPECT_EQ(screen->findChild<QWidget*>(QStringLiteral("cutoutCancel")), nullptr);
    // Across 900 px: the side panel, with cancel and the shortcuts, and the same state.
    window->resize(1200, 800);
    ASSERT_TRUE(waitUntil([&] { return screen->findChild<QWidget*>(QStringLiteral("cutoutCancel")) != nullptr; }));
    // Widgets waiting for deferred deletion are still children and findChild would return them, so
    // they are deleted now, before the check that the backdrop button is gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the narrow body goes
    EXPECT_TRUE(screen->isWide());
    EXPECT_EQ(screen->findChild<QWidget*>(QStringLiteral("cutoutBackdrop")), nullptr);
    EXPECT_NE(screen->findChild<QWidget*>(QStringLiteral("cutoutShortcuts")), nullptr);
    EXPECT_EQ(screen->tool(), Arac::getir);
    EXPECT_EQ(screen->brushSize(), 96);
    EXPECT_EQ(screen->backdrop(), Zemin::beyaz);
    EXPECT_TRUE(screen->canvas()->canUndo());
    // The compare button held: the original wins over every other text.
    screen->setShowOriginal(true);
    EXPECT_EQ(screen->statusText(), translate(QStringLiteral("bg_cutout.original")));
    screen->setShowOriginal(false);
    // Cancel leaves without a result.
    auto* cancel = screen->findChild<AppButton*>(QStringLiteral("cutoutCancel"));
    QTest::mouseClick(cancel, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !results.isEmpty(); }));
    ASSERT_EQ(results.size(), 1);
    // Cancelling gives no value, unlike a failed cut, which hands the photo back.
    EXPECT_FALSE(results[0]);
}

}  // namespace
}  // namespace qw
