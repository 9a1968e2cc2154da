/*
 * Creates form links on the backend with a local copy, pulls what was submitted through them, and
 * turns a submission into a client, vehicles and properties. processSubmission is the main path:
 * it checks expiry and name, claims the submission locally and then on the backend, inserts the
 * records and queues the submission's deletion. A failure after the claims goes through rollBack
 * and is thrown on. The ids kept in the preferences mark backend claims held by this device;
 * through them a rolled-back submission stays pending in later pulls and can be claimed again.
 */
#include "features/form_links/form_link_repo.h"

#include "backend/backend_client.h"
#include "backend/backend_errors.h"
#include "backend/supabase_call.h"
#include "core/async.h"
#include "core/job.h"
#include "core/log.h"
#include "data/queries/form_links_dao.h"
#include "search/text_compare.h"
#include "settings/settings_service.h"
#include "sync/backend_calls.h"
#include "sync/initial_sync.h"
#include "sync/offline_queue.h"
#include "sync/sync_engine.h"

#include <QSettings>
#include <QUuid>
#include <memory>
#include <openssl/rand.h>
#include <stdexcept>

namespace qw {

namespace {

const QString kTag = QStringLiteral("[FormLinkRepo] ");
const QString kSubmittedNote = QStringLiteral("form_link.submitted_via_form");
const QString kDailyLimitMarker = QStringLiteral("form_link_daily_limit");
// The public form site when the .env names none.
const QString kDefaultFormSite = QStringLiteral("https://forms.quillworth.app");

// Holds the shared repo in a function-local static, so it is set up at first use and not during
// static initialisation.
std::unique_ptr<FormLinkRepo>& formLinkRepoSlot() {
    static std::unique_ptr<FormLinkRepo> repo;
    return repo;
}

QString newUuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

std::string utf8(const QString& s) { return s.toStdString(); }

// Decoded JSON of a stored column, or `fallback` when it is not of the wanted kind.
Json decodedColumn(const QString& text, bool wantObject) {
    try {
        Json value = Json::parse(text.toStdString());
        if (wantObject ? value.is_object() : value.is_array()) return value;
    } catch (...) {}
    return wantObject ? Json::object() : Json::array();
}

// A pulled JSON column as the text the local table keeps: objects and lists encoded, a text
// taken as JSON already when it decodes to the right kind; anything else the empty value.
QString pulledColumn(const Json& row, const char* key, bool wantObject) {
    const auto it = row.find(key);
    const QString empty = wantObject ? QStringLiteral("{}") : QStringLiteral("[]");
    if (it == row.end()) return empty;
    if (wantObject ? it->is_object() : it->is_array()) return QString::fromStdString(it->dump());
    if (it->is_string()) {
        const QString text = QString::fromStdString(it->get<std::string>());
        // decodedColumn answers with an empty value both for a failure and for a text that is
        // really empty. Either way the stored result is the same "{}" or "[]", so testing for
        // emptiness is enough.
        const Json decoded = decodedColumn(text, wantObject);
        if (!decoded.empty()) return text;
    }
    return empty;
}

// Builds the local row from the same map that createLink sent to the backend, which is why the row
// is marked synced at once. Missing or null texts take the fallback, such as "en" for the
// language, while client_id and created_at stay null.
FormLinksTableCompanion linkCompanion(const Json& map) {
    auto text = [&map](const char* key, const char* fallback) {
        const auto it = map.find(key);
        if (it == map.end() || it->is_null()) return QString::fromLatin1(fallback);
        return textFormOf(*it);
    };
    FormLinksTableCompanion c;
    c.id = text("id", "");
    c.userId = text("user_id", "");
    c.code = text("code", "");
    c.language = text("language", "en");
    c.phoneCountryCode = text("phone_country_code", "US");
    c.expiresAt = text("expires_at", "");
    c.isUsed = map.value("is_used", false) == true;
    c.scope = text("scope", "full");
    const auto client = map.find("client_id");
    c.clientId =
        client == map.end() || client->is_null() ? Value<QString>::null() : Value<QString>(textFormOf(*client));
    const auto created = map.find("created_at");
    c.createdAt =
        created == map.end() || created->is_null() ? Value<QString>::null() : Value<QString>(textFormOf(*created));
    c.updatedAt = Value<QString>::null();
    c.localUpdatedAt = nowUtcIso();
    c.isSynced = true;
    c.deletedAt = Value<QString>::null();
    return c;
}

// The row must have an "id", since at() throws without one; pullSubmissionsFromCloud filters such
// rows out first. A row without a user is given to the signed-in one. deletedAt is left unset
// here, unlike in submissionRow.
FormSubmissionsTableCompanion pulledSubmission(const Json& row, const QString& userId, const QString& now) {
    FormSubmissionsTableCompanion c;
    c.id = textFormOf(row.at("id"));
    const auto link = row.find("form_link_id");
    c.formLinkId = link == row.end() || link->is_null() ? QString() : textFormOf(*link);
    const auto user = row.find("user_id");
    c.userId = user == row.end() || user->is_null() ? userId : textFormOf(*user);
    c.clientData = pulledColumn(row, "client_data", true);
    c.vehicles = pulledColumn(row, "vehicles", false);
    c.properties = pulledColumn(row, "properties", false);
    c.isProcessed = row.value("is_processed", false) == true;
    const auto submitted = row.find("submitted_at");
    c.submittedAt = submitted == row.end() || submitted->is_null() ? Value<QString>::null()
                                                                   : Value<QString>(textFormOf(*submitted));
    c.localUpdatedAt = now;
    c.isSynced = true;
    return c;
}

// The stored row of a submission value, claimed or pending.
FormSubmissionsTableCompanion submissionRow(const FormSubmission& s, bool processed, bool synced) {
    FormSubmissionsTableCompanion c;
    c.id = s.id;
    c.formLinkId = s.formLinkId;
    c.userId = s.userId;
    c.clientData = QString::fromStdString(s.clientData.dump());
    c.vehicles = QString::fromStdString(s.vehicles.dump());
    c.properties = QString::fromStdString(s.properties.dump());
    c.isProcessed = processed;
    c.submittedAt = toUtcIso(s.submittedAt);
    c.localUpdatedAt = nowUtcIso();
    c.isSynced = synced;
    // Written as an explicit null, so the upsert in rollBack also takes back a deletion mark that
    // removeProcessedSubmission had already set before a later step failed.
    c.deletedAt = Value<QString>::null();
    return c;
}

// The backend reads, as plain functions: lambdas made in coroutines must not capture their parameters.
backendcall::JsonCall selectSubmissions(BackendClient* b, QString userId) {
    return [b, userId] {
        return b->from(QStringLiteral("form_submissions"))
            .select()
            .eq(QStringLiteral("user_id"), userId.toStdString())
            .order(QStringLiteral("submitted_at"), false)
            .execute();
    };
}

// The returned call owns copies of its arguments and can run after this function has returned. The
// user filter stands beside the ids, so a link of another user is not returned even if its id is
// in the list.
backendcall::JsonCall selectLinks(BackendClient* b, QString userId, QStringList ids) {
    return [b, userId, ids] {
        std::vector<Json> values;
        for (const QString& id : ids) values.push_back(id.toStdString());
        return b->from(QStringLiteral("form_links"))
            .select()
            .eq(QStringLiteral("user_id"), userId.toStdString())
            .in(QStringLiteral("id"), values)
            .execute();
    };
}

// The key contains the user id, which keeps the claims of several accounts on one device apart.
QString claimsKey(const QString& userId) { return QStringLiteral("form_link_claims_v1/") + userId; }

}  // namespace

// ---- codes, addresses and value rules ----

QString formLinkCodeAlphabet() {
    return QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
}

QString generateFormLinkCode() {
    const QString alphabet = formLinkCodeAlphabet();
    const int n = int(alphabet.size());
    // Bytes at or above the largest multiple of the alphabet's size are drawn again, so every
    // character is equally likely.
    const int limit = 256 - 256 % n;
    QString code;
    code.reserve(kFormLinkCodeLength);
    unsigned char buffer[64];
    while (code.size() < kFormLinkCodeLength) {
        // The buffer is refilled until the code is complete. A failing generator throws, so no
        // code is made from bytes that were not filled.
        if (RAND_bytes(buffer, int(sizeof buffer)) != 1) throw std::runtime_error("secure random generator failed");
        for (unsigned char b : buffer) {
            // With 62 characters the limit is 256 - 256 % 62 = 248, four byte values for each
            // character. Byte 250 is skipped; byte 63 gives index 1, "b".
            if (b >= limit) continue;
            code.append(alphabet.at(b % n));
            if (code.size() == kFormLinkCodeLength) break;
        }
    }
    return code;
}

// Compared exactly in formLinkUrl, case included: "pt-BR" is found, "pt-br" is not.
const QStringList& formSiteLanguages() {
    static const QStringList languages = {"en", "tr",    "ar", "bg", "cs", "da", "de", "el", "es", "et",
                                          "fi", "fr",    "hr", "hu", "it", "lt", "lv", "nl", "no", "pl",
                                          "pt", "pt-BR", "ro", "ru", "sk", "sl", "sv", "ja"};
    return languages;
}

// Trailing slashes are dropped because formLinkUrl adds its own; "//" at the end would otherwise
// become part of the path.
QString formSiteOrigin() {
    const BackendClient* client = BackendClient::instance();
    QString origin = client ? client->config().formSiteUrl : QString();
    if (origin.isEmpty()) origin = kDefaultFormSite;
    while (origin.endsWith(QLatin1Char('/'))) origin.chop(1);
    return origin;
}

// The language "tr" gives a path ending in "/form/v2/tr/#" and the code; an empty or unlisted one
// leaves the language segment out. The code sits in the fragment, which browsers do not send in
// the page request.
QString formLinkUrl(const QString& code, const QString& language, const QString& siteOrigin) {
    const QString lang = language.trimmed();
    const QString base = siteOrigin + QStringLiteral("/form/v2/");
    if (!lang.isEmpty() && formSiteLanguages().contains(lang)) return base + lang + QStringLiteral("/#") + code;
    return base + QLatin1Char('#') + code;
}

// The marker may stand in the message, the details or the hint, so the three are searched. A null
// pointer and errors of other types give false.
bool isFormLinkDailyLimitError(const std::exception_ptr& error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const RestError& e) {
        return e.message().contains(kDailyLimitMarker) || e.details().contains(kDailyLimitMarker) ||
               e.hint().contains(kDailyLimitMarker);
    } catch (...) {}
    return false;
}

