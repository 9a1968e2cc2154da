// Shots of the two ways a form gets its vehicle, over a small local database of their own: the
// selection page with the vehicles of every client, and the quick new-vehicle sheet with its
// errors and with its further fields open; and over the same vehicles the form of a stored one
// and the vehicles list.
#include "gallery_sample.h"
#include "gallery_shots.h"

#include "core/async.h"
#include "features/vehicles/add_vehicle_screen.h"
#include "features/vehicles/quick_vehicle_form.h"
#include "features/vehicles/vehicle_key_helper_form.h"
#include "features/vehicles/vehicle_selection_page.h"
#include "features/vehicles/vehicles_screen.h"
#include "ui/form_text_field.h"
#include "ui/inputs/suggestion_text_field.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace {

using namespace qw;

// Two clients and six vehicles of different makes, years and owners.
const gallery::SampleDatabase& sample() {
    // Filled once, at the first call, and then shared by the shots in this namespace. A shot that
    // changed a row would change it for those after it.
    static const gallery::SampleDatabase data([](SqlConnection& c) {
        const QString user = gallery::SampleDatabase::userId();
        // Clients go in first because the vehicle rows refer to them by the ids c1 and c2.
        c.execute(QStringLiteral("INSERT INTO clients (id, user_id, name, created_at) VALUES (?, ?, ?, ?), "
                                 "(?, ?, ?, ?)"),
                  {QStringLiteral("c1"), user, QStringLiteral("Anna Becker"), gallery::SampleDatabase::utc(),
                   QStringLiteral("c2"), user, QString::fromUtf8("Çağrı Öztürk"), gallery::SampleDatabase::utc()});
        // Missing values are written as nullptr, or as 0 for the year, and become SQL NULL on
        // insertion.
        struct Row {
            const char *make, *model;
            int year;
            const char *plate, *vin, *color, *clientId, *clientName;
        };
        // The rows cover the gaps a list has to cope with: the Clio has no year, plate, vin or
        // color, and the BMW and the Škoda have no client. The non-ASCII names are UTF-8 literals,
        // which is why the text goes through fromUtf8.
        const Row rows[] = {
            {"Ford", "Focus", 2019, "AB-123-C", "WF0AXXGCDA1234567", "Blue", "c1", "Anna Becker"},
            {"Volkswagen", "Golf", 2015, "GH-442-K", nullptr, "Silver", "c1", "Anna Becker"},
            {"Toyota", "Yaris", 2021, "34 KL 901", "VNKKH3D300A123456", "Red", "c2", "Çağrı Öztürk"},
            {"BMW", "3 Series", 2012, "M-BX 2012", nullptr, "Black", nullptr, nullptr},
            {"Renault", "Clio", 0, "", nullptr, nullptr, "c2", "Çağrı Öztürk"},
            {"Škoda", "Octavia", 2017, "1-ABC-23", "TMBJJ7NE0H0123456", "White", nullptr, nullptr},
        };
        int i = 0;
        for (const Row& r : rows) {
            // Null and empty text both become NULL, so the Golf's missing vin and the Clio's ""
            // plate are stored alike. The pointer is tested before it is read.
            auto text = [](const char* s) { return s && *s ? SqlValue(QString::fromUtf8(s)) : SqlValue(); };
            // Ids and record numbers come from the row's position: the Ford, at i = 0, gets id v0
            // and record_no 1, the Škoda, at i = 5, gets v5 and 6. The form shot further down
            // opens v0, so moving the first row changes what it shows. The time offset goes from 0
            // down to -5 in the same way.
            c.execute(QStringLiteral("INSERT INTO vehicles (id, user_id, make, model, year, license_plate, vin, "
                                     "color, client_id, client_name, created_at, updated_at, record_no) VALUES "
                                     "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                      {QStringLiteral("v%1").arg(i), user, QString::fromUtf8(r.make), QString::fromUtf8(r.model),
                       r.year ? SqlValue(qint64(r.year)) : SqlValue(), text(r.plate), text(r.vin), text(r.color),
                       text(r.clientId), text(r.clientName), gallery::SampleDatabase::utc(-i),
                       gallery::SampleDatabase::utc(-i), qint64(i + 1)});
            ++i;
        }
    });
    return data;
}

