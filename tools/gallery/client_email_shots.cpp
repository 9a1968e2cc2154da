// Shots of the e-mail document chooser: a client's invoices in their status colours, the quote
// mode with no job to quote, and the cover while a send runs.
#include "gallery_sample.h"
#include "gallery_shots.h"

#include "core/async.h"
#include "features/invoices/client_email_doc_selection.h"

#include <QCoroTimer>
#include <QVBoxLayout>

namespace {

using namespace qw;

// Shows the document chooser for one made-up client over a sample database with rows of its own.
// The rows go in when emailSample() first builds the database, and chooser() puts repositories
// over it into a new screen. Each shot shows its page and lets it settle before returning it; the
// last one also starts a send that is still running at that point.
void fillEmailSample(SqlConnection& c) {
    const QString user = gallery::SampleDatabase::userId();
    c.execute(QStringLiteral("INSERT INTO clients (id, user_id, name, email) VALUES ('c1', ?, 'Nora Quill', "
                             "'nora@example.test')"),
              {user});
    // days counts from today and the due date is 14 days later: i2 at -9 is due in 5 days, i3 at
    // -40 was due 26 days ago. The status is stored as given, not worked out from the dates. i4
    // has an empty number, to show a document without one.
    const struct {
        const char* id;
        const char* number;
        const char* status;
        int days;
        double total;
    } documents[] = {{"i1", "INV-2026-0142", "draft", -1, 249.9},
                     {"i2", "INV-2026-0131", "sent", -9, 89},
                     {"i3", "INV-2026-0117", "overdue", -40, 1250.5},
                     {"i4", "", "paid", -61, 35},
                     {"i5", "INV-2025-0988", "refunded", -120, 410}};
    for (const auto& d : documents)
        c.execute(QStringLiteral("INSERT INTO invoices (id, user_id, client_id, invoice_no, invoice_date, due_date, "
                                 "document_type, status, total) VALUES (?, ?, 'c1', ?, ?, ?, 'invoice', ?, ?)"),
                  {QString::fromLatin1(d.id), user, QString::fromLatin1(d.number), gallery::SampleDatabase::utc(d.days),
                   gallery::SampleDatabase::utc(d.days + 14), QString::fromLatin1(d.status), d.total});
    // The client's only job, and a cancelled one, which leaves the quote shot with nothing to
    // offer.
    c.execute(QStringLiteral("INSERT INTO jobs (id, user_id, title, scheduled_date, status, client_id, price) VALUES "
                             "('j1', ?, 'Safe opening', ?, 'CANCEL', 'c1', 120)"),
              {user, gallery::SampleDatabase::utc(-3)});
}

gallery::SampleDatabase& emailSample() {
    // Built on the first call and shared by the shots, so the fixed ids are inserted only once.
    static gallery::SampleDatabase data{fillEmailSample};
    return data;
}

Client nora() {
    Client c;
    // Has to match the client row of fillEmailSample(), since the invoices are stored under c1.
    c.id = QStringLiteral("c1");
    c.name = QStringLiteral("Nora Quill");
    c.email = QStringLiteral("nora@example.test");
    return c;
}

ClientEmailDocSelection* chooser(QWidget* w, bool quote, ClientEmailTools tools = {}) {
    const FeatureRepo::Deps deps = emailSample().deps();
    ClientEmailDocSelection::Deps d{EmailDocSources{InvoiceRepo(deps), JobRepo(deps), PaymentRepo(deps), {}}, tools};
    auto* screen = new ClientEmailDocSelection(nora(), quote, d);
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(screen);
    return screen;
}

gallery::GalleryShotRegistration invoices(QStringLiteral("client-email-invoices"), [](QWidget*) -> QWidget* {
    QWidget* w = gallery::page(QSize(900, 700));
    chooser(w, false);
    w->show();
    gallery::settleFor(400);
    return w;
});

gallery::GalleryShotRegistration noQuotes(QStringLiteral("client-email-no-quotes"), [](QWidget*) -> QWidget* {
    QWidget* w = gallery::page(QSize(900, 700));
    chooser(w, true);
    w->show();
    gallery::settleFor(400);
    return w;
});

gallery::GalleryShotRegistration sending(QStringLiteral("client-email-sending"), [](QWidget*) -> QWidget* {
    QWidget* w = gallery::page(QSize(900, 700));
    ClientEmailTools tools;
    // A hand-off that is still busy when the shot is taken.
    tools.sendDocument = [](QString, QString, Json, bool, QString) -> QCoro::Task<bool> {
        // Far longer than the 100 ms the shot still waits after the start, so the result plays no
        // part in the picture.
        co_await QCoro::sleepFor(std::chrono::seconds(30));
        co_return false;
    };
    tools.buildQuote = [](Json job, InvoiceSettings, QuoteClientFields) -> QCoro::Task<Json> { co_return job; };
    ClientEmailDocSelection* screen = chooser(w, false, tools);
    w->show();
    // The rows have to be loaded before sendEntry(0) can take the first of them.
    gallery::settleFor(400);
    // Detached, because waiting for the send here would hold up the shot for its full 30 seconds.
    detach(screen->sendEntry(0), screen, QStringLiteral("gallery"));
    gallery::settleFor(100);
    return w;
});

}  // namespace
