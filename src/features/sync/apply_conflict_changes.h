#pragma once
// Writes the values a conflict answer keeps through the record kind's
// ordinary update path: stamped, with a fresh base copy and the expected
// server stamp, written locally and queued for upload.
#include "core/errors.h"
#include "core/json.h"

#include <QCoroTask>
#include <QString>
#include <functional>

namespace qw {

class AppDatabase;

// A table the conflict answers know nothing about.
class UnknownConflictTableError : public AppException {
public:
    explicit UnknownConflictTableError(const std::string& message) : AppException(message) {}
};

using ConflictEnqueue =
    std::function<QCoro::Task<void>(QString operation, Json payload, QString recordId, QString table, QString userId)>;

// Where the generic update path writes; each part falls back to the process-wide one.
struct ConflictWriteTarget {
    AppDatabase* database = nullptr;  // the sync engine's database
    std::optional<QString> userId;    // the sync engine's signed-in user
    ConflictEnqueue enqueue;          // the offline queue, pushed at once
};

// The update operation of one record kind (record id, changed columns).
using ConflictUpdateOperation = std::function<QCoro::Task<void>(QString recordId, Json changes)>;

// A repository hands in its own update operation for its table; an empty
// one puts the table back on the generic path.
void setConflictUpdateOperation(const QString& table, ConflictUpdateOperation operation);

template <class Repo, class Update>
QCoro::Task<void> conflictUpdateOn(Repo repo, Update update, QString id, Json changes) {
    auto updating = update(repo, id, changes);
    co_await std::move(updating);
}

// A repository's own update, `update(repo, id, changes)`, as the operation of `table`; each answer
// runs on a copy of `repo` that lives as long as its update.
template <class Repo, class Update> void setConflictUpdateOf(const QString& table, Repo repo, Update update) {
    setConflictUpdateOperation(table, [repo = std::move(repo), update](QString id, Json changes) {
        return conflictUpdateOn(repo, update, std::move(id), std::move(changes));
    });
}

// Routes the changes of one conflict answer. Unknown table: UnknownConflictTableError
// "bilinmeyen tablo: <table>". An empty change map does nothing.
QCoro::Task<void> applyConflictChanges(QString table, QString recordId, Json changes, ConflictWriteTarget target = {});

// The local-update-and-queue path the repositories use, for tables whose
// repository has no update operation of its own.
QCoro::Task<void> updateLocalRecordAndQueue(QString table, QString recordId, Json changes, ConflictWriteTarget target);

// Makes a new record of `table` from the values of one that is gone (backend column
// names): a new id, the signed-in owner, fresh times and no number; written locally and
// queued as one insert. Answers the new id.
QCoro::Task<QString> createLocalRecordAndQueue(QString table, Json values, ConflictWriteTarget target = {});

}  // namespace qw
