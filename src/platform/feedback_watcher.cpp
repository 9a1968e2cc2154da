/*
 * Notifies the signed-in user of replies to their feedback and an administrator of new feedback
 * and suggestions from others. Rows arrive in two ways: live, through realtime channels, and by
 * catch-up queries after sign-in, on resume or when admin status is gained. Both ways share one
 * stored "seen" time per user and kind, which keeps a row announced by one from being announced
 * again by the other. Work that outlasts a sign-out or user change is cut off by comparing its own
 * user id with userId_ after each wait.
 */
#include "platform/feedback_watcher.h"

#include "backend/backend_client.h"
#include "backend/postgrest_query.h"
#include "backend/realtime_client.h"
#include "backend/supabase_call.h"
#include "core/async.h"
#include "core/errors.h"
#include "core/log.h"
#include "platform/notification_center.h"
#include "settings/admin_status.h"
#include "settings/device_token_repo.h"
#include "settings/settings_service.h"

#include <QSettings>

namespace qw {

namespace {

// Holds the replacement set by setInstance(), or null. It does not own the object, so whoever sets
// one must reset it before destroying it.
FeedbackWatcher*& override() {
    static FeedbackWatcher* w = nullptr;
    return w;
}

// A missing key, a null and a row that is not an object all give an empty text, so callers need
// one check only. Other values come as their JSON text: an id of 42 gives "42", a string id comes
// without quotes.
QString textOf(const Json& row, const char* key) {
    if (!row.is_object() || !row.contains(key)) return {};
    const Json& v = row[key];
    if (v.is_string()) return QString::fromStdString(v.get<std::string>());
    if (v.is_null()) return {};
    return QString::fromStdString(v.dump());
}

// Resolves to true once registration has settled, and to false when the limit runs out or the
// repository is destroyed meanwhile.
QCoro::Task<bool> waitForDeviceRegistration(std::chrono::milliseconds limit) {
    DeviceTokenRepo& repo = DeviceTokenRepo::instance();
    if (repo.registrationSettled()) co_return true;
    const QPointer<DeviceTokenRepo> alive(&repo);
    const auto until = std::chrono::steady_clock::now() + limit;
    while (alive && !repo.registrationSettled()) {
        // The remaining time is computed anew in each round, so signals that leave registration
        // unsettled cannot stretch the total. With a limit of 20 s, such a signal after 5 s leaves
        // 15 s for the next wait.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0) co_return false;
        auto settled = signalWithin(&repo, &DeviceTokenRepo::registrationSettledChanged, left);
        co_await std::move(settled);
    }
    co_return bool(alive);
}

// "code:row id", the notification's key.
QString payloadFor(NotificationType type, const QString& rowId) {
    return notificationTypeInfo(type).code + QLatin1Char(':') + rowId;
}

}  // namespace

FeedbackWatcher::FeedbackWatcher(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps)) {
    if (!deps_.waitForRegistration) deps_.waitForRegistration = &waitForDeviceRegistration;
}

FeedbackWatcher::~FeedbackWatcher() { stop(); }

FeedbackWatcher& FeedbackWatcher::instance() {
    if (override()) return *override();
    static FeedbackWatcher watcher;
    return watcher;
}

void FeedbackWatcher::setInstance(FeedbackWatcher* watcher) { override() = watcher; }

QString FeedbackWatcher::replySeenKey(const QString& userId) { return QStringLiteral("fbwatch_reply_seen_") + userId; }
QString FeedbackWatcher::adminFeedbackSeenKey(const QString& userId) {
    return QStringLiteral("fbwatch_admin_feedback_seen_") + userId;
}
QString FeedbackWatcher::adminSuggestionSeenKey(const QString& userId) {
    return QStringLiteral("fbwatch_admin_suggestion_seen_") + userId;
}

BackendClient* FeedbackWatcher::client() const { return deps_.client ? deps_.client : BackendClient::instance(); }

QSettings* FeedbackWatcher::preferences() const {
    return deps_.preferences ? deps_.preferences() : SettingsService::instance().preferencesStore();
}

