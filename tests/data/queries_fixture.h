#pragma once
// Shared pieces of the list and look-up query tests: one fixture database
// over the real tables, a translation table, a fixed clock and a time-zone scope.
#include "engine_support.h"
#include "support/time_zone_scope.h"
#include "support/wait_until.h"

#include "data/database_accessor.h"
#include "data/queries/list_stream.h"
#include "data/queries/select_statement.h"
#include "data/tables/all_tables.h"

#include <QDeadlineTimer>
#include <QMap>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>

namespace qw::test {

// Switches the process time zone for one scope and restores it after.
using ZoneScope = ::qw::test::TimeZoneScope;

// The labels the fixture's searches see instead of the delivered translations.
inline QString fixtureTranslate(const QString& key) {
    static const QMap<QString, QString> texts = {
        {QStringLiteral("common.record_prefix_job"), QStringLiteral(" JB ")},
        {QStringLiteral("common.record_prefix_vehicle"), QStringLiteral("VH")},
        {QStringLiteral("common.record_prefix_property"), QStringLiteral("")},
        {QStringLiteral("quick_title_lockout"), QStringLiteral("Locked out")},
        {QStringLiteral("jobs.quick_title_lockout"), QStringLiteral("Locked out")},
        {QStringLiteral("properties.type_office"), QStringLiteral("Workspace")},
        {QStringLiteral("properties.type_apartment"), QStringLiteral("Flat block")},
        {QStringLiteral("properties.type_residential"), QStringLiteral("Residential")},
        {QStringLiteral("todo.quick_task_templates.order_supplies"), QStringLiteral("Order supplies")},
        {QStringLiteral("todo.quick_task_templates.return_call"), QStringLiteral("Return call")},
    };
    return texts.value(key, key);
}

// 10 March 2025, noon, local time of the zone in force when it is called.
inline QDateTime fixtureNow() { return QDateTime(QDate(2025, 3, 10), QTime(12, 0), Qt::LocalTime); }

inline SearchSettings fixtureSettings(bool dayFirst = true) {
    SearchSettings s;
    s.dayFirst = dayFirst;
    s.translate = fixtureTranslate;
    s.now = fixtureNow();
    return s;
}

// Ids joined for readable failure output.
inline std::string joined(const QStringList& ids) { return ids.join(u',').toStdString(); }

using Cells = std::initializer_list<std::pair<const char*, SqlValue>>;

class QueriesTest : public EngineTest {
protected:
    void insert(const char* table, Cells cells) {
        ColumnMap m;
        for (const auto& [name, value] : cells) m.insert(QString::fromLatin1(name), value);
        db().insertBlocking(sqlgen::insertSql(QString::fromLatin1(table), m), sqlgen::valuesOf(m));
    }

    // Runs the write and waits for its change notice, as it has arrived between two reloads.
    void settledWrite(const std::function<void()>& write) {
        bool written = false;
        const QMetaObject::Connection c =
            QObject::connect(&db(), &AppDatabase::tablesUpdated, [&written] { written = true; });
        write();
        const bool seen = waitUntil([&] { return written; }, 5000);
        QObject::disconnect(c);
        ASSERT_TRUE(seen);
    }

    template <class T> static QStringList idsOf(const std::vector<T>& rows) {
        QStringList ids;
        for (const T& r : rows) ids << r.id;
        return ids;
    }

    template <class T> QStringList firstIds(ListStream<T> stream) { return idsOf(await(firstList(std::move(stream)))); }

    // SQLite's plan of a statement, its steps joined by " | ".
    std::string queryPlan(const QString& sql, const SqlParams& params) {
        const SqlResult plan = db().selectBlocking(QStringLiteral("EXPLAIN QUERY PLAN ") + sql, params);
        QStringList steps;
        for (int i = 0; i < plan.rowCount(); ++i) steps << plan.value(i, u"detail").toText();
        return steps.join(QStringLiteral(" | ")).toStdString();
    }
};

}  // namespace qw::test
