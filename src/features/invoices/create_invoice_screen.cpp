/*
 * Holds the state of an invoice form from loading to the saved record. loadForm() fills the
 * members from a stored invoice, a job or the invoice being credited, then builds the page. Edits
 * change the members and refresh the page; figures() derives the totals from them on demand, and
 * toInvoiceMap() combines both into the record that save() writes and preview() renders. A credit
 * note is not written here: save() returns its lines and note to the opener. Loading, saving and
 * dialogs are coroutines the widget may not outlive. CreateInvoiceScreen adds title, header action
 * and closing.
 */
#include "features/invoices/create_invoice_screen.h"

#include "core/async.h"
#include "core/errors.h"
#include "core/invoice_doc_strings.h"
#include "core/keyed_lock.h"
#include "core/log.h"
#include "core/money.h"
#include "core/state_error.h"
#include "core/timestamps.h"
#include "core/translations.h"
#include "data/queries/invoices_dao.h"
#include "features/documents/document_inputs.h"
#include "features/documents/invoice_pdf.h"
#include "features/forms/form_helpers.h"
#include "features/framework/deleted_record_guard.h"
#include "features/framework/detail_status_pages.h"
#include "features/invoices/invoice_line_editor.h"
#include "features/invoices/job_quote.h"
#include "features/invoices/quick_invoice.h"
#include "features/payments/payment_repo.h"
#include "features/records/invoice_figures.h"
#include "features/records/job_row.h"
#include "features/records/record_titles.h"
#include "features/records/refund_figures.h"
#include "settings/settings_service.h"
#include "ui/amount_input_filter.h"
#include "ui/app_button.h"
#include "ui/app_icons.h"
#include "ui/app_router.h"
#include "ui/column_layouts.h"
#include "ui/confirm_sheet.h"
#include "ui/date_helpers.h"
#include "ui/date_picker.h"
#include "ui/display/app_text.h"
#include "ui/display/detail_cards.h"
#include "ui/display/detail_tiles.h"
#include "ui/display/display_kit.h"
#include "ui/form_text_field.h"
#include "ui/inputs/app_dropdown.h"
#include "ui/pdf_preview_screen.h"
#include "ui/screen_lifecycle.h"
#include "ui/sheets/page_bodies.h"
#include "ui/style/component_styles.h"
#include "ui/style/display_metrics.h"
#include "ui/style/invoice_form_style.h"
#include "ui/style/palette.h"
#include "ui/tappable_surface.h"
#include "ui/toast.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace qw {

namespace M = InvoiceFormMetrics;

namespace {

QString tx(const char* key) { return translate(QString::fromLatin1(key)); }

// A missing key, a null and a value of another type all give an empty text. Numbers are not
// converted: an id stored as the number 42 reads as empty.
QString textAt(const Json& map, const char* key) {
    const auto it = map.find(key);
    if (it == map.end() || !it->is_string()) return {};
    return QString::fromStdString(it->get<std::string>());
}

// An empty text becomes "no value", so an empty string does not pass for a vehicle or property id
// in the record.
std::optional<QString> idAt(const Json& map, const char* key) {
    const QString t = textAt(map, key);
    if (t.isEmpty()) return std::nullopt;
    return t;
}

// A stored instant is converted to local time, while the fallback is returned as it is; callers
// therefore pass a local time.
QDateTime localTime(const std::optional<Instant>& value, const QDateTime& fallback) {
    return value ? value->toQDateTime().toLocalTime() : fallback;
}

QList<InvoiceFormLine> formLinesOf(const QList<InvoiceLineItem>& items) {
    QList<InvoiceFormLine> out;
    for (const InvoiceLineItem& item : items) out << InvoiceFormLine::fromInvoiceLine(item);
    return out;
}

// A reduced line for the refund computation in figures(). The description is not copied, the unit
// is a fixed text and the amount is set to the line total, so it cannot replace the form line in a
// record.
InvoiceLineItem documentLineOf(const InvoiceFormLine& l) {
    InvoiceLineItem item;
    item.id = l.id;
    item.quantity = l.quantity;
    item.unit = QStringLiteral("pcs");
    item.unitPrice = l.unitPrice;
    item.amount = item.lineTotal = l.lineTotal;
    item.taxRate = l.taxRate;
    return item;
}

}  // namespace

// ---------------------------------------------------------------------------

CreateInvoiceScreenState::CreateInvoiceScreenState(CreateInvoiceArgs args, CreateInvoiceDeps deps, AppRouter* router,
                                                   QWidget* parent)
    : QWidget(parent),
      args_(std::move(args)),
      deps_(std::move(deps)),
      router_(router),
      tour_(std::make_unique<ScreenTour>(QStringLiteral("invoices_add"), invoiceAddTourRows(), deps_.tour)) {
    tour_->checkEditModeAfterStart();
    // The date tiles need valid dates, so both are set before loading begins. When the form is
    // filled from a job, the 14 days give way to the payment term of the settings.
    invoiceDate_ = now();
    dueDate_ = invoiceDate_.addDays(14);
    taxMode_ = SettingsService::instance().taxMode();
    if (taxMode_.isEmpty()) taxMode_ = QStringLiteral("exclusive");
    stack_ = new QStackedLayout(this);
    // Stays visible until buildForm() adds the real page and makes it current.
    addFormWaitingPage(stack_);
    // For an edit the guard is armed first, so the record is already watched while it is being
    // read. Loading waits for the first frame, which lets the waiting page appear before the work
    // starts.
    lifecycle_ = ScreenLifecycle::attach(
        this, ScreenLifecycle::Steps{[this, page = parent ? parent : this] {
                                         if (mode() == InvoiceFormMode::edit) armGuard(page);
                                         lifecycle_->afterFirstFrame([this] {
                                             detach(loadForm(), this, QStringLiteral("CreateInvoiceScreen"));
                                         });
                                     },
                                     {}});
    // A separate step after attach(), because the opening step uses lifecycle_, which has no value
    // until attach() has returned.
    lifecycle_->open();
}

CreateInvoiceScreenState::~CreateInvoiceScreenState() { lifecycle_->release(); }

// While an edit is loading, editing_ is still empty and the requested id decides. Once loading is
// over only a record that was found counts: if the id led to nothing, the form turns into a new
// document.
InvoiceFormMode CreateInvoiceScreenState::mode() const {
    if (args_.creditNoteOf) return InvoiceFormMode::creditNote;
    if (editing_ || (args_.invoiceId && loading_)) return InvoiceFormMode::edit;
    return InvoiceFormMode::create;
}

