// The report workbook read back cell by cell: sheets and their order, the title and period
// bands, header fills, the zebra rule, flagged rows, number formats, the empty-list texts,
// safe and distinct sheet names, and saving through the save dialog.
#include "features/reports/report_workbook.h"

#include "core/invoice_settings.h"
#include "core/json.h"
#include "core/money.h"
#include "core/translations.h"
#include "features/reports/report_exports.h"
#include "platform/file_export.h"
#include "settings/settings_service.h"
#include "support/xlsx_reader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace qw {
namespace {

using test::XlsxCell;
using test::XlsxReader;
using test::XlsxSheet;

// Looks up expected texts by the same keys the workbook uses, so the checks compare against
// whatever wording is loaded.
QString tr(const char* key) { return translate(QString::fromLatin1(key)); }

// Builds the workbook and reads its bytes back. Currency, date range and creation time are fixed
// here, so a test varies only the map and the period name.
XlsxReader build(const Json& map, const QString& period = QStringLiteral("This month")) {
    return XlsxReader(buildReportWorkbook("$", map, "01/03/26 - 31/03/26", period, Instant::local(2026, 3, 18, 9, 30)));
}

// Colours are compared as the reader's text, eight hex digits with the opaque alpha FF in front.
const QString kZebra = QStringLiteral("FFF8FAFC");
const QString kGreen = QStringLiteral("FFD1FAE5");
const QString kRed = QStringLiteral("FFFEE2E2");
const QString kAmber = QStringLiteral("FFFEF3C7");
// With the default document settings: the symbol before, two places, the percent sign after.
const QString kMoney = QStringLiteral("\"$\"#,##0.00");
// A percent format makes the spreadsheet multiply by 100 for display, so the cell must hold the
// fraction: 0.6 shows as 60.0%.
const QString kShare = QStringLiteral("0.0%");

// A figure cell: a number the sheet can add up, in its number format.
void expectNumber(const XlsxCell& cell, double value, const QString& format, const char* where) {
    // Guards the dereference below. A failure here leaves only this helper, so the calling test
    // carries on with its other cells.
    ASSERT_TRUE(cell.number.has_value()) << where << " holds the text " << cell.text.toStdString();
    EXPECT_NEAR(*cell.number, value, 1e-9) << where;
    EXPECT_EQ(cell.numberFormat, format) << where;
}

TEST(ReportWorkbook, AnEmptyMapGivesFourteenSheetsWithTheirFramesAndEmptyTexts) {
    const XlsxReader book = build(Json::object());
    ASSERT_TRUE(book.ok());
    // The checks below pick sheets by their index in this list, so its order matters. The
    // inventory purchases sheet is missing because an empty map has no purchases; when there are
    // some, it comes in at index 4 and moves the later ones along.
    const QStringList expected{tr("reports.sheet_summary"),
                               tr("reports.job_statistics"),
                               tr("reports.receivables_payables"),
                               tr("reports.payment_methods"),
                               tr("reports.pos_sales"),
                               tr("reports.pos_top_clients"),
                               tr("reports.pos_top_products"),
                               tr("reports.top_clients"),
                               tr("reports.top_products"),
                               tr("reports.expense_categories_title"),
                               tr("reports.tax_summary"),
                               tr("reports.top_job_types_sheet"),
                               tr("reports.weekly_distribution"),
                               tr("reports.projections_warnings")};
    EXPECT_EQ(book.sheetNames(), expected);
    const XlsxSheet summary = book.sheet(expected[0]);
    EXPECT_EQ(summary.at("A1").text, "Quillworth  -  " + tr("reports.financial_summary"));
    EXPECT_EQ(summary.at("A1").fill, "FF1D4ED8");
    EXPECT_TRUE(summary.at("A1").bold);
    // The title band runs across the four columns A to D and ends there, so E1 must not exist at
    // all.
    EXPECT_EQ(summary.at("D1").fill, "FF1D4ED8");
    EXPECT_FALSE(summary.has("E1"));
    // Only the start is compared, as the creation time follows in a format this test does not fix.
    EXPECT_TRUE(summary.at("A2").text.startsWith(tr("reports.period_col") + ": This month (01/03/26 - 31/03/26)  |  " +
                                                 tr("reports.auto_generated") + ": "))
        << summary.at("A2").text.toStdString();
    EXPECT_EQ(summary.at("A4").text, tr("reports.metric_label"));
    EXPECT_EQ(summary.at("A4").fill, "FF2563EB");
    EXPECT_EQ(summary.at("A4").fontColour, "FFFFFFFF");
    // Net profit 0 counts as a profit; the margin is a number in "0.00".
    EXPECT_EQ(summary.at("B8").fill, kGreen);
    EXPECT_EQ(summary.at("B9").number, 0.0);
    EXPECT_EQ(summary.at("B9").numberFormat, "0.00");
    // The sign has a cell of its own because the margin is already in percent. A percent format in
    // B9 would multiply it by 100 again.
    EXPECT_EQ(summary.at("C9").text, "%");
    expectNumber(summary.at("B5"), 0, kMoney, "revenue");
    EXPECT_EQ(summary.at("B5").align, "right");
    // The zebra rule on rows without a fill of their own: gross profit is at an even position.
    EXPECT_EQ(summary.at("A7").fill, "");
    // Data rows begin at row 5, which is position 0. A7 is therefore position 2 and stays plain,
    // while A10 is position 5 and takes the stripe.
    EXPECT_EQ(summary.at("A10").fill, kZebra);
    EXPECT_EQ(book.sheet(expected[1]).at("A4").fill, "FF8B5CF6");
    // Another sheet's period text is the name alone.
    EXPECT_TRUE(book.sheet(expected[1]).at("A2").text.startsWith(tr("reports.period_col") + ": This month  |  "));
    EXPECT_EQ(book.sheet(expected[4]).at("A5").text, tr("reports.no_pos_sales"));
    // The client list writes its empty text in column B, where its names would stand, while the
    // counter sales sheet uses column A.
    EXPECT_EQ(book.sheet(expected[5]).at("B5").text, tr("reports.no_client_data_in_period"));
    EXPECT_EQ(book.sheet(expected[6]).at("B5").text, tr("reports.no_product_data_in_period"));
    const XlsxSheet categories = book.sheet(expected[9]);
    EXPECT_EQ(categories.at("B5").text, tr("reports.no_expenses_in_period"));
    EXPECT_EQ(categories.at("B6").text, tr("reports.total_label"));
    // The total row has a share of 1 even when the total is 0, so it cannot come from dividing the
    // total by itself.
    expectNumber(categories.at("D6"), 1, "0%", "all categories");
    EXPECT_EQ(book.sheet(expected[11]).at("B5").text, tr("reports.no_jobs_in_period"));
    const XlsxSheet tax = book.sheet(expected[10]);
    EXPECT_EQ(tax.at("A7").text, tr("reports.tax_refund_due"));  // 0 is a refund
    EXPECT_EQ(tax.at("C7").text, tr("reports.desc_tax_credit"));
    EXPECT_EQ(tax.at("A7").fill, kGreen);
    const XlsxSheet payments = book.sheet(expected[3]);
    // With no payments both the part and the sum are 0. The share must then be 0 rather than the
    // result of a division by zero, while the row for both methods still reads 1.
    expectNumber(payments.at("C5"), 0, kShare, "no cash share");
    expectNumber(payments.at("C7"), 1, "0%", "both methods");
}

// Each case sets only the figures its rule reads and checks the fill of a single cell on the job
// statistics sheet.
TEST(ReportWorkbook, FlaggedRowsAndTheirThresholds) {
    struct Case {
        const char* what;
        Json map;
        const char* cell;
        QString fill;
    };
    // The limits differ in kind: a completion rate of 80 already passes, while a cancel rate of 20
    // and an expense ratio of 80 are not yet flagged. B13 and B15 lie at even positions (8 and
    // 10), so without a flag they have no fill. B10 is at position 5, where the flag must win over
    // the stripe and the stripe returns without it.
    const Case cases[] = {
        {"completion 80 is green", Json{{"completionRate", 80.0}}, "B12", kGreen},
        {"completion 79.9 is amber", Json{{"completionRate", 79.9}}, "B12", kAmber},
        {"a cancel rate of exactly 20 stays unfilled", Json{{"totalJobs", 10}, {"cancelledJobs", 2}}, "B13", ""},
        {"a cancel rate of 30 is red", Json{{"totalJobs", 10}, {"cancelledJobs", 3}}, "B13", kRed},
        {"no jobs give a cancel rate of 0", Json{{"totalJobs", 0}, {"cancelledJobs", 3}}, "B13", ""},
        {"an expense ratio of exactly 80 stays unfilled", Json{{"totalRevenue", 100.0}, {"totalExpenses", 80.0}}, "B15",
         ""},
        {"an expense ratio above 80 is red", Json{{"totalRevenue", 100.0}, {"totalExpenses", 80.5}}, "B15", kRed},
        {"one overdue job is red", Json{{"overdueJobs", 1}}, "B10", kRed},
        {"none overdue keeps the zebra", Json::object(), "B10", kZebra},
    };
    for (const Case& c : cases) {
        const XlsxSheet jobs = build(c.map).sheet(tr("reports.job_statistics"));
        EXPECT_EQ(jobs.at(c.cell).fill, c.fill) << c.what;
    }
    // Three cancelled out of zero jobs has no ratio. The cell must still hold the number 0 and not
    // an error or a text.
    const XlsxSheet noJobs = build(Json{{"totalJobs", 0}, {"cancelledJobs", 3}}).sheet(tr("reports.job_statistics"));
    expectNumber(noJobs.at("B13"), 0, kShare, "cancel rate without jobs");
}

TEST(ReportWorkbook, ListsRemaindersAndLabels) {
    // The two listed amounts add up to 100, so the total passed in alone decides whether a
    // remainder row appears.
    const auto categories = [](double total) {
        return Json{{"totalExpenses", total},
                    {"expenseByCategory", Json::array({Json{{"category", "expenses.cat_zz_unlisted"}, {"amount", 60.0}},
                                                       Json{{"category", "Van hire"}, {"amount", 40.0}}})}};
    };
    // 0.004 is below half a cent: no remainder row.
    const XlsxSheet under = build(categories(100.004)).sheet(tr("reports.expense_categories_title"));
    // The category key has no translation, so its label is the part after the prefix
    // expenses.cat_. A name typed by hand, such as the one below, is shown as it stands.
    EXPECT_EQ(under.at("B5").text, "zz_unlisted");
    EXPECT_EQ(under.at("B6").text, "Van hire");
    EXPECT_EQ(under.at("B7").text, tr("reports.total_label"));
    EXPECT_EQ(under.at("C5").fontColour, "FF991B1B");
    const XlsxSheet over = build(categories(100.01)).sheet(tr("reports.expense_categories_title"));
    EXPECT_EQ(over.at("B7").text, tr("reports.other_fallback"));
    // The remainder 100.01 - 60 - 40 = 0.01 is above half a cent. It ranks third after the two
    // listed categories and pushes the total from row 7 to row 8.
    expectNumber(over.at("A7"), 3, "0", "remainder rank");
    expectNumber(over.at("C7"), 0.01, kMoney, "remainder");
    EXPECT_EQ(over.at("B8").text, tr("reports.total_label"));
    expectNumber(over.at("C8"), 100.01, kMoney, "total");
    EXPECT_EQ(over.at("B8").fill, "FFEF4444");

    const Json map{
        {"posCount", 0},
        {"posRevenue", 12.0},
        {"posTopProducts", Json::array({Json{{"name", "Blank key"}, {"quantity", 2.5}}})},
        {"topClients", Json::array({Json{{"name", "A"}, {"revenue", 300.0}, {"jobCount", 3}},
                                    Json{{"name", "B"}, {"revenue", 200.0}, {"jobCount", 0}},
                                    Json{{"name", "C"}, {"revenue", 100.0}, {"jobCount", 1}}})},
        {"receivableItems", Json::array({Json{{"draft", true}, {"amount", 5.0}}, Json{{"amount", 7.0}}})},
        {"cashRevenue", 0.30},
        {"digitalRevenue", 0.20},
        {"inventoryPurchaseList",
         Json::array({Json{{"type", "order"}, {"orderNumber", "IN-7"}, {"supplier", "Silca"}, {"amount", 40.0}}})},
        {"inventoryPurchases", 40.0},
    };
    const XlsxReader book = build(map);
    // One purchase is enough to add the fifteenth sheet. It stands after the payment methods, so
    // the checks below fetch sheets by name and not by index.
    EXPECT_EQ(book.sheetNames().size(), 15);
    EXPECT_EQ(book.sheetNames()[4], tr("reports.inventory_purchases"));
    const XlsxSheet purchases = book.sheet(tr("reports.inventory_purchases"));
    EXPECT_EQ(purchases.at("C5").text, "IN-7");
    EXPECT_EQ(purchases.at("B5").text, tr("inbound.order"));
    // The total comes directly under the list, here in row 6 after the single purchase in row 5.
    expectNumber(purchases.at("E6"), 40, kMoney, "purchases total");
    EXPECT_EQ(purchases.at("A6").fill, kGreen);
    // Counter revenue without a count still writes the seven rows.
    EXPECT_EQ(book.sheet(tr("reports.pos_sales")).at("A11").text, tr("common.total_records"));
    expectNumber(book.sheet(tr("reports.pos_top_products")).at("C5"), 2, "0", "quantity truncated to whole units");
    const XlsxSheet clients = book.sheet(tr("reports.top_clients"));
    EXPECT_EQ(clients.at("B5").fill, "");
    EXPECT_EQ(clients.at("B6").fill, kZebra);
    EXPECT_EQ(clients.at("B7").fill, "");
    // 300 over 3 jobs is 100 per job. The next client has 200 but no jobs, and gets 0 instead of a
    // division by zero.
    expectNumber(clients.at("E5"), 100, kMoney, "per job");
    expectNumber(clients.at("E6"), 0, kMoney, "no jobs");
    EXPECT_EQ(clients.at("C5").fontColour, "FF065F46");
    const XlsxSheet pending = book.sheet(tr("reports.receivables_payables"));
    EXPECT_EQ(pending.at("A9").text, tr("reports.pending_receivables"));
    // A draft receivable carries the status word before its amount, while an entry without the
    // draft flag shows the amount alone. Both are texts made with formatMoney, not figures to add
    // up.
    EXPECT_EQ(pending.at("A10").text, "(" + tr("invoices.status_draft") + " " + formatMoney(5) + ")");
    EXPECT_EQ(pending.at("A11").text, "(" + formatMoney(7) + ")");
    EXPECT_FALSE(pending.has("A13"));  // no payables: no title row
    // Shares of the methods' own sum, as the screen shows them.
    const XlsxSheet payments = book.sheet(tr("reports.payment_methods"));
    // 0.30 / (0.30 + 0.20) = 0.6. The map holds counter revenue of 12 but no total revenue, so a
    // share taken of either would not give this value.
    expectNumber(payments.at("C5"), 0.6, kShare, "cash share");
    expectNumber(payments.at("C6"), 0.4, kShare, "digital share");
    expectNumber(payments.at("C7"), 1, "0%", "both methods");
}

TEST(ReportWorkbookNumbers, FormatCodesFollowTheCurrencyAndPercentSettings) {
    struct Case {
        const char* symbol;
        bool before;
        int decimals;
        const char* expected;
    };
    // The symbol is put in quotes because letters can have a meaning in a format code; the D in KD
    // would otherwise stand for a day. A symbol after the number is set off by a space, one before
    // it is not. Zero decimals also drop the point, and an empty symbol leaves no empty quotes
    // behind.
    const Case money[] = {
        {"$", true, 2, "\"$\"#,##0.00"},
        {"€", false, 2, "#,##0.00 \"€\""},
        {"¥", true, 0, "\"¥\"#,##0"},
        {"KD", false, 3, "#,##0.000 \"KD\""},
        {"", true, 2, "#,##0.00"},
        // A quote of the symbol's own stays literal outside the quoted text.
        {"a\"b", true, 1, "\"a\"\\\"\"b\"#,##0.0"},
    };
    for (const Case& c : money)
        EXPECT_EQ(ReportWorkbook::moneyFormat(c.symbol, c.before, c.decimals), c.expected) << c.symbol;
    EXPECT_EQ(ReportWorkbook::percentFormat("after", 1), "0.0%");
    // The percent sign scales the number by 100 wherever it stands in the code, so moving it to
    // the front changes the look and not the stored value.
    EXPECT_EQ(ReportWorkbook::percentFormat("before", 2), "%0.00");
    EXPECT_EQ(ReportWorkbook::percentFormat("after_space", 0), "0 %");
}

TEST(ReportWorkbookNumbers, FiguresAreNumbersInTheAccountsCurrencyAndAddUp) {
    // The settings carry a different symbol from the KD passed to the builder, so a workbook that
    // took its currency from them would fail. Position, decimals and the percent sign do come from
    // here.
    auto settings = std::make_shared<InvoiceSettings>();
    settings->currencySymbol = "$";
    settings->currencyPosition = "after";
    settings->decimalPlaces = 3;
    settings->percentPosition = "before";
    setInvoiceSettingsProvider([settings] { return settings; });
    const Json map{
        {"totalRevenue", 1250.5},
        {"totalJobs", 7},
        {"completedJobs", 4},
        {"completionRate", 57.14},
        {"topClients", Json::array({Json{{"name", "A"}, {"revenue", 300.25}, {"jobCount", 3}},
                                    Json{{"name", "B"}, {"revenue", 200.5}, {"jobCount", 2}}})},
        {"weekdayJobs", 3},
        {"weekendJobs", 1},
        {"newClients", 5},
        {"lowStockItems", 0},
    };
    // The account's currency is the one handed in, not the settings' symbol.
    const XlsxReader book(buildReportWorkbook("KD", map, "r", "p", Instant::local(2026, 3, 18, 9, 30)));
    // The provider is global, so it is cleared as soon as the workbook is built and before an
    // assertion can end the test early. The formats are already in the file by then.
    setInvoiceSettingsProvider({});
    ASSERT_TRUE(book.ok());
    const QString kd = QStringLiteral("#,##0.000 \"KD\"");
    expectNumber(book.sheet(tr("reports.sheet_summary")).at("B5"), 1250.5, kd, "revenue");
    const XlsxSheet jobs = book.sheet(tr("reports.job_statistics"));
    expectNumber(jobs.at("B5"), 7, "0", "jobs");
    expectNumber(jobs.at("B6"), 4, "0", "completed");
    // The map gives the rate as 57.14 percent, and the cell must hold 57.14 / 100 = 0.5714 for its
    // percent format to show it rightly.
    expectNumber(jobs.at("B12"), 0.5714, "%0.0", "completion");
    const XlsxSheet clients = book.sheet(tr("reports.top_clients"));
    // Adding up the column, 300.25 + 200.5 = 500.75, shows that the amounts are real numbers which
    // a formula in the sheet could sum.
    double column = 0;
    for (const char* ref : {"C5", "C6"}) {
        ASSERT_TRUE(clients.at(ref).number) << ref;
        column += *clients.at(ref).number;
        EXPECT_EQ(clients.at(ref).numberFormat, kd) << ref;
    }
    EXPECT_NEAR(column, 500.75, 1e-9);
    expectNumber(clients.at("D5"), 3, "0", "job count");
    const XlsxSheet week = book.sheet(tr("reports.weekly_distribution"));
    // The share is 3 / (3 + 1) = 0.75. The base is the two day groups together and not the 7 in
    // totalJobs, and the total in B7 is likewise 4.
    expectNumber(week.at("C5"), 0.75, "%0.0", "weekday share");
    expectNumber(week.at("B7"), 4, "0", "all jobs");
    const XlsxSheet outlook = book.sheet(tr("reports.projections_warnings"));
    expectNumber(outlook.at("B7"), 5, "0", "new clients");
    // A state without a figure keeps its text.
    EXPECT_EQ(outlook.at("B9").text, tr("reports.stock_healthy"));
    EXPECT_FALSE(outlook.at("B9").number.has_value());
    EXPECT_EQ(outlook.at("B10").text, "-");
}

TEST(ReportWorkbookNames, ForbiddenCharactersLengthAndRepeats) {
    // Each call adds the name it hands out to this set, so the order of the calls below decides
    // which name stays plain and which gets a number.
    QSet<QString> taken;
    // Each forbidden character becomes one underscore, so the bracket and colon side by side leave
    // two.
    EXPECT_EQ(ReportWorkbook::sheetName("Tax [net]: a/b*c?d\\e", taken), "Tax _net__ a_b_c_d_e");
    const QString exactly31 = QString(31, QLatin1Char('x'));
    EXPECT_EQ(ReportWorkbook::sheetName(exactly31, taken), exactly31);
    // Cut to 31 characters the name repeats the one before it. The suffix takes four of those, so
    // 27 are kept and the result is again exactly 31 long.
    EXPECT_EQ(ReportWorkbook::sheetName(exactly31 + "yz", taken), QString(27, QLatin1Char('x')) + " (2)");
    EXPECT_EQ(ReportWorkbook::sheetName("Summary", taken), "Summary");
    // Names that differ only in letter case clash, because spreadsheets treat them as the same
    // sheet. The new name keeps its own case and gets the number.
    EXPECT_EQ(ReportWorkbook::sheetName("summary", taken), "summary (2)");
    EXPECT_EQ(ReportWorkbook::sheetName("", taken), "Sheet");
}

// Runs a test with a small language file of its own by pointing the assets folder at a temporary
// directory. The environment variable and the loaded texts belong to the whole process, so
// TearDown has to put both back.
class ReportWorkbookLanguageTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        // Opening a file for writing does not create missing folders, so the subfolder has to
        // exist first.
        QDir(dir_.path()).mkpath("translations");
        QFile f(dir_.filePath("translations/en.json"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Two top lists whose names agree in their first 31 characters, one with a slash and a colon.
        f.write(R"({"reports": {
            "sheet_summary": "Summary: this/that?",
            "pos_top_clients": "The best customers of the period at the counter",
            "top_clients": "The best customers of the period by jobs",
            "pos_top_products": "Products [counter]",
            "top_products": "Products [counter]"
        }, "app_name": "Quillworth"})");
        // Closing writes the buffered text to disk, which must happen before the translations are
        // read from it.
        f.close();
        previous_ = qgetenv("QW_ASSETS_DIR");
        qputenv("QW_ASSETS_DIR", dir_.path().toUtf8());
        // The reset comes after the variable is set, so the texts loaded from then on are those of
        // the temporary folder.
        Translations::instance().reset();
    }
    void TearDown() override {
        // A variable that was not set comes back as a null array, and is then removed again rather
        // than left behind empty.
        if (previous_.isNull())
            qunsetenv("QW_ASSETS_DIR");
        else
            qputenv("QW_ASSETS_DIR", previous_);
        // Drops this test's texts, which would otherwise show up in the tests that run later in
        // the same process.
        Translations::instance().reset();
    }
    QTemporaryDir dir_;
    QByteArray previous_;
};

