// Shots of the invoice form in its three modes: a new invoice made from a job, an edit of a
// stored invoice, and the lines of a credit note for a paid invoice one line of which was
// already credited.
#include "gallery_sample.h"
#include "gallery_shots.h"

#include "features/clients/client_repo.h"
#include "features/invoices/create_invoice_screen.h"
#include "features/invoices/invoice_repo.h"
#include "features/jobs/job_repo.h"

#include <QVBoxLayout>

namespace {

using namespace qw;

// The lines must add up to the stored invoice: 2 x 45 = 90 and 1 x 60 = 60 give 150 net, 20 % of
// that is 30, and the total is 180. The text is read as Latin-1, so keep it to ASCII.
const char* const kLines =
    R"([{"id":"l1","description":"Transponder key ID48","quantity":2,"unit":"pcs","unit_price":45,"tax_rate":20,)"
    R"("line_total":90,"amount":90,"cost_per_item":12},{"id":"l2","description":"Programming","quantity":1,)"
    R"("unit":"hours","unit_price":60,"tax_rate":20,"line_total":60,"amount":60}])";

// Rows go in by dependence: the client, then the invoice that names it, then the credit note that
// points to the invoice through credit_note_of.
void fillInvoices(SqlConnection& c) {
    const QString user = gallery::SampleDatabase::userId();
    c.execute(QStringLiteral("INSERT INTO clients (id, user_id, name, email, address) VALUES ('c1', ?, 'Nora Quill', "
                             "'nora@example.test', 'Old Mill Lane 7, Bristol')"),
              {user});
    c.execute(QStringLiteral("INSERT INTO invoices (id, user_id, client_id, client_name, invoice_no, invoice_date, "
                             "due_date, document_type, status, line_items, subtotal, tax_amount, total, tax_mode) "
                             "VALUES ('i1', ?, 'c1', 'Nora Quill', 'INV-2026-0142', ?, ?, 'invoice', 'paid', ?, 150, "
                             "30, 180, 'exclusive')"),
              {user, gallery::SampleDatabase::utc(-5), gallery::SampleDatabase::utc(9), QString::fromLatin1(kLines)});
    // Credits one of the two keys, so all its amounts are negative: -1 x 45 = -45, tax -9, total
    // -54. The line keeps the id l1 of the invoice's own line, and one key and the programming
    // stay uncredited.
    c.execute(QStringLiteral("INSERT INTO invoices (id, user_id, client_id, client_name, invoice_no, invoice_date, "
                             "due_date, document_type, status, line_items, subtotal, tax_amount, total, tax_mode, "
                             "credit_note_of) VALUES ('cn1', ?, 'c1', 'Nora Quill', 'CN-2026-0003', ?, ?, "
                             "'credit_note', 'paid', ?, -45, -9, -54, 'exclusive', 'i1')"),
              {user, gallery::SampleDatabase::utc(-2), gallery::SampleDatabase::utc(-2),
               QStringLiteral(R"([{"id":"l1","description":"Transponder key ID48","quantity":-1,"unit":"pcs",)"
                              R"("unit_price":45,"tax_rate":20,"line_total":-45,"amount":-45}])")});
}

QWidget* formShot(CreateInvoiceArgs args) {
    QWidget* w = gallery::page(QSize(1200, 1500));
    // Each form shot gets its own freshly filled database. It is on the heap because the screen's
    // repositories are built on it and go on being used after this function returns.
    auto* sample = new gallery::SampleHolder(fillInvoices);
    const FeatureRepo::Deps deps = sample->data.deps();
    CreateInvoiceDeps d;
    d.invoices = InvoiceRepo(deps);
    d.jobs = JobRepo(deps);
    d.clients = ClientRepo(deps);
    d.tour.isTourActive = [](const QString&) { return false; };
    auto* screen = new CreateInvoiceScreen(std::move(args), d);
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(screen);
    // The page takes ownership only after the screen has become its child. Qt deletes children in
    // the order they were added, so the screen goes before the database that its repositories use.
    sample->setParent(w);
    w->show();
    gallery::settleFor(700);
    return w;
}

static gallery::GalleryShotRegistration fromJob(QStringLiteral("invoice-form-from-job"), [](QWidget*) -> QWidget* {
    CreateInvoiceArgs args;
    // The job is passed in as JSON and is not stored in the sample database, but its client_id c1
    // matches the client that fillInvoices() inserts. The line breaks inside the raw literal fall
    // between JSON members, where they are plain white space.
    args.job = Json::parse(R"({"id":"j1","title":"custom_Transponder key programming","client_id":"c1",
        "client_name":"Nora Quill","vehicle_info":"Ford Focus · AB12 CDE","status":"DONE","tax_deductible":true,
        "tax_rate":20,"tax_mode":"exclusive","manual_cost":30,"price":156,
        "used_items":[{"id":"k","name":"Transponder key ID48","quantity":3,"price":45,"price_2":30,
        "cost_per_item":12,"tax_rate":20}]})");
    return formShot(args);
});

static gallery::GalleryShotRegistration edit(QStringLiteral("invoice-form-edit"), [](QWidget*) -> QWidget* {
    CreateInvoiceArgs args;
    args.invoiceId = QStringLiteral("i1");
    return formShot(args);
});

static gallery::GalleryShotRegistration credit(QStringLiteral("invoice-form-credit-note"), [](QWidget*) -> QWidget* {
    CreateInvoiceArgs args;
    // The same stored invoice as in the edit shot, this time as the source of a new credit note.
    // The earlier credit note cn1 in the sample is what makes one line partly credited.
    args.creditNoteOf = QStringLiteral("i1");
    return formShot(args);
});

}  // namespace
