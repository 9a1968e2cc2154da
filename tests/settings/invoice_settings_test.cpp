/*
 * Pins down how InvoiceSettings travels between stored JSON and the record. `fromJson` is lenient:
 * an unreadable value is logged, listed in `decodeErrors` and kept in `raw`, while the field takes
 * its default, and `toJson` writes the kept value back. `copyWith` is strict and throws on the
 * same input. The remaining tests cover the helpers built on the record: colours, percent signs,
 * currency switching and the choice of the cash receipt series. Currency decimals live in a table
 * shared by all records, so the test that fills it also clears it.
 */
#include "core/invoice_settings.h"
#include "core/log.h"

#include <gtest/gtest.h>

#include "support/invoice_settings_equality.h"
#include "support/literals.h"
#include <string>
#include <vector>

using namespace qw;

namespace {

// Collects debug-log lines for the length of a test.
class LogCapture {
public:
    LogCapture() {
        // The sink holds `this`, so lines land in this object for as long as it is installed.
        log::setSink([this](const QString& line) { lines << line; });
    }
    // An empty function detaches the sink; a later log line would otherwise write into a destroyed
    // object.
    ~LogCapture() { log::setSink({}); }
    QStringList lines;
};

}  // namespace

TEST(InvoiceSettingsRecord, EmptyAndAbsentObjectsGiveTheDefaults) {
    const Json expected = j(R"({
        "invoice_prefix":"INV-","receipt_prefix":"RCP-","cash_receipt_prefix":"POS-",
        "credit_note_prefix":"CN-","next_invoice_number":1,"next_receipt_number":1,
        "next_cash_receipt_number":1,"next_credit_note_number":1,"invoice_number_padding":4,
        "receipt_number_padding":4,"credit_note_number_padding":4,
        "invoice_number_format":"sequential","receipt_number_format":"sequential",
        "credit_note_number_format":"sequential","currency_code":"USD","currency_symbol":"$",
        "currency_position":"before","decimal_separator":",","thousands_separator":".",
        "decimal_places":2,"percent_position":"after","default_payment_term_days":14,
        "reminder_days_before":3,"primary_color":"#2563EB","secondary_color":"#64748B",
        "font_family":"Roboto","show_logo":true,"show_vehicle":true,"show_property":true,
        "show_tax_breakdown":true,"show_zero_tax_rate":true,"receipt_print_number":true,
        "receipt_show_not_fiscal":true,"pos_note_on_receipt":true,"unit_configs":null,
        "accepted_payment_methods":[],"logo_url":null,"stamp_image_url":null,
        "receipt_invoice_threshold":0.0,"company_name":"","label_receipt_client":""})");
    // Flags that default to off are listed apart from `expected`, which holds the flags that
    // default to on.
    const std::vector<std::string> otherFlagsOff = {"cash_receipt_show_not_fiscal",
                                                    "receipt_cash_separate_series",
                                                    "show_company_stamp",
                                                    "include_pdf_notes",
                                                    "pos_note_on_invoice",
                                                    "pos_invoice_only",
                                                    "bill_to_company_only",
                                                    "show_signature_line",
                                                    "require_client_tax_id",
                                                    "show_reverse_charge",
                                                    "show_exemption_reason",
                                                    "auto_send_on_create",
                                                    "auto_mark_as_paid",
                                                    "send_payment_reminders"};
    // Input that is no object at all, such as null, an array, a text or a number, must decode like
    // an empty object and not throw.
    for (const char* input : {"{}", "null", "[1,2]", "\"text\"", "7"}) {
        SCOPED_TRACE(input);
        const Json out = InvoiceSettings::fromJson(j(input)).toJson();
        // The output has to hold exactly one entry per field, so a key that is lost or written
        // twice under one name shows up here even if neither list above mentions it.
        ASSERT_EQ(out.size(), size_t(InvoiceSettings::kFieldCount));
        for (const auto& [key, value] : expected.items()) EXPECT_EQ(out.at(key), value) << key;
        for (const auto& key : otherFlagsOff) EXPECT_EQ(out.at(key), false) << key;
        // JSON numbers compare by value, so an integer 0 would pass the comparison with 0.0 above.
        // The type needs its own check.
        EXPECT_TRUE(out.at("receipt_invoice_threshold").is_number_float());
    }
    EXPECT_EQ(InvoiceSettings::fromJson(j("{}")), InvoiceSettings{});
}

