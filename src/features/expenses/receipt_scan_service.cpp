/*
 * Sends receipt pictures to a backend function and turns the model's answer into a
 * ReceiptScanResult. checkHealth probes the function and, when the reply is good, joins a realtime
 * channel where devices announce the start and end of their scans. enqueueScan waits for its turn,
 * wraps the scan in those two announcements and calls scanReceiptImages, which builds the prompt,
 * reads the JSON in the reply and may ask once more for the tax alone. Requests go through post(),
 * where a given transport can take the network's place. Failures of a scan reach the caller as
 * exceptions; those of the probe, the channel and the tax retry are logged and end here.
 */
#include "features/expenses/receipt_scan_service.h"

#include "core/json.h"

#include "backend/backend_client.h"
#include "backend/realtime_client.h"
#include "core/errors.h"
#include "core/languages.h"
#include "core/log.h"
#include "core/timestamps.h"
#include "settings/settings_service.h"

#include <QElapsedTimer>
#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <stdexcept>
#include <typeinfo>

namespace qw {

namespace {

// These texts do more than inform: receiptScanErrorKey searches them for "rate_limited" and
// "timeout" to choose the toast, so rewording a throw can change what the user sees.
std::runtime_error failure(const QString& text) { return std::runtime_error(text.toStdString()); }

QString bodyText(const QByteArray& body) { return QString::fromUtf8(body); }

// Parses without exceptions. Broken JSON, an array or a bare value all come back as a null Json,
// so callers need a single is_object() test for every bad body.
Json parsedObject(const QByteArray& body) {
    const Json j = Json::parse(body.constData(), body.constData() + body.size(), nullptr, false);
    return j.is_object() ? j : Json();
}

Json imagesJson(const QList<QByteArray>& images) {
    Json list = Json::array();
    // Plain base64 with no data-URL prefix, in the order of the list.
    for (const QByteArray& image : images) list.push_back(image.toBase64().toStdString());
    return list;
}

std::optional<QString> textOf(const Json& o, const char* key) {
    // contains() has to come first: reading a missing key from a const Json with [] is undefined.
    // A missing key and an explicit null both count as absent, while a value of another type
    // throws and makes the whole scan fail.
    if (!o.contains(key) || o[key].is_null()) return std::nullopt;
    if (!o[key].is_string()) throw failure(QStringLiteral("%1 is not a text").arg(QString::fromLatin1(key)));
    return QString::fromStdString(o[key].get<std::string>());
}

// Follows the same three-way rule as textOf: absent, wrong type, value. A quoted "42.50" throws,
// while the integer 21 is accepted and becomes 21.0.
std::optional<double> numberOf(const Json& o, const char* key) {
    if (!o.contains(key) || o[key].is_null()) return std::nullopt;
    if (!o[key].is_number()) throw failure(QStringLiteral("%1 is not a number").arg(QString::fromLatin1(key)));
    return o[key].get<double>();
}

// The app's language, English when none is set: the scan answers in what the user
// chose, never in what the desktop happens to speak.
QString appLanguageOrEnglish() {
    // An unset language is passed on as an empty text, and an empty code coming back selects
    // English.
    const QString app = toSupportedLanguageCode(SettingsService::instance().appLanguage().value_or(QString()));
    return app.isEmpty() ? QStringLiteral("en") : app;
}

}  // namespace

QString receiptScanLanguageName(const QString& code) {
    // The names are written into the prompt as they stand, which is why the two Portuguese entries
    // spell out their variant. Lookup is exact and case-sensitive: "pt-BR" is found, while "pt-br"
    // or an unknown code falls back to English.
    static const QHash<QString, QString> names = {
        {"en", "English"},
        {"tr", "Turkish"},
        {"ar", "Arabic"},
        {"bg", "Bulgarian"},
        {"cs", "Czech"},
        {"da", "Danish"},
        {"de", "German"},
        {"el", "Greek"},
        {"es", "Spanish"},
        {"et", "Estonian"},
        {"fi", "Finnish"},
        {"fr", "French"},
        {"hr", "Croatian"},
        {"hu", "Hungarian"},
        {"it", "Italian"},
        {"ja", "Japanese"},
        {"lt", "Lithuanian"},
        {"lv", "Latvian"},
        {"nl", "Dutch"},
        {"no", "Norwegian (Bokmål)"},
        {"pl", "Polish"},
        {"pt", "European Portuguese (pt-PT)"},
        {"pt-BR", "Brazilian Portuguese (pt-BR)"},
        {"ro", "Romanian"},
        {"ru", "Russian"},
        {"sk", "Slovak"},
        {"sl", "Slovenian"},
        {"sv", "Swedish"},
    };
    return names.value(code, QStringLiteral("English"));
}

// Assembles the prompt piece by piece and calls arg() only on the pieces that name the language.
// Adding a %1 to another piece needs its own arg() call, or the marker reaches the model
// unchanged.
QString buildReceiptScanPrompt(const QString& language, const QString& currency) {
    QString p;
    p += QStringLiteral(
        "You are a receipt and invoice data extractor. Look at the image carefully and extract all visible "
        "information.\nOutput ONLY a single JSON object. No text before or after. No markdown. No explanation.\n\n");
    p += QStringLiteral(
        "STEP 1 — Find the TOTAL AMOUNT (final amount paid, tax included):\n"
        "TR: TOPLAM, Genel Toplam, Ödenecek | EN: TOTAL, Grand Total, Amount Due | DE: Gesamt, Summe, Zu zahlen | "
        "NL: Totaal, Te betalen | FR: Total, Montant TTC | ES: Total, Importe | IT: Totale | PL: Suma, Do zapłaty | "
        "RU: Итого, К оплате\n"
        "Convert comma decimals to dot: 42,50 → 42.50 | 1.250,00 → 1250.00\n"
        "The total is not the subtotal: the total is usually the LAST and LARGEST amount, often after tax line.\n"
        "After discounts and tips, take the final amount paid. Several payments: add them up.\n"
        "If amount is truly missing: amount=0.00 (do NOT invent a number).\n\n");
    // This piece must stay without arg(): Qt accepts markers of two digits, so the "%20" in the
    // KDV example would be taken for one and replaced. The zeros asked for at the end matter as
    // well, because scanReceiptImages recognises an incomplete tax by exactly one of the two
    // values being 0.
    p += QStringLiteral(
        "STEP 2 — Find TAX:\n"
        "TR: KDV | NL: BTW | DE: MwSt | FR: TVA | ES: IVA | EN: VAT | RU: НДС | AR: ضريبة | PL: VAT\n"
        "Percentage (e.g. 21%, 20%, 19%) → tax_percentage. Amount in currency → tax_amount.\n"
        "Several rates: use a TOTAL TAX / Toplam KDV line when present, otherwise use the highest single rate shown.\n"
        "Example: \"BTW 21% 7,38\" → tax_percentage=21, tax_amount=7.38. Example: \"KDV %20 ₺16,67\" → "
        "tax_percentage=20, tax_amount=16.67.\n"
        "If not visible on the receipt: tax_percentage=0, tax_amount=0.00 (do NOT estimate from the total).\n\n");
    p +=
        QStringLiteral("STEP 3 — Find DATE (YYYY-MM-DD) and TIME (HH:mm):\n"
                       "TR: Tarih | EN: Date | DE: Datum | NL: Datum | FR: Date | ES: Fecha | IT: Data | PL: Data\n"
                       "Prefer the issue date; skip due dates and payment dates. A two-digit year is 20YY, never 19YY. "
                       "Several labelled dates: the topmost. No time shown: 00:00.\n\n");
    // arg() replaces every occurrence of the marker, so a single call fills both places. With
    // Dutch the text reads "write it in Dutch only" and later "Examples to write in Dutch".
    p += QStringLiteral("STEP 4 — TITLE: write it in %1 only, 2 to 4 words naming what was bought or the service "
                        "received. Never a document-type word (Invoice, Receipt, Fatura, Fiş, Rechnung, Factuur, "
                        "Facture). Examples to write in %1: \"Diesel fuel\", \"Office supplies\", \"Lunch for two\", "
                        "\"Car key blanks\".\n\n")
             .arg(language);
    // fromJson copies the category as it comes, without comparing it with a list, so these keys
    // are what ties the model's answer to the app's translations.
    p += QStringLiteral("STEP 5 — CATEGORY, pick exactly one (these are translation keys — do NOT translate them):\n"
                        "expenses.cat_food → restaurant, cafe, groceries, food\n"
                        "expenses.cat_fuel → petrol station, diesel, gasoline, charging\n"
                        "expenses.cat_tools → tools, machines, key cutting equipment\n"
                        "expenses.cat_supplies → office and workshop supplies, consumables\n"
                        "expenses.cat_vehicle → car repair, service, tyres, parking, tolls\n"
                        "expenses.cat_insurance → insurance premiums\n"
                        "expenses.cat_rent → rent, lease of premises\n"
                        "expenses.cat_utilities → electricity, water, gas, phone, internet\n"
                        "expenses.cat_marketing → advertising, printing, promotion\n"
                        "expenses.cat_software → software, subscriptions, cloud services\n"
                        "expenses.cat_shipping → postage, courier, freight\n"
                        "expenses.cat_customs → customs duties, import fees\n"
                        "expenses.cat_commission → commissions, bank and platform fees\n"
                        "expenses.cat_other → anything that does not clearly fit above\n\n");
    p += QStringLiteral(
        "VENDOR: the company or store name from the top of the receipt. Use ORIGINAL spelling — never translate. "
        "No cashier names, customer names, addresses or slogans.\n\n");
    p += QStringLiteral("NOTES (write in %1, max 80 chars): briefly list bought items. One item: just its name. "
                        "Several: \"N items: item1, item2\" with the word \"items\" written in %1.\n\n")
             .arg(language);
    // The currency is appended and not passed through arg(), so a percent sign in it could not be
    // mistaken for a marker.
    p += QStringLiteral("Currency hint: ") + currency + QStringLiteral("\n\n");
    p += QStringLiteral(
        "CRITICAL RULES: never invent values for missing fields (use 0.00, an empty text, 00:00 and 0); do not "
        "translate brand names; no document-type words as title; the subtotal is not the total.\n\n");
    // The keys in this sample are the ones ReceiptScanResult::fromJson reads. A renamed key would
    // go unnoticed there, since a missing field takes its default and raises no error.
    p += QStringLiteral(
        "JSON output:\n{\"title\":\"\",\"amount\":0.00,\"category\":\"expenses.cat_other\",\"vendor\":\"\","
        "\"date\":\"YYYY-MM-DD\",\"time\":\"00:00\",\"is_tax_deductible\":false,\"tax_amount\":0.00,"
        "\"tax_percentage\":0,\"notes\":\"\"}");
    return p;
}

const QString& receiptTaxPrompt() {
    // Built on the first call and kept for the life of the program, so returning a reference is
    // fine. It needs neither language nor currency because the answer consists of two numbers,
    // under the keys that retryReceiptTax reads.
    static const QString prompt = QStringLiteral(
        "Look at this receipt image. Find ONLY the TAX information (VAT, sales tax, or equivalent).\n\n"
        "Common labels across languages: VAT, Tax, Sales Tax, KDV, BTW, MwSt, TVA, IVA, НДС, ضريبة, VAT.\n\n"
        "Output ONLY this JSON, nothing else:\n{\"tax_percentage\": <number>, \"tax_amount\": <number>}\n\n"
        "Convert comma decimals to dot: 8,50 → 8.50.\n"
        "If multiple tax rates exist: prefer a \"TOTAL TAX\" / \"Toplam KDV\" line if present; otherwise use the "
        "highest single rate shown.\n"
        "If you cannot find ANY tax information on the receipt: {\"tax_percentage\": 0, \"tax_amount\": 0}.\n"
        "Do NOT estimate or calculate from the total — only report what is explicitly written.");
    return prompt;
}

// Finds the text of an object but does not check that it is valid JSON; the callers parse it and
// deal with a parse error.
std::optional<QString> extractJsonObject(const QString& text) {
    // The lazy match still copes with nested objects, because the closing brace has to be followed
    // by the closing fence and the match grows until it is. The option lets the dot cross line
    // breaks, without which an object spread over several lines would not match.
    static const QRegularExpression fenced(QStringLiteral("```(?:json)?\\s*(\\{.*?\\})\\s*```"),
                                           QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = fenced.match(text);
    if (m.hasMatch()) return m.captured(1);
    // Without a fence, everything from the first opening to the last closing brace is taken. In
    // 'Here: {"a":1} ok' these stand at 6 and 12, so 12 - 6 + 1 = 7 characters are cut out. Braces
    // in the wrong order, or only one of them, give nothing.
    const qsizetype open = text.indexOf(QLatin1Char('{'));
    const qsizetype close = text.lastIndexOf(QLatin1Char('}'));
    if (open >= 0 && close > open) return text.mid(open, close - open + 1);
    return std::nullopt;
}

// Strict on texts, numbers and the flag, where a wrong type throws, but lenient on date and time,
// where an unreadable value leaves the field at its default.
ReceiptScanResult ReceiptScanResult::fromJson(const Json& o) {
    ReceiptScanResult r;
    r.title = textOf(o, "title").value_or(QString());
    r.amount = numberOf(o, "amount").value_or(0);
    r.category = textOf(o, "category").value_or(QString());
    r.vendor = textOf(o, "vendor").value_or(QString());
    r.notes = textOf(o, "notes").value_or(QString());
    r.taxAmount = numberOf(o, "tax_amount").value_or(0);
    r.taxPercentage = numberOf(o, "tax_percentage").value_or(0);
    if (o.contains("is_tax_deductible") && !o["is_tax_deductible"].is_null()) {
        if (!o["is_tax_deductible"].is_boolean()) throw failure(QStringLiteral("is_tax_deductible is not a flag"));
        r.isTaxDeductible = o["is_tax_deductible"].get<bool>();
    }
    if (o.contains("date") && !o["date"].is_null()) {
        // A value that is not a string is turned into its JSON text and tried all the same. A bare
        // number such as 2024 fails both parses below and leaves the date as it was.
        const QString text = o["date"].is_string() ? QString::fromStdString(o["date"].get<std::string>())
                                                   : QString::fromStdString(o["date"].dump());
        // Tries date with time first and keeps its date part, then a date alone. The placeholder
        // YYYY-MM-DD, if the model returns it unfilled, passes neither.
        const QDateTime when = QDateTime::fromString(text, Qt::ISODate);
        const QDate day = when.isValid() ? when.date() : QDate::fromString(text, Qt::ISODate);
        if (day.isValid()) r.date = day;
    }
    if (o.contains("time") && !o["time"].is_null()) {
        const QString text = o["time"].is_string() ? QString::fromStdString(o["time"].get<std::string>())
                                                   : QString::fromStdString(o["time"].dump());
        const QStringList parts = text.split(QLatin1Char(':'));
        // Seconds are ignored: "14:05:30" gives 14:05. A text without a colon, such as "1405", has
        // one part and leaves the time as it was.
        if (parts.size() >= 2) {
            bool okHour = false, okMinute = false;
            const int hour = parts[0].trimmed().toInt(&okHour);
            const int minute = parts[1].trimmed().toInt(&okMinute);
            // A part that is not a number counts as 0, so "ab:30" becomes 00:30.
            r.timeOfDay = QTime(okHour ? hour : 0, okMinute ? minute : 0);
        }
    }
    return r;
}

ReceiptScanService& ReceiptScanService::instance() {
    static ReceiptScanService service;
    return service;
}

ReceiptScanService::ReceiptScanService(BackendClient* client, Transport transport, ReceiptScanTimeouts timeouts)
    : client_(client), transport_(std::move(transport)), timeouts_(timeouts) {
    const qint64 micros =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    // Two programs started in the same microsecond still differ by the random part.
    const quint64 hash = qHash(quintptr(this)) ^ QRandomGenerator::global()->generate64();
    // The modulo keeps the random part to nine digits at most. The id is made anew for each
    // service object; it goes out with every announcement and lets otherActiveScans tell this
    // program from the others.
    deviceId_ = QString::number(micros) + QLatin1Char('_') + QString::number(hash % 1000000000ULL);
}

ReceiptScanService::~ReceiptScanService() {
    // The channel's handlers point here.
    if (channel_ && realtime_) realtime_->removeChannel(channel_);
}

// Looked up on each call and not in the constructor, so the service can be created before the
// process-wide client exists.
BackendClient& ReceiptScanService::client() const { return client_ ? *client_ : *BackendClient::instance(); }

int ReceiptScanService::otherActiveScans() const {
    // Counts distinct devices, since a set keeps an id once however often it was announced. The
    // own id is left out in case the channel brings this program's announcements back: own, A and
    // B give 2.
    int n = 0;
    for (const QString& id : activeDevices_)
        if (id != deviceId_) ++n;
    return n;
}

void ReceiptScanService::reset() {
    // The channel has to be removed before the pointer is cleared, because its handlers hold this
    // object. Afterwards the state equals that of a service that never joined, so the next good
    // probe joins again. Scans that wait or run are not affected.
    if (channel_ && realtime_) realtime_->removeChannel(channel_);
    channel_.clear();
    subscribed_ = false;
    joinFailed_ = false;
    activeDevices_.clear();
}

void ReceiptScanService::listenScanQueue() {
    // Every good health probe calls this, so it has to be repeatable: an existing channel is kept
    // unless its join was refused. In that case the old channel is removed below before a new one
    // is made.
    if (channel_ && !joinFailed_) return;
    try {
        if (channel_ && realtime_) realtime_->removeChannel(channel_);
        channel_.clear();
        joinFailed_ = false;
        subscribed_ = false;
        // Kept so that reset() and the destructor remove the channel from the same realtime client
        // that created it.
        realtime_ = &client().realtime();
        RealtimeChannel* ch = realtime_->channel(QStringLiteral("ai-scan-queue"));
        channel_ = ch;
        // Makes the handler for one event. The handler stores the event name as a bare pointer, so
        // only string literals or other text that lives as long as the channel may be passed in.
        const auto follow = [this](const char* event, bool start) {
            return [this, event, start](const Json& payload) {
                // Payloads come from other devices, so one without a textual device_id is ignored
                // instead of throwing inside the channel's callback.
                if (!payload.is_object() || !payload.contains("device_id") || !payload["device_id"].is_string()) return;
                const QString id = QString::fromStdString(payload["device_id"].get<std::string>());
                // Both operations can be repeated without harm: a second start adds nothing, and
                // an end for an unknown device removes nothing.
                if (start)
                    activeDevices_.insert(id);
                else
                    activeDevices_.remove(id);
                debugLog(QStringLiteral("[AI] %1 from %2 (active=%3)")
                             .arg(QString::fromLatin1(event), id)
                             .arg(activeDevices_.size()));
            };
        };
        // The handlers go on before subscribe(), so they are in place when the join completes.
        ch->onBroadcast(QStringLiteral("scan_start"), follow("scan_start", true));
        ch->onBroadcast(QStringLiteral("scan_end"), follow("scan_end", false));
        // The handler captures its own copy, and mutable lets that copy keep its value from one
        // status to the next. This local variable itself stays false.
        bool everSubscribed = false;
        ch->subscribe([this, everSubscribed](RealtimeStatus status, const QString& error) mutable {
            // Follows every status change, so broadcast() stays silent while the channel is down
            // and resumes when it is subscribed again.
            subscribed_ = status == RealtimeStatus::subscribed;
            everSubscribed = everSubscribed || subscribed_;
            debugLog(QStringLiteral("[AI] scan-queue channel: ") + realtimeStatusName(status));
            // An error after a successful join does not set joinFailed_, so listenScanQueue keeps
            // that channel and does not replace it.
            if (status == RealtimeStatus::channelError && !everSubscribed) {
                // A refused join is not retried by the channel: the next good probe joins anew.
                debugLog(QStringLiteral("[AI] scan-queue channel error: ") + error);
                joinFailed_ = true;
            }
        });
    } catch (...) {
        debugLog(QStringLiteral("[AI] scan-queue channel error: ") + errorText(std::current_exception()));
        // With the pointer cleared, the next good probe starts over. The exception stops here, so
        // a channel that can't be set up does not turn a healthy probe into a failed one.
        channel_.clear();
    }
}

void ReceiptScanService::broadcast(const char* event) {
    // Announcements are a courtesy to other devices: without a subscribed channel they are
    // dropped, not stored for later, and the scan goes on the same.
    if (!channel_ || !subscribed_) return;
    try {
        channel_->sendBroadcast(QString::fromLatin1(event), Json{{"device_id", deviceId_.toStdString()}});
    } catch (...) {
        debugLog(QStringLiteral("[AI] broadcast %1 error: ").arg(QString::fromLatin1(event)) +
                 errorText(std::current_exception()));
    }
}

void ReceiptScanService::broadcastScanStart() { broadcast("scan_start"); }

void ReceiptScanService::broadcastScanEnd() { broadcast("scan_end"); }

QCoro::Task<ReceiptScanService::Reply> ReceiptScanService::post(Json body, std::chrono::milliseconds timeout) {
    // A transport given to the constructor replaces the whole network step, including the address,
    // the key and the headers, so no backend client is needed then.
    if (transport_) {
        QCoro::Task<Reply> sent = transport_(std::move(body), timeout);
        co_return co_await std::move(sent);
    }
    BackendClient& client = this->client();
    // The function is asked directly, with the session's token (or the public key) and no refresh.
    const QString key = client.config().anonKey;
    const QString bearer = client.currentSession() ? client.currentSession()->accessToken : key;
    QCoro::Task<HttpResult> sent = client.send(QStringLiteral("POST"), QStringLiteral("/functions/v1/parse-expense"),
                                               QByteArray::fromStdString(body.dump()),
                                               {{"apikey", key.toUtf8()},
                                                {"Authorization", "Bearer " + bearer.toUtf8()},
                                                {"Content-Type", "application/json"}},
                                               timeout);
    const HttpResult r = co_await std::move(sent);
    // Passes any HTTP status on as a plain reply; what a value other than 200 means is decided by
    // the three callers.
    co_return Reply{r.status, r.body};
}

QCoro::Task<bool> ReceiptScanService::checkHealth() {
    try {
        QCoro::Task<Reply> asking = post(Json{{"op", "health"}}, timeouts_.health);
        const Reply reply = co_await std::move(asking);
        const Json body = parsedObject(reply.body);
        // Needs status 200 and a real JSON true: "ok": "true" or "ok": 1 counts as unhealthy. The
        // type is tested before get<bool>(), which would throw on another type.
        if (reply.status == 200 && body.is_object() && body.contains("ok") && body["ok"].is_boolean() &&
            body["ok"].get<bool>()) {
            listenScanQueue();
            co_return true;
        }
        debugLog(QStringLiteral("[AI] edge health unexpected: status=%1 data=%2")
                     .arg(reply.status)
                     .arg(bodyText(reply.body)));
    } catch (...) {
        debugLog(QStringLiteral("[AI] edge health error: ") + errorText(std::current_exception()));
    }
    // An unexpected reply and an exception both end here, so startReceiptScan has only a yes or no
    // to deal with.
    co_return false;
}

QCoro::Task<ReceiptScanResult> ReceiptScanService::enqueueScan(QList<QByteArray> images) {
    // Counted as waiting before the await and taken off once the turn has come, so the number
    // covers just the scans that have not started.
    ++waiting_;
    // The turn is a local of this coroutine, so it lives until the coroutine ends, past the end
    // announcement.
    const TurnQueue::Turn turn = co_await turns_.next();
    --waiting_;
    // Sent only after the turn has come, so other devices count scans that are running and not
    // those still waiting here.
    broadcastScanStart();
    // The error is held back so that the end announcement is sent on both paths, then thrown again
    // unchanged for the caller.
    std::exception_ptr failed;
    ReceiptScanResult result;
    try {
        QCoro::Task<ReceiptScanResult> scan = scanReceiptImages(std::move(images));
        result = co_await std::move(scan);
    } catch (...) {
        failed = std::current_exception();
    }
    // Every announced start is ended, whatever the scan gave.
    broadcastScanEnd();
    if (failed) std::rethrow_exception(failed);
    co_return result;
}

QCoro::Task<ReceiptScanResult> ReceiptScanService::scanReceiptImages(QList<QByteArray> images) {
    QElapsedTimer clock;
    clock.start();
    try {
        // The language and currency functions win when they are set; otherwise the settings are
        // read. Either way this happens per scan, so a changed language applies from the next scan
        // on.
        const QString code = languageCode ? languageCode() : appLanguageOrEnglish();
        const QString currency = currencySymbol ? currencySymbol() : SettingsService::instance().currencySymbol();
        const Json encoded = imagesJson(images);
        debugLog(QStringLiteral("[AI] image prep: %1ms (%2 images, lang=%3)")
                     .arg(clock.elapsed())
                     .arg(images.size())
                     .arg(code));
        Json request = Json::object();
        request["op"] = "scan";
        request["prompt"] = buildReceiptScanPrompt(receiptScanLanguageName(code), currency).toStdString();
        request["images"] = encoded;
        Reply reply;
        try {
            QCoro::Task<Reply> asking = post(request, timeouts_.scan);
            reply = co_await std::move(asking);
        } catch (const TimeoutException&) {
            debugLog(QStringLiteral("[AI] timeout after 45s"));
            throw failure(QStringLiteral("AI server timeout — please try again"));
        }
        // Has to come before the general status test, which would otherwise swallow 429 and lose
        // the "rate_limited" prefix that selects its own toast.
        if (reply.status == 429) {
            debugLog(QStringLiteral("[AI] edge scan rate limited: ") + bodyText(reply.body));
            throw failure(QStringLiteral("rate_limited: ") + bodyText(reply.body));
        }
        if (reply.status != 200) {
            debugLog(QStringLiteral("[AI] edge scan HTTP %1 data=%2").arg(reply.status).arg(bodyText(reply.body)));
            throw failure(QStringLiteral("Edge proxy error: %1").arg(reply.status));
        }
        const Json body = parsedObject(reply.body);
        if (!body.is_object()) throw failure(QStringLiteral("Edge proxy returned non-map"));
        // The model's answer is a text inside the reply, so there are two layers: the function's
        // JSON here, then the object that extractJsonObject finds in that text.
        if (!body.contains("response") || !body["response"].is_string() || body["response"].get<std::string>().empty())
            throw failure(QStringLiteral("Edge proxy returned empty content"));
        debugLog(QStringLiteral("[AI] API call total: %1ms").arg(clock.elapsed()));
        const QString response = QString::fromStdString(body["response"].get<std::string>());
        const std::optional<QString> object = extractJsonObject(response);
        if (!object) {
            debugLog(QStringLiteral("[AI] raw response (first 500): ") + response.left(500));
            throw failure(QStringLiteral("AI returned no valid JSON"));
        }
        // Unlike parsedObject, this parse throws on broken JSON. The error is logged by the catch
        // at the end and leaves the method, so the scan fails as a whole.
        const Json parsed = Json::parse(object->toStdString());
        if (!parsed.is_object()) throw failure(QStringLiteral("AI returned no valid JSON"));
        ReceiptScanResult result = ReceiptScanResult::fromJson(parsed);
        const double pct = result.taxPercentage, amt = result.taxAmount;
        // Asks again only when exactly one of the two tax values is missing and there is an
        // amount. 21 percent with 0.00 triggers it; 0 and 0 is taken as a receipt without tax, and
        // 21 with 7.38 is complete.
        if (result.amount > 0 && ((pct > 0 && amt == 0) || (amt > 0 && pct == 0))) {
            debugLog(QStringLiteral("[AI] tax incomplete (pct=%1 amt=%2) — retrying tax-only").arg(pct).arg(amt));
            QCoro::Task<std::optional<std::pair<double, double>>> retry = retryReceiptTax(images);
            const std::optional<std::pair<double, double>> tax = co_await std::move(retry);
            // An absent answer and one without a positive value are treated alike: the first
            // scan's figures stay.
            if (!tax || (!(tax->first > 0) && !(tax->second > 0))) {
                debugLog(QStringLiteral("[AI] tax retry returned no new info, keeping original"));
            } else {
                // Merged field by field, and only a positive value replaces the old one. From 21
                // and 0, a retry giving 0 and 7.38 leads to 21 and 7.38. A positive value also
                // overwrites one the first scan had already found.
                if (tax->first > 0) result.taxPercentage = tax->first;
                if (tax->second > 0) result.taxAmount = tax->second;
                debugLog(QStringLiteral("[AI] tax retry success: pct=%1 amt=%2")
                             .arg(result.taxPercentage)
                             .arg(result.taxAmount));
            }
        }
        debugLog(QStringLiteral("[AI] parse complete: %1ms total").arg(clock.elapsed()));
        co_return result;
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("[AI] vision error (%1): %2")
                     .arg(QString::fromLatin1(typeid(e).name()), QString::fromUtf8(e.what())));
        // Rethrows the original exception after logging, so enqueueScan can still pass its text on
        // to the sheet.
        throw;
    }
}

// Best effort: an exception, a bad status or an unusable reply gives an empty optional, so a
// failed retry never costs the result that the first request delivered.
QCoro::Task<std::optional<std::pair<double, double>>> ReceiptScanService::retryReceiptTax(QList<QByteArray> images) {
    try {
        Json request = Json::object();
        request["op"] = "scan";
        request["prompt"] = receiptTaxPrompt().toStdString();
        request["images"] = imagesJson(images);
        request["is_retry"] = true;
        // Uses the full scan timeout again, so a scan with a retry may wait up to twice that long
        // while it still holds its turn.
        QCoro::Task<Reply> asking = post(request, timeouts_.scan);
        const Reply reply = co_await std::move(asking);
        if (reply.status != 200) {
            debugLog(QStringLiteral("[AI] tax retry HTTP %1").arg(reply.status));
            co_return std::nullopt;
        }
        const Json body = parsedObject(reply.body);
        if (!body.is_object() || !body.contains("response") || !body["response"].is_string()) co_return std::nullopt;
        const std::optional<QString> object =
            extractJsonObject(QString::fromStdString(body["response"].get<std::string>()));
        if (!object) co_return std::nullopt;
        const Json parsed = Json::parse(object->toStdString());
        // More lenient than numberOf: a missing key or a value of another type becomes 0, which
        // the caller reads as nothing new.
        const auto number = [&parsed](const char* key) {
            return parsed.is_object() && parsed.contains(key) && parsed[key].is_number() ? parsed[key].get<double>()
                                                                                         : 0.0;
        };
        // Percentage first, amount second; scanReceiptImages relies on this order, and as both are
        // doubles the compiler would not notice a swap.
        co_return std::make_pair(number("tax_percentage"), number("tax_amount"));
    } catch (...) {
        debugLog(QStringLiteral("[AI] tax retry error: ") + errorText(std::current_exception()));
    }
    co_return std::nullopt;
}

}  // namespace qw
