/*
 * Names document PDFs, runs the save dialog and decides whether a cached copy may be shown instead
 * of a new rendering. For reading, loadDocumentPdf asks currentCachedDocumentPdf first and turns
 * to InvoicePdf::buildDocument when that gives nothing. For saving, saveDocumentPdf skips that
 * lookup, renders, and passes the bytes with localized labels to savePdfWithDialog. A cached copy
 * counts only when both its age and its payment stamp fit the document.
 */
#include "features/documents/document_pdf_files.h"

#include "core/json.h"

#include "core/errors.h"
#include "core/job.h"
#include "core/log.h"
#include "core/timestamps.h"
#include "core/translations.h"
#include "data/app_database.h"
#include "features/documents/document_inputs.h"
#include "features/documents/document_payments.h"
#include "features/documents/local_pdf_cache.h"
#include "platform/file_export.h"
#include "settings/settings_service.h"

#include <QSaveFile>
#include <stdexcept>

namespace qw {

namespace {

// What a desktop file name must not hold: the nine reserved characters and white space.
QString withoutReserved(const QString& text) {
    static const QString reserved = QStringLiteral("/\\:*?\"<>|");
    // Replaced one for one, so the length stays the same: "INV 1/2" becomes "INV_1_2".
    QString out = text;
    for (QChar& c : out)
        if (reserved.contains(c) || c.isSpace()) c = QLatin1Char('_');
    return out;
}

}  // namespace

QString documentPreviewFileName(const Json& document) {
    const QString number = documentTextAt(document, "invoice_no");
    if (number.isEmpty()) return QStringLiteral("document.pdf");
    QString out = number;
    for (QChar& c : out) {
        // Plain ASCII ranges rather than isLetter, so an accented letter is replaced too: "É-12/3"
        // becomes "_-12_3.pdf".
        const bool kept = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
                          c == u'_' || c == u'-' || c == u'.';
        if (!kept) c = QLatin1Char('_');
    }
    return out + QStringLiteral(".pdf");
}

QString suggestedPdfSaveName(const QString& folderLabel, const QString& number) {
    return withoutReserved(folderLabel) + QLatin1Char('_') + withoutReserved(number) + QStringLiteral(".pdf");
}

QCoro::Task<void> savePdfWithDialog(QByteArray bytes, QString number, std::optional<QString> folderLabel,
                                    std::optional<QString> titleLabel) {
    // Returns before the dialog opens, so the user is not asked for a place to put nothing.
    if (bytes.isEmpty()) co_return;
    const QString folder = folderLabel.value_or(translate(QStringLiteral("menu.invoices")));
    // Falls back to the folder label as the caller gave it, not to the default in `folder`; with
    // neither label the two texts come from different keys.
    const QString title =
        titleLabel ? *titleLabel : folderLabel.value_or(translate(QStringLiteral("invoices.invoice")));
    const std::optional<QString> path = FileSaveDialog::instance().chooseSavePath(
        title + QStringLiteral(" #") + number, suggestedPdfSaveName(folder, number), QStringLiteral("pdf"));
    if (!path) co_return;
    writeFileReplacing(*path, bytes);
}

QCoro::Task<std::optional<QByteArray>> currentCachedDocumentPdf(Json document, AppDatabase& database,
                                                                const LocalPdfCache& cache) {
    const QString id = documentTextAt(document, "id");
    if (id.isEmpty()) co_return std::nullopt;
    const std::optional<Instant> updatedAt = parseLocalDateTime(documentTextAt(document, "updated_at"));
    // Without a readable change time the age of the copy cannot be judged, so it counts as absent.
    if (!updatedAt) co_return std::nullopt;
    // Stays empty for the types documentPaymentsStamp gives no stamp for; isCurrent receives that
    // as it is.
    std::optional<QString> stamp;
    try {
        QCoro::Task<std::optional<QString>> stamping = documentPaymentsStamp(database, document);
        stamp = co_await std::move(stamping);
    } catch (const std::exception& e) {
        // Unknown payments: the copy cannot be trusted, so the caller renders.
        debugLog(QStringLiteral("[LocalPdfCache] payments read failed for ") + id + QStringLiteral(": ") +
                 errorText(e));
        co_return std::nullopt;
    }
    if (!cache.isCurrent(id, updatedAt, stamp)) co_return std::nullopt;
    QCoro::Task<std::optional<QByteArray>> read = cache.read(id);
    co_return co_await std::move(read);
}

QCoro::Task<QByteArray> loadDocumentPdf(bool forExport, Json document, InvoiceSettings settings,
                                        InvoicePdfContext context) {
    // An export prints the frozen status, while buildDocument stores copies of other renderings
    // only, so a cached page could show a different status.
    if (!forExport) {
        AppDatabase& database = context.database ? *context.database : AppDatabase::instance();
        const LocalPdfCache& cache = context.cache ? *context.cache : LocalPdfCache::instance();
        QCoro::Task<std::optional<QByteArray>> cached = currentCachedDocumentPdf(document, database, cache);
        if (std::optional<QByteArray> bytes = co_await std::move(cached)) co_return *bytes;
    }
    // Last use of the arguments, so they are moved; the cache lookup above worked on its own copy
    // of the document.
    QCoro::Task<QByteArray> rendering =
        InvoicePdf::buildDocument(std::move(document), std::move(settings), forExport, std::move(context));
    co_return co_await std::move(rendering);
}

QCoro::Task<void> saveDocumentPdf(Json document, InvoiceSettings settings, InvoicePdfContext context) {
    const QString language =
        context.currentLanguage ? *context.currentLanguage : SettingsService::instance().invoiceLanguage();
    // The document is copied here because its number and type are read after the rendering.
    QCoro::Task<QByteArray> rendering = InvoicePdf::buildDocument(document, std::move(settings), false, context);
    const QByteArray bytes = co_await std::move(rendering);
    const QString number = documentTextAt(document, "invoice_no");
    // A document without a type counts as an invoice; only "quote" changes the labels.
    const bool quote = (document.contains("document_type") ? documentTextAt(document, "document_type") : "invoice") ==
                       QLatin1String("quote");
    std::optional<QString> folder, title;
    try {
        if (quote) {
            folder = title =
                localizedDocumentText(language, QStringLiteral("quotes"), QStringLiteral("document_title"));
        } else {
            folder = localizedDocumentText(language, QStringLiteral("menu"), QStringLiteral("invoices"));
            title = localizedDocumentText(language, QStringLiteral("invoices"), QStringLiteral("invoice"));
        }
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("[InvoicePdf] belge dili etiketi çözülemedi: ") + errorText(e));
        // Both labels are set again, since the failure may have come after the folder was found.
        // For anything but a quote both end up empty and savePdfWithDialog uses its defaults.
        folder = quote ? std::optional<QString>(translate(QStringLiteral("quotes.document_title"))) : std::nullopt;
        title = std::nullopt;
    }
    QCoro::Task<void> saving = savePdfWithDialog(bytes, number, folder, title);
    co_await std::move(saving);
}

}  // namespace qw
