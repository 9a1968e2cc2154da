#include "ui/display/display_kit.h"

#include "ui/app_icons.h"
#include "ui/layout_helpers.h"
#include "ui/motion.h"
#include "ui/paint_util.h"
#include "ui/style/display_metrics.h"
#include "ui/style/metrics.h"
#include "ui/theme_service.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <cmath>

namespace qw {

void followTheme(QWidget* widget, std::function<void()> restyle) {
    QObject::connect(&ThemeService::instance(), &ThemeService::changed, widget, [widget, restyle] {
        if (restyle) restyle();
        widget->update();
    });
}

QFont monospaceFont(const TextStyle& style) {
    QFont f = style.font();
    f.setFamilies({QStringLiteral("JetBrains Mono"), QStringLiteral("monospace")});
    f.setStyleHint(QFont::Monospace);
    return f;
}

void paintSpinner(QPainter& p, const QRectF& square, double turnDegrees, const QColor& color, double stroke) {
    const QRectF arc = square.adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
    QPen pen(color, stroke);
    pen.setCapStyle(Qt::RoundCap);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawArc(arc, int(-turnDegrees * 16), 270 * 16);
    p.restore();
}

SpinnerView::SpinnerView(int side, double stroke, QWidget* parent)
    : QWidget(parent), side_(side), stroke_(stroke), turn_(Motion::spinnerTurn(this)) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    turn_->start();
    followTheme(this);
}

void SpinnerView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRectF square(QRectF(rect()).center() - QPointF(side_ / 2.0, side_ / 2.0), QSizeF(side_, side_));
    paintSpinner(p, square, turn_->currentValue().toDouble(), Palette::primary(), stroke_);
}

IconView::IconView(const QString& icon, int iconSize, const ColorRole& color, QWidget* parent)
    : QWidget(parent), icon_(icon), iconSize_(iconSize), color_(color) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    followTheme(this);
}

void IconView::setIcon(const QString& icon) {
    icon_ = icon;
    update();
}

void IconView::setColor(const ColorRole& color) {
    color_ = color;
    update();
}

void IconView::setBox(int side, const ColorRole& fill, double radius) {
    boxSide_ = side;
    boxFill_ = fill;
    boxRadius_ = radius;
    updateGeometry();
    update();
}

QSize IconView::sizeHint() const {
    const int side = std::max(boxSide_, iconSize_);
    return QSize(side, side);
}

void IconView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    if (boxFill_) {
        const QRectF box(r.center() - QPointF(boxSide_ / 2.0, boxSide_ / 2.0), QSizeF(boxSide_, boxSide_));
        p.setPen(Qt::NoPen);
        p.setBrush(boxFill_->current());
        p.drawRoundedRect(box, boxRadius_, boxRadius_);
    }
    const QRectF iconRect(r.center() - QPointF(iconSize_ / 2.0, iconSize_ / 2.0), QSizeF(iconSize_, iconSize_));
    AppIcons::paint(p, iconRect, icon_, color_.current(), layoutDirection());
}

CardFrame::CardFrame(const ColorRole& fill, const ColorRole& border, double radius, QWidget* parent)
    : QWidget(parent), fill_(fill), border_(border), radius_(radius) {
    followTheme(this);
}

void CardFrame::setShadow(bool on) {
    shadow_ = on;
    update();
}

QMargins CardFrame::shadowRoom() const {
    if (!shadow_) return {};
    const BoxShadow s = lightCardShadow();
    const int blur = int(std::ceil(s.blur + s.spread));
    return QMargins(blur, std::max(0, blur - int(s.offset.y())), blur, blur + int(std::ceil(s.offset.y())));
}

void CardFrame::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double half = DisplayMetrics::cardBorder / 2;
    const QRectF card = QRectF(rect().marginsRemoved(shadowRoom())).adjusted(half, half, -half, -half);
    if (shadow_) paintBoxShadow(p, card, radius_, lightCardShadow());
    p.setBrush(fill_.current());
    p.setPen(QPen(border_.current(), DisplayMetrics::cardBorder));
    p.drawRoundedRect(card, radius_, radius_);
}

IconButtonBox::IconButtonBox(const QString& icon, int iconSize, const ColorRole& iconColor, const ColorRole& fill,
                             double radius, int padding, std::function<void()> onTap, QWidget* parent)
    : PaintedControl(parent),
      icon_(icon),
      iconSize_(iconSize),
      iconColor_(iconColor),
      fill_(fill),
      radius_(radius),
      padding_(padding) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setOnTap(std::move(onTap));
    followTheme(this);
}

void IconButtonBox::setIcon(const QString& icon, const ColorRole& color) {
    icon_ = icon;
    iconColor_ = color;
    update();
}

void IconButtonBox::setFill(const ColorRole& fill) {
    fill_ = fill;
    update();
}

void IconButtonBox::setIconScale(double scale) {
    iconScale_ = scale;
    update();
}

void IconButtonBox::setOverlay(std::function<void(QPainter&, const QRectF&)> paint) {
    overlay_ = std::move(paint);
    update();
}

QSize IconButtonBox::sizeHint() const { return QSize(iconSize_ + 2 * padding_, iconSize_ + 2 * padding_); }

CornerRadii IconButtonBox::boxRadius() const { return CornerRadii::all(radius_); }

void IconButtonBox::paintBox(QPainter& p, const QRectF& b) {
    p.setPen(Qt::NoPen);
    p.setBrush(fill_.current());
    p.drawRoundedRect(b, radius_, radius_);
    const double side = iconSize_ * iconScale_;
    if (side > 0) {
        const QRectF icon(b.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
        AppIcons::paint(p, icon, icon_, iconColor_.current(), layoutDirection());
    }
    if (overlay_) overlay_(p, b);
}

}  // namespace qw
