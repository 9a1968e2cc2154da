// Shots of the record detail pages over a small local database of their own: a client with a
// vehicle and a property, each of those, a stock item, an expense, a vault entry, an inbound
// order, a job and an invoice, each as its list opens it.
#include "gallery_sample.h"
#include "gallery_shots.h"

#include "features/clients/client_detail_screen.h"
#include "features/expenses/expense_detail_screen.h"
#include "features/inbound/inbound_order_detail_screen.h"
#include "features/inventory/inventory_details_screen.h"
#include "features/invoices/invoice_detail_screen.h"
#include "features/jobs/job_detail_screen.h"
#include "features/properties/property_detail_screen.h"
#include "features/vault/vault_entry_detail_screen.h"
#include "features/vehicles/vehicle_detail_screen.h"

#include <QVBoxLayout>

namespace {

using namespace qw;

// Fills one small database on first use and opens a detail screen on each of its rows. A
// registration's builder hands shown() a function that makes the screen; shown() puts it in a
// fixed-size page, shows that page and lets it settle before returning it. detailPage() covers the
// screens that need just a repository and the tasks, while the stock, inbound and invoice builders
// fill their deps by hand. All pages share the database behind sample(), so the ids given to the
// screens, such as c1 or n1, must match the ids inserted here.
const gallery::SampleDatabase& sample() {
    // Being a function-local static, the database is filled when the first page asks for it and
    // then reused, so these inserts run once and the fixed ids cannot collide. It also keeps the
    // work out of the start-up of the namespace-scope registrations below.
    static const gallery::SampleDatabase data([](SqlConnection& c) {
        // Each of the nine rows is written under this one user id, taken from the sample database
        // itself so that the rows and the deps it gives out can agree.
        const QString user = gallery::SampleDatabase::userId();
        // A fixed day rather than the current time, so the stored dates are the same on every run.
        // The order's expected date and the invoice's due date are set 7 and 14 days after it.
        const QString day = QStringLiteral("2025-03-01T08:00:00.000Z");
        // Values are bound by position: the eleven columns, eleven question marks and eleven
        // values must stay in the same order. Here record_no is named last, so its 7 comes after
        // the two timestamps.
        c.execute(QStringLiteral("INSERT INTO clients (id, user_id, name, company, phone, email, address, notes, "
                                 "created_at, updated_at, record_no) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                  {QStringLiteral("c1"), user, QStringLiteral("Ann Lee"), QStringLiteral("Harbour Lets"),
                   QStringLiteral("+44 117 496 0000"), QStringLiteral("ann@example.com"),
                   QStringLiteral("12 Harbour Road, Bristol"), QStringLiteral("Keys kept at the front desk."), day, day,
                   qint64(7)});
        // The car belongs to client c1 and is named again by job j1, which ties the client,
        // vehicle and job pages to the same records.
        c.execute(QStringLiteral("INSERT INTO vehicles (id, user_id, make, model, year, license_plate, client_id, "
                                 "created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                  {QStringLiteral("v1"), user, QStringLiteral("Ford"), QStringLiteral("Focus"), qint64(2019),
                   QStringLiteral("AB19 CDE"), QStringLiteral("c1"), day, day});
        // The client's name is stored beside client_id as a copy, so it has to be changed here, in
        // the job and in the invoice whenever the name in the clients row changes.
        c.execute(QStringLiteral("INSERT INTO properties (id, user_id, name, address, property_type, client_id, "
                                 "client_name, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                  {QStringLiteral("p1"), user, QStringLiteral("Quay House"), QStringLiteral("12 Harbour Road, Bristol"),
                   QStringLiteral("properties.type_residential"), QStringLiteral("c1"), QStringLiteral("Ann Lee"), day,
                   day});
        // The quantity of 3 lies below the critical quantity of 5, so the stock page is opened on
        // an item that is running low. Raising it to 5 or more would change what the shot is
        // about.
        c.execute(QStringLiteral("INSERT INTO inventory (id, user_id, name, sku, quantity, critical_quantity, price, "
                                 "location, notes, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                  {QStringLiteral("i1"), user, QStringLiteral("Transponder key blank"), QStringLiteral("TK-204"),
                   qint64(3), qint64(5), 24.5, QStringLiteral("Shelf B2"), QStringLiteral("Order more before May."),
                   day, day});
        c.execute(QStringLiteral("INSERT INTO expenses (id, user_id, title, amount, date, vendor, description, "
                                 "created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                  {QStringLiteral("e1"), user, QStringLiteral("Workshop rent"), 950.0, day,
                   QStringLiteral("Dock Estates"), QStringLiteral("Paid by transfer."), day, day});
        // The row names a title, user name, address and notes but no password column, so no secret
        // is stored for this entry.
        c.execute(QStringLiteral("INSERT INTO vault (id, user_id, title, username, url, notes, created_at, "
                                 "updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                  {QStringLiteral("k1"), user, QStringLiteral("Supplier portal"), QStringLiteral("ann.lee"),
                   QStringLiteral("https://example.com"), QStringLiteral("Shared with the front desk."), day, day});
        // The totals agree with the single line in the items JSON: 4 pieces at 24.5 make the
        // total_cost of 98.0, with the 20 percent tax left out. The line's inventory_id is i1, the
        // stock item inserted above, and its name and sku repeat that row.
        c.execute(QStringLiteral("INSERT INTO inbound_orders (id, user_id, order_number, supplier_name, "
                                 "tracking_number, carrier, status, total_items, total_cost, expected_date, notes, "
                                 "items, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                  {QStringLiteral("o1"), user, QStringLiteral("PO-1042"), QStringLiteral("Keyline Supplies"),
                   QStringLiteral("1Z999AA10123456784"), QStringLiteral("UPS"), QStringLiteral("in_transit"), qint64(4),
                   98.0, QStringLiteral("2025-03-08T08:00:00.000Z"), QStringLiteral("Leave at the back door."),
                   QStringLiteral(R"([{"inventory_id":"i1","name":"Transponder key blank","sku":"TK-204",)"
                                  R"("quantity":4,"unit_cost":24.5,"tax_rate":20}])"),
                   day, day});
        // This row links both the client and the vehicle, so c1 and v1 must keep their ids for the
        // job page to have something to refer to.
        c.execute(QStringLiteral("INSERT INTO jobs (id, user_id, title, description, scheduled_date, status, price, "
                                 "client_id, client_name, vehicle_id, created_at, updated_at) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                  {QStringLiteral("j1"), user, QStringLiteral("custom_Spare key, Ford Focus"),
                   QStringLiteral("Cut and program a second key."), day, QStringLiteral("ACTIVE"), 180.0,
                   QStringLiteral("c1"), QStringLiteral("Ann Lee"), QStringLiteral("v1"), day, day});
        // The stored sums follow from the one line item: 2 at 45 give a subtotal of 90, 20 percent
        // tax adds 18, and the total is 108. The tax mode is exclusive because the tax comes on
        // top of the unit price; change one figure and the others must follow.
        c.execute(
            QStringLiteral("INSERT INTO invoices (id, user_id, client_id, client_name, invoice_no, invoice_date, "
                           "due_date, document_type, status, line_items, subtotal, tax_amount, total, tax_mode, "
                           "notes, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                           "?)"),
            {QStringLiteral("n1"), user, QStringLiteral("c1"), QStringLiteral("Ann Lee"),
             QStringLiteral("INV-2025-0042"), day, QStringLiteral("2025-03-15T08:00:00.000Z"),
             QStringLiteral("invoice"), QStringLiteral("paid"),
             QStringLiteral(R"([{"id":"l1","description":"Transponder key ID48","quantity":2,"unit":"pcs",)"
                            R"("unit_price":45,"tax_rate":20,"line_total":90,"amount":90}])"),
             90.0, 18.0, 108.0, QStringLiteral("exclusive"), QStringLiteral("Thank you for your order."), day, day});
    });
    return data;
}

// The page in a window tall enough for its history and delete button.
QWidget* shown(const std::function<QWidget*(QWidget* parent)>& make) {
    // The size is fixed here for all the record pages, whatever the length of their content.
    QWidget* w = gallery::page(QSize(1100, 1500));
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    // The layout is already in place when make() runs, and the screen gets w as its parent, so
    // deleting the page deletes the screen with it.
    v->addWidget(make(w));
    w->show();
    // The wait comes after show(), because a widget that is not visible gets no paint events.
    // Anything the screen starts on being shown has this time to finish before the page is
    // returned.
    gallery::settleFor(900);
    return w;
}

// A detail page whose deps need only its own repository and the tasks, opened on `id`.
template <class Screen, class Deps, class Repo> QWidget* detailPage(const char* id) {
    // Only the pointer is captured. That is enough because shown() calls the function before it
    // returns, and the callers pass string literals.
    return shown([id](QWidget* parent) -> QWidget* {
        Deps deps;
        deps.repo = Repo(sample().deps());
        deps.todos = TodoRepo(sample().deps());
        return new Screen(QString::fromLatin1(id), deps, parent);
    });
}

gallery::GalleryShotRegistration client(QStringLiteral("record-detail-client"), [](QWidget*) -> QWidget* {
    return detailPage<ClientDetailScreen, ClientDetailDeps, ClientRepo>("c1");
});

// The stock screen takes one more argument between the id and the deps, passed as nullopt here, so
// detailPage() does not fit it.
gallery::GalleryShotRegistration stock(QStringLiteral("record-detail-stock"), [](QWidget*) -> QWidget* {
    return shown([](QWidget* parent) -> QWidget* {
        InventoryDetailsDeps deps;
        deps.repo = InventoryRepo(sample().deps());
        deps.todos = TodoRepo(sample().deps());
        return new InventoryDetailsScreen(QStringLiteral("i1"), std::nullopt, deps, parent);
    });
});

gallery::GalleryShotRegistration expense(QStringLiteral("record-detail-expense"), [](QWidget*) -> QWidget* {
    return detailPage<ExpenseDetailScreen, ExpenseDetailDeps, ExpenseRepo>("e1");
});

gallery::GalleryShotRegistration vault(QStringLiteral("record-detail-vault"), [](QWidget*) -> QWidget* {
    return detailPage<VaultEntryDetailScreen, VaultDetailDeps, VaultRepo>("k1");
});

gallery::GalleryShotRegistration vehicle(QStringLiteral("record-detail-vehicle"), [](QWidget*) -> QWidget* {
    return detailPage<VehicleDetailScreen, VehicleDetailDeps, VehicleRepo>("v1");
});

gallery::GalleryShotRegistration property(QStringLiteral("record-detail-property"), [](QWidget*) -> QWidget* {
    return detailPage<PropertyDetailScreen, PropertyDetailDeps, PropertyRepo>("p1");
});

// Besides its own repository and the tasks, this screen is given the expenses, which detailPage()
// would leave unset.
gallery::GalleryShotRegistration inbound(QStringLiteral("record-detail-inbound"), [](QWidget*) -> QWidget* {
    return shown([](QWidget* parent) -> QWidget* {
        InboundDetailDeps deps;
        deps.repo = InboundRepo(sample().deps());
        deps.expenses = ExpenseRepo(sample().deps());
        deps.todos = TodoRepo(sample().deps());
        return new InboundOrderDetailScreen(QStringLiteral("o1"), deps, parent);
    });
});

gallery::GalleryShotRegistration job(QStringLiteral("record-detail-job"), [](QWidget*) -> QWidget* {
    return detailPage<JobDetailScreen, JobDetailDeps, JobRepo>("j1");
});

// Here the repositories sit one level deeper, in deps.state, and the id travels in an args struct
// instead of a plain string. The jobs repository is filled as well as the invoices.
gallery::GalleryShotRegistration invoice(QStringLiteral("record-detail-invoice"), [](QWidget*) -> QWidget* {
    return shown([](QWidget* parent) -> QWidget* {
        InvoiceDetailScreenDeps deps;
        deps.state.invoices = InvoiceRepo(sample().deps());
        deps.state.jobs = JobRepo(sample().deps());
        deps.todos = TodoRepo(sample().deps());
        InvoiceDetailArgs args;
        args.id = QStringLiteral("n1");
        return new InvoiceDetailScreen(args, deps, parent);
    });
});

}  // namespace
