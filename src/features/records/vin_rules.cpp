/*
 * Turns free text from the vehicle form into comparable words, VIN facts and error messages. Each
 * public function works alone on the text it is given: the VIN readers trim and upper-case their
 * own copy and don't call the validator, so a year or maker can come from a VIN that would fail
 * the check. The validators answer with a translated message, or with nothing when the field is
 * fine. Shared data is limited to constant lookup tables built on first use; the two year
 * functions also read the clock, so their answers change with the calendar year.
 */
#include "features/records/vin_rules.h"

#include "core/timestamps.h"
#include "core/translations.h"

#include <QHash>
#include <utility>

namespace qw {

namespace {

// An empty std::function counts as false, so a caller that passes no translator gets the
// application's own lookup. The qw:: is needed because the parameter hides the namespace's
// function of the same name.
QString translated(const TranslateFn& translate, const char* key) {
    const QString k = QString::fromLatin1(key);
    return translate ? translate(k) : qw::translate(k);
}

// Single characters after lower-casing and what they become.
const QHash<QChar, QString>& foldingTable() {
    // Built once, on the first call, and unchanged after that; C++ makes the initialisation of a
    // local static thread-safe. The returned reference stays valid until the program's static
    // objects are destroyed.
    static const QHash<QChar, QString> table = [] {
        // The left text lists single characters that share one replacement, so "éèêë" makes four
        // keys that all give "e". Keys must be lower case, because the lookup happens after
        // lower-casing. Replacements must be plain a-z or 0-9, or the caller will take them for
        // separators.
        const std::pair<const char*, const char*> rows[] = {
            {"ı", "i"},     {"ş", "s"},      {"ğ", "g"},  {"ü", "u"},    {"ö", "o"},
            {"ç", "c"},     {"áàâäãå", "a"}, {"æ", "ae"}, {"éèêë", "e"}, {"íìîï", "i"},
            {"óòôõø", "o"}, {"úùû", "u"},    {"ýÿ", "y"}, {"ñ", "n"},    {"ß", "ss"},
        };
        QHash<QChar, QString> out;
        // The left side has to be decoded as UTF-8 before it is walked: its letters take more than
        // one byte each, and a walk over bytes would make wrong keys. The replacements are ASCII,
        // for which Latin-1 is enough.
        for (const auto& [from, to] : rows)
            for (const QChar c : QString::fromUtf8(from)) out.insert(c, QString::fromLatin1(to));
        return out;
    }();
    return table;
}

// Deliberately narrower than QChar's letter test: an accented letter the folding table doesn't
// know fails here and so ends a word.
bool isFoldedWordChar(char16_t u) { return (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9'); }

// World manufacturer identifiers (ISO 3780): the first two or three characters of a VIN.
const QHash<QString, QString>& makerTable() {
    // Keys of two and three characters share one hash and can't collide, since their lengths
    // differ. A three-character key refines or overrides the two-character one it starts with: KNM
    // is Renault Samsung although KN is Kia. Keys must be upper case, as vinMaker looks them up
    // that way.
    static const QHash<QString, QString> table = [] {
        const std::pair<const char*, const char*> rows[] = {
            // Two characters: a maker's whole range.
            {"1G", "General Motors"},
            {"1H", "Honda"},
            {"1L", "Lincoln"},
            {"1N", "Nissan"},
            {"2M", "Mercury"},
            {"2T", "Toyota"},
            {"3G", "General Motors"},
            {"3H", "Honda"},
            {"3N", "Nissan"},
            {"4F", "Mazda"},
            {"4M", "Mercury"},
            {"4S", "Subaru"},
            {"4T", "Toyota"},
            {"5F", "Honda"},
            {"5J", "Honda"},
            {"5L", "Lincoln"},
            {"5T", "Toyota"},
            {"JA", "Isuzu"},
            {"JD", "Daihatsu"},
            {"JF", "Subaru"},
            {"JH", "Honda"},
            {"JK", "Kawasaki"},
            {"JN", "Nissan"},
            {"JS", "Suzuki"},
            {"JT", "Toyota"},
            {"JY", "Yamaha"},
            {"KL", "Daewoo"},
            {"KM", "Hyundai"},
            {"KN", "Kia"},
            // North America.
            {"1B3", "Dodge"},
            {"1B7", "Dodge"},
            {"1C3", "Chrysler"},
            {"1C4", "Chrysler"},
            {"1C6", "Ram"},
            {"1D3", "Dodge"},
            {"1D4", "Dodge"},
            {"1D7", "Dodge"},
            {"1FA", "Ford"},
            {"1FB", "Ford"},
            {"1FC", "Ford"},
            {"1FD", "Ford"},
            {"1FM", "Ford"},
            {"1FT", "Ford"},
            {"1FU", "Freightliner"},
            {"1FV", "Freightliner"},
            {"1G1", "Chevrolet"},
            {"1G2", "Pontiac"},
            {"1G3", "Oldsmobile"},
            {"1G4", "Buick"},
            {"1G6", "Cadillac"},
            {"1G8", "Saturn"},
            {"1GC", "Chevrolet"},
            {"1GM", "Pontiac"},
            {"1GN", "Chevrolet"},
            {"1GT", "GMC"},
            {"1GY", "Cadillac"},
            {"1HD", "Harley-Davidson"},
            {"1J4", "Jeep"},
            {"1J8", "Jeep"},
            {"1LN", "Lincoln"},
            {"1ME", "Mercury"},
            {"1M1", "Mack"},
            {"1M2", "Mack"},
            {"1N4", "Nissan"},
            {"1N6", "Nissan"},
            {"1NX", "Toyota"},
            {"1VW", "Volkswagen"},
            {"1XK", "Kenworth"},
            {"1XP", "Peterbilt"},
            {"1YV", "Mazda"},
            {"1ZV", "Ford"},
            {"2A4", "Chrysler"},
            {"2B3", "Dodge"},
            {"2C3", "Chrysler"},
            {"2C4", "Chrysler"},
            {"2D3", "Dodge"},
            {"2FA", "Ford"},
            {"2FM", "Ford"},
            {"2FT", "Ford"},
            {"2G1", "Chevrolet"},
            {"2G2", "Pontiac"},
            {"2G4", "Buick"},
            {"2GT", "GMC"},
            {"2HG", "Honda"},
            {"2HK", "Honda"},
            {"2HM", "Hyundai"},
            {"2HN", "Acura"},
            {"2LM", "Lincoln"},
            {"2T1", "Toyota"},
            {"2T2", "Lexus"},
            {"2T3", "Toyota"},
            {"3C4", "Chrysler"},
            {"3C6", "Ram"},
            {"3D3", "Dodge"},
            {"3D7", "Dodge"},
            {"3FA", "Ford"},
            {"3FE", "Ford"},
            {"3G1", "Chevrolet"},
            {"3GN", "Chevrolet"},
            {"3GT", "GMC"},
            {"3HG", "Honda"},
            {"3KP", "Kia"},
            {"3LN", "Lincoln"},
            {"3MW", "BMW"},
            {"3MZ", "Mazda"},
            {"3N1", "Nissan"},
            {"3VV", "Volkswagen"},
            {"3VW", "Volkswagen"},
            {"4JG", "Mercedes-Benz"},
            {"4S3", "Subaru"},
            {"4S4", "Subaru"},
            {"4T1", "Toyota"},
            {"4T3", "Toyota"},
            {"4US", "BMW"},
            {"4V4", "Volvo Trucks"},
            {"5FN", "Honda"},
            {"5J6", "Honda"},
            {"5LM", "Lincoln"},
            {"5N1", "Nissan"},
            {"5NM", "Hyundai"},
            {"5NP", "Hyundai"},
            {"5TD", "Toyota"},
            {"5TF", "Toyota"},
            {"5UX", "BMW"},
            {"5XY", "Kia"},
            {"5YJ", "Tesla"},
            {"5YM", "BMW"},
            {"58A", "Lexus"},
            {"7SA", "Tesla"},
            // Oceania and South America.
            {"6FP", "Ford"},
            {"6G1", "Holden"},
            {"6G2", "Pontiac"},
            {"6H8", "Holden"},
            {"6T1", "Toyota"},
            {"8AG", "Chevrolet"},
            {"8AP", "Fiat"},
            {"8AW", "Volkswagen"},
            {"8A1", "Renault"},
            {"9BD", "Fiat"},
            {"9BF", "Ford"},
            {"9BG", "Chevrolet"},
            {"9BM", "Mercedes-Benz"},
            {"9BR", "Toyota"},
            {"9BW", "Volkswagen"},
            {"93H", "Honda"},
            {"93Y", "Renault"},
            {"935", "Citroën"},
            {"936", "Peugeot"},
            // Africa.
            {"AAV", "Volkswagen"},
            {"ADM", "General Motors"},
            {"AFA", "Ford"},
            {"AHT", "Toyota"},
            // Asia.
            {"JA3", "Mitsubishi"},
            {"JA4", "Mitsubishi"},
            {"JDA", "Daihatsu"},
            {"JF1", "Subaru"},
            {"JF2", "Subaru"},
            {"JHL", "Honda"},
            {"JHM", "Honda"},
            {"JH2", "Honda"},
            {"JKA", "Kawasaki"},
            {"JMB", "Mitsubishi"},
            {"JMZ", "Mazda"},
            {"JM1", "Mazda"},
            {"JM3", "Mazda"},
            {"JN1", "Nissan"},
            {"JN8", "Nissan"},
            {"JNK", "Infiniti"},
            {"JS2", "Suzuki"},
            {"JS3", "Suzuki"},
            {"JTD", "Toyota"},
            {"JTE", "Toyota"},
            {"JTH", "Lexus"},
            {"JTJ", "Lexus"},
            {"JT2", "Toyota"},
            {"JYA", "Yamaha"},
            {"KLA", "Daewoo"},
            {"KL1", "Chevrolet"},
            {"KMF", "Hyundai"},
            {"KMH", "Hyundai"},
            {"KM1", "Hyosung"},
            {"KM8", "Hyundai"},
            {"KNA", "Kia"},
            {"KND", "Kia"},
            {"KNM", "Renault Samsung"},
            {"KPT", "SsangYong"},
            {"LBV", "BMW"},
            {"LB3", "Geely"},
            {"LC0", "BYD"},
            {"LDC", "Dongfeng Peugeot Citroën"},
            {"LE4", "Mercedes-Benz"},
            {"LFM", "Toyota"},
            {"LFV", "Volkswagen"},
            {"LGW", "Great Wall"},
            {"LGX", "BYD"},
            {"LHG", "Honda"},
            {"LJ1", "JAC"},
            {"LPS", "Polestar"},
            {"LRW", "Tesla"},
            {"LSG", "General Motors"},
            {"LSJ", "MG"},
            {"LSV", "Volkswagen"},
            {"LTV", "Toyota"},
            {"LVG", "Toyota"},
            {"LVS", "Ford"},
            {"LVV", "Chery"},
            {"LYV", "Volvo"},
            {"L6T", "Geely"},
            {"MAL", "Hyundai"},
            {"MAT", "Tata"},
            {"MA1", "Mahindra"},
            {"MA3", "Suzuki"},
            {"MBH", "Suzuki"},
            {"MHF", "Toyota"},
            {"MM8", "Mazda"},
            {"MNB", "Ford"},
            {"MR0", "Toyota"},
            {"NLA", "Honda"},
            {"NLE", "Mercedes-Benz"},
            {"NLH", "Hyundai"},
            {"NL1", "Togg"},
            {"NMT", "Toyota"},
            {"NM0", "Ford"},
            {"NM4", "Tofaş"},
            {"PL1", "Proton"},
            {"PM2", "Perodua"},
            // Europe.
            {"SAD", "Jaguar"},
            {"SAJ", "Jaguar"},
            {"SAL", "Land Rover"},
            {"SAR", "Rover"},
            {"SB1", "Toyota"},
            {"SBM", "McLaren"},
            {"SCA", "Rolls-Royce"},
            {"SCB", "Bentley"},
            {"SCC", "Lotus"},
            {"SCF", "Aston Martin"},
            {"SFD", "Alexander Dennis"},
            {"SHH", "Honda"},
            {"SHS", "Honda"},
            {"SJN", "Nissan"},
            {"TMA", "Hyundai"},
            {"TMB", "Škoda"},
            {"TRU", "Audi"},
            {"TSM", "Suzuki"},
            {"UU1", "Dacia"},
            {"U5Y", "Kia"},
            {"VF1", "Renault"},
            {"VF3", "Peugeot"},
            {"VF7", "Citroën"},
            {"VF8", "Matra"},
            {"VF9", "Bugatti"},
            {"VFA", "Alpine"},
            {"VNK", "Toyota"},
            {"VR1", "DS"},
            {"VR3", "Peugeot"},
            {"VR7", "Citroën"},
            {"VSE", "Suzuki"},
            {"VSK", "Nissan"},
            {"VSS", "SEAT"},
            {"VSX", "Opel"},
            {"VS6", "Ford"},
            {"VS7", "Citroën"},
            {"VWV", "Volkswagen"},
            {"WAP", "Alpina"},
            {"WAU", "Audi"},
            {"WA1", "Audi"},
            {"WBA", "BMW"},
            {"WBS", "BMW M"},
            {"WBX", "BMW"},
            {"WBY", "BMW i"},
            {"WDB", "Mercedes-Benz"},
            {"WDC", "Mercedes-Benz"},
            {"WDD", "Mercedes-Benz"},
            {"WDF", "Mercedes-Benz"},
            {"WF0", "Ford"},
            {"WMA", "MAN"},
            {"WME", "Smart"},
            {"WMW", "Mini"},
            {"WMX", "Mercedes-AMG"},
            {"WP0", "Porsche"},
            {"WP1", "Porsche"},
            {"WUA", "Audi"},
            {"WVG", "Volkswagen"},
            {"WVW", "Volkswagen"},
            {"WV1", "Volkswagen Commercial Vehicles"},
            {"WV2", "Volkswagen Commercial Vehicles"},
            {"WZ1", "Toyota"},
            {"W0L", "Opel"},
            {"W0V", "Opel"},
            {"W1K", "Mercedes-Benz"},
            {"W1N", "Mercedes-Benz"},
            {"W1V", "Mercedes-Benz"},
            {"XTA", "Lada/AvtoVAZ"},
            {"XTT", "UAZ"},
            {"XW8", "Volkswagen"},
            {"X7L", "Renault"},
            {"YK1", "Saab"},
            {"YSM", "Polestar"},
            {"YS2", "Scania"},
            {"YS3", "Saab"},
            {"YV1", "Volvo"},
            {"YV4", "Volvo"},
            {"ZAM", "Maserati"},
            {"ZAR", "Alfa Romeo"},
            {"ZA9", "Bugatti"},
            {"ZCF", "Iveco"},
            {"ZCG", "Cagiva"},
            {"ZDM", "Ducati"},
            {"ZD4", "Aprilia"},
            {"ZFA", "Fiat"},
            {"ZFF", "Ferrari"},
            {"ZGU", "Moto Guzzi"},
            {"ZHW", "Lamborghini"},
            {"ZLA", "Lancia"},
            {"Z94", "Hyundai"},
        };
        QHash<QString, QString> out;
        // Names such as Citroën and Škoda hold non-ASCII letters and need UTF-8 decoding; the keys
        // are ASCII. Inserting a key that is already there replaces its name, so of two rows with
        // the same key the later one wins.
        for (const auto& [key, name] : rows) out.insert(QString::fromLatin1(key), QString::fromUtf8(name));
        return out;
    }();
    return table;
}

// The shared rule of the make and model fields. Unlike the VIN and year checks, a missing value is
// an error here. The length is measured after trimming, so "VW" passes while "V " counts as one
// character and fails.
std::optional<QString> requiredText(const std::optional<QString>& text, const TranslateFn& translate, const char* key) {
    if (!text || text->trimmed().size() < 2) return translated(translate, key);
    return std::nullopt;
}

}  // namespace

QString normalizeSearchText(const QString& text) {
    // Returning the argument itself keeps a null string null. A text made only of separators takes
    // the long way and comes out empty as well.
    if (text.isEmpty()) return text;
    QString upper = text;
    for (QChar& c : upper) {
        switch (c.unicode()) {
        case u'İ': c = u'i'; break;
        case u'I': c = u'ı'; break;
        case u'Ş': c = u'ş'; break;
        case u'Ğ': c = u'ğ'; break;
        case u'Ü': c = u'ü'; break;
        case u'Ö': c = u'ö'; break;
        case u'Ç': c = u'ç'; break;
        default: break;
        }
    }
    // Lower-casing comes before the table lookup because the table has lower-case keys alone: É
    // becomes é here and e below.
    const QString lower = upper.toLower();
    const QHash<QChar, QString>& table = foldingTable();
    QString out;
    out.reserve(lower.size());
    bool gap = false;
    // A separator is only remembered, and its space is written when the next word character
    // arrives. Runs of separators therefore give one space, and leading or trailing ones give
    // none: " Alfa--Romeo! " becomes "alfa romeo".
    const auto put = [&](QChar c) {
        if (!isFoldedWordChar(c.unicode())) {
            gap = true;
            return;
        }
        if (gap && !out.isEmpty()) out += QLatin1Char(' ');
        gap = false;
        out += c;
    };
    for (const QChar c : lower) {
        const auto it = table.constFind(c);
        if (it == table.cend()) {
            put(c);
            continue;
        }
        // A replacement can be longer than one character (ß gives ss, æ gives ae), so each of its
        // characters goes through the same step and a pending space lands before the first.
        for (const QChar f : *it) put(f);
    }
    return out;
}

std::optional<QString> vinValidationError(const std::optional<QString>& vin, const TranslateFn& translate) {
    // Only a missing or zero-length VIN is accepted as not filled in. One made of spaces goes on,
    // trims to length 0 and gets the length error.
    if (!vin || vin->isEmpty()) return std::nullopt;
    // Upper-casing lets the loop below test capitals alone and still catch a typed i, o or q.
    const QString v = vin->trimmed().toUpper();
    // Length is judged first, so a 16-character VIN containing an O reports its length, not the
    // character.
    if (v.size() != 17) return translated(translate, QW_TR_KEY("vehicles.vin_must_be_17"));
    for (const QChar c : v)
        if (c == u'I' || c == u'O' || c == u'Q')
            return translated(translate, QW_TR_KEY("vehicles.vin_invalid_characters"));
    return std::nullopt;
}

std::optional<int> vinModelYear(const QString& vin) {
    // The order is the rule: a character's position is its offset in years from 1980 or 2010. The
    // 30 characters must stay in this sequence, since a missing or moved one would shift the years
    // of those after it.
    static const QString cycle = QStringLiteral("ABCDEFGHJKLMNPRSTVWXY123456789");
    const QString v = vin.trimmed().toUpper();
    // Guards at(9), which needs ten characters. The full 17 aren't required.
    if (v.size() < 10) return std::nullopt;
    const qsizetype i = cycle.indexOf(v.at(9));
    if (i < 0) return std::nullopt;
    // The later cycle is tried first and given up only if its year is still ahead. In 2026, K has
    // index 9 and gives 2019, while 1 has index 21, gives 2031 and falls back to 2001. The
    // comparison is strict, so the current year's own letter stays in the later cycle. Results lie
    // between 1980 and 2039.
    const int recent = 2010 + int(i);
    return recent > int(Clock::now().year()) ? 1980 + int(i) : recent;
}

std::optional<QString> vinMaker(const QString& vin) {
    const QString v = vin.trimmed().toUpper();
    // Without this check a two-character text such as "1G" would already match a two-character
    // key.
    if (v.size() < 3) return std::nullopt;
    const QHash<QString, QString>& table = makerTable();
    // The longer key must be tried first, or the general entry would hide the specific one: 1GY
    // gives Cadillac, while 1G5 has no row of its own and falls back to 1G, General Motors.
    if (const auto it = table.constFind(v.left(3)); it != table.cend()) return *it;
    if (const auto it = table.constFind(v.left(2)); it != table.cend()) return *it;
    return std::nullopt;
}

// Counts distinct keys, so a row that repeats a key doesn't raise the number.
int vinMakerTableSizeForTest() { return int(makerTable().size()); }

std::optional<QString> vehicleYearValidator(const std::optional<QString>& text, const TranslateFn& translate) {
    // Here a field of spaces counts as empty and valid, unlike in the VIN check.
    if (!text || text->trimmed().isEmpty()) return std::nullopt;
    bool ok = false;
    // toInt clears ok for text that isn't a whole number and also for one too large for an int, so
    // "2019.5" and a long run of digits get the same message as a year out of range.
    const int year = text->trimmed().toInt(&ok);
    // Both ends are inclusive: in 2026, 1886 and 2027 pass while 1885 and 2028 fail.
    if (!ok || year < 1886 || year > int(Clock::now().year()) + 1)
        return translated(translate, QW_TR_KEY("vehicles.invalid_year"));
    return std::nullopt;
}

// Make and model differ in nothing but the message key; a change to the length rule belongs in
// requiredText.
std::optional<QString> vehicleMakeValidator(const std::optional<QString>& text, const TranslateFn& translate) {
    return requiredText(text, translate, QW_TR_KEY("vehicles.make_required"));
}

std::optional<QString> vehicleModelValidator(const std::optional<QString>& text, const TranslateFn& translate) {
    return requiredText(text, translate, QW_TR_KEY("vehicles.model_required"));
}

// For sorting, the typed text must stay the same through the whole sort. It is compared as given,
// neither trimmed nor folded: "golf" puts Golf ahead of Arteon, but "golf " matches neither and
// leaves Arteon first.
bool exactMatchFirst(const QString& typed, const QString& a, const QString& b) {
    const bool aExact = a.compare(typed, Qt::CaseInsensitive) == 0;
    const bool bExact = b.compare(typed, Qt::CaseInsensitive) == 0;
    if (aExact != bExact) return aExact;
    // Reached when both or neither match. The order is by character code and case-sensitive, so
    // "Zafira" comes before "astra". Equal texts give false, as a strict ordering for std::sort
    // requires.
    return a < b;
}

}  // namespace qw
