// Three-way detection: which fields differ, which are kept without asking,
// which are locked, and the patch written after the user's choice.
#include "sync/conflicts/conflict_detection.h"

#include "support/literals.h"
#include <gtest/gtest.h>

namespace qw {
namespace {

// One diff as "column:flags", flags a = applicable, k = auto-kept.
QString shape(const std::vector<ConflictFieldDiff>& diffs) {
    // Diffs are joined in the order they were returned, so an expected string checks order as well
    // as flags. An applicable field that still asks gives "name:a-", one kept without asking
    // "name:ak", a locked one "name:--", and no diffs an empty string.
    QStringList parts;
    for (const auto& d : diffs)
        parts << d.field.column + QLatin1Char(':') + (d.applicable ? "a" : "-") + (d.autoKept ? "k" : "-");
    return parts.join(QLatin1Char(' '));
}

// One row of the table below. The JSON stays text until the test parses it. In base, nullptr means
// that no base copy exists, which differs from a base lacking a column: without a base every
// differing field is considered, while a base leaves out fields it doesn't mention. Empty rights
// take the defaults of JobConflictRights, under which the PENDING jobs below keep their fields
// applicable.
struct DiffCase {
    const char* name;
    const char* table;
    const char* local;
    const char* remote;
    const char* base;  // nullptr: no base copy
    JobConflictRights rights;
    const char* expected;
};

class ConflictDiffsTest : public ::testing::TestWithParam<DiffCase> {};

TEST_P(ConflictDiffsTest, ClassifiesEachField) {
    const DiffCase& c = GetParam();
    // Keeps "no base" apart from an empty object, since the two lead to different diffs.
    const std::optional<Json> base = c.base ? std::optional<Json>(j(c.base)) : std::nullopt;
    // The case name is printed on failure because the generated test names carry just an index.
    EXPECT_EQ(shape(buildConflictDiffs(c.table, j(c.local), j(c.remote), base, c.rights)), QString(c.expected))
        << c.name;
}

// With a base, a field asks when both sides moved away from it: name A, B and base B2 asks, while
// notes x, old and base old is auto-kept. Grouped columns are judged together: price 10 against 9
// with base 9 would be kept, but tax_rate 8 is not in that base, so both ask; once the base holds
// 8 too, both are kept. Comparison is by meaning: " 1" equals "1", "[]" an empty list, 0.0 equals
// 0 and false equals 0.
const DiffCase kDiffCases[] = {
    {"no base: every differing field is a question",
     "clients",
     R"({"name":"A","notes":"x","city":"C"})",
     R"({"name":"B","notes":"y","city":"C"})",
     nullptr,
     {},
     "name:a- notes:a-"},
    {"base: field outside the base gives no diff",
     "clients",
     R"({"name":"A","notes":"x"})",
     R"({"name":"B","notes":"y"})",
     R"({"notes":"old"})",
     {},
     "notes:a-"},
    {"base: remote still equals base, kept without asking",
     "clients",
     R"({"name":"A","notes":"x"})",
     R"({"name":"B","notes":"old"})",
     R"({"name":"B2","notes":"old"})",
     {},
     "name:a- notes:ak"},
    {"equal sides give nothing",
     "clients",
     R"({"name":"A","phone":" 1"})",
     R"({"name":"A","phone":"1"})",
     R"({"name":"Z"})",
     {},
     ""},
    {"group edited here and changed remotely: every differing member asks",
     "jobs",
     R"({"price":10,"tax_rate":5,"notes":"n"})",
     R"({"status":"PENDING","price":9,"tax_rate":8,"notes":"n"})",
     R"({"price":9})",
     {},
     "price:a- tax_rate:a-"},
    {"group edited here, remote left it alone: kept",
     "jobs",
     R"({"used_items":[],"price":10,"cost":0,"manual_cost":0,"manual_cost_tax_rate":0,"tax_deductible":false,"tax_rate":5})",
     R"({"status":"PENDING","used_items":"[]","price":9,"cost":0,"manual_cost":0.0,"manual_cost_tax_rate":0,"tax_deductible":0,"tax_rate":8})",
     R"({"price":9,"tax_rate":8})",
     {},
     "price:ak tax_rate:ak"},
    {"group member missing locally counts as changed remotely",
     "jobs",
     R"({"price":10,"tax_rate":5})",
     R"({"status":"PENDING","price":9,"tax_rate":8})",
     R"({"price":9,"tax_rate":8})",
     {},
     "price:a- tax_rate:a-"},
    {"group not edited here gives nothing",
     "jobs",
     R"({"price":10,"notes":"b"})",
     R"({"status":"PENDING","price":9,"notes":"a"})",
     R"({"notes":"a"})",
     {},
     "notes:ak"},
    {"undecryptable secret never shows",
     "vault",
     R"({"password":"[encrypted on another device]","pin":"1"})",
     R"({"password":"p","pin":"2"})",
     nullptr,
     {},
     "pin:a-"},
    {"a backend secret this device cannot decrypt never shows either",
     "vault",
     R"({"password":"mine","pin":"1"})",
     R"({"password":"[encrypted on another device]","pin":"2"})",
     nullptr,
     {},
     "pin:a-"},
    {"paid invoice: nothing can be kept",
     "invoices",
     R"({"notes":"a","due_date":"2024-01-01"})",
     R"({"status":"paid","notes":"b","due_date":"2024-02-01"})",
     nullptr,
     {},
     "due_date:-- notes:--"},
    {"draft invoice: invoice number is fixed",
     "invoices",
     R"({"invoice_no":"7","notes":"a"})",
     R"({"status":"draft","invoice_no":"8","notes":"b"})",
     nullptr,
     {},
     "notes:a-"},
    {"counter-sale document: only notes may be kept",
     "invoices",
     R"({"notes":"a","discount":1})",
     R"({"status":"sent","internal_notes":"__pos__","notes":"b","discount":2})",
     nullptr,
     {},
     "discount:-- notes:a-"},
    {"job without rights: only the signature stays applicable",
     "jobs",
     R"({"title":"t","notes":"n","images":["a"],"signature_url":"s1"})",
     R"({"status":"PENDING","title":"u","notes":"m","images":["b"],"signature_url":"s2"})",
     nullptr,
     {false, false},
     "title:-- notes:-- signature_url:a-"},
    {"job past its open state: questions go remote, auto-kept stay",
     "jobs",
     R"({"title":"t","notes":"n"})",
     R"({"status":"ACTIVE","title":"u","notes":"m"})",
     R"({"title":"u","notes":"x","status":"ACTIVE"})",
     {},
     "title:ak notes:--"},
    {"status changed remotely while a field asks: status first",
     "jobs",
     R"({"title":"t","notes":"n"})",
     R"({"status":"PENDING","title":"u","notes":"m"})",
     R"({"title":"x","notes":"n0","status":"DRAFT"})",
     {},
     "status:-- title:a- notes:a-"},
    {"status changed but everything auto-kept: no status diff",
     "jobs",
     R"({"title":"t"})",
     R"({"status":"PENDING","title":"u"})",
     R"({"title":"u","status":"DRAFT"})",
     {},
     "title:ak"},
    {"recurring expense: date never applicable",
     "expenses",
     R"({"date":"2024-01-01T10:00:00Z","vendor":"v"})",
     R"({"is_recurring":1,"date":"2024-02-01T10:00:00Z","vendor":"w"})",
     nullptr,
     {},
     "vendor:a- date:--"},
    {"file lists without base: two-way merge differs from remote",
     "vehicles",
     R"({"images":["x"]})",
     R"({"images":["http://u","p"]})",
     nullptr,
     {},
     "images:ak"},
    {"file lists without base: merge equals remote, nothing",
     "vehicles",
     R"({"images":["p"]})",
     R"({"images":["http://u","p"]})",
     nullptr,
     {},
     ""},
    {"file list not in the base gives nothing",
     "vehicles",
     R"({"images":["x"],"color":"r"})",
     R"({"images":["y"],"color":"g"})",
     R"({"color":"b"})",
     {},
     "color:a-"},
    {"delivered order: all locked",
     "inbound_orders",
     R"({"notes":"a"})",
     R"({"status":"delivered","notes":"b"})",
     nullptr,
     {},
     "notes:--"},
    {"table without an entry", "tv_slides", R"({"title":"a"})", R"({"title":"b"})", nullptr, {}, ""},
};

// Turns each table row into a test of its own, so one failing case doesn't hide the others.
INSTANTIATE_TEST_SUITE_P(Cases, ConflictDiffsTest, ::testing::ValuesIn(kDiffCases));

TEST(ConflictDiffs, FileListDiffCarriesTheMergedList) {
    // Against the base [a,b], this device removed b and added c, while the other side added d.
    const auto diffs = buildConflictDiffs("vehicles", j(R"({"images":["a","c"]})"), j(R"({"images":["a","b","d"]})"),
                                          j(R"({"images":["a","b"]})"));
    ASSERT_EQ(diffs.size(), 1u);
    // The merge takes the remote list, drops b and appends c: [a,b,d] becomes [a,d] and then
    // [a,d,c]. The diff's local value is this result, not the list stored on the device.
    EXPECT_EQ(diffs[0].localValue, j(R"(["a","d","c"])"));
    EXPECT_EQ(diffs[0].remoteValue, j(R"(["a","b","d"])"));
}

TEST(ConflictDiffs, StatusDiffTakesTheLocalStatusOrTheBase) {
    // The title asks, since t, u and x all differ, and that is what brings up the status diff. The
    // local row has no status, so the base's DRAFT stands in for this device's side.
    const auto diffs = buildConflictDiffs("jobs", j(R"({"title":"t"})"), j(R"({"status":"PENDING","title":"u"})"),
                                          j(R"({"title":"x","status":"DRAFT"})"));
    ASSERT_FALSE(diffs.empty());
    EXPECT_EQ(diffs[0].field.column, "status");
    EXPECT_EQ(diffs[0].localValue, "DRAFT");
    EXPECT_EQ(diffs[0].remoteValue, "PENDING");
}

TEST(LockedConflictFields, ByRemoteState) {
    // Each case names columns that must be locked and columns that must not, not the full set, so
    // other columns may be locked without failing. The pairs show where the limits lie: a sent
    // invoice locks notes but a sent receipt leaves them open; a boolean is_recurring locks the
    // expense date but the text "true" doesn't; rights {false, true} leave notes and file lists
    // open, while {false, false} close them and spare the signature.
    struct Case {
        const char* name;
        const char* table;
        const char* remote;
        JobConflictRights rights;
        QSet<QString> mustHold;
        QSet<QString> mustLack;
    } cases[] = {
        {"draft invoice", "invoices", R"({"status":"draft"})", {}, {"status", "invoice_no"}, {"notes", "total"}},
        {"sent invoice", "invoices", R"({"status":"sent"})", {}, {"notes", "total"}, {}},
        {"credit note", "invoices", R"({"status":"draft","document_type":"credit_note"})", {}, {"notes"}, {}},
        {"receipt", "invoices", R"({"status":"sent","document_type":"receipt"})", {}, {"total", "status"}, {"notes"}},
        {"job content locked",
         "jobs",
         R"({})",
         {false, true},
         {"price", "title", "status"},
         {"notes", "images", "pdfs", "signature_url"}},
        {"job all locked", "jobs", R"({})", {false, false}, {"notes", "images", "pdfs"}, {"signature_url"}},
        {"expense recurring", "expenses", R"({"is_recurring":true})", {}, {"date"}, {"amount"}},
        {"expense once", "expenses", R"({"is_recurring":"true"})", {}, {}, {"date"}},
        {"order received", "inbound_orders", R"({"status":"ordered","received_to_inventory":true})", {}, {"notes"}, {}},
    };
    for (const auto& c : cases) {
        const QSet<QString> locked = lockedConflictFields(c.table, j(c.remote), c.rights);
        for (const QString& col : c.mustHold)
            EXPECT_TRUE(locked.contains(col)) << c.name << " should lock " << col.toStdString();
        for (const QString& col : c.mustLack)
            EXPECT_FALSE(locked.contains(col)) << c.name << " should not lock " << col.toStdString();
    }
    // A table without lock rules gives an empty set, not an error.
    EXPECT_TRUE(lockedConflictFields("todos", j("{}")).isEmpty());
}

TEST(ResolutionPatch, ChosenLinkNameBringsItsGroupButNotOtherLinkNames) {
    // Vehicle, property and unit are equal on both sides, so the client is the one link that
    // differs. No separate diff appears for client_id: it travels with client_name.
    const Json local = j(R"({"client_name":"Ann","client_id":"c1","vehicle_id":"v1","vehicle_info":"Car",
                            "property_id":"p1","property_info":"Home","unit":"2","notes":"n"})");
    const Json remote = j(R"({"status":"PENDING","client_name":"Bob","client_id":"c2","vehicle_id":"v1",
                             "vehicle_info":"Car","property_id":"p1","property_info":"Home","unit":"2","notes":"m"})");
    const auto diffs = buildConflictDiffs("jobs", local, remote, std::nullopt);
    ASSERT_EQ(shape(diffs), "notes:a- client_name:a-");
    // The last argument says that the user chose this device's version, which admits fields that
    // were a question.
    const Json patch = buildResolutionPatch("jobs", local, diffs, true);
    // client_name brings the ids of its whole group, vehicle_id, property_id and unit included,
    // although those didn't differ. vehicle_info and property_info stay out, because neither name
    // was itself chosen.
    EXPECT_EQ(patch, j(R"({"notes":"n","client_name":"Ann","client_id":"c1","vehicle_id":"v1","property_id":"p1",
                           "unit":"2"})"));
}

