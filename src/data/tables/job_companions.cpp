// The partial rows that the job repository writes: a new job from its map, a
// stored job with the changes of a snake_case change map, the record-number
// carry-over of a full row write, and a history entry map.
#include "core/job.h"
#include "core/timestamps.h"
#include "data/tables/change_map_values.h"
#include "data/tables/history_details.h"
#include "data/tables/job_history_table.h"
#include "data/tables/jobs_table.h"

namespace qw {

namespace {

using namespace changemap;

QString textOf(const Json& v) { return textFormOf(v); }

// A JSON column: a list is encoded, a text is already JSON; anything else keeps the row's.
std::optional<QString> jsonColumn(const Json& v) {
    if (v.is_array()) return QString::fromStdString(v.dump());
    if (v.is_string()) return QString::fromStdString(v.get<std::string>());
    return std::nullopt;
}

// A key holding null counts as absent.
const Json* givenAt(const Json& map, const char* key) {
    if (!map.is_object()) return nullptr;
    const auto it = map.find(key);
    return it == map.end() || it->is_null() ? nullptr : &*it;
}

Value<QString> textOrNull(const Json& map, const char* key) {
    const Json* v = givenAt(map, key);
    return v ? Value<QString>(textOf(*v)) : Value<QString>::null();
}

Value<double> realOrNull(const Json& map, const char* key) {
    const Json* v = givenAt(map, key);
    return v ? Value<double>(realOf(key, *v)) : Value<double>::null();
}

double realOr(const Json& map, const char* key, double fallback) {
    const Json* v = givenAt(map, key);
    return v ? realOf(key, *v) : fallback;
}

// A list column of a new row: a list encoded, a text taken as JSON, else the empty list.
QString listOrEmpty(const Json& map, const char* key) {
    const Json* v = givenAt(map, key);
    return v ? jsonColumn(*v).value_or(QStringLiteral("[]")) : QStringLiteral("[]");
}

}  // namespace

JobsTableCompanion JobsTableCompanion::fromMap(const Json& map, bool synced) {
    JobsTableCompanion c;
    c.id = givenAt(map, "id") ? textOf(*givenAt(map, "id")) : QString();
    c.userId = givenAt(map, "user_id") ? textOf(*givenAt(map, "user_id")) : QString();
    c.title = givenAt(map, "title") ? textOf(*givenAt(map, "title")) : QString();
    c.description = textOrNull(map, "description");
    c.status = givenAt(map, "status") ? textOf(*givenAt(map, "status")).toUpper() : QStringLiteral("PENDING");
    c.unit = textOrNull(map, "unit");
    c.clientId = textOrNull(map, "client_id");
    c.clientName = textOrNull(map, "client_name");
    c.vehicleId = textOrNull(map, "vehicle_id");
    c.vehicleInfo = textOrNull(map, "vehicle_info");
    c.propertyId = textOrNull(map, "property_id");
    c.propertyInfo = textOrNull(map, "property_info");
    c.price = realOrNull(map, "price");
    c.cost = realOrNull(map, "cost");
    c.manualCost = realOr(map, "manual_cost", 0.0);
    c.manualCostTaxRate = realOrNull(map, "manual_cost_tax_rate");
    c.usedItems = listOrEmpty(map, "used_items");
    // A map (an older form) is no list: nothing counts as taken.
    const Json* deducted = givenAt(map, "deducted_amounts");
    const std::optional<QString> deductedText = deducted ? jsonColumn(*deducted) : std::nullopt;
    c.deductedAmounts = deductedText ? Value<QString>(*deductedText) : Value<QString>::null();
    const Json* taxDeductible = givenAt(map, "tax_deductible");
    c.taxDeductible = taxDeductible && taxDeductible->is_boolean() && taxDeductible->get<bool>();
    c.taxRate = realOrNull(map, "tax_rate");
    c.taxAmount = realOrNull(map, "tax_amount");
    c.taxMode = givenAt(map, "tax_mode") ? textOf(*givenAt(map, "tax_mode")) : QStringLiteral("exclusive");
    c.paymentMethod = textOrNull(map, "payment_method");
    c.scheduledDate = givenAt(map, "scheduled_date") ? textOf(*givenAt(map, "scheduled_date")) : nowUtcIso();
    c.completedDate = textOrNull(map, "completed_date");
    c.notes = textOrNull(map, "notes");
    c.images = listOrEmpty(map, "images");
    c.pdfs = listOrEmpty(map, "pdfs");
    c.signatureUrl = textOrNull(map, "signature_url");
    c.signedAt = textOrNull(map, "signed_at");
    c.refundedAt = textOrNull(map, "refunded_at");
    c.refundedAmount = realOr(map, "refunded_amount", 0.0);
    c.refundedTax = realOr(map, "refunded_tax", 0.0);
    c.createdAt = textOrNull(map, "created_at");
    c.updatedAt = textOrNull(map, "updated_at");
    c.localUpdatedAt = nowUtcIso();
    c.isSynced = synced;
    return c;
}

JobsTableCompanion JobsTableCompanion::fromRowWithChanges(const JobsTableData& row, const Json& changes, bool synced) {
    JobsTableCompanion c;
    c.id = row.id;
    c.userId = row.userId;
    c.createdAt = row.createdAt;

    const ChangedField title = changeAt(changes, "title");
    c.title = title.isNull() ? row.title : textOf(*title.value);
    c.description = nullableText(changes, "description", row.description);
    c.unit = nullableText(changes, "unit", row.unit);
    c.clientId = nullableText(changes, "client_id", row.clientId);
    c.clientName = nullableText(changes, "client_name", row.clientName);
    c.vehicleId = nullableText(changes, "vehicle_id", row.vehicleId);
    c.vehicleInfo = nullableText(changes, "vehicle_info", row.vehicleInfo);
    c.propertyId = nullableText(changes, "property_id", row.propertyId);
    c.propertyInfo = nullableText(changes, "property_info", row.propertyInfo);
    c.paymentMethod = nullableText(changes, "payment_method", row.paymentMethod);
    c.notes = nullableText(changes, "notes", row.notes);
    c.signatureUrl = nullableText(changes, "signature_url", row.signatureUrl);

    const ChangedField status = changeAt(changes, "status");
    if (status.present)
        c.status = (status.isNull() ? row.status : textOf(*status.value)).toUpper();
    else
        c.status = row.status;

    c.price = nullableReal(changes, "price", row.price);
    c.cost = nullableReal(changes, "cost", row.cost);
    c.manualCostTaxRate = nullableReal(changes, "manual_cost_tax_rate", row.manualCostTaxRate);
    c.taxRate = nullableReal(changes, "tax_rate", row.taxRate);
    c.taxAmount = nullableReal(changes, "tax_amount", row.taxAmount);
    const ChangedField manualCost = changeAt(changes, "manual_cost");
    c.manualCost = manualCost.isNull() ? row.manualCost : realOf("manual_cost", *manualCost.value);

    auto listColumn = [&](const char* key, const QString& stored) -> QString {
        const ChangedField ch = changeAt(changes, key);
        if (ch.isNull()) return stored;
        return jsonColumn(*ch.value).value_or(stored);
    };
    c.usedItems = listColumn("used_items", row.usedItems);
    c.images = listColumn("images", row.images);
    c.pdfs = listColumn("pdfs", row.pdfs);

    // Unlike the item lists, null here means "nothing taken from stock".
    const ChangedField deducted = changeAt(changes, "deducted_amounts");
    if (!deducted.present)
        c.deductedAmounts = row.deductedAmounts;
    else if (deducted.isNull())
        c.deductedAmounts = Value<QString>::null();
    else if (const auto text = jsonColumn(*deducted.value))
        c.deductedAmounts = *text;
    else
        c.deductedAmounts = row.deductedAmounts;

    const ChangedField taxDeductible = changeAt(changes, "tax_deductible");
    if (taxDeductible.isNull())
        c.taxDeductible = row.taxDeductible;
    else if (taxDeductible.value->is_boolean())
        c.taxDeductible = taxDeductible.value->get<bool>();
    else
        throw TypeError(std::string("type '") + taxDeductible.value->type_name() +
                        "' is not a flag under 'tax_deductible'");

    const ChangedField taxMode = changeAt(changes, "tax_mode");
    if (!taxMode.present)
        c.taxMode = row.taxMode;
    else
        c.taxMode = taxMode.isNull() ? QStringLiteral("exclusive") : textOf(*taxMode.value);

    const ChangedField scheduled = changeAt(changes, "scheduled_date");
    c.scheduledDate = scheduled.isNull() ? row.scheduledDate : textOf(*scheduled.value);
    c.completedDate = nullableText(changes, "completed_date", row.completedDate);
    c.signedAt = nullableText(changes, "signed_at", row.signedAt);
    c.refundedAt = nullableText(changes, "refunded_at", row.refundedAt);

    auto amount = [&](const char* key, double stored) -> double {
        const ChangedField ch = changeAt(changes, key);
        if (!ch.present) return stored;
        return ch.isNull() ? 0.0 : realOf(key, *ch.value);
    };
    c.refundedAmount = amount("refunded_amount", row.refundedAmount);
    c.refundedTax = amount("refunded_tax", row.refundedTax);

    const ChangedField updated = changeAt(changes, "updated_at");
    c.updatedAt = updated.isNull() ? Value<QString>(row.updatedAt) : Value<QString>(textOf(*updated.value));
    c.localUpdatedAt = nowUtcIso();
    c.isSynced = synced;
    return c;
}

JobsTableCompanion JobsTableCompanion::withRecordNo(const JobsTableCompanion& companion, qint64 recordNo) {
    JobsTableCompanion c = companion;
    c.recordNo = recordNo;
    c.rowid = Value<qint64>::absent();
    return c;
}

JobHistoryTableCompanion JobHistoryTableCompanion::fromMap(const Json& map, bool synced) {
    const Json empty = Json::object();
    const Json& m = map.is_object() ? map : empty;
    auto given = [&](const char* key) -> Value<QString> {
        const auto it = m.find(key);
        if (it == m.end() || it->is_null()) return Value<QString>::null();
        return Value<QString>(textFormOf(*it));
    };
    auto textOr = [&](const char* key, const QString& fallback) -> QString {
        const auto it = m.find(key);
        return it == m.end() || it->is_null() ? fallback : textFormOf(*it);
    };

    JobHistoryTableCompanion c;
    c.id = given("id");
    c.jobId = textOr("job_id", QString());
    c.userId = textOr("user_id", QString());
    c.type = textOr("type", QStringLiteral("updated"));
    c.note = given("note");
    c.oldStatus = given("old_status");
    c.newStatus = given("new_status");
    const auto details = m.find("details");
    c.details = historyDetailsColumn(details != m.end() ? &*details : nullptr);
    c.userName = given("user_name");
    c.userEmail = given("user_email");
    c.createdAt = given("created_at");
    c.localUpdatedAt = nowUtcIso();
    c.isSynced = synced;
    return c;
}

}  // namespace qw
