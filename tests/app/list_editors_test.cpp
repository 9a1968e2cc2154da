// The settings list editor sheets and the phone-code sheet, driven by keys and the mouse in a
// window, over the settings service and the in-process stand-in.
#include "settings/settings_fixture.h"

#include "app/settings/list_editors.h"
#include "core/translations.h"
#include "features/import_export/header_aliases.h"
#include "support/literals.h"
#include "ui/app_button.h"
#include "ui/bottom_sheet.h"
#include "ui/display/app_text.h"
#include "ui/form_text_field.h"
#include "ui/overlay_host.h"
#include "ui/style/metrics.h"
#include "ui/tappable_surface.h"
#include "ui/toast.h"
#include "ui/toast_card.h"
#include "ui/ui_test_support.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

using namespace qw;
using namespace qw::settings_testing;

namespace {

// Puts one editor or sheet at a time into a real window and compares three views of a list: the
// rows drawn, the service's setting and the backend's row. The helpers work on the editor last
// passed to show(), so that call has to come first.
class ListEditorsTest : public SettingsFixture {
protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        window = std::make_unique<QWidget>();
        window->resize(700, 900);
        OverlayHost::install(window.get());
        window->show();
        // Three lists set, so the account is not seeded and the others stay unset.
        uid = signUp(*client, "lists@example.test");
        run(client->from("user_settings")
                .insert(Json{{"user_id", uid.toStdString()},
                             {"key_types", {"A"}},
                             {"immobilizer_types", {"I"}},
                             {"vault_categories", {"vault.cat_accounts"}}})
                .execute());
        // Init runs with the online flag off and the refresh with it on, so the awaited refresh is
        // the step meant to bring in the row inserted above.
        online = false;
        run(service().init(std::make_shared<UserSettingsApi>(client.get())));
        online = true;
        run(service().refreshSettingsFromRemote());
        // Waited for here, so no test types while it is still loading.
        run(TranslatedValueIndex::instance().ensureLoaded());
    }
    void TearDown() override {
        // The pointer is already null if the editor went with some other parent. Editor and window
        // are destroyed, and deferred deletes flushed, before the base class tears down the
        // services they use.
        if (editor) delete editor.data();
        window.reset();
        test::AnimClock::flushDeletes();
        SettingsFixture::TearDown();
    }

    // Hands the editor to the window, which owns it from then on, and waits until it has drawn
    // rows or, for an empty list, its message. EXPECT is used because ASSERT cannot return from a
    // function with a result.
    template <typename E> E* show(E* e) {
        editor = e;
        e->setParent(window.get());
        e->resize(600, 800);
        e->show();
        EXPECT_TRUE(waitUntil([&] { return !e->rowLabelsForTest().isEmpty() || !e->shownMessageForTest().isEmpty(); }));
        return e;
    }
    // Sends single key presses instead of setting the text, so the field's own input rules apply
    // to each character.
    void type(const QString& text) {
        editor->addInputForTest()->setFocus();
        QTest::keyClicks(editor->addInputForTest(), text);
    }
    void enter() { QTest::keyClick(editor->addInputForTest(), Qt::Key_Return); }
    QString toastText() { return currentToastEntry() ? currentToastEntry()->message() : QString(); }
    // Confirms the delete sheet of a row.
    // The texts the confirmation showed go to shown.
    void deleteRow(int index, QStringList* shown = nullptr) {
        // Only opens the confirmation; nothing is deleted until its button is clicked at the end.
        test::mouseClick(editor->deleteButtonOfForTest(index));
        AppButton* confirm = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            for (AppButton* b : window->findChildren<AppButton*>())
                if (b->label() == translate("settings.delete") && b->isVisible()) confirm = b;
            return confirm != nullptr;
        }));
        // Collected before the confirming click, while the sheet is still up. The whole window is
        // searched, so texts outside the sheet are in the list as well.
        if (shown)
            for (AppText* t : window->findChildren<AppText*>())
                if (t->isVisible()) *shown << t->text();
        if (shown)
            for (QLabel* l : window->findChildren<QLabel*>())
                if (l->isVisible()) *shown << l->text();
        test::mouseClick(confirm);
    }
    // The search field of the phone sheet on screen: the one of a sheet closed before may not be
    // deleted yet.
    FormTextField* shownPhoneSearch() {
        FormTextField* search = nullptr;
        waitUntil([&] {
            for (FormTextField* f : window->findChildren<FormTextField*>("phoneCodeSearch"))
                if (f->isVisible()) search = f;
            return search != nullptr;
        });
        // Null when no search field became visible in time, so callers check it before use.
        return search;
    }
    // Climbs from a widget to the sheet around it; null when there is none.
    static QWidget* sheetOf(QWidget* w) {
        while (w && !qobject_cast<BottomSheet*>(w)) w = w->parentWidget();
        return w;
    }
    // Null for a column that was never written. The row itself must exist, which SetUp sees to.
    Json backendValue(const char* key) { return backendRow(*client, uid)->value(key, Json()); }
    void failNextWrite() {
        dev::Fault f;
        f.method = "PATCH";
        f.pathContains = "user_settings";
        f.status = 500;
        // Only the next matching PATCH fails; later ones go through. Call this right before the
        // write that should fail.
        f.times = 1;
        server->injectFault(f);
    }

    std::unique_ptr<QWidget> window;
    QPointer<ListEditorBody> editor;
    QString uid;
};

}  // namespace

