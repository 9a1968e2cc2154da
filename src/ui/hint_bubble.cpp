/*
 * One reusable bubble is moved to whichever window holds the current anchor, sized to its text,
 * placed and raised, and a pause animation then hides it. Measuring and painting build the same
 * text block, so the line limit and font agree between the two.
 */
#include "ui/hint_bubble.h"

#include "ui/app_text_styles.h"
#include "ui/painted_control.h"

#include <QPainter>
#include <QPauseAnimation>
#include <cmath>

namespace qw {

namespace {
TextBlock hintText(const QString& text, const HintBubbleStyle& style) {
    return TextBlock{text, AppTextStyles::bodySmall(), style.maxLines};
}
}  // namespace

HintBubble::HintBubble(const HintBubbleStyle& style)
    : QWidget(nullptr), style_(style), hold_(new QPauseAnimation(this)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
    connect(hold_, &QPauseAnimation::finished, this, &HintBubble::dismiss);
}

HintBubble::~HintBubble() = default;

QSize HintBubble::sizeHint() const {
    const TextBlock block = hintText(text_, style_);
    const double textWidth = std::min(block.naturalWidth(), double(style_.maxWidth - 2 * style_.padH));
    // Rounding up keeps a fractional width from forcing an extra line: a text 80.2 wide with a
    // side padding of 8 gives 81 + 16 = 97.
    return QSize(int(std::ceil(textWidth)) + 2 * style_.padH,
                 int(std::ceil(block.height(textWidth))) + 2 * style_.padV);
}

void HintBubble::showFor(QWidget* anchor, const QString& text, int ms) {
    if (!anchor) return;
    anchor_ = anchor;
    text_ = text;
    QWidget* window = anchor->window();
    // Over the page rather than a window of its own: the hint then shows (and can be
    // photographed) on every platform, and goes away with the window.
    if (parentWidget() != window) setParent(window);
    place();
    show();
    raise();
    update();
    hold_->stop();
    hold_->setDuration(ms);
    hold_->start();
}

void HintBubble::dismiss() {
    hold_->stop();
    hide();
}

void HintBubble::place() {
    QWidget* window = parentWidget();
    if (!window || !anchor_) return;
    const QSize size = sizeHint().boundedTo(window->size());
    const QRect a(anchor_->mapTo(window, QPoint(0, 0)), anchor_->size());
    int x = a.center().x() - size.width() / 2;
    // QRect::bottom() is the last row inside the rectangle: an anchor at y 100 with height 20
    // gives 119, so 1 is added before the gap.
    int y = a.bottom() + 1 + style_.gap;
    if (y + size.height() > window->height()) y = a.top() - style_.gap - size.height();
    x = std::clamp(x, 0, std::max(0, window->width() - size.width()));
    // When neither side has room, the clamp keeps the bubble inside the window even if it then
    // covers part of the anchor.
    y = std::clamp(y, 0, std::max(0, window->height() - size.height()));
    setGeometry(QRect(QPoint(x, y), size));
}

void HintBubble::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(style_.fill.current());
    p.drawRoundedRect(QRectF(rect()), style_.radius, style_.radius);
    const QRectF inner = QRectF(rect()).adjusted(style_.padH, style_.padV, -style_.padH, -style_.padV);
    hintText(text_, style_).paint(p, inner, style_.text.current(), Qt::AlignHCenter, layoutDirection());
}

}  // namespace qw
