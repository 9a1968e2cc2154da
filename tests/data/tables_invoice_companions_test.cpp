// The partial rows of documents: a stored document with an update's change
// map (which keys a null clears, which it leaves, which it zeroes), a new
// document's defaults, and a history entry map.
#include "core/timestamps.h"
#include "data/tables/invoice_history_table.h"
#include "data/tables/invoices_table.h"

#include <functional>
#include <gtest/gtest.h>

namespace qw::test {
namespace {

// Checks how partial rows of the invoice and history tables are built from JSON maps, with no
// database involved. The record built here plays the stored side: the first test lays change maps
// over it through fromRowWithChanges and compares the resulting columns. The other two tests build
// rows through fromMap, with nothing stored to fall back on. The fixture stops the clock, so time
// stamps taken during a conversion can be compared exactly. An expected column is in one of three
// states: a value, an explicit null, or absent.
InvoicesTableData storedDocument() {
    InvoicesTableData r;
    r.id = "d1";
    r.userId = "u1";
    r.invoiceNo = "INV-0007";
    r.clientEmail = "ann@example.test";
    r.clientName = "Ann Lee";
    r.invoiceDate = "2025-03-01T10:00:00.000Z";
    r.dueDate = "2025-03-15T10:00:00.000Z";
    r.paidDate = "2025-03-05T10:00:00.000Z";
    r.status = "sent";
    r.documentType = "invoice";
    // The JSON columns hold compact text, and the checks compare it character by character, so an
    // unchanged column must not be parsed and written again in another layout.
    r.refundRestock = R"({"i1":2})";
    r.lineItems = R"([{"id":"l1","line_total":50}])";
    r.subtotal = 50;
    r.total = 60;
    r.taxMode = "inclusive";
    r.discountType = "percent";
    r.currencyCode = "GBP";
    r.currencySymbol = "£";
    r.createdAt = "2025-03-01T10:00:00.000Z";
    r.updatedAt = "2025-03-02T09:00:00.000Z";
    r.deletedAt = std::nullopt;
    // Given a value so that the check for an absent path means something: a path copied from the
    // row would show up there.
    r.localPdfPath = "/tmp/d1.pdf";
    // True here while the update test passes false, so the false it expects cannot have been
    // copied from the row.
    r.isSynced = true;
    return r;
}

class InvoiceCompanionsTest : public ::testing::Test {
protected:
    // With the clock stopped at noon UTC, the stamp taken inside a conversion equals the one the
    // check takes afterwards.
    void SetUp() override { Clock::setNowForTesting(Instant::utc(2025, 4, 1, 12)); }
    // The override is static state and would otherwise reach later tests in the same process.
    void TearDown() override { Clock::setNowForTesting(std::nullopt); }
};

TEST_F(InvoiceCompanionsTest, UpdateRowTakesEachColumnByItsRule) {
    using C = InvoicesTableCompanion;
    // Each check covers just the columns its case is about. What holds for every change map is
    // checked once, in the loop.
    struct Case {
        const char* name;
        const char* changes;
        std::function<void(const C&)> check;
    };
    const Case cases[] = {
        {"nothing changed keeps every stored value", "{}",
         [](const C& c) {
             EXPECT_EQ(c.invoiceNo, Value<QString>("INV-0007"));
             EXPECT_EQ(c.clientEmail, Value<QString>("ann@example.test"));
             EXPECT_EQ(c.refundRestock, Value<QString>(R"({"i1":2})"));
             EXPECT_EQ(c.lineItems, Value<QString>(R"([{"id":"l1","line_total":50}])"));
             EXPECT_EQ(c.total, Value<double>(60));
             EXPECT_EQ(c.taxMode, Value<QString>("inclusive"));
             EXPECT_EQ(c.updatedAt, Value<QString>("2025-03-02T09:00:00.000Z"));
         }},
        {"a null text of the nullable kind clears it", R"({"client_email": null, "notes": null})",
         [](const C& c) {
             // The stored row has an address, so this null comes from the change map. The name is
             // not in the map and therefore stays.
             EXPECT_TRUE(c.clientEmail.isNull());
             EXPECT_TRUE(c.notes.isNull());
             EXPECT_EQ(c.clientName, Value<QString>("Ann Lee"));
         }},
        {"a null status, number or currency leaves the stored one",
         R"({"status": null, "invoice_no": null, "currency_code": null, "updated_at": null})",
         [](const C& c) {
             // For these four columns a null acts like a missing key.
             EXPECT_EQ(c.status, Value<QString>("sent"));
             EXPECT_EQ(c.invoiceNo, Value<QString>("INV-0007"));
             EXPECT_EQ(c.currencyCode, Value<QString>("GBP"));
             EXPECT_EQ(c.updatedAt, Value<QString>("2025-03-02T09:00:00.000Z"));
         }},
        {"a null amount writes 0", R"({"subtotal": null, "total": 12})",
         [](const C& c) {
             // The stored subtotal is 50. A null neither keeps it nor stores a null, but gives 0;
             // the whole number 12 arrives as a double.
             EXPECT_EQ(c.subtotal, Value<double>(0));
             EXPECT_EQ(c.total, Value<double>(12));
         }},
        {"dates: the two required keep theirs for null, paid and sent clear",
         R"({"invoice_date": null, "due_date": "2025-04-30T00:00:00.000Z", "paid_date": null})",
         [](const C& c) {
             // Null means two things among the dates: it keeps the stored invoice date but clears
             // the stored paid date of 5 March.
             EXPECT_EQ(c.invoiceDate, Value<QString>("2025-03-01T10:00:00.000Z"));
             EXPECT_EQ(c.dueDate, Value<QString>("2025-04-30T00:00:00.000Z"));
             EXPECT_TRUE(c.paidDate.isNull());
             EXPECT_TRUE(c.sentDate.isNull());  // stored null stays null
         }},
        {"dates of other forms are stored in the one UTC form",
         R"({"due_date": "2025-04-30T10:00:00+02:00", "sent_date": "2025-04-02T09:00:00.123456Z",
             "invoice_date": "2025-04-01"})",
         [](const C& c) {
             // 10:00 at an offset of two hours is 08:00 in UTC, written with milliseconds.
             EXPECT_EQ(c.dueDate, Value<QString>("2025-04-30T08:00:00.000Z"));
             // Already in UTC, so all six fraction digits survive; cutting to milliseconds would
             // lose 456 microseconds.
             EXPECT_EQ(c.sentDate, Value<QString>("2025-04-02T09:00:00.123456Z"));
             EXPECT_EQ(c.invoiceDate, Value<QString>("2025-04-01"));  // a date alone is no instant
         }},
        {"tax mode null falls back to exclusive", R"({"tax_mode": null})",
         [](const C& c) { EXPECT_EQ(c.taxMode, Value<QString>("exclusive")); }},
        {"lines: a list is encoded, a text kept", R"({"line_items": [{"id": "a"}]})",
         [](const C& c) { EXPECT_EQ(c.lineItems, Value<QString>(R"([{"id":"a"}])")); }},
        {"lines of another kind leave the stored lines", R"({"line_items": 3})",
         [](const C& c) { EXPECT_EQ(c.lineItems, Value<QString>(R"([{"id":"l1","line_total":50}])")); }},
        {"restock: an empty map is stored as null", R"({"refund_restock": {}})",
         [](const C& c) { EXPECT_TRUE(c.refundRestock.isNull()); }},
        {"restock: a map with entries as its JSON", R"({"refund_restock": {"i2": 5}})",
         [](const C& c) { EXPECT_EQ(c.refundRestock, Value<QString>(R"({"i2":5})")); }},
        {"owner, id and creation never change", R"({"id": "x", "user_id": "u9", "created_at": "2030-01-01"})",
         [](const C& c) {
             // All three keys are present with other values and the stored ones win, so a change
             // map cannot hand a document to another user or give it a new id.
             EXPECT_EQ(c.id, Value<QString>("d1"));
             EXPECT_EQ(c.userId, Value<QString>("u1"));
             EXPECT_EQ(c.createdAt, Value<QString>("2025-03-01T10:00:00.000Z"));
         }},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        const C c = C::fromRowWithChanges(storedDocument(), Json::parse(tc.changes), false);
        tc.check(c);
        // Local-only columns: the PDF path and the deletion mark are not carried.
        EXPECT_EQ(c.localPdfPath, Value<QString>::absent());
        // Absent is not the same as null: an explicit null would clear the mark in the table,
        // while an absent column is left out of the write.
        EXPECT_EQ(c.deletedAt, Value<QString>::absent());
        EXPECT_EQ(c.isSynced, Value<bool>(false));
        EXPECT_EQ(c.localUpdatedAt, Value<QString>(nowUtcIso()));
    }
}

