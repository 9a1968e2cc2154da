// The receipt roll read back as a PDF: its title, the not-fiscal line, the
// client rows, the bank section by what is due, the rows in their order, a
// page 80 mm wide that grows with its lines, no information dictionary, and
// the cached copy of an ordinary rendering only; the card terminal's slip at its end, or alone.
#include "features/documents/invoice_pdf.h"
#include "features/documents/local_pdf_cache.h"
#include "features/documents/pdf_fonts.h"
#include "support/await_task.h"
#include "support/wait_until.h"

#include <QBuffer>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace qw {
namespace {

using test::await;

// What one rendering gives back to the assertions. The text and the page size are those of the
// first page, so a check on them covers the whole roll just when pages is 1. A PDF without a page
// leaves the text empty and the size invalid.
struct ReadBack {
    QString text;
    QSizeF page;
    int pages = 0;
    QString producer;
};

// The buffer is declared before the document, so it is destroyed after it: QPdfDocument goes on
// reading from the device it was given and needs it open for as long as it lives.
ReadBack readBack(const QByteArray& pdf) {
    QBuffer buffer;
    // QBuffer ignores setData on an open buffer, so the bytes go in before open.
    buffer.setData(pdf);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument doc;
    doc.load(&buffer);
    ReadBack out;
    out.pages = doc.pageCount();
    if (out.pages > 0) {
        out.text = doc.getAllText(0).text();
        out.page = doc.pagePointSize(0);
    }
    // Read outside the page check, as it belongs to the document and not to a page; a PDF without
    // an information dictionary gives an empty string here.
    out.producer = doc.metaData(QPdfDocument::MetaDataField::Producer).toString();
    return out;
}

// One position of quantity 2 at half the total, without tax, so the subtotal equals the total:
// receipt(30) prints 2 × 15,00, and receipt(-12) is a refund of two at -6. It carries no id and no
// client; the tests that need them add them.
Json receipt(double total, const char* status = "paid") {
    Json d = Json::object();
    d["document_type"] = "receipt";
    d["invoice_no"] = "RCP-0042";
    d["status"] = status;
    d["invoice_date"] = "2025-03-05T14:07:00";
    d["payment_method"] = "cash";
    d["subtotal"] = total;
    d["total"] = total;
    d["currency_code"] = "EUR";
    d["line_items"] = Json::array({Json{{"id", "i1"},
                                        {"description", "Key cut"},
                                        {"quantity", 2},
                                        {"unit_price", total / 2},
                                        {"line_total", total},
                                        {"tax_rate", 0}}});
    return d;
}

// Each test gets its own cache folder and settings. The context holds plain pointers to the cache
// and the fonts of the fixture, so a rendering has to be finished before the test ends; awaiting
// it sees to that.
class ReceiptPdfTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        settings.companyName = "Hartley Locks";
        settings.currencySymbol = "EUR ";
        // Off here, so that the not-fiscal line can come just from the switch that a case turns
        // on.
        settings.receiptShowNotFiscal = false;
        context.cache = &cache;
        context.fonts = &fonts;
        context.currentLanguage = "en";
    }
    // Builds and reads back in one step. The default is the ordinary rendering; forExport asks for
    // the archive copy, which judges a frozen document differently and stays out of the cache.
    ReadBack render(const Json& d, const InvoiceSettings& s, bool forExport = false) {
        return readBack(await(InvoicePdf::buildReceipt(d, s, forExport, context)));
    }

    // Declared before the cache, whose initializer already uses its path.
    QTemporaryDir dir;
    LocalPdfCache cache{dir.path() + "/pdfs", [] { return std::optional<QString>("u1"); }};
    PdfFontService fonts;
    InvoicePdfContext context;
    InvoiceSettings settings;
};

