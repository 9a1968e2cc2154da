// The A4 entry in the program: which renderings leave a copy in the PDF
// cache, when the reader takes that copy instead of rendering, the save flow's
// names, and how the closing blocks are moved between their two columns.
#include "data/app_database.h"
#include "features/documents/document_format.h"
#include "features/documents/document_pdf_files.h"
#include "features/documents/invoice_pdf.h"
#include "features/documents/local_pdf_cache.h"
#include "features/documents/pdf_fonts.h"
#include "platform/recording_desktop.h"
#include "support/await_task.h"
#include "support/wait_until.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QPdfDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace qw {
namespace {

using test::await;

const QString kUser = QStringLiteral("u1");

QString pageText(const QByteArray& pdf, int page = 0) {
    QBuffer buffer;
    buffer.setData(pdf);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument doc;
    doc.load(&buffer);
    return doc.pageCount() > page ? doc.getAllText(page).text() : QString();
}

class InvoicePdfTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        db = std::make_unique<AppDatabase>(AppDatabaseOptions{dir.path() + "/local"});
        context.cache = &cache;
        context.fonts = &fonts;
        context.database = db.get();
        context.currentLanguage = "en";
        context.dateFormat = "dd/MM/yyyy";
        settings.companyName = "Hartley Locks";
    }
    static Json invoice(const char* id, const char* type = "invoice") {
        Json d = Json::object();
        if (*id) d["id"] = id;
        d["user_id"] = kUser.toStdString();
        d["document_type"] = type;
        d["invoice_no"] = "INV-0007";
        d["status"] = "sent";
        d["total"] = 50;
        d["updated_at"] = "2026-03-05T10:00:00";
        return d;
    }
    QString copyOf(const QString& id) const { return cache.pathFor("invoices", id); }
    // Waits for the copy of this rendering, then marks it (so that a copy taken
    // from the cache can be told from a rendering) and dates it.
    void markCopy(const QString& id, const QByteArray& rendered, const QDateTime& writtenAt) {
        // The copy is renamed into place whole; the payment figures it printed follow it.
        const QString path = copyOf(id);
        const QString figures = path.left(path.size() - 4) + ".payments";
        ASSERT_TRUE(test::waitUntil([&] {
            QFile written(path);
            return QFile::exists(figures) && written.open(QIODevice::ReadOnly) && written.readAll() == rendered;
        }));
        QFile copy(path);
        ASSERT_TRUE(copy.open(QIODevice::Append));
        copy.write("\n%marked");
        copy.close();
        ASSERT_TRUE(copy.open(QIODevice::Append));
        ASSERT_TRUE(copy.setFileTime(writtenAt, QFileDevice::FileModificationTime));
    }
    void pay(const QString& id, double amount) {
        db->executeBlocking("INSERT INTO job_payments (id, user_id, job_id, invoice_id, amount, currency, method, "
                            "status) VALUES (?, ?, '', 'd1', ?, 'EUR', 'cash', 'confirmed')",
                            {id, kUser, amount});
    }

    QTemporaryDir dir;
    std::unique_ptr<AppDatabase> db;
    LocalPdfCache cache{dir.path() + "/pdfs", [] { return std::optional<QString>(kUser); }};
    PdfFontService fonts;
    InvoicePdfContext context;
    InvoiceSettings settings;
};

TEST_F(InvoicePdfTest, AnOrdinaryRenderingWithAnIdLeavesItsCopyAnExportDoesNot) {
    struct Case {
        const char* name;
        Json document;
        bool forExport;
        bool cached;
    };
    const Case cases[] = {
        {"archive copy", invoice("d2"), true, false},
        {"no id", invoice(""), false, false},
        {"receipt for export", invoice("d4", "receipt"), true, false},
        {"invoice with an id", invoice("d1"), false, true},
        {"receipt with an id", invoice("d3", "receipt"), false, true},
    };
    std::vector<std::pair<QString, QByteArray>> copies;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray pdf = await(InvoicePdf::buildDocument(c.document, settings, c.forExport, context));
        ASSERT_TRUE(pdf.startsWith("%PDF"));
        if (c.cached) copies.emplace_back(QString::fromStdString(c.document["id"].get<std::string>()), pdf);
    }
    for (const auto& [id, pdf] : copies) {
        SCOPED_TRACE(id.toStdString());
        ASSERT_TRUE(test::waitUntil([&] { return QFile(copyOf(id)).size() == pdf.size(); }));
        QFile copy(copyOf(id));
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        EXPECT_EQ(copy.readAll(), pdf);
    }
    const QStringList files = QDir(dir.path() + "/pdfs/u1/invoices").entryList({"*.pdf"}, QDir::Files, QDir::Name);
    EXPECT_EQ(files, QStringList({"d1.pdf", "d3.pdf"})) << "the copies written before these two are there too";
}

