// The action lists under record rows of the search overlay, over the real tables and a
// desktop opener that records what it was asked to open.
#include "features_fixture.h"

#include "core/log.h"
#include "core/translations.h"
#include "features/spark/spark_actions.h"
#include "platform/desktop_opener.h"
#include "support/wait_until.h"
#include "ui/app_icons.h"
#include "ui/overlay_host.h"
#include "ui/toast.h"
#include "ui/toast_card.h"

#include <QWidget>
#include <stdexcept>

namespace qw::test {
namespace {

// Answers canOpenUrl by scheme alone and records each address that was opened. A call that throws
// records nothing, so an empty list means that no open succeeded.
struct FakeOpener : DesktopOpener {
    QStringList openable;
    QList<QUrl> opened;
    const char* failure = nullptr;  // what opening throws, when set
    QString failingScheme;          // only this scheme throws, when set
    bool canOpenUrl(const QUrl& url) override { return openable.contains(url.scheme()); }
    bool openUrl(const QUrl& url) override {
        // With failure set and failingScheme empty, every scheme throws. Naming a scheme lets the
        // others succeed, which would reveal a second try with another link.
        if (failure && (failingScheme.isEmpty() || url.scheme() == failingScheme)) throw std::runtime_error(failure);
        opened << url;
        return true;
    }
    bool openFile(const QString&) override { return false; }
};

// Keeps the order of the actions, so comparing the list checks their order as well as their
// presence.
QStringList labelsOf(const std::vector<SparkAction>& actions) {
    QStringList out;
    for (const SparkAction& a : actions) out << a.label;
    return out;
}

// Expected texts are looked up by key, so rewording a translation does not break the tests.
QString en(const char* key) { return translate(QString::fromLatin1(key)); }

class SparkActionsTest : public FeaturesTest {
protected:
    // The clients differ in what their actions depend on: "two" has two numbers and no address,
    // "one" has a number and an address, "none" has neither. The vehicles lack a usable client in
    // two ways: "loose" names none, and "orphan" names one that does not exist.
    void SetUp() override {
        FeaturesTest::SetUp();
        user_ = signIn();
        window_.resize(800, 600);
        OverlayHost::install(&window_);
        window_.show();
        const SqlValue u = user_;
        // The second number sits in a JSON list in extra_phones. Together with phone this gives
        // the client two numbers, enough to need the chooser.
        insert("clients", {{"id", "two"},
                           {"user_id", u},
                           {"name", "Ann"},
                           {"phone", "+49 151 9"},
                           {"extra_phones", R"([{"phone":"0170 2"}])"}});
        // The plus sign, spaces and brackets are deliberate: the phone link must keep them, the
        // WhatsApp link must drop them.
        insert("clients",
               {{"id", "one"}, {"user_id", u}, {"name", "Bob"}, {"phone", "+49 (151) 7"}, {"address", "1 Road"}});
        insert("clients", {{"id", "none"}, {"user_id", u}, {"name", "Cy"}});
        insert("vehicles", {{"id", "loose"}, {"user_id", u}, {"make", "Ford"}, {"model", "Ka"}});
        insert("vehicles",
               {{"id", "orphan"}, {"user_id", u}, {"make", "Ford"}, {"model", "Ka"}, {"client_id", "deleted"}});
        insert("invoices", {{"id", "inv"},
                            {"user_id", u},
                            {"invoice_no", "I-1"},
                            {"invoice_date", "2024-05-01T10:00:00.000Z"},
                            {"due_date", "2024-05-15T10:00:00.000Z"}});
    }

    // The opener and the module switch are reached through the fixture, so later changes to
    // opener_ or propertiesOn_ are seen without building new dependencies. The form opener, phone
    // chooser and clock stay unset; tests that need them fill them in.
    SparkActionDeps actionDeps() {
        SparkActionDeps d;
        d.repo = deps();
        d.opener = &opener_;
        d.moduleEnabled = [this](const QString& m) { return m != QStringLiteral("properties") || propertiesOn_; };
        return d;
    }

