/*
 * Runs the form that creates a job or edits an existing one. The page widget hosts a state object,
 * whose constructor hands its load, prefill, subscribe, capture and tour steps to the shared form
 * base. A stored job flows from the repository into the pricing, link, schedule and attachment
 * members, while remembered values and the opener's presets reach the same members through the
 * prefill step. User actions change those members first and then call a refresh method that
 * redraws from them. Work that waits for a picker, a dialog or a read must check that the form
 * still exists before it touches a member again.
 */
#include "features/jobs/add_job_screen.h"
#include "features/jobs/add_job_screen_parts.h"

#include "core/async.h"
#include "core/errors.h"
#include "core/json_values.h"
#include "core/log.h"
#include "core/money.h"
#include "core/stored_file_name.h"
#include "core/timestamps.h"
#include "core/translations.h"
#include "features/attachments/dropped_files.h"
#include "features/documents/document_format.h"
#include "features/framework/deleted_record_guard.h"
#include "features/framework/record_form.h"
#include "features/framework/record_form_loading.h"
#include "features/inventory/inventory_repo.h"
#include "features/jobs/job_form_blocks.h"
#include "features/jobs/job_form_save.h"
#include "features/jobs/job_status_tile.h"
#include "features/jobs/job_unit_field.h"
#include "features/lists/record_pickers.h"
#include "features/onboarding/tour_runner.h"
#include "features/payments/payment_sheet_parts.h"
#include "features/properties/property_repo.h"
#include "features/records/job_row.h"
#include "features/records/record_titles.h"
#include "features/records/refund_figures.h"
#include "features/vehicles/vehicle_form_actions.h"
#include "platform/file_export.h"
#include "platform/file_picker.h"
#include "settings/app_modules.h"
#include "settings/settings_service.h"
#include "settings/tax_rates.h"
#include "settings/to_json_value.h"
#include "ui/amount_input_filter.h"
#include "ui/app_button.h"
#include "ui/app_colors.h"
#include "ui/app_router.h"
#include "ui/app_switch.h"
#include "ui/attachment_picking.h"
#include "ui/box_layouts.h"
#include "ui/date_choices.h"
#include "ui/date_helpers.h"
#include "ui/date_picker.h"
#include "ui/display/app_text.h"
#include "ui/display/detail_cards.h"
#include "ui/display/display_kit.h"
#include "ui/form_text_field.h"
#include "ui/inputs/wrap_layout.h"
#include "ui/photos/photo_compressor.h"
#include "ui/screen_lifecycle.h"
#include "ui/sheets/page_bodies.h"
#include "ui/sheets/small_pieces.h"
#include "ui/style/component_styles.h"
#include "ui/style/display_metrics.h"
#include "ui/style/job_form_style.h"
#include "ui/style/palette.h"
#include "ui/tappable_surface.h"
#include "ui/theme_service.h"
#include "ui/toast.h"

#include <QDateTime>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QTimer>
#include <QUuid>
#include <QVBoxLayout>
#include <cmath>

