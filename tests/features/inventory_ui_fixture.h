#pragma once
// The stock item screens offscreen over the real tables and the in-process stand-in: a window
// with its overlay layer, the animation clock moved by hand, the settings and device
// preferences of this test, and the inventory repository of this database and client.
#include "backend/supabase_call.h"
#include "core/translations.h"
#include "features/inventory/inventory_repo.h"
#include "features/todos/todo_repo.h"
#include "platform/printing/printer_service.h"
#include "settings/settings_cache_store.h"
#include "settings/settings_service.h"
#include "settings/user_settings_api.h"
#include "support/qt_print.h"
#include "support/toast_probe.h"
#include "sync/sync_fixture.h"
#include "ui/bottom_sheet.h"
#include "ui/theme_service.h"
#include "ui/toast.h"
#include "ui/toast_card.h"
#include "ui/ui_test_support.h"

#include <QSettings>
#include <QVBoxLayout>

namespace qw::test {

inline QString en(const char* key) { return translate(QString::fromLatin1(key)); }

class InventoryUiTest : public synctest::SyncFixture {
protected:
    void SetUp() override {
        SyncFixture::SetUp();
        prefs = std::make_unique<QSettings>(dir.path() + "/prefs.ini", QSettings::IniFormat);
        SettingsService::resetInstance();
        SettingsService::Deps d;
        d.cache = std::make_shared<SqlSettingsCacheStore>(*db);
        d.userId = [this] { return currentUserIdOf(client.get()); };
        d.isOnline = [] { return false; };  // settings changes stay on this device
        d.enqueue = [](QueuedOperation) -> QCoro::Task<void> { co_return; };
        d.deviceLanguage = [] { return QStringLiteral("en"); };
        d.preferences = [this] { return prefs.get(); };
        SettingsService::instance().configure(d);
        await(SettingsService::instance().init(std::make_shared<UserSettingsApi>(client.get())));
        PrinterService::Deps pd;
        pd.preferences = [this] { return prefs.get(); };
        PrinterService::instance().configure(pd);
        engine().hooks().notifyLowStock = [](QString, qint64) -> QCoro::Task<void> { co_return; };

        ThemeService::resetInstance();
        clock = std::make_unique<AnimClock>();
        window = std::make_unique<QWidget>();
        window->resize(1300, 1000);
        layout = new QVBoxLayout(window.get());
        OverlayHost::setRoot(OverlayHost::install(window.get()));
        window->show();
    }
    void TearDown() override {
        dismissToast();
        window.reset();
        AnimClock::flushDeletes();
        clock.reset();
        SyncFixture::TearDown();
        PrinterService::resetInstance();
        SettingsService::resetInstance();
    }
    FeatureRepo::Deps repoDeps() {
        FeatureRepo::Deps d;
        d.client = client.get();
        d.database = db.get();
        return d;
    }
    InventoryRepo repo() {
        InventoryRepo r(repoDeps());
        r.setSyncEngine(&engine());
        return r;
    }
    TodoRepo todos() { return TodoRepo(repoDeps()); }

    // An item written through the repository (on the backend when online), with these columns
    // over a plain "Euro cylinder" with 10 units.
    QString addItem(Json columns = Json::object()) {
        Json row = {
            {"name", "Euro cylinder"}, {"quantity", 10}, {"critical_quantity", 5}, {"price", 0.0}, {"cost_price", 0.0}};
        for (auto it = columns.begin(); it != columns.end(); ++it) row[it.key()] = it.value();
        if (row["name"].is_string())
            row["search_name"] = searchNameOf(QString::fromStdString(row["name"].get<std::string>())).toStdString();
        return await(repo().insertItem(row));
    }
    std::optional<InventoryItem> stored(const QString& id) { return await(repo().getItemById(id)); }
    QStringList historyTypes(const QString& id) {
        QStringList out;
        const SqlResult r =
            query("SELECT type FROM inventory_history WHERE item_id = ? ORDER BY created_at, rowid", {id});
        for (int i = 0; i < r.rowCount(); ++i) out << r.at(i, 0).toText();
        return out;
    }

    // Events and animation frames for `frames` frames.
    void settle(int frames = 4) {
        for (int i = 0; i < frames; ++i) {
            synctest::pumpEvents(2);
            clock->advance(16);
        }
    }
    BottomSheet* sheet() { return topSheet(window.get()); }
    // Presses a sheet's main button and lets it close.
    void confirmSheet() {
        QWidget* primary = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            BottomSheet* s = sheet();
            return s && (primary = s->findChild<QWidget*>(QStringLiteral("primaryAction"))) != nullptr;
        }));
        mouseClick(primary);
        clock->advance(400);
        settle();
    }

    std::unique_ptr<QSettings> prefs;
    std::unique_ptr<AnimClock> clock;
    std::unique_ptr<QWidget> window;
    QVBoxLayout* layout = nullptr;
};

}  // namespace qw::test
