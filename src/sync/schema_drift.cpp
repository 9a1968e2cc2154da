#include "sync/schema_drift.h"

#include "core/log.h"

#include <QRegularExpression>

namespace qw {

void SchemaDrift::onSchemaDrift(const QString& table) {
    const Instant now = Clock::nowUtc();
    if (lastProbeAt_ && now - *lastProbeAt_ < std::chrono::microseconds(kProbeInterval)) return;
    lastProbeAt_ = now;
    debugLog(QStringLiteral("[SyncEngine] schema drift detected on table=") + table +
             QStringLiteral(" — probing UpdateService"));
    if (!detected_) {
        detected_ = true;
        if (onDetected_) onDetected_();
    }
    if (probe_) probe_();
}

bool SchemaDrift::isIgnoredKey(const QString& key) {
    return key == QLatin1String("expected_updated_at") || key == QLatin1String("show_on_tv");
}

bool SchemaDrift::isSafeColumnName(const QString& key) {
    static const QRegularExpression safe(QStringLiteral("^[a-z][a-z0-9_]*$"));
    return safe.match(key).hasMatch();
}

}  // namespace qw
