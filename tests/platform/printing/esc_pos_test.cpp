#include "platform/printing/esc_pos.h"

#include <gtest/gtest.h>

namespace qw {
namespace {

QByteArray hex(const char* text) { return QByteArray::fromHex(text); }

RasterBitmap blank(int width, int rows) {
    RasterBitmap b;
    b.width = width;
    b.rows = rows;
    b.bytesPerRow = RasterBitmap::bytesPerRowFor(width);
    b.bits = QByteArray(rows * b.bytesPerRow, '\0');
    return b;
}

PrinterProfile profile(int band = 128, PrinterCutter cut = PrinterCutter::tam, int pin = 0, int t1 = 60, int t2 = 120) {
    PrinterProfile p;
    p.band = band;
    p.cutter = cut;
    p.pin = pin;
    p.t1 = t1;
    p.t2 = t2;
    return p;
}

TEST(EscPosCommands, BytesWithClampedParameters) {
    struct Case {
        const char* what;
        QByteArray got;
        const char* bytes;
    };
    const Case cases[] = {
        {"init", escPosInit(), "1b40 1b6100"},
        {"align centre", escPosAlign(1), "1b6101"},
        {"align 7", escPosAlign(7), "1b6102"},
        {"align -1", escPosAlign(-1), "1b6100"},
        {"feed 300", escPosFeed(300), "1b64ff"},
        {"cut none", escPosCut(PrinterCutter::yok), ""},
        {"cut partial", escPosCut(PrinterCutter::yarim), "1b6403 1d564200"},
        {"cut full", escPosCut(PrinterCutter::tam), "1b6403 1d564100"},
        {"kick defaults", escPosDrawerKick(profile()), "1b70 00 3c 78"},
        {"kick pin 2, t1 300", escPosDrawerKick(profile(128, PrinterCutter::tam, 2, 300, 120)), "1b70 01 ff 78"},
        {"kick pin -1, t2 -5", escPosDrawerKick(profile(128, PrinterCutter::tam, -1, 60, -5)), "1b70 00 3c 00"},
        {"trailer no cutter, kick", escPosTrailer(profile(128, PrinterCutter::yok, 1, 25, 250), true),
         "1b6406 1b70 01 19 fa"},
        {"trailer full cut, no kick", escPosTrailer(profile(), false), "1b6402 1b6403 1d564100"},
        {"trailer partial cut, kick", escPosTrailer(profile(128, PrinterCutter::yarim), true),
         "1b6402 1b6403 1d564200 1b70 00 3c 78"},
        {"paper status", escPosStatusQuery(), "100404"},
        {"printer status", escPosPrinterStatusQuery(), "100401"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got.toHex(' '), hex(c.bytes).toHex(' ')) << c.what;
}

// The rows of each GS v 0 band as the printer reads them from its header.
QList<int> bandRows(const QList<QByteArray>& bands, int bytesPerRow) {
    QList<int> rows;
    for (const QByteArray& b : bands) {
        EXPECT_EQ(b.left(4), hex("1d763000"));
        const int x = uchar(b[4]) | uchar(b[5]) << 8;
        const int y = uchar(b[6]) | uchar(b[7]) << 8;
        EXPECT_EQ(x, bytesPerRow);
        EXPECT_EQ(b.size(), 8 + x * y) << "header and payload agree";
        rows << y;
    }
    return rows;
}

TEST(EscPosRaster, BandSplitting) {
    struct Case {
        int rows;
        int band;
        QList<int> expected;
    };
    const Case cases[] = {
        {300, 128, {128, 128, 44}},      {256, 128, {128, 128}}, {3, 0, {1, 1, 1}}, {2, -7, {1, 1}},
        {9000, 5000, {4095, 4095, 810}}, {0, 128, {}},
    };
    for (const Case& c : cases) {
        const RasterBitmap b = blank(576, c.rows);
        EXPECT_EQ(bandRows(escPosRasterBands(b, profile(c.band)), 72), c.expected)
            << c.rows << " rows, band " << c.band;
    }
    const QList<QByteArray> three = escPosRasterBands(blank(576, 300), profile());
    ASSERT_EQ(three.size(), 3);
    EXPECT_EQ(three[0].mid(4, 4), hex("48008000"));
    EXPECT_EQ(three[1].mid(4, 4), hex("48008000"));
    EXPECT_EQ(three[2].mid(4, 4), hex("48002c00"));
}

TEST(EscPosRaster, BandsCarryTheRowsInOrder) {
    // Row r has its first byte set to r, so a band that starts at the wrong row shows.
    RasterBitmap b = blank(16, 5);
    for (int r = 0; r < 5; ++r) b.bits[r * 2] = char(r + 1);
    QByteArray payload;
    for (const QByteArray& band : escPosRasterBands(b, profile(2))) payload += band.mid(8);
    EXPECT_EQ(payload, b.bits);
}

TEST(EscPosRaster, ImageToDots) {
    // 577 wide: 73 bytes a row, the last holding one dot and 7 padding bits.
    QImage image(577, 2, QImage::Format_RGBA8888);
    image.fill(Qt::black);
    const RasterBitmap wide = RasterBitmap::fromImage(image);
    EXPECT_EQ(wide.bytesPerRow, 73);
    EXPECT_EQ(uchar(wide.bits[72]), 0x80);
    EXPECT_EQ(uchar(wide.bits[71]), 0xFF);
    EXPECT_EQ(escPosRasterBand(wide).mid(4, 4), hex("49000200"));
    EXPECT_EQ(escPosRasterBand(RasterBitmap::fromImage(QImage(576, 1, QImage::Format_RGBA8888))).mid(4, 2),
              hex("4800"));

    struct Px {
        QColor colour;
        bool black;
    };
    const Px pixels[] = {
        {QColor(0, 0, 0, 0), false},         // transparent black is paper
        {QColor(0, 0, 0, 255), true},        //
        {QColor(128, 128, 128), false},      // luminance exactly 128
        {QColor(127, 127, 127), true},       //
        {QColor(255, 0, 0), true},           // 76.2
        {QColor(0, 255, 0), false},          // 149.7
        {QColor(0, 0, 255), true},           // 29.1
        {QColor(255, 255, 255, 10), false},  // faint but white
    };
    QImage row(int(std::size(pixels)), 1, QImage::Format_RGBA8888);
    for (int x = 0; x < row.width(); ++x) row.setPixelColor(x, 0, pixels[x].colour);
    const RasterBitmap dots = RasterBitmap::fromImage(row);
    for (int x = 0; x < row.width(); ++x) EXPECT_EQ(dots.dot(x, 0), pixels[x].black) << "pixel " << x;
    EXPECT_EQ(dots.bits.size(), 1);
}

TEST(EscPosStatus, RepliesAndTheirMeaning) {
    struct Case {
        std::optional<quint8> reply;
        PrintOutcome outcome;
        bool paperOut;
    };
    const Case cases[] = {
        {0x12, PrintOutcome::basildi, false},
        {0x1E, PrintOutcome::kagitAzaldi, false},
        {0x72, PrintOutcome::kagitYok, true},
        {0x7E, PrintOutcome::kagitYok, true},
        {0x00, PrintOutcome::gonderildi, false},
        {0xF2, PrintOutcome::gonderildi, false},
        {0x13, PrintOutcome::gonderildi, false},
        {0x32, PrintOutcome::basildi, false},
        {std::nullopt, PrintOutcome::gonderildi, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(classifyPaperStatus(c.reply), c.outcome) << int(c.reply.value_or(-1));
        EXPECT_EQ(isPaperOut(c.reply), c.paperOut) << int(c.reply.value_or(-1));
    }
    EXPECT_EQ(firstStatusByte(hex("00ff7213")), quint8(0x72));
    EXPECT_EQ(firstStatusByte(hex("0001")), std::nullopt);
    EXPECT_EQ(firstStatusByte({}), std::nullopt);
}

}  // namespace
}  // namespace qw
