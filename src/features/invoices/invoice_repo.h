#pragma once
// The invoice repository, the one writer of documents (invoices, quotes,
// credit notes, receipts) and their history: the list and look-ups of the
// signed-in user's documents; create, update and delete with the settings
// snapshot, the closed-document refusal and the counter-sale stock reversal;
// history entries; the number series; the overdue marking.
#include "core/enums.h"
#include "data/queries/list_stream.h"
#include "data/queries/live_count.h"
#include "data/tables/invoices_table.h"
#include "features/invoices/invoice_renumber.h"
#include "features/records/feature_repo.h"
#include "features/records/invoice.h"
#include "features/records/write_road.h"
#include "platform/notification_center.h"
#include "ui/history/history_entry.h"

#include <QCoroTask>
#include <QSet>
#include <functional>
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

// What one overdue run uses besides the database and the backend: the wait
// for this device's push registration (at most 5 s, errors ignored) and the
// notification that honours the user's preferences.
struct OverdueNotifier {
    std::function<QCoro::Task<void>()> waitForPushRegistration;
    std::function<QCoro::Task<void>(NotificationType, QString, NotificationArgs)> notify;
};

class OfflineQueue;

class InvoiceRepo : public FeatureRepo, public WriteRoad {
public:
    using FeatureRepo::FeatureRepo;

    static InvoiceRepo& instance();
    static void resetInstance();

    // The overdue run's wait and notification; the process-wide ones when unset.
    void setOverdueNotifier(OverdueNotifier notifier) { overdue_ = std::move(notifier); }

    // Makes this repository's update the conflict answers' road for "invoices".
    static void registerConflictUpdate(InvoiceRepo repo);

    // A stored row as a document. Line items that do not read give no lines
    // and a log line; the row is still listed.
    static Invoice fromRow(const InvoicesTableData& row);

    // The signed-in user's documents that are not deleted, live. Nobody
    // signed in: one empty list, no query.
    ListStream<Invoice> watchList(qint64 limit, InvoiceListFilters filters = {}) const;
    // Every document of that list as a ranked search reads it (number, client name, created
    // and updated stamps), in the list's order, live; documentOfMatch gives the document
    // those fields make.
    ListStream<RankedMatch> watchListMatches(InvoiceListFilters filters) const;
    static Invoice documentOfMatch(const RankedMatch& match);
    // The signed-in user's live documents with these rowids, in the order given.
    QCoro::Task<std::vector<Invoice>> documentsByRowid(std::vector<qint64> rowids) const;
    // The number of documents those filters list (the sort aside), live; `openOnly` counts
    // only those neither paid, draft nor cancelled. Nobody signed in: one 0, no query.
    ListStream<qint64> countList(InvoiceListFilters filters, bool openOnly) const;

    // The signed-in user's document with this id unless it is deleted; none
    // for another user's id or when nobody is signed in.
    QCoro::Task<std::optional<Invoice>> getInvoice(QString id) const;

    // The signed-in user's documents that credit this invoice; empty when nobody is signed in.
    QCoro::Task<std::vector<Invoice>> creditNotesOf(QString invoiceId) const;
    // The job's invoice as InvoicesDao::primaryInvoiceForJob picks it; none when nobody is signed in.
    QCoro::Task<std::optional<Invoice>> invoiceForJob(QString jobId) const;
    // The ids of the jobs that one of the signed-in user's live documents (any type) names;
    // empty when nobody is signed in.
    QCoro::Task<QSet<QString>> documentedJobIds() const;
    // Whether a receipt of the user (live, any status) was turned into this document.
    QCoro::Task<bool> hasReceiptConvertedInto(QString documentId) const;
    // The decimals a document's money is compared and rounded with: those of
    // its snapshot when it holds a readable one, else the current setting.
    int documentDecimalPlaces(const Invoice& document) const;

