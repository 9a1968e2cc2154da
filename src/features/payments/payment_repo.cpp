#include "features/payments/payment_repo.h"

#include "core/log.h"
#include "core/timestamps.h"
#include "data/queries/job_payments_dao.h"
#include "features/invoices/invoice_figures.h"
#include "features/jobs/job_status.h"
#include "features/user_row_streams.h"
#include "sync/offline_queue.h"

#include <QDateTime>
#include <algorithm>
#include <memory>

namespace qw {

namespace {

std::unique_ptr<PaymentRepo>& paymentRepoSlot() {
    static std::unique_ptr<PaymentRepo> slot;
    return slot;
}

bool filled(const std::optional<QString>& s) { return s && !s->trimmed().isEmpty(); }

Json noteObject(const std::optional<QString>& note) {
    if (!note || note->trimmed().isEmpty()) return Json::object();
    Json parsed = Json::parse(note->toStdString(), nullptr, false);
    if (!parsed.is_discarded() && parsed.is_object()) return parsed;
    return Json{{"_metin", note->toStdString()}};
}

}  // namespace

QString markPaymentNoteDetached(const std::optional<QString>& note) {
    Json object = noteObject(note);
    object["detached"] = true;
    return QString::fromStdString(object.dump());
}

bool isRecoveryCandidate(const JobPaymentsTableData& row) {
    if (row.status.trimmed().toLower() != QLatin1String("failed")) return false;
    const Json note = noteObject(row.note);
    const auto mark = note.find("detached");
    if (mark == note.end() || !mark->is_boolean() || !mark->get<bool>()) return false;
    return filled(row.ourRef) || filled(row.provider) || filled(row.providerRef);
}

bool isTerminalProviderKey(const std::optional<QString>& key) {
    return key.value_or(QString()).trimmed().startsWith(QLatin1String("terminal_"));
}

bool isOpenPayment(const JobPaymentsTableData& row) {
    const QString status = row.status.trimmed().toLower();
    return status == QLatin1String("confirmed") || status == QLatin1String("pending");
}

QString formatRecoveryDate(const std::optional<QString>& text) {
    if (!text) return QString();
    const std::optional<Instant> at = parseLocalDateTime(text->trimmed());
    if (!at) return QString();
    return at->toLocal().toQDateTime().toString(QStringLiteral("dd/MM/yy HH:mm"));
}

PaymentRepo::PaymentRepo(Deps deps, Enqueue enqueue) : FeatureRepo(std::move(deps)), enqueue_(std::move(enqueue)) {}

PaymentRepo& PaymentRepo::instance() {
    if (!paymentRepoSlot()) paymentRepoSlot() = std::make_unique<PaymentRepo>();
    return *paymentRepoSlot();
}

void PaymentRepo::resetInstance() { paymentRepoSlot().reset(); }

ListStream<JobPaymentsTableData> PaymentRepo::watchJobPayments(QString jobId) const {
    return watchUserRowsBy<JobPaymentsTable>(*this, "job_id", std::move(jobId));
}

QCoro::Task<std::vector<JobPaymentsTableData>> PaymentRepo::recoveryCandidates(QString jobId) const {
    const std::optional<QString> userId = currentUserId();
    if (!userId || jobId.isEmpty()) co_return std::vector<JobPaymentsTableData>{};
    QCoro::Task<std::vector<JobPaymentsTableData>> read =
        database().dao<JobPaymentsDao>().detachedFailedForJob(*userId, jobId);
    std::vector<JobPaymentsTableData> rows = co_await std::move(read);
    std::erase_if(rows, [](const JobPaymentsTableData& r) { return !isRecoveryCandidate(r); });
    std::stable_sort(rows.begin(), rows.end(), [](const JobPaymentsTableData& a, const JobPaymentsTableData& b) {
        return a.createdAt.value_or(QString()) > b.createdAt.value_or(QString());
    });
    co_return rows;
}

QCoro::Task<void> PaymentRepo::queue(QString operation, Json payload, QString id, QString userId) const {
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

QCoro::Task<void> PaymentRepo::declineRecovery(QString paymentId) const {
    const std::optional<QString> userId = currentUserId();
    if (!userId) co_return;
    QCoro::Task<SqlResult> read = database().select(
        QStringLiteral("SELECT note FROM job_payments WHERE id = ? AND user_id = ?"), {paymentId, *userId});
    const SqlResult r = co_await std::move(read);
    if (r.isEmpty()) co_return;
    const SqlValue stored = r.value(0, u"note");
    const std::optional<QString> note =
        stripDetachedMark(stored.isNull() ? std::nullopt : std::optional<QString>(stored.toText()));
    const QString now = nowUtcIso();
    const SqlValue noteValue = note ? SqlValue(*note) : SqlValue();
    QCoro::Task<int> write =
        database().execute(QStringLiteral("UPDATE job_payments SET status = 'failed', note = ?, updated_at = ?, "
                                          "is_synced = 0 WHERE id = ? AND user_id = ?"),
                           {noteValue, now, paymentId, *userId});
    co_await std::move(write);
    Json payload{{"id", paymentId.toStdString()},
                 {"user_id", userId->toStdString()},
                 {"status", "failed"},
                 {"note", note ? Json(note->toStdString()) : Json(nullptr)},
                 {"updated_at", now.toStdString()}};
    QCoro::Task<void> q = queue(QStringLiteral("UPDATE"), std::move(payload), paymentId, *userId);
    co_await std::move(q);
}

QCoro::Task<void> PaymentRepo::repairPayments() const {
    const std::optional<QString> userId = currentUserId();
    if (!userId) co_return;
    JobPaymentsDao& dao = database().dao<JobPaymentsDao>();
    QCoro::Task<std::vector<JobPaymentsTableData>> readTombs = dao.tombstoned(*userId);
    const std::vector<JobPaymentsTableData> tombs = co_await std::move(readTombs);
    for (const JobPaymentsTableData& row : tombs) {
        const QString now = nowUtcIso();
        QCoro::Task<int> write = database().execute(
            QStringLiteral("UPDATE job_payments SET deleted_at = NULL, is_synced = 0 WHERE id = ? AND user_id = ?"),
            {row.id, *userId});
        co_await std::move(write);
        QCoro::Task<void> q = queue(
            QStringLiteral("UPDATE"),
            Json{{"id", row.id.toStdString()}, {"user_id", userId->toStdString()}, {"updated_at", now.toStdString()}},
            row.id, *userId);
        co_await std::move(q);
    }
    QCoro::Task<std::vector<JobPaymentsTableData>> readLegacy = dao.legacyDetached(*userId);
    const std::vector<JobPaymentsTableData> legacy = co_await std::move(readLegacy);
    for (const JobPaymentsTableData& row : legacy) {
        const QString now = nowUtcIso();
        const QString note = markPaymentNoteDetached(row.note);
        QCoro::Task<int> write =
            database().execute(QStringLiteral("UPDATE job_payments SET status = 'failed', note = ?, updated_at = ?, "
                                              "is_synced = 0 WHERE id = ? AND user_id = ?"),
                               {note, now, row.id, *userId});
        co_await std::move(write);
        QCoro::Task<void> q = queue(QStringLiteral("UPDATE"),
                                    Json{{"id", row.id.toStdString()},
                                         {"user_id", userId->toStdString()},
                                         {"status", "failed"},
                                         {"note", note.toStdString()},
                                         {"updated_at", now.toStdString()}},
                                    row.id, *userId);
        co_await std::move(q);
    }
    if (!tombs.empty() || !legacy.empty())
        debugLog(QStringLiteral("[PaymentRepo] onarım: ") + QString::number(tombs.size()) +
                 QStringLiteral(" mezar taşı, ") + QString::number(legacy.size()) +
                 QStringLiteral(" eski ayrık durum"));
}

QCoro::Task<bool> PaymentRepo::hasOpenPayment(QString jobId) const {
    const std::optional<QString> userId = currentUserId();
    if (!userId) co_return false;
    QCoro::Task<bool> read = database().dao<JobPaymentsDao>().hasOpenPayment(*userId, jobId);
    const bool open = co_await std::move(read);
    co_return open;
}

QCoro::Task<JobPaymentSummary> PaymentRepo::summaryForJob(int decimals, QString jobId, double total) const {
    const std::optional<QString> userId = currentUserId();
    if (!userId) co_return summarizePayments(decimals, {}, total);
    QCoro::Task<std::vector<JobPaymentsTableData>> read =
        database().dao<JobPaymentsDao>().paymentsForJob(*userId, jobId);
    const std::vector<JobPaymentsTableData> rows = co_await std::move(read);
    QList<PaymentAmount> amounts;
    for (const JobPaymentsTableData& r : rows)
        amounts.append(PaymentAmount{r.amount, paymentStatusFromStored(r.status.trimmed().toLower())});
    co_return summarizePayments(decimals, amounts, total);
}

namespace {

// The amounts of the user's confirmed payments of the job that `counts`.
QCoro::Task<double> confirmedTotal(AppDatabase& db, std::optional<QString> userId, QString jobId,
                                   std::function<bool(const JobPaymentsTableData&)> counts) {
    if (!userId) co_return 0.0;
    QCoro::Task<std::vector<JobPaymentsTableData>> read = db.dao<JobPaymentsDao>().paymentsForJob(*userId, jobId);
    const std::vector<JobPaymentsTableData> rows = co_await std::move(read);
    double sum = 0;
    for (const JobPaymentsTableData& r : rows)
        if (r.status.trimmed().toLower() == QLatin1String("confirmed") && counts(r)) sum += r.amount;
    co_return sum;
}

}  // namespace

QCoro::Task<double> PaymentRepo::providerPaymentTotal(QString jobId) const {
    QCoro::Task<double> sum = confirmedTotal(database(), currentUserId(), std::move(jobId),
                                             [](const JobPaymentsTableData& r) { return filled(r.provider); });
    co_return co_await std::move(sum);
}

QCoro::Task<double> PaymentRepo::linkPaymentTotal(QString jobId) const {
    QCoro::Task<double> sum =
        confirmedTotal(database(), currentUserId(), std::move(jobId),
                       [](const JobPaymentsTableData& r) { return r.note == std::optional<QString>("sumup_link"); });
    co_return co_await std::move(sum);
}

QCoro::Task<int> PaymentRepo::clearJobPayments(QString jobId) const {
    const std::optional<QString> userId = currentUserId();
    if (!userId) co_return 0;
    QCoro::Task<std::vector<JobPaymentsTableData>> read =
        database().dao<JobPaymentsDao>().paymentsForJob(*userId, jobId);
    const std::vector<JobPaymentsTableData> rows = co_await std::move(read);
    int handled = 0;
    for (const JobPaymentsTableData& row : rows) {
        const bool traced = filled(row.ourRef) || filled(row.provider) || filled(row.providerRef);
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
            QCoro::Task<void> q = queue(QStringLiteral("UPDATE"), std::move(payload), row.id, *userId);
            co_await std::move(q);
        } else {
            QCoro::Task<int> remove = database().execute(
                QStringLiteral("DELETE FROM job_payments WHERE id = ? AND user_id = ?"), {row.id, *userId});
            co_await std::move(remove);
            Json payload{{"id", row.id.toStdString()}, {"user_id", userId->toStdString()}};
            QCoro::Task<void> q = queue(QStringLiteral("DELETE"), std::move(payload), row.id, *userId);
            co_await std::move(q);
        }
        ++handled;
    }
    if (handled > 0)
        debugLog(QStringLiteral("[PaymentRepo] ") + jobId + QStringLiteral(": ") + QString::number(handled) +
                 QStringLiteral(" tahsilat kaydı temizlendi"));
    co_return handled;
}

QCoro::Task<void> PaymentRepo::settlePayment(QString paymentId, PaymentStatus status,
                                             PaymentSettleFields fields) const {
    const std::optional<QString> userId = currentUserId();
    if (!userId) co_return;
    const QString now = nowUtcIso();
    QStringList sets{QStringLiteral("status = ?")};
    SqlParams values{storedValue(status)};
    Json payload{{"id", paymentId.toStdString()},
                 {"user_id", userId->toStdString()},
                 {"status", storedValue(status).toStdString()}};
    auto text = [&](const char* column, const std::optional<QString>& value) {
        if (!value) return;
        sets << QString::fromLatin1(column) + QStringLiteral(" = ?");
        values.push_back(SqlValue(*value));
        payload[column] = value->toStdString();
    };
    auto number = [&](const char* column, const std::optional<double>& value) {
        if (!value) return;
        sets << QString::fromLatin1(column) + QStringLiteral(" = ?");
        values.push_back(SqlValue(*value));
        payload[column] = *value;
    };
    text("provider_ref", fields.providerRef);
    number("amount", fields.amount);
    number("tip_amount", fields.tipAmount);
    text("card_last4", fields.cardLast4);
    text("card_brand", fields.cardBrand);
    text("note", fields.note);
    sets << QStringLiteral("updated_at = ?") << QStringLiteral("is_synced = 0");
    values.push_back(SqlValue(now));
    values.push_back(SqlValue(paymentId));
    values.push_back(SqlValue(*userId));
    payload["updated_at"] = now.toStdString();
    QCoro::Task<int> write =
        database().execute(QStringLiteral("UPDATE job_payments SET ") + sets.join(QStringLiteral(", ")) +
                               QStringLiteral(" WHERE id = ? AND user_id = ?"),
                           values);
    const int changed = co_await std::move(write);
    if (changed == 0) {
        debugLog(QStringLiteral("[PaymentRepo] settle atlandı: ") + paymentId +
                 QStringLiteral(" bu kullanıcının satırı değil"));
        co_return;
    }
    QCoro::Task<void> q = queue(QStringLiteral("UPDATE"), std::move(payload), paymentId, *userId);
    co_await std::move(q);
}

}  // namespace qw
