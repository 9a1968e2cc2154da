/*
 * Loads the currency list from a JSON asset and fills the decimals table in InvoiceSettings on the
 * way. The file is read by the caller, parsed on a worker thread, then turned into entries after
 * the await. A fault at any of these stages is logged and answered with the built-in list, so
 * callers get a list instead of an exception for unreadable or malformed data.
 */
#include "settings/currencies.h"

#include "core/json.h"

#include "core/invoice_settings.h"
#include "core/json_values.h"
#include "core/log.h"
#include "core/translations.h"
#include "settings/settings_service.h"

#include <QCoroFuture>
#include <QFile>
#include <QtConcurrent/QtConcurrentRun>
#include <cmath>
#include <stdexcept>

namespace qw {

namespace {

// Null becomes an empty string, and a value that is not a string becomes its JSON text: the number
// 5 gives "5".
QString textOf(const Json& v) {
    if (v.is_null()) return {};
    if (v.is_string()) return QString::fromStdString(v.get<std::string>());
    return QString::fromStdString(v.dump());
}

// A missing key and a null value both read as empty, so neither makes an entry fail.
QString field(const Json& o, const char* key) {
    const auto it = o.find(key);
    return it == o.end() ? QString() : textOf(*it);
}

}  // namespace

const std::vector<CurrencyEntry>& fallbackCurrencies() {
    static const std::vector<CurrencyEntry> list = {
        {QStringLiteral("TRY"), QStringLiteral(QW_TR_KEY("settings.currency_try")), QStringLiteral("₺"), 2},
        {QStringLiteral("USD"), QStringLiteral(QW_TR_KEY("settings.currency_usd")), QStringLiteral("$"), 2},
        {QStringLiteral("EUR"), QStringLiteral(QW_TR_KEY("settings.currency_eur")), QStringLiteral("€"), 2},
        {QStringLiteral("GBP"), QStringLiteral(QW_TR_KEY("settings.currency_gbp")), QStringLiteral("£"), 2},
    };
    return list;
}

namespace {

// The entries of the decoded list, in order, filling the decimals table as it goes. Throws at
// the first fault (an element that is no object, "decimals" present but not a number): the
// entries before it have already reached the table.
std::vector<CurrencyEntry> currenciesOf(const Json& list) {
    std::vector<CurrencyEntry> out;
    out.reserve(list.size());
    std::size_t index = 0;
    for (const auto& o : list) {
        // The index is raised after this test, so the message names the zero-based position of the
        // faulty element.
        if (!o.is_object())
            throw JsonFormatError("element " + std::to_string(index) + " is " + o.type_name() + ", not an object");
        ++index;
        CurrencyEntry e;
        e.code = field(o, "code");
        e.name = field(o, "name");
        e.symbol = field(o, "symbol");
        if (const auto it = o.find("decimals"); it != o.end() && !it->is_null()) {
            if (!it->is_number())
                throw JsonFormatError("currency " + e.code.toStdString() + ": \"decimals\" is not a number");
            // A count that makes no sense leaves the places unknown.
            const double d = it->get<double>();
            // Only whole numbers from 0 to 20 are taken: 2 and 2.0 both give 2, while 2.5, -1 and
            // 21 leave the places unset but keep the entry. The range test comes before the cast,
            // so int(d) cannot overflow.
            if (std::isfinite(d) && d >= 0 && d <= 20 && d == std::trunc(d)) e.decimals = int(d);
        }
        // The table key is upper-cased while the entry keeps its own spelling: "usd" fills the
        // places of "USD". An entry without a code or without valid places leaves the table as it
        // was, but still joins the list.
        const QString code = e.code.toUpper();
        if (!code.isEmpty() && e.decimals) InvoiceSettings::setCurrencyDecimals(code, *e.decimals);
        out.push_back(std::move(e));
    }
    return out;
}

}  // namespace

namespace {

// The asset's text, or the reason it cannot be read.
std::optional<QByteArray> readAsset(const QString& file, QString* error) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("%1: %2").arg(file, f.errorString());
        return std::nullopt;
    }
    return f.readAll();
}

struct Decoded {
    Json list;
    QString error;
};

void logLoadError(const QString& error) {
    debugLog(QStringLiteral("[Currencies] Error loading currencies: %1").arg(error));
    debugLog(QStringLiteral("[Currencies] Stack trace: (none)"));
}

}  // namespace

QCoro::Task<std::vector<CurrencyEntry>> SettingsService::loadCurrencies(std::optional<QString> path) {
    // Without a path the list comes from the assets directory; a given path replaces it whole.
    const QString file = path.value_or(assetsDir() + QStringLiteral("/currencies.json"));
    QString error;
    const auto text = readAsset(file, &error);
    if (!text) {
        logLoadError(error);
        co_return fallbackCurrencies();
    }
    // The decode runs on a worker; the decimals table is filled back here.
    QFuture<Decoded> future = QtConcurrent::run([bytes = *text]() {
        Decoded d;
        // Parse errors become text here, so the awaited result reports them through its error
        // field and a wrong top-level type takes the same route.
        try {
            d.list = Json::parse(bytes.constData(), bytes.constData() + bytes.size());
            if (!d.list.is_array())
                d.error = QStringLiteral("expected a JSON list, got %1").arg(QLatin1String(d.list.type_name()));
        } catch (const std::exception& e) {
            d.error = QStringLiteral("FormatException: %1").arg(QString::fromUtf8(e.what()));
        }
        return d;
    });
    const Decoded decoded = co_await future;
    if (!decoded.error.isEmpty()) {
        logLoadError(decoded.error);
        co_return fallbackCurrencies();
    }
    try {
        co_return currenciesOf(decoded.list);
    } catch (const std::exception& e) {
        // The text is carried out of the handler, and the log and fallback below then serve this
        // last stage too.
        error = QString::fromUtf8(e.what());
    }
    logLoadError(error);
    co_return fallbackCurrencies();
}

}  // namespace qw
