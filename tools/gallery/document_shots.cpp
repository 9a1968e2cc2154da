// Shots of the signature pad (empty and signed) and of the document preview with a printer
// set up for documents.
#include "gallery_shots.h"

#include "ui/overlay_host.h"
#include "ui/pdf_preview_screen.h"
#include "ui/signature_pad.h"
#include "ui/style/palette.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <QVBoxLayout>
#include <QtMath>

namespace {

using namespace qw;
using gallery::page;

// A looping hand-written stroke and an underline, in pad coordinates.
void signSample(SignatureController* c, QSizeF pad) {
    // The start point and stroke lengths are fractions of the pad, while the wave heights are
    // fixed pixels. On a pad of 400 by 200 the stroke starts at (72, 110).
    const double x0 = pad.width() * 0.18, y0 = pad.height() * 0.55;
    c->beginStroke({x0, y0});
    // The stroke has its first point already, so i starts at 1. The sine in x turns the pen back
    // only while 0.55 times the width is below 18 * 18 = 324, so loops need a pad narrower than
    // about 589 pixels. The factor (1 - t * 0.6) shrinks the tall wave from 38 to about 15 pixels
    // by the end.
    for (int i = 1; i <= 120; ++i) {
        const double t = i / 120.0;
        const double x = x0 + t * pad.width() * 0.55 + 18 * qSin(t * 18);
        const double y = y0 - 38 * qSin(t * 9) * (1 - t * 0.6) + 14 * qCos(t * 18);
        c->extendStroke({x, y});
    }
    c->beginStroke({x0 + 10, y0 + 52});
    c->extendStroke({x0 + pad.width() * 0.5, y0 + 44});
    c->beginStroke({x0 + pad.width() * 0.6, y0 - 30});  // the dot over an i
}

QWidget* signatureShot(bool signed_) {
    QWidget* w = page(QSize(900, 640));
    w->show();
    OverlayHost* host = OverlayHost::install(w);
    auto* dialog = new SignaturePadDialog;
    host->insert(dialog);
    // The strokes are scaled to the pad's size, so this has to follow showing the page and
    // inserting the dialog; a size read earlier need not be the one on screen.
    if (signed_) signSample(dialog->controller(), dialog->pad()->size());
    return w;
}

gallery::GalleryShotRegistration empty(QStringLiteral("signature-pad"),
                                       [](QWidget*) -> QWidget* { return signatureShot(false); });
gallery::GalleryShotRegistration signed_(QStringLiteral("signature-pad-signed"),
                                         [](QWidget*) -> QWidget* { return signatureShot(true); });

// A two-page invoice drawn with the PDF writer.
QByteArray sampleInvoice() {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A4));
    // At 72 dots per inch one unit is one point, so an A4 page is about 595 by 842 units and the
    // coordinates below can be read as points.
    writer.setResolution(72);
    QPainter p(&writer);
    QFont title = p.font();
    title.setPointSize(22);
    title.setBold(true);
    QFont body = p.font();
    body.setPointSize(10);
    const QStringList lines = {
        QStringLiteral("Replacement transponder key, VW Golf 2019    1 x 145.00"),
        QStringLiteral("Key programming on site                        1 x  40.00"),
        QStringLiteral("Call-out, Zone B                               1 x  25.00"),
    };
    for (int page = 0; page < 2; ++page) {
        // The writer starts with a page open, so a new one is asked for only from the second pass
        // on; otherwise the document would begin with a blank page.
        if (page > 0) writer.newPage();
        p.setFont(title);
        p.drawText(QPointF(56, 90), page == 0 ? QStringLiteral("Invoice INV-0042") : QStringLiteral("Terms"));
        p.setFont(body);
        p.drawText(QPointF(56, 120), QStringLiteral("Harbour Lane Locksmiths · 12 Harbour Lane · Bristol"));
        p.fillRect(QRectF(56, 140, 483, 2), Palette::primary());
        // Three lines land at 175, 197 and 219, clear of the text at 260. A fifth line would fall
        // at 263 and run into it.
        for (int i = 0; i < lines.size(); ++i) p.drawText(QPointF(56, 175 + i * 22), lines[i]);
        p.drawText(QPointF(56, 260), page == 0 ? QStringLiteral("Total due   GBP 210.00")
                                               : QStringLiteral("Payment within 14 days of the invoice date."));
    }
    // Ending the painter completes the PDF in the buffer, which writes into bytes. It must happen
    // before the return, or the caller could get an unfinished document.
    p.end();
    return bytes;
}

gallery::GalleryShotRegistration preview(QStringLiteral("pdf-preview-printer"), [](QWidget*) -> QWidget* {
    DocumentPrinting printing;
    printing.loadPrinter = []() -> QCoro::Task<std::optional<DocumentPrinter>> {
        co_return DocumentPrinter{QStringLiteral("Office laser"), {}};
    };
    // Set before the preview screen is constructed, so the printer loader is in place from the
    // start.
    setDocumentPrinting(printing);
    QWidget* w = page(QSize(900, 760));
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(new PdfPreviewScreen(sampleInvoice(), QStringLiteral("INV-0042.pdf"), PdfPreviewOptions{}, w));
    w->show();
    return w;
});

}  // namespace
