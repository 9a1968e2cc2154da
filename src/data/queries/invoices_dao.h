#pragma once
// Documents (invoices, quotes, credit notes, receipts): the live documents
// list, its search and sort, the look-ups and the whole-row write.
#include "core/enums.h"
#include "data/database_accessor.h"
#include "data/queries/list_stream.h"
#include "data/queries/select_statement.h"
#include "data/tables/invoice_history_table.h"
#include "data/tables/invoices_table.h"
#include "search/search_index.h"

#include <QHash>
#include <QSet>
#include <functional>
#include <map>
#include <memory>

namespace qw {

// The documents list's sort choice and what it means for the query.
SortOrder<InvoiceSortColumn> invoiceSortOrder(InvoiceSort sort);

struct InvoiceListQuery {
    QString userId;
    std::optional<QString> clientId;
    qint64 limit = 30;
    std::optional<QString> status;
    // "invoice" lists credit notes too; any other type lists only itself.
    std::optional<QString> documentType;
    std::optional<QString> searchText;
    bool descending = true;
    InvoiceSortColumn sortColumn = InvoiceSortColumn::invoiceDate;
    // Inclusive bounds on invoice_date, as UTC ISO-8601 texts.
    std::optional<QString> dateFrom;
    std::optional<QString> dateTo;
    SearchSettings settings;
};

// One list of the counter's sales history.
struct PosSalesQuery {
    QString userId;
    bool descending = true;
    PosSaleFilter filter = PosSaleFilter::none;
    qint64 limit = 30;
    std::optional<QString> searchText;  // trimmed; none when empty
    InvoiceSortColumn sortColumn = InvoiceSortColumn::invoiceDate;
    // The words of the walk-in label: a search word among them finds sales without a client.
    QStringList walkInWords;
    SearchSettings settings;
};

// One row of the day's counter sales: a document with one method's sum of its confirmed
// payments (tips left out); a document paid by two methods gives two rows, an unpaid one one
// row with an empty method and 0.
struct PosDayRow {
    QString docId;
    double docTotal = 0;
    QString docMethod;
    QString payMethod;
    double payAmount = 0;
    QString currencyCode{};  // the document's; its payments are in it too
    QString currencySymbol{};
    bool operator==(const PosDayRow&) const = default;
};

// The job's invoice among several: the best status in any letter case
// (cancelled lowest, then draft, then any other), on equal status the later invoice_date, on a full
// tie the first; none for no rows.
std::optional<InvoicesTableData> pickPrimaryInvoice(const std::vector<InvoicesTableData>& rows);

class InvoicesDao : public TableDao<InvoicesTable> {
public:
    using TableDao::TableDao;

    // The user's live rows of the query's document types, search, status, client and dates.
    static void applyListFilters(SelectStatement& s, const InvoiceListQuery& query);
    static SelectStatement listStatement(const InvoiceListQuery& query);
    ListStream<InvoicesTableData> watchForList(const InvoiceListQuery& query);
    // The user's live rows of every document type in no set order, read again on every change.
    ListStream<InvoicesTableData> watchForUser(QString userId);
    // COUNT(*) of the list's rows (no limit, no order), live.
    ListStream<qint64> watchListCount(const InvoiceListQuery& query);
    // The same count without the paid, draft and cancelled ones.
    ListStream<qint64> watchOpenCount(const InvoiceListQuery& query);
    // The user's live counter-sale documents (receipts, or marked "__pos__")
    // dated at or after `sinceIso` (text order), read again on every change.
    ListStream<InvoicesTableData> watchPosDocumentsSince(QString userId, QString sinceIso);

    // The counter's sales history (pos_history_queries.cpp): receipts, documents marked
    // "__pos__" and the credit notes of either, with the query's search, filter and order.
    static SelectStatement posSalesStatement(const PosSalesQuery& query);
    ListStream<InvoicesTableData> watchPosSales(const PosSalesQuery& query);
    // The day's counter sales dated at or after `dayStartUtc` (text order), cancelled and
    // pending ones left out, with their confirmed payments by method; read again whenever
    // documents or payments change.
    static const QString& posDayRowsSql();
    ListStream<PosDayRow> watchPosDayRows(QString userId, QString dayStartUtc);

    // Adds the ORDER BY: the column in the direction, then id ascending.
    static void applySort(SelectStatement& select, bool descending, InvoiceSortColumn column,
                          bool byAbsoluteTotal = false);

    // The documents search condition, or none when the text gives nothing to
    // filter by. Also used by the totals of the filtered list and other document queries.
    static std::optional<SearchFilter> searchFilter(const std::optional<QString>& text,
                                                    const SearchSettings& settings = {},
                                                    bool includeInternalNotes = true,
                                                    const std::vector<WordPredicate>& extraPredicates = {},
                                                    bool indexed = false);
    // The folded text of the searched columns (search_index.h).
    static const SearchIndexSpec& searchIndex();

