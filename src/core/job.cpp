/*
 * Reads and writes jobs, their used items and their deducted quantities as JSON, and works out
 * cost and line amounts straight from raw used items. Job::fromMap goes through strict helpers
 * built on valueAt, which throw TypeError for a value of the wrong kind. The lenient readers and
 * the FromText functions give zero or an empty result instead. The FromText functions feed the
 * text to an event sink that tracks nesting depth, and build a decoded tree only when a deducted
 * id is itself a list or map. UsedItemsReader must keep the rules of JobUsedItem::fromMap, and
 * DeductedAmountsReader those of deductedAmountsFromValue, so change each pair together.
 */
#include "core/job.h"

#include "core/json.h"

#include "core/json_scan.h"

#include <QSet>

#include <cmath>
#include <limits>
#include <utility>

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

// Never returns, so callers can use the value right after their check. The number 5 under "title"
// gives "type 'int' is not a subtype of type 'String' of 'title'".
[[noreturn]] void wrongKind(const std::string& key, const Json& v, const char* expected) {
    throw TypeError("type '" + std::string(kindName(v)) + "' is not a subtype of type '" + expected + "' of '" + key +
                    "'");
}

// Treats an absent key and a stored null alike. The result points into map, so it is valid only
// while map lives unchanged.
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

// The fallback stands in only for an absent or null value; a stored empty string stays empty.
QString text(const Json& map, const char* key, const QString& fallback = {}) {
    return optText(map, key).value_or(fallback);
}

double numberOf(const std::string& key, const Json& v) {
    // Booleans are not numbers here.
    if (!v.is_number()) wrongKind(key, v, "num");
    // Integers are widened to double here, so whole numbers beyond 2^53 can lose their last
    // digits.
    return v.get<double>();
}

std::optional<double> optDouble(const Json& map, const char* key) {
    const Json* v = valueAt(map, key);
    if (!v) return std::nullopt;
    return numberOf(key, *v);
}

double dbl(const Json& map, const char* key, double fallback = 0) { return optDouble(map, key).value_or(fallback); }

// Whole numbers as the JSON reader hands them over: an integer above the
// 64-bit signed range, NaN, an infinity or a real beyond 64 bits has none.
std::optional<qint64> wholeOf(std::uint64_t u) {
    if (u > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max())) return std::nullopt;
    return static_cast<qint64>(u);
}

std::optional<qint64> wholeOf(double d) {
    // The bound lies just under 2^63 (about 9.22e18), because casting a double outside the target
    // range is undefined behaviour. Truncation goes toward zero: 2.9 gives 2 and -2.9 gives -2.
    if (!std::isfinite(d) || std::fabs(d) >= 9.2e18) return std::nullopt;
    return static_cast<qint64>(std::trunc(d));
}

qint64 truncatedInt(const std::string& key, const Json& v) {
    // Checked before is_number_integer(), which is true for unsigned values too
    // and would wrap 2^63 and above into negative numbers.
    if (v.is_number_unsigned()) {
        if (const auto whole = wholeOf(v.get<std::uint64_t>())) return *whole;
        throw TypeError("integer out of range under '" + key + "'");
    }
    if (v.is_number_integer()) return v.get<qint64>();
    // Reached by reals and by everything that is not a number; numberOf throws for the latter,
    // null included. So 3.7 gives 3, while the text "3" is an error.
    if (const auto whole = wholeOf(numberOf(key, v))) return *whole;
    throw TypeError("cannot truncate " + v.dump() + " to an integer under '" + key + "'");
}

std::optional<qint64> optInt(const Json& map, const char* key) {
    const Json* v = valueAt(map, key);
    if (!v) return std::nullopt;
    return truncatedInt(key, *v);
}

// Only true and false are accepted; 0, 1 or "true" throw.
bool boolean(const Json& map, const char* key, bool fallback) {
    const Json* v = valueAt(map, key);
    if (!v) return fallback;
    if (!v->is_boolean()) wrongKind(key, *v, "bool");
    return v->get<bool>();
}

std::optional<Instant> dateTime(const Json& map, const char* key) {
    const Json* v = valueAt(map, key);
    if (!v) return std::nullopt;
    // A value that is not text is not rejected as a wrong kind: its JSON text goes to the date
    // parser.
    return parseLocalDateTime(textFormOf(*v));
}

// Amount readers that never throw: anything but a finite number is missing.
std::optional<double> lenientNumber(const Json& map, const char* key) {
    // usedItemsCost hands over list elements unchecked, so one that is not an object ends up here
    // and counts as having no values.
    if (!map.is_object()) return std::nullopt;
    const Json* v = valueAt(map, key);
    if (!v || !v->is_number()) return std::nullopt;
    const double d = v->get<double>();
    return std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
}

