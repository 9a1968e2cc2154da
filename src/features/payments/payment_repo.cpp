/*
 * Reads and writes the payment rows of the signed-in user and asks the backend about card
 * transactions. A change to a payment row goes to the local database first, with is_synced = 0,
 * and is then queued through enqueue with the same values. Rows a provider may still have been
 * paid for are not deleted on clearing but kept as failed with a "detached" mark in the note;
 * recoveryCandidates finds them and settleDetached settles them later. Without a signed-in user
 * the row methods do nothing or return an empty result, except recordPayment, which throws.
 */
#include "features/payments/payment_repo.h"

#include "backend/supabase_call.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/timestamps.h"
#include "data/queries/job_payments_dao.h"
#include "features/records/job_status.h"
#include "features/records/payment_records.h"
#include "features/records/user_row_streams.h"
#include "settings/settings_service.h"
#include "sync/offline_queue.h"

#include <QDateTime>
#include <QUuid>
#include <algorithm>
#include <memory>
#include <stdexcept>

namespace qw {

namespace {

// Hands out the owning pointer by reference, so instance can fill the same slot that resetInstance
// empties. The static is created on first use, which avoids any question of initialisation order
// between files.
std::unique_ptr<PaymentRepo>& paymentRepoSlot() {
    static std::unique_ptr<PaymentRepo> slot;
    return slot;
}

// A text of only spaces counts as not filled, just like an absent one.
bool filled(const std::optional<QString>& s) { return s && !s->trimmed().isEmpty(); }

}  // namespace

// Given a row's our_ref, provider and provider_ref, this tells whether a provider was involved.
// One filled value is enough; the clearing, recovery and method rewriting all rest on this test.
bool anyNotBlank(const std::optional<QString>& a, const std::optional<QString>& b, const std::optional<QString>& c) {
    return filled(a) || filled(b) || filled(c);
}

// Adds the mark without losing what the note said. The plain text "paid at door" becomes an object
// with _metin holding that text and detached true; an empty note becomes an object with the mark
// alone.
QString markPaymentNoteDetached(const std::optional<QString>& note) {
    const QString text = note.value_or(QString()).trimmed();
    Json object = parsePaymentNote(text);
    // A note that is no map of its own (plain text, "{}") is kept whole beside the mark.
    if (object.empty() && !text.isEmpty()) object["_metin"] = text.toStdString();
    object["detached"] = true;
    return QString::fromStdString(object.dump());
}

// A row can be recovered when it is failed, carries the mark and has something to ask a provider
// about. An ordinary failed payment lacks the mark and is left out.
bool isRecoveryCandidate(const JobPaymentsTableData& row) {
    if (row.status.trimmed().toLower() != QLatin1String("failed")) return false;
    const Json note = parsePaymentNote(row.note);
    const auto mark = note.find("detached");
    // The mark must be the JSON value true; a text "true" or a number 1 does not count.
    if (mark == note.end() || !mark->is_boolean() || !mark->get<bool>()) return false;
    return anyNotBlank(row.ourRef, row.provider, row.providerRef);
}

// Goes by the prefix, so "terminal_zvt" is a terminal, while "sumup" or an absent key is not.
bool isTerminalProviderKey(const std::optional<QString>& key) {
    return key.value_or(QString()).trimmed().startsWith(QLatin1String("terminal_"));
}

// Open means that money has been taken or may yet be: confirmed or pending. Failed and refunded
// rows are not open, which decides in clearPaymentRows whether a traced row is kept.
bool isOpenPayment(const JobPaymentsTableData& row) {
    const QString status = row.status.trimmed().toLower();
    return status == QLatin1String("confirmed") || status == QLatin1String("pending");
}

// An absent or unreadable time gives an empty string rather than an error. A readable one is shown
// in the device's local time zone.
QString formatRecoveryDate(const std::optional<QString>& text) {
    if (!text) return QString();
    const std::optional<Instant> at = parseLocalDateTime(text->trimmed());
    if (!at) return QString();
    return at->toLocal().toQDateTime().toString(QStringLiteral("dd/MM/yy HH:mm"));
}

PaymentRepo::PaymentRepo(Deps deps, Enqueue enqueue) : FeatureRepo(std::move(deps)), enqueue_(std::move(enqueue)) {}

// Creates the repository on first use and again after a reset.
PaymentRepo& PaymentRepo::instance() {
    if (!paymentRepoSlot()) paymentRepoSlot() = std::make_unique<PaymentRepo>();
    return *paymentRepoSlot();
}

// Destroys the shared object, so a reference obtained from instance earlier must not be used
// afterwards.
void PaymentRepo::resetInstance() { paymentRepoSlot().reset(); }

ListStream<JobPaymentsTableData> PaymentRepo::watchJobPayments(QString jobId) const {
    return watchUserRowsBy<JobPaymentsTable>(*this, "job_id", std::move(jobId));
}

// The job's rows that may still have been paid, newest first. The query narrows the rows down, and
// isRecoveryCandidate then applies the full test, which includes reading the note as JSON.
QCoro::Task<std::vector<JobPaymentsTableData>> PaymentRepo::recoveryCandidates(QString jobId) const {
    const std::optional<QString> userId = currentUserId();
    if (!userId || jobId.isEmpty()) co_return std::vector<JobPaymentsTableData>{};
    QCoro::Task<std::vector<JobPaymentsTableData>> read =
        database().dao<JobPaymentsDao>().detachedFailedForJob(*userId, jobId);
    std::vector<JobPaymentsTableData> rows = co_await std::move(read);
    std::erase_if(rows, [](const JobPaymentsTableData& r) { return !isRecoveryCandidate(r); });
    // Compares the timestamps as text, which follows time as long as they share one ISO format. A
    // row without a created_at compares as empty and goes to the end.
    std::stable_sort(rows.begin(), rows.end(), [](const JobPaymentsTableData& a, const JobPaymentsTableData& b) {
        return a.createdAt.value_or(QString()) > b.createdAt.value_or(QString());
    });
    co_return rows;
}

// The same test across all of the user's jobs and documents, in the order the query returns them.
QCoro::Task<std::vector<JobPaymentsTableData>> PaymentRepo::loadDetachedPaymentCandidates() const {
    const std::optional<QString> userId = currentUserId();
    if (!userId) co_return std::vector<JobPaymentsTableData>{};
    QCoro::Task<std::vector<JobPaymentsTableData>> read =
        database().dao<JobPaymentsDao>().detachedFailedPayments(*userId);
    std::vector<JobPaymentsTableData> rows = co_await std::move(read);
    std::erase_if(rows, [](const JobPaymentsTableData& r) { return !isRecoveryCandidate(r); });
    co_return rows;
}

// The one way queue entries for job_payments leave this class. A queue function given to the
// constructor takes the place of the shared OfflineQueue. Mind the order of arguments: id comes
// before payload here, but payload before id in both calls below.
QCoro::Task<void> PaymentRepo::enqueue(QString operation, QString id, Json payload, QString userId) const {
    if (enqueue_) {
        QCoro::Task<void> q = enqueue_(std::move(operation), std::move(payload), std::move(id),
                                       QStringLiteral("job_payments"), std::move(userId));
        co_await std::move(q);
        co_return;
    }
    QCoro::Task<void> q = OfflineQueue::instance().enqueue(std::move(operation), std::move(payload), std::move(id),
                                                           QStringLiteral("job_payments"), std::move(userId));
    co_await std::move(q);
}

// Ends the detached state of a row: sets the given status, passes the note through
// stripDetachedMark and, if one is given, replaces the amount. Returns false when nobody is signed
// in or the user has no such row, true once the change is queued.
QCoro::Task<bool> PaymentRepo::settleDetached(QString paymentId, QString status, std::optional<double> amount) const {
    const std::optional<QString> userId = currentUserId();
    if (!userId) co_return false;
    // The note has to be read first, because only the mark is to go and the rest of the text is
    // written back. The read also shows whether the row belongs to this user.
    QCoro::Task<SqlResult> read = database().select(
        QStringLiteral("SELECT note FROM job_payments WHERE id = ? AND user_id = ?"), {paymentId, *userId});
    const SqlResult r = co_await std::move(read);
    if (r.isEmpty()) co_return false;
    // A NULL note is kept apart from an empty text and reaches stripDetachedMark as no note.
    const SqlValue stored = r.value(0, u"note");
    const std::optional<QString> note =
        stripDetachedMark(stored.isNull() ? std::nullopt : std::optional<QString>(stored.toText()));
    const QString now = nowUtcIso();
    const SqlValue noteValue = note ? SqlValue(*note) : SqlValue();
    QString sql = QStringLiteral("UPDATE job_payments SET status = ?, note = ?, updated_at = ?, is_synced = 0");
    // The values must stand in the order of the question marks. With an amount they are status,
    // note, time, amount, id and user; without one, the fourth drops out.
    SqlParams params{status, noteValue, now};
    if (amount) {
        sql += QStringLiteral(", amount = ?");
        params.push_back(*amount);
    }
    sql += QStringLiteral(" WHERE id = ? AND user_id = ?");
    params.push_back(paymentId);
    params.push_back(*userId);
    QCoro::Task<int> write = database().execute(sql, params);
    co_await std::move(write);
    // An empty result for the note is sent as an explicit null, not left out, so the queued change
    // clears the note as the local UPDATE does.
    Json payload{{"id", paymentId.toStdString()},
                 {"user_id", userId->toStdString()},
                 {"status", status.toStdString()},
                 {"note", note ? Json(note->toStdString()) : Json(nullptr)}};
    if (amount) payload["amount"] = *amount;
    payload["updated_at"] = now.toStdString();
    QCoro::Task<void> q = enqueue(QStringLiteral("UPDATE"), paymentId, std::move(payload), *userId);
    co_await std::move(q);
    co_return true;
}

// The status was failed before and stays so; what changes is the note, whose mark is what made the
// row a recovery candidate.
QCoro::Task<void> PaymentRepo::markDetachedNotReceived(QString paymentId) const {
    QCoro::Task<bool> settle = settleDetached(std::move(paymentId), QStringLiteral("failed"), std::nullopt);
    co_await std::move(settle);
}

// The provider confirmed the payment after all, so the row counts as confirmed again. Without an
// amount the stored one stays.
QCoro::Task<void> PaymentRepo::reattachDetachedPayment(std::optional<double> amount, QString paymentId) const {
    // Checked here as well as in settleDetached, so that the log line below, which speaks of
    // another user's row, is not written when nobody is signed in.
    if (!currentUserId()) co_return;
    QCoro::Task<bool> settle = settleDetached(paymentId, QStringLiteral("confirmed"), amount);
    const bool changed = co_await std::move(settle);
    if (!changed)
        debugLog(QStringLiteral("[PaymentRepo] reattach atlandı: ") + paymentId +
                 QStringLiteral(" bu kullanıcının değil"));
}

// Brings rows in the older detached form, as legacyDetached returns them, to the present one:
// status failed plus the mark in the note. Each row is written and queued before the next one
// starts.
QCoro::Task<void> PaymentRepo::repairPayments() const {
    const std::optional<QString> userId = currentUserId();
    if (!userId) co_return;
    // A row with a deleted_at is left alone: this program deletes payment rows
    // outright, so it came from another device's delete, and bringing it back
    // would count money the backend no longer has.
    QCoro::Task<std::vector<JobPaymentsTableData>> readDetached =
        database().dao<JobPaymentsDao>().legacyDetached(*userId);
    const std::vector<JobPaymentsTableData> detached = co_await std::move(readDetached);
    for (const JobPaymentsTableData& row : detached) {
        const QString now = nowUtcIso();
        // Status and mark belong together: isRecoveryCandidate asks for both, so a row given only
        // the failed status would drop out of recovery.
        const QString note = markPaymentNoteDetached(row.note);
        QCoro::Task<int> write =
            database().execute(QStringLiteral("UPDATE job_payments SET status = 'failed', note = ?, updated_at = ?, "
                                              "is_synced = 0 WHERE id = ? AND user_id = ?"),
                               {note, now, row.id, *userId});
        co_await std::move(write);
        QCoro::Task<void> q = enqueue(QStringLiteral("UPDATE"), row.id,
                                      Json{{"id", row.id.toStdString()},
                                           {"user_id", userId->toStdString()},
                                           {"status", "failed"},
                                           {"note", note.toStdString()},
                                           {"updated_at", now.toStdString()}},
                                      *userId);
        co_await std::move(q);
    }
    if (!detached.empty())
        debugLog(QStringLiteral("[PaymentRepo] onarım: 0 mezar taşı, ") + QString::number(detached.size()) +
                 QStringLiteral(" eski ayrık durum"));
}

// Answers false when nobody is signed in, so false alone does not prove that the job has no open
// payment.
QCoro::Task<bool> PaymentRepo::hasOpenPayment(QString jobId) const {
    const std::optional<QString> userId = currentUserId();
    if (!userId) co_return false;
    QCoro::Task<bool> read = database().dao<JobPaymentsDao>().hasOpenPayment(*userId, jobId);
    const bool open = co_await std::move(read);
    co_return open;
}

QCoro::Task<JobPaymentSummary> PaymentRepo::summaryForJob(int decimals, QString jobId, double total) const {
    const std::optional<QString> userId = currentUserId();
    // Without a user the summary is still computed, over no rows, so callers get the total and the
    // rounding they expect instead of a special case.
    if (!userId) co_return summarizePayments(decimals, {}, total);
    QCoro::Task<std::vector<JobPaymentsTableData>> read =
        database().dao<JobPaymentsDao>().paymentsForJob(*userId, jobId);
    const std::vector<JobPaymentsTableData> rows = co_await std::move(read);
    co_return summarizePaymentRows(decimals, rows, total);
}

namespace {

// The amounts of the user's confirmed payments of the job (or, with `ofInvoice`, the
// document) that `counts`.
QCoro::Task<double> confirmedTotal(AppDatabase& db, std::optional<QString> userId, QString ownerId,
                                   std::function<bool(const JobPaymentsTableData&)> counts, bool ofInvoice = false) {
    // The parameters other than `db` are taken by value because the coroutine may outlive the
    // caller's temporaries. `db` is a reference and must last until the task is finished.
    if (!userId || ownerId.isEmpty()) co_return 0.0;
    QCoro::Task<std::vector<JobPaymentsTableData>> read =
        ofInvoice ? db.dao<JobPaymentsDao>().paymentsForInvoice(*userId, ownerId)
                  : db.dao<JobPaymentsDao>().paymentsForJob(*userId, ownerId);
    const std::vector<JobPaymentsTableData> rows = co_await std::move(read);
    double sum = 0;
    // Adds the amount alone; a tip in tip_amount is not part of this sum, whereas
    // confirmedMethodsOf does include it.
    for (const JobPaymentsTableData& r : rows)
        if (r.status.trimmed().toLower() == QLatin1String("confirmed") && counts(r)) sum += r.amount;
    co_return sum;
}

}  // namespace

// What providers have confirmed for the job. A payment recorded by hand has no provider and is not
// counted.
QCoro::Task<double> PaymentRepo::providerPaymentTotal(QString jobId) const {
    QCoro::Task<double> sum = confirmedTotal(database(), currentUserId(), std::move(jobId),
                                             [](const JobPaymentsTableData& r) { return filled(r.provider); });
    co_return co_await std::move(sum);
}

// The same sum for a document; the final true switches the look-up from job to document.
QCoro::Task<double> PaymentRepo::providerPaidForInvoice(QString invoiceId) const {
    QCoro::Task<double> sum = confirmedTotal(
        database(), currentUserId(), std::move(invoiceId),
        [](const JobPaymentsTableData& r) { return filled(r.provider); }, true);
    co_return co_await std::move(sum);
}

// Link payments are known by their note alone, which must be exactly sumup_link. Anything that
// writes the note of such a row decides whether it is counted here.
QCoro::Task<double> PaymentRepo::linkPaymentTotal(QString jobId) const {
    QCoro::Task<double> sum =
        confirmedTotal(database(), currentUserId(), std::move(jobId),
                       [](const JobPaymentsTableData& r) { return r.note == std::optional<QString>("sumup_link"); });
    co_return co_await std::move(sum);
}

// Clears the given rows of an owner in one of two ways and returns how many were handled, kept
// ones included. A pending row with a provider is kept as failed; a confirmed cash row without any
// trace is deleted. `ownerId` serves only the log line.
QCoro::Task<int> PaymentRepo::clearPaymentRows(QString ownerId, std::vector<JobPaymentsTableData> rows) const {
    const std::optional<QString> userId = currentUserId();
    if (!userId) co_return 0;
    int handled = 0;
    for (const JobPaymentsTableData& row : rows) {
        const bool traced = anyNotBlank(row.ourRef, row.provider, row.providerRef);
        // Both conditions are needed. Without a trace there is no provider to ask later, and a row
        // already failed or refunded is not open, so either kind is deleted.
        if (isOpenPayment(row) && traced) {
            // The provider may still have taken the money: kept as failed and
            // marked, so the job screens can ask the provider again.
            const QString note = markPaymentNoteDetached(row.note);
            const QString now = nowUtcIso();
            QCoro::Task<int> write = database().execute(
                QStringLiteral("UPDATE job_payments SET status = 'failed', note = ?, updated_at = ?, is_synced = 0 "
                               "WHERE id = ? AND user_id = ?"),
                {note, now, row.id, *userId});
            co_await std::move(write);
            Json payload{{"id", row.id.toStdString()},
                         {"user_id", userId->toStdString()},
                         {"status", "failed"},
                         {"note", note.toStdString()},
                         {"updated_at", now.toStdString()}};
            QCoro::Task<void> q = enqueue(QStringLiteral("UPDATE"), row.id, std::move(payload), *userId);
            co_await std::move(q);
        } else {
            QCoro::Task<int> remove = database().execute(
                QStringLiteral("DELETE FROM job_payments WHERE id = ? AND user_id = ?"), {row.id, *userId});
            co_await std::move(remove);
            // A delete needs no more than the keys, so the payload carries just the id and the
            // user.
            Json payload{{"id", row.id.toStdString()}, {"user_id", userId->toStdString()}};
            QCoro::Task<void> q = enqueue(QStringLiteral("DELETE"), row.id, std::move(payload), *userId);
            co_await std::move(q);
        }
        ++handled;
    }
    if (handled > 0)
        debugLog(QStringLiteral("[PaymentRepo] ") + ownerId + QStringLiteral(": ") + QString::number(handled) +
                 QStringLiteral(" tahsilat kaydı temizlendi"));
    co_return handled;
}

// Reads the job's rows and leaves the choice between keeping and deleting to clearPaymentRows.
QCoro::Task<int> PaymentRepo::clearJobPayments(QString jobId) const {
    const std::optional<QString> userId = currentUserId();
    if (!userId) co_return 0;
    QCoro::Task<std::vector<JobPaymentsTableData>> read =
        database().dao<JobPaymentsDao>().paymentsForJob(*userId, jobId);
    QCoro::Task<int> clearing = clearPaymentRows(jobId, co_await std::move(read));
    co_return co_await std::move(clearing);
}

// The same for a document; an empty id ends here, before any query.
QCoro::Task<int> PaymentRepo::clearInvoicePayments(QString invoiceId) const {
    const std::optional<QString> userId = currentUserId();
    if (!userId || invoiceId.isEmpty()) co_return 0;
    QCoro::Task<std::vector<JobPaymentsTableData>> read =
        database().dao<JobPaymentsDao>().paymentsForInvoice(*userId, invoiceId);
    QCoro::Task<int> clearing = clearPaymentRows(invoiceId, co_await std::move(read));
    co_return co_await std::move(clearing);
}

namespace {

// Turns an empty id into none, so recordPayment can count owners by presence alone.
std::optional<QString> presentId(const std::optional<QString>& id) {
    if (!id || id->isEmpty()) return std::nullopt;
    return id;
}

// Keeps an empty text as it is and makes only an absent value null. The function of the same name
// in payment_inflight.cpp turns an empty text into null too.
Json textOrNull(const std::optional<QString>& v) { return v ? Json(v->toStdString()) : Json(nullptr); }
SqlValue sqlTextOrNull(const std::optional<QString>& v) { return v ? SqlValue(*v) : SqlValue(); }

// The confirmed amount of rows summed as the summary sums them, with total 0.
double confirmedOf(const std::vector<JobPaymentsTableData>& rows, int decimals) {
    return summarizePaymentRows(decimals, rows, 0).confirmed;
}

}  // namespace

QCoro::Task<std::vector<JobPaymentsTableData>> PaymentRepo::paymentsForInvoice(QString invoiceId) const {
    const std::optional<QString> userId = currentUserId();
    if (!userId || invoiceId.isEmpty()) co_return std::vector<JobPaymentsTableData>{};
    QCoro::Task<std::vector<JobPaymentsTableData>> read =
        database().dao<JobPaymentsDao>().paymentsForInvoice(*userId, invoiceId);
    co_return co_await std::move(read);
}

QCoro::Task<std::vector<JobPaymentsTableData>> PaymentRepo::jobPayments(QString jobId) const {
    const std::optional<QString> userId = currentUserId();
    if (!userId) co_return std::vector<JobPaymentsTableData>{};
    QCoro::Task<std::vector<JobPaymentsTableData>> read =
        database().dao<JobPaymentsDao>().paymentsForJob(*userId, jobId);
    co_return co_await std::move(read);
}

// All pending rows of the user, whichever job or document they belong to.
QCoro::Task<std::vector<JobPaymentsTableData>> PaymentRepo::pendingPayments() const {
    const std::optional<QString> userId = currentUserId();
    if (!userId) co_return std::vector<JobPaymentsTableData>{};
    QCoro::Task<std::vector<JobPaymentsTableData>> read = database().dao<JobPaymentsDao>().pendingForUser(*userId);
    co_return co_await std::move(read);
}

// Uses the given user when there is one, otherwise the signed-in one. The sum comes from the same
// summary code as summaryForJob, with the decimals of the money settings, so both follow one set
// of rules.
QCoro::Task<double> PaymentRepo::confirmedPaidForInvoice(QString invoiceId, std::optional<QString> userId) const {
    const std::optional<QString> user = userId ? userId : currentUserId();
    if (!user || invoiceId.isEmpty()) co_return 0.0;
    QCoro::Task<std::vector<JobPaymentsTableData>> read =
        database().dao<JobPaymentsDao>().paymentsForInvoice(*user, invoiceId);
    const std::vector<JobPaymentsTableData> rows = co_await std::move(read);
    co_return confirmedOf(rows, settings().decimalPlaces());
}

// The job's counterpart of confirmedPaidForInvoice, with the same choice of user.
QCoro::Task<double> PaymentRepo::confirmedPaidForJob(QString jobId, std::optional<QString> userId) const {
    const std::optional<QString> user = userId ? userId : currentUserId();
    if (!user || jobId.isEmpty()) co_return 0.0;
    QCoro::Task<std::vector<JobPaymentsTableData>> read = database().dao<JobPaymentsDao>().paymentsForJob(*user, jobId);
    const std::vector<JobPaymentsTableData> rows = co_await std::move(read);
    co_return confirmedOf(rows, settings().decimalPlaces());
}

// Looks up the connection stored for "sumup" only; a terminal has no part in this.
QCoro::Task<std::optional<PaymentConnectionsTableData>> PaymentRepo::getConnection() const {
    const std::optional<QString> userId = currentUserId();
    if (!userId) co_return std::nullopt;
    QCoro::Task<std::optional<PaymentConnectionsTableData>> read =
        database().dao<JobPaymentsDao>().connectionFor(*userId, QStringLiteral("sumup"));
    co_return co_await std::move(read);
}

// Adds card data to a document from its payments. Keys for which no payment has data are not set,
// and a failure is logged while `document` keeps what was added before it. The reference must stay
// valid until the task is finished.
QCoro::Task<void> PaymentRepo::addCardDetails(Json& document, QString invoiceId) const {
    if (invoiceId.isEmpty() || !currentUserId()) co_return;
    try {
        QCoro::Task<std::vector<JobPaymentsTableData>> read = paymentsForInvoice(invoiceId);
        const std::vector<JobPaymentsTableData> rows = co_await std::move(read);
        // The first confirmed row with card digits supplies all three values, so digits, brand and
        // provider reference belong to one payment. A missing brand or reference is written as
        // null.
        for (const JobPaymentsTableData& row : rows) {
            if (row.status.toLower() != QLatin1String("confirmed") || !row.cardLast4 || row.cardLast4->isEmpty())
                continue;
            document["card_last4"] = row.cardLast4->toStdString();
            document["card_brand"] = textOrNull(row.cardBrand);
            document["provider_ref"] = textOrNull(row.providerRef);
            break;
        }
        // A separate search, because the slip may belong to another row than the digits. Rows
        // whose reference has no stored slip are passed over until one is found.
        for (const JobPaymentsTableData& row : rows) {
            if (row.status.toLower() != QLatin1String("confirmed") || !row.ourRef || row.ourRef->isEmpty()) continue;
            QCoro::Task<QStringList> reading = cardSlip(*row.ourRef);
            const QStringList slip = co_await std::move(reading);
            if (slip.isEmpty()) continue;
            Json lines = Json::array();
            for (const QString& line : slip) lines.push_back(line.toStdString());
            document["card_slip"] = std::move(lines);
            break;
        }
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("[PaymentRepo] kart bilgisi okunamadi: ") + errorText(e));
    }
}

