#pragma once
// The stock item add and edit form: photo, category and subcategory, name and SKU, quantity
// with its live stock status, cost and prices with the purchase basis, sales tax and the live
// margin, locations, the counter switch and notes. The save writes the item, its stock change
// and its history, then closes the form.
#include "features/framework/record_form_screen.h"
#include "features/framework/screen_tour.h"
#include "features/inventory/inventory_repo.h"
#include "features/inventory/inventory_save.h"
#include "features/onboarding/tour_runner.h"
#include "features/records/inventory_item.h"
#include "ui/display/app_scaffold.h"

#include <QByteArray>
#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

namespace qw {

class AppButton;
class AppRouter;
class AppText;
class EditFormRecordGuard;
class FormSaveAction;
class FormTextField;
class InventoryPosToggle;
class TimerSource;
class PurchaseBasisEditor;
class RecordForm;
class ScreenLifecycle;
class SettingFeed;
class StockFormStatusLine;
class WrapLayout;

struct InventoryFormDeps {
    InventoryRepo repo = InventoryRepo::instance();
    // Closes the form's page.
    std::function<void()> close;
    // Opens a route of the shell (the existing item of a duplicate).
    std::function<void(const QString& location)> go;
    // The cut-out offer for a picked photo: the bytes to keep, or none to drop the pick. Keeps
    // the photo as picked when unset.
    std::function<QCoro::Task<std::optional<QByteArray>>(QWidget* form, QByteArray bytes)> offerCutout;
    // Whether a module is on; AppModules when unset.
    std::function<bool(const QString& module)> moduleOn;
    ScreenTourDeps tour;
    // The timers of the deleted-record guard (its retry and its notices' self-close); real ones when unset.
    TimerSource* timers = nullptr;
};

// Layout keys of the add tour's targets, set as the object names of the form's parts.
namespace InventoryFormTourKeys {
inline const QString photo = QStringLiteral("inventoryFormPhotoAction");
inline const QString category = QStringLiteral("inventoryFormCategory");
inline const QString name = QStringLiteral("inventoryFormName");
inline const QString sku = QStringLiteral("inventoryFormSku");
inline const QString quantity = QStringLiteral("inventoryFormQuantity");
inline const QString price = QStringLiteral("inventoryFormPrice");
inline const QString taxRate = QStringLiteral("inventoryFormTaxRate");
inline const QString location = QStringLiteral("inventoryFormLocation");
inline const QString pos = QStringLiteral("inventoryFormPos");
inline const QString notes = QStringLiteral("inventoryFormNotes");
inline const QString save = QStringLiteral("inventoryFormSave");
}  // namespace InventoryFormTourKeys

inline const QString kInventoryAddTour = QStringLiteral("inventory_add");
QList<TourStepRow> inventoryAddTourRows();

class InventoryFormState : public QWidget {
    Q_OBJECT
public:
    InventoryFormState(std::optional<QString> itemId, std::optional<InventoryItem> item, InventoryFormDeps deps,
                       AppRouter* router = nullptr, QWidget* parent = nullptr);
    ~InventoryFormState() override;

    bool isEdit() const { return itemId_.has_value(); }
    bool busy() const { return busy_; }
    InventoryFormValues values() const;
    std::optional<InventoryEditContext> editContext() const;
    double netCost() const;

    QCoro::Task<void> save();
    QCoro::Task<void> pickPhoto();
    QCoro::Task<void> loadItem();
    void viewPhoto();
    void removePhoto();
    void chooseCategory(const QString& key);
    void chooseSubcategory(const QString& key);
    void chooseSalesTax(double rate);
    void setPosEnabled(bool on);
    // The photo the form holds: a new pick, else the stored one.
    bool hasPhoto() const;
    const std::optional<QByteArray>& pickedPhoto() const { return pickedPhoto_; }
    void setPickedPhoto(QByteArray bytes);

    // Watches an edited item while the form is open (none for a new item or without a router).
    EditFormRecordGuard* recordGuard() const { return guard_; }
    const std::optional<QString>& storedImageUrl() const { return imageUrl_; }

