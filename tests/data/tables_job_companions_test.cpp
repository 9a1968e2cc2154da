// The partial rows of jobs and their history: a stored job with a change map
// (present-null differs from absent), the record-number copy, a history entry
// map; and the job reads of the payments and history access objects.
#include "queries_fixture.h"

#include "core/job.h"
#include "data/queries/invoices_dao.h"
#include "data/queries/job_history_dao.h"
#include "data/queries/job_payments_dao.h"
#include "data/queries/jobs_dao.h"
#include "support/await_task.h"

#include <functional>

namespace qw::test {
namespace {

// Checks how job and job history rows are built from JSON maps, how they behave when written to
// the test database, and which payments and invoices are found for a job. The conversion tests run
// tables of cases, each a map as JSON text with a function that checks the columns it is about.
// The write tests send such partial rows through the access objects and read the table back with
// plain SQL, which shows what an absent column leaves alone. The finder tests insert rows directly
// and then ask for a job's payments or invoice. The clock stands still in all of them, so local
// time stamps have a known value.
JobsTableData storedJob() {
    JobsTableData r;
    r.id = "j1";
    r.userId = "u1";
    r.title = "Door";
    r.description = "old text";
    r.status = "active";  // stored in lower case by an old version
    r.clientId = "c1";
    r.price = 10;
    // Not zero, so that a null which keeps the stored cost can be told from one that falls back to
    // the default of 0.
    r.manualCost = 5;
    r.usedItems = R"([{"id":"a","quantity":1}])";
    r.deductedAmounts = R"([{"id":"a","qty":1}])";
    // True, because a new job defaults to false: the case with a null flag can then show that the
    // stored value is kept.
    r.taxDeductible = true;
    // Differs from the default "exclusive", so a reset by a null is visible. The refunded amount
    // of 3 serves the same end against its default of 0.
    r.taxMode = "inclusive";
    r.scheduledDate = "2025-03-01T09:00:00.000Z";
    r.completedDate = "2025-03-02T09:00:00.000Z";
    r.images = R"(["https://x/1.jpg"])";
    r.pdfs = "[]";
    r.refundedAmount = 3;
    r.createdAt = "2025-01-01T00:00:00.000Z";
    r.updatedAt = "2025-03-02T09:00:00.000Z";
    r.localUpdatedAt = "2025-03-02T09:00:00.000Z";
    r.isSynced = true;
    r.recordNo = 7;
    return r;
}

// Adds a stopped clock to the database fixture, since conversions stamp rows with the current
// time.
class JobCompanionsTest : public QueriesTest {
protected:
    // The base fixture is set up before the clock is stopped, and the tear-down runs in the
    // reverse order. Keep both calls to the base: without them the database fixture is not
    // prepared or released.
    void SetUp() override {
        QueriesTest::SetUp();
        Clock::setNowForTesting(Instant::utc(2025, 4, 1, 12));
    }
    void TearDown() override {
        Clock::setNowForTesting(std::nullopt);
        QueriesTest::TearDown();
    }
};

TEST_F(JobCompanionsTest, FromRowWithChanges) {
    using C = JobsTableCompanion;
    // Several checks capture this row by reference and compare against it, so it must outlive the
    // loop and stay unchanged.
    const JobsTableData row = storedJob();
    struct Case {
        const char* changes;
        std::function<void(const C&)> check;
    };
    const Case cases[] = {
        {"{}",
         [&](const C& c) {
             // Nothing changed: the row, its status as stored.
             EXPECT_EQ(c.status, Value<QString>("active"));
             // The empty map still yields a value for each ordinary column, not an absent one, so
             // the result can be written as a whole row.
             EXPECT_EQ(c.description, Value<QString>("old text"));
             EXPECT_EQ(c.deductedAmounts, Value<QString>(row.deductedAmounts));
             // The stored row has number 7, yet it is not repeated: an absent column takes no part
             // in the write.
             EXPECT_EQ(c.recordNo, Value<qint64>::absent());
             EXPECT_EQ(c.deletedAt, Value<QString>::absent());
             EXPECT_EQ(c.rowid, Value<qint64>::absent());
             // The row's own local stamp is from 2 March. The current time replaces it even when
             // nothing changed, and the row stops counting as synced because the caller passed
             // false.
             EXPECT_EQ(c.localUpdatedAt, Value<QString>("2025-04-01T12:00:00.000Z"));
             EXPECT_EQ(c.isSynced, Value<bool>(false));
         }},
        // The four null rules.
        {R"({"status": null})", [](const C& c) { EXPECT_EQ(c.status, Value<QString>("ACTIVE")); }},
        {R"({"deducted_amounts": null})", [](const C& c) { EXPECT_TRUE(c.deductedAmounts.isNull()); }},
        {R"({"used_items": null})", [&](const C& c) { EXPECT_EQ(c.usedItems, Value<QString>(row.usedItems)); }},
        {R"({"manual_cost": null})", [](const C& c) { EXPECT_EQ(c.manualCost, Value<double>(5.0)); }},
        // Present null clears a nullable column; absent keeps it.
        {R"({"description": null, "price": null, "completed_date": null})",
         [](const C& c) {
             // The stored row has a value in all three columns, so these nulls can only come from
             // the map.
             EXPECT_TRUE(c.description.isNull());
             EXPECT_TRUE(c.price.isNull());
             EXPECT_TRUE(c.completedDate.isNull());
             EXPECT_EQ(c.clientId, Value<QString>("c1"));
         }},
        // Columns that a null never clears, or sets to their default.
        {R"({"title": null, "scheduled_date": null, "tax_deductible": null, "updated_at": null,
             "tax_mode": null, "refunded_amount": null})",
         [&](const C& c) {
             // Title, scheduled date, tax flag and update time treat a null like a missing key and
             // keep what is stored.
             EXPECT_EQ(c.title, Value<QString>("Door"));
             EXPECT_EQ(c.scheduledDate, Value<QString>(row.scheduledDate));
             EXPECT_EQ(c.taxDeductible, Value<bool>(true));
             EXPECT_EQ(c.updatedAt, Value<QString>(row.updatedAt));
             // Here a null resets instead: the stored "inclusive" becomes "exclusive", and the
             // stored refund of 3 becomes 0.
             EXPECT_EQ(c.taxMode, Value<QString>("exclusive"));
             EXPECT_EQ(c.refundedAmount, Value<double>(0.0));
         }},
        {R"({"status": "done", "price": 12, "title": "Gate", "tax_deductible": false})",
         [](const C& c) {
             // A status is put in upper case as soon as its key is present. "done" gives "DONE",
             // and a null gives the stored "active" as "ACTIVE"; just the empty map leaves the
             // stored spelling alone.
             EXPECT_EQ(c.status, Value<QString>("DONE"));
             EXPECT_EQ(c.price, Value<double>(12.0));
             EXPECT_EQ(c.title, Value<QString>("Gate"));
             EXPECT_EQ(c.taxDeductible, Value<bool>(false));
         }},
        // JSON columns: a list is encoded, a text is taken as JSON, anything else keeps the row's.
        {R"({"used_items": [{"id": "b", "quantity": 2}], "images": "[\"u\"]", "pdfs": {"a": 1},
             "deducted_amounts": {"a": 1}})",
         [&](const C& c) {
             EXPECT_EQ(c.usedItems, Value<QString>(R"([{"id":"b","quantity":2}])"));
             // The text is already JSON, so it goes in as it is; encoding it again would store a
             // quoted string in place of a list.
             EXPECT_EQ(c.images, Value<QString>(R"(["u"])"));
             // A map is not a list, so the stored "[]" stays. The deductions in the next check
             // keep their stored list for the same reason.
             EXPECT_EQ(c.pdfs, Value<QString>("[]"));
             EXPECT_EQ(c.deductedAmounts, Value<QString>(row.deductedAmounts));
         }},
        {R"({"deducted_amounts": [{"id": "a", "qty": 2}]})",
         [](const C& c) { EXPECT_EQ(c.deductedAmounts, Value<QString>(R"([{"id":"a","qty":2}])")); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.changes);
        c.check(C::fromRowWithChanges(row, Json::parse(c.changes), false));
    }
}