// Each call makes a new repo over the same database, so the screens see the same rows without
// sharing a repo object.
VehicleRepo sampleRepo() { return VehicleRepo(sample().deps()); }

static gallery::GalleryShotRegistration selection(QStringLiteral("vehicle-selection"), [](QWidget*) -> QWidget* {
    QWidget* w = gallery::page(QSize(1100, 900));
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    VehicleSelectionSheet::Deps deps;
    deps.repo = sampleRepo();
    // No client id is given here, so the page is not narrowed to one owner.
    v->addWidget(new VehicleSelectionSheet(std::nullopt, deps, w));
    w->show();
    // Events have to run after show() for the page to load its rows; returning at once could
    // picture it before they arrive.
    gallery::settleFor(800);
    return w;
});

static gallery::GalleryShotRegistration
selectionEmpty(QStringLiteral("vehicle-selection-none"), [](QWidget*) -> QWidget* {
    QWidget* w = gallery::page(QSize(900, 700));
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    VehicleSelectionSheet::Deps deps;
    deps.repo = sampleRepo();
    // No sample vehicle has this client id, the ones in use being c1, c2 and NULL, so the page has
    // nothing to list.
    v->addWidget(new VehicleSelectionSheet(QStringLiteral("nobody"), deps, w));
    w->show();
    gallery::settleFor(800);
    return w;
});

// The coroutine ends only when the sheet is closed, and no shot closes it, so it is detached and
// not waited for. Host and owner are passed as parameters because those are copied into the
// coroutine's frame; captures would live in the temporary lambda, which is gone once this
// statement ends.
void openQuickSheet(QWidget* host, std::optional<ClientRef> owner) {
    detach(
        [](QWidget* host, std::optional<ClientRef> owner) -> QCoro::Task<void> {
            QCoro::Task<std::optional<QVariantMap>> shown =
                openQuickVehicleSheet(host, std::move(owner), nullptr, sampleRepo());
            co_await std::move(shown);
        }(host, std::move(owner)),
        host, QStringLiteral("gallery"));
}

// A click on the shown button of that name, as the mouse gives it.
void press(QWidget* host, const QString& name) {
    // Several widgets may carry the name, for instance in a hidden page, so the first visible one
    // gets the click. If none is visible nothing happens, which is why callers let the sheet
    // settle first.
    for (QWidget* w : host->findChildren<QWidget*>(name)) {
        if (!w->isVisible()) continue;
        const QPointF at = QRectF(w->rect()).center();
        const QPointF global = w->mapToGlobal(at);
        // sendEvent delivers at once, so the event can live on the stack. The press lists the left
        // button as held and the release lists none, as Qt reports a real click; a button counts
        // the click on a release inside its area, hence the centre.
        QMouseEvent down(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &down);
        QMouseEvent up(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &up);
        return;
    }
}

static gallery::GalleryShotRegistration quick(QStringLiteral("vehicle-quick-sheet"), [](QWidget* host) -> QWidget* {
    // The id and name repeat the first sample client, so the sheet opens for an owner the database
    // knows.
    openQuickSheet(host, ClientRef{QStringLiteral("c1"), QStringLiteral("Anna Becker")});
    return host;
});

static gallery::GalleryShotRegistration quickErrors(QStringLiteral("vehicle-quick-sheet-errors"),
                                                    [](QWidget* host) -> QWidget* {
                                                        openQuickSheet(host, std::nullopt);
                                                        // The create button has to be visible before press()
                                                        // can find it. The second, shorter pause gives the
                                                        // errors time to appear.
                                                        gallery::settleFor(600);
                                                        press(host, QStringLiteral("quickVehicleCreate"));
                                                        gallery::settleFor(300);
                                                        return host;
                                                    });

