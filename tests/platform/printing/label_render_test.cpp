/*
 * Checks the Code 128 encoder, the images drawn from it and the bits sent to the two printer
 * families. The encoder is tested from several sides: zbarimg scans rendered labels, a small
 * decoder here reads the symbol values back, and a shortest path search gives the fewest symbols a
 * text can need. The bit layouts are pinned with images holding a single dark pixel, so a wrong
 * row or column shows up directly in the expected bytes. The remaining tests cover scaling, the
 * spacing of parts and capital letters. The scan test needs zbarimg on PATH.
 */
#include "platform/printing/code128.h"
#include "platform/printing/label_render.h"

#include <QDir>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>

namespace qw {
namespace {

// What a scanner reads from a barcode image: white quiet zones are added around it, as the
// blank tape around a printed label gives them.
QString scanned(const QImage& barcode) {
    // The margins are 40 pixels at each side and 20 above and below. The opaque white page also
    // turns transparent parts of the barcode white.
    QImage page(barcode.width() + 80, barcode.height() + 40, QImage::Format_RGB32);
    page.fill(Qt::white);
    // The painter is a temporary that ends with this statement, so drawing is finished before the
    // page is saved.
    QPainter(&page).drawImage(40, 20, barcode);
    QTemporaryDir dir;
    const QString path = dir.filePath("code.png");
    // Failures come back as marker texts. They match none of the expected barcodes, so the failed
    // comparison itself names the cause.
    if (!page.save(path)) return QStringLiteral("<not saved>");
    QProcess zbar;
    // The order matters: first all symbologies are turned off, then Code 128 alone is turned on,
    // so a read as another kind of barcode cannot pass.
    zbar.start(QStringLiteral("zbarimg"), {"-q", "--raw", "-Sdisable", "-Scode128.enable", path});
    // Also false when the program could not be started, so the same marker covers that case.
    if (!zbar.waitForFinished(20000)) return QStringLiteral("<zbarimg hung>");
    QString out = QString::fromUtf8(zbar.readAllStandardOutput());
    // Removes just the one newline zbarimg adds, keeping the rest of the text as it was read.
    if (out.endsWith(QLatin1Char('\n'))) out.chop(1);
    return out;
}

TEST(LabelRenderTest, BarcodePartWidthFollowsTheTextLength) {
    // The widths fit 22 pixels per character plus 70 for DYMO and one and a half times that for
    // NIIMBOT, capped at 4000. For 13 characters that is 22 * 13 + 70 = 356 and 534. At 178
    // characters DYMO is still under the cap with 3986, and at 179 the formula would give 4008.
    struct Case {
        int characters;
        int dymo;
        int niimbot;
    } cases[] = {{13, 356, 534},    {1, 92, 138},      {2, 114, 171},    {178, 3986, 4000},
                 {117, 2644, 3966}, {179, 4000, 4000}, {400, 4000, 4000}};
    for (const Case& c : cases) {
        // Digits could be packed in pairs, yet the width must follow the number of characters and
        // not the number of symbols.
        const QString text(c.characters, QLatin1Char('7'));
        EXPECT_EQ(renderDymoBarcode(text).width(), c.dymo) << c.characters;
        EXPECT_EQ(renderNiimbotBarcode(text).width(), c.niimbot) << c.characters;
        EXPECT_EQ(renderDymoBarcode(text).height(), 32);
        EXPECT_EQ(renderNiimbotBarcode(text).height(), 96);
    }
}

TEST(LabelRenderTest, RenderedBarcodesScanBackToTheirText) {
    // A missing scanner fails the test instead of skipping it.
    ASSERT_FALSE(QStandardPaths::findExecutable("zbarimg").isEmpty()) << "zbar-tools is a test dependency";
    const char* texts[] = {"4006381333931", "12345678",       "123456789", "7",         "ABC-123",
                           "abc123XYZ",     "Shelf 12 / a-7", "x1234567y", "aBcD efGH", "K-00042~"};
    for (const char* t : texts) {
        const QString text = QString::fromLatin1(t);
        // The DYMO bars are on rows 1 to 30 of a transparent part; the label puts them on white.
        EXPECT_EQ(scanned(combineLabelParts({renderDymoBarcode(text)}, 32)), text) << "dymo " << t;
        EXPECT_EQ(scanned(renderNiimbotBarcode(text)), text) << "niimbot " << t;
        // Goes through the packed printer bits and back to an image, so a mistake in the bit order
        // would show here too. The barcode text must keep its lower case letters, unlike the label
        // text.
        EXPECT_EQ(scanned(renderDymoLabel(text, QString()).toImage()), text) << "dymo printed " << t;
    }
}

TEST(LabelRenderTest, CodeSetsAreMixedForTheFewestModules) {
    // A symbol is 11 modules wide and the stop pattern 13. For "123456789" the symbols are start
    // C, four pairs, a set change, the last digit and the check, which makes 8.
    struct Case {
        const char* text;
        int modules;
    } cases[] = {
        {"12345678", 6 * 11 + 13},                           // start C, four pairs, check
        {"123456789", 8 * 11 + 13},                          // one digit outside set C
        {"ab12345678", 9 * 11 + 13},                         // B, then C for the digits
        {"ABC", 5 * 11 + 13},        {"a\tb", 6 * 11 + 13},  // a shift for the tab, not two set changes
    };
    for (const Case& c : cases) {
        const auto symbol = encodeCode128(QByteArray(c.text));
        ASSERT_TRUE(symbol) << c.text;
        EXPECT_EQ(symbol->moduleCount(), c.modules) << c.text;
        // The bar and space widths must add up to the module count, so the drawn elements and the
        // reported size cannot drift apart.
        int sum = 0;
        for (int w : symbol->elements()) sum += w;
        EXPECT_EQ(sum, c.modules) << c.text;
    }
    // The two UTF-8 bytes of this letter lie above 127, outside sets A and B. The encoder returns
    // nothing for such text, and the renderer turns that into an exception.
    EXPECT_FALSE(encodeCode128(QStringLiteral("Ä").toUtf8()));
    EXPECT_THROW(renderDymoBarcode(QStringLiteral("Çay")), LabelRenderError);
}

// Reads symbol values back as a scanner does: start set, set changes, the one-symbol shift,
// digit pairs in set C, and the modulo-103 check. None for anything a scanner would refuse.
std::optional<QByteArray> decodeCode128(const std::vector<int>& values) {
    // The list starts with one of the three start values and ends with the check value; the stop
    // pattern is not part of it.
    if (values.size() < 2 || values[0] < 103 || values[0] > 105) return std::nullopt;
    // The start value counts once and each later one is multiplied by its position. For "12345678"
    // in set C: 105 + 1*12 + 2*34 + 3*56 + 4*78 = 665, and 665 % 103 = 47.
    int check = values[0];
    for (size_t i = 1; i + 1 < values.size(); ++i) check += int(i) * values[i];
    if (check % 103 != values.back()) return std::nullopt;
    int set = values[0] - 103;  // 0 A, 1 B, 2 C
    QByteArray out;
    // Set A puts the control characters after the first 64 values, so 73 is a tab there and the
    // letter i in set B.
    auto character = [](int inSet, int v) { return char(inSet == 0 ? (v < 64 ? v + 32 : v - 64) : v + 32); };
    for (size_t i = 1; i + 1 < values.size(); ++i) {
        const int v = values[i];
        // Rejects a start value in the middle and 102, a function character.
        if (v > 101) return std::nullopt;
        // Set C comes first because the values below 100 are digit pairs there, including 96 to
        // 99, which have other meanings in sets A and B. The padding keeps the leading zero of a
        // pair such as 07.
        if (set == 2) {
            if (v < 100)
                out += QByteArray::number(v).rightJustified(2, '0');
            else
                set = v == 100 ? 1 : 0;  // 101 is code A in set C
            continue;
        }
        if (v < 96)
            out += character(set, v);
        else if (v == 98) {
            // A shift must be followed by a character. If the next value is the last one, it is
            // the check and there is nothing to shift.
            if (i + 2 >= values.size() || values[i + 1] > 95) return std::nullopt;
            // Reads one value from the other set and steps past it, while the current set stays as
            // it was.
            out += character(1 - set, values[++i]);
        } else if (v == 99)
            set = 2;
        else if (v == 100 && set == 0)
            set = 1;
        else if (v == 101 && set == 1)
            set = 0;
        else
            return std::nullopt;  // a function character: nothing of ours uses them
    }
    return out;
}

TEST(LabelRenderTest, EveryEncodedTextReadsBackWithinTheShortestLength) {
    // Runs of digits of every length between letters, both cases and control characters, so
    // each set change, shift and odd digit run is met many times.
    quint32 seed = 12345;
    // A fixed seed makes a failing text come up again on the next run. The upper bits are used
    // because the low bits of such a generator repeat after short cycles.
    auto next = [&seed](quint32 n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    for (int round = 0; round < 3000; ++round) {
        QByteArray text;
        // A lower limit rather than the exact length: a run of up to seven digits may be added
        // last, so a text can reach 30 bytes.
        const int length = int(next(24)) + 1;
        while (text.size() < length) {
            switch (next(5)) {
            case 0: text += QByteArray(int(next(7)) + 1, char('0' + next(10))); break;
            case 1: text += char('A' + next(26)); break;
            case 2: text += char('a' + next(26)); break;
            case 3: text += char(next(32)); break;
            default: text += char(32 + next(96)); break;
            }
        }
        const auto symbol = encodeCode128(text);
        // Messages show the text as hex because it may hold control characters, including a zero
        // byte.
        ASSERT_TRUE(symbol) << text.toHex().toStdString();
        EXPECT_EQ(decodeCode128(symbol->values), std::optional<QByteArray>(text)) << text.toHex().toStdString();
        // Never longer than one symbol per byte plus a set change before each byte.
        EXPECT_LE(symbol->values.size(), size_t(2 * text.size() + 2)) << text.toHex().toStdString();
    }
}

// The fewest symbols any valid Code 128 encoding of `text` needs, start and check included:
// a shortest path over (position, code set) with set changes, the A/B shift and digit pairs.
int fewestCode128Symbols(const QByteArray& text) {
    const int n = int(text.size());
    // Stands for unreachable. It is larger than any real count here, yet small enough that adding
    // steps to it does not overflow an int.
    constexpr int kFar = 1 << 20;
    // Entry i holds the fewest symbols that encode the first i bytes and leave set A, B or C
    // active, in that order.
    std::vector<std::array<int, 3>> dist(size_t(n) + 1, {kFar, kFar, kFar});
    dist[0] = {1, 1, 1};  // the start character picks the set
    // Set A covers bytes 0 to 95 and set B 32 to 127. Set C takes digit pairs only and has its own
    // step below.
    auto inSet = [](int set, int c) { return set == 0 ? c < 96 : c >= 32; };
    for (int i = 0; i <= n; ++i) {
        auto& d = dist[size_t(i)];
        for (int round = 0; round < 2; ++round)  // a set change may follow another
            for (int s = 0; s < 3; ++s)
                for (int t = 0; t < 3; ++t) d[size_t(t)] = std::min(d[size_t(t)], d[size_t(s)] + 1);
        if (i == n) break;
        const int c = uchar(text[i]);
        for (int s = 0; s < 2; ++s) {
            // One symbol if the byte is in the active set, two with a shift, which does not change
            // the set. For "a\tb" this gives start, a, shift, tab, b and the check, 6 in total.
            const int step = inSet(s, c) ? 1 : inSet(1 - s, c) ? 2 : kFar;
            dist[size_t(i) + 1][size_t(s)] = std::min(dist[size_t(i) + 1][size_t(s)], d[size_t(s)] + step);
        }
        // A pair moves two bytes on for one symbol, but only from set C. The bound keeps i + 2
        // within the table.
        if (i + 1 < n && std::isdigit(c) && std::isdigit(uchar(text[i + 1])))
            dist[size_t(i) + 2][2] = std::min(dist[size_t(i) + 2][2], d[2] + 1);
    }
    // Whichever set is active at the end will do; the added one is the check symbol.
    return *std::min_element(dist[size_t(n)].begin(), dist[size_t(n)].end()) + 1;
}

TEST(LabelRenderTest, EncodingsAreNeverLongerThanNeeded) {
    // Every text of up to six characters over digits, both cases and a control character.
    const QByteArray alphabet("12aA\t");
    // The empty text is the seed from which the one character texts grow, and it is skipped in the
    // check below.
    QList<QByteArray> texts{QByteArray()};
    for (int length = 1; length <= 6; ++length) {
        // Collected apart from the main list, which is being walked at the same time and must not
        // grow until the loop is done.
        QList<QByteArray> longer;
        for (const QByteArray& t : texts)
            if (t.size() == length - 1)
                for (char c : alphabet) longer << t + c;
        texts += longer;
    }
    int checked = 0;
    for (const QByteArray& text : texts) {
        if (text.isEmpty()) continue;
        const auto symbol = encodeCode128(text);
        ASSERT_TRUE(symbol) << text.toHex().toStdString();
        EXPECT_EQ(int(symbol->values.size()), fewestCode128Symbols(text)) << text.toHex().toStdString();
        ++checked;
    }
    // Confirms that the generator produced the full set, 19530 texts, so the loop cannot pass by
    // checking too few.
    EXPECT_EQ(checked, 5 + 25 + 125 + 625 + 3125 + 15625);
}

TEST(LabelRenderTest, NothingToPrintFails) {
    // A missing barcode, an empty one and one of spaces are treated alike. The label text likewise
    // counts as absent when it holds only white space.
    struct Case {
        std::optional<QString> barcode;
        QString label;
    } cases[] = {{std::nullopt, QString()}, {QStringLiteral("   "), QStringLiteral("  \n ")}, {QString(), QString()}};
    for (const Case& c : cases) {
        for (int family = 0; family < 2; ++family) {
            try {
                if (family == 0)
                    renderDymoLabel(c.barcode, c.label);
                else
                    renderNiimbotLabel(c.barcode, c.label);
                // Reached only when the renderer returned instead of throwing.
                ADD_FAILURE() << "rendered " << family;
            } catch (const LabelRenderError& e) {
                EXPECT_EQ(e.toString(), QStringLiteral("Etikette basılacak içerik yok."));
            }
        }
    }
}

// The other pixels are fully transparent, which counts as not dark.
QImage oneDark(int width, int height, int x, int y, QRgb colour) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    image.setPixel(x, y, colour);
    return image;
}

TEST(LabelRenderTest, DymoLineBitsFollowTheDarkPixelRule) {
    // A pixel is dark when its alpha is above 40 and the mean of its colours is below 128; 127,
    // 127, 128 has the whole-number mean 127 and still counts. Row r sets bit 30 - r of a 32-bit
    // value stored low byte first: row 7 gives bit 23, the top bit of the third byte, 00008000.
    // Row 31 has no bit at all.
    struct Case {
        int row;
        QRgb colour;
        QByteArray firstLine;
    } cases[] = {
        {0, qRgba(0, 0, 0, 41), QByteArray::fromHex("00000040")},
        {0, qRgba(0, 0, 0, 40), QByteArray::fromHex("00000000")},
        {30, qRgba(0, 0, 0, 255), QByteArray::fromHex("01000000")},
        {31, qRgba(0, 0, 0, 255), QByteArray::fromHex("00000000")},
        {7, qRgba(127, 127, 128, 255), QByteArray::fromHex("00008000")},  // mean 127
        {7, qRgba(128, 128, 128, 255), QByteArray::fromHex("00000000")},
        {7, qRgba(255, 255, 255, 255), QByteArray::fromHex("00000000")},
    };
    for (const Case& c : cases) {
        const LabelBitmap b = dymoLabelBitmap(oneDark(3, 32, 0, c.row, c.colour));
        EXPECT_EQ(b.lineCount, 3);
        ASSERT_EQ(b.lines.size(), 12);
        EXPECT_EQ(b.lines.left(4).toHex().toStdString(), c.firstLine.toHex().toStdString())
            << c.row << " " << qAlpha(c.colour);
        // Each column of the image is one line of four bytes, so the two columns without ink stay
        // zero.
        EXPECT_EQ(b.lines.mid(4), QByteArray(8, '\0'));
    }
}

TEST(LabelRenderTest, NiimbotBlocksCarryColumnCountsAndBits) {
    // A block is the column number high byte first, three counts of dark dots, 01, and 12 bytes of
    // dots with the bottom row first. Row 40 is 55 dots from the bottom: byte 55 / 8 = 6, and the
    // last bit of that byte, 01. Each count covers four of the 12 bytes, so this dot is in the
    // second count. Column 258 shows up as 0102.
    struct Case {
        int column;
        int row;
        QByteArray block;
    } cases[] = {
        {0, 0,
         QByteArray::fromHex("0000"
                             "000001"
                             "01"
                             "0000000000000000000000"
                             "01")},
        {0, 95,
         QByteArray::fromHex("0000"
                             "010000"
                             "01"
                             "80"
                             "0000000000000000000000")},
        {258, 40,
         QByteArray::fromHex("0102"
                             "000100"
                             "01"
                             "000000000000"
                             "01"
                             "0000000000")},
    };
    for (const Case& c : cases) {
        const QList<QByteArray> blocks = niimbotLineData(oneDark(300, 96, c.column, c.row, qRgb(0, 0, 0)));
        ASSERT_EQ(blocks.size(), 300);
        EXPECT_EQ(blocks[c.column].toHex().toStdString(), c.block.toHex().toStdString()) << c.column << "," << c.row;
        // A column without ink still gets a block, with zero counts and zero dots.
        const int other = c.column == 0 ? 1 : 0;
        EXPECT_EQ(blocks[other].mid(2).toHex().toStdString(),
                  QByteArray::fromHex("00000001").append(12, '\0').toHex().toStdString());
    }
}

TEST(LabelRenderTest, DymoInkIsScaledToThirtyRows) {
    QImage painted(140, 90, QImage::Format_ARGB32);
    painted.fill(Qt::transparent);
    // The ink is 100 by 50 pixels. Brought to 30 rows it shrinks by 0.6 to 60 columns, and the
    // empty margins around it are dropped. One blank row is left above and one below in the 32 row
    // part.
    QPainter(&painted).fillRect(QRect(17, 20, 100, 50), Qt::black);
    const QImage part = fitDymoInk(painted);
    EXPECT_EQ(part.size(), QSize(60, 32));
    const auto ink = inkBounds(part);
    ASSERT_TRUE(ink);
    EXPECT_EQ(*ink, QRect(0, 1, 60, 30));
    // Nothing dark: the painted image stays as it is.
    QImage blank(30, 20, QImage::Format_ARGB32);
    // Alpha 40 is just under the limit for a dark pixel, so this image has no ink to measure or
    // scale.
    blank.fill(qRgba(0, 0, 0, 40));
    EXPECT_FALSE(inkBounds(blank));
    EXPECT_EQ(fitDymoInk(blank).size(), QSize(30, 20));
}

TEST(LabelRenderTest, PartsSitFourFromTheEdgesAndTenApart) {
    QImage a(20, 40, QImage::Format_ARGB32), b(30, 10, QImage::Format_ARGB32);
    a.fill(Qt::black);
    b.fill(Qt::black);
    const QImage combined = combineLabelParts({a, b}, 32);
    // Four at each end and ten between the parts: 4 + 20 + 10 + 30 + 4 = 68.
    ASSERT_EQ(combined.size(), QSize(20 + 30 + 20 - 2, 32));
    QString columns;
    // Row 5 crosses both parts, as the shorter one is ten rows high and sits at the top.
    for (int x = 0; x < combined.width(); ++x) columns += isDarkPixel(combined.pixel(x, 5)) ? '#' : '.';
    EXPECT_EQ(columns, QString(4, '.') + QString(20, '#') + QString(10, '.') + QString(30, '#') + QString(4, '.'));
    // The taller part is cut at the bottom; the image background is white.
    EXPECT_TRUE(isDarkPixel(combined.pixel(4, 31)));
    // Column 40 belongs to the shorter part, which covers columns 34 to 63, but row 20 is below
    // its end.
    EXPECT_EQ(combined.pixel(40, 20), qRgb(255, 255, 255));
}

TEST(LabelRenderTest, LabelsPutBarcodeThenCapitalText) {
    const QImage niimbot = renderNiimbotLabel(QStringLiteral("42"), QString());
    // The two character barcode is 171 wide, and the margins of 4 on each side make it 179.
    EXPECT_EQ(niimbot.size(), QSize(179, 96));
    EXPECT_EQ(niimbotLineData(niimbot).size(), 179);

    // Lower case Turkish letters print as their capitals.
    EXPECT_EQ(renderDymoLabel(std::nullopt, QStringLiteral(" çşı ")).lines,
              renderDymoLabel(std::nullopt, QStringLiteral("ÇŞI")).lines);
    // The dotted and the dotless capital must give different bits. Otherwise the comparison above
    // could also pass with a font that draws them alike.
    EXPECT_NE(renderDymoLabel(std::nullopt, QStringLiteral("ÇŞI")).lines,
              renderDymoLabel(std::nullopt, QStringLiteral("ÇŞİ")).lines);
    EXPECT_EQ(renderNiimbotLabel(std::nullopt, QStringLiteral("çşı")),
              renderNiimbotLabel(std::nullopt, QStringLiteral("ÇŞI")));

    const QImage text = renderDymoText(QStringLiteral("VIDA"));
    const LabelBitmap both = renderDymoLabel(QStringLiteral("4006381333931"), QStringLiteral("vida"));
    // The 18 extra lines are the two margins of 4 and the gap of 10 between barcode and text.
    EXPECT_EQ(both.lineCount, 356 + text.width() + 18);
    EXPECT_EQ(both.lines.size(), both.lineCount * 4);
    // The fourth byte of a line holds bits 24 to 31, and the rows only reach bit 30.
    for (int i = 0; i < both.lineCount; ++i) EXPECT_EQ(uchar(both.lines[i * 4 + 3]) & 0x80, 0) << "bit 31, line " << i;
    // Text ink fills rows 1 to 30 of the DYMO part.
    const auto ink = inkBounds(text);
    ASSERT_TRUE(ink);
    EXPECT_EQ(ink->top(), 1);
    EXPECT_EQ(ink->bottom(), 30);
}

}  // namespace
}  // namespace qw
