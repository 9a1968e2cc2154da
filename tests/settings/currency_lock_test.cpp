/*
 * Checks that the settings currency follows the currency of a connected payment account.
 * applyCurrencyLock() takes a reader that delivers the connection, cleans up its currency code,
 * and writes code, symbol and decimal places to the settings. It returns the new code when it
 * changed something and nullopt otherwise, whether the currency was already right, the connection
 * was unusable, or reading or writing failed. Most tests pass a made-up reader; the last one uses
 * storedPaymentConnection(), which reads the local database.
 */
#include "settings_fixture.h"

#include "core/invoice_settings.h"
#include "settings/currency_lock.h"

using namespace qw;
using namespace qw::settings_testing;

namespace {

// Builds a reader that delivers a fixed connection. info lives in the lambda object, not in the
// coroutine frame, so the reader must outlive the task it returns.
PaymentConnectionReader connection(std::optional<PaymentConnectionInfo> info) {
    return [info]() -> QCoro::Task<std::optional<PaymentConnectionInfo>> { co_return info; };
}

}  // namespace

// Starts each test with EUR and three decimal places, values that a switch to GBP visibly changes.
class CurrencyLockTest : public SettingsFixture {
protected:
    void SetUp() override {
        // The base class must be set up first, since signUp needs its client.
        SettingsFixture::SetUp();
        uid = signUp(*client, "lock@example.test");
        Json row = Json::parse(R"({"currency":"EUR","currency_symbol":"€","tax_rates":[0],
            "vault_categories":["v"],"quick_job_titles":["q"],"invoice_settings":{"decimal_places":3}})");
        row["user_id"] = uid.toStdString();
        run(client->from("user_settings").insert(row).execute());
        // init runs offline and the refresh is then made explicitly, so the test decides when the
        // inserted row is fetched.
        online = false;
        run(service().init(std::make_shared<UserSettingsApi>(client.get())));
        online = true;
        run(service().refreshSettingsFromRemote());
        ASSERT_TRUE(waitUntil([&] { return service().currencyCode() == "EUR"; }));
        // Lines logged during start-up must not count in the tests that compare the number of log
        // lines.
        logs.clear();
    }
    QString uid;
};

TEST_F(CurrencyLockTest, ConnectedAccountSwitchesTheSettingsCurrency) {
    // The blanks and lower case are deliberate: " gbp " must end up as GBP in the result, the
    // settings and the row.
    const auto code = run(applyCurrencyLock(connection(PaymentConnectionInfo{"connected", " gbp "})));
    EXPECT_EQ(code, QStringLiteral("GBP"));
    EXPECT_EQ(service().currencyCode(), QStringLiteral("GBP"));
    EXPECT_EQ(service().currencySymbol(), QStringLiteral("£"));
    // The places follow the new currency: the 3 stored in SetUp becomes 2, here and in the row's
    // nested invoice_settings.
    EXPECT_EQ(service().decimalPlaces(), 2);
    const auto row = backendRow(*client, uid);
    EXPECT_EQ(row->at("currency"), "GBP");
    EXPECT_EQ(row->at("invoice_settings").at("decimal_places"), 2);
    EXPECT_TRUE(logs.contains(QStringLiteral("[CurrencyLock] para birimi EUR → GBP")));

    // Already aligned: nothing more happens.
    logs.clear();
    EXPECT_EQ(run(applyCurrencyLock(connection(PaymentConnectionInfo{"connected", "GBP"}))), std::nullopt);
    EXPECT_TRUE(logs.isEmpty());
}

