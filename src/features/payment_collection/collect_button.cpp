/*
 * Shows a job's payment status with a button to collect what is due, and runs the actions behind
 * them. Database watches and input changes lead to `refresh`, which reads payments, invoice and
 * card readiness into `state_`; `redraw` then turns `state_` and `input_` into widgets. User
 * actions share `state_.busy`, set for their duration and cleared by a scope guard on each way
 * out, and they refresh before telling the owner through `onChanged`. Since the actions are
 * coroutines that may outlast the widget, they hold a `QPointer` to it and test it after waits
 * before touching members.
 */
#include "features/payment_collection/collect_button.h"

#include "core/errors.h"
#include "core/invoice_settings.h"
#include "core/log.h"
#include "core/translations.h"
#include "data/app_database.h"
#include "data/queries/invoices_dao.h"
#include "data/table_watch.h"
#include "features/jobs/job_delete.h"
#include "features/payment_collection/payment_collection.h"
#include "features/payment_collection/payment_flow_ui.h"
#include "features/payments/card_route.h"
#include "features/payments/payment_gate.h"
#include "features/payments/payment_sheet_parts.h"
#include "features/payments/sumup_provider.h"
#include "features/payments/terminal/terminal_config.h"
#include "features/payments/terminal/terminal_provider.h"
#include "settings/settings_service.h"
#include "ui/app_button.h"
#include "ui/app_colors.h"
#include "ui/app_icons.h"
#include "ui/display/app_text.h"
#include "ui/painted_control.h"
#include "ui/style/metrics.h"
#include "ui/style/payment_palette.h"
#include "ui/style/payment_sheet_metrics.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScopeGuard>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <cmath>

namespace qw {

namespace M = PaymentSheetMetrics;

namespace {

const QString kTag = QStringLiteral("[CollectButton] ");

// The status panel: a tinted rounded row whose icons are drawn, with the text and the chip as
// children; a tap runs the panel's action.
class CollectPanel : public PaintedControl {
public:
    explicit CollectPanel(QWidget* parent) : PaintedControl(parent) {
        setObjectName(QStringLiteral("collectStatusPanel"));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(M::panelPadH, M::panelPadV, M::panelPadH, M::panelPadV);
        row->setSpacing(Spacing::sm);
        // The icon slots are empty widgets that only reserve space in the layout; `paintBox` draws
        // the icons at their geometry. They and the text let mouse events through, so a tap on
        // them reaches the panel itself.
        iconSlot_ = new QWidget(this);
        iconSlot_->setFixedSize(M::panelIcon, M::panelIcon);
        iconSlot_->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(iconSlot_, 0, Qt::AlignVCenter);
        text_ = new AppText(QString(), AppTextStyles::caption(), M::panelLines, this);
        text_->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(text_, 1, Qt::AlignVCenter);
        chipSlot_ = new QHBoxLayout;
        chipSlot_->setContentsMargins(0, 0, 0, 0);
        row->addLayout(chipSlot_);
        trailingSlot_ = new QWidget(this);
        trailingSlot_->setFixedSize(M::panelTrailingIcon, M::panelTrailingIcon);
        trailingSlot_->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(trailingSlot_, 0, Qt::AlignVCenter);
    }
    // Takes the place of `QWidget::show()` for this class and does not make the panel visible;
    // `redraw` does that with `setVisible`. An empty `trailing` hides its slot, which leaves that
    // width to the text.
    void show(const QColor& color, const QString& icon, const QString& text, const QString& trailing) {
        color_ = color;
        icon_ = icon;
        trailing_ = trailing;
        text_->setText(text);
        text_->setStyle(AppTextStyles::caption().withColor(color));
        trailingSlot_->setVisible(!trailing.isEmpty());
        update();
    }
    AppText* text() const { return text_; }
    QHBoxLayout* chipSlot() const { return chipSlot_; }

protected:
    CornerRadii boxRadius() const override { return CornerRadii::all(Radius::card); }
    // The ripple, the fill and both icons derive from the one `color_`, so a change of tone
    // recolours the whole panel with a single repaint.
    QColor rippleColor() const override { return withAlpha(color_, M::panelFill); }
    void paintBox(QPainter& p, const QRectF& box) override {
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(color_, M::panelFill));
        p.drawRoundedRect(box, Radius::card, Radius::card);
        AppIcons::paint(p, QRectF(iconSlot_->geometry()), icon_, color_);
        if (!trailing_.isEmpty()) AppIcons::paint(p, QRectF(trailingSlot_->geometry()), trailing_, color_);
    }

private:
    QWidget* iconSlot_;
    QWidget* trailingSlot_;
    AppText* text_;
    QHBoxLayout* chipSlot_;
    QColor color_;
    QString icon_;
    QString trailing_;
};

bool isPendingRow(const JobPaymentsTableData& row) {
    return paymentStatusFromCode(row.status) == PaymentStatus::pending;
}

// Reads the invoice settings on each call, so a changed currency or number format shows up at the
// next redraw.
QString money(double amount) { return SettingsService::instance().invoiceSettings().formatMoney(amount); }

// Turns a missing key into an empty string, because `SumUpProvider` is built with a plain string.
// An exception while reading is passed on to the caller.
QCoro::Task<QString> affiliateKeyOrEmpty() {
    QCoro::Task<std::optional<QString>> reading = PaymentGate::instance().affiliateKey();
    const std::optional<QString> key = co_await std::move(reading);
    co_return key.value_or(QString());
}

}  // namespace

