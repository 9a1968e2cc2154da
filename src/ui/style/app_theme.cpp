/*
 * Turns the palette's colour roles into the two things Qt styles plain widgets with: a QPalette
 * and a style sheet for the scroll bars. Both are resolved for one mode when built, so a change of
 * mode has to go through applyAppTheme again.
 */
#include "ui/style/app_theme.h"

#include "ui/style/metrics.h"
#include "ui/style/palette.h"

#include <QApplication>

namespace qw {

namespace {
// Opaque colours become #RRGGBB, others #AARRGGBB with alpha first, the order Qt style sheets
// read.
QString cssColor(const QColor& c) { return c.name(c.alpha() == 255 ? QColor::HexRgb : QColor::HexArgb); }
}  // namespace

QPalette appPalette(bool dark) {
    using namespace Palette;
    QPalette p;
    const QColor onText = onSurface.forMode(dark);
    const QColor secondary = onSurfaceSecondary.forMode(dark);
    p.setColor(QPalette::Window, background.forMode(dark));
    p.setColor(QPalette::WindowText, onText);
    p.setColor(QPalette::Base, inputFill.forMode(dark));
    p.setColor(QPalette::AlternateBase, surface.forMode(dark));
    p.setColor(QPalette::Text, onText);
    p.setColor(QPalette::PlaceholderText, secondary);
    p.setColor(QPalette::Button, surface.forMode(dark));
    p.setColor(QPalette::ButtonText, onText);
    p.setColor(QPalette::Highlight, primary.forMode(dark));
    p.setColor(QPalette::HighlightedText, onAccent.forMode(dark));
    p.setColor(QPalette::ToolTipBase, surface.forMode(dark));
    p.setColor(QPalette::ToolTipText, onText);
    p.setColor(QPalette::Link, primary.forMode(dark));
    // Setting a role without a group writes it to all groups, so these disabled overrides must
    // come last.
    p.setColor(QPalette::Disabled, QPalette::Text, secondary);
    p.setColor(QPalette::Disabled, QPalette::WindowText, secondary);
    return p;
}

QString appStyleSheet(bool dark) {
    const int extent = Layout::scrollBarExtent;
    // One arg fills both %1 places; the radius is half the extent in whole pixels, so 9 would give
    // 4.
    return QStringLiteral("QScrollBar:vertical{width:%1px;background:transparent;margin:0;}"
                          "QScrollBar:horizontal{height:%1px;background:transparent;margin:0;}"
                          "QScrollBar::handle{background:%2;border-radius:%3px;min-height:24px;min-width:24px;}"
                          "QScrollBar::add-line,QScrollBar::sub-line{width:0;height:0;}"
                          "QScrollBar::add-page,QScrollBar::sub-page{background:transparent;}")
        .arg(extent)
        .arg(cssColor(Palette::scrollThumb.forMode(dark)))
        .arg(extent / 2);
}

// Needs a constructed QApplication, and replaces any application style sheet set before.
void applyAppTheme(bool dark) {
    qApp->setPalette(appPalette(dark));
    qApp->setStyleSheet(appStyleSheet(dark));
}

}  // namespace qw
