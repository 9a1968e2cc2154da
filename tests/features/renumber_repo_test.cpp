// Renumbering a document whose number the backend refused: the numbering
// rules, the plan, both ways of renumbering, the immediate upload, and two
// devices of one user that gave the same number offline.
#include "core/translations.h"
#include "data/queries/invoices_dao.h"
#include "features/invoices/invoice_renumber.h"
#include "features/invoices/invoice_repo.h"
#include "features/invoices/renumber_sheet.h"
#include "sync/initial_sync.h"
#include "sync/sync_fixture.h"
#include "sync/sync_values.h"
#include "ui/app_button.h"
#include "ui/bottom_sheet.h"
#include "ui/toast.h"
#include "ui/toast_card.h"
#include "ui/ui_test_support.h"

#include <QUuid>
#include <map>

namespace qw {
namespace {

using synctest::await;
using synctest::waitUntil;

// ---------------------------------------------------------------------------
// Numbering rules

TEST(RenumberNumbering, NextNumberAfterUsedNumbers) {
    struct Case {
        const char* name;
        QStringList numbers;
        QString prefix;
        qint64 configured;
        qint64 expected;
    };
    // The result is the larger of the configured number and the highest used number plus one. With
    // 3, 9 and 4 used and 1 configured it is 10; with 3 used and 20 configured it stays 20.
    const std::vector<Case> cases = {
        {"nothing used: the configured number", {}, "INV-", 7, 7},
        {"one above the highest", {"INV-0003", "INV-0009", "INV-0004"}, "INV-", 1, 10},
        {"configured number is a floor", {"INV-0003"}, "INV-", 20, 20},
        {"other prefixes are ignored", {"CN-0050", "INV-0002"}, "INV-", 1, 3},
        {"voided counter-sale numbers are skipped", {"C-INV-0099", "INV-0002"}, "INV-", 1, 3},
        {"the last run of digits counts", {"INV-2026-0012"}, "INV-2026-", 1, 13},
        {"digits in a suffix are read instead", {"INV-0004-B7"}, "INV-", 1, 8},
        {"numbers without digits are skipped", {"INV-X"}, "INV-", 1, 1},
        {"an empty prefix lets every number through", {"A-5", "B-9"}, "", 1, 10},
        {"an unreadably long run counts as zero", {"INV-99999999999999999999999"}, "INV-", 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(numbering::nextNumberAfter(c.numbers, c.prefix, c.configured), c.expected);
    }
}

TEST(RenumberNumbering, FormatsEachSeries) {
    // Each series differs in one respect: the invoice has a suffix, the credit note a yearly
    // format, the receipt a monthly format with padding 3, and the cash receipt a prefix of blanks
    // only. Fields not set here keep their defaults.
    InvoiceSettings s;
    s.invoicePrefix = "INV-";
    s.invoiceNumberPadding = 4;
    s.creditNotePrefix = "CN-";
    s.creditNoteNumberFormat = "yearly";
    s.receiptPrefix = "RCP-";
    s.receiptNumberFormat = "monthly";
    s.receiptNumberPadding = 3;
    s.cashReceiptPrefix = "  ";
    s.invoiceSuffix = "/A";
    // A fixed day keeps the dated prefixes predictable: yearly gives 2026- and monthly gives
    // 202603-.
    const QDate day(2026, 3, 14);
    struct Case {
        QString kind;
        qint64 n;
        QString expected;
        QString prefix;
    };
    // The suffix shows up in the invoice and quote rows only. The cash receipt's blank prefix
    // becomes POS-, and its number 2 is padded to 002 by the receipt padding of 3.
    const std::vector<Case> cases = {
        {"invoice", 12, "INV-0012/A", "INV-"},          {"quote", 5, "INV-0005/A", "INV-"},  // no series of its own
        {"credit_note", 3, "CN-2026-0003", "CN-2026-"}, {"receipt", 7, "RCP-202603-007", "RCP-202603-"},
        {"receipt_cash", 2, "POS-002", "POS-"},       // blank prefix, shared padding, always sequential
        {"invoice", 123456, "INV-123456/A", "INV-"},  // longer than the padding is not cut
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind.toStdString());
        const InvoiceSettings with = s.withNextNumber(c.kind, c.n);
        EXPECT_EQ(with.formatNextNumber(c.kind, day), c.expected);
        // The prefix includes the date part but neither digits nor suffix, which is the form
        // nextNumberAfter matches used numbers against. The second value is the counter that was
        // set on the copy.
        EXPECT_EQ(numbering::currentNumberPrefix(with, c.kind, std::nullopt, day).first, c.prefix);
        EXPECT_EQ(numbering::currentNumberPrefix(with, c.kind, std::nullopt, day).second, c.n);
    }
    // The copy is for formatting only.
    EXPECT_EQ(s.nextInvoiceNumber, 1);
}

// ---------------------------------------------------------------------------
// Over the stand-in backend

Json invoicePayload(const QString& id, const QString& userId, const QString& number, const QString& jobId = {}) {
    // Used both for rows put straight on the backend and for the queued INSERT of createOffline.
    // Its dates, client and total match the local row written there, so an uploaded document and
    // its local row agree.
    Json p = Json::object();
    p["id"] = id.toStdString();
    p["user_id"] = userId.toStdString();
    p["invoice_no"] = number.toStdString();
    p["invoice_date"] = "2026-03-14T09:00:00.000Z";
    p["due_date"] = "2026-03-28T09:00:00.000Z";
    p["status"] = "draft";
    p["document_type"] = "invoice";
    p["client_name"] = "Hartley Locks";
    p["total"] = 180.5;
    p["line_items"] = Json::array();
    p["created_at"] = "2026-03-14T09:00:00.000Z";
    // Without a job the key is left out altogether, matching the NULL that createOffline stores
    // locally, so an empty string is never mistaken for a job id.
    if (!jobId.isEmpty()) p["job_id"] = jobId.toStdString();
    return p;
}

// Fresh ids keep documents apart across loop rounds and between the two devices, which share one
// backend.
QString newId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

class RenumberRepoTest : public synctest::SyncFixture {
protected:
    // The base class goes first because the repo is built from its database, client and engine.
    void SetUp() override {
        SyncFixture::SetUp();
        repo = std::make_unique<InvoiceRepo>(repoDeps(db.get()));
        repo->setSyncEngine(&engine());
    }
    void TearDown() override {
        // The repo was given raw pointers to the fixture's client and database, so it has to go
        // before the base class tears those down.
        repo.reset();
        SyncFixture::TearDown();
    }

