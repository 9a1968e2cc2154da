#pragma once
// A REST query on one table: select, filters, order, ranges, single reads,
// and the writes (insert, upsert, update, delete). Build it with
// BackendClient::from(table) and run it with execute(); the builder is a value
// that execute() copies, so a temporary builder is safe to run.
#include "core/json.h"

#include <QCoroTask>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace qw {

class BackendClient;

struct QueryResult {
    Json data;                    // list of rows, one row (single), or null (maybe-single, none)
    std::optional<qint64> count;  // with count(): the total number of matching rows
    int status = 0;
};

class QueryBuilder {
public:
    QueryBuilder(BackendClient* client, QString table);

    // Columns to return ("*" by default). After a write it asks for the rows back.
    QueryBuilder& select(const QString& columns = QStringLiteral("*"));

    QueryBuilder& eq(const QString& column, const Json& value);
    QueryBuilder& neq(const QString& column, const Json& value);
    QueryBuilder& gt(const QString& column, const Json& value);
    QueryBuilder& gte(const QString& column, const Json& value);
    QueryBuilder& lt(const QString& column, const Json& value);
    QueryBuilder& lte(const QString& column, const Json& value);
    QueryBuilder& like(const QString& column, const QString& pattern);
    QueryBuilder& ilike(const QString& column, const QString& pattern);
    QueryBuilder& is(const QString& column, const Json& value);  // null, true or false
    QueryBuilder& in(const QString& column, const std::vector<Json>& values);
    QueryBuilder& not_(const QString& column, const QString& op, const Json& value);
    // Raw logic tree: or_("status.eq.DONE,total.gt.5").
    QueryBuilder& or_(const QString& filters);
    QueryBuilder& filter(const QString& column, const QString& op, const QString& rawValue);

    QueryBuilder& order(const QString& column, bool ascending = true, std::optional<bool> nullsFirst = std::nullopt);
    QueryBuilder& limit(qint64 n);
    QueryBuilder& offset(qint64 n);
    QueryBuilder& range(qint64 from, qint64 to);  // inclusive
    QueryBuilder& single();
    QueryBuilder& maybeSingle();
    QueryBuilder& count();  // exact count in QueryResult::count

    QueryBuilder& insert(const Json& rows);
    QueryBuilder& upsert(const Json& rows, const QString& onConflict = {}, bool ignoreDuplicates = false);
    QueryBuilder& update(const Json& patch);
    QueryBuilder& remove();

    QCoro::Task<Json> execute() const;
    QCoro::Task<QueryResult> executeWithCount() const;

    // The request this builder sends (for tests and logs).
    QString method() const { return m_method; }
    QString queryString() const;  // percent-encoded
    QList<QPair<QByteArray, QByteArray>> headers() const;
    const QString& table() const { return m_table; }
    const QByteArray& body() const { return m_body; }
    bool isSingle() const { return m_single; }
    bool isMaybeSingle() const { return m_maybeSingle; }

    // A filter value as the REST syntax writes it; list items are quoted when
    // they hold reserved characters.
    static QString valueText(const Json& value);
    static QString listItemText(const Json& value);

private:
    QueryBuilder& addFilter(const QString& column, const QString& op, const QString& text);

    BackendClient* m_client;
    QString m_table;
    QString m_method = QStringLiteral("GET");
    QList<QPair<QString, QString>> m_params;
    std::optional<QString> m_select;
    QByteArray m_body;
    bool m_returnRows = false;
    bool m_single = false;
    bool m_maybeSingle = false;
    bool m_count = false;
    QString m_resolution;
    std::optional<QPair<qint64, qint64>> m_range;
};

}  // namespace qw
