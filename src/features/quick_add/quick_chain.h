#pragma once
// The chain of the quick-add sheet: after a client, the offer of a vehicle or property for it;
// after one of those, a job for it; after a job, collecting its payment and invoicing it. Each
// offer is a page of the same flow. Also the lookup of the most recently created record, from
// which the menu's continue card resumes the chain.
#include "core/enum_names.h"
#include "core/json.h"
#include "core/timestamps.h"
#include "features/clients/client_repo.h"
#include "features/forms/quick_record_refs.h"
#include "features/invoices/invoice_repo.h"
#include "features/invoices/quick_invoice.h"
#include "features/jobs/job_repo.h"
#include "features/payment_collection/collect_button.h"
#include "features/properties/property_repo.h"
#include "features/records/job_payment_summary.h"
#include "features/vehicles/vehicle_repo.h"
#include "ui/sheets/quick_add_flow.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QVariantMap>
#include <functional>
#include <optional>

namespace qw {

class AppRouter;

QW_ENUM(LastCreatedRecordKind, client, vehicle, property, job)

struct LastCreatedRecord {
    LastCreatedRecordKind kind = LastCreatedRecordKind::client;
    QString id;
    QString label;
    Instant createdAt;
    QString clientId;  // a client's own id for a client
    QString clientName;
};

// A job is followed up while PENDING or ACTIVE and either not invoiced or with a payment open.
bool jobNeedsFollowUp(bool hasInvoice, bool paymentOpen, const QString& status);
// The newest of the found records; on equal times the earlier in the list (client, vehicle,
// property, job) wins.
std::optional<LastCreatedRecord> newestRecord(const std::vector<std::optional<LastCreatedRecord>>& found);

struct QuickChainDeps {
    ClientRepo clients = ClientRepo::instance();
    VehicleRepo vehicles = VehicleRepo::instance();
    PropertyRepo properties = PropertyRepo::instance();
    JobRepo jobs = JobRepo::instance();
    InvoiceRepo invoices = InvoiceRepo::instance();
    // Whether a card payment can be taken now (the payment gate when unset).
    std::function<QCoro::Task<bool>()> canTakeCard;
    // Whether an optional module is on (the module switch-board when unset).
    std::function<bool(const QString&)> moduleOn;
    // Where the full forms open (the root navigator when unset).
    QPointer<AppRouter> router;
    // Runs a job's payment collection (the collection road over the root window when unset).
    std::function<QCoro::Task<void>(QWidget* context, Json job)> collect;
};

// The lookups of the chain, over its repositories.
class QuickChainLookups {
public:
    explicit QuickChainLookups(QuickChainDeps deps) : deps_(std::move(deps)) {}
    const QuickChainDeps& deps() const { return deps_; }

    QCoro::Task<bool> canTakeCard() const;
    // Whether the job still has something to collect by card; false on any failure (logged).
    QCoro::Task<bool> quickChainPaymentOpen(QString jobId, double total) const;
    // Whether the job has an invoice; false on a failure (logged).
    QCoro::Task<bool> quickChainJobHasInvoice(QString jobId) const;
    // Whether a payment can be offered right after the job was saved, by the map's status (a
    // map without one is an ACTIVE job); true when its payments cannot be read.
    QCoro::Task<bool> canOfferPaymentNow(Json job) const;
    // The last job's invoiced flag and map when the chain should go on with it.
    QCoro::Task<std::optional<std::pair<bool, Json>>> readLastJobForChain(QString jobId) const;
    // The most recently created client, vehicle, property or job still to be followed up; a
    // source that fails counts as empty (logged).
    QCoro::Task<std::optional<LastCreatedRecord>> findLastRecord() const;

private:
    QCoro::Task<std::optional<LastCreatedRecord>> latestOf(LastCreatedRecordKind kind) const;
    QuickChainDeps deps_;
};

// The chain in one sheet: it builds the pages of its flow and hands the full forms it leads to
// back to the sheet's runner, which closes the sheet, runs them and may open a new sheet with
// the page they give.
class QuickChain : public QObject {
    Q_OBJECT
public:
    using HandOff = std::function<QCoro::Task<std::optional<QuickAddPage>>(QuickChain*)>;

