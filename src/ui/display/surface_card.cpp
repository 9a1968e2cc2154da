/*
 * Holds two separate widgets: a card that lifts on interaction, and a text block that appears to
 * be typed at a caret. The card keeps its state in flags; refreshLift turns them into two
 * animations, one for scale and shadows and one for the border, and signals changes. A graphics
 * effect draws the scaled surface, its shadows and the focus ring. The text block takes its
 * progress from a bound loop, lays its lines out from the bottom up, and uses the same layout for
 * painting and for placing the caret.
 */
#include "ui/display/surface_card.h"

#include "platform/sound_effects.h"
#include "ui/app_colors.h"
#include "ui/display/badge_glyph.h"
#include "ui/focus_ring.h"
#include "ui/motion.h"
#include "ui/style/component_styles.h"
#include "ui/style/display_metrics.h"
#include "ui/tappable_surface.h"
#include "ui/ui_text.h"

#include <QGraphicsEffect>
#include <QPainter>
#include <QTextLayout>
#include <QVBoxLayout>
#include <cmath>

namespace qw {

namespace {
constexpr double restBorder = 1;
// Room the shadows take around the box.
constexpr int shadowRoom = 24;

constexpr int growMs = 260;
constexpr double lineGap = 18, lineHeight = 1.45;

// Start and end are both 0, so valueOf reports 0 until the first animateTo.
QVariantAnimation* tween(QObject* parent, int ms, const QEasingCurve& curve) {
    auto* a = new QVariantAnimation(parent);
    a->setStartValue(0.0);
    a->setEndValue(0.0);
    a->setDuration(ms);
    a->setEasingCurve(curve);
    return a;
}

// At rest, the end value counts as the current one, since animateTo always stores its target
// there. Setting an end value by hand would therefore move the shown state at once.
double valueOf(const QVariantAnimation* a) {
    return a->state() == QAbstractAnimation::Running ? a->currentValue().toDouble() : a->endValue().toDouble();
}

// Runs from where it is to target (at once when ms is 0).
void animateTo(QVariantAnimation* a, double target, int ms) {
    // Has to be read before stop(), after which valueOf would return the old target. A lift turned
    // back at 0.4 on its way to 1 so runs from 0.4 to 0 without a jump.
    const double from = valueOf(a);
    a->stop();
    a->setStartValue(ms > 0 ? from : target);
    a->setEndValue(target);
    // The duration stays at least 1 ms, which also gives the jump below a real end time to move
    // to.
    a->setDuration(std::max(1, ms));
    if (ms > 0 && from != target)
        a->start();
    else
        a->setCurrentTime(a->duration());
}
}  // namespace

QList<BoxShadow> cardShadows() {
    const QColor c = Palette::shadow();
    // The hairline under the soft shadow is the shadow's colour at 5 % in both themes, not a
    // share of the theme's own opacity.
    QColor hairline = c;
    hairline.setAlphaF(0.05);
    return {{c, QPointF(0, 2), 4, 0}, {hairline, QPointF(0, 1), 1, 0}};
}

QList<BoxShadow> softCardShadows() {
    const QColor c = Palette::shadow();
    return {{c, QPointF(0, 8), 16, -2}, {withAlpha(c, 0.06), QPointF(0, 4), 4, 0}};
}

QList<BoxShadow> subtleCardShadows() {
    const QColor c = Palette::shadow();
    return {{c, QPointF(0, 4), 8, -2}, {withAlpha(c, 0.04), QPointF(0, 2), 2, 0}};
}

QList<BoxShadow> hoveredCardShadows() {
    const QColor c = Palette::shadow();
    return {{c, QPointF(0, 4), 8, -1}, {withAlpha(c, 0.06), QPointF(0, 2), 2, 0}};
}

QList<BoxShadow> pressedCardShadows() { return {{Palette::shadow(), QPointF(0, 1), 2, 0}}; }

// The search starts at the parent, so a card passed in finds the card around it, not itself. The
// nearest one wins; null input or no card above gives null.
SurfaceCard* CardLiftScope::cardOf(const QWidget* widget) {
    for (QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto* card = qobject_cast<SurfaceCard*>(w)) return card;
    return nullptr;
}

// The card's box: fill and border with the outer corners, the padded content inside.
class SurfaceCard::Box : public QWidget {
public:
    explicit Box(SurfaceCard* card) : QWidget(card), card_(card) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double w = card_->borderWidth();
        p.setPen(QPen(card_->borderColor(), w));
        p.setBrush(Palette::surface());
        // Insetting by half the current width makes a growing border widen inwards: at 2 px the
        // path moves in by 1 px and the outer edge stays put.
        p.drawPath(roundedRectPath(QRectF(rect()).adjusted(w / 2, w / 2, -w / 2, -w / 2), card_->outerRadius()));
    }

private:
    SurfaceCard* card_;
};

