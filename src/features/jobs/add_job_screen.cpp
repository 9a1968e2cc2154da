#include "features/jobs/add_job_screen.h"

#include "core/async.h"
#include "core/errors.h"
#include "core/json_values.h"
#include "core/log.h"
#include "core/money.h"
#include "core/stored_file_name.h"
#include "core/timestamps.h"
#include "core/translations.h"
#include "features/attachments/dropped_files.h"
#include "features/clients/client_selection_screen.h"
#include "features/documents/document_format.h"
#include "features/framework/deleted_record_guard.h"
#include "features/framework/record_form.h"
#include "features/framework/record_form_loading.h"
#include "features/framework/record_titles.h"
#include "features/inventory/inventory_repo.h"
#include "features/invoices/refund_figures.h"
#include "features/jobs/job_form_blocks.h"
#include "features/jobs/job_form_save.h"
#include "features/jobs/job_row.h"
#include "features/jobs/job_status_tile.h"
#include "features/jobs/job_unit_field.h"
#include "features/onboarding/tour_runner.h"
#include "features/payments/payment_sheet_parts.h"
#include "features/properties/property_repo.h"
#include "features/properties/property_selection_page.h"
#include "features/vehicles/vehicle_form_actions.h"
#include "features/vehicles/vehicle_selection_page.h"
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
#include <QStackedLayout>
#include <QTimer>
#include <QUuid>
#include <QVBoxLayout>
#include <cmath>

namespace qw {

namespace M = JobFormMetrics;

namespace {

constexpr double kPaymentErrorAlignment = 0.3;

JobPagePicker& stockPicker() {
    static JobPagePicker picker;
    return picker;
}

QString tx(const char* key) { return translate(QString::fromLatin1(key)); }

Json jsonOf(const QVariantMap& map) {
    Json out = Json::object();
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) out[it.key().toStdString()] = toJsonValue(it.value());
    return out;
}

std::optional<QString> textOrNone(const Json& map, const char* key) {
    const auto it = map.find(key);
    if (it == map.end() || !it->is_string()) return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

Json textOrNull(const std::optional<QString>& text) {
    return text && !text->isEmpty() ? Json(text->toStdString()) : Json(nullptr);
}

Json trimmedOrNull(const QString& text) {
    const QString t = text.trimmed();
    return t.isEmpty() ? Json(nullptr) : Json(t.toStdString());
}

struct PaymentOption {
    const char* value;
    const char* labelKey;
};
const PaymentOption kPaymentOptions[] = {
    {"CASH", "jobs.payment_cash"},
    {"CARD", "jobs.payment_card"},
    {"TRANSFER", "jobs.payment_transfer"},
};

// A tappable row: icon, a caption over its value, and an optional trailing part.
TappableSurface* pickRow(const QString& icon, const QString& label, AppText** value, QWidget* trailing) {
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(Spacing::md, Spacing::md, Spacing::md, Spacing::md);
    h->setSpacing(Spacing::md);
    auto* iconView = new IconView(icon, IconSize::lg, Palette::primary, row);
    iconView->setObjectName(QStringLiteral("linkIcon"));
    iconView->setBox(M::linkIconBox, tinted(Palette::primary, M::statusTint), Radius::card);
    h->addWidget(iconView);
    auto* texts = new QWidget(row);
    auto* v = bareColumn(texts, Spacing::xxs);
    v->addWidget(new AppText(label, AppTextStyles::caption(), 1, texts));
    *value = new AppText(QString(), AppTextStyles::bodyLarge().withWeight(700), 2, texts);
    v->addWidget(*value);
    h->addWidget(texts, 1);
    if (trailing) h->addWidget(trailing);
    auto* chevron = new IconView(QStringLiteral("chevron_right"), IconSize::lg, Palette::textSecondary, row);
    chevron->setObjectName(QStringLiteral("linkChevron"));
    h->addWidget(chevron);
    auto* surface = new TappableSurface(row, {}, {}, Radius::control);
    surface->setBackground(Palette::background(), Palette::border());
    return surface;
}

void setDimmed(QWidget* w, bool dimmed) {
    if (!w) return;
    if (!dimmed) {
        w->setGraphicsEffect(nullptr);
        return;
    }
    auto* effect = new QGraphicsOpacityEffect(w);
    effect->setOpacity(M::lockedOpacity);
    w->setGraphicsEffect(effect);
}

// A date or time tile of a locked form: only its ground fades; the icon and the value stay
// opaque in the muted colour so they remain readable.
void setPickRowMuted(TappableSurface* row, AppText* value, bool muted) {
    row->setBackground(muted ? withAlpha(Palette::background(), M::lockedOpacity) : Palette::background(),
                       muted ? withAlpha(Palette::border(), M::lockedOpacity) : Palette::border());
    if (auto* icon = row->findChild<IconView*>(QStringLiteral("linkIcon"))) {
        icon->setColor(muted ? Palette::textMuted : Palette::primary);
        icon->setBox(M::linkIconBox, tinted(muted ? Palette::textMuted : Palette::primary, M::statusTint),
                     Radius::card);
    }
    value->setStyle(muted ? AppTextStyles::bodyLarge().withColor(Palette::textMuted()) : AppTextStyles::bodyLarge());
}

void clearLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) w->deleteLater();
        delete item;
    }
}

double itemNumber(const Json& item, const char* key) {
    const auto it = item.find(key);
    return it != item.end() && it->is_number() ? it->get<double>() : 0.0;
}

}  // namespace

void setJobStockPicker(JobPagePicker picker) { stockPicker() = std::move(picker); }

// ---------------------------------------------------------------------------

AddJobScreenState::AddJobScreenState(std::optional<QString> jobId, JobFormDeps deps, AppRouter* router,
                                     JobFormPresets presets, QWidget* parent)
    : QWidget(parent),
      jobId_(std::move(jobId)),
      deps_(std::move(deps)),
      router_(router),
      presets_(std::move(presets)),
      tour_(std::make_unique<ScreenTour>(QStringLiteral("jobs_add"), jobAddTourRows(), deps_.tour)) {
    const QDateTime now = Clock::now().toQDateTime().toLocalTime();
    date_ = now.date();
    time_ = QTime(now.time().hour(), now.time().minute());
    SettingsService& settings = SettingsService::instance();
    pricing_.taxMode = settings.taxMode();
    pricing_.decimals = settings.decimalPlaces();

    loader_ = new RecordFormLoader(this);
    stack_ = new QStackedLayout(this);
    auto* waiting = new QWidget;
    auto* center = new QVBoxLayout(waiting);
    spinner_ = new SpinnerView(IconSize::xl + Spacing::sm, DisplayMetrics::spinnerStroke, waiting);
    center->addWidget(spinner_, 0, Qt::AlignCenter);
    stack_->addWidget(waiting);
    connect(loader_, &RecordFormLoader::loadingChanged, this, [this](bool on) { setBusy(on || saving_); });

    lifecycle_ = ScreenLifecycle::attach(this, ScreenLifecycle::Steps{[this] { recordForm_->open(); }, {}});
    RecordForm::Steps steps;
    steps.armGuard = [this, page = parent ? parent : this] { armGuard(page); };
    steps.load = [this] {
        stack_->setCurrentIndex(0);
        lifecycle_->afterFirstFrame([this] { detach(loadJob(), this, QStringLiteral("AddJobScreenState")); });
    };
    steps.prefill = [this] {
        applyArgumentsAndMemory();
        buildForm();
    };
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
    recordForm_ = new RecordForm(this, *lifecycle_, jobId_, deps_.memory, std::move(steps));
    recordForm_->followPop(router_);
    lifecycle_->open();
}

void AddJobScreenState::maybeStartTour() {
    // The tour's end, skip or exit-all is recorded, then the form closes without a job.
    QPointer<AddJobScreenState> self(this);
    tour_->maybeStartTour(this, isEditing(), [self] {
        if (self) self->closeWith(std::nullopt);
    });
}

AddJobScreenState::~AddJobScreenState() {
    lifecycle_->release();
    titlesFeed_.reset();
    ratesFeed_.reset();
}

bool AddJobScreenState::isEditing() const { return recordForm_->isEditMode(); }

JobCaps AddJobScreenState::jobCaps() const {
    JobCaps caps;
    caps.status = loadedStatus_.value_or(QString()).toUpper();
    caps.refunded = refunded_;
    caps.hasPayment = paymentLock_;
    caps.hasInvoice = invoiceId_ && !invoiceId_->isEmpty();
    caps.invoice = invoiceId_;
    return caps;
}

bool AddJobScreenState::isLocked() const { return jobFormLocked(isEditing(), jobCaps()); }

bool AddJobScreenState::moduleOn(const QString& module) const {
    return deps_.moduleOn ? deps_.moduleOn(module) : AppModules::instance().isEnabled(module);
}

