#pragma once
// The start-up of one TV display's screen: the display record is looked up
// while the display's slides already stream in from the backend. The screen
// owns one of these for as long as it is open and reads its state to draw.
//
//   TvDisplayStart<TvDisplay, TvSlide> start(displayId, repo, {redraw, toast, go});
//   start.start();        // when the screen's state is set up
//   ...
//   start.close();        // the screen's tear-down
#include "core/async.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/translations.h"
#include "data/queries/list_stream.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QCoroTask>

namespace qw {

// Display needs a text `id`.
template <class Display, class Slide> class TvDisplayStart {
public:
    // What the start-up reads from the TV data.
    struct Source {
        virtual ~Source() = default;
        // The signed-in user's displays; none when nobody is signed in.
        virtual QCoro::Task<std::vector<Display>> displays() = 0;
        // The display's slides by sort order, as a whole list at start and after every change.
        virtual ListStream<Slide> watchSlides(const QString& displayId) = 0;
    };
    // What the screen does on the start-up's behalf.
    struct Screen {
        std::function<void()> redraw;
        std::function<void(const QString& message)> showErrorToast;
        std::function<void(const QString& location)> go;  // replaces the page stack
    };
    // The fields of the screen's state that the start-up reads or writes.
    struct State {
        QString displayId;
        std::optional<Display> display;
        std::vector<Slide> slides;
        bool loading = true;
        bool reordering = false;
        bool open = true;
        ListStream<Slide> subscription;
        Screen screen;
    };

    TvDisplayStart(QString displayId, Source& source, Screen screen)
        : source_(source), state_(std::make_shared<State>()) {
        state_->displayId = std::move(displayId);
        state_->screen = std::move(screen);
    }
    ~TvDisplayStart() { close(); }
    TvDisplayStart(const TvDisplayStart&) = delete;
    TvDisplayStart& operator=(const TvDisplayStart&) = delete;

    // Starts the display load without waiting for it, then subscribes to the slides.
    void start() {
        detach(loadDisplay(), nullptr, QStringLiteral("TV"));
        watchSlides();
    }

    // Reads the display; a display that is gone leaves for the management screen.
    QCoro::Task<void> loadDisplay() { return readDisplay(source_, state_); }

    // Subscribes to the display's slides; the subscription lasts until close().
    void watchSlides() {
        std::weak_ptr<State> weak = state_;
        state_->subscription = source_.watchSlides(state_->displayId);
        state_->subscription.listen(
            [weak](const std::vector<Slide>& slides) {
                const auto s = weak.lock();
                // A list that comes while a new order is saved would undo it on screen; the
                // next list carries the saved order.
                if (!s || !s->open || s->reordering) return;
                s->slides = slides;
                s->loading = false;
                redraw(*s);
            },
            [weak](std::exception_ptr error) {
                debugLog(QStringLiteral("[TV] watchSlides error: ") + errorText(error));
                const auto s = weak.lock();
                if (!s || !s->open) return;
                s->loading = false;
                redraw(*s);
            });
    }

    // The screen's tear-down: no list, toast or route change follows.
    void close() {
        state_->open = false;
        state_->subscription.cancel();
    }

    // Set by the screen's reorder action while it saves a new slide order.
    void setReordering(bool on) { state_->reordering = on; }
    // The screen's own order after a drag: the lists dropped meanwhile are not replayed, so a
    // redraw before the next list must not bring back the order from before the drag.
    void setSlides(std::vector<Slide> slides) { state_->slides = std::move(slides); }

    const State& state() const { return *state_; }

private:
    static void redraw(const State& s) {
        if (s.screen.redraw) s.screen.redraw();
    }

    // Never fails: a failure is logged and, while the screen is open, shown.
    static QCoro::Task<void> readDisplay(Source& source, std::shared_ptr<State> s) {
        std::optional<Display> found;
        try {
            auto reading = source.displays();
            const std::vector<Display> displays = co_await std::move(reading);
            for (const Display& d : displays) {
                if (d.id == s->displayId) {
                    found = d;
                    break;
                }
            }
        } catch (...) {
            debugLog(QStringLiteral("[TV] _loadDisplay error: ") + errorText(std::current_exception()));
            if (!s->open) co_return;
            s->loading = false;
            redraw(*s);
            if (s->screen.showErrorToast) s->screen.showErrorToast(translate(QStringLiteral("tv.data_load_error")));
            co_return;
        }
        if (!s->open) co_return;
        if (found) {
            s->display = std::move(found);
            redraw(*s);
            co_return;
        }
        s->loading = false;
        redraw(*s);
        if (s->screen.showErrorToast) s->screen.showErrorToast(translate(QStringLiteral("tv.display_not_found")));
        if (s->screen.go) s->screen.go(QStringLiteral("/tv-management"));
    }

    Source& source_;
    std::shared_ptr<State> state_;
};

}  // namespace qw
