#pragma once
// Documents (invoices, quotes, credit notes, receipts): the live documents
// list, its search and sort, the look-ups and the whole-row write.
#include "data/database_accessor.h"
#include "data/queries/list_stream.h"
#include "data/queries/select_statement.h"
#include "data/tables/invoices_table.h"

#include <map>
#include <memory>

namespace qw {

// The documents list's sort choice and what it means for the query.
SortOrder<InvoiceSortColumn> invoiceSortOrder(InvoiceSort sort);
QString invoiceSortLabelKey(InvoiceSort sort);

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

// The job's invoice among several: the best status (cancelled lowest, then
// draft, then any other), on equal status the later invoice_date, on a full
// tie the first; none for no rows.
std::optional<InvoicesTableData> pickPrimaryInvoice(const std::vector<InvoicesTableData>& rows);

class InvoicesDao : public TableDao<InvoicesTable> {
public:
    using TableDao::TableDao;

    static SelectStatement listStatement(const InvoiceListQuery& query);
    ListStream<InvoicesTableData> watchForList(const InvoiceListQuery& query);

    // Adds the ORDER BY: the column in the direction, then id ascending.
    static void applySort(SelectStatement& select, bool descending, InvoiceSortColumn column,
                          bool byAbsoluteTotal = false);

    // The documents search condition, or none when the text gives nothing to
    // filter by. Also used by the totals of the filtered list and other document queries.
    static std::optional<SearchFilter> searchFilter(const std::optional<QString>& text,
                                                    const SearchSettings& settings = {},
                                                    bool includeInternalNotes = true,
                                                    const std::vector<WordPredicate>& extraPredicates = {});

    // Only the given user's record: what one account left on the device stays out of
    // the next account's reach.
    QCoro::Task<std::optional<InvoicesTableData>> findById(QString userId, QString id);
    // Every live row of the user, in database order.
    QCoro::Task<std::vector<InvoicesTableData>> fetchForUser(QString userId);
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

}  // namespace qw
