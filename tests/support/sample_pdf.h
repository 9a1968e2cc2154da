#pragma once
// A small PDF written with Qt's PDF writer: A4 pages at 72 dpi, each with its number, a few
// lines of text and a black bar at (72, 100) 200 x 40 points.
#include <QBuffer>
#include <QByteArray>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace qw::test {

inline QByteArray samplePdf(int pages, int textLines = 0) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setResolution(72);
    QPainter p(&writer);
    for (int i = 0; i < pages; ++i) {
        if (i > 0) writer.newPage();
        p.drawText(QPointF(72, 72), QStringLiteral("Page %1 of %2").arg(i + 1).arg(pages));
        p.fillRect(QRectF(72, 100, 200, 40), Qt::black);
        for (int line = 0; line < textLines; ++line)
            p.drawText(QPointF(72, 160 + line * 16), QStringLiteral("Line %1 of the job report").arg(line + 1));
    }
    p.end();
    return bytes;
}

}  // namespace qw::test
