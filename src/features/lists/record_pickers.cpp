#include "features/lists/record_pickers.h"

#include "core/log.h"

#include <map>
#include <utility>

namespace qw {

namespace {

std::map<RecordPickKind, RecordPicker>& pickers() {
    static std::map<RecordPickKind, RecordPicker> registered;
    return registered;
}

}  // namespace

void setRecordPicker(RecordPickKind kind, RecordPicker picker) { pickers()[kind] = std::move(picker); }

QCoro::Task<std::optional<QVariantMap>> pickRecord(RecordPickKind kind, AppRouter& router, RecordPickArgs args) {
    const auto found = pickers().find(kind);
    if (found == pickers().end() || !found->second) {
        debugLog(QStringLiteral("[RecordPickers] no picker for kind ") + QString::number(static_cast<int>(kind)));
        co_return std::nullopt;
    }
    // A copy, so a picker set again while this one is open stays alive.
    const RecordPicker picker = found->second;
    QCoro::Task<std::optional<QVariantMap>> picking = picker(router, std::move(args));
    co_return co_await std::move(picking);
}

}  // namespace qw
