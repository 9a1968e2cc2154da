/*
 * Reads and writes the invoices table, whose rows are documents of several kinds told apart by
 * document_type, and the history entries beside it. The list and its counts share applyListFilters
 * and run as streams, while look-ups, number checks and sync steps are single tasks on the
 * executor. Overdue marking goes through three calls in order: overdueCandidates reads,
 * markOverdue writes the chosen ids with a stamp, and markOverdueSynced confirms the rows that
 * still carry that stamp. duplicateJobInvoices keeps its last answer and reuses it for as long as
 * SQLite's change counters stand still.
 */
#include "data/queries/invoices_dao.h"
#include "data/queries/live_count.h"
#include "data/queries/user_rows.h"
#include "data/tables/replace_by_primary_key.h"

#include "search/search_normalizer.h"
#include "search/search_predicates.h"

#include "core/json.h"

#include <QByteArrayView>

namespace qw {

namespace {

// Quotes a column name as an SQL identifier. A double quote inside the name is not doubled, so
// this is meant for plain column names, such as upsertSql passes, and not for free text.
QString quotedName(const QString& name) { return QLatin1Char('"') + name + QLatin1Char('"'); }

}  // namespace

// The second member is true for a descending sort: nameAz and nameZa differ in nothing else.
SortOrder<InvoiceSortColumn> invoiceSortOrder(InvoiceSort sort) {
    switch (sort) {
    case InvoiceSort::nameAz: return {InvoiceSortColumn::clientName, false};
    case InvoiceSort::nameZa: return {InvoiceSortColumn::clientName, true};
    case InvoiceSort::recent: return {InvoiceSortColumn::invoiceDate, true};
    case InvoiceSort::amountHigh: return {InvoiceSortColumn::total, true};
    }
    // Each case above returns, so this line is reached only by a value that none of them names,
    // and it then sorts like recent.
    return {InvoiceSortColumn::invoiceDate, true};
}

const SearchIndexSpec& InvoicesDao::searchIndex() {
    static const SearchIndexSpec spec = [] {
        SearchIndexSpec s;
        s.table = QStringLiteral("invoices");
        // Internal notes are indexed even for the searches that leave them out: the index only
        // narrows, the matcher decides.
        s.columns = {
            QStringLiteral("invoice_no"),     QStringLiteral("client_name"),    QStringLiteral("job_title"),
            QStringLiteral("client_email"),   QStringLiteral("client_phone"),   QStringLiteral("client_address"),
            QStringLiteral("client_tax_id"),  QStringLiteral("client_company"), QStringLiteral("vehicle_info"),
            QStringLiteral("property_info"),  QStringLiteral("notes"),          QStringLiteral("terms"),
            QStringLiteral("internal_notes"), QStringLiteral("payment_method"), QStringLiteral("payment_reference"),
        };
        s.jsonColumns = {QStringLiteral("line_items")};
        s.compactColumns = {QStringLiteral("vehicle_info")};
        // The order lines are indexed apart from the plain columns, so they have to be added here
        // for a change in them alone to be noticed.
        s.watchedColumns = s.columns + s.jsonColumns;
        return s;
    }();
    return spec;
}

std::optional<SearchFilter> InvoicesDao::searchFilter(const std::optional<QString>& text,
                                                      const SearchSettings& settings, bool includeInternalNotes,
                                                      const std::vector<WordPredicate>& extraPredicates, bool indexed) {
    // A copy, because the spec is shared by every search and must keep its full list when a column
    // is taken out below.
    QStringList columns = searchIndex().columns;
    // In this class the column also carries markers: watchPosDocumentsSince looks in it for
    // '__pos__' and receiptForDocument for a document id. A search that includes internal notes
    // can match those texts too.
    if (!includeInternalNotes) columns.removeOne(QStringLiteral("internal_notes"));

    SearchFilterOptions o = baseSearchOptions(settings);
    o.compactColumns = {QStringLiteral("vehicle_info")};
    o.jsonListColumns = {
        {QStringLiteral("invoices.line_items"), {QStringLiteral("description"), QStringLiteral("unit")}}};
    // A word can also match a document through one of its three dates or its total, so a typed
    // date or amount finds it although neither is among the text columns. dayFirst is passed on
    // for reading a typed date.
    o.extraPredicates = {
        dateWordPredicate({QStringLiteral("invoice_date"), QStringLiteral("due_date"), QStringLiteral("paid_date")},
                          settings.dayFirst),
        amountWordPredicate({QStringLiteral("total")}),
    };
    // The caller's predicates are added to the date and amount ones and do not replace them.
    o.extraPredicates.insert(o.extraPredicates.end(), extraPredicates.begin(), extraPredicates.end());
    // With false, this function names no index table, so the filter can also serve a statement
    // that runs without a refreshed index.
    if (indexed) {
        o.indexTable = searchIndex().indexTable();
        o.indexedRowid = QStringLiteral("invoices.rowid");
    }
    return buildSearchFilter(columns, text, o);
}

void InvoicesDao::applySort(SelectStatement& select, bool descending, InvoiceSortColumn column, bool byAbsoluteTotal) {
    const QString dir = descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC");
    switch (column) {
    case InvoiceSortColumn::clientName:
        // A document without a client name sorts as an empty name.
        select.orderBy << foldedLowerColumn(QStringLiteral("COALESCE(client_name, '')")) + dir;
        break;
    case InvoiceSortColumn::invoiceDate: select.orderBy << QStringLiteral("invoice_date") + dir; break;
    case InvoiceSortColumn::total:
        // Totals of -500, 200 and 300 in descending order come out as 300, 200, -500 by value, but
        // as -500, 300, 200 by size alone, which lets a large negative amount stand beside the
        // large positive ones.
        select.orderBy << (byAbsoluteTotal ? QStringLiteral("abs(total)") : QStringLiteral("total")) + dir;
        break;
    }
    // The id stays ascending whichever way the main column runs. It settles the order of equal
    // names, dates or totals, so a limit cuts the list at the same place on each read.
    select.orderBy << QStringLiteral("id ASC");
}

// Conditions only: sort and limit belong to listStatement, which lets the counts reuse this
// function unchanged.
void InvoicesDao::applyListFilters(SelectStatement& s, const InvoiceListQuery& q) {
    s.addWhere(QStringLiteral("user_id = ? AND deleted_at IS NULL"), {q.userId});
    if (q.documentType) {
        // Credit notes are listed with the invoices they correct.
        // Written out, so the list's count index (made for exactly these two) applies.
        if (*q.documentType == QLatin1String("invoice"))
            s.addWhere(QStringLiteral("document_type IN ('invoice', 'credit_note')"));
        else
            s.addWhere(QStringLiteral("document_type IN (?)"), {*q.documentType});
    }
    // The two true flags mean that the list searches internal notes as well and goes through the
    // index. Streams built on these filters therefore pass searchIndex() along whenever a search
    // text is present.
    if (auto f = searchFilter(q.searchText, q.settings, true, {}, true)) s.addWhere(*f);
    if (q.status) s.addWhere(QStringLiteral("status = ?"), {*q.status});
    if (q.clientId) s.addWhere(QStringLiteral("client_id = ?"), {*q.clientId});
    if (q.dateFrom) s.addWhere(QStringLiteral("invoice_date >= ?"), {*q.dateFrom});
    // Both bounds are inclusive. Where dates are stored as text with a time of day, a bare day
    // sorts before every time on that day, so an upper bound has to carry a time itself to take in
    // the whole last day.
    if (q.dateTo) s.addWhere(QStringLiteral("invoice_date <= ?"), {*q.dateTo});
}

SelectStatement InvoicesDao::listStatement(const InvoiceListQuery& q) {
    SelectStatement s;
    s.table = QStringLiteral("invoices");
    applyListFilters(s, q);
    applySort(s, q.descending, q.sortColumn);
    s.limit = q.limit;
    return s;
}

ListStream<InvoicesTableData> InvoicesDao::watchForUser(QString userId) {
    return watchLiveRowsOfUser<InvoicesTable>(attachedDatabase(), std::move(userId));
}

ListStream<InvoicesTableData> InvoicesDao::watchForList(const InvoiceListQuery& query) {
    // The index is handed over only with a search text, since without one the statement does not
    // touch it.
    return liveRows<InvoicesTable>(attachedDatabase(), listStatement(query),
                                   query.searchText ? &searchIndex() : nullptr);
}

namespace {

// The query's sort and limit are ignored, so the counts cover every match and not just the page on
// screen.
SelectStatement countStatementOf(const InvoiceListQuery& q) {
    SelectStatement s;
    s.table = QStringLiteral("invoices");
    InvoicesDao::applyListFilters(s, q);
    return s;
}

}  // namespace

ListStream<qint64> InvoicesDao::watchListCount(const InvoiceListQuery& query) {
    return liveCount(attachedDatabase(), countStatementOf(query), query.searchText ? &searchIndex() : nullptr);
}

ListStream<qint64> InvoicesDao::watchOpenCount(const InvoiceListQuery& query) {
    SelectStatement s = countStatementOf(query);
    // Comes on top of the list's own filters. If the query already asks for status 'paid', the two
    // conditions exclude each other and the count is 0. A document in any status other than these
    // three counts as open.
    s.addWhere(QStringLiteral("status NOT IN ('paid', 'draft', 'cancelled')"));
    return liveCount(attachedDatabase(), std::move(s), query.searchText ? &searchIndex() : nullptr);
}

ListStream<InvoicesTableData> InvoicesDao::watchPosDocumentsSince(QString userId, QString sinceIso) {
    return liveList<InvoicesTableData>(
        attachedDatabase(), {QStringLiteral("invoices")},
        [userId = std::move(userId), sinceIso = std::move(sinceIso)](SqlConnection& c) {
            // A document qualifies in one of two ways: it is a receipt, or it is of any kind and
            // its internal notes are exactly '__pos__'. No order is asked for, so callers must not
            // rely on one. Both strings are copied into each query because the lambda runs again
            // after changes.
            return InvoicesTable::query(
                c,
                QStringLiteral("SELECT * FROM invoices WHERE user_id = ? AND deleted_at IS NULL AND "
                               "(document_type = 'receipt' OR internal_notes = '__pos__') AND invoice_date >= ?"),
                {userId, sinceIso});
        });
}

QCoro::Task<std::optional<InvoicesTableData>> InvoicesDao::findById(QString userId, QString id) {
    return selectFirstOrNull<InvoicesTable>(
        QStringLiteral("SELECT * FROM invoices WHERE id = ? AND user_id = ? AND deleted_at IS NULL"),
        {std::move(id), std::move(userId)});
}

// Status outweighs date: cancelled ranks 0, draft 1 and anything else 2, and the later
// invoice_date decides only within one rank. Given a cancelled invoice from the 9th, a draft from
// the 8th and a sent one from the 3rd, the sent one is chosen. If rank and date are both equal,
// the row that comes first is kept, since only a strictly greater one replaces it.
std::optional<InvoicesTableData> pickPrimaryInvoice(const std::vector<InvoicesTableData>& rows) {
    auto rank = [](const InvoicesTableData& r) {
        const QString status = r.status.toLower();
        if (status == QLatin1String("cancelled")) return 0;
        if (status == QLatin1String("draft")) return 1;
        return 2;
    };
    const InvoicesTableData* kept = nullptr;
    for (const InvoicesTableData& r : rows)
        if (!kept || rank(r) > rank(*kept) || (rank(r) == rank(*kept) && r.invoiceDate > kept->invoiceDate)) kept = &r;
    // No rows means no invoice. A cancelled invoice is still returned when there is nothing
    // better.
    if (!kept) return std::nullopt;
    return *kept;
}

QCoro::Task<std::optional<InvoicesTableData>> InvoicesDao::primaryInvoiceForJob(QString userId, QString jobId) {
    // Cancelled invoices and drafts are read as well, because pickPrimaryInvoice falls back to
    // them. Other kinds of document are excluded here, as that function does not look at the kind.
    QCoro::Task<std::vector<InvoicesTableData>> read = selectRecords<InvoicesTable>(
        QStringLiteral("SELECT * FROM invoices WHERE user_id = ? AND job_id = ? AND document_type = 'invoice' AND "
                       "deleted_at IS NULL"),
        {std::move(userId), std::move(jobId)});
    const std::vector<InvoicesTableData> rows = co_await std::move(read);
    co_return pickPrimaryInvoice(rows);
}

QCoro::Task<std::vector<InvoicesTableData>> InvoicesDao::creditNotesQuery(QString userId, QString invoiceId) {
    return selectRecords<InvoicesTable>(
        QStringLiteral("SELECT * FROM invoices WHERE user_id = ? AND credit_note_of = ? AND deleted_at IS NULL"),
        {std::move(userId), std::move(invoiceId)});
}

namespace {

// The user's job invoices that are neither deleted nor of another kind. The
// terms are those of the job index's WHERE, written the same way, so SQLite
// reads that index alone.
const QString& jobInvoiceTerms() {
    static const QString terms = QStringLiteral(
        "user_id = ? AND deleted_at IS NULL AND document_type = 'invoice' AND job_id IS NOT NULL AND job_id != ''");
    return terms;
}

// Works on the raw bytes because it runs for each job invoice of the user, and so spares a QString
// per row. It folds ASCII letters only, which is enough for a word made up of them.
bool isCancelled(QByteArrayView status) {
    static constexpr char kCancelled[] = "cancelled";
    // sizeof counts the closing zero, so 10 - 1 leaves the 9 letters of the word. Testing the
    // length first also keeps the index below within kCancelled.
    if (status.size() != qsizetype(sizeof kCancelled) - 1) return false;
    for (qsizetype i = 0; i < status.size(); ++i) {
        unsigned char ch = static_cast<unsigned char>(status[i]);
        if (ch >= 'A' && ch <= 'Z') ch = ch - 'A' + 'a';
        if (ch != static_cast<unsigned char>(kCancelled[i])) return false;
    }
    return true;
}

// Jobs with two or more job invoices that are not cancelled, found in one pass
// over the job index in job order (no sort, no table row read). Counter-sale
// invoices are not told apart here: the caller's full query drops them.
QStringList jobsWithSeveralInvoices(SqlConnection& c, const QString& userId) {
    // The sort by job_id is what makes a single counter enough: all invoices of a job arrive
    // together, and each row is compared only with the job before it.
    static const QString sql = QStringLiteral("SELECT job_id, status FROM invoices WHERE ") + jobInvoiceTerms() +
                               QStringLiteral(" ORDER BY job_id");
    QStringList jobs;
    std::string current;  // reused: most jobs differ from the one before
    int active = 0;
    // Ends the count of one job. For rows A sent, A cancelled, B sent, B draft, job A closes with
    // 1 and is left out, while B closes with 2 and is listed. On the first row it finds a count of
    // 0 and adds nothing.
    const auto close = [&] {
        if (active > 1) jobs << QString::fromUtf8(current.data(), qsizetype(current.size()));
    };
    c.forEachRow(sql, {SqlValue(userId)}, [&](const SqlCursor& row) {
        const QByteArrayView job = row.utf8At(0);
        if (QByteArrayView(current.data(), qsizetype(current.size())) != job) {
            close();
            // The text is copied because SQLite's column data lasts only until the next row is
            // fetched, while this value has to be compared with that next row.
            current.assign(job.data(), size_t(job.size()));
            active = 0;
        }
        // Drafts count as active too; only a cancelled invoice is passed over.
        if (!isCancelled(row.utf8At(1))) ++active;
    });
    // No further row follows the last job, so it has to be closed here or it would be lost.
    close();
    return jobs;
}

}  // namespace

QCoro::Task<InvoicesDao::DuplicateJobInvoices> InvoicesDao::duplicateJobInvoices(QString userId) {
    // Runs on every wake-up of the sync questions, mostly finding nothing: a
    // cheap pass over the job index names the candidate jobs, and only their
    // rows are read whole and checked against every rule.
    return executor().run([userId = std::move(userId), memo = duplicateJobsMemo_](SqlConnection& c) {
        // Row changes of this connection, commits of any other: unchanged
        // counters mean unchanged rows. Inside a transaction the rows may
        // still be rolled back, so no answer is kept or reused there.
        const bool settled = !c.inTransaction();
        qint64 changes = -1, version = -1;
        if (settled) {
            // Both counters are read before the rows. If another connection commits while the rows
            // are being read, the version stored is the older one, so the next call sees a
            // difference and reads again instead of reusing a stale answer.
            changes = c.totalChanges();
            version = c.select(QStringLiteral("PRAGMA data_version")).at(0, 0).toInteger();
            // One answer is kept, for one user, so the user has to match as well: calls that
            // switch between two users compute the groups anew each time.
            if (memo->userId == userId && memo->totalChanges == changes && memo->dataVersion == version)
                return memo->groups;
        }
        DuplicateJobInvoices groups;
        const QStringList jobs = jobsWithSeveralInvoices(c, userId);
        if (!jobs.isEmpty()) {
            // The jobs travel as one JSON text in one parameter, so the statement stays the same
            // however many candidates there are.
            Json list = Json::array();
            for (const QString& job : jobs) list.push_back(job.toStdString());
            // The candidate list drives the join (CROSS JOIN keeps it outside),
            // so each job is one look-up in the job index.
            static const QString sql =
                QStringLiteral("SELECT invoices.* FROM json_each(?) AS wanted CROSS JOIN invoices WHERE ") +
                jobInvoiceTerms() +
                QStringLiteral(" AND job_id = wanted.value AND COALESCE(internal_notes, '') != '__pos__' AND "
                               "LOWER(status) != 'cancelled' ORDER BY job_id, created_at, id");
            const std::vector<InvoicesTableData> rows =
                InvoicesTable::query(c, sql, {QString::fromStdString(list.dump()), userId}, QString());
            // The rows come sorted by job, then creation time, then id, so within each group the
            // oldest invoice stands first. The shared terms rule out a NULL job_id, so the empty
            // fallback is not used.
            for (const InvoicesTableData& r : rows) groups[r.jobId.value_or(QString())].push_back(r);
            // A candidate whose second invoice is a counter sale has one left.
            for (auto it = groups.begin(); it != groups.end();)
                it = it->second.size() > 1 ? std::next(it) : groups.erase(it);
        }
        // An empty result is stored too, so the usual case of no duplicates ends at the counter
        // check next time. Inside a transaction the earlier memo is left untouched.
        if (settled) *memo = DuplicateJobsMemo{userId, changes, version, groups};
        return groups;
    });
}

QString InvoicesDao::upsertSql(const ColumnMap& columns) {
    // Names and marks follow the order of the map. upsert takes its values from the same map,
    // which is how the nth mark meets the nth value; taking them from another map could put values
    // into the wrong columns.
    QStringList names, marks;
    for (const auto& [name, value] : columns) {
        Q_UNUSED(value);
        names << quotedName(name);
        marks << QStringLiteral("?");
    }
    // Every column but the key takes the inserted row's value, which holds the
    // defaults for absent columns: the stored row is replaced in place. Unlike
    // INSERT OR REPLACE, a clash on another unique index (the user's invoice
    // number) is an error instead of deleting the other document.
    QStringList sets;
    // Runs over all columns of the schema, not just those in the map. Saving a companion without
    // notes over a stored invoice therefore sets notes back to its default, so callers have to
    // pass the whole row even to change one field.
    for (const QString& c : InvoicesTableSchema::spec().columnNames) {
        if (c == QLatin1String("id")) continue;
        sets << quotedName(c) + QStringLiteral(" = excluded.") + quotedName(c);
    }
    // SQLite does not move its last insert row id when the conflict branch updates a row, so the
    // statement returns the row id itself.
    return QStringLiteral("INSERT INTO \"invoices\" (") + names.join(QStringLiteral(", ")) +
           QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", ")) +
           QStringLiteral(") ON CONFLICT (\"id\") DO UPDATE SET ") + sets.join(QStringLiteral(", ")) +
           QStringLiteral(" RETURNING rowid");
}

