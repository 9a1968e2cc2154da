/*
 * Slides a child widget aside to uncover a row of action buttons, following the pointer and then
 * settling on a spring. An event filter on the child and its descendants recognises a horizontal
 * drag and feeds onDragUpdate() and onDragEnd(); the latter runs an action or calls settleTo().
 * Drag, spring and reduced-motion jumps meet in setOffset(), which stores the offset, reports the
 * progress and lays out child and buttons. While an action's coroutine runs, busy_ turns away
 * further drags and actions.
 */
#include "ui/lists/swipe_reveal_tile.h"

#include "core/async.h"
#include "ui/app_icons.h"
#include "ui/app_text_styles.h"
#include "ui/display/display_kit.h"
#include "ui/display/surface_card.h"
#include "ui/haptics.h"
#include "ui/style/list_metrics.h"
#include "ui/style/palette.h"

#include <QApplication>
#include <QChildEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

namespace qw {

using namespace ListMetrics;

namespace {
constexpr int kSettleRunMs = 4000;   // longer than any settle; the spring says when it rests
constexpr int kFlingWindowMs = 100;  // pointer samples this recent give the fling speed

// Both arguments are taken by value, because the coroutine's frame has to own them while it is
// suspended. After report() returns, the outer task completes normally, so the failure ends here.
QCoro::Task<void> reportFailure(QCoro::Task<void> task, std::function<void(std::exception_ptr)> report) {
    try {
        co_await std::move(task);
    } catch (...) {
        report(std::current_exception());
    }
}
}  // namespace

SwipeActionButton::SwipeActionButton(SwipeRevealTile* tile, int index)
    : PaintedControl(tile), tile_(tile), index_(index), fade_(new QVariantAnimation(this)) {
    const SwipeAction& action = tile->actions().at(index);
    setAccessibleName(action.label);
    setOnTap([tile, index] { tile->startAction(index); });
    fade_->setDuration(swipeFadeMs);
    connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        strength_ = v.toDouble();
        iconScale_ = 1 + (swipeArmedIconScale - 1) * strength_;
        // The tile paints this button's background and the button its icon, so both need a
        // repaint.
        tile_->update();
        update();
    });
}

QColor SwipeActionButton::background() const {
    QColor c = tile_->actions().at(index_).color;
    c.setAlphaF(float(swipeRestingAlpha + (1 - swipeRestingAlpha) * strength_));
    return c;
}

// Content stays invisible until the offset passes the fade start and is full at the panel's width.
// If the fade began at 20 and the panel were 120 wide, an offset of 70 would give (70 - 20) / (120
// - 20) = 0.5.
double SwipeActionButton::contentOpacity() const {
    const double x = std::max(tile_->offset(), 0.0);
    const double w = tile_->panelWidth();
    return std::clamp((x - swipeContentFadeFrom) / (w - swipeContentFadeFrom), 0.0, 1.0);
}

void SwipeActionButton::refreshArmed(bool armed) {
    const double target = (index_ == 0 && armed) ? 1.0 : 0.0;
    // A fade already heading for this target is left alone. Before the first fade the end value is
    // invalid, and the call goes through.
    if (fade_->endValue().isValid() && fade_->endValue().toDouble() == target) return;
    fade_->stop();
    fade_->setStartValue(strength_);
    fade_->setEndValue(target);
    fade_->start();
}

void SwipeActionButton::paintBox(QPainter& p, const QRectF& box) {
    const double opacity = contentOpacity();
    if (opacity <= 0) return;
    p.save();
    p.setClipRect(box);
    p.setOpacity(opacity);
    const QColor white = Palette::onAccent();
    TextStyle style = AppTextStyles::hint().withWeight(600);
    const QFont font = style.font();
    const double lineH = style.lineHeightPx();
    const double columnH = swipeIcon + swipeLabelGap + lineH;
    // The content keeps the width of one full button, centred, so it does not squeeze.
    const QRectF content(box.center().x() - swipeActionWidth / 2, box.center().y() - columnH / 2, swipeActionWidth,
                         columnH);
    const QPointF iconCentre(content.center().x(), content.top() + swipeIcon / 2.0);
    if (tile_->busy()) {
        const QRectF square(iconCentre - QPointF(swipeSpinner / 2.0, swipeSpinner / 2.0),
                            QSizeF(swipeSpinner, swipeSpinner));
        paintSpinner(p, square, tile_->spinTurn(), white, swipeSpinnerStroke);
    } else {
        const double side = swipeIcon * iconScale_;
        AppIcons::paint(p, QRectF(iconCentre - QPointF(side / 2, side / 2), QSizeF(side, side)),
                        tile_->actions().at(index_).icon, white);
    }
    p.setFont(font);
    p.setPen(white);
    const QRectF label(content.left() + swipeLabelPadH, content.top() + swipeIcon + swipeLabelGap,
                       content.width() - 2 * swipeLabelPadH, lineH);
    const QString text =
        QFontMetricsF(font).elidedText(tile_->actions().at(index_).label, Qt::ElideRight, label.width());
    p.drawText(label, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, text);
    p.restore();
}