// Submitted JSON comes from outside and may have any shape. A value that is not an object, a
// missing key and a null all read as empty text, so callers need no checks of their own.
QString submittedText(const Json& map, const char* key) {
    if (!map.is_object()) return {};
    const auto it = map.find(key);
    if (it == map.end() || it->is_null()) return {};
    return textFormOf(*it);
}

QString submittedTrimmed(const Json& map, const char* key) { return submittedText(map, key).trimmed(); }

// Removes whitespace and makes sure of one leading plus: "90 555 12" becomes "+9055512", while
// "+90 555" just loses its space. Empty input stays empty, so a missing number does not turn into
// a lone plus.
QString normalizeSubmittedPhone(const QString& phone) {
    if (phone.isEmpty()) return {};
    QString out;
    out.reserve(phone.size() + 1);
    for (const QChar c : phone)
        if (!c.isSpace()) out.append(c);
    if (!out.startsWith(QLatin1Char('+'))) out.prepend(QLatin1Char('+'));
    return out;
}

// Has three results: the submitted name; an empty text for a property that has an address but no
// name of its own; none for one with neither, which createProperties skips. A name flagged by
// name_auto counts as missing, so {"name": "Home 1", "name_auto": true} gives none, and with an
// address added it gives the empty text.
std::optional<QString> submittedPropertyName(const Json& property) {
    const QString name = submittedText(property, "name").trimmed();
    const QString address = submittedText(property, "address").trimmed();
    const bool madeUp = property.is_object() && property.value("name_auto", Json()) == true;
    if (!madeUp && !name.isEmpty()) return name;
    if (!address.isEmpty()) return QString();
    return std::nullopt;
}

