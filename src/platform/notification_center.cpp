/*
 * Decides whether a notification may be shown, shows it on the desktop or holds it back on a
 * timer, and turns clicks into routes. NotificationCenter asks its preference source first, then
 * passes allowed notifications to LocalHandler, or to ReminderTimers, whose timers call
 * LocalHandler when they fire. A notification's string key is turned into a numeric id, and that
 * id links showing, cancelling and scheduling across the classes. LocalHandler must be initialized
 * before it shows or cancels anything. Clicks travel back from the desktop client through
 * LocalHandler to the centre's tap handler.
 */
#include "platform/notification_center.h"

#include "backend/backend_client.h"
#include "backend/connectivity_monitor.h"
#include "backend/supabase_call.h"
#include "core/async.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/translations.h"
#include "data/app_database.h"
#include "data/tables/cache_daos.h"
#include "settings/settings_service.h"

#include <QVariantMap>
#include <exception>

namespace qw {

namespace {
// These overrides are not owned: whoever sets one keeps the object alive until it is replaced or
// reset to null.
LocalHandler* g_handler = nullptr;
ReminderTimers* g_reminders = nullptr;
NotificationCenter* g_center = nullptr;
}  // namespace

// ---- LocalHandler ----

LocalHandler& LocalHandler::instance() {
    static LocalHandler handler;
    return g_handler ? *g_handler : handler;
}

void LocalHandler::setInstance(LocalHandler* handler) { g_handler = handler; }

LocalHandler::LocalHandler(NotificationClient* client) : client_(client) {}
LocalHandler::~LocalHandler() = default;

NotificationClient* LocalHandler::client() {
    // Created on first need, so a handler that was given a client never builds the desktop one.
    // owned_ keeps it alive, while client_ is what callers use in both cases.
    if (!client_) {
        owned_ = std::make_unique<FreedesktopNotificationClient>();
        client_ = owned_.get();
    }
    return client_;
}

QCoro::Task<void> LocalHandler::init() {
    // Only a successful run sets the flag. After a failure a later call tries again, and until
    // then show, cancel and closeAll return without doing anything.
    if (initialized_) co_return;
    QString error;
    try {
        // onTap_ is read when the click arrives, so a callback set after init still receives it.
        // The closure holds this, so the handler must outlive the client's use of it.
        auto initializing = client()->initialize(QStringLiteral("Open"), [this](std::optional<QString> payload) {
            if (onTap_) onTap_(payload);
        });
        co_await std::move(initializing);
        initialized_ = true;
        debugLog(QStringLiteral("[LocalHandler] initialized"));
        co_return;
    } catch (const std::exception& e) {
        error = errorText(e);
    }
    debugLog(QStringLiteral("[LocalHandler] init failed: ") + error + QStringLiteral("\n") +
             QStringLiteral("(no stack trace)"));
}

QCoro::Task<void> LocalHandler::show(NotificationType type, NotificationArgs args, QString key) {
    if (!initialized_) co_return;
    const NotificationTypeInfo& info = notificationTypeInfo(type);
    const QString title = translate(info.titleKey);
    const QString body = translate(info.bodyKey, args);
    // The id depends on the key alone, which is how cancel finds the notification again without a
    // stored mapping.
    const int id = notificationIdFor(key);
    try {
        auto showing = client()->show(id, title, body, info.route);
        co_await std::move(showing);
        // Recorded only after the client accepted it, so openCount leaves out failed attempts.
        shown_.insert(id);
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("[LocalHandler] show failed: ") + errorText(e));
    }
}

QCoro::Task<void> LocalHandler::cancel(QString key) {
    if (!initialized_) co_return;
    const int id = notificationIdFor(key);
    // Forgotten before the wait, so the id no longer counts as open even when the client reports
    // an error. An id that is not in the set is still passed to the client.
    shown_.erase(id);
    try {
        auto cancelling = client()->cancel(id);
        co_await std::move(cancelling);
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("[LocalHandler] cancel failed: ") + errorText(e));
    }
}

