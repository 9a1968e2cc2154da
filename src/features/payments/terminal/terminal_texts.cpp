/*
 * Picks a translation key for what a payment's return map or a connection test reports, and hands
 * on the terminal's own text. For a payment the numeric result code decides first, and the kind
 * word is the fallback when the code is absent, unreadable or not listed. The functions keep no
 * state and return keys, not translated text, so the caller does the lookup.
 */
#include "features/payments/terminal/terminal_texts.h"

namespace qw {

std::optional<QString> terminalFailureKey(const PaymentReturnMap& map) {
    bool ok = false;
    // The ok flag, not the number, tells a missing code from a real 0: an empty or non-numeric
    // string leaves it false and the switch is skipped.
    const int code = map.value(QStringLiteral("zvt-code")).trimmed().toInt(&ok);
    if (ok) {
        switch (code) {
        case 100:
        case 101:
        case 114:
        case 115: return QStringLiteral("terminal.fail_card_read");
        case 103:
        case 104:
        case 122:
        case 197: return QStringLiteral("terminal.fail_card_unknown");
        case 107:
        case 194:
        case 228: return QStringLiteral("terminal.fail_not_ready");
        case 113: return QStringLiteral("terminal.fail_insufficient");
        case 120:
        case 121: return QStringLiteral("terminal.fail_expired");
        case 125:
        case 155:
        case 161:
        case 163: return QStringLiteral("terminal.fail_comm");
        case 137:
        case 236:
        case 237: return QStringLiteral("terminal.fail_pinpad");
        case 183:
        case 195:
        case 200:
        case 201: return QStringLiteral("terminal.fail_limit");
        // Codes from the published tables beyond the terminal's own list.
        case 110: return QStringLiteral("terminal.fail_card_blocked");
        case 118:
        case 210:
        case 233:
        case 234: return QStringLiteral("terminal.fail_card_unknown");
        case 123:
        case 124:
        case 126: return QStringLiteral("terminal.fail_card_read");
        case 160:
        case 191:
        case 192:
        case 196:
        case 227: return QStringLiteral("terminal.fail_not_ready");
        case 205: return QStringLiteral("terminal.fail_cashback");
        case 220: return QStringLiteral("terminal.fail_card_inserted");
        // An unlisted code is not an error here. Code 116 with the kind "reddedildi", for example,
        // leaves the switch and ends as terminal.fail_declined.
        default: break;
        }
    }
    const QString kind = map.value(QStringLiteral("zvt-kind"));
    if (kind == QLatin1String("baglanti")) return QStringLiteral("terminal.fail_unreachable");
    if (kind == QLatin1String("reddedildi")) return QStringLiteral("terminal.fail_declined");
    if (kind == QLatin1String("paraBirimi")) return QStringLiteral("terminal.fail_currency");
    if (kind == QLatin1String("teknik")) return QStringLiteral("terminal.fail_technical");
    if (kind == QLatin1String("unknown")) return QStringLiteral("terminal.fail_unknown");
    return std::nullopt;
}

std::optional<QString> terminalResultText(const PaymentReturnMap& map) {
    const QString text = map.value(QStringLiteral("zvt-text")).trimmed();
    if (text.isEmpty()) return std::nullopt;
    return text;
}

bool isTerminalUnreachable(const PaymentReturnMap& map) {
    // Looks at the kind alone, so it can differ from terminalFailureKey: with code 100 and this
    // kind the key is terminal.fail_card_read, yet this returns true.
    return map.value(QStringLiteral("zvt-kind")) == QLatin1String("baglanti");
}

QString terminalTestErrorKey(const QString& errorWord) {
    if (errorWord == QLatin1String("baglantiKesildi")) return QStringLiteral("terminal.err_disconnected");
    if (errorWord == QLatin1String("zamanAsimi")) return QStringLiteral("terminal.err_timeout");
    if (errorWord == QLatin1String("reddedildi")) return QStringLiteral("terminal.err_rejected");
    if (errorWord == QLatin1String("protokol")) return QStringLiteral("terminal.err_protocol");
    // Unlike terminalFailureKey this has no empty answer: an empty or unknown word also reads as
    // unreachable.
    return QStringLiteral("terminal.err_unreachable");
}

}  // namespace qw
