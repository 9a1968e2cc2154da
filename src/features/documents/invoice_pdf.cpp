// Invoices, quotes and credit notes on A4 pages: the header with the title
// and both parties on every page, the vehicle box and the line table flowing
// over the pages, the closing section in two balanced columns, and the footer
// with its page number on every page.
#include "features/documents/invoice_pdf.h"
#include "features/documents/pdf_text_map.h"

#include "core/json.h"

#include "core/async.h"
#include "core/errors.h"
#include "core/log.h"
#include "data/app_database.h"
#include "features/documents/document_format.h"
#include "features/documents/document_inputs.h"
#include "features/documents/local_pdf_cache.h"
#include "features/documents/pdf_flow.h"
#include "features/documents/pdf_fonts.h"
#include "settings/settings_service.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>

namespace qw {

namespace {

using pdf::Align;
using pdf::BoxStyle;
using pdf::Corners;
using pdf::Padding;
using pdf::Ptr;

// Print colours of the A4 page (a printed page has no theme): detail lines,
// the footer note, the page number, the generated-with line, table borders
// and stripes, the totals' fill and balance bar, the discount.
const QColor kDetail(0x61, 0x61, 0x61);
const QColor kFooterNote(0x75, 0x75, 0x75);
const QColor kPageNumber(0x9E, 0x9E, 0x9E);
const QColor kGenerated(0xBD, 0xBD, 0xBD);
const QColor kRule(0xEE, 0xEE, 0xEE);
const QColor kStripe(0xFA, 0xFA, 0xFA);
const QColor kBalance(0xF5, 0xF5, 0xF5);
const QColor kDiscount(0xD3, 0x2F, 0x2F);
const QColor kEntryLabel(0x75, 0x75, 0x75);
// Ink for whatever is filled with the accent colour: the contact badges, the table heads and the
// total bar.
const QColor kOnAccent(Qt::white);

// The builders of one page, over the paint device both passes measure on.
class A4Page {
public:
    // `in` must hold its labels, as the optional is dereferenced unchecked. The page keeps
    // references to `in` and `fonts`, so both have to outlive it; only the date formatter is its
    // own.
    A4Page(QPaintDevice* device, const DocumentPageInputs& in, const PdfFontSet& fonts, QString datePattern)
        : device_(device),
          in_(in),
          s_(in.settings),
          labels_(*in.labels),
          fonts_(fonts),
          date_(documentDateFormat(datePattern, in.language)) {}

    Ptr pageHeader() const;
    std::vector<pdf::FlowItem> pageContent() const;
    Ptr pageFooter(int page, int pageCount) const;

private:
    QString L(const QString& custom, const char* key) const { return labels_.label(custom, QString::fromLatin1(key)); }
    QFont font(double size, bool bold = false) const { return fonts_.font(size, bold); }
    Ptr text(const QString& t, double size, bool bold = false, const QColor& colour = Qt::black,
             Qt::Alignment align = Qt::AlignLeft, const QString& link = {}) const {
        return pdf::text(device_, t, font(size, bold), colour, align, link);
    }
    // Converted to local time before the day is taken: 23:30 UTC prints as the next day on a
    // machine two hours ahead.
    QString dateText(const Instant& when) const { return date_(when.toLocal().toQDateTime().date()); }

    Ptr dateRow(const QString& label, const Instant& when) const;
    Ptr contactLine(const QString& letter, const QString& value, const QString& link) const;
    Ptr fromBox() const;
    Ptr billToBox() const;
    Ptr vehicleBox() const;
    pdf::FlowItem lineTable() const;
    Ptr lineTableRow(const Json& line, size_t index, size_t count, bool taxColumn) const;
    std::vector<double> columnFlex(bool taxColumn) const;
    pdf::FlowItem closingSection() const;

    Ptr entry(const QString& label, const QString& value) const;
    Ptr framed(std::vector<Ptr> children, Align align = Align::Start) const;
    Ptr titleRow(const QString& title) const;
    Ptr titledBox(const QString& title, Ptr body) const;
    Ptr amountRow(const QString& label, const QString& value, const QColor& valueColour = Qt::black) const;
    Ptr paymentBox() const;
    Ptr paidBox() const;
    Ptr totalsBox() const;
    Ptr signatureBox() const;

    // Decides both whether pageContent adds the box and whether closingSection reserves room for
    // it. vehicleBox repeats the two conditions for its cells; if they drift apart, an empty box
    // could be drawn.
    bool vehicleShown() const {
        return (!in_.vehicleText.isEmpty() && s_.showVehicle) || (!in_.propertyText.isEmpty() && s_.showProperty);
    }

