#pragma once
// One property on the selection page: the type icon on its tinted box, the name (else the
// address) with the address below it, and the type badge; the card's border and shadow lift
// while the pointer is over it.
#include "features/records/property.h"

#include <QColor>
#include <QWidget>
#include <functional>

namespace qw {

class AppText;
class SurfaceCard;

// The title: the name, else the address; the subtitle: the address when both are there.
QString propertySelectionTitle(const Property& property);
std::optional<QString> propertySelectionSubtitle(const Property& property);

class PropertySelectionTile : public QWidget {
    Q_OBJECT
public:
    PropertySelectionTile(Property property, QString icon, QColor colour, std::function<void()> onTap,
                          QWidget* parent = nullptr);
    const Property& property() const { return property_; }
    AppText* titleText() const { return title_; }
    AppText* subtitleText() const { return subtitle_; }
    QWidget* typeBadge() const { return badge_; }
    SurfaceCard* card() const { return card_; }
    bool hoveredForTest() const;

private:
    Property property_;
    AppText* title_;
    AppText* subtitle_ = nullptr;
    QWidget* badge_ = nullptr;
    SurfaceCard* card_;
};

}  // namespace qw
