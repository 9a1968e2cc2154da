#pragma once
// One stock item on a page: photo, name and category, the stock with its status and the step
// buttons, cost, price, tax and margin, the details and notes, the shelf label, the history and
// the delete. It follows the local row: edits, stock changes and synced rows redraw it.
#include "features/inventory/inventory_repo.h"
#include "features/records/inventory_item.h"
#include "features/todos/todo_repo.h"
#include "ui/display/app_scaffold.h"

#include <QCoroTask>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

class QStackedLayout;
class QVariantAnimation;
class QVBoxLayout;

namespace qw {

class AppButton;
class AppRouter;
class AppText;
class DetailRecordGuard;
class InventoryStatTile;
class LinkedTasksBanner;
class RecentHistorySection;
class StockDialogs;
template <class T> class DetailRecordWatch;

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

class InventoryDetailsScreen : public AppScaffold {
    Q_OBJECT
public:
    InventoryDetailsScreen(QString itemId, std::optional<InventoryItem> item, InventoryDetailsDeps deps,
                           QWidget* parent = nullptr);
    ~InventoryDetailsScreen() override;

    const QString& itemId() const { return itemId_; }
    const std::optional<InventoryItem>& item() const { return item_; }
    bool loaded() const { return loaded_; }

    QCoro::Task<void> openStockDialog(int direction);
    QCoro::Task<void> openEdit();
    QCoro::Task<void> printLabel();
    QCoro::Task<void> confirmDeleteInventoryItem();
    void copySku();
    void openPhoto();
    StockDialogs& stockDialogs() const { return *stock_; }

    // What the page shows now (null when absent).
    AppButton* editButton() const { return edit_; }
    AppText* notFoundText() const { return notFound_; }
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
    AppButton* deleteButton() const { return delete_; }
    RecentHistorySection* history() const { return history_; }
    DetailRecordGuard* recordGuard() const { return guard_; }

private:
    void showPage();
    void buildContent();
    void rebuildCards();
    QWidget* buildHeaderCard(const InventoryItem& item);
    QWidget* buildStockCard(const InventoryItem& item);
    QWidget* buildDetailsCard(const InventoryItem& item);
    void closePage();
    // The photo box from one side to the other over 300 ms (at once under reduced motion).
    void resizePhoto(int from, int to);
    void setPhotoSide(int side);

    QString itemId_;
    InventoryDetailsDeps deps_;
    std::optional<InventoryItem> item_;
    bool loaded_ = false;
    bool closed_ = false;

    DetailRecordGuard* guard_;
    // The record's watches and first reads, run once when the screen opens.
    void startWatchers();
    std::unique_ptr<DetailRecordWatch<InventoryItem>> watch_;
    std::unique_ptr<StockDialogs> stock_;
    ListStream<HistoryEntry> historyStream_;

    QStackedLayout* stack_;
    QWidget* spinnerPage_;
    QWidget* notFoundPage_;
    AppText* notFound_ = nullptr;
    QWidget* contentPage_ = nullptr;
    QVBoxLayout* cardsLayout_ = nullptr;
    QPointer<QWidget> cards_;
    AppButton* edit_ = nullptr;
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
    AppButton* delete_ = nullptr;
    RecentHistorySection* history_ = nullptr;
    LinkedTasksBanner* banner_ = nullptr;
};

}  // namespace qw