void AddJobScreenState::armGuard(QWidget* page) {
    if (!router_) return;
    EditFormHooks hooks;
    hooks.busy = [this] { return loader_->isLoading() || saving_; };
    hooks.canRecreateDeletedRecord = []() -> QCoro::Task<bool> { co_return false; };
    hooks.recreateFromDeleted = []() -> QCoro::Task<int> { co_return 0; };
    guard_ = new EditFormRecordGuard(this, pageRoute(page, router_), hooks);
    guard_->watchEditedRecord<Job>(recordKey(QStringLiteral("jobs"), *jobId_), deps_.repo.watchJob(*jobId_),
                                   [](const Job& j) { return recordTitle(j); });
    recordForm_->attachGuard(guard_);
}

// ---- loading ----

QCoro::Task<void> AddJobScreenState::loadJob() {
    if (!jobId_) co_return;
    const LifeGuard alive(this);
    JobRepo repo = deps_.repo;
    const QString id = *jobId_;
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
    if (!alive || !lifecycle_->isOpen()) co_return;
    if (loaded) {
        QCoro::Task<JobCaps> readCaps = JobCaps::forJob(*loaded, &deps_.repo, QStringLiteral("[AddJob] "));
        const JobCaps caps = co_await std::move(readCaps);
        if (!alive || !lifecycle_->isOpen()) co_return;
        paymentLock_ = caps.hasPayment;
        invoiceId_ = caps.invoice;
        fillFromJob(*loaded);
        QCoro::Task<void> units = loadPropertyUnits();
        co_await std::move(units);
        if (!alive || !lifecycle_->isOpen()) co_return;
    }
    if (!built_) buildForm();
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

void AddJobScreenState::fillFromJob(const Job& job) {
    status_ = job.status.toUpper();
    loadedStatus_ = status_;
    refunded_ = job.refundedAt.has_value();
    loadedTitle_ = job.title;
    if (isJobTitleKey(job.title)) chosenTitle_ = job.title;
    loadedTitleText_ = jobTitleLabel(job.title);
    loadedDescription_ = job.description;
    loadedNotes_ = job.notes;
    if (job.paymentMethod.isEmpty())
        pricing_.paymentMethod = QString();
    else
        pricing_.paymentMethod = job.paymentMethod;
    pricing_.loadJob(job);
    // The loaded quantity: an edit only checks the limit of lines raised since.
    for (Json& item : pricing_.usedItems)
        if (item.is_object() && item.contains("quantity")) item["acilis_adedi"] = item["quantity"];
    links_.clientId = job.clientId;
    links_.clientName = job.clientName.isEmpty() ? std::nullopt : std::optional<QString>(job.clientName);
    links_.vehicleId = job.vehicleId;
    links_.vehicleLabel = job.vehicleInfo.isEmpty() ? std::nullopt : std::optional<QString>(job.vehicleInfo);
    links_.propertyId = job.propertyId;
    links_.propertyLabel = job.propertyInfo.isEmpty() ? std::nullopt : std::optional<QString>(job.propertyInfo);
    links_.unitText = job.unit.value_or(QString());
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
        links_.propertyId = presets_.propertyId;
        links_.propertyLabel = presets_.propertyLabel;
    }
}

void AddJobScreenState::prefill() {
    if (!deps_.memory || deps_.memory->isEmpty()) return;
    const QuickFormMemory& m = *deps_.memory;
    const auto text = [&m](const char* key) { return m.readText(QString::fromLatin1(key)); };
    loadedTitleText_ = m.textOf(QStringLiteral("title"));
    loadedDescription_ = m.textOf(QStringLiteral("description"));
    loadedNotes_ = m.textOf(QStringLiteral("notes"));
    if (const auto s = text("status"); s && jobFormStatusOptions().contains(s->toUpper())) status_ = s->toUpper();
    if (const auto pm = text("payment_method"); pm && !pm->isEmpty()) pricing_.paymentMethod = *pm;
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
    pricing_.applyTax = m.readYesNo(QStringLiteral("tax_deductible")).value_or(false);
    if (const auto items = m.readMapList(QStringLiteral("used_items"))) {
        pricing_.usedItems = Json::array();
        for (const Json& item : *items) pricing_.usedItems.push_back(item);
    }
    // Files already on the form stay.
    if (auto photos = m.readBytesList(QStringLiteral("new_images_bytes")); photos && newImages_.isEmpty())
        newImages_ = *photos;
    if (auto pdfs = m.readBytesList(QStringLiteral("new_pdf_bytes")); pdfs && newPdfs_.isEmpty()) newPdfs_ = *pdfs;
    if (const auto when = text("scheduled_date")) {
        if (const std::optional<Instant> t = parseLocalDateTime(*when)) {
            const QDateTime local = t->toLocal().toQDateTime();
            date_ = local.date();
            time_ = QTime(local.time().hour(), local.time().minute());
        }
    }
}

