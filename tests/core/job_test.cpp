/*
 * Checks how a job row turns into a Job and back, and how its used items and deducted amounts are
 * read, costed and split into line amounts. Rows enter as decoded JSON through Job::fromMap and
 * leave through toMap, while the column tests start from raw stored text. The two entries differ
 * on bad input: the decoded readers throw TypeError for a value of the wrong kind, the text
 * readers give an empty or shortened result. Most tests run tables of cases; the last one compares
 * both routes on randomly damaged text. The clock and the invoice settings provider are shared
 * state, so tests that set them also reset them.
 */
#include "core/job.h"

#include <gtest/gtest.h>

#include <limits>
#include <ostream>
#include <random>

using namespace qw;

namespace qw {
// Readable failures for tables of used items.
void PrintTo(const JobUsedItem& item, std::ostream* os) { *os << item.toMap().dump(); }
}  // namespace qw

namespace {

// Pins the clock for the tests that read rows, because a row without a usable created_at takes the
// current time and could not be compared with a fixed value otherwise.
class JobFromMap : public ::testing::Test {
protected:
    void SetUp() override { Clock::setNowForTesting(fixedNow()); }
    // An empty optional removes the override, so the pinned time does not leak into tests that run
    // later in the same process.
    void TearDown() override { Clock::setNowForTesting(std::nullopt); }
    // Built in UTC and then turned local, so the moment is the same in whatever time zone the
    // tests run.
    static Instant fixedNow() { return Instant::utc(2025, 6, 1, 12, 0, 0).toLocal(); }
};

// Absent keys give two kinds of empty: the links to a client, vehicle or property, the unit and
// the record number become nullopt, while texts such as id and title become "". Status and tax
// mode have real defaults, so code that branches on them gets a usable word.
TEST_F(JobFromMap, EmptyMapTakesEveryDefault) {
    const Job job = Job::fromMap(Json::object());
    EXPECT_EQ(job.id, "");
    EXPECT_EQ(job.recordNo, std::nullopt);
    EXPECT_EQ(job.userId, "");
    EXPECT_EQ(job.title, "");
    EXPECT_EQ(job.status, "PENDING");
    EXPECT_EQ(job.unit, std::nullopt);
    EXPECT_EQ(job.clientId, std::nullopt);
    EXPECT_EQ(job.vehicleId, std::nullopt);
    EXPECT_EQ(job.propertyId, std::nullopt);
    EXPECT_EQ(job.taxMode, "exclusive");
    EXPECT_EQ(job.paymentMethod, "");
    for (double amount :
         {job.price, job.cost, job.manualCost, job.taxRate, job.taxAmount, job.refundedAmount, job.refundedTax})
        EXPECT_EQ(amount, 0.0);
    // Unlike the amounts above, this rate stays unset rather than 0, which keeps "no rate given"
    // apart from a rate of zero.
    EXPECT_EQ(job.manualCostTaxRate, std::nullopt);
    EXPECT_FALSE(job.taxDeductible);
    EXPECT_TRUE(job.usedItems.isEmpty());
    EXPECT_TRUE(job.deductedAmounts.isEmpty());
    EXPECT_TRUE(job.images.isEmpty());
    EXPECT_TRUE(job.pdfs.isEmpty());
    EXPECT_EQ(job.scheduledDate, std::nullopt);
    EXPECT_EQ(job.updatedAt, std::nullopt);
    // Compares the moment rather than the object; created_at is the one date here that falls back
    // to the clock, the others stay unset.
    EXPECT_TRUE(job.createdAt.isAtSameMomentAs(fixedNow()));
}

// A null must behave as a missing key, not as a wrong kind: "price": null reads as 0.0, whereas
// "price": "10" throws in WrongKindsThrowTypeError.
TEST_F(JobFromMap, NullsCountAsAbsent) {
    const Job job = Job::fromMap(Json::parse(R"({"status": null, "price": null, "unit": null,
        "tax_deductible": null, "images": null, "created_at": null, "record_no": null})"));
    EXPECT_EQ(job.status, "PENDING");
    EXPECT_EQ(job.price, 0.0);
    EXPECT_EQ(job.unit, std::nullopt);
    EXPECT_FALSE(job.taxDeductible);
    EXPECT_TRUE(job.images.isEmpty());
    EXPECT_EQ(job.recordNo, std::nullopt);
    EXPECT_TRUE(job.createdAt.isAtSameMomentAs(fixedNow()));
}

// One row with nearly every key filled, mixing whole and fractional numbers where doubles are
// expected. It also shows what reading changes: "done" becomes "DONE", 12.0 becomes the whole
// number 12, and the item's absent price is taken from its cost.
TEST_F(JobFromMap, ReadsAFullBackendRow) {
    const Job job = Job::fromMap(Json::parse(R"({
        "id": "j1", "record_no": 12.0, "user_id": "u1", "title": "jobs.repair",
        "description": "d", "status": "done", "unit": "pcs", "client_id": "c1",
        "client_name": "Ana", "vehicle_id": "v1", "vehicle_info": "VW Golf",
        "property_id": "p1", "property_info": "Flat 2", "price": 10, "cost": 4.5,
        "manual_cost": 1, "manual_cost_tax_rate": 20, "tax_deductible": true,
        "tax_rate": 19, "tax_amount": 1.9, "tax_mode": "inclusive", "payment_method": "CARD",
        "scheduled_date": "2024-03-01T09:00:00Z", "completed_date": "2024-03-02T10:30:00.123456Z",
        "notes": "n", "images": ["a.jpg", "b.jpg"], "pdfs": ["x.pdf"],
        "signature_url": "s.png", "signed_at": "2024-03-02T11:00:00Z",
        "refunded_at": "2024-03-03T00:00:00Z", "refunded_amount": 5, "refunded_tax": 0.5,
        "created_at": "2024-01-01T00:00:00Z", "updated_at": "2024-03-03T00:00:00Z",
        "used_items": [{"id": "i1", "name": "Blank key", "quantity": 2, "cost_per_item": 3.5}],
        "deducted_amounts": {"i1": 2}
    })"));
    EXPECT_EQ(job.id, "j1");
    EXPECT_EQ(job.recordNo, 12);
    EXPECT_EQ(job.status, "DONE");
    EXPECT_EQ(job.unit, QString("pcs"));
    EXPECT_EQ(job.clientId, QString("c1"));
    EXPECT_EQ(job.vehicleInfo, "VW Golf");
    EXPECT_EQ(job.propertyId, QString("p1"));
    EXPECT_DOUBLE_EQ(job.price, 10.0);
    EXPECT_DOUBLE_EQ(job.cost, 4.5);
    EXPECT_EQ(job.manualCostTaxRate, 20.0);
    EXPECT_TRUE(job.taxDeductible);
    EXPECT_EQ(job.taxMode, "inclusive");
    EXPECT_EQ(job.paymentMethod, "CARD");
    // Fatal on purpose: the next lines dereference the optional, which must not happen when it is
    // empty.
    ASSERT_TRUE(job.scheduledDate);
    // Compared as microseconds since the epoch because the parsed value is held in local time
    // while the expected one is UTC.
    EXPECT_EQ(job.scheduledDate->microsSinceEpoch(), Instant::utc(2024, 3, 1, 9).microsSinceEpoch());
    EXPECT_FALSE(job.scheduledDate->isUtc());  // read as local time
    ASSERT_TRUE(job.completedDate);
    // The six fractional digits must survive; a reader that kept only milliseconds would give
    // 123000 instead of 123456.
    EXPECT_EQ(job.completedDate->microsSinceEpoch(), Instant::utc(2024, 3, 2, 10, 30, 0, 123456).microsSinceEpoch());
    EXPECT_EQ(job.images, (QStringList{"a.jpg", "b.jpg"}));
    EXPECT_EQ(job.pdfs, QStringList{"x.pdf"});
    EXPECT_TRUE(job.signedAt && job.refundedAt && job.updatedAt);
    EXPECT_DOUBLE_EQ(job.refundedAmount, 5.0);
    EXPECT_EQ(job.createdAt.microsSinceEpoch(), Instant::utc(2024, 1, 1).microsSinceEpoch());
    ASSERT_EQ(job.usedItems.size(), 1);
    EXPECT_EQ(job.usedItems[0].name, "Blank key");
    EXPECT_EQ(job.usedItems[0].quantity, 2);
    EXPECT_DOUBLE_EQ(job.usedItems[0].price, 3.5);  // defaults to cost per item
    EXPECT_EQ(job.deductedAmounts, (QMap<QString, qint64>{{"i1", 2}}));
}

// Values that are accepted but changed. Record numbers are cut toward zero, so -3.7 gives -3 and
// not -4. Unparsable dates do not throw: scheduled_date becomes unset and created_at takes the
// clock's time. JSON packed inside a string is not decoded here, so images, used_items and
// deducted_amounts given as text read as empty.
TEST_F(JobFromMap, CoercionsOfNumbersStatusAndDates) {
    struct Case {
        const char* json;
        // Each row brings its own check, since the cases look at different fields of different
        // types.
        std::function<void(const Job&)> check;
    };
    const Case cases[] = {
        {R"({"record_no": 12.0})", [](const Job& j) { EXPECT_EQ(j.recordNo, 12); }},
        {R"({"record_no": 12.9})", [](const Job& j) { EXPECT_EQ(j.recordNo, 12); }},
        {R"({"record_no": -3.7})", [](const Job& j) { EXPECT_EQ(j.recordNo, -3); }},
        {R"({"price": 10})", [](const Job& j) { EXPECT_EQ(j.price, 10.0); }},
        {R"({"status": "active"})", [](const Job& j) { EXPECT_EQ(j.status, "ACTIVE"); }},
        {R"({"status": "Cancel"})", [](const Job& j) { EXPECT_EQ(j.status, "CANCEL"); }},
        {R"({"scheduled_date": "abc"})", [](const Job& j) { EXPECT_EQ(j.scheduledDate, std::nullopt); }},
        {R"({"scheduled_date": 20240301})",  // a number's text form still parses
         [](const Job& j) {
             // Leaves only this lambda when it fails, which protects the dereference below while
             // the loop goes on to the remaining cases.
             ASSERT_TRUE(j.scheduledDate);
             EXPECT_EQ(j.scheduledDate->date(), QDate(2024, 3, 1));
         }},
        {R"({"created_at": "not a date"})",
         [](const Job& j) { EXPECT_TRUE(j.createdAt.isAtSameMomentAs(fixedNow())); }},
        {R"({"created_at": ""})", [](const Job& j) { EXPECT_TRUE(j.createdAt.isAtSameMomentAs(fixedNow())); }},
        {R"({"images": "[\"a.jpg\"]"})", [](const Job& j) { EXPECT_TRUE(j.images.isEmpty()); }},
        {R"({"images": ["a", 2, true]})",
         [](const Job& j) {
             // Elements of a list are turned into text one by one, so the number 2 and the value
             // true are kept as "2" and "true" rather than refused.
             EXPECT_EQ(j.images, (QStringList{"a", "2", "true"}));
         }},
        {R"({"pdfs": {"a": "b"}})", [](const Job& j) { EXPECT_TRUE(j.pdfs.isEmpty()); }},
        {R"({"used_items": "[{\"id\":\"x\"}]"})", [](const Job& j) { EXPECT_TRUE(j.usedItems.isEmpty()); }},
        {R"({"deducted_amounts": "{\"a\":1}"})", [](const Job& j) { EXPECT_TRUE(j.deductedAmounts.isEmpty()); }},
    };
    for (const auto& c : cases) {
        // The checks do not know which row they belong to; the trace adds the JSON to any failure
        // inside them.
        SCOPED_TRACE(c.json);
        c.check(Job::fromMap(Json::parse(c.json)));
    }
}

// Nothing is converted between kinds: numeric text is not a number, and 0 or 1 is not a boolean.
// One bad value deep in a nested list fails the whole job. Null is accepted for a top-level key,
// but as a quantity in the object form of deducted_amounts it throws.
TEST_F(JobFromMap, WrongKindsThrowTypeError) {
    const char* cases[] = {
        R"({"title": 5})",
        R"({"id": 7})",
        R"({"price": "10"})",
        R"({"record_no": "12"})",
        R"({"status": false})",
        R"({"tax_deductible": 1})",
        R"({"tax_deductible": 0})",
        R"({"tax_deductible": "true"})",
        R"({"price": true})",
        R"({"used_items": ["not a map"]})",
        R"({"used_items": [{"quantity": "2"}]})",
        R"({"deducted_amounts": {"a": "2"}})",
        R"({"deducted_amounts": {"a": null}})",
        R"({"deducted_amounts": [{"id": "a", "qty": "2"}]})",
        R"({"unit": ["pcs"]})",
    };
    for (const char* json : cases) EXPECT_THROW(Job::fromMap(Json::parse(json)), TypeError) << json;
    // The row itself must be an object; even an empty list is refused instead of giving a job of
    // defaults.
    EXPECT_THROW(Job::fromMap(Json::array()), TypeError);
}

// The shared error handling (errorMessageFor, log lines) reads our errors
// through their common base.
TEST_F(JobFromMap, WrongKindIsOneOfOurErrors) {
    // Uses try and catch instead of EXPECT_THROW because the message is examined too, and catching
    // by the base type proves the inheritance.
    try {
        Job::fromMap(Json::parse(R"({"title": 5})"));
        FAIL() << "no error";
    } catch (const AppException& e) {
        // The message has to name the offending key in single quotes, so a log line tells which
        // field was wrong.
        EXPECT_TRUE(e.toString().contains(QStringLiteral("'title'"))) << e.toString().toStdString();
        // Handlers that know only std::exception must see the same text as those that call
        // toString.
        EXPECT_EQ(std::string(e.what()), e.toString().toStdString());
    }
}

// Both stored shapes end in one map from id to whole quantity. A repeated id is replaced, not
// added up: 2 then 3 for "a" gives 3, not 5. Entries with an empty, null or missing id are
// dropped, while an id without a quantity is kept as 0. Non-text ids take their text form, so 7
// becomes "7".
TEST(ParseDeductedAmounts, ListsAndMaps) {
    struct Case {
        const char* json;
        QMap<QString, qint64> expected;
    };
    const Case cases[] = {
        {"null", {}},
        {R"([{"id": "a", "qty": 2}, {"id": "a", "qty": 3}])", {{"a", 3}}},
        {R"({"a": 2.0})", {{"a", 2}}},
        {R"({"a": 2.9, "b": -1})", {{"a", 2}, {"b", -1}}},
        {R"([{"id": "", "qty": 2}, {"id": "b", "qty": 1}])", {{"b", 1}}},
        {R"([{"qty": 2}, {"id": null, "qty": 4}])", {}},
        {R"([{"id": "c"}])", {{"c", 0}}},
        {R"([{"id": 7, "qty": 1.5}])", {{"7", 1}}},
        {R"(["x", 3, {"id": "d", "qty": 4}])", {{"d", 4}}},
        {R"("text")", {}},
        {"42", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(parseDeductedAmounts(Json::parse(c.json)), c.expected) << c.json;
}

// Fractional quantities are cut, so 2.7 gives 2. The explicit price of 4 wins over the cost of 1,
// which would be used only if no price were given.
TEST(ParseUsedItems, ElementsThroughUsedItemFromMap) {
    const auto items = parseUsedItems(Json::parse(R"([
        {"id": "a", "name": "Key", "quantity": 2.7, "cost_per_item": 1, "price": 4,
         "price_2": 3.5, "tax_rate": 20},
        {}
    ])"));
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].quantity, 2);
    EXPECT_EQ(items[0].price, 4.0);
    EXPECT_EQ(items[0].price2, 3.5);
    EXPECT_EQ(items[0].taxRate, 20.0);
    // An empty object still counts as an element and gives a default item; it is not skipped.
    EXPECT_EQ(items[1], JobUsedItem{});
    EXPECT_TRUE(parseUsedItems(Json()).isEmpty());
    EXPECT_TRUE(parseUsedItems(Json::object()).isEmpty());
}

TEST(JobUsedItemToMap, OptionalKeysOnlyWhenSet) {
    JobUsedItem item;
    item.id = "a";
    item.name = "Key";
    item.quantity = 2;
    item.costPerItem = 1.5;
    item.price = 3;
    // Comparing the dumped text fixes the key order and the number forms as well as the values:
    // quantity is written as an integer, while cost and price are doubles, so 3 appears as 3.0.
    EXPECT_EQ(item.toMap().dump(), R"({"id":"a","name":"Key","quantity":2,"cost_per_item":1.5,"price":3.0})");
    item.taxRate = 20;
    // Setting one optional value must add its key alone. A price_2 written as null or 0 here would
    // make an unset second price look stored.
    const Json withTax = item.toMap();
    EXPECT_TRUE(withTax.contains("tax_rate"));
    EXPECT_FALSE(withTax.contains("price_2"));
    EXPECT_EQ(JobUsedItem::fromMap(withTax), item);
}

TEST(ParseStringList, OnlyListsGiveTexts) {
    EXPECT_EQ(parseStringList(Json::parse(R"(["b", "a"])")), (QStringList{"b", "a"}));
    EXPECT_TRUE(parseStringList(Json()).isEmpty());
    // The constructor makes a JSON string whose content looks like a list; it does not parse it.
    // The reader must not look inside that string.
    EXPECT_TRUE(parseStringList(Json("[\"a\"]")).isEmpty());
    EXPECT_TRUE(parseStringList(Json(3)).isEmpty());
}

}  // namespace

namespace {

// Shared by the two toMap tests. Some fields stay unset on purpose, such as vehicleId,
// signatureUrl and updatedAt, to show how empty values are written. createdAt is given explicitly
// because these tests do not use the fixture with the pinned clock.
Job sampleJob() {
    Job job;
    job.id = "j1";
    job.userId = "u1";
    job.title = "custom_Door";
    job.status = "ACTIVE";
    job.unit = "Flat 3";
    job.clientId = "c1";
    job.clientName = "Ana";
    job.price = 120.5;
    job.manualCostTaxRate = 19;
    JobUsedItem item;
    item.id = "i1";
    item.name = "Blank";
    item.quantity = 2;
    item.costPerItem = 3;
    item.price = 5;
    job.usedItems = {item};
    job.deductedAmounts = {{"A", 2}};
    job.images = {"https://x/a.jpg"};
    // Local on purpose, with microseconds, so that writing has to convert the zone and keep all
    // six digits.
    job.scheduledDate = Instant::utc(2025, 1, 2, 8, 30, 0, 123456).toLocal();
    job.createdAt = Instant::utc(2025, 1, 1, 9).toLocal();
    return job;
}

}  // namespace

// Adding, removing or moving a key in toMap breaks this test. record_no, which fromMap reads, does
// not appear for this job, whose record number is unset.
TEST(JobToMap, ThirtyFiveKeysInOrderWithTheirStoredForms) {
    const Json map = sampleJob().toMap();
    std::vector<std::string> keys;
    // Keys are collected in iteration order, and the expected order is not alphabetical, so the
    // JSON type must keep insertion order for this to pass.
    for (auto it = map.begin(); it != map.end(); ++it) keys.push_back(it.key());
    const std::vector<std::string> expected = {"id",
                                               "user_id",
                                               "title",
                                               "description",
                                               "status",
                                               "unit",
                                               "client_id",
                                               "client_name",
                                               "vehicle_id",
                                               "vehicle_info",
                                               "property_id",
                                               "property_info",
                                               "price",
                                               "cost",
                                               "manual_cost",
                                               "manual_cost_tax_rate",
                                               "used_items",
                                               "deducted_amounts",
                                               "tax_deductible",
                                               "tax_rate",
                                               "tax_amount",
                                               "tax_mode",
                                               "payment_method",
                                               "scheduled_date",
                                               "completed_date",
                                               "notes",
                                               "images",
                                               "pdfs",
                                               "signature_url",
                                               "signed_at",
                                               "refunded_at",
                                               "refunded_amount",
                                               "refunded_tax",
                                               "created_at",
                                               "updated_at"};
    EXPECT_EQ(keys, expected);

    EXPECT_TRUE(map["signature_url"].is_null());  // "" in the model
    // The model's map is written in the list form, one object with id and qty for each entry,
    // although the reader takes the object form as well.
    EXPECT_EQ(map["deducted_amounts"].dump(), R"([{"id":"A","qty":2}])");
    EXPECT_EQ(map["used_items"].dump(), R"([{"id":"i1","name":"Blank","quantity":2,"cost_per_item":3.0,"price":5.0}])");
    EXPECT_EQ(map["scheduled_date"], "2025-01-02T08:30:00.123456Z");  // local instant written as UTC
    // A time on a whole second is written with three fractional digits, while the one above, which
    // has microseconds, gets six.
    EXPECT_EQ(map["created_at"], "2025-01-01T09:00:00.000Z");
    EXPECT_TRUE(map["updated_at"].is_null());
    EXPECT_TRUE(map["vehicle_id"].is_null());
    EXPECT_EQ(map["unit"], "Flat 3");
    EXPECT_EQ(map["manual_cost_tax_rate"], 19.0);
}

// Covers what the sample leaves empty: a signature link and a refund date. Fields written as null
// must read back as the same empty values the job started with, or the comparison fails.
TEST(JobToMap, FromMapReadsItBack) {
    Job job = sampleJob();
    job.signatureUrl = "https://x/s.png";
    job.refundedAt = Instant::utc(2025, 2, 1).toLocal();
    EXPECT_EQ(Job::fromMap(job.toMap()), job);
}

// Status words match in any case but are not trimmed, so "ACTIVE " with a trailing space does not
// count as started. Title keys are case-sensitive and the marker must stand at the start:
// "Jobs.repair" and "xcustom_" are both refused.
TEST(JobStatusWords, StartedAndTitleKeys) {
    for (const char* s : {"ACTIVE", "done", "Active"}) EXPECT_TRUE(isStartedStatus(s)) << s;
    for (const char* s : {"PENDING", "CANCEL", "", "ACTIVE "}) EXPECT_FALSE(isStartedStatus(s)) << s;
    for (const char* t : {"jobs.repair", "quick_title_lockout", "custom_Door"}) EXPECT_TRUE(isJobTitleKey(t)) << t;
    for (const char* t : {"", "Door", "Jobs.repair", "xcustom_"}) EXPECT_FALSE(isJobTitleKey(t)) << t;
}

// Rounding each line first matters: two lines of 0.125 become 0.13 each and sum to 0.26, while
// rounding the sum would give 0.25. With no decimals, 3 x 1.5 = 4.5 becomes 5. Unlike
// parseUsedItems, a quantity given as text does not throw; its line counts as 0.
TEST(UsedItemsCost, LinesRoundedThenSummed) {
    struct Case {
        const char* items;
        int decimals;
        double cost;
    };
    const Case cases[] = {
        {R"([{"quantity": 3, "cost_per_item": 19.99}])", 2, 59.97},
        {R"([{"quantity": 2.7, "cost_per_item": 10}])", 2, 20.0},  // whole part only
        {R"([{"cost_per_item": 10}, {"quantity": 1, "cost_per_item": 0.5}])", 2, 0.5},
        {R"([{"quantity": 1, "cost_per_item": 0.125}, {"quantity": 1, "cost_per_item": 0.125}])", 2, 0.26},
        {R"([{"quantity": "3", "cost_per_item": 4}, {"quantity": 1}])", 2, 0.0},
        {R"([{"quantity": 3, "cost_per_item": 1.5}])", 0, 5.0},
        {R"({"quantity": 3})", 2, 0.0},
        {"[]", 2, 0.0},
    };
    // Tolerates the last-bit differences that adding rounded doubles can leave.
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(usedItemsCost(Json::parse(c.items), c.decimals), c.cost) << c.items;
}

// Leaves out the decimals argument. With the 0 places set here 4.5 rounds to 5; a fixed default of
// two places would return 4.5.
TEST(UsedItemsCost, DefaultsToTheCurrentCurrencyDecimals) {
    auto settings = std::make_shared<InvoiceSettings>();
    settings->decimalPlaces = 0;
    setInvoiceSettingsProvider([settings] { return settings; });
    EXPECT_EQ(usedItemsCost(Json::parse(R"([{"quantity": 3, "cost_per_item": 1.5}])")), 5.0);
    // The provider is shared by the whole process, so it is cleared before other tests run. The
    // check above is non-fatal, so a mismatch there does not skip this line.
    setInvoiceSettingsProvider({});
}

// With a second price and more than one unit there are two amounts: 3 units at 10 and 8 give 1 x
// 10 = 10 and 2 x 8 = 16. Otherwise there is a single amount, even for quantity 0, which gives one
// 0.0 and not an empty list. A null price_2 counts as absent, and each amount is rounded on its
// own.
TEST(UsedItemLineAmounts, FirstUnitAtPriceTheRestAtSecondPrice) {
    struct Case {
        const char* item;
        QList<double> amounts;
    };
    const Case cases[] = {
        {R"({"quantity": 3, "price": 10.0, "price_2": 8.0})", {10.0, 16.0}},
        {R"({"quantity": 3, "price": 10.0})", {30.0}},
        {R"({"quantity": 1, "price": 10.0, "price_2": 8.0})", {10.0}},
        {R"({"quantity": 0, "price": 10.0, "price_2": 8.0})", {0.0}},
        {R"({"quantity": 2.9, "cost_per_item": 4.0})", {8.0}},  // no price: the cost, quantity cut
        {R"({"quantity": 2, "price": 0.333, "price_2": 0.335})", {0.33, 0.34}},
        {R"({"price": 10.0})", {0.0}},
        {R"({"quantity": 2, "price": 1.5, "price_2": null})", {3.0}},
    };
    for (const auto& c : cases) EXPECT_EQ(usedItemLineAmounts(Json::parse(c.item), 2), c.amounts) << c.item;
}

namespace {

// The decoded-tree reading the column readers must agree with: decode the
// text, read it, and take any refusal as the empty value.
QList<JobUsedItem> usedItemsViaTree(const QString& text) {
    // The last argument turns parse exceptions off, so malformed text comes back as a discarded
    // value and is told apart from the TypeError of well-formed JSON with wrong kinds.
    const Json v = Json::parse(text.toStdString(), nullptr, false);
    if (v.is_discarded()) return {};
    try {
        return parseUsedItems(v);
    } catch (const TypeError&) {
        return {};
    }
}

QMap<QString, qint64> deductedAmountsViaTree(const QString& text) {
    const Json v = Json::parse(text.toStdString(), nullptr, false);
    if (v.is_discarded()) return {};
    try {
        // Goes through deductedAmountsFromValue, which for a list keeps the entries before a bad
        // quantity. Had it thrown there, the catch below would return nothing and the tables that
        // expect {"a", 1} would fail.
        return deductedAmountsFromValue(v);
    } catch (const TypeError&) {
        return {};
    }
}

// Name, second price and tax rate keep their defaults. The price must be passed even where the
// text has none, because the reader fills it from the cost: a cost of 2 alone is expected as
// usedItem("b", 0, 2, 2).
JobUsedItem usedItem(const QString& id, qint64 quantity, double cost, double price) {
    JobUsedItem item;
    item.id = id;
    item.quantity = quantity;
    item.costPerItem = cost;
    item.price = price;
    return item;
}

}  // namespace

// The list is all or nothing: one element that is not an object, or one value of the wrong kind,
// gives no items at all, even if the elements before it were good. Kinds are judged only after
// repeated keys are settled, so "x" followed by 3 reads as 3, and 3 followed by "x" empties the
// list.
TEST(UsedItemsColumn, ReadsTheStoredText) {
    struct Case {
        QString text;
        QList<JobUsedItem> items;
    };
    JobUsedItem full = usedItem("a", 2, 1, 4);
    full.name = "Key";
    full.price2 = 3.5;
    full.taxRate = 20;
    JobUsedItem escaped = usedItem(QStringLiteral("a\"b\\c\u00e7\U0001F511"), 0, 0, 0);
    escaped.name = QStringLiteral("Kap\u0131");
    // The limit cases depend on the field: 9223372036854775807 is the largest quantity that fits a
    // qint64 and one more empties the list, yet 18446744073709551615 is fine as a cost, because
    // costs are doubles.
    const Case cases[] = {
        {R"([{"id":"a","name":"Key","quantity":2.7,"cost_per_item":1,"price":4,"price_2":3.5,"tax_rate":20}])", {full}},
        {R"([{"id":"a","cost_per_item":3}, {"id":"b","price":null,"cost_per_item":2}])",
         {usedItem("a", 0, 3, 3), usedItem("b", 0, 2, 2)}},  // no price: the cost
        {R"([{"id":null,"name":null,"quantity":null}])", {JobUsedItem{}}},
        // Not JSON, or not a list of objects: no items.
        {"", {}},
        {"  ", {}},
        {"null", {}},
        {"[{oops", {}},
        {R"([{"id":"a"}] x)", {}},
        {R"([{"id":"a"},])", {}},
        {R"([/* note */ {"id":"a"}])", {}},
        {R"({"id":"a"})", {}},
        {R"("[{\"id\":\"a\"}]")", {}},
        {R"([{"id":"a"}, 7])", {}},
        {R"([{"id":"a"}, [{"id":"b"}]])", {}},
        {"[null]", {}},
        // A value of the wrong kind drops the whole list.
        {R"([{"id":"a"}, {"quantity":"2"}])", {}},
        {R"([{"id":7}])", {}},
        {R"([{"price":true}])", {}},
        {R"([{"name":{"first":"x"}}])", {}},
        {R"([{"tax_rate":[20]}])", {}},
        {R"([{"cost_per_item":"3.5"}])", {}},
        // The last of a repeated key counts, whatever came before.
        {R"([{"id":"a","quantity":"x","quantity":3}])", {usedItem("a", 3, 0, 0)}},
        {R"([{"id":"a","quantity":3,"quantity":"x"}])", {}},
        {R"([{"id":"a","price":9,"cost_per_item":2,"price":null}])", {usedItem("a", 0, 2, 2)}},
        {R"([{"id":"a","id":"b"}])", {usedItem("b", 0, 0, 0)}},
        // Other keys are skipped with everything under them.
        {R"([{"meta":{"id":5,"quantity":"bad","rows":[{"price":"x"},[[{}]]]},"id":"a","quantity":1,"flag":true}])",
         {usedItem("a", 1, 0, 0)}},
        // Escapes in values and keys.
        {R"([{"id":"a\"b\\c\u00e7\ud83d\udd11","name":"Kap\u0131"}])", {escaped}},
        {R"([{"id":"a","pri\u0063e":5,"cost_per_item":1}])", {usedItem("a", 0, 1, 5)}},
        {R"([{"id":"\ud800"}])", {}},  // a lone surrogate is not JSON
        // Numbers at the edges.
        {R"([{"quantity":1e2,"cost_per_item":-0.5}])", {usedItem("", 100, -0.5, -0.5)}},
        {R"([{"quantity":-2.9}])", {usedItem("", -2, 0, 0)}},
        {R"([{"quantity":9223372036854775807}])", {usedItem("", std::numeric_limits<qint64>::max(), 0, 0)}},
        {R"([{"quantity":9223372036854775808}])", {}},  // beyond a whole number
        {R"([{"quantity":18446744073709551615}])", {}},
        {R"([{"quantity":1e19}])", {}},
        {R"([{"cost_per_item":18446744073709551615}])",
         {usedItem("", 0, 18446744073709551615.0, 18446744073709551615.0)}},
        {R"([{"id":"a","note":1e400}])", {}},  // a number out of range anywhere is not JSON
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(usedItemsFromText(c.text), c.items);
        // Checking against the decoded tree as well keeps the table honest: an expectation cannot
        // be changed for the text reader alone.
        EXPECT_EQ(usedItemsFromText(c.text), usedItemsViaTree(c.text));
    }
    EXPECT_TRUE(usedItemsFromText(std::nullopt).isEmpty());
}

// The two forms fail differently. In a list, a bad quantity stops the reading but keeps what came
// before: "a" with 1, then "b" with "x", gives only "a", and a later "c" is not reached. In an
// object, one bad value empties everything. Text that is not complete JSON gives nothing either
// way, so a list missing its closing bracket loses its good entries too.
TEST(DeductedAmountsColumn, ReadsTheStoredText) {
    using Amounts = QMap<QString, qint64>;
    struct Case {
        QString text;
        Amounts amounts;
    };
    const Case cases[] = {
        {R"([{"id":"A","qty":2},{"id":"","qty":5}])", {{"A", 2}}},
        {R"({"A":2})", {{"A", 2}}},
        {"nope", {}},
        {"", {}},
        {"null", {}},
        {R"("text")", {}},
        {"42", {}},
        {R"([{"id":"a","qty":1})", {}},
        // List form: elements that are not objects, and objects without an id, are skipped.
        {R"([{"id":"a","qty":2},[{"id":"z","qty":9}],"x",null,{"id":"b"}])", {{"a", 2}, {"b", 0}}},
        {R"([{"id":"a","qty":2},{"id":"","qty":5},{"id":"a","qty":3}])", {{"a", 3}}},
        // A quantity of the wrong kind ends the reading: the elements before it
        // stand, whatever its id (even an empty or missing one).
        {R"([{"id":"a","qty":1},{"id":"b","qty":"x"},{"id":"c","qty":2}])", {{"a", 1}}},
        {R"([{"id":"b","qty":1},{"id":"","qty":"2"}])", {{"b", 1}}},
        {R"([{"qty":"bad"},{"id":null,"qty":[1]},{"id":"b","qty":1}])", {}},
        {R"([{"id":"a","qty":{"n":1}}])", {}},
        {R"([{"id":"a","qty":1},{"id":"b","qty":{"n":1}},{"id":{"k":1},"qty":2}])", {{"a", 1}}},
        {R"([{"id":"a","qty":9223372036854775808}])", {}},
        // Ids that are not texts give their JSON text.
        {R"([{"id":7,"qty":1.5},{"id":true,"qty":1},{"id":false,"qty":1},{"id":2.5,"qty":1},{"id":-3,"qty":1}])",
         {{"7", 1}, {"true", 1}, {"false", 1}, {"2.5", 1}, {"-3", 1}}},
        {R"([{"id":{"k":[1,"x"]},"qty":2},{"id":["a"],"qty":3}])", {{R"({"k":[1,"x"]})", 2}, {R"(["a"])", 3}}},
        // Repeated keys and ids: the last counts.
        {R"([{"id":"a","qty":2,"id":"b"}])", {{"b", 2}}},
        {R"([{"id":"a","qty":"x","qty":4}])", {{"a", 4}}},
        {R"([{"id":"a","qty":1},{"id":"a","qty":3}])", {{"a", 3}}},
        {R"({"a":"x","a":2})", {{"a", 2}}},
        {R"({"a":2,"a":"x"})", {}},
        // Object form: every value must be a number.
        {R"({"a":2.9,"b":-1,"c":1e2})", {{"a", 2}, {"b", -1}, {"c", 100}}},
        {R"({"a":2,"b":null})", {}},
        {R"({"a":{"n":1}})", {}},
        {R"({"a":true})", {}},
        {R"({"a":9223372036854775808})", {}},
        {R"({"k\u00e7":1,"x\"y":2})", {{QStringLiteral("k\u00e7"), 1}, {"x\"y", 2}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(deductedAmountsFromText(c.text), c.amounts);
        EXPECT_EQ(deductedAmountsFromText(c.text), deductedAmountsViaTree(c.text));
    }
    // An unset column reads as empty, the same as the text "null".
    EXPECT_TRUE(deductedAmountsFromText(std::nullopt).isEmpty());
}

