/*
 * Gives feature repositories their collaborators: an accessor answers with what Deps injected,
 * else with the process-wide instance, looked up again on each call and not cached here.
 * currentUserId, translator and searchSettings build on those accessors, so an injected client,
 * translation or clock reaches them too. The free functions at the end decode stored text columns
 * and turn unreadable input into an empty or fallback value.
 */
#include "features/feature_repo.h"

#include "backend/backend_client.h"
#include "backend/supabase_call.h"
#include "core/translations.h"
#include "settings/settings_service.h"

namespace qw {

FeatureRepo::FeatureRepo() = default;
FeatureRepo::FeatureRepo(Deps deps) : deps_(std::move(deps)) {}

BackendClient* FeatureRepo::client() const { return deps_.client ? deps_.client : BackendClient::instance(); }

AppDatabase& FeatureRepo::database() const { return deps_.database ? *deps_.database : AppDatabase::instance(); }

SettingsService& FeatureRepo::settings() const {
    return deps_.settings ? *deps_.settings : SettingsService::instance();
}

std::optional<QString> FeatureRepo::currentUserId() const { return currentUserIdOf(client()); }

QString FeatureRepo::tr(const QString& key) const {
    return deps_.translate ? deps_.translate(key) : qw::translate(key);
}

std::function<QString(const QString&)> FeatureRepo::translator() const {
    if (deps_.translate) return deps_.translate;
    return [](const QString& key) { return qw::translate(key); };
}

SearchSettings FeatureRepo::searchSettings() const {
    SearchSettings s;
    s.dayFirst = isDayFirstDateFormat(settings().dateFormat());
    s.translate = translator();
    // Without an injected clock the field keeps the default that SearchSettings gives it.
    if (deps_.now) s.now = deps_.now();
    return s;
}

}  // namespace qw

namespace qw {

// Parsing reports malformed text as discarded and does not throw. Elements that are not strings
// are kept as their JSON text: ["a", 1] gives "a" and "1".
QStringList textListFromJson(const std::optional<QString>& stored) {
    if (!stored || stored->trimmed().isEmpty()) return {};
    const Json v = Json::parse(stored->toStdString(), nullptr, false);
    if (v.is_discarded() || !v.is_array()) return {};
    QStringList out;
    for (const Json& e : v)
        out << (e.is_string() ? QString::fromStdString(e.get<std::string>()) : QString::fromStdString(e.dump()));
    return out;
}

std::optional<Instant> storedTime(const std::optional<QString>& stored) {
    if (!stored || stored->isEmpty()) return std::nullopt;
    return parseLocalDateTime(*stored);
}

// A missing or unreadable time becomes the current one, so callers that must tell the two apart
// need storedTime.
Instant storedTimeOrNow(const std::optional<QString>& stored) {
    if (auto t = storedTime(stored)) return *t;
    return Clock::now();
}

}  // namespace qw
