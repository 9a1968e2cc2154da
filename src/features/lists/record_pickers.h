#pragma once
// The pickers one module pushes to get another module's record: the owning module's wiring
// registers the picker of each kind at start, so the asking module includes no screen of it.
#include <QCoroTask>
#include <QString>
#include <QVariantMap>
#include <any>
#include <functional>
#include <optional>

class QWidget;

namespace qw {

class AppRouter;
class QuickAddFlow;

enum class RecordPickKind { client, vehicle, property, stock };

struct RecordPickArgs {
    // The client whose vehicles or properties are offered.
    std::optional<QString> clientId;
    // Whether a stock item that has run out may be picked.
    bool allowOutOfStock = false;
    // The repository the picker reads, of the owning module's type; its default when empty.
    std::any repo;
};

// Pushes the picker; completes with the picked record's map, or none when it is left.
using RecordPicker = std::function<QCoro::Task<std::optional<QVariantMap>>(AppRouter&, RecordPickArgs)>;

void setRecordPicker(RecordPickKind kind, RecordPicker picker);
// Pushes the picker of `kind`; none, and a log line, when no picker of that kind is registered.
QCoro::Task<std::optional<QVariantMap>> pickRecord(RecordPickKind kind, AppRouter& router, RecordPickArgs args = {});

// The body of a quick-add page that picks a record inside `flow` (a record made there on a page
// of its own is picked too); hands each picked record's map to `onPick`.
using RecordPickBody =
    std::function<QWidget*(QuickAddFlow* flow, std::function<void(const QVariantMap&)> onPick, RecordPickArgs)>;

void setRecordPickBody(RecordPickKind kind, RecordPickBody body);
// The body of `kind`; an empty widget, and a log line, when no body of that kind is registered.
QWidget* recordPickBody(RecordPickKind kind, QuickAddFlow* flow, std::function<void(const QVariantMap&)> onPick,
                        RecordPickArgs args = {});

// The picker as a widget in a host of the caller's own (a sheet over a sheet, under which a pushed
// page would stay hidden): `close` takes the picked record's map, or none when it is left. The
// client pane takes a pointer to the caller's ClientRepo as its repository; its search keeps it.
using RecordPickPane = std::function<QWidget*(std::function<void(std::optional<QVariantMap>)> close, RecordPickArgs)>;

void setRecordPickPane(RecordPickKind kind, RecordPickPane pane);
// The pane of `kind`; an empty widget, and a log line, when no pane of that kind is registered.
QWidget* recordPickPane(RecordPickKind kind, std::function<void(std::optional<QVariantMap>)> close,
                        RecordPickArgs args = {});

}  // namespace qw