    // The database is a parameter so that a second repo can be built over another device's
    // database while sharing this client.
    FeatureRepo::Deps repoDeps(AppDatabase* database) {
        FeatureRepo::Deps d;
        d.client = client.get();
        d.database = database;
        // Texts come back as their own keys, which keeps the repo independent of a loaded
        // language.
        d.translate = [](const QString& k) { return k; };
        return d;
    }

    // A document made on a device while offline: the local row and its queued INSERT.
    static void createOffline(AppDatabase& database, const QString& userId, const QString& id, const QString& number,
                              const QString& jobId = {}) {
        // Written directly to the table, so nothing is queued by this statement. The row starts
        // unsynced and with a PDF path, which gives renumbering something to clear.
        database.executeBlocking(
            "INSERT INTO invoices (id, user_id, invoice_no, job_id, invoice_date, due_date, status, document_type, "
            "client_name, total, created_at, updated_at, is_synced, local_pdf_path) "
            "VALUES (?, ?, ?, ?, '2026-03-14T09:00:00.000Z', '2026-03-28T09:00:00.000Z', 'draft', 'invoice', "
            "'Hartley Locks', 180.5, '2026-03-14T09:00:00.000Z', '2026-03-14T09:00:00.000Z', 0, '/tmp/old.pdf')",
            {id, userId, number, jobId.isEmpty() ? SqlValue() : SqlValue(jobId)});
        // The payload carries the same number as the row. Renumbering has to change both, or the
        // upload would send the old number again.
        database.insertBlocking(
            "INSERT INTO sync_queue (user_id, table_name, record_id, operation, payload, op_id, priority, "
            "retry_count, created_at) VALUES (?, 'invoices', ?, 'INSERT', ?, ?, 5, 0, ?)",
            {userId, id, QString::fromStdString(invoicePayload(id, userId, number, jobId).dump()), newId(),
             nowUtcIso()});
    }

    QString localNumber(AppDatabase& database, const QString& id) {
        const SqlResult r = database.selectBlocking("SELECT invoice_no FROM invoices WHERE id = ?", {id});
        // An empty string stands for a row that is not there.
        return r.rowCount() ? r.at(0, 0).toText() : QString();
    }
    QString serverNumber(const QString& id) {
        // Gives an empty string both for a missing row and for a row without a number, so tests
        // that need to prove absence ask serverRow directly.
        const auto row = serverRow("invoices", id);
        return row ? QString::fromStdString(row->value("invoice_no", std::string())) : QString();
    }
    void serverInvoice(const QString& id, const QString& number, const QString& jobId = {}) {
        // Goes to the backend alone. This device has no row for it until it pulls or a test
        // inserts one.
        serverInsert("invoices", invoicePayload(id, userId, number, jobId));
    }
    // The first queued operation of a record.
    std::optional<SyncQueueTableData> opOf(const QString& id) {
        for (const SyncQueueTableData& r : queue())
            if (r.recordId == id) return r;
        return std::nullopt;
    }
    void failInvoicePatch(const QString& code, const QString& message, int times = 1) {
        // Each pass arms one fault, so times is the number of refused requests. Only PATCH is hit,
        // which leaves reads and INSERT uploads working. The unique-violation code 23505 is
        // answered with 409, other codes with 400.
        for (int i = 0; i < times; ++i)
            failNext("/rest/v1/invoices", code == "23505" ? 409 : 400, code, message, "PATCH");
    }

