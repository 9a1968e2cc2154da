/*
 * Draws a named icon in a given colour, asking the shared icon set first and falling back to a
 * small table of SVG drawings held here. The lookup test and the painter consult the same two
 * sources, so they agree on which names are known. The SVG text is a template: each paint copies
 * it, writes the colour in and renders the copy.
 */
#include "features/attachments/feature_glyphs.h"

#include "ui/app_icons.h"

#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

namespace qw {

namespace {

// 24-unit line drawings, "currentColor" replaced at paint time.
const QHash<QString, QByteArray>& ownGlyphs()
{
    // Built once on the first call and then handed out by reference, so a repaint costs a lookup
    // and not a new table.
    static const QHash<QString, QByteArray> glyphs = {
        {QStringLiteral("system_update"),
         "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 24 24' fill='none' stroke='currentColor' "
         "stroke-width='2' stroke-linecap='round' stroke-linejoin='round'>"
         "<rect x='6' y='2.5' width='12' height='19' rx='2'/><path d='M10.5 18.5h3'/>"
         "<path d='M12 6.5v7M9 10.5l3 3 3-3'/></svg>"},
        {QStringLiteral("download"),
         "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 24 24' fill='none' stroke='currentColor' "
         "stroke-width='2' stroke-linecap='round' stroke-linejoin='round'>"
         "<path d='M12 4v11M7 10.5l5 5 5-5'/><path d='M5 19.5h14'/></svg>"},
        {QStringLiteral("hourglass_empty"),
         "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 24 24' fill='none' stroke='currentColor' "
         "stroke-width='2' stroke-linecap='round' stroke-linejoin='round'>"
         "<path d='M6.5 3h11M6.5 21h11'/><path d='M7.5 3v3.5L12 12l4.5-5.5V3'/>"
         "<path d='M7.5 21v-3.5L12 12l4.5 5.5V21'/></svg>"},
        {QStringLiteral("image_not_supported"),
         "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 24 24' fill='none' stroke='currentColor' "
         "stroke-width='2' stroke-linecap='round' stroke-linejoin='round'>"
         "<path d='M20 16.5V6a2 2 0 0 0-2-2H7.5'/><path d='M4.3 4.3A2 2 0 0 0 4 5.5V18a2 2 0 0 0 2 2h12.5'/>"
         "<path d='M4 16l4.5-4.5 3 3'/><path d='M3 3l18 18'/><circle cx='15' cy='9' r='1.5'/></svg>"},
        {QStringLiteral("close"),
         "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 24 24' fill='none' stroke='currentColor' "
         "stroke-width='2' stroke-linecap='round' stroke-linejoin='round'><path d='M6.5 6.5l11 11M17.5 6.5l-11 11'/></svg>"},
        {QStringLiteral("chevron_left"),
         "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 24 24' fill='none' stroke='currentColor' "
         "stroke-width='2' stroke-linecap='round' stroke-linejoin='round'><path d='M15 5l-7 7 7 7'/></svg>"},
        {QStringLiteral("chevron_right"),
         "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 24 24' fill='none' stroke='currentColor' "
         "stroke-width='2' stroke-linecap='round' stroke-linejoin='round'><path d='M9 5l7 7-7 7'/></svg>"},
    };
    return glyphs;
}

}  // namespace

bool hasFeatureGlyph(const QString& name)
{
    return AppIcons::has(name) || ownGlyphs().contains(name);
}

void paintFeatureGlyph(QPainter& painter, const QRectF& rect, const QString& name, const QColor& color)
{
    if (AppIcons::has(name)) {
        AppIcons::paint(painter, rect, name, color);
        return;
    }
    // An unknown name gives an empty array here. A known one gives a copy, so the replace below
    // leaves the shared table untouched.
    QByteArray svg = ownGlyphs().value(name);
    if (svg.isEmpty())
        return;
    // HexRgb carries no alpha: a half-transparent red is written as #ff0000, and its alpha is
    // applied as painter opacity below.
    svg.replace("currentColor", color.name(QColor::HexRgb).toLatin1());
    QSvgRenderer renderer(svg);
    if (!renderer.isValid())
        return;
    painter.save();
    // Multiplied and not overwritten, so a fade set by the caller still counts: opacity 0.5 with a
    // colour alpha of 0.5 paints at 0.25. The save and restore around it keep the change out of
    // later drawing.
    painter.setOpacity(painter.opacity() * color.alphaF());
    renderer.render(&painter, rect);
    painter.restore();
}

}  // namespace qw
