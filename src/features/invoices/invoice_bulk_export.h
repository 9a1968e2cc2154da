#pragma once
// The ZIP of the listed invoices and credit notes for the accountant: a folder per month with
// its CSV table and one PDF per document, and the text report at the root. The archive is
// written entry by entry to a private temporary file, so a hundred thousand documents never
// sit in memory at once, then offered in the save dialog.
#include "core/invoice_settings.h"
#include "core/json.h"
#include "features/records/invoice.h"

#include <QCoroTask>
#include <QString>
#include <functional>
#include <vector>

namespace qw {

// The CSV of the documents in the given order: ";" between cells when the decimal separator
// is ",", else ","; numbers plain in the settings' decimals; no byte-order mark.
QString buildInvoiceCsv(const std::vector<Invoice>& documents, const InvoiceSettings& settings);
// The text report: counts, the four sums as stored, the documents per status in order of
// first appearance, and the failed PDFs when there are any.
QString buildInvoiceExportReport(const std::vector<Invoice>& documents, int failedPdfs, const InvoiceSettings& settings,
                                 const Instant& now);
// The status as the export writes it: "invoices.status_" + the status translated, else the
// status as stored; empty for an empty one.
QString invoiceExportStatusLabel(const QString& status);

// "YYYY/MM" of the invoice date, else of the creation time.
QString invoiceExportMonth(const Invoice& document);
// "<number>-<client>.pdf", each with the file-name characters as "-".
QString invoiceExportPdfName(const Invoice& document);
// "Quillworth_<Invoices>_<ms>".
QString invoiceExportBaseName(qint64 timeMs);

struct InvoiceZipDeps {
    // The PDF of one document's map; InvoicePdf::buildDocument for export when unset.
    std::function<QCoro::Task<QByteArray>(Json document, InvoiceSettings settings)> pdf;
    // Adds the first confirmed card payment's details to a counter document's map; the payment
    // repository's when unset.
    std::function<QCoro::Task<void>(Json& document, QString invoiceId)> cardDetails;
    std::function<InvoiceSettings()> settings;  // the settings service's when unset
    std::function<Instant()> now;               // the clock when unset
};

// The document's column map for its PDF; a counter document's (a receipt, or marked
// "__pos__") also carries the card details of its first confirmed card payment.
QCoro::Task<Json> documentMapForExport(Invoice document, InvoiceZipDeps deps = {});

using InvoiceExportProgress = std::function<void(int done, int total)>;

// Writes the archive to `zipPath` and gives the number of documents whose PDF could not be
// made (they are logged and left out). An archive that cannot be written throws a StateError
// with the translated "import_export.export_failed".
QCoro::Task<int> writeInvoiceZip(QString zipPath, std::vector<Invoice> documents, InvoiceExportProgress progress,
                                 InvoiceZipDeps deps = {});

// The archive under "<baseName>.zip", built in the private temporary folder, then saved where
// the user chooses: true when saved, false when the save was cancelled (nothing is left).
QCoro::Task<bool> bulkExportInvoices(QString baseName, std::vector<Invoice> documents, InvoiceExportProgress progress,
                                     InvoiceZipDeps deps = {});

}  // namespace qw
