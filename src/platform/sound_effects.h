#pragma once
// Short interface sounds: one effect at a time (SfxService), the key clicks
// of the typewriter text (KeyClickPlayer) and the leases that keep count of
// sounds in flight. Sounds are never essential: failures are logged, never shown.
#include "backend/timer_source.h"

#include <QCoroTask>
#include <QObject>
#include <QRandomGenerator>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qw {

enum class AudioContext { splash, keyClick };

// One loaded short sound. Implementations may throw from any call.
class SoundPlayer : public QObject {
    Q_OBJECT
public:
    virtual void setAudioContext(AudioContext) {}  // no audio focus on Linux
    virtual void setLowLatency(bool) {}
    virtual void setSource(const QString& assetPath) = 0;  // "sounds/..." under the assets folder
    virtual void setVolume(double volume) = 0;
    virtual void play() = 0;  // from the start
    virtual void stop() = 0;
signals:
    void completed();
};

using SoundPlayerFactory = std::function<std::unique_ptr<SoundPlayer>()>;
// QSoundEffect players; a missing asset file fails setSource.
std::unique_ptr<SoundPlayer> makeSystemSoundPlayer();

// runSoundSafely (fire and forget, failures only logged) lives in core/startup_pieces.h.

class SoundEffectLease {
public:
    static constexpr std::chrono::milliseconds kSafety{10'000};
    explicit SoundEffectLease(TimerSource* timers = nullptr);
    ~SoundEffectLease();
    void release();
    bool released() const { return m_released; }
    static int activeSoundLeases();

private:
    bool m_released = false;
    std::unique_ptr<OneShotTimer> m_safety;
};

class SfxService {
public:
    static constexpr double kVolume = 0.3;
    static constexpr std::chrono::milliseconds kLimit{10'000};

    static SfxService& instance();
    explicit SfxService(SoundPlayerFactory factory = {}, TimerSource* timers = nullptr);
    ~SfxService();

    // Returns at once; a new sound cuts the previous one off.
    void playOnce(const QString& assetPath);
    SoundPlayer* currentPlayer() const { return m_player.get(); }

private:
    QCoro::Task<void> playInBackground(std::shared_ptr<SoundPlayer> oldPlayer,
                                       std::shared_ptr<SoundEffectLease> oldLease, std::shared_ptr<SoundPlayer> player,
                                       std::shared_ptr<SoundEffectLease> lease, QString path);
    SoundPlayerFactory m_factory;
    TimerSource* m_timers;
    std::shared_ptr<SoundPlayer> m_player;
    std::shared_ptr<SoundEffectLease> m_lease;
};

class KeyClickPlayer {
public:
    static constexpr double kVolume = 0.22;
    explicit KeyClickPlayer(SoundPlayerFactory factory = {}, std::optional<quint32> seed = std::nullopt);
    ~KeyClickPlayer();

    void warmUp();
    void playNext();
    void dispose();
    bool ready() const { return m_ready; }
    int playerCount() const { return int(m_players.size()); }

private:
    SoundPlayerFactory m_factory;
    std::vector<std::unique_ptr<SoundPlayer>> m_players;
    size_t m_next = 0;
    bool m_ready = false;
    bool m_disposed = false;
    QRandomGenerator m_random;
};

// The typing loop of the typewriter text; its view draws `visibleLines`
// lines and the first `typedChars` characters of the last one.
class TypewriterText : public QObject {
    Q_OBJECT
public:
    struct Line {
        QString key;
        bool emphasis = false;
    };
    using Sleeper = std::function<QCoro::Task<void>(std::chrono::microseconds)>;

    TypewriterText(std::vector<Line> lines, KeyClickPlayer* clicks, Sleeper sleep = {},
                   std::optional<quint32> seed = std::nullopt, QObject* parent = nullptr);

    std::function<void(double)> onProgress;
    std::function<void()> onComplete;

    // Starts once (when active); later calls do nothing.
    QCoro::Task<void> run();
    // The view closed: a running loop stops at its next check.
    void close() { m_closed = true; }
    int visibleLines() const { return m_visibleLines; }
    int typedChars() const { return m_typedChars; }
    const QStringList& texts() const { return m_texts; }

signals:
    void changed();

private:
    std::vector<Line> m_lines;
    KeyClickPlayer* m_clicks;
    Sleeper m_sleep;
    QRandomGenerator m_random;
    QStringList m_texts;
    int m_visibleLines = 0;
    int m_typedChars = 0;
    bool m_started = false;
    bool m_closed = false;
};

}  // namespace qw