QCoro::Task<void> AddJobScreenState::loadPropertyUnits() {
    links_.propertyUnits.clear();
    if (!links_.propertyId || links_.propertyId->isEmpty()) co_return;
    const LifeGuard alive(this);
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

QCoro::Task<void> AddJobScreenState::loadUsedItemLimits() {
    const LifeGuard alive(this);
    try {
        QMap<QString, qint64> stock;
        const InventoryRepo inventory = deps_.repo.inventory();
        for (const Json& item : pricing_.usedItems) {
            const std::optional<QString> id = textOrNone(item, "id");
            if (!id || id->isEmpty() || stock.contains(*id)) continue;
            QCoro::Task<std::optional<InventoryItem>> read = inventory.getItemById(*id);
            const std::optional<InventoryItem> found = co_await std::move(read);
            if (!alive) co_return;
            stock[*id] = found ? found->quantity : 0;
        }
        QCoro::Task<QMap<QString, qint64>> readReserved = deps_.repo.reservedQuantities(jobId_);
        const QMap<QString, qint64> reserved = co_await std::move(readReserved);
        if (!alive) co_return;
        pricing_.applyStockLimits(stock, reserved);
    } catch (...) {
        debugLog(QStringLiteral("[AddJob] stok sınırı okunamadı: ") + errorText(std::current_exception()));
    }
}

// ---- drawing ----

void AddJobScreenState::buildForm() {
    built_ = true;
    const bool editing = isEditing();

    // Lock notice.
    lockBanner_ =
        new CardFrame(tinted(Palette::warning, M::lockTint), tinted(Palette::warning, M::lockTint), Radius::card);
    lockBanner_->setObjectName(QStringLiteral("jobLockBanner"));
    {
        auto* h = new QHBoxLayout(lockBanner_);
        h->setContentsMargins(Spacing::lg, Spacing::md, Spacing::lg, Spacing::md);
        h->setSpacing(Spacing::md);
        h->addWidget(new IconView(QStringLiteral("warning"), IconSize::lg, Palette::warning, lockBanner_), 0,
                     Qt::AlignTop);
        auto* texts = new QWidget(lockBanner_);
        auto* v = bareColumn(texts, Spacing::xs);
        lockTitle_ = new AppText(QString(), AppTextStyles::bodyMediumStrong().withColor(Palette::warningText()), 0);
        lockHint_ = new AppText(QString(), AppTextStyles::bodySmall().withColor(Palette::warningText()), 0);
        v->addWidget(lockTitle_);
        v->addWidget(lockHint_);
        auto* unlock = new AppButton(
            tx("payments.unlock_confirm"), [this] { detach(unlockFromBanner(), this, QStringLiteral("[add_job]")); },
            ButtonVariant::ghost, ButtonSize::small);
        unlock->setIcon(QStringLiteral("lock_open"));
        unlockLink_ = unlock;
        v->addWidget(unlock, 0, Qt::AlignLeft);
        h->addWidget(texts, 1);
    }

    // Status choice (edits only).
    {
        auto* row = new QWidget;
        auto* h = bareRow(row, M::statusTileGap);
        for (const QString& status : jobFormStatusOptions()) {
            auto* tile = new JobStatusTile(status);
            statusTiles_ << tile;
            h->addWidget(tile, 1);
        }
        statusSection_ = new DetailSection(tx("jobs.milestone"), QStringLiteral("flag"), {row});
        statusSection_->setVisible(editing);
    }

    // Job information: quick titles, the title (typed or chosen) and the description.
    quickTitleBlock_ = new QWidget;
    {
        auto* v = bareColumn(quickTitleBlock_, Spacing::sm);
        v->addWidget(new AppText(tx("jobs.quick_select"), AppTextStyles::caption(), 1, quickTitleBlock_));
        auto* chips = new QWidget(quickTitleBlock_);
        quickTitleWrap_ = bareColumn(chips, 0);
        v->addWidget(chips);
    }
    {
        FormTextFieldOptions o;
        o.label = tx("jobs.title");
        o.hint = tx("jobs.title_hint");
        o.prefixIcon = QStringLiteral("title");
        o.validator = [this](const QString& text) { return validateTitle(text); };
        title_ = new FormTextField(o);
        title_->setObjectName(QStringLiteral("jobTitleField"));
        title_->setText(loadedTitleText_);
    }
    chosenTitleCard_ = new CardFrame(tinted(Palette::primary, M::statusTint), Palette::primary, Radius::card);
    {
        auto* h = new QHBoxLayout(chosenTitleCard_);
        h->setContentsMargins(Spacing::md, Spacing::md, Spacing::md, Spacing::md);
        h->setSpacing(Spacing::md);
        h->addWidget(new IconView(QStringLiteral("check_circle"), IconSize::xl, Palette::primary, chosenTitleCard_));
        auto* texts = new QWidget(chosenTitleCard_);
        auto* v = bareColumn(texts, Spacing::xxs);
        v->addWidget(new AppText(tx("jobs.title"), AppTextStyles::caption(), 1, texts));
        chosenTitleText_ = new AppText(QString(), AppTextStyles::bodyMediumStrong(), 2, texts);
        v->addWidget(chosenTitleText_);
        h->addWidget(texts, 1);
        chosenTitleClear_ = new IconButtonBox(
            QStringLiteral("close"), IconSize::md, Palette::textSecondary, transparentRole(), Radius::sm,
            (M::clearButton - IconSize::md) / 2, [this] { clearQuickTitle(); }, chosenTitleCard_);
        h->addWidget(chosenTitleClear_);
    }
    {
        FormTextFieldOptions o;
        o.label = labelWithOptional(tx("jobs.description"));
        o.hint = tx("jobs.description_hint");
        o.prefixIcon = QStringLiteral("description");
        o.maxLines = 3;
        description_ = new FormTextField(o);
        description_->setText(loadedDescription_);
    }
    auto* info = new DetailSection(tx("jobs.job_info"), QStringLiteral("work"),
                                   {quickTitleBlock_, chosenTitleCard_, title_, description_});
    info->setObjectName(QStringLiteral("jobInfoSection"));

    // Schedule.
    auto* dates = new QWidget;
    {
        auto* h = bareRow(dates, M::rowGap);
        dateRow_ = pickRow(QStringLiteral("calendar_today"), tx("common.date"), &dateValue_, nullptr);
        dateRow_->setObjectName(QStringLiteral("jobDateRow"));
        timeRow_ = pickRow(QStringLiteral("schedule"), tx("common_ui.time"), &timeValue_, nullptr);
        timeRow_->setObjectName(QStringLiteral("jobTimeRow"));
        h->addWidget(dateRow_, 1);
        h->addWidget(timeRow_, 1);
    }
    auto* schedule = new DetailSection(tx("jobs.schedule"), QStringLiteral("calendar_month"), {dates});
    schedule->setObjectName(QStringLiteral("jobScheduleSection"));

    // Pricing: used stock, the typed amount with its rate, the summary and the tax switch.
    auto* stockHeader = new QWidget;
    {
        auto* h = new QHBoxLayout(stockHeader);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(new AppText(tx("jobs.inventory_used"), AppTextStyles::bodyMediumStrong(), 1, stockHeader), 1);
        addItem_ = new AppButton(tx("jobs.add_item"), {}, ButtonVariant::ghost, ButtonSize::small, stockHeader);
        addItem_->setIcon(QStringLiteral("add_circle"));
        addItem_->setObjectName(QStringLiteral("jobAddItem"));
        h->addWidget(addItem_);
    }
    stockRows_ = new QWidget;
    stockRowsLayout_ = bareColumn(stockRows_, Spacing::sm);
    {
        FormTextFieldOptions o;
        o.label = tx("jobs.manual_cost");
        o.hint = QStringLiteral("0.00");
        o.prefixIcon = QStringLiteral("build");
        o.keyboard = FieldKeyboard::decimal;
        o.inputFilter = amountInputFilter(this);
        o.onChanged = [this](const QString& text) {
            pricing_.manualCostText = text;
            // The fill while the form is drawn is no edit.
            if (!saveButton_) return;
            pricing_.resolveManualCostTaxRate();
            refreshPricing();
        };
        manualCost_ = new FormTextField(o);
        manualCost_->setObjectName(QStringLiteral("jobManualCost"));
        manualCost_->setText(pricing_.manualCostText);
    }
    manualRateBox_ = new QWidget;
    manualRateWrap_ = bareColumn(manualRateBox_, 0);
    auto* summary = new CardFrame(Palette::background, Palette::border, Radius::card);
    {
        auto* v = bareColumn(summary, Spacing::sm);
        summary->layout()->setContentsMargins(Spacing::lg, Spacing::md, Spacing::lg, Spacing::md);
        // A row after a divider takes the divider with it when it hides.
        const auto line = [summary, v](const QString& label, const ColorRole& color, bool strong, bool divided) {
            auto* row = new QWidget(summary);
            auto* col = bareColumn(row, Spacing::sm);
            if (divided) col->addWidget(makeCardDivider(row));
            auto* h = new QHBoxLayout;
            col->addLayout(h);
            h->setContentsMargins(0, 0, 0, 0);
            h->addWidget(
                new AppText(label, strong ? AppTextStyles::bodyMediumStrong() : AppTextStyles::bodyMedium(), 1, row),
                1);
            auto* value = new AppText(
                QString(),
                (strong ? AppTextStyles::titleMedium() : AppTextStyles::bodyMediumStrong()).withColor(color()), 1, row);
            value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            h->addWidget(value);
            v->addWidget(row);
            return std::pair<QWidget*, AppText*>(row, value);
        };
        stockCostValue_ = line(tx("jobs.stock_cost"), Palette::danger, false, false).second;
        markupValue_ = line(tx("jobs.stock_markup"), Palette::success, false, false).second;
        auto tax = line(tx("jobs.tax_amount"), Palette::primary, false, true);
        taxRow_ = tax.first;
        taxAmountValue_ = tax.second;
        priceValue_ = line(tx("jobs.price"), Palette::primary, true, true).second;
        priceValue_->setObjectName(QStringLiteral("jobPrice"));
    }
    auto* taxCard = new QWidget;
    {
        auto* h = new QHBoxLayout(taxCard);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(new AppText(tx("jobs.apply_tax"), AppTextStyles::bodyMedium(), 1, taxCard), 1);
        applyTax_ = new AppSwitch(
            pricing_.applyTax, [this](bool on) { setApplyTax(on); }, taxCard);
        applyTax_->setObjectName(QStringLiteral("jobApplyTax"));
        h->addWidget(applyTax_);
    }
    auto* pricing = new DetailSection(tx("jobs.pricing"), QStringLiteral("payments"),
                                      {stockHeader, stockRows_, manualCost_, manualRateBox_, summary, taxCard});
    pricing->setObjectName(QStringLiteral("jobPricingSection"));

    // Tax figures of an edited job.
    QWidget* taxSection = nullptr;
    if (editing) {
        auto* tiles = new QWidget;
        auto* h = bareRow(tiles, M::rowGap);
        const auto tile = [tiles, h](const QString& icon, const QString& label) {
            auto* t = new CardFrame(Palette::background, Palette::border, Radius::card, tiles);
            auto* v = bareColumn(t, Spacing::xs);
            t->layout()->setContentsMargins(Spacing::md, Spacing::md, Spacing::md, Spacing::md);
            v->addWidget(new IconView(icon, IconSize::lg, Palette::primary, t));
            v->addWidget(new AppText(label, AppTextStyles::caption(), 1, t));
            auto* value = new AppText(QString(), AppTextStyles::bodyMediumStrong(), 4, t);
            v->addWidget(value);
            h->addWidget(t, 1);
            return value;
        };
        taxRateTile_ = tile(QStringLiteral("percent"), tx("jobs.tax_rate"));
        taxAmountTile_ = tile(QStringLiteral("calculate"), tx("jobs.tax_amount"));
        taxSection = new DetailSection(tx("jobs.tax_section"), QStringLiteral("receipt"), {tiles});
    }

    // Payment method.
    auto* methods = new QWidget;
    {
        auto* wrap = new WrapLayout(M::chipGap, methods);
        for (const PaymentOption& option : kPaymentOptions) {
            const QString value = QString::fromLatin1(option.value);
            auto* chip = new OptionChip(tx(option.labelKey), false, [this, value] { choosePaymentMethod(value); });
            chip->setIcon(paymentMethodIcon(value));
            chip->setProperty("method", value);
            chip->setObjectName(QStringLiteral("jobPayment_") + value);
            paymentChips_ << chip;
            wrap->addWidget(chip);
        }
    }
    paymentErrorLine_ = new QWidget;
    {
        paymentErrorLine_->setObjectName(QStringLiteral("jobPaymentErrorLine"));
        auto* h = new QHBoxLayout(paymentErrorLine_);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(defaultFieldStyle().errorIconGap);
        const int icon = defaultFieldStyle().errorIcon;
        h->addWidget(new IconView(QStringLiteral("error_outline"), icon, Palette::danger, paymentErrorLine_), 0,
                     Qt::AlignTop);
        paymentError_ =
            new AppText(QString(), AppTextStyles::bodySmall().withColor(Palette::danger()), 0, paymentErrorLine_);
        h->addWidget(paymentError_, 1);
    }
    paymentSection_ =
        new DetailSection(tx("common.payment_method"), QStringLiteral("payment"), {methods, paymentErrorLine_});
    paymentSection_->setObjectName(QStringLiteral("jobPaymentSection"));

    // Linked records.
    const auto clearButton = [this](std::function<void()> onTap) {
        return new IconButtonBox(QStringLiteral("close"), IconSize::md, Palette::textSecondary, transparentRole(),
                                 Radius::sm, (M::clearButton - IconSize::md) / 2, std::move(onTap));
    };
    clientClear_ = clearButton([this] { clearClient(); });
    vehicleClear_ = clearButton([this] { clearVehicle(); });
    propertyClear_ = clearButton([this] { clearProperty(); });
    clientRow_ = pickRow(QStringLiteral("person"), tx("common.client"), &clientValue_, clientClear_);
    clientRow_->setObjectName(QStringLiteral("jobClientRow"));
    vehicleRow_ = pickRow(QStringLiteral("directions_car"), tx("common.vehicle"), &vehicleValue_, vehicleClear_);
    vehicleRow_->setObjectName(QStringLiteral("jobVehicleRow"));
    propertyRow_ = pickRow(QStringLiteral("home"), tx("common.property"), &propertyValue_, propertyClear_);
    propertyRow_->setObjectName(QStringLiteral("jobPropertyRow"));
    {
        JobUnitFieldOptions o;
        o.label = labelWithOptional(tx("jobs.unit"));
        o.hint = tx("jobs.unit_search_hint");
        o.units = [this] { return links_.propertyUnits; };
        o.onChanged = [this](const QString& text) { links_.unitText = text; };
        unit_ = new JobUnitField(o);
        unit_->setObjectName(QStringLiteral("jobUnitField"));
        unit_->field()->setText(links_.unitText);
    }
    auto* linkRows = new QWidget;
    {
        auto* v = bareColumn(linkRows, M::rowGap);
        for (QWidget* w : std::initializer_list<QWidget*>{clientRow_, vehicleRow_, propertyRow_, unit_})
            v->addWidget(w);
    }
    auto* linked = new DetailSection(tx("jobs.linked_records"), QStringLiteral("link"), {linkRows});
    linked->setObjectName(QStringLiteral("jobLinkedSection"));

    // Notes.
    {
        FormTextFieldOptions o;
        o.label = QStringLiteral("(") + tx("common.optional") + QStringLiteral(")");
        o.hint = tx("jobs.notes_hint");
        o.maxLines = 4;
        notes_ = new FormTextField(o);
        notes_->setObjectName(QStringLiteral("jobNotesField"));
        notes_->setText(loadedNotes_);
    }
    auto* notes = new DetailSection(tx("common.notes"), QStringLiteral("note"), {notes_});

    // Photos and PDFs: new ones stay bytes until the save uploads them.
    FormAttachmentStrip::Options ao;
    ao.namePrefix = QStringLiteral("job");
    ao.emptyText = tx("jobs.no_attachments");
    ao.imageLabel = tx("jobs.add_image");
    ao.fileLabel = tx("jobs.add_pdf");
    ao.photoFileName = QStringLiteral("job_photo");
    ao.onAddImage = [this] { detach(addImages(), this, QStringLiteral("[add_job]")); };
    ao.onAddFile = [this] { detach(addPdfs(), this, QStringLiteral("[add_job]")); };
    ao.fileName = [this](FormAttachmentStrip::Kind kind, int index, const QString& url) {
        if (kind == FormAttachmentStrip::Kind::storedFile) return jobPdfDisplayName(url, index);
        return QStringLiteral("job_pdf_%1.pdf").arg(index + 1);
    };
    ao.onOpenStoredFile = [this](int index, const QString& url) {
        detach(openExistingPdf(url, index), this, QStringLiteral("[add_job]"));
    };
    ao.onRemove = [this](FormAttachmentStrip::Kind kind, int index) { removeAttachment(kind, index); };
    attachments_ = new FormAttachmentStrip(ao);
    attachments_->setObjectName(QStringLiteral("jobAttachments"));
    auto* files = new DetailSection(tx("jobs.attachments"), QStringLiteral("attach_file"), {attachments_});

    // Two columns, then (for an edit) the pricing under both, then the save button.
    QList<QWidget*> sections{
        lockBanner_,     statusSection_, info,  schedule, editing ? taxSection : pricing, new JobFormColumnBreak,
        paymentSection_, linked,         notes, files};
    auto* columns = new JobFormColumns(sections, M::sectionGap);

    saveButton_ = new AppButton(
        editing ? tx("common.save") : tx("jobs.create_job"),
        [this] { detach(save(), this, QStringLiteral("AddJobScreenState")); }, ButtonVariant::primary,
        ButtonSize::large);
    saveButton_->setIcon(editing ? QStringLiteral("check") : QStringLiteral("work"));
    saveButton_->setObjectName(QStringLiteral("jobFormSave"));
    saveButton_->setFullWidth(true);

    const auto gap = [](int height) {
        auto* g = new QWidget;
        g->setFixedHeight(height);
        return g;
    };
    QList<QWidget*> parts{columns};
    if (editing) parts << gap(Spacing::lg) << makeCardDivider() << gap(Spacing::lg) << pricing;
    parts << gap(Spacing::xxxl) << saveButton_ << gap(Spacing::xxxl);
    CenteredScrollBodyOptions so;
    so.padding = QMargins(M::pad, M::pad, M::pad, M::pad);
    so.maxWidth = M::maxWidth;
    auto* body = new CenteredScrollBody(parts, so);
    scroll_ = body;
    stack_->addWidget(body);
    refresh();
    showBody();
}

void AddJobScreenState::refresh() {
    if (!saveButton_) return;
    const bool locked = isLocked();
    const std::optional<JobLockBanner> banner = jobLockBanner(isEditing(), jobCaps());
    lockBanner_->setVisible(banner.has_value());
    if (banner) {
        lockTitle_->setText(translate(banner->titleKey));
        lockHint_->setText(translate(banner->hintKey));
        unlockLink_->setVisible(banner->offersUnlock);
    }
    const bool notesOpen = !locked || paymentLock_;
    title_->setFieldEnabled(!locked);
    description_->setFieldEnabled(!locked);
    notes_->setFieldEnabled(notesOpen);
    attachments_->setAddEnabled(notesOpen);
    manualCost_->setFieldEnabled(!locked);
    applyTax_->setEnabled(!locked);
    unit_->field()->setFieldEnabled(!locked);
    for (OptionChip* chip : paymentChips_) chip->setEnabled(!locked);
    if (!paymentChips_.isEmpty()) setDimmed(paymentChips_.first()->parentWidget(), locked);
    const auto dateTap = [this](bool time) {
        return [this, time] { detach(time ? pickTime() : pickDate(), this, QStringLiteral("[add_job]")); };
    };
    dateRow_->setOnTap(locked ? std::function<void()>() : std::function<void()>(dateTap(false)));
    timeRow_->setOnTap(locked ? std::function<void()>() : std::function<void()>(dateTap(true)));
    setPickRowMuted(dateRow_, dateValue_, locked);
    setPickRowMuted(timeRow_, timeValue_, locked);
    dateValue_->setText(formatShortDate(Instant::local(date_.year(), date_.month(), date_.day())));
    timeValue_->setText(formatTimeOfDay(time_));
    refreshStatus();
    refreshQuickTitles();
    refreshLinks();
    refreshPricing();
}

void AddJobScreenState::refreshStatus() {
    if (!saveButton_) return;
    for (JobStatusTile* tile : statusTiles_) {
        const QString status = tile->status();
        tile->setSelected(status_ == status);
        const bool enabled = statusOptionEnabled(status);
        tile->setOnTap(enabled ? std::function<void()>([this, status] {
            detach(chooseStatus(status), this, QStringLiteral("[add_job]"));
        })
                               : std::function<void()>());
        setDimmed(tile, !enabled);
    }
}

bool AddJobScreenState::statusOptionEnabled(const QString& status) const {
    return jobStatusChoice(jobCaps(), status_, status) != JobStatusChoice::disabled;
}

void AddJobScreenState::refreshQuickTitles() {
    if (!saveButton_) return;
    const bool locked = isLocked();
    const QStringList offered =
        offeredQuickTitles(quickTitles_, chosenTitle_, [this](const QString& m) { return moduleOn(m); });
    QStringList shown;
    for (const OptionChip* chip : titleChips_) shown << chip->property("title").toString();
    if (offered == shown) {
        // The same chips stay, so a changed choice fades instead of jumping.
        for (OptionChip* chip : titleChips_) chip->setSelected(chosenTitle_ == chip->property("title").toString());
    } else {
        clearLayout(quickTitleWrap_);
        titleChips_.clear();
        auto* box = new QWidget;
        auto* wrap = new WrapLayout(M::chipGap, box);
        for (const QString& title : offered) {
            auto* chip = new OptionChip(labelOrUnknown(title), chosenTitle_ == title, [this, title] {
                if (!isLocked()) chooseQuickTitle(title);
            });
            chip->setChoiceStyle(ChoiceChipStyles::quickTitle());
            chip->setProperty("title", title);
            titleChips_ << chip;
            wrap->addWidget(chip);
        }
        quickTitleWrap_->addWidget(box);
    }
    quickTitleBlock_->setVisible(!offered.isEmpty());
    quickTitleBlock_->setEnabled(!locked);
    setDimmed(quickTitleBlock_, locked);
    const bool chosen = chosenTitle_.has_value();
    title_->setVisible(!chosen);
    chosenTitleCard_->setVisible(chosen);
    if (chosen) chosenTitleText_->setText(labelOrUnknown(chosenTitle_));
    chosenTitleClear_->setVisible(!locked);
}

void AddJobScreenState::refreshLinks() {
    if (!saveButton_) return;
    const bool locked = isLocked();
    // A tile with a value (and usable) takes the accent; an empty usable one stays neutral; one
    // that cannot be used is faded and asks for a client first.
    const auto show = [](TappableSurface* tile, AppText* value, const std::optional<QString>& text,
                         const char* placeholder, bool enabled) {
        const bool set = text && !text->isEmpty();
        value->setText(set ? *text : tx(enabled ? placeholder : "jobs.select_client_first"));
        const TextStyle bold = AppTextStyles::bodyLarge().withWeight(700);
        value->setStyle(set ? bold : bold.withColor(Palette::textSecondary()));
        const bool accent = set && enabled;
        tile->setBackground(Palette::background(), accent ? Palette::primary() : Palette::border());
        if (auto* chevron = tile->findChild<IconView*>(QStringLiteral("linkChevron"))) chevron->setVisible(!accent);
        if (auto* icon = tile->findChild<IconView*>(QStringLiteral("linkIcon"))) {
            icon->setColor(accent ? Palette::primary : Palette::textSecondary);
            icon->setBox(M::linkIconBox, accent ? tinted(Palette::primary, M::statusTint) : Palette::raised,
                         Radius::card);
        }
        setDimmed(tile, !enabled);
    };
    const bool clientOn = !locked;
    const bool vehicleOn = !locked && links_.canPickVehicle();
    const bool propertyOn = !locked && links_.canPickProperty();
    show(clientRow_, clientValue_, links_.hasClient() ? links_.clientName : std::nullopt, "jobs.select_client",
         clientOn);
    show(vehicleRow_, vehicleValue_, links_.vehicleId ? links_.vehicleLabel : std::nullopt, "jobs.select_vehicle",
         vehicleOn);
    show(propertyRow_, propertyValue_, links_.propertyId ? links_.propertyLabel : std::nullopt, "jobs.select_property",
         propertyOn);
    const auto tap = [this](bool enabled, QCoro::Task<void> (AddJobScreenState::*action)()) {
        return enabled ? std::function<void()>(
                             [this, action] { detach((this->*action)(), this, QStringLiteral("[add_job]")); })
                       : std::function<void()>();
    };
    clientRow_->setOnTap(tap(clientOn, &AddJobScreenState::selectClient));
    vehicleRow_->setOnTap(tap(vehicleOn, &AddJobScreenState::selectVehicle));
    propertyRow_->setOnTap(tap(propertyOn, &AddJobScreenState::selectProperty));
    clientClear_->setVisible(clientOn && links_.hasClient());
    vehicleClear_->setVisible(vehicleOn && links_.vehicleId.has_value());
    propertyClear_->setVisible(propertyOn && links_.propertyId.has_value());
    vehicleRow_->setVisible(moduleOn(QStringLiteral("vehicles")) || links_.vehicleId);
    propertyRow_->setVisible(moduleOn(QStringLiteral("properties")) || links_.propertyId);
    unit_->setVisible(links_.propertyId && !links_.propertyUnits.isEmpty());
}

void AddJobScreenState::refreshPricing() {
    if (!saveButton_) return;
    const bool locked = isLocked();
    const InvoiceSettings money = SettingsService::instance().invoiceSettings();
    stockCostValue_->setText(money.formatMoney(pricing_.stockCost()));
    markupValue_->setText(money.formatMoney(pricing_.stockMarkup()));
    taxRow_->setVisible(pricing_.applyTax);
    taxAmountValue_->setText(money.formatMoney(pricing_.shownTaxAmount()));
    priceValue_->setText(money.formatMoney(pricing_.shownPrice()));
    applyTax_->setOn(pricing_.applyTax);
    addItem_->setOnPressed(
        locked || !(deps_.pick || stockPicker()) ? std::function<void()>() : std::function<void()>([this] {
            detach(addStockItem(), this, QStringLiteral("[add_job]"));
        }));

    const double manual = pricing_.manualCost();
    manualRateBox_->setVisible(pricing_.applyTax && manual > 0);
    clearLayout(manualRateWrap_);
    if (pricing_.applyTax && manual > 0)
        manualRateWrap_->addWidget(taxRateChooser(pricing_.manualCostTaxRate, manual, [this](double rate) {
            if (!isLocked()) setManualCostTaxRate(rate);
        }));

    if (taxRateTile_) {
        QString rateText = QStringLiteral("-");
        if (pricing_.applyTax) {
            QList<double> rates;
            const auto note = [&rates](double r) {
                for (double known : rates)
                    if (std::abs(known - r) < 0.0001) return;
                rates << r;
            };
            for (const Json& item : pricing_.usedItems) note(itemNumber(item, "tax_rate"));
            if (manual > 0) note(pricing_.manualCostTaxRate.value_or(0));
            if (rates.size() == 1) rateText = SettingsService::instance().formatTaxRate(rates.first());
            if (rates.size() > 1) rateText = tx("jobs.various_rates");
        }
        taxRateTile_->setText(rateText);
        taxAmountTile_->setText(money.formatMoney(pricing_.applyTax ? pricing_.shownTaxAmount() : 0));
    }

    for (OptionChip* chip : paymentChips_)
        chip->setSelected(chip->property("method").toString() == pricing_.paymentMethod);
    paymentErrorLine_->setVisible(pricing_.paymentMethodError.has_value());
    paymentError_->setText(pricing_.paymentMethodError.value_or(QString()));
    refreshStockRows();
}

QWidget* AddJobScreenState::taxRateChooser(std::optional<double> current, double amount,
                                           std::function<void(double)> choose) const {
    const bool locked = isLocked();
    const InvoiceSettings money = SettingsService::instance().invoiceSettings();
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("jobTaxRateChooser"));
    auto* v = bareColumn(box, Spacing::sm);
    auto* head = new QWidget(box);
    auto* h = bareRow(head, Spacing::sm);
    h->addWidget(new IconView(QStringLiteral("percent"), IconSize::md, Palette::primary, head));
    h->addWidget(new AppText(tx("invoices.tax_rate"), AppTextStyles::caption(), 1, head), 1);
    v->addWidget(head);
    auto* chips = new QWidget(box);
    auto* wrap = new WrapLayout(M::chipGap, chips);
    std::vector<double> extra;
    if (current) extra.push_back(*current);
    const std::vector<double> base = pricing_.userTaxRates.empty() ? defaultTaxRates() : pricing_.userTaxRates;
    const TaxMode mode = taxModeFromString(pricing_.taxMode);
    for (double rate : mergeTaxRates(base, extra)) {
        const QString label = money.formatPercentNumber(rate) + QStringLiteral(" (") +
                              money.formatMoney(taxPortion(mode, amount, rate)) + QStringLiteral(")");
        const bool selected = current && std::abs(*current - rate) < 0.0001;
        auto* chip = new OptionChip(label, selected, [choose, rate] { choose(rate); });
        chip->setProperty("rate", rate);
        chip->setEnabled(!locked);
        wrap->addWidget(chip);
    }
    v->addWidget(chips);
    return box;
}