TEST_F(ListEditorsTest, TypedMakesBecomeTheirKeysAndDuplicatesSaySo) {
    auto* e = show(new SettingListEditor("directions_car", "Makes", "vehicle_makes", "settings.add_vehicle_make"));
    // The list is unset in the backend, so these ten rows are the shipped defaults.
    ASSERT_EQ(e->rowLabelsForTest().size(), 10);
    EXPECT_EQ(e->rowLabelsForTest().first(), "Toyota");

    // Spaces only: nothing happens and the field keeps them.
    type("   ");
    enter();
    test::AnimClock::flushDeletes();
    EXPECT_EQ(e->addInputForTest()->text(), "   ");
    // Still unset: the ignored entry did not even write the defaults.
    EXPECT_TRUE(backendValue("vehicle_makes").is_null());
    e->addInputForTest()->clear();

    // A typed make on the unset list stores the ten defaults and the make.
    type(" Volvo ");
    enter();
    EXPECT_EQ(e->addInputForTest()->text(), "") << "cleared at once for the next one";
    // Ten defaults plus the new one. The surrounding spaces are gone from the stored value.
    ASSERT_TRUE(waitUntil([&] { return backendValue("vehicle_makes").size() == 11; }));
    EXPECT_EQ(backendValue("vehicle_makes").back(), "Volvo");
    EXPECT_EQ(e->rowLabelsForTest().last(), "Volvo");

    // A shipped make typed in English is its key, so it is a duplicate of the default.
    type("  toyota ");
    enter();
    ASSERT_TRUE(waitUntil([&] { return toastText() == translate("settings.duplicate_item"); }));
    EXPECT_EQ(e->addInputForTest()->text(), "");
    EXPECT_EQ(backendValue("vehicle_makes").size(), 11u);

    // Deleted, then typed again: stored as the key, shown translated.
    deleteRow(0);
    // Row 0 is Toyota, so 11 entries become 10. Typing it again appends it at the end instead of
    // restoring its old place.
    ASSERT_TRUE(waitUntil([&] { return backendValue("vehicle_makes").size() == 10; }));
    type("Toyota");
    enter();
    ASSERT_TRUE(waitUntil([&] { return backendValue("vehicle_makes").size() == 11; }));
    EXPECT_EQ(backendValue("vehicle_makes").back(), "common_actions.make_toyota");
    EXPECT_EQ(e->rowLabelsForTest().last(), "Toyota");
}

