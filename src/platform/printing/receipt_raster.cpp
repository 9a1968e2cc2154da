/*
 * Turns PDF bytes into the printer's bitmap in four steps: each page is rendered at a fixed
 * resolution, the pages are stacked into one image, that image is scaled to the dot width, and the
 * result is converted to a RasterBitmap. Failures inside travel as exceptions and end in render(),
 * which logs them and returns none. The scaling is a separable area average whose weights are
 * computed once per axis.
 */
#include "platform/printing/receipt_raster.h"

#include "core/log.h"

#include <QBuffer>
#include <QMetaEnum>
#include <QPainter>
#include <QPdfDocument>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace qw {

namespace {

QString pdfErrorText(QPdfDocument::Error error) {
    return QString::fromLatin1(QMetaEnum::fromType<QPdfDocument::Error>().valueToKey(int(error)));
}

QList<QImage> renderPages(const QByteArray& pdf) {
    QPdfDocument doc;
    QBuffer buffer;
    buffer.setData(pdf);
    buffer.open(QIODevice::ReadOnly);
    doc.load(&buffer);
    if (doc.status() != QPdfDocument::Status::Ready) {
        // A document can fail to become ready without naming an error; Unknown keeps the log from
        // saying None.
        const auto error = doc.error() == QPdfDocument::Error::None ? QPdfDocument::Error::Unknown : doc.error();
        throw std::runtime_error(pdfErrorText(error).toStdString());
    }
    QList<QImage> pages;
    for (int i = 0; i < doc.pageCount(); ++i) {
        const QSizeF points = doc.pagePointSize(i);
        // PDF sizes are in points, 72 to the inch: a page 216 points wide becomes 216 * 203 / 72 =
        // 609 pixels. The lower bound of 1 keeps a tiny page from rounding to an empty image.
        const QSize pixels(std::max(1, int(std::lround(points.width() * ReceiptRaster::kDpi / 72.0))),
                           std::max(1, int(std::lround(points.height() * ReceiptRaster::kDpi / 72.0))));
        QImage page = doc.render(i, pixels);
        if (page.isNull()) throw std::runtime_error("page " + std::to_string(i + 1) + " did not render");
        pages.append(page.convertToFormat(QImage::Format_RGBA8888));
    }
    return pages;
}

// For each target cell along one axis: the first source cell it covers and the shares of the
// `span` cells from there (normalised to 1; cells past the edge or outside the target weigh 0).
struct AreaWeights {
    int span = 1;
    std::vector<int> first;
    std::vector<float> weights;

    AreaWeights(int targetCount, int sourceCount) : first(size_t(targetCount)) {
        const double scale = double(sourceCount) / targetCount;
        // One cell more than the rounded-up scale, because a window that starts inside a cell can
        // touch one more. At 5 source cells for 2 targets the scale is 2.5 and the span 4.
        span = int(std::ceil(scale)) + 1;
        weights.assign(size_t(targetCount) * size_t(span), 0.0f);
        for (int t = 0; t < targetCount; ++t) {
            const double lo = t * scale, hi = std::min<double>((t + 1) * scale, sourceCount);
            // Near the far edge the start moves back so that the span still fits, and the extra
            // cells in front weigh 0. With 5 cells for 2 targets, the second window covers 2.5 to
            // 5 but starts at cell 1, with weights 0, 0.2, 0.4, 0.4.
            const int f = std::min(int(std::floor(lo)), sourceCount - span);
            first[size_t(t)] = std::max(0, f);
            float* w = &weights[size_t(t) * size_t(span)];
            double total = 0;
            for (int k = 0; k < span; ++k) {
                const int i = first[size_t(t)] + k;
                if (i >= sourceCount) break;
                const double share = std::max(0.0, std::min<double>(i + 1, hi) - std::max<double>(i, lo));
                w[k] = float(share);
                total += share;
            }
            // Weights that add up to 1 keep an even area at its own value, so white stays white.
            for (int k = 0; k < span; ++k) w[k] = total > 0 ? float(w[k] / total) : 0.0f;
        }
    }
    const float* weightsOf(int t) const { return &weights[size_t(t) * size_t(span)]; }
};

}  // namespace