    // Builds the target from type and id without checking that the record exists, which lets tests
    // ask for the actions of a missing one.
    std::vector<SparkAction> actionsOf(TodoLinkType type, const char* id) {
        SparkTarget t = SparkTarget::forRecord(type, QString::fromLatin1(id));
        t.title = QStringLiteral("Row");
        return await(SparkModuleSearch::actionsFor(actionDeps(), t));
    }

    // Returns no value when no toast is up, so a comparison with an expected text fails instead of
    // reading through a null pointer.
    std::optional<QString> toast() {
        if (ToastCard* t = currentToastEntry()) return t->message();
        return std::nullopt;
    }

    QString user_;
    QWidget window_;
    FakeOpener opener_;
    bool propertiesOn_ = true;
};

TEST_F(SparkActionsTest, EachKindGetsItsActionsAndAddTaskLast) {
    const QString call = en("clients.call_via_phone");
    const QString link = en("form_link.create_vehicle_link");
    const QString propertyLink = en("form_link.create_property_link");
    const QString addTask = en("todo.add_task");
    // This client has numbers but no address, so the maps action is missing; the next check has
    // the address and gets it between WhatsApp and the links.
    EXPECT_EQ(labelsOf(actionsOf(TodoLinkType::client, "two")),
              (QStringList{call, "WhatsApp", link, propertyLink, addTask}));
    EXPECT_EQ(labelsOf(actionsOf(TodoLinkType::client, "one")),
              (QStringList{call, "WhatsApp", en("common_actions.open_in_maps"), link, propertyLink, addTask}));
    // From here on the properties module counts as off, which removes the property link. Client
    // "none" has no number or address either, so only the vehicle link and add-task remain.
    propertiesOn_ = false;
    EXPECT_EQ(labelsOf(actionsOf(TodoLinkType::client, "none")), (QStringList{link, addTask}));
    // A client that is not in the table still gets add-task, whereas a missing vehicle below gets
    // an empty list.
    EXPECT_EQ(labelsOf(actionsOf(TodoLinkType::client, "gone")), QStringList{addTask});
    // A vehicle without client, or whose client is gone, offers only add-task; a missing one nothing.
    EXPECT_EQ(labelsOf(actionsOf(TodoLinkType::vehicle, "loose")), QStringList{addTask});
    EXPECT_EQ(labelsOf(actionsOf(TodoLinkType::vehicle, "orphan")), QStringList{addTask});
    EXPECT_TRUE(actionsOf(TodoLinkType::vehicle, "missing").empty());
    EXPECT_EQ(labelsOf(actionsOf(TodoLinkType::invoice, "inv")), QStringList{addTask});
    EXPECT_EQ(labelsOf(actionsOf(TodoLinkType::todo, "t")), (QStringList{en("todo.mark_complete"), en("todo.snooze")}));
    // A command row is not a record and has no actions of its own.
    SparkTarget command = SparkTarget::withTarget(SparkKind::komut, QStringLiteral("/clients"));
    EXPECT_TRUE(await(SparkModuleSearch::actionsFor(actionDeps(), command)).empty());
}

// New job and create invoice are offered only once their forms are put in; running one opens
// its form with the record it was chosen on.
TEST_F(SparkActionsTest, NewJobAndCreateInvoiceOpenTheirFormsWithTheRecord) {
    const SqlValue u = user_;
    insert("vehicles", {{"id", "owned"},
                        {"user_id", u},
                        {"make", "Ford"},
                        {"model", "Ka"},
                        {"license_plate", "B-KA 1"},
                        {"client_id", "one"}});
    insert("properties",
           {{"id", "home"}, {"user_id", u}, {"name", "Home"}, {"address", "1 Road"}, {"client_id", "one"}});
    // Two jobs of the same client that differ in one point: inv2 below refers to "billed" through
    // job_id, so only "open" may offer to create an invoice.
    insert("jobs", {{"id", "open"},
                    {"user_id", u},
                    {"title", "Lock"},
                    {"client_id", "one"},
                    {"scheduled_date", "2024-05-01T10:00:00.000Z"}});
    insert("jobs", {{"id", "billed"},
                    {"user_id", u},
                    {"title", "Key"},
                    {"client_id", "one"},
                    {"scheduled_date", "2024-05-01T10:00:00.000Z"}});
    insert("invoices", {{"id", "inv2"},
                        {"user_id", u},
                        {"invoice_no", "I-2"},
                        {"job_id", "billed"},
                        {"invoice_date", "2024-05-01T10:00:00.000Z"},
                        {"due_date", "2024-05-15T10:00:00.000Z"}});
    const QString newJob = en("jobs.new_job");
    const QString createInvoice = en("jobs.create_invoice");
    // Checked before the forms are put in, when neither action may appear even though the records
    // would allow it.
    EXPECT_FALSE(labelsOf(actionsOf(TodoLinkType::client, "one")).contains(newJob));
    EXPECT_FALSE(labelsOf(actionsOf(TodoLinkType::job, "open")).contains(createInvoice));

    // The form functions hold references to these two vectors, so the forms are taken out again
    // before the test returns and the vectors go away.
    std::vector<SparkJobPreset> jobPresets;
    std::vector<Json> invoiceJobs;
    SparkActionForms forms;
    // Returns a bare widget in place of the form and notes what it was given. The widget has no
    // parent; the openForm function further down deletes it.
    forms.jobForm = [&jobPresets](const SparkJobPreset& p) -> QWidget* {
        jobPresets.push_back(p);
        return new QWidget;
    };
    forms.invoiceFromJob = [&invoiceJobs](const Json& job) -> QWidget* {
        invoiceJobs.push_back(job);
        return new QWidget;
    };
    // This setting lies outside the fixture and would carry over into later tests, hence the empty
    // set at the end.
    setSparkActionForms(forms);
    // vehicleText and propertyText are the texts the job form should receive for that record;
    // nullptr means the preset has none. The vehicle without a client and the job already billed
    // must offer neither action.
    const struct {
        TodoLinkType type;
        const char* id;
        const char* action;  // nullptr: offered neither
        const char* vehicleText;
        const char* propertyText;
    } cases[] = {
        {TodoLinkType::client, "one", "jobs.new_job", nullptr, nullptr},
        {TodoLinkType::vehicle, "owned", "jobs.new_job", "Ford Ka", nullptr},
        {TodoLinkType::property, "home", "jobs.new_job", nullptr, "Home - 1 Road"},
        {TodoLinkType::vehicle, "loose", nullptr, nullptr, nullptr},
        {TodoLinkType::job, "open", "jobs.create_invoice", nullptr, nullptr},
        {TodoLinkType::job, "billed", nullptr, nullptr, nullptr},
    };
    // Every action of these rows draws an icon of the set.
    for (TodoLinkType type : {TodoLinkType::client, TodoLinkType::job, TodoLinkType::todo})
        for (const SparkAction& a : actionsOf(type, type == TodoLinkType::job ? "open" : "one"))
            EXPECT_TRUE(AppIcons::has(a.icon)) << a.label.toStdString() << ": " << a.icon.toStdString();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // Both lists are shared by all cases, so they are emptied to let each case expect exactly
        // one entry.
        jobPresets.clear();
        invoiceJobs.clear();
        int opened = 0;
        SparkActionDeps d = actionDeps();
        // Takes the place of showing the form: it counts the call and frees the widget. The
        // co_return makes the lambda a coroutine, as the task it returns requires.
        d.openForm = [&opened](QWidget*, QWidget* form) -> QCoro::Task<void> {
            ++opened;
            delete form;
            co_return;
        };
        SparkTarget t = SparkTarget::forRecord(c.type, QString::fromLatin1(c.id));
        const std::vector<SparkAction> actions = await(SparkModuleSearch::actionsFor(d, t));
        const QStringList labels = labelsOf(actions);
        // For these records the absence of both labels is the whole check, as there is no action
        // to run.
        if (!c.action) {
            EXPECT_FALSE(labels.contains(newJob) || labels.contains(createInvoice)) << labels.join(", ").toStdString();
            continue;
        }
        // indexOf gives -1 when the label is missing. The assertion stops that value from being
        // used as an index in the next step.
        const qsizetype at = labels.indexOf(en(c.action));
        ASSERT_GE(at, 0) << labels.join(", ").toStdString();
        await(actions[size_t(at)].run(&window_));
        EXPECT_EQ(opened, 1);
        // Invoice forms receive the job itself as JSON, not a preset, so this branch checks the id
        // and skips the preset checks below.
        if (c.type == TodoLinkType::job) {
            ASSERT_EQ(invoiceJobs.size(), 1u);
            EXPECT_EQ(invoiceJobs[0].value("id", ""), "open");
            continue;
        }
        ASSERT_EQ(jobPresets.size(), 1u);
        const SparkJobPreset& p = jobPresets[0];
        // All three remaining records lead to client "one": the client row itself, and the vehicle
        // and the property through their client_id.
        EXPECT_EQ(p.clientId, "one");
        EXPECT_EQ(p.clientName, "Bob");
        EXPECT_EQ(p.vehicleId.has_value(), c.vehicleText != nullptr);
        if (c.vehicleText) {
            // Only the beginning is compared, so the text may go on after make and model, for
            // instance with the plate.
            EXPECT_TRUE(p.vehicleText.value_or("").startsWith(QString::fromLatin1(c.vehicleText)));
        }
        // A missing text and a nullptr in the table both become an empty string, so one comparison
        // serves records with and without a property.
        EXPECT_EQ(p.propertyText.value_or(""), QString::fromLatin1(c.propertyText ? c.propertyText : ""));
    }
    setSparkActionForms({});
}

TEST_F(SparkActionsTest, OnePhoneCallsAtOnceAndTwoOpenTheChooser) {
    opener_.openable = {QStringLiteral("tel")};
    const std::vector<SparkAction> single = actionsOf(TodoLinkType::client, "one");
    // Index 0 is the call action, the first label in the order checked above. With one number it
    // needs no chooser, and none is set here.
    await(single[0].run(&window_));
    ASSERT_EQ(opener_.opened.size(), 1);
    // Spaces become %20 while the plus sign and brackets stay, so the number is passed on as it
    // was stored.
    EXPECT_EQ(opener_.opened[0].toEncoded(), "tel:+49%20%28151%29%207");

    QStringList offered;
    SparkActionDeps d = actionDeps();
    // Plays a user who picks the second entry. It also keeps the list it was shown, so that the
    // order of the numbers can be checked: phone first, then the extra ones.
    d.choosePhone = [&offered](QWidget*, QStringList numbers, QString) -> QCoro::Task<std::optional<QString>> {
        offered = numbers;
        co_return numbers.value(1);
    };
    SparkTarget two = SparkTarget::forRecord(TodoLinkType::client, QStringLiteral("two"));
    const auto actions = await(SparkModuleSearch::actionsFor(d, two));
    await(actions[0].run(&window_));
    EXPECT_EQ(offered, (QStringList{"+49 151 9", "0170 2"}));
    ASSERT_EQ(opener_.opened.size(), 2);
    // The number dialled is the one the chooser returned, not the client's first.
    EXPECT_EQ(opener_.opened[1].toEncoded(), "tel:0170%202");
}

TEST_F(SparkActionsTest, WhatsAppGetsDigitsOnlyFallsBackToTheWebLinkAndElseShowsTheError) {
    const std::vector<SparkAction> actions = actionsOf(TodoLinkType::client, "one");
    // Index 1 follows the call action. The reference points into the vector above, which has to
    // stay alive and unchanged while it is used.
    const SparkAction& whatsApp = actions[1];
    // The stored "+49 (151) 7" becomes 491517 in both links. The cases go from both schemes
    // available, to the web link alone, to nothing at all.
    const struct {
        QStringList openable;
        const char* link;
    } cases[] = {
        {{"whatsapp", "https"}, "whatsapp://send?phone=491517"},
        {{"https"}, "https://wa.me/491517"},
        {{}, nullptr},
    };
    for (const auto& c : cases) {
        // Changed after the action was built and still respected, so what the desktop can open is
        // asked on each run.
        opener_.openable = c.openable;
        opener_.opened.clear();
        await(whatsApp.run(&window_));
        // When nothing can be opened, no address may be recorded and the user must see the general
        // error.
        if (!c.link) {
            EXPECT_TRUE(opener_.opened.isEmpty());
            EXPECT_EQ(toast(), en("common.error"));
            continue;
        }
        ASSERT_EQ(opener_.opened.size(), 1) << c.link;
        EXPECT_EQ(opener_.opened[0].toString(QUrl::FullyEncoded), QString::fromLatin1(c.link));
    }
}

// A desktop that fails while opening: the overlay's own log line names what failed, and the
// user sees the same toast as when nothing can open the link.
TEST_F(SparkActionsTest, AFailingOpenIsLoggedAsTheOverlaysAndShowsItsToast) {
    // The sink writes into this local list, so it has to be replaced before the test ends.
    QStringList lines;
    log::setSink([&lines](const QString& line) { lines << line; });
    const std::vector<SparkAction> actions = actionsOf(TodoLinkType::client, "one");
    // Every scheme counts as openable, so the error comes from the opening itself and not from a
    // desktop without a handler.
    opener_.openable = {QStringLiteral("tel"), QStringLiteral("whatsapp"), QStringLiteral("https")};
    opener_.failure = "no handler";
    // A failing app link is not followed by an unasked try of the web link: the error is
    // reported even though the web link would open.
    const struct {
        // Index into the client's actions: 0 calls, 1 opens WhatsApp. An empty failingScheme makes
        // every open throw; "whatsapp" leaves https working, so a second try with the web link
        // would show up in opened.
        size_t action;
        const char* failingScheme;
        const char* logged;
        const char* toastKey;
    } cases[] = {
        {0, "", "[Spark] arama açılamadı: no handler", "common.cannot_call"},
        {1, "", "[Spark] WhatsApp açılamadı: no handler", "common.error"},
        {1, "whatsapp", "[Spark] WhatsApp açılamadı: no handler", "common.error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.logged) + " / " + c.failingScheme);
        lines.clear();
        // Two cases expect the same text, so an old toast left on screen could make the next case
        // pass by itself.
        dismissToast();
        opener_.failingScheme = QString::fromLatin1(c.failingScheme);
        await(actions[c.action].run(&window_));
        // The expected lines contain Turkish letters, which fromLatin1 would garble. contains()
        // allows other log lines beside this one.
        EXPECT_TRUE(lines.contains(QString::fromUtf8(c.logged))) << lines.join(u'\n').toStdString();
        EXPECT_EQ(toast(), en(c.toastKey));
        EXPECT_TRUE(opener_.opened.isEmpty());
    }
    log::setSink({});
}

TEST_F(SparkActionsTest, SnoozeMovesTheDueDateFromNowAndCompleteClosesTheTask) {
    // The due date is long past, so a snooze counted from it would give a clearly different day
    // than one counted from now.
    insert("todos",
           {{"id", "t1"}, {"user_id", SqlValue(user_)}, {"task", "Call"}, {"due_date", "2024-05-01T10:00:00.000Z"}});
    SparkActionDeps d = actionDeps();
    // A late hour is chosen so that a day's delay must keep the time: 10 March 22:30 plus 24 hours
    // is 11 March 22:30, the value checked below.
    d.now = [] { return QDateTime(QDate(2025, 3, 10), QTime(22, 30), Qt::UTC); };
    const std::vector<SparkAction> actions = todoQuickActions(d, QStringLiteral("t1"));
    // Snooze is the second action and needs a delay, so it fills runWithDelay. Calling an empty
    // function would throw, hence the check first.
    ASSERT_TRUE(actions[1].runWithDelay);
    await(actions[1].runWithDelay(&window_, std::chrono::hours(24)));
    EXPECT_EQ(db().selectBlocking("SELECT due_date FROM todos WHERE id = 't1'").at(0, 0).toText(),
              QStringLiteral("2025-03-11T22:30:00.000Z"));
    // Runs on the task just snoozed and must close it. The toast is read after this step, so it
    // reports the state once both actions are done.
    await(actions[0].run(&window_));
    EXPECT_EQ(db().selectBlocking("SELECT is_completed FROM todos WHERE id = 't1'").at(0, 0).toInteger(), 1);
    EXPECT_EQ(toast(), en("todo.update_success"));
}

}  // namespace
}  // namespace qw::test
