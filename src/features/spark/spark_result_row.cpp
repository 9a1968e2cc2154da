/*
 * Paints the result rows and action rows of the search overlay and works out the icon, colour and
 * texts a result row shows. SparkResultRow::paint takes these from the helpers before it, lays out
 * the row from the outside in, then turns title and second line into pieces that paintLine draws
 * and cuts to the width left. No row state is kept between calls: target, query and selection come
 * in as arguments.
 */
#include "features/spark/spark_result_row.h"

#include "core/translations.h"
#include "features/todos/linked_record.h"
#include "features/todos/todo_form_logic.h"
#include "search/search_normalizer.h"
#include "ui/app_icons.h"
#include "ui/app_text_styles.h"
#include "ui/style/spark_style.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>

namespace qw {

namespace {

// Scales the colour's own alpha instead of replacing it: a colour at 0.5 with a = 0.2 ends at 0.1.
QColor withAlpha(QColor c, double a) {
    c.setAlphaF(float(c.alphaF() * a));
    return c;
}

// A spacing of 0 leaves the letter spacing of the style's font as it is; any other value is in
// pixels.
QFont styled(const TextStyle& style, int weight, double spacing = 0) {
    QFont f = style.font();
    f.setWeight(QFont::Weight(weight));
    if (spacing != 0) f.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    return f;
}

// With dot set, text and font are ignored and color fills the circle.
struct Piece {
    QString text;
    QFont font;
    QColor color;
    bool dot = false;
};

// Draws the pieces on one line from x, cutting the last that does not fit with an ellipsis.
void paintLine(QPainter& p, const std::vector<Piece>& pieces, QRectF line) {
    double x = line.left();
    const double right = line.right();
    for (const Piece& piece : pieces) {
        if (x >= right) break;
        if (piece.dot) {
            // The dot's width counts a margin on both sides. A dot that does not fit whole is left
            // out, and the line ends there.
            const double w = SparkMetrics::dot + 2 * SparkMetrics::dotMargin;
            if (x + w > right) break;
            p.setPen(Qt::NoPen);
            p.setBrush(piece.color);
            p.drawEllipse(QRectF(x + SparkMetrics::dotMargin, line.center().y() - SparkMetrics::dot / 2.0,
                                 SparkMetrics::dot, SparkMetrics::dot));
            x += w;
            continue;
        }
        const QFontMetricsF fm(piece.font);
        const double w = fm.horizontalAdvance(piece.text);
        QString text = piece.text;
        if (x + w > right) text = fm.elidedText(piece.text, Qt::ElideRight, right - x);
        p.setFont(piece.font);
        p.setPen(piece.color);
        p.drawText(QRectF(x, line.top(), right - x, line.height()), Qt::AlignLeft | Qt::AlignVCenter, text);
        x += fm.horizontalAdvance(text);
        // The elided text can be narrower than the room left, so without this stop a short next
        // piece could appear after the ellipsis.
        if (text != piece.text) break;
    }
}

}  // namespace

namespace SparkResultRow {

QString kindIcon(const SparkTarget& t) {
    switch (t.kind) {
    case SparkKind::kayit: return t.linkType ? linkTypeIconName(*t.linkType) : QStringLiteral("search");
    case SparkKind::hesap: return QStringLiteral("calculate");
    case SparkKind::komut: {
        const QString target = t.target.value_or(QString());
        // An unset target becomes an empty string, matches neither test and so gets the arrow.
        return target.contains(QLatin1String("action=create")) || target.startsWith(QLatin1String("screen:form-link-"))
                   ? QStringLiteral("add")
                   : QStringLiteral("arrow_forward");
    }
    case SparkKind::ayar: return QStringLiteral("settings");
    case SparkKind::dahaFazla: return QStringLiteral("more_horiz");
    }
    // Reached only by a kind that no case names; the neutral icon keeps the tile from being empty.
    return QStringLiteral("search");
}

// This is the row's accent: paint uses it for the selection frame, bar, tile, icon and label. A
// record or see-all row without a link type falls back to the command colour.
QColor kindColor(const SparkTarget& t) {
    switch (t.kind) {
    case SparkKind::kayit:
    case SparkKind::dahaFazla: return t.linkType ? linkTypeColor(*t.linkType) : SparkPalette::command();
    case SparkKind::hesap: return SparkPalette::calculation();
    case SparkKind::komut:
    case SparkKind::ayar: return SparkPalette::command();
    }
    return SparkPalette::command();
}

QString kindLabel(const SparkTarget& t) {
    switch (t.kind) {
    case SparkKind::kayit:
    case SparkKind::dahaFazla: return t.linkType ? linkTypeMenuLabel(*t.linkType) : QString();
    case SparkKind::hesap: return {};
    case SparkKind::komut: return translate(QStringLiteral("common.spark"));
    case SparkKind::ayar: return translate(QStringLiteral("menu.settings"));
    }
    return {};
}

// Splits the title into runs that alternate between matched and plain; joined in order they give
// back the title unchanged, since the folded text serves only for finding.
std::vector<SparkTitleRun> highlightedTitle(const QString& title, const QString& query) {
    const QString folded = searchTokens(title);
    const QStringList words = splitSearchWords(query);
    // Positions found in the folded text are used as positions in the title. If folding changed
    // the length they would no longer line up, so the title is then shown without highlights.
    if (folded.size() != title.size() || words.isEmpty()) return {{title, false}};
    std::vector<bool> marks(size_t(title.size()), false);
    for (const QString& word : words) {
        const QString w = searchTokens(word);
        // An empty word would be found at every position and mark nothing.
        if (w.isEmpty()) continue;
        qsizetype from = 0;
        while (true) {
            const qsizetype at = folded.indexOf(w, from);
            if (at < 0) break;
            for (qsizetype i = at; i < at + w.size() && i < title.size(); ++i) marks[size_t(i)] = true;
            from = at + 1;  // overlapping occurrences count too ("aa" covers all of "aaa")
        }
    }
    std::vector<SparkTitleRun> runs;
    for (qsizetype i = 0; i < title.size(); ++i) {
        const bool m = marks[size_t(i)];
        // A new run starts only where the mark changes: "kale" with "al" marked gives "k", "al",
        // "e".
        if (runs.empty() || runs.back().highlighted != m) runs.push_back({QString(), m});
        runs.back().text += title[i];
    }
    // An empty title adds no run in the loop, so one empty run is added and callers always get at
    // least one.
    if (runs.empty()) runs.push_back({title, false});
    return runs;
}

// Splits at middle dots with the blanks around them and drops empty parts, so "A · · B" gives "A"
// and "B".
QStringList subtitleSpans(const QString& subtitle) {
    static const QRegularExpression dot(QStringLiteral("\\s*\u00B7\\s*"));
    QStringList out;
    for (const QString& part : subtitle.split(dot))
        if (!part.trimmed().isEmpty()) out << part.trimmed();
    return out;
}

// For all but calculations, entry 0 is the label, even when empty, because paint gives that entry
// the accent style. A calculation's subtitle stays whole, so a middle dot in it does not split it.
QStringList secondLine(const SparkTarget& t) {
    if (t.kind == SparkKind::hesap) return {t.subtitle};
    // The label as translated: upper-casing would ignore the language (a Turkish i).
    return QStringList{kindLabel(t)} + subtitleSpans(t.subtitle);
}

// selected switches the frame and fill at once, while selection, expected from 0 to 1, moves the
// bar between its idle and selected look.
void paint(QPainter& p, const QRectF& rect, const SparkTarget& t, const QString& query, bool selected,
           double selection) {
    using namespace SparkMetrics;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QColor accent = kindColor(t);
    const QRectF box = rect.adjusted(rowOuterMargin, rowVerticalMargin, -rowOuterMargin, -rowVerticalMargin);
    if (selected) {
        p.setPen(QPen(withAlpha(accent, selectedBorderAlpha), 1));
        p.setBrush(withAlpha(accent, selectedFillAlpha));
        // The pen is centred on the outline, so the half-pixel inset keeps the 1-wide border
        // inside the box.
        p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), rowRadius, rowRadius);
    }
    const QRectF inner = box.adjusted(rowInnerMargin, 0, -rowInnerMargin, 0);
    // The bar grows and darkens with the selection's animation value.
    const double barH = barIdle + (barSelected - barIdle) * selection;
    // Turns off the border pen set for a selected row, which would otherwise outline the bar and
    // tile too.
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(accent, barIdleAlpha + (1 - barIdleAlpha) * selection));
    p.drawRoundedRect(QRectF(inner.left(), inner.center().y() - barH / 2, barWidth, barH), barRadius, barRadius);
    const QRectF tileRect(inner.left() + barWidth + barGap, inner.center().y() - tile / 2.0, tile, tile);
    p.setBrush(withAlpha(accent, tileAlpha));
    p.drawRoundedRect(tileRect, tileRadius, tileRadius);
    const QRectF iconRect(tileRect.center().x() - tileIcon / 2.0, tileRect.center().y() - tileIcon / 2.0, tileIcon,
                          tileIcon);
    AppIcons::paint(p, iconRect, kindIcon(t), accent, p.layoutDirection());

    const bool calc = t.kind == SparkKind::hesap;
    // The right limit of both text lines; it moves left past the copy icon or the trailing text,
    // so those must be placed first.
    double right = inner.right();
    const TextStyle strong = AppTextStyles::bodyMediumStrong();
    if (calc) {
        const QRectF copy(right - copyIcon, inner.center().y() - copyIcon / 2.0, copyIcon, copyIcon);
        AppIcons::paint(p, copy, QStringLiteral("content_copy"), SparkPalette::copyIcon());
        right = copy.left() - trailingGap;
    } else if (!t.trailing.isEmpty()) {
        const QFont f = styled(strong, strongWeight);
        const QFontMetricsF fm(f);
        // The trailing text gets at most half the space between tile and right edge: with 300
        // free, 150, so a long one cannot push out the title.
        const double w = std::min(fm.horizontalAdvance(t.trailing), (right - tileRect.right()) / 2);
        p.setFont(f);
        p.setPen(SparkPalette::title());
        p.drawText(QRectF(right - w, inner.top(), w, inner.height()), Qt::AlignRight | Qt::AlignVCenter,
                   fm.elidedText(t.trailing, Qt::ElideRight, w));
        right -= w + trailingGap;
    }
    const double left = tileRect.right() + textGap;
    const QFont titleFont = styled(strong, calc ? strongWeight : titleWeight);
    const TextStyle small = AppTextStyles::bodySmall();
    const QFont smallFont = small.font();
    const double titleH = QFontMetricsF(titleFont).height();
    const double subH = QFontMetricsF(smallFont).height();
    // Centres both lines as one block: heights 20 and 16 with a gap of 2 make 38, so the title
    // starts 19 above the middle.
    const double top = inner.center().y() - (titleH + lineGap + subH) / 2;
    std::vector<Piece> first;
    if (calc) {
        first.push_back({t.title, titleFont, SparkPalette::title()});
    } else {
        const QFont heavy = styled(strong, titleHighlightWeight);
        for (const SparkTitleRun& run : highlightedTitle(t.title, query))
            first.push_back({run.text, run.highlighted ? heavy : titleFont, SparkPalette::title()});
    }
    paintLine(p, first, QRectF(left, top, right - left, titleH));
    std::vector<Piece> second;
    const QStringList texts = secondLine(t);
    if (calc) {
        second.push_back({texts.value(0), smallFont, SparkPalette::secondary()});
    } else {
        const TextStyle over = AppTextStyles::overline();
        second.push_back({texts.value(0), styled(over, strongWeight, labelSpacing), accent});
        // Starts at 1 because the label is already in; each further text brings its own dot, so
        // none trails at the end.
        for (qsizetype i = 1; i < texts.size(); ++i) {
            second.push_back({QString(), smallFont, SparkPalette::dotColor(), true});
            second.push_back({texts[i], smallFont, SparkPalette::secondary()});
        }
    }
    paintLine(p, second, QRectF(left, top + titleH + lineGap, right - left, subH));
    p.restore();
}

}  // namespace SparkResultRow

