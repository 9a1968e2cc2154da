// How a job's history notes and change values read, over a small translation
// file of the test's own so the expected texts do not follow the app's wording.
#include "core/translations.h"
#include "features/jobs/job_history_text.h"
#include "settings/settings_service.h"
#include "support/time_zone_scope.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace qw {
namespace {

// Runs stored history notes and change values through the two text functions and compares what a
// user would read. The fixture writes a small English translation file to a temporary folder,
// points QW_ASSETS_DIR at it and then resets the translation and settings singletons; afterwards
// it puts the variable back and resets them again, so later tests do not read these texts. Both
// tests are tables with one stored form per row.
class JobHistoryTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        // Opening a QFile for writing creates the file but not its folder, so the folder comes
        // first.
        QDir(dir_.path()).mkpath("translations");
        QFile f(dir_.filePath("translations/en.json"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(R"({
            "common": {"yes": "YES", "no": "NO"},
            "jobs": {"history_fields_updated": "Changed: {fields}", "history_payment": "Paid {amount}",
                     "stock_item_not_found": "Item gone", "field_unit": "Unit", "field_price": "Price",
                     "field_notes": "Notes", "field_items": "Items", "field_status": "Status",
                     "status_pending": "Waiting", "status_active": "Working", "payment_cash": "Cash money",
                     "payment_transfer": "Wire", "quick_title_lockout": "Locked out"},
            "app_name": "Quillworth"
        })");
        // Closing flushes the text to disk before anything loads the translations from it.
        f.close();
        // A null array means the variable was not set, which differs from set but empty; TearDown
        // uses this to choose between unsetting and restoring.
        previous_ = qgetenv("QW_ASSETS_DIR");
        qputenv("QW_ASSETS_DIR", dir_.path().toUtf8());
        Translations::instance().reset();
        SettingsService::resetInstance();
    }
    void TearDown() override {
        if (previous_.isNull())
            qunsetenv("QW_ASSETS_DIR");
        else
            qputenv("QW_ASSETS_DIR", previous_);
        // Reset after the variable is back, so that the next use does not pick up the temporary
        // folder.
        Translations::instance().reset();
        SettingsService::resetInstance();
    }

    // The folder is removed with the fixture object, which is after TearDown.
    QTemporaryDir dir_;
    QByteArray previous_;
};

TEST_F(JobHistoryTextTest, Notes) {
    // A note is a translation key, plain text to be trimmed, or a JSON object with a key. JSON
    // that is broken, has no key or has a number as an argument is shown raw. In the details a
    // real newline and a backslash followed by n both end a line, and blank lines are dropped.
    // Values are translated where a line reads field, colon, old, arrow, new: PENDING → ACTIVE
    // becomes Waiting → Working. With the arrow before the colon, or no field name, the line stays
    // as it is.
    const struct {
        const char* note;  // nullptr: none stored
        const char* text;
    } cases[] = {
        {nullptr, ""},
        {"jobs.stock_item_not_found", "Item gone"},
        {"  Called the customer back  ", "Called the customer back"},
        {R"( {"key": broken )", R"({"key": broken)"},
        {R"({"other": "key", "x": "\"key\""})", R"({"other": "key", "x": "\"key\""})"},
        {R"({"key": "jobs.stock_item_not_found"})", "Item gone"},
        {R"({"key": "jobs.history_payment", "namedArgs": {"amount": "12"}})", "Paid 12"},
        {R"({"key": "jobs.history_payment", "namedArgs": {"amount": 12}})",
         R"({"key": "jobs.history_payment", "namedArgs": {"amount": 12}})"},
        {R"({"key": "jobs.history_fields_updated", "namedArgs": {"fields": "unit, jobs.field_price,,"}})",
         "Changed: unit, jobs.field_price,,"},
        // Field list and change lines: unit is the unit field; a bare column name stays as it is.
        {R"({"key": "jobs.history_fields_updated", "namedArgs": {"fields": " unit ,jobs.field_price",
             "details": "unit: A1 → B2\\nprice: 10 → 12\n\n   \njobs.field_notes were cleared"}})",
         "Changed: Unit, Price\nUnit: A1 → B2\nprice: 10 → 12\nNotes were cleared"},
        {R"({"key": "jobs.history_fields_updated", "namedArgs": {"fields": "status",
             "details": "status: PENDING → ACTIVE\n: x → y\nstatus → PENDING: x"}})",
         "Changed: status\nstatus: Waiting → Working\n: x → y\nstatus → PENDING: x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.note ? c.note : "(none)");
        // No note and an empty note are different arguments, so the null row must become nullopt
        // and not an empty string.
        const std::optional<QString> note = c.note ? std::optional<QString>(QString::fromUtf8(c.note)) : std::nullopt;
        EXPECT_EQ(jobHistoryNoteText(note), QString::fromUtf8(c.text));
    }
}

TEST_F(JobHistoryTextTest, Values) {
    // The stored time is in UTC. With the local zone fixed to UTC, 09:30Z reads 09:30 on every
    // machine.
    const test::TimeZoneScope zone("UTC");
    // The field decides how the value is read, by its column name or by its jobs.field_ key.
    // Status and payment codes match in either case, and unknown ones come back unchanged. The
    // item list has no quotes, so it is not JSON: name and quantity give Cylinder (x3), a name
    // alone gives Cylinder, and an item without a name gives three dots.
    const struct {
        const char* field;
        const char* value;
        const char* text;
    } cases[] = {
        {"price", "", "-"},
        {"price", " null ", "-"},
        {"tax_deductible", "true", "YES"},
        {"jobs.field_tax", "false", "NO"},
        {"title", "custom_Garage door", "Garage door"},
        {"jobs.field_title", "quick_title_lockout", "Locked out"},
        {"title", "Plain title", "Plain title"},
        {"status", "PENDING", "Waiting"},
        {"jobs.field_status", "active", "Working"},
        {"status", "ON_HOLD", "ON_HOLD"},
        {"scheduled_date", "2026-03-01T09:30:00.000000Z", "01/03/26 09:30"},
        {"completed_date", "next week", "next week"},
        {"payment_method", "CASH", "Cash money"},
        {"jobs.field_payment", "transfer", "Wire"},
        {"payment_method", "BITCOIN", "BITCOIN"},
        // The printed list form other devices write.
        {"jobs.field_items", "[{name: Cylinder, quantity: 3}, {name: Key blank , quantity: 12}]",
         "Cylinder (x3), Key blank (x12)"},
        {"used_items", "[{name: Cylinder, price: 4}]", "Cylinder"},
        {"used_items", "[{id: abc, quantity: 3}]", "..."},
        {"used_items", "two cylinders", "two cylinders"},
        {"notes", "  as typed ", "as typed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " = " + c.value);
        EXPECT_EQ(jobHistoryValueText(c.field, c.value), QString::fromUtf8(c.text));
    }
}

}  // namespace
}  // namespace qw
