#include "features/onboarding/tour_runner.h"

#include "core/async.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/timer.h"
#include "core/translations.h"
#include "ui/app_button.h"
#include "ui/app_text_styles.h"
#include "ui/motion.h"
#include "ui/style/metrics.h"
#include "ui/style/style_sheets.h"
#include "ui/style/tour_style.h"
#include "ui/tour_step_card.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <coroutine>

namespace qw {

// ---------------------------------------------------------------- targets and placement

QWidget* findTourTarget(QWidget* screen, const QString& key) {
    if (!screen || key.isEmpty()) return nullptr;
    QWidget* root = screen->window();
    const QList<QWidget*> found = root->findChildren<QWidget*>(key);
    for (QWidget* w : found)
        if (w->isVisible()) return w;
    return nullptr;
}

namespace {

bool laidOut(const QWidget* w) { return w && w->isVisible() && std::min(w->width(), w->height()) >= 1; }

TimerSource* g_tourTimers = nullptr;
TimerSource& tourTimers() { return g_tourTimers ? *g_tourTimers : TimerSource::real(); }

// A wait that a timer or a callback ends, whichever comes first. The step resumes on the next
// turn of the event loop, never inside the code that ended the wait; later releases do nothing.
class StepWait {
    struct State {
        bool released = false;
        std::coroutine_handle<> waiter;
    };

public:
    std::function<void()> release() const {
        return [state = state_] {
            if (state->released) return;
            state->released = true;
            const std::coroutine_handle<> waiter = std::exchange(state->waiter, {});
            const auto resume = [waiter] { waiter.resume(); };
            if (waiter) QMetaObject::invokeMethod(QCoreApplication::instance(), resume, Qt::QueuedConnection);
        };
    }
    bool await_ready() const { return state_->released; }
    void await_suspend(std::coroutine_handle<> waiter) { state_->waiter = waiter; }
    void await_resume() const {}

private:
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

QMap<QString, QString> textArgs(const QVariantMap& args) {
    QMap<QString, QString> out;
    for (auto it = args.begin(); it != args.end(); ++it) out.insert(it.key(), it.value().toString());
    return out;
}

}  // namespace

void setTourTimersForTest(TimerSource* timers) { g_tourTimers = timers; }

bool isTourStepShowable(QWidget* screen, const TourStep& step) {
    if (step.intro || step.tabIndex) return true;
    QWidget* target = findTourTarget(screen, step.target);
    if (!target) return false;
    // A control that has no size yet still counts; a collapsed one does not.
    if (target->testAttribute(Qt::WA_Resized) || target->width() > 0 || target->height() > 0)
        return std::min(target->width(), target->height()) >= 1;
    return true;
}

TourCardRoom tourCardRoom(double overlayHeight, QSizeF targetSize, TourShape shape) {
    const double f =
        shape == TourShape::Circle ? std::max(targetSize.width(), targetSize.height()) : targetSize.height();
    return {overlayHeight * TourMetrics::cardMaxHeightShare + 48, f * 0.6 + 6};
}

std::optional<TourCardSpot> placeTourCard(double overlayHeight, QRectF target, TourShape shape, TourSide preferred) {
    if (preferred != TourSide::Bottom && preferred != TourSide::Top) return std::nullopt;
    if (target.isEmpty()) return std::nullopt;
    const TourCardRoom room = tourCardRoom(overlayHeight, target.size(), shape);
    const double centre = target.top() + target.height() / 2;
    const double below = overlayHeight - centre - room.margin;
    const double above = centre - room.margin;
    const double wanted = preferred == TourSide::Bottom ? below : above;
    const double other = preferred == TourSide::Bottom ? above : below;
    TourCardSpot spot;
    if (wanted >= room.need) {
        spot.side = preferred;
    } else if (other >= room.need) {
        spot.side = preferred == TourSide::Bottom ? TourSide::Top : TourSide::Bottom;
    } else if (above >= below) {
        spot.side = TourSide::Custom;
        spot.fromTop = TourMetrics::fixedTop;
    } else {
        spot.side = TourSide::Custom;
        spot.fromBottom = TourMetrics::fixedTop;
    }
    return spot;
}

// ---------------------------------------------------------------- overlay

TourOverlay* activeTourOverlayForTest(QWidget* context) {
    OverlayHost* host = OverlayHost::of(context);
    if (!host) return nullptr;
    for (TourOverlay* o : host->entriesOf<TourOverlay>())
        if (!o->isClosed()) return o;
    return nullptr;
}

TourOverlay::TourOverlay(QWidget* screen, QList<TourStep> steps, Callbacks callbacks, QWidget* parent)
    : OverlayEntry(parent), screen_(screen), steps_(std::move(steps)), callbacks_(std::move(callbacks)) {
    setObjectName(QStringLiteral("tourOverlay"));
    setFocusPolicy(Qt::StrongFocus);
    pulse_ = new QVariantAnimation(this);
    pulse_->setStartValue(0.0);
    pulse_->setEndValue(1.0);
    pulse_->setDuration(TourMetrics::pulseMs);
    pulse_->setLoopCount(-1);
    connect(pulse_, &QVariantAnimation::valueChanged, this, [this] { update(); });
    holeMove_ = new QVariantAnimation(this);
    holeMove_->setDuration(TourMetrics::focusMs);
    holeMove_->setEasingCurve(Motion::easeInOut());
    connect(holeMove_, &QVariantAnimation::valueChanged, this, [this] { update(); });
    contentFade_ = new QVariantAnimation(this);
    contentFade_->setStartValue(0.0);
    contentFade_->setEndValue(1.0);
    contentFade_->setDuration(TourMetrics::contentFadeMs);
    connect(contentFade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        if (card_) card_->setContentOpacity(v.toDouble());
    });
    // The screen closing leaves the tour where it was: it resumes at the saved step.
    if (screen) connect(screen, &QObject::destroyed, this, [this] { close({}); });
    QTimer::singleShot(0, this, [this] {
        if (!closed_ && !steps_.isEmpty()) detach(showStep(0), this, QStringLiteral("[TOUR]"));
    });
}

QRectF TourOverlay::exitArea() const {
    const QFontMetrics fm(AppTextStyles::bodyMedium().withWeight(600).font());
    const QString text = translate(QStringLiteral("onboarding.exit_all"));
    const QSizeF size(fm.horizontalAdvance(text) + 2 * Spacing::md, fm.height() + 2 * Spacing::sm);
    return QRectF(QPointF(TourMetrics::exitMargin, height() - TourMetrics::exitMargin - size.height()), size);
}

void TourOverlay::placeInOverlay(const QRect& windowRect) {
    setGeometry(windowRect);
    if (index_ < 0 || preparing_ || closed_) return;
    QWidget* target = findTourTarget(screen_, currentStep().target);
    if (!laidOut(target)) {
        // The highlighted control went away (a resize, a layout change): this run ends and
        // records nothing, so the tour resumes at this step next time.
        close({});
        return;
    }
    const QRectF r(target->mapTo(window(), QPointF(0, 0)), QSizeF(target->size()));
    const QRectF from = shownHighlight();
    hole_ = r.adjusted(-TourMetrics::highlightPadding, -TourMetrics::highlightPadding, TourMetrics::highlightPadding,
                       TourMetrics::highlightPadding);
    // A new step's control: the highlight travels there from the last one; a resize jumps.
    const bool moving = holeStep_ >= 0 && holeStep_ != index_ && !from.isEmpty() && !Motion::reduced();
    holeStep_ = index_;
    holeMove_->stop();
    if (moving) {
        holeMove_->setStartValue(from);
        holeMove_->setEndValue(hole_);
        holeMove_->start();
    }
    if (!currentStep().pinned) spot_ = placeTourCard(height(), QRectF(r), currentStep().shape, currentStep().side);
    placeCard();
    update();
}

QRectF TourOverlay::shownHighlight() const {
    if (holeMove_->state() == QAbstractAnimation::Running) return holeMove_->currentValue().toRectF();
    return hole_;
}

QCoro::Task<void> TourOverlay::prepareTourStep(const TourStep& step) {
    const LifeGuard alive(this);
    if (step.tabIndex && callbacks_.onShowTab) {
        // The tab switch gets at most its time; the step goes on either way.
        StepWait settled;
        const std::unique_ptr<Timer> limit = tourTimers().create();
        limit->start(std::chrono::milliseconds(TourMetrics::tabWaitMs), settled.release());
        callbacks_.onShowTab(*step.tabIndex, settled.release());
        co_await settled;
        if (!alive || closed_) co_return;
    }
    if (QWidget* target = findTourTarget(screen_, step.target); laidOut(target)) {
        for (QWidget* w = target->parentWidget(); w; w = w->parentWidget()) {
            auto* area = qobject_cast<QScrollArea*>(w);
            if (!area || !area->widget() || !area->widget()->isAncestorOf(target)) continue;
            QScrollBar* bar = area->verticalScrollBar();
            const int y = target->mapTo(area->widget(), QPoint(0, 0)).y();
            const int wanted = std::clamp(int(y - area->viewport()->height() * TourMetrics::scrollAlignment),
                                          bar->minimum(), bar->maximum());
            if (wanted == bar->value()) break;
            auto* anim = new QVariantAnimation(this);
            anim->setStartValue(bar->value());
            anim->setEndValue(wanted);
            anim->setDuration(TourMetrics::scrollMs);
            anim->setEasingCurve(Motion::cubic(0.42, 0, 0.58, 1));
            QPointer<QScrollBar> barGuard(bar);
            connect(anim, &QVariantAnimation::valueChanged, bar, [barGuard](const QVariant& v) {
                if (barGuard) barGuard->setValue(v.toInt());
            });
            // The scroll gets at most its time: a stopped animation never says it finished, so the
            // cap releases the step itself.
            StepWait scrolled;
            connect(anim, &QAbstractAnimation::finished, this, scrolled.release());
            const std::unique_ptr<Timer> limit = tourTimers().create();
            QPointer<QVariantAnimation> capped(anim);
            limit->start(std::chrono::milliseconds(TourMetrics::scrollWaitMs), [capped, done = scrolled.release()] {
                const auto stop = [capped] { capped->stop(); };
                if (capped) QMetaObject::invokeMethod(capped, stop, Qt::QueuedConnection);
                done();
            });
            anim->start(QAbstractAnimation::DeleteWhenStopped);
            co_await scrolled;
            if (!alive || closed_) co_return;
            break;
        }
    }
    for (int i = 0; i < TourMetrics::layoutFrameWaits; ++i) {
        if (laidOut(findTourTarget(screen_, step.target))) break;
        StepWait frameEnd;
        const std::unique_ptr<Timer> frame = tourTimers().create();
        frame->start(std::chrono::milliseconds(TourMetrics::frameMs), frameEnd.release());
        co_await frameEnd;
        if (!alive || closed_) co_return;
    }
}

QCoro::Task<void> TourOverlay::showStep(int index) {
    const LifeGuard alive(this);
    index_ = index;
    preparing_ = true;
    if (card_) card_->deleteLater();
    update();
    const TourStep step = steps_.at(index);
    auto prepare = prepareTourStep(step);
    co_await std::move(prepare);
    if (!alive || closed_) co_return;
    preparing_ = false;
    QWidget* target = findTourTarget(screen_, step.target);
    if (!laidOut(target)) {
        close({});
        co_return;
    }
    TourStepCard::Content content;
    content.title = translate(step.titleKey);
    content.body = translate(step.bodyKey, textArgs(step.bodyArguments));
    content.lastStep = index == steps_.size() - 1;
    card_ = new TourStepCard(
        content, [this] { next(); }, [this] { skipModule(); }, target, defaultTourStepCardStyle(), this);
    card_->setObjectName(QStringLiteral("tourCard_") + step.key);
    spot_.reset();
    if (step.pinned) spot_ = TourCardSpot{TourSide::Custom, double(TourMetrics::fixedTop), std::nullopt};
    placeInOverlay(geometry());
    if (closed_ || !card_) co_return;
    // Each step's content fades in over the shade.
    contentFade_->stop();
    if (!Motion::reduced()) {
        card_->setContentOpacity(0);
        contentFade_->start();
    }
    card_->show();
    if (pulse_->state() != QAbstractAnimation::Running) pulse_->start();
    setFocus();
}

void TourOverlay::placeCard() {
    if (!card_ || card_->advancing()) return;
    // Width, alignment under the target and the height cap are the card's own rules; the
    // target's share is taken of the whole window, whose coordinates its centre is in.
    card_->placeIn(rect(), TourMetrics::cardSideRoom);
    const int h = card_->height();
    double y = hole_.bottom() + TourMetrics::contentPadding;
    const TourCardSpot spot = spot_.value_or(TourCardSpot{currentStep().side, std::nullopt, std::nullopt});
    if (spot.fromTop)
        y = *spot.fromTop;
    else if (spot.fromBottom)
        y = height() - *spot.fromBottom - h;
    else if (spot.side == TourSide::Top)
        y = hole_.top() - TourMetrics::contentPadding - h;
    y = std::clamp(y, 0.0, std::max(0.0, double(height() - h)));
    card_->move(card_->x(), int(y));
}

void TourOverlay::next() {
    if (closed_ || preparing_) return;
    const int following = index_ + 1;
    if (following < steps_.size()) {
        if (callbacks_.movedOn) callbacks_.movedOn(steps_.at(following).key);
        detach(showStep(following), this, QStringLiteral("[TOUR]"));
        return;
    }
    close(callbacks_.finished);
}

void TourOverlay::skipModule() { close(callbacks_.skipped); }

void TourOverlay::exitAll() { close(callbacks_.exitAll); }

void TourOverlay::close(std::function<void()> then) {
    if (closed_) return;
    closed_ = true;
    pulse_->stop();
    hide();
    if (!then) emit closedQuietly();
    // Out of the layer after the current event: a card button may be the caller.
    QTimer::singleShot(0, this, [this] {
        if (OverlayHost* host = OverlayHost::of(this))
            host->remove(this);
        else
            deleteLater();
    });
    if (then) then();
}

void TourOverlay::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shade;
    shade.addRect(QRectF(rect()));
    QPainterPath hole;
    const bool circle = index_ >= 0 && currentStep().shape == TourShape::Circle;
    const double radius = index_ >= 0 ? currentStep().cornerRadius.value_or(TourMetrics::defaultHighlightRadius) : 0;
    const QRectF shown = shownHighlight();
    if (!preparing_ && !shown.isEmpty()) {
        if (circle) {
            const double d = std::max(shown.width(), shown.height());
            hole.addEllipse(shown.center(), d / 2, d / 2);
        } else {
            hole.addRoundedRect(shown, radius, radius);
        }
    }
    QColor shadeColor = TourPalette::shade();
    shadeColor.setAlphaF(TourMetrics::shadeOpacity);
    p.fillPath(shade.subtracted(hole), shadeColor);
    if (!hole.isEmpty()) {
        // The pulse: a ring that breathes around the highlight.
        const double t = pulse_->currentValue().toDouble();
        QColor ring = Palette::primary();
        ring.setAlphaF(0.35 + 0.45 * (1 - std::abs(2 * t - 1)));
        p.setPen(QPen(ring, 2));
        p.setBrush(Qt::NoBrush);
        p.drawPath(hole);
    }
    p.setPen(TourPalette::exitText());
    p.setFont(AppTextStyles::bodyMedium().withWeight(TourCard::kSkipLabelWeight).font());
    p.drawText(exitArea(), Qt::AlignCenter, translate(QStringLiteral("onboarding.exit_all")));
}

