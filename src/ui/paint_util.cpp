#include "ui/paint_util.h"

#include <QFontMetricsF>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace qw {

void paintBoxShadow(QPainter& p, const QRectF& rect, double radius, const BoxShadow& s) {
    if (s.color.alpha() == 0) return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QRectF base = rect.translated(s.offset).adjusted(-s.spread, -s.spread, s.spread, s.spread);
    const int layers = std::max(1, int(std::ceil(s.blur)));
    // Layers from the widest (faint) to the core; their sum reaches the colour's alpha.
    for (int i = layers; i >= 1; --i) {
        const double grow = s.blur * (double(i) / layers) * 0.5;
        QColor c = s.color;
        c.setAlphaF(s.color.alphaF() / layers);
        p.setBrush(c);
        const QRectF r = base.adjusted(-grow, -grow, grow, grow);
        p.drawRoundedRect(r, radius + grow, radius + grow);
    }
    p.restore();
}

WrappedText wrapText(const QString& source, const QFont& font, double width, int maxLines, double lineHeight,
                     LineBreaks breaks) {
    WrappedText out;
    QFontMetricsF fm(font);
    out.lineHeight = lineHeight > 0 ? lineHeight : fm.lineSpacing();
    if (width <= 0 || maxLines <= 0) return out;
    const bool wholeWords = breaks == LineBreaks::betweenWords;
    // A line break in the text starts a new line (the layout alone would draw it as a space).
    QString text = source;
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(text, font);
    QTextOption opt;
    opt.setWrapMode(wholeWords ? QTextOption::WordWrap : QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(opt);
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        if (out.lines.size() == maxLines - 1) {
            // Last allowed line: everything left, elided.
            const QString rest = text.mid(line.textStart()).simplified();
            const QString elided = fm.elidedText(rest, Qt::ElideRight, width);
            out.elided = out.elided || elided != rest;
            out.lines << elided;
            break;
        }
        QString shown = text.mid(line.textStart(), line.textLength()).trimmed();
        // Keeping words whole, a word wider than the line stays on it alone: cut it with an ellipsis.
        if (wholeWords && line.naturalTextWidth() > width + 0.5) {
            shown = fm.elidedText(shown, Qt::ElideRight, width);
            out.elided = true;
        }
        out.lines << shown;
    }
    layout.endLayout();
    return out;
}

}  // namespace qw