SwipeRevealTile::SwipeRevealTile(Options options, QWidget* parent) : QWidget(parent), options_(std::move(options)) {
    if (options_.child) options_.child->setParent(this);
    // Without actions the tile just holds its child: no settle animation, spinner or event filter
    // is set up, and methods that use settle_ or spinner_ must allow for that.
    if (options_.actions.isEmpty()) return;
    for (int i = 0; i < options_.actions.size(); ++i) {
        auto* b = new SwipeActionButton(this, i);
        b->hide();
        buttons_.append(b);
    }
    settle_ = new QVariantAnimation(this);
    settle_->setStartValue(0.0);
    settle_->setEndValue(1.0);
    settle_->setDuration(kSettleRunMs);
    connect(settle_, &QVariantAnimation::valueChanged, this, [this] {
        // The animation serves as a clock and its value is not used: at 250 ms the spring is asked
        // for its position at t = 0.25.
        const double t = settle_->currentTime() / 1000.0;
        if (spring_.atRest(t)) {
            // Stopping before the full run time does not emit finished, so the exact end offset is
            // set here. The finished handler covers a spring still moving when the time is up.
            settle_->stop();
            setOffset(spring_.end);
            return;
        }
        setOffset(spring_.position(t));
    });
    connect(settle_, &QVariantAnimation::finished, this, [this] { setOffset(spring_.end); });
    spinner_ = Motion::spinnerTurn(this);
    connect(spinner_, &QVariantAnimation::valueChanged, this, [this] {
        for (auto* b : buttons_) b->update();
    });
    if (options_.child) {
        watch(options_.child);
        // The child was parented before the buttons were created and would lie under them; raised,
        // it covers them until it slides away.
        options_.child->raise();
    }
}

SwipeRevealTile::~SwipeRevealTile() {
    if (settle_) settle_->stop();
}

double SwipeRevealTile::panelWidth() const { return options_.actions.size() * swipeActionWidth; }

double SwipeRevealTile::spinTurn() const { return spinner_ ? spinner_->currentValue().toDouble() : 0; }

bool SwipeRevealTile::settling() const { return settle_ && settle_->state() == QAbstractAnimation::Running; }

// Mouse events go to the widget under the pointer, so the filter is needed on the child's whole
// widget tree. Widgets added later are picked up by the ChildAdded case of eventFilter().
void SwipeRevealTile::watch(QObject* object) {
    object->installEventFilter(this);
    for (QObject* c : object->children())
        if (c->isWidgetType()) watch(c);
}

void SwipeRevealTile::onDragUpdate(double delta) {
    if (busy_ || options_.actions.isEmpty()) return;
    if (settle_) settle_->stop();
    const double w = panelWidth();
    // A step that crosses 0 is split: at offset 10 with a delta of -30 and a closing pace of 0.5,
    // 10 px count in full and 20 at half, so moved is -20 and the offset ends at -10.
    double moved = 0;
    if (offset_ >= 0 && offset_ > w && delta > 0) {
        // Past the panel the pull gets heavier with distance: with a stiffness of 0.05, 10 px of
        // pointer at 20 px beyond move the tile 10 / (20 * 0.05 + 1) = 5 px.
        moved = delta / ((offset_ - w) * swipeOverPanelStiffness + 1);
    } else if (offset_ < 0) {
        moved = delta * swipeClosingPace;
    } else if (offset_ + delta < 0) {
        // From closed the part below 0 already goes at the slow pace.
        moved = -offset_ + (offset_ + delta) * swipeClosingPace;
    } else {
        moved = delta;
    }
    setOffset(std::max(offset_ + moved, swipeLowest));
    if (!options_.fullSwipe) return;
    const bool nowArmed = offset_ > w + swipeArmBeyond;
    // Reacts to crossing the limit, not to being past it, so the haptic does not repeat on further
    // moves; dragging back disarms.
    if (nowArmed == armed_) return;
    armed_ = nowArmed;
    for (auto* b : buttons_) b->refreshArmed(armed_);
    if (armed_) Haptics::play(Haptics::Kind::heavy);
    update();
}