// deps_.now replaces the clock when it is set. The result is local time, since statusForSave()
// compares calendar days.
QDateTime CreateInvoiceScreenState::now() const {
    return deps_.now ? deps_.now() : Clock::now().toQDateTime().toLocalTime();
}

int CreateInvoiceScreenState::decimals() const { return currentDecimalPlaces(); }

// Reading the invoice settings can throw. The amount is then formatted with default settings and
// the current currency symbol, so the page still gets its texts.
QString CreateInvoiceScreenState::formatAmount(double amount) const {
    try {
        return SettingsService::instance().invoiceSettings().formatMoney(amount);
    } catch (...) {
        InvoiceSettings fallback;
        fallback.currencySymbol = SettingsService::instance().currencySymbol();
        return fallback.formatMoney(amount);
    }
}

// Without a router or an invoice id there is no page or record to watch. While loading_ or saving_
// is set the guard is told that the form is busy.
void CreateInvoiceScreenState::armGuard(QWidget* page) {
    if (!router_ || !args_.invoiceId) return;
    EditFormHooks hooks;
    hooks.busy = [this] { return loading_ || saving_; };
    guard_ = new EditFormRecordGuard(this, pageRoute(page, router_), hooks);
    guard_->watchEditedRecord<Invoice>(recordKey(QStringLiteral("invoices"), *args_.invoiceId),
                                       deps_.invoices.watchInvoice(*args_.invoiceId),
                                       [](const Invoice& d) { return recordTitle(d); });
}

// ---- loading ----

QCoro::Task<void> CreateInvoiceScreenState::loadForm() {
    // The form can be closed during any of these awaits, so `alive` is tested before members are
    // touched again. The credit note branch returns straight after its await and needs no test.
    const LifeGuard alive(this);
    if (args_.creditNoteOf) {
        QCoro::Task<void> credit = loadCreditNoteSource();
        co_await std::move(credit);
        co_return;
    }
    std::optional<Invoice> stored;
    if (args_.invoiceId) {
        QCoro::Task<std::optional<Invoice>> read = deps_.invoices.getInvoice(*args_.invoiceId);
        stored = co_await std::move(read);
        if (!alive) co_return;
    }
    // No record here means either that none was asked for or that the id was not found. Both cases
    // go on as a new document filled from the job, or from an empty object when there is no job.
    if (stored) {
        const Json map = stored->toMap();
        // The map as first read is kept and given to updateInvoice() beside the new one, so the
        // update knows what the user started from.
        if (!baseline_) baseline_ = map;
        editing_ = map;
        numberText_ = stored->invoiceNo;
        notesText_ = stored->notes;
        const int places = decimals();
        discountType_ = stored->discountType.isEmpty() ? QStringLiteral("fixed") : stored->discountType;
        discountText_ = formatQuantityForSeparator(stored->discount,
                                                   SettingsService::instance().invoiceSettings().decimalSeparator);
        invoiceDate_ = localTime(stored->invoiceDate, now());
        dueDate_ = localTime(stored->dueDate, now().addDays(14));
        takeSnapshotOf(*stored);
        jobId_ = stored->jobId.value_or(QString());
        lines_ = formLinesOf(stored->lineItems);
        // Item costs are kept by line id beside the form lines. In an edit toInvoiceMap() joins
        // them to the lines again for the record.
        for (const InvoiceLineItem& item : stored->lineItems) lineCosts_.insert(item.id, item.costPerItem);
        jobPrice_ = stored->total;
        // The record holds the discount as money even when its type is percent, so the text set
        // above would be read as a rate. A stored discount of 25 on lines worth 250 has to appear
        // as 10, not as 25.
        if (discountType_ == QLatin1String("percent") && stored->discount > 0) {
            if (const std::optional<double> percent = discountPercentFromAmount(lines_, stored->discount, places)) {
                discountText_ = formatQuantityForSeparator(
                    *percent, SettingsService::instance().invoiceSettings().decimalSeparator);
            } else {
                // Where no percentage can be derived, the discount becomes a fixed amount, rounded
                // to the currency's places, so the money taken off is kept.
                discountType_ = QStringLiteral("fixed");
                discountText_ = formatQuantityForSeparator(
                    roundTo(stored->discount, places), SettingsService::instance().invoiceSettings().decimalSeparator);
            }
        }
        defaultTaxRate_ = invoiceDefaultTaxRate(lines_, SettingsService::instance().taxRates());
        storedTotals_ = InvoiceStoredTotals{stored->subtotal, stored->taxAmount, stored->total};
        // Taken after the discount text, its type, the lines and the tax mode have their final
        // form. figures() passes it on with the stored totals; a fingerprint taken earlier would
        // describe a text that the form does not show.
        storedFingerprint_ = totalsFingerprint(lines_, discountText_, discountType_, taxMode_);
    } else {
        QCoro::Task<void> filling = fillFromJob(args_.job.value_or(Json::object()));
        co_await std::move(filling);
        if (!alive) co_return;
    }
    // Cleared before buildForm(), because mode() depends on it and the page is built for that
    // mode.
    loading_ = false;
    buildForm();
    setBusy();
    emit loaded();
    // Only a new document, once filled, offers its tour (an edit never does).
    if (!stored && !args_.invoiceId) lifecycle_->afterFirstFrame([this] { maybeStartTour(); });
}

// The second argument is true for any form that is not a new document. The callback closes the
// form without a result, and does nothing if the form is gone by then.
void CreateInvoiceScreenState::maybeStartTour() {
    QPointer<CreateInvoiceScreenState> self(this);
    tour_->maybeStartTour(this, mode() != InvoiceFormMode::create, [self] {
        if (self) self->closeWith(std::nullopt);
    });
}

// Each step names its widget by object name. Those widgets exist once buildForm() has run, so
// loadForm() offers the tour after that.
QList<TourStepRow> invoiceAddTourRows() {
    return {
        {QStringLiteral("client"), QStringLiteral("invoiceClientCard")},
        {QStringLiteral("details"), QStringLiteral("invoiceDetailsCard")},
        {QStringLiteral("items"), QStringLiteral("invoiceLinesHeader"), TourShape::RoundedRect, TourSide::Bottom, true},
        {QStringLiteral("discount"), QStringLiteral("invoiceDiscountCard")},
        {QStringLiteral("totals"), QStringLiteral("invoiceTotalsCard")},
        {QStringLiteral("notes"), QStringLiteral("invoiceNotesField")},
        {QStringLiteral("save"), QStringLiteral("invoiceSave"), TourShape::RoundedRect, TourSide::Top},
    };
}

