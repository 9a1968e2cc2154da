#include "platform/sound_effects.h"

#include "backend/with_timeout.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/translations.h"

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
    SystemSoundPlayer() {
        connect(&m_effect, &QSoundEffect::playingChanged, this, [this] {
            if (!m_effect.isPlaying()) emit completed();
        });
    }
    void setSource(const QString& assetPath) override {
        const QString file = assetsDir() + QLatin1Char('/') + assetPath;
        if (!QFileInfo::exists(file)) throw std::runtime_error("missing sound " + file.toStdString());
        m_effect.setSource(QUrl::fromLocalFile(file));
    }
    void setVolume(double volume) override { m_effect.setVolume(float(volume)); }
    void play() override {
        m_effect.stop();
        m_effect.play();
    }
    void stop() override { m_effect.stop(); }

private:
    QSoundEffect m_effect;
};
}  // namespace

std::unique_ptr<SoundPlayer> makeSystemSoundPlayer() { return std::make_unique<SystemSoundPlayer>(); }

// ---- leases ----

SoundEffectLease::SoundEffectLease(TimerSource* timers) {
    ++g_activeLeases;
    m_safety = (timers ? timers : &TimerSource::real())->create();
    m_safety->start(kSafety, [this] { release(); });
}

SoundEffectLease::~SoundEffectLease() { release(); }

void SoundEffectLease::release() {
    if (m_released) return;
    m_released = true;
    if (m_safety) m_safety->cancel();
    if (g_activeLeases > 0) --g_activeLeases;
}

int SoundEffectLease::activeSoundLeases() { return g_activeLeases; }

// ---- one effect at a time ----

SfxService& SfxService::instance() {
    static SfxService* service = new SfxService();  // lives until exit
    return *service;
}

SfxService::SfxService(SoundPlayerFactory factory, TimerSource* timers)
    : m_factory(factory ? std::move(factory) : SoundPlayerFactory(&makeSystemSoundPlayer)),
      m_timers(timers ? timers : &TimerSource::real()) {}

SfxService::~SfxService() = default;

void SfxService::playOnce(const QString& assetPath) {
    std::shared_ptr<SoundPlayer> player = m_factory();
    std::shared_ptr<SoundPlayer> oldPlayer = std::move(m_player);
    std::shared_ptr<SoundEffectLease> oldLease = std::move(m_lease);
    auto lease = std::make_shared<SoundEffectLease>(m_timers);
    m_player = player;
    m_lease = lease;
    playInBackground(std::move(oldPlayer), std::move(oldLease), std::move(player), std::move(lease), assetPath);
}

QCoro::Task<void> SfxService::playInBackground(std::shared_ptr<SoundPlayer> oldPlayer,
                                               std::shared_ptr<SoundEffectLease> oldLease,
                                               std::shared_ptr<SoundPlayer> player,
                                               std::shared_ptr<SoundEffectLease> lease, QString path) {
    TimerSource* timers = m_timers;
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
        auto gate = std::make_shared<CallGate>();
        auto fired = std::make_shared<bool>(false);
        QObject::connect(player.get(), &SoundPlayer::completed, gate.get(), [gate = gate.get(), fired] {
            *fired = true;
            emit gate->opened();
        });
        auto limit = timers->create();
        limit->start(kLimit, [gate = gate.get(), fired] {
            *fired = true;
            emit gate->opened();
        });
        player->setAudioContext(AudioContext::splash);
        player->setSource(path);
        player->setVolume(kVolume);
        player->play();
        if (!*fired) co_await qCoro(gate.get(), &CallGate::opened);
        limit->cancel();
    } catch (const std::exception& e) {
        error = errorText(e);
    }
    if (!error.isEmpty())
        debugLog(QStringLiteral("SfxService.playOnce(") + path + QStringLiteral(") skipped (non-fatal): ") + error);
    try {
        player->stop();
    } catch (...) {}
    if (m_player == player) m_player.reset();
    player.reset();
    lease->release();
}

// ---- key clicks ----

