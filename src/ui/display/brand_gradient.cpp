#include "ui/display/brand_gradient.h"

#include "ui/app_colors.h"
#include "ui/app_icons.h"
#include "ui/display/display_kit.h"
#include "ui/layout_helpers.h"
#include "ui/motion.h"
#include "ui/running_border.h"
#include "ui/style/component_styles.h"
#include "ui/theme_service.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <cmath>

namespace qw {

namespace {
constexpr double glowDark = 0.28, glowLight = 0.14;
constexpr double accentDark = 0.55, accentLight = 0.95;
constexpr double pillHeight = ControlHeight::medium, pillPadH = 18, pillIcon = IconSize::sm, pillGap = Spacing::sm;
constexpr double fabSide = 56, fabRadius = 16, fabIcon = 30;
constexpr double cardRadius = Radius::panel, cardPad = 14, rowGap = Spacing::md;
constexpr double rowTile = 34, rowTileRadius = 11, rowIcon = 17, rowTextGap = Spacing::md;
// Room for the shadows around the drawn boxes.
constexpr double pillShadowSide = 4, pillShadowBelow = 6;

int ceilPx(double v) { return int(std::ceil(v - 1e-6)); }
}  // namespace

QList<QColor> accentGlowColors() {
    const double a = ThemeService::instance().isDark() ? glowDark : glowLight;
    return {withAlpha(Palette::primary(), a), withAlpha(Palette::brandViolet(), a)};
}

QList<QColor> accentGradientColors() {
    const double a = ThemeService::instance().isDark() ? accentDark : accentLight;
    return {withAlpha(Palette::primaryLight(), a), withAlpha(Palette::brandVioletLight(), a)};
}

QList<BoxShadow> raisedCardShadows() {
    const QColor c = Palette::shadow();
    // The close shadow is the same colour at 8 % outright, in either theme.
    QColor close = c;
    close.setAlphaF(0.08f);
    return {{c, QPointF(0, 8), 16, -2}, {close, QPointF(0, 4), 4, 0}};
}

QLinearGradient brandGradient(const QRectF& rect) {
    QLinearGradient g(QPointF(rect.left(), rect.center().y()), QPointF(rect.right(), rect.center().y()));
    g.setColorAt(0, Palette::primary());
    g.setColorAt(1, Palette::brandViolet());
    return g;
}

void paintGlowTile(QPainter& p, const QRectF& rect, double radius) {
    const QList<QColor> glow = accentGlowColors();
    QLinearGradient g(rect.topLeft(), rect.bottomRight());
    g.setColorAt(0, glow[0]);
    g.setColorAt(1, glow[1]);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Palette::frostBorder(), 1));
    p.setBrush(g);
    p.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    p.restore();
}