void FeedbackWatcher::startForUser(const QString& userId) {
    // own_ stays null when there was no client or subscribing threw, so a repeated call for the
    // same user tries again; with a channel in place it changes nothing.
    if (userId_ == userId && own_) return;
    stop();
    userId_ = userId;
    subscribeOwn(userId);
    if (AdminStatus::instance().isAdmin()) subscribeAdmin(userId);
    // The flag is only known a moment after sign-in: the admin channel follows it.
    adminWatch_ =
        connect(&AdminStatus::instance(), &AdminStatus::changed, this, [this](bool admin) { onAdminChanged(admin); });
    detach(catchUp(userId), this, QStringLiteral("[FeedbackWatcher]"));
}

void FeedbackWatcher::stop() {
    // Cleared first: a catch-up still waiting for an answer finds another userId_ when it resumes
    // and ends without notifying.
    userId_.reset();
    disconnect(adminWatch_);
    // Channels are removed through the client remembered when they were opened, since client() may
    // return a different one by now.
    if (channelClient_) {
        if (own_) channelClient_->realtime().removeChannel(own_);
        closeAdmin();
    }
    own_ = nullptr;
    admin_ = nullptr;
}

void FeedbackWatcher::closeAdmin() {
    if (admin_ && channelClient_) channelClient_->realtime().removeChannel(admin_);
    admin_ = nullptr;
}

// Losing the role closes only the admin channel; the reply channel stays. Gaining it while that
// channel is already open does nothing, which covers a change signal that merely confirms what
// startForUser() found. Otherwise the channel opens first and the query then fetches rows inserted
// before it.
void FeedbackWatcher::onAdminChanged(bool admin) {
    if (!userId_) return;
    if (!admin) {
        closeAdmin();
        return;
    }
    if (admin_) return;
    subscribeAdmin(*userId_);
    detach(catchUpAdmin(*userId_), this, QStringLiteral("[FeedbackWatcher]"));
}

void FeedbackWatcher::subscribeOwn(const QString& userId) {
    BackendClient* c = client();
    if (!c) return;
    try {
        channelClient_ = c;
        RealtimeChannel* ch = c->realtime().channel(QStringLiteral("feedback_reply_") + userId);
        const QPointer<FeedbackWatcher> self(this);
        // A reply is written into the user's existing feedback row, hence UPDATE, and the filter
        // limits the events to this user's rows. Other edits of those rows arrive too and are
        // sorted out in onOwnRowUpdate().
        ch->onPostgresChanges(QStringLiteral("UPDATE"), QStringLiteral("feedback"),
                              QStringLiteral("user_id=eq.") + userId, [self, userId](const RealtimeRowChange& change) {
                                  if (!self) return;
                                  emit self->replyUpdates();
                                  // A slot connected to replyUpdates may destroy the watcher, so
                                  // the pointer is tested again after the emit.
                                  if (self) self->onOwnRowUpdate(userId, change.newRecord);
                              });
        ch->subscribe([](RealtimeStatus status, const QString& error) {
            if (status == RealtimeStatus::channelError || status == RealtimeStatus::timedOut)
                debugLog(QStringLiteral("[FeedbackWatcher] own subscribe failed: ") +
                         (error.isEmpty() ? realtimeStatusName(status) : error));
        });
        own_ = ch;
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("[FeedbackWatcher] own subscribe failed: ") + errorText(e));
    }
}

void FeedbackWatcher::subscribeAdmin(const QString& userId) {
    BackendClient* c = client();
    if (!c) return;
    try {
        channelClient_ = c;
        RealtimeChannel* ch = c->realtime().channel(QStringLiteral("feedback_admin_") + userId);
        const QPointer<FeedbackWatcher> self(this);
        // No row filter here: inserts by all users are wanted, and notifyRow() drops the
        // administrator's own.
        ch->onPostgresChanges(QStringLiteral("INSERT"), QStringLiteral("feedback"), QString(),
                              [self, userId](const RealtimeRowChange& change) {
                                  if (self)
                                      self->notifyRow(adminFeedbackSeenKey(userId), change.newRecord,
                                                      NotificationType::adminFeedback, userId);
                              });
        ch->onPostgresChanges(QStringLiteral("INSERT"), QStringLiteral("vehicle_key_suggestions"), QString(),
                              [self, userId](const RealtimeRowChange& change) {
                                  if (self)
                                      self->notifyRow(adminSuggestionSeenKey(userId), change.newRecord,
                                                      NotificationType::adminSuggestion, userId);
                              });
        ch->subscribe([](RealtimeStatus status, const QString& error) {
            if (status == RealtimeStatus::channelError || status == RealtimeStatus::timedOut)
                debugLog(QStringLiteral("[FeedbackWatcher] admin subscribe failed: ") +
                         (error.isEmpty() ? realtimeStatusName(status) : error));
        });
        admin_ = ch;
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("[FeedbackWatcher] admin subscribe failed: ") + errorText(e));
    }
}