void SwipeRevealTile::onDragEnd(double velocity) {
    if (busy_ || options_.actions.isEmpty()) return;
    if (armed_) {
        armed_ = false;
        for (auto* b : buttons_) b->refreshArmed(false);
        startAction(0);
        return;
    }
    const double w = panelWidth();
    // A fast fling or enough distance opens: with an open share of 0.5 and a panel of 160, a slow
    // release at 90 opens and one at 60 closes.
    const bool open = velocity > swipeFlingSpeed || offset_ > swipeOpenShare * w;
    if (open && offset_ < w) Haptics::play(Haptics::Kind::light);
    settleTo(open ? w : 0, velocity);
}

void SwipeRevealTile::settleTo(double target, double velocity) {
    if (!settle_) return;
    settle_->stop();
    if (Motion::reduced()) {
        setOffset(target);
        return;
    }
    // The tick handler reads spring_, so it is replaced while the animation is stopped and before
    // start(), which can tick at once.
    spring_ = Motion::Spring{springMass, springStiffness, springDamping, offset_, target, velocity / 1000.0};
    settle_->start();
}

QCoro::Task<void> SwipeRevealTile::runSwipeTileAction(int index) {
    if (busy_ || index < 0 || index >= options_.actions.size()) co_return;
    // Copied into the coroutine's frame: the handler must outlive the await, even if the tile and
    // its options are destroyed meanwhile.
    const SwipeAction action = options_.actions.at(index);
    busy_ = true;
    spinner_->start();
    for (auto* b : buttons_) b->update();
    Haptics::play(Haptics::Kind::medium);
    settleTo(0);
    // The tile may be destroyed while the action is awaited; finish() asks the guard before it
    // touches a member.
    const LifeGuard alive(this);
    const auto finish = [this, &alive] {
        if (!alive) return;
        busy_ = false;
        spinner_->stop();
        for (auto* b : buttons_) b->update();
    };
    try {
        if (action.onTap) {
            auto task = action.onTap();
            co_await std::move(task);
        }
    } catch (...) {
        // The busy state ends before the error travels on; otherwise the tile would refuse drags
        // and actions for good.
        finish();
        throw;
    }
    finish();
}

void SwipeRevealTile::startAction(int index) {
    auto run = runSwipeTileAction(index);
    if (options_.onActionError) {
        detach(reportFailure(std::move(run), options_.onActionError), this, QStringLiteral("SwipeRevealTile"));
        return;
    }
    detach(std::move(run), this, QStringLiteral("SwipeRevealTile"));
}

// offset may lie below 0 or beyond the panel. The progress is clamped to 0..1 and reported when it
// changes, so dragging past the span moves the tile without further signals.
void SwipeRevealTile::setOffset(double offset) {
    offset_ = offset;
    const double p =
        QEasingCurve(QEasingCurve::OutCubic).valueForProgress(std::clamp(offset / swipeProgressSpan, 0.0, 1.0));
    if (p != progress_) {
        progress_ = p;
        if (options_.child) {
            if (auto* card = qobject_cast<SurfaceCard*>(options_.child)) card->setSwipeProgress(p);
            for (SurfaceCard* card : options_.child->findChildren<SurfaceCard*>()) card->setSwipeProgress(p);
        }
        emit progressChanged(p);
    }
    place();
    update();
}

void SwipeRevealTile::place() {
    if (options_.child) {
        const int shift = int(std::round(rightToLeft() ? offset_ : -offset_));
        options_.child->setGeometry(shift, 0, width(), height());
    }
    // A negative offset gives x = 0: the child moves the other way and the buttons stay hidden.
    const double x = std::max(offset_, 0.0);
    const int n = int(buttons_.size());
    for (int i = 0; i < n; ++i) {
        SwipeActionButton* b = buttons_[i];
        if (x < 0.5) {
            b->hide();
            continue;
        }
        const double share = x / n;
        double left = rightToLeft() ? x - (i + 1) * share : width() - x + i * share;
        // Both edges are rounded rather than the width, so neighbours meet without a gap: 100 px
        // for three buttons in a left-to-right tile 300 wide give left edges 200, 233 and 267 and
        // widths 33, 34 and 33.
        const QRect r(int(std::round(left)), 0, int(std::round(left + share)) - int(std::round(left)), height());
        b->setGeometry(r);
        b->show();
    }
}

