// The stock readers and helpers (titles in any language, yes / no and gross / net cells, file
// naming), the stock import over the in-process stand-in (duplicates, gross to net, category
// titles to keys, the initial history row, row errors, encodings and the size cap), and the
// export: the workbook as openpyxl reads it, money and rate texts, and the ZIP with its photos.
#include "features_fixture.h"

#include "core/translations.h"
#include "core/zip_archive.h"
#include "features/import_export/csv_text.h"
#include "features/import_export/inventory_import.h"
#include "features/import_export/text_workbook.h"
#include "platform/file_export.h"
#include "platform/file_picker.h"
#include "support/openpyxl_dump.h"
#include "sync/sync_engine.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <xlsxwriter.h>

namespace qw::test {
namespace {

// The lists below go through the helpers one cell at a time. The header aliases are shared between
// tests, so they are reset and then loaded again before anything is parsed.
TEST(InventoryReaderHelpers, YesNoGrossNetAndNames) {
    resetHeaderAliasesForTesting();
    await(ensureHeaderAliasesLoaded());
    // "ja" is the "yes" of the German file.
    const std::pair<const char*, bool> bools[] = {
        {"X", true},  {"Evet", true}, {"✓", true},  {" yes ", true}, {"TRUE", true},  {"1", true},     {"y", true},
        {"ja", true}, {"no", false},  {"0", false}, {"", false},     {"nein", false}, {"nope", false},
    };
    // The cells hold characters outside ASCII, such as the check mark, so they are decoded as
    // UTF-8. Surrounding spaces and letter case do not matter, and an unknown word such as "nope"
    // counts as no, not as an error.
    for (const auto& [cell, expected] : bools) EXPECT_EQ(parseImportedBool(QString::fromUtf8(cell)), expected) << cell;

    // Both sets hold whole lower-case titles, yet "Brüt" and "netto" match as well: the text
    // before the parenthesis is enough, including the full-width one in "netto（ohne）".
    const QSet<QString> gross{"gross (with tax)", "brüt (kdv dahil)"};
    const QSet<QString> net{"net (without tax)", "netto（ohne）"};
    const std::pair<const char*, std::optional<QString>> bases[] = {
        {"Gross", "gross"}, {" GROSS (with tax) ", "gross"}, {"Brüt", "gross"},  {"netto", "net"},
        {"Net", "net"},     {"maybe", std::nullopt},         {"", std::nullopt},
    };
    // A cell that is neither gross nor net gives nullopt instead of a guess, which leaves the
    // choice to the caller. The import then falls back to the user's setting, as row "Blank C"
    // shows further down.
    for (const auto& [cell, expected] : bases)
        EXPECT_EQ(inferPurchaseBasis(QString::fromUtf8(cell), gross, net), expected) << cell;

    // A parenthesis at the very start has nothing in front of it, so "(note) x" is kept whole;
    // cutting there would leave an empty text.
    const std::pair<const char*, const char*> parens[] = {
        {"Gross (with tax)", "Gross"}, {"Brutto(inkl.)", "Brutto"}, {"総額（税込）", "総額"},
        {"(note) x", "(note) x"},      {"  plain  ", "plain"},
    };
    for (const auto& [in, out] : parens)
        EXPECT_EQ(textBeforeParenthesis(QString::fromUtf8(in)), QString::fromUtf8(out));

    const std::pair<const char*, const char*> names[] = {
        {"  Keys: brass/steel  ", "Keys_brasssteel"}, {"???", "item"}, {"a  b\tc", "a_b_c"}, {"<x|y>", "xy"}};
    for (const auto& [in, out] : names) EXPECT_EQ(exportItemFileName(QString::fromUtf8(in)), QString::fromUtf8(out));

    // The extension comes from the path, not from the query: "Photo.PNG?token=1.jpg" is a png. The
    // result is in lower case, "jpeg" becomes "jpg", and a name without an extension counts as
    // jpg.
    const std::pair<const char*, const char*> images[] = {
        {"https://h/storage/v1/object/public/inventory/u/Photo.PNG?token=1.jpg", "png"},
        {"/home/me/a.webp", "webp"},
        {"file:///tmp/b.GIF", "gif"},
        {"photo", "jpg"},
        {"x.JPEG", "jpg"},
        {"", "jpg"},
    };
    for (const auto& [in, out] : images)
        EXPECT_EQ(imageExtensionOf(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
    // The input has a point as its decimal sign; it is replaced when the chosen separator is a
    // comma and left alone when it is a point.
    EXPECT_EQ(decimalCommaText("12.50", ","), "12,50");
    EXPECT_EQ(decimalCommaText("12.50", "."), "12.50");
}

TEST(InventoryReaderHelpers, HeadersOfCsvAndWorkbook) {
    resetHeaderAliasesForTesting();
    await(ensureHeaderAliasesLoaded());
    // Reading headers and rows touches neither the repository, the dialogs nor the network, so
    // empty dependencies are enough here.
    InventoryImport io{InventoryImport::Deps{}};
    // Unlike cells, headers are not trimmed before the lookup: "Name " with its trailing space
    // maps to nothing, just like "Photo". The result has one entry per column, so positions still
    // match the cells of a row.
    EXPECT_EQ(io.mapHeaderColumns({"Product Name", "Qty", "Price", "Tax Rate (%)", "Purchase price basis", "Photo",
                                   "Purchase tax rate", "Name "}),
              (QList<std::optional<QString>>{"name", "quantity", "selling_price", "tax_rate", "purchase_basis",
                                             std::nullopt, "purchase_tax_rate", std::nullopt}));
    // The object remembers the keys found by the mapping call above, so this check depends on that
    // call having run first on the same object.
    EXPECT_EQ(io.recognisedKeys(),
              (QSet<QString>{"name", "quantity", "selling_price", "tax_rate", "purchase_basis", "purchase_tax_rate"}));
    // With semicolons as the separator, "9,5" stays one cell. The first row ends before Notes and
    // so gets no "notes" key, and its "x" under "Name " is ignored. The row of empty cells is
    // dropped, while the last one is kept because of its note.
    const QList<RowMap> csv =
        io.readCsvRows("Product Name;Qty;Price;Name ;Notes\nBlank;3;9,5;x\n;;;;\n;;;;only a note\n");
    EXPECT_EQ(csv, (QList<RowMap>{{{"name", "Blank"}, {"quantity", "3"}, {"selling_price", "9,5"}},
                                  {{"name", ""}, {"quantity", ""}, {"selling_price", ""}, {"notes", "only a note"}}}));
    // Two columns with the same key write to the same entry from left to right. Here the second
    // one overwrites "left" with an empty text, which makes the whole row blank, and a blank row
    // is dropped.
    EXPECT_TRUE(io.readCsvRows("name,name\nleft,\n").isEmpty());  // the empty right-hand cell wins
    EXPECT_EQ(io.readCsvRows("name,name\nleft,right\n"), (QList<RowMap>{{{"name", "right"}}}));
}

TEST(InventoryReaderHelpers, AWorkbookCellPastTheRowsEndIsEmpty) {
    resetHeaderAliasesForTesting();
    await(ensureHeaderAliasesLoaded());
    InventoryImport io{InventoryImport::Deps{}};
    TextWorkbook book;
    const int sheet = book.addSheet("Stock");
    // The first and third headers both map to "name", so the third cell decides the name. Row 0
    // holds the header, and data rows count from 1.
    book.writeHeaderRow(sheet, {"Name", "SKU", "Product name"});
    book.writeDataRow(sheet, 1, {"Brass", "K1"});  // ends before the second name column
    book.writeDataRow(sheet, 2, {"Left", "K2", "Right"});
    // A cell the row never wrote reads as empty, so the later name column still wins.
    EXPECT_EQ(io.readXlsxRows(book.encode()),
              (QList<RowMap>{{{"name", ""}, {"sku", "K1"}}, {{"name", "Right"}, {"sku", "K2"}}}));
}

// The widths are read from the sheet's XML inside the saved file, so the check covers what a
// spreadsheet program will see and not what the writer was told.
TEST(TextWorkbookColumns, TheTableKeepsItsWidthsAndLaterColumnsHaveTheDefault) {
    TextWorkbook book;
    const int sheet = book.addSheet("Stock");
    book.setWidths(sheet, {30, 8});
    book.writeHeaderRow(sheet, {"Name", "Qty"});
    QTemporaryDir dir;
    const QString path = dir.filePath("w.xlsx");
    {
        // The inner block closes the file, which flushes it to disk, before the archive is opened
        // again by its path.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(book.encode());
    }
    QString xml;
    for (const ZipEntry& e : readZipArchive(path))
        if (e.name == "xl/worksheets/sheet1.xml") xml = QString::fromUtf8(e.bytes);
    // The file holds each width with the cell padding added: 30 -> 30.71, 8 -> 8.71, 14.43 -> 15.14.
    const struct {
        // Columns count from 1 in the file, and 16384 is the last column an Excel sheet can have.
        // The third entry therefore covers everything to the right of the two table columns.
        int min, max;
        double width;
    } expected[] = {{1, 1, 30.71}, {2, 2, 8.71}, {3, 16384, 15.14}};
    // The pattern expects min, max and width in this order, directly after each other.
    static const QRegularExpression col(QStringLiteral("<col min=\"(\\d+)\" max=\"(\\d+)\" width=\"([\\d.]+)\""));
    QRegularExpressionMatchIterator it = col.globalMatch(xml);
    for (const auto& e : expected) {
        SCOPED_TRACE(e.min);
        ASSERT_TRUE(it.hasNext()) << xml.toStdString();
        const QRegularExpressionMatch m = it.next();
        EXPECT_EQ(m.captured(1).toInt(), e.min);
        EXPECT_EQ(m.captured(2).toInt(), e.max);
        // The expected widths are rounded to two decimals, hence the tolerance.
        EXPECT_NEAR(m.captured(3).toDouble(), e.width, 0.01);
    }
    EXPECT_FALSE(it.hasNext());
}

class InventoryImportTest : public FeaturesTest {
protected:
    // The base set-up comes first because the database, the client and the sign-in belong to it.
    // The engine gets its database and backend before the repository is tied to it, and it is told
    // that it is offline, so the tests work on local rows.
    void SetUp() override {
        FeaturesTest::SetUp();
        resetHeaderAliasesForTesting();
        me_ = signIn();
        engine_.setDatabase(&db());
        engine_.setBackend(client.get());
        engine_.setConnectivityForTest([] { return ConnectivityState::offline; });
        repo_ = std::make_unique<InventoryRepo>(deps());
        repo_->setSyncEngine(&engine_);
        FileSaveDialog::setInstance(&dialog_);
    }
    // The dialog pointer is global and points into this object, so it is cleared before the object
    // goes away. The repository is released before the base class takes down what it was built on.
    void TearDown() override {
        FileSaveDialog::setInstance(nullptr);
        repo_.reset();
        FeaturesTest::TearDown();
    }
    InventoryImport io() {
        InventoryImport::Deps d;
        d.repo = *repo_;
        d.saveDialog = &dialog_;
        // A URL missing from photos_ fails with an exception, as a failed download would. The
        // tests choose which photos exist by filling that map before the export runs.
        d.fetchPhoto = [this](QString url) -> QCoro::Task<QByteArray> {
            fetched_ << url;
            if (!photos_.contains(url)) throw std::runtime_error("Download failed: 404");
            co_return photos_.value(url);
        };
        return InventoryImport(d);
    }
    ImportResult import(const QString& name, const QByteArray& bytes) { return await(io().importFile(name, bytes)); }
    SqlResult rows(const QString& sql, const SqlParams& p = {}) { return db().selectBlocking(sql, p); }
    QString one(const QString& sql, const SqlParams& p = {}) {
        const SqlResult r = rows(sql, p);
        return r.isEmpty() ? QStringLiteral("<none>") : r.at(0, 0).toText();
    }
    double real(const QString& sql) {
        const SqlResult r = rows(sql);
        return r.isEmpty() ? -1 : r.at(0, 0).toReal();
    }
    // The search name is worked out here from "name", which must therefore be present as text.
    // Imported rows are compared with stored items by this key, so an item without it could slip
    // past the duplicate check.
    QString addItem(Json map) {
        map["search_name"] = searchNameOf(QString::fromStdString(map["name"].get<std::string>())).toStdString();
        return await(repo_->insertItem(map));
    }

    // Notes each question as "title|proposed name|extension" and answers with a path in the
    // folder. Without a folder it answers as a user who cancels.
    class Dialog : public FileSaveDialog {
    public:
        std::optional<QString> chooseSavePath(const QString& title, const QString& proposed,
                                              const QString& ext) override {
            asked << title + "|" + proposed + "|" + ext;
            if (!folder) return std::nullopt;
            return folder->filePath(proposed);
        }
        QStringList asked;
        std::optional<QDir> folder;
    };

    QString me_;
    SyncEngine engine_;
    Dialog dialog_;
    QHash<QString, QByteArray> photos_;
    QStringList fetched_;
    std::unique_ptr<InventoryRepo> repo_;
};

TEST_F(InventoryImportTest, RowsAreStoredNetWithKeysAndAnInitialEntry) {
    // This item has to exist before the import, since the row "Other;sku-9" is to be skipped
    // because of it.
    addItem(Json{{"name", "Old key"}, {"sku", "SKU-9"}});
    loadSettings(Json{{"purchase_basis", "net"}, {"tax_rates", Json::array({19.0, 7.0})}});
    // Eight data rows that end as three imported, two skipped and three errors. Row numbers in
    // messages count the header as row 1, so the row without a name, the sixth data row, is
    // reported as row 7.
    const QByteArray csv =
        "Name;SKU;Category;Subcategory;Quantity;Critical quantity;Cost price;Selling price;Tier price;Tax rate (%);"
        "POS enabled;Purchase price basis;Purchase tax rate\n"
        "Blank A;123.0;Keys;Brand new;5;;119;150;0;-5;Yes;Gross (with tax);19\n"
        "Blank B;;inventory.cat_locks;;;2;119;10;12;7,5;no;gross;0\n"
        "Blank C;;;;1;;50;;;;;maybe;\n"
        "blank  a;;;;1\n"    // the same name key as an earlier row of this file
        "Other;sku-9;;;1\n"  // an existing SKU in other letter case
        ";;;;1\n"
        "Neg;;;;-1\n"
        "Cheap;;;;1;;-2\n";
    const ImportResult r = import("stock.csv", csv);
    EXPECT_EQ(r.imported, 3);
    EXPECT_EQ(r.skipped, 2);
    EXPECT_EQ(r.errors, (QStringList{"Row 7: a name is required", "Row 8: the quantity cannot be negative",
                                     "Row 9: prices cannot be negative"}));
    const SqlResult a = rows("SELECT sku, category, subcategory, quantity, critical_quantity, cost_price, price, "
                             "price_2, tax_rate, pos_enabled, purchase_basis, purchase_tax_rate, search_name "
                             "FROM inventory WHERE name = 'Blank A'");
    ASSERT_EQ(a.rowCount(), 1);
    // A SKU that a spreadsheet turned into the number 123.0 loses its ".0" again.
    EXPECT_EQ(a.at(0, 0).toText(), "123");
    // The title "Keys" becomes the key of the built-in category, while "Brand new" matches no
    // known title and is stored as typed.
    EXPECT_EQ(a.at(0, 1).toText(), "inventory.cat_keys");
    EXPECT_EQ(a.at(0, 2).toText(), "Brand new");
    EXPECT_EQ(a.at(0, 3).toInteger(), 5);
    EXPECT_EQ(a.at(0, 4).toInteger(), 0);
    EXPECT_DOUBLE_EQ(a.at(0, 5).toReal(), 100.0);  // 119 gross at 19 %
    EXPECT_DOUBLE_EQ(a.at(0, 6).toReal(), 150.0);
    EXPECT_TRUE(a.at(0, 7).isNull());  // a tier price or tax rate of 0 or less is not written
    EXPECT_TRUE(a.at(0, 8).isNull());
    EXPECT_EQ(a.at(0, 9).toInteger(), 1);
    // The cost is stored net, but the basis stays "gross" with its rate of 19. The export needs
    // both to show the 119 of the file again.
    EXPECT_EQ(a.at(0, 10).toText(), "gross");
    EXPECT_DOUBLE_EQ(a.at(0, 11).toReal(), 19.0);
    EXPECT_EQ(a.at(0, 12).toText(), "blank_a");
    // Gross at 0 %: unchanged; a basis that is neither takes the user's default.
    EXPECT_DOUBLE_EQ(real("SELECT cost_price FROM inventory WHERE name = 'Blank B'"), 119.0);
    // The cell already held a key and not a title, and it is stored unchanged.
    EXPECT_EQ(one("SELECT category FROM inventory WHERE name = 'Blank B'"), "inventory.cat_locks");
    EXPECT_DOUBLE_EQ(real("SELECT tax_rate FROM inventory WHERE name = 'Blank B'"), 7.5);
    EXPECT_DOUBLE_EQ(real("SELECT price_2 FROM inventory WHERE name = 'Blank B'"), 12.0);
    EXPECT_EQ(one("SELECT purchase_basis FROM inventory WHERE name = 'Blank C'"), "net");
    EXPECT_DOUBLE_EQ(real("SELECT purchase_tax_rate FROM inventory WHERE name = 'Blank C'"), 19.0);  // the first rate
    const SqlResult h =
        rows("SELECT h.type, h.change, h.new_quantity, h.unit_cost, h.avg_cost FROM inventory_history h "
             "JOIN inventory i ON i.id = h.item_id WHERE i.name = 'Blank A'");
    ASSERT_EQ(h.rowCount(), 1);
    EXPECT_EQ(h.at(0, 0).toText(), "initial");
    EXPECT_EQ(h.at(0, 1).toInteger(), 5);
    EXPECT_EQ(h.at(0, 2).toInteger(), 5);
    // The history takes the net cost, 119 / 1.19 = 100, and not the figure in the file. With a
    // single entry the average cost equals the unit cost.
    EXPECT_DOUBLE_EQ(h.at(0, 3).toReal(), 100.0);
    EXPECT_DOUBLE_EQ(h.at(0, 4).toReal(), 100.0);
}

TEST_F(InventoryImportTest, AnItemWhoseHistoryFailedStaysStoredUncountedAndReported) {
    // The trigger looks the item up in the inventory table, so it can fire only if Widget is
    // stored before its history row. ABORT undoes just the refused insert, which is why the item
    // itself remains.
    db().executeBlocking("CREATE TRIGGER refuse_history BEFORE INSERT ON inventory_history "
                         "WHEN NEW.item_id IN (SELECT id FROM inventory WHERE name = 'Widget') "
                         "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    const ImportResult r = import("s.csv", "Name;Quantity\nWidget;1\n;2\nGadget;3\n");
    EXPECT_EQ(r.imported, 1);
    EXPECT_EQ(r.errors, (QStringList{"Row 2: it could not be saved", "Row 3: a name is required"}));
    // The inner query sorts the names first, since group_concat promises no order of its own.
    EXPECT_EQ(one("SELECT group_concat(name) FROM (SELECT name FROM inventory ORDER BY name)"), "Gadget,Widget");
    // The one history row is Gadget's: a row that fails does not stop the rows after it.
    EXPECT_EQ(rows("SELECT COUNT(*) FROM inventory_history").at(0, 0).toInteger(), 1);
}

TEST_F(InventoryImportTest, WithoutPurchaseColumnsNothingOfThemIsWritten) {
    // The default is gross at 19 %, which would turn 119 into 100 if it were applied. Without a
    // purchase column in the file, the cost must stay at 119.
    loadSettings(Json{{"purchase_basis", "gross"}, {"tax_rates", Json::array({19.0})}});
    const ImportResult r = import("s.csv", "Name,Cost\nBlank,119\n");
    EXPECT_EQ(r.imported, 1);
    EXPECT_DOUBLE_EQ(real("SELECT cost_price FROM inventory"), 119.0);
    // Both NULL and "net" pass; "gross" here would mean that the user's default had been written
    // after all.
    EXPECT_TRUE(rows("SELECT purchase_basis FROM inventory").at(0, 0).isNull() ||
                one("SELECT purchase_basis FROM inventory") == "net");
    EXPECT_TRUE(rows("SELECT purchase_tax_rate FROM inventory").at(0, 0).isNull());
}

TEST_F(InventoryImportTest, EarlyEnds) {
    // Three ways to end before any row is stored: no bytes at all, bytes that are no workbook, and
    // a readable CSV in which no header is known.
    const std::pair<QByteArray, QString> cases[] = {
        {QByteArray(), "The file is empty."},
        {QByteArray("garbage"), translate("import_export.file_unreadable")},
        {QByteArray("Colour,Size\nred,2\n"), "No rows to import were found in the file."},
    };
    EXPECT_EQ(import("a.xlsx", cases[0].first).errors, QStringList{cases[0].second});
    EXPECT_EQ(import("a.xlsx", cases[1].first).errors, QStringList{cases[1].second});
    EXPECT_EQ(import("a.csv", cases[2].first).errors, QStringList{cases[2].second});
}

TEST_F(InventoryImportTest, AUtf16StockFileIsReadAndOneThatWouldBeGarbledOrTooLargeIsRefused) {
    QStringEncoder utf16(QStringEncoder::Utf16LE);
    // The encoder writes no byte order mark by default, so FF FE is put in front by hand. The
    // cells are split at tabs although the file is named .csv.
    const QByteArray unicodeText =
        "\xff\xfe" + QByteArray(utf16.encode("Name\tSKU\tQuantity\r\nSchlüssel\tK-1\t3\r\n"));
    EXPECT_EQ(import("stock.csv", unicodeText).imported, 1);
    EXPECT_EQ(one("SELECT name || ':' || sku || ':' || quantity FROM inventory"), "Schlüssel:K-1:3");

    // 鍵 (key) in Shift-JIS.
    const ImportResult shiftJis = import("stock.csv", "Name,Quantity\n\x8c\xae,2\n");
    // These bytes are not valid UTF-8 and have no byte order mark. The file is refused as a whole,
    // so no item with a garbled name is stored.
    EXPECT_EQ(shiftJis.errors, QStringList{translate("import_export.csv_not_utf8")});

    // Reports a size one byte over the limit while carrying only a tiny, valid file. The refusal
    // must therefore come from the reported size, because the content alone would import.
    struct HugeFile : FilePicker {
        QCoro::Task<QList<PickedFile>> pickImages(bool, std::optional<int>) override { co_return {}; }
        QCoro::Task<QList<PickedFile>> pickFiles(bool) override {
            co_return QList<PickedFile>{{"stock.csv", "/x/stock.csv", kImportFileMaxBytes + 1, "Name\nBlank\n"}};
        }
    } huge;
    InventoryImport::Deps d;
    d.repo = *repo_;
    d.picker = &huge;
    const std::optional<ImportResult> tooLarge = await(InventoryImport(d).importInventory());
    ASSERT_TRUE(tooLarge);
    EXPECT_EQ(tooLarge->errors, QStringList{"This file is too large to import (more than 64 MB)."});
    // Still just the item from the UTF-16 file: neither refused file left a row behind.
    EXPECT_EQ(one("SELECT COUNT(*) FROM inventory"), "1");
}

TEST_F(InventoryImportTest, TheExportReadsBackAndCarriesMoneyRatesAndPhotos) {
    loadSettings(Json{{"invoice_settings", Json{{"decimal_separator", ","}, {"decimal_places", 2}}}});
    QTemporaryDir out;
    dialog_.folder = QDir(out.path());
    // Stored net at 100 with a gross basis of 19 %, so the export has to show 100 * 1.19 = 119,00.
    addItem(Json{{"name", "Gross blank"},
                 {"sku", "G1"},
                 {"cost_price", 100.0},
                 {"purchase_basis", "gross"},
                 {"purchase_tax_rate", 19.0},
                 {"price", 12.5},
                 {"tax_rate", 7.5},
                 {"category", "inventory.cat_keys"},
                 {"image_url", "https://h/a.JPEG"},
                 {"pos_enabled", true}});
    addItem(Json{{"name", "Net blank"},
                 {"sku", "N 1/x"},
                 {"cost_price", 12.5},
                 {"purchase_basis", "net"},
                 {"tax_rate", 20.0},
                 {"price_2", 3.0},
                 {"image_url", "https://h/b.png"}});
    // No bytes are registered for this URL, so its download fails during the export.
    addItem(Json{{"name", "Lost photo"}, {"image_url", "https://h/missing.jpg"}});
    addItem(Json{{"name", "No photo"}, {"category", "My own"}});
    photos_.insert("https://h/a.JPEG", "jpeg-bytes");
    photos_.insert("https://h/b.png", "png-bytes");
    // Photo numbers follow the position in this list, so the sort by name fixes the file names
    // expected below.
    std::vector<InventoryItem> items =
        await(firstList(repo_->watchList(100000, std::nullopt, std::nullopt, false, InventorySort::nameAz)));
    ASSERT_EQ(items.size(), 4u);
    QList<std::pair<int, int>> progress;
    EXPECT_TRUE(await(io().exportInventory(items, [&](int d, int t) { progress << std::pair{d, t}; })));
    // The total counts the three items that have a photo URL, not all four items, and the failed
    // download still moves the progress on.
    EXPECT_EQ(progress, (QList<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));
    ASSERT_EQ(dialog_.asked.size(), 1);
    EXPECT_EQ(dialog_.asked.first(), translate("common.save_export") + "|Quillworth_Inventory.zip|zip");

    const QList<ZipEntry> zip = readZipArchive(out.filePath("Quillworth_Inventory.zip"));
    QStringList names;
    for (const ZipEntry& e : zip) names << e.name;
    // Name order: Gross blank, Lost photo, Net blank; the lost one keeps its number.
    EXPECT_EQ(names, (QStringList{"Inventory.xlsx", "photos/1-G1.jpg", "photos/3-N_1x.png"}));
    ASSERT_EQ(zip.size(), 3);
    EXPECT_EQ(zip[1].bytes, "jpeg-bytes");

    const std::optional<Json> dump = openpyxlDump(zip[0].bytes);
    ASSERT_TRUE(dump);
    ASSERT_EQ(dump->size(), 1u);
    EXPECT_EQ((*dump)[0]["name"], "Inventory");
    const QList<QStringList> cells = dumpedTexts((*dump)[0]);
    // One header row and four items. The size is asserted because the rows are indexed directly
    // from here on.
    ASSERT_EQ(cells.size(), 5);
    EXPECT_EQ(cells[0],
              (QStringList{"Name", "SKU", "Category", "Subcategory", "Location", "Quantity", "Critical quantity",
                           "Cost price", "Selling price", "Tier price", "Tax rate (%)", "Sale location", "POS enabled",
                           "Notes", "Photo", "Purchase price basis", "Purchase tax rate"}));
    const QStringList gross = cells[1];
    // The category key is turned back into its title, the reverse of what the import does.
    EXPECT_EQ(gross.mid(0, 3), (QStringList{"Gross blank", "G1", "Keys"}));
    EXPECT_EQ(gross.at(7), "119,00");
    EXPECT_EQ(gross.at(8), "12,50");
    // Rates drop trailing zeros (7,5 and 19 and 20), while money keeps the two decimal places of
    // the settings.
    EXPECT_EQ(gross.at(10), "7,5");
    EXPECT_EQ(gross.at(12), "Yes");
    // The cell holds the path of the photo inside the ZIP, so the sheet and the picture can be
    // matched.
    EXPECT_EQ(gross.at(14), "photos/1-G1.jpg");
    EXPECT_EQ(gross.at(15), "Gross (with tax)");
    EXPECT_EQ(gross.at(16), "19");
    EXPECT_EQ(cells[2].at(14), "");  // the lost photo
    const QStringList net = cells[3];
    EXPECT_EQ(net.at(7), "12,50");
    EXPECT_EQ(net.at(9), "3,00");
    EXPECT_EQ(net.at(10), "20");
    EXPECT_EQ(net.at(12), "No");
    EXPECT_EQ(net.at(15), "Net (without tax)");
    EXPECT_EQ(cells[4].at(2), "My own");
    // Data rows alternate: even ones have a light fill and odd ones none. Row 0, the header, has a
    // colour of its own.
    for (size_t r = 1; r < (*dump)[0]["rows"].size(); ++r)
        EXPECT_EQ((*dump)[0]["rows"][r][0]["fill"], r % 2 == 0 ? "FFF1F5F9" : "");
    EXPECT_EQ((*dump)[0]["rows"][0][0]["fill"], "FF2563EB");

    // The workbook reads back as a stock file: every item is already there.
    const ImportResult again = import("Inventory.xlsx", zip[0].bytes);
    // All four count as skipped and not as errors, which also shows that the importer understands
    // the headers the export writes.
    EXPECT_EQ(again.imported, 0);
    EXPECT_EQ(again.skipped, 4);
}

TEST_F(InventoryImportTest, WithoutPhotosAPlainWorkbookIsOffered) {
    QTemporaryDir out;
    dialog_.folder = QDir(out.path());
    // The only photo cannot be fetched, so there is nothing to pack and the workbook is offered
    // without a ZIP.
    addItem(Json{{"name", "Only"}, {"image_url", "https://h/gone.jpg"}});
    const std::vector<InventoryItem> items = await(firstList(repo_->watchList(100)));
    int calls = 0;
    EXPECT_TRUE(await(io().exportInventory(items, [&](int, int) { ++calls; })));
    // The attempt counts towards progress even though it failed.
    EXPECT_EQ(calls, 1);
    ASSERT_EQ(dialog_.asked.size(), 1);
    // Only the start and the end of the proposed name are compared; the part between them is left
    // open.
    EXPECT_TRUE(dialog_.asked.first().startsWith("Quillworth Inventory export|Quillworth_Inventory_"));
    EXPECT_TRUE(dialog_.asked.first().endsWith(".xlsx|xlsx"));
    // A cancelled ZIP dialog is no export.
    dialog_.folder.reset();
    // With the photo now available the export takes the ZIP path, and the dialog without a folder
    // cancels it. The empty progress callback must be accepted too.
    photos_.insert("https://h/gone.jpg", "x");
    EXPECT_FALSE(await(io().exportInventory(items, {})));
}

TEST(PhotoFetching, LocalFilesOnlyInsideTheOwnFolderAndAtMost25MiB) {
    QTemporaryDir own, elsewhere;
    // Setting the size creates a file of exact length without building its content in memory.
    const auto put = [](const QString& path, qint64 size) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        EXPECT_TRUE(f.resize(size));
    };
    // 25 * 1024 * 1024 = 26214400 bytes is still accepted, and one byte more is refused.
    put(own.filePath("fits.jpg"), 26214400);
    put(own.filePath("big.jpg"), 26214401);
    put(elsewhere.filePath("outside.jpg"), 10);
    AttachmentSources sources;
    sources.ownFolder = own.path();
    // Answers with status 200 and a body one byte over the limit, so the size check is seen to
    // apply to downloads as well. It also checks that the caller asks for a 30 second timeout.
    sources.get = [](QString, std::chrono::milliseconds timeout) -> QCoro::Task<HttpGetResult> {
        EXPECT_EQ(timeout, std::chrono::milliseconds(30000));
        co_return HttpGetResult{200, QByteArray(26214401, 'x')};
    };
    EXPECT_EQ(await(fetchPhotoBytes(own.filePath("fits.jpg"), sources)).size(), 26214400);
    // Returns the message of the exception, or an empty text if the fetch succeeded, so an
    // unexpected success fails the comparisons below.
    const auto failure = [&](const QString& url) {
        try {
            await(fetchPhotoBytes(url, sources));
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        return QString();
    };
    EXPECT_EQ(failure(own.filePath("big.jpg")), "Photo too large: 26214401 bytes");
    EXPECT_TRUE(failure("file://" + elsewhere.filePath("outside.jpg")).startsWith("Not a file of this program"));
    EXPECT_TRUE(failure("/etc/passwd").startsWith("Not a file of this program"));
    // This path begins with the own folder and then climbs out of it through "..". Comparing the
    // start of the text alone would let it pass, so the path has to be resolved first.
    EXPECT_TRUE(failure("file://" + own.filePath("../") + QFileInfo(elsewhere.path()).fileName() + "/outside.jpg")
                    .startsWith("Not a file of this program"));
    EXPECT_EQ(failure("https://h/huge.jpg"), "Photo too large: 26214401 bytes");
}

TEST_F(InventoryImportTest, APhotoTooLargeIsLeftOutWithItsLogLine) {
    QTemporaryDir out;
    dialog_.folder = QDir(out.path());
    addItem(Json{{"name", "Huge"}, {"image_url", "https://h/huge.jpg"}});
    addItem(Json{{"name", "Small"}, {"image_url", "https://h/small.jpg"}});
    photos_.insert("https://h/small.jpg", "ok");
    QStringList lines;
    // The sink writes into a local list, so it is removed again below before that list goes out of
    // scope.
    log::setSink([&](const QString& line) { lines << line; });
    InventoryImport::Deps d;
    d.repo = *repo_;
    d.saveDialog = &dialog_;
    // Uses the real fetchPhotoBytes over a fake download, so the size limit and its message come
    // from the program's own code and not from the test.
    d.fetchPhoto = [this](QString url) -> QCoro::Task<QByteArray> {
        AttachmentSources s;
        s.get = [this](QString u, std::chrono::milliseconds) -> QCoro::Task<HttpGetResult> {
            co_return u.contains("huge") ? HttpGetResult{200, QByteArray(26214401, 'x')}
                                         : HttpGetResult{200, photos_.value(u)};
        };
        return fetchPhotoBytes(url, s);
    };
    const std::vector<InventoryItem> items =
        await(firstList(repo_->watchList(100, std::nullopt, std::nullopt, false, InventorySort::nameAz)));
    EXPECT_TRUE(await(InventoryImport(d).exportInventory(items, {})));
    log::setSink({});
    EXPECT_TRUE(lines.contains("[InventoryExport] photo failed for Huge: Photo too large: 26214401 bytes"))
        << lines.join('\n').toStdString();
    QStringList names;
    for (const ZipEntry& e : readZipArchive(out.filePath("Quillworth_Inventory.zip"))) names << e.name;
    // "Small" keeps number 2 although "Huge" was left out, because the numbers follow the item
    // list and not the photos that were packed.
    EXPECT_EQ(names, (QStringList{"Inventory.xlsx", "photos/2-Small.jpg"}));
}

}  // namespace
}  // namespace qw::test