namespace qw {

namespace M = JobFormMetrics;

namespace add_job {

// Holds the one stock picker that all job forms share. The function-local static is created on the
// first call, so setJobStockPicker can run at any point of startup without depending on
// initialization order.
JobPagePicker& stockPicker() {
    static JobPagePicker picker;
    return picker;
}

QString tx(const char* key) { return translate(QString::fromLatin1(key)); }

// A missing key and a value that is not a string both give nullopt. An empty string comes back as
// a present value, so a caller that needs real text must also test isEmpty, as loadUsedItemLimits
// does.
std::optional<QString> textOrNone(const Json& map, const char* key) {
    const auto it = map.find(key);
    if (it == map.end() || !it->is_string()) return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

// Integers and floating-point numbers both come back as double, so 3 reads as 3.0. A missing key
// or a number stored as text, such as "3", reads as 0.0.
double itemNumber(const Json& item, const char* key) {
    const auto it = item.find(key);
    return it != item.end() && it->is_number() ? it->get<double>() : 0.0;
}

}  // namespace add_job

using add_job::itemNumber;
using add_job::stockPicker;
using add_job::textOrNone;
using add_job::tx;

namespace {

// Starting from Json::object() makes an empty map come out as {} and not as null.
Json jsonOf(const QVariantMap& map) {
    Json out = Json::object();
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) out[it.key().toStdString()] = toJsonValue(it.value());
    return out;
}

}  // namespace

// Replaces the picker for the whole process. openPicker looks it up at each stock pick, so a form
// that is already open uses the new one on its next pick.
void setJobStockPicker(JobPagePicker picker) { stockPicker() = std::move(picker); }

// ---------------------------------------------------------------------------

AddJobScreenState::AddJobScreenState(std::optional<QString> jobId, JobFormDeps deps, AppRouter* router,
                                     JobFormPresets presets, QWidget* parent)
    : RecordFormState(QString(), std::move(jobId), router, deps.close, parent),
      deps_(std::move(deps)),
      presets_(std::move(presets)),
      tour_(std::make_unique<ScreenTour>(QStringLiteral("jobs_add"), jobAddTourRows(), deps_.tour)) {
    // A new job starts at the current local minute: at 14:37:52 the time becomes 14:37. The clock
    // is read once, so date and time cannot fall on different sides of midnight.
    const QDateTime now = Clock::now().toQDateTime().toLocalTime();
    date_ = now.date();
    time_ = QTime(now.time().hour(), now.time().minute());
    SettingsService& settings = SettingsService::instance();
    // Tax mode and decimal places are read once for this form. Of the pricing settings, only the
    // tax rates are watched for later changes, in the subscribe step.
    pricing_.taxMode = settings.taxMode();
    pricing_.decimals = settings.decimalPlaces();

    // The steps capture this directly, so they may run only while this object exists.
    Opening steps;
    steps.load = [this] { return loadJob(); };
    steps.loadTag = QStringLiteral("AddJobScreenState");
    // The values must be in place before buildForm, because prefilling writes plain members such
    // as loadedTitleText_ and never a widget.
    steps.prefill = [this] {
        applyArgumentsAndMemory();
        buildForm();
    };
    // Each callback stores the new value before it refreshes, because the refresh redraws from the
    // member. The handles are kept in members so that the destructor can drop them.
    steps.subscribe = [this] {
        titlesFeed_ = watchQuickJobTitles(SettingsService::instance(), [this](const QStringList& titles) {
            quickTitles_ = titles;
            refreshQuickTitles();
        });
        ratesFeed_ = SettingsService::instance().watchTaxRates([this](const std::vector<double>& rates) {
            pricing_.setUserTaxRates(rates);
            refreshPricing();
        });
    };
    steps.capture = [this](QuickFormMemory& memory) {
        const Json snapshot = memorySnapshot();
        // A link, unit or file taken off here must not come back from an earlier trip's values.
        for (const char* key : {"client_id", "client_name", "vehicle_id", "vehicle_info", "property_id",
                                "property_info", "unit", "new_images_bytes", "new_pdf_bytes"})
            if (isBlankMemoryValue(snapshot.value(key, Json()))) memory.remove(QString::fromLatin1(key));
        memory.absorb(snapshot);
        memory.setOrRemoveList(QStringLiteral("used_items"), pricing_.usedItems);
    };
    steps.captureFailureLog = QStringLiteral("Job form memory capture failed: ");
    steps.startTour = [this] { maybeStartTour(); };
    start(std::move(steps), deps_.memory);
}

void AddJobScreenState::maybeStartTour() {
    // The tour's end, skip or exit-all is recorded, then the form closes without a job.
    QPointer<AddJobScreenState> self(this);
    // The callback holds a QPointer, which turns null when the form is destroyed, so a tour that
    // ends late does nothing.
    tour_->maybeStartTour(this, isEdit(), [self] {
        if (self) self->closeWith(std::nullopt);
    });
}

// The feed callbacks write quickTitles_ and pricing_ through a raw this. Dropping the handles in
// the destructor body does it while those members still exist, since members are destroyed only
// after the body ends.
AddJobScreenState::~AddJobScreenState() {
    lifecycle_->release();
    titlesFeed_.reset();
    ratesFeed_.reset();
}

// Describes the job as it was loaded, not as it is being edited: the status comes from
// loadedStatus_, so choosing another status in the form does not change the lock. A new job has an
// empty status here. An invoice id that is present but empty does not count as an invoice.
JobCaps AddJobScreenState::jobCaps() const {
    JobCaps caps;
    caps.status = loadedStatus_.value_or(QString()).toUpper();
    caps.refunded = refunded_;
    caps.hasPayment = paymentLock_;
    caps.hasInvoice = invoiceId_ && !invoiceId_->isEmpty();
    caps.invoice = invoiceId_;
    return caps;
}

// The answer is worked out on each call, so it follows at once when an unlock clears paymentLock_.
bool AddJobScreenState::isLocked() const { return jobFormLocked(isEdit(), jobCaps()); }

// A check supplied through deps_ replaces the application-wide one entirely; the two are not
// combined.
bool AddJobScreenState::moduleOn(const QString& module) const {
    return deps_.moduleOn ? deps_.moduleOn(module) : AppModules::instance().isEnabled(module);
}

// recordId_ is dereferenced without a test, so this may be called only for a form that edits an
// existing job.
void AddJobScreenState::armGuard(QWidget* page) {
    if (!router_) return;
    EditFormHooks hooks = guardHooks();
    // These two hooks replace whatever guardHooks supplied and decline to recreate the record, so
    // a job that was deleted while its form is open is not created again from here.
    hooks.canRecreateDeletedRecord = []() -> QCoro::Task<bool> { co_return false; };
    hooks.recreateFromDeleted = []() -> QCoro::Task<int> { co_return 0; };
    watchEditedRecord<Job>(page, std::move(hooks), nullptr, recordKey(QStringLiteral("jobs"), *recordId_),
                           deps_.repo.watchJob(*recordId_), [](const Job& j) { return recordTitle(j); });
}

// ---- loading ----

QCoro::Task<void> AddJobScreenState::loadJob() {
    // A new job has no record to read. For an edit the order matters: the record, its payment and
    // invoice state, the members, the property's units, the widgets, and last the stock limits.
    if (!recordId_) co_return;
    const LifeGuard alive(this);
    JobRepo repo = deps_.repo;
    // The repository and the id are copied so that the read lambda can capture them by value and
    // does not depend on this form while it waits. loaded is captured by reference, which works
    // because this coroutine's frame holds it and awaits the load.
    const QString id = *recordId_;
    std::optional<Job> loaded;
    QCoro::Task<void> load = loader_->load<Job>(
        [repo, id]() -> QCoro::Task<std::optional<Job>> {
            QCoro::Task<std::optional<Job>> read = repo.getJob(id);
            std::optional<Job> j = co_await std::move(read);
            co_return j;
        },
        [](const Job& j) { return j.toMap(); }, [&loaded](const Job& j) { loaded = j; },
        QStringLiteral("Load job error: "), QStringLiteral("AddJobScreenState::loadJob"));
    co_await std::move(load);
    // alive has to be tested first, since lifecycle_ is itself a member and cannot be read once
    // the form is gone. The second test covers a form that still exists but has been closed. The
    // same pair follows the next two waits.
    if (!alive || !lifecycle_->isOpen()) co_return;
    if (loaded) {
        QCoro::Task<JobCaps> readCaps = JobCaps::forJob(*loaded, &deps_.repo, QStringLiteral("[AddJob] "));
        const JobCaps caps = co_await std::move(readCaps);
        if (!alive || !lifecycle_->isOpen()) co_return;
        // Only the payment and invoice facts are taken from caps. The status and refund parts of
        // the lock come from the job itself in fillFromJob, and jobCaps joins the four again.
        paymentLock_ = caps.hasPayment;
        invoiceId_ = caps.invoice;
        fillFromJob(*loaded);
        // Needs the property id that fillFromJob has just set, and runs before buildForm so that
        // the unit list is known when the widgets are made.
        QCoro::Task<void> units = loadPropertyUnits();
        co_await std::move(units);
        if (!alive || !lifecycle_->isOpen()) co_return;
    }
    // Also reached when no job was loaded, so the screen still gets a form. built_ prevents a
    // second set of widgets.
    if (!built_) buildForm();
    // Limits are read only for a job whose stored status does not count as started. They come
    // after the form is built, so the refresh calls below show the result.
    if (loaded && !isStartedStatus(loaded->status)) {
        QCoro::Task<void> limits = loadUsedItemLimits();
        co_await std::move(limits);
        if (!alive) co_return;
    }
    refreshAttachments();
    refresh();
    showBody();
    loaded_ = true;
}

// Writes members only and touches no widget, so it must run before buildForm. status_ and
// loadedStatus_ start out equal; afterwards status_ follows the user's choice while loadedStatus_
// keeps feeding jobCaps.
void AddJobScreenState::fillFromJob(const Job& job) {
    status_ = job.status.toUpper();
    loadedStatus_ = status_;
    refunded_ = job.refundedAt.has_value();
    loadedTitle_ = job.title;
    // A stored title may be a translation key. The key is then kept in chosenTitle_ while
    // loadedTitleText_ holds the label to show; for free text chosenTitle_ is left alone.
    if (isJobTitleKey(job.title)) chosenTitle_ = job.title;
    loadedTitleText_ = jobTitleLabel(job.title);
    loadedDescription_ = job.description;
    loadedNotes_ = job.notes;
    if (job.paymentMethod.isEmpty())
        pricing_.paymentMethod = QString();
    else
        pricing_.paymentMethod = job.paymentMethod;
    // Must come before the loop below, which marks the lines that this call puts into usedItems. A
    // line loaded with quantity 3 gets acilis_adedi 3 beside it; a line without a quantity gets no
    // mark.
    pricing_.loadJob(job);
    // The loaded quantity: an edit only checks the limit of lines raised since.
    for (Json& item : pricing_.usedItems)
        if (item.is_object() && item.contains("quantity")) item["acilis_adedi"] = item["quantity"];
    links_.clientId = job.clientId;
    // An empty name in the record becomes nullopt, so a missing label has one form here and not
    // two. The vehicle and property labels follow the same rule.
    links_.clientName = job.clientName.isEmpty() ? std::nullopt : std::optional<QString>(job.clientName);
    links_.vehicleId = job.vehicleId;
    links_.vehicleLabel = job.vehicleInfo.isEmpty() ? std::nullopt : std::optional<QString>(job.vehicleInfo);
    links_.propertyId = job.propertyId;
    links_.propertyLabel = job.propertyInfo.isEmpty() ? std::nullopt : std::optional<QString>(job.propertyInfo);
    links_.unitText = job.unit.value_or(QString());
    // A job without a scheduled date keeps the current date and time set by the constructor. A
    // stored time is converted to local time and cut to the minute.
    if (job.scheduledDate) {
        const QDateTime local = job.scheduledDate->toLocal().toQDateTime();
        date_ = local.date();
        time_ = QTime(local.time().hour(), local.time().minute());
    }
    storedImages_ = job.images;
    storedPdfs_ = job.pdfs;
}

void AddJobScreenState::applyArgumentsAndMemory() {
    // The opener's client first: a remembered client of the same flow replaces it, id and name
    // together.
    if (presets_.clientId) {
        links_.clientId = presets_.clientId;
        links_.clientName = presets_.clientName;
    }
    prefill();
    // The opener's vehicle and property replace remembered ones.
    if (presets_.vehicleId) {
        links_.vehicleId = presets_.vehicleId;
        links_.vehicleLabel = presets_.vehicleLabel;
    }
    if (presets_.propertyId) {
        // A remembered unit names a unit of the remembered property.
        if (links_.propertyId != presets_.propertyId) links_.unitText.clear();
        // The id is overwritten only after the comparison above, which needs the remembered one.
        // With property A and unit "4" remembered, a preset for B clears the unit, while a preset
        // for A keeps it.
        links_.propertyId = presets_.propertyId;
        links_.propertyLabel = presets_.propertyLabel;
    }
}

// With no memory or an empty one, the defaults stay. Otherwise the title, description, notes, unit
// and manual cost text are overwritten in every case, while the status, payment method, links and
// date change only when a usable value is found.
void AddJobScreenState::prefill() {
    if (!deps_.memory || deps_.memory->isEmpty()) return;
    const QuickFormMemory& m = *deps_.memory;
    const auto text = [&m](const char* key) { return m.readText(QString::fromLatin1(key)); };
    loadedTitleText_ = m.textOf(QStringLiteral("title"));
    loadedDescription_ = m.textOf(QStringLiteral("description"));
    loadedNotes_ = m.textOf(QStringLiteral("notes"));
    // The comparison ignores case by raising the text to upper case first. A remembered status
    // that the form does not offer is dropped and the default stays.
    if (const auto s = text("status"); s && jobFormStatusOptions().contains(s->toUpper())) status_ = s->toUpper();
    if (const auto pm = text("payment_method"); pm && !pm->isEmpty()) pricing_.paymentMethod = *pm;
    // The name is replaced together with the id even when no name was remembered. Otherwise the
    // opener's client name could stand beside another client's id.
    if (const auto id = text("client_id")) {
        links_.clientId = id;
        links_.clientName = text("client_name");
    }
    if (const auto id = text("vehicle_id")) {
        links_.vehicleId = id;
        links_.vehicleLabel = text("vehicle_info");
    }
    if (const auto id = text("property_id")) {
        links_.propertyId = id;
        links_.propertyLabel = text("property_info");
    }
    links_.unitText = m.textOf(QStringLiteral("unit"));
    pricing_.manualCostText = m.textOf(QStringLiteral("manual_cost"));
    // The form's own capture writes the rate as a floating-point number; a whole-number entry
    // is not one of its rates.
    if (const auto rate = m.values().find("manual_cost_tax_rate"); rate != m.values().end() && rate->is_number_float())
        pricing_.manualCostTaxRate = rate->get<double>();
    // A missing or unreadable entry counts as off.
    pricing_.applyTax = m.readYesNo(QStringLiteral("tax_deductible")).value_or(false);
    // A remembered list replaces the current lines as a whole, even when it is empty. Without one,
    // usedItems is left as it is.
    if (const auto items = m.readMapList(QStringLiteral("used_items"))) {
        pricing_.usedItems = Json::array();
        for (const Json& item : *items) pricing_.usedItems.push_back(item);
    }
    // Files already on the form stay.
    if (auto photos = m.readBytesList(QStringLiteral("new_images_bytes")); photos && newImages_.isEmpty())
        newImages_ = *photos;
    if (auto pdfs = m.readBytesList(QStringLiteral("new_pdf_bytes")); pdfs && newPdfs_.isEmpty()) newPdfs_ = *pdfs;
    // Text that does not parse leaves date_ and time_ untouched. When it does parse, both are
    // taken from the same instant, so they always belong together.
    if (const auto when = text("scheduled_date")) {
        if (const std::optional<Instant> t = parseLocalDateTime(*when)) {
            const QDateTime local = t->toLocal().toQDateTime();
            date_ = local.date();
            time_ = QTime(local.time().hour(), local.time().minute());
        }
    }
}

// The old list is emptied first, so that having no property, or a read that fails, cannot leave
// the units of an earlier property on offer.
QCoro::Task<void> AddJobScreenState::loadPropertyUnits() {
    links_.propertyUnits.clear();
    if (!links_.propertyId || links_.propertyId->isEmpty()) co_return;
    const LifeGuard alive(this);
    // Names are collected in a local list, so links_ is written once, at the end, and only if the
    // form still exists. Blank unit names are left out.
    QStringList units;
    try {
        const PropertyRepo properties(deps_.repo.deps());
        QCoro::Task<std::optional<Property>> read = properties.getProperty(*links_.propertyId);
        const std::optional<Property> property = co_await std::move(read);
        if (property)
            for (const QString& unit : property->units)
                if (!unit.isEmpty()) units << unit;
    } catch (...) {
        debugLog(QStringLiteral("Error loading property unitCount: ") + errorText(std::current_exception()));
        units.clear();
    }
    if (alive) links_.propertyUnits = units;
}

// Collects stock and reservations for the items on the job and applies them in one call at the
// end. If either read fails, the error is logged and the existing limits stay as they were.
QCoro::Task<void> AddJobScreenState::loadUsedItemLimits() {
    const LifeGuard alive(this);
    try {
        QMap<QString, qint64> stock;
        const InventoryRepo inventory = deps_.repo.inventory();
        for (const Json& item : pricing_.usedItems) {
            // Lines without an id have no stock record to look up. The contains test makes two
            // lines of the same item share one read.
            const std::optional<QString> id = textOrNone(item, "id");
            if (!id || id->isEmpty() || stock.contains(*id)) continue;
            QCoro::Task<std::optional<InventoryItem>> read = inventory.getItemById(*id);
            const std::optional<InventoryItem> found = co_await std::move(read);
            if (!alive) co_return;
            // An item that is no longer found counts as zero stock. Storing the zero also keeps a
            // second line of that item from reading again.
            stock[*id] = found ? found->quantity : 0;
        }
        QCoro::Task<QMap<QString, qint64>> readReserved = deps_.repo.reservedQuantities(recordId_);
        const QMap<QString, qint64> reserved = co_await std::move(readReserved);
        if (!alive) co_return;
        pricing_.applyStockLimits(stock, reserved);
    } catch (...) {
        debugLog(QStringLiteral("[AddJob] stok sınırı okunamadı: ") + errorText(std::current_exception()));
    }
}

// ---- choices ----

std::optional<QString> AddJobScreenState::validateTitle(const QString& text) {
    // No error key means that the title is accepted. On an error this does more than return the
    // message: it also sets titleFlagged_, which is not cleared here.
    const std::optional<QString> key = jobTitleError(text);
    if (!key) return std::nullopt;
    titleFlagged_ = true;
    return translate(*key);
}

// The member keeps the title as given, possibly a translation key, while the field shows its
// label. The list is refreshed last so that it can reflect the new choice.
void AddJobScreenState::chooseQuickTitle(const QString& title) {
    chosenTitle_ = title;
    title_->setText(jobTitleLabel(title));
    refreshQuickTitles();
}

void AddJobScreenState::clearQuickTitle() {
    chosenTitle_.reset();
    title_->setText(QString());
    refreshQuickTitles();
}

// The lock is tested in the handler itself, so a call on a locked job has no effect whichever
// control it came from. The tax setters below do the same.
void AddJobScreenState::choosePaymentMethod(const QString& method) {
    if (isLocked()) return;
    pricing_.choosePaymentMethod(method);
    refreshPricing();
}

void AddJobScreenState::setApplyTax(bool on) {
    if (isLocked()) return;
    pricing_.setApplyTax(on);
    refreshPricing();
}

void AddJobScreenState::setManualCostTaxRate(double rate) {
    if (isLocked()) return;
    pricing_.manualCostTaxRate = rate;
    refreshPricing();
}

// The current lock state and the wanted status give one of three outcomes: ignore the choice,
// unlock the payments first, or set it directly. Only the form's value changes here. The status is
// taken by value because the coroutine may outlast the caller's string.
QCoro::Task<void> AddJobScreenState::chooseStatus(QString status) {
    const JobStatusChoice choice = jobStatusChoice(jobCaps(), status_, status);
    if (choice == JobStatusChoice::disabled) co_return;
    if (choice == JobStatusChoice::unlockThenSet) {
        if (!recordId_) co_return;
        QPointer<AddJobScreenState> self(this);
        JobActionDeps actions = deps_.actions;
        // actions is a copy, so filling in the repository does not alter deps_. A repository that
        // was supplied with the actions takes priority.
        if (!actions.repo) actions.repo = &deps_.repo;
        QCoro::Task<bool> unlock =
            unlockJobPayments(QPointer<QWidget>(this), *recordId_, UnlockSonrasi::durumDegisir, actions);
        const bool unlocked = co_await std::move(unlock);
        if (!self || !unlocked || !lifecycle_->isOpen()) co_return;
        // The payment state is not read again after an unlock, so the flag is cleared by hand.
        // Without this, jobCaps would go on reporting a payment and the form could stay locked.
        paymentLock_ = false;
    }
    status_ = status;
    refresh();
}

// Runs the same unlock as chooseStatus but leaves status_ alone. A refused or cancelled unlock
// returns before paymentLock_ is touched.
QCoro::Task<void> AddJobScreenState::unlockFromBanner() {
    if (!recordId_) co_return;
    QPointer<AddJobScreenState> self(this);
    JobActionDeps actions = deps_.actions;
    if (!actions.repo) actions.repo = &deps_.repo;
    QCoro::Task<bool> unlock = unlockJobPayments(QPointer<QWidget>(this), *recordId_, UnlockSonrasi::isKalir, actions);
    const bool unlocked = co_await std::move(unlock);
    if (!self || !unlocked || !lifecycle_->isOpen()) co_return;
    paymentLock_ = false;
    refresh();
}

// Picks the source in a fixed order: a picker from deps_ serves every kind, then the shared stock
// picker serves stock, and the router's record pages serve the rest. With no source available the
// result is nullopt, which the callers treat like a pick that was cancelled.
QCoro::Task<std::optional<QVariantMap>> AddJobScreenState::openPicker(JobPick kind) {
    const std::optional<QString> client = links_.clientId;
    if (deps_.pick) {
        QCoro::Task<std::optional<QVariantMap>> picking = deps_.pick(kind, this, client);
        co_return co_await std::move(picking);
    }
    if (kind == JobPick::stock) {
        if (!stockPicker()) co_return std::nullopt;
        QCoro::Task<std::optional<QVariantMap>> picking = stockPicker()(kind, this, client);
        co_return co_await std::move(picking);
    }
    if (!router_) co_return std::nullopt;
    if (kind == JobPick::client) {
        QCoro::Task<std::optional<QVariantMap>> picking = pickRecord(RecordPickKind::client, *router_);
        co_return co_await std::move(picking);
    }
    if (kind == JobPick::vehicle) {
        // The client id goes along so that the picker knows whose vehicles are wanted. The
        // property pick at the end passes it in the same way.
        RecordPickArgs args;
        args.clientId = client;
        QCoro::Task<std::optional<QVariantMap>> picking = pickRecord(RecordPickKind::vehicle, *router_, args);
        co_return co_await std::move(picking);
    }
    RecordPickArgs args;
    args.clientId = client;
    QCoro::Task<std::optional<QVariantMap>> picking = pickRecord(RecordPickKind::property, *router_, args);
    co_return co_await std::move(picking);
}

QCoro::Task<void> AddJobScreenState::selectClient() {
    QPointer<AddJobScreenState> self(this);
    if (QWidget* focused = focusWidget()) focused->clearFocus();
    try {
        QCoro::Task<std::optional<QVariantMap>> picking = openPicker(JobPick::client);
        // picked is empty when the user backs out; the handler then ends with the links and the
        // unit field unchanged.
        const std::optional<QVariantMap> picked = co_await std::move(picking);
        if (!self || !picked || !lifecycle_->isOpen()) co_return;
        links_.applyPickedClient(jsonOf(*picked), tx("common.unnamed"));
        // unit_ is null until the field is built. The field holds its own text, so it has to be
        // emptied separately from links_.
        if (unit_) unit_->field()->setText(QString());
        refreshLinks();
    } catch (...) {
        debugLog(QStringLiteral("Select client error: ") + errorText(std::current_exception()));
        debugLog(QStringLiteral("Stack trace: AddJobScreenState::selectClient"));
        if (self) showErrorToast(self, tx("common.error"));
    }
}

QCoro::Task<void> AddJobScreenState::selectVehicle() {
    // The picker is given the client id, so a vehicle can be chosen only after a client. The check
    // comes before any wait, which is why this can be used directly in the toast.
    if (!links_.hasClient()) {
        showErrorToast(this, tx("jobs.client_required"));
        co_return;
    }
    QPointer<AddJobScreenState> self(this);
    try {
        QCoro::Task<std::optional<QVariantMap>> picking = openPicker(JobPick::vehicle);
        const std::optional<QVariantMap> picked = co_await std::move(picking);
        if (!self || !picked || !lifecycle_->isOpen()) co_return;
        links_.applyPickedVehicle(jsonOf(*picked));
        if (unit_) unit_->field()->setText(QString());
        refreshLinks();
    } catch (...) {
        debugLog(QStringLiteral("Select vehicle error: ") + errorText(std::current_exception()));
        debugLog(QStringLiteral("Stack trace: AddJobScreenState::selectVehicle"));
        if (self) showErrorToast(self, tx("common.error"));
    }
}

QCoro::Task<void> AddJobScreenState::selectProperty() {
    if (!links_.hasClient()) {
        showErrorToast(this, tx("jobs.client_required"));
        co_return;
    }
    QPointer<AddJobScreenState> self(this);
    try {
        QCoro::Task<std::optional<QVariantMap>> picking = openPicker(JobPick::property);
        const std::optional<QVariantMap> picked = co_await std::move(picking);
        if (!self || !picked || !lifecycle_->isOpen()) co_return;
        links_.applyPickedProperty(jsonOf(*picked));
        if (unit_) unit_->field()->setText(QString());
        refreshLinks();
    } catch (...) {
        debugLog(QStringLiteral("Select property error: ") + errorText(std::current_exception()));
        debugLog(QStringLiteral("Stack trace: AddJobScreenState::selectProperty"));
        if (self) showErrorToast(self, tx("common.error"));
    }
}

void AddJobScreenState::clearClient() {
    links_.clearClient();
    refreshLinks();
}

void AddJobScreenState::clearVehicle() {
    links_.clearVehicle();
    refreshLinks();
}

// Clears the link data and the visible unit text together, because a unit has no meaning without
// its property.
void AddJobScreenState::clearProperty() {
    links_.clearProperty();
    if (unit_) unit_->field()->setText(QString());
    refreshLinks();
}

QCoro::Task<void> AddJobScreenState::addStockItem() {
    if (isLocked()) co_return;
    QPointer<AddJobScreenState> self(this);
    try {
        QCoro::Task<std::optional<QVariantMap>> picking = openPicker(JobPick::stock);
        const std::optional<QVariantMap> picked = co_await std::move(picking);
        if (!self || !picked || !lifecycle_->isOpen()) co_return;
        // Reservations are read again for each added item, after the pick, so time spent in the
        // picker does not make them stale. If this read fails, no line is added and the error
        // toast appears.
        QCoro::Task<QMap<QString, qint64>> readReserved = deps_.repo.reservedQuantities(recordId_);
        const QMap<QString, qint64> reserved = co_await std::move(readReserved);
        if (!self || !lifecycle_->isOpen()) co_return;
        pricing_.addPickedItem(jsonOf(*picked), reserved);
        refreshPricing();
    } catch (...) {
        debugLog(QStringLiteral("Add stock item error: ") + errorText(std::current_exception()));
        if (self) showErrorToast(self, tx("common.error"));
    }
}

QCoro::Task<void> AddJobScreenState::pickDate() {
    if (isLocked()) co_return;
    QPointer<AddJobScreenState> self(this);
    // The picker offers days from 1 January 2020 up to 365 days after today. Only the day is taken
    // from the answer, so time_ keeps its value.
    const QDateTime today = Clock::now().toQDateTime().toLocalTime();
    const QDateTime first(QDate(2020, 1, 1), QTime(0, 0));
    const QDateTime last = today.addDays(365);
    QCoro::Task<std::optional<QDateTime>> asking = showAppDatePicker(this, first, QDateTime(date_, time_), last);
    const std::optional<QDateTime> picked = co_await std::move(asking);
    if (!self || !picked || !lifecycle_->isOpen()) co_return;
    date_ = picked->date();
    refresh();
}

QCoro::Task<void> AddJobScreenState::pickTime() {
    if (isLocked()) co_return;
    QPointer<AddJobScreenState> self(this);
    QCoro::Task<std::optional<QTime>> asking = showTimeOfDaySheet(this, time_);
    const std::optional<QTime> picked = co_await std::move(asking);
    if (!self || !picked || !lifecycle_->isOpen()) co_return;
    // Building the time from hour and minute drops any seconds, so time_ holds whole minutes
    // wherever it was set.
    time_ = QTime(picked->hour(), picked->minute());
    refresh();
}

// ---- memory ----

Json AddJobScreenState::memorySnapshot() const {
    JobFormValues v;
    // Before the form is built the widgets are null, and the loaded or remembered text stands in
    // for them. A capture at that stage therefore keeps the text and does not replace it with
    // blanks.
    v.title = title_ ? title_->text() : loadedTitleText_;
    v.description = description_ ? description_->text() : loadedDescription_;
    v.notes = notes_ ? notes_->text() : loadedNotes_;
    v.status = status_;
    v.paymentMethod = pricing_.paymentMethod;
    v.links = links_;
    v.manualCostText = pricing_.manualCostText;
    v.taxRate = pricing_.manualCostTaxRate;
    v.applyTax = pricing_.applyTax;
    v.usedItems = pricing_.usedItems;
    // Only files added in this form are included. Those already stored with the job are left out
    // of the snapshot.
    v.newImages = newImages_;
    v.newPdfs = newPdfs_;
    v.date = date_;
    v.time = time_;
    return jobFormMemorySnapshot(v);
}

// ---- photos and PDFs ----

void AddJobScreenState::refreshAttachments() {
    // The strip exists only once the form is built. It gets all four lists on each call, so
    // callers change the lists and never the strip itself.
    if (!attachments_) return;
    FormAttachmentStrip::Contents c;
    c.photoUrls = storedImages_;
    c.newPhotos = newImages_;
    c.fileUrls = storedPdfs_;
    c.newFiles = newPdfs_;
    attachments_->setContents(std::move(c));
}

// The strip is refilled right after the removal, so the next index it reports matches the
// shortened list.
void AddJobScreenState::removeAttachment(FormAttachmentStrip::Kind kind, int index) {
    dropFormAttachment(kind, index, storedImages_, newImages_, storedPdfs_, newPdfs_);
    refreshAttachments();
}

QCoro::Task<void> AddJobScreenState::addImages() {
    QPointer<AddJobScreenState> self(this);
    try {
        QCoro::Task<QList<PickedFile>> pick = pickGalleryImages();
        const QList<PickedFile> picked = co_await std::move(pick);
        if (picked.isEmpty() || !self || !lifecycle_->isOpen()) co_return;
        QList<QByteArray> kept;
        int tooLarge = 0;
        for (const PickedFile& f : picked) {
            // Both the reported size and the actual byte count must be within the limit. A photo
            // exactly at kMaxPickedPhotoBytes is kept; one byte more, in either figure, counts as
            // too large.
            if (f.size > kMaxPickedPhotoBytes || f.bytes.size() > kMaxPickedPhotoBytes)
                ++tooLarge;
            else
                kept << f.bytes;
        }
        QCoro::Task<PhotoCompression> compress = PhotoCompressor::compressWithProgress(this, kept);
        const PhotoCompression done = co_await std::move(compress);
        if (!self || !lifecycle_->isOpen()) co_return;
        if (!done.images.isEmpty()) {
            newImages_ << done.images;
            refreshAttachments();
        }
        // Photos refused for size and photos skipped by the compressor share one message: two
        // refused and one skipped give a single toast.
        if (tooLarge + done.skipped > 0) showErrorToast(this, tx("jobs.image_too_large"));
        if (!newImages_.isEmpty()) showSuccessToast(this, tx("jobs.images_added"));
    } catch (...) {
        if (self && lifecycle_->isOpen()) showPickError(this, std::current_exception());
    }
}

QCoro::Task<void> AddJobScreenState::addPdfs() {
    QPointer<AddJobScreenState> self(this);
    try {
        QCoro::Task<QList<PickedFile>> pick = FilePicker::instance().pickPdfs(true);
        const QList<PickedFile> picked = co_await std::move(pick);
        if (picked.isEmpty() || !self || !lifecycle_->isOpen()) co_return;
        // PDFs are appended as picked, without the compression step that photos go through, and
        // join any that were added earlier.
        for (const PickedFile& f : picked) {
            newPdfs_ << f.bytes;
            refreshAttachments();
        }
        showSuccessToast(this, tx("jobs.pdfs_added"));
    } catch (...) {
        // A refused file names its problem; anything else is "common.error".
        if (self && lifecycle_->isOpen())
            showErrorToast(this, refusedFileMessage(std::current_exception()).value_or(tx("common.error")));
    }
}

// The address is taken by value because the coroutine may still need it after the caller's string
// is gone. A result of false gives the general error toast, while an exception gives a text chosen
// from the failure.
QCoro::Task<void> AddJobScreenState::openExistingPdf(QString url, int index) {
    QPointer<AddJobScreenState> self(this);
    try {
        const QString name = jobPdfDisplayName(url, index);
        QCoro::Task<bool> opening = deps_.openFile ? deps_.openFile(url, QPointer<QWidget>(this), name)
                                                   : openAttachmentFile(url, QPointer<QWidget>(this), name);
        const bool opened = co_await std::move(opening);
        if (!opened && self) showErrorToast(this, tx("common.error"));
    } catch (...) {
        debugLog(QStringLiteral("[add_job] open existing pdf error: ") + errorText(std::current_exception()));
        if (self) showErrorToast(this, fileOpenFailureText(std::current_exception()));
    }
}

// Pairs each step with the name of the form part it points at, so renaming such a part means
// changing it here too. pinned fills in the bottom side and the last flag; rows with only two
// values use the defaults of TourStepRow, and the save row asks for the top side.
QList<TourStepRow> jobAddTourRows() {
    const auto pinned = [](const char* key, const char* target) {
        return TourStepRow{QString::fromLatin1(key), QString::fromLatin1(target), TourShape::RoundedRect,
                           TourSide::Bottom, true};
    };
    return {
        pinned("title", "jobInfoSection"),
        {QStringLiteral("schedule"), QStringLiteral("jobScheduleSection")},
        pinned("pricing", "jobPricingSection"),
        pinned("payment", "jobPaymentSection"),
        pinned("linked", "jobLinkedSection"),
        {QStringLiteral("notes"), QStringLiteral("jobNotesField")},
        {QStringLiteral("attachments"), QStringLiteral("jobAttachments")},
        {QStringLiteral("save"), QStringLiteral("jobFormSave"), TourShape::RoundedRect, TourSide::Top},
    };
}

// ---------------------------------------------------------------------------

AddJobScreen::AddJobScreen(std::optional<QString> jobId, JobFormDeps deps, AppRouter* router, JobFormPresets presets,
                           QWidget* parent)
    : RecordFormScreen(translate(jobId ? QStringLiteral("jobs.edit_job") : QStringLiteral("jobs.new_job")), QString(),
                       parent) {
    // Popping the page is the default way to close, used only when the caller gave none and a
    // router exists. It must be set before deps is moved into the state on the next line.
    if (!deps.close && router) deps.close = popWhileShown<QVariantMap>(router, this);
    showForm(new AddJobScreenState(std::move(jobId), std::move(deps), router, std::move(presets), this),
             QStringLiteral("AddJobScreen"));
}

// The lambda copies the id and the presets, so the page does not depend on the caller's arguments.
// memory stays a plain pointer, so its owner must keep it alive for as long as the form uses it.
// No close action is set, which lets the constructor supply the router's pop.
QCoro::Task<std::optional<QVariantMap>> AddJobScreen::open(AppRouter& router, std::optional<QString> jobId,
                                                           QuickFormMemory* memory, JobFormPresets presets) {
    return pushRecordFormPage(router, [jobId, memory, presets](AppRouter& r) -> QWidget* {
        JobFormDeps deps;
        deps.memory = memory;
        return new AddJobScreen(jobId, deps, &r, presets);
    });
}

}  // namespace qw
