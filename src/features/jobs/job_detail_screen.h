#pragma once
// One job on a page: its header with the status, the status buttons, its money (pricing,
// payments, tax, used stock), schedule, linked client, vehicle and property, notes, files,
// invoice, signature and history, with edit and delete. It follows the job, its payments,
// its invoice and its client live and closes when the job is deleted elsewhere.
#include "data/queries/list_stream.h"
#include "features/jobs/job_delete.h"
#include "features/jobs/job_repo.h"
#include "features/jobs/job_signature.h"
#include "features/payments/payment_repo.h"
#include "features/records/client.h"
#include "features/records/invoice.h"
#include "features/todos/todo_repo.h"
#include "ui/display/app_scaffold.h"

#include <QByteArray>
#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QStackedLayout;
class QVBoxLayout;

namespace qw {

class AmountHidingCurtain;
class AppButton;
class AppRouter;
class AppText;
class DetailRecordGuard;
class JobPaymentRecovery;
class JobStatusProgress;
class LinkedTasksBanner;
class RecentHistorySection;
template <class T> class DetailRecordWatch;

struct JobDetailDeps {
    JobRepo repo = JobRepo::instance();
    TodoRepo todos = TodoRepo::instance();
    // The router the page sits in (edit form, closing after a deletion elsewhere).
    AppRouter* router = nullptr;
    // Goes to a location of the shell (a client, a vehicle, a property, an invoice, a stock item).
    std::function<void(const QString& location)> go;
    // Leaves the page when nothing lies under it (the jobs list).
    std::function<void()> leave;
    // Pushes the edit form and completes when it closes; the job form on `router` when unset.
    std::function<QCoro::Task<void>(QString jobId)> edit;
    // Opens the invoice form for a new invoice of the job and completes when it closes, with the
    // new invoice's id when one was made; no create button when unset.
    std::function<QCoro::Task<std::optional<QString>>(QString jobId)> createInvoice;
    // Opens an invoice's page and completes when it closes ("/invoices/<id>" on `router` when unset).
    std::function<QCoro::Task<void>(QString invoiceId)> openInvoice;
    // Opens the edit form once the job is shown (the "action=edit" link).
    bool editOnOpen = false;
    // The signature pad: PNG bytes, or none when closed without saving (the pad dialog when unset).
    std::function<QCoro::Task<std::optional<QByteArray>>(QWidget* context)> showSignaturePad;
    // The provider of a stored payment's key, asked about a payment detached from the job
    // (resolvePaymentProvider when unset).
    std::function<QCoro::Task<std::shared_ptr<PaymentProvider>>(QString key)> resolveProvider;
    // Questions and toasts of the actions (the sheets and toasts when unset), and the
    // state's hooks that tests replace.
    JobActionDeps actions;
    JobDetailState::Hooks hooks;
};

class JobDetailScreen : public AppScaffold {
    Q_OBJECT
public:
    JobDetailScreen(QString jobId, JobDetailDeps deps, QWidget* parent = nullptr);
    ~JobDetailScreen() override;

    const QString& jobId() const { return jobId_; }
    JobDetailState& state() { return state_; }
    const JobDetailState& state() const { return state_; }

    QCoro::Task<void> openEdit();
    // The app bar's menu: the quote preview, the quote to share and, when the job has an
    // invoice and its client an address, the invoice by e-mail; values as jobMenuActionFor reads.
    QStringList menuValues() const;
    void openMenu();
    void runMenuAction(const QString& value);
    // The create button: the invoice form when the job may be invoiced, else the lock sheet.
    QCoro::Task<void> createInvoice();
    // The curtain was tapped: the amounts show again.
    void revealAmounts();
    // The signature section's buttons: the pad and its save (the amounts are masked from then
    // on), and the removal after its question.
    QCoro::Task<void> captureSignature();
    QCoro::Task<void> removeSignature();
    bool signatureBusy() const { return signatureBusy_; }

    // What the page shows now (null when absent).
    AppButton* editButton() const { return edit_; }
    AppButton* menuButton() const { return menu_; }
    AppButton* deleteButton() const { return delete_; }
    AppText* notFoundText() const { return notFound_; }
    QWidget* content() const { return cards_; }
    AmountHidingCurtain* curtain() const { return curtain_; }
    RecentHistorySection* history() const { return history_; }
    DetailRecordGuard* recordGuard() const { return guard_; }
    // A part of the page by its object name, e.g. "jobRefundBanner", "jobTaxSection".
    QWidget* part(const QString& name) const;

private:
    void showPage();
    void buildContent();
    void rebuildCards();
    QWidget* buildHeader();
    QWidget* buildStatusArea();
    QWidget* buildPricing();
    QWidget* buildPayments();
    QWidget* buildTax();
    QWidget* buildUsedProducts();
    QWidget* buildSchedule();
    QWidget* buildLinks();
    QWidget* buildNotes();
    QWidget* buildInvoice();
    QWidget* buildSignature();
    JobSignatureDeps signatureDeps();
    void setSignatureBusy(bool busy);
    QWidget* buildRefundBanner();
    void followClient();
    // The recovery check found a detached payment: the state holds it for the status area.
    void offerRecoveredPayment();
    void go(const QString& location) const;
    // Opens an invoice or credit note of the job and loads the job again when it is closed.
    void openDocument(const QString& invoiceId);
    void closePage();

    QString jobId_;
    JobDetailDeps deps_;
    JobDetailState state_;
    bool closed_ = false;
    bool editOpened_ = false;
    bool signatureBusy_ = false;

    DetailRecordGuard* guard_;
    // The record's watches and first reads, run once when the screen opens.
    void startWatchers();
    std::unique_ptr<DetailRecordWatch<Job>> watch_;
    ListStream<JobPaymentsTableData> paymentsStream_;
    PaymentRepo recoveryPayments_;
    std::unique_ptr<JobPaymentRecovery> recovery_;
    ListStream<Invoice> invoiceStream_;
    ListStream<Client> clientStream_;
    QString followedClientId_;
    bool clientSeen_ = false;
    ListStream<HistoryEntry> historyStream_;

    QStackedLayout* stack_;
    QWidget* spinnerPage_;
    QWidget* notFoundPage_;
    AppText* notFound_ = nullptr;
    QWidget* contentPage_ = nullptr;
    AmountHidingCurtain* curtain_ = nullptr;
    QVBoxLayout* cardsLayout_ = nullptr;
    QPointer<QWidget> cards_;
    QPointer<QWidget> collect_;
    QPointer<JobStatusProgress> progress_;
    AppButton* edit_ = nullptr;
    AppButton* menu_ = nullptr;
    AppButton* delete_ = nullptr;
    RecentHistorySection* history_ = nullptr;
    LinkedTasksBanner* banner_ = nullptr;
};

}  // namespace qw
