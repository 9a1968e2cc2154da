#pragma once
// The inbound order form (a new order, or one to edit): order number and supplier, shipping
// with the carrier chips and the expected date, the status chips, notes and the order lines
// with steppers, totals and the order's purchase basis. An order stored as delivered opens
// locked: only its status and the save stay usable. The save is the inbound save flow.
#include "features/inbound/inbound_order_form.h"
#include "features/inbound/inbound_order_save.h"
#include "features/inbound/inbound_repo.h"
#include "features/onboarding/tour_runner.h"
#include "features/records/inventory_item.h"
#include "ui/display/app_scaffold.h"

#include <QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <QVariantMap>
#include <chrono>
#include <functional>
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
class OptionChip;
struct ColorRole;

// The line a picked stock item gives: the item's basis and purchase rate (else the user's
// default basis and first rate); its net cost shown gross on the gross basis.
struct InboundStockDefaults {
    QString basis;
    double rate = 0;
    double cost = 0;
};
InboundStockDefaults inboundStockDefaults(const std::optional<InventoryItem>& item, double pickedCost,
                                          const QString& defaultBasis, const std::vector<double>& taxRates,
                                          int decimalPlaces);
// The quantity typed on the sheet: 1 when empty or unreadable, a typed 0 stays 0.
qint64 inboundPickedQuantity(const QString& text);

// What the quantity and cost sheet of a picked item holds: it starts with no quantity and the
// item's cost, basis and rate; a basis or rate chosen there is for this line only.
struct InboundStockEntry {
    QString quantityText;
    QString costText;
    QString basis;
    double rate = 0;
};
// The sheet itself: the item and its stock, the quantity and cost inputs and the basis selector.
QCoro::Task<std::optional<InboundStockEntry>> showInboundStockSheet(QWidget* screen, InventoryItem item,
                                                                    InboundStockEntry start);

// The form's colour of a status chip (its own palette, unlike the details screen).
const ColorRole& inboundFormStatusColor(const QString& status);

struct InboundFormDeps {
    InboundRepo repo = InboundRepo::instance();
    // Pops the page; the router's when unset.
    std::function<void()> close;
    // A line typed by hand; the manual line sheet when unset.
    std::function<QCoro::Task<std::optional<InboundItemDraft>>(QWidget* screen)> manualLine;
    // The stock item a line is taken from, as the stock picking page gives it (id, name, sku,
    // costPrice, sellingPrice, currentQty, ...); that page, with items out of stock allowed, when unset.
    std::function<QCoro::Task<std::optional<QVariantMap>>(QWidget* screen)> pickStock;
    // The quantity and cost sheet of a picked item: what was typed and chosen, or none; the sheet when unset.
    std::function<QCoro::Task<std::optional<InboundStockEntry>>(QWidget* screen, InventoryItem item,
                                                                InboundStockEntry start)>
        quantityCost;
    // The date picker; showAppDatePicker when unset.
    std::function<QCoro::Task<std::optional<QDateTime>>(QWidget*, QDateTime first, QDateTime initial, QDateTime last)>
        pickDate;
    // The confirmation sheets of the save (translated texts); the shared sheet when unset.
    std::function<QCoro::Task<bool>(QWidget*, QString title, QString message, QString confirm)> confirm;
    // The pause before the form closes after a save; a real timer when unset.
    std::function<QCoro::Task<void>(std::chrono::milliseconds)> wait;
    std::function<QDateTime()> now;  // the clock when unset
    // The settings' purchase basis and decimal places when unset.
    std::function<QString()> defaultBasis;
    std::function<int()> decimalPlaces;
    ScreenTourDeps tour;
};

// What the steps of the new-order tour point at.
namespace InboundFormTourKeys {
inline const QString order = QStringLiteral("inboundOrderNumber");
inline const QString supplier = QStringLiteral("inboundSupplier");
inline const QString tracking = QStringLiteral("inboundTrackingField");
inline const QString carrier = QStringLiteral("inboundCarrierRow");
inline const QString expectedDate = QStringLiteral("inboundExpectedDateRow");
inline const QString status = QStringLiteral("inboundStatusRow");
inline const QString items = QStringLiteral("inboundItemsSection");
inline const QString notes = QStringLiteral("inboundNotesField");
inline const QString save = QStringLiteral("inboundSave");
}  // namespace InboundFormTourKeys

