// The document repository against the in-process stand-in, online and
// offline: create with the owner, company and snapshot; updates refused for
// closed documents, the snapshot frozen when a draft moves on, a stale form
// baseline kept as a conflict; history entries; the guarded delete with the
// counter-sale stock reversal; numbers that the unique index still holds; the
// settling of a pending counter sale.
#include "backend/supabase_call.h"
#include "core/errors.h"
#include "core/state_error.h"
#include "core/translations.h"
#include "data/queries/invoices_dao.h"
#include "data/queries/job_payments_dao.h"
#include "features/inventory/inventory_repo.h"
#include "features/invoice_repo_fixture.h"
#include "features/invoices/invoice_repo.h"
#include "features/invoices/refund_flow.h"
#include "features/jobs/job_repo.h"
#include "features/payments/payment_repo.h"
#include "features/pos/pos_sale.h"
#include "features/sync/apply_conflict_changes.h"
#include "settings/settings_cache_store.h"
#include "settings/settings_service.h"
#include "settings/user_settings_api.h"
#include "sync/conflicts/conflict_engine_hooks.h"
#include "sync/sync_fixture.h"
#include "ui/history/history_text.h"

#include <QRegularExpression>
#include <QSettings>
#include <QUuid>

namespace qw {
namespace {

using synctest::await;
using synctest::LogCapture;
using test::failureOf;

QString newId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// ---------------------------------------------------------------------------
// Create and update

TEST_F(InvoiceRepoFixture, CreateOnlineAndOfflineEndOnTheBackend) {
    for (const bool online : {true, false}) {
        SCOPED_TRACE(online ? "online" : "offline");
        state = online ? ConnectivityState::online : ConnectivityState::offline;
        Json v = values(online ? "INV-0001" : "INV-0002");
        v.erase("status");  // a document without a status is a draft
        const QString id = create(v);
        const InvoicesTableData row = stored(id);
        EXPECT_EQ(row.userId, userId);
        EXPECT_EQ(row.status, "draft");
        EXPECT_EQ(row.companyName, QString("Hartley Locks"));
        // Street, then postal code and city as one part, then country, taken from the settings
        // saved in SetUp.
        EXPECT_EQ(row.companyAddress, QString("1 High St, LS1 4AB Leeds, UK"));
        EXPECT_EQ(row.companyTaxId, QString("GB123"));
        EXPECT_EQ(row.userEmail, QString("owner@example.com"));
        const Json snapshot = snapshotOf(id);
        EXPECT_EQ(snapshot.value("frozen_at", ""), "draft");
        EXPECT_EQ(snapshot.value("company_name", ""), "Hartley Locks");
        EXPECT_EQ(snapshot.value("document_language", ""), "en");
        EXPECT_EQ(row.isSynced, online);
        const std::vector<SyncQueueTableData> inserts = queuedOn("invoices");
        // Online the document goes straight to the backend and leaves no operation behind; offline
        // exactly one insert waits.
        ASSERT_EQ(inserts.size(), online ? 0u : 1u);
        if (!online) {
            EXPECT_EQ(inserts[0].operation, "INSERT");
            EXPECT_EQ(inserts[0].userId, userId);
            // The queued snapshot must be the very text stored in the row, so that the backend
            // later receives the same copy this device shows.
            EXPECT_EQ(payloadOf(inserts[0]).value("document_snapshot", ""), row.documentSnapshot->toStdString());
            EXPECT_FALSE(serverRow("invoices", id));
            // Going online and draining the queue brings the offline round to the point the online
            // round has already reached, so the backend checks below serve both.
            state = ConnectivityState::online;
            drain();
            EXPECT_TRUE(queue().empty());
        }
        const std::optional<Json> remote = serverRow("invoices", id);
        ASSERT_TRUE(remote);
        EXPECT_EQ((*remote)["company_name"], "Hartley Locks");
        EXPECT_EQ((*remote)["user_id"], userId.toStdString());
    }
}

TEST_F(InvoiceRepoFixture, ARepeatedNumberOrNobodySignedInWritesNothing) {
    state = ConnectivityState::offline;
    create(values("INV-0001"));
    // failureOf gives the message of the failure, or an empty text when the call succeeds. The
    // refused document must leave neither a second row nor a second queued insert, which the two
    // counts below check together.
    EXPECT_NE(failureOf(repo->createInvoice(values("INV-0001"))), "");
    EXPECT_EQ(query("SELECT COUNT(*) FROM invoices").at(0, 0).toInteger(), 1);
    EXPECT_EQ(queuedOn("invoices").size(), 1u);

    await(client->signOut());
    EXPECT_EQ(failureOf(repo->createInvoice(values("INV-0002"))), "Not authenticated");
    // The id does not exist, yet the answer is about the sign-in, so that check comes before the
    // document is looked up.
    EXPECT_EQ(failureOf(repo->deleteInvoice("anything")), "Not authenticated");
    // Without an owner nothing may be queued: the drain would never send it.
    EXPECT_EQ(failureOf(repo->enqueueSync("UPDATE", "x", Json::object(), QString())), "Not authenticated");
    EXPECT_EQ(failureOf(repo->enqueueHistoryInsert("h", Json{{"id", "h"}})), "Not authenticated");
    // Unlike the calls above, adding history without a user fails silently: nothing is thrown, and
    // the count below shows that no entry was written.
    await(repo->addHistory("x", "note"));
    EXPECT_EQ(query("SELECT COUNT(*) FROM invoices").at(0, 0).toInteger(), 1);
    EXPECT_EQ(query("SELECT COUNT(*) FROM invoice_history").at(0, 0).toInteger(), 0);
    EXPECT_EQ(queue().size(), 1u);
}

TEST_F(InvoiceRepoFixture, ClosedDocumentsRefuseEditsThatCarryNoStatus) {
    state = ConnectivityState::offline;
    struct Case {
        const char* name;
        const char* status;
        Json changes;
        QString refusal;  // "" = written
    };
    // A closed status refuses an edit unless the changes carry a status of their own or consist of
    // the payment method alone. Method plus notes is therefore refused, while status plus notes is
    // written. "Refunded" shows that letter case does not matter and that the message uses lower
    // case.
    const Case cases[] = {
        {"paid, notes", "paid", Json{{"notes", "x"}}, "Cannot modify a paid invoice"},
        {"refunded in capitals", "Refunded", Json{{"notes", "x"}}, "Cannot modify a refunded invoice"},
        {"cancelled", "cancelled", Json{{"total", 1}}, "Cannot modify a cancelled invoice"},
        {"paid, back to sent", "paid", Json{{"status", "sent"}, {"notes", "x"}}, ""},
        {"paid, the payment method corrected", "paid", Json{{"payment_method", "CARD"}}, ""},
        {"paid, the method and more", "paid", Json{{"payment_method", "CARD"}, {"notes", "x"}},
         "Cannot modify a paid invoice"},
        {"sent", "sent", Json{{"notes", "x"}}, ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = create(values(QStringLiteral("C-%1").arg(++n), c.status));
        const InvoicesTableData before = stored(id);
        const size_t queuedBefore = queue().size();
        EXPECT_EQ(failureOf(repo->updateInvoice(id, c.changes)), c.refusal);
        if (c.refusal.isEmpty()) {
            // The device is offline, so a written edit adds exactly one operation behind the
            // insert that create queued.
            ASSERT_EQ(queue().size(), queuedBefore + 1);
            EXPECT_EQ(queue().back().operation, "UPDATE");
            EXPECT_NE(stored(id).updatedAt, before.updatedAt);
        } else {
            // The whole row is compared, so a refusal that still touched a column or the time
            // stamp would show.
            EXPECT_EQ(stored(id), before);
            EXPECT_EQ(queue().size(), queuedBefore);
        }
    }
    // A missing or deleted document: nothing written, no error.
    const size_t queued = queue().size();
    EXPECT_EQ(failureOf(repo->updateInvoice("missing", Json{{"notes", "x"}})), "");
    const QString gone = create(values("C-99"));
    // Deleting by direct SQL bypasses the repository and queues nothing, which is what keeps the
    // count at the end to the one insert.
    exec("UPDATE invoices SET deleted_at = ? WHERE id = ?", {nowUtcIso(), gone});
    const InvoicesTableData deleted = stored(gone);
    EXPECT_EQ(failureOf(repo->updateInvoice(gone, Json{{"notes", "x"}})), "");
    EXPECT_EQ(stored(gone), deleted);
    EXPECT_EQ(queue().size(), queued + 1);  // only the insert of C-99
}

// Follows one snapshot through its life: rebuilt from the settings while the document is a draft,
// taken once more when it is sent, and left alone from then on.
TEST_F(InvoiceRepoFixture, ADraftFollowsTheSettingsUntilItMovesOn) {
    const QString id = create(values("INV-0001"));
    InvoiceSettings s = SettingsService::instance().invoiceSettings();
    s.companyName = "Hartley & Daughters";
    useSettings(s);
    // The edit only touches the notes, yet the new company name must reach the snapshot, because
    // saving a draft renews it.
    await(repo->updateInvoice(id, Json{{"notes", "first save"}}));
    EXPECT_EQ(snapshotOf(id).value("company_name", ""), "Hartley & Daughters");
    EXPECT_EQ(snapshotOf(id).value("frozen_at", ""), "draft");

    // The status is given with a capital, while the snapshot must record it in lower case.
    await(repo->updateInvoice(id, Json{{"status", "Sent"}}));
    EXPECT_EQ(snapshotOf(id).value("frozen_at", ""), "sent");
    const QString frozen = *stored(id).documentSnapshot;

    s.companyName = "Another Name Ltd";
    useSettings(s);
    await(repo->updateInvoice(id, Json{{"notes", "after sending"}}));
    // Compared as text, not as parsed JSON, so even rewriting the same content in another form
    // would count as a change.
    EXPECT_EQ(*stored(id).documentSnapshot, frozen);
    EXPECT_EQ((*serverRow("invoices", id))["document_snapshot"], frozen.toStdString());
    EXPECT_EQ((*serverRow("invoices", id))["notes"], "after sending");
    EXPECT_TRUE(stored(id).isSynced);
    EXPECT_TRUE(queue().empty());
}

TEST_F(InvoiceRepoFixture, AnOfflineUpdateReachesTheBackendWithItsBaseCopy) {
    const QString id = create(values("INV-0001", "sent"));
    // Taken before going offline. This is the stamp the backend also holds, and the queued update
    // has to name it as the version it was based on.
    const QString stamp = *stored(id).updatedAt;
    state = ConnectivityState::offline;
    await(repo->updateInvoice(id, Json{{"client_name", "Ann Lee-Smith"}}));
    EXPECT_FALSE(stored(id).isSynced);
    const std::vector<SyncQueueTableData> ops = queuedOn("invoices");
    ASSERT_EQ(ops.size(), 1u);
    const Json payload = payloadOf(ops[0]);
    EXPECT_EQ(ops[0].operation, "UPDATE");
    EXPECT_EQ(payload.value("expected_updated_at", ""), stamp.toStdString());
    // The base copy keeps the name from before the edit, so a later comparison can tell what this
    // device changed.
    EXPECT_EQ(payload["__taban"].value("client_name", ""), "Ann Lee");

    state = ConnectivityState::online;
    drain();
    EXPECT_TRUE(queue().empty());
    EXPECT_EQ((*serverRow("invoices", id))["client_name"], "Ann Lee-Smith");
}

// The stale part is the form, not the stored row. The form loads a copy, the row then takes in
// another device's rename, and the save must still be judged against the copy the form started
// from.
TEST_F(InvoiceRepoFixture, AStaleFormBaselineIsKeptAsAConflict) {
    auto conflictPrefs = std::make_shared<QSettings>(dir.path() + "/conflicts.ini", QSettings::IniFormat);
    SyncConflictStore store(
        std::make_shared<SettingsConflictPreferences>([conflictPrefs] { return conflictPrefs.get(); }));
    // The hooks connect the engine to this store; without them the drain below would have nowhere
    // to put the conflict that the test reads back.
    installConflictHooks(engine(), store);

    const QString id = create(values("INV-0001", "sent"));
    const Json loaded = InvoiceRepo::fromRow(stored(id)).toMap();  // the form opens
    // Meanwhile another device renames the client; this device pulls it.
    dev::Condition byId;
    byId.column = "id";
    byId.op = "eq";
    byId.value = id;
    // Writes to the backend's store directly, as another device would. The row it returns carries
    // the new stamp, which the next statement copies into the local row.
    const Json theirs = server->store().update("invoices", caller(), {byId}, Json{{"client_name", "Their Name"}}).at(0);
    exec("UPDATE invoices SET client_name = 'Their Name', updated_at = ? WHERE id = ?",
         {QString::fromStdString(theirs["updated_at"].get<std::string>()), id});

    // The local row now agrees with the backend, so only the third argument, the copy loaded
    // earlier, reveals that the edit is out of date.
    await(repo->updateInvoice(id, Json{{"client_name", "My Name"}}, loaded));
    const std::vector<SyncQueueTableData> ops = queuedOn("invoices");
    ASSERT_EQ(ops.size(), 1u) << "the backend refused the stale edit; it waits in the queue";
    // The base must come from the form's copy. Had it been taken from the row, it would say "Their
    // Name" and the clash could no longer be seen.
    EXPECT_EQ(payloadOf(ops[0])["__taban"].value("client_name", ""), "Ann Lee");
    // The drain moves the waiting edit into the conflict store with both versions, and the backend
    // keeps the other device's name.
    drain();
    ASSERT_EQ(store.conflicts().size(), 1u);
    EXPECT_EQ(store.conflicts()[0].key(), "invoices/" + id);
    EXPECT_EQ(store.conflicts()[0].local["client_name"], "My Name");
    EXPECT_EQ(store.conflicts()[0].remote["client_name"], "Their Name");
    EXPECT_EQ((*serverRow("invoices", id))["client_name"], "Their Name");
}

TEST_F(InvoiceRepoFixture, ConflictAnswersTakeTheRepositorysRoad) {
    // Applying a conflict answer now ends in this repository, so the rules for closed documents
    // hold there too: notes on a paid invoice are refused, a change of status is accepted.
    InvoiceRepo::registerConflictUpdate(*repo);
    const QString id = create(values("INV-0001", "paid"));
    EXPECT_EQ(failureOf(applyConflictChanges("invoices", id, Json{{"notes", "kept"}})), "Cannot modify a paid invoice");
    EXPECT_EQ(failureOf(applyConflictChanges("invoices", id, Json{{"status", "sent"}})), "");
    EXPECT_EQ(stored(id).status, "sent");
    // The registration lives outside the fixture and leads to its repository, so it is cleared
    // before that repository is destroyed.
    setConflictUpdateOperation("invoices", {});
}

TEST_F(InvoiceRepoFixture, MarkSentFollowsTheStatusTable) {
    const QString draft = create(values("INV-0001", "draft"));
    const QString cancelled = create(values("INV-0002", "cancelled"));
    // A draft may be sent, which sets the status and the sent date and writes one history entry. A
    // cancelled or unknown document gives false without an error.
    EXPECT_TRUE(await(repo->markSent(draft)));
    EXPECT_EQ(stored(draft).status, "sent");
    EXPECT_TRUE(stored(draft).sentDate.has_value());
    const SqlResult history =
        query("SELECT type, old_status, new_status FROM invoice_history WHERE invoice_id = ?", {draft});
    ASSERT_EQ(history.rowCount(), 1);
    EXPECT_EQ(history.at(0, 0).toText(), "status_change");
    EXPECT_EQ(history.at(0, 1).toText(), "draft");
    EXPECT_EQ(history.at(0, 2).toText(), "sent");
    EXPECT_FALSE(await(repo->markSent(cancelled)));
    EXPECT_EQ(stored(cancelled).status, "cancelled");
    EXPECT_FALSE(await(repo->markSent("missing")));
}

// The job has a cancelled invoice, a draft invoice and a sent quote. The draft must be chosen,
// since the quote is of another kind and the cancelled invoice yields to it.
TEST_F(InvoiceRepoFixture, JobInvoiceCreditNotesAndDecimals) {
    Json a = values("INV-0001", "cancelled");
    a["job_id"] = "job-1";
    Json b = values("INV-0002", "draft");
    b["job_id"] = "job-1";
    Json q = values("QUO-1", "sent", "quote");
    q["job_id"] = "job-1";
    create(a);
    const QString draft = create(b);
    create(q);
    EXPECT_EQ(await(repo->invoiceForJob("job-1"))->id, draft);
    EXPECT_FALSE(await(repo->invoiceForJob("job-2")));

    Json cn = values("CN-0001", "paid", "credit_note");
    cn["credit_note_of"] = draft.toStdString();
    const QString creditId = create(cn);
    const std::vector<Invoice> credits = await(repo->creditNotesOf(draft));
    ASSERT_EQ(credits.size(), 1u);
    EXPECT_EQ(credits[0].id, creditId);

    Invoice frozen = InvoiceRepo::fromRow(stored(draft));
    EXPECT_EQ(repo->documentDecimalPlaces(frozen), 2);
    // The number of decimals frozen in the snapshot goes before the settings: 3 here, although the
    // settings give 2.
    frozen.documentSnapshot = R"({"decimal_places": 3})";
    EXPECT_EQ(repo->documentDecimalPlaces(frozen), 3);
    LogCapture log;
    // A snapshot that cannot be parsed does not fail the caller. The settings' 2 is used and the
    // problem is logged once.
    frozen.documentSnapshot = "{broken";
    EXPECT_EQ(repo->documentDecimalPlaces(frozen), 2);
    EXPECT_EQ(log.count("[Belge] snapshot ondalığı okunamadı: "), 1);
}

TEST_F(InvoiceRepoFixture, TheJobsInvoiceIsTheOneTheLockAndDeleteChecksSee) {
    // A newer cancelled or draft invoice, whatever its letter case, never
    // hides the job's sent one.
    const char* statuses[] = {"cancelled", "Cancelled", "Draft", "DRAFT"};
    int n = 0;
    for (const char* status : statuses) {
        SCOPED_TRACE(status);
        const std::string job = "job-" + std::to_string(++n);
        Json sent = values(QString("INV-%1-S").arg(n), "sent");
        sent["job_id"] = job;
        sent["invoice_date"] = "2026-01-05T09:00:00.000Z";
        Json other = values(QString("INV-%1-O").arg(n), status);
        other["job_id"] = job;
        // Two months later than the sent invoice, so choosing by date alone would pick the wrong
        // document.
        other["invoice_date"] = "2026-03-05T09:00:00.000Z";
        const QString sentId = create(sent);
        create(other);
        // Writes the status straight into the row, so the letter case under test is certain to be
        // the one stored.
        exec("UPDATE invoices SET status = ? WHERE invoice_no = ?", {QString(status), QString("INV-%1-O").arg(n)});
        const std::optional<Invoice> shown = await(repo->invoiceForJob(QString::fromStdString(job)));
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->id, sentId);
        // The same question put to the query directly. The two answers must agree, or the job page
        // could show one invoice while the checks look at another.
        const std::optional<InvoicesTableData> checked =
            await(db->dao<InvoicesDao>().primaryInvoiceForJob(userId, QString::fromStdString(job)));
        ASSERT_TRUE(checked);
        EXPECT_EQ(checked->id, shown->id);
    }
}

TEST_F(InvoiceRepoFixture, LookUpsLeaveDeletedDocumentsOut) {
    state = ConnectivityState::offline;
    Json v = values("INV-0001", "sent");
    v["job_id"] = "job-1";
    const QString id = create(v);
    InvoicesDao& dao = db->dao<InvoicesDao>();
    EXPECT_TRUE(await(dao.findByNumber(userId, "INV-0001")));
    // The number exists, but under another owner, so the lookup has to filter by user as well.
    EXPECT_FALSE(await(dao.findByNumber("someone-else", "INV-0001")));
    // Only the deletion mark is set; the row itself stays. The lookups below must therefore filter
    // on the mark, not rely on the row being gone.
    exec("UPDATE invoices SET deleted_at = ? WHERE id = ?", {nowUtcIso(), id});
    EXPECT_FALSE(await(dao.findByNumber(userId, "INV-0001")));
    EXPECT_FALSE(await(repo->getInvoice(id)));
    EXPECT_FALSE(await(repo->invoiceForJob("job-1")));
}

TEST_F(InvoiceRepoFixture, OneDocumentsPaymentsAndHistoryAsTheSaleHistoryReadsThem) {
    const QString id = create(values("INV-0001", "sent"));
    // One payment of 10 in each status, plus a deleted confirmed one below. The list may return
    // only confirmed and pending, and the confirmed sum must be 10, not 20, because the deleted
    // payment does not count.
    const char* statuses[] = {"confirmed", "pending", "failed", "refunded"};
    for (const char* status : statuses)
        exec("INSERT INTO job_payments (id, user_id, job_id, invoice_id, amount, currency, method, status) "
             "VALUES (?, ?, '', ?, 10, 'GBP', 'CARD', ?)",
             {newId(), userId, id, QString::fromLatin1(status)});
    exec("INSERT INTO job_payments (id, user_id, job_id, invoice_id, amount, currency, method, status, deleted_at) "
         "VALUES (?, ?, '', ?, 10, 'GBP', 'CARD', 'confirmed', ?)",
         {newId(), userId, id, nowUtcIso()});
    QStringList open;
    for (const JobPaymentsTableData& p : await(db->dao<JobPaymentsDao>().paymentsOfInvoiceQuery(userId, id)))
        open << p.status;
    // Sorted because the order in which payments arrive is not what is being checked.
    open.sort();
    EXPECT_EQ(open, (QStringList{"confirmed", "pending"}));
    EXPECT_EQ(await(PaymentRepo(repoDeps()).confirmedPaidForInvoice(id)), 10);

    await(repo->addHistory(id, "note", QString("first")));
    // Moves the first entry well into the past, so that "newest first" does not hang on two writes
    // made moments apart having different stamps.
    exec("UPDATE invoice_history SET created_at = '2026-01-01T00:00:00.000Z'");
    await(repo->addHistory(id, "note", QString("second")));
    // Dated later than both entries, so it would come first if the query forgot to filter by user.
    exec("INSERT INTO invoice_history (id, invoice_id, user_id, type, created_at) VALUES "
         "('theirs', ?, 'someone-else', 'note', '2030-01-01T00:00:00.000Z')",
         {id});
    const std::vector<InvoiceHistoryTableData> entries =
        await(db->dao<InvoiceHistoryDao>().historyOfInvoice(userId, id));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].note, QString("second"));  // newest first
    EXPECT_EQ(entries[1].note, QString("first"));
}

