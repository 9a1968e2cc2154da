#pragma once
#include <QColor>
#include <QString>
#include <optional>

class QWidget;

#include "ui/style/metrics.h"

// Style sheets for the toolkit widgets the components wrap, built from the tokens. Widgets
// get their sheet from here; no other file writes style sheet text.
namespace qw::StyleSheets {

// A scroll area (and its viewport) that lets the parent's fill show through.
QString transparentScrollArea();
// A line or text edit drawn without frame or fill inside a box of our own.
QString bareTextInput();

// A flat text button: coloured text on no fill, an optional fill while hovered and pressed.
struct TextButton {
    QColor content;
    std::optional<QColor> disabledContent;
    std::optional<QColor> hoverFill;
    std::optional<QColor> pressedFill;
    std::optional<QColor> focusColor;  // the keyboard focus ring; the primary colour when not set
    bool underlineOnHover = false;
    int weight = 600;
    int radius = Radius::sm;
    int paddingV = Spacing::xs;
    int paddingH = Spacing::md;
    int minHeight = 0;
};
QString textButton(const TextButton& style);
// Gives a flat button the look (again after a theme change).
void applyTextButton(QWidget* button, const TextButton& style);
// The text links of the signed-out screens: primary, underlined while hovered.
QString authLink();
// Gives a text link of the signed-out screens its look (again after a theme change).
void applyAuthLink(QWidget* link);
// Scroll areas and lists that show their parent's surface, optionally with the sheet's thin bar.
void applyTransparentScrollArea(QWidget* area);
void applySheetScrollList(QWidget* list);
// A text input drawn by its field: no frame or fill of its own.
void applyBareTextInput(QWidget* input);

// The month calendar of the date picker and its year list.
QString calendar();
QString yearList();
void applyCalendar(QWidget* calendar);
void applyYearList(QWidget* list);
// A thin scroll bar on a sheet's own colour.
QString sheetScrollBar();
void applySheetScrollBar(QWidget* area);
// The same thin bar lying along the bottom of a sideways scrolling strip.
QString thinHorizontalScrollBar();
// The app's scroll areas: the parent's surface shows through, thin bars both ways.
void applyAppScrollArea(QWidget* area);

}  // namespace qw::StyleSheets
