/*
 * Paints the step card and runs its next and skip actions. The free functions at the top turn
 * animation progress and the target's position into plain numbers, which the card reads through
 * entrance() and placeIn(). placeIn() fixes the height limit, alignment and geometry; the resize
 * that follows lays out the buttons and the scrolling text. paintEvent() draws only the box and
 * the title, while a graphics effect applies opacity and scale to the card with its children. Once
 * the advancing flag is set it is never cleared, and sizing, placing, painting and both actions
 * check it first.
 */
#include "ui/tour_step_card.h"

#include "ui/app_button.h"
#include "ui/focus_ring.h"
#include "ui/lists/app_scroll_area.h"
#include "ui/motion.h"
#include "ui/theme_service.h"
#include "ui/ui_text.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QVariantAnimation>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace qw {

// One eased value drives both results: the scale covers only the stretch from kEntranceStartScale
// to 1. At t = 0 this gives opacity 0 and scale 0.88; where the curve yields 0.5 it gives opacity
// 0.5 and scale 0.94. Progress outside 0..1 is clamped.
TourCardEntrance tourCardEntrance(double t) {
    static const QEasingCurve curve = Motion::cubic(0.215, 0.61, 0.355, 1.0);
    const double e = curve.valueForProgress(std::clamp(t, 0.0, 1.0));
    return {e, TourCard::kEntranceStartScale + (1.0 - TourCard::kEntranceStartScale) * e};
}

// Maps the target's share of the width from 0..1 to -1..1. With a width of 1000 and a centre at
// 250 the share is 0.25 and the result -0.5. A missing or non-finite centre gives 0, the middle,
// and a centre beyond an edge is clamped to that edge. A width of exactly 600 still returns none.
std::optional<double> tourCardPlacement(double availableWidth, std::optional<double> targetCentreX) {
    if (!std::isfinite(availableWidth) || availableWidth <= TourCard::kRealignAboveWidth) return std::nullopt;
    double f = 0.5;
    if (targetCentreX && std::isfinite(*targetCentreX)) f = std::clamp(*targetCentreX / availableWidth, 0.0, 1.0);
    return 2 * f - 1;
}

// Only x is used by the placement, so the mapped point is the middle of the top edge. A null,
// hidden or zero-sized target gives none, which tourCardPlacement() turns into a centred card.
std::optional<double> tourTargetCentreX(const QWidget* target) {
    if (!target || !target->isVisible() || target->width() <= 0 || target->height() <= 0) return std::nullopt;
    const QWidget* top = target->window();
    return target->mapTo(top, QPointF(target->width() / 2.0, 0)).x();
}

void TourStepAdvance::advanceTourStep() {
    if (advancing_) return;
    // Set before the action runs, so a press that arrives from inside the action returns at the
    // check above. It is set even when there is no action to call.
    advancing_ = true;
    if (advance_) advance_();
}

namespace {

// Draws the card, its buttons included, at the entrance's opacity and scale about its centre.
class TourCardEntranceEffect : public ScalingEffect {
public:
    explicit TourCardEntranceEffect(TourStepCard* card) : ScalingEffect(card), card_(card) {}

protected:
    void draw(QPainter* painter) override {
        const TourCardEntrance e = card_->entrance();
        // The entrance and the overlay's fade multiply: 0.5 of the entrance at a content opacity
        // of 0.4 draws at 0.2. At zero nothing is drawn at all.
        const double opacity = e.opacity * card_->contentOpacity();
        if (opacity <= 0) return;
        painter->save();
        painter->setOpacity(painter->opacity() * opacity);
        drawScaled(painter, e.scale);
        painter->restore();
    }

private:
    TourStepCard* card_;
};

}  // namespace