TEST_F(InvoiceRepoFixture, TheBackendNumberCheckIgnoresTheDocumentItself) {
    const QString id = create(values("INV-0001", "sent"));
    EXPECT_TRUE(await(repo->isNumberTakenOnServer("INV-0001")));
    // With the document's own id passed in, its number does not count as taken, so a document can
    // be saved again under the number it has.
    EXPECT_FALSE(await(repo->isNumberTakenOnServer("INV-0001", id)));
    EXPECT_FALSE(await(repo->isNumberTakenOnServer("INV-0002")));
    // The number page keeps exact prefixes: "_" is a wildcard of the backend's pattern.
    create(values("INVX0002", "sent"));
    create(values("INV_0003", "sent"));
    // As a wildcard "_" would also match INV-0001 and INVX0002. Only the number that really begins
    // with "INV_" may come back.
    QStringList used = await(repo->usedNumbersOnServer("invoice", "INV_"));
    EXPECT_EQ(used, QStringList{"INV_0003"});
}

TEST_F(InvoiceRepoFixture, RefundEligibilityReadsTheReceiptAndTheJob) {
    state = ConnectivityState::offline;
    exec("INSERT INTO jobs (id, user_id, title, status, scheduled_date) VALUES ('job-done', ?, 'Door', 'DONE', "
         "'2026-01-01'), ('job-open', ?, 'Door', 'ACTIVE', '2026-01-01')",
         {userId, userId});
    Json withDoneJob = values("INV-0001", "paid");
    withDoneJob["job_id"] = "job-done";
    Json withOpenJob = values("INV-0002", "paid");
    withOpenJob["job_id"] = "job-open";
    Json withMissingJob = values("INV-0003", "paid");
    // No such job exists. The result is the same as for an open job: not completed, rather than an
    // error.
    withMissingJob["job_id"] = "job-gone";
    const QString converted = create(values("INV-0004", "paid"));
    Json receipt = values("RCP-0001", "cancelled", "receipt");
    // The receipt's notes hold the invoice's id, which marks the invoice as one converted from a
    // counter sale. The link counts even though the receipt is cancelled.
    receipt["internal_notes"] = converted.toStdString();
    create(receipt);
    JobRepo jobs(repoDeps());
    RefundFlow flow(repo.get(), &jobs);
    const std::pair<QString, RefundEligibility> cases[] = {
        {create(withDoneJob), RefundEligibility::job},
        {create(withOpenJob), RefundEligibility::jobNotCompleted},
        {create(withMissingJob), RefundEligibility::jobNotCompleted},
        {converted, RefundEligibility::posConverted},
        {create(values("INV-0005", "paid")), RefundEligibility::documentOnly},
    };
    for (const auto& [id, want] : cases) {
        SCOPED_TRACE(id.toStdString());
        EXPECT_EQ(await(flow.eligibilityOf(*await(repo->getInvoice(id)))), want);
    }
}

