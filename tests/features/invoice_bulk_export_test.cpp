// The invoices export: the CSV (separator, number form, escaping, empty dates, labels), the
// report lines, and the ZIP read back (month folders, safe names, byte-order mark, PDFs with
// the counter sale's card digits, a failed PDF counted, a cancelled save leaving nothing).
#include "core/app_paths.h"
#include "core/export_text.h"
#include "core/state_error.h"
#include "core/translations.h"
#include "core/zip_archive.h"
#include "features/documents/invoice_pdf.h"
#include "features/documents/local_pdf_cache.h"
#include "features/documents/pdf_fonts.h"
#include "features/invoices/invoice_bulk_export.h"
#include "features/payments/payment_repo.h"
#include "platform/file_export.h"
#include "sync/sync_fixture.h"
#include "ui/date_helpers.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace qw {
namespace {

using synctest::await;

QString en(const char* key) { return translate(QString::fromLatin1(key)); }

// Subtotal and total both get the same amount, with tax and discount left alone, so a test's
// expected sums follow straight from its arguments. The invoice date (4 March) and creation date
// (1 March) share a month; a test that needs another month has to move them itself.
Invoice doc(const char* no, const char* client, double total, const char* type = "invoice",
            const char* status = "sent") {
    Invoice i;
    i.id = QStringLiteral("id-") + QString::fromUtf8(no);
    i.invoiceNo = QString::fromUtf8(no);
    i.clientName = QString::fromUtf8(client);
    i.documentType = QString::fromLatin1(type);
    i.status = QString::fromLatin1(status);
    i.subtotal = total;
    i.total = total;
    i.invoiceDate = Instant::local(2026, 3, 4, 10, 0);
    i.createdAt = Instant::local(2026, 3, 1, 9, 0);
    return i;
}

// Splits at every line feed, including one inside a quoted cell, so a record whose client name
// holds a line break becomes two pieces. Skipping empty parts drops the piece after the final line
// feed.
QStringList csvLines(const QString& csv) { return csv.split(QLatin1Char('\n'), Qt::SkipEmptyParts); }

TEST(InvoiceCsv, SeparatorNumbersEscapingAndEmptyDates) {
    InvoiceSettings comma;
    // The field separator follows from this setting: a decimal comma gives semicolons between
    // cells, a decimal point gives commas. An amount such as 12,50 therefore needs no quotes in
    // either form.
    comma.decimalSeparator = ",";
    comma.decimalPlaces = 2;
    InvoiceSettings point = comma;
    point.decimalSeparator = ".";
    Invoice a = doc("INV-1", "Ada", 12.5);
    a.taxAmount = 2.25;
    // Tax and discount change while the total stays 12.5. The expected row still ends in 12,50,
    // not 12.50 + 2.25 - 1.00 = 13.75, which shows that the export writes the stored total and
    // does not recompute it.
    a.discount = 1;
    a.dueDate = Instant::local(2026, 3, 18, 10, 0);
    // The name starts with an equals sign, which a spreadsheet would run as a formula. The amount
    // -3 starts with a minus sign but must stay a plain number, -3,00, with no apostrophe.
    Invoice b = doc("CN-1", "=HYPERLINK(\"x\")", -3, "credit_note", "paid");
    Invoice c = doc("R-1", "Smith; Jones\nLtd", 0, "receipt", "weird");
    // The creation date is still set, yet the expected date cell is empty: the CSV does not fall
    // back to it.
    c.invoiceDate.reset();

    const QStringList semi = csvLines(buildInvoiceCsv({a, b, c}, comma));
    // Stops the test here if rows are missing, because the checks below index up to semi[2].
    ASSERT_GE(semi.size(), 3);
    EXPECT_EQ(semi[0].split(';').size(), 10);
    EXPECT_EQ(semi[0].split(';').first(), en("invoices.field_invoice_no"));
    EXPECT_EQ(semi[0].split(';').last(), en("invoices.total_amount"));
    EXPECT_EQ(semi[1], "INV-1;" + en("invoices.invoice") + ";Ada;2026-03-04;2026-03-18;" + en("invoices.status_sent") +
                           ";12,50;2,25;1,00;12,50");
    // A formula gets its apostrophe and, holding quotes, is quoted; no due date leaves the cell empty.
    EXPECT_EQ(semi[2], "CN-1;" + en("invoices.credit_note") + ";\"'=HYPERLINK(\"\"x\"\")\";2026-03-04;;" +
                           en("invoices.status_paid") + ";-3,00;0,00;0,00;-3,00");
    // The third record is looked up in the whole text because csvLines would cut it at the line
    // feed in its client name.
    const QString all = buildInvoiceCsv({a, b, c}, comma);
    // The separator and the line feed inside a name are quoted; an unknown status shows as stored.
    EXPECT_TRUE(all.contains("R-1;" + en("invoices.receipt_badge") + ";\"Smith; Jones\nLtd\";;;weird;0,00"));

    const QStringList plain = csvLines(buildInvoiceCsv({a}, point));
    EXPECT_EQ(plain[1], "INV-1," + en("invoices.invoice") + ",Ada,2026-03-04,2026-03-18," + en("invoices.status_sent") +
                            ",12.50,2.25,1.00,12.50");
    // The builder returns text without a byte-order mark; the mark is expected only on the files
    // inside the ZIP.
    EXPECT_FALSE(buildInvoiceCsv({a}, point).startsWith(QStringLiteral("\uFEFF")));
}

// The credit note counts as a record and its negative amount lowers the sums: 100 + 50 - 20 = 130.
// The failure count of 2 is passed in by the caller, not worked out from the documents. The last
// expected entry is empty because the text ends in a line feed.
TEST(InvoiceExportReport, LinesSumsStatusesAndFailures) {
    InvoiceSettings s;
    s.decimalPlaces = 2;
    const Instant now = Instant::local(2026, 3, 9, 14, 30);
    const Invoice a = doc("1", "A", 100, "invoice", "paid");
    const Invoice b = doc("2", "B", 50, "invoice", "sent");
    const Invoice c = doc("3", "C", -20, "credit_note", "paid");
    const QStringList lines = buildInvoiceExportReport({a, b, c}, 2, s, now).split('\n');
    const QStringList expected = {
        "Quillworth: " + en("invoices.export_report"),
        QString(35, '='),
        en("common.date") + ": " + shortDateTimeText(now),
        en("common.total_records") + ": 3",
        en("invoices.credit_note") + ": 1",
        en("invoices.field_subtotal") + ": " + s.formatMoney(130),
        en("invoices.field_tax_amount") + ": " + s.formatMoney(0),
        en("invoices.field_discount") + ": " + s.formatMoney(0),
        en("invoices.total_amount") + ": " + s.formatMoney(130),
        "",
        en("invoices.field_status") + ":",
        "  " + en("invoices.status_paid") + ": 2",
        "  " + en("invoices.status_sent") + ": 1",
        "",
        translateArgs("import_export.export_pdf_failed", {}, {{"count", "2"}}),
        "",
    };
    EXPECT_EQ(lines, expected);
    // The comparison above looks up the same key on both sides, so it would also hold if both gave
    // back the bare key. This makes sure there is a real text.
    EXPECT_NE(en("import_export.export_pdf_failed"), "import_export.export_pdf_failed");
    // An empty export: no statuses, no failure line.
    const QString empty = buildInvoiceExportReport({}, 0, s, now);
    EXPECT_TRUE(empty.contains(en("common.total_records") + ": 0\n"));
    EXPECT_TRUE(empty.endsWith(en("invoices.field_status") + ":\n"));
}

// Stands in for the system's save dialog so that no window opens.
class FixedSaveDialog : public FileSaveDialog {
public:
    // Left empty, it plays a user who cancels; set, it is the path the user chose.
    std::optional<QString> answer;
    // One "title|name|extension" entry for each time the dialog was asked, in call order.
    QStringList asked;
    std::optional<QString> chooseSavePath(const QString& title, const QString& name, const QString& ext) override {
        asked << title + "|" + name + "|" + ext;
        return answer;
    }
};

// Extracts the text by running the external pdftotext program, where "-" sends the result to
// standard output. If the file can't be opened or the program doesn't start, the result is empty.
QString pdfText(const QByteArray& pdf) {
    QTemporaryDir dir;
    QFile f(dir.filePath("d.pdf"));
    if (!f.open(QIODevice::WriteOnly)) return {};
    f.write(pdf);
    // Closing flushes the buffered bytes, so the other process reads the complete file.
    f.close();
    QProcess p;
    p.start("pdftotext", {f.fileName(), "-"});
    p.waitForFinished(20000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

class InvoiceZipTest : public synctest::SyncFixture {
protected:
    void SetUp() override {
        SyncFixture::SetUp();
        // The context only borrows these pointers. The cache and fonts are members declared before
        // it, so they outlive it.
        context.cache = &cache;
        context.fonts = &fonts;
        context.database = db.get();
        context.currentLanguage = "en";
        context.dateFormat = "dd/MM/yyyy";
    }
    // Each call builds a new set, but the callbacks capture the fixture and read its members when
    // they run. A change to the failing number therefore counts for later PDFs, and the set must
    // not outlive the fixture.
    InvoiceZipDeps deps() {
        InvoiceZipDeps d;
        d.settings = [] {
            InvoiceSettings s;
            s.companyName = "Hartley Locks";
            return s;
        };
        d.now = [] { return Instant::local(2026, 4, 9, 12, 0); };
        d.pdf = [this](Json map, InvoiceSettings s) -> QCoro::Task<QByteArray> {
            // An empty failing number also matches a map with a missing or empty invoice number,
            // so test documents need a number unless they are meant to fail.
            if (map.value("invoice_no", std::string()) == failing) throw std::runtime_error("no fonts");
            QCoro::Task<QByteArray> build = InvoicePdf::buildDocument(std::move(map), std::move(s), true, context);
            co_return co_await std::move(build);
        };
        // The map is changed in place through a reference, so the caller must keep it alive until
        // the task finishes. The repository lives in the coroutine's frame for the same span.
        d.cardDetails = [this](Json& map, QString id) -> QCoro::Task<void> {
            FeatureRepo::Deps r;
            r.client = client.get();
            r.database = db.get();
            PaymentRepo payments(r);
            QCoro::Task<void> adding = payments.addCardDetails(map, id);
            co_await std::move(adding);
        };
        return d;
    }
    // Two documents belong to March and two to April. The slash in INV/1 and the colon in "Acme:
    // North" can't stand in file names and are expected as hyphens. Tests use the order, for
    // instance docs[3] for the sale.
    std::vector<Invoice> fourDocuments() {
        Invoice a = doc("INV/1", "Ada Lee", 100);
        Invoice cn = doc("CN-1", "Ada Lee", -20, "credit_note", "paid");
        Invoice noDate = doc("INV-2", "Acme: North", 50);
        noDate.invoiceDate.reset();
        // Without an invoice date this document is expected under 2026/04, the month set here;
        // doc() would have left its creation date in March.
        noDate.createdAt = Instant::local(2026, 4, 2, 9, 0);
        Invoice sale = doc("R-9", "Walk-in", 30, "receipt", "paid");
        // Matches the invoice_id of the payment row below, which is how the card digits reach this
        // document.
        sale.id = "sale";
        sale.invoiceDate = Instant::local(2026, 4, 3, 9, 0);
        for (Invoice* i : {&a, &cn, &noDate, &sale}) i->userId = userId;
        // Tests call this function more than once, so the fixed id 'p1' is replaced instead of
        // failing as a duplicate.
        exec(
            "INSERT OR REPLACE INTO job_payments (id, user_id, job_id, invoice_id, amount, currency, method, card_last4, "
            "card_brand, status) VALUES ('p1', ?, '', 'sale', 30, 'EUR', 'card', '4242', 'visa', 'confirmed')",
            {userId});
        return {a, cn, noDate, sale};
    }

    // Declared before the cache, whose initializer already uses this folder's path.
    QTemporaryDir tmp;
    LocalPdfCache cache{tmp.path() + "/pdfs", [] { return std::optional<QString>(); }};
    PdfFontService fonts;
    InvoicePdfContext context;
    // Invoice number whose PDF is made to throw; empty for none.
    std::string failing;
};

TEST_F(InvoiceZipTest, FourDocumentsOverTwoMonthsReadBack) {
    const QString path = tmp.filePath("out.zip");
    QList<double> progress;
    const int failed = await(writeInvoiceZip(
        path, fourDocuments(), [&](int done, int total) { progress << double(done) / total; }, deps()));
    EXPECT_EQ(failed, 0);
    // Progress is reported once per document, after 1, 2, 3 and 4 of 4. Quarters are exact in
    // binary, so comparing doubles for equality works.
    EXPECT_EQ(progress, (QList<double>{0.25, 0.5, 0.75, 1.0}));
    QStringList names;
    QHash<QString, QByteArray> bytes;
    for (const ZipEntry& e : readZipArchive(path)) {
        names << e.name;
        bytes.insert(e.name, e.bytes);
    }
    const QString title = sanitizeExportFileName(en("menu.invoices"));
    const QString report = sanitizeExportFileName(en("invoices.export_report")) + ".txt";
    // The order in the archive is checked too: one CSV per month, then the PDFs in input order,
    // then the report at the root.
    EXPECT_EQ(names, (QStringList{"2026/03/" + title + "_2026-03.csv", "2026/04/" + title + "_2026-04.csv",
                                  "2026/03/INV-1-Ada Lee.pdf", "2026/03/CN-1-Ada Lee.pdf",
                                  "2026/04/INV-2-Acme- North.pdf", "2026/04/R-9-Walk-in.pdf", report}));
    const QByteArray march = bytes.value("2026/03/" + title + "_2026-03.csv");
    EXPECT_TRUE(march.startsWith("\xEF\xBB\xBF"));
    // Skips the three bytes of the byte-order mark before decoding.
    EXPECT_EQ(csvLines(QString::fromUtf8(march.mid(3))).size(), 3) << "header, the invoice and its credit note";
    for (const QString& name : names)
        if (name.endsWith(".pdf")) {
            EXPECT_TRUE(bytes.value(name).startsWith("%PDF")) << name.toStdString();
        }
    EXPECT_TRUE(pdfText(bytes.value("2026/04/R-9-Walk-in.pdf")).contains("4242")) << "the receipt's card digits";
    EXPECT_FALSE(pdfText(bytes.value("2026/03/INV-1-Ada Lee.pdf")).contains("4242"));
    const QString reportText = QString::fromUtf8(bytes.value(report).mid(3));
    EXPECT_TRUE(bytes.value(report).startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(reportText.contains(en("common.total_records") + ": 4\n"));
    // Takes the text before the placeholder, so a failure line is noticed whatever its count.
    EXPECT_FALSE(reportText.contains(en("import_export.export_pdf_failed").section('{', 0, 0)));
}

TEST_F(InvoiceZipTest, AFailedPdfIsCountedAndACancelledSaveLeavesNothing) {
    failing = "INV-2";
    const QString path = tmp.filePath("out.zip");
    // One failing PDF doesn't stop the export: the archive is still written with the other three,
    // and the count is returned.
    EXPECT_EQ(await(writeInvoiceZip(path, fourDocuments(), {}, deps())), 1);
    QStringList names;
    QString reportText;
    for (const ZipEntry& e : readZipArchive(path)) {
        names << e.name;
        if (e.name.endsWith(".txt")) reportText = QString::fromUtf8(e.bytes);
    }
    EXPECT_EQ(names.filter(".pdf").size(), 3);
    EXPECT_TRUE(reportText.contains(translateArgs("import_export.export_pdf_failed", {}, {{"count", "1"}})));

    FixedSaveDialog dialog;
    FileSaveDialog::setInstance(&dialog);
    failing.clear();
    // Other archives may already lie in the temp folder, so the listing is compared before and
    // after instead of being expected empty.
    const QStringList before = QDir(appTempDir()).entryList({"*.zip"});
    // The dialog has no answer yet, so this run is a cancelled save and must return false.
    EXPECT_FALSE(await(bulkExportInvoices("Quillworth_Invoices_1", fourDocuments(), {}, deps())));
    EXPECT_EQ(QDir(appTempDir()).entryList({"*.zip"}), before) << "no archive is left behind";
    dialog.answer = tmp.filePath("chosen.zip");
    exec("DELETE FROM job_payments");
    EXPECT_TRUE(await(bulkExportInvoices("Quillworth_Invoices_1", fourDocuments(), {}, deps())));
    // Two CSVs, four PDFs and the report make seven.
    EXPECT_EQ(readZipArchive(tmp.filePath("chosen.zip")).size(), 7);
    EXPECT_EQ(dialog.asked.first(), en("common.save_export") + "|Quillworth_Invoices_1.zip|zip");
    // The registered dialog is a local of this test, so the pointer is cleared before it goes out
    // of scope.
    FileSaveDialog::setInstance(nullptr);
    EXPECT_EQ(invoiceExportBaseName(5), "Quillworth_" + QString(en("menu.invoices")).replace(' ', '_') + "_5");
}

// A counter document's map gains its card payment's digits, any other document's stays its own
// column map; an archive that cannot be written fails the export as a state error.
TEST_F(InvoiceZipTest, CounterDocumentsCarryTheirCardAndAnUnwritableArchiveFails) {
    // Called first because it also stores the card payment that the lookups below need.
    const std::vector<Invoice> docs = fourDocuments();
    Invoice counterInvoice = doc("INV-9", "Walk-in", 30);
    counterInvoice.id = "sale";
    // With this marker an ordinary invoice counts as a counter sale, so the card digits don't
    // depend on the receipt type alone. It shares the id "sale" and so finds the same payment.
    counterInvoice.internalNotes = "__pos__";
    const struct {
        Invoice document;
        bool card;
    } cases[] = {{docs[3], true}, {counterInvoice, true}, {docs[0], false}, {docs[1], false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.document.invoiceNo.toStdString());
        const Json map = await(documentMapForExport(c.document, deps()));
        EXPECT_EQ(map.value("invoice_no", std::string()), c.document.invoiceNo.toStdString());
        // A missing key reads as an empty string here; the full comparison below also rules out a
        // key that is present but empty.
        EXPECT_EQ(map.value("card_last4", std::string()), c.card ? "4242" : "");
        if (!c.card) {
            EXPECT_EQ(map, c.document.toMap());
        }
    }

    // The parent folders are never created, so the archive can't be opened for writing.
    const QString path = tmp.filePath("missing/folder/out.zip");
    try {
        await(writeInvoiceZip(path, docs, {}, deps()));
        // Reached only if nothing was thrown. An exception of another type passes the handler and
        // fails the test as well.
        ADD_FAILURE() << "an archive that cannot be written must fail";
    } catch (const StateError& e) {
        EXPECT_EQ(e.toString(), translate("import_export.export_failed"));
    }
    EXPECT_FALSE(QFile::exists(path));
}

}  // namespace
}  // namespace qw