// The card's text at the width the card gives it; as tall as the text, so that its scroll
// area reaches the last line.
class TourCardBodyText : public QWidget {
public:
    TourCardBodyText(TextBlock block, ColorRole colour, QWidget* parent)
        : QWidget(parent), block_(std::move(block)), colour_(colour) {}
    void setTextWidth(double width) {
        textWidth_ = std::max(0.0, width);
        // Rounded up, since a widget's height is whole pixels and rounding down would cut the last
        // line.
        setMinimumHeight(int(std::ceil(block_.height(textWidth_))));
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::TextAntialiasing);
        block_.paint(p, QRectF(0, 0, textWidth_, block_.height(textWidth_)), colour_.current(), Qt::AlignLeft,
                     layoutDirection());
    }

private:
    TextBlock block_;
    ColorRole colour_;
    double textWidth_ = 0;
};

// Members are initialised in the order the class declares them, and nextLabel() reads content_, so
// content_ must stay declared ahead of nextButton_.
TourStepCard::TourStepCard(Content content, std::function<void()> advance, std::function<void()> skip, QWidget* target,
                           const TourStepCardStyle& style, QWidget* parent)
    : QWidget(parent),
      content_(std::move(content)),
      skip_(std::move(skip)),
      target_(target),
      style_(style),
      advance_(std::move(advance)),
      entrance_(new QVariantAnimation(this)),
      skipButton_(new QPushButton(uiText(QStringLiteral("onboarding.skip_module")), this)),
      nextButton_(new QPushButton(nextLabel(), this)) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    // A text button and a filled one; Enter and Escape stay the card's (see keyPressEvent).
    skipButton_->setFlat(true);
    nextButton_->setFlat(true);
    for (QPushButton* b : {skipButton_, nextButton_}) {
        // Tab reaches the buttons but a click does not move the focus to them, so after a click
        // the keys still go to the card if it had the focus.
        b->setFocusPolicy(Qt::TabFocus);
        b->setCursor(Qt::PointingHandCursor);
        b->setFont(buttonFont(b == nextButton_));
    }
    // An empty body creates neither widget; bodyScroll_ then stays null, which is why the other
    // methods test it before use.
    if (!content_.body.isEmpty()) {
        bodyText_ = new TourCardBodyText(bodyBlock(), style_.body, nullptr);
        bodyScroll_ = new AppScrollArea(bodyText_, Qt::Vertical, this);
        // Enter and Escape stay the card's; the wheel and a drag still scroll the text.
        bodyScroll_->setFocusPolicy(Qt::NoFocus);
    }
    styleButtons();
    // The colours are written into style sheets and palettes as fixed values, so a theme change
    // has to write them again.
    connect(&ThemeService::instance(), &ThemeService::changed, this, [this] { styleButtons(); });
    connect(skipButton_, &QPushButton::clicked, this, &TourStepCard::skipTour);
    connect(nextButton_, &QPushButton::clicked, this, &TourStepCard::advanceTourStep);
    // The widget takes ownership of the effect. An effect on the parent also covers its children,
    // so the buttons and text fade and scale with the box.
    setGraphicsEffect(new TourCardEntranceEffect(this));
    entrance_->setStartValue(0.0);
    entrance_->setEndValue(1.0);
    entrance_->setDuration(TourCard::kEntranceMs);
    connect(entrance_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    // The entrance runs from construction, not from the first show. The animation itself stays
    // linear; the easing is applied once, in tourCardEntrance().
    entrance_->start();
}

void TourStepCard::styleButtons() {
    const auto colour = [](QPushButton* b, const QColor& text) {
        QPalette pal = b->palette();
        pal.setColor(QPalette::ButtonText, text);
        b->setPalette(pal);
    };
    // A plain toolkit button takes its shape and fill only through a style sheet; appButtonStyle
    // builds it from the card's style tokens (radius, palette fill), so no colour is chosen here.
    skipButton_->setStyleSheet(appButtonStyle(style_.buttonRadius));
    colour(skipButton_, style_.skipText.current());
    nextButton_->setStyleSheet(appButtonStyle(style_.buttonRadius, style_.nextFill.current()));
    colour(nextButton_, style_.nextText.current());
}

