#include "dev_payments.h"

#include "dev_backend.h"

#include <QUuid>

namespace qw::dev {

// Named, not anonymous: the sanitizer build compiles this library as one unit.
namespace card_reader_detail {

const Caller kService{QStringLiteral("service_role"), {}};
const QString kTable = QStringLiteral("card_reader_transactions");

Condition columnEquals(const QString& column, const QString& value) {
    Condition c;
    c.column = column;
    c.op = QStringLiteral("eq");
    c.value = value;
    return c;
}

QString textAt(const Json& body, const char* key) {
    const auto it = body.find(key);
    return it != body.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// The caller's transaction found by our reference, else by its transaction code.
std::optional<Json> findTransaction(DevBackend& backend, const Caller& caller, const Json& body) {
    const QString ourRef = textAt(body, "our_ref");
    const QString code = textAt(body, "tx_code");
    for (const auto& [column, value] :
         {std::pair{QStringLiteral("our_ref"), ourRef}, std::pair{QStringLiteral("transaction_code"), code}}) {
        if (value.isEmpty()) continue;
        const std::vector<Json> rows = backend.store().select(
            kTable, kService, {columnEquals(QStringLiteral("user_id"), caller.userId), columnEquals(column, value)});
        if (!rows.empty()) return rows.front();
    }
    return std::nullopt;
}

FunctionReply verify(DevBackend& backend, const Caller& caller, const Json& body) {
    if (!caller.isUser()) return {401, Json{{"code", 401}, {"message", "Invalid JWT"}}};
    if (!body.is_object()) return {400, Json{{"error", "a JSON object is required"}}};
    const std::optional<Json> tx = findTransaction(backend, caller, body);
    if (!tx) return {200, Json{{"found", false}, {"retryable", false}}};
    if (tx->value("retryable", false) == true) return {200, Json{{"found", false}, {"retryable", true}}};
    Json answer{{"found", true}, {"retryable", false}};
    for (const char* key :
         {"status", "amount", "tip_amount", "transaction_code", "currency", "card_last4", "card_brand"}) {
        const auto it = tx->find(key);
        if (it != tx->end() && !it->is_null()) answer[key] = *it;
    }
    return {200, answer};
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
}

void seedCardReaderTransaction(DevBackend& backend, const QString& userId, Json transaction) {
    transaction["user_id"] = userId.toStdString();
    if (!transaction.contains("id"))
        transaction["id"] = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    backend.store().insert(card_reader_detail::kTable, card_reader_detail::kService, Json::array({transaction}));
}

}  // namespace qw::dev