QCoro::Task<void> LocalHandler::closeAll() {
    if (!initialized_) co_return;
    // The set is emptied before the first wait: a notification shown while the loop is suspended
    // goes into the new set and cannot disturb this iteration.
    const std::set<int> open = std::exchange(shown_, {});
    for (int id : open) {
        // Caught per id, so one failed close does not keep the rest open.
        try {
            auto cancelling = client()->cancel(id);
            co_await std::move(cancelling);
        } catch (const std::exception& e) {
            debugLog(QStringLiteral("[LocalHandler] close failed: ") + errorText(e));
        }
    }
}

// ---- DefaultPreferenceSource ----

bool DefaultPreferenceSource::masterEnabled() {
    return master ? master() : SettingsService::instance().notificationsEnabled();
}

std::optional<QString> DefaultPreferenceSource::currentUserId() { return qw::currentUserId(); }

bool DefaultPreferenceSource::isOnline() { return ConnectivityMonitor::instance().isOnline(); }

QCoro::Task<std::optional<LocalPreferenceRow>> DefaultPreferenceSource::readLocal(QString userId, QString type) {
    if (local) {
        auto reading = local(userId, type);
        co_return co_await std::move(reading);
    }
    auto reading = AppDatabase::instance().dao<NotificationPreferencesDao>().find(userId, type);
    const std::optional<NotificationPreferencesCacheTableData> row = co_await std::move(reading);
    // No row is kept apart from a row that says disabled; isTypeEnabled treats the two
    // differently.
    if (!row) co_return std::nullopt;
    co_return LocalPreferenceRow{row->enabled, row->isSynced};
}

QCoro::Task<std::optional<bool>> DefaultPreferenceSource::readRemote(QString userId, QString type) {
    BackendClient* client = BackendClient::instance();
    // isTypeEnabled catches this and falls back to the local row.
    if (!client) throw std::runtime_error("no backend client");
    auto query = client->from(QStringLiteral("notification_preferences"))
                     .select(QStringLiteral("enabled"))
                     .eq(QStringLiteral("user_id"), Json(userId.toStdString()))
                     .eq(QStringLiteral("type"), Json(type.toStdString()))
                     .maybeSingle()
                     .execute();
    const Json row = co_await std::move(query);
    if (!row.is_object()) co_return std::nullopt;
    const auto it = row.find("enabled");
    // A missing or non-boolean value becomes none, not false; isTypeEnabled reads none as enabled.
    if (it == row.end() || !it->is_boolean()) co_return std::nullopt;
    co_return it->get<bool>();
}

// ---- ReminderTimers ----

ReminderTimers& ReminderTimers::instance() {
    static ReminderTimers timers;
    return g_reminders ? *g_reminders : timers;
}

void ReminderTimers::setInstance(ReminderTimers* timers) { g_reminders = timers; }

ReminderTimers::ReminderTimers(TimerSource* timers, LocalHandler* handler)
    : source_(timers ? timers : &TimerSource::real()), handler_(handler) {}

LocalHandler& ReminderTimers::handler() { return handler_ ? *handler_ : LocalHandler::instance(); }

