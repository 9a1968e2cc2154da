/*
 * Reads the stored documents of the signed-in user and hands them out as Invoice values, either
 * once through coroutines or live through streams. Look-ups that need an owner fetch the current
 * user id first and answer empty, zero or false before any query when there is none. The list, its
 * ranked-search rows and its count build their query through one shared function, so the same
 * filters select the same documents in each. Rows that become full documents pass through a single
 * conversion, which tolerates damaged line items. The shared repository object is created on first
 * request and lives until it is reset.
 */
#include "features/invoices/invoice_repo.h"

#include "core/log.h"
#include "data/queries/invoices_dao.h"
#include "settings/settings_service.h"

#include <memory>

namespace qw {

namespace {

// A function-local static is built at its first use, so the slot works whatever the initialisation
// order of other globals. It is returned by reference because instance() fills it and
// resetInstance() empties it.
std::unique_ptr<InvoiceRepo>& invoiceRepoSlot() {
    static std::unique_ptr<InvoiceRepo> repo;
    return repo;
}

// The try block covers the parse and each item's conversion, so one bad item costs this document
// its lines but does not stop the row from being listed.
QList<InvoiceLineItem> readLineItems(const InvoicesTableData& r) {
    QList<InvoiceLineItem> lines;
    try {
        const Json v = Json::parse(r.lineItems.toStdString());
        // Valid JSON that is no list ("{}") is a document without lines, not a damaged one.
        if (!v.is_array()) return lines;
        for (const Json& e : v) lines << InvoiceLineItem::fromJson(e);
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("[InvoiceRepo] WARNING: line_items JSON parse failed for invoice ") + r.id +
                 QStringLiteral(": ") + QString::fromUtf8(e.what()));
        // When the third of five items throws, two are already in the list. Clearing them keeps a
        // damaged document from showing a partial set of lines.
        lines.clear();
    }
    return lines;
}

}  // namespace

InvoiceRepo& InvoiceRepo::instance() {
    if (!invoiceRepoSlot()) invoiceRepoSlot() = std::make_unique<InvoiceRepo>();
    return *invoiceRepoSlot();
}

// References obtained from instance() dangle after this, and an overdue notifier set on the old
// object is lost with it. The next instance() call builds a fresh one.
void InvoiceRepo::resetInstance() { invoiceRepoSlot().reset(); }

// Static and free of repository state, so the streams can take it as a plain function pointer.
// Text columns read with value_or turn a database null into a null QString, for which isEmpty() is
// true just as for stored empty text. Columns copied directly keep what the row holds.
Invoice InvoiceRepo::fromRow(const InvoicesTableData& r) {
    const QString none;
    Invoice i;
    i.id = r.id;
    i.userId = r.userId;
    i.invoiceNo = r.invoiceNo;
    i.jobId = r.jobId;
    i.jobTitle = r.jobTitle.value_or(none);
    i.clientId = r.clientId;
    i.clientName = r.clientName.value_or(none);
    i.clientEmail = r.clientEmail.value_or(none);
    i.clientPhone = r.clientPhone.value_or(none);
    i.clientAddress = r.clientAddress.value_or(none);
    i.clientTaxId = r.clientTaxId.value_or(none);
    i.clientCompany = r.clientCompany.value_or(none);
    i.vehicleId = r.vehicleId;
    i.vehicleInfo = r.vehicleInfo.value_or(none);
    i.propertyId = r.propertyId;
    i.propertyInfo = r.propertyInfo.value_or(none);
    i.invoiceDate = storedTime(r.invoiceDate);
    i.dueDate = storedTime(r.dueDate);
    i.paidDate = storedTime(r.paidDate);
    i.sentDate = storedTime(r.sentDate);
    i.status = r.status;
    i.documentType = r.documentType;
    i.creditNoteOf = r.creditNoteOf;
    i.refundRestock = parseRefundRestock(r.refundRestock);
    // Parses JSON for each converted row, which is the costly part of turning a long list into
    // documents.
    i.lineItems = readLineItems(r);
    i.subtotal = r.subtotal;
    i.taxRate = r.taxRate;
    i.taxAmount = r.taxAmount;
    i.taxMode = r.taxMode;
    i.discount = r.discount;
    i.discountType = r.discountType;
    i.total = r.total;
    i.currencyCode = r.currencyCode;
    i.currencySymbol = r.currencySymbol;
    i.paymentMethod = r.paymentMethod.value_or(none);
    i.paymentReference = r.paymentReference.value_or(none);
    i.notes = r.notes.value_or(none);
    i.terms = r.terms.value_or(none);
    i.internalNotes = r.internalNotes.value_or(none);
    i.companyName = r.companyName.value_or(none);
    i.companyAddress = r.companyAddress.value_or(none);
    i.companyEmail = r.companyEmail.value_or(none);
    i.companyPhone = r.companyPhone.value_or(none);
    i.companyTaxId = r.companyTaxId.value_or(none);
    i.documentSnapshot = r.documentSnapshot;
    i.userEmail = r.userEmail.value_or(none);
    i.createdAt = storedTimeOrNow(r.createdAt);
    i.updatedAt = storedTime(r.updatedAt);
    return i;
}