TEST_F(JobCompanionsTest, ChangesWrittenOverTheStoredRow) {
    const JobsTableData row = storedJob();
    // The full row goes in first, with its record number, so that the second write has something
    // to leave alone.
    await(db().dao<JobsDao>().upsertAll({row.toCompanion()}));
    // Combines both kinds of change: a null over a stored list, and a value for a column that
    // storedJob leaves unset.
    const auto changed =
        JobsTableCompanion::fromRowWithChanges(row, Json::parse(R"({"deducted_amounts": null, "notes": "n"})"), true);
    await(db().dao<JobsDao>().upsertAll({changed}));
    const auto stored = JobsTable::mapAll(db().selectBlocking(QStringLiteral("SELECT * FROM jobs")));
    // The second write met the same id and updated that row instead of adding another. As an
    // assertion it also protects the index accesses below.
    ASSERT_EQ(stored.size(), 1u);
    // An explicit null reaches the table and clears the column, unlike the absent record number.
    EXPECT_EQ(stored[0].deductedAmounts, std::nullopt);
    EXPECT_EQ(stored[0].notes, "n");
    EXPECT_EQ(stored[0].recordNo, 7);  // left out of the change, so untouched
    EXPECT_EQ(stored[0].status, "active");
}

TEST_F(JobCompanionsTest, WithRecordNoCopiesEveryColumn) {
    JobsTableCompanion c = storedJob().toCompanion();
    // The row id is set and the number removed on purpose, so that the copy has to drop the one
    // and add the other.
    c.rowid = 42;
    c.recordNo = Value<qint64>::absent();
    const JobsTableCompanion numbered = JobsTableCompanion::withRecordNo(c, 9);
    EXPECT_EQ(numbered.recordNo, Value<qint64>(9));
    EXPECT_FALSE(numbered.rowid.present());
    EXPECT_EQ(numbered.toColumns().size(), c.toColumns().size());  // rowid out, record_no in
    // Walks the source's columns, so a value lost or altered in the copy is reported under its
    // column name. The equal count above completes the proof: with one column out and one in,
    // nothing else was dropped or added.
    for (const auto& [column, value] : c.toColumns())
        if (column != QLatin1String("rowid")) {
            EXPECT_EQ(numbered.toColumns().value(column), value) << column.toStdString();
        }
}

