/*
 * Lays out one stock item as a tappable row: photo or category icon, name with category and SKU,
 * and a quantity badge. Everything is built in the constructor from the tile's own item, and
 * nothing here updates it afterwards, so a changed item needs a new tile. The category's colour
 * runs through the icon box, the label and the card's accent, while the badge takes its colour
 * from the stock level. A dimmed tile still passes its taps on, so refusing an empty item is up to
 * the callback.
 */
#include "features/inventory/stock_item_tile.h"

#include "core/translations.h"
#include "features/attachments/attachment_tile.h"
#include "features/records/inventory_category_look.h"
#include "ui/app_colors.h"
#include "ui/app_text_styles.h"
#include "ui/display/app_text.h"
#include "ui/display/brand_gradient.h"
#include "ui/display/display_kit.h"
#include "ui/display/surface_card.h"
#include "ui/style/inbound_style.h"
#include "ui/style/metrics.h"
#include "ui/style/palette.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace qw {

namespace IM = InboundMetrics;

namespace {

// A rounded label on a tint of its colour.
class TintedLabel : public QWidget {
public:
    // The one colour serves the text as it is and the background with reduced alpha.
    TintedLabel(const QString& text, const TextStyle& style, QColor colour, double radius, QMargins pad,
                QWidget* parent = nullptr)
        : QWidget(parent), colour_(colour), radius_(radius) {
        auto* l = new QHBoxLayout(this);
        l->setContentsMargins(pad);
        l->addWidget(new AppText(text, style.withColor(colour), 1, this));
        // Maximum lets the label shrink but not grow past its hint, so the tint stays around the
        // text instead of spreading along the row.
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(colour_, IM::stockChipAlpha));
        p.drawRoundedRect(QRectF(rect()), radius_, radius_);
    }

private:
    QColor colour_;
    double radius_;
};

}  // namespace

// With a critical quantity of 5, 0 gives danger, 5 still gives warning and 6 gives success. Zero
// is tested first, so an empty item is danger whatever its critical quantity is.
const ColorRole& stockLevelColor(qint64 quantity, qint64 criticalQuantity) {
    if (quantity == 0) return Palette::danger;
    if (quantity > criticalQuantity) return Palette::success;
    return Palette::warning;
}

// Only names that start with "inventory." are translation keys; another name, such as "Cables", is
// returned as it was entered.
QString stockCategoryText(const QString& category) {
    if (category.isEmpty()) return QStringLiteral("Other");
    return category.startsWith(QLatin1String("inventory.")) ? translate(category) : category;
}

