/*
 * Resolves a clash between two documents that hold the same number. buildRenumberPlan finds the
 * other document and proposes a free number; applyRenumber then carries the plan out on this
 * invoice or on the other one. Both take numbers from nextFreeNumber, which joins the local
 * counter with the numbers read from the backend. This invoice is changed locally first and then
 * uploaded, whereas the other is changed on the backend first and mirrored locally afterwards.
 * Either way the queued writes are rewritten and a history entry is added before uploadRenumbered
 * sends this invoice out.
 */
#include "features/invoices/invoice_renumber.h"

#include "backend/backend_client.h"
#include "backend/backend_errors.h"
#include "backend/supabase_call.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/timestamps.h"
#include "data/app_database.h"
#include "data/queries/invoices_dao.h"
#include "data/sync_dao.h"
#include "features/invoices/invoice_repo.h"
#include "settings/settings_service.h"
#include "sync/conflicts/renumber_pieces.h"
#include "sync/sql_call.h"
#include "sync/sync_engine.h"
#include "sync/sync_values.h"
#include "sync/synced_tables.h"

#include <QUuid>
#include <algorithm>

namespace qw {

namespace {

const QString kRenumberTag = QStringLiteral("[InvoiceRepository] ");
// Rows per request in usedNumbersOnServer. A shorter page is taken as the last one, so this must
// not exceed the number of rows the backend is willing to return at once.
constexpr int kServerPage = 1000;
// How often applyRenumber tries to give the other document a number before it gives up.
constexpr int kOtherAttempts = 3;

using JsonCall = std::function<QCoro::Task<Json>()>;

// A plain function: the request is copied into the callable, never captured
// from a coroutine frame.
JsonCall queryCall(QueryBuilder query) {
    return [query]() { return query.execute(); };
}

// Strings come back without their JSON quotes and null as empty text; other values keep their JSON
// form, so the number 12 becomes "12".
QString jsonText(const Json& v) {
    if (v.is_string()) return QString::fromStdString(v.get<std::string>());
    if (v.is_null()) return {};
    return QString::fromStdString(v.dump());
}

// A missing key, a null value and a map that is not an object all give empty text, so callers test
// only for empty.
QString memberText(const Json& map, const char* key) {
    return map.is_object() && map.contains(key) ? jsonText(map[key]) : QString();
}

// A LIKE pattern matching the text literally: the wildcards and the escape itself escaped.
QString escapeLikePattern(const QString& text) {
    // For example "A_1%" becomes "A\_1\%", so the underscore no longer stands for any character.
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('\\')) out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

QString documentColumns() { return documentMapColumns().join(QStringLiteral(", ")); }

// Message, code, details and hint of a backend failure, for the clash test.
QString fullErrorText(const std::exception_ptr& error) {
    // Rethrowing is the way to get the typed error back out of an exception_ptr. Errors that are
    // not a RestError fall through to errorText.
    try {
        std::rethrow_exception(error);
    } catch (const RestError& e) {
        return e.message() + QLatin1Char(' ') + e.code() + QLatin1Char(' ') + e.details() + QLatin1Char(' ') + e.hint();
    } catch (...) {}
    return errorText(error);
}

bool isStaleRenumberRefusal(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const RestError& e) {
        // Both parts are needed: P0001 is PostgreSQL's general code for a raised exception, and
        // only the STALE_UPDATE text tells this refusal from others.
        return e.code() == QLatin1String("P0001") && e.message().contains(QLatin1String("STALE_UPDATE"));
    } catch (...) {}
    return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// InvoiceRepo: number clashes

QCoro::Task<QStringList> InvoiceRepo::usedNumbersOnServer(QString kind, QString prefix) const {
    const std::optional<QString> user = currentUserId();
    // Throws instead of returning an empty list, which would read as "no number is used yet".
    if (!user) throw std::runtime_error("no signed-in user");
    QStringList out;
    // The range is inclusive at both ends: rows 0 to 999, then 1000 to 1999. With exactly 2000
    // rows a third, empty page ends the loop. The fixed order by id keeps rows from moving between
    // pages.
    for (qint64 offset = 0;; offset += kServerPage) {
        QueryBuilder q = client()->from(QStringLiteral("invoices"));
        q.select(QStringLiteral("invoice_no"))
            .eq(QStringLiteral("user_id"), user->toStdString())
            .eq(QStringLiteral("document_type"), kind.toStdString());
        if (!prefix.isEmpty()) q.like(QStringLiteral("invoice_no"), escapeLikePattern(prefix) + QLatin1Char('%'));
        q.order(QStringLiteral("id"), false, false).range(offset, offset + kServerPage - 1);
        const Json rows = co_await supabaseCall<Json>(queryCall(q));
        // Counts the rows received, not the numbers kept: rows dropped by the prefix test below
        // must not make a full page look like the last. An answer that is not an array counts as
        // zero and ends the loop.
        int count = 0;
        if (rows.is_array()) {
            for (const Json& r : rows) {
                ++count;
                const QString n = memberText(r, "invoice_no");
                // Exact prefixes only, whatever the backend's pattern matching makes of the text.
                if (!n.isEmpty() && n.startsWith(prefix)) out << n;
            }
        }
        if (count < kServerPage) break;
    }
    co_return out;
}

QCoro::Task<bool> InvoiceRepo::isNumberTakenOnServer(QString number, std::optional<QString> documentId) const {
    const std::optional<QString> user = currentUserId();
    if (!user || number.isEmpty()) co_return false;
    std::exception_ptr failure;
    Json rows;
    try {
        QueryBuilder q = client()->from(QStringLiteral("invoices"));
        // The document type is not filtered, so the same number on another kind of document counts
        // as taken too.
        q.select(QStringLiteral("id"))
            .eq(QStringLiteral("user_id"), user->toStdString())
            .eq(QStringLiteral("invoice_no"), number.toStdString());
        rows = co_await supabaseCall<Json>(queryCall(q));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Taken when it cannot be told: a restore then takes a fresh number instead of a clash.
        debugLog(kRenumberTag + QStringLiteral("numara kontrolü düştü: ") + errorText(failure));
        co_return true;
    }
    if (!rows.is_array()) co_return false;
    // Without a document id this is empty, and then a row with an id is enough to make the number
    // taken.
    const QString own = documentId.value_or(QString());
    for (const Json& r : rows)
        if (memberText(r, "id") != own) co_return true;
    co_return false;
}

// Answers nullopt both when nobody is signed in and when the backend cannot be read; the local
// counter is not used as a substitute.
QCoro::Task<std::optional<qint64>> InvoiceRepo::serverNextInvoiceNumber() const {
    if (!currentUserId()) co_return std::nullopt;
    const QString kind = QStringLiteral("invoice");
    const auto [prefix, configured] =
        numbering::currentNumberPrefix(settings().invoiceSettings(), kind, std::nullopt, Clock::now().date());
    std::exception_ptr failure;
    QStringList used;
    try {
        used = co_await usedNumbersOnServer(kind, prefix);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        debugLog(kRenumberTag + QStringLiteral("sunucudan numara alınamadı: ") + errorText(failure));
        co_return std::nullopt;
    }
    co_return numbering::nextNumberAfter(used, prefix, configured);
}

// Takes one more than the highest counter found, but never less than the configured next number:
// local 41, backend 44 and configured 10 give 45, while configured 100 gives 100. With readBackend
// a failed read throws, and the callers decide what to fall back on. Nothing is reserved, so the
// number can still be taken before it is written.
QCoro::Task<QString> InvoiceRepo::nextFreeNumber(QString kind, std::optional<QString> series, bool readBackend) const {
    const InvoiceSettings s = settings().invoiceSettings();
    const QDate today = Clock::now().date();
    const auto [prefix, configured] = numbering::currentNumberPrefix(s, kind, series, today);
    const QString seriesKey = series.value_or(kind);
    const QString suffix = s.numberSeries(seriesKey).suffix;
    const std::optional<QString> user = currentUserId();
    qint64 highest = 0;
    // Without a user the local counter stays at 0. That only yields a number when the backend is
    // not read, since usedNumbersOnServer throws without a user.
    if (user) {
        QCoro::Task<qint64> local = highestLocalCounter(*user, kind, prefix, suffix);
        highest = co_await std::move(local);
    }
    if (readBackend) {
        const QStringList remote = co_await usedNumbersOnServer(kind, prefix);
        highest = std::max(highest, numbering::highestUsedNumber(remote, prefix, suffix));
    }
    const qint64 n = std::max(highest + 1, configured);
    // The same day is used for the prefix and for the formatted number, so a call running past
    // midnight does not mix two dates.
    co_return s.withNextNumber(seriesKey, n).formatNextNumber(seriesKey, today);
}

// Answers nullopt when there is nothing to decide: no user, no such invoice, an invoice without a
// number, or no other document found with the same one. Nothing is renumbered here; the only
// effect is the renewed upload when the backend no longer shows a clash.
QCoro::Task<std::optional<RenumberPlan>> InvoiceRepo::buildRenumberPlan(QString invoiceId) const {
    const std::optional<QString> user = currentUserId();
    if (!user) co_return std::nullopt;
    QCoro::Task<std::optional<InvoicesTableData>> rowTask = database().dao<InvoicesDao>().findById(*user, invoiceId);
    const std::optional<InvoicesTableData> row = co_await std::move(rowTask);
    if (!row || row->invoiceNo.isEmpty()) co_return std::nullopt;
    const InvoiceSettings s = settings().invoiceSettings();
    const std::optional<QString> series = numberSeriesFor(s, row->documentType, row->paymentMethod);
    // Starts as the online state and drops to false if either the clash or the free number could
    // not be read from the backend. The plan passes it on, so the reader knows whether it rests on
    // local data alone.
    bool serverConfirmed = isOnline();

    std::optional<Json> other;
    if (serverConfirmed) {
        std::exception_ptr failure;
        Json rows;
        try {
            QueryBuilder q = client()->from(QStringLiteral("invoices"));
            q.select(documentColumns())
                .eq(QStringLiteral("user_id"), user->toStdString())
                .eq(QStringLiteral("invoice_no"), row->invoiceNo.toStdString())
                .neq(QStringLiteral("id"), invoiceId.toStdString())
                .limit(1);
            rows = co_await supabaseCall<Json>(queryCall(q));
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            debugLog(kRenumberTag + QStringLiteral("çakışan belge okunamadı: ") + errorText(failure));
            serverConfirmed = false;
        } else if (rows.is_array() && !rows.empty()) {
            other = rows[0];
        } else {
            // The clash is gone: let the stuck upload go out again.
            QCoro::Task<int> resetting = database().dao<SyncDao>().resetInvoiceRetries(invoiceId);
            co_await std::move(resetting);
            // The answer is nullopt whether or not this push succeeds, so a failure is only
            // logged.
            try {
                co_await syncEngine().pushPending();
            } catch (...) {
                debugLog(kRenumberTag + QStringLiteral("yeniden gönderim düştü: ") +
                         errorText(std::current_exception()));
            }
            co_return std::nullopt;
        }
    }
    // Reached without a document only when offline or after a failed read, because an empty
    // backend answer has already returned above. The local table is then searched, leaving out
    // deleted documents.
    if (!other) {
        const SqlResult r = co_await sqlcall::select(
            database(),
            QStringLiteral("SELECT * FROM invoices WHERE user_id = ? AND invoice_no = ? AND id != ? "
                           "AND deleted_at IS NULL LIMIT 1"),
            *user, row->invoiceNo, invoiceId);
        const std::vector<InvoicesTableData> local = InvoicesTable::mapAll(r);
        if (local.empty()) co_return std::nullopt;
        other = invoiceRowToDocumentMap(local.front());
    }

    QString proposed;
    std::exception_ptr numberFailure;
    try {
        proposed = co_await nextFreeNumber(row->documentType, series, serverConfirmed);
    } catch (...) {
        numberFailure = std::current_exception();
    }
    // Handled after the try block because co_await is not allowed inside a catch handler. The
    // second call skips the backend, so the proposal rests on local numbers and the plan is no
    // longer confirmed.
    if (numberFailure) {
        debugLog(kRenumberTag + QStringLiteral("boş numara sunucudan alınamadı: ") + errorText(numberFailure));
        proposed = co_await nextFreeNumber(row->documentType, series, false);
        serverConfirmed = false;
    }

    RenumberPlan plan;
    plan.invoiceId = invoiceId;
    plan.clashingNumber = row->invoiceNo;
    plan.proposedNumber = proposed;
    plan.thisSummary = invoiceRowToDocumentMap(*row);
    plan.otherSummary = invoiceRowToDocumentMap(*other);
    plan.otherId = memberText(*other, "id");
    const QString otherStamp = memberText(*other, "updated_at");
    // Left unset when the other document has no stamp; applyRenumber then sends its update without
    // an expected stamp.
    if (!otherStamp.isEmpty()) plan.otherUpdatedAt = otherStamp;
    plan.serverConfirmed = serverConfirmed;
    plan.jobId = row->jobId.value_or(QString());
    co_return plan;
}

// Looks on the backend for another invoice of the same job. A failed read also gives nullopt, so
// that answer does not prove there is none.
QCoro::Task<std::optional<Json>> InvoiceRepo::findOtherJobInvoice(QString jobId, QString invoiceId) const {
    const std::optional<QString> user = currentUserId();
    if (!user || jobId.isEmpty()) co_return std::nullopt;
    std::exception_ptr failure;
    Json rows;
    try {
        QueryBuilder q = client()->from(QStringLiteral("invoices"));
        q.select(documentColumns() + QStringLiteral(", status"))
            .eq(QStringLiteral("user_id"), user->toStdString())
            .eq(QStringLiteral("job_id"), jobId.toStdString())
            .eq(QStringLiteral("document_type"), std::string("invoice"));
        rows = co_await supabaseCall<Json>(queryCall(q));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        debugLog(kRenumberTag + QStringLiteral("iş faturası kontrolü düştü: ") + errorText(failure));
        co_return std::nullopt;
    }
    if (!rows.is_array()) co_return std::nullopt;
    for (const Json& r : rows) {
        // The invoice itself, cancelled invoices and those whose internal note is exactly
        // "__pos__" do not count. The first row left is returned, in whatever order the backend
        // sent them.
        if (memberText(r, "id") == invoiceId) continue;
        if (memberText(r, "status").toLower() == u"cancelled") continue;
        if (memberText(r, "internal_notes") == u"__pos__") continue;
        co_return r;
    }
    co_return std::nullopt;
}

// Writes the entry twice, as an unsynced local row and as a queued INSERT. Both carry the same id
// and creation time, so they describe one entry rather than two.
QCoro::Task<void> InvoiceRepo::addRenumberHistory(QString invoiceId, QString oldNumber, QString newNumber) const {
    const std::optional<QString> user = currentUserId();
    if (!user) co_return;
    const RenumberHistoryEntry entry = renumberHistoryEntry(oldNumber, newNumber);
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString userName = currentUserDisplayNameOf(client()).value_or(QString()).trimmed().isEmpty()
                                 ? tr(QStringLiteral("common.app_user"))
                                 : *currentUserDisplayNameOf(client());
    const QString userEmail = currentUserEmailOf(client()).value_or(QString());
    const QString now = nowUtcIso();
    co_await sqlcall::execute(
        database(),
        QStringLiteral("INSERT INTO invoice_history (id, invoice_id, user_id, type, note, details, "
                       "user_name, user_email, created_at, is_synced) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 0)"),
        id, invoiceId, *user, entry.type, entry.note, QString::fromStdString(entry.details.dump()), userName, userEmail,
        now);
    Json payload = Json::object();
    payload["id"] = id.toStdString();
    payload["invoice_id"] = invoiceId.toStdString();
    payload["user_id"] = user->toStdString();
    payload["type"] = entry.type.toStdString();
    payload["note"] = entry.note.toStdString();
    // Goes in as a JSON value, whereas the local column above holds the same details as dumped
    // text.
    payload["details"] = entry.details;
    payload["user_name"] = userName.toStdString();
    payload["user_email"] = userEmail.toStdString();
    payload["created_at"] = now.toStdString();
    SyncQueueTableCompanion op{
        .userId = *user,
        .tableName_ = QStringLiteral("invoice_history"),
        .recordId = id,
        .operation = QStringLiteral("INSERT"),
        .payload = QString::fromStdString(payload.dump()),
        .operationCustomType = std::nullopt,
        .opId = QUuid::createUuid().toString(QUuid::WithoutBraces),
        .priority = qint64(SyncDao::kDefaultPriority),
        .createdAt = now,
    };
    co_await database().dao<SyncDao>().insertCoalesced(std::move(op));
}

// Retries are reset before the push, so that earlier failed attempts of this invoice are cleared
// first. A push error is not a failed renumbering: the change is already stored, so the outcome is
// bekliyor, with the same number as on success.
QCoro::Task<RenumberResult> InvoiceRepo::uploadRenumbered(QString invoiceId, QString number) const {
    QCoro::Task<int> resetting = database().dao<SyncDao>().resetInvoiceRetries(invoiceId);
    co_await std::move(resetting);
    const std::optional<QString> error = co_await syncEngine().pushRecordNow(QStringLiteral("invoices"), invoiceId);
    if (error) debugLog(kRenumberTag + QStringLiteral("yeni numarayla gönderim bekliyor: ") + *error);
    co_return RenumberResult{error ? RenumberOutcome::bekliyor : RenumberOutcome::gonderildi, number};
}

// With renumberOther false this invoice gets the new number, which also works offline. With true
// the other document gets it and this one keeps its own, which needs the backend. The invoice is
// read again because the plan may have been made some time ago.
QCoro::Task<RenumberResult> InvoiceRepo::applyRenumber(RenumberPlan plan, bool renumberOther) const {
    const RenumberResult failed{RenumberOutcome::olmadi, QString()};
    const std::optional<QString> user = currentUserId();
    if (!user) co_return failed;
    QCoro::Task<std::optional<InvoicesTableData>> rowTask =
        database().dao<InvoicesDao>().findById(*user, plan.invoiceId);
    const std::optional<InvoicesTableData> row = co_await std::move(rowTask);
    if (!row) co_return failed;
    const InvoiceSettings s = settings().invoiceSettings();

    if (!renumberOther) {
        QString number = plan.proposedNumber;
        if (isOnline()) {
            // The proposal may have been taken since the plan was built, so online a fresh number
            // is drawn; if that fails, the proposal is used after all.
            const std::optional<QString> series = numberSeriesFor(s, row->documentType, row->paymentMethod);
            std::exception_ptr failure;
            try {
                number = co_await nextFreeNumber(row->documentType, series, true);
            } catch (...) {
                failure = std::current_exception();
            }
            if (failure) {
                debugLog(kRenumberTag + QStringLiteral("boş numara tazelenemedi: ") + errorText(failure));
                number = plan.proposedNumber;
            }
        }
        if (number.isEmpty()) co_return failed;
        std::exception_ptr localFailure;
        try {
            // The stored PDF path is cleared because a file made earlier would carry the old
            // number, and is_synced = 0 marks the row as still to be uploaded.
            co_await sqlcall::execute(
                database(),
                QStringLiteral("UPDATE invoices SET invoice_no = ?, local_pdf_path = NULL, is_synced = 0 WHERE id = ?"),
                number, plan.invoiceId);
        } catch (...) {
            localFailure = std::current_exception();
        }
        if (localFailure) {
            // Nothing changed yet: the local number index refused it.
            debugLog(kRenumberTag + QStringLiteral("yeni numara yazılamadı: ") + errorText(localFailure));
            co_return failed;
        }
        // Writes already waiting in the queue may hold the old number, and would bring the clash
        // back if sent as they are. This therefore has to happen before the upload below.
        QCoro::Task<int> rewriting = database().dao<SyncDao>().rewriteQueuedInvoiceNo(plan.invoiceId, number);
        co_await std::move(rewriting);
        // The row was read before the update, so it still gives the old number.
        co_await addRenumberHistory(plan.invoiceId, row->invoiceNo, number);
        co_return co_await uploadRenumbered(plan.invoiceId, number);
    }

    // The other document is changed on the backend first, so neither a missing connection nor a
    // missing id can be worked around.
    if (!isOnline() || plan.otherId.isEmpty()) co_return failed;
    const QString otherKind = memberText(plan.otherSummary, "document_type").isEmpty()
                                  ? QStringLiteral("invoice")
                                  : memberText(plan.otherSummary, "document_type");
    const QString otherMethod = memberText(plan.otherSummary, "payment_method");
    const std::optional<QString> otherSeries =
        numberSeriesFor(s, otherKind, otherMethod.isEmpty() ? std::nullopt : std::optional<QString>(otherMethod));

    std::optional<QString> stamp;
    QString number;
    // The stamp doubles as the sign of success. If another device takes number 45 between the read
    // and the update, the duplicate error leads to a new read and 46 is tried next. Other failures
    // leave the loop at once.
    for (int attempt = 0; attempt < kOtherAttempts && !stamp; ++attempt) {
        std::exception_ptr failure;
        Json rows;
        try {
            number = co_await nextFreeNumber(otherKind, otherSeries, true);
            Json patch = Json::object();
            patch["invoice_no"] = number.toStdString();
            // Sent so that the backend can refuse the update if the other document changed after
            // the plan was made; that refusal is what isStaleRenumberRefusal recognises.
            if (plan.otherUpdatedAt) patch["expected_updated_at"] = plan.otherUpdatedAt->toStdString();
            QueryBuilder q = client()->from(QStringLiteral("invoices"));
            q.update(patch)
                .eq(QStringLiteral("id"), plan.otherId.toStdString())
                .eq(QStringLiteral("user_id"), user->toStdString())
                .select(QStringLiteral("updated_at"));
            rows = co_await supabaseCall<Json>(queryCall(q));
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            if (isDuplicateInvoiceNumberError(fullErrorText(failure))) {
                debugLog(kRenumberTag + QStringLiteral("numara bu arada alındı, yeniden deneniyor: ") + number);
                continue;
            }
            if (isStaleRenumberRefusal(failure)) co_return RenumberResult{RenumberOutcome::yenidenSor, QString()};
            debugLog(kRenumberTag + QStringLiteral("diğer belgenin numarası değişmedi: ") + errorText(failure));
            co_return failed;
        }
        // No row came back, so the update matched nothing, for example because the document is
        // gone. The plan no longer fits, and yenidenSor is answered as for a stale stamp.
        if (!rows.is_array() || rows.empty()) co_return RenumberResult{RenumberOutcome::yenidenSor, QString()};
        const std::optional<Instant> at = parseUtcDateTime(rows[0].value("updated_at", Json()));
        // The number is already changed at this point, so an unreadable stamp is replaced by the
        // current time; leaving it unset would renumber the document again.
        stamp = at ? toUtcIso(*at) : nowUtcIso();
    }
    // Only reached when each attempt ended in a duplicate number.
    if (!stamp) co_return failed;

    // A synced local copy takes over the backend's stamp. One with changes of its own not yet
    // uploaded keeps its stamp, and is_synced stays as it is in both cases.
    co_await sqlcall::execute(
        database(),
        QStringLiteral("UPDATE invoices SET invoice_no = ?, local_pdf_path = NULL, "
                       "updated_at = CASE WHEN is_synced = 1 THEN ? ELSE updated_at END WHERE id = ?"),
        number, *stamp, plan.otherId);
    QCoro::Task<int> rewriting = database().dao<SyncDao>().rewriteQueuedInvoiceNo(plan.otherId, number);
    co_await std::move(rewriting);
    co_await addRenumberHistory(plan.otherId, plan.clashingNumber, number);
    // This invoice is pushed with its number unchanged, now that the other document has given it
    // up. The number in the result is the other document's new one.
    co_return co_await uploadRenumbered(plan.invoiceId, number);
}

}  // namespace qw
