#include "platform/printing/receipt_raster.h"
#include "printing_fixture.h"

#include <gtest/gtest.h>

namespace qw {
namespace {

using ReceiptRasterTest = testing::PrintingFixture;

int blackDots(const RasterBitmap& b, int row) {
    int n = 0;
    for (int x = 0; x < b.width; ++x) n += b.dot(x, row) ? 1 : 0;
    return n;
}

TEST_F(ReceiptRasterTest, RollPageIsScaledToThePrinterDots) {
    const QByteArray pdf = testing::makeReceiptPdf({QSizeF(80, 120)});
    for (int dots : {576, 384}) {
        const auto bitmap = ReceiptRaster::render(pdf, dots);
        ASSERT_TRUE(bitmap) << logLines.join('\n').toStdString();
        EXPECT_EQ(bitmap->width, dots);
        EXPECT_EQ(bitmap->bytesPerRow, (dots + 7) / 8);
        // 80 x 120 mm keeps its shape.
        EXPECT_NEAR(bitmap->rows, dots * 1.5, 1.0);
        EXPECT_EQ(bitmap->bits.size(), bitmap->rows * bitmap->bytesPerRow);
        // The bar over the top third is solid, the paper below the text is blank.
        // (the page edge may fall inside the last pixel column).
        EXPECT_GE(blackDots(*bitmap, bitmap->rows / 6), dots - 1);
        EXPECT_EQ(blackDots(*bitmap, bitmap->rows - 2), 0);
    }
    EXPECT_TRUE(logLines.isEmpty());
}

TEST_F(ReceiptRasterTest, PagesStackOnWhiteAtTheLeftEdge) {
    QImage narrow(600, 10, QImage::Format_RGBA8888);
    narrow.fill(Qt::black);
    QImage wide(640, 20, QImage::Format_RGBA8888);
    wide.fill(Qt::transparent);
    wide.setPixelColor(639, 19, Qt::black);
    const QImage stacked = ReceiptRaster::stackPages({narrow, wide});
    EXPECT_EQ(stacked.size(), QSize(640, 30));
    EXPECT_EQ(stacked.pixelColor(599, 9), QColor(Qt::black));
    EXPECT_EQ(stacked.pixelColor(600, 9), QColor(Qt::white)) << "right of the narrow page";
    EXPECT_EQ(stacked.pixelColor(0, 10), QColor(Qt::white)) << "a transparent page shows the white";
    EXPECT_EQ(stacked.pixelColor(639, 29), QColor(Qt::black));
    EXPECT_EQ(ReceiptRaster::stackPages({wide}), wide);

    // Through the PDF: two roll pages of different width make one bitmap as tall as both.
    const auto bitmap = ReceiptRaster::render(testing::makeReceiptPdf({QSizeF(75, 60), QSizeF(80, 60)}), 640);
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->width, 640);
    EXPECT_NEAR(bitmap->rows, 2 * 60 / 25.4 * 203, 3.0);
}

TEST_F(ReceiptRasterTest, AreaAveragingKeepsTheShareOfInk) {
    // Alternate black and white columns halve to mid grey (white: 127.5 rounds up), so they
    // print as paper; a solid block keeps its edges.
    QImage stripes(8, 4, QImage::Format_RGBA8888);
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 4; ++y) stripes.setPixelColor(x, y, x % 2 ? Qt::white : Qt::black);
    const QImage half = ReceiptRaster::resizeToWidth(stripes, 4);
    EXPECT_EQ(half.size(), QSize(4, 2));
    EXPECT_EQ(half.pixelColor(1, 1).red(), 128);

    QImage block(6, 3, QImage::Format_RGBA8888);
    block.fill(Qt::white);
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 3; ++y) block.setPixelColor(x, y, Qt::black);
    const QImage third = ReceiptRaster::resizeToWidth(block, 4);
    EXPECT_EQ(third.size(), QSize(4, 2));
    EXPECT_EQ(third.pixelColor(0, 0).red(), 0);
    EXPECT_EQ(third.pixelColor(1, 0).red(), 0);
    EXPECT_EQ(third.pixelColor(2, 0).red(), 255);
    EXPECT_EQ(ReceiptRaster::resizeToWidth(block, 6), block) << "already at width: untouched";
}

TEST_F(ReceiptRasterTest, BytesThatAreNotAPdfGiveNothingAndALine) {
    for (const QByteArray& bad : {QByteArray("receipt.txt: 2 x key"), QByteArray()}) {
        logLines.clear();
        EXPECT_FALSE(ReceiptRaster::render(bad, 576));
        const QStringList lines = logged("[ReceiptRaster] raster başarısız: ");
        EXPECT_EQ(lines.size(), 1) << logLines.join('\n').toStdString();
    }
}

}  // namespace
}  // namespace qw
