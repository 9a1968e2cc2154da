#include "core/async.h"

#include "core/errors.h"
#include "core/log.h"

namespace qw::detail {

void logDetachedFailure(const QString& tag, const std::exception_ptr& error) {
    // Both "SyncEngine" and a class's "[SyncEngine] " prefix name the same tag.
    QString prefix = tag.trimmed();
    if (!prefix.startsWith(QLatin1Char('['))) prefix = QLatin1Char('[') + prefix + QLatin1Char(']');
    debugLog(prefix + QStringLiteral(" failed: ") + errorText(error));
}

}  // namespace qw::detail