    QPaintDevice* device_;
    const DocumentPageInputs& in_;
    const InvoiceSettings& s_;
    const DocumentLabelResolver& labels_;
    const PdfFontSet& fonts_;
    std::function<QString(const QDate&)> date_;
};

Ptr A4Page::dateRow(const QString& label, const Instant& when) const {
    return pdf::row({{text(label + QStringLiteral(": "), 8, true, in_.accent)}, {text(dateText(when), 8)}},
                    Align::Center);
}

// Built from the top down: an accent bar, the logo with the title block, then the two party boxes
// with equal shares of the width. The title block is collected first because it goes into the row
// last, after the optional logo.
Ptr A4Page::pageHeader() const {
    std::vector<Ptr> title;
    title.push_back(text(in_.title, 20, true, in_.accent, Qt::AlignRight));
    title.push_back(pdf::gap(4));
    QString numberLabel = in_.isQuote        ? L(s_.labelQuoteNo, "quote_no")
                          : in_.isCreditNote ? L(s_.labelCreditNoteNo, "credit_note_no")
                                             : L(s_.labelInvoiceNo, "invoice_no");
    // Keeps something in front of the number when the label resolves to an empty text.
    if (numberLabel.isEmpty()) numberLabel = QStringLiteral("#");
    title.push_back(text(numberLabel + QLatin1Char(' ') + in_.number, 10, false, in_.secondary, Qt::AlignRight));
    title.push_back(pdf::gap(6));
    title.push_back(
        dateRow(in_.isQuote ? L(s_.labelQuoteDate, "quote_date") : L(s_.labelInvoiceDate, "date"), in_.issueDate));
    // A due date is printed only while payment is awaited, so a document that is not waiting for
    // money has the issue date alone.
    if (in_.awaitingPayment) {
        title.push_back(pdf::gap(3));
        title.push_back(dateRow(L(s_.labelDueDate, "due_date"), in_.dueDate));
    }
    std::vector<pdf::Cell> titleRow;
    // The logo's gap is added together with it, so without a logo no indent is left behind.
    if (in_.logo && !in_.logo->isNull() && s_.showLogo) {
        titleRow.push_back({pdf::image(*in_.logo, 90, 90)});
        titleRow.push_back({pdf::gap(12)});
    }
    // An empty cell that takes the spare width and pushes the title to the right edge, with or
    // without a logo.
    titleRow.push_back({pdf::gap(0), 1});
    titleRow.push_back({pdf::column(std::move(title), Align::End)});

    return pdf::column({pdf::bar(-1, 3, in_.accent, 2), pdf::gap(10), pdf::row(std::move(titleRow), Align::Center),
                        pdf::gap(14), pdf::row({{fromBox(), 1}, {pdf::gap(12)}, {billToBox(), 1}}, Align::Start)},
                       Align::Stretch);
}

// One contact entry: a one-letter badge in the accent colour, then the value as a link. The
// value's cell takes the remaining width.
Ptr A4Page::contactLine(const QString& letter, const QString& value, const QString& link) const {
    BoxStyle badge;
    badge.width = 14;
    badge.height = 14;
    badge.fill = in_.accent;
    badge.corners = Corners::all(3);
    badge.horizontal = Align::Center;
    badge.vertical = Align::Center;
    // One point of padding below raises the centred "@" slightly inside the badge.
    if (letter == u"@") badge.padding.bottom = 1;
    return pdf::row({{pdf::box(text(letter, 8, true, kOnAccent, Qt::AlignHCenter), badge)},
                     {pdf::gap(3)},
                     {text(value, 8, false, kDetail, Qt::AlignLeft, link), 1}},
                    Align::Center);
}

// Shared by both party boxes so they look alike. A fraction of 0.95 leaves a twentieth of the
// distance from white: a channel of 55 becomes 55 + 0.95 * 200 = 245.
BoxStyle partyBoxStyle(const QColor& accent) {
    BoxStyle style;
    style.padding = Padding::all(10);
    style.fill = tintTowardWhite(accent, 0.95);
    style.corners = Corners::all(6);
    return style;
}

// The issuer's box. Each optional entry brings its own gap, so an empty setting leaves neither a
// line nor a hole.
Ptr A4Page::fromBox() const {
    std::vector<Ptr> c;
    c.push_back(text(L(s_.labelFrom, "from"), 8, true, in_.accent));
    c.push_back(pdf::gap(4));
    // The name's line stands even without a name.
    c.push_back(text(s_.companyName.isEmpty() ? QStringLiteral(" ") : s_.companyName, 9, true));
    const QString legal = s_.companyLegalName.trimmed();
    // The legal name is printed only when it says something new: it is compared without case and
    // outer spaces, so "Acme Ltd" and "ACME LTD " give one line.
    if (!legal.isEmpty() && legal.compare(s_.companyName.trimmed(), Qt::CaseInsensitive) != 0)
        c.push_back(text(legal, 8, false, in_.secondary));
    if (const QString address = s_.companyAddressLines(); !address.isEmpty()) {
        c.push_back(pdf::gap(3));
        c.push_back(text(address, 8, false, kDetail));
    }
    if (!s_.phone.isEmpty()) {
        c.push_back(pdf::gap(3));
        c.push_back(contactLine(QStringLiteral("T"), s_.phone, QStringLiteral("tel:") + s_.phone));
    }
    if (!s_.email.isEmpty()) {
        c.push_back(pdf::gap(3));
        c.push_back(contactLine(QStringLiteral("@"), s_.email, QStringLiteral("mailto:") + s_.email));
    }
    if (!s_.website.isEmpty()) {
        c.push_back(pdf::gap(3));
        // Text that does not start with "http" gets the https scheme for the link; the printed
        // text stays as stored.
        const QString link =
            s_.website.startsWith(QLatin1String("http")) ? s_.website : QStringLiteral("https://") + s_.website;
        c.push_back(contactLine(QStringLiteral("W"), s_.website, link));
    }
    if (!s_.taxIdNumber.isEmpty()) {
        c.push_back(pdf::gap(3));
        c.push_back(text(L(s_.taxIdLabel, "tax_id") + QStringLiteral(": ") + s_.taxIdNumber, 8, false, kDetail));
    }
    if (!s_.companyRegistrationNumber.isEmpty()) {
        c.push_back(pdf::gap(2));
        c.push_back(text(L(s_.companyRegistrationLabel, "registration_no") + QStringLiteral(": ") +
                             s_.companyRegistrationNumber,
                         8, false, kDetail));
    }
    if (!s_.additionalIdNumber.isEmpty()) {
        c.push_back(pdf::gap(2));
        // This label has no document text behind it, so an empty one falls back to a fixed "ID"
        // rather than going through L.
        const QString label = s_.additionalIdLabel.isEmpty() ? QStringLiteral("ID") : s_.additionalIdLabel;
        c.push_back(text(label + QStringLiteral(": ") + s_.additionalIdNumber, 8, false, kDetail));
    }
    return pdf::box(pdf::column(std::move(c), Align::Stretch), partyBoxStyle(in_.accent));
}

// The customer's box, in the order of the issuer's. A company takes the bold heading line and the
// person's name moves below it in smaller, regular type.
Ptr A4Page::billToBox() const {
    std::vector<Ptr> c;
    c.push_back(text(L(s_.labelBillTo, "bill_to"), 8, true, in_.accent));
    c.push_back(pdf::gap(4));
    const bool company = !in_.clientCompany.isEmpty();
    if (company) c.push_back(text(in_.clientCompany, 9, true));
    // The name is left out only when the setting asks for it and there is a company; a client
    // without one keeps the name as the heading.
    if (!(s_.billToCompanyOnly && company)) c.push_back(text(in_.clientName, company ? 8 : 9, !company));
    if (!in_.clientAddress.isEmpty()) {
        c.push_back(pdf::gap(3));
        c.push_back(text(in_.clientAddress, 8, false, kDetail));
    }
    if (!in_.clientPhone.isEmpty()) {
        c.push_back(pdf::gap(3));
        c.push_back(contactLine(QStringLiteral("T"), in_.clientPhone, QStringLiteral("tel:") + in_.clientPhone));
    }
    if (!in_.clientEmail.isEmpty()) {
        c.push_back(pdf::gap(3));
        c.push_back(contactLine(QStringLiteral("@"), in_.clientEmail, QStringLiteral("mailto:") + in_.clientEmail));
    }
    if (!in_.clientTaxId.isEmpty()) {
        c.push_back(pdf::gap(3));
        // The same label setting as for the issuer's own tax number, so changing it changes both
        // boxes.
        c.push_back(text(L(s_.taxIdLabel, "tax_id") + QStringLiteral(": ") + in_.clientTaxId, 8, false, kDetail));
    }
    return pdf::box(pdf::column(std::move(c), Align::Stretch), partyBoxStyle(in_.accent));
}

// To be called only when vehicleShown() holds, otherwise the row has no cells. A single text gets
// the full width, two share it equally.
Ptr A4Page::vehicleBox() const {
    std::vector<pdf::Cell> cells;
    const auto cell = [&](const QString& label, const QString& value) {
        cells.push_back({pdf::spans(device_, {{label + QStringLiteral(": "), font(9, true), in_.accent},
                                              {value, font(9), Qt::black}}),
                         1});
    };
    if (!in_.vehicleText.isEmpty() && s_.showVehicle) cell(L(s_.labelVehicle, "vehicle"), in_.vehicleText);
    if (!in_.propertyText.isEmpty() && s_.showProperty) cell(L(s_.labelProperty, "property"), in_.propertyText);
    BoxStyle style;
    style.padding = Padding::sides(14, 10);
    style.fill = tintTowardWhite(in_.accent, 0.92);
    style.corners = Corners::all(6);
    return pdf::box(pdf::row(std::move(cells), Align::Center), style);
}

// Width shares for the heads and for the rows; both take them from here, which keeps the columns
// aligned. The order must match the cells: description, quantity, unit price, the optional tax,
// amount. The description gets 4.0 of 9.2 (about 43%) with the tax column and 4.5 of 8.7 (about
// 52%) without.
std::vector<double> A4Page::columnFlex(bool taxColumn) const {
    if (taxColumn) return {4.0, 1.2, 1.5, 1.0, 1.5};
    return {4.5, 1.2, 1.5, 1.5};
}

// Builds the head and one row per line item. The tax column is decided once for the whole table
// and passed to each row, so heads and rows have the same number of cells.
pdf::FlowItem A4Page::lineTable() const {
    bool anyRate = false;
    for (const Json& line : in_.lineItems) anyRate = anyRate || documentNumberAt(line, "tax_rate") > 0;
    // One line with a rate above 0 is enough for the column; when none has one, it appears only if
    // zero rates are to be shown. The breakdown setting must be on in both cases.
    const bool taxColumn = s_.showTaxBreakdown && (anyRate || s_.showZeroTaxRate);
    const std::vector<double> flex = columnFlex(taxColumn);

    std::vector<std::pair<QString, Qt::Alignment>> heads = {
        {L(s_.labelDescription, "description"), Qt::AlignLeft},
        {L(s_.labelQuantity, "quantity"), Qt::AlignHCenter},
        {L(s_.labelUnitPrice, "unit_price"), Qt::AlignRight},
    };
    // Goes in before the amount, the place columnFlex keeps for it.
    if (taxColumn) heads.push_back({L(s_.labelTaxPercent, "tax_percent"), Qt::AlignRight});
    heads.push_back({L(s_.labelAmount, "amount"), Qt::AlignRight});
    std::vector<pdf::Cell> cells;
    // Heads and shares are read by the same index, so a new column needs an entry in both lists,
    // and one in lineTableRow.
    for (size_t i = 0; i < heads.size(); ++i) {
        BoxStyle cell;
        cell.padding = Padding::sides(8, 10);
        cells.push_back({pdf::box(text(heads[i].first, 10, false, kOnAccent, heads[i].second), cell), flex[i]});
    }
    BoxStyle headStyle;
    headStyle.fill = in_.accent;
    // Only the top corners are rounded here; the bottom ones belong to the last row.
    headStyle.corners = Corners::top(6);

    pdf::FlowItem table;
    table.kind = pdf::FlowItem::Kind::Table;
    table.header = pdf::box(pdf::row(std::move(cells), Align::Start), headStyle);
    const size_t count = in_.lineItems.size();
    size_t index = 0;
    // The index gives a row its stripe, and index with count tells it whether it is the last one.
    for (const Json& line : in_.lineItems) table.rows.push_back(lineTableRow(line, index++, count, taxColumn));
    return table;
}

// Prints one line item. Missing numbers have defaults: a quantity of 1, a price of 0, and a total
// of quantity times price, so 3 at 12.5 without a stored total prints 37.5.
Ptr A4Page::lineTableRow(const Json& line, size_t index, size_t count, bool taxColumn) const {
    const double quantity = documentNumberAt(line, "quantity", 1);
    const double unitPrice = documentNumberAt(line, "unit_price", 0);
    QString unit = documentTextAt(line, "unit");
    // A missing or null unit becomes "pcs", but a unit stored as empty text stays empty and the
    // quantity then prints alone.
    if (!line.is_object() || !line.contains("unit") || line["unit"].is_null()) unit = QStringLiteral("pcs");
    // A stored line total wins over the product, so the row shows what the document recorded even
    // if the two differ.
    const double total = documentNumberAt(line, "line_total", quantity * unitPrice);
    QString quantityText = formatQuantity(s_.decimalSeparator, quantity);
    if (const QString unitText = labels_.unitLabel(unit); !unitText.isEmpty())
        quantityText += QLatin1Char(' ') + unitText;

    std::vector<std::pair<QString, Qt::Alignment>> values = {
        {documentTextAt(line, "description"), Qt::AlignLeft},
        {quantityText, Qt::AlignHCenter},
        {s_.formatMoney(unitPrice), Qt::AlignRight},
    };
    if (taxColumn)
        values.push_back(
            {taxPercentText(s_, documentNumberAt(line, "tax_rate", 0)).value_or(QStringLiteral("-")), Qt::AlignRight});
    values.push_back({s_.formatMoney(total), Qt::AlignRight});
    const std::vector<double> flex = columnFlex(taxColumn);
    std::vector<pdf::Cell> cells;
    // Pairs each value with its share by position, so the values must follow the order of the
    // heads.
    for (size_t i = 0; i < values.size(); ++i) {
        BoxStyle cell;
        cell.padding = Padding::all(8);
        cells.push_back({pdf::box(text(values[i].first, 10, false, Qt::black, values[i].second), cell), flex[i]});
    }
    BoxStyle style;
    // Paper and stripe: print colours like the block above, as a printed page has no theme.
    style.fill = index % 2 == 0 ? QColor(Qt::white) : kStripe;
    const bool last = index + 1 == count;
    // The last row closes the table: its edge all round and its bottom corners rounded.
    style.border = last ? pdf::pdfUniformBorder(kRule, 0.5) : pdf::Border{kRule, 0.5, true, false, true, false};
    if (last) style.corners = Corners::bottom(6);
    return pdf::box(pdf::row(std::move(cells), Align::Start), style);
}

// A small label above a bold value. An empty label drops its line, and the gap at the end
// separates entries that follow each other, so callers add none between them.
Ptr A4Page::entry(const QString& label, const QString& value) const {
    std::vector<Ptr> c;
    if (!label.isEmpty()) c.push_back(text(label, 8, false, kEntryLabel));
    c.push_back(text(value, 10, true));
    c.push_back(pdf::gap(4));
    return pdf::column(std::move(c), Align::Start);
}

// The bordered frame of the payment, paid, titled and signature boxes. By default the children
// keep their own width; a child that has to span the frame needs Align::Stretch.
Ptr A4Page::framed(std::vector<Ptr> children, Align align) const {
    BoxStyle style;
    style.padding = Padding::all(10);
    style.border = pdf::pdfUniformBorder(kRule);
    style.corners = Corners::all(6);
    return pdf::box(pdf::column(std::move(children), align), style);
}

Ptr A4Page::titleRow(const QString& title) const {
    return pdf::row({{pdf::bar(3, 12, in_.accent, 2)}, {pdf::gap(6)}, {text(title, 9, true, in_.accent), 1}},
                    Align::Center);
}

// Adds a gap of 8 above the frame, which the payment, paid and totals boxes do not have. The body
// stays at its own width, which is why signatureBox builds its frame itself.
Ptr A4Page::titledBox(const QString& title, Ptr body) const {
    return pdf::column({pdf::gap(8), framed({titleRow(title), pdf::gap(6), std::move(body)})}, Align::Stretch);
}

Ptr A4Page::paymentBox() const {
    std::vector<Ptr> c{titleRow(L(s_.labelPaymentInfo, "payment_info")), pdf::gap(8)};
    if (!s_.bankName.isEmpty()) c.push_back(entry(L(s_.labelBank, "bank"), s_.bankName));
    if (!s_.bankAccountHolder.isEmpty())
        c.push_back(entry(L(s_.labelAccountHolder, "account_holder"), s_.bankAccountHolder));
    // Added without a check, because closingSection asks for this box only when there is an
    // account number. The other bank details are optional.
    c.push_back(entry(L(s_.labelIban, "iban"), s_.bankAccountNumber));
    if (!s_.bankBic.isEmpty()) c.push_back(entry(L(s_.labelBic, "bic"), s_.bankBic));
    if (!s_.bankRoutingNumber.isEmpty()) c.push_back(entry(L(s_.labelRouting, "routing"), s_.bankRoutingNumber));
    if (!s_.paymentInstructions.isEmpty()) {
        c.push_back(pdf::gap(4));
        c.push_back(text(s_.paymentInstructions, 8, false, kEntryLabel));
    }
    return framed(std::move(c));
}

// Shows how the document was paid: the methods, the card and the provider's reference, each only
// when known. Both the methods and the card use the payment method label, so it can appear twice.
Ptr A4Page::paidBox() const {
    std::vector<Ptr> c{text(L(s_.labelPaid, "paid"), 10, true, in_.accent)};
    const QString method = L(s_.labelPaymentMethod, "payment_method");
    if (!in_.paymentMethodText.isEmpty()) {
        c.push_back(pdf::gap(3));
        c.push_back(entry(method, in_.paymentMethodText));
    }
    if (!in_.cardLast4.isEmpty())
        c.push_back(entry(method, (in_.cardBrand.trimmed() + QStringLiteral(" •••• ") + in_.cardLast4).trimmed()));
    if (!in_.providerRef.isEmpty()) c.push_back(entry(QStringLiteral("Ref"), in_.providerRef));
    return framed(std::move(c));
}

Ptr A4Page::amountRow(const QString& label, const QString& value, const QColor& valueColour) const {
    BoxStyle style;
    style.padding = {0, 2, 0, 2};
    return pdf::box(
        pdf::row({{text(label, 10), 1}, {text(value, 10, false, valueColour, Qt::AlignRight)}}, Align::Center), style);
}

// The amounts from subtotal to total, then the paid amount and the balance if something is still
// open. The figures come ready from the page inputs; the only sum done here is the balance.
Ptr A4Page::totalsBox() const {
    std::vector<Ptr> c;
    c.push_back(amountRow(L(s_.labelSubtotal, "subtotal"), s_.formatMoney(in_.subtotal)));
    if (in_.discount != 0) {
        // The sign is written by hand and formatMoney gets a positive amount either way: a
        // discount of 15 prints as minus 15, one of -15, which raises the price, as plain 15.
        const QString value =
            in_.discount > 0 ? QStringLiteral("-") + s_.formatMoney(in_.discount) : s_.formatMoney(-in_.discount);
        c.push_back(amountRow(L(s_.labelDiscount, "discount"), value, kDiscount));
    }
    for (const auto& [amount, label] : taxRows(labels_, in_.taxByRate, int(in_.lineItems.size()), s_, in_.taxAmount))
        c.push_back(amountRow(label, s_.formatMoney(amount)));
    c.push_back(pdf::gap(4));
    // One filled bar for both the total and the balance due, which differ only in type size, fill
    // and ink.
    const auto barOf = [&](const QString& label, const QString& value, double size, const QColor& fill,
                           const QColor& ink) {
        BoxStyle style;
        style.padding = Padding::sides(8, 6);
        style.fill = fill;
        style.corners = Corners::all(4);
        return pdf::box(pdf::row({{text(label, size, true, ink), 1}, {text(value, size, true, ink, Qt::AlignRight)}},
                                 Align::Center),
                        style);
    };
    c.push_back(barOf(L(s_.labelTotal, "total"), s_.formatMoney(in_.total), 11, in_.accent, kOnAccent));
    // The total above stays the full amount. With a total of 120 and 50 paid, the rows below read
    // minus 50 and a balance of 70.
    if (hasOpenBalance(s_.decimalPlaces, in_.isPaid, in_.paidAmount, in_.total)) {
        c.push_back(pdf::gap(4));
        c.push_back(
            amountRow(L(s_.labelPaidAmount, "paid_amount"), QStringLiteral("-") + s_.formatMoney(in_.paidAmount)));
        c.push_back(barOf(L(s_.labelBalanceDue, "balance_due"), s_.formatMoney(in_.total - in_.paidAmount), 10,
                          kBalance, Qt::black));
    }
    BoxStyle style;
    style.padding = Padding::all(10);
    style.fill = kStripe;
    style.border = pdf::pdfUniformBorder(kRule);
    style.corners = Corners::all(6);
    return pdf::box(pdf::column(std::move(c), Align::Stretch), style);
}

Ptr A4Page::signatureBox() const {
    // An empty box with a single edge: its height is the room to sign in, and the edge is the
    // line.
    BoxStyle line;
    line.height = 30;
    line.border = pdf::Border{in_.secondary, 1, false, false, false, true};
    // In place of a body text, after the title's own gap like every titled box.
    const Ptr body =
        pdf::column({pdf::gap(10), pdf::box(nullptr, line), pdf::gap(3),
                     text(L(s_.signatureLabel, "signature_line"), 7, false, in_.secondary, Qt::AlignRight)},
                    Align::Stretch);
    // Stretched, so the line to sign on spans the box.
    return pdf::column(
        {pdf::gap(8), framed({titleRow(L(s_.labelSignature, "signature")), pdf::gap(6), body}, Align::Stretch)},
        Align::Stretch);
}

// Collects the closing blocks in a left and a right column, each with a rough height, then lets
// balanceClosingColumns shift some across. The heights are estimates made before layout, so a
// block that grows needs its estimate adjusted, or the columns are balanced on wrong figures.
pdf::FlowItem A4Page::closingSection() const {
    std::vector<Ptr> left, right;
    std::vector<double> leftEstimates, rightEstimates;
    // Adds block and estimate together. The two lists must stay parallel, because the moves are
    // computed from the estimates and applied to the blocks by position.
    const auto add = [](std::vector<Ptr>& blocks, std::vector<double>& estimates, Ptr block, double estimate) {
        blocks.push_back(std::move(block));
        estimates.push_back(estimate);
    };
    // Bank details are of use only while money is awaited and there is an account to pay into. If
    // the instructions count as 3 lines, the estimate is 11 * 3 + 38 + 56 = 127.
    if (in_.awaitingPayment && !s_.bankAccountNumber.isEmpty())
        add(left, leftEstimates, paymentBox(), 11.0 * closingTextLines(s_.paymentInstructions) + 38 + 56);
    if (in_.isPaid) add(left, leftEstimates, paidBox(), 66);
    if (!s_.termsAndConditions.isEmpty())
        add(left, leftEstimates, titledBox(L(s_.labelTerms, "terms"), text(s_.termsAndConditions, 10, true)),
            11.0 * closingTextLines(s_.termsAndConditions) + 38);
    // The one block without a condition, so it is first in the right column and that column starts
    // out filled.
    add(right, rightEstimates, totalsBox(), 80);
    // Notes need one of three reasons: the general setting, a credit note, or a point of sale
    // document whose own setting is on. The last two print them even with the general setting off.
    const bool notesShown =
        !in_.notes.isEmpty() && (s_.includePdfNotes || in_.isCreditNote || (in_.isPosDocument && s_.posNoteOnInvoice));
    if (notesShown)
        add(right, rightEstimates, titledBox(L(s_.labelNotes, "notes"), text(in_.notes, 10, true)),
            11.0 * closingTextLines(in_.notes) + 38);
    // This text has a default in the document's language, so the switch alone usually brings up
    // the box. The exemption reason below has none and needs a text in the settings.
    const QString reverseCharge = L(s_.reverseChargeText, "reverse_charge_text");
    if (s_.showReverseCharge && !reverseCharge.isEmpty())
        add(right, rightEstimates, titledBox(L(s_.labelReverseCharge, "reverse_charge"), text(reverseCharge, 10, true)),
            11.0 * closingTextLines(reverseCharge) + 38);
    if (s_.showSignatureLine) add(right, rightEstimates, signatureBox(), 84);
    if (s_.showExemptionReason && !s_.exemptionReasonText.isEmpty())
        add(right, rightEstimates, titledBox(L(s_.labelExemption, "exemption"), text(s_.exemptionReasonText, 10, true)),
            11.0 * closingTextLines(s_.exemptionReasonText) + 38);

    // Counts lines for the header estimate: with only a phone and an email set, 2 + 2 = 4.
    int companyLines = 2;
    for (const QString* v :
         {&s_.companyLegalName, &s_.phone, &s_.email, &s_.website, &s_.taxIdNumber, &s_.additionalIdNumber})
        companyLines += v->isEmpty() ? 0 : 1;
    // The same for the client, from a base of 1: an address and a phone give 3.
    int clientLines = 1;
    for (const QString* v : {&in_.clientAddress, &in_.clientPhone, &in_.clientEmail})
        clientLines += v->isEmpty() ? 0 : 1;
    const double header = closingHeaderEstimate(in_.logo.has_value(), companyLines, clientLines);
    // Told which optional parts exist and how many line items there are, not how tall they came
    // out, so long descriptions that wrap are not seen here.
    const double free = closingSpaceEstimate(!s_.footerNote.isEmpty(), vehicleShown(), int(in_.lineItems.size()),
                                             !s_.thankYouMessage.isEmpty(), header);
    // The right estimates go in first, then the left. Moves must be applied in the order given, as
    // each changes the positions for the next: after moving position 1 out of totals, notes,
    // signature, position 1 is the signature.
    for (const ClosingMove& move : balanceClosingColumns(rightEstimates, leftEstimates, free)) {
        std::vector<Ptr>& from = move.toLeft ? right : left;
        std::vector<Ptr>& to = move.toLeft ? left : right;
        // Appended to the other column before the erase, which would otherwise drop the block.
        to.push_back(from[size_t(move.position)]);
        from.erase(from.begin() + move.position);
    }
    pdf::FlowItem section;
    section.kind = pdf::FlowItem::Kind::Columns;
    section.left = std::move(left);
    section.right = std::move(right);
    section.gutter = 12;
    section.blockSpacing = 8;
    return section;
}

// The body in print order: vehicle box, line table, closing section. The gap after the vehicle box
// is added with it, so without the box the table starts at the top of the body.
std::vector<pdf::FlowItem> A4Page::pageContent() const {
    std::vector<pdf::FlowItem> items;
    const auto element = [&items](Ptr e) {
        pdf::FlowItem item;
        item.element = std::move(e);
        items.push_back(std::move(item));
    };
    if (vehicleShown()) {
        element(vehicleBox());
        element(pdf::gap(20));
    }
    items.push_back(lineTable());
    element(pdf::gap(12));
    items.push_back(closingSection());
    return items;
}

// Called by the layout with the page's number and the number of pages. The thank-you line and the
// footer note make it taller, which is why closingSection reports both to its space estimate.
Ptr A4Page::pageFooter(int page, int pageCount) const {
    std::vector<Ptr> c;
    if (!s_.thankYouMessage.isEmpty()) {
        c.push_back(text(s_.thankYouMessage, 10, true, in_.accent, Qt::AlignHCenter));
        c.push_back(pdf::gap(8));
    }
    c.push_back(pdf::bar(-1, 2, in_.accent));
    c.push_back(pdf::gap(6));
    std::vector<Ptr> notes;
    if (!s_.footerNote.isEmpty()) notes.push_back(text(s_.footerNote, 8, false, kFooterNote));
    // Added without a condition, so the left side of the footer has text even when no footer note
    // is set.
    notes.push_back(text(labels_.text(QStringLiteral("generated_with")), 7, false, kGenerated));
    c.push_back(pdf::row({{pdf::column(std::move(notes), Align::Start), 1},
                          {text(QString::number(page) + QStringLiteral(" / ") + QString::number(pageCount), 8, false,
                                kPageNumber, Qt::AlignRight)}},
                         Align::Center));
    return pdf::column(std::move(c), Align::Stretch);
}

// Has to run before a painter opens on the writer: Qt applies the page layout to the first page
// only when it is set by then.
void setA4(QPdfWriter& writer) {
    writer.setResolution(72);  // one device unit is one point
    // The margins are the layout's own, so the page is laid out edge to edge.
    writer.setPageLayout(
        QPageLayout(QPageSize(QSizeF(InvoicePdf::kPageWidth, InvoicePdf::kPageHeight), QPageSize::Point),
                    QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point));
    writer.setCreator(QString());
}

}  // namespace

// Goes from the document map to finished bytes: receipts branch off early, the rest gets its page
// inputs, then the fonts, is drawn into memory, has its PDF structure adjusted and is cached
// unless it is an export. The page inputs come before the fonts because they settle the font
// family and the language.
QCoro::Task<QByteArray> InvoicePdf::buildDocument(Json document, InvoiceSettings settings, bool forExport,
                                                  InvoicePdfContext context) {
    // Anything but an object is treated as an empty document, so the lookups below find no keys;
    // without an id no copy is cached either.
    if (!document.is_object()) document = Json::object();
    const QString type = document.contains("document_type") ? documentTextAt(document, "document_type") : "invoice";
    if (type == u"receipt") {
        // The snapshot's settings come first and the document's currency goes over them. For the
        // other types documentPageInputs does this itself, so the settings are passed on untouched
        // there.
        QCoro::Task<QByteArray> receipt =
            buildReceipt(document, settingsWithDocumentCurrency(settingsFromSnapshot(settings, document), document),
                         forExport, context);
        co_return co_await std::move(receipt);
    }
    // A language in the context wins over the service. It is what documentPageInputs receives as
    // the current one; the fonts and dates use the language that comes back in `in`.
    const QString current =
        context.currentLanguage ? *context.currentLanguage : SettingsService::instance().invoiceLanguage();
    AppDatabase& database = context.database ? *context.database : AppDatabase::instance();
    QCoro::Task<DocumentPageInputs> preparing = documentPageInputs(document, settings, forExport, database, current);
    // The page refers to this object and to `fonts`, so both are kept as locals until the drawing
    // is done.
    const DocumentPageInputs in = co_await std::move(preparing);
    PdfFontService& fontService = context.fonts ? *context.fonts : PdfFontService::instance();
    QCoro::Task<PdfFontSet> loading = fontService.fontsFor(in.settings.fontFamily, in.language);
    const PdfFontSet fonts = co_await std::move(loading);
    const QString datePattern = context.dateFormat ? *context.dateFormat : SettingsService::instance().dateFormat();

    // Declared outside the block because the buffer writes into it; painter, writer and buffer are
    // gone before the bytes are moved on.
    QByteArray bytes;
    // Created before the drawing and read after it, so it has to live in this outer scope.
    SupplementaryTextLog drawn;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        setA4(writer);
        QPainter painter(&writer);
        painter.setRenderHint(QPainter::Antialiasing);
        // Measures text on the same writer that is painted on, so measured and drawn widths agree.
        const A4Page page(&writer, in, fonts, datePattern);
        pdf::PageFrame frame;
        frame.page = QSizeF(kPageWidth, kPageHeight);
        frame.margins = {kMarginLeft, kMarginTop, kMarginRight, kMarginBottom};
        frame.headerSpacing = 14;
        frame.footerSpacing = 12;
        // Starting a page and building a footer are passed as functions, since only the layout
        // knows when a page is full and how many there are. The header is one finished block for
        // the whole document.
        pdf::layOutFlow(
            painter, [&writer] { writer.newPage(); }, frame, page.pageHeader(),
            [&page](int number, int count) { return page.pageFooter(number, count); }, page.pageContent());
        // Ending the painter makes the writer complete the PDF; the bytes are not a whole file
        // before this.
        painter.end();
    }
    // Applied from the inside out: the page size first, then the removal of the information
    // dictionary, then the text map from the glyphs noted while drawing.
    bytes = withSupplementaryTextMap(
        withoutInformationDictionary(withExactPageSize(std::move(bytes), QSizeF(kPageWidth, kPageHeight))),
        drawn.glyphs());
    const QString id = documentTextAt(document, "id");
    // Exports are not stored, as loadDocumentPdf would later show one as the normal page. The
    // stamp is that of the rows this page printed, not a new reading, so payments changed since
    // then make the copy outdated.
    if (!forExport && !id.isEmpty())
        writeDocumentCopy(context.cache ? *context.cache : LocalPdfCache::instance(), bytes, id, in.paymentsStamp,
                          QStringLiteral("[InvoicePdf] cache write failed: "));
    co_return bytes;
}

}  // namespace qw
