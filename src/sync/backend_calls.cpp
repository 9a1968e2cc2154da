/*
 * Builds the push side's backend requests as callables that can be run more than once. The public
 * functions copy their arguments into a lambda, which starts a new request on each run: table
 * requests go through a QueryBuilder, while procedures and object removal send plain HTTP. The
 * functions that write rows pass them through outgoing first, while the callable is being built.
 * The plain requests turn a status of 300 or more into a RestError or StorageError.
 */
#include "sync/backend_calls.h"

#include "sync/encrypt_service.h"

#include <QUrl>

namespace qw::backendcall {

namespace {

// Text comes back without quotes, other values as their JSON form (42 gives "42"), and a missing
// or null member as an empty text. Anything that isn't an object is accepted too, so error bodies
// of any shape can be passed in.
QString memberText(const Json& j, const char* key) {
    if (!j.is_object() || !j.contains(key) || j[key].is_null()) return {};
    if (j[key].is_string()) return QString::fromStdString(j[key].get<std::string>());
    return QString::fromStdString(j[key].dump());
}

// Built anew for each request, so a run repeated after a token refresh carries the new access
// token. Without a session the anon key also serves as the bearer token.
QList<QPair<QByteArray, QByteArray>> jsonHeaders(BackendClient* b) {
    QList<QPair<QByteArray, QByteArray>> headers;
    headers.append(qMakePair(QByteArray("apikey"), b->config().anonKey.toUtf8()));
    const QString token = b->currentSession() ? b->currentSession()->accessToken : b->config().anonKey;
    headers.append(qMakePair(QByteArray("Authorization"), QByteArray("Bearer ") + token.toUtf8()));
    headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    return headers;
}

Json parseAnswer(const QByteArray& body, Json empty) {
    try {
        return body.isEmpty() ? empty : Json::parse(body.toStdString());
    } catch (...) {
        return Json();
    }
}

// A remote procedure call over the client's plain request, answering the
// backend's error body as a RestError.
QCoro::Task<Json> callProcedure(BackendClient* b, QString name, Json params) {
    const QList<QPair<QByteArray, QByteArray>> headers = jsonHeaders(b);
    // Null parameters are sent as an empty object, so the body is valid JSON in either case.
    const QByteArray body = QByteArray::fromStdString(params.is_null() ? std::string("{}") : params.dump());
    const QString path = QStringLiteral("/rest/v1/rpc/") + QString::fromLatin1(QUrl::toPercentEncoding(name));
    // Read while the caller's scope still holds (before the first suspension).
    const std::optional<std::chrono::milliseconds> bound = RequestDeadlineScope::current();
    const std::shared_ptr<RequestDeadline> deadline = RequestDeadlineScope::currentDeadline();
    auto sending = b->send(QStringLiteral("POST"), path, body, headers, bound, deadline);
    const HttpResult r = co_await std::move(sending);
    const Json answer = parseAnswer(r.body, Json());
    if (r.status >= 300) {
        QString message = memberText(answer, "message");
        // When the body is no JSON object, its first 300 bytes serve as the message, so plain-text
        // errors from a proxy stay readable.
        if (message.isEmpty() && !answer.is_object()) message = QString::fromUtf8(r.body.left(300));
        throw RestError(memberText(answer, "code"), message, memberText(answer, "details"), memberText(answer, "hint"),
                        r.status);
    }
    co_return answer;
}

// What a write sends: vault secrets leave the device only in their encrypted form,
// whichever repository, queue or conflict answer wrote the row.
Json outgoing(const QString& table, Json rows) {
    if (table == QLatin1String("vault")) return vaultSecretsForBackend(rows);
    return rows;
}

// One request removes all the paths of a bucket: they travel in the body as {"prefixes":
// ["a/1.pdf", "a/2.pdf"]}, and only the bucket name is in the address.
QCoro::Task<Json> removeStored(BackendClient* b, QString bucket, QStringList paths) {
    Json prefixes = Json::array();
    for (const QString& p : paths) prefixes.push_back(p.toStdString());
    Json request = Json::object();
    request["prefixes"] = prefixes;
    const QList<QPair<QByteArray, QByteArray>> headers = jsonHeaders(b);
    const QByteArray body = QByteArray::fromStdString(request.dump());
    const QString path = QStringLiteral("/storage/v1/object/") + QString::fromLatin1(QUrl::toPercentEncoding(bucket));
    // Both are read before the co_await, as in callProcedure; after a suspension the caller's
    // scope may be gone.
    const std::optional<std::chrono::milliseconds> bound = RequestDeadlineScope::current();
    const std::shared_ptr<RequestDeadline> deadline = RequestDeadlineScope::currentDeadline();
    auto sending = b->send(QStringLiteral("DELETE"), path, body, headers, bound, deadline);
    const HttpResult r = co_await std::move(sending);
    const Json answer = parseAnswer(r.body, Json::array());
    if (r.status >= 300) {
        QString message = memberText(answer, "message");
        if (message.isEmpty()) message = QString::fromUtf8(r.body.left(300));
        throw StorageError(r.status, message, memberText(answer, "error"));
    }
    co_return answer;
}

}  // namespace

JsonCall upsert(BackendClient* b, QString table, Json rows, QString onConflict, bool returnRows) {
    // Done once, outside the lambda, so a repeated run sends exactly the same rows and does not
    // convert them again.
    rows = outgoing(table, std::move(rows));
    // Captures by value, because the callable runs after this function has returned. The client is
    // captured as a bare pointer and has to outlive the callable.
    return [=]() {
        QueryBuilder q = b->from(table);
        q.upsert(rows, onConflict);
        if (returnRows) q.select();
        return q.execute();
    };
}

JsonCall insertMissing(BackendClient* b, QString table, Json rows, QString onConflict) {
    rows = outgoing(table, std::move(rows));
    return [=]() {
        QueryBuilder q = b->from(table);
        // The third argument is the difference from upsert: a row whose key already exists is
        // skipped instead of merged.
        q.upsert(rows, onConflict, true);
        q.select();
        return q.execute();
    };
}

JsonCall insert(BackendClient* b, QString table, Json rows, bool returnRows) {
    rows = outgoing(table, std::move(rows));
    return [=]() {
        QueryBuilder q = b->from(table);
        q.insert(rows);
        if (returnRows) q.select();
        return q.execute();
    };
}

JsonCall update(BackendClient* b, QString table, Json patch, QString column, QString value) {
    patch = outgoing(table, std::move(patch));
    return [=]() {
        QueryBuilder q = b->from(table);
        q.update(patch).eq(column, value.toStdString()).select();
        return q.execute();
    };
}

JsonCall updateWhere(BackendClient* b, QString table, Json patch, std::vector<std::pair<QString, QString>> equals,
                     QString columns) {
    patch = outgoing(table, std::move(patch));
    return [=]() {
        QueryBuilder q = b->from(table);
        q.update(patch);
        // The filters add up, so a row has to match all the pairs. An empty list adds no filter at
        // all, so callers need to pass at least one pair.
        for (const auto& [column, value] : equals) q.eq(column, value.toStdString());
        q.select(columns);
        return q.execute();
    };
}

JsonCall remove(BackendClient* b, QString table, QString column, QString value) {
    return [=]() {
        QueryBuilder q = b->from(table);
        q.remove().eq(column, value.toStdString());
        return q.execute();
    };
}

JsonCall selectWhere(BackendClient* b, QString table, QString columns, QString column, QString value, int limit) {
    return [=]() {
        QueryBuilder q = b->from(table);
        q.select(columns).eq(column, value.toStdString());
        // Zero and negative limits leave the query unbounded.
        if (limit > 0) q.limit(limit);
        return q.execute();
    };
}

JsonCall rpc(BackendClient* b, QString name, Json params) {
    // The headers and the deadline are read when the callable runs, not when it is built.
    return [=]() { return callProcedure(b, name, params); };
}

JsonCall removeObjects(BackendClient* b, QString bucket, QStringList paths) {
    return [=]() { return removeStored(b, bucket, paths); };
}

std::function<QCoro::Task<QString>()> upload(BackendClient* b, QString bucket, QString path, QByteArray bytes,
                                             UploadOptions options) {
    // Capturing the bytes by value is cheap, since QByteArray shares its data until one copy is
    // changed.
    return [=]() { return b->upload(bucket, path, bytes, options); };
}

}  // namespace qw::backendcall