// A missing, non-numeric or too large quantity counts as 0, and a fraction is cut off: 2.7 gives
// 2.
qint64 lenientQuantity(const Json& map) {
    const double q = lenientNumber(map, "quantity").value_or(0);
    return std::fabs(q) < 9.2e18 ? static_cast<qint64>(std::trunc(q)) : 0;
}

// Only a missing value becomes null; an empty string is written as an empty string.
Json textOrNull(const std::optional<QString>& v) { return v ? Json(v->toStdString()) : Json(nullptr); }
Json numberOrNull(const std::optional<double>& v) { return v ? Json(*v) : Json(nullptr); }
Json textList(const QStringList& list) {
    Json out = Json::array();
    for (const QString& s : list) out.push_back(s.toStdString());
    return out;
}

}  // namespace

// Text is returned without quotes, anything else as its JSON: 12 gives "12" and null gives "null".
// Ids and list entries of other kinds therefore still get a usable text.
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
    // costPerItem has to be read before this line, since an item without a price takes its cost:
    // cost_per_item 4.5 and no price gives 4.5. A stored price of 0 stays 0.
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
    // Missing optional values are left out here, not written as null as in Job::toMap; fromMap
    // reads both forms the same way.
    if (price2) m["price_2"] = *price2;
    if (taxRate) m["tax_rate"] = *taxRate;
    return m;
}

// Anything but a list gives an empty list. Elements that are not text are kept in their JSON form,
// so the result has as many entries as the input.
QStringList parseStringList(const Json& value) {
    QStringList out;
    if (!value.is_array()) return out;
    for (const Json& element : value) out << textFormOf(element);
    return out;
}