void TourStepCard::resizeEvent(QResizeEvent*) {
    // Rounded outwards to whole pixels, so the button is never smaller than the box measured for
    // its label.
    skipButton_->setGeometry(skipButtonRect().toAlignedRect());
    nextButton_->setGeometry(nextButtonRect().toAlignedRect());
    layoutBody();
}

// The text takes what the title and the buttons leave of the card's height.
void TourStepCard::layoutBody() {
    if (!bodyScroll_) return;
    // The advancing flag is already set when advanceTourStep() shrinks the card, so the resize
    // that follows cannot show the text again.
    if (advancing() || width() <= 0 || height() <= 0) {
        bodyScroll_->hide();
        return;
    }
    const double inner = width() - 2 * style_.padding;
    const int top = int(std::ceil(style_.padding + titleBlock().height(inner) + style_.gap));
    // Counted up from the lower edge to match buttonRect(). For example, a height of 300 with
    // padding 20, buttons 40 high and a button gap of 16 puts the bottom at 224. If the title
    // leaves no room, the height below is held at 0.
    const int bottom = height() - style_.padding - style_.buttonHeight - style_.buttonGap;
    // The text is narrower than its scroll area by bodyRightRoom. contentHeight() measures at this
    // same width; if the two differed, the card's height would not fit the wrapped text.
    bodyText_->setTextWidth(inner - style_.bodyRightRoom);
    bodyScroll_->setGeometry(style_.padding, top, int(inner), std::max(0, bottom - top));
    bodyScroll_->show();
}

void TourStepCard::setContentOpacity(double opacity) {
    contentOpacity_ = opacity;
    // The effect draws the card at this opacity.
    update();
}

TourCardEntrance TourStepCard::entrance() const {
    // A stopped animation counts as finished, so the card rests at full opacity and scale whatever
    // value the animation last held.
    const bool running = entrance_->state() != QAbstractAnimation::Stopped;
    return tourCardEntrance(running ? entrance_->currentValue().toDouble() : 1.0);
}

TextBlock TourStepCard::titleBlock() const { return TextBlock{content_.title, AppTextStyles::titleMedium(), 2}; }

// Every line of the text: what the card cannot hold scrolls.
TextBlock TourStepCard::bodyBlock() const { return TextBlock{content_.body, AppTextStyles::bodyMedium(), 100000}; }

// Adds up the same parts that layoutBody() and buttonRect() place, so a change to the spacing
// there must be made here too. The gap under the title counts only when there is a body.
double TourStepCard::contentHeight(double width) const {
    const double inner = width - 2 * style_.padding;
    double h = 2 * style_.padding + titleBlock().height(inner) + style_.buttonGap + style_.buttonHeight;
    if (!content_.body.isEmpty()) h += style_.gap + bodyBlock().height(inner - style_.bodyRightRoom);
    return h;
}

QSize TourStepCard::sizeHint() const {
    if (advancing()) return QSize(0, 0);
    // Measures at the style's width or the present width, whichever is larger. Until placeIn()
    // sets maxHeight_ the height is in effect unlimited.
    const int w = std::max(width(), style_.maxWidth);
    return QSize(w, std::min(maxHeight_, int(std::ceil(contentHeight(w)))));
}

