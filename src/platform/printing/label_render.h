#pragma once
// Label images for the two label printer families: a strip 32 dots high for `dymo`, 96 dots
// high for `niimbot`, a barcode and the item's name in capitals side by side, one printed line
// per image column.
#include "core/errors.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRect>
#include <optional>

namespace qw {

// Nothing printable, or a barcode text Code 128 cannot carry.
class LabelRenderError : public AppException {
public:
    explicit LabelRenderError(QString message) : AppException(std::move(message)) {}
};

struct LabelBitmap {
    QByteArray lines;  // 4 bytes per line, lowest byte first
    int lineCount = 0;
    // What the tape shows, for previews: line x is column x, bit 30 - y is row y, black on white.
    QImage toImage() const;
};

namespace label_render {
inline constexpr int kDymoHeight = 32;
inline constexpr int kNiimbotHeight = 96;
inline constexpr int kPartGap = 10;
inline constexpr int kEdge = 4;
}  // namespace label_render

// Alpha above 40 and the mean of red, green and blue below 128.
bool isDarkPixel(QRgb unpremultiplied);

// Barcode part widths for a trimmed text of n characters.
int dymoBarcodeWidth(int characters);
int niimbotBarcodeWidth(int characters);

QImage renderDymoBarcode(const QString& text);
QImage renderNiimbotBarcode(const QString& text);
QImage renderDymoText(const QString& text);
QImage renderNiimbotText(const QString& text);
// The ink of a painted DYMO text, scaled to rows 1 to 30 of a 32-high part.
QImage fitDymoInk(const QImage& painted);

QImage combineLabelParts(const QList<QImage>& parts, int height);
std::optional<QRect> inkBounds(const QImage& image);
LabelBitmap dymoLabelBitmap(const QImage& image);
QList<QByteArray> niimbotLineData(const QImage& image);

LabelBitmap renderDymoLabel(const std::optional<QString>& barcode, const QString& label);
QImage renderNiimbotLabel(const std::optional<QString>& barcode, const QString& label);

}  // namespace qw