static gallery::GalleryShotRegistration
quickMore(QStringLiteral("vehicle-quick-sheet-more"), [](QWidget* host) -> QWidget* {
    openQuickSheet(host, ClientRef{QStringLiteral("c2"), QString::fromUtf8("Çağrı Öztürk")});
    gallery::settleFor(600);
    // Opens the further fields, again only after the sheet has had time to show.
    press(host, QStringLiteral("quickVehicleMore"));
    gallery::settleFor(300);
    return host;
});

// Detached for the same reason as the quick sheet: the answer comes only when the sheet closes,
// and it is dropped here.
void openKeyHelperSheet(QWidget* host) {
    detach(
        [](QWidget* host) -> QCoro::Task<void> {
            QCoro::Task<std::optional<KeyHelperVehicle>> shown = askKeyHelperVehicle(host);
            co_await std::move(shown);
        }(host),
        host, QStringLiteral("gallery"));
}

// The vehicles list's key-helper sheet: pressed while empty (every field says what it needs),
// and with a make typed so that its models are offered.
static gallery::GalleryShotRegistration keyHelperErrors(QStringLiteral("vehicle-key-helper-sheet-errors"),
                                                        [](QWidget* host) -> QWidget* {
                                                            openKeyHelperSheet(host);
                                                            gallery::settleFor(700);
                                                            press(host, QStringLiteral("vehicleKeyHelperOpen"));
                                                            gallery::settleFor(300);
                                                            return host;
                                                        });

static gallery::GalleryShotRegistration keyHelperFilled(QStringLiteral("vehicle-key-helper-sheet"),
                                                        [](QWidget* host) -> QWidget* {
                                                            openKeyHelperSheet(host);
                                                            gallery::settleFor(700);
                                                            if (auto* form = host->findChild<VehicleKeyHelperForm*>()) {
                                                                // The make is set before the model's suggestions are
                                                                // asked for, because the models offered depend on
                                                                // it.
                                                                form->make()->field()->setText(QStringLiteral("Ford"));
                                                                form->model()->suggestFor(QStringLiteral("F"));
                                                            }
                                                            gallery::settleFor(300);
                                                            return host;
                                                        });

// The form of a stored vehicle, as its details' edit button opens it.
static gallery::GalleryShotRegistration editing(QStringLiteral("vehicle-form-editing"), [](QWidget*) -> QWidget* {
    QWidget* w = gallery::page(QSize(1240, 1100));
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    VehicleFormDeps deps;
    deps.repo = sampleRepo();
    // The screen gets no parent here; the layout gives it to the page. The id v0 is the Ford
    // Focus, the sample's first row, which has a value in every column the sample fills.
    v->addWidget(new AddVehicleScreen(QStringLiteral("v0"), std::nullopt, deps));
    w->show();
    gallery::settleFor(800);
    return w;
});

// The vehicles list over the sample vehicles, with the make chips and the count card.
static gallery::GalleryShotRegistration list(QStringLiteral("vehicles-list"), [](QWidget*) -> QWidget* {
    QWidget* w = gallery::page(QSize(1240, 760));
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    // Static because the screen keeps only a pointer to it and is still in use after this lambda
    // has returned.
    static ListProvider<lists::VehicleListFilter, Vehicle> provider(
        [](const lists::VehicleListFilter& q) { return vehiclesListController(q, sampleRepo()); });
    VehiclesScreen::Deps deps;
    deps.body.repo = sampleRepo();
    deps.body.provider = &provider;
    // Answers no for every tour, so the shot does not depend on a stored tour state.
    deps.isTourActive = [](const QString&) { return false; };
    v->addWidget(new VehiclesScreen(std::nullopt, std::nullopt, deps));
    w->show();
    gallery::settleFor(1200);
    return w;
});

}  // namespace