    FormTextField* nameField() const { return name_; }
    FormTextField* skuField() const { return sku_; }
    FormTextField* quantityField() const { return quantity_; }
    FormTextField* criticalField() const { return critical_; }
    FormTextField* costField() const { return cost_; }
    FormTextField* priceField() const { return price_; }
    FormTextField* tierPriceField() const { return tier_; }
    FormTextField* locationField() const { return location_; }
    FormTextField* saleLocationField() const { return saleLocation_; }
    FormTextField* notesField() const { return notes_; }
    StockFormStatusLine* stockLine() const { return stockLine_; }
    StockFormStatusLine* marginLine() const { return marginLine_; }
    QWidget* posCard() const { return posCard_; }
    QWidget* photoBox() const { return photoBox_; }
    QList<QWidget*> categoryChips() const { return categoryChips_; }
    QList<QWidget*> subcategoryChips() const { return subcategoryChips_; }
    QList<QWidget*> taxChips() const { return taxChips_; }
    AppButton* saveButton() const { return saveButton_; }
    QScrollArea* scroll() const { return scroll_; }
    const QString& category() const { return category_; }
    const std::optional<QString>& subcategory() const { return subcategory_; }
    std::optional<double> salesTaxRate() const { return salesTaxRate_; }

signals:
    void busyChanged(bool busy);

private:
    void buildForm();
    void fillFromItem(const InventoryItem& item);
    void prefillNew();
    void setBusy(bool on);
    void refreshBody();
    bool validate();
    void refreshStructure();
    void rebuildCategories();
    void rebuildTaxChips();
    void refreshStockLine();
    void refreshMargin();
    void refreshPhoto();
    // The shared photo's tag for an edited item; empty when none.
    QString photoHeroTag() const;
    void refreshPosCard();
    void refreshTierPrice();
    void refreshBasis();
    void armGuard(QWidget* page);
    // The edited item was deleted elsewhere and the input is kept: the form now adds a new item,
    // its stored photo taken back from the local copy. Gives how many files could not be.
    int switchToNewItem();
    void maybeStartTour();
    void closeForm();
    bool closed() const;
    QCoro::Task<void> showDuplicateItemBlock(QString name, QString id);
    QCoro::Task<bool> askEmptyCost();

    std::optional<QString> itemId_;
    std::optional<InventoryItem> givenItem_;
    InventoryFormDeps deps_;
    QPointer<AppRouter> router_;
    bool busy_ = false;
    bool saving_ = false;
    bool leaving_ = false;  // saved, closing
    bool built_ = false;
    bool nameInvalid_ = false;
    bool quantityInvalid_ = false;

    QString category_ = QStringLiteral("inventory.cat_keys");
    std::optional<QString> subcategory_;
    std::vector<InventoryCategory> structure_;
    std::optional<double> salesTaxRate_;
    QString purchaseBasis_ = QStringLiteral("net");
    std::optional<double> purchaseTaxRate_;
    bool posEnabled_ = false;
    std::optional<QByteArray> pickedPhoto_;
    std::optional<QString> imageUrl_;
    bool savedWithNewPhoto_ = false;
    std::optional<Json> baseMap_;
    std::optional<qint64> loadedQuantity_;
    LoadedCost loaded_;
    std::optional<std::vector<double>> taxRates_;  // none until the feed answers
    std::unique_ptr<SettingFeed> taxFeed_;

    ScreenLifecycle* lifecycle_;
    RecordForm* recordForm_;
    ScreenTour tour_;
    EditFormRecordGuard* guard_ = nullptr;
    QStackedLayout* stack_;
    QScrollArea* scroll_ = nullptr;
    FormTextField* name_ = nullptr;
    FormTextField* sku_ = nullptr;
    FormTextField* quantity_ = nullptr;
    FormTextField* critical_ = nullptr;
    FormTextField* cost_ = nullptr;
    FormTextField* price_ = nullptr;
    FormTextField* tier_ = nullptr;
    QWidget* tierBlock_ = nullptr;
    FormTextField* location_ = nullptr;
    FormTextField* saleLocation_ = nullptr;
    FormTextField* notes_ = nullptr;
    PurchaseBasisEditor* basis_ = nullptr;
    StockFormStatusLine* stockLine_ = nullptr;
    StockFormStatusLine* marginLine_ = nullptr;
    QWidget* posCard_ = nullptr;
    InventoryPosToggle* posToggle_ = nullptr;
    QWidget* photoHost_ = nullptr;
    QWidget* photoBox_ = nullptr;
    std::optional<int> photoSide_;  // of the last build
    QWidget* categoryHost_ = nullptr;
    QList<QWidget*> categoryChips_;
    QList<QWidget*> subcategoryChips_;
    QWidget* taxHost_ = nullptr;
    QList<QWidget*> taxChips_;
    AppButton* saveButton_ = nullptr;
};

// The form's page: the title, the photo and save actions in the header and the form.
class AddInventoryScreen : public RecordFormScreen<InventoryFormState> {
    Q_OBJECT
public:
    AddInventoryScreen(std::optional<QString> itemId, std::optional<InventoryItem> item, InventoryFormDeps deps,
                       AppRouter* router = nullptr, QWidget* parent = nullptr);

    // Pushes the form on the router; completes when it closes.
    static QCoro::Task<void> open(AppRouter& router, std::optional<QString> itemId = std::nullopt,
                                  std::optional<InventoryItem> item = std::nullopt,
                                  std::function<void(const QString&)> go = {},
                                  InventoryRepo repo = InventoryRepo::instance());
};

}  // namespace qw
