// The conflict field table and how two stored values of a field compare.
#include "sync/conflicts/conflict_field_table.h"

#include <gtest/gtest.h>

#include "support/literals.h"
#include <QMap>

namespace qw {
namespace {

using K = CakismaAlanTuru;

struct SameCase {
    const char* name;
    K kind;
    Json a;
    Json b;
    bool same;
};

// The fixture is empty and exists to bind the parameter type, so a new case is just one more table
// row.
class SameValueByKindTest : public ::testing::TestWithParam<SameCase> {};

// Each row is checked in both orders, so a rule that normalises one argument but not the other
// shows up as a swapped failure.
TEST_P(SameValueByKindTest, ComparesByKind) {
    const SameCase& c = GetParam();
    EXPECT_EQ(sameValueByKind(c.a, c.b, c.kind), c.same) << c.name << ": " << c.a.dump() << " vs " << c.b.dump();
    // The comparison has no direction.
    EXPECT_EQ(sameValueByKind(c.b, c.a, c.kind), c.same) << c.name << " (swapped)";
}

// The kind decides how equal is judged. Money accepts a gap of 0.0000000001 but not 0.01, while
// percent already rejects 0.0000001. Null is not zero for money. A date compares the local day, a
// datetime the instant, so 10:00+01:00 equals 09:00Z. In yes/no fields the number 1 is true but
// the text "1" is false. File lists are order-sensitive, phone lists ignore repeats, and items
// treat 5 and 5.0 as equal, unlike the nested check of baselineValuesEqual.
const SameCase kSameCases[] = {
    // numbers
    {"money 2 vs 2.0", K::para, j("2"), j("2.0"), true},
    {"money 100 vs text 100.0000000001", K::para, j("100"), Json("100.0000000001"), true},
    {"money 100 vs 100.01", K::para, j("100"), j("100.01"), false},
    {"money 100 vs text ' 100 '", K::para, j("100"), Json(" 100 "), true},
    {"money empty text vs null", K::para, Json(""), Json(), true},
    {"money null vs 0", K::para, Json(), j("0"), false},
    {"percent 18 vs 18.0000001", K::yuzde, j("18"), j("18.0000001"), false},
    {"number abc vs ABC (text fallback keeps case)", K::sayi, Json("abc"), Json("ABC"), false},
    {"number abc vs abc", K::sayi, Json("abc"), Json(" abc"), true},
    {"priority 2 vs text 2", K::oncelik, j("2"), Json("2"), true},
    // dates
    {"date same local day 09:00 vs 23:00", K::tarih, Json("2024-03-01T09:00:00"), Json("2024-03-01T23:00:00"), true},
    {"date next day", K::tarih, Json("2024-03-01T09:00:00"), Json("2024-03-02T09:00:00"), false},
    {"date unparsable compared as text", K::tarih, Json("soon"), Json(" soon "), true},
    {"date unparsable vs date", K::tarih, Json("soon"), Json("2024-03-01"), false},
    {"datetime one instant, two offsets", K::tarihSaat, Json("2024-03-01T10:00:00+01:00"), Json("2024-03-01T09:00:00Z"),
     true},
    {"datetime with and without fraction", K::tarihSaat, Json("2024-03-01T09:00:00.000Z"), Json("2024-03-01T09:00:00Z"),
     true},
    {"datetime one second apart", K::tarihSaat, Json("2024-03-01T09:00:00Z"), Json("2024-03-01T09:00:01Z"), false},
    // yes/no
    {"truth true vs 1", K::evetHayir, Json(true), j("1"), true},
    {"truth true vs 1.0", K::evetHayir, Json(true), j("1.0"), true},
    {"truth true vs TRUE", K::evetHayir, Json(true), Json("TRUE"), true},
    {"truth text 1 is false", K::evetHayir, Json("1"), Json(false), true},
    {"truth null is false", K::evetHayir, Json(), j("0"), true},
    {"truth ' true' is not trimmed", K::evetHayir, Json(" true"), Json(true), false},
    // lists
    {"file list empty text vs null", K::dosyaListesi, Json(""), Json(), true},
    {"file list [] text vs null", K::dosyaListesi, Json("[]"), Json(), true},
    {"file list order matters", K::dosyaListesi, j(R"(["a","b"])"), j(R"(["b","a"])"), false},
    {"file list text vs decoded", K::dosyaListesi, Json(R"(["a","b"])"), j(R"(["a","b"])"), true},
    {"items key order and 5 vs 5.0", K::kalemler, j(R"([{"name":"x","qty":5}])"), Json(R"([{"qty":5.0,"name":"x"}])"),
     true},
    {"items differ in a value", K::kalemler, j(R"([{"name":"x","qty":5}])"), j(R"([{"name":"x","qty":6}])"), false},
    {"text list bad JSON compared as trimmed text", K::metinListesi, Json(" [a "), Json("[a"), true},
    // phones
    {"phones one number twice vs once", K::telefonListesi,
     j(R"([{"phone":"555","country_code":"+1"},{"phone":"555","country_code":"+1"}])"),
     j(R"([{"phone":"555","country_code":"+1"}])"), true},
    {"phones two country codes", K::telefonListesi, j(R"([{"phone":"555","country_code":"+1"}])"),
     j(R"([{"phone":"555","country_code":"+44"}])"), false},
    {"phones none vs empty list text", K::telefonListesi, Json(), Json("[]"), true},
    // text kinds
    {"text null vs empty vs blank", K::metin, Json(), Json("   "), true},
    {"text case matters", K::metin, Json("Ann"), Json("ann"), false},
    {"text trimmed", K::anahtar, Json(" key "), Json("key"), true},
    {"secret differs", K::gizli, Json("a"), Json("b"), false},
    {"status text number", K::isDurumu, j("1"), Json("1"), true},
};

// The suite has no name generator, so the generated tests are numbered; the name field in the
// failure message tells which row broke.
INSTANTIATE_TEST_SUITE_P(Kinds, SameValueByKindTest, ::testing::ValuesIn(kSameCases));

// Guards the hand-kept table: the order of the kinds, unique columns per kind, groups that agree
// with each other, and fixed columns that exist as fields.
TEST(ConflictFieldTable, HasTheTenKindsInOrderWithConsistentGroups) {
    QStringList tables;
    for (const auto& e : conflictFieldTable()) tables << e.table;
    // The list comparison also pins the order, so adding, dropping or moving a kind means changing
    // this line too.
    EXPECT_EQ(tables, QStringList({"clients", "vehicles", "properties", "jobs", "invoices", "expenses", "inventory",
                                   "inbound_orders", "vault", "todos"}));
    for (const auto& e : conflictFieldTable()) {
        EXPECT_EQ(e.titleKey, "sync.conflict_type_" + e.table);
        QMap<QString, QStringList> groupOf;  // member column -> its group list
        QSet<QString> columns;
        for (const auto& f : e.fields) {
            // Must run before the insert below, otherwise every column would be reported as its
            // own repeat.
            EXPECT_FALSE(columns.contains(f.column)) << e.table.toStdString() << " repeats " << f.column.toStdString();
            columns.insert(f.column);
            // The lists are collected first and checked after the loop, since a group may name a
            // field that comes later in the table.
            if (f.inGroup()) groupOf.insert(f.column, f.companions);
        }
        // Every field named in a group list is itself a member with the same list.
        for (auto it = groupOf.begin(); it != groupOf.end(); ++it)
            for (const QString& c : it.value())
                if (columns.contains(c)) {
                    // Names without a field entry of their own are skipped by the condition above.
                    // The presence check comes first because value() returns an empty list for a
                    // missing key, which would make the next failure misleading.
                    ASSERT_TRUE(groupOf.contains(c)) << e.table.toStdString() << ": " << c.toStdString();
                    EXPECT_EQ(groupOf.value(c), it.value()) << e.table.toStdString() << ": " << c.toStdString();
                }
        for (const QString& fixed : e.fixedColumns)
            EXPECT_TRUE(columns.contains(fixed)) << e.table.toStdString() << ": " << fixed.toStdString();
    }
    EXPECT_FALSE(hasConflictSpec("job_payments"));
    EXPECT_FALSE(hasConflictSpec("tv_slides"));
    // Asked through price, the second member, the key still names the whole group in list order
    // and starts with used_items. Reordering the group would change the key.
    EXPECT_EQ(conflictEntitySpec("jobs")->field("price")->groupKey(),
              "used_items|price|cost|manual_cost|manual_cost_tax_rate|tax_deductible|tax_rate|tax_amount|tax_mode");
}

// The field compares two rows, not two values, because it needs the id column beside the name.
// With client_id present on both sides the names are ignored, so Ann and Bob are the same when
// both ids are null: a null key counts as present. If one row lacks the key, the trimmed names
// decide.
TEST(ConflictFieldSpec, LinkColumnDecidesWhenBothSidesHaveIt) {
    const ConflictFieldSpec& f = *conflictEntitySpec("vehicles")->field("client_name");
    struct Case {
        const char* name;
        Json a;
        Json b;
        bool same;
    } cases[] = {
        {"same id, other names", j(R"({"client_name":"Ann","client_id":"c1"})"),
         j(R"({"client_name":"Anne B.","client_id":"c1"})"), true},
        {"other id, same names", j(R"({"client_name":"Ann","client_id":"c1"})"),
         j(R"({"client_name":"Ann","client_id":"c2"})"), false},
        {"both ids null, other names", j(R"({"client_name":"Ann","client_id":null})"),
         j(R"({"client_name":"Bob","client_id":null})"), true},
        {"one side lacks the id: names as text", j(R"({"client_name":"Ann"})"),
         j(R"({"client_name":"Bob","client_id":"c1"})"), false},
        {"one side lacks the id, same names", j(R"({"client_name":" Ann"})"),
         j(R"({"client_name":"Ann","client_id":"c1"})"), true},
    };
    for (const auto& c : cases) EXPECT_EQ(f.isSame(c.a, c.b), c.same) << c.name;
}

// File lists and their companions, such as images and signed_at, don't count as touching a tracked
// field, nor does updated_at. A companion in an ordinary group does, like tax_mode. A table
// without a spec, here job_payments, answers true for its payload.
TEST(ConflictFieldTable, TouchesTrackedFields) {
    struct Case {
        const char* table;
        const char* payload;
        bool touches;
    } cases[] = {
        {"jobs", R"({"signed_at":"x"})", false},  // companion of a file field
        {"jobs", R"({"images":"[]"})", false},
        {"jobs", R"({"tax_mode":"incl"})", true},  // companion in a group
        {"jobs", R"({"client_id":"c"})", true},
        {"jobs", R"({"updated_at":"x"})", false},
        {"job_payments", R"({"anything":1})", true},
        {"clients", R"({"country_code":"+1"})", true},
        {"vault", R"({"pdf_urls":"[]","updated_at":"x"})", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(touchesTrackedFields(c.table, j(c.payload)), c.touches) << c.table << " " << c.payload;
}

// With a base, the remote list leads: entries removed locally are taken out, then local additions
// are appended. Local a,c and remote a,b,d over base a,b give a,d,c. An entry that is in the base
// but gone from remote is not brought back.
TEST(ConflictFieldTable, MergesFileLists) {
    struct Case {
        const char* name;
        Json local;
        Json remote;
        Json base;
        bool threeWay;
        QStringList merged;
    } cases[] = {
        {"three-way keeps both additions and both removals",
         j(R"(["a","c"])"),
         j(R"(["a","b","d"])"),
         j(R"(["a","b"])"),
         true,
         {"a", "d", "c"}},
        {"three-way remote removal wins", j(R"(["a","b"])"), j(R"(["a"])"), j(R"(["a","b"])"), true, {"a"}},
        {"three-way from text forms", Json(R"([" a ", ""])"), Json("x"), Json(), true, {"x", "a"}},
        {"two-way keeps remote URLs and shared entries",
         j(R"(["x"])"),
         j(R"(["http://u","p"])"),
         Json(),
         false,
         {"http://u", "x"}},
        {"two-way no duplicates", j(R"(["x","x"])"), j(R"(["x"])"), Json(), false, {"x"}},
    };
    for (const auto& c : cases) EXPECT_EQ(mergeFileLists(c.local, c.remote, c.base, c.threeWay), c.merged) << c.name;
}

// Covers the stored forms a list may arrive in: blank text, a single name, undecodable text and
// real lists.
TEST(ConflictFieldTable, FileListOfReadsEveryForm) {
    EXPECT_EQ(fileListOf(Json("  ")), QStringList());
    EXPECT_EQ(fileListOf(Json(" one.png ")), QStringList({"one.png"}));
    // Text that fails to decode is kept as one entry, so the stored content survives the reading.
    EXPECT_EQ(fileListOf(Json("[broken")), QStringList({"[broken"}));
    EXPECT_EQ(fileListOf(Json(R"({"a":1})")), QStringList({R"({"a":1})"}));  // text not starting with [
    EXPECT_EQ(fileListOf(j(R"({"a":1})")), QStringList());                   // a value that is no list
    // Entries are trimmed, null and empty ones are dropped, and the number 5 becomes text. The
    // repeated a stays: reading doesn't remove duplicates, mergeFileLists does.
    EXPECT_EQ(fileListOf(j(R"([" a ", null, "", "a", 5])")), QStringList({"a", "a", "5"}));
}

// The status is trimmed, so " pending " is open for jobs. An invoice may be open for other reasons
// than its status: a sent receipt is, and so is a paid one whose notes hold the __pos__ mark. For
// inbound orders a true received_to_inventory closes the row, but the number 1 does not. The
// clients row needs no status at all.
TEST(ConflictFieldTable, RecordStatePredicates) {
    struct Case {
        const char* table;
        const char* row;
        bool open;
    } cases[] = {
        {"jobs", R"({"status":" pending "})", true},
        {"jobs", R"({"status":"ACTIVE"})", false},
        {"invoices", R"({"status":"sent","document_type":"receipt"})", true},
        {"invoices", R"({"status":"sent","document_type":"invoice"})", false},
        {"invoices", R"({"status":"paid","internal_notes":"__pos__"})", true},
        {"invoices", R"({"status":"Draft"})", true},
        {"inbound_orders", R"({"status":"in_transit","received_to_inventory":true})", false},
        {"inbound_orders", R"({"status":"in_transit","received_to_inventory":1})", true},
        {"inbound_orders", R"({"status":"DELIVERED"})", false},
        {"clients", R"({})", true},
    };
    for (const auto& c : cases) EXPECT_EQ(isInOpenState(c.table, j(c.row)), c.open) << c.table << " " << c.row;
    EXPECT_TRUE(isInvoiceEditable(""));
    // Editable is wider than open: a sent invoice can be edited although the table above says it
    // isn't open.
    EXPECT_TRUE(isInvoiceEditable("sent"));
    // Trimming and case folding apply here as well; without them " Paid " might not be recognised
    // as paid.
    EXPECT_FALSE(isInvoiceEditable(" Paid "));
    EXPECT_FALSE(isInvoiceEditable("refunded"));
}

}  // namespace
}  // namespace qw
