/*
 * Holds the signed-in user's settings row in memory and keeps it in step with a local cache and
 * the backend. At start the cached row is loaded, a watch follows later cache changes, and a
 * refresh brings in the backend row, which reaches memory mainly through that watch. Writes change
 * memory first, then the cache, then the backend or the offline queue, and are rolled back on
 * failure. A write counter keeps cache echoes away while a write runs, and a revision number tells
 * when the derived invoice settings are out of date. Work that waits checks that the service still
 * exists before touching it.
 */
#include "settings/settings_service.h"

#include "backend/backend_client.h"
#include "backend/connectivity_monitor.h"
#include "backend/supabase_call.h"
#include "core/async.h"
#include "core/json_values.h"
#include "core/languages.h"
#include "core/log.h"
#include "core/timestamps.h"
#include "data/app_database.h"
#include "settings/app_modules.h"
#include "settings/default_settings.h"
#include "settings/onboarding_state.h"
#include "settings/phone_countries.h"

#include <QSettings>

namespace qw {

namespace {

std::unique_ptr<SettingsService>& settingsSlot() {
    static std::unique_ptr<SettingsService> s;
    return s;
}

void logFailure(const QString& prefix, const QString& error) {
    debugLog(QStringLiteral("[SettingsService] ") + prefix + error);
    // C++ exceptions carry no trace; the line is kept so log readers find the pair.
    debugLog(QStringLiteral("[SettingsService] Stack trace: (not available)"));
}

// The fallback is null for nullable columns and for "language", because cacheRowOf picks the
// values of those without reading it.
struct KeyDefault {
    const char* key;
    enum Kind { text, nullableText, flag, json } kind;
    const char* fallback;  // text default / JSON text default / "1"/"0"
};

// The keys that travel between the settings map and a cache row; both conversions drop keys not
// listed. "local_updated_at" and "is_synced" are left out on purpose of the map: saveToCache adds
// them to the row, and a change in them alone does not make two maps differ in
// applyCurrentCacheRow.
const std::vector<KeyDefault>& schema() {
    using K = KeyDefault;
    static const std::vector<KeyDefault> list = {
        {"id", K::text, ""},
        {"user_id", K::text, ""},
        {"full_name", K::nullableText, nullptr},
        {"currency", K::text, "USD"},
        {"currency_symbol", K::text, "$"},
        {"tax_mode", K::text, "inclusive"},
        {"purchase_basis", K::text, "net"},
        {"language", K::text, nullptr},  // the device language
        {"theme_mode", K::text, "system"},
        {"date_format", K::text, "dd/MM/yyyy"},
        {"time_format", K::text, "HH:mm"},
        {"notifications_enabled", K::flag, "1"},
        {"show_tutorials", K::flag, "1"},
        {"ai_assistant_enabled", K::flag, "1"},
        {"wake_word_enabled", K::flag, "0"},
        {"vault_categories", K::json, "[]"},
        {"tax_rates", K::json, "[]"},
        {"quick_job_titles", K::json, "[]"},
        {"vehicle_makes", K::json, "[]"},
        {"property_types", K::json, "[]"},
        {"inventory_structure", K::json, "{}"},
        {"inventory_structure_order", K::json, "[]"},
        {"key_types", K::json, "[]"},
        {"immobilizer_types", K::json, "[]"},
        {"invoice_settings", K::json, "{}"},
        {"onboarding", K::json, "{}"},
        {"default_phone_country_code", K::text, "US"},
        {"created_at", K::nullableText, nullptr},
        {"updated_at", K::nullableText, nullptr},
    };
    return list;
}

// Points into the row, so the result is valid only until the row or that key changes. A key that
// holds null still gives a pointer; only a missing key, or a row that is not an object, gives
// nullptr.
const Json* findKey(const std::optional<Json>& row, const char* key) {
    if (!row || !row->is_object()) return nullptr;
    const auto it = row->find(key);
    return it == row->end() ? nullptr : &*it;
}

// Only an explicit false or 0 marks a row as unsent. A missing, null or otherwise unreadable mark
// counts as synced, so such a row does not hold back a refresh.
bool isSyncedRow(const Json& cacheRow) {
    const auto it = cacheRow.find("is_synced");
    if (it == cacheRow.end()) return true;
    if (it->is_boolean()) return it->get<bool>();
    if (it->is_number()) return it->get<double>() != 0;
    return true;
}

// A text getter: the stored text, the default when absent, and the default
// with a log line when the stored value is of another kind.
QString textSetting(const std::optional<Json>& row, const char* key, const QString& fallback, const char* errorPrefix) {
    const Json* v = findKey(row, key);
    if (!v) return fallback;
    // An empty stored text is returned as it is, not replaced by the default. A stored null is not
    // a text, so it falls through to the default and is logged when a prefix was given.
    if (v->is_string()) return QString::fromStdString(v->get<std::string>());
    if (errorPrefix)
        logFailure(
            QString::fromLatin1(errorPrefix),
            QStringLiteral("%1 holds %2, not a text").arg(QLatin1String(key), QString::fromStdString(v->dump())));
    return fallback;
}

// These switches are on unless the row clearly says otherwise: missing, null and values of other
// kinds read as true, and a stored 0 reads as false.
bool flagSetting(const std::optional<Json>& row, const char* key) {
    const Json* v = findKey(row, key);
    if (!v || v->is_null()) return true;
    if (v->is_boolean()) return v->get<bool>();
    if (v->is_number()) return v->get<double>() != 0;
    return true;
}

}  // namespace

SettingsService& SettingsService::instance() {
    auto& s = settingsSlot();
    if (!s) s.reset(new SettingsService());
    return *s;
}

void SettingsService::resetInstance() {
    // The provider installed by init() calls instance(), which would build a new service once the
    // slot is empty. It is therefore removed before the service is destroyed.
    setInvoiceSettingsProvider({});
    AppModules::resetInstance();
    settingsSlot().reset();
}

SettingsService::SettingsService() {
    for (const auto& name : noticeFlagNames()) noticeFlags_.insert(name, false);
}

SettingsService::~SettingsService() {
    if (connectivity_) QObject::disconnect(connectivity_);
    // Feeds belong to their listeners and may outlive the service. Closing marks each one closed,
    // so its own destructor later skips the service's feed list.
    closeFeeds();
}

const OfflineEnqueue& SettingsService::enqueuer() const {
    return deps_.enqueue ? deps_.enqueue : registeredOfflineEnqueue();
}

// Replaces the whole set, the cache included. init() supplies the database store only when no
// cache is set, so a custom one has to be configured before that.
void SettingsService::configure(Deps deps) { deps_ = std::move(deps); }

// An injected function takes the place of the live source, and the same rule holds for online()
// and preferences(). An empty id is possible, which is why callers test for both no value and
// empty text.
std::optional<QString> SettingsService::userId() const { return deps_.userId ? deps_.userId() : currentUserId(); }

bool SettingsService::hasSignedInUser() const {
    const auto id = userId();
    return id && !id->isEmpty();
}

bool SettingsService::online() const {
    return deps_.isOnline ? deps_.isOnline() : ConnectivityMonitor::instance().isOnline();
}

QSettings* SettingsService::preferences() const {
    if (deps_.preferences) return deps_.preferences();
    static QSettings defaults;
    return &defaults;
}

// ---------------------------------------------------------------- the row

void SettingsService::setRow(std::optional<Json> row, bool notify) {
    {
        // The row and its revision change together under the lock that invoiceSettingsShared()
        // takes. Without the revision step that method would keep returning invoice settings built
        // from the old row.
        std::lock_guard lock(invoiceMutex_);
        settings_ = std::move(row);
        ++revision_;
    }
    // Emitted after the lock is released, because listeners read the settings back and some
    // getters take the same lock.
    if (notify) emit changed();
}

// Does not signal. Callers set all their keys first and emit changed() once, so listeners do not
// see a half-applied group.
void SettingsService::setKey(const std::string& key, Json value) {
    std::lock_guard lock(invoiceMutex_);
    if (!settings_) settings_ = Json::object();
    (*settings_)[key] = std::move(value);
    ++revision_;
}

// Used by the rollback in writeKeys for a key that did not exist before the write, since putting
// null there would not be the same as having no key.
void SettingsService::eraseKey(const std::string& key) {
    std::lock_guard lock(invoiceMutex_);
    if (settings_) settings_->erase(key);
    ++revision_;
}

// Gives a map with every schema key, null where the row has none. JSON columns are decoded and
// numeric flags become booleans: the text "[20]" becomes the list [20], the text "null" becomes
// JSON null, and 1 becomes true. Text that does not parse is kept as a string, and the list and
// tree readers treat it as not set.
Json SettingsService::settingsMapOfRow(const Json& cacheRow) {
    Json map = Json::object();
    for (const auto& d : schema()) {
        const auto it = cacheRow.find(d.key);
        Json v = it == cacheRow.end() ? Json(nullptr) : *it;
        if (d.kind == KeyDefault::json && v.is_string()) {
            Json decoded = Json::parse(v.get<std::string>(), nullptr, false);
            if (!decoded.is_discarded()) v = std::move(decoded);
        } else if (d.kind == KeyDefault::flag && v.is_number()) {
            v = v.get<double>() != 0;
        }
        map[d.key] = std::move(v);
    }
    return map;
}

// The reverse of settingsMapOfRow: it builds a complete row in which each schema key has a value
// of its column's kind. A value of the wrong kind is replaced by the default, so a "currency"
// holding 5 is stored as "USD".
Json SettingsService::cacheRowOf(const Json& settings, const QString& uid) const {
    Json row = Json::object();
    for (const auto& d : schema()) {
        const auto it = settings.is_object() ? settings.find(d.key) : settings.end();
        const Json v = (it == settings.end()) ? Json(nullptr) : *it;
        const std::string key = d.key;
        if (key == "id") {
            // Without an id of its own the row uses the user's id, so the column is not left
            // empty.
            row[key] = v.is_string() && !v.get<std::string>().empty() ? v.get<std::string>() : uid.toStdString();
        } else if (key == "user_id") {
            // Taken from the caller, whatever the settings say, so a row is filed under the user
            // it is being saved for.
            row[key] = uid.toStdString();
        } else if (key == "language") {
            // A stored text is kept, even an empty one. Otherwise the device language is used, and
            // "en" when the device gives none.
            if (v.is_string()) {
                row[key] = v;
            } else {
                const QString lang = deps_.deviceLanguage ? deps_.deviceLanguage() : deviceLanguageCode();
                row[key] = (lang.isEmpty() ? QStringLiteral("en") : lang).toStdString();
            }
        } else {
            switch (d.kind) {
            case KeyDefault::text: row[key] = v.is_string() ? v : Json(d.fallback); break;
            case KeyDefault::nullableText: row[key] = v.is_string() ? v : Json(nullptr); break;
            // Only a boolean is taken over. With no value, "show_tutorials" is stored as true and
            // "wake_word_enabled" as false, following the schema.
            case KeyDefault::flag: row[key] = v.is_boolean() ? v.get<bool>() : std::string(d.fallback) == "1"; break;
            // A null list means "not set" (readers fall back to the defaults); storing the
            // column's "[]" instead would read back as a list the user emptied.
            case KeyDefault::json: row[key] = jsonTextOf(v, QStringLiteral("null")).toStdString(); break;
            }
        }
    }
    return row;
}

// Writes the whole row held in memory, not just the changed keys, and stamps the local change
// time. The argument tells refreshSettingsFromRemote whether the row still holds changes the
// backend has not seen.
QCoro::Task<void> SettingsService::saveToCache(bool isSynced) {
    const auto uid = userId();
    if (!settings_ || !uid || uid->isEmpty() || !deps_.cache) co_return;
    Json row = cacheRowOf(*settings_, *uid);
    row["local_updated_at"] = nowUtcIso().toStdString();
    row["is_synced"] = isSynced;
    co_await deps_.cache->upsert(std::move(row));
}

QCoro::Task<void> SettingsService::saveToCacheKeepingSyncState() {
    const auto uid = userId();
    if (!uid || uid->isEmpty() || !deps_.cache) co_return;
    // Runs detached: the service can be replaced (sign-out, reset) while the read waits.
    const LifeGuard alive(this);
    // The local copy of the shared pointer keeps the store alive through the wait, even if the
    // service is gone by the time the read returns.
    const auto cache = deps_.cache;
    const auto cached = co_await cache->rowForUser(*uid);
    if (!alive) co_return;
    // A row waiting to be sent stays marked unsent, because storing a newer onboarding value does
    // not send the other changes. With no cached row there is nothing unsent, so the row counts as
    // synced.
    co_await saveToCache(!cached || isSyncedRow(*cached));
}

// Stores a backend row without touching the row in memory. The cache watch notices the change and
// brings it in through onCacheRow. Unlike saveToCache it adds no local change time, as nothing was
// changed on this device.
QCoro::Task<void> SettingsService::cacheRemoteRow(Json remoteRow) {
    const auto uid = userId();
    if (!uid || uid->isEmpty() || !deps_.cache) co_return;
    Json row = cacheRowOf(remoteRow, *uid);
    row["is_synced"] = true;
    co_await deps_.cache->upsert(std::move(row));
}

void SettingsService::applyTheme(const Json& row) {
    const auto it = row.find("theme_mode");
    if (it == row.end() || !it->is_string() || !deps_.applyThemeMode) return;
    // A theme that cannot be applied is only logged, so loading the remaining settings goes on.
    try {
        deps_.applyThemeMode(QString::fromStdString(it->get<std::string>()));
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("[SettingsService] ❌ ThemeService apply error: %1").arg(QString::fromUtf8(e.what())));
    }
}