// The card terminal's slip belongs to the receipt roll; an A4 page of the same map leaves it out.
TEST_F(InvoicePdfTest, OnlyTheReceiptPrintsTheCardSlip) {
    for (const char* type : {"invoice", "receipt"}) {
        SCOPED_TRACE(type);
        Json d = invoice("", type);
        d["card_slip"] = Json::array({"  KUNDENBELEG", "Summe EUR 50,00"});
        const QString text = pageText(await(InvoicePdf::buildDocument(d, settings, false, context)));
        EXPECT_TRUE(text.contains("INV-0007")) << text.toStdString();
        EXPECT_EQ(text.contains("KUNDENBELEG"), std::string(type) == "receipt") << text.toStdString();
        EXPECT_EQ(text.contains("Summe EUR 50,00"), std::string(type) == "receipt");
    }
}

TEST_F(InvoicePdfTest, TheReaderTakesTheCopyOnlyWhileItIsCurrent) {
    pay("p1", 20);
    Json d = invoice("d1");
    // The copy's age is its file time, set here after each write: no clock takes part.
    const QDateTime edited(QDate(2026, 3, 10), QTime(10, 0), Qt::UTC);
    d["updated_at"] = edited.toString(Qt::ISODate).toStdString();
    // A fresh rendering, once its copy is on disk, marked so that a copy
    // taken from the cache can be told from a rendering.
    const auto load = [&](bool forExport, const Json& document) {
        return await(loadDocumentPdf(forExport, document, settings, context));
    };
    const auto settle = [&](const QByteArray& rendered) { markCopy("d1", rendered, edited.addSecs(1800)); };
    const QByteArray first = load(false, d);
    EXPECT_TRUE(pageText(first).contains("Balance due")) << "20 of 50 paid";
    settle(first);
    EXPECT_TRUE(load(false, d).endsWith("%marked")) << "current: the copy";
    EXPECT_FALSE(load(true, d).endsWith("%marked")) << "an export renders";

    pay("p2", 30);
    const QByteArray afterPayment = load(false, d);
    EXPECT_FALSE(afterPayment.endsWith("%marked")) << "a new payment makes the copy stale";
    EXPECT_FALSE(pageText(afterPayment).contains("Balance due")) << "50 of 50 paid";
    settle(afterPayment);
    EXPECT_TRUE(load(false, d).endsWith("%marked"));

    Json later = d;
    later["updated_at"] = edited.addSecs(3600).toString(Qt::ISODate).toStdString();
    EXPECT_FALSE(load(false, later).endsWith("%marked")) << "changed after the copy was written";
    Json noStamp = d;
    noStamp.erase("updated_at");
    EXPECT_FALSE(load(false, noStamp).endsWith("%marked")) << "no updated_at: never from the cache";
}

TEST_F(InvoicePdfTest, APaymentsReadThatFailsRendersInsteadOfTakingTheCopy) {
    pay("p1", 20);
    Json d = invoice("d1");
    const QDateTime edited(QDate(2026, 3, 10), QTime(10, 0), Qt::UTC);
    d["updated_at"] = edited.toString(Qt::ISODate).toStdString();
    const QByteArray first = await(loadDocumentPdf(false, d, settings, context));
    markCopy("d1", first, edited.addSecs(1800));
    ASSERT_TRUE(await(loadDocumentPdf(false, d, settings, context)).endsWith("%marked")) << "current: the copy";

    db->executeBlocking("ALTER TABLE job_payments RENAME TO job_payments_away");
    QByteArray shown;
    ASSERT_NO_THROW(shown = await(loadDocumentPdf(false, d, settings, context)));
    EXPECT_TRUE(shown.startsWith("%PDF"));
    EXPECT_FALSE(shown.endsWith("%marked")) << "freshness unknown: rendered, not the copy";
}