// Without a stored row there is nothing to keep, so a missing key and a null both lead to the
// column's default, where an update would tell them apart.
TEST_F(JobCompanionsTest, NewJobRowFromItsMap) {
    using C = JobsTableCompanion;
    struct Case {
        const char* map;
        std::function<void(const C&)> check;
    };
    const Case cases[] = {
        {R"({"id": "j1"})",
         [](const C& c) {
             EXPECT_EQ(c.status, Value<QString>("PENDING"));
             EXPECT_EQ(c.userId, Value<QString>(""));
             EXPECT_EQ(c.title, Value<QString>(""));
             // Missing optional columns become an explicit null, not absent, so writing the row
             // over an existing one clears them.
             EXPECT_TRUE(c.description.isNull());
             EXPECT_TRUE(c.price.isNull());
             EXPECT_EQ(c.manualCost, Value<double>(0.0));
             // The three list columns default to an empty list, but the deductions below default
             // to null: no deductions recorded differs from an empty list of them.
             EXPECT_EQ(c.usedItems, Value<QString>("[]"));
             EXPECT_EQ(c.images, Value<QString>("[]"));
             EXPECT_EQ(c.pdfs, Value<QString>("[]"));
             EXPECT_TRUE(c.deductedAmounts.isNull());
             EXPECT_EQ(c.taxDeductible, Value<bool>(false));
             EXPECT_EQ(c.taxMode, Value<QString>("exclusive"));
             // A job without a date is scheduled for the current moment. The creation time gets no
             // such help and stays null.
             EXPECT_EQ(c.scheduledDate, Value<QString>("2025-04-01T12:00:00.000Z"));
             EXPECT_EQ(c.refundedAmount, Value<double>(0.0));
             EXPECT_TRUE(c.createdAt.isNull());
             EXPECT_EQ(c.localUpdatedAt, Value<QString>("2025-04-01T12:00:00.000Z"));
             EXPECT_EQ(c.isSynced, Value<bool>(true));
             // Left to the stored row: its human number, its deletion and its row id.
             EXPECT_FALSE(c.recordNo.present());
             EXPECT_FALSE(c.deletedAt.present());
             EXPECT_FALSE(c.rowid.present());
         }},
        // Null counts as absent.
        {R"({"id": "j1", "status": null, "manual_cost": null, "scheduled_date": null, "tax_mode": null})",
         [](const C& c) {
             // Each of the four ends at the same default as in the case with just an id.
             EXPECT_EQ(c.status, Value<QString>("PENDING"));
             EXPECT_EQ(c.manualCost, Value<double>(0.0));
             EXPECT_EQ(c.scheduledDate, Value<QString>("2025-04-01T12:00:00.000Z"));
             EXPECT_EQ(c.taxMode, Value<QString>("exclusive"));
         }},
        {R"({"id": "j1", "status": "active", "price": 12, "cost": 2.5, "tax_deductible": true,
             "scheduled_date": "2025-03-01T09:00:00.000000Z", "notes": "n", "client_id": 7})",
         [](const C& c) {
             EXPECT_EQ(c.status, Value<QString>("ACTIVE"));
             EXPECT_EQ(c.price, Value<double>(12.0));
             EXPECT_EQ(c.cost, Value<double>(2.5));
             EXPECT_EQ(c.taxDeductible, Value<bool>(true));
             // The six fraction digits are kept as given and not shortened to milliseconds.
             EXPECT_EQ(c.scheduledDate, Value<QString>("2025-03-01T09:00:00.000000Z"));
             EXPECT_EQ(c.notes, Value<QString>("n"));
             // A number in a text column is turned into its digits. The reverse, a text in a
             // number column, is refused at the end of this test.
             EXPECT_EQ(c.clientId, Value<QString>("7"));
         }},
        // Lists are encoded, texts taken as they are; a map is no list of deductions.
        {R"({"id": "j1", "used_items": [{"id": "a", "quantity": 2}, {"id": "b", "quantity": 1}],
             "images": "[\"u\"]", "pdfs": {"a": 1}, "deducted_amounts": {"a": 2}})",
         [](const C& c) {
             EXPECT_EQ(c.usedItems, Value<QString>(R"([{"id":"a","quantity":2},{"id":"b","quantity":1}])"));
             EXPECT_EQ(c.images, Value<QString>(R"(["u"])"));
             // A map in a list column falls back to that column's default: "[]" here, null for the
             // deductions.
             EXPECT_EQ(c.pdfs, Value<QString>("[]"));
             EXPECT_TRUE(c.deductedAmounts.isNull());
         }},
        {R"({"id": "j1", "deducted_amounts": [{"id": "a", "qty": 2}]})",
         [](const C& c) { EXPECT_EQ(c.deductedAmounts, Value<QString>(R"([{"id":"a","qty":2}])")); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.map);
        c.check(C::fromMap(Json::parse(c.map), true));
    }
    // The price is the text "12", not the number 12. It is neither converted nor dropped as null;
    // the conversion throws, so a row with a wrong kind of value does not get built.
    EXPECT_THROW(C::fromMap(Json::parse(R"({"id": "j1", "price": "12"})"), true), TypeError);
}

