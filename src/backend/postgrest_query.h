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
    QString method() const { return method_; }
    QString queryString() const;  // percent-encoded
    QList<QPair<QByteArray, QByteArray>> headers() const;
    const QString& table() const { return table_; }
    const QByteArray& body() const { return body_; }
    bool isSingle() const { return single_; }
    bool isMaybeSingle() const { return maybeSingle_; }

    // A filter value as the REST syntax writes it; list items are quoted when
    // they hold reserved characters.
    static QString valueText(const Json& value);
    static QString listItemText(const Json& value);

private:
    QueryBuilder& addFilter(const QString& column, const QString& op, const QString& text);

    BackendClient* client_;
    QString table_;
    QString method_ = QStringLiteral("GET");
    QList<QPair<QString, QString>> params_;
    std::optional<QString> select_;
    QByteArray body_;
    bool returnRows_ = false;
    bool single_ = false;
    bool maybeSingle_ = false;
    bool count_ = false;
    QString resolution_;
    std::optional<QPair<qint64, qint64>> range_;
};

}  // namespace qw
