/*
 * Draws and runs one toast card, which drops in from above and leaves by playing its entrance
 * backwards. The phase moves from entering to shown, leaving and gone, or directly from entering
 * to leaving, and onDismiss_ runs on reaching gone. placeInOverlay measures the content before
 * setting the geometry. From those sizes and the slide, cardRect derives the card's current place,
 * which both painting and hit testing use. Separate animations drive the slide, the countdown ring
 * and the automatic dismissal.
 */
#include "ui/toast_card.h"

#include "ui/app_colors.h"
#include "ui/app_icons.h"
#include "ui/app_text_styles.h"
#include "ui/motion.h"
#include "ui/overlay_host.h"
#include "ui/paint_util.h"
#include "ui/painters.h"
#include "ui/style/component_styles.h"
#include "ui/theme_service.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace qw {

namespace {
constexpr double kPadH = 16, kPadV = 14, kIconBox = 36, kGap = 12, kActionGap = 8, kClose = 34, kAccentWidth = 4;
constexpr double kShadowMargin = 24;  // room around the card for its shadow
constexpr int kEntranceMs = Durations::toastEntrance;
}  // namespace

const ToastStyle& toastStyleFor(ToastType kind) {
    switch (kind) {
    case ToastType::success: return ToastStyles::success();
    case ToastType::error: return ToastStyles::error();
    case ToastType::warning: return ToastStyles::warning();
    case ToastType::info: break;
    }
    // Info leaves the switch to end here, so a value outside the listed kinds also gets a style.
    return ToastStyles::info();
}

QString toastIconName(ToastType kind) {
    switch (kind) {
    case ToastType::success: return QStringLiteral("check_circle_rounded");
    case ToastType::error: return QStringLiteral("error_rounded");
    case ToastType::warning: return QStringLiteral("warning_rounded");
    case ToastType::info: return QStringLiteral("info_rounded");
    }
    return QStringLiteral("info_rounded");
}

// Leaves 16 px on each side up to a limit of 500: a 360 px window gives 328, a 1000 px one gives
// 500, and below 32 px the width is 0 rather than negative.
double toastCardWidth(double windowWidth) { return std::clamp(windowWidth - 32, 0.0, 500.0); }

ToastCard::ToastCard(QString message, ToastType kind, int durationMs, QString actionLabel,
                     std::function<void()> onAction, std::function<void()> onDismiss, QWidget* parent)
    : OverlayEntry(parent),
      message_(std::move(message)),
      kind_(kind),
      durationMs_(durationMs),
      actionLabel_(std::move(actionLabel)),
      onAction_(std::move(onAction)),
      onDismiss_(std::move(onDismiss)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    // Keeps keyboard focus where it was when a toast appears or is clicked.
    setFocusPolicy(Qt::NoFocus);

    entrance_ = new QVariantAnimation(this);
    entrance_->setStartValue(0.0);
    entrance_->setEndValue(1.0);
    entrance_->setDuration(kEntranceMs);
    connect(entrance_, &QVariantAnimation::valueChanged, this, [this] { update(); });
    // Fires at the end of either direction; the phase tells an entrance from an exit.
    connect(entrance_, &QVariantAnimation::finished, this, [this] {
        if (phase_ == Phase::entering) {
            phase_ = Phase::shown;
        } else if (phase_ == Phase::leaving) {
            phase_ = Phase::gone;
            if (onDismiss_) {
                // The callback can lead to disarm, which clears onDismiss_ while it is being
                // called. The copy keeps the running function alive.
                auto cb = onDismiss_;
                cb();
            }
        }
    });

    countdown_ = new QVariantAnimation(this);
    countdown_->setStartValue(0.0);
    countdown_->setEndValue(1.0);
    // A duration of zero or less becomes 1 ms, since Qt refuses negative durations.
    countdown_->setDuration(std::max(1, durationMs_));
    // Repaints only the close button, with 2 px around it for soft edges, instead of the whole
    // card on each tick.
    connect(countdown_, &QVariantAnimation::valueChanged, this,
            [this] { update(closeButtonRect().toAlignedRect().adjusted(-2, -2, 2, 2)); });

    // Kept apart from countdown_, which jumps to its end under reduced motion; the card must still
    // stay for its full time then.
    autoDismiss_ = new QVariantAnimation(this);
    autoDismiss_->setStartValue(0.0);
    autoDismiss_->setEndValue(1.0);
    autoDismiss_->setDuration(std::max(1, durationMs_));
    connect(autoDismiss_, &QVariantAnimation::finished, this, [this] { dismiss(); });

    entrance_->start();
    autoDismiss_->start();
}