TEST(ResolutionPatch, WithoutChosenOnlyAutoKeptAndNeverLocked) {
    // Built by hand to put three flag pairs side by side, in the order applicable, autoKept: name
    // is kept without asking, notes is a question, city is locked.
    std::vector<ConflictFieldDiff> diffs;
    const auto* spec = conflictEntitySpec("clients");
    diffs.push_back({*spec->field("name"), Json("A"), Json("B"), true, true});
    diffs.push_back({*spec->field("notes"), Json("x"), Json("y"), true, false});
    diffs.push_back({*spec->field("city"), Json("c"), Json("d"), false, false});
    const Json local = j(R"({"name":"A","search_name":"a","notes":"x","city":"c"})");
    // search_name has no diff of its own but follows name into the patch, so the two stay in step.
    // Choosing this device then adds notes; city stays out both times because it is not
    // applicable.
    EXPECT_EQ(buildResolutionPatch("clients", local, diffs, false), j(R"({"name":"A","search_name":"a"})"));
    EXPECT_EQ(buildResolutionPatch("clients", local, diffs, true), j(R"({"name":"A","search_name":"a","notes":"x"})"));
}

TEST(ResolutionPatch, FileListTakesTheMergedList) {
    const Json local = j(R"({"images":["a","c"]})");
    // The list is auto-kept, so it is written even though nothing was chosen. The patch takes the
    // merged value from the diff; writing the local [a,c] would drop d, which the other side
    // added.
    const auto diffs =
        buildConflictDiffs("vehicles", local, j(R"({"images":["a","b","d"]})"), j(R"({"images":["a","b"]})"));
    EXPECT_EQ(buildResolutionPatch("vehicles", local, diffs, false), j(R"({"images":["a","d","c"]})"));
}