QCoro::Task<qint64> InvoicesDao::upsert(InvoicesTableCompanion row) {
    checkRow(mainTable(), row, true);
    // The row id is kept by the stored row; it is not taken from the companion.
    row.rowid = Value<qint64>::absent();
    const ColumnMap cols = row.toColumns();
    QCoro::Task<qint64> task =
        executor().run([sql = upsertSql(cols), params = sqlgen::valuesOf(cols)](SqlConnection& c) {
            const SqlResult r = c.select(sql, params);
            // RETURNING yields a row for an insert and for an update alike; the connection's last
            // insert id only steps in when no row came back.
            return r.isEmpty() ? c.lastInsertRowId() : r.at(0, 0).toInteger();
        });
    co_return co_await std::move(task);
}

// Finds a document of any kind under this number, unlike liveNumbersOfKind, which is bound to one
// kind.
QCoro::Task<std::optional<InvoicesTableData>> InvoicesDao::findByNumber(QString userId, QString number) {
    return selectFirstOrNull<InvoicesTable>(
        QStringLiteral("SELECT * FROM invoices WHERE user_id = ? AND invoice_no = ? AND deleted_at IS NULL"),
        {std::move(userId), std::move(number)});
}

// Gives one of the rows creditNotesQuery would return. Where an invoice has several credit notes,
// nothing here fixes which one it is.
QCoro::Task<std::optional<InvoicesTableData>> InvoicesDao::creditNoteFor(QString userId, QString invoiceId) {
    return selectFirstOrNull<InvoicesTable>(
        QStringLiteral("SELECT * FROM invoices WHERE user_id = ? AND credit_note_of = ? AND deleted_at IS NULL"),
        {std::move(userId), std::move(invoiceId)});
}

