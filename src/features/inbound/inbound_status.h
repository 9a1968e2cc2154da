#pragma once
// How an inbound order's status reads and looks: its label, colours and icons on the details
// screen and on the list tile, the order of the status steps, and when an order is overdue.
#include "core/timestamps.h"
#include "features/records/inbound_order.h"

#include <QColor>
#include <QString>
#include <QStringList>
#include <optional>

namespace qw {

struct ColorRole;

// The four status words in step order: pending, in transit, delivered, cancelled.
const QStringList& inboundStatusSteps();
// The step rank of a status word (an empty one reads as "pending"); -1 for other words.
int inboundStatusRank(const QString& status);
// The word as the details screen handles it: empty is "pending".
QString normalizedInboundStatus(const QString& status);

// The translated label of a status word, or the word itself when it is none of the four.
QString inboundStatusLabel(const QString& status);
// The details screen's colour of a status word.
const ColorRole& inboundStatusColor(const QString& status);
// The details screen's step icon; empty for an unknown word.
QString inboundStatusIcon(const QString& status);

// What the list tile shows for a status: any word it does not know counts as pending.
struct InboundTileStatus {
    const ColorRole* color;
    QString labelKey;
    QString icon;
};
InboundTileStatus inboundTileStatus(const QString& status);

// Expected before `now` and neither delivered nor cancelled.
bool isInboundOrderOverdue(const InboundOrder& order, const Instant& now);

// The status menu's options in their order (translation keys), and the status word a key
// filters by (none for "all" and unknown keys).
const QStringList& inboundStatusMenuKeys();
std::optional<QString> inboundStatusOfKey(const QString& key);

}  // namespace qw