TEST(InvoiceSettingsRecord, ToJsonWritesEveryKeyInTableOrder) {
    const Json out = InvoiceSettings{}.toJson();
    // The keys in the order of the field table.
    const std::vector<const char*> keys = {
#define QW_KEY_OF(rule, type, member, key, def) key,
        QW_INVOICE_SETTINGS_FIELDS(QW_KEY_OF)
#undef QW_KEY_OF
    };
    ASSERT_EQ(keys.size(), size_t(InvoiceSettings::kFieldCount));
    size_t i = 0;
    // Walks the output in its own order, since a lookup by key would not notice a wrong order. The
    // size check above keeps `i` within the list.
    for (const auto& [key, value] : out.items()) EXPECT_EQ(key, keys[i++]);
    EXPECT_EQ(std::string(keys.front()), "company_name");
    EXPECT_EQ(std::string(keys.back()), "reminder_days_before");
    // The 41 document wordings sit between stamp_image_url and footer_note.
    const auto pos = [&](const char* k) {
        // The entries are plain character pointers; comparing them directly would compare
        // addresses, hence the conversion to a string.
        return std::find_if(keys.begin(), keys.end(), [&](const char* x) { return std::string(x) == k; }) -
               keys.begin();
    };
    // With stamp_image_url at position p, the 41 wordings take p+1 to p+41, which puts footer_note
    // at p+42.
    EXPECT_EQ(pos("footer_note") - pos("stamp_image_url"), 42);
    EXPECT_EQ(pos("label_invoice_no"), pos("stamp_image_url") + 1);
    EXPECT_EQ(pos("label_receipt_client"), pos("footer_note") - 1);
}

