#pragma once
// The realtime side of the sync engine: one channel per signed-in user on the
// synced tables, each row change written into the local database (with the
// protections of unsent local work), reconnects with back-off and a catch-up
// sync, a watchdog that replaces a dead channel, and renewal on resume.
#include "backend/realtime_client.h"
#include "core/json_fwd.h"
#include "core/timer.h"
#include "core/timestamps.h"
#include "sync/schema_drift.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qw {

class AppDatabase;
class BackendClient;

class RealtimeFeed : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kWatchdogGrace{15};

    explicit RealtimeFeed(QObject* parent = nullptr);
    ~RealtimeFeed() override;

    // 0 → 5 s, 1 → 15 s, 2 → 30 s, 3 → 60 s, 4 and more → 120 s.
    static std::chrono::seconds reconnectDelay(int retryCount);
    static const QStringList& channelTables();   // the 24 tables listened to
    static const QStringList& writableTables();  // the 23 tables written locally
    static QString freshnessColumn(const QString& table);

    // ---- wiring ----
    void setDatabase(AppDatabase* db) { db_ = db; }
    void setBackend(BackendClient* client) { client_ = client; }
    void setTimerSource(TimerSource* timers) { timers_ = timers ? timers : &TimerSource::real(); }
    void setOnline(std::function<bool()> fn) { online_ = std::move(fn); }
    void setForeground(std::function<bool()> fn) { foreground_ = std::move(fn); }
    void setEngineInitialised(std::function<bool()> fn) { initialised_ = std::move(fn); }
    void setSyncRunning(std::function<bool()> fn) { syncRunning_ = std::move(fn); }
    // Starts a full sync with reconciliation (not awaited).
    void setCatchUpSync(std::function<void()> fn) { catchUp_ = std::move(fn); }
    void setNotifyLowStock(std::function<void(QString name, qint64 quantity)> fn) { lowStock_ = std::move(fn); }
    void setNotifyFormSubmission(std::function<void(QString name)> fn) { formSubmission_ = std::move(fn); }
    SchemaDrift& schemaDrift() { return drift_; }

    // ---- channel life ----
    void subscribeRealtime();
    // Closes the channel, cancels timers and clears the realtime fields (sign-out, offline).
    void stop();
    void onRealtimeStatus(RealtimeChannel* channel, RealtimeStatus status);
    void onRealtimeRetryTimer();
    void realtimeWatchdogTick();
    void refreshRealtimeOnResume();

    // ---- row changes ----
    QCoro::Task<void> handleRealtimeEvent(QString table, RealtimeRowChange change);
    // Writes a backend row into its local table unless the local copy must be
    // kept; never throws. `force` skips the protections (server answers).
    QCoro::Task<void> upsertRemoteRow(QString table, Json row, bool force = false,
                                      std::optional<QString> event = std::nullopt,
                                      std::optional<qint64> previousQuantity = std::nullopt);
    QCoro::Task<std::optional<qint64>> readLocalQuantity(Json row);
    // Runs just before a remote row is written (a test makes a local edit there).
    void setBeforeRowWriteForTesting(std::function<void()> f) { beforeRowWrite_ = std::move(f); }

    // ---- state (for the engine's status and for tests) ----
    RealtimeChannel* realtimeChannel() const { return channel_; }
    bool realtimeJoined() const { return joined_; }
    bool realtimeReady() const { return ready_; }
    int realtimeRetryCount() const { return retryCount_; }
    bool realtimeRetryPending() const { return retryPending_; }
    bool reconnectPending() const { return reconnectPending_; }
    std::optional<Instant> subscribedAt() const { return subscribedAt_; }

private:
    AppDatabase& db() const;
    BackendClient* backend() const;
    std::optional<QString> signedInUser() const;
    void dropChannel(const QString& closeFailurePrefix);
    void notifyFromRemoteRow(const QString& table, const Json& row, const QString& event,
                             std::optional<qint64> previousQuantity);

    AppDatabase* db_ = nullptr;
    BackendClient* client_ = nullptr;
    TimerSource* timers_ = &TimerSource::real();
    std::function<bool()> online_, foreground_, initialised_, syncRunning_;
    std::function<void()> catchUp_;
    std::function<void(QString, qint64)> lowStock_;
    std::function<void(QString)> formSubmission_;
    std::function<void()> beforeRowWrite_;
    SchemaDrift drift_;

    QPointer<RealtimeChannel> channel_;
    bool joined_ = false;
    bool ready_ = false;
    int retryCount_ = 0;
    bool retryPending_ = false;
    bool reconnectPending_ = false;
    std::optional<Instant> subscribedAt_;
    std::vector<std::unique_ptr<Timer>> pendingTimers_;
};

}  // namespace qw
