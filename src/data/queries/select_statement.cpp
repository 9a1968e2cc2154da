/*
 * Turns conditions and their values into SQL text and a matching parameter list.
 * SelectStatement::sql() and params() walk the same where list in the same order and share the
 * limited() test, so the nth placeholder meets the nth value. Search filters join that list
 * through toCondition, while the remaining functions prepare what a search takes from the settings
 * and the translations.
 */
#include "data/queries/select_statement.h"

#include "core/translations.h"

namespace qw {

SqlParams toSqlParams(const std::vector<SqlParam>& params) {
    SqlParams out;
    out.reserve(params.size());
    for (const SqlParam& p : params) {
        std::visit(
            [&out](const auto& v) {
                using V = std::decay_t<decltype(v)>;
                // A null still adds an entry, so the values after it stay matched to their
                // placeholders.
                if constexpr (std::is_same_v<V, std::nullptr_t>)
                    out.emplace_back();
                else if constexpr (std::is_same_v<V, std::int64_t>)
                    out.emplace_back(qint64(v));
                else
                    out.emplace_back(v);
            },
            p);
    }
    return out;
}

SqlCondition toCondition(const SearchFilter& filter) { return {filter.sql, toSqlParams(filter.params)}; }

QString SelectStatement::sql() const {
    QString s = QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM ") + table;
    for (size_t i = 0; i < where.size(); ++i) {
        // The parentheses keep an OR inside its own condition: "a OR b" and "c" give WHERE (a OR
        // b) AND (c).
        s += i == 0 ? QStringLiteral(" WHERE (") : QStringLiteral(" AND (");
        s += where[i].sql;
        s += QLatin1Char(')');
    }
    if (!orderBy.isEmpty()) s += QStringLiteral(" ORDER BY ") + orderBy.join(QStringLiteral(", "));
    if (limited()) s += QStringLiteral(" LIMIT ?");
    return s;
}

SqlParams SelectStatement::params() const {
    SqlParams out;
    for (const SqlCondition& c : where) out.insert(out.end(), c.params.begin(), c.params.end());
    // The limit's placeholder comes last in the text, so its value must too. A limit of 30 adds
    // both, 1073741824 adds neither.
    if (limited()) out.emplace_back(*limit);
    return out;
}

QString SearchSettings::tr(const QString& key) const { return translate ? translate(key) : qw::translate(key); }

bool isDayFirstDateFormat(const QString& dateFormat) { return dateFormat.startsWith(QLatin1Char('d')); }

std::optional<QString> translatedRecordPrefix(const QString& key,
                                              const std::function<QString(const QString&)>& translate) {
    const QString raw = translate ? translate(key) : qw::translate(key);
    const QString t = raw.trimmed();
    if (t.isEmpty() || t == key) return std::nullopt;
    return t;
}

// The translate callable holds its own copy of the settings, so it stays usable after the caller's
// object is gone.
SearchFilterOptions baseSearchOptions(const SearchSettings& settings) {
    SearchFilterOptions o;
    o.now = settings.now;
    // Date words ("today" ...) are also recognised in the current language.
    o.translate = [settings](const QString& key) { return settings.tr(key); };
    return o;
}

}  // namespace qw