    // Only the given user's record: what one account left on the device stays out of
    // the next account's reach.
    QCoro::Task<std::optional<InvoicesTableData>> findById(QString userId, QString id);
    // The job ids named by the user's live documents of every type (blank ones left out).
    QCoro::Task<QSet<QString>> documentedJobIds(QString userId);
    // The user's live documents of a client, of every type.
    QCoro::Task<std::vector<InvoicesTableData>> forClient(QString userId, QString clientId);
    // The user's invoice of the job (document type "invoice", not deleted), by pickPrimaryInvoice.
    QCoro::Task<std::optional<InvoicesTableData>> primaryInvoiceForJob(QString userId, QString jobId);
    // The user's documents that credit this invoice, not deleted.
    QCoro::Task<std::vector<InvoicesTableData>> creditNotesQuery(QString userId, QString invoiceId);
    // The user's active job invoices (not deleted, kind invoice, with a job, not a
    // counter sale, not cancelled) of jobs that have more than one, by job id,
    // each group oldest first. One pass over the job index finds the jobs; when
    // nothing was written to the database since the last call for the same
    // user, that call's answer is given again without reading anything.
    using DuplicateJobInvoices = std::map<QString, std::vector<InvoicesTableData>>;
    QCoro::Task<DuplicateJobInvoices> duplicateJobInvoices(QString userId);

    // The user's live document with this number, the first in database order.
    QCoro::Task<std::optional<InvoicesTableData>> findByNumber(QString userId, QString number);
    // The first live document of the user that credits this one.
    QCoro::Task<std::optional<InvoicesTableData>> creditNoteFor(QString userId, QString invoiceId);
    // The user's receipt (live, any status) that was turned into this document.
    QCoro::Task<std::optional<InvoicesTableData>> receiptForDocument(QString userId, QString documentId);

    // Hands every number of the user that begins with `prefix` (all numbers
    // for an empty one), of every kind, soft-deleted rows included, to
    // `visit` as UTF-8, on the database worker: the numbers the unique index
    // holds, read from that index alone. `visit` must touch only its own state.
    QCoro::Task<void> forEachNumberUnderPrefix(QString userId, QString prefix,
                                               std::function<void(QByteArrayView)> visit);
    // Those of `numbers` that the user's live documents of `kind` carry.
    QCoro::Task<QStringList> liveNumbersOfKind(QString userId, QString kind, QStringList numbers);
    // The non-empty numbers of the user's live documents of `kind`.
    QCoro::Task<QStringList> numbersOfKind(QString userId, QString kind);
    // The user's live documents still "pending" (any letter case) that have a
    // confirmed, live payment, each once, in the order of their first such payment.
    QCoro::Task<QStringList> pendingWithConfirmedPayments(QString userId);
    // Its statement (one parameter: the user id).
    static const QString& pendingWithConfirmedPaymentsSql();

    // The user's live sent invoices (kind "invoice") due before `now`, in
    // due order. Due dates are stored in the one UTC text form, in which text
    // order is time order.
    QCoro::Task<std::vector<InvoicesTableData>> overdueCandidates(QString userId, QString now);
    // Sent -> overdue with `stamp` as updated_at and the given synced flag, in
    // one transaction; a row no longer sent (or gone) is left alone. Gives the
    // ids written.
    QCoro::Task<QStringList> markOverdue(QString userId, QStringList ids, QString stamp);
    // Marks synced, with the backend's stamp (id -> stamp), those rows that
    // still hold the overdue write made with `stamp`; the ids written.
    QCoro::Task<QStringList> markOverdueSynced(QString userId, QHash<QString, QString> backendStamps, QString stamp);

    // Sets deleted_at and local_updated_at to `time` and is_synced to 0 on the
    // user's row; the rows changed.
    QCoro::Task<int> softDelete(QString id, QString userId, QString time);

    // Writes the whole row with the companion's id: a new id is inserted; a
    // stored one gets the companion's values, absent columns their defaults.
    // Never removes another row: an invoice number that another document of
    // the user already has fails with SQLite's unique-constraint error.
    // Returns the row id of the written row.
    QCoro::Task<qint64> upsert(InvoicesTableCompanion row);
    static QString upsertSql(const ColumnMap& columns);

private:
    // The last duplicate look-up and the database's change counters at that
    // moment. Read and written only on the database worker.
    struct DuplicateJobsMemo {
        QString userId;
        qint64 totalChanges = -1;  // this connection's row changes
        qint64 dataVersion = -1;   // commits of other connections
        DuplicateJobInvoices groups;
    };
    std::shared_ptr<DuplicateJobsMemo> duplicateJobsMemo_ = std::make_shared<DuplicateJobsMemo>();
};

class InvoiceHistoryDao : public TableDao<InvoiceHistoryTable> {
public:
    using TableDao::TableDao;
    // INSERT OR REPLACE of one entry.
    QCoro::Task<void> upsert(InvoiceHistoryTableCompanion row);
    // The user's entries of one document, newest created_at first: what an
    // account signed out earlier left on the device stays out.
    QCoro::Task<std::vector<InvoiceHistoryTableData>> historyOfInvoice(QString userId, QString invoiceId);
};

}  // namespace qw
