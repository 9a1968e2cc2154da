/*
 * Leads the user from one saved record to the next inside the quick-add sheet: client to asset,
 * asset to job, job to payment and invoice. runQuickAddSheet is the loop around it: it shows a
 * sheet and, once that closes, runs the hand-off left by closeThen, whose page opens the next
 * sheet; with no hand-off the chain ends. The page builders return pages whose bodies and taps
 * hold the chain weakly, and the save handlers move the shared flow on. QuickChainLookups answers
 * the questions that choose the next page. Chain methods that go on after an await test their weak
 * pointer before touching the chain again.
 */
#include "features/quick_add/quick_chain.h"

#include "core/async.h"
#include "core/errors.h"
#include "core/label_text.h"
#include "core/log.h"
#include "core/translations.h"
#include "features/forms/quick_form_controls.h"
#include "features/forms/quick_record_form.h"
#include "features/lists/last_created_record.h"
#include "features/lists/record_openers.h"
#include "features/payment_collection/payment_collection.h"
#include "features/payments/payment_gate.h"
#include "features/payments/payment_repo.h"
#include "features/quick_add/active_job_picker.h"
#include "features/quick_add/quick_payment_offer_body.h"
#include "features/records/job_row.h"
#include "features/records/vehicle.h"
#include "platform/diagnostics/native_crash_handler.h"
#include "settings/app_modules.h"
#include "settings/settings_service.h"
#include "ui/app_router.h"
#include "ui/app_text_styles.h"
#include "ui/display/app_text.h"
#include "ui/style/sheet_metrics.h"
#include "ui/toast.h"

#include <QVBoxLayout>
#include <algorithm>
#include <utility>

