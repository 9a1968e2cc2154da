#include "core/job.h"

#include <cmath>
#include <limits>

namespace qw {

namespace {

const char* kindName(const Json& v) {
    switch (v.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return "bool";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return "int";
    case Json::value_t::number_float: return "double";
    case Json::value_t::string: return "String";
    case Json::value_t::array: return "List";
    case Json::value_t::object: return "Map";
    default: return "unknown";
    }
}

[[noreturn]] void wrongKind(const std::string& key, const Json& v, const char* expected) {
    throw TypeError("type '" + std::string(kindName(v)) + "' is not a subtype of type '" + expected + "' of '" + key +
                    "'");
}

const Json* valueAt(const Json& map, const char* key) {
    auto it = map.find(key);
    if (it == map.end() || it->is_null()) return nullptr;
    return &*it;
}

std::optional<QString> optText(const Json& map, const char* key) {
    const Json* v = valueAt(map, key);
    if (!v) return std::nullopt;
    if (!v->is_string()) wrongKind(key, *v, "String");
    return QString::fromStdString(v->get<std::string>());
}

QString text(const Json& map, const char* key, const QString& fallback = {}) {
    return optText(map, key).value_or(fallback);
}

double numberOf(const std::string& key, const Json& v) {
    // Booleans are not numbers here.
    if (!v.is_number()) wrongKind(key, v, "num");
    return v.get<double>();
}

std::optional<double> optDouble(const Json& map, const char* key) {
    const Json* v = valueAt(map, key);
    if (!v) return std::nullopt;
    return numberOf(key, *v);
}

double dbl(const Json& map, const char* key, double fallback = 0) { return optDouble(map, key).value_or(fallback); }

qint64 truncatedInt(const std::string& key, const Json& v) {
    if (v.is_number_integer()) return v.get<qint64>();
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()))
            throw TypeError("integer out of range under '" + key + "'");
        return static_cast<qint64>(u);
    }
    const double d = numberOf(key, v);
    // NaN, infinities and values beyond 64 bits have no integer.
    if (!std::isfinite(d) || std::fabs(d) >= 9.2e18)
        throw TypeError("cannot truncate " + v.dump() + " to an integer under '" + key + "'");
    return static_cast<qint64>(std::trunc(d));
}

std::optional<qint64> optInt(const Json& map, const char* key) {
    const Json* v = valueAt(map, key);
    if (!v) return std::nullopt;
    return truncatedInt(key, *v);
}

bool boolean(const Json& map, const char* key, bool fallback) {
    const Json* v = valueAt(map, key);
    if (!v) return fallback;
    if (!v->is_boolean()) wrongKind(key, *v, "bool");
    return v->get<bool>();
}

std::optional<Instant> dateTime(const Json& map, const char* key) {
    const Json* v = valueAt(map, key);
    if (!v) return std::nullopt;
    return parseLocalDateTime(textFormOf(*v));
}

// Amount readers that never throw: anything but a finite number is missing.
std::optional<double> lenientNumber(const Json& map, const char* key) {
    if (!map.is_object()) return std::nullopt;
    const Json* v = valueAt(map, key);
    if (!v || !v->is_number()) return std::nullopt;
    const double d = v->get<double>();
    return std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
}

qint64 lenientQuantity(const Json& map) {
    const double q = lenientNumber(map, "quantity").value_or(0);
    return std::fabs(q) < 9.2e18 ? static_cast<qint64>(std::trunc(q)) : 0;
}

Json textOrNull(const std::optional<QString>& v) { return v ? Json(v->toStdString()) : Json(nullptr); }
Json numberOrNull(const std::optional<double>& v) { return v ? Json(*v) : Json(nullptr); }
Json textList(const QStringList& list) {
    Json out = Json::array();
    for (const QString& s : list) out.push_back(s.toStdString());
    return out;
}

}  // namespace

QString textFormOf(const Json& value) {
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    return QString::fromStdString(value.dump());
}