// Client, job, vehicle and property are taken from the document, not from their current records,
// so a client renamed since then keeps the old name here. Used for an edit and for the source of a
// credit note.
void CreateInvoiceScreenState::takeSnapshotOf(const Invoice& d) {
    clientId_ = d.clientId.value_or(QString());
    clientName_ = d.clientName;
    clientEmail_ = d.clientEmail;
    clientPhone_ = d.clientPhone;
    clientAddress_ = d.clientAddress;
    clientTaxId_ = d.clientTaxId;
    clientCompany_ = d.clientCompany;
    jobTitle_ = d.jobTitle;
    vehicleId_ = d.vehicleId;
    vehicleInfo_ = d.vehicleInfo;
    propertyId_ = d.propertyId;
    propertyInfo_ = d.propertyInfo;
    // A document without a tax mode keeps the one the constructor took from the settings.
    if (!d.taxMode.isEmpty()) taxMode_ = d.taxMode;
}

// The job is taken by value on purpose: the caller passes a temporary, which is gone by the time
// the first await resumes, and a reference would then dangle.
QCoro::Task<void> CreateInvoiceScreenState::fillFromJob(Json job) {
    const LifeGuard alive(this);
    if (!job.is_object()) job = Json::object();
    SettingsService& settings = SettingsService::instance();
    jobId_ = textAt(job, "id");
    jobTitle_ = textAt(job, "title");
    clientId_ = textAt(job, "client_id");
    clientName_ = textAt(job, "client_name");
    vehicleId_ = idAt(job, "vehicle_id");
    vehicleInfo_ = textAt(job, "vehicle_info");
    propertyId_ = idAt(job, "property_id");
    // A price that is missing or not a number leaves jobPrice_ unchanged.
    if (const auto price = job.find("price"); price != job.end() && price->is_number())
        jobPrice_ = price->get<double>();

    QCoro::Task<QString> property = documentPropertyTextOfJob(FeatureRepo(deps_.invoices.deps()), job);
    propertyInfo_ = co_await std::move(property);
    if (!alive) co_return;

    // This number is for display while the form is filled in. On saving a new document,
    // allocateAndCheckNumber() asks for a number again and puts that one in its place.
    QCoro::Task<QString> number = deps_.invoices.allocateNumber(QStringLiteral("invoice"));
    numberText_ = co_await std::move(number);
    if (!alive) co_return;
    if (!clientId_.isEmpty()) {
        QCoro::Task<void> client = fillClientDetails(false);
        co_await std::move(client);
        if (!alive) co_return;
    }
    // The job's own tax mode comes first, then the one in the settings, then "exclusive", so
    // taxMode_ is not left empty.
    const QString jobMode = textAt(job, "tax_mode");
    taxMode_ = !jobMode.isEmpty() ? jobMode : settings.taxMode();
    if (taxMode_.isEmpty()) taxMode_ = QStringLiteral("exclusive");
    qint64 term = 14;
    // Settings that cannot be read must not stop the form; the default term of a fresh
    // InvoiceSettings is used instead.
    try {
        term = settings.invoiceSettings().defaultPaymentTermDays;
    } catch (...) {
        term = InvoiceSettings().defaultPaymentTermDays;
    }
    dueDate_ = now().addDays(term);

    const std::vector<double> rates = settings.taxRates();
    InvoiceJobLineOptions o;
    o.decimals = decimals();
    o.jobTaxRate = invoiceJobTaxRate(job, rates);
    const auto labour = job.find("manual_cost_tax_rate");
    // Labour may have its own rate. With a job rate of 20 and a labour rate of 8, labour gets 8;
    // without a numeric labour rate it gets 20. A labour rate of 0 is a number and stays 0.
    o.labourTaxRate = labour != job.end() && labour->is_number() ? labour->get<double>() : o.jobTaxRate;
    defaultTaxRate_ = o.jobTaxRate;
    const InvoiceJobLabels labels = invoiceJobLabels(jobTitle_, QStringLiteral("[CreateInvoice]"));
    o.texts.secondUnitSuffix = labels.secondUnitSuffix;
    o.texts.service = jobTitle_.isEmpty() ? labels.service : labels.titleLabel;
    o.texts.item = labels.item;
    o.idBase = QDateTime::currentMSecsSinceEpoch();
    lines_ = invoiceLinesFromJob(job, o);
    // The lines as they came from the job are remembered for undoCollapse(). An edit or a credit
    // note does not pass through here, so jobLines_ stays empty for them and there is nothing to
    // undo.
    jobLines_ = lines_;
    collapsedLines_.reset();
    serviceText_ = o.texts.service;
}

// A failed read is logged and swallowed, and a missing client leaves the fields as they are, so
// neither keeps the form from opening. On the first fill the name from the job stays;
// refreshClient() asks for the name too.
QCoro::Task<void> CreateInvoiceScreenState::fillClientDetails(bool includeName) {
    const LifeGuard alive(this);
    try {
        QCoro::Task<std::optional<Client>> read = deps_.clients.getClient(clientId_);
        const std::optional<Client> client = co_await std::move(read);
        if (!alive || !client) co_return;
        clientEmail_ = client->email;
        clientPhone_ = client->phone;
        clientTaxId_ = client->taxNumber;
        clientCompany_ = client->company;
        clientAddress_ = clientAddressOf(*client);
        if (includeName) clientName_ = client->name;
    } catch (...) {
        debugLog((includeName ? QStringLiteral("Error refreshing client data: ")
                              : QStringLiteral("Error loading client data: ")) +
                 errorText(std::current_exception()));
    }
}

// Called after the user has been to the client's page from save(), so a tax id entered there
// reaches the form.
QCoro::Task<void> CreateInvoiceScreenState::refreshClient() {
    if (clientId_.isEmpty()) co_return;
    const LifeGuard alive(this);
    QCoro::Task<void> reading = fillClientDetails(true);
    co_await std::move(reading);
    if (alive) refresh();
}

