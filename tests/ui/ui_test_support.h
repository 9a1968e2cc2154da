#pragma once
// Shared pieces of the UI tests: a driven animation clock, a window with an overlay layer,
// and a way to read a finished task's result.
#include <QAbstractAnimation>
#include <QApplication>
#include <QCoreApplication>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

#include <QCoroTask>

#include "ui/motion.h"
#include "ui/overlay_host.h"
#include "ui/theme_service.h"

namespace qw::test {

// Replaces the animation timer: animations (and the timers built on them) advance only
// when the test moves the clock.
class AnimClock : public QAnimationDriver {
public:
    AnimClock() { install(); }
    ~AnimClock() override { uninstall(); }
    // Time since the driver last started, as Qt's own driver counts it: Qt adds it to where
    // the animation time stood at that start, so the whole clock would be added otherwise.
    qint64 elapsed() const override { return now_ - startedAt_; }
    // Moves time forward in frames of at most 16 ms, running queued work between frames.
    // Frames go out only while animations run: a frame sent to a stopped driver starts it
    // with nothing to animate, and Qt then counts that idle time into the next animation.
    void advance(int ms) {
        inAdvance_ = true;
        frameBefore_ = now_;
        QCoreApplication::processEvents();
        while (ms > 0) {
            const int step = std::min(16, ms);
            frameBefore_ = now_;
            now_ += step;
            ms -= step;
            if (isRunning()) QAnimationDriver::advance();
            QCoreApplication::processEvents();
        }
        inAdvance_ = false;
    }
    // Runs pending deleteLater() calls (processEvents alone leaves them).
    static void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    void settle() {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }

protected:
    // Qt hands a started animation to the driver through queued calls, so the driver starts
    // a frame late: it counts from the frame before, as a screen's driver would.
    void start() override {
        startedAt_ = inAdvance_ ? frameBefore_ : now_;
        QAnimationDriver::start();
    }

private:
    qint64 now_ = 0;
    qint64 startedAt_ = 0;
    qint64 frameBefore_ = 0;
    bool inAdvance_ = false;
};

// A shown window with an overlay layer; the theme starts fresh.
class UiFixture : public ::testing::Test {
public:
    void SetUp() override {
        ThemeService::resetInstance();
        ThemeService::instance().setPlatformDarkSource([] { return true; });
        Motion::setReducedSource({});
        clock = std::make_unique<AnimClock>();
        window = std::make_unique<QWidget>();
        window->resize(800, 1000);
        host = OverlayHost::install(window.get());
        OverlayHost::setRoot(host);
        window->show();
        clock->settle();
    }
    void TearDown() override {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        clock.reset();
        ThemeService::resetInstance();
    }

public:
    std::unique_ptr<AnimClock> clock;
    std::unique_ptr<QWidget> window;
    OverlayHost* host = nullptr;
};

// Synthetic input, sent straight to a widget.
inline void mouseClick(QWidget* w, QPointF at, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, mods);
    QCoreApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, mods);
    QCoreApplication::sendEvent(w, &release);
}
inline void mouseClick(QWidget* w) { mouseClick(w, QRectF(w->rect()).center()); }
inline void mousePress(QWidget* w, QPointF at) {
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
}
inline void mouseRelease(QWidget* w, QPointF at) {
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(w, &release);
}
// The pointer entering (in) or leaving a widget.
inline void hover(QWidget* w, bool in) {
    if (in) {
        QEnterEvent e(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(w, &e);
    } else {
        QEvent e(QEvent::Leave);
        QCoreApplication::sendEvent(w, &e);
    }
}
inline bool keyPress(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent e(QEvent::KeyPress, key, mods);
    QCoreApplication::sendEvent(w, &e);
    return e.isAccepted();
}

// Result holder for a task run in the background of a test.
template <typename T> struct Outcome {
    bool done = false;
    T value{};
};

template <typename T> std::shared_ptr<Outcome<T>> track(QCoro::Task<T>&& task) {
    auto out = std::make_shared<Outcome<T>>();
    task.then([out](T v) {
        out->value = std::move(v);
        out->done = true;
    });
    return out;
}

inline std::shared_ptr<Outcome<bool>> track(QCoro::Task<void>&& task) {
    auto out = std::make_shared<Outcome<bool>>();
    task.then([out]() {
        out->value = true;
        out->done = true;
    });
    return out;
}

}  // namespace qw::test
