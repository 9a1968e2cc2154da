/*
 * Answers card reader lookups and runs the connecting and disconnecting of a payment account
 * against the local store. Connecting takes two steps: authorize hands out an address with a
 * random token, and connectPage trades that token for the user who asked. The two share one
 * in-memory map, created at registration and kept alive by their handlers. Transactions are put in
 * place by seedCardReaderTransaction, and verify reads them back.
 */
#include "dev_payments.h"

#include "dev_backend.h"

#include "dev_crypto.h"

#include <QDateTime>
#include <QHash>
#include <QUuid>
#include <memory>

namespace qw::dev {

// Named, not anonymous: the sanitizer build compiles this library as one unit.
namespace card_reader_detail {

// Store calls under this role don't carry the user, so each lookup and removal here names user_id
// in its conditions.
const Caller kService{QStringLiteral("service_role"), {}};
const QString kTable = QStringLiteral("card_reader_transactions");

Condition columnEquals(const QString& column, const QString& value) {
    Condition c;
    c.column = column;
    c.op = QStringLiteral("eq");
    c.value = value;
    return c;
}

// Missing, null and non-string values all become an empty string, which findTransaction treats as
// not given.
QString textAt(const Json& body, const char* key) {
    const auto it = body.find(key);
    return it != body.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// The caller's transaction found by our reference, else by its transaction code.
std::optional<Json> findTransaction(DevBackend& backend, const Caller& caller, const Json& body) {
    const QString ourRef = textAt(body, "our_ref");
    const QString code = textAt(body, "tx_code");
    // The order matters: our_ref is tried first, and tx_code is used when our_ref is empty or
    // matches nothing. An unknown our_ref with a known tx_code therefore still finds the
    // transaction.
    for (const auto& [column, value] :
         {std::pair{QStringLiteral("our_ref"), ourRef}, std::pair{QStringLiteral("transaction_code"), code}}) {
        // An empty value is skipped, or it could match a row whose column holds an empty string.
        if (value.isEmpty()) continue;
        const std::vector<Json> rows = backend.store().select(
            kTable, kService, {columnEquals(QStringLiteral("user_id"), caller.userId), columnEquals(column, value)});
        if (!rows.empty()) return rows.front();
    }
    return std::nullopt;
}

FunctionReply verify(DevBackend& backend, const Caller& caller, const Json& body) {
    if (!caller.isUser()) return {401, Json{{"code", 401}, {"message", "Invalid JWT"}}};
    // findTransaction expects an object, so other JSON is turned away before it.
    if (!body.is_object()) return {400, Json{{"error", "a JSON object is required"}}};
    const std::optional<Json> tx = findTransaction(backend, caller, body);
    // Not finding a transaction is a regular answer with status 200. retryable tells the two
    // negative answers apart: false here, true for a stored transaction that is marked so.
    if (!tx) return {200, Json{{"found", false}, {"retryable", false}}};
    if (tx->value("retryable", false) == true) return {200, Json{{"found", false}, {"retryable", true}}};
    Json answer{{"found", true}, {"retryable", false}};
    // Just these fields leave the store, so id and user_id stay out of the reply. A null column is
    // left out rather than sent as null.
    for (const char* key :
         {"status", "amount", "tip_amount", "transaction_code", "currency", "card_last4", "card_brand"}) {
        const auto it = tx->find(key);
        if (it != tx->end() && !it->is_null()) answer[key] = *it;
    }
    return {200, answer};
}

// The account a completed authorization connects.
const char* const kAccountName = "Quillworth Test Shop";
const char* const kAccountCurrency = "EUR";
const QString kConnections = QStringLiteral("payment_connections");

// The authorization page's one-time addresses: token -> the user who asked for it.
using PendingAuthorizations = QHash<QString, QString>;

FunctionReply authorize(DevBackend& backend, PendingAuthorizations& pending, const Caller& caller) {
    if (!caller.isUser()) return {401, Json{{"code", 401}, {"message", "Invalid JWT"}}};
    // 24 random bytes give 32 base64url characters, which can stand in the query string without
    // escaping.
    const QString token = randomToken(24);
    // A second request adds another token and leaves the first one valid, so either address can
    // complete the authorization.
    pending.insert(token, caller.userId);
    const QString url = backend.url() + QStringLiteral("/pages/v1/sumup-connect?state=") + token;
    return {200, Json{{"url", url.toStdString()}}};
}

// What the browser gets at the end of the authorization: the account is connected (the
// caller's row written or renewed) and the browser is sent back to the program.
PageReply connectPage(DevBackend& backend, PendingAuthorizations& pending, const QMap<QString, QString>& query) {
    const QString back = QStringLiteral("quillworth://sumup-connected?status=");
    const QString token = query.value(QStringLiteral("state"));
    // take removes the entry while reading it, so an address works once, even if the answer was a
    // denial. An unknown token gives an empty user and ends in the error status below.
    const QString userId = pending.take(token);
    if (token.isEmpty() || userId.isEmpty()) return {302, back + QStringLiteral("error"), {}};
    if (query.value(QStringLiteral("decision")) == QLatin1String("deny"))
        return {302, back + QStringLiteral("denied"), {}};
    // Looked up first so that connecting again renews the user's row under its old id; only a
    // first connection gets a new one.
    const std::vector<Json> existing =
        backend.store().select(kConnections, kService,
                               {columnEquals(QStringLiteral("user_id"), userId),
                                columnEquals(QStringLiteral("provider"), QStringLiteral("sumup"))});
    const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    Json row{{"user_id", userId.toStdString()},
             {"provider", "sumup"},
             {"status", "connected"},
             {"account_name", kAccountName},
             {"account_currency", kAccountCurrency},
             {"connected_at", now.toStdString()},
             {"deleted_at", nullptr}};
    row["id"] = existing.empty() ? QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString()
                                 : existing.front().value("id", std::string());
    backend.store().insert(kConnections, kService, Json::array({row}), true);
    return {302, back + QStringLiteral("connected"), {}};
}

FunctionReply disconnect(DevBackend& backend, const Caller& caller) {
    if (!caller.isUser()) return {401, Json{{"code", 401}, {"message", "Invalid JWT"}}};
    // The outcome of remove is not looked at, so the reply does not tell whether there was a
    // connection.
    backend.store().remove(kConnections, kService, {columnEquals(QStringLiteral("user_id"), caller.userId)});
    return {200, Json{{"disconnected", true}}};
}

}  // namespace card_reader_detail

void registerPaymentFunctions(DevBackend& backend) {
    TableSpec transactions;
    transactions.name = card_reader_detail::kTable;
    transactions.serviceOnly = true;
    backend.registerTable(transactions);
    backend.registerFunction(QStringLiteral("sumup-oauth/verify"), [&backend](const Caller& caller, const Json& body) {
        return card_reader_detail::verify(backend, caller, body);
    });
    // Shared ownership is needed because this function returns long before the handlers run. Both
    // capture the same map, or connectPage would not know the tokens authorize hands out. It lives
    // in memory only, so open authorizations end with the process.
    auto pending = std::make_shared<card_reader_detail::PendingAuthorizations>();
    backend.registerFunction(QStringLiteral("sumup-oauth/authorize"),
                             [&backend, pending](const Caller& caller, const Json&) {
                                 return card_reader_detail::authorize(backend, *pending, caller);
                             });
    backend.registerPage(QStringLiteral("sumup-connect"), [&backend, pending](const QMap<QString, QString>& query) {
        return card_reader_detail::connectPage(backend, *pending, query);
    });
    backend.registerFunction(QStringLiteral("sumup-oauth/disconnect"), [&backend](const Caller& caller, const Json&) {
        return card_reader_detail::disconnect(backend, caller);
    });
}

// transaction is a copy, so the caller's object stays unchanged. A user_id inside it is
// overwritten by the argument, while an id is kept and made up only when absent. Set "retryable"
// to true to have verify answer that the transaction is not there yet.
void seedCardReaderTransaction(DevBackend& backend, const QString& userId, Json transaction) {
    transaction["user_id"] = userId.toStdString();
    if (!transaction.contains("id"))
        transaction["id"] = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    backend.store().insert(card_reader_detail::kTable, card_reader_detail::kService, Json::array({transaction}));
}

}  // namespace qw::dev
