// What the sidebar follows while it is shown: the user's name from the
// settings, and the menu from the module switches.
#include "app/app_sidebar.h"
#include "app/main_layout.h"
#include "core/timer.h"
#include "platform/auto_update_service.h"
#include "settings/settings_cache_store.h"
#include "settings/settings_service.h"
#include "support/wait_until.h"

#include <QLabel>
#include <QScopeGuard>
#include <gtest/gtest.h>

namespace qw {
namespace {

// A settings cache that holds the test's row and tells the service's watch of it.
class PushedRows : public SettingsCacheStore {
public:
    QCoro::Task<std::optional<SettingsCacheRow>> rowForUser(QString) override { co_return last; }
    QCoro::Task<void> upsert(SettingsCacheRow) override { co_return; }
    std::unique_ptr<Watch> watchRowForUser(QString, RowHandler onRow, ErrorHandler) override {
        watch = std::move(onRow);
        return std::make_unique<Watch>();
    }
    void push(const SettingsCacheRow& row) {
        last = row;
        watch(row);
    }
    RowHandler watch;
    std::optional<SettingsCacheRow> last;
};

class SidebarHooksTest : public ::testing::Test {
protected:
    void SetUp() override {
        SettingsService::resetInstance();
        SettingsService::Deps d;
        d.cache = rows;
        d.userId = [] { return std::optional<QString>(QStringLiteral("u1")); };
        SettingsService::instance().configure(d);
        SettingsService::instance().startWatch();
        ASSERT_TRUE(rows->watch);
    }
    void TearDown() override { SettingsService::resetInstance(); }

    // A settings row with this name and the modules switched off.
    static Json row(const char* name, const QStringList& off) {
        Json modules = Json::object();
        for (const QString& m : off) modules[m.toStdString()] = false;
        const Json onboarding{{"setup", {{"done", true}, {"modules", modules}}}};
        return Json{{"user_id", "u1"}, {"full_name", name}, {"onboarding", onboarding.dump()}};
    }
    static QStringList routes(const SidebarPanel& bar) {
        QStringList out;
        for (const MenuItem& item : bar.items()) out << item.route;
        return out;
    }

    std::shared_ptr<PushedRows> rows = std::make_shared<PushedRows>();
};

TEST_F(SidebarHooksTest, NameAndMenuFollowTheSettings) {
    rows->push(row("Ann Carter", {}));
    MainLayout layout(new QLabel("screen"), "/jobs", nullptr);
    ASSERT_NE(layout.sidebar(), nullptr);
    EXPECT_TRUE(test::waitUntil([&] { return layout.sidebar()->footer()->shownName() == "Ann Carter"; }));
    EXPECT_TRUE(routes(*layout.sidebar()).contains("/vault"));

    rows->push(row("Ann Carter-Reid", {}));
    EXPECT_TRUE(test::waitUntil([&] { return layout.sidebar()->footer()->shownName() == "Ann Carter-Reid"; }));

    rows->push(row("Ann Carter-Reid", {"vault"}));
    ASSERT_TRUE(test::waitUntil([&] { return !routes(*layout.sidebar()).contains("/vault"); }));
    EXPECT_TRUE(routes(*layout.sidebar()).contains("/jobs"));
}

// Updates are looked for once someone works in the shell: the first shell schedules the
// check 45 s later, and a shell built again (after the next sign-in) adds none.
TEST_F(SidebarHooksTest, TheShellSchedulesTheOneUpdateCheck) {
    ManualTimerSource timers;
    AutoUpdateService::Deps deps;
    deps.timers = &timers;
    deps.appImagePath = [] { return QString(); };
    AutoUpdateService updates(deps);
    AutoUpdateService::setInstance(&updates);
    const auto restore = qScopeGuard([] { AutoUpdateService::setInstance(nullptr); });
    ASSERT_FALSE(updates.scheduled());
    {
        MainLayout layout(new QLabel("screen"), "/jobs", nullptr);
        EXPECT_TRUE(updates.scheduled());
        EXPECT_EQ(timers.activeCount(std::chrono::seconds(45)), 1);
    }
    MainLayout again(new QLabel("screen"), "/dashboard", nullptr);
    EXPECT_EQ(timers.starts(), 1);
    EXPECT_EQ(timers.activeCount(std::chrono::seconds(45)), 1);
}

}  // namespace
}  // namespace qw