TEST_F(CurrencyLockTest, NothingChangesWithoutAUsableConnection) {
    struct Case {
        const char* name;
        PaymentConnectionReader reader;
        // A missing or blank connection currency is an ordinary state and stays silent; an unknown
        // code or a failed read leaves one line.
        int logLines;
    };
    const Case cases[] = {
        {"no connection", connection(std::nullopt), 0},
        {"disconnected", connection(PaymentConnectionInfo{"disconnected", "GBP"}), 0},
        {"no currency", connection(PaymentConnectionInfo{"connected", std::nullopt}), 0},
        {"blank currency", connection(PaymentConnectionInfo{"connected", "  "}), 0},
        {"unknown currency", connection(PaymentConnectionInfo{"connected", "XYZ"}), 1},
        {"read fails",
         []() -> QCoro::Task<std::optional<PaymentConnectionInfo>> {
             throw std::runtime_error("db closed");
             // Never reached, but the co_return makes this lambda a coroutine. Without it the
             // exception would leave the call itself instead of travelling through the task.
             co_return std::nullopt;
         },
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        logs.clear();
        EXPECT_EQ(run(applyCurrencyLock(c.reader)), std::nullopt);
        EXPECT_EQ(service().currencyCode(), QStringLiteral("EUR"));
        EXPECT_EQ(logs.size(), c.logLines) << logs.join('\n').toStdString();
    }
    // This line is still in the log because the failing read is the last case; a case added after
    // it would clear it.
    EXPECT_TRUE(logs.contains(QStringLiteral("[CurrencyLock] okunamadı: db closed")));
    logs.clear();
    run(applyCurrencyLock(connection(PaymentConnectionInfo{"connected", "XYZ"})));
    EXPECT_TRUE(logs.contains(QStringLiteral("[CurrencyLock] XYZ sözlükte yok, ayar değiştirilmedi")));
}

TEST_F(CurrencyLockTest, ARefusedWriteLeavesTheCurrencyAndReportsNoChange) {
    dev::Fault refused;
    // PATCH alone is refused, so reading the row back below is not affected.
    refused.method = QStringLiteral("PATCH");
    refused.pathContains = QStringLiteral("user_settings");
    refused.status = 500;
    refused.times = -1;
    server->injectFault(refused);
    EXPECT_EQ(run(applyCurrencyLock(connection(PaymentConnectionInfo{"connected", "GBP"}))), std::nullopt);
    server->clearFaults();
    // Settings in memory must agree with the row on the server, so a refused write may not leave
    // GBP behind in either.
    EXPECT_EQ(service().currencyCode(), QStringLiteral("EUR"));
    EXPECT_EQ(service().currencySymbol(), QStringLiteral("€"));
    EXPECT_EQ(backendRow(*client, uid)->at("currency"), "EUR");
    EXPECT_FALSE(logs.contains(QStringLiteral("[CurrencyLock] para birimi EUR → GBP")));
    EXPECT_TRUE(logs.contains(QStringLiteral("[CurrencyLock] hizalanamadı: GBP kaydedilemedi")));
}

// The lock follows the user's newest connection row that is not deleted; other users' rows
// and older rows do not count.
TEST_F(CurrencyLockTest, StoredConnectionIsTheUsersNewestLiveRow) {
    // The instance is global and its files lie in this fixture's directory, so it is removed again
    // at the end of the test.
    AppDatabase::setInstance(std::make_unique<AppDatabase>(AppDatabaseOptions{dir.path() + "/local"}));
    struct Stored {
        // "me" stands for the signed-up user and is replaced by uid on insertion; other names are
        // stored as they are.
        const char* user;
        const char* status;
        const char* currency;
        const char* updatedAt;
        // Null is stored as SQL NULL, which marks a live row.
        const char* deletedAt;
    };
    struct Case {
        const char* name;
        std::vector<Stored> rows;
        // With newer_disconnected, the row of 2 May decides and its status rules a lock out; the
        // older connected EUR row is not used instead, so the result is nullopt.
        std::optional<QString> locked;
    } cases[] = {
        {"no_row", {}, std::nullopt},
        {"connected", {{"me", "connected", " eur ", "2026-05-01T10:00:00Z", nullptr}}, QString("EUR")},
        {"newer_disconnected",
         {{"me", "connected", "EUR", "2026-05-01T10:00:00Z", nullptr},
          {"me", "disconnected", "GBP", "2026-05-02T10:00:00Z", nullptr}},
         std::nullopt},
        {"newer_connected",
         {{"me", "disconnected", "EUR", "2026-05-01T10:00:00Z", nullptr},
          {"me", "connected", "GBP", "2026-05-02T10:00:00Z", nullptr}},
         QString("GBP")},
        {"deleted", {{"me", "connected", "EUR", "2026-05-01T10:00:00Z", "2026-05-03T10:00:00Z"}}, std::nullopt},
        {"other_user", {{"someone", "connected", "EUR", "2026-05-01T10:00:00Z", nullptr}}, std::nullopt},
    };
    for (const Case& c : cases) {
        AppDatabase& local = AppDatabase::instance();
        // The cases share one database, so rows of the previous case must go first.
        run(local.execute("DELETE FROM payment_connections"));
        int n = 0;
        for (const Stored& r : c.rows) {
            const QString user = r.user == std::string("me") ? uid : QString::fromUtf8(r.user);
            // n gives each row of a case its own id and provider, such as pc0 with p0 and pc1 with
            // p1.
            run(local.execute("INSERT INTO payment_connections (id, user_id, provider, status, account_currency, "
                              "updated_at, deleted_at) VALUES (?, ?, ?, ?, ?, ?, ?)",
                              {QString("pc%1").arg(n), user, QString("p%1").arg(n), QString::fromUtf8(r.status),
                               QString::fromUtf8(r.currency), QString::fromUtf8(r.updatedAt),
                               r.deletedAt ? SqlValue(QString::fromUtf8(r.deletedAt)) : SqlValue()}));
            ++n;
        }
        EXPECT_EQ(run(connectedAccountCurrency(storedPaymentConnection(uid))), c.locked) << c.name;
    }
    AppDatabase::setInstance(nullptr);
}