void SettingsService::onCacheRow(const std::optional<Json>& row) {
    // While a write is running, memory already holds the newer values, and a row from the cache
    // could put older ones back.
    if (!row || writing_ > 0 || !deps_.cache) return;
    // The row a watch hands over can be older than the cache: the echo of a write that
    // failed and was put back arrives after the put-back. So the row is read again, behind
    // every write queued so far.
    if (const auto uid = userId(); uid && !uid->isEmpty())
        detach(applyCurrentCacheRow(*uid), this, QStringLiteral("SettingsService"));
}

QCoro::Task<void> SettingsService::applyCurrentCacheRow(QString uid) {
    const LifeGuard alive(this);
    const auto cache = deps_.cache;
    const auto row = co_await cache->rowForUser(uid);
    // Checked again after the read, because a write may have started, or another user signed in,
    // during the wait.
    if (!alive || !row || writing_ > 0 || userId() != uid) co_return;
    Json map = settingsMapOfRow(*row);
    {
        // The echo of a write this service made itself changes nothing, so it tells nobody.
        std::lock_guard lock(invoiceMutex_);
        if (settings_ && *settings_ == map) co_return;
    }
    // Stored silently first, so the theme is already applied when the single changed() reaches the
    // listeners.
    setRow(map, false);
    applyTheme(map);
    emit changed();
}

// ---------------------------------------------------------------- lifecycle

QCoro::Task<void> SettingsService::init(std::shared_ptr<UserSettingsApi> repo) {
    // The first call does the loading. A call that arrives meanwhile waits for
    // initFinishedInternal and returns; it starts no refresh of its own. A later call skips the
    // block and only asks for a refresh when online.
    if (!initialised_) {
        if (initRunning_) {
            auto finished = signalEmitted(this, &SettingsService::initFinishedInternal);
            co_await std::move(finished);
            co_return;
        }
        initRunning_ = std::make_shared<bool>(true);
        if (repo) repo_ = std::move(repo);
        if (!repo_) repo_ = std::make_shared<UserSettingsApi>();
        if (!deps_.cache) deps_.cache = std::make_shared<SqlSettingsCacheStore>(AppDatabase::instance());
        // Looks the service up on each call instead of capturing it, so after a replacement the
        // provider answers from the current one.
        setInvoiceSettingsProvider([] { return SettingsService::instance().invoiceSettingsShared(); });
        const LifeGuard alive(this);
        if (const auto uid = userId(); uid && !uid->isEmpty()) {
            std::optional<Json> row;
            const auto cache = deps_.cache;
            // A failed cache read is not fatal: the service starts without a row, the getters
            // answer with their defaults, and the refresh can still fill the cache.
            try {
                row = co_await cache->rowForUser(*uid);
            } catch (const std::exception& e) {
                debugLog(QStringLiteral("[SettingsService] ❌ Settings cache read failed: %1")
                             .arg(QString::fromUtf8(e.what())));
            }
            if (!alive) co_return;
            if (row) {
                Json map = settingsMapOfRow(*row);
                setRow(map, false);
                applyTheme(map);
            }
        }
        startWatch();
        // Set before the signal, so a waiting caller that resumes finds the service initialised.
        initialised_ = true;
        initRunning_.reset();
        emit initFinishedInternal();
        loadNoticeFlags();
        loadSilencedInfoSheets();
        co_await AppModules::instance().checkSetupPending();
        if (!alive) co_return;
        AppModules::instance().watchSettings();
        // init() runs again after a logout. Dropping the old connection first keeps one reconnect
        // from starting the name mirror twice.
        if (connectivity_) QObject::disconnect(connectivity_);
        connectivity_ = connect(&ConnectivityMonitor::instance(), &ConnectivityMonitor::stateChanged, this,
                                [this](ConnectivityState, ConnectivityState) {
                                    // Retries the display name whenever the connection comes back,
                                    // which covers a name changed offline as well as a mirror
                                    // attempt that failed.
                                    if (online()) detach(mirrorDisplayName(), this, QStringLiteral("SettingsService"));
                                });
        detach(mirrorDisplayName(), this, QStringLiteral("SettingsService"));
    }
    if (online()) detach(refreshSettingsFromRemote(), this, QStringLiteral("SettingsService"));
}

