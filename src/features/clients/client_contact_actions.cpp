/*
 * Turns a client's stored numbers and addresses into links and hands them to the desktop opener.
 * The link builders only assemble text, while the functions that open something ask canOpenUrl
 * first and then launch. The maps and address-sharing functions report failure through their
 * return value; dialling and opening a chat show an error toast themselves. Choosing among several
 * numbers is a coroutine that waits for the user's tap in a sheet.
 */
#include "features/clients/client_contact_actions.h"

#include "core/errors.h"
#include "core/log.h"
#include "core/translations.h"
#include "settings/phone_countries.h"
#include "ui/layout_helpers.h"
#include "ui/toast.h"

#include <QRegularExpression>
#include <memory>

namespace qw {

namespace {

QByteArray encoded(const QString& text) { return QUrl::toPercentEncoding(text); }

}  // namespace

// Works on a copy, leaving the caller's text as it was. Without Unicode matching, \D also removes
// non-ASCII digits, so what is left fits Latin-1 without loss when the WhatsApp links convert it:
// "+1 (555) 010" gives "1555010".
QString phoneDigits(const QString& number) {
    static const QRegularExpression nonDigit(QStringLiteral("\\D"));
    return QString(number).remove(nonDigit);
}

QUrl telLink(const QString& number) {
    // "+" is a plain character of a tel: number; everything else that is not unreserved is
    // encoded, so the stored text cannot add a query or a fragment.
    return QUrl::fromEncoded("tel:" + QUrl::toPercentEncoding(number, "+"), QUrl::StrictMode);
}

QUrl whatsAppAppLink(const QString& number) {
    return QUrl::fromEncoded("whatsapp://send?phone=" + phoneDigits(number).toLatin1(), QUrl::StrictMode);
}

QUrl whatsAppWebLink(const QString& number, const std::optional<QString>& message) {
    QByteArray link = "https://wa.me/" + phoneDigits(number).toLatin1();
    // A message that is present but empty still adds "?text=". Encoding keeps characters such as
    // "&" or a line break inside the message instead of ending the parameter.
    if (message) link += "?text=" + encoded(*message);
    return QUrl::fromEncoded(link, QUrl::StrictMode);
}

QUrl mapsSearchUrl(const QString& text) {
    return QUrl::fromEncoded("https://www.google.com/maps/search/?api=1&query=" + encoded(text), QUrl::StrictMode);
}

QString countryNameForCode(const QString& code) {
    if (code.isEmpty()) return QString();
    for (const PhoneCountry& country : phoneCountries())
        if (country.isoCode.compare(code, Qt::CaseInsensitive) == 0) return country.name;
    return QString();
}

QString formatAddressLine(const QStringList& parts, const QString& countryCode) {
    QStringList kept;
    for (const QString& part : parts)
        if (!part.trimmed().isEmpty()) kept << part.trimmed();
    // An unknown code adds nothing, so no stray ", " ends the line. The parts " 12 Main St ", ""
    // and "Austin" without a code give "12 Main St, Austin".
    if (!countryCode.isEmpty()) {
        const QString country = countryNameForCode(countryCode);
        if (!country.isEmpty()) kept << country;
    }
    return kept.join(QStringLiteral(", "));
}

QCoro::Task<std::optional<QString>> choosePhoneNumber(QWidget* context, QStringList numbers, QString title) {
    if (numbers.isEmpty()) co_return std::nullopt;
    if (numbers.size() == 1) co_return numbers.front();
    // The tap handlers and this coroutine share one result holder, so it lives as long as any of
    // them. It starts as none and stays so when the sheet closes without a tap.
    auto chosen = std::make_shared<std::optional<QString>>();
    QList<ActionSheetItem> items;
    for (int i = 0; i < numbers.size(); ++i) {
        ActionSheetItem item;
        item.icon = QStringLiteral("phone");
        item.label = numbers[i];
        if (i == 0) item.subtitle = translate(QStringLiteral("clients.main_phone"));
        // The number is captured by value, so the handler doesn't depend on the loop or the list.
        item.onTap = [chosen, number = numbers[i]] { *chosen = number; };
        items << item;
    }
    ActionSheetHeader header{QStringLiteral("phone"), title, translate(QStringLiteral("clients.choose_number"))};
    auto sheet = showActionSheet(items, context, header);
    co_await std::move(sheet);
    co_return *chosen;
}

bool openInMaps(const QString& text, DesktopOpener& opener) {
    if (text.isEmpty()) return false;
    const QUrl url = mapsSearchUrl(text);
    if (!opener.canOpenUrl(url)) return false;
    return opener.openUrlIn(url, UrlLaunchMode::externalApplication);
}

bool shareAddressViaWhatsApp(const QString& address, const QString& number, const QString& message,
                             DesktopOpener& opener) {
    if (address.isEmpty()) return false;
    // The maps link becomes part of the message and is encoded a second time by whatsAppWebLink:
    // its "?" turns into "%3F" and an existing "%20" into "%2520". Decoding the message once then
    // gives back a working link.
    const QString text = message + QLatin1Char('\n') + mapsSearchUrl(address).toString(QUrl::FullyEncoded);
    const QUrl url = whatsAppWebLink(number, text);
    if (!opener.canOpenUrl(url)) return false;
    return opener.openUrlIn(url, UrlLaunchMode::externalApplication);
}

void dialNumber(QWidget* context, const QString& number, DesktopOpener& opener, const QString& failureLog) {
    try {
        const QUrl url = telLink(number);
        // Only a successful launch returns here. A refusal falls through to the toast without a
        // log entry, while an exception is logged first.
        if (opener.canOpenUrl(url) && opener.openUrlIn(url, UrlLaunchMode::platformDefault)) return;
    } catch (const std::exception& e) {
        debugLog(failureLog + errorText(e));
    }
    showErrorToast(context, translate(QStringLiteral("common.cannot_call")));
}

void openWhatsApp(QWidget* context, const QString& number, DesktopOpener& opener, const QString& failureLog,
                  bool retryWebAfterError) {
    // Both links are built before the try block because the catch branch needs the web link too.
    const QUrl app = whatsAppAppLink(number);
    const QUrl web = whatsAppWebLink(number);
    try {
        if (opener.canOpenUrl(app) && opener.openUrlIn(app, UrlLaunchMode::platformDefault)) return;
        // Reached when the app link can't be opened or its launch returns false; an exception from
        // the app link skips this line and goes to the catch.
        if (opener.canOpenUrl(web) && opener.openUrlIn(web, UrlLaunchMode::externalApplication)) return;
    } catch (const std::exception& e) {
        debugLog(failureLog + errorText(e));
        if (retryWebAfterError) {
            try {
                // This attempt skips canOpenUrl, since that call may be what threw. A second
                // exception is swallowed so that the user still gets the toast below.
                if (opener.openUrlIn(web, UrlLaunchMode::externalApplication)) return;
            } catch (...) {}
        }
    }
    showErrorToast(context, translate(QStringLiteral("common.error")));
}

}  // namespace qw