// Stores the slip lines as one JSON array under the user and our reference. This is kept in the
// local table only; nothing is queued. A failed write is logged and not passed on, since the
// payment itself does not depend on the slip.
QCoro::Task<void> PaymentRepo::keepCardSlip(QString ourRef, QStringList lines) const {
    const std::optional<QString> userId = currentUserId();
    if (!userId || ourRef.isEmpty() || lines.isEmpty()) co_return;
    Json stored = Json::array();
    for (const QString& line : lines) stored.push_back(line.toStdString());
    try {
        QCoro::Task<int> write = database().execute(
            QStringLiteral(
                "INSERT OR REPLACE INTO card_slips (user_id, our_ref, lines, created_at) VALUES (?, ?, ?, ?)"),
            {*userId, ourRef, QString::fromStdString(stored.dump()), nowUtcIso()});
        co_await std::move(write);
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("[PaymentRepo] card slip not kept: ") + ourRef + QStringLiteral(": ") + errorText(e));
    }
}

// Reads back what keepCardSlip stored. No user, no row and unreadable JSON all give an empty list,
// so the caller cannot tell them apart except by the log.
QCoro::Task<QStringList> PaymentRepo::cardSlip(QString ourRef) const {
    const std::optional<QString> userId = currentUserId();
    QStringList out;
    if (!userId || ourRef.isEmpty()) co_return out;
    try {
        QCoro::Task<SqlResult> read = database().select(
            QStringLiteral("SELECT lines FROM card_slips WHERE user_id = ? AND our_ref = ?"), {*userId, ourRef});
        const SqlResult r = co_await std::move(read);
        if (r.isEmpty()) co_return out;
        const Json lines = Json::parse(r.value(0, u"lines").toText().toStdString());
        if (lines.is_array())
            for (const Json& line : lines)
                if (line.is_string()) out << QString::fromStdString(line.get<std::string>());
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("[PaymentRepo] card slip not read: ") + ourRef + QStringLiteral(": ") + errorText(e));
    }
    co_return out;
}