KeyClickPlayer::KeyClickPlayer(SoundPlayerFactory factory, std::optional<quint32> seed)
    : m_factory(factory ? std::move(factory) : SoundPlayerFactory(&makeSystemSoundPlayer)),
      m_random(seed ? QRandomGenerator(*seed) : QRandomGenerator(QRandomGenerator::global()->generate())) {}

KeyClickPlayer::~KeyClickPlayer() { dispose(); }

void KeyClickPlayer::warmUp() {
    if (m_ready || m_disposed) return;
    try {
        for (const char* sound : {"sounds/keys/key1.wav", "sounds/keys/key2.wav", "sounds/keys/key3.wav"}) {
            auto p = m_factory();
            p->setAudioContext(AudioContext::keyClick);
            p->setLowLatency(true);
            p->setSource(QString::fromLatin1(sound));
            p->setVolume(kVolume);
            m_players.push_back(std::move(p));
        }
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("KeyClickPlayer.warmUp atlandı (ölümcül değil): ") + errorText(e));
        return;
    }
    m_ready = !m_disposed;
}

void KeyClickPlayer::playNext() {
    if (!m_ready || m_disposed || m_players.empty()) return;
    SoundPlayer& p = *m_players[m_next];
    m_next = (m_next + 1) % m_players.size();
    if (m_random.bounded(2) == 1) m_next = (m_next + 1) % m_players.size();
    const double r = m_random.generateDouble();
    const double volume = std::clamp(kVolume * (1 + 0.35 * (2 * r - 1)), 0.05, 1.0);
    try {
        p.setVolume(volume);
        p.stop();
        p.play();
    } catch (...) {}
}

void KeyClickPlayer::dispose() {
    m_disposed = true;
    m_ready = false;
    m_players.clear();
}

// ---- typewriter ----

TypewriterText::TypewriterText(std::vector<Line> lines, KeyClickPlayer* clicks, Sleeper sleep,
                               std::optional<quint32> seed, QObject* parent)
    : QObject(parent),
      m_lines(std::move(lines)),
      m_clicks(clicks),
      m_sleep(sleep ? std::move(sleep) : Sleeper([](std::chrono::microseconds d) {
          return QCoro::sleepFor(std::chrono::duration_cast<std::chrono::milliseconds>(d));
      })),
      m_random(seed ? QRandomGenerator(*seed) : QRandomGenerator(QRandomGenerator::global()->generate())) {}

QCoro::Task<void> TypewriterText::run() {
    if (m_started) co_return;
    m_started = true;
    QPointer<TypewriterText> self(this);
    m_texts.clear();
    int total = 0;
    for (const Line& l : m_lines) {
        m_texts << translate(l.key);
        total += int(m_texts.last().size());
    }
    const int lineCount = int(m_texts.size());
    const std::vector<QString> texts(m_texts.begin(), m_texts.end());
    Sleeper sleep = m_sleep;
    int before = 0;
    for (int e = 0; e < lineCount; ++e) {
        if (!self || m_closed) co_return;
        m_visibleLines = e + 1;
        m_typedChars = 0;
        emit changed();
        {
            auto waiting = sleep(std::chrono::microseconds(260'000));
            co_await std::move(waiting);
        }
        if (!self || m_closed) co_return;
        const int length = int(texts[size_t(e)].size());
        for (int j = 1; j <= length; ++j) {
            if (!self || m_closed) co_return;
            m_typedChars = j;
            emit changed();
            if (j % 4 == 0 && m_clicks) m_clicks->playNext();
            if (total > 0 && onProgress) onProgress(double(j + before) / total);
            const double r = m_random.generateDouble();
            auto waiting = sleep(std::chrono::microseconds(std::llround((1 + 0.45 * (2 * r - 1)) * 26'000)));
            co_await std::move(waiting);
        }
        if (!self || m_closed) co_return;
        before += length;
        if (e != lineCount - 1) {
            auto waiting = sleep(std::chrono::microseconds(520'000));
            co_await std::move(waiting);
        }
    }
    if (self && !m_closed && onComplete) onComplete();
}

}  // namespace qw
