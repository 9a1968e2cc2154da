/*
 * Recognises the column titles and sheet names of imported spreadsheets in many languages and
 * turns the rows below them into maps from field key to cell text. The titles come from the
 * language JSON files, which ensureHeaderAliasesLoaded reads once into a shared table; before
 * that, matching relies on the current language, the field keys and the extra aliases. Sheets and
 * client CSVs both pass their first row through mapHeaderToColumnKeys and the rest through
 * rowMapsUnderHeader. TranslatedValueIndex has its own load and leads from a translated value back
 * to its translation key. Neither store is locked, so loading and lookups belong on one thread.
 */
#include "features/import_export/header_aliases.h"

#include "core/translations.h"
#include "features/import_export/csv_text.h"

#include "core/json.h"

#include <QDir>
#include <QFile>
#include <memory>

namespace qw {

namespace {

using Pairs = ColumnKeyMap;

// An empty override means the standard translations folder. A null tables pointer means not loaded
// yet, and the lookups then return empty results instead of loading.
QString folderOverride;
std::unique_ptr<HeaderAliasTables> tables;

// Each key needs a dot: loadHeaderAliases takes the part before it as the JSON section and the
// part after it as the entry.
const char* const kPurchaseKeys[] = {"settings.purchase_basis_title", "settings.purchase_basis_gross",
                                     "settings.purchase_basis_net", "inventory.purchase_tax_rate_label"};

// The language's file as a JSON object (entries in file order); none when missing, unreadable
// or not an object.
std::optional<Json> readLanguage(const QString& code) {
    QFile file(QDir(importTranslationsFolder()).filePath(code + QStringLiteral(".json")));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = file.readAll();
    // The final false turns parse exceptions off, so broken JSON comes back as a discarded value
    // and the language is merely skipped.
    Json doc = Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
    return doc;
}

// The value must be a JSON string, as get throws on any other type; callers test is_string first.
QString textOf(const Json& v) { return QString::fromStdString(v.get<std::string>()); }

// The entry's text when the section is an object holding a text there.
std::optional<QString> entryText(const Json& top, const char* section, const std::string& entry) {
    const auto s = top.find(section);
    if (s == top.end() || !s->is_object()) return std::nullopt;
    const auto e = s->find(entry);
    if (e == s->end() || !e->is_string()) return std::nullopt;
    return textOf(*e);
}

// Stored texts and searched texts both go through this, so " E-Mail " and "e-mail" meet.
QString folded(const QString& text) { return text.trimmed().toLower(); }

// The current language's text of a key; none when neither it nor English has one.
std::optional<QString> currentText(const QString& key) {
    // Without this check, whatever translate gives for an unknown key would become an accepted
    // title.
    if (!Translations::instance().contains(key)) return std::nullopt;
    return translate(key);
}

}  // namespace

// The left side is an entry of the "import_export" section without that prefix, the right side the
// field key under which the cell lands in a RowMap.
const ColumnKeyMap& clientColumnKeys() {
    static const Pairs m{{"col_full_name", "name"},
                         {"col_email", "email"},
                         {"col_phone", "phone"},
                         {"col_country", "country_code"},
                         {"col_extra_phones", "extra_phones"},
                         {"col_company", "company"},
                         {"col_address", "address"},
                         {"col_city", "city"},
                         {"col_state", "state"},
                         {"col_zip_code", "zip_code"},
                         {"col_tax_number", "tax_number"},
                         {"col_notes", "notes"}};
    return m;
}

// The name and email columns here describe the owner, hence client_name and client_email: they tie
// the vehicle to a client.
const ColumnKeyMap& vehicleColumnKeys() {
    static const Pairs m{{"col_name", "client_name"},  {"col_email", "client_email"},
                         {"col_make", "make"},         {"col_model", "model"},
                         {"col_year", "year"},         {"col_license_plate", "license_plate"},
                         {"col_vin", "vin"},           {"col_color", "color"},
                         {"col_key_type", "key_type"}, {"col_immobilizer", "immobilizer_type"},
                         {"col_notes", "notes"}};
    return m;
}

// Two names meet on this sheet: "col_name" is the client's and goes to client_name, while the
// property's own title, "col_property_name", goes to the field "name".
const ColumnKeyMap& propertyColumnKeys() {
    static const Pairs m{{"col_name", "client_name"},
                         {"col_email", "client_email"},
                         {"col_property_name", "name"},
                         {"col_address", "address"},
                         {"col_city", "city"},
                         {"col_state", "state"},
                         {"col_zip_code", "zip_code"},
                         {"col_property_type", "property_type"},
                         {"col_unit_count", "unit_count"},
                         {"col_units", "units"},
                         {"col_notes", "notes"}};
    return m;
}

// Mapping applies these after every translated title, so an alias listed here overrides a
// translation with the same text. "zip" and "postcode" both lead to zip_code.
const ExtraAliases& clientHeaderAliases() {
    static const ExtraAliases m = [] {
        ExtraAliases out;
        auto add = [&out](const char* key, std::initializer_list<const char*> aliases) {
            for (const char* a : aliases) out.append({QString::fromUtf8(a), QString::fromLatin1(key)});
        };
        add("name", {"name", "client name", "customer name", "full name"});
        add("email", {"email", "e-mail"});
        add("phone", {"phone", "phone number", "telephone"});
        add("country_code", {"country", "country code"});
        // Mobile and cell numbers are the second numbers of a client, not the main one.
        add("extra_phones", {"extra phones", "additional phones", "other phone", "other phones", "phone 2",
                             "second phone", "mobile", "mobile phone", "cell", "cell phone"});
        add("company", {"company", "company name", "business"});
        add("address", {"address", "street", "street address"});
        add("city", {"city"});
        add("state", {"state", "province"});
        add("zip_code", {"zip code", "zip", "postal code", "postcode"});
        add("tax_number", {"tax number", "tax id", "vat number", "vat"});
        add("notes", {"notes", "note"});
        return out;
    }();
    return m;
}

// Each code is also a file name, such as pt-BR.json, and a code without a readable file is passed
// over. The order counts: for the same title, a later language's meaning replaces an earlier one
// in localizedHeaderAliases, and the value index keeps keys in the order first met.
const QStringList& importLanguageCodes() {
    static const QStringList codes{"en", "tr",    "ar", "bg", "cs", "da", "de", "el", "es", "et",
                                   "fi", "fr",    "hr", "hu", "it", "lt", "lv", "nl", "no", "pl",
                                   "pt", "pt-BR", "ro", "ru", "sk", "sl", "sv", "ja"};
    return codes;
}

QString importTranslationsFolder() { return folderOverride.isEmpty() ? translationsDir() : folderOverride; }

// Both caches are dropped along with the folder change, so the next ensure call reads from the new
// place. Pointers obtained earlier from headerAliasTables() are invalid afterwards.
void resetHeaderAliasesForTesting(const QString& translationsFolder) {
    folderOverride = translationsFolder;
    tables.reset();
    TranslatedValueIndex::instance().resetForTesting();
}

const HeaderAliasTables* headerAliasTables() { return tables.get(); }

std::unique_ptr<HeaderAliasTables> loadHeaderAliases() {
    auto loaded = std::make_unique<HeaderAliasTables>();
    // Each label gets its set up front, so a label that no language translates still has an entry,
    // an empty one.
    for (const char* key : kPurchaseKeys) loaded->purchaseLabelTexts.insert(QString::fromLatin1(key), {});
    for (const QString& code : importLanguageCodes()) {
        const std::optional<Json> top = readLanguage(code);
        if (!top) continue;
        // A language without this section is not skipped altogether; its yes word and purchase
        // labels are still collected below.
        if (const auto ie = top->find("import_export"); ie != top->end() && ie->is_object()) {
            QHash<QString, QString> section;
            for (auto it = ie->begin(); it != ie->end(); ++it)
                if (it->is_string()) section.insert(QString::fromStdString(it.key()), textOf(*it));
            // One hash per language is kept instead of a merged one, since they share their keys
            // and merging would leave a single translation for each.
            loaded->headerAliasSections << section;
        }
        const std::optional<QString> yes = entryText(*top, "common", "yes");
        if (yes && !yes->trimmed().isEmpty()) loaded->yesWordsAllLanguages.insert(folded(*yes));
        for (const char* key : kPurchaseKeys) {
            const std::string full(key);
            // "settings.purchase_basis_net" splits into the section "settings" and the entry
            // "purchase_basis_net".
            const size_t dot = full.find('.');
            const std::optional<QString> v = entryText(*top, full.substr(0, dot).c_str(), full.substr(dot + 1));
            if (v && !v->trimmed().isEmpty()) loaded->purchaseLabelTexts[QString::fromLatin1(key)].insert(folded(*v));
        }
    }
    return loaded;
}

// This coroutine never suspends, so the tables are there as soon as the call returns. They are set
// even when no file could be read, and later calls then don't try again.
QCoro::Task<void> ensureHeaderAliasesLoaded() {
    // The files are small and read on the UI thread in one go, so there is never a second
    // load running beside the first.
    if (!tables) tables = loadHeaderAliases();
    co_return;
}

QHash<QString, QString> localizedHeaderAliases(const ColumnKeyMap& columns) {
    QHash<QString, QString> out;
    if (!tables) return out;
    for (const QHash<QString, QString>& section : tables->headerAliasSections)
        for (const auto& [suffix, field] : columns) {
            // A missing entry yields an empty string, which the next test drops; kept, it would
            // map every untitled column to a field.
            const QString text = folded(section.value(suffix));
            if (!text.isEmpty()) out.insert(text, field);
        }
    return out;
}

// Unlike localizedHeaderAliases, this gathers the translations of one key without tying them to a
// field, which is what matching a sheet title needs.
QSet<QString> headerTextsOfKey(const QString& key) {
    QSet<QString> out;
    if (!tables) return out;
    for (const QHash<QString, QString>& section : tables->headerAliasSections) {
        const QString text = folded(section.value(key));
        if (!text.isEmpty()) out.insert(text);
    }
    return out;
}

// The result has one entry per header cell in the same order, none for an unknown title, so its
// index is the column number. Sources are laid over each other from weak to strong: all languages,
// then the current language, then the extra aliases; the field key's own forms only fill gaps.
QList<std::optional<QString>> mapHeaderToColumnKeys(const QStringList& header, const ColumnKeyMap& columns,
                                                    const ExtraAliases& extra) {
    QHash<QString, QString> lookup = localizedHeaderAliases(columns);
    for (const auto& [suffix, field] : columns) {
        // insert replaces, so where a word means different columns in two languages, the current
        // language decides.
        if (const auto own = currentText(QStringLiteral("import_export.") + suffix))
            lookup.insert(own->toLower(), field);
        // The field key's own forms never replace a title: on the properties sheet the field
        // "name" would otherwise take the "Name" column, which holds the client's name.
        const QString spaced = QString(field).replace(QLatin1Char('_'), QLatin1Char(' '));
        // Both spellings of a key are accepted if still free: "license_plate" answers to "license
        // plate" and to "license_plate".
        if (!lookup.contains(spaced)) lookup.insert(spaced, field);
        if (!lookup.contains(field)) lookup.insert(field, field);
    }
    for (const auto& [alias, field] : extra) lookup.insert(alias.toLower(), field);
    QList<std::optional<QString>> keys;
    keys.reserve(header.size());
    for (const QString& cell : header) {
        const auto it = lookup.constFind(cell.toLower());
        keys << (it == lookup.constEnd() ? std::nullopt : std::optional<QString>(*it));
    }
    return keys;
}

// Spreadsheet sheet names may hold at most 31 characters and none of these signs. Each sign is
// replaced one for one, so "A/B: 2" becomes "A_B_ 2".
QString validSheetName(const QString& name) {
    QString clean = name;
    for (QChar& c : clean)
        if (QStringLiteral("[]:*?/\\").contains(c)) c = QLatin1Char('_');
    return clean.left(31);
}

std::optional<QString> findImportSheet(const XlsxWorkbookData& book, const QString& key,
                                       const QStringList& englishNames) {
    QSet<QString> candidates;
    // A title the format would refuse was written cut; compare both forms.
    for (const QString& t : headerTextsOfKey(key)) candidates << t << folded(validSheetName(t));
    if (const auto own = currentText(QStringLiteral("import_export.") + key))
        candidates << folded(*own) << folded(validSheetName(*own));
    // English names are added whatever the current language is, and they work even before the
    // tables are loaded.
    for (const QString& n : englishNames) candidates << folded(n);
    // The first matching sheet in workbook order wins, and its name is returned as written there,
    // not in folded form.
    for (const XlsxSheetData& s : book.sheets)
        if (candidates.contains(folded(s.name))) return s.name;
    return std::nullopt;
}

// Each row from firstRow on becomes a map, with columns matched to keys by position. With padded,
// a short row still gets every known key, the absent ones empty; without it, the absent keys are
// left out. For three known keys and a row of two cells, the third is "" in the first case and
// missing in the second.
QList<RowMap> rowMapsUnderHeader(const QList<std::optional<QString>>& keys, const QList<QStringList>& rows,
                                 qsizetype firstRow, bool padded) {
    QList<RowMap> out;
    for (qsizetype r = firstRow; r < rows.size(); ++r) {
        const QStringList& row = rows.at(r);
        RowMap map;
        bool any = false;
        // Unpadded rows stop at their last cell, so a repeated key whose second column lies beyond
        // the row's end keeps the value of the first.
        const qsizetype n = padded ? keys.size() : std::min(keys.size(), row.size());
        for (qsizetype c = 0; c < n; ++c) {
            if (!keys.at(c)) continue;
            // A cell beyond the row's end is an empty cell; the right-hand column of a shared
            // key wins, even empty.
            const QString value = c < row.size() ? row.at(c).trimmed() : QString();
            map.insert(*keys.at(c), value);
        }
        // Only mapped cells count here: a row with text solely under unknown titles is dropped
        // like a blank one, and so are the blank lines parseCsvRows keeps.
        for (const QString& v : std::as_const(map))
            if (!v.isEmpty()) {
                any = true;
                break;
            }
        if (any) out << map;
    }
    return out;
}

QList<RowMap> readImportSheet(const XlsxSheetData& sheet, const ColumnKeyMap& columns, const ExtraAliases& extra) {
    // Row 0 is read as the header next, so a sheet without rows has to leave here.
    if (sheet.isEmpty() || sheet.rows.isEmpty()) return {};
    QStringList header;
    // Going over the full sheet width keeps the header's indexes in step with the data columns.
    // The titles are trimmed because the lookup compares them as given.
    for (int c = 0; c < sheet.width; ++c) header << sheet.cell(0, c).trimmed();
    return rowMapsUnderHeader(mapHeaderToColumnKeys(header, columns, extra), sheet.rows, 1, true);
}

// Only client columns are recognised in a CSV. An ImportFileError from decoding passes through to
// the caller, before any row exists.
QList<RowMap> readClientCsv(const QByteArray& bytes) {
    const QString text = decodeCsvBytes(bytes);
    const QList<QStringList> rows = parseCsvRows(text, detectCsvSeparator(text));
    if (rows.isEmpty()) return {};
    // The first row supplies the titles, so data starts at row 1.
    return rowMapsUnderHeader(mapHeaderToColumnKeys(rows.first(), clientColumnKeys(), clientHeaderAliases()), rows, 1,
                              false);
}

// ---- TranslatedValueIndex ----

TranslatedValueIndex& TranslatedValueIndex::instance() {
    static TranslatedValueIndex index;
    return index;
}

void TranslatedValueIndex::resetForTesting() {
    loaded_ = false;
    entries_.clear();
}

QCoro::Task<void> TranslatedValueIndex::ensureLoaded() {
    // The flag decides, not whether entries exist, so an index that found no files is not read
    // again on every call.
    if (!loaded_) load();
    co_return;
}

// Merges all languages into one list with an entry per translation key, holding the set of its
// texts in every language. The helper hash gives each key's position in that list, which stays
// valid because the list only grows.
void TranslatedValueIndex::load() {
    struct Section {
        const char* name;
        QStringList prefixes;
    };
    // Only entries starting with one of their section's prefixes are indexed: under "inventory",
    // an entry "cat_x" is taken and "title" is not.
    const Section sections[] = {{"inventory", {"cat_", "subcat_"}},
                                {"properties", {"type_"}},
                                {"vault", {"cat_"}},
                                {"common_actions", {"make_"}}};
    QHash<QString, qsizetype> at;
    QList<std::pair<QString, QSet<QString>>> entries;
    for (const QString& code : importLanguageCodes()) {
        const std::optional<Json> top = readLanguage(code);
        if (!top) continue;
        for (const Section& s : sections) {
            const auto o = top->find(s.name);
            if (o == top->end() || !o->is_object()) continue;
            for (auto it = o->begin(); it != o->end(); ++it) {
                if (!it->is_string()) continue;
                const QString entry = QString::fromStdString(it.key());
                bool taken = false;
                for (const QString& p : s.prefixes) taken = taken || entry.startsWith(p);
                if (!taken) continue;
                // The section stays part of the key because "inventory" and "vault" both use the
                // prefix "cat_".
                const QString key = QString::fromLatin1(s.name) + QLatin1Char('.') + entry;
                auto pos = at.constFind(key);
                if (pos == at.constEnd()) {
                    // The size before the append is the index the new entry is about to get, so
                    // these two lines must keep their order.
                    pos = at.insert(key, entries.size());
                    entries.append({key, {}});
                }
                entries[*pos].second.insert(folded(textOf(*it)));
            }
        }
    }
    // The members change only after everything was read; an exception on the way leaves the index
    // as it was, still marked as not loaded.
    entries_ = std::move(entries);
    loaded_ = true;
}

// The prefix includes the section, as in "inventory.cat_". Before loading the list is empty.
QStringList TranslatedValueIndex::keysWithPrefix(const QString& prefix) const {
    QStringList out;
    for (const auto& [key, texts] : entries_)
        if (key.startsWith(prefix)) out << key;
    return out;
}

// The caller names the permitted keys because one word may translate several, such as a category
// in both inventory and vault. Among permitted keys sharing the text, the one met first while
// loading wins.
std::optional<QString> TranslatedValueIndex::keyForText(const QString& text, const QStringList& allowedKeys) const {
    if (!loaded_) return std::nullopt;
    const QString wanted = folded(text);
    // Blank translations are not filtered out during loading, so without this test an empty cell
    // could match one.
    if (wanted.isEmpty()) return std::nullopt;
    const QSet<QString> allowed(allowedKeys.begin(), allowedKeys.end());
    for (const auto& [key, texts] : entries_)
        if (allowed.contains(key) && texts.contains(wanted)) return key;
    return std::nullopt;
}

}  // namespace qw
