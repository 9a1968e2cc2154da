/*
 * Runs the logic behind one document's page: it loads the document with its credit note, payments,
 * client e-mail and sale number, and carries out the menu's actions and the payment steps.
 * loadInvoice fills the fields that status(), facts() and the action checks work from, and changes
 * are announced through hooks_.changed. A typical action checks the status change, asks the user,
 * writes through a repository and ends in noticeAndReload, so the page shows stored data again. A
 * wait can outlast the screen, and this object with it, so a local QPointer copy has to be tested
 * before members are used again.
 */
#include "features/invoices/invoice_detail_state.h"

#include "core/async.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/translations.h"
#include "features/clients/client_repo.h"
#include "features/documents/document_pdf_files.h"
#include "features/framework/document_copy_sheet.h"
#include "features/inventory/inventory_repo.h"
#include "features/invoices/document_rest.h"
#include "features/invoices/invoice_email_offer.h"
#include "features/invoices/invoice_payment_hooks.h"
#include "features/invoices/refund_sheets.h"
#include "features/jobs/job_delete.h"
#include "features/records/payment_text.h"
#include "settings/settings_service.h"
#include "ui/confirm_sheet.h"
#include "ui/pdf_preview_screen.h"
#include "ui/toast.h"

#include <QUrl>
#include <cmath>
#include <utility>

