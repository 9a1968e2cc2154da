// The customer form link pieces and the client picker over a small local database of their
// own: a link card with its submission unfolded, the existing-client sheet, the create-link
// choice, the client picker and the quick-add client sheet with its optional fields open.
#include "gallery_sample.h"
#include "gallery_shots.h"

#include "core/translations.h"
#include "data/app_database.h"
#include "features/clients/client_selection_screen.h"
#include "features/clients/quick_add_client_sheet.h"
#include "features/form_links/form_link_repo.h"
#include "features/form_links/form_links_screen.h"
#include "ui/form_text_field.h"

#include <QDateTime>
#include <QVBoxLayout>
#include <memory>

namespace {

using namespace qw;
using gallery::page;

// Fills the tables in the order they refer to each other: clients, then the link, then the
// submission that names link l1. Times are offsets from the moment of filling, so the link is
// unexpired when the sample is built, whatever the day.
void fillFormLinkSample(SqlConnection& c) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    auto at = [&now](int minutes) { return now.addSecs(minutes * 60).toString(Qt::ISODateWithMs); };
    const QString user = gallery::SampleDatabase::userId();
    // c1 and c2 share the same phone digits with different punctuation, c4 has neither phone nor
    // company, and c5 starts with a small letter, which a plain byte comparison would sort after
    // Zed.
    const struct {
        const char* id;
        const char* name;
        const char* phone;
        const char* company;
    } people[] = {{"c1", "Nora Quill", "+49 30 1234 5678", "Quill & Co"},
                  {"c2", "Nora Q.", "+49 30 1234-5678", ""},
                  {"c3", "Ada Lock", "+44 20 7946 0000", "Lock Ltd"},
                  {"c4", "Zed Brown", "", ""},
                  {"c5", "adam miller", "+1 212 555 0100", "Miller Keys"}};
    // Lowered by 60 before each use, so c1 is created 70 minutes ago, c2 130 and c5 310, which
    // makes the first client the newest.
    int minutes = -10;
    for (const auto& p : people)
        c.execute(QStringLiteral("INSERT INTO clients (id, user_id, name, phone, company, created_at) VALUES "
                                 "(?, ?, ?, ?, ?, ?)"),
                  {QString::fromLatin1(p.id), user, QString::fromUtf8(p.name), QString::fromUtf8(p.phone),
                   QString::fromUtf8(p.company), at(minutes -= 60)});
    // Created 30 minutes ago and expiring in 90, with the submission below arriving 5 minutes ago,
    // inside that span. The link is marked used to match that submission.
    c.execute(QStringLiteral("INSERT INTO form_links (id, user_id, code, language, scope, expires_at, is_used, "
                             "created_at) VALUES ('l1', ?, 'Zx8Cv6Bn4Mq2Wr0Ty8Ui6Op4', 'en', 'vehicle', ?, 1, ?)"),
              {user, at(90), at(-30)});
    // The name and phone repeat those of client c1, so the submission comes from somebody who is
    // already in the client table.
    const Json client{{"name", "Nora Quill"},    {"email", "nora@example.test"}, {"phone", "+49 30 1234 5678"},
                      {"company", "Quill & Co"}, {"address", "Elm St 4"},        {"city", "Bremen"},
                      {"zip_code", "28195"}};
    const Json vehicles = Json::array({Json{{"make", "Volkswagen"},
                                            {"model", "Golf"},
                                            {"year", 2015},
                                            {"license_plate", "HB-Q 123"},
                                            {"vin", "WVWZZZ1KZAW000001"},
                                            {"color", "Blue"}}});
    const Json properties = Json::array({Json{{"name", "Shop"},
                                              {"address", "Market Sq 2"},
                                              {"property_type", "properties.type_retail"},
                                              {"units", Json::array({"Front", "Back"})}}});
    c.execute(QStringLiteral("INSERT INTO form_submissions (id, form_link_id, user_id, client_data, vehicles, "
                             "properties, is_processed, submitted_at) VALUES ('s1', 'l1', ?, ?, ?, ?, 0, ?)"),
              {user, QString::fromStdString(client.dump()), QString::fromStdString(vehicles.dump()),
               QString::fromStdString(properties.dump()), at(-5)});
}

// The sample database with its form link repository and the page's dependencies over it.
struct FormLinkSample {
    // The order of these members matters: repo is built from data, and deps then points at repo.
    // Because of that pointer the struct must stay where it was built; a copy's deps would still
    // refer to the repo of the original.
    gallery::SampleDatabase data{fillFormLinkSample};
    FormLinkRepo repo{data.deps()};
    FormLinksDeps deps;

