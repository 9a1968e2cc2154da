/*
 * Keeps one realtime channel open for the signed-in user and applies the row changes it delivers
 * to the local database. Channel statuses drive the connection: errors and timeouts schedule a
 * retry with growing delays, a watchdog rebuilds a channel that died quietly, and a join after
 * such a gap starts a catch-up sync. Each row event goes to handleRealtimeEvent, which deletes the
 * row, hands it to the settings code or passes it to upsertRemoteRow. That method checks the owner
 * and the local copy, checks the local copy again in the same database job as the write, and then
 * may raise a notification. channel_ identifies the current channel, and statuses from a replaced
 * one are ignored by comparing with it.
 */
#include "sync/realtime_feed.h"

#include "core/json.h"

#include "backend/backend_client.h"
#include "backend/supabase_call.h"
#include "core/errors.h"
#include "core/log.h"
#include "data/app_database.h"
#include "data/sql_connection.h"
#include "data/sync_dao.h"
#include "sync/encrypt_service.h"
#include "sync/initial_sync.h"
#include "sync/remote_row_mapping.h"
#include "sync/settings_row_sync.h"
#include "sync/synced_tables.h"

#include <cmath>

namespace qw {

namespace {

void engineLog(const QString& line) { debugLog(QStringLiteral("[SyncEngine] ") + line); }

// A missing or null value gives an empty text, and so does a row that is not an object. Other
// types come back as their JSON text, so an id sent as the number 42 reads "42".
QString feedText(const Json& row, const char* key) {
    const auto it = row.find(key);
    if (it == row.end() || it->is_null()) return {};
    return it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString::fromStdString(it->dump());
}

// Reads a count leniently: 7.9 gives 7 and " 12 " gives 12, while "7.5", a boolean, null or a
// missing key gives 0. A caller cannot tell a real 0 from an unreadable value.
qint64 wholeOf(const Json& row, const char* key) {
    const auto it = row.find(key);
    if (it == row.end() || it->is_null()) return 0;
    if (it->is_number_integer()) return it->get<qint64>();
    if (it->is_number()) return qint64(std::trunc(it->get<double>()));
    if (it->is_string()) {
        bool ok = false;
        const qint64 v = QString::fromStdString(it->get<std::string>()).trimmed().toLongLong(&ok);
        return ok ? v : 0;
    }
    return 0;
}

// Arrays and objects have no column type of their own and are stored as their JSON text.
SqlValue bindRemoteValue(const Json& v) {
    if (v.is_null()) return SqlValue();
    if (v.is_boolean()) return v.get<bool>();
    if (v.is_number_integer()) return v.get<qint64>();
    if (v.is_number_unsigned()) return qint64(v.get<quint64>());
    if (v.is_number_float()) return v.get<double>();
    if (v.is_string()) return QString::fromStdString(v.get<std::string>());
    return QString::fromStdString(v.dump());
}

}  // namespace

RealtimeFeed::RealtimeFeed(QObject* parent) : QObject(parent) {}

RealtimeFeed::~RealtimeFeed() {
    // The timers' callbacks capture this object, so they are destroyed before the members they
    // use.
    pendingTimers_.clear();
    // The channel's listeners call back into this object: the channel goes with it.
    if (channel_) dropChannel(QStringLiteral("Realtime: channel close failed: "));
}

std::chrono::seconds RealtimeFeed::reconnectDelay(int retryCount) {
    // The index is clamped, so the first failure waits 5 s, the fourth 60 s, and the fifth and
    // later ones 120 s.
    static const int delays[] = {5, 15, 30, 60, 120};
    return std::chrono::seconds(delays[std::clamp(retryCount, 0, 4)]);
}

const QStringList& RealtimeFeed::channelTables() {
    static const QStringList t = {"clients",
                                  "vehicles",
                                  "properties",
                                  "jobs",
                                  "invoices",
                                  "expenses",
                                  "inventory",
                                  "inbound_orders",
                                  "vault",
                                  "form_links",
                                  "form_submissions",
                                  "todos",
                                  "user_settings",
                                  "client_history",
                                  "vehicle_history",
                                  "property_history",
                                  "job_history",
                                  "inventory_history",
                                  "invoice_history",
                                  "expense_history",
                                  "vault_history",
                                  "inbound_order_history",
                                  "job_payments",
                                  "payment_connections"};
    return t;
}

const QStringList& RealtimeFeed::writableTables() {
    // user_settings is left out because its row is applied by settingsrowsync. The names in this
    // list are joined into SQL text, so a table has to be checked against it before a statement is
    // built.
    static const QStringList t = [] {
        QStringList out = channelTables();
        out.removeAll(QStringLiteral("user_settings"));
        return out;
    }();
    return t;
}

// The pull's watermark column also decides here how new a local row is, so both ways into the
// database judge by the same column.
QString RealtimeFeed::freshnessColumn(const QString& table) { return InitialSync::watermarkColumn(table); }

AppDatabase& RealtimeFeed::db() const { return db_ ? *db_ : AppDatabase::instance(); }

// May be null when no client is set and no process-wide one exists; callers have to test for it.
BackendClient* RealtimeFeed::backend() const { return client_ ? client_ : BackendClient::instance(); }

std::optional<QString> RealtimeFeed::signedInUser() const {
    const BackendClient* c = backend();
    return c ? currentUserIdOf(c) : std::nullopt;
}

// ---------------------------------------------------------------------------
// Channel life

void RealtimeFeed::subscribeRealtime() {
    // A channel that is already held makes this a no-op even if it is dead, so whoever wants a new
    // one calls dropChannel first.
    const std::optional<QString> user = signedInUser();
    if (!user || channel_) return;
    try {
        BackendClient* c = backend();
        const QString name = QStringLiteral("quillworth_sync_") + *user;
        RealtimeChannel* ch = c->realtime().channel(name);
        const QString filter = QStringLiteral("user_id=eq.") + *user;
        // The listeners are attached before subscribe(), so a joined channel already has a handler
        // for each table. The task that handleRealtimeEvent returns is not awaited, so handling of
        // two events can overlap at its suspension points.
        for (const QString& table : channelTables()) {
            ch->onPostgresChanges(QStringLiteral("*"), table, filter, [this, table](const RealtimeRowChange& change) {
                handleRealtimeEvent(table, change);
            });
        }
        // Set before subscribe(), because onRealtimeStatus ignores a channel that is not channel_;
        // a status reported from inside subscribe() would otherwise be lost.
        channel_ = ch;
        joined_ = false;
        // Starts the grace period in which the watchdog leaves a channel that has not joined yet
        // alone.
        subscribedAt_ = Clock::nowUtc();
        // The callback remembers which channel it belongs to. The guarded pointer turns null when
        // that channel is destroyed, and onRealtimeStatus then drops the late status.
        QPointer<RealtimeChannel> bound(ch);
        ch->subscribe([this, bound](RealtimeStatus status, const QString&) { onRealtimeStatus(bound, status); });
        // "subscribed" is logged when the server answers the join, not here.
        engineLog(QStringLiteral("Realtime subscribing on ") + name);
    } catch (const std::exception& e) {
        engineLog(QStringLiteral("Realtime subscribe failed: ") + errorText(e));
        // With channel_ empty again, the next attempt gets past the early return at the top.
        channel_ = nullptr;
        joined_ = false;
    }
}

void RealtimeFeed::dropChannel(const QString& closeFailurePrefix) {
    // channel_ is cleared before the channel is removed. A status that the removal itself triggers
    // then no longer matches and cannot schedule a retry or change the state.
    QPointer<RealtimeChannel> old = channel_;
    channel_ = nullptr;
    joined_ = false;
    if (!old) return;
    try {
        if (BackendClient* c = backend()) c->realtime().removeChannel(old);
    } catch (const std::exception& e) {
        engineLog(closeFailurePrefix + errorText(e));
    }
}

void RealtimeFeed::stop() {
    // Timers go first so that no retry can open a channel again after the stop.
    for (auto& t : pendingTimers_) t->stop();
    pendingTimers_.clear();
    dropChannel(QStringLiteral("Realtime stop: channel close failed: "));
    // Until a later channel joins, the watchdog and the refresh on resume both stay idle. Clearing
    // the retry state as well makes that next join count as a first one, with no catch-up.
    ready_ = false;
    retryCount_ = 0;
    retryPending_ = false;
    reconnectPending_ = false;
    subscribedAt_.reset();
}

void RealtimeFeed::onRealtimeStatus(RealtimeChannel* channel, RealtimeStatus status) {
    // A replaced channel can still report late; acting on its error would tear down the healthy
    // channel that took its place.
    if (!channel || channel != channel_) {
        engineLog(QStringLiteral("Realtime bayat callback yoksayıldı (") + realtimeStatusName(status) +
                  QLatin1Char(')'));
        return;
    }
    switch (status) {
    case RealtimeStatus::subscribed:
        engineLog(QStringLiteral("Realtime subscribed on ") + channel->name());
        joined_ = true;
        ready_ = true;
        // Changes made while no channel was joined were not delivered, so a join after a failure
        // or a watchdog repair asks for a catch-up. An ordinary first join does not. Both marks
        // are reset only after this test.
        if (retryCount_ > 0 || reconnectPending_) {
            engineLog(QStringLiteral("Realtime reconnected, triggering catch-up sync with reconciliation"));
            if (catchUp_) catchUp_();
        }
        reconnectPending_ = false;
        retryCount_ = 0;
        break;
    case RealtimeStatus::channelError:
    case RealtimeStatus::timedOut: {
        // Taken before the counter goes up: the first failure waits for reconnectDelay(0), 5 s,
        // and is logged as retry #1; the second waits 15 s.
        const std::chrono::seconds delay = reconnectDelay(retryCount_);
        ++retryCount_;
        engineLog(QStringLiteral("Realtime channel ") + realtimeStatusName(status) + QStringLiteral(", retry #") +
                  QString::number(retryCount_) + QStringLiteral(" in ") + QString::number(delay.count()) +
                  QStringLiteral("s"));
        // The failed channel has to go now, since subscribeRealtime does nothing while one is
        // held.
        dropChannel(QStringLiteral("Realtime retry: channel close failed: "));
        // Keeps the watchdog and the refresh on resume from opening a channel while this retry is
        // waiting.
        retryPending_ = true;
        std::unique_ptr<Timer> timer = timers_->create();
        timer->start(delay, [this] { onRealtimeRetryTimer(); });
        // The list owns the timer; without it the timer would be destroyed at the end of this
        // block and would not fire.
        pendingTimers_.push_back(std::move(timer));
        break;
    }
    case RealtimeStatus::closed:
        engineLog(QStringLiteral("Realtime channel closed — bekçi onaracak"));
        // The channel stays in channel_ and no timer is started. The watchdog sees joined_ false
        // and replaces the channel at a later tick.
        joined_ = false;
        break;
    }
}

void RealtimeFeed::onRealtimeRetryTimer() {
    // Cleared even if no subscribe follows, so that a retry falling into an offline spell does not
    // block the watchdog for good.
    retryPending_ = false;
    std::erase_if(pendingTimers_, [](const std::unique_ptr<Timer>& t) { return !t->isActive(); });
    // A hook that was not set counts as a yes, so the feed also works without them.
    const bool initialised = !initialised_ || initialised_();
    const bool online = !online_ || online_();
    if (initialised && online) subscribeRealtime();
}

void RealtimeFeed::realtimeWatchdogTick() {
    // ready_ means that a channel has joined since the last stop(), so the first connection is not
    // the watchdog's business. A pending retry or a running sync also makes it wait for a later
    // tick.
    if ((initialised_ && !initialised_()) || !ready_ || retryPending_ || (syncRunning_ && syncRunning_())) return;
    if (!signedInUser()) return;
    if ((foreground_ && !foreground_()) || (online_ && !online_())) return;
    const BackendClient* c = backend();
    const bool socketOpen = c && const_cast<BackendClient*>(c)->realtime().isConnected();
    const bool hasChannel = bool(channel_);
    // All three are needed: a channel can still count as joined although the socket beneath it has
    // closed.
    if (hasChannel && joined_ && socketOpen) return;
    // A recently created channel gets time to finish joining. The time runs from the subscribe, so
    // a channel that joined long ago and then died gets no further delay, and neither does a
    // missing channel.
    if (hasChannel && subscribedAt_ && Clock::nowUtc() - *subscribedAt_ < std::chrono::microseconds(kWatchdogGrace))
        return;
    // Has to be set before subscribing, so that the coming join starts the catch-up sync for the
    // changes missed meanwhile.
    reconnectPending_ = true;
    auto flag = [](bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); };
    engineLog(QStringLiteral("Realtime bekçi: kanal ölü (channel=") + flag(hasChannel) + QStringLiteral(", joined=") +
              flag(joined_) + QStringLiteral(", socket=") + flag(socketOpen) +
              QStringLiteral(") — yeniden bağlanılıyor"));
    dropChannel(QStringLiteral("bekçi: eski kanal kapatılamadı: "));
    subscribeRealtime();
}

