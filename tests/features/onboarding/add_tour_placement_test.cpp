// Where each add form's tour puts its explanations: below or above the highlighted control,
// or pinned near the top of the screen for the tall sections.
#include "features/clients/add_client_screen.h"
#include "features/expenses/add_expense_screen.h"
#include "features/inbound/inbound_order_form_screen.h"
#include "features/inventory/add_inventory_screen.h"
#include "features/invoices/create_invoice_screen.h"
#include "features/jobs/add_job_screen.h"
#include "features/properties/add_property_screen.h"
#include "features/todos/add_todo_screen.h"
#include "features/vault/add_vault_entry_screen.h"
#include "features/vehicles/add_vehicle_screen.h"

#include <gtest/gtest.h>

namespace qw {
namespace {

// Turns one row into a short text that can be compared and read in a failure message. A circle row
// with key photo and side Bottom gives "photo:circle below", and a pinned one ends in " pinned".
// Other shapes add no word, and a side that is neither Top nor Bottom reads "custom", which no
// expected list contains, so such a row fails the test.
QString placement(const TourStepRow& row) {
    QString out = row.key + ':';
    if (row.shape == TourShape::Circle) out += "circle ";
    out += row.side == TourSide::Top ? "above" : row.side == TourSide::Bottom ? "below" : "custom";
    if (row.pinned) out += " pinned";
    return out;
}

TEST(AddTourPlacement, EachStepSitsWhereItsTableSays) {
    // Expected texts stand in tour order, so moving a row in a screen's table means moving it here
    // too. Save comes last in all ten lists and is explained from above. Pinned rows still carry a
    // side, which is why they read "below pinned" and not just "pinned".
    const struct {
        const char* tour;
        QList<TourStepRow> rows;
        QStringList expected;
    } tours[] = {
        {"inventory_add",
         inventoryAddTourRows(),
         {"photo:circle below", "category:below pinned", "name:below", "sku:below", "quantity:below", "price:below",
          "taxRate:below", "location:below", "pos:below pinned", "notes:below", "save:above"}},
        {"inbound_add",
         inboundAddTourRows(),
         {"order:below", "supplier:below", "tracking:below", "carrier:below", "expectedDate:below", "status:below",
          "items:below pinned", "notes:below", "save:above"}},
        {"clients_add",
         clientAddTourRows(),
         {"name:below", "company:below", "tax_number:below", "phone:below", "email:below", "address:below pinned",
          "notes:below", "save:above"}},
        {"vehicles_add",
         vehicleAddTourRows(),
         {"photo:below pinned", "plate:below", "vin:below", "info:below pinned", "keyImmo:below", "owner:below",
          "notes:below", "attachments:below", "save:above"}},
        {"properties_add",
         propertyAddTourRows(),
         {"type:below pinned", "name:below", "units:below", "address:below pinned", "owner:below", "notes:below",
          "attachments:below", "save:above"}},
        {"jobs_add",
         jobAddTourRows(),
         {"title:below pinned", "schedule:below", "pricing:below pinned", "payment:below pinned", "linked:below pinned",
          "notes:below", "attachments:below", "save:above"}},
        {"expenses_add",
         expenseAddTourRows(),
         {"category:below pinned", "title:below", "amount:below", "vendor:below", "date:below", "recurring:below",
          "taxDeductible:below", "excludeReports:below", "notes:below", "attachments:below", "save:above"}},
        {"todo_add",
         todoAddTourRows(),
         {"priority:below pinned", "quickTasks:below pinned", "title:below", "notes:below", "dueDate:above",
          "link:above", "save:above"}},
        {"vault_add",
         vaultAddTourRows(),
         {"category:below pinned", "title:below", "url:below", "credentials:below pinned", "notes:below",
          "attachments:above", "save:above"}},
        {"invoices_add",
         invoiceAddTourRows(),
         {"client:below", "details:below", "items:below pinned", "discount:below", "totals:below", "notes:below",
          "save:above"}},
    };
    // Comparing the joined text checks order, missing rows and extra rows in one go: a dropped
    // "sku" shows up as two whole lists side by side instead of an index mismatch. The conversion
    // to std::string lets the test library print the text readably, and the tour id says which
    // table was wrong. EXPECT lets the remaining tours run after a mismatch.
    for (const auto& t : tours) {
        QStringList got;
        for (const TourStepRow& row : t.rows) got << placement(row);
        EXPECT_EQ(got.join(", ").toStdString(), t.expected.join(", ").toStdString()) << t.tour;
    }
}

}  // namespace
}  // namespace qw
