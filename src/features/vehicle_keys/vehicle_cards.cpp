/*
 * Builds the two widgets that show a vehicle and picks an icon name from its text. Both
 * constructors lay out a plain content widget from a Vehicle passed by value, take an accent from
 * the make, and hand the content with the tap callbacks to a SurfaceCard that fills the widget.
 * The list card asks vehicleTypeIcon for its icon, while the selection tile uses a fixed car. What
 * is shown is settled in the constructors and no method here updates it, so a changed vehicle
 * needs a new widget.
 */
#include "features/vehicle_keys/vehicle_cards.h"

#include "core/translations.h"
#include "features/records/client.h"
#include "ui/app_colors.h"
#include "ui/display/app_text.h"
#include "ui/display/display_kit.h"
#include "ui/display/surface_card.h"
#include "ui/display/tile_pieces.h"
#include "ui/marquee_text.h"
#include "ui/style/list_metrics.h"
#include "ui/style/palette.h"
#include "ui/style/vehicle_key_style.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace qw {

namespace {
namespace KM = VehicleKeyMetrics;

// Puts the same colour in both colour slots of the role, so an accent worked out per vehicle can
// go where a ColorRole is expected.
ColorRole fixedRole(const char* name, const QColor& c) { return ColorRole{name, c, c}; }
}  // namespace

// Words match as substrings and the first matching rule wins, so the order of the tests decides
// texts that hold several words. "Ford F-150" becomes "ford f-150", holds "ford f-" and gives the
// lorry; "Ford Transit" passes the first two rules and stops at "transit". New words must be in
// lower case, because the text is lowered before the search.
QString vehicleTypeIcon(const QString& text) {
    const QString t = text.toLower();
    auto any = [&t](std::initializer_list<const char*> words) {
        for (const char* w : words)
            if (t.contains(QLatin1String(w))) return true;
        return false;
    };
    if (any({"truck", "ford f-", "pickup"})) return QStringLiteral("local_shipping");
    if (any({"motorcycle", "harley", "yamaha", "kawasaki", "ducati"})) return QStringLiteral("two_wheeler");
    if (any({"van", "transit", "sprinter"})) return QStringLiteral("airport_shuttle");
    if (any({"bus", "coach"})) return QStringLiteral("directions_bus");
    // The last test is turned round: a text without a camper word gets the car, which also makes
    // the car the answer for an empty text.
    if (!any({"rv", "motorhome", "camper"})) return QStringLiteral("directions_car");
    return QStringLiteral("rv_hookup");
}

VehiclePickTile::VehiclePickTile(Vehicle vehicle, std::function<void()> onSelect, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("vehiclePickTile"));
    // A vehicle without a make takes the palette's accent, as there is no name to derive a colour
    // from.
    accent_ = vehicle.make.isEmpty() ? VehicleKeyPalette::accent() : avatarColorFor(vehicle.make);
    const ColorRole accent = fixedRole("vehiclePickAccent", accent_);
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* square = new IconView(QStringLiteral("directions_car"), IconSize::xl, accent, content);
    square->setBox(KM::pickSquare, fixedRole("vehiclePickSquare", withAlpha(accent_, 0.15)), KM::pickRadius);
    row->addWidget(square, 0, Qt::AlignVCenter);
    row->addSpacing(KM::pickGap);
    auto* texts = new QWidget(content);
    auto* tv = new QVBoxLayout(texts);
    tv->setContentsMargins(0, 0, 0, 0);
    tv->setSpacing(Spacing::xs);
    QString title = vehicle.make + QLatin1Char(' ') + vehicle.model;
    // Make "Audi", model "A4" and year 2015 give "Audi A4 (2015)"; without a year the title ends
    // after the model.
    if (vehicle.year) title += QStringLiteral(" (") + QString::number(*vehicle.year) + QLatin1Char(')');
    title_ = new AppText(title, AppTextStyles::bodyMedium().withWeight(600), 1, texts);
    tv->addWidget(title_);
    // Without a colour no label is made and colour_ stays null, so users of colourText() must
    // check it. plate_ follows the same rule below.
    if (!vehicle.color.isEmpty()) {
        colour_ = new AppText(vehicle.color, AppTextStyles::caption().withColor(Palette::textMuted()), 1, texts);
        tv->addWidget(colour_);
    }
    row->addWidget(texts, 1);
    if (!vehicle.licensePlate.isEmpty()) {
        auto* badge = new CardFrame(fixedRole("vehiclePickPlate", withAlpha(accent_, 0.1)),
                                    fixedRole("vehiclePickPlateBorder", Qt::transparent), Radius::sm, content);
        auto* bl = new QHBoxLayout(badge);
        bl->setContentsMargins(Spacing::sm, Spacing::xs, Spacing::sm, Spacing::xs);
        TextStyle plate = AppTextStyles::caption().withWeight(700).withColor(accent_);
        plate.size = KM::pickPlateTextSize;
        bl->addWidget(new AppText(vehicle.licensePlate.toUpper(), plate, 1, badge));
        // Maximum keeps the badge from growing past its text, which leaves the spare width to the
        // title column.
        badge->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
        plate_ = badge;
        row->addSpacing(KM::pickPlateGap);
        row->addWidget(badge, 0, Qt::AlignVCenter);
    }
    SurfaceCard::Options o;
    o.accentColor = accent_;
    o.onTap = std::move(onSelect);
    o.cornerRadius = KM::pickRadius;
    o.padding = Spacing::md;
    o.expandChild = true;
    // Hovered, only the border and the shadow change; the tile keeps its size.
    o.lift.scale = 1.0;
    o.lift.liftMs = KM::pickHoverMs;
    o.lift.boxMs = KM::pickHoverMs;
    card_ = new SurfaceCard(content, o, this);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(card_);
}

