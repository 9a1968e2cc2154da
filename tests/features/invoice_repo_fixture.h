/*
 * Gives each repository test a signed-in user's document store with known company details. SetUp
 * builds on the base fixture's database, client and engine, then configures the settings service,
 * saves the company and creates the repository; TearDown releases them again. Tests make a
 * document as JSON with values, store it through create, and check the result with stored,
 * snapshotOf and queuedOn. The settings service is one shared instance, so it is reset before and
 * after each test to keep settings from leaking.
 */
#pragma once
// Documents over the in-process stand-in: the document repository on the
// fixture's database, engine and stand-in, with the settings service reading
// this user's settings from a device preference file of its own.
#include "backend/supabase_call.h"
#include "features/invoices/invoice_repo.h"
#include "settings/settings_cache_store.h"
#include "settings/settings_service.h"
#include "settings/user_settings_api.h"
#include "sync/sync_fixture.h"

#include <QSettings>
#include <QUuid>

namespace qw {

inline QString newDocumentTestId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// The repository over the fixture's database, engine and stand-in, with the
// settings service reading this user's settings.
class InvoiceRepoFixture : public synctest::SyncFixture {
protected:
    // The base SetUp has to run first, because the preference file, the cache store and the user
    // lookup below use its directory, database and client.
    void SetUp() override {
        SyncFixture::SetUp();
        prefs = std::make_unique<QSettings>(dir.path() + "/prefs.ini", QSettings::IniFormat);
        SettingsService::resetInstance();
        SettingsService::Deps d;
        d.cache = std::make_shared<SqlSettingsCacheStore>(*db);
        // Looks the user up when called instead of keeping an id, so it follows a sign-out made
        // during a test.
        d.userId = [this] { return currentUserIdOf(client.get()); };
        d.isOnline = [] { return false; };  // settings changes stay on this device
        d.enqueue = [](QueuedOperation) -> QCoro::Task<void> { co_return; };
        d.deviceLanguage = [] { return QStringLiteral("en"); };
        d.preferences = [this] { return prefs.get(); };
        SettingsService::instance().configure(d);
        synctest::await(SettingsService::instance().init(std::make_shared<UserSettingsApi>(client.get())));
        InvoiceSettings s;
        s.companyName = "Hartley Locks";
        s.address = "1 High St";
        s.postalCode = "LS1 4AB";
        s.city = "Leeds";
        s.country = "UK";
        s.email = "shop@hartley.test";
        s.phone = "0113 496 0000";
        s.taxIdNumber = "GB123";
        // Saved before the repository exists, so the first document already finds a company. The
        // address parts are later expected joined as "1 High St, LS1 4AB Leeds, UK".
        useSettings(s);
        repo = std::make_unique<InvoiceRepo>(repoDeps());
        repo->setSyncEngine(&engine());
        // The first callable does nothing. The second records key and client name, such as
        // "invoice_overdue:INV-1|Ann Lee", in place of showing a notification.
        repo->setOverdueNotifier({[]() -> QCoro::Task<void> { co_return; },
                                  [this](NotificationType, QString key, NotificationArgs args) -> QCoro::Task<void> {
                                      notified << key + QLatin1Char('|') + args.value("clientName");
                                      co_return;
                                  }});
    }
    void TearDown() override {
        // The repository was given plain pointers to the client and the database, so it goes
        // before the base fixture takes those down.
        repo.reset();
        SyncFixture::TearDown();
        SettingsService::resetInstance();
    }

    // Also used for the other repositories in the tests. The pointers are not owned, so nothing
    // built from them may outlive the fixture. Translation returns the key itself, which lets
    // tests compare keys instead of wording.
    FeatureRepo::Deps repoDeps() {
        FeatureRepo::Deps d;
        d.client = client.get();
        d.database = db.get();
        d.settings = &SettingsService::instance();
        d.translate = [](const QString& k) { return k; };
        return d;
    }
    void useSettings(const InvoiceSettings& s) { synctest::await(SettingsService::instance().saveInvoiceSettings(s)); }

    Json values(const QString& number, const QString& status = QStringLiteral("draft"),
                const QString& kind = QStringLiteral("invoice")) {
        Json v = Json::object();
        v["invoice_no"] = number.toStdString();
        v["status"] = status.toStdString();
        v["document_type"] = kind.toStdString();
        v["client_name"] = "Ann Lee";
        v["invoice_date"] = "2026-03-14T09:00:00.000Z";
        v["due_date"] = "2026-03-28T09:00:00.000Z";
        v["total"] = 120.0;
        v["line_items"] = Json::array();
        return v;
    }
    QString create(Json v) { return synctest::await(repo->createInvoice(std::move(v))); }
    // Reads the row without filtering, so deleted documents are found too. An id with no row makes
    // at(0) throw.
    InvoicesTableData stored(const QString& id) {
        return InvoicesTable::mapAll(query("SELECT * FROM invoices WHERE id = ?", {id})).at(0);
    }
    // A document without a snapshot reads as an empty object, so lookups with a default still
    // work.
    Json snapshotOf(const QString& id) { return Json::parse(stored(id).documentSnapshot.value_or("{}").toStdString()); }
    std::vector<SyncQueueTableData> queuedOn(const QString& table) {
        std::vector<SyncQueueTableData> out;
        for (const SyncQueueTableData& op : queue())
            if (op.tableName_ == table) out.push_back(op);
        return out;
    }

    std::unique_ptr<QSettings> prefs;
    std::unique_ptr<InvoiceRepo> repo;
    QStringList notified;
};

}  // namespace qw
