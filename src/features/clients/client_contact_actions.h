#pragma once
// Reaching a client from its detail screen: the links for a call, a WhatsApp chat and a maps
// search, choosing one of several numbers, and sending the business's own address over
// WhatsApp. Every link goes through the desktop opener, which tests replace.
#include "platform/desktop_opener.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

class QWidget;

namespace qw {

// The number's decimal digits only.
QString phoneDigits(const QString& number);
// "tel:" and the number as stored, percent-encoded: a "?", "#" or "/" in it stays part of the
// number instead of starting a query or fragment.
QUrl telLink(const QString& number);
// whatsapp://send?phone=<digits>
QUrl whatsAppAppLink(const QString& number);
// https://wa.me/<digits>, with the message as its text when given; no digits, no path.
QUrl whatsAppWebLink(const QString& number, const std::optional<QString>& message = std::nullopt);
// Google Maps' search page for the text.
QUrl mapsSearchUrl(const QString& text);

// The trimmed non-empty parts and the country's English name joined with ", ".
QString formatAddressLine(const QStringList& parts, const QString& countryCode = QString());
// The English name of the country with that two-letter code (any case); "" when none.
QString countryNameForCode(const QString& code);

// One number: that one without asking; several: the user picks in a sheet (the first marked as
// the main phone); none for an empty list or a dismissed sheet.
QCoro::Task<std::optional<QString>> choosePhoneNumber(QWidget* context, QStringList numbers, QString title);

// Opens the maps search of the text in a browser; false for an empty text or a link the
// desktop cannot open.
bool openInMaps(const QString& text, DesktopOpener& opener = DesktopOpener::instance());
// Opens WhatsApp's web chat with the number, the message and the address's maps link; false
// for an empty address or a link the desktop cannot open.
bool shareAddressViaWhatsApp(const QString& address, const QString& number, const QString& message,
                             DesktopOpener& opener = DesktopOpener::instance());

// Dials the number; "common.cannot_call" when the desktop cannot. A failure is logged
// after `failureLog` (the caller's tag and words).
void dialNumber(QWidget* context, const QString& number, DesktopOpener& opener = DesktopOpener::instance(),
                const QString& failureLog = QStringLiteral("[ClientContact] Call client error: "));
// The WhatsApp app's chat, else the web chat in a browser, else "common.error". After an
// opener error the web chat is tried once more only with `retryWebAfterError`; without it
// the error is logged and "common.error" shown.
void openWhatsApp(QWidget* context, const QString& number, DesktopOpener& opener = DesktopOpener::instance(),
                  const QString& failureLog = QStringLiteral("[ClientContact] WhatsApp open error: "),
                  bool retryWebAfterError = true);

}  // namespace qw