QWidget* AddJobScreenState::usedItemRow(int line) {
    const bool locked = isLocked();
    const InvoiceSettings money = SettingsService::instance().invoiceSettings();
    const Json& item = pricing_.usedItems[size_t(line)];
    const auto q = qint64(itemNumber(item, "quantity"));
    const double cost = itemNumber(item, "cost_per_item");
    const double price = item.contains("price") && item["price"].is_number() ? itemNumber(item, "price") : cost;

    auto* row = new CardFrame(Palette::background, Palette::border, Radius::card);
    row->setObjectName(QStringLiteral("jobUsedItem"));
    auto* v = bareColumn(row, Spacing::sm);
    row->layout()->setContentsMargins(Spacing::md, Spacing::md, Spacing::md, Spacing::md);

    // Name with the unit figures; the line's figure (quantity times price, no second price)
    // and the remove button on the right.
    auto* top = new QWidget(row);
    auto* th = bareRow(top, Spacing::sm);
    auto* texts = new QWidget(top);
    auto* tv = bareColumn(texts, Spacing::xxs);
    tv->addWidget(new AppText(textOrNone(item, "name").value_or(QString()), AppTextStyles::bodyMediumStrong(), 2));
    tv->addWidget(new AppText(tx("common.cost") + QStringLiteral(": ") + money.formatMoney(cost) +
                                  QStringLiteral("   ") + tx("common.price") + QStringLiteral(": ") +
                                  money.formatMoney(price),
                              AppTextStyles::bodySmall().withColor(Palette::textSecondary()), 2));
    if (price - cost > 0) {
        auto* markup = new AppText(tx("jobs.stock_markup") + QStringLiteral(": ") + money.formatMoney(price - cost),
                                   AppTextStyles::bodySmall().withColor(Palette::success()), 1);
        markup->setObjectName(QStringLiteral("jobItemMarkup"));
        tv->addWidget(markup);
    }
    th->addWidget(texts, 1);
    auto* side = new QWidget(top);
    auto* sv = bareColumn(side, Spacing::xs);
    auto* total = new AppText(money.formatMoney(roundTo(double(q) * price, pricing_.decimals)),
                              AppTextStyles::bodyMediumStrong().withColor(Palette::primary()), 1, side);
    total->setObjectName(QStringLiteral("jobItemTotal"));
    total->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    sv->addWidget(total);
    if (!locked) {
        auto* remove = new IconButtonBox(
            QStringLiteral("remove_circle_outline"), IconSize::md, Palette::danger, transparentRole(), Radius::sm,
            (M::stepButton - IconSize::md) / 2,
            [this, line] {
                pricing_.removeItem(line);
                refreshPricing();
            },
            side);
        remove->setObjectName(QStringLiteral("jobItemRemove"));
        sv->addWidget(remove, 0, Qt::AlignRight);
    }
    th->addWidget(side, 0, Qt::AlignTop);
    v->addWidget(top);

    auto* divider = new CardFrame(Palette::border, Palette::border, 0, row);
    divider->setFixedHeight(1);
    v->addWidget(divider);

    // Quantity steppers: minus stops at 1, plus at the line's limit.
    auto* steps = new QWidget(row);
    auto* sh = bareRow(steps, Spacing::sm);
    sh->addWidget(
        new AppText(tx("common.qty"), AppTextStyles::bodySmall().withColor(Palette::textSecondary()), 1, steps), 1);
    const auto step = [this, steps, line, locked](const QString& icon, const char* name, int delta, bool can,
                                                  const ColorRole& color) {
        const bool on = can && !locked;
        auto* b = new IconButtonBox(icon, IconSize::md, on ? color : Palette::disabledText,
                                    tinted(on ? color : Palette::disabledText, M::statusTint), Radius::sm,
                                    (M::stepButton - IconSize::md) / 2,
                                    on ? std::function<void()>([this, line, delta] {
                                        pricing_.stepQuantity(line, delta);
                                        refreshPricing();
                                    })
                                       : std::function<void()>(),
                                    steps);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    sh->addWidget(step(QStringLiteral("remove"), "jobItemMinus", -1, pricing_.canDecrease(line), Palette::danger));
    auto* qty = new AppText(QString::number(q), AppTextStyles::bodyMediumStrong(), 1, steps);
    qty->setObjectName(QStringLiteral("jobItemQuantity"));
    qty->setAlignment(Qt::AlignCenter);
    qty->setMinimumWidth(M::stepButton);
    sh->addWidget(qty);
    sh->addWidget(step(QStringLiteral("add"), "jobItemPlus", 1, pricing_.canIncrease(line), Palette::primary));
    v->addWidget(steps);

    // The line's own rate while tax applies.
    if (pricing_.applyTax) {
        const auto rate = item.contains("tax_rate") && item["tax_rate"].is_number()
                              ? std::optional<double>(itemNumber(item, "tax_rate"))
                              : std::nullopt;
        v->addWidget(taxRateChooser(rate, double(q) * price, [this, line](double chosen) {
            if (isLocked()) return;
            pricing_.setLineTaxRate(line, chosen);
            refreshPricing();
        }));
    }
    return row;
}

void AddJobScreenState::refreshStockRows() {
    clearLayout(stockRowsLayout_);
    for (int i = 0; i < int(pricing_.usedItems.size()); ++i) stockRowsLayout_->addWidget(usedItemRow(i));
    stockRows_->setVisible(!pricing_.usedItems.empty());
}

void AddJobScreenState::showBody() {
    if (!built_) return;
    stack_->setCurrentIndex(isEditing() && busy_ ? 0 : 1);
}

void AddJobScreenState::setBusy(bool on) {
    if (busy_ == on) return;
    busy_ = on;
    if (saveButton_) saveButton_->setLoading(on);
    showBody();
    emit busyChanged(on);
}

// ---- choices ----

std::optional<QString> AddJobScreenState::validateTitle(const QString& text) {
    const std::optional<QString> key = jobTitleError(text);
    if (!key) return std::nullopt;
    titleFlagged_ = true;
    return translate(*key);
}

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

QCoro::Task<void> AddJobScreenState::chooseStatus(QString status) {
    const JobStatusChoice choice = jobStatusChoice(jobCaps(), status_, status);
    if (choice == JobStatusChoice::disabled) co_return;
    if (choice == JobStatusChoice::unlockThenSet) {
        if (!jobId_) co_return;
        QPointer<AddJobScreenState> self(this);
        JobActionDeps actions = deps_.actions;
        if (!actions.repo) actions.repo = &deps_.repo;
        QCoro::Task<bool> unlock =
            unlockJobPayments(QPointer<QWidget>(this), *jobId_, UnlockSonrasi::durumDegisir, actions);
        const bool unlocked = co_await std::move(unlock);
        if (!self || !unlocked || !lifecycle_->isOpen()) co_return;
        paymentLock_ = false;
    }
    status_ = status;
    refresh();
}

QCoro::Task<void> AddJobScreenState::unlockFromBanner() {
    if (!jobId_) co_return;
    QPointer<AddJobScreenState> self(this);
    JobActionDeps actions = deps_.actions;
    if (!actions.repo) actions.repo = &deps_.repo;
    QCoro::Task<bool> unlock = unlockJobPayments(QPointer<QWidget>(this), *jobId_, UnlockSonrasi::isKalir, actions);
    const bool unlocked = co_await std::move(unlock);
    if (!self || !unlocked || !lifecycle_->isOpen()) co_return;
    paymentLock_ = false;
    refresh();
}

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
        QCoro::Task<std::optional<QVariantMap>> picking = ClientSelectionScreen::open(*router_);
        co_return co_await std::move(picking);
    }
    if (kind == JobPick::vehicle) {
        QCoro::Task<std::optional<QVariantMap>> picking = VehicleSelectionSheet::open(*router_, client);
        co_return co_await std::move(picking);
    }
    QCoro::Task<std::optional<QVariantMap>> picking = PropertySelectionPage::open(*router_, client);
    co_return co_await std::move(picking);
}

