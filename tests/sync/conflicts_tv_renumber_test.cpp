// TV slide and payload merges, and the pieces of a document number clash.
#include "sync/conflicts/renumber_pieces.h"
#include "sync/conflicts/tv_merge.h"

#include "support/literals.h"
#include "support/time_zone_scope.h"
#include <gtest/gtest.h>

namespace qw {
namespace {

// One merge case as JSON texts: the common base, this device's version and the other device's. The
// merged map holds what has to be saved, not the whole slide, so a column that did not change here
// is absent from it.
struct SlideCase {
    const char* name;
    const char* base;
    const char* local;
    const char* remote;
    const char* merged;
    // Column names, or payload.key for a key inside the payload. The lists are compared in order.
    QStringList conflicts;
    const char* savedAsOther;  // the map saved when the other device's version is kept
};

class TvSlideMergeTest : public ::testing::TestWithParam<SlideCase> {};

TEST_P(TvSlideMergeTest, MergesThreeVersions) {
    const SlideCase& c = GetParam();
    const Json base = j(c.base), local = j(c.local), remote = j(c.remote);
    const TvSlideMergeResult r = mergeTvSlide(base, local, remote);
    EXPECT_EQ(r.merged, j(c.merged)) << c.name;
    EXPECT_EQ(r.conflicts, c.conflicts) << c.name;
    // In a conflict the merged map already carries this device's value, so keeping this device's
    // version returns it as it is.
    EXPECT_EQ(r.mergedPayload(true, remote), r.merged) << c.name;
    // Keeping the other version drops a conflicting column, since the server's row already has
    // that value: with title B against C only price 2 is saved. A payload is saved as one map, so
    // there the other device's value has to be written in: accent blue returns beside layout.
    EXPECT_EQ(r.mergedPayload(false, remote), j(c.savedAsOther)) << c.name;
    // Inputs are never changed.
    EXPECT_EQ(base, j(c.base));
    EXPECT_EQ(local, j(c.local));
}

// A column counts as changed here when it differs from the base, after trimming, with blank equal
// to null and a small tolerance for numbers: " A " against A is no change, even though the other
// side says Z. A column missing from the local map is not a removal (title in the last case), but
// a key missing from the local payload is one (accent). A payload may also arrive as JSON inside a
// string.
const SlideCase kSlideCases[] = {
    {"title changed only here",
     R"({"title":"A"})",
     R"({"title":"B"})",
     R"({"title":"A"})",
     R"({"title":"B"})",
     {},
     R"({"title":"B"})"},
    {"title changed on both sides alike",
     R"({"title":"A"})",
     R"({"title":"B"})",
     R"({"title":"B"})",
     R"({"title":"B"})",
     {},
     R"({"title":"B"})"},
    {"title changed on both sides differently",
     R"({"title":"A","price":1})",
     R"({"title":"B","price":2})",
     R"({"title":"C","price":1})",
     R"({"title":"B","price":2})",
     {"title"},
     R"({"price":2})"},
    {"price 10 vs 10.0000000001 is equal",
     R"({"price":5})",
     R"({"price":10})",
     R"({"price":10.0000000001})",
     R"({"price":10})",
     {},
     R"({"price":10})"},
    {"white space and blank vs null",
     R"({"title":"A","subtitle":null})",
     R"({"title":" A ","subtitle":"  "})",
     R"({"title":"Z","subtitle":"S"})",
     R"({})",
     {},
     R"({})"},
    {"payload key removed here, changed elsewhere",
     R"({"payload":{"accent":"red","layout":"grid"}})",
     R"({"payload":{"layout":"grid"}})",
     R"({"payload":"{\"accent\":\"blue\",\"layout\":\"grid\"}"})",
     R"({"payload":{"layout":"grid"}})",
     {"payload.accent"},
     R"({"payload":{"layout":"grid","accent":"blue"}})"},
    {"payload not changed here stays out",
     R"({"payload":{"a":1}})",
     R"({"payload":{"a":1},"title":"T"})",
     R"({"payload":{"a":2},"title":"T"})",
     R"({"title":"T"})",
     {},
     R"({"title":"T"})"},
    {"payload key added here keeps the remote keys",
     R"({"payload":{}})",
     R"({"payload":{"b":2}})",
     R"({"payload":{"a":1}})",
     R"({"payload":{"a":1,"b":2}})",
     {},
     R"({"payload":{"a":1,"b":2}})"},
    {"nothing changed here",
     R"({"title":"A","payload":{"a":1}})",
     R"({"title":"A","payload":{"a":1}})",
     R"({"title":"B","payload":{"a":9}})",
     R"({})",
     {},
     R"({})"},
    {"keys the editor does not write are left out",
     R"({"title":"A"})",
     R"({"duration_seconds":10})",
     R"({"title":"B","duration_seconds":8})",
     R"({"duration_seconds":10})",
     {"duration_seconds"},
     R"({})"},
};

// The generated tests are told apart by number, which is why the checks print the case name on
// failure.
INSTANTIATE_TEST_SUITE_P(Cases, TvSlideMergeTest, ::testing::ValuesIn(kSlideCases));

TEST(TvPayloadMerge, MalformedInputsAreEmptyMaps) {
    // The arguments are base, local and remote. The base is no JSON and the remote is an array, so
    // both count as empty, while the local string holds an object and is parsed. Key a is
    // therefore new here, and no side disagrees.
    const PayloadMergeResult r = mergeTvPayload(Json("not a map"), Json("{\"a\":1}"), j("[1,2]"));
    EXPECT_EQ(r.merged, j(R"({"a":1})"));
    EXPECT_TRUE(r.changed);
    EXPECT_TRUE(r.conflicts.isEmpty());
    const PayloadMergeResult none = mergeTvPayload(j("{}"), j("{}"), j(R"({"x":1})"));
    // With no change here the result is still the remote map, so this flag, not an empty map,
    // tells that there is nothing to save.
    EXPECT_FALSE(none.changed);
    EXPECT_EQ(none.merged, j(R"({"x":1})"));
}

TEST(TvPayloadMerge, FieldSpecsLabelEachConflict) {
    struct Case {
        const char* name;
        const char* label;
        CakismaAlanTuru kind;
    } cases[] = {
        {"title", "tv.field_title", CakismaAlanTuru::metin},
        {"subtitle", "tv.field_subtitle", CakismaAlanTuru::metin},
        {"price", "tv.field_price", CakismaAlanTuru::para},
        {"image_url", "tv.field_image_url", CakismaAlanTuru::dosya},
        {"duration_seconds", "tv.display_duration", CakismaAlanTuru::sayi},
        {"payload.accent", "sync.conflict_tv_content", CakismaAlanTuru::metin},
    };
    for (const auto& c : cases) {
        // The column name is handed back unchanged, prefix included, while the payload key shares
        // the general content label.
        const ConflictFieldSpec s = tvSlideFieldSpec(c.name);
        EXPECT_EQ(s.column, c.name);
        EXPECT_EQ(s.labelKey, c.label) << c.name;
        EXPECT_EQ(s.kind, c.kind) << c.name;
        EXPECT_TRUE(s.companions.isEmpty());
    }
}

TEST(RenumberPieces, DocumentSummaries) {
    // Stored times are UTC and the figures are local dates: the zone is the test's own.
    const test::TimeZoneScope zone("Europe/Berlin");
    // Without a document type the summary falls back to invoice, and without created_at it takes
    // the invoice date. The spaces around the name are trimmed.
    const auto plain = RenumberDocumentSummary::fromMap(
        j(R"({"client_name":"  Ann ","total":5,"invoice_date":"2024-03-01T10:00:00Z","sent_date":"2024-03-02"})"));
    EXPECT_EQ(plain.documentType, "invoice");
    EXPECT_EQ(plain.clientName, "Ann");
    EXPECT_DOUBLE_EQ(plain.total, 5.0);
    ASSERT_TRUE(plain.createdTime);
    EXPECT_EQ(plain.createdTime->microsSinceEpoch(), Instant::utc(2024, 3, 1, 10).microsSinceEpoch());
    // The instant is the same but is expressed in local time: 10:00 UTC on 1 March reads 11:00 in
    // Berlin.
    EXPECT_FALSE(plain.createdTime->isUtc());
    EXPECT_TRUE(plain.sent);
    EXPECT_FALSE(plain.sold);

    const auto receipt = RenumberDocumentSummary::fromMap(j(
        R"({"document_type":"receipt","sent_date":"","created_at":"2024-01-01T00:00:00Z","invoice_date":"2020-01-01","total":"7.5"})"));
    // A receipt counts as sold. Its blank sent_date means not sent, created_at wins over the
    // invoice date of 2020, and the total is read from text.
    EXPECT_TRUE(receipt.sold);
    EXPECT_FALSE(receipt.sent);
    EXPECT_EQ(receipt.createdTime->year(), 2024);
    EXPECT_DOUBLE_EQ(receipt.total, 7.5);

    // The marker in the internal notes makes it sold without a document type. The time cannot be
    // read and there is no invoice date to fall back on, so it stays unset; a missing total is
    // zero.
    const auto pos = RenumberDocumentSummary::fromMap(j(R"({"internal_notes":"__pos__","created_at":"junk"})"));
    EXPECT_TRUE(pos.sold);
    EXPECT_FALSE(pos.createdTime);
    EXPECT_DOUBLE_EQ(pos.total, 0.0);

    // The map of a local row holds every key; a missing creation time is a null there.
    const Json undated = invoiceRowToDocumentMap(j(R"({"id":"i3","invoice_date":"2024-03-01T10:00:00Z"})"));
    ASSERT_TRUE(undated.contains("created_at"));
    // A null created_at must be treated like a missing key in both summaries. Checking just for
    // the key would stop the fallback to the invoice date for local rows.
    for (const std::optional<Instant>& time : {RenumberDocumentSummary::fromMap(undated).createdTime,
                                               DuplicateInvoiceSummary::fromMap(undated).createdTime}) {
        ASSERT_TRUE(time);
        EXPECT_EQ(time->microsSinceEpoch(), Instant::utc(2024, 3, 1, 10).microsSinceEpoch());
    }

    // The second argument says whether the invoice can be opened; left out, it is true, as the
    // last check shows.
    const auto dup = DuplicateInvoiceSummary::fromMap(j(R"({"id":"i1","invoice_no":"INV-7","total":3})"), false);
    EXPECT_EQ(dup.id, "i1");
    EXPECT_EQ(dup.number, "INV-7");
    EXPECT_FALSE(dup.openable);
    EXPECT_EQ(DuplicateInvoiceSummary::fromMap(j(R"({"id":"i2"})")).number, "");
    EXPECT_TRUE(DuplicateInvoiceSummary::fromMap(j(R"({"id":"i2"})")).openable);
}

TEST(RenumberPieces, DocumentMapHistoryAndSeries) {
    const Json row = j(R"({"id":"i","invoice_no":"7","document_type":"invoice","total":2.0,"status":"sent",
                          "client_id":"c","job_title":"J"})");
    const Json doc = invoiceRowToDocumentMap(row);
    // The set of keys is fixed at twelve and does not depend on the row: status is dropped, and
    // sent_date, which the row lacks, is there as a null.
    EXPECT_EQ(doc.size(), 12u);
    EXPECT_FALSE(doc.contains("status"));
    // Checked as text, so a total of 2.0 that turned into 2 on the way would be noticed.
    EXPECT_EQ(doc["total"].dump(), "2.0");
    EXPECT_TRUE(doc["sent_date"].is_null());

    const RenumberHistoryEntry h = renumberHistoryEntry("INV-7", "INV-9");
    EXPECT_EQ(h.type, "number_reassigned");
    EXPECT_EQ(h.note, QString::fromUtf8("INV-7 → INV-9"));
    EXPECT_EQ(h.details, j(R"({"old_no":"INV-7","new_no":"INV-9"})"));

    InvoiceSettings separate;
    separate.receiptCashSeparateSeries = true;
    const InvoiceSettings shared;
    // A series of its own needs all three: the setting, a receipt and a cash payment in either
    // letter case. Each check below breaks one of them and gets no series; an unknown payment
    // method counts as not cash.
    EXPECT_EQ(numberSeriesFor(separate, "receipt", QString("cash")), QString("receipt_cash"));
    EXPECT_FALSE(numberSeriesFor(separate, "receipt", QString("CARD")));
    EXPECT_FALSE(numberSeriesFor(separate, "invoice", QString("CASH")));
    EXPECT_FALSE(numberSeriesFor(separate, "receipt", std::nullopt));
    EXPECT_FALSE(numberSeriesFor(shared, "receipt", QString("CASH")));
}

}  // namespace
}  // namespace qw
