#pragma once
// The expense repository: the reads of the screens (one expense, all of the
// user's, the recurring ones, those of an inbound order, the filtered list
// and its totals, the history), every write of an expense (create, update
// based on the edit form's copy, the delete that keeps files other expenses
// still name), history entries, attachments in "expense-files" and the
// one-day check of a recurring series. Every read and write is the signed-in
// user's.
#include "core/enums.h"
#include "data/queries/expenses_dao.h"
#include "data/queries/list_stream.h"
#include "features/records/expense.h"
#include "features/records/feature_repo.h"
#include "features/records/write_road.h"
#include "ui/history/history_entry.h"

#include <QByteArray>
#include <QCoroTask>
#include <optional>
#include <vector>

namespace qw {

class OfflineQueue;
class SyncEngine;

// What the list, its totals and the export are narrowed by.
struct ExpenseListFilter {
    QString searchText;               // blank: no search
    std::optional<QString> category;  // none: "All"
    bool unpaidOnly = false;
    std::optional<Instant> start;  // inclusive
    std::optional<Instant> end;    // inclusive
    ExpenseSort sort = ExpenseSort::recent;
    bool operator==(const ExpenseListFilter&) const = default;
};

class ExpenseRepo : public FeatureRepo, public WriteRoad {
public:
    using FeatureRepo::FeatureRepo;

    static ExpenseRepo& instance();
    static void resetInstance();

    // Makes this repository's update the conflict answers' road for "expenses".
    static void registerConflictUpdate(ExpenseRepo repo);

    // ---- reads ----

    QCoro::Task<std::optional<Expense>> getExpense(QString id) const;
    // The expense with this id unless it is deleted, live (a list of 0 or 1).
    ListStream<Expense> watchExpense(QString id) const;
    // Every live expense of the user, in table order; nobody signed in: one empty list.
    ListStream<Expense> watchAll() const;
    ListStream<Expense> watchRecurring() const;
    QCoro::Task<std::vector<Expense>> getRecurringExpenses() const;
    ListStream<Expense> watchForInboundOrder(QString orderId) const;
    // Newest first; nobody signed in: one empty list.
    ListStream<HistoryEntry> watchHistory(QString expenseId) const;

    // The list: search, category, unpaid only and the range, in the sort's
    // order with the id as tie-break, `limit` rows. Nobody signed in: one empty list.
    ListStream<Expense> watchExpenses(qint64 limit, std::optional<QString> searchText,
                                      std::optional<QString> category = std::nullopt, bool unpaidOnly = false,
                                      std::optional<Instant> from = std::nullopt,
                                      std::optional<Instant> to = std::nullopt,
                                      ExpenseSort sort = ExpenseSort::recent) const;
    ListStream<Expense> watchExpenses(qint64 limit, const ExpenseListFilter& filter) const;
    // The list's conditions for the signed-in user; none when nobody is.
    std::optional<ExpenseConditions> conditionsFor(const ExpenseListFilter& filter) const;

    // The figures of the list's rows; each gives one 0 when nobody is signed in.
    ListStream<qint64> watchCount(const ExpenseListFilter& filter) const;
    ListStream<qint64> watchUnpaidCount(const ExpenseListFilter& filter) const;
    ListStream<double> watchPurchasesTotal(const ExpenseListFilter& filter) const;
    ListStream<double> watchTotal(const ExpenseListFilter& filter) const;

    // ---- writes ----

    // Stores a new expense (locally, then the backend, else the queue) and
    // gives its id; id, user, e-mail, search title and both times are set
    // here. Nobody signed in: "Not authenticated".
    QCoro::Task<QString> insertExpense(Json map) const;
    // Applies `changes` based on `formBaseline` (the expense as the edit form
    // loaded it) when given. The row stays unsent until the backend answers
    // with it; a refusal, a failure or no row back queues the update. Not
    // stored, deleted or not the user's: nothing happens. `droppedFiles` (stored
    // files the edit removed) go from storage once the backend holds the change:
    // at once when it answers with the row, else with the queued update when the
    // backend takes that.
    QCoro::Task<void> updateExpense(QString id, Json changes, std::optional<Expense> formBaseline = std::nullopt,
                                    QStringList droppedFiles = {}) const;
    // Stops the series of a series' first expense, then soft-deletes the row
    // and queues its DELETE (the attachments no other expense names, and the
    // history) in one transaction, and starts the push. Nobody signed in:
    // "Not authenticated".
    QCoro::Task<void> deleteExpense(QString id) const;
    // Appends a history entry; nothing when nobody is signed in.
    QCoro::Task<void> addHistory(Json details, QString expenseId, QString type,
                                 std::optional<QString> note = std::nullopt) const;
    // Turns every still recurring expense of the expense's series non-recurring.
    QCoro::Task<void> stopRecurringSeries(QString expenseId) const;
    // Whether the series already has a payment on the local day of `date`.
    QCoro::Task<bool> hasRecurringChildOnDate(QString seriesId, Instant date) const;

    QCoro::Task<void> enqueue(QString operation, QString id, Json payload, bool wake = true) const;

    // ---- files ----

    // Whether another live expense of the user names the address; a failing
    // check answers true, so the file stays.
    QCoro::Task<bool> isFileSharedWithOtherExpense(QString address, QString expenseId, QString userId) const;
    // Stores an attachment under the user's folder of "expense-files"
    // (`column` "image_urls" or "pdf_urls"): its public URL, or the local
    // path while the upload waits. Nobody signed in: "Not authenticated".
    QCoro::Task<QString> uploadExpenseFile(QString fileName, QByteArray bytes, QString contentType, QString column,
                                           std::optional<QString> expenseId = std::nullopt) const;
    // Removes the object an "expense-files" URL names; other texts are left
    // alone. Never throws.
    QCoro::Task<void> deleteStorageFile(QString url) const;
    // A queued upload of an expense not yet stored takes the new id. Never throws.
    QCoro::Task<void> fixUploadQueueParentId(QString localPath, QString expenseId) const;
    // Takes back an upload no expense names: the stored object of a URL, or a
    // queued upload without a parent (its queue row and local copy). Throws only
    // when a stored object could not be removed, so the caller can say which.
    QCoro::Task<void> discardUpload(QString address) const;

    static HistoryEntry historyEntryFromRow(const ExpenseHistoryTableData& row);

private:
    QCoro::Task<void> removeStoredObject(QString url) const;
};

// The storage object an "expense-files" URL names: the path segments after
// the first "expense-files" joined with "/"; none without that segment.
std::optional<QString> expenseStorageObject(const QString& url);

}  // namespace qw
