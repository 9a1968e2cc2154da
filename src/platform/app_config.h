#pragma once
// Reads one value of the backend's public `app_config` table straight from
// its REST interface (no session retry wrapper: these checks fail open).
#include <QCoroTask>
#include <QString>
#include <functional>
#include <optional>

namespace qw {

// The `value` of the row whose `key` equals `key`; none when there is no row
// or the value is not text. Throws on backend and network errors.
QCoro::Task<std::optional<QString>> fetchAppConfigValue(QString key);

// Replaceable by tests and by services that read the table another way.
using AppConfigReader = std::function<QCoro::Task<std::optional<QString>>(QString key)>;

}  // namespace qw