    std::unique_ptr<InvoiceRepo> repo;
};

TEST_F(RenumberRepoTest, PlanReadsTheOtherHolderAndTheNextFreeNumberFromTheBackend) {
    const QString mine = newId(), other = newId();
    createOffline(*db, userId, mine, "INV-0004");
    serverInvoice(other, "INV-0004");
    serverInvoice(newId(), "INV-0011");  // only on the backend: the proposal must pass it
    // This device knows of INV-0004 only and would arrive at INV-0005. The backend's INV-0011
    // lifts the proposal to INV-0012.
    const std::optional<RenumberPlan> plan = await(repo->buildRenumberPlan(mine));
    ASSERT_TRUE(plan);
    EXPECT_TRUE(plan->serverConfirmed);
    EXPECT_EQ(plan->clashingNumber, "INV-0004");
    EXPECT_EQ(plan->proposedNumber, "INV-0012");
    EXPECT_EQ(plan->otherId, other);
    // The stamp is kept in the plan so that applyRenumber can tell whether the other document
    // changed after the question was asked.
    EXPECT_TRUE(plan->otherUpdatedAt.has_value());
    EXPECT_EQ(plan->thisSummary["id"], mine.toStdString());
    EXPECT_EQ(plan->otherSummary["client_name"], "Hartley Locks");
    EXPECT_EQ(plan->jobId, "");
}

TEST_F(RenumberRepoTest, PlanWithoutClashOnTheBackendRetriesTheUpload) {
    const QString mine = newId();
    createOffline(*db, userId, mine, "INV-0004");
    // A count of 10 is where a refused number is parked, so this row stands for an upload that is
    // stuck.
    exec("UPDATE sync_queue SET retry_count = 10");
    // No plan means there is nothing to ask. Here the backend itself showed that nobody else holds
    // the number, so the stuck operation gets its retries back and the count returns to 0.
    EXPECT_FALSE(await(repo->buildRenumberPlan(mine)).has_value());
    ASSERT_TRUE(opOf(mine));
    EXPECT_EQ(opOf(mine)->retryCount, 0);
}

TEST_F(RenumberRepoTest, PlanFallsBackToLocalNumbersWhenTheBackendCannotBeRead) {
    const QString mine = newId();
    createOffline(*db, userId, mine, "INV-0004");
    // Only the read fails, which sends the plan to the numbers on this device.
    failNext("/rest/v1/invoices", 500, "XX000", "boom", "GET");
    synctest::LogCapture log;
    // No other holder on this device either: nothing to ask.
    EXPECT_FALSE(await(repo->buildRenumberPlan(mine)).has_value());
    EXPECT_EQ(log.count("[InvoiceRepository] çakışan belge okunamadı: "), 1);
    // The stuck operation was left alone.
    exec("UPDATE sync_queue SET retry_count = 10");
    // Offline, the missing holder is not confirmed by the backend, so the count must stay at 10.
    // Resetting it here would repeat an upload that may well be refused again.
    state = ConnectivityState::offline;
    EXPECT_FALSE(await(repo->buildRenumberPlan(mine)).has_value());
    EXPECT_EQ(opOf(mine)->retryCount, 10);
}

TEST_F(RenumberRepoTest, RenumberingThisDocumentRewritesRowQueueAndHistoryThenUploads) {
    const QString mine = newId(), other = newId();
    createOffline(*db, userId, mine, "INV-0004");
    // A later edit with its base copy, and a delete that must not be touched.
    rawQueueRow("UPDATE", "invoices", mine,
                Json{{"invoice_no", "INV-0004"}, {"notes", "x"}, {"__taban", {{"invoice_no", "INV-0004"}}}});
    // Placed on the backend before the drain, so that this device's INSERT is the one to be
    // refused.
    serverInvoice(other, "INV-0004");
    drain();
    ASSERT_EQ(opOf(mine)->retryCount, 10);  // parked as a number clash at once
    ASSERT_TRUE(isDuplicateInvoiceNumberError(opOf(mine)->errorMessage.value_or(QString())));

    const std::optional<RenumberPlan> plan = await(repo->buildRenumberPlan(mine));
    ASSERT_TRUE(plan);
    // The flag says which document gets the new number: false for the one on this device, true for
    // the other holder.
    const RenumberResult result = await(repo->applyRenumber(*plan, false));
    EXPECT_EQ(result.outcome, RenumberOutcome::gonderildi);
    // The highest number on either side is INV-0004, so the next free one is INV-0005.
    EXPECT_EQ(result.number, "INV-0005");

    const SqlResult row = query("SELECT invoice_no, local_pdf_path, is_synced FROM invoices WHERE id = ?", {mine});
    EXPECT_EQ(row.at(0, 0).toText(), "INV-0005");
    // The row was created with a PDF path. A file made under INV-0004 no longer fits the document,
    // so the path is cleared along with the change.
    EXPECT_TRUE(row.at(0, 1).isNull());
    // Both operations went up; the server has this document under the new number with the later edit.
    EXPECT_EQ(serverNumber(mine), "INV-0005");
    // The note exists only in the queued UPDATE, so finding it on the backend proves that the
    // operation after the INSERT was sent too.
    EXPECT_EQ(serverRow("invoices", mine)->value("notes", std::string()), "x");
    EXPECT_EQ(serverNumber(other), "INV-0004");

    const SqlResult history = query("SELECT type, note, details FROM invoice_history WHERE invoice_id = ?", {mine});
    // Exactly one entry is expected, even though the number was rewritten in the row and in two
    // queued operations.
    ASSERT_EQ(history.rowCount(), 1);
    EXPECT_EQ(history.at(0, 0).toText(), "number_reassigned");
    EXPECT_EQ(history.at(0, 1).toText(), QStringLiteral("INV-0004 → INV-0005"));
    EXPECT_TRUE(synctest::sameJson(Json::parse(history.at(0, 2).toText().toStdString()),
                                   Json{{"old_no", "INV-0004"}, {"new_no", "INV-0005"}}));
    // The history entry is queued and reaches the backend with the next drain.
    drain();
    ASSERT_EQ(serverRows("invoice_history").size(), 1u);
    EXPECT_EQ(serverRows("invoice_history")[0].value("type", std::string()), "number_reassigned");
}

TEST_F(RenumberRepoTest, QueuedPayloadsAreRewrittenOnlyWhereTheNumberIsCarried) {
    const QString mine = newId();
    createOffline(*db, userId, mine, "INV-0004");
    // Four more rows join the queued INSERT: one without a number, one with it only in the base
    // copy, a DELETE, and an edit of a different record.
    rawQueueRow("UPDATE", "invoices", mine, Json{{"notes", "no number here"}});
    rawQueueRow("UPDATE", "invoices", mine, Json{{"notes", "base only"}, {"__taban", {{"invoice_no", "INV-0004"}}}});
    rawQueueRow("DELETE", "invoices", mine, Json{{"invoice_no", "INV-0004"}});
    rawQueueRow("UPDATE", "invoices", newId(), Json{{"invoice_no", "INV-0004"}});  // another record
    // The count covers the operations actually changed: the INSERT and the UPDATE that has the
    // number in its base copy. The other three rows are passed over.
    EXPECT_EQ(await(db->dao<SyncDao>().rewriteQueuedInvoiceNo(mine, "INV-0777")), 2);
    const std::vector<SyncQueueTableData> rows = queue();
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(payloadOf(rows[0])["invoice_no"], "INV-0777");
    // The number must not be added where it was absent, since that would turn an edit of the notes
    // into a change of number as well.
    EXPECT_FALSE(payloadOf(rows[1]).contains("invoice_no"));
    EXPECT_EQ(payloadOf(rows[2])["__taban"]["invoice_no"], "INV-0777");
    // Only the base copy is rewritten. The edit itself still says nothing about the number.
    EXPECT_FALSE(payloadOf(rows[2]).contains("invoice_no"));
    EXPECT_EQ(payloadOf(rows[3])["invoice_no"], "INV-0004");
    EXPECT_EQ(payloadOf(rows[4])["invoice_no"], "INV-0004");
}

TEST_F(RenumberRepoTest, RenumberingTheOtherDocumentRetriesTakenNumbers) {
    struct Case {
        const char* name;
        int clashes;
        RenumberOutcome outcome;
        QString otherNumber;  // on the backend afterwards
    };
    // Up to three numbers are tried. Two refusals leave one attempt that succeeds, while three use
    // them all up and the other document keeps INV-0004.
    const std::vector<Case> cases = {
        {"two taken numbers, the third fresh one is used", 2, RenumberOutcome::gonderildi, "INV-0005"},
        {"three taken numbers give up", 3, RenumberOutcome::olmadi, "INV-0004"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rounds share one fixture, so rows, queue and history of the previous round are
        // removed first. The history counts below depend on it.
        exec("DELETE FROM invoices");
        exec("DELETE FROM sync_queue");
        exec("DELETE FROM invoice_history");
        const QString mine = newId(), other = newId();
        createOffline(*db, userId, mine, "INV-0004");
        serverInvoice(other, "INV-0004");
        const std::optional<RenumberPlan> plan = await(repo->buildRenumberPlan(mine));
        ASSERT_TRUE(plan);
        // Armed after the plan is built, so the faults meet the renumbering itself. The message
        // names the constraint on the invoice number, as a real clash would.
        failInvoicePatch("23505", "duplicate key value violates unique constraint \"invoices_user_id_invoice_no_key\"",
                         c.clashes);
        const RenumberResult result = await(repo->applyRenumber(*plan, true));
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_EQ(serverNumber(other), c.otherNumber);
        if (c.outcome == RenumberOutcome::gonderildi) {
            // Still INV-0005 after two refusals, because the refusals are injected and no stored
            // row holds that number. Each attempt reads the next free number afresh instead of
            // counting upwards.
            EXPECT_EQ(result.number, "INV-0005");
            // This document went up under the number that is now free.
            EXPECT_EQ(serverNumber(mine), "INV-0004");
            EXPECT_EQ(localNumber(*db, mine), "INV-0004");
            EXPECT_EQ(query("SELECT COUNT(*) FROM invoice_history WHERE invoice_id = ?", {other}).at(0, 0).toInteger(),
                      1);
        } else {
            // After giving up, nothing is half done: this document is not uploaded and no history
            // is written for either one.
            EXPECT_FALSE(serverRow("invoices", mine).has_value());
            EXPECT_EQ(query("SELECT COUNT(*) FROM invoice_history").at(0, 0).toInteger(), 0);
        }
        // Drops any fault left unused, so that it cannot hit a request of the next round.
        server->clearFaults();
        // Leave the backend clean for the next case.
        for (const Json& r : serverRows("invoices")) {
            dev::Condition cond;
            cond.column = "id";
            cond.op = "eq";
            cond.value = QString::fromStdString(r["id"].get<std::string>());
            server->store().remove("invoices", caller(), {cond});
        }
    }
}

TEST_F(RenumberRepoTest, OtherDocumentChangedMeanwhileAsksAgain) {
    const QString mine = newId(), other = newId();
    createOffline(*db, userId, mine, "INV-0004");
    serverInvoice(other, "INV-0004");
    const std::optional<RenumberPlan> plan = await(repo->buildRenumberPlan(mine));
    ASSERT_TRUE(plan);
    // Another device edits the other document after the question was planned.
    dev::Condition cond;
    cond.column = "id";
    cond.op = "eq";
    cond.value = other;
    // The edit leaves the number alone. Only the change since the plan's otherUpdatedAt can
    // therefore make the renumbering stop.
    server->store().update("invoices", caller(), {cond}, Json{{"notes", "edited elsewhere"}});
    const RenumberResult result = await(repo->applyRenumber(*plan, true));
    // The caller has to plan again and repeat the question, since the answer was given about an
    // older state of the document. Neither number has moved.
    EXPECT_EQ(result.outcome, RenumberOutcome::yenidenSor);
    EXPECT_EQ(serverNumber(other), "INV-0004");
    EXPECT_EQ(localNumber(*db, mine), "INV-0004");
}

TEST_F(RenumberRepoTest, OtherDocumentKeepsItsLocalStampWhileItHasUnsyncedChanges) {
    // The local copy of the other document takes its new number in both rounds. Whether it also
    // takes the backend's stamp depends on its is_synced flag.
    for (const bool synced : {true, false}) {
        SCOPED_TRACE(synced ? "synced" : "unsynced");
        exec("DELETE FROM invoices");
        exec("DELETE FROM sync_queue");
        const QString mine = newId(), other = newId();
        createOffline(*db, userId, mine, "INV-0004");
        serverInvoice(other, "INV-0004");
        const std::optional<RenumberPlan> plan = await(repo->buildRenumberPlan(mine));
        ASSERT_TRUE(plan);
        // The other document reached this device meanwhile (under an older number it had here).
        exec("INSERT INTO invoices (id, user_id, invoice_no, invoice_date, due_date, updated_at, is_synced) "
             "VALUES (?, ?, 'OLD-1', '2026-03-14', '2026-03-28', '2026-01-01T00:00:00.000Z', ?)",
             {other, userId, synced});
        // The local row for the other document was inserted after planning, so it has to be found
        // when the plan is applied.
        const RenumberResult result = await(repo->applyRenumber(*plan, true));
        ASSERT_EQ(result.outcome, RenumberOutcome::gonderildi);
        const SqlResult row = query("SELECT invoice_no, updated_at FROM invoices WHERE id = ?", {other});
        EXPECT_EQ(row.at(0, 0).toText(), result.number);
        // The stamps are compared as text, so the backend's value is first brought into the form
        // the local table uses.
        const QString serverStamp = toUtcIso(*parseUtcDateTime(
            QString::fromStdString(serverRow("invoices", other)->value("updated_at", std::string()))));
        // A synced row now equals the backend's version and may carry its stamp. An unsynced one
        // still has edits based on the January version, and a newer stamp would hide that.
        if (synced)
            EXPECT_EQ(row.at(0, 1).toText(), serverStamp);
        else
            EXPECT_EQ(row.at(0, 1).toText(), "2026-01-01T00:00:00.000Z");
        for (const Json& r : serverRows("invoices")) {
            dev::Condition cond;
            cond.column = "id";
            cond.op = "eq";
            cond.value = QString::fromStdString(r["id"].get<std::string>());
            server->store().remove("invoices", caller(), {cond});
        }
    }
}

TEST_F(RenumberRepoTest, RenumberingWhileOfflineKeepsTheUploadPending) {
    const QString mine = newId(), other = newId();
    createOffline(*db, userId, mine, "INV-0004");
    serverInvoice(other, "INV-0004");
    const std::optional<RenumberPlan> plan = await(repo->buildRenumberPlan(mine));
    ASSERT_TRUE(plan);
    // The plan was made online, so it already holds the number that the offline steps rely on.
    state = ConnectivityState::offline;
    // The other document can only be renumbered on the backend.
    EXPECT_EQ(await(repo->applyRenumber(*plan, true)).outcome, RenumberOutcome::olmadi);
    EXPECT_EQ(localNumber(*db, mine), "INV-0004");
    // This one is renumbered here with the planned number and waits for the connection.
    const RenumberResult result = await(repo->applyRenumber(*plan, false));
    // The row and its queued payload are already changed, but the upload has not happened. The
    // outcome says so, and the number is the planned one because the backend cannot be asked for a
    // fresher one.
    EXPECT_EQ(result.outcome, RenumberOutcome::bekliyor);
    EXPECT_EQ(result.number, plan->proposedNumber);
    EXPECT_EQ(localNumber(*db, mine), plan->proposedNumber);
    EXPECT_EQ(payloadOf(*opOf(mine))["invoice_no"], plan->proposedNumber.toStdString());
}

TEST_F(RenumberRepoTest, PushRecordNowOnlyWhenOnlineAndForSyncedTables) {
    const QString mine = newId();
    createOffline(*db, userId, mine, "INV-0004");
    // The result is the error text, and an empty optional means success. The table name is checked
    // here while online, so this error is not the offline one.
    EXPECT_EQ(await(engine().pushRecordNow("not_a_table", mine)), std::optional<QString>("unknown table: not_a_table"));
    state = ConnectivityState::offline;
    EXPECT_EQ(await(engine().pushRecordNow("invoices", mine)), std::optional<QString>("offline"));
    // Being offline costs nothing: the operation stays queued and no retry is counted against it.
    EXPECT_EQ(queue().size(), 1u);
    EXPECT_EQ(queue()[0].retryCount, 0);
    state = ConnectivityState::online;
    EXPECT_EQ(await(engine().pushRecordNow("invoices", mine)), std::nullopt);
    EXPECT_TRUE(queue().empty());
    EXPECT_EQ(serverNumber(mine), "INV-0004");
    // A record with nothing queued is done at once.
    EXPECT_EQ(await(engine().pushRecordNow("invoices", mine)), std::nullopt);
}

TEST_F(RenumberRepoTest, PushRecordNowStopsAtTheFirstFailureAndParksANumberClash) {
    const QString mine = newId();
    // Takes the number on the backend first, so the INSERT pushed below is refused.
    serverInvoice(newId(), "INV-0004");
    createOffline(*db, userId, mine, "INV-0004");
    // A second operation of the same record. It edits a row the backend does not have yet, so it
    // must not be sent once the INSERT has failed.
    rawQueueRow("UPDATE", "invoices", mine, Json{{"notes", "later"}});
    const std::optional<QString> error = await(engine().pushRecordNow("invoices", mine));
    ASSERT_TRUE(error);
    EXPECT_TRUE(isDuplicateInvoiceNumberError(*error));
    const std::vector<SyncQueueTableData> rows = queue();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].retryCount, 10);  // stuck at once
    EXPECT_EQ(rows[1].retryCount, 0);   // never tried
    // The refused operation is no longer marked as in flight. If it were, a later pass could take
    // it for one still being sent.
    EXPECT_TRUE(engine().database().dao<SyncDao>().inFlightIds().isEmpty());
}

TEST_F(RenumberRepoTest, FindsAnotherActiveInvoiceOfTheJobOnTheBackend) {
    const QString job = newId(), mine = newId();
    // The capital letter is deliberate test input: a cancelled invoice is left out whatever the
    // case of its status.
    Json cancelled = invoicePayload(newId(), userId, "INV-0100", job);
    cancelled["status"] = "Cancelled";
    serverInsert("invoices", cancelled);
    Json counterSale = invoicePayload(newId(), userId, "INV-0101", job);
    // This marker in the internal notes is what sets a counter sale apart, and such an invoice
    // does not count as the job's other invoice.
    counterSale["internal_notes"] = "__pos__";
    serverInsert("invoices", counterSale);
    serverInvoice(mine, "INV-0102", job);
    // The third invoice of the job is the document itself, which the second argument excludes.
    // With the cancelled one and the counter sale also out, nothing is left.
    EXPECT_FALSE(await(repo->findOtherJobInvoice(job, mine)).has_value());
    const QString other = newId();
    serverInvoice(other, "INV-0103", job);
    const std::optional<Json> found = await(repo->findOtherJobInvoice(job, mine));
    ASSERT_TRUE(found);
    EXPECT_EQ((*found)["id"], other.toStdString());
    // An empty job id finds nothing. Otherwise documents without a job would count as belonging
    // together.
    EXPECT_FALSE(await(repo->findOtherJobInvoice("", mine)).has_value());
}

TEST_F(RenumberRepoTest, DuplicateJobInvoicesAreTheActiveInvoicesOfJobsWithMoreThanOne) {
    struct Row {
        const char* id;
        const char* job;  // "" for none
        const char* type;
        const char* status;
        const char* notes;
        const char* deletedAt;
        const char* createdAt;
        bool otherUser;
    };
    // Jobs b to e each pair one plain invoice with one that must not count: cancelled, counter
    // sale, deleted, and a quote. Job a adds a row of another account, and job f a status that
    // merely begins like the cancelled one.
    const std::vector<Row> rows = {
        {"a2", "job-a", "invoice", "sent", "", "", "2026-03-02T10:00:00.000Z", false},
        {"a1", "job-a", "invoice", "draft", "", "", "2026-03-01T10:00:00.000Z", false},
        {"a-x", "job-a", "invoice", "draft", "", "", "2026-03-03T10:00:00.000Z", true},  // another account's
        {"b1", "job-b", "invoice", "draft", "", "", "2026-03-01T10:00:00.000Z", false},
        {"b2", "job-b", "invoice", "CANCELLED", "", "", "2026-03-02T10:00:00.000Z", false},
        {"c1", "job-c", "invoice", "draft", "", "", "2026-03-01T10:00:00.000Z", false},
        {"c2", "job-c", "invoice", "paid", "__pos__", "", "2026-03-02T10:00:00.000Z", false},
        {"d1", "job-d", "invoice", "draft", "", "", "2026-03-01T10:00:00.000Z", false},
        {"d2", "job-d", "invoice", "draft", "", "2026-03-05T00:00:00.000Z", "2026-03-02T10:00:00.000Z", false},
        {"e1", "job-e", "invoice", "draft", "", "", "2026-03-01T10:00:00.000Z", false},
        {"e2", "job-e", "quote", "draft", "", "", "2026-03-02T10:00:00.000Z", false},
        {"n1", "", "invoice", "draft", "", "", "2026-03-01T10:00:00.000Z", false},
        {"n2", "", "invoice", "draft", "", "", "2026-03-02T10:00:00.000Z", false},
        {"f3", "job-f", "invoice", "draft", "", "", "2026-03-03T10:00:00.000Z", false},
        {"f1", "job-f", "invoice", "sent", "", "", "2026-03-01T10:00:00.000Z", false},
        {"f2", "job-f", "invoice", "Cancelled-not", "", "", "2026-03-02T10:00:00.000Z", false},
    };
    int n = 0;
    for (const Row& r : rows) {
        // An empty string in the job, notes or deletion column is stored as NULL, so n1 and n2
        // have no job at all and must not form a group. The counter gives every row its own
        // number.
        exec("INSERT INTO invoices (id, user_id, invoice_no, job_id, invoice_date, due_date, status, document_type, "
             "internal_notes, deleted_at, created_at) VALUES (?, ?, ?, ?, '2026-03-01', '2026-03-15', ?, ?, ?, ?, ?)",
             {r.id, r.otherUser ? QStringLiteral("someone-else") : userId, QStringLiteral("INV-%1").arg(++n),
              *r.job ? SqlValue(r.job) : SqlValue(), r.status, r.type, *r.notes ? SqlValue(r.notes) : SqlValue(),
              *r.deletedAt ? SqlValue(r.deletedAt) : SqlValue(), r.createdAt});
    }
    const auto groups = await(db->dao<InvoicesDao>().duplicateJobInvoices(userId));
    std::map<std::string, std::vector<std::string>> ids;
    // The order inside each group is kept, so the comparison also checks the sorting.
    for (const auto& [job, invoices] : groups)
        for (const InvoicesTableData& i : invoices) ids[job.toStdString()].push_back(i.id.toStdString());
    // Oldest first by creation time, not by insertion: a2 was inserted before a1, and f3 before f1
    // and f2. Jobs b to e are left with one invoice each and drop out.
    const std::map<std::string, std::vector<std::string>> expected = {
        {"job-a", {"a1", "a2"}},
        {"job-f", {"f1", "f2", "f3"}},
    };
    EXPECT_EQ(ids, expected);
}

// ---------------------------------------------------------------------------
// The question, driven on screen

class RenumberQuestionTest : public RenumberRepoTest {
protected:
    void SetUp() override {
        // The base fixture comes first, then the clock, so that it is in place before the window
        // and its overlays exist. The overlay host is installed in the window before it is shown.
        RenumberRepoTest::SetUp();
        clock = std::make_unique<test::AnimClock>();
        window = std::make_unique<QWidget>();
        window->resize(900, 1000);
        OverlayHost::setRoot(OverlayHost::install(window.get()));
        window->show();
    }
    void TearDown() override {
        // The window and its sheets go first. Deletions they put off are then carried out at once,
        // while the clock and the repo they may still refer to are alive.
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        clock.reset();
        RenumberRepoTest::TearDown();
    }
    RenumberSheetView* openView() {
        // The sheet appears only after the plan has been read from the backend, so it has to be
        // waited for. Advancing the clock then carries the opening animation through.
        waitUntil([this] { return topSheet(window.get()) != nullptr; });
        clock->advance(700);
        BottomSheet* sheet = topSheet(window.get());
        // Null when no sheet came up or when the sheet shows something else, so callers assert on
        // the result before using it.
        return sheet ? sheet->findChild<RenumberSheetView*>() : nullptr;
    }
    // Presses apply and lets the backend answer.
    void pressApply(RenumberSheetView* view) {
        test::mouseClick(view->applyButton());
        // Time moves on only after the backend has answered. The toast and a closing sheet are
        // then animated by the clock.
        waitUntil([view] { return !view->state().busy(); });
        clock->advance(500);
    }

