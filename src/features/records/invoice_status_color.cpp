/*
 * Picks one of five palette roles for a status after trimming and lower-casing it, so " Paid "
 * gets the paid role and an empty or unknown status ends at the draft role.
 */
#include "features/records/invoice_status_color.h"

namespace qw {

const ColorRole& invoiceStatusColor(const QString& status) {
    const QString s = status.trimmed().toLower();
    if (s == QLatin1String("sent") || s == QLatin1String("pending") || s == QLatin1String("converted"))
        return Palette::documentSent;
    if (s == QLatin1String("paid")) return Palette::documentPaid;
    if (s == QLatin1String("overdue")) return Palette::documentOverdue;
    if (s == QLatin1String("refunded")) return Palette::documentRefunded;
    return Palette::documentDraft;
}

}  // namespace qw