// The link runs through internal_notes, which has to equal the document's id exactly. A receipt
// whose internal notes have been changed to anything else is no longer found.
QCoro::Task<std::optional<InvoicesTableData>> InvoicesDao::receiptForDocument(QString userId, QString documentId) {
    return selectFirstOrNull<InvoicesTable>(
        QStringLiteral("SELECT * FROM invoices WHERE user_id = ? AND document_type = 'receipt' AND internal_notes = ? "
                       "AND deleted_at IS NULL"),
        {std::move(userId), std::move(documentId)});
}

namespace {

// A GLOB pattern matching texts that begin with `prefix` exactly.
QString globPrefixPattern(const QString& prefix) {
    QString out;
    out.reserve(prefix.size() + 2);
    // A character with a meaning in GLOB is put in brackets, where it stands for itself: the
    // prefix "A[1*" becomes "A[[]1[*]*". A closing bracket needs no such care, because outside a
    // bracket group it is an ordinary character.
    for (const QChar c : prefix) {
        if (c == u'*' || c == u'?' || c == u'[')
            out += QLatin1Char('[') + c + QLatin1Char(']');
        else
            out += c;
    }
    return out + QLatin1Char('*');
}

}  // namespace

// Numbers of deleted documents are visited too, since the query does not test deleted_at. An empty
// prefix visits every number of the user.
QCoro::Task<void> InvoicesDao::forEachNumberUnderPrefix(QString userId, QString prefix,
                                                        std::function<void(QByteArrayView)> visit) {
    return executor().run(
        [userId = std::move(userId), prefix = std::move(prefix), visit = std::move(visit)](SqlConnection& c) {
            // The user's number index holds both columns: no table row is read.
            QString sql = QStringLiteral("SELECT invoice_no FROM invoices WHERE user_id = ?");
            SqlParams params{userId};
            if (!prefix.isEmpty()) {
                sql += QStringLiteral(" AND invoice_no GLOB ?");
                params.push_back(globPrefixPattern(prefix));
            }
            // The visitor gets a view of the current row's bytes and has to copy whatever it wants
            // to keep beyond the call. It runs inside the executor's job, while the rows are still
            // being read.
            c.forEachRow(sql, params, [&](const SqlCursor& row) { visit(row.utf8At(0)); });
        });
}

