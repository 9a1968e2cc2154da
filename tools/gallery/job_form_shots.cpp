// Shots of the job form: a new one as it opens, and one with a client and a vehicle picked,
// two stock lines, tax on with the typed amount's rate chips, and the payment method error;
// an edited job that has started (locked) and one with a payment waiting (payment lock).
#include "gallery_sample.h"
#include "gallery_shots.h"

#include "core/async.h"
#include "features/jobs/add_job_screen.h"
#include "ui/form_text_field.h"

#include <QTimer>
#include <QVBoxLayout>

namespace {

using namespace qw;

// Builds a picker's answer from a short list. Keys are read as Latin-1, and if a key is given
// twice the later value replaces the earlier one.
QVariantMap mapOf(std::initializer_list<std::pair<const char*, QVariant>> entries) {
    QVariantMap m;
    for (const auto& [key, value] : entries) m[QString::fromLatin1(key)] = value;
    return m;
}

// Puts the form into the page and returns it without showing it, so the caller decides when to
// call show(). Without a sample the form keeps the default repository; with one, the sample must
// live as long as the form.
AddJobScreen* jobForm(QWidget* w, std::optional<QString> jobId = std::nullopt,
                      gallery::SampleHolder* sample = nullptr) {
    JobFormDeps deps;
    if (sample) deps.repo = JobRepo(sample->data.deps());
    deps.moduleOn = [](const QString&) { return true; };
    // Replaces the real pickers with fixed answers, so no dialog opens and no user is needed. The
    // lambda is a coroutine and captures nothing on purpose to keep: captures would live in the
    // lambda object, not in the coroutine's frame.
    deps.pick = [](JobPick kind, QWidget*, std::optional<QString>) -> QCoro::Task<std::optional<QVariantMap>> {
        switch (kind) {
        case JobPick::client: co_return mapOf({{"id", "c1"}, {"name", "Ann Smith"}});
        case JobPick::vehicle: co_return mapOf({{"id", "v1"}, {"info", "VW Golf (B-AB 123)"}});
        // An empty answer, the same as a pick that chose nothing.
        case JobPick::property: co_return std::nullopt;
        // Stock leaves the switch for the code below, which alternates between two items.
        case JobPick::stock: break;
        }
        // The counter is static, so it runs on across all forms in the process. Odd picks give s1
        // and even ones s2, so three picks give s1, s2 and s1 again. Another shot that picks stock
        // would go on from there and could start with s2.
        static int next = 0;
        ++next;
        if (next % 2)
            co_return mapOf({{"id", "s1"},
                             {"name", "Transponder key ID48"},
                             {"costPrice", 12.0},
                             {"sellingPrice", 45.0},
                             {"price2", 30.0},
                             {"currentQty", 6},
                             {"taxRate", 20.0}});
        // This item has no price2, unlike s1, so the lines cover stock both with and without a
        // second price.
        co_return mapOf({{"id", "s2"},
                         {"name", "Euro cylinder 30/30"},
                         {"costPrice", 18.0},
                         {"sellingPrice", 39.0},
                         {"currentQty", 2},
                         {"taxRate", 20.0}});
    };
    auto* screen = new AddJobScreen(jobId, deps);
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(screen);
    return screen;
}

static gallery::GalleryShotRegistration empty(QStringLiteral("job-form-new"), [](QWidget*) -> QWidget* {
    QWidget* w = gallery::page(QSize(1300, 1000));
    jobForm(w);
    w->show();
    return w;
});

static gallery::GalleryShotRegistration priced(QStringLiteral("job-form-priced"), [](QWidget*) -> QWidget* {
    QWidget* w = gallery::page(QSize(1300, 1400));
    AddJobScreenState* form = jobForm(w)->form();
    w->show();
    // Runs once control is back in the event loop, when the page has been shown and this lambda
    // has returned. With the form as context, the call is dropped if the form is deleted first.
    QTimer::singleShot(0, form, [form] {
        detach(form->selectClient(), form, QStringLiteral("gallery"));
        detach(form->selectVehicle(), form, QStringLiteral("gallery"));
        // Three picks but only two different items, since the third returns s1 again. That is how
        // the form ends up with the two stock lines named at the top.
        for (int i = 0; i < 3; ++i) detach(form->addStockItem(), form, QStringLiteral("gallery"));
        form->chooseQuickTitle(QStringLiteral("quick_title_car_programming"));
        form->manualCostField()->setText(QStringLiteral("60"));
        // Tax is switched on before the typed amount gets its own rate of 20. No payment method is
        // chosen in any of these steps.
        form->setApplyTax(true);
        form->setManualCostTaxRate(20);
    });
    return w;
});

// Two stored jobs: one started, one waiting with a card payment that has not gone through.
void fillEdited(SqlConnection& c) {
    // The figures in the rows belong together: two blanks at 40 plus the manual cost of 30 make
    // the price of 110, and two at a cost of 8 make the stored cost of 16.
    const QString user = gallery::SampleDatabase::userId();
    const QString items =
        QStringLiteral(R"([{"id":"","name":"Transponder blank 4D63","quantity":2,"cost_per_item":8,"price":40,)"
                       R"("tax_rate":20}])");
    // Both jobs share one statement, so they differ only in the arguments. Without tax, the rates
    // and the tax amount are bound as empty values and not as zero.
    const auto job = [&](const char* id, const char* status, const QString& used, double price, bool tax) {
        c.execute(QStringLiteral("INSERT INTO jobs (id, user_id, title, description, scheduled_date, status, price, "
                                 "cost, manual_cost, manual_cost_tax_rate, tax_deductible, tax_rate, tax_mode, "
                                 "tax_amount, payment_method, used_items, client_id, client_name, vehicle_id, "
                                 "vehicle_info, notes) VALUES (?, ?, 'custom_Transponder key programming', "
                                 "'Second key for a Ford Focus.', ?, ?, ?, 16, 30, ?, ?, ?, 'exclusive', ?, 'CARD', "
                                 "?, 'c1', 'Ann Lee', 'v1', 'Ford Focus · AB12 CDE', 'Customer waits on site.')"),
                  {QString::fromLatin1(id), user, gallery::SampleDatabase::utc(2), QString::fromLatin1(status), price,
                   tax ? SqlValue(20.0) : SqlValue(), tax ? 1 : 0, tax ? SqlValue(20.0) : SqlValue(),
                   tax ? SqlValue(18.33) : SqlValue(), used});
    };
    job("started", "ACTIVE", items, 110, true);
    // The same as the started job except for its id and status, so a difference between the two
    // shots comes from the status or from the payment row below.
    job("waiting", "PENDING", items, 110, true);
    // Only the waiting job has a payment, 50 of its 110, still pending. It goes in after the job
    // that it names.
    c.execute(QStringLiteral("INSERT INTO job_payments (id, user_id, job_id, amount, currency, method, status, "
                             "created_at) VALUES ('p1', ?, 'waiting', 50, 'EUR', 'CARD', 'pending', ?)"),
              {user, gallery::SampleDatabase::utc(-1)});
}

// The id must be one that fillEdited() inserts, "started" or "waiting". Each call fills a database
// of its own, so the two shots cannot affect each other.
QWidget* editedShot(const char* id) {
    QWidget* w = gallery::page(QSize(1300, 1500));
    auto* sample = new gallery::SampleHolder(fillEdited);
    jobForm(w, QString::fromLatin1(id), sample);
    // Done after jobForm() has placed the screen in the page, so that on deletion the screen goes
    // first and the database after it.
    sample->setParent(w);
    w->show();
    // The wait comes after show(), so the stored job can load into a visible form before the page
    // is returned.
    gallery::settleFor(600);
    return w;
}

static gallery::GalleryShotRegistration locked(QStringLiteral("job-form-locked"),
                                               [](QWidget*) -> QWidget* { return editedShot("started"); });
static gallery::GalleryShotRegistration paymentLocked(QStringLiteral("job-form-payment-locked"),
                                                      [](QWidget*) -> QWidget* { return editedShot("waiting"); });

}  // namespace