TEST_F(JobCompanionsTest, RewritingAJobKeepsItsNumberAndItsDeletion) {
    JobsDao& dao = db().dao<JobsDao>();
    await(dao.upsert(JobsTableCompanion::fromMap(Json::parse(R"({"id": "j1", "title": "Door"})"), true)));
    // Rows from fromMap leave the number absent, so it is set with direct SQL. The upsert that
    // follows must then not overwrite it.
    db().executeBlocking(QStringLiteral("UPDATE jobs SET record_no = 41 WHERE id = 'j1'"));
    await(dao.upsert(JobsTableCompanion::fromMap(Json::parse(R"({"id": "j1", "title": "Gate"})"), false)));
    // The second job has to exist before it can be marked deleted, and it is then written once
    // more under the same id.
    await(dao.upsert(JobsTableCompanion::fromMap(Json::parse(R"({"id": "j2", "title": "New"})"), false)));
    // Any text will do as a mark here, since the test just checks that it comes back unchanged.
    db().executeBlocking(QStringLiteral("UPDATE jobs SET deleted_at = 'then' WHERE id = 'j2'"));
    await(dao.upsert(JobsTableCompanion::fromMap(Json::parse(R"({"id": "j2", "title": "Again"})"), false)));
    // The order makes rows[0] the first job and rows[1] the second.
    const auto rows = JobsTable::mapAll(db().selectBlocking(QStringLiteral("SELECT * FROM jobs ORDER BY id")));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].title, "Gate");
    EXPECT_EQ(rows[0].recordNo, 41);
    // The first write passed true and the second false, so the flag follows the latest write while
    // the number stays.
    EXPECT_FALSE(rows[0].isSynced);
    EXPECT_EQ(rows[1].title, "Again");
    // Writing a deleted job again changes its title but does not bring it back.
    EXPECT_EQ(rows[1].deletedAt, "then");
}

