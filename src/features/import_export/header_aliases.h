#pragma once
// Column titles of import files in any language the program ships: the "import_export" texts
// of every translation file, loaded once, matched to field keys; and the readers that turn a
// workbook sheet or client CSV bytes into row maps (field key -> trimmed cell text).
#include "features/import_export/xlsx_workbook.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <utility>

namespace qw {

// Ordered (title suffix of "import_export.", field key) pairs; a later pair wins a shared title.
using ColumnKeyMap = QList<std::pair<QString, QString>>;
// Alias text -> field key, in order.
using ExtraAliases = QList<std::pair<QString, QString>>;
using RowMap = QMap<QString, QString>;

const ColumnKeyMap& clientColumnKeys();
const ColumnKeyMap& vehicleColumnKeys();
const ColumnKeyMap& propertyColumnKeys();
// The English titles other tools use for client columns.
const ExtraAliases& clientHeaderAliases();

// The languages whose files are read, in the order a later one wins.
const QStringList& importLanguageCodes();

// The loaded tables; each absent until the one load has run.
struct HeaderAliasTables {
    QList<QHash<QString, QString>> headerAliasSections;  // each language's "import_export" texts
    QSet<QString> yesWordsAllLanguages;                  // "common.yes" of every language, lower-cased
    QHash<QString, QSet<QString>> purchaseLabelTexts;
};

// Reads the three tables from every language file; a file that cannot be read adds nothing.
std::unique_ptr<HeaderAliasTables> loadHeaderAliases();

// Completes once the tables are loaded (the first call loads them; they never change after).
QCoro::Task<void> ensureHeaderAliasesLoaded();
// Null before the load.
const HeaderAliasTables* headerAliasTables();
// Tests: read the translation files from this folder (empty: the assets) and forget the tables.
void resetHeaderAliasesForTesting(const QString& translationsFolder = {});
// The folder the import's translation files are read from.
QString importTranslationsFolder();

// Every language's title (lower-cased, trimmed) -> field key; empty before the load.
QHash<QString, QString> localizedHeaderAliases(const ColumnKeyMap& columns);
// The lower-cased, trimmed texts of "import_export.<key>" in all loaded languages.
QSet<QString> headerTextsOfKey(const QString& key);
// Per header cell its field key, or none. Cells are matched lower-cased as they stand.
QList<std::optional<QString>> mapHeaderToColumnKeys(const QStringList& header, const ColumnKeyMap& columns,
                                                    const ExtraAliases& extra = {});
// The sheet named by "import_export.<key>" in any language or by an English name, first in
// workbook order; none when no sheet matches.
std::optional<QString> findImportSheet(const XlsxWorkbookData& book, const QString& key,
                                       const QStringList& englishNames);
// A sheet name as the format takes it: [ ] : * ? / \ become "_", at most 31 characters.
QString validSheetName(const QString& name);

// The rows under the header, each kept when one of its values is not empty; header cells are
// trimmed here.
QList<RowMap> readImportSheet(const XlsxSheetData& sheet, const ColumnKeyMap& columns, const ExtraAliases& extra = {});
// The same for client CSV bytes, the header taken exactly as written.
QList<RowMap> readClientCsv(const QByteArray& bytes);
// The row maps of a header and rows, cell texts trimmed; rows without a value are dropped.
// `padded`: every row reaches the last column (a sheet's grid), else only its own fields count.
QList<RowMap> rowMapsUnderHeader(const QList<std::optional<QString>>& keys, const QList<QStringList>& rows,
                                 qsizetype firstRow, bool padded);

// Built-in list values (stock categories, property types, vault categories, vehicle makes)
// from their shown text in any language back to their translation key.
class TranslatedValueIndex {
public:
    static TranslatedValueIndex& instance();
    QCoro::Task<void> ensureLoaded();
    bool loaded() const { return loaded_; }
    // Keys starting with the prefix in the order first met; empty before the load.
    QStringList keysWithPrefix(const QString& prefix) const;
    // The first allowed key (in index order) one of whose texts is the text; none before the
    // load or when none matches.
    std::optional<QString> keyForText(const QString& text, const QStringList& allowedKeys) const;
    void resetForTesting();

private:
    void load();
    bool loaded_ = false;
    QList<std::pair<QString, QSet<QString>>> entries_;
};

}  // namespace qw
