/*
 * Turns one expense into an A4 PDF report. The build step collects fonts, logo, settings and
 * attachments, leaving out attachments that fail, then looks up the texts and hands everything to
 * a worker for drawing. Drawing goes from top to bottom over one shared page position: a block
 * measures itself, asks for room, reads the position, draws and moves the position on. That order
 * matters because asking for room may start a new page. The finished bytes are returned while a
 * copy goes to the local cache if the expense has an id.
 */
#include "features/expenses/expense_pdf.h"

#include "backend/bounded_download.h"
#include "core/app_paths.h"
#include "core/async.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/translations.h"
#include "features/documents/local_pdf_cache.h"
#include "platform/local_attachment_cache.h"
#include "settings/settings_service.h"
#include "ui/date_helpers.h"
#include "ui/style/expense_palette.h"
#include "ui/ui_assets.h"

#include "core/timestamps.h"
#include "platform/background_task.h"
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLinearGradient>
#include <QMetaEnum>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QTextLayout>
#include <QUrl>
#include <cmath>
#include <stdexcept>

namespace qw {

namespace {

namespace P = ExpensePdfPalette;

// Paper colours are the same in both modes: read without asking for the mode in force, which
// the UI thread may change while a report is drawn on a worker.
QColor ink(const ColorRole& role) { return role.light; }

QString tx(const char* key) { return translate(QString::fromLatin1(key)); }

std::runtime_error failure(const QString& text) { return std::runtime_error(text.toStdString()); }

// Canonical paths have links and ".." resolved, so the comparison is between real locations; a
// path that does not exist gives an empty string and is refused. The added slash keeps a sibling
// out: with the root /data/app, the file /data/app2/x.pdf does not match.
bool insideFolder(const QString& path, const QString& folder) {
    const QString file = QFileInfo(path).canonicalFilePath();
    const QString root = QFileInfo(folder).canonicalFilePath();
    return !file.isEmpty() && !root.isEmpty() && file.startsWith(root + QLatin1Char('/'));
}

// A file on this machine, refused above the export limit.
QByteArray readLocalAttachment(const QString& path, const QString& kind) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) throw failure(QStringLiteral("Cannot read ") + path);
    // The size is checked before reading, so an oversized file never gets loaded into memory.
    if (f.size() > ExpenseExportLimits::maxAttachmentBytes)
        throw failure(kind + QStringLiteral(" too large: %1 bytes").arg(f.size()));
    return f.readAll();
}

}  // namespace

// Gets the bytes of one attachment or throws. Local addresses are read directly if they lie in the
// program's own folder, others come from the attachment cache when it has a file for them, and the
// network is the last resort. The size limit applies on all three ways.
QCoro::Task<QByteArray> downloadExportAttachment(QString address, AttachmentSources sources) {
    const QString own = sources.ownFolder.isEmpty() ? appDataPath(QString()) : sources.ownFolder;
    if (address.startsWith(QLatin1String("file://")) || address.startsWith(QLatin1Char('/'))) {
        const QString path = address.startsWith(QLatin1String("file://")) ? QUrl(address).toLocalFile() : address;
        if (!insideFolder(path, own)) throw failure(QStringLiteral("Not a file of this program: ") + address);
        co_return readLocalAttachment(path, sources.kind);
    }
    LocalAttachmentCache& cache = sources.cache ? *sources.cache : LocalAttachmentCache::instance();
    // A cached copy saves the request, but still passes through the size check of
    // readLocalAttachment.
    if (const std::optional<QString> local = cache.localFileFor(address))
        co_return readLocalAttachment(*local, sources.kind);
    HttpGetResult answer;
    try {
        // Never more of it in memory than may be used.
        QCoro::Task<HttpGetResult> get = sources.get
                                             ? sources.get(address, ExpenseExportLimits::downloadTimeout)
                                             : attachmentHttpGetBounded(address, ExpenseExportLimits::downloadTimeout,
                                                                        ExpenseExportLimits::maxAttachmentBytes);
        answer = co_await std::move(get);
    } catch (const DownloadTooLargeError& e) {
        throw failure(sources.kind + QStringLiteral(" too large: %1 bytes").arg(e.seenBytes()));
    }
    // Only 200 counts as success; a 204 or 206 also throws, so a partial body never reaches the
    // report.
    if (answer.status != 200) throw failure(QStringLiteral("Download failed: %1").arg(answer.status));
    // A getter given in the sources is not told the byte limit, so the body is measured again
    // here.
    if (answer.body.size() > ExpenseExportLimits::maxAttachmentBytes)
        throw failure(sources.kind + QStringLiteral(" too large: %1 bytes").arg(answer.body.size()));
    co_return answer.body;
}