namespace SparkActionRow {
// The label is cut to its space, and only the background depends on the selection; icon and text
// keep their colour.
void paint(QPainter& p, const QRectF& rect, const SparkRowAction& action, bool selected) {
    using namespace SparkMetrics;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect.adjusted(actionIndentLeft, 0, -actionIndentRight, 0);
    if (selected) {
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(SparkPalette::accentBlue(), actionSelectedAlpha));
        p.drawRoundedRect(box, actionRadius, actionRadius);
    }
    const QColor color = SparkPalette::secondary();
    const QRectF icon(box.left() + actionGap, box.center().y() - actionIcon / 2.0, actionIcon, actionIcon);
    AppIcons::paint(p, icon, action.icon, color, p.layoutDirection());
    const QFont f = AppTextStyles::bodyMediumStrong().font();
    // Two gaps are taken off, one before the text and one after: with the icon ending at 40, the
    // box at 300 and a gap of 10, the text runs from 50 to 290.
    const QRectF text(icon.right() + actionGap, box.top(), box.right() - icon.right() - 2 * actionGap, box.height());
    p.setFont(f);
    p.setPen(color);
    p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(f).elidedText(action.label, Qt::ElideRight, text.width()));
    p.restore();
}
}  // namespace SparkActionRow

}  // namespace qw
