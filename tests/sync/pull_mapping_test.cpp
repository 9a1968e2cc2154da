// Remote row mapping, extra phones and vault field encryption.
#include "core/log.h"
#include "data/app_database.h"
#include "data/extra_phones.h"
#include "mapped_row.h"
#include "sync/encrypt_service.h"
#include "sync/initial_sync.h"
#include "sync/remote_row_mapping.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace qw {
namespace {

// Parses the text as JSON and throws if it is malformed. That differs from Json("[]"), which is a
// JSON string holding two characters, and the cases below use both on purpose.
Json J(const char* text) { return Json::parse(text); }

// ---- extra phones ----

struct PhonesCase {
    // Printed when a case fails, since all cases run inside one test.
    const char* name;
    Json input;
    std::vector<ExtraPhone> expected;
};

// Anything that is not a list, or text holding one, gives an empty list and no error.
TEST(ExtraPhones, ParsesEveryShapeIntoTheCleanedList) {
    // In "first occurrence wins" the text " 0612 " is trimmed to 0612 without a country. The
    // object that follows has the same number and is dropped, and its NL is not carried over to
    // the first entry. A numeric phone becomes text, 123 to "123", while a bare number as a list
    // element is skipped. A JSON string is parsed once more and its list then read like any other.
    const std::vector<PhonesCase> cases = {
        {"null", Json(), {}},
        {"empty text", Json(""), {}},
        {"blank text", Json("   "), {}},
        {"empty list text", Json("[]"), {}},
        {"object text", Json("{}"), {}},
        {"not json", Json("0612 not json ["), {}},
        {"number", Json(5), {}},
        {"object", J(R"({"phone":"1"})"), {}},
        {"first occurrence wins", J(R"([" 0612 ", {"phone":"0612","country_code":"NL"}])"), {{"0612", ""}}},
        {"numeric phone", J(R"([{"phone":123,"country_code":"DE"}])"), {{"123", "DE"}}},
        {"no phone skipped", J(R"([{"country_code":"DE"}, {"phone":" 7 ","country_code":" AT "}])"), {{"7", "AT"}}},
        {"json text of a list", Json(R"([{"phone":"5","country_code":null}, "6"])"), {{"5", ""}, {"6", ""}}},
        {"other elements skipped", J(R"([1, true, null, ["x"], "8"])"), {{"8", ""}}},
    };
    for (const auto& c : cases) {
        const QList<ExtraPhone> got = parseExtraPhones(c.input);
        EXPECT_EQ(std::vector<ExtraPhone>(got.begin(), got.end()), c.expected) << c.name;
    }
}

// A missing country is an empty string in memory and null in the written form, and reading turns
// it back, so both forms must survive the round trip.
TEST(ExtraPhones, WrittenFormRoundTripsAndEmptyIsNull) {
    const QList<ExtraPhone> phones = {{"0612", "NL"}, {"0777", ""}};
    const Json written = extraPhonesToJson(phones);
    EXPECT_EQ(written.dump(), R"([{"phone":"0612","country_code":"NL"},{"phone":"0777","country_code":null}])");
    EXPECT_EQ(parseExtraPhones(written), phones);
    EXPECT_EQ(parseExtraPhones(*encodeExtraPhones(phones)), phones);
    EXPECT_TRUE(extraPhonesToJson(QList<ExtraPhone>{}).is_null());
    // The entry has a country but only blanks as its number, so nothing is left after cleaning.
    // The result is then no value at all rather than the text of an empty list.
    EXPECT_FALSE(encodeExtraPhones(QList<ExtraPhone>{{"  ", "DE"}}).has_value());
    EXPECT_TRUE(parseExtraPhones(extraPhonesToJson(QList<ExtraPhone>{})).isEmpty());
}

// ---- row mappings ----

TEST(RemoteRowMapping, EveryMappedColumnExistsInItsLocalTable) {
    // A mapping that names a column the local table lacks would otherwise fail only when a row is
    // written. The real schema is therefore created and its column names compared with each
    // mapping.
    QTemporaryDir dir;
    AppDatabase db(AppDatabaseOptions{dir.path()});
    QStringList all = InitialSync::mainTables() + InitialSync::historyTables();
    // Pins the number of synced tables. A table added to either list fails here until the number
    // is raised, which draws attention to its mapping.
    ASSERT_EQ(all.size(), 23);
    all << QStringLiteral("user_settings");
    for (const QString& t : all) {
        // The settings are the one table here whose local name differs from the remote one. The
        // mapping is looked up by the remote name, the columns by the local name.
        const QString local = t == QLatin1String("user_settings") ? QStringLiteral("user_settings_cache") : t;
        TableBase* table = db.tableBySqlName(local);
        ASSERT_NE(table, nullptr) << t.toStdString();
        QStringList names;
        for (const TableColumn& c : table->columns()) names << c.name();
        for (const QString& col : mappedColumnsForTest(t))
            EXPECT_TRUE(names.contains(col)) << t.toStdString() << "." << col.toStdString();
        // These two columns belong to the device. If they were mapped, a pulled row could
        // overwrite them.
        for (const char* never : {"local_updated_at", "local_pdf_path"})
            EXPECT_FALSE(mappedColumnsForTest(t).contains(QLatin1String(never))) << t.toStdString();
        // The comparison works in both directions: these two tables must map deleted_at, and the
        // others must not.
        const bool carriesDeletedAt = t == QLatin1String("job_payments") || t == QLatin1String("payment_connections");
        EXPECT_EQ(mappedColumnsForTest(t).contains(QStringLiteral("deleted_at")), carriesDeletedAt) << t.toStdString();
    }
}

// One remote row and the value that one local column must get from it. A row of {} tests the
// default for a missing field.
struct ValueCase {
    const char* name;
    const char* table;
    Json row;  // merged over {"id": "r1"}
    const char* column;
    SqlValue expected;
};

// Runs each row through the mapping and checks a single column, including the type of the stored
// value: a revenue of 5 must come out as the real 5.0.
TEST(RemoteRowMapping, ConvertsValuesByColumnKind) {
    // Quantities are cut toward zero, so -2.7 gives -2 and not -3. For exclude_from_reports only a
    // JSON true counts, and the number 1 gives false. An instant with an offset is moved to UTC,
    // 14:00 at +02:00 to 12:00Z; a missing fraction is written as .000, while six given digits are
    // kept. A date alone or a time without a zone stays as it is, because it names no instant. A
    // settings list that was never set is stored as the text null, which keeps it apart from [], a
    // list the user emptied.
    const std::vector<ValueCase> cases = {
        {"quantity truncated", "inventory", J(R"({"quantity":2.7})"), "quantity", qint64(2)},
        {"negative truncated toward zero", "inventory", J(R"({"quantity":-2.7})"), "quantity", qint64(-2)},
        {"whole revenue stored as real", "clients", J(R"({"total_revenue":5})"), "total_revenue", 5.0},
        {"critical quantity default", "inventory", J("{}"), "critical_quantity", qint64(5)},
        {"priority default", "todos", J("{}"), "priority", qint64(1)},
        {"numeric inventory id", "inventory", J(R"({"id":42})"), "id", QStringLiteral("42")},
        {"used_items null", "jobs", J(R"({"used_items":null})"), "used_items", QStringLiteral("[]")},
        {"deducted_amounts null stays null", "jobs", J(R"({"deducted_amounts":null})"), "deducted_amounts", SqlValue()},
        {"details object compact", "job_history", J(R"({"details":{"a": [1, 2.0]}})"), "details",
         QStringLiteral(R"({"a":[1,2.0]})")},
        {"line_items text unchanged", "invoices", J(R"({"line_items":"not json {"})"), "line_items",
         QStringLiteral("not json {")},
        {"refund_restock blank", "invoices", J(R"({"refund_restock":"   "})"), "refund_restock", SqlValue()},
        {"refund_restock kept untrimmed", "invoices", J(R"({"refund_restock":" [1] "})"), "refund_restock",
         QStringLiteral(" [1] ")},
        {"refund_restock true", "invoices", J(R"({"refund_restock":true})"), "refund_restock", QStringLiteral("true")},
        {"manual_cost_tax_rate null", "jobs", J(R"({"manual_cost_tax_rate":null})"), "manual_cost_tax_rate", 0.0},
        {"exclude_from_reports 1", "expenses", J(R"({"exclude_from_reports":1})"), "exclude_from_reports", false},
        {"exclude_from_reports true", "expenses", J(R"({"exclude_from_reports":true})"), "exclude_from_reports", true},
        {"client_data null", "form_submissions", J(R"({"client_data":null})"), "client_data", QStringLiteral("[]")},
        {"status default", "jobs", J("{}"), "status", QStringLiteral("PENDING")},
        {"currency symbol default", "invoices", J("{}"), "currency_symbol", QStringLiteral("\u20ac")},
        {"extra phones empty list", "clients", J(R"({"extra_phones":[]})"), "extra_phones", SqlValue()},
        {"extra phones blank text", "clients", J(R"({"extra_phones":"  "})"), "extra_phones", SqlValue()},
        {"extra phones not json", "clients", J(R"({"extra_phones":"[oops"})"), "extra_phones", SqlValue()},
        {"extra phones deduplicated", "clients",
         J(R"({"extra_phones":[{"phone":"1","country_code":""},{"phone":"1","country_code":"DE"}]})"), "extra_phones",
         QStringLiteral(R"([{"phone":"1","country_code":null}])")},
        {"remote is_synced ignored", "clients", J(R"({"is_synced":false})"), "is_synced", true},
        {"instant normalised", "clients", J(R"({"updated_at":"2024-05-01T12:34:56.789012+00:00"})"), "updated_at",
         QStringLiteral("2024-05-01T12:34:56.789012Z")},
        {"offset instant normalised", "todos", J(R"({"created_at":"2024-05-01T14:00:00+02:00"})"), "created_at",
         QStringLiteral("2024-05-01T12:00:00.000Z")},
        {"date column untouched", "todos", J(R"({"due_date":"2024-05-01"})"), "due_date", QStringLiteral("2024-05-01")},
        // The overdue marking compares a document's due dates as text.
        {"document due date normalised", "invoices", J(R"({"due_date":"2024-05-01T14:00:00+02:00"})"), "due_date",
         QStringLiteral("2024-05-01T12:00:00.000Z")},
        {"document date alone untouched", "invoices", J(R"({"invoice_date":"2024-05-01"})"), "invoice_date",
         QStringLiteral("2024-05-01")},
        // Every date column: compared with the same instant written here, only one form orders right.
        {"todo due date normalised", "todos", J(R"({"due_date":"2024-05-01T12:00:00+00:00"})"), "due_date",
         QStringLiteral("2024-05-01T12:00:00.000Z")},
        {"job scheduled date normalised", "jobs", J(R"({"scheduled_date":"2024-05-01T14:00:00+02:00"})"),
         "scheduled_date", QStringLiteral("2024-05-01T12:00:00.000Z")},
        {"job completed date normalised", "jobs", J(R"({"completed_date":"2024-05-01 12:00:00+00"})"), "completed_date",
         QStringLiteral("2024-05-01T12:00:00.000Z")},
        {"expense date normalised", "expenses", J(R"({"date":"2024-05-01T12:00:00+00:00"})"), "date",
         QStringLiteral("2024-05-01T12:00:00.000Z")},
        {"expected delivery normalised", "inbound_orders", J(R"({"expected_date":"2024-05-01T12:00:00+00:00"})"),
         "expected_date", QStringLiteral("2024-05-01T12:00:00.000Z")},
        {"local date-time untouched", "jobs", J(R"({"scheduled_date":"2024-05-01T09:30"})"), "scheduled_date",
         QStringLiteral("2024-05-01T09:30")},
        {"settings list null stays unset", "user_settings", J(R"({"vehicle_makes":null})"), "vehicle_makes",
         QStringLiteral("null")},
        {"settings list missing stays unset", "user_settings", J("{}"), "tax_rates", QStringLiteral("null")},
        {"settings emptied list kept", "user_settings", J(R"({"key_types":[]})"), "key_types", QStringLiteral("[]")},
        {"settings invoice_settings object", "user_settings", J(R"({"invoice_settings":{"a":1}})"), "invoice_settings",
         QStringLiteral(R"({"a":1})")},
        {"settings invoice_settings null", "user_settings", J("{}"), "invoice_settings", QStringLiteral("{}")},
        {"settings notifications null", "user_settings", J(R"({"notifications_enabled":null})"),
         "notifications_enabled", true},
        {"settings wake word null", "user_settings", J("{}"), "wake_word_enabled", false},
        {"settings currency null", "user_settings", J(R"({"currency":null})"), "currency", QStringLiteral("USD")},
        {"settings updated_at number", "user_settings", J(R"({"updated_at":17})"), "updated_at", QStringLiteral("17")},
    };
    for (const auto& c : cases) {
        Json row = J(R"({"id":"r1"})");
        // The case's fields replace those of the base row, which is how the case with the numeric
        // id 42 gets past r1.
        row.update(c.row);
        const ColumnMap cols = mappedRow(QString::fromLatin1(c.table), row);
        // Checked before the value is read, because in the cases that expect an empty value a
        // column missing from the mapping would look the same as a null one.
        ASSERT_TRUE(cols.contains(QString::fromLatin1(c.column))) << c.name;
        EXPECT_EQ(cols.value(QString::fromLatin1(c.column)), c.expected) << c.name;
    }
}

// What the realtime feed and the pull do to a row before anything else: zoned instants and dates
// take the UTC form; other text, a date alone and a format named like a date stay as they are.
TEST(RemoteRowMapping, RemoteRowsKeepInstantsAndDatesInTheOneUtcForm) {
    // One row holds each kind of field, so the result also shows that the decision is made by
    // column name: name and date_format hold a perfectly good instant and still keep their text.
    const Json out = normaliseRemoteInstants(J(R"({"updated_at":"2024-05-01T14:00:00+02:00",
        "due_date":"2024-05-01T12:00:00+00:00", "date":"2024-05-01 12:00:00+00", "expected_date":"2024-05-01",
        "name":"2024-05-01T12:00:00+00:00", "date_format":"2024-05-01T12:00:00+00:00", "total":3})"));
    // Three spellings of the same instant have to end up as this one text: 14:00 at +02:00, 12:00
    // at +00:00, and the form with a space and the short offset +00. Only then does comparing them
    // as text give the right order.
    const std::string utc = "2024-05-01T12:00:00.000Z";
    EXPECT_EQ(out["updated_at"], utc);
    EXPECT_EQ(out["due_date"], utc);
    EXPECT_EQ(out["date"], utc);
    EXPECT_EQ(out["expected_date"], "2024-05-01");
    EXPECT_EQ(out["name"], "2024-05-01T12:00:00+00:00");
    EXPECT_EQ(out["date_format"], "2024-05-01T12:00:00+00:00");
    EXPECT_EQ(out["total"], 3);
}

// A wrong type makes the whole row fail instead of being replaced by a default. The rules differ
// by column: a numeric id is refused for clients although inventory accepts one, and is_used = 1
// throws where exclude_from_reports = 1 is read as false.
TEST(RemoteRowMapping, WrongTypesFailTheRow) {
    const std::vector<std::pair<const char*, const char*>> bad = {
        {"form_links", R"({"id":"a","is_used":1})"},
        {"clients", R"({"id":7})"},
        {"clients", R"({"id":"a","name":5})"},
        {"inventory", R"({"id":"a","quantity":"3"})"},
        {"vault", R"({"id":"a","pin":1234})"},
        {"todos", R"({"id":"a","task":["x"]})"},
        {"user_settings", R"({"invoice_settings":[1]})"},
    };
    for (const auto& [table, row] : bad)
        EXPECT_THROW(mappedRow(QString::fromLatin1(table), J(row)), RowMappingError) << row;
}

// The fields of a companion can be absent, which is not the same as null. The remote invoice does
// send local_pdf_path and deleted_at, and both must still be absent from the result, while
// isSynced is set although the row does not mention it.
TEST(RemoteRowMapping, TypedCompanionsCarryOnlyMappedColumns) {
    const auto c = InitialSync::mapInvoices(J(R"({"id":"i1","local_pdf_path":"/x","deleted_at":"2024-01-01"})"));
    EXPECT_FALSE(c.localPdfPath.present());
    EXPECT_FALSE(c.deletedAt.present());
    EXPECT_FALSE(c.localUpdatedAt.present());
    EXPECT_TRUE(c.isSynced.present());
    const auto p = InitialSync::mapJobPayments(J(R"({"id":"p1","deleted_at":"2024-01-01T00:00:00Z"})"));
    ASSERT_TRUE(p.deletedAt.present());
    // The deletion time passes through the same conversion as other instants and gains its .000.
    EXPECT_EQ(p.deletedAt.toSql(), SqlValue(QStringLiteral("2024-01-01T00:00:00.000Z")));
}

// ---- encryption ----

class EncryptServiceTest : public ::testing::Test {
protected:
    // The service is shared by the whole process, so it is reset before and after each test. The
    // tests then start without a key, and some of them rely on that.
    void SetUp() override {
        EncryptService::resetInstance();
        log::setSink([this](const QString& l) { lines << l; });
    }
    void TearDown() override {
        // The sink writes into this fixture's list and must be gone before the fixture is.
        log::setSink({});
        EncryptService::resetInstance();
    }
    EncryptService& service() { return EncryptService::instance(); }
    // Sets a key of 32 equal bytes directly, without a key store. A different fill character gives
    // a different key, which is how the tests play another device.
    void withKey(char fill = 'k') { service().setKey(QByteArray(32, fill)); }
    int count(const QString& part) const {
        int n = 0;
        for (const QString& l : lines) n += l.contains(part);
        return n;
    }
    QStringList lines;
};

// Equal texts must not give equal stored values, since each call draws a new IV. Both values still
// decrypt to the same text, because the IV is stored in front of the colon.
TEST_F(EncryptServiceTest, RoundTripWithFreshIvAndStoredForm) {
    withKey();
    const QString plain = QStringLiteral("pässwörd 🔑");
    const auto a = service().encrypt(plain);
    const auto b = service().encrypt(plain);
    ASSERT_TRUE(a && b);
    EXPECT_NE(*a, *b);
    const QStringList parts = a->split(':');
    ASSERT_EQ(parts.size(), 2);
    // 16 bytes of IV make 24 characters of Base64, padding included.
    EXPECT_EQ(parts[0].size(), 24);
    // The padded ciphertext consists of whole 16-byte blocks.
    EXPECT_EQ(QByteArray::fromBase64(parts[1].toLatin1()).size() % 16, 0);
    EXPECT_TRUE(EncryptService::isEncrypted(*a));
    EXPECT_EQ(service().decrypt(*a), plain);
    EXPECT_EQ(service().decrypt(*b), plain);
}

// The first init finds an empty store, creates a key and saves it. The reset makes the service
// forget the key, so the second init can decrypt the old value only by loading the saved one.
TEST_F(EncryptServiceTest, KeyIsCreatedOnceAndReloadedFromTheStore) {
    MemoryEncryptKeyStore store;
    ASSERT_TRUE(service().init(store));
    const auto enc = service().encrypt(QStringLiteral("1234"));
    ASSERT_TRUE(enc);
    const QByteArray storedKey = store.values.value(EncryptService::kKeyName);
    EncryptService::resetInstance();
    ASSERT_TRUE(service().init(store));
    EXPECT_EQ(store.values.value(EncryptService::kKeyName), storedKey);
    EXPECT_EQ(service().decrypt(*enc), QStringLiteral("1234"));

    // If the new key cannot be saved, init must fail and leave the service without a key. Values
    // encrypted with an unsaved key could not be read after a restart.
    MemoryEncryptKeyStore broken;
    broken.failWrites = true;
    EncryptService::resetInstance();
    EXPECT_FALSE(service().init(broken));
    EXPECT_FALSE(service().isInitialised());
}

TEST_F(EncryptServiceTest, EdgeCasesOfEncryptDecryptAndShape) {
    // Without a key the two directions differ: encrypt throws, while decrypt returns no value,
    // even for text that was never encrypted.
    EXPECT_THROW(service().encrypt(QStringLiteral("x")), EncryptServiceStateError);
    EXPECT_FALSE(service().decrypt(QStringLiteral("plain")).has_value());
    withKey();
    // Empty text gives no value in either direction, also with a key set.
    EXPECT_FALSE(service().encrypt(QString()).has_value());
    EXPECT_FALSE(service().decrypt(QString()).has_value());
    // Text that does not have the stored form comes back unchanged, so values written before
    // encryption stay readable. a:b:c has three parts and counts as such text.
    EXPECT_EQ(service().decrypt(QStringLiteral("plain")), QStringLiteral("plain"));
    EXPECT_EQ(service().decrypt(QStringLiteral("a:b:c")), QStringLiteral("a:b:c"));
    EXPECT_FALSE(EncryptService::isEncrypted(QStringLiteral("a:b:c")));
    EXPECT_FALSE(EncryptService::isEncrypted(QStringLiteral("plain")));
    // Only the shape is judged, two parts that look like Base64, and not whether the value can be
    // decrypted. The space in "my pass:word" is enough to rule that text out.
    EXPECT_TRUE(EncryptService::isEncrypted(QStringLiteral("abcd:efgh")));
    EXPECT_FALSE(EncryptService::isEncrypted(QStringLiteral("my pass:word")));

    // Cleared so that the count below covers just the next two calls. Both texts have exactly two
    // parts and are tried as stored values, even the one isEncrypted turns down, so each logs one
    // error and gives no value.
    lines.clear();
    EXPECT_FALSE(service().decrypt(QStringLiteral("abcd:efgh")).has_value());
    EXPECT_FALSE(service().decrypt(QStringLiteral("my pass:word")).has_value());
    EXPECT_EQ(count(QStringLiteral("[EncryptService] decrypt error (possibly from another device): ")), 2);

    // "secret" under the key of 'k's with a fixed IV (made with the openssl command line). A fresh
    // value will not do here: CBC without authentication lets about 1 wrong key in 256 end on
    // valid padding; this one is known to end on invalid padding under the key of 'z's.
    const QString stored = QStringLiteral("AAECAwQFBgcICQoLDA0ODw==:ShkyNLfOMr4cOgPcNSGRhQ==");
    EXPECT_EQ(service().decrypt(stored), QStringLiteral("secret")) << "the stored form other devices write";
    withKey('z');  // another device's key
    // The wrong key must give no value at all, not garbled text that a caller could take for the
    // secret.
    EXPECT_FALSE(service().decrypt(stored).has_value());
}

// Follows one row through the step before storing, first without a key and then with one. The flag
// tells the caller that the row holds a secret that could not be encrypted.
TEST_F(EncryptServiceTest, VaultSecretsAreEncryptedOrHeldBack) {
    const Json row = J(R"({"id":"v1","password":"hunter2","pin":"","username":"me"})");
    bool held = false;
    encryptVaultSecrets(row, &held);
    EXPECT_TRUE(held) << "a plain secret without a key must not be stored";

    withKey();
    // The flag is still true from the call before, so this also shows that a successful call sets
    // it back to false.
    const Json out = encryptVaultSecrets(row, &held);
    EXPECT_FALSE(held);
    EXPECT_EQ(row["password"], "hunter2") << "input unchanged";
    const QString enc = QString::fromStdString(out["password"].get<std::string>());
    EXPECT_TRUE(EncryptService::isEncrypted(enc));
    EXPECT_EQ(service().decrypt(enc), QStringLiteral("hunter2"));
    // An empty secret has nothing to encrypt and stays an empty string, so it does not hold the
    // row back either.
    EXPECT_EQ(out["pin"], "");
    EXPECT_EQ(out["username"], "me");

    // A password already in the stored form is passed on as it is, because a second encryption
    // would leave ciphertext after one decryption. The numeric pin is not text and is left alone
    // too; the row mapping is what refuses it.
    const Json already = J(R"({"id":"v2","password":"abcd:efgh","pin":1234})");
    const Json same = encryptVaultSecrets(already, &held);
    EXPECT_FALSE(held);
    EXPECT_EQ(same, already);
}

}  // namespace
}  // namespace qw