// Tells which of the given numbers are in use by live documents of this kind. An empty list
// becomes "[]" and finds nothing, and a number given twice still matches its document once. The
// answer follows the database's order, not that of the input.
QCoro::Task<QStringList> InvoicesDao::liveNumbersOfKind(QString userId, QString kind, QStringList numbers) {
    Json list = Json::array();
    for (const QString& n : numbers) list.push_back(n.toStdString());
    return executor().run([userId = std::move(userId), kind = std::move(kind),
                           list = QString::fromStdString(list.dump())](SqlConnection& c) {
        const SqlResult r =
            c.select(QStringLiteral("SELECT invoice_no FROM invoices WHERE user_id = ? AND invoice_no IN "
                                    "(SELECT value FROM json_each(?)) AND document_type = ? AND deleted_at IS NULL"),
                     {userId, list, kind});
        QStringList out;
        for (int i = 0; i < r.rowCount(); ++i) out << r.at(i, 0).toText();
        return out;
    });
}

// ?1 stands in both tables' conditions, so the user is bound once. Grouping yields an invoice once
// however many payments it has, placed by the earliest: with payments in rows 7 and 12 for A and
// row 9 for B, A comes before B.
const QString& InvoicesDao::pendingWithConfirmedPaymentsSql() {
    // Driven by the few pending documents (a partial index; CROSS JOIN keeps
    // them outside) and the confirmed payments of each (another), never by
    // every confirmed payment of the user.
    static const QString sql =
        QStringLiteral("SELECT i.id FROM invoices i CROSS JOIN job_payments p ON p.invoice_id = i.id "
                       "WHERE i.user_id = ?1 AND LOWER(i.status) = 'pending' AND i.deleted_at IS NULL "
                       "AND p.user_id = ?1 AND p.status = 'confirmed' AND p.deleted_at IS NULL "
                       "GROUP BY i.id ORDER BY MIN(p.rowid)");
    return sql;
}

