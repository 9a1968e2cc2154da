// Shots of the quick invoice in the quick-add sheet over a small local database of its own:
// the job step, the review of a job with used items and labour for a client, the review with
// its lines combined into service lines, and the done step after a draft.
#include "gallery_sample.h"
#include "gallery_shots.h"

#include "core/async.h"
#include "features/invoices/quick_invoice_pages.h"
#include "features/quick_add/quick_chain.h"

namespace {

using namespace qw;

// Opens the quick-add sheet directly at a step of the quick invoice, over one database with a
// client and seven jobs. chainDeps builds the repos, openSheet starts the sheet as a detached
// task, and the shot waits before it returns host. The job step lists rows from the database,
// while the review and done steps are handed their data as Json. The folded shot also works the
// review's controls after its first wait, so the review has to be on screen by then.
const gallery::SampleDatabase& withJobs() {
    static const gallery::SampleDatabase data([](SqlConnection& c) {
        const QString user = gallery::SampleDatabase::userId();
        c.execute(QStringLiteral("INSERT INTO clients (id, user_id, name, email, address, city, zip_code, created_at) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                  {QStringLiteral("c1"), user, QStringLiteral("Anna Becker"), QStringLiteral("anna@becker.test"),
                   QStringLiteral("12 Mill Lane"), QStringLiteral("Leeds"), QStringLiteral("LS1 4AB"),
                   gallery::SampleDatabase::utc()});
        const char* titles[] = {"Front door lock change", "Car key programming", "Garage door opener", "Safe opening",
                                "Window locks",           "Letterbox repair",    "Master key system"};
        // The bound has to match the number of titles. Odd rows are ACTIVE and even ones PENDING;
        // rows 0, 3 and 6 belong to the client, and the others store null for both client columns.
        // Row 3, for example, is "Safe opening", ACTIVE, at 60 + 10 * 3 = 90, with Anna Becker as
        // client.
        for (int i = 0; i < 7; ++i)
            c.execute(QStringLiteral("INSERT INTO jobs (id, user_id, title, status, price, client_id, client_name, "
                                     "scheduled_date, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                      {QStringLiteral("j%1").arg(i), user, QString::fromUtf8(titles[i]),
                       i % 2 ? QStringLiteral("ACTIVE") : QStringLiteral("PENDING"), 60.0 + 10 * i,
                       i % 3 ? SqlValue() : SqlValue(QStringLiteral("c1")),
                       i % 3 ? SqlValue() : SqlValue(QStringLiteral("Anna Becker")), gallery::SampleDatabase::utc(),
                       gallery::SampleDatabase::utc(-i)});
    });
    return data;
}

// The job as the review receives it. Id, title, status and client are those of row j0, but the
// price is 120 where the row holds 60, and labour, tax and used items are given only here. One
// item has a tax rate of its own, 10 beside the job's 20, and the other has none.
Json reviewedJob() {
    return Json{
        {"id", "j0"},
        {"title", "Front door lock change"},
        {"status", "PENDING"},
        {"client_id", "c1"},
        {"client_name", "Anna Becker"},
        {"price", 120.0},
        {"manual_cost", 45.0},
        {"tax_deductible", true},
        {"tax_rate", 20.0},
        {"used_items",
         Json::array({Json{{"id", "i1"}, {"name", "Euro profile cylinder 30/30"}, {"quantity", 1}, {"price", 39.9}},
                      Json{{"id", "i2"}, {"name", "Key copy"}, {"quantity", 3}, {"price", 6.5}, {"tax_rate", 10.0}}})}};
}

// All repos read the withJobs database. Taking cards is answered with no and every module counts
// as on, so the pages do not depend on real settings.
QuickChainDeps chainDeps() {
    QuickChainDeps d;
    const FeatureRepo::Deps fd = withJobs().deps();
    d.clients = ClientRepo(fd);
    d.vehicles = VehicleRepo(fd);
    d.properties = PropertyRepo(fd);
    d.jobs = JobRepo(fd);
    d.invoices = InvoiceRepo(fd);
    d.canTakeCard = []() -> QCoro::Task<bool> { co_return false; };
    d.moduleOn = [](const QString&) { return true; };
    return d;
}

// Returns while the sheet is still open; the caller has to wait for it to settle.
void openSheet(QWidget* host, std::function<QuickAddPage(QuickChain*)> first) {
    detach(runQuickAddSheet(host, chainDeps(), std::move(first)), host, QStringLiteral("gallery"));
}

static gallery::GalleryShotRegistration jobs(QStringLiteral("quick-invoice-jobs"), [](QWidget* host) -> QWidget* {
    openSheet(host, [](QuickChain* c) { return c->selectJobForInvoicePage(std::nullopt); });
    gallery::settleFor(1200);
    return host;
});

static gallery::GalleryShotRegistration review(QStringLiteral("quick-invoice-review"), [](QWidget* host) -> QWidget* {
    // Skips the job step by handing the review its job directly.
    openSheet(host, [](QuickChain* c) { return createInvoiceSheet(c->flow(), c->quickInvoiceDeps(), reviewedJob()); });
    gallery::settleFor(1200);
    return host;
});

static gallery::GalleryShotRegistration folded(QStringLiteral("quick-invoice-folded"), [](QWidget* host) -> QWidget* {
    openSheet(host, [](QuickChain* c) { return createInvoiceSheet(c->flow(), c->quickInvoiceDeps(), reviewedJob()); });
    gallery::settleFor(1200);
    // Searched from the window, because the sheet need not lie inside host. If no review is found,
    // the tap is skipped and the shot is still taken.
    if (auto* r = host->window()->findChild<QuickInvoiceReview*>()) r->tapFold();
    // Looked up again instead of reusing the pointer from before the tap, which stays correct even
    // if folding replaces the widget.
    if (auto* r = host->window()->findChild<QuickInvoiceReview*>()) r->statusChoice()->choose(QStringLiteral("paid"));
    gallery::settleFor(900);
    return host;
});

static gallery::GalleryShotRegistration done(QStringLiteral("quick-invoice-done"), [](QWidget* host) -> QWidget* {
    openSheet(host, [](QuickChain* c) {
        // No invoice is saved for this shot: the address, number, client name and id are passed in
        // as they should appear.
        return quickInvoiceDonePage(c->flow(), c->quickInvoiceDeps(), QStringLiteral("anna@becker.test"),
                                    Json{{"invoice_no", "INV-2026-0042"}, {"client_name", "Anna Becker"}},
                                    QStringLiteral("inv-42"));
    });
    gallery::settleFor(900);
    return host;
});

}  // namespace
