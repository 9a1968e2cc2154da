/*
 * Builds one vehicle's tile entirely in the constructor: a square photo or icon on the left, up to
 * three lines of text beside it, and a tappable card around both. Parts without data are left out
 * or replaced by a stretch, so the remaining ones keep their places. The tile keeps its own copy
 * of the vehicle and has no way to refresh, so changed data needs a new tile.
 */
#include "features/vehicles/vehicle_tile.h"

#include "features/attachments/attachment_tile.h"
#include "ui/app_colors.h"
#include "ui/app_text_styles.h"
#include "ui/display/app_text.h"
#include "ui/display/display_kit.h"
#include "ui/display/surface_card.h"
#include "ui/display/tile_pieces.h"
#include "ui/style/display_metrics.h"
#include "ui/style/metrics.h"
#include "ui/style/palette.h"
#include "ui/style/vehicle_style.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace qw {

namespace VM = VehicleMetrics;

// The parameter is moved into vehicle_ before the body runs, so the body must read vehicle_ and
// not vehicle.
VehicleListTile::VehicleListTile(Vehicle vehicle, std::function<void()> onTap, std::function<void()> onLongPress,
                                 QWidget* parent)
    : QWidget(parent), vehicle_(std::move(vehicle)) {
    setObjectName(QStringLiteral("vehicleListTile"));
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Spacing::md);
    auto* photo =
        new CardFrame(ColorRole{"vehicleTilePhoto", withAlpha(VehiclePalette::accent.dark, 0.12),
                                withAlpha(VehiclePalette::accent.light, 0.12)},
                      ColorRole{"vehicleTilePhotoBorder", Qt::transparent, Qt::transparent}, Radius::card, content);
    photo->setFixedSize(VM::tileSide, VM::tileSide);
    // A missing url and an empty one are treated alike: both lead to the plain car icon.
    const QString url = vehicle_.imageUrl.value_or(QString());
    if (url.isEmpty()) {
        auto* pl = new QVBoxLayout(photo);
        pl->setContentsMargins(0, 0, 0, 0);
        pl->addWidget(new IconView(QStringLiteral("directions_car"), VM::tileIcon, VehiclePalette::accent, photo), 0,
                      Qt::AlignCenter);
    } else {
        // The clipped body brings the frame's one layout.
        auto* body = photo->addClippedBody();
        auto* bl = new QVBoxLayout(body);
        bl->setContentsMargins(0, 0, 0, 0);
        auto* tile = new AttachmentTile(url, body);
        tile->setFit(AttachmentFit::cover);
        // The same icon as in the branch without a url, so a photo that falls back looks like a
        // vehicle that has none.
        tile->setFallback(new IconView(QStringLiteral("directions_car"), VM::tileIcon, VehiclePalette::accent));
        bl->addWidget(tile);
    }
    row->addWidget(photo, 0, Qt::AlignVCenter);
    auto* texts = new QWidget(content);
    auto* tv = new QVBoxLayout(texts);
    tv->setContentsMargins(0, 0, 0, 0);
    tv->setSpacing(Spacing::xs);
    // Trimming drops the joining space when one part is empty: make BMW with no model gives "BMW",
    // not "BMW ".
    const QString name = (vehicle_.make + QLatin1Char(' ') + vehicle_.model).trimmed();
    title_ = new AppText(name, AppTextStyles::bodyMediumStrong(), 1, texts);
    tv->addWidget(title_);
    // Year 2019 and colour Red give "2019 · Red", one of them alone shows without the dot, and
    // with neither the line is not added at all.
    QStringList second;
    if (vehicle_.year) second << QString::number(*vehicle_.year);
    if (!vehicle_.color.isEmpty()) second << vehicle_.color;
    if (!second.isEmpty())
        tv->addWidget(new AppText(second.join(QStringLiteral(" · ")), AppTextStyles::caption(), 1, texts));
    // The plate and the owner share the last line, so a tile keeps to the list's tile height.
    auto* last = new QHBoxLayout();
    last->setSpacing(Spacing::sm);
    if (!vehicle_.licensePlate.isEmpty()) {
        auto* badge = new CardFrame(Palette::raised, Palette::border, DisplayMetrics::plateRadius, texts);
        auto* bl = new QHBoxLayout(badge);
        bl->setContentsMargins(Spacing::sm, Spacing::xxs, Spacing::sm, Spacing::xxs);
        bl->addWidget(new AppText(vehicle_.licensePlate.toUpper(), monospaceTextStyle().withWeight(700), 1, badge));
        // Maximum keeps the badge from growing wider than its text when the line has room to
        // spare.
        badge->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
        // Set only when there is a plate, so plateBadge() returns null for a vehicle without one.
        plate_ = badge;
        last->addWidget(badge, 0, Qt::AlignVCenter);
    }
    if (vehicle_.clientName && !vehicle_.clientName->isEmpty()) {
        auto* owner = new IconTextLine(QStringLiteral("person_outline"), *vehicle_.clientName, texts);
        last->addWidget(owner, 1, Qt::AlignVCenter);
    } else {
        // Takes up the width the owner would have had, which keeps the plate at the left edge.
        last->addStretch(1);
    }
    tv->addLayout(last);
    // Spare height collects below the lines, so they stay together at the top.
    tv->addStretch(1);
    row->addWidget(texts, 1);

    SurfaceCard::Options o;
    o.accentColor = VehiclePalette::accent();
    o.onTap = std::move(onTap);
    o.onLongPress = std::move(onLongPress);
    o.cornerRadius = Radius::panel;
    o.expandChild = true;
    auto* card = new SurfaceCard(content, o, this);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(card);
}

}  // namespace qw
