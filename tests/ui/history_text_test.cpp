// Stored history notes as they read: the general, inbound and stock renderers, their field
// labels and values, and the timestamps and names of a history entry.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "core/translations.h"
#include "settings/settings_service.h"
#include "ui/date_picker.h"
#include "ui/history/history_text.h"

namespace qw {
namespace {

// A small translation file of its own, so the expected texts do not follow the app's wording.
class HistoryTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        QDir(dir_.path()).mkpath("translations");
        QFile f(dir_.filePath("translations/en.json"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(R"({
            "common": {"yes": "YES", "no": "NO"},
            "settings": {"purchase_basis_title": "Basis", "purchase_basis_net": "NET", "purchase_basis_gross": "GROSS"},
            "jobs": {"tax_rate": "Tax", "field_title": "Title", "history_fields_updated": "Job changed {fields} {name}"},
            "vehicles": {"history_fields_updated": "Changed {fields} {name}", "field_plate": "Plate",
                         "field_color": "Colour", "greet": "Hi {name}, {fields}", "args": "{} of {}",
                         "fields_only": "Only {fields}", "bare": "Bare", "plain": "Plain key"},
            "inventory": {"history_fields_updated": "Stock changed: {fields}", "field_price": "Price",
                          "field_pos_enabled": "At counter", "field_category": "Category", "cat_keys": "Keys",
                          "subcat_blanks": "Blanks", "purchase_tax_rate_label": "Purchase tax",
                          "fields_only": "Stock {fields}", "restocked": "Restocked {name}", "args": "{} pcs",
                          "plain_note": "Plain stock note"},
            "inbound": {"history_fields_updated": "Order changed: {fields}", "field_status": "Status",
                        "field_expected_date": "Expected", "field_notes": "Notes", "status_pending": "Waiting",
                        "status_in_transit": "On the way", "status_delivered": "Arrived",
                        "status_cancelled": "Called off", "other": "Other {fields} {details}",
                        "fields_only": "Order {fields}", "plain": "Inbound plain"},
            "app_name": "Quillworth"
        })");
        f.close();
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
        Translations::instance().reset();
        SettingsService::resetInstance();
    }
    static QString tax(double rate) { return SettingsService::instance().formatTaxRate(rate); }

