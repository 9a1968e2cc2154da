// Sent invoices past their due day become overdue: marked here one by one
// with a notification each, then brought to the backend in one bulk update,
// or queued row by row when that cannot be done.
#include "backend/supabase_call.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/timestamps.h"
#include "data/queries/invoices_dao.h"
#include "features/invoices/invoice_repo.h"
#include "settings/device_token_repo.h"
#include "sync/offline_queue.h"
#include "sync/sync_engine.h"

#include <QHash>
#include <chrono>

namespace qw {

namespace {

const QString kTag = QStringLiteral("[InvoiceRepo] ");

using JsonCall = std::function<QCoro::Task<Json>()>;

// Built in a plain function: the request is copied into the callable.
JsonCall bulkOverdueCall(BackendClient* client, QString userId, QString now) {
    return [client, userId, now]() {
        Json patch = Json::object();
        patch["status"] = "overdue";
        patch["updated_at"] = now.toStdString();
        QueryBuilder q = client->from(QStringLiteral("invoices"));
        q.update(patch)
            .eq(QStringLiteral("user_id"), userId.toStdString())
            .eq(QStringLiteral("status"), std::string("sent"))
            .eq(QStringLiteral("document_type"), std::string("invoice"))
            .lt(QStringLiteral("due_date"), now.toStdString())
            .select(QStringLiteral("id, updated_at"));
        return q.execute();
    };
}

// Not ready in time or failed: the notification is raised all the same.
QCoro::Task<void> waitForDeviceRegistration() {
    QCoro::Task<bool> ready = DeviceTokenRepo::instance().waitForRegistration();
    co_await std::move(ready);
}

QCoro::Task<void> notifyCenter(NotificationType type, QString key, NotificationArgs args) {
    QCoro::Task<void> shown = NotificationCenter::instance().notifyIfEnabled(type, key, args);
    co_await std::move(shown);
}

}  // namespace

QCoro::Task<int> InvoiceRepo::markOverdueInvoices() const {
    const std::optional<QString> user = currentUserId();
    if (!user) co_return 0;
    const QString now = nowUtcIso();
    InvoicesDao& dao = database().dao<InvoicesDao>();
    QCoro::Task<std::vector<InvoicesTableData>> read = dao.overdueCandidates(*user, now);
    const std::vector<InvoicesTableData> candidates = co_await std::move(read);

    // Due on a day before today (local calendar), whatever the hour.
    const Instant nowInstant = *parseUtcDateTime(now);
    const QDate today = nowInstant.toLocal().date();
    QStringList ids;
    QHash<QString, const InvoicesTableData*> byId;
    for (const InvoicesTableData& row : candidates) {
        const std::optional<Instant> due = parseLocalDateTime(row.dueDate);
        if (!due || !due->isBefore(nowInstant) || due->toLocal().date() >= today) continue;
        ids << row.id;
        byId.insert(row.id, &row);
    }
    if (ids.isEmpty()) co_return 0;

    QCoro::Task<QStringList> marking = dao.markOverdue(*user, ids, now);
    const QStringList marked = co_await std::move(marking);
    if (marked.isEmpty()) co_return 0;

    const std::function<QCoro::Task<void>()> waitForPush =
        overdue_.waitForPushRegistration ? overdue_.waitForPushRegistration : waitForDeviceRegistration;
    const std::function<QCoro::Task<void>(NotificationType, QString, NotificationArgs)> notify =
        overdue_.notify ? overdue_.notify : notifyCenter;
    for (const QString& id : marked) {
        const InvoicesTableData& row = *byId.value(id);
        try {
            QCoro::Task<void> ready = waitForPush();
            co_await std::move(ready);
            NotificationArgs args;
            args.insert(QStringLiteral("invoiceNo"), row.invoiceNo);
            args.insert(QStringLiteral("clientName"), row.clientName.value_or(QString()));
            QCoro::Task<void> shown =
                notify(NotificationType::invoiceOverdue, QStringLiteral("invoice_overdue:") + row.invoiceNo, args);
            co_await std::move(shown);
        } catch (...) {
            debugLog(kTag + QStringLiteral("overdue notification failed: ") + errorText(std::current_exception()));
        }
    }

    QStringList toQueue = marked;
    if (isOnline()) {
        std::exception_ptr failure;
        Json answer;
        try {
            QCoro::Task<Json> bulk = supabaseCall<Json>(bulkOverdueCall(client(), *user, now));
            answer = co_await std::move(bulk);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure) {
            // The backend stamps the rows itself; the next edit must expect its stamp.
            QHash<QString, QString> stamps;
            if (answer.is_array()) {
                for (const Json& row : answer) {
                    const std::optional<Instant> at = parseUtcDateTime(row.value("updated_at", Json()));
                    const Json id = row.value("id", Json());
                    if (at && id.is_string() && marked.contains(QString::fromStdString(id.get<std::string>())))
                        stamps.insert(QString::fromStdString(id.get<std::string>()), toUtcIso(*at));
                }
            }
            QCoro::Task<QStringList> synced = dao.markOverdueSynced(*user, stamps, now);
            const QStringList adopted = co_await std::move(synced);
            toQueue.clear();
            // Marked here but not among the rows the backend changed: its copy is
            // behind (not uploaded yet, or changed there); the queue takes it.
            for (const QString& id : marked)
                if (!adopted.contains(id) && !stamps.contains(id)) toQueue << id;
        } else {
            debugLog(kTag + QStringLiteral("markOverdueInvoices remote bulk update failed, enqueuing per-row: ") +
                     errorText(failure));
        }
    }
    for (const QString& id : toQueue) {
        Json payload = Json::object();
        payload["status"] = "overdue";
        payload["updated_at"] = now.toStdString();
        QCoro::Task<void> queued = enqueueSync(QStringLiteral("UPDATE"), id, payload, *user);
        co_await std::move(queued);
    }
    co_return int(marked.size());
}

}  // namespace qw
