/*
 * Turns the status word of an inbound order into a rank, label, colour and icon, and decides
 * whether an order is overdue. The rank is the word's index in one fixed list, and the switches
 * and the menu lookup rely on that order, so they have to change together. The list tile compares
 * the raw word instead of its rank.
 */
#include "features/inbound/inbound_status.h"

#include "core/translations.h"
#include "ui/style/inbound_style.h"

namespace qw {

namespace IP = InboundPalette;

const QStringList& inboundStatusSteps() {
    static const QStringList steps = {QStringLiteral("pending"), QStringLiteral("in_transit"),
                                      QStringLiteral("delivered"), QStringLiteral("cancelled")};
    return steps;
}

QString normalizedInboundStatus(const QString& status) { return status.isEmpty() ? QStringLiteral("pending") : status; }

int inboundStatusRank(const QString& status) {
    // The search is case sensitive: an empty word gives 0, "delivered" gives 2 and "Delivered"
    // gives -1.
    return int(inboundStatusSteps().indexOf(normalizedInboundStatus(status)));
}

QString inboundStatusLabel(const QString& status) {
    if (inboundStatusRank(status) < 0) return status;
    // The key is built from the word: "in_transit" becomes "inbound.status_in_transit".
    return translate(QStringLiteral("inbound.status_") + normalizedInboundStatus(status));
}

const ColorRole& inboundStatusColor(const QString& status) {
    switch (inboundStatusRank(status)) {
    case 0: return IP::pending;
    case 1: return IP::inTransit;
    case 2: return IP::delivered;
    case 3: return IP::cancelled;
    default: return IP::otherStatus;
    }
}

QString inboundStatusIcon(const QString& status) {
    switch (inboundStatusRank(status)) {
    case 0: return QStringLiteral("hourglass_empty");
    case 1: return QStringLiteral("local_shipping");
    case 2: return QStringLiteral("check_circle");
    case 3: return QStringLiteral("cancel");
    default: return {};
    }
}

InboundTileStatus inboundTileStatus(const QString& status) {
    if (status == QLatin1String("in_transit"))
        return {&IP::tileInTransit, QStringLiteral("inbound.status_in_transit"), QStringLiteral("local_shipping")};
    if (status == QLatin1String("delivered"))
        return {&IP::delivered, QStringLiteral("inbound.status_delivered"), QStringLiteral("check_circle")};
    if (status == QLatin1String("cancelled"))
        return {&IP::cancelled, QStringLiteral("inbound.status_cancelled"), QStringLiteral("cancel")};
    return {&IP::pending, QStringLiteral("inbound.status_pending"), QStringLiteral("pending")};
}

bool isInboundOrderOverdue(const InboundOrder& order, const Instant& now) {
    // Without an expected date an order is not overdue, and neither is one expected exactly at
    // `now`.
    if (!order.expectedDate || !(*order.expectedDate < now)) return false;
    return order.status != QLatin1String("delivered") && order.status != QLatin1String("cancelled");
}

const QStringList& inboundStatusMenuKeys() {
    static const QStringList keys = {
        QStringLiteral("inbound.all_statuses"),      QStringLiteral("inbound.status_pending"),
        QStringLiteral("inbound.status_in_transit"), QStringLiteral("inbound.status_delivered"),
        QStringLiteral("inbound.status_cancelled"),
    };
    return keys;
}

std::optional<QString> inboundStatusOfKey(const QString& key) {
    const qsizetype at = inboundStatusMenuKeys().indexOf(key);
    // Index 0 is the "all" entry and -1 an unknown key. The other keys sit one place behind their
    // step: "inbound.status_in_transit" is at 2 and gives step 1, "in_transit".
    if (at < 1) return std::nullopt;
    return inboundStatusSteps().at(at - 1);
}

}  // namespace qw
