// The home screen in the real window against the in-process stand-in: every quick action
// opens its module's form for a new record above the dashboard (not the module's list), and
// a recent job's row opens that job's page.
#include "app_end_to_end_fixture.h"
#include "data/database_accessor.h"
#include "features/clients/add_client_screen.h"
#include "features/dashboard/dashboard_cards.h"
#include "features/dashboard/dashboard_rows.h"
#include "features/dashboard/dashboard_screen.h"
#include "features/expenses/add_expense_screen.h"
#include "features/inbound/inbound_order_form_screen.h"
#include "features/inventory/add_inventory_screen.h"
#include "features/invoices/invoice_job_selection.h"
#include "features/jobs/add_job_screen.h"
#include "features/jobs/job_detail_screen.h"
#include "features/properties/add_property_screen.h"
#include "features/todos/add_todo_screen.h"
#include "features/vault/add_vault_entry_screen.h"
#include "features/vehicles/add_vehicle_screen.h"
#include "ui/app_router.h"
#include "ui/tappable_surface.h"

namespace qw {
namespace {

using synctest::waitUntil;

class DashboardEndToEndTest : public test::AppEndToEndTest {};

// True when the page is a T itself or has one anywhere below it, and false for a null page. Being
// a plain function template, holds<T> fits the table below as a function pointer.
template <class T> bool holds(QWidget* page) {
    return page && (dynamic_cast<T*>(page) != nullptr || page->findChild<T*>() != nullptr);
}

TEST_F(DashboardEndToEndTest, QuickActionsOpenTheirFormsAndAJobRowItsPage) {
    finishSetupAndDeclineTours();
    root->navigator()->go("/dashboard");
    auto* dashboard = waitShown<DashboardScreen>();
    ASSERT_NE(dashboard, nullptr);
    // The screen can be shown before its data has arrived, so the depth is taken and the tiles are
    // clicked only after loading.
    ASSERT_TRUE(waitUntil([&] { return dashboard->data().has_value(); }, kWaitMs));

    const struct {
        const char* action;
        bool (*isForm)(QWidget*);
    } cases[] = {
        {"inventory.add_item", holds<AddInventoryScreen>},
        {"inbound.add_order", holds<InboundOrderFormScreen>},
        {"clients.add_client", holds<AddClientScreen>},
        {"vehicles.add_vehicle", holds<AddVehicleScreen>},
        {"properties.add_property", holds<AddPropertyScreen>},
        {"jobs.create_job", holds<AddJobScreen>},
        {"invoices.create", holds<InvoiceJobSelectionScreen>},
        {"expenses.add_expense", holds<AddExpenseScreen>},
        {"todo.add_task", holds<AddTodoScreen>},
        {"vault.add_entry", holds<AddVaultEntryScreen>},
    };
    AppRouter* router = root->router();
    // Taken once with the dashboard on top. Each round must go one page up and come back: from a
    // depth of 1 it would be 1, 2, 1.
    const int depth = router->depth();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        // Tiles are found by object name, for example "quickAction_jobs.create_job", and looked up
        // anew in each round.
        auto* tile = shown<QuickActionCard>(QStringLiteral("quickAction_") + QString::fromLatin1(c.action));
        ASSERT_NE(tile, nullptr);
        click(tile->surface());
        // This has to stop the test: with no form opened, the pop below would act on the
        // dashboard's own page.
        ASSERT_TRUE(waitUntil([&] { return router->depth() == depth + 1; }, kWaitMs));
        EXPECT_TRUE(c.isForm(router->currentPage()));
        router->popWithoutValue();
        // The next round counts from the same depth, so this form must be gone before another tile
        // is clicked.
        ASSERT_TRUE(waitUntil([&] { return router->depth() == depth; }, kWaitMs));
    }

    // The job is written straight into the local database under the signed-in user's id. Nothing
    // here asks the dashboard to reload, so the wait below also proves that it notices the new row
    // by itself.
    ColumnMap job;
    job.insert("id", "dash-job-1");
    job.insert("user_id", userId);
    job.insert("title", "Rekey front door");
    job.insert("status", "ACTIVE");
    job.insert("price", 80.0);
    job.insert("created_at", toUtcIso(Clock::now()));
    job.insert("scheduled_date", toUtcIso(Clock::now()));
    AppDatabase::instance().insertBlocking(sqlgen::insertSql("jobs", job), sqlgen::valuesOf(job));
    RecentJobRow* row = nullptr;
    // The assignment inside the condition keeps the row found by the last poll, so row is not null
    // once the wait has succeeded.
    ASSERT_TRUE(waitUntil([&] { return (row = shown<RecentJobRow>()) != nullptr; }, kWaitMs));
    click(row->tapArea());
    // The id inserted above ends up in the path, which shows that the click opened this very job.
    ASSERT_TRUE(waitUntil([&] { return location() == "/jobs/dash-job-1"; }, kWaitMs)) << location().toStdString();
    EXPECT_NE(waitShown<JobDetailScreen>(), nullptr);
}

}  // namespace
}  // namespace qw
