#pragma once
// The page of an order line typed by hand: the product stock does not hold yet, with its
// category and subcategory, quantity and unit cost on a purchase basis, price, critical quantity,
// location, notes and a photo. A name or SKU stock already holds is refused; the page closes
// with the line, or with nothing when left.
#include "features/inventory/inventory_repo.h"
#include "features/inventory/stock_form_pieces.h"
#include "features/records/inbound_order.h"
#include "ui/display/app_scaffold.h"

#include <QCoroTask>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QScrollArea;

namespace qw {

class AppButton;
class AppRouter;
class AppText;
class FormSaveAction;
class FormTextField;
class PurchaseBasisEditor;

struct ManualItemDeps {
    InventoryRepo stock = InventoryRepo::instance();
    // The cut-out offer of a picked photo; the photo stays as picked when unset.
    StockCutoutOffer offerCutout;
    // Receives the line (or nothing) when the page ends; the router's pop when unset.
    std::function<void(std::optional<InboundItemDraft>)> finish;
    // The user's stock categories; the settings' when unset.
    std::function<std::vector<InventoryCategory>()> structure;
    std::function<bool(const QString& module)> moduleOn;  // AppModules when unset
};

class ManualInboundItemScreen : public AppScaffold {
    Q_OBJECT
public:
    explicit ManualInboundItemScreen(ManualItemDeps deps, AppRouter* router = nullptr, QWidget* parent = nullptr);
    ~ManualInboundItemScreen() override;

    // Opens the page above the order form; the typed line, or nothing when the user left.
    static QCoro::Task<std::optional<InboundItemDraft>> open(AppRouter& router, ManualItemDeps deps);

    QCoro::Task<void> submit();
    QCoro::Task<void> pickPhoto();
    void setPhoto(std::optional<QByteArray> bytes);
    void chooseCategory(const QString& key);
    void chooseSubcategory(const QString& key);

    bool busy() const { return busy_; }
    const QString& category() const { return category_; }
    const std::optional<QString>& subcategory() const { return subcategory_; }
    const std::optional<QByteArray>& photo() const { return photo_; }
    const QString& purchaseBasis() const { return basis_; }
    std::optional<double> purchaseTaxRate() const { return rate_; }
    FormTextField* nameField() const { return name_; }
    FormTextField* skuField() const { return sku_; }
    FormTextField* quantityField() const { return quantity_; }
    FormTextField* unitCostField() const { return cost_; }
    FormTextField* priceField() const { return price_; }
    FormTextField* criticalField() const { return critical_; }
    FormTextField* locationField() const { return location_; }
    FormTextField* notesField() const { return notes_; }
    QWidget* photoBox() const { return photoBox_; }
    AppText* headerName() const { return headerName_; }
    QList<QWidget*> categoryChips() const { return categoryChips_; }
    QList<QWidget*> subcategoryChips() const { return subcategoryChips_; }
    AppButton* addButton() const { return add_; }
    QScrollArea* scrollArea() const { return scroll_; }
    // The scroll target of the last failed check (the top when none).
    QWidget* lastScrollTarget() const { return scrollTarget_; }

private:
    void refreshStructure();
    void rebuildCategories();
    void refreshHeader();
    void refreshBasis();
    void setBusy(bool on);
    void end(std::optional<InboundItemDraft> line);

    ManualItemDeps deps_;
    QPointer<AppRouter> router_;
    bool closed_ = false;
    bool busy_ = false;
    bool nameInvalid_ = false;
    bool quantityInvalid_ = false;
    QString category_ = QStringLiteral("inventory.cat_keys");
    std::optional<QString> subcategory_;
    std::vector<InventoryCategory> structure_;
    QString basis_;
    std::optional<double> rate_;
    std::optional<QByteArray> photo_;
    QPointer<QWidget> scrollTarget_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    QScrollArea* scroll_ = nullptr;
    FormSaveAction* saveAction_ = nullptr;
    QWidget* photoHost_ = nullptr;
    QWidget* photoBox_ = nullptr;
    AppText* headerName_ = nullptr;
    QWidget* chipsRow_ = nullptr;
    // The photo box's side as last built, where a resize starts from.
    std::optional<int> photoSide_;
    QWidget* categoryHost_ = nullptr;
    QList<QWidget*> categoryChips_;
    QList<QWidget*> subcategoryChips_;
    FormTextField* name_ = nullptr;
    FormTextField* sku_ = nullptr;
    FormTextField* quantity_ = nullptr;
    FormTextField* cost_ = nullptr;
    FormTextField* price_ = nullptr;
    FormTextField* critical_ = nullptr;
    FormTextField* location_ = nullptr;
    FormTextField* notes_ = nullptr;
    PurchaseBasisEditor* basisEditor_ = nullptr;
    AppButton* add_ = nullptr;
};

}  // namespace qw
