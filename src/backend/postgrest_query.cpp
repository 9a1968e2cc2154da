/*
 * Collects a PostgREST request step by step and renders it as a query string, headers and a JSON
 * body. Filters, ordering and paging gather in params_ in call order, while the write methods set
 * the HTTP method and, except for remove(), the body. Nothing is sent until execute() or
 * executeWithCount() hands the builder to the client's runQuery(). select() may come before or
 * after a write method, as both sides take care to ask for the rows back.
 */
#include "backend/postgrest_query.h"

#include "backend/backend_client.h"

#include <QRegularExpression>
#include <QUrl>

namespace qw {

QueryBuilder::QueryBuilder(BackendClient* client, QString table) : client_(client), table_(std::move(table)) {}

// Strings go out bare, without JSON quotes; numbers, arrays and objects take their JSON text, so 5
// becomes 5 and "a" becomes a.
QString QueryBuilder::valueText(const Json& value) {
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    if (value.is_null()) return QStringLiteral("null");
    if (value.is_boolean()) return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    return QString::fromStdString(value.dump());
}

// Inside a list, commas, parentheses and the like would be read as syntax, so a text holding one
// is quoted: a,b becomes "a,b", while ab stays bare.
QString QueryBuilder::listItemText(const Json& value) {
    const QString text = valueText(value);
    static const QRegularExpression reserved(QStringLiteral("[,()\"\\\\:\\s]"));
    if (!reserved.match(text).hasMatch()) return text;
    QString escaped = text;
    // Backslashes must be doubled first; the other way round, those just added before quotes would
    // be doubled too.
    escaped.replace('\\', QStringLiteral("\\\\")).replace('"', QStringLiteral("\\\""));
    return '"' + escaped + '"';
}

QueryBuilder& QueryBuilder::select(const QString& columns) {
    // Whitespace outside quotes means nothing to the server.
    QString compact;
    // Flips at each double quote, so a quoted column name keeps its spaces: id, "my col" becomes
    // id,"my col".
    bool quoted = false;
    for (QChar c : columns) {
        if (c == '"') quoted = !quoted;
        if (!quoted && c.isSpace()) continue;
        compact += c;
    }
    select_ = compact;
    // With a write method already set, naming columns means the caller wants the written rows
    // back.
    if (method_ != QLatin1String("GET")) returnRows_ = true;
    return *this;
}

// Appends and never replaces, so two bounds on one column both reach the server: gte 1 and lt 5 on
// n give n=gte.1&n=lt.5.
QueryBuilder& QueryBuilder::addFilter(const QString& column, const QString& op, const QString& text) {
    params_.append({column, op + QLatin1Char('.') + text});
    return *this;
}

QueryBuilder& QueryBuilder::eq(const QString& c, const Json& v) { return addFilter(c, "eq", valueText(v)); }
QueryBuilder& QueryBuilder::neq(const QString& c, const Json& v) { return addFilter(c, "neq", valueText(v)); }
QueryBuilder& QueryBuilder::gt(const QString& c, const Json& v) { return addFilter(c, "gt", valueText(v)); }
QueryBuilder& QueryBuilder::gte(const QString& c, const Json& v) { return addFilter(c, "gte", valueText(v)); }
QueryBuilder& QueryBuilder::lt(const QString& c, const Json& v) { return addFilter(c, "lt", valueText(v)); }
QueryBuilder& QueryBuilder::lte(const QString& c, const Json& v) { return addFilter(c, "lte", valueText(v)); }
QueryBuilder& QueryBuilder::like(const QString& c, const QString& p) { return addFilter(c, "like", p); }
QueryBuilder& QueryBuilder::ilike(const QString& c, const QString& p) { return addFilter(c, "ilike", p); }
QueryBuilder& QueryBuilder::is(const QString& c, const Json& v) { return addFilter(c, "is", valueText(v)); }

// An empty list still yields a filter, in.(), rather than dropping the condition.
QueryBuilder& QueryBuilder::in(const QString& column, const std::vector<Json>& values) {
    QStringList items;
    for (const Json& v : values) items << listItemText(v);
    return addFilter(column, "in", '(' + items.join(',') + ')');
}

// An array under "in" needs the parenthesised list form, as in not.in.(1,2); everything else is a
// plain value, as in not.eq.5.
QueryBuilder& QueryBuilder::not_(const QString& column, const QString& op, const Json& value) {
    if (op == QLatin1String("in") && value.is_array()) {
        QStringList items;
        for (const Json& v : value) items << listItemText(v);
        return addFilter(column, "not.in", '(' + items.join(',') + ')');
    }
    return addFilter(column, "not." + op, valueText(value));
}

// The text goes between the parentheses as given, so the caller writes the conditions in server
// syntax and quotes values itself.
QueryBuilder& QueryBuilder::or_(const QString& filters) {
    params_.append({QStringLiteral("or"), '(' + filters + ')'});
    return *this;
}

QueryBuilder& QueryBuilder::filter(const QString& column, const QString& op, const QString& raw) {
    return addFilter(column, op, raw);
}

// Later calls extend the one order parameter, so earlier columns sort first: a, then b descending,
// gives order=a.asc,b.desc. Without nullsFirst the placing of nulls is left to the server.
QueryBuilder& QueryBuilder::order(const QString& column, bool ascending, std::optional<bool> nullsFirst) {
    QString term = column + (ascending ? QStringLiteral(".asc") : QStringLiteral(".desc"));
    if (nullsFirst) term += *nullsFirst ? QStringLiteral(".nullsfirst") : QStringLiteral(".nullslast");
    for (auto& [k, v] : params_) {
        if (k == QLatin1String("order")) {
            v += ',' + term;
            return *this;
        }
    }
    params_.append({QStringLiteral("order"), term});
    return *this;
}

QueryBuilder& QueryBuilder::limit(qint64 n) {
    params_.append({QStringLiteral("limit"), QString::number(n)});
    return *this;
}

QueryBuilder& QueryBuilder::offset(qint64 n) {
    params_.append({QStringLiteral("offset"), QString::number(n)});
    return *this;
}

// Both ends are inclusive: 0 to 499 becomes offset 0 and limit 500.
QueryBuilder& QueryBuilder::range(qint64 from, qint64 to) {
    params_.append({QStringLiteral("offset"), QString::number(from)});
    params_.append({QStringLiteral("limit"), QString::number(to - from + 1)});
    return *this;
}

QueryBuilder& QueryBuilder::single() {
    single_ = true;
    return *this;
}

// Produces the same query string and headers as single(); only the extra flag tells the two apart.
QueryBuilder& QueryBuilder::maybeSingle() {
    single_ = true;
    maybeSingle_ = true;
    return *this;
}

QueryBuilder& QueryBuilder::count() {
    count_ = true;
    return *this;
}

QueryBuilder& QueryBuilder::insert(const Json& rows) {
    method_ = QStringLiteral("POST");
    if (select_) returnRows_ = true;  // select() given before the write
    body_ = QByteArray::fromStdString(rows.dump());
    return *this;
}

// The conflict columns travel in the query string, but the way to resolve a conflict goes into the
// Prefer header through resolution_.
QueryBuilder& QueryBuilder::upsert(const Json& rows, const QString& onConflict, bool ignoreDuplicates) {
    method_ = QStringLiteral("POST");
    if (select_) returnRows_ = true;  // select() given before the write
    body_ = QByteArray::fromStdString(rows.dump());
    resolution_ = ignoreDuplicates ? QStringLiteral("ignore-duplicates") : QStringLiteral("merge-duplicates");
    if (!onConflict.isEmpty()) params_.append({QStringLiteral("on_conflict"), onConflict});
    return *this;
}

// The patch carries just the new values; the rows it applies to are picked by the filters in the
// query string.
QueryBuilder& QueryBuilder::update(const Json& patch) {
    method_ = QStringLiteral("PATCH");
    if (select_) returnRows_ = true;  // select() given before the write
    body_ = QByteArray::fromStdString(patch.dump());
    return *this;
}

QueryBuilder& QueryBuilder::remove() {
    method_ = QStringLiteral("DELETE");
    if (select_) returnRows_ = true;  // select() given before the write
    return *this;
}

QString QueryBuilder::queryString() const {
    QStringList parts;
    // Leaves PostgREST's own punctuation readable but encodes & and =, so a value can't split into
    // another parameter: eq on a&b is sent as eq.a%26b.
    auto enc = [](const QString& s) { return QString::fromLatin1(QUrl::toPercentEncoding(s, "(),.:*")); };
    // A read without select() asks for all columns; a write without it sends no select at all.
    if (select_)
        parts << QStringLiteral("select=") + enc(*select_);
    else if (method_ == QLatin1String("GET"))
        parts << QStringLiteral("select=*");
    for (const auto& [k, v] : params_) parts << enc(k) + '=' + enc(v);
    return parts.join('&');
}

// Preferences share one comma-joined header. A merging upsert with select() and count() sends
// return=representation,resolution=merge-duplicates,count=exact.
QList<QPair<QByteArray, QByteArray>> QueryBuilder::headers() const {
    QList<QPair<QByteArray, QByteArray>> h;
    QStringList prefer;
    if (method_ != QLatin1String("GET"))
        prefer << (returnRows_ ? QStringLiteral("return=representation") : QStringLiteral("return=minimal"));
    if (!resolution_.isEmpty()) prefer << QStringLiteral("resolution=") + resolution_;
    if (count_) prefer << QStringLiteral("count=exact");
    if (!prefer.isEmpty()) h.append({QByteArray("Prefer"), prefer.join(',').toUtf8()});
    // This media type asks the server for a bare object instead of an array, which it refuses
    // unless exactly one row matches.
    if (single_) h.append({QByteArray("Accept"), QByteArray("application/vnd.pgrst.object+json")});
    if (!body_.isEmpty()) h.append({QByteArray("Content-Type"), QByteArray("application/json")});
    return h;
}

namespace {
// Takes the builder by value so that it lives in the coroutine's frame; execute() is often called
// on a temporary that is gone before the answer comes.
QCoro::Task<Json> runData(BackendClient* client, QueryBuilder q) {
    QueryResult r = co_await client->runQuery(std::move(q));
    co_return std::move(r.data);
}
}  // namespace

QCoro::Task<Json> QueryBuilder::execute() const { return runData(client_, *this); }

QCoro::Task<QueryResult> QueryBuilder::executeWithCount() const { return client_->runQuery(*this); }

}  // namespace qw
