#pragma once
// The pull side of cloud sync: brings everything the signed-in user owns on
// the backend into the local database, table by table, behind watermarks,
// never over local rows that hold unsent work.
#include "backend/backend_fault.h"
#include "core/errors.h"
#include "core/json.h"
#include "core/timestamps.h"
#include "data/tables/all_tables.h"

#include <QCoroTask>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace qw {

class AppDatabase;
class BackendClient;

// A remote value of a type its column does not accept.
class RowMappingError : public AppException {
public:
    explicit RowMappingError(const std::string& message) : AppException(message) {}
};

// The signed-in user changed (or signed out) while a pull ran.
class SyncStateError : public AppException {
public:
    explicit SyncStateError(const std::string& message) : AppException(message) {}
};

// The program is quitting: the pull ends where it stands.
class PullStoppedError : public SyncStateError {
public:
    PullStoppedError() : SyncStateError("the program is quitting") {}
};

// A remote row with every zoned instant and date (the "_at", "_date" and "date"
// columns) in the one UTC text form local writes use (a copy).
Json normaliseRemoteInstants(const Json& row);

class InitialSync {
public:
    using Progress = std::function<void(int done, int total)>;
    using TablePull = std::function<QCoro::Task<void>(QString userId)>;
    // What storing one page left: rows written, rows left alone because they
    // were changed here meanwhile, and the rows the database refused (with
    // why), to be tried again.
    struct PageWrite {
        int written = 0;
        int protectedRows = 0;
        std::vector<Json> unstored;
        QStringList errors;  // one per unstored row
    };

    static constexpr int kPageSize = 500;
    static constexpr int kReconcilePageSize = 1000;
    static constexpr int kDeleteChunk = 100;
    // Up to this many rows gone from the server reconcile on the listing's word;
    // more, when more than half of the table's synced rows, need the server's count too.
    static constexpr int kTrustedDeleteCount = 5;
    static constexpr int kMaxSelfHealAttempts = 3;
    static constexpr int kTotalSteps = 24;
    static constexpr qint64 kWatermarkMarginSecs = 60;
    // Pulls in a row that a row of the table may fail to store before the
    // watermark is let past it anyway (per process, per server version of the row).
    static constexpr int kMaxStoreAttempts = 3;

    InitialSync(AppDatabase* db = nullptr, BackendClient* client = nullptr);
    // The process-wide instance (uses the process-wide database and client).
    static InitialSync& instance();
    static void resetInstance();

    void setDatabase(AppDatabase* db) { db_ = db; }
    void setBackend(BackendClient* client) { client_ = client; }
    // Started (not awaited) after the completion marker, with the user id.
    void setAfterComplete(std::function<void(QString userId)> fn) { afterComplete_ = std::move(fn); }
    // Called when a pull starts with no watermark of the user stored: every row it writes comes
    // with today's columns.
    void setOnFreshPull(std::function<void(QString userId)> fn) { onFreshPull_ = std::move(fn); }

    bool isPulling() const { return isPulling_; }
    // The program is quitting: the database and the backend client close next, so a running
    // pull ends at its next step without touching either again, and none starts.
    void shutDown() { shutDown_ = true; }
    const QHash<QString, int>& selfHealAttempts() const { return selfHealAttempts_; }

    // Whole run; never throws.
    QCoro::Task<void> pullAll(Progress onProgress = {}, bool reconcile = false);

    // ---- one table ----
    static const QStringList& mainTables();     // pull order
    static const QStringList& historyTables();  // pull order
    static const QStringList& reconciledTables();
    static QString watermarkColumn(const QString& table);
    // The pull of a main or history table, or nothing for other names.
    std::optional<TablePull> tableSyncFn(const QString& table);
    // Pulls one table for the user; throws when a page cannot be fetched.
    QCoro::Task<void> pullTable(QString table, QString userId);
    QCoro::Task<QSet<QString>> protectedLocalIds(QString table, QString userId);
    // Sets the table's watermark a minute before `upTo`, the backend time of the newest row
    // stored (the device's clock may be off; the server's stamps are what the next pull compares).
    QCoro::Task<void> advanceWatermark(QString table, QString userId, Instant upTo);

    // Pulls the signed-in user's payment_connections alone (outside a full sync); never fails
    // (a failure is logged) and does nothing when signed out.
    QCoro::Task<void> pullPaymentConnections();

