// Stuck records: the listing over both queues, the reasons shown for an
// operation's error, the record routes and the file-reference removal.
#include "sync_fixture.h"

#include "sync/stuck_records.h"

namespace qw::synctest {
namespace {

// One row of the reason table. `error` is optional so that a missing error and an empty one can be
// tested apart. `key` is the expected text key, and `hasDetail` says whether the raw error should
// be handed on as the technical detail.
struct ReasonCase {
    const char* name;
    std::optional<QString> error;
    QString operation;
    QString key;
    bool hasDetail;
};

class StuckReasonTable : public ::testing::TestWithParam<ReasonCase> {};

// Detail and key are checked separately because they are decided separately: an error that matches
// no rule still gives `sync.reason_unknown` but keeps its text as detail. `*c.error` may be read
// under `hasDetail` because each row that sets the flag also has an error.
TEST_P(StuckReasonTable, ErrorAndOperationGiveTheReason) {
    const ReasonCase& c = GetParam();
    const StuckReason r = stuckReasonFor(c.error, c.operation);
    EXPECT_EQ(r.key, c.key);
    EXPECT_EQ(r.detail.has_value(), c.hasDetail);
    if (c.hasDetail) {
        EXPECT_EQ(*r.detail, *c.error) << "the whole error text is the technical detail";
    }
}

// The rows fix how a code is read: lower-case `code`, a colon, optional blank or tab, then the
// whole number, so `code:42501` matches while `Code: 23503`, a bare 42501 and 425011 do not. With
// two codes the first decides: 23503 then 42501 on an UPDATE gives the missing parent. 42501 means
// "not yours" for UPDATE and DELETE but not for INSERT, and 23505 needs `invoice_no` or `our_ref`
// in the text to get its own reason. The names become test names, so they must stay unique and
// alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Reasons, StuckReasonTable,
    ::testing::Values(
        ReasonCase{"NoError", std::nullopt, "UPDATE", "sync.reason_unknown", false},
        ReasonCase{"EmptyError", QString(), "INSERT", "sync.reason_unknown", false},
        ReasonCase{"RlsOnUpdate", QStringLiteral("RestError(code: 42501, message: row-level security)"), "UPDATE",
                   "sync.reason_not_yours", true},
        ReasonCase{"RlsOnDelete", QStringLiteral("code:42501 denied"), "DELETE", "sync.reason_not_yours", true},
        ReasonCase{"RlsOnInsertIsUnknown", QStringLiteral("code: 42501 new row violates policy"), "INSERT",
                   "sync.reason_unknown", true},
        ReasonCase{"InvoiceNumberTaken",
                   QStringLiteral("code: 23505 duplicate key value violates unique constraint invoices_invoice_no_key"),
                   "INSERT", "sync.reason_invoice_no_taken", true},
        ReasonCase{"PaymentRefTaken", QStringLiteral("code: 23505 duplicate key (our_ref)=(P-17)"), "INSERT",
                   "sync.reason_payment_ref_taken", true},
        ReasonCase{"OtherUniqueKey", QStringLiteral("code: 23505 duplicate key (email)"), "UPDATE",
                   "sync.reason_unknown", true},
        ReasonCase{"MissingParent", QStringLiteral("code:\t23503 insert violates foreign key jobs_client_id_fkey"),
                   "INSERT", "sync.reason_missing_parent", true},
        ReasonCase{"CodeWordIsCaseSensitive", QStringLiteral("Code: 23503 foreign key"), "INSERT",
                   "sync.reason_unknown", true},
        ReasonCase{"NumberWithoutCodeLabel", QStringLiteral("42501 permission denied"), "UPDATE", "sync.reason_unknown",
                   true},
        ReasonCase{"LongerCodeIsNotTheSame", QStringLiteral("code: 425011 something"), "UPDATE", "sync.reason_unknown",
                   true},
        ReasonCase{"FirstCodeCounts", QStringLiteral("code: 23503 then code: 42501"), "UPDATE",
                   "sync.reason_missing_parent", true}),
    [](const ::testing::TestParamInfo<ReasonCase>& i) { return std::string(i.param.name); });

// Builds an entry in memory, without a database, for the rule tests below. The record id is fixed
// at `r1`, since these rules depend on table, operation, error and the `pos` flag.
TakiliKayit record(const QString& table, const QString& op, const QString& error = {}, bool pos = false) {
    TakiliKayit k;
    k.tablo = table;
    k.kayit = QStringLiteral("r1");
    k.islem = op;
    // An empty argument leaves `hata` unset, so a case without an error looks like a queue row
    // that has none.
    if (!error.isEmpty()) k.hata = error;
    k.pos = pos;
    return k;
}

// The operation plays no part in the route: a FILE entry of `vehicles` goes to the same page as a
// row change would. The `pos` flag sends an invoice to the counter sale history instead of
// `/invoices`. Tables without a page of their own, here `job_payments` and `client_history`, give
// no route, so a caller has to handle `nullopt`.
TEST(StuckRecordRules, RoutesFollowTheTableAndCounterSalesGoToTheirHistory) {
    const std::vector<std::pair<TakiliKayit, std::optional<QString>>> cases = {
        {record("clients", "UPDATE"), QStringLiteral("/clients")},
        {record("vehicles", "FILE"), QStringLiteral("/vehicles")},
        {record("inbound_orders", "INSERT"), QStringLiteral("/inbound")},
        {record("todos", "DELETE"), QStringLiteral("/todo")},
        {record("vault", "UPDATE"), QStringLiteral("/vault")},
        {record("invoices", "UPDATE"), QStringLiteral("/invoices")},
        {record("invoices", "UPDATE", {}, true), QStringLiteral("/pos/history")},
        {record("job_payments", "INSERT"), std::nullopt},
        {record("client_history", "INSERT"), std::nullopt},
    };
    // The entry's text form goes into the failure message because the loop shares one assertion; a
    // failure then names its case, for example `clients/r1` with UPDATE.
    for (const auto& [stuck, route] : cases)
        EXPECT_EQ(stuckRecordRoute(stuck), route) << stuck.toString().toStdString();
}

// The negative cases take away one condition at a time. `clash` holds both the code 23505 and the
// column `invoice_no`, so with `clash` only the operation or the table can make the answer false.
TEST(StuckRecordRules, InvoiceNumberConflictNeedsTheTableTheCodeAndTheColumn) {
    const QString clash = QStringLiteral("code: 23505 duplicate key invoice_no");
    EXPECT_TRUE(isInvoiceNumberConflict(record("invoices", "INSERT", clash)));
    EXPECT_TRUE(isInvoiceNumberConflict(record("invoices", "UPDATE", clash)));
    // A FILE entry is refused even with the matching text, because an upload does not write the
    // invoice number.
    EXPECT_FALSE(isInvoiceNumberConflict(record("invoices", "FILE", clash)));
    EXPECT_FALSE(isInvoiceNumberConflict(record("jobs", "INSERT", clash)));
    // The same code on another column is a different conflict, and the column name without the
    // code, in the next case, is not a conflict at all. An entry without an error must also answer
    // false.
    EXPECT_FALSE(isInvoiceNumberConflict(record("invoices", "INSERT", "code: 23505 duplicate key our_ref")));
    EXPECT_FALSE(isInvoiceNumberConflict(record("invoices", "INSERT", "invoice_no is required")));
    EXPECT_FALSE(isInvoiceNumberConflict(record("invoices", "INSERT")));
}

// The repair follows from the operation alone; the table is `jobs` throughout. Discarding files
// needs no question, while discarding a record that may exist only on this device does.
TEST(StuckRecordRules, EachOperationHasItsRepairAndOnlyTheLocalDeleteAsksFirst) {
    const StuckRecordAction file = stuckRecordAction(record("jobs", "FILE"));
    EXPECT_EQ(file.repair, StuckRepair::discardFiles);
    EXPECT_EQ(file.labelKey, "sync.action_delete_local");
    EXPECT_FALSE(file.needsConfirmation);
    const StuckRecordAction update = stuckRecordAction(record("jobs", "UPDATE"));
    EXPECT_EQ(update.repair, StuckRepair::revertToServer);
    EXPECT_EQ(update.labelKey, "sync.action_revert_server");
    const StuckRecordAction del = stuckRecordAction(record("jobs", "DELETE"));
    EXPECT_EQ(del.repair, StuckRepair::cancelDelete);
    EXPECT_EQ(del.labelKey, "sync.action_cancel_delete");
    // Operations without a repair of their own fall back to `discardLocal`, so a special operation
    // such as `STOCK_ADD` is treated like an INSERT and must ask first.
    for (const char* op : {"INSERT", "STOCK_ADD", "JOB_RPC"}) {
        const StuckRecordAction other = stuckRecordAction(record("jobs", op));
        EXPECT_EQ(other.repair, StuckRepair::discardLocal) << op;
        EXPECT_TRUE(other.needsConfirmation) << op;
    }
    EXPECT_EQ(stuckTitleKey(record("jobs", "FILE")), "sync.stuck_file_title");
    EXPECT_EQ(stuckTitleKey(record("jobs", "UPDATE")), "sync.stuck_update_title");
    EXPECT_EQ(stuckTitleKey(record("jobs", "DELETE")), "sync.stuck_delete_title");
    EXPECT_EQ(stuckTitleKey(record("jobs", "INSERT")), "sync.stuck_insert_title");
    // For a FILE entry the error text is ignored. `code: 42501` on an UPDATE would give
    // `sync.reason_not_yours` with a detail; here it gives the general file reason and no detail.
    EXPECT_EQ(stuckReasonOf(record("jobs", "FILE", "code: 42501")).key, "sync.reason_file_failed");
    EXPECT_FALSE(stuckReasonOf(record("jobs", "FILE", "code: 42501")).detail);
}

// One row of the removal table. `value` is the column as stored, either a JSON list of paths or
// one plain path. An `expected` of `nullopt` means nothing is left to store, which the caller must
// turn into whatever the column accepts as empty.
struct RefCase {
    const char* name;
    std::optional<QString> value;
    QString path;
    std::optional<QString> expected;
};

class RemoveFileReferenceTable : public ::testing::TestWithParam<RefCase> {};

TEST_P(RemoveFileReferenceTable, TakesOnlyThePathOut) {
    const RefCase& c = GetParam();
    EXPECT_EQ(removeFileReference(c.value, c.path), c.expected);
}

// A list loses each copy of the path, and a list that ends up empty gives `nullopt`, not `[]`.
// When nothing matches, the stored text comes back untouched: `[ "/tmp/b.jpg" ]` keeps its inner
// blanks, so it is not parsed and written anew. In the Windows row the raw string has four
// backslashes, which JSON decodes to two, while the path has one, so the escaped spelling must
// match as well. Text that starts like a list but does not parse is compared whole, and an empty
// path removes nothing.
INSTANTIATE_TEST_SUITE_P(
    References, RemoveFileReferenceTable,
    ::testing::Values(
        RefCase{"ListKeepsTheOtherFile", QStringLiteral(R"(["/tmp/a.jpg","https://x/b.jpg"])"), "/tmp/a.jpg",
                QStringLiteral(R"(["https://x/b.jpg"])")},
        RefCase{"ListDropsEveryCopy", QStringLiteral(R"(["/tmp/a.jpg","/tmp/b.jpg","/tmp/a.jpg"])"), "/tmp/a.jpg",
                QStringLiteral(R"(["/tmp/b.jpg"])")},
        RefCase{"LastEntryGivesNone", QStringLiteral(R"(["/tmp/a.jpg"])"), "/tmp/a.jpg", std::nullopt},
        RefCase{"ListWithoutThePathIsUnchanged", QStringLiteral(R"([ "/tmp/b.jpg" ])"), "/tmp/a.jpg",
                QStringLiteral(R"([ "/tmp/b.jpg" ])")},
        RefCase{"WindowsPathStoredEscaped", QStringLiteral(R"(["C:\\\\f\\\\a.jpg","keep"])"), "C:\\f\\a.jpg",
                QStringLiteral(R"(["keep"])")},
        RefCase{"SingleValueEqualGivesNone", QStringLiteral("/tmp/a.jpg"), "/tmp/a.jpg", std::nullopt},
        RefCase{"SingleOtherValueKept", QStringLiteral("https://x/a.jpg"), "/tmp/a.jpg",
                QStringLiteral("https://x/a.jpg")},
        RefCase{"BrokenListComparedAsText", QStringLiteral("[not json"), "/tmp/a.jpg", QStringLiteral("[not json")},
        RefCase{"EmptyPathChangesNothing", QStringLiteral("/tmp/a.jpg"), "", QStringLiteral("/tmp/a.jpg")},
        RefCase{"NoValueStaysNone", std::nullopt, "/tmp/a.jpg", std::nullopt}),
    [](const ::testing::TestParamInfo<RefCase>& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------------------
// Listing over a real database

class StuckListingTest : public SyncFixture {
public:
    // Writes an upload row straight into the table, past the engine, so a test can choose the
    // failure count. The status is `failed` even for low counts; what decides whether the row is
    // stuck is `retry_count`. An empty `user` stands for the signed-in one.
    qint64 upload(const QString& table, const QString& parentId, int retries, const QString& user = {}) {
        return db->insertBlocking(
            "INSERT INTO file_upload_queue (user_id, bucket_name, file_path_local, file_path_remote, content_type, "
            "parent_table, parent_id, parent_column, status, retry_count, created_at) VALUES "
            "(?, 'job-files', '/tmp/x.jpg', 'u/x.jpg', 'image/jpeg', ?, ?, 'images', 'failed', ?, ?)",
            {user.isEmpty() ? userId : user, table, parentId, retries, nowUtcIso()});
    }
    // Asks for the signed-in user's records only, so rows of another account must not turn up in
    // any result.
    std::vector<TakiliKayit> list() { return await(db->dao<SyncDao>().stuckRecords(userId)); }
};

// Rows are grouped by record. The two operations of `c1`, with 10 and 12 failures, become one
// entry, and the three uploads of `v1`, with 10, 11 and 3, become one entry with a file count of
// 2. Entries from the operation queue come before those from the upload queue.
TEST_F(StuckListingTest, OperationsFirstThenFilesOneEntryPerRecord) {
    rawQueueRow("UPDATE", "clients", "c1", Json{{"name", "a"}}, 10);
    rawQueueRow("UPDATE", "clients", "c1", Json{{"name", "b"}}, 12);
    upload("vehicles", "v1", 10);
    upload("vehicles", "v1", 11);
    upload("vehicles", "v1", 3);
    const auto stuck = list();
    // An ASSERT, because the lines below index into the list and must not run on a shorter one.
    ASSERT_EQ(stuck.size(), 2u);
    EXPECT_EQ(stuck[0].toString(), "TakiliKayit(clients/c1, UPDATE)");
    EXPECT_EQ(stuck[0].dosyaSayisi, 0);
    EXPECT_EQ(stuck[1].toString(), "TakiliKayit(vehicles/v1, FILE)");
    EXPECT_EQ(stuck[1].dosyaSayisi, 2) << "only the uploads that reached ten failures count";
    EXPECT_FALSE(stuck[1].hata.has_value());
    EXPECT_EQ(stuckRecordRoute(stuck.front()), QStringLiteral("/clients"));
}

// When both queues hold the same table and id, the operation wins and the FILE entry is dropped,
// so the user sees one problem. The error written to the queue row has to arrive in `hata`, as the
// reason shown is worked out from it.
TEST_F(StuckListingTest, RecordWithAStuckOperationAndStuckFilesIsListedOnceAsTheOperation) {
    const qint64 op = rawQueueRow("UPDATE", "jobs", "j1", Json{{"title", "t"}}, 10);
    exec("UPDATE sync_queue SET error_message = 'code: 42501 denied' WHERE id = ?", {op});
    upload("jobs", "j1", 10);
    const auto stuck = list();
    ASSERT_EQ(stuck.size(), 1u);
    EXPECT_EQ(stuck[0].islem, "UPDATE");
    EXPECT_EQ(stuck[0].hata.value_or(""), "code: 42501 denied");
}

// Pins the lower edge: 9 failures are not listed, while 10 are, as the other listing tests show.
// The rows of the other account do reach 10, so only their user id keeps them out.
TEST_F(StuckListingTest, BelowTenFailuresAndOtherAccountsAreLeftOut) {
    rawQueueRow("INSERT", "clients", "c1", Json::object(), 9);
    rawQueueRow("INSERT", "clients", "c2", Json::object(), 10, std::nullopt, QStringLiteral("someone-else"));
    upload("jobs", "j1", 10, QStringLiteral("someone-else"));
    EXPECT_TRUE(list().empty());
}

// The queued payloads are empty, so the mark cannot come from them; it has to be read from the
// local `invoices` rows. Either the document type `receipt` or the internal note `__pos__` is
// enough, and `in1` with neither stays an ordinary invoice.
TEST_F(StuckListingTest, CounterSaleDocumentsAreMarked) {
    exec("INSERT INTO invoices (id, user_id, invoice_no, invoice_date, due_date, document_type, internal_notes, "
         "updated_at) VALUES ('rc1', ?, 'R-1', '2026-01-01', '2026-01-01', 'receipt', NULL, ?), "
         "('pos1', ?, 'I-2', '2026-01-01', '2026-01-01', 'invoice', '__pos__', ?), "
         "('in1', ?, 'I-3', '2026-01-01', '2026-01-01', 'invoice', NULL, ?)",
         {userId, nowUtcIso(), userId, nowUtcIso(), userId, nowUtcIso()});
    // The queue order fixes the indexes used below: `rc1` is 0, `pos1` is 1 and `in1` is 2. The
    // stuck upload of `rc1` adds no fourth entry, because its operation is already listed.
    rawQueueRow("INSERT", "invoices", "rc1", Json::object(), 10);
    rawQueueRow("INSERT", "invoices", "pos1", Json::object(), 10);
    rawQueueRow("INSERT", "invoices", "in1", Json::object(), 10);
    upload("invoices", "rc1", 10);
    const auto stuck = list();
    ASSERT_EQ(stuck.size(), 3u);
    EXPECT_TRUE(stuck[0].pos);
    EXPECT_TRUE(stuck[1].pos);
    EXPECT_FALSE(stuck[2].pos);
    EXPECT_EQ(stuckRecordRoute(stuck[0]), QStringLiteral("/pos/history"));
    EXPECT_EQ(stuckRecordRoute(stuck[2]), QStringLiteral("/invoices"));
}

}  // namespace
}  // namespace qw::synctest