QCoro::Task<void> AddJobScreenState::selectClient() {
    QPointer<AddJobScreenState> self(this);
    if (QWidget* focused = focusWidget()) focused->clearFocus();
    try {
        QCoro::Task<std::optional<QVariantMap>> picking = openPicker(JobPick::client);
        const std::optional<QVariantMap> picked = co_await std::move(picking);
        if (!self || !picked || !lifecycle_->isOpen()) co_return;
        links_.applyPickedClient(jsonOf(*picked), tx("common.unnamed"));
        if (unit_) unit_->field()->setText(QString());
        refreshLinks();
    } catch (...) {
        debugLog(QStringLiteral("Select client error: ") + errorText(std::current_exception()));
        debugLog(QStringLiteral("Stack trace: AddJobScreenState::selectClient"));
        if (self) showErrorToast(self, tx("common.error"));
    }
}

QCoro::Task<void> AddJobScreenState::selectVehicle() {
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
        QCoro::Task<QMap<QString, qint64>> readReserved = deps_.repo.reservedQuantities(jobId_);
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
    time_ = QTime(picked->hour(), picked->minute());
    refresh();
}

// ---- memory ----

Json AddJobScreenState::memorySnapshot() const {
    JobFormValues v;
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
    v.newImages = newImages_;
    v.newPdfs = newPdfs_;
    v.date = date_;
    v.time = time_;
    return jobFormMemorySnapshot(v);
}

