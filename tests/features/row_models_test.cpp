// Stored rows read into the models the lists deliver: null texts, JSON lists
// and maps that do not read, dates that do not parse.
#include "features_fixture.h"

#include "core/log.h"
#include "features/invoices/invoice_repo.h"
#include "features/records/job_row.h"
#include "features/records/property.h"
#include "features/records/todo.h"
#include "features/records/vehicle.h"

#include <functional>

namespace qw::test {
namespace {

// A list that owns its cells (an initializer list inside a table would dangle).
using CellList = std::vector<std::pair<const char*, SqlValue>>;

// Ties the model readers to the real tables: a case is written to the database, selected back and
// only then handed to the reader, so column types and table defaults take part. The clock is
// pinned for the length of a test, because a missing or unreadable created_at falls back to the
// current time and is compared with now_ exactly.
class RowModelsTest : public FeaturesTest {
protected:
    void SetUp() override {
        FeaturesTest::SetUp();
        Clock::setNowForTesting(now_);
    }
    void TearDown() override {
        // Clears the override again. It is set through a static call and not on the fixture, so a
        // leftover value would hand 10 March 2025 to whichever test runs next in the process.
        Clock::setNowForTesting(std::nullopt);
        FeaturesTest::TearDown();
    }

    // Inserts the row (base cells overridden by extra) and reads it back as stored.
    template <class Table> typename Table::Data stored(const char* table, const CellList& base, const CellList& extra) {
        // One map supplies both the column list and the values of the insert, so the two cannot
        // drift apart. A column named in neither list is left to the table, whereas SqlValue()
        // writes an explicit null.
        ColumnMap m;
        for (const auto& [k, v] : base) m.insert(QString::fromLatin1(k), v);
        // Must come after the base loop: the later insert replaces the earlier value of the same
        // key. With base title "Door" and extra title "Kept", the row stores "Kept".
        for (const auto& [k, v] : extra) m.insert(QString::fromLatin1(k), v);
        // The cases of a table reuse one id, so the previous case's row has to go first. It also
        // leaves a single row for the unfiltered SELECT below.
        db().executeBlocking(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
        db().insertBlocking(sqlgen::insertSql(QString::fromLatin1(table), m), sqlgen::valuesOf(m));
        // The table name is captured as a QString by value, so the callback owns its copy whenever
        // it runs.
        auto rows = db().runBlocking([t = QString::fromLatin1(table)](SqlConnection& c) {
            return Table::query(c, QStringLiteral("SELECT * FROM ") + t, {});
        });
        // EXPECT and not ASSERT: an ASSERT returns without a value, which does not compile in a
        // function that returns a row. The next line is therefore reached even when the count is
        // wrong.
        EXPECT_EQ(rows.size(), 1u);
        return rows.at(0);
    }

    // A fixed moment, noon UTC. It is initialised with the object, so it already has its value
    // when SetUp hands it to the clock.
    const Instant now_ = Instant::utc(2025, 3, 10, 12);
};

// One line of a test table: cells are laid over the test's base row and check looks at the model
// read from it. A std::function is used because some checks capture the fixture or a log list and
// others capture nothing.
template <class Model> struct ModelCase {
    const char* name;
    CellList cells;
    std::function<void(const Model&)> check;
};

TEST_F(RowModelsTest, JobFromRow) {
    // Four cells are enough for a job to be stored and read. Each case adds or replaces just the
    // columns it is about, so an unexpected value points at that column.
    const CellList base = {
        {"id", "j"}, {"user_id", "u"}, {"title", "Door"}, {"scheduled_date", "2024-05-01T10:00:00.000Z"}};
    const std::vector<ModelCase<Job>> table = {
        {"status is upper-cased", {{"status", "done"}}, [](const Job& j) { EXPECT_EQ(j.status, "DONE"); }},
        {"null texts and reals read empty",
         {{"description", SqlValue()}, {"client_name", SqlValue()}, {"price", SqlValue()}, {"tax_rate", SqlValue()}},
         [](const Job& j) {
             // The null cells split by kind: texts become "" and numbers 0. An id differs, since
             // client_id is not set here and reads as no value instead of an empty text.
             EXPECT_EQ(j.description, "");
             EXPECT_EQ(j.clientName, "");
             EXPECT_EQ(j.price, 0);
             EXPECT_EQ(j.taxRate, 0);
             EXPECT_FALSE(j.clientId.has_value());
         }},
        {"used items read with price defaulting to cost",
         {{"used_items", R"([{"id":"i1","name":"Blank","quantity":2.7,"cost_per_item":3}])"}},
         [](const Job& j) {
             // The size is asserted before indexing. An ASSERT inside a check returns from that
             // lambda alone, so the remaining cases of the table still run.
             ASSERT_EQ(j.usedItems.size(), 1);
             EXPECT_EQ(j.usedItems[0].name, "Blank");
             // A fractional quantity is cut, not rounded: 2.7 becomes 2. The item has no price, so
             // the next expectation finds its cost_per_item of 3 there.
             EXPECT_EQ(j.usedItems[0].quantity, 2);
             EXPECT_EQ(j.usedItems[0].price, 3);
         }},
        {"used items that are not JSON give none, the row still reads",
         {{"used_items", "[{oops"}, {"title", "Kept"}},
         [](const Job& j) {
             // A broken JSON cell costs its own field and nothing else. The title is overridden in
             // the same case to show that other columns are still read.
             EXPECT_TRUE(j.usedItems.isEmpty());
             EXPECT_EQ(j.title, "Kept");
         }},
        {"a used item that is not an object drops the list",
         {{"used_items", R"([{"id":"a"},7])"}},
         [](const Job& j) { EXPECT_TRUE(j.usedItems.isEmpty()); }},
        {"deducted amounts as a list skip empty ids",
         {{"deducted_amounts", R"([{"id":"A","qty":2},{"id":"","qty":5}])"}},
         [](const Job& j) {
             // The entry with an empty id is passed over and reading goes on; its quantity of 5 is
             // not added to another id.
             EXPECT_EQ(j.deductedAmounts, (QMap<QString, qint64>{{"A", 2}}));
         }},
        {"deducted amounts as an object",
         {{"deducted_amounts", R"({"A":2})"}},
         [](const Job& j) {
             // The same result from the second accepted shape, where the id is the key and the
             // quantity is the value.
             EXPECT_EQ(j.deductedAmounts, (QMap<QString, qint64>{{"A", 2}}));
         }},
        {"deducted amounts keep what came before a quantity that is not a number",
         {{"deducted_amounts", R"([{"id":"A","qty":2},{"id":"B","qty":"3"},{"id":"C","qty":1}])"}},
         [](const Job& j) {
             // Reading stops at B, whose quantity is the text "3". A was already taken and stays;
             // C is lost although its 1 is valid. Used items behave differently: there one bad
             // element empties the whole list.
             EXPECT_EQ(j.deductedAmounts, (QMap<QString, qint64>{{"A", 2}}));
         }},
        {"deducted amounts that are not JSON",
         {{"deducted_amounts", "nope"}},
         [](const Job& j) { EXPECT_TRUE(j.deductedAmounts.isEmpty()); }},
        {"images list, pdfs not a list",
         {{"images", R"(["a.jpg","b.jpg"])"}, {"pdfs", R"({"a":1})"}},
         [](const Job& j) {
             // The two columns are read independently: an object in pdfs gives an empty list and
             // leaves the images untouched.
             EXPECT_EQ(j.images, (QStringList{"a.jpg", "b.jpg"}));
             EXPECT_TRUE(j.pdfs.isEmpty());
         }},
        {"unreadable dates: none, created_at now",
         {{"scheduled_date", "garbage"}, {"created_at", SqlValue()}, {"refunded_at", "2024-06-01T08:00:00.000Z"}},
         [this](const Job& j) {
             // Two fallbacks side by side. A scheduled date that does not parse becomes no date,
             // while created_at must hold a moment and takes the clock's time.
             EXPECT_FALSE(j.scheduledDate.has_value());
             EXPECT_TRUE(j.createdAt.isAtSameMomentAs(now_));
             ASSERT_TRUE(j.refundedAt.has_value());
             EXPECT_TRUE(j.refundedAt->isAtSameMomentAs(Instant::utc(2024, 6, 1, 8)));
         }},
        {"record number", {{"record_no", qint64(12)}}, [](const Job& j) { EXPECT_EQ(j.recordNo, 12); }},
        {"a vehicle or property kept as the text null reads as none",
         {{"vehicle_info", "null"}, {"property_info", " NULL "}},
         [](const Job& j) {
             // The comparison with null ignores case and surrounding spaces, as " NULL " shows for
             // the property.
             EXPECT_TRUE(j.vehicleInfo.isEmpty());
             EXPECT_TRUE(j.propertyInfo.isEmpty());
         }},
        {"a vehicle that only looks like null stays",
         {{"vehicle_info", "Nullmann Van"}, {"property_info", "Main St 12"}},
         [](const Job& j) {
             // The whole text has to be null, not just its beginning, so a name starting with
             // "Null" survives unchanged.
             EXPECT_EQ(j.vehicleInfo, "Nullmann Van");
             EXPECT_EQ(j.propertyInfo, "Main St 12");
         }},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.name);
        // Storing, reading back and converting happen per case. Since stored() empties the table
        // first, the order of the cases does not matter.
        c.check(jobFromRow(stored<JobsTable>("jobs", base, c.cells)));
    }
}

// A job row with every column set.
CellList fullJobCells() {
    // Values are chosen to differ from the defaults, so a field dropped on the way shows up as a
    // difference. The second used item has no price or tax rate, which brings the item defaults in
    // as well. A new jobs column belongs here too, otherwise the tests built on this row see it
    // only at its default.
    return {
        {"id", "j"},
        {"user_id", "u"},
        {"title", "quick_title_lockout"},
        {"description", "Front door"},
        {"status", "active"},
        {"unit", "Flat 3"},
        {"client_id", "c"},
        {"client_name", "Ana"},
        {"vehicle_id", "v"},
        {"vehicle_info", "VW Golf"},
        {"property_id", "p"},
        {"property_info", "Block B"},
        {"price", 120.5},
        {"cost", 30.0},
        {"manual_cost", 4.25},
        {"manual_cost_tax_rate", 19.0},
        {"used_items", R"([{"id":"i1","name":"Blank","quantity":3,"cost_per_item":2.5,"price":9.99,"price_2":7.5,)"
                       R"("tax_rate":20},{"id":"i2","name":"Cylinder","quantity":1,"cost_per_item":12}])"},
        {"deducted_amounts", R"({"i1":3,"i2":1})"},
        {"tax_deductible", true},
        {"tax_rate", 19.0},
        {"tax_amount", 19.24},
        {"tax_mode", "inclusive"},
        {"payment_method", "CARD"},
        {"scheduled_date", "2025-03-01T09:00:00.000Z"},
        {"completed_date", "2025-03-02T10:30:00.123456Z"},
        {"notes", "Call first"},
        {"images", R"(["https://h/a.jpg","https://h/b.jpg"])"},
        {"pdfs", R"(["https://h/q.pdf"])"},
        {"signature_url", "https://h/s.png"},
        {"signed_at", "2025-03-02T10:31:00.000Z"},
        {"refunded_at", "2025-03-05T08:00:00.000Z"},
        {"refunded_amount", 20.0},
        {"refunded_tax", 3.19},
        {"created_at", "2025-02-27T08:00:00.000Z"},
        {"updated_at", "2025-03-05T08:00:00.000Z"},
        {"record_no", qint64(41)},
    };
}

// Takes a full job from row to map and back to a job. A field that toMap() or fromMap() forgets
// would come back at its default and break the equality.
TEST_F(RowModelsTest, JobRowThroughItsMapAndBack) {
    const CellList full = fullJobCells();
    const Job job = jobFromRow(stored<JobsTable>("jobs", full, {}));
    const Json map = job.toMap();
    // The full row has 36 cells; the record number is left out of the map, which leaves 35 keys. A
    // field added to the map changes this number.
    EXPECT_EQ(map.size(), 35u);
    // The map keeps the order in which keys were written. A sorted one could not start with id
    // while it also holds deducted_amounts.
    EXPECT_EQ(map.begin().key(), "id");
    EXPECT_EQ(std::prev(map.end()).key(), "updated_at");
    // The row held these amounts as an object, but the map writes them as a list of id and qty.
    // The round trip works because both shapes are readable.
    EXPECT_EQ(map["deducted_amounts"].dump(), R"([{"id":"i1","qty":3},{"id":"i2","qty":1}])");
    Job expected = job;
    expected.recordNo.reset();  // the map carries no record number
    EXPECT_EQ(Job::fromMap(map), expected);
    // Goes one step further than comparing jobs: the map written from the job just read must equal
    // the first map, key for key.
    EXPECT_EQ(Job::fromMap(map).toMap(), map);
}

// The list form is the whole job without what is kept as JSON: any other field that
// differs would show on the list (or in its sort and filters) and not on the job.
TEST_F(RowModelsTest, ListFormIsTheWholeJobWithoutItsJsonParts) {
    // Starts from the full row so that the two forms have real values to disagree on. With a
    // sparse row, a field missing from the list form would equal the default of the whole job and
    // go unnoticed.
    const CellList base = fullJobCells();
    struct Case {
        const char* name;
        CellList cells;
    };
    // No expected values are listed: the whole job is the reference for each case. The cases pick
    // cells where reading involves a decision, such as upper-casing, null texts, fallback dates
    // and broken JSON.
    const std::vector<Case> table = {
        {"every column set", {}},
        {"status in lower case", {{"status", "done"}}},
        {"places kept as the text null", {{"vehicle_info", "null"}, {"property_info", " NULL "}}},
        {"null texts, reals and ids",
         {{"description", SqlValue()},
          {"client_name", SqlValue()},
          {"client_id", SqlValue()},
          {"price", SqlValue()},
          {"tax_rate", SqlValue()},
          {"record_no", SqlValue()}}},
        {"no refund, no signature", {{"refunded_at", SqlValue()}, {"signed_at", SqlValue()}}},
        {"unreadable dates and no creation stamp",
         {{"scheduled_date", "garbage"}, {"completed_date", "2025-13-40"}, {"created_at", SqlValue()}}},
        {"JSON parts that do not read", {{"used_items", "[{oops"}, {"deducted_amounts", "nope"}, {"images", "{"}}},
        {"empty JSON parts",
         {{"used_items", "[]"}, {"deducted_amounts", SqlValue()}, {"images", "[]"}, {"pdfs", "[]"}}},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        const JobsTableData row = stored<JobsTable>("jobs", base, c.cells);
        const Job listed = jobFromRowForList(row);
        // Both forms read the same row under the same pinned clock. That matters where created_at
        // is null or absent, as two readings of a running clock could differ and fail the
        // comparison.
        Job whole = jobFromRow(row);
        // The list form is checked for emptiness on its own, and clearing is done on the whole job
        // alone. Clearing both would hide a list form that does carry these parts.
        EXPECT_TRUE(listed.usedItems.isEmpty());
        EXPECT_TRUE(listed.deductedAmounts.isEmpty());
        EXPECT_TRUE(listed.images.isEmpty());
        EXPECT_TRUE(listed.pdfs.isEmpty());
        whole.usedItems.clear();
        whole.deductedAmounts.clear();
        whole.images.clear();
        whole.pdfs.clear();
        // Compares the complete objects, so fields not named in this test are covered as far as
        // the equality of Job includes them.
        EXPECT_EQ(listed, whole);
    }
}

// The stored lists of photos and files: every element's text form, as the library's tree
// gives it, and nothing for what is not a list.
TEST(StoredTextLists, EachElementsTextOrNothing) {
    // stored is optional because a null column and an empty or blank text are different inputs,
    // although both lead to an empty list.
    struct Case {
        const char* name;
        std::optional<QString> stored;
        QStringList expected;
    };
    // Elements that are not texts appear as the parsed value is written out again, not as typed:
    // -2.50 gives "-2.5" and 1e3 gives "1000.0". The large number is the highest unsigned 64-bit
    // value and must keep its digits. Broken JSON yields nothing, even when readable elements come
    // before the error.
    const std::vector<Case> cases = {
        {"none", std::nullopt, {}},
        {"blank", QStringLiteral("  \n"), {}},
        {"texts", QStringLiteral(R"(["a.jpg", "b c.pdf"])"), {"a.jpg", "b c.pdf"}},
        {"escapes and other scripts", QStringLiteral(R"(["\u00fc\"\\n", "Çağrı\/ü"])"), {"ü\"\\n", "Çağrı/ü"}},
        {"an empty list", QStringLiteral("[]"), {}},
        {"numbers, flags and null in their JSON form",
         QStringLiteral("[1, -2.50, 1e3, true, null, \"x\"]"),
         {"1", "-2.5", "1000.0", "true", "null", "x"}},
        {"a large whole number", QStringLiteral("[18446744073709551615]"), {"18446744073709551615"}},
        {"a map inside", QStringLiteral(R"(["a", {"url": "b", "n": 1}])"), {"a", R"({"url":"b","n":1})"}},
        {"a list inside", QStringLiteral(R"([["a", 2], "b"])"), {R"(["a",2])", "b"}},
        {"a map", QStringLiteral(R"({"a": "b"})"), {}},
        {"a text", QStringLiteral(R"("a.jpg")"), {}},
        {"a number", QStringLiteral("12"), {}},
        {"not JSON", QStringLiteral("[\"a\", "), {}},
        {"a map inside text that is not JSON", QStringLiteral(R"(["a", {"b": 1}, ])"), {}},
        {"text after the list", QStringLiteral(R"(["a"] x)"), {}},
    };
    for (const Case& c : cases) EXPECT_EQ(textListFromJson(c.stored), c.expected) << c.name;
}

TEST_F(RowModelsTest, JobTitleLabels) {
    struct Case {
        const char* title;
        const char* label;
    };
    // The rows follow the choices made for a title: custom_ is stripped, a quick_title_ key is
    // looked up under "jobs.", and a key without a translation loses its known prefix. Text that
    // matches none of these comes back unchanged.
    const std::vector<Case> table = {
        {"", ""},
        {"custom_Gate repair", "Gate repair"},
        {"quick_title_lockout", "Locked out"},  // "jobs." + the stored title
        {"quick_title_unknown", "unknown"},     // no translation: the key part
        {"jobs.quick_title_lockout", "Locked out"},
        {"jobs.scheduled", "scheduled"},  // no type translation either: the rest
        {"Plain text", "Plain text"},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(jobTitleLabel(QString::fromUtf8(c.title), featureTranslate), QString::fromUtf8(c.label));
    }
    // Returning the key itself is how a translator says it has no translation. This one knows a
    // single type key, so a result of "Planned" proves that exactly this key was asked for.
    auto withTypes = [](const QString& key) {
        return key == QLatin1String("jobs.type_scheduled") ? QStringLiteral("Planned") : key;
    };
    // "jobs.scheduled" is looked up as "jobs.type_scheduled". The bare upper-case form below must
    // reach the same key, so it is lower-cased and given the prefix.
    EXPECT_EQ(jobTitleLabel(QStringLiteral("jobs.scheduled"), withTypes), QStringLiteral("Planned"));
    EXPECT_EQ(jobTitleLabel(QStringLiteral("SCHEDULED"), withTypes), QStringLiteral("Planned"));
}

TEST_F(RowModelsTest, VehicleFromRow) {
    // Just the ids, make and model are set; the first case adds nothing and so shows what a
    // vehicle looks like when the other columns are left to the table.
    const CellList base = {{"id", "v"}, {"user_id", "u"}, {"make", "Ford"}, {"model", "Focus"}};
    const std::vector<ModelCase<Vehicle>> table = {
        {"null texts read empty, optional ones stay none",
         {},
         [this](const Vehicle& v) {
             // Plain texts read as "", whereas the client name, image and year keep the difference
             // between nothing stored and something stored.
             EXPECT_EQ(v.licensePlate, "");
             EXPECT_EQ(v.vin, "");
             EXPECT_EQ(v.notes, "");
             EXPECT_EQ(v.userEmail, "");
             EXPECT_FALSE(v.clientName.has_value());
             EXPECT_FALSE(v.imageUrl.has_value());
             EXPECT_FALSE(v.year.has_value());
             EXPECT_TRUE(v.createdAt.isAtSameMomentAs(now_));
             EXPECT_TRUE(v.images.isEmpty());
         }},
        {"every column carried",
         {{"year", qint64(2019)},
          {"license_plate", "AB-12 CD"},
          {"client_name", "Ann"},
          {"images", R"(["p.jpg"])"},
          {"pdfs", R"(["k.pdf", 3])"},
          {"created_at", "2024-01-01T00:00:00.000Z"},
          {"updated_at", "2024-02-01T00:00:00.000Z"},
          {"record_no", qint64(4)},
          {"search_name", "ford_focus"}},
         [](const Vehicle& v) {
             EXPECT_EQ(v.year, 2019);
             EXPECT_EQ(v.licensePlate, "AB-12 CD");
             EXPECT_EQ(v.clientName, QStringLiteral("Ann"));
             EXPECT_EQ(v.images, QStringList{"p.jpg"});
             // The number 3 in the list becomes the text "3" and does not spoil the list, the same
             // rule as for the stored text lists above.
             EXPECT_EQ(v.pdfs, (QStringList{"k.pdf", "3"}));
             EXPECT_TRUE(v.createdAt.isAtSameMomentAs(Instant::utc(2024, 1, 1)));
             ASSERT_TRUE(v.updatedAt.has_value());
             EXPECT_TRUE(v.updatedAt->isAtSameMomentAs(Instant::utc(2024, 2, 1)));
             EXPECT_EQ(v.recordNo, 4);
             // The stored search name is carried over as it is; "ford_focus" is not what plain
             // joining of make and model with a space would give.
             EXPECT_EQ(v.searchName, "ford_focus");
         }},
        {"lists that do not read",
         {{"images", "not json"}, {"pdfs", "\"text\""}},
         [](const Vehicle& v) {
             // Two ways to fail with one outcome: text that is not JSON at all, and valid JSON
             // that is a single text and not a list.
             EXPECT_TRUE(v.images.isEmpty());
             EXPECT_TRUE(v.pdfs.isEmpty());
         }},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.name);
        c.check(Vehicle::fromRow(stored<VehiclesTable>("vehicles", base, c.cells)));
    }
}

TEST_F(RowModelsTest, PropertyFromRow) {
    const CellList base = {{"id", "p"}, {"user_id", "u"}, {"name", "Site"}, {"address", "1 Road"}};
    const std::vector<ModelCase<Property>> table = {
        {"null texts and count read empty",
         {},
         [](const Property& p) {
             EXPECT_EQ(p.city, "");
             EXPECT_EQ(p.zipCode, "");
             EXPECT_EQ(p.unitCount, 0);
             // With no type stored, the property still reads with a translation key as its type
             // and not with an empty text.
             EXPECT_EQ(p.propertyType, "properties.type_residential");
             EXPECT_TRUE(p.units.isEmpty());
             EXPECT_FALSE(p.clientId.has_value());
         }},
        {"units keep order and empty names",
         {{"units", R"(["1A","","1C"])"}, {"unit_count", qint64(5)}},
         [](const Property& p) {
             // The empty name stays in place, so "1C" remains the third unit. Dropping it would
             // shift the positions of the units behind it.
             EXPECT_EQ(p.units, (QStringList{"1A", "", "1C"}));
             // The count comes from its own column: 5 is kept although the list holds three names.
             EXPECT_EQ(p.unitCount, 5);
         }},
        {"units that do not read", {{"units", "{broken"}}, [](const Property& p) { EXPECT_TRUE(p.units.isEmpty()); }},
        {"units that are not a list",
         {{"units", R"({"a":"b"})"}},
         [](const Property& p) { EXPECT_TRUE(p.units.isEmpty()); }},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.name);
        c.check(Property::fromRow(stored<PropertiesTable>("properties", base, c.cells)));
    }
}

