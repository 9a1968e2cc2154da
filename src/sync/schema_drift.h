#pragma once
// Reaction to backend rows that carry columns this program does not know:
// the notice flag, and an update probe at most once per 5 minutes.
#include "core/timestamps.h"

#include <QString>
#include <chrono>
#include <functional>
#include <optional>

namespace qw {

class SchemaDrift {
public:
    static constexpr std::chrono::minutes kProbeInterval{5};

    // Started (not awaited); the update service's forced check.
    void setUpdateProbe(std::function<void()> probe) { probe_ = std::move(probe); }
    // Called once when the flag is first set (the sync settings' notice).
    void setOnDetected(std::function<void()> fn) { onDetected_ = std::move(fn); }

    void onSchemaDrift(const QString& table);

    bool schemaDriftDetected() const { return detected_; }
    std::optional<Instant> lastSchemaProbeAt() const { return lastProbeAt_; }

    // Keys of a backend row that never count as drift when the local table lacks them.
    static bool isIgnoredKey(const QString& key);
    // "^[a-z][a-z0-9_]*$": the only keys ever spliced into SQL.
    static bool isSafeColumnName(const QString& key);

private:
    bool detected_ = false;
    std::optional<Instant> lastProbeAt_;
    std::function<void()> probe_;
    std::function<void()> onDetected_;
};

}  // namespace qw