TEST_F(ListEditorsTest, DeletingTheLastRowShowsTheEmptyText) {
    run(service().saveListSetting("vault_categories", {"vault.cat_accounts"}));
    auto* e = show(new SettingListEditor("lock", "Vault", "vault_categories", "settings.add_vault_category"));
    ASSERT_EQ(e->rowLabelsForTest().size(), 1);
    deleteRow(0);
    ASSERT_TRUE(waitUntil([&] { return e->shownMessageForTest() == translate("settings.no_items_found_add"); }));
    // An empty array, not null: null is the unset state, in which an editor falls back to the
    // defaults.
    EXPECT_TRUE(waitUntil([&] { return backendValue("vault_categories") == Json::array(); }));
}

// Reading from the left, the text is kept up to the first character that breaks the form: digits,
// one dot or comma, at most three decimals. "7,5,1" stops at the second comma, and "-5" gives
// nothing because its first character already fails. "100.001" passes, as the range is checked
// only on entry.
TEST(ListEditorRules, TheTaxRateFieldKeepsTheLongestAllowedBeginning) {
    struct Case {
        const char* typed;
        const char* kept;
    };
    for (const Case& c :
         {Case{"12.345", "12.345"}, Case{"12.3456", "12.345"}, Case{"-5", ""}, Case{"7,5", "7,5"}, Case{"7,5,1", "7,5"},
          Case{"1.2.3", "1.2"}, Case{"abc", ""}, Case{"100.001", "100.001"}, Case{",5", ",5"}, Case{"", ""}})
        EXPECT_EQ(cutTaxRateInput(QString::fromLatin1(c.typed)), QString::fromLatin1(c.kept)) << c.typed;
}

