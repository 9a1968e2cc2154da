// A document's map (the form PDFs, e-mails, exports and the edit form take it)
// and the stored line format.
#include "features/records/invoice.h"
#include "support/time_zone_scope.h"

#include <array>
#include <cmath>
#include <gtest/gtest.h>

namespace qw {
namespace {

// Pins toMap to three things at once: the exact key list, the order of the keys, and how each kind
// of value is written. The time zone is fixed first, because the invoice date is given in local
// time and its expected text depends on the offset.
TEST(InvoiceRecord, MapHasEveryFieldInOrderWithItsEncoding) {
    test::TimeZoneScope zone("Europe/Berlin");
    Invoice inv;
    inv.id = "doc-1";
    inv.userId = "u1";
    inv.invoiceNo = "INV-7";
    inv.clientId = "c1";
    // Berlin is one hour ahead of UTC on 1 March, so 10:30 here must come out as 09:30 in the map.
    // createdAt is given in UTC and has to keep its 23:05.
    inv.invoiceDate = Instant::local(2025, 3, 1, 10, 30);
    inv.status = "sent";
    inv.documentType = "invoice";
    for (const char* id : {"a", "b", "c"}) {
        InvoiceLineItem l;
        l.id = id;
        inv.lineItems.append(l);
    }
    // Only the last of the three lines gets another unit, so reading it back at index 2 shows that
    // the lines kept their order.
    inv.lineItems[2].unit = "service";
    inv.total = 100;
    inv.createdAt = Instant::utc(2025, 2, 28, 23, 5);

    const Json m = inv.toMap();
    std::vector<std::string> keys;
    // The keys are collected by walking the object, not by looking each one up, so the comparison
    // sees their order. The expected order is not alphabetical, so a JSON type that sorts its keys
    // would fail here.
    for (auto it = m.begin(); it != m.end(); ++it) keys.push_back(it.key());
    const std::vector<std::string> want = {"id",
                                           "user_id",
                                           "invoice_no",
                                           "job_id",
                                           "job_title",
                                           "client_id",
                                           "client_name",
                                           "client_email",
                                           "client_phone",
                                           "client_address",
                                           "client_tax_id",
                                           "client_company",
                                           "vehicle_id",
                                           "vehicle_info",
                                           "property_id",
                                           "property_info",
                                           "invoice_date",
                                           "due_date",
                                           "paid_date",
                                           "sent_date",
                                           "status",
                                           "document_type",
                                           "credit_note_of",
                                           "refund_restock",
                                           "line_items",
                                           "subtotal",
                                           "tax_rate",
                                           "tax_amount",
                                           "tax_mode",
                                           "discount",
                                           "discount_type",
                                           "total",
                                           "currency_code",
                                           "currency_symbol",
                                           "payment_method",
                                           "payment_reference",
                                           "notes",
                                           "terms",
                                           "internal_notes",
                                           "company_name",
                                           "company_address",
                                           "company_email",
                                           "company_phone",
                                           "company_tax_id",
                                           "document_snapshot",
                                           "user_email",
                                           "created_at",
                                           "updated_at"};
    // Comparing whole lists makes a dropped, added or moved key fail. A new field in the map
    // therefore needs its entry in the wanted list, at the right place.
    EXPECT_EQ(keys, want);

    // Absent ids and dates are null; empty texts stay texts.
    EXPECT_TRUE(m["job_id"].is_null());
    EXPECT_EQ(m["client_id"], "c1");
    EXPECT_EQ(m["job_title"], "");
    EXPECT_TRUE(m["document_snapshot"].is_null());
    EXPECT_EQ(m["invoice_date"], "2025-03-01T09:30:00.000Z");
    EXPECT_TRUE(m["due_date"].is_null());
    EXPECT_TRUE(m["updated_at"].is_null());
    EXPECT_EQ(m["created_at"], "2025-02-28T23:05:00.000Z");
    // Nothing restocked is null, not an empty object.
    EXPECT_TRUE(m["refund_restock"].is_null());
    // Lines are a list of maps, not a JSON text.
    ASSERT_TRUE(m["line_items"].is_array());
    // Asserted rather than expected, since the checks below index into the list and need three
    // entries to be there.
    ASSERT_EQ(m["line_items"].size(), 3u);
    EXPECT_EQ(m["line_items"][0]["id"], "a");
    EXPECT_EQ(m["line_items"][2]["unit"], "service");
    // Amounts stay doubles even when whole.
    EXPECT_TRUE(m["total"].is_number_float());
    EXPECT_EQ(m["total"].get<double>(), 100);

    // The same document is mapped again once it has restocked items. The counts are written as an
    // object from item id to whole number, in contrast to the null seen above.
    inv.refundRestock = {{"item-1", 2}, {"item-2", 5}};
    EXPECT_EQ(inv.toMap()["refund_restock"], Json::parse(R"({"item-1": 2, "item-2": 5})"));
}

// Builds an expected line from positional values. The description is not a parameter: it is "Key"
// for a non-empty id and empty otherwise. So a JSON case with an id must also carry the
// description "Key", and a case without an id must carry none.
InvoiceLineItem lineOf(const char* id, double quantity, const char* unit, double unitPrice, double amount,
                       double taxRate, double lineTotal, double cost) {
    // The order here is that of the line item's own members. Most of them are doubles, so two
    // swapped values would still compile and only show as a failed comparison.
    return {id, id[0] ? QStringLiteral("Key") : QString(), quantity, unit, unitPrice, amount, taxRate, lineTotal, cost};
}

TEST(InvoiceRecord, StoredLinesReadWithDefaults) {
    struct Case {
        const char* name;
        const char* json;
        InvoiceLineItem want;
    };
    // An absent key and a null lead to the same defaults: quantity 1, unit "pcs", and 0 for the
    // amounts. The first case gives only a price of 5, so it must read as one piece at 5 with
    // amount, tax rate, line total and cost all 0.
    const Case cases[] = {
        {"a line without unit or quantity", R"({"id": "x", "description": "Key", "unit_price": 5})",
         lineOf("x", 1, "pcs", 5, 0, 0, 0, 0)},
        {"nulls take the defaults", R"({"quantity": null, "unit": null, "line_total": null})",
         lineOf("", 1, "pcs", 0, 0, 0, 0, 0)},
        {"whole numbers are read as doubles", R"({"id": "n", "description": "Key", "quantity": 2, "unit_price": 4})",
         lineOf("n", 2, "pcs", 4, 0, 0, 0, 0)},
        {"a line saved by the form has no cost",
         R"({"id": "f", "description": "Key", "quantity": 2, "unit": "pcs", "unit_price": 3.5, "tax_rate": 20,
             "line_total": 7, "amount": 7})",
         lineOf("f", 2, "pcs", 3.5, 7, 20, 7, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(InvoiceLineItem::fromJson(Json::parse(c.json)), c.want);
    }
    // The round trip uses a cost of 1.25, so the stored form has to write the cost as well;
    // otherwise it would read back as 0 and the lines would differ.
    const InvoiceLineItem full = lineOf("id", 3, "service", 2.5, 7.5, 10, 7.5, 1.25);
    EXPECT_EQ(InvoiceLineItem::fromJson(full.toJson()), full);
    // Defaults stand in for absent or null values only. A value of the wrong shape, such as a list
    // in place of the line or text in place of the quantity, is refused with an exception.
    EXPECT_THROW(InvoiceLineItem::fromJson(Json::parse("[1]")), std::invalid_argument);
    EXPECT_THROW(InvoiceLineItem::fromJson(Json::parse(R"({"quantity": "two"})")), std::invalid_argument);
}

// The form's version of a line has no cost key. The stored line starts with a cost of 12.5, so a
// leaked cost would show in the key list.
TEST(InvoiceRecord, FormLineDropsTheCostAndReadsBackWithout) {
    const InvoiceLineItem stored = lineOf("l1", 2, "hrs", 30, 60, 20, 60, 12.5);
    const InvoiceFormLine form = InvoiceFormLine::fromInvoiceLine(stored);
    const Json json = form.toJson();
    std::vector<std::string> keys;
    for (auto it = json.begin(); it != json.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "description", "quantity", "unit", "unit_price", "tax_rate",
                                              "line_total", "amount"}));
    // The expected line is the stored one with its cost set to 0, because the reader gives 0 for
    // the absent key. The other members must survive the trip through the form unchanged.
    InvoiceLineItem back = stored;
    back.costPerItem = 0;
    EXPECT_EQ(InvoiceLineItem::fromJson(json), back);
}