// The padded content, clipped inside the 1 px border with corners 1 px tighter than the card's.
class SurfaceCard::ContentClip : public QWidget {
public:
    ContentClip(SurfaceCard* card, QWidget* parent) : QWidget(parent), card_(card) {}
    // The mask depends on the size and on the card's corners. Resizing is handled below, but a
    // change of corners alone needs an explicit call, as in setSwipeProgress.
    void refreshMask() {
        const QPainterPath inner =
            roundedRectPath(QRectF(rect()).adjusted(restBorder, restBorder, -restBorder, -restBorder),
                            card_->outerRadius().deflated(restBorder));
        setMask(QRegion(inner.toFillPolygon().toPolygon()));
    }

protected:
    void resizeEvent(QResizeEvent*) override { refreshMask(); }

private:
    SurfaceCard* card_;
};

// Scales the card's surface about its centre by the lift (or the focus ring's shrink), lays
// its shadows under it and the focus ring over its edge.
class SurfaceCard::LiftEffect : public ScalingEffect {
public:
    explicit LiftEffect(SurfaceCard* card) : ScalingEffect(card), card_(card) {}
    QRectF boundingRectFor(const QRectF& r) const override {
        // Reserves space for the shadows, which fall outside the source. Offset, blur and spread
        // of the largest one in this file add up to 8 + 16 - 2 = 22, within the 24 reserved; a
        // larger shadow needs more room here.
        return r.adjusted(-shadowRoom, -shadowRoom, shadowRoom, shadowRoom);
    }

protected:
    void draw(QPainter* painter) override {
        const QRectF b = sourceBoundingRect(Qt::LogicalCoordinates);
        const FocusRingAnimator* ring = card_->surface_->focusRing();
        // Lift and focus ring each contribute a factor, so both can act at the same time.
        const double s = card_->liftScale() * focusRingScale(b.width(), b.height(), ring->value());
        const double t = valueOf(card_->lift_);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (s != 1.0) {
            // Moving the origin to the centre and back makes the scaling spread evenly to all
            // sides.
            painter->translate(b.center());
            painter->scale(s, s);
            painter->translate(-b.center());
        }
        const double r = card_->options_.cornerRadius;
        // The soft shadow grows in as the card lifts.
        for (const BoxShadow& sh : card_->options_.lift.restShadows())
            if (t < 1) paintBoxShadow(*painter, b, r, {withAlpha(sh.color, 1 - t), sh.offset, sh.blur, sh.spread});
        for (const BoxShadow& sh : card_->options_.lift.liftedShadows())
            if (t > 0) paintBoxShadow(*painter, b, r, {withAlpha(sh.color, t), sh.offset, sh.blur, sh.spread});
        // Drops the scaling used for the shadows before drawScaled, which receives s as its own
        // argument. The ring is painted last so that it lies over the card's edge.
        painter->restore();
        drawScaled(painter, s);
        ring->paint(*painter, b, card_->outerRadius());
    }

private:
    SurfaceCard* card_;
};

