#pragma once
#include <QDateTime>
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

// Score of a folded word against a folded text: 100 equal, 80 prefix,
// 60 start of a later word, 40 anywhere, else 0.
int matchScore(const QString& foldedText, const QString& foldedWord);
// 18 / 12 / 6 / 0 for dates up to 7 / 30 / 90 / more whole days before now.
int recencyBonus(const std::optional<QDateTime>& date, const QDateTime& now = QDateTime::currentDateTimeUtc());
// The relevance of one item to a query (20..118; 0 without words).
double relevanceScore(const RelevanceDescriptor& item, const QString& query,
                      const QDateTime& now = QDateTime::currentDateTimeUtc());

// Items ordered by relevance, highest first; ties keep the input order.
template <typename T, typename Describe>
std::vector<T> sortByRelevance(const std::vector<T>& items, Describe describe, const QString& query,
                               const QDateTime& now = QDateTime::currentDateTimeUtc()) {
    if (query.trimmed().isEmpty() || items.size() < 2) return items;
    std::vector<std::pair<double, size_t>> scored;
    scored.reserve(items.size());
    for (size_t i = 0; i < items.size(); ++i) scored.emplace_back(relevanceScore(describe(items[i]), query, now), i);
    std::stable_sort(scored.begin(), scored.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<T> out;
    out.reserve(items.size());
    for (const auto& s : scored) out.push_back(items[s.second]);
    return out;
}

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