// Creates a payment row under a new id, queues it and returns the id, which settlePayment needs
// later. It throws where other methods return quietly, because a caller must not go on with a
// payment that was not recorded.
QCoro::Task<QString> PaymentRepo::recordPayment(QString currency, PaymentMethod method, PaymentStatus status,
                                                double amount, RecordPaymentOptions options) const {
    const std::optional<QString> userId = currentUserId();
    if (!userId) throw std::runtime_error("Not authenticated");
    const std::optional<QString> jobId = presentId(options.jobId);
    const std::optional<QString> invoiceId = presentId(options.invoiceId);
    // Equal means both or neither: two owners give true == true, none gives false == false, and
    // both cases throw. Only one of each passes.
    if (bool(jobId) == bool(invoiceId))
        throw std::invalid_argument("job_payments satırı TAM OLARAK bir sahip ister: jobId ya da invoiceId");
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString now = nowUtcIso();
    // For a document's payment the local job_id is bound as an empty QString, while the payload
    // below sends null. The order of the values must follow the column list; is_synced is the
    // fixed 0 at the end.
    QCoro::Task<int> write = database().execute(
        QStringLiteral("INSERT OR REPLACE INTO job_payments (id, user_id, job_id, invoice_id, amount, currency, "
                       "method, provider, provider_ref, our_ref, status, note, created_at, updated_at, is_synced) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0)"),
        {id, *userId, jobId.value_or(QString()), sqlTextOrNull(invoiceId), amount, currency, storedValue(method),
         sqlTextOrNull(options.provider), sqlTextOrNull(options.providerRef), sqlTextOrNull(options.ourRef),
         storedValue(status), sqlTextOrNull(options.note), now, now});
    co_await std::move(write);
    Json payload{{"id", id.toStdString()},
                 {"user_id", userId->toStdString()},
                 {"job_id", textOrNull(jobId)},
                 {"invoice_id", textOrNull(invoiceId)},
                 {"amount", amount},
                 {"currency", currency.toStdString()},
                 {"method", storedValue(method).toStdString()},
                 {"provider", textOrNull(options.provider)},
                 {"provider_ref", textOrNull(options.providerRef)},
                 {"our_ref", textOrNull(options.ourRef)},
                 {"status", storedValue(status).toStdString()},
                 {"note", textOrNull(options.note)},
                 {"created_at", now.toStdString()},
                 {"updated_at", now.toStdString()}};
    QCoro::Task<void> q = enqueue(QStringLiteral("INSERT"), id, std::move(payload), *userId);
    co_await std::move(q);
    co_return id;
}