namespace {

// Text sizes of the report, in points.
namespace Size {
constexpr double productName = 18, reportLabel = 11, amount = 20, category = 10, title = 14, section = 11, cell = 9,
                 taxLabel = 8, taxValue = 12, description = 10, pdfLine = 9, footer = 7;
}  // namespace Size

// The page spacing of the report, in points.
namespace Gap {
constexpr double bandPadding = 16, bandTitle = 8, labelGap = 2, bodyTop = 12, afterBar = 8, afterSection = 16,
                 between = 8, cell = 6, box = 10, barHeight = 22, barText = 8, footer = 30, logoHeight = 22, rule = 0.5;
}  // namespace Gap

struct TableRow {
    QString label;
    QString value;
};

// Every text of a report that comes from the settings, the date and time formats or the
// translations, looked up on the UI thread so the drawing reads nothing shared.
struct ReportTexts {
    QString documentTitle;
    QString reportLabel;
    QString amount;
    QString category;
    QString footer;  // "generated with · <date and time>"
    QString page;
    QString details;
    QList<TableRow> rows;
    // This text and the next four stay empty unless the expense is tax deductible; drawReport then
    // leaves out the whole section.
    QString taxAdvantage;
    QString deductibleRate;
    QString deductibleAmount;
    QString rate;
    QString taxAmount;
    QString description;
    QString photos;
    QString pdfs;
};

// One multi-page flow: the header band and the footer on every page, the
// body blocks placed below each other, a block that does not fit going to the next page.
class ReportFlow {
public:
    // Keeps references to all four arguments, so they must outlive the flow. The band's height is
    // measured once, without drawing, because top() and every page break depend on it. Call
    // start() before placing any block: until then there is no band, no footer and no valid
    // position.
    ReportFlow(QPdfWriter& writer, QPainter& painter, const ExpensePdfInputs& in, const ReportTexts& texts)
        : writer_(writer), p_(painter), in_(in), t_(texts) {
        headerHeight_ = header(false);
    }

    double width() const { return ExpensePdf::kPageWidth - 2 * ExpensePdf::kInset; }
    double left() const { return ExpensePdf::kInset; }
    double y() const { return y_; }
    void gap(double h) { y_ += h; }
    int pages() const { return page_; }

    void start() { newPage(); }

    // Moves to a new page unless `h` fits below (a block taller than a page starts at its top).
    void room(double h) {
        // The second test recognises a position still at the start of the body. Without it, a
        // block taller than the page would turn to a new page, not fit there either, and leave an
        // empty page behind.
        if (y_ + h <= bottom() || y_ <= top() + Gap::bodyTop) return;
        newPage();
    }

    QFont font(double size, bool bold = false) const { return in_.fonts.font(size, bold); }

    // Wrapped text in [x, x + w] from `top`; draws when `draw`, gives the height.
    double text(const QString& s, const QFont& f, const QColor& colour, double x, double w, double top,
                Qt::Alignment align = Qt::AlignLeft, bool draw = true) {
        // Empty text takes no height, so a missing text adds no blank line to the block it belongs
        // to.
        if (s.isEmpty()) return 0;
        QString laid = s;
        // QTextLayout does not break at a newline character, so line separators stand in for them
        // to keep the line breaks of a description.
        laid.replace(QLatin1Char('\n'), QChar::LineSeparator);
        // Laying out against the writer gives font metrics at its 72 dpi. Measuring and drawing
        // with the same font and width therefore give the same height.
        QTextLayout layout(laid, f, &writer_);
        QTextOption option(align);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        double h = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // The width has to be set before the height is read, since it decides how much text
            // the line takes. Positions are relative to the layout; the real place on the page is
            // added when drawing.
            line.setLineWidth(w);
            line.setPosition(QPointF(0, h));
            h += line.height();
        }
        layout.endLayout();
        if (draw) {
            p_.setPen(colour);
            layout.draw(&p_, QPointF(x, top));
        }
        return h;
    }

