#pragma once
// Countries and territories with their calling codes, and splitting a number in
// international form into its country and national part.
#include <QMap>
#include <QString>
#include <optional>
#include <vector>

namespace qw {

struct PhoneCountry {
    QString name;                            // English name
    QMap<QString, QString> translatedNames;  // language code -> name
    QString flag;                            // flag emoji
    QString isoCode;                         // ISO 3166-1 alpha-2, upper case
    QString dialCode;                        // digits without "+": "1", "44", "1876"
    QString auxCode;
    int minLength = 0;  // digits of a national number
    int maxLength = 0;

    // The name for a language code, else the English name.
    QString localizedName(const QString& languageCode) const {
        const QString n = translatedNames.value(languageCode);
        return n.isEmpty() ? name : n;
    }
};

// The table: the base rows (by English name) with the corrections applied, then
// the added rows. Built once from assets/phone_countries.json; the same list for
// the life of the process.
const std::vector<PhoneCountry>& phoneCountries();

// A base row whose code is corrected and whose calling code differs from the
// corrected one comes back with the corrected name, calling code and lengths
// (flag and translated names kept, auxCode empty); any other row unchanged.
PhoneCountry correctPhoneCountry(const PhoneCountry& row);

// Builds the table from the asset's text; throws std::runtime_error when the
// text is not the expected form.
std::vector<PhoneCountry> buildPhoneCountries(const QByteArray& assetJson);

struct ParsedPhoneNumber {
    const PhoneCountry* country = nullptr;  // a row of phoneCountries(), or none
    QString number;                         // national part, or "+" and the digits when nothing matched
    bool unmatched = false;
};

// Splits "+44 20 7946 0000" into the United Kingdom and "2079460000". A given
// preferred ISO code wins when its calling code fits the number. Nothing for an
// empty number.
std::optional<ParsedPhoneNumber> splitPhoneNumber(const std::optional<QString>& phone,
                                                  const std::optional<QString>& preferredIso = {});

}  // namespace qw
