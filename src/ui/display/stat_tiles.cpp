/*
 * Builds two kinds of report tile: a section card with a gradient badge, a title and the caller's
 * body, and a figure tile tinted in one colour. Child widgets carry the texts and icons, while
 * each tile paints its own background in paintEvent. Colour roles are kept as pointers and
 * resolved at every paint, so a repaint picks up the current theme. Text styles hold resolved
 * colours instead, so the followTheme callbacks set them again.
 */
#include "ui/display/stat_tiles.h"

#include "ui/app_colors.h"
#include "ui/app_icons.h"
#include "ui/app_text_styles.h"
#include "ui/display/app_text.h"
#include "ui/display/display_kit.h"
#include "ui/display/surface_card.h"
#include "ui/paint_util.h"
#include "ui/style/metrics.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

namespace qw {

namespace {

constexpr double kTileRadius = 12;
constexpr double kCardRadius = 16;
constexpr int kCardPadding = 20;
constexpr int kBadgePadding = 8;
constexpr int kBadgeIcon = 18;
constexpr double kBadgeRadius = 8;
constexpr int kHeaderGap = 12;
constexpr int kBodyGap = 16;
constexpr int kFigurePadding = 16;
constexpr int kFigureIcon = 32;

// The gradient runs from the left edge of the box to its right edge, in the painter's coordinates,
// so pass the same rectangle that is then filled.
QLinearGradient across(const QRectF& box, const QColor& from, const QColor& to) {
    QLinearGradient g(box.topLeft(), box.topRight());
    g.setColorAt(0, from);
    g.setColorAt(1, to);
    return g;
}

// The section card's badge: the gradient, rounded 8, a white icon.
class GradientBadge : public QWidget {
public:
    GradientBadge(QString icon, const ColorRole& from, const ColorRole& to, QWidget* parent)
        : QWidget(parent), icon_(std::move(icon)), from_(&from), to_(&to) {
        // The icon plus its padding on both sides: 18 + 2 * 8 = 34 px square. Painting takes the
        // same padding off again, which leaves 18 px for the icon.
        setFixedSize(kBadgeIcon + 2 * kBadgePadding, kBadgeIcon + 2 * kBadgePadding);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box(rect());
        p.setPen(Qt::NoPen);
        p.setBrush(across(box, (*from_)(), (*to_)()));
        p.drawRoundedRect(box, kBadgeRadius, kBadgeRadius);
        AppIcons::paint(p, box.adjusted(kBadgePadding, kBadgePadding, -kBadgePadding, -kBadgePadding), icon_,
                        Palette::onAccent());
    }

private:
    QString icon_;
    const ColorRole* from_;
    const ColorRole* to_;
};

}  // namespace

// ---------------------------------------------------------------- ReportSectionCard

ReportSectionCard::ReportSectionCard(QString icon, const ColorRole& from, const ColorRole& to, QString title,
                                     QWidget* body, QWidget* parent)
    : QWidget(parent), body_(body) {
    setObjectName(QStringLiteral("reportSectionCard"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kCardPadding, kCardPadding, kCardPadding, kCardPadding);
    column->setSpacing(kBodyGap);
    auto* header = new QHBoxLayout;
    header->setSpacing(kHeaderGap);
    // The badge keeps pointers to from and to, so the lifetime rule for roles reaches the caller
    // of this constructor.
    header->addWidget(new GradientBadge(std::move(icon), from, to, this), 0, Qt::AlignVCenter);
    title_ = new AppText(std::move(title), AppTextStyles::titleMedium(), 1, this);
    header->addWidget(title_, 1, Qt::AlignVCenter);
    column->addLayout(header);
    // The body may be null, which leaves a card with only its header. Otherwise the layout makes
    // the card its parent.
    if (body_) column->addWidget(body_);
    followTheme(this, [this] { title_->setStyle(AppTextStyles::titleMedium()); });
}

QString ReportSectionCard::title() const { return title_->text(); }

void ReportSectionCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // The shadows go first so that the surface, drawn last, covers the part of them that lies
    // under the card.
    for (const BoxShadow& s : subtleCardShadows()) paintBoxShadow(p, box, kCardRadius, s);
    p.setPen(QPen(Palette::border(), 1));
    p.setBrush(Palette::surface());
    p.drawRoundedRect(box, kCardRadius, kCardRadius);
}

// ---------------------------------------------------------------- InventoryStatTile

InventoryStatTile::InventoryStatTile(QString icon, const ColorRole& color, QString label, QString value,
                                     QWidget* parent)
    : QWidget(parent), color_(&color) {
    setObjectName(QStringLiteral("inventoryStatTile"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kFigurePadding, kFigurePadding, kFigurePadding, kFigurePadding);
    column->setSpacing(0);
    column->addWidget(new IconView(std::move(icon), kFigureIcon, color, this), 0, Qt::AlignHCenter);
    column->addSpacing(Spacing::sm);
    label_ = new AppText(std::move(label), AppTextStyles::hint().withColor(Palette::textSecondary()), 1, this);
    label_->setAlignment(Qt::AlignHCenter);
    column->addWidget(label_);
    column->addSpacing(Spacing::xs);
    value_ =
        new AppText(std::move(value), AppTextStyles::bodyMediumStrong().withWeight(600).withColor(color()), 1, this);
    value_->setAlignment(Qt::AlignHCenter);
    column->addWidget(value_);
    followTheme(this, [this] {
        label_->setStyle(AppTextStyles::hint().withColor(Palette::textSecondary()));
        // Calling the role yields the colour of the current theme, and withColor stores that
        // result. Without this step the value would keep the old theme's colour while the
        // background changed.
        value_->setStyle(AppTextStyles::bodyMediumStrong().withWeight(600).withColor((*color_)()));
    });
}

QString InventoryStatTile::label() const { return label_->text(); }

QString InventoryStatTile::value() const { return value_->text(); }

void InventoryStatTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = (*color_)();
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Border and fill come from the same colour at different strengths, 0.2 and 0.1, so the edge
    // stands out from the fill. The 1 px stroke is kept inside the widget by the half-pixel inset.
    p.setPen(QPen(withAlpha(c, 0.2), 1));
    p.setBrush(withAlpha(c, 0.1));
    p.drawRoundedRect(box, kTileRadius, kTileRadius);
}

}  // namespace qw