    void sectionBar(const QString& title) {
        QLinearGradient g(left(), 0, left() + width(), 0);
        g.setColorAt(0, ink(P::sectionStart));
        g.setColorAt(1, ink(P::sectionEnd));
        const QRectF bar(left(), y_, width(), Gap::barHeight);
        p_.fillRect(bar, g);
        const QFont f = font(Size::section, true);
        // Measured first to centre the title in the bar: a title 14 points high starts (22 - 14) /
        // 2 = 4 points below the bar's top.
        const double h = text(title, f, ink(P::onBand), 0, width(), 0, Qt::AlignLeft, false);
        text(title, f, ink(P::onBand), left() + Gap::barText, width() - 2 * Gap::barText,
             y_ + (Gap::barHeight - h) / 2);
        // Moves the position on by 22 + 8 = 30 points, the same amount the section helper in
        // drawReport reserves for a bar.
        y_ += Gap::barHeight + Gap::afterBar;
    }

    // A framed box of the full width and `h` high with the image scaled to fit inside.
    void imageBox(const QImage& image, double h) {
        const QRectF box(left(), y_, width(), h);
        p_.setPen(QPen(ink(P::line), Gap::rule));
        p_.setBrush(Qt::NoBrush);
        p_.drawRect(box);
        const QRectF inner = box.adjusted(Gap::cell, Gap::cell, -Gap::cell, -Gap::cell);
        // The smaller ratio keeps the whole picture inside with its proportions. For an inner area
        // of 500 x 300, a 1000 x 300 image gets min(0.5, 1) = 0.5 and becomes 500 x 150, centred;
        // a 250 x 100 image gets min(2, 3) = 2, so small pictures are enlarged.
        const double scale = std::min(inner.width() / image.width(), inner.height() / image.height());
        const QSizeF size(image.width() * scale, image.height() * scale);
        p_.drawImage(
            QRectF(QPointF(inner.center().x() - size.width() / 2, inner.center().y() - size.height() / 2), size),
            image);
        y_ += h;
    }

    QPainter& painter() { return p_; }

private:
    double top() const { return headerHeight_; }
    double bottom() const { return ExpensePdf::kPageHeight - Gap::footer; }

    void newPage() {
        // The painter already has the first page open, so only later pages are requested from the
        // writer. Asking on the first call too would put a blank page in front of the report.
        if (page_ > 0) writer_.newPage();
        ++page_;
        header(true);
        footer();
        y_ = top() + Gap::bodyTop;
    }

    // The band under the title, the amount and the report label; gives its height.
    double header(bool draw) {
        // The height is needed before the band can be filled, and the band has to be filled before
        // the texts are drawn, or it would cover them. So the contents run once to measure and
        // once to draw.
        const double h = headerContents(false);
        if (draw) {
            p_.fillRect(QRectF(0, 0, ExpensePdf::kPageWidth, h), ink(P::headerBand));
            headerContents(true);
        }
        return h;
    }

    // Both passes go through the same arithmetic, and `draw` only switches the painting. A new
    // element must add its height in both cases, or the band and the start of the body no longer
    // match what is drawn.
    double headerContents(bool draw) {
        const Expense& e = in_.expense;
        const double innerTop = Gap::bandPadding;
        const double half = width() / 2;
        // Left: the logo or the product name, the report label under it.
        double leftHeight = 0;
        if (in_.logo && !in_.logo->isNull()) {
            // The logo is 22 points high with its width in proportion, at most half the page's
            // inner width: 200 x 50 pixels become 200 * 22 / 50 = 88 points wide.
            const double w = std::min(half, in_.logo->width() * Gap::logoHeight / in_.logo->height());
            if (draw) p_.drawImage(QRectF(left(), innerTop, w, Gap::logoHeight), *in_.logo);
            leftHeight = Gap::logoHeight;
        } else {
            leftHeight = text(QStringLiteral("Quillworth"), font(Size::productName, true), ink(P::onBand), left(), half,
                              innerTop, Qt::AlignLeft, draw);
        }
        leftHeight += Gap::labelGap;
        leftHeight += text(t_.reportLabel, font(Size::reportLabel), ink(P::headerSubtle), left(), half,
                           innerTop + leftHeight, Qt::AlignLeft, draw);
        // Right: the amount, the category under it.
        double rightHeight = text(t_.amount, font(Size::amount, true), ink(P::onBand), left() + half, half, innerTop,
                                  Qt::AlignRight, draw);
        if (!e.category.isEmpty())
            // The category itself: a custom name has its own row in the details table.
            rightHeight += text(t_.category, font(Size::category), ink(P::onBand), left() + half, half,
                                innerTop + rightHeight, Qt::AlignRight, draw);
        // The title spans the full width, so it starts below the taller of the two columns.
        const double titleTop = innerTop + std::max(leftHeight, rightHeight) + Gap::bandTitle;
        const double titleHeight =
            text(e.title, font(Size::title, true), ink(P::onBand), left(), width(), titleTop, Qt::AlignLeft, draw);
        return titleTop + titleHeight + Gap::bandPadding;
    }

