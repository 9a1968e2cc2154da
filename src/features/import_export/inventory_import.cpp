/*
 * Moves inventory between files and the repository in both directions. On import, bytes become row
 * maps through a header lookup, and each row is then checked, converted and stored on its own, so
 * one bad row does not stop the rest. Mapping the header also fills recognised_, which importFile
 * reads afterwards to decide whether purchase basis and rate apply, so the alias tables must be
 * loaded before the header is mapped. On export, photos are fetched first because the workbook
 * lists their paths, and the result is a plain workbook or a zip with a photos folder. Both
 * directions share inventoryColumnKeys, and costs entered as gross are stored as net and shown as
 * gross again.
 */
#include "features/import_export/inventory_import.h"

#include "core/app_paths.h"
#include "core/errors.h"
#include "core/json.h"
#include "core/log.h"
#include "core/money.h"
#include "core/state_error.h"
#include "core/translations.h"
#include "core/zip_archive.h"
#include "data/tables/search_name.h"
#include "features/expenses/expense_zip_export.h"
#include "features/import_export/csv_text.h"
#include "features/import_export/text_workbook.h"
#include "features/inbound/inbound_manual_line.h"
#include "platform/file_export.h"
#include "platform/file_picker.h"
#include "settings/settings_service.h"
#include "ui/sheets/progress_dialog.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>
#include <QUuid>

