#pragma once
// One record of the key knowledge base, as the "vehicle-keys" function sent
// it: the reply object is kept unchanged (key order included) and fields are
// read from it on demand. Nothing of it is stored locally or sent back.
#include "core/enums.h"
#include "core/json.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace qw {

class VehicleKeyRecord {
public:
    VehicleKeyRecord() : object_(Json::object()) {}
    explicit VehicleKeyRecord(Json object) : object_(object.is_object() ? std::move(object) : Json::object()) {}

    const Json& json() const { return object_; }
    // A section ("key", "programming", ...): an empty object when absent or not an object.
    const Json& section(const char* name) const;
    // The value at a dotted path ("programming.obd.location"); nullptr when a
    // step meets something that is not an object or the member is absent.
    const Json* valueAt(const QString& path) const;
    // The record's markets; "worldwide" alone when the list is absent, not a list or empty.
    QStringList regions() const;
    QString id() const;

private:
    Json object_;
};

// ---- reading rules ----
// The value's text form: a text as it stands, other values in their JSON
// form; absent (or null) is the empty text.
QString textOfValue(const Json* value);
// Written as text and trimmed; none when absent or blank.
std::optional<QString> trimmedTextOf(const Json* value);
std::optional<QString> trimmedTextOf(const Json& parent, const char* name);
// Each item of a JSON list written as text; anything else gives no items.
QStringList textListOf(const Json* value);
QStringList textListOf(const Json& parent, const char* name);
// A number cut to its whole part; none when absent or null. Any other kind
// makes the record malformed (MalformedKeyRecord).
std::optional<qint64> wholeNumberOf(const Json* value);
// The same for showing: a value of another kind ("2015" as text) shows as not given, so one
// odd field does not take the rest of the record off the screen.
std::optional<qint64> shownWholeNumberOf(const Json* value);
const Json* memberOf(const Json& parent, const char* name);

class MalformedKeyRecord : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A catalogue text token: two lower-case letters, "_", ten lower-case hex digits.
bool isKeyTextToken(const QString& text);

std::optional<KeyType> keyTypeFromToken(const std::optional<QString>& token);

struct KeyOption {
    QString name;
    std::optional<QString> status;
    std::optional<QString> statusNote;
    QStringList notes;  // catalogue text tokens
    bool recommended = false;
};
std::vector<KeyOption> keyOptionsOf(const Json* value);

struct KeyFrequency {
    Json mhz = 0;  // the number as received, so 433.92 reads back as 433.92
    std::optional<QString> mod;
    QString text() const;  // "433.92 MHz" or "433.92 MHz (FSK)"
};

// ---- record readers (never fail on an absent field) ----
QString keyNameOf(const VehicleKeyRecord& r);  // "-" when absent
std::optional<QString> generationOf(const VehicleKeyRecord& r);
std::optional<QString> keyTypeTokenOf(const VehicleKeyRecord& r);
std::optional<KeyType> keyTypeOf(const VehicleKeyRecord& r);
std::optional<QString> turnDirectionOf(const VehicleKeyRecord& r);
QStringList batteriesOf(const VehicleKeyRecord& r);
std::vector<KeyFrequency> frequenciesOf(const VehicleKeyRecord& r);
std::optional<QString> cloneableOf(const VehicleKeyRecord& r);
QStringList imagesOf(const VehicleKeyRecord& r);
// The years as shown: a year that is not a number counts as none.
std::optional<qint64> yearFromOf(const VehicleKeyRecord& r);
std::optional<qint64> yearToOf(const VehicleKeyRecord& r);
// "2015", "2015–2019" (en dash), or empty without a first year.
QString yearRangeText(const VehicleKeyRecord& r);
// "ID48", "ID48 · Megamos", or empty without a chip.
QString chipLineOf(const VehicleKeyRecord& r);
// Make, model, generation and year range, the non-empty ones joined by " · ".
QString vehicleLineOf(const VehicleKeyRecord& r);

// ---- labels ----
QString notSpecifiedText();
// The translation of "vehicle_key.<group>.<value>", the value itself when the
// translation files lack that key, "vehicle_key.not_specified" when empty.
QString keyValueLabel(const QString& group, const std::optional<QString>& value);
// The public address of a key photo in the bucket "vehicle-key-images".
QString keyImagePublicUrl(const QString& objectPath);

}  // namespace qw
