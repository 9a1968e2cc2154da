#pragma once
// One property on the properties list: the type's icon tile, the title, the type and unit
// pills, the owner and the address, in a card of the type's colour.
#include "features/records/property.h"

#include <QWidget>
#include <functional>

namespace qw {

class AppText;
class MarqueeText;

// The type a tile shows: the stored one, residential when empty.
QString propertyTileType(const Property& property);
// The title: the name, else the client's name, else the address (each when not blank, as
// stored), else the translated "common.unknown".
QString propertyTileTitle(const Property& property);
// The address line: the non-empty parts of address, city, state and zip joined by ", "; "-"
// when none.
QString propertyAddressLine(const Property& property);

class PropertyTile : public QWidget {
    Q_OBJECT
public:
    PropertyTile(Property property, std::function<void()> onTap, std::function<void()> onLongPress = {},
                 QWidget* parent = nullptr);
    const Property& property() const { return property_; }
    MarqueeText* titleText() const { return title_; }
    // The unit pill, or none when the unit count is 0; the client line, or none without a name.
    QWidget* unitPill() const { return units_; }
    QWidget* clientLine() const { return client_; }
    AppText* addressText() const { return address_; }

private:
    Property property_;
    MarqueeText* title_;
    AppText* address_;
    QWidget* units_ = nullptr;
    QWidget* client_ = nullptr;
};

}  // namespace qw