QCoro::Task<QStringList> InvoicesDao::pendingWithConfirmedPayments(QString userId) {
    return executor().run([userId = std::move(userId)](SqlConnection& c) {
        QStringList out;
        c.forEachRow(pendingWithConfirmedPaymentsSql(), {userId},
                     [&](const SqlCursor& row) { out << QString::fromUtf8(row.utf8At(0)); });
        return out;
    });
}

QCoro::Task<QStringList> InvoicesDao::numbersOfKind(QString userId, QString kind) {
    return executor().run([userId = std::move(userId), kind = std::move(kind)](SqlConnection& c) {
        QStringList out;
        c.forEachRow(QStringLiteral("SELECT invoice_no FROM invoices WHERE user_id = ? AND deleted_at IS NULL AND "
                                    "document_type = ? AND invoice_no != ''"),
                     {userId, kind}, [&](const SqlCursor& row) { out << QString::fromUtf8(row.utf8At(0)); });
        return out;
    });
}

// `now` has to be in the same text form as the stored due dates, since the two are compared
// directly. An invoice without a due date is not returned, because a comparison with NULL does not
// hold.
QCoro::Task<std::vector<InvoicesTableData>> InvoicesDao::overdueCandidates(QString userId, QString now) {
    // The terms of idx_invoices_user_sent_due: only the sent invoices due before now are read.
    return selectRecords<InvoicesTable>(
        QStringLiteral("SELECT * FROM invoices WHERE user_id = ? AND status = 'sent' AND document_type = 'invoice' "
                       "AND deleted_at IS NULL AND due_date < ?"),
        {std::move(userId), std::move(now)});
}