TEST_F(JobCompanionsTest, HistoryEntryFromMap) {
    using C = JobHistoryTableCompanion;
    struct Case {
        const char* map;
        std::function<void(const C&)> check;
    };
    const Case cases[] = {
        {R"({"id": "h1", "job_id": "j1", "user_id": "u1", "note": "n"})",
         [](const C& c) {
             // An entry without a type counts as an update.
             EXPECT_EQ(c.type, Value<QString>("updated"));
             EXPECT_EQ(c.note, Value<QString>("n"));
             EXPECT_TRUE(c.details.isNull());
             EXPECT_TRUE(c.oldStatus.isNull());
             EXPECT_EQ(c.localUpdatedAt, Value<QString>("2025-04-01T12:00:00.000Z"));
             EXPECT_EQ(c.isSynced, Value<bool>(true));
             EXPECT_FALSE(c.rowid.present());
         }},
        {R"({"id": "h1", "type": "status_change", "details": "kept as text", "old_status": "PENDING"})",
         [](const C& c) {
             EXPECT_EQ(c.type, Value<QString>("status_change"));
             // A text is stored without JSON quotes around it; an object, as in the last case, is
             // stored as its compact JSON.
             EXPECT_EQ(c.details, Value<QString>("kept as text"));
             EXPECT_EQ(c.oldStatus, Value<QString>("PENDING"));
             // The links to the job and the user become empty text when missing, whereas the
             // optional columns become null.
             EXPECT_EQ(c.jobId, Value<QString>(""));
             EXPECT_EQ(c.userId, Value<QString>(""));
         }},
        {R"({"id": "h1", "details": 42})", [](const C& c) { EXPECT_TRUE(c.details.isNull()); }},
        {R"({"id": "h1", "details": {"count": 2, "title": "Door"}})",
         [](const C& c) { EXPECT_EQ(c.details, Value<QString>(R"({"count":2,"title":"Door"})")); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.map);
        // The synced flag is false for the one map that contains "status_change" and true for the
        // rest, so the first case can expect true.
        c.check(C::fromMap(Json::parse(c.map), !QByteArray(c.map).contains("status_change")));
    }
}

TEST_F(JobCompanionsTest, HistoryUpsertReplacesTheEntry) {
    auto& dao = db().dao<JobHistoryDao>();
    const Json entry = Json::parse(R"({"id": "h1", "job_id": "j1", "user_id": "u1", "type": "created"})");
    // Written as not synced first and as synced second, so the flag read back tells which of the
    // two writes is stored.
    await(dao.upsert(JobHistoryTableCompanion::fromMap(entry, false)));
    // A copy of the first entry with one key more: the id is the same, so the write has to replace
    // and not add.
    Json again = entry;
    again["note"] = "second";
    await(dao.upsert(JobHistoryTableCompanion::fromMap(again, true)));
    const auto rows = JobHistoryTable::mapAll(db().selectBlocking(QStringLiteral("SELECT * FROM job_history")));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].note, "second");
    EXPECT_TRUE(rows[0].isSynced);
    // An entry without an id is refused before any SQL.
    EXPECT_THROW(await(dao.upsert(JobHistoryTableCompanion::fromMap(Json::object(), false))), InvalidRowException);
}

TEST_F(JobCompanionsTest, PaymentsForJobOfThatUserNotDeleted) {
    // The default for the deletion mark is a null value, which makes the payment a live one.
    auto payment = [&](const char* id, const char* user, const char* job, SqlValue deletedAt = SqlValue()) {
        insert("job_payments", {{"id", id},
                                {"user_id", user},
                                {"job_id", job},
                                {"amount", 10.0},
                                {"currency", "EUR"},
                                {"method", "CASH"},
                                {"deleted_at", deletedAt}});
    };
    // Two payments match. Each of the three after them differs in a single respect: deleted,
    // another user, another job.
    payment("p1", "u1", "j1");
    payment("p2", "u1", "j1");
    payment("gone", "u1", "j1", SqlValue(QStringLiteral("2025-01-01T00:00:00.000Z")));
    payment("other-user", "u2", "j1");
    payment("other-job", "u1", "j2");
    QStringList ids = idsOf(await(db().dao<JobPaymentsDao>().paymentsForJob("u1", "j1")));
    // Sorting takes the order of the result out of the test; which payments are returned is all
    // that matters.
    ids.sort();
    EXPECT_EQ(ids, (QStringList{"p1", "p2"}));
    EXPECT_TRUE(await(db().dao<JobPaymentsDao>().paymentsForJob("u3", "j1")).empty());
}

