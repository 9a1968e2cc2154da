/*
 * Asks the backend function for a vehicle's key records and for the texts of the tokens inside
 * them. loadKeyRecords joins the two steps: lookup fetches and filters the JSON objects,
 * fetchTexts fills a shared text cache, and only then are the objects wrapped as records. The
 * records keep their tokens; a text is found afterwards through textFor, which reads the cache and
 * never asks the backend. The cache holds one language at a time plus English as the fallback.
 */
#include "features/vehicle_keys/vehicle_key_info.h"

#include "backend/backend_client.h"
#include "backend/supabase_call.h"
#include "core/errors.h"
#include "core/languages.h"
#include "core/log.h"
#include "features/records/vin_rules.h"

#include <QElapsedTimer>
#include <memory>

namespace qw {

namespace {
constexpr auto kFunction = "vehicle-keys";

// Throws straight away without a backend, before a request is built. The returned function owns a
// copy of the body, so it can run after the caller's body is gone.
std::function<QCoro::Task<Json>()> functionCall(BackendClient* backend, Json body) {
    if (!backend) throw BackendConfigError(QStringLiteral("no backend client"));
    return [backend, body] { return backend->invokeFunction(QString::fromLatin1(kFunction), body); };
}

void collectFrom(const Json& value, QStringList& out, QSet<QString>& seen) {
    if (value.is_string()) {
        const QString t = QString::fromStdString(value.get<std::string>());
        if (isKeyTextToken(t) && !seen.contains(t)) {
            seen.insert(t);
            out.append(t);
        }
    } else if (value.is_object() || value.is_array()) {
        // Iterating a JSON object gives its values, so member names are never taken for tokens.
        // seen is shared by the whole walk, while out keeps the order.
        for (const Json& item : value) collectFrom(item, out, seen);
    }
}

std::unique_ptr<VehicleKeyText>& textInstance() {
    // Held by pointer so that resetInstance can drop it; a reference taken from instance() before
    // a reset must not be used after it.
    static std::unique_ptr<VehicleKeyText> instance;
    return instance;
}
}  // namespace

VehicleKeyInfo& VehicleKeyInfo::instance() {
    static VehicleKeyInfo info;
    return info;
}

BackendClient* VehicleKeyInfo::client() const { return client_ ? client_ : BackendClient::instance(); }

bool keyRecordMatchesYear(const Json& record, int year) {
    const auto from = wholeNumberOf(memberOf(record, "year_from"));
    // Without a first year the record fits any year, even if year_to is set. Both ends count: 2012
    // to 2015 holds 2015 but not 2016, and 2012 with no end holds 2020. A year that is not a
    // number throws.
    if (!from) return true;
    const qint64 to = wholeNumberOf(memberOf(record, "year_to")).value_or(9999);
    return *from <= year && year <= to;
}

QCoro::Task<std::vector<Json>> VehicleKeyInfo::lookup(QString make, QString model, std::optional<int> year) {
    const QString normMake = normalizeSearchText(make);
    const QString normModel = normalizeSearchText(model);
    std::vector<Json> kept;
    // Tested after normalizing, so input that normalizes to nothing is not sent either.
    if (normMake.isEmpty() || normModel.isEmpty()) co_return kept;
    QElapsedTimer watch;
    watch.start();
    // Each inner pair starts with a string, which makes the JSON library build an object and not a
    // list of lists.
    const Json body{{"op", "lookup"}, {"norm_make", normMake.toStdString()}, {"norm_model", normModel.toStdString()}};
    Json reply;
    try {
        QCoro::Task<Json> asking = supabaseCall<Json>(functionCall(client(), body));
        reply = co_await std::move(asking);
    } catch (const FunctionError& e) {
        if (e.status() != 429) throw;
        // The day's look-ups are used up; the answer tells how many of how many.
        const Json answer = Json::parse(e.body().toStdString(), nullptr, false);
        // The parse above does not throw; an unreadable body gives a value without members, so the
        // counts fall back to 0 of 5.
        throw VehicleKeyDailyLimitException(int(wholeNumberOf(memberOf(answer, "count")).value_or(0)),
                                            int(wholeNumberOf(memberOf(answer, "limit")).value_or(5)));
    }
    // Missing or null records mean an empty result, while any other non-list is an error. Entries
    // that are not objects are skipped.
    if (const Json* records = memberOf(reply, "records"); records && !records->is_null()) {
        if (!records->is_array()) throw KeyBaseReplyError(QStringLiteral("vehicle-keys lookup: records is not a list"));
        for (const Json& item : *records)
            if (item.is_object()) kept.push_back(item);
    }
    debugLog(QStringLiteral("[VehicleKeyInfo] %1/%2 → %3 kayıt (%4ms, online)")
                 .arg(normMake, normModel)
                 .arg(kept.size())
                 .arg(watch.elapsed()));
    // The request carries no year, so the filter runs here, after the log line has counted the
    // unfiltered records.
    if (!year) co_return kept;
    std::vector<Json> matching;
    for (Json& r : kept)
        if (keyRecordMatchesYear(r, *year)) matching.push_back(std::move(r));
    co_return matching;
}

VehicleKeyText& VehicleKeyText::instance() {
    auto& p = textInstance();
    if (!p) p = std::make_unique<VehicleKeyText>();
    return *p;
}

void VehicleKeyText::resetInstance() { textInstance().reset(); }

BackendClient* VehicleKeyText::client() const { return client_ ? client_ : BackendClient::instance(); }

void VehicleKeyText::setLanguage(const QString& code) {
    // Replaced before the comparison, so an unsupported code while English is set changes nothing
    // and keeps the cache.
    const QString lang = isSupportedLanguageCode(code) ? code : kFallbackLanguage;
    if (lang == language_) return;
    language_ = lang;
    texts_.clear();
    requested_.clear();
}

QStringList collectKeyTextTokens(const std::vector<Json>& records) {
    QStringList out;
    QSet<QString> seen;
    for (const Json& r : records) collectFrom(r, out, seen);
    return out;
}

QCoro::Task<void> VehicleKeyText::fetchTexts(std::vector<Json> records, QString language) {
    setLanguage(language);
    QStringList fresh;
    for (const QString& t : collectKeyTextTokens(records))
        if (!requested_.contains(t)) fresh.append(t);
    if (fresh.isEmpty()) co_return;
    // Kept as a copy, because language_ can change during the waits below; comparing the two shows
    // whether it did.
    const QString lang = language_;
    Json locales = Json::array({lang.toStdString()});
    // English is asked for along with the language, so textFor has a fallback for tokens without a
    // translation.
    if (lang != kFallbackLanguage) locales.push_back(kFallbackLanguage.toStdString());
    BackendClient* backend = client();
    // 450 new tokens make three calls, starting at 0, 200 and 400, the last with 50 tokens.
    for (qsizetype start = 0; start < fresh.size(); start += kKeyTextBatch) {
        const QStringList batch = fresh.mid(start, kKeyTextBatch);
        Json tokens = Json::array();
        for (const QString& t : batch) tokens.push_back(t.toStdString());
        const Json body{{"op", "texts"}, {"tokens", tokens}, {"locales", locales}};
        Json reply;
        try {
            QCoro::Task<Json> asking = supabaseCall<Json>(functionCall(backend, body));
            reply = co_await std::move(asking);
        } catch (const FunctionError& e) {
            throw KeyBaseReplyError(
                QStringLiteral("vehicle-keys texts HTTP %1: %2").arg(e.status()).arg(QString::fromUtf8(e.body())));
        }
        // The rows are checked before any is kept, so a bad row leaves the whole batch unasked.
        QList<std::tuple<QString, QString, QString>> rows;
        if (const Json* list = memberOf(reply, "rows"); list && !list->is_null()) {
            if (!list->is_array()) throw KeyBaseReplyError(QStringLiteral("vehicle-keys texts: rows is not a list"));
            for (const Json& row : *list) {
                const Json* token = memberOf(row, "token");
                const Json* locale = memberOf(row, "locale");
                if (!token || !token->is_string() || !locale || !locale->is_string())
                    throw KeyBaseReplyError(QStringLiteral("vehicle-keys texts: a row without token or locale"));
                rows.append({textOfValue(token), textOfValue(locale), textOfValue(memberOf(row, "text"))});
            }
        }
        // The language may have changed while the call was out; rows of another language are not kept.
        for (const auto& [token, locale, text] : rows) {
            // English rows are kept even after a language change, since they serve every language.
            // When English is the language, a row goes into both maps.
            if (locale == kFallbackLanguage) english_.insert(token, text);
            if (locale == language_ && language_ == lang) texts_.insert(token, text);
        }
        // The whole batch is marked, including tokens that got no row, so those are not asked for
        // again until the language changes.
        if (language_ == lang)
            for (const QString& t : batch) requested_.insert(t);
    }
    debugLog(QStringLiteral("[VehicleKeyText] %1: +%2 token (online)").arg(lang).arg(fresh.size()));
}

std::optional<QString> VehicleKeyText::textFor(const std::optional<QString>& token) const {
    if (!token || token->isEmpty()) return std::nullopt;
    if (auto it = texts_.find(*token); it != texts_.end()) return *it;
    if (auto it = english_.find(*token); it != english_.end()) return *it;
    return std::nullopt;
}

QStringList VehicleKeyText::textsFor(const QStringList& tokens) const {
    QStringList out;
    for (const QString& t : tokens)
        if (auto text = textFor(t)) out.append(*text);
    return out;
}

QCoro::Task<std::vector<VehicleKeyRecord>> loadKeyRecords(QString make, QString model, std::optional<int> year,
                                                          QString language) {
    QCoro::Task<std::vector<Json>> looking = VehicleKeyInfo::instance().lookup(make, model, year);
    std::vector<Json> objects = co_await std::move(looking);
    // fetchTexts takes its own copy of the objects, which leaves these free to be moved into the
    // records below. It runs for an empty list too and then still sets the cache's language.
    QCoro::Task<void> fetching = VehicleKeyText::instance().fetchTexts(objects, language);
    co_await std::move(fetching);
    std::vector<VehicleKeyRecord> out;
    out.reserve(objects.size());
    for (Json& o : objects) out.emplace_back(std::move(o));
    co_return out;
}

}  // namespace qw
