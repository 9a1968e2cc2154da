// The client import over the in-process stand-in: a three-sheet workbook with every row
// outcome (duplicates in the file and in the database, phones, vehicle and property
// duplicates, property types through the value index), the early ends, the toasts, a client
// whose history failed, repeats across the import's batches (clients, vehicles, properties), a
// batch the database refuses, CSV files in each encoding (or refused before anything is stored),
// the size cap checked before a file is read, and the round trip of an exported workbook between
// two accounts.
#include "features_fixture.h"

#include "core/log.h"
#include "core/translations.h"
#include "data/queries/clients_dao.h"
#include "features/import_export/client_import_export.h"
#include "features/import_export/csv_text.h"
#include "platform/file_picker.h"
#include "platform/picked_file_check.h"
#include "support/openpyxl_dump.h"
#include "sync/offline_queue.h"
#include "sync/sync_engine.h"

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <xlsxwriter.h>

namespace qw::test {
namespace {

using Sheet = QList<QStringList>;  // row 1 is the header; "#" before a text writes it as a number

// Builds files in memory, imports them through the real repositories into a test database and
// compares the counts, messages and rows. A text grid becomes a workbook here; import() passes its
// bytes on directly, while the picker tests go through importWorkbook(). Sheets are handled in the
// order clients, vehicles, properties, since the later two look up clients that the first has
// found or stored. Rows are stored in batches; when the database refuses one, it is repeated row
// by row. Expected counts are written as sums so that they can be traced to the rows, and reported
// row numbers include the header.
QByteArray workbookOf(const QList<std::pair<QString, Sheet>>& sheets) {
    QTemporaryDir dir;
    // The library takes the file name as bytes, so it is encoded the way the file system expects.
    const QByteArray path = QFile::encodeName(dir.filePath("in.xlsx"));
    lxw_workbook* book = workbook_new(path.constData());
    for (const auto& [name, rows] : sheets) {
        lxw_worksheet* s = workbook_add_worksheet(book, name.toUtf8().constData());
        for (int r = 0; r < rows.size(); ++r)
            for (int c = 0; c < rows[r].size(); ++c) {
                const QString& t = rows[r][c];
                // An empty text leaves the cell out of the file altogether, as a cell nobody
                // filled in.
                if (t.isEmpty()) continue;
                if (t.startsWith('#'))
                    worksheet_write_number(s, lxw_row_t(r), lxw_col_t(c), t.mid(1).toDouble(), nullptr);
                else
                    worksheet_write_string(s, lxw_row_t(r), lxw_col_t(c), t.toUtf8().constData(), nullptr);
            }
    }
    // Closing writes the file and frees the workbook; until then there is nothing to read back.
    EXPECT_EQ(workbook_close(book), LXW_NO_ERROR);
    QFile f(QString::fromUtf8(path));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

// Stands for a picker that offers a list of files with their bytes. The import reaches it through
// pickFiles, which counts how often it was asked; without a file it answers as a dismissed dialog.
class NoFilePicker : public FilePicker {
public:
    QCoro::Task<QList<PickedFile>> pickImages(bool, std::optional<int>) override { co_return {}; }
    QCoro::Task<QList<PickedFile>> pickFiles(bool) override {
        ++asked;
        if (!file) co_return QList<PickedFile>{};
        co_return QList<PickedFile>{*file};
    }
    std::optional<PickedFile> file;
    int asked = 0;
};

// Hands over the file at `path` as the desktop's dialog does once it is chosen.
class PathPicker : public FilePicker {
public:
    QCoro::Task<QList<PickedFile>> pickImages(bool, std::optional<int>) override { co_return {}; }
    QCoro::Task<QList<PickedFile>> pickFiles(bool) override { co_return {}; }
    // Takes the cap along and hands it to the real file reading, so the size is checked there. The
    // offered value lets a test see which cap the import asked for.
    QCoro::Task<std::optional<PickedFile>> pickFileOfTypes(QStringList, std::optional<qint64> maxBytes) override {
        offered = maxBytes;
        co_return readPicked(path, PickedKind::document, std::nullopt, maxBytes);
    }
    QString path;
    std::optional<qint64> offered;
};

// The encoder writes no byte order mark by itself; cases that need one put it in front.
QByteArray encoded(QStringEncoder::Encoding encoding, const QString& text) {
    QStringEncoder encoder(encoding);
    return encoder.encode(text);
}

class ClientImportTest : public FeaturesTest {
protected:
    void SetUp() override {
        FeaturesTest::SetUp();
        // The header aliases are kept outside the fixture, so a previous test could otherwise
        // leave its own behind.
        resetHeaderAliasesForTesting();
        // The repositories store for the signed-in account, so signing in comes first.
        me_ = signIn();
        engine_.setDatabase(&db());
        engine_.setBackend(client.get());
        // Reported as offline, so queued operations are left in the queue for the tests to count.
        engine_.setConnectivityForTest([] { return ConnectivityState::offline; });
        clients_ = std::make_unique<ClientRepo>(deps());
        clients_->setSyncEngine(&engine_);
        vehicles_ = std::make_unique<VehicleRepo>(deps());
        vehicles_->setSyncEngine(&engine_);
        properties_ = std::make_unique<PropertyRepo>(deps());
    }
    void TearDown() override {
        clients_.reset();
        FeaturesTest::TearDown();
    }
    // Copies the repositories as they are now. A queue or engine set on the members has to be set
    // before the import is built, or the import won't use it.
    ClientImportExport::Deps importDeps(FilePicker* picker = nullptr) {
        ClientImportExport::Deps d;
        d.clients = *clients_;
        d.vehicles = *vehicles_;
        d.properties = *properties_;
        d.picker = picker ? picker : &picker_;
        return d;
    }
    // A new object per call; as a temporary it lives until the await around it has finished.
    ClientImportExport io(FilePicker* picker = nullptr) { return ClientImportExport(importDeps(picker)); }
    ImportResult import(const QString& name, const QByteArray& bytes) { return await(io().importFile(name, bytes)); }
    // The marker for no row differs from a stored empty text, so a test can tell that nothing was
    // stored.
    QString one(const QString& sql, const SqlParams& p = {}) {
        const SqlResult r = db().selectBlocking(sql, p);
        return r.isEmpty() ? QStringLiteral("<none>") : r.at(0, 0).toText();
    }
    qint64 count(const QString& sql, const SqlParams& p = {}) {
        return db().selectBlocking(sql, p).at(0, 0).toInteger();
    }
    // Stores the search key as the import does. Tests on clients without a key insert them
    // directly.
    QString storedClient(const QString& name, const QString& email) {
        Json map{{"name", name.toStdString()},
                 {"email", email.toStdString()},
                 {"search_name", clientSearchKey(name).toStdString()}};
        return await(clients_->insertClient(map));
    }

    // The vehicles and properties queue into this database, as the import's batches do.
    void queueRecordsHere() {
        // The queue needs its database before a repository writes through it. Clients are not
        // queued here, so the tests that count their operations set a queue themselves.
        queue_.setDatabase(&db());
        vehicles_->setOfflineQueue(&queue_);
        properties_->setOfflineQueue(&queue_);
        properties_->setSyncEngine(&engine_);
    }

    QString me_;
    // The queue and the engine are declared before the repositories that point to them, so they
    // are destroyed after them.
    OfflineQueue queue_;
    SyncEngine engine_;
    NoFilePicker picker_;
    std::unique_ptr<ClientRepo> clients_;
    std::unique_ptr<VehicleRepo> vehicles_;
    std::unique_ptr<PropertyRepo> properties_;
};

// Rows may be shorter than their header; the cells left out read as empty.
const QStringList kClientHeader{"Full name", "Email", "Phone", "Country", "Extra phones"};
const QStringList kVehicleHeader{"Name", "Email", "Make", "Model", "Year", "License plate"};
const QStringList kPropertyHeader{"Name", "Email", "Property name", "Address", "Property type", "Unit count", "Units"};

TEST_F(ClientImportTest, EveryRowOutcomeOfAThreeSheetWorkbook) {
    const QByteArray bytes = workbookOf({
        {"Clients",
         {kClientHeader,
          {"Anna", "anna@x.io", "#1715550", "DE", "171 555-0, 0172 222; 0173 333|0174 444"},
          {"Anna", "anna@x.io"},  // repeated in the file: the first is stored by now
          {"", "nobody@x.io"},
          {"Bob", "bob@"},
          {"Carl", "carl1@x.io"},
          {"Carl", "carl2@x.io"}}},
        {"Vehicles",
         {kVehicleHeader,
          {"Carl", "", "VW", "Golf", "", "AB 1"},  // no e-mail: the first Carl of the file
          {"Nobody", "", "VW"},
          {"Anna", "anna@x.io", "", "Golf"},
          {"Anna", "anna@x.io", "VW", "Golf", "#2019"},
          {"anna", "ANNA@x.io", "vw", " golf ", "2019.0"},  // same make, model and year, no plate
          {"Anna", "anna@x.io", "VW", "Golf", "2020"},
          {"Carl", "carl2@x.io", "Audi", "A3", "", "ab 1"},  // that plate belongs to another client
          {"Carl", "", "BMW", "", "", " AB 1 "}}},           // compared by plate only
        {"Properties",
         {kPropertyHeader,
          {"Anna", "anna@x.io", "Home", "Main 1", "residential", "#3", "A, B,,C"},
          {"Anna", "anna@x.io", "home", " MAIN 1"},
          {"Anna", "anna@x.io", "", "Elsewhere"},
          {"Carl", "carl2@x.io", "Shop", "High St", "Villa"}}},
    });
    // The extension is matched without regard to case.
    const ImportResult r = import("clients.XLSX", bytes);
    // Clients, vehicles and properties in turn. The three clients are Anna and both Carls; the
    // four cars are the first Carl's VW, Anna's Golfs of 2019 and 2020, and the Audi.
    EXPECT_EQ(r.imported, 3 + 4 + 2);
    // One repeated client; four car rows (unknown client, no make, repeated Golf, repeated plate);
    // two property rows (a repeat and one without a name). The two faulty client rows are errors
    // and don't count as skipped.
    EXPECT_EQ(r.skipped, 1 + 4 + 2);
    // An unknown client is both skipped and reported, while a missing make or property name is
    // skipped without a message.
    EXPECT_EQ(r.errors, (QStringList{"Row 4: a name is required", "Row 5: the e-mail address is not valid",
                                     "Row 3 (Vehicle): no client of that name in the file"}));

    const QString anna = one("SELECT id FROM clients WHERE name = 'Anna'");
    const QString carl1 = one("SELECT id FROM clients WHERE email = 'carl1@x.io'");
    const QString carl2 = one("SELECT id FROM clients WHERE email = 'carl2@x.io'");
    EXPECT_EQ(count("SELECT COUNT(*) FROM clients"), 3);
    // The number cell comes back as plain digits, without a decimal part or an exponent.
    EXPECT_EQ(one("SELECT phone FROM clients WHERE id = ?", {anna}), "1715550");
    EXPECT_EQ(one("SELECT search_name FROM clients WHERE id = ?", {anna}), "anna");
    const Client stored = Client::fromRow(*await(db().dao<ClientsDao>().getById(me_, anna)));
    // The cell is split at the comma, the semicolon and the bar. The first number has the digits
    // of the main phone, 1715550, and is dropped; of the other three the first two are kept. Each
    // takes the country of its row.
    EXPECT_EQ(stored.extraPhones, (QList<ExtraPhone>{{"0172 222", "DE"}, {"0173 333", "DE"}}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM client_history WHERE type = 'created' AND note = 'Imported from a file'"), 3);

    auto vehiclesOf = [&](const QString& id) {
        QStringList out;
        for (const Vehicle& v : await(vehicles_->vehiclesOfClient(id)))
            out << v.make + "/" + v.licensePlate + "/" + (v.year ? QString::number(*v.year) : QString());
        // Sorted, so the checks don't depend on the order the repository lists cars in.
        std::sort(out.begin(), out.end());
        return out;
    };
    // The BMW has another make but the same plate apart from blanks, so it counts as this car.
    EXPECT_EQ(vehiclesOf(carl1), (QStringList{"VW/AB 1/"}));
    // Plates are compared within one client: the same plate is no repeat for the other Carl.
    EXPECT_EQ(vehiclesOf(carl2), (QStringList{"Audi/ab 1/"}));
    // Without a plate, make, model and year decide, so another year makes another car. The text
    // "2019.0" and the number 2019 are the same year.
    EXPECT_EQ(vehiclesOf(anna), (QStringList{"VW//2019", "VW//2020"}));

    const std::vector<Property> homes = await(properties_->propertiesOfClient(anna));
    ASSERT_EQ(homes.size(), 1u);
    // A known type is stored as its translation key; "Villa" is unknown and stays as typed.
    EXPECT_EQ(homes[0].propertyType, "properties.type_residential");
    // "A, B,,C" gives three units, since blank pieces are dropped.
    EXPECT_EQ(homes[0].units, (QStringList{"A", "B", "C"}));
    EXPECT_EQ(homes[0].unitCount, 3);
    EXPECT_EQ(await(properties_->propertiesOfClient(carl2)).at(0).propertyType, "Villa");
}

TEST_F(ClientImportTest, ClientsAlreadyStoredAreFoundByNameAndEmail) {
    // Two blanks in the name and one in the other still lead to the same search key, so the e-mail
    // has to tell these two clients apart.
    const QString d1 = storedClient("Dora  Lee", "d1@x.io");
    const QString d2 = storedClient("Dora Lee", "d2@x.io");
    const ImportResult r =
        import("c.xlsx", workbookOf({
                             {"Clients", {kClientHeader, {"Dora Lee", "D2@x.io"}, {"Dora Lee", "d3@x.io"}}},
                             {"Vehicles", {kVehicleHeader, {"Dora Lee", "d2@x.io", "Seat", "Ibiza"}}},
                         }));
    // Another e-mail under the same name is another client.
    EXPECT_EQ(r.imported, 2);
    EXPECT_EQ(r.skipped, 1);
    EXPECT_TRUE(r.errors.isEmpty()) << r.errors.join('\n').toStdString();
    // The car follows its e-mail to the second client, although the first one has the same key.
    EXPECT_EQ(await(vehicles_->vehiclesOfClient(d2)).size(), 1u);
    EXPECT_TRUE(await(vehicles_->vehiclesOfClient(d1)).empty());

    // Without an e-mail the row is the first client the database gives.
    const ImportResult again = import("c.xlsx", workbookOf({
                                                    {"Clients", {kClientHeader, {"dora lee"}}},
                                                    {"Vehicles", {kVehicleHeader, {"Dora Lee", "", "Fiat", "Uno"}}},
                                                }));
    EXPECT_EQ(again.imported, 1);
    EXPECT_EQ(again.skipped, 1);
    // The car without an e-mail goes to the client that the row of the clients sheet was matched
    // with.
    EXPECT_EQ(await(vehicles_->vehiclesOfClient(d1)).size(), 1u);
}

TEST_F(ClientImportTest, ClientsTheFormsStoredWithoutASearchKeyAreFoundToo) {
    // The add-client form writes no search key.
    for (const char* name : {"\u00dcmit  Kaya", "Umit Kaya", "Ben_Ott", "Ben Ott"}) {
        // Inserted without search_name, so the import has to derive the key from the name.
        Json map{{"name", name}};
        await(clients_->insertClient(map));
    }
    const ImportResult r =
        import("c.csv", QStringLiteral("name\n\u00fcmit kaya\nUMIT KAYA\nben ott\nBen%Ott\n").toUtf8());
    EXPECT_EQ(r.skipped, 3);   // the lower-case umlaut, the capitals, and "ben ott" (two clients give that key)
    EXPECT_EQ(r.imported, 1);  // "%" is no wildcard for the key
    // A blank and an underscore give the same key, so both stored spellings are found; "Ben%Ott"
    // is not among them.
    EXPECT_EQ(await(db().dao<ClientsDao>().bySearchName(me_, "ben_ott")).size(), 2u);
    EXPECT_EQ(await(db().dao<ClientsDao>().bySearchName(me_, "umit_kaya")).size(), 1u);
}

TEST_F(ClientImportTest, EarlyEndsComeBackAsOneError) {
    struct Case {
        QString name;
        QByteArray bytes;
        QString error;
    };
    const QString unreadable = translate("import_export.file_unreadable");
    // A name without an extension is read as a workbook. Unknown sheet names, unknown headers and
    // a header without rows end the same way: nothing to import.
    const Case cases[] = {
        {"c.xlsx", QByteArray(), "The file is empty."},
        {"c.xlsx", QByteArray("plain text"), unreadable},
        {"c", QByteArray("no extension, so a workbook"), unreadable},
        {"c.xlsx", workbookOf({{"Blatt 9", {kClientHeader, {"Eve"}}}}), "No rows to import were found in the file."},
        {"c.xlsx", workbookOf({{"Clients", {{"Unknown"}, {"Eve"}}}}), "No rows to import were found in the file."},
        {"c.csv", QByteArray("name,email\n"), "No rows to import were found in the file."},
        {"c.CSV", QByteArray("\n\n"), "No rows to import were found in the file."},
    };
    for (const Case& c : cases) {
        const ImportResult r = import(c.name, c.bytes);
        EXPECT_EQ(r.imported, 0) << c.name.toStdString();
        EXPECT_EQ(r.skipped, 0);
        EXPECT_EQ(r.errors, QStringList{c.error}) << c.bytes.left(20).constData();
    }
    // None of these files may leave a client behind, not even those that could be opened.
    EXPECT_EQ(count("SELECT COUNT(*) FROM clients"), 0);
    // No file chosen: no result at all.
    EXPECT_EQ(await(io().importWorkbook()), std::nullopt);
    // The imports above were given their bytes directly, so this was the first time the picker was
    // asked.
    EXPECT_EQ(picker_.asked, 1);
}

TEST_F(ClientImportTest, ACsvImportsClientsOnly) {
    // The header has aliases for the usual names and a semicolon as separator. Make is a vehicle
    // column, which a CSV import leaves out.
    picker_.file = PickedFile{"list.csv", "/x/list.csv", 0,
                              "Customer Name;Make;Mobile;zip code\nFrank;VW;0171 1;#\n\"Gina\";;;01099.0\n"};
    const std::optional<ImportResult> r = await(io().importWorkbook());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->imported, 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM vehicles"), 0);
    EXPECT_EQ(one("SELECT phone FROM clients WHERE name = 'Frank'"), "0171 1");  // a mobile alone is the phone
    // The decimal part that spreadsheets add is cut off as text; going through a number would also
    // lose the leading zero.
    EXPECT_EQ(one("SELECT zip_code FROM clients WHERE name = 'Gina'"), "01099");
}

TEST_F(ClientImportTest, CsvFilesAreReadInTheirEncodingOrRefusedWithNothingStored) {
    struct Case {
        const char* email;
        QByteArray bytes;
        QString error;  // empty: the client is stored with the name "Zoë Ünal"
    };
    const QString notUtf8 = translate("import_export.csv_not_utf8");
    // The separator varies along with the encoding: comma, tab and semicolon. The UTF-32 mark FF
    // FE 00 00 begins with the UTF-16 mark FF FE, so it has to be recognised first, and its array
    // needs an explicit length because of the zero bytes. UTF-16 without a mark is refused instead
    // of guessed.
    const Case cases[] = {
        {"utf8@x.io", "Name,Email\nZoë Ünal,utf8@x.io\n", {}},
        {"bom@x.io", "\xef\xbb\xbfName,Email\nZoë Ünal,bom@x.io\n", {}},
        {"le@x.io", "\xff\xfe" + encoded(QStringEncoder::Utf16LE, "Name\tEmail\r\nZoë Ünal\tle@x.io\r\n"), {}},
        {"be@x.io", "\xfe\xff" + encoded(QStringEncoder::Utf16BE, "Name;Email\nZoë Ünal;be@x.io\n"), {}},
        {"latin@x.io", "Name;Email\nZo\xeb \xdcnal;latin@x.io\n", {}},
        // 山田太郎 in Shift-JIS: as Latin-1 it would be stored as mojibake.
        {"sjis@x.io", "Name,Email\n\x8e\x52\x93\x63\x91\xbe\x98\x59,sjis@x.io\n", notUtf8},
        {"nomark@x.io", encoded(QStringEncoder::Utf16LE, "Name,Email\nZoë Ünal,nomark@x.io\n"), notUtf8},
        {"utf32@x.io", QByteArray("\xff\xfe\0\0", 4) + encoded(QStringEncoder::Utf32LE, "Name,Email\nA,utf32@x.io\n"),
         translate("import_export.csv_unsupported_encoding", {{"encoding", "UTF-32"}})},
    };
    for (const Case& c : cases) {
        const ImportResult r = import("list.csv", c.bytes);
        // Looked up by e-mail, which is plain ASCII and so doesn't depend on how the name was
        // decoded.
        const QString stored = one("SELECT name FROM clients WHERE email = ?", {QString::fromLatin1(c.email)});
        if (c.error.isEmpty()) {
            EXPECT_EQ(r.errors, QStringList{}) << c.email;
            EXPECT_EQ(stored, "Zoë Ünal") << c.email;
        } else {
            EXPECT_EQ(r.errors, QStringList{c.error}) << c.email;
            EXPECT_EQ(stored, "<none>") << c.email;
        }
    }
    // The five readable files gave one client each; the three refused ones gave none.
    EXPECT_EQ(count("SELECT COUNT(*) FROM clients"), 5);
    // A key without a text would be returned as it is, and the comparison with the error would
    // pass all the same.
    EXPECT_NE(notUtf8, "import_export.csv_not_utf8") << "the message has its text";
}

TEST_F(ClientImportTest, AFileOverTheImportCapIsRefusedUnreadAndTheToastSaysSo) {
    QTemporaryDir dir;
    // Sparse: its size is on disk at once, its bytes are zeros unless written.
    const auto fileOf = [&](const QString& name, qint64 size) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Name\nAda\n");
        // The size is set after the text, so the file begins like a proper CSV and is too large by
        // its length alone.
        EXPECT_TRUE(f.resize(size));
        return f.fileName();
    };
    const QStringList tooLarge{"This file is too large to import (more than 64 MB)."};
    PathPicker picker;
    // One byte over the cap is the smallest size to be refused.
    picker.path = fileOf("big.csv", kImportFileMaxBytes + 1);
    std::optional<ImportResult> r = await(io(&picker).importWorkbook());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->errors, tooLarge);
    // The import passes its cap on to the picker, so the size can be checked before the bytes are
    // loaded.
    EXPECT_EQ(picker.offered, kImportFileMaxBytes);

    QWidget screen;
    QStringList shown;
    const ImportToasts toasts{[&](QWidget*, const QString& m) { shown << "success: " + m; },
                              [&](QWidget*, const QString& m) { shown << "error: " + m; }};
    // The same refusal through the action of the client list: one error toast and no success
    // beside it.
    await(importClientsAction(&screen, importDeps(&picker), toasts));
    EXPECT_EQ(shown, QStringList{"error: " + tooLarge.first()});

    // A picker of its own that already holds the bytes is held to the cap by the size it gives.
    picker_.file = PickedFile{"big.csv", "/x/big.csv", kImportFileMaxBytes + 1, "Name\nAda\n"};
    r = await(io().importWorkbook());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->errors, tooLarge);

    // At the cap the file is read: its zeros are no text, which is what stops it.
    picker.path = fileOf("full.csv", kImportFileMaxBytes);
    r = await(io(&picker).importWorkbook());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->errors, QStringList{translate("import_export.csv_not_utf8")});
    EXPECT_EQ(count("SELECT COUNT(*) FROM clients"), 0);
}

TEST_F(ClientImportTest, AStoredClientWhoseHistoryFailedIsReportedUncountedAndTakesNoVehicles) {
    // Hana's history entry is refused; Ida's is written.
    db().executeBlocking("CREATE TRIGGER refuse_history BEFORE INSERT ON client_history "
                         "WHEN NEW.client_id IN (SELECT id FROM clients WHERE name = 'Hana') "
                         "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    const struct {
        const char* name;
        // Both ways of storing must give the same result, so the same rows go through each.
        bool rowByRow;  // a refused client makes the batch go row by row
    } cases[] = {{"in a batch", false}, {"row by row", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clients left from the first pass would count as already stored and change the counts of
        // the second.
        db().executeBlocking("DELETE FROM vehicles");
        db().executeBlocking("DELETE FROM clients");
        db().executeBlocking("DROP TRIGGER IF EXISTS refuse_one");
        Sheet clients{kClientHeader};
        if (c.rowByRow) {
            db().executeBlocking("CREATE TRIGGER refuse_one BEFORE INSERT ON clients WHEN NEW.name = 'Refused' "
                                 "BEGIN SELECT RAISE(ABORT, 'refused'); END");
            // Comes right after the header and takes file row 2, so the rows after it move down by
            // one.
            clients << QStringList{"Refused"};
        }
        clients << QStringList{"Hana"} << QStringList{"Bad", "bad@"} << QStringList{"Ida"};
        const ImportResult r =
            import("c.xlsx", workbookOf({
                                 {"Clients", clients},
                                 {"Vehicles", {kVehicleHeader, {"Hana", "", "Kia"}, {"Ida", "", "Seat"}}},
                             }));
        // The shift for the messages: Hana is in row 2 or 3, the bad address in row 3 or 4. The
        // vehicle sheet doesn't move.
        const int o = c.rowByRow ? 1 : 0;
        QStringList errors;
        if (c.rowByRow) errors << "Row 2: it could not be saved";
        // Messages follow the file within a sheet, and those of the clients come before those of
        // the vehicles.
        errors << QString("Row %1: it could not be saved").arg(2 + o)
               << QString("Row %1: the e-mail address is not valid").arg(3 + o)
               << "Row 2 (Vehicle): no client of that name in the file";
        EXPECT_EQ(r.errors, errors);
        // Hana is neither imported nor skipped as a client; she appears in the errors alone.
        EXPECT_EQ(r.imported, 2);                                                 // Ida and her car
        EXPECT_EQ(r.skipped, 1);                                                  // Hana's car
        // The client row stays although its history entry was refused, yet her car finds no
        // client, because only clients stored in full are passed on to the later sheets.
        EXPECT_EQ(count("SELECT COUNT(*) FROM clients WHERE name = 'Hana'"), 1);  // stored all the same
        EXPECT_EQ(count("SELECT COUNT(*) FROM vehicles WHERE client_name = 'Hana'"), 0);
        EXPECT_EQ(count("SELECT COUNT(*) FROM vehicles WHERE client_name = 'Ida'"), 1);
    }
}

TEST_F(ClientImportTest, EachVehicleAndPropertyRowLogsWhatItsRepeatCheckComparedWith) {
    queueRecordsHere();
    const QString anna = storedClient("Anna", "anna@x.io");
    // A car the database holds before the import, so the first check has one plate to compare
    // with.
    Json car{{"make", "VW"}, {"license_plate", "S 1"}, {"client_id", anna.toStdString()}};
    await(vehicles_->insertVehicle(car));
    // Drops the lines of the preparation, so that those below come from the import.
    log::clearRing();
    const ImportResult r = import("c.xlsx", workbookOf({
                                                {"Clients", {kClientHeader, {"Anna", "anna@x.io"}}},
                                                {"Vehicles",
                                                 {kVehicleHeader,
                                                  {"Anna", "anna@x.io", "Seat", "Ibiza", "", "S 2"},
                                                  {"Anna", "anna@x.io", "Audi"},
                                                  {"Anna", "anna@x.io", "Fiat", "", "", "s 1"}}},
                                                {"Properties", {kPropertyHeader, {"Anna", "anna@x.io", "Home"}}},
                                            }));
    EXPECT_EQ(r.imported, 3);
    EXPECT_EQ(r.skipped, 2);  // Anna and the car with her stored plate
    QStringList lines;
    for (const QString& line : log::recentLines())
        if (const qsizetype at = line.indexOf("[ImportDup]"); at >= 0) lines << line.mid(at);
    const QString id = "clientId=" + anna;
    // A check and its outcome per row. The count grows from 1 to 3 because cars from earlier rows
    // of this file are compared too, whether or not they are written yet. The Audi has no plate
    // and adds an empty entry to the list. "s 1" matches the stored "S 1".
    EXPECT_EQ(lines, (QStringList{
                         "[ImportDup] veh.checkDuplicate " + id + " existing=1 plates=[S 1]",
                         "[ImportDup] VEHICLE make=\"Seat\" plate=\"S 2\" " + id + " dup=false",
                         "[ImportDup] veh.checkDuplicate " + id + " existing=2 plates=[S 1, S 2]",
                         "[ImportDup] VEHICLE make=\"Audi\" plate=\"\" " + id + " dup=false",
                         "[ImportDup] veh.checkDuplicate " + id + " existing=3 plates=[S 1, S 2, ]",
                         "[ImportDup] VEHICLE make=\"Fiat\" plate=\"s 1\" " + id + " dup=true",
                         "[ImportDup] prop.checkDuplicate " + id + " existing=0 names=[]",
                         "[ImportDup] PROPERTY name=\"Home\" " + id + " dup=false",
                     }));
}

TEST_F(ClientImportTest, RowsThatCannotBeStoredAreReported) {
    // Without an account nothing can be stored. The rows are reported one by one instead of the
    // import ending with a single error.
    await(client->signOut());
    const ImportResult r = import("c.csv", "name\nIda\nJon\n");
    EXPECT_EQ(r.imported, 0);
    EXPECT_EQ(r.errors, (QStringList{"Row 2: it could not be saved", "Row 3: it could not be saved"}));
}

TEST_F(ClientImportTest, RepeatsInsideABatchAcrossBatchesAndOfStoredClientsAreSkipped) {
    OfflineQueue queue;  // the one change queue of this database, as in the program
    queue.setDatabase(&db());
    // Set before the two clients below are stored, so their operations are in the queue too and
    // belong to the expected counts.
    clients_->setOfflineQueue(&queue);
    const QString olga = storedClient("Olga Berg", "olga@x.io");
    Json keyless{{"name", "Pia  Roth"}};  // as the add-client form stores it: no search key
    const QString pia = await(clients_->insertClient(keyless));

    // More rows than one batch holds; row i of the sheet is file row i + 2.
    Sheet clients{kClientHeader};
    // The fillers differ in name and address, so none of them is a repeat.
    for (int i = 0; i < 700; ++i) clients << QStringList{QString("Filler %1").arg(i), QString("f%1@x.io").arg(i)};
    const std::pair<int, QStringList> special[] = {
        {1, {"Olga Berg", "OLGA@x.io"}},  // a stored client
        {2, {"pia roth"}},                // a stored client without a key
        {3, {"Anna", "anna@x.io"}},
        {4, {"ANNA", "Anna@X.io"}},    // a repeat inside the batch
        {5, {"Anna", "other@x.io"}},   // another e-mail: another client
        {6, {"anna"}},                 // no e-mail: the first Anna
        {600, {"Anna", "anna@x.io"}},  // a repeat of a client an earlier batch stored
        {650, {"Bad", "bad@"}},
    };
    // The header is element 0 of the sheet, so row i is element i + 1; in the file, where rows
    // count from 1, it is row i + 2.
    for (const auto& [at, row] : special) clients[at + 1] = row;
    const ImportResult r = import("c.xlsx", workbookOf({
                                                {"Clients", clients},
                                                {"Vehicles",
                                                 {kVehicleHeader,
                                                  {"anna", "", "VW"},
                                                  {"Anna", "other@x.io", "Audi"},
                                                  {"Olga Berg", "olga@x.io", "Seat"},
                                                  {"Pia Roth", "", "Fiat"}}},
                                            }));
    // Eight special rows replace fillers, and two of them are new clients: Anna and the Anna with
    // the other address. That makes 694.
    const int stored = 700 - 8 + 2;
    EXPECT_EQ(r.imported, stored + 4);
    // Rows 1, 2, 4, 6 and 600: two stored clients, two repeats inside the batch and one across
    // batches.
    EXPECT_EQ(r.skipped, 5);
    // Row 650 of the list is row 652 of the file.
    EXPECT_EQ(r.errors, QStringList{"Row 652: the e-mail address is not valid"});

    EXPECT_EQ(count("SELECT COUNT(*) FROM clients WHERE user_id = ?", {me_}), stored + 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM clients WHERE search_name = 'anna'"), 2);
    // Clients stored before the import have no such entry, so this is two less than the number of
    // clients.
    EXPECT_EQ(count("SELECT COUNT(*) FROM client_history WHERE type = 'created' AND note = 'Imported from a file'"),
              stored);
    // One queued INSERT per stored client and per history entry, each naming its own row.
    EXPECT_EQ(count("SELECT COUNT(DISTINCT q.record_id) FROM sync_queue q JOIN clients c ON c.id = q.record_id "
                    "WHERE q.table_name = 'clients' AND q.operation = 'INSERT'"),
              stored + 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM sync_queue WHERE table_name = 'clients'"), stored + 2);
    EXPECT_EQ(count("SELECT COUNT(DISTINCT q.record_id) FROM sync_queue q JOIN client_history h ON h.id = q.record_id "
                    "WHERE q.table_name = 'client_history' AND q.operation = 'INSERT'"),
              stored);

    auto makesOf = [&](const QString& id) {
        QStringList out;
        for (const Vehicle& v : await(vehicles_->vehiclesOfClient(id))) out << v.make;
        return out;
    };
    // The car row has no e-mail and goes to the first Anna, not to the one that came later.
    EXPECT_EQ(makesOf(one("SELECT id FROM clients WHERE email = 'anna@x.io'")), QStringList{"VW"});
    EXPECT_EQ(makesOf(one("SELECT id FROM clients WHERE email = 'other@x.io'")), QStringList{"Audi"});
    EXPECT_EQ(makesOf(olga), QStringList{"Seat"});
    // Found although this client was stored with two blanks and without a search key.
    EXPECT_EQ(makesOf(pia), QStringList{"Fiat"});
}

TEST_F(ClientImportTest, ABatchTheDatabaseRefusesIsStoredRowByRowWithNothingLeftOver) {
    OfflineQueue queue;
    queue.setDatabase(&db());
    clients_->setOfflineQueue(&queue);
    db().executeBlocking("CREATE TRIGGER refuse_one BEFORE INSERT ON clients WHEN NEW.name = 'Refused' "
                         "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    // Quinn is in the batch that fails. The second go must not take the rolled-back Quinn for a
    // stored one, or the row would be skipped and the client lost.
    const ImportResult r = import("c.csv", "name,email\nQuinn,q@x.io\nRefused,r@x.io\nquinn,Q@x.io\nRita,\n");
    EXPECT_EQ(r.imported, 2);
    // The second Quinn is still a repeat when stored row by row.
    EXPECT_EQ(r.skipped, 1);
    EXPECT_EQ(r.errors, QStringList{"Row 3: it could not be saved"});
    EXPECT_EQ(count("SELECT COUNT(*) FROM clients"), 2);
    // Sorted in a subquery, because group_concat gives no order of its own.
    EXPECT_EQ(one("SELECT group_concat(name) FROM (SELECT name FROM clients ORDER BY name)"), "Quinn,Rita");
    // The rolled-back batch left no queued operation or history entry behind.
    EXPECT_EQ(count("SELECT COUNT(*) FROM sync_queue WHERE table_name = 'clients'"), 2);
    // One operation for each of the two clients; a leftover of the failed batch would make it
    // more.
    EXPECT_EQ(count("SELECT COUNT(*) FROM sync_queue WHERE table_name = 'client_history'"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM client_history"), 2);
}

TEST_F(ClientImportTest, VehicleAndPropertyRepeatsInsideABatchAcrossBatchesAndOfStoredRecordsAreSkipped) {
    queueRecordsHere();
    // The stored car and property below are created after the queue is set, so they have
    // operations too.
    const QString anna = storedClient("Anna", "anna@x.io");
    Json car{{"make", "VW"}, {"license_plate", "S 1"}, {"client_id", anna.toStdString()}};
    await(vehicles_->insertVehicle(car));
    Json home{{"name", "Home"}, {"address", "Main 1"}, {"client_id", anna.toStdString()}};
    await(properties_->insertProperty(home));

    // More rows than one batch holds; row i of a sheet is file row i + 2.
    Sheet vehicles{kVehicleHeader}, properties{kPropertyHeader};
    // The fillers differ by plate or by name, so none is a repeat of another.
    for (int i = 0; i < 600; ++i) {
        vehicles << QStringList{"Bob", "", "Fill", "", "", QString("F-%1").arg(i)};
        properties << QStringList{"Bob", "", QString("Flat %1").arg(i), "High St"};
    }
    // Plates are compared without case and outer blanks: " b 1" is "B 1". With a plate the make
    // doesn't matter, which is why the BMW and the later Kia count as the Audi.
    const std::pair<int, QStringList> carRows[] = {
        {0, {"Anna", "anna@x.io", "VW", "", "", "s 1 "}},  // the stored car, by plate
        {1, {"Bob", "", "Audi", "A3", "", "B 1"}},
        {2, {"Bob", "", "BMW", "", "", " b 1"}},       // that plate again in the batch
        {3, {"Bob", "", "Opel", "Astra", "#2019"}},    // no plate: make, model and year
        {4, {"bob", "", "opel", "astra ", "2019.0"}},  // ... repeated in the batch
        {5, {"Nobody", "", "VW"}},                     // no such client
        {6, {"Bob", "", "", "Golf"}},                  // no make
        {7, {"Bob", "", "Opel", "Astra", "2020"}},     // another year
        {540, {"Bob", "", "Kia", "", "", "B 1"}},      // a plate an earlier batch stored
        {541, {"Bob", "", "Opel", "Astra", "2019"}},   // ... and a car without plate
        {542, {"Anna", "", "VW", "", "", "A 2"}},
    };
    // A property is a repeat when both name and address match, again without case and outer
    // blanks. The shop in Low St is therefore a second property.
    const std::pair<int, QStringList> propertyRows[] = {
        {0, {"Anna", "anna@x.io", "home", " MAIN 1"}},  // the stored property
        {1, {"Bob", "", "Shop", "High St"}},
        {2, {"Bob", "", "SHOP", "high st "}},  // repeated in the batch
        {3, {"Bob", "", "Shop", "Low St"}},    // another address
        {4, {"Nobody", "", "Barn"}},
        {5, {"Bob", "", "", "High St"}},  // no name
        {560, {"Bob", "", "shop", "High St"}},
    };
    for (const auto& [at, row] : carRows) vehicles[at + 1] = row;
    for (const auto& [at, row] : propertyRows) properties[at + 1] = row;
    const ImportResult r = import("c.xlsx", workbookOf({
                                                {"Clients", {kClientHeader, {"Anna", "anna@x.io"}, {"Bob"}}},
                                                {"Vehicles", vehicles},
                                                {"Properties", properties},
                                            }));
    // Eleven car rows replace fillers and four of them are stored: Audi, Opel 2019, Opel 2020 and
    // Anna's second VW, giving 593. Of seven property rows two are stored, giving 595.
    const int newCars = 600 - 11 + 4, newProperties = 600 - 7 + 2;
    EXPECT_EQ(r.imported, 1 + newCars + newProperties);
    // Anna as a client, then the special rows that were not stored: 11 - 4 = 7 cars and 7 - 2 = 5
    // properties.
    EXPECT_EQ(r.skipped, 1 + 7 + 5);
    // The unknown client is at position 5 of the cars and 4 of the properties, so at file rows 7
    // and 6.
    EXPECT_EQ(r.errors, (QStringList{"Row 7 (Vehicle): no client of that name in the file",
                                     "Row 6 (Property): no client of that name in the file"}));

    const QString bob = one("SELECT id FROM clients WHERE name = 'Bob'");
    auto carsOf = [&](const QString& id) {
        QStringList out;
        for (const Vehicle& v : await(vehicles_->vehiclesOfClient(id)))
            if (v.make != "Fill") out << v.make + "/" + v.licensePlate + "/" + (v.year ? QString::number(*v.year) : "");
        std::sort(out.begin(), out.end());
        return out;
    };
    EXPECT_EQ(carsOf(anna), (QStringList{"VW/A 2/", "VW/S 1/"}));
    EXPECT_EQ(carsOf(bob), (QStringList{"Audi/B 1/", "Opel//2019", "Opel//2020"}));
    // The 600 rows less the eleven replaced ones.
    EXPECT_EQ(count("SELECT COUNT(*) FROM vehicles WHERE make = 'Fill' AND client_id = ?", {bob}), 589);
    EXPECT_EQ(count("SELECT COUNT(*) FROM properties WHERE client_id = ?", {bob}), newProperties);
    EXPECT_EQ(count("SELECT COUNT(*) FROM properties WHERE client_id = ?", {anna}), 1);
    EXPECT_EQ(one("SELECT client_name FROM vehicles WHERE license_plate = 'B 1'"), "Bob");
    // One queued INSERT per stored record, each naming its own row.
    for (const char* table : {"vehicles", "properties"}) {
        // Includes the record stored before the import, whose operation went into the same queue.
        const qint64 rows = count(QString("SELECT COUNT(*) FROM %1").arg(table));
        EXPECT_EQ(count(QString("SELECT COUNT(DISTINCT q.record_id) FROM sync_queue q JOIN %1 t ON t.id = q.record_id "
                                "WHERE q.table_name = '%1' AND q.operation = 'INSERT'")
                            .arg(table)),
                  rows)
            << table;
        EXPECT_EQ(count(QString("SELECT COUNT(*) FROM sync_queue WHERE table_name = '%1'").arg(table)), rows) << table;
    }
}

TEST_F(ClientImportTest, AVehicleOrPropertyBatchTheDatabaseRefusesIsStoredRowByRow) {
    queueRecordsHere();
    db().executeBlocking("CREATE TRIGGER refuse_car BEFORE INSERT ON vehicles WHEN NEW.make = 'Refused' "
                         "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    db().executeBlocking("CREATE TRIGGER refuse_home BEFORE INSERT ON properties WHEN NEW.name = 'Refused' "
                         "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    const ImportResult r =
        import("c.xlsx",
               workbookOf({
                   {"Clients", {kClientHeader, {"Cleo"}}},
                   {"Vehicles",
                    {kVehicleHeader,
                     {"Cleo", "", "VW", "", "", "C 1"},
                     {"Cleo", "", "Refused"},
                     {"Cleo", "", "Seat", "", "", "c 1"},
                     {"Cleo", "", "Fiat"}}},
                   {"Properties", {kPropertyHeader, {"Cleo", "", "Refused", "Main 1"}, {"Cleo", "", "Home", "Main 1"}}},
               }));
    // Cleo, then the VW and the Fiat, then the home. The Seat has the VW's plate and is skipped
    // also after the batch fell back to single rows.
    EXPECT_EQ(r.imported, 1 + 2 + 1);
    EXPECT_EQ(r.skipped, 1);
    EXPECT_EQ(r.errors,
              (QStringList{"Row 3 (Vehicle): it could not be saved", "Row 2 (Property): it could not be saved"}));
    // One refused row costs neither the rows before it nor those after it.
    EXPECT_EQ(one("SELECT group_concat(make) FROM (SELECT make FROM vehicles ORDER BY make)"), "Fiat,VW");
    EXPECT_EQ(one("SELECT group_concat(name) FROM properties"), "Home");
    // The rolled-back batches left no queued operation behind.
    EXPECT_EQ(count("SELECT COUNT(*) FROM sync_queue WHERE table_name = 'vehicles'"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM sync_queue WHERE table_name = 'properties'"), 1);
}

// 50 clients, each with a vehicle and a property, as a person's workbook.
QByteArray fiftyClients() {
    Sheet clients{kClientHeader}, vehicles{kVehicleHeader}, properties{kPropertyHeader};
    for (int i = 0; i < 50; ++i) {
        const QString name = QString("Client %1").arg(i);
        // Every fifth client has no e-mail, so the vehicle and property rows must find it by name
        // alone.
        const QString email = i % 5 == 0 ? QString() : QString("c%1@x.io").arg(i);
        // The phone is written as a number. Clients 0, 7, 14 and so on to 49 have extra phones,
        // eight in all.
        clients << QStringList{name, email, QString("#%1").arg(1000000 + i), "", i % 7 == 0 ? "0170 1, 0170 2" : ""};
        // Cars without a plate (every third) are recognised by make, model and year, and some of
        // those have no year either.
        vehicles << QStringList{name,
                                email,
                                "VW",
                                "Golf",
                                i % 2 ? QString("#%1").arg(2000 + i) : QString(),
                                i % 3 ? QString("P-%1").arg(i) : QString()};
        // The odd rows are offices, 25 in all, a type the import knows; "Barn" has to survive as
        // free text.
        properties << QStringList{name,
                                  email,
                                  "Home",
                                  QString("Street %1").arg(i),
                                  i % 2 ? "Office" : "Barn",
                                  QString("#%1").arg(i % 4),
                                  i % 4 ? "A, B" : ""};
    }
    return workbookOf({{"Clients", clients}, {"Vehicles", vehicles}, {"Properties", properties}});
}

TEST_F(ClientImportTest, AnExportedWorkbookImportsOnAnotherAccountAndSkipsOnItsOwn) {
    const ImportResult first = import("fifty.xlsx", fiftyClients());
    // One client, one vehicle and one property for each of the 50.
    ASSERT_EQ(first.imported, 150) << first.errors.join('\n').toStdString();
    const std::vector<Client> listed =
        await(firstList(clients_->watchClients(100000, std::nullopt, ClientSort::nameAz)));
    ASSERT_EQ(listed.size(), 50u);
    const QByteArray exported = await(io().buildClientsWorkbook(listed));
    ASSERT_FALSE(exported.isEmpty());

    const ImportResult own = import("Quillworth_Clients.xlsx", exported);
    EXPECT_EQ(own.imported, 0);
    // Every record is recognised again, so the export must keep whatever the repeat checks
    // compare, including empty plates and years.
    EXPECT_EQ(own.skipped, 150);
    EXPECT_TRUE(own.errors.isEmpty()) << own.errors.join('\n').toStdString();

    // The same database and repositories with another account signed in: the records of the first
    // must not count as repeats.
    const QString other = signIn("second@example.test");
    const ImportResult theirs = import("Quillworth_Clients.xlsx", exported);
    EXPECT_EQ(theirs.imported, 150);
    EXPECT_EQ(theirs.skipped, 0);
    EXPECT_TRUE(theirs.errors.isEmpty()) << theirs.errors.join('\n').toStdString();
    // The second account holds the same records as the first.
    const QString sql = "SELECT COUNT(*) FROM %1 WHERE user_id = ?";
    for (const char* table : {"clients", "vehicles", "properties"})
        EXPECT_EQ(count(QString(sql).arg(table), {other}), count(QString(sql).arg(table), {me_})) << table;
    // The workbook carries the translated label, and the import turns it back into the key.
    EXPECT_EQ(count("SELECT COUNT(*) FROM properties WHERE user_id = ? AND property_type = 'properties.type_office'",
                    {other}),
              25);
    // Looks for the second extra number, so both have made the round trip.
    EXPECT_EQ(count("SELECT COUNT(*) FROM clients WHERE user_id = ? AND extra_phones LIKE '%0170 2%'", {other}), 8);
}

TEST_F(ClientImportTest, TheExportedWorkbookAsASpreadsheetProgramReadsIt) {
    Json anna{{"name", "Anna"},
              {"email", "anna@x.io"},
              {"phone", "0171"},
              {"country_code", "DE"},
              {"search_name", "anna"},
              {"extra_phones", Json::array({Json{{"phone", "0172"}, {"country_code", "DE"}},
                                            Json{{"phone", "0173"}, {"country_code", "AT"}}})}};
    // The second extra phone has a country of its own, which the exported cell doesn't show: it
    // lists the numbers alone.
    const QString annaId = await(clients_->insertClient(anna));
    Json bob{{"name", "Bob"}, {"search_name", "bob"}, {"zip_code", "01099"}};
    const QString bobId = await(clients_->insertClient(bob));
    await(vehicles_->insertVehicle(
        Json{{"make", "VW"}, {"model", "Golf"}, {"client_id", annaId.toStdString()}, {"client_name", "Anna"}}));
    Json home{{"name", "Home"},
              {"address", "Main 1"},
              {"property_type", "properties.type_residential"},
              {"client_id", bobId.toStdString()},
              {"client_name", "Bob"},
              {"units", Json::array({"A", "B"})}};
    await(properties_->insertProperty(home));
    Json shed{{"name", "Shed"}, {"property_type", "Barn"}, {"client_id", bobId.toStdString()}, {"client_name", "Bob"}};
    await(properties_->insertProperty(shed));

    const std::vector<Client> listed =
        await(firstList(clients_->watchClients(100000, std::nullopt, ClientSort::nameAz)));
    // Read by another library than the one that wrote it, so a mistake shared by the program's own
    // writer and reader would show.
    const std::optional<Json> dump = openpyxlDump(await(io().buildClientsWorkbook(listed)));
    ASSERT_TRUE(dump) << "python3-openpyxl could not read the workbook";
    ASSERT_EQ(dump->size(), 3u);
    EXPECT_EQ((*dump)[0]["name"], "Clients");
    EXPECT_EQ((*dump)[1]["name"], "Vehicles");
    EXPECT_EQ((*dump)[2]["name"], "Properties");

    const QList<QStringList> clients = dumpedTexts((*dump)[0]);
    ASSERT_EQ(clients.size(), 3);
    EXPECT_EQ(clients[0], (QStringList{"Full name", "Email", "Phone", "Country", "Extra phones", "Company", "Address",
                                       "City", "State", "ZIP code", "Tax number", "Notes"}));
    EXPECT_EQ(clients[1].mid(0, 5), (QStringList{"Anna", "anna@x.io", "0171", "DE", "0172, 0173"}));
    EXPECT_EQ(clients[2].at(0), "Bob");
    EXPECT_EQ(clients[2].at(9), "01099");  // a text cell: the leading zero stays
    // The missing values are empty cells, so the row still has all eleven columns.
    EXPECT_EQ(dumpedTexts((*dump)[1]).at(1),
              (QStringList{"Anna", "anna@x.io", "VW", "Golf", "", "", "", "", "", "", ""}));
    const QList<QStringList> properties = dumpedTexts((*dump)[2]);
    ASSERT_EQ(properties.size(), 3);
    // Both properties are Bob's and their order is not fixed, so the types are sorted and the
    // lines below accept either row. A known type appears as its label, another as it was stored.
    QStringList types{properties[1].at(7), properties[2].at(7)};
    types.sort();
    EXPECT_EQ(types, (QStringList{"Barn", "Residential"}));
    EXPECT_TRUE(properties[1].at(8) == "0" || properties[2].at(8) == "0");
    EXPECT_TRUE(properties[1].at(9) == "A, B" || properties[2].at(9) == "A, B");

    for (const Json& sheet : *dump) {
        EXPECT_EQ(sheet["row_height"], 15.75) << sheet["name"];
        for (const Json& row : sheet["rows"])
            for (const Json& cell : row) {
                if (cell["text"] == "" && cell["fill"] == "") continue;  // no cell written there
                EXPECT_EQ(cell["font"], "Arial") << sheet["name"];
                EXPECT_EQ(cell["size"], 10.0) << sheet["name"];
            }
        for (const Json& cell : sheet["rows"][0]) {
            EXPECT_TRUE(cell["bold"].get<bool>());
            EXPECT_EQ(cell["colour"], "FFFFFFFF");
            EXPECT_EQ(cell["fill"], "FF2563EB");
            EXPECT_EQ(cell["align"], "center");
        }
        // Row 0 is the header. Shading alternates from there: data row 1 has no fill, row 2 has
        // one, row 3 none.
        for (size_t r = 1; r < sheet["rows"].size(); ++r)
            for (const Json& cell : sheet["rows"][r]) {
                EXPECT_EQ(cell["fill"], r % 2 == 0 ? "FFF1F5F9" : "") << sheet["name"] << " row " << r;
                EXPECT_FALSE(cell["bold"].get<bool>());
                if (cell["text"] != "") {
                    // Values are written as text throughout, numbers such as the unit count
                    // included.
                    EXPECT_EQ(cell["type"], "s");
                }
            }
    }
    const std::pair<const char*, double> widths[] = {{"A", 28}, {"B", 26}, {"E", 26}, {"L", 30}};
    for (const auto& [column, width] : widths) {
        // The stored width can be a little larger than the one asked for, because the file format
        // adds cell padding to it. Less than one unit more is accepted.
        const double stored = (*dump)[0]["widths"][column].get<double>();
        EXPECT_TRUE(stored >= width && stored < width + 1) << column << " " << stored;
    }
    EXPECT_GE((*dump)[1]["widths"]["E"].get<double>(), 8);
    EXPECT_LT((*dump)[1]["widths"]["E"].get<double>(), 9);
}

TEST_F(ClientImportTest, TheListEntriesReportThroughToasts) {
    QWidget screen;
    QStringList shown;
    const ImportToasts toasts{[&](QWidget*, const QString& m) { shown << "success: " + m; },
                              [&](QWidget*, const QString& m) { shown << "error: " + m; }};
    ClientImportExport::Deps d;
    d.clients = *clients_;
    d.vehicles = *vehicles_;
    d.properties = *properties_;
    d.picker = &picker_;
    struct Dialog : FileSaveDialog {
        std::optional<QString> chooseSavePath(const QString& title, const QString& name, const QString& ext) override {
            // Keeps the first 20 characters of the proposed name; the rest is left unchecked.
            asked << title + "|" + name.left(20) + "|" + ext;
            return path;
        }
        QStringList asked;
        std::optional<QString> path;
    } dialog;
    d.saveDialog = &dialog;

    // With no clients the action stops before the dialog; the count of one question further down
    // relies on that.
    await(exportClientsAction(&screen, ClientListQuery{}, d, toasts));
    EXPECT_EQ(shown, QStringList{"error: There is nothing to export."});
    shown.clear();

    await(importClientsAction(&screen, d, toasts));  // no file chosen: nothing at all
    EXPECT_TRUE(shown.isEmpty());
    picker_.file = PickedFile{"c.csv", "/x/c.csv", 0, "name,email\nKim,kim@x.io\nLou,lou@x.io\nMo,bad\n"};
    await(importClientsAction(&screen, d, toasts));
    // A partly successful import shows two toasts, and the error one gives the number of failed
    // rows instead of their texts.
    EXPECT_EQ(shown, (QStringList{"success: 2 imported, 0 skipped", "error: 1 rows could not be imported"}));
    shown.clear();

    // Cancelled: nothing written, nothing shown; chosen: the file is there.
    await(exportClientsAction(&screen, ClientListQuery{"kim", ClientSort::nameAz}, d, toasts));
    // The dialog has no path yet, which plays a cancelled save.
    EXPECT_TRUE(shown.isEmpty());
    ASSERT_EQ(dialog.asked.size(), 1);
    EXPECT_EQ(dialog.asked.first(), "Quillworth Client export|Quillworth_Clients_1|xlsx");
    QTemporaryDir out;
    dialog.path = out.filePath("mine.xlsx");
    await(exportClientsAction(&screen, ClientListQuery{"kim", ClientSort::nameAz}, d, toasts));
    // A finished export is silent too, so the file is the only evidence of it.
    EXPECT_TRUE(shown.isEmpty());
    QFile saved(*dialog.path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const XlsxWorkbookData book = openXlsxWorkbook(saved.readAll());
    // The sheets for vehicles and properties are there even though this client has neither.
    EXPECT_EQ(book.sheetNames(), (QStringList{"Clients", "Vehicles", "Properties"}));
    EXPECT_EQ(book.sheets.first().cell(1, 0), "Kim");
    EXPECT_EQ(book.sheets.first().rows.size(), 2);  // the search leaves Lou out
}

TEST(ImportToastsTest, SuccessPartialOrOnlyTheFirstError) {
    struct Case {
        ImportResult result;
        QStringList shown;
    };
    // The values are imported, skipped and errors. When nothing was imported or skipped, the first
    // error is shown in full. Skipped rows alone still count as a success, as with 0 imported and
    // 4 skipped.
    const Case cases[] = {
        {{0, 0, {"Row 2: a", "Row 3: b"}}, {"error: Row 2: a"}},
        {{2, 1, {}}, {"success: 2 imported, 1 skipped"}},
        {{0, 4, {}}, {"success: 0 imported, 4 skipped"}},
        {{1, 0, {"x", "y"}}, {"success: 1 imported, 0 skipped", "error: 2 rows could not be imported"}},
    };
    for (const Case& c : cases) {
        QStringList shown;
        ImportToasts toasts{[&](QWidget*, const QString& m) { shown << "success: " + m; },
                            [&](QWidget*, const QString& m) { shown << "error: " + m; }};
        // The widget is merely handed on to the toast functions, and these ignore it, so null will
        // do.
        reportImportResult(nullptr, c.result, toasts);
        EXPECT_EQ(shown, c.shown);
    }
}

}  // namespace
}  // namespace qw::test
