// The first-run setup from sign-up to the dashboard, over the in-process stand-in backend.
#include "settings/settings_fixture.h"

#include "app/app_modules.h"
#include "app/app_root.h"
#include "app/route_guard.h"
#include "core/translations.h"
#include "features/onboarding/setup_widgets.h"
#include "features/onboarding/setup_wizard_screen.h"
#include "settings/app_modules.h"
#include "support/literals.h"
#include "ui/app_button.h"
#include "ui/overlay_host.h"
#include "ui/theme_rebuilder.h"
#include "ui/theme_service.h"
#include "ui/toast.h"
#include "ui/toast_card.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QVariantAnimation>
#include <cstdlib>

using namespace qw;
using namespace qw::settings_testing;

namespace {

// Drives the setup wizard from sign-up to its exit against an in-process backend, checking after
// each stage what the wizard, the local cache, the device preferences and the backend row hold. A
// test calls freshSignUp() before open(), because the wizard works on the signed-in account's
// settings. Pages run from 0 to 10, and nextPage() walks them one at a time; next() on page 10
// completes the setup instead of turning a page. Leaving the wizard is seen through the go
// callback, which appends the target to went instead of navigating.
class SetupWizardFlowTest : public SettingsFixture {
protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        AppModules::resetInstance();
        ThemeService::resetInstance();
        window = std::make_unique<QWidget>();
        window->resize(700, 900);
        OverlayHost::install(window.get());
        window->show();
    }
    void TearDown() override {
        // clear() only forgets the pointer. The window goes next, while the services are still up,
        // so its widgets are gone before the singletons reset.
        wizard.clear();
        window.reset();
        ThemeService::resetInstance();
        AppModules::resetInstance();
        SettingsFixture::TearDown();
    }