JobUsedItem JobUsedItem::fromMap(const Json& map) {
    if (!map.is_object()) wrongKind("used_items", map, "Map");
    JobUsedItem item;
    item.id = text(map, "id");
    item.name = text(map, "name");
    item.quantity = optInt(map, "quantity").value_or(0);
    item.costPerItem = dbl(map, "cost_per_item");
    item.price = optDouble(map, "price").value_or(item.costPerItem);
    item.price2 = optDouble(map, "price_2");
    item.taxRate = optDouble(map, "tax_rate");
    return item;
}

Json JobUsedItem::toMap() const {
    Json m = Json::object();
    m["id"] = id.toStdString();
    m["name"] = name.toStdString();
    m["quantity"] = quantity;
    m["cost_per_item"] = costPerItem;
    m["price"] = price;
    if (price2) m["price_2"] = *price2;
    if (taxRate) m["tax_rate"] = *taxRate;
    return m;
}

QStringList parseStringList(const Json& value) {
    QStringList out;
    if (!value.is_array()) return out;
    for (const Json& element : value) out << textFormOf(element);
    return out;
}

QMap<QString, qint64> parseDeductedAmounts(const Json& value) {
    QMap<QString, qint64> out;
    if (value.is_array()) {
        for (const Json& element : value) {
            if (!element.is_object()) continue;
            const Json* id = valueAt(element, "id");
            if (!id) continue;
            const Json* qty = valueAt(element, "qty");
            const qint64 quantity = qty ? truncatedInt("qty", *qty) : 0;
            const QString key = textFormOf(*id);
            if (!key.isEmpty()) out.insert(key, quantity);
        }
    } else if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it)
            out.insert(QString::fromStdString(it.key()), truncatedInt(it.key(), it.value()));
    }
    return out;
}

QList<JobUsedItem> parseUsedItems(const Json& value) {
    QList<JobUsedItem> out;
    if (!value.is_array()) return out;
    for (const Json& element : value) out << JobUsedItem::fromMap(element);
    return out;
}

Job Job::fromMap(const Json& map) {
    if (!map.is_object()) wrongKind("job", map, "Map");
    static const Json nothing;
    auto at = [&](const char* key) -> const Json& {
        const Json* v = valueAt(map, key);
        return v ? *v : nothing;
    };

    Job job;
    job.id = text(map, "id");
    job.recordNo = optInt(map, "record_no");
    job.userId = text(map, "user_id");
    job.title = text(map, "title");
    job.description = text(map, "description");
    job.status = text(map, "status", QStringLiteral("PENDING")).toUpper();
    job.unit = optText(map, "unit");
    job.clientId = optText(map, "client_id");
    job.clientName = text(map, "client_name");
    job.vehicleId = optText(map, "vehicle_id");
    job.vehicleInfo = text(map, "vehicle_info");
    job.propertyId = optText(map, "property_id");
    job.propertyInfo = text(map, "property_info");
    job.price = dbl(map, "price");
    job.cost = dbl(map, "cost");
    job.manualCost = dbl(map, "manual_cost");
    job.manualCostTaxRate = optDouble(map, "manual_cost_tax_rate");
    job.usedItems = parseUsedItems(at("used_items"));
    job.deductedAmounts = parseDeductedAmounts(at("deducted_amounts"));
    job.taxDeductible = boolean(map, "tax_deductible", false);
    job.taxRate = dbl(map, "tax_rate");
    job.taxAmount = dbl(map, "tax_amount");
    job.taxMode = text(map, "tax_mode", QStringLiteral("exclusive"));
    job.paymentMethod = text(map, "payment_method");
    job.scheduledDate = dateTime(map, "scheduled_date");
    job.completedDate = dateTime(map, "completed_date");
    job.notes = text(map, "notes");
    job.images = parseStringList(at("images"));
    job.pdfs = parseStringList(at("pdfs"));
    job.signatureUrl = text(map, "signature_url");
    job.signedAt = dateTime(map, "signed_at");
    job.refundedAt = dateTime(map, "refunded_at");
    job.refundedAmount = dbl(map, "refunded_amount");
    job.refundedTax = dbl(map, "refunded_tax");
    job.createdAt = dateTime(map, "created_at").value_or(Clock::now());
    job.updatedAt = dateTime(map, "updated_at");
    return job;
}