    void footer() {
        // With 30 points kept for the footer, the rule lies 24 points above the paper's lower edge
        // and the text starts 18 points above it. Blocks end at bottom(), so they stay clear of
        // both.
        const double lineY = bottom() + Gap::cell;
        p_.fillRect(QRectF(left(), lineY, width(), Gap::rule), ink(P::line));
        const QFont f = font(Size::footer);
        const double textTop = lineY + Gap::cell;
        text(t_.footer, f, ink(P::muted), left(), width() * 0.7, textTop);
        text(t_.page + QLatin1Char(' ') + QString::number(page_), f, ink(P::muted), left() + width() * 0.7,
             width() * 0.3, textTop, Qt::AlignRight);
    }

    QPdfWriter& writer_;
    QPainter& p_;
    const ExpensePdfInputs& in_;
    const ReportTexts& t_;
    double headerHeight_ = 0;
    // Where the next block starts, in points from the paper's top edge.
    double y_ = 0;
    // Number of the current page, printed in the footer; 0 until start() is called.
    int page_ = 0;
};

// Date, amount, category, recurring and payment status always have a row, with a dash for a
// missing date or category. Custom category, vendor and frequency get a row only when filled in,
// and the frequency only for a recurring expense.
QList<TableRow> detailRows(const Expense& e, const InvoiceSettings& settings) {
    QList<TableRow> rows;
    rows << TableRow{tx("common.date"), e.date ? formatShortDate(e.date->toLocal()) : QStringLiteral("-")};
    rows << TableRow{tx("expenses.field_amount"), settings.formatMoney(e.amount)};
    rows << TableRow{tx("expenses.field_category"), e.category.isEmpty() ? QStringLiteral("-") : translate(e.category)};
    if (e.customCategory && !e.customCategory->isEmpty())
        rows << TableRow{tx("expenses.field_custom_category"), *e.customCategory};
    if (!e.vendor.isEmpty()) rows << TableRow{tx("common_actions.vendor"), e.vendor};
    rows << TableRow{tx("expenses.field_recurring"), tx(e.isRecurring ? "common.yes" : "common.no")};
    if (e.isRecurring && e.recurringFrequency && !e.recurringFrequency->isEmpty()) {
        const QString key = QStringLiteral("expenses.frequency_") + *e.recurringFrequency;
        const QString label = translate(key);
        // A translation equal to its key means there is none for this frequency, so the stored
        // value is shown: "expenses.frequency_x" coming back unchanged prints just "x".
        rows << TableRow{tx("expenses.field_frequency"), label == key ? *e.recurringFrequency : label};
    }
    rows << TableRow{tx("expenses.payment_status"), tx(e.isPaid ? "expenses.paid" : "expenses.unpaid")};
    return rows;
}