namespace {
// Takes the filters by value so their texts can be moved into the query. A filter that is absent
// stays absent there, and the sort column and direction come from the same sort choice, so they
// cannot disagree.
InvoiceListQuery invoiceListQueryOf(const QString& userId, qint64 limit, InvoiceListFilters filters,
                                    SearchSettings settings) {
    InvoiceListQuery q;
    q.userId = userId;
    q.limit = limit;
    q.clientId = std::move(filters.clientId);
    q.documentType = std::move(filters.documentType);
    const SortOrder<InvoiceSortColumn> order = invoiceSortOrder(filters.sort);
    q.sortColumn = order.column;
    q.descending = order.descending;
    q.dateFrom = toUtcIsoOrNull(filters.dateFrom);
    q.dateTo = toUtcIsoOrNull(filters.dateTo);
    q.status = std::move(filters.status);
    q.searchText = std::move(filters.searchText);
    q.settings = std::move(settings);
    return q;
}
}  // namespace

// The user id and search settings are read once, at the call. A stream already running keeps them
// after another sign-in or a settings change, so the caller must ask for a new one.
ListStream<Invoice> InvoiceRepo::watchList(qint64 limit, InvoiceListFilters filters) const {
    const std::optional<QString> userId = currentUserId();
    if (!userId) return ListStream<Invoice>::just({});
    const InvoiceListQuery q = invoiceListQueryOf(*userId, limit, std::move(filters), searchSettings());
    return database().dao<InvoicesDao>().watchForList(q).map(&InvoiceRepo::fromRow);
}

ListStream<RankedMatch> InvoiceRepo::watchListMatches(InvoiceListFilters filters) const {
    const std::optional<QString> userId = currentUserId();
    if (!userId) return ListStream<RankedMatch>::just({});
    const InvoiceListQuery q = invoiceListQueryOf(*userId, kAllRowsLimit, std::move(filters), searchSettings());
    // The column order is a contract with documentOfMatch, which reads the texts by position. The
    // search text is tested on q because filters has been moved from by now.
    return liveMatches(database(), InvoicesDao::listStatement(q),
                       {QStringLiteral("invoice_no"), QStringLiteral("client_name"), QStringLiteral("created_at"),
                        QStringLiteral("updated_at")},
                       q.searchText ? &InvoicesDao::searchIndex() : nullptr);
}

// Needs four texts in the order watchListMatches names them; swapping two columns there would
// silently swap fields here. Other fields, the id among them, keep their defaults, so the result
// serves ranking and not look-ups or saving.
Invoice InvoiceRepo::documentOfMatch(const RankedMatch& m) {
    // As fromRow reads these columns.
    Invoice i;
    i.invoiceNo = m.texts[0].value_or(QString());
    i.clientName = m.texts[1].value_or(QString());
    i.createdAt = storedTimeOrNow(m.texts[2]);
    i.updatedAt = storedTime(m.texts[3]);
    return i;
}