TEST_F(ListEditorsTest, TaxRatesAreTypedCheckedAndStored) {
    auto* e = show(new TaxRateListEditor);
    ASSERT_EQ(e->rowLabelsForTest().size(), 4);
    // The rule runs after each key, so the outcome differs from cutting the whole string at once.
    // The minus is dropped and leaves an empty field, "12.345" then builds up, and the 6 and the x
    // are each dropped in turn. Cut in one go, the text would be empty.
    type("-12.3456x");
    EXPECT_EQ(e->addInputForTest()->text(), "12.345") << "no sign, no letter, no fourth decimal";
    e->addInputForTest()->clear();

    struct Case {
        const char* typed;
        const char* toastKey;  // none: stored and cleared
        Json expected;
    };
    // Each expected list is the whole setting after that step and builds on the steps before, so
    // the order of the cases matters. The comma in "7,5" is read as a decimal point, giving 7.5.
    const Case cases[] = {
        {"7,5", nullptr, j("[0,5,10,20,7.5]")},
        {"100.001", "settings.tax_rate_range_error", j("[0,5,10,20,7.5]")},
        {"100", nullptr, j("[0,5,10,20,7.5,100]")},
        {"20", nullptr, j("[0,5,10,20,7.5,100]")},  // already there: nothing said
        {".", "inventory.invalid_number", j("[0,5,10,20,7.5,100]")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // A toast left from the case before could otherwise satisfy the wait below.
        dismissToast();
        type(c.typed);
        enter();
        if (c.toastKey) {
            ASSERT_TRUE(waitUntil([&] { return toastText() == translate(c.toastKey); }));
            EXPECT_EQ(e->addInputForTest()->text(), c.typed) << "the text stays";
            // A refused entry stays in the field, so it must be removed or the next case would be
            // typed onto its end.
            e->addInputForTest()->clear();
        } else {
            // The setting is compared next without another wait, so this relies on the field being
            // emptied no earlier than the value is stored.
            ASSERT_TRUE(waitUntil([&] { return e->addInputForTest()->text().isEmpty(); }));
        }
        EXPECT_EQ(service().rawSetting("tax_rates").value_or(Json(nullptr)), c.expected);
    }
    EXPECT_EQ(backendValue("tax_rates"), j("[0,5,10,20,7.5,100]"));
    EXPECT_TRUE(e->rowLabelsForTest().contains(service().formatTaxRate(7.5)));

    // A write that fails says so as an error, not as an unreadable number.
    dismissToast();
    failNextWrite();
    type("33");
    enter();
    ASSERT_TRUE(waitUntil([&] { return toastText() == translate("common.error"); }));
    EXPECT_EQ(e->addInputForTest()->text(), "33");
    EXPECT_EQ(backendValue("tax_rates"), j("[0,5,10,20,7.5,100]"));
}

TEST_F(ListEditorsTest, AReorderShowsAtOnceSurvivesTheEchoAndASnapBackSaysSo) {
    auto* e = show(new SettingListEditor("directions_car", "Makes", "vehicle_makes", "settings.add_vehicle_make"));
    const QStringList before = e->rowLabelsForTest();
    // One snapshot of the row labels per redraw, so a brief return to the old order is caught even
    // if the final state is right.
    QList<QStringList> drawn;
    QObject::connect(e, &ListEditorBody::rowsShown, [&] { drawn << e->rowLabelsForTest(); });

    // Dragged by its handle and dropped below the last row: it lands at the end.
    QWidget* handle = e->handleOfForTest(0);
    QWidget* last = e->rowWidgetForTest(9);
    // Two pixels above the bottom edge of the last row, so the drop counts as below it. The point
    // is converted to the handle's coordinates because the release is sent to the handle, where
    // the press began.
    const QPoint drop = handle->mapFrom(e, last->mapTo(e, QPoint(5, last->height() - 2)));
    test::mousePress(handle, QPointF(5, 5));
    test::mouseRelease(handle, QPointF(drop));
    QStringList after = before;
    after.move(0, 9);
    EXPECT_EQ(e->rowLabelsForTest(), after) << "shown at once";
    // The list was unset, so the backend shows ten entries only once the new order has been
    // written. By then the pending order must have been given up in favour of the stored one.
    ASSERT_TRUE(waitUntil([&] { return !e->pendingOrder() && backendValue("vehicle_makes").size() == 10; }));
    EXPECT_EQ(backendValue("vehicle_makes").back(), "common_actions.make_toyota");
    EXPECT_EQ(e->rowLabelsForTest(), after);
    for (const QStringList& frame : drawn) EXPECT_EQ(frame, after) << "no flicker back to the old order";

    // A failed save: back to the stream's order, with the snack bar.
    failNextWrite();
    // Called directly, without a drag. The second argument is the final index, so this swaps the
    // first two rows.
    e->moveRow(0, 1);
    QStringList moved = after;
    moved.move(0, 1);
    EXPECT_EQ(e->rowLabelsForTest(), moved);
    ASSERT_TRUE(waitUntil([&] { return toastText() == translate("errors.order_save_failed"); }));
    EXPECT_EQ(e->rowLabelsForTest(), after);
    EXPECT_FALSE(e->pendingOrder().has_value());
}

TEST_F(ListEditorsTest, QuickTitlesAreStoredAsTypedAndSaySo) {
    auto* e = show(new QuickTitleListEditor);
    ASSERT_EQ(e->rowLabelsForTest().size(), 8);
    const QString shipped = e->rowLabelsForTest().first();
    // The text of a shipped title is still a title of its own.
    type(shipped);
    enter();
    ASSERT_TRUE(waitUntil([&] { return toastText() == translate("jobs.quick_title_added"); }));
    // The prefix keeps a typed title apart from the shipped one with the same text, so no
    // duplicate is reported. The row shows the title without it.
    EXPECT_EQ(service().listSetting("quick_job_titles").last(), "custom_" + shipped);
    EXPECT_EQ(e->rowLabelsForTest().last(), shipped);
    dismissToast();
    deleteRow(0);
    ASSERT_TRUE(waitUntil([&] { return toastText() == translate("jobs.quick_title_deleted"); }));
    // Two rows carry the same text by now; the shipped one in row 0 is removed by its key, not the
    // typed copy at the end.
    EXPECT_FALSE(service().listSetting("quick_job_titles").contains("quick_title_lockout"));
}

TEST_F(ListEditorsTest, CategoriesAndTheirSubcategoriesOnTwoLevels) {
    auto* e = show(new CategoryListEditor);
    auto* c = static_cast<CategoryListEditor*>(e);
    ASSERT_EQ(e->rowLabelsForTest().size(), 6);
    EXPECT_EQ(e->rowLabelsForTest().at(2), translate("inventory.cat_tools"));

    type(translate("inventory.cat_tools"));
    enter();
    ASSERT_TRUE(waitUntil([&] { return toastText() == translate("settings.duplicate_item"); }));
    EXPECT_TRUE(backendValue("inventory_structure").is_null()) << "nothing written";
    dismissToast();

    type("Safes");
    enter();
    ASSERT_TRUE(waitUntil([&] { return e->rowLabelsForTest().size() == 7; }));
    EXPECT_EQ(e->rowLabelsForTest().last(), "Safes");
    // The order is a value of its own beside the structure, so it is waited for separately.
    ASSERT_TRUE(waitUntil([&] { return backendValue("inventory_structure_order").size() == 7; }));

    // A tap on a row opens its subcategories; a drag there, then back: the main order shows.
    test::mouseClick(e->rowWidgetForTest(0), QPointF(e->rowWidgetForTest(0)->width() / 2, 10));
    ASSERT_TRUE(waitUntil([&] { return c->selectedCategory() == QString("inventory.cat_keys"); }));
    // The main level also began with six rows, so this count alone would not prove that the level
    // changed; the wait above does.
    ASSERT_EQ(e->rowLabelsForTest().size(), 6);
    // Read before the move, which makes another subcategory the first.
    const QString firstSub = service().inventoryStructure()[0].subcategories.first();
    e->moveRow(0, 5);
    // Goes back without waiting for the save, so the subcategory order may still be pending and
    // must not be drawn on the main level.
    c->openCategory(std::nullopt);
    EXPECT_EQ(e->rowLabelsForTest().first(), translate("inventory.cat_keys"));
    EXPECT_EQ(e->rowLabelsForTest().size(), 7);
    ASSERT_TRUE(waitUntil([&] {
        const Json t = backendValue("inventory_structure");
        // The type is checked first because indexing a null value by key would throw.
        return t.is_object() && t["inventory.cat_keys"].back() == Json(firstSub.toStdString());
    }));
    EXPECT_EQ(backendValue("inventory_structure")["Safes"], Json::array()) << "the added category stays";

    // Deleting a main category asks with its own message and takes it from the order.
    const QString message = translateArgs("settings.delete_category_with_subcategories", {"Safes"});
    QStringList asked;
    // Row 6 is the seventh, the added "Safes". The texts of its confirmation land in the list.
    deleteRow(6, &asked);
    EXPECT_TRUE(asked.contains(message)) << asked.join(" | ").toStdString();
    ASSERT_TRUE(waitUntil([&] { return backendValue("inventory_structure_order").size() == 6; }));
    EXPECT_EQ(e->rowLabelsForTest().size(), 6);
}

TEST(ListEditorRules, ThePhoneCodeSearch) {
    const auto& table = phoneCountries();
    const auto isos = [&](const QString& text) {
        QStringList out;
        for (const PhoneCountry* c : filterPhoneCountries(table, text)) out << c->isoCode;
        return out;
    };
    EXPECT_EQ(isos("").size(), int(table.size()));
    EXPECT_TRUE(isos("49").contains("DE"));
    // The digits may stand anywhere in the dial code, not only at its start.
    for (const PhoneCountry* c : filterPhoneCountries(table, "49")) EXPECT_TRUE(c->dialCode.contains("49"));
    for (const char* text : {"DE", "de"}) {
        const QStringList found = isos(text);
        EXPECT_TRUE(found.contains("DE")) << text;
        // Checked in one direction only: every name containing "de" must be found, but entries may
        // also match by their code.
        for (const PhoneCountry& c : table)
            if (c.name.toLower().contains("de")) {
                EXPECT_TRUE(found.contains(c.isoCode)) << c.name.toStdString();
            }
    }
    EXPECT_TRUE(isos("zzzz").isEmpty());
}

TEST_F(ListEditorsTest, ThePhoneSheetStoresTheTappedCountryAndCloses) {
    // The same country twice: the second round picks the value already stored and must still close
    // its sheet, with an earlier sheet having been shown in the same window.
    for (const char* iso : {"DE", "DE"}) {
        SCOPED_TRACE(iso);
        auto sheet = test::track(showPhoneCodeSheet(window.get()));
        QPointer<FormTextField> search = shownPhoneSearch();
        ASSERT_FALSE(search.isNull());
        QTest::keyClicks(search->input(), "49");
        // The rows of this sheet only.
        QWidget* sheetRoot = sheetOf(search);
        ASSERT_NE(sheetRoot, nullptr);
        TappableSurface* germany = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            // Cleared on each poll, since filtering may replace the rows and a pointer from the
            // poll before could be stale.
            germany = nullptr;
            int shown = 0;
            for (TappableSurface* s : sheetRoot->findChildren<TappableSurface*>("settingsOption")) {
                if (!s->isVisible() || s->property("isoCode").toString().isEmpty()) continue;
                ++shown;
                if (s->property("isoCode").toString() == iso) germany = s;
            }
            // The row for the country is also in the unfiltered list, so a short list is required
            // as proof that the search has taken effect.
            return germany && shown < 10;
        })) <<
            [&] {
                // Runs only when the assertion fails, and reports the search text, the country
                // rows in the window and how many of them are visible.
                int all = 0, visible = 0;
                for (TappableSurface* s : window->findChildren<TappableSurface*>())
                    if (!s->property("isoCode").toString().isEmpty()) {
                        ++all;
                        visible += s->isVisible();
                    }
                return (search ? search->text().toStdString() : std::string("(field gone)")) + " " +
                       std::to_string(all) + " " + std::to_string(visible);
            }();
        test::mouseClick(germany);
        ASSERT_TRUE(waitUntil([&] { return sheet->done; }));
        EXPECT_EQ(service().defaultPhoneCountryCode(), iso);
        EXPECT_EQ(backendValue("default_phone_country_code"), iso);
        // Removes what the closed sheet left for later deletion before the next round searches the
        // window again.
        test::AnimClock::flushDeletes();
    }
}

