// The base copy of an update and the edit-form baseline.
#include "sync/conflicts/conflict_baseline.h"

#include "support/literals.h"
#include <gtest/gtest.h>

namespace qw {
namespace {

// Text that starts like a list or a map, blanks aside, is decoded if it parses. If it doesn't, the
// trimmed text is kept, so " [1, " becomes "[1," and isn't lost. Blank text and an empty list both
// end as null, which lets later comparisons treat them as one state.
TEST(ConflictBaselineValues, NormalisesStoredValues) {
    struct Case {
        const char* name;
        Json in;
        Json out;
    } cases[] = {
        {"list text with blanks", Json("  [1, \"a\"] "), j(R"([1,"a"])")},
        {"map text", Json("{\"a\":1}"), j(R"({"a":1})")},
        {"lone bracket", Json("["), Json("[")},
        {"broken list text stays trimmed text", Json(" [1, "), Json("[1,")},
        {"blank text", Json("   "), Json()},
        {"empty list", Json::array(), Json()},
        {"plain word", Json(" word "), Json("word")},
        {"number unchanged", j("2.0"), j("2.0")},
        {"non-empty list unchanged", j("[1]"), j("[1]")},
    };
    // Comparing the dumps is stricter than comparing the values: 2.0 that came back as 2 would be
    // equal as a number but fails here as text.
    for (const auto& c : cases) EXPECT_EQ(normalizeJsonArrayValue(c.in).dump(), c.out.dump()) << c.name;

    // A bare word is wrapped as a one-entry list, while text that decodes to a map gives an empty
    // list and not a list holding that map.
    EXPECT_EQ(asJsonList(Json("x")), j(R"(["x"])"));
    EXPECT_EQ(asJsonList(Json(R"({"a":1})")), Json::array());
    EXPECT_EQ(asJsonList(Json("[1,2]")), j("[1,2]"));
    EXPECT_EQ(asStringKeyedMap(Json(R"( {"a":1})")), j(R"({"a":1})"));
    // The wrong shape yields an empty map, not null, so a caller can look up keys without a type
    // check.
    EXPECT_EQ(asStringKeyedMap(Json("[1]")), Json::object());
    EXPECT_EQ(asStringKeyedMap(j("5")), Json::object());
}

TEST(ConflictBaselineValues, EqualityAtTopLevelAndInside) {
    struct Case {
        const char* name;
        Json a;
        Json b;
        bool equal;
    } cases[] = {
        {"5 vs 5.0 at the top", j("5"), j("5.0"), true},
        {"5 vs 5.0 inside a list", j("[5]"), j("[5.0]"), false},
        {"map key order does not matter", j(R"({"a":1,"b":2})"), Json(R"({"b":2,"a":1})"), true},
        {"null vs blank vs empty list", Json(), Json(" "), true},
        {"empty list vs null", Json::array(), Json(), true},
        {"text vs number of the same text", Json("5"), j("5"), true},
        {"different texts", Json("a"), Json("b"), false},
    };
    for (const auto& c : cases) EXPECT_EQ(baselineValuesEqual(c.a, c.b), c.equal) << c.name;
}

// The baseline records the current row's value for the fields the update really changes. " 1 "
// against "1" is no change, and a phone listed twice equals the same phone once. A changed
// client_name also brings client_id along, so name and id are kept as a pair.
TEST(BuildConflictBaseline, HoldsOnlyWhatTheUpdateChanges) {
    struct Case {
        const char* name;
        const char* table;
        const char* current;
        const char* update;
        // Two empty outcomes must stay apart: nullopt means the table has no entry, an empty
        // object means the table is known but nothing changed.
        std::optional<Json> baseline;
    } cases[] = {
        {"client notes only", "clients", R"({"name":"Ann","notes":"old","phone":"1"})",
         R"({"name":"Ann","notes":"new","phone":" 1 "})", j(R"({"notes":"old"})")},
        {"phone list in another text form", "clients", R"({"extra_phones":[{"phone":"5","country_code":null}]})",
         R"({"extra_phones":"[{\"phone\":\"5\"},{\"phone\":\"5\"}]"})", Json::object()},
        {"link name carries its id", "vehicles", R"({"client_name":"Ann","client_id":"c1"})",
         R"({"client_name":"Bob","client_id":"c2"})", j(R"({"client_name":"Ann","client_id":"c1"})")},
        {"present null counts as a change", "clients", R"({"email":"a@b"})", R"({"email":null})",
         j(R"({"email":"a@b"})")},
        {"column missing in the row is null", "clients", R"({})", R"({"city":"X"})", j(R"({"city":null})")},
        {"table without an entry", "form_links", R"({"a":1})", R"({"a":2})", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto got = buildConflictBaseline(c.table, j(c.current), j(c.update));
        // This has to be an ASSERT, because the check below reads c.baseline whenever got is set.
        ASSERT_EQ(got.has_value(), c.baseline.has_value()) << c.name;
        if (got) {
            EXPECT_EQ(got->dump(), c.baseline->dump()) << c.name;
        }
    }
}

// The same row serves as form and latest, so the stamps match. Even notes, which the user left as
// it was, then stays in the payload.
TEST(FormConflictBaseline, UnchangedRowLeavesPayloadAlone) {
    const Json form = j(R"({"id":"1","name":"Ann","notes":"a","updated_at":"2024-01-01T00:00:00.000Z"})");
    Json update = j(R"({"name":"Bob","notes":"a"})");
    // The builder edits update in place, so a copy is needed to prove that nothing moved.
    const Json before = update;
    const auto r = buildFormConflictBaseline("clients", form, form, update);
    EXPECT_TRUE(r.isEmpty());
    EXPECT_EQ(update, before);
}

// The stamps differ, so each field is weighed on three sides. Notes is "a" in form and update but
// changed in latest, so it is dropped from the payload to keep the other edit. Phone changed here
// alone and is sent without a base.
TEST(FormConflictBaseline, OtherDeviceEditOfAnUntouchedFieldSurvives) {
    const Json form = j(R"({"name":"Ann","phone":"1","notes":"a","tax_number":"","updated_at":"T1"})");
    const Json latest = j(R"({"name":"Ann","phone":"1","notes":"other device","tax_number":"","updated_at":"T2"})");
    Json update = j(R"({"name":"Ann","phone":"2","notes":"a","tax_number":null,"updated_at":"T3"})");
    const auto r = buildFormConflictBaseline("clients", form, latest, update);
    EXPECT_TRUE(r.isEmpty());
    EXPECT_FALSE(update.contains("notes"));
    EXPECT_EQ(update["phone"], "2");
    EXPECT_TRUE(update.contains("name"));
    EXPECT_TRUE(update.contains("updated_at"));
}

// Ann became Anna on one side and Annie on the other. The payload keeps Annie, and the result
// carries the form's value Ann with the form's stamp T1, not the latest row's T2.
TEST(FormConflictBaseline, BothSidesChangedANameGivesTheFormBase) {
    const Json form = j(R"({"name":"Ann","notes":"a","updated_at":"T1"})");
    const Json latest = j(R"({"name":"Anna","notes":"a","updated_at":"T2"})");
    Json update = j(R"({"name":"Annie","notes":"a"})");
    const auto r = buildFormConflictBaseline("clients", form, latest, update);
    ASSERT_TRUE(r.baseline);
    EXPECT_EQ(*r.baseline, j(R"({"name":"Ann"})"));
    EXPECT_EQ(r.expectedUpdatedAt, QString("T1"));
    EXPECT_EQ(update["name"], "Annie");
}

TEST(FormConflictBaseline, BothSidesChangedToTheSameValueNeedNoBase) {
    const Json form = j(R"({"name":"Ann","updated_at":"T1"})");
    const Json latest = j(R"({"name":"Bob","updated_at":"T2"})");
    Json update = j(R"({"name":"Bob"})");
    EXPECT_TRUE(buildFormConflictBaseline("clients", form, latest, update).isEmpty());
}

// The user removed b and added c while the other side added d. The merge takes the latest order
// without b, giving a and d, then appends c, so no base is needed.
TEST(FormConflictBaseline, FileListsBothSidesChangedAreMerged) {
    const Json form = j(R"({"images":["a","b"],"color":"red","updated_at":"T1"})");
    const Json latest = j(R"({"images":["a","b","d"],"color":"red","updated_at":"T2"})");
    Json update = j(R"({"images":["a","c"],"color":"red"})");
    const auto r = buildFormConflictBaseline("vehicles", form, latest, update);
    EXPECT_TRUE(r.isEmpty());
    EXPECT_EQ(update["images"], j(R"(["a","d","c"])"));
}

// The two edits don't overlap: notes here, description there. For clients such a case needs no
// base, but these two tables get one as soon as the stamp moved. It holds just the notes, since
// the update doesn't carry description.
TEST(FormConflictBaseline, JobsAndInvoicesAlwaysCarryTheFormBaseOnceTheRowMoved) {
    for (const char* table : {"jobs", "invoices"}) {
        const Json form = j(R"({"notes":"a","description":"d","updated_at":"T1"})");
        const Json latest = j(R"({"notes":"a","description":"d2","updated_at":"T2"})");
        Json update = j(R"({"notes":"b"})");
        const auto r = buildFormConflictBaseline(table, form, latest, update);
        ASSERT_TRUE(r.baseline) << table;
        EXPECT_EQ(r.expectedUpdatedAt, QString("T1")) << table;
        EXPECT_EQ(*r.baseline, j(R"({"notes":"a"})")) << table;
    }
}

TEST(FormConflictBaseline, InboundOrderPastItsOpenStateNeedsTheFormBase) {
    const Json form = j(R"({"notes":"a","status":"pending","updated_at":"T1"})");
    const Json latest = j(R"({"notes":"a","status":"delivered","updated_at":"T2"})");
    Json update = j(R"({"notes":"b"})");
    EXPECT_TRUE(buildFormConflictBaseline("inbound_orders", form, latest, update).baseline.has_value());
    // A fresh payload, because the first call may have altered the other one.
    Json update2 = j(R"({"notes":"b"})");
    const Json openLatest = j(R"({"notes":"a","status":"ordered","updated_at":"T2"})");
    EXPECT_TRUE(buildFormConflictBaseline("inbound_orders", form, openLatest, update2).isEmpty());
}

TEST(FormConflictBaseline, WithoutFormRowOrStampNothingIsDone) {
    Json update = j(R"({"name":"x"})");
    EXPECT_TRUE(buildFormConflictBaseline("clients", std::nullopt, j("{}"), update).isEmpty());
    // The name differs on all three sides, which would be a clash, but without updated_at in the
    // form the builder can't tell that the row moved and leaves the payload alone.
    EXPECT_TRUE(buildFormConflictBaseline("clients", j(R"({"name":"y"})"), j(R"({"name":"z"})"), update).isEmpty());
    EXPECT_EQ(update, j(R"({"name":"x"})"));
}

TEST(FormConflictBaseline, AttachesTheBaseUnderItsKey) {
    const Json payload = j(R"({"a":1})");
    EXPECT_EQ(attachConflictBaseline(payload, std::nullopt), payload);
    const Json withBase = attachConflictBaseline(payload, j(R"({"a":0})"));
    EXPECT_EQ(withBase, j(R"({"a":1,"__taban":{"a":0}})"));
    // The base goes into a returned copy; the payload passed in must not gain the extra key.
    EXPECT_EQ(payload, j(R"({"a":1})"));
}

}  // namespace
}  // namespace qw
