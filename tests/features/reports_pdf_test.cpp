// The financial report PDF read back with the poppler tools: page size, title, pages, embedded
// fonts, the sections a map brings or leaves out, detail lines with their "+N", one footer
// number per page, the banner on page 1 only, names in other scripts, and saving.
#include "features/reports/reports_pdf.h"

#include "core/invoice_settings.h"
#include "core/job.h"
#include "core/json.h"
#include "core/money.h"
#include "core/translations.h"
#include "support/wait_until.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace qw {
namespace {

QString tr(const char* key) { return translate(QString::fromLatin1(key)); }

// Turns the asynchronous render into a plain call: it starts the task, waits until one of the two
// callbacks has set done, then returns the bytes or throws what the task threw. That lets
// EXPECT_THROW see the error directly.
QByteArray render(const Json& map, ReportPdfHooks hooks = {}) {
    bool done = false;
    QByteArray bytes;
    std::exception_ptr failure;
    auto task = ReportsPdfService::renderBytes(map, "01/03/26 - 31/03/26", "This month", std::move(hooks));
    task.then(
        [&](QByteArray b) {
            bytes = std::move(b);
            done = true;
        },
        [&](const std::exception&) {
            // current_exception() keeps the thrown object with its real type, where copying the
            // std::exception reference would cut it down to the base. WrongKindsAreTypeErrors
            // needs that to see a TypeError.
            failure = std::current_exception();
            done = true;
        });
    EXPECT_TRUE(test::waitUntil([&] { return done; }));
    if (failure) std::rethrow_exception(failure);
    return bytes;
}

struct Read {
    QString info, fonts;
    QStringList pages;  // the text of each page
};

QString run(const QString& tool, const QStringList& args) {
    QProcess p;
    p.start(tool, args);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

Read readBack(const QByteArray& bytes, QTemporaryDir& dir) {
    const QString path = dir.filePath("report.pdf");
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    // Closing flushes the write buffer; the tools are separate processes and could otherwise see a
    // short file.
    f.close();
    Read r;
    r.info = run("pdfinfo", {path});
    r.fonts = run("pdffonts", {path});
    // Compatibility forms folded: the text layer gives some ideographs as their radicals and
    // Arabic in presentation forms.
    r.pages =
        run("pdftotext", {"-enc", "UTF-8", path, "-"}).normalized(QString::NormalizationForm_KC).split(QChar('\f'));
    // pdftotext ends each page with a form feed, so two pages read "a\fb\f" and split into "a",
    // "b" and "". Dropping that empty tail makes pages.size() the number of pages.
    if (!r.pages.isEmpty() && r.pages.last().trimmed().isEmpty()) r.pages.removeLast();
    return r;
}

Json fullMap() {
    Json receivables = Json::array();
    for (int i = 0; i < 15; ++i)
        receivables.push_back(Json{{"amount", 10.0 + i}, {"date", "2026-03-04T10:00:00.000Z"}});
    Json clients = Json::array();
    for (const char* name : {"محمد العلي", "山田太郎", "Anna Becker"})
        clients.push_back(Json{{"name", name}, {"revenue", 120.0}, {"jobCount", 2}});
    return Json{
        {"totalRevenue", 5400.0},
        {"totalExpenses", 2100.0},
        {"grossProfit", 3900.0},
        {"netProfit", -120.0},
        {"profitMarginPct", 19.99},
        {"totalJobs", 10},
        {"cancelledJobs", 2},
        {"topJobTypes", Json::array({Json{{"title", "Car keys"}, {"revenue", 900.0}, {"doneCount", 4}}})},
        {"receivableItems", receivables},
        {"posCount", 3},
        {"posRevenue", 80.0},
        {"posWalkInCount", 1},
        {"posWalkInRevenue", 20.0},
        {"topClients", clients},
        {"topProducts", Json::array({Json{{"name", "Blank KW1"}, {"quantity", 7.6}}})},
        {"expenseByCategory", Json::array({Json{{"category", "expenses.cat_zz_unlisted"}, {"amount", 300.0}}})},
        {"inventoryPurchaseList",
         Json::array({Json{{"type", "order"}, {"orderNumber", "IN-7"}, {"supplier", "Silca"}, {"amount", 40.0}}})},
        {"netTaxDue", 0.0}};
}

class ReportsPdfTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (QStandardPaths::findExecutable("pdftotext").isEmpty()) GTEST_SKIP() << "poppler-utils is not installed";
        ASSERT_TRUE(dir.isValid());
        setShopName("  Acme Locks  ");
    }
    // The provider is process-wide, so it's cleared here to keep this shop name out of later
    // tests.
    void TearDown() override { setInvoiceSettingsProvider({}); }
    void setShopName(const QString& name) {
        auto settings = std::make_shared<InvoiceSettings>();
        settings->companyName = name;
        // The lambda holds the shared pointer by value, which keeps the settings alive for as long
        // as the provider is installed. A second call replaces the provider, as the test without a
        // name does.
        setInvoiceSettingsProvider([settings] { return settings; });
    }
    QTemporaryDir dir;
};