TEST_F(InvoicePdfTest, SavingOffersTheDocumentUnderItsKindsName) {
    testing::RecordingSaveDialog dialog;
    FileSaveDialog::setInstance(&dialog);
    const QString target = dir.path() + "/saved.pdf";
    Json quote = invoice("q1", "quote");
    quote["invoice_no"] = "Q 1/2";

    await(saveDocumentPdf(quote, settings, context));
    Json plain = invoice("");
    dialog.answer = target;
    await(saveDocumentPdf(plain, settings, context));
    FileSaveDialog::setInstance(nullptr);

    ASSERT_EQ(dialog.asked.size(), 2);
    EXPECT_EQ(dialog.asked[0].title, "Quote #Q 1/2");
    EXPECT_EQ(dialog.asked[0].proposedName, "Quote_Q_1_2.pdf");
    EXPECT_EQ(dialog.asked[1].title, "Invoice #INV-0007");
    EXPECT_EQ(dialog.asked[1].proposedName, "Invoices_INV-0007.pdf");
    QFile saved(target);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().startsWith("%PDF")) << "only the second, not cancelled, was written";
    EXPECT_TRUE(test::waitUntil([&] { return QFile::exists(copyOf("q1")); })) << "saving caches the rendering";
}

// The signature field lies below its title by the title's gap and its own: the line to sign on
// is drawn at the foot of a 30 pt area that starts 16 pt under the title row.
TEST_F(InvoicePdfTest, TheSignatureLineLiesBelowItsTitleByBothGaps) {
    settings.showSignatureLine = true;
    settings.primaryColor = "#FF0000";
    settings.secondaryColor = "#0000FF";
    const QByteArray pdf = await(InvoicePdf::buildDocument(invoice(""), settings, false, context));
    QBuffer buffer;
    buffer.setData(pdf);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    QPdfDocument doc;
    doc.load(&buffer);
    ASSERT_EQ(doc.pageCount(), 1);
    constexpr int kScale = 4;  // pixels per point
    const QImage page = doc.render(0, (doc.pagePointSize(0) * kScale).toSize()).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(page.isNull());
    const auto isRed = [&page](int x, int y) {
        const QColor c = page.pixelColor(x, y);
        return c.red() > 200 && c.green() < 90 && c.blue() < 90;
    };
    const auto isBlue = [&page](int x, int y) {
        const QColor c = page.pixelColor(x, y);
        return c.blue() > 200 && c.red() < 90 && c.green() < 90;
    };
    // The line to sign on: the only long run in the secondary colour.
    int lineTop = -1, lineLeft = -1;
    for (int y = 0; y < page.height() && lineTop < 0; ++y) {
        int run = 0;
        for (int x = 0; x < page.width(); ++x) {
            run = isBlue(x, y) ? run + 1 : 0;
            if (run == 150 * kScale) {
                lineTop = y;
                lineLeft = x - run + 1;
                break;
            }
        }
    }
    ASSERT_GE(lineTop, 0) << "no signature line drawn";
    // The title row's accent bar stands at the left of the same box, above the line.
    const int barColumn = lineLeft + kScale;
    int barBottom = -1;
    for (int y = lineTop - 1; y >= 0 && y > lineTop - 80 * kScale; --y) {
        if (isRed(barColumn, y)) {
            barBottom = y + 1;
            break;
        }
    }
    ASSERT_GE(barBottom, 0) << "no title bar above the signature line";
    // 6 pt after the title row, 10 pt before the area, the area's 30 pt less its 1 pt line.
    EXPECT_NEAR(double(lineTop - barBottom) / kScale, 6 + 10 + 29, 0.75);
}

TEST(ClosingColumns, BlocksMoveFromTheEndOfOneColumnToTheOther) {
    struct Case {
        const char* name;
        std::vector<double> right, left;
        double free;
        std::vector<ClosingMove> moves;
    };
    const Case cases[] = {
        {"the exemption box goes left, nothing else", {80, 84, 49}, {94}, 200, {{2, true}}},
        {"both fit", {80}, {94}, 400, {}},
        {"no free height", {80, 84, 49}, {94}, 0, {}},
        {"the left column's last block goes right", {80}, {94, 60, 49}, 200, {{2, false}}},
        {"neither column can take more", {80, 84}, {94, 66}, 150, {}},
        {"at most four moves", std::vector<double>(10, 10), {}, 100, {{9, true}, {8, true}, {7, true}, {6, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(balanceClosingColumns(c.right, c.left, c.free), c.moves);
    }
    EXPECT_EQ(closingSpaceEstimate(false, false, 30, false, closingHeaderEstimate(false, 2, 1)), 0)
        << "line items alone fill the first page";
    EXPECT_EQ(closingTextLines(""), 0);
    EXPECT_EQ(closingTextLines(QString(56, 'x')), 2);
}

}  // namespace
}  // namespace qw
