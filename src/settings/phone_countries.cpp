/*
 * Turns phone numbers in international form into a country and a national part. The country table
 * is read from a JSON asset on first use, with a few base rows corrected on the way in, and stays
 * in memory unchanged. Splitting strips the separators, tries the caller's preferred country, and
 * then takes the longest calling code that begins the number. Where several countries share that
 * code, a small table names the one to use. Results point into the shared table, so they stay
 * valid for the life of the process.
 */
#include "settings/phone_countries.h"

#include "core/json.h"
#include "core/log.h"
#include "core/translations.h"

#include <QFile>
#include <QRegularExpression>
#include <stdexcept>

namespace qw {

namespace {

struct Correction {
    const char* iso;
    const char* name;
    const char* dial;
    int min, max;
};

// Matched by ISO code and applied to base rows only. A row is replaced only when its calling code
// differs from the one here, so the lengths listed do not touch a row whose code already agrees.
constexpr Correction kCorrections[] = {
    {"IT", "Italy", "39", 6, 11},
    {"KY", "Cayman Islands", "1345", 7, 7},
    {"VA", "Holy See (Vatican City State)", "39", 10, 10},
};

// The country a number with a shared calling code belongs to by default.
const QMap<QString, QString>& preferredByDialCode() {
    // Consulted after the longest match is known. If the first row found for "1" is not US, the US
    // row takes its place. A calling code missing here keeps the first matching row.
    static const QMap<QString, QString> table = {
        {"1", "US"},   {"7", "RU"},   {"39", "IT"},  {"44", "GB"},  {"47", "NO"},  {"61", "AU"},  {"64", "NZ"},
        {"212", "MA"}, {"262", "RE"}, {"358", "FI"}, {"500", "FK"}, {"590", "GP"}, {"599", "CW"}, {"672", "NF"},
    };
    return table;
}

// Throws std::runtime_error for a missing or non-text field, whereas the at() and get() calls in
// rowOf throw Json::exception. buildPhoneCountries converts the second kind, so its callers see
// one type.
QString text(const Json& o, const char* key) {
    const auto it = o.find(key);
    if (it == o.end() || !it->is_string()) throw std::runtime_error(std::string("missing ") + key);
    return QString::fromStdString(it->get<std::string>());
}

PhoneCountry rowOf(const Json& o) {
    if (!o.is_object()) throw std::runtime_error("row is not an object");
    PhoneCountry c;
    c.name = text(o, "name");
    c.flag = text(o, "flag");
    c.isoCode = text(o, "isoCode");
    c.dialCode = text(o, "dialCode");
    c.auxCode = o.contains("auxCode") ? text(o, "auxCode") : QString();
    c.minLength = o.at("minLength").get<int>();
    c.maxLength = o.at("maxLength").get<int>();
    if (const auto it = o.find("translatedNames"); it != o.end() && it->is_object())
        for (const auto& [lang, name] : it->items())
            if (name.is_string())
                c.translatedNames.insert(QString::fromStdString(lang), QString::fromStdString(name.get<std::string>()));
    return c;
}

}  // namespace

PhoneCountry correctPhoneCountry(const PhoneCountry& row) {
    for (const auto& c : kCorrections) {
        if (row.isoCode != QLatin1String(c.iso)) continue;
        if (row.dialCode == QLatin1String(c.dial)) return row;
        PhoneCountry fixed = row;
        fixed.name = QString::fromUtf8(c.name);
        fixed.dialCode = QString::fromLatin1(c.dial);
        fixed.auxCode.clear();
        fixed.minLength = c.min;
        fixed.maxLength = c.max;
        return fixed;
    }
    return row;
}

std::vector<PhoneCountry> buildPhoneCountries(const QByteArray& assetJson) {
    Json doc;
    try {
        doc = Json::parse(assetJson.constData(), assetJson.constData() + assetJson.size());
    } catch (const Json::exception& e) {
        throw std::runtime_error(e.what());
    }
    if (!doc.is_object() || !doc.contains("base") || !doc["base"].is_array() || !doc.contains("added") ||
        !doc["added"].is_array())
        throw std::runtime_error("expected an object with the lists \"base\" and \"added\"");
    std::vector<PhoneCountry> rows;
    try {
        for (const auto& o : doc["base"]) rows.push_back(correctPhoneCountry(rowOf(o)));
        for (const auto& o : doc["added"]) rows.push_back(rowOf(o));
    } catch (const Json::exception& e) {
        throw std::runtime_error(e.what());
    }
    return rows;
}

const std::vector<PhoneCountry>& phoneCountries() {
    // The initialiser runs once. A missing or malformed asset is logged and leaves an empty table
    // until the process ends, and every non-empty number then comes back unmatched.
    static const std::vector<PhoneCountry> table = [] {
        QFile file(assetsDir() + QStringLiteral("/phone_countries.json"));
        try {
            if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error(file.errorString().toStdString());
            return buildPhoneCountries(file.readAll());
        } catch (const std::exception& e) {
            debugLog(QStringLiteral("[PhoneCountries] cannot read %1: %2")
                         .arg(file.fileName(), QString::fromUtf8(e.what())));
            return std::vector<PhoneCountry>{};
        }
    }();
    return table;
}

std::optional<ParsedPhoneNumber> splitPhoneNumber(const std::optional<QString>& phone,
                                                  const std::optional<QString>& preferredIso) {
    // "+44 20 7946 0000" loses its spaces and its plus, giving "442079460000". The row with "44"
    // matches, and what follows the code, "2079460000", is the national part.
    if (!phone || phone->isEmpty()) return std::nullopt;
    static const QRegularExpression separators(QStringLiteral("[\\s\\-\\(\\)]"));
    QString d = *phone;
    d.remove(separators);
    if (d.startsWith(QLatin1Char('+'))) d.remove(0, 1);
    if (d.isEmpty()) return std::nullopt;

    const auto& table = phoneCountries();
    const auto found = [&](const PhoneCountry& row) {
        return ParsedPhoneNumber{&row, d.mid(row.dialCode.size()).trimmed(), false};
    };
    if (preferredIso) {
        for (const auto& row : table) {
            if (row.isoCode != *preferredIso) continue;
            if (d.startsWith(row.dialCode)) return found(row);
            // The first row with the preferred code decides. If its calling code does not begin
            // the number, the search below runs as though no preference was given.
            break;
        }
    }
    const PhoneCountry* best = nullptr;
    for (const auto& row : table) {
        if (row.dialCode.isEmpty() || !d.startsWith(row.dialCode)) continue;
        // The longest code wins: a number starting with "1345" fits both "1" and "1345" and goes
        // to the Cayman Islands. On equal length the earlier row stays.
        if (!best || row.dialCode.size() > best->dialCode.size()) best = &row;
    }
    if (!best) return ParsedPhoneNumber{nullptr, QLatin1Char('+') + d, true};
    const auto preferred = preferredByDialCode().constFind(best->dialCode);
    if (preferred != preferredByDialCode().constEnd() && *preferred != best->isoCode) {
        for (const auto& row : table) {
            if (row.isoCode == *preferred && row.dialCode == best->dialCode) {
                best = &row;
                break;
            }
        }
    }
    return found(*best);
}

}  // namespace qw
