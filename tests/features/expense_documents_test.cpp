// The expense report PDF read back with pdftotext and pdfinfo (pages, the header and footer of
// each, the rows), the reading of attachments with its folder and size limits, and the ZIP
// export listed and read back (paths, byte-order marks, CSV lines and their cells as a
// spreadsheet splits them, what is left out).
#include "core/app_paths.h"
#include "core/export_text.h"
#include "core/log.h"
#include "core/translations.h"
#include "core/zip_archive.h"
#include "features/documents/pdf_fonts.h"
#include "features/expenses/expense_pdf.h"
#include "features/expenses/expense_zip_export.h"
#include "features/import_export/csv_text.h"
#include "platform/file_export.h"
#include "platform/local_attachment_cache.h"
#include "platform/raw_http_server.h"
#include "settings/settings_service.h"
#include "support/await_task.h"
#include "support/photo_bytes.h"
#include "support/qt_print.h"
#include "support/sample_pdf.h"
#include "sync/sync_fixture.h"
#include "ui/ui_assets.h"

#include <QCoroTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

namespace qw {
namespace {

using synctest::await;

// Expected labels are looked up by key at run time, so rewording a translation does not break the
// checks. The name sets no language: the text comes back in whatever language translate currently
// gives.
QString en(const char* key) { return translate(QString::fromLatin1(key)); }

// pdftotext or pdfinfo over the bytes.
QString popplerRead(const char* tool, const QByteArray& pdf, const QStringList& extra = {}) {
    // The folder lives only for this call and is removed on return, so the output has to be read
    // from the process before the function ends.
    QTemporaryDir dir;
    const QString path = dir.path() + "/r.pdf";
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(pdf);
    // Closing flushes QFile's buffer to disk. The tool is a separate process, and without this it
    // could open a file that is still short or empty.
    f.close();
    QProcess p;
    QStringList args = extra;
    args << path;
    // Without an output name pdftotext writes a .txt file beside its input; "-" sends the text to
    // standard output, which is what gets read back. The other tools print there anyway, and the
    // dash must come after the input path.
    if (QString::fromLatin1(tool) == "pdftotext") args << "-";
    p.start(QString::fromLatin1(tool), args);
    // Waits up to 30 seconds. A tool that cannot be started leaves the output empty, which
    // pageCount turns into -1 and pageTexts into an empty list.
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}
int pageCount(const QByteArray& pdf) {
    // "Pages:" is six characters, so mid(6) leaves the padded number: "Pages:          5" gives 5.
    for (const QString& line : popplerRead("pdfinfo", pdf).split('\n'))
        if (line.startsWith("Pages:")) return line.mid(6).trimmed().toInt();
    // No page count is ever negative, so a PDF that pdfinfo cannot read fails every comparison
    // with an expected number.
    return -1;
}
// pdftotext ends each page with a form feed, so a three-page file splits into four pieces, the
// last one empty. Only that last piece is dropped: a blank page in the middle keeps its place, and
// index i stays page i + 1.
QStringList pageTexts(const QByteArray& pdf) {
    QStringList pages = popplerRead("pdftotext", pdf, {"-layout"}).split(QChar('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) pages.removeLast();
    return pages;
}

// One flat colour is enough, because the tests tell photos apart by their pixel size and not by
// their content.
QByteArray jpeg(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(0xff3060a0);
    return test::encodeImage(image, "JPEG");
}

// The starting expense that the tests copy and then change: unpaid, not recurring, without
// attachments. It has an id, so tests that want nothing taken from the attachment cache clear it
// first.
Expense fuel() {
    Expense e;
    e.id = "e1";
    e.title = "Diesel van";
    e.amount = 80;
    e.category = "expenses.cat_fuel";
    e.vendor = "Shell";
    e.date = Instant::local(2025, 3, 3, 9, 30);
    // Both dates are equal here; a test that resets the date gets its folder from createdAt
    // instead.
    e.createdAt = *e.date;
    return e;
}

class ExpensePdfTest : public ::testing::Test {
protected:
    // Fills by hand what the layout needs, so a test can draw a report without downloads. Logo,
    // photos, PDF files and fallback fonts stay empty unless the test adds them, and the fixed
    // render time keeps the output independent of the clock.
    ExpensePdfInputs inputs(Expense e) {
        ExpensePdfInputs in;
        in.expense = std::move(e);
        in.settings = SettingsService::instance().invoiceSettings();
        PdfFontService& fonts = PdfFontService::instance();
        in.fonts.regular = await(fonts.assetFont("assets/fonts/NotoSans-Regular.ttf"));
        in.fonts.bold = await(fonts.assetFont("assets/fonts/NotoSans-Bold.ttf"));
        in.renderedAt = Instant::local(2025, 3, 10, 14, 45);
        return in;
    }
};

TEST_F(ExpensePdfTest, WhatTheReportShowsForWhatTheExpenseHas) {
    // One change to the plain fuel expense, with the texts that must then appear in the PDF and
    // those that must not. The absent list matters as much as the shown one: it proves that
    // optional sections are left out rather than printed empty.
    struct Case {
        const char* name;
        std::function<void(ExpensePdfInputs&)> change;
        QStringList shown;
        QStringList absent;
    };
    const Case cases[] = {
        {"a plain expense: header, details and footer only",
         [](ExpensePdfInputs&) {},
         {"Quillworth", en("expenses.expense_report"), "Diesel van", en("common_actions.details"),
          en("expenses.field_amount"), "Shell", en("expenses.payment_status"), en("expenses.unpaid"),
          en("common.page") + " 1", en("invoice_doc.generated_with")},
         {en("expenses.tax_advantage"), en("expenses.field_frequency"), en("common_actions.description"),
          en("expenses.attached_pdfs")}},
        {"recurring without a frequency has no frequency row",
         [](ExpensePdfInputs& in) { in.expense.isRecurring = true; },
         {en("expenses.field_recurring")},
         {en("expenses.field_frequency")}},
        {"recurring monthly, paid, tax deductible, with a description",
         [](ExpensePdfInputs& in) {
             // Unlike the case before, the frequency is set as well, so its row appears with the
             // translated name.
             in.expense.isRecurring = true;
             in.expense.recurringFrequency = "monthly";
             in.expense.isPaid = true;
             in.expense.isTaxDeductible = true;
             in.expense.taxDeductiblePercentage = 19;
             // The 19 % contained in 80 is 80 × 19 / 119 = 12.77. The test supplies the result
             // itself, so this checks how the amount is shown and not how it is worked out.
             in.expense.taxDeductibleAmount = 12.77;
             in.expense.description = "Full tank before the Munich job";
         },
         {en("expenses.frequency_monthly"), en("expenses.paid"), en("expenses.tax_advantage"),
          SettingsService::instance().invoiceSettings().formatMoney(12.77), "Full tank before the Munich job"},
         {}},
        {"two PDFs that could not be read: their lines",
         [](ExpensePdfInputs& in) {
             // Two addresses with pdfFiles left empty are how the layout learns that neither file
             // could be read. It then prints one numbered line for each address.
             in.expense.pdfUrls = {"https://x/a.pdf", "https://x/b.pdf"};
         },
         {en("expenses.attached_pdfs") + " (2)", "PDF 1", "PDF 2"},
         {}},
        {"a category without a translation shows as the lookup gives it",
         [](ExpensePdfInputs& in) { in.expense.category = "expenses.cat_nonesuch"; },
         {translate("expenses.cat_nonesuch")},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, so that one case's change cannot leak into the next.
        ExpensePdfInputs in = inputs(fuel());
        c.change(in);
        const QByteArray pdf = ExpensePdf::layoutForTest(in);
        // Asserted before the texts are compared: an unreadable PDF gives -1 here and ends the
        // test at once, instead of failing on every text in turn.
        ASSERT_EQ(pageCount(pdf), 1);
        const QString text = popplerRead("pdftotext", pdf);
        for (const QString& s : c.shown) EXPECT_TRUE(text.contains(s)) << s.toStdString();
        for (const QString& s : c.absent) EXPECT_FALSE(text.contains(s)) << s.toStdString();
    }
}

// The header names the category; an own name for "other" is left to its row in the table.
TEST_F(ExpensePdfTest, TheHeaderShowsTheCategoryAndTheTableTheOwnName) {
    ExpensePdfInputs in = inputs(fuel());
    in.expense.category = "expenses.cat_other";
    in.expense.customCategory = "Parking";
    const QString text = popplerRead("pdftotext", ExpensePdf::layoutForTest(in));
    // The label of the details table is the border: text before its first occurrence counts as the
    // header, text from there on as the table.
    const qsizetype table = text.indexOf(en("common_actions.details"));
    // Zero is refused along with -1 (not found), because an empty header would pass the check that
    // "Parking" is absent without proving anything.
    ASSERT_GT(table, 0);
    const QString header = text.left(table);
    EXPECT_TRUE(header.contains(en("expenses.cat_other"))) << header.toStdString();
    EXPECT_FALSE(header.contains("Parking")) << header.toStdString();
    EXPECT_TRUE(text.mid(table).contains("Parking"));
}

TEST_F(ExpensePdfTest, PhotosAndAttachedPagesFlowOverPagesEachWithItsHeaderAndNumber) {
    ExpensePdfInputs in = inputs(fuel());
    // Four entries, of which the second cannot be decoded. The report has to skip it and still
    // draw the two after it.
    in.photos = {jpeg(400, 300), "not an image", jpeg(300, 400), jpeg(50, 50)};
    in.expense.pdfUrls = {"https://x/a.pdf"};
    // One attached file with two pages, so that the count of files and the count of pages can be
    // told apart below.
    in.pdfFiles = {test::samplePdf(2)};
    const QByteArray pdf = ExpensePdf::layoutForTest(in);
    // The details and the first photo, then one 380 pt photo or 620 pt attached page to a page.
    const int pages = pageCount(pdf);
    // One page for the details and the first photo, two for the other readable photos and two for
    // the attached pages: 1 + 2 + 2 = 5.
    EXPECT_EQ(pages, 5);
    const QStringList texts = pageTexts(pdf);
    // An assertion, since the loop below indexes texts by page number and would run past the end
    // of a shorter list.
    ASSERT_EQ(texts.size(), pages);
    for (int i = 0; i < pages; ++i) {
        EXPECT_TRUE(texts[i].contains("Diesel van")) << "the header on page " << i + 1;
        EXPECT_TRUE(texts[i].contains(en("common.page") + " " + QString::number(i + 1))) << i + 1;
    }
    EXPECT_TRUE(texts[0].contains(en("expenses.attached_photos") + " (3)")) << "the unreadable one is not counted";
    // The number counts attached files, not their pages: the file has two pages but the heading
    // says (1).
    EXPECT_TRUE(popplerRead("pdftotext", pdf).contains(en("expenses.attached_pdfs") + " (1)"));
    EXPECT_FALSE(popplerRead("pdftotext", pdf).contains("PDF 1")) << "pages were drawn, so no lines";
    // pdfinfo prints the document's metadata, so this checks the title stored in the PDF and not
    // text drawn on a page.
    EXPECT_TRUE(popplerRead("pdfinfo", pdf).contains(en("expenses.expense_details") + ": Diesel van"));
}

// The sizes of the images embedded in a PDF (pdfimages -list), as "width x height".
QStringList embeddedImageSizes(const QByteArray& pdf) {
    QStringList out;
    const QStringList lines = popplerRead("pdfimages", pdf, {"-list"}).split('\n', Qt::SkipEmptyParts);
    // pdfimages prints two heading lines before its rows, so reading starts at index 2.
    for (qsizetype i = 2; i < lines.size(); ++i) {
        const QStringList f = lines[i].split(' ', Qt::SkipEmptyParts);
        // The columns are page, number, type, width, height, which puts the size in fields 3 and
        // 4. Shorter lines are skipped so that the indexing stays within the list.
        if (f.size() > 4) out << f[3] + " x " + f[4];
    }
    return out;
}

// Reports built one after another each carry the logo (read once and kept), and take their
// attachments from the context's fetch when it has one, never from its sources.
TEST_F(ExpensePdfTest, EachBuiltReportCarriesTheLogoAndReadsThroughTheGivenFetch) {
    const QImage logo(uiAssetPath("auth_logo.png"));
    ASSERT_FALSE(logo.isNull());
    // The logo is recognised in the PDF by its pixel size, read here from the same asset, so
    // replacing the picture needs no change to the test.
    const QString logoSize = QStringLiteral("%1 x %2").arg(logo.width()).arg(logo.height());
    Expense e = fuel();
    e.id.clear();  // no cached copy
    e.imageUrls = {"https://cdn.test/a.jpg"};
    QStringList fetched;
    int sourced = 0;
    ExpensePdfContext context;
    // The two ways to an attachment return photos of different sizes, 120 x 90 here and 60 x 40
    // from the sources, so the images in the PDF show which one was used.
    context.fetch = [&](QString address) -> QCoro::Task<QByteArray> {
        fetched << address;
        co_return jpeg(120, 90);
    };
    context.sources.get = [&](QString, std::chrono::milliseconds) -> QCoro::Task<HttpGetResult> {
        ++sourced;
        co_return HttpGetResult{200, jpeg(60, 40)};
    };
    context.now = [] { return Instant::local(2025, 3, 10, 14, 45); };
    // The second round is the one that uses the logo kept from the first; a logo handed over or
    // lost after one report would show up only there.
    for (int round = 1; round <= 2; ++round) {
        const QStringList sizes = embeddedImageSizes(await(ExpensePdf::build(e, context)));
        EXPECT_TRUE(sizes.contains(logoSize)) << round << ": " << sizes.join(", ").toStdString();
        EXPECT_TRUE(sizes.contains("120 x 90")) << round << ": " << sizes.join(", ").toStdString();
    }
    // Two entries for two builds: a report asks once for its photo, and nothing fetched for the
    // first is reused for the second.
    EXPECT_EQ(fetched, (QStringList{"https://cdn.test/a.jpg", "https://cdn.test/a.jpg"}));
    EXPECT_EQ(sourced, 0);
}

// An attached file that downloads but is no PDF is named in the log and listed as a line;
// a real one adds its pages and no line.
TEST_F(ExpensePdfTest, AnAttachedFileThatIsNoPdfIsLoggedAndListed) {
    QTemporaryDir cacheDir;
    LocalAttachmentCache cache(cacheDir.path());
    struct Case {
        const char* name;
        QByteArray body;
        bool logged;
    };
    const Case cases[] = {{"not a PDF", "<html>gone</html>", true}, {"a PDF", test::samplePdf(1), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Expense e = fuel();
        e.id.clear();  // no cached copy
        e.pdfUrls = {"https://cdn.test/r.pdf"};
        ExpensePdfContext context;
        // No fetch is set on this context, so the attachment is read through the sources: this
        // cache and the getter below.
        context.sources.cache = &cache;
        context.sources.get = [&](QString, std::chrono::milliseconds) -> QCoro::Task<HttpGetResult> {
            co_return HttpGetResult{200, c.body};
        };
        context.now = [] { return Instant::local(2025, 3, 10, 14, 45); };
        // The ring holds lines from earlier work. Without clearing it, the failure logged by the
        // first case would still be found in the second, which expects none.
        log::clearRing();
        const QByteArray pdf = await(ExpensePdf::build(e, context));
        // The reason after the colon is left open; only the address and the kind of failure are
        // fixed.
        const QString prefix = QStringLiteral("[ExpensePdf] attached PDF raster failed for https://cdn.test/r.pdf: ");
        const QStringList lines = log::recentLines();
        EXPECT_EQ(std::any_of(lines.begin(), lines.end(), [&](const QString& l) { return l.startsWith(prefix); }),
                  c.logged)
            << lines.join('\n').toStdString();
        // The line "PDF 1" and the log entry go together: both appear for the file that is no PDF,
        // and neither for the real one.
        EXPECT_EQ(popplerRead("pdftotext", pdf).contains("PDF 1"), c.logged);
    }
}

// ---- attachments ----

class FixedGetter {
public:
    int status = 200;
    QByteArray body;
    // Every address requested, in order; an empty list proves that no download was tried.
    QStringList asked;
    // The returned function holds a pointer to this object, so the object must outlive every use
    // of it. Status and body are read when a request arrives, which lets a test change them
    // between requests without making a new getter.
    HttpGetter getter() {
        return [this](QString url, std::chrono::milliseconds) -> QCoro::Task<HttpGetResult> {
            asked << url;
            co_return HttpGetResult{status, body};
        };
    }
};

TEST(ExpenseAttachments, OnlyTheProgramsOwnFilesAndDownloadsUpTo25MiB) {
    QTemporaryDir own, elsewhere, cacheDir;
    // Makes a file of the wanted size with resize, without building 25 MiB of content in memory,
    // and returns the path so that it can initialise a constant.
    const auto write = [](const QString& path, qint64 size) {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.resize(size);
        return path;
    };
    const QString inside = write(own.path() + "/queued.jpg", 100);
    const QString big = write(own.path() + "/big.jpg", ExpenseExportLimits::maxAttachmentBytes + 1);
    // The file really exists, so its refusal comes from where it lies and not from its being
    // missing.
    const QString outside = write(elsewhere.path() + "/secret.txt", 10);
    // The folder has to exist for the "way out" case: the path goes down into sub and then up
    // twice. With temporary folders /tmp/A and /tmp/B, /tmp/A/sub/../../B/secret.txt is
    // /tmp/B/secret.txt.
    QDir(own.path()).mkpath("sub");
    LocalAttachmentCache cache(cacheDir.path());
    FixedGetter get;
    // In order: the cache, the way to download, and the one folder from which local files may be
    // read.
    AttachmentSources sources{&cache, get.getter(), own.path()};
    struct Case {
        const char* name;
        QString address;
        int status;
        qint64 bodySize;
        std::optional<QString> error;  // the start of the failure text; none: read
    };
    // Status and body size matter only to the https cases. The limit is 25 × 1024 × 1024 =
    // 26214400 bytes and is itself allowed; 26214401 is the first size refused, for local files
    // and downloads alike.
    const Case cases[] = {
        {"a queued upload's copy", inside, 200, 0, {}},
        {"the same as a file URL", "file://" + inside, 200, 0, {}},
        {"a pulled row naming a file elsewhere", outside, 200, 0, "Not a file of this program: "},
        {"a system file", "/etc/passwd", 200, 0, "Not a file of this program: "},
        {"a way out of the folder", own.path() + "/sub/../../" + QFileInfo(elsewhere.path()).fileName() + "/secret.txt",
         200, 0, "Not a file of this program: "},
        {"an own file too large", big, 200, 0, "Attachment too large: 26214401 bytes"},
        {"a download of exactly 25 MiB", "https://cdn.test/a.jpg", 200, 26214400, {}},
        {"one byte more", "https://cdn.test/b.jpg", 200, 26214401, "Attachment too large: 26214401 bytes"},
        {"a refused download", "https://cdn.test/c.jpg", 404, 3, "Download failed: 404"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        get.status = c.status;
        get.body = QByteArray(int(c.bodySize), 'x');
        // Both outcomes are checked against the case: a normal return is right only when no error
        // is expected, and an exception only when one is. Texts are compared by their start,
        // because the refused path follows the fixed part.
        try {
            const QByteArray bytes = await(downloadExportAttachment(c.address, sources));
            EXPECT_FALSE(c.error) << "read " << bytes.size() << " bytes";
        } catch (const std::exception& e) {
            ASSERT_TRUE(c.error) << e.what();
            EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(*c.error)) << e.what();
        }
    }
    // A cached copy is read instead of downloading.
    get.asked.clear();
    cache.store("https://cdn.test/cached.jpg", "cached bytes");
    // The getter still holds the 404 of the last case, so an attempt to download would throw here
    // instead of returning the cached bytes.
    EXPECT_EQ(await(downloadExportAttachment("https://cdn.test/cached.jpg", sources)), QByteArray("cached bytes"));
    EXPECT_TRUE(get.asked.isEmpty());
}

// Downloads a server makes larger than the limit: refused once the announced length or the
// bytes pass it, not read to their end (the answers below never end).
TEST(ExpenseAttachments, ADownloadPastTheLimitIsRefusedWithoutWaitingForItsEnd) {
    const qint64 limit = ExpenseExportLimits::maxAttachmentBytes;
    QByteArray chunks;
    // The loop includes the limit itself, so it makes 26 chunks of 1 MiB, 27262976 bytes, one
    // chunk more than is allowed. Each is led by its size in hexadecimal, 100000, and the closing
    // zero-size chunk is left off, so the body has no end.
    for (qint64 at = 0; at <= limit; at += 1024 * 1024)
        chunks += QByteArray::number(1024 * 1024, 16) + "\r\n" + QByteArray(1024 * 1024, 'x') + "\r\n";
    // The announced length gives an exact number for the message before any body arrives. With
    // chunks the number depends on how much has come in when the limit is passed, so only the
    // start of the text is compared.
    struct Case {
        const char* name;
        QByteArray head;
        QByteArray body;
        QString error;
    } const cases[] = {
        {"announced",
         "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(limit + 1) + "\r\n",
         {},
         "Attachment too large: 26214401 bytes"},
        {"chunks past the limit", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n", chunks,
         "Attachment too large: "},
    };
    QTemporaryDir own, cacheDir;
    LocalAttachmentCache cache(cacheDir.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::RawHttpServer raw([&c](QTcpSocket& s) { testing::RawHttpServer::send(s, c.head, c.body, false); });
        // The getter is left empty, so the request goes over a real connection to the server
        // started above; a fixed getter could not show whether a transfer is cut short.
        const AttachmentSources sources{&cache, {}, own.path()};
        try {
            await(downloadExportAttachment(raw.url("/receipt.jpg"), sources));
            // Reaching this line means that the download returned normally, which is wrong for
            // both cases.
            ADD_FAILURE() << "taken";
        } catch (const std::exception& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(c.error)) << e.what();
        }
    }
}

// ---- the ZIP ----

TEST(ExpenseZipPlan, FoldersAndNames) {
    Expense rent = fuel();
    rent.title = "Rent";
    // Without a vendor the name ends after the title, with no trailing hyphen.
    rent.vendor.clear();
    Expense slash = fuel();
    // The slash and the colon both become hyphens, giving "Keys 1-2- blanks". A slash kept as it
    // is would open another folder level in the archive.
    slash.title = "Keys 1/2: blanks";
    Expense undated = fuel();
    undated.title = "Parking";
    undated.date.reset();
    // With no date the folder comes from createdAt, by its local day. At 23:00 on the last day of
    // the year a date taken in UTC would already be 2025-01-01 in a zone behind UTC.
    undated.createdAt = Instant::local(2024, 12, 31, 23, 0);
    // The three equal expenses stand at positions 0, 1 and 4. They are numbered in order of
    // appearance although others lie between them: no suffix, then -2, then -3.
    const QList<ExpenseExportPlace> places = planExpenseExport({rent, rent, slash, undated, rent});
    const QStringList folders = {places[0].folder, places[1].folder, places[2].folder, places[3].folder,
                                 places[4].folder};
    EXPECT_EQ(folders, (QStringList{"2025/03/2025-03-03-Rent", "2025/03/2025-03-03-Rent-2",
                                    "2025/03/2025-03-03-Keys 1-2- blanks-Shell", "2024/12/2024-12-31-Parking-Shell",
                                    "2025/03/2025-03-03-Rent-3"}));
    EXPECT_EQ(places[1].base, "2025-03-03-Rent") << "files keep the base name inside a numbered folder";
}

struct ZipEntries {
    // Names in the archive's own order, which the hash beside it does not keep. An entry written
    // twice would appear twice here, while the hash would hold only its last bytes.
    QStringList names;
    QHash<QString, QByteArray> bytes;
};
ZipEntries readZip(const QString& path) {
    ZipEntries out;
    for (const ZipEntry& e : readZipArchive(path)) {
        out.names << e.name;
        out.bytes.insert(e.name, e.bytes);
    }
    return out;
}

// The parts of a written PDF that differ from one writing to the next (when it was written,
// its id) made equal, so two drawings of one report compare byte for byte.
QByteArray withoutStamps(const QByteArray& pdf) {
    // Latin-1 maps each byte to one character and back, so the binary parts of the PDF come
    // through the text replacements unchanged.
    QString text = QString::fromLatin1(pdf);
    // Dates in the PDF's own form, such as D:20250310144500+01'00', cut up to the closing
    // parenthesis together with the time zone.
    text.replace(QRegularExpression("D:\\d{14}[^)]*"), "D:");
    // The same moments in the XML metadata, written as 2025-03-10T14:45:00 and ended by a tag or a
    // quote.
    text.replace(QRegularExpression("\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d[^<\"]*"), "T");
    text.replace(QRegularExpression("uuid:[0-9a-fA-F-]{36}"), "uuid:");
    // The file identifier in the trailer, written as 32 hexadecimal digits between angle brackets.
    text.replace(QRegularExpression("<[0-9a-fA-F]{32}>"), "<>");
    return text.toLatin1();
}

// What ExpensePdf::build gathers for `e`, here on the test thread: its fonts, the logo, the
// settings, the clock and the attachments `files` holds.
ExpensePdfInputs gatheredHere(const Expense& e, const QHash<QString, QByteArray>& files) {
    ExpensePdfInputs in;
    in.expense = e;
    in.settings = SettingsService::instance().invoiceSettings();
    PdfFontService& fonts = PdfFontService::instance();
    in.fonts.regular = await(fonts.assetFont("assets/fonts/NotoSans-Regular.ttf"));
    in.fonts.bold = await(fonts.assetFont("assets/fonts/NotoSans-Bold.ttf"));
    in.fonts.fallbacks = await(fonts.fallbackFonts());
    // Needs at least two entries in the list. The fallback fonts must match those the normal build
    // passes on, or the byte comparison in the next test would fail over fonts instead of threads.
    in.fonts.fallbacks.erase(in.fonts.fallbacks.begin(), in.fonts.fallbacks.begin() + 2);
    in.logo = uiAssetImage("auth_logo.png");
    // Read from the shared clock and not fixed here, so the caller has to pin the clock for two
    // reports to carry the same time.
    in.renderedAt = Clock::now();
    // An address missing from the files gives empty bytes and is skipped. Bytes that are no image
    // are passed on all the same, and the layout has to deal with them.
    for (const QString& a : e.imageUrls)
        if (!files.value(a).isEmpty()) in.photos << files.value(a);
    // Only bytes that begin as a PDF go to the layout. The address of any other file stays in the
    // expense, so the report can still list it.
    for (const QString& a : e.pdfUrls)
        if (files.value(a).startsWith("%PDF")) in.pdfFiles << files.value(a);
    return in;
}

// The archive whose reports are drawn on worker threads, several at once, holds the same
// entries in the same order with the same bytes as the one whose reports are drawn here one
// after another; another thread's drawing changes nothing of a report.
TEST_F(ExpensePdfTest, TheArchiveIsTheSameWithTheReportsDrawnOnWorkersOrHere) {
    // Neither archive is given a clock of its own, and gatheredHere reads Clock::now. Without a
    // fixed time the two could be stamped with different minutes and the comparison would fail.
    Clock::setNowForTesting(Instant::local(2025, 3, 10, 14, 45));
    const QHash<QString, QByteArray> files{
        {"https://cdn.test/wide.jpg", jpeg(400, 300)},     {"https://cdn.test/tall.jpg", jpeg(300, 400)},
        {"https://cdn.test/small.jpg", jpeg(50, 50)},      {"https://cdn.test/junk.jpg", "not an image"},
        {"https://cdn.test/two.pdf", test::samplePdf(2)},  {"https://cdn.test/one.pdf", test::samplePdf(1, 3)},
        {"https://cdn.test/page.pdf", "<html>gone</html>"}};
    struct Case {
        const char* name;
        std::function<void(Expense&)> change;
    };
    const Case cases[] = {
        {"plain", [](Expense&) {}},
        {"recurring monthly, paid, tax deductible, described",
         [](Expense& e) {
             e.isRecurring = true;
             e.recurringFrequency = "monthly";
             e.isPaid = true;
             e.isTaxDeductible = true;
             e.taxDeductiblePercentage = 19;
             e.taxDeductibleAmount = 12.77;
             e.description = "Full tank before the Munich job";
         }},
        {"photos, one unreadable",
         [](Expense& e) {
             e.imageUrls = {"https://cdn.test/wide.jpg", "https://cdn.test/junk.jpg", "https://cdn.test/tall.jpg"};
         }},
        {"attached PDFs and a file that is none",
         [](Expense& e) {
             e.pdfUrls = {"https://cdn.test/two.pdf", "https://cdn.test/page.pdf"};
         }},
        {"an own category, no date, a description over pages",
         [](Expense& e) {
             e.category = "expenses.cat_other";
             e.customCategory = "Parking";
             e.date.reset();
             // 120 lines do not fit on one page, so this case also compares how text is broken
             // across pages.
             e.description = QString("Line of a long note.\n").repeated(120);
         }},
        {"an untranslated category, a photo and a page",
         [](Expense& e) {
             e.category = "expenses.cat_nonesuch";
             e.imageUrls = {"https://cdn.test/small.jpg"};
             e.pdfUrls = {"https://cdn.test/one.pdf"};
         }},
    };
    std::vector<Expense> expenses;
    // Six cases in three rounds make 18 expenses, enough for several reports to be under way at
    // once.
    for (int round = 0; round < 3; ++round)
        for (const Case& c : cases) {
            Expense e = fuel();
            e.id.clear();  // no cached copy
            e.title = QStringLiteral("%1 %2").arg(c.name).arg(round);
            // Each expense gets its own amount, 10.5, 21 and so on up to 189, as well as its own
            // title, so content mixed up between two reports changes their bytes.
            e.amount = 10.5 * (int(expenses.size()) + 1);
            c.change(e);
            expenses.push_back(e);
        }
    ExpenseZipDeps deps;
    deps.download = [&files](QString address) -> QCoro::Task<QByteArray> {
        // Answered later, out of order, so reports of several expenses are drawn at once.
        co_await QCoro::sleepFor(std::chrono::milliseconds(qHash(address) % 5));
        co_return files.value(address);
    };
    QTemporaryDir dir;
    // No pdf function is set yet, so this archive uses the export's own way of building reports.
    // It must be written before deps.pdf is replaced below.
    await(writeExpenseZip(dir.path() + "/workers.zip", expenses, {}, deps));
    deps.pdf = [&files](Expense e, ExpensePdfContext) -> QCoro::Task<QByteArray> {
        co_return ExpensePdf::layoutForTest(gatheredHere(e, files));
    };
    await(writeExpenseZip(dir.path() + "/here.zip", expenses, {}, deps));
    // The fixed clock is shared by the whole process, so it is given back once both archives are
    // written.
    Clock::setNowForTesting(std::nullopt);

    const ZipEntries workers = readZip(dir.path() + "/workers.zip");
    const ZipEntries here = readZip(dir.path() + "/here.zip");
    // The entries are compared by name below, so the two lists have to match first, order
    // included.
    ASSERT_EQ(workers.names, here.names);
    // 18 reports plus two.pdf and one.pdf once in each of three rounds: 18 + 6 = 24. The HTML file
    // attached under a .pdf name is not counted, since its bytes do not begin with %PDF.
    ASSERT_EQ(std::count_if(
                  here.names.begin(), here.names.end(),
                  [&here](const QString& n) { return n.endsWith(".pdf") && here.bytes.value(n).startsWith("%PDF"); }),
              qsizetype(expenses.size()) + 6)
        << "a report to each expense and the attached PDFs";
    for (const QString& name : here.names) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray expected = here.bytes.value(name);
        // Looking up a missing name gives empty bytes, and two empty values would compare as
        // equal.
        EXPECT_FALSE(expected.isEmpty());
        EXPECT_EQ(withoutStamps(workers.bytes.value(name)), withoutStamps(expected));
    }
}

TEST(ExpenseZip, TheArchiveReadBack) {
    QTemporaryDir dir, own;
    InvoiceSettings settings;
    // With a decimal comma the table separates its cells by semicolons, so 80,00 stays one cell
    // without quotes.
    settings.decimalSeparator = ",";
    settings.decimalPlaces = 2;
    Expense a = fuel();
    // Two photos that can be read and one over the size limit, which must be left out without
    // holding up the rest.
    a.imageUrls = {"https://cdn.test/a.jpg", "https://cdn.test/b.png", "https://cdn.test/huge.jpg"};
    a.pdfUrls = {"https://cdn.test/invoice.pdf"};
    Expense b = fuel();
    b.id = "e2";
    b.title = "Rent";
    b.vendor.clear();
    b.amount = 950.5;
    b.date = Instant::local(2025, 2, 1, 8, 0);
    // Both attachments of this expense name local files outside the permitted folder, so the
    // archive holds its report and nothing else for it.
    b.imageUrls = {"/etc/passwd"};
    b.pdfUrls = {"file:///home/someone/taxes.pdf"};
    std::vector<std::pair<int, int>> progress;
    ExpenseZipDeps deps;
    // A short text in place of a drawn report: this test is about the archive's entries, not the
    // layout.
    deps.pdf = [](Expense e, ExpensePdfContext) -> QCoro::Task<QByteArray> {
        co_return ("%PDF report of " + e.title).toUtf8();
    };
    FixedGetter get;
    get.body = "image";
    deps.download = [&](QString address) -> QCoro::Task<QByteArray> {
        FixedGetter* g = &get;
        if (address.contains("huge"))
            g->body = QByteArray(ExpenseExportLimits::maxAttachmentBytes + 1, 'x');
        else
            g->body = address.toUtf8();
        // Size and folder are checked by the real reading function, with an empty temporary folder
        // as the only permitted place. The sources are a local of the coroutine and so stay alive
        // until the awaited read is done.
        AttachmentSources sources{nullptr, g->getter(), own.path()};
        QCoro::Task<QByteArray> read = downloadExportAttachment(address, sources);
        co_return co_await std::move(read);
    };
    deps.settings = [settings] { return settings; };
    deps.now = [] { return Instant::local(2025, 3, 10, 14, 45); };
    // Has to exist before the export starts, because the failures are logged while it runs.
    synctest::LogCapture log;
    const QString path = dir.path() + "/out.zip";
    await(writeExpenseZip(
        path, {a, b},
        [&](int done, int total) {
            progress.push_back({done, total});
        },
        deps));

    const ZipEntries zip = readZip(path);
    const QString list = en("menu.expenses");
    const QString report = sanitizeExportFileName(en("expenses.expense_report"));
    // The month tables come first, in the order in which their months first occur: March before
    // February, as the first expense is from March. Then follow each expense's report, photos and
    // attached PDFs, and last the summary. Photos and PDFs are numbered separately, and the report
    // has no number, so the attached -1.pdf cannot clash with it.
    EXPECT_EQ(zip.names, (QStringList{"2025/03/" + list + "_2025-03.csv", "2025/02/" + list + "_2025-02.csv",
                                      "2025/03/2025-03-03-Diesel van-Shell/2025-03-03-Diesel van-Shell.pdf",
                                      "2025/03/2025-03-03-Diesel van-Shell/2025-03-03-Diesel van-Shell-1.jpg",
                                      "2025/03/2025-03-03-Diesel van-Shell/2025-03-03-Diesel van-Shell-2.png",
                                      "2025/03/2025-03-03-Diesel van-Shell/2025-03-03-Diesel van-Shell-1.pdf",
                                      "2025/02/2025-02-01-Rent/2025-02-01-Rent.pdf", report + ".txt"}));
    EXPECT_EQ(zip.bytes.value("2025/03/2025-03-03-Diesel van-Shell/2025-03-03-Diesel van-Shell-2.png"),
              "https://cdn.test/b.png");
    const QByteArray bom("\xEF\xBB\xBF");
    const QByteArray march = zip.bytes.value("2025/03/" + list + "_2025-03.csv");
    ASSERT_TRUE(march.startsWith(bom));
    // The mark is three bytes long, hence mid(3). The final line feed leaves an empty third piece
    // after the split.
    const QStringList lines = QString::fromUtf8(march.mid(3)).split('\n');
    ASSERT_EQ(lines.size(), 3) << "header, one row, the final line feed";
    EXPECT_TRUE(lines[0].startsWith(en("expenses.field_date") + ";" + en("expenses.field_title") + ";"));
    EXPECT_TRUE(lines[1].startsWith("2025-03-03;Diesel van;Shell;80,00;")) << lines[1].toStdString();
    EXPECT_TRUE(zip.bytes.value(report + ".txt").startsWith(bom));
    // 80 + 950.5 = 1030.5: an expense whose attachments were refused still counts in full.
    EXPECT_TRUE(QString::fromUtf8(zip.bytes.value(report + ".txt")).contains(settings.formatMoney(1030.5)))
        << "the total of both";
    // One call for each finished expense, with the count starting at 1 and the total unchanged.
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{1, 2}, {2, 2}}));

