#pragma once
#include "core/timestamps.h"
#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

namespace qw {

// What the relevance sort reads of an item: the title counts fully, the
// subtitle half, the date gives a recency bonus.
struct RelevanceDescriptor {
    QString title;
    QString subtitle;
    std::optional<QDateTime> date;
};

// An instant as recencyBonus reads it. Only its distance to now counts, so it is given
// in UTC: a local value looks the zone up again (a file check) for every match ranked.
inline QDateTime recencyDate(const Instant& instant) {
    return QDateTime::fromMSecsSinceEpoch(instant.millisSinceEpoch(), Qt::UTC);
}

// Score of a folded word against a folded text: 100 equal, 80 prefix,
// 60 start of a later word, 40 anywhere, else 0.
int matchScore(const QString& foldedText, const QString& foldedWord);
// 18 / 12 / 6 / 0 for dates up to 7 / 30 / 90 / more whole days before now.
int recencyBonus(const std::optional<QDateTime>& date, const QDateTime& now = Clock::nowUtc().toQDateTime());
// A query made ready for scoring many items: its words split and folded once.
class RelevanceQuery {
public:
    explicit RelevanceQuery(const QString& text);
    bool isEmpty() const { return words_.isEmpty(); }
    // The relevance of one item (20..118; 0 without words).
    double score(const RelevanceDescriptor& item, const QDateTime& now) const;
    // What one field scores against each word (matchScore, the compact form when the
    // folded one misses), and the score of an item from its title's and subtitle's:
    // score() in two steps, so a text that many items share is folded once.
    std::vector<int> fieldScores(const QString& text) const;
    double combine(const std::vector<int>& title, const std::vector<int>& subtitle,
                   const std::optional<QDateTime>& date, const QDateTime& now) const;

private:
    struct Word {
        QString folded;
        QString compact;
        bool numeric = false;
    };
    QList<Word> words_;
};

// The positions of the items by relevance, highest first, ties in input order; only the
// first `limit` are fully ordered and returned.
template <typename T, typename Describe>
std::vector<size_t> relevanceOrder(const std::vector<T>& items, Describe describe, const QString& query, size_t limit,
                                   const QDateTime& now = Clock::nowUtc().toQDateTime()) {
    const RelevanceQuery prepared(query);
    std::vector<std::pair<double, size_t>> scored;
    scored.reserve(items.size());
    // Titles and names repeat across the matches (quick titles, a client's jobs): each
    // distinct text is folded and scored once.
    QHash<QString, std::vector<int>> titles, subtitles;
    auto fieldOf = [&prepared](QHash<QString, std::vector<int>>& seen, const QString& text) -> const std::vector<int>& {
        auto it = seen.constFind(text);
        if (it == seen.constEnd()) it = seen.insert(text, prepared.fieldScores(text));
        return *it;
    };
    for (size_t i = 0; i < items.size(); ++i) {
        const RelevanceDescriptor d = describe(items[i]);
        const double s = prepared.isEmpty()
                             ? 0
                             : prepared.combine(fieldOf(titles, d.title), fieldOf(subtitles, d.subtitle), d.date, now);
        scored.emplace_back(s, i);
    }
    auto better = [](const auto& a, const auto& b) {
        return a.first > b.first || (a.first == b.first && a.second < b.second);
    };
    const size_t kept = std::min(limit, scored.size());
    std::partial_sort(scored.begin(), scored.begin() + qsizetype(kept), scored.end(), better);
    std::vector<size_t> order;
    order.reserve(kept);
    for (size_t i = 0; i < kept; ++i) order.push_back(scored[i].second);
    return order;
}

// Items ordered by relevance, highest first; ties keep the input order.
template <typename T, typename Describe>
std::vector<T> sortByRelevance(const std::vector<T>& items, Describe describe, const QString& query,
                               const QDateTime& now = Clock::nowUtc().toQDateTime()) {
    if (query.trimmed().isEmpty() || items.size() < 2) return items;
    std::vector<T> out;
    out.reserve(items.size());
    for (const size_t i : relevanceOrder(items, describe, query, items.size(), now)) out.push_back(items[i]);
    return out;
}

// The first `limit` items of sortByRelevance, without ordering or copying the rest.
template <typename T, typename Describe>
std::vector<T> topByRelevance(const std::vector<T>& items, Describe describe, const QString& query, size_t limit,
                              const QDateTime& now = Clock::nowUtc().toQDateTime()) {
    if (query.trimmed().isEmpty() || items.size() < 2)
        return std::vector<T>(items.begin(), items.begin() + qsizetype(std::min(limit, items.size())));
    std::vector<T> out;
    out.reserve(std::min(limit, items.size()));
    for (const size_t i : relevanceOrder(items, describe, query, limit, now)) out.push_back(items[i]);
    return out;
}

// Whether the whole text is shaped like a translation key: a lower-case letter, then
// lower-case letters, digits or "_", then one or more "." groups of the same ("jobs.cat_locks").
bool isTranslationKeyShaped(const QString& text);
// The display text of a stored key: empty stays empty; a text shaped like a
// translation key ("inventory.cat_locks") is translated, and without a
// translation shows its last segment with "_" as spaces and a capital first
// letter; any other text is trimmed. `translate` gives the key back when it
// has no text; qw::translate when empty.
QString humanizeKey(const QString& text, const std::function<QString(const QString&)>& translate = {});
// Each part through humanizeKey, the empty ones dropped, joined with " · ".
QString joinLabels(const QStringList& parts, const std::function<QString(const QString&)>& translate = {});

// Map from each word of text to the candidates whose folded label contains it.
QMap<QString, QStringList> matchWordsToTitles(const QStringList& candidates, const std::optional<QString>& text,
                                              const std::function<QString(const QString&)>& label);

// The built-in quick job title keys.
const QStringList& defaultQuickJobTitles();
// The user's quick titles, the defaults, then "jobs." + each default; no duplicates.
QStringList quickJobTitleCandidates(const QStringList& userQuickTitles);
// matchWordsToTitles over the quick job title candidates, labelled by jobLabel
// (the jobs module's title label function).
QMap<QString, QStringList> matchQuickJobTitles(const std::optional<QString>& text, const QStringList& userQuickTitles,
                                               const std::function<QString(const QString&)>& jobLabel);

}  // namespace qw