SurfaceCard::SurfaceCard(QWidget* child, Options options, QWidget* parent)
    : QWidget(parent), child_(child), options_(std::move(options)) {
    box_ = new Box(this);
    auto* boxLayout = new QVBoxLayout(box_);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    clip_ = new ContentClip(this, box_);
    boxLayout->addWidget(clip_);
    auto* content = new QVBoxLayout(clip_);
    content->setContentsMargins(options_.padding, options_.padding, options_.padding, options_.padding);
    content->setSpacing(0);
    if (child_) content->addWidget(child_, options_.expandChild ? 1 : 0);
    // Without expandChild the stretch takes the spare height, which keeps the child at the top at
    // its own height.
    if (!options_.expandChild) content->addStretch(1);
    surface_ = new TappableSurface(box_, options_.onTap, options_.onLongPress, options_.cornerRadius, this);
    surface_->setOnFocusHighlightChanged([this](bool on) {
        focusHighlighted_ = on;
        update();
        refreshLift();
    });
    // The first callback sets the pressed flag and the other two clear it, so no way of ending a
    // press leaves the highlight on.
    surface_->setPressCallbacks([this] { setPressed(true); }, [this] { setPressed(false); },
                                [this] { setPressed(false); });
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(DisplayMetrics::liftRoom, DisplayMetrics::liftRoom, DisplayMetrics::liftRoom,
                            DisplayMetrics::liftRoom);
    lay->addWidget(surface_);
    // Replaces the surface's own ring effect: this one draws the ring too.
    effect_ = new LiftEffect(this);
    // Qt deletes the effect that was installed before and takes ownership of the new one, so
    // effect_ must not be deleted by hand.
    surface_->setGraphicsEffect(effect_);
    connect(surface_->focusRing(), &FocusRingAnimator::changed, this, [this] { effect_->update(); });
    // The effect reads lift_ when it draws, so the animation has to exist before the first paint.
    lift_ = tween(this, options_.lift.liftMs, Motion::cubic(0.215, 0.61, 0.355, 1.0));
    accent_ = tween(this, options_.lift.boxMs, QEasingCurve(QEasingCurve::Linear));
    connect(lift_, &QVariantAnimation::valueChanged, this, [this] { effect_->update(); });
    connect(accent_, &QVariantAnimation::valueChanged, box_, [this] { box_->update(); });
    // With a time of 0, a card created as selected shows its accent border from the start instead
    // of fading it in.
    animateTo(accent_, options_.selected ? 1 : 0, 0);
    setAttribute(Qt::WA_Hover);
}

// Interpolates between 1 and the configured scale: with a scale of 1.02 and the lift half done,
// the result is 1.01.
double SurfaceCard::liftScale() const { return 1 + (options_.lift.scale - 1) * valueOf(lift_); }

void SurfaceCard::setSwipeProgress(double progress) {
    // Stored first, because refreshLift and outerRadius both read it. The mask is then rebuilt by
    // hand, since the corners change without a resize.
    swipe_ = std::clamp(progress, 0.0, 1.0);
    refreshLift();
    clip_->refreshMask();
    box_->update();
}

CornerRadii SurfaceCard::outerRadius() const {
    const double r = options_.cornerRadius;
    // The trailing corners straighten as the swipe opens: a radius of 16 at a progress of 0.25
    // gives 12, and at 1 they are square. In right-to-left layouts the two sides swap.
    const double trailing = (1 - swipe_) * r;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QSizeF lead(r, r), trail(trailing, trailing);
    return rtl ? CornerRadii{trail, lead, lead, trail} : CornerRadii{lead, trail, trail, lead};
}

QColor SurfaceCard::borderColor() const {
    // An invalid accent colour means none was chosen, and the theme's primary colour takes its
    // place.
    const QColor accent = options_.accentColor.isValid() ? options_.accentColor : Palette::primary();
    return lerpColor(Palette::border(), withAlpha(accent, options_.lift.accentAlpha), valueOf(accent_));
}

double SurfaceCard::borderWidth() const {
    return restBorder + (options_.lift.accentBorder - restBorder) * valueOf(accent_);
}

void SurfaceCard::refreshLift() {
    const bool now = lifted();
    // Can be called at any time: a settled animation whose target is unchanged does not start
    // again, and a running one carries on from its current value.
    animateTo(lift_, now ? 1 : 0, options_.lift.liftMs);
    // While a swipe reveals actions the box follows without animation.
    animateTo(accent_, (options_.selected || now) ? 1 : 0, swipe_ > 0 ? 0 : options_.lift.boxMs);
    box_->update();
    if (now != lastLifted_) {
        // The new state is stored before the signal, so a slot that leads back here does not emit
        // the same change twice.
        lastLifted_ = now;
        emit liftedChanged(now);
    }
    refreshHighlight();
}

void SurfaceCard::setPressed(bool pressed) {
    // A press leaves the lift as it is; only the highlight changes.
    pressed_ = pressed;
    refreshHighlight();
}

