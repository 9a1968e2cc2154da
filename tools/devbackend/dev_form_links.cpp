/*
 * Limits how many form links a user creates per day, takes in customers' submissions and lets the
 * owner claim each one. The limit hangs on the beforeInsert hook of the links table, which counts
 * into form_link_quota under the service role. submitFormAsCustomer copies the owner from the link
 * into the submission, and claim_form_submission later finds the row through that owner.
 */
#include "dev_form_links.h"

#include "dev_backend.h"

#include <QUuid>
#include <stdexcept>

namespace qw::dev {

namespace {

const Caller kService{QStringLiteral("service_role"), QString()};

Condition equals(const char* column, const QString& value) {
    Condition c;
    c.column = QString::fromLatin1(column);
    c.op = QStringLiteral("eq");
    c.value = value;
    return c;
}

// Gives an empty string for a missing key, a null or another type, and also when row itself is not
// an object.
QString textAt(const Json& row, const char* key) {
    if (!row.is_object() || !row.contains(key) || !row[key].is_string()) return {};
    return QString::fromStdString(row[key].get<std::string>());
}

// Counts the new links against each owner's quota of the current UTC day, refusing the
// whole insert when one owner would pass the limit.
void countNewLinks(DevBackend& backend, const std::vector<const Json*>& rows) {
    // The first ten characters of the formatted time are the day key, stored in the day column and
    // compared with it.
    const QString today = formatInstantMicros(backend.nowMicros()).left(10);
    QMap<QString, int> added;
    // One insert may hold links of several owners, so they are added up per owner first.
    for (const Json* row : rows) ++added[textAt(*row, "user_id")];
    // Collected here and written only after the last owner has passed, so a refused insert raises
    // nobody's count.
    QMap<QString, qint64> counts;
    for (auto it = added.begin(); it != added.end(); ++it) {
        const auto stored =
            backend.store().select(QStringLiteral("form_link_quota"), kService, {equals("user_id", it.key())});
        // One row per user: a row of another day counts nothing any more.
        const bool sameDay = !stored.empty() && textAt(stored.front(), "day") == today;
        const qint64 used = sameDay ? stored.front().value("created_count", qint64(0)) : 0;
        // With 48 links used, 2 more reach the limit of 50 and pass; 3 more would make 51 and are
        // refused together.
        if (used + it.value() > kFormLinkDailyLimit)
            throw RestFailure(400, QStringLiteral("P0001"), QStringLiteral("form_link_daily_limit"),
                              QStringLiteral("At most %1 form links a day").arg(kFormLinkDailyLimit));
        counts[it.key()] = used + it.value();
    }
    for (auto it = counts.begin(); it != counts.end(); ++it) {
        // The row carries the day along with the new total, so the first insert of a day starts
        // over instead of adding to the old count.
        Json row{{"user_id", it.key().toStdString()}, {"day", today.toStdString()}, {"created_count", it.value()}};
        backend.store().insert(QStringLiteral("form_link_quota"), kService, Json::array({row}), true);
    }
}

}  // namespace

void configureFormLinksTable(DevBackend& backend, TableSpec& spec) {
    // submitFormAsCustomer looks a link up by code alone and takes the first row, which needs
    // codes to be unique.
    spec.uniques.append(UniqueSpec{QStringLiteral("form_links_code_key"), {QStringLiteral("code")}});
    // The hook keeps this pointer, so backend must outlive the table's use of spec.
    DevBackend* b = &backend;
    spec.beforeInsert = [b](const Caller&, const std::vector<const Json*>& rows) { countNewLinks(*b, rows); };
}

void registerFormLinkProcedures(DevBackend& backend) {
    TableSpec quota;
    quota.name = QStringLiteral("form_link_quota");
    quota.primaryKey = {QStringLiteral("user_id")};
    quota.readOnly = true;
    quota.stampCreatedAt = false;
    backend.registerTable(quota);

    backend.registerRpc(QStringLiteral("claim_form_submission"), [](RpcContext& ctx, const Json& params) -> Json {
        if (!ctx.caller.isUser())
            throw RestFailure(401, QStringLiteral("42501"),
                              QStringLiteral("permission denied for function claim_form_submission"));
        const QString id = textAt(params, "p_id");
        if (id.isEmpty()) return false;
        // Only the owner's rows are visible to the caller.
        const auto rows =
            ctx.backend.store().select(QStringLiteral("form_submissions"), ctx.caller, {equals("id", id)});
        // The first call finds is_processed false and sets it; a second finds it true and gets
        // false, so only one of them goes on to process the submission.
        if (rows.empty() || rows.front().value("is_processed", false) == true) return false;
        ctx.backend.store().update(QStringLiteral("form_submissions"), ctx.caller, {equals("id", id)},
                                   Json{{"is_processed", true}});
        return true;
    });
}

QString submitFormAsCustomer(DevBackend& backend, const QString& code, const Json& clientData, const Json& vehicles,
                             const Json& properties) {
    const auto found = backend.store().select(QStringLiteral("form_links"), kService, {equals("code", code)});
    if (found.empty()) throw std::runtime_error("no form link with this code");
    const Json link = found.front();
    const std::optional<qint64> expires = parseInstantMicros(textAt(link, "expires_at"));
    // A missing or unreadable expires_at counts as expired. A link that expires at this very
    // microsecond is still accepted.
    if (!expires || *expires < backend.nowMicros()) throw std::runtime_error("the form link has expired");
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // The owner comes from the link, not from the customer's data; claim_form_submission depends
    // on it to find the row.
    Json row{{"id", id.toStdString()},     {"form_link_id", link["id"]},
             {"user_id", link["user_id"]}, {"client_data", clientData},
             {"vehicles", vehicles},       {"properties", properties},
             {"is_processed", false},      {"submitted_at", formatInstantMicros(backend.nowMicros()).toStdString()}};
    // Stored before the link is marked, so a refused submission leaves is_used untouched.
    backend.store().insert(QStringLiteral("form_submissions"), kService, Json::array({row}));
    backend.store().update(QStringLiteral("form_links"), kService, {equals("id", textAt(link, "id"))},
                           Json{{"is_used", true}});
    return id;
}

}  // namespace qw::dev
