#pragma once
// One document as a row of the invoices list: the status tile, the number with its type badge
// and status chip, the client, the total and the dates. The card holds no state: it shows
// what it is given and reports a tap to its owner.
#include "core/invoice_settings.h"
#include "features/invoices/invoice_detail_rules.h"
#include "features/records/invoice.h"

#include <QColor>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

namespace qw {

// The icon of a document status (compared in lower case); an unknown one is a long receipt.
QString invoiceStatusIcon(const QString& status);
// formatShortDate of a present local date; none without one.
std::optional<QString> formatOptionalDate(const std::optional<Instant>& date);

// Whether a row built for `built` still shows `now`: the fields the list rows draw and the
// last change are the same.
bool invoiceRowUnchanged(const Invoice& built, const Invoice& now);

// What a document's card shows.
struct InvoiceListCardFacts {
    QString numberText;  // "#<number>", "#-" without one
    QString badgeText;   // the receipt or credit-note badge; empty for other types
    QColor badgeColor;
    QString statusText;
    QColor statusColor;
    QString statusIcon;
    QString clientText;  // "common.unknown" when blank
    QString totalText;   // in the document's own currency
    QString dateText;    // the invoice date, else the creation day
    QString dueText;     // empty without a due date
    bool dueOverdue = false;
};
InvoiceListCardFacts invoiceListCardFacts(const Invoice& invoice, const InvoiceSettings& settings);

class InvoiceListCard : public QWidget {
    Q_OBJECT
public:
    InvoiceListCard(Invoice invoice, const InvoiceSettings& settings, std::function<void()> onTap,
                    QWidget* parent = nullptr);
    const Invoice& invoice() const { return invoice_; }
    const InvoiceListCardFacts& facts() const { return facts_; }

private:
    Invoice invoice_;
    InvoiceListCardFacts facts_;
};

}  // namespace qw