QCoro::Task<void> SettingsService::reloadForUser() {
    // The sign-in start awaits this without owning the service: the window may close meanwhile.
    const LifeGuard alive(this);
    // clearForLogout() resets the flag, so the next sign-in goes through the full init(). If the
    // service is still initialised, only the row, the watch and the backend refresh below are
    // renewed.
    if (!initialised_) co_await init();
    if (!alive) co_return;
    if (const auto uid = userId(); uid && !uid->isEmpty() && deps_.cache) {
        const auto cache = deps_.cache;
        const auto row = co_await cache->rowForUser(*uid);
        if (!alive) co_return;
        if (row) setRow(settingsMapOfRow(*row), true);
    }
    startWatch();
    detach(mirrorDisplayName(), this, QStringLiteral("SettingsService"));
    // Awaited here, unlike in init(), so the sign-in start continues only after the refresh has
    // ended. Failures inside the refresh are logged there and do not reach this caller.
    if (online()) co_await refreshSettingsFromRemote();
}

void SettingsService::startWatch() {
    const auto uid = userId();
    if (!uid || uid->isEmpty() || !deps_.cache) return;
    // The old watch is destroyed before the new one is made, so rows of the previous user stop
    // arriving.
    watch_.reset();
    QPointer<SettingsService> self(this);
    watch_ = deps_.cache->watchRowForUser(
        *uid,
        [self](std::optional<Json> row) {
            if (self) self->onCacheRow(row);
        },
        [](const QString& error) {
            debugLog(QStringLiteral("[SettingsService] ❌ Settings cache watch failed: %1").arg(error));
        });
}

void SettingsService::clearForLogout() {
    // The watch goes first, so no cache row can refill the settings after they are cleared. Feeds
    // are closed before changed() is emitted, so their listeners are not handed the lists of an
    // empty row. The cache row and the list of unsent keys stay on the device, and offline changes
    // can be sent at the next sign-in.
    watch_.reset();
    if (connectivity_) QObject::disconnect(connectivity_);
    connectivity_ = {};
    closeFeeds();
    setRow(std::nullopt, false);
    initialised_ = false;
    seeding_ = false;
    emit changed();
    debugLog(QStringLiteral("[SettingsService] 🔓 SettingsService cleared for logout"));
}

// Fetches the backend row, sends offline changes ahead of it, settles the language, seeds a new
// account if needed, and stores the result in the cache. Errors are logged and not passed on. It
// and seedDefaults() call each other; the seeding_ flag ends that loop.
QCoro::Task<void> SettingsService::refreshSettingsFromRemote() {
    const auto uid = userId();
    if (!uid || uid->isEmpty()) {
        debugLog(QStringLiteral("[SettingsService] ⚠️ _refreshSettingsFromRemote: User not logged in"));
        co_return;
    }
    if (!repo_) {
        debugLog(QStringLiteral("[SettingsService] ⚠️ _refreshSettingsFromRemote: settingsRepo not initialized"));
        co_return;
    }
    // Runs detached: the service (and the database under its cache) can go while a read waits,
    // as when the window closes during the sign-in start.
    const LifeGuard alive(this);
    const auto repo = repo_;
    const auto cache = deps_.cache;
    std::exception_ptr failure;
    try {
        auto remote = co_await repo->fetchRow(*uid);
        if (!alive) co_return;
        // No backend row means a new account. seedDefaults() creates the row and then calls this
        // method again to fetch it.
        if (!remote) {
            co_await seedDefaults();
            co_return;
        }
        // Changes made offline wait in the cache row marked unsynced: they go
        // up first, so the refresh cannot put the older backend values over
        // them. Only the keys changed offline are sent; a row with unsent
        // changes of unknown keys is kept as it is for the settings push.
        if (cache) {
            const auto cached = co_await cache->rowForUser(*uid);
            if (!alive) co_return;
            if (cached && !isSyncedRow(*cached)) {
                const QStringList keys = unsentKeys(*uid);
                if (keys.isEmpty()) {
                    debugLog(QStringLiteral("[SettingsService] local settings not yet sent; "
                                            "the backend row is not cached over them"));
                    co_return;
                }
                const Json local = settingsMapOfRow(*cached);
                Json fields = Json::object();
                // If only "currency" was changed offline, only "currency" is sent, and newer
                // backend values of other keys are left alone. A key without a local value is sent
                // as null.
                for (const auto& k : keys) fields[k.toStdString()] = local.value(k.toStdString(), Json(nullptr));
                co_await repo->updateRemote(*uid, fields);
                if (!alive) co_return;
                // Cleared only after the backend took the values. If the call above throws, the
                // list stays and the next refresh tries again.
                setUnsentKeys(*uid, {});
                debugLog(QStringLiteral("[SettingsService] unsent local settings pushed before the refresh"));
                // Read again, because the copy fetched earlier lacks the values just sent and
                // would put the old ones into the cache.
                remote = co_await repo->fetchRow(*uid);
                if (!alive || !remote) co_return;
            }
        }
        Json r = *remote;

        const Json lang = r.value("language", Json(nullptr));
        const auto created = parseUtcDateTime(r.value("created_at", Json(nullptr)));
        const auto updated = parseUtcDateTime(r.value("updated_at", Json(nullptr)));
        // Equal times mean the row has not been changed since it was created, so its language is
        // not the user's choice and the device language replaces it. Created 10:00 and updated
        // 10:00 gives true; updated 10:05 gives false. If either time is missing the row counts as
        // edited.
        const bool neverEdited = created && updated && !(*updated > *created);
        if (!lang.is_string() || lang.get<std::string>().empty() || neverEdited) {
            const QString device = deps_.deviceLanguage ? deps_.deviceLanguage() : deviceLanguageCode();
            r["language"] = device.toStdString();
            if (online())
                detach(repo_->updateRemote(*uid, Json{{"language", device.toStdString()}}), this,
                       QStringLiteral("SettingsService"));
        }

        const int empty = emptyNewAccountKeyCount(r);
        // seedDefaults() sets seeding_ before it refreshes, so the nested call goes past this
        // block and caches the row, even if many keys are still empty.
        if (!seeding_ && empty >= kNewAccountEmptyKeys) {
            debugLog(
                QStringLiteral("[SettingsService] 🆕 New user detected (%1 empty fields) — seeding default settings")
                    .arg(empty));
            // seedDefaults() works out its patch from the row in memory, so the fetched row, with
            // the language settled above, is put there first.
            setRow(r, false);
            co_await seedDefaults();
            co_return;
        }

        co_await cacheRemoteRow(r);
        if (!alive) co_return;
        // The other values reach memory later, through the cache watch. The language is set at
        // once, and without a signal of its own.
        if (settings_) setKey("language", r["language"]);
        debugLog(QStringLiteral("[SettingsService] ✅ Settings refreshed from the backend into the local cache"));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && alive)
        logFailure(QStringLiteral("❌ Failed to refresh settings from Supabase: "), errorText(failure));
}

// ---------------------------------------------------------------- getters

std::optional<Json> SettingsService::rawSetting(const QString& key) const {
    // Tells a missing key (no value) from a stored null (a JSON null). The temporary UTF-8 text
    // lives until the end of this statement, which is long enough for the lookup.
    const Json* v = findKey(settings_, key.toUtf8().constData());
    if (!v) return std::nullopt;
    return *v;
}

QString SettingsService::currencySymbol() const {
    return textSetting(settings_, "currency_symbol", QStringLiteral("$"), "Error getting currency symbol: ");
}

QString SettingsService::currencyCode() const {
    // Passes no error prefix, so a value of the wrong kind falls back to "USD" without a log line.
    return textSetting(settings_, "currency", QStringLiteral("USD"), nullptr);
}

QString SettingsService::timeFormat() const {
    return textSetting(settings_, "time_format", QStringLiteral("HH:mm"), "Error getting time format: ");
}

