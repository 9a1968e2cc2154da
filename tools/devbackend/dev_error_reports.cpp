/*
 * Takes batches of error events from signed-in users, stores the new ones and keeps a summary row
 * per fingerprint. reportAppErrors first validates the whole batch with checkEvent, then reads the
 * stored ids once, and then writes event by event: the event row first, its group after it. The
 * later steps rely on the validation, for example when they dereference a parsed time without a
 * test. Both tables are reached under the service role, whoever the caller is.
 */
#include "dev_error_reports.h"

#include "dev_backend.h"

#include <QRegularExpression>
#include <QSet>
#include <algorithm>

namespace qw::dev {

// Named, not anonymous: the sanitizer build compiles this library as one unit.
namespace error_reports_detail {

// Both tables are registered as serviceOnly, so the procedure reads and writes them under this
// role and records the real caller in user_id.
const Caller kService{QStringLiteral("service_role"), {}};

Condition columnIs(const QString& column, const QString& value) {
    Condition c;
    c.column = column;
    c.op = QStringLiteral("eq");
    c.value = value;
    return c;
}

// Throws in each case, so checkEvent can go on as if the test had passed. The index counts from 0:
// a bad kind in the third event reads "invalid event at index 2: kind".
[[noreturn]] void refuse(std::size_t index, const QString& what, const char* code = "22023") {
    throw RestFailure(400, QString::fromLatin1(code),
                      QStringLiteral("invalid event at index %1: %2").arg(index).arg(what));
}

// A missing key, a null and a value of another type all give an empty string, which the checks of
// required fields then refuse.
QString textOf(const Json& event, const char* key) {
    const auto it = event.find(key);
    return it != event.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// Checks one event before anything is stored, so a batch is taken whole or not at all.
void checkEvent(const Json& e, std::size_t i) {
    // Static, so the pattern is built once and not for each event. Upper-case digits do not match,
    // which keeps one fingerprint from being stored in two spellings.
    static const QRegularExpression hex32(QStringLiteral("^[0-9a-f]{32}$"));
    if (!e.is_object()) refuse(i, QStringLiteral("not an object"));
    if (!hex32.match(textOf(e, "fingerprint")).hasMatch()) refuse(i, QStringLiteral("fingerprint"));
    if (!hex32.match(textOf(e, "event_id")).hasMatch()) refuse(i, QStringLiteral("event_id"));
    if (textOf(e, "kind").isEmpty()) refuse(i, QStringLiteral("kind"));
    // reportAppErrors dereferences the parsed time without testing it, so an unreadable one has to
    // be stopped here.
    if (!parseInstantMicros(textOf(e, "occurred_at"))) refuse(i, QStringLiteral("occurred_at"), "22007");
    // Absent and null both pass; the predicate sees a value only when there is one. A wrong type
    // is refused under the name of its key.
    auto optional = [&](const char* key, auto&& ok) {
        const auto it = e.find(key);
        if (it != e.end() && !it->is_null() && !ok(*it)) refuse(i, QString::fromLatin1(key), "22P02");
    };
    optional("screens", [](const Json& v) { return v.is_array(); });
    optional("details", [](const Json& v) { return v.is_object(); });
    optional("uptime_seconds", [](const Json& v) { return v.is_number_integer(); });
    optional("build_number", [](const Json& v) { return v.is_number_integer(); });
    for (const char* key : {"error_type", "message", "top_frame", "stack", "platform", "os_version", "device_model",
                            "build_mode", "app_version"})
        optional(key, [](const Json& v) { return v.is_string(); });
}

// Treats an explicit null like a missing key, so a column gets the same fallback either way.
Json valueOr(const Json& e, const char* key, Json fallback) {
    const auto it = e.find(key);
    return it == e.end() || it->is_null() ? fallback : *it;
}

Json reportAppErrors(DevBackend& backend, const Caller& caller, const Json& params) {
    if (!caller.isUser())
        throw RestFailure(401, QStringLiteral("42501"),
                          QStringLiteral("permission denied for function report_app_errors"));
    const auto eventsIt = params.find("p_events");
    if (eventsIt == params.end() || !eventsIt->is_array())
        throw RestFailure(400, QStringLiteral("22023"), QStringLiteral("p_events must be an array"));
    const Json& events = *eventsIt;
    // 100 events pass and 101 are refused, before the loop below looks at one of them.
    if (events.size() > 100) throw RestFailure(400, QStringLiteral("22023"), QStringLiteral("too many events"));
    // This loop has to finish before the first insert; merged with the storing loop, a bad last
    // event would leave the earlier ones stored.
    for (std::size_t i = 0; i < events.size(); ++i) checkEvent(events[i], i);

    DevRestStore& store = backend.store();
    // New ids continue after the highest stored one: with 3 and 7 in the table the next event gets
    // 8, and in an empty table the first gets 1.
    qint64 lastId = 0;
    QSet<QString> known;
    for (const Json& row : store.select(QStringLiteral("app_error_events"), kService)) {
        lastId = std::max<qint64>(lastId, row.value("id", qint64(0)));
        known.insert(QString::fromStdString(row.value("event_id", std::string())));
    }
    // Taken once, so the events of one batch share the same received_at.
    const QString received = formatInstantMicros(backend.nowMicros());
    for (const Json& e : events) {
        const QString eventId = textOf(e, "event_id");
        // A batch sent again after a lost answer counts once.
        if (known.contains(eventId)) continue;
        // Added at once, so a second copy inside the same batch is skipped as well. A skipped
        // event does not raise the group's event_count either.
        known.insert(eventId);
        const QString fingerprint = textOf(e, "fingerprint");
        // Parsed and formatted again so that stored times share one form, whatever notation the
        // client sent.
        const QString occurredAt = formatInstantMicros(*parseInstantMicros(textOf(e, "occurred_at")));
        Json row = Json::object();
        row["id"] = ++lastId;
        row["user_id"] = caller.userId.toStdString();
        for (const char* key : {"fingerprint", "kind", "error_type", "message", "top_frame", "stack", "platform",
                                "os_version", "device_model", "build_mode", "app_version", "build_number"})
            row[key] = valueOr(e, key, Json());
        row["screens"] = valueOr(e, "screens", Json::array());
        row["details"] = valueOr(e, "details", Json::object());
        row["uptime_seconds"] = valueOr(e, "uptime_seconds", Json());
        row["occurred_at"] = occurredAt.toStdString();
        row["event_id"] = eventId.toStdString();
        row["received_at"] = received.toStdString();
        store.insert(QStringLiteral("app_error_events"), kService, Json::array({row}));

        const Json platform = valueOr(e, "platform", Json());
        const Json version = valueOr(e, "app_version", Json());
        const Json build = valueOr(e, "build_number", Json());
        // Read anew for each event, because an earlier one of this batch may have created or
        // changed the group. Two events with a new fingerprint give one insert and then one update
        // to event_count 2.
        const auto groups = store.select(QStringLiteral("app_error_groups"), kService,
                                         {columnIs(QStringLiteral("fingerprint"), fingerprint)});
        if (groups.empty()) {
            Json group = Json::object();
            group["fingerprint"] = fingerprint.toStdString();
            // Missing texts become empty strings in the group, while the event row above keeps
            // them as null.
            for (const char* key : {"kind", "error_type", "message", "top_frame"})
                group[key] = valueOr(e, key, Json(""));
            group["platforms"] = platform.is_string() ? Json::array({platform}) : Json::array();
            group["first_version"] = version;
            group["last_version"] = version;
            group["last_build"] = build;
            group["event_count"] = 1;
            group["first_seen"] = occurredAt.toStdString();
            group["last_seen"] = occurredAt.toStdString();
            group["status"] = "open";
            group["resolved_build"] = nullptr;
            group["resolved_at"] = nullptr;
            store.insert(QStringLiteral("app_error_groups"), kService, Json::array({group}));
            continue;
        }
        const Json& g = groups.front();
        Json patch = Json::object();
        patch["event_count"] = g.value("event_count", qint64(0)) + 1;
        const QString firstSeen = QString::fromStdString(g.value("first_seen", std::string()));
        const QString lastSeen = QString::fromStdString(g.value("last_seen", std::string()));
        const qint64 at = *parseInstantMicros(occurredAt);
        // Events may arrive out of order. With first_seen 10:00 and last_seen 12:00, one from
        // 11:00 is counted but moves neither bound, and one from 09:00 moves only first_seen. A
        // stored time that can't be read is replaced.
        if (!parseInstantMicros(firstSeen) || at < *parseInstantMicros(firstSeen))
            patch["first_seen"] = occurredAt.toStdString();
        // An equal time counts as newer, so of two events at the same instant the one handled
        // later sets version and build. An event without them leaves the known values in place.
        if (!parseInstantMicros(lastSeen) || at >= *parseInstantMicros(lastSeen)) {
            patch["last_seen"] = occurredAt.toStdString();
            if (!version.is_null()) patch["last_version"] = version;
            if (!build.is_null()) patch["last_build"] = build;
        }
        Json platforms = g.value("platforms", Json::array());
        if (platform.is_string() && std::find(platforms.begin(), platforms.end(), platform) == platforms.end())
            platforms.push_back(platform);
        patch["platforms"] = platforms;
        // A resolved group opens again when the error comes back in a later build.
        const Json resolvedBuild = g.value("resolved_build", Json());
        // Resolved in build 40, a group stays resolved for events of build 40 or without a build
        // and opens at build 41. If no build was noted on resolving, the next event opens it.
        // resolved_build and resolved_at are not part of the patch.
        if (g.value("status", std::string()) == "resolved" &&
            (!resolvedBuild.is_number_integer() ||
             (build.is_number_integer() && build.get<qint64>() > resolvedBuild.get<qint64>())))
            patch["status"] = "open";
        store.update(QStringLiteral("app_error_groups"), kService,
                     {columnIs(QStringLiteral("fingerprint"), fingerprint)}, patch);
    }
    return nullptr;
}

}  // namespace error_reports_detail

void registerErrorReportProcedures(DevBackend& backend) {
    TableSpec events;
    events.name = QStringLiteral("app_error_events");
    events.serviceOnly = true;
    // Only report_app_errors writes reports; administrators review, change and remove them.
    events.adminAccess = TableSpec::AdminAccess::all;
    events.stampUpdatedAt = false;
    backend.registerTable(events);
    TableSpec groups;
    groups.name = QStringLiteral("app_error_groups");
    // The fingerprint is the key because reportAppErrors looks groups up by it and expects at most
    // one row.
    groups.primaryKey = {QStringLiteral("fingerprint")};
    // A group gathers events of several users and its rows carry no user_id, so there is no owner
    // to name.
    groups.ownerColumn.clear();
    groups.serviceOnly = true;
    groups.adminAccess = TableSpec::AdminAccess::all;
    backend.registerTable(groups);
    // The handler keeps a reference to backend, which must stay at its address for as long as the
    // procedure can be called.
    backend.registerRpc(QStringLiteral("report_app_errors"), [&backend](RpcContext& ctx, const Json& params) -> Json {
        return error_reports_detail::reportAppErrors(backend, ctx.caller, params);
    });
}

}  // namespace qw::dev