void TourOverlay::mousePressEvent(QMouseEvent* e) {
    // Taps on the shade or the highlight do not move the tour on.
    e->accept();
    if (exitArea().contains(e->position())) exitAll();
}

void TourOverlay::keyPressEvent(QKeyEvent* e) {
    e->accept();
    if (e->key() == Qt::Key_Escape) exitAll();
}

// ---------------------------------------------------------------- the engine over the overlay

namespace {

QCoro::Task<void> loggedTourEnd(QCoro::Task<void> task, QString tourId, TourEndKind end) {
    try {
        co_await std::move(task);
    } catch (...) {
        logTourEndError(tourId, end, errorText(std::current_exception()));
    }
}

TourEndKind endOf(bool completed) { return completed ? TourEndKind::finish : TourEndKind::skip; }

}  // namespace

void detachTourEnd(QCoro::Task<void> task, const QString& tourId, TourEndKind end) {
    detach(loggedTourEnd(std::move(task), tourId, end), nullptr, QStringLiteral("[TOUR] ") + tourId);
}

namespace {

class OverlayTourEngine : public QObject, public TourEngine {
public:
    OverlayTourEngine(QWidget* screen, QString tourId, ScreenTourHooks hooks)
        : screen_(screen), hooks_(std::move(hooks)), tourId_(std::move(tourId)) {}