TEST_F(JobCompanionsTest, TheJobsPrimaryInvoice) {
    auto doc = [](const char* id, const char* status, const char* date) {
        InvoicesTableData r;
        r.id = id;
        r.status = status;
        r.invoiceDate = date;
        return r;
    };
    // Status ranks before date: a sent document from January beats a draft from March, and a draft
    // beats a later cancelled one. Within a rank the later date wins, so the sent one from
    // February beats the paid one from January. On equal dates the first in the list wins. A
    // cancelled document is still picked when it is the only one, and case does not matter, as
    // "Draft" shows.
    const struct {
        std::vector<InvoicesTableData> rows;
        std::optional<QString> picked;
    } cases[] = {
        {{}, std::nullopt},
        {{doc("cancelled", "cancelled", "2026-03-01"), doc("draft", "draft", "2026-01-01")}, "draft"},
        {{doc("draft", "Draft", "2026-03-01"), doc("sent", "sent", "2026-01-01")}, "sent"},
        {{doc("early", "paid", "2026-01-01"), doc("late", "sent", "2026-02-01")}, "late"},
        {{doc("first", "sent", "2026-01-01"), doc("second", "paid", "2026-01-01")}, "first"},
        {{doc("only", "CANCELLED", "2026-01-01")}, "only"},
    };
    for (const auto& c : cases) {
        const std::optional<InvoicesTableData> picked = pickPrimaryInvoice(c.rows);
        // Compares ids, with nullopt on both sides when the list is empty.
        EXPECT_EQ(picked ? std::optional<QString>(picked->id) : std::nullopt, c.picked);
    }

    // Only the user's live invoices of the job count, quotes and credit notes never.
    auto row = [&](const char* id, const char* user, const char* job, const char* type, SqlValue deletedAt) {
        // The id doubles as the invoice number, which is what the last check reads.
        insert("invoices", {{"id", id},
                            {"user_id", user},
                            {"invoice_no", id},
                            {"job_id", job},
                            {"status", "sent"},
                            {"document_type", type},
                            {"invoice_date", "2026-01-01"},
                            {"due_date", "2026-01-15"},
                            {"deleted_at", deletedAt}});
    };
    // Each of these three misses one condition: the type, the deletion mark, the owner.
    row("quote", "u1", "j1", "quote", SqlValue());
    row("gone", "u1", "j1", "invoice", SqlValue(QStringLiteral("then")));
    row("theirs", "u2", "j1", "invoice", SqlValue());
    // Has to run before the matching invoice is inserted; it shows that none of the three rows is
    // taken as a substitute.
    EXPECT_FALSE(await(db().dao<InvoicesDao>().primaryInvoiceForJob("u1", "j1")).has_value());
    row("mine", "u1", "j1", "invoice", SqlValue());
    EXPECT_EQ(await(db().dao<InvoicesDao>().primaryInvoiceForJob("u1", "j1"))->invoiceNo, "mine");
}

TEST_F(JobCompanionsTest, AnOpenPaymentIsConfirmedOrPendingAndNotDeleted) {
    struct Case {
        const char* status;
        // A null pointer stands for a payment that is not deleted.
        const char* deletedAt;
        const char* user;
        bool open;
    };
    // " Confirmed " counts as open, so the comparison ignores case and surrounding spaces. A
    // deleted payment is not open even when confirmed.
    const Case cases[] = {
        {"confirmed", nullptr, "u1", true},  {"pending", nullptr, "u1", true},   {" Confirmed ", nullptr, "u1", true},
        {"failed", nullptr, "u1", false},    {"refunded", nullptr, "u1", false}, {"confirmed", "then", "u1", false},
        {"confirmed", nullptr, "u2", false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.status) + (c.deletedAt ? " deleted" : "") + " " + c.user);
        // Each case gets its own job, job1 to job7, so an open payment from an earlier case cannot
        // answer for a later one. The payment id uses the same number after it has been raised.
        const QString job = QStringLiteral("job%1").arg(++n);
        insert("job_payments", {{"id", QStringLiteral("p%1").arg(n)},
                                {"user_id", c.user},
                                {"job_id", job},
                                {"amount", 10.0},
                                {"currency", "EUR"},
                                {"method", "CASH"},
                                {"status", c.status},
                                {"deleted_at", c.deletedAt ? SqlValue(QString::fromLatin1(c.deletedAt)) : SqlValue()}});
        // The question is put for "u1" in each case, so the payment of "u2" tests the owner
        // condition.
        EXPECT_EQ(await(db().dao<JobPaymentsDao>().hasOpenPayment("u1", job)), c.open);
    }
}

}  // namespace
}  // namespace qw::test
