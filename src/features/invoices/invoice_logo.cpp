// The business logo of the document settings, stored through the attachment uploads.
#include "features/invoices/invoice_logo.h"
#include "features/invoices/invoice_repo.h"

#include "core/errors.h"
#include "core/log.h"
#include "features/invoices/settings/document_settings_form.h"
#include "settings/settings_service.h"
#include "sync/file_upload_service.h"

#include <QDateTime>

namespace qw {

// Failures do not reach the caller as exceptions: they are logged and answered with nullopt.
QCoro::Task<std::optional<QString>> InvoiceRepo::uploadCompanyLogo(QString userId, QByteArray bytes,
                                                                   QString extension) const {
    try {
        // The default is settled first because both the storage path and the content type are
        // derived from it.
        const QString ext = extension.isEmpty() ? QStringLiteral("jpg") : extension;
        const QString path = docsettings::logoStoragePath(userId, ext, QDateTime::currentMSecsSinceEpoch());
        // The column "logo_url" and the table "invoice_settings" are the names
        // writeBackCompanyLogo tests for, so they must change together.
        QCoro::Task<QString> upload = FileUploadService::instance().upload(
            QStringLiteral("company-logos"), std::move(bytes), docsettings::logoContentType(ext),
            QStringLiteral("logo_url"), userId, QStringLiteral("invoice_settings"), path);
        co_return co_await std::move(upload);
    } catch (...) {
        debugLog(QStringLiteral("uploadCompanyLogo error: ") + errorText(std::current_exception()));
        co_return std::nullopt;
    }
}

QCoro::Task<void> writeBackCompanyLogo(QString parentTable, QString parentColumn, QString localPath, QString url) {
    if (parentTable != u"invoice_settings" || parentColumn != u"logo_url") co_return;
    SettingsService& settings = SettingsService::instance();
    const InvoiceSettings current = settings.invoiceSettings();
    // The saved logo still has to be the very path that was uploaded; otherwise this address would
    // overwrite a newer choice.
    if (current.logoUrl != localPath) co_return;
    Json change = Json::object();
    // Only this key goes into the change, and it is applied to the settings just read.
    change["logo_url"] = url.toStdString();
    co_await settings.saveInvoiceSettings(current.copyWith(change));
}

}  // namespace qw