void AddJobScreenState::captureMemory() { recordForm_->captureFormMemory(); }

// ---- save ----

Json AddJobScreenState::fieldMap() const {
    const bool unchanged = pricing_.pricingUnchanged();
    Json usedItems = Json::array();
    for (const Json& item : pricing_.usedItems) usedItems.push_back(usedItemForSave(item, pricing_.applyTax));
    Json m = Json::object();
    m["title"] = resolveJobTitle(chosenTitle_, quickTitles_, loadedTitle_, title_->text()).toStdString();
    m["description"] = trimmedOrNull(description_->text());
    m["status"] = status_.toStdString();
    m["price"] = pricing_.shownPrice();
    m["cost"] = pricing_.savedCost();
    m["manual_cost"] = parseAmountOrZero(pricing_.manualCostText);
    m["manual_cost_tax_rate"] =
        pricing_.applyTax && pricing_.manualCostTaxRate ? Json(*pricing_.manualCostTaxRate) : Json(nullptr);
    m["scheduled_date"] =
        toUtcIso(Instant::local(date_.year(), date_.month(), date_.day(), time_.hour(), time_.minute())).toStdString();
    m["notes"] = trimmedOrNull(notes_->text());
    m["client_id"] = textOrNull(links_.clientId);
    m["client_name"] = textOrNull(links_.clientName);
    m["vehicle_id"] = textOrNull(links_.vehicleId);
    m["vehicle_info"] = textOrNull(links_.vehicleLabel);
    m["property_id"] = textOrNull(links_.propertyId);
    m["property_info"] = textOrNull(links_.propertyLabel);
    m["unit"] = trimmedOrNull(links_.unitText);
    m["used_items"] = usedItems;
    m["tax_deductible"] = pricing_.applyTax;
    m["payment_method"] = pricing_.paymentMethod.toStdString();
    m["tax_rate"] = pricing_.applyTax ? Json(pricing_.savedTaxRate()) : Json(nullptr);
    m["tax_amount"] = pricing_.applyTax ? Json(unchanged && pricing_.storedTaxAmount ? *pricing_.storedTaxAmount
                                                                                     : pricing_.taxAmount())
                                        : Json(nullptr);
    m["tax_mode"] = pricing_.taxMode.toStdString();
    m["completed_date"] = status_ == QLatin1String("DONE") ? Json(nowUtcIso().toStdString()) : Json(nullptr);
    // "images" and "pdfs" follow once the save has uploaded the new files.
    return m;
}

