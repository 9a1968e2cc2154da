// Shots of the property pages that need a click in the real program to be reached, over a small
// local database of their own: the selection page (one tile under the pointer), the quick new-
// property sheet, a property's units sheet and one unit's page with its jobs.
#include "gallery_sample.h"
#include "gallery_shots.h"

#include "core/async.h"
#include "features/properties/add_property_screen.h"
#include "features/properties/property_detail_screen.h"
#include "features/properties/property_selection_page.h"
#include "features/properties/property_selection_tile.h"
#include "features/properties/quick_property_form.h"
#include "features/properties/unit_details_screen.h"
#include "ui/display/surface_card.h"
#include "ui/tappable_surface.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QVBoxLayout>

namespace {

using namespace qw;

// Two clients, three properties (one with three units) and jobs in two of its units.
const gallery::SampleDatabase& sample() {
    // Built on the first call and reused afterwards, so the shots in this program that ask for it
    // read the same rows. The callback gets the open connection and does the filling.
    static const gallery::SampleDatabase data([](SqlConnection& c) {
        const QString user = gallery::SampleDatabase::userId();
        const QString now = gallery::SampleDatabase::utc();
        c.execute(QStringLiteral("INSERT INTO clients (id, user_id, name, created_at) VALUES (?, ?, ?, ?), "
                                 "(?, ?, ?, ?)"),
                  {QStringLiteral("c1"), user, QStringLiteral("Ann Lee"), now, QStringLiteral("c2"), user,
                   QStringLiteral("Bob Stone"), now});
        // The client's name is stored in the property row next to the client's id, so both have to
        // agree with the two clients inserted above.
        struct Row {
            const char *id, *name, *address, *type, *units, *clientId, *clientName;
            int unitCount;
        };
        // unitCount is written by hand and has to match the length of the JSON list in units:
        // three flats give 3, "[]" gives 0 and one back office gives 1.
        const Row rows[] = {
            {"p1", "Quay House", "12 Harbour Road, Bristol", "properties.type_residential",
             R"(["Flat A","Flat B","Flat C"])", "c1", "Ann Lee", 3},
            {"p2", "Harbour Depot", "4 Dock Lane, Bristol", "properties.type_office", "[]", "c2", "Bob Stone", 0},
            {"p3", "Corner Shop", "1 High Street, Bath", "properties.type_retail", R"(["Back office"])", "c2",
             "Bob Stone", 1},
        };
        // Counts the rows for two columns: the offset passed to utc runs 0, -1, -2, so each
        // property is older than the one before, while record_no runs 1, 2, 3.
        int i = 0;
        for (const Row& r : rows) {
            c.execute(QStringLiteral("INSERT INTO properties (id, user_id, name, address, property_type, units, "
                                     "unit_count, client_id, client_name, created_at, updated_at, record_no) VALUES "
                                     "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                      {QString::fromLatin1(r.id), user, QString::fromUtf8(r.name), QString::fromUtf8(r.address),
                       QString::fromLatin1(r.type), QString::fromUtf8(r.units), qint64(r.unitCount),
                       QString::fromLatin1(r.clientId), QString::fromUtf8(r.clientName),
                       gallery::SampleDatabase::utc(-i), gallery::SampleDatabase::utc(-i), qint64(i + 1)});
            ++i;
        }
        struct Job {
            const char *id, *title, *status, *unit;
            double price;
        };
        // The unit column holds a unit's name, spelled as in the list of p1. Flat A gets two jobs,
        // Flat B one and Flat C none. The statement below ties all three to property p1 and client
        // c1.
        const Job jobs[] = {{"j1", "Lock change", "DONE", "Flat A", 120},
                            {"j2", "Door lock repair", "ACTIVE", "Flat A", 80},
                            {"j3", "New keys cut", "PENDING", "Flat B", 45}};
        int d = 0;
        for (const Job& j : jobs)
            c.execute(QStringLiteral("INSERT INTO jobs (id, user_id, title, status, unit, price, property_id, "
                                     "client_id, client_name, scheduled_date, created_at, updated_at) VALUES "
                                     "(?, ?, ?, ?, ?, ?, 'p1', 'c1', 'Ann Lee', ?, ?, ?)"),
                      {QString::fromLatin1(j.id), user, QString::fromUtf8(j.title), QString::fromLatin1(j.status),
                       QString::fromUtf8(j.unit), j.price, gallery::SampleDatabase::utc(-d),
                       gallery::SampleDatabase::utc(-d), gallery::SampleDatabase::utc(-d)});
    });
    return data;
}

// Makes a new repo on each call, over the one shared database. The first call is also what creates
// and fills that database.
PropertyRepo sampleRepo() { return PropertyRepo(sample().deps()); }

static gallery::GalleryShotRegistration selection(QStringLiteral("property-selection"), [](QWidget*) -> QWidget* {
    QWidget* w = gallery::page(QSize(1100, 760));
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    PropertySelectionPage::Deps deps;
    deps.repo = sampleRepo();
    v->addWidget(new PropertySelectionPage(std::nullopt, deps, w));
    // Shown and given time before the search below, because findChildren returns only the tiles
    // that exist at that moment.
    w->show();
    gallery::settleFor(800);
    const QList<PropertySelectionTile*> tiles = w->findChildren<PropertySelectionTile*>();
    // first() must not be called on an empty list. Without tiles the shot is still taken, just
    // with nothing hovered.
    if (!tiles.isEmpty()) {
        // Stands in for the real pointer. sendEvent delivers at once and does not take ownership,
        // so one event on the stack can serve both the card's surface and the tile around it.
        QEnterEvent e(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(tiles.first()->card()->surface(), &e);
        QCoreApplication::sendEvent(tiles.first(), &e);
    }
    // A second wait, so that a hover change that is animated can run before the page is returned.
    gallery::settleFor(400);
    return w;
});

static gallery::GalleryShotRegistration quick(QStringLiteral("property-quick-sheet"), [](QWidget* host) -> QWidget* {
    // The host is passed as an argument and not captured. A coroutine copies its parameters into
    // its own frame, while captures stay in the lambda object, which is a temporary here and is
    // gone once this statement ends.
    detach(
        [](QWidget* h) -> QCoro::Task<void> {
            QCoro::Task<std::optional<QVariantMap>> shown = showQuickAddPropertySheet(
                h, ClientRef{QStringLiteral("c1"), QStringLiteral("Ann Lee")}, nullptr, sampleRepo());
            // Keeps the coroutine, and the task held in its frame, waiting for the sheet's result.
            // The result itself is not used.
            co_await std::move(shown);
        }(host),
        host, QStringLiteral("gallery"));
    gallery::settleFor(600);
    return host;
});

static gallery::GalleryShotRegistration
unitsSheet(QStringLiteral("property-units-sheet"), [](QWidget* host) -> QWidget* {
    // Hiding the direct children is enough, as a hidden parent hides what is inside it. This has
    // to come before the screen below is made, since that becomes a child of host too and would be
    // hidden with the rest.
    for (QWidget* child : host->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) child->hide();
    PropertyDetailDeps deps;
    deps.repo = sampleRepo();
    auto* page = new PropertyDetailScreen(QStringLiteral("p1"), deps, host);
    // No layout places the screen, so it is given the whole area of host by hand.
    page->setGeometry(host->rect());
    page->show();
    gallery::settleFor(800);
    // Called after the first wait, to give the screen time to load p1 before its units are asked
    // for.
    page->openUnitsSheet();
    gallery::settleFor(700);
    return host;
});

static gallery::GalleryShotRegistration unit(QStringLiteral("property-unit-details"), [](QWidget*) -> QWidget* {
    QWidget* w = gallery::page(QSize(1100, 760));
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    UnitDetailsDeps deps;
    deps.repo = sampleRepo();
    // The unit is named by its text, which has to match the sample rows. Flat A is the one with
    // two jobs, a finished one at 120 and an active one at 80.
    v->addWidget(new UnitDetailsScreen(QStringLiteral("p1"), QStringLiteral("Flat A"), deps, w));
    w->show();
    gallery::settleFor(800);
    return w;
});

}  // namespace
