// The client form offscreen over the real clients table: its checks and where it scrolls, what
// a save writes (change map, history, result), an edit whose client went, removing rows, the
// form memory it gives back and its add tour.
#include "core/translations.h"
#include "features/clients/add_client_screen.h"
#include "features/clients/client_form_logic.h"
#include "sync/sync_fixture.h"
#include "tour_step_checks.h"
#include "ui/app_button.h"
#include "ui/form_text_field.h"
#include "ui/haptics.h"
#include "ui/inputs/phone_number_field.h"
#include "ui/inputs/phone_text.h"
#include "ui/motion.h"
#include "ui/toast.h"
#include "ui/toast_card.h"
#include "ui/ui_test_support.h"

#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qw {
namespace {

using namespace synctest;

// Opens the client form in an offscreen window, types into its fields, awaits save() and compares
// what the form shows with what reached the database. The fixture replaces time and surroundings:
// animations move only when a test advances the clock, closing is a callback that counts and keeps
// its result, and the tour is a recorder. Forms belong to the window, so the window has to go
// before the clock and the database do. Two tests in between skip the form and call the phone
// comparison and the change map directly.
class ClientFormTest : public SyncFixture {
protected:
    void SetUp() override {
        SyncFixture::SetUp();
        ThemeService::resetInstance();
        // Read through the fixture, so a test can switch reduced motion after set-up. The source
        // holds this fixture's address, which is why TearDown replaces it.
        Motion::setReducedSource([this] { return reduced; });
        clock = std::make_unique<test::AnimClock>();
        window = std::make_unique<QWidget>();
        window->resize(1200, 900);
        // A layout made with the window as parent installs itself there; open() relies on it.
        new QVBoxLayout(window.get());
        OverlayHost::setRoot(OverlayHost::install(window.get()));
        window->show();
    }
    void TearDown() override {
        // Destroys the forms a test left open. Deferred deletions run next, while the clock still
        // exists.
        window.reset();
        test::AnimClock::flushDeletes();
        clock.reset();
        Motion::setReducedSource({});
        SyncFixture::TearDown();
    }
    ClientRepo repo() {
        FeatureRepo::Deps d;
        d.client = client.get();
        d.database = db.get();
        ClientRepo r(d);
        // The form gets a repository by value, so the engine has to be set before the copy is
        // handed out.
        r.setSyncEngine(&engine());
        return r;
    }
    // With an id the form edits that client, without one it adds a new client. The caller may
    // delete the returned form; otherwise the window does.
    ClientFormState* open(std::optional<QString> id = std::nullopt, QuickFormMemory* memory = nullptr) {
        ClientFormDeps deps;
        deps.memory = memory;
        deps.tour = formTour.deps();
        deps.repo = repo();
        // Numbers typed without a dial code count as German: "170 1234567" is stored as
        // +491701234567.
        deps.defaultCountryCode = [] { return QStringLiteral("DE"); };
        deps.close = [this](std::optional<QVariantMap> result) {
            // The count runs on across several forms in one test, while the result is that of the
            // latest close.
            ++closes;
            closedWith = result;
        };
        auto* form = new ClientFormState(id, deps);
        window->layout()->addWidget(form);
        form->show();
        settle();
        // An edit loads its client asynchronously and has no name field until then, so touching
        // the fields earlier would dereference null.
        if (id) {
            EXPECT_TRUE(waitUntil([&] { return form->nameField() && !form->busy(); }));
        }
        settle();
        return form;
    }
    // Alternates events and clock steps, since handling one can start the other. The four rounds
    // advance the clock by 64, less than the 300 and 400 used below to let a row come or go.
    void settle() {
        for (int i = 0; i < 4; ++i) {
            pumpEvents(2);
            clock->advance(16);
        }
    }
    // Adds an extra row and types into it.
    PhoneNumberField* addRow(ClientFormState* form, const QString& typed) {
        test::mouseClick(form->phoneEditor()->addButton());
        clock->advance(300);
        // A new row is appended, so the last entry is the one just added.
        PhoneNumberField* row = form->phoneEditor()->entries().back()->field;
        row->input()->setText(typed);
        return row;
    }
    // No toast gives no value, which differs from any text, so comparing with a message also fails
    // when nothing was shown.
    std::optional<QString> toast() const {
        if (ToastCard* t = currentToastEntry()) return t->message();
        return std::nullopt;
    }
    // Reads the first cell without a check, so the query must give a row, as COUNT(*) does.
    qint64 count(const QString& sql) { return query(sql).at(0, 0).toInteger(); }

