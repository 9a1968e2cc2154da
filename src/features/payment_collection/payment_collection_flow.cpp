// The collection road of a job: from the collect button to the money recorded, the
// outcome shown and the invoice offered.
#include "core/async.h"
#include "core/errors.h"
#include "core/invoice_doc_strings.h"
#include "core/log.h"
#include "core/money.h"
#include "core/timestamps.h"
#include "core/translations.h"
#include "data/queries/invoices_dao.h"
#include "features/documents/invoice_pdf.h"
#include "features/invoices/invoice_repo.h"
#include "features/payment_collection/payment_collection.h"
#include "features/payment_collection/payment_flow_ui.h"
#include "features/payments/card_route.h"
#include "features/payments/payment_gate.h"
#include "features/payments/payment_inflight.h"
#include "features/payments/payment_rules.h"
#include "features/payments/sumup_provider.h"
#include "features/payments/terminal/terminal_texts.h"
#include "features/records/job_row.h"
#include "platform/printing/printer_service.h"
#include "settings/settings_service.h"

#include <QDateTime>
#include <QSet>

namespace qw {

namespace {

QString tx(const char* key) { return translate(QString::fromLatin1(key)); }

// A missing key, a null and a number stored as text all read as 0, so a job map without a usable
// price goes on with a price of 0 instead of throwing.
double numberOf(const Json& map, const char* key) {
    const auto it = map.find(key);
    if (it == map.end() || !it->is_number()) return 0;
    return it->get<double>();
}

// A missing key or a value that is not a string gives an empty string. For the job id the callers
// take that as "no job" and stop.
QString textOf(const Json& map, const char* key) {
    const auto it = map.find(key);
    if (it == map.end() || !it->is_string()) return QString();
    return QString::fromStdString(it->get<std::string>());
}

// The QPointer turns null when the widget is destroyed, which can happen during any co_await. An
// answer holds only until the next wait, so it is asked again after each one before the screen is
// used.
bool alive(const QPointer<QWidget>& screen) { return !screen.isNull(); }

PaymentFlowUi& ui() { return PaymentFlowUi::instance(); }

// A null provider counts as not a terminal. collectForJob relies on that: with no provider chosen
// it still reads the affiliate key it needs to build the fallback provider.
bool isTerminal(const PaymentProvider* provider) { return provider && isTerminalProviderKey(provider->providerKey()); }

// Whether a job that the summary shows paid in full still waits to be closed; a missing
// job or any failure counts as closed.
QCoro::Task<bool> jobLeftOpen(JobRepo jobs, QString jobId) {
    try {
        QCoro::Task<std::optional<Job>> reading = jobs.getJob(jobId);
        const std::optional<Job> job = co_await std::move(reading);
        // A job that is not found gives false, and the status is compared in upper case, so "done"
        // and "DONE" both count as closed.
        co_return job && job->status.toUpper() != QLatin1String("DONE");
    } catch (const std::exception&) {
        co_return false;
    }
}

// The repository is held by reference across the wait, so the caller must keep it alive until the
// task ends. The callers in this file await the task at once and own the repository in their own
// frame.
QCoro::Task<std::optional<InvoicesTableData>> jobInvoice(const PaymentRepo& repository, QString jobId) {
    const std::optional<QString> userId = repository.currentUserId();
    // With nobody signed in the answer is the same as for a job without an invoice, so callers
    // need no separate case.
    if (!userId) co_return std::nullopt;
    QCoro::Task<std::optional<InvoicesTableData>> reading =
        repository.database().dao<InvoicesDao>().primaryInvoiceForJob(*userId, jobId);
    co_return co_await std::move(reading);
}

// Pending rows first: true when the road may go on (nothing pending, or the user wants to
// charge again); false when the pending rows paid the job or the user declined.
QCoro::Task<bool> resolvePendingFirst(PaymentCollection collection, QPointer<QWidget> screen, QString jobId,
                                      double price, std::function<void()> onComplete, QString confirmKey) {
    // This refers into the by-value `collection` parameter, which lives in the coroutine frame, so
    // it stays valid across the waits below.
    const PaymentRepo& repository = collection.repository();
    const int decimals = repository.settings().decimalPlaces();
    QCoro::Task<JobPaymentSummary> summing = repository.summaryForJob(decimals, jobId, price);
    JobPaymentSummary summary = co_await std::move(summing);
    if (summary.pending <= 0) co_return true;
    QCoro::Task<PendingResolution> resolving = collection.resolvePendingPayments();
    co_await std::move(resolving);
    // The sums are read again because the provider check may have settled rows. With a price of
    // 100 and 100 pending, a confirmed row leaves 0 remaining and the road ends; if 40 is
    // confirmed and nothing stays pending, 60 remains and the road goes on.
    QCoro::Task<JobPaymentSummary> again = repository.summaryForJob(decimals, jobId, price);
    summary = co_await std::move(again);
    if (summary.remaining() <= 0) {
        // The job is paid, so the stored marker of the attempt is removed before the caller is
        // told. The message falls back to the root window when the starting screen is gone.
        clearPaymentInflight(repository.settings().preferencesStore());
        if (onComplete) onComplete();
        if (QWidget* where = screen ? screen.data() : ui().root())
            ui().successToast(where, tx("payments.sumup_succeeded"));
        co_return false;
    }
    if (summary.pending <= 0) co_return true;
    QWidget* where = screen ? screen.data() : ui().root();
    // Without a window nobody can accept the risk of a second charge, so the road stops rather
    // than charging again.
    if (!where) co_return false;
    // Some pending row is still undecided and might yet turn out paid, so a new charge needs the
    // user's explicit yes. The confirm label comes from the caller: collect on the first road,
    // retry after a failed attempt.
    PaymentQuestion q;
    q.title = tx("payments.collect_title");
    q.message = tx("payments.retry_double_charge");
    q.confirmLabel = translate(confirmKey);
    QCoro::Task<bool> asking = ui().ask(where, q);
    co_return co_await std::move(asking);
}

}  // namespace

QCoro::Task<void> PaymentCollection::printCardSlip(PaymentRepo repository, QString ourRef) {
    // Two roads may confirm the same attempt (its card result and a pending check meeting):
    // the first to ask prints.
    static QSet<QString> printed;
    QCoro::Task<QStringList> reading = repository.cardSlip(ourRef);
    const QStringList lines = co_await std::move(reading);
    // An attempt without a stored slip leaves before its key is noted, so a later call that does
    // find lines can still print.
    if (lines.isEmpty()) co_return;
    // The user id is part of the key, so the same reference under two accounts is tracked
    // separately.
    const QString key = repository.currentUserId().value_or(QString()) + QLatin1Char('/') + ourRef;
    if (printed.contains(key)) co_return;
    // The key is noted before the next wait, with no wait between the check and this line, so a
    // second road cannot slip in between. It also means that a print that fails is not tried again
    // in this run.
    printed.insert(key);
    QCoro::Task<QByteArray> building = InvoicePdf::buildCardSlip(lines, repository.settings().invoiceSettings());
    const QByteArray pdf = co_await std::move(building);
    QCoro::Task<std::optional<PrintOutcome>> printing = PrinterService::instance().printReceipt(pdf);
    const std::optional<PrintOutcome> outcome = co_await std::move(printing);
    if (!outcome || *outcome == PrintOutcome::ulasilamadi)
        debugLog(QStringLiteral("[PaymentFlow] card slip not printed (") +
                 (outcome ? toString(*outcome) : QStringLiteral("no receipt printer")) + QStringLiteral("): ") +
                 ourRef);
}

PaymentReturnSubscription& jobFlowSubscription() {
    // One object for the whole process, created on first use. The function returns a reference, so
    // assigning to the result replaces the subscription for every user of it.
    static PaymentReturnSubscription subscription;
    return subscription;
}

QCoro::Task<bool> PaymentCollection::checkInvoiceAmount(QPointer<QWidget> screen, Json job, QString jobId,
                                                        PaymentRepo repository) {
    try {
        // Refunds are added back because the invoice was compared against the full job amount: a
        // price of 80 with 20 refunded gives 100, which matches an invoice total of 100 and raises
        // no question.
        const double jobAmount = numberOf(job, "price") + numberOf(job, "refunded_amount");
        QCoro::Task<std::optional<InvoicesTableData>> reading = jobInvoice(repository, jobId);
        const std::optional<InvoicesTableData> invoice = co_await std::move(reading);
        if (!invoice || invoice->status.toLower() == QLatin1String("cancelled")) co_return true;
        if (!amountsDiffer(repository.settings().decimalPlaces(), invoice->total, jobAmount)) co_return true;
        // The amounts differ and there is no screen left to ask on, so the answer is no and the
        // collection stops.
        if (!alive(screen)) co_return false;
        QCoro::Task<bool> asking = ui().invoiceAmountDiffers(screen, invoice->total, jobAmount);
        const bool yes = co_await std::move(asking);
        // A yes counts only while the screen still exists, since the next steps of the road show
        // their windows on it.
        co_return yes&& alive(screen);
    } catch (const std::exception& e) {
        debugLog(QString::fromUtf8("[PaymentFlow] iş faturası okunamadı: ") + errorText(e));
        // The comparison is a courtesy to the user. An invoice that cannot be read must not keep
        // the job from being paid, so the road goes on.
        co_return true;
    }
}

QCoro::Task<void> PaymentCollection::collectForJob(QPointer<QWidget> screen, Json job, JobRepo jobs,
                                                   PaymentOrigin origin, std::optional<PaymentRepo> givenRepository,
                                                   int attempt, std::function<void()> onComplete) {
    const QString jobId = textOf(job, "id");
    if (jobId.isEmpty()) co_return;
    const PaymentRepo repository = givenRepository ? *givenRepository : jobs.payments();
    // Asked on the first attempt only. A retry comes in with attempt 1 or higher, after the user
    // has already answered this question.
    if (attempt == 0) {
        QCoro::Task<bool> checking = checkInvoiceAmount(screen, job, jobId, repository);
        if (!co_await std::move(checking)) co_return;
        if (!alive(screen)) co_return;
    }
    // The job is started before any money is taken. If the change of status fails, the road ends
    // here with no payment row written and no provider started.
    if (textOf(job, "status").toUpper() == QLatin1String("PENDING")) {
        try {
            QCoro::Task<void> starting = jobs.changeStatus(jobId, QStringLiteral("ACTIVE"));
            co_await std::move(starting);
            // The local copy must follow the stored status, because this map travels through
            // CollectRoad to the outcome and back into collectForJob on a retry. Left at
            // "PENDING", it would make the retry change the status a second time.
            job["status"] = "ACTIVE";
        } catch (const InsufficientStockException& e) {
            if (alive(screen))
                ui().errorToast(screen,
                                translateArgs(QStringLiteral("jobs.insufficient_stock_warning"), {e.message()}));
            co_return;
        } catch (const std::exception& e) {
            debugLog(QStringLiteral("[PaymentFlow] PENDING->ACTIVE basarisiz: ") + errorText(e));
            if (alive(screen)) ui().errorToast(screen, tx("common.error"));
            co_return;
        }
        if (!alive(screen)) co_return;
    }
    const QString storedTitle = textOf(job, "title");
    std::optional<QString> title;
    try {
        // The title goes to the provider with the card request, so it is put in the invoice
        // language. If that fails, the label without a translator is used and the payment
        // continues.
        title = jobTitleLabel(storedTitle, jobTitleTranslator(repository.settings().invoiceLanguage()));
    } catch (const std::exception& e) {
        debugLog(QString::fromUtf8("[PaymentFlow] belge dili başlığı çözülemedi: ") + errorText(e));
        title = jobTitleLabel(storedTitle);
    }
    const double price = numberOf(job, "price");
    const QString currency = repository.settings().currencyCode();
    const int decimals = repository.settings().decimalPlaces();
    QCoro::Task<JobPaymentSummary> summing = repository.summaryForJob(decimals, jobId, price);
    JobPaymentSummary summary = co_await std::move(summing);

    QCoro::Task<std::optional<CardProviderChoice>> choosing =
        resolveCardProvider(TerminalYuzey::isEkrani, false, repository);
    const std::optional<CardProviderChoice> choice = co_await std::move(choosing);
    std::shared_ptr<PaymentProvider> provider = choice ? choice->provider : nullptr;
    // The card terminal needs no affiliate key: it is read only for the card-reader app.
    QString affiliateKey;
    if (!isTerminal(provider.get())) {
        QCoro::Task<std::optional<QString>> keying = PaymentGate::instance().affiliateKey();
        affiliateKey = (co_await std::move(keying)).value_or(QString());
    }
    // When no provider was chosen, one is built from the key just read, which may be empty. The
    // card branch further down checks for the empty key again before it starts anything.
    if (!provider) provider = std::make_shared<SumUpProvider>(affiliateKey, repository);
    if (!alive(screen)) co_return;

    QCoro::Task<std::optional<PaymentBlockReason>> gating =
        PaymentGate::instance().cardBlockReason(currency, repository, summary.remaining());
    const std::optional<PaymentBlockReason> blocked = co_await std::move(gating);
    if (!alive(screen)) co_return;
    // This reason ends the road silently; the other reasons of the general gate are explained in a
    // box with just an OK button, and then the road ends too.
    if (blocked == PaymentBlockReason::invalidAmount) co_return;
    if (blocked) {
        PaymentQuestion q;
        q.title = tx("payments.collect_title");
        q.message = paymentBlockMessage(*blocked);
        q.confirmLabel = tx("common.ok");
        q.showCancel = false;
        QCoro::Task<bool> telling = ui().ask(screen, q);
        co_await std::move(telling);
        co_return;
    }
    // Unlike the general gate above, a block by the chosen provider does not stop the road. It is
    // handed to the collect sheet as its reason and message.
    QCoro::Task<std::optional<PaymentBlockReason>> ownGate = provider->blockReason(currency, summary.remaining());
    const std::optional<PaymentBlockReason> providerBlock = co_await std::move(ownGate);
    if (!alive(screen)) co_return;

    PaymentCollection collection(provider, repository, jobs);
    QCoro::Task<bool> pendingFirst =
        resolvePendingFirst(collection, screen, jobId, price, onComplete, QStringLiteral("payments.collect_button"));
    if (!co_await std::move(pendingFirst)) co_return;
    if (!alive(screen)) co_return;
    // Pending rows may have been confirmed a moment ago, so the sheet must get fresh figures: with
    // a price of 100 and 40 just confirmed it offers 60, not 100.
    QCoro::Task<JobPaymentSummary> reread = repository.summaryForJob(decimals, jobId, price);
    summary = co_await std::move(reread);
    if (!alive(screen)) co_return;

    CollectSheetRequest request;
    request.blockReason = providerBlock;
    if (providerBlock) request.blockMessage = paymentBlockMessage(*providerBlock);
    request.remaining = summary.remaining();
    QCoro::Task<std::optional<CollectChoice>> asking = ui().collectSheet(screen, request);
    const std::optional<CollectChoice> picked = co_await std::move(asking);
    // Closing the sheet without a choice ends the road before a new payment row is written.
    if (!picked) co_return;
    const CollectChoice choiceMade = *picked;
    QWidget* toastHost = nullptr;  // looked up again after each wait
    // From here on a closed screen no longer stops the road, as the user has already decided.
    // Messages are simply skipped, and the widget is looked up anew each time because it may have
    // gone during a wait.
    auto host = [&]() -> QWidget* { return toastHost = screen ? screen.data() : nullptr; };

    // The part taken by hand comes first, and it needs both an amount above 0 and a method. For a
    // split of 30 by hand and 70 by card, the 30 is recorded here and the card attempt below is
    // started for 70.
    if (choiceMade.manualAmount.value_or(0) > 0 && choiceMade.manualMethod) {
        try {
            QCoro::Task<void> recording =
                collection.recordManualPayment(currency, jobId, *choiceMade.manualMethod, *choiceMade.manualAmount);
            co_await std::move(recording);
            // The caller is told as soon as the manual part is stored. In a split payment it can
            // be called again when the card outcome is handled.
            if (onComplete) onComplete();
        } catch (const std::exception& e) {
            debugLog(QStringLiteral("[PaymentFlow] elle kayıt yazılamadı: ") + errorText(e));
            if (host()) ui().errorToast(toastHost, tx("payments.record_failed"));
            // If the manual part could not be stored, the card part is not started either, so the
            // user can repeat the whole choice.
            co_return;
        }
    }

    if (choiceMade.cardAmount > 0) {
        // The card-reader app cannot be used without its key, while a terminal does not need one.
        // A manual part stored above stays recorded.
        if (!isTerminal(provider.get()) && affiliateKey.isEmpty()) {
            if (host()) ui().errorToast(toastHost, tx("common.error"));
            co_return;
        }
        CardStartResult started;
        try {
            QCoro::Task<CardStartResult> starting =
                collection.startCardReaderPayment(attempt, currency, origin, title, choiceMade.cardAmount, jobId);
            started = co_await std::move(starting);
        } catch (const std::exception& e) {
            debugLog(QStringLiteral("[PaymentFlow] tahsilat başlatılamadı: ") + errorText(e));
            if (host()) ui().errorToast(toastHost, tx("payments.err_generic"));
            co_return;
        }
        // startCardReaderPayment has already failed the row and removed the marker by now, so only
        // the message is left to do.
        if (!started.launched) {
            if (host()) ui().errorToast(toastHost, tx("payments.app_not_installed"));
            co_return;
        }
        if (host()) ui().showTerminalProgress(toastHost, provider.get());
        // The older road's subscription is cancelled before the new one takes its place, so a late
        // result cannot run the older callback beside this one.
        jobFlowSubscription().cancel();
        CollectRoad road{job, origin, attempt, onComplete};
        const double attemptAmount = choiceMade.cardAmount;
        // The callback captures copies, as this coroutine will have returned when the result
        // arrives. The copied collection shares ownership of the provider and so keeps it alive
        // until then.
        jobFlowSubscription() = listenForPaymentReturn(
            started.ourRef, provider->providerKey(), [collection, started, attemptAmount, road](PaymentReturnMap map) {
                // The inner lambda captures nothing and takes its data as parameters, because
                // parameters are kept in the coroutine frame while captures would die with the
                // lambda object at the first suspension.
                detach(
                    [](PaymentCollection c, PaymentReturnMap m, CardStartResult s, double a,
                       CollectRoad r) -> QCoro::Task<void> {
                        QCoro::Task<void> handling = c.onCardReturn(std::move(m), std::move(s), a, std::move(r));
                        co_await std::move(handling);
                    }(collection, std::move(map), started, attemptAmount, road),
                    nullptr, QStringLiteral("[PaymentFlow]"));
            });
        // The card result is handled in onCardReturn. The summary, message and invoice offer below
        // belong to a choice without a card part.
        co_return;
    }

    QCoro::Task<JobPaymentSummary> after = repository.summaryForJob(decimals, jobId, price);
    summary = co_await std::move(after);
    bool leftOpen = false;
    // Closing a job never throws, so a failure there would go unnoticed. A fully paid job that is
    // still open is therefore looked up here and reported instead of the usual success message.
    if (summary.isFullyPaid()) {
        QCoro::Task<bool> looking = jobLeftOpen(jobs, jobId);
        leftOpen = co_await std::move(looking);
    }
    if (host()) {
        if (leftOpen)
            ui().errorToast(toastHost, tx("payments.job_not_closed"));
        else
            ui().successToast(toastHost, tx("payments.recorded"));
    }
    QCoro::Task<void> offering = offerMarkInvoicePaid(screen, jobId, repository, jobs, choiceMade.manualMethod, price);
    co_await std::move(offering);
}

QCoro::Task<CardStartResult>
PaymentCollection::startCardReaderPayment(int attempt, QString currency, PaymentOrigin origin,
                                          std::optional<QString> title, double amount, std::optional<QString> jobId,
                                          std::optional<QString> invoiceId, std::optional<QString> note) {
    const bool hasJob = jobId && !jobId->isEmpty();
    const bool hasInvoice = invoiceId && !invoiceId->isEmpty();
    // The job wins over the invoice when both ids are given: the reference, the row and the marker
    // then carry the job alone. An id that is an empty string counts as not given.
    const QString ownerId = hasJob ? *jobId : hasInvoice ? *invoiceId : QString();
    // The attempt number and the current time in milliseconds go into the reference, so a retry
    // for the same job can be told apart from the attempt before it.
    const QString ourRef = buildPaymentReference(attempt, ownerId, QDateTime::currentMSecsSinceEpoch());
    RecordPaymentOptions o;
    if (hasJob) o.jobId = jobId;
    if (hasInvoice && !hasJob) o.invoiceId = invoiceId;
    o.ourRef = ourRef;
    o.provider = provider_->providerKey();
    o.note = std::move(note);
    // The pending row is written before the provider is started. If the app ends during the
    // payment, the row and its reference are still there for resolvePendingPayments to ask about;
    // if writing throws, no charge has begun.
    QCoro::Task<QString> recording =
        repository_.recordPayment(currency, PaymentMethod::card, PaymentStatus::pending, amount, o);
    const QString paymentId = co_await std::move(recording);
    // The marker is stored before the start as well, because control may pass to another app once
    // the provider is launched.
    savePaymentInflight(hasJob ? std::nullopt : invoiceId, hasJob ? jobId : std::nullopt, origin, ourRef, paymentId,
                        provider_->providerKey(), repository_.settings().preferencesStore());
    CardReaderRequest request;
    request.amount = amount;
    request.currency = currency;
    request.ourRef = ourRef;
    request.decimals = decimals();
    request.ownerId = ownerId;
    request.originName = memberName(origin);
    request.title = std::move(title);
    QCoro::Task<bool> launching = provider_->start(request);
    const bool launched = co_await std::move(launching);
    // A refused start undoes both preparations: the row becomes failed, so it does not trigger the
    // double charge question later, and the marker is cleared.
    if (!launched) {
        QCoro::Task<void> failing = repository_.settlePayment(paymentId, PaymentStatus::failed);
        co_await std::move(failing);
        clearPaymentInflight(repository_.settings().preferencesStore());
    }
    co_return CardStartResult{ourRef, paymentId, launched};
}

QCoro::Task<void> PaymentCollection::onCardReturn(PaymentReturnMap result, CardStartResult started,
                                                  double attemptAmount, CollectRoad road) {
    jobFlowSubscription().cancel();
    ui().closeTerminalProgress();
    // The returned map does not decide the outcome by itself; the verdict comes from the check
    // with the provider. This has to finish before presentOutcome reads the sums, so that a
    // confirmed payment is already counted there.
    QCoro::Task<PaymentResult> verifying = verifyReturn(started.ourRef, result, started.paymentId);
    const PaymentResult verdict = co_await std::move(verifying);
    const bool terminal = isTerminal(provider_.get());
    // A job's or an invoice's payment has no sale receipt to carry the terminal's slip.
    if (verdict == PaymentResult::success && terminal)
        detach(printCardSlip(repository_, started.ourRef), nullptr, QStringLiteral("[PaymentFlow]"));
    OutcomeDetails details;
    details.terminalUnreachable = isTerminalUnreachable(result);
    details.probeAction = terminalProbeAction(provider_.get());
    details.errorText = terminalResultText(result);
    // The two kinds of provider report failures differently, so the terminal's key is read from
    // the result map and the reader's from the cause in the parsed return.
    details.errorKey =
        terminal ? terminalFailureKey(result) : cardReaderErrorKey(provider_->parseReturn(result).failureCause);
    details.attempt = road.attempt;
    details.onComplete = road.onComplete;
    // The verdict becomes two flags: success sets the first, unknown sets the pending one, and
    // cancelled or failed leaves both false. The collection is passed by value, so the coroutine
    // works on its own copy.
    QCoro::Task<void> presenting =
        presentOutcome(road.job, jobs_, road.origin, started.paymentId, repository_, *this, attemptAmount,
                       verdict == PaymentResult::success, terminal, verdict == PaymentResult::unknown, details);
    co_await std::move(presenting);
}

QCoro::Task<void> PaymentCollection::presentOutcome(Json job, JobRepo jobs, PaymentOrigin origin, QString paymentId,
                                                    PaymentRepo repository, PaymentCollection collection,
                                                    double attemptAmount, bool succeeded, bool isTerminal,
                                                    bool isPending, OutcomeDetails details) {
    const QString jobId = textOf(job, "id");
    if (jobId.isEmpty()) co_return;
    const double price = numberOf(job, "price");
    const QString currency = repository.settings().currencyCode();
    const int decimals = repository.settings().decimalPlaces();
    QCoro::Task<JobPaymentSummary> summing = repository.summaryForJob(decimals, jobId, price);
    const JobPaymentSummary summary = co_await std::move(summing);
    bool jobNotClosed = false;
    // Checked only when this attempt succeeded and the job is covered. After a part payment, such
    // as 40 of 100, an open job is expected and needs no notice.
    if (succeeded && summary.isFullyPaid()) {
        QCoro::Task<bool> looking = jobLeftOpen(jobs, jobId);
        jobNotClosed = co_await std::move(looking);
    }
    // The outcome is shown over the root window because the screen that started the payment may be
    // gone. It is held in a QPointer as it must survive several waits too.
    QPointer<QWidget> root(ui().root());
    if (!root) co_return;
    bool invoiceExists = false;
    // A failed read leaves the flag false and is logged, so the user still gets to see how the
    // payment ended.
    try {
        QCoro::Task<std::optional<InvoicesTableData>> reading = jobInvoice(repository, jobId);
        invoiceExists = (co_await std::move(reading)).has_value();
    } catch (const std::exception& e) {
        debugLog(QString::fromUtf8("[PaymentFlow] fatura okunamadı: ") + errorText(e));
    }
    if (!root) co_return;
    OutcomeSheetRequest request;
    request.succeeded = succeeded;
    request.isTerminal = isTerminal;
    request.isPending = isPending;
    request.paid = summary.confirmed;
    request.attempt = attemptAmount;
    request.total = price;
    request.jobNotClosed = jobNotClosed;
    request.probeAction = details.probeAction;
    request.terminalUnreachable = details.terminalUnreachable;
    request.errorText = details.errorText;
    request.errorKey = details.errorKey;
    request.invoiceExists = invoiceExists;
    QCoro::Task<std::optional<PaymentOutcomeResult>> showing = ui().outcomeSheet(root, request);
    const std::optional<PaymentOutcomeResult> outcome = co_await std::move(showing);
    if (!outcome) {
        // Closing the success page leaves nothing to apply, but the card payment is in:
        // the invoice it pays is offered all the same.
        if (succeeded && root) {
            if (details.onComplete) details.onComplete();
            QCoro::Task<void> offering =
                offerMarkInvoicePaid(root, jobId, repository, jobs, PaymentMethod::card, price);
            co_await std::move(offering);
        }
        co_return;
    }
    // The rows and the job are settled before onComplete runs, so a caller that reloads its data
    // there sees the new state.
    QCoro::Task<void> applying = collection.applyOutcome(currency, jobId, paymentId, *outcome);
    co_await std::move(applying);
    if (details.onComplete) details.onComplete();
    if (!root) co_return;
    // Without a method in the outcome the payment counts as card, as this road began with a card
    // attempt.
    QCoro::Task<void> offering =
        offerMarkInvoicePaid(root, jobId, repository, jobs, outcome->method.value_or(PaymentMethod::card), price);
    co_await std::move(offering);
    if (!root) co_return;
    switch (outcome->action) {
    case PaymentOutcomeAction::paymentLinkSent: ui().successToast(root, tx("payments.link_saved")); break;
    case PaymentOutcomeAction::createInvoice: {
        QCoro::Task<void> creating = ui().createInvoice(root, job);
        co_await std::move(creating);
        if (details.onComplete) details.onComplete();
        break;
    }
    case PaymentOutcomeAction::retry: {
        // The attempt being retried may still be pending with the provider, so it is asked about
        // first. If it turns out to have paid the job, the retry ends here without a second
        // charge.
        QCoro::Task<bool> pendingFirst =
            resolvePendingFirst(collection, root, jobId, price, details.onComplete, QStringLiteral("payments.retry"));
        if (!co_await std::move(pendingFirst)) co_return;
        if (!root) co_return;
        // The retry runs the whole road again with the root as its screen. Attempt 0 becomes 1,
        // which skips the invoice question and goes into the new payment reference.
        QCoro::Task<void> again =
            collectForJob(root, job, jobs, origin, repository, details.attempt + 1, details.onComplete);
        co_await std::move(again);
        break;
    }
    default: break;
    }
}

QCoro::Task<void> PaymentCollection::applyOutcome(QString currency, QString jobId, QString paymentId,
                                                  PaymentOutcomeResult result) {
    // The plan holds the decisions and this method carries them out in a fixed order: link code,
    // provider row, history, manual parts, closing the job.
    const OutcomePlan plan = OutcomePlan::forResult(result);
    if (plan.linkCode) {
        QCoro::Task<void> marking = markPendingWithReference(paymentId, *plan.linkCode);
        co_await std::move(marking);
    }
    if (plan.confirmProviderRow) {
        QCoro::Task<void> settling = repository_.settlePayment(paymentId, PaymentStatus::confirmed);
        co_await std::move(settling);
    } else {
        logProviderRowLeft(paymentId);
    }
    // Written after the row has been settled, because the history entry describes the row's final
    // status and a pending row has none to describe.
    if (plan.writeHistory) {
        QCoro::Task<void> writing = writePaymentHistory(paymentId);
        co_await std::move(writing);
    }
    // Each part is a payment of its own with its own row and history entry, so 30 by one method
    // and 20 by another become two records.
    for (const auto& [amount, method] : plan.manualParts) {
        QCoro::Task<void> recording = recordManualPayment(currency, jobId, method, amount);
        co_await std::move(recording);
    }
    // Closing comes last so that it counts everything settled above. With a price of 100, a card
    // row of 70 and a manual part of 30 cover it only together.
    if (plan.runFollowUps) {
        QCoro::Task<void> closing = closeJobIfPaid(jobId);
        co_await std::move(closing);
    }
}

QCoro::Task<void> PaymentCollection::offerMarkInvoicePaid(QPointer<QWidget> screen, QString jobId,
                                                          PaymentRepo repository, JobRepo jobs,
                                                          std::optional<PaymentMethod> method, double jobTotal) {
    try {
        QCoro::Task<std::optional<InvoicesTableData>> reading = jobInvoice(repository, jobId);
        const std::optional<InvoicesTableData> invoice = co_await std::move(reading);
        if (!invoice) co_return;
        const QString status = invoice->status.toLower();
        // A paid or cancelled invoice has nothing left to mark, and a draft is not offered either.
        if (status == QLatin1String("paid") || status == QLatin1String("cancelled") || status == QLatin1String("draft"))
            co_return;
        QCoro::Task<JobPaymentSummary> summing =
            repository.summaryForJob(repository.settings().decimalPlaces(), jobId, jobTotal);
        const JobPaymentSummary summary = co_await std::move(summing);
        // The tolerance absorbs rounding in the sums. If the half unit is 0.005, an invoice of
        // 100.00 is covered by 99.996 but not by 99.99. Written as a negated comparison, it also
        // stops when a value is not a number.
        if (!(invoice->total <= summary.confirmed + summary.halfMinorUnit())) co_return;
        if (!alive(screen)) co_return;
        PaymentQuestion q;
        q.title = tx("payments.mark_invoice_paid_title");
        q.message = translateArgs(QStringLiteral("payments.mark_invoice_paid_confirm"), {invoice->invoiceNo});
        q.confirmLabel = tx("invoices.mark_paid");
        QCoro::Task<bool> asking = ui().ask(screen, q);
        if (!co_await std::move(asking)) co_return;
        InvoiceRepo invoices(jobs.deps());
        Json changes{{"status", "paid"}, {"paid_date", nowUtcIso().toStdString()}};
        // The method is set only when known; otherwise the key is left out of the changes rather
        // than sent as an empty value.
        if (method) changes["payment_method"] = storedValue(*method).toStdString();
        QCoro::Task<void> updating = invoices.updateInvoice(invoice->id, changes);
        co_await std::move(updating);
        Json details = Json::object();
        if (method) details["payment_method"] = storedValue(*method).toStdString();
        details["source"] = "payment_collected";
        // The entry follows the update, so a failed update leaves no history of a change that did
        // not happen. It records the move from the earlier status, in lower case, to "paid".
        QCoro::Task<void> noting = invoices.addHistory(invoice->id, QStringLiteral("status_change"), std::nullopt,
                                                       status, QStringLiteral("paid"), details);
        co_await std::move(noting);
        if (alive(screen)) ui().successToast(screen, tx("invoices.marked_paid"));
    } catch (const std::exception& e) {
        // The payment itself is already recorded at this point, so a failure here is logged and
        // not passed on to the road.
        debugLog(QStringLiteral("[PaymentFlow] fatura durumu güncellenemedi: ") + errorText(e));
    }
}

}  // namespace qw
