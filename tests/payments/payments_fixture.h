#pragma once
// Payments over the job repository's fixture: a real temporary database, the
// in-process stand-in backend with its card-reader function, the sync engine
// with connectivity under the test's control, the settings service reading the
// user's settings row (currency EUR, 2 decimals), no card terminal set up, and
// the payment gate asking the stand-in.
#include "backend/supabase_call.h"
#include "devbackend/dev_payments.h"
#include "features/job_repo_fixture.h"
#include "features/payment_collection/payment_collection.h"
#include "features/payments/payment_gate.h"
#include "features/payments/payment_repo.h"
#include "features/payments/sumup_provider.h"
#include "features/payments/terminal/terminal_config.h"
#include "payments/terminal_fixture.h"
#include "settings/settings_cache_store.h"
#include "settings/settings_service.h"
#include "settings/user_settings_api.h"

#include <QSettings>

namespace qw::paytest {

using synctest::await;
using synctest::LogCapture;
using test::waitUntil;

class PaymentsTest : public jobtest::JobRepoTest {
public:
    void SetUp() override {
        JobRepoTest::SetUp();
        prefs = std::make_unique<QSettings>(dir.path() + QStringLiteral("/prefs.ini"), QSettings::IniFormat);
        TerminalState::Deps t;
        t.preferences = [this] { return prefs.get(); };
        t.keyring = std::make_shared<test::MemoryKeyring>();
        t.keepReceipt = [this](QString ourRef, QStringList lines) { return payments->keepCardSlip(ourRef, lines); };
        TerminalState::resetInstance(t);
        PaymentGate::resetInstance(gateDeps());

        SettingsService::resetInstance();
        SettingsService::Deps d;
        d.cache = std::make_shared<SqlSettingsCacheStore>(*db);
        d.userId = [this] { return currentUserIdOf(client.get()); };
        d.isOnline = [this] { return settingsOnline; };
        d.enqueue = [](QueuedOperation) -> QCoro::Task<void> { co_return; };
        d.deviceLanguage = [] { return QStringLiteral("en"); };
        d.preferences = [this] { return prefs.get(); };
        SettingsService::instance().configure(d);
        await(client->from("user_settings")
                  .insert(Json{{"user_id", userId.toStdString()}, {"currency", "EUR"}})
                  .execute());
        // Offline while it starts, so no refresh of its own runs on past the test.
        await(SettingsService::instance().init(std::make_shared<UserSettingsApi>(client.get())));
        settingsOnline = true;
        await(SettingsService::instance().refreshSettingsFromRemote());
        settingsOnline = false;
        ASSERT_EQ(SettingsService::instance().currencyCode(), "EUR");
        ASSERT_EQ(SettingsService::instance().decimalPlaces(), 2);

        payments = std::make_unique<PaymentRepo>(repo->payments());
    }
    void TearDown() override {
        payments.reset();
        PaymentGate::resetInstance();
        TerminalState::resetInstance();
        SettingsService::resetInstance();
        JobRepoTest::TearDown();
    }

    PaymentGate::Deps gateDeps() {
        PaymentGate::Deps g;
        g.client = client.get();
        g.isOnline = [this] { return state == ConnectivityState::online; };
        g.switchTimeout = gateTimeout;
        g.affiliateTimeout = gateTimeout;
        return g;
    }
    // How long the gate waits for the stand-in. Generous: a switch read that runs out of time
    // gives the remembered value (on, when nothing is remembered), so on a busy machine a short
    // limit turns a switch that is off on. Tests of a hanging backend set a short one.
    std::chrono::milliseconds gateTimeout{4000};

    // A value of the backend's app_config table.
    void setConfig(const QString& key, const QString& value) {
        server->store().insert(QStringLiteral("app_config"), dev::Caller{QStringLiteral("service_role"), {}},
                               Json{{"key", key.toStdString()}, {"value", value.toStdString()}}, true);
    }
    // A card-reader transaction the stand-in's verify function knows for this user.
    void seedTransaction(Json tx) { dev::seedCardReaderTransaction(*server, userId, std::move(tx)); }

    // A payment row on the device (synced, as pulled), fields laid over a confirmed
    // cash payment of 10 for job "j1".
    void paymentRow(const QString& id, Json fields = Json::object()) {
        Json row{{"id", id.toStdString()}, {"user_id", userId.toStdString()},
                 {"job_id", "j1"},         {"amount", 10.0},
                 {"currency", "EUR"},      {"method", "CASH"},
                 {"status", "confirmed"},  {"created_at", nowUtcIso().toStdString()},
                 {"is_synced", 1}};
        for (auto it = fields.begin(); it != fields.end(); ++it) row[it.key()] = it.value();
        QStringList columns;
        QStringList marks;
        SqlParams params;
        for (auto it = row.begin(); it != row.end(); ++it) {
            columns << QString::fromStdString(it.key());
            marks << QStringLiteral("?");
            const Json& v = it.value();
            if (v.is_null())
                params.push_back(SqlValue());
            else if (v.is_string())
                params.push_back(QString::fromStdString(v.get<std::string>()));
            else if (v.is_number_integer())
                params.push_back(v.get<qint64>());
            else
                params.push_back(v.get<double>());
        }
        exec(QStringLiteral("INSERT INTO job_payments (%1) VALUES (%2)").arg(columns.join(", "), marks.join(", ")),
             params);
    }
    SqlResult paymentRowOf(const QString& id) { return query("SELECT * FROM job_payments WHERE id = ?", {id}); }
    QString statusOf(const QString& id) { return paymentRowOf(id).value(0, u"status").toText(); }
    QString jobStatus(const QString& id) { return jobRow(id).value(0, u"status").toText(); }
    // The job's history entries of one type, as their details.
    std::vector<Json> historyOf(const QString& jobId, const QString& type) {
        std::vector<Json> out;
        const SqlResult h = history(jobId);
        for (int i = 0; i < h.rowCount(); ++i)
            if (h.value(i, u"type").toText() == type)
                out.push_back(Json::parse(h.value(i, u"details").toText().toStdString()));
        return out;
    }
    // The card-reader provider over this user's repository.
    std::shared_ptr<SumUpProvider> cardReader() { return std::make_shared<SumUpProvider>("aff-key", *payments); }
    PaymentCollection collection(std::shared_ptr<PaymentProvider> provider = nullptr) {
        return PaymentCollection(provider ? provider : cardReader(), *payments, *repo);
    }

    std::unique_ptr<QSettings> prefs;
    std::unique_ptr<PaymentRepo> payments;
    bool settingsOnline = false;
};

}  // namespace qw::paytest
