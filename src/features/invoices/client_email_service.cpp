/*
 * Renders a document as a PDF and passes it to the desktop's mail composer through xdg-email, or
 * lets the user save it when that does not work. sendDocument() prepares the PDF, texts and file
 * name, and handOff() writes the attachment and runs the program. Each failure handOff() detects
 * ends in saveInstead(), so a true result means either that xdg-email exited with 0 or that the
 * file was saved. It does not mean that a mail was sent.
 */
#include "features/invoices/client_email_service.h"

#include "core/app_paths.h"
#include "core/json.h"
#include "core/log.h"
#include "core/translations.h"
#include "features/documents/document_email_text.h"
#include "features/documents/invoice_pdf.h"
#include "platform/file_export.h"
#include "settings/settings_service.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <memory>

#include <QCoroSignal>

namespace qw {

ClientEmailService::ClientEmailService(Deps deps) : deps_(std::move(deps)) {}

ClientEmailService& ClientEmailService::instance() {
    static ClientEmailService service{Deps{}};
    return service;
}

// Every character other than a letter, digit, underscore, hyphen or dot becomes an underscore:
// invoice "24/17 A" gives "invoice_24_17_A.pdf". With slashes replaced, the name cannot point into
// another folder. The Unicode option keeps accented letters.
QString ClientEmailService::attachmentFileName(bool isQuote, const QString& number) {
    static const QRegularExpression unsafe(QStringLiteral("[^\\w\\-.]"),
                                           QRegularExpression::UseUnicodePropertiesOption);
    QString safe = number;
    safe.replace(unsafe, QStringLiteral("_"));
    // A document without a number becomes "invoice_document.pdf" or "quote_document.pdf".
    if (safe.isEmpty()) safe = QStringLiteral("document");
    return (isQuote ? QStringLiteral("quote_") : QStringLiteral("invoice_")) + safe + QStringLiteral(".pdf");
}

// The address is passed as a bare argument: a leading hyphen would be read as an option, and ?, &
// and % have a meaning in the mailto addresses xdg-email also takes. Spaces, control characters
// and invisible format characters are refused too.
bool ClientEmailService::isPlainEmailAddress(const QString& address) {
    if (address.isEmpty() || address.startsWith(QLatin1Char('-'))) return false;
    for (const QChar c : address) {
        if (c.isSpace() || c.category() == QChar::Other_Control || c.category() == QChar::Other_Format) return false;
        if (c == u'?' || c == u'&' || c == u'%') return false;
    }
    return true;
}

QCoro::Task<bool> ClientEmailService::sendDocument(QString clientName, QString language, Json document, bool isQuote,
                                                   QString email) const {
    // Read once, before the wait, so that the PDF and the company name in the mail come from the
    // same settings.
    const InvoiceSettings settings = deps_.settings ? deps_.settings() : SettingsService::instance().invoiceSettings();
    QCoro::Task<QByteArray> rendering = InvoicePdf::buildDocument(document, settings);
    const QByteArray pdf = co_await std::move(rendering);
    // A missing or non-string number counts as empty, since get<std::string>() throws on any other
    // type.
    const auto numberAt = document.find("invoice_no");
    const QString number = numberAt != document.end() && numberAt->is_string()
                               ? QString::fromStdString(numberAt->get<std::string>())
                               : QString();
    const DocumentEmailText text = documentEmailText(clientName, settings.companyName, number, isQuote, language);
    const QString fileName = attachmentFileName(isQuote, number);
    debugLog(QStringLiteral("ClientEmailService: sending ") +
             (isQuote ? QStringLiteral("quote") : QStringLiteral("invoice")) + QStringLiteral(" #") + number +
             QStringLiteral(" to ") + email);
    QCoro::Task<bool> handing = handOff(text.body, fileName, pdf, text.subject, email);
    co_return co_await std::move(handing);
}

QCoro::Task<bool> ClientEmailService::handOff(QString body, QString fileName, QByteArray pdf, QString subject,
                                              QString email) const {
    if (!isPlainEmailAddress(email)) {
        debugLog(QStringLiteral("xdg-email skipped: the address is not a plain one"));
        co_return saveInstead(fileName, pdf, email);
    }
    // A folder of our own (owner only) per hand-off: the composer reads the file after we
    // return, and nobody else can read it or plant a link under its name.
    QString path;
    {
        // This block ends before the program is started, so the file is closed by the time the
        // composer opens it.
        const QString root = deps_.tempRoot.isEmpty() ? appTempDir() : deps_.tempRoot;
        QTemporaryDir folder(root + QStringLiteral("/email_XXXXXX"));
        // Without this the folder and the attachment would be deleted at the end of the block,
        // before xdg-email could read them.
        folder.setAutoRemove(false);
        if (!folder.isValid()) {
            debugLog(QStringLiteral("xdg-email failed, falling back to save dialog: ") + folder.errorString());
            co_return saveInstead(fileName, pdf, email);
        }
        path = QDir(folder.path()).filePath(fileName);
        QFile file(path);
        // NewOnly refuses a file that already exists. The size comparison catches a short write,
        // and flush() an error that shows only when buffered data reaches the disk, such as a full
        // one.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write(pdf) != pdf.size() || !file.flush()) {
            debugLog(QStringLiteral("xdg-email failed, falling back to save dialog: ") + file.errorString());
            co_return saveInstead(fileName, pdf, email);
        }
    }