    // ---- the settings row ----
    QCoro::Task<void> pullUserSettings(QString userId);

    // ---- reconciliation ----
    QCoro::Task<void> reconcileAll(QString userId);
    QCoro::Task<void> reconcileTable(QString table, QString userId);
    QCoro::Task<void> selfHeal(QString table, QString userId, QSet<QString> missing);
    // The tables this run's reconciliation could not bring in step with the server
    // (a malformed listing, or a removal the server did not confirm).
    QStringList unreconciledTables() const;
    // What made tables of this run fail (they were skipped), in pull order.
    const std::vector<BackendFault>& pullFaults() const { return faults_; }

    // ---- row mappings, one per table, called by the table pulls (pure; throw RowMappingError) ----
    static QString jsonText(const Json& value);
    static std::optional<QString> refundRestockText(const Json& value);
    static ClientsTableCompanion mapClients(const Json& row);
    static VehiclesTableCompanion mapVehicles(const Json& row);
    static PropertiesTableCompanion mapProperties(const Json& row);
    static JobsTableCompanion mapJobs(const Json& row);
    static InventoryTableCompanion mapInventory(const Json& row);
    static InvoicesTableCompanion mapInvoices(const Json& row);
    static ExpensesTableCompanion mapExpenses(const Json& row);
    static InboundOrdersTableCompanion mapInboundOrders(const Json& row);
    static TodosTableCompanion mapTodos(const Json& row);
    static VaultTableCompanion mapVault(const Json& row);
    static FormLinksTableCompanion mapFormLinks(const Json& row);
    static FormSubmissionsTableCompanion mapFormSubmissions(const Json& row);
    static JobPaymentsTableCompanion mapJobPayments(const Json& row);
    static PaymentConnectionsTableCompanion mapPaymentConnections(const Json& row);
    static InventoryHistoryTableCompanion mapInventoryHistory(const Json& row);
    static ClientHistoryTableCompanion mapClientHistory(const Json& row);
    static VehicleHistoryTableCompanion mapVehicleHistory(const Json& row);
    static PropertyHistoryTableCompanion mapPropertyHistory(const Json& row);
    static JobHistoryTableCompanion mapJobHistory(const Json& row);
    static InvoiceHistoryTableCompanion mapInvoiceHistory(const Json& row);
    static ExpenseHistoryTableCompanion mapExpenseHistory(const Json& row);
    static VaultHistoryTableCompanion mapVaultHistory(const Json& row);
    static InboundOrderHistoryTableCompanion mapInboundOrderHistory(const Json& row);
    static UserSettingsCacheTableCompanion mapUserSettings(const Json& row);

private:
    AppDatabase& db() const;
    BackendClient& client() const;
    std::optional<QString> signedInUser() const;
    // Throws PullStoppedError once the program is quitting (after each step that waited).
    void stopIfShutDown() const;
    QCoro::Task<void> runStep(QString table, QString startUser, Progress& onProgress, int& done);
    // Maps and stores one page. Rows that cannot be mapped are skipped and
    // logged; rows the database refuses come back in the result.
    QCoro::Task<PageWrite> writePage(QString table, std::vector<Json> rows);
    // Whether the watermark must stay at or before this refused row (logs a give-up).
    bool holdForUnstoredRow(const QString& table, const QString& userId, const Json& row, const QString& column);
    QCoro::Task<std::vector<QString>> listRemoteIds(QString table, QString userId);
    // Why the server does not confirm that `gone` rows are gone (nothing when it does).
    QCoro::Task<std::optional<QString>> whyNotConfirmedGone(QString table, QString userId, qsizetype listed,
                                                            QStringList gone);

    AppDatabase* db_ = nullptr;
    BackendClient* client_ = nullptr;
    bool isPulling_ = false;
    bool shutDown_ = false;
    QHash<QString, int> selfHealAttempts_;
    QSet<QString> unreconciled_;
    std::vector<BackendFault> faults_;
    struct StoreFailure {
        QString version;  // the row's watermark column value when it failed
        int attempts = 0;
    };
    QHash<QString, StoreFailure> storeFailures_;
    std::function<void(QString)> afterComplete_;
    std::function<void(QString)> onFreshPull_;
};

}  // namespace qw
