/*
 * Proposes a complete invoice from a job, lets it be reviewed, stores it and hands it to the
 * client. Settings, client and job are gathered into a build context, the builder turns them into
 * a draft, and the draft becomes a column map only when it is written. The review state must be
 * prepared before folding, undoing or creating has any effect; creating then runs the payment
 * checks, takes a number, moves the job and writes, in that order. The follow-up state works from
 * the written map and its id. Both states are coroutine-driven, so they watch their own lifetime
 * across suspensions and use a flag to turn away a second press.
 */
#include "features/invoices/quick_invoice.h"

#include "core/errors.h"
#include "core/invoice_doc_strings.h"
#include "core/keyed_lock.h"
#include "core/log.h"
#include "core/money.h"
#include "core/translations.h"
#include "data/queries/invoices_dao.h"
#include "features/documents/document_inputs.h"
#include "features/documents/document_pdf_files.h"
#include "features/invoices/client_email_service.h"
#include "features/invoices/invoice_form_model.h"
#include "features/invoices/job_quote.h"
#include "features/payments/payment_repo.h"
#include "features/records/invoice_figures.h"
#include "features/records/job_row.h"
#include "settings/settings_service.h"
#include "ui/confirm_sheet.h"
#include "ui/toast.h"

#include "core/timestamps.h"
#include <cmath>

