// The quick new-vehicle sheet over the real tables: what it requires, the vehicle it creates
// once, the values the full form left in the shared memory, and the way from the quick form to
// the full form and back with texts, owner, photos and files kept; the full form hands its
// input back once.
#include "core/async.h"
#include "core/translations.h"
#include "features/vehicle_keys/vehicle_key_helper_sheet.h"
#include "features/vehicles/quick_vehicle_form.h"
#include "ui/app_button.h"
#include "ui/app_router.h"
#include "ui/date_choices.h"
#include "ui/display/app_scaffold.h"
#include "ui/display/app_text.h"
#include "ui/form_text_field.h"
#include "ui/inputs/suggestion_text_field.h"
#include "ui/sheets/small_pieces.h"
#include "ui/ui_test_support.h"
#include "vehicle_ui_fixture.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>

namespace qw {
namespace {

using namespace synctest;

class QuickVehicleTest : public test::VehicleUiTest {
protected:
    void SetUp() override {
        VehicleUiTest::SetUp();
        withRouter();
        state = ConnectivityState::offline;
    }
    void settle() { VehicleUiTest::settle(60); }
    // Shows the quick sheet for Ann's new vehicle; it stays open while the test runs.
    void openSheet() {
        detach(
            [](QWidget* w, AppRouter* r, VehicleRepo repo) -> QCoro::Task<void> {
                QCoro::Task<std::optional<QVariantMap>> sheet =
                    openQuickVehicleSheet(w, ClientRef{"c1", "Ann"}, r, repo);
                co_await std::move(sheet);
            }(window.get(), router.get(), repo()),
            window.get(), QStringLiteral("test"));
        settle();
    }
    // The sheet with a Ford Focus of 2019 typed in; null when it did not show.
    QuickVehicleForm* openFilledSheet() {
        openSheet();
        QuickVehicleForm* quick = shown<QuickVehicleForm>();
        if (!quick) return nullptr;
        quick->makeField()->field()->setText("Ford");
        quick->modelField()->field()->setText("Focus");
        quick->yearField()->setText("2019");
        return quick;
    }
    template <class W> W* shown(const QString& name = {}) {
        for (W* w : window->findChildren<W*>(name))
            if (w->isVisible()) return w;
        return nullptr;
    }
};

TEST_F(QuickVehicleTest, RequiresItsFieldsAndCreatesOnce) {
    QuickVehicleFormState s(std::nullopt, repo());
    EXPECT_FALSE(s.validate());
    EXPECT_EQ(s.makeError(), translate("vehicles.make"));
    EXPECT_EQ(s.yearError(), translate("vehicles.year"));
    EXPECT_TRUE(s.clientError());
    EXPECT_FALSE(await(s.create()).has_value());

    s.draft().make = "Ford";
    s.draft().model = "Focus";
    s.draft().year = "2019";
    s.draft().plate = " ab-1 ";
    s.setOwner(ClientRef{"c1", "Ann"});
    // The full form left a VIN and a photo in the shared memory.
    s.memory().absorb(Json{{"vin", "WF0AXXGCDA1234567"},
                           {"new_images_bytes", QuickFormMemory::bytesListValue({QByteArray("\xFF\xD8\xFFp", 4)})}});
    const Json values = s.values();
    EXPECT_EQ(values["license_plate"], "AB-1");
    EXPECT_EQ(values["vin"], "WF0AXXGCDA1234567");
    const std::optional<QVariantMap> first = await(s.create());
    ASSERT_TRUE(first.has_value());
    const std::optional<QVariantMap> second = await(s.create());
    EXPECT_EQ(second, first);
    EXPECT_EQ(query("SELECT COUNT(*) FROM vehicles").at(0, 0).toInteger(), 1);
    const std::optional<Vehicle> saved = await(repo().getVehicle(first->value("id").toString()));
    ASSERT_TRUE(saved.has_value());
    const Vehicle& v = *saved;
    EXPECT_EQ(v.vin, "WF0AXXGCDA1234567");
    EXPECT_EQ(v.images.size(), 1);
    EXPECT_EQ(v.clientName, "Ann");
}

// A vehicle the database refuses is logged under the sheet's create error and nothing is saved;
// the sheet stays open for another try.
TEST_F(QuickVehicleTest, ARefusedCreateIsLoggedAndTheSheetStays) {
    QuickVehicleForm* quick = openFilledSheet();
    ASSERT_NE(quick, nullptr);
    exec("CREATE TRIGGER refuse_vehicles BEFORE INSERT ON vehicles BEGIN SELECT RAISE(ABORT, 'refused'); END");
    LogCapture log;
    test::mouseClick(shown<AppButton>("quickVehicleCreate"));
    ASSERT_TRUE(waitUntil([&] { return log.count("create error") > 0; }));
    const QStringList lines = log.matching("create error");
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.first().startsWith("Quick vehicle create error: ")) << lines.first().toStdString();
    EXPECT_EQ(query("SELECT COUNT(*) FROM vehicles").at(0, 0).toInteger(), 0);
    EXPECT_NE(shown<QuickVehicleForm>(), nullptr);
}

// While the sheet saves, its create button shows it is busy and neither button takes a tap.
TEST_F(QuickVehicleTest, TheButtonsFollowTheSave) {
    QuickVehicleFormState s(ClientRef{"c1", "Ann"}, repo());
    const QuickAddPage page = quickVehicleSheetPage(nullptr, window.get(), &s, {}, [](QuickVehicleFormState*) {});
    std::unique_ptr<QWidget> create(page.primary());
    std::unique_ptr<QWidget> full(page.secondary());
    auto* createButton = qobject_cast<AppButton*>(create.get());
    auto* fullButton = qobject_cast<AppButton*>(full.get());
    ASSERT_TRUE(createButton && fullButton);
    for (const bool saving : {true, false}) {
        SCOPED_TRACE(saving);
        s.controller().setSaving(saving);
        EXPECT_EQ(createButton->loading(), saving);
        EXPECT_EQ(createButton->isEnabled(), !saving);
        EXPECT_FALSE(fullButton->loading());
        EXPECT_EQ(fullButton->isEnabled(), !saving);
    }
}

// The chips a suggestion field shows under itself, in order.
QStringList shownChips(SuggestionTextField* field) {
    QStringList out;
    for (OptionChip* chip : field->chips())
        if (chip->isVisible()) out << chip->label();
    return out;
}

// Typing a make offers the catalogue's makes as chips under the field; a chip fills the field
// and goes, and the model then offers that make's models.
TEST_F(QuickVehicleTest, TheMakeAndModelFieldsOfferTheCatalogueAsYouType) {
    openSheet();
    QuickVehicleForm* quick = shown<QuickVehicleForm>();
    ASSERT_NE(quick, nullptr);
    SuggestionTextField* make = quick->makeField();
    EXPECT_TRUE(shownChips(make).isEmpty());
    QTest::keyClicks(make->field()->input(), QStringLiteral("for"));
    settle();
    const QStringList makes = shownChips(make);
    ASSERT_TRUE(makes.contains(QStringLiteral("Ford"))) << makes.join(u',').toStdString();
    EXPECT_LE(makes.size(), SuggestionTextField::maxSuggestions);
    test::mouseClick(make->chips().at(int(makes.indexOf(QStringLiteral("Ford")))));
    settle();
    EXPECT_EQ(make->field()->input()->text(), "Ford");
    EXPECT_TRUE(shownChips(make).isEmpty()) << "a picked chip closes the suggestions";

    SuggestionTextField* model = quick->modelField();
    QTest::keyClicks(model->field()->input(), QStringLiteral("foc"));
    settle();
    EXPECT_EQ(shownChips(model), QStringList{"Focus"});
    test::mouseClick(model->chips().first());
    settle();
    EXPECT_EQ(model->field()->input()->text(), "Focus");
    EXPECT_TRUE(shownChips(model).isEmpty());
    // Typing the one suggestion in full leaves nothing to offer.
    model->field()->input()->clear();
    QTest::keyClicks(model->field()->input(), QStringLiteral("FOCUS"));
    settle();
    EXPECT_TRUE(shownChips(model).isEmpty());
}

// The quick form hands its texts and owner to the full form; what the full form gets (a model,
// a photo, a file) comes back when it is left; saving there closes both with its vehicle.
TEST_F(QuickVehicleTest, QuickFormToFullFormAndBack) {
    auto result = std::make_shared<std::optional<std::optional<QVariantMap>>>();
    detach(
        [](QWidget* w, AppRouter* r, VehicleRepo repo,
           std::shared_ptr<std::optional<std::optional<QVariantMap>>> out) -> QCoro::Task<void> {
            QCoro::Task<std::optional<QVariantMap>> sheet = openQuickVehicleSheet(w, ClientRef{"c1", "Ann"}, r, repo);
            *out = co_await std::move(sheet);
        }(window.get(), router.get(), repo(), result),
        window.get(), QStringLiteral("test"));
    settle();
    QuickVehicleForm* quick = shown<QuickVehicleForm>();
    ASSERT_NE(quick, nullptr);
    quick->makeField()->field()->setText("Ford");
    quick->yearField()->setText("2019");
    EXPECT_EQ(quick->moreFields()->shownHeight(), 0);
    test::mouseClick(quick->moreToggle());
    settle();
    EXPECT_GT(quick->moreFields()->shownHeight(), 0) << "the plate and notes fold in";
    EXPECT_EQ(quick->moreToggle()->turn(), 1.0);
    quick->plateField()->setText("AB-1");
    test::mouseClick(shown<AppButton>("quickVehicleFullForm"));
    settle();
    auto* full = qobject_cast<AddVehicleScreen*>(router->currentPage());
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->form()->plateField()->text(), "AB-1");
    EXPECT_EQ(full->form()->makeField()->text(), "Ford");
    EXPECT_EQ(full->form()->clientName(), "Ann");
    full->form()->modelField()->field()->setText("Focus");
    full->form()->addPhotos({QByteArray("\xFF\xD8\xFFphoto", 8)});
    full->form()->addFiles({NamedFile{"%PDF", "Manual.pdf"}});
    router->popWithoutValue();
    settle();

