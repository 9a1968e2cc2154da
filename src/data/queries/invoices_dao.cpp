#include "data/queries/invoices_dao.h"

#include "search/search_normalizer.h"
#include "search/search_predicates.h"

namespace qw {

namespace {

QString quoted(const QString& name)
{
    return QLatin1Char('"') + name + QLatin1Char('"');
}

}  // namespace

SortOrder<InvoiceSortColumn> invoiceSortOrder(InvoiceSort sort)
{
    switch (sort) {
    case InvoiceSort::nameAz: return {InvoiceSortColumn::clientName, false};
    case InvoiceSort::nameZa: return {InvoiceSortColumn::clientName, true};
    case InvoiceSort::recent: return {InvoiceSortColumn::invoiceDate, true};
    case InvoiceSort::amountHigh: return {InvoiceSortColumn::total, true};
    }
    return {InvoiceSortColumn::invoiceDate, true};
}

QString invoiceSortLabelKey(InvoiceSort sort)
{
    switch (sort) {
    case InvoiceSort::nameAz: return QStringLiteral("common.sort_name_az");
    case InvoiceSort::nameZa: return QStringLiteral("common.sort_name_za");
    case InvoiceSort::recent: return QStringLiteral("common.sort_recent");
    case InvoiceSort::amountHigh: return QStringLiteral("invoices.sort_amount_high_low");
    }
    return {};
}

std::optional<SearchFilter> InvoicesDao::searchFilter(const std::optional<QString>& text,
                                                      const SearchSettings& settings, bool includeInternalNotes,
                                                      const std::vector<WordPredicate>& extraPredicates)
{
    QStringList columns = {
        QStringLiteral("invoice_no"),     QStringLiteral("client_name"),    QStringLiteral("job_title"),
        QStringLiteral("client_email"),   QStringLiteral("client_phone"),   QStringLiteral("client_address"),
        QStringLiteral("client_tax_id"),  QStringLiteral("client_company"), QStringLiteral("vehicle_info"),
        QStringLiteral("property_info"),  QStringLiteral("notes"),          QStringLiteral("terms"),
    };
    if (includeInternalNotes)
        columns << QStringLiteral("internal_notes");
    columns << QStringLiteral("payment_method") << QStringLiteral("payment_reference");

    SearchFilterOptions o = baseSearchOptions(settings);
    o.compactColumns = {QStringLiteral("vehicle_info")};
    o.jsonListColumns = {{QStringLiteral("invoices.line_items"), {QStringLiteral("description"), QStringLiteral("unit")}}};
    o.extraPredicates = {
        dateWordPredicate({QStringLiteral("invoice_date"), QStringLiteral("due_date"), QStringLiteral("paid_date")},
                          settings.dayFirst),
        amountWordPredicate({QStringLiteral("total")}),
    };
    o.extraPredicates.insert(o.extraPredicates.end(), extraPredicates.begin(), extraPredicates.end());
    return buildSearchFilter(columns, text, o);
}

void InvoicesDao::applySort(SelectStatement& select, bool descending, InvoiceSortColumn column, bool byAbsoluteTotal)
{
    const QString dir = descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC");
    switch (column) {
    case InvoiceSortColumn::clientName:
        // A document without a client name sorts as an empty name.
        select.orderBy << foldedLowerColumn(QStringLiteral("COALESCE(client_name, '')")) + dir;
        break;
    case InvoiceSortColumn::invoiceDate: select.orderBy << QStringLiteral("invoice_date") + dir; break;
    case InvoiceSortColumn::total:
        select.orderBy << (byAbsoluteTotal ? QStringLiteral("abs(total)") : QStringLiteral("total")) + dir;
        break;
    }
    select.orderBy << QStringLiteral("id ASC");
}

SelectStatement InvoicesDao::listStatement(const InvoiceListQuery& q)
{
    SelectStatement s;
    s.table = QStringLiteral("invoices");
    s.addWhere(QStringLiteral("user_id = ? AND deleted_at IS NULL"), {q.userId});
    if (q.documentType) {
        // Credit notes are listed with the invoices they correct.
        if (*q.documentType == QLatin1String("invoice"))
            s.addWhere(QStringLiteral("document_type IN (?, ?)"), {QStringLiteral("invoice"), QStringLiteral("credit_note")});
        else
            s.addWhere(QStringLiteral("document_type IN (?)"), {*q.documentType});
    }
    if (auto f = searchFilter(q.searchText, q.settings))
        s.addWhere(*f);
    if (q.status)
        s.addWhere(QStringLiteral("status = ?"), {*q.status});
    if (q.clientId)
        s.addWhere(QStringLiteral("client_id = ?"), {*q.clientId});
    if (q.dateFrom)
        s.addWhere(QStringLiteral("invoice_date >= ?"), {*q.dateFrom});
    if (q.dateTo)
        s.addWhere(QStringLiteral("invoice_date <= ?"), {*q.dateTo});
    applySort(s, q.descending, q.sortColumn);
    s.limit = q.limit;
    return s;
}

ListStream<InvoicesTableData> InvoicesDao::watchForList(const InvoiceListQuery& query)
{
    const SelectStatement s = listStatement(query);
    return liveList<InvoicesTableData>(attachedDatabase(), {QStringLiteral("invoices")},
                                       [sql = s.sql(), params = s.params()](SqlConnection& c) {
                                           return InvoicesTable::query(c, sql, params);
                                       });
}

QCoro::Task<std::optional<InvoicesTableData>> InvoicesDao::findById(QString userId, QString id)
{
    return selectFirstOrNull<InvoicesTable>(
        QStringLiteral("SELECT * FROM invoices WHERE id = ? AND user_id = ? AND deleted_at IS NULL"), {std::move(id), std::move(userId)});
}

QCoro::Task<std::vector<InvoicesTableData>> InvoicesDao::creditNotesQuery(QString userId, QString invoiceId)
{
    return selectRecords<InvoicesTable>(
        QStringLiteral("SELECT * FROM invoices WHERE user_id = ? AND credit_note_of = ? AND deleted_at IS NULL"),
        {std::move(userId), std::move(invoiceId)});
}

QCoro::Task<std::map<QString, std::vector<InvoicesTableData>>> InvoicesDao::duplicateJobInvoices(QString userId)
{
    // "+user_id" keeps SQLite on a plain scan: through the number index every
    // row of the user would be looked up one by one, which is slower here.
    // The job list is built once and probed per row; only the duplicates are
    // sorted and read whole.
    static const QString active = QStringLiteral(
        "+user_id = ? AND deleted_at IS NULL AND document_type = 'invoice' AND job_id IS NOT NULL AND job_id != '' "
        "AND COALESCE(internal_notes, '') != '__pos__' AND LOWER(status) != 'cancelled'");
    const QString sql = QStringLiteral("SELECT * FROM invoices WHERE ") + active +
                        QStringLiteral(" AND job_id IN (SELECT job_id FROM invoices WHERE ") + active +
                        QStringLiteral(" GROUP BY job_id HAVING COUNT(*) > 1) ORDER BY job_id, created_at");
    QCoro::Task<std::vector<InvoicesTableData>> task = selectRecords<InvoicesTable>(sql, {userId, userId});
    const std::vector<InvoicesTableData> rows = co_await std::move(task);
    std::map<QString, std::vector<InvoicesTableData>> groups;
    for (const InvoicesTableData& r : rows)
        groups[r.jobId.value_or(QString())].push_back(r);
    co_return groups;
}

QString InvoicesDao::upsertSql(const ColumnMap& columns)
{
    QStringList names, marks;
    for (const auto& [name, value] : columns) {
        Q_UNUSED(value);
        names << quoted(name);
        marks << QStringLiteral("?");
    }
    // Every column but the key takes the inserted row's value, which holds the
    // defaults for absent columns: the stored row is replaced in place. Unlike
    // INSERT OR REPLACE, a clash on another unique index (the user's invoice
    // number) is an error instead of deleting the other document.
    QStringList sets;
    for (const QString& c : InvoicesTableSchema::spec().columnNames) {
        if (c == QLatin1String("id"))
            continue;
        sets << quoted(c) + QStringLiteral(" = excluded.") + quoted(c);
    }
    return QStringLiteral("INSERT INTO \"invoices\" (") + names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
           marks.join(QStringLiteral(", ")) + QStringLiteral(") ON CONFLICT (\"id\") DO UPDATE SET ") +
           sets.join(QStringLiteral(", ")) + QStringLiteral(" RETURNING rowid");
}

QCoro::Task<qint64> InvoicesDao::upsert(InvoicesTableCompanion row)
{
    checkRow(mainTable(), row, true);
    // The row id is kept by the stored row; it is not taken from the companion.
    row.rowid = Value<qint64>::absent();
    const ColumnMap cols = row.toColumns();
    QCoro::Task<qint64> task = executor().run([sql = upsertSql(cols), params = sqlgen::valuesOf(cols)](SqlConnection& c) {
        const SqlResult r = c.select(sql, params);
        return r.isEmpty() ? c.lastInsertRowId() : r.at(0, 0).toInteger();
    });
    co_return co_await std::move(task);
}

}  // namespace qw
