/*
 * Draws text in two widgets that each switch between wrapped lines they paint themselves and a
 * child marquee that scrolls a single line. marquee_ tells which form is in use: while it is set,
 * paintEvent() draws nothing, and the marquee gets the unmasked text and masks it itself.
 * Otherwise masked_ is laid out, by the same helpers for measuring and for painting. AppText
 * chooses the form by its line limit alone, while FittingText measures the text and changes over
 * when it overflows.
 */
#include "ui/display/app_text.h"

#include "ui/marquee_text.h"
#include "ui/paint_util.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QResizeEvent>
#include <climits>
#include <cmath>

namespace qw {

namespace {
// Scrolling one-line texts of the display pieces all move alike.
constexpr double kMarqueeGap = 40;
constexpr double kMarqueeSpeed = 30;

MarqueeText* makeMarquee(const QString& text, const TextStyle& style, QWidget* parent) {
    auto* m = new MarqueeText(text, style, parent);
    m->setGap(kMarqueeGap);
    m->setSpeed(kMarqueeSpeed);
    return m;
}

// Zero and negative limits mean no limit.
int linesLimit(int maxLines) { return maxLines > 0 ? maxLines : INT_MAX; }

// One line's box: the style's line height, never less than the font's own height.
double lineBox(const TextStyle& style) { return std::max(style.lineHeightPx(), QFontMetricsF(style.font()).height()); }

// Heights, line counts and painting all come from this one layout, so a widget asks for exactly
// the lines it will draw.
WrappedText layoutText(const QString& text, const TextStyle& style, double width, int maxLines,
                       LineBreaks breaks = LineBreaks::anywhere) {
    return wrapText(text, style.font(), width, linesLimit(maxLines), lineBox(style), breaks);
}

void paintLines(QPainter& p, const WrappedText& wrapped, const TextStyle& style, const QRect& box,
                Qt::Alignment alignment, Qt::LayoutDirection direction, const QColor& fallback) {
    p.setFont(style.font());
    p.setPen(style.colorOr(fallback));
    // Centred in each line box: the leading is shared above and below, so the descenders of
    // fallback scripts (Arabic) stay inside the widget.
    QTextOption opt((alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter);
    // The lines are already broken, so the painter must not wrap them a second time.
    opt.setWrapMode(QTextOption::NoWrap);
    opt.setTextDirection(direction);
    double y = box.top();
    for (const QString& line : wrapped.lines) {
        p.drawText(QRectF(box.left(), y, box.width(), wrapped.lineHeight), line, opt);
        y += wrapped.lineHeight;
    }
}

// Rounded up once, after multiplying: 3 lines of 19.5 make 58.5, so 59. No lines count as one,
// which keeps an empty text at the height of a line.
int heightOfLines(const TextStyle& style, int lines) { return int(std::ceil(lineBox(style) * std::max(1, lines))); }

// Rounded up so that a layout giving just this width does not cut off a fraction of the text.
int naturalWidth(const QString& text, const TextStyle& style) {
    return int(std::ceil(QFontMetricsF(style.font()).horizontalAdvance(text)));
}
}  // namespace

AppText::AppText(const QString& text, const TextStyle& style, int maxLines, QWidget* parent)
    : QWidget(parent), text_(text), style_(style), maxLines_(maxLines), mask_(new AmountMaskWatch(this)) {
    connect(mask_, &AmountMaskWatch::patternChanged, this, &AppText::remask);
    mask_->setContext(this);
    // Comes last because it ends in remask(), which needs the mask watch with its context set.
    rebuild();
}

// Brings the child marquee, the layout and the size policy in line with maxLines_. It can be
// called again in the same form: an existing marquee is kept.
void AppText::rebuild() {
    if (maxLines_ == 1) {
        if (!marquee_) {
            marquee_ = makeMarquee(text_, style_, this);
            auto* row = new QHBoxLayout(this);
            row->setContentsMargins(0, 0, 0, 0);
            row->addWidget(marquee_);
        }
        marquee_->setAlignment(alignment_ | Qt::AlignVCenter);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    } else {
        if (marquee_) {
            // A widget can hold only one layout, so this one has to go before a later return to
            // one line can install another.
            delete layout();
            delete marquee_;
            marquee_ = nullptr;
        }
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    remask();
}

void AppText::remask() {
    // The marquee masks its own text.
    masked_ = marquee_ ? QString() : mask_->mask(text_);
    updateGeometry();
    update();
}

QString AppText::shownText() const { return marquee_ ? marquee_->engine()->text() : masked_; }

void AppText::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    // In this form masked_ stays empty, so the new text goes to the marquee alone.
    if (marquee_) {
        marquee_->setText(text);
        return;
    }
    remask();
}

void AppText::setStyle(const TextStyle& style) {
    style_ = style;
    if (marquee_) marquee_->setStyle(style);
    updateGeometry();
    update();
}

void AppText::setMaxLines(int maxLines) {
    if (maxLines == maxLines_) return;
    maxLines_ = maxLines;
    if (marquee_) marquee_->setText(text_);
    rebuild();
}

void AppText::setAlignment(Qt::Alignment alignment) {
    alignment_ = alignment;
    // Vertical centring is added for the marquee only; alignment_ keeps the caller's value for the
    // wrapped form.
    if (marquee_) marquee_->setAlignment(alignment | Qt::AlignVCenter);
    update();
}

QSize AppText::sizeHint() const {
    if (marquee_) return marquee_->sizeHint();
    // Asks for the whole text on one line. The height of wrapped text is reported by
    // heightForWidth() instead, once the layout knows the width.
    return QSize(naturalWidth(masked_, style_), heightOfLines(style_, 1));
}

QSize AppText::minimumSizeHint() const {
    if (marquee_) return marquee_->minimumSizeHint();
    return QSize(0, heightOfLines(style_, 1));
}

int AppText::heightForWidth(int width) const {
    if (marquee_) return marquee_->sizeHint().height();
    const WrappedText wrapped = layoutText(masked_, style_, width, shownLines(), breaks_);
    // If the text breaks into 3 lines at this width and a line box is 20 high, the result is 60.
    return heightOfLines(style_, int(wrapped.lines.size()));
}

void AppText::setEllipsis(bool on) {
    if (on == ellipsis_) return;
    ellipsis_ = on;
    updateGeometry();
    update();
}

void AppText::setLineBreaks(LineBreaks breaks) {
    if (breaks == breaks_) return;
    breaks_ = breaks;
    updateGeometry();
    update();
}

QStringList AppText::linesAt(int width) const {
    if (marquee_) return {marquee_->engine()->text()};
    return layoutText(masked_, style_, width, shownLines(), breaks_).lines;
}

void AppText::paintEvent(QPaintEvent*) {
    if (marquee_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    paintLines(p, layoutText(masked_, style_, width(), shownLines(), breaks_), style_, rect(), alignment_,
               layoutDirection(), palette().color(QPalette::WindowText));
}

// Limits below 1 are raised to 1 here, unlike in AppText, where 0 lifts the limit.
FittingText::FittingText(const QString& text, const TextStyle& style, int maxLines, QWidget* parent)
    : QWidget(parent), text_(text), style_(style), maxLines_(std::max(1, maxLines)), mask_(new AmountMaskWatch(this)) {
    // Hiding or showing amounts is no new text: a scrolling text stays scrolling (the marquee
    // masks itself), a plain one is laid out again.
    connect(mask_, &AmountMaskWatch::patternChanged, this, [this] {
        masked_ = mask_->mask(text_);
        checkOverflow();
        updateGeometry();
        update();
    });
    mask_->setContext(this);
    masked_ = mask_->mask(text_);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(false);
    setSizePolicy(policy);
    checkOverflow();
}

QString FittingText::shownText() const { return marquee_ ? marquee_->engine()->text() : masked_; }

void FittingText::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    masked_ = mask_->mask(text_);
    onUpdate();
}

void FittingText::setStyle(const TextStyle& style) {
    style_ = style;
    if (marquee_) marquee_->setStyle(style);
    onUpdate();
}

void FittingText::setMaxLines(int maxLines) {
    // Compares the raised value, so going from 1 to 0 changes nothing.
    if (std::max(1, maxLines) == maxLines_) return;
    maxLines_ = std::max(1, maxLines);
    onUpdate();
}

void FittingText::onUpdate() {
    // Must be cleared first: checkOverflow() does not measure again while the flag is set, so the
    // text would go on scrolling even if it now fits.
    overflowing_ = false;
    checkOverflow();
    updateGeometry();
    update();
}

void FittingText::resizeEvent(QResizeEvent* e) {
    // Only a new width gives the plain form another try; a change of height alone leaves a
    // scrolling text scrolling.
    if (e->size().width() != lastWidth_) {
        lastWidth_ = e->size().width();
        overflowing_ = false;
    }
    checkOverflow();
    // A new width can change the number of lines, and with it the height the layout should give.
    const int lines = shownLines();
    // The layout is told only when the count differs, say 2 lines at a width of 300 and 3 at 200,
    // so that a resize does not set off a new layout pass each time.
    if (lines != lastLines_) {
        lastLines_ = lines;
        updateGeometry();
    }
}

int FittingText::shownLines() const {
    return marquee_ ? 1 : int(layoutText(masked_, style_, width(), maxLines_).lines.size());
}

void FittingText::checkOverflow() {
    const int w = width();
    // The flag is only ever set here. A text that needs 3 lines with a limit of 2 is elided and
    // turns it on; it is cleared again by onUpdate() or by a new width.
    if (w > 0 && !overflowing_ && layoutText(masked_, style_, w, maxLines_).elided) overflowing_ = true;
    // Without a width yet there is nothing to fit into: the marquee shows it still.
    showMarquee(w <= 0 || overflowing_);
}

void FittingText::showMarquee(bool on) {
    if (on) {
        if (!marquee_) {
            marquee_ = makeMarquee(text_, style_, this);
        } else {
            // Takes text_ and not masked_, because the marquee does its own masking. Reusing the
            // child also brings in a text changed since it was made.
            marquee_->setText(text_);
        }
        // No layout manages this child, so its geometry is set by hand each time the overflow is
        // checked.
        marquee_->setGeometry(0, 0, width(), marquee_->sizeHint().height());
        marquee_->show();
    } else if (marquee_) {
        delete marquee_;
        marquee_ = nullptr;
    }
    update();
}

QSize FittingText::sizeHint() const {
    // The width is that of the whole masked text even while it scrolls, so a layout with room to
    // spare can widen it until it fits again.
    return QSize(naturalWidth(masked_, style_), heightOfLines(style_, shownLines()));
}

// A minimum width of 0 lets a layout squeeze the text, which then wraps or scrolls.
QSize FittingText::minimumSizeHint() const { return QSize(0, heightOfLines(style_, 1)); }

void FittingText::paintEvent(QPaintEvent*) {
    if (marquee_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Uses maxLines_ directly: past the return above there is no marquee, so the text is laid out
    // within its full line limit.
    paintLines(p, layoutText(masked_, style_, width(), maxLines_), style_, rect(), Qt::AlignLeft | Qt::AlignTop,
               layoutDirection(), palette().color(QPalette::WindowText));
}

}  // namespace qw