    bool isTourActive(const QString& tourId) override { return qw::isTourActive(tourId); }
    std::optional<QString> lastStep(const QString& tourId) override {
        return TourService::instance().progressOf(tourId).lastStep;
    }
    void saveLastStep(const QString& tourId, const QString& stepKey) override {
        detach(TourService::instance().saveLastStep(tourId, stepKey), nullptr, QStringLiteral("[TOUR] ") + tourId);
    }
    bool isTargetLaidOut(const QString& target) override {
        TourStep s;
        s.target = target;
        return isTourStepShowable(screen_, s);
    }
    void askIntro(const TourStep& intro, std::function<void(bool)> answer) override {
        asked_ = true;
        detach(ask(intro, std::move(answer)), nullptr, QStringLiteral("[TOUR]"));
    }
    void showOverlay(const QString& tourId, const QList<TourStep>& steps, OverlayCallbacks cb) override {
        Q_UNUSED(tourId);
        if (!screen_) return;
        OverlayHost* host = OverlayHost::of(screen_);
        if (!host) return;
        overlayOpened_ = true;
        TourOverlay::Callbacks callbacks;
        callbacks.movedOn = std::move(cb.movedOn);
        callbacks.finished = std::move(cb.finished);
        callbacks.skipped = std::move(cb.skipped);
        callbacks.exitAll = std::move(cb.exitAll);
        callbacks.onShowTab = hooks_.onShowTab;
        auto* overlay = new TourOverlay(screen_, steps, std::move(callbacks), host->window());
        // The engine goes with its overlay, or after the exit-all it still owes.
        connect(overlay, &QObject::destroyed, this, [this] {
            overlayGone_ = true;
            if (pendingMarks_ == 0) deleteLater();
        });
        host->insert(overlay);
        overlay->show();
        overlay->raise();
    }
    void markCompleted(const QString& tourId) override {
        detachTourEnd(TourService::instance().markCompleted(tourId), tourId, TourEndKind::finish);
    }
    void markSkipped(const QString& tourId) override {
        detachTourEnd(TourService::instance().markSkipped(tourId), tourId, TourEndKind::skip);
    }
    void markSkippedThen(const QString& tourId, std::function<void(std::exception_ptr)> then) override {
        ++pendingMarks_;
        detach(markSkippedAndThen(tourId, std::move(then)), nullptr, QStringLiteral("[TOUR] ") + tourId);
    }
    void skipAllTours() override { detachTourEnd(qw::skipAllTours(), tourId_, TourEndKind::exitAll); }
    void finishModuleTour(const QString& moduleId, bool completed, const QString& addTourId,
                          std::function<void()> openAddScreen) override {
        detachTourEnd(finishModule(screen_, moduleId, completed, addTourId, std::move(openAddScreen)), moduleId,
                      endOf(completed));
    }
    void endTourThenContinue(const QString& tourId, bool completed) override {
        // Before the overlay opened, the default end needs the screen still open.
        if (!overlayOpened_ && !screen_) return;
        detachTourEnd(TourService::instance().endTourThenContinue(screen_, tourId, completed), tourId,
                      endOf(completed));
    }

