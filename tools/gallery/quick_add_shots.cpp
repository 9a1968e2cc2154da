// Shots of the quick-add sheet over small local databases of their own: the menu with the card
// that continues from the last client and the collect choice, the menu of a new account
// without either, the follow-up after a job, the stock picker with what pending jobs hold, and
// the quick job sheet empty, filled and with its missing fields marked.
#include "gallery_sample.h"
#include "gallery_shots.h"

#include "core/async.h"
#include "features/jobs/asset_picker.h"
#include "features/jobs/quick_job_sheet.h"
#include "features/jobs/stock_picker.h"
#include "features/quick_add/quick_add_menu.h"
#include "features/quick_add/quick_chain.h"

namespace {

using namespace qw;

// Opens the quick-add sheet at different first pages, over either a database with a client, stock,
// vehicles and pending jobs or one without rows. chainDeps wraps the chosen database in the repos
// of a chain, and openSheet starts the sheet as a detached task with a callback that builds the
// first page from that chain. After opening, a shot waits for the sheet to settle and returns host
// with the sheet still open. The job sheet shots go through openJobSheet, which can also fill the
// sheet's state. Both databases are made on first use and then shared between shots.
const gallery::SampleDatabase& withRecords() {
    static const gallery::SampleDatabase data([](SqlConnection& c) {
        const QString user = gallery::SampleDatabase::userId();
        c.execute(QStringLiteral("INSERT INTO clients (id, user_id, name, created_at) VALUES (?, ?, ?, ?)"),
                  {QStringLiteral("c1"), user, QStringLiteral("Anna Becker"), gallery::SampleDatabase::utc()});
        // Values are bound by position, eight for each row. The stock is 6 cylinders, 14 key
        // blanks and 2 door closers; less what the pending jobs below list, that leaves 6 - 2 - 3
        // = 1 cylinder, all 14 blanks and 2 - 2 = 0 closers.
        c.execute(QStringLiteral("INSERT INTO inventory (id, user_id, name, quantity, cost_price, price, created_at, "
                                 "updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?), (?, ?, ?, ?, ?, ?, ?, ?), "
                                 "(?, ?, ?, ?, ?, ?, ?, ?)"),
                  {QStringLiteral("i1"),
                   user,
                   QStringLiteral("Euro profile cylinder 30/30"),
                   qint64(6),
                   12.0,
                   39.9,
                   gallery::SampleDatabase::utc(),
                   gallery::SampleDatabase::utc(),
                   QStringLiteral("i2"),
                   user,
                   QStringLiteral("Transponder key blank HU66"),
                   qint64(14),
                   3.5,
                   18.0,
                   gallery::SampleDatabase::utc(-1),
                   gallery::SampleDatabase::utc(-1),
                   QStringLiteral("i3"),
                   user,
                   QStringLiteral("Door closer"),
                   qint64(2),
                   40.0,
                   95.0,
                   gallery::SampleDatabase::utc(-2),
                   gallery::SampleDatabase::utc(-2)});
        // Two vehicles of the client, older than the client so that the menu continues from her.
        c.execute(QStringLiteral("INSERT INTO vehicles (id, user_id, make, model, license_plate, year, client_id, "
                                 "client_name, created_at, updated_at) VALUES (?, ?, 'VW', 'Golf', 'B-AB 123', 2019, "
                                 "'c1', 'Anna Becker', ?, ?), (?, ?, 'Skoda', 'Octavia', 'B-XY 77', 2021, 'c1', "
                                 "'Anna Becker', ?, ?)"),
                  {QStringLiteral("v1"), user, gallery::SampleDatabase::utc(-9), gallery::SampleDatabase::utc(-9),
                   QStringLiteral("v2"), user, gallery::SampleDatabase::utc(-8), gallery::SampleDatabase::utc(-8)});
        // Two pending jobs hold 2 and 3 of the cylinders; the door closers are all claimed.
        c.execute(
            QStringLiteral("INSERT INTO jobs (id, user_id, title, status, price, scheduled_date, used_items, "
                           "created_at) VALUES (?, ?, 'Front door', 'PENDING', 80, ?, ?, ?), (?, ?, 'Back door', "
                           "'PENDING', 60, ?, ?, ?)"),
            {QStringLiteral("j1"), user, gallery::SampleDatabase::utc(),
             QStringLiteral(R"([{"id":"i1","name":"Cylinder","quantity":2},{"id":"i3","name":"Closer","quantity":2}])"),
             gallery::SampleDatabase::utc(-3), QStringLiteral("j2"), user, gallery::SampleDatabase::utc(),
             QStringLiteral(R"([{"id":"i1","name":"Cylinder","quantity":3}])"), gallery::SampleDatabase::utc(-3)});
    });
    return data;
}

// For a new account: the fill callback inserts nothing, so lookups for clients, jobs or stock have
// no rows to find.
const gallery::SampleDatabase& empty() {
    static const gallery::SampleDatabase data([](SqlConnection&) {});
    return data;
}

// Builds the chain's dependencies over one database. The five repos share the same
// FeatureRepo::Deps, so what one of them finds fits what the others find. `card` becomes the fixed
// answer to canTakeCard.
QuickChainDeps chainDeps(const gallery::SampleDatabase& db, bool card) {
    QuickChainDeps d;
    const FeatureRepo::Deps fd = db.deps();
    d.clients = ClientRepo(fd);
    d.vehicles = VehicleRepo(fd);
    d.properties = PropertyRepo(fd);
    d.jobs = JobRepo(fd);
    d.invoices = InvoiceRepo(fd);
    // The coroutine reads `card` from the lambda object kept in d, not from a copy in its own
    // frame, so that object has to be alive while the coroutine runs.
    d.canTakeCard = [card]() -> QCoro::Task<bool> { co_return card; };
    // Answers yes for every key, so nothing is left out because a module is switched off.
    d.moduleOn = [](const QString&) { return true; };
    return d;
}

// Starts the sheet and returns without waiting for it to be closed, so the caller has to let it
// settle before the picture is taken. `first` receives the chain and returns the page to begin
// with.
void openSheet(QWidget* host, QuickChainDeps deps, std::function<QuickAddPage(QuickChain*)> first) {
    detach(runQuickAddSheet(host, std::move(deps), std::move(first)), host, QStringLiteral("gallery"));
}

static gallery::GalleryShotRegistration menu(QStringLiteral("quick-add-menu"), [](QWidget* host) -> QWidget* {
    // Needs the filled database as well as `true`: the client row gives the menu someone to
    // continue from, and the flag allows the collect choice.
    openSheet(host, chainDeps(withRecords(), true), [](QuickChain* c) { return quickAddMenuPage(c); });
    gallery::settleFor(900);
    return host;
});

static gallery::GalleryShotRegistration
menuPlain(QStringLiteral("quick-add-menu-plain"), [](QWidget* host) -> QWidget* {
    // The opposite case on both counts, with no client to continue from and canTakeCard answering
    // false.
    openSheet(host, chainDeps(empty(), false), [](QuickChain* c) { return quickAddMenuPage(c); });
    gallery::settleFor(900);
    return host;
});

static gallery::GalleryShotRegistration followUp(QStringLiteral("quick-add-follow-up"), [](QWidget* host) -> QWidget* {
    // The finished job is passed in as plain data, without an id or a client, and does not have to
    // exist in the database. That is why the empty one will do here.
    openSheet(host, chainDeps(empty(), false), [](QuickChain* c) {
        return c->buildInvoiceFollowUp(Json{{"title", "Front door lock"}, {"price", 80.0}, {"status", "ACTIVE"}});
    });
    gallery::settleFor(900);
    return host;
});

static gallery::GalleryShotRegistration stock(QStringLiteral("quick-add-stock-picker"), [](QWidget* host) -> QWidget* {
    openSheet(host, chainDeps(withRecords(), false), [](QuickChain* c) {
        StockPickerState::Deps deps;
        // The picker is opened directly, so its sources are set here. Stock, jobs and database all
        // come from withRecords, because the jobs' claims refer to that stock by id.
        deps.inventory = InventoryRepo(withRecords().deps());
        deps.jobs = JobRepo(withRecords().deps());
        deps.database = withRecords().deps().database;
        // The callback for a picked line ignores it, as the shot stops at the list.
        return stockPickerPage(new StockPickerState({}, std::move(deps), c), [](UsedItemLine) {});
    });
    gallery::settleFor(900);
    return host;
});

}  // namespace

