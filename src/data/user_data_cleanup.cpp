// What the local database keeps of one user, removed when the account is deleted.
#include "data/app_database.h"

namespace qw {

namespace {

// The tables cleared, in order: history first, then the records they name, then caches and
// the sync bookkeeping; payments last of all.
const QStringList& userDataTables() {
    static const QStringList tables = {
        QStringLiteral("inventory_history"),
        QStringLiteral("job_history"),
        QStringLiteral("client_history"),
        QStringLiteral("vehicle_history"),
        QStringLiteral("property_history"),
        QStringLiteral("expense_history"),
        QStringLiteral("invoice_history"),
        QStringLiteral("vault_history"),
        QStringLiteral("inbound_order_history"),
        QStringLiteral("form_submissions"),
        QStringLiteral("form_links"),
        QStringLiteral("todos"),
        QStringLiteral("vault"),
        QStringLiteral("invoices"),
        QStringLiteral("jobs"),
        QStringLiteral("expenses"),
        QStringLiteral("inbound_orders"),
        QStringLiteral("inventory"),
        QStringLiteral("vehicles"),
        QStringLiteral("properties"),
        QStringLiteral("clients"),
        QStringLiteral("user_settings_cache"),
        QStringLiteral("shop_status_cache"),
        QStringLiteral("notification_preferences_cache"),
        QStringLiteral("sync_meta"),
        QStringLiteral("sync_queue"),
        QStringLiteral("file_upload_queue"),
        // A deleted account leaves nothing of its own on the device: its payments too.
        QStringLiteral("job_payments"),
        QStringLiteral("payment_connections"),
        QStringLiteral("card_slips"),
    };
    return tables;
}

}  // namespace

QCoro::Task<void> AppDatabase::clearUserData(QString userId) {
    std::function<QCoro::Task<void>(Transaction&)> body = [userId](Transaction& tx) -> QCoro::Task<void> {
        for (const QString& table : userDataTables()) {
            // Names from the fixed list above, never from outside.
            auto step = tx.execute(QStringLiteral("DELETE FROM %1 WHERE user_id = ?").arg(table), {userId});
            co_await std::move(step);
        }
    };
    auto run = transaction(std::move(body));
    co_await std::move(run);
}

}  // namespace qw
