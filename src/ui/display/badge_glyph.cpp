#include "ui/display/badge_glyph.h"

#include "ui/motion.h"
#include "ui/style/palette.h"

#include <QPainter>
#include <QVariantAnimation>
#include <cmath>

namespace qw {

namespace {
constexpr int blinkMs = 600;
constexpr double blinkLow = 0.15;
constexpr double barRadius = 1;

double heightFor(double fontSize) {
    return (fontSize > 0 ? fontSize : BadgeGlyph::defaultFontSize) * BadgeGlyph::heightFactor;
}
}  // namespace

BadgeGlyph::BadgeGlyph(QVariantAnimation* opacity, double fontSize, QWidget* parent)
    : QWidget(parent), opacity_(opacity), height_(heightFor(fontSize)) {
    setObjectName(QStringLiteral("badgeGlyph"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    if (opacity_) connect(opacity_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

void BadgeGlyph::setFontSize(double fontSize) {
    const double h = heightFor(fontSize);
    if (h == height_) return;
    height_ = h;
    updateGeometry();
    placeAt(at_);
}

double BadgeGlyph::barOpacity() const {
    if (!opacity_) return 1;
    const QVariant v = opacity_->currentValue();
    return v.isValid() ? v.toDouble() : 1.0;
}

QSize BadgeGlyph::sizeHint() const { return QSize(0, int(std::ceil(height_))); }

// Whole pixels for the widget; the bar keeps the fraction inside it.
QPoint BadgeGlyph::origin() const { return QPoint(int(std::floor(at_.x())), int(std::floor(at_.y() - height_ / 2))); }

void BadgeGlyph::placeAt(QPointF at) {
    at_ = at;
    const QRectF bar = barRect();
    setGeometry(QRect(origin(), QSize(int(std::ceil(bar.right())), int(std::ceil(bar.bottom())))));
    update();
}

QRectF BadgeGlyph::barRect() const {
    const QPoint o = origin();
    return QRectF(at_.x() - o.x(), at_.y() - height_ / 2 - o.y(), barWidth, height_);
}

void BadgeGlyph::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(barOpacity());
    p.setPen(Qt::NoPen);
    p.setBrush(Palette::primary());
    p.drawRoundedRect(barRect(), barRadius, barRadius);
}

QVariantAnimation* caretBlink(QObject* owner) {
    auto* a = new QVariantAnimation(owner);
    a->setDuration(blinkMs);
    a->setStartValue(1.0);
    a->setEndValue(blinkLow);
    a->setEasingCurve(Motion::easeInOut());
    // Each way is its own eased run: turn round at either end and go again.
    QObject::connect(a, &QVariantAnimation::finished, a, [a] {
        a->setDirection(a->direction() == QAbstractAnimation::Forward ? QAbstractAnimation::Backward
                                                                      : QAbstractAnimation::Forward);
        a->start();
    });
    return a;
}

}  // namespace qw
