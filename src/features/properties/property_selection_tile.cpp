/*
 * Builds one row of the selection page in its constructor: an icon box, a column of texts and an
 * optional type badge, laid side by side in a card that takes the tap. The texts come from two
 * small functions that make sure the address is shown once, as title or as subtitle. The tile
 * keeps its own copy of the property and does not follow later changes; a changed property needs a
 * new tile.
 */
#include "features/properties/property_selection_tile.h"

#include "core/translations.h"
#include "ui/app_colors.h"
#include "ui/app_text_styles.h"
#include "ui/display/app_text.h"
#include "ui/display/brand_gradient.h"
#include "ui/display/display_kit.h"
#include "ui/display/surface_card.h"
#include "ui/style/metrics.h"
#include "ui/style/palette.h"
#include "ui/style/property_style.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace qw {

namespace PM = PropertyMetrics;

// With both texts empty the title is empty too; there is no placeholder.
QString propertySelectionTitle(const Property& p) { return p.name.isEmpty() ? p.address : p.name; }

// Without a name the address is already the title, so a subtitle would repeat it: "Oak House" with
// "12 Oak St" gives "12 Oak St", an empty name gives none.
std::optional<QString> propertySelectionSubtitle(const Property& p) {
    if (p.name.isEmpty() || p.address.isEmpty()) return std::nullopt;
    return p.address;
}

PropertySelectionTile::PropertySelectionTile(Property property, QString icon, QColor colour,
                                             std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), property_(std::move(property)) {
    setObjectName(QStringLiteral("propertySelectionTile"));
    // Built without a parent and handed to the card at the end, once its row is complete.
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Spacing::md);
    // The box is a faint tint of the same type colour the icon has in full, and its border is
    // transparent, so the caller's one colour sets the whole look.
    auto* box = new CardFrame(ColorRole{"propertySelectionIconBox", withAlpha(colour, 0.15), withAlpha(colour, 0.15)},
                              ColorRole{"propertySelectionIconBorder", Qt::transparent, Qt::transparent}, Radius::card,
                              content);
    box->setFixedSize(PM::selectionIconBox, PM::selectionIconBox);
    auto* bl = new QVBoxLayout(box);
    bl->setContentsMargins(0, 0, 0, 0);
    bl->addWidget(new IconView(icon, IconSize::xl, ColorRole{"propertySelectionIcon", colour, colour}, box), 0,
                  Qt::AlignCenter);
    row->addWidget(box, 0, Qt::AlignVCenter);
    auto* texts = new QWidget(content);
    auto* tv = new QVBoxLayout(texts);
    tv->setContentsMargins(0, 0, 0, 0);
    tv->setSpacing(Spacing::xxs);
    title_ =
        new AppText(propertySelectionTitle(property_), AppTextStyles::bodyMediumStrong().withWeight(600), 2, texts);
    tv->addWidget(title_);
    // subtitle_ stays null when there is no subtitle, so users of subtitleText() must check it.
    if (const std::optional<QString> sub = propertySelectionSubtitle(property_)) {
        subtitle_ = new AppText(*sub, AppTextStyles::hint().withColor(Palette::textSecondary()), 2, texts);
        tv->addWidget(subtitle_);
    }
    // The stretch of 1 gives the texts all spare width, which pushes the badge to the far edge.
    row->addWidget(texts, 1, Qt::AlignVCenter);
    // A property without a type gets no badge, and typeBadge() then returns null.
    if (!property_.propertyType.isEmpty()) {
        auto* badge = new CardFrame(ColorRole{"propertySelectionBadge", withAlpha(colour, 0.1), withAlpha(colour, 0.1)},
                                    ColorRole{"propertySelectionBadgeBorder", Qt::transparent, Qt::transparent},
                                    Radius::sm, content);
        badge->setObjectName(QStringLiteral("propertySelectionBadge"));
        auto* bh = new QHBoxLayout(badge);
        bh->setContentsMargins(Spacing::sm, Spacing::xxs, Spacing::sm, Spacing::xxs);
        bh->addWidget(new AppText(translate(property_.propertyType),
                                  AppTextStyles::hint().withWeight(700).withColor(colour), 1, badge));
        // Maximum keeps the badge from growing past its text when the row is wide.
        badge->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
        badge_ = badge;
        row->addWidget(badge, 0, Qt::AlignVCenter);
    }

    SurfaceCard::Options o;
    o.accentColor = colour;
    // The handler is moved into the options, so onTap is empty or unspecified from here on.
    o.onTap = std::move(onTap);
    o.cornerRadius = PM::selectionTileRadius;
    o.expandChild = true;
    // The card stays in place: only its border and shadow show the pointer.
    o.lift.scale = 1.0;
    o.lift.liftMs = PM::selectionHoverMs;
    o.lift.boxMs = PM::selectionHoverMs;
    o.lift.restShadows = subtleCardShadows;
    o.lift.liftedShadows = raisedCardShadows;
    o.lift.accentAlpha = 0.5;
    o.lift.accentBorder = 1.5;
    card_ = new SurfaceCard(content, o, this);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(card_);
}

bool PropertySelectionTile::hoveredForTest() const { return card_->hovered(); }

}  // namespace qw
