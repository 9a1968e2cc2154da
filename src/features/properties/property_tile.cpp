/*
 * Builds one card of the property list: icon, title, type and unit pills on top, the owner below
 * the title, and the address in a panel underneath. Three functions choose the texts and fill gaps
 * in the record, so a property with missing fields still gets a type, a title and an address line.
 * The constructor reads the property once and lays out everything from that copy; taps and long
 * presses go to the two handed-in callbacks.
 */
#include "features/properties/property_tile.h"

#include "core/translations.h"
#include "ui/app_text_styles.h"
#include "ui/display/app_text.h"
#include "ui/display/display_kit.h"
#include "ui/display/surface_card.h"
#include "ui/display/tile_pieces.h"
#include "ui/marquee_text.h"
#include "ui/style/list_metrics.h"
#include "ui/style/metrics.h"
#include "ui/style/palette.h"
#include "ui/style/property_style.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace qw {

// The result is a translation key, not a text to show: the icon and the colour are looked up by it
// and the pill translates it. An empty type counts as residential.
QString propertyTileType(const Property& p) {
    return p.propertyType.isEmpty() ? QStringLiteral("properties.type_residential") : p.propertyType;
}

// The first text that is not blank wins, in the order name, owner, address. The trimming is only
// for the test and the text itself comes back as stored. The owner can be dereferenced because a
// missing one already failed its test.
QString propertyTileTitle(const Property& p) {
    if (!p.name.trimmed().isEmpty()) return p.name;
    if (!p.clientName.value_or(QString()).trimmed().isEmpty()) return *p.clientName;
    if (!p.address.trimmed().isEmpty()) return p.address;
    return translate(QStringLiteral("common.unknown"));
}

// Empty parts leave no stray comma: "12 Oak St" with no city, "TX" and "75001" gives "12 Oak St,
// TX, 75001".
QString propertyAddressLine(const Property& p) {
    QStringList parts;
    for (const QString& part : {p.address, p.city, p.state, p.zipCode})
        if (!part.isEmpty()) parts << part;
    return parts.isEmpty() ? QStringLiteral("-") : parts.join(QStringLiteral(", "));
}

PropertyTile::PropertyTile(Property property, std::function<void()> onTap, std::function<void()> onLongPress,
                           QWidget* parent)
    : QWidget(parent), property_(std::move(property)) {
    setObjectName(QStringLiteral("propertyTile"));
    // Reads the member, since the parameter was moved into it and no longer holds the property.
    const QString type = propertyTileType(property_);
    const QColor colour = propertyTypeColor(type);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(ListMetrics::rowCardGap);

    // The owner goes under the title beside the icon, so that the tile keeps to the list's
    // row height.
    auto* top = new QHBoxLayout();
    top->setSpacing(Spacing::md);
    top->addWidget(new GradientIconTile(propertyTypeIcon(type), colour, GradientIconTile::regular, content), 0,
                   Qt::AlignVCenter);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(ListMetrics::rowCardLineGap);
    auto* titleLine = new QHBoxLayout();
    titleLine->setSpacing(Spacing::md);
    title_ = new MarqueeText(propertyTileTitle(property_), AppTextStyles::bodyMediumStrong(), content);
    titleLine->addWidget(title_, 1, Qt::AlignVCenter);
    titleLine->addWidget(new StatusPill(translate(type), colour, QString(), content), 0, Qt::AlignVCenter);
    // A count of 0 gets no pill instead of one that says 0.
    if (property_.unitCount > 0) {
        units_ = new StatusPill(QString::number(property_.unitCount), Palette::primary(),
                                QStringLiteral("meeting_room"), content);
        titleLine->addWidget(units_, 0, Qt::AlignVCenter);
    }
    texts->addLayout(titleLine);
    // Without a name the title may already be the owner, so the line is left out to avoid showing
    // it twice. With a name the line is there even when the owner is unknown, as "-", which keeps
    // named tiles alike in height.
    if (!property_.name.trimmed().isEmpty()) {
        const QString owner = property_.clientName.value_or(QString());
        client_ =
            new IconTextLine(QStringLiteral("person_outline"), owner.isEmpty() ? QStringLiteral("-") : owner, content);
        texts->addWidget(client_);
    }
    top->addLayout(texts, 1);
    column->addLayout(top);

    auto* addressRow = new QWidget;
    auto* ar = new QHBoxLayout(addressRow);
    ar->setContentsMargins(0, 0, 0, 0);
    ar->setSpacing(Spacing::sm);
    ar->addWidget(new IconView(QStringLiteral("location_on"), IconSize::sm, Palette::textSecondary, addressRow), 0,
                  Qt::AlignVCenter);
    // The joined address may wrap, but to no more lines than tileAddressLines allows.
    address_ = new AppText(propertyAddressLine(property_), AppTextStyles::caption(), PropertyMetrics::tileAddressLines,
                           addressRow);
    ar->addWidget(address_, 1);
    column->addWidget(new InfoPanel(
        {addressRow}, QMargins(Spacing::md, ListMetrics::rowPanelPadV, Spacing::md, ListMetrics::rowPanelPadV)));
    // Takes up spare height at the bottom, so the rows stay together at the top when the card is
    // taller than they need.
    column->addStretch(1);

    SurfaceCard::Options o;
    o.accentColor = colour;
    // Both callbacks are moved into the card's options and must not be used after this.
    o.onTap = std::move(onTap);
    o.onLongPress = std::move(onLongPress);
    o.padding = ListMetrics::rowCardPadding;
    o.cornerRadius = Radius::panel;
    o.expandChild = true;
    auto* card = new SurfaceCard(content, o, this);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(card);
}

}  // namespace qw
