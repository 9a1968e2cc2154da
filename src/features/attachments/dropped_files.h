#pragma once
// What a record form's save does with the photos and files an edit removed:
// each one goes to the repository's storage delete, one after the other.
#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <functional>

namespace qw {

using DroppedFileAction = std::function<QCoro::Task<void>(QString entry)>;

// Runs `action` on every non-empty entry of `earlier` that `kept` does not
// hold, in order and awaiting each (an entry listed twice is acted on twice).
// A failing action is ignored and the loop goes on.
QCoro::Task<void> forEachDroppedUrl(DroppedFileAction action, QStringList kept, QStringList earlier);

}  // namespace qw
