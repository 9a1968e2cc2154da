#pragma once
// A receipt PDF as one 1-bit image exactly as wide as the printer's dot line.
#include "platform/printing/esc_pos.h"

#include <QByteArray>
#include <QImage>
#include <optional>

namespace qw {

class ReceiptRaster {
public:
    // Receipts are always rasterised at this resolution; the printer profile's dpi is not used.
    static constexpr int kDpi = 203;

    // None for a PDF without pages, and (with a log line) for bytes that do not render.
    // Never throws.
    static std::optional<RasterBitmap> render(const QByteArray& pdf, int dotWidth);

    // The pages stacked top to bottom on opaque white, each at the left edge; a single page as it is.
    static QImage stackPages(const QList<QImage>& pages);
    // Resized to `width` by area averaging, the height in the same proportion.
    static QImage resizeToWidth(const QImage& image, int width);
};

}  // namespace qw
