// Labels of controls keep their words whole: wrapped lines end between words, and a word wider
// than its line is elided there instead of running on in the next line.
#include <QFontMetricsF>
#include <QStringList>
#include <cmath>

#include "ui/app_text_styles.h"
#include "ui/display/app_text.h"
#include "ui/display/detail_cards.h"
#include "ui/paint_util.h"
#include "ui/painted_control.h"
#include "ui_test_support.h"

namespace qw {
namespace {

// The ellipsis the font draws: the sign itself, or three dots where the font lacks it.
bool endsElided(const QString& word) {
    return word.endsWith(QStringLiteral("\u2026")) || word.endsWith(QStringLiteral("..."));
}
QString withoutEllipsis(const QString& word) {
    return word.endsWith(QStringLiteral("\u2026")) ? word.chopped(1) : word.chopped(3);
}

QStringList wordsOf(const QString& text) { return text.split(QLatin1Char(' '), Qt::SkipEmptyParts); }

// Every line is made of the source's words in order; only a line's last word may be cut, and
// then it ends in an ellipsis and no later line carries on with the rest of that word.
void expectWholeWords(const QString& source, const QStringList& lines) {
    const QStringList words = wordsOf(source);
    int next = 0;
    for (int i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE("line " + lines[i].toStdString());
        const QStringList shown = wordsOf(lines[i]);
        ASSERT_FALSE(shown.isEmpty());
        for (int w = 0; w < shown.size(); ++w) {
            ASSERT_LT(next, words.size());
            const QString& word = shown[w];
            if (word == words[next]) {
                ++next;
                continue;
            }
            // A cut word: a prefix of the source word, ellipsis last, the last word of the line.
            ASSERT_TRUE(endsElided(word)) << word.toStdString();
            EXPECT_TRUE(words[next].startsWith(withoutEllipsis(word))) << word.toStdString();
            EXPECT_EQ(w, shown.size() - 1);
            ++next;
        }
    }
}

struct LabelCase {
    const char* label;
    // The width as the advance of this text, times the factor.
    const char* widthOf;
    double factor;
    int maxLines;
    int expectedLines;
    bool elided;
};

TEST(LabelLines, BreakOnlyBetweenWords) {
    const TextStyle style = AppTextStyles::buttonLabel();
    const QFontMetricsF fm(style.font());
    const LabelCase cases[] = {
        // Fits on one line.
        {"Collect now", "Collect now", 1.2, 2, 1, false},
        // Two words, room for one: one word a line.
        {"Collect now", "Collect", 1.05, 2, 2, false},
        // One word wider than the line: elided on its line, never split.
        {"Property", "Property", 0.6, 2, 1, true},
        {"Property", "Property", 0.6, 1, 1, true},
        // A long first word cut, the next word still on the next line.
        {"Transponderprogramming key", "Transponderprogramming", 0.5, 2, 2, true},
        // One short word a line; with fewer lines the last one takes the rest, elided.
        {"Open new job card", "Open", 1.15, 4, 4, false},
        {"Open new job card", "Open", 1.15, 2, 2, true},
        {"Send invoice by mail", "invoice by", 1.02, 4, 3, false},
    };
    for (const LabelCase& c : cases) {
        const QString label = QString::fromUtf8(c.label);
        const double width = fm.horizontalAdvance(QString::fromUtf8(c.widthOf)) * c.factor;
        SCOPED_TRACE(label.toStdString() + " at " + std::to_string(width));
        const WrappedText w =
            wrapText(label, style.font(), width, c.maxLines, style.lineHeightPx(), LineBreaks::betweenWords);
        EXPECT_EQ(w.lines.size(), c.expectedLines) << w.lines.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(w.elided, c.elided) << w.lines.join(QLatin1Char('|')).toStdString();
        expectWholeWords(label, w.lines);
        if (!c.elided) {
            EXPECT_EQ(w.lines.join(QLatin1Char(' ')), label);
        }
        for (const QString& line : w.lines) EXPECT_LE(fm.horizontalAdvance(line), width + 1) << line.toStdString();
    }
}

TEST(LabelLines, ParagraphsStillBreakInsideAWordThatDoesNotFit) {
    // Running text keeps its old rule: the word goes on in the next line.
    const TextStyle style = AppTextStyles::buttonLabel();
    const double width = QFontMetricsF(style.font()).horizontalAdvance(QStringLiteral("Property")) * 0.6;
    const WrappedText w = wrapText(QStringLiteral("Property"), style.font(), width, 2, style.lineHeightPx());
    ASSERT_EQ(w.lines.size(), 2);
    EXPECT_EQ(w.lines.join(QString()), QStringLiteral("Property"));
}

TEST(LabelLines, TextBlockAndAppTextPassTheRuleOn) {
    const TextStyle style = AppTextStyles::buttonLabel();
    const QFontMetricsF fm(style.font());
    const QString label = QStringLiteral("Property Collect");
    const double narrow = fm.horizontalAdvance(QStringLiteral("Property")) * 0.6;

    const TextBlock block{label, style, 2, LineBreaks::betweenWords};
    const WrappedText blockLines = block.wrap(narrow);
    EXPECT_EQ(blockLines.lines.size(), 2);
    expectWholeWords(label, blockLines.lines);

    AppText text(label, style, 2);
    const QStringList split = text.linesAt(int(narrow));
    // The plain text element splits the word; as a label it does not.
    ASSERT_FALSE(split.isEmpty());
    const QString first = split.first();
    EXPECT_TRUE(QStringLiteral("Property").startsWith(first) && first.size() < 8 && !endsElided(first))
        << split.join(QLatin1Char('|')).toStdString();
    text.setLineBreaks(LineBreaks::betweenWords);
    const QStringList whole = text.linesAt(int(narrow));
    EXPECT_EQ(whole.size(), 2);
    expectWholeWords(label, whole);
    // Its height follows the lines it draws.
    const int wide = int(std::ceil(fm.horizontalAdvance(label))) + 10;
    EXPECT_EQ(text.linesAt(wide).size(), 1);
    EXPECT_EQ(text.heightForWidth(int(narrow)), 2 * text.heightForWidth(wide));
}

// A details card's title wraps like a label: at a narrow width it never ends a line inside a
// word ("Own" / "er"), the word is elided on its own line instead.
TEST(LabelLines, DetailCardTitleKeepsItsWordsWhole) {
    const QString title = QStringLiteral("Owner details");
    DetailSectionCard card(title, QStringLiteral("person"), {});
    AppText* text = card.titleText();
    const QFontMetricsF fm(text->style().font());
    struct WidthCase {
        const char* widthOf;
        double factor;
        int expectedLines;
    };
    const WidthCase cases[] = {
        {"Owner", 0.6, 2},
        {"details", 1.05, 2},
        {"Owner details", 1.2, 1},
    };
    for (const WidthCase& c : cases) {
        const int width = int(fm.horizontalAdvance(QString::fromUtf8(c.widthOf)) * c.factor);
        SCOPED_TRACE(std::to_string(width));
        const QStringList lines = text->linesAt(width);
        EXPECT_EQ(lines.size(), c.expectedLines) << lines.join(QLatin1Char('|')).toStdString();
        expectWholeWords(title, lines);
    }
}

}  // namespace
}  // namespace qw
