#pragma once
// What a record form's save does with the photos and files an edit removed:
// each one goes to the repository's storage delete, one after the other.
#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <functional>

namespace qw {

using DroppedFileAction = std::function<QCoro::Task<void>(QString entry)>;

// Every non-empty entry of `earlier` that `kept` does not hold, in order (an
// entry listed twice is given twice).
QStringList droppedUrls(const QStringList& kept, const QStringList& earlier);

// Runs `action` on every entry of droppedUrls(kept, earlier), in order and
// awaiting each. A failing action is ignored and the loop goes on.
QCoro::Task<void> forEachDroppedUrl(DroppedFileAction action, QStringList kept, QStringList earlier);

}  // namespace qw