QCoro::Task<QStringList> InvoicesDao::markOverdue(QString userId, QStringList ids, QString stamp) {
    // Looked up before the job starts and captured by reference, so the table object has to
    // outlive the job.
    const InvoicesTable& table = this->table<InvoicesTable>();
    return executor().run(
        [&table, userId = std::move(userId), ids = std::move(ids), stamp = std::move(stamp)](SqlConnection& c) {
            QStringList written;
            c.inSavepoint([&] {
                // Read again in the write's own savepoint: an invoice edited, paid or deleted since
                // the candidates were read is written as it is now, or left alone.
                static const QString sql = QStringLiteral(
                    "SELECT * FROM invoices WHERE id = ? AND user_id = ? AND status = 'sent' AND deleted_at IS NULL");
                for (const QString& id : ids) {
                    const std::vector<InvoicesTableData> rows = InvoicesTable::query(c, sql, {id, userId}, {});
                    if (rows.empty()) continue;
                    // The whole stored row is taken and three fields are changed, because the
                    // write replaces the row: a companion holding just those three would not carry
                    // the other columns over.
                    InvoicesTableCompanion row = rows.front().toCompanion();
                    row.status = QStringLiteral("overdue");
                    // This stamp is also the mark by which markOverdueSynced recognises the row
                    // later, so the caller has to keep it.
                    row.updatedAt = stamp;
                    row.isSynced = false;
                    const SqlStatement write = replaceByPrimaryKey(table, row);
                    // The result names only the invoices really written, so ids skipped above do
                    // not appear in it and should not be reported as overdue.
                    if (c.execute(write.sql, write.params) > 0) written << id;
                }
            });
            return written;
        });
}

