#pragma once
// The invoice repository: the documents list and the look-ups of documents,
// limited to the signed-in user's records.
#include "core/enums.h"
#include "data/queries/list_stream.h"
#include "data/tables/invoices_table.h"
#include "features/feature_repo.h"
#include "features/invoices/invoice.h"

#include <QCoro/QCoroTask>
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

class InvoiceRepo : public FeatureRepo {
public:
    using FeatureRepo::FeatureRepo;

    static InvoiceRepo& instance();
    static void reset();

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
};

}  // namespace qw