    QTemporaryDir dir_;
    QByteArray previous_;
};

struct Case {
    const char* note;
    QString expected;
};

TEST_F(HistoryTextTest, GeneralRenderer) {
    const Case cases[] = {
        // Named arguments without details are all passed.
        {R"({"key":"vehicles.greet","namedArgs":{"name":"Ada","fields":"x"}})", "Hi Ada, x"},
        // With details only the converted fields go in; a stored backslash-n is a line break,
        // field keys are translated and timestamps read as short dates.
        {R"({"key":"jobs.history_fields_updated","namedArgs":{"name":"Ada","fields":"vehicles.field_plate, size",)"
         R"("details":"vehicles.field_plate: AB 1 → AB 2\\njobs.field_title: 2024-03-05T10:00:00.000 → red"}})",
         "Job changed Plate, size {name}\nPlate: AB 1 → AB 2\nTitle: 05/03/24 → red"},
        // A real line break works the same; an unreadable date stays.
        {"{\"key\":\"jobs.history_fields_updated\",\"namedArgs\":{\"details\":\"a\\nwhen 2024-13-45T99:00:00\"}}",
         "Job changed  {name}\na\nwhen 2024-13-45T99:00:00"},
        {R"({"key":"vehicles.fields_only","fields":"vehicles.field_plate, size"})", "Only Plate, size"},
        {R"({"key":"vehicles.args","args":["3",4]})", "3 of 4"},
        {R"({"key":"vehicles.bare"})", "Bare"},
        {R"({"key":"vehicles.bare","namedArgs":"not an object"})", "Bare"},
        // Plain notes: a key is translated, free text with a dot comes back, text without a dot
        // is never looked up (app_name is a key without a dot).
        {"vehicles.plain", "Plain key"},
        {"Called Mr. Smith back", "Called Mr. Smith back"},
        {"app_name", "app_name"},
        // Structured notes that cannot be read fall back to the plain rules.
        {R"({"key":"vehicles.greet","namedArgs":{"name":1}})", R"({"key":"vehicles.greet","namedArgs":{"name":1}})"},
        {R"({"key": "vehicles.bare")", R"({"key": "vehicles.bare")"},
        {R"({"namedArgs":{"name":"x"}})", R"({"namedArgs":{"name":"x"}})"},
        {R"({"key":7})", R"({"key":7})"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(describeHistoryText(QString::fromUtf8(c.note)), c.expected) << c.note;
}

// A vehicle edit's fields are listed at "," with or without a space; empty parts are left out
// and only vehicle field keys are translated, in the list and in the details.
TEST_F(HistoryTextTest, VehicleEditNotes) {
    const QString details =
        R"(,"details":"vehicles.field_plate: AB 1 → AB 2\\njobs.field_title 2024-03-05T10:00:00"}})";
    const struct {
        QString fields;
        QString expected;
    } cases[] = {
        {"vehicles.field_plate, vehicles.field_color", "Changed Plate, Colour {name}"},
        {"vehicles.field_plate,vehicles.field_color", "Changed Plate, Colour {name}"},
        {" vehicles.field_plate ,, vehicles.field_color,", "Changed Plate, Colour {name}"},
        {"vehicles.field_plate,jobs.field_title,size", "Changed Plate, jobs.field_title, size {name}"},
    };
    for (const auto& c : cases) {
        const QString note =
            R"({"key":"vehicles.history_fields_updated","namedArgs":{"fields":")" + c.fields + "\"" + details;
        EXPECT_EQ(describeHistoryText(note), c.expected + "\nPlate: AB 1 → AB 2\njobs.field_title 2024-03-05T10:00:00")
            << note.toStdString();
    }
}

TEST_F(HistoryTextTest, StockRenderer) {
    const std::optional<QString> none;
    EXPECT_EQ(inventoryHistoryNoteText(none), "");
    const Case cases[] = {
        // The edit note: field labels joined, each line as label: old → new with its values.
        {R"({"key":"inventory.history_fields_updated","namedArgs":{"fields":"inventory.field_price, purchase_basis",)"
         R"("details":"inventory.field_price: 10 → 12\\npurchase_basis: net → gross"}})",
         "Stock changed: Price, Basis\nPrice: 10 → 12\nBasis: NET → GROSS"},
        {R"({"key":"inventory.history_fields_updated","namedArgs":{"fields":" inventory.field_pos_enabled ,, jobs.tax_rate",)"
         R"("details":"inventory.field_pos_enabled: false → true\\n  \\njobs.tax_rate: 19% → 7\\n)"
         R"(purchase_tax_rate: 20 → null\\ninventory.field_category: inventory.cat_keys → inventory.subcat_blanks"}})",
         "Stock changed: At counter, Tax\nAt counter: NO → YES\nTax: " + tax(19) + " → " + tax(7) +
             "\nPurchase tax: " + tax(20) + " → null\nCategory: Keys → Blanks"},
        // Lines without an arrow, with the arrow before the colon, or starting with the colon:
        // only their keys are translated.
        {R"({"key":"inventory.history_fields_updated","namedArgs":{"details":)"
         R"("inventory.field_price was inventory.cat_keys\\nx → inventory.field_price: 1\\n: true → false"}})",
         "Stock changed: \nPrice was Keys\nx → Price: 1\n: true → false"},
        // The first arrow decides: one before the colon keeps the line whole, also with another after it.
        {R"({"key":"inventory.history_fields_updated","namedArgs":{"details":"x → inventory.field_price: true → false"}})",
         "Stock changed: \nx → Price: true → false"},
        // Another key, or no details: every named argument as it stands.
        {R"({"key":"inventory.restocked","namedArgs":{"name":"inventory.field_price"}})",
         "Restocked inventory.field_price"},
        // Fields without named arguments are passed untranslated.
        {R"({"key":"inventory.fields_only","fields":"inventory.field_price, purchase_basis"})",
         "Stock inventory.field_price, purchase_basis"},
        {R"({"key":"inventory.args","args":[5]})", "5 pcs"},
        // Details without a line that is not blank: the summary line alone.
        {R"({"key":"inventory.history_fields_updated","namedArgs":{"fields":"inventory.field_price",)"
         R"("details":"  \\n \n"}})",
         "Stock changed: Price"},
        // JSON that cannot be read, a key that is not a text or a named argument that is not a
        // text: shown trimmed, its embedded keys as stored. One without a key follows the plain rules.
        {"  {\"key\": broken inventory.field_price  ", "{\"key\": broken inventory.field_price"},
        {R"({"key":"inventory.restocked","namedArgs":{"name":2},"x":"inventory.field_price"})",
         R"({"key":"inventory.restocked","namedArgs":{"name":2},"x":"inventory.field_price"})"},
        {R"( {"key":5,"x":"inventory.cat_keys"} )", R"({"key":5,"x":"inventory.cat_keys"})"},
        {R"({"note":"inventory.cat_keys","tag":"key"})", R"({"note":"Keys","tag":"key"})"},
        // Plain notes: a bare key is translated, other text has its field and category keys translated.
        {" inventory.plain_note ", "Plain stock note"},
        {"Moved to inventory.cat_keys, inventory.field_price set", "Moved to Keys, Price set"},
        {"Just text.", "Just text."},
    };
    for (const Case& c : cases) EXPECT_EQ(inventoryHistoryNoteText(QString::fromUtf8(c.note)), c.expected) << c.note;
}

