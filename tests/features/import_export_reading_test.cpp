// Reading import files: CSV decoding, separator and fields; the loose number readings; the
// titles of three fixture languages matched to field keys and sheet names; the translated
// value index; and the XLSX reader over workbooks written with libxlsxwriter, crafted archives
// included.
#include "core/zip_archive.h"
#include "features/import_export/csv_text.h"
#include "features/import_export/header_aliases.h"
#include "features/import_export/xlsx_workbook.h"
#include "support/await_task.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <xlsxwriter.h>

namespace qw {
namespace {

using test::await;

// Bytes that are valid UTF-8 are read as such, and the rest falls back to Latin-1, where the
// single byte e9 is é. A leading mark is removed once; a second one belongs to the text and stays.
// Failures print the bytes in hex, because the raw bytes may not be printable.
TEST(CsvText, DecodesUtf8ElseLatin1WithoutByteOrderMark) {
    struct Case {
        QByteArray bytes;
        QString text;
    };
    const Case cases[] = {
        {QByteArray("Jos\xc3\xa9"), QStringLiteral("José")},
        {QByteArray("Jos\xe9;M\xfcller"), QStringLiteral("José;Müller")},  // not UTF-8: Latin-1
        {QByteArray("\xef\xbb\xbfname,email"), QStringLiteral("name,email")},
        {QByteArray("\xef\xbb\xbf\xef\xbb\xbfx"), QString(QChar(0xFEFF)) + QStringLiteral("x")},  // only one mark goes
        {QByteArray(), QString()},
    };
    for (const Case& c : cases) EXPECT_EQ(decodeCsvBytes(c.bytes), c.text) << c.bytes.toHex().constData();
}

// Encodes without a byte order mark, as the encoder's default flags write none. Cases that need a
// mark therefore put it in front by hand, and the one for unmarked UTF-16 uses the result as it
// is.
QByteArray encoded(QStringEncoder::Encoding encoding, const QString& text) {
    QStringEncoder encoder(encoding);
    return encoder.encode(text);
}

TEST(CsvText, AByteOrderMarkDecidesTheEncodingAndTextThatWouldBeGarbledIsRefused) {
    // The emoji lies outside the 16-bit range, so UTF-16 needs a surrogate pair for it, and the
    // other letters cover one and two bytes in UTF-8. A decoder that handled single units only
    // would fail here.
    const QString text = QStringLiteral("Zoë;Ä😀");
    struct Read {
        QByteArray bytes;
        QString text;
    };
    const Read read[] = {
        {"\xff\xfe" + encoded(QStringEncoder::Utf16LE, text), text},
        {"\xfe\xff" + encoded(QStringEncoder::Utf16BE, text), text},
        {"\xff\xfe" + encoded(QStringEncoder::Utf16LE, QChar(0xFEFF) + text), QChar(0xFEFF) + text},
        {"\xef\xbb\xbf" + text.toUtf8(), text},
        {"\xff\xfe", QString()},
    };
    for (const Read& r : read) EXPECT_EQ(decodeCsvBytes(r.bytes), r.text) << r.bytes.toHex().constData();

    struct Refused {
        QByteArray bytes;
        const char* key;
        const char* named;  // the encoding the message names
    };
    // The Latin-1 fallback has a limit: bytes such as 80 or 8e are control characters there, so
    // text holding them is refused instead of garbled. A mark rules the fallback out: after a
    // UTF-8 mark the lone byte e9 means damage. The UTF-32 LE mark begins with the UTF-16 LE one,
    // so the longer mark has to be recognised first. Literals with zero bytes pass their length,
    // or they would end at the first zero.
    const Refused refused[] = {
        {QByteArray("Name\n\x8e\x52\x93\x63\x91\xbe\x98\x59\n"), "import_export.csv_not_utf8", "UTF-8"},  // Shift-JIS
        {QByteArray("Caf\xe9 \x80 5\n"), "import_export.csv_not_utf8", "UTF-8"},  // Windows-1252 euro sign
        {encoded(QStringEncoder::Utf16LE, "name,email\n"), "import_export.csv_not_utf8", "UTF-8"},  // no mark
        {QByteArray("\xff\xfe\0\0", 4) + encoded(QStringEncoder::Utf32LE, text),
         "import_export.csv_unsupported_encoding", "UTF-32"},
        {QByteArray("\0\0\xfe\xff", 4) + encoded(QStringEncoder::Utf32BE, text),
         "import_export.csv_unsupported_encoding", "UTF-32"},
        {"\xff\xfe" + encoded(QStringEncoder::Utf16LE, text) + "x", "import_export.csv_damaged_encoding", "UTF-16"},
        {QByteArray("\xfe\xff\xd8\x3d\x00\x41", 6), "import_export.csv_damaged_encoding", "UTF-16"},  // lone surrogate
        {QByteArray("\xef\xbb\xbfJos\xe9"), "import_export.csv_damaged_encoding", "UTF-8"},
    };
    for (const Refused& r : refused) {
        // The key and the message are both checked, so the exception is caught by hand; the
        // failure line is reached when the bytes were decoded after all.
        try {
            decodeCsvBytes(r.bytes);
            ADD_FAILURE() << "read " << r.bytes.toHex().constData();
        } catch (const ImportFileError& e) {
            EXPECT_EQ(e.key(), r.key) << r.bytes.toHex().constData();
            EXPECT_TRUE(e.message().contains(r.named)) << e.message().toStdString();
        }
    }
}

TEST(CsvText, DetectsTheSeparatorOfTheFirstLineOutsideQuotes) {
    struct Case {
        const char* text;
        char separator;
    };
    // The separator seen most often wins: "a;b;c,d" has two semicolons against one comma. A tie
    // goes to the comma, then to the semicolon, and a line with none of them counts as comma
    // separated. A lone carriage return ends the first line too, so the semicolons after it are
    // not counted.
    const Case cases[] = {
        {"a,b;c", ','},  // tie: comma
        {"a;b;c,d", ';'},
        {"a\tb\tc;d", '\t'},
        {"a;b\tc", ';'},  // tie of semicolon and tab: semicolon
        {"plain", ','},
        {"\"a;b;c\",d", ','},  // quoted semicolons do not count
        {"\"a\"\"x;y\"\";z\",d", ','},
        {"a,b\nc;d;e;f", ','},  // later lines do not count
        {"a\r;b;c", ','},
        {"\"open;;;", ','},  // an unterminated quote hides the rest
    };
    for (const Case& c : cases) EXPECT_EQ(detectCsvSeparator(QString::fromUtf8(c.text)), QChar(c.separator)) << c.text;
}

TEST(CsvText, ParsesRowsWithQuotesAndLineBreaks) {
    struct Case {
        const char* text;
        char separator;
        QList<QStringList> rows;
    };
    // A final line break ends the last row without starting another, so "a,b" gives one row with
    // or without it. CR, LF and CR LF each count as one break. A blank line is kept as a row with
    // one empty field; leaving it out is up to the callers. Separators and breaks inside quotes
    // are text, and a quote that is not closed takes in everything to the end.
    const Case cases[] = {
        {"", ',', {}},
        {"\n", ',', {{""}}},
        {"\n\n", ',', {{""}, {""}}},
        {"a,b\n", ',', {{"a", "b"}}},
        {"a,b\r\nc,d\re,f", ',', {{"a", "b"}, {"c", "d"}, {"e", "f"}}},
        {"a\n\nb", ',', {{"a"}, {""}, {"b"}}},
        {"\"say \"\"hi\"\"\",x", ',', {{"say \"hi\"", "x"}}},
        {"\"two\nlines\",x\ny", ',', {{"two\nlines", "x"}, {"y"}}},
        {"ab\"c,d\"e,f", ',', {{"abc,de", "f"}}},  // a quote inside a field starts quoting there
        {"a;b,c;\"d;e\"", ';', {{"a", "b,c", "d;e"}}},
        {" a , b ", ',', {{" a ", " b "}}},  // not trimmed
        {"\"open,\nrest", ',', {{"open,\nrest"}}},
        {"a\tb", '\t', {{"a", "b"}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseCsvRows(QString::fromUtf8(c.text), QChar(c.separator)), c.rows) << c.text;
}

TEST(CellReading, LooseWholeNumbers) {
    struct Case {
        std::optional<QString> text;
        std::optional<qint64> value;
    };
    // A dot or comma followed by exactly three digits groups thousands, so "1.234" and "1,234" are
    // both 1234. Otherwise it starts a fraction, which is cut towards zero: "7.9" gives 7 and
    // "-7.9" gives -7. Plain and no-break spaces group as well. "12.34.5" fits neither reading and
    // gives no value, which is not the same as 0.
    const Case cases[] = {
        {std::nullopt, std::nullopt},
        {"", std::nullopt},
        {"  ", std::nullopt},
        {"abc", std::nullopt},
        {"42", 42},
        {" 42 ", 42},
        {"1.234", 1234},
        {"1,234", 1234},
        {"1.000.000", 1000000},
        {"-1.500", -1500},
        {"12 345", 12345},
        {QStringLiteral("12\u00a0345"), 12345},
        {"7.9", 7},
        {"-7.9", -7},
        {"1.5", 1},
        {"2019.0", 2019},
        {"1,5", 1},
        {"12.34.5", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parseLooseInt(c.text), c.value) << c.text.value_or("<null>").toStdString();
}

TEST(CellReading, NumericCellsLoseOnlyAStoredRealsZeros) {
    // Outer blanks go, and a fraction goes when it consists of zeros after a whole number. Leading
    // zeros stay, so a code like 0049 survives, and "12.50" keeps its digits because its fraction
    // is not zero. Text such as "1.0.0" or ".0" is not a whole number with a zero fraction and
    // comes back unchanged.
    const std::pair<const char*, const char*> cases[] = {
        {"555.0", "555"},     {"-12.00", "-12"},  {" 0049 ", "0049"},   {"12.50", "12.50"}, {"", ""},
        {"5.0abc", "5.0abc"}, {"1.0.0", "1.0.0"}, {"AB-123", "AB-123"}, {".0", ".0"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(normalizeNumericCell(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

// Three languages on disk: English, Turkish and German, each with part of the titles.
class ImportLanguagesTest : public ::testing::Test {
protected:
    // Writes the language files first and then points the alias code at their directory. Nothing
    // is loaded yet, so a test can look at the empty state before it calls load().
    void SetUp() override {
        write("en", R"JS({
          "common": {"yes": "Yes"},
          "import_export": {"col_full_name": "Full name", "col_email": "Email", "col_name": "Name",
                            "col_phone": "Phone", "sheet_clients": "Clients", "sheet_vehicles": "Vehicles"},
          "settings": {"purchase_basis_gross": "Gross (with tax)"},
          "properties": {"type_residential": "Residential", "type_office": "Office", "title": "Properties"},
          "inventory": {"cat_keys": "Keys", "subcat_blanks": "Blanks", "name": "Name"}
        })JS");
        // The blanks around the email title test trimming. The empty phone title must not become
        // an alias, or a header cell without text would count as the phone column.
        write("tr", R"JS({
          "common": {"yes": "Evet"},
          "import_export": {"col_full_name": "Ad Soyad", "col_email": "  E-posta ", "col_phone": "",
                            "sheet_clients": "Müşteriler", "sheet_properties": "Mülkler"},
          "settings": {"purchase_basis_gross": "Brüt"},
          "properties": {"type_residential": "Konut", "type_office": "Ofis"},
          "inventory": {"cat_keys": "Anahtarlar"}
        })JS");
        // Numbers stand where titles belong, to be skipped without losing the rest of the file.
        // "Name" and "Ofis" collide with titles of other keys in the other two languages, which
        // the tests below use to see who wins.
        write("de", R"JS({
          "common": {"yes": " JA "},
          "import_export": {"col_full_name": "Name", "col_phone": 5,
                            "sheet_vehicles": "Fahrzeuge: Liste/Übersicht aller Kundenfahrzeuge"},
          "properties": {"type_retail": "Ofis", "type_residential": 7},
          "vault": {"cat_accounts": "Zugänge"},
          "common_actions": {"make_bmw": "BMW"}
        })JS");
        write("fr", "{ not json");
        write("ja", "[1, 2]");
        resetHeaderAliasesForTesting(dir_.path());
    }
    // The loaded tables are shared by the whole process, so they are reset here; otherwise later
    // tests would map headers through languages whose directory is gone.
    void TearDown() override { resetHeaderAliasesForTesting(); }
    void write(const char* code, const char* json) {
        QFile f(QDir(dir_.path()).filePath(QString::fromLatin1(code) + QStringLiteral(".json")));
        // A failed assertion returns from this helper alone, not from the test that called it. The
        // file is closed, and so flushed, when f goes out of scope.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(json);
    }
    // The header aliases and the value index are loaded separately, and a test that uses both
    // needs both waits.
    void load() {
        await(ensureHeaderAliasesLoaded());
        await(TranslatedValueIndex::instance().ensureLoaded());
    }
    // Builds sheets with a name but no rows and a width of 0, which is enough for a search by
    // sheet name.
    static XlsxWorkbookData bookOf(const QStringList& names) {
        XlsxWorkbookData book;
        for (const QString& n : names) book.sheets << XlsxSheetData{n, {}, 0};
        return book;
    }
    QTemporaryDir dir_;
};

TEST_F(ImportLanguagesTest, TablesAreEmptyUntilLoadedThenHoldEveryReadableLanguage) {
    EXPECT_EQ(headerAliasTables(), nullptr);
    EXPECT_TRUE(localizedHeaderAliases(clientColumnKeys()).isEmpty());
    EXPECT_EQ(TranslatedValueIndex::instance().keyForText("Konut", {"properties.type_residential"}), std::nullopt);
    EXPECT_TRUE(TranslatedValueIndex::instance().keysWithPrefix("properties.").isEmpty());
    load();
    ASSERT_NE(headerAliasTables(), nullptr);
    EXPECT_EQ(headerAliasTables()->headerAliasSections.size(), 3);  // the broken files only lose themselves
    // Words are trimmed and put in lower case, so the German " JA " is held as "ja". A lookup has
    // to bring its text into the same form.
    EXPECT_EQ(headerAliasTables()->yesWordsAllLanguages, (QSet<QString>{"yes", "evet", "ja"}));
    EXPECT_EQ(headerAliasTables()->purchaseLabelTexts.value("settings.purchase_basis_gross"),
              (QSet<QString>{"gross (with tax)", "brüt"}));
    // None of the languages has a title for the net label, yet its key has an entry, so being
    // present says nothing about having texts.
    EXPECT_TRUE(headerAliasTables()->purchaseLabelTexts.contains("settings.purchase_basis_net"));
    EXPECT_EQ(headerTextsOfKey("col_email"), (QSet<QString>{"email", "e-posta"}));
}

TEST_F(ImportLanguagesTest, HeaderCellsMapThroughEveryLanguageAndTheEnglishAliases) {
    load();
    // Several cells may map to the same key, as "Ad Soyad", "Client Name" and "name" do; the
    // mapping keeps them all, one result per cell and in cell order. " Email" stays unknown
    // because this function does not trim. "Telefon" is unknown because the German phone title is
    // a number and the Turkish one is empty.
    const auto keys = mapHeaderToColumnKeys(
        {"Ad Soyad", "E-POSTA", "mobile", "Client Name", "zip_code", " Email", "Telefon", "phone number", "name"},
        clientColumnKeys(), clientHeaderAliases());
    const QList<std::optional<QString>> expected{"name",       "email",      "extra_phones", "name", "zip_code",
                                                 std::nullopt, std::nullopt, "phone",        "name"};
    EXPECT_EQ(keys, expected);
    // The same title is the client's name on the vehicles sheet, through the key with blanks.
    EXPECT_EQ(mapHeaderToColumnKeys({"client name", "License Plate", "Name"}, vehicleColumnKeys()),
              (QList<std::optional<QString>>{"client_name", "license_plate", "client_name"}));
    // German "Name" is the full name of a client: a later language wins the shared text.
    EXPECT_EQ(localizedHeaderAliases(clientColumnKeys()).value("name"), "name");
    EXPECT_EQ(localizedHeaderAliases(vehicleColumnKeys()).value("name"), "client_name");
}

TEST_F(ImportLanguagesTest, SheetsAreFoundByAnyLanguagesTitleOrTheEnglishName) {
    load();
    struct Case {
        QStringList sheets;
        const char* key;
        const char* english;
        std::optional<QString> found;
    };
    // The result is the sheet's own spelling, blanks and case included, so it can be used to look
    // the sheet up in the workbook. Where a Turkish and an English title both fit, "Müşteriler" is
    // found, the earlier of the two sheets.
    const Case cases[] = {
        {{"Notes", "Müşteriler", "Clients"}, "sheet_clients", "Clients", "Müşteriler"},
        {{"  CLIENTS  "}, "sheet_clients", "Clients", "  CLIENTS  "},
        {{"Kunden"}, "sheet_clients", "Clients", std::nullopt},
        {{"Mülkler"}, "sheet_properties", "Properties", "Mülkler"},
        // A title the format refuses is found in the form the writer cut it to.
        {{"Fahrzeuge_ Liste_Übersicht alle"}, "sheet_vehicles", "Vehicles", "Fahrzeuge_ Liste_Übersicht alle"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(findImportSheet(bookOf(c.sheets), c.key, {c.english}), c.found) << c.sheets.join('|').toStdString();
    // The colon and the slash are not allowed in a sheet name and become underscores, and the
    // result is cut to the format's limit of 31 characters, which ends it after "alle".
    EXPECT_EQ(validSheetName("Fahrzeuge: Liste/Übersicht aller Kundenfahrzeuge"), "Fahrzeuge_ Liste_Übersicht alle");
}

TEST_F(ImportLanguagesTest, ValueIndexMapsTitlesOfAnyLanguageBackToTheirKey) {
    load();
    const TranslatedValueIndex& index = TranslatedValueIndex::instance();
    const QStringList types = index.keysWithPrefix("properties.type_");
    // The keys come in the order they were first met, not sorted: residential stands before office
    // as in the English file, and retail follows from the German one.
    EXPECT_EQ(types, (QStringList{"properties.type_residential", "properties.type_office", "properties.type_retail"}));
    struct Case {
        const char* text;
        std::optional<QString> key;
    };
    // Matching ignores case and outer blanks but is limited to the keys passed in. "Keys" is a
    // known title, yet finds nothing here because its key is not among the property types.
    const Case cases[] = {
        {"Residential", "properties.type_residential"},
        {"konut", "properties.type_residential"},
        {"  KONUT ", "properties.type_residential"},
        {"Ofis", "properties.type_office"},  // Turkish office before German retail
        {"Keys", std::nullopt},              // only among the stock keys
        {"", std::nullopt},
        {"Villa", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(index.keyForText(c.text, types), c.key) << c.text;
    // The index holds chosen keys, not whole sections: "inventory.name" has an English title and
    // is still missing here.
    EXPECT_EQ(index.keysWithPrefix("inventory."), (QStringList{"inventory.cat_keys", "inventory.subcat_blanks"}));
    EXPECT_EQ(index.keyForText("anahtarlar", index.keysWithPrefix("inventory.")), "inventory.cat_keys");
    EXPECT_EQ(index.keyForText("zugänge", index.keysWithPrefix("vault.")), "vault.cat_accounts");
    EXPECT_EQ(index.keyForText("bmw", index.keysWithPrefix("common_actions.")), "common_actions.make_bmw");
    // With retail as the only candidate the same word leads to retail, so the candidate list takes
    // part in settling a shared title.
    EXPECT_EQ(index.keyForText("Ofis", {"properties.type_retail"}), "properties.type_retail");
}

// ---- the XLSX reader ----

// A workbook written by libxlsxwriter: shared strings, or inline strings in its streaming mode.
QByteArray writeWorkbook(bool streamed, const std::function<void(lxw_workbook*)>& fill) {
    // The library writes to a path, so the workbook passes through a temporary directory. Its
    // bytes are read into memory before the directory is removed on return.
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath("w.xlsx"));
    lxw_workbook_options options{};
    // In this mode the library writes each row out as soon as a later one begins, so a fill
    // function used with it must write its cells in row order.
    options.constant_memory = streamed ? LXW_TRUE : LXW_FALSE;
    lxw_workbook* book = workbook_new_opt(path.constData(), &options);
    fill(book);
    // Closing writes the file and frees the workbook, so it has to come after the fill and before
    // the reading.
    EXPECT_EQ(workbook_close(book), LXW_NO_ERROR);
    QFile f(QString::fromUtf8(path));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

// Leaves gaps of each kind: an empty cell between two filled ones, a row without cells, and a cell
// far to the right in the last row.
void twoSheets(lxw_workbook* book) {
    lxw_worksheet* a = workbook_add_worksheet(book, "Müşteriler");
    worksheet_write_string(a, 0, 0, "Name", nullptr);
    worksheet_write_string(a, 0, 2, "Phone", nullptr);
    worksheet_write_string(a, 1, 0, "Ayşe", nullptr);
    worksheet_write_number(a, 1, 2, 555.0, nullptr);
    worksheet_write_number(a, 3, 1, 12.5, nullptr);  // row 3 stays blank
    worksheet_write_string(a, 3, 4, "far", nullptr);
    lxw_worksheet* b = workbook_add_worksheet(book, "Second");
    worksheet_write_string(b, 0, 0, "x", nullptr);
}

TEST(XlsxWorkbookReading, SheetsInOrderWithTextsNumbersAndGaps) {
    for (const bool streamed : {false, true}) {
        SCOPED_TRACE(streamed ? "inline strings" : "shared strings");
        const XlsxWorkbookData book = openXlsxWorkbook(writeWorkbook(streamed, twoSheets));
        EXPECT_EQ(book.sheetNames(), (QStringList{"Müşteriler", "Second"}));
        const XlsxSheetData& s = book.sheets.first();
        // The width comes from the widest row, whose text "far" sits at column index 4. Shorter
        // rows are not padded to it: the header row holds three cells, and cell() covers the
        // difference.
        EXPECT_EQ(s.width, 5);
        ASSERT_EQ(s.rows.size(), 4);
        EXPECT_EQ(s.rows.at(0), (QStringList{"Name", "", "Phone"}));
        EXPECT_EQ(s.rows.at(1), (QStringList{"Ayşe", "", "555"}));
        EXPECT_TRUE(s.rows.at(2).isEmpty());
        EXPECT_EQ(s.cell(3, 1), "12.5");
        EXPECT_EQ(s.cell(3, 4), "far");
        EXPECT_EQ(s.cell(0, 4), "");  // beyond the row: empty
        EXPECT_EQ(book.sheet("Second")->cell(0, 0), "x");
    }
}

// The two Name columns map to one key, and the right-hand one wins even when it is empty, so
// "Left" is lost and the name is blank. A row whose text lies in an unknown column counts as blank
// and is dropped, like the row that was not written. Header and value cells are trimmed here.
TEST(XlsxWorkbookReading, ImportSheetRowsKeepTheRightHandColumnAndDropBlankRows) {
    const QByteArray bytes = writeWorkbook(false, [](lxw_workbook* book) {
        lxw_worksheet* s = workbook_add_worksheet(book, "Clients");
        const char* header[] = {" Name ", "Email", "Name", "Ignored"};
        for (int c = 0; c < 4; ++c) worksheet_write_string(s, 0, lxw_col_t(c), header[c], nullptr);
        worksheet_write_string(s, 1, 0, "Left", nullptr);
        worksheet_write_string(s, 1, 1, " a@b.cd ", nullptr);  // the right-hand Name is empty
        worksheet_write_string(s, 2, 3, "only an unknown column", nullptr);
        worksheet_write_string(s, 4, 2, "Right", nullptr);
    });
    const XlsxWorkbookData book = openXlsxWorkbook(bytes);
    const QList<RowMap> rows = readImportSheet(book.sheets.first(), clientColumnKeys(), clientHeaderAliases());
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(0), (RowMap{{"name", ""}, {"email", "a@b.cd"}}));
    EXPECT_EQ(rows.at(1), (RowMap{{"name", "Right"}, {"email", ""}}));
}

// Each file holds the same client and must give the same row, whatever its encoding, separator,
// line breaks or quoting. No language is loaded, so the columns are found through the English
// aliases alone.
TEST(XlsxWorkbookReading, ClientCsvInEveryEncodingAndSeparator) {
    struct Case {
        QByteArray bytes;
        const char* what;
    };
    const Case cases[] = {
        {QByteArray("Full Name,E-mail,Mobile\nJos\xc3\xa9,j@x.io,\"0171, 0172\"\n"), "utf-8 commas"},
        {QByteArray("Full Name;E-mail;Mobile\r\nJos\xe9;j@x.io;0171, 0172\r\n"), "latin-1 semicolons"},
        {QByteArray("\xef\xbb\xbf"
                    "Full Name\tE-mail\tMobile\nJos\xc3\xa9\tj@x.io\t0171, 0172"),
         "bom tabs"},
        // A spreadsheet's "Unicode text": UTF-16 with its mark, tab separated.
        {"\xff\xfe" + encoded(QStringEncoder::Utf16LE, "Full Name\tE-mail\tMobile\r\nJosé\tj@x.io\t0171, 0172\r\n"),
         "utf-16 le tabs"},
        {"\xfe\xff" + encoded(QStringEncoder::Utf16BE, "Full Name;E-mail;Mobile\nJosé;j@x.io;\"0171, 0172\""),
         "utf-16 be semicolons"},
    };
    for (const Case& c : cases) {
        const QList<RowMap> rows = readClientCsv(c.bytes);
        ASSERT_EQ(rows.size(), 1) << c.what;
        EXPECT_EQ(rows.first(), (RowMap{{"name", "José"}, {"email", "j@x.io"}, {"extra_phones", "0171, 0172"}}))
            << c.what;
    }
    // A header cell with a leading blank is not trimmed in a CSV, so it is not known.
    EXPECT_EQ(readClientCsv("name, email\nA,a@b.cd\n"), (QList<RowMap>{{{"name", "A"}}}));
    // Blank lines make no clients, neither in an empty file nor between filled rows: "B" is the
    // one row of the last file.
    EXPECT_TRUE(readClientCsv("").isEmpty());
    EXPECT_TRUE(readClientCsv("\n\n\n").isEmpty());
    EXPECT_EQ(readClientCsv("name\n\nB\n").size(), 1);
}

// An archive of the given parts, as a file's bytes.
QByteArray zipOf(const QList<ZipEntry>& parts) {
    QTemporaryDir dir;
    const QString path = dir.filePath("z.zip");
    {
        // The inner block ends the writer's life before the file is opened again, so the finished
        // archive is what gets read.
        ZipWriter w(path);
        for (const ZipEntry& e : parts) w.add(e.name, e.bytes);
        w.finish();
    }
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

TEST(XlsxWorkbookReading, ArchiveBoundsCountTheBytesUnpacked) {
    QByteArray noise(4000, Qt::Uninitialized);
    // A fixed formula gives varied bytes that are the same on each run, and with them the same
    // archive.
    for (int i = 0; i < noise.size(); ++i) noise[i] = char((i * 7919 + i / 3) & 0xff);
    QTemporaryDir dir;
    const auto archive = [&](const QList<ZipEntry>& parts) {
        // The file name is derived from the number of parts. The two archives here have two and
        // three, so they do not collide; another archive with the same count would overwrite the
        // earlier file.
        const QString path = dir.filePath(QString::number(qHash(parts.size())) + ".zip");
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(zipOf(parts));
        return path;
    };
    const QString two = archive({{"a", noise}, {"b", noise}});
    const QString dense = archive({{"z", QByteArray(3 * 1024 * 1024, '\0')}, {"y", "1"}, {"x", "2"}});
    struct Case {
        QString path;
        ZipReadLimits limits;
        bool refused;
    };
    // The limits are bytes per entry, bytes in total and the packing ratio, and 0 switches one
    // off. A value equal to the limit still passes: two entries of 4000 bytes fit 4000 and 8000,
    // but not 3999 or 7999. Three megabytes of zeros pack to far less than a hundredth, so a ratio
    // limit of 100 refuses them.
    const Case cases[] = {
        {two, {4000, 8000, 0}, false},   {two, {3999, 0, 0}, true},  {two, {0, 7999, 0}, true},
        {dense, {0, 0, 1000000}, false}, {dense, {0, 0, 100}, true},
    };
    for (const Case& c : cases) {
        if (c.refused)
            EXPECT_THROW(readZipArchive(c.path, c.limits), ZipLimitExceeded);
        else
            EXPECT_NO_THROW(readZipArchive(c.path, c.limits));
    }
    // Only the wanted entries are unpacked (and counted).
    const QList<ZipEntry> some = readZipArchive(two, {0, 4000, 0}, [](const QString& n) { return n == "b"; });
    ASSERT_EQ(some.size(), 1);
    EXPECT_EQ(some.first().name, "b");
}

TEST(XlsxWorkbookReading, RefusesWhatIsNoWorkbookOrPassesTheBounds) {
    const QByteArray workbook = R"(<workbook xmlns:r="r"><sheets><sheet name="A" r:id="rId1"/></sheets></workbook>)";
    const QByteArray rels =
        R"(<Relationships><Relationship Id="rId1" Target="worksheets/sheet1.xml"/></Relationships>)";
    const QByteArray sheet =
        R"(<worksheet><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>ok</t></is></c></row></sheetData></worksheet>)";
    const QByteArray dtdSheet = "<?xml version=\"1.0\"?><!DOCTYPE w [<!ENTITY a \"aaaa\">]>" + sheet;
    const auto book = [&](const QByteArray& sheetXml) {
        return zipOf({{"xl/workbook.xml", workbook},
                      {"xl/_rels/workbook.xml.rels", rels},
                      {"xl/worksheets/sheet1.xml", sheetXml}});
    };
    // The three parts are read successfully once, so a refusal below comes from the sheet that was
    // swapped in and not from the frame around it.
    EXPECT_EQ(openXlsxWorkbook(book(sheet)).sheets.first().cell(0, 0), "ok");
    struct Case {
        QByteArray bytes;
        const char* what;
    };
    // The sheet with the DTD would be readable without it, so the declaration itself is what gets
    // refused. The broken sheet ends inside a tag.
    const Case cases[] = {
        {QByteArray("not a zip at all"), "no archive"},
        {zipOf({{"other.xml", sheet}}), "no workbook part"},
        {book(dtdSheet), "a DTD"},
        {book(sheet.left(60)), "broken XML"},
        // 20 MB of one letter packs to a few kilobytes: far past the ratio.
        {book(QByteArray(20 * 1024 * 1024, 'a')), "a bomb"},
    };
    // Every case surfaces as the reader's own exception type, the one about the packing ratio
    // included, so a caller has one type to catch.
    for (const Case& c : cases) EXPECT_THROW(openXlsxWorkbook(c.bytes), XlsxReadError) << c.what;
}

}  // namespace
}  // namespace qw