void detailsTable(ReportFlow& flow, const QList<TableRow>& rows) {
    QPainter& p = flow.painter();
    const double labelWidth = flow.width() * 2 / 5;
    const double valueWidth = flow.width() - labelWidth;
    const QFont bold = flow.font(Size::cell, true), regular = flow.font(Size::cell);
    for (const TableRow& r : rows) {
        const double inner = 2 * Gap::cell;
        // The taller cell sets the row's height, so both frames end on the same line: a label of
        // 11 points beside a value wrapped to 22 gives 22 + 12 = 34.
        const double h =
            std::max(flow.text(r.label, bold, ink(P::text), 0, labelWidth - inner, 0, Qt::AlignLeft, false),
                     flow.text(r.value, regular, ink(P::text), 0, valueWidth - inner, 0, Qt::AlignLeft, false)) +
            inner;
        // Asked row by row, so a long table runs over several pages while a single row is moved as
        // a whole. The position is read only afterwards, as it may now be on a new page.
        flow.room(h);
        const double top = flow.y();
        const QRectF labelCell(flow.left(), top, labelWidth, h),
            valueCell(flow.left() + labelWidth, top, valueWidth, h);
        // The fill comes before the frames, otherwise it would paint over the inner half of their
        // lines.
        p.fillRect(labelCell, ink(P::labelFill));
        p.setPen(QPen(ink(P::line), Gap::rule));
        p.setBrush(Qt::NoBrush);
        p.drawRect(labelCell);
        p.drawRect(valueCell);
        flow.text(r.label, bold, ink(P::text), labelCell.left() + Gap::cell, labelWidth - inner, top + Gap::cell);
        flow.text(r.value, regular, ink(P::text), valueCell.left() + Gap::cell, valueWidth - inner, top + Gap::cell);
        flow.gap(h);
    }
}

void taxAdvantageBox(ReportFlow& flow, const ReportTexts& t) {
    QPainter& p = flow.painter();
    const double half = flow.width() / 2;
    const QFont label = flow.font(Size::taxLabel), value = flow.font(Size::taxValue, true);
    const QString& rate = t.rate;
    const QString& amount = t.taxAmount;
    const double labelHeight = flow.text(t.deductibleRate, label, ink(P::text), 0, half, 0, Qt::AlignLeft, false);
    const double valueHeight = flow.text(amount, value, ink(P::text), 0, half, 0, Qt::AlignLeft, false);
    // A label of 9 points and a value of 14 give 20 + 9 + 2 + 14 = 45 points, which fits in the 50
    // that drawReport reserves with the section's bar.
    const double h = 2 * Gap::box + labelHeight + Gap::labelGap + valueHeight;
    flow.room(h);
    const double top = flow.y();
    const QRectF box(flow.left(), top, flow.width(), h);
    p.fillRect(box, ink(P::taxBox));
    p.setPen(QPen(ink(P::line), Gap::rule));
    p.setBrush(Qt::NoBrush);
    p.drawRect(box);
    const double inner = half - 2 * Gap::box;
    for (int column = 0; column < 2; ++column) {
        const double x = flow.left() + column * half + Gap::box;
        flow.text(column == 0 ? t.deductibleRate : t.deductibleAmount, label, ink(P::text), x, inner, top + Gap::box);
        flow.text(column == 0 ? rate : amount, value, ink(P::taxValue), x, inner,
                  top + Gap::box + labelHeight + Gap::labelGap);
    }
    flow.gap(h);
}

void descriptionBox(ReportFlow& flow, const QString& description) {
    QPainter& p = flow.painter();
    const QFont f = flow.font(Size::description);
    const double inner = flow.width() - 2 * Gap::box;
    // Measured at the same inner width it is drawn with, so the lines wrap alike and the frame
    // fits the text.
    const double h = flow.text(description, f, ink(P::text), 0, inner, 0, Qt::AlignLeft, false) + 2 * Gap::box;
    flow.room(h);
    const QRectF box(flow.left(), flow.y(), flow.width(), h);
    p.fillRect(box, ink(P::lightBox));
    p.setPen(QPen(ink(P::line), Gap::rule));
    p.setBrush(Qt::NoBrush);
    p.drawRect(box);
    flow.text(description, f, ink(P::text), flow.left() + Gap::box, inner, flow.y() + Gap::box);
    flow.gap(h);
}

// Empty or undecodable bytes give a null image, which callers must check before drawing.
QImage decoded(const QByteArray& bytes) {
    QImage image;
    if (!bytes.isEmpty()) image.loadFromData(bytes);
    return image;
}