    bool asked_ = false;
    bool overlayOpened_ = false;

private:
    QCoro::Task<void> markSkippedAndThen(QString tourId, std::function<void(std::exception_ptr)> then) {
        std::exception_ptr error;
        try {
            auto mark = TourService::instance().markSkipped(tourId);
            co_await std::move(mark);
        } catch (...) {
            error = std::current_exception();
        }
        then(error);
        if (--pendingMarks_ == 0 && overlayGone_) deleteLater();
    }

    QCoro::Task<void> ask(TourStep intro, std::function<void(bool)> answer) {
        const LifeGuard alive(this);
        auto question = askTourQuestion(
            screen_, translate(intro.titleKey), translate(intro.bodyKey, textArgs(intro.bodyArguments)),
            translate(QStringLiteral("onboarding.next")), translate(QStringLiteral("onboarding.skip_module")));
        const bool yes = co_await std::move(question);
        if (!alive) co_return;
        answer(yes);
        if (!overlayOpened_) deleteLater();
    }

    static QCoro::Task<void> finishModule(QPointer<QWidget> screen, QString moduleId, bool completed, QString addTourId,
                                          std::function<void()> open) {
        TourService& tours = TourService::instance();
        if (completed)
            co_await tours.markCompleted(moduleId);
        else
            co_await tours.markSkipped(moduleId);
        if (completed && !addTourId.isEmpty() && open && screen && !isTourFinished(addTourId)) {
            co_await tours.optIn(addTourId);
            if (screen) open();
            co_return;
        }
        if (screen) co_await tours.continueToNextModule(screen, moduleId);
    }

