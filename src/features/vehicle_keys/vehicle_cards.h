#pragma once
// A vehicle as a tile of the selection page and as a card of the vehicles list, with the
// icon its name suggests (lorry, two-wheeler, minibus, bus, car or camper).
#include "features/records/vehicle.h"

#include <QColor>
#include <QWidget>
#include <functional>

namespace qw {

class AppText;
class IconView;
class SurfaceCard;

// The first rule whose word occurs in the lower-cased text: lorry, two-wheeler, minibus,
// bus, car, and the camper when the text holds "rv", "motorhome" or "camper".
QString vehicleTypeIcon(const QString& text);

// The selection page's tile: an accent square with a car, the title with the year, the colour
// and the plate badge; a hover border in the accent.
class VehiclePickTile : public QWidget {
    Q_OBJECT
public:
    VehiclePickTile(Vehicle vehicle, std::function<void()> onSelect, QWidget* parent = nullptr);
    QColor accent() const { return accent_; }
    QWidget* plateBadge() const { return plate_; }
    AppText* colourText() const { return colour_; }
    AppText* title() const { return title_; }
    SurfaceCard* card() const { return card_; }

private:
    QColor accent_;
    AppText* title_;
    AppText* colour_ = nullptr;
    QWidget* plate_ = nullptr;
    SurfaceCard* card_;
};

// The vehicles list's card: icon tile, title and plate pill, the year, and the client.
class VehicleListCard : public QWidget {
    Q_OBJECT
public:
    VehicleListCard(Vehicle vehicle, std::function<void()> onTap, std::function<void()> onLongPress,
                    QWidget* parent = nullptr);
    const Vehicle& vehicle() const { return vehicle_; }
    QString icon() const { return icon_; }
    QColor accent() const { return accent_; }
    QString titleText() const { return title_; }
    QString clientText() const { return client_; }
    bool hasPlate() const { return hasPlate_; }
    bool hasYear() const { return hasYear_; }
    IconView* clientIcon() const { return clientIcon_; }
    AppText* clientLine() const { return clientLine_; }
    SurfaceCard* card() const { return card_; }

private:
    Vehicle vehicle_;
    QString icon_;
    QColor accent_;
    QString title_;
    QString client_;
    bool hasPlate_ = false;
    bool hasYear_ = false;
    IconView* clientIcon_ = nullptr;
    AppText* clientLine_ = nullptr;
    SurfaceCard* card_;
};

}  // namespace qw
