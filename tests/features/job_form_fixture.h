/*
 * Puts job forms in one window and scripts what surrounds them, so a test can drive a form from
 * opening to closing and then read what it asked for. SetUp builds the window and overlay host;
 * open() ties the form's dependencies to the fixture's fields. A test fills answers, passes the
 * form's coroutines to run(), and reads picksAsked, unlockQuestions, closes and closedWith. A form
 * belongs to the window unless the test deletes it first.
 */
#pragma once
// The job form offscreen over the real jobs table and the in-process stand-in, its record
// pages answered by the test, its toasts readable and its animations on a driven clock.
#include "core/translations.h"
#include "features/jobs/add_job_screen.h"
#include "features/jobs/job_form_save.h"
#include "features/jobs/job_unit_field.h"
#include "features/onboarding/tour_runner.h"
#include "job_repo_fixture.h"
#include "support/wait_until.h"
#include "ui/app_switch.h"
#include "ui/date_choices.h"
#include "ui/display/app_text.h"
#include "ui/form_text_field.h"
#include "ui/inputs/suggestion_text_field.h"
#include "ui/motion.h"
#include "ui/overlay_host.h"
#include "ui/tappable_surface.h"
#include "ui/theme_service.h"
#include "ui/toast.h"
#include "ui/toast_card.h"
#include "ui/ui_test_support.h"

#include <QLineEdit>
#include <QVBoxLayout>

namespace qw::jobtest {

inline QVariantMap mapOf(std::initializer_list<std::pair<const char*, QVariant>> entries) {
    QVariantMap m;
    for (const auto& [key, value] : entries) m[QString::fromLatin1(key)] = value;
    return m;
}

class JobFormTest : public JobRepoTest {
public:
    void SetUp() override {
        JobRepoTest::SetUp();
        ThemeService::resetInstance();
        Motion::setReducedSource([] { return true; });
        clock = std::make_unique<test::AnimClock>();
        window = std::make_unique<QWidget>();
        window->resize(1200, 900);
        new QVBoxLayout(window.get());
        OverlayHost::setRoot(OverlayHost::install(window.get()));
        window->show();
    }
    // The window goes first and takes along any form still in it, so the clock and the repository
    // are there while forms are destroyed. Pending deletes are flushed before the clock goes.
    void TearDown() override {
        window.reset();
        test::AnimClock::flushDeletes();
        clock.reset();
        Motion::setReducedSource({});
        JobRepoTest::TearDown();
    }

    // A memory passed in must outlive the form, which writes to it on destruction. With an id, the
    // call returns once the stored job has loaded.
    AddJobScreenState* open(std::optional<QString> id = std::nullopt, QuickFormMemory* memory = nullptr,
                            JobFormPresets presets = {}) {
        JobFormDeps deps;
        deps.repo = *repo;
        deps.memory = memory;
        deps.moduleOn = [](const QString&) { return true; };
        deps.pick = [this](JobPick kind, QWidget*,
                           std::optional<QString> clientId) -> QCoro::Task<std::optional<QVariantMap>> {
            // Recorded as kind:client, so a client pick reads 0:- and a vehicle pick for c1 reads
            // 1:c1. A kind without an answer returns nullopt, like a page closed with no choice.
            picksAsked << QString::number(int(kind)) + QLatin1Char(':') + clientId.value_or(QStringLiteral("-"));
            co_return answers.value(kind);
        };
        deps.actions.confirm = [this](QWidget*, QString, QString, QString) -> QCoro::Task<bool> {
            ++unlockQuestions;
            co_return unlockAnswer;
        };
        deps.actions.toast = [](QWidget*, bool, QString) {};
        deps.tour = tourDeps;
        deps.close = [this](std::optional<QVariantMap> result) {
            ++closes;
            closedWith = result;
        };
        auto* form = new AddJobScreenState(id, deps, nullptr, std::move(presets));
        window->layout()->addWidget(form);
        form->show();
        settle();
        if (id) {
            EXPECT_TRUE(test::waitUntil([&] { return form->loaded() && form->titleField() && !form->busy(); }));
        }
        settle();
        return form;
    }
    // Moves the clock by 4 × 16 = 64 ms in all, so with reduced motion off a 200 ms animation is
    // still under way afterwards.
    void settle() {
        for (int i = 0; i < 4; ++i) {
            synctest::pumpEvents(2);
            clock->advance(16);
        }
    }
    template <class T> void run(QCoro::Task<T> task) {
        await(std::move(task));
        settle();
    }
    std::optional<QString> toast() const {
        if (ToastCard* t = currentToastEntry()) return t->message();
        return std::nullopt;
    }
    void dismissToasts() { dismissToast(); }
    // A new form with a client and a vehicle picked, a title and an amount typed.
    AddJobScreenState* readyNewForm() {
        AddJobScreenState* form = open();
        answers[JobPick::client] = mapOf({{"id", "c1"}, {"name", "Ann Smith"}});
        answers[JobPick::vehicle] = mapOf({{"id", "v1"}, {"info", "Golf (B-AB 123)"}});
        // The client comes first: without one, selectVehicle() only shows a toast and asks for no
        // page.
        run(form->selectClient());
        run(form->selectVehicle());
        form->titleField()->setText(QStringLiteral("Spare key"));
        form->manualCostField()->setText(QStringLiteral("80"));
        settle();
        return form;
    }
    void payment(const QString& id, const QString& jobId, const char* status, double amount) {
        exec("INSERT INTO job_payments (id, user_id, job_id, amount, currency, method, status) "
             "VALUES (?, ?, ?, ?, 'EUR', 'CARD', ?)",
             {id, userId, jobId, amount, QString::fromLatin1(status)});
    }

    std::unique_ptr<test::AnimClock> clock;
    std::unique_ptr<QWidget> window;
    // No tour runs unless a test asks for one.
    ScreenTourDeps tourDeps{[](const QString&) { return false; }, {}};
    // Read at the moment a page is asked for, so it may be filled after open(); tourDeps is copied
    // in open() and must be set before.
    QMap<JobPick, std::optional<QVariantMap>> answers;
    QStringList picksAsked;
    int unlockQuestions = 0;
    bool unlockAnswer = true;
    // Not reset by open(): a test that expects a close from several forms sets it back to 0
    // itself.
    int closes = 0;
    // Also empty after a close without a result, such as a saved edit, so check closes as well.
    std::optional<QVariantMap> closedWith;
};

}  // namespace qw::jobtest