void SurfaceCard::refreshHighlight() {
    if (highlighted() == lastHighlighted_) return;
    lastHighlighted_ = highlighted();
    emit highlightChanged(lastHighlighted_);
}

void SurfaceCard::enterEvent(QEnterEvent* e) {
    QWidget::enterEvent(e);
    hovered_ = true;
    update();
    refreshLift();
}

void SurfaceCard::leaveEvent(QEvent* e) {
    QWidget::leaveEvent(e);
    hovered_ = false;
    update();
    refreshLift();
}

// --- TypingText ---

TypingText::TypingText(QWidget* parent) : QWidget(parent) {
    blink_ = caretBlink(this);
    blink_->start();
    caret_ = new BadgeGlyph(blink_, 0, this);
    caret_->hide();
    height_ = tween(this, growMs, Motion::cubic(0, 0, 0.58, 1));
    // Every step of the growing height moves the clip edge, which cuts the caret as well as the
    // text, so both are brought up to date.
    connect(height_, &QVariantAnimation::valueChanged, this, [this] {
        placeCaret();
        update();
    });
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void TypingText::bind(TypewriterText* loop) {
    // Drops every connection from the previous loop, so that only one loop drives the text.
    // Binding null stops there and leaves the last text standing.
    if (loop_) disconnect(loop_, nullptr, this, nullptr);
    loop_ = loop;
    if (!loop) return;
    QList<Line> lines;
    for (const TypewriterText::Line& l : loop->lines()) lines << Line{uiText(l.key), l.emphasis};
    // The lines must be in place before sync, because setProgress limits the visible count to the
    // number of lines. The closing sync shows the loop's present state without waiting for its
    // next change.
    setLines(lines);
    auto sync = [this] {
        if (loop_) setProgress(loop_->visibleLines(), loop_->typedChars());
    };
    connect(loop, &TypewriterText::changed, this, sync);
    sync();
}

void TypingText::setLines(QList<Line> lines) {
    lines_ = std::move(lines);
    visible_ = std::min(visible_, int(lines_.size()));
    placeCaret();
    updateGeometry();
    update();
}

void TypingText::setStyle(std::optional<TextStyle> style) {
    style_ = std::move(style);
    placeCaret();
    updateGeometry();
    update();
}

void TypingText::setProgress(int visibleLines, std::optional<int> typedChars) {
    visible_ = std::clamp(visibleLines, 0, int(lines_.size()));
    typed_ = typedChars;
    // Uses the visible count set just above. A widget not on screen jumps to the new height, and a
    // visible one grows to it.
    animateTo(height_, layoutLines(width()).height, isVisible() ? growMs : 0);
    placeCaret();
    updateGeometry();
    update();
}

void TypingText::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    placeCaret();
}

TextStyle TypingText::lineStyle(int index) const {
    // A style set from outside applies to every line and overrides the emphasis.
    if (style_) return *style_;
    const bool emphasis = index >= 0 && index < lines_.size() && lines_[index].emphasis;
    TextStyle s = emphasis ? AppTextStyles::headlineMedium().withColor(Palette::textPrimary())
                           : AppTextStyles::bodyLarge().withColor(Palette::textSecondary());
    s.lineHeight = lineHeight;
    return s;
}

QString TypingText::typedPart() const {
    if (visible_ == 0) return {};
    const QString& t = lines_[visible_ - 1].text;
    // Only the last visible line can be partly typed, and a missing count means it is complete.
    // For a text of 5 characters, a count of 3 gives the first 3 and a count of 9 gives all 5.
    return typed_ ? t.left(std::clamp(*typed_, 0, int(t.size()))) : t;
}

namespace {
// Lays a centred, wrapped line out for a width; returns its height.
double layOut(QTextLayout& layout, const TextStyle& style, double width) {
    layout.setFont(style.font());
    QTextOption opt(Qt::AlignHCenter);
    opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(opt);
    const double lh = style.lineHeightPx();
    double y = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // Keeps the width positive, even for a widget that has not been given a size yet.
        line.setLineWidth(std::max(1.0, width));
        line.setLeadingIncluded(false);
        // Each line sits in its own slot of the style's line height; the option centres it.
        line.setPosition(QPointF(0, y + (lh - line.height()) / 2));
        y += lh;
    }
    layout.endLayout();
    return y;
}
}  // namespace