void AddJobScreenState::scrollTo(QWidget* target, double alignment) {
    scrollToFormError(qobject_cast<QScrollArea*>(scroll_), target, alignment);
}

QCoro::Task<void> AddJobScreenState::save() {
    if (busy_ || !built_) co_return;
    QPointer<AddJobScreenState> self(this);
    titleFlagged_ = false;
    const bool titleBad = !chosenTitle_ && title_->validate().has_value();
    if (titleBad) {
        QTimer::singleShot(0, this, [self] {
            if (self) self->scrollTo(self->titleFlagged_ ? self->title_ : nullptr, kFormErrorAlignment);
        });
        co_return;
    }
    JobRepo repo = deps_.repo;
    if (isEditing() && jobId_) {
        try {
            QCoro::Task<std::optional<Job>> read = repo.getJob(*jobId_);
            const std::optional<Job> stored = co_await std::move(read);
            if (!self) co_return;
            if (stored) {
                if (stored->status.toUpper() == QLatin1String("CANCEL")) {
                    showErrorToast(this, tx("jobs.cannot_edit_canceled"));
                    co_return;
                }
                if (status_ != loadedStatus_.value_or(QString())) {
                    const JobGate gate = jobCaps().statusChangeGate(status_);
                    if (!gate.allowed && !gate.unlockable) {
                        showErrorToast(this, tx("jobs.invalid_transition"));
                        co_return;
                    }
                }
                if (loadedStatus_ == QLatin1String("PENDING") && status_ == QLatin1String("ACTIVE") &&
                    !pricing_.usedItems.empty()) {
                    QStringList short_;
                    const InventoryRepo inventory = repo.inventory();
                    for (const Json& item : pricing_.usedItems) {
                        const std::optional<QString> id = textOrNone(item, "id");
                        if (!id || id->isEmpty()) continue;
                        QCoro::Task<std::optional<InventoryItem>> readItem = inventory.getItemById(*id);
                        const std::optional<InventoryItem> stock = co_await std::move(readItem);
                        if (!self) co_return;
                        if (!stock) continue;
                        const qint64 needed = qint64(itemNumber(item, "quantity"));
                        if (stock->quantity - needed < 0)
                            short_ << textOrNone(item, "name").value_or(QString()) + QStringLiteral(" (") +
                                          QString::number(needed) + QStringLiteral(" > ") +
                                          QString::number(stock->quantity) + QStringLiteral(")");
                    }
                    if (!short_.isEmpty()) {
                        showErrorToast(this, translateArgs(QStringLiteral("jobs.insufficient_stock_warning"),
                                                           {short_.join(QStringLiteral(", "))}));
                        co_return;
                    }
                }
            }
        } catch (...) {
            debugLog(QStringLiteral("Status validation error: ") + errorText(std::current_exception()));
            debugLog(QStringLiteral("Stack trace: AddJobScreenState::save"));
        }
        if (!self) co_return;
    }
    if (!links_.hasClient()) {
        showErrorToast(this, tx("jobs.client_required"));
        co_return;
    }
    if (!(links_.vehicleId && !links_.vehicleId->isEmpty()) && !(links_.propertyId && !links_.propertyId->isEmpty())) {
        showErrorToast(this, tx("jobs.asset_required"));
        co_return;
    }
    if (pricing_.paymentMethod.isEmpty()) {
        pricing_.paymentMethodError = tx("jobs.payment_method_required");
        refreshPricing();
        QTimer::singleShot(0, this, [self] {
            // Lower than a title error, so the payment choices below the heading show too.
            if (self) self->scrollTo(self->paymentSection_, kPaymentErrorAlignment);
        });
        co_return;
    }
    if (!isStartedStatus(loadedStatus_.value_or(QString())) && !pricing_.usedItems.empty()) {
        QCoro::Task<void> limits = loadUsedItemLimits();
        co_await std::move(limits);
        if (!self) co_return;
        if (const std::optional<JobStockRefusal> refusal = jobStockRefusal(pricing_.usedItems, !isEditing())) {
            showErrorToast(this, translateArgs(QStringLiteral("jobs.stock_warning"),
                                               {refusal->name, QString::number(refusal->limit)}));
            co_return;
        }
    }
    for (const QString& name : linesWithoutCost(pricing_.usedItems))
        showToast(this, translateArgs(QStringLiteral("jobs.cost_per_item_missing"), {name}), ToastType::warning);

    saving_ = true;
    setBusy(true);
    std::optional<QVariantMap> result;
    bool close = false;
    try {
        Json map = fieldMap();
        const QString title = QString::fromStdString(map["title"].get<std::string>());
        if (const std::optional<QString> error = jobPriceError(map["price"].get<double>())) {
            showErrorToast(this, translate(*error));
        } else if (const std::optional<QString> unitError =
                       links_.propertyId ? jobUnitError(links_.propertyUnits, links_.unitText) : std::nullopt) {
            showErrorToast(this, translate(*unitError));
        } else if (isEditing() && jobId_) {
            const QString id = *jobId_;
            QCoro::Task<std::pair<QStringList, QStringList>> uploading = uploadNewFiles(title, id, false);
            const auto [images, pdfs] = co_await std::move(uploading);
            if (!self) co_return;
            map["images"] = jsonTextArray(images);
            map["pdfs"] = jsonTextArray(pdfs);
            QCoro::Task<std::optional<Job>> read = repo.getJob(id);
            const std::optional<Job> stored = co_await std::move(read);
            if (!self) co_return;
            const QString newStatus = QString::fromStdString(map["status"].get<std::string>());
            const bool statusChanged = stored && stored->status.toUpper() != newStatus;
            if (statusChanged) map.erase("status");
            map.erase("completed_date");
            const std::optional<Json> baseline = loader_->baseline();
            Json update = map;
            JobUpdateOptions options;
            options.formBase = baseline;
            QCoro::Task<void> writing = repo.updateJob(id, update, options);
            co_await std::move(writing);
            if (!stored) {
                JobHistoryOptions h;
                h.details = Json{{"title", title.toStdString()}};
                QCoro::Task<void> history = repo.addHistory(id, QStringLiteral("updated"), h);
                co_await std::move(history);
            } else {
                const Json before = stored->toMap();
                if (statusChanged) {
                    std::exception_ptr failure;
                    try {
                        QCoro::Task<void> changing = repo.changeStatus(id, newStatus);
                        co_await std::move(changing);
                    } catch (...) {
                        failure = std::current_exception();
                    }
                    if (failure) {
                        // The fields go back to what was stored, so no half of the edit stays;
                        // the stored files were not touched, so the job's old lists still point at them.
                        Json revert = Json::object();
                        for (auto it = map.begin(); it != map.end(); ++it)
                            revert[it.key()] = before.contains(it.key()) ? before[it.key()] : Json(nullptr);
                        revert["status"] = stored->status.toStdString();
                        try {
                            JobUpdateOptions plain;
                            QCoro::Task<void> reverting = repo.updateJob(id, revert, plain);
                            co_await std::move(reverting);
                        } catch (...) {
                            debugLog(QStringLiteral("Warning: could not revert field changes after status failure"));
                        }
                        std::rethrow_exception(failure);
                    }
                }
                if (const std::optional<QString> note = jobUpdateNote(before, map)) {
                    JobHistoryOptions h;
                    h.details = Json{{"title", title.toStdString()}};
                    h.note = *note;
                    QCoro::Task<void> history = repo.addHistory(id, QStringLiteral("updated"), h);
                    co_await std::move(history);
                }
                const std::pair<const char*, qsizetype> counts[] = {{"photo", images.size() - stored->images.size()},
                                                                    {"pdf", pdfs.size() - stored->pdfs.size()}};
                for (const auto& [kind, n] : counts) {
                    if (n == 0) continue;
                    JobHistoryOptions h;
                    h.details = Json{{"count", qint64(n > 0 ? n : -n)}};
                    QCoro::Task<void> history = repo.addHistory(
                        id, QString::fromLatin1(kind) + (n > 0 ? QStringLiteral("_added") : QStringLiteral("_removed")),
                        h);
                    co_await std::move(history);
                }
                // Only now, with the status change and the history in, may the dropped
                // files go: a failed step above leaves the job pointing at them.
                QCoro::Task<void> dropping =
                    forEachDroppedUrl([repo](QString url) { return repo.deleteStoredFile(std::move(url)); },
                                      images + pdfs, stored->images + stored->pdfs);
                co_await std::move(dropping);
            }
            if (!self) co_return;
            storedImages_ = images;
            storedPdfs_ = pdfs;
            newImages_.clear();
            newPdfs_.clear();
            close = true;
            showSuccessToast(this, tx("jobs.update_success"));
        } else {
            if (!newJobId_) newJobId_ = QUuid::createUuid().toString(QUuid::WithoutBraces);
            const QString id = *newJobId_;
            if (!insertedMap_) {
                QCoro::Task<std::pair<QStringList, QStringList>> uploading = uploadNewFiles(title, id, true);
                const auto [images, pdfs] = co_await std::move(uploading);
                if (!self) co_return;
                map["images"] = jsonTextArray(images);
                map["pdfs"] = jsonTextArray(pdfs);
                map["id"] = id.toStdString();
                Json insert = map;
                QCoro::Task<QString> inserting = repo.insertJob(insert);
                const QString newId = co_await std::move(inserting);
                if (!self) co_return;
                // The row exists (and an active job's stock is taken): a retry must not insert again.
                map["id"] = newId.toStdString();
                insertedMap_ = map;
                storedImages_ = images;
                storedPdfs_ = pdfs;
                newImages_.clear();
                newPdfs_.clear();
                refreshAttachments();
            }
            const Json inserted = *insertedMap_;
            QCoro::Task<std::optional<QVariantMap>> finishing =
                finishNewJob(QString::fromStdString(inserted["id"].get<std::string>()), inserted);
            result = co_await std::move(finishing);
            if (!self) co_return;
            close = true;
            showSuccessToast(this, tx("jobs.add_success"));
        }
    } catch (const JobHasPaymentException&) {
        if (self) showErrorToast(this, tx("payments.locked_status"));
    } catch (...) {
        const QString key = recordSaveFailureKey(std::current_exception(), QStringLiteral("Save job error: "),
                                                 QStringLiteral("AddJobScreenState::save"));
        if (self) showErrorToast(this, translate(key));
    }
    if (!self) co_return;
    saving_ = false;
    setBusy(loader_->isLoading());
    if (close) closeWith(result);
}

