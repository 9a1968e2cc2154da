// The screens one module opens for another's records: each kind reaches its own opener with the
// caller's arguments, a kind without one answers nothing, and the program's wiring opens the
// owning module's forms.
#include "features_fixture.h"

#include "features/jobs/add_job_screen.h"
#include "features/lists/record_openers.h"
#include "features/properties/add_property_screen.h"
#include "features/properties/quick_property_form.h"
#include "features/todos/add_todo_screen.h"
#include "features/vehicles/add_vehicle_screen.h"
#include "features/vehicles/quick_vehicle_form.h"
#include "features/wiring/feature_hooks.h"
#include "support/await_task.h"
#include "ui/app_router.h"

#include <QLabel>
#include <QScopeGuard>
#include <QStackedWidget>

namespace qw::test {
namespace {

// Exercises a process-wide table of openers keyed by record kind, first with recording fakes and
// then with what registerFeatureHooks puts there. The fakes log a line holding their kind and
// arguments, and hand back a value carrying the kind's number, so both the log and the result show
// who answered. Because the table outlives a test, the tests that replace entries call
// registerFeatureHooks again on the way out through a scope guard. The wiring tests call it first,
// then check the concrete type of the page or form state that comes back. This coroutine gives the
// fakes a result that is ready at once.
QCoro::Task<std::optional<QVariantMap>> answer(QVariantMap map) { co_return map; }

// Flattens the arguments into one comparable string: client c1, name Ada and repo 7 give
// "c1:Ada:7", while default arguments give "-:-:none". The repo must hold an int here, since
// any_cast throws for another type.
QString argsText(const RecordOpenArgs& args) {
    return args.clientId.value_or(QStringLiteral("-")) + QLatin1Char(':') +
           args.clientName.value_or(QStringLiteral("-")) + QLatin1Char(':') +
           (args.repo.has_value() ? QString::number(std::any_cast<int>(args.repo)) : QStringLiteral("none"));
}

// The fakes are named by the enum's numeric value, and the expected strings below rely on it:
// client 0, vehicle 1, property 2, job 3, task 4, invoice 5. Reordering the enum changes those
// strings.
const std::vector<RecordOpenKind> allKinds = {RecordOpenKind::client, RecordOpenKind::vehicle, RecordOpenKind::property,
                                              RecordOpenKind::job,    RecordOpenKind::task,    RecordOpenKind::invoice};

TEST(RecordOpeners, EachKindReachesItsOwnOpenersWithTheCallersArguments) {
    // Declared before the other locals, so it runs after they are destroyed, and also when a
    // failed ASSERT returns early.
    const auto restore = qScopeGuard([] {
        // The kinds the wiring leaves without one would keep openers over this test's locals.
        for (RecordOpenKind kind : allKinds) {
            setQuickStartPage(kind, nullptr);
            setKeptQuickSheet(kind, {});
        }
        // Comes after the clearing loop, so that the wiring's own entries are not wiped again.
        registerFeatureHooks();
    });
    QStackedWidget stack;
    AppRouter router(&stack);
    QuickAddFlow flow;
    std::vector<QString> calls;
    for (RecordOpenKind kind : allKinds) {
        const QString name = QString::number(static_cast<int>(kind));
        // The name is captured by value because it lives for one loop pass only, while calls and
        // router outlive the loop and can be captured by reference.
        setRecordFormOpener(kind, [&calls, &router, name](AppRouter& on, RecordOpenArgs args) {
            EXPECT_EQ(&on, &router);
            calls.push_back(QStringLiteral("form ") + name + QLatin1Char(':') + argsText(args));
            // The id carries the kind's number, so the awaited record shows which opener produced
            // it.
            return answer({{QStringLiteral("id"), name}});
        });
        setRecordFormPage(kind, [&calls, name](AppRouter*, RecordOpenArgs args) -> QWidget* {
            calls.push_back(QStringLiteral("page ") + name + QLatin1Char(':') + argsText(args));
            return new QLabel(name);
        });
        setQuickSheetOpener(kind, [&calls, name](QuickAddFlow*, RecordOpenArgs args, std::function<void(QVariantMap)>) {
            calls.push_back(QStringLiteral("quick ") + name + QLatin1Char(':') + argsText(args));
            QuickAddPage page;
            page.title = name;
            return page;
        });
        QuickRecordSheet sheet;
        // The state is labelled with its kind. The page, keep and take fakes log that label next
        // to their own kind, which shows both that the right function ran and that it got the
        // state made for it.
        sheet.newState = [&calls, name](RecordOpenArgs args, QObject* parent) {
            calls.push_back(QStringLiteral("state ") + name + QLatin1Char(':') + argsText(args));
            // The caller's parent takes ownership, so the test never deletes the state itself.
            auto* state = new QObject(parent);
            state->setObjectName(name);
            return state;
        };
        sheet.page = [&calls, name](QuickAddFlow*, QWidget*, QObject* state, std::function<void(QVariantMap)>,
                                    std::function<void(QObject*)>) {
            calls.push_back(QStringLiteral("sheet ") + name + QLatin1Char(':') + state->objectName());
            QuickAddPage page;
            page.title = name;
            return page;
        };
        sheet.keepInMemory = [&calls, name](QObject* state) {
            calls.push_back(QStringLiteral("keep ") + name + QLatin1Char(':') + state->objectName());
        };
        sheet.takeFromMemory = [&calls, name](QObject* state) {
            calls.push_back(QStringLiteral("take ") + name + QLatin1Char(':') + state->objectName());
        };
        setQuickRecordSheet(kind, std::move(sheet));
        setQuickStartPage(kind, [&calls, name](QuickAddFlow*, RecordOpenArgs args) {
            calls.push_back(QStringLiteral("start ") + name + QLatin1Char(':') + argsText(args));
            QuickAddPage page;
            page.title = name;
            return page;
        });
        KeptQuickSheet kept;
        kept.open = [&calls, name](KeptQuickSheetArgs args, std::function<void(Json)>, std::function<void(QObject*)>) {
            calls.push_back(QStringLiteral("kept ") + name + QLatin1Char(':') + argsText(args.record));
            QuickAddPage page;
            page.title = name;
            return page;
        };
        // These remaining parts log nothing and are there to make the sheet complete: a kept sheet
        // lacking a part is treated as none at all, and then open would not be reached.
        kept.reopen = [](QObject*, std::function<void(Json)>, std::function<void(QObject*)>) { return QuickAddPage(); };
        kept.keepInMemory = [](QObject*) {};
        kept.fullFormArgs = [](QObject*) { return RecordOpenArgs(); };
        kept.takeFromMemory = [](QObject*) {};
        setKeptQuickSheet(kind, std::move(kept));
    }
    RecordOpenArgs forClient;
    forClient.clientId = QStringLiteral("c1");
    forClient.clientName = QStringLiteral("Ada");
    // Stored as an int inside the any, which is the type argsText casts back to.
    forClient.repo = 7;

    const std::optional<QVariantMap> job = await(openRecordForm(RecordOpenKind::job, router, forClient));
    // Called without arguments to cover the defaults, hence "-:-:none" in the log. The page has no
    // parent, so the unique_ptr owns it.
    std::unique_ptr<QWidget> task(recordFormPage(RecordOpenKind::task, &router));
    const QuickAddPage client = quickSheetPage(RecordOpenKind::client, &flow, forClient, {});
    QObject* state = newQuickRecordState(RecordOpenKind::property, forClient, &flow);
    // The same state goes through page, keep and take, as it would when a sheet is opened, left
    // and restored. The null widget is fine because the fake ignores it.
    const QuickAddPage page = quickRecordPage(RecordOpenKind::property, &flow, nullptr, state, {}, {});
    keepQuickRecordInMemory(RecordOpenKind::property, state);
    takeQuickRecordFromMemory(RecordOpenKind::property, state);
    const QuickAddPage start = quickStartPage(RecordOpenKind::invoice, &flow, forClient);
    KeptQuickSheetArgs keptArgs;
    keptArgs.record = forClient;
    const QuickAddPage kept = keptQuickSheet(RecordOpenKind::job).open(keptArgs, {}, {});

    // Stops here if one is missing, since the checks below dereference all three.
    ASSERT_TRUE(job && task && state);
    EXPECT_EQ(job->value(QStringLiteral("id")).toString(), QStringLiteral("3"));
    EXPECT_EQ(qobject_cast<QLabel*>(task.get())->text(), QStringLiteral("4"));
    EXPECT_EQ(client.title, QStringLiteral("0"));
    EXPECT_EQ(state->parent(), &flow);
    EXPECT_EQ(page.title, QStringLiteral("2"));
    EXPECT_EQ(start.title, QStringLiteral("5"));
    EXPECT_EQ(kept.title, QStringLiteral("3"));
    // Comparing the whole list checks order and also that nothing else ran: vehicle has fakes too
    // but is not asked, so no entry with 1 appears. In "sheet 2:2" the first 2 is the function's
    // kind and the second the state's label.
    EXPECT_EQ(calls,
              (std::vector<QString>{QStringLiteral("form 3:c1:Ada:7"), QStringLiteral("page 4:-:-:none"),
                                    QStringLiteral("quick 0:c1:Ada:7"), QStringLiteral("state 2:c1:Ada:7"),
                                    QStringLiteral("sheet 2:2"), QStringLiteral("keep 2:2"), QStringLiteral("take 2:2"),
                                    QStringLiteral("start 5:c1:Ada:7"), QStringLiteral("kept 3:c1:Ada:7")}));
}

TEST(RecordOpeners, AKindWithoutAnOpenerAnswersNothing) {
    const auto restore = qScopeGuard([] { registerFeatureHooks(); });
    QStackedWidget stack;
    AppRouter router(&stack);
    QuickAddFlow flow;
    bool otherAsked = false;
    // A working neighbour is registered so that falling back to another kind's opener would show
    // up in otherAsked.
    setRecordFormOpener(RecordOpenKind::vehicle, [&otherAsked](AppRouter&, RecordOpenArgs) {
        otherAsked = true;
        return answer({});
    });
    setRecordFormOpener(RecordOpenKind::job, nullptr);
    setRecordFormPage(RecordOpenKind::task, nullptr);
    setQuickSheetOpener(RecordOpenKind::client, nullptr);
    // A sheet missing a part answers nothing for that part only.
    QuickRecordSheet partial;
    // Only newState is set. The other parts stay empty std::functions, which throw when called, so
    // the lookup has to test each part before using it.
    partial.newState = [](RecordOpenArgs, QObject* parent) { return new QObject(parent); };
    setQuickRecordSheet(RecordOpenKind::property, std::move(partial));
    setQuickRecordSheet(RecordOpenKind::vehicle, {});

    // No opener gives nullopt, the same answer as a form left without a record, so callers need no
    // separate case for it.
    EXPECT_EQ(await(openRecordForm(RecordOpenKind::job, router)), std::nullopt);
    EXPECT_FALSE(otherAsked) << "another kind's opener is not asked instead";
    EXPECT_EQ(recordFormPage(RecordOpenKind::task, &router), nullptr);
    // For quick sheets "nothing" is a page whose body function is empty, so callers test body
    // before building a widget from it.
    EXPECT_FALSE(quickSheetPage(RecordOpenKind::client, &flow, {}, {}).body);
    EXPECT_EQ(newQuickRecordState(RecordOpenKind::vehicle, {}, &flow), nullptr);
    QObject* state = newQuickRecordState(RecordOpenKind::property, {}, &flow);
    EXPECT_NE(state, nullptr);
    const QuickAddPage page = quickRecordPage(RecordOpenKind::property, &flow, nullptr, state, {}, {});
    EXPECT_FALSE(page.body) << "no page without the sheet's page";
    // There is nothing to compare here: the two calls pass by returning without an exception
    // although the sheet has neither part.
    keepQuickRecordInMemory(RecordOpenKind::property, state);
    takeQuickRecordFromMemory(RecordOpenKind::property, state);
    setQuickStartPage(RecordOpenKind::invoice, nullptr);
    EXPECT_FALSE(quickStartPage(RecordOpenKind::invoice, &flow, {}).body);
}

TEST(RecordOpeners, AKeptSheetWithoutAllItsPartsIsNoneAtAll) {
    const auto restore = qScopeGuard([] { registerFeatureHooks(); });
    QuickAddFlow flow;
    QObject state;
    bool opened = false;
    // A sheet that could open but not come back would lose the user's entries at the full form.
    KeptQuickSheet partial;
    partial.open = [&opened](KeptQuickSheetArgs, std::function<void(Json)>, std::function<void(QObject*)>) {
        opened = true;
        QuickAddPage page;
        // A real body, so that if this open were used the body check below would fail as well as
        // the opened flag.
        page.body = [] { return new QWidget; };
        return page;
    };
    const struct {
        const char* name;
        std::optional<KeptQuickSheet> sheet;
    } cases[] = {{"none registered", std::nullopt}, {"a part missing", partial}};
    // Both cases must behave alike: an empty sheet, and one whose open works but whose other four
    // parts are missing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setKeptQuickSheet(RecordOpenKind::job, c.sheet.value_or(KeptQuickSheet()));
        // The returned sheet can be called without checks. Its parts must all be callable even
        // when nothing usable is registered, because an empty std::function would throw at the
        // calls below.
        const KeptQuickSheet sheet = keptQuickSheet(RecordOpenKind::job);
        EXPECT_FALSE(sheet.open({}, {}, {}).body);
        EXPECT_FALSE(sheet.reopen(&state, {}, {}).body);
        sheet.keepInMemory(&state);
        sheet.takeFromMemory(&state);
        // Falls back to default arguments, so a full form opened from them would start with no
        // client and no remembered state.
        const RecordOpenArgs args = sheet.fullFormArgs(&state);
        EXPECT_FALSE(args.clientId.has_value());
        EXPECT_EQ(args.memory, nullptr);
    }
    // Checked after both cases: the partial sheet's own open must not run, even though it was
    // there to call.
    EXPECT_FALSE(opened);
}

// Gives the fixture-based tests a suite name of their own, since googletest does not allow TEST
// and TEST_F under one name.
class RecordOpenersWiringTest : public FeaturesTest {};

TEST_F(RecordOpenersWiringTest, TheWiringOpensTheOwningModulesFullFormForEveryKind) {
    registerFeatureHooks();
    struct Case {
        const char* name;
        RecordOpenKind kind;
        std::function<bool(QWidget*)> isForm;
    };
    // Each check returns the qobject_cast pointer, which std::function turns into a bool: null,
    // meaning another type, becomes false. The task form is checked separately below, through
    // recordFormPage.
    const std::vector<Case> cases = {
        {"vehicle", RecordOpenKind::vehicle, [](QWidget* w) { return qobject_cast<AddVehicleScreen*>(w); }},
        {"property", RecordOpenKind::property, [](QWidget* w) { return qobject_cast<AddPropertyScreen*>(w); }},
        {"job", RecordOpenKind::job, [](QWidget* w) { return qobject_cast<AddJobScreen*>(w); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStackedWidget stack;
        AppRouter router(&stack);
        router.addRoute(QStringLiteral("/"), [](const RouteMatch&) { return new QLabel(QStringLiteral("home")); });
        // Puts a home page on the router first, so that the form is opened on top of something and
        // can be popped.
        router.go(QStringLiteral("/"));
        // A QCoro task starts running when it is called, so the form is already the current page
        // before anything is awaited.
        QCoro::Task<std::optional<QVariantMap>> opening = openRecordForm(c.kind, router);
        EXPECT_TRUE(c.isForm(router.currentPage()));
        // The pop has to come before the await, because the task finishes only once the form is
        // left.
        router.popWithoutValue();
        EXPECT_EQ(await(std::move(opening)), std::nullopt) << "left without a record";
    }
}

TEST_F(RecordOpenersWiringTest, TheWiringsQuickFormStateIsTheKindsForTheGivenOwner) {
    registerFeatureHooks();
    QuickAddFlow flow;
    RecordOpenArgs args;
    args.clientId = QStringLiteral("c1");
    args.clientName = QStringLiteral("Ada");
    // The cast gives null if the wiring made another kind's state, which the ASSERT below catches
    // before the drafts are read.
    auto* vehicle = qobject_cast<QuickVehicleFormState*>(newQuickRecordState(RecordOpenKind::vehicle, args, &flow));
    auto* property = qobject_cast<QuickPropertyFormState*>(newQuickRecordState(RecordOpenKind::property, {}, &flow));
    ASSERT_TRUE(vehicle && property);
    ASSERT_TRUE(vehicle->draft().owner.has_value());
    EXPECT_EQ(vehicle->draft().owner->id, QStringLiteral("c1"));
    EXPECT_EQ(vehicle->draft().owner->name, QStringLiteral("Ada"));
    EXPECT_FALSE(property->draft().owner.has_value()) << "no client, no owner";
}

TEST_F(RecordOpenersWiringTest, TheWiringsTaskFormOpensWithTheGivenLink) {
    registerFeatureHooks();
    TodoFormArgs link;
    link.linkedType = QStringLiteral("vehicles");
    link.linkedId = QStringLiteral("v1");
    link.linkedName = QStringLiteral("Ford Ka");
    const struct {
        const char* name;
        // The preset is untyped, so the form's side has to recognise the type itself. The int 7 in
        // the last case must lead to an unlinked form, not to a bad_any_cast.
        std::any preset;
        std::optional<QString> linkedId;
    } cases[] = {
        {"linked", link, QStringLiteral("v1")},
        {"no preset", std::any(), std::nullopt},
        {"a preset of another type", std::any(7), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordOpenArgs args;
        args.preset = c.preset;
        // The page is built directly and not pushed, so no router is needed.
        std::unique_ptr<QWidget> page(recordFormPage(RecordOpenKind::task, nullptr, args));
        auto* form = qobject_cast<AddTodoScreen*>(page.get());
        ASSERT_TRUE(form);
        EXPECT_EQ(form->linkedId(), c.linkedId);
        // A link only prefills a new task; it must not put the form in editing mode.
        EXPECT_FALSE(form->isEditing());
    }
}

}  // namespace
}  // namespace qw::test
