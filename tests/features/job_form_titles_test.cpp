// The job form follows the user's quick job titles while it is open: a changed list reaches
// the chips at once; a title chosen before stays on its card.
#include "settings/settings_fixture.h"

#include "core/translations.h"
#include "features/jobs/add_job_screen.h"
#include "ui/date_choices.h"
#include "ui/motion.h"
#include "ui/ui_test_support.h"

#include <QVBoxLayout>

using namespace qw;
using namespace qw::settings_testing;

namespace {

class JobFormTitlesTest : public SettingsFixture {
protected:
    // A signed-in user whose quick titles are `titles`, and a new-job form shown to them.
    AddJobScreenState* openForm(const char* email, Json titles) {
        signUp(*client, email);
        online = false;
        run(service().init(std::make_shared<UserSettingsApi>(client.get())));
        run(service().updateSetting(QStringLiteral("quick_job_titles"), std::move(titles)));
        window = std::make_unique<QWidget>();
        window->resize(1200, 900);
        auto* layout = new QVBoxLayout(window.get());
        JobFormDeps deps;
        deps.moduleOn = [](const QString&) { return true; };
        auto* form = new AddJobScreenState(std::nullopt, deps);
        layout->addWidget(form);
        window->show();
        QCoreApplication::processEvents();
        return form;
    }
    void TearDown() override {
        window.reset();
        SettingsFixture::TearDown();
    }
    std::unique_ptr<QWidget> window;
};

QStringList chipLabels(const AddJobScreenState& form) {
    QStringList out;
    for (OptionChip* chip : form.findChildren<OptionChip*>())
        if (chip->property("title").isValid()) out << chip->label();
    return out;
}

QStringList chipTitles(const AddJobScreenState& form) {
    QStringList out;
    for (OptionChip* chip : form.findChildren<OptionChip*>())
        if (chip->property("title").isValid()) out << chip->property("title").toString();
    return out;
}

}  // namespace

TEST_F(JobFormTitlesTest, AnOpenFormFollowsTheQuickTitles) {
    AddJobScreenState* form =
        openForm("titles@example.test", Json::array({"quick_title_lockout", "custom_Gate repair"}));
    EXPECT_EQ(form->quickTitles(), (QStringList{"quick_title_lockout", "custom_Gate repair"}));
    form->chooseQuickTitle(QStringLiteral("custom_Gate repair"));

    run(service().updateSetting(QStringLiteral("quick_job_titles"), Json::array({"quick_title_rekeying"})));
    QCoreApplication::processEvents();
    EXPECT_EQ(form->quickTitles(), (QStringList{"quick_title_rekeying"}));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(chipTitles(*form), (QStringList{"quick_title_rekeying"}));
    EXPECT_EQ(form->chosenQuickTitle(), "custom_Gate repair");

    // A present but empty list offers nothing (not the built-in titles).
    run(service().updateSetting(QStringLiteral("quick_job_titles"), Json::array()));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form->quickTitles().isEmpty());
    EXPECT_TRUE(chipTitles(*form).isEmpty());
}

// A chip names its title as the title field would: a built-in key by its text, a custom one by
// the user's words, and an empty entry as unknown rather than as a blank chip.
TEST_F(JobFormTitlesTest, TheChipsNameEachTitleAndAnEmptyOneAsUnknown) {
    AddJobScreenState* form =
        openForm("labels@example.test", Json::array({"quick_title_lockout", "", "custom_Gate repair"}));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(chipLabels(*form), (QStringList{translate("jobs.quick_title_lockout"), translate("common.unknown"),
                                              QStringLiteral("Gate repair")}));
}

// The chosen quick title stands out (15 % tint, a heavier label); choosing another keeps the
// same chips and fades both over 150 ms instead of rebuilding them.
TEST_F(JobFormTitlesTest, AChosenTitleChipIsHeavierAndTheChangeFades) {
    Motion::setReducedSource([] { return false; });
    test::AnimClock clock;
    AddJobScreenState* form =
        openForm("looks@example.test", Json::array({"quick_title_lockout", "custom_Gate repair"}));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const auto chipOf = [&](const char* title) -> OptionChip* {
        for (OptionChip* chip : form->findChildren<OptionChip*>())
            if (chip->property("title").toString() == QLatin1String(title)) return chip;
        return nullptr;
    };
    OptionChip* lockout = chipOf("quick_title_lockout");
    OptionChip* gate = chipOf("custom_Gate repair");
    ASSERT_TRUE(lockout && gate);
    EXPECT_EQ(lockout->labelWeight(), 500);
    EXPECT_EQ(lockout->choiceStyle().fill, 0.15);

    form->chooseQuickTitle(QStringLiteral("quick_title_lockout"));
    EXPECT_EQ(chipOf("quick_title_lockout"), lockout);
    EXPECT_EQ(lockout->labelWeight(), 600);
    clock.advance(75);
    EXPECT_GT(lockout->selection(), 0.0);
    EXPECT_LT(lockout->selection(), 1.0);
    clock.advance(100);
    EXPECT_EQ(lockout->selection(), 1.0);

    form->chooseQuickTitle(QStringLiteral("custom_Gate repair"));
    EXPECT_EQ(lockout->labelWeight(), 500);
    EXPECT_EQ(gate->labelWeight(), 600);
    clock.advance(75);
    EXPECT_LT(lockout->selection(), 1.0);
    EXPECT_GT(gate->selection(), 0.0);
    clock.advance(100);
    EXPECT_EQ(lockout->selection(), 0.0);
    EXPECT_EQ(gate->selection(), 1.0);
    Motion::setReducedSource({});
}