// Form values may be numbers or texts: 2015 and " 2015 " both give 2015, while "2015a" and null
// give none.
std::optional<qint64> submittedVehicleYear(const Json& year) {
    if (year.is_number_integer()) return year.get<qint64>();
    if (year.is_null()) return std::nullopt;
    bool ok = false;
    const qint64 value = textFormOf(year).trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// Anything but an array counts as no units, and null or empty entries are dropped, so the size of
// the result can serve as the unit count.
QStringList submittedUnits(const Json& units) {
    QStringList out;
    if (!units.is_array()) return out;
    for (const Json& u : units) {
        if (u.is_null()) continue;
        const QString text = textFormOf(u);
        if (!text.isEmpty()) out << text;
    }
    return out;
}

Json submittedClientMap(const FormSubmission& submission, const std::optional<QString>& linkCountryCode,
                        const QString& userEmail) {
    const Json& data = submission.clientData;
    Json map = Json::object();
    map["name"] = utf8(submittedText(data, "name"));
    map["email"] = utf8(submittedText(data, "email"));
    map["phone"] = utf8(normalizeSubmittedPhone(submittedText(data, "phone")));
    QString country = submittedText(data, "phone_country").trimmed();
    // The country typed with the phone wins over the one of the link. When both are blank the key
    // is left out of the map and not sent as an empty text; " tr" is stored as "TR".
    if (country.isEmpty()) country = linkCountryCode.value_or(QString()).trimmed();
    country = country.toUpper();
    if (!country.isEmpty()) map["country_code"] = utf8(country);
    for (const char* key : {"company", "address", "city", "state", "zip_code"})
        map[key] = utf8(submittedText(data, key));
    map["user_email"] = utf8(userEmail);
    return map;
}

// Gives the number in the form the client has it stored, not as submitted. When no number matches
// it falls back to the client's first one, so a result is no proof of a match.
QString matchedPhoneOf(const Client& client, const QString& submittedPhone) {
    const QStringList phones = client.allPhones();
    for (const QString& p : phones)
        if (phoneNumbersMatch(p, submittedPhone)) return p;
    return phones.isEmpty() ? QString() : phones.first();
}

// Times that cannot be parsed become the current time, since the value type needs one. Code that
// must notice an unreadable expiry has to parse the row itself, as processSubmission does.
FormLink FormLink::fromRow(const FormLinksTableData& r) {
    FormLink l;
    l.id = r.id;
    l.code = r.code;
    l.language = r.language;
    l.scope = r.scope;
    l.clientId = r.clientId;
    l.expiresAt = parseLocalDateTime(r.expiresAt).value_or(Clock::now());
    l.isUsed = r.isUsed;
    l.createdAt = parseLocalDateTime(r.createdAt.value_or(QString())).value_or(Clock::now());
    return l;
}

FormSubmission FormSubmission::fromRow(const FormSubmissionsTableData& r) {
    FormSubmission s;
    s.id = r.id;
    s.formLinkId = r.formLinkId;
    s.userId = r.userId;
    s.clientData = decodedColumn(r.clientData, true);
    s.vehicles = decodedColumn(r.vehicles, false);
    s.properties = decodedColumn(r.properties, false);
    s.isProcessed = r.isProcessed;
    s.submittedAt = parseLocalDateTime(r.submittedAt.value_or(QString())).value_or(Clock::now());
    return s;
}

// ---- the repository ----

FormLinkRepo::FormLinkRepo() = default;

// The three inner repos get the same dependencies, engine and queue as this one, so that the
// records made from a submission are written and synced through the same objects. A null engine or
// queue makes this repo use the shared instance.
FormLinkRepo::FormLinkRepo(Deps deps, SyncEngine* engine, OfflineQueue* queue)
    : FeatureRepo(deps), engine_(engine), queue_(queue), clients_(deps), vehicles_(deps), properties_(deps) {
    clients_.setSyncEngine(engine);
    vehicles_.setSyncEngine(engine);
    properties_.setSyncEngine(engine);
    clients_.setOfflineQueue(queue);
    vehicles_.setOfflineQueue(queue);
    properties_.setOfflineQueue(queue);
}

// Created at the first call. References handed out earlier become invalid with resetInstance.
FormLinkRepo& FormLinkRepo::instance() {
    if (!formLinkRepoSlot()) formLinkRepoSlot() = std::make_unique<FormLinkRepo>();
    return *formLinkRepoSlot();
}

void FormLinkRepo::resetInstance() { formLinkRepoSlot().reset(); }

SyncEngine& FormLinkRepo::syncEngine() const { return engine_ ? *engine_ : SyncEngine::instance(); }

OfflineQueue& FormLinkRepo::offlineQueue() const { return queue_ ? *queue_ : OfflineQueue::instance(); }

bool FormLinkRepo::isOnline() const { return syncEngine().connectivity() == ConnectivityState::online; }

QSettings* FormLinkRepo::preferences() const { return preferences_ ? preferences_() : settings().preferencesStore(); }

// The ids of submissions whose backend claim this device took and has not finished with. Without a
// preferences store or a user the set is empty, and a claim is then not remembered.
QSet<QString> FormLinkRepo::heldClaims(const QString& userId) const {
    QSettings* prefs = preferences();
    if (!prefs || userId.isEmpty()) return {};
    const QStringList ids = prefs->value(claimsKey(userId)).toStringList();
    return QSet<QString>(ids.begin(), ids.end());
}

void FormLinkRepo::setClaimHeld(const QString& userId, const QString& submissionId, bool held) const {
    QSettings* prefs = preferences();
    if (!prefs || userId.isEmpty()) return;
    QSet<QString> ids = heldClaims(userId);
    // An unchanged set is not written again.
    if (held == ids.contains(submissionId)) return;
    if (held)
        ids.insert(submissionId);
    else
        ids.remove(submissionId);
    QStringList list(ids.begin(), ids.end());
    // A set has no fixed order; sorting makes the stored list the same for the same ids.
    list.sort();
    if (list.isEmpty())
        prefs->remove(claimsKey(userId));
    else
        prefs->setValue(claimsKey(userId), list);
    // Written out at once, so that the mark survives if the app ends during the inserts that
    // follow a claim.
    prefs->sync();
}

// The backend has the first word: the link is inserted there and stored locally only after it was
// accepted. A refusal therefore leaves no local link behind. The returned value is built from the
// same id, code and times, without reading the row back.
QCoro::Task<FormLink> FormLinkRepo::createLink(QString language, QString phoneCountryCode, QString scope,
                                               std::optional<QString> clientId) const {
    const std::optional<QString> user = currentUserId();
    if (!user) throw std::runtime_error("Not authenticated");
    const QString id = newUuid();
    const QString code = generateFormLinkCode();
    const Instant now = Clock::nowUtc();
    // Both times come from one clock reading, so the lifetime is exactly kFormLinkLifetimeMicros.
    const Instant expires = now.addMicros(kFormLinkLifetimeMicros);
    Json map = Json::object();
    map["id"] = utf8(id);
    map["user_id"] = utf8(*user);
    map["code"] = utf8(code);
    map["language"] = utf8(language);
    map["phone_country_code"] = utf8(phoneCountryCode);
    map["scope"] = utf8(scope);
    if (clientId && !clientId->isEmpty()) map["client_id"] = utf8(*clientId);
    map["expires_at"] = utf8(toUtcIso(expires));
    map["is_used"] = false;
    map["created_at"] = utf8(toUtcIso(now));

    // Checked before the quota, because remainingDailyQuota reports the full quota when offline
    // and would not stop the call.
    if (!isOnline()) throw FormLinkOfflineException();
    QCoro::Task<int> quota = remainingDailyQuota();
    if (co_await std::move(quota) < 1) throw FormLinkQuotaException();

    std::exception_ptr refused;
    try {
        QCoro::Task<Json> insert =
            supabaseCall<Json>(backendcall::insert(client(), QStringLiteral("form_links"), map, false));
        co_await std::move(insert);
    } catch (...) {
        refused = std::current_exception();
    }
    if (refused) {
        // The quota read earlier may be out of date or may have failed, so the backend can still
        // refuse for the daily limit. That refusal is turned into the same exception as the early
        // check; other errors pass on unchanged.
        if (isFormLinkDailyLimitError(refused)) throw FormLinkQuotaException();
        std::rethrow_exception(refused);
    }

    QCoro::Task<void> local = database().dao<FormLinksDao>().upsert(linkCompanion(map));
    co_await std::move(local);

    FormLink link;
    link.id = id;
    link.code = code;
    link.language = language;
    link.scope = scope;
    if (clientId && !clientId->isEmpty()) link.clientId = clientId;
    link.expiresAt = expires;
    link.createdAt = now;
    co_return link;
}

// Leans towards allowing: with nobody signed in, offline, no row, or a failed read, the full quota
// is returned. The backend's own refusal in createLink is what then stops a link too many.
QCoro::Task<int> FormLinkRepo::remainingDailyQuota() const {
    const std::optional<QString> user = currentUserId();
    if (!user || !isOnline()) co_return kFormLinkDailyQuota;
    try {
        QCoro::Task<Json> read = supabaseCall<Json>(
            backendcall::selectWhere(client(), QStringLiteral("form_link_quota"), QStringLiteral("day, created_count"),
                                     QStringLiteral("user_id"), *user, 1));
        const Json rows = co_await std::move(read);
        if (!rows.is_array() || rows.empty()) co_return kFormLinkDailyQuota;
        const Json& row = rows[0];
        const QString today = toUtcIso(Clock::nowUtc()).left(10);
        // The counter belongs to one UTC day, the first ten characters of the ISO time. A row of
        // another day says nothing about today, so the quota is full again.
        if (submittedText(row, "day") != today) co_return kFormLinkDailyQuota;
        const auto count = row.find("created_count");
        const qint64 used = count != row.end() && count->is_number() ? count->get<qint64>() : 0;
        // With a count of 3 the result is the quota less 3; a count above the quota gives 0 and
        // not a negative number.
        co_return int(std::max<qint64>(0, kFormLinkDailyQuota - used));
    } catch (...) {
        debugLog(kTag + QStringLiteral("kota okunamadı: ") + errorText(std::current_exception()));
    }
    co_return kFormLinkDailyQuota;
}

// Reads the user's submissions, corrects the rows this device has claimed, fetches unknown links
// and then stores the submissions. Errors are logged and not thrown, so the caller cannot tell a
// failed pull from an empty one.
QCoro::Task<void> FormLinkRepo::pullSubmissionsFromCloud() const {
    const std::optional<QString> user = currentUserId();
    if (!user || !isOnline()) co_return;
    try {
        QCoro::Task<Json> read = supabaseCall<Json>(selectSubmissions(client(), *user));
        const Json rows = co_await std::move(read);
        const QString now = nowUtcIso();
        // The backend keeps the claim of a rolled-back run; for this device, which holds it,
        // the submission is still pending.
        const QSet<QString> held = heldClaims(*user);
        std::vector<FormSubmissionsTableCompanion> pulled;
        QStringList linkIds;
        if (rows.is_array()) {
            for (const Json& row : rows) {
                // A row without a usable id could not be stored or matched with a claim. It is
                // skipped on its own, so the others still arrive.
                if (!row.is_object() || !row.contains("id") || row["id"].is_null()) continue;
                if (textFormOf(row["id"]).isEmpty()) continue;
                FormSubmissionsTableCompanion c = pulledSubmission(row, *user, now);
                if (held.contains(c.id.value())) c.isProcessed = false;
                if (!linkIds.contains(c.formLinkId.value())) linkIds << c.formLinkId.value();
                pulled.push_back(std::move(c));
            }
        }
        // A submission can only be stored beside its link: links the sync pull has not brought yet come first.
        FormLinksDao& links = database().dao<FormLinksDao>();
        QCoro::Task<QSet<QString>> known = links.storedIds(*user, linkIds);
        const QSet<QString> stored = co_await std::move(known);
        QStringList missing;
        // Submissions without a link have an empty id in the list; there is nothing to fetch for
        // them.
        for (const QString& id : linkIds)
            if (!id.isEmpty() && !stored.contains(id)) missing << id;
        if (!missing.isEmpty()) {
            // Has its own handler so that a failed link fetch does not end the pull: the
            // submissions are still passed to storePulled.
            try {
                QCoro::Task<Json> fetch = supabaseCall<Json>(selectLinks(client(), *user, missing));
                const Json found = co_await std::move(fetch);
                std::vector<FormLinksTableCompanion> rowsToStore;
                for (const Json& r : found) rowsToStore.push_back(InitialSync::mapFormLinks(r));
                QCoro::Task<void> write = links.upsertAll(std::move(rowsToStore));
                co_await std::move(write);
            } catch (...) {
                debugLog(kTag + QStringLiteral("pullSubmissionsFromCloud links: ") +
                         errorText(std::current_exception()));
            }
        }
        QCoro::Task<int> write = database().dao<FormSubmissionsDao>().storePulled(*user, std::move(pulled));
        co_await std::move(write);
        debugLog(kTag + QStringLiteral("pullSubmissionsFromCloud: upserted ") +
                 QString::number(rows.is_array() ? rows.size() : 0) + QStringLiteral(" rows"));
    } catch (...) {
        debugLog(kTag + QStringLiteral("pullSubmissionsFromCloud error: ") + errorText(std::current_exception()));
    }
}

// The user is read once, when the stream is made. After another user signs in, a new stream has to
// be requested.
ListStream<FormLink> FormLinkRepo::watchLinks(std::chrono::milliseconds debounce) const {
    const std::optional<QString> user = currentUserId();
    if (!user) return ListStream<FormLink>::just({});
    return database().dao<FormLinksDao>().watchForUser(*user, debounce).map(&FormLink::fromRow);
}

ListStream<FormSubmission> FormLinkRepo::watchSubmissions(std::chrono::milliseconds debounce) const {
    const std::optional<QString> user = currentUserId();
    if (!user) return ListStream<FormSubmission>::just({});
    return database().dao<FormSubmissionsDao>().watchForUser(*user, debounce).map(&FormSubmission::fromRow);
}

// Finds the client that a submission must go to, or none. findMatchingClients and
// processSubmission both ask here, so the choice offered to the user and the client finally used
// follow the same rule.
QCoro::Task<std::optional<QString>> FormLinkRepo::resolveBoundClientId(QString linkId) const {
    const std::optional<QString> user = currentUserId();
    if (!user) co_return std::nullopt;
    QCoro::Task<std::optional<FormLinksTableData>> read = database().dao<FormLinksDao>().getById(*user, linkId);
    const std::optional<FormLinksTableData> link = co_await std::move(read);
    std::optional<QString> candidate;
    // A locally stored link decides even when it has no client; the backend is asked just for a
    // link that is not stored here. A failed request counts as not bound.
    if (link) {
        candidate = link->clientId;
    } else if (isOnline()) {
        try {
            QCoro::Task<Json> remote = supabaseCall<Json>(backendcall::selectWhere(
                client(), QStringLiteral("form_links"), QStringLiteral("client_id"), QStringLiteral("id"), linkId, 1));
            const Json rows = co_await std::move(remote);
            if (rows.is_array() && !rows.empty() && rows[0].contains("client_id") && !rows[0]["client_id"].is_null())
                candidate = textFormOf(rows[0]["client_id"]);
        } catch (...) {
            debugLog(kTag + QStringLiteral("bağlı müşteri sunucudan okunamadı: ") +
                     errorText(std::current_exception()));
        }
    }
    if (!candidate || candidate->isEmpty()) co_return std::nullopt;
    QCoro::Task<std::optional<Client>> stored = clients_.getClient(*candidate);
    const std::optional<Client> found = co_await std::move(stored);
    // A client id is of use only if the client can be read here. Otherwise the submission is
    // handled as if its link were not bound, and records are not attached to an id with no client
    // behind it.
    if (!found) co_return std::nullopt;
    co_return candidate;
}

// An empty result means there is nothing to ask the user: either the link already fixes the
// client, or no phone was submitted, or no stored number matches.
QCoro::Task<std::vector<Client>> FormLinkRepo::findMatchingClients(FormSubmission submission) const {
    QCoro::Task<std::optional<QString>> bound = resolveBoundClientId(submission.formLinkId);
    if (co_await std::move(bound)) co_return std::vector<Client>{};
    const QString phone = normalizeSubmittedPhone(submittedText(submission.clientData, "phone"));
    if (phone.isEmpty()) co_return std::vector<Client>{};
    QCoro::Task<std::vector<Client>> found = findClientsByPhone(clients_, phone);
    co_return co_await std::move(found);
}

// Marks the submission processed if it is stored and still pending, and tells whether this call
// did it. The check and the write share one transaction, so of two runs for the same submission
// the second finds it processed and gets false.
QCoro::Task<bool> FormLinkRepo::claimSubmissionLocally(FormSubmission submission) const {
    const std::optional<QString> user = currentUserId();
    if (!user) co_return false;
    // The transaction's body returns nothing, so the answer comes out through this flag. It is
    // shared because the body is a coroutine with a frame of its own.
    auto claimed = std::make_shared<bool>(false);
    const bool synced = isOnline();
    const QString userId = *user;
    const FormSubmission row = submission;  // captured below: lambdas must not capture coroutine parameters
    QCoro::Task<void> tx = database().transaction([claimed, synced, userId, row](Transaction& t) {
        // The inner lambda captures nothing and takes its values as parameters, which are copied
        // into the coroutine's frame. Captures would live in the lambda object, which may be gone
        // when the coroutine resumes.
        return [](Transaction& t, std::shared_ptr<bool> claimed, bool synced, QString userId,
                  FormSubmission submission) -> QCoro::Task<void> {
            // Bound to the transaction; a DAO taken from database() would not be tied to it here.
            FormSubmissionsDao dao(t.database(), &t);
            QCoro::Task<std::optional<FormSubmissionsTableData>> read = dao.getById(userId, submission.id);
            const std::optional<FormSubmissionsTableData> row = co_await std::move(read);
            if (!row || row->isProcessed) co_return;
            QCoro::Task<void> write = dao.upsert(submissionRow(submission, true, synced));
            co_await std::move(write);
            *claimed = true;
        }(t, claimed, synced, userId, row);
    });
    co_await std::move(tx);
    co_return *claimed;
}

// False means one thing: the backend answered that the submission is taken and this device does
// not hold that claim. Offline, or when the call fails, the run goes on with the local claim
// alone.
QCoro::Task<bool> FormLinkRepo::claimOnBackend(const FormSubmission& submission, const QString& userId) const {
    if (!isOnline()) co_return true;
    const QString id = submission.id;
    try {
        Json params = Json::object();
        params["p_id"] = utf8(id);
        QCoro::Task<Json> call =
            supabaseCall<Json>(backendcall::rpc(client(), QStringLiteral("claim_form_submission"), params));
        const Json answer = co_await std::move(call);
        if (answer == Json(true)) {
            // Recorded before any insert. If the run is rolled back, the backend still has the
            // claim, and this mark lets the next attempt through.
            setClaimHeld(userId, id, true);
            co_return true;
        }
        // The backend keeps a claim after a rolled-back run; this device's own one is no refusal.
        if (heldClaims(userId).contains(id)) co_return true;
        debugLog(kTag + QStringLiteral("⚠️ Form submission ") + id +
                 QStringLiteral(" already claimed on server — skipping cascade"));
        co_return false;
    } catch (...) {
        debugLog(kTag + QStringLiteral("claim_form_submission RPC failed, proceeding best-effort: ") +
                 errorText(std::current_exception()));
    }
    co_return true;
}

// The order matters: checks that can turn the submission away come first, then the claims, then
// the inserts. Outcome false means that nothing was created; a failure during the inserts is
// rolled back and thrown to the caller.
QCoro::Task<FormSubmissionOutcome> FormLinkRepo::processSubmission(FormSubmission submission,
                                                                   std::optional<QString> chosenClientId) const {
    const std::optional<QString> user = currentUserId();
    if (!user) co_return FormSubmissionOutcome{false};
    const QString userId = *user;

    QCoro::Task<std::optional<FormLinksTableData>> readLink =
        database().dao<FormLinksDao>().getById(userId, submission.formLinkId);
    const std::optional<FormLinksTableData> link = co_await std::move(readLink);
    if (link) {
        const std::optional<Instant> expires = parseLocalDateTime(link->expiresAt);
        // Applies when the link is stored here and its expiry can be read. The moment of expiry
        // itself is still accepted.
        if (expires && Clock::now() > *expires) {
            debugLog(kTag + QStringLiteral("⚠️ Form link ") + link->id + QStringLiteral(" expired at ") +
                     link->expiresAt + QStringLiteral(", rejecting submission"));
            co_return FormSubmissionOutcome{false};
        }
    }

    QCoro::Task<std::optional<QString>> resolve = resolveBoundClientId(submission.formLinkId);
    const std::optional<QString> bound = co_await std::move(resolve);
    const QString name = submittedText(submission.clientData, "name");
    // Checked before any claim: a claimed submission with nothing to create would be hidden for good.
    if (!bound && name.trimmed().isEmpty()) {
        debugLog(kTag + QStringLiteral("submission ") + submission.id + QStringLiteral(" has no name, left pending"));
        co_return FormSubmissionOutcome{false};
    }

    // The local claim comes first, so a second run on this device stops before it reaches the
    // backend. When the backend refuses, the local claim is left standing.
    QCoro::Task<bool> local = claimSubmissionLocally(submission);
    if (!co_await std::move(local)) co_return FormSubmissionOutcome{false};
    QCoro::Task<bool> remote = claimOnBackend(submission, userId);
    if (!co_await std::move(remote)) co_return FormSubmissionOutcome{false};

    // Filled by the create methods as each insert succeeds. After a failure on the third vehicle,
    // vehicleIds holds the first two, which is just what rollBack has to delete.
    std::vector<QString> propertyIds;
    std::vector<QString> vehicleIds;
    std::optional<QString> createdClient;
    std::exception_ptr failure;
    try {
        // The client bound to the link wins over the one the user chose. An empty choice counts as
        // none and leads to a new client.
        const std::optional<QString> existing =
            bound ? bound : (chosenClientId && !chosenClientId->isEmpty() ? chosenClientId : std::nullopt);
        if (existing) {
            QCoro::Task<FormSubmissionOutcome> cascade =
                cascadeForExistingClient(submission, *existing, &propertyIds, &vehicleIds);
            co_await std::move(cascade);
        } else {
            const QString email = currentUserEmailOf(client()).value_or(QString());
            const std::optional<QString> linkCountry =
                link ? std::optional<QString>(link->phoneCountryCode) : std::nullopt;
            Json map = submittedClientMap(submission, linkCountry, email);
            QCoro::Task<QString> insert = clients_.insertClient(map);
            const QString clientId = co_await std::move(insert);
            // Set before the history entry is written, so that a failure there still removes the
            // client. It stays unset for an existing client, which a roll-back must not delete.
            createdClient = clientId;
            QCoro::Task<void> history = clients_.addHistory(clientId, QStringLiteral("created"), kSubmittedNote);
            co_await std::move(history);
            QCoro::Task<void> vehicles = createVehicles(submission, clientId, name, &vehicleIds);
            co_await std::move(vehicles);
            QCoro::Task<void> properties = createProperties(submission, clientId, name, &propertyIds);
            co_await std::move(properties);
        }
        QCoro::Task<void> remove = removeProcessedSubmission(submission, userId);
        co_await std::move(remove);
    } catch (...) {
        // A co_await is not allowed inside a catch block, so the exception is kept and the
        // roll-back runs after it.
        failure = std::current_exception();
    }
    if (failure) {
        debugLog(kTag + QStringLiteral("FormLink processSubmission error: ") + errorText(failure) +
                 QStringLiteral(" — rolling back cascade"));
        QCoro::Task<void> undo = rollBack(submission, propertyIds, vehicleIds, createdClient);
        co_await std::move(undo);
        std::rethrow_exception(failure);
    }
    // Reached only on success. After a roll-back the mark must stay, or the backend's remaining
    // claim would block the retry and later pulls would show the submission as processed.
    setClaimHeld(userId, submission.id, false);
    co_return FormSubmissionOutcome{true};
}

// Adds the submitted vehicles and properties to a client that already exists and notes it in the
// history. The client's own fields are not changed, and the new records carry its stored name
// rather than the submitted one.
QCoro::Task<FormSubmissionOutcome> FormLinkRepo::cascadeForExistingClient(FormSubmission submission, QString clientId,
                                                                          std::vector<QString>* propertyIds,
                                                                          std::vector<QString>* vehicleIds) const {
    QCoro::Task<std::optional<Client>> read = clients_.getClient(clientId);
    const std::optional<Client> stored = co_await std::move(read);
    const QString name = stored ? stored->name : QString();
    QCoro::Task<void> vehicles = createVehicles(submission, clientId, name, vehicleIds);
    co_await std::move(vehicles);
    QCoro::Task<void> properties = createProperties(submission, clientId, name, propertyIds);
    co_await std::move(properties);
    QCoro::Task<void> history = clients_.addHistory(clientId, QStringLiteral("updated"), kSubmittedNote);
    co_await std::move(history);
    co_return FormSubmissionOutcome{true};
}

// The submission is held by reference, so the caller must keep it alive until the task is done;
// the callers here await it at once. The ids of new vehicles are appended to vehicleIds in order
// of creation.
QCoro::Task<void> FormLinkRepo::createVehicles(const FormSubmission& submission, QString clientId, QString clientName,
                                               std::vector<QString>* vehicleIds) const {
    const QString email = currentUserEmailOf(client()).value_or(QString());
    const Json vehicles = submission.vehicles;
    for (const Json& v : vehicles) {
        if (!v.is_object()) continue;
        const QString make = submittedText(v, "make");
        const QString model = submittedText(v, "model");
        // One of the two is enough; an entry with neither is treated as an unfilled form row, even
        // if it has a plate or a colour.
        if (make.isEmpty() && model.isEmpty()) continue;
        Json map = Json::object();
        map["make"] = utf8(make);
        map["model"] = utf8(model);
        const std::optional<qint64> year = submittedVehicleYear(v.value("year", Json()));
        map["year"] = year ? Json(*year) : Json();
        map["license_plate"] = utf8(submittedText(v, "license_plate"));
        map["vin"] = utf8(submittedText(v, "vin"));
        map["color"] = utf8(submittedText(v, "color"));
        map["client_id"] = utf8(clientId);
        map["client_name"] = utf8(clientName);
        map["user_email"] = utf8(email);
        QCoro::Task<QString> insert = vehicles_.insertVehicle(map);
        const QString id = co_await std::move(insert);
        // Noted before the history entry, so that a vehicle whose history fails is still rolled
        // back.
        if (vehicleIds) vehicleIds->push_back(id);
        // The action comes before the id here, while the clients' and properties' addHistory take
        // the id first. Both are texts, so the compiler does not notice a swap.
        QCoro::Task<void> history = vehicles_.addHistory(QStringLiteral("created"), id, kSubmittedNote);
        co_await std::move(history);
    }
}

QCoro::Task<void> FormLinkRepo::createProperties(const FormSubmission& submission, QString clientId, QString clientName,
                                                 std::vector<QString>* propertyIds) const {
    const Json properties = submission.properties;
    for (const Json& p : properties) {
        if (!p.is_object()) continue;
        const std::optional<QString> name = submittedPropertyName(p);
        // None means neither a name nor an address. An empty name is allowed through and stored as
        // it is.
        if (!name) continue;
        Json map = Json::object();
        map["name"] = utf8(*name);
        for (const char* key : {"address", "city", "state", "zip_code"}) map[key] = utf8(submittedText(p, key));
        const QString type = submittedText(p, "property_type");
        // The fallback is a translation key and not a text to display.
        map["property_type"] = utf8(type.isEmpty() ? QStringLiteral("properties.type_residential") : type);
        map["client_id"] = utf8(clientId);
        map["client_name"] = utf8(clientName);
        const QStringList units = submittedUnits(p.value("units", Json()));
        Json unitList = Json::array();
        for (const QString& u : units) unitList.push_back(utf8(u));
        // Counts the entries that were kept, so it agrees with the list beside it: ["A", null,
        // "B"] gives 2.
        map["unit_count"] = qint64(units.size());
        map["units"] = unitList;
        QCoro::Task<QString> insert = properties_.insertProperty(map);
        const QString id = co_await std::move(insert);
        if (propertyIds) propertyIds->push_back(id);
        QCoro::Task<void> history = properties_.addHistory(id, QStringLiteral("created"), kSubmittedNote);
        co_await std::move(history);
    }
}

// Undoes a failed run as far as possible. The submission is made pending again first, then the
// records are deleted, with the client after the properties and vehicles that refer to it. Each
// step catches its own errors, so one failed deletion does not keep the others from running, and
// the original failure is the one the caller sees. The backend's claim is not released here; the
// held mark covers that.
QCoro::Task<void> FormLinkRepo::rollBack(const FormSubmission& submission, const std::vector<QString>& propertyIds,
                                         const std::vector<QString>& vehicleIds,
                                         const std::optional<QString>& clientId) const {
    try {
        QCoro::Task<void> unclaim =
            database().dao<FormSubmissionsDao>().upsert(submissionRow(submission, false, isOnline()));
        co_await std::move(unclaim);
    } catch (...) {}
    for (const QString& id : propertyIds) {
        try {
            QCoro::Task<void> remove = properties_.deleteProperty(id);
            co_await std::move(remove);
        } catch (...) {
            debugLog(kTag + QStringLiteral("orphan property cleanup failed for ") + id + QStringLiteral(": ") +
                     errorText(std::current_exception()));
        }
    }
    for (const QString& id : vehicleIds) {
        try {
            QCoro::Task<void> remove = vehicles_.deleteVehicle(id);
            co_await std::move(remove);
        } catch (...) {
            debugLog(kTag + QStringLiteral("orphan vehicle cleanup failed for ") + id + QStringLiteral(": ") +
                     errorText(std::current_exception()));
        }
    }
    if (clientId) {
        try {
            QCoro::Task<void> remove = clients_.deleteClient(*clientId);
            co_await std::move(remove);
        } catch (...) {
            debugLog(kTag + QStringLiteral("orphan client cleanup failed for ") + *clientId + QStringLiteral(": ") +
                     errorText(std::current_exception()));
        }
    }
}

// Hides the submission locally and queues its deletion for the backend. It runs inside the guarded
// part of processSubmission, so a failure here also undoes the records just created.
QCoro::Task<void> FormLinkRepo::removeProcessedSubmission(FormSubmission submission, QString userId) const {
    QCoro::Task<int> mark = database().dao<FormSubmissionsDao>().softDelete(submission.id, userId, nowUtcIso());
    co_await std::move(mark);
    QCoro::Task<void> queued = enqueueSubmissionDelete(submission.id, Json::object());
    co_await std::move(queued);
    // The push runs on its own and is not awaited: the deletion is already in the queue, so the
    // caller need not wait for the network.
    detach(syncEngine().pushPending(), nullptr, QStringLiteral("FormLinkRepo"));
}

QCoro::Task<void> FormLinkRepo::deleteLink(QString linkId) const {
    const std::optional<QString> user = currentUserId();
    if (!user) throw std::runtime_error("Not authenticated");
    const QString userId = *user;
    const QString id = linkId;
    const QString now = nowUtcIso();
    // The deletion mark and the queue entry are written in one transaction. A link cannot end up
    // hidden here without the backend being told, nor the other way round.
    QCoro::Task<void> tx = database().transaction([userId, id, now](Transaction& t) {
        return [](Transaction& t, QString userId, QString id, QString now) -> QCoro::Task<void> {
            QCoro::Task<int> mark = FormLinksDao(t.database(), &t).softDelete(id, userId, now);
            co_await std::move(mark);
            QCoro::Task<void> queued = enqueueLinkDelete(t, id, Json::object(), userId);
            co_await std::move(queued);
        }(t, userId, id, now);
    });
    co_await std::move(tx);
    // Started after the transaction has finished, so the push finds the new queue entry.
    detach(syncEngine().pushPending(), nullptr, QStringLiteral("FormLinkRepo"));
}

// Writes through the caller's transaction and takes the user as a parameter. It is called from a
// lambda without this, so it cannot use members.
QCoro::Task<void> FormLinkRepo::enqueueLinkDelete(Transaction& t, QString id, Json payload, QString userId) {
    QCoro::Task<void> queued = OfflineQueue::enqueueIn(t, QStringLiteral("DELETE"), std::move(payload), id,
                                                       QStringLiteral("form_links"), userId);
    co_await std::move(queued);
}

QCoro::Task<void> FormLinkRepo::enqueueSubmissionDelete(QString id, Json payload) const {
    const std::optional<QString> user = currentUserId();
    // Queued under nobody it could never be sent: it would sit in the queue for good.
    if (!user || user->isEmpty()) co_return;
    QCoro::Task<void> queued = offlineQueue().enqueue(QStringLiteral("DELETE"), std::move(payload), id,
                                                      QStringLiteral("form_submissions"), *user, false);
    co_await std::move(queued);
}

}  // namespace qw
