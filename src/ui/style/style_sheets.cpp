/*
 * Builds Qt style sheet text from palette colours and layout tokens and sets it on widgets. The
 * builder functions return strings; the apply functions join the pieces a widget needs and set
 * them in a single call, because setStyleSheet replaces the sheet the widget had. Colours are
 * written into the text as fixed values when it is built, so a theme change shows only after the
 * apply function runs again.
 */
#include "ui/style/style_sheets.h"

#include "ui/style/component_styles.h"
#include "ui/style/palette.h"

#include <QWidget>
#include <algorithm>

namespace qw::StyleSheets {

namespace {
// An opaque colour becomes #RRGGBB and any other #AARRGGBB, the alpha-first order that style
// sheets read: black at alpha 128 gives #80000000.
QString css(const QColor& c) { return c.name(c.alpha() == 255 ? QColor::HexRgb : QColor::HexArgb); }
}  // namespace

QString transparentScrollArea() {
    // The child selectors stop at the content widget inside the viewport, so the controls on it
    // keep their own fills.
    return QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }");
}

QString bareTextInput() {
    return QStringLiteral("QLineEdit, QPlainTextEdit { background: transparent; border: none; padding: 0; }");
}

QString textButton(const TextButton& s) {
    // A transparent ring at rest keeps the size the same when the focus ring shows.
    const int ring = Layout::focusRingWidth;
    // The ring's border is taken out of the padding: with a ring of 2, a padding of 4 becomes 2
    // plus the border. Padding thinner than the ring stops at 0. The numbered markers are filled
    // lowest first, so the arg calls must keep the order %1 to %7.
    QString sheet =
        QStringLiteral("QPushButton { color: %1; background: transparent; border: %7px solid transparent;"
                       " padding: %2px %3px; border-radius: %4px; font-weight: %5;%6 }")
            .arg(css(s.content))
            .arg(std::max(0, s.paddingV - ring))
            .arg(std::max(0, s.paddingH - ring))
            .arg(s.radius)
            .arg(s.weight)
            .arg(s.minHeight > 0 ? QStringLiteral(" min-height: %1px;").arg(s.minHeight - 2 * ring) : QString())
            .arg(ring);
    // Both hover effects share one rule, which is left out when neither is asked for.
    QString hover;
    if (s.hoverFill) hover += QStringLiteral(" background: %1;").arg(css(*s.hoverFill));
    if (s.underlineOnHover) hover += QStringLiteral(" text-decoration: underline;");
    if (!hover.isEmpty()) sheet += QStringLiteral("QPushButton:hover {%1 }").arg(hover);
    // Follows the hover rule because a pressed button is usually hovered too, and of equally
    // specific rules the later one wins.
    if (s.pressedFill) sheet += QStringLiteral("QPushButton:pressed { background: %1; }").arg(css(*s.pressedFill));
    if (s.disabledContent) sheet += QStringLiteral("QPushButton:disabled { color: %1; }").arg(css(*s.disabledContent));
    // The keyboard focus ring of plain buttons: an outline in the focus colour.
    sheet += QStringLiteral("QPushButton:focus { outline: none; border-color: %1; }")
                 .arg(css(s.focusColor.value_or(Palette::primary())));
    return sheet;
}

void applyAuthLink(QWidget* link) { link->setStyleSheet(authLink()); }

void applyTransparentScrollArea(QWidget* area) { area->setStyleSheet(transparentScrollArea()); }

void applySheetScrollList(QWidget* list) { list->setStyleSheet(transparentScrollArea() + sheetScrollBar()); }

void applyBareTextInput(QWidget* input) { input->setStyleSheet(bareTextInput()); }

void applyTextButton(QWidget* button, const TextButton& style) { button->setStyleSheet(textButton(style)); }

// The parameter hides the function of the same name, hence the qualified call.
void applyCalendar(QWidget* calendar) { calendar->setStyleSheet(StyleSheets::calendar()); }

void applyYearList(QWidget* list) { list->setStyleSheet(yearList()); }

void applySheetScrollBar(QWidget* area) { area->setStyleSheet(sheetScrollBar()); }

QString authLink() {
    TextButton look;
    look.content = Palette::primary();
    look.disabledContent = Palette::textMuted();
    look.underlineOnHover = true;
    look.paddingH = Spacing::xs + Spacing::xxs;
    return textButton(look);
}

QString calendar() {
    // One arg call with six strings fills the markers together, and a marker may repeat: %1, the
    // surface, backs the navigation bar, the spin box, the day view and the menu.
    return QStringLiteral(
               "QCalendarWidget QWidget#qt_calendar_navigationbar { background: %1; }"
               "QCalendarWidget QToolButton { color: %2; background: transparent; border: none; font-weight: 600;"
               " padding: 4px 8px; border-radius: 8px; }"
               "QCalendarWidget QToolButton:hover { background: %4; }"
               "QCalendarWidget QToolButton::menu-indicator { image: none; }"
               "QCalendarWidget QSpinBox { color: %2; background: %1; border: 1px solid %4; border-radius: 6px; }"
               "QCalendarWidget QAbstractItemView { background: %1; color: %2; selection-background-color: %5;"
               " selection-color: %6; outline: 0; }"
               "QCalendarWidget QAbstractItemView:disabled { color: %3; }"
               "QCalendarWidget QMenu { background: %1; color: %2; }")
        .arg(css(Palette::surface()), css(Palette::textPrimary()), css(Palette::textSecondary()),
             css(Palette::border()), css(Palette::primary()), css(Palette::onAccent()));
}

QString yearList() {
    return QStringLiteral("QListWidget { background: transparent; color: %1; border: none; }"
                          "QListWidget::item { padding: %2px; border-radius: 16px; }"
                          "QListWidget::item:selected { background: %3; color: %4; }")
        .arg(css(Palette::textPrimary()))
        .arg(Spacing::sm)
        .arg(css(Palette::primary()), css(Palette::onAccent()));
}

QString sheetScrollBar() {
    // Zero-height line buttons remove the arrows, and the minimum handle height keeps the handle
    // large enough to grab in a long list.
    return QStringLiteral("QScrollBar:vertical { width: %1px; background: transparent; margin: 4px 2px 4px 0; }"
                          "QScrollBar::handle:vertical { background: %2; border-radius: 3px; min-height: 32px; }"
                          "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                          "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }")
        .arg(Layout::scrollBarExtent)
        .arg(css(Palette::border()));
}

// Mirrors the vertical bar with width and height swapped; keep the two in step, since
// applyAppScrollArea shows them together.
QString thinHorizontalScrollBar() {
    return QStringLiteral(
               "QScrollBar:horizontal { height: %1px; background: transparent; margin: 2px 4px 0 4px; }"
               "QScrollBar::handle:horizontal { background: %2; border-radius: 3px; min-width: 32px; }"
               "QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal { width: 0; }"
               "QScrollBar::add-page:horizontal, QScrollBar::sub-page:horizontal { background: transparent; }")
        .arg(Layout::scrollBarExtent)
        .arg(css(Palette::border()));
}

void applyAppScrollArea(QWidget* area) {
    area->setStyleSheet(transparentScrollArea() + sheetScrollBar() + thinHorizontalScrollBar());
}

}  // namespace qw::StyleSheets
