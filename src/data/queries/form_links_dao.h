#pragma once
// Customer form links and the submissions pulled for them: the live lists of
// one user, the look-ups by id (only that user's rows), whole-row writes and
// soft deletes, and the write of pulled submissions that never overwrites a
// copy this device has already claimed, removed or queued.
#include "data/database_accessor.h"
#include "data/queries/list_stream.h"
#include "data/tables/form_links_table.h"
#include "data/tables/form_submissions_table.h"

#include <QSet>

namespace qw {

class FormLinksDao : public TableDao<FormLinksTable> {
public:
    using TableDao::TableDao;

    // The user's links that are not deleted, newest first; read again on every change of the table.
    ListStream<FormLinksTableData> watchForUser(QString userId, std::chrono::milliseconds debounce);
    QCoro::Task<std::optional<FormLinksTableData>> getById(QString userId, QString id);
    // Every stored link id of the user among `ids`, deleted ones included.
    QCoro::Task<QSet<QString>> storedIds(QString userId, QStringList ids);
    // Insert or update of the whole row. Not INSERT OR REPLACE: replacing deletes the old row
    // first, which the submissions pointing at it forbid.
    QCoro::Task<void> upsert(FormLinksTableCompanion row);
    QCoro::Task<int> softDelete(QString id, QString userId, QString now);
};

class FormSubmissionsDao : public TableDao<FormSubmissionsTable> {
public:
    using TableDao::TableDao;

    ListStream<FormSubmissionsTableData> watchForUser(QString userId, std::chrono::milliseconds debounce);
    QCoro::Task<std::optional<FormSubmissionsTableData>> getById(QString userId, QString id);
    QCoro::Task<void> upsert(FormSubmissionsTableCompanion row);
    QCoro::Task<int> softDelete(QString id, QString userId, QString now);

    // Stores pulled rows of the user in one worker job, so nothing comes between the check and
    // the write. A row is written when its id is new here, or when the local copy is still
    // pending: not claimed, not deleted and with no queued operation. Rows of another user
    // and rows whose link is not stored are left out. Gives the number written.
    QCoro::Task<int> storePulled(QString userId, std::vector<FormSubmissionsTableCompanion> rows);
};

}  // namespace qw
