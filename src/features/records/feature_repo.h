#pragma once
// What every feature repository reads: the signed-in user through its backend
// client, the local database, and the settings and language that shape a list
// search. Each part can be swapped so tests run without process-wide state.
#include "core/json_fwd.h"
#include "core/timestamps.h"
#include "data/app_database.h"
#include "data/queries/list_stream.h"
#include "data/queries/select_statement.h"

#include <QCoroTask>

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <optional>

namespace qw {

class BackendClient;
class SettingsService;

class FeatureRepo {
public:
    struct Deps {
        // The session of this client tells who is signed in; BackendClient::instance() when unset.
        BackendClient* client = nullptr;
        // AppDatabase::instance() when unset.
        AppDatabase* database = nullptr;
        // SettingsService::instance() when unset.
        SettingsService* settings = nullptr;
        // Translation lookup; qw::translate when unset.
        std::function<QString(const QString&)> translate;
        // Local "now" for date words; the clock when unset.
        std::function<QDateTime()> now;
    };

    FeatureRepo();
    explicit FeatureRepo(Deps deps);
    virtual ~FeatureRepo() = default;

    const Deps& deps() const { return deps_; }
    BackendClient* client() const;
    AppDatabase& database() const;
    SettingsService& settings() const;

    // The signed-in user's id, or none.
    std::optional<QString> currentUserId() const;
    QString tr(const QString& key) const;
    std::function<QString(const QString&)> translator() const;
    // Fixed when a list is created: the day-first reading of the user's date
    // format, the translation lookup and the clock.
    SearchSettings searchSettings() const;

    // Gives the queued uploads of a local file (a path on this device) the
    // record they belong to, once the record's id is known; any other text is
    // left alone. Never throws: a failure is logged after `failureLog`.
    QCoro::Task<void> linkQueuedUpload(QString localPath, QString parentId, QString failureLog) const;
    // Removes a stored object of the signed-in user's folder of `bucket`. A local path names no
    // object; a URL of another folder or bucket is left alone (logged after `refusedLog` when it
    // names this bucket). Never throws: a failure is logged after `failureLog`.
    QCoro::Task<void> removeOwnedStorageObject(QString bucket, QString url, QString refusedLog,
                                               QString failureLog) const;

    // One record live: the row of Table with this id unless it is deleted, as a
    // list of none or one, read again after every change of the table (no
    // debounce of its own). While someone is signed in only that user's row
    // counts: rows of an account signed out earlier stay on disk and must never
    // reach a screen. Signed out, the id alone decides.
    template <class Table, class F>
    auto watchRecordById(QString id, F toModel) const
        -> ListStream<std::decay_t<std::invoke_result_t<F&, const typename Table::Data&>>> {
        using Row = typename Table::Data;
        const QString table = Table::Schema::spec().sqlName;
        const std::optional<QString> userId = currentUserId();
        std::function<std::vector<Row>(SqlConnection&)> reader =
            [sql = QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE id = ? AND deleted_at IS NULL") +
                   (userId ? QStringLiteral(" AND user_id = ?") : QString()),
             id = std::move(id), userId](SqlConnection& c) {
                SqlParams params{id};
                if (userId) params.push_back(*userId);
                return Table::query(c, sql, params);
            };
        return liveList<Row>(database(), {table}, std::move(reader), std::chrono::milliseconds(0))
            .map(std::move(toModel));
    }

private:
    Deps deps_;
};

}  // namespace qw

namespace qw {

// A stored JSON list of texts: each element's text form; empty, unreadable or
// non-list JSON gives an empty list.
QStringList textListFromJson(const std::optional<QString>& stored);
// The payload of a queued DELETE of a record: its stored files to remove
// (`urls`, a JSON list of texts) and the history table rows that go with it.
Json deletePayload(Json urls, const char* historyTable, const char* historyColumn);
// A stored timestamp read as local time; none when empty or unreadable.
std::optional<Instant> storedTime(const std::optional<QString>& stored);
// created_at: the current time when empty or unreadable.
Instant storedTimeOrNow(const std::optional<QString>& stored);

}  // namespace qw
