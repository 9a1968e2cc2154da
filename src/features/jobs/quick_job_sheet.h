#pragma once
// The quick new-job sheet of the quick-add flow: a client, a vehicle or property of that client
// and a title, with optional used stock, a typed charge, tax and a payment method. Its pickers
// are pages of the same flow above it; "All fields" hands what was entered to the full job form
// and takes back what that form kept. The job is stored PENDING, with the photos and PDFs the
// full form left in the memory, once per sheet.
#include "core/json.h"
#include "core/quick_form_memory.h"
#include "features/clients/client_repo.h"
#include "features/forms/quick_add_sheet_controller.h"
#include "features/forms/quick_record_refs.h"
#include "features/jobs/add_job_screen.h"
#include "features/jobs/asset_picker.h"
#include "features/jobs/job_pricing.h"
#include "features/jobs/job_repo.h"
#include "features/jobs/stock_picker.h"
#include "features/properties/property_repo.h"
#include "features/vehicles/vehicle_repo.h"
#include "ui/sheets/quick_add_flow.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QVBoxLayout;

namespace qw {

class AppSwitch;
class AppText;
class CollapsibleSection;
class FormTextField;
class OptionChip;
class QuickFormExtra;
class ClientPickerField;
class SettingFeed;
class SuggestionTextField;
class BrandGradientText;
class JobPaymentMethodChip;
class QuickJobPaymentMethod;
class QuickJobStockList;
class SelectionChip;

// The sheet's values. The stock lines are job used-item maps ("id", "name", "quantity",
// "cost_per_item", "price", optional "price_2" and "tax_rate") with "max_qty", what the
// stock allows.
struct QuickJobForm {
    QuickFormMemory memory;
    std::optional<ClientRef> client;
    std::optional<RecordRef> vehicle;
    std::optional<RecordRef> property;
    // Used items, apply tax, the user's rates, the typed charge and its rate, the payment method,
    // the tax mode and decimals.
    JobPricing pricing;
    QStringList titleLabels;  // what the title field suggests
    QStringList titleKeys;    // the quick titles as stored
    QString titleText;
    QString descriptionText;
    bool descriptionShown = false;

    // An empty sheet, with the client and the vehicle or property it was opened for.
    static QuickJobForm init(std::optional<ClientRef> client = {}, std::optional<AssetPreset> asset = {});

    // The lines as maps: the line rate only with tax on.
    Json usedItemMaps() const;
    // The lines as saved: with tax on a line without a rate takes the default rate.
    Json usedItemsForSave() const;
    // The one rate the lines share, else the first of the user's rates above 0, else 0.
    double defaultCostTaxRate() const;
    // Tax off: no rate for the typed charge; on: the default when there is none yet.
    void refreshCostTaxRate();
    double price() const;
    double taxAmount() const;
    void addStockLine(const UsedItemLine& line);

    // The new job's columns; blanks take what the full form left in the memory.
    Json toJobMap() const;
    void saveToMemory();
    void loadFromMemory();
};

// How the sheet opens a picker page: the kind, the client chosen (for a vehicle or property), the
// ids of the lines already listed (for stock), and what a pick hands back.
struct QuickJobPicks {
    std::function<void(ClientRef)> client;
    std::function<void(RecordRef)> asset;
    std::function<void(UsedItemLine)> stock;
};
using QuickJobPageOpener =
    std::function<QuickAddPage(JobPick kind, const QuickJobForm& form, const QuickJobPicks& picks)>;

// The repositories the default picker pages read.
struct QuickJobPickerRepos {
    ClientRepo clients = ClientRepo::instance();
    VehicleRepo vehicles = VehicleRepo::instance();
    PropertyRepo properties = PropertyRepo::instance();
    JobRepo jobs = JobRepo::instance();
};
// The default picker pages: the client list, the client's vehicles or properties (with their
// quick forms) and the stock picker without the lines already listed.
// `fullForms` opens the full forms of the asset picker's quick forms.
QuickAddPage quickJobPickerPage(QuickAddFlow* flow, QWidget* context, JobPick kind, const QuickJobForm& form,
                                const QuickJobPicks& picks, QuickJobPickerRepos repos = {},
                                AssetFullForms fullForms = {});

struct QuickJobSheetDeps {
    JobRepo repo = JobRepo::instance();
    // Whether a module is on (the app's module switches when unset).
    std::function<bool(const QString&)> moduleOn;
    // Whether a card payment can be taken (the payment gate when unset); asked at once and on
    // every change of the user's payment connections.
    std::function<QCoro::Task<bool>()> canTakeCard;
    // The picker pages (the client list, the asset picker and the stock picker when unset).
    QuickJobPageOpener openPicker;
};

class QuickJobSheetState : public QObject {
    Q_OBJECT
public:
    // `flow` gives the flow the sheet is shown in now; `context` the widget toasts go over.
    QuickJobSheetState(QuickJobForm form, std::function<QuickAddFlow*()> flow, QWidget* context,
                       QuickJobSheetDeps deps = {}, QObject* parent = nullptr);
    ~QuickJobSheetState() override;