// ---------------------------------------------------------------------------
// History

TEST_F(InvoiceRepoFixture, HistoryOnEveryRoad) {
    const QString id = create(values("INV-0001", "sent"));
    struct Case {
        const char* name;
        ConnectivityState state;
        bool backendFails;
        bool synced;
    };
    const Case cases[] = {
        {"online", ConnectivityState::online, false, true},
        {"offline", ConnectivityState::offline, false, false},
        {"online, the backend refuses", ConnectivityState::online, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state = c.state;
        // Arms a failure for the next history request, so the device is online but the write is
        // turned down.
        if (c.backendFails) failNext("/rest/v1/invoice_history", 500, "XX000", "boom");
        LogCapture log;
        await(repo->addHistory(id, "status_change", std::nullopt, QString("sent"), QString("paid"),
                               Json{{"invoice_no", "INV-0001"}}));
        const InvoiceHistoryTableData row =
            InvoiceHistoryTable::mapAll(query("SELECT * FROM invoice_history ORDER BY rowid DESC LIMIT 1")).at(0);
        EXPECT_EQ(row.isSynced, c.synced);
        EXPECT_EQ(row.details, QString(R"({"invoice_no":"INV-0001"})"));
        // The test gives the user no display name, so the name comes from a translation key, which
        // the fixture's translator returns unchanged.
        EXPECT_EQ(row.userName, QString("common.app_user"));
        const std::vector<SyncQueueTableData> ops = queuedOn("invoice_history");
        if (c.synced) {
            EXPECT_TRUE(ops.empty());
            EXPECT_TRUE(serverRow("invoice_history", row.id));
        } else {
            ASSERT_EQ(ops.size(), 1u);
            EXPECT_EQ(ops[0].recordId, row.id);
            EXPECT_EQ(ops[0].userId, userId);
            // The local column holds the details as JSON text, while the queued payload must hold
            // them as an object.
            EXPECT_EQ(payloadOf(ops[0])["details"], (Json{{"invoice_no", "INV-0001"}}));
            // Offline no request is tried, so nothing is logged; the message belongs to the
            // refused request alone.
            EXPECT_EQ(log.count("[InvoiceRepo] Remote history insert failed, enqueuing: "), c.backendFails ? 1 : 0);
            state = ConnectivityState::online;
            // Besides proving that the entry arrives, this empties the queue, so the next round
            // can again expect exactly one operation.
            drain();
            EXPECT_TRUE(serverRow("invoice_history", row.id));
        }
    }
}

TEST(InvoiceHistoryValue, TextOfEachKindOfValue) {
    // Each input is a JSON value and the name of its field, since the same value reads differently
    // from field to field. Known words are translated in any letter case, unknown ones and
    // unreadable dates pass through as they are, and the text "null" counts as empty. A fractional
    // rate gets two decimals while a whole one stays "3".
    const std::pair<std::pair<const char*, const char*>, QString> cases[] = {
        {{"null", "notes"}, ""},
        {{R"("percent")", "discount_type"}, translate("invoices.discount_type_percentage")},
        {{R"("voucher")", "discount_type"}, "voucher"},
        {{R"("SENT")", "status"}, translate("invoices.status_sent")},
        {{"12.5", "tax_rate"}, "12.50"},
        {{"3", "tax_rate"}, "3"},
        {{"true", "flag"}, "true"},
        {{R"("null")", "notes"}, ""},
        {{R"("not a date")", "due_date"}, "not a date"},
        {{R"({"a":1})", "notes"}, R"({"a":1})"},
    };
    for (const auto& [input, want] : cases) {
        SCOPED_TRACE(input.first);
        EXPECT_EQ(formatInvoiceHistoryValue(Json::parse(input.first), input.second), want);
    }
    const InvoiceSettings s = *currentInvoiceSettings();
    // The expected texts come from the same formatting helpers, so the checks hold under any
    // currency settings and in any time zone.
    EXPECT_EQ(formatInvoiceHistoryValue(Json(12.5), "total"), s.formatMoney(12.5));
    EXPECT_EQ(formatInvoiceHistoryValue(Json("2026-03-14T09:00:00.000Z"), "invoice_date"),
              formatShortDate(*parseLocalDateTime("2026-03-14T09:00:00.000Z")));
}

// ---------------------------------------------------------------------------
// Delete

TEST_F(InvoiceRepoFixture, ACreditedInvoiceIsNotDeletedUntilItsCreditNoteIs) {
    const QString invoiceId = create(values("INV-0001", "paid"));
    Json cn = values("CN-0001", "paid", "credit_note");
    cn["credit_note_of"] = invoiceId.toStdString();
    const QString creditId = create(cn);
    await(repo->addHistory(invoiceId, "note", QString("called the client")));
    exec("INSERT INTO job_payments (id, user_id, job_id, invoice_id, amount, currency, method, status) "
         "VALUES ('p1', ?, '', ?, 120, 'GBP', 'CASH', 'confirmed')",
         {userId, invoiceId});
    // Direct SQL does not sync, so the payment is placed on the backend separately. Otherwise the
    // check that it is gone after the drain would pass without proving anything.
    serverInsert("job_payments", Json{{"id", "p1"},
                                      {"user_id", userId.toStdString()},
                                      {"job_id", ""},
                                      {"invoice_id", invoiceId.toStdString()},
                                      {"amount", 120},
                                      {"currency", "GBP"},
                                      {"method", "CASH"},
                                      {"status", "confirmed"}});
    state = ConnectivityState::offline;
    // Caught by type, because the exception also names the credit note that stands in the way.
    try {
        await(repo->deleteInvoice(invoiceId, true));
        FAIL() << "deleted a credited invoice";
    } catch (const InvoiceHasCreditNoteException& e) {
        EXPECT_EQ(e.creditNoteNo(), "CN-0001");
    }
    // The refusal must come before anything is written: the invoice, its payment and the queue are
    // all as they were.
    EXPECT_FALSE(stored(invoiceId).deletedAt);
    EXPECT_EQ(query("SELECT COUNT(*) FROM job_payments").at(0, 0).toInteger(), 1);
    EXPECT_TRUE(queue().empty());

    await(repo->deleteInvoice(creditId));
    await(repo->deleteInvoice(invoiceId));
    EXPECT_TRUE(stored(invoiceId).deletedAt);
    EXPECT_FALSE(stored(invoiceId).isSynced);
    // The payment rows are really removed on this device, while the invoice row stays and only
    // carries a deletion date.
    EXPECT_EQ(query("SELECT COUNT(*) FROM job_payments").at(0, 0).toInteger(), 0);
    const std::vector<SyncQueueTableData> deletes = queuedOn("invoices");
    ASSERT_EQ(deletes.size(), 2u);
    // The second delete is the invoice's, after the credit note's. Its payload lists the dependent
    // tables and the column linking them, which the drain uses to clear those rows on the backend
    // as well.
    EXPECT_EQ(payloadOf(deletes[1]),
              Json::parse(R"({"history_cleanup": [{"table": "invoice_history", "column": "invoice_id"},
                                                   {"table": "job_payments", "column": "invoice_id"}]})"));
    EXPECT_FALSE(await(repo->getInvoice(invoiceId)));

    state = ConnectivityState::online;
    drain();
    EXPECT_FALSE(serverRow("invoices", invoiceId));
    EXPECT_FALSE(serverRow("invoices", creditId));
    EXPECT_TRUE(serverRows("invoice_history").empty());
    EXPECT_TRUE(serverRows("job_payments").empty());
}

