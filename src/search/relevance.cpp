/*
 * Ranks items against a typed search and turns stored keys into display text. RelevanceQuery folds
 * the words once, fieldScores grades a text against each of them through matchScore, and combine
 * merges the title and subtitle grades and adds recencyBonus. matchWordsToTitles works apart from
 * the scores: it lists, for each search word, the candidates whose label contains it, and
 * matchQuickJobTitles runs it over the quick job titles.
 */
#include "search/relevance.h"

#include "core/translations.h"
#include "search/search_normalizer.h"

#include <QRegularExpression>

namespace qw {

bool isTranslationKeyShaped(const QString& text) {
    // A key starts with a lower-case letter and holds a dot; names and titles mostly do
    // not, and a search describes every match, so those skip the pattern.
    if (text.isEmpty() || text[0] < u'a' || text[0] > u'z' || !text.contains(QLatin1Char('.'))) return false;
    // Anchored on the whole text: "$" alone would also let a final line break through.
    static const QRegularExpression keyShape(
        QRegularExpression::anchoredPattern(QStringLiteral("[a-z][a-z0-9_]*(\\.[a-z0-9_]+)+")));
    return keyShape.match(text).hasMatch();
}

QString humanizeKey(const QString& text, const std::function<QString(const QString&)>& translate) {
    const QString s = text.trimmed();
    if (s.isEmpty()) return s;
    if (!isTranslationKeyShaped(s)) return s;
    // The qualified name is needed because the parameter hides the function of the same name.
    const QString translated = translate ? translate(s) : qw::translate(s);
    if (translated != s) return translated;
    // Without a translation, "inventory.cat_locks" gives "cat_locks", then "cat locks", and is
    // returned as "Cat locks".
    QString last = s.section(QLatin1Char('.'), -1).replace(QLatin1Char('_'), QLatin1Char(' ')).trimmed();
    // A last segment of underscores only leaves nothing readable: the key stays.
    if (last.isEmpty()) return s;
    last[0] = last[0].toUpper();
    return last;
}

QString joinLabels(const QStringList& parts, const std::function<QString(const QString&)>& translate) {
    QStringList shown;
    for (const QString& part : parts) {
        const QString label = humanizeKey(part, translate);
        if (!label.isEmpty()) shown << label;
    }
    return shown.join(QStringLiteral(" · "));
}

int matchScore(const QString& t, const QString& w) {
    if (t.isEmpty() || w.isEmpty()) return 0;
    if (t == w) return 100;
    // The tests run from strictest to loosest, since a looser one also accepts what a stricter one
    // does. For the word "lock", "lock" scores 100, "lock repair" 80, "car lock" 60 and "padlock"
    // 40.
    if (t.startsWith(w)) return 80;
    if (t.contains(QLatin1Char(' ') + w)) return 60;
    if (t.contains(w)) return 40;
    return 0;
}

int recencyBonus(const std::optional<QDateTime>& date, const QDateTime& now) {
    if (!date || !date->isValid()) return 0;
    // An age of 7 days and 23 hours counts as 7 and still earns 18. A future date gives zero or a
    // negative number and earns 18 too.
    const qint64 days = date->secsTo(now) / 86400;  // truncated toward zero
    if (days <= 7) return 18;
    if (days <= 30) return 12;
    if (days <= 90) return 6;
    return 0;
}

RelevanceQuery::RelevanceQuery(const QString& text) {
    for (const QString& word : splitSearchWords(text)) {
        Word w;
        w.folded = searchTokens(word);
        w.compact = compactSearchKey(w.folded);
        // Only the first character is looked at, so "12b" is numeric as well.
        w.numeric = !w.folded.isEmpty() && w.folded[0] >= u'0' && w.folded[0] <= u'9';
        words_ << w;
    }
}

// The result holds one score per query word, in the order of words_; combine relies on that to
// pair the entries.
std::vector<int> RelevanceQuery::fieldScores(const QString& text) const {
    const QString tokens = searchTokens(text);
    QString compact;
    bool compacted = false;
    std::vector<int> out;
    out.reserve(size_t(words_.size()));
    for (const Word& w : words_) {
        int s = matchScore(tokens, w.folded);
        if (s == 0) {
            // Only when a word misses the folded text: most searches never need it.
            if (!compacted) {
                compact = compactSearchKey(text);
                compacted = true;
            }
            s = matchScore(compact, w.compact);
        }
        out.push_back(s);
    }
    return out;
}

// Both vectors must come from fieldScores of this same query: they are indexed by word position
// without a size check.
double RelevanceQuery::combine(const std::vector<int>& title, const std::vector<int>& subtitle,
                               const std::optional<QDateTime>& date, const QDateTime& now) const {
    if (words_.isEmpty()) return 0;
    double sum = 0;
    for (qsizetype i = 0; i < words_.size(); ++i) {
        const double a = title[size_t(i)];
        const double b = subtitle[size_t(i)] * 0.5;
        double s = std::max(a, b);
        // This must come before the next line, which would otherwise lift an unmatched number to
        // 20 instead of 50. Example with two words: the first scores 80 in the title and 100 in
        // the subtitle, so max(80, 50) is 80; the second is not numeric and misses both, so it
        // gets 20. The average is 50, and a date three days back makes it 68.
        if (s == 0 && words_[i].numeric) s = 50;
        if (s <= 0) s = 20;
        sum += s;
    }
    return sum / double(words_.size()) + recencyBonus(date, now);
}

double RelevanceQuery::score(const RelevanceDescriptor& item, const QDateTime& now) const {
    if (words_.isEmpty()) return 0;
    return combine(fieldScores(item.title), fieldScores(item.subtitle), item.date, now);
}

QMap<QString, QStringList> matchWordsToTitles(const QStringList& candidates, const std::optional<QString>& text,
                                              const std::function<QString(const QString&)>& label) {
    QMap<QString, QStringList> out;
    const QStringList words = splitSearchWords(text.value_or(QString()));
    if (words.isEmpty()) return out;
    QStringList folded;
    folded.reserve(candidates.size());
    // folded[i] belongs to candidates[i]. Matching is done on the label, or on the candidate
    // itself without a label function, but the candidate is what gets returned.
    for (const QString& c : candidates) folded << searchTokens(label ? label(c) : c);
    for (const QString& w : words) {
        const QString f = searchTokens(w.trimmed());
        // An empty text is contained in every string, so a word that folds to nothing would match
        // all candidates.
        if (f.isEmpty()) continue;
        QStringList titles;
        for (qsizetype i = 0; i < candidates.size(); ++i)
            if (folded[i].contains(f)) titles << candidates[i];
        // Keys are the words as split, not folded, and a word without matches gets no entry. A
        // repeated word just writes the same list again.
        if (!titles.isEmpty()) out.insert(w, titles);
    }
    return out;
}

const QStringList& defaultQuickJobTitles() {
    static const QStringList titles{
        QStringLiteral("quick_title_lockout"),           QStringLiteral("quick_title_key_duplication"),
        QStringLiteral("quick_title_lock_installation"), QStringLiteral("quick_title_lock_repair"),
        QStringLiteral("quick_title_rekeying"),          QStringLiteral("quick_title_safe_opening"),
        QStringLiteral("quick_title_car_programming"),   QStringLiteral("quick_title_emergency"),
    };
    return titles;
}

QStringList quickJobTitleCandidates(const QStringList& userQuickTitles) {
    QStringList out;
    auto add = [&](const QString& t) {
        // The first occurrence wins, so a default that the user also has keeps its place among the
        // user's titles.
        if (!out.contains(t)) out << t;
    };
    for (const QString& t : userQuickTitles) add(t);
    for (const QString& t : defaultQuickJobTitles()) add(t);
    // Bare and prefixed keys are separate candidates, so a match can return both. Without user
    // titles the eight defaults give sixteen candidates.
    for (const QString& t : defaultQuickJobTitles()) add(QStringLiteral("jobs.") + t);
    return out;
}

QMap<QString, QStringList> matchQuickJobTitles(const std::optional<QString>& text, const QStringList& userQuickTitles,
                                               const std::function<QString(const QString&)>& jobLabel) {
    return matchWordsToTitles(quickJobTitleCandidates(userQuickTitles), text, jobLabel);
}

}  // namespace qw
