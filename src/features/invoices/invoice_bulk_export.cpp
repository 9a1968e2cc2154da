/*
 * Packs a list of documents into one zip: a CSV table per month, a PDF per document in the same
 * month folders, and a text report with totals at the root. The tables go in first and the report
 * last, because the report states how many PDFs failed. A failed PDF is counted and skipped,
 * whereas a failure of the archive itself ends the export. The archive is built under a temporary
 * path and handed to the save step only when it is complete.
 */
#include "features/invoices/invoice_bulk_export.h"

#include "core/app_paths.h"
#include "core/errors.h"
#include "core/export_text.h"
#include "core/log.h"
#include "core/state_error.h"
#include "core/translations.h"
#include "core/zip_archive.h"
#include "features/documents/invoice_pdf.h"
#include "features/expenses/expense_zip_export.h"
#include "features/payments/payment_repo.h"
#include "settings/settings_service.h"
#include "ui/date_helpers.h"

#include "core/timestamps.h"
#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QUuid>
#include <memory>

namespace qw {

namespace {

const QString kTag = QStringLiteral("[BulkExport] ");

QString documentTypeLabel(const QString& type) {
    if (type == QLatin1String("invoice")) return translate(QStringLiteral("invoices.invoice"));
    if (type == QLatin1String("credit_note")) return translate(QStringLiteral("invoices.credit_note"));
    if (type == QLatin1String("receipt")) return translate(QStringLiteral("invoices.receipt_badge"));
    return type;
}

QString isoDateOrEmpty(const std::optional<Instant>& value) {
    return value ? formatIsoDate(value->toLocal()) : QString();
}

// Counter sales are either receipts or documents whose internal notes hold the "__pos__" marker;
// these are the ones that get card details before printing.
bool isCounterDocument(const Invoice& d) {
    return d.documentType == QLatin1String("receipt") || d.internalNotes == QLatin1String("__pos__");
}

// A step of the archive itself (not of one document's PDF): its failure fails the export as
// "import_export.export_failed", the cause in the log.
template <class Step> void encodeOrFail(Step&& step) {
    // The caller sees only the translated error, so the log line is the one place where the cause
    // survives.
    try {
        step();
    } catch (...) {
        debugLog(kTag + QStringLiteral("archive failed: ") + errorText(std::current_exception()));
        throw StateError(translate(QStringLiteral("import_export.export_failed")));
    }
}

}  // namespace

QString invoiceExportStatusLabel(const QString& status) {
    if (status.isEmpty()) return QString();
    const QString key = QStringLiteral("invoices.status_") + status;
    const QString label = translate(key);
    // A translation equal to its key is taken as missing, so an unknown status appears as its raw
    // text rather than as "invoices.status_...".
    return label == key ? status : label;
}

QString buildInvoiceCsv(const std::vector<Invoice>& documents, const InvoiceSettings& settings) {
    // The column separator is chosen from the decimal separator, and the same one goes to the
    // escaping, so header, cells and escaping agree.
    const QString sep = csvSeparatorFor(settings.decimalSeparator);
    const auto cell = [&sep](const QString& v) { return csvEscape(v, sep); };
    const auto number = [&settings](double v) {
        return csvNumber(v, settings.decimalPlaces, settings.decimalSeparator);
    };
    QStringList header;
    for (const char* key : {QW_TR_KEY("invoices.field_invoice_no"), QW_TR_KEY("pos.doc_type"),
                            QW_TR_KEY("invoices.field_client"), QW_TR_KEY("invoices.field_invoice_date"),
                            QW_TR_KEY("invoices.field_due_date"), QW_TR_KEY("invoices.field_status"),
                            QW_TR_KEY("invoices.field_subtotal"), QW_TR_KEY("invoices.field_tax_amount"),
                            QW_TR_KEY("invoices.field_discount"), QW_TR_KEY("invoices.total_amount")})
        header << cell(translate(QString::fromLatin1(key)));
    QString out = header.join(sep) + QLatin1Char('\n');
    for (const Invoice& d : documents) {
        // The cells must stay in the order of the header keys above; nothing else ties a value to
        // its column.
        const QStringList cells = {
            cell(d.invoiceNo),
            cell(documentTypeLabel(d.documentType)),
            cell(d.clientName),
            cell(isoDateOrEmpty(d.invoiceDate)),
            cell(isoDateOrEmpty(d.dueDate)),
            cell(invoiceExportStatusLabel(d.status)),
            number(d.subtotal),
            number(d.taxAmount),
            number(d.discount),
            number(d.total),
        };
        out += cells.join(sep) + QLatin1Char('\n');
    }
    return out;
}

QString buildInvoiceExportReport(const std::vector<Invoice>& documents, int failedPdfs, const InvoiceSettings& settings,
                                 const Instant& now) {
    const auto line = [](const char* key, const QString& value) {
        return translate(QString::fromLatin1(key)) + QStringLiteral(": ") + value + QLatin1Char('\n');
    };
    double subtotal = 0, tax = 0, discount = 0, total = 0;
    int creditNotes = 0;
    // QHash has no fixed order, so this list keeps the labels in order of first appearance.
    // Statuses paid, sent, paid give the list paid, sent with counts 2 and 1. Counting goes by
    // label, so statuses that share a label share a row.
    QStringList statusOrder;
    QHash<QString, int> perStatus;
    for (const Invoice& d : documents) {
        subtotal += d.subtotal;
        tax += d.taxAmount;
        discount += d.discount;
        total += d.total;
        if (d.documentType == QLatin1String("credit_note")) ++creditNotes;
        const QString label = invoiceExportStatusLabel(d.status);
        if (!perStatus.contains(label)) statusOrder << label;
        ++perStatus[label];
    }
    QString out = QStringLiteral("Quillworth: ") + translate(QStringLiteral("invoices.export_report")) +
                  QLatin1Char('\n') + QString(35, QLatin1Char('=')) + QLatin1Char('\n');
    out += line(QW_TR_KEY("common.date"), shortDateTimeText(now));
    out += line(QW_TR_KEY("common.total_records"), QString::number(documents.size()));
    out += line(QW_TR_KEY("invoices.credit_note"), QString::number(creditNotes));
    out += line(QW_TR_KEY("invoices.field_subtotal"), settings.formatMoney(subtotal));
    out += line(QW_TR_KEY("invoices.field_tax_amount"), settings.formatMoney(tax));
    out += line(QW_TR_KEY("invoices.field_discount"), settings.formatMoney(discount));
    out += line(QW_TR_KEY("invoices.total_amount"), settings.formatMoney(total));
    out += QLatin1Char('\n') + translate(QStringLiteral("invoices.field_status")) + QStringLiteral(":\n");
    for (const QString& label : statusOrder)
        out += QStringLiteral("  ") + label + QStringLiteral(": ") + QString::number(perStatus.value(label)) +
               QLatin1Char('\n');
    // The line about failed PDFs appears only when there are some.
    if (failedPdfs > 0)
        out += QLatin1Char('\n') +
               translateArgs(QStringLiteral("import_export.export_pdf_failed"), {},
                             {{QStringLiteral("count"), QString::number(failedPdfs)}}) +
               QLatin1Char('\n');
    return out;
}

// Falls back to the creation time when the document has no invoice date. The day is taken in local
// time, so a document dated close to midnight goes to the month the user sees. 5 March 2024 gives
// "2024/03", whose slash makes a year folder with a month folder inside the zip.
QString invoiceExportMonth(const Invoice& d) {
    const QDate day = d.invoiceDate.value_or(d.createdAt).toLocal().toQDateTime().date();
    return QString::number(day.year()) + QLatin1Char('/') +
           QStringLiteral("%1").arg(day.month(), 2, 10, QLatin1Char('0'));
}

// Number and client name are cleaned separately and then joined, so number "A-7" and client
// "Client" give "A-7-Client.pdf".
QString invoiceExportPdfName(const Invoice& d) {
    return replaceFileNameCharacters(d.invoiceNo, QLatin1Char('-')) + QLatin1Char('-') +
           replaceFileNameCharacters(d.clientName, QLatin1Char('-')) + QStringLiteral(".pdf");
}

QString invoiceExportBaseName(qint64 timeMs) {
    return exportArchiveBaseName(translate(QStringLiteral("menu.invoices")), timeMs);
}

QCoro::Task<Json> documentMapForExport(Invoice document, InvoiceZipDeps deps) {
    // The map is a local of this coroutine and is filled in through a reference, so the wait below
    // has to finish before it is returned.
    Json map = document.toMap();
    if (!isCounterDocument(document)) co_return map;
    QCoro::Task<void> adding = deps.cardDetails ? deps.cardDetails(map, document.id)
                                                : PaymentRepo::instance().addCardDetails(map, document.id);
    co_await std::move(adding);
    co_return map;
}

QCoro::Task<int> writeInvoiceZip(QString zipPath, std::vector<Invoice> documents, InvoiceExportProgress progress,
                                 InvoiceZipDeps deps) {
    // Settings and time are read once, so the tables, the PDFs and the report of one export use
    // the same formats even if the settings change during the waits.
    const InvoiceSettings settings = deps.settings ? deps.settings() : SettingsService::instance().invoiceSettings();
    const Instant now = deps.now ? deps.now() : Clock::now();
    std::unique_ptr<ZipWriter> zip;
    encodeOrFail([&] { zip = std::make_unique<ZipWriter>(zipPath); });
    const QString title = sanitizeExportFileName(translate(QStringLiteral("menu.invoices")));

    // One table per month, the months in the order of their first document.
    QStringList months;
    QHash<QString, std::vector<Invoice>> byMonth;
    for (const Invoice& d : documents) {
        const QString month = invoiceExportMonth(d);
        if (!byMonth.contains(month)) months << month;
        byMonth[month].push_back(d);
    }
    for (const QString& month : months)
        encodeOrFail([&] {
            // For month "2024/03" and the title "Invoices" the entry is
            // "2024/03/Invoices_2024-03.csv"; the slash is replaced in the file name because there
            // it would open another folder.
            zip->add(month + QLatin1Char('/') + title + QLatin1Char('_') +
                         QString(month).replace(QLatin1Char('/'), QLatin1Char('-')) + QStringLiteral(".csv"),
                     utf8WithBom(buildInvoiceCsv(byMonth.value(month), settings)));
        });
    // The grouping holds a second copy of each document, which is released before the long PDF
    // loop.
    byMonth.clear();

    int failed = 0;
    const int total = int(documents.size());
    for (int i = 0; i < total; ++i) {
        // The reference stays valid across the waits because the list is a parameter kept in the
        // coroutine's frame and is not changed.
        const Invoice& d = documents[size_t(i)];
        try {
            QCoro::Task<Json> mapping = documentMapForExport(d, deps);
            Json map = co_await std::move(mapping);
            QCoro::Task<QByteArray> building = deps.pdf ? deps.pdf(std::move(map), settings)
                                                        : InvoicePdf::buildDocument(std::move(map), settings, true);
            const QByteArray pdf = co_await std::move(building);
            // Thrown inside the try block, so an empty PDF is counted like any other failed one
            // and no empty file is added.
            if (pdf.isEmpty()) throw std::runtime_error("the PDF is empty");
            zip->add(invoiceExportMonth(d) + QLatin1Char('/') + invoiceExportPdfName(d), pdf);
        } catch (...) {
            ++failed;
            debugLog(kTag + QStringLiteral("invoice PDF failed for ") + d.invoiceNo + QStringLiteral(": ") +
                     errorText(std::current_exception()));
        }
        // Reported after failures too, so the count still reaches the total. An empty list gives
        // no progress call, and its archive holds the report alone.
        if (progress) progress(i + 1, total);
    }
    encodeOrFail([&] {
        // Has to follow the loop, since only then is the number of failed PDFs known; finish comes
        // after the last entry.
        zip->add(sanitizeExportFileName(translate(QStringLiteral("invoices.export_report"))) + QStringLiteral(".txt"),
                 utf8WithBom(buildInvoiceExportReport(documents, failed, settings, now)));
        zip->finish();
    });
    co_return failed;
}

QCoro::Task<bool> bulkExportInvoices(QString baseName, std::vector<Invoice> documents, InvoiceExportProgress progress,
                                     InvoiceZipDeps deps) {
    // A random name keeps two exports running at once from writing to the same file; the readable
    // base name is used only when saving.
    const QString path =
        appTempDir() + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".zip");
    try {
        QCoro::Task<int> writing = writeInvoiceZip(path, std::move(documents), std::move(progress), std::move(deps));
        co_await std::move(writing);
    } catch (...) {
        // Removes the partial archive before passing the error on. Failed PDFs do not lead here,
        // and their count is not used by this function: the report inside the archive carries it.
        QFile::remove(path);
        throw;
    }
    co_return saveZipExport(path, baseName + QStringLiteral(".zip"));
}

}  // namespace qw