TEST_F(InvoiceCompanionsTest, NewRowDefaults) {
    // The map has no user, number, status or dates, so most expectations below are defaults. The
    // null client name and the empty restock text test what counts as no value.
    const InvoicesTableCompanion c =
        InvoicesTableCompanion::fromMap(Json::parse(R"({"id": "n1", "created_at": "2025-04-01T08:00:00.000Z",
                        "line_items": [{"id": "a"}], "refund_restock": "", "client_name": null})"),
                                        true);
    EXPECT_EQ(c.userId, Value<QString>(""));
    EXPECT_EQ(c.invoiceNo, Value<QString>(""));
    EXPECT_EQ(c.status, Value<QString>("draft"));
    EXPECT_EQ(c.documentType, Value<QString>("invoice"));
    EXPECT_EQ(c.taxMode, Value<QString>("exclusive"));
    EXPECT_EQ(c.discountType, Value<QString>("fixed"));
    EXPECT_EQ(c.currencyCode, Value<QString>("EUR"));
    EXPECT_EQ(c.currencySymbol, Value<QString>("€"));
    EXPECT_EQ(c.total, Value<double>(0));
    EXPECT_EQ(c.lineItems, Value<QString>(R"([{"id":"a"}])"));
    // An empty text is stored as null, just as an empty map is in the update test.
    EXPECT_TRUE(c.refundRestock.isNull());
    EXPECT_TRUE(c.clientName.isNull());
    // The table requires both dates: without them the document is dated when it was made.
    EXPECT_EQ(c.invoiceDate, Value<QString>("2025-04-01T08:00:00.000Z"));
    EXPECT_EQ(c.dueDate, Value<QString>("2025-04-01T08:00:00.000Z"));
    EXPECT_EQ(c.isSynced, Value<bool>(true));
    // The defaults alone make the row complete enough for validate to report nothing.
    EXPECT_TRUE(c.validate(true).isEmpty());
}

