#pragma once
// The desktop e-mail hand-off of a document: the PDF is rendered, named and written to a
// private folder of ours, and the desktop's composer ("xdg-email") is started with subject,
// body, attachment and address as separate arguments (never through a shell). When the
// composer cannot be started or fails, or the address is not a plain one, the address goes to
// the clipboard and the PDF is offered in the save dialog instead.
#include "core/invoice_settings.h"
#include "core/json_fwd.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <functional>
#include <optional>

namespace qw {

class FileSaveDialog;

class ClientEmailService {
public:
    struct Deps {
        // The program started; "xdg-email" (found on PATH) when empty.
        QString program;
        // The save dialog of the fallback; FileSaveDialog::instance() when unset.
        FileSaveDialog* saveDialog = nullptr;
        // The clipboard of the fallback; the application's when unset.
        std::function<void(const QString& text)> copyToClipboard;
        // The document settings; the settings service's when unset.
        std::function<InvoiceSettings()> settings;
        // The folder the attachment is written below; the program's private temporary folder
        // when empty.
        QString tempRoot;
    };
    explicit ClientEmailService(Deps deps);
    static ClientEmailService& instance();

    // "quote" or "invoice", "_", the number with every character other than a letter, digit,
    // "_", "-" or "." made "_" ("document" when the number is empty), ".pdf".
    static QString attachmentFileName(bool isQuote, const QString& number);
    // An address that can stand as the composer's last argument: not empty, no leading "-"
    // (an option), no whitespace, control character, "?", "&" or "%" (mailto headers).
    static bool isPlainEmailAddress(const QString& address);

    // Renders the document, builds the texts in `language` and hands them over; true when the
    // composer took it or the PDF was saved, false when the save dialog was cancelled.
    // Rendering failures reach the caller.
    QCoro::Task<bool> sendDocument(QString clientName, QString language, Json document, bool isQuote,
                                   QString email) const;
    QCoro::Task<bool> handOff(QString body, QString fileName, QByteArray pdf, QString subject, QString email) const;

private:
    bool saveInstead(const QString& fileName, const QByteArray& pdf, const QString& email) const;
    Deps deps_;
};

}  // namespace qw
