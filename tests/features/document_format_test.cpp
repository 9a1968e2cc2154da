// Formatting the A4 page and the receipt share: quantities, tax percentages,
// the tax rows with their rounding reconciliation, the open balance, and the
// PDF trailer without an information dictionary, and the author entry added.
#include "features/documents/document_format.h"
#include "features/documents/document_inputs.h"

#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace qw {
namespace {

// Checks the document helpers at two levels. The number, tax and balance functions are called
// directly with small tables of input and expected text. The PDF functions work on whole files as
// bytes: one is checked by searching the result, the other by letting the external pdfinfo tool
// read it back. Both PDF functions must leave existing byte positions alone, because a PDF's
// cross-reference table points to objects by offset.
TEST(DocumentFormat, QuantitiesAndPercentages) {
    struct Case {
        const char* separator;
        double quantity;
        QString text;
    };
    // At most three decimals are kept and trailing zeros fall away, so 1.2346 gives 1,235 and
    // 10.100 gives 10.1. A value that rounds to zero loses its minus sign too: -0.0001 gives 0,
    // not -0.
    for (const Case& c :
         {Case{".", 3, "3"}, Case{".", -2, "-2"}, Case{",", 2.5, "2,5"}, Case{".", 1.25, "1.25"},
          Case{".", 0.0001, "0"}, Case{".", -0.0001, "0"}, Case{",", 1.2346, "1,235"}, Case{".", 10.100, "10.1"}})
        EXPECT_EQ(formatQuantity(c.separator, c.quantity), c.text) << c.quantity;

    InvoiceSettings s;
    s.decimalSeparator = ",";
    s.percentPosition = "after_space";
    // A negative rate has no text whatever the settings say, while a zero rate depends on
    // showZeroTaxRate.
    EXPECT_EQ(taxPercentText(s, -1), std::nullopt);
    s.showZeroTaxRate = false;
    EXPECT_EQ(taxPercentText(s, 0), std::nullopt);
    s.showZeroTaxRate = true;
    EXPECT_EQ(taxPercentText(s, 0), "0 %");
}

TEST(DocumentFormat, TaxRowsTakeTheStoredTaxsRoundingRest) {
    InvoiceSettings s;
    s.decimalSeparator = ".";
    const DocumentLabelResolver labels(s, loadDocumentStrings("en"));
    struct Case {
        const char* name;
        TaxByRate byRate;
        int lines;
        double stored;
        std::vector<std::pair<double, QString>> rows;
    };
    // In the first case the rates add up to 1.40 + 3.33 = 4.73 against a stored 4.74, so the
    // missing 0.01 goes to the 20% row, making 3.34. In the second the gap is 3.50 - 3.33 = 0.17,
    // too much for one line, and the row keeps its own sum.
    const Case cases[] = {
        {"one cent to the largest rate", {{7, 1.40}, {20, 3.33}}, 2, 4.74, {{1.40, "Tax (7%)"}, {3.34, "Tax (20%)"}}},
        {"more than a unit per line is no rounding rest", {{20, 3.33}}, 1, 3.50, {{3.33, "Tax (20%)"}}},
        {"equal sums unchanged", {{20, 3.33}}, 1, 3.33, {{3.33, "Tax (20%)"}}},
        {"no rates but a stored tax", {}, 0, 2.5, {{2.5, "Tax"}}},
        {"nothing at all", {}, 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto rows = taxRows(labels, c.byRate, c.lines, s, c.stored);
        ASSERT_EQ(rows.size(), c.rows.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            // The adjusted amounts come from adding doubles, so they are compared with a
            // tolerance.
            EXPECT_NEAR(rows[i].first, c.rows[i].first, 1e-9);
            EXPECT_EQ(rows[i].second, c.rows[i].second);
        }
    }
    // Paid 40 of 100 leaves 60 open. Paid 99.996 leaves 0.004, below half a cent, and counts as
    // settled. The flag set to true hides the balance even with 60 open.
    EXPECT_TRUE(hasOpenBalance(2, false, 40, 100));
    EXPECT_FALSE(hasOpenBalance(2, false, 99.996, 100)) << "within half a unit";
    EXPECT_FALSE(hasOpenBalance(2, true, 40, 100));
    EXPECT_FALSE(hasOpenBalance(2, false, 0, 100)) << "nothing paid shows no balance rows";
}

TEST(DocumentFormat, TheTrailerNamesNoInformationDictionary) {
    const QByteArray pdf = "%PDF-1.4\n1 0 obj\n<< /Producer (Qt) >>\nendobj\ntrailer\n<< /Size 3 /Info 1 0 R "
                           "/Root 2 0 R >>\nstartxref\n9\n%%EOF\n";
    const QByteArray out = withoutInformationDictionary(pdf);
    // An entry cut out instead of overwritten would shift the bytes after it.
    EXPECT_EQ(out.size(), pdf.size()) << "offsets stay";
    EXPECT_FALSE(out.contains("/Info"));
    EXPECT_TRUE(out.contains("/Root 2 0 R"));
}

QByteArray twoPagePdf(const QString& title) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setTitle(title);
    QPainter painter(&writer);
    painter.drawText(QPointF(100, 100), QStringLiteral("first page"));
    writer.newPage();
    painter.drawText(QPointF(100, 100), QStringLiteral("second page"));
    // Ending the painter finishes the PDF, so the bytes are complete only after this.
    painter.end();
    return bytes;
}

struct PdfInfo {
    QString out, err;
};

PdfInfo pdfInfo(const QByteArray& bytes, QTemporaryDir& dir) {
    const QString path = dir.filePath(QStringLiteral("doc.pdf"));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    // Closed before the tool starts, so that it reads the whole file and not a part still in the
    // buffer.
    f.close();
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path});
    p.waitForFinished(30000);
    return {QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

// Finds the line that begins with the name and a colon and drops the padding around its value. A
// missing entry gives an empty string.
QString infoLine(const QString& info, const QString& name) {
    for (const QString& line : info.split(u'\n'))
        if (line.startsWith(name + u':')) return line.mid(name.size() + 1).trimmed();
    return {};
}

TEST(DocumentFormat, AnAuthorEntryIsAddedAsAnUpdateTheReaderFollows) {
    if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
        GTEST_SKIP() << "poppler-utils is not installed";
    QTemporaryDir dir;
    const QString title = QStringLiteral("Quillworth Bericht ü");
    const QByteArray original = twoPagePdf(title);
    // Parentheses and the backslash have a meaning of their own inside PDF strings, and the last
    // name goes beyond Latin letters. All must come back unchanged.
    for (const QString& author :
         {QStringLiteral("Quillworth"), QStringLiteral("O'Brien (Keys) \\ Sons"), QStringLiteral("Müller 鍵屋")}) {
        const QByteArray out = withAuthorEntry(original, author);
        EXPECT_TRUE(out.startsWith(original)) << "the bytes before the update stay";
        const PdfInfo info = pdfInfo(out, dir);
        // A wrong offset makes the reader rebuild the table, and it says so.
        EXPECT_EQ(info.err, QString()) << author.toStdString();
        EXPECT_EQ(infoLine(info.out, QStringLiteral("Author")), author);
        EXPECT_EQ(infoLine(info.out, QStringLiteral("Title")), title);
        EXPECT_EQ(infoLine(info.out, QStringLiteral("Pages")), QStringLiteral("2"));
        EXPECT_EQ(withAuthorEntry(out, QStringLiteral("Someone else")), out) << "an author is kept";
    }
    // No information dictionary: nothing to add to.
    const QByteArray bare = withoutInformationDictionary(original);
    // Input without an information dictionary, or that is no PDF at all, comes back byte for byte.
    EXPECT_EQ(withAuthorEntry(bare, QStringLiteral("Quillworth")), bare);
    EXPECT_EQ(withAuthorEntry(QByteArray("not a pdf"), QStringLiteral("Quillworth")), QByteArray("not a pdf"));
}

}  // namespace
}  // namespace qw
