#include "ui/painted_control.h"

#include "ui/focus_ring.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace qw {

PaintedControl::PaintedControl(QWidget* parent) : QWidget(parent), ring_(new FocusRingAnimator(this)) {
    connect(ring_, &FocusRingAnimator::changed, this, [this] { update(); });
    connect(&FocusHighlight::instance(), &FocusHighlight::modeChanged, this, [this] { refreshRing(); });
    refreshActive();
}

void PaintedControl::setOnTap(std::function<void()> onTap) {
    onTap_ = std::move(onTap);
    refreshActive();
}

void PaintedControl::setInactive(bool inactive) {
    if (inactive == inactive_) return;
    inactive_ = inactive;
    refreshActive();
    update();
}

void PaintedControl::refreshActive() {
    const bool on = isActive();
    setFocusPolicy(on ? Qt::StrongFocus : Qt::NoFocus);
    if (on)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
    if (!on && hasFocus()) clearFocus();
    refreshRing();
}

void PaintedControl::refreshRing() { ring_->setFocused(isActive() && hasKeyboardFocus(this)); }

bool PaintedControl::hits(const QPointF& pos) const {
    const QRectF b = box();
    return b.contains(pos) && focusRingHit(pos - b.topLeft(), b.size(), ring_->value());
}

void PaintedControl::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRectF b = box();
    const double s = focusRingScale(b.width(), b.height(), ring_->value());
    if (s < 1.0) {
        p.save();
        p.translate(b.center());
        p.scale(s, s);
        p.translate(-b.center());
        paintBox(p, b);
        p.restore();
    } else {
        paintBox(p, b);
    }
    ring_->paint(p, b, boxRadius());
}

void PaintedControl::mousePressEvent(QMouseEvent* e) {
    if (!isActive() || e->button() != Qt::LeftButton || !hits(e->position())) {
        e->ignore();
        return;
    }
    pressed_ = true;
}

void PaintedControl::mouseReleaseEvent(QMouseEvent* e) {
    if (!pressed_) return;
    pressed_ = false;
    if (isActive() && hits(e->position())) {
        auto tap = onTap_;
        tap();
    }
}

void PaintedControl::keyPressEvent(QKeyEvent* e) {
    const int k = e->key();
    if (isActive() && (k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Space)) {
        e->accept();
        auto tap = onTap_;
        tap();
        return;
    }
    QWidget::keyPressEvent(e);
}

void PaintedControl::focusInEvent(QFocusEvent* e) {
    QWidget::focusInEvent(e);
    refreshRing();
}

void PaintedControl::focusOutEvent(QFocusEvent* e) {
    QWidget::focusOutEvent(e);
    refreshRing();
}

WrappedText TextBlock::wrap(double width) const {
    return wrapText(text, style.font(), width, maxLines, style.lineHeightPx());
}

double TextBlock::naturalWidth() const {
    QFontMetricsF fm(style.font());
    double w = 0;
    for (const QString& line : text.split(QLatin1Char('\n'))) w = std::max(w, fm.horizontalAdvance(line));
    // A pixel of slack: the wrapping layout measures a hair wider than the metrics.
    return std::ceil(w) + 1;
}

void TextBlock::paint(QPainter& p, const QRectF& rect, const QColor& color, Qt::Alignment align,
                      Qt::LayoutDirection direction) const {
    const WrappedText w = wrap(rect.width());
    p.save();
    p.setFont(style.font());
    p.setPen(color);
    p.setLayoutDirection(direction);
    double y = rect.top();
    for (const QString& line : w.lines) {
        p.drawText(QRectF(rect.left(), y, rect.width(), w.lineHeight), int(align | Qt::AlignVCenter), line);
        y += w.lineHeight;
    }
    p.restore();
}

}  // namespace qw