QString SettingsService::dateFormat() const {
    return textSetting(settings_, "date_format", QStringLiteral("dd/MM/yyyy"), "Error getting date format: ");
}

QString SettingsService::taxMode() const {
    // Only the exact text "exclusive" changes the answer. Missing, empty and unknown values all
    // give "inclusive", so callers need to handle just two cases.
    const QString v = textSetting(settings_, "tax_mode", QString(), nullptr);
    return v == QLatin1String("exclusive") ? v : QStringLiteral("inclusive");
}

QString SettingsService::purchaseBasis() const {
    // The same scheme as taxMode(): only "gross" is passed on, and everything else reads as "net".
    const QString v = textSetting(settings_, "purchase_basis", QString(), nullptr);
    return v == QLatin1String("gross") ? v : QStringLiteral("net");
}

bool SettingsService::showTutorials() const { return flagSetting(settings_, "show_tutorials"); }
bool SettingsService::notificationsEnabled() const { return flagSetting(settings_, "notifications_enabled"); }

std::vector<double> SettingsService::taxRates() const { return taxRatesOf(settings_); }

std::optional<QString> SettingsService::appLanguage() const {
    // No value means that no language text is stored. An empty text is returned as it is, so
    // callers such as invoiceLanguage() and currentLanguageCode() test for blank themselves.
    const Json* v = findKey(settings_, "language");
    if (!v || !v->is_string()) return std::nullopt;
    return QString::fromStdString(v->get<std::string>());
}

QString SettingsService::displayName() const {
    // The settings row wins over the sign-in metadata, so a new name shows at once, before
    // mirrorDisplayName() has copied it. With neither, the result is empty.
    const Json* v = findKey(settings_, "full_name");
    if (v && v->is_string() && !v->get<std::string>().empty()) return QString::fromStdString(v->get<std::string>());
    if (BackendClient* c = BackendClient::instance()) {
        if (const auto user = c->currentUser()) {
            const auto it = user->userMetadata.find("full_name");
            if (it != user->userMetadata.end() && it->is_string())
                return QString::fromStdString(it->get<std::string>());
        }
    }
    return {};
}

std::shared_ptr<const InvoiceSettings> SettingsService::invoiceSettingsShared() const {
    std::lock_guard lock(invoiceMutex_);
    // The record is rebuilt only after setRow, setKey or eraseKey has raised the revision. The
    // result is shared and constant: a caller that holds it keeps a consistent older version when
    // the settings change.
    if (invoiceCache_ && invoiceRevision_ == revision_) return invoiceCache_;
    InvoiceSettings record;
    if (const Json* v = findKey(settings_, "invoice_settings")) {
        // Accepts the settings as an object or as JSON text. Anything else, including text that
        // does not parse, leaves the default record.
        if (v->is_object()) {
            record = InvoiceSettings::fromJson(*v);
        } else if (v->is_string()) {
            const Json decoded = Json::parse(v->get<std::string>(), nullptr, false);
            if (decoded.is_object()) record = InvoiceSettings::fromJson(decoded);
        }
    }
    // Both getters read the row without taking the lock, so they can be called while it is held
    // here. Keep them that way.
    const QString code = currencyCode();
    const QString symbol = currencySymbol();
    // The row's currency overrides the one inside the document settings.
    if (record.currencyCode != code || record.currencySymbol != symbol)
        record =
            record.copyWith(Json{{"currency_code", code.toStdString()}, {"currency_symbol", symbol.toStdString()}});
    invoiceCache_ = std::make_shared<const InvoiceSettings>(std::move(record));
    invoiceRevision_ = revision_;
    return invoiceCache_;
}

InvoiceSettings SettingsService::invoiceSettings() const { return *invoiceSettingsShared(); }

int SettingsService::decimalPlaces() const { return invoiceSettingsShared()->decimalPlaces; }

QString SettingsService::invoiceLanguage() const {
    // The document language wins, then the app language, then "en". Both are trimmed, so a text of
    // blanks counts as not set.
    const QString own = invoiceSettingsShared()->invoiceLanguage.trimmed();
    if (!own.isEmpty()) return own;
    const QString app = appLanguage().value_or(QString()).trimmed();
    if (!app.isEmpty()) return app;
    return QStringLiteral("en");
}

QString SettingsService::formatPercent(const QString& number) const {
    return invoiceSettingsShared()->formatPercent(number);
}

QString SettingsService::formatTaxRate(double rate) const { return invoiceSettingsShared()->formatPercentNumber(rate); }

QString SettingsService::defaultPhoneCountryCode() const {
    // A stored empty code stays empty: the phone fields then start on the first country of their list.
    return textSetting(settings_, "default_phone_country_code", QStringLiteral("US"),
                       "Error getting default phone country code: ");
}

QString currentLanguageCode() {
    const auto app = SettingsService::instance().appLanguage();
    // A missing or blank app language falls back to the platform locale. Both paths end in the
    // same mapping, so the result does not depend on how the tag was written.
    if (app && !app->trimmed().isEmpty()) return toSupportedLanguageCode(*app);
    return toSupportedLanguageCode(languageTagOf(platformLocale()));
}

// ---------------------------------------------------------------- writes

QCoro::Task<void> SettingsService::updateSetting(QString key, Json value, std::optional<Json> addedItem,
                                                 std::optional<Json> removedItem) {
    // Wraps one key as a write for writeKeys. The value is always the complete new value for this
    // device; an added or removed item additionally lets the backend's own list be adjusted
    // instead of being overwritten. A failure is thrown after the old value has been put back.
    KeyWrite write;
    write.fields = Json::object();
    write.fields[key.toStdString()] = std::move(value);
    write.addedItem = std::move(addedItem);
    write.removedItem = std::move(removedItem);
    write.what = key;
    auto writing = writeKeys(std::move(write));
    co_await std::move(writing);
}

// Stores symbol, code and decimal places in turn, and answers false instead of throwing. If a step
// fails, the earlier ones are written back, so the currency changes as a whole or, when the
// restore succeeds, not at all.
QCoro::Task<bool> SettingsService::setCurrency(QString symbol, std::optional<QString> code, std::optional<int> places) {
    const LifeGuard alive(this);
    // Read before the first write, because each write changes memory at once. A setting that did
    // not exist is remembered as null and would be put back as null.
    const Json symbolBefore = rawSetting(QStringLiteral("currency_symbol")).value_or(Json(nullptr));
    const Json codeBefore = rawSetting(QStringLiteral("currency")).value_or(Json(nullptr));
    // What has been stored so far, for putting it back.
    bool symbolWritten = false;
    bool codeWritten = false;
    std::exception_ptr failure;
    try {
        co_await updateSetting(QStringLiteral("currency_symbol"), symbol.toStdString());
        symbolWritten = true;
        if (code) {
            co_await updateSetting(QStringLiteral("currency"), code->toStdString());
            codeWritten = true;
        }
    } catch (...) {
        // Kept for later, because a coroutine cannot await inside a catch handler and the restore
        // below has to await.
        failure = std::current_exception();
    }
    if (failure) {
        logFailure(QStringLiteral("Error setting currency symbol: "), errorText(failure));
    } else if (!alive) {
        co_return false;
    } else {
        // After the code is stored, so the saved document settings carry the new currency.
        const bool placesStored = !places || co_await setDecimalPlaces(*places);
        if (placesStored) co_return true;
    }
    if (!alive) co_return false;
    // Never the symbol of one currency with the code of another.
    try {
        // Undone in reverse order, and only for steps that finished. If the symbol was stored and
        // the code failed, writeKeys has already put the code back itself, and just the symbol is
        // restored here.
        if (codeWritten) co_await updateSetting(QStringLiteral("currency"), codeBefore);
        if (symbolWritten) co_await updateSetting(QStringLiteral("currency_symbol"), symbolBefore);
    } catch (...) {
        logFailure(QStringLiteral("Error restoring the currency: "), errorText(std::current_exception()));
    }
    co_return false;
}

