// Shots of what the module lists show instead of rows: each list's empty state and no-results
// view in the order the lists choose them, and the view of a failed load.
#include "gallery_shots.h"

#include "features/expenses/expense_list_query.h"
#include "features/inbound/inbound_list_query.h"
#include "features/invoices/invoice_list_query.h"
#include "features/jobs/job_list_query.h"
#include "features/lists/module_lists.h"
#include "features/properties/property_list_query.h"
#include "features/todos/todo_list_query.h"
#include "features/vehicles/vehicle_list_query.h"
#include "ui/lists/list_status_views.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

using namespace qw;
using gallery::caption;

// Takes over a view that was made without a parent and puts it above its caption in a box. The
// fixed size of 300 by 220 gives the different views the same room, so they can be compared side
// by side.
QWidget* cell(QWidget* view, const QString& label, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(4);
    view->setParent(box);
    view->setFixedSize(300, 220);
    v->addWidget(view);
    v->addWidget(caption(label, box));
    return box;
}

static gallery::GalleryShotRegistration emptyViews(QStringLiteral("module-list-empty-views"), [](QWidget*) -> QWidget* {
    QWidget* w = gallery::page(QSize(1040, 1310));
    auto* grid = new QGridLayout(w);
    grid->setContentsMargins(24, 24, 24, 24);
    // Three views of 300, two gaps of 24 and two margins of 24 come to 996 px, which fits the page
    // width of 1040.
    grid->setHorizontalSpacing(24);
    grid->setVerticalSpacing(12);

    // Each of the queries below sets one condition and keeps its defaults for the rest, so the
    // view that comes out can be traced to that condition.
    lists::ExpenseListQuery expensesPeriod;
    expensesPeriod.from = Instant::local(2025, 3, 1);
    lists::InboundListQuery inboundPending;
    inboundPending.status = QStringLiteral("pending");
    // The jobs list appears three times further down: with a search text, with a status and with
    // neither. That shows three different answers from the same function.
    lists::JobListQuery jobsSearch;
    jobsSearch.searchText = QStringLiteral("golf");
    lists::JobListQuery jobsActive;
    jobsActive.status = QStringLiteral("ACTIVE");
    lists::PropertyListQuery propertiesTyped;
    propertiesTyped.propertyType = QStringLiteral("office");
    lists::VehicleListFilter vehiclesMake;
    vehiclesMake.make = QStringLiteral("Audi");

    // The list holds descriptions, not widgets; the views are created in the loop below. A default
    // query, written as {}, stands for a list without filters. Adding an entry moves the
    // failed-load cell along by itself, but the page height is fixed and has to fit the resulting
    // rows.
    const QList<QPair<ListEmptySpec, QString>> views = {
        {expensesEmptyView({}), QStringLiteral("expenses: none yet")},
        {expensesEmptyView(expensesPeriod), QStringLiteral("expenses: nothing in the period")},
        {inboundOrdersEmptyView(inboundPending), QStringLiteral("inbound: filtered, tinted circle")},
        {jobsEmptyView(jobsSearch), QStringLiteral("jobs: a search, muted square")},
        {jobsEmptyView(jobsActive), QStringLiteral("jobs: none active")},
        {jobsEmptyView({}), QStringLiteral("jobs: none yet")},
        {propertiesEmptyView(propertiesTyped), QStringLiteral("properties: filtered, 64 px icon")},
        {propertiesEmptyView({}), QStringLiteral("properties: none yet")},
        {todosEmptyView(false), QStringLiteral("todos: active tab")},
        {todosEmptyView(true), QStringLiteral("todos: completed tab")},
        {vehiclesEmptyView(vehiclesMake), QStringLiteral("vehicles: a make chosen")},
        {refundedJobsEmptyView(), QStringLiteral("refunded jobs")},
    };
    int i = 0;
    for (const auto& [spec, label] : views) {
        // Fills the grid row by row in three columns: index 7 lands in row 2, column 1.
        grid->addWidget(cell(new ListEmptyView(spec), label, w), i / 3, i % 3);
        ++i;
    }
    // The counter is still at 12 after the loop, so the error view goes to row 4, column 0, right
    // after the twelve empty views. Its callback does nothing, since there is no load to repeat.
    grid->addWidget(cell(new ListLoadErrorView([] {}), QStringLiteral("a failed load"), w), i / 3, i % 3);
    // Row 5 is the first one without a cell. It takes the spare height, so the cells above keep
    // close together.
    grid->setRowStretch(i / 3 + 1, 1);
    // The page is shown after the grid is complete, so it is laid out with its cells in place.
    w->show();
    return w;
});

}  // namespace
