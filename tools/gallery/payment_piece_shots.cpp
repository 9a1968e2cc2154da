// The payment pieces of the quick-add collect page and the settings, drawn over sample rows:
// the jobs money can still be taken on (one part-paid) and the card-reader account tile,
// connected and not.
#include "gallery_sample.h"
#include "gallery_shots.h"

#include "core/async.h"
#include "features/payment_collection/payment_provider_section.h"
#include "features/quick_add/active_job_picker.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

using namespace qw;

using gallery::caption;
using gallery::page;

// Fills a sample database with jobs in three different statuses. The jobs go in before the
// payment, so the payment's job id refers to a row that is already there.
void fillJobs(SqlConnection& c) {
    const QString user = gallery::SampleDatabase::userId();
    const struct {
        const char* id;
        const char* title;
        const char* status;
        double price;
    } jobs[] = {{"j1", "custom_Lock change, front door", "ACTIVE", 180},
                {"j2", "custom_Transponder key, Ford Focus", "PENDING", 95},
                {"j3", "custom_Safe opening", "DONE", 240}};
    for (const auto& j : jobs)
        c.execute(QStringLiteral("INSERT INTO jobs (id, user_id, title, scheduled_date, status, price) "
                                 "VALUES (?, ?, ?, ?, ?, ?)"),
                  {QString::fromLatin1(j.id), user, QString::fromLatin1(j.title), gallery::SampleDatabase::utc(-1),
                   QString::fromLatin1(j.status), j.price});
    // Makes the first job part-paid: 80 of 180 is confirmed, which leaves 100 to collect. The
    // other two jobs have no payment at all.
    c.execute(QStringLiteral("INSERT INTO job_payments (id, user_id, job_id, amount, currency, method, status, "
                             "created_at) VALUES ('p1', ?, 'j1', 80, 'EUR', 'CASH', 'confirmed', ?)"),
              {user, gallery::SampleDatabase::utc(-1)});
}

// Adds a single connection for the sample user. An otherwise empty database with this row is what
// tells the connected tile from the unconnected one.
void fillConnected(SqlConnection& c) {
    c.execute(QStringLiteral("INSERT INTO payment_connections (id, user_id, provider, status, account_name, "
                             "account_currency) VALUES ('pc1', ?, 'sumup', 'connected', 'Quillworth Test Shop', "
                             "'EUR')"),
              {gallery::SampleDatabase::userId()});
}

using gallery::SampleHolder;

gallery::GalleryShotRegistration picker(QStringLiteral("payment-active-job-picker"), [](QWidget*) -> QWidget* {
    QWidget* w = page(QSize(520, 300));
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(24, 16, 24, 16);
    v->addWidget(caption(QStringLiteral("jobs to collect on; the first is part-paid"), w));
    // The holder owns the database that the two repositories work on, so it has to outlive the
    // picker.
    auto* sample = new SampleHolder(fillJobs);
    const FeatureRepo::Deps deps = sample->data.deps();
    auto* list = new ActiveJobPicker(JobRepo(deps), PaymentRepo(deps), {}, w);
    v->addWidget(list);
    v->addStretch(1);
    // Parented after the picker on purpose of order: Qt deletes children in the order they were
    // added, so the picker goes before the data it uses. Both go when main deletes the page.
    sample->setParent(w);
    w->show();
    // Loading is started without waiting, and the lines after it let events run for 400 ms so that
    // the rows are in place when the page is returned.
    detach(list->load(), list, QStringLiteral("gallery"));
    gallery::settleFor(400);
    return w;
});

// Builds the tile over the given sample. Pulling connections finishes at once without fetching
// anything and the provider counts as enabled, so what the tile shows comes from the rows in the
// sample database.
PaymentProviderSection* section(SampleHolder* sample, QWidget* parent) {
    PaymentProviderSection::Deps d;
    d.pullConnections = []() -> QCoro::Task<void> { co_return; };
    d.isEnabled = []() -> QCoro::Task<bool> { co_return true; };
    return new PaymentProviderSection(PaymentRepo(sample->data.deps()), d, parent);
}

gallery::GalleryShotRegistration provider(QStringLiteral("payment-provider-section"), [](QWidget*) -> QWidget* {
    QWidget* w = page(QSize(560, 600));
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(24, 16, 24, 16);
    v->setSpacing(8);
    // A filler that adds nothing gives the unconnected case. The two tiles have separate
    // databases, so the row of one cannot show up in the other.
    auto* none = new SampleHolder([](SqlConnection&) {});
    auto* connected = new SampleHolder(fillConnected);
    v->addWidget(caption(QStringLiteral("not connected"), w));
    v->addWidget(section(none, w));
    v->addWidget(caption(QStringLiteral("connected"), w));
    v->addWidget(section(connected, w));
    v->addStretch(1);
    // As with the job picker, the samples join the page after the sections that read from them, so
    // they are deleted later.
    none->setParent(w);
    connected->setParent(w);
    w->show();
    // One wait serves both tiles, as both read their state while events run.
    gallery::settleFor(500);
    return w;
});

}  // namespace