TEST_F(InvoiceCompanionsTest, HistoryEntryFromItsMap) {
    // With just an id, the type and the document link get text defaults, while details becomes
    // null.
    const InvoiceHistoryTableCompanion bare =
        InvoiceHistoryTableCompanion::fromMap(Json::parse(R"({"id": "h1"})"), false);
    EXPECT_EQ(bare.type, Value<QString>("updated"));
    EXPECT_EQ(bare.invoiceId, Value<QString>(""));
    EXPECT_TRUE(bare.details.isNull());
    EXPECT_EQ(bare.isSynced, Value<bool>(false));

    // An object is stored as compact JSON, so the space after the colon goes. A text is stored
    // bare, without its JSON quotes. A number is neither and gives null.
    const std::pair<const char*, Value<QString>> details[] = {
        {R"({"invoice_no": "A-1"})", Value<QString>(R"({"invoice_no":"A-1"})")},
        {R"("as text")", Value<QString>("as text")},
        {"12", Value<QString>::null()},
    };
    for (const auto& [value, stored] : details) {
        SCOPED_TRACE(value);
        Json map = Json::object();
        map["id"] = "h2";
        map["details"] = Json::parse(value);
        EXPECT_EQ(InvoiceHistoryTableCompanion::fromMap(map, true).details, stored);
    }
}

}  // namespace
}  // namespace qw::test
