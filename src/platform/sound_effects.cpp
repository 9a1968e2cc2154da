/*
 * Plays short sounds and types out text with key clicks. SfxService holds one effect at a time:
 * playOnce() swaps in a new player and lease, and a background task retires the old pair, then
 * waits in waitForSoundEnd() until the sound completes or a time limit passes. KeyClickPlayer
 * keeps a prepared player for each key sound, and TypewriterText triggers it while revealing its
 * lines. A sound that cannot be loaded is logged and skipped.
 */
#include "platform/sound_effects.h"

#include "backend/with_timeout.h"
#include "core/async.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/translations.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QCoroTimer>
#include <QFileInfo>
#include <QSoundEffect>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace qw {

namespace {
int g_activeLeases = 0;

class SystemSoundPlayer : public SoundPlayer {
public:
    // The effect is a member and outlives this body, and stopping it can emit playingChanged;
    // without the disconnect the lambda would run on a half-destroyed player.
    ~SystemSoundPlayer() override {
        if (effect_) effect_->disconnect(this);  // it stops as it goes
    }
    void setSource(const QString& assetPath) override {
        const QString file = assetsDir() + QLatin1Char('/') + assetPath;
        if (!QFileInfo::exists(file)) throw std::runtime_error("missing sound " + file.toStdString());
        // Made only for a sound that exists: the effect opens the audio output.
        if (!effect_) {
            effect_ = std::make_unique<QSoundEffect>();
            connect(effect_.get(), &QSoundEffect::playingChanged, this, [this] {
                if (!effect_->isPlaying()) emit completed();
            });
        }
        effect_->setSource(QUrl::fromLocalFile(file));
    }
    void setVolume(double volume) override {
        // Does nothing before the first successful setSource(), as there is no effect yet, so the
        // source has to be set first.
        if (effect_) effect_->setVolume(float(volume));
    }
    void play() override {
        if (!effect_) return;
        effect_->stop();
        effect_->play();
    }
    void stop() override {
        if (effect_) effect_->stop();
    }

private:
    std::unique_ptr<QSoundEffect> effect_;
};
}  // namespace

std::unique_ptr<SoundPlayer> makeSystemSoundPlayer() { return std::make_unique<SystemSoundPlayer>(); }

namespace {
// A closed screen's sound may still be draining when the program ends; its wait
// alone holds the player, so it is ended with the application.
std::vector<std::weak_ptr<CallGate>>& openSoundWaits() {
    static std::vector<std::weak_ptr<CallGate>> waits;
    return waits;
}

void holdOpenSoundWait(const std::shared_ptr<CallGate>& gate) {
    static const bool endedWithTheApplication = [] {
        qAddPostRoutine(&endOpenSoundWaits);
        return true;
    }();
    (void)endedWithTheApplication;
    auto& waits = openSoundWaits();
    // The list holds weak pointers, so it keeps no gate alive; dead entries are swept on each
    // addition, which stops the list from growing with every sound.
    std::erase_if(waits, [](const std::weak_ptr<CallGate>& w) { return w.expired(); });
    waits.push_back(gate);
}
}  // namespace

void endOpenSoundWaits() {
    // Walks a local vector, so a wait that starts while the old ones are being ended does not
    // change it. clear() puts the moved-from list in a known state.
    std::vector<std::weak_ptr<CallGate>> waits = std::move(openSoundWaits());
    openSoundWaits().clear();
    for (const auto& wait : waits)
        if (std::shared_ptr<CallGate> gate = wait.lock()) {
            emit gate->opened();
            // The waiter resumes through a queued call; no event loop runs any more.
            QCoreApplication::sendPostedEvents(gate.get(), QEvent::MetaCall);
        }
}

// The player's completed signal and the limit timer both lead to `open`, and whichever comes first
// ends the wait. The gate, kept alive by this coroutine, is also the connection's context, so a
// late signal finds no handler once the wait is over.
QCoro::Task<void> waitForSoundEnd(SoundPlayer& player, TimerSource& timers, std::chrono::milliseconds limit,
                                  std::function<void()> start) {
    auto gate = std::make_shared<CallGate>();
    holdOpenSoundWait(gate);
    auto ended = std::make_shared<bool>(false);
    const auto open = [gate = gate.get(), ended] {
        *ended = true;
        emit gate->opened();
    };
    QObject::connect(&player, &SoundPlayer::completed, gate.get(), open);
    auto timer = timers.create();
    timer->start(limit, open);
    // Runs after the handlers are in place, so a sound that ends at once is caught. The flag
    // covers that case: opened() has then already fired, and waiting for it would hang.
    if (start) start();
    if (!*ended) co_await qCoro(gate.get(), &CallGate::opened);
}

