// The single-key setters of the settings screen: a value the backend refuses is reported and
// the old one stays; the currency's symbol, code and decimals change together or not at all.
#include "settings/settings_fixture.h"

#include "core/errors.h"
#include "core/json.h"
#include "settings/user_settings_api.h"

using namespace qw;
using namespace qw::settings_testing;

namespace {

// The backend refuses writes of the named keys.
class RefusingApi : public UserSettingsApi {
public:
    using UserSettingsApi::UserSettingsApi;
    QStringList refused;
    // As a coroutine it does not throw at the call: the error is kept in the task and reaches
    // whoever awaits it. The check comes before the base call, so a refused key never gets to the
    // backend, while other keys are written as usual.
    QCoro::Task<void> updateColumn(QString userId, QString key, Json value) override {
        if (refused.contains(key)) throw CodedError(QStringLiteral("refused"), key);
        co_await UserSettingsApi::updateColumn(userId, key, value);
    }
};

class SettingsSettersTest : public SettingsFixture {
protected:
    // Inserts the row straight through the client, so the refusing api plays no part in it. The
    // service is initialised while online is false; the explicit refresh after online turns true
    // then brings in the row. Nothing is refused yet when this returns, so a test fills the list
    // afterwards.
    QString startRefusing(const char* email, Json row) {
        const QString uid = signUp(*client, email);
        row["user_id"] = uid.toStdString();
        run(client->from("user_settings").insert(row).execute());
        api = std::make_shared<RefusingApi>(client.get());
        online = false;
        run(service().init(api));
        online = true;
        run(service().refreshSettingsFromRemote());
        return uid;
    }
    // The same object the service was given, so changing its refused list between two calls
    // affects the next setter. Null until startRefusing has run.
    std::shared_ptr<RefusingApi> api;
};

TEST_F(SettingsSettersTest, ARefusedWriteReportsFalseAndTheOldValueStays) {
    const QString uid =
        startRefusing("setters@example.test",
                      Json{{"tax_mode", "inclusive"}, {"date_format", "dd/MM/yyyy"}, {"notifications_enabled", true}});
    api->refused = {"tax_mode", "date_format", "notifications_enabled"};
    EXPECT_FALSE(run(service().setTaxMode("exclusive")));
    EXPECT_EQ(service().taxMode(), "inclusive");
    EXPECT_FALSE(run(service().setDateFormat("yyyy-MM-dd")));
    EXPECT_EQ(service().dateFormat(), "dd/MM/yyyy");
    EXPECT_FALSE(run(service().setNotificationsEnabled(false)));
    EXPECT_TRUE(service().notificationsEnabled());
    // Exactly one entry: tax_mode has been refused once so far, and a setter that logged twice or
    // retried with a second log would fail here.
    EXPECT_TRUE(logs.filter("Error setting tax_mode: ").size() == 1);

    api->refused.clear();
    EXPECT_TRUE(run(service().setTaxMode("exclusive")));
    // Reads the backend's row, not the service, so a setter that only changed its own state would
    // not pass.
    EXPECT_EQ(backendRow(*client, uid)->value("tax_mode", std::string()), "exclusive");
    // Values outside the two offered are no change at all.
    EXPECT_TRUE(run(service().setTaxMode("sometimes")));
    // The row never set a purchase basis, so "net" below is the value the service holds without
    // one, and "maybe" must leave it alone.
    run(service().setPurchaseBasis("maybe"));
    EXPECT_EQ(service().taxMode(), "exclusive");
    EXPECT_EQ(service().purchaseBasis(), "net");
}

TEST_F(SettingsSettersTest, TheCurrencyChangesWholeOrNotAtAll) {
    const QString uid = startRefusing("currency@example.test", Json{{"currency", "USD"}, {"currency_symbol", "$"}});
    struct Case {
        const char* refused;
    };
    // The two keys are refused in turn, so the change is broken off at different writes. Both
    // rounds use the same user and row: the second starts from what the first left, which the
    // checks show is still USD and "$".
    for (const Case& c : {Case{"currency"}, Case{"invoice_settings"}}) {
        api->refused = {QString::fromLatin1(c.refused)};
        EXPECT_FALSE(run(service().setCurrency("£", QStringLiteral("GBP"), 3))) << c.refused;
        EXPECT_EQ(service().currencySymbol(), "$") << c.refused;
        EXPECT_EQ(service().currencyCode(), "USD") << c.refused;
        const Json remote = *backendRow(*client, uid);
        EXPECT_EQ(remote.value("currency_symbol", std::string()), "$") << c.refused;
        EXPECT_EQ(remote.value("currency", std::string()), "USD") << c.refused;
        // The local cache is checked too, since a symbol left there would differ from the
        // backend's row.
        const Json cached = *cacheRow(uid);
        EXPECT_EQ(cached.value("currency_symbol", std::string()), "$") << c.refused;
    }
    api->refused.clear();
    EXPECT_TRUE(run(service().setCurrency("£", QStringLiteral("GBP"), 2)));
    EXPECT_EQ(service().currencySymbol(), "£");
    EXPECT_EQ(service().currencyCode(), "GBP");
}

TEST_F(SettingsSettersTest, NewDecimalsAreSavedWithTheNewCurrencyInTheDocumentSettings) {
    const QString uid = startRefusing("currency-places@example.test",
                                      Json{{"currency", "USD"}, {"currency_symbol", "$"}, {"invoice_settings", "{}"}});
    EXPECT_TRUE(run(service().setCurrency("KD", QStringLiteral("KWD"), 3)));
    const Json remote = backendRow(*client, uid)->value("invoice_settings", Json());
    ASSERT_TRUE(remote.is_object()) << remote.dump();
    // The fallback 0 differs from 3, so a missing key fails as a wrong value does.
    EXPECT_EQ(remote.value("decimal_places", 0), 3);
    EXPECT_EQ(remote.value("currency_code", std::string()), "KWD");
    EXPECT_EQ(remote.value("currency_symbol", std::string()), "KD");
    // The cache holds the document settings as JSON text, so they are parsed here, while the
    // backend's value is already an object.
    const Json cached = Json::parse(cacheRow(uid)->value("invoice_settings", std::string("{}")));
    EXPECT_EQ(cached.value("currency_code", std::string()), "KWD");
    EXPECT_EQ(service().decimalPlaces(), 3);
}

TEST_F(SettingsSettersTest, AFullNameIsStoredTrimmedAndABlankOneNotAtAll) {
    const QString uid = startRefusing("name@example.test", Json{{"full_name", "Old"}});
    run(service().setFullName("   "));
    EXPECT_EQ(service().displayName(), "Old");
    run(service().setFullName("  Grace Hopper "));
    EXPECT_EQ(service().displayName(), "Grace Hopper");
    EXPECT_EQ(backendRow(*client, uid)->value("full_name", std::string()), "Grace Hopper");
    api->refused = {"full_name"};
    // Unlike the setters that report false, this one lets the refusal through as an exception; the
    // old name must stay all the same.
    EXPECT_ANY_THROW(run(service().setFullName("Someone")));
    EXPECT_EQ(service().displayName(), "Grace Hopper");
}

}  // namespace