TEST_F(RowModelsTest, InvoiceFromRow) {
    QStringList logs;
    // The sink writes into a local list by reference, which is why it has to be removed before
    // this test returns.
    log::setSink([&logs](const QString& l) { logs << l; });
    const CellList base = {{"id", "i"},
                           {"user_id", "u"},
                           {"invoice_no", "INV-1"},
                           {"invoice_date", "2024-05-01T10:00:00.000Z"},
                           {"due_date", ""}};
    const std::vector<ModelCase<Invoice>> table = {
        {"line defaults",
         {{"line_items", R"([{"description":"Cut","unit_price":5,"amount":10}])"}},
         [](const Invoice& i) {
             ASSERT_EQ(i.lineItems.size(), 1);
             EXPECT_EQ(i.lineItems[0].description, "Cut");
             // Quantity, unit and cost are absent and get 1, "pcs" and 0. The amount is taken as
             // stored: 10 stays 10, although one piece at 5 would come to 5.
             EXPECT_EQ(i.lineItems[0].quantity, 1);
             EXPECT_EQ(i.lineItems[0].unit, "pcs");
             EXPECT_EQ(i.lineItems[0].unitPrice, 5);
             EXPECT_EQ(i.lineItems[0].amount, 10);
             EXPECT_EQ(i.lineItems[0].costPerItem, 0);
         }},
        {"line items that do not read: no lines, the document still reads",
         {{"line_items", "[{"}, {"client_name", "Ann"}},
         [&logs](const Invoice& i) {
             EXPECT_TRUE(i.lineItems.isEmpty());
             EXPECT_EQ(i.clientName, "Ann");
             // Must be an ASSERT, because last() on an empty list is not allowed.
             ASSERT_FALSE(logs.isEmpty());
             // Only the beginning is compared, up to the invoice id "i" and the colon. What
             // follows is the error text, whose wording is not fixed here.
             EXPECT_TRUE(logs.last().startsWith("[InvoiceRepo] WARNING: line_items JSON parse failed for invoice i: "))
                 << logs.last().toStdString();
         }},
        {"a line that is not an object",
         {{"line_items", R"([{"description":"a"}, "b"])"}},
         [&logs](const Invoice& i) {
             // The valid first line is dropped together with the bad second one, and the warning
             // is the same as for JSON that cannot be parsed.
             EXPECT_TRUE(i.lineItems.isEmpty());
             ASSERT_FALSE(logs.isEmpty());
             EXPECT_TRUE(logs.last().startsWith("[InvoiceRepo] WARNING: line_items JSON parse failed for invoice i: "))
                 << logs.last().toStdString();
         }},
        {"valid JSON that is no list: no lines and no warning",
         {{"line_items", "{}"}},
         [&logs](const Invoice& i) {
             EXPECT_TRUE(i.lineItems.isEmpty());
             // An object where a list belongs counts as no lines and not as a read failure, so it
             // must stay silent.
             EXPECT_TRUE(logs.isEmpty()) << logs.join('\n').toStdString();
         }},
        {"refund restock keeps whole quantities above 0",
         {{"refund_restock", R"({"a":2,"b":0,"c":1.7,"d":null,"e":"3","f":-4,"g":0.5})"}},
         [](const Invoice& i) {
             // Fractions are cut before the test for being above 0: 1.7 becomes 1 and stays, 0.5
             // becomes 0 and goes. Zero, the negative number, null and the text "3" are skipped
             // without ending the reading.
             EXPECT_EQ(i.refundRestock, (QMap<QString, qint64>{{"a", 2}, {"c", 1}}));
         }},
        {"refund restock that is not an object",
         {{"refund_restock", "[1,2]"}},
         [](const Invoice& i) { EXPECT_TRUE(i.refundRestock.isEmpty()); }},
        {"null texts read empty, ids stay none; dates",
         {{"paid_date", SqlValue()}, {"created_at", "bad"}},
         [this](const Invoice& i) {
             EXPECT_EQ(i.jobTitle, "");
             EXPECT_EQ(i.internalNotes, "");
             EXPECT_FALSE(i.jobId.has_value());
             EXPECT_FALSE(i.documentSnapshot.has_value());
             // Status, document type and currency are not in the row's cells, yet they read as
             // usable values and not as empty texts.
             EXPECT_EQ(i.status, "draft");
             EXPECT_EQ(i.documentType, "invoice");
             EXPECT_EQ(i.currencyCode, "EUR");
             ASSERT_TRUE(i.invoiceDate.has_value());
             EXPECT_TRUE(i.invoiceDate->isAtSameMomentAs(Instant::utc(2024, 5, 1, 10)));
             // The base row stores an empty text as due date and this case a null as paid date;
             // both read as no date.
             EXPECT_FALSE(i.dueDate.has_value());
             EXPECT_FALSE(i.paidDate.has_value());
             // Here created_at holds text that does not parse, and it falls back to the clock just
             // as a null does for a job.
             EXPECT_TRUE(i.createdAt.isAtSameMomentAs(now_));
         }},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.name);
        const InvoicesTableData row = stored<InvoicesTable>("invoices", base, c.cells);
        // Cleared after storing and before reading, so the log checks see lines from fromRow and
        // not from the insert or from an earlier case.
        logs.clear();
        c.check(InvoiceRepo::fromRow(row));
    }
    // The list captured by the sink dies with this function, and a later log line would write into
    // it. A failed ASSERT in a check leaves just its lambda, so this line is still reached.
    log::setSink({});
}

