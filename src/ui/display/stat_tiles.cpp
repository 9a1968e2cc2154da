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
constexpr int kTilePadding = 14;
constexpr int kTileIcon = 22;
constexpr int kTileGap = 10;
// Room around the tile's box for its shadows (they fall downwards).
constexpr QMargins kShadowRoom{6, 2, 6, 12};
constexpr double kCardRadius = 16;
constexpr int kCardPadding = 20;
constexpr int kBadgePadding = 8;
constexpr int kBadgeIcon = 18;
constexpr double kBadgeRadius = 8;
constexpr int kHeaderGap = 12;
constexpr int kBodyGap = 16;
constexpr int kFigurePadding = 16;
constexpr int kFigureIcon = 32;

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

// ---------------------------------------------------------------- ReportStatTile

ReportStatTile::ReportStatTile(QString icon, QString title, QString subtitle, const ColorRole& tint,
                               const ColorRole& from, const ColorRole& to, std::function<void()> onTap, QWidget* parent)
    : PaintedControl(parent),
      title_(std::move(title)),
      subtitle_(std::move(subtitle)),
      tint_(&tint),
      from_(&from),
      to_(&to) {
    setObjectName(QStringLiteral("reportStatTile"));
    setCursor(Qt::PointingHandCursor);
    setOnTap(std::move(onTap));
    setAccessibleName(title_);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kShadowRoom + QMargins(kTilePadding, kTilePadding, kTilePadding, kTilePadding));
    row->setSpacing(kTileGap);
    row->addWidget(new IconView(icon, kTileIcon, Palette::onAccent, this), 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto* titleText = new AppText(title_, AppTextStyles::labelLarge().withColor(Palette::onAccent()), 1, this);
    auto* subtitleText =
        new AppText(subtitle_, AppTextStyles::hint().withColor(withAlpha(Palette::onAccent(), 0.75)), 1, this);
    texts->addWidget(titleText);
    texts->addWidget(subtitleText);
    row->addLayout(texts, 1);
    followTheme(this, [titleText, subtitleText] {
        titleText->setStyle(AppTextStyles::labelLarge().withColor(Palette::onAccent()));
        subtitleText->setStyle(AppTextStyles::hint().withColor(withAlpha(Palette::onAccent(), 0.75)));
    });
}

CornerRadii ReportStatTile::boxRadius() const { return CornerRadii::all(kTileRadius); }

QColor ReportStatTile::rippleColor() const { return withAlpha(Palette::onAccent(), 0.18); }

void ReportStatTile::paintBox(QPainter& p, const QRectF& whole) {
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = whole.marginsRemoved(QMarginsF(kShadowRoom));
    paintBoxShadow(p, box, kTileRadius, {Palette::shadow(), QPointF(0, 6), 12, -2});
    paintBoxShadow(p, box, kTileRadius, {withAlpha((*tint_)(), 0.25), QPointF(0, 8), 20, -4});
    p.setPen(Qt::NoPen);
    p.setBrush(across(box, (*from_)(), (*to_)()));
    p.drawRoundedRect(box, kTileRadius, kTileRadius);
}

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
    header->addWidget(new GradientBadge(std::move(icon), from, to, this), 0, Qt::AlignVCenter);
    title_ = new AppText(std::move(title), AppTextStyles::titleMedium(), 1, this);
    header->addWidget(title_, 1, Qt::AlignVCenter);
    column->addLayout(header);
    if (body_) column->addWidget(body_);
    followTheme(this, [this] { title_->setStyle(AppTextStyles::titleMedium()); });
}

QString ReportSectionCard::title() const { return title_->text(); }

void ReportSectionCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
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
        value_->setStyle(AppTextStyles::bodyMediumStrong().withWeight(600).withColor((*color_)()));
    });
}

void InventoryStatTile::setValue(const QString& value) { value_->setText(value); }

QString InventoryStatTile::label() const { return label_->text(); }

QString InventoryStatTile::value() const { return value_->text(); }

void InventoryStatTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = (*color_)();
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(withAlpha(c, 0.2), 1));
    p.setBrush(withAlpha(c, 0.1));
    p.drawRoundedRect(box, kTileRadius, kTileRadius);
}

}  // namespace qw