    QuickChain(QuickChainDeps deps, QWidget* context, QObject* parent = nullptr);

    const QuickChainLookups& lookups() const { return lookups_; }
    QuickAddFlow* flow() const { return flow_; }
    void setFlow(QuickAddFlow* flow) { flow_ = flow; }
    QWidget* context() const { return context_; }

    // Pages.
    QuickAddPage assetNowPage(ClientRef client);
    QuickAddPage jobNowPage(AssetPreset asset, std::optional<ClientRef> client);
    QuickAddPage askPaymentNowPage(Json job);
    QuickAddPage collectPaymentPage(Json job);
    QuickAddPage buildInvoiceFollowUp(Json job, bool asked = false, bool invoiced = false);
    // The quick invoice's job step (the jobs of the client when given); its "new job" opens
    // the quick job sheet, whose job comes back to the step and goes on to its invoice.
    QuickAddPage selectJobForInvoicePage(std::optional<QString> clientId);
    // The repositories the quick invoice pages use.
    QuickInvoiceDeps quickInvoiceDeps() const;
    QuickAddPage pickJobForPaymentPage();
    // The quick job sheet in this chain's flow, with its presets; `onSaved` gets the new job.
    // Its "all fields" runs the full job form in place of the sheet: a job saved there ends the
    // chain, a form left without one brings the quick sheet back with what it kept.
    QuickAddPage jobFormPage(std::optional<ClientRef> client, std::optional<AssetPreset> asset,
                             std::function<void(Json)> onSaved);
    QuickAddPage vehicleFormPage(std::optional<ClientRef> client);
    QuickAddPage propertyFormPage(std::optional<ClientRef> client);
    QuickAddPage clientFormPage();
    // The page after a client: the asset offer with both modules on, else the form of the one.
    QuickAddPage pageAfterClient(ClientRef client);

    // What the quick forms' saves run.
    void onQuickClientSaved(const QVariantMap& client);
    void onQuickVehicleSaved(const QVariantMap& vehicle, std::optional<ClientRef> openedWith);
    void onQuickPropertySaved(const QVariantMap& property, std::optional<ClientRef> openedWith);
    QCoro::Task<void> onQuickJobSaved(Json job);
    // The page a job saved outside the sheet continues with.
    QCoro::Task<QuickAddPage> pageAfterJob(Json job);
    // The continue card's tap.
    QCoro::Task<void> continueFromLastRecord(LastCreatedRecord record);

    // Starts the job once per chain when it is still PENDING; short stock shows the warning
    // naming the item and leaves it pending.
    QCoro::Task<void> activateJob(Json* job);
    // A payment card's question whether to offer collecting: activates the job at the first
    // asking of that card, then only reads whether the job can be collected.
    std::function<QCoro::Task<bool>()> offerQuestion(std::shared_ptr<Json> job);

    // The full form the sheet should run after it closes (taken once).
    void closeThen(HandOff handOff);
    std::optional<HandOff> takeHandOff();
    // Closes the whole sheet without a value.
    void closeSheet();

signals:
    void jobActivated(QString jobId);

private:
    QuickChainLookups lookups_;
    QPointer<QuickAddFlow> flow_;
    QPointer<QWidget> context_;
    std::optional<HandOff> handOff_;
    QSet<QString> activating_;
};

// The payment page's one run: the job's collection (a failure is only logged), then the
// invoice follow-up of the chain's flow, told whether the job already has an invoice, while
// the chain is still there.
struct QuickPayment {
    static QCoro::Task<void> collectFromFlow(QPointer<QuickChain> chain, Json job);
};

// Opens the quick-add menu over the context and runs the chain until the user leaves it.
QCoro::Task<void> runQuickAddSheet(QWidget* context, QuickChainDeps deps,
                                   std::function<QuickAddPage(QuickChain*)> first);

}  // namespace qw