// Each map entry leads from an invoice id to the updated_at it is to take over, while `stamp` is
// the one markOverdue wrote. If an invoice was edited in between, its updated_at no longer equals
// `stamp`, the update passes it by, and it stays unsynced so that the edit is not lost. The ids
// come back in the hash's order, which is not fixed.
QCoro::Task<QStringList> InvoicesDao::markOverdueSynced(QString userId, QHash<QString, QString> backendStamps,
                                                        QString stamp) {
    return executor().run([userId = std::move(userId), backendStamps = std::move(backendStamps),
                           stamp = std::move(stamp)](SqlConnection& c) {
        QStringList written;
        c.inSavepoint([&] {
            static const QString sql = QStringLiteral(
                "UPDATE invoices SET is_synced = 1, updated_at = ? WHERE id = ? AND user_id = ? AND status = 'overdue' "
                "AND updated_at = ? AND deleted_at IS NULL");
            for (auto it = backendStamps.cbegin(); it != backendStamps.cend(); ++it)
                if (c.execute(sql, {it.value(), it.key(), userId, stamp}) > 0) written << it.key();
        });
        return written;
    });
}

// An invoice that is already deleted does not match, so its first deletion time stands and it is
// not marked unsynced again.
QCoro::Task<int> InvoicesDao::softDelete(QString id, QString userId, QString time) {
    return executor().execute(
        QStringLiteral("UPDATE invoices SET deleted_at = ?, local_updated_at = ?, is_synced = 0 WHERE id = ? AND "
                       "user_id = ? AND deleted_at IS NULL"),
        {time, time, std::move(id), std::move(userId)});
}

