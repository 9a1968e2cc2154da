/*
 * Sets up the tables behind shop displays and two procedures a signed-in user can call: one
 * numbers slides in a given order, the other turns a waiting pairing code into a display row. A
 * code enters through registerTvPairingCode and is read and deleted under the service identity,
 * while slides and displays are written under the caller's identity. Both ends of pairing
 * normalise the code the same way, because the claim finds it by exact equality.
 */
#include "dev_tv.h"

#include "dev_backend.h"

#include <QRegularExpression>
#include <QUuid>

namespace qw::dev {

namespace {

const Caller kService{QStringLiteral("service_role"), QString()};
const QString kCodes = QStringLiteral("tv_pairing_codes");
const QString kInvalidCode = QStringLiteral("Invalid or expired pairing code");

Condition equals(const char* column, const QString& value) {
    Condition c;
    c.column = QString::fromLatin1(column);
    c.op = QStringLiteral("eq");
    c.value = value;
    return c;
}

// Gives an empty string for a missing key, a non-text value or a non-object, so callers treat all
// of these like empty input.
QString textAt(const Json& row, const char* key) {
    if (!row.is_object() || !row.contains(key) || !row[key].is_string()) return {};
    return QString::fromStdString(row[key].get<std::string>());
}

void requireUser(const Caller& caller, const char* function) {
    if (!caller.isUser())
        throw RestFailure(401, QStringLiteral("42501"),
                          QStringLiteral("permission denied for function ") + QString::fromLatin1(function));
}

// The codes a TV shows: six letters or digits. Anything else never names a waiting TV.
bool wellFormedCode(const QString& code) {
    // Only upper case matches, so input must be upper-cased first. Four to eight characters pass;
    // an empty code fails.
    static const QRegularExpression shape(QStringLiteral("^[A-Z0-9]{4,8}$"));
    return shape.match(code).hasMatch();
}

void registerOwned(DevBackend& backend, const char* name) {
    TableSpec s;
    s.name = QString::fromLatin1(name);
    backend.registerTable(s);
}

}  // namespace

void registerTvTables(DevBackend& backend) {
    registerOwned(backend, "tv_displays");
    registerOwned(backend, "tv_slides");
    registerOwned(backend, "tv_slide_templates");
    TableSpec status;
    status.name = QStringLiteral("shop_status");
    status.uniques.append(UniqueSpec{QStringLiteral("shop_status_user_id_key"), {QStringLiteral("user_id")}});
    backend.registerTable(status);
    TableSpec codes;
    codes.name = kCodes;
    // The code itself is the key, so one code has at most one waiting row.
    codes.primaryKey = {QStringLiteral("code")};
    // No owner column value: realtime never shows a waiting code to a user.
    codes.serviceOnly = true;
    backend.registerTable(codes);

    backend.registerRpc(QStringLiteral("reorder_tv_slides"), [](RpcContext& ctx, const Json& params) -> Json {
        requireUser(ctx.caller, "reorder_tv_slides");
        const auto ids = params.find("p_slide_ids");
        if (ids == params.end() || !ids->is_array())
            throw RestFailure(400, QStringLiteral("22023"), QStringLiteral("p_slide_ids must be an array"));
        // Positions count from 0 and advance for ids that match no row too: with [a, x, b] and x
        // belonging to someone else, a gets 0 and b gets 2.
        qint64 order = 0;
        for (const Json& id : *ids) {
            if (!id.is_string())
                throw RestFailure(400, QStringLiteral("22P02"), QStringLiteral("p_slide_ids holds a non-text id"));
            // The caller's own slides only: another user's id matches nothing.
            ctx.backend.store().update(QStringLiteral("tv_slides"), ctx.caller,
                                       {equals("id", QString::fromStdString(id.get<std::string>()))},
                                       Json{{"sort_order", order++}});
        }
        return nullptr;
    });

    backend.registerRpc(QStringLiteral("tv_claim_pairing_code"), [](RpcContext& ctx, const Json& params) -> Json {
        requireUser(ctx.caller, "tv_claim_pairing_code");
        // Accepts what a person types: " ab12cd " becomes "AB12CD", the form in which codes are
        // stored.
        const QString code = textAt(params, "p_code").trimmed().toUpper();
        QString name = textAt(params, "p_display_name").trimmed();
        if (name.size() > 120) name.truncate(120);
        if (!wellFormedCode(code)) throw RestFailure(400, QStringLiteral("P0001"), kInvalidCode);
        // Read as the service because the code table is closed to users. Malformed, unknown and
        // expired codes all give the same error, so the reply doesn't tell them apart.
        const auto found = ctx.backend.store().select(kCodes, kService, {equals("code", code)});
        if (found.empty()) throw RestFailure(400, QStringLiteral("P0001"), kInvalidCode);
        // A missing or unreadable expiry counts as expired, and so does one equal to the current
        // time.
        const std::optional<qint64> expires = parseInstantMicros(textAt(found.front(), "expires_at"));
        // A refusal changes nothing, so an expired code stays (it can never pair); a valid one
        // is claimed once.
        if (!expires || *expires <= ctx.backend.nowMicros())
            throw RestFailure(400, QStringLiteral("P0001"), kInvalidCode);
        // Deleting the code is what makes it single-use: a later claim finds no row and is
        // refused.
        ctx.backend.store().remove(kCodes, kService, {equals("code", code)});
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        Json row{{"id", id.toStdString()},     {"user_id", ctx.caller.userId.toStdString()},
                 {"code", code.toStdString()}, {"name", name.toStdString()},
                 {"language", "en"},           {"is_active", true},
                 {"theme", Json::object()}};
        ctx.backend.store().insert(QStringLiteral("tv_displays"), ctx.caller, Json::array({row}));
        return id.toStdString();
    });
}

void registerTvPairingCode(DevBackend& backend, const QString& code, qint64 expiresAtMicros) {
    // Must stay the same trim and upper-casing as in the claim, or the stored code would never be
    // found.
    Json row{{"code", code.trimmed().toUpper().toStdString()},
             {"expires_at", formatInstantMicros(expiresAtMicros).toStdString()}};
    backend.store().insert(kCodes, kService, Json::array({row}), true);
}

}  // namespace qw::dev