TypingText::Laid TypingText::layoutLines(double width) const {
    Laid out;
    for (int i = 0; i < visible_; ++i) {
        if (i > 0) out.height += lineGap;
        out.tops << out.height;
        // Lays out the full text even while it is being typed, so wrapping and height do not shift
        // with each character. Two lines of 30 px get tops of 0 and 48 and a total height of 78.
        QTextLayout layout(lines_[i].text);
        out.height += layOut(layout, lineStyle(i), width);
    }
    return out;
}

QSize TypingText::sizeHint() const {
    // The height depends on the wrapping width, so a narrow or not yet sized widget is measured at
    // 320.
    const int w = std::max(width(), 320);
    return QSize(w, int(std::ceil(layoutLines(w).height)));
}

// The visible box stands on the bottom edge: in a widget 200 high, an animated height of 40 out of
// 78 starts at 160. The cap matters when the text has become shorter than the animated height.
double TypingText::shownTop(const Laid& laid) const { return height() - std::min(valueOf(height_), laid.height); }

std::optional<QPointF> TypingText::insertionPoint() const {
    if (visible_ == 0 || !typed_) return std::nullopt;
    const int last = visible_ - 1;
    const double w = width();
    const Laid laid = layoutLines(w);
    QTextLayout layout(lines_[last].text);
    layOut(layout, lineStyle(last), w);
    // The position is looked up in the layout of the whole line, so the caret sits where the next
    // character will appear, even across a wrap.
    const int n = int(typedPart().size());
    const QTextLine line = layout.lineForTextPosition(n);
    if (!line.isValid()) return std::nullopt;
    // Uses the same bottom-anchored origin as paintEvent; the two must change together or the
    // caret drifts off the text.
    const double top = height() - laid.height + laid.tops[last];
    return QPointF(line.cursorToX(n), top + line.y() + line.height() / 2);
}

void TypingText::placeCaret() {
    const std::optional<QPointF> at = insertionPoint();
    if (!at) {
        caret_->hide();
        return;
    }
    // The index is valid because insertionPoint returns nothing when no line is visible.
    const TextStyle style = lineStyle(visible_ - 1);
    caret_->setFontSize(style.size);
    caret_->placeAt(*at);
    // The caret is cut with the growing box, like the text it follows.
    const int top = int(std::ceil(shownTop(layoutLines(width()))));
    // Reads the caret's geometry, so it must follow the calls that set its size and position.
    const QRect shown = QRect(0, top, width(), height() - top).intersected(caret_->geometry());
    if (shown.isEmpty()) {
        caret_->hide();
        return;
    }
    // A mask is given in the caret's own coordinates, hence the shift by its position. A caret
    // that is fully visible must lose any mask left from an earlier step.
    if (shown == caret_->geometry())
        caret_->clearMask();
    else
        caret_->setMask(QRegion(shown.translated(-caret_->pos())));
    caret_->show();
}

void TypingText::paintEvent(QPaintEvent*) {
    if (visible_ == 0) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const double w = width();
    const Laid laid = layoutLines(w);
    // Anchored at the bottom centre; the growing box clips what does not fit yet.
    const double boxTop = shownTop(laid);
    p.setClipRect(QRectF(0, boxTop, w, height() - boxTop));
    const double origin = height() - laid.height;
    for (int i = 0; i < visible_; ++i) {
        const TextStyle style = lineStyle(i);
        const QColor color = style.colorOr(Palette::textPrimary());
        QTextLayout layout(lines_[i].text);
        // Earlier lines are shown whole; only the last one stops at the typed part.
        const int n = i == visible_ - 1 ? int(typedPart().size()) : int(lines_[i].text.size());
        QTextCharFormat typed, rest;
        typed.setForeground(color);
        rest.setForeground(transparentRole()());
        QList<QTextLayout::FormatRange> formats{{0, n, typed}};
        // The untyped rest is drawn transparent instead of being left out, which keeps the centred
        // line from shifting. With 2 of 5 characters typed, the ranges are 0 to 2 in colour and
        // the other 3 transparent.
        if (n < lines_[i].text.size()) formats << QTextLayout::FormatRange{n, int(lines_[i].text.size()) - n, rest};
        layout.setFormats(formats);
        layOut(layout, style, w);
        layout.draw(&p, QPointF(0, origin + laid.tops[i]));
    }
}

}  // namespace qw
