#pragma once
// One stock movement or other history entry of an item: its type, time and trailing badge,
// the cost, the job or inbound order that moved the stock, the note (in the full list) and who
// made it; a tap opens the entry's details in a sheet.
#include "ui/history/history_entry.h"
#include "ui/style/palette.h"

#include <QWidget>
#include <functional>
#include <optional>

namespace qw {

class AppText;
class BottomSheet;
class SurfaceCard;

struct InventoryEntryLook {
    QString labelKey;
    QString icon;
    const ColorRole* color = nullptr;
};

// What the tile's right end shows.
struct InventoryEntryBadge {
    enum Kind { none, change, quantity } kind = none;
    qint64 value = 0;
    // "+5", "-2", or the quantity's digits.
    QString text() const;
};

class InventoryHistoryTile : public QWidget {
    Q_OBJECT
public:
    // Opens a linked record (a job, an inbound order) by its route.
    using OpenRoute = std::function<void(const QString& location)>;

    InventoryHistoryTile(HistoryEntry entry, bool full, OpenRoute open, QWidget* parent = nullptr);

    static InventoryEntryLook lookOf(const QString& type);
    // The unit cost, else the average cost, else the new cost.
    static std::optional<double> shownCost(const HistoryEntry& entry);
    // The tile's badge: the quantity for edits and photos with a new quantity, else the change
    // when not 0, else the quantity when present.
    static InventoryEntryBadge tileBadge(const HistoryEntry& entry);
    // The details sheet's badge: the change when not 0, else the quantity when present.
    static InventoryEntryBadge sheetBadge(const HistoryEntry& entry);
    // The user's name, else one made from the e-mail's local part; empty without either.
    static QString userLabel(const HistoryEntry& entry);
    static QString noteText(const std::optional<QString>& note);

    void showDetails();

    const HistoryEntry& entry() const { return entry_; }
    SurfaceCard* card() const { return card_; }
    // Null when not shown.
    QWidget* costLine() const { return cost_; }
    QWidget* jobChip() const { return job_; }
    QWidget* orderChip() const { return order_; }
    AppText* noteBox() const { return note_; }
    QWidget* badge() const { return badge_; }

signals:
    void detailsOpened(BottomSheet* sheet);

private:
    QWidget* buildContent();

    HistoryEntry entry_;
    bool full_;
    OpenRoute open_;
    SurfaceCard* card_ = nullptr;
    QWidget* cost_ = nullptr;
    QWidget* job_ = nullptr;
    QWidget* order_ = nullptr;
    AppText* note_ = nullptr;
    QWidget* badge_ = nullptr;
};

}  // namespace qw
