// The names records carry on the deleted notice and in a form's question, and the names the
// detail screens hand to their guard for it.
#include "core/translations.h"
#include "features/expenses/expense_detail_screen.h"
#include "features/framework/deleted_record_guard.h"
#include "features/inbound/inbound_repo.h"
#include "features/jobs/job_detail_screen.h"
#include "features/records/record_titles.h"
#include "features/vehicles/vehicle_detail_screen.h"
#include "support/wait_until.h"
#include "vehicle_ui_fixture.h"

#include <gtest/gtest.h>

namespace qw {
namespace {

// Checks the text that stands for a record when it is named to the user, and the rule for which
// expenses can be kept by themselves. The first two tests call the plain functions on records
// built in memory. The last one opens real detail screens on database rows and reads the title
// from each screen's guard, which has it once the record has arrived through the screen's stream.
TEST(RecordTitlesTest, JoinedTitlesLeaveBlankPartsOut) {
    struct Case {
        const char* name;
        QString title;
        QString expected;
    };
    // The records come in pairs, a full one and a copy with a part blanked, so the expected titles
    // differ by that part and its separator alone.
    Invoice invoice;
    invoice.invoiceNo = QStringLiteral("INV-0042");
    invoice.clientName = QStringLiteral("Harper & Sons");
    Invoice numberOnly = invoice;
    // Spaces count as blank: the title is "INV-0042" with no separator left dangling at its end.
    numberOnly.clientName = QStringLiteral("  ");
    Vehicle vehicle;
    vehicle.make = QStringLiteral("Ford");
    vehicle.model = QStringLiteral("Transit");
    vehicle.year = 2019;
    Vehicle noModel = vehicle;
    noModel.model.clear();
    // The year is optional. Once reset it adds nothing, so the title is "Ford" without a trailing
    // space or a zero.
    noModel.year.reset();
    InboundOrder order;
    order.orderNumber = QStringLiteral("IN-7");
    order.supplierName = QStringLiteral("Silca");
    InboundOrder supplierOnly = order;
    supplierOnly.orderNumber.clear();
    Expense expense;
    expense.title = QStringLiteral("Fuel");
    // An expense's description is a fallback and is not joined on: with the title "Fuel" it does
    // not show, and with a title of one space it becomes the whole title.
    expense.description = QStringLiteral("Van, week 12");
    Expense untitled = expense;
    untitled.title = QStringLiteral(" ");
    Job custom;
    // The custom_ prefix marks a title typed for the job and must not reach the user, so "Rekey
    // rear door" is expected.
    custom.title = QStringLiteral("custom_Rekey rear door");
    Job untitledJob;
    Todo todo;
    todo.task = QStringLiteral("Call the landlord");

    // The titles are worked out while this list is built. The loop just compares them and adds the
    // case name to a failure.
    const std::vector<Case> cases = {
        {"invoice", recordTitle(invoice), QStringLiteral("INV-0042 · Harper & Sons")},
        {"invoice without client", recordTitle(numberOnly), QStringLiteral("INV-0042")},
        {"vehicle", recordTitle(vehicle), QStringLiteral("Ford Transit 2019")},
        {"vehicle without model or year", recordTitle(noModel), QStringLiteral("Ford")},
        {"inbound order", recordTitle(order), QStringLiteral("IN-7 · Silca")},
        {"inbound order without number", recordTitle(supplierOnly), QStringLiteral("Silca")},
        {"expense", recordTitle(expense), QStringLiteral("Fuel")},
        {"expense without title", recordTitle(untitled), QStringLiteral("Van, week 12")},
        {"job with a custom title", recordTitle(custom), QStringLiteral("Rekey rear door")},
        {"job without title", recordTitle(untitledJob), translate(QStringLiteral("common.unknown"))},
        {"todo", recordTitle(todo), QStringLiteral("Call the landlord")},
    };
    for (const Case& c : cases) EXPECT_EQ(c.title, c.expected) << c.name;
}

// An expense stands alone when it is not recurring, has no recurring parent and was not booked
// from an inbound order. Each failing case sets one of the three, which shows that any one is
// enough to refuse.
TEST(RecordTitlesTest, OnlyAStandaloneExpenseCanBeKeptOnItsOwn) {
    struct Case {
        const char* name;
        bool recurring;
        std::optional<QString> parent, inboundOrder;
        bool standalone;
    };
    // Links of "" and " " count as no link, so a row that stores blank text instead of null is
    // still standalone.
    const std::vector<Case> cases = {
        {"plain", false, std::nullopt, std::nullopt, true},
        {"blank links", false, QStringLiteral(""), QStringLiteral(" "), true},
        {"recurring", true, std::nullopt, std::nullopt, false},
        {"part of a series", false, QStringLiteral("e0"), std::nullopt, false},
        {"booked from an order", false, std::nullopt, QStringLiteral("o1"), false},
    };
    for (const Case& c : cases) {
        Expense e;
        e.isRecurring = c.recurring;
        e.parentRecurringId = c.parent;
        e.linkedInboundOrderId = c.inboundOrder;
        EXPECT_EQ(isStandaloneExpense(e), c.standalone) << c.name;
    }
}

class DetailTitlesTest : public test::VehicleUiTest {};

// What a detail screen's guard holds for the deleted notice once its record arrived: a vehicle
// with its year, an expense without a title by its description, a job without a title as
// unknown.
TEST_F(DetailTitlesTest, DetailScreensNameTheirRecordForTheDeletedNotice) {
    // The third argument adds a column and the fourth its value. The make and model in the
    // expected "Ford Focus 2019" are not given here; they belong to the row the fixture writes.
    addVehicle(QStringLiteral("v1"), QStringLiteral(", year"), {2019});
    // The title is an empty string, not null, so the guard has to fall back to the description by
    // itself. The job below is also stored with an empty title.
    exec("INSERT INTO expenses (id, user_id, title, description, amount, date, created_at, updated_at) VALUES "
         "('e1', ?, '', 'Van, week 12', 40, '2025-03-01T08:00:00.000Z', '2025-03-01T08:00:00.000Z', "
         "'2025-03-01T08:00:00.000Z')",
         {userId});
    exec("INSERT INTO jobs (id, user_id, title, status, scheduled_date, updated_at) VALUES ('j1', ?, '', 'PENDING', "
         "'2026-02-01T09:00:00.000Z', 's0')",
         {userId});
    // Adding the screen to the window's layout makes the window its parent and owner, which is why
    // the screens made with new below are not deleted here. They stay open side by side until the
    // window goes.
    const auto show = [this](QWidget* screen) {
        window->layout()->addWidget(screen);
        screen->show();
        settle();
    };
    const struct {
        const char* name;
        // A function rather than a ready guard, so that a screen is built when its turn comes in
        // the loop and a failure is traced to its case.
        std::function<DetailRecordGuard*()> open;
        QString title;
    } cases[] = {
        {"vehicle",
         [&]() -> DetailRecordGuard* {
             VehicleDetailDeps deps;
             deps.repo = repo();
             deps.todos = TodoRepo(repoDeps());
             auto* screen = new VehicleDetailScreen(QStringLiteral("v1"), deps);
             show(screen);
             return screen->recordGuard();
         },
         QStringLiteral("Ford Focus 2019")},
        {"expense without a title",
         [&]() -> DetailRecordGuard* {
             ExpenseDetailDeps deps;
             deps.repo = ExpenseRepo(repoDeps());
             deps.todos = TodoRepo(repoDeps());
             // The lambda keeps its own InboundRepo, because the screen may call it long after
             // open() has returned and its locals are gone.
             deps.watchLinkedOrder = [inbound = InboundRepo(repoDeps())](QString orderId) {
                 return inbound.watchOrder(std::move(orderId));
             };
             auto* screen = new ExpenseDetailScreen(QStringLiteral("e1"), deps);
             show(screen);
             return screen->recordGuard();
         },
         QStringLiteral("Van, week 12")},
        {"job without a title",
         [&]() -> DetailRecordGuard* {
             JobDetailDeps deps;
             deps.repo = JobRepo(repoDeps());
             deps.todos = TodoRepo(repoDeps());
             auto* screen = new JobDetailScreen(QStringLiteral("j1"), deps);
             show(screen);
             return screen->recordGuard();
         },
         translate(QStringLiteral("common.unknown"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A QPointer becomes null when the guard is destroyed, so the wait below can test it on
        // each poll instead of reading a dead object.
        QPointer<DetailRecordGuard> guard = c.open();
        ASSERT_TRUE(guard);
        // The title is valid once the record has been seen. The screen loads through a stream, so
        // reading lastTitle() right after opening could come too early.
        ASSERT_TRUE(test::waitUntil([&] { return guard && guard->recordSeen(); }));
        EXPECT_EQ(guard->lastTitle(), c.title);
    }
}

}  // namespace
}  // namespace qw
