/*
 * Turns one ExpenseConditions into SQL for the live expense list and its totals, and runs the
 * other reads and writes of expenses and their history. Conditions go through applyListFilter into
 * either a list statement or an aggregate, so the figures cover the same rows as the list but
 * without its order and limit. The statement is handed to a live stream that runs it again when
 * the table changes. A search reads the search index table, so a stream with search text has to
 * refresh that index before its select.
 */
#include "data/queries/expenses_dao.h"
#include "data/queries/live_count.h"

#include "core/translations.h"
#include "data/queries/user_rows.h"
#include "search/relevance.h"
#include "search/search_predicates.h"

namespace qw {

namespace {

// The category keys of the fixed category list, in the order of the chips.
const QStringList& categoryCandidates() {
    // Built on the first call and shared afterwards. These are the keys that categoryFilter can
    // return, and they are compared with the stored category column, so a key changed here no
    // longer finds rows stored under the old one.
    static const QStringList keys = {
        QStringLiteral("expenses.cat_food"),      QStringLiteral("expenses.cat_fuel"),
        QStringLiteral("expenses.cat_tools"),     QStringLiteral("expenses.cat_supplies"),
        QStringLiteral("expenses.cat_inventory"), QStringLiteral("expenses.cat_shipping"),
        QStringLiteral("expenses.cat_customs"),   QStringLiteral("expenses.cat_commission"),
        QStringLiteral("expenses.cat_vehicle"),   QStringLiteral("expenses.cat_insurance"),
        QStringLiteral("expenses.cat_rent"),      QStringLiteral("expenses.cat_utilities"),
        QStringLiteral("expenses.cat_marketing"), QStringLiteral("expenses.cat_software"),
        QStringLiteral("expenses.cat_other"),
    };
    return keys;
}

// Blank text counts as no search. The same test decides whether the filter uses the index and
// whether a stream refreshes it, so the two can't disagree.
bool searching(const ExpenseConditions& c) { return c.searchText && !c.searchText->trimmed().isEmpty(); }

// A live single value of a select whose first column is a number.
template <class T> ListStream<T> liveScalar(AppDatabase& db, const SelectStatement& s, bool refreshIndex) {
    // The closure holds its own copies of the SQL and parameters because it runs again long after
    // the caller's statement is gone.
    return liveList<T>(db, {QStringLiteral("expenses")},
                       [sql = s.sql(), params = s.params(), refreshIndex](SqlConnection& c) {
                           // Has to come before the select and in the same job: the filter narrows
                           // through the index, so a row edited since the last refresh would
                           // otherwise be judged by its old text.
                           if (refreshIndex) refreshSearchIndex(c.handle(), ExpensesDao::searchIndex());
                           const SqlResult r = c.select(sql, params);
                           // SUM over no rows gives one row holding NULL, while COUNT gives 0.
                           // Both end as a single 0, so the stream's list has one value in every
                           // case.
                           if (r.isEmpty() || r.at(0, 0).isNull()) return std::vector<T>{T(0)};
                           if constexpr (std::is_same_v<T, double>)
                               return std::vector<T>{r.at(0, 0).toReal()};
                           else
                               return std::vector<T>{r.at(0, 0).toInteger()};
                       });
}

// Leaves order and limit unset: with 45 matching rows and a list limit of 30, the count is still
// 45. The filter is the indexed one, so callers pass searching(conditions) on to liveScalar.
SelectStatement aggregate(const QString& columns, const ExpenseConditions& conditions) {
    SelectStatement s;
    s.table = QStringLiteral("expenses");
    s.columns = columns;
    ExpensesDao::applyListFilter(s, conditions);
    return s;
}

}  // namespace

// The second member means descending: nameZa gives {title, true}, which listStatement writes as
// "title DESC".
SortOrder<ExpenseSortColumn> expenseSortOrder(ExpenseSort sort) {
    switch (sort) {
    case ExpenseSort::nameAz: return {ExpenseSortColumn::title, false};
    case ExpenseSort::nameZa: return {ExpenseSortColumn::title, true};
    case ExpenseSort::recent: return {ExpenseSortColumn::date, true};
    case ExpenseSort::amountHigh: return {ExpenseSortColumn::amount, true};
    }
    // Reached only by a value outside the enumerators; it sorts newest first, like `recent`.
    return {ExpenseSortColumn::date, true};
}

const SearchIndexSpec& ExpensesDao::searchIndex() {
    // A function-local static lives until the program ends, so streams may keep the pointer that
    // queryExpenses passes them.
    static const SearchIndexSpec spec = [] {
        SearchIndexSpec s;
        s.table = QStringLiteral("expenses");
        s.columns = {QStringLiteral("title"),    QStringLiteral("vendor"),          QStringLiteral("description"),
                     QStringLiteral("category"), QStringLiteral("custom_category"), QStringLiteral("image_urls"),
                     QStringLiteral("pdf_urls")};
        s.watchedColumns = s.columns;
        return s;
    }();
    return spec;
}

// The text columns come from the index spec, so the filter and the index cover the same columns
// and a new searchable column is added in one place.
std::optional<SearchFilter> ExpensesDao::searchFilter(const std::optional<QString>& text,
                                                      const QMap<QString, QStringList>& categoryMatches,
                                                      const SearchSettings& settings, bool indexed) {
    SearchFilterOptions o = baseSearchOptions(settings);
    // These let a word match columns that aren't plain text. Typing 12 finds an amount of 12.50
    // but not 13, and a word naming a category finds rows that store only its key.
    o.extraPredicates = {
        dateWordPredicate({QStringLiteral("date")}, settings.dayFirst),
        amountWordPredicate({QStringLiteral("amount")}),
        titleInPredicate(QStringLiteral("category"), categoryMatches),
    };
    // The rowid carries the table's name so it can't be mistaken for the index table's own. A
    // statement using this filter must therefore select from expenses without an alias.
    if (indexed) {
        o.indexTable = searchIndex().indexTable();
        o.indexedRowid = QStringLiteral("expenses.rowid");
    }
    return buildSearchFilter(searchIndex().columns, text, o);
}

// The caller stores the result in ExpenseConditions::categoryMatches; applyListFilter doesn't work
// it out itself. If the label of expenses.cat_fuel reads "Fuel", the word "fuel" maps to that key.
QMap<QString, QStringList> ExpensesDao::categoryFilter(const std::optional<QString>& text,
                                                       const std::function<QString(const QString&)>& translate) {
    if (!text || text->trimmed().isEmpty()) return {};
    return matchWordsToTitles(categoryCandidates(), text, [&translate](const QString& key) {
        if (!key.startsWith(QLatin1String("expenses."))) return key;
        // An empty std::function tests false, and the application's translations are used. The
        // qw:: prefix is needed because the parameter hides the function of the same name.
        return translate ? translate(key) : qw::translate(key);
    });
}

// With `indexed` true, the default, the caller must have the index refreshed in the job that runs
// the statement.
void ExpensesDao::applyListFilter(SelectStatement& s, const ExpenseConditions& c, bool indexed) {
    s.addWhere(QStringLiteral("user_id = ? AND deleted_at IS NULL"), {c.userId});
    if (searching(c))
        if (auto f = searchFilter(c.searchText, c.categoryMatches, c.settings, indexed)) s.addWhere(*f);
    if (c.category) s.addWhere(QStringLiteral("category = ?"), {*c.category});
    // A row whose paid flag was never set counts as unpaid.
    if (c.unpaidOnly) s.addWhere(QStringLiteral("(is_paid IS NULL OR is_paid = 0)"));
    // Dates are compared as text, which follows time order only while both sides are UTC ISO texts
    // of the same form.
    if (c.toText) s.addWhere(QStringLiteral("date <= ?"), {*c.toText});
    if (c.fromText) s.addWhere(QStringLiteral("date >= ?"), {*c.fromText});
    // The same bounds on the list order's key, which is the date itself (a date is
    // never null): they keep the same rows and let SQLite seek the range in
    // idx_expenses_user_date instead of reading every row of the user.
    if (c.toText) s.addWhere(QStringLiteral("COALESCE(date, created_at) <= ?"), {*c.toText});
    if (c.fromText) s.addWhere(QStringLiteral("COALESCE(date, created_at) >= ?"), {*c.fromText});
}

SelectStatement ExpensesDao::listStatement(const ExpenseListQuery& q) {
    SelectStatement s;
    s.table = QStringLiteral("expenses");
    applyListFilter(s, q.conditions);
    const QString dir = q.descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC");
    switch (q.sortColumn) {
    case ExpenseSortColumn::title: s.orderBy << QStringLiteral("title") + dir; break;
    // Written exactly as in applyListFilter, since SQLite uses an index on an expression only
    // where the query repeats that expression.
    case ExpenseSortColumn::date: s.orderBy << QStringLiteral("COALESCE(date, created_at)") + dir; break;
    case ExpenseSortColumn::amount: s.orderBy << QStringLiteral("amount") + dir; break;
    }
    // Breaks ties, so rows with equal amounts keep their places between reads and don't swap in
    // and out at the limit.
    s.orderBy << QStringLiteral("id ASC");
    s.limit = q.limit;
    return s;
}

ListStream<ExpensesTableData> ExpensesDao::queryExpenses(const ExpenseListQuery& query) {
    // A null index pointer means there is nothing to refresh; without a search the statement
    // doesn't touch the index.
    return liveRows<ExpensesTable>(attachedDatabase(), listStatement(query),
                                   searching(query.conditions) ? &searchIndex() : nullptr);
}

ListStream<qint64> ExpensesDao::watchCount(const ExpenseConditions& conditions) {
    return liveScalar<qint64>(attachedDatabase(), aggregate(QStringLiteral("COUNT(*)"), conditions),
                              searching(conditions));
}

ListStream<qint64> ExpensesDao::watchUnpaidCount(const ExpenseConditions& conditions) {
    // Works on a copy with the flag forced on. If the caller had already set it, the result equals
    // watchCount.
    ExpenseConditions c = conditions;
    c.unpaidOnly = true;
    return liveScalar<qint64>(attachedDatabase(), aggregate(QStringLiteral("COUNT(*)"), c), searching(c));
}

ListStream<double> ExpensesDao::watchAmountSum(const ExpenseConditions& conditions, bool excluded) {
    SelectStatement s = aggregate(QStringLiteral("SUM(amount)"), conditions);
    // Splits the sum in two. With amounts 10 and 5 where only the 5 is excluded, `false` gives 10
    // and `true` gives 5.
    s.addWhere(QStringLiteral("exclude_from_reports = ?"), {excluded});
    return liveScalar<double>(attachedDatabase(), s, searching(conditions));
}

QCoro::Task<std::vector<ExpensesTableData>> ExpensesDao::getForUser(QString userId) {
    return liveRowsOfUser<ExpensesTable>(executor(), std::move(userId));
}

ListStream<ExpensesTableData> ExpensesDao::watchLiveRows(QString userId, QString where,
                                                         std::chrono::milliseconds debounce) {
    // The SQL is built once, and the user id is the only bound value, so `where` can't contain a
    // placeholder of its own.
    return liveList<ExpensesTableData>(
        attachedDatabase(), {QStringLiteral("expenses")},
        [sql = detail::liveRowsSql<ExpensesTable>(where), userId = std::move(userId)](SqlConnection& c) {
            return ExpensesTable::query(c, sql, {userId});
        },
        debounce);
}

ListStream<ExpensesTableData> ExpensesDao::watchForUser(QString userId) {
    return watchLiveRows(std::move(userId), {}, std::chrono::milliseconds(0));
}

ListStream<ExpensesTableData> ExpensesDao::watchRecurring(QString userId) {
    // A burst of changes within the 400 ms wait leads to one read instead of many.
    return watchLiveRows(std::move(userId), QStringLiteral("is_recurring = 1"), std::chrono::milliseconds(400));
}

QCoro::Task<std::optional<ExpensesTableData>> ExpensesDao::getById(QString userId, QString id) {
    return selectFirstOrNull<ExpensesTable>(
        QStringLiteral("SELECT * FROM expenses WHERE id = ? AND user_id = ? AND deleted_at IS NULL"),
        {std::move(id), std::move(userId)});
}

// SQLite's REPLACE deletes the old row before inserting, so a column missing from `row` falls back
// to its default instead of keeping its stored value. Awaiting here also keeps `row` alive until
// the insert has finished.
QCoro::Task<void> ExpensesDao::upsert(ExpensesTableCompanion row) {
    QCoro::Task<qint64> task = insertRow<ExpensesTable>(row, InsertMode::InsertOrReplace);
    co_await std::move(task);
}

// The row stays in the table with is_synced cleared; the reads that ask for deleted_at IS NULL
// stop showing it.
QCoro::Task<int> ExpensesDao::markDeleted(QString id, QString userId, QString time) {
    return executor().execute(
        QStringLiteral("UPDATE expenses SET deleted_at = ?, local_updated_at = ?, is_synced = 0 WHERE id = ? AND "
                       "user_id = ?"),
        {time, time, std::move(id), std::move(userId)});
}

// The expense that asks is left out by its id. instr takes % and _ in the address literally, which
// LIKE would treat as wildcards.
QCoro::Task<bool> ExpensesDao::namesFileElsewhere(QString userId, QString expenseId, QString address) {
    QCoro::Task<std::optional<SqlResult>> read = selectFirstRowOrNull(
        executor(),
        QStringLiteral("SELECT 1 FROM expenses WHERE user_id = ? AND id != ? AND deleted_at IS NULL AND "
                       "(instr(COALESCE(image_urls, ''), ?) > 0 OR instr(COALESCE(pdf_urls, ''), ?) > 0) LIMIT 1"),
        {userId, expenseId, address, address});
    const std::optional<SqlResult> row = co_await std::move(read);
    co_return row.has_value();
}

// The range is half open: a payment dated exactly toText belongs to the next range, so adjoining
// ranges never count it twice.
QCoro::Task<bool> ExpensesDao::hasSeriesChildBetween(QString userId, QString seriesId, QString fromText,
                                                     QString toText) {
    QCoro::Task<std::optional<SqlResult>> read = selectFirstRowOrNull(
        executor(),
        QStringLiteral("SELECT COUNT(*) AS cnt FROM expenses WHERE user_id = ? AND parent_recurring_id = ? AND "
                       "date >= ? AND date < ?"),
        {userId, seriesId, fromText, toText});
    const std::optional<SqlResult> row = co_await std::move(read);
    // COUNT returns a row even when nothing matches, so the number decides here, not the presence
    // of a row as in namesFileElsewhere.
    co_return row && row->at(0, 0).toInteger() > 0;
}

// Gives one pair per payment, in no set order, so a series id repeats as often as it has payments.
QCoro::Task<std::vector<std::pair<QString, QString>>> ExpensesDao::seriesPaymentDates(QString userId) {
    return executor().run([userId = std::move(userId)](SqlConnection& c) {
        const SqlResult r = c.select(QStringLiteral("SELECT parent_recurring_id, date FROM expenses WHERE user_id = ? "
                                                    "AND parent_recurring_id IS NOT NULL"),
                                     {userId});
        std::vector<std::pair<QString, QString>> out;
        out.reserve(size_t(r.rowCount()));
        for (int i = 0; i < r.rowCount(); ++i) out.emplace_back(r.at(i, 0).toText(), r.at(i, 1).toText());
        return out;
    });
}

QCoro::Task<std::vector<ExpensesTableData>> ExpensesDao::recurringSeriesRows(QString userId, QString seriesId) {
    // The generated SQL binds the user id first, then the two placeholders of this text, hence the
    // series id twice. Without the brackets, AND would bind tighter than OR and the row matched by
    // its id would skip the recurring test.
    return selectRecords<ExpensesTable>(
        detail::liveRowsSql<ExpensesTable>(QStringLiteral("(id = ? OR parent_recurring_id = ?) AND is_recurring = 1")),
        {std::move(userId), seriesId, seriesId});
}

QCoro::Task<void> ExpenseHistoryDao::upsert(ExpenseHistoryTableCompanion row) {
    QCoro::Task<qint64> task = insertRow<ExpenseHistoryTable>(row, InsertMode::InsertOrReplace);
    co_await std::move(task);
}

ListStream<ExpenseHistoryTableData> ExpenseHistoryDao::watchForExpense(QString userId, QString expenseId) {
    return watchHistoryOfRecord<ExpenseHistoryTable>(attachedDatabase(), "expense_id", std::move(userId),
                                                     std::move(expenseId));
}

}  // namespace qw