QCoro::Task<void> CreateInvoiceScreenState::loadCreditNoteSource() {
    const LifeGuard alive(this);
    QCoro::Task<std::optional<Invoice>> read = deps_.invoices.getInvoice(*args_.creditNoteOf);
    const std::optional<Invoice> source = co_await std::move(read);
    if (!alive) co_return;
    // There is nothing to credit without the source, so the form reports it and closes while the
    // waiting page is still showing.
    if (!source) {
        showErrorToast(this, tx("invoices.not_found"));
        closeWith(std::nullopt);
        co_return;
    }
    takeSnapshotOf(*source);
    jobPrice_ = source->total;
    creditSource_ = source;
    QCoro::Task<std::vector<Invoice>> notes = deps_.invoices.creditNotesOf(source->id);
    std::vector<Invoice> credits = co_await std::move(notes);
    if (!alive) co_return;
    creditNotes_.clear();
    // Cancelled credit notes gave nothing back and must not reduce what is left to credit. The
    // status is compared in lower case, so "Cancelled" is dropped too.
    for (Invoice& c : credits)
        if (c.status.toLower() != QLatin1String("cancelled")) creditNotes_.push_back(std::move(c));
    refunded_ = sumQuantitiesById(creditNotes_);

    const int sourcePlaces = deps_.invoices.documentDecimalPlaces(*source);
    // The sum is rounded to the places of the source document, not to the current currency's,
    // before the discount is compared with it.
    double sum = 0;
    for (const InvoiceLineItem& l : source->lineItems) sum += l.lineTotal;
    sum = roundTo(sum, sourcePlaces);
    // The discount is shown as a share of the lines, to two decimals: 15 on 200 gives 0.075, times
    // 10000 is 750, divided by 100 is 7.5. The test for a sum above 0 also prevents a division by
    // zero. The amounts themselves come from the refund branch of figures(), which does not read
    // this text.
    if (source->discount > 0 && sum > 0) {
        discountType_ = QStringLiteral("percent");
        discountText_ = formatQuantityForSeparator(std::round(source->discount / sum * 10000) / 100,
                                                   SettingsService::instance().invoiceSettings().decimalSeparator);
    } else {
        discountType_ = source->discountType.isEmpty() ? QStringLiteral("fixed") : source->discountType;
        discountText_ = QStringLiteral("0");
    }
    invoiceDate_ = dueDate_ = now();
    QHash<QString, double> credited;
    for (auto it = refunded_.constBegin(); it != refunded_.constEnd(); ++it) credited.insert(it.key(), it.value());
    lines_.clear();
    // A line for which remainingCreditLine() returns nothing is left out, so the form starts with
    // what can still be credited. `credited` carries the quantities of the earlier credit notes by
    // line id.
    for (const InvoiceLineItem& l : source->lineItems)
        if (const std::optional<InvoiceLineItem> rest = remainingCreditLine(l, credited, decimals()))
            lines_ << InvoiceFormLine::fromInvoiceLine(*rest);
    defaultTaxRate_ = invoiceDefaultTaxRate(lines_, SettingsService::instance().taxRates());
    QCoro::Task<QString> number = deps_.invoices.allocateNumber(QStringLiteral("credit_note"));
    numberText_ = co_await std::move(number);
    if (!alive) co_return;
    const DocumentStrings strings = loadDocumentStrings(SettingsService::instance().invoiceLanguage());
    // The reference text is in the language set for invoices, which need not be the language of
    // the program.
    notesText_ = strings(QStringLiteral("credit_note_ref")) + QLatin1Char(' ') + source->invoiceNo;
    loading_ = false;
    buildForm();
    setBusy();
}

// ---- editing ----

InvoiceCollapseOffer CreateInvoiceScreenState::collapseState() const {
    // A pure function of the mode and three sets of lines: those from the job, those the collapse
    // produced and the current ones. No flag has to be kept in step when a line changes.
    return invoiceCollapseOffer(mode() == InvoiceFormMode::creditNote, jobLines_, collapsedLines_, lines_);
}

// Replaces the lines by their collapsed form and keeps a copy in collapsedLines_, which
// collapseState() needs to recognise that the current lines are still that result.
void CreateInvoiceScreenState::collapseToService() {
    const QString description = serviceText_.isEmpty() ? tx("invoices.service") : serviceText_;
    lines_ = collapseInvoiceLines(lines_, description, decimals(), Clock::now().millisSinceEpoch());
    collapsedLines_ = lines_;
    refresh();
}

// Brings back the lines as the job supplied them. Clearing collapsedLines_ ends the collapsed
// state.
void CreateInvoiceScreenState::undoCollapse() {
    if (!jobLines_) return;
    lines_ = *jobLines_;
    collapsedLines_.reset();
    refresh();
}

void CreateInvoiceScreenState::setDiscountType(const QString& type) {
    if (mode() == InvoiceFormMode::creditNote) return;
    discountType_ = type;
    // An amount may exceed 100 but a percentage may not: 250 as a fixed discount becomes 100 when
    // the type changes to percent. The field is updated as well, so it shows what is calculated.
    if (type == QLatin1String("percent") && parseAmountOrZero(discountText()) > 100) {
        discountText_ = QStringLiteral("100");
        if (discount_) discount_->setText(discountText_);
    }
    refresh();
}

void CreateInvoiceScreenState::setDiscountText(const QString& text) {
    if (!discountTextAccepted(discountType_, text)) {
        // The previous text stays.
        if (discount_ && discount_->text() != discountText_) discount_->setText(discountText_);
        return;
    }
    discountText_ = text;
    // The discount field is created before the totals labels, so a text arriving while the page is
    // being built must not reach them.
    if (built_) refreshTotals();
}

void CreateInvoiceScreenState::setDueDate(const QDateTime& due) {
    dueDate_ = due;
    refresh();
}

QString CreateInvoiceScreenState::discountText() const { return discountText_; }
// Once the field exists it is the source of the text; before that the loaded value answers. The
// notes work the same way, and since no handler copies them back, notesText_ keeps the loaded text
// while the user types.
QString CreateInvoiceScreenState::numberText() const { return number_ ? number_->text() : numberText_; }
QString CreateInvoiceScreenState::notesText() const { return notes_ ? notes_->text() : notesText_; }

QCoro::Task<void> CreateInvoiceScreenState::addLine() {
    const LifeGuard alive(this);
    // A replacement editor can be supplied through deps_; otherwise the standard line editor
    // opens. No result means that the user left it, and the lines stay as they are.
    auto edit = deps_.editLine ? deps_.editLine : &InvoiceLineEditor::show;
    QCoro::Task<std::optional<InvoiceFormLine>> editing = edit(this, std::nullopt, defaultTaxRate_, false);
    const std::optional<InvoiceFormLine> line = co_await std::move(editing);
    if (!alive || !line) co_return;
    applyLine(std::nullopt, *line);
}