void SwipeRevealTile::paintEvent(QPaintEvent*) {
    const double x = std::max(offset_, 0.0);
    if (buttons_.isEmpty() || x < 0.5) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), swipeCornerRadius, swipeCornerRadius);
    p.setClipPath(clip);
    const double stripLeft = rightToLeft() ? x : width() - x - swipeCornerStrip;
    QColor strip = options_.actions.first().color;
    strip.setAlphaF(float(armed_ ? 1.0 : swipeRestingAlpha));
    p.fillRect(QRectF(stripLeft, 0, swipeCornerStrip, height()), strip);
    for (SwipeActionButton* b : buttons_) p.fillRect(b->geometry(), b->background());
}

void SwipeRevealTile::resizeEvent(QResizeEvent*) { place(); }

void SwipeRevealTile::changeEvent(QEvent* e) {
    if (e->type() == QEvent::LayoutDirectionChange) place();
    QWidget::changeEvent(e);
}

QSize SwipeRevealTile::sizeHint() const { return options_.child ? options_.child->sizeHint() : QSize(); }

QSize SwipeRevealTile::minimumSizeHint() const { return options_.child ? options_.child->minimumSizeHint() : QSize(); }

bool SwipeRevealTile::hasHeightForWidth() const { return options_.child && options_.child->hasHeightForWidth(); }

int SwipeRevealTile::heightForWidth(int width) const {
    return options_.child ? options_.child->heightForWidth(width) : -1;
}

bool SwipeRevealTile::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::ChildAdded: {
        QObject* added = static_cast<QChildEvent*>(event)->child();
        if (added->isWidgetType()) watch(added);
        break;
    }
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() != Qt::LeftButton || busy_) break;
        // The press is remembered but passed on, so a plain tap still reaches the row.
        drag_ = Drag{e->globalPosition(), e->globalPosition(), qobject_cast<QWidget*>(watched), false, {}};
        break;
    }
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (!drag_ || !(e->buttons() & Qt::LeftButton)) break;
        const QPointF at = e->globalPosition();
        if (!drag_->active) {
            const QPointF d = at - drag_->pressAt;
            // With a drag distance of 10, a move of 12 across and 5 down starts a swipe; 12 across
            // and 15 down does not.
            if (busy_ || std::abs(d.x()) < QApplication::startDragDistance() || std::abs(d.x()) <= std::abs(d.y()))
                break;
            drag_->active = true;
            drag_->lastAt = drag_->pressAt;
            // The row under the pointer lets go of its press: a release far away cancels it.
            if (QWidget* pressed = drag_->pressed) {
                const QPointF away(-1e6, -1e6);
                QMouseEvent cancel(QEvent::MouseButtonRelease, away, pressed->mapToGlobal(away), Qt::LeftButton,
                                   Qt::NoButton, Qt::NoModifier);
                // This filter would take the made-up release for the end of the drag and reset
                // drag_, which is still needed below, so it is lifted while the event is sent.
                pressed->removeEventFilter(this);
                QCoreApplication::sendEvent(pressed, &cancel);
                pressed->installEventFilter(this);
            }
        }
        const double along = alongOpening(at.x() - drag_->lastAt.x());
        drag_->lastAt = at;
        drag_->samples.append({e->timestamp(), alongOpening(at.x())});
        // Drops old samples but keeps two, the least a speed needs: times 0, 40 and 130 span 130
        // ms, so the first goes.
        while (drag_->samples.size() > 2 &&
               drag_->samples.back().first - drag_->samples.front().first > quint64(kFlingWindowMs))
            drag_->samples.removeFirst();
        onDragUpdate(along);
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (!drag_ || e->button() != Qt::LeftButton) break;
        const bool wasActive = drag_->active;
        double velocity = 0;
        if (wasActive && drag_->samples.size() >= 2) {
            const auto& first = drag_->samples.front();
            const auto& last = drag_->samples.back();
            const double ms = double(last.first - first.first);
            // 30 px in 50 ms give 600 px per second; samples with equal timestamps leave the speed
            // at 0.
            if (ms > 0) velocity = (last.second - first.second) * 1000.0 / ms;
        }
        // The speed is worked out first, since reset() discards the samples, and the drag is
        // cleared before onDragEnd() can start an action.
        drag_.reset();
        if (!wasActive) break;
        onDragEnd(velocity);
        return true;
    }
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace qw
