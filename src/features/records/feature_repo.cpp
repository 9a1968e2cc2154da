/*
 * Gives feature repositories their collaborators, each taken from Deps when set there and
 * otherwise from the process-wide instance or lookup, chosen again at each call. Two coroutines
 * build on these to link queued uploads and remove stored files, logging a failure instead of
 * passing it on. The free functions turn stored text columns into lists and times, where
 * unreadable text gives an empty or fallback value, and build the payload of a queued delete.
 */
#include "features/records/feature_repo.h"

#include "core/json.h"
#include "core/json_scan.h"

#include "backend/backend_client.h"
#include "backend/supabase_call.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/stored_file_name.h"
#include "core/translations.h"
#include "settings/settings_service.h"

#include "sync/backend_calls.h"

#include <QRegularExpression>
#include <QUrl>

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

// The result is a copy or a plain lambda and holds no pointer to this repository, so a list search
// may keep it longer than the repository lives.
std::function<QString(const QString&)> FeatureRepo::translator() const {
    if (deps_.translate) return deps_.translate;
    return [](const QString& key) { return qw::translate(key); };
}

SearchSettings FeatureRepo::searchSettings() const {
    SearchSettings s;
    s.dayFirst = isDayFirstDateFormat(settings().dateFormat());
    s.translate = translator();
    if (deps_.now) s.now = deps_.now();
    return s;
}

}  // namespace qw

namespace qw {

QCoro::Task<void> FeatureRepo::linkQueuedUpload(QString localPath, QString parentId, QString failureLog) const {
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:[/\\\\]"));
    const bool local =
        !localPath.isEmpty() && (localPath.startsWith(QLatin1Char('/')) || drive.match(localPath).hasMatch() ||
                                 localPath.contains(QLatin1String("Quillworth")));
    if (!local) co_return;
    try {
        // The empty parent_id condition keeps uploads that already have a record with that record,
        // and makes a repeated call change nothing.
        QCoro::Task<int> update = database().execute(
            QStringLiteral("UPDATE file_upload_queue SET parent_id = ? WHERE file_path_local = ? AND parent_id = ''"),
            {parentId, localPath});
        co_await std::move(update);
    } catch (...) {
        debugLog(failureLog + errorText(std::current_exception()));
    }
}

QCoro::Task<void> FeatureRepo::removeOwnedStorageObject(QString bucket, QString url, QString refusedLog,
                                                        QString failureLog) const {
    try {
        const std::optional<QString> object = ownedStorageObjectPath(url, bucket, currentUserId().value_or(QString()));
        if (!object) {
            // The bucket must be a whole segment of the decoded path: for bucket "files",
            // "/x/files/a.pdf" is logged and "/x/files-old/a.pdf" is passed over silently.
            if (QUrl(url).path(QUrl::FullyDecoded).split(QLatin1Char('/')).contains(bucket)) debugLog(refusedLog + url);
            co_return;
        }
        QCoro::Task<Json> removed =
            supabaseCall<Json>(backendcall::removeObjects(client(), bucket, QStringList{*object}));
        co_await std::move(removed);
    } catch (...) {
        debugLog(failureLog + errorText(std::current_exception()));
    }
}

Json deletePayload(Json urls, const char* historyTable, const char* historyColumn) {
    Json cleanup = Json::object();
    cleanup["table"] = historyTable;
    cleanup["column"] = historyColumn;
    Json payload = Json::object();
    // Anything but a list becomes an empty list, so storage_urls is an array in every payload.
    payload["storage_urls"] = urls.is_array() ? std::move(urls) : Json::array();
    payload["history_cleanup"] = cleanup;
    return payload;
}

namespace {

// A list of scalars read without building a tree; a list inside the list or a map in it is
// left to the library (needsTree).
struct TextListReader final : JsonEventSink {
    QStringList items;
    int depth = 0;
    bool needsTree = false;

    bool scalar(const JsonScalar& v) override {
        if (depth == 0) return false;
        // Scalars other than text keep their JSON spelling: 12 becomes "12" and true becomes
        // "true".
        items << (v.kind == JsonScalar::text ? v.s.toString() : QString::fromStdString(v.toJson().dump()));
        return true;
    }
    bool start(bool object) override {
        if (depth == 0 && !object) {
            depth = 1;
            return true;
        }
        // Inside the list (depth 1) a nested value asks for the tree; a map at the top (depth 0)
        // leaves the flag down, and textListFromJson then returns an empty list without parsing
        // again.
        needsTree = depth > 0;
        return false;
    }
    bool key(QStringView) override { return false; }
    bool end() override {
        --depth;
        return true;
    }
};

}  // namespace

QStringList textListFromJson(const std::optional<QString>& stored) {
    if (!stored || stored->trimmed().isEmpty()) return {};
    // Read on every row of the record lists: most lists hold texts only.
    TextListReader reader;
    if (readJsonText(*stored, reader)) return std::move(reader.items);
    if (!reader.needsTree) return {};
    // Parsing with exceptions off gives a discarded value for broken text. A nested element comes
    // out as its JSON text: ["a",["b",1]] gives "a" and "["b",1]".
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

Instant storedTimeOrNow(const std::optional<QString>& stored) {
    if (auto t = storedTime(stored)) return *t;
    return Clock::now();
}

}  // namespace qw
