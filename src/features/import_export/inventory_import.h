#pragma once
// Stock items in and out of spreadsheets: the readers of an xlsx or csv stock file (titles in
// any language the program ships), the import with duplicates skipped and gross prices stored
// net, and the export of the listed items to a workbook, zipped with their photos when any.
#include "features/expenses/expense_pdf.h"
#include "features/import_export/client_import_export.h"
#include "features/inventory/inventory_repo.h"
#include "features/records/inventory_item.h"

#include <QCoroTask>
#include <QPointer>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace qw {

class FilePicker;
class FileSaveDialog;

// The stock file's column titles (suffix of "import_export.") and their field keys, in order.
const ColumnKeyMap& inventoryColumnKeys();
// The English titles other tools use, in the order a later one wins.
const ExtraAliases& inventoryHeaderAliases();

// The lower-cased, trimmed texts of a purchase label key in every loaded language.
QSet<QString> translatedTextsOf(const QString& key);
// "true", "1", "yes", "y", "x", "✓", "evet" and "yes" of any language (letter case aside).
bool parseImportedBool(const QString& cell);
// "gross", "net" or none, against the translated titles of both (with their notes in
// parentheses or without).
std::optional<QString> inferPurchaseBasis(const QString& cell, const QSet<QString>& grossTexts,
                                          const QSet<QString>& netTexts);
QSet<QString> labelVariants(const QSet<QString>& texts, const QString& word);
// The text before its first "(" / " (" / "（" after the first letter, trimmed.
QString textBeforeParenthesis(const QString& text);
// Trimmed, without / \ : * ? " < > |, white space runs as "_"; "item" when nothing is left.
QString exportItemFileName(const QString& name);
// "png", "webp" or "gif" by the path's ending (a URL's query aside), else "jpg".
QString imageExtensionOf(const QString& urlOrPath);
// "." as "," when the separator is ",".
QString decimalCommaText(const QString& number, const QString& separator);
bool hasExportPhoto(const InventoryItem& item);

// A photo's bytes for the export: a local path only inside the program's own folder, else the
// cached copy or a download (30 s); at most 25 MiB. Throws with a message for the log.
QCoro::Task<QByteArray> fetchPhotoBytes(QString url, AttachmentSources sources = {});

class InventoryImport {
public:
    struct Deps {
        InventoryRepo repo = InventoryRepo::instance();
        FilePicker* picker = nullptr;          // FilePicker::instance() when unset
        FileSaveDialog* saveDialog = nullptr;  // FileSaveDialog::instance() when unset
        // One photo; fetchPhotoBytes when unset.
        std::function<QCoro::Task<QByteArray>(QString url)> fetchPhoto;
    };
    explicit InventoryImport(Deps deps);

    // The first sheet's rows; throws XlsxReadError.
    QList<RowMap> readXlsxRows(const QByteArray& bytes);
    QList<RowMap> readCsvRows(const QByteArray& bytes);
    // Per header cell its field key; remembers the keys found.
    QList<std::optional<QString>> mapHeaderColumns(const QStringList& header);
    const QSet<QString>& recognisedKeys() const { return recognised_; }

    // Asks for a file and imports it; none when no file was chosen.
    QCoro::Task<std::optional<ImportResult>> importInventory();
    QCoro::Task<ImportResult> importFile(QString fileName, QByteArray bytes);

    // The export's sheet of the items; `photoPaths` names each item's photo in the ZIP.
    QByteArray buildInventoryWorkbook(const std::vector<InventoryItem>& items,
                                      const QHash<QString, QString>& photoPaths) const;
    // Fetches the photos (progress after each), builds the workbook and offers it, zipped with
    // the photos when any arrived. False when the workbook encoded to nothing or the save of a
    // ZIP was cancelled.
    QCoro::Task<bool> exportInventory(std::vector<InventoryItem> items,
                                      std::function<void(int done, int total)> progress);

private:
    Deps deps_;
    QSet<QString> recognised_;
};

// The stock list's entries; they report through toasts (and log) and never throw.
QCoro::Task<void> importInventoryAction(QPointer<QWidget> screen, InventoryImport::Deps deps = {},
                                        ImportToasts toasts = ImportToasts::shown());
QCoro::Task<void> exportInventoryAction(QPointer<QWidget> screen, InventoryListFilter filter,
                                        InventoryImport::Deps deps = {}, ImportToasts toasts = ImportToasts::shown());

}  // namespace qw
