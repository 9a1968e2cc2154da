#pragma once
// The bytes sent to ESC/POS receipt printers and the status byte read back.
// Every encoder is a pure function; parameters are clamped before they are written.
#include "platform/printing/printer_config.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <optional>

namespace qw {

// A 1-bit image, rows from the top; dot x of a row is bit 0x80 >> (x % 8) of byte x / 8, set = black.
// Padding bits at the end of a row stay 0.
struct RasterBitmap {
    int width = 0;
    int rows = 0;
    int bytesPerRow = 0;
    QByteArray bits;

    static int bytesPerRowFor(int width) { return (width + 7) / 8; }
    // Luminance below 128 is black; a transparent pixel is white. No dithering.
    static RasterBitmap fromImage(const QImage& image);
    bool dot(int x, int row) const;
    bool operator==(const RasterBitmap&) const = default;
};

QByteArray escPosInit();
QByteArray escPosAlign(int n);
QByteArray escPosFeed(int lines);
QByteArray escPosCut(PrinterCutter cutter);
QByteArray escPosDrawerKick(const PrinterProfile& profile);
QByteArray escPosTrailer(const PrinterProfile& profile, bool kick);
// GS v 0 with the band's bytes per row and rows, then its bits.
QByteArray escPosRasterBand(const RasterBitmap& band);
// Slices of the profile's band height (clamped to 1..4095 rows), top first.
QList<QByteArray> escPosRasterBands(const RasterBitmap& bitmap, const PrinterProfile& profile);
// Paper roll sensor status.
QByteArray escPosStatusQuery();
// Printer status (used to probe a port).
QByteArray escPosPrinterStatusQuery();

inline bool isStatusByte(quint8 b) { return (b & 0x93) == 0x12; }
bool isPaperOut(std::optional<quint8> reply);
std::optional<quint8> firstStatusByte(const QByteArray& received);
// The outcome of a receipt from the reply to the query sent after it.
PrintOutcome classifyPaperStatus(std::optional<quint8> reply);

}  // namespace qw