void ReminderTimers::schedule(NotificationArgs args, const QString& key, NotificationType type, const Instant& time) {
    // Timers that have already fired are freed here, at the next scheduling, because they could
    // not be destroyed inside their own callbacks.
    retired_.clear();
    const Instant now = Clock::now();
    if (time.isBefore(now)) return;
    const int id = notificationIdFor(key);
    timers_.erase(id);  // the old timer is cancelled by its destructor
    auto timer = source_->create();
    const auto delay = std::chrono::duration_cast<std::chrono::milliseconds>(time - now);
    // The captures are copies, since the references passed to schedule may be gone when the timer
    // fires. The preference is not asked again at that point: the answer given at scheduling time
    // stands.
    timer->start(delay, [this, id, args, key, type] {
        // Dropping the timer destroys this closure: copy what is needed first.
        const NotificationArgs a = args;
        const QString k = key;
        const NotificationType t = type;
        // The firing timer is retired, not destroyed, while its callback runs.
        auto node = timers_.extract(id);
        // Extracting the entry makes isScheduled false and frees the id for a new timer. The node
        // is empty if the entry has already left the map.
        if (node) retired_.push_back(std::move(node.mapped()));
        // A timer callback cannot await, so the task runs detached.
        detach(handler().show(t, a, k), nullptr, QStringLiteral("NotificationCenter"));
    });
    timers_.emplace(id, std::move(timer));
}

void ReminderTimers::cancel(const QString& key) {
    auto it = timers_.find(notificationIdFor(key));
    if (it == timers_.end()) return;
    it->second->stop();
    timers_.erase(it);
}

// Affects waiting timers only; notifications already on the desktop stay there.
void ReminderTimers::cancelAll() {
    for (auto& [id, timer] : timers_) timer->stop();
    timers_.clear();
}

bool ReminderTimers::isScheduled(const QString& key) const { return timers_.count(notificationIdFor(key)) > 0; }

// ---- NotificationCenter ----

NotificationCenter& NotificationCenter::instance() {
    static NotificationCenter center;
    return g_center ? *g_center : center;
}

void NotificationCenter::setInstance(NotificationCenter* center) { g_center = center; }

NotificationCenter::NotificationCenter(LocalHandler* handler, NotificationPreferenceSource* prefs,
                                       ReminderTimers* reminders)
    : handler_(handler), prefs_(prefs), reminders_(reminders) {}

NotificationCenter::~NotificationCenter() = default;

LocalHandler& NotificationCenter::handler() { return handler_ ? *handler_ : LocalHandler::instance(); }
ReminderTimers& NotificationCenter::reminders() { return reminders_ ? *reminders_ : ReminderTimers::instance(); }
NotificationPreferenceSource& NotificationCenter::prefs() {
    if (!prefs_) {
        ownedPrefs_ = std::make_unique<DefaultPreferenceSource>();
        prefs_ = ownedPrefs_.get();
    }
    return *prefs_;
}

QCoro::Task<void> NotificationCenter::init() {
    if (initialized_) co_return;
    auto initializing = handler().init();
    co_await std::move(initializing);
    // Set on the handler rather than the client, so every click passes through onClick, which
    // decides between delivering and keeping the route.
    handler().setTapCallback([this](std::optional<QString> payload) { onClick(payload); });
    initialized_ = true;
}

void NotificationCenter::onClick(const std::optional<QString>& payload) {
    const std::optional<QString> route = routeForPayload(payload);
    if (!route) return;
    if (tapHandler_)
        tapHandler_(*route);
    else
        pendingRoute_ = route;
}

void NotificationCenter::setTapHandler(std::function<void(const QString&)> tapHandler) {
    tapHandler_ = std::move(tapHandler);
    // The pending route is cleared before the call, so a handler that sets a new one in turn does
    // not cause a second delivery. Setting an empty function delivers nothing and makes later
    // clicks wait again.
    if (tapHandler_ && pendingRoute_) {
        const QString route = *pendingRoute_;
        pendingRoute_.reset();
        tapHandler_(route);
    }
}

