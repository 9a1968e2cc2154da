#pragma once
// Short interface sounds: one effect at a time (SfxService), the key clicks
// of the typewriter text (KeyClickPlayer) and the leases that keep count of
// sounds in flight. Sounds are never essential: failures are logged, never shown.
#include "core/timer.h"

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

// Runs `start` (which plays the sound), then waits until the player reports its
// sound completed or `limit` has passed, whichever comes first.
QCoro::Task<void> waitForSoundEnd(SoundPlayer& player, TimerSource& timers, std::chrono::milliseconds limit,
                                  std::function<void()> start = {});

// Ends every wait above that is still open, as if its sound had completed;
// runs when the application goes.
void endOpenSoundWaits();

// runSoundSafely (fire and forget, failures only logged) lives in core/startup_pieces.h.

class SoundEffectLease {
public:
    static constexpr std::chrono::milliseconds kSafety{10'000};
    explicit SoundEffectLease(TimerSource* timers = nullptr);
    ~SoundEffectLease();
    void release();
    bool released() const { return released_; }
    static int activeSoundLeases();

private:
    bool released_ = false;
    std::unique_ptr<Timer> safety_;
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
    SoundPlayer* currentPlayer() const { return player_.get(); }

private:
    QCoro::Task<void> playInBackground(std::shared_ptr<SoundPlayer> oldPlayer,
                                       std::shared_ptr<SoundEffectLease> oldLease, std::shared_ptr<SoundPlayer> player,
                                       std::shared_ptr<SoundEffectLease> lease, QString path);
    SoundPlayerFactory factory_;
    TimerSource* timers_;
    std::shared_ptr<SoundPlayer> player_;
    std::shared_ptr<SoundEffectLease> lease_;
};

class KeyClickPlayer {
public:
    static constexpr double kVolume = 0.22;
    explicit KeyClickPlayer(SoundPlayerFactory factory = {}, std::optional<quint32> seed = std::nullopt);
    ~KeyClickPlayer();
    // The three key sounds, in the order they are loaded.
    static const QStringList& sounds();

    void warmUp();
    void playNext();
    void close();
    bool ready() const { return ready_; }
    int playerCount() const { return int(players_.size()); }

private:
    SoundPlayerFactory factory_;
    std::vector<std::unique_ptr<SoundPlayer>> players_;
    size_t next_ = 0;
    bool ready_ = false;
    bool closed_ = false;
    QRandomGenerator random_;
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
    void close() { closed_ = true; }
    int visibleLines() const { return visibleLines_; }
    int typedChars() const { return typedChars_; }
    const QStringList& texts() const { return texts_; }
    const std::vector<Line>& lines() const { return lines_; }

signals:
    void changed();

private:
    std::vector<Line> lines_;
    KeyClickPlayer* clicks_;
    Sleeper sleep_;
    QRandomGenerator random_;
    QStringList texts_;
    int visibleLines_ = 0;
    int typedChars_ = 0;
    bool started_ = false;
    bool closed_ = false;
};

}  // namespace qw
