/*
 * Builds one filtered REST query through the shared backend client and narrows the JSON answer
 * step by step to an optional string, so odd data ends as an empty optional while a missing client
 * or failed request throws.
 */
#include "platform/app_config.h"

#include "backend/backend_client.h"

#include <stdexcept>

namespace qw {

QCoro::Task<std::optional<QString>> fetchAppConfigValue(QString key) {
    BackendClient* client = BackendClient::instance();
    if (!client) throw std::runtime_error("no backend client");
    const Json row = co_await client->from(QStringLiteral("app_config"))
                         .select(QStringLiteral("value"))
                         .eq(QStringLiteral("key"), Json(key.toStdString()))
                         .maybeSingle()
                         .execute();
    if (!row.is_object()) co_return std::nullopt;
    const auto it = row.find("value");
    if (it == row.end() || !it->is_string()) co_return std::nullopt;
    co_return QString::fromStdString(it->get<std::string>());
}

}  // namespace qw
