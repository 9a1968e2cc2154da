// Shots of the key knowledge base over an in-process stand-in that serves the fixture key
// base: the helper page (notice, loading, offline, no match, grid, list), a record's detail
// page wide with each tab and narrow, the three suggestion sheets and the thank-you view.
#include "gallery_shots.h"

#include "backend/backend_client.h"
#include "backend/session_store.h"
#include "devbackend/dev_backend.h"
#include "features/vehicle_keys/key_suggestion_sheets.h"
#include "features/vehicle_keys/vehicle_key_detail_screen.h"
#include "features/vehicle_keys/vehicle_key_helper_sheet.h"
#include "features/vehicle_keys/vehicle_key_info.h"
#include "settings/settings_service.h"
#include "ui/bottom_sheet.h"
#include "ui/form_text_field.h"
#include "ui/notice_banner.h"

#include <QCoreApplication>
#include <QCoroTimer>
#include <QDeadlineTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <memory>

namespace {

using namespace qw;

// The stand-in and a client of it, made at the first shot that needs them.
struct KeyBaseStandIn {
    // Declared first so that it is destroyed last. Members go in reverse order, so the
    // preferences, the client and the server are gone before the folder holding their files is
    // removed.
    QTemporaryDir dir;
    std::unique_ptr<dev::DevBackend> server;
    std::unique_ptr<BackendClient> client;
    std::unique_ptr<QSettings> prefs;
    // The steps build on each other: the server is started before its url and anon key go into the
    // client's config, and the settings service is configured last, once the ini file it gets
    // exists.
    KeyBaseStandIn() {
        dev::DevBackend::Options o;
        o.dataDir = dir.path() + QStringLiteral("/server");
        o.passwordIterations = 1000;
        o.log = [](const QString&) {};
        server = std::make_unique<dev::DevBackend>(o);
        server->start();
        // The fixtures are read from the source tree through a path fixed at compile time, so the
        // gallery needs that tree in place when it runs.
        server->vehicleKeys().loadFolder(*server,
                                         QStringLiteral(QW_SOURCE_DIR "/tests/features/fixtures/vehicle_keys"));
        client = std::make_unique<BackendClient>(BackendConfig{server->url(), server->anonKey()},
                                                 std::make_shared<MemorySessionStore>());
        client->setAutoRefresh(false);
        // Only the raw pointer is handed over. The unique_ptr keeps ownership, so the registered
        // instance is valid just as long as this object lives.
        BackendClient::setInstance(client.get());
        prefs = std::make_unique<QSettings>(dir.path() + QStringLiteral("/prefs.ini"), QSettings::IniFormat);
        SettingsService::Deps d;
        // The callback captures this and returns a pointer that prefs still owns. The object must
        // therefore stay at one address, which the function static in standIn() provides.
        d.preferences = [this] { return prefs.get(); };
        SettingsService::instance().configure(d);
    }
};

// The first call builds everything and later calls return the same object, so the shots share one
// server, one client session and one preferences file. State left by one shot is there for the
// next.
KeyBaseStandIn& standIn() {
    static KeyBaseStandIn s;
    return s;
}

// Runs the event loop until done() holds, because the awaited tasks finish through events on this
// thread. After 10 seconds it gives up without an error, and the caller goes on with whatever
// state has been reached.
void waitFor(const std::function<bool()>& done) {
    const QDeadlineTimer deadline(10000);
    while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

void acknowledge(bool on) {
    // Called for its side effect: it points the settings service at the temporary ini file, which
    // has to happen before the flag is written.
    standIn();
    SettingsService::instance().setNoticeFlag(QStringLiteral("vehicle_db_notice_acked"), on);
}

QWidget* helper(QSize size, KeyHelperVehicle vehicle, bool acked, VehicleKeyHelperSheet::Deps deps = {},
                bool wait = true) {
    // Written before the sheet is made and for both values, so a shot does not depend on the flag
    // an earlier one left in the shared preferences.
    acknowledge(acked);
    QWidget* w = gallery::page(size);
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    auto* sheet = new VehicleKeyHelperSheet(std::move(vehicle), deps, w);
    v->addWidget(sheet);
    w->show();
    // Any view other than loading ends the wait, an error or an empty result included. Callers
    // whose sheet is meant to stay in the loading view pass wait = false, or they would sit here
    // for the full 10 seconds.
    if (wait) waitFor([sheet] { return sheet->view() != VehicleKeyHelperSheet::View::loading; });
    return w;
}

// A blocking front for loadKeyRecords: the coroutine fills the locals by reference while waitFor
// runs the event loop. A failed load gives an empty list, the same as a vehicle without records.
std::vector<VehicleKeyRecord> recordsOf(const KeyHelperVehicle& v) {
    std::vector<VehicleKeyRecord> out;
    bool done = false;
    auto run = [&]() -> QCoro::Task<void> {
        try {
            auto task = loadKeyRecords(v.make, v.model, v.year, QStringLiteral("en"));
            out = co_await std::move(task);
        } catch (...) {}
        // Reached after success and after a caught failure alike. Without the catch an exception
        // would end up in the task, done would stay false and the wait would run to its time
        // limit.
        done = true;
    };
    auto task = run();
    waitFor([&] { return done; });
    return out;
}

// Looks the record up by id among the Corolla records, asked for without a year so that one lookup
// serves ids such as tc-2014-remote and tc-2019-smart. An id that is not found leaves a default
// record, and the screen is built from that.
VehicleKeyDetailScreen* detail(QWidget* w, const QString& id, int tab) {
    standIn();
    VehicleKeyRecord record;
    for (const auto& r : recordsOf({"Toyota", "Corolla", std::nullopt}))
        if (r.id() == id) record = r;
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    auto* screen = new VehicleKeyDetailScreen(record, w);
    v->addWidget(screen);
    w->show();
    waitFor([screen] { return !screen->fetching(); });
    // The tab is chosen only after the screen has stopped fetching, or after the wait has run out.
    screen->setTab(tab);
    return screen;
}

QWidget* detailShot(QSize size, const char* id, int tab) {
    QWidget* w = gallery::page(size);
    detail(w, QString::fromLatin1(id), tab);
    // Lets the events caused by the tab change, such as layout, be handled before the page is
    // handed back.
    QCoreApplication::processEvents();
    return w;
}

using gallery::GalleryShotRegistration;

GalleryShotRegistration notice(QStringLiteral("key-helper-notice"), [](QWidget*) {
    standIn();
    return helper(QSize(1400, 900), {"Toyota", "Corolla", 2016}, false);
});
GalleryShotRegistration loading(QStringLiteral("key-helper-loading"), [](QWidget*) {
    VehicleKeyHelperSheet::Deps deps;
    deps.load = [](KeyHelperVehicle, QString) -> QCoro::Task<std::vector<VehicleKeyRecord>> {
        // An hour is far beyond the life of a shot, so the load stays pending and the sheet keeps
        // its loading view. For the same reason the call below passes false for wait.
        co_await QCoro::sleepFor(std::chrono::hours(1));
        co_return {};
    };
    return helper(QSize(1400, 900), {"Toyota", "Corolla", 2016}, true, deps, false);
});
GalleryShotRegistration offline(QStringLiteral("key-helper-offline"), [](QWidget*) {
    VehicleKeyHelperSheet::Deps deps;
    // The co_return after the throw is never reached, but it makes the lambda a coroutine. The
    // exception is then kept in the returned task and comes out where the sheet awaits it; without
    // a co_ keyword it would be thrown straight out of the call.
    deps.load = [](KeyHelperVehicle, QString) -> QCoro::Task<std::vector<VehicleKeyRecord>> {
        throw std::runtime_error("offline");
        co_return {};
    };
    return helper(QSize(1400, 900), {"Toyota", "Corolla", 2016}, true, deps);
});
GalleryShotRegistration noMatch(QStringLiteral("key-helper-no-match"), [](QWidget*) {
    standIn();
    return helper(QSize(1400, 900), {"Lada", "Niva", 1990}, true);
});
GalleryShotRegistration grid(QStringLiteral("key-helper-grid-1400"), [](QWidget*) {
    standIn();
    return helper(QSize(1400, 900), {"Toyota", "Corolla", std::nullopt}, true);
});
// Differs from the grid shot above only in its width, 1000 instead of 1400.
GalleryShotRegistration list(QStringLiteral("key-helper-list-1000"), [](QWidget*) {
    standIn();
    return helper(QSize(1000, 900), {"Toyota", "Corolla", std::nullopt}, true);
});
GalleryShotRegistration filterEmpty(QStringLiteral("key-helper-filter-empty"), [](QWidget*) {
    standIn();
    QWidget* w = helper(QSize(1400, 900), {"Volkswagen", "Golf", 2015}, true);
    // The region is chosen after helper() has waited for the load, so the filter works on a sheet
    // that already has its result.
    if (auto* sheet = w->findChild<VehicleKeyHelperSheet*>()) sheet->selectRegion(QStringLiteral("usa"));
    return w;
});

// Tabs go by index, and the four wide shots of this record pair them with their names: 0
// programming, 1 cutting, 2 decoding, 3 repair.
GalleryShotRegistration wideProgramming(QStringLiteral("key-detail-wide-programming"),
                                        [](QWidget*) { return detailShot(QSize(1400, 1000), "tc-2014-remote", 0); });
GalleryShotRegistration wideCutting(QStringLiteral("key-detail-wide-cutting"),
                                    [](QWidget*) { return detailShot(QSize(1400, 900), "tc-2014-remote", 1); });
GalleryShotRegistration wideDecoding(QStringLiteral("key-detail-wide-decoding"),
                                     [](QWidget*) { return detailShot(QSize(1400, 900), "tc-2014-remote", 2); });
GalleryShotRegistration wideRepair(QStringLiteral("key-detail-wide-repair"),
                                   [](QWidget*) { return detailShot(QSize(1400, 900), "tc-2014-remote", 3); });
GalleryShotRegistration wideSparse(QStringLiteral("key-detail-wide-sparse"),
                                   [](QWidget*) { return detailShot(QSize(1400, 900), "tc-2019-smart", 0); });
GalleryShotRegistration narrow(QStringLiteral("key-detail-narrow"),
                               [](QWidget*) { return detailShot(QSize(860, 1000), "tc-2014-remote", 0); });

// A sheet over the detail page in the gallery window.
QWidget* sheetOver(QWidget* host, const std::function<void(QWidget* context)>& open) {
    // Hiding the direct children is enough, since a hidden widget takes its descendants with it.
    // They are hidden and not deleted, so whoever holds a pointer to one can still use it.
    for (QWidget* child : host->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) child->hide();
    auto* holder = new QWidget(host);
    holder->setGeometry(host->rect());
    detail(holder, QStringLiteral("tc-2014-remote"), 0);
    holder->show();
    open(host);
    waitFor([host] { return topSheet(host) != nullptr; });
    // The sheet existing does not mean it has finished appearing, so events run for another 700 ms
    // before the host is returned.
    const QDeadlineTimer settle(700);
    while (!settle.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return host;
}

GalleryShotRegistration correction(QStringLiteral("key-suggest-correction"), [](QWidget* host) {
    return sheetOver(host, [](QWidget* context) {
        VehicleKeyRecord record;
        for (const auto& r : recordsOf({"Toyota", "Corolla", std::nullopt}))
            if (r.id() == QLatin1String("tc-2014-remote")) record = r;
        // The task is dropped when the lambda returns, but a QCoro coroutine runs on without its
        // task object. The sheet thus stays up for sheetOver to find, and its result is ignored.
        auto task = showSuggestCorrectionSheet(context, record, KeyFieldCatalogue::specFor("decoding.decode_scope"),
                                               std::nullopt, std::nullopt);
        Q_UNUSED(task);
    });
});
GalleryShotRegistration variant(QStringLiteral("key-suggest-variant"), [](QWidget* host) {
    return sheetOver(host, [](QWidget* context) {
        auto task = showSuggestVariantSheet(context, QStringLiteral("Toyota"), QStringLiteral("Corolla"),
                                            QStringLiteral("2016"));
        Q_UNUSED(task);
    });
});
GalleryShotRegistration vehicle(QStringLiteral("key-suggest-vehicle"), [](QWidget* host) {
    return sheetOver(host, [](QWidget* context) {
        auto task = showSuggestVehicleSheet(context, QStringLiteral("Lada"), QStringLiteral("Niva"), QString());
        Q_UNUSED(task);
    });
});
GalleryShotRegistration thanks(QStringLiteral("key-suggest-thanks"), [](QWidget* host) {
    // Opens the vehicle sheet as the shot above does, then sends it, so that the picture shows
    // what follows a sent suggestion. If no such sheet is found, the sending is skipped and the
    // host is returned as it stands.
    QWidget* shot = sheetOver(host, [](QWidget* context) {
        auto task = showSuggestVehicleSheet(context, QStringLiteral("Lada"), QStringLiteral("Niva"), QString());
        Q_UNUSED(task);
    });
    BottomSheet* top = topSheet(host);
    auto* sheet = top ? top->findChild<SuggestVehicleSheet*>() : nullptr;
    if (sheet) {
        // The session belongs to the shared client, so the sign-up runs only when no earlier step
        // has left one.
        if (!standIn().client->currentSession()) {
            bool done = false;
            auto signUp = [&]() -> QCoro::Task<void> {
                try {
                    auto t = standIn().client->signUp(QStringLiteral("gallery@example.test"),
                                                      QStringLiteral("gallery-pass"));
                    co_await std::move(t);
                } catch (...) {}
                done = true;
            };
            auto t = signUp();
            waitFor([&] { return done; });
        }
        bool sent = false;
        auto run = [&]() -> QCoro::Task<void> {
            auto t = sheet->send();
            co_await std::move(t);
            // Set only when send() has come back without an exception; otherwise the wait below
            // ends by its time limit.
            sent = true;
        };
        auto t = run();
        waitFor([&] { return sent; });
        const QDeadlineTimer settle(500);
        while (!settle.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return shot;
});

}  // namespace