// A delete is queued for the next sync round rather than pushed at once; that round sends it.
TEST_F(InvoiceRepoFixture, ADeleteWaitsForTheNextSyncRound) {
    const QString id = create(values("INV-0700", "sent"));
    ASSERT_TRUE(serverRow(QStringLiteral("invoices"), id));
    await(repo->deleteInvoice(id));
    // Lets pending events run first. Without this, a push that was merely slow to start would go
    // unnoticed by the checks below.
    synctest::pumpEvents(20);
    const QString queued = QStringLiteral("SELECT COUNT(*) FROM sync_queue WHERE table_name = 'invoices' AND "
                                          "operation = 'DELETE' AND record_id = ?");
    EXPECT_EQ(query(queued, {id}).at(0, 0).toInteger(), 1);
    EXPECT_TRUE(serverRow(QStringLiteral("invoices"), id)) << "pushed before the next round";
    drain();
    EXPECT_EQ(query(queued, {id}).at(0, 0).toInteger(), 0);
    EXPECT_FALSE(serverRow(QStringLiteral("invoices"), id));
}

// Deleting a counter sale undoes its effect on stock: a sale puts its pieces back, a refund takes
// out what it had restocked. Documents that moved no stock must leave it alone.
TEST_F(InvoiceRepoFixture, ACounterSaleDeleteMovesItsStockBack) {
    state = ConnectivityState::offline;
    struct Case {
        const char* name;
        const char* type;
        const char* status;
        double total;
        const char* internalNotes;
        double lineQuantity;
        // Item id to the number of pieces a refund put back on the shelf; empty for the sales.
        QMap<QString, qint64> restock;
        bool restoreStock;
        qint64 stockBefore;
        qint64 stockAfter;
        const char* noteKey;  // "" = no stock history
    };
    // A quantity of 2.5 is rounded to 3, so a stock of 4 becomes 7. The refund had put back 5 but
    // only 3 are left, so it stops at 0 instead of going negative. With nothing in stock nothing
    // moves, and then no stock history is written either.
    const Case cases[] = {
        {"paid receipt", "receipt", "paid", 30, "", 3, {}, true, 4, 7, "pos.stock_restored_delete"},
        {"quantity rounded", "receipt", "paid", 25, "", 2.5, {}, true, 4, 7, "pos.stock_restored_delete"},
        {"counter invoice", "invoice", "sent", 10, "__pos__", 1, {}, true, 4, 5, "pos.stock_restored_delete"},
        {"cancelled sale", "receipt", "cancelled", 30, "", 3, {}, true, 4, 4, ""},
        {"pending sale never took stock", "receipt", "pending", 30, "", 3, {}, true, 4, 4, ""},
        {"not asked to restore", "receipt", "paid", 30, "", 3, {}, false, 4, 4, ""},
        {"an ordinary invoice", "invoice", "paid", 30, "", 3, {}, true, 4, 4, ""},
        {"a refund takes out at most the stock",
         "receipt",
         "paid",
         -50,
         "",
         -5,
         {{"item", 5}},
         true,
         3,
         0,
         "pos.stock_rededucted_delete"},
        {"a refund of an empty stock", "receipt", "paid", -50, "", -5, {{"item", 5}}, true, 0, 0, ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both tables are emptied in each round, so the item can be inserted again under the same
        // id and the history count covers this case alone.
        exec("DELETE FROM inventory");
        exec("DELETE FROM inventory_history");
        exec("INSERT INTO inventory (id, user_id, name, quantity, cost_price, updated_at) VALUES "
             "('item', ?, 'Cylinder', ?, 4.5, '2026-01-01T00:00:00.000Z')",
             {userId, c.stockBefore});
        Json v = values(QStringLiteral("POS-%1").arg(++n), c.status, c.type);
        v["total"] = c.total;
        v["internal_notes"] = c.internalNotes;
        // Only the first line refers to a stock item. The free line and the line without an id
        // must be passed over without stopping the delete.
        v["line_items"] = Json::array({Json{{"id", "item"}, {"description", "Cylinder"}, {"quantity", c.lineQuantity}},
                                       Json{{"id", "pos_free_1"}, {"description", "Labour"}, {"quantity", 1}},
                                       Json{{"id", ""}, {"quantity", 2}}});
        Json restock = Json::object();
        for (auto it = c.restock.cbegin(); it != c.restock.cend(); ++it) restock[it.key().toStdString()] = *it;
        v["refund_restock"] = restock;
        const QString id = create(v);
        await(repo->deleteInvoice(id, c.restoreStock));
        EXPECT_TRUE(stored(id).deletedAt);
        EXPECT_EQ(query("SELECT quantity FROM inventory WHERE id = 'item'").at(0, 0).toInteger(), c.stockAfter);
        const SqlResult history = query("SELECT note FROM inventory_history");
        if (*c.noteKey) {
            ASSERT_EQ(history.rowCount(), 1);
            // The note is stored as a translation key with its arguments, not as finished text, so
            // it can be shown in whatever language is in use.
            const Json note = Json::parse(history.at(0, 0).toText().toStdString());
            EXPECT_EQ(note["key"], c.noteKey);
            EXPECT_EQ(note["args"], Json::array({QStringLiteral("POS-%1").arg(n).toStdString()}));
        } else {
            EXPECT_EQ(history.rowCount(), 0);
        }
    }
}

// The credit note belongs to a receipt, so it counts as a refund of a counter sale. It had put 2
// pieces back, and deleting it takes them out again: 10 becomes 8.
TEST_F(InvoiceRepoFixture, TheCreditNoteOfACounterReceiptTakesItsRefundBackOut) {
    state = ConnectivityState::offline;
    exec("INSERT INTO inventory (id, user_id, name, quantity, cost_price) VALUES ('item', ?, 'Key', 10, 1)", {userId});
    const QString receipt = create(values("RCP-0001", "paid", "receipt"));
    Json cn = values("CN-0001", "paid", "credit_note");
    cn["credit_note_of"] = receipt.toStdString();
    cn["total"] = -20.0;
    cn["refund_restock"] = Json{{"item", 2}};
    const QString credit = create(cn);
    await(repo->deleteInvoice(credit, true));
    EXPECT_EQ(query("SELECT quantity FROM inventory WHERE id = 'item'").at(0, 0).toInteger(), 8);
}

// ---------------------------------------------------------------------------
// Numbers

TEST_F(InvoiceRepoFixture, NumbersTheIndexStillHoldsAreNotHandedOutAgain) {
    state = ConnectivityState::offline;
    create(values("INV-0003"));
    const QString deleted = create(values("INV-0009"));
    exec("UPDATE invoices SET deleted_at = ? WHERE id = ?", {nowUtcIso(), deleted});
    create(values("INV-0010", "sent", "receipt"));  // another kind under the same prefix
    create(values("RCP-0150", "paid", "receipt"));  // another series: no clash possible
    create(values("INV-0500-B", "sent", "quote"));  // not of the series' form
    // The highest number in the way is 10, held by a receipt under the same prefix, so 11 comes
    // next. The deleted INV-0009 still blocks its number, whereas 150 and 500 belong to other
    // forms and do not count.
    EXPECT_EQ(await(repo->nextNumber("invoice")), 11);
    const QString next = await(repo->allocateNumber("invoice"));
    EXPECT_EQ(next, "INV-0011");
    // The number handed out must also be accepted by the database, or the allocation would be of
    // no use.
    EXPECT_EQ(failureOf(repo->createInvoice(values(next))), "");
    QStringList used = await(repo->usedNumbersLocally("invoice"));
    used.sort();
    // This list is narrower than the allocation: live documents of the one kind, so neither the
    // deleted 9 nor the receipt's 10 appears.
    EXPECT_EQ(used, (QStringList{"INV-0003", "INV-0011"}));

    InvoiceSettings s = SettingsService::instance().invoiceSettings();
    s.invoiceSuffix = "-A1";
    s.creditNotePrefix = "C-";
    useSettings(s);
    create(values("INV-0005-A1"));
    // The count runs on from INV-0011 despite the new suffix. Looking only at numbers that end in
    // "-A1" would have given 6.
    EXPECT_EQ(await(repo->allocateNumber("invoice")), "INV-0012-A1");
    create(values("C-0004", "paid", "credit_note"));
    EXPECT_EQ(await(repo->allocateNumber("credit_note")), "C-0005");
}

TEST_F(InvoiceRepoFixture, AnAllocationThatCannotReadGivesTheFallbackNumber) {
    // With the table gone, reading the used numbers fails. The caller must still get a number, in
    // a form of its own, and the cause goes to the log.
    exec("DROP TABLE invoices");
    LogCapture log;
    const QString number = await(repo->allocateNumber("receipt", QString("receipt_cash")));
    EXPECT_TRUE(QRegularExpression("^RCP-\\d{8}-\\d{1,4}$").match(number).hasMatch()) << number.toStdString();
    EXPECT_EQ(log.count("[InvoiceRepo] number allocation fell back: "), 1);
}

TEST_F(InvoiceRepoFixture, CounterNumbersTakeTheCashSeriesOnlyForCashWhileItIsOn) {
    PosSale sale(repoDeps(), repo.get());
    // The separate series is off, so even a cash receipt takes the ordinary receipt prefix.
    EXPECT_EQ(await(sale.nextDocumentNumber("receipt", "cash")), "RCP-0001");
    InvoiceSettings s = SettingsService::instance().invoiceSettings();
    s.receiptCashSeparateSeries = true;
    useSettings(s);
    EXPECT_EQ(await(sale.nextDocumentNumber("receipt", "cash")), "POS-0001");
    // Still number 1, because asking for a number stores nothing. Once the switch is on, cash
    // receipts alone take the other series; card receipts and cash invoices keep theirs.
    EXPECT_EQ(await(sale.nextDocumentNumber("receipt", "CARD")), "RCP-0001");
    EXPECT_EQ(await(sale.nextDocumentNumber("invoice", "CASH")), "INV-0001");
}

// ---------------------------------------------------------------------------
// Pending counter sales

TEST_F(InvoiceRepoFixture, APendingSaleSettlesWithinHalfAUnit) {
    state = ConnectivityState::offline;
    struct Case {
        const char* name;
        double confirmed;
        double tip;
        const char* status;
        int ledgerLogs;
    };
    // The total is 10 with two decimals, so half a unit is 0.005. A payment of 9.996 is 0.004
    // short and still pays the sale, while 9.99 is 0.01 short and does not. The tip is taken off
    // first: 10.5 less 1.0 leaves 9.5.
    const Case cases[] = {
        {"covered within half a unit", 9.996, 0, "paid", 0},
        {"a cent short", 9.99, 0, "sent", 1},
        {"a tip does not pay the sale", 10.5, 1.0, "sent", 1},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec("DELETE FROM inventory");
        exec("INSERT INTO inventory (id, user_id, name, quantity, cost_price) VALUES ('item', ?, 'Key', 5, 1)",
             {userId});
        Json v = values(QStringLiteral("POS-%1").arg(++n), "pending", "receipt");
        v["total"] = 10.0;
        // A quantity of 1.6 is rounded to 2, which is why the stock of 5 is expected at 3 below.
        v["line_items"] = Json::array({Json{{"id", "item"}, {"quantity", 1.6}}});
        const QString id = create(v);
        exec("INSERT INTO job_payments (id, user_id, job_id, invoice_id, amount, tip_amount, currency, method, "
             "status) VALUES (?, ?, '', ?, ?, ?, 'GBP', 'CARD', 'confirmed')",
             {newId(), userId, id, c.confirmed, c.tip});
        InventoryRepo stock(repoDeps());
        stock.setSyncEngine(&engine());
        PosSale sale(repoDeps(), repo.get(), &stock);
        LogCapture log;
        EXPECT_TRUE(await(sale.closePendingSale(id)));
        EXPECT_EQ(stored(id).status, c.status);
        EXPECT_EQ(stored(id).paidDate.has_value(), QString(c.status) == "paid");
        EXPECT_EQ(log.count("[POS] kurtarma: defter "), c.ledgerLogs);
        // The goods leave the stock in all three cases, also when the payment falls short and the
        // document ends as sent.
        EXPECT_EQ(query("SELECT quantity FROM inventory WHERE id = 'item'").at(0, 0).toInteger(), 3);
        const SqlResult history =
            query("SELECT old_status, new_status FROM invoice_history WHERE invoice_id = ?", {id});
        ASSERT_EQ(history.rowCount(), 1);
        EXPECT_EQ(history.at(0, 0).toText(), "pending");
        EXPECT_EQ(history.at(0, 1).toText(), c.status);
        // Settled once: a second call finds no pending sale.
        EXPECT_FALSE(await(sale.closePendingSale(id)));
    }
}

TEST_F(InvoiceRepoFixture, TakingStockOutSkipsWhatItCannotMoveAndNotesARefusal) {
    state = ConnectivityState::offline;
    exec("INSERT INTO inventory (id, user_id, name, quantity, cost_price) VALUES ('a', ?, 'A', 5, 1), "
         "('b', ?, 'B', 1, 1)",
         {userId, userId});
    Json v = values("POS-1", "paid", "receipt");
    // Four lines for four outcomes: "a" can move, "b" asks for 2 where only 1 is in stock, "gone"
    // has no stock row, and 0.4 rounds to nothing.
    v["line_items"] = Json::array({Json{{"id", "a"}, {"quantity", 3}}, Json{{"id", "b"}, {"quantity", 2}},
                                   Json{{"id", "gone"}, {"quantity", 1}}, Json{{"id", "a"}, {"quantity", 0.4}}});
    const QString id = create(v);
    InventoryRepo stock(repoDeps());
    stock.setSyncEngine(&engine());
    PosSale sale(repoDeps(), repo.get(), &stock);
    LogCapture log;
    // Restoring a sale of which 1 of "a" is still out: 2 more go.
    await(sale.takeStockOut(InvoiceRepo::fromRow(stored(id)), {{"a", 1}}));
    EXPECT_EQ(query("SELECT quantity FROM inventory WHERE id = 'a'").at(0, 0).toInteger(), 3);
    // The removal of "b" is refused as a whole; the single piece in stock is not taken as a
    // partial delivery.
    EXPECT_EQ(query("SELECT quantity FROM inventory WHERE id = 'b'").at(0, 0).toInteger(), 1);
    EXPECT_EQ(log.count("[PosSaleService] stok düşülemedi (b): "), 1);
    const SqlResult notes = query("SELECT note, details FROM invoice_history WHERE invoice_id = ?", {id});
    // Only the refusal of "b" leaves a note. The unknown item and the rounded-off quantity are
    // skipped without one.
    ASSERT_EQ(notes.rowCount(), 1);
    EXPECT_EQ(notes.at(0, 0).toText(), "stock_deduct_failed");
    EXPECT_EQ(notes.at(0, 1).toText(), R"({"item_id":"b"})");
}

// ---------------------------------------------------------------------------
// Overdue marking

// Notifications as the desktop would show them: the id of each one.
class RecordingNotifications : public NotificationClient {
public:
    QCoro::Task<void> initialize(QString, std::function<void(std::optional<QString>)>) override { co_return; }
    // Keeps just the id, which is enough to tell which notification was shown and how often.
    QCoro::Task<void> show(int id, QString, QString, QString) override {
        shown << id;
        co_return;
    }
    QCoro::Task<void> cancel(int) override { co_return; }
    QList<int> shown;
};

// The user's switch for invoice notifications.
class InvoiceSwitch : public NotificationPreferenceSource {
public:
    explicit InvoiceSwitch(bool on) : on_(on) {}
    bool masterEnabled() override { return true; }
    std::optional<QString> currentUserId() override { return QStringLiteral("someone"); }
    bool isOnline() override { return false; }
    // Gives the constructor's answer for whatever user and key are asked, so the switch is decided
    // by the test alone.
    QCoro::Task<std::optional<LocalPreferenceRow>> readLocal(QString, QString) override {
        co_return LocalPreferenceRow{on_, true};
    }
    QCoro::Task<std::optional<bool>> readRemote(QString, QString) override { co_return std::nullopt; }

private:
    bool on_;
};

class OverdueTest : public InvoiceRepoFixture {
protected:
    // A document due at `due`, made online (so it is on the backend too).
    QString document(const QString& number, const QString& status, const QString& kind, const Instant& due) {
        Json v = values(number, status, kind);
        v["due_date"] = toUtcIso(due).toStdString();
        return create(v);
    }
    Instant yesterday() const { return Clock::now().addSeconds(-86400); }
    // Midnight in local time. As a moment it already lies in the past, but it still belongs to
    // today, which makes it the edge case for the overdue rule.
    Instant todayAtMidnight() const {
        const QDate d = Clock::now().date();
        return Instant::local(d.year(), d.month(), d.day());
    }
};

TEST_F(OverdueTest, OnlySentInvoicesDueOnAnEarlierDayAreMarkedOnline) {
    // The one document that meets the whole rule; each of the others breaks it in a single point:
    // the day, the kind, the status or the deletion.
    const QString due = document("INV-1", "sent", "invoice", yesterday());
    const QString today = document("INV-2", "sent", "invoice", todayAtMidnight());
    const QString quote = document("QUO-1", "sent", "quote", yesterday());
    const QString draft = document("INV-3", "draft", "invoice", yesterday());
    const QString paid = document("INV-4", "paid", "invoice", yesterday());
    const QString gone = document("INV-5", "sent", "invoice", yesterday());
    exec("UPDATE invoices SET deleted_at = ? WHERE id = ?", {nowUtcIso(), gone});

    EXPECT_EQ(await(repo->markOverdueInvoices()), 1);
    // The key holds the number, so each invoice has a notification of its own. The part after the
    // bar is the client's name, added by the fixture's recorder.
    EXPECT_EQ(notified, QStringList{"invoice_overdue:INV-1|Ann Lee"});
    const InvoicesTableData marked = stored(due);
    EXPECT_EQ(marked.status, "overdue");
    EXPECT_TRUE(marked.isSynced);
    EXPECT_EQ((*serverRow("invoices", due))["status"], "overdue");
    // The backend's own stamp: the next edit is not refused as stale.
    EXPECT_EQ(parseUtcDateTime((*serverRow("invoices", due))["updated_at"]), parseUtcDateTime(marked.updatedAt));
    for (const QString& id : {today, quote, draft, paid, gone}) EXPECT_NE(stored(id).status, "overdue");
    EXPECT_EQ((*serverRow("invoices", quote))["status"], "sent");
    // Online the change reaches the backend directly, so nothing may be left waiting in the queue.
    EXPECT_TRUE(queuedOn("invoices").empty());

    // Marked once: the next run finds nothing and notifies nobody.
    EXPECT_EQ(await(repo->markOverdueInvoices()), 0);
    EXPECT_EQ(notified.size(), 1);
    await(repo->updateInvoice(due, Json{{"notes", "reminded by phone"}}));
    EXPECT_TRUE(queuedOn("invoices").empty());
    EXPECT_EQ((*serverRow("invoices", due))["notes"], "reminded by phone");
}

TEST_F(OverdueTest, OfflineOrWhenTheBulkUpdateFailsEachRowIsQueued) {
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "bulk update fails" : "offline");
        // Empties the queue, so the count of two below covers this round only.
        exec("DELETE FROM sync_queue");
        const QString a = document(fails ? "F-1" : "O-1", "sent", "invoice", yesterday());
        const QString b = document(fails ? "F-2" : "O-2", "sent", "invoice", yesterday().addSeconds(-86400 * 30));
        // Set only after both documents exist, since creating them needs a working connection. The
        // failure is limited to PATCH, the kind of request the bulk update makes.
        if (fails)
            failNext("/rest/v1/invoices", 500, "XX000", "boom", "PATCH");
        else
            state = ConnectivityState::offline;
        // A column left empty stays empty; every other column keeps its stored value.
        exec("UPDATE invoices SET notes = NULL, paid_date = NULL, local_updated_at = '2026-01-02T03:04:05.000Z' "
             "WHERE id = ?",
             {a});
        const InvoicesTableData before = stored(a);
        LogCapture log;
        EXPECT_EQ(await(repo->markOverdueInvoices()), 2);
        EXPECT_EQ(log.count("[InvoiceRepo] markOverdueInvoices remote bulk update failed, enqueuing per-row: "),
                  fails ? 1 : 0);
        for (const QString& id : {a, b}) {
            const InvoicesTableData row = stored(id);
            EXPECT_EQ(row.status, "overdue");
            EXPECT_FALSE(row.isSynced);
        }
        // Starts from the row as it was and changes just the three columns that marking may touch.
        // Comparing whole rows then catches any other column that was overwritten, including the
        // empty ones.
        InvoicesTableData expected = before;
        expected.status = QStringLiteral("overdue");
        expected.updatedAt = stored(a).updatedAt;
        expected.isSynced = false;
        EXPECT_EQ(stored(a), expected);
        const std::vector<SyncQueueTableData> ops = queuedOn("invoices");
        ASSERT_EQ(ops.size(), 2u);
        for (const SyncQueueTableData& op : ops) {
            EXPECT_EQ(op.operation, "UPDATE");
            // The payload carries only the status and the stamp, so sending it later cannot
            // overwrite other columns on the backend with old values.
            EXPECT_EQ(payloadOf(op),
                      (Json{{"status", "overdue"}, {"updated_at", stored(op.recordId).updatedAt->toStdString()}}));
        }
        state = ConnectivityState::online;
        drain();
        EXPECT_EQ((*serverRow("invoices", a))["status"], "overdue");
    }
}

