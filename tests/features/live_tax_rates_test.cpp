/*
 * Drives one visible editor through a list of settings updates and, after each, compares its
 * rates, chip labels and selected chip with what that step expects. The editor is never rebuilt,
 * so new values can only arrive through the change feed it joins. The steps build on one another:
 * the third and fourth still show 8 and 20 because the second left the list at 8.
 */
#include "settings/settings_fixture.h"

#include "ui/inputs/purchase_basis_editor.h"

#include <QWidget>

using namespace qw;
using namespace qw::settings_testing;

namespace {

class LiveTaxRatesTest : public SettingsFixture {};

std::vector<std::string> labelsOf(const PurchaseBasisEditor& e) {
    std::vector<std::string> out;
    for (const BasisChoice* chip : e.chips()) out.push_back(chip->label().toStdString());
    return out;
}

}  // namespace

// An open editor shows what the settings say now: a changed rate list or percent layout
// shows at once, without closing and opening the form; the chosen rate stays chosen.
TEST_F(LiveTaxRatesTest, AnOpenEditorFollowsSettingsChanges) {
    signUp(*client, "rates@example.test");
    online = false;
    run(service().init(std::make_shared<UserSettingsApi>(client.get())));

    QWidget window;
    window.resize(500, 300);
    window.show();
    // Read before the editor exists, so the later checks measure the editor's own feed, whatever
    // else is already listening.
    const int feedsBefore = service().changeFeedCount();
    auto* editor = new PurchaseBasisEditor({QStringLiteral("gross"), 20, 120}, {}, {}, &window);
    editor->show();
    EXPECT_EQ(editor->shownRates(), (std::vector<double>{0, 5, 10, 20}));

    struct Step {
        const char* name;
        const char* key;
        Json value;
        std::vector<double> rates;
        std::vector<std::string> labels;
    };
    const std::vector<Step> steps = {
        {"new list keeps the chosen rate", "tax_rates", Json::array({7.5, 20}), {7.5, 20}, {"7.5%", "20%"}},
        {"the chosen rate is appended when the list drops it", "tax_rates", Json::array({8}), {8, 20}, {"8%", "20%"}},
        {"percent sign moves in front",
         "invoice_settings",
         Json{{"percent_position", "before"}},
         {8, 20},
         {"%8", "%20"}},
        {"and after a space", "invoice_settings", Json{{"percent_position", "after_space"}}, {8, 20}, {"8 %", "20 %"}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        run(service().updateSetting(QString::fromLatin1(s.key), s.value));
        EXPECT_EQ(editor->shownRates(), s.rates);
        EXPECT_EQ(labelsOf(*editor), s.labels);
        // Stops the test on a mismatch, because the loop below indexes s.rates by chip position.
        ASSERT_EQ(editor->chips().size(), int(s.rates.size()));
        for (int i = 0; i < editor->chips().size(); ++i) EXPECT_EQ(editor->chips()[i]->selected(), s.rates[i] == 20);
    }
    // A closed editor stops listening.
    EXPECT_EQ(service().changeFeedCount(), feedsBefore + 1);
    // Deleted by hand, so the count can be read while the window is still alive.
    delete editor;
    EXPECT_EQ(service().changeFeedCount(), feedsBefore);
}