QCoro::Task<std::pair<QStringList, QStringList>> AddJobScreenState::uploadNewFiles(QString title, QString jobId,
                                                                                   bool newJob) {
    // Everything is copied first: the form may close while the uploads run.
    const JobRepo repo = deps_.repo;
    QStringList images = storedImages_;
    QStringList pdfs = storedPdfs_;
    const QList<QByteArray> photos = newImages_;
    const QList<QByteArray> files = newPdfs_;
    const qint64 stamp = QDateTime::currentMSecsSinceEpoch();
    const QString display = jobFileDisplayName(title, jobId);
    // A new job's queued files get their parent once its row exists (finishNewJob):
    // a drain before that would find no row to write the address into.
    const std::optional<QString> parent = newJob ? std::nullopt : std::optional<QString>(jobId);
    struct Kind {
        const QList<QByteArray>& bytes;
        QStringList& into;
        const char* kind;
        const char* extension;
        const char* type;
        const char* column;
    };
    const Kind kinds[] = {{photos, images, "job_img", "jpg", "image/jpeg", "images"},
                          {files, pdfs, "job_pdf", "pdf", "application/pdf", "pdfs"}};
    for (const Kind& k : kinds) {
        const QStringList names = jobFileObjectNames(QString::fromLatin1(k.kind), QString::fromLatin1(k.extension),
                                                     display, int(k.bytes.size()), int(k.into.size()), stamp);
        for (int j = 0; j < names.size(); ++j) {
            QCoro::Task<QString> stored = repo.uploadFile(names[j], k.bytes[j], QString::fromLatin1(k.type),
                                                          QString::fromLatin1(k.column), parent);
            const QString address = co_await std::move(stored);
            if (address.isEmpty()) throw DosyaYuklenemediException();
            k.into << address;
        }
    }
    co_return std::pair<QStringList, QStringList>{images, pdfs};
}

QCoro::Task<std::optional<QVariantMap>> AddJobScreenState::finishNewJob(QString id, Json map) {
    const JobRepo repo = deps_.repo;
    for (const char* column : {"images", "pdfs"})
        for (const QString& address : textListAt(map, column))
            if (!address.startsWith(QLatin1String("http"))) {
                QCoro::Task<void> linking = repo.fixUploadQueueParentId(address, id);
                co_await std::move(linking);
            }
    const QString title = textOrNone(map, "title").value_or(QString());
    const QString status = textOrNone(map, "status").value_or(QStringLiteral("PENDING"));
    JobHistoryOptions h;
    h.details = Json{{"title", title.toStdString()},
                     {"client", textOrNone(map, "client_name").value_or(QString()).toStdString()},
                     {"status", status.toStdString()}};
    QCoro::Task<void> history = repo.addHistory(id, QStringLiteral("created"), h);
    co_await std::move(history);
    QVariantMap r;
    r[QStringLiteral("id")] = id;
    r[QStringLiteral("title")] = title;
    r[QStringLiteral("client_id")] = textOrNone(map, "client_id").value_or(QString());
    r[QStringLiteral("client_name")] = textOrNone(map, "client_name").value_or(QString());
    r[QStringLiteral("status")] = status;
    co_return r;
}

// ---- photos and PDFs ----

void AddJobScreenState::refreshAttachments() {
    if (!attachments_) return;
    FormAttachmentStrip::Contents c;
    c.photoUrls = storedImages_;
    c.newPhotos = newImages_;
    c.fileUrls = storedPdfs_;
    c.newFiles = newPdfs_;
    attachments_->setContents(std::move(c));
}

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

void AddJobScreenState::closeWith(std::optional<QVariantMap> result) {
    captureMemory();
    if (deps_.close) deps_.close(std::move(result));
}

// ---------------------------------------------------------------------------

AddJobScreen::AddJobScreen(std::optional<QString> jobId, JobFormDeps deps, AppRouter* router, JobFormPresets presets,
                           QWidget* parent)
    : AppScaffold(translate(jobId ? QStringLiteral("jobs.edit_job") : QStringLiteral("jobs.new_job")), nullptr,
                  parent) {
    if (!deps.close && router) deps.close = popWhileShown<QVariantMap>(router, this);
    form_ = new AddJobScreenState(std::move(jobId), std::move(deps), router, std::move(presets), this);
    saveAction_ = new FormSaveAction([this] { detach(form_->save(), form_, QStringLiteral("AddJobScreen")); });
    setActions({saveAction_});
    connect(form_, &AddJobScreenState::busyChanged, saveAction_, &FormSaveAction::setSaving);
    auto* box = new QVBoxLayout(body());
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(form_);
}

QCoro::Task<std::optional<QVariantMap>> AddJobScreen::open(AppRouter& router, std::optional<QString> jobId,
                                                           QuickFormMemory* memory, JobFormPresets presets) {
    QCoro::Task<std::optional<QVariant>> pushed =
        router.pushRoute(appPageRoute([jobId, memory, presets](AppRouter& r) -> QWidget* {
            JobFormDeps deps;
            deps.memory = memory;
            return new AddJobScreen(jobId, deps, &r, presets);
        }));
    const std::optional<QVariant> value = co_await std::move(pushed);
    if (!value || !value->canConvert<QVariantMap>()) co_return std::nullopt;
    co_return value->toMap();
}

}  // namespace qw