QCoro::Task<void> CreateInvoiceScreenState::editLine(int index) {
    if (index < 0 || index >= lines_.size()) co_return;
    const LifeGuard alive(this);
    auto edit = deps_.editLine ? deps_.editLine : &InvoiceLineEditor::show;
    QCoro::Task<std::optional<InvoiceFormLine>> editing =
        edit(this, lines_[index], defaultTaxRate_, mode() == InvoiceFormMode::creditNote);
    const std::optional<InvoiceFormLine> line = co_await std::move(editing);
    if (!alive || !line) co_return;
    applyLine(index, *line);
}

// Without an index the line is appended. An index that no longer fits, because lines were removed
// while the editor was open, also appends, so the entry is not lost and no position outside the
// list is written.
void CreateInvoiceScreenState::applyLine(std::optional<int> index, const InvoiceFormLine& line) {
    if (index && *index >= 0 && *index < lines_.size())
        lines_[*index] = line;
    else
        lines_ << line;
    refresh();
}

void CreateInvoiceScreenState::removeLine(int index) {
    if (index < 0 || index >= lines_.size()) return;
    lines_.removeAt(index);
    refresh();
}

// The two dates are independent: a new invoice date does not move the due date. No choice leaves
// the date as it was.
QCoro::Task<void> CreateInvoiceScreenState::pickDate(bool invoiceDate) {
    if (mode() == InvoiceFormMode::creditNote) co_return;
    const LifeGuard alive(this);
    const QDateTime current = invoiceDate ? invoiceDate_ : dueDate_;
    QCoro::Task<std::optional<QDateTime>> picking = showAppDatePicker(
        this, QDateTime(QDate(2000, 1, 1), QTime(0, 0)), current, QDateTime(QDate(2100, 1, 1), QTime(0, 0)));
    const std::optional<QDateTime> picked = co_await std::move(picking);
    if (!alive || !picked) co_return;
    if (!invoiceDate) {
        setDueDate(*picked);
        co_return;
    }
    invoiceDate_ = *picked;
    refresh();
}

// ---- figures and the record ----

InvoiceFormFigures CreateInvoiceScreenState::figures() const {
    // A credit note is calculated from its source invoice, the chosen lines and the earlier credit
    // notes, not from the form's discount and tax fields.
    if (mode() == InvoiceFormMode::creditNote && creditSource_) {
        QList<InvoiceLineItem> chosen;
        for (const InvoiceFormLine& l : lines_) chosen << documentLineOf(l);
        // Tells the computation whether this credit note, together with what was refunded before,
        // covers all lines of the source.
        const bool all = refundCoversAllLines(creditSource_->lineItems, chosen, refunded_);
        const RefundFigures r = computeRefundTotals(
            *creditSource_, deps_.invoices.documentDecimalPlaces(*creditSource_), chosen, creditNotes_, all);
        // Turns a negative zero into a plain one, since -0.0 == 0 holds; otherwise an amount of
        // nothing could be printed with a minus sign.
        const auto z = [](double v) { return v == 0 ? 0.0 : v; };
        return InvoiceFormFigures{z(r.subtotal), z(r.discount), z(r.tax), z(r.total), 0};
    }
    InvoiceFigureInputs in;
    in.lines = lines_;
    // While the lines stand collapsed, the job's original lines go along for the tax, as one
    // collapsed line cannot carry several rates.
    if (collapseState() == InvoiceCollapseOffer::undo) in.taxLinesBeforeCollapse = jobLines_;
    in.discountText = discountText_;
    in.discountType = discountType_;
    in.taxMode = taxMode_;
    in.decimals = decimals();
    // Stored totals and their fingerprint travel together, so the computation can tell whether the
    // inputs are still those the totals were saved with. For a new document no loader sets them.
    in.stored = storedTotals_;
    in.storedFingerprint = storedFingerprint_;
    return computeInvoiceFormFigures(in);
}

QString CreateInvoiceScreenState::statusForSave() const {
    std::optional<QString> stored;
    if (editing_) {
        const QString s = textAt(*editing_, "status");
        if (!s.isEmpty()) stored = s;
    }
    // The status follows from the stored status if there is one, the due date against today as
    // calendar days, and the collected money against the current total.
    return invoiceStatusForSave(stored, dueDate_.toLocalTime().date(), now().date(), decimals(), collected_,
                                figures().total);
}

Json CreateInvoiceScreenState::toInvoiceMap(const QString& number) const {
    InvoiceFormRecord r;
    r.number = number;
    r.jobId = jobId_;
    r.jobTitle = jobTitle_;
    r.clientId = clientId_;
    r.clientName = clientName_;
    r.clientEmail = clientEmail_;
    r.clientPhone = clientPhone_;
    r.clientAddress = clientAddress_;
    r.clientTaxId = clientTaxId_;
    r.clientCompany = clientCompany_;
    r.invoiceDate = invoiceDate_;
    r.dueDate = dueDate_;
    r.figures = figures();
    r.status = statusForSave();
    // Marked as paid only for a new document whose job payments cover the total.
    // checkJobPayments() has to run before this, since it sets collected_ and jobPaymentMethod_.
    r.paid = !editing_ && paidCoversTotal(decimals(), collected_, r.figures.total);
    r.paymentMethod = jobPaymentMethod_;
    r.lines = lines_;
    r.taxMode = taxMode_;
    r.notes = notesText();
    r.vehicleId = vehicleId_;
    r.vehicleInfo = vehicleInfo_;
    r.propertyId = propertyId_;
    r.propertyInfo = propertyInfo_;
    r.discountType = discountType_;
    r.currencyCode = SettingsService::instance().invoiceSettings().currencyCode;
    r.currencySymbol = SettingsService::instance().currencySymbol();
    Json map = invoiceFormMap(r);
    // Replaces the line items of the map with ones that carry the costs remembered at loading. A
    // new document has no stored costs and keeps what invoiceFormMap() made.
    if (editing_) map["line_items"] = lineItemsWithCosts(lines_, lineCosts_);
    return map;
}

QString CreateInvoiceScreenState::historyValueText(const QString& key, const Json& value) const {
    return formatInvoiceHistoryValue(value, key);
}

