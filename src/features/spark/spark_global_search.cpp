/*
 * Builds the overlay's list for one query from record search, see-all counts, arithmetic and
 * shortcuts, then merges the four results. sparkGlobalSearch drives it: records come back as one
 * list per module, and those lists must keep their module positions until seeAllRows has read
 * them, so only a flattened copy is ranked. The shortcut source is passed in; a caller that gives
 * none gets no shortcut rows. mergeSparkRows settles which duplicate wins, by order of insertion,
 * and what is cut.
 */
#include "features/spark/spark_global_search.h"

#include "core/enum_names.h"
#include "core/invoice_settings.h"
#include "features/framework/spark_field_registry.h"
#include "features/spark/spark_calculator.h"
#include "features/spark/spark_commands.h"
#include "settings/settings_service.h"

#include <QSet>
#include <algorithm>

namespace qw {

bool sparkQueryQualifies(const QString& text) {
    const QString q = text.trimmed();
    // A lone digit passes while a lone letter does not: "7" is searched, "a" is not. Blank text
    // fails both tests.
    return q.size() >= 2 || (!q.isEmpty() && q.front() >= u'0' && q.front() <= u'9');
}

QString sparkRowKey(const SparkTarget& t) { return memberName(t.kind) + QLatin1Char('|') + t.id; }

std::vector<SparkTarget> mergeSparkRows(const std::optional<SparkTarget>& calculation,
                                        std::vector<SparkTarget> shortcuts, const std::vector<SparkTarget>& records,
                                        const std::vector<SparkTarget>& seeAll) {
    // Cut before duplicates are dropped, so a repeated shortcut still uses one of the eight
    // places.
    if (shortcuts.size() > size_t(kSparkMaxShortcuts)) shortcuts.resize(kSparkMaxShortcuts);
    // Room for the see-all rows is set aside first: with 3 of them, 37 places remain for the other
    // rows.
    const size_t budget = size_t(std::max(1, kSparkMaxRows - int(seeAll.size())));
    std::vector<SparkTarget> out;
    QSet<QString> taken;
    // Returns false only when the budget is spent, which ends the caller's loop; a duplicate
    // returns true, so the loop goes on to the next row.
    const auto add = [&](const SparkTarget& t) {
        if (out.size() >= budget) return false;
        const QString key = sparkRowKey(t);
        if (!taken.contains(key)) {
            taken.insert(key);
            out.push_back(t);
        }
        return true;
    };
    if (calculation) add(*calculation);
    for (const SparkTarget& t : shortcuts)
        if (!add(t)) break;
    for (const SparkTarget& t : records)
        if (!add(t)) break;
    for (const SparkTarget& t : seeAll) {
        const QString key = sparkRowKey(t);
        if (taken.contains(key)) continue;
        taken.insert(key);
        out.push_back(t);
    }
    return out;
}

std::optional<SparkTarget> sparkCalculationRow(const QString& text, const InvoiceSettings& settings) {
    const QString q = text.trimmed();
    const QChar sep = settings.decimalSeparator.isEmpty() ? QChar(u',') : settings.decimalSeparator.front();
    const std::optional<double> value = SparkCalculator::evaluate(q, sep);
    if (!value) return std::nullopt;
    SparkTarget t;
    t.kind = SparkKind::hesap;
    t.id = QStringLiteral("hesap");
    t.title = settings.formatNumber(*value);
    t.subtitle = q;
    return t;
}

std::vector<SparkTarget> sparkShortcuts(const SparkCommands& commands, const SparkModuleSearch& ranking,
                                        const QString& text,
                                        const std::function<std::vector<SparkTarget>(const QString&)>& fieldIndex) {
    // Commands are ranked by themselves and placed ahead of the anchors, so when the merge cuts
    // the list to eight, a weak command still outlives a strong anchor.
    std::vector<SparkTarget> out = ranking.rankTargets(commands.commands(text), text);
    std::vector<SparkTarget> anchors = commands.settingsAnchors(text);
    const auto append = [&anchors](std::vector<SparkTarget> more) {
        anchors.insert(anchors.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    };
    append(commands.posAnchors(text));
    if (fieldIndex) append(fieldIndex(text));
    std::erase_if(anchors, [](const SparkTarget& t) {
        const QString target = t.target.value_or(QString());
        return target == u"settings:terms" || target == u"settings:privacy";
    });
    const std::vector<SparkTarget> ranked = ranking.rankTargets(anchors, text);
    out.insert(out.end(), ranked.begin(), ranked.end());
    return out;
}

SparkShortcutSource defaultSparkShortcuts() {
    return [](const QString& text) {
        return sparkShortcuts(SparkCommands{}, SparkModuleSearch{}, text,
                              [](const QString& q) { return searchSettingsFields(SparkFieldRegistry::instance(), q); });
    };
}

QCoro::Task<std::vector<SparkTarget>> sparkGlobalSearch(SparkModuleSearch search, QString text,
                                                        SparkShortcutSource shortcuts) {
    const QString r = text.trimmed();
    if (!sparkQueryQualifies(r)) co_return std::vector<SparkTarget>{};
    const InvoiceSettings settings = FeatureRepo(search.deps().repo).settings().invoiceSettings();
    QCoro::Task<std::vector<std::vector<SparkTarget>>> listed = search.searchRecords(r);
    std::vector<std::vector<SparkTarget>> lists = co_await std::move(listed);
    std::vector<SparkTarget> all;
    for (const auto& list : lists) all.insert(all.end(), list.begin(), list.end());
    QCoro::Task<std::vector<SparkTarget>> counted = search.seeAllRows(r, lists);
    std::vector<SparkTarget> seeAll = co_await std::move(counted);
    // Ranking comes before grouping because grouping keeps the order it is given and only moves
    // linked tasks behind their record; a later sort would part them again.
    const std::vector<SparkTarget> records = SparkModuleSearch::groupLinkedTodos(search.rankTargets(all, r));
    co_return mergeSparkRows(sparkCalculationRow(r, settings), shortcuts ? shortcuts(r) : std::vector<SparkTarget>{},
                             records, seeAll);
}

}  // namespace qw