    // The document with this id unless it is deleted, live (a list of 0 or 1).
    ListStream<Invoice> watchInvoice(QString id) const;
    // All the signed-in user's documents of every type that are not deleted, in
    // no set order, live. Nobody signed in: one empty list.
    ListStream<Invoice> watchAll() const;
    // The job's invoice live (a list of 0 or 1): of the user's invoice
    // documents of the job, the one pickPrimaryInvoice picks. Nobody signed in:
    // one empty list.
    ListStream<Invoice> watchJobInvoice(QString jobId) const;

    // ---- the document page (invoice_detail_reads.cpp) ----

    // The document's history rows of the signed-in user, newest first, live. Nobody signed in:
    // one empty list.
    ListStream<HistoryEntry> watchHistory(QString invoiceId) const;
    // Line id -> absolute quantity refunded over the document's credit notes that are not cancelled.
    QCoro::Task<QMap<QString, double>> refundedQuantities(QString invoiceId) const;
    // The first live document of the user that credits this one; none when nobody is signed in.
    QCoro::Task<std::optional<Invoice>> creditNoteFor(QString invoiceId) const;
    // The number the sale history finds a counter sale under: the receipt turned into the
    // document, else the document's own number.
    QCoro::Task<QString> posSearchNumber(Invoice document) const;

    // ---- writes (invoice_writes.cpp) ----

    // Stores a new document (locally first, then the backend, else the queue)
    // and gives its id. `values` is a column map; it gains "id",
    // "created_at" = "updated_at", the owner and company columns and the
    // settings snapshot. Nobody signed in: StateError "Not authenticated". A
    // number the user already has fails with the unique-index error and
    // writes nothing.
    QCoro::Task<QString> createInvoice(Json values) const;
    // Writes `changes` (column -> value) over the user's document. A closed
    // document (paid, cancelled, refunded) refuses every update without a
    // "status" with StateError "Cannot modify a <status> invoice", except one
    // that changes only "payment_method". A draft takes a fresh snapshot.
    // `formBaseline` is the document map the edit form loaded. A missing or
    // deleted document (or nobody signed in): nothing is written.
    QCoro::Task<void> updateInvoice(QString id, Json changes, std::optional<Json> formBaseline = std::nullopt) const;
    // Soft-deletes the document with its payment rows and queues its DELETE
    // in one transaction, then starts the push; with `restoreStock` a
    // counter-sale document's stock goes back (a refund's is taken out again,
    // at most what is in stock). InvoiceHasCreditNoteException when a credit
    // note refers to it; StateError "Not authenticated" when nobody is signed in.
    QCoro::Task<void> deleteInvoice(QString id, bool restoreStock = false) const;
    // Draft (or another status) -> "sent" with sent_date now and a history
    // entry, when the status table allows it; false otherwise.
    QCoro::Task<bool> markSent(QString id) const;
    // Appends a history entry (locally, then the backend, else the queue);
    // nothing when nobody is signed in. `details` is a map or a text.
    QCoro::Task<void> addHistory(QString invoiceId, QString type, std::optional<QString> note = std::nullopt,
                                 std::optional<QString> oldStatus = std::nullopt,
                                 std::optional<QString> newStatus = std::nullopt, Json details = Json()) const;
    // The settings as a document freezes them, with "document_language" and
    // "frozen_at" = status; none when they cannot be encoded (logged).
    std::optional<QString> documentSnapshot(const QString& status) const;
    // Fills user_id (the given id, else the signed-in user's), user_email and
    // the five company columns from the current settings.
    void stampOwnerAndCompany(Json& values, std::optional<QString> userId = std::nullopt) const;
    // Queues an operation on "invoices" under the owner of the document;
    // StateError "Not authenticated" for an empty owner (the queue would never send it).
    QCoro::Task<void> enqueueSync(QString operation, QString recordId, Json payload, QString ownerId,
                                  bool wake = true) const;
    // The same for a history entry, under the entry's user_id.
    QCoro::Task<void> enqueueHistoryInsert(QString historyId, Json entry) const;