    // What was left out says why.
    const QString logged = log.lines.join('\n');
    EXPECT_TRUE(logged.contains("[BulkExport] image download failed for https://cdn.test/huge.jpg: Attachment too "
                                "large: 26214401 bytes"));
    EXPECT_TRUE(logged.contains("[BulkExport] image download failed for /etc/passwd: Not a file of this program"));
    EXPECT_TRUE(logged.contains("[BulkExport] PDF download failed for file:///home/someone/taxes.pdf"));
}

// Fourteen expenses whose downloads finish out of order: every address is fetched once,
// whether the report, a repeated photo, a later expense (past the ones gathered ahead) or a
// failure shares it; no more than a few run at once; the archive lists the entries, their
// bytes, the failures and the progress exactly as one expense after another would.
TEST(ExpenseZip, EachAddressIsFetchedOnceAndTheArchiveKeepsItsOrder) {
    QTemporaryDir dir;
    std::vector<Expense> expenses;
    for (int i = 0; i < 14; ++i) {
        Expense e = fuel();
        e.id = QStringLiteral("e%1").arg(i);
        e.title = QStringLiteral("T%1").arg(i);
        e.vendor.clear();
        e.imageUrls = {QStringLiteral("https://cdn.test/p%1.jpg").arg(i)};
        expenses.push_back(e);
    }
    // The same photo twice with an empty address between them. The empty one takes no number, so
    // the two copies are -1 and -2.
    expenses[1].imageUrls = {"https://cdn.test/shared.png", "", "https://cdn.test/shared.png"};
    expenses[1].pdfUrls = {"https://cdn.test/bill.pdf"};
    // A failed photo, unlike an empty address, keeps its number: the one after it is stored as -2.
    expenses[2].imageUrls = {"https://cdn.test/broken.jpg", "https://cdn.test/p2.jpg"};
    expenses[12].imageUrls = {"https://cdn.test/shared.png"};
    // The address that failed as a photo of expense 2 returns here as a PDF. The failure has to be
    // remembered, since a second attempt would be counted below.
    expenses[12].pdfUrls = {"https://cdn.test/broken.jpg"};
    expenses[13].imageUrls.clear();

    QHash<QString, int> fetched;
    int running = 0;
    int mostAtOnce = 0;
    ExpenseZipDeps deps;
    deps.download = [&](QString address) -> QCoro::Task<QByteArray> {
        // Counted before the wait, which depends on how many addresses are known by then: the
        // first waits 2 + 19 = 21 ms, the fourteenth 2 + 6 = 8 ms. Downloads started together
        // therefore finish in a different order from the one they began in.
        ++fetched[address];
        mostAtOnce = std::max(mostAtOnce, ++running);
        // Later addresses answer sooner.
        co_await QCoro::sleepFor(std::chrono::milliseconds(2 + std::max(0, 20 - int(fetched.size()))));
        // Lowered before the failure is thrown, so a failed download does not go on counting as a
        // running one.
        --running;
        if (address.contains("broken")) throw std::runtime_error("Download failed: 404");
        co_return address.toUtf8();
    };
    // The report reads the photos through the export, as the real one does.
    deps.pdf = [](Expense e, ExpensePdfContext context) -> QCoro::Task<QByteArray> {
        QByteArray report = "%PDF " + e.title.toUtf8();
        for (const QString& address : e.imageUrls) {
            if (address.isEmpty()) continue;
            try {
                // Going through the context's fetch makes the report share downloads with the
                // archive's own photo entries. That sharing is what the count of one for each
                // address proves.
                QCoro::Task<QByteArray> read = context.fetch(address);
                report += " " + co_await std::move(read);
            } catch (...) {
                // A failed photo leaves a hyphen in the text and the report goes on, so the
                // expected bytes show where the failure fell.
                report += " -";
            }
        }
        co_return report;
    };
    deps.now = [] { return Instant::local(2025, 3, 10, 14, 45); };
    // Both numbers of a call are packed into one as done * 100 + total: 114 is 1 of 14, and 1414
    // is 14 of 14.
    std::vector<int> progress;
    synctest::LogCapture log;
    const QString path = dir.path() + "/out.zip";
    await(writeExpenseZip(
        path, expenses, [&](int done, int total) { progress.push_back(done * 100 + total); }, deps));

    // A single table, since all fourteen expenses share the same month.
    QStringList expectedNames = {"2025/03/" + en("menu.expenses") + "_2025-03.csv"};
    QHash<QString, QByteArray> expectedBytes;
    for (int i = 0; i < 14; ++i) {
        // One arg call fills both places, because it replaces every occurrence of %1: folder and
        // file get the same number.
        const QString stem = QStringLiteral("2025/03/2025-03-03-T%1/2025-03-03-T%1").arg(i);
        expectedNames << stem + ".pdf";
        if (i == 1) {
            expectedNames << stem + "-1.png" << stem + "-2.png" << stem + "-1.pdf";
            expectedBytes.insert(stem + ".pdf", "%PDF T1 https://cdn.test/shared.png https://cdn.test/shared.png");
            expectedBytes.insert(stem + "-2.png", "https://cdn.test/shared.png");
            expectedBytes.insert(stem + "-1.pdf", "https://cdn.test/bill.pdf");
        } else if (i == 2) {
            expectedNames << stem + "-2.jpg";  // the first photo failed; the numbers stay
            expectedBytes.insert(stem + ".pdf", "%PDF T2 - https://cdn.test/p2.jpg");
            expectedBytes.insert(stem + "-2.jpg", "https://cdn.test/p2.jpg");
        } else if (i == 12) {
            // Only the shared photo: the attached PDF of this expense is the address that failed.
            expectedNames << stem + "-1.png";
            expectedBytes.insert(stem + "-1.png", "https://cdn.test/shared.png");
        } else if (i == 13) {
            expectedBytes.insert(stem + ".pdf", "%PDF T13");
        } else {
            expectedNames << stem + "-1.jpg";
            expectedBytes.insert(stem + ".pdf", QStringLiteral("%PDF T%1 https://cdn.test/p%1.jpg").arg(i).toUtf8());
            expectedBytes.insert(stem + "-1.jpg", QStringLiteral("https://cdn.test/p%1.jpg").arg(i).toUtf8());
        }
    }
    expectedNames << sanitizeExportFileName(en("expenses.expense_report")) + ".txt";
    const ZipEntries zip = readZip(path);
    EXPECT_EQ(zip.names, expectedNames);
    for (auto it = expectedBytes.cbegin(); it != expectedBytes.cend(); ++it)
        EXPECT_EQ(zip.bytes.value(it.key()), it.value()) << it.key().toStdString();

    for (auto it = fetched.cbegin(); it != fetched.cend(); ++it) EXPECT_EQ(it.value(), 1) << it.key().toStdString();
    // The own photos are p0 and p2 to p11, since expenses 1 and 12 had theirs replaced and expense
    // 13 has none: 11 + 3 = 14.
    EXPECT_EQ(fetched.size(), 14) << "eleven own photos, the shared one, the bill and the broken file";
    EXPECT_GT(mostAtOnce, 1) << "downloads overlap";
    EXPECT_LE(mostAtOnce, 6) << "but only a few at once";
    std::vector<int> expectedProgress;
    for (int done = 1; done <= 14; ++done) expectedProgress.push_back(done * 100 + 14);
    EXPECT_EQ(progress, expectedProgress);
    // Each use of the failed file says so, in the archive's order.
    EXPECT_EQ(log.matching("[BulkExport]"),
              (QStringList{"[BulkExport] image download failed for https://cdn.test/broken.jpg: Download "
                           "failed: 404",
                           "[BulkExport] PDF download failed for https://cdn.test/broken.jpg: Download "
                           "failed: 404"}));
}

// The month's table read back the way a spreadsheet splits it (a bare CR ends a row outside
// quotes): line breaks inside cells stay inside, and no line of a cell starts a formula.
TEST(ExpenseZip, LineBreaksInCellsNeitherSplitRowsNorStartFormulas) {
    QTemporaryDir dir;
    InvoiceSettings settings;
    // With a decimal point the cells are separated by commas, which is the separator the table is
    // read back with below.
    settings.decimalSeparator = ".";
    settings.decimalPlaces = 2;
    Expense e = fuel();
    // The three texts cover a lone CR, a lone LF and a CR LF pair, each followed by a different
    // character that can start a formula: an equals sign, an at sign and a minus.
    e.title = "Acme\r=1+1";
    e.vendor = "Shell\n@SUM(A1)";
    e.description = "first\r\n-2+3";
    e.amount = -5;
    ExpenseZipDeps deps;
    deps.pdf = [](Expense, ExpensePdfContext) -> QCoro::Task<QByteArray> { co_return QByteArray("%PDF"); };
    deps.settings = [settings] { return settings; };
    deps.now = [] { return Instant::local(2025, 3, 10, 14, 45); };
    const QString path = dir.path() + "/out.zip";
    await(writeExpenseZip(path, {e}, {}, deps));

    const QByteArray csv = readZip(path).bytes.value("2025/03/" + en("menu.expenses") + "_2025-03.csv");
    ASSERT_TRUE(csv.startsWith("\xEF\xBB\xBF"));
    // Read back with the program's own CSV reader, so quoted line breaks are undone as they are on
    // import, and the cells are compared without their quotes.
    const QList<QStringList> rows = parseCsvRows(decodeCsvBytes(csv), QLatin1Char(','));
    ASSERT_EQ(rows.size(), 2) << "the header and one expense";
    ASSERT_EQ(rows[1].size(), 11);
    // The apostrophe goes after the break, directly before the equals sign, and the break itself
    // stays. The cell's first line, Acme, starts no formula and is left alone.
    EXPECT_EQ(rows[1][1], "Acme\r'=1+1");
    EXPECT_EQ(rows[1][2], "Shell\n'@SUM(A1)");
    EXPECT_EQ(rows[1][3], "-5.00") << "a number keeps its sign and gets no guard";
    EXPECT_EQ(rows[1][5], "first\r\n'-2+3");
}

// The save dialog answers with the path the test chose.
class FixedSaveDialog : public FileSaveDialog {
public:
    // No value stands for a dialog that was cancelled; this is also the state before a test sets a
    // path.
    std::optional<QString> answer;
    QStringList asked;
    std::optional<QString> chooseSavePath(const QString& title, const QString& name, const QString& ext) override {
        asked << title + "|" + name + "|" + ext;
        return answer;
    }
};

TEST(ExpenseZip, SavedOrCancelledTheTemporaryArchiveGoes) {
    QTemporaryDir dir;
    FixedSaveDialog dialog;
    // The instance is a plain pointer to this local object, so it must be reset before the test
    // returns.
    FileSaveDialog::setInstance(&dialog);
    ExpenseZipDeps deps;
    deps.pdf = [](Expense, ExpensePdfContext) -> QCoro::Task<QByteArray> { co_return QByteArray("%PDF"); };
    deps.download = [](QString) -> QCoro::Task<QByteArray> { co_return QByteArray("x"); };
    EXPECT_FALSE(await(bulkExportExpenses("Quillworth_Expenses_1", {fuel()}, {}, deps))) << "cancelled";
    // The archive is made in the program's temporary folder first and must be gone from there even
    // when no place to save it was chosen.
    EXPECT_TRUE(QDir(appTempDir()).entryList({"*.zip"}).isEmpty()) << "no archive is left behind";
    // The same dialog now answers with a path, so the second export runs to the end and returns
    // true.
    dialog.answer = dir.path() + "/chosen.zip";
    EXPECT_TRUE(await(bulkExportExpenses("Quillworth_Expenses_1", {fuel()}, {}, deps)));
    EXPECT_EQ(readZip(dir.path() + "/chosen.zip").names.size(), 3) << "the month's table, the report and the summary";
    // The name given without an extension reaches the dialog with .zip added, while the extension
    // itself is passed without a dot.
    EXPECT_EQ(dialog.asked.first(), en("common.save_export") + "|Quillworth_Expenses_1.zip|zip");
    // Later tests would otherwise reach a dialog that no longer exists.
    FileSaveDialog::setInstance(nullptr);
    // The name ends in the number of expenses, and spaces in the translated word become
    // underscores.
    EXPECT_EQ(expenseExportBaseName(5), "Quillworth_" + QString(en("menu.expenses")).replace(' ', '_') + "_5");
}

}  // namespace
}  // namespace qw