// What the sale history offers for a document.
TEST(InvoicePredicates, EachRuleOnTheDocumentsThatTellThemApart) {
    struct Case {
        const char* name;
        const char* type;
        const char* status;
        double total;
        const char* internalNotes;
        // void-or-refund, cancelled sale, live invoice, paid sale, issued,
        // paid non-negative, refundable, outstanding, sale document
        std::array<bool, 9> want;
    };
    // Each row differs from its neighbours in what a rule looks at: type, status, sign of the
    // total or notes. "PAID" and "Cancelled" show that letter case does not matter. For the total
    // that is not a number, comparisons are false, so only the last flag, which does not depend on
    // the total, stays set.
    const Case cases[] = {
        {"refund receipt", "receipt", "paid", -20, "", {1, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"zero receipt paid in capitals", "receipt", "PAID", 0, "", {0, 0, 0, 0, 1, 1, 0, 0, 0}},
        {"paid credit note", "credit_note", "paid", 30, "", {0, 0, 0, 0, 1, 1, 1, 0, 0}},
        {"cancelled invoice with a capital", "invoice", "Cancelled", 50, "", {1, 1, 0, 0, 0, 0, 0, 0, 1}},
        {"sent invoice", "invoice", "sent", 50, "", {0, 0, 1, 0, 1, 0, 0, 1, 1}},
        {"overdue invoice", "invoice", "overdue", 50, "", {0, 0, 1, 0, 1, 0, 0, 1, 1}},
        {"paid counter receipt made an invoice", "receipt", "paid", 40, "inv-9", {0, 0, 0, 1, 1, 1, 1, 0, 1}},
        {"draft quote", "quote", "draft", 10, "", {0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"an unreadable total fails every comparison",
         "invoice",
         "sent",
         std::nan(""),
         "",
         {0, 0, 0, 0, 0, 0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Invoice d;
        d.id = "doc";
        d.documentType = c.type;
        d.status = c.status;
        d.total = c.total;
        d.internalNotes = c.internalNotes;
        // The calls stand in the order given beside the wanted array. The flags carry no names, so
        // a new rule must be added at the same place in both lists and in each case.
        const std::array<bool, 9> got = {d.isVoidOrRefund(),      d.isCancelledSale(), d.isLiveInvoice(),
                                         d.isPaidSale(),          d.isIssued(),        d.isPaidNonNegative(),
                                         d.hasRefundableAmount(), d.isOutstanding(),   d.isSaleDocument()};
        EXPECT_EQ(got, c.want);
    }
}

// Covers two links between documents: the document whose payments a receipt shows, and the sale
// that a refund belongs to.
TEST(InvoicePredicates, LinksToOtherDocuments) {
    Invoice receipt;
    receipt.id = "r1";
    receipt.documentType = "receipt";
    EXPECT_EQ(receipt.paymentOwnerId(), "");  // no invoice to open
    receipt.internalNotes = "inv-7";
    EXPECT_EQ(receipt.paymentOwnerId(), "inv-7");
    Invoice invoice;
    invoice.id = "inv-7";
    invoice.documentType = "invoice";
    // An invoice owns its payments itself, so this marker in its notes must not be taken for the
    // id of another document.
    invoice.internalNotes = "__pos__";
    EXPECT_EQ(invoice.paymentOwnerId(), "inv-7");

    Invoice refund;
    refund.documentType = "receipt";
    refund.total = -5;
    EXPECT_EQ(refund.posLinkId(), std::nullopt);
    // An empty link counts the same as an unset one. A result needs both a negative total and a
    // non-empty id, which the steps below change one at a time.
    refund.creditNoteOf = "";
    EXPECT_EQ(refund.posLinkId(), std::nullopt);
    refund.creditNoteOf = "sale-1";
    EXPECT_EQ(refund.posLinkId(), QString("sale-1"));
    refund.total = 5;  // a sale, not a refund
    EXPECT_EQ(refund.posLinkId(), std::nullopt);
}

TEST(InvoicePredicates, PdfFileNameOfTheNumber) {
    // The left side is raw JSON, so the doubled backslash stands for a single one in the number.
    // Outer spaces are trimmed and each forbidden character becomes one underscore; a blank, null
    // or absent number gives "document", and a numeric 42 is used as text.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"invoice_no": "INV/2024:07"})", "INV_2024_07.pdf"},
        {R"({"invoice_no": " a\\b*c?d\"e<f>g|h "})", "a_b_c_d_e_f_g_h.pdf"},
        {R"({"invoice_no": "   "})", "document.pdf"},
        {R"({"invoice_no": null})", "document.pdf"},
        {R"({})", "document.pdf"},
        {R"({"invoice_no": 42})", "42.pdf"},
    };
    for (const auto& [map, name] : cases) {
        SCOPED_TRACE(map);
        EXPECT_EQ(documentPdfFileName(Json::parse(map)), name);
    }
}

TEST(InvoicePredicates, AmountInTheDocumentsOwnCurrency) {
    InvoiceSettings s;
    s.currencyCode = "EUR";
    s.currencySymbol = "€";
    s.currencyPosition = "after";
    s.decimalPlaces = 2;
    Invoice d;
    d.currencyCode = "USD";
    d.currencySymbol = "$";
    // The symbol comes from the document, while its place after the amount and the two decimals
    // follow the settings.
    EXPECT_EQ(d.formatInDocumentCurrency(1234.5, s), "1.234,50 $");
    // Codes are compared without regard to letter case. The document still carries "$" here, so
    // the expected "€" shows that the settings' own symbol is used once the currencies match.
    d.currencyCode = "eur";  // the same currency: the settings as they are
    EXPECT_EQ(d.formatInDocumentCurrency(2, s), "2,00 €");
}

}  // namespace
}  // namespace qw