TEST_F(HistoryTextTest, StockFieldLabelsAndValues) {
    const struct {
        const char* field;
        const char* expected;
    } labels[] = {
        {"purchase_basis", "Basis"},
        {"purchase_tax_rate", "Purchase tax"},
        {"inventory.field_price", "Price"},
        {"jobs.tax_rate", "Tax"},
        {"settings.purchase_basis_title", "Basis"},
        {"jobs.field_title", "jobs.field_title"},
        {"name", "name"},
    };
    for (const auto& c : labels) EXPECT_EQ(inventoryFieldLabel(c.field), c.expected) << c.field;

    const struct {
        const char* field;
        const char* value;
        QString expected;
    } values[] = {
        {"inventory.field_price", "", ""},
        {"inventory.field_price", " null ", "null"},
        {"inventory.field_price", " true", "YES"},
        {"inventory.field_price", "false ", "NO"},
        {"jobs.tax_rate", "19%", tax(19)},
        {"inventory.purchase_tax_rate_label", " 7.5 ", tax(7.5)},
        {"purchase_tax_rate", "20", tax(20)},
        {"jobs.tax_rate", "none", "none"},
        {"inventory.field_price", "19%", "19%"},
        {"purchase_basis", "gross", "GROSS"},
        {"settings.purchase_basis_title", "net", "NET"},
        {"settings.purchase_basis_title", "other", "other"},
        {"inventory.field_price", "net", "net"},
        {"inventory.field_category", "inventory.cat_keys / inventory.subcat_blanks", "Keys / Blanks"},
    };
    for (const auto& c : values)
        EXPECT_EQ(inventoryValueText(c.field, c.value), c.expected) << c.field << " " << c.value;
}