namespace qw {

namespace {

QString tx(const char* key) { return translate(QString::fromLatin1(key)); }
std::string str(const QString& s) { return s.toStdString(); }
QString value(const RowMap& row, const char* key) { return row.value(QString::fromLatin1(key)).trimmed(); }

// j is the zero-based index among the kept row maps. The header counts as row 1, so j = 0 is
// reported as row 2.
QString rowError(qsizetype j, const QString& reason) {
    return translate(QStringLiteral("import_export.row_error"),
                     {{QStringLiteral("row"), QString::number(j + 2)}, {QStringLiteral("error"), reason}});
}

// Characters are removed before spaces are replaced, so the spaces on both sides of a removed one
// merge into a single underscore: "a / b" becomes "a  b" and then "a_b". The result can be empty,
// which exportItemFileName handles.
QString unsafeRemoved(const QString& name) {
    static const QRegularExpression unsafe(QStringLiteral("[/\\\\:*?\"<>|]"));
    static const QRegularExpression space(QStringLiteral("\\s+"));
    return name.trimmed().remove(unsafe).replace(space, QStringLiteral("_"));
}

// A key a person may have written as its title in any language, else the text as written.
QString keyOrText(const QString& text, const QStringList& keys) {
    // Text that already is a translation key passes through, so a file holding raw keys imports
    // unchanged.
    if (text.isEmpty() || text.startsWith(QLatin1String("inventory."))) return text;
    // A category that matches no built-in title is kept as free text, not refused.
    return TranslatedValueIndex::instance().keyForText(text, keys).value_or(text);
}

// The export side of keyOrText: built-in keys are shown in the current language, and free text is
// written as it is stored.
QString titleOrText(const QString& stored) {
    return stored.startsWith(QLatin1String("inventory.")) ? translate(stored) : stored;
}

}  // namespace

// The order here is also the column order of the export. A new pair needs a matching width and a
// matching cell at the same position in buildInventoryWorkbook, or the cells there shift under the
// wrong titles.
const ColumnKeyMap& inventoryColumnKeys() {
    static const ColumnKeyMap m{{"col_name", "name"},
                                {"col_sku", "sku"},
                                {"col_category", "category"},
                                {"col_subcategory", "subcategory"},
                                {"col_location", "location"},
                                {"col_quantity", "quantity"},
                                {"col_critical_quantity", "critical_quantity"},
                                {"col_cost_price", "cost_price"},
                                {"col_selling_price", "selling_price"},
                                {"col_tier_price", "price_2"},
                                {"col_tax_rate", "tax_rate"},
                                {"col_sale_location", "sale_location"},
                                {"col_pos_enabled", "pos_enabled"},
                                {"col_notes", "notes"}};
    return m;
}

// The aliases must be lower-case, because mapHeaderColumns lower-cases the header cell but inserts
// these as they stand.
const ExtraAliases& inventoryHeaderAliases() {
    static const ExtraAliases m{{"name", "name"},
                                {"product name", "name"},
                                {"item name", "name"},
                                {"sku", "sku"},
                                {"category", "category"},
                                {"subcategory", "subcategory"},
                                {"sub category", "subcategory"},
                                {"location", "location"},
                                {"quantity", "quantity"},
                                {"qty", "quantity"},
                                {"critical quantity", "critical_quantity"},
                                {"critical qty", "critical_quantity"},
                                {"min quantity", "critical_quantity"},
                                {"cost price", "cost_price"},
                                {"cost", "cost_price"},
                                {"unit cost", "cost_price"},
                                {"selling price", "selling_price"},
                                {"price", "selling_price"},
                                {"sale price", "selling_price"},
                                {"tax rate", "tax_rate"},
                                {"tax", "tax_rate"},
                                {"vat", "tax_rate"},
                                {"tax rate (%)", "tax_rate"},
                                {"pos sale location", "sale_location"},
                                {"sale location", "sale_location"},
                                {"pos enabled", "pos_enabled"},
                                {"pos", "pos_enabled"},
                                {"notes", "notes"},
                                {"note", "notes"}};
    return m;
}

// Gives an empty set both before the tables are loaded and for a key they do not hold, so callers
// can loop over it without a check.
QSet<QString> translatedTextsOf(const QString& key) {
    const HeaderAliasTables* t = headerAliasTables();
    return t ? t->purchaseLabelTexts.value(key) : QSet<QString>();
}

// Tries the fixed words, then the current language's word for yes, then that of every loaded
// language. Anything else, including an empty or unknown cell, counts as false.
bool parseImportedBool(const QString& cell) {
    const QString t = cell.trimmed().toLower();
    if (t.isEmpty()) return false;
    static const QSet<QString> words{"true", "1", "yes", "y", "x", QStringLiteral("✓"), "evet"};
    if (words.contains(t)) return true;
    // The key is checked first, so a language without it skips this comparison and falls through
    // to the tables.
    if (Translations::instance().contains(QStringLiteral("common.yes")) && t == tx("common.yes").trimmed().toLower())
        return true;
    const HeaderAliasTables* tables = headerAliasTables();
    return tables && tables->yesWordsAllLanguages.contains(t);
}

// Cuts at the earliest of the three marks, ordinary or full-width: "Gross (incl. tax)" gives
// "Gross". Text without a mark is only trimmed.
QString textBeforeParenthesis(const QString& text) {
    qsizetype cut = -1;
    for (const QString& mark : {QStringLiteral(" ("), QStringLiteral("("), QStringLiteral("（")}) {
        // The search starts at index 1, so a text that opens with a parenthesis, such as "(net)",
        // stays whole and is not cut down to nothing.
        const qsizetype at = text.indexOf(mark, 1);
        if (at > 0 && (cut < 0 || at < cut)) cut = at;
    }
    return (cut < 0 ? text : text.left(cut)).trimmed();
}

// Lets a cell match the full label, the label without its parenthesised part, or the plain English
// word. The texts keep their case, so they must be lower-case to match the lower-cased cell in
// inferPurchaseBasis.
QSet<QString> labelVariants(const QSet<QString>& texts, const QString& word) {
    QSet<QString> out{word};
    for (const QString& t : texts) out << t << textBeforeParenthesis(t);
    return out;
}

// Returns none for an empty or unknown cell, which importFile replaces with the basis from the
// settings. Gross is tested first, so a text found in both sets counts as gross.
std::optional<QString> inferPurchaseBasis(const QString& cell, const QSet<QString>& grossTexts,
                                          const QSet<QString>& netTexts) {
    const QString t = cell.trimmed().toLower();
    if (t.isEmpty()) return std::nullopt;
    if (labelVariants(grossTexts, QStringLiteral("gross")).contains(t)) return QStringLiteral("gross");
    if (labelVariants(netTexts, QStringLiteral("net")).contains(t)) return QStringLiteral("net");
    return std::nullopt;
}

QString exportItemFileName(const QString& name) {
    const QString clean = unsafeRemoved(name);
    return clean.isEmpty() ? QStringLiteral("item") : clean;
}

// For a text with a scheme only the path is examined, so a query after the name does not hide the
// ending: "a.PNG?v=2" gives "png". Any other ending, or none, gives "jpg".
QString imageExtensionOf(const QString& urlOrPath) {
    const QUrl url(urlOrPath);
    const QString path = (url.isValid() && !url.scheme().isEmpty() ? url.path() : urlOrPath).toLower();
    for (const char* e : {"png", "webp", "gif"})
        if (path.endsWith(QLatin1Char('.') + QLatin1String(e))) return QString::fromLatin1(e);
    return QStringLiteral("jpg");
}

// Every point is replaced, so the number must come without grouping points. The callers here pass
// QString::number output, which has none.
QString decimalCommaText(const QString& number, const QString& separator) {
    return separator == QLatin1String(",") ? QString(number).replace(QLatin1Char('.'), QLatin1Char(',')) : number;
}

bool hasExportPhoto(const InventoryItem& item) { return !item.imageUrl.value_or(QString()).trimmed().isEmpty(); }

// The parameters are taken by value because a coroutine may outlive the caller's arguments while
// it is suspended.
QCoro::Task<QByteArray> fetchPhotoBytes(QString url, AttachmentSources sources) {
    sources.kind = QStringLiteral("Photo");
    return downloadExportAttachment(std::move(url), std::move(sources));
}

InventoryImport::InventoryImport(Deps deps) : deps_(std::move(deps)) {}

// Builds one lookup from title to field key, in which a later insert replaces an earlier one. The
// order is therefore the priority: titles of all languages, then the current language, then the
// English aliases, then the purchase titles. Cells are lower-cased here but not trimmed.
QList<std::optional<QString>> InventoryImport::mapHeaderColumns(const QStringList& header) {
    QHash<QString, QString> lookup = localizedHeaderAliases(inventoryColumnKeys());
    for (const auto& [suffix, field] : inventoryColumnKeys())
        if (Translations::instance().contains(QStringLiteral("import_export.") + suffix))
            lookup.insert(translate(QStringLiteral("import_export.") + suffix).toLower(), field);
    // Inserted after the translated titles, so an English alias wins when a translation uses the
    // same word for another field.
    for (const auto& [alias, field] : inventoryHeaderAliases()) lookup.insert(alias, field);
    const QString basisKey = QStringLiteral("settings.purchase_basis_title");
    const QString rateKey = QStringLiteral("inventory.purchase_tax_rate_label");
    for (const QString& t : translatedTextsOf(basisKey)) lookup.insert(t, QStringLiteral("purchase_basis"));
    for (const QString& t : translatedTextsOf(rateKey)) lookup.insert(t, QStringLiteral("purchase_tax_rate"));
    // The current language comes after the loop over all languages, so its own title decides when
    // two languages share a text.
    if (Translations::instance().contains(basisKey)) lookup.insert(translate(basisKey).toLower(), "purchase_basis");
    if (Translations::instance().contains(rateKey)) lookup.insert(translate(rateKey).toLower(), "purchase_tax_rate");
    lookup.insert(QStringLiteral("purchase basis"), QStringLiteral("purchase_basis"));
    lookup.insert(QStringLiteral("purchase tax rate"), QStringLiteral("purchase_tax_rate"));

    QList<std::optional<QString>> keys;
    // Cleared on each call, so the fields found in one file do not carry over into the next import
    // with the same object.
    recognised_.clear();
    for (const QString& cell : header) {
        const auto it = lookup.constFind(cell.toLower());
        if (it == lookup.constEnd()) {
            // An unknown column still takes its place in the list, because keys are matched to
            // cells by position.
            keys << std::nullopt;
        } else {
            keys << *it;
            recognised_.insert(*it);
        }
    }
    return keys;
}

// Only the first sheet is read, and its first row is the header. An empty book or sheet gives no
// rows, which importFile reports as no data found.
QList<RowMap> InventoryImport::readXlsxRows(const QByteArray& bytes) {
    const XlsxWorkbookData book = openXlsxWorkbook(bytes);
    if (book.sheets.isEmpty()) return {};
    const XlsxSheetData& sheet = book.sheets.first();
    if (sheet.rows.isEmpty()) return {};
    QStringList header;
    for (const QString& cell : sheet.rows.first()) header << cell.trimmed();
    // A cell past a row's last written cell is empty, and the later column of a key still wins.
    return rowMapsUnderHeader(mapHeaderColumns(header), sheet.rows, 1, true);
}

// The separator is detected from the decoded text, so decoding has to come first. Rows are not
// padded here: a short CSV row supplies only the fields it has.
QList<RowMap> InventoryImport::readCsvRows(const QByteArray& bytes) {
    const QString text = decodeCsvBytes(bytes);
    const QList<QStringList> rows = parseCsvRows(text, detectCsvSeparator(text));
    if (rows.isEmpty()) return {};
    return rowMapsUnderHeader(mapHeaderColumns(rows.first()), rows, 1, false);
}

// None means that no file was chosen and nothing was refused, which keeps a cancelled choice apart
// from a failed import.
QCoro::Task<std::optional<ImportResult>> InventoryImport::importInventory() {
    QCoro::Task<ChosenImportFile> pick = pickImportFile(deps_.picker);
    const ChosenImportFile chosen = co_await std::move(pick);
    if (chosen.refusal) co_return ImportResult::failure(*chosen.refusal);
    if (!chosen.file) co_return std::nullopt;
    QCoro::Task<ImportResult> run = importFile(chosen.file->name, chosen.file->bytes);
    co_return co_await std::move(run);
}

QCoro::Task<ImportResult> InventoryImport::importFile(QString fileName, QByteArray bytes) {
    if (bytes.isEmpty()) co_return ImportResult::failure(tx("import_export.file_empty"));
    const QString extension = importFileExtension(fileName);
    // Must finish before the rows are read, because mapHeaderColumns takes the titles of all
    // languages and the purchase labels from these tables.
    QCoro::Task<void> aliases = ensureHeaderAliasesLoaded();
    co_await std::move(aliases);
    QList<RowMap> rows;
    try {
        // Every extension other than csv goes to the workbook reader. An exception from either
        // reader ends the import here, before anything is stored.
        rows = extension == QLatin1String("csv") ? readCsvRows(bytes) : readXlsxRows(bytes);
    } catch (const std::exception& e) {
        co_return ImportResult::failure(importFailureMessage(e));
    }
    if (rows.isEmpty()) co_return ImportResult::failure(tx("import_export.no_data_found"));
    // keysWithPrefix and keyForText give nothing before this load, and built-in category titles
    // would then be stored as free text.
    QCoro::Task<void> values = TranslatedValueIndex::instance().ensureLoaded();
    co_await std::move(values);

    const InventoryRepo& repo = deps_.repo;
    SettingsService& settings = repo.settings();
    // Valid only after the rows are read, since reading fills recognised_. Without either column,
    // items are stored with no purchase basis or rate and the cost is taken as written.
    const bool purchaseColumns = recognised_.contains(QStringLiteral("purchase_basis")) ||
                                 recognised_.contains(QStringLiteral("purchase_tax_rate"));
    const QString defaultBasis = settings.purchaseBasis();
    const double defaultPurchaseRate = purchaseColumns ? firstValueOrZero(settings.taxRates()) : 0;
    const int decimals = settings.decimalPlaces();
    const QSet<QString> grossTexts = translatedTextsOf(QStringLiteral("settings.purchase_basis_gross"));
    const QSet<QString> netTexts = translatedTextsOf(QStringLiteral("settings.purchase_basis_net"));
    const QStringList categoryKeys = TranslatedValueIndex::instance().keysWithPrefix(QStringLiteral("inventory."));

    ImportResult result;
    for (qsizetype j = 0; j < rows.size(); ++j) {
        const RowMap& row = rows.at(j);
        const QString name = value(row, "name");
        if (name.isEmpty()) {
            result.errors << rowError(j, tx("import_export.name_required"));
            continue;
        }
        const QString sku = normalizeNumericCell(row.value(QStringLiteral("sku")));
        // An empty or unreadable quantity counts as 0 and the row goes on. Only a negative one is
        // an error.
        const qint64 quantity = parseLooseInt(row.value(QStringLiteral("quantity"))).value_or(0);
        if (quantity < 0) {
            result.errors << rowError(j, tx("import_export.invalid_quantity"));
            continue;
        }
        // An empty SKU is passed as none, so it is not handed over as a value to compare.
        // Duplicates add to the skipped count and are not listed as errors.
        QCoro::Task<bool> dupTask =
            isDuplicateInventoryItem(repo, name, sku.isEmpty() ? std::nullopt : std::optional<QString>(sku));
        if (co_await std::move(dupTask)) {
            ++result.skipped;
            continue;
        }
        const QString category = keyOrText(value(row, "category"), categoryKeys);
        const QString subcategory = keyOrText(value(row, "subcategory"), categoryKeys);
        const qint64 critical = parseLooseInt(row.value(QStringLiteral("critical_quantity"))).value_or(0);
        double cost = parseAmount(row.value(QStringLiteral("cost_price"))).value_or(0);
        const double price = parseAmount(row.value(QStringLiteral("selling_price"))).value_or(0);
        const std::optional<double> tier = parseAmount(row.value(QStringLiteral("price_2")));
        const std::optional<double> tax = parseAmount(row.value(QStringLiteral("tax_rate")));
        if (cost < 0 || price < 0) {
            result.errors << rowError(j, tx("import_export.invalid_price"));
            continue;
        }
        std::optional<QString> basis;
        std::optional<double> purchaseRate;
        if (purchaseColumns) {
            // Either purchase column alone is enough to get here. The missing or unreadable value
            // is filled from the settings.
            basis = inferPurchaseBasis(row.value(QStringLiteral("purchase_basis")), grossTexts, netTexts)
                        .value_or(defaultBasis);
            purchaseRate = parseAmount(row.value(QStringLiteral("purchase_tax_rate"))).value_or(defaultPurchaseRate);
        }
        // The stored cost is net. A gross cost of 120 at a rate of 20 becomes 120 / 1.2 = 100. A
        // missing basis never equals "gross", and a zero rate leaves the cost unchanged.
        if (basis == QLatin1String("gross") && cost > 0 && purchaseRate.value_or(0) > 0)
            cost = roundTo(cost / (*purchaseRate / 100 + 1), decimals);

        Json map = Json::object();
        map["name"] = str(name);
        map["search_name"] = str(searchNameOf(name));
        map["sku"] = str(sku);
        map["category"] = str(category);
        if (!subcategory.isEmpty()) map["subcategory"] = str(subcategory);
        map["location"] = str(value(row, "location"));
        map["quantity"] = quantity;
        map["critical_quantity"] = critical;
        map["cost_price"] = cost;
        if (basis) map["purchase_basis"] = str(*basis);
        if (purchaseRate) map["purchase_tax_rate"] = *purchaseRate;
        map["price"] = price;
        // An absent, zero or negative tier price or tax rate leaves the field out of the item and
        // does not reject the row.
        if (tier.value_or(0) > 0) map["price_2"] = *tier;
        if (tax.value_or(0) > 0) map["tax_rate"] = *tax;
        const QString saleLocation = value(row, "sale_location");
        if (!saleLocation.isEmpty()) map["sale_location"] = str(saleLocation);
        map["pos_enabled"] = parseImportedBool(row.value(QStringLiteral("pos_enabled")));
        map["notes"] = str(value(row, "notes"));

        std::exception_ptr failure;
        try {
            QCoro::Task<QString> insert = repo.insertItem(map);
            const QString id = co_await std::move(insert);
            // The opening history entry starts from zero, so the change equals the new quantity.
            // It uses the cost after the gross conversion, the same value the item was stored
            // with.
            QCoro::Task<void> history = repo.addHistory(id, Json{{"type", "initial"},
                                                                 {"change", quantity},
                                                                 {"new_quantity", quantity},
                                                                 {"unit_cost", cost},
                                                                 {"avg_cost", cost}});
            co_await std::move(history);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            // Also when only the history entry failed: the item stays stored but is not counted.
            debugLog(QStringLiteral("[Hata] import_export.row_save_failed: ") + errorText(failure));
            result.errors << rowError(
                j, translate(pickErrorMessageKey(failure, QStringLiteral("import_export.row_save_failed"))));
            continue;
        }
        // Reached only when both the item and its history entry were written.
        ++result.imported;
    }
    co_return result;
}

// Builds the workbook as text cells in the number format of the invoice settings, with titles in
// the current language that mapHeaderColumns can map back. Photo paths are looked up by item id,
// and an item without one gets an empty cell.
QByteArray InventoryImport::buildInventoryWorkbook(const std::vector<InventoryItem>& items,
                                                   const QHash<QString, QString>& photoPaths) const {
    const InvoiceSettings doc = deps_.repo.settings().invoiceSettings();
    const int decimals = doc.decimalPlaces;
    const auto local = [&doc](const QString& n) { return decimalCommaText(n, doc.decimalSeparator); };
    // Keeps trailing zeros: with two decimals and a comma, 12.5 is written as "12,50".
    const auto money = [&](double v) { return local(QString::number(roundTo(v, decimals), 'f', decimals)); };
    static const QRegularExpression zeros(QStringLiteral("\\.?0+$"));
    const auto rate = [&](double v) {
        // Three decimals are always printed, so the point stops the pattern from eating zeros of
        // the whole part: "20.000" becomes "20", "8.500" becomes "8.5" and "100.000" stays "100".
        // The trimming must come before the point is turned into a comma.
        QString t = QString::number(v, 'f', 3);
        const QRegularExpressionMatch m = zeros.match(t);
        if (m.hasMatch()) t.remove(m.capturedStart(), m.capturedLength());
        return local(t);
    };

    TextWorkbook book;
    const int sheet = book.addSheet(tx("menu.inventory"));
    QStringList titles;
    for (const auto& [suffix, field] : inventoryColumnKeys())
        titles << translate(QStringLiteral("import_export.") + suffix);
    // These three columns follow the 14 shared ones. The widths below and the cells of each row
    // must keep the same 17 positions.
    titles << tx("import_export.col_image_url") << tx("settings.purchase_basis_title")
           << tx("inventory.purchase_tax_rate_label");
    book.writeHeaderRow(sheet, titles);
    book.setWidths(sheet, {30, 15, 22, 22, 18, 12, 16, 14, 14, 14, 12, 20, 12, 30, 28, 24, 16});
    const QString gross = tx("settings.purchase_basis_gross");
    const QString net = tx("settings.purchase_basis_net");
    const QString yes = tx("common.yes");
    const QString no = tx("common.no");
    for (size_t l = 0; l < items.size(); ++l) {
        const InventoryItem& it = items[l];
        const bool isGross = it.purchaseBasis == QLatin1String("gross");
        const double purchaseRate = it.purchaseTaxRate.value_or(0);
        // Reverses the conversion made on import: a stored 100 at a rate of 20 is shown as 120.
        // The basis and rate columns in the same row let a later import work the net cost out
        // again.
        const double cost = isGross && it.costPrice > 0 && purchaseRate > 0
                                ? roundTo(it.costPrice * (purchaseRate / 100 + 1), decimals)
                                : it.costPrice;
        book.writeBandedRow(sheet, int(l),
                            {it.name, it.sku, titleOrText(it.category), titleOrText(it.subcategory.value_or(QString())),
                             it.location, QString::number(it.quantity), QString::number(it.criticalQuantity),
                             money(cost), money(it.price), it.price2 ? money(*it.price2) : QString(),
                             it.taxRate ? rate(*it.taxRate) : QString(), it.saleLocation.value_or(QString()),
                             it.posEnabled ? yes : no, it.notes, photoPaths.value(it.id), isGross ? gross : net,
                             it.purchaseTaxRate ? rate(*it.purchaseTaxRate) : QString()});
    }
    return book.encode();
}

// Fetches the photos one after another, then builds the workbook and offers either it or a zip for
// saving. The result is false when the workbook is empty, and a failure while writing the zip is
// thrown to the caller.
QCoro::Task<bool> InventoryImport::exportInventory(std::vector<InventoryItem> items,
                                                   std::function<void(int done, int total)> progress) {
    int total = 0;
    for (const InventoryItem& it : items)
        if (hasExportPhoto(it)) ++total;
    QHash<QString, QString> paths;
    QList<ZipEntry> photos;
    int n = 0;
    for (const InventoryItem& it : items) {
        if (!hasExportPhoto(it)) continue;
        // Counts attempts, not successes, so progress reaches the total even when photos fail. The
        // number in a photo's file name can therefore skip values.
        ++n;
        // Reading the optional directly is valid because hasExportPhoto has just ruled out a
        // missing address.
        const QString url = it.imageUrl->trimmed();
        try {
            QCoro::Task<QByteArray> fetch = deps_.fetchPhoto ? deps_.fetchPhoto(url) : fetchPhotoBytes(url);
            const QByteArray bytes = co_await std::move(fetch);
            const QString base = exportItemFileName(it.sku.trimmed().isEmpty() ? it.name : it.sku);
            // The leading number keeps two items with the same cleaned name apart. Base and
            // extension go into one arg call, so a "%3" inside an item's name is not taken for a
            // placeholder.
            const QString path = QStringLiteral("photos/%1-%2.%3").arg(n).arg(base, imageExtensionOf(url));
            // Set only after the download succeeded, together with the zip entry, so the workbook
            // names no photo that was not fetched.
            paths.insert(it.id, path);
            photos << ZipEntry{path, bytes};
        } catch (const std::exception& e) {
            debugLog(QStringLiteral("[InventoryExport] photo failed for ") + it.name + QStringLiteral(": ") +
                     QString::fromUtf8(e.what()));
        }
        if (progress) progress(n, total);
    }
    const QByteArray workbook = buildInventoryWorkbook(items, paths);
    if (workbook.isEmpty()) co_return false;
    const QString base = exportItemFileName(tx("menu.inventory"));
    // Also the case when every download failed: there is nothing to pack, so the workbook is saved
    // alone.
    if (photos.isEmpty()) {
        saveXlsxExport(workbook, QStringLiteral("Quillworth ") + tx("import_export.inventory_export"), base,
                       deps_.saveDialog);
        co_return true;
    }
    // A fresh UUID as the name keeps exports from writing to the same temporary file.
    const QString zipPath =
        appTempDir() + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".zip");
    try {
        ZipWriter zip(zipPath);
        zip.add(base + QStringLiteral(".xlsx"), workbook);
        for (const ZipEntry& p : photos) zip.add(p.name, p.bytes);
        zip.finish();
    } catch (...) {
        // The writer has already been destroyed by stack unwinding at this point, so the partial
        // file is removed after its cleanup, and the error then goes on to the caller.
        QFile::remove(zipPath);
        throw;
    }
    if (QFileInfo(zipPath).size() <= 0) {
        QFile::remove(zipPath);
        throw StateError(tx("import_export.export_failed"));
    }
    co_return saveZipExport(zipPath, QStringLiteral("Quillworth_") + base + QStringLiteral(".zip"), deps_.saveDialog);
}

