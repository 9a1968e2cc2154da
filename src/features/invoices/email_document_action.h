#pragma once
// Tapping an entry of a client's e-mail document picker: the document is
// loaded, a quote may be given its line style, the e-mail goes to the client
// e-mail service, and the picker closes (with the sent invoice's reference).
#include "core/json_fwd.h"
#include "features/clients/client_document_email.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace qw {

struct EmailPickerEntry {
    QString recordId;
    // Yields the document to send: the invoice's map, or a quote built from the job.
    std::function<QCoro::Task<Json>()> loader;
    // Invoices carry their status; job entries (quotes) carry none.
    std::optional<QString> status;
};

// The state of one open picker sheet that the send reads and changes.
class EmailDocumentPicker : public QObject {
    Q_OBJECT
public:
    enum class Mode { invoice, quote };

    EmailDocumentPicker(Mode mode, QString clientName, QString clientEmail, QObject* parent = nullptr);

    Mode mode() const { return mode_; }
    const QString& clientName() const { return clientName_; }
    const QString& clientEmail() const { return clientEmail_; }
    bool isSending() const { return sending_; }
    bool isOpen() const { return open_; }
    void setSending(bool sending);
    // Closes once; later calls do nothing.
    void close(std::optional<EmailedDocument> result = std::nullopt);

signals:
    // The picker shows its dimmed cover with a progress indicator while sending.
    void sendingChanged(bool sending);
    void closed(std::optional<qw::EmailedDocument> result);

private:
    Mode mode_;
    QString clientName_;
    QString clientEmail_;
    bool sending_ = false;
    bool open_ = true;
};

// What the send uses; the job-detail actions supply the real ones.
struct EmailDocumentDeps {
    // The document language of the settings.
    std::function<QString()> documentLanguage;
    // The quote line-style choice: the map (changed or not), or none when dismissed.
    std::function<QCoro::Task<std::optional<Json>>(Json document)> askQuoteLineStyle;
    // ClientEmailService::sendDocument: client name, language, document, is quote, e-mail; true when sent.
    std::function<QCoro::Task<bool>(QString clientName, QString language, Json document, bool isQuote, QString email)>
        sendDocument;
    // Shown when a step fails (the picker sheet passes its error toast).
    std::function<void(const QString& message)> showError;
};

// A tap while a send runs is ignored. A failure is logged ("Email document
// error: ...") and shown as "common.error"; the picker stays open and usable.
QCoro::Task<void> sendPickedDocument(QPointer<EmailDocumentPicker> picker, EmailPickerEntry entry,
                                     EmailDocumentDeps deps);

}  // namespace qw