// Looks at the format and the size without decoding the pixels, so all photos can be counted for
// the section title at little cost. Decoding may still fail later.
bool readableImage(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return reader.canRead() && reader.size().isValid();
}

// Why these bytes give no document to draw pages from; nothing when they load.
std::optional<QString> pdfLoadFailure(const QByteArray& bytes) {
    // The document reads from the buffer, so the buffer is declared first and destroyed last.
    // attachedPages keeps the same order.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument doc;
    doc.load(&buffer);
    if (doc.status() == QPdfDocument::Status::Ready) return std::nullopt;
    return QStringLiteral("not a readable PDF (") +
           QString::fromLatin1(QMetaEnum::fromType<QPdfDocument::Error>().valueToKey(int(doc.error()))) +
           QLatin1Char(')');
}

// Draws each page of the attached PDFs, rendered one at a time; gives how many were drawn.
int attachedPages(ReportFlow& flow, const QList<QByteArray>& files, bool* sectionShown,
                  const std::function<void()>& showSection) {
    int drawn = 0;
    for (const QByteArray& bytes : files) {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QPdfDocument doc;
        doc.load(&buffer);
        if (doc.status() != QPdfDocument::Status::Ready) continue;
        for (int i = 0; i < doc.pageCount(); ++i) {
            const QSizeF points = doc.pagePointSize(i);
            // PDF sizes are in points, 72 to the inch. At 144 dpi, for example, a page of 595 x
            // 842 points would be rendered as 1190 x 1684 pixels.
            const QSize pixels(int(std::round(points.width() * ExpensePdf::kPdfDpi / 72.0)),
                               int(std::round(points.height() * ExpensePdf::kPdfDpi / 72.0)));
            const QImage page = doc.render(i, pixels);
            if (page.isNull()) continue;
            // The title waits until a page has really been rendered. It already reserves room for
            // the first box, so only later pages ask for their own. If nothing can be rendered,
            // the flag stays false and the caller writes a plain list.
            if (!*sectionShown) {
                showSection();
                *sectionShown = true;
            } else {
                flow.room(ExpensePdf::kPdfPageBox);
            }
            flow.imageBox(page, ExpensePdf::kPdfPageBox);
            flow.gap(Gap::between);
            ++drawn;
        }
    }
    return drawn;
}

// Must run on the UI thread, since it reads the translations and the settings service. It also
// needs in.expense, in.settings and in.renderedAt to be set already.
ReportTexts reportTexts(const ExpensePdfInputs& in) {
    const Expense& e = in.expense;
    ReportTexts t;
    t.documentTitle = tx("expenses.expense_details") + QStringLiteral(": ") + e.title;
    t.reportLabel = tx("expenses.expense_report");
    t.amount = in.settings.formatMoney(e.amount);
    if (!e.category.isEmpty()) t.category = translate(e.category);
    t.footer = tx("invoice_doc.generated_with") + QStringLiteral(" · ") + shortDateTimeText(in.renderedAt);
    t.page = tx("common.page");
    t.details = tx("common_actions.details");
    t.rows = detailRows(e, in.settings);
    if (e.isTaxDeductible) {
        t.taxAdvantage = tx("expenses.tax_advantage");
        t.deductibleRate = tx("expenses.deductible_rate");
        t.deductibleAmount = tx("expenses.deductible_amount");
        t.rate = SettingsService::instance().formatTaxRate(e.taxDeductiblePercentage);
        t.taxAmount = in.settings.formatMoney(e.taxDeductibleAmount);
    }
    t.description = tx("common_actions.description");
    t.photos = tx("expenses.attached_photos");
    t.pdfs = tx("expenses.attached_pdfs");
    return t;
}

