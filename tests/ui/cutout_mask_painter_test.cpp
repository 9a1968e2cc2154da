/*
 * Paints CutoutMaskPainter into an off-screen image and checks single pixels or short runs of
 * them, with no widget involved. A test takes its inputs from inputsFor, changes the fields it is
 * about and calls render, which builds a new painter for each frame. The shared photo is red with
 * its left half kept, so at scale 2 the kept part covers x 0..99 and the removed part x 100..199.
 * Red photo, white backdrop and blue accent are far enough apart to tell from one pixel which
 * layer was drawn.
 */
#include "support/await_task.h"
#include "ui/photos/cutout_mask_canvas.h"
#include "ui/photos/cutout_mask_painter.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace qw {
namespace {

using test::await;

constexpr int kSide = 100;
const QColor kAccent(0x25, 0x63, 0xEB);

// A red photo whose mask keeps its left half.
std::unique_ptr<CutoutMaskCanvas> halfKept() {
    // Starting from zero leaves green and blue at 0, so only red and alpha are written below.
    QByteArray rgba(kSide * kSide * 4, '\0');
    QByteArray mask(kSide * kSide, '\0');
    for (int j = 0; j < kSide * kSide; ++j) {
        rgba[4 * j] = char(255);
        rgba[4 * j + 3] = char(255);
        // j % kSide is the column: 0..49 are kept, 50..99 stay 0.
        if (j % kSide < kSide / 2) mask[j] = char(255);
    }
    auto canvas = await(CutoutMaskCanvas::create(CutoutResult{kSide, kSide, rgba, mask}));
    EXPECT_TRUE(canvas);
    return canvas;
}

CutoutPainterInputs inputsFor(const CutoutMaskCanvas* canvas) {
    CutoutPainterInputs in;
    // A plain pointer, so the caller keeps the canvas alive while rendering. The ring test passes
    // null, as it needs no photo.
    in.canvas = canvas;
    in.scale = 2;  // the photo covers 200 x 200
    in.backdrop = Zemin::beyaz;
    in.accent = kAccent;
    in.lensBackground = Qt::white;
    in.strokeColour = kAccent;
    return in;
}

QImage render(const CutoutPainterInputs& in, QSize size = QSize(200, 200)) {
    QImage out(size, QImage::Format_ARGB32);
    // A new QImage has undefined contents. Black also differs from the red, white and blue the
    // tests look for.
    out.fill(Qt::black);
    QPainter p(&out);
    CutoutMaskPainter(in).paint(p, QSizeF(size));
    return out;
}

TEST(CutoutMaskPainterPhoto, TheSweepShowsTheCutAboveAndThePhotoBelowUnlessTheOriginalIsHeld) {
    const auto canvas = halfKept();
    const QColor red(255, 0, 0);
    const QColor white(255, 255, 255);
    const struct {
        const char* name;
        // The share of the photo's height the sweep has passed, from the top: 0.5 of 200 puts the
        // line at y 100.
        double reveal;
        bool showOriginal;
        bool restore;
        QColor removedAbove;  // the removed right half at y 20
        QColor removedBelow;  // and at y 180
        bool line;
    } cases[] = {
        {"done: the cut over the backdrop", 1, false, false, white, white, false},
        {"half-way: the cut above, the photo below", 0.5, false, false, white, red, true},
        {"half-way, original held: all photo, no line", 0.5, true, false, red, red, false},
        {"restore tool: removed parts at 30 %", 1, false, true, QColor(255, 178, 178), QColor(255, 178, 178), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CutoutPainterInputs in = inputsFor(canvas.get());
        in.reveal = c.reveal;
        in.showOriginal = c.showOriginal;
        in.brushIsRestore = c.restore;
        const QImage out = render(in);
        EXPECT_EQ(out.pixelColor(40, 20), red) << "kept";
        EXPECT_EQ(out.pixelColor(40, 180), red) << "kept";
        // Red at 30 % over white gives green and blue 0.7 * 255 = 178.5, which may round either
        // way, hence the tolerance.
        const auto near = [](QColor a, QColor b) {
            return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 &&
                   std::abs(a.blue() - b.blue()) <= 2;
        };
        EXPECT_TRUE(near(out.pixelColor(150, 20), c.removedAbove)) << out.pixelColor(150, 20).name().toStdString();
        EXPECT_TRUE(near(out.pixelColor(150, 180), c.removedBelow)) << out.pixelColor(150, 180).name().toStdString();
        // The line lies at half height of the photo (y 100), blue over both halves.
        const auto lineAt = [&out](int x) {
            // Several rows are scanned so that the line's exact thickness does not matter. The
            // accent has blue 235 and red 37; the red photo fails on blue and the white backdrop
            // on red.
            for (int y = 97; y <= 103; ++y) {
                const QColor at = out.pixelColor(x, y);
                if (at.blue() > 200 && at.red() < 120) return true;
            }
            return false;
        };
        EXPECT_EQ(lineAt(150), c.line);
        EXPECT_EQ(lineAt(40), c.line);
        if (c.line) {
            EXPECT_FALSE(near(out.pixelColor(150, 95), white)) << "the glow just above the line";
            EXPECT_TRUE(near(out.pixelColor(150, 60), white)) << "above the glow";
        }
    }
}

TEST(CutoutMaskPainterPhoto, TheCheckerboardStaysFixedToTheAreaWhenThePhotoMoves) {
    const auto canvas = halfKept();
    CutoutPainterInputs in = inputsFor(canvas.get());
    in.backdrop = Zemin::dama;
    in.checkerTile = CutoutMaskPainter::checkerTile(true);
    in.scale = 1;
    QImage first = render(in);
    // The removed part moves from x 50..99, y 0..99 to x 57..106, y 3..102. The three points below
    // lie in both, so each shows the backdrop in both frames.
    in.offset = QPointF(7, 3);
    QImage moved = render(in);
    // A removed pixel shows the tile's colour for its place on the area, wherever the photo lies.
    for (const QPoint at : {QPoint(70, 40), QPoint(85, 52), QPoint(61, 69)}) {
        EXPECT_EQ(first.pixel(at), moved.pixel(at));
        // The tile repeats every 20 pixels from the area's corner: (85, 52) reads tile pixel (5,
        // 12).
        EXPECT_EQ(first.pixel(at), in.checkerTile.pixel(at.x() % 20, at.y() % 20));
    }
    // Without two differing squares, a plain tile would pass the checks above.
    EXPECT_NE(in.checkerTile.pixel(0, 0), in.checkerTile.pixel(10, 0));
    EXPECT_EQ(CutoutMaskPainter::checkerTile(false).pixelColor(0, 0), QColor(Qt::white));
}

TEST(CutoutMaskPainterOverlays, TheRingFollowsTheCursorOrSitsAtTheCentreWhileTheSizeIsDragged) {
    CutoutPainterInputs in = inputsFor(nullptr);
    in.brushSize = 40;
    in.cursor = QPointF(40, 40);
    const auto ringAt = [](const QImage& out, QPointF c) {
        int best = 0;
        // A brush of 40 has its ring 20 px from the centre, so a few pixels around that distance
        // are searched on one row to the right.
        for (int x = int(c.x()) + 18; x <= int(c.x()) + 21; ++x) best = std::max(best, qRed(out.pixel(x, int(c.y()))));
        return best > 200;
    };
    QImage out = render(in);
    EXPECT_TRUE(ringAt(out, QPointF(40, 40)));
    EXPECT_FALSE(ringAt(out, QPointF(100, 100)));
    // The cursor stays set, so this also shows that dragging the size takes precedence over it.
    in.adjustingSize = true;
    out = render(in);
    EXPECT_FALSE(ringAt(out, QPointF(40, 40)));
    EXPECT_TRUE(ringAt(out, QPointF(100, 100)));
}

TEST(CutoutMaskPainterOverlays, TheLensMovesToTheRightEdgeWhenTheFingerIsNearIt) {
    const QSizeF size(400, 300);
    const double right = 400 - 12 - 116;
    const struct {
        // At the left the lens spans x 12..128 and y 56..172. The 40 px limit is inclusive: {60,
        // 16} is exactly 40 above and moves it, {60, 213} is 41 below and does not.
        QPointF touch;
        double left;
    } cases[] = {
        {{200, 250}, 12},
        {{60, 100}, right},             // on the lens
        {{12 + 116 + 39, 100}, right},  // within 40 px of it
        {{12 + 116 + 41, 100}, 12},     // just beyond
        {{60, 56 + 116 + 41}, 12},      // below it
        {{60, 16}, right},              // above it, within 40 px
    };
    for (const auto& c : cases) {
        const QRectF box = CutoutMaskPainter::lensBox(size, c.touch);
        EXPECT_EQ(box, QRectF(c.left, 56, 116, 116)) << c.touch.x() << "," << c.touch.y();
    }
    // The lens shows the touched point twice the size at its centre.
    const auto canvas = halfKept();
    CutoutPainterInputs in = inputsFor(canvas.get());
    in.scale = 1;
    in.offset = QPointF(150, 50);
    in.touch = QPointF(150 + 48, 50 + 50);  // two photo pixels left of the cut's edge
    const QImage out = render(in, QSize(400, 300));
    // The lens centre is (12 + 58, 56 + 58) = (70, 114). The cut's edge, two photo pixels to the
    // right, is drawn at x 74 at twice the size, between the probes at 68 and 78.
    EXPECT_EQ(out.pixelColor(70 - 2, 114), QColor(255, 0, 0)) << "kept, 4 px left of the centre";
    EXPECT_EQ(out.pixelColor(70 + 8, 114), QColor(Qt::white)) << "removed, 8 px right of the centre";
}

}  // namespace
}  // namespace qw
