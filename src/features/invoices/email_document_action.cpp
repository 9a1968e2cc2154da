/*
 * Takes one tapped picker entry through loading, the optional line style of a quote, and sending,
 * then closes the picker. Each step is a wait during which the sheet may close or be destroyed, so
 * control goes on only while the picker is still open. Each other ending clears the sending state
 * so that another entry can be tapped.
 */
#include "features/invoices/email_document_action.h"

#include "core/json.h"

#include "core/errors.h"
#include "core/log.h"
#include "core/translations.h"

namespace qw {

EmailDocumentPicker::EmailDocumentPicker(Mode mode, QString clientName, QString clientEmail, QObject* parent)
    : QObject(parent), mode_(mode), clientName_(std::move(clientName)), clientEmail_(std::move(clientEmail)) {}

void EmailDocumentPicker::setSending(bool sending) {
    if (sending_ == sending) return;
    sending_ = sending;
    emit sendingChanged(sending);
}

void EmailDocumentPicker::close(std::optional<EmailedDocument> result) {
    if (!open_) return;
    // Cleared before the signal, so a slot that calls close again does not emit a second time.
    open_ = false;
    emit closed(result);
}

QCoro::Task<void> sendPickedDocument(QPointer<EmailDocumentPicker> picker, EmailPickerEntry entry,
                                     EmailDocumentDeps deps) {
    if (!picker || !picker->isOpen() || picker->isSending()) co_return;
    const QString language = deps.documentLanguage ? deps.documentLanguage() : QString();
    const bool isQuote = picker->mode() == EmailDocumentPicker::Mode::quote;
    const QString clientName = picker->clientName();
    const QString clientEmail = picker->clientEmail();
    // Set before the first wait, so a second tap meanwhile is turned away by the check at the top.
    picker->setSending(true);
    auto stillOpen = [&picker] { return picker && picker->isOpen(); };
    try {
        QCoro::Task<Json> load = entry.loader();
        std::optional<Json> document = co_await std::move(load);
        if (!stillOpen()) co_return;
        if (isQuote && deps.askQuoteLineStyle) {
            QCoro::Task<std::optional<Json>> choice = deps.askQuoteLineStyle(std::move(*document));
            document = co_await std::move(choice);
            if (!stillOpen()) co_return;
        }
        // None here means the line-style question was dismissed: nothing is sent and no error is
        // shown.
        if (!document) {
            picker->setSending(false);
            co_return;
        }
        QCoro::Task<bool> send = deps.sendDocument(clientName, language, std::move(*document), isQuote, clientEmail);
        const bool sent = co_await std::move(send);
        if (!stillOpen()) co_return;
        if (!sent) {
            picker->setSending(false);
            co_return;
        }
        // A quote closes without a result; only a sent invoice hands back its reference.
        if (isQuote)
            picker->close();
        else
            picker->close(EmailedDocument{entry.recordId, entry.status.value_or(QString())});
    } catch (...) {
        // Logged even when the sheet is gone, while the message needs an open one.
        debugLog(QStringLiteral("Email document error: ") + errorText(std::current_exception()));
        if (stillOpen()) {
            picker->setSending(false);
            if (deps.showError) deps.showError(translate(QStringLiteral("common.error")));
        }
    }
}

}  // namespace qw