VehicleListCard::VehicleListCard(Vehicle vehicle, std::function<void()> onTap, std::function<void()> onLongPress,
                                 QWidget* parent)
    : QWidget(parent), vehicle_(vehicle) {
    setObjectName(QStringLiteral("vehicleListCard"));
    const QString makeText = vehicle.make.isEmpty() ? translate(QStringLiteral("common.unknown")) : vehicle.make;
    // A make that holds a dot is taken as a translation key. Only the title uses the translated
    // form; the accent and the icon work from makeText, so a make stored as a key keeps its colour
    // when the language changes.
    const QString shownMake = makeText.contains(QLatin1Char('.')) ? translate(makeText) : makeText;
    // The trim drops the trailing space that an empty model would leave, so "Audi " becomes
    // "Audi".
    title_ = (shownMake + QLatin1Char(' ') + vehicle.model).trimmed();
    accent_ = avatarColorFor(makeText);
    // The make and the model are tested together: several rule words ("ford f-", "transit",
    // "sprinter") are model names that a make alone would never hold.
    icon_ = vehicleTypeIcon(makeText + QLatin1Char(' ') + vehicle.model);
    // A client name that is absent and one that is empty both show as "-", so the client line is
    // present on each card.
    client_ = vehicle.clientName && !vehicle.clientName->isEmpty() ? *vehicle.clientName : QStringLiteral("-");
    auto* content = new QWidget;
    auto* v = new QVBoxLayout(content);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(ListMetrics::rowCardGap);
    auto* first = new QWidget(content);
    auto* h = new QHBoxLayout(first);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(Spacing::smPlus);
    h->addWidget(new GradientIconTile(icon_, accent_, GradientIconTile::regular, first), 0, Qt::AlignTop);
    auto* col = new QWidget(first);
    auto* cv = new QVBoxLayout(col);
    cv->setContentsMargins(0, 0, 0, 0);
    cv->setSpacing(KM::listCardLineGap);
    auto* line = new QHBoxLayout;
    line->setSpacing(Spacing::xsPlus);
    TextStyle titleStyle = AppTextStyles::bodyMediumStrong().withWeight(700);
    titleStyle.lineHeight = 1.2;
    auto* title = new MarqueeText(title_, titleStyle, col);
    title->setGap(KM::listCardTitleGap);
    title->setSpeed(KM::listCardTitleSpeed);
    // The title takes the width the plate pill leaves over.
    line->addWidget(title, 1);
    if (!vehicle.licensePlate.isEmpty()) {
        hasPlate_ = true;
        line->addWidget(new StatusPill(vehicle.licensePlate, accent_, {}, col));
    }
    cv->addLayout(line);
    if (vehicle.year) {
        hasYear_ = true;
        cv->addWidget(new IconTextLine(QStringLiteral("calendar_today"), QString::number(*vehicle.year), col));
    }
    h->addWidget(col, 1);
    v->addWidget(first);
    auto* person = new QWidget;
    auto* ph = new QHBoxLayout(person);
    ph->setContentsMargins(0, 0, 0, 0);
    ph->setSpacing(KM::listCardPersonGap);
    clientIcon_ = new IconView(QStringLiteral("person"), KM::listCardPersonIcon, Palette::textSecondary, person);
    ph->addWidget(clientIcon_);
    clientLine_ = new AppText(client_, AppTextStyles::caption().withColor(Palette::textSecondary()), 1, person);
    ph->addWidget(clientLine_, 1);
    v->addWidget(new InfoPanel({person}));
    SurfaceCard::Options o;
    o.accentColor = accent_;
    o.onTap = std::move(onTap);
    o.onLongPress = std::move(onLongPress);
    o.padding = ListMetrics::rowCardPadding;
    o.cornerRadius = KM::listCardRadius;
    o.expandChild = true;
    card_ = new SurfaceCard(content, o, this);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(card_);
}

}  // namespace qw