// Damaged texts (edits seeded for repeatability) read the same as through the
// decoded tree: whatever the damage, both agree on items or nothing.
TEST(JobJsonColumns, DamagedTextsReadAsTheDecodedTree) {
    const QStringList bases = {
        R"([{"id":"a","name":"Key \"x\"","quantity":2.7,"cost_per_item":1,"price":4,"price_2":3.5,"tax_rate":20},)"
        R"({"id":"b","quantity":1,"meta":{"q":[1,{"x":null}]},"cost_per_item":-2e1}])",
        R"([{"id":"a","qty":2},{"id":7,"qty":1.5},{"qty":3},{"id":"","qty":4},["x"],{"id":"a","qty":5}])",
        R"({"a":2,"b":-1.5,"c\u00e7":3e0,"a":4})",
    };
    // Mostly characters that mean something in JSON or occur in the keys, so that many edits hit
    // structure, numbers, literals or escapes instead of giving plain noise.
    const std::string alphabet = R"({}[]",:0123456789.-+eE tnulrfa\dqipcy_)";
    std::mt19937 random(34);
    // Returns an index from 0 to n - 1. n must not be 0, because n - 1 would wrap around to the
    // largest size_t.
    auto pick = [&random](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    for (int round = 0; round < 4000; ++round) {
        std::string text = bases[int(pick(bases.size()))].toStdString();
        // One to three edits a round, few enough that some texts remain valid JSON and exercise
        // the readers beyond the syntax check.
        for (std::size_t edits = 1 + pick(3); edits > 0; --edits) {
            const std::size_t at = pick(text.size());
            switch (pick(4)) {
            case 0: text.insert(at, 1, alphabet[pick(alphabet.size())]); break;
            case 1: text.erase(at, 1); break;
            case 2: text[at] = alphabet[pick(alphabet.size())]; break;
            // Copies 1 to 8 characters from a random place, fewer near the end, where substr
            // stops. This can double brackets, commas or pieces of keys, which single random
            // characters seldom do.
            default: text.insert(at, text.substr(pick(text.size()), 1 + pick(8))); break;
            }
            // Erasing the only character leaves nothing to index, and the next edit would call
            // pick with 0.
            if (text.empty()) text = "[";
        }
        const QString q = QString::fromStdString(text);
        // Both readers get every text, whichever column its base came from. The first difference
        // ends the test and prints the damaged text, which can then be added to one of the tables
        // above.
        ASSERT_EQ(usedItemsFromText(q), usedItemsViaTree(q)) << text;
        ASSERT_EQ(deductedAmountsFromText(q), deductedAmountsViaTree(q)) << text;
    }
}