TEST_F(ReportWorkbookLanguageTest, EveryListGetsItsOwnValidSheet) {
    // The two client lists hold different names, so the checks on their contents can tell the
    // sheets apart although the titles begin alike.
    const XlsxReader book =
        build(Json{{"topClients", Json::array({Json{{"name", "Jobs client"}, {"revenue", 9.0}}})},
                   {"posTopClients", Json::array({Json{{"name", "Till client"}, {"revenue", 4.0}}})}});
    ASSERT_TRUE(book.ok());
    const QStringList names = book.sheetNames();
    ASSERT_EQ(names.size(), 14);
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), 14);
    for (const QString& n : names) {
        EXPECT_LE(n.size(), 31) << n.toStdString();
        EXPECT_FALSE(n.contains(QRegularExpression(R"([\[\]:*?/\\])"))) << n.toStdString();
    }
    EXPECT_EQ(names[0], "Summary_ this_that_");
    // The first 31 characters of both client titles are equal. The counter list comes first in the
    // workbook and keeps the plain cut; the later one is cut to 27 to make room for its number.
    EXPECT_EQ(names[5], "The best customers of the perio");
    EXPECT_EQ(names[7], "The best customers of the p (2)");
    EXPECT_EQ(book.sheet(names[5]).at("B5").text, "Till client");
    EXPECT_EQ(book.sheet(names[7]).at("B5").text, "Jobs client");
    EXPECT_EQ(names[6], "Products _counter_");
    // The names are compared after the brackets have been replaced, so the repeat is found on the
    // underscored form.
    EXPECT_EQ(names[8], "Products _counter_ (2)");
}

