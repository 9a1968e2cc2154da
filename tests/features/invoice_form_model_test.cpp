// The invoice form's own arithmetic: the lines a job proposes, the collapse into service
// lines, the figures with stored totals, the status a save writes, the record, the change
// note and the line editor's checks, at two money decimals.
#include "features/invoices/invoice_form_model.h"

#include <QTimeZone>
#include <gtest/gtest.h>

namespace qw {
namespace {

// Checks the invoice form's calculations without a window or a database, following an invoice from
// the job it starts from to the record that is saved. Job JSON becomes lines, lines can be
// collapsed by tax rate, and the figures come from the lines or from stored totals that still
// apply. The save then derives a status, a key-ordered map, the kept line costs and a change note,
// and the line editor's input is checked on its own. Dates and id bases are passed in as fixed
// values, so results don't depend on the clock. The helpers build options and lines and compare
// whole lists.
InvoiceJobLineOptions jobOptions(double jobRate = 20, double labourRate = 20) {
    InvoiceJobLineOptions o;
    o.decimals = 2;
    o.jobTaxRate = jobRate;
    o.labourTaxRate = labourRate;
    // Filled by position: the suffix for units at the second price, the text of a service or
    // labour line, and the name for an item that has none.
    o.texts = {QStringLiteral("(2nd unit)"), QStringLiteral("Key cutting"), QStringLiteral("Item")};
    // Line ids are built from this number, as in 1700_0, 1700_labor and 1700_service, which lets
    // the cases name them exactly.
    o.idBase = 1700;
    return o;
}

// One expected line in short form; its total is checked against both lineTotal and amount, which
// have to agree.
struct ShortLine {
    const char* id;
    const char* description;
    double quantity;
    const char* unit;
    double price;
    double total;
    double rate;
};

void expectLines(const QList<InvoiceFormLine>& got, const std::vector<ShortLine>& want, const char* name) {
    // A wrong size ends the helper here, since the loop indexes got by the length of want. The
    // calling test still goes on with its next case.
    ASSERT_EQ(got.size(), qsizetype(want.size())) << name;
    for (size_t i = 0; i < want.size(); ++i) {
        const InvoiceFormLine& g = got[qsizetype(i)];
        EXPECT_EQ(g.id, QString::fromLatin1(want[i].id)) << name << " #" << i;
        EXPECT_EQ(g.description, QString::fromUtf8(want[i].description)) << name << " #" << i;
        EXPECT_DOUBLE_EQ(g.quantity, want[i].quantity) << name << " #" << i;
        EXPECT_EQ(g.unit, QString::fromLatin1(want[i].unit)) << name << " #" << i;
        EXPECT_DOUBLE_EQ(g.unitPrice, want[i].price) << name << " #" << i;
        EXPECT_DOUBLE_EQ(g.lineTotal, want[i].total) << name << " #" << i;
        EXPECT_DOUBLE_EQ(g.amount, want[i].total) << name << " #" << i;
        EXPECT_DOUBLE_EQ(g.taxRate, want[i].rate) << name << " #" << i;
    }
}

TEST(InvoiceFormLoad, LinesProposedForAJob) {
    struct Case {
        const char* name;
        const char* job;
        std::vector<ShortLine> want;
    };
    // With price 10 and price_2 8, the first of three units costs 10 and the other two 8 each, 26
    // in all. A unit price is rounded before it is multiplied: 4.006 becomes 4.01 and two cost
    // 8.02, where rounding at the end would give 8.01. The job's own price is a fallback, used
    // when neither items nor labour give a line.
    const Case cases[] = {
        {"a bare job gives no lines", R"({"tax_deductible":true,"price":0})", {}},
        {"second price splits the item",
         R"({"tax_deductible":true,"used_items":[{"name":"Blank","quantity":3,"price":10,"price_2":8}]})",
         {{"1700_0", "Blank", 1, "pcs", 10, 10, 20}, {"1700_1", "Blank (2nd unit)", 2, "pcs", 8, 16, 20}}},
        {"one unit with a second price is one line",
         R"({"tax_deductible":true,"used_items":[{"name":"Blank","quantity":1,"price":10,"price_2":8}]})",
         {{"1700_0", "Blank", 1, "pcs", 10, 10, 20}}},
        {"cost stands in for a missing price, the item text for a missing name, the item's rate wins",
         R"({"tax_deductible":true,"used_items":[{"quantity":2,"cost_per_item":4.006,"tax_rate":10}]})",
         {{"1700_0", "Item", 2, "pcs", 4.01, 8.02, 10}}},
        {"labour threshold: 0.001 gives no line, the job price then does",
         R"({"tax_deductible":true,"manual_cost":0.001,"price":50})",
         {{"1700_service", "Key cutting", 1, "service", 50, 50, 20}}},
        {"labour line, and the price adds nothing beside it",
         R"({"tax_deductible":true,"manual_cost":30,"price":50})",
         {{"1700_labor", "Key cutting", 1, "service", 30, 30, 5}}},
        {"an untaxed job gives rate 0 everywhere",
         R"({"tax_deductible":false,"manual_cost":30,"used_items":[{"name":"Fob","quantity":1,"price":9,"tax_rate":20}]})",
         {{"1700_0", "Fob", 1, "pcs", 9, 9, 0}, {"1700_labor", "Key cutting", 1, "service", 30, 30, 0}}},
    };
    for (const Case& c : cases) {
        // The two rates differ so that a case can tell them apart: items and the job price take
        // 20, the labour line takes 5.
        InvoiceJobLineOptions o = jobOptions(20, 5);
        expectLines(invoiceLinesFromJob(Json::parse(c.job), o), c.want, c.name);
    }
}

TEST(InvoiceFormLoad, TaxRatesOfJobAndDocument) {
    const std::vector<double> rates{0, 5, 10, 20};
    // Without a usable rate on the job the configured list decides, and it gives 5, passing over
    // the leading 0.
    EXPECT_DOUBLE_EQ(invoiceJobTaxRate(Json::parse(R"({})"), rates), 5);
    EXPECT_DOUBLE_EQ(invoiceJobTaxRate(Json::parse(R"({"tax_rate":null})"), rates), 5);
    // A stored 0 is a real choice and is kept, unlike a missing, null or negative rate, which
    // falls back to the list.
    EXPECT_DOUBLE_EQ(invoiceJobTaxRate(Json::parse(R"({"tax_rate":0})"), rates), 0);
    EXPECT_DOUBLE_EQ(invoiceJobTaxRate(Json::parse(R"({"tax_rate":-1})"), rates), 5);
    // A list holding nothing above 0 still gives a rate, namely 0.
    EXPECT_DOUBLE_EQ(invoiceJobTaxRate(Json::parse(R"({})"), {0}), 0);
    QList<InvoiceFormLine> lines(2);
    lines[1].taxRate = 8;
    // The first line has no rate of its own, so the second line's 8 is taken, even though the
    // configured list lacks it.
    EXPECT_DOUBLE_EQ(invoiceDefaultTaxRate(lines, rates), 8);
    EXPECT_DOUBLE_EQ(invoiceDefaultTaxRate({}, rates), 5);
}

TEST(InvoiceFormLoad, StoredPercentDiscountReopens) {
    QList<InvoiceFormLine> lines(1);
    lines[0].amount = lines[0].lineTotal = 80;
    // The percent is worked back from the amount: 10 of 80 is 12.5 %, and 8 of 80 is 10 %.
    EXPECT_EQ(discountPercentFromAmount(lines, 10, 2), std::optional<double>(12.5));
    EXPECT_EQ(discountPercentFromAmount(lines, 8, 2), std::optional<double>(10));
    // More than the lines come to: no percent gives it back, so it reopens as fixed.
    EXPECT_EQ(discountPercentFromAmount(lines, 100, 2), std::nullopt);
    // Without lines there is no sum to take a percent of, so there is no result either.
    EXPECT_EQ(discountPercentFromAmount({}, 10, 2), std::nullopt);
}

// Price, line total and amount all take the same value, so a test that needs another quantity has
// to set quantity and price itself. The description is filled to keep the line from looking empty.
InvoiceFormLine line(const char* id, double total, double rate, const char* unit = "pcs") {
    InvoiceFormLine l;
    l.id = QString::fromLatin1(id);
    l.description = QStringLiteral("x");
    l.unit = QString::fromLatin1(unit);
    l.unitPrice = l.lineTotal = l.amount = total;
    l.taxRate = rate;
    return l;
}

TEST(InvoiceFormCollapse, CollapseUndoAndTheOffer) {
    // Two rates among three lines: a and b merge into 80 at 20 %, c stays alone with 40 at 10 %.
    // Merging across rates would lose the split that the tax needs.
    const QList<InvoiceFormLine> job{line("a", 50, 20), line("b", 30, 20), line("c", 40, 10)};
    const QList<InvoiceFormLine> collapsed = collapseInvoiceLines(job, QStringLiteral("D"), 2, 99);
    expectLines(collapsed, {{"99_svc_0", "D", 1, "service", 80, 80, 20}, {"99_svc_1", "D", 1, "service", 40, 40, 10}},
                "collapse");
    // Same ids and same number of lines, other money: the offer has to compare the contents of
    // lines to notice this.
    QList<InvoiceFormLine> edited = collapsed;
    edited[0].unitPrice = edited[0].lineTotal = edited[0].amount = 81;
    QList<InvoiceFormLine> added = collapsed;
    added << line("n", 5, 0);

    using O = InvoiceCollapseOffer;
    struct Case {
        const char* name;
        bool credit;
        std::optional<QList<InvoiceFormLine>> jobLines, collapsedLines;
        QList<InvoiceFormLine> current;
        O want;
    };
    // Undo is offered while the current lines equal the collapsed ones, and ends with an edit or
    // an added line, since going back would drop that work. A null jobLines means the form was not
    // filled from a job, an empty list that the job gave no lines; neither has anything to
    // collapse. A single service line is already in the collapsed form.
    const Case cases[] = {
        {"filled from a job, untouched", false, job, std::nullopt, job, O::collapse},
        {"after collapsing", false, job, collapsed, collapsed, O::undo},
        {"a collapsed line edited", false, job, collapsed, edited, O::none},
        {"a line added after collapsing", false, job, collapsed, added, O::none},
        {"undo done: collapse again", false, job, std::nullopt, job, O::collapse},
        {"not from a job", false, std::nullopt, std::nullopt, job, O::none},
        {"credit note", true, job, std::nullopt, job, O::none},
        {"one service line", false, QList{line("s", 50, 20, "service")}, std::nullopt,
         QList{line("s", 50, 20, "service")}, O::none},
        {"a job without lines", false, QList<InvoiceFormLine>{}, std::nullopt, {}, O::none},
    };
    for (const Case& c : cases)
        EXPECT_EQ(invoiceCollapseOffer(c.credit, c.jobLines, c.collapsedLines, c.current), c.want) << c.name;
}

TEST(InvoiceFormFigures, TaxSubtotalTotalAndStoredTotals) {
    const QList<InvoiceFormLine> job{line("a", 50, 20), line("b", 30, 0)};
    InvoiceFigureInputs in;
    in.lines = job;
    in.discountText = QStringLiteral("0");
    const InvoiceFormFigures plain = computeInvoiceFormFigures(in);
    // The order is subtotal, discount, tax, total, rate. The tax is 20 % of 50, and 10 over a net
    // of 80 gives the mixed rate of 12.5.
    EXPECT_EQ(plain, (InvoiceFormFigures{80, 0, 10, 90, 12.5}));

    in.discountText = QStringLiteral("10");
    in.discountType = QStringLiteral("percent");
    // Ten percent of 80 is 8, of which the taxed line bears 5: 20 % of 45 is 9, and 80 - 8 + 9 =
    // 81.
    EXPECT_EQ(computeInvoiceFormFigures(in), (InvoiceFormFigures{80, 8, 9, 81, 12.5}));

    in.taxMode = QStringLiteral("inclusive");
    in.discountText = QStringLiteral("0");
    const InvoiceFormFigures inclusive = computeInvoiceFormFigures(in);
    // The tax is contained in the price: 50 x 20 / 120 = 8.33. The subtotal shrinks by it and the
    // total stays at 80.
    EXPECT_DOUBLE_EQ(inclusive.tax, 8.33);
    EXPECT_DOUBLE_EQ(inclusive.subtotal, 71.67);
    EXPECT_DOUBLE_EQ(inclusive.total, 80);

    // After collapsing the two rates into one line, the tax still comes from the job lines.
    InvoiceFigureInputs collapsed;
    collapsed.lines = {line("s", 80, 20, "service")};
    // Taxed by itself, the collapsed line would give 20 % of 80, which is 16; the job lines give
    // 10.
    collapsed.taxLinesBeforeCollapse = job;
    collapsed.discountText = QStringLiteral("0");
    EXPECT_DOUBLE_EQ(computeInvoiceFormFigures(collapsed).tax, 10);

    // Stored totals stand while lines, discount text, type and tax mode stand.
    InvoiceFigureInputs edit;
    edit.lines = job;
    edit.discountText = QStringLiteral("0");
    // Each stored figure is a cent or so off what the lines give, which shows whether it was kept
    // or worked out again.
    edit.stored = InvoiceStoredTotals{80.01, 9.99, 90.0};
    // The fingerprint has to be taken from the same four inputs as the form holds, otherwise the
    // stored totals are dropped at once.
    edit.storedFingerprint = totalsFingerprint(job, edit.discountText, edit.discountType, edit.taxMode);
    const InvoiceFormFigures kept = computeInvoiceFormFigures(edit);
    EXPECT_DOUBLE_EQ(kept.subtotal, 80.01);
    EXPECT_DOUBLE_EQ(kept.tax, 9.99);
    EXPECT_DOUBLE_EQ(kept.total, 90.0);
    // The fingerprint holds the discount as text, so "0.0" differs from "0" though both mean
    // nothing, and the figures are worked out again.
    edit.discountText = QStringLiteral("0.0");
    EXPECT_EQ(computeInvoiceFormFigures(edit), plain);
}

TEST(InvoiceFormDiscount, PercentGuard) {
    struct Case {
        const char* type;
        const char* text;
        bool accepted;
    };
    // An empty text and a lone point pass because they occur while a number is being typed. The
    // limit of 100 holds for a percent alone, so a fixed 250 passes; letters and a minus sign are
    // refused.
    const Case cases[] = {
        {"percent", "100", true}, {"percent", "150", false}, {"percent", "100,5", false}, {"percent", "", true},
        {"percent", ".", true},   {"fixed", "250", true},    {"fixed", "12a", false},     {"percent", "-5", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(discountTextAccepted(QString::fromLatin1(c.type), QString::fromLatin1(c.text)), c.accepted)
            << c.type << " " << c.text;
}

TEST(InvoiceFormSave, StatusWritten) {
    const QDate today(2026, 3, 10);
    struct Case {
        const char* name;
        std::optional<QString> stored;
        QDate due;
        double paid, total;
        const char* want;
    };
    // A null stored status means a new invoice, whose status follows from the money. An existing
    // invoice keeps its status even when it is paid in full or past due; the exception is
    // "overdue", which becomes "sent" once the due date is today or later.
    const Case cases[] = {
        {"new, nothing paid", std::nullopt, today, 0, 100, "draft"},
        {"new, paid in full", std::nullopt, today, 100, 100, "paid"},
        {"new, half paid", std::nullopt, today, 50, 100, "sent"},
        {"overdue moved to today", QStringLiteral("overdue"), today, 0, 100, "sent"},
        {"overdue kept in the past", QStringLiteral("overdue"), today.addDays(-1), 0, 100, "overdue"},
        {"a stored status stays", QStringLiteral("sent"), today.addDays(-5), 100, 100, "sent"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(invoiceStatusForSave(c.stored, c.due, today, 2, c.paid, c.total), QString::fromLatin1(c.want))
            << c.name;
    // A fraction below half a cent is forgiven, a whole cent is not.
    EXPECT_TRUE(paidCoversTotal(2, 100, 100.004));
    EXPECT_FALSE(paidCoversTotal(2, 100, 100.01));
    // Paying nothing does not cover a total of nothing, so an empty invoice is not taken for a
    // paid one.
    EXPECT_FALSE(paidCoversTotal(2, 0, 0));
}

TEST(InvoiceFormSave, RecordKeysInOrderWithNullsForEmptyTexts) {
    InvoiceFormRecord r;
    r.number = QStringLiteral("INV-1");
    r.clientName = QStringLiteral("Ada");
    r.invoiceDate = QDateTime(QDate(2026, 3, 10), QTime(12, 0), QTimeZone::utc());
    r.dueDate = r.invoiceDate.addDays(14);
    r.status = QStringLiteral("paid");
    r.paid = true;
    r.paymentMethod = QStringLiteral("CARD");
    r.lines = {line("a", 50, 20)};
    // Blank text has to be stored as null, just like the empty texts left unset in this record.
    r.notes = QStringLiteral("  ");
    r.discountType = QStringLiteral("fixed");
    r.taxMode = QStringLiteral("exclusive");
    const Json m = invoiceFormMap(r);
    std::vector<std::string> keys;
    // The keys are collected in the map's own order, and the expected order is not alphabetical,
    // so a JSON type that sorts its keys would fail here.
    for (auto it = m.begin(); it != m.end(); ++it) keys.push_back(it.key());
    const std::vector<std::string> want{
        "invoice_no",   "job_id",         "job_title",      "client_id",      "client_name",   "client_email",
        "client_phone", "client_address", "client_tax_id",  "client_company", "invoice_date",  "due_date",
        "status",       "paid_date",      "payment_method", "line_items",     "subtotal",      "tax_rate",
        "tax_amount",   "tax_mode",       "discount",       "total",          "notes",         "vehicle_id",
        "vehicle_info", "property_id",    "property_info",  "discount_type",  "currency_code", "currency_symbol"};
    EXPECT_EQ(keys, want);
    EXPECT_TRUE(m["client_email"].is_null());
    EXPECT_TRUE(m["notes"].is_null());
    EXPECT_TRUE(m["job_id"].is_null());
    EXPECT_EQ(m["client_name"], "Ada");
    // The record has no paid date of its own: a paid invoice takes its invoice date.
    EXPECT_EQ(m["paid_date"], m["invoice_date"]);
    EXPECT_EQ(m["invoice_date"], "2026-03-10T12:00:00.000Z");
    r.paid = false;
    // For an unpaid invoice the key is left out altogether, unlike the empty texts, which are
    // written as null.
    EXPECT_FALSE(invoiceFormMap(r).contains("paid_date"));
}

TEST(InvoiceFormSave, EditKeepsLineCostsByLineId) {
    const QList<InvoiceFormLine> lines{line("kept", 50, 20), line("new", 5, 0)};
    // Costs are matched by line id and not by position. The new line has no stored cost and gets
    // 0, and the cost of a line that is gone is ignored.
    const Json items = lineItemsWithCosts(lines, {{QStringLiteral("kept"), 12.5}, {QStringLiteral("gone"), 3}});
    ASSERT_EQ(items.size(), 2u);
    EXPECT_DOUBLE_EQ(items[0]["cost_per_item"].get<double>(), 12.5);
    EXPECT_DOUBLE_EQ(items[1]["cost_per_item"].get<double>(), 0);
    EXPECT_EQ(items[0]["id"], "kept");
}

TEST(InvoiceFormSave, ChangeNoteListsMoneyButNotLines) {
    // Turns a value into the text shown for it; null becomes an empty text.
    const auto text = [](const QString&, const Json& v) -> QString {
        return v.is_null() ? QString() : QString::fromStdString(v.is_string() ? v.get<std::string>() : v.dump());
    };
    const Json stored = Json::parse(
        R"({"invoice_no":"A","line_items":[{"id":"1"}],"subtotal":10,"tax_rate":20,"tax_amount":2,"total":12,"notes":null,"user_id":"u"})");
    Json map = stored;
    // Equal maps give no note at all, not a note with an empty list.
    EXPECT_EQ(invoiceChangeNote(stored, map, text), std::nullopt);
    // The lines and the tax rate change as well, yet the note below names just the three amounts
    // that follow from them.
    map["line_items"] = Json::parse(R"([{"id":"1"},{"id":"2"}])");
    map["subtotal"] = 20;
    map["tax_rate"] = 10;
    map["tax_amount"] = 4;
    map["total"] = 24;
    const std::optional<QString> note = invoiceChangeNote(stored, map, text);
    // Stops the test before the optional is read. The note is itself JSON, with a text key and the
    // changed fields' keys joined by commas.
    ASSERT_TRUE(note);
    const Json parsed = Json::parse(note->toStdString());
    EXPECT_EQ(parsed["key"], "invoices.history_fields_updated");
    EXPECT_EQ(parsed["namedArgs"]["fields"],
              "invoices.field_subtotal, invoices.field_tax_amount, invoices.field_total");
}

TEST(InvoiceLineEditorCheck, RefusalsInOrderAndTheLine) {
    // The helper sets the price to the full 30, so quantity and price are set to 3 x 10 to give
    // the refund cases separate limits for each.
    InvoiceFormLine refundLine = line("r", 30, 20);
    refundLine.quantity = 3;
    refundLine.unitPrice = 10;
    struct Case {
        const char* name;
        const char* description;
        const char* quantity;
        const char* price;
        const char* unit;
        bool refund;
        const char* error;  // empty: saved
    };
    // A comma counts as the decimal point. A refund may exceed the original quantity by a rounding
    // remainder, 3.00005 against 3, but not by 0.001, and it may split pieces, which a normal line
    // may not.
    const Case cases[] = {
        {"description of spaces", "   ", "1", "5", "pcs", false, "invoices.description_required"},
        {"quantity 0", "a", "0", "5", "pcs", false, "invoices.quantity_must_be_positive"},
        {"quantity empty", "a", "", "5", "pcs", false, "invoices.quantity_must_be_positive"},
        {"fraction of pieces", "a", "2,5", "5", "pcs", false, "invoices.quantity_whole_for_pcs"},
        {"fraction of hours", "a", "2,5", "5", "hrs", false, ""},
        {"price empty", "a", "1", "", "pcs", false, "invoices.price_must_be_positive"},
        {"price 0", "a", "1", "0", "pcs", false, "invoices.price_must_be_positive"},
        {"price a lone point", "a", "1", ".", "pcs", false, "invoices.price_must_be_positive"},
        {"refund within rounding", "a", "3.00005", "10", "pcs", true, ""},
        {"refund above the quantity", "a", "3.001", "10", "pcs", true, "invoices.refund_exceeds"},
        {"refund above the price", "a", "1", "10.5", "pcs", true, "invoices.refund_exceeds"},
        {"refund takes a fraction of pieces", "a", "1.5", "10", "pcs", true, ""},
    };
    for (const Case& c : cases) {
        const InvoiceLineInput in{QString::fromLatin1(c.description), QString::fromLatin1(c.quantity),
                                  QString::fromLatin1(c.price), QString::fromLatin1(c.unit), 20};
        const InvoiceLineCheck got =
            checkInvoiceLine(in, c.refund ? std::optional(refundLine) : std::nullopt, c.refund, 1234);
        EXPECT_EQ(got.errorKey, QString::fromLatin1(c.error)) << c.name;
        // A check gives either a line or an error key, not both and not neither.
        EXPECT_EQ(got.line.has_value(), got.errorKey.isEmpty()) << c.name;
    }
    const InvoiceLineCheck added = checkInvoiceLine(
        {QStringLiteral(" Key "), QStringLiteral("2"), QStringLiteral("12.345"), QStringLiteral("pcs"), 10},
        std::nullopt, false, 1700000000123);
    ASSERT_TRUE(added.line);
    EXPECT_EQ(added.line->id, QStringLiteral("1700000000123"));
    EXPECT_EQ(added.line->description, QStringLiteral("Key"));
    // The price keeps its three decimals: 2 x 12.345 is 24.69, while rounding it to 12.35 first
    // would give 24.70.
    EXPECT_DOUBLE_EQ(added.line->amount, 2 * 12.345);
    EXPECT_DOUBLE_EQ(added.line->lineTotal, 2 * 12.345);
    EXPECT_DOUBLE_EQ(added.line->taxRate, 10);
    const InvoiceLineCheck edited =
        checkInvoiceLine({QStringLiteral("b"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("pcs"), 0},
                         refundLine, false, 5);
    // An edited line keeps its id and leaves the passed number 5 unused; stored costs are found
    // again by this id.
    EXPECT_EQ(edited.line->id, QStringLiteral("r"));
}

TEST(InvoiceLineEditorCheck, ChoicesOffered) {
    // The default rate 8 is added to the configured ones and the result is sorted upwards.
    EXPECT_EQ(invoiceLineRateChoices({20, 10, 0}, 8, std::nullopt), (std::vector<double>{0, 8, 10, 20}));
    // The third argument is the edited line's own rate, offered even when it is not configured.
    EXPECT_EQ(invoiceLineRateChoices({}, 0, 7.5), (std::vector<double>{0, 7.5}));
    // "service" comes first, the repeated "pcs" is dropped, and the line's own unit is added at
    // the end if the list lacks it.
    EXPECT_EQ(
        invoiceLineUnitChoices({QStringLiteral("pcs"), QStringLiteral("hrs"), QStringLiteral("pcs")},
                               QStringLiteral("box")),
        (QStringList{QStringLiteral("service"), QStringLiteral("pcs"), QStringLiteral("hrs"), QStringLiteral("box")}));
    EXPECT_EQ(invoiceLineUnitChoices({QStringLiteral("pcs")}, QStringLiteral("service")),
              (QStringList{QStringLiteral("service"), QStringLiteral("pcs")}));
    EXPECT_EQ(invoiceQuantityText(2), QStringLiteral("2"));
    EXPECT_EQ(invoiceQuantityText(2.5), QStringLiteral("2.5"));
    EXPECT_TRUE(invoiceLineWholeRule(QStringLiteral("pcs"), false));
    EXPECT_FALSE(invoiceLineWholeRule(QStringLiteral("pcs"), true));
    EXPECT_FALSE(invoiceLineWholeRule(QStringLiteral("hrs"), false));
}

}  // namespace
}  // namespace qw
