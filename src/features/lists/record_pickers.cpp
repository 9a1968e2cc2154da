#include "features/lists/record_pickers.h"

#include "core/log.h"

#include <QWidget>

#include <map>
#include <utility>

namespace qw {

namespace {

std::map<RecordPickKind, RecordPicker>& pickers() {
    static std::map<RecordPickKind, RecordPicker> registered;
    return registered;
}

std::map<RecordPickKind, RecordPickBody>& bodies() {
    static std::map<RecordPickKind, RecordPickBody> registered;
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

void setRecordPickBody(RecordPickKind kind, RecordPickBody body) { bodies()[kind] = std::move(body); }

QWidget* recordPickBody(RecordPickKind kind, QuickAddFlow* flow, std::function<void(const QVariantMap&)> onPick,
                        RecordPickArgs args) {
    const auto found = bodies().find(kind);
    if (found == bodies().end() || !found->second) {
        debugLog(QStringLiteral("[RecordPickers] no pick body for kind ") + QString::number(static_cast<int>(kind)));
        // The flow's page takes a widget either way.
        return new QWidget;
    }
    return found->second(flow, std::move(onPick), std::move(args));
}

}  // namespace qw