    quick = shown<QuickVehicleForm>();
    ASSERT_NE(quick, nullptr) << "the quick sheet shows again";
    EXPECT_EQ(quick->modelField()->text(), "Focus");
    auto* owner = quick->findChild<AppText*>(QStringLiteral("quickVehicleOwnerName"));
    ASSERT_TRUE(owner);
    EXPECT_EQ(owner->text(), "Ann");
    EXPECT_EQ(quick->plateField()->text(), "AB-1");
    EXPECT_GT(quick->moreFields()->shownHeight(), 0) << "still open on the rebuilt page";
    test::mouseClick(quick->moreToggle());
    settle();
    EXPECT_EQ(quick->moreFields()->shownHeight(), 0);
    EXPECT_EQ(quick->moreToggle()->turn(), 0.0);
    test::mouseClick(shown<AppButton>("quickVehicleFullForm"));
    settle();
    full = qobject_cast<AddVehicleScreen*>(router->currentPage());
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->form()->attachments().newPhotos.size(), 1);
    EXPECT_EQ(full->form()->attachments().newFiles.size(), 1);
    EXPECT_EQ(full->form()->yearField()->text(), "2019");
    await(full->form()->save());
    settle();
    ASSERT_TRUE(result->has_value());
    ASSERT_TRUE(result->value().has_value());
    const QString id = result->value()->value("id").toString();
    const std::optional<Vehicle> saved = await(repo().getVehicle(id));
    ASSERT_TRUE(saved.has_value());
    const Vehicle& v = *saved;
    EXPECT_EQ(v.make + " " + v.model, "Ford Focus");
    EXPECT_EQ(v.images.size(), 1);
    EXPECT_EQ(v.pdfs.size(), 1);
    EXPECT_EQ(router->currentPage()->objectName(), QString()) << "both forms are gone";
    EXPECT_EQ(shown<QuickVehicleForm>(), nullptr);
}