    QPointer<QWidget> screen_;
    ScreenTourHooks hooks_;
    QString tourId_;
    int pendingMarks_ = 0;
    bool overlayGone_ = false;
};

}  // namespace

void runScreenTour(QWidget* screen, const QString& tourId, QList<TourStep> steps, bool resume, ScreenTourHooks hooks) {
    QPointer<QWidget> guard(screen);
    QTimer::singleShot(0, screen, [guard, tourId, steps, resume, hooks] {
        if (!guard) return;
        auto* engine = new OverlayTourEngine(guard, tourId, hooks);
        TourEndActions actions;
        actions.onFinish = hooks.onFinish;
        actions.onSkip = hooks.onSkipModule;
        actions.onExitAll = hooks.onExitAll;
        runScreenTour(*engine, tourId, steps, resume, actions);
        if (!engine->asked_ && !engine->overlayOpened_) engine->deleteLater();
    });
}

namespace {

QCoro::Task<void> endTourAndClose(QPointer<QWidget> screen, std::function<QCoro::Task<void>()> record,
                                  std::function<void()> closeScreen) {
    QCoro::Task<void> written = record();
    co_await std::move(written);
    if (screen && screen->isVisible() && closeScreen) closeScreen();
}

}  // namespace

ScreenTourHooks addScreenTourHooks(QWidget* screen, const QString& tourId, std::function<void()> closeScreen) {
    QPointer<QWidget> guard(screen);
    auto end = [guard, tourId, closeScreen](TourEndKind kind, std::function<QCoro::Task<void>()> record) {
        return [guard, tourId, closeScreen, kind, record] {
            detachTourEnd(endTourAndClose(guard, record, closeScreen), tourId, kind);
        };
    };
    ScreenTourHooks hooks;
    hooks.onFinish = end(TourEndKind::finish, [tourId] { return TourService::instance().markCompleted(tourId); });
    hooks.onSkipModule = end(TourEndKind::skip, [tourId] { return TourService::instance().markSkipped(tourId); });
    hooks.onExitAll = end(TourEndKind::exitAll, [] { return skipAllTours(); });
    return hooks;
}

