#include "features/lists/record_pickers.h"

#include "core/log.h"
#include "features/lists/registered_hook.h"

#include <QWidget>

#include <map>
#include <utility>

namespace qw {

namespace {

template <class Hook> std::map<RecordPickKind, Hook>& hooks() {
    static std::map<RecordPickKind, Hook> registered;
    return registered;
}

// The hook registered for `kind`; none, and a log line naming `what`, when there is none.
template <class Hook> const Hook* registered(RecordPickKind kind, const char* what) {
    const auto found = hooks<Hook>().find(kind);
    if (found == hooks<Hook>().end() || !found->second) {
        debugLog(QStringLiteral("[RecordPickers] no ") + QLatin1String(what) + QStringLiteral(" for kind ") +
                 QString::number(static_cast<int>(kind)));
        return nullptr;
    }
    return &found->second;
}

}  // namespace

void setRecordPicker(RecordPickKind kind, RecordPicker picker) { hooks<RecordPicker>()[kind] = std::move(picker); }

QCoro::Task<std::optional<QVariantMap>> pickRecord(RecordPickKind kind, AppRouter& router, RecordPickArgs args) {
    return runRegisteredHook(registered<RecordPicker>(kind, "picker"), router, std::move(args));
}

void setRecordPickBody(RecordPickKind kind, RecordPickBody body) { hooks<RecordPickBody>()[kind] = std::move(body); }

QWidget* recordPickBody(RecordPickKind kind, QuickAddFlow* flow, std::function<void(const QVariantMap&)> onPick,
                        RecordPickArgs args) {
    const RecordPickBody* body = registered<RecordPickBody>(kind, "pick body");
    // The flow's page takes a widget either way.
    return body ? (*body)(flow, std::move(onPick), std::move(args)) : new QWidget;
}

void setRecordPickPane(RecordPickKind kind, RecordPickPane pane) { hooks<RecordPickPane>()[kind] = std::move(pane); }

QWidget* recordPickPane(RecordPickKind kind, std::function<void(std::optional<QVariantMap>)> close,
                        RecordPickArgs args) {
    const RecordPickPane* pane = registered<RecordPickPane>(kind, "pick pane");
    // The host shows a widget either way, and can still be dismissed.
    return pane ? (*pane)(std::move(close), std::move(args)) : new QWidget;
}

}  // namespace qw