namespace qw {

namespace {

QString tx(const char* key) { return translate(QString::fromLatin1(key)); }

// Gives a field as text whatever JSON type it came in: the integer 42 becomes "42", while an
// absent, null, boolean, array or object value becomes an empty string. Integers are tested before
// general numbers because is_number is true for them as well, and the double path keeps six
// significant digits by default: an id of 1234567 would come out as "1.23457e+06".
QString fieldText(const Json& map, const char* key) {
    const auto it = map.find(key);
    if (it == map.end() || it->is_null()) return {};
    if (it->is_string()) return QString::fromStdString(it->get<std::string>());
    if (it->is_number_integer()) return QString::number(it->get<qint64>());
    if (it->is_number()) return QString::number(it->get<double>());
    return {};
}

// Accepts a number stored as text too: "120.50" gives 120.5. Text that does not parse gives 0,
// like an absent field, and canOfferPaymentNow treats a price of 0 as nothing to collect.
double numberOf(const Json& map, const char* key) {
    const auto it = map.find(key);
    if (it == map.end()) return 0;
    if (it->is_number()) return it->get<double>();
    if (it->is_string()) return QString::fromStdString(it->get<std::string>()).toDouble();
    return 0;
}

QString mapText(const QVariantMap& map, const char* key) {
    const QVariant v = map.value(QString::fromLatin1(key));
    return v.isNull() ? QString() : v.toString();
}

// Makes status comparisons independent of case and outer spaces: " pending " becomes "PENDING".
QString upperStatus(const QString& status) { return status.trimmed().toUpper(); }

QString vehicleMapLabel(const QVariantMap& m) {
    return vehicleLabel(mapText(m, "make"), mapText(m, "model"), mapText(m, "license_plate"), mapText(m, "year"));
}

// The client of a saved vehicle or property: the one it names, else the one the form had.
std::optional<ClientRef> clientOfSaved(const QVariantMap& m, std::optional<ClientRef> openedWith) {
    // The id alone decides. A record with a client id but no client name gives a reference with an
    // empty name; the name the form was opened with is not mixed in.
    const QString id = mapText(m, "client_id");
    if (!id.isEmpty()) return ClientRef{id, mapText(m, "client_name")};
    return openedWith;
}

AppText* bodyText(const QString& text, QWidget* parent) {
    return new AppText(text, AppTextStyles::mutedBodyStyle(), 0, parent);
}

// Null children are skipped, so a caller can pass an optional one. Adding a widget to the layout
// makes it a child of the returned widget, which then owns it.
QWidget* column(std::initializer_list<QWidget*> children) {
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(SheetMetrics::quickChoiceGap);
    for (QWidget* c : children)
        if (c) v->addWidget(c);
    return w;
}

}  // namespace

// The status must be pending or active whatever else holds. An active job with an invoice and an
// open payment gives true, the same job with nothing left to collect gives false, and a job in
// another status gives false even without an invoice.
bool jobNeedsFollowUp(bool hasInvoice, bool paymentOpen, const QString& status) {
    const QString s = upperStatus(status);
    return (s == u"PENDING" || s == u"ACTIVE") && (!hasInvoice || paymentOpen);
}

std::optional<LastCreatedRecord> newestRecord(const std::vector<std::optional<LastCreatedRecord>>& found) {
    std::optional<LastCreatedRecord> best;
    // The comparison is strict, so of two records with the same time the earlier entry wins; in
    // findLastRecord's order a client comes before a job. Empty entries are skipped, and if all
    // are empty the result is empty.
    for (const auto& r : found)
        if (r && (!best || best->createdAt < r->createdAt)) best = r;
    return best;
}

// ---------------------------------------------------------------------------

QCoro::Task<bool> QuickChainLookups::canTakeCard() const {
    // A canTakeCard function in the deps replaces the gate altogether. Failures of either are not
    // caught here: the callers decide what they mean, and both quickChainPaymentOpen and
    // canOfferPaymentNow take them as a no.
    if (deps_.canTakeCard) {
        QCoro::Task<bool> asked = deps_.canTakeCard();
        co_return co_await std::move(asked);
    }
    const PaymentRepo payments = deps_.jobs.payments();
    QCoro::Task<bool> asked = PaymentGate::instance().canTakeCard(payments);
    co_return co_await std::move(asked);
}

// Open means that a card can be taken and that something remains: a remaining amount of 60 gives
// true, 0 gives false. The card is asked first, which spares the payment read when the answer is
// no. A failure counts as not open, the opposite of how canOfferPaymentNow treats a failed payment
// read.
QCoro::Task<bool> QuickChainLookups::quickChainPaymentOpen(QString jobId, double total) const {
    try {
        QCoro::Task<bool> card = canTakeCard();
        if (!co_await std::move(card)) co_return false;
        const PaymentRepo payments = deps_.jobs.payments();
        QCoro::Task<JobPaymentSummary> read =
            payments.summaryForJob(deps_.jobs.settings().decimalPlaces(), jobId, total);
        const JobPaymentSummary summary = co_await std::move(read);
        co_return summary.remaining() > 0;
    } catch (...) {
        debugLog(QStringLiteral("quickChainPaymentOpen okunamadı: ") + errorText(std::current_exception()));
        co_return false;
    }
}

// A failed read is answered as no invoice, so collectFromFlow still reaches a follow-up page, one
// that offers to create the invoice.
QCoro::Task<bool> QuickChainLookups::quickChainJobHasInvoice(QString jobId) const {
    try {
        QCoro::Task<std::optional<Invoice>> read = deps_.invoices.invoiceForJob(jobId);
        const std::optional<Invoice> invoice = co_await std::move(read);
        co_return invoice.has_value();
    } catch (...) {
        debugLog(QStringLiteral("quickChainJobHasInvoice okunamadı: ") + errorText(std::current_exception()));
        co_return false;
    }
}

QCoro::Task<bool> QuickChainLookups::canOfferPaymentNow(Json job) const {
    QCoro::Task<bool> card = canTakeCard();
    bool canCard = false;
    // A failed card check hides the offer, while a failed payment read further down shows it.
    try {
        canCard = co_await std::move(card);
    } catch (...) {
        canCard = false;
    }
    const QString id = fieldText(job, "id");
    const double price = numberOf(job, "price");
    // Tested before the read, so the fallback to true below can only be reached by a job with an
    // id and a positive price while a card can be taken.
    if (!canCard || id.isEmpty() || price <= 0) co_return false;
    QString status = fieldText(job, "status");
    // A job map without a status is judged as active, not refused for the gap.
    if (status.trimmed().isEmpty()) status = QStringLiteral("ACTIVE");
    try {
        const PaymentRepo payments = deps_.jobs.payments();
        QCoro::Task<JobPaymentSummary> read = payments.summaryForJob(deps_.jobs.settings().decimalPlaces(), id, price);
        const JobPaymentSummary summary = co_await std::move(read);
        co_return canOfferPayment(false, upperStatus(status), summary, price);
    } catch (...) {
        // Better to offer a payment too many than to hide one that is owed.
        co_return true;
    }
}

// Reads the job afresh, because it may have been invoiced, paid or deleted since the continue card
// was drawn. The result pairs whether an invoice exists with the job's map. None covers a job that
// is gone, one that needs no follow-up and any failed read, and continueFromLastRecord then falls
// back to the invoice's job list.
QCoro::Task<std::optional<std::pair<bool, Json>>> QuickChainLookups::readLastJobForChain(QString jobId) const {
    try {
        QCoro::Task<std::optional<Job>> read = deps_.jobs.getJob(jobId);
        const std::optional<Job> job = co_await std::move(read);
        if (!job) co_return std::nullopt;
        QCoro::Task<std::optional<Invoice>> invoiceRead = deps_.invoices.invoiceForJob(jobId);
        const bool invoiced = (co_await std::move(invoiceRead)).has_value();
        QCoro::Task<bool> open = quickChainPaymentOpen(jobId, job->price);
        const bool paymentOpen = co_await std::move(open);
        if (!jobNeedsFollowUp(invoiced, paymentOpen, job->status)) co_return std::nullopt;
        co_return std::make_pair(invoiced, job->toMap());
    } catch (...) {
        debugLog(QStringLiteral("Son kayıt işi okunamadı: ") + errorText(std::current_exception()));
        co_return std::nullopt;
    }
}

namespace {

// The update time is used only when the creation text is absent or empty. A creation text that
// does not parse is not replaced by it but gives a default Instant.
Instant createdOf(const std::optional<QString>& created, const std::optional<QString>& updated) {
    return parseUtcDateTime(created && !created->isEmpty() ? created : updated).value_or(Instant());
}

}  // namespace

// Reads the newest record of one kind and brings it to the common shape that newestRecord compares
// and the continue card shows. Errors are let through; findLastRecord catches them for each kind.
QCoro::Task<std::optional<LastCreatedRecord>> QuickChainLookups::latestOf(LastCreatedRecordKind kind) const {
    const LastCreatedRecordReaders readers = lastCreatedRecordProvider(deps_.jobs);
    LastCreatedRecord r;
    r.kind = kind;
    switch (kind) {
    case LastCreatedRecordKind::client: {
        QCoro::Task<std::optional<ClientsTableData>> read = readers.client();
        const std::optional<ClientsTableData> row = co_await std::move(read);
        if (!row) co_return std::nullopt;
        r.id = row->id;
        r.label = row->name;
        // A client record is its own client, so continueFromLastRecord can build the client
        // reference the same way for every kind.
        r.clientId = row->id;
        r.clientName = row->name;
        r.createdAt = createdOf(row->createdAt, row->updatedAt);
        co_return r;
    }
    case LastCreatedRecordKind::vehicle: {
        QCoro::Task<std::optional<VehiclesTableData>> read = readers.vehicle();
        const std::optional<VehiclesTableData> row = co_await std::move(read);
        if (!row) co_return std::nullopt;
        r.id = row->id;
        // Plate and year may be absent and are then passed as empty text.
        r.label = vehicleLabel(row->make, row->model, row->licensePlate.value_or(QString()),
                               row->year ? QString::number(*row->year) : QString());
        r.clientId = row->clientId.value_or(QString());
        r.clientName = row->clientName.value_or(QString());
        r.createdAt = createdOf(row->createdAt, row->updatedAt);
        co_return r;
    }
    case LastCreatedRecordKind::property: {
        QCoro::Task<std::optional<PropertiesTableData>> read = readers.property();
        const std::optional<PropertiesTableData> row = co_await std::move(read);
        if (!row) co_return std::nullopt;
        r.id = row->id;
        r.label = joinWithDash(row->address, row->name);
        r.clientId = row->clientId.value_or(QString());
        r.clientName = row->clientName.value_or(QString());
        r.createdAt = createdOf(row->createdAt, row->updatedAt);
        co_return r;
    }
    case LastCreatedRecordKind::job: {
        QCoro::Task<std::optional<JobsTableData>> read = readers.job();
        const std::optional<JobsTableData> row = co_await std::move(read);
        if (!row) co_return std::nullopt;
        // Read here rather than through quickChainJobHasInvoice: a failing read fails this
        // source, so the card never offers a job whose invoice could not be checked.
        QCoro::Task<std::optional<Invoice>> invoiced = deps_.invoices.invoiceForJob(row->id);
        const bool hasInvoice = (co_await std::move(invoiced)).has_value();
        // A job stored without a price is asked about with a total of 0.
        QCoro::Task<bool> open = quickChainPaymentOpen(row->id, row->price.value_or(0));
        const bool paymentOpen = co_await std::move(open);
        // When the newest job is finished with, this source gives nothing instead of trying an
        // older job, and the choice is left to the other three kinds.
        if (!jobNeedsFollowUp(hasInvoice, paymentOpen, row->status)) co_return std::nullopt;
        r.id = row->id;
        r.clientId = row->clientId.value_or(QString());
        r.clientName = row->clientName.value_or(QString());
        // A job without a title is shown by its client's name.
        r.label = row->title.isEmpty() ? r.clientName : jobTitleLabel(row->title);
        r.createdAt = createdOf(row->createdAt, row->updatedAt);
        co_return r;
    }
    }
    // Reached only by a value outside the four kinds, since every case returns.
    co_return std::nullopt;
}

QCoro::Task<std::optional<LastCreatedRecord>> QuickChainLookups::findLastRecord() const {
    // Each source is a lambda without captures that takes what it needs as parameters. The lambda
    // object is gone at the end of the statement, while a coroutine's parameters are kept in its
    // frame until it ends; captures would not be.
    std::vector<QCoro::Task<std::optional<LastCreatedRecord>>> sources;
    for (LastCreatedRecordKind kind : {LastCreatedRecordKind::client, LastCreatedRecordKind::vehicle,
                                       LastCreatedRecordKind::property, LastCreatedRecordKind::job})
        sources.push_back([](const QuickChainLookups* self,
                             LastCreatedRecordKind kind) -> QCoro::Task<std::optional<LastCreatedRecord>> {
            // Caught per source, so one unreadable table costs only its own candidate and the
            // other three still compete.
            try {
                QCoro::Task<std::optional<LastCreatedRecord>> read = self->latestOf(kind);
                co_return co_await std::move(read);
            } catch (...) {
                debugLog(QStringLiteral("findLastRecord kaynağı okunamadı: ") + errorText(std::current_exception()) +
                         QStringLiteral("\n") + captureNativeStack());
                co_return std::nullopt;
            }
        }(this, kind));
    std::vector<std::optional<LastCreatedRecord>> found;
    // The four reads are queued on the database together; their answers are joined here.
    for (auto& source : sources) found.push_back(co_await std::move(source));
    co_return newestRecord(found);
}

// ---------------------------------------------------------------------------

QuickChain::QuickChain(QuickChainDeps deps, QWidget* context, QObject* parent)
    : QObject(parent), lookups_(std::move(deps)), context_(context) {}

// The hand-off is stored before the sheet closes, because closing is what lets runQuickAddSheet go
// on and look for it. Without one it would take the close as the end of the chain. A second call
// before that replaces the first hand-off.
void QuickChain::closeThen(HandOff handOff) {
    handOff_ = std::move(handOff);
    closeSheet();
}

// Moving out of an optional leaves it holding a moved-from value, so the reset is what really
// empties it. Without it a later plain close would look like another hand-off.
std::optional<QuickChain::HandOff> QuickChain::takeHandOff() {
    std::optional<HandOff> out = std::move(handOff_);
    handOff_.reset();
    return out;
}

// On its own, with no hand-off stored, this ends the chain: the loop in runQuickAddSheet finds
// nothing to run.
void QuickChain::closeSheet() {
    if (flow_) flow_->close();
}

namespace {
// May return null. Both full-form hand-offs check for that and then end the chain by returning no
// page.
AppRouter* routerOf(const QuickChainDeps& deps) {
    if (deps.router) return deps.router;
    return rootNavigatorKey().router;
}
}  // namespace

QuickAddPage QuickChain::clientFormPage() {
    RecordOpenArgs args;
    args.repo = lookups_.deps().clients;
    QPointer<QuickChain> self(this);
    return quickSheetPage(RecordOpenKind::client, flow_, std::move(args), [self](QVariantMap client) {
        if (self) self->onQuickClientSaved(client);
    });
}

namespace {

// The opener arguments of a chain form for `client`, over the chain's repository of `kind`.
RecordOpenArgs chainFormArgs(RecordOpenKind kind, const std::optional<ClientRef>& client, const QuickChainDeps& deps) {
    RecordOpenArgs args;
    if (client) {
        args.clientId = client->id;
        args.clientName = client->name;
    }
    // The repository of a job form is not set here; jobFormPage fills it in after the call.
    if (kind == RecordOpenKind::vehicle) args.repo = deps.vehicles;
    if (kind == RecordOpenKind::property) args.repo = deps.properties;
    return args;
}

using Reshow = std::function<QuickAddPage(QuickChain*, QObject*)>;
using AfterSaved = std::function<std::optional<QuickAddPage>(QuickChain*, const QVariantMap&)>;

// The full form of a quick vehicle or property form, in place of the sheet, over what the quick
// form held. A record saved there goes to `afterSaved`, whose page the sheet comes back on
// (without it the record ends the chain); the form left without one brings the quick form back
// (`reshow`) with what the full form kept.
std::function<void(QObject*)> fullFormInstead(QPointer<QuickChain> chain, RecordOpenKind kind, Reshow reshow,
                                              AfterSaved afterSaved = {}) {
    return [chain, kind, reshow, afterSaved](QObject* state) {
        if (!chain) return;
        // The quick form's contents are put into its memory before the sheet closes, since the
        // full form is opened over that memory.
        keepQuickRecordInMemory(kind, state);
        QPointer<QObject> st(state);
        chain->closeThen([st, kind, reshow, afterSaved](QuickChain* c) -> QCoro::Task<std::optional<QuickAddPage>> {
            AppRouter* router = routerOf(c->lookups().deps());
            // The state may have gone while the sheet was closing. The cast of a null pointer is
            // null, so the one test below covers that and an object of another type.
            auto* form = qobject_cast<QuickRecordFormState*>(st.data());
            if (!router || !form) co_return std::nullopt;
            QPointer<QuickChain> guard(c);
            RecordOpenArgs args = chainFormArgs(kind, form->recordDraft().owner, c->lookups().deps());
            // This points into the form state itself, so the state has to stay alive while the
            // full form is open.
            args.memory = &form->memory();
            QCoro::Task<std::optional<QVariantMap>> open = openRecordForm(kind, *router, std::move(args));
            const std::optional<QVariantMap> saved = co_await std::move(open);
            // The full form can stay open for long, so both the chain and the form state are
            // checked before either is used again.
            if (!guard || !st) co_return std::nullopt;
            if (saved) {
                if (!afterSaved) co_return std::nullopt;
                co_return afterSaved(guard.data(), *saved);
            }
            // What the full form kept is taken back before reshow builds the page, so that the
            // quick form comes up with it.
            takeQuickRecordFromMemory(kind, st.data());
            co_return reshow(guard.data(), st.data());
        });
    };
}

// The chain's quick vehicle or property form over a state: its save leads on to the job offer.
QuickAddPage chainRecordPage(QPointer<QuickChain> chain, QObject* state, std::optional<ClientRef> client,
                             RecordOpenKind kind) {
    // The full-form action passed in at the end leads back to this same function with the same
    // state, so the user can go between the quick and the full form as often as they like without
    // losing the client or the save callback.
    return quickRecordPage(
        kind, chain->flow(), chain->context(), state,
        [chain, client, kind](QVariantMap saved) {
            if (!chain) return;
            if (kind == RecordOpenKind::vehicle)
                chain->onQuickVehicleSaved(saved, client);
            else
                chain->onQuickPropertySaved(saved, client);
        },
        fullFormInstead(chain, kind,
                        [client, kind](QuickChain* c, QObject* s) { return chainRecordPage(c, s, client, kind); }));
}

// The full form of a quick form an asset picker pushed: left without a record, the quick form
// comes back over the picker; a record saved there is the pick, and the sheet comes back on the
// page the pick leads to.
std::function<void(QObject*)> pickerFullForm(QPointer<QuickChain> chain, RecordOpenKind kind,
                                             std::function<void(QVariantMap)> picked) {
    return fullFormInstead(
        chain, kind,
        [kind, picked](QuickChain* c, QObject* s) {
            // The returning page gets a fresh action of the same kind, so the full form can be
            // opened again from it.
            return quickRecordPage(kind, c->flow(), c->context(), s, picked, pickerFullForm(c, kind, picked));
        },
        [picked](QuickChain* c, const QVariantMap& saved) -> std::optional<QuickAddPage> {
            // The pick runs first because it moves the flow on; current() read afterwards is the
            // page it led to. In the other order the sheet would come back on the page shown
            // before the pick.
            if (picked) picked(saved);
            if (!c->flow()) return std::nullopt;
            return c->flow()->current();
        });
}

}  // namespace

// The state is made once, here, and then handed along: after a visit to the full form
// chainRecordPage shows this same state, not a new one.
QuickAddPage QuickChain::vehicleFormPage(std::optional<ClientRef> client) {
    QObject* state = newQuickRecordState(RecordOpenKind::vehicle,
                                         chainFormArgs(RecordOpenKind::vehicle, client, lookups_.deps()), flow_);
    return chainRecordPage(this, state, client, RecordOpenKind::vehicle);
}

QuickAddPage QuickChain::propertyFormPage(std::optional<ClientRef> client) {
    QObject* state = newQuickRecordState(RecordOpenKind::property,
                                         chainFormArgs(RecordOpenKind::property, client, lookups_.deps()), flow_);
    return chainRecordPage(this, state, client, RecordOpenKind::property);
}

QuickAddPage QuickChain::pageAfterClient(ClientRef client) {
    // As elsewhere in the chain, a moduleOn function in the deps takes the place of the app's own
    // setting.
    const auto on = [this](const char* module) {
        const QString id = QString::fromLatin1(module);
        return lookups_.deps().moduleOn ? lookups_.deps().moduleOn(id) : AppModules::instance().isEnabled(id);
    };
    const bool vehicles = on("vehicles");
    const bool properties = on("properties");
    // With both on the user chooses; the module rule counts vehicles as on when both are off.
    if (vehicles == properties) return assetNowPage(client);
    // From here exactly one of the two is on, so the question which asset to add is skipped and
    // its form opens directly.
    if (vehicles) return vehicleFormPage(client);
    return propertyFormPage(client);
}

void QuickChain::onQuickClientSaved(const QVariantMap& client) {
    if (!flow_) return;
    QString id = mapText(client, "client_id");
    // The map may carry the client under either pair of keys; the prefixed ones are preferred, for
    // the id and the name separately.
    if (id.isEmpty()) id = mapText(client, "id");
    QString name = mapText(client, "client_name");
    if (name.isEmpty()) name = mapText(client, "name");
    flow_->dropAndReplace(pageAfterClient(ClientRef{id, name}));
}

void QuickChain::onQuickVehicleSaved(const QVariantMap& vehicle, std::optional<ClientRef> openedWith) {
    if (!flow_) return;
    // The last value of the preset tells a vehicle (true) from a property (false), as
    // continueFromLastRecord also sets it from the record's kind.
    flow_->dropAndReplace(jobNowPage(AssetPreset{mapText(vehicle, "id"), vehicleMapLabel(vehicle), true},
                                     clientOfSaved(vehicle, std::move(openedWith))));
}

void QuickChain::onQuickPropertySaved(const QVariantMap& property, std::optional<ClientRef> openedWith) {
    if (!flow_) return;
    // The same step as for a vehicle, with the label made of address and name and the preset
    // marked as a property.
    flow_->dropAndReplace(
        jobNowPage(AssetPreset{mapText(property, "id"),
                               joinWithDash(mapText(property, "address"), mapText(property, "name")), false},
                   clientOfSaved(property, std::move(openedWith))));
}

QCoro::Task<QuickAddPage> QuickChain::pageAfterJob(Json job) {
    QPointer<QuickChain> self(this);
    QCoro::Task<bool> offer = lookups_.canOfferPaymentNow(job);
    const bool canOffer = co_await std::move(offer);
    // The empty page is never shown: onQuickJobSaved tests the chain as well before it passes the
    // page to the flow.
    if (!self) co_return QuickAddPage();
    // With asked as false the follow-up can still offer the collection. Its body puts the question
    // again after activating the job, so a pending job refused here may get the choice there.
    co_return canOffer ? self->askPaymentNowPage(job) : self->buildInvoiceFollowUp(job, false, false);
}

QCoro::Task<void> QuickChain::onQuickJobSaved(Json job) {
    QPointer<QuickChain> self(this);
    QCoro::Task<QuickAddPage> next = pageAfterJob(std::move(job));
    QuickAddPage page = co_await std::move(next);
    if (self && self->flow_) self->flow_->showFollowUp(std::move(page));
}

// Moves a pending job to active and writes the new status into the caller's map as well. The map
// is written after two awaits, so the caller must keep it alive until the coroutine ends.
QCoro::Task<void> QuickChain::activateJob(Json* job) {
    const QString id = fieldText(*job, "id");
    // One activation per job while the chain lives, however many prompts ask for it.
    if (id.isEmpty() || activating_.contains(id)) co_return;
    // Marked before the first await, so a second prompt asking in the meantime is turned away. The
    // mark stays after a success and also for a job that was not pending or not found; only a
    // failure removes it.
    activating_.insert(id);
    QPointer<QuickChain> self(this);
    // A copy, so the status change is still carried out when the chain goes away after the read.
    const JobRepo jobs = lookups_.deps().jobs;
    try {
        QCoro::Task<std::optional<Job>> read = jobs.getJob(id);
        const std::optional<Job> stored = co_await std::move(read);
        // The stored status decides, not the one in the map, which may be older. Only a pending
        // job is moved on, so a job already past that is never set back to active.
        if (!stored || upperStatus(stored->status) != u"PENDING") co_return;
        QCoro::Task<void> change = jobs.changeStatus(id, QStringLiteral("ACTIVE"));
        co_await std::move(change);
        // Only what follows needs the chain. The map gets the new status because
        // canOfferPaymentNow, asked next by offerQuestion, judges the job by its map and not by
        // the stored row.
        if (!self) co_return;
        (*job)["status"] = "ACTIVE";
        emit self->jobActivated(id);
    } catch (const InsufficientStockException& e) {
        // The map keeps its old status here, and the question goes on with that.
        if (self) {
            // A later card may try again once the stock is there.
            self->activating_.remove(id);
            if (self->context_)
                showErrorToast(self->context_,
                               translateArgs(QStringLiteral("jobs.insufficient_stock_warning"), {e.message()}));
        }
    } catch (...) {
        debugLog(QStringLiteral("[QuickFlow] iş ACTIVE yapılamadı: ") + errorText(std::current_exception()));
        // Any other failure is logged without a message to the user, and a later prompt may try
        // again.
        if (self) self->activating_.remove(id);
    }
}

std::function<QCoro::Task<bool>()> QuickChain::offerQuestion(std::shared_ptr<Json> job) {
    QPointer<QuickChain> self(this);
    // The flag is behind a shared pointer because std::function copies its closure: with a plain
    // captured value each copy would activate the job once more.
    return [self, job, tried = std::make_shared<bool>(false)]() -> QCoro::Task<bool> {
        if (!self) co_return false;
        // The card's refreshes ask the offer again; the job is activated at its first asking only.
        if (!std::exchange(*tried, true)) {
            QCoro::Task<void> activate = self->activateJob(job.get());
            co_await std::move(activate);
            if (!self) co_return false;
        }
        // Asked after the activation, since the status is part of what decides whether a payment
        // can be offered.
        QCoro::Task<bool> offer = self->lookups_.canOfferPaymentNow(*job);
        co_return co_await std::move(offer);
    };
}

QCoro::Task<void> QuickChain::continueFromLastRecord(LastCreatedRecord record) {
    QPointer<QuickChain> self(this);
    // Stays empty for a record without a client. A client id without a name borrows the record's
    // label, so the next page has something to show.
    std::optional<ClientRef> client;
    if (!record.clientId.isEmpty())
        client = ClientRef{record.clientId, record.clientName.isEmpty() ? record.label : record.clientName};
    switch (record.kind) {
    case LastCreatedRecordKind::job: {
        QCoro::Task<bool> card = lookups_.canTakeCard();
        bool canCard = false;
        // A failed card check counts as no card and leads to the invoice's job list below.
        try {
            canCard = co_await std::move(card);
        } catch (...) {}
        if (canCard && self) {
            QCoro::Task<std::optional<std::pair<bool, Json>>> read = self->lookups_.readLastJobForChain(record.id);
            const auto pair = co_await std::move(read);
            if (self && self->flow_ && pair) {
                // The first of the pair says whether an invoice exists, the second is the job's
                // map. With asked as false the page may still offer to collect the payment.
                self->flow_->push(self->buildInvoiceFollowUp(pair->second, false, pair->first));
                co_return;
            }
        }
        // Reached without a card, when the job no longer needs a follow-up or when its reading
        // failed. The list is narrowed to the record's client if it has one; a client id of "c7"
        // gives that client's jobs, none gives the list without a client.
        if (self && self->flow_)
            self->flow_->push(
                self->selectJobForInvoicePage(client ? std::optional<QString>(client->id) : std::nullopt));
        co_return;
    }
    case LastCreatedRecordKind::client:
        // The same step as after saving a new client, but pushed, so the menu stays behind it. The
        // fallback covers a client record that came without a client id.
        if (flow_) flow_->push(pageAfterClient(client.value_or(ClientRef{record.id, record.label})));
        co_return;
    case LastCreatedRecordKind::vehicle:
    case LastCreatedRecordKind::property:
        if (flow_)
            flow_->push(jobNowPage(AssetPreset{record.id, record.label, record.kind == LastCreatedRecordKind::vehicle},
                                   client));
        co_return;
    }
}

// ---------------------------------------------------------------------------
// Pages

QuickAddPage QuickChain::assetNowPage(ClientRef client) {
    QPointer<QuickChain> self(this);
    QuickAddPage page;
    page.icon = QStringLiteral("people");
    page.title = tx("quick_add.asset_now");
    page.subtitle = client.name;
    // The body can be built more than once, so it captures the client by value and makes its
    // buttons anew each time.
    page.body = [self, client]() -> QWidget* {
        return column({new QuickAddChoiceButton(QStringLiteral("directions_car"), tx("quick_add.vehicle"),
                                                [self, client] {
                                                    if (self && self->flow_)
                                                        self->flow_->push(self->vehicleFormPage(client));
                                                }),
                       new QuickAddChoiceButton(QStringLiteral("business"), tx("quick_add.property"),
                                                [self, client] {
                                                    if (self && self->flow_)
                                                        self->flow_->push(self->propertyFormPage(client));
                                                }),
                       new QuickAddLaterButton(QStringLiteral("schedule"), tx("quick_add.not_now"), [self] {
                           // Closes without a hand-off, which ends the whole chain; the records
                           // saved so far stay.
                           if (self) self->closeSheet();
                       })});
    };
    return page;
}

QuickAddPage QuickChain::jobNowPage(AssetPreset asset, std::optional<ClientRef> client) {
    QPointer<QuickChain> self(this);
    QuickAddPage page;
    page.icon = QStringLiteral("work");
    page.title = tx("quick_add.job_now");
    page.subtitle = asset.label;
    page.body = [self, asset, client]() -> QWidget* {
        return column({new QuickAddChoiceButton(
                           QStringLiteral("work"), tx("jobs.new_job"),
                           [self, asset, client] {
                               if (!self || !self->flow_) return;
                               // This callback is what carries the chain on to payment and invoice
                               // after the save. selectJobForInvoicePage opens the same form
                               // without one.
                               self->flow_->push(self->jobFormPage(client, asset, [self](Json job) {
                                   if (self)
                                       detach(self->onQuickJobSaved(std::move(job)), self, QStringLiteral("QuickFlow"));
                               }));
                           }),
                       new QuickAddLaterButton(QStringLiteral("schedule"), tx("quick_add.not_now"), [self] {
                           if (self) self->closeSheet();
                       })});
    };
    return page;
}

QuickAddPage QuickChain::jobFormPage(std::optional<ClientRef> client, std::optional<AssetPreset> asset,
                                     std::function<void(Json)> onSaved) {
    QPointer<QuickChain> self(this);
    const KeptQuickSheet sheet = keptQuickSheet(RecordOpenKind::job);
    KeptQuickSheetArgs args;
    args.flow = flow_;
    args.context = context_;
    // The state lives with the chain: it outlasts the sheet closed for the full form.
    args.owner = this;
    // The job form starts from the client alone; the repository and the asset preset are added on
    // the following lines.
    args.record = chainFormArgs(RecordOpenKind::job, client, lookups_.deps());
    args.record.repo = lookups_.deps().jobs;
    if (asset) args.record.preset = *asset;
    // The pickers inside the form get the chain's own repositories, so what is picked or created
    // there goes through the same ones as the chain's other pages.
    args.pickerRepos = {{RecordOpenKind::client, lookups_.deps().clients},
                        {RecordOpenKind::vehicle, lookups_.deps().vehicles},
                        {RecordOpenKind::property, lookups_.deps().properties},
                        {RecordOpenKind::job, lookups_.deps().jobs}};
    args.moduleOn = lookups_.deps().moduleOn;
    args.canTakeCard = [self]() -> QCoro::Task<bool> {
        if (!self) co_return false;
        QCoro::Task<bool> asked = self->lookups_.canTakeCard();
        co_return co_await std::move(asked);
    };
    args.pickerFullForm = [self](RecordOpenKind kind, QObject* form, std::function<void(QVariantMap)> picked) {
        // The inner call only builds the action; it is then run at once on the form the picker has
        // open.
        if (self) pickerFullForm(self, kind, std::move(picked))(form);
    };
    // The action reopens its own sheet: the stored function holds itself only weakly (a strong
    // hold would be a cycle that is never freed), the pages hold it through `strong`.
    using AllFields = std::function<void(QObject*)>;
    auto allFields = std::make_shared<AllFields>();
    // Wraps the shared action in a function that owns it. As long as a page holds such a wrapper,
    // the weak pointer inside the action can be locked.
    const auto strong = [](std::shared_ptr<AllFields> all) -> AllFields {
        return [all](QObject* state) { (*all)(state); };
    };
    std::weak_ptr<AllFields> weakAll = allFields;
    *allFields = [self, onSaved, weakAll, strong, sheet](QObject* state) {
        // Locked for the length of this call and passed on to the hand-off below, which needs the
        // action again after the page that held it may be gone.
        std::shared_ptr<AllFields> all = weakAll.lock();
        if (!self || !state || !all) return;
        // Kept before closeThen, since the full form's arguments are made from this state after
        // the sheet has closed.
        sheet.keepInMemory(state);
        QPointer<QObject> st(state);
        self->closeThen([st, onSaved, all, strong, sheet](QuickChain* c) -> QCoro::Task<std::optional<QuickAddPage>> {
            AppRouter* router = routerOf(c->lookups().deps());
            if (!router || !st) co_return std::nullopt;
            // Made from the state before the wait; the state is checked again after it, before
            // anything is taken back.
            RecordOpenArgs args = sheet.fullFormArgs(st.data());
            QPointer<QuickChain> guard(c);
            QCoro::Task<std::optional<QVariantMap>> open =
                openRecordForm(RecordOpenKind::job, *router, std::move(args));
            const std::optional<QVariantMap> saved = co_await std::move(open);
            // A job saved there ends the chain, as a record saved in any full form does.
            if (saved || !guard || !st) co_return std::nullopt;
            // Back to the quick sheet with what the full form kept.
            sheet.takeFromMemory(st.data());
            // The reopened sheet gets the same save callback and an owning copy of this action, so
            // the way to the full form works again from there.
            co_return sheet.reopen(st.data(), onSaved, strong(all));
        });
    };
    // Moving onSaved is fine at this point because the action above already holds its own copy for
    // reopening.
    return sheet.open(std::move(args), std::move(onSaved), strong(allFields));
}

QuickAddPage QuickChain::askPaymentNowPage(Json job) {
    QPointer<QuickChain> self(this);
    QuickAddPage page;
    page.icon = QStringLiteral("point_of_sale");
    page.title = tx("payments.ask_now_title");
    page.subtitle = tx("payments.ask_now_note");
    // One map for the question and both buttons: when activateJob sets the status in it, the
    // collection and the follow-up see the job as active.
    auto shared = std::make_shared<Json>(std::move(job));
    page.body = [self, shared]() -> QWidget* {
        // Starts from false, so the page first shows only the button that leads on, and the
        // collect button joins it once the question is answered with yes.
        auto* body = new QuickPaymentOfferBody(
            [self, shared](bool canOffer) -> QWidget* {
                QWidget* later = new QuickAddLaterButton(
                    QStringLiteral("schedule"), tx(canOffer ? "payments.ask_now_later" : "common.continue"),
                    [self, shared] {
                        // With asked as true the follow-up does not offer the collection a second
                        // time to someone who has just put it off.
                        if (self && self->flow_) self->flow_->dropAndReplace(self->buildInvoiceFollowUp(*shared, true));
                    });
                // With nothing to offer, the same button is the only way on and therefore reads as
                // continue, not as later.
                if (!canOffer) return column({later});
                return column({new QuickAddChoiceButton(QStringLiteral("point_of_sale"), tx("payments.ask_now_yes"),
                                                        [self, shared] {
                                                            if (self && self->flow_)
                                                                self->flow_->push(self->collectPaymentPage(*shared));
                                                        }),
                               later});
            },
            self ? self->offerQuestion(shared) : std::function<QCoro::Task<bool>()>(), false,
            self ? &self->lookups_.deps().jobs.database() : nullptr);
        return body;
    };
    return page;
}

// Runs the collection and then shows the invoice follow-up whether it succeeded, was given up or
// failed. A collect function in the deps replaces the real collection.
QCoro::Task<void> QuickPayment::collectFromFlow(QPointer<QuickChain> chain, Json job) {
    if (!chain) co_return;
    try {
        if (chain->lookups().deps().collect) {
            QCoro::Task<void> run = chain->lookups().deps().collect(chain->context(), job);
            co_await std::move(run);
        } else {
            QCoro::Task<void> run = PaymentCollection::collectForJob(
                chain->context(), job, chain->lookups().deps().jobs, PaymentOrigin::quick);
            co_await std::move(run);
        }
    } catch (...) {
        // The chain goes on to the invoice whatever became of the collection.
        debugLog(QStringLiteral("[QuickPayment] tahsilat akışı patladı: ") + errorText(std::current_exception()));
    }
    // A collection can take long, and the chain may have ended meanwhile; there is then no flow to
    // show a follow-up in.
    if (!chain) co_return;
    // Looked up after the collection, so the follow-up goes by what is stored now. With asked as
    // true it will not offer another collection.
    QCoro::Task<bool> invoiced = chain->lookups().quickChainJobHasInvoice(fieldText(job, "id"));
    const bool hasInvoice = co_await std::move(invoiced);
    if (chain && chain->flow()) chain->flow()->showFollowUp(chain->buildInvoiceFollowUp(job, true, hasInvoice));
}

QuickAddPage QuickChain::collectPaymentPage(Json job) {
    QPointer<QuickChain> self(this);
    QuickAddPage page;
    page.icon = QStringLiteral("point_of_sale");
    page.title = tx("payments.collect_button");
    page.subtitle = jobTitleLabel(fieldText(job, "title"));
    page.hideBack = true;  // the collection is not left backwards while it runs
    // Held by the page, outside the body. The body may be built again for the same page, and
    // without the shared flag each build would start another collection for the job.
    auto started = std::make_shared<bool>(false);
    page.body = [self, job, started]() -> QWidget* {
        auto* body = bodyText(tx("payments.collect_running"), nullptr);
        if (*started) return body;
        *started = true;
        // Showing the page is what starts the collection; there is no button to tap.
        detach(QuickPayment::collectFromFlow(self, job), self, QStringLiteral("QuickPayment"));
        return body;
    };
    return page;
}

// What the card offers depends on three answers. If a payment can be offered and was not asked
// about yet, collecting is the main choice and creating the invoice the secondary one. Otherwise
// creating the invoice is the main choice. An existing invoice removes the invoice button in both
// cases, so a job with an invoice and nothing to offer shows only the button that closes the
// sheet.
QuickAddPage QuickChain::buildInvoiceFollowUp(Json job, bool asked, bool invoiced) {
    QPointer<QuickChain> self(this);
    QuickAddPage page;
    page.icon = QStringLiteral("receipt");
    page.title = tx(asked ? "quick_add.invoice_now" : "quick_add.job_next_title");
    page.subtitle = tx("quick_add.invoice_now_note");
    auto shared = std::make_shared<Json>(std::move(job));
    page.body = [self, shared, asked, invoiced]() -> QWidget* {
        const auto openInvoice = [self, shared] {
            if (!self || !self->flow_) return;
            RecordOpenArgs args;
            args.repo = self->quickInvoiceDeps();
            // The map is read at the tap, so the invoice form starts from the job as the
            // activation left it.
            args.preset = *shared;
            self->flow_->push(quickSheetPage(RecordOpenKind::invoice, self->flow_, std::move(args), {}));
        };
        // Shown at first as if no payment could be offered, so a job without an invoice opens with
        // the create button as its main choice until the answer comes.
        auto* card = new QuickPaymentOfferBody(
            [self, shared, asked, invoiced, openInvoice](bool canOffer) -> QWidget* {
                QList<QWidget*> parts;
                if (canOffer && !asked) {
                    parts << new QuickAddChoiceButton(QStringLiteral("point_of_sale"), tx("payments.collect_button"),
                                                      [self, shared] {
                                                          if (self && self->flow_)
                                                              self->flow_->push(self->collectPaymentPage(*shared));
                                                      });
                    if (!invoiced)
                        parts << new QuickAddLaterButton(QStringLiteral("receipt"), tx("invoices.create"), openInvoice);
                } else if (!invoiced) {
                    parts << new QuickAddChoiceButton(QStringLiteral("check"), tx("invoices.create"), openInvoice);
                }
                parts << new QuickAddLaterButton(QStringLiteral("schedule"), tx("quick_add.not_now"), [self] {
                    if (self) self->closeSheet();
                });
                // The number of buttons varies, and column takes a fixed list, so it is made empty
                // and filled through its layout.
                auto* w = column({});
                for (QWidget* p : parts) w->layout()->addWidget(p);
                return w;
            },
            self ? self->offerQuestion(shared) : std::function<QCoro::Task<bool>()>(), false,
            self ? &self->lookups_.deps().jobs.database() : nullptr);
        card->setObjectName(QStringLiteral("quickFollowUpCard"));
        return card;
    };
    return page;
}

// Gives the invoice pages the chain's own invoice, job and client repositories, both for the form
// and for the job list.
QuickInvoiceDeps QuickChain::quickInvoiceDeps() const {
    QuickInvoiceDeps d;
    d.invoices = lookups_.deps().invoices;
    d.jobs = lookups_.deps().jobs;
    d.clients = lookups_.deps().clients;
    return d;
}

// Lists the jobs an invoice can be started from, narrowed to one client when an id is given. The
// menu passes none; continueFromLastRecord passes the client of the record.
QuickAddPage QuickChain::selectJobForInvoicePage(std::optional<QString> clientId) {
    QPointer<QuickChain> self(this);
    RecordOpenArgs args;
    args.clientId = std::move(clientId);
    args.repo = quickInvoiceDeps();
    args.onNew = [self] {
        if (!self || !self->flow_) return;
        // Without a follow-up of its own the sheet closes with the new job's map.
        self->flow_->push(self->jobFormPage(std::nullopt, std::nullopt, {}));
    };
    return quickStartPage(RecordOpenKind::invoice, flow_, std::move(args));
}

QuickAddPage QuickChain::pickJobForPaymentPage() {
    QPointer<QuickChain> self(this);
    QuickAddPage page;
    page.icon = QStringLiteral("point_of_sale");
    page.title = tx("payments.collect_button");
    page.subtitle = tx("payments.pick_active_job");
    page.body = [self]() -> QWidget* {
        // Without a chain there are no repositories to read the jobs from, so there is no body.
        if (!self) return nullptr;
        ActiveJobPicker::Deps deps;
        // The road runs over the screen the sheet was opened from, as the chain's own collection.
        deps.collect = [self](QPointer<QWidget>, Json job, std::function<void()> done) -> QCoro::Task<void> {
            // The picker can call this long after the page was built, so the chain is checked at
            // the tap.
            if (!self) co_return;
            if (self->lookups_.deps().collect) {
                QCoro::Task<void> run = self->lookups_.deps().collect(self->context_, job);
                co_await std::move(run);
                // A collect function from the deps takes no completion callback, so it is called
                // here once that has ended; collectForJob below is handed it directly. An
                // exception from the collection skips it.
                if (done) done();
                co_return;
            }
            QCoro::Task<void> run =
                PaymentCollection::collectForJob(self->context_, job, self->lookups_.deps().jobs, PaymentOrigin::quick,
                                                 self->lookups_.deps().jobs.payments(), 0, done);
            co_await std::move(run);
        };
        return new ActiveJobPicker(self->lookups_.deps().jobs, self->lookups_.deps().jobs.payments(), deps);
    };
    return page;
}

// ---------------------------------------------------------------------------

QCoro::Task<void> runQuickAddSheet(QWidget* context, QuickChainDeps deps,
                                   std::function<QuickAddPage(QuickChain*)> first) {
    QPointer<QWidget> ctx(context);
    // Created without a parent, so it lives until the deleteLater at the end of this function,
    // across all the sheets shown in between.
    auto* chain = new QuickChain(std::move(deps), context);
    QPointer<QuickChain> guard(chain);
    QuickAddPage page;
    bool firstRound = true;
    // One flow for every sheet of the chain: the pages and form states of a sheet closed for a
    // full form stay valid for the sheet that follows it.
    auto* flow = new QuickAddFlow(chain);
    QPointer<QuickAddFlow> f(flow);
    // Set before the first page is built, because the page builders pass the flow on to the forms
    // they make.
    chain->setFlow(flow);
    while (ctx && guard && f) {
        // The opening page is built only once; the later rounds show the page a hand-off returned.
        if (firstRound) page = first(chain);
        firstRound = false;
        QCoro::Task<std::optional<QVariant>> shown = showAnimatedBottomSheet(ctx, page, true, flow);
        co_await std::move(shown);
        if (!guard) co_return;
        // Taken even if the user closed the sheet; it is then empty and the loop ends. Taking it
        // also clears it for the next round.
        std::optional<QuickChain::HandOff> next = chain->takeHandOff();
        if (!next) break;
        // The function in next must stay in scope until the await is over: the hand-offs are
        // coroutine lambdas, and their captures live in the function object, not in the
        // coroutine's frame.
        QCoro::Task<std::optional<QuickAddPage>> run = (*next)(chain);
        std::optional<QuickAddPage> more = co_await std::move(run);
        // No page means that the chain is finished, for example after a job saved in the full
        // form.
        if (!more || !guard) break;
        page = std::move(*more);
        // Has to come before the next round hands the flow to a new sheet, so that the pages
        // gathered so far are kept.
        if (f) f->keepPagesOnNextInit();
    }
    // Deferred to the event loop, so the chain is not destroyed while one of its own callbacks may
    // still be running.
    if (guard) guard->deleteLater();
}

}  // namespace qw
