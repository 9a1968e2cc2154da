#include <QImage>
#include <QPalette>
#include <cmath>

#include "ui/display/detail_cards.h"
#include "ui_test_support.h"

namespace qw {
namespace {

class CardClipTest : public test::UiFixture {};

// A child that fills the card's width to the bottom edge (a photo strip, a pressed row), or
// the same strip without a fill.
QWidget* strip(std::optional<QColor> fill) {
    auto* w = new QWidget;
    if (fill) {
        QPalette pal = w->palette();
        pal.setColor(QPalette::Window, *fill);
        w->setPalette(pal);
        w->setAutoFillBackground(true);
    }
    w->setFixedHeight(60);
    return w;
}

// Whether `mix` is `a` blended towards `b` by one share for every channel (within rounding).
bool onSegment(QRgb a, QRgb b, QRgb mix) {
    const int ca[] = {qRed(a), qGreen(a), qBlue(a)}, cb[] = {qRed(b), qGreen(b), qBlue(b)},
              cm[] = {qRed(mix), qGreen(mix), qBlue(mix)};
    double lo = 0, hi = 1;
    for (int i = 0; i < 3; ++i) {
        const int span = cb[i] - ca[i];
        if (span == 0) {
            if (std::abs(cm[i] - ca[i]) > 2) return false;
            continue;
        }
        double t1 = (cm[i] - 2.5 - ca[i]) / double(span), t2 = (cm[i] + 2.5 - ca[i]) / double(span);
        if (t1 > t2) std::swap(t1, t2);
        lo = std::max(lo, t1);
        hi = std::min(hi, t2);
    }
    return lo <= hi;
}

TEST_F(CardClipTest, FillingChildIsCutToTheCornersLessTheBorderWithSoftEdges) {
    const QColor red(Qt::red);
    auto* filled = new DetailSectionCard(QStringLiteral("Photos"), QStringLiteral("photo"), {strip(red)}, window.get());
    auto* plain = new DetailSectionCard(QStringLiteral("Photos"), QStringLiteral("photo"), {strip({})}, window.get());
    const int height = filled->sizeHint().height();
    filled->setGeometry(20, 20, 300, height);
    plain->setGeometry(400, 20, 300, height);
    filled->show();
    plain->show();
    clock->settle();
    const QImage shot = window->grab().toImage();
    const QRect c = filled->geometry();
    const QPoint toPlain = plain->pos() - filled->pos();

    // Away from the corners the child reaches the inner edge of the border.
    EXPECT_EQ(shot.pixel(c.center().x(), c.bottom() - 1), red.rgb());
    EXPECT_EQ(shot.pixel(c.left() + 1, c.bottom() - 20), red.rgb());
    EXPECT_NE(shot.pixel(c.left(), c.bottom() - 20), red.rgb());

    // In each lower corner: beyond the card's rounded edge the page shows; outside the cut
    // (radius 15 inside the 1 px border) the card looks exactly as it does without the child;
    // inside it the child shows; between, soft pixels.
    const QRgb page = shot.pixel(5, 5);
    const double radius = 15, outer = 16.5;
    for (const bool left : {true, false}) {
        SCOPED_TRACE(left ? "left" : "right");
        const double cx = left ? c.left() + 1 + radius : c.right() + 1 - 1 - radius;
        const double cy = c.bottom() + 1 - 1 - radius;
        const double ox = left ? c.left() + outer : c.right() + 1 - outer;
        const double oy = c.bottom() + 1 - outer;
        int blended = 0;
        for (int dy = 0; dy < 16; ++dy)
            for (int dx = 0; dx < 16; ++dx) {
                const int x = left ? c.left() + dx : c.right() - dx;
                const int y = c.bottom() - dy;
                const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
                const QRgb seen = shot.pixel(x, y);
                if (std::hypot(x + 0.5 - ox, y + 0.5 - oy) > outer + 0.75) {
                    EXPECT_EQ(seen, page) << x << "," << y;
                }
                if (d > radius + 0.75) {
                    EXPECT_EQ(seen, shot.pixel(QPoint(x, y) + toPlain)) << x << "," << y;
                } else if (d < radius - 0.75) {
                    EXPECT_EQ(seen, red.rgb()) << x << "," << y;
                } else {
                    // A soft pixel is the child over the card as it looks without it, nothing else.
                    const QRgb under = shot.pixel(QPoint(x, y) + toPlain);
                    EXPECT_TRUE(onSegment(under, red.rgb(), seen)) << x << "," << y;
                    blended += seen != red.rgb() && seen != under;
                }
            }
        EXPECT_GE(blended, 4);
    }
}

}  // namespace
}  // namespace qw
