// The receipt roll: one narrow page whose height follows its content. The
// stack is laid out twice with the same metrics, once to measure and once to
// draw on a page of the measured height.
#include "core/async.h"
#include "core/errors.h"
#include "core/job.h"
#include "core/log.h"
#include "core/timestamps.h"
#include "features/documents/document_format.h"
#include "features/documents/document_inputs.h"
#include "features/documents/invoice_pdf.h"
#include "features/documents/local_pdf_cache.h"
#include "features/documents/pdf_flow.h"
#include "features/documents/pdf_fonts.h"
#include "features/documents/pdf_text_map.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>
#include <cmath>

namespace qw {

namespace {

// Print colours of the roll (a printed page has no theme): details, the
// quantity line, the generated-with line, the dividers.
const QColor kDetail(0x61, 0x61, 0x61);
const QColor kQuantityLine(0x75, 0x75, 0x75);
const QColor kGenerated(0x9E, 0x9E, 0x9E);
const QColor kDivider(0xBD, 0xBD, 0xBD);

// Pads with a zero: 7 gives "07", while 12 stays as it is.
QString twoDigitsOf(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

// The stack on the printable width: with a painter it draws, without one it only measures.
class RollStack {
public:
    // A null painter means measuring. The device is needed in both cases because the text layouts
    // take their metrics from it, and the fonts are held by reference, so they must outlive the
    // stack.
    RollStack(QPaintDevice* device, QPainter* painter, const PdfFontSet& fonts)
        : device_(device), painter_(painter), fonts_(fonts) {}

    // Includes the top margin, where y_ starts, but not the bottom one, which renderRoll adds.
    double height() const { return y_; }
    void gap(double h) { y_ += h; }

    // Wrapped text across the width; `maxLines` 0 for no limit.
    void text(const QString& text, double size, bool bold = false, const QColor& colour = Qt::black,
              Qt::Alignment align = Qt::AlignLeft, int maxLines = 0, double letterSpacing = 0) {
        // Empty text has no height, so it leaves the position where it is.
        y_ += paragraph(text, font(size, bold, letterSpacing), colour, align, 0, width(), y_, maxLines);
    }

    void divider() {
        // Takes 12.6 points whether or not the line is painted. Each step has to move y_ equally
        // in both passes, or the measured page would not fit the drawing.
        y_ += 6;
        if (painter_) painter_->fillRect(QRectF(left(), y_, width(), 0.6), kDivider);
        y_ += 0.6 + 6;
    }

    // Label at the left taking what the value leaves, 8 pt apart, value at the right end, tops aligned.
    void row(const QString& label, const QString& value, bool bold = false, double size = 8,
             const QColor& labelColour = Qt::black, const QColor& valueColour = Qt::black) {
        const QFont f = font(size, bold);
        // The value may take at most 60 % of the width and wraps beyond that. On a width of 200, a
        // value 150 wide gets 120 and the label 200 - 120 - 8 = 72.
        const double valueWidth = std::min(naturalWidth(value, f), width() * 0.6);
        const double labelWidth = std::max(0.0, width() - valueWidth - 8);
        const double a = paragraph(label, f, labelColour, Qt::AlignLeft, 0, labelWidth, y_, 0);
        const double b = paragraph(value, f, valueColour, Qt::AlignRight, width() - valueWidth, valueWidth, y_, 0);
        // Either side may wrap, so the taller one decides where the next block starts.
        y_ += std::max(a, b);
    }

    void image(const QImage& img, double h) {
        // The smaller factor keeps the proportions and fits both limits: 300 x 100 pixels at a
        // height of 38 and a width of 200 gives 0.38, so 114 x 38 points. The image must not be
        // null, since its size is a divisor.
        const double scale = std::min(h / img.height(), width() / img.width());
        const QSizeF size(img.width() * scale, img.height() * scale);
        if (painter_)
            painter_->drawImage(
                QRectF(QPointF(left() + (width() - size.width()) / 2, y_ + (h - size.height()) / 2), size), img);
        // The full height is used up even when the width limit makes the image lower; it is then
        // centred in that band.
        y_ += h;
    }

    // Description (at most two lines), then quantity x price [· tax] at the left and the amount at the right.
    void lineBlock(const QString& description, const QString& detail, const QString& amount) {
        text(description, 8.5, false, Qt::black, Qt::AlignLeft, 2);
        const QFont small = font(7.5);
        const QFont normal = font(8.5);
        const double amountWidth = std::min(naturalWidth(amount, normal), width() * 0.5);
        const double detailWidth = std::max(0.0, width() - amountWidth - 4);
        // Both heights are needed before anything is drawn, because the lower text is centred
        // against the taller: with 20 and 10, the second starts 5 points further down.
        const double hd = measure(detail, small, detailWidth, 0);
        const double ha = measure(amount, normal, amountWidth, 0);
        const double h = std::max(hd, ha);
        paragraph(detail, small, kQuantityLine, Qt::AlignLeft, 0, detailWidth, y_ + (h - hd) / 2, 0);
        paragraph(amount, normal, Qt::black, Qt::AlignRight, width() - amountWidth, amountWidth, y_ + (h - ha) / 2, 0);
        y_ += h;
    }

private:
    static double left() { return InvoicePdf::kRollMargin; }
    // The margins are taken off here because the page itself has none.
    static double width() { return InvoicePdf::kRollWidth - 2 * InvoicePdf::kRollMargin; }

    QFont font(double size, bool bold = false, double letterSpacing = 0) const {
        QFont f = fonts_.font(size, bold);
        if (letterSpacing != 0) f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
        return f;
    }

    double naturalWidth(const QString& text, const QFont& f) const {
        // Laid out for the same device as the drawing, so the measured width agrees with what is
        // painted later.
        QTextLayout layout(text, f, device_);
        return pdf::naturalTextWidth(layout);
    }

    double measure(const QString& text, const QFont& f, double w, int maxLines) const {
        // Without a painter layOut changes nothing and only returns the height, which is why this
        // can be called as often as needed before drawing.
        return layOut(text, f, Qt::AlignLeft, w, maxLines, nullptr, QPointF(), QColor());  // measured only: no colour
    }

    double paragraph(const QString& text, const QFont& f, const QColor& colour, Qt::Alignment align, double x, double w,
                     double top, int maxLines) {
        // x counts from the left margin, while top is a position on the page.
        return layOut(text, f, align, w, maxLines, painter_, QPointF(left() + x, top), colour);
    }

    double layOut(const QString& text, const QFont& f, Qt::Alignment align, double w, int maxLines, QPainter* p,
                  QPointF at, const QColor& colour) const {
        if (text.isEmpty()) return 0;
        // A line break of the text starts a new line of the layout.
        QString laid = text;
        laid.replace(QLatin1Char('\n'), QChar::LineSeparator);
        QTextLayout layout(laid, f, device_);
        QTextOption option(align);
        // A word wider than the line, such as a long reference, is broken anywhere instead of
        // running off the roll.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        double h = 0;
        int lines = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            if (maxLines > 0 && lines == maxLines) {
                // The line past the limit already exists when the limit is noticed. It is given no
                // text and not counted, so it adds no height and is not drawn.
                line.setNumColumns(0);
                break;
            }
            line.setLineWidth(w);
            line.setPosition(QPointF(0, h));
            h += line.height();
            ++lines;
        }
        layout.endLayout();
        if (p) {
            p->setPen(colour);
            for (int i = 0; i < lines; ++i) layout.lineAt(i).draw(p, at);
            // Noted only when painting. The measuring pass uses no painter, so it adds nothing.
            SupplementaryTextLog::noteDrawn(layout);
        }
        return h;
    }

    QPaintDevice* device_;
    QPainter* painter_;
    const PdfFontSet& fonts_;
    // Starts below the top margin; later calls only move it down by the height they used.
    double y_ = InvoicePdf::kRollMargin;
};

// The values of the document the roll prints.
struct ReceiptValues {
    QString number;
    bool clientPresent = false;
    QString clientName, clientPhone, clientEmail, clientTaxId;
    QString paymentMethod;
    double subtotal = 0, discount = 0, taxAmount = 0, total = 0;
    QString issueDate;
    bool amountDue = false;
    QString dueDate;
    Json lines = Json::array();
    QString type;
    QString notes;
    QString cardBrand, cardLast4, providerRef;
    QStringList cardSlip;
    bool inclusive = false;
};

// Collects what receiptPage needs in one place before layout starts, so both passes read the same
// values, the current time included.
ReceiptValues receiptValuesOf(const Json& d, const InvoiceSettings& s, bool forExport) {
    ReceiptValues v;
    v.number = documentTextAt(d, "invoice_no");
    v.clientPresent = !documentTextAt(d, "client_id").isEmpty();
    const QString company = documentTextAt(d, "client_company");
    // The company replaces the client's name only if the setting asks for it and a company is
    // given; otherwise the name is kept, even if empty.
    v.clientName = s.billToCompanyOnly && !company.isEmpty() ? company : documentTextAt(d, "client_name");
    v.clientPhone = documentTextAt(d, "client_phone");
    v.clientEmail = documentTextAt(d, "client_email");
    v.clientTaxId = documentTextAt(d, "client_tax_id");
    v.paymentMethod = documentTextAt(d, "payment_method");
    v.subtotal = documentNumberAt(d, "subtotal");
    v.discount = documentNumberAt(d, "discount");
    v.taxAmount = documentNumberAt(d, "tax_amount");
    v.total = documentNumberAt(d, "total");
    const QDateTime issued =
        parseLocalDateTime(documentTextAt(d, "invoice_date")).value_or(Clock::now()).toLocal().toQDateTime();
    v.issueDate = twoDigitsOf(issued.date().day()) + '.' + twoDigitsOf(issued.date().month()) + '.' +
                  QString::number(issued.date().year()) + QStringLiteral("  ") + twoDigitsOf(issued.time().hour()) +
                  ':' + twoDigitsOf(issued.time().minute());
    // An export prefers the frozen status if there is one; otherwise the current status counts, in
    // lower case so that its spelling does not matter.
    const std::optional<QString> frozen = forExport ? documentFrozenStatus(d) : std::nullopt;
    const QString status = frozen ? *frozen : documentTextAt(d, "status").toLower();
    // A refund or a zero total is never due, whatever its status.
    v.amountDue = status != u"paid" && v.total > 0;
    // Without a readable due date the text stays empty and receiptPage leaves the row out.
    if (const std::optional<Instant> due = parseLocalDateTime(documentTextAt(d, "due_date"))) {
        const QDate day = due->toLocal().toQDateTime().date();
        v.dueDate = twoDigitsOf(day.day()) + '.' + twoDigitsOf(day.month()) + '.' + QString::number(day.year());
    }
    // Anything but an array leaves the empty default, so the loop over the lines needs no check of
    // its own.
    if (d.contains("line_items") && d["line_items"].is_array()) v.lines = d["line_items"];
    // The default applies only when the key is absent; a key that is present is taken as it reads.
    v.type = d.contains("document_type") ? documentTextAt(d, "document_type") : QStringLiteral("receipt");
    v.notes = documentTextAt(d, "notes");
    v.cardBrand = documentTextAt(d, "card_brand");
    v.cardLast4 = documentTextAt(d, "card_last4");
    v.providerRef = documentTextAt(d, "provider_ref");
    // Entries that are not strings are dropped, while blank strings stay because they are the
    // slip's spacing.
    if (d.contains("card_slip") && d["card_slip"].is_array())
        for (const Json& line : d["card_slip"])
            if (line.is_string()) v.cardSlip << QString::fromStdString(line.get<std::string>());
    v.inclusive = documentTextAt(d, "tax_mode") == u"inclusive";
    return v;
}

// The card terminal's own receipt, as it laid it out: one line each, its blank lines kept.
void cardSlipSection(RollStack& r, const QStringList& lines) {
    constexpr double kSlipSize = 7.5;
    // A blank line needs a gap of its own, 7.5 * 1.2 = 9 points, since empty text has no height.
    // Other lines are limited to one line, so an overlong one is cut instead of wrapped and the
    // terminal's line structure stays.
    for (const QString& line : lines) {
        if (line.trimmed().isEmpty())
            r.gap(kSlipSize * 1.2);
        else
            r.text(line, kSlipSize, false, Qt::black, Qt::AlignLeft, 1);
    }
}

// Runs once to measure and once to draw, so what it adds may depend only on its arguments and
// never on the pass. A block added in one pass only would make the page too short or too long.
void receiptPage(RollStack& r, const ReceiptValues& v, const InvoiceSettings& s, const DocumentLabelResolver& labels,
                 const std::optional<QImage>& logo) {
    const auto L = [&labels](const QString& custom, const char* key) { return labels.label(custom, key); };
    // A null image has no size, and RollStack::image divides by it.
    if (logo && !logo->isNull()) {
        r.image(*logo, 38);
        r.gap(6);
    }
    if (!s.companyName.isEmpty()) r.text(s.companyName, 12, true, Qt::black, Qt::AlignHCenter);
    if (const QString address = s.companyAddressLines(); !address.isEmpty()) {
        r.gap(2);
        r.text(address, 7.5, false, kDetail, Qt::AlignHCenter);
    }
    if (!s.phone.isEmpty()) r.text(s.phone, 7.5, false, kDetail, Qt::AlignHCenter);
    if (!s.taxIdNumber.isEmpty())
        r.text(L(s.taxIdLabel, "tax_id") + QStringLiteral(": ") + s.taxIdNumber, 7.5, false, kDetail, Qt::AlignHCenter);
    r.divider();
    // Only a negative total takes the refund title; a total of zero is still a receipt.
    r.text(v.total >= 0 ? L(s.receiptTitle, "receipt_title") : L(s.receiptRefundTitle, "receipt_refund_title"), 10,
           true, Qt::black, Qt::AlignHCenter, 0, 1);
    const bool cashSeries = s.usesCashReceiptSeries(v.type, v.paymentMethod);
    // Either setting is enough, but the second counts only for documents of the cash receipt
    // series.
    if (s.receiptShowNotFiscal || (s.cashReceiptShowNotFiscal && cashSeries)) {
        r.gap(3);
        r.text(L(s.labelReceiptNotFiscal, "receipt_not_fiscal"), 8, true, Qt::black, Qt::AlignHCenter);
    }
    r.gap(4);
    if (s.receiptPrintNumber) r.row(L(s.labelInvoiceNo, "invoice_no"), v.number);
    r.row(L(s.labelInvoiceDate, "date"), v.issueDate);
    if (v.clientPresent) {
        if (!v.clientName.isEmpty()) r.row(L(s.labelReceiptClient, "receipt_client"), v.clientName);
        // Phone and email carry no label; they stand right-aligned beneath the client's name, and
        // empty ones take no space.
        for (const QString& side : {v.clientPhone, v.clientEmail})
            if (!side.isEmpty()) r.text(side, 7.5, false, kDetail, Qt::AlignRight);
        if (!v.clientTaxId.isEmpty())
            r.text(L(s.taxIdLabel, "tax_id") + QStringLiteral(": ") + v.clientTaxId, 7.5, false, kDetail,
                   Qt::AlignRight);
    }
    r.divider();
    for (const Json& line : v.lines) {
        QString detail = formatQuantity(s.decimalSeparator, documentNumberAt(line, "quantity")) +
                         QStringLiteral(" × ") + s.formatMoney(documentNumberAt(line, "unit_price"));
        if (const std::optional<QString> rate = taxPercentText(s, documentNumberAt(line, "tax_rate")))
            detail += QStringLiteral(" · ") + *rate;
        // A numeric amount wins even when it is 0; line_total is read only if amount is absent or
        // not a number.
        const double amount = line.is_object() && line.contains("amount") && line["amount"].is_number()
                                  ? line["amount"].get<double>()
                                  : documentNumberAt(line, "line_total");
        r.lineBlock(documentTextAt(line, "description"), detail, s.formatMoney(amount));
        r.gap(3);
    }
    r.divider();
    r.row(L(s.labelSubtotal, "subtotal"), s.formatMoney(v.subtotal));
    // The sign is turned for printing, so a stored 5 shows as a deduction of 5. Without a discount
    // the row is omitted.
    if (v.discount != 0) r.row(L(s.labelDiscount, "discount"), s.formatMoney(-v.discount));
    // The tax is grouped by rate from the lines, with the discount passed in; the document's own
    // tax amount goes to taxRows beside that result.
    const TaxByRate byRate = documentTaxByRate(v.lines, s.decimalPlaces, v.inclusive, s.showZeroTaxRate, v.discount);
    for (const auto& [amount, label] : taxRows(labels, byRate, int(v.lines.size()), s, v.taxAmount))
        r.row(label, s.formatMoney(amount));
    if (s.showExemptionReason && !s.exemptionReasonText.isEmpty()) {
        r.gap(3);
        r.text(s.exemptionReasonText, 7, false, kDetail);
    }
    r.gap(2);
    r.row(L(s.labelTotal, "total"), s.formatMoney(v.total), true, 11);
    r.divider();
    const QString method = documentPaymentMethodLabel(v.paymentMethod, labels);
    // A payment method without a label is printed as stored, so the row does not lose its value.
    r.row(L(s.labelPaymentMethod, "payment_method"), method.isEmpty() ? v.paymentMethod : method);
    // The account number decides about the whole section: a bank name or holder alone does not
    // open it, and neither does a document that is paid.
    if (v.amountDue && !s.bankAccountNumber.isEmpty()) {
        r.divider();
        r.text(L(s.labelPaymentInfo, "payment_info"), 8, true);
        r.gap(2);
        if (!s.bankName.isEmpty()) r.row(L(s.labelBank, "bank"), s.bankName, false, 7.5);
        if (!s.bankAccountHolder.isEmpty())
            r.row(L(s.labelAccountHolder, "account_holder"), s.bankAccountHolder, false, 7.5);
        r.row(L(s.labelIban, "iban"), s.bankAccountNumber, false, 7.5);
        if (!s.bankBic.isEmpty()) r.row(L(s.labelBic, "bic"), s.bankBic, false, 7.5);
        if (!v.dueDate.isEmpty()) r.row(L(s.labelDueDate, "due_date"), v.dueDate, false, 7.5);
    }
    // With last digits 1234 and no brand, the outer trim removes the leading space and leaves
    // "•••• 1234".
    if (!v.cardLast4.isEmpty())
        r.row(L(s.labelPaymentMethod, "payment_method"),
              (v.cardBrand.trimmed() + QStringLiteral(" •••• ") + v.cardLast4).trimmed());
    if (!v.providerRef.isEmpty()) r.row(QStringLiteral("Ref"), v.providerRef);
    if (s.posNoteOnReceipt && !v.notes.isEmpty()) {
        r.gap(4);
        r.text(v.notes, 7.5, false, kDetail, Qt::AlignHCenter);
    }
    if (!s.thankYouMessage.isEmpty()) {
        r.gap(8);
        r.text(s.thankYouMessage, 8, true, Qt::black, Qt::AlignHCenter);
    }
    if (!s.footerNote.isEmpty()) {
        r.gap(4);
        r.text(s.footerNote, 7, false, kDetail, Qt::AlignHCenter);
    }
    // The terminal's slip comes after the footer behind its own divider, so it stays apart from
    // the document's text.
    if (!v.cardSlip.isEmpty()) {
        r.divider();
        cardSlipSection(r, v.cardSlip);
    }
    r.gap(4);
    r.text(labels.text(QStringLiteral("generated_with")), 6, false, kGenerated, Qt::AlignHCenter);
}

// The caller owns the returned writer. The buffer must be open already and must outlive it,
// because the writer keeps writing to it until it is finished.
QPdfWriter* newRoll(QBuffer& buffer, double height) {
    auto* writer = new QPdfWriter(&buffer);
    writer->setResolution(72);  // one device unit is one point
    // The page margins are zero because RollStack places everything inside kRollMargin itself;
    // margins here would be added to those.
    writer->setPageLayout(QPageLayout(QPageSize(QSizeF(InvoicePdf::kRollWidth, height), QPageSize::Point),
                                      QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point));
    writer->setCreator(QString());
    return writer;
}

// Lays the stack out twice on writers of the same resolution, so both passes wrap alike:
// once to measure, once to draw on a page of the measured height.
QByteArray renderRoll(const PdfFontSet& fonts, const std::function<void(RollStack&)>& content) {
    double height = 0;
    {
        QBuffer scratch;
        scratch.open(QIODevice::WriteOnly);
        // The page height of 1000 has no influence on the result: the stack wraps by width only
        // and never asks for the height. The scratch PDF is thrown away.
        std::unique_ptr<QPdfWriter> measuring(newRoll(scratch, 1000));
        RollStack stack(measuring.get(), nullptr, fonts);
        content(stack);
        // Adds the bottom margin and rounds up so that the last line is not cut: a position of
        // 300.4 with a margin of 10 gives 311.
        height = std::ceil(stack.height() + InvoicePdf::kRollMargin);
    }
    QByteArray bytes;
    // Opened after the measuring pass and before the drawing, and kept until the glyphs are read
    // in the return statement.
    SupplementaryTextLog drawn;
    {
        // This scope ends the painter and destroys the writer and buffer before the bytes are
        // used, so the PDF is complete when it is changed below.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        std::unique_ptr<QPdfWriter> writer(newRoll(buffer, height));
        QPainter painter(writer.get());
        painter.setRenderHint(QPainter::Antialiasing);
        RollStack stack(writer.get(), &painter, fonts);
        content(stack);
        painter.end();
    }
    // The text map comes last because the offsets it appends count from the start of the file; a
    // later change of length in front of them would make them wrong.
    return withSupplementaryTextMap(
        withoutInformationDictionary(withExactPageSize(std::move(bytes), QSizeF(InvoicePdf::kRollWidth, height))),
        drawn.glyphs());
}

}  // namespace

QCoro::Task<QByteArray> InvoicePdf::buildReceipt(Json document, InvoiceSettings settings, bool forExport,
                                                 InvoicePdfContext context) {
    // Anything but an object is replaced by an empty one, so the roll is still built, with the
    // values a document without fields gives.
    if (!document.is_object()) document = Json::object();
    const QString language =
        context.currentLanguage ? documentLanguage(document, *context.currentLanguage) : documentLanguage(document);
    const DocumentLabelResolver labels(settings, loadDocumentStrings(language));
    PdfFontService& fontService = context.fonts ? *context.fonts : PdfFontService::instance();
    QCoro::Task<PdfFontSet> loading = fontService.fontsFor(settings.fontFamily, language);
    // An asset font that cannot be read throws here and ends the build; no roll is made with
    // missing faces.
    const PdfFontSet fonts = co_await std::move(loading);
    std::optional<QImage> logo;
    // The logo is fetched only if it is to be shown. Without one the stack simply starts with the
    // company's name.
    if (settings.showLogo) {
        QCoro::Task<std::optional<QImage>> loadingLogo = loadDocumentLogo(settings.logoUrl);
        logo = co_await std::move(loadingLogo);
    }
    const ReceiptValues values = receiptValuesOf(document, settings, forExport);
    // Fonts and logo are loaded by now, so rendering runs without a co_await. No other coroutine
    // of this thread can therefore paint while the text log is open. The references captured are
    // used only during the call.
    QByteArray bytes = renderRoll(fonts, [&](RollStack& stack) { receiptPage(stack, values, settings, labels, logo); });
    const QString id = documentTextAt(document, "id");
    // An export may print the frozen status instead of the current one, and its bytes are not
    // stored as the document's local copy. A document without an id has no key to be stored under.
    if (!forExport && !id.isEmpty())
        writeDocumentCopy(context.cache ? *context.cache : LocalPdfCache::instance(), bytes, id, std::nullopt,
                          QStringLiteral("[InvoicePdf] receipt cache write failed: "));
    co_return bytes;
}

QCoro::Task<QByteArray> InvoicePdf::buildCardSlip(QStringList lines, InvoiceSettings settings,
                                                  InvoicePdfContext context) {
    // Only the choice of faces depends on the language here, since the slip prints no labels.
    // Without a current language, the one for an empty document is used.
    const QString language = context.currentLanguage ? *context.currentLanguage : documentLanguage(Json::object());
    PdfFontService& fontService = context.fonts ? *context.fonts : PdfFontService::instance();
    QCoro::Task<PdfFontSet> loading = fontService.fontsFor(settings.fontFamily, language);
    const PdfFontSet fonts = co_await std::move(loading);
    // Prints the terminal's lines alone, without header, totals or a stored copy. With no lines
    // the page is just the top and bottom margins, rounded up.
    QByteArray bytes = renderRoll(fonts, [&](RollStack& stack) { cardSlipSection(stack, lines); });
    co_return bytes;
}

}  // namespace qw