// ---- saving ----

QCoro::Task<std::optional<bool>> CreateInvoiceScreenState::ask(QString title, QString message, QString confirm,
                                                               QString cancel) {
    // Three outcomes reach the caller: true for the confirming button, false for the other one and
    // no value when the sheet is dismissed. An empty cancel text gives a sheet with a single
    // button.
    if (deps_.ask) {
        QCoro::Task<std::optional<bool>> asking = deps_.ask(this, title, message, confirm, cancel);
        co_return co_await std::move(asking);
    }
    ConfirmOptions o;
    o.confirmLabel = confirm;
    o.showCancel = !cancel.isEmpty();
    o.cancelLabel = cancel;
    QCoro::Task<std::optional<bool>> asking = showConfirmSheet(this, message, title, o);
    co_return co_await std::move(asking);
}

// Has two effects: it returns a mismatch between payments and total, and it stores the collected
// amount and payment method that toInvoiceMap() uses. A failure is logged and counts as no
// mismatch, so it does not block the document.
QCoro::Task<std::optional<PaymentMismatch>> CreateInvoiceScreenState::checkJobPayments() {
    if (jobId_.isEmpty()) co_return std::nullopt;
    const LifeGuard alive(this);
    try {
        QCoro::Task<std::optional<Job>> read = deps_.jobs.getJob(jobId_);
        const std::optional<Job> job = co_await std::move(read);
        if (!alive || !job) co_return std::nullopt;
        const int places = decimals();
        QCoro::Task<JobPaymentSummary> summing = deps_.jobs.payments().summaryForJob(places, jobId_, job->price);
        const JobPaymentSummary summary = co_await std::move(summing);
        if (!alive) co_return std::nullopt;
        collected_ = summary.confirmed;
        jobPaymentMethod_ = job->paymentMethod;
        co_return checkPaymentMismatch(places, summary, figures().total);
    } catch (...) {
        debugLog(QStringLiteral("[Invoice] payment guard skipped: ") + errorText(std::current_exception()));
    }
    co_return std::nullopt;
}

QCoro::Task<bool> CreateInvoiceScreenState::numberExists(QString number) {
    const std::optional<QString> user = deps_.invoices.currentUserId();
    // With no current user there is no one whose invoices could be searched, and the number counts
    // as free.
    if (!user) co_return false;
    QCoro::Task<std::optional<InvoicesTableData>> finding =
        deps_.invoices.database().dao<InvoicesDao>().findByNumber(*user, number);
    const std::optional<InvoicesTableData> row = co_await std::move(finding);
    co_return row.has_value();
}

// Runs inside the lock taken by save(). It shows the new number in the form, then refuses it if an
// invoice already has it, or if the job has been invoiced in the meantime. False means that the
// save must stop; the user has been told why unless the form is gone.
QCoro::Task<bool> CreateInvoiceScreenState::allocateAndCheckNumber() {
    const LifeGuard alive(this);
    QCoro::Task<QString> allocating = deps_.invoices.allocateNumber(QStringLiteral("invoice"));
    const QString number = co_await std::move(allocating);
    if (!alive) co_return false;
    numberText_ = number;
    if (number_) number_->setText(number);
    QCoro::Task<bool> checking = numberExists(number);
    const bool taken = co_await std::move(checking);
    if (!alive) co_return false;
    if (taken) {
        showErrorToast(this, tx("invoices.invoice_number_exists"));
        co_return false;
    }
    if (!jobId_.isEmpty()) {
        QCoro::Task<std::optional<Invoice>> finding = deps_.invoices.invoiceForJob(jobId_);
        const std::optional<Invoice> existing = co_await std::move(finding);
        if (!alive) co_return false;
        if (existing) {
            showErrorToast(this, tx("invoices.job_already_invoiced"));
            co_return false;
        }
    }
    co_return true;
}