    // A new account, the way sign-up leaves it: seeded settings and the setup owed.
    QString freshSignUp(const char* email) {
        const QString uid = startWithRow(email, std::nullopt);
        run(AppModules::instance().markSetupPendingOnSignUp());
        return uid;
    }
    // The program starts again: a new settings service over the same device and account.
    void restart() {
        wizard.clear();
        // The backend client is kept and the preferences are not touched, so answers that survive
        // must come from storage and not from the old service objects.
        SettingsService::resetInstance();
        configureService();
        AppModules::resetInstance();
        run(service().init(std::make_shared<UserSettingsApi>(client.get())));
    }
    void open(PaymentConnectionReader paymentConnection = {}) {
        SetupWizardScreen::Deps deps;
        deps.go = [this](const QString& location) { went << location; };
        deps.paymentConnection = std::move(paymentConnection);
        wizard = new SetupWizardScreen(deps, window.get());
        wizard->resize(window->size());
        wizard->show();
    }
    bool nextPage() {
        const int before = wizard->page();
        wizard->next();
        // Waits for the slide to end as well as for the page number, so the next lookup or tap
        // meets a settled page. On page 10 there is no following page, so tests call next() or
        // finish() there.
        return waitUntil([&] { return wizard->page() == before + 1 && !wizard->pageMoving(); });
    }
    // Taps the tile with this translated label on the current page.
    bool tap(const char* key) {
        for (SetupTile* t : wizard->findChildren<SetupTile*>()) {
            // Tiles from an earlier build can still be children of the wizard; the visibility
            // check keeps the key away from hidden ones.
            if (t->label() != translate(key) || !t->isVisible()) continue;
            QKeyEvent e(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
            // sendEvent delivers before it returns and needs no keyboard focus, so callers can
            // read the wizard's state straight away.
            QCoreApplication::sendEvent(t, &e);
            return true;
        }
        return false;
    }
    bool selected(const char* key) {
        for (SetupTile* t : wizard->findChildren<SetupTile*>())
            if (t->label() == translate(key) && t->isVisible()) return t->selected();
        return false;
    }
    // Searches only the current build, and gives null when the page has no such field.
    QLineEdit* field(const char* name) { return current()->findChild<QLineEdit*>(name); }
    // The page as built now (an earlier build may still wait for deletion).
    QWidget* current() { return wizard->frame()->child(); }
    Json backendSetup(const QString& uid) { return backendRow(*client, uid)->at("onboarding").at("setup"); }
    // The draft page in the local settings cache, which a restart reads first.
    int cachedDraftPage(const QString& uid) {
        // A result of 0 means either no readable draft or a draft on the first page, so only later
        // pages can be proved with it.
        const std::optional<Json> row = cacheRow(uid);
        if (!row || !row->contains("onboarding")) return 0;
        Json onboarding = row->at("onboarding");
        // The cached section may be an object or JSON text. Parsing with exceptions off turns
        // broken text into a discarded value, which the object check below rejects.
        if (onboarding.is_string()) onboarding = Json::parse(onboarding.get<std::string>(), nullptr, false);
        if (!onboarding.is_object()) return 0;
        return onboarding.value("setup", Json::object()).value("draft", Json::object()).value("page", 0);
    }
    // The inputs are gathered anew on each call, so the same path can give "/setup" while the
    // setup is owed and nullopt, meaning no redirect, once it is done.
    std::optional<QString> redirectOf(const char* path) { return routeRedirect(currentRedirectInputs(path, path)); }

    std::unique_ptr<QWidget> window;
    QPointer<SetupWizardScreen> wizard;
    QStringList went;
};

TEST_F(SetupWizardFlowTest, FromSignUpThroughARestartToTheDashboard) {
    const QString uid = freshSignUp("wizard@example.test");
    EXPECT_EQ(redirectOf("/dashboard"), QStringLiteral("/setup"));
    EXPECT_EQ(redirectOf("/setup"), std::nullopt);

    open();
    EXPECT_EQ(wizard->page(), 0);
    EXPECT_EQ(wizard->state().trade, "both");
    ASSERT_TRUE(nextPage() && nextPage() && nextPage());  // languages, currency, tax
    QLineEdit* rate = field("taxRateField");
    ASSERT_TRUE(rate);
    // Emptied first so that the typed text is not added to a prefilled rate.
    rate->clear();
    QTest::keyClicks(rate, "19,5 %");
    // The state keeps the text exactly as typed; the number 19.5 appears only in the stored tax
    // rates after finishing.
    EXPECT_EQ(wizard->state().taxRate, "19,5 %");
    // Four steps, from page 3 to page 7, where the trade is chosen.
    for (int p = 4; p <= 7; ++p) ASSERT_TRUE(nextPage()) << p;
    ASSERT_TRUE(tap("setup.trade_property"));
    ASSERT_TRUE(nextPage());
    ASSERT_TRUE(tap("setup.shop_van"));
    EXPECT_TRUE(current()->findChild<QWidget*>("vanNote"));
    ASSERT_TRUE(nextPage());  // the page change stores the draft
    // The restart may follow only when the draft for page 9 is in memory, on the backend and in
    // the cache; otherwise it could resume from an older page.
    ASSERT_TRUE(waitUntil([&] {
        return AppModules::instance().setupSection().value("draft", Json()).value("page", 0) == 9 &&
               backendSetup(uid).value("draft", Json()).value("page", 0) == 9 && cachedDraftPage(uid) == 9;
    }));

    // Quit and start again: the same page with the same answers.
    restart();
    open();
    ASSERT_TRUE(waitUntil([&] { return wizard->page() == 9; }));
    EXPECT_EQ(wizard->state().trade, "property");
    EXPECT_EQ(wizard->state().shop, "van");
    EXPECT_EQ(wizard->state().taxRate, "19,5 %");
    EXPECT_EQ(redirectOf("/clients"), QStringLiteral("/setup"));

    // A theme switch on a later page redraws it in the new colours on the same page.
    const int builds = wizard->frame()->builds();
    ThemeService::instance().setMode(ThemeMode::light);
    // Checked without waiting: the redraw must happen inside setMode(), and exactly once.
    EXPECT_EQ(wizard->frame()->builds(), builds + 1);
    EXPECT_EQ(wizard->page(), 9);
    EXPECT_EQ(wizard->state().shop, "van");
    ASSERT_TRUE(nextPage());
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
    // The first switch on page 10 controls the vault, and one key press turns it off.
    QCoreApplication::sendEvent(current()->findChild<SetupSwitch*>(), &space);
    EXPECT_FALSE(wizard->state().vault);

    // Finishing twice writes once and leaves once.
    auto* primary = current()->findChild<AppButton*>("setupPrimary");
    ASSERT_EQ(primary->label(), translate("setup.finish"));
    wizard->next();
    wizard->next();
    ASSERT_TRUE(waitUntil([&] { return !went.isEmpty(); }));
    // Gives a second departure, if one were queued, the chance to show up before the list is
    // compared.
    QCoreApplication::processEvents();
    EXPECT_EQ(went, QStringList{"/dashboard"});
    const Json setup = backendSetup(uid);
    EXPECT_EQ(setup.at("done"), true);
    EXPECT_TRUE(setup.at("draft").is_null());
    // These flags follow from the answers "property" and "van" plus the vault switch. With
    // untouched answers, as in the offline test, pos ends up true.
    EXPECT_EQ(setup.at("modules"),
              j(R"({"vehicles":false,"properties":true,"pos":false,"tv":false,"inbound":true,"vault":false})"));
    // "19,5 %" is read with a decimal comma and placed ahead of the other rates.
    EXPECT_EQ(backendRow(*client, uid)->at("tax_rates"), j("[19.5,0,5,10,20]"));
    EXPECT_FALSE(AppModules::instance().setupPending());
    EXPECT_FALSE(prefs->contains("setup_pending"));
    EXPECT_EQ(redirectOf("/clients"), std::nullopt);

    // The sidebar offers only the switched-on modules.
    QStringList routes;
    for (const MenuItem& item : visibleMenuItems()) routes << item.route;
    for (const char* off : {"/vehicles", "/pos", "/tv-management", "/vault"}) EXPECT_FALSE(routes.contains(off)) << off;
    for (const char* on : {"/properties", "/inbound", "/clients"}) EXPECT_TRUE(routes.contains(on)) << on;
}

TEST_F(SetupWizardFlowTest, FinishingOfflineReachesTheBackendAfterReconnecting) {
    const QString uid = freshSignUp("offline-wizard@example.test");
    open();
    // Cut off only after sign-up and opening, so the account exists on the backend but none of the
    // page changes can reach it.
    online = false;
    for (int p = 1; p <= 10; ++p) ASSERT_TRUE(nextPage()) << p;
    wizard->next();
    ASSERT_TRUE(waitUntil([&] { return !went.isEmpty(); }));
    EXPECT_TRUE(AppModules::instance().isSetupDone());
    // Done on the device but not yet on the backend; value() also accepts a section that has no
    // "done" key.
    EXPECT_FALSE(backendSetup(uid).value("done", false));
    online = true;
    // The refresh has to send the finished setup up rather than let the backend's older row
    // replace it.
    run(service().refreshSettingsFromRemote());
    const Json setup = backendSetup(uid);
    EXPECT_EQ(setup.at("done"), true);
    EXPECT_EQ(setup.at("modules").at("pos"), true);
}

// A page change slides the pages as one strip: the next page comes in beside the one leaving,
// forward from the right and back from the left.
TEST_F(SetupWizardFlowTest, PageChangeSlidesBothPages) {
    freshSignUp("slide-wizard@example.test");
    open();
    struct Case {
        bool forward;
        int from;
        // Each case starts on the page where the one before it ended: 0 to 1, 1 to 2, then back to
        // 1.
        int to;
    } cases[] = {{true, 0, 1}, {true, 1, 2}, {false, 2, 1}};
    for (const Case& c : cases) {
        ASSERT_EQ(wizard->page(), c.from);
        QWidget* leaving = current()->findChild<QWidget*>(QStringLiteral("setupPage%1").arg(c.from));
        ASSERT_TRUE(leaving);
        // Position and width are taken before the move, as the slide shifts this very widget.
        const QPoint start = leaving->pos();
        const int width = leaving->width();
        c.forward ? wizard->next() : wizard->back();
        ASSERT_TRUE(wizard->pageMoving());
        // Pausing first keeps the clock from moving on, so the positions below belong to exactly
        // half the duration.
        wizard->pager()->pause();
        wizard->pager()->setCurrentTime(wizard->pager()->duration() / 2);
        auto* incoming = current()->findChild<QWidget*>("setupIncoming");
        ASSERT_TRUE(incoming) << c.from;
        const int shift = leaving->x() - start.x();
        // Halfway through the ease-out curve the page has gone more than half its width.
        EXPECT_GT(std::abs(shift), width / 2) << c.from;
        EXPECT_EQ(shift < 0, c.forward) << c.from;
        // For example, at width 600 and a shift of -400 going forward, the incoming page stands
        // 200 right of the start; going back with +400 it stands 200 left of it.
        EXPECT_EQ(incoming->x(), leaving->x() + (c.forward ? width : -width)) << c.from;
        EXPECT_EQ(incoming->y(), start.y());
        wizard->pager()->resume();
        ASSERT_TRUE(waitUntil([&] { return wizard->page() == c.to && !wizard->pageMoving(); })) << c.from;
        EXPECT_FALSE(current()->findChild<QWidget*>("setupIncoming"));
    }
}

// A connected card account fixes the currency: the picker shows the lock instead of opening
// the list, and finishing leaves the stored currency alone.
TEST_F(SetupWizardFlowTest, AConnectedAccountLocksTheCurrency) {
    const QString uid = freshSignUp("locked-wizard@example.test");
    const QString stored = service().currencyCode();
    // Always differs from the stored currency: a stored GBP gives JPY, anything else gives GBP.
    // Otherwise the last currency check could not tell the two apart.
    const QString locked = stored == "GBP" ? QStringLiteral("JPY") : QStringLiteral("GBP");
    open([locked]() -> QCoro::Task<std::optional<PaymentConnectionInfo>> {
        // The account reports its currency in lower case, while the wizard's state is expected to
        // hold it in upper case.
        co_return PaymentConnectionInfo{"connected", locked.toLower()};
    });
    // The reader is a coroutine, so the lock may arrive after the wizard is shown; it must be
    // there before the currency page is inspected.
    ASSERT_TRUE(waitUntil([&] { return wizard->state().lockedCurrency == locked; }));
    EXPECT_EQ(wizard->state().currency, locked);
    ASSERT_TRUE(nextPage() && nextPage());
    auto* picker = current()->findChild<SetupTile*>("currencyPicker");
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->mark(), SetupTile::Mark::Lock);
    for (int p = 3; p <= 10; ++p) ASSERT_TRUE(nextPage()) << p;
    wizard->next();
    ASSERT_TRUE(waitUntil([&] { return !went.isEmpty(); }));
    EXPECT_EQ(service().currencyCode(), stored);
    EXPECT_EQ(backendSetup(uid).at("done"), true);
}

