#include "sync/settings_row_sync.h"

#include "core/json.h"

#include "backend/backend_client.h"
#include "backend/supabase_call.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/timestamps.h"
#include "data/app_database.h"
#include "data/tables/cache_daos.h"
#include "sync/initial_sync.h"
#include "sync/sync_engine.h"

namespace qw {

QCoro::Task<void> InitialSync::pullUserSettings(QString userId) {
    try {
        BackendClient* c = &client();
        std::function<QCoro::Task<Json>()> call = [c, userId]() {
            QueryBuilder q = c->from(QStringLiteral("user_settings"));
            q.select(QStringLiteral("*")).eq(QStringLiteral("user_id"), Json(userId.toStdString()));
            return q.execute();
        };
        QCoro::Task<Json> fetch = supabaseCall<Json>(std::move(call));
        const Json rows = co_await std::move(fetch);
        if (!rows.is_array() || rows.empty()) {
            debugLog(QStringLiteral("[InitialSync] user_settings: no rows"));
            co_return;
        }
        const Json& row = rows[0];
        const auto owner = row.find("user_id");
        if (owner == row.end() || !owner->is_string() || QString::fromStdString(owner->get<std::string>()) != userId)
            throw std::runtime_error("settings row of another user refused");
        UserSettingsCacheTableCompanion companion = mapUserSettings(row);
        QCoro::Task<qint64> store = db().dao<UserSettingsCacheDao>().upsert(std::move(companion));
        co_await std::move(store);
        debugLog(QStringLiteral("[InitialSync] user_settings: upserted"));
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("[InitialSync] user_settings error: ") + errorText(e));
    }
}

Json SyncEngine::decodeSettingsJson(const QString& text, const Json& fallback) {
    if (text.isEmpty()) return fallback;
    Json decoded = Json::parse(text.toStdString(), nullptr, false);
    if (decoded.is_discarded()) {
        debugLog(QStringLiteral("[SyncEngine] corrupt JSON in settings field, using fallback"));
        return fallback;
    }
    return decoded;
}

QCoro::Task<void> SyncEngine::pushUnsyncedSettings() {
    const std::optional<QString> user = currentUserId();
    if (!user) co_return;
    try {
        AppDatabase& db = database();
        QCoro::Task<std::optional<UserSettingsCacheTableData>> read = db.dao<UserSettingsCacheDao>().getForUser(*user);
        const std::optional<UserSettingsCacheTableData> row = co_await std::move(read);
        if (!row || row->isSynced) co_return;
        const Json body = settingsrowsync::pushBody(*row);
        BackendClient* c = &backend();
        const QString uid = *user;
        std::function<QCoro::Task<Json>()> call = [c, uid, body]() {
            QueryBuilder q = c->from(QStringLiteral("user_settings"));
            q.update(body).eq(QStringLiteral("user_id"), Json(uid.toStdString()));
            return q.execute();
        };
        QCoro::Task<Json> send = supabaseCall<Json>(std::move(call));
        co_await std::move(send);
        QCoro::Task<int> mark = db.dao<UserSettingsCacheDao>().markSynced(uid);
        co_await std::move(mark);
        debugLog(QStringLiteral("[SyncEngine] pushed unsynced user_settings"));
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("[SyncEngine] push user_settings error: ") + errorText(e));
    }
}

namespace settingsrowsync {

Json pushBody(const UserSettingsCacheTableData& r) {
    const Json list = Json::array();
    const Json object = Json::object();
    auto s = [](const QString& v) { return Json(v.toStdString()); };
    Json b = Json::object();
    b["currency"] = s(r.currency);
    b["currency_symbol"] = s(r.currencySymbol);
    b["tax_mode"] = s(r.taxMode);
    b["purchase_basis"] = s(r.purchaseBasis);
    b["language"] = s(r.language);
    b["theme_mode"] = s(r.themeMode);
    b["date_format"] = s(r.dateFormat);
    b["time_format"] = s(r.timeFormat);
    b["notifications_enabled"] = r.notificationsEnabled;
    b["show_tutorials"] = r.showTutorials;
    b["ai_assistant_enabled"] = r.aiAssistantEnabled;
    b["wake_word_enabled"] = r.wakeWordEnabled;
    b["vault_categories"] = SyncEngine::decodeSettingsJson(r.vaultCategories, list);
    b["tax_rates"] = SyncEngine::decodeSettingsJson(r.taxRates, list);
    b["quick_job_titles"] = SyncEngine::decodeSettingsJson(r.quickJobTitles, list);
    b["vehicle_makes"] = SyncEngine::decodeSettingsJson(r.vehicleMakes, list);
    b["property_types"] = SyncEngine::decodeSettingsJson(r.propertyTypes, list);
    b["inventory_structure"] = SyncEngine::decodeSettingsJson(r.inventoryStructure, object);
    b["inventory_structure_order"] = SyncEngine::decodeSettingsJson(r.inventoryStructureOrder, list);
    b["key_types"] = SyncEngine::decodeSettingsJson(r.keyTypes, list);
    b["immobilizer_types"] = SyncEngine::decodeSettingsJson(r.immobilizerTypes, list);
    b["invoice_settings"] = SyncEngine::decodeSettingsJson(r.invoiceSettings, object);
    b["default_phone_country_code"] = s(r.defaultPhoneCountryCode);
    if (r.fullName && !r.fullName->isEmpty()) b["full_name"] = s(*r.fullName);
    return b;
}

QCoro::Task<void> applyRemoteUserSettings(AppDatabase& db, QString signedInUserId, Json row) {
    try {
        const auto owner = row.find("user_id");
        if (signedInUserId.isEmpty() || owner == row.end() || !owner->is_string() ||
            QString::fromStdString(owner->get<std::string>()) != signedInUserId)
            throw std::runtime_error("settings row of another user refused");
        // An event older than the cached row (the late echo of an earlier change of this
        // device) must not undo what came after it.
        QCoro::Task<std::optional<UserSettingsCacheTableData>> reading =
            db.dao<UserSettingsCacheDao>().getForUser(signedInUserId);
        const std::optional<UserSettingsCacheTableData> cached = co_await std::move(reading);
        const auto stamp = row.find("updated_at");
        if (cached && stamp != row.end()) {
            const std::optional<Instant> localAt = parseUtcDateTime(cached->updatedAt);
            const std::optional<Instant> remoteAt = parseUtcDateTime(*stamp);
            if (localAt && remoteAt && *localAt > *remoteAt) {
                debugLog(QStringLiteral("[SyncEngine] Realtime: kept the newer user_settings_cache"));
                co_return;
            }
        }
        UserSettingsCacheTableCompanion companion = InitialSync::mapUserSettings(row);
        const auto name = row.find("full_name");
        if (name != row.end() && name->is_string())
            companion.fullName = QString::fromStdString(name->get<std::string>());
        QCoro::Task<qint64> store = db.dao<UserSettingsCacheDao>().upsert(std::move(companion));
        co_await std::move(store);
        debugLog(QStringLiteral("[SyncEngine] Realtime: upserted user_settings_cache"));
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("[SyncEngine] Realtime user_settings upsert error: ") + errorText(e));
    }
}

}  // namespace settingsrowsync
}  // namespace qw