QCoro::Task<void> CreateInvoiceScreenState::save() {
    // The header's save action exists before the form is loaded, so loading_ is tested as well as
    // saving_.
    if (saving_ || loading_) co_return;
    const LifeGuard alive(this);
    const InvoiceFormMode m = mode();
    if (m == InvoiceFormMode::creditNote) {
        if (lines_.isEmpty()) {
            showErrorToast(this, tx("invoices.no_items"));
            co_return;
        }
        // Nothing is stored for a credit note. The opener receives a map with "lines" and "note";
        // the keys in each line are what it has to read. The number shown in the form is not part
        // of the result.
        QVariantMap result;
        QVariantList maps;
        for (const InvoiceFormLine& l : lines_) {
            QVariantMap line;
            line[QStringLiteral("id")] = l.id;
            line[QStringLiteral("description")] = l.description;
            line[QStringLiteral("quantity")] = l.quantity;
            line[QStringLiteral("unit")] = l.unit;
            line[QStringLiteral("unit_price")] = l.unitPrice;
            line[QStringLiteral("tax_rate")] = l.taxRate;
            line[QStringLiteral("line_total")] = l.lineTotal;
            line[QStringLiteral("amount")] = l.amount;
            maps << line;
        }
        result[QStringLiteral("lines")] = maps;
        result[QStringLiteral("note")] = extraNotes_ ? extraNotes_->text().trimmed() : QString();
        closeWith(QVariant(result));
        co_return;
    }
    if (lines_.isEmpty()) {
        showErrorToast(this, tx("invoices.no_items"));
        co_return;
    }
    if (numberText().trimmed().isEmpty()) {
        showErrorToast(this, tx("invoices.invoice_no_required"));
        co_return;
    }
    // Held from here, so a second tap cannot start another save while a sheet is open.
    saving_ = true;
    setBusy();
    // Every early exit from here on that leaves the form open has to call this, or the save button
    // keeps loading and later taps are ignored.
    const auto stop = [this] {
        saving_ = false;
        setBusy();
    };
    // Payments are compared only when a new invoice is made for a job; an edit skips the check.
    if (m == InvoiceFormMode::create && !jobId_.isEmpty()) {
        QCoro::Task<std::optional<PaymentMismatch>> guard = checkJobPayments();
        const std::optional<PaymentMismatch> mismatch = co_await std::move(guard);
        if (!alive) co_return;
        // This kind ends the save whatever the answer: the sheet has one button and just informs.
        if (mismatch && mismatch->kind == PaymentMismatchKind::exceedsCollected) {
            QCoro::Task<std::optional<bool>> asking =
                ask(tx("payments.invoice_below_paid_title"),
                    translateArgs(QStringLiteral("payments.invoice_mismatch"),
                                  {formatAmount(mismatch->collected), formatAmount(mismatch->total)}),
                    tx("common.ok"), QString());
            co_await std::move(asking);
            if (alive) stop();
            co_return;
        }
        // A partial payment can be accepted. With 40 collected on a total of 100 the text names
        // 40, 100 and the remaining 60. Dismissing the sheet counts as cancelling, since an empty
        // optional differs from true.
        if (mismatch && mismatch->kind == PaymentMismatchKind::partial) {
            QCoro::Task<std::optional<bool>> asking =
                ask(tx("payments.invoice_partial_title"),
                    translateArgs(QStringLiteral("payments.invoice_partial_warn"),
                                  {formatAmount(mismatch->collected), formatAmount(mismatch->total),
                                   formatAmount(roundTo(mismatch->total - mismatch->collected, decimals()))}),
                    tx("common.continue"), tx("common.cancel"));
            const std::optional<bool> go = co_await std::move(asking);
            if (!alive) co_return;
            if (go != true) {
                stop();
                co_return;
            }
        }
    }
    bool requireTaxId = false;
    // If the settings cannot be read, the tax id is treated as not required and the save goes on.
    try {
        requireTaxId = SettingsService::instance().invoiceSettings().requireClientTaxId;
    } catch (...) {}
    const bool taxIdEmpty = clientTaxId_.trimmed().isEmpty();
    const auto quoted = [](const QString& t) { return QLatin1Char('"') + t + QLatin1Char('"'); };
    const QString yesNo[] = {QStringLiteral("false"), QStringLiteral("true")};
    debugLog(QStringLiteral("━━━━━━━ [Invoice] TAX ID CHECK ━━━━━━━"));
    debugLog(QStringLiteral("  requireClientTaxId = ") + yesNo[requireTaxId]);
    debugLog(QStringLiteral("  clientTaxId        = ") + quoted(clientTaxId_));
    debugLog(QStringLiteral("  clientId           = ") + quoted(clientId_));
    debugLog(QStringLiteral("  clientName         = ") + quoted(clientName_));
    debugLog(QStringLiteral("  taxIdEmpty         = ") + yesNo[taxIdEmpty]);
    debugLog(QStringLiteral("  shouldShowDialog   = ") + yesNo[requireTaxId && taxIdEmpty]);
    debugLog(QString(37, QChar(0x2501)));
    if (requireTaxId && taxIdEmpty) {
        QCoro::Task<std::optional<bool>> asking =
            ask(tx("invoices.tax_id_missing_title"), tx("invoices.tax_id_missing_message"),
                tx("invoices.continue_anyway"), tx("invoices.go_to_client"));
        const std::optional<bool> go = co_await std::move(asking);
        if (!alive) co_return;
        if (go != true) {
            stop();
            // False is the "go to client" button; a dismissed sheet has no value and just ends the
            // save. The flags are reset before the client page opens, and the save is not resumed
            // afterwards: the user comes back to a refreshed form and taps again.
            if (go == false && !clientId_.isEmpty()) {
                if (deps_.openClient) {
                    QCoro::Task<void> opening = deps_.openClient(this, clientId_);
                    co_await std::move(opening);
                } else if (router_) {
                    QCoro::Task<std::optional<QVariant>> pushed =
                        router_->push(QStringLiteral("/clients/") + clientId_);
                    co_await std::move(pushed);
                } else {
                    co_return;
                }
                if (!alive) co_return;
                QCoro::Task<void> refreshing = refreshClient();
                co_await std::move(refreshing);
            }
            co_return;
        }
    }

    // Stays empty when something below throws, and then the form remains open with the user's
    // input.
    std::optional<QVariant> result;
    try {
        QString number = numberText().trimmed();
        if (m == InvoiceFormMode::create) {
            const QString user = deps_.invoices.currentUserId().value_or(QStringLiteral("anonymous"));
            QPointer<CreateInvoiceScreenState> self(this);
            // Allocating and checking a number run one at a time for each user. The lambda holds a
            // QPointer because it may have to wait for the lock and the form can be gone when its
            // turn comes.
            QCoro::Task<bool> locked = KeyedLock::instance().run<bool>(
                QStringLiteral("invoice_no_alloc:") + user, [self]() -> QCoro::Task<bool> {
                    if (!self) co_return false;
                    QCoro::Task<bool> checking = self->allocateAndCheckNumber();
                    co_return co_await std::move(checking);
                });
            const bool ok = co_await std::move(locked);
            if (!alive) co_return;
            if (!ok) {
                stop();
                co_return;
            }
            // The number in the field was replaced during the allocation, so the value read at the
            // top is out of date.
            number = numberText_;
            const Json map = toInvoiceMap(number);
            QCoro::Task<QString> creating = deps_.invoices.createInvoice(map);
            const QString id = co_await std::move(creating);
            Json details = Json::object();
            details["invoice_no"] = number.toStdString();
            details["total"] = map["total"];
            details["client"] = clientName_.toStdString();
            QCoro::Task<void> history = deps_.invoices.addHistory(id, QStringLiteral("created"), std::nullopt,
                                                                  std::nullopt, std::nullopt, details);
            co_await std::move(history);
            if (alive) showSuccessToast(this, tx("invoices.created"));
            // A new invoice answers with its id, which openForJob() passes on; an edit answers
            // with true.
            result = QVariant(id);
        } else {
            const QString id = *args_.invoiceId;
            const Json map = toInvoiceMap(number);
            // The old record is read before the update, because the change note compares it with
            // the new map. Read afterwards, it would already contain the changes.
            QCoro::Task<std::optional<Invoice>> reading = deps_.invoices.getInvoice(id);
            const std::optional<Invoice> stored = co_await std::move(reading);
            QCoro::Task<void> updating = deps_.invoices.updateInvoice(id, map, baseline_);
            co_await std::move(updating);
            std::optional<QString> note;
            if (stored)
                note = invoiceChangeNote(stored->toMap(), map, [this](const QString& key, const Json& v) {
                    return historyValueText(key, v);
                });
            Json details = Json::object();
            details["invoice_no"] = number.toStdString();
            details["total"] = map["total"];
            details["client"] = clientName_.toStdString();
            QCoro::Task<void> history =
                deps_.invoices.addHistory(id, QStringLiteral("updated"), note, std::nullopt, std::nullopt, details);
            co_await std::move(history);
            if (alive) showSuccessToast(this, tx("invoices.updated"));
            result = QVariant(true);
        }
    } catch (const StateError&) {
        // A StateError carries a text meant for the user, which is shown as it is; any other
        // failure shows the general error message and leaves its details in the log.
        debugLog(QStringLiteral("Save invoice error (StateError): ") + errorText(std::current_exception()));
        if (alive) showErrorToast(this, errorText(std::current_exception()));
    } catch (...) {
        debugLog(QStringLiteral("Save invoice error: ") + errorText(std::current_exception()));
        if (alive) showErrorToast(this, tx("common.error"));
    }
    if (!alive) co_return;
    // The busy state ends before closing, so the form is usable again if there is nothing to close
    // with.
    stop();
    if (result) closeWith(result);
}

