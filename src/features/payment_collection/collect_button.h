#pragma once
// The payment block of a job's page: a status panel of what was collected, what a card
// provider is still verifying and what remains, and the button that starts a collection.
// It also resolves payments left pending: cancelling them, asking the providers again about
// a payment-link payment, marking one as received, and clearing payments to unlock the job.
// Everything it shows is read again from the job's payment rows, the card route and the
// job's invoice; every change goes through PaymentCollection or PaymentRepo.
#include "core/json.h"
#include "data/queries/list_stream.h"
#include "data/tables/job_payments_table.h"
#include "data/tables/payment_connections_table.h"
#include "features/jobs/job_repo.h"
#include "features/payments/payment_provider.h"
#include "features/payments/payment_repo.h"
#include "features/records/job_payment_summary.h"

#include <QColor>
#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QSpacerItem;
class QVBoxLayout;

namespace qw {

class AppButton;
class AppText;
class TableWatch;

// Whether a collection may be offered: something left to collect; ACTIVE and PENDING jobs
// always, a DONE job when its invoice is still collectable or something was already
// confirmed or is pending. `status` is compared exactly (upper-cased by the caller).
bool canOfferPayment(bool invoiceCollectable, const QString& status, const JobPaymentSummary& summary, double amount);
// An invoice status that can still be collected on: neither "paid" nor "cancelled" (any case).
bool isCollectableStatus(const QString& invoiceStatus);
// The providers a payment-link check asks, in order: the terminal when its saved settings
// are usable, then always the card-reader app (with an empty affiliate key when none).
QCoro::Task<std::vector<std::shared_ptr<PaymentProvider>>> pendingCheckProviders(PaymentRepo repository);

// How the status panel looks for a summary (the first rule that holds): amber with a
// warning when over-collected, cyan with an hourglass when only pending amounts exist, green
// with a check when nothing remains, else cyan with a time-lapse.
enum class CollectPanelTone { overcollected, verifying, paid, partial };
CollectPanelTone collectPanelTone(const JobPaymentSummary& summary, double refunded);
QColor collectPanelColor(CollectPanelTone tone);
QString collectPanelIcon(CollectPanelTone tone);
// The panel's sentence: collected, verifying, then over-collected or remaining, joined by
// "  ·  "; amounts in the current document settings' money format.
QString collectStatusText(const JobPaymentSummary& summary, std::optional<double> overcollected);

// What the host page gives the button.
struct CollectButtonInput {
    QString jobId;
    Json jobFields = Json::object();  // Job::toMap; handed unchanged to the collection road
    double amount = 0;                // the job's price
    QString status;
    JobRepo jobs = JobRepo::instance();
    std::function<void()> onChanged;  // the host reloads the job
    std::function<void()> reattach;   // only while a detached payment is held
    bool reattachBusy = false;
    // The page the collection road belongs to; the button itself when unset.
    QPointer<QWidget> screen;
};

// What the button last worked out.
struct CollectButtonState {
    bool canOffer = false;
    bool busy = false;
    std::optional<JobPaymentSummary> summary;
    bool linkCheckAvailable = false;
    std::optional<QString> pendingLinkCode;
    std::optional<QString> pendingLinkPayment;
};

struct CollectButtonDeps {
    // The payment unlock of the job (unlockJobPayments with the job kept when unset).
    std::function<QCoro::Task<bool>(QPointer<QWidget> context, QString jobId)> unlock;
    // A still picture (the gallery, layout tests): nothing is read or watched, and the button
    // draws this state as a refresh would have left it.
    std::optional<CollectButtonState> still;
};

class CollectButton : public QWidget {
    Q_OBJECT
public:
    using Deps = CollectButtonDeps;

    explicit CollectButton(CollectButtonInput input, PaymentRepo repository = PaymentRepo(), Deps deps = {},
                           QWidget* parent = nullptr);
    ~CollectButton() override;

    // New inputs from the host; refreshed unless the amount and the status are unchanged.
    void setInput(CollectButtonInput input);
    const CollectButtonInput& input() const { return input_; }
    const CollectButtonState& state() const { return state_; }
    const PaymentRepo& repository() const { return repository_; }
    // Ends once a refresh has run and been drawn.
    QCoro::Task<void> refresh();
    // The number of refreshes drawn so far (tests wait on it).
    int refreshes() const { return refreshes_; }
    bool refreshing() const { return running_ > 0; }

    // The four actions.
    QCoro::Task<void> collect();
    QCoro::Task<void> cancelPending();
    QCoro::Task<void> unlockPayments();
    QCoro::Task<void> checkLink();
    QCoro::Task<void> markLinkReceived();

    // The provider of the first pending row with a provider key; none when it cannot be made.
    QCoro::Task<std::shared_ptr<PaymentProvider>> pendingProvider();
    // The payment-link code of the first pending row carrying one (remembering that row).
    QCoro::Task<std::optional<QString>> pendingLinkCode();

    // Drawn parts (none while hidden).
    QWidget* panel() const { return panel_; }
    AppText* statusText() const { return text_; }
    QString panelIcon() const { return panelIcon_; }
    QColor panelColor() const { return panelColor_; }
    QWidget* linkChip() const { return chip_; }
    // "cancel" or "undo" beside the text, or empty.
    QString trailingIcon() const { return trailing_; }
    AppButton* button() const { return button_; }
    // A tap on the status panel, as the user would make it.
    void tapPanel();

signals:
    void redrawn();

private:
    QCoro::Task<void> refreshLinkCheckAvailable();
    QCoro::Task<void> cancelPendingSteps();
    void subscribe();
    void redraw();
    double refunded() const;
    void setBusy(bool busy);

    CollectButtonInput input_;
    PaymentRepo repository_;
    Deps deps_;
    CollectButtonState state_;
    int refreshes_ = 0;
    int running_ = 0;
    ListStream<JobPaymentsTableData> payments_;
    ListStream<PaymentConnectionsTableData> connections_;
    std::unique_ptr<TableWatch> invoices_;

    QVBoxLayout* column_ = nullptr;
    QWidget* panel_ = nullptr;
    QSpacerItem* panelGap_ = nullptr;  // the 12 px under the panel
    AppText* text_ = nullptr;
    QWidget* chip_ = nullptr;
    AppButton* button_ = nullptr;
    QString panelIcon_;
    QColor panelColor_;
    QString trailing_;
};

}  // namespace qw