ToastCard::~ToastCard() {
    // Removed before its exit finished (replaced): on-dismiss is not called.
    onDismiss_ = nullptr;
}

// An entrance that was stopped part-way, as disarm does, reads as 0. Once the phase is past
// entering, the animation's own value counts.
double ToastCard::entranceValue() const {
    return entrance_->state() == QAbstractAnimation::Stopped && phase_ == Phase::entering
               ? 0.0
               : entrance_->currentValue().toDouble();
}

double ToastCard::countdownValue() const { return countdown_->currentValue().toDouble(); }

// The offset runs from one and a half card heights above the resting place to 0: a 64 px card
// starts at -96. The elastic curve overshoots 1, so the card briefly dips below its place before
// settling.
double ToastCard::slideOffset() const {
    QEasingCurve elastic(QEasingCurve::OutElastic);
    elastic.setAmplitude(1.0);
    elastic.setPeriod(0.4);
    const double v = entranceValue();
    return -1.5 * cardHeight_ * (1.0 - elastic.valueForProgress(v));
}

// The fade uses only the first half of the entrance: a value of 0.25 is half-way into the easing,
// and from 0.5 on the card is opaque. On the way out it therefore stays opaque until the second
// half of the full run back.
double ToastCard::opacity() const {
    const double v = std::clamp(entranceValue() / 0.5, 0.0, 1.0);
    return Motion::easeIn().valueForProgress(v);
}

void ToastCard::dismiss() {
    autoDismiss_->stop();
    countdown_->pause();
    // A repeated call during or after the exit does nothing, so onDismiss_ runs at most once.
    if (phase_ == Phase::leaving || phase_ == Phase::gone) return;
    phase_ = Phase::leaving;
    // Read before the restart, because starting backwards puts the animation at its end. The
    // easing is linear, so the value is also the share of time: dismissed at 0.5, the card leaves
    // in half of kEntranceMs. At 0 the exit ends within this call, and onDismiss_ may run before
    // it returns.
    const double v = entrance_->currentValue().toDouble();
    entrance_->stop();
    entrance_->setDirection(QAbstractAnimation::Backward);
    entrance_->start();
    // Continue the run backwards from where the card is now.
    entrance_->setCurrentTime(int(std::lround(v * kEntranceMs)));
}

// Drops the callbacks before stopping the animations, so nothing can call back to the owner
// afterwards. A stop before the end emits no finished signal either.
void ToastCard::disarm() {
    onDismiss_ = nullptr;
    onAction_ = nullptr;
    autoDismiss_->stop();
    countdown_->stop();
    entrance_->stop();
}

void ToastCard::startCountdown() {
    // A card that is hidden and shown again keeps its running countdown.
    if (countdownStarted_) return;
    countdownStarted_ = true;
    if (Motion::reduced()) {
        // Puts the ring in its final state without animating it.
        countdown_->setCurrentTime(countdown_->duration());
        return;
    }
    countdown_->start();
}

void ToastCard::showEvent(QShowEvent* e) {
    OverlayEntry::showEvent(e);
    startCountdown();
}

// Works out the sizes that cardRect and the rectangles inside it are built from. A 500 px card
// without an action leaves 500 - 32 - 36 - 12 - 34 = 386 px for the message; an action label 56 px
// wide takes 80 with its padding plus a gap of 8, which leaves 298.
void ToastCard::layoutContent(double cardWidth) {
    cardWidth_ = cardWidth;
    const TextStyle msgStyle = AppTextStyles::bodyMediumStrong();
    actionWidth_ = 0;
    if (!actionLabel_.isEmpty()) {
        QFontMetricsF fm(AppTextStyles::buttonLabelSmall().font());
        actionWidth_ = std::ceil(fm.horizontalAdvance(actionLabel_)) + 24;
    }
    // The message takes what the icon, the action (with its gap) and the close button leave.
    textWidth_ = cardWidth - 2 * kPadH - kIconBox - kGap - kClose - (actionWidth_ > 0 ? actionWidth_ + kActionGap : 0);
    // On a very narrow card the fixed parts exceed the width, which would make this negative.
    textWidth_ = std::max(0.0, textWidth_);
    const WrappedText wrapped = wrapText(message_, msgStyle.font(), textWidth_, 3, std::ceil(msgStyle.lineHeightPx()));
    lines_ = wrapped.lines;
    lineHeight_ = wrapped.lineHeight;
    const double content = std::max({kIconBox, kClose, wrapped.height()});
    // The tallest part sets the height: a message of 20 px stays below the 36 px icon box and
    // gives 64, one of 60 px gives 88.
    cardHeight_ = content + 2 * kPadV;
}

