/*
 * Draws and drives a push button by hand on a plain QWidget. Changes of action, loading, style,
 * hover, press or theme end in stateChanged, which settles focus, cursor and spinner and starts a
 * colour fade from from_ to to_; paintEvent then blends the two. Geometry flows from sizeSpec
 * through contentBox, leadPlace and labelRoom to contentRects, which painting uses. Mouse and keys
 * meet in activate, the one place that runs the action. Label layout depends on the room left by
 * the icon, so code that changes the label or the fill mode calls resizeEvent itself.
 */
#include "ui/app_button.h"

#include "ui/app_colors.h"
#include "ui/app_icons.h"
#include "ui/focus_ring.h"
#include "ui/marquee_text.h"
#include "ui/motion.h"
#include "ui/paint_util.h"
#include "ui/style/component_styles.h"
#include "ui/theme_service.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>
#include <limits>

namespace qw {

namespace {
constexpr double kLeadGap = 8;   // icon beside the label
constexpr double kStackGap = 4;  // icon above the label
}  // namespace

// Medium leaves the switch for the last return, so a value outside the enum also gets the medium
// sizes.
ButtonSizeSpec appButtonSizeSpec(ButtonSize size) {
    switch (size) {
    case ButtonSize::small: return {ControlHeight::small, Spacing::md, IconSize::xs, AppTextStyles::buttonLabelSmall()};
    case ButtonSize::medium: break;
    case ButtonSize::large:
        return {ControlHeight::large, Spacing::xxl, IconSize::md, AppTextStyles::buttonLabelLarge()};
    }
    return {ControlHeight::medium, 18, IconSize::sm, AppTextStyles::buttonLabel()};
}

// Secondary and outline share one style. The return after the switch catches values outside the
// enum.
const ButtonStyle& buttonStyleFor(ButtonVariant variant) {
    switch (variant) {
    case ButtonVariant::primary: return ButtonStyles::primary();
    case ButtonVariant::secondary:
    case ButtonVariant::outline: return ButtonStyles::outline();
    case ButtonVariant::ghost: return ButtonStyles::ghost();
    case ButtonVariant::danger: return ButtonStyles::danger();
    case ButtonVariant::success: return ButtonStyles::success();
    }
    return ButtonStyles::primary();
}

// The caller passes hovered or pressed as `hover`, so a press keeps the hover background and
// `pressed` itself only removes the shadow. While loading, a button with an action gets
// busyContent; without an action it gets disabledContent, loading or not. A border appears only if
// the style has one, even in the inactive colours.
ButtonColors appButtonColors(const ButtonStyle& style, bool hasAction, bool loading, bool hover, bool pressed,
                             bool dark) {
    const bool active = hasAction && !loading;
    ButtonColors c;
    if (active) {
        c.background = (hover ? style.backgroundHover : style.background).forMode(dark);
        if (style.border) c.border = style.border->forMode(dark);
        c.content = style.content.forMode(dark);
        c.shadow = style.shadow && !pressed;
    } else {
        c.background = style.inactiveBackground.forMode(dark);
        if (style.border) c.border = style.inactiveBorder.forMode(dark);
        c.content = (hasAction ? style.busyContent : style.disabledContent).forMode(dark);
    }
    return c;
}

// The padding follows the style sheet order top, right, bottom, left, while QMargins is built as
// left, top, right, bottom: QMargins(1, 2, 3, 4) becomes "2px 3px 4px 1px".
QString appButtonStyle(double radius, std::optional<QColor> background, std::optional<QMargins> padding) {
    QString rules = QStringLiteral("border-radius: %1px;").arg(radius);
    if (background) rules += QStringLiteral(" background: %1;").arg(background->name(QColor::HexArgb));
    if (padding)
        rules += QStringLiteral(" padding: %1px %2px %3px %4px;")
                     .arg(padding->top())
                     .arg(padding->right())
                     .arg(padding->bottom())
                     .arg(padding->left());
    return QStringLiteral("QPushButton, QToolButton { %1 }").arg(rules);
}

AppButton::AppButton(QString label, std::function<void()> onPressed, ButtonVariant variant, ButtonSize size,
                     QWidget* parent)
    : QWidget(parent),
      label_(std::move(label)),
      onPressed_(std::move(onPressed)),
      variant_(variant),
      style_(&buttonStyleFor(variant)),
      size_(size) {
    setAttribute(Qt::WA_Hover);
    setAttribute(Qt::WA_TranslucentBackground);
    label_engine_ = new MarqueeEngine(this);
    label_engine_->setGap(32);
    label_engine_->setSpeed(25);
    label_engine_->setAlignment(Qt::AlignCenter);
    label_engine_->setStyle(appButtonSizeSpec(size_).label);
    label_engine_->setText(label_);
    label_engine_->setContext(this);
    connect(label_engine_, &MarqueeEngine::frame, this, [this] { update(); });
    // A changed display text can have another natural width, which sizeHint reads. updateGeometry
    // alone brings no resize event when the size stays the same, so the label is laid out again by
    // a direct call.
    connect(label_engine_, &MarqueeEngine::displayChanged, this, [this] {
        updateGeometry();
        resizeEvent(nullptr);
        update();
    });

    ring_ = new FocusRingAnimator(this);
    connect(ring_, &FocusRingAnimator::changed, this, [this] { update(); });
    // The highlight mode can change while the focus stays put, and then no focus event arrives to
    // update the ring.
    connect(&FocusHighlight::instance(), &FocusHighlight::modeChanged, this,
            [this] { ring_->setFocused(hasKeyboardFocus(this)); });

    press_ = new QVariantAnimation(this);
    press_->setStartValue(1.0);
    press_->setEndValue(0.98);
    press_->setDuration(Durations::press);
    press_->setEasingCurve(Motion::easeInOut());
    connect(press_, &QVariantAnimation::valueChanged, this, [this] { update(); });

    fade_ = new QVariantAnimation(this);
    fade_->setStartValue(0.0);
    fade_->setEndValue(1.0);
    fade_->setDuration(Durations::colorFade);
    connect(fade_, &QVariantAnimation::valueChanged, this, [this] { update(); });

    spinner_ = Motion::spinnerTurn(this);

    connect(&ThemeService::instance(), &ThemeService::changed, this, [this] { stateChanged(); });
    // Both ends of the fade start at the current colours, so the stateChanged call below finds no
    // difference and a new button appears without fading in.
    from_ = to_ = targetColors();
    fromShadow_ = to_.shadow ? 1 : 0;
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    stateChanged();
}

// A fade that is not running counts as finished (t = 1). When the shadow goes away, a quarter into
// the fade gives 1 + (0 - 1) * 0.25 = 0.75.
double AppButton::shadowStrength() const {
    const double t = fade_->state() == QAbstractAnimation::Running ? fade_->currentValue().toDouble() : 1.0;
    return fromShadow_ + ((to_.shadow ? 1.0 : 0.0) - fromShadow_) * t;
}

ButtonColors AppButton::targetColors() const {
    return appButtonColors(*style_, bool(onPressed_), loading_, hovered_ || pressed_, pressed_,
                           ThemeService::instance().isDark());
}

// Brings focus, cursor, spinner and colours in line with the fields, so it must run after the
// fields are set. Calling it again without a change leaves a running fade alone, because the new
// colours are compared with the fade's target and not with what is shown.
void AppButton::stateChanged() {
    setFocusPolicy(isActive() ? Qt::StrongFocus : Qt::NoFocus);
    setCursor(isActive() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (!isActive()) {
        // Hover is cleared before setPressed, which calls stateChanged again. That inner call sees
        // pressed_ already false, so it goes no deeper, and it already computes the final inactive
        // colours.
        hovered_ = false;
        if (pressed_) setPressed(false);
        // Setting Qt::NoFocus does not take away focus the widget already holds.
        if (hasFocus()) clearFocus();
    }
    if (loading_ && spinner_->state() != QAbstractAnimation::Running) spinner_->start();
    if (!loading_) spinner_->stop();
    const ButtonColors next = targetColors();
    if (next.background != to_.background || next.content != to_.content || next.border != to_.border ||
        next.shadow != to_.shadow) {
        // Fade from what is shown now.
        const double t = fade_->currentValue().toDouble();
        ButtonColors shown = to_;
        if (fade_->state() == QAbstractAnimation::Running) {
            shown.background = lerpColor(from_.background, to_.background, t);
            shown.content = lerpColor(from_.content, to_.content, t);
        }
        // Read before to_ and the fade are replaced, since shadowStrength depends on both. With
        // the colours above, this lets an interrupted fade go on from its blend: stopped at 40 %,
        // the new one starts at that 40 % mix instead of jumping.
        fromShadow_ = shadowStrength();
        from_ = shown;
        to_ = next;
        // start() does nothing on a running animation, so it is stopped first to begin again at 0.
        fade_->stop();
        fade_->start();
    }
    update();
}

void AppButton::setLabel(const QString& label) {
    label_ = label;
    label_engine_->setText(label);
    updateGeometry();
    resizeEvent(nullptr);
    update();
}
// An empty function makes the button inactive, which also drops its focus and any press in
// progress.
void AppButton::setOnPressed(std::function<void()> f) {
    onPressed_ = std::move(f);
    stateChanged();
}
void AppButton::setLoading(bool loading) {
    loading_ = loading;
    stateChanged();
}
ButtonSizeSpec AppButton::sizeSpec() const {
    ButtonSizeSpec spec = appButtonSizeSpec(size_);
    if (iconSize_ > 0) spec.iconSize = iconSize_;
    return spec;
}

void AppButton::setIconSize(int size) {
    if (size == iconSize_) return;
    iconSize_ = size;
    updateGeometry();
    update();
}

void AppButton::setIcon(const QString& icon) {
    icon_ = icon;
    updateGeometry();
    update();
}
void AppButton::setVariant(ButtonVariant v) {
    variant_ = v;
    style_ = &buttonStyleFor(v);
    stateChanged();
}
// Only the address is kept. A later setVariant replaces this style with the variant's own.
void AppButton::setButtonStyle(const ButtonStyle& style) {
    style_ = &style;
    stateChanged();
}
// Sets both policies at once, so the vertical one is worked out again from fillHeight_ to keep an
// earlier setFillHeight in force.
void AppButton::setFullWidth(bool on) {
    fullWidth_ = on;
    setSizePolicy(on ? QSizePolicy::Expanding : QSizePolicy::Maximum,
                  fillHeight_ ? QSizePolicy::Preferred : QSizePolicy::Fixed);
    updateGeometry();
}
void AppButton::setFillHeight(bool on) {
    if (on == fillHeight_) return;
    fillHeight_ = on;
    // The width policy stays as its owner set it.
    QSizePolicy policy = sizePolicy();
    policy.setVerticalPolicy(on ? QSizePolicy::Preferred : QSizePolicy::Fixed);
    setSizePolicy(policy);
    // The icon leaves the label's row or returns to it, so the label's room changes even if the
    // widget's size does not.
    resizeEvent(nullptr);
    update();
}

// Only pressing is animated: on release the scale is 1.0 at once.
double AppButton::pressScale() const { return pressed_ ? press_->currentValue().toDouble() : 1.0; }

// The early return makes pressedChanged fire on real changes only and ends the recursion with
// stateChanged. Listeners already see the new pressed() value.
void AppButton::setPressed(bool on) {
    if (on == pressed_) return;
    pressed_ = on;
    if (on) {
        press_->setDirection(QAbstractAnimation::Forward);
        press_->start();
    } else {
        press_->stop();
        press_->setCurrentTime(0);
    }
    emit pressedChanged(on);
    stateChanged();
}

// The spinner takes the icon's place, so loading reserves the same room. Rounding up keeps a
// fractional label width from being cut: padding 18, label 60.3 and icon 16 give 36 + 60.3 + 16 +
// 8 = 120.3, hence 121.
QSize AppButton::sizeHint() const {
    const ButtonSizeSpec spec = sizeSpec();
    double w = 2 * spec.paddingH + label_engine_->naturalWidth();
    if (loading_ || !icon_.isEmpty()) w += spec.iconSize + kLeadGap;
    return QSize(int(std::ceil(w)), spec.height);
}

// Leaves the label out, so a layout may squeeze the button down to its padding and one icon width.
QSize AppButton::minimumSizeHint() const {
    const ButtonSizeSpec spec = sizeSpec();
    return QSize(2 * spec.paddingH + spec.iconSize, spec.height);
}

// The drawn box keeps its specified height and is centred in a taller widget: a 40 high box in a
// height of 60 starts at y = 10. In fill mode it is the whole widget.
QRectF AppButton::contentBox() const {
    if (fillHeight_) return QRectF(rect());
    const ButtonSizeSpec spec = sizeSpec();
    const double h = spec.height;
    return QRectF(0, (height() - h) / 2.0, width(), h);
}

// The loading spinner counts as an icon here, even when no icon is set.
AppButton::LeadPlace AppButton::leadPlace() const {
    if (!loading_ && icon_.isEmpty()) return LeadPlace::none;
    if (!fillHeight_) return LeadPlace::beside;
    // A short filled box has no room for a row of its own for the icon.
    return height() >= stackedMinHeight ? LeadPlace::above : LeadPlace::none;
}

// Only an icon beside the label costs it width. At width 100 with padding 18 and icon 16, the room
// is 64 alone and 40 beside the icon; it never goes below 0.
double AppButton::labelRoom() const {
    const ButtonSizeSpec spec = sizeSpec();
    double avail = width() - 2 * spec.paddingH;
    if (leadPlace() == LeadPlace::beside) avail -= spec.iconSize + kLeadGap;
    return std::max(0.0, avail);
}

// Icon, gap and label are centred as one group. In a box 200 wide with icon 16 and label 60, the
// group is 84 wide and starts at 58; the label runs from 82 to 142. The label is capped at
// labelRoom, and without an icon r.icon stays empty, which paintEvent checks.
AppButton::ContentRects AppButton::contentRects() const {
    const ButtonSizeSpec spec = sizeSpec();
    const QRectF box = contentBox();
    const double icon = spec.iconSize;
    const double labelW = std::min(label_engine_->naturalWidth(), labelRoom());
    const double cx = box.center().x();
    ContentRects r;
    switch (leadPlace()) {
    case LeadPlace::beside: {
        const double x = cx - (icon + kLeadGap + labelW) / 2;
        r.icon = QRectF(x, box.center().y() - icon / 2, icon, icon);
        r.label = QRectF(x + icon + kLeadGap, box.top(), labelW, box.height());
        break;
    }
    case LeadPlace::above: {
        const double lineH = QFontMetricsF(spec.label.font()).height();
        const double top = box.center().y() - (icon + kStackGap + lineH) / 2;
        r.icon = QRectF(cx - icon / 2, top, icon, icon);
        r.label = QRectF(cx - labelW / 2, top + icon + kStackGap, labelW, lineH);
        break;
    }
    case LeadPlace::none: r.label = QRectF(cx - labelW / 2, box.top(), labelW, box.height()); break;
    }
    return r;
}

// The event is not read, since other methods call this with null to lay out the label again.
void AppButton::resizeEvent(QResizeEvent*) {
    label_engine_->setDirection(layoutDirection());
    label_engine_->layout(labelRoom());
}

void AppButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QRectF box = contentBox();

    // Shrink a little while the focus ring shows, then by the press scale.
    const double ringScale = focusRingScale(box.width(), box.height(), ring_->value());
    const double scale = ringScale * pressScale();
    if (scale != 1.0) {
        // Moving the origin to the box's centre and back makes the scale shrink towards the centre
        // and not the top left corner.
        p.translate(box.center());
        p.scale(scale, scale);
        p.translate(-box.center());
    }

    const double t = fade_->state() == QAbstractAnimation::Running ? fade_->currentValue().toDouble() : 1.0;
    const QColor bg = lerpColor(from_.background, to_.background, t);
    const QColor fg = lerpColor(from_.content, to_.content, t);
    const double radius = style_->radius;
    const double half = style_->borderWidth / 2;
    // A pen is centred on its path, so the shape moves in by half the border: 0.75 for a width of
    // 1.5. The stroke then stays inside the box.
    const QRectF shape = to_.border ? box.adjusted(half, half, -half, -half) : box;
    if (const double s = shadowStrength(); s > 0) {
        const QColor shadow = Palette::shadow();
        paintBoxShadow(p, box, radius, {withAlpha(shadow, shadow.alphaF() * s), QPointF(0, 2), 4, 0});
    }
    // If the old state had no border, the new one is drawn in its final colour from the start, as
    // there is nothing to blend from.
    p.setPen(to_.border ? QPen(lerpColor(from_.border.value_or(*to_.border), *to_.border, t), style_->borderWidth)
                        : Qt::NoPen);
    p.setBrush(bg);
    p.drawRoundedRect(shape, radius, radius);

    const ContentRects content = contentRects();
    if (!content.icon.isEmpty()) {
        const QRectF& iconRect = content.icon;
        if (loading_) {
            p.save();
            p.setPen(QPen(fg, 2, Qt::SolidLine, Qt::RoundCap));
            p.setBrush(Qt::NoBrush);
            // drawArc counts sixteenths of a degree, anticlockwise. The negated start makes the
            // spinner turn clockwise, and 270 * 16 leaves a quarter of the circle open.
            const int start = int(spinner_->currentValue().toDouble() * 16);
            p.drawArc(iconRect.adjusted(1, 1, -1, -1), -start, 270 * 16);
            p.restore();
        } else {
            AppIcons::paint(p, iconRect, icon_, fg, layoutDirection());
        }
    }
    label_engine_->paint(p, content.label, fg);

    // The ring is painted around the unscaled box, so the scale must be gone by now.
    if (scale != 1.0) p.resetTransform();
    ring_->paint(p, box, CornerRadii::all(style_->radius));
}

void AppButton::enterEvent(QEnterEvent* e) {
    QWidget::enterEvent(e);
    if (!isActive()) return;
    hovered_ = true;
    stateChanged();
}

void AppButton::leaveEvent(QEvent* e) {
    QWidget::leaveEvent(e);
    hovered_ = false;
    stateChanged();
}

// focusRingHit gets the position relative to the box's corner, which differs from the widget's
// corner when the box is centred in a taller widget.
bool AppButton::hitsDrawnButton(const QPointF& pos) const {
    // While the focus ring shrinks the button, a press in the freed band misses it.
    const QRectF box = contentBox();
    return rect().contains(pos.toPoint()) && focusRingHit(pos - box.topLeft(), box.size(), ring_->value());
}

void AppButton::mousePressEvent(QMouseEvent* e) {
    if (!isActive() || e->button() != Qt::LeftButton || !hitsDrawnButton(e->position())) {
        // An ignored press goes on to the parent widget. An accepted one makes Qt send the release
        // here, even from outside the button.
        e->ignore();
        return;
    }
    setPressed(true);
}

// pressed_ is already false if the button became inactive during the press, and then the release
// does nothing. The press is ended before activate, because the action may delete the button;
// releasing off the drawn button cancels the click.
void AppButton::mouseReleaseEvent(QMouseEvent* e) {
    if (!pressed_) return;
    setPressed(false);
    if (hitsDrawnButton(e->position())) activate();
}

bool AppButton::activate() {
    if (!isActive()) return false;
    // A copy: the action may replace the button's action or delete the button.
    auto action = onPressed_;
    // The button may no longer exist after this call, so no member may be used from here on, nor
    // by callers after activate returns.
    action();
    return true;
}

void AppButton::keyPressEvent(QKeyEvent* e) {
    const int k = e->key();
    if (isActive() && (k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Space)) {
        // Accepted before the repeat check, so repeats are swallowed too and do not reach the
        // parent.
        e->accept();
        // Holding the key must not run the action again with every repeat.
        if (e->isAutoRepeat()) return;
        activate();
        return;
    }
    QWidget::keyPressEvent(e);
}

void AppButton::focusInEvent(QFocusEvent* e) {
    QWidget::focusInEvent(e);
    ring_->setFocused(hasKeyboardFocus(this));
}

void AppButton::focusOutEvent(QFocusEvent* e) {
    QWidget::focusOutEvent(e);
    ring_->setFocused(false);
}

}  // namespace qw
