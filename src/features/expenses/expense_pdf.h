#pragma once
// The expense report PDF: on A4 without margins a blue header band with the
// title and the amount and a numbered footer on every page, the details table,
// the tax advantage, the description, the photos and the pages of the
// attached PDFs. Also the reading of an expense's attachments for the report
// and the ZIP export: only the program's own copies and downloads, each at
// most 25 MiB.
#include "core/invoice_settings.h"
#include "features/documents/pdf_fonts.h"
#include "features/records/expense.h"
#include "platform/http_get.h"

#include <QByteArray>
#include <QCoroTask>
#include <QImage>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace qw {

class LocalAttachmentCache;
class LocalPdfCache;

namespace ExpenseExportLimits {
// An attachment above this many bytes is left out of a report or an export.
constexpr qint64 maxAttachmentBytes = 25 * 1'048'576;
constexpr std::chrono::seconds downloadTimeout{30};
}  // namespace ExpenseExportLimits

// Where attachments come from; the process-wide ones when unset.
struct AttachmentSources {
    LocalAttachmentCache* cache = nullptr;
    HttpGetter get;
    // The folder whose files an address may name (the program's data folder when empty).
    QString ownFolder;
    // The word the size failure starts with.
    QString kind = QStringLiteral("Attachment");
};

// The bytes of an attachment address: a URL from its cached copy, else a GET
// (30 s) that must answer 200; a local path only when it lies inside the
// program's own folder (a row from another device may name any file). Throws
// "<kind> too large: <n> bytes" above 25 MiB, "Download failed: <status>",
// "Not a file of this program: <address>" or the read failure.
QCoro::Task<QByteArray> downloadExportAttachment(QString address, AttachmentSources sources = {});

// What the report shows besides the expense.
struct ExpensePdfInputs {
    Expense expense;
    InvoiceSettings settings;
    PdfFontSet fonts;
    std::optional<QImage> logo;
    QList<QByteArray> photos;    // encoded images; unreadable ones are left out
    QList<QByteArray> pdfFiles;  // their pages are drawn one at a time at 150 dpi
    Instant renderedAt;          // local
};

// What a report is built with; the process-wide ones when unset.
struct ExpensePdfContext {
    AttachmentSources sources;
    // The bytes of one attachment address; downloadExportAttachment with `sources` when unset.
    std::function<QCoro::Task<QByteArray>(QString address)> fetch;
    LocalPdfCache* cache = nullptr;
    PdfFontService* fonts = nullptr;
    std::function<Instant()> now;  // local; the clock when unset
};

class ExpensePdf {
public:
    static constexpr double kPageWidth = 595.275590551181;
    static constexpr double kPageHeight = 841.8897637795275;
    static constexpr double kInset = 28;
    static constexpr double kPhotoBox = 380;
    static constexpr double kPdfPageBox = 620;
    static constexpr int kPdfDpi = 150;

    // The pages of the report, drawn on the calling thread (the program draws through build).
    static QByteArray layoutForTest(const ExpensePdfInputs& inputs);

    // Gathers the fonts, the logo, the settings and the attachments (missing
    // or refused ones are left out) and the report's texts on the calling
    // thread, draws the pages on a worker thread and, for an expense
    // with an id, writes a copy to the PDF cache under "expenses" without
    // waiting for it.
    static QCoro::Task<QByteArray> build(Expense expense, ExpensePdfContext context = {});
};

}  // namespace qw