namespace qw {

namespace {

QString tx(const char* key) { return translate(QString::fromLatin1(key)); }

// Strings and integers are accepted, so an id stored as 42 reads as "42". A missing key, null,
// fraction, boolean or nested value gives an empty string, which callers treat the same as an
// absent field.
QString textAt(const Json& map, const char* key) {
    const auto it = map.find(key);
    if (it == map.end()) return {};
    if (it->is_string()) return QString::fromStdString(it->get<std::string>());
    if (it->is_number_integer()) return QString::number(it->get<qint64>());
    return {};
}

// The instant is kept but the calendar day can change: 00:30 on 10 May at UTC+3 is written as
// 21:30 on 9 May with a trailing Z.
QString toUtcIso(const QDateTime& t) { return t.toUTC().toString(Qt::ISODateWithMs); }

InvoiceLineItem lineItemOf(const InvoiceFormLine& l) {
    InvoiceLineItem item;
    item.id = l.id;
    item.description = l.description;
    item.quantity = l.quantity;
    item.unit = l.unit;
    item.unitPrice = l.unitPrice;
    item.amount = l.amount;
    item.taxRate = l.taxRate;
    item.lineTotal = l.lineTotal;
    // The form line's cost is not carried over. Folding passes through this function as well, so
    // folded lines also hold 0 here.
    item.costPerItem = 0;
    return item;
}

QList<InvoiceFormLine> formLinesOf(const QList<InvoiceLineItem>& items) {
    QList<InvoiceFormLine> out;
    for (const InvoiceLineItem& i : items) out << InvoiceFormLine::fromInvoiceLine(i);
    return out;
}

}  // namespace

// Whitespace-only fields count as empty, so no stray separators appear. Street "Oak 5", code
// "1010", city "Wien" and a blank state give "Oak 5, 1010 Wien"; without the code it is "Oak 5,
// Wien".
QString clientAddressOf(const Client& c) {
    QStringList parts;
    if (!c.address.trimmed().isEmpty()) parts << c.address.trimmed();
    QStringList place;
    if (!c.zipCode.trimmed().isEmpty()) place << c.zipCode.trimmed();
    if (!c.city.trimmed().isEmpty()) place << c.city.trimmed();
    if (!place.isEmpty()) parts << place.join(QLatin1Char(' '));
    if (!c.state.trimmed().isEmpty()) parts << c.state.trimmed();
    return parts.join(QStringLiteral(", "));
}

ClientSnapshot clientSnapshotOf(const Client& c) {
    return ClientSnapshot{c.id, c.name, c.email, c.phone, clientAddressOf(c), c.taxNumber, c.company};
}

// With a label of "Unit", "Oak 5" and unit "4B" give "Oak 5 (Unit: 4B)". When the stored text is
// blank the label stands alone without brackets, and when the unit is blank the trimmed text is
// returned unchanged.
QString jobPropertyText(const QString& stored, const QString& unit) {
    const QString s = stored.trimmed();
    const QString u = unit.trimmed();
    if (u.isEmpty()) return s;
    const QString label = tx("jobs.unit") + QStringLiteral(": ") + u;
    return s.isEmpty() ? label : s + QStringLiteral(" (") + label + QLatin1Char(')');
}

// An empty job title yields an empty titleLabel, which the builder takes as the signal to use the
// plain service word instead.
InvoiceJobLabels invoiceJobLabels(const QString& jobTitle, const QString& logTag) {
    InvoiceJobLabels out;
    try {
        const QString language = SettingsService::instance().invoiceLanguage();
        const DocumentStrings strings = loadDocumentStrings(language);
        out.secondUnitSuffix = strings(QStringLiteral("second_unit_suffix"));
        out.titleLabel = jobTitle.isEmpty() ? QString() : jobTitleLabel(jobTitle, jobTitleTranslator(language));
        out.service = invoiceDocumentText(language, QStringLiteral("service"));
        out.item = invoiceDocumentText(language, QStringLiteral("item"));
    } catch (...) {
        // The failure may come after some labels were already filled, so the title, service and
        // item are all set again to keep them from mixing two languages. The second-unit suffix is
        // not replaced: it stays empty, or as loaded if the failure came later.
        debugLog(logTag + QStringLiteral(" belge dili çözülemedi: ") + errorText(std::current_exception()));
        out.titleLabel = jobTitle.isEmpty() ? QString() : jobTitleLabel(jobTitle);
        out.service = tx("invoices.service");
        out.item = tx("invoices.item");
    }
    return out;
}

JobInvoiceBuildContext JobInvoiceBuildContext::fromSettings(const QString& jobTitle) {
    SettingsService& settings = SettingsService::instance();
    JobInvoiceBuildContext c;
    c.decimals = settings.decimalPlaces();
    c.taxRates = settings.taxRates();
    c.taxMode = settings.taxMode();
    try {
        // Only this read has a fallback, the default-constructed term. An exception from the other
        // settings reads leaves this function and, during prepare(), ends the preparation with an
        // error toast.
        c.paymentTermDays = settings.invoiceSettings().defaultPaymentTermDays;
    } catch (...) {
        c.paymentTermDays = InvoiceSettings().defaultPaymentTermDays;
    }
    c.labels = invoiceJobLabels(jobTitle, QStringLiteral("[JobInvoiceBuilder]"));
    // The clock is read once here, so the invoice date, the due date and the base for line ids in
    // build() all come from the same instant.
    c.now = Clock::now().toQDateTime();
    return c;
}

// The order of the figures matters: tax is computed from the lines, the subtotal from the lines
// and that tax, the rate from subtotal and tax, and the total last. The total is therefore the
// rounded sum of the two stored figures, for example 100.00 + 20.00 = 120.00, and cannot drift
// from them.
QuickInvoiceDraft JobInvoiceBuilder::build(const ClientSnapshot& client, const QString& number, const Json& job,
                                           const JobInvoiceBuildContext& c) {
    QuickInvoiceDraft d;
    d.number = number;
    d.client = client;
    // Anything that is not an object becomes an empty one, so the lookups below find nothing and
    // the defaults apply.
    d.job = job.is_object() ? job : Json::object();
    const QString mode = textAt(d.job, "tax_mode");
    // The job's own mode wins, then the one from the settings, and "exclusive" is used when both
    // are empty.
    d.taxMode = !mode.isEmpty() ? mode : (c.taxMode.isEmpty() ? QStringLiteral("exclusive") : c.taxMode);
    d.serviceDescription = c.labels.titleLabel;
    d.serviceWord = c.labels.service;

    InvoiceJobLineOptions o;
    o.decimals = c.decimals;
    o.jobTaxRate = invoiceJobTaxRate(d.job, c.taxRates);
    const auto labour = d.job.find("manual_cost_tax_rate");
    // An explicit 0 is a valid labour rate and is kept: with a job rate of 20, a stored 0 leaves
    // labour untaxed. Only a missing or non-numeric value, such as null or the text "10", falls
    // back to the job's rate.
    o.labourTaxRate = labour != d.job.end() && labour->is_number() ? labour->get<double>() : o.jobTaxRate;
    o.texts.secondUnitSuffix = c.labels.secondUnitSuffix;
    o.texts.service = c.labels.titleLabel.isEmpty() ? c.labels.service : c.labels.titleLabel;
    o.texts.item = c.labels.item;
    o.idBase = c.now.toMSecsSinceEpoch();
    for (const InvoiceFormLine& l : invoiceLinesFromJob(d.job, o)) d.lines << lineItemOf(l);

    const QList<TaxLine> taxed = taxLinesOf(d.lines);
    d.taxAmount = computeLinesTax(taxed, d.taxMode, 0, c.decimals);
    d.subtotal = netOfTax(taxed, d.taxMode, d.taxAmount, c.decimals);
    d.taxRate = percentOfNet(taxed, 0, d.subtotal, d.taxAmount);
    d.total = roundTo(d.subtotal + d.taxAmount, c.decimals);
    d.invoiceDate = c.now;
    // The term counts calendar days from the invoice date: with 14 days, an invoice of 1 March is
    // due on 15 March.
    d.dueDate = c.now.addDays(c.paymentTermDays);
    d.propertyInfo = c.propertyText;
    return d;
}

bool canOfferServiceCollapse(bool collapsed, const QuickInvoiceDraft& draft) {
    // Tested first because a folded draft may itself be a single service line, which the check
    // below would reject, and the user would then have no way to undo.
    if (collapsed) return true;
    if (draft.lines.isEmpty()) return false;
    return !(draft.lines.size() == 1 && draft.lines.front().unit == QLatin1String("service"));
}

QuickInvoiceDraft collapseDraftToService(const QuickInvoiceDraft& draft, int decimals, qint64 nowMs) {
    QuickInvoiceDraft d = draft;
    const QString description = draft.serviceDescription.isEmpty() ? draft.serviceWord : draft.serviceDescription;
    d.lines.clear();
    for (const InvoiceFormLine& l : collapseInvoiceLines(formLinesOf(draft.lines), description, decimals, nowMs))
        d.lines << lineItemOf(l);
    // The tax is taken from the lines passed in, not from the folded ones, so merging amounts
    // cannot shift it through rounding. The subtotal and rate below then use the folded lines
    // together with this fixed tax, which keeps subtotal plus tax equal to the total.
    d.taxAmount = computeLinesTax(taxLinesOf(draft.lines), draft.taxMode, 0, decimals);
    const QList<TaxLine> folded = taxLinesOf(d.lines);
    d.subtotal = netOfTax(folded, d.taxMode, d.taxAmount, decimals);
    d.taxRate = percentOfNet(folded, 0, d.subtotal, d.taxAmount);
    d.total = roundTo(d.subtotal + d.taxAmount, decimals);
    return d;
}

Json blankToNull(const QString& text) {
    const QString t = text.trimmed();
    return t.isEmpty() ? Json(nullptr) : Json(t.toStdString());
}

// Optional texts go through blankToNull() so that blanks are stored as null; number, status, mode
// and currency are written as they are. The figures are copied from the draft without recomputing,
// so the stored invoice shows what was reviewed.
Json quickInvoiceToMap(const QuickInvoiceDraft& d, const QString& status, const QString& currencyCode,
                       const QString& currencySymbol) {
    const bool paid = status == QLatin1String("paid");
    Json m = Json::object();
    m["invoice_no"] = d.number.toStdString();
    m["job_id"] = blankToNull(textAt(d.job, "id"));
    m["job_title"] = blankToNull(textAt(d.job, "title"));
    m["client_id"] = blankToNull(d.client.id);
    m["client_name"] = blankToNull(d.client.name);
    m["client_email"] = blankToNull(d.client.email);
    m["client_phone"] = blankToNull(d.client.phone);
    m["client_address"] = blankToNull(d.client.address);
    m["client_tax_id"] = blankToNull(d.client.taxId);
    m["client_company"] = blankToNull(d.client.company);
    m["invoice_date"] = toUtcIso(d.invoiceDate).toStdString();
    m["due_date"] = toUtcIso(d.dueDate).toStdString();
    m["status"] = status.toStdString();
    // Only the exact status "paid" adds these two keys; for other statuses they are absent rather
    // than null. The paid date is the invoice date, and the method is the one prepare() may have
    // copied into the draft's job.
    if (paid) {
        m["paid_date"] = toUtcIso(d.invoiceDate).toStdString();
        m["payment_method"] = blankToNull(textAt(d.job, "payment_method"));
    }
    Json lines = Json::array();
    for (const InvoiceLineItem& l : d.lines) lines.push_back(l.toJson());
    m["line_items"] = lines;
    m["subtotal"] = d.subtotal;
    m["tax_rate"] = d.taxRate;
    m["tax_amount"] = d.taxAmount;
    m["tax_mode"] = d.taxMode.toStdString();
    m["discount"] = 0.0;
    // "fixed" is the discount type a zero amount is stored under.
    m["discount_type"] = "fixed";
    m["total"] = d.total;
    m["vehicle_id"] = blankToNull(textAt(d.job, "vehicle_id"));
    m["vehicle_info"] = blankToNull(textAt(d.job, "vehicle_info"));
    m["property_id"] = blankToNull(textAt(d.job, "property_id"));
    m["property_info"] = blankToNull(d.propertyInfo);
    m["currency_code"] = currencyCode.toStdString();
    m["currency_symbol"] = currencySymbol.toStdString();
    return m;
}

// ---------------------------------------------------------------------------

QuickInvoiceSheetState::QuickInvoiceSheetState(Json job, QuickInvoiceDeps deps, QWidget* context, QObject* parent)
    : QObject(parent),
      job_(job.is_object() ? std::move(job) : Json::object()),
      deps_(std::move(deps)),
      context_(context) {}

int QuickInvoiceSheetState::decimals() const { return deps_.jobs.settings().decimalPlaces(); }

void QuickInvoiceSheetState::error(const QString& text) {
    if (context_) showErrorToast(context_, text);
}

// The texts are taken by value because callers pass temporaries and await the task in a later
// statement, when those temporaries are gone. Without a hook and without a living widget the
// answer is none, which create() does not accept as consent.
QCoro::Task<std::optional<bool>> QuickInvoiceSheetState::ask(QString title, QString message, QString confirm,
                                                             QString cancel) {
    if (deps_.ask) {
        QCoro::Task<std::optional<bool>> asking = deps_.ask(context_, title, message, confirm, cancel);
        co_return co_await std::move(asking);
    }
    if (!context_) co_return std::nullopt;
    ConfirmOptions o;
    o.confirmLabel = confirm;
    o.showCancel = !cancel.isEmpty();
    o.cancelLabel = cancel;
    QCoro::Task<std::optional<bool>> asking = showConfirmSheet(context_, message, title, o);
    co_return co_await std::move(asking);
}

// The new draft is built entirely in locals and assigned at the end, so a failure on the way
// leaves the previous draft and status in place. create() calls this again after some refusals, so
// it must work on a state that is already prepared.
QCoro::Task<void> QuickInvoiceSheetState::prepare() {
    // The page may close while a read is pending and take this object with it. The pointer is
    // tested after each suspension before a member is used again.
    QPointer<QuickInvoiceSheetState> self(this);
    try {
        QCoro::Task<QString> allocating = deps_.invoices.allocateNumber(QStringLiteral("invoice"));
        const QString number = co_await std::move(allocating);
        if (!self) co_return;
        ClientSnapshot client;
        const QString clientId = textAt(job_, "client_id");
        if (!clientId.isEmpty()) {
            QCoro::Task<std::optional<Client>> reading = deps_.clients.getClient(clientId);
            const std::optional<Client> found = co_await std::move(reading);
            if (!self) co_return;
            if (found) client = clientSnapshotOf(*found);
        }
        // The payment method is added to this copy, so job_ stays as it was handed in while the
        // draft receives the enriched version.
        Json job = job_;
        double collected = 0;
        const QString jobId = textAt(job_, "id");
        if (!jobId.isEmpty()) {
            try {
                // Only the confirmed sum is used from this summary, so 0 stands where
                // checkJobPayments() passes the job's price.
                QCoro::Task<JobPaymentSummary> summing = deps_.jobs.payments().summaryForJob(decimals(), jobId, 0);
                collected = (co_await std::move(summing)).confirmed;
                if (!self) co_return;
                if (collected > 0) {
                    QCoro::Task<std::optional<Job>> reading = deps_.jobs.getJob(jobId);
                    const std::optional<Job> stored = co_await std::move(reading);
                    if (!self) co_return;
                    if (stored && !stored->paymentMethod.isEmpty())
                        job["payment_method"] = stored->paymentMethod.toStdString();
                }
            } catch (...) {
                // Unreadable payments do not stop the draft. If the sum itself failed, collected
                // is still 0 and the status is left alone; if only the job read failed, the sum
                // already read still counts.
                debugLog(QStringLiteral("[QuickInvoice] tahsilat okunamadı: ") + errorText(std::current_exception()));
            }
            if (!self) co_return;
        }
        JobInvoiceBuildContext context = JobInvoiceBuildContext::fromSettings(textAt(job, "title"));
        QCoro::Task<QString> property = documentPropertyTextOfJob(FeatureRepo(deps_.invoices.deps()), job);
        context.propertyText = co_await std::move(property);
        if (!self) co_return;
        const QuickInvoiceDraft draft = JobInvoiceBuilder::build(client, number, job, context);
        // The status is derived from the money received on the first preparation only. A repeat
        // from create() must not overwrite what the user has picked since.
        if (!prepared_ && collected > 0) status_ = statusFromPayment(decimals(), collected, draft.total);
        draft_ = draft;
        // The undo copy and the fold flag are reset together with the draft, so a repeated
        // preparation shows the lines unfolded and undo cannot bring back lines of an older draft.
        unfolded_ = draft;
        collapsed_ = false;
        prepared_ = true;
        emit changed();
    } catch (...) {
        debugLog(QStringLiteral("Quick invoice prepare error: ") + errorText(std::current_exception()));
        if (self) error(tx("common.error"));
    }
}

// unfolded_ is deliberately not touched here, so undo() returns to the prepared lines even after
// folding twice. The current time goes into the ids of the folded lines.
void QuickInvoiceSheetState::fold() {
    if (!draft_) return;
    draft_ = collapseDraftToService(*draft_, decimals(), Clock::now().millisSinceEpoch());
    collapsed_ = true;
    emit changed();
}

void QuickInvoiceSheetState::undo() {
    if (!draft_ || !unfolded_) return;
    draft_ = unfolded_;
    collapsed_ = false;
    emit changed();
}

void QuickInvoiceSheetState::setStatus(const QString& status) {
    if (status == status_) return;
    status_ = status;
    emit changed();
}

// The job is read afresh for its current price. A missing job or a failed read gives none, which
// create() treats as no mismatch, so a read error does not block the invoice.
QCoro::Task<std::optional<PaymentMismatch>> QuickInvoiceSheetState::checkJobPayments(QString jobId, double total) {
    try {
        QCoro::Task<std::optional<Job>> reading = deps_.jobs.getJob(jobId);
        const std::optional<Job> job = co_await std::move(reading);
        if (!job) co_return std::nullopt;
        const int places = decimals();
        QCoro::Task<JobPaymentSummary> summing = deps_.jobs.payments().summaryForJob(places, jobId, job->price);
        const JobPaymentSummary summary = co_await std::move(summing);
        co_return checkPaymentMismatch(places, summary, total);
    } catch (...) {
        debugLog(QStringLiteral("[QuickInvoice] payment guard skipped: ") + errorText(std::current_exception()));
    }
    co_return std::nullopt;
}

// Must run under the number lock that create() holds: otherwise another create could take the same
// number between this check and the write. A taken number is refused rather than retried, and the
// output is set only on success. Without a signed-in user the lookup is skipped and the allocated
// number is accepted.
QCoro::Task<bool> QuickInvoiceSheetState::takeNumber(QString* number) {
    QPointer<QuickInvoiceSheetState> self(this);
    QCoro::Task<QString> allocating = deps_.invoices.allocateNumber(QStringLiteral("invoice"));
    const QString next = co_await std::move(allocating);
    if (!self) co_return false;
    bool taken = false;
    if (const std::optional<QString> user = deps_.invoices.currentUserId()) {
        QCoro::Task<std::optional<InvoicesTableData>> finding =
            deps_.invoices.database().dao<InvoicesDao>().findByNumber(*user, next);
        taken = (co_await std::move(finding)).has_value();
        if (!self) co_return false;
    }
    if (taken) {
        error(tx("invoices.invoice_number_exists"));
        co_return false;
    }
    *number = next;
    co_return true;
}

// An empty result means the move may go ahead or there was nothing to do, which includes a job
// that no longer exists. Shortages are returned before any status change, so in that case the job
// is still pending.
QCoro::Task<QStringList> QuickInvoiceSheetState::moveJob(QString jobId) {
    QCoro::Task<std::optional<Job>> reading = deps_.jobs.getJob(jobId);
    const std::optional<Job> job = co_await std::move(reading);
    const QString status = job ? job->status.toUpper() : QString();
    if (job && status == u"PENDING") {
        QCoro::Task<QStringList> checking = deps_.jobs.stockShortages(job->usedItems);
        const QStringList shortages = co_await std::move(checking);
        if (!shortages.isEmpty()) co_return shortages;
        QCoro::Task<void> starting = deps_.jobs.changeStatus(jobId, QStringLiteral("ACTIVE"));
        co_await std::move(starting);
    }
    // status holds the value read at the start, so a job just made ACTIVE still enters here. With
    // a "paid" invoice a PENDING job goes to ACTIVE and then DONE; with a "draft" invoice it stops
    // at ACTIVE; one already DONE is not changed.
    if (job && status_ != u"draft" && status != u"DONE") {
        QCoro::Task<void> finishing = deps_.jobs.changeStatus(jobId, QStringLiteral("DONE"));
        co_await std::move(finishing);
    }
    co_return {};
}

QCoro::Task<QuickInvoiceOutcome> QuickInvoiceSheetState::create() {
    // A second press while saving ends here without a signal, so it cannot start another write or
    // clear the first one's flag.
    if (!draft_ || saving_) co_return QuickInvoiceOutcome::none;
    QPointer<QuickInvoiceSheetState> self(this);
    saving_ = true;
    emit changed();
    // Exits with the object still alive go through this helper, as it is what clears saving_ and
    // lets the page react. Where the object is gone, none is returned directly.
    const auto stop = [self](QuickInvoiceOutcome outcome) {
        if (self) {
            self->saving_ = false;
            emit self->changed();
        }
        return outcome;
    };
    const QString jobId = textAt(job_, "id");
    try {
        if (!jobId.isEmpty()) {
            QCoro::Task<std::optional<Invoice>> finding = deps_.invoices.invoiceForJob(jobId);
            const std::optional<Invoice> existing = co_await std::move(finding);
            if (!self) co_return QuickInvoiceOutcome::none;
            // One invoice per job: this refusal comes before the payment questions and before a
            // number is allocated.
            if (existing) {
                error(tx("invoices.job_already_invoiced"));
                co_return stop(QuickInvoiceOutcome::refused);
            }
            QCoro::Task<std::optional<PaymentMismatch>> guard = checkJobPayments(jobId, draft_->total);
            const std::optional<PaymentMismatch> mismatch = co_await std::move(guard);
            if (!self) co_return QuickInvoiceOutcome::none;
            const InvoiceSettings money = deps_.jobs.settings().invoiceSettings();
            if (mismatch && mismatch->kind == PaymentMismatchKind::exceedsCollected) {
                QCoro::Task<std::optional<bool>> asking =
                    ask(tx("payments.invoice_below_paid_title"),
                        translateArgs(QStringLiteral("payments.invoice_mismatch"),
                                      {money.formatMoney(mismatch->collected), money.formatMoney(mismatch->total)}),
                        tx("common.ok"), QString());
                // The answer is ignored, as the sheet has a single button and only informs; this
                // mismatch refuses the invoice in any case.
                co_await std::move(asking);
                co_return stop(QuickInvoiceOutcome::refused);
            }
            // The sheet shows the collected sum, the total and what is open: 40 collected against
            // 100 gives 60, rounded to the configured decimals.
            if (mismatch && mismatch->kind == PaymentMismatchKind::partial) {
                QCoro::Task<std::optional<bool>> asking =
                    ask(tx("payments.invoice_partial_title"),
                        translateArgs(QStringLiteral("payments.invoice_partial_warn"),
                                      {money.formatMoney(mismatch->collected), money.formatMoney(mismatch->total),
                                       money.formatMoney(roundTo(mismatch->total - mismatch->collected, decimals()))}),
                        tx("common.continue"), tx("common.cancel"));
                const std::optional<bool> go = co_await std::move(asking);
                if (!self) co_return QuickInvoiceOutcome::none;
                // Dismissing the sheet gives none, which also differs from true, so only an
                // explicit confirmation goes on.
                if (go != true) co_return stop(QuickInvoiceOutcome::refused);
            }
        }
        if (deps_.beforeCreate) {
            QCoro::Task<void> hook = deps_.beforeCreate();
            co_await std::move(hook);
            if (!self) co_return QuickInvoiceOutcome::none;
        }
        // The number the draft showed may have been taken since it was prepared: a fresh one is
        // taken and checked under the form's per-user lock, and held until the document is
        // written, so no job moves for a document that cannot be stored.
        const QString user = deps_.invoices.currentUserId().value_or(QStringLiteral("anonymous"));
        QCoro::Task<QuickInvoiceOutcome> locked = KeyedLock::instance().run<QuickInvoiceOutcome>(
            QStringLiteral("invoice_no_alloc:") + user, [self, jobId]() -> QCoro::Task<QuickInvoiceOutcome> {
                // The wait for the lock can be long enough for the page to close, so the object is
                // checked before anything is allocated.
                if (!self) co_return QuickInvoiceOutcome::none;
                QString number;
                QCoro::Task<bool> taking = self->takeNumber(&number);
                const bool ok = co_await std::move(taking);
                if (!self) co_return QuickInvoiceOutcome::none;
                if (!ok) co_return QuickInvoiceOutcome::refused;
                if (!jobId.isEmpty()) {
                    try {
                        QCoro::Task<QStringList> moving = self->moveJob(jobId);
                        const QStringList shortages = co_await std::move(moving);
                        if (!shortages.isEmpty()) {
                            if (self)
                                self->error(translateArgs(QStringLiteral("jobs.insufficient_stock_warning"),
                                                          {shortages.join(QStringLiteral(", "))}));
                            co_return QuickInvoiceOutcome::refused;
                        }
                    } catch (const InsufficientStockException& e) {
                        // A job that is not pending skips the stock check in moveJob(), so a
                        // shortage can first show up as this exception. Catching it inside the
                        // lock turns it into a plain refusal, which leads to a new preparation;
                        // the outer handler would not do that.
                        debugLog(QStringLiteral("Quick invoice: job completion failed: ") + e.message());
                        if (self)
                            self->error(
                                translateArgs(QStringLiteral("jobs.insufficient_stock_warning"), {e.message()}));
                        co_return QuickInvoiceOutcome::refused;
                    } catch (...) {
                        debugLog(QStringLiteral("Quick invoice: job completion failed: ") +
                                 errorText(std::current_exception()));
                        if (self) self->error(tx("common.error"));
                        co_return QuickInvoiceOutcome::refused;
                    }
                    if (!self) co_return QuickInvoiceOutcome::none;
                }
                // The draft is still set: create() checked it, and folding, undoing and preparing
                // replace it but never empty it. The number must be changed before the map is
                // built, or the invoice would be stored under the one shown earlier.
                self->draft_->number = number;
                SettingsService& settings = self->deps_.jobs.settings();
                const Json map = quickInvoiceToMap(*self->draft_, self->status_,
                                                   settings.invoiceSettings().currencyCode, settings.currencySymbol());
                QCoro::Task<QString> writing = self->deps_.invoices.createInvoice(map);
                const QString id = co_await std::move(writing);
                if (!self) co_return QuickInvoiceOutcome::none;
                self->createdId_ = id;
                self->createdMap_ = map;
                // The id is added to the kept copy only after the write; the map given to
                // createInvoice() does not contain it.
                self->createdMap_["id"] = id.toStdString();
                co_return QuickInvoiceOutcome::created;
            });
        const QuickInvoiceOutcome outcome = co_await std::move(locked);
        if (!self) co_return QuickInvoiceOutcome::none;
        // A number that was already taken also ends up here, so the draft is prepared again with
        // another one.
        if (outcome == QuickInvoiceOutcome::refused) {
            // Refused once the job was to move (short stock, a failed move): the lines follow the
            // job as it is now. The earlier refusals leave the review as it was.
            QCoro::Task<void> again = prepare();
            co_await std::move(again);
        }
        // saving_ stays set during the repeated preparation and is cleared only now, so create()
        // cannot be started on a draft about to be replaced.
        co_return stop(outcome);
    } catch (...) {
        debugLog(QStringLiteral("Quick invoice create error: ") + errorText(std::current_exception()));
        if (self) error(tx("common.error"));
    }
    co_return stop(QuickInvoiceOutcome::refused);
}

// ---------------------------------------------------------------------------

QuickInvoiceFollowUpState::QuickInvoiceFollowUpState(QString invoiceId, Json map, QString clientEmail,
                                                     QuickInvoiceDeps deps, QWidget* context, QObject* parent)
    : QObject(parent),
      id_(std::move(invoiceId)),
      map_(std::move(map)),
      email_(std::move(clientEmail)),
      deps_(std::move(deps)),
      context_(context) {}

// busy_ is cleared only when the attempt fails. On success it stays set, so a press while the
// sheet is closing does nothing.
QCoro::Task<bool> QuickInvoiceFollowUpState::shareOrEmail(bool email) {
    if (busy_) co_return false;
    QPointer<QuickInvoiceFollowUpState> self(this);
    busy_ = true;
    emit changed();
    try {
        Json document = map_;
        // The stamp goes onto a copy, so map_ stays unchanged and a repeated attempt starts from
        // the same data.
        deps_.invoices.stampOwnerAndCompany(document);
        // Asking for e-mail with a blank address does not fail; it falls through to saving the
        // PDF.
        if (email && !email_.trimmed().isEmpty()) {
            const QString language = SettingsService::instance().invoiceLanguage();
            const QString name = textAt(map_, "client_name");
            bool sent = false;
            if (deps_.sendDocument) {
                QCoro::Task<bool> sending = deps_.sendDocument(name, language, document, email_);
                sent = co_await std::move(sending);
            } else {
                QCoro::Task<bool> sending =
                    ClientEmailService::instance().sendDocument(name, language, document, false, email_);
                sent = co_await std::move(sending);
            }
            if (!self) co_return false;
            if (sent) {
                // The status changes only after a successful hand-over by e-mail. Saving the PDF
                // below leaves it as it is.
                QCoro::Task<void> marking = markSent();
                co_await std::move(marking);
                co_return true;
            }
            // A hand-over that reports false shows no toast here; the controls are released so the
            // user can try again or save the PDF instead.
            busy_ = false;
            emit changed();
            co_return false;
        }
        if (deps_.savePdf) {
            QCoro::Task<void> saving = deps_.savePdf(document);
            co_await std::move(saving);
        } else {
            QCoro::Task<void> saving = saveDocumentPdf(document, SettingsService::instance().invoiceSettings());
            co_await std::move(saving);
        }
        co_return true;
    } catch (...) {
        debugLog(QStringLiteral("Quick invoice share error: ") + errorText(std::current_exception()));
        if (!self) co_return false;
        busy_ = false;
        emit changed();
        if (context_) showErrorToast(context_, tx("common.error"));
    }
    co_return false;
}

QCoro::Task<void> QuickInvoiceFollowUpState::markSent() {
    try {
        QCoro::Task<void> updating = deps_.invoices.updateInvoice(id_, Json{{"status", "sent"}});
        co_await std::move(updating);
    } catch (...) {
        // The document has already gone out, so this failure is only logged. If it were passed on,
        // shareOrEmail() would report an error and keep the sheet open, inviting a second e-mail.
        debugLog(QStringLiteral("Quick invoice: status→sent failed: ") + errorText(std::current_exception()));
    }
}

}  // namespace qw