// A new vehicle's form gives its input back when it is popped, and the close that follows adds
// nothing: what the quick form did with the memory in between stays. An edit never writes it.
TEST_F(QuickVehicleTest, TheFullFormHandsItsInputBackOnceOnItsPop) {
    addVehicle(QStringLiteral("v1"));
    const struct {
        const char* name;
        std::optional<QString> id;
        QString atPop;
    } cases[] = {
        {"new vehicle", std::nullopt, "AB-1"},
        {"edited vehicle", QString("v1"), "quick"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QuickFormMemory memory;
        memory.absorb(Json{{"license_plate", "quick"}, {"notes", "from the sheet"}});
        auto open = AddVehicleScreen::open(*router, c.id, std::nullopt, &memory, repo());
        settle();
        QPointer<AddVehicleScreen> page = qobject_cast<AddVehicleScreen*>(router->currentPage());
        ASSERT_TRUE(page);
        ASSERT_TRUE(waitUntil([&] { return page->form()->plateField() && !page->form()->busy(); }));
        page->form()->plateField()->setText("AB-1");
        router->popWithoutValue();
        EXPECT_EQ(memory.textOf("license_plate"), c.atPop);
        EXPECT_EQ(memory.textOf("notes"), "from the sheet");
        memory.remove("notes");  // the quick form moved on meanwhile
        ASSERT_TRUE(page) << "the popped page is torn down later";
        page->form()->notesField()->setText("typed after the pop");
        test::AnimClock::flushDeletes();
        EXPECT_FALSE(page);
        EXPECT_FALSE(memory.contains("notes")) << "the close captured a second time";
        EXPECT_EQ(await(std::move(open)), std::nullopt);
    }
}

// The key helper button needs make, model and year (not the owner): then it lets go of the
// keyboard and pushes the helper page for what was typed on the root navigator; a blank field
// shows its error and pushes nothing.
TEST_F(QuickVehicleTest, TheKeyHelperButtonOpensTheHelperForTheTypedVehicle) {
    rootNavigatorKey().router = router.get();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    const struct {
        const char* name;
        QString make, model, year;
        std::optional<KeyHelperVehicle> opened;
    } cases[] = {
        {"all three typed", " Ford ", "Focus ", "2019", KeyHelperVehicle{"Ford", "Focus", 2019}},
        {"model blank", "Ford", "  ", "2019", std::nullopt},
        {"year blank", "Ford", "Focus", "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QuickVehicleFormState s(std::nullopt, repo());
        auto* form = new QuickVehicleForm(&s, {}, window.get());
        layout->addWidget(form);
        form->makeField()->field()->setText(c.make);
        form->modelField()->field()->setText(c.model);
        form->yearField()->setText(c.year);
        form->modelField()->field()->input()->setFocus();
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        const QStringList before = router->locations();
        test::mouseClick(form->keyInfoButton());
        settle();
        auto* helper = qobject_cast<VehicleKeyHelperSheet*>(router->currentPage());
        if (c.opened) {
            ASSERT_NE(helper, nullptr);
            EXPECT_EQ(router->locations().size(), before.size() + 1);
            EXPECT_EQ(helper->vehicle().make, c.opened->make);
            EXPECT_EQ(helper->vehicle().model, c.opened->model);
            EXPECT_EQ(helper->vehicle().year, c.opened->year);
            EXPECT_EQ(QApplication::focusWidget(), nullptr);
            EXPECT_FALSE(s.clientError()) << "looking keys up asks for no owner";
            router->popWithoutValue();
        } else {
            EXPECT_EQ(helper, nullptr);
            EXPECT_EQ(router->locations(), before);
        }
        EXPECT_EQ(s.modelError().has_value(), c.model.trimmed().isEmpty());
        EXPECT_EQ(form->modelField()->field()->hasError(), c.model.trimmed().isEmpty());
        EXPECT_EQ(form->yearField()->hasError(), c.year.isEmpty());
        delete form;
        test::AnimClock::flushDeletes();
    }
    rootNavigatorKey().router = nullptr;
}

// Opened from the shown sheet, the helper page is not left under it: the sheet steps aside
// while the page is open and comes back with what was typed when it is left.
TEST_F(QuickVehicleTest, TheSheetStepsAsideWhileTheKeyHelperIsOpen) {
    rootNavigatorKey().router = router.get();
    QuickVehicleForm* quick = openFilledSheet();
    ASSERT_NE(quick, nullptr);
    test::mouseClick(quick->keyInfoButton());
    settle();
    QPointer<VehicleKeyHelperSheet> helper = qobject_cast<VehicleKeyHelperSheet*>(router->currentPage());
    ASSERT_TRUE(helper);
    EXPECT_EQ(shown<QuickVehicleForm>(), nullptr);
    router->popWithoutValue();
    test::AnimClock::flushDeletes();
    settle();
    EXPECT_FALSE(helper);
    QuickVehicleForm* back = shown<QuickVehicleForm>();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->modelField()->field()->input()->text(), "Focus");
    rootNavigatorKey().router = nullptr;
}

}  // namespace
}  // namespace qw
