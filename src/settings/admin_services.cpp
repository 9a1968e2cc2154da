/*
 * Reads error reports, feedback and suggestions from the backend into typed items, and writes
 * status changes, replies and deletions back. Each table method builds a request that owns copies
 * of its arguments, passes it to call() and awaits the answer; the list methods then map the rows
 * through the helpers at the top. Feedback needs a second request to join sender profiles, and
 * suggestions a third for record labels. Exceptions from table requests are not caught here and
 * reach the awaiting caller, whereas a failed label lookup is logged and the list goes on without
 * labels.
 */
#include "settings/admin_services.h"

#include "backend/backend_client.h"
#include "backend/supabase_call.h"
#include "core/log.h"

#include <QSet>
#include <cmath>
#include <stdexcept>

namespace qw {

namespace {

// A value's text form: a text as it stands, anything else as JSON ("null" when absent).
QString valueText(const Json& v) {
    if (v.is_string()) return QString::fromStdString(v.get<std::string>());
    return QString::fromStdString(v.dump());
}

// Gives a reference into row, or to one static null when row is no object or lacks the key.
// Callers can therefore test is_null() for missing and null alike, but row must outlive the
// reference.
const Json& member(const Json& row, const char* key) {
    static const Json none;
    if (!row.is_object()) return none;
    const auto it = row.find(key);
    return it == row.end() ? none : *it;
}

// The fallback replaces only a missing or null value; an empty text in the row is kept as empty.
QString textOr(const Json& row, const char* key, const QString& fallback = {}) {
    const Json& v = member(row, key);
    return v.is_null() ? fallback : valueText(v);
}

// Unlike textOr, this keeps "no value" apart from an empty text, which comes back as a set
// optional.
std::optional<QString> optionalText(const Json& row, const char* key) {
    const Json& v = member(row, key);
    if (v.is_null()) return std::nullopt;
    return valueText(v);
}

// Fractions are cut toward zero, so 12.9 gives 12 and -1.5 gives -1. A number stored as text, such
// as "12", is not parsed and counts as absent.
std::optional<qint64> truncatedNumber(const Json& row, const char* key) {
    const Json& v = member(row, key);
    if (v.is_number_integer()) return v.get<qint64>();
    if (v.is_number_float() && std::isfinite(v.get<double>())) return qint64(std::trunc(v.get<double>()));
    return std::nullopt;
}

// A missing field, a value that is no text and a text that does not parse all give nullopt, so a
// bad time leaves one field unset instead of failing the row.
std::optional<Instant> localTime(const Json& row, const char* key) {
    const Json& v = member(row, key);
    if (!v.is_string()) return std::nullopt;
    const auto at = parseUtcDateTime(QString::fromStdString(v.get<std::string>()));
    if (!at) return std::nullopt;
    return at->toLocal();
}

// Anything but an array gives an empty list. Items go through valueText, so a null item becomes
// the text "null" and keeps its place.
QStringList textList(const Json& row, const char* key) {
    QStringList out;
    const Json& v = member(row, key);
    if (v.is_array())
        for (const Json& item : v) out << valueText(item);
    return out;
}

// An answer that is not an array, such as null or a single object, counts as no rows. The result
// is a value, so a range-for over it keeps it alive for the whole loop.
Json rowsOf(const Json& answer) { return answer.is_array() ? answer : Json::array(); }

// Copies the rows into a vector for callers that walk them twice, once to collect ids and once to
// build the items after further awaits.
std::vector<Json> eachRow(const Json& answer) {
    std::vector<Json> out;
    for (const Json& r : rowsOf(answer)) out.push_back(r);
    return out;
}

// Runs a table request through supabaseCall. The request is a named value: GCC 12 miscompiles
// temporaries (lambdas, literals) inside a co_await expression.
using Request = std::function<QCoro::Task<Json>()>;
// The request is taken by value and moved on, so the coroutine owns it and the caller's variable
// may go away while the call is suspended.
QCoro::Task<Json> call(Request request) {
    auto task = supabaseCall<Json>(std::move(request));
    co_return co_await std::move(task);
}

}  // namespace

// ---- error groups ----

AdminErrorGroup AdminErrorGroup::fromJson(const Json& row) {
    AdminErrorGroup g;
    // Read with valueText, not textOr, so a row without a fingerprint gets the text "null" rather
    // than an empty one.
    g.fingerprint = valueText(member(row, "fingerprint"));
    g.kind = textOr(row, "kind");
    g.errorType = textOr(row, "error_type");
    g.message = textOr(row, "message");
    g.topFrame = textOr(row, "top_frame");
    g.platforms = textList(row, "platforms");
    g.firstVersion = optionalText(row, "first_version");
    g.lastVersion = optionalText(row, "last_version");
    g.lastBuild = truncatedNumber(row, "last_build");
    // An absent or non-numeric count becomes 0, while lastBuild above stays unset in the same
    // case, since setStatus must tell whether a build is known.
    g.eventCount = truncatedNumber(row, "event_count").value_or(0);
    g.firstSeen = localTime(row, "first_seen");
    g.lastSeen = localTime(row, "last_seen");
    g.status = textOr(row, "status", QStringLiteral("open"));
    return g;
}

AdminErrorEvent AdminErrorEvent::fromJson(const Json& row) {
    // Both checks run before any field is filled and neither value is stored in the event. A throw
    // here leaves listEvents too, so one malformed row fails the whole list.
    if (!member(row, "id").is_number()) throw std::invalid_argument("app_error_events: id is not a number");
    const Json& uptime = member(row, "uptime_seconds");
    if (!uptime.is_null() && !uptime.is_number())
        throw std::invalid_argument("app_error_events: uptime_seconds is not a number");
    AdminErrorEvent e;
    e.message = textOr(row, "message");
    e.stack = textOr(row, "stack");
    e.platform = textOr(row, "platform");
    e.osVersion = optionalText(row, "os_version");
    e.appVersion = optionalText(row, "app_version");
    e.buildNumber = truncatedNumber(row, "build_number");
    e.buildMode = optionalText(row, "build_mode");
    e.deviceModel = optionalText(row, "device_model");
    e.screens = textList(row, "screens");
    // Details of any other type, such as a text or an array, are dropped and the member keeps its
    // default.
    if (member(row, "details").is_object()) e.details = member(row, "details");
    e.occurredAt = localTime(row, "occurred_at");
    return e;
}

AdminErrorService::AdminErrorService(BackendClient* client) : client_(client) {}

AdminErrorService& AdminErrorService::instance() {
    // Built on first use and shared from then on; C++ makes the initialisation of a function-local
    // static thread-safe.
    static AdminErrorService service;
    return service;
}

// A client given to the constructor wins. Otherwise the shared one is looked up on every call, so
// the service never stores it.
BackendClient* AdminErrorService::client() const { return client_ ? client_ : BackendClient::instance(); }

QCoro::Task<std::vector<AdminErrorGroup>> AdminErrorService::listGroups(QString status) {
    BackendClient* c = client();
    // Captures by copy, so the request does not refer to locals of this coroutine. The client is
    // captured as a plain pointer and must stay alive until the request has run.
    Request request1 = [c, status] {
        return c->from(QStringLiteral("app_error_groups"))
            .select()
            .eq(QStringLiteral("status"), status.toStdString())
            .order(QStringLiteral("last_seen"), false)
            .limit(kMaxGroups)
            .execute();
    };
    auto answer1 = call(std::move(request1));
    const Json rows = co_await std::move(answer1);
    std::vector<AdminErrorGroup> out;
    // Groups have no required fields: fromJson fills in defaults, so an incomplete row still
    // appears in the list.
    for (const Json& r : rowsOf(rows)) out.push_back(AdminErrorGroup::fromJson(r));
    co_return out;
}

// The arguments are values because a coroutine may suspend; references to a caller's temporaries
// could dangle by the time it resumes.
QCoro::Task<void> AdminErrorService::setStatus(AdminErrorGroup group, QString status) {
    const bool resolved = status == QLatin1String("resolved");
    // Both resolution fields start as null so that leaving "resolved" clears them in the table.
    // With last build 120, "resolved" writes 120 and the current time, while "open" writes null
    // for both.
    Json patch{{"status", status.toStdString()}, {"resolved_build", nullptr}, {"resolved_at", nullptr}};
    if (resolved) {
        // Without a known last build the group is still resolved, with its time set and
        // resolved_build left null.
        if (group.lastBuild) patch["resolved_build"] = *group.lastBuild;
        patch["resolved_at"] = nowUtcIso().toStdString();
    }
    BackendClient* c = client();
    const QString fingerprint = group.fingerprint;
    Request request2 = [c, fingerprint, patch] {
        return c->from(QStringLiteral("app_error_groups"))
            .update(patch)
            .eq(QStringLiteral("fingerprint"), fingerprint.toStdString())
            .execute();
    };
    auto answer2 = call(std::move(request2));
    co_await std::move(answer2);
}

QCoro::Task<void> AdminErrorService::deleteGroup(QString fingerprint) {
    BackendClient* c = client();
    Request request3 = [c, fingerprint] {
        return c->from(QStringLiteral("app_error_groups"))
            .remove()
            .eq(QStringLiteral("fingerprint"), fingerprint.toStdString())
            .execute();
    };
    auto answer3 = call(std::move(request3));
    co_await std::move(answer3);
}

QCoro::Task<std::vector<AdminErrorEvent>> AdminErrorService::listEvents(QString fingerprint) {
    BackendClient* c = client();
    Request request4 = [c, fingerprint] {
        return c->from(QStringLiteral("app_error_events"))
            .select()
            .eq(QStringLiteral("fingerprint"), fingerprint.toStdString())
            .order(QStringLiteral("id"), false)
            .limit(kMaxEvents)
            .execute();
    };
    auto answer4 = call(std::move(request4));
    const Json rows = co_await std::move(answer4);
    std::vector<AdminErrorEvent> out;
    // Each row is validated by fromJson, which may throw; the events collected so far are then
    // discarded with this coroutine.
    for (const Json& r : rowsOf(rows)) out.push_back(AdminErrorEvent::fromJson(r));
    co_return out;
}

// ---- feedback and suggestions ----

std::optional<QString> recordLabelOf(const Json& row) {
    QString years;
    const Json& from = member(row, "year_from");
    const Json& to = member(row, "year_to");
    if (!from.is_null()) {
        years = valueText(from);
        // Equal bounds collapse to one year, so 2012 and 2012 read "2012"; a missing end year also
        // leaves just the start.
        if (!to.is_null() && to != from) years += QStringLiteral("–") + valueText(to);
    }
    QStringList parts;
    for (const QString& p : {textOr(row, "make"), textOr(row, "model"), years, textOr(row, "key_name")})
        if (!p.isEmpty()) parts << p;
    if (parts.isEmpty()) return std::nullopt;
    return parts.join(QStringLiteral(" · "));
}

AdminFeedbackService::AdminFeedbackService(BackendClient* client) : client_(client) {}

AdminFeedbackService& AdminFeedbackService::instance() {
    static AdminFeedbackService service;
    return service;
}

BackendClient* AdminFeedbackService::client() const { return client_ ? client_ : BackendClient::instance(); }

QCoro::Task<QHash<QString, Json>> AdminFeedbackService::fetchProfiles(QStringList userIds) {
    QHash<QString, Json> out;
    // With no ids there is nothing to look up, so the request is skipped.
    if (userIds.isEmpty()) co_return out;
    std::vector<Json> ids;
    for (const QString& id : userIds) ids.push_back(id.toStdString());
    BackendClient* c = client();
    Request request5 = [c, ids] {
        return c->from(QStringLiteral("profiles"))
            .select(QStringLiteral("id, full_name, email"))
            .in(QStringLiteral("id"), ids)
            .execute();
    };
    auto answer5 = call(std::move(request5));
    const Json rows = co_await std::move(answer5);
    // Keyed by the same text form that the callers use for user_id, so the later lookup agrees
    // even if ids arrive as numbers. A row with a repeated id replaces the earlier one.
    for (const Json& r : rowsOf(rows)) out.insert(valueText(member(r, "id")), r);
    co_return out;
}

QCoro::Task<std::vector<AdminFeedbackItem>> AdminFeedbackService::listFeedback() {
    BackendClient* c = client();
    Request request6 = [c] {
        return c->from(QStringLiteral("feedback")).select().order(QStringLiteral("created_at"), false).execute();
    };
    auto answer6 = call(std::move(request6));
    const Json raw = co_await std::move(answer6);
    const std::vector<Json> rows = eachRow(raw);
    QStringList senders;
    for (const Json& r : rows) {
        const QString id = valueText(member(r, "user_id"));
        // Each sender is asked for once, however many messages they wrote, in order of first
        // appearance.
        if (!senders.contains(id)) senders << id;
    }
    const QHash<QString, Json> profiles = co_await fetchProfiles(senders);
    std::vector<AdminFeedbackItem> out;
    for (const Json& r : rows) {
        AdminFeedbackItem item;
        item.id = valueText(member(r, "id"));
        item.message = textOr(r, "message");
        item.createdAt = localTime(r, "created_at");
        item.senderId = valueText(member(r, "user_id"));
        // A sender without a profile gets an empty object, from which the optionalText calls below
        // read nothing and leave the name unset.
        const Json profile = profiles.value(item.senderId, Json::object());
        item.email = optionalText(r, "user_email");
        // The address stored with the message takes precedence; the profile's is used only when
        // that one is missing or null. An empty text in the row counts as present.
        if (!item.email) item.email = optionalText(profile, "email");
        item.name = optionalText(profile, "full_name");
        item.reply = optionalText(r, "reply");
        item.repliedAt = localTime(r, "replied_at");
        out.push_back(std::move(item));
    }
    co_return out;
}

QCoro::Task<void> AdminFeedbackService::reply(QString id, QString text) {
    const QString trimmed = text.trimmed();
    // Whitespace alone is refused before any request is built. As this is a coroutine, the
    // exception reaches the caller when the task is awaited.
    if (trimmed.isEmpty()) throw std::invalid_argument("Yanıt boş olamaz");
    // Text, time and status go out in a single update, so a row is not marked as replied by one
    // request and given its text by another.
    const Json patch{
        {"reply", trimmed.toStdString()}, {"replied_at", nowUtcIso().toStdString()}, {"status", "replied"}};
    BackendClient* c = client();
    Request request7 = [c, id, patch] {
        return c->from(QStringLiteral("feedback")).update(patch).eq(QStringLiteral("id"), id.toStdString()).execute();
    };
    auto answer7 = call(std::move(request7));
    co_await std::move(answer7);
}

QCoro::Task<void> AdminFeedbackService::deleteFeedback(QString id) {
    BackendClient* c = client();
    Request request8 = [c, id] {
        return c->from(QStringLiteral("feedback")).remove().eq(QStringLiteral("id"), id.toStdString()).execute();
    };
    auto answer8 = call(std::move(request8));
    co_await std::move(answer8);
}

QCoro::Task<std::vector<AdminSuggestion>> AdminFeedbackService::listPendingSuggestions() {
    BackendClient* c = client();
    Request request9 = [c] {
        return c->from(QStringLiteral("vehicle_key_suggestions"))
            .select()
            .eq(QStringLiteral("status"), "pending")
            .order(QStringLiteral("created_at"), false)
            .execute();
    };
    auto answer9 = call(std::move(request9));
    const Json raw = co_await std::move(answer9);
    const std::vector<Json> rows = eachRow(raw);
    QStringList senders, records;
    for (const Json& r : rows) {
        const QString sender = valueText(member(r, "user_id"));
        if (!senders.contains(sender)) senders << sender;
        const QString record = valueText(member(r, "record_id"));
        // Ids beginning with "__" are left out of the label lookup, so their suggestions stay in
        // the list without a recordLabel.
        if (!record.startsWith(QLatin1String("__")) && !records.contains(record)) records << record;
    }
    const QHash<QString, Json> profiles = co_await fetchProfiles(senders);
    const QHash<QString, QString> labels = co_await fetchRecordLabels(records);
    std::vector<AdminSuggestion> out;
    for (const Json& r : rows) {
        AdminSuggestion s;
        s.id = valueText(member(r, "id"));
        s.fieldPath = valueText(member(r, "field_path"));
        s.action = valueText(member(r, "action"));
        // Both values stay as JSON because a suggestion may concern fields of different types; a
        // missing one becomes JSON null.
        s.oldValue = member(r, "old_value");
        s.suggestedValue = member(r, "suggested_value");
        s.note = optionalText(r, "note");
        s.appLocale = optionalText(r, "app_locale");
        s.createdAt = localTime(r, "created_at");
        s.senderId = valueText(member(r, "user_id"));
        const Json profile = profiles.value(s.senderId, Json::object());
        s.email = optionalText(profile, "email");
        s.name = optionalText(profile, "full_name");
        const QString record = valueText(member(r, "record_id"));
        // The contains test leaves recordLabel unset for an unlabelled record; value() alone would
        // set it to an empty text.
        if (labels.contains(record)) s.recordLabel = labels.value(record);
        out.push_back(std::move(s));
    }
    co_return out;
}

// Writes the given status unchecked. The pending list filters on "pending", so a suggestion given
// another status is no longer in the next listing.
QCoro::Task<void> AdminFeedbackService::setSuggestionStatus(QString id, QString status) {
    BackendClient* c = client();
    Request request10 = [c, id, status] {
        return c->from(QStringLiteral("vehicle_key_suggestions"))
            .update(Json{{"status", status.toStdString()}})
            .eq(QStringLiteral("id"), id.toStdString())
            .execute();
    };
    auto answer10 = call(std::move(request10));
    co_await std::move(answer10);
}

QCoro::Task<void> AdminFeedbackService::approveSuggestion(QString id) {
    // A named local keeps the literal out of the co_await expression below, as the note on Request
    // asks.
    const QString status = QStringLiteral("approved");
    co_await setSuggestionStatus(std::move(id), status);
}

QCoro::Task<void> AdminFeedbackService::rejectSuggestion(QString id) {
    const QString status = QStringLiteral("rejected");
    co_await setSuggestionStatus(std::move(id), status);
}

QCoro::Task<void> AdminFeedbackService::deleteSuggestion(QString id) {
    BackendClient* c = client();
    Request request11 = [c, id] {
        return c->from(QStringLiteral("vehicle_key_suggestions"))
            .remove()
            .eq(QStringLiteral("id"), id.toStdString())
            .execute();
    };
    auto answer11 = call(std::move(request11));
    co_await std::move(answer11);
}

// Maps record ids to display labels through a backend function instead of a table request. Labels
// are optional: on a refusal, an unreadable answer or a standard exception the caller gets
// whatever was collected, possibly nothing.
QCoro::Task<QHash<QString, QString>> AdminFeedbackService::fetchRecordLabels(QStringList recordIds) {
    QHash<QString, QString> out;
    if (recordIds.isEmpty()) co_return out;
    Json ids = Json::array();
    for (const QString& id : recordIds) ids.push_back(id.toStdString());
    try {
        // A refused or failed call only leaves the labels out.
        // Built before the await: GCC 12 miscompiles literals inside a co_await expression.
        const QString function = QStringLiteral("vehicle-keys");
        Json body = Json::object();
        body["op"] = "labels";
        body["ids"] = ids;
        auto asking = client()->invokeFunctionResult(function, std::move(body));
        const HttpResult reply = co_await std::move(asking);
        // Only a plain 200 carries the labels.
        if (reply.status != 200) co_return out;
        // Parsing with exceptions off turns malformed JSON into a discarded value. That is no
        // object, so member() gives null and no rows are read.
        const Json answer =
            Json::parse(reply.body.constData(), reply.body.constData() + reply.body.size(), nullptr, false);
        const Json& rows = member(answer, "rows");
        if (rows.is_array())
            for (const Json& r : rows)
                if (const auto label = recordLabelOf(r)) out.insert(valueText(member(r, "id")), *label);
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("[AdminFeedback] labels failed: ") + QString::fromUtf8(e.what()));
    }
    co_return out;
}

}  // namespace qw