namespace {

// The quick job sheet of the chain: `fill` sets its state before it is shown.
void openJobSheet(QWidget* host, std::optional<ClientRef> client, std::optional<AssetPreset> asset,
                  std::function<void(QuickJobSheetState*)> fill) {
    // Captured by copy, so the callback owns its values and does not depend on the arguments of
    // openJobSheet when the sheet calls it.
    openSheet(host, chainDeps(withRecords(), false), [client, asset, fill](QuickChain* c) {
        QuickAddPage page = c->jobFormPage(client, asset, {});
        // jobFormPage has to run first, as it adds the sheet's state to the chain's children;
        // last() then takes the newest and would fail on an empty list. The check on `fill`
        // matters too, since calling an empty std::function throws and the empty-sheet shot passes
        // none.
        if (fill) fill(c->findChildren<QuickJobSheetState*>().last());
        return page;
    });
    gallery::settleFor(900);
}

static gallery::GalleryShotRegistration jobEmpty(QStringLiteral("quick-add-job-sheet"), [](QWidget* host) -> QWidget* {
    // No client, no asset and no fill function, so the sheet appears in its starting state.
    openJobSheet(host, std::nullopt, std::nullopt, {});
    return host;
});

static gallery::GalleryShotRegistration
jobFilled(QStringLiteral("quick-add-job-sheet-filled"), [](QWidget* host) -> QWidget* {
    // The ids and texts repeat rows of withRecords: c1 is Anna Becker, and v1 is her VW Golf with
    // the plate B-AB 123.
    openJobSheet(host, ClientRef{QStringLiteral("c1"), QStringLiteral("Anna Becker")},
                 AssetPreset{QStringLiteral("v1"), QStringLiteral("VW Golf (B-AB 123)"), true},
                 [](QuickJobSheetState* s) {
                     s->setTitle(QStringLiteral("Spare key with remote"));
                     s->setManualCost(QStringLiteral("45"));
                     // A copy by hand of stock row i2, with cost 3.5, price 18 and 14 in stock. It
                     // has to be changed together with that row.
                     UsedItemLine line;
                     line.itemId = QStringLiteral("i2");
                     line.name = QStringLiteral("Transponder key blank HU66");
                     line.costPrice = 3.5;
                     line.price = 18;
                     line.availableQuantity = 14;
                     s->addStock(line);
                     // Index 0 is the line just added, so addStock has to come first. The step
                     // goes straight to the pricing object, and linesChanged then tells the state
                     // about it.
                     s->form().pricing.stepQuantity(0, 1);
                     s->linesChanged();
                     // The rates are put in place before tax is switched on, so that they are
                     // there to choose from at that point.
                     s->form().pricing.userTaxRates = {7, 19};
                     s->setApplyTax(true);
                 });
    return host;
});

static gallery::GalleryShotRegistration
jobErrors(QStringLiteral("quick-add-job-sheet-errors"), [](QWidget* host) -> QWidget* {
    openJobSheet(host, ClientRef{QStringLiteral("c1"), QStringLiteral("Anna Becker")}, std::nullopt,
                 [](QuickJobSheetState* s) { s->validate(); });
    return host;
});

static gallery::GalleryShotRegistration
assetPicker(QStringLiteral("quick-add-asset-picker"), [](QWidget* host) -> QWidget* {
    openSheet(host, chainDeps(withRecords(), false), [](QuickChain* c) {
        AssetPickerState::Deps deps;
        // Takes the repos the chain already holds, so the picker reads the same database. There,
        // client c1 has two vehicles, v1 and v2.
        deps.vehicles = c->lookups().deps().vehicles;
        deps.properties = c->lookups().deps().properties;
        return assetPickerPage(c->flow(), c->context(), AssetKind::vehicle,
                               ClientRef{QStringLiteral("c1"), QStringLiteral("Anna Becker")}, {}, deps);
    });
    gallery::settleFor(900);
    return host;
});

}  // namespace
