#include "search/relevance.h"

#include "core/translations.h"
#include "search/search_normalizer.h"

#include <QRegularExpression>

namespace qw {

QString humanizeKey(const QString& text, const std::function<QString(const QString&)>& translate) {
    if (text.isEmpty()) return text;
    static const QRegularExpression keyShape(QStringLiteral("^[a-z][a-z0-9_]*(\\.[a-z0-9_]+)+$"));
    if (!keyShape.match(text).hasMatch()) return text.trimmed();
    const QString translated = translate ? translate(text) : qw::translate(text);
    if (translated != text) return translated;
    QString last = text.section(QLatin1Char('.'), -1).replace(QLatin1Char('_'), QLatin1Char(' '));
    if (!last.isEmpty()) last[0] = last[0].toUpper();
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
    if (t.startsWith(w)) return 80;
    if (t.contains(QLatin1Char(' ') + w)) return 60;
    if (t.contains(w)) return 40;
    return 0;
}

int recencyBonus(const std::optional<QDateTime>& date, const QDateTime& now) {
    if (!date || !date->isValid()) return 0;
    const qint64 days = date->secsTo(now) / 86400;  // truncated toward zero
    if (days <= 7) return 18;
    if (days <= 30) return 12;
    if (days <= 90) return 6;
    return 0;
}

namespace {

int fieldScore(const QString& field, const QString& q) {
    int s = matchScore(searchTokens(field), q);
    if (s <= 0) s = matchScore(compactSearchKey(field), compactSearchKey(q));
    return s;
}

}  // namespace

double relevanceScore(const RelevanceDescriptor& item, const QString& query, const QDateTime& now) {
    const QStringList words = splitSearchWords(query);
    if (words.isEmpty()) return 0;
    double sum = 0;
    for (const QString& word : words) {
        const QString q = searchTokens(word);
        const double a = fieldScore(item.title, q);
        const double b = fieldScore(item.subtitle, q) * 0.5;
        double s = std::max(a, b);
        if (s == 0 && !q.isEmpty() && q[0] >= u'0' && q[0] <= u'9') s = 50;
        if (s <= 0) s = 20;
        sum += s;
    }
    return sum / double(words.size()) + recencyBonus(item.date, now);
}

QMap<QString, QStringList> matchWordsToTitles(const QStringList& candidates, const std::optional<QString>& text,
                                              const std::function<QString(const QString&)>& label) {
    QMap<QString, QStringList> out;
    const QStringList words = splitSearchWords(text.value_or(QString()));
    if (words.isEmpty()) return out;
    QStringList folded;
    folded.reserve(candidates.size());
    for (const QString& c : candidates) folded << searchTokens(label ? label(c) : c);
    for (const QString& w : words) {
        const QString f = searchTokens(w.trimmed());
        if (f.isEmpty()) continue;
        QStringList titles;
        for (qsizetype i = 0; i < candidates.size(); ++i)
            if (folded[i].contains(f)) titles << candidates[i];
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
        if (!out.contains(t)) out << t;
    };
    for (const QString& t : userQuickTitles) add(t);
    for (const QString& t : defaultQuickJobTitles()) add(t);
    for (const QString& t : defaultQuickJobTitles()) add(QStringLiteral("jobs.") + t);
    return out;
}

QMap<QString, QStringList> matchQuickJobTitles(const std::optional<QString>& text, const QStringList& userQuickTitles,
                                               const std::function<QString(const QString&)>& jobLabel) {
    return matchWordsToTitles(quickJobTitleCandidates(userQuickTitles), text, jobLabel);
}

}  // namespace qw
