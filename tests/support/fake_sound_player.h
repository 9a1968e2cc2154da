#pragma once
// A sound player that records its calls in a shared journal instead of
// opening an audio output; `finish()` ends its sound.
#include "platform/sound_effects.h"

#include <QList>
#include <QStringList>
#include <memory>
#include <stdexcept>

namespace qw::test {

struct SoundJournal {
    QStringList events;  // "p<n> <call>", players numbered from 1
    int alive = 0;
    QStringList failOnSource;  // asset paths whose loading fails
    QStringList failOn;        // calls that throw: "play", "stop"
};

class FakeSoundPlayer : public SoundPlayer {
public:
    FakeSoundPlayer(std::shared_ptr<SoundJournal> j, int n) : j_(std::move(j)), n_(n) { ++j_->alive; }
    ~FakeSoundPlayer() override {
        --j_->alive;
        log("disposed");
    }
    void setSource(const QString& p) override {
        if (j_->failOnSource.contains(p)) throw std::runtime_error("cannot load " + p.toStdString());
        log("source " + p);
    }
    void setVolume(double v) override {
        volume = v;
        log(QString("volume %1").arg(v));
    }
    void play() override { call("play"); }
    void stop() override { call("stop"); }
    void finish() { emit completed(); }
    double volume = 0;

private:
    void call(const QString& name) {
        if (j_->failOn.contains(name)) throw std::runtime_error(name.toStdString() + " failed");
        log(name);
    }
    void log(const QString& e) { j_->events << QString("p%1 %2").arg(n_).arg(e); }
    std::shared_ptr<SoundJournal> j_;
    int n_;
};

// Makes numbered fake players and keeps a pointer to each (valid while it lives).
struct FakeSoundPlayers {
    std::shared_ptr<SoundJournal> journal = std::make_shared<SoundJournal>();
    QList<FakeSoundPlayer*> made;
    SoundPlayerFactory factory() {
        return [this]() -> std::unique_ptr<SoundPlayer> {
            auto p = std::make_unique<FakeSoundPlayer>(journal, int(made.size()) + 1);
            made << p.get();
            return p;
        };
    }
};

}  // namespace qw::test
