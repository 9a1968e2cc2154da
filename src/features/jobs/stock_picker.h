#pragma once
// The stock picker page of the quick-add flow: the user's stock items that can
// still go into a job, each with what is left of it once the pending jobs have taken theirs.
// The reserved quantities are read again whenever a job changes, so a job started elsewhere
// while the picker is open frees its items.
#include "data/app_database.h"
#include "features/forms/quick_form_controls.h"
#include "features/inventory/inventory_repo.h"
#include "features/jobs/job_repo.h"
#include "features/records/inventory_item.h"
#include "ui/painted_control.h"
#include "ui/sheets/quick_add_flow.h"

#include <QCoroTask>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <memory>
#include <vector>

class QVBoxLayout;

namespace qw {

class AttachmentTile;
class AppText;
class SearchInput;
class SeciciArama;

// What a pick hands over: the item with the quantity still free as its stock, one unit.
struct UsedItemLine {
    QString itemId;
    QString name;
    double costPrice = 0;
    double price = 0;
    std::optional<double> price2;
    qint64 availableQuantity = 0;
    std::optional<double> taxRate;
    qint64 quantity = 1;
};

// The stock item ids a job's used-item list already holds (lines without one left out).
QSet<QString> usedItemIds(const Json& usedItems);

// The stock not held by pending jobs, within 0 and the stock.
qint64 availableQuantity(qint64 quantity, const QMap<QString, qint64>& reserved, const QString& itemId);

// The items a picker offers: not chosen yet and at least one unit free; while no search is
// active the first `limit` in the given order, with one the items it found, best match first.
std::vector<InventoryItem> offeredStock(const std::vector<InventoryItem>& items, const QMap<QString, qint64>& reserved,
                                        const QSet<QString>& chosen, const SeciciArama& search, int limit = 8);

class StockPickerState : public QObject {
    Q_OBJECT
public:
    struct Deps {
        InventoryRepo inventory = InventoryRepo::instance();
        JobRepo jobs = JobRepo::instance();
        AppDatabase* database = nullptr;  // whose table changes are followed (the jobs repository's when unset)
    };
    StockPickerState(QSet<QString> chosen, Deps deps, QObject* parent = nullptr);
    ~StockPickerState() override;

    QCoro::Task<void> loadReservedQuantities();
    QCoro::Task<void> loadItems();
    const QMap<QString, qint64>& reserved() const { return reserved_; }
    const std::vector<InventoryItem>& items() const { return items_; }
    bool loaded() const { return loaded_; }
    // Searches the stock (name, SKU and the stock list's other fields) for the text.
    void setQuery(const QString& text);
    const SeciciArama& search() const { return *search_; }
    std::vector<InventoryItem> offered() const;
    UsedItemLine lineFor(const InventoryItem& item) const;

signals:
    void changed();

private:
    Deps deps_;
    QSet<QString> chosen_;
    QMap<QString, qint64> reserved_;
    std::vector<InventoryItem> items_;
    bool loaded_ = false;
    int reservedReads_ = 0;
    std::unique_ptr<SeciciArama> search_;
};

// One offered item: its photo (or a stock tile), its name and the free quantity with the price.
class StockPickerTile : public PaintedControl {
    Q_OBJECT
public:
    StockPickerTile(const InventoryItem& item, qint64 available, std::function<void()> onTap,
                    QWidget* parent = nullptr);
    AppText* quantityLine() const { return line_; }
    // The item's photo over the stock tile; null for an item without one.
    AttachmentTile* photo() const { return photo_; }

protected:
    CornerRadii boxRadius() const override;
    void paintBox(QPainter& p, const QRectF& box) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    AppText* line_;
    AttachmentTile* photo_ = nullptr;
};

// The picker's body: a progress indicator until the stock is read, then a search field and the
// offered items, or "inventory.no_items_found".
class StockPicker : public QuickPickerList {
    Q_OBJECT
public:
    StockPicker(StockPickerState* state, std::function<void(UsedItemLine)> onPick, QWidget* parent = nullptr);
    QList<StockPickerTile*> tiles() const { return rowsOf<StockPickerTile>(); }
    void setQuery(const QString& text);

private:
    void rebuild();
    QPointer<StockPickerState> state_;
    std::function<void(UsedItemLine)> onPick_;
};

// The picker as a page of a flow.
QuickAddPage stockPickerPage(StockPickerState* state, std::function<void(UsedItemLine)> onPick);

}  // namespace qw
