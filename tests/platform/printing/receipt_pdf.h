#pragma once
// Receipt PDFs made on the spot, as the document PDFs lay out a receipt roll.
#include <QBuffer>
#include <QList>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSizeF>

namespace qw::testing {

// A receipt roll page per entry (width x height in mm), each with a black bar across its top
// third and a few lines of text.
inline QByteArray makeReceiptPdf(const QList<QSizeF>& pagesMm) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(203);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setPageSize(QPageSize(pagesMm.first(), QPageSize::Millimeter));
    QPainter painter(&writer);
    for (int i = 0; i < pagesMm.size(); ++i) {
        if (i > 0) {
            writer.setPageSize(QPageSize(pagesMm[i], QPageSize::Millimeter));
            writer.newPage();
        }
        const QRect page = painter.viewport();
        painter.fillRect(QRect(0, 0, page.width(), page.height() / 3), Qt::black);
        QFont font = painter.font();
        font.setPixelSize(28);
        painter.setFont(font);
        const QStringList lines{QStringLiteral("Quillworth Locks"), QStringLiteral("Key cut      2 x 40.00"),
                                QStringLiteral("Remote       1 x 120.00"), QStringLiteral("TOTAL          242.00")};
        int y = page.height() / 3 + 40;
        for (const QString& line : lines) {
            painter.drawText(16, y, line);
            y += 40;
        }
    }
    painter.end();
    return bytes;
}

}  // namespace qw::testing