// Answers in a fixed order: the master switch, an unsynced local row, a recent or new backend
// answer, then the synced local row. When none of them decides, the type counts as enabled.
QCoro::Task<bool> NotificationCenter::isTypeEnabled(NotificationType type) {
    NotificationPreferenceSource& p = prefs();
    if (!p.masterEnabled()) co_return false;
    const std::optional<QString> user = p.currentUserId();
    // With nobody signed in there are no per-type rows to look up, so the master switch alone
    // decides.
    if (!user) co_return true;
    const QString prefType = notificationPreferenceType(type);
    const bool online = p.isOnline();

    std::optional<LocalPreferenceRow> local;
    try {
        auto reading = p.readLocal(*user, prefType);
        local = co_await std::move(reading);
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("[NotificationCenter] yerel tercih okunamadı: ") + errorText(e));
        local.reset();
    }
    // A switch not yet synced is newer than what the backend knows, so it must win over the remote
    // answer, even online.
    if (local && !local->isSynced) co_return local->enabled;

    if (online) {
        // The user is part of the key, so one account's answer is not used for another.
        const QString cacheKey = *user + QLatin1Char('\n') + prefType;
        const auto hit = remoteCache_.constFind(cacheKey);
        // The limit is exclusive: an answer 59,999,999 microseconds old is reused, one 60,000,000
        // old is asked for again.
        if (hit != remoteCache_.constEnd() && (Clock::now() - hit->at).count() < kPreferenceCacheMicros)
            co_return hit->enabled.value_or(true);
        try {
            auto reading = p.readRemote(*user, prefType);
            const std::optional<bool> remote = co_await std::move(reading);
            // An answer without a value is kept too, so a missing row does not cause a query each
            // time. Failures are not kept.
            remoteCache_.insert(cacheKey, Cached{remote, Clock::now()});
            co_return remote.value_or(true);
        } catch (const std::exception& e) {
            debugLog(QStringLiteral("[NotificationCenter] pref check error: ") + errorText(e));
        }
    }
    // Reached offline or after a failed backend read. A synced local row saying disabled still
    // blocks the notification here.
    co_return local ? local->enabled : true;
}

QCoro::Task<void> NotificationCenter::notifyIfEnabled(NotificationType type, QString key, NotificationArgs args) {
    auto checking = isTypeEnabled(type);
    if (!co_await std::move(checking)) co_return;
    auto showing = handler().show(type, args, key);
    co_await std::move(showing);
}

QCoro::Task<void> NotificationCenter::onSignOut() {
    // No push registration on this platform; answers of the old user go.
    remoteCache_.clear();
    co_return;
}

// True means the type is enabled, not that a timer is waiting: for a time already past, schedule
// sets none and the result is still true.
QCoro::Task<bool> NotificationCenter::scheduleIfEnabled(NotificationArgs args, QString key, NotificationType type,
                                                        Instant time) {
    auto checking = isTypeEnabled(type);
    if (!co_await std::move(checking)) co_return false;
    reminders().schedule(args, key, type, time);
    co_return true;
}

QCoro::Task<void> NotificationCenter::cancelReminder(QString key) {
    // The key may belong to a timer still waiting or to a notification already shown, so both are
    // cancelled.
    reminders().cancel(key);
    auto cancelling = handler().cancel(key);
    co_await std::move(cancelling);
}

void NotificationCenter::cancelAllReminders() { reminders().cancelAll(); }

QCoro::Task<void> notifyNewFormSubmission(QString name, NotificationCenter& center, DeviceTokenRepo& tokens) {
    // With a push token the backend's message carries the news.
    QCoro::Task<bool> registration = tokens.waitForRegistration();
    if (co_await std::move(registration)) co_return;
    // Whole minutes since the epoch go into the key. Second 1,700,000,040 gives 28,333,334, as
    // does each second up to 1,700,000,099, so two forms under one name within that minute share a
    // notification id.
    const qint64 minutes = Clock::nowUtc().microsSinceEpoch() / 60'000'000;
    NotificationArgs args;
    args.insert(QStringLiteral("clientName"), name);
    auto shown = center.notifyIfEnabled(
        NotificationType::formSubmission,
        QStringLiteral("form_submission:") + name + QLatin1Char(':') + QString::number(minutes), args);
    co_await std::move(shown);
}

QCoro::Task<void> handleBackgroundPushMessage(QVariantMap message) {
    Q_UNUSED(message);
    co_return;
}

}  // namespace qw
