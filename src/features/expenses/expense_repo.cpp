/*
 * Reads the signed-in user's expenses and their history from the local database, as live streams
 * or one-time coroutine reads, and turns table rows into Expense and HistoryEntry values on the
 * way out. The list, the counts and the sums all get their conditions from conditionsFor, so one
 * filter selects by the same rules in each of them. With nobody signed in, that path ends in an
 * empty list or a zero and no query is made. The last function works without the repository and
 * cuts a storage object's path out of a URL.
 */
#include "features/expenses/expense_repo.h"

#include "features/records/user_row_streams.h"
#include "sync/offline_queue.h"
#include "sync/sync_engine.h"

#include <QUrl>
#include <memory>

namespace qw {

namespace {
// Returned by reference so that instance() can fill and resetInstance() can empty the same
// pointer. As a function-local static it is built on first use, whatever order other statics start
// in.
std::unique_ptr<ExpenseRepo>& expenseRepoSlot() {
    static std::unique_ptr<ExpenseRepo> slot;
    return slot;
}

// One element holding 0 instead of an empty list, so a signed-out count or sum still delivers a
// number.
template <class T> ListStream<T> zeroWhenSignedOut() { return ListStream<T>::just({T(0)}); }
}  // namespace

ExpenseRepo& ExpenseRepo::instance() {
    if (!expenseRepoSlot()) expenseRepoSlot() = std::make_unique<ExpenseRepo>();
    return *expenseRepoSlot();
}

// Destroys the repository, so references taken from instance() earlier must not be used
// afterwards; the next instance() call builds a new one.
void ExpenseRepo::resetInstance() { expenseRepoSlot().reset(); }

// Nobody signed in and no matching row both give nullopt. The id is taken by value because a
// coroutine may outlive the caller's string.
QCoro::Task<std::optional<Expense>> ExpenseRepo::getExpense(QString id) const {
    const std::optional<QString> user = currentUserId();
    if (!user) co_return std::nullopt;
    QCoro::Task<std::optional<ExpensesTableData>> read = database().dao<ExpensesDao>().getById(*user, id);
    const std::optional<ExpensesTableData> row = co_await std::move(read);
    if (!row) co_return std::nullopt;
    co_return Expense::fromRow(*row);
}

ListStream<Expense> ExpenseRepo::watchExpense(QString id) const {
    return watchRecordById<ExpensesTable>(std::move(id), &Expense::fromRow);
}

// The user is looked up once, when the stream is made. A stream made while signed out stays an
// empty list, so call again after a sign-in.
ListStream<Expense> ExpenseRepo::watchAll() const {
    const std::optional<QString> user = currentUserId();
    if (!user) return ListStream<Expense>::just({});
    return database().dao<ExpensesDao>().watchForUser(*user).map(&Expense::fromRow);
}

ListStream<Expense> ExpenseRepo::watchRecurring() const {
    const std::optional<QString> user = currentUserId();
    if (!user) return ListStream<Expense>::just({});
    return database().dao<ExpensesDao>().watchRecurring(*user).map(&Expense::fromRow);
}

// Loads all rows getForUser returns and keeps the recurring ones in memory, in the order they
// came, whereas watchRecurring leaves the selection to the DAO.
QCoro::Task<std::vector<Expense>> ExpenseRepo::getRecurringExpenses() const {
    const std::optional<QString> user = currentUserId();
    if (!user) co_return std::vector<Expense>{};
    QCoro::Task<std::vector<ExpensesTableData>> read = database().dao<ExpensesDao>().getForUser(*user);
    const std::vector<ExpensesTableData> rows = co_await std::move(read);
    std::vector<Expense> out;
    for (const ExpensesTableData& r : rows)
        if (r.isRecurring) out.push_back(Expense::fromRow(r));
    co_return out;
}

// The column is named in a string the compiler can't check, so renaming it in the table means
// changing it here too.
ListStream<Expense> ExpenseRepo::watchForInboundOrder(QString orderId) const {
    return watchUserRowsBy<ExpensesTable>(*this, "linked_inbound_order_id", std::move(orderId)).map(&Expense::fromRow);
}

HistoryEntry ExpenseRepo::historyEntryFromRow(const ExpenseHistoryTableData& row) {
    return HistoryEntry::fromColumns(row.type, row.note, row.details, row.userName, row.userEmail, row.createdAt);
}

ListStream<HistoryEntry> ExpenseRepo::watchHistory(QString expenseId) const {
    const std::optional<QString> user = currentUserId();
    if (!user) return ListStream<HistoryEntry>::just({});
    return database()
        .dao<ExpenseHistoryDao>()
        .watchForExpense(*user, std::move(expenseId))
        .map(&ExpenseRepo::historyEntryFromRow);
}

// Nullopt means nobody is signed in, not that the filter is empty; each caller picks its own
// signed-out answer.
std::optional<ExpenseConditions> ExpenseRepo::conditionsFor(const ExpenseListFilter& filter) const {
    const std::optional<QString> user = currentUserId();
    if (!user) return std::nullopt;
    ExpenseConditions c;
    c.userId = *user;
    c.category = filter.category;
    c.fromText = toUtcIsoOrNull(filter.start);
    c.toText = toUtcIsoOrNull(filter.end);
    // A search of only spaces counts as no search. Other text is passed on untrimmed.
    if (!filter.searchText.trimmed().isEmpty()) c.searchText = filter.searchText;
    c.settings = searchSettings();
    // Must come after searchText and settings are filled, since it reads both.
    c.categoryMatches = ExpensesDao::categoryFilter(c.searchText, c.settings.translate);
    c.unpaidOnly = filter.unpaidOnly;
    return c;
}

// The limit applies to this list only; the counts and sums take the conditions without it.
ListStream<Expense> ExpenseRepo::watchExpenses(qint64 limit, const ExpenseListFilter& filter) const {
    const std::optional<ExpenseConditions> c = conditionsFor(filter);
    if (!c) return ListStream<Expense>::just({});
    ExpenseListQuery q;
    q.conditions = *c;
    q.limit = limit;
    const SortOrder<ExpenseSortColumn> order = expenseSortOrder(filter.sort);
    q.sortColumn = order.column;
    q.descending = order.descending;
    return database().dao<ExpensesDao>().queryExpenses(q).map(&Expense::fromRow);
}

ListStream<Expense> ExpenseRepo::watchExpenses(qint64 limit, std::optional<QString> searchText,
                                               std::optional<QString> category, bool unpaidOnly,
                                               std::optional<Instant> from, std::optional<Instant> to,
                                               ExpenseSort sort) const {
    ExpenseListFilter f;
    // A missing search becomes an empty string, which conditionsFor treats as no search.
    f.searchText = searchText.value_or(QString());
    f.category = std::move(category);
    f.unpaidOnly = unpaidOnly;
    f.start = from;
    f.end = to;
    f.sort = sort;
    return watchExpenses(limit, f);
}

ListStream<qint64> ExpenseRepo::watchCount(const ExpenseListFilter& filter) const {
    const std::optional<ExpenseConditions> c = conditionsFor(filter);
    if (!c) return zeroWhenSignedOut<qint64>();
    return database().dao<ExpensesDao>().watchCount(*c);
}

ListStream<qint64> ExpenseRepo::watchUnpaidCount(const ExpenseListFilter& filter) const {
    const std::optional<ExpenseConditions> c = conditionsFor(filter);
    if (!c) return zeroWhenSignedOut<qint64>();
    return database().dao<ExpensesDao>().watchUnpaidCount(*c);
}

ListStream<double> ExpenseRepo::watchPurchasesTotal(const ExpenseListFilter& filter) const {
    const std::optional<ExpenseConditions> c = conditionsFor(filter);
    if (!c) return zeroWhenSignedOut<double>();
    // The flag is all that separates this sum from watchTotal.
    return database().dao<ExpensesDao>().watchAmountSum(*c, true);
}

ListStream<double> ExpenseRepo::watchTotal(const ExpenseListFilter& filter) const {
    const std::optional<ExpenseConditions> c = conditionsFor(filter);
    if (!c) return zeroWhenSignedOut<double>();
    return database().dao<ExpensesDao>().watchAmountSum(*c, false);
}

// For the path "/x/expense-files/u1/a%20b.pdf" the marker is segment 1 and the result is "u1/a
// b.pdf": path() decodes escapes and leaves out the query.
std::optional<QString> expenseStorageObject(const QString& url) {
    const QUrl parsed(url);
    if (!parsed.isValid()) return std::nullopt;
    const QStringList segments = parsed.path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const qsizetype at = segments.indexOf(QStringLiteral("expense-files"));
    // Covers a missing marker and a path that ends with it, where no object name follows.
    if (at < 0 || at + 1 >= segments.size()) return std::nullopt;
    return segments.mid(at + 1).join(QLatin1Char('/'));
}

}  // namespace qw