// dimmed_ reads item_ because the parameter has been moved from by then, so the class must declare
// item_ before dimmed_.
StockItemTile::StockItemTile(InventoryItem item, std::function<void()> onTap, bool allowPickingEmpty, QWidget* parent)
    : QWidget(parent), item_(std::move(item)), dimmed_(item_.quantity == 0 && !allowPickingEmpty) {
    setObjectName(QStringLiteral("stockItemTile"));
    // The same fallback name as in stockCategoryText, so that colour and icon belong to the
    // category the label shows.
    const QString category = item_.category.isEmpty() ? QStringLiteral("Other") : item_.category;
    const QColor colour = inventoryCategoryColor(category);
    const QString icon = inventoryCategoryIcon(category);
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    const QString url = item_.imageUrl.value_or(QString());
    const ColorRole boxFill{"stockTileBox", withAlpha(colour, IM::pillFillAlpha), withAlpha(colour, IM::pillFillAlpha)};
    auto* box = new CardFrame(boxFill, boxFill, IM::stockTileRadius, content);
    box->setFixedSize(IM::stockTileBox, IM::stockTileBox);
    // A photo goes into the clipped body to follow the box's rounded corners, an icon straight
    // into the box. The cast gives both branches a common pointer type.
    auto* bl = new QVBoxLayout(url.isEmpty() ? static_cast<QWidget*>(box) : box->addClippedBody());
    bl->setContentsMargins(0, 0, 0, 0);
    const ColorRole iconColour{"stockTileIcon", colour, colour};
    if (url.isEmpty()) {
        bl->addWidget(new IconView(icon, IconSize::xl, iconColour, box), 0, Qt::AlignCenter);
    } else {
        auto* photo = new AttachmentTile(url);
        photo->setFit(AttachmentFit::contain);
        // The same category icon as in a box without a photo.
        photo->setFallback(new IconView(icon, IconSize::xl, iconColour));
        bl->addWidget(photo);
    }
    row->addWidget(box, 0, Qt::AlignVCenter);
    row->addSpacing(IM::stockTileGap);

    auto* middle = new QWidget(content);
    auto* mv = new QVBoxLayout(middle);
    mv->setContentsMargins(0, 0, 0, 0);
    mv->setSpacing(Spacing::xs);
    mv->addWidget(new AppText(item_.name.isEmpty() ? translate(QStringLiteral("common.unknown")) : item_.name,
                              AppTextStyles::bodyMediumStrong(), 2, middle));
    auto* chips = new QHBoxLayout();
    chips->setSpacing(Spacing::sm);
    chips->addWidget(new TintedLabel(stockCategoryText(item_.category), AppTextStyles::hint(), colour,
                                     IM::stockChipRadius,
                                     QMargins(Spacing::sm, Spacing::xxs, Spacing::sm, Spacing::xxs)));
    // An item without a SKU adds no widget, so no empty gap follows the category label.
    if (!item_.sku.isEmpty())
        chips->addWidget(new AppText(item_.sku, AppTextStyles::hint().withColor(Palette::textMuted()), 1, middle));
    chips->addStretch(1);
    mv->addLayout(chips);
    // The only part of the row with a stretch factor: it takes the spare width, which pushes the
    // quantity to the end.
    row->addWidget(middle, 1);

    // quantityColor() reads item_, which the initialiser list has already filled, so it can be
    // called during construction.
    auto* quantity = new TintedLabel(QString::number(item_.quantity), AppTextStyles::bodyMediumStrong().withWeight(700),
                                     quantityColor(), Radius::sm,
                                     QMargins(Spacing::smPlus, Spacing::xsPlus, Spacing::smPlus, Spacing::xsPlus));
    quantity->setObjectName(QStringLiteral("stockItemQuantity"));
    row->addSpacing(Spacing::sm);
    row->addWidget(quantity, 0, Qt::AlignVCenter);

    SurfaceCard::Options o;
    o.accentColor = colour;
    o.onTap = std::move(onTap);
    o.padding = IM::stockTilePad;
    o.cornerRadius = IM::stockTileRadius;
    o.expandChild = true;
    // The pointer shows on the border and the shadow; the card stays in place.
    o.lift.scale = 1.0;
    o.lift.liftMs = IM::stockTileHoverMs;
    o.lift.boxMs = IM::stockTileHoverMs;
    o.lift.liftedShadows = raisedCardShadows;
    if (dimmed_) {
        // An item without stock shows no hover highlight.
        o.lift.accentAlpha = 0.0;
        o.lift.liftedShadows = subtleCardShadows;
    }
    card_ = new SurfaceCard(content, o, this);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(card_);
    if (dimmed_) {
        // Set on the tile itself, so the card and everything in it fade as one. A widget holds a
        // single graphics effect, and setting another here would delete this one.
        auto* fade = new QGraphicsOpacityEffect(this);
        fade->setOpacity(IM::lockedLineOpacity);
        setGraphicsEffect(fade);
    }
}

// Gives the role's colour at the time of the call; the badge keeps the one it got when it was
// built.
QColor StockItemTile::quantityColor() const { return stockLevelColor(item_.quantity, item_.criticalQuantity)(); }

}  // namespace qw
