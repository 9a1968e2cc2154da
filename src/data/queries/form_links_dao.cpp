/*
 * Reads and writes customer form links and their submissions, and merges pulled submissions into
 * the local table. The lists and look-ups by id see only one user's rows that aren't deleted, and
 * a soft delete keeps the row but marks it unsynced. Pulled rows are first filtered and checked in
 * memory, then compared with local state and written in a single database job. Links have to be
 * stored before their submissions, because a submission whose link is unknown is skipped.
 */
#include "data/queries/form_links_dao.h"

namespace qw {

ListStream<FormLinksTableData> FormLinksDao::watchForUser(QString userId, std::chrono::milliseconds debounce) {
    // The closure owns the user id because it runs again after this call has returned. Links
    // created at the same time are ordered by id, so their order is stable between reads.
    return liveList<FormLinksTableData>(
        attachedDatabase(), {QStringLiteral("form_links")},
        [userId = std::move(userId)](SqlConnection& c) {
            return FormLinksTable::query(c,
                                         QStringLiteral("SELECT * FROM form_links WHERE user_id = ? AND deleted_at IS "
                                                        "NULL ORDER BY created_at DESC, id"),
                                         {userId});
        },
        debounce);
}

QCoro::Task<std::optional<FormLinksTableData>> FormLinksDao::getById(QString userId, QString id) {
    return selectFirstOrNull<FormLinksTable>(
        QStringLiteral("SELECT * FROM form_links WHERE id = ? AND user_id = ? AND deleted_at IS NULL"),
        {std::move(id), std::move(userId)});
}

// Runs one small query per id inside a single job, so the number of ids never meets SQLite's limit
// on bound values. Empty `ids` gives an empty set.
QCoro::Task<QSet<QString>> FormLinksDao::storedIds(QString userId, QStringList ids) {
    return executor().run([userId = std::move(userId), ids = std::move(ids)](SqlConnection& c) {
        QSet<QString> found;
        for (const QString& id : ids) {
            const SqlResult r =
                c.select(QStringLiteral("SELECT 1 FROM form_links WHERE id = ? AND user_id = ?"), {id, userId});
            if (!r.isEmpty()) found.insert(id);
        }
        return found;
    });
}

QCoro::Task<void> FormLinksDao::upsert(FormLinksTableCompanion row) { return upsertRows<FormLinksTable>({row}); }

// `now` is bound twice, so the deletion and the local change carry the same time.
QCoro::Task<int> FormLinksDao::softDelete(QString id, QString userId, QString now) {
    return executor().execute(
        QStringLiteral("UPDATE form_links SET local_updated_at = ?, is_synced = 0, deleted_at = ? WHERE id = ? AND "
                       "user_id = ?"),
        {now, now, std::move(id), std::move(userId)});
}

ListStream<FormSubmissionsTableData> FormSubmissionsDao::watchForUser(QString userId,
                                                                      std::chrono::milliseconds debounce) {
    return liveList<FormSubmissionsTableData>(
        attachedDatabase(), {QStringLiteral("form_submissions")},
        [userId = std::move(userId)](SqlConnection& c) {
            return FormSubmissionsTable::query(c,
                                               QStringLiteral("SELECT * FROM form_submissions WHERE user_id = ? AND "
                                                              "deleted_at IS NULL ORDER BY submitted_at DESC, id"),
                                               {userId});
        },
        debounce);
}

QCoro::Task<std::optional<FormSubmissionsTableData>> FormSubmissionsDao::getById(QString userId, QString id) {
    return selectFirstOrNull<FormSubmissionsTable>(
        QStringLiteral("SELECT * FROM form_submissions WHERE id = ? AND user_id = ? AND deleted_at IS NULL"),
        {std::move(id), std::move(userId)});
}

QCoro::Task<void> FormSubmissionsDao::upsert(FormSubmissionsTableCompanion row) {
    // The whole row: a column the row leaves out goes back to its default.
    if (!row.deletedAt.present()) row.deletedAt = Value<QString>::null();
    // Because deleted_at is now set explicitly, writing a row without it over a deleted one brings
    // that submission back.
    return upsertRows<FormSubmissionsTable>({row});
}

QCoro::Task<int> FormSubmissionsDao::softDelete(QString id, QString userId, QString now) {
    return executor().execute(
        QStringLiteral("UPDATE form_submissions SET local_updated_at = ?, is_synced = 0, deleted_at = ? WHERE id = ? "
                       "AND user_id = ?"),
        {now, now, std::move(id), std::move(userId)});
}

QCoro::Task<int> FormSubmissionsDao::storePulled(QString userId, std::vector<FormSubmissionsTableCompanion> rows) {
    std::vector<FormSubmissionsTableCompanion> kept;
    kept.reserve(rows.size());
    for (FormSubmissionsTableCompanion& row : rows) {
        // Drops rows without an id and rows of another user before validation, so a stray row
        // can't make the whole batch fail.
        if (!row.id.hasValue() || row.userId.optional() != userId) continue;
        if (!row.deletedAt.present()) row.deletedAt = Value<QString>::null();
        RowValidation v = row.validate(true);
        // Thrown before the database job starts: one invalid row means that none of the batch is
        // stored.
        if (!v.isEmpty()) throw InvalidRowException(row.toString(), std::move(v));
        kept.push_back(std::move(row));
    }
    return executor().run([userId = std::move(userId), rows = std::move(kept)](SqlConnection& c) {
        const TableSpec& spec = FormSubmissionsTable::Schema::spec();
        int written = 0;
        // The whole batch shares one savepoint. A `continue` below skips just its own row, which
        // isn't counted. Of five rows, one claimed here and one with an unknown link leave three
        // written, and 3 is returned.
        c.inSavepoint([&] {
            for (const FormSubmissionsTableCompanion& row : rows) {
                const QString id = row.id.value();
                // Looks up by id without the user, so a row that another account left under the
                // same id is found and kept instead of overwritten.
                const SqlResult local = c.select(
                    QStringLiteral("SELECT is_processed, deleted_at, user_id FROM form_submissions WHERE id = ?"),
                    {id});
                if (!local.isEmpty()) {
                    const bool claimed = local.at(0, 0).toInteger() != 0;
                    const bool removed = !local.at(0, 1).isNull();
                    const bool foreign = local.at(0, 2).toText() != userId;
                    if (claimed || removed || foreign) continue;
                }
                // A queued operation means a local change still waiting to be sent; the pulled
                // copy would overwrite it.
                const SqlResult queued = c.select(
                    QStringLiteral(
                        "SELECT 1 FROM sync_queue WHERE table_name = 'form_submissions' AND record_id = ? LIMIT 1"),
                    {id});
                if (!queued.isEmpty()) continue;
                // The link must exist for this user, but a deleted one is enough, since deleted_at
                // isn't tested.
                const SqlResult link = c.select(QStringLiteral("SELECT 1 FROM form_links WHERE id = ? AND user_id = ?"),
                                                {row.formLinkId.optional().value_or(QString()), userId});
                if (link.isEmpty()) continue;
                // SQL and values come from the same column map, so placeholders and values line
                // up.
                const ColumnMap cols = row.toColumns();
                c.execute(sqlgen::upsertSql(spec.sqlName, cols, spec.primaryKey), sqlgen::valuesOf(cols));
                ++written;
            }
        });
        // The rows were written with plain SQL, so the change is reported by hand for the live
        // lists. It is done once per batch and only after a real write, which spares them needless
        // reads.
        if (written > 0) c.noteChanged(spec.sqlName);
        return written;
    });
}

}  // namespace qw
