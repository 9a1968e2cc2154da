/*
 * Builds ESC/POS commands as byte strings and interprets the one-byte status reply. A picture is
 * first reduced to one bit per dot, then cut into bands, each of which becomes a raster command of
 * its own. The trailer then feeds, cuts and, on request, opens the drawer. Nothing here sends data
 * or keeps state, so the order of the pieces on the wire is up to the caller.
 */
#include "platform/printing/esc_pos.h"

#include <algorithm>

namespace qw {

namespace {

// Limits the value instead of letting it wrap: 300 becomes 255, where a plain cast would give 44.
char clampByte(int v, int hi = 255) { return char(std::clamp(v, 0, hi)); }

QByteArray bytes(std::initializer_list<int> list) {
    QByteArray out;
    out.reserve(int(list.size()));
    for (int b : list) out.append(char(b));
    return out;
}

// Low byte first: 576 is written as 40 02.
void appendLe16(QByteArray& out, int v) {
    out.append(char(v & 0xFF));
    out.append(char((v >> 8) & 0xFF));
}

constexpr int kMaxBandRows = 4095;

}  // namespace

RasterBitmap RasterBitmap::fromImage(const QImage& image) {
    RasterBitmap r;
    r.width = image.width();
    r.rows = image.height();
    r.bytesPerRow = bytesPerRowFor(r.width);
    // Starting from zeros makes every dot white and leaves the padding bits at 0; the loop below
    // only sets bits.
    r.bits = QByteArray(r.rows * r.bytesPerRow, '\0');
    if (image.isNull()) return r;
    // This format fixes the byte order as red, green, blue, alpha on any processor, which the
    // indexes below depend on.
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    auto* out = reinterpret_cast<uchar*>(r.bits.data());
    for (int y = 0; y < r.rows; ++y) {
        const uchar* px = rgba.constScanLine(y);
        uchar* row = out + y * r.bytesPerRow;
        for (int x = 0; x < r.width; ++x, px += 4) {
            // Only full transparency is skipped; a partly transparent pixel is judged by its
            // colour. A grey of 127 weighs 127000 and turns black, 128 reaches 128000 and stays
            // white. The dot at x = 10 is bit 0x20 of byte 1.
            if (px[3] == 0) continue;
            // The luminance compared against 128 without floating point: 1000 * L < 128000.
            if (299 * px[0] + 587 * px[1] + 114 * px[2] < 128000) row[x >> 3] |= uchar(0x80 >> (x & 7));
        }
    }
    return r;
}

bool RasterBitmap::dot(int x, int row) const {
    if (x < 0 || x >= width || row < 0 || row >= rows) return false;
    return (uchar(bits.at(row * bytesPerRow + x / 8)) & (0x80 >> (x % 8))) != 0;
}

// The reset comes first, since it would undo an alignment set before it.
QByteArray escPosInit() { return bytes({0x1B, 0x40}) + escPosAlign(0); }

QByteArray escPosAlign(int n) { return bytes({0x1B, 0x61}) + clampByte(n, 2); }

QByteArray escPosFeed(int lines) { return bytes({0x1B, 0x64}) + clampByte(lines); }

QByteArray escPosCut(PrinterCutter cutter) {
    switch (cutter) {
    case PrinterCutter::yok: return {};
    case PrinterCutter::yarim: return escPosFeed(3) + bytes({0x1D, 0x56, 0x42, 0x00});
    case PrinterCutter::tam: return escPosFeed(3) + bytes({0x1D, 0x56, 0x41, 0x00});
    }
    // Reached only by a value outside the enum.
    return {};
}

QByteArray escPosDrawerKick(const PrinterProfile& p) {
    return bytes({0x1B, 0x70}) + clampByte(p.pin, 1) + clampByte(p.t1) + clampByte(p.t2);
}

QByteArray escPosTrailer(const PrinterProfile& p, bool kick) {
    // Without a cutter the paper moves 6 lines; with one it moves 2 here and 3 more in escPosCut.
    QByteArray out = escPosFeed(p.cutter == PrinterCutter::yok ? 6 : 2) + escPosCut(p.cutter);
    if (kick) out += escPosDrawerKick(p);
    return out;
}

// The printer takes the bytes after the header as image data by the two counts, so bits must hold
// exactly bytesPerRow * rows bytes.
QByteArray escPosRasterBand(const RasterBitmap& band) {
    QByteArray out = bytes({0x1D, 0x76, 0x30, 0x00});
    out.reserve(8 + band.bits.size());
    appendLe16(out, band.bytesPerRow);
    appendLe16(out, band.rows);
    out += band.bits;
    return out;
}

QList<QByteArray> escPosRasterBands(const RasterBitmap& bitmap, const PrinterProfile& profile) {
    // A height below 1 would keep the loop from advancing, and the upper bound fits the 16-bit row
    // count. 1000 rows in bands of 256 give 256, 256, 256 and 232.
    const int band = std::clamp(profile.band, 1, kMaxBandRows);
    QList<QByteArray> out;
    for (int start = 0; start < bitmap.rows; start += band) {
        const int end = std::min(start + band, bitmap.rows);
        RasterBitmap slice;
        slice.width = bitmap.width;
        slice.rows = end - start;
        slice.bytesPerRow = bitmap.bytesPerRow;
        slice.bits = bitmap.bits.mid(start * bitmap.bytesPerRow, slice.rows * bitmap.bytesPerRow);
        out.append(escPosRasterBand(slice));
    }
    return out;
}

QByteArray escPosStatusQuery() { return bytes({0x10, 0x04, 0x04}); }

QByteArray escPosPrinterStatusQuery() { return bytes({0x10, 0x04, 0x01}); }

// Both bits of 0x60 must be set: 0x72 means paper out, 0x32 does not.
bool isPaperOut(std::optional<quint8> reply) { return reply && isStatusByte(*reply) && (*reply & 0x60) == 0x60; }

std::optional<quint8> firstStatusByte(const QByteArray& received) {
    for (char c : received)
        if (isStatusByte(quint8(c))) return quint8(c);
    return std::nullopt;
}

// Without a valid reply the receipt counts as sent, not as printed. Paper out is tested before
// paper low because a reply can carry both: 0x7E gives kagitYok, 0x1E kagitAzaldi and 0x12
// basildi.
PrintOutcome classifyPaperStatus(std::optional<quint8> reply) {
    if (!reply || !isStatusByte(*reply)) return PrintOutcome::gonderildi;
    if ((*reply & 0x60) == 0x60) return PrintOutcome::kagitYok;
    if ((*reply & 0x0C) == 0x0C) return PrintOutcome::kagitAzaldi;
    return PrintOutcome::basildi;
}

}  // namespace qw