void runListTour(QWidget* screen, const QString& tourId, QList<TourStep> steps, const ListTourRunner& runner,
                 std::function<void()> onFinish, std::function<void()> onSkip) {
    if (runner) {
        runner(screen, std::move(steps), std::move(onFinish), std::move(onSkip));
        return;
    }
    ScreenTourHooks hooks;
    hooks.onFinish = std::move(onFinish);
    hooks.onSkipModule = std::move(onSkip);
    runScreenTour(screen, tourId, std::move(steps), true, std::move(hooks));
}

void startListScreenTour(QWidget* screen, ListScreenTour tour) {
    const bool active = tour.isTourActive ? tour.isTourActive(tour.tourId) : isTourActive(tour.tourId);
    if (active) runListScreenTour(screen, tour);
}

void runListScreenTour(QWidget* screen, const ListScreenTour& tour) {
    QPointer<QWidget> self(screen);
    auto end = [self, tour](bool completed) {
        if (!self) return;
        if (tour.finish) {
            detachTourEnd(tour.finish(self, completed, tour.addScreen), tour.tourId, endOf(completed));
            return;
        }
        ModuleTourEnd moduleEnd;
        if (tour.addScreen) {
            moduleEnd.addTourId = tour.addTourId;
            moduleEnd.addScreen = tour.addScreen;
        }
        detachTourEnd(finishModuleTour(self, tour.tourId, completed, std::move(moduleEnd)), tour.tourId,
                      endOf(completed));
    };
    runListTour(
        screen, tour.tourId, tour.steps(), tour.runner, [end] { end(true); }, [end] { end(false); });
}