TEST_F(ReceiptPdfTest, WhatTheRollPrints) {
    InvoiceSettings bank = settings;
    bank.bankAccountNumber = "DE02 1203 0000 0000 2020 51";
    bank.bankName = "Stadtbank";
    InvoiceSettings notFiscalCash = settings;
    notFiscalCash.cashReceiptShowNotFiscal = true;
    notFiscalCash.receiptCashSeparateSeries = true;
    // Differs from notFiscalCash by this one flag, so the pair shows that the cash notice needs
    // both switches on.
    InvoiceSettings notFiscalNoSeries = notFiscalCash;
    notFiscalNoSeries.receiptCashSeparateSeries = false;
    InvoiceSettings noNumber = settings;
    noNumber.receiptPrintNumber = false;
    InvoiceSettings alwaysNotFiscal = settings;
    alwaysNotFiscal.receiptShowNotFiscal = true;
    InvoiceSettings company = settings;
    company.billToCompanyOnly = true;

    // Stored in capitals while the cases expect the label "Card": the method is matched whatever
    // its case.
    Json card = receipt(30);
    card["payment_method"] = "CARD";
    // A name and a phone but no client_id; the customer block must stay away until the id is added
    // below.
    Json named = receipt(30);
    named["client_name"] = "Ann Lee";
    named["client_phone"] = "0113 496 0001";
    Json client = named;
    client["client_id"] = "c1";
    // Printed in place of the name when billToCompanyOnly is set, and left out otherwise, which
    // the two client cases tell apart.
    client["client_company"] = "Lee Ltd";
    Json unpaidWithDue = receipt(30, "sent");
    unpaidWithDue["due_date"] = "2025-03-19T00:00:00";
    // Status "sent" now, but paid when it was frozen. The snapshot is JSON held in a string, not a
    // nested object. The export follows the snapshot and prints no bank section, the ordinary copy
    // follows the status and prints it.
    Json frozenPaid = receipt(30, "sent");
    frozenPaid["document_snapshot"] = R"({"frozen_at":"paid"})";
    Json unknownMethod = receipt(30);
    unknownMethod["payment_method"] = "voucher";
    Json slip = card;
    // One indented line and one empty line, as both have to pass through the layout without
    // disturbing the order of the rest.
    slip["card_slip"] = Json::array({"  KUNDENBELEG", "", "Terminal-ID 52500123", "Summe EUR 30,00"});

    struct Case {
        const char* name;
        Json document;
        InvoiceSettings settings;
        bool forExport;
        QStringList inOrder;  // each after the one before
        QStringList absent;
    };
    const Case cases[] = {
        {"a sale",
         receipt(30),
         settings,
         false,
         {"Hartley Locks", "RECEIPT", "No.", "RCP-0042", "Date", "05.03.2025", "14:07", "Key cut", "2 × EUR 15,00",
          "Subtotal", "Tax (0%)", "Total", "EUR 30,00", "Payment method", "Cash", "Made with Quillworth"},
         {"REFUND", "not a fiscal", "Customer", "Payment details"}},
        {"without the number", receipt(30), noNumber, false, {"RECEIPT", "Date"}, {"RCP-0042"}},
        {"not fiscal on every receipt", card, alwaysNotFiscal, false, {"RECEIPT", "not a fiscal"}, {}},
        {"a refund", receipt(-12), settings, false, {"REFUND RECEIPT"}, {}},
        {"total 0", receipt(0), settings, false, {"RECEIPT"}, {"REFUND"}},
        {"not fiscal for cash", receipt(30), notFiscalCash, false, {"RECEIPT", "This receipt is not a fiscal"}, {}},
        {"not for card", card, notFiscalCash, false, {"Card"}, {"not a fiscal"}},
        {"not without the cash series", receipt(30), notFiscalNoSeries, false, {}, {"not a fiscal"}},
        {"no client without its id", named, settings, false, {}, {"Customer", "Ann Lee", "0113 496 0001"}},
        {"a client", client, settings, false, {"Customer", "Ann Lee", "0113 496 0001"}, {"Lee Ltd"}},
        {"the company stands for the client", client, company, false, {"Customer", "Lee Ltd"}, {"Ann Lee"}},
        {"a paid receipt has no bank section", receipt(30), bank, false, {}, {"Payment details", "IBAN"}},
        {"an unpaid one has it",
         unpaidWithDue,
         bank,
         false,
         {"Payment details", "Bank", "Stadtbank", "IBAN", "DE02 1203 0000 0000 2020 51", "Due date", "19.03.2025"},
         {}},
        {"the due date only when set", receipt(30, "sent"), bank, false, {"IBAN"}, {"Due date"}},
        {"nothing due on a zero total", receipt(0, "sent"), bank, false, {}, {"IBAN"}},
        {"the archive copy is paid as frozen", frozenPaid, bank, true, {}, {"IBAN"}},
        {"the current copy of it is due", frozenPaid, bank, false, {"IBAN"}, {}},
        {"a method without a label as stored", unknownMethod, settings, false, {"Payment method", "voucher"}, {}},
        {"the card slip at the end",
         slip,
         settings,
         false,
         {"Total", "Payment method", "Card", "KUNDENBELEG", "Terminal-ID 52500123", "Summe EUR 30,00",
          "Made with Quillworth"},
         {}},
        {"no slip without its lines", card, settings, false, {"Card"}, {"KUNDENBELEG"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ReadBack pdf = render(c.document, c.settings, c.forExport);
        // The text comes from the first page alone, so the searches below mean something just for
        // a roll of one page. A failure here ends the whole test, not this case only.
        ASSERT_EQ(pdf.pages, 1);
        // Search position that moves past each match. Subtotal and total are both 30 in a sale, so
        // a search from the start could take an earlier amount for the one after "Total".
        qsizetype at = 0;
        for (const QString& expected : c.inOrder) {
            const qsizetype found = pdf.text.indexOf(expected, at);
            EXPECT_GE(found, 0) << expected.toStdString() << " after position " << at << " in:\n"
                                << pdf.text.toStdString();
            // A missing string leaves the position where it was, so one gap is reported once and
            // does not fail the strings after it.
            if (found >= 0) at = found + expected.size();
        }
        for (const QString& unexpected : c.absent)
            EXPECT_FALSE(pdf.text.contains(unexpected)) << unexpected.toStdString();
    }
}

TEST_F(ReceiptPdfTest, TheRollIsEightyMillimetresWideAndAsLongAsItsLines) {
    // The added lines have neither quantity nor unit price, so the roll must also cope with
    // positions that give just a description and a line total.
    Json longer = receipt(30);
    for (int i = 0; i < 30; ++i)
        longer["line_items"].push_back(Json{{"description", "Blank " + std::to_string(i)}, {"line_total", 1.0}});
    const ReadBack one = render(receipt(30), settings);
    const ReadBack many = render(longer, settings);
    // 80 mm / 25.4 × 72 = 226.77 points.
    EXPECT_NEAR(one.page.width(), 226.77, 0.5);
    EXPECT_NEAR(many.page.width(), 226.77, 0.5);
    // Thirty more lines at 12 points or more each: at least 360 points on top of the short roll,
    // all still on one page.
    EXPECT_GT(many.page.height(), one.page.height() + 30 * 12) << "each line adds its height";
    EXPECT_EQ(many.pages, 1);
    EXPECT_TRUE(many.text.contains("Blank 29"));
    EXPECT_TRUE(one.producer.isEmpty()) << "no information dictionary: " << one.producer.toStdString();

    Json three = receipt(30);
    // Line breaks inside a description count as lines of it; the second is printed and the third
    // is cut off.
    three["line_items"][0]["description"] = "First line of it\nSecond line\nThird line";
    const ReadBack cut = render(three, settings);
    EXPECT_TRUE(cut.text.contains("Second line"));
    EXPECT_FALSE(cut.text.contains("Third line")) << "a description prints at most two lines";
}

// A card payment without a receipt of its own prints the terminal's slip alone on the roll:
// its lines and nothing of a sale.
TEST_F(ReceiptPdfTest, ACardSlipAloneIsItsLinesOnTheRoll) {
    const QStringList lines{"  KUNDENBELEG", "Terminal-ID 52500123", "", "Summe EUR 12,50", "   Zahlung erfolgt"};
    const ReadBack alone = readBack(await(InvoicePdf::buildCardSlip(lines, settings, context)));
    ASSERT_EQ(alone.pages, 1);
    EXPECT_NEAR(alone.page.width(), 226.77, 0.5);
    qsizetype at = 0;
    for (const QString& line : lines) {
        // An empty line has no words to look for: searching for an empty string would match at
        // once and prove nothing.
        if (line.isEmpty()) continue;
        // Compared without the indentation, so the check holds the words and their order but not
        // the spaces in front.
        const qsizetype found = alone.text.indexOf(line.trimmed(), at);
        EXPECT_GE(found, 0) << line.toStdString() << " in:\n" << alone.text.toStdString();
        if (found >= 0) at = found + line.trimmed().size();
    }
    for (const char* unexpected : {"Hartley Locks", "RECEIPT", "Total", "Made with Quillworth"})
        EXPECT_FALSE(alone.text.contains(unexpected)) << unexpected;
    const ReadBack longer = readBack(await(InvoicePdf::buildCardSlip(lines + lines, settings, context)));
    // Doubling the slip adds five lines, four of them with text; the bound asks for 7 points for
    // each of those four, 28 in all.
    EXPECT_GT(longer.page.height(), alone.page.height() + 4 * 7) << "each line adds its height";
}

TEST_F(ReceiptPdfTest, AnOrdinaryRenderingIsCachedAnExportIsNot) {
    Json d = receipt(30);
    d["id"] = "r-export";
    // The export runs first. By the time the ordinary copy turns up in the cache, a copy of the
    // export would have had at least as long to get there, which gives the check for its absence
    // its weight.
    await(InvoicePdf::buildReceipt(d, settings, true, context));
    d["id"] = "r-1";
    const QByteArray bytes = await(InvoicePdf::buildReceipt(d, settings, false, context));
    // The copy may land after the build has returned, so the cache is polled instead of read once.
    ASSERT_TRUE(test::waitUntil([&] { return await(cache.read("r-1")).has_value(); }));
    EXPECT_EQ(await(cache.read("r-1")), bytes);
    EXPECT_EQ(await(cache.read("r-export")), std::nullopt);
}

}  // namespace
}  // namespace qw