    auto process = std::make_unique<QProcess>();
    const QString program = deps_.program.isEmpty() ? QStringLiteral("xdg-email") : deps_.program;
    // The arguments go as a list without a shell, so quotes, spaces and line breaks in the subject
    // or body arrive unchanged.
    process->start(program, {QStringLiteral("--subject"), subject, QStringLiteral("--body"), body,
                             QStringLiteral("--attach"), path, email});
    // start() may return before the outcome is known. A program that cannot be started goes from
    // Starting to NotRunning without emitting finished(), so waiting for that signal straight away
    // could last forever.
    while (process->state() == QProcess::Starting) {
        auto changed = qCoro(process.get(), &QProcess::stateChanged);
        co_await std::move(changed);
    }
    // Waits only while the process runs: if it has already ended, finished() has been emitted and
    // would not come again.
    if (process->state() != QProcess::NotRunning) {
        auto finished = qCoro(process.get(), &QProcess::finished);
        co_await std::move(finished);
    }
    // Has to come before the exit checks, because a process that never started has no exit code of
    // its own.
    if (process->error() == QProcess::FailedToStart) {
        debugLog(QStringLiteral("xdg-email failed, falling back to save dialog: ") + process->errorString());
        co_return saveInstead(fileName, pdf, email);
    }
    if (process->exitStatus() != QProcess::NormalExit || process->exitCode() != 0) {
        debugLog(QStringLiteral("xdg-email exit ") + QString::number(process->exitCode()) + QStringLiteral(": ") +
                 QString::fromLocal8Bit(process->readAllStandardError()).trimmed());
        co_return saveInstead(fileName, pdf, email);
    }
    co_return true;
}

// Puts the address on the clipboard before the dialog opens, so it can be pasted into a mail even
// if the user cancels. Cancelling and a failed write both return false.
bool ClientEmailService::saveInstead(const QString& fileName, const QByteArray& pdf, const QString& email) const {
    if (deps_.copyToClipboard) {
        deps_.copyToClipboard(email);
    } else if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        clipboard->setText(email);
    }
    FileSaveDialog& dialog = deps_.saveDialog ? *deps_.saveDialog : FileSaveDialog::instance();
    const std::optional<QString> chosen = dialog.chooseSavePath(
        translate(QStringLiteral("clients.email_app_unavailable_save")), fileName, QStringLiteral("pdf"));
    if (!chosen) return false;
    QFile out(*chosen);
    // Truncate replaces the content of a file the user chose to overwrite, so no old bytes remain
    // after a shorter PDF.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(pdf) != pdf.size() || !out.flush()) {
        debugLog(QStringLiteral("ClientEmailService: the PDF could not be saved: ") + out.errorString());
        return false;
    }
    return true;
}

}  // namespace qw