QCoro::Task<void> importInventoryAction(QPointer<QWidget> screen, InventoryImport::Deps deps, ImportToasts toasts) {
    // Shared ownership lets the lambda keep the importer alive after this function returns, since
    // the import coroutine uses the object's members while it is suspended.
    auto io = std::make_shared<InventoryImport>(std::move(deps));
    return runImportAction(
        screen, [io] { return io->importInventory(); }, std::move(toasts));
}

QCoro::Task<void> exportInventoryAction(QPointer<QWidget> screen, InventoryListFilter filter,
                                        InventoryImport::Deps deps, ImportToasts toasts) {
    ProgressDialog* dialog = nullptr;
    // Holds a child of the screen, so it turns null by itself if the screen is destroyed during
    // the export.
    QPointer<ObservableNumber> progress;
    try {
        const QString search = filter.searchText.trimmed();
        // This read uses deps.repo and must stay ahead of the move of deps into the exporter
        // below.
        QCoro::Task<std::vector<InventoryItem>> read =
            firstList(deps.repo.watchList(100000, search.isEmpty() ? std::nullopt : std::optional<QString>(search),
                                          filter.category, filter.lowStockOnly, filter.sort));
        std::vector<InventoryItem> items = co_await std::move(read);
        if (items.empty()) {
            // The screen may have closed during the wait, so it is checked again before each use.
            if (screen) toasts.error(screen, tx("import_export.no_items"));
            co_return;
        }
        const bool withPhotos = std::any_of(items.begin(), items.end(), hasExportPhoto);
        // Progress is reported per photo only, so an export without photos would leave the dialog
        // at zero and shows none.
        if (withPhotos && screen) {
            progress = new ObservableNumber(0, screen);
            dialog = showProgressDialog(screen, tx("import_export.exporting"), progress);
        }
        InventoryImport io(std::move(deps));
        QCoro::Task<bool> run = io.exportInventory(std::move(items), [progress](int done, int total) {
            // A total below 1 gives 0 and avoids a division by zero. The lambda holds its own
            // QPointer copy, so a closed screen just stops the updates.
            if (progress) progress->set(total < 1 ? 0 : double(done) / total);
        });
        co_await std::move(run);
    } catch (const std::exception& e) {
        if (screen) toasts.error(screen, errorMessageFor(e, QStringLiteral("errors.export_failed")));
    }
    // Runs after success and after a reported error alike. The dialog is a plain pointer, so it is
    // touched only while the screen still exists.
    if (dialog && screen) closeProgressDialog(dialog);
    if (progress) progress->deleteLater();
}

}  // namespace qw