QCoro::Task<void> CreateInvoiceScreenState::preview() {
    if (mode() == InvoiceFormMode::creditNote || previewing_) co_return;
    if (lines_.isEmpty()) {
        showErrorToast(this, tx("invoices.no_items"));
        co_return;
    }
    const LifeGuard alive(this);
    previewing_ = true;
    setBusy();
    try {
        // Called for what it stores, not for its answer: the record below needs the collected
        // amount for its status. A mismatch does not hold up a preview.
        QCoro::Task<std::optional<PaymentMismatch>> guard = checkJobPayments();
        co_await std::move(guard);
        if (!alive) co_return;
        Json map = toInvoiceMap(numberText().trimmed());
        // Completes the map with owner and company details before rendering; nothing is saved by a
        // preview.
        deps_.invoices.stampOwnerAndCompany(map);
        QCoro::Task<QByteArray> building =
            InvoicePdf::buildDocument(map, SettingsService::instance().invoiceSettings());
        const QByteArray bytes = co_await std::move(building);
        if (!alive) co_return;
        const QString number = textAt(map, "invoice_no");
        // The file is named after the number in the map, so "INV-7" gives "INV-7.pdf"; without a
        // number it is "preview.pdf".
        const QString name = (number.isEmpty() ? QStringLiteral("preview") : number) + QStringLiteral(".pdf");
        if (deps_.showPdf) {
            QCoro::Task<void> showing = deps_.showPdf(this, bytes, name);
            co_await std::move(showing);
        } else {
            QCoro::Task<void> showing = openPdfPreview(bytes, name);
            co_await std::move(showing);
        }
    } catch (...) {
        debugLog(QStringLiteral("[CreateInvoice] önizleme hatası: ") + errorText(std::current_exception()));
        if (alive) showErrorToast(this, tx("common.error"));
    }
    // Reached after success and after a caught error alike, so the preview button does not stay in
    // its loading state.
    if (!alive) co_return;
    previewing_ = false;
    setBusy();
}

// An empty result means that the form was left without an outcome. If no close handler was
// supplied, nothing happens.
void CreateInvoiceScreenState::closeWith(std::optional<QVariant> result) {
    if (deps_.close) deps_.close(std::move(result));
}

// ---------------------------------------------------------------------------

CreateInvoiceScreen::CreateInvoiceScreen(CreateInvoiceArgs args, CreateInvoiceDeps deps, AppRouter* router,
                                         QWidget* parent)
    : AppScaffold(translate(args.creditNoteOf ? QStringLiteral("invoices.credit_note")
                            : args.invoiceId  ? QStringLiteral("invoices.edit")
                                              : QStringLiteral("invoices.create")),
                  nullptr, parent) {
    // A handler given by the caller is kept. This one has to be set before deps is moved into the
    // form below.
    if (!deps.close && router) {
        QPointer<AppRouter> r(router);
        QPointer<CreateInvoiceScreen> self(this);
        deps.close = [r, self](std::optional<QVariant> result) {
            // A save can finish after the user has moved on. Popping is limited to the case where
            // this page is on top, or another page would be closed.
            if (!r || !self || r->currentPage() != self) return;
            if (result)
                r->pop(*result);
            else
                r->popWithoutValue();
        };
    }
    // Read before args is moved into the form; afterwards its content can no longer be relied on.
    const bool credit = args.creditNoteOf.has_value();
    form_ = new CreateInvoiceScreenState(std::move(args), std::move(deps), router, this);
    // An edit whose record was not found becomes a new document during loading, so the title
    // chosen from the arguments is corrected here.
    connect(form_, &CreateInvoiceScreenState::loaded, this, [this] {
        if (form_->mode() == InvoiceFormMode::create) setTitle(translate(QStringLiteral("invoices.create")));
    });
    // A credit note has no save action in the header; its "continue" button at the end of the form
    // does the work.
    if (!credit) {
        saveAction_ =
            new FormSaveAction([this] { detach(form_->save(), form_, QStringLiteral("CreateInvoiceScreen")); });
        setActions({saveAction_});
        connect(form_, &CreateInvoiceScreenState::busyChanged, saveAction_, &FormSaveAction::setSaving);
    }
    auto* box = new QVBoxLayout(body());
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(form_);
}

QCoro::Task<std::optional<QVariant>> CreateInvoiceScreen::open(AppRouter& router, CreateInvoiceArgs args) {
    // The page is created by the router through this function, so the arguments are captured by
    // value.
    QCoro::Task<std::optional<QVariant>> pushed = router.pushRoute(appPageRoute(
        [args](AppRouter& r) -> QWidget* { return new CreateInvoiceScreen(args, CreateInvoiceDeps{}, &r); }));
    co_return co_await std::move(pushed);
}

// Gives the id of the created invoice, or no value when the job is not found, the router is gone
// or the user leaves the form without saving. The router is held by a QPointer because it may
// disappear while the job is read.
QCoro::Task<std::optional<QString>> CreateInvoiceScreen::openForJob(AppRouter& router, QString jobId) {
    QPointer<AppRouter> r(&router);
    QCoro::Task<std::optional<Job>> reading = JobRepo::instance().getJob(jobId);
    const std::optional<Job> job = co_await std::move(reading);
    if (!r || !job) co_return std::nullopt;
    CreateInvoiceArgs args;
    args.job = job->toMap();
    QCoro::Task<std::optional<QVariant>> opening = open(*r, args);
    const std::optional<QVariant> result = co_await std::move(opening);
    if (!result || !result->canConvert<QString>()) co_return std::nullopt;
    co_return result->toString();
}

}  // namespace qw