TEST_F(RowModelsTest, TodoFromRow) {
    const CellList base = {{"id", "t"}, {"user_id", "u"}, {"task", "Call"}, {"due_date", "2024-05-01T10:00:00.000Z"}};
    const std::vector<ModelCase<Todo>> table = {
        {"due date read",
         {},
         [this](const Todo& t) {
             ASSERT_TRUE(t.dueDate.has_value());
             EXPECT_TRUE(t.dueDate->isAtSameMomentAs(Instant::utc(2024, 5, 1, 10)));
             EXPECT_EQ(t.priority, 1);
             EXPECT_FALSE(t.isCompleted);
             EXPECT_TRUE(t.createdAt.isAtSameMomentAs(now_));
             EXPECT_FALSE(t.hasLink());
         }},
        {"year 9999 marks no due date",
         {{"due_date", "9999-12-31T00:00:00.000Z"}},
         [](const Todo& t) { EXPECT_FALSE(t.dueDate.has_value()); }},
        {"empty due date", {{"due_date", ""}}, [](const Todo& t) { EXPECT_FALSE(t.dueDate.has_value()); }},
        {"completed with a link",
         {{"is_completed", qint64(1)},
          {"completed_at", "2024-05-02T10:00:00.000Z"},
          {"linked_type", "jobs"},
          {"linked_id", "j1"},
          {"linked_name", "Door · Ann"},
          {"priority", qint64(4)}},
         [](const Todo& t) {
             // The flag is stored as the integer 1 and read as a bool.
             EXPECT_TRUE(t.isCompleted);
             ASSERT_TRUE(t.completedAt.has_value());
             // A link needs its id: type and id are both set here, while the next case has the
             // type with an empty id and counts as no link.
             EXPECT_TRUE(t.hasLink());
             EXPECT_EQ(t.linkedName, QStringLiteral("Door · Ann"));
             EXPECT_EQ(t.priority, 4);
         }},
        {"a link without an id is no link",
         {{"linked_type", "jobs"}, {"linked_id", ""}},
         [](const Todo& t) { EXPECT_FALSE(t.hasLink()); }},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.name);
        c.check(Todo::fromRow(stored<TodosTable>("todos", base, c.cells)));
    }
}

}  // namespace
}  // namespace qw::test