QSize ToastCard::sizeHint() const {
    return QSize(int(cardWidth_ + 2 * kShadowMargin), int(cardHeight_ + 2 * kShadowMargin));
}

void ToastCard::placeInOverlay(const QRect& windowRect) {
    int top = 16;
    if (auto* host = OverlayHost::of(parentWidget())) top += host->safeInsets().top();
    const double w = toastCardWidth(windowRect.width());
    layoutContent(w);
    // Centres the card: in a 1000 px window a 500 px card starts at 250, in a 360 px one at 16.
    const double x = 16 + (windowRect.width() - 32 - w) / 2;
    // The widget is larger than the card by the shadow margin on each side, so with no inset its
    // top is 16 - 24 = -8 while the card rests at 16.
    setGeometry(QRect(int(std::lround(x - kShadowMargin)), int(top - kShadowMargin),
                      int(std::ceil(w + 2 * kShadowMargin)), int(std::ceil(cardHeight_ + 2 * kShadowMargin))));
    update();
}

// The slide moves the card inside a widget that stays put, so all rectangles derived from here
// follow it, and presses land where the card is drawn.
QRectF ToastCard::cardRect() const {
    return QRectF(kShadowMargin, kShadowMargin + slideOffset(), cardWidth_, cardHeight_);
}

// The row runs from the start edge: mirrored inside the card for right-to-left text.
QRectF ToastCard::inRow(const QRectF& leftToRight) const {
    if (layoutDirection() != Qt::RightToLeft) return leftToRight;
    const QRectF c = cardRect();
    QRectF r = leftToRight;
    // Swaps the distances to the two card edges. With the card from 24 to 524, a close button from
    // 474 to 508 moves to 24 + 524 - 508 = 40, again 16 px from its edge.
    r.moveLeft(c.left() + c.right() - leftToRight.right());
    return r;
}

QRectF ToastCard::closeButtonRect() const {
    const QRectF c = cardRect();
    return inRow(QRectF(c.right() - kPadH - kClose, c.center().y() - kClose / 2, kClose, kClose));
}

QRectF ToastCard::actionButtonRect() const {
    // An empty rectangle contains no point, so a press cannot pick an action that is not there.
    if (actionLabel_.isEmpty()) return {};
    const QRectF c = cardRect();
    const double h = 32;
    const double closeLeft = c.right() - kPadH - kClose;
    // The action touches the close button; the gap reserved in layoutContent falls between message
    // and action.
    return inRow(QRectF(closeLeft - actionWidth_, c.center().y() - h / 2, actionWidth_, h));
}

QRectF ToastCard::iconBoxRect() const {
    const QRectF c = cardRect();
    return inRow(QRectF(c.left() + kPadH, c.center().y() - kIconBox / 2, kIconBox, kIconBox));
}

QRectF ToastCard::messageRect() const {
    const QRectF c = cardRect();
    // Uses the lines actually wrapped, so a short message is centred beside the icon.
    const double h = lines_.size() * lineHeight_;
    return inRow(QRectF(c.left() + kPadH + kIconBox + kGap, c.center().y() - h / 2, textWidth_, h));
}

int ToastCard::messageLineCount() const { return int(lines_.size()); }

void ToastCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Applies to all the drawing below, so shadows, text and icons fade together.
    p.setOpacity(opacity());
    const bool dark = ThemeService::instance().isDark();
    const ToastStyle& style = toastStyleFor(kind_);
    const QColor accent = style.accent.forMode(dark);
    const QRectF card = cardRect();
    const double radius = style.radius;

    paintBoxShadow(p, card, radius, {Palette::shadow.forMode(dark), QPointF(0, 8), 16, -2});
    paintBoxShadow(p, card, radius, {style.shadow.forMode(dark), QPointF(0, 4), 4, 0});

    QPainterPath shape;
    shape.addRoundedRect(card, radius, radius);
    p.fillPath(shape, style.card.forMode(dark));
    p.save();
    // The clip gives the straight accent strip the card's rounded corners. It is undone right
    // after, or it would cut the outline too.
    p.setClipPath(shape);
    p.fillRect(QRectF(card.left(), card.top(), kAccentWidth, card.height()), accent);
    p.restore();
    p.setPen(QPen(withAlpha(accent, 0.3), 1));
    p.setBrush(Qt::NoBrush);
    // Moved in by half a pixel so the 1 px outline lies within the card's edge.
    p.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);

    // Icon box.
    const QRectF iconBox = iconBoxRect();
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(accent, 0.12));
    p.drawRoundedRect(iconBox, Radius::sm, Radius::sm);
    AppIcons::paint(
        p,
        QRectF(iconBox.center() - QPointF(IconSize::lg / 2.0, IconSize::lg / 2.0), QSizeF(IconSize::lg, IconSize::lg)),
        toastIconName(kind_), accent);

    // Message.
    const TextStyle msgStyle = AppTextStyles::bodyMediumStrong();
    p.setFont(msgStyle.font());
    p.setPen(msgStyle.colorOr(AppColors::textPrimary()));
    const QRectF msg = messageRect();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Each line gets 4 px more than its wrapped width, added at its trailing end: on the right
    // normally, on the left for right-to-left text. The starting edge stays aligned.
    for (int i = 0; i < lines_.size(); ++i)
        p.drawText(QRectF(msg.left() - (rtl ? 4 : 0), msg.top() + i * lineHeight_, msg.width() + 4, lineHeight_),
                   Qt::AlignLeading | Qt::AlignVCenter, lines_.at(i));

    // Action.
    if (!actionLabel_.isEmpty()) {
        p.setFont(AppTextStyles::buttonLabelSmall().font());
        p.setPen(accent);
        p.drawText(actionButtonRect(), Qt::AlignCenter, actionLabel_);
    }

    // Close button with its countdown ring.
    const QRectF close = closeButtonRect();
    p.save();
    // The ring painter gets only a size, so the origin is moved to the button and restored before
    // the disc is drawn.
    p.translate(close.topLeft());
    CountdownRingPainter{countdownValue(), accent, withAlpha(accent, 0.15)}.paint(p, close.size());
    p.restore();
    // A 26 px disc inside the 34 px button leaves a 4 px band for the ring.
    const QRectF inner(close.center() - QPointF(13, 13), QSizeF(26, 26));
    p.setPen(Qt::NoPen);
    p.setBrush(style.closeFill.forMode(dark));
    p.drawEllipse(inner);
    AppIcons::paint(p, QRectF(inner.center() - QPointF(7.5, 7.5), QSizeF(15, 15)), QStringLiteral("close_rounded"),
                    style.closeIcon.forMode(dark));
}

void ToastCard::mousePressEvent(QMouseEvent* e) {
    const QPointF pos = e->position();
    // The shadow margin belongs to the widget but not to the card, so a press there goes on to the
    // parent.
    if (!cardRect().contains(pos)) {
        e->ignore();
        return;
    }
    pressed_ = true;
    pressPos_ = lastPos_ = prevPos_ = pos;
    lastTime_ = prevTime_ = e->timestamp();
    // The target is fixed at the press; a small movement before the release does not change it.
    if (closeButtonRect().contains(pos))
        pressTarget_ = PressTarget::close;
    else if (actionButtonRect().contains(pos))
        pressTarget_ = PressTarget::action;
    else
        pressTarget_ = PressTarget::card;
}

void ToastCard::mouseMoveEvent(QMouseEvent* e) {
    if (!pressed_) return;
    // Keeps the sample before the latest one. The release often comes at the position of the last
    // move, and measuring from that one would give no speed.
    prevPos_ = lastPos_;
    prevTime_ = lastTime_;
    lastPos_ = e->position();
    lastTime_ = e->timestamp();
}

void ToastCard::mouseReleaseEvent(QMouseEvent* e) {
    if (!pressed_) return;
    pressed_ = false;
    const QPointF pos = e->position();
    const double moved = std::abs(pos.x() - pressPos_.x());
    // Only sideways movement counts as a drag; with 8 px or less the release acts as a tap on the
    // pressed target.
    if (moved > 8) {
        // A horizontal drag: dismiss only on a fling faster than 100 px/s at its end.
        const ulong dt = e->timestamp() > prevTime_ ? e->timestamp() - prevTime_ : 0;
        // From x 100 to 112 in 40 ms is 12 / 0.04 = 300 px/s, enough to dismiss. Without elapsed
        // time the speed is taken as 0.
        const double dx = pos.x() - prevPos_.x();
        const double velocity = dt > 0 ? std::abs(dx) / (dt / 1000.0) : 0;
        if (velocity > 100) dismiss();
        // A slow drag ends here: the card stays, and neither the action nor the close button is
        // triggered.
        return;
    }
    switch (pressTarget_) {
    case PressTarget::close: dismiss(); break;
    case PressTarget::action:
        if (onAction_) onAction_();
        dismiss();
        break;
    case PressTarget::card: dismiss(); break;
    }
}

}  // namespace qw