    FormLinkSample() {
        deps.repo = &repo;
        deps.isOnline = [] { return true; };
        deps.tourActive = [] { return false; };
    }
    ClientRepo clients() const { return repo.clients(); }
};

// Built on the first call and kept until the program ends, so widgets may hold pointers into it.
// The card, picker and quick-add shots share this one database, and a row written by one would be
// visible to the others.
FormLinkSample& formLinkSample() {
    static FormLinkSample data;
    return data;
}

gallery::GalleryShotRegistration panel(QStringLiteral("form-link-card-open"), [](QWidget*) -> QWidget* {
    QWidget* w = page(QSize(900, 760));
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(32, 24, 32, 24);
    FormLinkSample& s = formLinkSample();
    AppDatabase& db = *s.data.deps().database;
    // Read synchronously, so the links and submissions are complete before the row widget is built
    // from them.
    const std::vector<FormLink> links = db.runBlocking([](SqlConnection& c) {
        std::vector<FormLink> out;
        for (const FormLinksTableData& r : FormLinksTable::query(c, QStringLiteral("SELECT * FROM form_links")))
            out.push_back(FormLink::fromRow(r));
        return out;
    });
    const std::vector<FormSubmission> subs = db.runBlocking([](SqlConnection& c) {
        std::vector<FormSubmission> out;
        for (const FormSubmissionsTableData& r :
             FormSubmissionsTable::query(c, QStringLiteral("SELECT * FROM form_submissions")))
            out.push_back(FormSubmission::fromRow(r));
        return out;
    });
    // front() needs a non-empty list, which holds because the sample inserts one link and one
    // submission. With more rows in either table the two first entries might not belong together.
    auto* row = new FormLinkRow(links.front(), subs.front(), s.deps, w);
    row->panel()->setExpanded(true);
    v->addWidget(row);
    v->addStretch(1);
    w->show();
    gallery::settleFor(600);
    return w;
});

gallery::GalleryShotRegistration existing(QStringLiteral("form-link-existing-client"), [](QWidget* host) -> QWidget* {
    Client a;
    a.id = QStringLiteral("c1");
    a.name = QStringLiteral("Nora Quill");
    a.phone = QStringLiteral("+49 30 1234 5678");
    Client b;
    b.id = QStringLiteral("c2");
    b.name = QStringLiteral("Nora Q.");
    b.phone = QStringLiteral("+44 20 7946 0000");
    // This client's main number is a different one; the match comes from the extra number, which
    // has the same digits as the number searched for, apart from the hyphen. The first client
    // matches on the main number.
    b.extraPhones = {ExtraPhone{QStringLiteral("+49 30 1234-5678"), QStringLiteral("DE")}};
    // The clients are made by hand, so this shot needs no database. The result stays in a local
    // while the sheet settles and is not read, since nobody answers in a shot.
    auto sheet = showExistingClientSheet(host, {a, b}, QStringLiteral("+49 30 1234 5678"));
    Q_UNUSED(sheet);
    gallery::settleFor(600);
    return host;
});

gallery::GalleryShotRegistration choice(QStringLiteral("form-link-create-choice"), [](QWidget* host) -> QWidget* {
    // The texts are looked up when the shot runs, not when it is registered during static
    // initialisation.
    auto sheet = showCreateLinkChoice(host, translate(QStringLiteral("form_link.create_link")),
                                      translate(QStringLiteral("form_link.empty_subtitle")));
    Q_UNUSED(sheet);
    gallery::settleFor(900);
    return host;
});

gallery::GalleryShotRegistration picker(QStringLiteral("client-picker"), [](QWidget*) -> QWidget* {
    QWidget* w = page(QSize(1000, 720));
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    ClientSelectionScreen::Deps d;
    // The repository is returned by value from the shared sample, whose database outlives this
    // screen.
    d.repo = formLinkSample().clients();
    v->addWidget(new ClientSelectionScreen(d, w));
    w->show();
    gallery::settleFor(800);
    return w;
});

gallery::GalleryShotRegistration quickAdd(QStringLiteral("quick-add-client"), [](QWidget* host) -> QWidget* {
    ClientQuickAddDeps d;
    d.repo = formLinkSample().clients();
    d.defaultCountryCode = [] { return QStringLiteral("DE"); };
    auto sheet = showQuickAddClientSheet(host, d);
    Q_UNUSED(sheet);
    gallery::settleFor(900);
    // The form is searched for only after the first wait, when the sheet has had time to open. If
    // it is not found, the shot still returns the host, just without the name and the extra
    // fields. The second wait lets those changes settle.
    if (auto* form = host->findChild<ClientQuickForm*>()) {
        form->nameField()->setText(QStringLiteral("Nora Quill"));
        form->setMoreFields(true);
    }
    gallery::settleFor(600);
    return host;
});

}  // namespace
