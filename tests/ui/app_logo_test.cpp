#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <gtest/gtest.h>

#include "ui/app_logo.h"
#include "ui/ui_assets.h"

namespace qw {
namespace {

QImage blank(int side) {
    QImage img(side, side, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

// Mean difference per channel, 0..255.
double meanDifference(const QImage& a, const QImage& b) {
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QColor ca = a.pixelColor(x, y), cb = b.pixelColor(x, y);
            sum += std::abs(ca.red() - cb.red()) + std::abs(ca.green() - cb.green()) + std::abs(ca.blue() - cb.blue()) +
                   std::abs(ca.alpha() - cb.alpha());
        }
    return sum / (4.0 * a.width() * a.height());
}

// The splash draws the mark with a painter, everything else shows the SVG file: the two
// must stay the same picture.
TEST(AppLogo, PainterAndDeliveredSvgShowTheSameMark) {
    const int side = 96;
    QSvgRenderer svg(uiAssetPath(QStringLiteral("quillworth.svg")));
    ASSERT_TRUE(svg.isValid());
    QImage fromSvg = blank(side);
    {
        QPainter p(&fromSvg);
        p.setRenderHint(QPainter::Antialiasing);
        svg.render(&p, QRectF(0, 0, side, side));
    }
    QImage painted = blank(side);
    {
        QPainter p(&painted);
        paintLogoMark(p, QRectF(0, 0, side, side));
    }
    EXPECT_LT(meanDifference(fromSvg, painted), 2.0);

    // A padlock still closed is a different picture: the comparison can tell them apart.
    QImage closed = blank(side);
    {
        QPainter p(&closed);
        paintLogoMark(p, QRectF(0, 0, side, side), 1.0, 0.0);
    }
    EXPECT_GT(meanDifference(fromSvg, closed), 2.0);
}

TEST(AppLogo, WindowIconHasTheUsualSizes) {
    const QIcon icon = appLogoIcon();
    for (int side : {16, 32, 48, 256}) EXPECT_EQ(icon.pixmap(side).size(), QSize(side, side)) << side;
}

}  // namespace
}  // namespace qw