// Nothing is offered without a positive amount and something remaining. Open jobs then qualify at
// once; a finished job also needs a collectable invoice or a payment already begun. For example,
// DONE with 60 remaining and 40 confirmed is offered even if the invoice is not collectable. The
// comparison is case-sensitive, so `status` must arrive in upper case, as `refresh` passes it.
bool canOfferPayment(bool invoiceCollectable, const QString& status, const JobPaymentSummary& summary, double amount) {
    if (amount <= 0 || summary.remaining() <= 0) return false;
    if (status == u"ACTIVE" || status == u"PENDING") return true;
    return status == u"DONE" && (invoiceCollectable || summary.confirmed > 0 || summary.pending > 0);
}

// Works by exclusion: any status other than paid or cancelled, in any letter case, counts as
// collectable, including one this code does not know.
bool isCollectableStatus(const QString& invoiceStatus) {
    const QString s = invoiceStatus.toLower();
    return s != u"paid" && s != u"cancelled";
}

QCoro::Task<std::vector<std::shared_ptr<PaymentProvider>>> pendingCheckProviders(PaymentRepo repository) {
    std::vector<std::shared_ptr<PaymentProvider>> out;
    auto loading = loadTerminalConfig();
    const std::optional<TerminalConfig> config = co_await std::move(loading);
    // The terminal joins only with a usable configuration, and comes first. The `SumUpProvider` is
    // added in every case, even with an empty key, so the list is never empty.
    if (config && config->isUsable()) out.push_back(std::make_shared<TerminalProvider>(*config));
    QCoro::Task<QString> key = affiliateKeyOrEmpty();
    out.push_back(std::make_shared<SumUpProvider>(co_await std::move(key), std::move(repository)));
    co_return out;
}

CollectPanelTone collectPanelTone(const JobPaymentSummary& summary, double refunded) {
    // The order decides overlapping cases. Overcollection is tested first, since such a job may
    // also have nothing remaining. Pending money with nothing confirmed comes next, so confirmed 0
    // and pending 80 is `verifying` whatever remains. With confirmed 30, pending 20 and something
    // still remaining, the result is `partial`.
    if (summary.isOvercollected(refunded)) return CollectPanelTone::overcollected;
    if (summary.confirmed <= 0 && summary.pending > 0) return CollectPanelTone::verifying;
    if (summary.remaining() <= 0) return CollectPanelTone::paid;
    return CollectPanelTone::partial;
}

QColor collectPanelColor(CollectPanelTone tone) {
    switch (tone) {
    case CollectPanelTone::overcollected: return PaymentPalette::overcollected();
    case CollectPanelTone::paid: return PaymentPalette::paid();
    case CollectPanelTone::verifying:
    // A partly paid job shares the verifying colour; the icon tells the two apart. Without a
    // `default` label, compilers can warn when a new tone is not handled here.
    case CollectPanelTone::partial: break;
    }
    return PaymentPalette::verifying();
}

QString collectPanelIcon(CollectPanelTone tone) {
    switch (tone) {
    case CollectPanelTone::overcollected: return QStringLiteral("warning");
    case CollectPanelTone::verifying: return QStringLiteral("hourglass_empty");
    case CollectPanelTone::paid: return QStringLiteral("check_circle");
    case CollectPanelTone::partial: break;
    }
    return QStringLiteral("timer");
}