    QuickJobForm& form() { return form_; }
    const QuickJobForm& form() const { return form_; }
    QuickAddSheetController& controller() { return controller_; }
    bool saving() const { return controller_.saving(); }
    bool clientMissing() const { return clientMissing_; }
    bool assetMissing() const { return assetMissing_; }
    bool cardReady() const { return cardReady_; }
    std::optional<QString> titleError() const { return titleError_; }
    bool vehicleFieldShown() const;
    bool propertyFieldShown() const;
    bool totalsShown() const;
    const std::optional<Json>& createdJob() const { return controller_.savedRecord(); }
    QWidget* context() const { return context_; }
    QuickAddFlow* currentFlow() const;

    // The title set, a client and a vehicle or property chosen; marks what is missing.
    bool validate();
    // The card check: the payment method is asked only while no card reader is ready.
    QCoro::Task<void> checkCard();

    // Pushes the kind's picker page; a pick brings the flow back to the sheet.
    void openPicker(JobPick kind);
    void pickClient(const ClientRef& client);
    void pickAsset(JobPick kind, const RecordRef& asset);
    void addStock(const UsedItemLine& line);

    void setTitle(const QString& text);
    void setDescription(const QString& text);
    void setManualCost(const QString& text);
    void setApplyTax(bool on);
    void setCostTaxRate(double rate);
    // The stock lines were changed in place (by the sheet's stock list).
    void linesChanged();
    void choosePaymentMethod(const QString& method);
    void toggleDescription();

    // Stores the job once (a second call hands on the same map): its columns with "id".
    // None while a save runs or when the sheet is not filled; failures reach the caller.
    QCoro::Task<std::optional<Json>> create();

signals:
    void changed();

private:
    void syncClientFromAsset(const RecordRef& asset);
    void backToSheet();
    bool moduleOn(const QString& module) const;

    QuickJobForm form_;
    std::function<QuickAddFlow*()> flow_;
    QPointer<QWidget> context_;
    QuickJobSheetDeps deps_;
    QuickAddSheetController controller_;
    bool clientMissing_ = false;
    bool assetMissing_ = false;
    bool cardReady_ = false;
    std::optional<QString> titleError_;
    int sheetIndex_ = -1;
    int cardChecks_ = 0;
    std::unique_ptr<SettingFeed> ratesFeed_;
    std::unique_ptr<SettingFeed> titlesFeed_;
    struct Connections;
    std::unique_ptr<Connections> connections_;
};

// The sheet's body over its state; rebuilt whenever the flow shows the sheet again.
class QuickJobSheet : public QWidget {
    Q_OBJECT
public:
    explicit QuickJobSheet(QuickJobSheetState* state, QWidget* parent = nullptr);

    ClientPickerField* clientField() const { return client_; }
    ClientPickerField* vehicleField() const { return vehicle_; }
    ClientPickerField* propertyField() const { return property_; }
    SuggestionTextField* titleField() const { return title_; }
    FormTextField* manualCostField() const { return manualCost_; }
    FormTextField* descriptionField() const { return description_; }
    QuickFormExtra* moreToggle() const { return extra_; }
    CollapsibleSection* descriptionSection() const { return more_; }
    QWidget* totalsBlock() const { return totals_; }
    QWidget* stockRows() const { return stockRows_; }

private:
    void refresh();
    void refreshStock();
    void refreshRates();

    QPointer<QuickJobSheetState> state_;
    ClientPickerField* client_;
    ClientPickerField* vehicle_;
    ClientPickerField* property_;
    SuggestionTextField* title_;
    FormTextField* manualCost_;
    QWidget* costRates_;
    QVBoxLayout* costRatesLayout_;
    QWidget* stockRows_;
    QVBoxLayout* stockRowsLayout_;
    QPointer<QuickJobStockList> stockList_;
    QWidget* totals_;
    QuickJobPaymentMethod* payment_;
    QuickFormExtra* extra_;
    CollapsibleSection* more_;
    FormTextField* description_;
};

// The sheet as a page of a flow ("jobs.new_job"). `onSaved` receives the created job's map;
// without one the flow closes with it. `onAllFields` runs "quick_add.all_fields" with the state
// (whose memory then holds what was entered). The state lives with `owner` (the flow when none).
QuickAddPage quickAddJobSheet(QuickAddFlow* flow, QWidget* context, std::function<void(Json)> onSaved = {},
                              std::optional<ClientRef> client = {}, std::optional<AssetPreset> asset = {},
                              QuickJobSheetDeps deps = {}, std::function<void(QuickJobSheetState*)> onAllFields = {},
                              QObject* owner = nullptr);
// The page of an existing state (the sheet shown again after the full form was left).
QuickAddPage quickJobSheetPage(QuickJobSheetState* state, std::function<void(Json)> onSaved,
                               std::function<void(QuickJobSheetState*)> onAllFields);

}  // namespace qw
