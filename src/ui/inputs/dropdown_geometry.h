#pragma once
// Where a dropdown's menu goes, the outline that grows from the field into the menu, and
// when each menu row fades in.
#include <QMarginsF>
#include <QPainterPath>
#include <QRectF>
#include <QSizeF>

namespace qw {

// Height of one select row (the closed field too, and the info sheets' header row) for the
// text scale factor: 22 per scale step plus 24, never under 46.
double infoSheetHandleHeight(double textScale = 1.0);

struct DropdownPlacement {
    QRectF menu;           // in the overlay's coordinates
    bool upward = false;   // the menu sits above the field
    bool scrolls = false;  // the rows do not all fit
};

// Places the menu of `itemCount` rows for a field at `anchor` in a window of `window` size
// with the given safe-area insets: below the field unless only the room above fits, at least
// the minimum menu width and never narrower than the field, kept inside the margins while
// still covering the field.
DropdownPlacement placeDropdownMenu(const QRectF& anchor, const QSizeF& window, const QMarginsF& safeInsets,
                                    int itemCount, double rowHeight, bool rightToLeft = false);

// The one outline of field and menu at opening value t (0: the closed field with corner
// radius r; 1: field and menu joined), in overlay coordinates.
QPainterPath buildPopoverOutline(const QRectF& anchor, const QRectF& menu, bool upward, double r, double t);

// The share of the route's animation during which row `index` fades and slides in.
struct RowWindow {
    double begin;
    double end;
};
RowWindow dropdownRowWindow(int index);
// The row's progress (0..1, eased) at the route's animation value.
double dropdownRowProgress(int index, double routeValue);

}  // namespace qw