TEST_F(ReportsPdfTest, AFullReportHasEverySectionItsPagesAndEmbeddedFonts) {
    QList<int> headers, footers;
    QStringList stamps;
    ReportPdfHooks hooks;
    hooks.header = [&](int page, const QString& stamp) {
        // Pages are noted in call order, so comparing with 1, 2, 3 ... further down catches a
        // skipped page, a repeated one and a wrong order at once.
        headers << page;
        stamps << stamp;
    };
    hooks.footer = [&](int page, const QString& stamp) {
        footers << page;
        stamps << stamp;
    };
    const QByteArray bytes = render(fullMap(), hooks);
    const Read r = readBack(bytes, dir);
    // A4 in points: 210 mm / 25.4 * 72 = 595.28 and 297 mm / 25.4 * 72 = 841.89. The optional
    // digit also accepts 595.2 and 841.8.
    EXPECT_TRUE(r.info.contains(QRegularExpression(R"(Page size:\s+595.2\d? x 841.8\d? pts)"))) << r.info.toStdString();
    // The business's name, trimmed, heads the document and is its author.
    EXPECT_TRUE(r.info.contains(QRegularExpression("Title:\\s+Acme Locks " + tr("reports.financial_report"))))
        << r.info.toStdString();
    // The newline right after the name is what catches a trailing space; \s+ would swallow leading
    // ones.
    EXPECT_TRUE(r.info.contains(QRegularExpression("Author:\\s+Acme Locks\n"))) << r.info.toStdString();
    ASSERT_GE(r.pages.size(), 3) << r.info.toStdString();
    const int pages = int(r.pages.size());
    QList<int> expected;
    for (int i = 1; i <= pages; ++i) expected << i;
    EXPECT_EQ(headers, expected);
    EXPECT_EQ(footers, expected);
    // Header and footer stamps share one list. A set of exactly one also fails if no hook ran,
    // since the set would then be empty.
    EXPECT_EQ(QSet<QString>(stamps.begin(), stamps.end()).size(), 1);  // one stamp per document
    // Every font is embedded.
    for (const QString& line : r.fonts.split('\n').mid(2)) {
        if (!line.trimmed().isEmpty()) {
            EXPECT_TRUE(line.contains(" yes ")) << line.toStdString();
        }
    }
    const QString all = r.pages.join('\n');
    for (const char* key : {"reports.financial_summary", "reports.revenue_expense_comparison", "reports.job_statistics",
                            "reports.top_job_types_title", "reports.weekday_weekend_dist",
                            "reports.receivables_payables", "reports.payment_methods", "reports.inventory_purchases",
                            "reports.pos_top_clients", "reports.pos_top_products", "reports.top_revenue_clients",
                            "reports.expense_categories_title", "reports.tax_summary", "reports.projections_warnings"})
        EXPECT_TRUE(all.contains(tr(key))) << key;
    EXPECT_TRUE(all.contains(tr("reports.margin_good")));
    // netTaxDue is 0.0 in the map, so zero is expected to read as a refund, not as tax to pay.
    EXPECT_TRUE(all.contains(tr("reports.tax_refund_due")));
    EXPECT_TRUE(all.contains("zz_unlisted"));
    EXPECT_TRUE(all.contains("+3"));  // 15 receivables: 12 lines and the rest
    // Amounts count up from 10, so the twelfth line is 10 + 11 = 21 and the first one folded into
    // "+3" is 22.
    EXPECT_TRUE(all.contains(formatMoney(21)));
    EXPECT_FALSE(all.contains(formatMoney(22)));  // the 13th line is not printed
    EXPECT_TRUE(all.contains("山田太郎"));
    EXPECT_TRUE(all.contains("العلي"));
    for (int i = 0; i < pages; ++i) {
        const QString page = r.pages[i];
        const QString number = translateArgs(QStringLiteral("reports.page_number"), {QString::number(i + 1)});
        // The word boundaries keep the number of page 1 from also matching inside that of page 10
        // or 12, and escape() covers any regex signs in the translated text.
        EXPECT_EQ(page.count(QRegularExpression("\\b" + QRegularExpression::escape(number) + "\\b")), 1) << i + 1;
        // The banner's period label badge and range only on page 1; the running band after.
        EXPECT_EQ(page.contains("01/03/26 - 31/03/26"), i == 0) << i + 1;
        // Comparing with i > 0 checks both ways: the band must be on the later pages and missing
        // from page 1. Text extraction may give one or two spaces around the dot, so both
        // spellings count.
        EXPECT_EQ(page.contains("Acme Locks  •  " + tr("reports.financial_report")) ||
                      page.contains("Acme Locks • " + tr("reports.financial_report")),
                  i > 0)
            << i + 1;
        EXPECT_FALSE(page.contains("Quillworth  •  " + tr("reports.financial_report"))) << i + 1;
        EXPECT_FALSE(page.contains("Quillworth • " + tr("reports.financial_report"))) << i + 1;
    }
    EXPECT_TRUE(r.pages[0].contains("Acme Locks"));
}