// Announces a row only when it has a non-blank reply whose replied_at is later than the stored
// mark. A later edit that leaves replied_at unchanged is therefore silent, as is the same event
// delivered twice.
void FeedbackWatcher::onOwnRowUpdate(const QString& userId, const Json& row) {
    if (textOf(row, "reply").trimmed().isEmpty()) return;
    const std::optional<Instant> at = parseUtcDateTime(textOf(row, "replied_at"));
    if (!at) return;
    if (!advanceSeen(replySeenKey(userId), *at)) return;
    notify(NotificationType::feedbackReply, payloadFor(NotificationType::feedbackReply, textOf(row, "id")));
}

// Serves both admin tables; the key selects which mark is compared, so news in one table never
// hides news in the other. A row without a readable created_at is ignored because it cannot be
// placed against the mark.
void FeedbackWatcher::notifyRow(const QString& key, const Json& row, NotificationType type, const QString& userId) {
    if (textOf(row, "user_id") == userId) return;  // the administrator's own rows
    const std::optional<Instant> at = parseUtcDateTime(textOf(row, "created_at"));
    if (!at) return;
    if (!advanceSeen(key, *at)) return;
    notify(type, payloadFor(type, textOf(row, "id")));
}

// Live callers have already advanced the mark, so a row held back here while push delivery is
// active is not announced by a later catch-up either. The notified signal is emitted without
// waiting for the notification to finish.
void FeedbackWatcher::notify(NotificationType type, const QString& payload) {
    if (pushDeliveryActive) return;
    NotificationCenter& center = deps_.notifications ? *deps_.notifications : NotificationCenter::instance();
    detach(center.notifyIfEnabled(type, payload), this, QStringLiteral("[FeedbackWatcher] notify"));
    emit notified(type, payload);
}

QCoro::Task<void> FeedbackWatcher::catchUpOnResume() {
    if (!userId_) co_return;
    // Copied because stop() may reset userId_ while the catch-up is suspended.
    const QString userId = *userId_;
    co_await catchUp(userId);
}

// The coroutines from here on take their texts by value: a reference could dangle once the caller
// has returned at a suspension. catchingUp_ lets one run through at a time, so a resume during the
// sign-in catch-up does not query twice.
QCoro::Task<void> FeedbackWatcher::catchUp(QString userId) {
    if (catchingUp_) co_return;
    catchingUp_ = true;
    const LifeGuard alive(this);
    const bool settled = co_await deps_.waitForRegistration(kRegistrationWait);
    if (!alive) co_return;
    // A registration that does not settle only delays the catch-up; the queries run anyway.
    if (!settled) debugLog(QStringLiteral("[FeedbackWatcher] push registration did not settle in 20s"));
    if (userId_ != userId) {
        catchingUp_ = false;
        co_return;
    }
    // Both steps share one try, so a failed reply query skips the admin tables in this run. A
    // failed query leaves its mark unmoved, and the next catch-up asks for the same rows.
    try {
        co_await catchUpReplies(userId);
        if (alive && userId_ == userId) co_await catchUpAdmin(userId);
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("[FeedbackWatcher] catch-up error: ") + errorText(e));
    }
    if (alive) catchingUp_ = false;
}

QCoro::Task<void> FeedbackWatcher::catchUpAdmin(QString userId) {
    if (!AdminStatus::instance().isAdmin()) co_return;
    const LifeGuard alive(this);
    // Named values: GCC 12 miscompiles literals inside a co_await expression.
    const QString feedbackKey = adminFeedbackSeenKey(userId);
    const QString feedbackTable = QStringLiteral("feedback");
    co_await catchUpAdminTable(feedbackKey, feedbackTable, NotificationType::adminFeedback, userId);
    if (!alive || userId_ != userId) co_return;
    const QString suggestionKey = adminSuggestionSeenKey(userId);
    const QString suggestionTable = QStringLiteral("vehicle_key_suggestions");
    co_await catchUpAdminTable(suggestionKey, suggestionTable, NotificationType::adminSuggestion, userId);
}

