/*
 * Reads the fields of a key record out of its JSON and turns them into display text. memberOf
 * finds a value, the text, list and number helpers convert it, and the named accessors build on
 * those. Most absent or wrongly shaped fields become an empty or unset result, so a sparse record
 * can still be shown; wholeNumberOf is the strict one and throws. Labels come from the
 * translations and image addresses from the backend client.
 */
#include "features/vehicle_keys/vehicle_key_record.h"

#include "backend/backend_client.h"
#include "core/translations.h"

#include <QRegularExpression>

namespace qw {

namespace {
const Json& emptyObject() {
    // Static, so section can return a reference even when the record lacks the section; look-ups
    // in it then find nothing.
    static const Json empty = Json::object();
    return empty;
}
}  // namespace

// A parent that is not an object gives null, so look-ups can be chained. The pointer leads into
// the parent and is valid only while that lives unchanged. A member holding JSON null comes back
// as a real pointer, which is why callers also test is_null.
const Json* memberOf(const Json& parent, const char* name) {
    if (!parent.is_object()) return nullptr;
    const auto it = parent.find(name);
    return it == parent.end() ? nullptr : &*it;
}

const Json& VehicleKeyRecord::section(const char* name) const {
    const Json* v = memberOf(object_, name);
    return v && v->is_object() ? *v : emptyObject();
}

// Follows object members only: "key.chip" goes to key and then chip, while "key.batteries.0" gives
// null because a list has no named members.
const Json* VehicleKeyRecord::valueAt(const QString& path) const {
    const Json* at = &object_;
    for (const QString& part : path.split(QLatin1Char('.'))) {
        at = memberOf(*at, part.toUtf8().constData());
        if (!at) return nullptr;
    }
    return at;
}

QStringList VehicleKeyRecord::regions() const {
    QStringList list = textListOf(object_, "regions");
    // A missing, empty or wrongly shaped list counts as worldwide, so the result is never empty.
    if (list.isEmpty()) list.append(QStringLiteral("worldwide"));
    return list;
}

QString VehicleKeyRecord::id() const { return textOfValue(memberOf(object_, "id")); }

QString textOfValue(const Json* value) {
    if (!value || value->is_null()) return {};
    if (value->is_string()) return QString::fromStdString(value->get<std::string>());
    // Other values are written as JSON, so the number 2015 becomes "2015" and true becomes "true".
    return QString::fromStdString(value->dump());
}

std::optional<QString> trimmedTextOf(const Json* value) {
    if (!value || value->is_null()) return std::nullopt;
    // Text of blanks only counts as absent, which lets callers use value_or or try another field.
    const QString t = textOfValue(value).trimmed();
    if (t.isEmpty()) return std::nullopt;
    return t;
}

std::optional<QString> trimmedTextOf(const Json& parent, const char* name) {
    return trimmedTextOf(memberOf(parent, name));
}

QStringList textListOf(const Json* value) {
    QStringList out;
    if (!value || !value->is_array()) return out;
    // A null item stays in the list as an empty string: "a", null, 3 gives "a", "", "3".
    for (const Json& item : *value) out.append(textOfValue(&item));
    return out;
}

QStringList textListOf(const Json& parent, const char* name) { return textListOf(memberOf(parent, name)); }

std::optional<qint64> wholeNumberOf(const Json* value) {
    if (!value || value->is_null()) return std::nullopt;
    if (value->is_number_integer()) return value->get<qint64>();
    // The fraction is cut off, so 2015.9 gives 2015. Text such as "2015" is not converted and
    // reaches the throw below.
    if (value->is_number_float()) return static_cast<qint64>(value->get<double>());
    throw MalformedKeyRecord("a whole number was expected");
}

std::optional<qint64> shownWholeNumberOf(const Json* value) {
    // For display a wrong type counts as absent, so one bad year does not stop the page as the
    // exception of wholeNumberOf would.
    if (!value || !value->is_number()) return std::nullopt;
    return wholeNumberOf(value);
}

bool isKeyTextToken(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("^[a-z]{2}_[0-9a-f]{10}$"));
    // The size test is needed because $ also matches before a final line break: "ab_0123456789"
    // has 13 characters and passes, but with a line break after it there are 14 and it is refused.
    return text.size() == 13 && pattern.match(text).hasMatch();
}

std::optional<KeyType> keyTypeFromToken(const std::optional<QString>& token) {
    if (!token) return std::nullopt;
    static const std::pair<const char*, KeyType> table[] = {
        {"remote_key", KeyType::remoteKey},
        {"smart_key", KeyType::smartKey},
        {"remote", KeyType::remote},
        {"transponder_key", KeyType::transponderKey},
        {"slot_key", KeyType::slotKey},
        {"mechanical_key", KeyType::mechanicalKey},
        {"resistor_key", KeyType::resistorKey},
        {"key_ir", KeyType::keyIr},
        {"transponder_ir", KeyType::transponderIr},
    };
    const QString t = token->trimmed();
    // The match is exact and case-sensitive once blanks are trimmed; an unknown token gives no
    // type.
    for (const auto& [name, type] : table)
        if (t == QLatin1String(name)) return type;
    return std::nullopt;
}