Json Job::toMap() const {
    Json items = Json::array();
    for (const JobUsedItem& item : usedItems) items.push_back(item.toMap());
    Json deducted = Json::array();
    for (auto it = deductedAmounts.cbegin(); it != deductedAmounts.cend(); ++it) {
        Json entry = Json::object();
        entry["id"] = it.key().toStdString();
        entry["qty"] = it.value();
        deducted.push_back(std::move(entry));
    }
    Json m = Json::object();
    m["id"] = id.toStdString();
    m["user_id"] = userId.toStdString();
    m["title"] = title.toStdString();
    m["description"] = description.toStdString();
    m["status"] = status.toStdString();
    m["unit"] = textOrNull(unit);
    m["client_id"] = textOrNull(clientId);
    m["client_name"] = clientName.toStdString();
    m["vehicle_id"] = textOrNull(vehicleId);
    m["vehicle_info"] = vehicleInfo.toStdString();
    m["property_id"] = textOrNull(propertyId);
    m["property_info"] = propertyInfo.toStdString();
    m["price"] = price;
    m["cost"] = cost;
    m["manual_cost"] = manualCost;
    m["manual_cost_tax_rate"] = numberOrNull(manualCostTaxRate);
    m["used_items"] = std::move(items);
    m["deducted_amounts"] = std::move(deducted);
    m["tax_deductible"] = taxDeductible;
    m["tax_rate"] = taxRate;
    m["tax_amount"] = taxAmount;
    m["tax_mode"] = taxMode.toStdString();
    m["payment_method"] = paymentMethod.toStdString();
    m["scheduled_date"] = textOrNull(toUtcIsoOrNull(scheduledDate));
    m["completed_date"] = textOrNull(toUtcIsoOrNull(completedDate));
    m["notes"] = notes.toStdString();
    m["images"] = textList(images);
    m["pdfs"] = textList(pdfs);
    m["signature_url"] = signatureUrl.isEmpty() ? Json(nullptr) : Json(signatureUrl.toStdString());
    m["signed_at"] = textOrNull(toUtcIsoOrNull(signedAt));
    m["refunded_at"] = textOrNull(toUtcIsoOrNull(refundedAt));
    m["refunded_amount"] = refundedAmount;
    m["refunded_tax"] = refundedTax;
    m["created_at"] = toUtcIso(createdAt).toStdString();
    m["updated_at"] = textOrNull(toUtcIsoOrNull(updatedAt));
    return m;
}

bool isStartedStatus(const QString& status) {
    const QString s = status.toUpper();
    return s == QLatin1String("ACTIVE") || s == QLatin1String("DONE");
}

bool isJobTitleKey(const QString& title) {
    return title.startsWith(QLatin1String("jobs.")) || title.startsWith(QLatin1String("quick_title_")) ||
           title.startsWith(QLatin1String("custom_"));
}

double usedItemsCost(const Json& items, int decimals) {
    if (!items.is_array()) return 0;
    double sum = 0;
    for (const Json& item : items) {
        const double line = double(lenientQuantity(item)) * lenientNumber(item, "cost_per_item").value_or(0);
        sum += roundTo(line, decimals);
    }
    return roundTo(sum, decimals);
}

QList<double> usedItemLineAmounts(const Json& item, int decimals) {
    const qint64 q = lenientQuantity(item);
    const std::optional<double> price = lenientNumber(item, "price");
    const double unit = roundTo(price ? *price : lenientNumber(item, "cost_per_item").value_or(0), decimals);
    const std::optional<double> price2 = lenientNumber(item, "price_2");
    if (!price2 || q <= 1) return {roundTo(double(q) * unit, decimals)};
    return {unit, roundTo(double(q - 1) * roundTo(*price2, decimals), decimals)};
}

}  // namespace qw