    bool reduced = false;
    std::unique_ptr<test::AnimClock> clock;
    std::unique_ptr<QWidget> window;
    int closes = 0;
    std::optional<QVariantMap> closedWith;
    test::RecordedTour formTour{true};
};

// Each row sets the form up, saves, and says which messages show, where the form scrolls and
// whether a client was stored.
TEST_F(ClientFormTest, ChecksAndWhereTheFormScrolls) {
    // The target is where the form scrolls; top stands for no particular widget, which
    // scrollToFirstError() reports as null.
    enum Target { top, name, row, email, none };
    struct Case {
        const char* name;
        QString clientName;
        QString mainPhone;
        QStringList extras;
        QString email;
        Target target;  // none: the save went through
        QStringList errors;
    };
    const QString ok = QStringLiteral("+49 170 1234567");
    // The digit count includes the dial code: "170 1234" becomes 49 1701234, nine digits, and is
    // refused. A duplicate is found by canonical number, so "+49 0170 1234567" equals the main
    // "+49 170 1234567". A row without digits is ignored instead of blocking the save. In rows
    // with several faults all messages show at once, but the scroll goes to the first.
    const Case cases[] = {
        {"blank name", "   ", ok, {}, "", name, {"clients.name_required"}},
        {"empty main phone", "Ann", "", {}, "", top, {"common.required"}},
        {"9-digit main phone", "Ann", "170 1234", {}, "", top, {"auth.phone_invalid"}},
        {"9-digit extra phone", "Ann", ok, {"151 1234"}, "", row, {"auth.phone_invalid"}},
        {"e-mail with a trailing blank", "Ann", ok, {}, "ann@example.com ", email, {"clients.invalid_email"}},
        {"e-mail without a dot after the at", "Ann", ok, {}, "ann@example", email, {"clients.invalid_email"}},
        {"e-mail with a letter outside A-Z", "Ann", ok, {}, "\u00e7a@example.com", email, {"clients.invalid_email"}},
        {"extra with dial code and national zero",
         "Ann",
         ok,
         {"+49 0170 1234567"},
         "",
         row,
         {"clients.phone_duplicate"}},
        {"extra typed with the row's country and a national zero",
         "Ann",
         "170 1234567",
         {"0170 1234567"},
         "",
         row,
         {"clients.phone_duplicate"}},
        {"extra of another number", "Ann", ok, {"+49 171 1234567"}, "", none, {}},
        {"digit-less extra row", "Ann", ok, {"( )"}, "", none, {}},
        {"name beats a bad row and the e-mail",
         " ",
         ok,
         {"151 1234"},
         "x@y",
         name,
         {"clients.name_required", "auth.phone_invalid", "clients.invalid_email"}},
        {"a bad row beats the e-mail",
         "Ann",
         ok,
         {"151 1234"},
         "x@y",
         row,
         {"auth.phone_invalid", "clients.invalid_email"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the client a passing row stored, so the count below belongs to this row alone.
        exec("DELETE FROM clients");
        closes = 0;
        ClientFormState* form = open();
        form->nameField()->setText(c.clientName);
        form->mainPhoneField()->input()->setText(c.mainPhone);
        QList<PhoneNumberField*> rows;
        for (const QString& extra : c.extras) rows << addRow(form, extra);
        form->emailField()->setText(c.email);
        await(form->save());
        settle();

        // Collected from top to bottom of the form; the expected keys are listed in the same
        // order.
        QStringList shown;
        if (auto e = form->nameField()->errorMessage()) shown << *e;
        if (auto e = form->mainPhoneField()->error()) shown << *e;
        for (PhoneNumberField* r : rows)
            if (auto e = r->error()) shown << *e;
        if (auto e = form->emailField()->errorMessage()) shown << *e;
        QStringList expected;
        for (const QString& key : c.errors) expected << translate(key);
        EXPECT_EQ(shown.join(" | ").toStdString(), expected.join(" | ").toStdString());

        const qint64 stored = count("SELECT COUNT(*) FROM clients");
        if (c.target == none) {
            EXPECT_EQ(stored, 1);
            EXPECT_EQ(closes, 1);
        } else {
            EXPECT_EQ(stored, 0);
            EXPECT_EQ(closes, 0);
            // For an extra phone the target is the whole row, not the input inside it.
            QWidget* expectedTarget = c.target == name    ? form->nameField()
                                      : c.target == email ? form->emailField()
                                      : c.target == row   ? form->phoneEditor()->entries().front()->row
                                                          : nullptr;
            EXPECT_EQ(form->scrollToFirstError(), expectedTarget);
        }
        // Closing only calls the callback here, so the form still exists and would stay in the
        // layout beside the next one.
        delete form;
    }
}

// Numbers that split into a dial code compare by it and their national digits without leading
// zeros; a number that splits into no country compares by its digits alone.
TEST(CanonicalPhone, SameNumberWhateverItsForm) {
    struct Case {
        const char* phone;
        const char* country;
        const char* canonical;
    };
    // "+49 0170 1234567" splits into 49 and 01701234567; without the leading zero that gives
    // 491701234567, the same as the form without the zero.
    const Case cases[] = {
        {"+49 170 1234567", "DE", "491701234567"}, {"+49 0170 1234567", "DE", "491701234567"},
        {"+4901701234567", "", "491701234567"},    {"0170 1234567", "", "01701234567"},
        {"(0170) 123-4567", "", "01701234567"},    {"", "DE", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(canonicalPhone(c.phone, c.country), c.canonical) << c.phone;
}

TEST(ClientChangeMap, KeysAndExtraPhones) {
    ClientFormInput in;
    in.name = "  Ann Lee ";
    in.phone = "+491701234567";
    in.email = "";
    const QList<ExtraPhone> extra{{"+491511234567", "DE"}};
    struct Case {
        const char* name;
        bool edit;
        bool hadExtras;
        QList<ExtraPhone> extras;
        QString phone;
        // A missing key and a null are different things: without the key the column is left alone,
        // with null it is cleared.
        std::optional<Json> extraPhones;  // none: no key
        Json countryCode;
    };
    // Null is written just when an edit takes away extras the client had. A client that had none
    // gets no key, so the save doesn't report a change that did not happen.
    const Case cases[] = {
        {"new client without extras", false, false, {}, "+491701234567", std::nullopt, "DE"},
        {"new client with an extra", false, false, extra, "+491701234567", extraPhonesToJson(extra), "DE"},
        {"edit after removing all extras", true, true, {}, "+491701234567", Json(nullptr), "DE"},
        {"edit of a client that never had extras", true, false, {}, "+491701234567", std::nullopt, "DE"},
        {"extras without a main phone count as none", false, false, extra, "", std::nullopt, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        in.extraPhones = c.extras;
        in.phone = c.phone;
        const Json map = buildClientChangeMap(in, "DE", c.edit, c.hadExtras);
        // Compared as a list, so the order of the keys counts too; extra_phones comes last when
        // present.
        QStringList keys;
        for (auto it = map.begin(); it != map.end(); ++it) keys << QString::fromStdString(it.key());
        QStringList expected = {"name", "email", "phone",    "country_code", "company", "address",
                                "city", "state", "zip_code", "tax_number",   "notes"};
        if (c.extraPhones) expected << "extra_phones";
        EXPECT_EQ(keys, expected);
        if (c.extraPhones) {
            EXPECT_EQ(map["extra_phones"], *c.extraPhones);
        }
        EXPECT_EQ(map["name"], "Ann Lee");
        EXPECT_TRUE(map["email"].is_null());
        EXPECT_EQ(map["country_code"], c.countryCode);
    }
}

TEST_F(ClientFormTest, CityOnlyEditLeavesOneExactHistoryNoteAndNoChangeLeavesNone) {
    exec("INSERT INTO clients (id, user_id, name, phone, country_code, city) "
         "VALUES ('c1', ?, 'Ann Lee', '+491701234567', 'DE', 'Leeds')",
         {userId});
    ClientFormState* form = open(QStringLiteral("c1"));
    ASSERT_EQ(form->cityField()->text(), "Leeds");
    // Saving without a change still reports success and closes the form, but adds no history.
    await(form->save());  // nothing changed
    EXPECT_EQ(count("SELECT COUNT(*) FROM client_history"), 0);
    EXPECT_EQ(toast(), translate("clients.update_success"));
    EXPECT_EQ(closes, 1);
    // An edit closes without a result; only a new client is handed back.
    EXPECT_FALSE(closedWith.has_value());
    delete form;

    form = open(QStringLiteral("c1"));
    form->cityField()->setText("York");
    await(form->save());
    const SqlResult rows = query("SELECT type, note, details FROM client_history WHERE client_id = 'c1'");
    ASSERT_EQ(rows.rowCount(), 1);
    EXPECT_EQ(rows.at(0, 0).toText(), "updated");
    // The note stores translation keys instead of translated words, with the old and the new value
    // around the arrow. Only the changed field is listed.
    EXPECT_EQ(rows.at(0, 1).toText(),
              QString::fromUtf8(R"({"key":"clients.history_fields_updated","namedArgs":{"fields":"clients.field_city",)"
                                R"("details":"clients.field_city: Leeds → York"}})"));
    EXPECT_EQ(Json::parse(rows.at(0, 2).toText().toStdString()), (Json{{"name", "Ann Lee"}}));
    EXPECT_EQ(query("SELECT city FROM clients WHERE id = 'c1'").at(0, 0).toText(), "York");
    EXPECT_EQ(closes, 2);
}

TEST_F(ClientFormTest, EditAfterRemovingEveryExtraPhoneClearsThem) {
    exec("INSERT INTO clients (id, user_id, name, phone, country_code, extra_phones) VALUES ('c1', ?, 'Ann', "
         "'+491701234567', 'DE', '[{\"phone\":\"+491511234567\",\"country_code\":\"DE\"}]')",
         {userId});
    // With reduced motion a removed row leaves at once, so the clock needs no advance before the
    // save.
    reduced = true;
    ClientFormState* form = open(QStringLiteral("c1"));
    ASSERT_EQ(form->phoneEditor()->entries().size(), 1u);
    form->phoneEditor()->removeRow(form->phoneEditor()->entries().front()->id);
    await(form->save());
    // The column goes back to NULL and not to an empty JSON list.
    EXPECT_TRUE(query("SELECT extra_phones FROM clients WHERE id = 'c1'").at(0, 0).isNull());
    const SqlResult note = query("SELECT note FROM client_history WHERE client_id = 'c1'");
    ASSERT_EQ(note.rowCount(), 1);
    EXPECT_TRUE(note.at(0, 0).toText().contains("clients.field_extra_phones: +491511234567 → "));
}

// The client went here before the save: nothing is written, the form says so and stays open.
TEST_F(ClientFormTest, EditOfAClientThatWentSavesNothingAndStaysOpen) {
    exec("INSERT INTO clients (id, user_id, name, phone, country_code) VALUES ('c1', ?, 'Ann', '+491701234567', "
         "'DE')",
         {userId});
    ClientFormState* form = open(QStringLiteral("c1"));
    form->nameField()->setText("Ann Leigh");
    // Marks the client as deleted behind the open form; the row itself stays in the table.
    exec("UPDATE clients SET deleted_at = '2026-01-01T00:00:00.000Z' WHERE id = 'c1'");
    await(form->save());
    EXPECT_EQ(toast(), translate("common.not_found"));
    EXPECT_EQ(closes, 0);
    EXPECT_EQ(form->nameField()->text(), "Ann Leigh");
    // The form must be usable again after the refusal, with the typed name still in it.
    EXPECT_FALSE(form->busy());
    EXPECT_EQ(query("SELECT name FROM clients WHERE id = 'c1'").at(0, 0).toText(), "Ann");
    EXPECT_EQ(count("SELECT COUNT(*) FROM client_history"), 0);
}

TEST_F(ClientFormTest, CreatingClosesWithTheNewClientAndACreatedEntry) {
    ClientFormState* form = open();
    form->nameField()->setText(" Ann Lee ");
    form->mainPhoneField()->input()->setText("+49 170 1234567");
    form->companyField()->setText("Lee Locks");
    await(form->save());
    ASSERT_EQ(closes, 1);
    ASSERT_TRUE(closedWith.has_value());
    // The id is in the result already, so the caller can find the new client without a search.
    const QString id = closedWith->value("id").toString();
    EXPECT_FALSE(id.isEmpty());
    EXPECT_EQ(closedWith->value("name").toString(), "Ann Lee");
    EXPECT_EQ(closedWith->value("company").toString(), "Lee Locks");
    EXPECT_TRUE(closedWith->value("email").isNull());
    const SqlResult stored = query("SELECT name, country_code, total_jobs FROM clients WHERE id = ?", {id});
    ASSERT_EQ(stored.rowCount(), 1);
    EXPECT_EQ(stored.at(0, 1).toText(), "DE");
    const SqlResult history = query("SELECT type, details FROM client_history WHERE client_id = ?", {id});
    ASSERT_EQ(history.rowCount(), 1);
    EXPECT_EQ(history.at(0, 0).toText(), "created");
    // The history entry's details hold the trimmed name and nothing else.
    EXPECT_EQ(Json::parse(history.at(0, 1).toText().toStdString()), (Json{{"name", "Ann Lee"}}));
    EXPECT_EQ(toast(), translate("clients.add_success"));
}

TEST_F(ClientFormTest, RemovingARowOnceAtOnceWithoutAnimations) {
    struct Case {
        bool reducedMotion;
        int rowsRightAfter;
    };
    // With animations the leaving row stays among the entries until its animation ends, so two are
    // left right after the click. With reduced motion it is gone at once and one is left.
    for (const Case& c : {Case{false, 2}, Case{true, 1}}) {
        SCOPED_TRACE(c.reducedMotion);
        reduced = c.reducedMotion;
        int taps = 0;
        // The sink refers to the local counter, so it is taken out again before the loop body
        // ends.
        Haptics::setSink([&taps](Haptics::Kind) { ++taps; });
        ClientFormState* form = open();
        form->mainPhoneField()->input()->setText("+49 170 1234567");
        addRow(form, "+49 151 1234567");
        addRow(form, "+49 152 1234567");
        PhoneListEditor* editor = form->phoneEditor();
        PhoneRowButton* remove = editor->entries().front()->removeButton;
        EXPECT_EQ(taps, 2) << "each added row is felt";
        taps = 0;
        test::mouseClick(remove);
        // The second click hits a row that is already leaving; it must neither be felt nor remove
        // another row.
        test::mouseClick(remove);
        EXPECT_EQ(taps, 1);
        // The input leaves the removed phone out at once, even while its row is still animating.
        EXPECT_EQ(form->input().extraPhones, (QList<ExtraPhone>{{"+491521234567", "DE"}}));
        EXPECT_EQ(int(editor->entries().size()), c.rowsRightAfter);
        clock->advance(400);
        test::AnimClock::flushDeletes();
        EXPECT_EQ(editor->entries().size(), 1u);
        Haptics::setSink({});
        delete form;
    }
}

// Leaving a new client's form without saving keeps what was typed (extra phones too) in the
// quick add's memory, blanks left out; a form opened on that memory starts from it. An edit
// leaves the memory as it was.
TEST_F(ClientFormTest, ANewClientsInputStaysInTheFormMemory) {
    exec("INSERT INTO clients (id, user_id, name, phone, country_code) VALUES ('c1', ?, 'Ann', '+491701234567', "
         "'DE')",
         {userId});
    const struct {
        const char* name;
        std::optional<QString> id;
        // For the edit this is the name absorbed below, not the one typed into the form.
        QString remembered;
        int extraPhones;
    } cases[] = {
        {"new client", std::nullopt, "Nora Quill", 1},
        {"edited client", QString("c1"), "Quick Name", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Must outlive the form, which writes into it while being destroyed.
        QuickFormMemory memory;
        memory.absorb(Json{{"name", "Quick Name"}, {"city", "Bremen"}});
        ClientFormState* form = open(c.id, &memory);
        if (!c.id) {
            EXPECT_EQ(form->cityField()->text(), "Bremen") << "starts from the memory";
        }
        form->nameField()->setText("Nora Quill");
        form->cityField()->setText("");
        form->mainPhoneField()->input()->setText("+49 170 1234567");
        addRow(form, "+49 151 1234567");
        // Deleting the form without saving is what hands its input back to the memory.
        delete form;
        EXPECT_EQ(memory.textOf("name"), c.remembered);
        EXPECT_EQ(memory.textOf("city"), "Bremen") << "a cleared field leaves the remembered value";
        EXPECT_FALSE(memory.contains("notes"));
        EXPECT_EQ(memory.readMapList("extra_phones").value_or(std::vector<Json>{}).size(), size_t(c.extraPhones));
        if (c.id) continue;
        ClientFormState* again = open(std::nullopt, &memory);
        EXPECT_EQ(again->nameField()->text(), "Nora Quill");
        // The extra phone comes back as a row of its own, not just as remembered data.
        ASSERT_EQ(again->phoneEditor()->entries().size(), size_t(1));
        delete again;
    }
}

// Remembered extra phones are read like a stored client's: a JSON text or a list of maps;
// anything unreadable gives none, and the rest of the memory still fills the form.
TEST_F(ClientFormTest, RememberedExtraPhonesAreReadFromTextOrFromAList) {
    const Json phone{{"phone", "+491511234567"}, {"country_code", "DE"}};
    const struct {
        const char* name;
        // Goes into the memory unchecked, so reading it must cope with each of these kinds of
        // value.
        Json value;
        QStringList phones;
    } cases[] = {
        {"a JSON text", R"([{"phone":"+491511234567","country_code":"DE"}])", {"+491511234567 DE"}},
        {"a list of maps", Json::array({phone}), {"+491511234567 DE"}},
        {"an unreadable text", "[{phone", {}},
        {"a number", 42, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QuickFormMemory memory;
        memory.absorb(Json{{"name", "Nora Quill"}, {"extra_phones", c.value}});
        ClientFormState* form = open(std::nullopt, &memory);
        QStringList phones;
        for (const auto& entry : form->phoneEditor()->entries()) phones << entry->phone + ' ' + entry->countryCode;
        EXPECT_EQ(phones, c.phones);
        EXPECT_EQ(form->nameField()->text(), "Nora Quill");
        delete form;
    }
}

// The add tour starts once, after the first frame of a new client's form, never for an edit;
// every step points at a part of the form that is shown and has its texts, and its end closes
// the form.
TEST_F(ClientFormTest, TheAddTourRunsOnceOverShownPartsOfANewForm) {
    ClientFormState* form = open();
    // The tour waits for the first frame, so events and clock have to run before it can be seen.
    settle();
    ASSERT_EQ(formTour.steps.size(), 1);
    EXPECT_EQ(test::checkedTourStepKeys(form, formTour.steps.first()),
              (QStringList{"_intro", "name", "company", "tax_number", "phone", "email", "address", "notes", "save"}));
    // Index 6 is the address: the steps count from 0 with _intro, name, company, tax_number, phone
    // and email before it.
    EXPECT_TRUE(formTour.steps.first().at(6).pinned) << "the address block's explanation sits at the top";
    formTour.close();
    EXPECT_EQ(closes, 1) << "the tour's end closes the form";
    EXPECT_FALSE(closedWith.has_value());

    exec("INSERT INTO clients (id, user_id, name, phone, country_code) VALUES ('c1', ?, 'Ann', '+491701234567', "
         "'DE')",
         {userId});
    open(QStringLiteral("c1"));
    settle();
    EXPECT_EQ(formTour.steps.size(), 1) << "an edit has no tour";
    // One request in total: the edit did not even ask whether the tour is due.
    EXPECT_EQ(formTour.asked, QStringList{kClientAddTour});
}

}  // namespace
}  // namespace qw