// A deleted or foreign document yields no row, so the result can be shorter than the ids given;
// match documents by id and not by position. The ids come by value so that they live in the
// coroutine frame across the suspension.
QCoro::Task<std::vector<Invoice>> InvoiceRepo::documentsByRowid(std::vector<qint64> rowids) const {
    const std::optional<QString> userId = currentUserId();
    if (!userId) co_return std::vector<Invoice>{};
    QCoro::Task<std::vector<InvoicesTableData>> read =
        liveRowsByRowid<InvoicesTable>(database(), *userId, std::move(rowids));
    const std::vector<InvoicesTableData> rows = co_await std::move(read);
    std::vector<Invoice> documents;
    documents.reserve(rows.size());
    for (const InvoicesTableData& r : rows) documents.push_back(fromRow(r));
    co_return documents;
}

// Blank text is dropped before the query is built: "   " counts like no search, while " ab " goes
// on with its spaces.
ListStream<qint64> InvoiceRepo::countList(InvoiceListFilters filters, bool openOnly) const {
    const std::optional<QString> userId = currentUserId();
    if (!userId) return ListStream<qint64>::just({0});
    // A blank search filters nothing, as in the list.
    if (filters.searchText && filters.searchText->trimmed().isEmpty()) filters.searchText.reset();
    const InvoiceListQuery q = invoiceListQueryOf(*userId, 1, std::move(filters), searchSettings());
    InvoicesDao& dao = database().dao<InvoicesDao>();
    return openOnly ? dao.watchOpenCount(q) : dao.watchListCount(q);
}

// The owner is compared again on the row that comes back, so another user's document gives the
// same empty answer as an unknown id.
QCoro::Task<std::optional<Invoice>> InvoiceRepo::getInvoice(QString id) const {
    const std::optional<QString> userId = currentUserId();
    if (!userId) co_return std::nullopt;
    QCoro::Task<std::optional<InvoicesTableData>> task = database().dao<InvoicesDao>().findById(*userId, std::move(id));
    const std::optional<InvoicesTableData> row = co_await std::move(task);
    if (!row || row->userId != *userId) co_return std::nullopt;
    co_return fromRow(*row);
}

QCoro::Task<std::vector<Invoice>> InvoiceRepo::creditNotesOf(QString invoiceId) const {
    const std::optional<QString> userId = currentUserId();
    if (!userId) co_return std::vector<Invoice>{};
    QCoro::Task<std::vector<InvoicesTableData>> task =
        database().dao<InvoicesDao>().creditNotesQuery(*userId, std::move(invoiceId));
    const std::vector<InvoicesTableData> rows = co_await std::move(task);
    std::vector<Invoice> out;
    out.reserve(rows.size());
    for (const InvoicesTableData& r : rows) out.push_back(fromRow(r));
    co_return out;
}

QCoro::Task<QSet<QString>> InvoiceRepo::documentedJobIds() const {
    const std::optional<QString> userId = currentUserId();
    if (!userId) co_return {};
    QCoro::Task<QSet<QString>> reading = database().dao<InvoicesDao>().documentedJobIds(*userId);
    co_return co_await std::move(reading);
}

// The one-shot counterpart of watchJobInvoice. The choice among several invoices is made by the
// DAO here and by pickPrimaryInvoice there, so a changed rule must hold for both.
QCoro::Task<std::optional<Invoice>> InvoiceRepo::invoiceForJob(QString jobId) const {
    const std::optional<QString> userId = currentUserId();
    if (!userId) co_return std::nullopt;
    QCoro::Task<std::optional<InvoicesTableData>> task =
        database().dao<InvoicesDao>().primaryInvoiceForJob(*userId, std::move(jobId));
    const std::optional<InvoicesTableData> row = co_await std::move(task);
    if (!row) co_return std::nullopt;
    co_return fromRow(*row);
}