QCoro::Task<void> FeedbackWatcher::catchUpReplies(QString userId) {
    const QString key = replySeenKey(userId);
    const QString table = QStringLiteral("feedback");
    const QString column = QStringLiteral("replied_at");
    co_await catchUpTable(key, table, column, NotificationType::feedbackReply, userId);
}

QCoro::Task<void> FeedbackWatcher::catchUpAdminTable(QString key, QString table, NotificationType type,
                                                     QString userId) {
    const QString column = QStringLiteral("created_at");
    co_await catchUpTable(key, table, column, type, userId);
}

QCoro::Task<void> FeedbackWatcher::catchUpTable(QString key, QString table, QString column, NotificationType type,
                                                QString userId) {
    // Without a readable mark there is nothing to compare with. On the first run readSeen() has
    // just stored the current time, so older rows are not announced as new.
    const std::optional<Instant> seen = readSeen(key);
    if (!seen) co_return;
    BackendClient* c = client();
    if (!c) co_return;
    const LifeGuard alive(this);
    const QString since = toUtcIso(*seen);
    // The user's own answers, or what other users sent.
    const bool own = type == NotificationType::feedbackReply;
    std::function<QCoro::Task<Json>()> call = [c, table, column, own, userId, since] {
        QueryBuilder q = c->from(table).select(QStringLiteral("id, ") + column);
        if (own)
            onlyReplied(q.eq(QStringLiteral("user_id"), userId.toStdString()));
        else
            q.neq(QStringLiteral("user_id"), userId.toStdString());
        // The comparison is strict, so the row that set the mark does not come back. With a mark
        // of 10:00 and rows from 10:00, 10:05 and 10:20, the last two return, the 10:20 one first.
        return q.gt(column, since.toStdString()).order(column, false, false).limit(kCatchUpRows).execute();
    };
    auto asking = supabaseCall<Json>(std::move(call));
    const Json rows = co_await std::move(asking);
    // The user may have signed out or changed during the request; the answer then belongs to
    // someone else and must not touch a mark or notify.
    if (!alive || userId_ != userId || !rows.is_array() || rows.empty()) co_return;
    // One notification however many rows came, for the newest.
    const Json& newest = rows.front();
    // Moving the mark to the newest row covers the older ones in the answer too, so they are not
    // announced one by one later.
    if (const auto at = parseUtcDateTime(textOf(newest, column.toUtf8().constData()))) advanceSeen(key, *at);
    notify(type, payloadFor(type, textOf(newest, "id")));
}

QueryBuilder& FeedbackWatcher::onlyReplied(QueryBuilder& query) {
    return query.not_(QStringLiteral("replied_at"), QStringLiteral("is"), Json());
}

// Despite its name this also writes: an absent or empty entry is set to the current time. A stored
// text that does not parse gives nullopt and is left as it is.
std::optional<Instant> FeedbackWatcher::readSeen(const QString& key) {
    QSettings* prefs = preferences();
    if (!prefs) return std::nullopt;
    const QVariant stored = prefs->value(key);
    if (!stored.isValid() || stored.toString().isEmpty()) {
        // The first run for this user and kind only sets the mark.
        prefs->setValue(key, nowUtcIso());
        return std::nullopt;
    }
    return parseUtcDateTime(stored.toString());
}

// Moves the mark forward only and tells whether it moved, which callers take as leave to notify.
// With 10:05 stored, 10:05 and 10:00 return false and 10:06 is stored. Without a readable stored
// time any time is accepted; without a settings store the answer is false, so live rows stay
// silent.
bool FeedbackWatcher::advanceSeen(const QString& key, const Instant& time) {
    QSettings* prefs = preferences();
    if (!prefs) return false;
    const std::optional<Instant> stored = parseUtcDateTime(prefs->value(key).toString());
    if (stored && !time.isAfter(*stored)) return false;
    prefs->setValue(key, toUtcIso(time));
    return true;
}

}  // namespace qw