// Pages of 600 x 400 and 500 x 300 give 600 x 700, the second drawn at y = 400 with white to its
// right. render() handles an empty list before it gets here.
QImage ReceiptRaster::stackPages(const QList<QImage>& pages) {
    if (pages.size() == 1) return pages.first();
    int width = 0, height = 0;
    for (const QImage& p : pages) {
        width = std::max(width, p.width());
        height += p.height();
    }
    QImage out(width, height, QImage::Format_RGBA8888);
    out.fill(Qt::white);
    QPainter painter(&out);
    int y = 0;
    for (const QImage& p : pages) {
        painter.drawImage(0, y, p);
        y += p.height();
    }
    return out;
}

QImage ReceiptRaster::resizeToWidth(const QImage& image, int width) {
    if (image.width() == width || image.isNull() || width <= 0) return image;
    // An image of 609 x 1000 scaled to 576 gets the height 1000 * 576 / 609, rounded to 946.
    const int height = std::max(1, int(std::lround(double(image.height()) * width / image.width())));
    // Averaged premultiplied, so a transparent pixel adds no colour to its neighbours.
    const QImage src = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    QImage dst(width, height, QImage::Format_RGBA8888_Premultiplied);
    const AreaWeights cols(width, src.width());
    const AreaWeights rows(height, src.height());

    // Each source row is averaged across once, then the rows are averaged down.
    std::vector<float> across(size_t(width) * 4);
    std::vector<float> down(size_t(width) * 4);
    for (int ty = 0; ty < height; ++ty) {
        std::fill(down.begin(), down.end(), 0.0f);
        const float* wy = rows.weightsOf(ty);
        for (int k = 0; k < rows.span; ++k) {
            // Besides saving work, this skips row numbers past the last source row, which have
            // weight 0.
            if (wy[k] == 0.0f) continue;
            const uchar* line = src.constScanLine(rows.first[size_t(ty)] + k);
            float* a = across.data();
            for (int tx = 0; tx < width; ++tx, a += 4) {
                const float* wx = cols.weightsOf(tx);
                const uchar* px = line + size_t(cols.first[size_t(tx)]) * 4;
                float r = 0, g = 0, b = 0, al = 0;
                for (int m = 0; m < cols.span; ++m, px += 4) {
                    r += wx[m] * px[0];
                    g += wx[m] * px[1];
                    b += wx[m] * px[2];
                    al += wx[m] * px[3];
                }
                a[0] = r, a[1] = g, a[2] = b, a[3] = al;
            }
            const float w = wy[k];
            for (size_t n = 0; n < down.size(); ++n) down[n] += w * across[n];
        }
        uchar* out = dst.scanLine(ty);
        // The cast truncates, so 0.5 is added to round; the clamp catches float sums that land
        // just outside the byte range.
        for (size_t n = 0; n < down.size(); ++n) out[n] = uchar(std::clamp(int(down[n] + 0.5f), 0, 255));
    }
    return dst.convertToFormat(QImage::Format_RGBA8888);
}

std::optional<RasterBitmap> ReceiptRaster::render(const QByteArray& pdf, int dotWidth) {
    try {
        // resizeToWidth() returns the image unchanged for such a width, which would give a bitmap
        // of the wrong size, so it is rejected first.
        if (dotWidth < 1) throw std::runtime_error("dot width " + std::to_string(dotWidth));
        const QList<QImage> pages = renderPages(pdf);
        if (pages.isEmpty()) return std::nullopt;
        // Stacking comes before scaling so that all pages shrink by one factor; scaled singly, a
        // narrow page would be enlarged against a wide one.
        return RasterBitmap::fromImage(resizeToWidth(stackPages(pages), dotWidth));
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("[ReceiptRaster] raster başarısız: ") + QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}

}  // namespace qw
