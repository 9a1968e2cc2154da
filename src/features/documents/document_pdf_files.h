#pragma once
// The names document PDFs are previewed and saved under, the save dialog
// flow, and the reader's side of the PDF cache.
#include "core/invoice_settings.h"
#include "core/json_fwd.h"
#include "features/documents/invoice_pdf.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <optional>

namespace qw {

class AppDatabase;
class LocalPdfCache;

// The preview of a quote made from a job: the stored number with every
// character but A-Z, a-z, 0-9, "_", "-" and "." as "_", then ".pdf";
// "document.pdf" without a number.
QString documentPreviewFileName(const Json& document);
// The save dialog's proposal: label "_" number ".pdf", slashes, backslashes,
// : * ? " < > | and white space in both as "_".
QString suggestedPdfSaveName(const QString& folderLabel, const QString& number);

// Offers the bytes in the desktop save dialog (FileSaveDialog): title
// "<title label> #<number>", the suggested name, the "pdf" filter; writes them
// where the user chooses, replacing a file there. Empty bytes or a cancel:
// nothing. The folder label defaults to "menu.invoices", the title label to
// the folder label as given, else "invoices.invoice". Throws when it cannot write.
QCoro::Task<void> savePdfWithDialog(QByteArray bytes, QString number, std::optional<QString> folderLabel = std::nullopt,
                                    std::optional<QString> titleLabel = std::nullopt);

// The cached page of a document when it can stand for it: the document has an
// id and an updated_at, the copy was written after it and printed the
// payment figures the document's rows give now. None otherwise.
QCoro::Task<std::optional<QByteArray>> currentCachedDocumentPdf(Json document, AppDatabase& database,
                                                                const LocalPdfCache& cache);

// The PDF of a document for reading: its cached copy while that is current
// (never for `forExport`), else a fresh rendering, which refreshes the copy.
QCoro::Task<QByteArray> loadDocumentPdf(bool forExport, Json document, InvoiceSettings settings,
                                        InvoicePdfContext context = {});
// Renders the document (its copy cached) and offers it in the save dialog:
// a quote under the "quotes.document_title" text, others in "menu.invoices"
// titled "invoices.invoice", in the current document language.
QCoro::Task<void> saveDocumentPdf(Json document, InvoiceSettings settings, InvoicePdfContext context = {});

}  // namespace qw