// Replaces the fixture's recorder with the real notification center over a recording desktop. The
// user's switch decides what is shown, but must have no say in whether an invoice is marked.
TEST_F(OverdueTest, WithNotificationsOffInvoicesAreStillMarked) {
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on ? "notifications on" : "notifications off");
        RecordingNotifications desktop;
        LocalHandler handler(&desktop);
        await(handler.init());
        InvoiceSwitch invoiceSwitch(on);
        ReminderTimers reminders(nullptr, &handler);
        NotificationCenter center(&handler, &invoiceSwitch, &reminders);
        // The notifier refers to this round's center, which ends with the round, so it has to be
        // set anew each time.
        repo->setOverdueNotifier({[]() -> QCoro::Task<void> { co_return; },
                                  [&center](NotificationType type, QString key, NotificationArgs args) {
                                      return center.notifyIfEnabled(type, key, args);
                                  }});
        const QString number = on ? QStringLiteral("N-1") : QStringLiteral("N-2");
        const QString id = document(number, "sent", "invoice", yesterday());
        EXPECT_EQ(await(repo->markOverdueInvoices()), 1);
        EXPECT_EQ(stored(id).status, "overdue");
        // The shown id is derived from the same key the repository passes on, so the expected
        // value is computed, not written out.
        EXPECT_EQ(desktop.shown, on ? QList<int>{notificationIdFor("invoice_overdue:" + number)} : QList<int>{});
    }
}

TEST_F(OverdueTest, NobodySignedInMarksNothing) {
    // Created while still signed in, so a matching invoice does exist and the 0 below is due to
    // the sign-out alone.
    document("INV-1", "sent", "invoice", yesterday());
    await(client->signOut());
    EXPECT_EQ(await(repo->markOverdueInvoices()), 0);
    EXPECT_EQ(query("SELECT COUNT(*) FROM invoices WHERE status = 'overdue'").at(0, 0).toInteger(), 0);
}

}  // namespace
}  // namespace qw
