#pragma once
// Expenses: the live list with its search, category, unpaid and date
// conditions, the four figures of the list's totals over exactly the same
// rows, the reads and writes of one expense, the shared-file and one-day
// checks of the repository, and the history entries.
#include "core/enums.h"
#include "data/database_accessor.h"
#include "data/queries/list_stream.h"
#include "data/queries/select_statement.h"
#include "data/tables/expense_history_table.h"
#include "data/tables/expenses_table.h"
#include "search/search_index.h"

#include <QMap>
#include <chrono>
#include <functional>

namespace qw {

// The conditions the list, its totals and the export share.
struct ExpenseConditions {
    QString userId;
    // None: every category.
    std::optional<QString> category;
    // UTC ISO texts, both bounds inclusive.
    std::optional<QString> fromText;
    std::optional<QString> toText;
    // None (or blank): not narrowed by a search.
    std::optional<QString> searchText;
    // Search word -> the category keys whose translated label holds it (categoryFilter).
    QMap<QString, QStringList> categoryMatches;
    bool unpaidOnly = false;
    SearchSettings settings;
};

struct ExpenseListQuery {
    ExpenseConditions conditions;
    qint64 limit = 30;
    bool descending = true;
    ExpenseSortColumn sortColumn = ExpenseSortColumn::date;
};

SortOrder<ExpenseSortColumn> expenseSortOrder(ExpenseSort sort);

class ExpensesDao : public TableDao<ExpensesTable> {
public:
    using TableDao::TableDao;

    // The search over title, vendor, description, category, custom category
    // and the attachment lists, dates typed in the user's order, amounts
    // a -> [a, a + 1) and the categories the word names; none without words.
    // `indexed`: text matches narrowed through the search index first.
    static std::optional<SearchFilter> searchFilter(const std::optional<QString>& text,
                                                    const QMap<QString, QStringList>& categoryMatches,
                                                    const SearchSettings& settings = {}, bool indexed = false);
    // Each search word mapped to the category keys whose translated label
    // (the key itself for a key outside "expenses.") contains it, folded.
    static QMap<QString, QStringList> categoryFilter(const std::optional<QString>& text,
                                                     const std::function<QString(const QString&)>& translate = {});
    static const SearchIndexSpec& searchIndex();

    // The user's live rows narrowed by every condition that is set.
    static void applyListFilter(SelectStatement& select, const ExpenseConditions& conditions, bool indexed = true);
    static SelectStatement listStatement(const ExpenseListQuery& query);
    // The list, read again after every change of the table.
    ListStream<ExpensesTableData> queryExpenses(const ExpenseListQuery& query);
    // The figures of the same rows, each a live single value.
    ListStream<qint64> watchCount(const ExpenseConditions& conditions);
    // The unpaid ones among them (the unpaid-only flag ignored).
    ListStream<qint64> watchUnpaidCount(const ExpenseConditions& conditions);
    // SUM(amount) of those whose exclude_from_reports is `excluded`; 0 for none.
    ListStream<double> watchAmountSum(const ExpenseConditions& conditions, bool excluded);

    // Every live expense of the user, in database order.
    QCoro::Task<std::vector<ExpensesTableData>> getForUser(QString userId);
    ListStream<ExpensesTableData> watchForUser(QString userId);
    // The live ones with is_recurring set.
    ListStream<ExpensesTableData> watchRecurring(QString userId);
    // The user's expense with this id unless it is deleted.
    QCoro::Task<std::optional<ExpensesTableData>> getById(QString userId, QString id);
    // INSERT OR REPLACE of a whole row.
    QCoro::Task<void> upsert(ExpensesTableCompanion row);
    // Marks the user's expense deleted at `time`, not synced.
    QCoro::Task<int> markDeleted(QString id, QString userId, QString time);
    // Whether another live expense of the user names the address in its
    // photo or PDF list (a plain substring test on the stored JSON text).
    QCoro::Task<bool> namesFileElsewhere(QString userId, QString expenseId, QString address);
    // Whether the series already has a payment dated in [fromText, toText);
    // rows deleted but not yet pushed count.
    QCoro::Task<bool> hasSeriesChildBetween(QString userId, QString seriesId, QString fromText, QString toText);
    // Series id and date text of every payment created for a series, deleted
    // rows not yet pushed included (what hasSeriesChildBetween counts).
    QCoro::Task<std::vector<std::pair<QString, QString>>> seriesPaymentDates(QString userId);
    // The user's live recurring rows whose id or parent is the series.
    QCoro::Task<std::vector<ExpensesTableData>> recurringSeriesRows(QString userId, QString seriesId);

private:
    // The user's live rows with `where` (our own fixed text) added, read again after changes.
    ListStream<ExpensesTableData> watchLiveRows(QString userId, QString where, std::chrono::milliseconds debounce);
};

class ExpenseHistoryDao : public TableDao<ExpenseHistoryTable> {
public:
    using TableDao::TableDao;
    QCoro::Task<void> upsert(ExpenseHistoryTableCompanion row);
    // The expense's entries written under the user, newest first, live.
    ListStream<ExpenseHistoryTableData> watchForExpense(QString userId, QString expenseId);
};

}  // namespace qw