std::vector<KeyOption> keyOptionsOf(const Json* value) {
    std::vector<KeyOption> out;
    if (!value || !value->is_array()) return out;
    for (const Json& item : *value) {
        if (!item.is_object()) continue;
        KeyOption o;
        o.name = textOfValue(memberOf(item, "name"));
        // A missing status stays unset, whereas a missing name becomes an empty string.
        if (const Json* s = memberOf(item, "status"); s && !s->is_null()) o.status = textOfValue(s);
        if (const Json* n = memberOf(item, "status_note"); n && !n->is_null()) o.statusNote = textOfValue(n);
        o.notes = textListOf(item, "notes");
        const Json* rec = memberOf(item, "recommended");
        // Only a JSON true counts; 1 or "true" does not. The type is tested first because
        // get<bool> throws on other types.
        o.recommended = rec && rec->is_boolean() && rec->get<bool>();
        out.push_back(std::move(o));
    }
    return out;
}

QString KeyFrequency::text() const {
    // The number is printed as JSON, without rounding: 433.92 with the modulation "ask" gives
    // "433.92 MHz (ASK)".
    QString t = QString::fromStdString(mhz.dump()) + QStringLiteral(" MHz");
    if (mod) t += QStringLiteral(" (") + mod->toUpper() + QStringLiteral(")");
    return t;
}

QString keyNameOf(const VehicleKeyRecord& r) {
    return trimmedTextOf(r.json(), "key_name").value_or(QStringLiteral("-"));
}

std::optional<QString> generationOf(const VehicleKeyRecord& r) { return trimmedTextOf(r.json(), "generation"); }
std::optional<QString> keyTypeTokenOf(const VehicleKeyRecord& r) { return trimmedTextOf(r.json(), "key_type"); }
std::optional<KeyType> keyTypeOf(const VehicleKeyRecord& r) { return keyTypeFromToken(keyTypeTokenOf(r)); }

std::optional<QString> turnDirectionOf(const VehicleKeyRecord& r) {
    // The key's own value wins; the one from the decoding section is used only when that is absent
    // or blank.
    if (auto own = trimmedTextOf(r.section("key"), "turn_direction")) return own;
    return trimmedTextOf(r.section("decoding"), "turn_direction_lhd");
}

QStringList batteriesOf(const VehicleKeyRecord& r) { return textListOf(r.section("key"), "batteries"); }

std::vector<KeyFrequency> frequenciesOf(const VehicleKeyRecord& r) {
    std::vector<KeyFrequency> out;
    const Json* list = memberOf(r.section("key"), "frequencies");
    if (!list || !list->is_array()) return out;
    for (const Json& item : *list) {
        if (!item.is_object()) continue;
        KeyFrequency f;
        // Kept as a JSON number and not converted, so text() can print it as it was delivered.
        if (const Json* m = memberOf(item, "mhz"); m && m->is_number()) f.mhz = *m;
        if (const Json* mod = memberOf(item, "mod"); mod && !mod->is_null()) f.mod = textOfValue(mod);
        out.push_back(std::move(f));
    }
    return out;
}

std::optional<QString> cloneableOf(const VehicleKeyRecord& r) { return trimmedTextOf(r.section("key"), "cloneable"); }
QStringList imagesOf(const VehicleKeyRecord& r) { return textListOf(r.json(), "images"); }
std::optional<qint64> yearFromOf(const VehicleKeyRecord& r) {
    return shownWholeNumberOf(memberOf(r.json(), "year_from"));
}
std::optional<qint64> yearToOf(const VehicleKeyRecord& r) { return shownWholeNumberOf(memberOf(r.json(), "year_to")); }

QString yearRangeText(const VehicleKeyRecord& r) {
    const auto from = yearFromOf(r);
    // Without a first year nothing is shown, even if the last one is known.
    if (!from) return {};
    const auto to = yearToOf(r);
    // An open end looks like a single year: 2010 with no end and 2010 to 2010 both give "2010",
    // while 2010 to 2015 gives both years with an en dash between them.
    if (!to || *to == *from) return QString::number(*from);
    return QString::number(*from) + QChar(0x2013) + QString::number(*to);
}

QString chipLineOf(const VehicleKeyRecord& r) {
    const auto chip = trimmedTextOf(r.section("key"), "chip");
    // A family without a chip is not shown, and a family equal to the chip is not repeated.
    if (!chip) return {};
    const auto family = trimmedTextOf(r.section("key"), "chip_family");
    if (!family || *family == *chip) return *chip;
    return *chip + QStringLiteral(" · ") + *family;
}

QString vehicleLineOf(const VehicleKeyRecord& r) {
    QStringList parts;
    for (const QString& p : {textOfValue(memberOf(r.json(), "make")), textOfValue(memberOf(r.json(), "model")),
                             generationOf(r).value_or(QString()), yearRangeText(r)})
        if (!p.isEmpty()) parts.append(p);
    return parts.join(QStringLiteral(" · "));
}

QString notSpecifiedText() { return translate(QStringLiteral("vehicle_key.not_specified")); }

QString keyValueLabel(const QString& group, const std::optional<QString>& value) {
    if (!value || value->isEmpty()) return notSpecifiedText();
    const QString key = QStringLiteral("vehicle_key.") + group + QLatin1Char('.') + *value;
    const QString text = translate(key);
    // Getting the key itself back is taken to mean that there is no translation, and the raw value
    // is shown: "yes" in the group "cloneable" looks up "vehicle_key.cloneable.yes" and otherwise
    // stays "yes".
    return text == key ? *value : text;
}

QString keyImagePublicUrl(const QString& objectPath) {
    BackendClient* client = BackendClient::instance();
    // Without a backend client the address is empty, so callers have to expect that.
    if (!client) return {};
    return client->publicUrl(QStringLiteral("vehicle-key-images"), objectPath);
}

}  // namespace qw