// A failure of the completion keeps the wizard open with an error, and the setup stays owed.
TEST_F(SetupWizardFlowTest, AFailedCompletionKeepsTheWizardOpen) {
    freshSignUp("failing-wizard@example.test");
    open();
    for (int p = 1; p <= 3; ++p) ASSERT_TRUE(nextPage());
    QTest::keyClicks(field("taxRateField"), "7");
    for (int p = 4; p <= 10; ++p) ASSERT_TRUE(nextPage());
    // Set up only after the last page is reached, so the page changes before it are not affected.
    // Unlike being offline, which still counts as finished on the device, a refusal with status
    // 500 must leave the setup undone.
    dev::Fault f;
    f.method = "PATCH";
    f.pathContains = "user_settings";
    f.status = 500;
    f.times = -1;
    server->injectFault(f);
    // Runs the completion itself to its end. With next() there would be no event to wait for,
    // since a failure leaves went empty.
    run(wizard->finish());
    server->clearFaults();
    EXPECT_TRUE(went.isEmpty());
    // The wizard must be usable again after the failure, so that finishing can be retried.
    EXPECT_FALSE(wizard->state().busy);
    EXPECT_TRUE(current()->findChild<AppButton*>("setupPrimary")->isActive());
    EXPECT_TRUE(AppModules::instance().setupPending());
    // The flag also has to stay in the device preferences, not just in memory.
    EXPECT_TRUE(prefs->value("setup_pending").toBool());
    EXPECT_FALSE(AppModules::instance().isSetupDone());
    // One failure is logged exactly once.
    EXPECT_EQ(logs.filter("[Setup] kaydedilemedi: ").size(), 1);
    ToastCard* toast = currentToastEntry();
    ASSERT_TRUE(toast);
    EXPECT_EQ(toast->kind(), ToastType::error);
    EXPECT_EQ(toast->message(), translate("errors.setting_save_failed"));
}

}  // namespace
