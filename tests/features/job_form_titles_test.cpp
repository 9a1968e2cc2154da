// The job form follows the user's quick job titles while it is open: a changed list reaches
// the chips at once; a title chosen before stays on its card.
#include "settings/settings_fixture.h"

#include "features/jobs/add_job_screen.h"
#include "ui/date_choices.h"

#include <QVBoxLayout>

using namespace qw;
using namespace qw::settings_testing;

namespace {

class JobFormTitlesTest : public SettingsFixture {};

QStringList chipTitles(const AddJobScreenState& form) {
    QStringList out;
    for (OptionChip* chip : form.findChildren<OptionChip*>())
        if (chip->property("title").isValid()) out << chip->property("title").toString();
    return out;
}

}  // namespace

TEST_F(JobFormTitlesTest, AnOpenFormFollowsTheQuickTitles) {
    signUp(*client, "titles@example.test");
    online = false;
    run(service().init(std::make_shared<UserSettingsApi>(client.get())));
    run(service().updateSetting(QStringLiteral("quick_job_titles"),
                                Json::array({"quick_title_lockout", "custom_Gate repair"})));

    QWidget window;
    window.resize(1200, 900);
    auto* layout = new QVBoxLayout(&window);
    JobFormDeps deps;
    deps.moduleOn = [](const QString&) { return true; };
    auto* form = new AddJobScreenState(std::nullopt, deps);
    layout->addWidget(form);
    window.show();
    QCoreApplication::processEvents();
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