// Sets the status and whichever options are given; a column whose option is absent keeps its
// value, so nothing can be set to NULL this way. With just a note the statement sets status, note,
// updated_at and is_synced.
QCoro::Task<void> PaymentRepo::settlePayment(QString paymentId, PaymentStatus status,
                                             SettlePaymentOptions options) const {
    const std::optional<QString> userId = currentUserId();
    if (!userId) co_return;
    const QString now = nowUtcIso();
    QString sql = QStringLiteral("UPDATE job_payments SET status = ?");
    SqlParams params{storedValue(status)};
    Json payload{{"id", paymentId.toStdString()},
                 {"user_id", userId->toStdString()},
                 {"status", storedValue(status).toStdString()}};
    // Extends the statement, its values and the payload in one step, so the three cannot drift
    // apart. The column name goes into the SQL text itself, so only fixed names may be passed; the
    // value is bound.
    auto text = [&](const char* column, const std::optional<QString>& value) {
        if (!value) return;
        sql += QStringLiteral(", ") + QLatin1String(column) + QStringLiteral(" = ?");
        params.push_back(*value);
        payload[column] = value->toStdString();
    };
    auto number = [&](const char* column, const std::optional<double>& value) {
        if (!value) return;
        sql += QStringLiteral(", ") + QLatin1String(column) + QStringLiteral(" = ?");
        params.push_back(*value);
        payload[column] = *value;
    };
    text("provider_ref", options.providerRef);
    number("amount", options.amount);
    number("tip_amount", options.tipAmount);
    text("card_last4", options.cardLast4);
    text("card_brand", options.cardBrand);
    text("note", options.note);
    // The closing values follow after the optional ones, in the order time, id, user. Adding a
    // column means calling text or number above this line.
    sql += QStringLiteral(", updated_at = ?, is_synced = 0 WHERE id = ? AND user_id = ?");
    params.push_back(now);
    params.push_back(paymentId);
    params.push_back(*userId);
    payload["updated_at"] = now.toStdString();
    QCoro::Task<int> write = database().execute(sql, params);
    const int changed = co_await std::move(write);
    // The id is unknown or belongs to another user. Nothing is queued, as the backend would
    // otherwise get a change that has no local row; the caller is not told, only the log is.
    if (changed == 0) {
        debugLog(QStringLiteral("[PaymentRepo] settle atlandı: ") + paymentId +
                 QStringLiteral(" bu kullanıcının satırı değil"));
        co_return;
    }
    QCoro::Task<void> q = enqueue(QStringLiteral("UPDATE"), paymentId, std::move(payload), *userId);
    co_await std::move(q);
}