TEST_F(ReportsPdfTest, WithoutABusinessNameTheReportNamesNoAuthorAndNoProgram) {
    // Only spaces, which trimming turns into an empty name; the report must treat that as no name
    // at all.
    setShopName("   ");
    const QString program = QCoreApplication::applicationName();
    // The application name is process-wide, so it's swapped only around the render and put back
    // before the first check can end the test.
    QCoreApplication::setApplicationName("Quillworth");
    const QByteArray bytes = render(fullMap());
    QCoreApplication::setApplicationName(program);
    const Read r = readBack(bytes, dir);
    EXPECT_FALSE(r.info.contains("Quillworth")) << r.info.toStdString();
    // The title follows the label directly and ends at the newline, so neither a name nor a
    // separator is left over.
    EXPECT_TRUE(r.info.contains(QRegularExpression("Title:\\s+" + tr("reports.financial_report") + "\n")))
        << r.info.toStdString();
    EXPECT_FALSE(r.info.contains("Author:")) << r.info.toStdString();
    ASSERT_GE(r.pages.size(), 2);
    // The program is named only in the footer's generated-by line.
    for (const QString& page : r.pages) EXPECT_EQ(page.count("Quillworth"), 1) << page.toStdString();
    EXPECT_TRUE(r.pages[1].contains(tr("reports.financial_report")));
}

TEST_F(ReportsPdfTest, AnAllZeroReportLeavesOutTheListSections) {
    // No keys at all: absent numbers must read as zero and absent lists as empty, without an
    // error.
    const Read r = readBack(render(Json::object()), dir);
    const QString all = r.pages.join('\n');
    for (const char* key : {"reports.financial_summary", "reports.revenue_expense_comparison", "reports.job_statistics",
                            "reports.weekday_weekend_dist", "reports.receivables_payables", "reports.payment_methods",
                            "reports.tax_summary", "reports.projections_warnings"})
        EXPECT_TRUE(all.contains(tr(key))) << key;
    for (const char* key :
         {"reports.top_job_types_title", "reports.inventory_purchases", "reports.pos_sales", "reports.pos_top_clients",
          "reports.top_revenue_clients", "reports.expense_categories_title"})
        EXPECT_FALSE(all.contains(tr(key))) << key;
    EXPECT_TRUE(all.contains(tr("reports.stock_healthy")));
}

TEST_F(ReportsPdfTest, WrongKindsAreTypeErrors) {
    EXPECT_THROW(render(Json{{"totalRevenue", "lots"}}), TypeError);
    // The rule differs by list: a non-map among topClients is an error, while receivableItems
    // below passes over it.
    EXPECT_THROW(render(Json{{"topClients", Json::array({1, 2})}}), TypeError);
    // Receivables that are not maps are skipped.
    EXPECT_NO_THROW(render(Json{{"receivableItems", Json::array({1, Json{{"amount", 2.0}}})}}));
}

// Stands in for the system's file dialog. An empty answer plays a user who cancels; a path plays
// one who picked it. Each proposal is kept as "name|extension", so one string shows both.
class RecordingDialog : public FileSaveDialog {
public:
    std::optional<QString> chooseSavePath(const QString&, const QString& proposed, const QString& ext) override {
        proposals << proposed + "|" + ext;
        return answer;
    }
    std::optional<QString> answer;
    QStringList proposals;
};

TEST_F(ReportsPdfTest, SavingThroughTheDialog) {
    RecordingDialog dialog;
    EXPECT_THROW(ReportsPdfService::shareBytes(QByteArray(), "t", "b", &dialog), std::exception);
    EXPECT_TRUE(dialog.proposals.isEmpty());
    const QString path = dir.filePath("out.pdf");
    {
        QFile old(path);
        // Old content to tell an untouched file from a replaced one. The block's end closes the
        // file, so its bytes are written before shareBytes() runs.
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    EXPECT_EQ(ReportsPdfService::shareBytes("%PDF-1.4 x", "t", "Report 1/2: x", &dialog), FileExportResult::cancelled);
    QFile unchanged(path);
    ASSERT_TRUE(unchanged.open(QIODevice::ReadOnly));
    EXPECT_EQ(unchanged.readAll(), "old");
    unchanged.close();
    ASSERT_EQ(dialog.proposals.size(), 1);
    // From "Report 1/2: x" the slash and colon are dropped and the spaces become underscores,
    // giving Report_12_x; what follows the last underscore is left open.
    EXPECT_TRUE(dialog.proposals[0].startsWith("Quillworth_Report_12_x_")) << dialog.proposals[0].toStdString();
    EXPECT_TRUE(dialog.proposals[0].endsWith(".pdf|pdf"));
    dialog.answer = path;
    EXPECT_EQ(ReportsPdfService::shareBytes("%PDF-1.4 new", "t", "b", &dialog), FileExportResult::saved);
    QFile replaced(path);
    ASSERT_TRUE(replaced.open(QIODevice::ReadOnly));
    EXPECT_EQ(replaced.readAll(), "%PDF-1.4 new");
}

}  // namespace
}  // namespace qw