void RealtimeFeed::refreshRealtimeOnResume() {
    // Replaces the channel without asking whether it still looks joined. Unlike the watchdog it
    // does not set reconnectPending_, so the new join alone starts no catch-up.
    if ((initialised_ && !initialised_()) || !ready_) return;
    if (!signedInUser() || (online_ && !online_()) || retryPending_) return;
    dropChannel(QStringLiteral("dönüş tazeleme: eski kanal kapatılamadı: "));
    engineLog(QStringLiteral("dönüşte realtime kanalı tazeleniyor"));
    subscribeRealtime();
}

// ---------------------------------------------------------------------------
// Row changes

QCoro::Task<std::optional<qint64>> RealtimeFeed::readLocalQuantity(Json row) {
    // No id, no local row, a null quantity and a failed query all give nothing, and
    // notifyFromRemoteRow then reports no low stock.
    const QString id = feedText(row, "id");
    if (id.isEmpty()) co_return std::nullopt;
    try {
        QCoro::Task<SqlResult> q = db().select(QStringLiteral("SELECT quantity FROM inventory WHERE id = ?"), {id});
        const SqlResult r = co_await std::move(q);
        if (r.isEmpty() || r.at(0, 0).isNull()) co_return std::nullopt;
        co_return r.at(0, 0).toInteger();
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

QCoro::Task<void> RealtimeFeed::handleRealtimeEvent(QString table, RealtimeRowChange change) {
    try {
        engineLog(QStringLiteral("Realtime ") + change.eventType + QStringLiteral(" on ") + table);
        const std::optional<QString> user = signedInUser();
        // Settings leave here for every event type: a non-empty new record is applied, while a
        // delete without one changes nothing.
        if (table == QLatin1String("user_settings")) {
            if (change.newRecord.is_object() && !change.newRecord.empty()) {
                QCoro::Task<void> apply =
                    settingsrowsync::applyRemoteUserSettings(db(), user.value_or(QString()), change.newRecord);
                co_await std::move(apply);
            }
            co_return;
        }
        if (change.eventType == QLatin1String("DELETE")) {
            // The old record is where a delete normally carries the id; the new record is only a
            // fallback.
            QString id = feedText(change.oldRecord, "id");
            if (id.isEmpty()) id = feedText(change.newRecord, "id");
            if (id.isEmpty() || !writableTables().contains(table)) {
                engineLog(QStringLiteral("Realtime: DELETE on ") + table + QStringLiteral(" but no id in payload"));
                co_return;
            }
            // Postgres may send only the key columns of a deleted row, so a missing owner is let
            // through here. The statement's `user_id = ?` still keeps it from removing another
            // user's row.
            const QString owner = feedText(change.oldRecord, "user_id");
            if (!user || (!owner.isEmpty() && owner != *user)) {
                engineLog(QStringLiteral("Realtime: DELETE on ") + table + QStringLiteral(" of another user ignored"));
                co_return;
            }
            // Only the signed-in user's row: the channel filter alone is no check.
            // Its history goes with it, in the same worker call.
            // The record's history goes with it, its queued history rows too (never pushed).
            QCoro::Task<int> del = db().run([table, id, owner = *user](SqlConnection& c) {
                c.execute(QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE id = ? AND user_id = ?"),
                          {id, owner});
                return deleteHistoryOfGoneRecords(c, table, {id});
            });
            // A positive result from the history cleanup means that the queue has to be announced
            // as changed too, so that its readers look again.
            if (co_await std::move(del) > 0) db().notifyTablesUpdated({QStringLiteral("sync_queue")});
            engineLog(QStringLiteral("Realtime: deleted ") + table + QLatin1Char('/') + id +
                      QStringLiteral(" locally"));
            co_return;
        }
        if ((change.eventType == QLatin1String("INSERT") || change.eventType == QLatin1String("UPDATE")) &&
            change.newRecord.is_object() && !change.newRecord.empty()) {
            // Must be read before the upsert replaces the stored quantity; otherwise a drop below
            // the critical level could not be recognised.
            std::optional<qint64> previous;
            if (table == QLatin1String("inventory")) {
                QCoro::Task<std::optional<qint64>> q = readLocalQuantity(change.newRecord);
                previous = co_await std::move(q);
            }
            QCoro::Task<void> up = upsertRemoteRow(table, change.newRecord, false, change.eventType, previous);
            co_await std::move(up);
        }
    } catch (const std::exception& e) {
        // The channel's listener does not await this task, so an exception has to end here as a
        // log line.
        engineLog(QStringLiteral("Realtime event error on ") + table + QStringLiteral(": ") + errorText(e));
    }
}

QCoro::Task<void> RealtimeFeed::upsertRemoteRow(QString table, Json row, bool force, std::optional<QString> event,
                                                std::optional<qint64> previousQuantity) {
    // The table name is joined into the SQL below, so only names from the fixed list may pass.
    if (!writableTables().contains(table)) {
        engineLog(QStringLiteral("Realtime upsert rejected invalid table: ") + table);
        co_return;
    }
    try {
        if (!row.is_object()) throw std::invalid_argument("remote row is not an object");
        const std::optional<QString> user = signedInUser();
        const QString owner = feedText(row, "user_id");
        // A row without an owner is refused as well, because an empty text does not equal the
        // user's id.
        if (!user || owner != *user) {
            engineLog(QStringLiteral("Realtime: refused ") + table + QLatin1Char('/') + feedText(row, "id") +
                      QStringLiteral(" (not the signed-in user's row)"));
            co_return;
        }
        // Done before anything is compared or stored, so both the time check and the written
        // columns use the local text form of instants.
        row = normaliseRemoteInstants(row);
        const QString id = feedText(row, "id");
        const bool history = table.endsWith(QLatin1String("_history"));
        const QString timeColumn = freshnessColumn(table);
        QString remoteTime = feedText(row, "submitted_at");
        if (remoteTime.isEmpty()) remoteTime = feedText(row, "updated_at");
        // Why the local copy stays (an empty text: it is as new or newer), or none. Asked again in
        // the write's own job: a local edit made while this row waited must not be overwritten.
        const bool guarded = !force && !id.isEmpty();
        // The job captures copies, because it runs apart from this coroutine and is used twice.
        // Nothing means that the remote row may be written; a text means that the local one stays,
        // and a text that is not empty is logged.
        auto keptBecause = [table, id, timeColumn, history, remoteTime](SqlConnection& c) -> std::optional<QString> {
            const SqlResult local = c.select(QStringLiteral("SELECT is_synced, ") + timeColumn +
                                                 (history ? QString() : QStringLiteral(", deleted_at")) +
                                                 QStringLiteral(" FROM ") + table + QStringLiteral(" WHERE id = ?"),
                                             {id});
            // No local row: there is nothing to protect, and the write becomes a plain insert.
            if (local.isEmpty()) return std::nullopt;
            if (!history && !local.at(0, 2).isNull())
                return QStringLiteral("Realtime: protected tombstoned local ") + table + QLatin1Char('/') + id +
                       QStringLiteral(" (deleted_at set)");
            // Unsent local work wins whatever the times say, so this comes before they are
            // compared.
            if (local.at(0, 0).toInteger() != 1)
                return QStringLiteral("Realtime: protected unsynced local ") + table + QLatin1Char('/') + id +
                       QStringLiteral(" (is_synced=0)");
            // Compared as instants: "+00:00" and "Z" forms of one moment are equal.
            const std::optional<Instant> localAt = parseUtcDateTime(local.at(0, 1).toText());
            const std::optional<Instant> remoteAt = parseUtcDateTime(remoteTime);
            // Equal instants keep the local row, so a change that has already been stored is not
            // written again. If either time is missing or cannot be read, the comparison is
            // skipped and the remote row goes in.
            if (localAt && remoteAt && *localAt >= *remoteAt) return QString();
            return std::nullopt;
        };
        // This early question spares the work below for rows that would be refused anyway; the one
        // inside the write is the one that counts.
        if (guarded) {
            QCoro::Task<std::optional<QString>> asking = db().run(keptBecause);
            if (const std::optional<QString> kept = co_await std::move(asking)) {
                if (!kept->isEmpty()) engineLog(*kept);
                co_return;
            }
        }
        Json copy = row;
        // The statement adds is_synced itself, and a remote key of that name would put the column
        // in it twice.
        copy.erase("is_synced");
        deriveSearchName(table, copy);
        if (table == QLatin1String("inventory") && !id.isEmpty()) {
            SyncDao& store = db().dao<SyncDao>();
            // While stock movements of this item wait to be sent, the server's quantity and cost
            // do not contain them yet. Without these two keys the statement leaves the local
            // values as they are.
            QCoro::Task<bool> waiting = store.hasStockMovesToSend(id);
            if (co_await std::move(waiting)) {
                copy.erase("quantity");
                copy.erase("cost_price");
            }
        }
        if (table == QLatin1String("job_payments") && (!copy.contains("job_id") || copy["job_id"].is_null()))
            copy["job_id"] = "";
        if (table == QLatin1String("vault")) {
            bool held = false;
            // Comes before the values are collected, so secrets reach the statement encrypted. If
            // they cannot be, the whole row is held back and nothing of it is stored.
            copy = encryptVaultSecrets(copy, &held);
            if (held) {
                engineLog(QStringLiteral("Realtime: vault/") + id +
                          QStringLiteral(" held back until its secrets can be encrypted"));
                co_return;
            }
        }
        TableBase* local = db().tableBySqlName(table);
        QStringList known;
        if (local)
            for (const TableColumn& c : local->columns()) known << c.name();
        QStringList columns;
        SqlParams values;
        bool drifted = false;
        for (auto it = copy.begin(); it != copy.end(); ++it) {
            const QString key = QString::fromStdString(it.key());
            // Column names come from the remote row's keys and are joined into the SQL text, so
            // they have to pass this test; the values are bound as parameters.
            if (!SchemaDrift::isSafeColumnName(key)) continue;
            // A column the local table lacks would make the whole statement fail. It is skipped,
            // and unless its key is on the ignored list the table is reported once after the loop.
            if (local && !known.contains(key)) {
                if (!SchemaDrift::isIgnoredKey(key)) drifted = true;
                continue;
            }
            columns << key;
            values.push_back(bindRemoteValue(it.value()));
        }
        if (drifted) drift_.onSchemaDrift(table);
        if (columns.isEmpty()) co_return;
        // Present columns only: local-only columns (a cached PDF path) survive.
        QStringList marks, sets;
        for (const QString& c : columns) {
            marks << QStringLiteral("?");
            // id decides the conflict and is not updated. The is_synced entry added below keeps
            // the SET list from being empty even when id is the only column.
            if (c != QLatin1String("id")) sets << c + QStringLiteral(" = excluded.") + c;
        }
        sets << QStringLiteral("is_synced = 1");
        // For clients with the columns id and name this gives INSERT INTO clients (id, name,
        // is_synced) VALUES (?, ?, 1) ON CONFLICT(id) DO UPDATE SET name = excluded.name,
        // is_synced = 1.
        const QString sql = QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + columns.join(", ") +
                            QStringLiteral(", is_synced) VALUES (") + marks.join(", ") +
                            QStringLiteral(", 1) ON CONFLICT(id) DO UPDATE SET ") + sets.join(", ");
        // Runs in the gap between the first check and the write, where a local edit can slip in;
        // the check inside the job has to catch such an edit.
        if (beforeRowWrite_) beforeRowWrite_();
        // The check and the write share one job on the same connection, and values is moved into
        // it, so it must not be used afterwards.
        QCoro::Task<std::optional<QString>> write = db().run(
            [guarded, keptBecause, sql, values = std::move(values)](SqlConnection& c) -> std::optional<QString> {
                if (guarded)
                    if (std::optional<QString> kept = keptBecause(c)) return kept;
                c.execute(sql, values);
                return std::nullopt;
            });
        if (const std::optional<QString> kept = co_await std::move(write)) {
            if (!kept->isEmpty()) engineLog(*kept);
            co_return;
        }
        engineLog(QStringLiteral("Realtime: upserted ") + table + QLatin1Char('/') + id);
        // Reached only when the row was really written, so a refused or held row raises no
        // notification. Callers that pass no event get none either.
        if (event) notifyFromRemoteRow(table, copy, *event, previousQuantity);
    } catch (const std::exception& e) {
        engineLog(QStringLiteral("Realtime upsert fallback for ") + table + QStringLiteral(": ") + errorText(e));
    }
}

void RealtimeFeed::notifyFromRemoteRow(const QString& table, const Json& row, const QString& event,
                                       std::optional<qint64> previousQuantity) {
    // Has its own catch so that a failing callback is logged as a notification error and not as a
    // failed upsert; the row is already stored by now.
    try {
        if (table == QLatin1String("inventory")) {
            const qint64 quantity = wholeOf(row, "quantity");
            const qint64 critical = wholeOf(row, "critical_quantity");
            // Reports only the crossing: with a critical level of 5, going from 8 to 4 notifies,
            // while 4 to 3 does not. A level of 0 switches the notice off, and an unknown previous
            // quantity stays silent.
            if (critical > 0 && previousQuantity && *previousQuantity > critical && quantity <= critical && lowStock_)
                lowStock_(feedText(row, "name"), quantity);
        } else if (table == QLatin1String("form_submissions") && event == QLatin1String("INSERT")) {
            // Only new submissions get here, so a later edit of one does not notify again. The
            // name can still be empty if the row has neither field.
            QString name = feedText(row, "name");
            if (name.isEmpty()) name = feedText(row, "client_name");
            if (formSubmission_) formSubmission_(name);
        }
    } catch (const std::exception& e) {
        engineLog(QStringLiteral("Notification trigger error: ") + errorText(e));
    }
}

}  // namespace qw