// Reads only `in` and `t`: safe on a worker thread.
QByteArray drawReport(const ExpensePdfInputs& in, const ReportTexts& t) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(72);  // painter units are points
    // Without margins, the origin is the corner of the paper: the header band can reach the edges
    // and the flow applies its own inset.
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    writer.setCreator(QStringLiteral("Quillworth"));
    writer.setTitle(t.documentTitle);
    QPainter painter(&writer);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    ReportFlow flow(writer, painter, in, t);
    flow.start();
    const Expense& e = in.expense;

    // Reserves the bar together with the start of its content, so a title does not stand alone at
    // the foot of a page.
    const auto section = [&flow](const QString& title, double firstBlock) {
        flow.room(Gap::barHeight + Gap::afterBar + firstBlock);
        flow.sectionBar(title);
    };
    // Room for three rows of one line: 3 * (9 + 12) = 63 points, and with the bar 93. The rest of
    // the table breaks between rows.
    section(t.details, 3 * (Size::cell + 2 * Gap::cell));
    detailsTable(flow, t.rows);
    flow.gap(Gap::afterSection);

    if (e.isTaxDeductible) {
        section(t.taxAdvantage, 50);
        taxAdvantageBox(flow, t);
        flow.gap(Gap::afterSection);
    }
    if (!e.description.isEmpty()) {
        // Asks for two lines of text and the padding, 20 + 20 = 40 points. A longer description
        // asks for its full height itself and may then move on to the next page.
        section(t.description, 2 * Gap::box + Size::description * 2);
        descriptionBox(flow, e.description);
        flow.gap(Gap::afterSection);
    }
    // Indexes of the readable photos in in.photos, so the number in the title leaves out bytes
    // that are not an image.
    QList<int> photos;
    for (int i = 0; i < in.photos.size(); ++i)
        if (readableImage(in.photos[i])) photos << i;
    if (!photos.isEmpty()) {
        section(t.photos + QStringLiteral(" (%1)").arg(photos.size()), ExpensePdf::kPhotoBox);
        for (int n = 0; n < photos.size(); ++n) {
            // The section title has already reserved the first photo's box.
            if (n > 0) flow.room(ExpensePdf::kPhotoBox);
            // Decoded one at a time, so a long list never holds every picture.
            const QImage image = decoded(in.photos[photos[n]]);
            if (!image.isNull()) flow.imageBox(image, ExpensePdf::kPhotoBox);
            flow.gap(Gap::between);
        }
        flow.gap(Gap::afterSection);
    }
    // Goes by the expense's links, not by the files fetched: three links with one readable file
    // still give "(3)". So the section also appears when no file could be had.
    if (!e.pdfUrls.isEmpty()) {
        const QString title = t.pdfs + QStringLiteral(" (%1)").arg(e.pdfUrls.size());
        bool shown = false;
        const int pages = attachedPages(flow, in.pdfFiles, &shown, [&] { section(title, ExpensePdf::kPdfPageBox); });
        // With no page drawn, one line per link ("PDF 1", "PDF 2") still tells the reader that
        // attachments exist.
        if (pages == 0) {
            if (!shown) section(title, Size::pdfLine * 2);
            const QFont f = flow.font(Size::pdfLine);
            for (int n = 1; n <= e.pdfUrls.size(); ++n) {
                const QString line = QStringLiteral("PDF %1").arg(n);
                const double h = flow.text(line, f, ink(P::muted), 0, flow.width(), 0, Qt::AlignLeft, false);
                flow.room(h);
                flow.text(line, f, ink(P::muted), flow.left(), flow.width(), flow.y());
                flow.gap(h + Gap::labelGap);
            }
        }
        flow.gap(Gap::afterSection);
    }
    // Ending the painter finishes the PDF's closing structures in the buffer, so `bytes` is
    // complete before it is returned.
    painter.end();
    return bytes;
}

}  // namespace

// Runs both steps on the calling thread with inputs already prepared, so it fetches no fonts or
// attachments and writes nothing to the cache.
QByteArray ExpensePdf::layoutForTest(const ExpensePdfInputs& in) { return drawReport(in, reportTexts(in)); }