void TourStepCard::placeIn(const QRect& area, int sideRoom) {
    if (advancing()) return;
    const QWidget* top = window();
    // The height limit is a share of the whole window when the card sits inside one; a card that
    // is its own window uses the area's height instead.
    const int screenHeight = top && top != this ? top->height() : area.height();
    maxHeight_ = std::max(1, int(std::floor(screenHeight * style_.maxHeightShare)));
    // Uses the full area width, before sideRoom is taken off, because the target's centre is
    // measured across the window and not within the narrowed room.
    alignment_ = tourCardPlacement(area.width(), tourTargetCentreX(target_));
    const QRect room = area.adjusted(sideRoom, 0, -sideRoom, 0);
    int w = std::max(0, room.width());
    int x = room.left();
    if (alignment_) {
        w = std::min(style_.maxWidth, w);
        // Shares out the free space by alignment: -1 puts all of it on the right, 1 all on the
        // left. With an area 1000 wide from x = 0, sideRoom 20, a card 400 wide and alignment
        // -0.5, the free space is 560 and x is 20 + 140 = 160.
        x = room.left() + int(std::lround((room.width() - w) * (*alignment_ + 1) / 2));
    }
    // Measured only now, since the wrapped text's height depends on the final width.
    const int h = std::min(maxHeight_, int(std::ceil(contentHeight(w))));
    setGeometry(x, area.top(), w, h);
    update();
}

QString TourStepCard::nextLabel() const {
    return uiText(content_.lastStep ? QStringLiteral("onboarding.finish") : QStringLiteral("onboarding.next"));
}

// The filled next button carries the small label; the skip text keeps the regular one.
QFont TourStepCard::buttonFont(bool next) {
    return (next ? AppTextStyles::buttonLabelSmall() : AppTextStyles::buttonLabel()).font();
}

QRectF TourStepCard::buttonRect(bool next) const {
    if (advancing()) return {};
    const QFontMetricsF metrics(buttonFont(next));
    const QString label = next ? nextLabel() : uiText(QStringLiteral("onboarding.skip_module"));
    // The box follows the label's width in the button's own font. A label 60 wide with 16 on each
    // side makes 92; in a card 400 wide with padding 20 the next button then starts at 288.
    const double w = metrics.horizontalAdvance(label) + 2 * style_.buttonPadH;
    const double y = height() - style_.padding - style_.buttonHeight;
    const double x = next ? width() - style_.padding - w : style_.padding;
    return QRectF(x, y, w, style_.buttonHeight);
}

QRectF TourStepCard::skipButtonRect() const { return buttonRect(false); }
QRectF TourStepCard::nextButtonRect() const { return buttonRect(true); }

void TourStepCard::advanceTourStep() {
    if (advancing()) return;
    // The action runs before the card is hidden, and the lines below still use the card, so the
    // action must leave it alive until it returns.
    advance_.advanceTourStep();
    skipButton_->hide();
    nextButton_->hide();
    if (bodyScroll_) bodyScroll_->hide();
    // The resize leads back to resizeEvent(), where buttonRect() now returns empty boxes.
    resize(0, 0);
    update();
}

// Sets no flag of its own, so each call reaches the skip action until the card has advanced.
void TourStepCard::skipTour() {
    if (advancing() || !skip_) return;
    skip_();
}

void TourStepCard::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: advanceTourStep(); return;
    case Qt::Key_Escape: skipTour(); return;
    // The base class ignores the key, which lets it travel on to the parent widget; the keys
    // handled above stop here.
    default: QWidget::keyPressEvent(event);
    }
}

void TourStepCard::paintEvent(QPaintEvent*) {
    if (advancing() || width() <= 0 || height() <= 0) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // The entrance's opacity and scale come from the card's effect.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // The box is inset by half a pixel so that the 1 px border lies wholly inside the widget and
    // is not clipped at its edges.
    p.setPen(QPen(style_.border.current(), 1));
    p.setBrush(style_.fill.current());
    p.drawRoundedRect(box, style_.radius, style_.radius);

    const double inner = width() - 2 * style_.padding;
    const TextBlock title = titleBlock();
    const double titleHeight = title.height(inner);
    const Qt::Alignment start = Qt::AlignLeft;
    title.paint(p, QRectF(style_.padding, style_.padding, inner, titleHeight), style_.title.current(), start,
                layoutDirection());
    // The text is drawn by its scroll area's content.
}

}  // namespace qw