TEST_F(ListEditorsTest, ThePhoneSheetSeparatesItsRowsWithThinDividers) {
    auto sheet = test::track(showPhoneCodeSheet(window.get()));
    QPointer<FormTextField> search = shownPhoneSearch();
    ASSERT_FALSE(search.isNull());
    QWidget* sheetRoot = sheetOf(search);
    ASSERT_NE(sheetRoot, nullptr);
    // Rows and dividers top to bottom: a divider between each two rows, none at the ends.
    auto pattern = [&] {
        QWidget* list = nullptr;
        for (TappableSurface* s : sheetRoot->findChildren<TappableSurface*>("settingsOption"))
            if (s->isVisible() && !s->property("isoCode").toString().isEmpty()) list = s->parentWidget();
        QString out;
        if (!list) return out;
        QList<QWidget*> shown;
        // Direct children only, or the widgets inside each row would be counted as entries of the
        // list.
        for (QWidget* w : list->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (w->isVisible()) shown << w;
        // Child order need not match the order on screen, so the position decides.
        std::sort(shown.begin(), shown.end(), [](QWidget* a, QWidget* b) { return a->y() < b->y(); });
        for (QWidget* w : shown)
            out += !w->property("isoCode").toString().isEmpty() ? QLatin1Char('r')
                   : w->height() == Layout::hairline            ? QLatin1Char('-')
                                                                : QLatin1Char('?');
        return out;
    };
    for (const char* text : {"", "49"}) {
        SCOPED_TRACE(text);
        search->setText(QString::fromLatin1(text));
        // Taken from the filter function itself, so the test needs no fixed number of countries.
        // Three matches, for example, give "r-r-r".
        const int rows = int(filterPhoneCountries(phoneCountries(), QString::fromLatin1(text)).size());
        ASSERT_GE(rows, 1);
        QString expected = QStringLiteral("r");
        for (int i = 1; i < rows; ++i) expected += QStringLiteral("-r");
        EXPECT_TRUE(waitUntil([&] { return pattern() == expected; })) << pattern().left(80).toStdString();
    }
    topSheet(window.get())->closeWithoutValue();
    // The sheet's result has to arrive before TearDown destroys the window it was shown in.
    ASSERT_TRUE(waitUntil([&] { return sheet->done; }));
}