// The expense and the context are taken by value, because the task keeps using them after its
// waits, when the caller's objects may be gone. Font errors go to the caller; failed attachments
// do not stop the report.
QCoro::Task<QByteArray> ExpensePdf::build(Expense expense, ExpensePdfContext context) {
    PdfFontService& fontService = context.fonts ? *context.fonts : PdfFontService::instance();
    ExpensePdfInputs in;
    QCoro::Task<PdfFont> regular = fontService.assetFont(QStringLiteral("assets/fonts/NotoSans-Regular.ttf"));
    in.fonts.regular = co_await std::move(regular);
    QCoro::Task<PdfFont> bold = fontService.assetFont(QStringLiteral("assets/fonts/NotoSans-Bold.ttf"));
    in.fonts.bold = co_await std::move(bold);
    QCoro::Task<std::vector<PdfFont>> fallbacks = fontService.fallbackFonts();
    in.fonts.fallbacks = co_await std::move(fallbacks);
    // The first two fallbacks are the base faces themselves.
    if (in.fonts.fallbacks.size() > 2)
        in.fonts.fallbacks.erase(in.fonts.fallbacks.begin(), in.fonts.fallbacks.begin() + 2);
    // Decoded once: a bulk export draws it on every report.
    const QImage logo = uiAssetImage(QStringLiteral("auth_logo.png"));
    // Without a logo, in.logo stays empty and the header prints the product name instead.
    if (logo.isNull())
        debugLog(QStringLiteral("[ExpensePdf] logo yüklenemedi, metne düşülüyor: ") +
                 QStringLiteral("assets/auth_logo.png unreadable"));
    else
        in.logo = logo;
    // A copy taken now, so a change of settings while the report is being drawn does not mix two
    // money formats.
    in.settings = SettingsService::instance().invoiceSettings();
    in.renderedAt = context.now ? context.now() : Clock::now();
    for (const QString& address : expense.imageUrls) {
        if (address.isEmpty()) continue;
        try {
            // A fetch function in the context replaces the whole lookup, including the folder
            // check, the cache and the size limits. Photos are read one after the other, which
            // keeps them in the expense's order.
            QCoro::Task<QByteArray> read =
                context.fetch ? context.fetch(address) : downloadExportAttachment(address, context.sources);
            QByteArray bytes = co_await std::move(read);
            if (!bytes.isEmpty()) in.photos << bytes;
        } catch (...) {
            // A photo that cannot be had is left out without a message.
        }
    }
    for (const QString& address : expense.pdfUrls) {
        if (address.isEmpty()) continue;
        try {
            QCoro::Task<QByteArray> read =
                context.fetch ? context.fetch(address) : downloadExportAttachment(address, context.sources);
            QByteArray bytes = co_await std::move(read);
            if (bytes.isEmpty()) continue;
            // Files are test-loaded here, although the worker loads them again, because the
            // address is still at hand for the log. The exception is caught just below, so one
            // broken file does not stop the others.
            if (const std::optional<QString> failure = pdfLoadFailure(bytes))
                throw std::runtime_error(failure->toStdString());
            in.pdfFiles << bytes;
        } catch (...) {
            debugLog(QStringLiteral("[ExpensePdf] attached PDF raster failed for ") + address + QStringLiteral(": ") +
                     errorText(std::current_exception()));
        }
    }
    // Has to come before reportTexts, which reads the title, amounts and table rows from it.
    in.expense = expense;
    // The texts are looked up here; the pages are drawn on a worker, so a bulk export draws
    // several reports at once while this thread stays free.
    const ReportTexts texts = reportTexts(in);
    QCoro::Task<QByteArray> drawing =
        runInBackground<QByteArray>([in = std::move(in), texts] { return drawReport(in, texts); });
    const QByteArray bytes = co_await std::move(drawing);
    // The id is the cached file's name, so an expense without one is not cached.
    if (!expense.id.isEmpty()) {
        LocalPdfCache* cache = context.cache ? context.cache : &LocalPdfCache::instance();
        const QString id = expense.id;
        // The lambda captures nothing and takes its values as parameters: a coroutine copies its
        // parameters into its own frame, while captures would be lost with the temporary lambda at
        // the first wait. The cache is passed as a pointer and must outlive the write, which may
        // go on after this task has returned.
        detach(
            [](LocalPdfCache* c, QByteArray b, QString name) -> QCoro::Task<void> {
                // A failed write is only logged, since the report itself is finished and goes to
                // the caller anyway.
                try {
                    QCoro::Task<QString> write = c->write(b, name, QStringLiteral("expenses"));
                    co_await std::move(write);
                } catch (...) {
                    debugLog(QStringLiteral("[ExpensePdf] cache write failed: ") + errorText(std::current_exception()));
                }
            }(cache, bytes, id),
            nullptr, QStringLiteral("[ExpensePdf]"));
    }
    co_return bytes;
}

}  // namespace qw
