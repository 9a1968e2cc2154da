/*
 * Builds the UPDATE text and its parameters side by side: first the SET part in table column
 * order, then the WHERE part in key order. Values are bound in the order of their question marks,
 * so both parts must push as they write.
 */
#include "data/tables/replace_by_primary_key.h"

#include <stdexcept>

namespace qw {

SqlStatement replaceByPrimaryKeySql(const TableBase& table, const ColumnMap& columns) {
    // Checked up front because the loop below looks up table columns only and would silently drop
    // an unknown name.
    for (const auto& [name, value] : columns)
        if (name != QLatin1String("rowid") && !table.columnByName(name))
            throw std::invalid_argument("unknown column for " + table.sqlName().toStdString() + ": " +
                                        name.toStdString());
    SqlStatement st;
    QStringList sets;
    for (const TableColumn& c : table.columns()) {
        if (table.primaryKey().contains(c.name())) continue;
        const QString quoted = QLatin1Char('"') + c.name() + QLatin1Char('"');
        if (const SqlValue* v = columns.find(c.name())) {
            sets << quoted + QStringLiteral(" = ?");
            st.params.push_back(*v);
        } else if (const auto literal = c.defaultSql()) {
            // A default is written into the text and adds no parameter.
            sets << quoted + QStringLiteral(" = ") + *literal;
        }
    }
    QStringList where;
    for (const QString& key : table.primaryKey()) {
        const SqlValue* v = columns.find(key);
        if (!v) throw std::invalid_argument("replace by primary key needs " + key.toStdString());
        where << QLatin1Char('"') + key + QStringLiteral("\" = ?");
        st.params.push_back(*v);
    }
    st.sql = QStringLiteral("UPDATE \"") + table.sqlName() + QStringLiteral("\" SET ") +
             sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    return st;
}

}  // namespace qw