QCoro::Task<bool> SettingsService::setDecimalPlaces(int places) {
    std::exception_ptr failure;
    try {
        const InvoiceSettings current = invoiceSettings();
        // Choosing the value already in use causes no write and still answers true. Otherwise the
        // full invoice settings are saved, since "invoice_settings" is a single key and is
        // replaced as a whole.
        if (current.decimalPlaces != places) {
            Json change = Json::object();
            change["decimal_places"] = places;
            co_await saveInvoiceSettings(current.copyWith(change));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return true;
    logFailure(QStringLiteral("Error setting decimal places: "), errorText(failure));
    co_return false;
}

QCoro::Task<void> SettingsService::saveInvoiceSettings(InvoiceSettings settings) {
    co_await updateSetting(QStringLiteral("invoice_settings"), settings.toJson());
}

namespace {

// Turns the exception of updateSetting into a log line and false. Key, value and prefix are taken
// by value because the coroutine can suspend, and references to a caller's temporaries would not
// last that long.
QCoro::Task<bool> writeLogged(SettingsService& service, QString key, Json value, QString failurePrefix) {
    std::exception_ptr failure;
    try {
        co_await service.updateSetting(std::move(key), std::move(value));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return true;
    logFailure(failurePrefix, errorText(failure));
    co_return false;
}

}  // namespace

QCoro::Task<bool> SettingsService::setLanguage(QString code) {
    return writeLogged(*this, QStringLiteral("language"), code.toStdString(),
                       QStringLiteral("Error setting language: "));
}

QCoro::Task<bool> SettingsService::setDateFormat(QString pattern) {
    return writeLogged(*this, QStringLiteral("date_format"), pattern.toStdString(),
                       QStringLiteral("Error setting date format: "));
}

QCoro::Task<bool> SettingsService::setTimeFormat(QString pattern) {
    return writeLogged(*this, QStringLiteral("time_format"), pattern.toStdString(),
                       QStringLiteral("Error setting time format: "));
}

QCoro::Task<bool> SettingsService::setTaxMode(QString mode) {
    // An unknown mode is dropped and still answers true: the result says that no write failed, not
    // that something was stored.
    if (mode != QLatin1String("inclusive") && mode != QLatin1String("exclusive")) co_return true;
    co_return co_await writeLogged(*this, QStringLiteral("tax_mode"), mode.toStdString(),
                                   QStringLiteral("Error setting tax_mode: "));
}

QCoro::Task<bool> SettingsService::setThemeMode(QString mode) {
    return writeLogged(*this, QStringLiteral("theme_mode"), mode.toStdString(),
                       QStringLiteral("Error setting theme mode: "));
}

QCoro::Task<bool> SettingsService::setNotificationsEnabled(bool on) {
    return writeLogged(*this, QStringLiteral("notifications_enabled"), Json(on),
                       QStringLiteral("Error setting notifications: "));
}

QCoro::Task<bool> SettingsService::setDefaultPhoneCountryCode(QString isoCode) {
    return writeLogged(*this, QStringLiteral("default_phone_country_code"), isoCode.toStdString(),
                       QStringLiteral("Error setting default phone country code: "));
}

QCoro::Task<void> SettingsService::setFullName(QString name) {
    const auto uid = userId();
    if (!uid || uid->isEmpty()) co_return;
    const QString trimmed = name.trimmed();
    // A blank name is ignored, so this method cannot clear a stored name.
    if (trimmed.isEmpty()) co_return;
    const LifeGuard alive(this);
    co_await updateSetting(QStringLiteral("full_name"), trimmed.toStdString());
    // Offline, the name is only stored; the connection handler set up in init() mirrors it once
    // the service is online again.
    if (alive && online()) co_await mirrorDisplayName();
}

QCoro::Task<void> SettingsService::submitFeedback(QString message) {
    if (!repo_) co_return;
    BackendClient* client = repo_->client();
    const std::optional<AuthSession> session = client ? client->currentSession() : std::nullopt;
    // Without a session there is no user to attach the message to, so nothing is sent and the
    // caller gets no error. A session without an email address is sent as "Anonymous".
    if (!session) co_return;
    QString email = session->user.email.value_or(QString());
    if (email.isEmpty()) email = QStringLiteral("Anonymous");
    const QString userId = session->user.id;
    co_await repo_->submitFeedback(email, message, userId);
}

QCoro::Task<void> SettingsService::setPurchaseBasis(QString basis) {
    // Unknown values are ignored. Unlike setTaxMode(), a failed write is thrown to the caller.
    if (basis != QLatin1String("net") && basis != QLatin1String("gross")) co_return;
    co_await updateSetting(QStringLiteral("purchase_basis"), basis.toStdString());
}

QCoro::Task<void> SettingsService::setTaxRates(std::vector<double> rates) {
    Json list = Json::array();
    for (double r : rates) list.push_back(r);
    co_await updateSetting(QStringLiteral("tax_rates"), std::move(list));
}

// Gives no default, unlike currencyCode(), so a caller can tell a currency that was stored from
// the "USD" shown when none is.
std::optional<QString> SettingsService::storedCurrency() const {
    const auto value = rawSetting(QStringLiteral("currency"));
    if (!value || !value->is_string()) return std::nullopt;
    const QString code = QString::fromStdString(value->get<std::string>()).trimmed();
    if (code.isEmpty()) return std::nullopt;
    return code;
}

QCoro::Task<void> SettingsService::replaceOnboarding(Json onboarding) {
    co_await updateSetting(QStringLiteral("onboarding"), std::move(onboarding));
}

QCoro::Task<void> SettingsService::resetInfoSheets() {
    // Memory is cleared and listeners are told first, then the device preferences are removed, and
    // the account's mark is written last because it may have to wait for the network.
    silencedSheets_.clear();
    for (const char* flag : {"ai_scan_disclaimer_shown", "fiscal_notice_acked", "vehicle_db_notice_acked"})
        noticeFlags_[QString::fromLatin1(flag)] = false;
    emit changed();
    QSettings* prefs = preferences();
    for (const QString& id : infoSheetIds()) prefs->remove(infoSheetSilencedKey(id));
    // The label printer key appears only in this list because it has no copy in memory:
    // labelDisclaimerShown() reads the preference each time.
    for (const char* key : {"ai_scan_disclaimer_shown", "fiscal_notice_acked", "vehicle_db_notice_acked",
                            "label_printer_disclaimer_shown"})
        prefs->remove(QString::fromLatin1(key));
    co_await setInfoSheetsSilenced(false);
}

// ---------------------------------------------------------------- new accounts

std::optional<QString> phoneCountryFromAuthUser() {
    try {
        BackendClient* c = BackendClient::instance();
        if (!c) return std::nullopt;
        const auto user = c->currentUser();
        if (!user) return std::nullopt;
        // The account's own phone number comes first and the one in the metadata second. A
        // metadata value that is a number is taken by its digits, so 442079460000 becomes
        // "+442079460000" and yields "GB".
        QString phone = user->phone.value_or(QString()).trimmed();
        if (phone.isEmpty()) {
            const auto it = user->userMetadata.find("phone");
            if (it != user->userMetadata.end() && !it->is_null())
                phone = (it->is_string() ? QString::fromStdString(it->get<std::string>())
                                         : QString::fromStdString(it->dump()))
                            .trimmed();
        }
        if (phone.isEmpty()) return std::nullopt;
        if (!phone.startsWith(QLatin1Char('+'))) phone.prepend(QLatin1Char('+'));
        const auto parsed = splitPhoneNumber(phone);
        // An unmatched number has no country and ends in no value, like a missing one.
        if (parsed && parsed->country) return parsed->country->isoCode;
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("[SettingsService] Varsayılan telefon ülkesi çözülemedi: %1")
                     .arg(QString::fromUtf8(e.what())));
    }
    return std::nullopt;
}

// Gives a new account its starting settings: it creates the backend row when there is none, or
// else fills in what an existing row lacks, and then refreshes so that the result lands in the
// cache.
QCoro::Task<void> SettingsService::seedDefaults() {
    const auto uid = userId();
    if (!uid || uid->isEmpty() || !repo_ || seeding_) co_return;
    seeding_ = true;
    const LifeGuard alive(this);
    const auto repo = repo_;
    std::exception_ptr failure;
    try {
        const QString lang = deps_.deviceLanguage ? deps_.deviceLanguage() : deviceLanguageCode();
        // Looked up again instead of relying on the caller, because the row may have been created
        // since, for example on another device. The answer decides between creating and patching.
        const auto row = co_await repo->fetchRow(*uid);
        if (!alive) co_return;
        if (!row) {
            const auto phone = deps_.phoneCountry ? deps_.phoneCountry() : phoneCountryFromAuthUser();
            auto creating = upsertUserSettingsRemote(*repo, *uid, newAccountSettings(lang, phone));
            co_await std::move(creating);
        } else {
            // The row in memory is preferred, since refreshSettingsFromRemote() has just put the
            // fetched row there with its language settled.
            const Json base = settings_ ? *settings_ : *row;
            const Json patch = seedPatchFor(base, lang);
            if (!patch.empty()) co_await repo->updateRemote(*uid, patch);
        }
        if (!alive) co_return;
        // Runs while seeding_ is still set, which stops the refresh from starting another round of
        // seeding.
        co_await refreshSettingsFromRemote();
        if (!alive) co_return;
        debugLog(QStringLiteral("[SettingsService] ✅ Default settings initialized for user"));
    } catch (...) {
        failure = std::current_exception();
    }
    // Checked before the flag is reset, as the flag is a member and the service may be gone. A
    // failure also resets it, so a later refresh can try again.
    if (!alive) co_return;
    if (failure) logFailure(QStringLiteral("❌ Error initializing defaults: "), errorText(failure));
    seeding_ = false;
}

// ---------------------------------------------------------------- onboarding

Json SettingsService::onboardingState() const {
    const Json* v = findKey(settings_, "onboarding");
    // Always an object and always a copy: text is decoded, and missing or unusable values give an
    // empty object, so callers can look up keys directly.
    return v ? onboardingObjectOf(*v) : Json::object();
}

// Asks the backend for the onboarding object and takes it over into memory and the cache. No value
// means it could not be asked or has no row, which differs from an empty object, meaning the row
// exists but holds nothing usable.
QCoro::Task<std::optional<Json>> SettingsService::fetchRemoteOnboarding() {
    const auto uid = userId();
    if (!uid || uid->isEmpty() || !repo_ || !online()) co_return std::nullopt;
    std::exception_ptr failure;
    std::optional<Json> result;
    try {
        const auto row = co_await repo_->fetchRow(*uid);
        if (row) {
            result = onboardingObjectOf(row->value("onboarding", Json(nullptr)));
            setKey("onboarding", *result);
            emit changed();
            // Only the onboarding value came from the backend here, so the cache keeps its sync
            // mark and other unsent changes are not taken for sent.
            detach(saveToCacheKeepingSyncState(), this, QStringLiteral("SettingsService"));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        debugLog(QStringLiteral("[SettingsService] ⚠️ fetchRemoteOnboarding error: %1").arg(errorText(failure)));
        co_return std::nullopt;
    }
    co_return result;
}

QCoro::Task<void> SettingsService::mergeOnboarding(Json patch) {
    // Two merges in flight could land their answers in either order and the
    // older one would overwrite the newer state here.
    // Runs detached too: the service can be replaced (sign-out, reset) at every wait.
    const LifeGuard alive(this);
    auto waitTurn = onboardingTurns_.next();
    const auto turn = co_await waitTurn;
    if (!alive) co_return;
    const auto uid = userId();
    if (uid && !uid->isEmpty() && repo_ && online()) {
        // Holds off cache rows from the watch until the merged value is in memory and in the
        // cache. Every path on which the service survives has to lower the counter again, or later
        // cache changes would be ignored for good.
        ++writing_;
        std::exception_ptr failure;
        bool done = false;
        try {
            const auto repo = repo_;
            const auto merged = co_await repo->mergeOnboardingRemote(*uid, patch);
            if (!alive) co_return;
            if (merged) {
                setKey("onboarding", *merged);
                emit changed();
                co_await saveToCacheKeepingSyncState();
                if (!alive) co_return;
                done = true;
            }
        } catch (...) {
            failure = std::current_exception();
        }
        if (!alive) co_return;
        // Lowered before the fallback below, because writeKeys counts its own write.
        --writing_;
        if (done) co_return;
        if (failure)
            debugLog(QStringLiteral("[SettingsService] ⚠️ mergeOnboarding fallback (plain write): %1")
                         .arg(errorText(failure)));
    }
    // Reached when offline, when the merge failed or when it gave no answer. The patch is laid
    // over the local state key by key: {"_info_sheets": {"silenced": true}} replaces
    // "_info_sheets" and leaves "setup" as it was. Inside a replaced key nothing is merged.
    co_await updateSetting(QStringLiteral("onboarding"), mergeTopLevel(onboardingState(), patch));
}

// ---------------------------------------------------------------- unsent keys

QStringList SettingsService::unsentKeys(const QString& uid) const {
    // Kept per user in the device preferences, so the list survives a restart and a logout, and
    // one user's offline changes are not sent for another. writeKeys fills it and
    // refreshSettingsFromRemote empties it.
    return preferences()->value(QStringLiteral("settings_unsent_keys_") + uid).toStringList();
}

void SettingsService::setUnsentKeys(const QString& uid, const QStringList& keys) {
    const QString name = QStringLiteral("settings_unsent_keys_") + uid;
    if (keys.isEmpty())
        preferences()->remove(name);
    else
        preferences()->setValue(name, keys);
}

// ---------------------------------------------------------------- notice flags

const QStringList& SettingsService::noticeFlagNames() {
    // Each name is also the key of its device preference, so renaming one loses the stored answer.
    static const QStringList names = {"ai_scan_disclaimer_shown", "fiscal_notice_acked",   "pos_skip_receipt_screen",
                                      "pos_drawer_with_receipt",  "pos_drawer_after_card", "vehicle_db_notice_acked"};
    return names;
}

void SettingsService::loadNoticeFlags() {
    QSettings* prefs = preferences();
    for (const auto& name : noticeFlagNames()) noticeFlags_[name] = prefs->value(name, false).toBool();
}

void SettingsService::loadSilencedInfoSheets() {
    QSettings* prefs = preferences();
    // Emptied first, so a sheet whose preference has been removed does not stay silenced in
    // memory.
    silencedSheets_.clear();
    for (const auto& id : infoSheetIds())
        if (prefs->value(infoSheetSilencedKey(id), false).toBool()) silencedSheets_.insert(id);
}

bool SettingsService::labelDisclaimerShown() const {
    return preferences()->value(QStringLiteral("label_printer_disclaimer_shown"), false).toBool();
}

void SettingsService::markLabelDisclaimerShown() {
    preferences()->setValue(QStringLiteral("label_printer_disclaimer_shown"), true);
}

bool SettingsService::noticeFlag(const QString& name) const { return noticeFlags_.value(name, false); }

void SettingsService::setNoticeFlag(const QString& name, bool value) {
    // Memory and preference are set together, because noticeFlag() reads only the copy in memory
    // and loadNoticeFlags() only the preference.
    noticeFlags_[name] = value;
    preferences()->setValue(name, value);
}

QCoro::Task<void> SettingsService::acknowledgeNotice(QString flag) {
    setNoticeFlag(flag, true);
    // Writes the preferences out at once instead of at some later moment, so the acknowledgement
    // is kept even if the app ends soon after.
    preferences()->sync();
    co_return;
}

QCoro::Task<void> SettingsService::acknowledgeVehicleDbNotice() {
    return acknowledgeNotice(QStringLiteral("vehicle_db_notice_acked"));
}

bool SettingsService::infoSheetsSilenced() const {
    const Json onboarding = onboardingState();
    // A decision stored in the account wins over this device: with "silenced" false there, the
    // answer is false even if a sheet was silenced here. Without a boolean there, one silenced
    // sheet on the device is enough for true.
    if (const auto it = onboarding.find("_info_sheets"); it != onboarding.end() && it->is_object()) {
        if (const auto flag = it->find("silenced"); flag != it->end() && flag->is_boolean()) return flag->get<bool>();
    }
    return !silencedSheets_.isEmpty();
}

QCoro::Task<void> SettingsService::silenceInfoSheet(QString key) {
    // The device keeps which sheet was silenced, while the account only gets a single mark for all
    // sheets. That mark makes infoSheetsSilenced() true on other devices too.
    silencedSheets_.insert(key);
    emit changed();
    preferences()->setValue(infoSheetSilencedKey(key), true);
    co_await setInfoSheetsSilenced(true);
}

QCoro::Task<void> SettingsService::setInfoSheetsSilenced(bool silenced) {
    std::exception_ptr failure;
    try {
        Json patch = Json::object();
        patch["_info_sheets"] = Json{{"silenced", silenced}};
        QCoro::Task<void> merge = mergeOnboarding(std::move(patch));
        co_await std::move(merge);
    } catch (...) {
        // Failing to store the mark is logged and not thrown: the device preferences already hold
        // the choice, and the caller has nothing to undo.
        failure = std::current_exception();
    }
    if (failure)
        debugLog(QStringLiteral("[SettingsService] ⚠️ bilgi ekranı kararı hesaba yazılamadı: %1")
                     .arg(errorText(failure)));
}

// ---------------------------------------------------------------- list settings

QStringList SettingsService::listSetting(const QString& key) const {
    const Json value = listValue(key);
    QStringList out;
    // Numbers are turned into text, so 20 becomes "20". Entries of other kinds are skipped, which
    // means the result can be shorter than the stored list.
    for (const auto& entry : value) {
        if (entry.is_string())
            out << QString::fromStdString(entry.get<std::string>());
        else if (entry.is_number())
            out << QString::fromStdString(entry.dump());
    }
    return out;
}

ChoiceLists SettingsService::choiceLists() const {
    ChoiceLists lists;
    lists.keyTypes = listSetting(QStringLiteral("key_types"));
    lists.immobilizerTypes = listSetting(QStringLiteral("immobilizer_types"));
    lists.propertyTypes = listSetting(QStringLiteral("property_types"));
    return lists;
}

SettingFeed::~SettingFeed() {
    // Does not emit closed(): that signal is for listeners whose feed the service ends, not for an
    // owner who drops it.
    if (!closed_) {
        if (connection_) QObject::disconnect(connection_);
        if (service_) std::erase(service_->feeds_, this);
    }
}

void SettingFeed::close() {
    if (closed_) return;
    // Set first, so a second call does nothing. The signal comes last, after the feed has left the
    // service's list, so a listener finds it fully detached.
    closed_ = true;
    if (connection_) QObject::disconnect(connection_);
    push_ = nullptr;
    if (service_) std::erase(service_->feeds_, this);
    emit closed();
}

std::unique_ptr<SettingFeed> SettingsService::addFeed(std::function<void()> push) {
    std::unique_ptr<SettingFeed> feed(new SettingFeed());
    feed->service_ = this;
    feed->push_ = std::move(push);
    SettingFeed* raw = feed.get();
    // The feed is the context object, so the connection ends when the feed is destroyed and the
    // raw pointer is not used after that.
    feed->connection_ = connect(this, &SettingsService::changed, raw, [raw] {
        if (raw->closed_ || !raw->push_) return;
        // A copy: the listener may drop its feed while being called.
        const auto push = raw->push_;
        push();
    });
    feeds_.push_back(raw);
    // The first value is delivered before the feed is returned, so the listener runs before its
    // caller holds the feed.
    raw->push_();
    return feed;
}

void SettingsService::closeFeeds() {
    // close() removes each feed from the list.
    const std::vector<SettingFeed*> open = feeds_;
    for (SettingFeed* feed : open) feed->close();
    feeds_.clear();
}

std::unique_ptr<SettingFeed> SettingsService::watchListSetting(const QString& key,
                                                               std::function<void(const QStringList&)> onList) {
    // Runs on every changed(), whichever setting caused it, so the listener can get the same list
    // repeatedly and should not take a call as proof of a change.
    return addFeed([this, key, onList = std::move(onList)] { onList(listSetting(key)); });
}

std::unique_ptr<SettingFeed> SettingsService::watchTaxRates(std::function<void(const std::vector<double>&)> onRates) {
    return addFeed([this, onRates = std::move(onRates)] { onRates(taxRates()); });
}

std::vector<InventoryCategory> SettingsService::inventoryStructure() const { return inventoryStructureOf(treeRow()); }

std::unique_ptr<SettingFeed>
SettingsService::watchInventoryStructure(std::function<void(const std::vector<InventoryCategory>&)> onTree) {
    return addFeed([this, onTree = std::move(onTree)] { onTree(inventoryStructure()); });
}

// ---------------------------------------------------------------- list operations

Json SettingsService::listValue(const QString& key) const {
    std::optional<Json> value = rawSetting(key);
    if (value && value->is_string()) {
        Json decoded = Json::parse(value->get<std::string>(), nullptr, false);
        value = decoded.is_discarded() ? Json(nullptr) : decoded;
    }
    // Not set and emptied are different: a missing, null or undecodable value gives the default
    // list, while a stored [] stays empty. A value that decodes to something other than a list
    // gives an empty list.
    if (!value || value->is_null()) {
        const Json& defaults = defaultUserSettings();
        const auto it = defaults.find(key.toStdString());
        if (it == defaults.end()) return Json::array();
        value = *it;
    }
    return value->is_array() ? *value : Json::array();
}

QCoro::Task<bool> SettingsService::addToListSetting(QString key, Json item) {
    Json list = listValue(key);
    // An entry equal to an existing one is refused without a write. True is returned only after
    // the write has succeeded, as a failure is thrown.
    if (std::find(list.begin(), list.end(), item) != list.end()) co_return false;
    list.push_back(item);
    // The full list is for memory and the cache; the single item lets the backend add it to its
    // own current list, which may hold entries this device has not seen.
    co_await updateSetting(key, std::move(list), item);
    co_return true;
}

QCoro::Task<void> SettingsService::removeFromListSetting(QString key, Json item) {
    Json list = listValue(key);
    // Takes out the first equal entry. The write goes ahead even when the local list has none,
    // because the backend's list may still hold the item.
    if (const auto it = std::find(list.begin(), list.end(), item); it != list.end()) list.erase(it);
    co_await updateSetting(key, std::move(list), std::nullopt, item);
}

QCoro::Task<void> SettingsService::saveListSetting(QString key, QStringList list) {
    Json value = Json::array();
    for (const QString& v : list) value.push_back(v.toStdString());
    // Passes no item, so the backend's list is replaced as a whole. Entries added elsewhere in the
    // meantime are not merged in.
    co_await updateSetting(key, std::move(value));
}

// Writes several keys as one unit. The optional function works the change out again from the
// backend's current row, so edits made elsewhere are not overwritten by values computed from an
// older local row.
QCoro::Task<void> SettingsService::updateFields(Json fields, std::function<TreeChange(const Json&)> remoteChange) {
    KeyWrite write;
    write.fields = std::move(fields);
    write.remoteChange = std::move(remoteChange);
    write.what = QStringLiteral("fields");
    auto writing = writeKeys(std::move(write));
    co_await std::move(writing);
}

// The common path of all setting writes. Memory is changed and announced at once, the cache is
// saved as unsent, then the change goes to the backend or, offline, to the queue. Success marks
// the cache synced; a failure puts memory and cache back and is thrown to the caller. Without a
// user or fields it returns quietly.
QCoro::Task<void> SettingsService::writeKeys(KeyWrite write) {
    const auto uid = userId();
    const Json& fields = write.fields;
    if (!uid || uid->isEmpty() || !fields.is_object() || fields.empty()) co_return;
    // The service can be replaced (sign-out, reset) while a write waits: nothing of it is
    // touched after that.
    const LifeGuard alive(this);
    // From here until the counter is lowered, onCacheRow ignores the cache watch, which would
    // otherwise feed back rows from the middle of this write.
    ++writing_;
    if (!settings_) setRow(Json::object(), false);
    std::vector<std::pair<std::string, std::optional<Json>>> previous;
    QStringList written;
    for (const auto& [k, v] : fields.items()) {
        const auto it = settings_->find(k);
        // The old value is copied before it is replaced. No value records that the key did not
        // exist, so the rollback erases it instead of leaving a null.
        previous.emplace_back(k, it == settings_->end() ? std::nullopt : std::optional<Json>(*it));
        setKey(k, v);
        written << QString::fromStdString(k);
    }
    emit changed();

    bool wasSynced = true;
    std::exception_ptr failure;
    try {
        if (deps_.cache) {
            // Read before the cache is overwritten, so a rollback can restore the mark. A row that
            // already had unsent changes must not come out of a failed write marked as synced.
            const auto before = co_await deps_.cache->rowForUser(*uid);
            if (!alive) co_return;
            wasSynced = !before || isSyncedRow(*before);
        }
        // Saved as unsent before the backend is asked. If the app ends during the request, the
        // change is still in the cache and marked as not sent.
        co_await saveToCache(false);
        if (!alive) co_return;
        if (!online() || !repo_) {
            if (const OfflineEnqueue& enqueue = enqueuer()) {
                QueuedOperation op{QStringLiteral("UPDATE"), QStringLiteral("user_settings"), *uid, *uid, fields};
                co_await enqueue(std::move(op));
                if (!alive) co_return;
            }
            // Offline, the write counts as done and is not rolled back. The keys are remembered,
            // without duplicates, so that the next refresh sends exactly these before it takes
            // over backend values.
            QStringList keys = unsentKeys(*uid);
            bool added = false;
            for (const QString& k : written)
                if (!keys.contains(k)) {
                    keys << k;
                    added = true;
                }
            if (added) setUnsentKeys(*uid, keys);
        } else {
            const auto repo = repo_;
            // What the backend holds after the write, where it differs from what was sent.
            std::optional<Json> stored;
            if (write.remoteChange) {
                // Built before it is awaited: this compiler destroys temporaries of a co_await twice.
                std::function<Json(const Json&)> fieldsOf = [change = write.remoteChange](const Json& row) {
                    // No change needed for the backend's row becomes an empty object, meaning
                    // there is nothing to write there.
                    return change(row).value_or(Json::object());
                };
                auto changing = repo->updateRowStaleSafe(*uid, std::move(fieldsOf));
                stored = co_await std::move(changing);
                if (!alive) co_return;
                // Without an answer from the merging write, the locally computed fields are sent
                // as they are.
                if (!stored) co_await repo->updateRemote(*uid, fields);
            } else if (write.addedItem || write.removedItem) {
                // Item writes come from updateSetting and carry a single key, so the first one is
                // the list in question.
                const QString key = written.first();
                const auto merged = co_await repo->updateListStaleSafe(*uid, key, write.addedItem, write.removedItem);
                if (!alive) co_return;
                if (merged) {
                    stored = Json::object();
                    (*stored)[key.toStdString()] = *merged;
                } else {
                    // Taken from memory now and not from the original fields, so a change to the
                    // same list made during the wait is included.
                    const Json whole = settings_->value(key.toStdString(), Json(nullptr));
                    co_await repo->updateColumn(*uid, key, whole);
                }
            } else if (written.size() == 1) {
                const QString key = written.first();
                const Json value = fields.begin().value();
                co_await repo->updateColumn(*uid, key, value);
            } else {
                co_await repo->updateRemote(*uid, fields);
            }
            if (!alive) co_return;
            if (stored) {
                // The backend's version replaces the local one, since its list may contain entries
                // from elsewhere. Null is skipped, so an answer without a value does not wipe what
                // was just written.
                for (const auto& [k, v] : fields.items())
                    if (const auto it = stored->find(k); it != stored->end() && !it->is_null()) setKey(k, *it);
                emit changed();
            }
            co_await saveToCache(true);
            if (!alive) co_return;
            QStringList keys = unsentKeys(*uid);
            bool removed = false;
            // removeAll has to run for every key, and |= makes sure of that: it does not stop
            // early once the result is true. Keys written by other offline changes stay in the
            // list.
            for (const QString& k : written) removed |= keys.removeAll(k) > 0;
            if (removed) setUnsentKeys(*uid, keys);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // With the service gone there is nothing left to roll back, but the caller still has to learn
    // that the write failed.
    if (!alive && failure) std::rethrow_exception(failure);
    if (!failure) {
        --writing_;
        co_return;
    }
    logFailure(QStringLiteral("❌ Error updating %1: ").arg(write.what), errorText(failure));
    // Puts each key back by itself, so other settings changed during the wait are kept.
    for (const auto& [k, v] : previous) {
        if (v)
            setKey(k, *v);
        else
            eraseKey(k);
    }
    emit changed();
    // The cache row goes back too, so the next settings push cannot send the
    // change the caller is told has failed.
    try {
        co_await saveToCache(wasSynced);
    } catch (const std::exception& e) {
        // A problem while restoring the cache does not hide the first one: the caller gets the
        // error of the write itself in either case.
        if (!alive) std::rethrow_exception(failure);
        debugLog(QStringLiteral("[SettingsService] ❌ Error restoring the settings cache after a failed update: %1")
                     .arg(QString::fromUtf8(e.what())));
    }
    if (alive) --writing_;
    // Reaches the direct callers of updateSetting and updateFields. Setters built on writeLogged()
    // turn it into false.
    std::rethrow_exception(failure);
}

// Collects only the two keys that describe the category tree, decoded when stored as text. A
// missing key is left out, while text that does not parse becomes null.
Json SettingsService::treeRow() const {
    Json row = Json::object();
    for (const char* key : {"inventory_structure", "inventory_structure_order"})
        if (const Json* v = findKey(settings_, key)) {
            Json value = *v;
            if (value.is_string()) {
                Json decoded = Json::parse(value.get<std::string>(), nullptr, false);
                value = decoded.is_discarded() ? Json(nullptr) : decoded;
            }
            row[key] = std::move(value);
        }
    return row;
}

// The function is applied twice: here to the local row, and again in writeKeys to the backend's
// row. It must therefore depend only on the row it is given and on values it captured by copy, and
// must not have side effects. No value from the first run means nothing to change, so false is
// returned without a write.
QCoro::Task<bool> SettingsService::changeTree(std::function<TreeChange(const Json&)> change) {
    const auto uid = userId();
    if (!uid || uid->isEmpty()) co_return false;
    TreeChange fields = change(treeRow());
    if (!fields) co_return false;
    auto writing = updateFields(std::move(*fields), std::move(change));
    co_await std::move(writing);
    co_return true;
}

QCoro::Task<bool> SettingsService::addInventoryCategory(QString key) {
    // The key is captured by copy because the function is called again after the backend has
    // answered. The same holds for the other tree methods below.
    std::function<TreeChange(const Json&)> change = [key](const Json& row) { return addCategoryChange(row, key); };
    auto write = changeTree(std::move(change));
    co_return co_await std::move(write);
}

QCoro::Task<bool> SettingsService::addInventorySubcategory(QString category, QString key) {
    std::function<TreeChange(const Json&)> change = [category, key](const Json& row) {
        return addSubcategoryChange(row, category, key);
    };
    auto write = changeTree(std::move(change));
    co_return co_await std::move(write);
}

QCoro::Task<void> SettingsService::removeInventoryCategory(QString key) {
    // The answer of changeTree is dropped, so a caller cannot tell a removal from a category that
    // needed no change; a failed write is still thrown.
    std::function<TreeChange(const Json&)> change = [key](const Json& row) { return removeCategoryChange(row, key); };
    auto write = changeTree(std::move(change));
    co_await std::move(write);
}

QCoro::Task<void> SettingsService::removeInventorySubcategory(QString category, QString key) {
    std::function<TreeChange(const Json&)> change = [category, key](const Json& row) {
        return removeSubcategoryChange(row, category, key);
    };
    auto write = changeTree(std::move(change));
    co_await std::move(write);
}

QCoro::Task<void> SettingsService::reorderInventoryCategories(QStringList keys) {
    // Carries the wanted order, not a finished tree, so the order is applied again to whatever
    // categories the backend's row holds.
    std::function<TreeChange(const Json&)> change = [keys](const Json& row) {
        return reorderCategoriesChange(row, keys);
    };
    auto write = changeTree(std::move(change));
    co_await std::move(write);
}

QCoro::Task<void> SettingsService::setInventorySubcategories(QString category, QStringList keys) {
    std::function<TreeChange(const Json&)> change = [category, keys](const Json& row) {
        return setSubcategoriesChange(row, category, keys);
    };
    auto write = changeTree(std::move(change));
    co_await std::move(write);
}

// ---------------------------------------------------------------- display name

QCoro::Task<void> SettingsService::mirrorDisplayName() {
    // One run at a time: sign-in, reconnecting and a name change can all start this, and a second
    // run during the first simply returns.
    if (!hasSignedInUser() || !online() || mirrorRunning_) co_return;
    const Json* stored = findKey(settings_, "full_name");
    if (!stored || !stored->is_string() || stored->get<std::string>().empty()) co_return;
    // Copied before the waits, because the pointer leads into the settings row, which may change
    // or be replaced meanwhile.
    const std::string name = stored->get<std::string>();
    BackendClient* c = repo_ ? repo_->client() : BackendClient::instance();
    if (!c) co_return;
    if (const auto user = c->currentUser()) {
        const auto it = user->userMetadata.find("full_name");
        // Nothing is sent when the metadata already has this name, so calling this on every
        // reconnect costs no request.
        if (it != user->userMetadata.end() && it->is_string() && it->get<std::string>() == name) co_return;
    }
    // Fixed before the first wait, so the profile update names the user the run started with, even
    // if someone else has signed in since.
    const QString uid = *userId();
    mirrorRunning_ = true;
    QPointer<SettingsService> self(this);
    std::exception_ptr failure;
    try {
        QCoro::Task<AuthUser> update = c->updateUser(Json{{"data", Json{{"full_name", name}}}});
        co_await std::move(update);
        if (self && self->repo_) {
            auto repo = self->repo_;
            co_await repo->updateProfileName(uid, QString::fromStdString(name));
        }
        if (self) emit self->changed();
        debugLog(QStringLiteral("[SettingsService] ✅ Görünen ad auth metadata + profiles mirror'ına yazıldı"));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        logFailure(QStringLiteral("⚠️ İsim mirror-sync başarısız (reconnect'te tekrar denenecek): "),
                   errorText(failure));
    // Reset after success and failure alike, so the next reconnect can try again. The guarded
    // pointer is tested because the service may have been replaced during the requests.
    if (self) self->mirrorRunning_ = false;
}

}  // namespace qw