TEST_F(HistoryTextTest, InboundRenderer) {
    const std::optional<QString> none;
    EXPECT_EQ(inboundHistoryNoteText(none), "");
    const Case cases[] = {
        // The edit note: fields split at commas, trimmed, empty ones dropped; the details with
        // field keys, dates and status words translated.
        {R"( {"key":"inbound.history_fields_updated","namedArgs":{"fields":"inbound.field_status, ,inbound.field_expected_date,x",)"
         R"("details":"inbound.field_status: pending → in_transit\\ninbound.field_expected_date: 2024-03-05T10:00:00 → )"
         R"(2024-03-07T09:30:00.123\\ninbound.field_notes: delivered, undelivered → cancelled","extra":"e"}} )",
         "Order changed: Status, Expected, x\nStatus: Waiting → On the way\nExpected: 05/03/24 → 07/03/24\n"
         "Notes: Arrived, unArrived → Called off"},
        // Another key keeps every named argument untouched.
        {R"({"key":"inbound.other","namedArgs":{"fields":"inbound.field_status","details":"pending"}})",
         "Other inbound.field_status pending"},
        {R"({"key":"inbound.fields_only","fields":"inbound.field_status , inbound.field_notes,"})",
         "Order Status, Notes"},
        {R"({"key":"inbound.history_fields_updated","args":["a"]})", "Order changed: {fields}"},
        // Plain notes: inbound and stock keys translated, anything else as it stands.
        {" inbound.plain ", "Inbound plain"},
        {"inventory.field_price", "Price"},
        {"vehicles.bare", "vehicles.bare"},
        {"Delivered to the back door.", "Delivered to the back door."},
        // Unreadable JSON, or JSON without a text key, falls back to the plain rules.
        {R"({"key": inbound.plain)", R"({"key": inbound.plain)"},
        {R"({"key":"inbound.other","namedArgs":{"fields":3}})", R"({"key":"inbound.other","namedArgs":{"fields":3}})"},
    };
    for (const Case& c : cases) EXPECT_EQ(inboundHistoryNoteText(QString::fromUtf8(c.note)), c.expected) << c.note;
}

// Status words become their labels wherever they stand, also inside longer words; other case
// stays. Field keys and timestamps go first.
TEST_F(HistoryTextTest, InboundStatusWordsEverywhere) {
    const Case cases[] = {
        {"pending → delivered", "Waiting → Arrived"},
        {"undelivered", "unArrived"},
        {"in_transit_pending,cancelledpending", "On the way_Waiting,Called offWaiting"},
        {"delivered2024-03-05T10:00:00", "Arrived05/03/24"},
        {"inbound.field_status: Pending", "Status: Pending"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(formatInboundHistoryText(QString::fromUtf8(c.note)), c.expected) << c.note;
}

TEST_F(HistoryTextTest, TimestampPatterns) {
    const struct {
        const char* date;
        const char* time;
        const char* expected;
    } cases[] = {
        {"dd/MM/yyyy", "HH:mm", "dd/MM/yy HH:mm:ss"},
        {"MM/dd/yyyy", "h:mm a", "MM/dd/yy h:mm:ss a"},
        {"yyyy-MM-dd", "mm", "yy-MM-dd mm:ss"},
        {"dd.MM.yy", "H:mm", "dd.MM.yy H:mm:ss"},
    };
    for (const auto& c : cases) EXPECT_EQ(compactHistoryPattern(c.date, c.time), c.expected) << c.time;

    // No settings row: the default patterns.
    EXPECT_EQ(compactHistoryTimestamp(Instant::local(2024, 3, 5, 14, 7, 9)), "05/03/24 14:07:09");
    EXPECT_EQ(formatShortDate(Instant::local(2031, 12, 1, 23, 59)), "01/12/31");
    // A twelve-hour pattern: seconds after the minutes and the day period in capitals.
    setTimeFormatSourceForTest([] { return QStringLiteral("h:mm a"); });
    EXPECT_EQ(compactHistoryTimestamp(Instant::local(2024, 3, 5, 14, 7, 9)), "05/03/24 2:07:09 PM");
    setTimeFormatSourceForTest({});
    // A UTC instant shows its UTC day; a time found in a history text shows its local day.
    const Instant utc = Instant::utc(2024, 3, 5, 23, 30);
    EXPECT_EQ(formatShortDate(utc), "05/03/24");
    EXPECT_EQ(shortDateOfMatch("2024-03-05T23:30:00Z"), formatShortDate(utc.toLocal()));
}

TEST_F(HistoryTextTest, NamesFromEmail) {
    const struct {
        const char* email;
        const char* name;
    } cases[] = {
        {"ada.love_lace@example.test", "Ada Love Lace"},
        {"JOHN@example.test", "John"},
        {"no-at-sign", "No-at-sign"},
        {"a..b@x", "A  B"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(displayNameFromEmail(c.email), c.name) << c.email;
    EXPECT_EQ(capitalizeWord("mIXED"), "Mixed");
    EXPECT_EQ(capitalizeWord(""), "");
}

}  // namespace
}  // namespace qw
