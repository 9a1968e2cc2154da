// The expense record and its pieces without a database: the row reading and
// the backend map, the partial rows of an insert and of an update, the
// category, frequency and history texts, the included tax, the PDF name, the
// export's CSV and summary, and the schedule and reminders of recurring
// series on an injected clock in two time zones.
#include "core/export_text.h"
#include "core/translations.h"
#include "data/tables/expense_history_table.h"
#include "features/expenses/expense_export.h"
#include "features/expenses/recurring_expenses.h"
#include "features/records/expense.h"
#include "features/records/feature_repo.h"
#include "support/qt_print.h"
#include "support/time_zone_scope.h"
#include "ui/style/expense_palette.h"
#include "ui/style/palette.h"
#include "ui/theme_service.h"

#include <QSet>
#include <gtest/gtest.h>

namespace qw {
namespace {

using test::TimeZoneScope;

// The base row for the reading and the update tests, which change a copy or lay a change map over
// it. The paid flag is left unset so that reading has to settle it.
ExpensesTableData storedRow() {
    ExpensesTableData r;
    r.id = "e1";
    r.userId = "u1";
    r.title = "Diesel";
    r.category = "expenses.cat_fuel";
    r.amount = 50;
    r.date = "2025-03-10T09:00:00.000Z";
    r.vendor = "Shell";
    r.imageUrls = R"(["a.jpg"])";
    r.pdfUrls = "[]";
    r.createdAt = "2025-03-10T09:00:00.000Z";
    // This text and the one in deletedAt are not dates on purpose: an update has to carry both
    // through letter for letter, which a parse and reformat would not do.
    r.updatedAt = "s0";
    r.deletedAt = "gone";
    r.localPdfPath = "/cache/e1.pdf";
    return r;
}

// Pins the process-wide clock to noon UTC on 1 April 2025, so a fallback to "now" has a value that
// can be written down. TearDown hands the clock back even when an ASSERT ends a test early;
// otherwise the pinned time would leak into later tests. The recurring tests below do without this
// fixture, because they pass the time in as an argument.
class ExpenseRecordTest : public ::testing::Test {
protected:
    void SetUp() override { Clock::setNowForTesting(Instant::utc(2025, 4, 1, 12)); }
    void TearDown() override { Clock::setNowForTesting(std::nullopt); }
};

TEST_F(ExpenseRecordTest, RowReadingAndTheBackendMap) {
    ExpensesTableData r = storedRow();
    // The damaged or absent parts of a row, one kind each: a number inside a list, an object where
    // a list belongs, nulls, and an empty date. Reading turns the number into the text "1", takes
    // the object as an empty list and the null vendor as an empty text.
    r.imageUrls = R"([1, "a"])";
    r.pdfUrls = "{}";
    r.vendor.reset();
    r.createdAt.reset();
    r.date = "";
    const Expense e = Expense::fromRow(r);
    EXPECT_EQ(e.imageUrls, QStringList({"1", "a"}));
    EXPECT_TRUE(e.pdfUrls.isEmpty());
    EXPECT_EQ(e.vendor, "");
    EXPECT_FALSE(e.isPaid);  // no answer reads as unpaid
    EXPECT_FALSE(e.date.has_value());
    // The row has no creation time, so the pinned clock supplies it. With no date either,
    // effectiveDate() falls back to that same creation time.
    EXPECT_EQ(toUtcIso(e.createdAt), "2025-04-01T12:00:00.000Z");
    EXPECT_EQ(e.effectiveDate(), e.createdAt);

    const Json m = e.toJson();
    QStringList keys;
    for (auto it = m.begin(); it != m.end(); ++it) keys << QString::fromStdString(it.key());
    // The names are compared as one joined text, so this holds their order as well as their
    // presence. A new, dropped or moved key in toJson() has to be matched here.
    EXPECT_EQ(keys.join(','),
              "id,user_id,user_email,title,amount,category,custom_category,vendor,description,date,is_paid,"
              "is_recurring,recurring_frequency,parent_recurring_id,is_tax_deductible,tax_deductible_percentage,"
              "tax_deductible_amount,exclude_from_reports,linked_inbound_order_id,image_urls,pdf_urls,search_title,"
              "created_at,updated_at");
    // An absent value is still written as a key holding null, not left out, so a reader of the map
    // can tell "empty" from "not sent".
    EXPECT_TRUE(m["date"].is_null());
    EXPECT_TRUE(m["custom_category"].is_null());
    EXPECT_TRUE(m["image_urls"].is_array());
    // The amount goes out as a floating-point number even when it is whole: 50 is written as 50.0,
    // not 50.
    EXPECT_EQ(m["amount"].dump(), "50.0");
    // An expense without a parent is the root of its own series, so its own id names the series.
    EXPECT_EQ(e.seriesId(), "e1");
}

TEST_F(ExpenseRecordTest, RowsOfAnInsertAndOfAnUpdate) {
    // One input map and the single column to look at afterwards. A default SqlValue() stands for
    // SQL null, which is a different result from the empty text.
    struct Case {
        const char* name;
        const char* map;
        const char* column;
        SqlValue expected;
    };
    // An insert has no earlier row to lean on, so gaps get defaults: an empty title, the "other"
    // category, an empty date. The paid flag alone keeps its null here, which the record later
    // reads as unpaid. The share is held to at most 100, so 140 is stored as 100.0.
    const Case inserts[] = {
        {"no title is empty", R"({"id": "e"})", "title", QStringLiteral("")},
        {"no category is other", R"({"id": "e"})", "category", QStringLiteral("expenses.cat_other")},
        {"no answer stays null", R"({"id": "e"})", "is_paid", SqlValue()},
        {"the share is clamped", R"({"id": "e", "tax_deductible_percentage": 140})", "tax_deductible_percentage",
         100.0},
        {"a photo list is encoded", R"({"id": "e", "image_urls": ["x.jpg"]})", "image_urls",
         QStringLiteral(R"(["x.jpg"])")},
        {"a number is no list", R"({"id": "e", "pdf_urls": 3})", "pdf_urls", QStringLiteral("[]")},
        {"no date is the empty text", R"({"id": "e"})", "date", QStringLiteral("")},
    };
    for (const Case& c : inserts) {
        SCOPED_TRACE(c.name);
        const ColumnMap cols = ExpensesTableCompanion::fromMap(Json::parse(c.map), false).toColumns();
        EXPECT_EQ(cols.value(QString::fromLatin1(c.column)), c.expected);
    }

    const ExpensesTableData row = storedRow();
    // An update starts from the stored row and lays the map over it, so three inputs must stay
    // apart: a column not named keeps its value, a named null clears the vendor but keeps the
    // title and the update stamp, and a null exclude_from_reports becomes false. A value that is
    // no list leaves the photos alone, whereas the insert above turns one into "[]".
    const Case updates[] = {
        {"null vendor clears it", R"({"vendor": null})", "vendor", SqlValue()},
        {"null title keeps it", R"({"title": null})", "title", QStringLiteral("Diesel")},
        {"null stock flag is false", R"({"exclude_from_reports": null})", "exclude_from_reports", false},
        {"a list replaces the photos", R"({"image_urls": ["b.jpg", "c.jpg"]})", "image_urls",
         QStringLiteral(R"(["b.jpg","c.jpg"])")},
        {"a number keeps the photos", R"({"image_urls": 5})", "image_urls", QStringLiteral(R"(["a.jpg"])")},
        {"an unnamed column stays", R"({"title": "Petrol"})", "vendor", QStringLiteral("Shell")},
        {"the deletion mark stays", R"({"title": "Petrol"})", "deleted_at", QStringLiteral("gone")},
        {"the cached PDF stays", R"({"amount": 3})", "local_pdf_path", QStringLiteral("/cache/e1.pdf")},
        {"a null stamp keeps the row's", R"({"updated_at": null})", "updated_at", QStringLiteral("s0")},
    };
    for (const Case& c : updates) {
        SCOPED_TRACE(c.name);
        const ColumnMap cols = ExpensesTableCompanion::fromRowWithChanges(row, Json::parse(c.map), true).toColumns();
        EXPECT_EQ(cols.value(QString::fromLatin1(c.column)), c.expected);
        // The flag passed as the last argument of fromRowWithChanges ends up in this column,
        // whatever the change map holds.
        EXPECT_EQ(cols.value(QStringLiteral("is_synced")), SqlValue(true));
    }
    // The stored list reads back as the list that was given.
    const ExpensesTableCompanion updated =
        ExpensesTableCompanion::fromRowWithChanges(row, Json::parse(R"({"image_urls": ["b.jpg"]})"), true);
    EXPECT_EQ(textListFromJson(updated.imageUrls.value()), QStringList{"b.jpg"});

    // A history entry without an id is refused with an exception, while the other gaps are filled:
    // a missing type becomes "updated" and a missing expense id the empty text. The details object
    // is stored as compact JSON text, without the space after the colon.
    EXPECT_THROW(ExpenseHistoryTableCompanion::fromMap(Json::parse(R"({"type": "created"})"), false),
                 std::invalid_argument);
    const ColumnMap history =
        ExpenseHistoryTableCompanion::fromMap(Json::parse(R"({"id": "h", "details": {"count": 2}})"), false)
            .toColumns();
    EXPECT_EQ(history.value(QStringLiteral("type")), SqlValue(QStringLiteral("updated")));
    EXPECT_EQ(history.value(QStringLiteral("details")), SqlValue(QStringLiteral(R"({"count":2})")));
    EXPECT_EQ(history.value(QStringLiteral("expense_id")), SqlValue(QStringLiteral("")));
}

TEST_F(ExpenseRecordTest, CategoriesFrequenciesAndHistoryTexts) {
    struct Word {
        const char* word;
        const char* key;
    };
    // Plain words are matched without regard to case and mapped to a key, and a word without a
    // category of its own lands on "other". A text already in key form comes back unchanged even
    // if no such category exists, so an unknown key survives and its icon and colour fall back
    // instead.
    for (const Word& w : {Word{"STOCK", "expenses.cat_inventory"}, Word{"Bills", "expenses.cat_utilities"},
                          Word{"shipping", "expenses.cat_other"}, Word{"other", "expenses.cat_other"},
                          Word{"expenses.cat_unheard", "expenses.cat_unheard"}})
        EXPECT_EQ(expenseCategoryKey(w.word), w.key) << w.word;
    EXPECT_EQ(expenseCategories().size(), 15);
    EXPECT_EQ(expenseCategoryIcon("expenses.cat_unheard"), "receipt_long");
    // The colours are asked for again after each switch, so a colour remembered from the first
    // mode would fail in the second.
    for (ThemeMode mode : {ThemeMode::dark, ThemeMode::light}) {
        ThemeService::instance().setMode(mode);
        EXPECT_EQ(expenseCategoryColor("expenses.cat_unheard"), Palette::textSecondary());
        EXPECT_EQ(expenseCategoryColor("expenses.cat_other"), Palette::textSecondary());
        EXPECT_EQ(expenseCategoryColor("expenses.cat_fuel"), ExpensePalette::catFuel());
    }
    // The theme service is shared by the whole process; without the reset the light mode set last
    // would carry over into later tests.
    ThemeService::resetInstance();

    EXPECT_EQ(expenseFrequencyLabel(std::nullopt), "");
    EXPECT_EQ(expenseFrequencyLabel(QStringLiteral("MONTHLY")), translate("expenses.frequency_monthly"));
    EXPECT_EQ(expenseFrequencyLabel(QStringLiteral("daily")), "daily");
    // The user's own label replaces the category name only under "other". Under fuel the same
    // "Parking" is ignored.
    EXPECT_EQ(expenseCategoryLabel("expenses.cat_other", QStringLiteral("Parking")), "Parking");
    EXPECT_EQ(expenseCategoryLabel("expenses.cat_fuel", QStringLiteral("Parking")), translate("expenses.cat_fuel"));

    struct Value {
        const char* field;
        const char* value;
        QString shown;
    };
    // The field decides how a stored text is shown, not the text itself: "weekly" is translated as
    // a frequency but stays as it is in a title. The empty text and the word "null" both show as a
    // dash, and a date that cannot be parsed is shown raw rather than dropped.
    const Value values[] = {
        {"expenses.field_category", "expenses.cat_food", translate("expenses.cat_food")},
        {"expenses.field_category", "expenses.cat_fuel", translate("expenses.cat_fuel")},
        {"expenses.field_recurring", "true", translate("common.yes")},
        {"expenses.field_recurring", "false", translate("common.no")},
        {"expenses.field_vendor", "", "-"},
        {"expenses.field_vendor", "null", "-"},
        {"expenses.field_frequency", "weekly", translate("expenses.frequency_weekly")},
        {"expenses.field_frequency", "daily", "daily"},
        {"expenses.field_date", "not a date", "not a date"},
        {"expenses.field_title", "weekly", "weekly"},
    };
    for (const Value& v : values)
        EXPECT_EQ(formatExpenseHistoryValue(v.field, v.value), v.shown) << v.field << " " << v.value;
    EXPECT_EQ(expenseHistoryFieldLabel("expenses.field_vendor"), translate("expenses.field_vendor"));
    EXPECT_EQ(expenseHistoryFieldLabel("notes"), "notes");

    // The tax is taken out of a gross amount, not added on top: 119 at 19 % holds 119 - 119 / 1.19
    // = 19. For 100 at 7 % the share is 6.542..., which comes back as 6.54. A rate or an amount of
    // zero gives zero.
    EXPECT_DOUBLE_EQ(includedTaxAmount(2, 119, 19), 19.0);
    EXPECT_DOUBLE_EQ(includedTaxAmount(2, 119, 0), 0);
    EXPECT_DOUBLE_EQ(includedTaxAmount(2, 0, 19), 0);
    EXPECT_DOUBLE_EQ(includedTaxAmount(2, 100, 7), 6.54);

    Expense e;
    e.title = "Oil / filter: a*b";
    // Each unsuitable character, blanks included, becomes one underscore and runs are not merged,
    // so " / " turns into three. sanitizeExportFileName, tested further down, does merge them.
    EXPECT_EQ(expensePdfFileName(e), translate("menu.expenses") + "_Oil___filter__a_b.pdf");
}

TEST_F(ExpenseRecordTest, TheExportsCsvAndSummary) {
    InvoiceSettings comma;  // decimal "," and two places by default
    comma.currencySymbol = "€";
    comma.currencyPosition = "after";
    InvoiceSettings dot = comma;
    dot.decimalSeparator = ".";
    dot.thousandsSeparator = ",";

    // Each text field here forces a different rule of the CSV: a leading "=" needs the apostrophe
    // guard, a semicolon needs quotes because it is the separator, and inner quotes are doubled.
    Expense fuel;
    fuel.title = "=SUM(A1)";
    fuel.vendor = "Shell; Station";
    fuel.description = "He said \"full\"";
    fuel.amount = 12.5;
    fuel.category = "expenses.cat_fuel";
    // Half an hour before local midnight: in a zone well west of UTC, a day taken from the UTC
    // time would already be 10 March. The export has to write the local day.
    fuel.date = Instant::local(2025, 3, 9, 23, 30);
    fuel.isPaid = true;
    fuel.imageUrls = {"a.png", "b.jpg"};
    fuel.pdfUrls = {"c.pdf"};
    Expense refund;
    refund.title = "-refund";
    refund.amount = -3;
    refund.category = "expenses.cat_other";
    refund.customCategory = "Parking";
    // Only the creation time is set, so the date column of this row comes from the fallback.
    refund.createdAt = Instant::local(2025, 3, 10);
    refund.isTaxDeductible = true;
    refund.taxDeductibleAmount = 0.5;
    Expense stock;
    stock.title = "Blanks";
    stock.amount = 100;
    stock.category = "expenses.cat_inventory";
    stock.excludeFromReports = true;
    stock.date = Instant::local(2025, 3, 11);
    // The copy brings along the custom label and the deductible flag, so both rows fall under
    // "Parking" in the summary and their amounts are netted there.
    Expense parking = refund;
    parking.title = "Garage";
    parking.amount = 20;
    parking.taxDeductibleAmount = 0;
    const std::vector<Expense> all = {fuel, refund, stock, parking};

    const QString yes = translate("common.yes"), no = translate("common.no");
    // The settings choose the separator too: with a decimal comma the fields are parted by
    // semicolons, with a decimal point by commas. Otherwise 12,50 would fall into two fields.
    const QString csv = buildExpensesCsv(all, comma);
    // Splitting at line feeds gives one entry per record only as long as no field of the sample
    // holds a line break, since a quoted field may contain one.
    const QStringList lines = csv.split('\n');
    ASSERT_EQ(lines.size(), 6);  // header, four rows, and the empty text after the last line feed
    // Ten separators make eleven columns. The header is free of semicolons inside its names, or
    // this count would be higher.
    EXPECT_EQ(lines[0].count(';'), 10);
    // The 3 near the end counts photos and PDFs together, two images and one PDF. The three yes/no
    // answers are paid, tax deductible and excluded from reports.
    EXPECT_EQ(lines[1],
              QStringList({"2025-03-09", "'=SUM(A1)", "\"Shell; Station\"", "12,50", translate("expenses.cat_fuel"),
                           "\"He said \"\"full\"\"\"", yes, no, "0,00", "3", no})
                  .join(';'));
    // A negative amount keeps its sign and gets no guard; a text starting with "-" does.
    EXPECT_TRUE(lines[2].startsWith("2025-03-10;'-refund;;-3,00;Parking;;" + no + ";" + yes + ";0,50;0;" + no));
    EXPECT_TRUE(lines[3].endsWith(";" + yes));
    EXPECT_TRUE(buildExpensesCsv(all, dot).split('\n')[1].contains(",12.50,"));
    // An empty list still gives the header line with its line feed.
    EXPECT_EQ(buildExpensesCsv({}, dot).count('\n'), 1);

    // The report time is passed in, so the text does not depend on the clock.
    const QString report = buildExpenseReportText(all, comma, Instant::local(2025, 4, 1, 8, 5));
    const QStringList r = report.split('\n');
    EXPECT_EQ(r[0], "Quillworth: " + translate("expenses.expense_report"));
    EXPECT_EQ(r[1], QString(35, '='));
    // The lines are addressed by position, so a line added to the head of the report shifts the
    // indices that follow.
    EXPECT_EQ(r[3], translate("common.total_records") + ": 4");
    // The total leaves the stock purchase out and lets the refund count against it: 12.5 - 3 + 20
    // = 29.5. The record count above still includes all four, and the 100 of stock gets a line of
    // its own.
    EXPECT_EQ(r[4], translate("expenses.total_expenses") + ": " + comma.formatMoney(29.5));
    EXPECT_EQ(r[5], translate("reports.inventory_purchases") + ": " + comma.formatMoney(100));
    EXPECT_EQ(r[6], translate("expenses.field_tax_deductible") + ": " + comma.formatMoney(0.5));
    EXPECT_EQ(r[7], "");
    // Per label, largest first; the stock purchase is not among them.
    EXPECT_EQ(r[9], "  Parking: " + comma.formatMoney(17));
    EXPECT_EQ(r[10], "  " + translate("expenses.cat_fuel") + ": " + comma.formatMoney(12.5));
    EXPECT_EQ(r[11], "");
    // Without a stock purchase its line is left out altogether instead of showing a zero.
    EXPECT_FALSE(
        buildExpenseReportText({fuel}, comma, Clock::now()).contains(translate("reports.inventory_purchases")));

    // The three bytes ef bb bf are the UTF-8 byte order mark; c3 a4 is the letter itself.
    EXPECT_EQ(utf8WithBom("ä").toHex(), "efbbbfc3a4");
    // The year is padded to four digits, so dates sort correctly as text.
    EXPECT_EQ(formatIsoDate(Instant::local(33, 2, 3)), "0033-02-03");
    // The query is cut off before the extension is read, and the result is in lower case. A name
    // without a dot counts as having no extension, even if it reads "png", and falls back to
    // "jpg".
    for (const auto& [url, ext] : std::vector<std::pair<const char*, const char*>>{{"https://x/o/a.PNG?token=1", "png"},
                                                                                   {"https://x/o/a.webp", "webp"},
                                                                                   {"/local/scan.pdf", "pdf"},
                                                                                   {"https://x/o/file", "jpg"},
                                                                                   {"a.gif", "gif"},
                                                                                   {"png", "jpg"}})
        EXPECT_EQ(attachmentExtensionOf(url), ext) << url;
    EXPECT_EQ(csvEscape("\tcell", ","), "'\tcell");
    EXPECT_EQ(csvEscape("two\nlines", ","), "\"two\nlines\"");
    // Blanks and forbidden characters next to each other collapse into one underscore, the ends
    // are trimmed, and letters such as "ä" stay. If nothing is left, the name "Export" is used so
    // the file is not nameless.
    EXPECT_EQ(sanitizeExportFileName("  Ausgaben / März  2025 "), "Ausgaben_März_2025");
    EXPECT_EQ(sanitizeExportFileName(" ?* "), "Export");
}

// ---- recurring series ----

const char* const kZones[] = {"Europe/Berlin", "America/New_York"};

TEST(ExpenseRecurring, ScheduleAndSeriesInTwoZones) {
    for (const char* zoneName : kZones) {
        // The zone has to be set before the table is built, because Instant::local reads its parts
        // in the zone in force. That is why the cases stand inside the loop.
        TimeZoneScope zone(zoneName);
        SCOPED_TRACE(zoneName);
        struct Case {
            Instant from;
            const char* frequency;
            std::optional<int> anchor;
            Instant want;
        };
        // The anchor is the day of the month the series began on. From 31 January it gives 28
        // February, and from there 31 March again; without it the series would stay on the 28th.
        // Steps by month, quarter and year land on local midnight, dropping the 10:00 of the first
        // case. Steps by week keep the wall-clock time: adding 7 x 24 hours to 6 March 7:45 in New
        // York would give 8:45. An empty frequency returns the date unchanged.
        const Case cases[] = {
            {Instant::local(2025, 1, 31, 10), "monthly", 31, Instant::local(2025, 2, 28)},
            {Instant::local(2025, 2, 28), "monthly", 31, Instant::local(2025, 3, 31)},
            {Instant::local(2025, 2, 28), "monthly", {}, Instant::local(2025, 3, 28)},
            {Instant::local(2024, 12, 15), "monthly", {}, Instant::local(2025, 1, 15)},
            {Instant::local(2024, 11, 15), "quarterly", {}, Instant::local(2025, 2, 15)},
            {Instant::local(2024, 11, 30), "quarterly", 30, Instant::local(2025, 2, 28)},
            {Instant::local(2024, 2, 29), "yearly", 29, Instant::local(2025, 2, 28)},
            {Instant::local(2027, 2, 28), "yearly", 29, Instant::local(2028, 2, 29)},
            // The clock change of either zone lies within the week.
            {Instant::local(2025, 3, 6, 7, 45), "weekly", {}, Instant::local(2025, 3, 13, 7, 45)},
            {Instant::local(2025, 3, 25, 7, 45), "biweekly", {}, Instant::local(2025, 4, 8, 7, 45)},
            {Instant::local(2025, 5, 5), "", {}, Instant::local(2025, 5, 5)},
        };
        for (const Case& c : cases)
            EXPECT_EQ(nextRecurringDate(c.from, QString::fromLatin1(c.frequency), c.anchor).toString(),
                      c.want.toString())
                << c.from.toString().toStdString() << " " << c.frequency;
    }
    // A month above 12 runs on into the next year, so month 14 of 2024 is February 2025 and has 28
    // days, not the 29 of the leap year named.
    EXPECT_EQ(daysInMonth(2024, 2), 29);
    EXPECT_EQ(daysInMonth(2023, 13), 31);  // January of 2024
    EXPECT_EQ(daysInMonth(2024, 14), 28);

    // A series is tied together by the root's id: the root carries no parent, and later payments
    // name it as theirs.
    Expense root;
    root.id = "r";
    root.isRecurring = true;
    root.recurringFrequency = "monthly";
    root.date = Instant::local(2025, 1, 5);
    Expense feb = root;
    feb.id = "f";
    feb.parentRecurringId = "r";
    feb.date = Instant::local(2025, 2, 5);
    Expense mar = feb;
    mar.id = "m";
    mar.date = Instant::local(2025, 3, 5);
    // The list is deliberately out of date order, so the head has to be found by comparing dates
    // and not by taking the last entry.
    const QList<RecurringSeriesHead> heads = latestOfEachRecurringSeries({mar, root, feb});
    ASSERT_EQ(heads.size(), 1);
    EXPECT_EQ(heads[0].expense.id, "m");
    EXPECT_EQ(heads[0].anchorDay, 5);
}

TEST(ExpenseRecurring, RemindersOnAnInjectedClockInTwoZones) {
    for (const char* zoneName : kZones) {
        TimeZoneScope zone(zoneName);
        SCOPED_TRACE(zoneName);
        Expense rent;
        rent.id = "rent";
        rent.title = "Rent";
        rent.isRecurring = true;
        rent.recurringFrequency = "monthly";
        rent.date = Instant::local(2025, 1, 10);
        // The expected texts join the due day and the signed day count, negative for a missed
        // payment, so one comparison covers dates, counts and order.
        struct Case {
            const char* name;
            Instant now;
            QSet<QString> paidDays;  // "yyyy-MM-dd" of the series
            QStringList want;        // "yyyy-MM-dd days"
        };
        // The walk starts one step after the expense itself, so 10 January is not reported. It
        // goes on while a payment is at most seven days ahead: on 12 April the one of 10 May is 28
        // days off and ends it. Counts are calendar days, 18 + 31 + 12 = 61 from 10 February to 12
        // April, so neither the time of day nor the lost hour of a clock change shifts them.
        const Case cases[] = {
            {"12 April: three missed, May not yet",
             Instant::local(2025, 4, 12, 15),
             {},
             {"2025-02-10 -61", "2025-03-10 -33", "2025-04-10 -2"}},
            {"5 April: two missed and April five days ahead",
             Instant::local(2025, 4, 5, 8),
             {},
             {"2025-02-10 -54", "2025-03-10 -26", "2025-04-10 5"}},
            {"a day already paid is stepped over",
             Instant::local(2025, 4, 12),
             {"2025-03-10"},
             {"2025-02-10 -61", "2025-04-10 -2"}},
            {"due today counts zero days", Instant::local(2025, 2, 10, 23, 59), {}, {"2025-02-10 0"}},
            {"eight days ahead is not yet a reminder", Instant::local(2025, 2, 2), {}, {}},
            {"seven days ahead is", Instant::local(2025, 2, 3), {}, {"2025-02-10 7"}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // The callback answers whether the series already has a payment on that day. A yes
            // leaves out that one reminder but does not end the walk, so April still follows a
            // paid March.
            const QList<RecurringReminder> got =
                recurringReminders({rent}, c.now, [&c](const QString& series, const Instant& day) {
                    EXPECT_EQ(series, "rent");
                    return c.paidDays.contains(day.toLocal().date().toString(Qt::ISODate));
                });
            QStringList shown;
            for (const RecurringReminder& r : got)
                shown << r.nextPaymentDate.toLocal().date().toString(Qt::ISODate) + " " +
                             QString::number(r.daysUntilPayment);
            EXPECT_EQ(shown, c.want);
        }
    }
}

TEST(ExpenseRecurring, RemindersStopAYearBackAndSortAcrossSeries) {
    TimeZoneScope zone("Europe/Berlin");
    Expense weekly;
    weekly.id = "w";
    weekly.isRecurring = true;
    weekly.recurringFrequency = "weekly";
    weekly.date = Instant::local(2024, 10, 1, 9);
    Expense yearly = weekly;
    yearly.id = "y";
    yearly.recurringFrequency = "yearly";
    yearly.date = Instant::local(2024, 4, 20);
    Expense odd = weekly;
    odd.id = "odd";
    odd.recurringFrequency = "daily";  // unknown: never a reminder, never a loop
    // The callback takes arguments of any kind and calls nothing paid, so only the limits of the
    // walk itself can end it.
    const QList<RecurringReminder> got =
        recurringReminders({weekly, yearly, odd}, Instant::local(2025, 4, 15), [](auto&&...) { return false; });
    // The weekly series misses more than 24 payments and is cut after 24
    // steps; the yearly one is due in five days.
    ASSERT_FALSE(got.isEmpty());
    qsizetype weeklyCount = 0;
    for (const RecurringReminder& r : got) weeklyCount += r.expense.id == "w";
    // From 1 October to 15 April lie 28 weeks, so 28 payments would be due by then. The cap stops
    // at the 24th, on 18 March.
    EXPECT_EQ(weeklyCount, 24);
    // The yearly payment falls on 20 April, after the last weekly one, so the result is ordered by
    // date across series and not grouped by series or input order.
    EXPECT_EQ(got.last().expense.id, "y");
    EXPECT_EQ(got.last().daysUntilPayment, 5);
    for (qsizetype i = 1; i < got.size(); ++i) EXPECT_LE(got[i - 1].nextPaymentDate, got[i].nextPaymentDate);

    // A series 400 days behind reports its first missed payment and stops.
    Expense old = weekly;
    old.id = "old";
    old.recurringFrequency = "monthly";
    old.date = Instant::local(2024, 1, 1);
    const QList<RecurringReminder> stale =
        recurringReminders({old}, Instant::local(2025, 4, 15), [](auto&&...) { return false; });
    // The first missed payment is 1 February 2024, 439 days before the given day. The next, 1
    // March 2024, is missing from the result although it is overdue too, so one very old series
    // cannot flood the list.
    ASSERT_EQ(stale.size(), 1);
    EXPECT_LT(stale[0].daysUntilPayment, -365);
}

}  // namespace
}  // namespace qw
