#pragma once
// Deleting the signed-in account for good: the road (password proof, the other devices told
// to sign out, the stored files, the backend account, this device's rows and notifications),
// the two-step sheet that runs it, and the local clean-up steps.
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QWidget;

namespace qw {

class AppDatabase;
class BackendClient;

// The buckets whose folder named after the user is emptied, in order.
const QStringList& accountStorageBuckets();

enum class AccountDeletionOutcome { deleted, noUser, wrongPassword, signInRefused, failed };

struct AccountDeletionDeps {
    BackendClient* client = nullptr;  // default: the process-wide one
    AppDatabase* db = nullptr;        // default: the process-wide one
    // Default: runAccountCleanup.
    std::function<QCoro::Task<void>()> cleanup;
    int signInEventWaitMs = 3000;
    int broadcastWaitMs = 2000;
};

// Steps 1 to 8 of a deletion; the sign-out and the messages are the caller's. Every failure
// is logged; only deleted means the account is gone.
QCoro::Task<AccountDeletionOutcome> deleteAccount(QString password, AccountDeletionDeps deps = {});

// Waits for the step; a failure is logged with the label and swallowed.
QCoro::Task<void> runCleanupStep(QString label, std::function<QCoro::Task<void>()> step);
// The local clean-up after a deletion; never fails.
QCoro::Task<void> runAccountCleanup();

// One step of a stepped sheet: its text, an optional content and its action row.
struct SheetStep {
    QString title;
    std::function<QWidget*()> content;
    std::function<QWidget*()> actions;
};

// The current step of a stepped sheet; the sheet redraws on every change.
class SteppedSheetModel : public QObject {
    Q_OBJECT
public:
    explicit SteppedSheetModel(SheetStep first, QObject* parent = nullptr);
    const SheetStep& step() const { return step_; }
    int index() const { return index_; }
    void go(SheetStep step, int index);
    // Redraws the current step (a flag it shows has changed).
    void refresh() { emit changed(); }

signals:
    void changed();

private:
    SheetStep step_;
    int index_ = 0;
};

// A sheet that taps beside it or drags do not close; onClose runs when it has gone.
QCoro::Task<void> showSteppedSheet(QWidget* context, QString title, SteppedSheetModel* model,
                                   std::function<void()> onClose);

struct DeleteAccountFlowDeps {
    AccountDeletionDeps road;
    // Default: the local sync queue's count of operations still being tried.
    std::function<QCoro::Task<int>()> pendingOps;
    // Default: a full sync of the sync engine.
    std::function<void()> syncNow;
    // Default: the authentication controller's sign-out.
    std::function<QCoro::Task<void>()> signOut;
};

// The delete-account row: asks to sync first while changes wait, else opens the sheet.
QCoro::Task<void> onDeleteAccountTapped(QWidget* screen, DeleteAccountFlowDeps deps = {});
// The two-step sheet, running the road on its second step.
QCoro::Task<void> showDeleteAccountSheet(QWidget* screen, DeleteAccountFlowDeps deps = {});

}  // namespace qw