// A live document of any kind and status makes its job count as documented, including a draft or a
// cancelled one.
QCoro::Task<QSet<QString>> InvoicesDao::documentedJobIds(QString userId) {
    // The one column is all the pickers need, however many documents there are.
    return executor().run([userId = std::move(userId)](SqlConnection& c) {
        const SqlResult rows =
            c.select(QStringLiteral("SELECT DISTINCT job_id FROM invoices WHERE user_id = ? AND deleted_at IS NULL "
                                    "AND job_id IS NOT NULL AND job_id <> ''"),
                     {userId});
        QSet<QString> ids;
        ids.reserve(rows.rowCount());
        for (int i = 0; i < rows.rowCount(); ++i) ids.insert(rows.at(i, 0).toText());
        return ids;
    });
}

QCoro::Task<std::vector<InvoicesTableData>> InvoicesDao::forClient(QString userId, QString clientId) {
    return liveRowsOfClient<InvoicesTable>(executor(), std::move(userId), std::move(clientId));
}

QCoro::Task<void> InvoiceHistoryDao::upsert(InvoiceHistoryTableCompanion row) {
    // Awaiting here, and not returning the task, keeps `row` alive until the insert is done. An
    // entry whose key already exists is replaced.
    QCoro::Task<qint64> task = insertRow<InvoiceHistoryTable>(row, InsertMode::InsertOrReplace);
    co_await std::move(task);
}

// Only created_at sorts the entries, so two written with the same time may come in either order.
QCoro::Task<std::vector<InvoiceHistoryTableData>> InvoiceHistoryDao::historyOfInvoice(QString userId,
                                                                                      QString invoiceId) {
    return selectRecords<InvoiceHistoryTable>(
        QStringLiteral("SELECT * FROM invoice_history WHERE user_id = ? AND invoice_id = ? ORDER BY created_at DESC"),
        {std::move(userId), std::move(invoiceId)});
}

}  // namespace qw
