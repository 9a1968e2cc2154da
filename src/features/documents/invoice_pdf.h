#pragma once
// The PDFs of documents: invoices, quotes and credit notes on A4 pages,
// receipts on an 80 mm roll, one page as long as its content.
#include "core/invoice_settings.h"
#include "core/json_fwd.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <optional>

namespace qw {

class AppDatabase;
class LocalPdfCache;
class PdfFontService;

// What a rendering uses besides the document and the settings; the
// process-wide ones when unset.
struct InvoicePdfContext {
    LocalPdfCache* cache = nullptr;
    PdfFontService* fonts = nullptr;
    // The document language when the snapshot names none; the settings service's when unset.
    std::optional<QString> currentLanguage;
    // Where the payment rows are read; the process-wide database when unset.
    AppDatabase* database = nullptr;
    // The user's date pattern; the settings service's when unset.
    std::optional<QString> dateFormat;
};

class InvoicePdf {
public:
    // A4 in points, and its margins.
    static constexpr double kPageWidth = 595.2756;
    static constexpr double kPageHeight = 841.8898;
    static constexpr double kMarginLeft = 40, kMarginTop = 32, kMarginRight = 40, kMarginBottom = 32;

    // The one entry for every document's PDF. `settings` are the current
    // ones: the document's snapshot and its currency are applied here.
    // Receipts go to the roll, all others to A4 pages. `forExport` prints the
    // status frozen at issue and caches nothing; otherwise a document with an
    // id leaves its copy in the PDF cache (not awaited; a failure is logged).
    static QCoro::Task<QByteArray> buildDocument(Json document, InvoiceSettings settings, bool forExport = false,
                                                 InvoicePdfContext context = {});

    // Roll width 80 mm and its 6 mm margins, in points.
    static constexpr double kRollWidth = 226.77;
    static constexpr double kRollMargin = 17.01;

    // A receipt on the roll. `settings` are already those of the document
    // (its snapshot, its currency). Unless `forExport`, a copy of a document
    // with an id goes to the PDF cache (not awaited; a failure is logged).
    static QCoro::Task<QByteArray> buildReceipt(Json document, InvoiceSettings settings, bool forExport = false,
                                                InvoicePdfContext context = {});
    // The card terminal's receipt lines alone on the roll, laid out as a receipt's card slip;
    // for a card payment that has no receipt of its own. Nothing is cached.
    static QCoro::Task<QByteArray> buildCardSlip(QStringList lines, InvoiceSettings settings,
                                                 InvoicePdfContext context = {});
};

}  // namespace qw