namespace {

// A missing or null member is none, but a value of the wrong kind throws. In verifyCardTransaction
// that ends as a retryable status, so a malformed answer is not taken for a final one.
std::optional<QString> answerText(const Json& data, const char* key) {
    const auto it = data.find(key);
    if (it == data.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) throw std::runtime_error(std::string("\"") + key + "\" is not a text");
    return QString::fromStdString(it->get<std::string>());
}

std::optional<double> answerNumber(const Json& data, const char* key) {
    const auto it = data.find(key);
    if (it == data.end() || it->is_null()) return std::nullopt;
    if (!it->is_number()) throw std::runtime_error(std::string("\"") + key + "\" is not a number");
    return it->get<double>();
}

// Stricter in one way and milder in another than the two readers above: only the JSON value true
// counts, and anything else is false without an error.
bool answerFlag(const Json& data, const char* key) {
    const auto it = data.find(key);
    return it != data.end() && it->is_boolean() && it->get<bool>();
}

CardTransactionStatus cardStatusFromAnswer(const Json& data) {
    if (!data.is_object()) return CardTransactionStatus::notFoundRetryable();
    // Not found is final unless the answer itself says retryable, so the caller stops asking only
    // on a readable answer.
    if (!answerFlag(data, "found"))
        return answerFlag(data, "retryable") ? CardTransactionStatus::notFoundRetryable()
                                             : CardTransactionStatus::notFoundFinal();
    CardTransactionStatus s;
    s.found = true;
    s.retryable = false;
    if (const std::optional<QString> word = answerText(data, "status")) s.statusText = word->toUpper();
    // Compared after upper-casing, so case does not matter. Without a status the text is absent,
    // which equals no word, and the payment is not successful.
    s.successful = s.statusText == std::optional<QString>(QStringLiteral("SUCCESSFUL"));
    s.amount = answerNumber(data, "amount");
    s.tipAmount = answerNumber(data, "tip_amount");
    s.transactionCode = answerText(data, "transaction_code");
    s.currency = answerText(data, "currency");
    s.cardLast4 = answerText(data, "card_last4");
    s.cardBrand = answerText(data, "card_brand");
    return s;
}

}  // namespace