QList<TourStepRow> inboundAddTourRows();

class InboundOrderFormScreen : public AppScaffold {
    Q_OBJECT
public:
    InboundOrderFormScreen(std::optional<QString> orderId, InboundFormDeps deps, AppRouter* router = nullptr,
                           QWidget* parent = nullptr);
    ~InboundOrderFormScreen() override;

    // Opens the form as a page and completes when it closes.
    static QCoro::Task<void> open(AppRouter& router, std::optional<QString> orderId);

    InboundOrderForm& form() { return form_; }
    bool ready() const { return ready_; }
    bool busy() const { return state_.busy; }
    QCoro::Task<void> save();
    QCoro::Task<void> pickExpectedDate();
    QCoro::Task<void> addManualLine();
    QCoro::Task<void> addFromStock();
    void addLine(InboundItemDraft line);
    void changeQuantity(size_t index, qint64 quantity);
    void removeLine(size_t index);
    void switchOrderBasis();
    void selectCarrier(const QString& name);
    void selectStatus(const QString& status);

    FormTextField* orderNumberField() const { return number_; }
    FormTextField* supplierField() const { return supplier_; }
    FormTextField* trackingField() const { return tracking_; }
    FormTextField* customCarrierField() const { return customCarrier_; }
    FormTextField* notesField() const { return notes_; }
    QWidget* lockBanner() const { return lockBanner_; }
    QWidget* manualButton() const { return manual_; }
    QWidget* stockButton() const { return stock_; }
    AppButton* saveButton() const { return saveButton_; }
    const QList<QWidget*>& statusChips() const { return statusChips_; }
    const QList<OptionChip*>& carrierChips() const { return carrierChips_; }
    QWidget* linesBox() const { return linesBox_; }
    QWidget* basisRow() const { return basisRow_; }
    AppText* totalText() const { return total_; }
    QScrollArea* scrollArea() const;
    // The scroll target after a failed check: the order number, else none (the top).
    QWidget* lastScrollTarget() const { return scrollTarget_; }
    // A typed line was refused as one stock already holds.
    bool duplicateShown() const { return duplicateShown_; }
    // Watches an edited order while the form is open (none for a new order or without a router).
    EditFormRecordGuard* recordGuard() const { return guard_; }

private:
    QCoro::Task<void> load();
    void buildContent();
    void refresh();
    void rebuildLines();
    void rebuildChips();
    void rebuildHeader();
    void applyLock();
    void pullFields();
    QString defaultBasis() const;
    int decimalPlaces() const;
    QDateTime now() const;
    bool isOpen() const { return !closed_; }
    void maybeStartTour();
    void closeForm();
    void armGuard();

    std::optional<QString> orderId_;
    InboundFormDeps deps_;
    QPointer<AppRouter> router_;
    InboundOrderForm form_;
    InboundOrderFormState state_;
    bool ready_ = false;
    bool closed_ = false;
    bool duplicateShown_ = false;
    QPointer<QWidget> scrollTarget_;
    ScreenTour tour_;
    EditFormRecordGuard* guard_ = nullptr;

    QStackedLayout* stack_ = nullptr;
    QWidget* spinner_ = nullptr;
    QWidget* content_ = nullptr;
    FormSaveAction* saveAction_ = nullptr;
    FormTextField* number_ = nullptr;
    FormTextField* supplier_ = nullptr;
    FormTextField* tracking_ = nullptr;
    FormTextField* customCarrier_ = nullptr;
    FormTextField* notes_ = nullptr;
    QWidget* header_ = nullptr;
    QWidget* lockBanner_ = nullptr;
    QWidget* carrierRow_ = nullptr;
    QWidget* statusRow_ = nullptr;
    QWidget* dateTile_ = nullptr;
    QWidget* linesBox_ = nullptr;
    QWidget* basisRow_ = nullptr;
    QWidget* manual_ = nullptr;
    QWidget* stock_ = nullptr;
    QWidget* lockedNote_ = nullptr;
    AppText* total_ = nullptr;
    AppButton* saveButton_ = nullptr;
    QList<QWidget*> statusChips_;
    QList<OptionChip*> carrierChips_;
};

}  // namespace qw