void paintGradientIcon(QPainter& p, const QRectF& rect, const QString& icon) {
    if (rect.isEmpty()) return;
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    QImage img((rect.size() * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(dpr);
    img.fill(Qt::transparent);
    {
        QPainter ip(&img);
        ip.setRenderHint(QPainter::Antialiasing);
        const QRectF local(QPointF(0, 0), rect.size());
        AppIcons::paint(ip, local, icon, Palette::onAccent());
        // Keep the gradient only where the icon drew.
        ip.setCompositionMode(QPainter::CompositionMode_SourceIn);
        ip.fillRect(local, brandGradient(local));
    }
    p.drawImage(rect, img);
}

GradientIcon::GradientIcon(QString icon, int size, QWidget* parent)
    : QWidget(parent), icon_(std::move(icon)), size_(size) {
    setFixedSize(size_, size_);
}

void GradientIcon::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintGradientIcon(p, QRectF(rect()), icon_);
}

// --- GradientPillButton ---

GradientPillButton::GradientPillButton(QString label, QString icon, std::function<void()> onTap, bool busy,
                                       QWidget* parent)
    : PaintedControl(parent),
      label_{std::move(label), AppTextStyles::buttonLabel(), 2, LineBreaks::betweenWords},
      icon_(std::move(icon)) {
    spinner_ = Motion::spinnerTurn(this);
    setOnTap(std::move(onTap));
    setAccessibleName(label_.text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setBusy(busy);
}

void GradientPillButton::setBusy(bool busy) {
    busy_ = busy;
    setInactive(busy);
    if (busy)
        spinner_->start();
    else
        spinner_->stop();
    update();
}

QColor GradientPillButton::contentColor() const { return isActive() ? Palette::onAccent() : Palette::disabledText(); }

double GradientPillButton::contentWidth() const { return pillIcon + pillGap + label_.naturalWidth(); }

QSize GradientPillButton::sizeHint() const {
    return QSize(ceilPx(contentWidth() + 2 * pillPadH + 2 * pillShadowSide), ceilPx(pillHeight + pillShadowBelow));
}

QRectF GradientPillButton::box() const { return QRectF(pillShadowSide, 0, width() - 2 * pillShadowSide, pillHeight); }

CornerRadii GradientPillButton::boxRadius() const { return CornerRadii::all(Radius::control); }

QColor GradientPillButton::rippleColor() const { return withAlpha(Palette::onAccent(), 0.28); }

void GradientPillButton::paintBox(QPainter& p, const QRectF& box) {
    const bool active = isActive();
    if (active) {
        paintBoxShadow(p, box, Radius::control, lightCardShadow());
        p.setBrush(brandGradient(box));
    } else {
        p.setBrush(Palette::raised());
    }
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(box, Radius::control, Radius::control);
    const QColor fg = contentColor();
    const double labelW = std::min(label_.naturalWidth(), box.width() - 2 * pillPadH - pillIcon - pillGap);
    const double rowW = pillIcon + pillGap + labelW;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const double start = box.center().x() - rowW / 2;
    const double iconX = rtl ? start + rowW - pillIcon : start;
    const double labelX = rtl ? start : start + pillIcon + pillGap;
    const QRectF iconRect(iconX, box.center().y() - pillIcon / 2, pillIcon, pillIcon);
    if (busy_) {
        p.save();
        p.setPen(QPen(fg, 2, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawArc(iconRect.adjusted(1, 1, -1, -1), -int(spinner_->currentValue().toDouble() * 16), 270 * 16);
        p.restore();
    } else if (!icon_.isEmpty()) {
        AppIcons::paint(p, iconRect, icon_, fg);
    }
    const double h = label_.height(labelW);
    label_.paint(p, QRectF(labelX, box.center().y() - h / 2, labelW, h), fg, Qt::AlignHCenter, layoutDirection());
}

// --- GradientActionButton ---

GradientActionButton::GradientActionButton(QString icon, std::function<void()> onTap, QWidget* parent)
    : PaintedControl(parent), icon_(std::move(icon)) {
    // The light runs round all four sides.
    border_ = new RunningBorder(accentGradientColors(), CornerRadii::all(fabRadius), true, this);
    setOnTap(std::move(onTap));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    resize(sizeHint());
    connect(&ThemeService::instance(), &ThemeService::changed, this, [this] { applyTheme(); });
    applyTheme();
    castShadow();
}

void GradientActionButton::applyTheme() {
    border_->setColors(accentGradientColors());
    border_->setBlendMode(ThemeService::instance().isDark() ? QPainter::CompositionMode_Plus
                                                            : QPainter::CompositionMode_SourceOver);
}

void GradientActionButton::castShadow() {
    delete shadow_;
    if (parentWidget()) shadow_ = new CastShadow(this, raisedCardShadows, fabRadius);
}

bool GradientActionButton::event(QEvent* e) {
    // The shadow lives beside the button, so it moves with it to a new parent.
    if (e->type() == QEvent::ParentChange) castShadow();
    return PaintedControl::event(e);
}

QSize GradientActionButton::sizeHint() const { return QSize(int(fabSide), int(fabSide)); }

CornerRadii GradientActionButton::boxRadius() const { return CornerRadii::all(fabRadius); }

void GradientActionButton::resizeEvent(QResizeEvent*) { border_->setGeometry(rect()); }

void GradientActionButton::paintBox(QPainter& p, const QRectF& box) {
    p.setPen(Qt::NoPen);
    p.setBrush(brandGradient(box));
    p.drawRoundedRect(box, fabRadius, fabRadius);
    const QRectF icon(box.center() - QPointF(fabIcon / 2, fabIcon / 2), QSizeF(fabIcon, fabIcon));
    AppIcons::paint(p, icon, icon_, Palette::onAccent());
}

// --- FeatureListCard ---

FeatureListRow::FeatureListRow(FeatureListItem item, QWidget* parent)
    : QWidget(parent), item_(std::move(item)), text_{item_.text, AppTextStyles::bodySmall(), 8} {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

int FeatureListRow::heightForWidth(int width) const {
    const double textW = std::max(1.0, width - rowTile - rowTextGap);
    return ceilPx(std::max(rowTile, text_.height(textW)));
}

QSize FeatureListRow::sizeHint() const {
    const int w = ceilPx(rowTile + rowTextGap + std::min(text_.naturalWidth(), 360.0));
    return QSize(w, heightForWidth(w));
}

void FeatureListRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QRectF tile(rtl ? width() - rowTile : 0, 0, rowTile, rowTile);
    paintGlowTile(p, tile, rowTileRadius);
    paintGradientIcon(p, QRectF(tile.center() - QPointF(rowIcon / 2, rowIcon / 2), QSizeF(rowIcon, rowIcon)),
                      item_.icon);
    const double textW = width() - rowTile - rowTextGap;
    const QRectF text(rtl ? 0 : rowTile + rowTextGap, 0, textW, height());
    text_.paint(p, text, Palette::textSecondary(), Qt::AlignLeading, layoutDirection());
}

FeatureListCard::FeatureListCard(QList<FeatureListItem> items, QWidget* parent) : QWidget(parent) {
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(int(cardPad), int(cardPad), int(cardPad), int(cardPad));
    col->setSpacing(int(rowGap));
    for (FeatureListItem& item : items) col->addWidget(new FeatureListRow(std::move(item), this));
    if (items.isEmpty()) {
        col->setContentsMargins(0, 0, 0, 0);
        setFixedHeight(0);
        hide();
    }
}

QList<FeatureListRow*> FeatureListCard::rowsForTest() const { return findChildren<FeatureListRow*>(); }

void FeatureListCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Palette::frostBorder(), 1));
    p.setBrush(Palette::frostFill());
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cardRadius, cardRadius);
}

}  // namespace qw
