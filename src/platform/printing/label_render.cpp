/*
 * Turns a barcode text and an item name into the column data a label printer takes. labelParts
 * renders one or two images with the renderers of one printer family, and combineLabelParts lays
 * them left to right on a white strip. The strip is then read one column at a time, by
 * dymoLabelBitmap into 32-bit words or by niimbotLineData into 18-byte blocks. renderDymoLabel
 * goes all the way to packed words, while renderNiimbotLabel stops at the strip and leaves
 * niimbotLineData as a separate step. Both packers and inkBounds let isDarkPixel alone decide what
 * counts as ink.
 */
#include "platform/printing/label_render.h"

#include "platform/printing/code128.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

namespace qw {

using namespace label_render;

namespace {

struct TextStyle {
    int pixelSize;
    double letterSpacing;
};
constexpr TextStyle kDymoText{90, 18};
constexpr TextStyle kNiimbotText{240, 0};

// Gives 32-bit pixels with colour not multiplied by alpha; inkBounds needs that layout to read
// scan lines as QRgb.
QImage argb(const QImage& image) {
    return image.format() == QImage::Format_ARGB32 ? image : image.convertToFormat(QImage::Format_ARGB32);
}

int roundHalfAway(double v) { return int(std::lround(v)); }

// Stretches the symbol over the full width, so a module may be a fraction of a pixel. The elements
// are widths in modules, alternately bar and space, starting with a bar.
QImage barcodeImage(const QString& text, int width, int height, int top, int barHeight, bool whiteGround) {
    const std::optional<Code128Symbol> symbol = encodeCode128(text.toUtf8());
    if (!symbol) throw LabelRenderError(QStringLiteral("Code 128 bu metni kodlayamaz: ") + text);
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(whiteGround ? Qt::white : Qt::transparent);
    const double module = double(width) / symbol->moduleCount();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    int at = 0;
    bool bar = true;
    for (int w : symbol->elements()) {
        if (bar) {
            // Whole-pixel edges keep every bar crisp however the module width falls.
            const int x0 = roundHalfAway(at * module), x1 = roundHalfAway((at + w) * module);
            // Both edges are rounded from the running module position, so rounding errors do not
            // add up. With 2.5 pixels per module, a one-module bar at module 3 runs from 7.5,
            // rounded to 8, up to 10.
            p.fillRect(QRect(x0, top, x1 - x0, barHeight), Qt::black);
        }
        at += w;
        bar = !bar;
    }
    return image;
}

QFont labelFont(const TextStyle& style) {
    QFont font;
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(style.pixelSize);
    font.setWeight(QFont::ExtraBold);
    if (style.letterSpacing > 0) font.setLetterSpacing(QFont::AbsoluteSpacing, style.letterSpacing);
    return font;
}

// The text painted black at (4, 4) on a transparent image 8 larger than its box; each line is
// exactly one font size high.
QImage paintText(const QString& text, const TextStyle& style) {
    const QFont font = labelFont(style);
    const QFontMetricsF metrics(font);
    const QStringList lines = text.split(QLatin1Char('\n'));
    double width = 0;
    for (const QString& line : lines) width = std::max(width, metrics.horizontalAdvance(line));
    const double lineHeight = style.pixelSize;
    const int w = int(std::ceil(width)), h = int(std::ceil(lineHeight * lines.size()));
    QImage image(w + 2 * kEdge, h + 2 * kEdge, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setFont(font);
    p.setPen(Qt::black);
    // The glyph box is squeezed to the line height, the baseline kept in the same proportion.
    const double natural = metrics.ascent() + metrics.descent();
    // With ascent 100, descent 25 and a 90-pixel line the baseline sits at 100 * 90 / 125 = 72. A
    // font reporting no height would divide by zero, hence the fallback.
    const double baseline = natural > 0 ? metrics.ascent() * lineHeight / natural : lineHeight;
    for (int i = 0; i < lines.size(); ++i) p.drawText(QPointF(kEdge, kEdge + i * lineHeight + baseline), lines[i]);
    return image;
}

// The barcode comes first when both are present. Blank texts are skipped after trimming, and two
// blanks throw, so the result holds at least one part.
QList<QImage> labelParts(const std::optional<QString>& barcode, const QString& label,
                         QImage (*renderBarcode)(const QString&), QImage (*renderText)(const QString&)) {
    QList<QImage> parts;
    if (barcode && !barcode->trimmed().isEmpty()) parts << renderBarcode(barcode->trimmed());
    if (!label.trimmed().isEmpty()) parts << renderText(label.trimmed().toUpper());
    if (parts.isEmpty()) throw LabelRenderError(QStringLiteral("Etikette basılacak içerik yok."));
    return parts;
}

}  // namespace

QImage LabelBitmap::toImage() const {
    QImage image(std::max(lineCount, 1), kDymoHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    // Stops at lineCount or at the last complete group of four bytes, whichever comes first.
    for (int x = 0; x < lineCount && x * 4 + 3 < lines.size(); ++x) {
        quint32 line = 0;
        for (int i = 0; i < 4; ++i) line |= quint32(uchar(lines[x * 4 + i])) << (8 * i);
        for (int y = 0; y < 31; ++y)
            if (line & (1u << (30 - y))) image.setPixel(x, y, qRgb(0, 0, 0));
    }
    return image;
}

// Alpha matters because fully transparent pixels read as black: without that test an unpainted
// background would print.
bool isDarkPixel(QRgb px) { return qAlpha(px) > 40 && (qRed(px) + qGreen(px) + qBlue(px)) / 3 < 128; }

// Code 128 takes 11 modules per character plus 35 for start, check and stop when each character
// needs one symbol. Ten characters make 145 modules and 22 * 10 + 70 = 290 dots, two per module;
// the NIIMBOT formula gives three.
int dymoBarcodeWidth(int n) { return std::clamp(22 * n + 70, 80, 4000); }
int niimbotBarcodeWidth(int n) { return std::clamp(33 * n + 105, 120, 4000); }

QImage renderDymoBarcode(const QString& text) {
    return barcodeImage(text, dymoBarcodeWidth(int(text.size())), kDymoHeight, 1, 30, false);
}

QImage renderNiimbotBarcode(const QString& text) {
    return barcodeImage(text, niimbotBarcodeWidth(int(text.size())), kNiimbotHeight, 0, kNiimbotHeight, true);
}

// The corners are inclusive, so a single dark pixel gives a 1 by 1 box. right stays -1 when
// nothing is dark.
std::optional<QRect> inkBounds(const QImage& image) {
    const QImage img = argb(image);
    int left = img.width(), top = img.height(), right = -1, bottom = -1;
    for (int y = 0; y < img.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if (isDarkPixel(row[x])) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    }
    if (right < 0) return std::nullopt;
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

// Keeps the proportions of the ink: a box 300 wide and 60 high becomes 150 by 30. Without ink
// there is nothing to scale, and the input comes back at its own height.
QImage fitDymoInk(const QImage& painted) {
    const std::optional<QRect> ink = inkBounds(painted);
    if (!ink) return painted;
    const int e = std::max(1, roundHalfAway(ink->width() * 30.0 / ink->height()));
    QImage part(e, kDymoHeight, QImage::Format_ARGB32);
    part.fill(Qt::transparent);
    QPainter p(&part);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRect(0, 1, e, 30), painted, *ink);
    return part;
}

QImage renderDymoText(const QString& text) { return fitDymoInk(paintText(text, kDymoText)); }

QImage renderNiimbotText(const QString& text) {
    const QImage painted = paintText(text, kNiimbotText);
    // Scales the whole painted image, margins included, unlike the DYMO text. One line is 240 + 8
    // = 248 high, so a width of 508 becomes 197.
    const int e = std::clamp(roundHalfAway(painted.width() * double(kNiimbotHeight) / painted.height()), 1, 100000);
    QImage part(e, kNiimbotHeight, QImage::Format_ARGB32);
    part.fill(Qt::white);
    QPainter p(&part);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRect(0, 0, e, kNiimbotHeight), painted);
    return part;
}

QImage combineLabelParts(const QList<QImage>& parts, int height) {
    // Starts at two edges minus one gap, 8 - 10, because the loop adds a gap after the last part
    // too. Parts of 100 and 50 give -2 + 110 + 60 = 168, which is 4 + 100 + 10 + 50 + 4.
    int width = -2;
    for (const QImage& part : parts) width += part.width() + kPartGap;
    QImage image(std::max(width, 1), height, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    int x = kEdge;
    for (const QImage& part : parts) {
        p.drawImage(QPoint(x, 0), part);
        x += part.width() + kPartGap;
    }
    return image;
}

LabelBitmap dymoLabelBitmap(const QImage& image) {
    const QImage img = argb(image);
    LabelBitmap out;
    out.lineCount = img.width();
    out.lines.reserve(qsizetype(out.lineCount) * 4);
    const int rows = std::min(img.height(), 31);
    for (int x = 0; x < img.width(); ++x) {
        quint32 line = 0;
        // Row 0 lands in bit 30, and bit 31 stays clear. A bar over rows 1 to 30 gives 0x3FFFFFFF,
        // stored as FF FF FF 3F.
        for (int y = 0; y < rows; ++y)
            if (isDarkPixel(img.pixel(x, y))) line |= 1u << (30 - y);
        for (int i = 0; i < 4; ++i) out.lines.append(char((line >> (8 * i)) & 0xFF));
    }
    return out;
}

// A block is the column number, high byte first, three ink counts, a 1 and twelve bytes of dots.
// Column 300 starts with 01 2C. The dots run upwards: row 95 is the top bit of the first byte, row
// 0 the lowest bit of the last.
QList<QByteArray> niimbotLineData(const QImage& image) {
    const QImage img = argb(image);
    const int rows = std::min(img.height(), kNiimbotHeight);
    QList<QByteArray> out;
    out.reserve(img.width());
    for (int x = 0; x < img.width(); ++x) {
        std::array<uchar, 12> line{};
        for (int y = 0; y < rows; ++y)
            if (isDarkPixel(img.pixel(x, y))) line[size_t(11 - y / 8)] |= uchar(1u << (y % 8));
        QByteArray block;
        block.reserve(18);
        block.append(char(x >> 8)).append(char(x & 0xFF));
        // Each count covers four bytes, 32 dots at most; the first one is for rows 64 to 95.
        for (int third = 0; third < 3; ++third) {
            int count = 0;
            for (int i = 0; i < 4; ++i) count += std::popcount(unsigned(line[size_t(third * 4 + i)]));
            block.append(char(std::min(count, 255)));
        }
        block.append(char(1));
        block.append(reinterpret_cast<const char*>(line.data()), 12);
        out << block;
    }
    return out;
}

LabelBitmap renderDymoLabel(const std::optional<QString>& barcode, const QString& label) {
    return dymoLabelBitmap(
        combineLabelParts(labelParts(barcode, label, renderDymoBarcode, renderDymoText), kDymoHeight));
}

QImage renderNiimbotLabel(const std::optional<QString>& barcode, const QString& label) {
    return combineLabelParts(labelParts(barcode, label, renderNiimbotBarcode, renderNiimbotText), kNiimbotHeight);
}

}  // namespace qw
