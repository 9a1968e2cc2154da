// A change of the user's language setting reaches every text the open window shows, without a
// restart: the sidebar and the dashboard read German once the setting says "de", and Arabic
// mirrors the window.
#include "app_end_to_end_fixture.h"
#include "features/dashboard/dashboard_screen.h"
#include "ui/display/app_text.h"

#include <QAbstractButton>
#include <QGuiApplication>

namespace qw {
namespace {

using synctest::waitUntil;

class LanguageSwitchEndToEndTest : public test::AppEndToEndTest {
protected:
    void TearDown() override {
        Translations::instance().setLanguage(QStringLiteral("en"));
        AppEndToEndTest::TearDown();
    }

    // Every text a visible label, painted text, button or accessible control of the window shows.
    QSet<QString> visibleTexts() const {
        QSet<QString> out;
        for (QWidget* w : root->findChildren<QWidget*>()) {
            if (!w->isVisible()) continue;
            if (auto* label = qobject_cast<QLabel*>(w)) out << label->text();
            if (auto* text = qobject_cast<AppText*>(w)) out << text->text();
            if (auto* button = qobject_cast<QAbstractButton*>(w)) out << button->text();
            out << w->accessibleName();
        }
        out.remove(QString());
        return out;
    }

    // The texts of these keys that the open window shows in English and German differently.
    static QStringList keysShown() {
        return {QStringLiteral("menu.inventory"),
                QStringLiteral("menu.clients"),
                QStringLiteral("menu.invoices"),
                QStringLiteral("dashboard.job_performance"),
                QStringLiteral("dashboard.revenue_breakdown"),
                QStringLiteral("dashboard.recent_jobs")};
    }
};

TEST_F(LanguageSwitchEndToEndTest, TheLanguageSettingSwitchesTheOpenWindowsTexts) {
    finishSetupAndDeclineTours();
    root->navigator()->go("/dashboard");
    auto* dashboard = waitShown<DashboardScreen>();
    ASSERT_NE(dashboard, nullptr);
    ASSERT_TRUE(waitUntil([&] { return dashboard->data().has_value(); }, kWaitMs));

    QMap<QString, QString> english;
    for (const QString& key : keysShown()) english[key] = translate(key);
    ASSERT_TRUE(waitUntil(
        [&] {
            const QSet<QString> texts = visibleTexts();
            return std::all_of(english.cbegin(), english.cend(), [&](const QString& t) { return texts.contains(t); });
        },
        kWaitMs))
        << "the English window shows every text the test follows";

    // The settings screen's language sheet writes the setting; the root applies it.
    ASSERT_TRUE(test::await(SettingsService::instance().setLanguage(QStringLiteral("de"))));
    ASSERT_TRUE(waitUntil([] { return currentLanguage() == QStringLiteral("de"); }, kWaitMs));
    QMap<QString, QString> german;
    for (const QString& key : keysShown()) {
        german[key] = translate(key);
        ASSERT_NE(german[key], english[key]) << key.toStdString();
    }
    EXPECT_TRUE(waitUntil(
        [&] {
            const QSet<QString> texts = visibleTexts();
            for (const QString& key : keysShown())
                if (!texts.contains(german[key]) || texts.contains(english[key])) return false;
            return true;
        },
        kWaitMs));
    for (const QString& key : keysShown()) {
        EXPECT_TRUE(visibleTexts().contains(german[key])) << key.toStdString() << " in German";
        EXPECT_FALSE(visibleTexts().contains(english[key])) << key.toStdString() << " still in English";
    }
    EXPECT_EQ(root->layoutDirection(), Qt::LeftToRight);

    ASSERT_TRUE(test::await(SettingsService::instance().setLanguage(QStringLiteral("ar"))));
    ASSERT_TRUE(waitUntil([] { return currentLanguage() == QStringLiteral("ar"); }, kWaitMs));
    EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(root->layoutDirection(), Qt::RightToLeft);
    EXPECT_TRUE(
        waitUntil([&] { return visibleTexts().contains(translate(QStringLiteral("menu.inventory"))); }, kWaitMs));
}

}  // namespace
}  // namespace qw
