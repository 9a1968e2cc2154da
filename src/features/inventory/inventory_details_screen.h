#pragma once
// One stock item on a page: photo, name and category, the stock with its status and the step
// buttons, cost, price, tax and margin, the details and notes, the shelf label, the history and
// the delete. It follows the local row: edits, stock changes and synced rows redraw it.
#include "features/framework/record_detail_screen.h"
#include "features/inventory/inventory_repo.h"
#include "features/records/inventory_item.h"
#include "features/todos/todo_repo.h"

#include <QCoroTask>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

class QVariantAnimation;
class QVBoxLayout;

namespace qw {

class AppButton;
class AppRouter;
class AppText;
class InventoryStatTile;
class StockDialogs;

struct InventoryDetailsDeps {
    InventoryRepo repo = InventoryRepo::instance();
    TodoRepo todos = TodoRepo::instance();
    AppRouter* router = nullptr;
    // Goes to a location of the shell (a task, a job, an inbound order).
    std::function<void(const QString& location)> go;
    // Leaves the page when nothing lies under it.
    std::function<void()> leave;
    // Pushes the item form for the shown item and completes when it closes.
    std::function<QCoro::Task<void>(QString itemId, std::optional<InventoryItem> item)> edit;
    // The shelf label flow; the label printing of the app when unset.
    std::function<QCoro::Task<void>(QWidget* screen, QString location, QString name, QString sku)> printLabel;
};

class InventoryDetailsScreen : public RecordDetailScreen<InventoryItem> {
    Q_OBJECT
public:
    InventoryDetailsScreen(QString itemId, std::optional<InventoryItem> item, InventoryDetailsDeps deps,
                           QWidget* parent = nullptr);
    ~InventoryDetailsScreen() override;

    const QString& itemId() const { return recordId(); }
    const std::optional<InventoryItem>& item() const { return record(); }
    bool loaded() const { return !loading(); }

    QCoro::Task<void> openStockDialog(int direction);
    QCoro::Task<void> printLabel();
    void copySku();
    void openPhoto();
    StockDialogs& stockDialogs() const { return *stock_; }

    // What the page shows now (null when absent).
    AppText* statusText() const { return status_; }
    AppText* quantityText() const { return quantity_; }
    InventoryStatTile* costCard() const { return costCard_; }
    InventoryStatTile* priceCard() const { return priceCard_; }
    AppText* taxText() const { return taxText_; }
    AppText* marginText() const { return marginText_; }
    QWidget* photoBox() const { return photo_; }
    QWidget* skuRow() const { return skuRow_; }
    QWidget* saleLocationRow() const { return saleRow_; }
    QWidget* notesCard() const { return notesCard_; }
    AppText* categoryText() const { return category_; }
    QWidget* minusButton() const { return minus_; }
    QWidget* plusButton() const { return plus_; }
    AppButton* labelButton() const { return label_; }

private:
    QString bannerName() const override;
    QString deleteLabel() const override;
    void buildCards(QVBoxLayout* v, QWidget* group) override;
    void buildSections(QVBoxLayout* v, QWidget* column) override;
    QCoro::Task<void> editRecord() override;
    QWidget* buildHeaderCard(const InventoryItem& item);
    QWidget* buildStockCard(const InventoryItem& item);
    QWidget* buildDetailsCard(const InventoryItem& item);
    // The photo box from one side to the other over 300 ms (at once under reduced motion).
    void resizePhoto(int from, int to);
    void setPhotoSide(int side);

    InventoryDetailsDeps deps_;
    std::unique_ptr<StockDialogs> stock_;

    AppText* status_ = nullptr;
    AppText* quantity_ = nullptr;
    InventoryStatTile* costCard_ = nullptr;
    InventoryStatTile* priceCard_ = nullptr;
    AppText* taxText_ = nullptr;
    AppText* marginText_ = nullptr;
    QWidget* photo_ = nullptr;
    QWidget* photoTap_ = nullptr;
    // The side the photo box has or is heading for: a photo added or removed resizes it from there.
    std::optional<int> photoSide_;
    QVariantAnimation* photoResize_ = nullptr;
    QWidget* skuRow_ = nullptr;
    QWidget* saleRow_ = nullptr;
    QWidget* notesCard_ = nullptr;
    AppText* category_ = nullptr;
    QWidget* minus_ = nullptr;
    QWidget* plus_ = nullptr;
    AppButton* label_ = nullptr;
};

}  // namespace qw
