// The record pickers one module asks of another: each kind reaches its own picker with the
// caller's arguments, a kind without a picker answers nothing, and the program's wiring puts
// the owning module's page on the router for every kind.
#include "features_fixture.h"

#include "features/clients/client_pick_page.h"
#include "features/clients/client_selection_screen.h"
#include "features/inventory/select_stock_page.h"
#include "features/lists/record_pickers.h"
#include "features/properties/property_selection_page.h"
#include "features/vehicles/vehicle_selection_page.h"
#include "features/wiring/feature_hooks.h"
#include "support/await_task.h"
#include "ui/app_router.h"
#include "ui/sheets/quick_add_flow.h"

#include <QLabel>
#include <QScopeGuard>
#include <QStackedWidget>

namespace qw::test {
namespace {

// Checks the three ways one module borrows another's picker: a task that puts a page on the
// router, a body inside a quick-add flow, and a pane that closes through a callback. Fakes
// registered per kind log their arguments and return or hand on a map whose id names them, so a
// mix-up between kinds shows in both places. The registrations are shared by the whole process, so
// each test that replaces them restores the wiring through a scope guard. The wiring tests
// register the real hooks and check widget types. This coroutine is the fakes' ready-made result.
QCoro::Task<std::optional<QVariantMap>> answer(QVariantMap map) { co_return map; }

TEST(RecordPickers, EachKindReachesItsOwnPickerWithTheCallersArguments) {
    // Runs on every way out, including a failed ASSERT, so later tests do not meet fakes that
    // refer to this test's locals.
    const auto restore = qScopeGuard([] { registerFeatureHooks(); });
    QStackedWidget stack;
    AppRouter router(&stack);
    std::vector<QString> calls;
    const std::vector<RecordPickKind> kinds = {RecordPickKind::client, RecordPickKind::vehicle,
                                               RecordPickKind::property, RecordPickKind::stock};
    for (RecordPickKind kind : kinds) {
        // The numeric value serves as the name, and the expectations use it: client 0, vehicle 1,
        // stock 3.
        const QString name = QString::number(static_cast<int>(kind));
        setRecordPicker(kind, [&calls, &router, name](AppRouter& on, RecordPickArgs args) {
            EXPECT_EQ(&on, &router);
            // Joins kind, client, stock filter and repo. The stock request below, with
            // allowOutOfStock set, repo 7 and no client, becomes "3:-:any:7"; a request with
            // default arguments for client becomes "0:-:stocked:none".
            calls.push_back(
                name + QLatin1Char(':') + args.clientId.value_or(QStringLiteral("-")) + QLatin1Char(':') +
                (args.allowOutOfStock ? QStringLiteral("any") : QStringLiteral("stocked")) + QLatin1Char(':') +
                (args.repo.has_value() ? QString::number(std::any_cast<int>(args.repo)) : QStringLiteral("none")));
            return answer({{QStringLiteral("id"), name}});
        });
    }
    RecordPickArgs vehicleArgs;
    vehicleArgs.clientId = QStringLiteral("c1");
    const std::optional<QVariantMap> vehicle = await(pickRecord(RecordPickKind::vehicle, router, vehicleArgs));
    RecordPickArgs stockArgs;
    stockArgs.allowOutOfStock = true;
    stockArgs.repo = 7;
    const std::optional<QVariantMap> stock = await(pickRecord(RecordPickKind::stock, router, stockArgs));
    const std::optional<QVariantMap> client = await(pickRecord(RecordPickKind::client, router));

    ASSERT_TRUE(vehicle && stock && client);
    EXPECT_EQ(vehicle->value(QStringLiteral("id")).toString(), QStringLiteral("1"));
    EXPECT_EQ(stock->value(QStringLiteral("id")).toString(), QStringLiteral("3"));
    EXPECT_EQ(client->value(QStringLiteral("id")).toString(), QStringLiteral("0"));
    // The list follows the order of the requests, not of registration, and holds no entry for
    // property, whose picker is registered but not asked.
    EXPECT_EQ(calls, (std::vector<QString>{QStringLiteral("1:c1:stocked:none"), QStringLiteral("3:-:any:7"),
                                           QStringLiteral("0:-:stocked:none")}));
}

TEST(RecordPickers, AKindWithoutAPickerAnswersNothing) {
    const auto restore = qScopeGuard([] { registerFeatureHooks(); });
    QStackedWidget stack;
    AppRouter router(&stack);
    bool clientAsked = false;
    // A client picker that works is there to reveal a fallback to the wrong kind.
    setRecordPicker(RecordPickKind::client, [&clientAsked](AppRouter&, RecordPickArgs) {
        clientAsked = true;
        return answer({});
    });
    setRecordPicker(RecordPickKind::property, nullptr);

    // The task still completes, with nullopt, so a caller awaiting it is not left hanging.
    EXPECT_EQ(await(pickRecord(RecordPickKind::property, router)), std::nullopt);
    EXPECT_FALSE(clientAsked) << "another kind's picker is not asked instead";
}

TEST(RecordPickers, EachKindsPickBodyIsBuiltWithTheCallersArgumentsAndHandsOnItsPicks) {
    const auto restore = qScopeGuard([] { registerFeatureHooks(); });
    QuickAddFlow flow(QuickAddPage{});
    std::vector<QString> calls;
    for (RecordPickKind kind : {RecordPickKind::client, RecordPickKind::vehicle}) {
        const QString name = QString::number(static_cast<int>(kind));
        setRecordPickBody(kind,
                          [&calls, &flow, name](QuickAddFlow* on, std::function<void(const QVariantMap&)> onPick,
                                                RecordPickArgs args) -> QWidget* {
                              EXPECT_EQ(on, &flow);
                              calls.push_back(name + QLatin1Char(':') + args.clientId.value_or(QStringLiteral("-")));
                              // Picks while the body is still being built, so the caller's
                              // callback has run before recordPickBody returns and no click has to
                              // be simulated.
                              onPick({{QStringLiteral("id"), name}});
                              return new QLabel(name);
                          });
    }
    QStringList picked;
    const auto onPick = [&picked](const QVariantMap& map) { picked << map.value(QStringLiteral("id")).toString(); };
    RecordPickArgs vehicleArgs;
    vehicleArgs.clientId = QStringLiteral("c1");
    std::unique_ptr<QWidget> vehicle(recordPickBody(RecordPickKind::vehicle, &flow, onPick, vehicleArgs));
    // Leaves the arguments out, so the log shows "0:-" beside the vehicle's "1:c1".
    std::unique_ptr<QWidget> client(recordPickBody(RecordPickKind::client, &flow, onPick));

    ASSERT_TRUE(qobject_cast<QLabel*>(vehicle.get()) && qobject_cast<QLabel*>(client.get()));
    EXPECT_EQ(qobject_cast<QLabel*>(vehicle.get())->text(), QStringLiteral("1"));
    EXPECT_EQ(qobject_cast<QLabel*>(client.get())->text(), QStringLiteral("0"));
    EXPECT_EQ(calls, (std::vector<QString>{QStringLiteral("1:c1"), QStringLiteral("0:-")}));
    // Shows that each pick reached the caller's own callback, once per body and in the order they
    // were built.
    EXPECT_EQ(picked, (QStringList{QStringLiteral("1"), QStringLiteral("0")}));
}

TEST(RecordPickers, AKindWithoutAPickBodyGivesAnEmptyPage) {
    const auto restore = qScopeGuard([] { registerFeatureHooks(); });
    QuickAddFlow flow(QuickAddPage{});
    bool clientBuilt = false;
    setRecordPickBody(
        RecordPickKind::client,
        [&clientBuilt](QuickAddFlow*, std::function<void(const QVariantMap&)>, RecordPickArgs) -> QWidget* {
            clientBuilt = true;
            return new QLabel;
        });
    // Property has no builder while client does, so building the client's body by mistake would
    // set clientBuilt.
    setRecordPickBody(RecordPickKind::property, nullptr);
    bool picked = false;

    std::unique_ptr<QWidget> page(
        recordPickBody(RecordPickKind::property, &flow, [&picked](const QVariantMap&) { picked = true; }));
    // Unlike recordFormPage, which answers null without a page, this gives a plain widget, so the
    // flow can show the result without a null check.
    ASSERT_TRUE(page) << "the flow's page still has a body";
    EXPECT_FALSE(qobject_cast<QLabel*>(page.get())) << "another kind's body is not built instead";
    EXPECT_FALSE(clientBuilt);
    // The blank body must not report a pick the user never made.
    EXPECT_FALSE(picked);
}

TEST(RecordPickers, APickPaneIsBuiltForItsKindAloneAndClosesThroughTheCaller) {
    const auto restore = qScopeGuard([] { registerFeatureHooks(); });
    std::vector<QString> built;
    setRecordPickPane(RecordPickKind::client,
                      [&built](std::function<void(std::optional<QVariantMap>)> close, RecordPickArgs args) -> QWidget* {
                          built.push_back(args.clientId.value_or(QStringLiteral("-")));
                          // Closes during construction, which passes a result through the caller's
                          // callback without any user input. An optional is passed because a pane
                          // can also close without a pick.
                          close(QVariantMap{{QStringLiteral("id"), QStringLiteral("c9")}});
                          return new QLabel;
                      });
    setRecordPickPane(RecordPickKind::vehicle, nullptr);
    std::vector<std::optional<QVariantMap>> closed;
    const auto close = [&closed](std::optional<QVariantMap> result) { closed.push_back(std::move(result)); };
    RecordPickArgs args;
    args.clientId = QStringLiteral("c1");

    // Both panes get the same close callback and arguments, so a single entry in closed and in
    // built proves that the vehicle pane did neither.
    std::unique_ptr<QWidget> none(recordPickPane(RecordPickKind::vehicle, close, args));
    std::unique_ptr<QWidget> client(recordPickPane(RecordPickKind::client, close, args));

    ASSERT_TRUE(none) << "the host still has a widget to show";
    EXPECT_FALSE(qobject_cast<QLabel*>(none.get())) << "another kind's pane is not built instead";
    EXPECT_TRUE(qobject_cast<QLabel*>(client.get()));
    EXPECT_EQ(built, std::vector<QString>{QStringLiteral("c1")});
    // Asserted before closed[0] is read, and exact: a second close would fail here too.
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_EQ(closed[0]->value(QStringLiteral("id")).toString(), QStringLiteral("c9"));
}

// A separate suite name for the fixture tests, as googletest requires where plain TEST cases use
// the other one.
class RecordPickersWiringTest : public FeaturesTest {};

TEST_F(RecordPickersWiringTest, TheWiringPushesTheOwningModulesPageForEveryKind) {
    registerFeatureHooks();
    struct Case {
        const char* name;
        RecordPickKind kind;
        std::function<bool(QWidget*)> isPage;
    };
    // The lambdas return the cast pointer, converted to bool by std::function, so a page of
    // another type counts as false.
    const std::vector<Case> cases = {
        {"client", RecordPickKind::client, [](QWidget* w) { return qobject_cast<ClientSelectionScreen*>(w); }},
        {"vehicle", RecordPickKind::vehicle, [](QWidget* w) { return qobject_cast<VehicleSelectionSheet*>(w); }},
        {"property", RecordPickKind::property, [](QWidget* w) { return qobject_cast<PropertySelectionPage*>(w); }},
        {"stock", RecordPickKind::stock, [](QWidget* w) { return qobject_cast<SelectStockPage*>(w); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordPickArgs args;
        // The client is passed for all four kinds, including those whose page may have no use for
        // it.
        args.clientId = QStringLiteral("c1");
        // A fresh stack and router per case, so a page from the previous kind cannot satisfy the
        // check.
        QStackedWidget stack;
        AppRouter router(&stack);
        router.addRoute(QStringLiteral("/"), [](const RouteMatch&) { return new QLabel(QStringLiteral("home")); });
        router.go(QStringLiteral("/"));
        // Runs up to its first wait right away, which is why the page can be checked on the next
        // line without awaiting.
        QCoro::Task<std::optional<QVariantMap>> picking = pickRecord(c.kind, router, args);
        EXPECT_TRUE(c.isPage(router.currentPage()));
        // Leaves the page without a value so that the task can finish; awaiting before this would
        // wait for a pick that never comes.
        router.popWithoutValue();
        EXPECT_EQ(await(std::move(picking)), std::nullopt) << "left without a pick";
    }
}

TEST_F(RecordPickersWiringTest, TheWiringBuildsTheClientPickerAsTheClientPickBody) {
    registerFeatureHooks();
    QuickAddFlow flow(QuickAddPage{});
    // The callback does nothing because only the type of the body matters here. As a body the
    // client kind gives a ClientPicker, whereas on the router it gives a ClientSelectionScreen.
    std::unique_ptr<QWidget> body(recordPickBody(RecordPickKind::client, &flow, [](const QVariantMap&) {}));
    EXPECT_TRUE(qobject_cast<ClientPicker*>(body.get()));
}

}  // namespace
}  // namespace qw::test