namespace qw {

namespace {

// Kept at namespace scope, not as a member, so catch blocks can still log with it after the screen
// and this object are gone.
const QString kTag = QStringLiteral("[InvoiceDetail] ");

QString tx(const char* key) { return translate(QString::fromLatin1(key)); }

// Folds a missing value and an empty one into the same empty string, so callers need a single
// isEmpty() test for "no job" or "no client".
QString textOrEmpty(const std::optional<QString>& s) { return s.value_or(QString()); }

// An explicit JSON null for the change objects built below. The key stays in the object with a
// null value, which is not the same as leaving the key out.
Json nullJson() { return Json(nullptr); }

}  // namespace

// Only stores what it is given; nothing is read here. The document stays unset until loadInvoice
// is called, and the accessors below have to cope with that.
InvoiceDetailState::InvoiceDetailState(QWidget* screen, QString invoiceId, bool startMarkPaid, InvoiceDetailDeps deps,
                                       Hooks hooks)
    : screen_(screen),
      invoiceId_(std::move(invoiceId)),
      startMarkPaid_(startMarkPaid),
      deps_(std::move(deps)),
      hooks_(std::move(hooks)) {}

void InvoiceDetailState::changed() const {
    if (hooks_.changed) hooks_.changed();
}

// Falls back to "draft" both before the document is loaded and when the stored status is empty, so
// callers can compare the result without testing for a document first.
QString InvoiceDetailState::status() const {
    if (!document_ || document_->status.isEmpty()) return QStringLiteral("draft");
    return document_->status;
}

bool InvoiceDetailState::isCreditNote() const {
    return document_ && document_->documentType == QLatin1String("credit_note");
}

// A document counts as a counter sale by its marker in the internal notes. A credit note may lack
// that marker, so it takes the answer from the document it credits, which loadInvoice looked up.
// Deleting, cancelling, previewing and the sale number lookup all branch on this.
bool InvoiceDetailState::isCounterSaleDocument() const {
    if (!document_) return false;
    if (document_->internalNotes == QLatin1String("__pos__")) return true;
    return isCreditNote() && sourceIsCounterSale_;
}

// The document's own job wins. The fallback is filled by loadInvoice for credit notes alone, from
// the credited document, so an ordinary document without a job yields an empty string.
QString InvoiceDetailState::shownJobId() const {
    const QString own = document_ ? textOrEmpty(document_->jobId) : QString();
    return own.isEmpty() ? sourceJobId_ : own;
}

// Falls back on its own, apart from the id: a credit note that has a job id but an empty title
// still shows the title of the document it credits.
QString InvoiceDetailState::shownJobTitle() const {
    const QString own = document_ ? document_->jobTitle : QString();
    return own.isEmpty() ? sourceJobTitle_ : own;
}

// Gathers the loaded state into one value that can be judged without this object. It is a
// snapshot, so it has to be taken again after changed() fires.
InvoiceDetailFacts InvoiceDetailState::facts() const {
    InvoiceDetailFacts f;
    f.status = status();
    f.creditNote = isCreditNote();
    f.counterSale = isCounterSaleDocument();
    f.referencedByCreditNote = hasCreditNote_;
    f.fullyRefunded = fullyRefunded_;
    f.hasClientEmail = !clientEmail_.trimmed().isEmpty();
    f.hasJob = !shownJobId().isEmpty();
    // The link to the sale needs a known search number and a document with no job of its own. The
    // test uses document_->jobId, not shownJobId(), so a job borrowed from the credited document
    // does not hide the link.
    f.hasCounterSaleLink = f.counterSale && !posSearchNumber_.value_or(QString()).trimmed().isEmpty() && document_ &&
                           textOrEmpty(document_->jobId).isEmpty();
    return f;
}

bool InvoiceDetailState::canChangeTo(const QString& target) const { return canChangeInvoiceStatus(status(), target); }

// Tells the user itself when the change is not allowed, so a caller just returns on false and must
// not show a second message.
bool InvoiceDetailState::ensureCanChangeTo(const QString& target) {
    if (canChangeTo(target)) return true;
    toast(true, QStringLiteral("invoices.invalid_transition"));
    return false;
}

// Amounts are shown in the currency stored with the document, not in the one set in the app now.
// An old document therefore keeps its symbol after the app's currency is changed.
InvoiceSettings InvoiceDetailState::documentSettings() const {
    const InvoiceSettings settings = deps_.invoices.settings().invoiceSettings();
    if (!document_) return settings;
    return settings.withCurrency(document_->currencyCode, document_->currencySymbol);
}

QString InvoiceDetailState::formatAmount(double amount) const { return documentSettings().formatMoney(amount); }

// Changing the method writes one method over all the payments concerned, so it is offered while at
// most one is in use. With CASH and CARD both listed the size is 2 and the answer is false; with
// CASH alone and 40 paid on a paid document it is true.
bool InvoiceDetailState::canChangeMethod() const {
    return status().toLower() == QLatin1String("paid") && paidAmount_ > 0 && paymentMethods_.size() < 2;
}

// Shows a yes/no question, through the injected function if there is one and otherwise as a
// confirm sheet. Callers must test their screen pointer again after the answer, because the page
// can close while the question is open.
QCoro::Task<bool> InvoiceDetailState::ask(InvoiceQuestion question) {
    QPointer<QWidget> screen = screen_;
    if (!screen) co_return false;
    if (deps_.ask) {
        QCoro::Task<bool> asked = deps_.ask(screen, question);
        co_return co_await std::move(asked);
    }
    ConfirmOptions o;
    o.confirmLabel = question.confirmLabel;
    o.showCancel = question.cancel;
    o.dismissible = question.dismissible;
    QCoro::Task<std::optional<bool>> shown = showConfirmSheet(screen, question.message, question.title, o);
    // The sheet gives an optional: closing it without a choice leaves it empty, and an empty
    // optional is not equal to true, so that counts as a no.
    co_return (co_await std::move(shown)) == true;
}

// Takes text that is already translated, for messages with values filled in; toast() below takes a
// key and translates it first. Without a screen the message is dropped.
void InvoiceDetailState::toastText(bool error, const QString& text) const {
    if (!screen_) return;
    if (deps_.toast) {
        deps_.toast(screen_, error, text);
        return;
    }
    if (error)
        showErrorToast(screen_, text);
    else
        showSuccessToast(screen_, text);
}

void InvoiceDetailState::toast(bool error, const QString& key) const { toastText(error, translate(key)); }

// Must be called from inside a catch block, since it reads the exception being handled. It logs
// before it looks at the screen, so an error is recorded even when the page has closed and no
// message can be shown.
void InvoiceDetailState::failed(const QPointer<QWidget>& screen, const QString& what) const {
    debugLog(kTag + what + errorText(std::current_exception()));
    if (screen) toast(true, QStringLiteral("common.error"));
}

// The common end of an action that succeeded. The caller passes its own guarded pointer because
// the page may have closed during the write; then there is nobody to notify and nothing to reload.
// Both parameters are taken by value so they live in the coroutine for as long as it runs.
QCoro::Task<void> InvoiceDetailState::noticeAndReload(QPointer<QWidget> screen, QString key) {
    if (!screen) co_return;
    toast(false, key);
    QCoro::Task<void> reload = loadInvoice();
    co_await std::move(reload);
}

// An empty result means that no method was chosen or that the screen is gone. Callers treat both
// as giving up and write nothing.
QCoro::Task<std::optional<QString>> InvoiceDetailState::pickMethod(InvoiceMethodChoice choice) {
    QPointer<QWidget> screen = screen_;
    if (!screen) co_return std::nullopt;
    QCoro::Task<std::optional<QString>> picked = deps_.pickMethod ? deps_.pickMethod(screen, std::move(choice))
                                                                  : showInvoiceMethodSheet(screen, std::move(choice));
    co_return co_await std::move(picked);
}

// ---- loading ----

QCoro::Task<void> InvoiceDetailState::loadInvoice(bool silent) {
    // The repository and the id are copied into the coroutine, so the chain of reads below does
    // not depend on this object while it waits. Results go into locals first and reach the members
    // together after the last read, so a failed read leaves the previous state whole instead of
    // half replaced.
    QPointer<QWidget> screen = screen_;
    const InvoiceRepo invoices = deps_.invoices;
    const QString id = invoiceId_;
    try {
        QCoro::Task<std::optional<Invoice>> reading = invoices.getInvoice(id);
        const std::optional<Invoice> next = co_await std::move(reading);
        std::optional<Invoice> credit;
        bool fully = false;
        QString sourceJobId, sourceJobTitle;
        bool sourceCounter = false;
        if (next) {
            QCoro::Task<std::optional<Invoice>> crediting = invoices.creditNoteFor(id);
            credit = co_await std::move(crediting);
            const bool isCredit = next->documentType == QLatin1String("credit_note");
            if (!isCredit) {
                QCoro::Task<QMap<QString, double>> summing = invoices.refundedQuantities(id);
                const QMap<QString, double> refunded = co_await std::move(summing);
                // An empty map means nothing was refunded, so the flag stays false even for a
                // document without lines. Otherwise the document starts as fully refunded and a
                // single line that falls short clears the flag.
                if (!refunded.isEmpty()) {
                    // Quantities are doubles, hence the small tolerance. For a line of 3 with 3
                    // refunded, 3 < 2.9999 is false and the flag stays; with 2 refunded, 2 <
                    // 2.9999 is true and the flag is cleared. A line missing from the map counts
                    // as 0 refunded.
                    fully = true;
                    for (const InvoiceLineItem& line : next->lineItems)
                        if (refunded.value(line.id, 0) < line.quantity - 0.0001) fully = false;
                }
            } else if (!textOrEmpty(next->creditNoteOf).isEmpty()) {
                // A credit note borrows the job and the counter sale origin from the document it
                // credits. If that document cannot be found the borrowed values stay empty and the
                // credit note still loads.
                QCoro::Task<std::optional<Invoice>> sourcing = invoices.getInvoice(*next->creditNoteOf);
                const std::optional<Invoice> source = co_await std::move(sourcing);
                if (source) {
                    sourceJobId = textOrEmpty(source->jobId);
                    sourceJobTitle = source->jobTitle;
                    sourceCounter = source->documentType == QLatin1String("receipt") ||
                                    source->internalNotes == QLatin1String("__pos__");
                }
            }
        }
        if (!screen) co_return;
        // The hook, when set, decides between the row just read and the document already held.
        // Without it the row read wins, and a missing row leaves document_ empty.
        document_ = hooks_.choose ? hooks_.choose(next, document_) : next;
        hasCreditNote_ = credit.has_value();
        creditNoteId_ = credit ? std::optional<QString>(credit->id) : std::nullopt;
        creditNoteNumber_ = credit ? std::optional<QString>(credit->invoiceNo) : std::nullopt;
        fullyRefunded_ = fully;
        sourceJobId_ = sourceJobId;
        sourceJobTitle_ = sourceJobTitle;
        sourceIsCounterSale_ = sourceCounter;
    } catch (...) {
        debugLog(QStringLiteral("Load invoice error: ") + errorText(std::current_exception()));
        if (!screen) co_return;
        // A failed load still ends the waiting state, or the page would keep its spinner. Control
        // then goes on below the catch: the later steps work on the document held from before, and
        // return at once if there is none.
        loading_ = false;
        changed();
        // The silent flag suppresses just this message; the error is logged and the page is
        // updated either way.
        if (!silent) toast(true, QStringLiteral("common.error"));
    }
    if (!screen) co_return;
    QCoro::Task<void> paying = loadPaymentState();
    co_await std::move(paying);
    if (!screen) co_return;
    // The page shows only with what is paid: the mark-paid action records the rest from it.
    loading_ = false;
    changed();
    // These two reads come after the page is shown, because they add details that can arrive late.
    // Each announces its own change, so the page is updated again when they do.
    QCoro::Task<void> mailing = loadClientEmail();
    co_await std::move(mailing);
    if (!screen) co_return;
    QCoro::Task<void> searching = loadPosSearchNumber();
    co_await std::move(searching);
    if (!screen) co_return;
    // Comes last, so a requested mark-paid begins with the document and its payments loaded. Later
    // reloads pass here too, and the method itself sees to it that they do not start it again.
    startMarkPaidOnce();
}

// Reads what has been collected and by which methods. For a document with a job, both come from
// the whole job's payments; without a job, from the rows recorded against the document. A failed
// read is logged and the earlier figures are kept.
QCoro::Task<void> InvoiceDetailState::loadPaymentState() {
    QPointer<QWidget> screen = screen_;
    if (!document_) co_return;
    const QString jobId = textOrEmpty(document_->jobId);
    // The screen (and this state) may close during a read: later steps use copies only.
    const QString invoiceId = invoiceId_;
    const PaymentRepo repo = payments();
    try {
        QCoro::Task<std::vector<JobPaymentsTableData>> reading =
            jobId.isEmpty() ? repo.paymentsForInvoice(invoiceId) : repo.jobPayments(jobId);
        const std::vector<JobPaymentsTableData> rows = co_await std::move(reading);
        QCoro::Task<double> summing =
            jobId.isEmpty() ? repo.confirmedPaidForInvoice(invoiceId) : repo.confirmedPaidForJob(jobId);
        const double paid = co_await std::move(summing);
        if (!screen) co_return;
        const QStringList methods = PaymentRepo::confirmedMethodsOf(rows);
        // Nothing new means no redraw. Without this test each refresh would rebuild the page even
        // though the amount and the methods are the same.
        if (paid == paidAmount_ && methods == paymentMethods_) co_return;
        paidAmount_ = paid;
        paymentMethods_ = methods;
        changed();
    } catch (...) {
        debugLog(kTag + QStringLiteral("ödenen okunamadı: ") + errorText(std::current_exception()));
    }
}

// Looks up the address that sending by e-mail depends on. The client id is remembered, so the
// reloads after each action do not read the same client again.
QCoro::Task<void> InvoiceDetailState::loadClientEmail() {
    QPointer<QWidget> screen = screen_;
    if (!document_) co_return;
    const QString clientId = textOrEmpty(document_->clientId);
    if (clientId.isEmpty() || emailClientId_ == clientId) co_return;
    // Set before the wait, so a second call for the same client returns at once instead of
    // starting a parallel read. The catch below clears it again, otherwise one failed read would
    // block later attempts.
    emailClientId_ = clientId;
    try {
        const ClientRepo clients(deps_.invoices.deps());
        QCoro::Task<std::optional<Client>> reading = clients.getClient(clientId);
        const std::optional<Client> client = co_await std::move(reading);
        if (!screen) co_return;
        const QString email = client ? client->email : QString();
        if (email == clientEmail_) co_return;
        clientEmail_ = email;
        changed();
    } catch (...) {
        if (!screen) co_return;
        emailClientId_.reset();
        debugLog(kTag + QStringLiteral("müşteri e-postası okunamadı: ") + errorText(std::current_exception()));
    }
}

void InvoiceDetailState::clientChanged() {
    // Forgetting the id is what makes the next line read at all; with it still set,
    // loadClientEmail would take the client as already known and return.
    emailClientId_.reset();
    detach(loadClientEmail(), screen_.data(), kTag);
}

// Resolves the number under which the counter sale can be searched, which facts() needs before it
// offers the link. A blank or unchanged result leaves the stored number alone and causes no
// redraw.
QCoro::Task<void> InvoiceDetailState::loadPosSearchNumber() {
    QPointer<QWidget> screen = screen_;
    if (!document_ || !isCounterSaleDocument()) co_return;
    try {
        QCoro::Task<QString> resolving = deps_.invoices.posSearchNumber(*document_);
        const QString number = (co_await std::move(resolving)).trimmed();
        if (!screen || number.isEmpty() || posSearchNumber_ == number) co_return;
        posSearchNumber_ = number;
        changed();
    } catch (...) {
        debugLog(kTag + QStringLiteral("POS arama numarası çözülemedi: ") + errorText(std::current_exception()));
    }
}

void InvoiceDetailState::startMarkPaidOnce() {
    if (!startMarkPaid_ || markPaidStarted_ || !document_) return;
    // Set before the coroutine starts, so a reload that arrives while the payments are being read
    // cannot open a second payment sheet.
    markPaidStarted_ = true;
    detach(startMarkPaidNow(), screen_.data(), kTag);
}

// Refreshes the paid amount first, because markPaid works out the rest of a job's document from
// it. The start is then handed to the afterFrame hook if there is one and runs directly otherwise.
QCoro::Task<void> InvoiceDetailState::startMarkPaidNow() {
    QPointer<QWidget> screen = screen_;
    QCoro::Task<void> paying = loadPaymentState();
    co_await std::move(paying);
    if (!screen) co_return;
    InvoiceDetailState* self = this;
    // The lambda may run after the page has closed. It holds a raw pointer to this object, which
    // may be used only because the guarded screen pointer is tested first.
    std::function<void()> start = [screen, self] {
        if (screen) detach(self->markPaid(), screen.data(), kTag);
    };
    if (hooks_.afterFrame)
        hooks_.afterFrame(std::move(start));
    else
        start();
}

// ---- the actions of the menu ----

QCoro::Task<void> InvoiceDetailState::onAction(QString key) {
    // Maps a menu key to a member coroutine and waits for it to finish. A key that is not in the
    // table does nothing, so a new menu entry needs a row here. The revert and delete questions
    // also pass through here when they lead on to a refund.
    if (!screen_) co_return;
    using Action = QCoro::Task<void> (InvoiceDetailState::*)();
    static const std::pair<const char*, Action> actions[] = {
        {"preview", &InvoiceDetailState::previewPdf},
        {"send", &InvoiceDetailState::sendByEmail},
        {"edit", &InvoiceDetailState::openEdit},
        {"cancel", &InvoiceDetailState::confirmCancel},
        {"revert", &InvoiceDetailState::confirmRevertToSent},
        {"delete", &InvoiceDetailState::confirmDelete},
        {"refund", &InvoiceDetailState::refund},
        {"undo_refund", &InvoiceDetailState::undoRefund},
    };
    for (const auto& [name, action] : actions) {
        if (key != QLatin1String(name)) continue;
        QCoro::Task<void> running = (this->*action)();
        co_await std::move(running);
        co_return;
    }
}

QCoro::Task<void> InvoiceDetailState::previewPdf() {
    QPointer<QWidget> screen = screen_;
    if (!document_) co_return;
    try {
        // An injected preview replaces the whole path below, including the question about which
        // copy to show.
        if (deps_.preview) {
            QCoro::Task<void> shown = deps_.preview(screen, *document_);
            co_await std::move(shown);
            co_return;
        }
        // Works on a map made from the document, so the card details added for a counter sale
        // serve this preview and never reach document_. The same map later gives the file its
        // name.
        Json map = document_->toMap();
        if (isCounterSaleDocument()) {
            const PaymentRepo paymentRepo = payments();
            QCoro::Task<void> card = paymentRepo.addCardDetails(map, invoiceId_);
            co_await std::move(card);
        }
        bool archived = false;
        if (paidStateChanges(map)) {
            // Asked when paidStateChanges reports true for this document's map. The answer has
            // three outcomes: true for the archived copy, false for the current one, and empty
            // when the question was closed, which ends the preview.
            QCoro::Task<std::optional<bool>> asked = askArchivedOrCurrentCopy(screen);
            const std::optional<bool> copy = co_await std::move(asked);
            if (!copy || !screen) co_return;
            archived = *copy;
        }
        QCoro::Task<QByteArray> loading = loadDocumentPdf(archived, map, deps_.invoices.settings().invoiceSettings());
        const QByteArray bytes = co_await std::move(loading);
        if (!screen) co_return;
        QCoro::Task<void> open = openPdfPreview(bytes, documentPdfFileName(map));
        co_await std::move(open);
    } catch (...) {
        failed(screen, QStringLiteral("preview error: "));
    }
}

QCoro::Task<void> InvoiceDetailState::openEdit() {
    QPointer<QWidget> screen = screen_;
    if (!deps_.edit || !document_) co_return;
    QCoro::Task<void> editing = deps_.edit(invoiceId_);
    co_await std::move(editing);
    if (!screen) co_return;
    // Reloads whether or not something was saved, since the edit call reports no result.
    QCoro::Task<void> reload = loadInvoice();
    co_await std::move(reload);
}

QCoro::Task<void> InvoiceDetailState::openClientPage() {
    QPointer<QWidget> screen = screen_;
    const QString clientId = document_ ? document_->clientId.value_or(QString()) : QString();
    if (clientId.isEmpty()) co_return;
    // Two ways to reach the client: openClient can be waited for, so the e-mail is read again on
    // return, while go merely changes the location and leaves nothing to wait for.
    if (!deps_.openClient) {
        if (deps_.go) deps_.go(QStringLiteral("/clients/") + clientId);
        co_return;
    }
    QCoro::Task<void> opening = deps_.openClient(clientId);
    co_await std::move(opening);
    // The e-mail may have changed on the page without a write this screen saw.
    if (screen) clientChanged();
}

QCoro::Task<void> InvoiceDetailState::markAsSent() {
    QPointer<QWidget> screen = screen_;
    if (!ensureCanChangeTo(QStringLiteral("sent"))) co_return;
    try {
        QCoro::Task<bool> marking = deps_.invoices.markSent(invoiceId_);
        co_await std::move(marking);
        QCoro::Task<void> reload = noticeAndReload(screen, QStringLiteral("invoices.sent"));
        co_await std::move(reload);
    } catch (...) {
        failed(screen, QStringLiteral("gönderildi işaretlenemedi: "));
    }
}

QCoro::Task<void> InvoiceDetailState::sendByEmail() {
    QPointer<QWidget> screen = screen_;
    if (!document_ || clientEmail_.trimmed().isEmpty()) co_return;
    try {
        QCoro::Task<bool> sending = deps_.email
                                        ? deps_.email(screen, invoiceId_, clientEmail_)
                                        : emailDocumentOfferMarkSent(screen, invoiceId_, deps_.jobs, clientEmail_);
        const bool marked = co_await std::move(sending);
        // False means the document was not marked as sent, so there is no notice to show and no
        // changed status to reload.
        if (!marked) co_return;
        QCoro::Task<void> reload = noticeAndReload(screen, QStringLiteral("invoices.sent"));
        co_await std::move(reload);
    } catch (...) {
        failed(screen, QStringLiteral("e-posta ile gönderim hatası: "));
    }
}

// Shared by cancelling and the two reverts. The status is written first and the history line
// second, so a write that throws leaves no entry for a change that did not happen. Callers check
// beforehand that the change is allowed; this method does not.
QCoro::Task<void> InvoiceDetailState::writeStatus(QString target, Json extra, QString successKey) {
    QPointer<QWidget> screen = screen_;
    // Read before the write: the reload at the end replaces the document, and the history line
    // needs the status it had until now.
    const QString old = status();
    // The history line follows the write even when the screen closes meanwhile.
    const InvoiceRepo invoices = deps_.invoices;
    const QString id = invoiceId_;
    try {
        Json changes = extra.is_object() ? extra : Json::object();
        // Set after the extra fields are copied in, so the target wins over a "status" key in
        // them. Reverting to sent, for example, yields payment_method null, paid_date null and
        // status "sent" in a single update.
        changes["status"] = target.toStdString();
        QCoro::Task<void> updating = invoices.updateInvoice(id, changes);
        co_await std::move(updating);
        QCoro::Task<void> logging = invoices.addHistory(id, QStringLiteral("status_change"), std::nullopt, old, target);
        co_await std::move(logging);
        QCoro::Task<void> reload = noticeAndReload(screen, successKey);
        co_await std::move(reload);
    } catch (...) {
        failed(screen, QStringLiteral("durum yazılamadı: "));
    }
}

QCoro::Task<void> InvoiceDetailState::confirmCancel() {
    QPointer<QWidget> screen = screen_;
    // A counter sale document is not cancelled from here; the call ends without a message.
    if (isCounterSaleDocument()) co_return;
    if (!ensureCanChangeTo(QStringLiteral("cancelled"))) co_return;
    QCoro::Task<bool> asked =
        ask({tx("invoices.cancel_title"), tx("invoices.cancel_confirm"), tx("invoices.cancel_invoice")});
    // The order matters: the answer is awaited first and the screen is tested after it, because
    // the page may have closed while the question was open.
    if (!co_await std::move(asked) || !screen) co_return;
    QCoro::Task<void> writing = writeStatus(QStringLiteral("cancelled"), Json::object(), "invoices.cancelled");
    co_await std::move(writing);
}

QCoro::Task<void> InvoiceDetailState::confirmRevertToDraft() {
    QPointer<QWidget> screen = screen_;
    if (!ensureCanChangeTo(QStringLiteral("draft"))) co_return;
    QCoro::Task<bool> asked =
        ask({tx("invoices.revert_to_draft"), tx("invoices.revert_confirm"), tx("invoices.revert_to_draft")});
    if (!co_await std::move(asked) || !screen) co_return;
    // Back to draft, the document loses its sent date as well as its payment method and paid date.
    // Reverting to sent clears the last two and keeps the sent date.
    Json extra{{"sent_date", nullJson()}, {"payment_method", nullJson()}, {"paid_date", nullJson()}};
    QCoro::Task<void> writing = writeStatus(QStringLiteral("draft"), extra, "invoices.reverted_to_draft");
    co_await std::move(writing);
}

// Checks for collected money before it checks the status change, because a paid document with
// payments needs a refund rather than a new status. In that case this method writes no status
// itself, whatever the answer.
QCoro::Task<void> InvoiceDetailState::confirmRevertToSent() {
    QPointer<QWidget> screen = screen_;
    QCoro::Task<bool> checking = hasCollectedPayments();
    const bool locked = co_await std::move(checking);
    if (!screen) co_return;
    if (locked) {
        // A credit note or a fully refunded document has nothing left to refund, so the question
        // shrinks to a notice with one OK button. The flag sets both the button's label and
        // whether there is a cancel button.
        const bool offerRefund = !isCreditNote() && !fullyRefunded_;
        InvoiceQuestion q{tx("payments.locked_title"), tx("payments.invoice_locked_paid"),
                          offerRefund ? tx("invoices.refund_action") : tx("common.ok"), offerRefund};
        QCoro::Task<bool> asked = ask(q);
        const bool yes = co_await std::move(asked);
        if (yes && offerRefund && screen) {
            QCoro::Task<void> refunding = onAction(QStringLiteral("refund"));
            co_await std::move(refunding);
        }
        co_return;
    }
    if (!ensureCanChangeTo(QStringLiteral("sent"))) co_return;
    QCoro::Task<bool> asked =
        ask({tx("invoices.revert_to_sent"), tx("invoices.revert_confirm"), tx("invoices.revert_to_sent")});
    if (!co_await std::move(asked) || !screen) co_return;
    Json extra{{"payment_method", nullJson()}, {"paid_date", nullJson()}};
    QCoro::Task<void> writing = writeStatus(QStringLiteral("sent"), extra, "invoices.reverted_to_sent");
    co_await std::move(writing);
}

// Tells whether money was taken for the job or for the document itself. The job's rows are judged
// one by one, not by their sum: confirmed rows of 50 and -50 add up to 0, yet the first one
// already gives true. A failed read is logged and gives false.
QCoro::Task<bool> InvoiceDetailState::hasCollectedPayments() {
    if (!document_) co_return false;
    const QString jobId = textOrEmpty(document_->jobId);
    const PaymentRepo repo = payments();
    try {
        if (!jobId.isEmpty()) {
            QCoro::Task<std::vector<JobPaymentsTableData>> reading = repo.jobPayments(jobId);
            for (const JobPaymentsTableData& row : co_await std::move(reading))
                if (row.status.toLower() == QLatin1String("confirmed") && row.amount > 0) co_return true;
        }
        QCoro::Task<double> summing = repo.confirmedPaidForInvoice(invoiceId_);
        co_return (co_await std::move(summing)) > 0;
    } catch (...) {
        debugLog(kTag + QStringLiteral("tahsilat kontrolü atlandı: ") + errorText(std::current_exception()));
        co_return false;
    }
}

// Sorts the document by its stored status before it asks about deleting. A paid one is led to a
// refund or a revert, a refunded one is refused, and the others are deleted unless confirmed
// payments are recorded against them.
QCoro::Task<void> InvoiceDetailState::confirmDelete() {
    QPointer<QWidget> screen = screen_;
    if (!document_) co_return;
    const QString stored = document_->status.toLower();
    const bool credit = isCreditNote();
    if (stored == QLatin1String("paid")) {
        QCoro::Task<bool> checking = hasCollectedPayments();
        const bool locked = co_await std::move(checking);
        if (!screen || !document_) co_return;
        // At most one of the two offers is true, since one needs collected money and the other its
        // absence. Paid with money, not a credit note and not fully refunded: refund. Paid without
        // money and without a credit note: revert to sent. In the remaining cases the sheet has a
        // single OK button.
        const bool offerRefund = locked && !credit && !fullyRefunded_;
        const bool offerRevert = !locked && !credit && !hasCreditNote_;
        InvoiceQuestion q;
        q.title = locked ? tx("payments.locked_title") : tx("invoices.paid_invoice");
        q.message =
            locked
                ? tx("payments.invoice_locked_delete") + QStringLiteral("\n\n") +
                      translate(deleteViaRefundHint(isCounterSaleDocument(), !textOrEmpty(document_->jobId).isEmpty()))
                : tx("invoices.paid_invoice_delete_warning");
        q.confirmLabel = offerRefund   ? tx("invoices.refund_action")
                         : offerRevert ? tx("invoices.revert_to_sent")
                                       : tx("common.ok");
        q.cancel = offerRefund || offerRevert;
        QCoro::Task<bool> asked = ask(q);
        const bool yes = co_await std::move(asked);
        if (!yes || !screen) co_return;
        if (offerRefund) {
            QCoro::Task<void> refunding = onAction(QStringLiteral("refund"));
            co_await std::move(refunding);
        } else if (offerRevert) {
            QCoro::Task<void> reverting = confirmRevertToSent();
            co_await std::move(reverting);
        }
        // A paid document is never deleted in this call. After a revert the user has to choose
        // delete again, and the checks below then apply to the new status.
        co_return;
    }
    if (stored == QLatin1String("refunded")) {
        QCoro::Task<bool> asked =
            ask({tx("invoices.refund_action"), tx("invoices.refunded_delete_blocked"), tx("common.ok"), false});
        co_await std::move(asked);
        co_return;
    }
    // Deleting takes the document's own payment rows with it: money recorded against it must
    // not vanish with a delete.
    double own = 0;
    try {
        const PaymentRepo paymentRepo = payments();
        QCoro::Task<double> summing = paymentRepo.confirmedPaidForInvoice(invoiceId_);
        own = co_await std::move(summing);
    } catch (...) {
        // Without a reliable sum the delete stops here, because the payment rows would go with the
        // document.
        failed(screen, QStringLiteral("tahsilat kontrolü atlandı: "));
        co_return;
    }
    if (!screen) co_return;
    if (own > 0) {
        QCoro::Task<bool> asked =
            ask({tx("payments.locked_title"), tx("payments.invoice_locked_delete"), tx("common.ok"), false});
        co_await std::move(asked);
        co_return;
    }
    // Worked out once, so the wording of the question and the flag passed to deleteInvoice agree:
    // a user who was told about stock gets the delete that goes with that text.
    const bool counter = isCounterSaleDocument();
    const QString number = document_ ? document_->invoiceNo : QString();
    QCoro::Task<bool> asked = ask({tx("invoices.delete_title"),
                                   translateArgs(counter ? QStringLiteral("invoices.delete_confirm_with_stock")
                                                         : QStringLiteral("invoices.delete_confirm"),
                                                 {number}),
                                   tx("common.delete")});
    if (!co_await std::move(asked) || !screen) co_return;
    // Called before the delete begins, so the page already knows that the removal of its record is
    // its own doing when it happens.
    if (hooks_.markDeleteStarted) hooks_.markDeleteStarted();
    try {
        QCoro::Task<void> deleting = deps_.invoices.deleteInvoice(invoiceId_, counter);
        co_await std::move(deleting);
        if (!screen) co_return;
        toast(false, QStringLiteral("invoices.deleted"));
        if (hooks_.close) hooks_.close();
    } catch (const InvoiceHasCreditNoteException&) {
        if (screen) toast(true, QStringLiteral("invoices.refunded_delete_blocked"));
    } catch (...) {
        failed(screen, QStringLiteral("silinemedi: "));
    }
}

// ---- mark paid and the payment method ----

namespace {

// The codes as they are stored and compared, in upper case. Anything matched against them has to
// be trimmed and upper-cased first, as markPaid does.
const QStringList& allMethods() {
    static const QStringList methods = {QStringLiteral("CASH"), QStringLiteral("CARD"), QStringLiteral("TRANSFER")};
    return methods;
}

}  // namespace

// Picks a method, records the amount still open and then writes the paid status. The order counts:
// if the rest is declined or cannot be recorded, the document keeps its old status.
QCoro::Task<void> InvoiceDetailState::markPaid() {
    QPointer<QWidget> screen = screen_;
    const QString old = status();
    if (!ensureCanChangeTo(QStringLiteral("paid"))) co_return;
    QString preselected;
    const QString jobId = document_ ? textOrEmpty(document_->jobId) : QString();
    if (!jobId.isEmpty()) {
        try {
            QCoro::Task<std::optional<Job>> reading = deps_.jobs.getJob(jobId);
            const std::optional<Job> job = co_await std::move(reading);
            // The job's method is a mere preselection: " card " becomes "CARD" and is offered as
            // chosen, while an unknown code leaves the choice open. A job that cannot be read is
            // logged and does not stop the payment.
            const QString method = job ? job->paymentMethod.trimmed().toUpper() : QString();
            if (allMethods().contains(method)) preselected = method;
        } catch (...) {
            debugLog(kTag + QStringLiteral("iş okunamadı: ") + errorText(std::current_exception()));
        }
        if (!screen) co_return;
    }
    QCoro::Task<std::optional<QString>> picking =
        pickMethod({QStringLiteral("invoices.mark_paid"), allMethods(), preselected});
    const std::optional<QString> method = co_await std::move(picking);
    if (!method || !screen) co_return;
    QCoro::Task<bool> resting = recordRestBeforePaid(*method);
    // True covers both "the rest was recorded" and "there was nothing to record"; false means the
    // user said no, a write or read failed, or the page closed.
    if (!co_await std::move(resting) || !screen) co_return;
    try {
        Json changes{
            {"status", "paid"}, {"payment_method", method->toStdString()}, {"paid_date", nowUtcIso().toStdString()}};
        const InvoiceRepo invoices = deps_.invoices;
        const QString id = invoiceId_;
        QCoro::Task<void> updating = invoices.updateInvoice(id, changes);
        co_await std::move(updating);
        QCoro::Task<void> logging =
            invoices.addHistory(id, QStringLiteral("status_change"), std::nullopt, old, QStringLiteral("paid"),
                                Json{{"payment_method", method->toStdString()}});
        co_await std::move(logging);
        QCoro::Task<void> reload = noticeAndReload(screen, QStringLiteral("invoices.marked_paid"));
        co_await std::move(reload);
    } catch (...) {
        failed(screen, QStringLiteral("ödendi işaretlenemedi: "));
    }
}

// Records the open amount as a payment, so the paid status is backed by rows. A document with a
// job books the rest on the job; one without a job goes to recordDocumentRest.
QCoro::Task<bool> InvoiceDetailState::recordRestBeforePaid(QString method) {
    QPointer<QWidget> screen = screen_;
    if (!document_) co_return true;
    const QString jobId = textOrEmpty(document_->jobId);
    if (jobId.isEmpty()) {
        QCoro::Task<bool> documentRest = recordDocumentRest(method);
        co_return co_await std::move(documentRest);
    }
    // On a job with nothing collected yet, no rest is asked for and the document is marked paid
    // straight away. The rest is asked for when part of the amount is already there.
    if (!(paidAmount_ > 0)) co_return true;
    const SettingsService& settings = deps_.invoices.settings();
    const double rest = documentRestFrom(document_->total, paidAmount_, settings.decimalPlaces());
    if (!(rest > 0)) co_return true;
    const std::optional<PaymentMethod> known = paymentMethodFromCode(method);
    if (!known) co_return true;
    if (!screen) co_return false;
    QCoro::Task<bool> asked = ask({tx("payments.invoice_rest_title"),
                                   translateArgs(QStringLiteral("payments.invoice_rest_confirm"),
                                                 {formatAmount(rest), paymentMethodLabel(method)}),
                                   tx("common.confirm")});
    if (!co_await std::move(asked) || !screen) co_return false;
    try {
        QCoro::Task<void> recording = recordManualJobPayment(payments(), deps_.jobs, settings.currencyCode(), jobId,
                                                             *known, rest, QStringLiteral("invoice_marked_paid"));
        co_await std::move(recording);
        if (!screen) co_return false;
        // Refreshes paidAmount_ after the payment is stored. Should the status write that follows
        // fail, another attempt starts from the new sum and not from the old one.
        QCoro::Task<void> paying = loadPaymentState();
        co_await std::move(paying);
        co_return true;
    } catch (...) {
        failed(screen, QStringLiteral("kalan kaydedilemedi: "));
        co_return false;
    }
}

// The counterpart for documents without a job. It reads the open amount afresh instead of using
// paidAmount_, with the document's own number of decimals, and it also asks when nothing has been
// paid so far.
QCoro::Task<bool> InvoiceDetailState::recordDocumentRest(QString method) {
    QPointer<QWidget> screen = screen_;
    const std::optional<PaymentMethod> known = paymentMethodFromCode(method);
    if (!document_ || !known) co_return true;
    // A copy, so the amount that was confirmed and the payment that is written belong to the same
    // document even if a reload replaces document_ while the question is open.
    const Invoice document = *document_;
    double rest = 0;
    try {
        QCoro::Task<double> reading =
            documentRestAmount(document, payments(), deps_.invoices.documentDecimalPlaces(document));
        rest = co_await std::move(reading);
    } catch (...) {
        failed(screen, QStringLiteral("belge kalanı okunamadı: "));
        co_return false;
    }
    if (!(rest > 0)) co_return true;
    if (!screen) co_return false;
    QCoro::Task<bool> asked = ask({tx("payments.invoice_rest_title"),
                                   translateArgs(QStringLiteral("payments.document_rest_confirm"),
                                                 {formatAmount(rest), paymentMethodLabel(method)}),
                                   tx("common.confirm")});
    if (!co_await std::move(asked) || !screen) co_return false;
    try {
        QCoro::Task<void> recording = recordDocumentRestPayment(document, *known, rest, payments());
        co_await std::move(recording);
        if (!screen) co_return false;
        QCoro::Task<void> paying = loadPaymentState();
        co_await std::move(paying);
        co_return true;
    } catch (...) {
        failed(screen, QStringLiteral("belge kalanı yazılamadı: "));
        co_return false;
    }
}

// Rewrites the method on payments already taken, without touching their amounts or the document's
// status. Ids and repositories are copied up front, because the payments, the document, the job
// and the history are written one after another and the page may close in between.
QCoro::Task<void> InvoiceDetailState::changePaymentMethod() {
    QPointer<QWidget> screen = screen_;
    if (!canChangeMethod() || !document_) co_return;
    const QString jobId = textOrEmpty(document_->jobId);
    const QString invoiceId = invoiceId_;
    const PaymentRepo repo = payments();
    const InvoiceRepo invoices = deps_.invoices;
    const JobRepo jobs = deps_.jobs;
    std::vector<JobPaymentsTableData> kept;
    try {
        QCoro::Task<std::vector<JobPaymentsTableData>> reading =
            jobId.isEmpty() ? repo.paymentsForInvoice(invoiceId) : repo.jobPayments(jobId);
        for (const JobPaymentsTableData& row : co_await std::move(reading))
            if (row.status.toLower() == QLatin1String("confirmed")) kept.push_back(row);
    } catch (...) {
        failed(screen, QStringLiteral("tahsilatlar okunamadı: "));
        co_return;
    }
    if (!screen || !document_) co_return;
    bool provider = false;
    // One confirmed row with a provider or a reference is enough to limit the choice to CARD,
    // since that money was not taken by hand.
    for (const JobPaymentsTableData& row : kept)
        if (!row.provider.value_or(QString()).isEmpty() || !row.ourRef.value_or(QString()).isEmpty()) provider = true;
    const QStringList options = provider ? QStringList{QStringLiteral("CARD")} : allMethods();
    // The first confirmed payment says what is in use now. The document's own field serves only
    // when there is no such row: rows with CASH and a document with "card" show CASH.
    const QString current = kept.empty() ? document_->paymentMethod.trimmed().toUpper() : kept.front().method.toUpper();
    QCoro::Task<std::optional<QString>> picking =
        pickMethod({QStringLiteral("common.payment_method"), options, current});
    const std::optional<QString> method = co_await std::move(picking);
    if (!method || !paymentMethodFromCode(*method) || !screen) co_return;
    try {
        QCoro::Task<int> rewriting = jobId.isEmpty() ? repo.setMethodOfInvoicePayments(invoiceId, *method)
                                                     : repo.setMethodOfJobPayments(jobId, *method);
        co_await std::move(rewriting);
        QCoro::Task<void> updating = invoices.updateInvoice(invoiceId, Json{{"payment_method", method->toStdString()}});
        co_await std::move(updating);
        // The job stores its own method, which markPaid offers as the preselection, so it has to
        // follow the change.
        if (!jobId.isEmpty()) {
            Json jobChanges{{"payment_method", method->toStdString()}};
            QCoro::Task<void> job = jobs.updateJob(jobId, jobChanges);
            co_await std::move(job);
        }
        QCoro::Task<void> logging =
            invoices.addHistory(invoiceId, QStringLiteral("updated"), std::nullopt, std::nullopt, std::nullopt,
                                Json{{"payment_method", method->toStdString()}});
        co_await std::move(logging);
        QCoro::Task<void> reload = noticeAndReload(screen, QStringLiteral("common.save_changes"));
        co_await std::move(reload);
    } catch (...) {
        failed(screen, QStringLiteral("ödeme yöntemi değiştirilemedi: "));
    }
}

// ---- refunds ----

QCoro::Task<void> InvoiceDetailState::refund() {
    QPointer<QWidget> screen = screen_;
    if (!document_) co_return;
    const Invoice document = *document_;
    // The flow keeps its own repositories: the page may close while it writes.
    InvoiceRepo invoices = deps_.invoices;
    JobRepo jobs = deps_.jobs;
    // The flow is given pointers to the two copies above, so they must be declared before it and
    // live as long as it does.
    RefundFlow flow(&invoices, &jobs);
    flow.setCheckpoint(deps_.refund.checkpoint);
    try {
        QCoro::Task<RefundEligibility> checking = flow.eligibilityOf(document);
        const RefundEligibility eligibility = co_await std::move(checking);
        if (!screen) co_return;
        QCoro::Task<bool> confirming = confirmEligibility(eligibility);
        if (!co_await std::move(confirming) || !screen || !deps_.refund.chooseLines) co_return;
        QCoro::Task<std::optional<QVariantMap>> choosing = deps_.refund.chooseLines(screen, document);
        const std::optional<QVariantMap> result = co_await std::move(choosing);
        if (!result || !screen) co_return;
        const QVariantList maps = result->value(QStringLiteral("lines")).toList();
        if (maps.isEmpty()) co_return;
        const QString noteText = result->value(QStringLiteral("note")).toString().trimmed();
        // A blank note becomes no note at all, so an empty text is not passed on as if it had been
        // entered.
        const std::optional<QString> note = noteText.isEmpty() ? std::nullopt : std::optional<QString>(noteText);
        QList<InvoiceLineItem> chosen;
        QList<RefundLineChoice> choices;
        for (const QVariant& entry : maps) {
            const QVariantMap m = entry.toMap();
            InvoiceLineItem line;
            line.id = m.value(QStringLiteral("id")).toString();
            line.description = m.value(QStringLiteral("description")).toString();
            line.quantity = m.value(QStringLiteral("quantity")).toDouble();
            // A line without a unit is taken as "pcs". Number fields that are missing from the map
            // read as 0.
            line.unit = m.value(QStringLiteral("unit"), QStringLiteral("pcs")).toString();
            line.unitPrice = m.value(QStringLiteral("unit_price")).toDouble();
            line.taxRate = m.value(QStringLiteral("tax_rate")).toDouble();
            line.lineTotal = m.value(QStringLiteral("line_total")).toDouble();
            line.amount = m.value(QStringLiteral("amount")).toDouble();
            chosen << line;
            choices << RefundLineChoice{line.id, line.quantity};
        }
        // Stays empty for a document without a job. pickRestock then has nothing to offer and
        // returns an empty map, and the refund goes on without a stock question.
        std::optional<Job> job;
        const QString jobId = textOrEmpty(document.jobId);
        if (!jobId.isEmpty()) {
            QCoro::Task<std::optional<Job>> reading = deps_.jobs.getJob(jobId);
            job = co_await std::move(reading);
            if (!screen) co_return;
        }
        const QMap<QString, qint64> suggested =
            suggestRestockQuantities(choices, document.lineItems, job ? job->usedItems : QList<JobUsedItem>{},
                                     deps_.invoices.settings().decimalPlaces());
        QCoro::Task<std::optional<QMap<QString, qint64>>> restocking = pickRestock(job, suggested);
        const std::optional<QMap<QString, qint64>> restock = co_await std::move(restocking);
        // An empty optional means the question was closed and ends the refund, while an empty map
        // means nothing goes back to stock and lets it continue.
        if (!restock || !screen) co_return;
        QCoro::Task<std::optional<QString>> picking = pickRefundMethodFor(document);
        const std::optional<QString> method = co_await std::move(picking);
        if (!method || !screen) co_return;
        QCoro::Task<QString> writing = flow.createRefund(chosen, note, document, method, *restock);
        const QString number = co_await std::move(writing);
        if (!screen) co_return;
        toastText(false, translateArgs(QStringLiteral("invoices.credit_note_created"), {number}));
        QCoro::Task<void> reload = loadInvoice();
        co_await std::move(reload);
    } catch (...) {
        debugLog(kTag + QStringLiteral("refund error: ") + errorText(std::current_exception()));
        // The text from refundErrorText goes through toast(), which translates it, so it has to be
        // a translation key and not a finished message.
        if (screen) toast(true, refundErrorText(std::current_exception()));
    }
}

// Turns the eligibility into a question or a refusal. True comes back solely for a refund that can
// be made here and was confirmed; the other cases explain why not, some with an offer to go to the
// right page.
QCoro::Task<bool> InvoiceDetailState::confirmEligibility(RefundEligibility eligibility) {
    QPointer<QWidget> screen = screen_;
    if (!document_) co_return false;
    // The questions below may stay open while a reload replaces document_. The copy keeps the
    // links pointing at the document the question was about.
    const Invoice document = *document_;
    switch (eligibility) {
    case RefundEligibility::job:
    case RefundEligibility::documentOnly: {
        QCoro::Task<bool> asked = ask({tx("invoices.refund_confirm_title"),
                                       eligibility == RefundEligibility::job ? tx("invoices.refund_confirm_body")
                                                                             : tx("invoices.refund_document_only"),
                                       tx("invoices.refund_action"), true, false});
        co_return co_await std::move(asked);
    }
    case RefundEligibility::posOrigin:
    case RefundEligibility::posConverted: {
        QCoro::Task<bool> asked =
            ask({tx("invoices.refund_action"), tx("invoices.refund_pos_origin"), tx("invoices.go_to_pos_history")});
        if (!co_await std::move(asked) || !screen) co_return false;
        QCoro::Task<QString> resolving = deps_.invoices.posSearchNumber(document);
        const QString number = co_await std::move(resolving);
        if (screen && deps_.go)
            deps_.go(QStringLiteral("/pos/history?q=") + QString::fromUtf8(QUrl::toPercentEncoding(number)));
        co_return false;
    }
    case RefundEligibility::jobNotCompleted: {
        QCoro::Task<bool> asked =
            ask({tx("invoices.refund_action"), tx("invoices.refund_job_not_done"), tx("invoices.go_to_job")});
        if (co_await std::move(asked) && screen && deps_.go)
            deps_.go(QStringLiteral("/jobs/") + textOrEmpty(document.jobId));
        co_return false;
    }
    case RefundEligibility::alreadyRefunded: toast(true, QStringLiteral("invoices.refund_already")); co_return false;
    case RefundEligibility::notPayable: toast(true, QStringLiteral("invoices.refund_not_payable")); co_return false;
    }
    // Reached by a value that matches no case above, and refuses the refund.
    co_return false;
}

// Builds the list of the job's items that can return to stock and lets the user set the
// quantities. Items without an id, with nothing used, or no longer found in the inventory are left
// out.
QCoro::Task<std::optional<QMap<QString, qint64>>> InvoiceDetailState::pickRestock(std::optional<Job> job,
                                                                                  QMap<QString, qint64> suggested) {
    QPointer<QWidget> screen = screen_;
    QList<JobUsedItem> offered;
    if (job) {
        const InventoryRepo inventory(deps_.jobs.deps());
        // Taken by value on purpose: the quantity is lowered below, and the job's own list must
        // keep what was really used.
        for (JobUsedItem item : job->usedItems) {
            if (item.id.isEmpty() || item.quantity <= 0) continue;
            QCoro::Task<std::optional<InventoryItem>> reading = inventory.getItemById(item.id);
            if (!co_await std::move(reading)) continue;
            // The suggestion can lower the offer but not raise it. With 5 used, a suggestion of 2
            // offers 2 and one of 8 still offers 5; a suggestion of 0 drops the item below. An
            // item without a suggestion is offered with its full used quantity.
            if (!suggested.isEmpty() && suggested.contains(item.id))
                item.quantity = std::min(item.quantity, suggested.value(item.id));
            if (item.quantity > 0) offered << item;
        }
    }
    if (offered.isEmpty()) co_return QMap<QString, qint64>{};
    // Tested after the reads and before deps_ is used again. The loop above works on the
    // parameters and a local repository.
    if (!screen) co_return std::nullopt;
    QCoro::Task<std::optional<QMap<QString, qint64>>> asking =
        deps_.refund.chooseRestock ? deps_.refund.chooseRestock(screen, offered) : pickRefundLines(screen, offered);
    co_return co_await std::move(asking);
}

// Asks how the money goes back, starting from the document's payment method. If the job has
// provider payments, their total is added as a note; when that total cannot be read, the question
// is asked without the note.
QCoro::Task<std::optional<QString>> InvoiceDetailState::pickRefundMethodFor(Invoice document) {
    QPointer<QWidget> screen = screen_;
    QString note;
    const QString jobId = textOrEmpty(document.jobId);
    if (!jobId.isEmpty()) {
        try {
            const PaymentRepo paymentRepo = payments();
            QCoro::Task<double> summing = paymentRepo.providerPaymentTotal(jobId);
            const double provider = co_await std::move(summing);
            if (provider > 0)
                note = translateArgs(QStringLiteral("invoices.refund_provider_note"), {formatAmount(provider)});
        } catch (...) {
            debugLog(QStringLiteral("[RefundFlow] sağlayıcı tutarı okunamadı: ") + errorText(std::current_exception()));
        }
    }
    if (!screen) co_return std::nullopt;
    QCoro::Task<std::optional<QString>> asking = deps_.refund.chooseMethod
                                                     ? deps_.refund.chooseMethod(screen, document.paymentMethod, note)
                                                     : pickRefundMethod(screen, document.paymentMethod, note);
    co_return co_await std::move(asking);
}

// Precondition: the document held is the credit note to be undone; it is passed on without a test
// of its type. The question cannot be dismissed without an answer, and the page closes once the
// undo is done.
QCoro::Task<void> InvoiceDetailState::undoRefund() {
    QPointer<QWidget> screen = screen_;
    if (!document_) co_return;
    const Invoice credit = *document_;
    QCoro::Task<bool> asked =
        ask({tx("invoices.refund_undo"), tx("invoices.refund_undo_confirm"), tx("invoices.refund_undo"), true, false});
    if (!co_await std::move(asked) || !screen) co_return;
    // Announced before the undo begins, as in confirmDelete, because this page shows the very
    // record the undo works on.
    if (hooks_.markDeleteStarted) hooks_.markDeleteStarted();
    try {
        InvoiceRepo invoices = deps_.invoices;
        JobRepo jobs = deps_.jobs;
        RefundFlow flow(&invoices, &jobs);
        QCoro::Task<void> undoing = flow.undoRefund(credit);
        co_await std::move(undoing);
        if (!screen) co_return;
        toast(false, QStringLiteral("invoices.refund_undone"));
        if (hooks_.close) hooks_.close();
    } catch (...) {
        failed(screen, QStringLiteral("undo refund error: "));
    }
}

}  // namespace qw