    // ---- numbers (invoice_numbers.cpp) ----

    // The non-empty numbers of the user's live documents of that kind; empty when nobody is signed in.
    QCoro::Task<QStringList> usedNumbersLocally(QString kind) const;
    // The next free counter of the series (the `series`, else the kind's):
    // above every live number of the kind under the period prefix and every
    // number of any kind, deleted ones included, of the series' exact form.
    QCoro::Task<qint64> nextNumber(QString kind, std::optional<QString> series = std::nullopt) const;
    // The formatted number for a new document; the time-based fallback when
    // anything fails. Never throws.
    QCoro::Task<QString> allocateNumber(QString kind, std::optional<QString> series = std::nullopt) const;
    // The numbers of the kind on the backend that begin with the prefix
    // exactly, in pages of 1000. Throws when the backend cannot be read.
    QCoro::Task<QStringList> usedNumbersOnServer(QString kind, QString prefix) const;
    // Whether another document of the user holds the number on the backend;
    // true when the backend cannot be asked (logged); false signed out or for no number.
    QCoro::Task<bool> isNumberTakenOnServer(QString number, std::optional<QString> documentId = std::nullopt) const;
    // The next free counter of the invoice series of the current period on the backend,
    // never below the configured next number; none signed out or when it cannot be read.
    QCoro::Task<std::optional<qint64>> serverNextInvoiceNumber() const;

    // ---- overdue (invoice_overdue.cpp) ----

    // Sent invoices due on a day before today become overdue with one
    // notification each, then one bulk backend update, or one queued update
    // each offline or when that fails. Gives how many were marked; 0 when
    // nobody is signed in. Backend failures are not raised.
    QCoro::Task<int> markOverdueInvoices() const;

    // ---- number clashes (invoice_renumber.cpp) ----
    // None without a user, without a local number, or when the clash is gone
    // on the backend (then the document's upload is retried at once).
    QCoro::Task<std::optional<RenumberPlan>> buildRenumberPlan(QString invoiceId) const;
    // The next free number of the series, formatted; throws when the backend cannot be read.
    QCoro::Task<QString> nextFreeNumber(QString kind, std::optional<QString> series, bool readBackend) const;
    // renumberOther false: this document takes the new number; true: the other one does.
    QCoro::Task<RenumberResult> applyRenumber(RenumberPlan plan, bool renumberOther) const;
    // Another active invoice of the job on the backend (document map plus status), or none.
    QCoro::Task<std::optional<Json>> findOtherJobInvoice(QString jobId, QString invoiceId) const;
    // The "number_reassigned" history entry, stored here and queued for upload.
    QCoro::Task<void> addRenumberHistory(QString invoiceId, QString oldNumber, QString newNumber) const;

    // ---- the business logo (invoice_logo.cpp) ----
    // Stores the logo under "<user id>/logo_<ms>.<ext>" in "company-logos" through the attachment
    // uploads: its public address online, else the local path of the queued upload; none on
    // failure (logged). An empty extension becomes "jpg".
    QCoro::Task<std::optional<QString>> uploadCompanyLogo(QString userId, QByteArray bytes, QString extension) const;

private:
    QCoro::Task<RenumberResult> uploadRenumbered(QString invoiceId, QString number) const;
    // The highest counter a new number of the series must pass (see nextNumber).
    QCoro::Task<qint64> highestLocalCounter(QString userId, QString kind, QString prefix, QString suffix) const;

    OverdueNotifier overdue_;
};

// The text of one value in a document's change log: dates as short dates,
// statuses and discount types by their labels, the four money fields in the
// current document settings, other whole numbers as they are and other
// numbers with 2 decimals, null (and the text "null") as the empty text.
QString formatInvoiceHistoryValue(const Json& value, const QString& field = {});

}  // namespace qw