QString collectStatusText(const JobPaymentSummary& summary, std::optional<double> overcollected) {
    QStringList parts;
    if (summary.confirmed > 0)
        parts << translateArgs(QStringLiteral("payments.collected_is"), {money(summary.confirmed)});
    if (summary.pending > 0) parts << translateArgs(QStringLiteral("payments.verifying_is"), {money(summary.pending)});
    // The overcollected amount replaces the remaining one, so the two never appear together. The
    // remaining part also needs confirmed money: 40 confirmed with 60 remaining gives a collected
    // and a remaining part, while a payment that is only pending gives just the verifying part.
    if (overcollected)
        parts << translateArgs(QStringLiteral("payments.overcollected_is"), {money(*overcollected)});
    else if (summary.remaining() > 0 && summary.confirmed > 0)
        parts << translateArgs(QStringLiteral("payments.remaining_is"), {money(summary.remaining())});
    return parts.join(QStringLiteral("  ·  "));
}

// ---------------------------------------------------------------------------

CollectButton::CollectButton(CollectButtonInput input, PaymentRepo repository, Deps deps, QWidget* parent)
    : QWidget(parent), input_(std::move(input)), repository_(std::move(repository)), deps_(std::move(deps)) {
    setObjectName(QStringLiteral("collectButton"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    // A `still` state fixes what is shown: it is drawn once, without watches or a refresh, so
    // nothing replaces it later. It has to be in place before the first `redraw`.
    if (deps_.still) state_ = *deps_.still;
    redraw();
    if (deps_.still) return;
    subscribe();
    detach(refresh(), this, kTag);
}

CollectButton::~CollectButton() {
    payments_.cancel();
    connections_.cancel();
    if (invoices_) invoices_->cancel();
}

// Three sources lead to the same full refresh: this job's payments, the payment connections and
// the `invoices` table. The rows they deliver are ignored, because `refresh` reads everything it
// needs itself.
void CollectButton::subscribe() {
    QPointer<CollectButton> self(this);
    auto again = [self] {
        if (self) detach(self->refresh(), self, kTag);
    };
    payments_.cancel();
    payments_ = repository_.watchJobPayments(input_.jobId);
    payments_.listen([again](const std::vector<JobPaymentsTableData>&) { again(); });
    connections_ = loadPaymentConnections(repository_);
    connections_.listen([again](const std::vector<PaymentConnectionsTableData>&) { again(); });
    invoices_ = repository_.database().watchTables({QStringLiteral("invoices")});
    // `this` as the context object ends the connection together with the button, on top of the
    // `QPointer` test inside `again`.
    connect(invoices_.get(), &TableWatch::changed, this, again);
    invoices_->listen();
}

void CollectButton::setInput(CollectButtonInput input) {
    // Compared before `input_` is overwritten. Only amount, status and job id cause new reads;
    // other changes, such as a new `refunded_amount` in the job fields, affect just the drawing.
    const bool same = input.amount == input_.amount && input.status == input_.status;
    const bool otherJob = input.jobId != input_.jobId;
    input_ = std::move(input);
    if (deps_.still) {
        redraw();
        return;
    }
    // The payments watch is tied to one job id, so another job needs new subscriptions; for the
    // same job the running ones are kept.
    if (otherJob) subscribe();
    redraw();  // the re-attach action and its busy flag
    if (!same || otherJob) detach(refresh(), this, kTag);
}

// Accepts a JSON number or a string. Strings are parsed with a decimal point, so "12.50" gives
// 12.5, while "12,50" or other text gives 0. A missing or null field is 0 as well.
double CollectButton::refunded() const {
    const auto it = input_.jobFields.find("refunded_amount");
    if (it == input_.jobFields.end()) return 0;
    if (it->is_number()) return it->get<double>();
    if (it->is_string()) return QString::fromStdString(it->get<std::string>()).toDouble();
    return 0;
}

QCoro::Task<void> CollectButton::refresh() {
    QPointer<CollectButton> self(this);
    ++running_;
    // Counts the refresh down on every exit, including early returns and exceptions. The guard
    // sits in the coroutine frame, which can outlive the button, hence the `QPointer`.
    auto done = qScopeGuard([self] {
        if (self) --self->running_;
    });
    const PaymentRepo repo = repository_;
    const QString jobId = input_.jobId;
    const double amount = input_.amount;
    QCoro::Task<bool> asking = PaymentGate::instance().canTakeCard(repo);
    const bool cardReady = co_await std::move(asking);
    if (!self) co_return;
    QCoro::Task<JobPaymentSummary> summing = repo.summaryForJob(repo.settings().decimalPlaces(), jobId, amount);
    const JobPaymentSummary summary = co_await std::move(summing);
    if (!self) co_return;
    const QString status = input_.status.toUpper();
    bool invoiceCollectable = false;
    const std::optional<QString> userId = repo.currentUserId();
    // The invoice is read only for finished jobs with a known user, as it is the only status where
    // `canOfferPayment` looks at it.
    if (status == u"DONE" && userId) {
        QCoro::Task<std::optional<InvoicesTableData>> reading =
            repo.database().dao<InvoicesDao>().primaryInvoiceForJob(*userId, jobId);
        const std::optional<InvoicesTableData> invoice = co_await std::move(reading);
        if (!self) co_return;
        invoiceCollectable = invoice && isCollectableStatus(invoice->status);
    }
    QCoro::Task<std::optional<QString>> coding = pendingLinkCode();
    const std::optional<QString> code = co_await std::move(coding);
    if (!self) co_return;
    state_.pendingLinkCode = code;
    // Summary, link code and offer are stored together after the reads, with no wait in between,
    // so a redraw does not mix a new summary with an old offer.
    state_.summary = summary;
    state_.canOffer = cardReady && canOfferPayment(invoiceCollectable, status, summary, amount);
    ++refreshes_;
    redraw();
    // The link check is relevant only while a code is pending. Without one the flag is cleared
    // here, and a redraw follows only if it was set.
    if (code) {
        QCoro::Task<void> checking = refreshLinkCheckAvailable();
        co_await std::move(checking);
    } else if (state_.linkCheckAvailable) {
        state_.linkCheckAvailable = false;
        redraw();
    }
}

QCoro::Task<void> CollectButton::refreshLinkCheckAvailable() {
    QPointer<CollectButton> self(this);
    bool available = false;
    try {
        QCoro::Task<std::optional<QString>> reading = PaymentGate::instance().affiliateKey();
        const std::optional<QString> key = co_await std::move(reading);
        // Either a key or a configured terminal is enough to offer the check. If reading the key
        // throws, the check counts as unavailable and the error goes no further than the log.
        available = (key && !key->isEmpty()) || isTerminalConfigured();
    } catch (...) {
        debugLog(kTag + QStringLiteral("anahtar okunamadı: ") + errorText(std::current_exception()));
    }
    // Redraws only on a real change, because every redraw discards and rebuilds the chip.
    if (!self || available == state_.linkCheckAvailable) co_return;
    state_.linkCheckAvailable = available;
    redraw();
}

QCoro::Task<std::shared_ptr<PaymentProvider>> CollectButton::pendingProvider() {
    const PaymentRepo repo = repository_;
    const QString jobId = input_.jobId;
    std::optional<QString> key;
    try {
        QCoro::Task<std::vector<JobPaymentsTableData>> reading = repo.jobPayments(jobId);
        const std::vector<JobPaymentsTableData> rows = co_await std::move(reading);
        for (const JobPaymentsTableData& row : rows) {
            // The first pending row that names a provider decides; pending rows with a blank name
            // are passed over. If none is found, or the read fails, `key` stays empty and
            // `resolvePaymentProvider` gets no name. Callers also handle a null result.
            if (!isPendingRow(row) || row.provider.value_or(QString()).trimmed().isEmpty()) continue;
            key = row.provider->trimmed();
            break;
        }
    } catch (...) {
        debugLog(kTag + QStringLiteral("bekleyen sağlayıcı okunamadı: ") + errorText(std::current_exception()));
    }
    QCoro::Task<std::shared_ptr<PaymentProvider>> resolving = resolvePaymentProvider(key, repo);
    co_return co_await std::move(resolving);
}

// Besides returning the code, this keeps `state_.pendingLinkPayment` in step: it receives the id
// of the row the code came from, and is cleared when no pending row has a reference. `checkLink`
// later uses that id to store a new reference on the same payment.
QCoro::Task<std::optional<QString>> CollectButton::pendingLinkCode() {
    const PaymentRepo repo = repository_;
    const QString jobId = input_.jobId;
    QPointer<CollectButton> self(this);
    try {
        QCoro::Task<std::vector<JobPaymentsTableData>> reading = repo.jobPayments(jobId);
        const std::vector<JobPaymentsTableData> rows = co_await std::move(reading);
        if (!self) co_return std::nullopt;
        for (const JobPaymentsTableData& row : rows) {
            const QString ref = row.providerRef.value_or(QString()).trimmed();
            if (row.status != u"pending" || ref.isEmpty()) continue;
            state_.pendingLinkPayment = row.id;
            co_return ref;
        }
        state_.pendingLinkPayment.reset();
    } catch (...) {
        debugLog(kTag + QStringLiteral("link kodu okunamadı: ") + errorText(std::current_exception()));
    }
    co_return std::nullopt;
}

void CollectButton::setBusy(bool busy) {
    state_.busy = busy;
    // The redraw makes the busy state visible: the button shows loading, and the panel, if shown,
    // turns inactive.
    redraw();
}

QCoro::Task<void> CollectButton::collect() {
    if (state_.busy) co_return;
    QPointer<CollectButton> self(this);
    setBusy(true);
    // Clears the busy flag on any exit, an exception included; otherwise the button would stay
    // locked. It is created after the busy test, so a rejected second tap cannot clear the flag of
    // the action that is running.
    auto clear = qScopeGuard([self] {
        if (self) self->setBusy(false);
    });
    // Falls back to the button itself when the input names no screen.
    QPointer<QWidget> screen = input_.screen ? input_.screen : QPointer<QWidget>(this);
    auto done = [self] {
        if (!self) return;
        QCoro::Task<void> again = self->refresh();
        detach(
            [](QCoro::Task<void> again, QPointer<CollectButton> self) -> QCoro::Task<void> {
                co_await std::move(again);
                if (self && self->input_.onChanged) self->input_.onChanged();
            }(std::move(again), self),
            self, kTag);
    };
    QCoro::Task<void> road = PaymentCollection::collectForJob(screen, input_.jobFields, input_.jobs, PaymentOrigin::job,
                                                              repository_, 0, done);
    co_await std::move(road);
}

QCoro::Task<void> CollectButton::cancelPending() {
    // Its reads and writes run on if the button goes away meanwhile: they keep their own copies.
    const PaymentRepo repo = repository_;
    const JobRepo jobs = input_.jobs;
    const QString jobId = input_.jobId;
    if (state_.busy) co_return;
    QPointer<CollectButton> self(this);
    QCoro::Task<std::shared_ptr<PaymentProvider>> finding = pendingProvider();
    std::shared_ptr<PaymentProvider> provider = co_await std::move(finding);
    if (!self) co_return;
    const PaymentQuestion q = paymentQuestion(QStringLiteral("payments.cancel_pending_title"),
                                              provider && !provider->capabilityFlag()
                                                  ? QStringLiteral("payments.cancel_pending_confirm_terminal")
                                                  : QStringLiteral("payments.cancel_pending_confirm"),
                                              QStringLiteral("payments.cancel_pending"));
    QCoro::Task<bool> asking = PaymentFlowUi::instance().ask(this, q);
    const bool confirmed = co_await std::move(asking);
    if (!self || !confirmed) co_return;
    setBusy(true);
    auto clear = qScopeGuard([self] {
        if (self) self->setBusy(false);
    });
    try {
        // Cancelling needs some provider to work with, so an unresolved one is replaced by a
        // `SumUpProvider`. This happens inside the `try`, so a failed key read also ends in the
        // error toast.
        if (!provider) {
            QCoro::Task<QString> key = affiliateKeyOrEmpty();
            provider = std::make_shared<SumUpProvider>(co_await std::move(key), repo);
        }
        PaymentCollection collection(provider, repo, jobs);
        QCoro::Task<std::pair<int, int>> cancelling = collection.cancelPendingPayments(jobId);
        const std::pair<int, int> counts = co_await std::move(cancelling);
        // The second count decides the closing message: above zero, some payments turned out to be
        // confirmed, and the toast must not claim a plain cancellation.
        const int confirmedCount = counts.second;
        if (!self) co_return;
        // The new state is loaded before `onChanged` and the toast, so the panel is already up to
        // date when the owner and the user hear of it.
        QCoro::Task<void> again = refresh();
        co_await std::move(again);
        if (!self) co_return;
        if (input_.onChanged) input_.onChanged();
        PaymentFlowUi::instance().successToast(
            this, translate(confirmedCount == 0 ? QStringLiteral("payments.cancel_pending_done")
                                                : QStringLiteral("payments.cancel_pending_confirmed")));
    } catch (...) {
        debugLog(kTag + QStringLiteral("bekleyen iptali: ") + errorText(std::current_exception()));
        if (self) PaymentFlowUi::instance().errorToast(self, translate(QStringLiteral("common.error")));
    }
}

QCoro::Task<void> CollectButton::unlockPayments() {
    const QString jobId = input_.jobId;
    // Copied before the first wait, so the injected function stays alive for the whole call even
    // if the button and its `deps_` are destroyed meanwhile.
    const auto unlock = deps_.unlock;
    if (state_.busy) co_return;
    QPointer<CollectButton> self(this);
    setBusy(true);
    auto clear = qScopeGuard([self] {
        if (self) self->setBusy(false);
    });
    bool unlocked = false;
    if (unlock) {
        QCoro::Task<bool> running = unlock(QPointer<QWidget>(this), jobId);
        unlocked = co_await std::move(running);
    } else {
        JobActionDeps actions;
        // Routes the routine's question and messages through `PaymentFlowUi`, like the other
        // actions here. `actions` lives in the same block as the wait, so it exists until the
        // routine has ended.
        actions.confirm = [](QWidget* context, QString title, QString message, QString label) {
            PaymentQuestion q;
            q.title = std::move(title);
            q.message = std::move(message);
            q.confirmLabel = std::move(label);
            return PaymentFlowUi::instance().ask(context, std::move(q));
        };
        actions.toast = [](QWidget* context, bool error, QString text) {
            if (error)
                PaymentFlowUi::instance().errorToast(context, text);
            else
                PaymentFlowUi::instance().successToast(context, text);
        };
        QCoro::Task<bool> running = unlockJobPayments(QPointer<QWidget>(this), jobId, UnlockSonrasi::isKalir, actions);
        unlocked = co_await std::move(running);
    }
    // A refused or failed unlock changes nothing here: no refresh and no `onChanged`.
    if (!self || !unlocked) co_return;
    QCoro::Task<void> again = refresh();
    co_await std::move(again);
    if (self && input_.onChanged) input_.onChanged();
}

QCoro::Task<void> CollectButton::checkLink() {
    // Its reads and writes run on if the button goes away meanwhile: they keep their own copies.
    const PaymentRepo repo = repository_;
    const JobRepo jobs = input_.jobs;
    const QString jobId = input_.jobId;
    const double amount = input_.amount;
    if (state_.busy) co_return;
    QPointer<CollectButton> self(this);
    setBusy(true);
    auto clear = qScopeGuard([self] {
        if (self) self->setBusy(false);
    });
    try {
        QCoro::Task<std::vector<std::shared_ptr<PaymentProvider>>> listing = pendingCheckProviders(repo);
        const std::vector<std::shared_ptr<PaymentProvider>> providers = co_await std::move(listing);
        int resolved = 0;
        int stillPending = 0;
        bool terminalConfirmed = false;
        // Each provider gets its own `PaymentCollection`, and the counts are added up. The loop
        // does not test `self`, so a check that has begun is carried through all providers even if
        // the button is gone.
        for (const std::shared_ptr<PaymentProvider>& provider : providers) {
            PaymentCollection collection(provider, repo, jobs);
            QCoro::Task<PendingResolution> resolving = collection.resolvePendingPayments(true);
            const PendingResolution r = co_await std::move(resolving);
            resolved += r.resolved;
            stillPending += r.stillPending;
            // The type test tells which provider confirmed something. It picks the sheet's
            // terminal or link variant through `isTerminal` and `isLinkCheck`, which are always
            // opposites.
            if (r.resolved > 0 && dynamic_cast<TerminalProvider*>(provider.get())) terminalConfirmed = true;
        }
        if (!self) co_return;
        QCoro::Task<void> again = refresh();
        co_await std::move(again);
        if (!self) co_return;
        if (input_.onChanged) input_.onChanged();
        // Tested again because `onChanged` is foreign code that may have removed this button.
        if (!self) co_return;
        // Read after the providers have run, so the sheet's amounts include what was just
        // resolved.
        QCoro::Task<JobPaymentSummary> summing = repo.summaryForJob(repo.settings().decimalPlaces(), jobId, amount);
        const JobPaymentSummary summary = co_await std::move(summing);
        if (!self) co_return;
        OutcomeSheetRequest request;
        // Success needs at least one resolved payment. Totals of 0 resolved and 2 still pending
        // give `succeeded` false, `isPending` true and `linkCheckUnreachable` true; 1 and 0 give
        // the reverse of all three.
        request.succeeded = resolved > 0;
        request.isTerminal = terminalConfirmed;
        request.isPending = resolved == 0;
        request.paid = summary.confirmed;
        request.attempt = summary.remaining();
        request.total = amount;
        request.invoiceExists = false;
        request.isLinkCheck = !terminalConfirmed;
        request.linkCheckUnreachable = stillPending > 0;
        QCoro::Task<std::optional<PaymentOutcomeResult>> showing =
            PaymentFlowUi::instance().outcomeSheet(this, request);
        const std::optional<PaymentOutcomeResult> answer = co_await std::move(showing);
        if (!self || !answer) co_return;
        if (answer->action == PaymentOutcomeAction::markReceivedAnyway) {
            // Runs under this method's busy flag, which is still set. For that reason
            // `markLinkReceived` must not test the flag itself, or it would return without doing
            // anything.
            QCoro::Task<void> marking = markLinkReceived();
            co_await std::move(marking);
        } else if (answer->action == PaymentOutcomeAction::paymentLinkSent &&
                   !answer->linkCode.value_or(QString()).trimmed().isEmpty() && state_.pendingLinkPayment) {
            QCoro::Task<QString> key = affiliateKeyOrEmpty();
            PaymentCollection collection(std::make_shared<SumUpProvider>(co_await std::move(key), repo), repo, jobs);
            QCoro::Task<void> marking =
                collection.markPendingWithReference(*state_.pendingLinkPayment, *answer->linkCode);
            co_await std::move(marking);
            if (!self) co_return;
            QCoro::Task<void> redo = refresh();
            co_await std::move(redo);
            if (self && input_.onChanged) input_.onChanged();
        }
    } catch (...) {
        debugLog(kTag + QStringLiteral("link kontrolü: ") + errorText(std::current_exception()));
        if (self) PaymentFlowUi::instance().errorToast(self, translate(QStringLiteral("payments.err_generic")));
    }
}

// Swaps the job's pending payments for one manual transfer. The order matters: the pending sum is
// read first, because cancelling takes the rows out of that state; then they are cancelled, and
// only then is the remaining amount worked out.
QCoro::Task<void> CollectButton::markLinkReceived() {
    // Its reads and writes run on if the button goes away meanwhile: they keep their own copies.
    const PaymentRepo repo = repository_;
    const JobRepo jobs = input_.jobs;
    const QString jobId = input_.jobId;
    const double total = input_.amount;
    QPointer<CollectButton> self(this);
    QCoro::Task<std::shared_ptr<PaymentProvider>> finding = pendingProvider();
    std::shared_ptr<PaymentProvider> provider = co_await std::move(finding);
    if (!provider) {
        QCoro::Task<QString> key = affiliateKeyOrEmpty();
        provider = std::make_shared<SumUpProvider>(co_await std::move(key), repo);
    }
    PaymentCollection collection(provider, repo, jobs);
    const int places = repo.settings().decimalPlaces();
    double pendingSum = 0;
    try {
        QCoro::Task<std::vector<JobPaymentsTableData>> reading = repo.jobPayments(jobId);
        const std::vector<JobPaymentsTableData> rows = co_await std::move(reading);
        for (const JobPaymentsTableData& row : rows)
            if (row.status == u"pending") pendingSum += row.amount;
    } catch (...) {
        debugLog(kTag + QStringLiteral("bekleyen tutar okunamadı: ") + errorText(std::current_exception()));
        pendingSum = 0;
    }
    pendingSum = roundTo(pendingSum, places);
    QCoro::Task<std::pair<int, int>> cancelling = collection.cancelPendingPayments(jobId);
    const std::pair<int, int> counts = co_await std::move(cancelling);
    const int confirmedCount = counts.second;
    // If cancelling found a payment that was confirmed after all, that money is already counted,
    // and a manual entry would count it twice.
    if (confirmedCount == 0 && pendingSum > 0) {
        QCoro::Task<JobPaymentSummary> summing = repo.summaryForJob(places, jobId, total);
        const JobPaymentSummary summary = co_await std::move(summing);
        const double remaining = roundTo(summary.remaining(), places);
        // Caps the entry at what is still due, so it cannot cause overcollection. With 50 pending
        // and 30 remaining, 30 is recorded; with nothing remaining the amount is 0 and no entry is
        // made.
        const double amount = remaining > 0 ? std::min(pendingSum, remaining) : 0;
        if (amount > 0) {
            QCoro::Task<void> recording = collection.recordManualPayment(
                repo.settings().currencyCode(), jobId, PaymentMethod::transfer, amount, QStringLiteral("sumup_link"));
            co_await std::move(recording);
        }
    }
    if (!self) co_return;
    QCoro::Task<void> again = refresh();
    co_await std::move(again);
    if (!self) co_return;
    if (input_.onChanged) input_.onChanged();
    PaymentFlowUi::instance().successToast(this, translate(QStringLiteral("payments.link_marked_received")));
}

// ---------------------------------------------------------------------------

void CollectButton::redraw() {
    const std::optional<JobPaymentSummary>& s = state_.summary;
    const double confirmed = s ? s->confirmed : 0;
    const double pending = s ? s->pending : 0;
    const bool busy = state_.busy;
    if (!panel_) {
        panel_ = new CollectPanel(this);
        column_->addWidget(panel_);
        panelGap_ = new QSpacerItem(0, M::panelGap, QSizePolicy::Minimum, QSizePolicy::Fixed);
        column_->addSpacerItem(panelGap_);
        button_ = new AppButton(QString(), {}, ButtonVariant::primary, ButtonSize::medium, this);
        button_->setObjectName(QStringLiteral("collectPaymentButton"));
        button_->setFullWidth(true);
        column_->addWidget(button_);
        column_->addSpacing(M::panelGap);
    }
    auto* panel = static_cast<CollectPanel*>(panel_);
    // A missing summary counts as zero for both amounts, so no panel appears before the first one
    // is loaded. With neither a panel nor an offer, the whole widget hides and takes no space in
    // its parent.
    const bool showPanel = confirmed > 0 || pending > 0;
    const bool nothing = !showPanel && !state_.canOffer;
    setVisible(!nothing);
    panel->setVisible(showPanel);
    // The gap under the panel goes with it: no space above a button without a panel.
    panelGap_->changeSize(0, showPanel ? M::panelGap : 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    // `QSpacerItem::changeSize` does not notify the layout, so without this call the old gap could
    // remain.
    column_->invalidate();
    text_ = panel->text();
    trailing_.clear();
    if (chip_) {
        chip_->hide();
        // Hidden at once, but deleted later: this redraw can be running inside the chip's own tap,
        // since `checkLink` sets the busy flag straight away, and a direct delete would destroy
        // the chip in the middle of its handler.
        chip_->deleteLater();
        chip_ = nullptr;
    }
    if (showPanel && s) {
        const double refunded = this->refunded();
        const CollectPanelTone tone = collectPanelTone(*s, refunded);
        panelColor_ = collectPanelColor(tone);
        panelIcon_ = collectPanelIcon(tone);
        const bool over = s->isOvercollected(refunded);
        const std::optional<double> overAmount =
            over ? std::optional<double>(roundTo(s->overcollected(refunded), s->decimals)) : std::nullopt;
        // Same priority as in `tapPanel`, so the icon matches what a tap does: with 40 confirmed
        // and 20 pending, both mean cancelling the pending part.
        if (pending > 0)
            trailing_ = QStringLiteral("cancel");
        else if (confirmed > 0)
            trailing_ = QStringLiteral("undo");
        panel->show(panelColor_, panelIcon_, collectStatusText(*s, overAmount), trailing_);
        // The chip needs pending money, a code to check and a way to check it.
        // `state_.linkCheckAvailable` is settled after the main redraw of a refresh, so the chip
        // may appear one redraw later than the panel.
        if (pending > 0 && state_.pendingLinkCode && state_.linkCheckAvailable) {
            QPointer<CollectButton> self(this);
            chip_ = new LinkCheckChip(panelColor_, busy, [self] {
                if (self) detach(self->checkLink(), self, kTag);
            });
            panel->chipSlot()->addWidget(chip_);
        }
        QPointer<CollectButton> self(this);
        panel->setOnTap([self] {
            if (self) self->tapPanel();
        });
        panel->setInactive(busy);
    }
    button_->setVisible(state_.canOffer);
    if (state_.canOffer) {
        // With a re-attach action present, the button takes over that role in place of collecting.
        // Label, icon, variant and handler are set in both branches, because the same button is
        // reused when the input switches between them.
        if (input_.reattach) {
            button_->setLabel(translate(QStringLiteral("payments.detached_reattach")));
            button_->setIcon(QStringLiteral("link"));
            button_->setVariant(ButtonVariant::success);
            button_->setOnPressed(input_.reattach);
            // Not while one of this block's own actions runs either.
            button_->setLoading(input_.reattachBusy || busy);
        } else {
            QPointer<CollectButton> self(this);
            button_->setLabel(translate(QStringLiteral("payments.collect_button")));
            button_->setIcon(QStringLiteral("point_of_sale"));
            button_->setVariant(ButtonVariant::primary);
            button_->setOnPressed([self] {
                if (self) detach(self->collect(), self, kTag);
            });
            button_->setLoading(busy);
        }
    }
    // Sent last, so listeners find the finished state of the widgets.
    emit redrawn();
}

void CollectButton::tapPanel() {
    // The busy test matters here as well as in the actions, and without a summary there is nothing
    // to act on. Pending money comes first: unlocking is reached only when nothing is pending.
    if (state_.busy || !state_.summary) return;
    if (state_.summary->pending > 0)
        detach(cancelPending(), this, kTag);
    else if (state_.summary->confirmed > 0)
        detach(unlockPayments(), this, kTag);
}

}  // namespace qw
