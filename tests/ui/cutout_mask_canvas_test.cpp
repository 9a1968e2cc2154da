/*
 * Drives CutoutMaskCanvas through creation, strokes, smart masks, undo, export and disposal, and
 * reads the outcome back as pixel alphas of the mask layer, the composed image or the exported
 * PNG. Photos and masks are raw byte arrays filled by position, so an expected value can be worked
 * out by hand. Each test builds its own canvas and waits for the asynchronous calls; the only
 * state tests share is the global thread pool, which the disposal test blocks and releases. Step
 * and revision counts are checked beside the pixels, because they tell a refused call from one
 * that changed nothing visible.
 */
#include "support/await_task.h"
#include "ui/photos/cutout_mask_canvas.h"

#include <QPainter>
#include <QSemaphore>
#include <QThreadPool>
#include <QtConcurrent>

#include <gtest/gtest.h>

namespace qw {
namespace {

using test::await;

// An opaque photo whose pixel (x, y) is (x, y, 200) modulo 256.
QByteArray photoRgba(int w, int h) {
    // Widening one factor first keeps the product out of int. The bytes may start uninitialised
    // only because the loops write all four channels of each pixel.
    QByteArray rgba(static_cast<qsizetype>(w) * h * 4, Qt::Uninitialized);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            char* p = rgba.data() + (static_cast<qsizetype>(y) * w + x) * 4;
            p[0] = static_cast<char>(x);
            p[1] = static_cast<char>(y);
            p[2] = static_cast<char>(200);
            p[3] = static_cast<char>(255);
        }
    return rgba;
}

// A mask of `value` inside `area` and 0 elsewhere.
QByteArray maskWith(int w, int h, const QRect& area, uchar value = 255) {
    QByteArray mask(static_cast<qsizetype>(w) * h, '\0');
    // QRect's bottom() and right() are inclusive, hence <=: QRect(0, 0, 20, 20) fills columns
    // 0..19. Indexes are not clipped, so `area` must lie inside w x h.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) mask[static_cast<qsizetype>(y) * w + x] = char(value);
    return mask;
}

std::unique_ptr<CutoutMaskCanvas> canvasOf(int w, int h, std::optional<QByteArray> mask, bool startEmpty = false) {
    // EXPECT_TRUE below reports a failed creation but does not stop the caller, which then
    // receives null.
    auto canvas = await(CutoutMaskCanvas::create(CutoutResult{w, h, photoRgba(w, h), std::move(mask)}, startEmpty));
    EXPECT_TRUE(canvas);
    return canvas;
}

int alphaAt(const QImage& image, int x, int y) { return qAlpha(image.pixel(x, y)); }

// The left probe lies inside the mask's columns 0..19 and the right one outside, so the pair tells
// a mask start from a full or an empty one.
TEST(CutoutMaskCanvasCreate, StartsFromTheResultsMaskOrFromEverythingOrNothing) {
    const int w = 40;
    const int h = 20;
    const struct {
        const char* name;
        std::optional<QByteArray> mask;
        bool startEmpty;
        bool hadMask;
        int alphaLeft;   // at (5, 10)
        int alphaRight;  // at (35, 10)
    } cases[] = {
        {"no mask: the whole photo", std::nullopt, false, false, 255, 255},
        {"no mask, start empty: nothing", std::nullopt, true, false, 0, 0},
        {"the model's mask", maskWith(w, h, QRect(0, 0, 20, 20)), false, true, 255, 0},
        {"the model's mask wins over start empty", maskWith(w, h, QRect(0, 0, 20, 20)), true, true, 255, 0},
        {"a mask one byte short is no mask", maskWith(w, h, QRect(0, 0, 20, 20)).chopped(1), false, false, 255, 255},
        {"a mask one byte long is no mask", maskWith(w, h, QRect(0, 0, 20, 20)) + '\0', true, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto canvas = canvasOf(w, h, c.mask, c.startEmpty);
        ASSERT_TRUE(canvas);
        EXPECT_EQ(canvas->hadMask(), c.hadMask);
        EXPECT_EQ(canvas->imageBounds(), QRect(0, 0, w, h));
        const QImage composed = canvas->composed();
        EXPECT_EQ(alphaAt(composed, 5, 10), c.alphaLeft);
        EXPECT_EQ(alphaAt(composed, 35, 10), c.alphaRight);
        // The two probes read only alpha; comparing whole images also catches a changed colour
        // when nothing is removed.
        if (c.alphaLeft == 255 && c.alphaRight == 255) {
            EXPECT_EQ(composed, canvas->source());
        }
    }
    // Bytes that do not make the stated size give no canvas.
    EXPECT_FALSE(await(CutoutMaskCanvas::create(CutoutResult{4, 4, QByteArray(10, 'x'), std::nullopt})));
}

TEST(CutoutMaskCanvasHistory, ResetAfterErasesBringsBackTheStartingMaskAndUndoRedoReplay) {
    // A soft starting mask: every alpha level appears.
    QByteArray mask(64 * 48, '\0');
    // With 64 columns the levels run through 0..255 every four rows, so the reset below has to
    // restore partial alphas exactly, not just 0 and 255.
    for (int j = 0; j < mask.size(); ++j) mask[j] = static_cast<char>(j % 256);
    const auto canvas = canvasOf(64, 48, mask);
    const QImage start = canvas->maskLayer();
    EXPECT_EQ(start, canvas->baseMask());
    EXPECT_FALSE(canvas->canUndo());
    EXPECT_FALSE(canvas->canReset());

    canvas->beginStroke(EraserBrush::erase, {10, 10}, 8);
    canvas->commitStroke();
    canvas->beginStroke(EraserBrush::erase, {5, 30}, 6);
    canvas->addPoint({5.2, 30}, 0.5);  // closer than the minimum: dropped
    canvas->addPoint({30, 30}, 0.5);
    canvas->addPoint({50, 40}, 0.5);
    // The starting point counts as the first of the three. {5.2, 30} lies 0.2 from it, under the
    // 0.5 passed along with it.
    ASSERT_EQ(canvas->activeStroke()->points.size(), 3);
    canvas->commitStroke();
    const QImage erased = canvas->maskLayer();
    EXPECT_NE(erased, start);
    EXPECT_EQ(canvas->bakedCount(), 2);
    EXPECT_EQ(canvas->revision(), 2);

    ASSERT_TRUE(canvas->canReset());
    // A reset is a step of its own, not an emptied history: two strokes and one reset give three
    // entries, and undo can step back over it.
    canvas->reset();
    EXPECT_EQ(canvas->maskLayer(), start);
    EXPECT_FALSE(canvas->canReset()) << "the last step is a reset";
    canvas->reset();
    EXPECT_EQ(canvas->strokes().size(), 3);

    canvas->undo();
    EXPECT_EQ(canvas->maskLayer(), erased);
    canvas->redo();
    EXPECT_EQ(canvas->maskLayer(), start);
    canvas->undo();
    canvas->undo();
    canvas->undo();
    EXPECT_EQ(canvas->maskLayer(), start);
    EXPECT_FALSE(canvas->canUndo());
    EXPECT_EQ(canvas->redoStack().size(), 3);
    // A new step drops what could be redone.
    canvas->beginStroke(EraserBrush::erase, {1, 1}, 4);
    canvas->commitStroke();
    EXPECT_FALSE(canvas->canRedo());
    // Undo and redo raise the revision too. From 2, one reset, one undo, one redo, three undos and
    // one new stroke make 9; the repeated reset added nothing.
    EXPECT_EQ(canvas->revision(), 9);

    // A cancelled stroke leaves no step.
    canvas->beginStroke(EraserBrush::restore, {3, 3}, 4);
    canvas->cancelStroke();
    EXPECT_EQ(canvas->strokes().size(), 1);
    EXPECT_FALSE(canvas->activeStroke());
}

TEST(CutoutMaskCanvasBrush, ASoftDotOfTheBrushWidthAndAStraightLineForTwoPoints) {
    EXPECT_DOUBLE_EQ(brushBlurSigma(4), 0.5);
    EXPECT_DOUBLE_EQ(brushBlurSigma(100), 6);
    const auto canvas = canvasOf(100, 60, std::nullopt, true);
    canvas->beginStroke(EraserBrush::restore, {30, 30}, 20);
    canvas->commitStroke();
    canvas->beginStroke(EraserBrush::restore, {60, 10}, 4);
    canvas->addPoint({90, 10}, 0.5);
    canvas->commitStroke();
    const QImage layer = canvas->maskLayer();
    // The dot has radius 10 around x 30. So x 35 is solid, x 40 lies on the rim where the blur
    // leaves a middle alpha, and x 44 is four pixels outside.
    EXPECT_EQ(alphaAt(layer, 30, 30), 255);
    EXPECT_EQ(alphaAt(layer, 35, 30), 255);
    EXPECT_GT(alphaAt(layer, 40, 30), 40) << "soft at the rim";
    EXPECT_LT(alphaAt(layer, 40, 30), 215);
    EXPECT_EQ(alphaAt(layer, 44, 30), 0);
    // The line is 4 wide at y 10, so y 16 is beyond its edge and blur. Its cap adds 2 to the end
    // at x 90, which leaves x 95 clear.
    EXPECT_EQ(alphaAt(layer, 75, 10), 255);
    EXPECT_EQ(alphaAt(layer, 75, 16), 0);
    EXPECT_EQ(alphaAt(layer, 95, 10), 0) << "round caps end at half the width";

    // Three points or more are smoothed with curves through the midpoints; two make a line.
    const QPainterPath curve = CutoutMaskCanvas::strokePath({{0, 0}, {10, 0}, {10, 10}, {20, 10}});
    // Element 0 is the move to the first point, so element 1 shows how the path goes on. One cubic
    // curve takes three elements, a line only one.
    ASSERT_GT(curve.elementCount(), 2);
    EXPECT_EQ(curve.elementAt(1).type, QPainterPath::CurveToElement);
    EXPECT_EQ(curve.currentPosition(), QPointF(20, 10));
    // contains() tests the filled shape, closed back to its start. Straight segments through (10,
    // 0) would enclose (9.9, 0.1); a curve that cuts the corner leaves it out.
    EXPECT_FALSE(curve.contains(QPointF(9.9, 0.1))) << "the corner is cut";
    const QPainterPath line = CutoutMaskCanvas::strokePath({{0, 0}, {10, 0}});
    ASSERT_EQ(line.elementCount(), 2);
    EXPECT_EQ(line.elementAt(1).type, QPainterPath::LineToElement);
}

TEST(CutoutMaskCanvasSmart, ADraggedMaskKeepsOnlyWhatLiesUnderThePath) {
    const int w = 200;
    const int h = 100;
    const QByteArray segment = maskWith(w, h, QRect(20, 20, 160, 60));
    const auto canvas = canvasOf(w, h, std::nullopt, true);

    // The segment covers x 20..179 and y 20..79, while the path starts at x 15 and ends at x 60.
    // Each therefore has parts outside the other, and the probes show that only the overlap is
    // applied.
    await(canvas->applySmartMask(EraserBrush::restore, segment, QList<QPointF>{{15, 50}, {60, 50}}, 10));
    QImage layer = canvas->maskLayer();
    EXPECT_EQ(alphaAt(layer, 45, 50), 255) << "segmented and under the path";
    EXPECT_EQ(alphaAt(layer, 22, 50), 255) << "segmented and under the path, by the segment's edge";
    EXPECT_EQ(alphaAt(layer, 45, 30), 0) << "segmented, beside the path";
    EXPECT_EQ(alphaAt(layer, 150, 50), 0) << "segmented, past the path's end";
    EXPECT_EQ(alphaAt(layer, 13, 50), 0) << "under the path's brush, not segmented";

    // A tap applies the whole segmented object; an erase takes it away again.
    await(canvas->applySmartMask(EraserBrush::restore, segment, std::nullopt, 0));
    layer = canvas->maskLayer();
    EXPECT_EQ(alphaAt(layer, 150, 50), 255);
    EXPECT_EQ(alphaAt(layer, 45, 30), 255);
    EXPECT_EQ(alphaAt(layer, 13, 50), 0);
    // `{}` is an empty optional here, so this mask also applies in full. It covers x 100..199,
    // which clears the probe at x 150 and leaves the one at x 45.
    await(canvas->applySmartMask(EraserBrush::erase, maskWith(w, h, QRect(100, 0, 100, 100)), {}, 0));
    EXPECT_EQ(alphaAt(canvas->maskLayer(), 150, 50), 0);
    EXPECT_EQ(alphaAt(canvas->maskLayer(), 45, 30), 255);
    EXPECT_EQ(canvas->revision(), 3);

    // Each smart step is held as compressed alpha, far below a full RGBA image.
    for (const MaskStroke& step : canvas->strokes()) {
        ASSERT_TRUE(step.isSmart());
        // The limit is 1000 bytes, against 80000 for the same image as RGBA.
        EXPECT_LT(step.maskImage.size(), w * h / 20);
    }
    // Undo re-bakes the remaining steps from the start.
    canvas->undo();
    EXPECT_EQ(alphaAt(canvas->maskLayer(), 150, 50), 255);

    // A mask of the wrong size adds nothing.
    await(canvas->applySmartMask(EraserBrush::restore, QByteArray(10, '\xff'), std::nullopt, 0));
    // The undo above made it 4; the refused mask leaves it there.
    EXPECT_EQ(canvas->revision(), 4);
}

TEST(CutoutMaskCanvasSmart, DisposingWhileASmartMaskIsPreparedAddsNothing) {
    const auto canvas = canvasOf(120, 80, std::nullopt);
    std::optional<bool> finished;
    // The coroutine reaches its captures through the lambda object, so the lambda is a named local
    // that outlives the task.
    const auto apply = [&]() -> QCoro::Task<void> {
        auto task = canvas->applySmartMask(EraserBrush::erase, QByteArray(120 * 80, '\xff'), std::nullopt, 0);
        co_await std::move(task);
        finished = true;
    };
    // Every pool thread waits at a gate, so the mask is still being prepared at disposal.
    QThreadPool* pool = QThreadPool::globalInstance();
    QSemaphore gate;
    QList<QFuture<void>> blockers;
    // One blocker for each pool thread: with one fewer, a free thread could prepare the mask
    // before dispose() is called.
    for (int i = 0; i < pool->maxThreadCount(); ++i) blockers << QtConcurrent::run(pool, [&gate] { gate.acquire(); });
    auto applying = apply();
    EXPECT_FALSE(finished);
    canvas->dispose();
    canvas->dispose();
    // The gate opens only after disposal. In the other order the mask might be finished first, and
    // the test would no longer cover the late result.
    gate.release(pool->maxThreadCount());
    await(std::move(applying));
    // The blockers hold `gate` by reference, so they must end before it leaves scope.
    for (QFuture<void>& blocker : blockers) blocker.waitForFinished();
    ASSERT_TRUE(finished);
    EXPECT_TRUE(canvas->disposed());
    EXPECT_TRUE(canvas->strokes().isEmpty());
    EXPECT_EQ(canvas->revision(), 0);
    EXPECT_TRUE(canvas->source().isNull());
    EXPECT_TRUE(canvas->baseMask().isNull());
    // The history does not move after disposal.
    canvas->beginStroke(EraserBrush::erase, {1, 1}, 4);
    canvas->commitStroke();
    EXPECT_TRUE(canvas->strokes().isEmpty());
}

TEST(CutoutMaskCanvasExport, CropsToTheVisiblePixelsWithAMarginOrReportsNothingLeft) {
    // The expected margin is 40 for the photo 1000 wide and 8 for those 200 wide, cut off at the
    // photo's edges: columns 0..49 become 0..57, and 190..199 become 182..199.
    const struct {
        const char* name;
        QSize photo;
        QByteArray mask;
        bool isEmpty;
        // Built from two inclusive corners: (60, 10) to (239, 189) is 180 x 180.
        QRect crop;  // in photo pixels
    } cases[] = {
        {"1000 x 800, visible at x 100..199, y 50..149",
         {1000, 800},
         maskWith(1000, 800, QRect(100, 50, 100, 100)),
         false,
         QRect(QPoint(60, 10), QPoint(239, 189))},
        {"touching the top-left edge",
         {200, 100},
         maskWith(200, 100, QRect(0, 0, 50, 50)),
         false,
         QRect(QPoint(0, 0), QPoint(57, 57))},
        {"touching the bottom-right edge",
         {200, 100},
         maskWith(200, 100, QRect(190, 95, 10, 5)),
         false,
         QRect(QPoint(182, 87), QPoint(199, 99))},
        {"every alpha at 8 or below", {60, 40}, QByteArray(60 * 40, '\x08'), true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto canvas = canvasOf(c.photo.width(), c.photo.height(), c.mask);
        const CutoutMaskCanvas::Export out = await(canvas->exportPng());
        EXPECT_EQ(out.isEmpty, c.isEmpty);
        if (c.isEmpty) {
            EXPECT_FALSE(out.png);
            continue;
        }
        ASSERT_TRUE(out.png);
        const QImage png = QImage::fromData(*out.png, "PNG");
        ASSERT_EQ(png.size(), c.crop.size());
        EXPECT_TRUE(png.hasAlphaChannel());
        // The crop's corner is transparent or the photo's own pixel, never shifted.
        const QRect visible =
            opaqueBounds(
                png.width(), png.height(),
                QByteArray(reinterpret_cast<const char*>(png.convertToFormat(QImage::Format_RGBA8888).constBits()),
                           png.sizeInBytes()))
                .value_or(QRect());
        // `visible` is counted from the crop's corner, so the crop's own position is added. In the
        // first case (40, 40) plus (60, 10) gives (100, 50), and the photo's pattern then asks for
        // red 100 and green 50.
        const QPoint firstVisible = visible.topLeft() + c.crop.topLeft();
        EXPECT_EQ(QColor(png.pixel(visible.topLeft())).red(), firstVisible.x() % 256);
        EXPECT_EQ(QColor(png.pixel(visible.topLeft())).green(), firstVisible.y() % 256);
    }
}

TEST(CutoutMaskCanvasHistory, UndoFromTheKeptCheckpointsGivesEveryEarlierMaskExactly) {
    // Past several checkpoints, with brush, smart and reset steps mixed, each undo must
    // land on the very mask that step count had, whichever checkpoint it starts from.
    const int w = 48;
    const int h = 32;
    const auto canvas = canvasOf(w, h, maskWith(w, h, QRect(4, 4, 30, 20), 200));
    // after[k] is the mask after k steps, with the starting mask at index 0, so the list ends up
    // one longer than `steps`.
    QList<QImage> after{canvas->maskLayer()};
    const int steps = 3 * CutoutMaskCanvas::kCheckpointEvery + 5;
    for (int i = 0; i < steps; ++i) {
        if (i == 20) {
            canvas->reset();
        } else if (i % 3 == 0) {
            // The parity of i picks the tool: 3 erases, 6 restores. The rectangle is clipped
            // because maskWith does not clip: at i = 45 it starts at x 45 and would run to 53,
            // past the last column 47.
            await(canvas->applySmartMask(i % 2 ? EraserBrush::erase : EraserBrush::restore,
                                         maskWith(w, h, QRect(i % w, (2 * i) % h, 9, 7).intersected(QRect(0, 0, w, h))),
                                         std::nullopt, 0));
        } else {
            canvas->beginStroke(i % 2 ? EraserBrush::erase : EraserBrush::restore, QPointF(i % w, (3 * i) % h), 5);
            canvas->addPoint(QPointF((i * 7) % w, (i * 5) % h), 0.5);
            canvas->commitStroke();
        }
        after << canvas->maskLayer();
    }
    // The interval is 16, so `steps` is 53. The last five steps lie past the newest checkpoint,
    // and the undos below cross all three.
    EXPECT_EQ(canvas->checkpointCountsForTest(), (QList<int>{16, 32, 48}));
    for (int k = steps - 1; k >= 0; --k) {
        canvas->undo();
        ASSERT_EQ(canvas->maskLayer(), after[k]) << "after undoing to " << k << " steps";
    }
    EXPECT_TRUE(canvas->checkpointCountsForTest().isEmpty());
    // Redoing all and undoing again rebuilds the checkpoints from the same steps.
    while (canvas->canRedo()) canvas->redo();
    EXPECT_EQ(canvas->maskLayer(), after[steps]);
    canvas->undo();
    EXPECT_EQ(canvas->maskLayer(), after[steps - 1]);
}

TEST(MaskConversions, ExpandAndScanTheBytes) {
    // The first argument counts pixels, and each mask byte is repeated over the four channels. The
    // explicit lengths are needed because the data holds zero bytes, which would end a plain C
    // string.
    EXPECT_EQ(expandMaskToRgba(2, QByteArray("\x00\x80", 2)), QByteArray("\x00\x00\x00\x00\x80\x80\x80\x80", 8));
    EXPECT_EQ(expandMaskToRgba(2, std::nullopt), QByteArray(8, '\xff'));
    // 3 x 2: alpha 9 counts, alpha 8 does not.
    QByteArray rgba(3 * 2 * 4, '\0');
    rgba[(0 * 3 + 2) * 4 + 3] = 9;
    rgba[(1 * 3 + 1) * 4 + 3] = 100;
    rgba[(1 * 3 + 0) * 4 + 3] = 8;
    // Pixels (2, 0) and (1, 1) count. If alpha 8 at (0, 1) did too, the box would start at x 0.
    EXPECT_EQ(opaqueBounds(3, 2, rgba), QRect(QPoint(1, 0), QPoint(2, 1)));
    EXPECT_EQ(opaqueBounds(3, 2, QByteArray(24, '\x08')), std::nullopt);
}

}  // namespace
}  // namespace qw
