/*
 * Gives each tour test a shown window, a signed-in user and a tour service whose navigation is
 * recorded instead of carried out. A test calls startWith first, which resets the services and
 * stores the given onboarding object, then starts a tour on the screen widget and drives its
 * sheets by key or button. What the tours did can be read from three places: the recorded
 * locations and opened pages, the service's progress, and the row the backend holds. Tours run
 * asynchronously, so a wait normally comes between an action and its check.
 */
#pragma once
#include <QPushButton>
// The tour service over the settings service, the in-process stand-in backend and a
// signed-in user, with a shown window whose overlay layer holds the tour sheets.
#include "settings/settings_fixture.h"

#include "core/translations.h"
#include "features/onboarding/tour_service.h"
#include "settings/app_modules.h"
#include "support/literals.h"
#include "ui/app_button.h"
#include "ui/bottom_sheet.h"
#include "ui/display/app_text.h"
#include "ui/overlay_host.h"

#include <QCoroTask>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>

namespace qw::onboarding_testing {

using settings_testing::SettingsFixture;

class OnboardingFixture : public SettingsFixture {
protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        AppModules::resetInstance();
        configureTours();
        window = std::make_unique<QWidget>();
        window->resize(800, 900);
        // Sheets are looked up through this window, so the overlay layer goes in before a test can
        // start a tour.
        OverlayHost::install(window.get());
        window->show();
        screen = new QWidget(window.get());
        screen->resize(800, 900);
        screen->show();
    }
    void configureTours() {
        TourService::resetInstance();
        TourService::Deps deps;
        deps.go = [this](const QString& location) { locations << location; };
        // Builds the page, notes its object name and lets it go when the coroutine ends, so an
        // opened page counts as closed at once. A builder that returns null is noted as an empty
        // name.
        deps.openPage = [this](std::function<QWidget*()> build) -> QCoro::Task<void> {
            std::unique_ptr<QWidget> page(build());
            opened << (page ? page->objectName() : QString());
            co_return;
        };
        TourService::instance().configure(deps);
    }
    void TearDown() override {
        // Pending writes finish first, while window and services still exist. The window goes
        // next, so its widgets are gone before the services are reset.
        quiesce();
        window.reset();
        TourService::resetInstance();
        AppModules::resetInstance();
        SettingsFixture::TearDown();
    }

    // A signed-in user whose settings row holds this onboarding object.
    QString startWith(const char* onboardingJson) {
        // Each case of a table starts from a fresh service and a new account, once the
        // writes the last one started have landed.
        quiesce();
        SettingsService::resetInstance();
        configureService();
        AppModules::resetInstance();
        configureTours();
        Json row = Json::object();
        row["onboarding"] = j(onboardingJson);
        return startWithRow(QStringLiteral("tours%1@example.test").arg(++users_), row);
    }

    TourService& tours() { return TourService::instance(); }
    TourProgress progress(const char* id) { return tours().progressOf(QString::fromLatin1(id)); }
    Json onboarding() { return service().onboardingState(); }
    // Reads the stored row directly, unlike onboarding(), which asks the service. Use it to prove
    // that a change was really written; it needs a signed-in user.
    Json backendOnboarding() {
        return backendRow(*client, currentUserIdOf(client.get()).value()).value().at("onboarding");
    }

    BottomSheet* sheet() { return topSheet(window.get()); }
    bool waitSheet() {
        return settings_testing::waitUntil([this] { return sheet() && !sheet()->isClosing(); });
    }
    QString sheetText() {
        // Labels come first and AppText widgets after them, whatever their place on the sheet, so
        // search this text with contains and do not rely on its order.
        QStringList texts;
        if (BottomSheet* s = sheet()) {
            for (auto* label : s->findChildren<QLabel*>()) texts << label->text();
            for (auto* text : s->findChildren<AppText*>()) texts << text->text();
        }
        return texts.join('\n');
    }
    // Presses the sheet's button with this (translated) label.
    bool press(const QString& label) {
        BottomSheet* s = sheet();
        if (!s) return false;
        for (AppButton* b : s->findChildren<AppButton*>()) {
            if (b->label() != label) continue;
            // A space key press works the button as the keyboard would, without needing its
            // position. False means that no sheet is open or that no button has this label.
            QKeyEvent e(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
            QCoreApplication::sendEvent(b, &e);
            return true;
        }
        // The quiet text buttons of the sheets.
        for (QPushButton* b : s->findChildren<QPushButton*>()) {
            if (b->text() != label) continue;
            b->click();
            return true;
        }
        return false;
    }
    bool pressKey(const char* key) { return press(translate(QString::fromLatin1(key))); }
    static void click(QWidget* w, QPointF at) {
        QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(w, &press);
        // On release the last button state is NoButton, because the left button is no longer held
        // at that moment.
        QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(w, &release);
    }
    // Needs an open sheet, as the event goes straight to it; wait with waitSheet first.
    void escape() {
        QKeyEvent e(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(sheet(), &e);
    }
    template <typename T> bool waitDone(const std::shared_ptr<T>& flag) {
        return settings_testing::waitUntil([&] { return *flag; });
    }

    std::unique_ptr<QWidget> window;
    // A child of the window, which owns it; the guarded pointer turns null when the window is
    // destroyed.
    QPointer<QWidget> screen;
    QStringList locations;
    QStringList opened;

private:
    // Counts up with each startWith, so several calls in one test sign in different accounts.
    int users_ = 0;
};

// Runs a task in the background; the flag turns true when it ends (also by a failure).
inline std::shared_ptr<bool> started(QCoro::Task<void>&& task) {
    // Shared between the caller and the running task, so the flag outlives whichever of them ends
    // first.
    auto done = std::make_shared<bool>(false);
    // Task and flag are passed as parameters because a coroutine keeps its parameters in its own
    // frame. Captures would live in the lambda, which is gone once this function returns, while
    // the task may still be waiting.
    auto wrap = [](QCoro::Task<void> t, std::shared_ptr<bool> d) -> QCoro::Task<void> {
        try {
            co_await std::move(t);
        } catch (...) {}
        *d = true;
    };
    auto running = wrap(std::move(task), done);
    Q_UNUSED(running);
    return done;
}

}  // namespace qw::onboarding_testing