// Stands in for the save dialog: it notes what it was asked and returns a preset answer, so a test
// can play both the user who picks a path and the one who cancels.
class RecordingDialog : public FileSaveDialog {
public:
    std::optional<QString> chooseSavePath(const QString& title, const QString& proposed, const QString& ext) override {
        titles << title;
        proposals << proposed;
        extensions << ext;
        return answer;
    }
    // Left unset, it means that the user cancelled.
    std::optional<QString> answer;
    QStringList titles, proposals, extensions;
};

TEST(ReportWorkbookSave, DialogOutcomes) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("report.xlsx");
    RecordingDialog dialog;
    // The period name holds a slash and a colon on purpose, as neither may reach the proposed file
    // name.
    ReportExportRequest request{Json{{"totalRevenue", 12.0}}, "01/03/26 - 31/03/26", "Week 1/2: late", "$"};

    // Cancelled: nothing written.
    auto cancelled = exportReportWorkbook(request, &dialog);
    EXPECT_EQ(cancelled.isReady(), true);
    EXPECT_FALSE(QFile::exists(path));
    ASSERT_EQ(dialog.proposals.size(), 1);
    const QString proposal = dialog.proposals[0];
    // File names drop forbidden characters instead of replacing them as sheet names do: 1/2:
    // becomes 12, and spaces turn into underscores. The part after the last underscore varies, so
    // only the start and the ending are checked.
    EXPECT_TRUE(
        proposal.startsWith("Quillworth_" + tr("reports.financial_report").replace(' ', '_') + "_Week_12_late_"))
        << proposal.toStdString();
    EXPECT_TRUE(proposal.endsWith(".xlsx"));
    EXPECT_FALSE(proposal.contains(QRegularExpression(R"([/\\:*?"<>|])")));
    EXPECT_EQ(dialog.extensions[0], "xlsx");
    // The dialog title is not a path, so it shows the period name unchanged.
    EXPECT_EQ(dialog.titles[0], "Quillworth " + tr("reports.financial_report") + " - Week 1/2: late");

    // An existing file is replaced by the workbook.
    {
        // The inner scope closes this file before the export writes to the same path, so no
        // buffered old text can land on top of the workbook.
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old contents");
    }
    dialog.answer = path;
    auto saved = exportReportWorkbook(request, &dialog);
    ASSERT_TRUE(saved.isReady());
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const XlsxReader back(written.readAll());
    ASSERT_TRUE(back.ok());
    expectNumber(back.sheet(tr("reports.sheet_summary")).at("B5"), 12, kMoney, "saved revenue");

    // Empty bytes never open the dialog.
    dialog.proposals.clear();
    // The dialog still has a path to return at this point, so the empty proposal list is what
    // shows that it was not asked.
    EXPECT_THROW(saveXlsxExport(QByteArray(), "t", "b", &dialog), std::exception);
    EXPECT_TRUE(dialog.proposals.isEmpty());
    // Nothing usable is left of this name, so the word Export takes its place. In the next one a
    // run of blanks, or a tab, becomes a single underscore.
    EXPECT_EQ(exportFileName("  / : ", "xlsx", 7), "Quillworth_Export_7.xlsx");
    EXPECT_EQ(exportFileName("Report  May\t2026", "xlsx", 7), "Quillworth_Report_May_2026_7.xlsx");
}

}  // namespace
}  // namespace qw