// ---- leases ----

SoundEffectLease::SoundEffectLease(TimerSource* timers) {
    // A lease counts as active until release(), its destructor or the kSafety timer, whichever
    // comes first, so a forgotten lease cannot hold the count up for good.
    ++g_activeLeases;
    safety_ = (timers ? timers : &TimerSource::real())->create();
    safety_->start(kSafety, [this] { release(); });
}

SoundEffectLease::~SoundEffectLease() { release(); }

void SoundEffectLease::release() {
    if (released_) return;
    released_ = true;
    if (safety_) safety_->stop();
    if (g_activeLeases > 0) --g_activeLeases;
}

int SoundEffectLease::activeSoundLeases() { return g_activeLeases; }

// ---- one effect at a time ----

SfxService& SfxService::instance() {
    static SfxService* service = new SfxService();  // lives until exit
    return *service;
}

SfxService::SfxService(SoundPlayerFactory factory, TimerSource* timers)
    : factory_(factory ? std::move(factory) : SoundPlayerFactory(&makeSystemSoundPlayer)),
      timers_(timers ? timers : &TimerSource::real()) {}

SfxService::~SfxService() = default;

void SfxService::playOnce(const QString& assetPath) {
    // Made first: if the factory throws, the current player and lease are still in place.
    std::shared_ptr<SoundPlayer> player = factory_();
    std::shared_ptr<SoundPlayer> oldPlayer = std::move(player_);
    std::shared_ptr<SoundEffectLease> oldLease = std::move(lease_);
    auto lease = std::make_shared<SoundEffectLease>(timers_);
    player_ = player;
    lease_ = lease;
    playInBackground(std::move(oldPlayer), std::move(oldLease), std::move(player), std::move(lease), assetPath);
}

QCoro::Task<void> SfxService::playInBackground(std::shared_ptr<SoundPlayer> oldPlayer,
                                               std::shared_ptr<SoundEffectLease> oldLease,
                                               std::shared_ptr<SoundPlayer> player,
                                               std::shared_ptr<SoundEffectLease> lease, QString path) {
    TimerSource* timers = timers_;
    if (oldPlayer) {
        try {
            oldPlayer->stop();
            // Wakes the old sound's own task, which then disposes its player.
            emit oldPlayer->completed();
            oldPlayer.reset();
        } catch (...) {}
        if (oldLease) oldLease->release();
    }
    QString error;
    try {
        // The exception setSource() throws for a missing file travels through waitForSoundEnd()
        // and the await to the catch below, where it becomes a log line.
        auto playing = waitForSoundEnd(*player, *timers, kLimit, [&] {
            player->setAudioContext(AudioContext::splash);
            player->setSource(path);
            player->setVolume(kVolume);
            player->play();
        });
        co_await std::move(playing);
    } catch (const std::exception& e) {
        error = errorText(e);
    }
    if (!error.isEmpty())
        debugLog(QStringLiteral("[SfxService] SfxService.playOnce(") + path +
                 QStringLiteral(") skipped (non-fatal): ") + error);
    try {
        player->stop();
    } catch (...) {}
    // A newer playOnce() may have put its own player here during the wait, so the member is
    // cleared just when it still holds this one.
    if (player_ == player) player_.reset();
    player.reset();
    lease->release();
}

// ---- key clicks ----

KeyClickPlayer::KeyClickPlayer(SoundPlayerFactory factory, std::optional<quint32> seed)
    : factory_(factory ? std::move(factory) : SoundPlayerFactory(&makeSystemSoundPlayer)),
      random_(seed ? QRandomGenerator(*seed) : QRandomGenerator(QRandomGenerator::global()->generate())) {}

KeyClickPlayer::~KeyClickPlayer() { close(); }

const QStringList& KeyClickPlayer::sounds() {
    static const QStringList keys{QStringLiteral("sounds/keys/key1.wav"), QStringLiteral("sounds/keys/key2.wav"),
                                  QStringLiteral("sounds/keys/key3.wav")};
    return keys;
}