// False also covers an empty id and a signed-out user, so it does not prove that no such receipt
// is stored.
QCoro::Task<bool> InvoiceRepo::hasReceiptConvertedInto(QString documentId) const {
    const std::optional<QString> userId = currentUserId();
    if (!userId || documentId.isEmpty()) co_return false;
    QCoro::Task<std::optional<InvoicesTableData>> task =
        database().dao<InvoicesDao>().receiptForDocument(*userId, documentId);
    const std::optional<InvoicesTableData> row = co_await std::move(task);
    co_return row.has_value();
}

// With 3 decimals frozen in the snapshot and 2 in the current settings, the answer is 3. A blank
// snapshot, text that does not parse, JSON that is no object or an unreadable decimals field falls
// through to the current 2.
int InvoiceRepo::documentDecimalPlaces(const Invoice& document) const {
    const QString snapshot = document.documentSnapshot.value_or(QString()).trimmed();
    if (!snapshot.isEmpty()) {
        try {
            const Json frozen = Json::parse(snapshot.toStdString());
            if (frozen.is_object()) {
                const InvoiceSettings frozenSettings = InvoiceSettings::fromJson(frozen);
                // An unreadable field is reported in decodeErrors, so the catch below would not
                // notice it. Errors in other fields do not matter here, and the frozen decimals
                // still count.
                if (!frozenSettings.decodeErrors.contains(QStringLiteral("decimal_places")))
                    return frozenSettings.decimalPlaces;
                debugLog(QStringLiteral("[Belge] snapshot ondalığı okunamadı: decimal_places"));
            }
        } catch (const std::exception& e) {
            debugLog(QStringLiteral("[Belge] snapshot ondalığı okunamadı: ") + QString::fromUtf8(e.what()));
        }
    }
    return settings().decimalPlaces();
}

ListStream<Invoice> InvoiceRepo::watchInvoice(QString id) const {
    return watchRecordById<InvoicesTable>(std::move(id), &InvoiceRepo::fromRow);
}

ListStream<Invoice> InvoiceRepo::watchJobInvoice(QString jobId) const {
    const std::optional<QString> userId = currentUserId();
    if (!userId) return ListStream<Invoice>::just({});
    // The reader runs again after this method has returned, so it owns copies of both ids and
    // captures no pointer to the repository.
    std::function<std::vector<InvoicesTableData>(SqlConnection&)> reader = [jobId = std::move(jobId),
                                                                            userId = *userId](SqlConnection& c) {
        // The bound values follow the order of the placeholders, user first and job second.
        // Quotes, credit notes, receipts and deleted rows are excluded before the choice is made.
        const std::vector<InvoicesTableData> rows = InvoicesTable::query(
            c,
            QStringLiteral("SELECT * FROM invoices WHERE user_id = ? AND job_id = ? AND document_type = 'invoice' "
                           "AND deleted_at IS NULL"),
            {userId, jobId});
        std::vector<InvoicesTableData> out;
        // Three invoices of one job still give a list of one, and no matching row gives an empty
        // list.
        if (std::optional<InvoicesTableData> chosen = pickPrimaryInvoice(rows)) out.push_back(std::move(*chosen));
        return out;
    };
    // The table list tells the stream which changes matter; a table added to the SQL above must be
    // named here too, or its changes would go unseen.
    return liveList<InvoicesTableData>(database(), {QStringLiteral("invoices")}, std::move(reader),
                                       std::chrono::milliseconds(0))
        .map(&InvoiceRepo::fromRow);
}

// Takes no limit and no filters, so each delivery converts all the rows it carries, line items
// included. For a page of documents watchList does less work.
ListStream<Invoice> InvoiceRepo::watchAll() const {
    const std::optional<QString> user = currentUserId();
    if (!user) return ListStream<Invoice>::just({});
    return database().dao<InvoicesDao>().watchForUser(*user).map(&InvoiceRepo::fromRow);
}

}  // namespace qw
