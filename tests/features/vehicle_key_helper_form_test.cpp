// The vehicles list's key-helper sheet: what its three fields require, how the year is read,
// and the vehicle it hands back once the form validates.
#include "core/async.h"
#include "core/translations.h"
#include "features/vehicles/vehicle_key_helper_form.h"
#include "support/wait_until.h"
#include "ui/app_button.h"
#include "ui/form_text_field.h"
#include "ui/inputs/suggestion_text_field.h"
#include "ui/ui_test_support.h"
#include "vehicle_ui_fixture.h"

#include <QLineEdit>
#include <QTest>

namespace qw {
namespace {

// Widgets are looked up under the test window rather than through pointers the test holds, because
// the sheet of the second test is built by the code it calls.
class VehicleKeyHelperFormTest : public test::VehicleUiTest {
protected:
    // Hides the base version, so a plain settle() in these tests runs it with 60.
    void settle() { VehicleUiTest::settle(60); }
    // Returns the first visible W; without a name the null string matches every object name.
    // Hidden matches are skipped and nullptr means none is on screen, so callers assert before
    // use.
    template <class W> W* shown(const QString& name = {}) {
        for (W* w : window->findChildren<W*>(name))
            if (w->isVisible()) return w;
        return nullptr;
    }
};

TEST_F(VehicleKeyHelperFormTest, EveryFieldIsRequiredAndTheYearTakesDigitsOnly) {
    const QString make = translate("vehicles.make"), model = translate("vehicles.model"),
                  year = translate("vehicles.year");
    const struct {
        const char* name;
        const char *make, *model, *year;
        // An empty optional means the field must show no error line.
        std::optional<QString> makeError, modelError, yearError;
        // Compared only in rows that expect no error.
        std::optional<int> wantedYear;
    } cases[] = {
        {"all empty: each shows its label", "", "", "", make, model, year, std::nullopt},
        {"blank model", "Ford", "   ", "2015", std::nullopt, model, std::nullopt, std::nullopt},
        {"filled", " Ford ", " Focus ", "2015", std::nullopt, std::nullopt, std::nullopt, 2015},
        {"letters typed into the year are dropped", "Ford", "Focus", "20x1a5", std::nullopt, std::nullopt, std::nullopt,
         2015},
        {"a year of letters only stays empty", "Ford", "Focus", "abc", std::nullopt, std::nullopt, year, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new form for each row, so neither text nor error lines carry over from the row before.
        VehicleKeyHelperForm form(window.get());
        form.show();
        form.make()->field()->setText(QString::fromUtf8(c.make));
        form.model()->field()->setText(QString::fromUtf8(c.model));
        // The year goes in as single key presses, so the input can drop characters one by one:
        // "20x1a5" loses x and a and leaves 2015.
        QTest::keyClicks(form.year()->input(), QString::fromUtf8(c.year));
        const std::optional<KeyHelperVehicle> v = form.submit();
        settle();  // the error lines follow after the frame
        EXPECT_EQ(form.make()->field()->errorMessage(), c.makeError);
        EXPECT_EQ(form.model()->field()->errorMessage(), c.modelError);
        EXPECT_EQ(form.year()->errorMessage(), c.yearError);
        // A row is valid exactly when it expects no error, so "blank model" must also give back no
        // vehicle.
        const bool valid = !c.makeError && !c.modelError && !c.yearError;
        // Stops the test on a mismatch, before an empty optional could be dereferenced below.
        ASSERT_EQ(v.has_value(), valid);
        if (!valid) continue;
        EXPECT_EQ(v->make, "Ford") << "trimmed";
        EXPECT_EQ(v->model, "Focus");
        EXPECT_EQ(v->year, c.wantedYear);
    }
}

TEST_F(VehicleKeyHelperFormTest, TheSheetStaysOpenUntilTheFormValidatesThenHandsBackTheVehicle) {
    // The outer optional says whether the call has returned, the inner one whether it brought a
    // vehicle. Shared ownership keeps the target alive for the task even if an assertion ends the
    // test early.
    auto result = std::make_shared<std::optional<std::optional<KeyHelperVehicle>>>();
    // The lambda captures nothing: its parameters are copied into the coroutine frame, while
    // captures would vanish with the temporary lambda object.
    detach(
        [](QWidget* w, std::shared_ptr<std::optional<std::optional<KeyHelperVehicle>>> out) -> QCoro::Task<void> {
            QCoro::Task<std::optional<KeyHelperVehicle>> asked = askKeyHelperVehicle(w);
            *out = co_await std::move(asked);
        }(window.get(), result),
        window.get(), QStringLiteral("test"));
    settle();
    VehicleKeyHelperForm* form = shown<VehicleKeyHelperForm>();
    ASSERT_NE(form, nullptr);
    AppButton* open = shown<AppButton>("vehicleKeyHelperOpen");
    ASSERT_NE(open, nullptr);
    form->make()->field()->setText("Toyota");
    test::mouseClick(open);
    settle();
    EXPECT_FALSE(result->has_value()) << "a form without model and year keeps the sheet open";
    // The same form object must still be there. Only model and year are filled in afterwards, so
    // the "Toyota" in the result also shows that the make was kept.
    EXPECT_EQ(shown<VehicleKeyHelperForm>(), form);
    form->model()->field()->setText("Corolla");
    form->year()->setText("2012");
    test::mouseClick(open);
    ASSERT_TRUE(test::waitUntil([&] { return result->has_value(); }));
    // Tells a returned vehicle from a sheet that closed without one.
    ASSERT_TRUE(result->value().has_value());
    EXPECT_EQ(result->value()->make, "Toyota");
    EXPECT_EQ(result->value()->model, "Corolla");
    EXPECT_EQ(result->value()->year, 2012);
    settle();
}

}  // namespace
}  // namespace qw