void KeyClickPlayer::warmUp() {
    if (ready_ || closed_) return;
    try {
        for (const QString& sound : sounds()) {
            auto p = factory_();
            p->setAudioContext(AudioContext::keyClick);
            p->setLowLatency(true);
            p->setSource(sound);
            p->setVolume(kVolume);
            players_.push_back(std::move(p));
        }
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("[KeyClickPlayer] KeyClickPlayer.warmUp atlandı (ölümcül değil): ") + errorText(e));
        // ready_ stays false when a sound fails to load, so playNext() remains silent.
        return;
    }
    ready_ = !closed_;
}

void KeyClickPlayer::playNext() {
    if (!ready_ || closed_ || players_.empty()) return;
    SoundPlayer& p = *players_[next_];
    // Together with the skip below this steps by one or two, each about half the time: with three
    // players, 0 is followed by 1 or 2, so the same sound does not come twice in a row.
    next_ = (next_ + 1) % players_.size();
    // Every other click on average skips a player, so the rhythm does not repeat.
    if (random_.bounded(2) == 0) next_ = (next_ + 1) % players_.size();
    const double r = random_.generateDouble();
    // The factor runs from 0.65 at r = 0 through 1 at r = 0.5 to just under 1.35; the clamp keeps
    // the result between 0.05 and full volume.
    const double volume = std::clamp(kVolume * (1 + 0.35 * (2 * r - 1)), 0.05, 1.0);
    try {
        p.setVolume(volume);
        p.stop();
        p.play();
    } catch (...) {}
}

void KeyClickPlayer::close() {
    // Closing is final: warmUp() does nothing afterwards.
    closed_ = true;
    ready_ = false;
    players_.clear();
}

// ---- typewriter ----

TypewriterText::TypewriterText(std::vector<Line> lines, KeyClickPlayer* clicks, Sleeper sleep,
                               std::optional<quint32> seed, QObject* parent)
    : QObject(parent),
      lines_(std::move(lines)),
      clicks_(clicks),
      sleep_(sleep ? std::move(sleep) : Sleeper([](std::chrono::microseconds d) {
          return QCoro::sleepFor(std::chrono::duration_cast<std::chrono::milliseconds>(d));
      })),
      random_(seed ? QRandomGenerator(*seed) : QRandomGenerator(QRandomGenerator::global()->generate())) {}

QCoro::Task<void> TypewriterText::run() {
    if (started_) co_return;
    started_ = true;
    // The object may be deleted while a sleep is pending, so `alive` is tested after each await
    // before members are touched. texts and sleep are locals and stay usable without the object.
    const LifeGuard alive(this);
    texts_.clear();
    int total = 0;
    for (const Line& l : lines_) {
        texts_ << translate(l.key);
        total += int(texts_.last().size());
    }
    const int lineCount = int(texts_.size());
    const std::vector<QString> texts(texts_.begin(), texts_.end());
    Sleeper sleep = sleep_;
    int before = 0;
    for (int e = 0; e < lineCount; ++e) {
        if (!alive || closed_) co_return;
        visibleLines_ = e + 1;
        typedChars_ = 0;
        emit changed();
        {
            auto waiting = sleep(std::chrono::microseconds(260'000));
            co_await std::move(waiting);
        }
        if (!alive || closed_) co_return;
        const int length = int(texts[size_t(e)].size());
        for (int j = 1; j <= length; ++j) {
            if (!alive || closed_) co_return;
            typedChars_ = j;
            emit changed();
            if (j % 4 == 0 && clicks_) clicks_->playNext();
            // Progress counts over all lines: with lines of 10 and 30 characters, the fifth of the
            // second gives (5 + 10) / 40 = 0.375.
            if (total > 0 && onProgress) onProgress(double(j + before) / total);
            const double r = random_.generateDouble();
            // About 26 ms per character, varied by up to 45 % either way: 14.3 ms at r = 0, almost
            // 37.7 ms as r nears 1.
            auto waiting = sleep(std::chrono::microseconds(std::llround((1 + 0.45 * (2 * r - 1)) * 26'000)));
            co_await std::move(waiting);
        }
        if (!alive || closed_) co_return;
        before += length;
        // No pause follows the last line, so onComplete comes right after the delay of its final
        // character.
        if (e != lineCount - 1) {
            auto waiting = sleep(std::chrono::microseconds(520'000));
            co_await std::move(waiting);
        }
    }
    if (alive && !closed_ && onComplete) onComplete();
}

}  // namespace qw