// Asks the backend about a transaction by our reference. A missing client, a failed call or an
// answer of the wrong form all end as retryable, so trouble on the way is not mistaken for an
// unpaid attempt.
QCoro::Task<CardTransactionStatus> PaymentRepo::verifyCardTransaction(QString ourRef,
                                                                      std::optional<QString> transactionCode) const {
    try {
        BackendClient* backend = client();
        if (!backend) throw std::runtime_error("no backend client");
        Json body{{"our_ref", ourRef.toStdString()}};
        // The code is sent only when there is one; our reference alone is enough to ask.
        if (transactionCode && !transactionCode->isEmpty()) body["tx_code"] = transactionCode->toStdString();
        // Captures the body by value, so the call owns its data and does not depend on this
        // coroutine's local variable.
        std::function<QCoro::Task<Json>()> call = [backend, body] {
            return backend->invokeFunction(QStringLiteral("sumup-oauth/verify"), body);
        };
        QCoro::Task<Json> asking = supabaseCall<Json>(std::move(call));
        const Json data = co_await std::move(asking);
        co_return cardStatusFromAnswer(data);
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("[PaymentRepo] verify error: ") + errorText(e));
    }
    co_return CardTransactionStatus::notFoundRetryable();
}

// Fetches the address at which the user connects the account. None stands for a failed call as
// well as for an answer without a text "url".
QCoro::Task<std::optional<QString>> PaymentRepo::authorizeUrl() const {
    try {
        BackendClient* backend = client();
        if (!backend) throw std::runtime_error("no backend client");
        std::function<QCoro::Task<Json>()> call = [backend] {
            return backend->invokeFunction(QStringLiteral("sumup-oauth/authorize"));
        };
        QCoro::Task<Json> asking = supabaseCall<Json>(std::move(call));
        const Json data = co_await std::move(asking);
        if (data.is_object()) {
            const auto it = data.find("url");
            if (it != data.end() && it->is_string()) co_return QString::fromStdString(it->get<std::string>());
        }
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("[PaymentRepo] authorizeUrl error: ") + errorText(e));
    }
    co_return std::nullopt;
}

// Returns true only when both the backend call and the local deletion went through.
QCoro::Task<bool> PaymentRepo::disconnect() const {
    const std::optional<QString> userId = currentUserId();
    if (!userId) co_return false;
    try {
        BackendClient* backend = client();
        if (!backend) throw std::runtime_error("no backend client");
        std::function<QCoro::Task<Json>()> call = [backend] {
            return backend->invokeFunction(QStringLiteral("sumup-oauth/disconnect"));
        };
        QCoro::Task<Json> asking = supabaseCall<Json>(std::move(call));
        co_await std::move(asking);
        // Runs after the backend has answered. If that call throws, this line is not reached and
        // the local connection stays, matching the false that is returned.
        QCoro::Task<int> deleting = database().dao<JobPaymentsDao>().deleteConnections(*userId);
        co_await std::move(deleting);
        co_return true;
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("[PaymentRepo] disconnect error: ") + errorText(e));
    }
    co_return false;
}

}  // namespace qw
