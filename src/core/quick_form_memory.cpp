/*
 * Carries field values between two forms in one JSON object, indexed by field key. Values enter
 * through absorb and setOrRemoveList, which turn blank ones away, and leave through typed readers
 * that look the key up with find, check the shape of the whole value and only then convert it. A
 * value of the wrong shape therefore gives nothing instead of an exception or a partial result.
 * The static builders produce the same shapes the readers test for, so the two sides must change
 * together.
 */
#include "core/quick_form_memory.h"

namespace qw {

namespace {
std::string keyOf(const QString& key) { return key.toStdString(); }

QByteArray bytesOf(const Json& value) {
    const auto& binary = value.get_binary();
    return QByteArray(reinterpret_cast<const char*>(binary.data()), qsizetype(binary.size()));
}

// Guards the at("bytes") and at("name") calls in the file readers, because at throws on a missing
// key and get_binary throws on a value that is not binary. Further members in the object are
// accepted and ignored.
bool isNamedFile(const Json& value) {
    if (!value.is_object()) return false;
    const auto bytes = value.find("bytes");
    const auto name = value.find("name");
    return bytes != value.end() && bytes->is_binary() && name != value.end() && name->is_string();
}

// An empty array passes. The array test must come first, since looping over a JSON object would
// visit its member values as if they were list entries.
template <class Check> bool allOf(const Json& list, Check check) {
    if (!list.is_array()) return false;
    for (const auto& item : list)
        if (!check(item)) return false;
    return true;
}
}  // namespace

// Numbers, booleans, objects and binary values are never blank, so 0 and false count as real
// input. A list is judged by its length alone: [""] is not blank.
bool isBlankMemoryValue(const Json& value) {
    if (value.is_null()) return true;
    if (value.is_string()) return QString::fromStdString(value.get<std::string>()).trimmed().isEmpty();
    if (value.is_array()) return value.empty();
    return false;
}

Json QuickFormMemory::bytesValue(const QByteArray& bytes) {
    // Json::binary is what makes is_binary true later; a plain byte vector would turn into an
    // array of numbers, which readBytes and readBytesList reject.
    return Json::binary(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

Json QuickFormMemory::bytesListValue(const QList<QByteArray>& list) {
    Json out = Json::array();
    for (const auto& bytes : list) out.push_back(bytesValue(bytes));
    return out;
}

Json QuickFormMemory::namedFilesValue(const QList<NamedFile>& files) {
    Json out = Json::array();
    for (const auto& file : files) {
        Json entry = Json::object();
        entry["bytes"] = bytesValue(file.bytes);
        entry["name"] = file.name.toStdString();
        out.push_back(std::move(entry));
    }
    return out;
}

const Json* QuickFormMemory::find(const QString& key) const {
    const auto it = values_.find(keyOf(key));
    // The pointer leads into values_, so it must not be kept across a change to the memory.
    return it == values_.end() ? nullptr : &*it;
}

bool QuickFormMemory::contains(const QString& key) const { return find(key) != nullptr; }

QStringList QuickFormMemory::keys() const {
    QStringList out;
    for (auto it = values_.begin(); it != values_.end(); ++it) out << QString::fromStdString(it.key());
    return out;
}

void QuickFormMemory::absorb(const Json& fields) {
    if (!fields.is_object()) return;
    // A blank entry is skipped and does not delete anything: absorbing {"title": "", "qty": 3}
    // sets qty and leaves an earlier title as it was.
    for (auto it = fields.begin(); it != fields.end(); ++it)
        if (!isBlankMemoryValue(it.value())) values_[it.key()] = it.value();
}

void QuickFormMemory::setOrRemoveList(const QString& key, const Json& list) {
    // Anything that is not an array, null included, also takes the remove branch. The entries
    // themselves are not checked.
    if (list.is_array() && !list.empty())
        values_[keyOf(key)] = list;
    else
        remove(key);
}

void QuickFormMemory::remove(const QString& key) { values_.erase(keyOf(key)); }

QString QuickFormMemory::textOf(const QString& key) const {
    const Json* value = find(key);
    if (!value || value->is_null()) return {};
    // Texts need their own branch because dump would wrap them in quotation marks and escape them;
    // a list such as ["a","b"] does come back in that JSON form.
    if (value->is_string()) return QString::fromStdString(value->get<std::string>());
    return QString::fromStdString(value->dump());
}

std::optional<QString> QuickFormMemory::readText(const QString& key) const {
    const Json* value = find(key);
    if (!value || !value->is_string()) return std::nullopt;
    return QString::fromStdString(value->get<std::string>());
}

std::optional<QStringList> QuickFormMemory::readTextList(const QString& key) const {
    const Json* value = find(key);
    // One entry of another type rejects the whole list: ["a", 1] gives nothing, not a list holding
    // just "a".
    if (!value || !allOf(*value, [](const Json& v) { return v.is_string(); })) return std::nullopt;
    QStringList out;
    for (const auto& item : *value) out << QString::fromStdString(item.get<std::string>());
    return out;
}

std::optional<QList<QByteArray>> QuickFormMemory::readBytesList(const QString& key) const {
    const Json* value = find(key);
    if (!value || !allOf(*value, [](const Json& v) { return v.is_binary(); })) return std::nullopt;
    QList<QByteArray> out;
    for (const auto& item : *value) out << bytesOf(item);
    return out;
}

std::optional<QList<NamedFile>> QuickFormMemory::readNamedFiles(const QString& key) const {
    const Json* value = find(key);
    if (!value || !allOf(*value, isNamedFile)) return std::nullopt;
    QList<NamedFile> out;
    for (const auto& item : *value)
        out << NamedFile{bytesOf(item.at("bytes")), QString::fromStdString(item.at("name").get<std::string>())};
    return out;
}

std::optional<QList<NamedFile>> QuickFormMemory::readFileEntries(const QString& key) const {
    const Json* value = find(key);
    // Each entry has passed one of the two tests, so in the loop below an entry that is not binary
    // must be a named file and the at calls find their members.
    if (!value || !allOf(*value, [](const Json& v) { return v.is_binary() || isNamedFile(v); })) return std::nullopt;
    QList<NamedFile> out;
    for (const auto& item : *value) {
        if (item.is_binary())
            out << NamedFile{bytesOf(item), QString()};
        else
            out << NamedFile{bytesOf(item.at("bytes")), QString::fromStdString(item.at("name").get<std::string>())};
    }
    return out;
}

std::optional<QByteArray> QuickFormMemory::readBytes(const QString& key) const {
    const Json* value = find(key);
    if (!value || !value->is_binary()) return std::nullopt;
    return bytesOf(*value);
}

std::optional<bool> QuickFormMemory::readYesNo(const QString& key) const {
    const Json* value = find(key);
    if (!value || !value->is_boolean()) return std::nullopt;
    return value->get<bool>();
}

std::optional<double> QuickFormMemory::readNumber(const QString& key) const {
    const Json* value = find(key);
    // No text is converted: a stored "3" gives nothing, while a stored 3 gives 3.0.
    if (!value || !value->is_number()) return std::nullopt;
    return value->get<double>();
}

std::optional<std::vector<Json>> QuickFormMemory::readMapList(const QString& key) const {
    const Json* value = find(key);
    if (!value || !allOf(*value, [](const Json& v) { return v.is_object(); })) return std::nullopt;
    return std::vector<Json>(value->begin(), value->end());
}

Json QuickFormMemory::fillBlanks(const Json& fields, const QuickFormMemory& memory, const QSet<QString>& allowedKeys) {
    // Works on a copy, so the caller's map is untouched; input that is not an object counts as
    // having no fields.
    Json out = fields.is_object() ? fields : Json::object();
    for (auto it = memory.values_.begin(); it != memory.values_.end(); ++it) {
        if (!allowedKeys.contains(QString::fromStdString(it.key()))) continue;
        const auto current = out.find(it.key());
        // With fields {"title": " ", "qty": 0} and a memory of title "Roof" and qty 5, the title
        // becomes "Roof" but qty stays 0, because a number is not blank.
        if (current == out.end() || isBlankMemoryValue(*current)) out[it.key()] = it.value();
    }
    return out;
}

QString QuickFormMemory::toString() const {
    return QStringLiteral("QuickFormMemory(") + keys().join(QStringLiteral(", ")) + QLatin1Char(')');
}

}  // namespace qw
