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
#include <QRegion>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <cmath>

namespace qw {

void followTheme(QWidget* widget, std::function<void()> restyle) {
    QObject::connect(&ThemeService::instance(), &ThemeService::changed, widget, [widget, restyle] {
        if (restyle) restyle();
        widget->update();
    });
}

CastShadow::CastShadow(QWidget* target, std::function<QList<BoxShadow>()> shadows, double radius)
    : QWidget(target->parentWidget()), target_(target), shadows_(std::move(shadows)), radius_(radius) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    for (const BoxShadow& s : shadows_())
        reach_ = std::max(
            reach_, int(std::ceil(s.blur / 2 + s.spread + std::max(std::abs(s.offset.x()), std::abs(s.offset.y())))));
    followTheme(this);
    target->installEventFilter(this);
    if (parentWidget()) parentWidget()->installEventFilter(this);
    connect(target, &QObject::destroyed, this, &QObject::deleteLater);
    follow();
}

void CastShadow::follow() {
    if (!target_) return;
    setGeometry(target_->geometry().adjusted(-reach_, -reach_, reach_, reach_));
    setVisible(!target_->isHidden());
    raise();
    update();
}

bool CastShadow::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        if (watched == target_.data()) follow();
        break;
    case QEvent::ChildAdded:
        // A later sibling would cover the shadow; rise above it once it is in place.
        if (watched == parentWidget())
            QMetaObject::invokeMethod(
                this, [this] { follow(); }, Qt::QueuedConnection);
        break;
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

void CastShadow::paintEvent(QPaintEvent*) {
    if (!target_) return;
    QPainter p(this);
    const QRectF own(QPointF(reach_, reach_), QSizeF(target_->size()));
    // Only outside the widget's face: it paints that itself.
    QPainterPath outside;
    outside.addRect(QRectF(rect()));
    QPainterPath face;
    face.addRoundedRect(own, radius_, radius_);
    p.setClipPath(outside.subtracted(face));
    for (const BoxShadow& s : shadows_()) paintBoxShadow(p, own, radius_, s);
}