void runAddScreenTour(QWidget* screen, const QString& tourId, const QList<TourStepRow>& rows,
                      std::function<void()> closeScreen) {
    runScreenTour(screen, tourId, buildTourSteps(tourId, rows), true,
                  addScreenTourHooks(screen, tourId, std::move(closeScreen)));
}

ScreenTour::ScreenTour(QString tourId, QList<TourStepRow> rows, ScreenTourDeps deps)
    : tourId_(std::move(tourId)), rows_(std::move(rows)), deps_(std::move(deps)) {}

ScreenTour::ScreenTour(ListScreenTour moduleTour) : tourId_(moduleTour.tourId), module_(std::move(moduleTour)) {}

bool ScreenTour::isActive() const {
    const auto& check = module_ ? module_->isTourActive : deps_.isTourActive;
    return check ? check(tourId_) : qw::isTourActive(tourId_);
}

bool ScreenTour::maybeStartTour(QWidget* screen, bool editMode, std::function<void()> closeScreen) {
    if (started_ || !screen || !screen->isVisible()) return false;
    if (editMode && !editCheckAfterStart_) return false;
    started_ = true;
    if (editMode || !isActive()) return false;
    runTour(screen, std::move(closeScreen));
    return true;
}

void ScreenTour::runTour(QWidget* screen, std::function<void()> closeScreen) {
    if (module_)
        runListScreenTour(screen, *module_);
    else if (deps_.runTour)
        deps_.runTour(screen, buildTourSteps(tourId_, rows_), std::move(closeScreen));
    else
        runAddScreenTour(screen, tourId_, rows_, std::move(closeScreen));
}

}  // namespace qw
