#pragma once
// The invoice repository: the documents list and the look-ups of documents,
// limited to the signed-in user's records.
#include "core/enums.h"
#include "data/queries/list_stream.h"
#include "data/tables/invoices_table.h"
#include "features/feature_repo.h"
#include "features/invoices/invoice.h"
#include "features/invoices/invoice_renumber.h"

#include <QCoroTask>
#include <optional>
#include <vector>

namespace qw {

// The optional filters of the documents list; an absent one adds no condition.
struct InvoiceListFilters {
    std::optional<QString> searchText;
    InvoiceSort sort = InvoiceSort::recent;
    std::optional<QString> status;
    // "invoice" lists credit notes too; "quote", "credit_note" or "receipt" only themselves.
    std::optional<QString> documentType;
    std::optional<QString> clientId;
    // Inclusive bounds on the invoice date.
    std::optional<Instant> dateFrom;
    std::optional<Instant> dateTo;
};

// The invoice a job shows when it has several: cancelled ranks below draft,
// draft below any other status; between equal ranks the later invoice_date
// text wins, and the first row wins a full tie. None for no rows.
const InvoicesTableData* chooseJobInvoice(const std::vector<InvoicesTableData>& rows);

class InvoiceRepo : public FeatureRepo {
public:
    using FeatureRepo::FeatureRepo;

    static InvoiceRepo& instance();
    static void resetInstance();

    // A stored row as a document. Line items that do not read give no lines
    // and a log line; the row is still listed.
    static Invoice fromRow(const InvoicesTableData& row);

    // The signed-in user's documents that are not deleted, live. Nobody
    // signed in: one empty list, no query.
    ListStream<Invoice> watchList(qint64 limit, InvoiceListFilters filters = {}) const;

    // The signed-in user's document with this id unless it is deleted; none
    // for another user's id or when nobody is signed in.
    QCoro::Task<std::optional<Invoice>> getInvoice(QString id) const;

    // The signed-in user's documents that credit this invoice; empty when nobody is signed in.
    QCoro::Task<std::vector<Invoice>> creditNotesOf(QString invoiceId) const;

    // The document with this id unless it is deleted, live (a list of 0 or 1).
    ListStream<Invoice> watchInvoice(QString id) const;
    // The job's invoice live (a list of 0 or 1): of the user's invoice
    // documents of the job, the one chooseJobInvoice picks. Nobody signed in:
    // one empty list.
    ListStream<Invoice> watchJobInvoice(QString jobId) const;

    // ---- number clashes (invoice_renumber.cpp) ----
    // The engine whose connectivity and queue the clash operations use; SyncEngine::instance() when unset.
    void setSyncEngine(SyncEngine* engine) { syncEngine_ = engine; }
    SyncEngine& syncEngine() const;
    // None without a user, without a local number, or when the clash is gone
    // on the backend (then the document's upload is retried at once).
    QCoro::Task<std::optional<RenumberPlan>> buildRenumberPlan(QString invoiceId) const;
    // The next free number of the series, formatted; throws when the backend cannot be read.
    QCoro::Task<QString> nextFreeNumber(QString kind, std::optional<QString> series, bool readBackend) const;
    // renumberOther false: this document takes the new number; true: the other one does.
    QCoro::Task<RenumberResult> applyRenumber(RenumberPlan plan, bool renumberOther) const;
    // Another active invoice of the job on the backend (document map plus status), or none.
    QCoro::Task<std::optional<Json>> findOtherJobInvoice(QString jobId, QString invoiceId) const;
    QCoro::Task<QStringList> usedNumbersLocally(QString kind) const;
    QCoro::Task<QStringList> usedNumbersOnServer(QString kind, QString prefix) const;
    // The "number_reassigned" history entry, stored here and queued for upload.
    QCoro::Task<void> addRenumberHistory(QString invoiceId, QString oldNumber, QString newNumber) const;

private:
    bool isOnline() const;
    QCoro::Task<RenumberResult> uploadRenumbered(QString invoiceId, QString number) const;

    SyncEngine* syncEngine_ = nullptr;
};

}  // namespace qw