QFont monospaceFont(const TextStyle& style) {
    TextStyle fixed = style;
    fixed.monospace = true;
    return fixed.font();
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

void SpinnerView::setColor(const ColorRole& color) {
    color_ = color;
    update();
}

QColor SpinnerView::color() const { return color_ ? color_->current() : Palette::primary(); }

void SpinnerView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRectF square(QRectF(rect()).center() - QPointF(side_ / 2.0, side_ / 2.0), QSizeF(side_, side_));
    paintSpinner(p, square, turn_->currentValue().toDouble(), color(), stroke_);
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

void IconView::setBox(int side, const ColorRole& fill, double radius, std::optional<ColorRole> border) {
    boxSide_ = side;
    boxFill_ = fill;
    boxBorder_ = std::move(border);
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
        QRectF box(r.center() - QPointF(boxSide_ / 2.0, boxSide_ / 2.0), QSizeF(boxSide_, boxSide_));
        if (boxBorder_) {
            // The pen is centred on the edge: inset by half of it so the whole outline shows.
            p.setPen(QPen(boxBorder_->current(), 1));
            box.adjust(0.5, 0.5, -0.5, -0.5);
        } else {
            p.setPen(Qt::NoPen);
        }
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

namespace {
QList<BoxShadow> lightCardShadows() { return {lightCardShadow()}; }
}  // namespace

void CardFrame::setShadow(bool on) { setShadows(on ? lightCardShadows : nullptr); }

void CardFrame::setShadows(QList<BoxShadow> (*shadows)()) {
    shadows_ = shadows;
    update();
}

QList<BoxShadow> CardFrame::shadows() const { return shadows_ ? shadows_() : QList<BoxShadow>(); }

QMargins CardFrame::shadowRoom() const {
    QMargins room;
    for (const BoxShadow& s : shadows()) {
        const int blur = int(std::ceil(s.blur + s.spread));
        room = QMargins(std::max(room.left(), blur), std::max(room.top(), blur - int(s.offset.y())),
                        std::max(room.right(), blur), std::max(room.bottom(), blur + int(std::ceil(s.offset.y()))));
    }
    return room;
}

void CardFrame::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintCard(p);
}

void CardFrame::paintCard(QPainter& p) const {
    p.setRenderHint(QPainter::Antialiasing);
    const double half = DisplayMetrics::cardBorder / 2;
    const QRectF card = QRectF(rect().marginsRemoved(shadowRoom())).adjusted(half, half, -half, -half);
    for (const BoxShadow& s : shadows()) paintBoxShadow(p, card, radius_, s);
    p.setBrush(fill_.current());
    p.setPen(QPen(border_.current(), DisplayMetrics::cardBorder));
    p.drawRoundedRect(card, radius_, radius_);
}

namespace {
// The body of a card whose content is cut to the card's corners. Qt leaves out the parent's
// painting under an opaque descendant (a row that fills its background) without regard to an
// effect in between, so the card's fill and border would be missing where the cut exposes
// them. The mask keeps the body to the pixels wholly inside the card's outer edge (the page
// and the card's soft outer edge are painted as usual outside it), and the effect paints the
// card's own look under the content within it.
class ClippedBody : public QWidget {
public:
    ClippedBody(CardFrame* card, double outerRadius) : QWidget(card), card_(card), outerRadius_(outerRadius) {}

protected:
    void resizeEvent(QResizeEvent* e) override {
        QWidget::resizeEvent(e);
        QPainterPath card;
        card.addRoundedRect(QRectF(card_->rect().marginsRemoved(card_->shadowRoom())).translated(-pos()), outerRadius_,
                            outerRadius_);
        const int corner = int(std::ceil(outerRadius_));
        QRegion inside;
        for (int y = 0; y < height(); ++y) {
            const bool nearEdge = y < corner || y >= height() - corner;
            int left = 0, right = width() - 1;
            if (nearEdge) {
                while (left <= right && !card.contains(QRectF(left, y, 1, 1))) ++left;
                while (right >= left && !card.contains(QRectF(right, y, 1, 1))) --right;
            }
            if (left <= right) inside += QRect(left, y, right - left + 1, 1);
        }
        setMask(inside);
    }

private:
    CardFrame* card_;
    double outerRadius_;
};
}  // namespace

QWidget* CardFrame::addClippedBody() {
    auto* frame = new QVBoxLayout(this);
    const int border = int(std::ceil(DisplayMetrics::cardBorder));
    frame->setContentsMargins(shadowRoom() + QMargins(border, border, border, border));
    frame->setSpacing(0);
    auto* body = new ClippedBody(this, radius_ + DisplayMetrics::cardBorder / 2);
    auto backdrop = [this, body](QPainter& p) {
        p.fillRect(body->rect(), fill_.current());
        p.translate(-body->pos());
        paintCard(p);
    };
    body->setGraphicsEffect(new RoundedClipEffect(std::max(0.0, radius_ - DisplayMetrics::cardBorder), backdrop, body));
    frame->addWidget(body);
    return body;
}

RoundedClipEffect::RoundedClipEffect(double radius, std::function<void(QPainter&)> backdrop, QObject* parent)
    : QGraphicsEffect(parent), radius_(radius), backdrop_(std::move(backdrop)) {}

void RoundedClipEffect::setShape(const QPainterPath& shape) {
    shape_ = shape;
    update();
}

void RoundedClipEffect::draw(QPainter* painter) {
    QPoint offset;
    const QPixmap source = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    if (source.isNull()) return;
    const QRectF bounds(QPointF(0, 0), source.deviceIndependentSize());
    auto canvas = [&] {
        QImage image(source.size(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(source.devicePixelRatio());
        image.fill(Qt::transparent);
        return image;
    };
    // The content, kept only where a soft-edged rounded shape covers it.
    QImage content = canvas();
    {
        QPainter p(&content);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);  // coverage for the mask only; never seen
        if (shape_)
            p.drawPath(shape_->translated(-offset));
        else
            p.drawRoundedRect(bounds, radius_, radius_);
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.drawPixmap(0, 0, source);
    }
    if (!backdrop_) {
        painter->drawImage(offset, content);
        return;
    }
    // Backdrop and content as one picture, so that what lies beneath never shows through.
    QImage picture = canvas();
    {
        QPainter p(&picture);
        p.translate(-offset);
        backdrop_(p);
        p.resetTransform();
        p.drawImage(0, 0, content);
    }
    // The render paths do not all keep to the widget's mask; the backdrop must not spill
    // beyond it.
    const auto* owner = qobject_cast<const QWidget*>(parent());
    painter->save();
    if (owner && !owner->mask().isEmpty()) painter->setClipRegion(owner->mask(), Qt::IntersectClip);
    painter->drawImage(offset, picture);
    painter->restore();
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