// Accepts both stored shapes, [{"id": "a", "qty": 2}] and {"a": 2}. When an id occurs twice the
// later quantity replaces the earlier one; they are not added. A quantity that cannot be read
// throws TypeError.
QMap<QString, qint64> parseDeductedAmounts(const Json& value) {
    QMap<QString, qint64> out;
    if (value.is_array()) {
        for (const Json& element : value) {
            if (!element.is_object()) continue;
            const Json* id = valueAt(element, "id");
            if (!id) continue;
            const Json* qty = valueAt(element, "qty");
            // A missing or null qty counts as 0 in the list form. In the object form below, a null
            // quantity reaches truncatedInt and throws.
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

// Takes the same two shapes as parseDeductedAmounts but catches the TypeError of a bad quantity. A
// list keeps what came before it: quantities 2, "x", 1 for a, b, c leave only a = 2. The object
// form gives nothing at all, so {"a": 2, "b": "x"} is empty.
QMap<QString, qint64> deductedAmountsFromValue(const Json& value) {
    QMap<QString, qint64> out;
    if (value.is_array()) {
        for (const Json& element : value) {
            if (!element.is_object()) continue;
            const Json* qty = valueAt(element, "qty");
            qint64 quantity = 0;
            if (qty && !qty->is_null()) {
                // The quantity is read before the id, so a bad quantity ends the reading even in
                // an element that has no id. DeductedAmountsReader::finishElement follows the same
                // order.
                try {
                    quantity = truncatedInt("qty", *qty);
                } catch (const TypeError&) {
                    return out;  // what the elements before it gave
                }
            }
            const Json* id = valueAt(element, "id");
            const QString key = id && !id->is_null() ? textFormOf(*id) : QString();
            if (!key.isEmpty()) out.insert(key, quantity);
        }
    } else if (value.is_object()) {
        try {
            for (auto it = value.begin(); it != value.end(); ++it)
                out.insert(QString::fromStdString(it.key()), truncatedInt(it.key(), it.value()));
        } catch (const TypeError&) {
            return {};
        }
    }
    return out;
}

// One element that cannot be read throws out of the whole call; there is no partial list.
QList<JobUsedItem> parseUsedItems(const Json& value) {
    QList<JobUsedItem> out;
    if (!value.is_array()) return out;
    for (const Json& element : value) out << JobUsedItem::fromMap(element);
    return out;
}

namespace {

// The whole part of a number, as truncatedInt takes it; none when it has none.
std::optional<qint64> truncatedOf(const JsonScalar& v) {
    if (v.kind == JsonScalar::whole) return v.i;
    if (v.kind == JsonScalar::bigWhole) return wholeOf(v.u);
    if (v.kind == JsonScalar::real) return wholeOf(v.d);
    return std::nullopt;
}

// The last value under a key wins, as when the text is decoded into a map; a
// value of the wrong kind only spoils the field while it is the last one.
template <class T> struct Slot {
    // Empty with bad unset means null or absent, which the readers turn into the field's default.
    std::optional<T> value;
    bool bad = false;
    void set(T v) {
        value = std::move(v);
        bad = false;
    }
    void clear() { *this = {}; }
    // Also drops an earlier good value: 2 followed by "x" under one key leaves the slot bad, while
    // "x" followed by 2 leaves it holding 2.
    void spoil() {
        value.reset();
        bad = true;
    }
};

// used_items: a list of objects read as JobUsedItem::fromMap reads them.
class UsedItemsReader : public JsonEventSink {
public:
    QList<JobUsedItem> items;

    // Returning false rejects the whole text. Values deeper than 2 lie inside a nested list or
    // map, whose start has already spoiled the field, so they are passed over.
    bool scalar(const JsonScalar& v) override {
        if (depth_ <= 1) return false;  // the top value or an element that is not an object
        if (depth_ == 2) take(v);
        return true;
    }
    bool start(bool object) override {
        if (depth_ == 0 && object) return false;  // not a list
        if (depth_ == 1) {
            if (!object) return false;
            // Starts from empty slots, otherwise a field missing in this element would keep the
            // value of the previous one.
            element_ = {};
        } else if (depth_ == 2) {
            // Under a key that is not modelled this has no effect, so unknown fields may hold
            // nested values.
            take(JsonScalar::ofFlag(false));  // a list or map under a field is a wrong kind too
        }
        ++depth_;
        return true;
    }
    bool key(QStringView k) override {
        // Keys of nested maps are ignored; an "id" inside one must not redirect the current field.
        if (depth_ == 2) field_ = fieldOf(k);
        return true;
    }
    bool end() override {
        // Lowered before the test, so 1 means that an element has just closed, 0 the list itself,
        // and 2 or more a nested value.
        --depth_;
        return depth_ != 1 || finishElement();
    }

private:
    enum class Field { other, id, name, quantity, costPerItem, price, price2, taxRate };
    struct Element {
        Slot<QString> id, name;
        Slot<qint64> quantity;
        Slot<double> costPerItem, price, price2, taxRate;
    };

    static Field fieldOf(QStringView k) {
        if (k == u"id") return Field::id;
        if (k == u"name") return Field::name;
        if (k == u"quantity") return Field::quantity;
        if (k == u"cost_per_item") return Field::costPerItem;
        if (k == u"price") return Field::price;
        if (k == u"price_2") return Field::price2;
        if (k == u"tax_rate") return Field::taxRate;
        return Field::other;
    }

    static void takeText(Slot<QString>& slot, const JsonScalar& v) {
        if (v.kind == JsonScalar::null)
            slot.clear();
        else if (v.kind == JsonScalar::text)
            slot.set(v.s.toString());
        else
            slot.spoil();
    }
    static void takeReal(Slot<double>& slot, const JsonScalar& v) {
        if (v.kind == JsonScalar::null)
            slot.clear();
        else if (v.isNumber())
            slot.set(v.number());
        else
            slot.spoil();
    }
    static void takeWhole(Slot<qint64>& slot, const JsonScalar& v) {
        const std::optional<qint64> whole = truncatedOf(v);
        // Null has no whole part either, so it must be tested first; otherwise a null quantity
        // would reject the list instead of counting as 0.
        if (v.kind == JsonScalar::null)
            slot.clear();
        else if (whole)
            slot.set(*whole);
        else
            slot.spoil();
    }

    void take(const JsonScalar& v) {
        switch (field_) {
        case Field::id: takeText(element_.id, v); break;
        case Field::name: takeText(element_.name, v); break;
        case Field::quantity: takeWhole(element_.quantity, v); break;
        case Field::costPerItem: takeReal(element_.costPerItem, v); break;
        case Field::price: takeReal(element_.price, v); break;
        case Field::price2: takeReal(element_.price2, v); break;
        case Field::taxRate: takeReal(element_.taxRate, v); break;
        case Field::other: break;
        }
    }

    // Judged only once the element closes, because a later duplicate key can still repair a bad
    // field. One bad field rejects the entire list, matching the throw in JobUsedItem::fromMap.
    bool finishElement() {
        const Element& e = element_;
        if (e.id.bad || e.name.bad || e.quantity.bad || e.costPerItem.bad || e.price.bad || e.price2.bad ||
            e.taxRate.bad)
            return false;
        JobUsedItem item;
        item.id = e.id.value.value_or(QString());
        item.name = e.name.value.value_or(QString());
        item.quantity = e.quantity.value.value_or(0);
        item.costPerItem = e.costPerItem.value.value_or(0);
        item.price = e.price.value.value_or(item.costPerItem);
        item.price2 = e.price2.value;
        item.taxRate = e.taxRate.value;
        items << std::move(item);
        return true;
    }

    // 0 outside the list, 1 in the list, 2 in an element, 3 and more in values nested under a
    // field.
    int depth_ = 0;
    Element element_;
    Field field_ = Field::other;
};

// deducted_amounts: a list of {"id", "qty"} objects or an object id -> quantity,
// read as deductedAmountsFromValue reads the decoded value.
class DeductedAmountsReader : public JsonEventSink {
public:
    QMap<QString, qint64> amounts;
    // Set when an id is a list or map: its JSON text is the key, which only the
    // decoded tree can give exactly.
    bool needsTree = false;

    bool scalar(const JsonScalar& v) override {
        if (depth_ == 0) return false;  // neither list nor object: nothing taken
        if (listForm_) {
            if (depth_ == 2 && element_.open) takeElementValue(v);
        } else if (depth_ == 1) {
            // Object form: amounts and badKeys_ never hold the same key, as each new value moves
            // it to one side. {"a": "x", "a": 3} therefore ends as a = 3. Null has no whole part
            // and counts as bad.
            if (const std::optional<qint64> whole = truncatedOf(v)) {
                amounts.insert(key_, *whole);
                badKeys_.remove(key_);
            } else {
                amounts.remove(key_);
                badKeys_.insert(key_);
            }
        }
        return true;
    }
    bool start(bool object) override {
        if (depth_ == 0) {
            // The outermost bracket fixes the form for the rest of the text.
            listForm_ = !object;
        } else if (listForm_ && depth_ == 1) {
            // Elements that are not objects are skipped with what they hold,
            // and so is everything after an element that could not be read.
            if (object && !stopped_) {
                element_ = {};
                element_.open = true;
                field_ = Field::other;
            }
        } else if (listForm_ && depth_ == 2 && element_.open) {
            if (field_ == Field::id) {
                // Gives up on the event reading; deductedAmountsFromText sees this flag and
                // decodes the text into a tree.
                needsTree = true;
                return false;
            }
            if (field_ == Field::qty) element_.qty.spoil();
        } else if (!listForm_ && depth_ == 1) {
            // A list or map is no quantity, so the key is marked bad just as for a wrong scalar.
            amounts.remove(key_);
            badKeys_.insert(key_);
        }
        ++depth_;
        return true;
    }
    bool key(QStringView k) override {
        if (listForm_ && depth_ == 2 && element_.open)
            field_ = k == u"id" ? Field::id : k == u"qty" ? Field::qty : Field::other;
        else if (!listForm_ && depth_ == 1)
            key_ = k.toString();
        return true;
    }
    bool end() override {
        --depth_;
        // The list form stands with whatever was gathered. The object form fails if the last value
        // of some key was bad, which can be known only here.
        if (depth_ == 0) return listForm_ || badKeys_.isEmpty();
        // An element that was skipped is not open, so its end adds nothing.
        if (listForm_ && depth_ == 1 && element_.open) return finishElement();
        return true;
    }

private:
    enum class Field { other, id, qty };
    struct Element {
        bool open = false;  // inside an element that is an object
        Slot<QString> id;
        Slot<qint64> qty;
    };

    // An id that is a number or a flag becomes its JSON text, so 12 is stored under "12". A null
    // id clears the slot, and finishElement then skips the entry.
    void takeElementValue(const JsonScalar& v) {
        if (field_ == Field::id) {
            if (v.kind == JsonScalar::null)
                element_.id.clear();
            else if (v.kind == JsonScalar::text)
                element_.id.set(v.s.toString());
            else
                element_.id.set(textFormOf(v.toJson()));
        } else if (field_ == Field::qty) {
            const std::optional<qint64> whole = truncatedOf(v);
            if (v.kind == JsonScalar::null)
                element_.qty.clear();
            else if (whole)
                element_.qty.set(*whole);
            else
                element_.qty.spoil();
        }
    }

    bool finishElement() {
        // The exchange also resets open. Without that, the end of a following skipped element
        // would finish this one a second time.
        const Element e = std::exchange(element_, {});
        if (e.qty.bad) {
            stopped_ = true;  // the entries before it stand
            return true;
        }
        // An entry without an id, or with an empty one, is dropped; a missing qty counts as 0.
        if (e.id.value && !e.id.value->isEmpty()) amounts.insert(*e.id.value, e.qty.value.value_or(0));
        return true;
    }

    int depth_ = 0;
    bool listForm_ = false;
    bool stopped_ = false;
    Element element_;
    Field field_ = Field::other;
    QString key_;
    // Keys of the object form whose latest value has no whole part.
    QSet<QString> badKeys_;
};

}  // namespace

QList<JobUsedItem> usedItemsFromText(const std::optional<QString>& text) {
    if (!text) return {};
    UsedItemsReader reader;
    // Items gathered before the failure are dropped too: the list is complete or empty.
    if (!readJsonText(*text, reader)) return {};
    return std::move(reader.items);
}

QMap<QString, qint64> deductedAmountsFromText(const std::optional<QString>& text) {
    if (!text) return {};
    DeductedAmountsReader reader;
    if (readJsonText(*text, reader)) return std::move(reader.amounts);
    // Tells a reading that stopped at a nested id from text that was rejected outright, which
    // gives an empty map.
    if (!reader.needsTree) return {};
    // The last argument turns exceptions off, so malformed text comes back as a discarded value.
    const Json decoded = Json::parse(text->toStdString(), nullptr, false);
    if (decoded.is_discarded()) return {};
    return deductedAmountsFromValue(decoded);
}

// A wrong kind of value in one strictly read field throws TypeError and yields no job at all.
Job Job::fromMap(const Json& map) {
    if (!map.is_object()) wrongKind("job", map, "Map");
    // A lasting null that the lambda below can return by reference for a missing key; the list
    // parsers turn it into an empty result.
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
    // The status is held in upper case, so "done" becomes "DONE". An empty stored status stays
    // empty; only an absent or null one becomes PENDING.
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
    // The strict parser: an unreadable quantity fails the whole job here, where
    // deductedAmountsFromText would return a partial or empty map.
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
    // Without a usable created_at the job takes the current time, so reading the same map twice
    // can give different values.
    job.createdAt = dateTime(map, "created_at").value_or(Clock::now());
    job.updatedAt = dateTime(map, "updated_at");
    return job;
}

// Writes each of its keys every time, with null for missing optionals. record_no is read by
// fromMap but not written here.
Json Job::toMap() const {
    Json items = Json::array();
    for (const JobUsedItem& item : usedItems) items.push_back(item.toMap());
    // The list form is written whichever form was read: {"a": 2} comes back as [{"id": "a", "qty":
    // 2}]. QMap iterates in key order, so the output order is stable.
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
    // An empty signature is stored as null, which fromMap reads back as empty text.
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

// Letter case counts: "custom_paint" matches and "Custom_paint" does not.
bool isJobTitleKey(const QString& title) {
    return title.startsWith(QLatin1String("jobs.")) || title.startsWith(QLatin1String("quick_title_")) ||
           title.startsWith(QLatin1String("custom_"));
}

// Each line is rounded before it is added, so the total equals the sum of the rounded lines. With
// 2 decimals, three single items at 0.334 give 0.33 each and 0.99 in total, not 1.00. The final
// rounding removes binary drift from the additions. Bad elements count as 0.
double usedItemsCost(const Json& items, int decimals) {
    if (!items.is_array()) return 0;
    double sum = 0;
    for (const Json& item : items) {
        const double line = double(lenientQuantity(item)) * lenientNumber(item, "cost_per_item").value_or(0);
        sum += roundTo(line, decimals);
    }
    return roundTo(sum, decimals);
}

// With price_2 the first piece costs price and each further one price_2: quantity 3, price 10 and
// price_2 8 give {10, 16}. Without price_2 the result is the single amount {30}.
QList<double> usedItemLineAmounts(const Json& item, int decimals) {
    const qint64 q = lenientQuantity(item);
    const std::optional<double> price = lenientNumber(item, "price");
    // The unit price is rounded before it is multiplied, unlike in usedItemsCost: ten pieces at
    // 1.234 with 2 decimals give 12.30, not 12.34.
    const double unit = roundTo(price ? *price : lenientNumber(item, "cost_per_item").value_or(0), decimals);
    const std::optional<double> price2 = lenientNumber(item, "price_2");
    // A quantity of 1 or less has no further pieces, so price_2 is ignored and one amount is
    // returned; quantity 0 gives {0}.
    if (!price2 || q <= 1) return {roundTo(double(q) * unit, decimals)};
    return {unit, roundTo(double(q - 1) * roundTo(*price2, decimals), decimals)};
}

}  // namespace qw
