// The refund questions: the method with the card-reader note, the stock to put back, and a
// counter refund's lines with its reason field.
#include "core/async.h"
#include "features/invoices/refund_sheets.h"
#include "gallery_shots.h"

namespace {

// Opens three refund sheets over the host, two of them on the same short list of used items. Each
// builder starts its sheet as a detached task and returns the host at once, since the answer would
// come only when somebody closes the sheet. The result is not used.
QList<qw::JobUsedItem> sampleItems() {
    auto item = [](const char* id, const char* name, qint64 quantity) {
        qw::JobUsedItem i;
        i.id = QString::fromLatin1(id);
        i.name = QString::fromUtf8(name);
        i.quantity = quantity;
        return i;
    };
    return {item("s1", "Transponder blank 4D63", 3), item("s2", "Key shell, 3 buttons", 1),
            item("s3", "Cylinder lock 30/30", 2)};
}

static qw::gallery::GalleryShotRegistration method("refund-method", [](QWidget* host) -> QWidget* {
    // The second argument names the method the sale was paid with, and the note below is
    // ready-made text, so its amount is not worked out from anything here.
    qw::detach(qw::pickRefundMethod(host, QStringLiteral("card"),
                                    QStringLiteral("€40,00 of this was paid by card through the card reader; "
                                                   "refund that part there too.")),
               nullptr, QStringLiteral("[Gallery]"));
    return host;
});

static qw::gallery::GalleryShotRegistration restock("refund-restock", [](QWidget* host) -> QWidget* {
    qw::detach(qw::pickRefundLines(host, sampleItems()), nullptr, QStringLiteral("[Gallery]"));
    return host;
});

static qw::gallery::GalleryShotRegistration counter("refund-counter-lines", [](QWidget* host) -> QWidget* {
    // The same items as in the restock shot, but with the counter-sale options, so the two shots
    // differ by the options alone.
    qw::detach(qw::showRefundLinesSheet(host, sampleItems(), qw::RefundLinesOptions::counterSale()), nullptr,
               QStringLiteral("[Gallery]"));
    return host;
});

}  // namespace