TEST(SameConflictDiffs, DetectsAChangedRemoteSide) {
    // Against remote1, remote2 differs by a trailing space in the name, which counts as the same
    // conflict, while remote3 has another name. An empty list of diffs doesn't match a list that
    // has some.
    const Json local = j(R"({"name":"A","client_id":"c1","notes":"x"})");
    const Json remote1 = j(R"({"name":"B","notes":"y"})");
    const Json remote2 = j(R"({"name":"B ","notes":"y"})");
    const Json remote3 = j(R"({"name":"C","notes":"y"})");
    const auto d1 = buildConflictDiffs("clients", local, remote1, std::nullopt);
    EXPECT_TRUE(sameConflictDiffs(d1, buildConflictDiffs("clients", local, remote2, std::nullopt), remote1, remote2));
    EXPECT_FALSE(sameConflictDiffs(d1, buildConflictDiffs("clients", local, remote3, std::nullopt), remote1, remote3));
    EXPECT_FALSE(sameConflictDiffs(d1, {}, remote1, remote1));

    // A link name whose id moved is a change even when the names agree.
    const Json vLocal = j(R"({"client_name":"Ann","client_id":"c1"})");
    const Json vr1 = j(R"({"client_name":"Ann","client_id":"c2"})");
    const Json vr2 = j(R"({"client_name":"Ann","client_id":"c3"})");
    // The names agree, yet there is one diff because c1 and c2 differ. When the remote id moves on
    // to c3, the values in the diff are still Ann and Ann, which is why the comparison is given
    // both remote rows as well.
    const auto v1 = buildConflictDiffs("vehicles", vLocal, vr1, std::nullopt);
    ASSERT_EQ(v1.size(), 1u);
    EXPECT_FALSE(sameConflictDiffs(v1, buildConflictDiffs("vehicles", vLocal, vr2, std::nullopt), vr1, vr2));
}

}  // namespace
}  // namespace qw
