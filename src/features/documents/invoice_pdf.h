#pragma once
// The PDFs of documents. Receipts print on an 80 mm roll: one page as long
// as its content.
#include "core/invoice_settings.h"
#include "core/json.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <optional>

namespace qw {

class LocalPdfCache;
class PdfFontService;

// What a rendering uses besides the document and the settings; the
// process-wide ones when unset.
struct InvoicePdfContext {
    LocalPdfCache* cache = nullptr;
    PdfFontService* fonts = nullptr;
    // The document language when the snapshot names none; the settings service's when unset.
    std::optional<QString> currentLanguage;
};

class InvoicePdf {
public:
    // Roll width 80 mm and its 6 mm margins, in points.
    static constexpr double kRollWidth = 226.77;
    static constexpr double kRollMargin = 17.01;

    // A receipt on the roll. `settings` are already those of the document
    // (its snapshot, its currency). Unless `forExport`, a copy of a document
    // with an id goes to the PDF cache (not awaited; a failure is logged).
    static QCoro::Task<QByteArray> buildReceipt(Json document, InvoiceSettings settings, bool forExport = false,
                                                InvoicePdfContext context = {});
};

}  // namespace qw