    std::unique_ptr<test::AnimClock> clock;
    std::unique_ptr<QWidget> window;
};

TEST_F(RenumberQuestionTest, FailedRenumberingKeepsTheSheetOpenWithAWarning) {
    const QString mine = newId();
    createOffline(*db, userId, mine, "INV-0004");
    serverInvoice(newId(), "INV-0004");
    // The question runs on while the test goes on to operate its sheet. The tracked result shows
    // when it has finished and with what value.
    auto asked = test::track(askRenumber(window.get(), *repo, mine));
    RenumberSheetView* view = openView();
    ASSERT_TRUE(view);
    // False chooses this device's document for the new number, the same sense as the flag of
    // applyRenumber.
    view->choose(false);
    // The document disappears before the answer: nothing can be renumbered.
    exec("UPDATE invoices SET deleted_at = '2026-03-15T00:00:00.000Z' WHERE id = ?", {mine});
    pressApply(view);
    ASSERT_TRUE(currentToastEntry());
    EXPECT_EQ(currentToastEntry()->kind(), ToastType::warning);
    EXPECT_EQ(currentToastEntry()->message(), translate("sync.renumber_failed"));
    ASSERT_TRUE(topSheet(window.get()));
    EXPECT_EQ(topSheet(window.get())->findChild<RenumberSheetView*>(), view);
    // A failure does not count as an answer, so the caller is still waiting and the user can try
    // again or close the sheet.
    EXPECT_FALSE(asked->done);
    EXPECT_TRUE(view->applyButton()->isActive());  // may be pressed again
    // Closing without an answer lets the question finish. The clock has to move for the sheet to
    // go away, and the result is then false.
    topSheet(window.get())->closeWithoutValue();
    clock->advance(600);
    waitUntil([&] { return asked->done; });
    EXPECT_FALSE(asked->value);
}

TEST_F(RenumberQuestionTest, JobWithAnotherInvoiceShowsTheJobsInvoicesInstead) {
    const QString job = newId(), mine = newId(), other = newId();
    // There is a clash on INV-0004 as well as a second invoice for the job. The job's invoices are
    // shown first, since a new number would leave the job with two of them.
    createOffline(*db, userId, mine, "INV-0004", job);
    serverInvoice(newId(), "INV-0004");
    serverInvoice(other, "INV-0009", job);
    auto asked = test::track(askRenumber(window.get(), *repo, mine));
    waitUntil([this] { return topSheet(window.get()) != nullptr; });
    clock->advance(700);
    BottomSheet* sheet = topSheet(window.get());
    ASSERT_TRUE(sheet);
    EXPECT_FALSE(sheet->findChild<RenumberSheetView*>());
    auto* view = sheet->findChild<DuplicateJobSheetView*>();
    ASSERT_TRUE(view);
    // One tile each for the document itself and INV-0009. The unrelated holder of INV-0004 has no
    // job and is not listed.
    ASSERT_EQ(view->tiles().size(), 2u);
    EXPECT_TRUE(view->tiles()[0]->tappable());   // this device's own invoice
    EXPECT_FALSE(view->tiles()[1]->tappable());  // not on this device yet
    sheet->closeWithoutValue();
    clock->advance(600);
    waitUntil([&] { return asked->done; });
    EXPECT_FALSE(asked->value);
}

// Two devices of one user give the same number offline; after the user's
// answer on the refused device both end with distinct numbers and the same rows.
TEST_F(RenumberQuestionTest, TwoDevicesEndWithDistinctNumbersAndTheSameRows) {
    for (const bool otherGetsNewNumber : {false, true}) {
        SCOPED_TRACE(otherGetsNewNumber ? "the first device's document is renumbered" : "this document is renumbered");
        // Device B has its own database, engine and connectivity, and shares the client. To the
        // backend both devices are therefore the same user, which is why the same number clashes.
        QTemporaryDir dirB;
        AppDatabase dbB(AppDatabaseOptions{dirB.path()});
        SyncEngine engineB;
        ConnectivityState stateB = ConnectivityState::offline;
        engineB.setDatabase(&dbB);
        engineB.setBackend(client.get());
        // Captured by reference, so changing stateB further down switches device B on and off
        // without touching device A.
        engineB.setConnectivityForTest([&stateB] { return stateB; });
        engineB.setTimerSourceForTest(&timers);
        InvoiceRepo repoB(repoDeps(&dbB));
        repoB.setSyncEngine(&engineB);

        // Both offline, both give number INV-0001.
        state = ConnectivityState::offline;
        const QString docA = newId(), docB = newId();
        createOffline(*db, userId, docA, "INV-0001");
        createOffline(dbB, userId, docB, "INV-0001");

        // Both come online; device A uploads first, device B is refused.
        state = ConnectivityState::online;
        // The order decides who is refused: device A's drain has to finish before device B comes
        // online.
        drain();
        stateB = ConnectivityState::online;
        await(engineB.drainPendingOps());
        EXPECT_EQ(serverNumber(docA), "INV-0001");
        EXPECT_FALSE(serverRow("invoices", docB).has_value());
        // Read from device B's own queue, as the fixture's helpers look at device A. One refusal
        // is enough to park the INSERT at 10.
        const SqlResult stuck =
            dbB.selectBlocking("SELECT retry_count, error_message FROM sync_queue WHERE record_id = ?", {docB});
        ASSERT_EQ(stuck.rowCount(), 1);
        EXPECT_EQ(stuck.at(0, 0).toInteger(), 10);
        EXPECT_TRUE(isDuplicateInvoiceNumberError(stuck.at(0, 1).toText()));

        // The question on device B, answered.
        auto asked = test::track(askRenumber(window.get(), repoB, docB));
        RenumberSheetView* view = openView();
        ASSERT_TRUE(view);
        EXPECT_TRUE(view->state().online());
        view->choose(otherGetsNewNumber);  // true: this device's document keeps the number
        pressApply(view);
        waitUntil([&] { return asked->done; });
        ASSERT_TRUE(asked->done);
        EXPECT_FALSE(asked->value);  // nothing to ask again
        ASSERT_TRUE(currentToastEntry());
        EXPECT_EQ(currentToastEntry()->kind(), ToastType::success);

        // Whatever is still queued goes up, then both devices pull.
        drain();
        await(engineB.drainPendingOps());
        // Pulled only after both queues are empty, so each device receives the final numbers.
        // Device A learns of docB here and, in the second round, of its own document's new number.
        InitialSync pullA(db.get(), client.get());
        InitialSync pullB(&dbB, client.get());
        await(pullA.pullTable("invoices", userId));
        await(pullB.pullTable("invoices", userId));

        std::map<std::string, std::string> onServer;
        for (const Json& r : serverRows("invoices"))
            onServer[r["id"].get<std::string>()] = r["invoice_no"].get<std::string>();
        ASSERT_EQ(onServer.size(), 2u);
        EXPECT_NE(onServer[docA.toStdString()], onServer[docB.toStdString()]);
        // Round one renumbers docB, so docA keeps INV-0001. In round two device B's document keeps
        // it and docA has moved on.
        EXPECT_EQ(onServer[(otherGetsNewNumber ? docB : docA).toStdString()], "INV-0001");
        for (AppDatabase* device : {db.get(), &dbB}) {
            SCOPED_TRACE(device == db.get() ? "device A" : "device B");
            std::map<std::string, std::string> local;
            const SqlResult rows =
                device->selectBlocking("SELECT id, invoice_no FROM invoices WHERE deleted_at IS NULL");
            for (int i = 0; i < rows.rowCount(); ++i)
                local[rows.at(i, 0).toText().toStdString()] = rows.at(i, 1).toText().toStdString();
            // Compares ids and numbers together, so a missing row, an extra one or an old number
            // on either device fails the test.
            EXPECT_EQ(local, onServer);
            EXPECT_EQ(device->selectBlocking("SELECT COUNT(*) FROM sync_queue WHERE table_name = 'invoices'")
                          .at(0, 0)
                          .toInteger(),
                      0);
        }
        // Only one of the two documents was renumbered, so there is one entry whichever answer was
        // given.
        ASSERT_EQ(serverRows("invoice_history").size(), 1u);

        // Device B's engine and database are locals of this round, so its work has to be over
        // before they go out of scope.
        waitUntil([&] { return !engineB.busy(); });
        // Start the next round from an empty backend and device A.
        exec("DELETE FROM invoices");
        exec("DELETE FROM sync_queue");
        exec("DELETE FROM invoice_history");
        // Emptied with the rest, so nothing the first round's pulls stored here carries over into
        // the second.
        exec("DELETE FROM sync_meta");
        // The history is removed from the backend too, because the next round again expects
        // exactly one entry there.
        for (const QString& table : {QStringLiteral("invoices"), QStringLiteral("invoice_history")}) {
            for (const Json& r : serverRows(table)) {
                dev::Condition cond;
                cond.column = "id";
                cond.op = "eq";
                cond.value = QString::fromStdString(r["id"].get<std::string>());
                server->store().remove(table, caller(), {cond});
            }
        }
    }
}

}  // namespace
}  // namespace qw