// One stored value under one key: what the field becomes, or a decoding error
// (then the field keeps its default and the stored value is kept for saving).
TEST(InvoiceSettingsRecord, DecodeRulesPerKey) {
    struct Case {
        const char* key;
        const char* stored;   // JSON
        const char* decoded;  // JSON of the field after decoding; nullptr: decoding error
    };
    // Some rows guard narrow edges. 9007199254740993 is 2^53+1, which a double cannot hold, so the
    // number must stay an integer all the way. 18446744073709551615 exceeds the signed 64-bit
    // range and is an error. 2.0 is refused although it is whole, because it is stored as a float.
    // A colour that cannot be used, such as "#abc", quietly becomes the default and does not count
    // as a decoding error. When both spellings of the enabled key are present, `is_enabled` wins
    // over `isEnabled`.
    const Case cases[] = {
        // T: non-empty strings only
        {"company_name", R"("Keys & Co")", R"("Keys & Co")"},
        {"company_name", R"("  padded ")", R"("  padded ")"},
        {"company_name", R"("")", R"("")"},
        {"company_name", "42", R"("")"},
        {"currency_code", R"("")", R"("USD")"},
        {"currency_code", "null", R"("USD")"},
        {"font_family", "[]", R"("Roboto")"},
        // S: any string, the empty one included
        {"invoice_prefix", R"("")", R"("")"},
        {"invoice_prefix", R"("F-")", R"("F-")"},
        {"invoice_prefix", "5", R"("INV-")"},
        {"credit_note_suffix", "null", R"("")"},
        // I
        {"next_invoice_number", "57", "57"},
        {"next_invoice_number", "null", "1"},
        {"next_invoice_number", "-3", "-3"},
        {"next_invoice_number", "9007199254740993", "9007199254740993"},
        {"next_invoice_number", "2.0", nullptr},
        {"next_invoice_number", R"("57")", nullptr},
        {"next_invoice_number", "18446744073709551615", nullptr},
        {"decimal_places", "3", "3"},
        {"decimal_places", "2.0", nullptr},
        {"decimal_places", R"("2")", nullptr},
        {"reminder_days_before", "true", nullptr},
        // F
        {"show_logo", "false", "false"},
        {"show_logo", "null", "true"},
        {"show_logo", R"("false")", nullptr},
        {"show_logo", "0", nullptr},
        // O
        {"stamp_image_url", R"("")", R"("")"},
        {"stamp_image_url", R"("s.png")", R"("s.png")"},
        {"stamp_image_url", "3", nullptr},
        {"logo_url", R"("")", "null"},
        {"logo_url", R"("l.png")", R"("l.png")"},
        {"logo_url", "{}", nullptr},
        // R
        {"receipt_invoice_threshold", "250", "250.0"},
        {"receipt_invoice_threshold", "99.5", "99.5"},
        {"receipt_invoice_threshold", "null", "0.0"},
        {"receipt_invoice_threshold", R"("250")", nullptr},
        // C
        {"primary_color", R"("2563eb")", R"("#2563eb")"},
        {"primary_color", R"(" #80FFFFFF ")", R"("#80FFFFFF")"},
        {"primary_color", R"("#abc")", R"("#2563EB")"},
        {"primary_color", R"("#12345G")", R"("#2563EB")"},
        {"primary_color", "123456", R"("#123456")"},
        {"secondary_color", "null", R"("#64748B")"},
        {"secondary_color", "true", R"("#64748B")"},
        // L
        {"unit_configs", "[]", "null"},
        {"unit_configs", R"([{"id":"pcs"}])", R"([{"id":"pcs","name":"","label":""}])"},
        {"unit_configs", R"([{"id":"kg","name":null,"label":"Kg"}])", R"([{"id":"kg","name":"","label":"Kg"}])"},
        {"unit_configs", R"({"id":"pcs"})", nullptr},
        {"unit_configs", R"(["pcs"])", nullptr},
        {"unit_configs", R"([{"id":1}])", nullptr},
        {"accepted_payment_methods", "null", "[]"},
        {"accepted_payment_methods", R"([{"id":"cash","isEnabled":false}])",
         R"([{"id":"cash","name":"","icon":"payment","is_enabled":false,"instructions":""}])"},
        {"accepted_payment_methods", R"([{"id":"card"}])",
         R"([{"id":"card","name":"","icon":"payment","is_enabled":true,"instructions":""}])"},
        {"accepted_payment_methods", R"([{"is_enabled":true,"isEnabled":false}])",
         R"([{"id":"","name":"","icon":"payment","is_enabled":true,"instructions":""}])"},
        {"accepted_payment_methods", R"([{"is_enabled":"yes"}])", nullptr},
        {"accepted_payment_methods", R"([{"icon":7}])", nullptr},
        {"accepted_payment_methods", R"("cash")", nullptr},
    };
    const Json defaults = InvoiceSettings{}.toJson();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.stored);
        Json in = Json::object();
        // A readable neighbour in the same object shows that a bad value costs only its own field.
        in["company_legal_name"] = "Neighbour Ltd";
        in[c.key] = j(c.stored);
        // Created anew for each case and before decoding, so the line count below belongs to this
        // one decode.
        LogCapture logs;
        const auto s = InvoiceSettings::fromJson(in);
        EXPECT_EQ(s.companyLegalName, QStringLiteral("Neighbour Ltd"));
        if (c.decoded) {
            EXPECT_FALSE(s.hasDecodeErrors());
            Json fresh = s.toJson();
            EXPECT_EQ(fresh.at(c.key), j(c.decoded));
            // A null passes here too: `copyWith` takes it without complaint.
            EXPECT_NO_THROW(InvoiceSettings{}.copyWith(Json{{c.key, j(c.stored)}}));
            EXPECT_TRUE(logs.lines.isEmpty());
        } else {
            // A decoding error has to show in three ways: the key is listed, the strict path
            // throws, and exactly one log line names the key.
            EXPECT_EQ(s.decodeErrors, QStringList{QString::fromLatin1(c.key)});
            EXPECT_THROW(InvoiceSettings{}.copyWith(Json{{c.key, j(c.stored)}}), InvoiceSettingsDecodeError);
            ASSERT_EQ(logs.lines.size(), 1);
            EXPECT_TRUE(logs.lines[0].startsWith("[InvoiceSettings]"));
            EXPECT_TRUE(logs.lines[0].contains(QLatin1String(c.key)));
            // The field holds its default; the unreadable stored value is what a save writes.
            InvoiceSettings defaultsOnly;
            defaultsOnly.companyLegalName = QStringLiteral("Neighbour Ltd");
            Json withoutRaw = s.toJson();
            EXPECT_EQ(withoutRaw.at(c.key), in.at(c.key));
            InvoiceSettings fieldOnly = s;
            // Dropping the kept value and the error entry leaves `toJson` with nothing but the
            // field itself, which makes the default underneath visible.
            fieldOnly.raw = Json::object();
            fieldOnly.decodeErrors.clear();
            EXPECT_EQ(fieldOnly.toJson().at(c.key), defaults.at(c.key));
        }
    }
}

// One unreadable field must not cost the business profile or the numbering.
TEST(InvoiceSettingsRecord, OneBadFieldKeepsTheRestAndSurvivesASave) {
    // Two values have the wrong type: a text "3" where an integer belongs and a text "yes" where a
    // boolean belongs. The other four are readable.
    const Json stored = j(R"({"company_name":"Keys Ltd","tax_id_number":"DE123",
        "next_invoice_number":57,"decimal_places":"3","show_logo":"yes","invoice_prefix":"K-"})");
    const auto s = InvoiceSettings::fromJson(stored);
    EXPECT_EQ(s.companyName, QStringLiteral("Keys Ltd"));
    EXPECT_EQ(s.taxIdNumber, QStringLiteral("DE123"));
    EXPECT_EQ(s.nextInvoiceNumber, 57);
    EXPECT_EQ(s.invoicePrefix, QStringLiteral("K-"));
    EXPECT_EQ(s.decimalPlaces, 2);
    EXPECT_TRUE(s.showLogo);
    EXPECT_EQ(s.decodeErrors, (QStringList{"decimal_places", "show_logo"}));

    // Saved untouched: the stored values come back as they were.
    const Json untouched = s.toJson();
    // The record holds 2, yet the text "3" is written. Loading and saving alone must not replace
    // what is stored with a default.
    EXPECT_EQ(untouched.at("decimal_places"), "3");
    EXPECT_EQ(untouched.at("show_logo"), "yes");
    EXPECT_EQ(untouched.at("company_name"), "Keys Ltd");

    // A field the user changes is written; the other unreadable one stays as stored.
    auto changed = s;
    // The copy still carries the kept "3". The new 0 differs from the default 2 and wins over it,
    // while show_logo was not touched and goes out as "yes".
    changed.decimalPlaces = 0;
    const Json out = changed.toJson();
    EXPECT_EQ(out.at("decimal_places"), 0);
    EXPECT_EQ(out.at("show_logo"), "yes");
    EXPECT_EQ(out.at("next_invoice_number"), 57);
}

TEST(InvoiceSettingsRecord, EncodingThenDecodingGivesTheSameRecord) {
    InvoiceSettings s;
    s.companyName = QStringLiteral("Ünal Çilingir");
    s.logoUrl = QStringLiteral("https://x/logo.png");
    // This sets the optional to an empty string, which is different from leaving it without a
    // value. The stamp keeps that difference through a round trip; the logo, further down, does
    // not.
    s.stampImageUrl = QString();
    s.unitConfigs = std::vector<UnitConfig>{{"pcs", "", "Stk"}, {"custom", "Bund", "Bd"}};
    s.acceptedPaymentMethods = {{"cash", "Bar", "money", false, "at the desk"}};
    s.invoiceSuffix = QStringLiteral("/26");
    s.invoicePrefix = QString();
    // Larger than 32 bits can hold, so a narrower integer anywhere on the way would change it.
    s.nextInvoiceNumber = 1234567890123;
    s.decimalPlaces = 3;
    s.receiptInvoiceThreshold = 400.25;
    s.primaryColor = QStringLiteral("#80ffffff");
    s.showLogo = false;
    s.labelReceiptClient = QStringLiteral("Kunde");
    s.reminderDaysBefore = 0;
    const Json encoded = s.toJson();
    const auto back = InvoiceSettings::fromJson(encoded);
    EXPECT_EQ(back.toJson(), encoded);
    EXPECT_EQ(back.unitConfigs, s.unitConfigs);
    // The lists are also compared as records, so equality does not rest on their JSON form alone.
    EXPECT_EQ(back.acceptedPaymentMethods, s.acceptedPaymentMethods);
    EXPECT_EQ(back.stampImageUrl, std::optional<QString>(QString()));
    EXPECT_EQ(back.invoicePrefix, QString());

    // The documented losses of a round trip.
    InvoiceSettings lossy;
    // An empty text is written as it is, but reading treats it as absent for this field and gives
    // back "USD". The font family goes the same way.
    lossy.currencyCode.clear();
    lossy.fontFamily.clear();
    lossy.unitConfigs = std::vector<UnitConfig>{};
    lossy.logoUrl = QString();
    // Not a hex colour, so reading replaces it with the default.
    lossy.secondaryColor = QStringLiteral("blue");
    const auto reread = InvoiceSettings::fromJson(lossy.toJson());
    EXPECT_EQ(reread.currencyCode, QStringLiteral("USD"));
    EXPECT_EQ(reread.fontFamily, QStringLiteral("Roboto"));
    EXPECT_FALSE(reread.unitConfigs.has_value());
    EXPECT_FALSE(reread.logoUrl.has_value());
    EXPECT_EQ(reread.secondaryColor, QStringLiteral("#64748B"));
    // The two losses happen on different sides. An empty unit list is written as an array and
    // becomes null on reading, whereas an empty logo is already written as null.
    EXPECT_TRUE(lossy.toJson().at("unit_configs").is_array());
    EXPECT_TRUE(lossy.toJson().at("logo_url").is_null());
}

TEST(InvoiceSettingsRecord, CopyWithKeepsNullsAndCanClearTheLogo) {
    InvoiceSettings s;
    s.companyName = QStringLiteral("A");
    s.logoUrl = QStringLiteral("l.png");
    s.decimalPlaces = 3;

    // For ordinary fields a null means "keep the current value", so this call must give an equal
    // record.
    const auto kept = s.copyWith(j(R"({"company_name":null,"decimal_places":null})"));
    EXPECT_EQ(kept, s);

    const auto changed = s.copyWith(j(R"({"company_name":"B","decimal_places":0})"));
    EXPECT_EQ(changed.companyName, QStringLiteral("B"));
    EXPECT_EQ(changed.decimalPlaces, 0);
    EXPECT_EQ(changed.logoUrl, s.logoUrl);

    // The logo is the exception: a null that is present clears it, while leaving the key out, as
    // in the call before, keeps it.
    const auto cleared = s.copyWith(j(R"({"logo_url":null})"));
    EXPECT_FALSE(cleared.logoUrl.has_value());
    EXPECT_TRUE(cleared.toJson().at("logo_url").is_null());
    EXPECT_EQ(cleared.companyName, QStringLiteral("A"));

    EXPECT_THROW(s.copyWith(j(R"({"decimal_places":"4"})")), InvoiceSettingsDecodeError);
}

TEST(InvoiceSettingsRecord, NormalizeHexColor) {
    struct Case {
        const char* value;  // JSON
        const char* expected;
    };
    // Six or eight hex digits are accepted, with or without one leading #, and the letter case
    // stays as given. A number is read by its digits, so 112233 becomes "#112233". Three or five
    // digits, a second # or a letter beyond F give the fallback.
    const Case cases[] = {
        {"null", "#2563EB"},          {R"("")", "#2563EB"},
        {R"("   ")", "#2563EB"},      {R"("2563eb")", "#2563eb"},
        {R"("#ABCDEF")", "#ABCDEF"},  {R"("#abc")", "#2563EB"},
        {R"("#12345")", "#2563EB"},   {R"("#80FFFFFF")", "#80FFFFFF"},
        {R"("##123456")", "#2563EB"}, {R"("zzzzzz")", "#2563EB"},
        {"112233", "#112233"},        {"[1]", "#2563EB"},
    };
    for (const auto& c : cases) EXPECT_EQ(normalizeHexColor(j(c.value)), QString::fromLatin1(c.expected)) << c.value;
    // The second argument replaces the fallback, which lets a field other than the primary colour
    // use its own default.
    EXPECT_EQ(normalizeHexColor(j("null"), "#64748B"), QStringLiteral("#64748B"));
}

TEST(InvoiceSettingsRecord, FormatPercentPlacesTheSign) {
    struct Case {
        const char* position;
        const char* expected;
    };
    // Only the exact words "before" and "after_space" change the layout. "Before" with a capital,
    // "left" and the empty text put the sign directly behind the number. The number itself is
    // passed through unchanged: "12.5" keeps its point although the default decimal separator is a
    // comma.
    const Case cases[] = {{"before", "%12.5"}, {"after_space", "12.5 %"}, {"after", "12.5%"},
                          {"", "12.5%"},       {"Before", "12.5%"},       {"left", "12.5%"}};
    for (const auto& c : cases) {
        InvoiceSettings s;
        s.percentPosition = QString::fromLatin1(c.position);
        EXPECT_EQ(s.formatPercent(QStringLiteral("12.5")), QString::fromLatin1(c.expected)) << c.position;
    }
}

TEST(InvoiceSettingsRecord, WithCurrencySwitchesCodeSymbolAndKnownDecimals) {
    // The decimals table is static, so entries left by earlier code in the same process could make
    // an unknown currency look known.
    InvoiceSettings::clearCurrencyDecimalsForTesting();
    InvoiceSettings::setCurrencyDecimals("jpy", 0);
    InvoiceSettings::setCurrencyDecimals("KWD", 3);
    // Codes are matched without regard to outer spaces or letter case: the entry set as "jpy" is
    // found here and, further down, for " JPY ".
    EXPECT_EQ(InvoiceSettings::decimalsForCurrency(" jpy "), 0);
    // Unknown is reported as no value because 0 is a real answer, as for JPY.
    EXPECT_EQ(InvoiceSettings::decimalsForCurrency("XXX"), std::nullopt);
    EXPECT_EQ(InvoiceSettings::decimalsForCurrency("  "), std::nullopt);

    InvoiceSettings usd;
    usd.companyName = QStringLiteral("Keys");
    struct Case {
        std::optional<QString> code, symbol;
        const char* expectCode;
        const char* expectSymbol;
        int expectPlaces;
    };
    // A switch needs both a code and a symbol that are not blank; when one is missing, all three
    // currency fields stay as they were. " JPY " and " ¥ " are trimmed, and the places go from 2
    // to 0. "usd" equals the current code once letter case is ignored, so even its different
    // symbol "US$" is not taken.
    const Case cases[] = {
        {QStringLiteral(" JPY "), QStringLiteral(" ¥ "), "JPY", "¥", 0},
        {QStringLiteral("KWD"), QStringLiteral("KD"), "KWD", "KD", 3},
        {QStringLiteral("CHF"), QStringLiteral("Fr"), "CHF", "Fr", 2},  // unknown: places stay
        {QStringLiteral("usd"), QStringLiteral("US$"), "USD", "$", 2},  // same code: unchanged
        {QStringLiteral("EUR"), QStringLiteral(""), "USD", "$", 2},
        {std::nullopt, QStringLiteral("€"), "USD", "$", 2},
        {QStringLiteral("   "), QStringLiteral("€"), "USD", "$", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code.value_or("<none>").toStdString());
        const auto out = usd.withCurrency(c.code, c.symbol);
        EXPECT_EQ(out.currencyCode, QString::fromUtf8(c.expectCode));
        EXPECT_EQ(out.currencySymbol, QString::fromUtf8(c.expectSymbol));
        EXPECT_EQ(out.decimalPlaces, c.expectPlaces);
        // `withCurrency` returns a changed copy: `usd` serves as the start of each case, and
        // fields unrelated to the currency come along.
        EXPECT_EQ(out.companyName, usd.companyName);
    }
    // Clears the shared table again so that these entries do not reach tests that run later in the
    // process.
    InvoiceSettings::clearCurrencyDecimalsForTesting();
}

// Only a receipt paid in cash, in any letter case, takes the cash series, and only while the
// separate series is switched on.
TEST(InvoiceSettingsRecord, CashReceiptSeriesNeedsTheSwitchAndACashReceipt) {
    InvoiceSettings on;
    on.receiptCashSeparateSeries = true;
    // Relies on the default of the switch, which is off.
    const InvoiceSettings off;
    // The document type must match exactly, unlike the payment method: "Receipt" with a capital
    // does not use the cash series.
    const struct {
        const InvoiceSettings* settings;
        const char* type;
        const char* method;
        bool uses;
    } cases[] = {
        {&on, "receipt", "CASH", true},      {&on, "receipt", "cash", true},  {&on, "receipt", "Cash", true},
        {&on, "receipt", "CARD", false},     {&on, "receipt", "", false},     {&on, "invoice", "CASH", false},
        {&on, "credit_note", "CASH", false}, {&on, "Receipt", "CASH", false}, {&off, "receipt", "CASH", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.settings->usesCashReceiptSeries(QString::fromLatin1(c.type), QString::fromLatin1(c.method)), c.uses)
            << (c.settings == &on ? "on " : "off ") << c.type << " " << c.method;
}
