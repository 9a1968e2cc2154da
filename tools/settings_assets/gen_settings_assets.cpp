// Writes assets/currencies.json and assets/phone_countries.json from the data
// installed on the machine: Debian's iso-codes (code lists, flags), ICU (names,
// symbols) and libphonenumber (calling codes, number lengths).
// Build and run with tools/settings_assets/generate.sh.
#include <phonenumbers/phonenumber.pb.h>
#include <phonenumbers/phonenumberutil.h>
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/ucurr.h>
#include <unicode/unistr.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

using Json = nlohmann::ordered_json;
using i18n::phonenumbers::PhoneNumber;
using i18n::phonenumbers::PhoneNumberUtil;

namespace {

// Reads and parses the whole file. A missing file or broken JSON throws, and main reports it and
// returns 1.
Json readJson(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read " + path);
    return Json::parse(in);
}

std::string utf8(const icu::UnicodeString& s) {
    std::string out;
    s.toUTF8String(out);
    return out;
}

// ISO 4217 minor units. Every current currency not listed has 2.
int isoMinorUnits(const std::string& code) {
    // JPY gives 0, KWD gives 3, and EUR, being in neither set, falls through to 2. A code unknown
    // to both sets also gets 2, so a new currency with other units has to be entered here.
    static const std::set<std::string> zero = {"BIF", "CLP", "DJF", "GNF", "ISK", "JPY", "KMF", "KRW",
                                               "PYG", "RWF", "UGX", "VND", "VUV", "XAF", "XOF", "XPF"};
    static const std::set<std::string> three = {"BHD", "IQD", "JOD", "KWD", "LYD", "OMR", "TND"};
    if (zero.count(code)) return 0;
    if (three.count(code)) return 3;
    return 2;
}

// Fund codes, precious metals, drawing rights and test codes are not money a
// business invoices in.
bool isTradingCurrency(const std::string& code) {
    static const std::set<std::string> skip = {"BOV", "CHE", "CHW", "CLF", "COU", "MXV", "USN", "UYI",
                                               "UYW", "XAG", "XAU", "XBA", "XBB", "XBC", "XBD", "XDR",
                                               "XPD", "XPT", "XSU", "XTS", "XUA", "XXX"};
    return !skip.count(code);
}

// Asks ICU for the English symbol first. When ICU has none it answers with the code itself, so the
// narrow form is tried next: EUR gives € at once, while SEK comes back as SEK and then becomes kr.
// If both calls fail the code is the result.
std::string currencySymbol(const std::string& code) {
    icu::UnicodeString ucode = icu::UnicodeString::fromUTF8(code);
    UErrorCode status = U_ZERO_ERROR;
    UBool isChoice = false;
    int32_t len = 0;
    const UChar* sym = ucurr_getName(ucode.getTerminatedBuffer(), "en", UCURR_SYMBOL_NAME, &isChoice, &len, &status);
    std::string out = U_SUCCESS(status) ? utf8(icu::UnicodeString(sym, len)) : code;
    if (out == code) {
        // ICU calls return at once when the status they get already holds an error, so it is
        // cleared before the second try.
        status = U_ZERO_ERROR;
        const UChar* narrow =
            ucurr_getName(ucode.getTerminatedBuffer(), "en", UCURR_NARROW_SYMBOL_NAME, &isChoice, &len, &status);
        if (U_SUCCESS(status)) out = utf8(icu::UnicodeString(narrow, len));
    }
    return out;
}

// The ISO list decides which currencies appear, in what order and under what name. ICU adds the
// symbol and serves as a cross-check on the decimals.
Json currencies() {
    const Json iso = readJson("/usr/share/iso-codes/json/iso_4217.json");
    Json list = Json::array();
    for (const auto& c : iso.at("4217")) {
        const std::string code = c.at("alpha_3");
        if (!isTradingCurrency(code)) continue;
        icu::UnicodeString ucode = icu::UnicodeString::fromUTF8(code);
        UErrorCode status = U_ZERO_ERROR;
        const int icuDigits = ucurr_getDefaultFractionDigits(ucode.getTerminatedBuffer(), &status);
        const int decimals = isoMinorUnits(code);
        // A difference is only reported on stderr; the ISO value is the one written.
        if (U_SUCCESS(status) && icuDigits != decimals)
            std::cerr << "note: " << code << " ISO " << decimals << " decimals, ICU " << icuDigits << "\n";
        list.push_back(
            {{"code", code}, {"name", c.at("name")}, {"symbol", currencySymbol(code)}, {"decimals", decimals}});
    }
    return list;
}

// Name languages of the base rows: our key -> ICU locale.
const std::vector<std::pair<std::string, std::string>> kBaseNameLanguages = {
    {"sk", "sk"},       {"se", "se"},           {"pl", "pl"},           {"no", "nb"},
    {"ja", "ja"},       {"it", "it"},           {"zh", "zh_Hans"},      {"nl", "nl"},
    {"de", "de"},       {"fr", "fr"},           {"es", "es"},           {"en", "en"},
    {"pt_BR", "pt_BR"}, {"sr-Cyrl", "sr_Cyrl"}, {"sr-Latn", "sr_Latn"}, {"zh_TW", "zh_Hant_TW"},
    {"tr", "tr"},       {"ro", "ro"},           {"ar", "ar"},           {"fa", "fa"},
    {"yue", "yue"}};
// A shorter set than the base rows get, used for the rows added after the table. Here the key is
// also the ICU locale, so no mapping is needed.
const std::vector<std::string> kAddedNameLanguages = {"en", "tr", "nl", "de", "fr", "es", "pl", "ru", "ar"};

// The locale is built from a region alone, with an empty language, because only the country part
// is displayed. Where ICU has no name for the region it gives back the code.
std::string regionName(const std::string& iso, const std::string& locale) {
    icu::UnicodeString name;
    icu::Locale("", iso.c_str()).getDisplayCountry(icu::Locale(locale.c_str()), name);
    return utf8(name);
}

// Each letter becomes its regional indicator symbol, counted from A at U+1F1E6, and a pair of them
// is drawn as a flag: for TR, T is 19 further on and R 17, giving U+1F1F9 U+1F1F7. The sum holds
// only for the capitals A to Z.
std::string flagOf(const std::string& iso) {
    icu::UnicodeString flag;
    for (char c : iso) flag.append(static_cast<UChar32>(0x1F1E6 + (c - 'A')));
    return utf8(flag);
}

// Both stay 0 when no length was found.
struct Lengths {
    int min = 0;
    int max = 0;
};

// The national number lengths the numbering plan of the calling code allows.
Lengths possibleLengths(const PhoneNumberUtil& util, int countryCode) {
    // Tries out numbers made of 1 to 17 twos and notes which lengths the library accepts. Only the
    // shortest and longest are kept, so a gap between them is lost: 7 and 9 would be stored as 7
    // to 9. The test knows only the calling code, so countries that share one get the same range.
    Lengths out;
    for (int n = 1; n <= 17; ++n) {
        PhoneNumber number;
        number.set_country_code(countryCode);
        uint64_t national = 0;
        // Adds one digit per turn, so n = 3 gives 222. A digit other than 0 is needed because
        // leading zeros would vanish from the number, and 17 digits still fit into 64 bits.
        for (int i = 0; i < n; ++i) national = national * 10 + 2;
        number.set_national_number(national);
        const auto reason = util.IsPossibleNumberWithReason(number);
        // Lengths that can be dialled only inside an area count too, which can make the minimum
        // shorter than a full national number.
        if (reason == PhoneNumberUtil::IS_POSSIBLE || reason == PhoneNumberUtil::IS_POSSIBLE_LOCAL_ONLY) {
            if (!out.min) out.min = n;
            out.max = n;
        }
    }
    return out;
}

Json phoneCountries() {
    const PhoneNumberUtil& util = *PhoneNumberUtil::GetInstance();
    const Json iso = readJson("/usr/share/iso-codes/json/iso_3166-1.json");

    // Rows the program adds after the base table, and UM, which has no calling code.
    const std::set<std::string> notInBase = {"CV", "CW", "BQ", "SX", "EH", "UM"};
    // Territories the numbering library does not cover.
    const std::map<std::string, std::pair<std::string, Lengths>> manual = {
        {"AQ", {"672", {6, 6}}}, {"BV", {"47", {8, 8}}},  {"HM", {"672", {6, 6}}},
        {"TF", {"262", {9, 9}}}, {"GS", {"500", {5, 5}}}, {"PN", {"64", {8, 9}}}};
    // Members of the North American plan that keep the bare "1".
    const std::set<std::string> plainNanp = {"US", "CA", "DO"};

    struct Row {
        std::string iso;
        Json json;
    };
    std::vector<Row> rows;
    for (const auto& c : iso.at("3166-1")) {
        const std::string code = c.at("alpha_2");
        if (notInBase.count(code)) continue;
        std::string dial;
        Lengths lengths;
        // The table by hand comes first, because the library answers 0 for a region it does not
        // know and the branch below treats that as an error.
        if (auto it = manual.find(code); it != manual.end()) {
            dial = it->second.first;
            lengths = it->second.second;
        } else {
            const int cc = util.GetCountryCodeForRegion(code);
            if (!cc) throw std::runtime_error("no calling code for " + code);
            dial = std::to_string(cc);
            lengths = possibleLengths(util, cc);
            // Countries that share calling code 1 are told apart by area code, taken from the
            // library's example number. An example starting with 242 turns the dial code 1 into
            // 1242, and of the ten national digits seven are left to type, hence the fixed length.
            if (cc == 1 && !plainNanp.count(code)) {
                PhoneNumber example;
                if (!util.GetExampleNumber(code, &example)) throw std::runtime_error("no example number for " + code);
                dial += std::to_string(example.national_number()).substr(0, 3);
                lengths = {7, 7};
            }
        }
        Json names = Json::object();
        for (const auto& [key, locale] : kBaseNameLanguages) names[key] = regionName(code, locale);
        // The flag in the ISO list is used where there is one; flagOf supplies it otherwise. Keys
        // keep the order written here because the Json type is an ordered one.
        rows.push_back({code,
                        {{"name", regionName(code, "en")},
                         {"translatedNames", names},
                         {"flag", c.value("flag", flagOf(code))},
                         {"isoCode", code},
                         {"dialCode", dial},
                         {"auxCode", ""},
                         {"minLength", lengths.min},
                         {"maxLength", lengths.max}}});
    }
    UErrorCode status = U_ZERO_ERROR;
    // Sorts the names by English collation and not by bytes, which would put a name such as Åland
    // Islands after Z.
    std::unique_ptr<icu::Collator> coll(icu::Collator::createInstance(icu::Locale("en"), status));
    std::stable_sort(rows.begin(), rows.end(), [&](const Row& a, const Row& b) {
        UErrorCode st = U_ZERO_ERROR;
        return coll->compareUTF8(a.json["name"].get<std::string>(), b.json["name"].get<std::string>(), st) == UCOL_LESS;
    });
    Json base = Json::array();
    for (auto& r : rows) base.push_back(r.json);

    struct Added {
        const char* iso;
        const char* name;
        const char* dial;
        int min, max;
    };
    // SX carries its area code in the dial code, 1 and 721, with seven digits left, in the form
    // the loop above gives to such countries. CW and BQ share 599, so the dial code alone does not
    // identify a row.
    const Added added[] = {{"CV", "Cape Verde", "238", 7, 7},    {"XK", "Kosovo", "383", 8, 9},
                           {"CW", "Curaçao", "599", 7, 8},       {"BQ", "Caribbean Netherlands", "599", 7, 7},
                           {"SX", "Sint Maarten", "1721", 7, 7}, {"EH", "Western Sahara", "212", 9, 9}};
    Json extra = Json::array();
    for (const auto& a : added) {
        Json names = Json::object();
        // English takes the name from the table above, so that it equals the row's name field; the
        // other languages come from ICU.
        for (const auto& lang : kAddedNameLanguages)
            names[lang] = lang == "en" ? std::string(a.name) : regionName(a.iso, lang);
        extra.push_back({{"name", a.name},
                         {"translatedNames", names},
                         {"flag", flagOf(a.iso)},
                         {"isoCode", a.iso},
                         {"dialCode", a.dial},
                         {"auxCode", ""},
                         {"minLength", a.min},
                         {"maxLength", a.max}});
    }
    // The added rows stay in a list of their own, in the order of the table and outside the
    // sorting.
    return Json{{"base", base}, {"added", extra}};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: gen_settings_assets ASSETS_DIR\n";
        return 2;
    }
    const std::string dir = argv[1];
    try {
        std::ofstream(dir + "/currencies.json") << currencies().dump(2) << "\n";
        // Built in full before the output file is opened, so a missing calling code or example
        // number leaves an existing phone_countries.json as it was. The counts reported below are
        // taken from it as well.
        const Json phones = phoneCountries();
        std::ofstream(dir + "/phone_countries.json") << phones.dump(1) << "\n";
        std::cerr << "base rows: " << phones["base"].size() << ", added: " << phones["added"].size() << "\n";
    } catch (const std::exception& e) {
        std::cerr << "error: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
