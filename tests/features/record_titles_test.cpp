// The names records carry on the deleted notice and in a form's question.
#include "core/translations.h"
#include "features/framework/record_titles.h"

#include <gtest/gtest.h>

namespace qw {
namespace {

TEST(RecordTitlesTest, JoinedTitlesLeaveBlankPartsOut) {
    struct Case {
        const char* name;
        QString title;
        QString expected;
    };
    Invoice invoice;
    invoice.invoiceNo = QStringLiteral("INV-0042");
    invoice.clientName = QStringLiteral("Harper & Sons");
    Invoice numberOnly = invoice;
    numberOnly.clientName = QStringLiteral("  ");
    Vehicle vehicle;
    vehicle.make = QStringLiteral("Ford");
    vehicle.model = QStringLiteral("Transit");
    vehicle.year = 2019;
    Vehicle noModel = vehicle;
    noModel.model.clear();
    noModel.year.reset();
    InboundOrder order;
    order.orderNumber = QStringLiteral("IN-7");
    order.supplierName = QStringLiteral("Silca");
    InboundOrder supplierOnly = order;
    supplierOnly.orderNumber.clear();
    Expense expense;
    expense.title = QStringLiteral("Fuel");
    expense.description = QStringLiteral("Van, week 12");
    Expense untitled = expense;
    untitled.title = QStringLiteral(" ");
    Job custom;
    custom.title = QStringLiteral("custom_Rekey rear door");
    Job untitledJob;
    Todo todo;
    todo.task = QStringLiteral("Call the landlord");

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

TEST(RecordTitlesTest, OnlyAStandaloneExpenseCanBeKeptOnItsOwn) {
    struct Case {
        const char* name;
        bool recurring;
        std::optional<QString> parent, inboundOrder;
        bool standalone;
    };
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

}  // namespace
}  // namespace qw
