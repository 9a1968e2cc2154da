// The quick-add chain over the real repositories and the in-process stand-in: the page after a
// saved client by module, the follow-up after a job, the one activation of a pending job (and
// the warning when its stock is short), the last created record the continue card offers, and
// the menu's choices.
#include "core/async.h"
#include "core/label_text.h"
#include "core/log.h"
#include "core/timestamps.h"
#include "core/translations.h"
#include "features/clients/quick_add_client_sheet.h"
#include "features/forms/quick_form_controls.h"
#include "features/forms/quick_record_sheet.h"
#include "features/invoices/quick_invoice_pages.h"
#include "features/jobs/add_job_screen.h"
#include "features/jobs/asset_picker.h"
#include "features/jobs/quick_job_sheet.h"
#include "features/payments/terminal/terminal_config.h"
#include "features/properties/add_property_screen.h"
#include "features/properties/property_repo.h"
#include "features/properties/quick_property_form.h"
#include "features/quick_add/quick_add_menu.h"
#include "features/quick_add/quick_chain.h"
#include "features/vehicles/add_vehicle_screen.h"
#include "features/vehicles/quick_vehicle_form.h"
#include "support/titles_going_back.h"
#include "ui/bottom_sheet.h"
#include "ui/date_choices.h"
#include "ui/display/app_scaffold.h"
#include "ui/display/app_text.h"
#include "ui/display/brand_gradient.h"
#include "ui/form_text_field.h"
#include "ui/inputs/phone_number_field.h"
#include "ui/inputs/suggestion_text_field.h"
#include "ui/sheets/sheet_frame.h"
#include "ui/toast.h"
#include "ui/toast_card.h"
#include "vehicle_ui_fixture.h"

#include <QCoroTimer>
#include <QLineEdit>
#include <QTest>
#include <QVariantAnimation>

namespace qw {
namespace {

using synctest::await;

QStringList buttonLabels(QWidget* body) {
    QStringList out;
    QList<QWidget*> buttons;
    for (auto* b : body->findChildren<QuickAddChoiceButton*>()) buttons << b;
    for (auto* b : body->findChildren<QuickAddLaterButton*>()) buttons << b;
    std::sort(buttons.begin(), buttons.end(), [](QWidget* a, QWidget* b) {
        return a->mapTo(a->window(), QPoint()).y() < b->mapTo(b->window(), QPoint()).y();
    });
    for (QWidget* b : buttons) out << b->accessibleName();
    return out;
}

QuickAddLaterButton* laterButton(QWidget* body, const QString& label) {
    for (auto* b : body->findChildren<QuickAddLaterButton*>())
        if (b->accessibleName() == label) return b;
    return nullptr;
}

class QuickChainTest : public test::VehicleUiTest {
protected:
    void SetUp() override {
        VehicleUiTest::SetUp();
        state = ConnectivityState::offline;
    }
    void TearDown() override {
        body.reset();
        chain.reset();
        dismissToast();
        VehicleUiTest::TearDown();
    }
    QuickChainDeps deps() {
        QuickChainDeps d;
        const FeatureRepo::Deps fd = repoDeps();
        d.clients = ClientRepo(fd);
        d.clients.setSyncEngine(&engine());
        d.vehicles = repo();
        d.properties = PropertyRepo(fd);
        d.properties.setSyncEngine(&engine());
        d.jobs = JobRepo(fd);
        d.jobs.setSyncEngine(&engine());
        d.invoices = InvoiceRepo(fd);
        d.invoices.setSyncEngine(&engine());
        d.canTakeCard = [this]() -> QCoro::Task<bool> {
            ++cardAsks;
            co_return cardOk;
        };
        d.moduleOn = [this](const QString& m) { return m == u"vehicles" ? vehiclesOn : propertiesOn; };
        d.router = router.get();
        if (collect)
            d.collect = collect;
        else if (fakeCollect)
            d.collect = [this](QWidget*, Json job) -> QCoro::Task<void> {
                collected << QString::fromStdString(job.value("id", std::string()));
                co_return;
            };
        return d;
    }
    // A chain whose flow starts on a plain first page.
    void start() {
        chain = std::make_unique<QuickChain>(deps(), window.get());
        QuickAddPage first;
        first.title = QStringLiteral("Menu");
        flow = new QuickAddFlow(first, chain.get());
        chain->setFlow(flow);
    }
    // The current page's body, built into the window.
    QWidget* shownBody() {
        body.reset(flow->current().body());
        body->setParent(window.get());
        layout->addWidget(body.get());
        body->show();
        settle(6);
        return body.get();
    }
    // Job "j1", started, alone in the account; with its invoice when `invoiced`.
    void activeJobJ1(bool invoiced) {
        exec("DELETE FROM invoices");
        exec("DELETE FROM jobs");
        insertJob("j1", "ACTIVE");
        if (invoiced)
            exec("INSERT INTO invoices (id, user_id, job_id, document_type, invoice_no, invoice_date, due_date, "
                 "updated_at) VALUES ('inv1', ?, 'j1', 'invoice', 'F-1', '2026-03-02', '2026-03-16', "
                 "'2026-03-02T09:00:00Z')",
                 {userId});
    }
    void insertJob(const QString& id, const QString& status, Json extra = Json::object()) {
        Json row{{"id", id.toStdString()},
                 {"user_id", userId.toStdString()},
                 {"title", "Door lock"},
                 {"status", status.toStdString()},
                 {"price", 80.0}};
        for (auto it = extra.begin(); it != extra.end(); ++it) row[it.key()] = it.value();
        JobRepo jobs(repoDeps());
        jobs.setSyncEngine(&engine());
        await(jobs.insertJob(row));
    }
    // Runs the full form the chain handed off after closing its sheet; the page it gives back (or
    // none) once it ends.
    std::shared_ptr<std::optional<std::optional<QuickAddPage>>> runHandOff() {
        std::optional<QuickChain::HandOff> handOff = chain->takeHandOff();
        if (!handOff) return nullptr;
        auto next = std::make_shared<std::optional<std::optional<QuickAddPage>>>();
        detach(
            [](QuickChain::HandOff run, QuickChain* c,
               std::shared_ptr<std::optional<std::optional<QuickAddPage>>> out) -> QCoro::Task<void> {
                QCoro::Task<std::optional<QuickAddPage>> ran = run(c);
                *out = co_await std::move(ran);
            }(*handOff, chain.get(), next),
            chain.get(), QStringLiteral("test"));
        return next;
    }
    // A quick job sheet for Nora's Ford Focus, titled, handed over to its full form.
    struct FullFormTrip {
        QuickJobSheetState* sheet = nullptr;
        std::shared_ptr<std::optional<std::optional<QuickAddPage>>> next;
        AddJobScreen* full = nullptr;
    };
    FullFormTrip openJobSheetsFullForm() {
        FullFormTrip trip;
        withRouter();
        start();
        flow->push(chain->jobFormPage(ClientRef{"c1", "Nora"}, AssetPreset{"v1", "Ford Focus", true}, {}));
        trip.sheet = chain->findChildren<QuickJobSheetState*>().last();
        trip.sheet->setTitle(QStringLiteral("Spare key"));
        trip.sheet->controller().allFields();
        trip.next = runHandOff();
        EXPECT_TRUE(trip.next);
        EXPECT_TRUE(test::waitUntil(
            [&] { return (trip.full = qobject_cast<AddJobScreen*>(router->currentPage())) != nullptr; }));
        EXPECT_TRUE(trip.full && test::waitUntil([&] { return trip.full->form()->titleField() != nullptr; }));
        return trip;
    }
    // Read through the worker's queue while the event loop runs: a blocking read polled while the
    // job's stock transaction is open would wait for the transaction, which waits for this thread.
    QString jobStatus(const QString& id) {
        return await(db->select("SELECT status FROM jobs WHERE id = ?", {id})).at(0, 0).toText();
    }

    bool cardOk = false;
    int cardAsks = 0;
    bool fakeCollect = false;  // records the collected jobs instead of collecting
    QStringList collected;
    // The payment collection the chain runs, when set (else the real road or the recorder above).
    std::function<QCoro::Task<void>(QWidget*, Json)> collect;
    bool vehiclesOn = true;
    bool propertiesOn = true;
    std::unique_ptr<QuickChain> chain;
    QuickAddFlow* flow = nullptr;
    std::unique_ptr<QWidget> body;
};

// A client saved in the quick form: with both modules on the asset offer, with only one of them
// that one's quick form with the client already chosen.
TEST_F(QuickChainTest, AfterASavedClientTheModulesDecideTheNextPage) {
    struct Case {
        bool vehicles, properties;
        const char* title;
    };
    const Case cases[] = {
        {true, true, "quick_add.asset_now"},
        {false, true, "properties.new_property"},
        {true, false, "vehicles.new_vehicle"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        vehiclesOn = c.vehicles;
        propertiesOn = c.properties;
        start();
        flow->push(chain->clientFormPage());
        auto* form = qobject_cast<ClientQuickForm*>(shownBody());
        ASSERT_TRUE(form);
        form->nameField()->setText("Nora Quill");
        form->phoneField()->input()->setText("30 1234567");
        await(form->save());
        settle();
        EXPECT_EQ(flow->current().title, translate(c.title));
        // The saved form's page is replaced: going back returns to the menu.
        EXPECT_EQ(test::titlesGoingBack(*flow), QStringList{"Menu"});
        QWidget* next = shownBody();
        if (!c.vehicles) {
            auto* property = qobject_cast<QuickPropertyForm*>(next);
            ASSERT_TRUE(property);
            auto* owner = property->findChild<AppText*>(QStringLiteral("quickPropertyOwnerName"));
            ASSERT_TRUE(owner);
            EXPECT_EQ(owner->text(), "Nora Quill");
        } else if (!c.properties) {
            auto* vehicle = qobject_cast<QuickVehicleForm*>(next);
            ASSERT_TRUE(vehicle);
            auto* owner = vehicle->findChild<AppText*>(QStringLiteral("quickVehicleOwnerName"));
            ASSERT_TRUE(owner);
            EXPECT_EQ(owner->text(), "Nora Quill");
        } else {
            EXPECT_EQ(flow->current().subtitle.value_or(""), "Nora Quill");
            EXPECT_EQ(buttonLabels(next), (QStringList{translate("quick_add.vehicle"), translate("quick_add.property"),
                                                       translate("quick_add.not_now")}));
        }
        body.reset();
        chain.reset();
    }
    EXPECT_EQ(query("SELECT COUNT(*) FROM clients").at(0, 0).toInteger(), 3);
}

// A job saved while no card payment can be taken: the follow-up offers the invoice, and only
// the flow's first page stays under it.
TEST_F(QuickChainTest, AJobSavedWithoutACardRouteOffersTheInvoice) {
    insertJob("j1", "ACTIVE");
    start();
    flow->push(chain->clientFormPage());
    flow->push(chain->assetNowPage(ClientRef{"c1", "Nora"}));
    await(chain->onQuickJobSaved(Json{{"id", "j1"}, {"title", "Door lock"}, {"price", 80.0}, {"status", "ACTIVE"}}));
    EXPECT_EQ(flow->current().title, translate("quick_add.job_next_title"));
    EXPECT_EQ(test::titlesGoingBack(*flow), QStringList{"Menu"});
    EXPECT_EQ(buttonLabels(shownBody()), (QStringList{translate("invoices.create"), translate("quick_add.not_now")}));

    // With a card route and something to collect, the payment is asked for first.
    cardOk = true;
    await(chain->onQuickJobSaved(Json{{"id", "j1"}, {"title", "Door lock"}, {"price", 80.0}, {"status", "ACTIVE"}}));
    EXPECT_EQ(flow->current().title, translate("payments.ask_now_title"));
    // The body asks after its first frame and shows the collect choice once the answer is in.
    QWidget* ask = shownBody();
    const QStringList offered{translate("payments.ask_now_yes"), translate("payments.ask_now_later")};
    EXPECT_TRUE(test::waitUntil([&] { return buttonLabels(ask) == offered; }))
        << buttonLabels(ask).join(", ").toStdString();
}

// The payment page collects once however often its body is built, then offers the invoice
// (nothing but "not now" for a job already invoiced); a collection that fails is logged and
// the invoice is offered all the same.
TEST_F(QuickChainTest, ThePaymentPageCollectsOnceThenOffersTheInvoice) {
    const struct {
        const char* name;
        bool fails;
        bool invoiced;
        QStringList buttons;
    } cases[] = {
        {"collected, not invoiced", false, false, {translate("invoices.create"), translate("quick_add.not_now")}},
        {"collected, invoiced", false, true, {translate("quick_add.not_now")}},
        {"collection fails", true, false, {translate("invoices.create"), translate("quick_add.not_now")}},
    };
    const QString failure = QStringLiteral("[QuickPayment] tahsilat akışı patladı: ");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        activeJobJ1(c.invoiced);
        QStringList collected;
        const bool fails = c.fails;
        collect = [&collected, fails](QWidget*, Json job) -> QCoro::Task<void> {
            collected << QString::fromStdString(job.value("id", std::string()));
            if (fails) throw std::runtime_error("terminal gone");
            co_return;
        };
        log::clearRing();
        start();
        flow->push(chain->collectPaymentPage(Json{{"id", "j1"}, {"title", "Door lock"}, {"price", 80.0}}));
        EXPECT_TRUE(flow->current().hideBack);
        shownBody();
        shownBody();
        ASSERT_TRUE(test::waitUntil([&] { return flow->current().title == translate("quick_add.invoice_now"); }));
        EXPECT_EQ(collected, QStringList{"j1"});
        EXPECT_EQ(test::titlesGoingBack(*flow), QStringList{"Menu"});
        EXPECT_EQ(buttonLabels(shownBody()), c.buttons);
        bool logged = false;
        for (const QString& line : log::recentLines()) logged = logged || line.contains(failure + "terminal gone");
        EXPECT_EQ(logged, c.fails);
    }
}

// The follow-up starts a pending job once; short of stock it stays pending and the warning
// names the item.
TEST_F(QuickChainTest, APendingJobIsStartedOnceAndShortStockKeepsItPending) {
    exec("INSERT INTO inventory (id, user_id, name, quantity, cost_price, updated_at) VALUES "
         "('i1', ?, 'Cylinder', 1, 1.0, '2026-01-01T00:00:00Z'), ('i2', ?, 'Key blank', 9, 1.0, "
         "'2026-01-01T00:00:00Z')",
         {userId, userId});
    const auto used = [](const char* item, int quantity) {
        return Json{{"used_items", Json::array({Json{{"id", item},
                                                     {"name", item == std::string("i1") ? "Cylinder" : "Key blank"},
                                                     {"quantity", quantity},
                                                     {"cost_per_item", 1.0},
                                                     {"price", 2.0}}})}};
    };
    insertJob("short", "PENDING", used("i1", 3));
    insertJob("fine", "PENDING", used("i2", 2));
    start();

    flow->push(chain->buildInvoiceFollowUp(Json{{"id", "short"}, {"price", 80.0}}));
    shownBody();
    ASSERT_TRUE(test::waitUntil([] { return currentToastEntry() != nullptr; }));
    EXPECT_TRUE(currentToastEntry()->message().contains("Cylinder")) << currentToastEntry()->message().toStdString();
    EXPECT_EQ(jobStatus("short"), "PENDING");
    // The prompt stays usable.
    EXPECT_FALSE(buttonLabels(body.get()).isEmpty());
    // The card asks again when payments change elsewhere; the job is not tried again, so the
    // warning does not come back with each change.
    dismissToast();
    for (int i = 0; i < 2; ++i) {
        db->notifyTablesUpdated({QStringLiteral("job_payments")});
        settle(10);
    }
    EXPECT_EQ(currentToastEntry(), nullptr) << "the short job was tried again";

    int activations = 0;
    QObject::connect(chain.get(), &QuickChain::jobActivated, [&] { ++activations; });
    flow->push(chain->buildInvoiceFollowUp(Json{{"id", "fine"}, {"price", 80.0}}));
    shownBody();
    flow->push(chain->askPaymentNowPage(Json{{"id", "fine"}, {"price", 80.0}}));
    shownBody();
    // The stored status changes inside the status change; the chain tells of it once that has ended.
    ASSERT_TRUE(test::waitUntil([&] { return activations > 0 && jobStatus("fine") == "ACTIVE"; }));
    settle(10);  // room for a second activation, which must not come
    EXPECT_EQ(activations, 1);
    EXPECT_EQ(query("SELECT quantity FROM inventory WHERE id = 'i2'").at(0, 0).toInteger(), 7);
}

// The continue card's record: the newest of the four kinds, a job only while it still needs a
// follow-up, and the earlier kind on equal times.
TEST_F(QuickChainTest, TheLastCreatedRecordSkipsJobsThatNeedNothing) {
    struct Case {
        const char* name;
        const char* jobStatus;  // "" for no job
        bool invoiced;
        const char* vehicleAt;  // "" for no vehicle
        QString expectedId;
    };
    const Case cases[] = {
        {"a done job is passed over", "DONE", false, "2026-03-01T10:00:00Z", "v1"},
        {"an invoiced job with nothing to collect", "ACTIVE", true, "", "c1"},
        {"a pending job without invoice", "PENDING", false, "2026-03-01T10:00:00Z", "j1"},
        {"client and vehicle in the same instant", "", false, "2026-03-01T09:00:00Z", "c1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec("DELETE FROM clients");
        exec("DELETE FROM vehicles");
        exec("DELETE FROM jobs");
        exec("DELETE FROM invoices");
        exec("INSERT INTO clients (id, user_id, name, created_at, updated_at) VALUES ('c1', ?, 'Nora', "
             "'2026-03-01T09:00:00Z', '2026-03-01T09:00:00Z')",
             {userId});
        if (*c.vehicleAt)
            exec("INSERT INTO vehicles (id, user_id, make, model, client_id, client_name, created_at, updated_at) "
                 "VALUES ('v1', ?, 'Ford', 'Focus', 'c1', 'Nora', ?, ?)",
                 {userId, QString::fromLatin1(c.vehicleAt), QString::fromLatin1(c.vehicleAt)});
        if (*c.jobStatus)
            exec("INSERT INTO jobs (id, user_id, title, status, price, client_id, client_name, scheduled_date, "
                 "created_at, updated_at) VALUES ('j1', ?, 'Door lock', ?, 80, 'c1', 'Nora', '2026-03-02T09:00:00Z', "
                 "'2026-03-02T09:00:00Z', '2026-03-02T09:00:00Z')",
                 {userId, QString::fromLatin1(c.jobStatus)});
        if (c.invoiced)
            exec("INSERT INTO invoices (id, user_id, job_id, document_type, invoice_no, invoice_date, due_date, "
                 "updated_at) VALUES ('inv1', ?, 'j1', 'invoice', 'F-1', '2026-03-02', '2026-03-16', "
                 "'2026-03-02T09:00:00Z')",
                 {userId});
        QuickChainLookups lookups(deps());
        const std::optional<LastCreatedRecord> last = await(lookups.findLastRecord());
        ASSERT_TRUE(last.has_value());
        EXPECT_EQ(last->id, c.expectedId);
        if (last->kind == LastCreatedRecordKind::vehicle) {
            EXPECT_EQ(last->label, "Ford Focus");
            EXPECT_EQ(last->clientName, "Nora");
        }
    }
}

TEST(QuickChainRules, FollowUpAndPaymentOffer) {
    struct Case {
        bool invoiced, open;
        const char* status;
        bool follow;
    };
    const Case follow[] = {
        {false, false, " pending ", true}, {true, false, "ACTIVE", false},     {true, true, "ACTIVE", true},
        {false, true, "DONE", false},      {false, false, "CANCELLED", false},
    };
    for (const Case& c : follow) EXPECT_EQ(jobNeedsFollowUp(c.invoiced, c.open, c.status), c.follow) << c.status;

    const auto summary = [](double total, double confirmed, double pending) {
        JobPaymentSummary s;
        s.decimals = 2;
        s.total = total;
        s.confirmed = confirmed;
        s.pending = pending;
        return s;
    };
    EXPECT_TRUE(canOfferPayment(false, "ACTIVE", summary(80, 0, 0), 80));
    EXPECT_FALSE(canOfferPayment(false, "ACTIVE", summary(80, 80, 0), 80)) << "nothing left";
    EXPECT_FALSE(canOfferPayment(false, "ACTIVE", summary(80, 0, 0), 0)) << "no amount";
    EXPECT_FALSE(canOfferPayment(false, "DONE", summary(80, 0, 0), 80));
    EXPECT_TRUE(canOfferPayment(true, "DONE", summary(80, 0, 0), 80));
    EXPECT_TRUE(canOfferPayment(false, "DONE", summary(80, 0, 20), 80)) << "a payment under way";

    // A property's label: address first, name second, shown name first.
    EXPECT_EQ(joinWithDash("Elm St 4", " Home "), "Home - Elm St 4");
    EXPECT_EQ(joinWithDash("Elm St 4", ""), "Elm St 4");
    EXPECT_EQ(joinWithDash(" ", "Home"), "Home");
}

// The offer right after a saved job, over stored payments: only with a card route, an id and a
// price; the map's status decides (trimmed, any case, missing read as ACTIVE), the invoice never.
TEST_F(QuickChainTest, ThePaymentOfferFollowsTheJobMapAndItsPayments) {
    const auto pay = [this](const char* id, const char* job, double amount, const char* status) {
        exec("INSERT INTO job_payments (id, user_id, job_id, amount, currency, method, status) "
             "VALUES (?, ?, ?, ?, 'EUR', 'CASH', ?)",
             {id, userId, job, amount, status});
    };
    pay("p-part", "j-part", 30, "confirmed");
    pay("p-paid", "j-paid", 80, "confirmed");
    pay("p-wait", "j-wait", 20, "pending");
    start();
    struct Case {
        const char* name;
        bool card;
        Json job;
        bool offered;
    };
    const Case cases[] = {
        {"without a card route", false, Json{{"id", "j1"}, {"price", 80.0}, {"status", "ACTIVE"}}, false},
        {"without an id", true, Json{{"price", 80.0}, {"status", "ACTIVE"}}, false},
        {"without a price", true, Json{{"id", "j1"}, {"status", "ACTIVE"}}, false},
        {"at a price of 0", true, Json{{"id", "j1"}, {"price", 0.0}, {"status", "ACTIVE"}}, false},
        {"without a status", true, Json{{"id", "j1"}, {"price", 80.0}}, true},
        {"with a blank status", true, Json{{"id", "j1"}, {"price", 80.0}, {"status", "  "}}, true},
        {"pending in lower case", true, Json{{"id", "j1"}, {"price", 80.0}, {"status", " pending "}}, true},
        {"done with nothing taken", true, Json{{"id", "j1"}, {"price", 80.0}, {"status", "DONE"}}, false},
        {"cancelled", true, Json{{"id", "j1"}, {"price", 80.0}, {"status", "CANCEL"}}, false},
        {"done with a part taken", true, Json{{"id", "j-part"}, {"price", 80.0}, {"status", "done"}}, true},
        {"done with a payment under way", true, Json{{"id", "j-wait"}, {"price", 80.0}, {"status", "DONE"}}, true},
        {"paid in full", true, Json{{"id", "j-paid"}, {"price", 80.0}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cardOk = c.card;
        EXPECT_EQ(await(chain->lookups().canOfferPaymentNow(c.job)), c.offered);
    }

    // Payments that cannot be read: better one offer too many than a payment owed and hidden.
    cardOk = true;
    exec("ALTER TABLE job_payments RENAME TO job_payments_away");
    EXPECT_TRUE(await(chain->lookups().canOfferPaymentNow(Json{{"id", "j-paid"}, {"price", 80.0}})));
    exec("ALTER TABLE job_payments_away RENAME TO job_payments");
}

// A pending job shown with the offer becomes ACTIVE, in the store and in the chain's map; a
// payment of the rest arriving while the offer shows takes the offer back.
TEST_F(QuickChainTest, TheOfferedJobStartsAndAPaymentArrivingWithdrawsTheOffer) {
    insertJob("j1", "PENDING");
    cardOk = true;
    start();
    Json map{{"id", "j1"}, {"price", 80.0}, {"status", "PENDING"}};
    await(chain->activateJob(&map));
    EXPECT_EQ(jobStatus("j1"), "ACTIVE");
    EXPECT_EQ(map.value("status", std::string()), "ACTIVE");

    flow->push(chain->askPaymentNowPage(map));
    QWidget* ask = shownBody();
    const QStringList offered{translate("payments.ask_now_yes"), translate("payments.ask_now_later")};
    ASSERT_TRUE(test::waitUntil([&] { return buttonLabels(ask) == offered; }))
        << buttonLabels(ask).join(", ").toStdString();
    exec("INSERT INTO job_payments (id, user_id, job_id, amount, currency, method, status) "
         "VALUES ('p1', ?, 'j1', 80, 'EUR', 'CASH', 'confirmed')",
         {userId});
    db->notifyTablesUpdated({QStringLiteral("job_payments")});
    EXPECT_TRUE(test::waitUntil([&] { return buttonLabels(ask) == QStringList{translate("common.continue")}; }))
        << buttonLabels(ask).join(", ").toStdString();
}

// "Later" on the ask-now page replaces it with the invoice follow-up, which no longer offers the
// collection it was just asked about.
TEST_F(QuickChainTest, LaterOnTheAskNowPageOffersTheInvoiceWithoutCollecting) {
    insertJob("j1", "ACTIVE");
    cardOk = true;
    start();
    flow->push(chain->askPaymentNowPage(Json{{"id", "j1"}, {"title", "Door lock"}, {"price", 80.0}}));
    QWidget* ask = shownBody();
    ASSERT_TRUE(test::waitUntil([&] {
        return buttonLabels(ask) == QStringList{translate("payments.ask_now_yes"), translate("payments.ask_now_later")};
    })) << buttonLabels(ask).join(", ").toStdString();
    QuickAddLaterButton* later = laterButton(ask, translate("payments.ask_now_later"));
    ASSERT_TRUE(later);
    test::mouseClick(later);
    settle();
    EXPECT_EQ(flow->current().title, translate("quick_add.invoice_now"));
    EXPECT_EQ(test::titlesGoingBack(*flow), QStringList{"Menu"}) << "the ask-now page is replaced";
    QWidget* follow = shownBody();
    settle(10);  // the card's own question has been answered (a payment could be offered)
    EXPECT_EQ(buttonLabels(follow), (QStringList{translate("invoices.create"), translate("quick_add.not_now")}));
}

// The collection page runs the job's collection once, however often its body is built, then
// shows the follow-up, which offers the invoice only when the job has none yet.
TEST_F(QuickChainTest, AfterTheCollectionTheFollowUpKnowsWhetherTheJobIsInvoiced) {
    struct Case {
        const char* name;
        bool invoiced;
        QStringList buttons;
    };
    const Case cases[] = {
        {"not invoiced", false, {"invoices.create", "quick_add.not_now"}},
        {"already invoiced", true, {"quick_add.not_now"}},
    };
    fakeCollect = true;
    cardOk = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        activeJobJ1(c.invoiced);
        collected.clear();
        start();
        const QuickAddPage collect = chain->collectPaymentPage(Json{{"id", "j1"}, {"title", "Door lock"}});
        EXPECT_TRUE(collect.hideBack);
        EXPECT_EQ(collect.subtitle.value_or(QString()), "Door lock");
        flow->push(collect);
        std::unique_ptr<QWidget> first(collect.body());
        std::unique_ptr<QWidget> again(collect.body());  // a second build starts nothing
        ASSERT_TRUE(test::waitUntil([&] { return flow->current().title == translate("quick_add.invoice_now"); }));
        EXPECT_EQ(collected, QStringList{"j1"});
        EXPECT_EQ(test::titlesGoingBack(*flow), QStringList{"Menu"});
        QWidget* follow = shownBody();
        settle(10);
        QStringList expected;
        for (const QString& k : c.buttons) expected << translate(k);
        EXPECT_EQ(buttonLabels(follow), expected);
        first.reset();
        again.reset();
        body.reset();
        chain.reset();
    }
}

// The continue card on a job: with a card route and the job still to follow up, the follow-up
// for it (collect first, the invoice only while there is none); otherwise the invoice's job step
// for the job's client.
TEST_F(QuickChainTest, ContinuingFromAJobOffersItsFollowUpOrTheClientsJobs) {
    struct Case {
        const char* name;
        bool card;
        bool invoiced;
        double paid;
        const char* title;
        QStringList buttons;  // of the follow-up
    };
    const Case cases[] = {
        {"no card route", false, false, 0, "invoices.select_job", {}},
        {"to collect and invoice",
         true,
         false,
         0,
         "quick_add.job_next_title",
         {"payments.collect_button", "invoices.create", "quick_add.not_now"}},
        {"invoiced, part still to collect",
         true,
         true,
         30,
         "quick_add.job_next_title",
         {"payments.collect_button", "quick_add.not_now"}},
        {"invoiced and paid", true, true, 80, "invoices.select_job", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec("DELETE FROM jobs");
        exec("DELETE FROM invoices");
        exec("DELETE FROM job_payments");
        insertJob("j1", "ACTIVE", Json{{"client_id", "c1"}, {"client_name", "Nora"}});
        insertJob("j2", "ACTIVE", Json{{"client_id", "c2"}, {"client_name", "Otto"}});
        if (c.invoiced)
            exec("INSERT INTO invoices (id, user_id, job_id, document_type, invoice_no, invoice_date, due_date, "
                 "updated_at) VALUES ('inv1', ?, 'j1', 'invoice', 'F-1', '2026-03-02', '2026-03-16', "
                 "'2026-03-02T09:00:00Z')",
                 {userId});
        if (c.paid > 0)
            exec("INSERT INTO job_payments (id, user_id, job_id, amount, currency, method, status) "
                 "VALUES ('p1', ?, 'j1', ?, 'EUR', 'CASH', 'confirmed')",
                 {userId, c.paid});
        cardOk = c.card;
        start();
        LastCreatedRecord record;
        record.kind = LastCreatedRecordKind::job;
        record.id = QStringLiteral("j1");
        record.label = QStringLiteral("Door lock");
        record.clientId = QStringLiteral("c1");
        record.clientName = QStringLiteral("Nora");
        await(chain->continueFromLastRecord(record));
        EXPECT_EQ(flow->current().title, translate(c.title));
        EXPECT_EQ(flow->depth(), 1) << "pushed over the menu";
        QWidget* shown = shownBody();
        if (c.buttons.isEmpty()) {
            auto* step = qobject_cast<QuickInvoiceJobStep*>(shown);
            ASSERT_TRUE(step);
            ASSERT_TRUE(test::waitUntil([&] { return !step->loading(); }));
            QStringList ids;
            for (const Job& j : step->shown()) ids << j.id;
            const QStringList expected = c.invoiced ? QStringList{} : QStringList{"j1"};
            EXPECT_EQ(ids, expected) << "only the jobs of the record's client";
        } else {
            QStringList expected;
            for (const QString& k : c.buttons) expected << translate(k);
            EXPECT_TRUE(test::waitUntil([&] { return buttonLabels(shown) == expected; }))
                << buttonLabels(shown).join(", ").toStdString();
        }
        body.reset();
        chain.reset();
    }
}

// A job whose invoice cannot be read is not offered by the continue card: its source counts as
// empty (logged with the stack) and the newest of the others is taken.
TEST_F(QuickChainTest, AJobWhoseInvoiceCannotBeReadIsNotTheLastRecord) {
    exec("INSERT INTO clients (id, user_id, name, created_at, updated_at) VALUES ('c1', ?, 'Nora', "
         "'2026-03-01T09:00:00Z', '2026-03-01T09:00:00Z')",
         {userId});
    exec("INSERT INTO jobs (id, user_id, title, status, price, client_id, client_name, scheduled_date, created_at, "
         "updated_at) VALUES ('j1', ?, 'Door lock', 'PENDING', 80, 'c1', 'Nora', '2026-03-02T09:00:00Z', "
         "'2026-03-02T09:00:00Z', '2026-03-02T09:00:00Z')",
         {userId});
    QuickChainLookups lookups(deps());
    ASSERT_EQ(await(lookups.findLastRecord()).value_or(LastCreatedRecord()).id, "j1");
    exec("ALTER TABLE invoices RENAME TO invoices_away");
    synctest::LogCapture log;
    const std::optional<LastCreatedRecord> last = await(lookups.findLastRecord());
    exec("ALTER TABLE invoices_away RENAME TO invoices");
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(last->id, "c1");
    const QStringList lines = log.matching(QString::fromUtf8("findLastRecord kaynağı okunamadı: "));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.first().contains(u'\n')) << "the error is followed by the stack";
}

// The menu's grid by module and card route, and the continue card once the last record is known.
TEST_F(QuickChainTest, TheMenuOffersWhatIsOnAndTheRecordToContinue) {
    struct Case {
        bool vehicles, properties, card;
        QStringList keys;
    };
    const Case cases[] = {
        {true,
         true,
         false,
         {"quick_add.client", "quick_add.vehicle", "quick_add.property", "quick_add.job", "quick_add.invoice"}},
        {true,
         false,
         true,
         {"quick_add.client", "quick_add.vehicle", "quick_add.job", "payments.collect_button", "quick_add.invoice"}},
    };
    for (const Case& c : cases) {
        vehiclesOn = c.vehicles;
        propertiesOn = c.properties;
        cardOk = c.card;
        start();
        flow->dropAndReplace(quickAddMenuPage(chain.get()));
        auto* menu = qobject_cast<QuickAddMenu*>(shownBody());
        ASSERT_TRUE(menu);
        settle(10);
        QStringList labels;
        for (const QString& k : c.keys) labels << translate(k);
        EXPECT_EQ(menu->tileLabelsForTest(), labels);
        EXPECT_FALSE(menu->continueShown()) << "nothing created yet";
        body.reset();
        chain.reset();
    }
    exec("INSERT INTO clients (id, user_id, name, created_at) VALUES ('c1', ?, 'Nora', '2026-03-01T09:00:00Z')",
         {userId});
    vehiclesOn = propertiesOn = true;
    start();
    flow->dropAndReplace(quickAddMenuPage(chain.get()));
    auto* menu = qobject_cast<QuickAddMenu*>(shownBody());
    ASSERT_TRUE(test::waitUntil([&] { return menu->continueShown(); }));
    EXPECT_EQ(menu->continueCard()->recordLabel()->text(), "Nora");
    // It slides in over 260 ms on the cubic Bezier (0.215, 0.61, 0.355, 1), not the plain
    // out-cubic (0.488 at a fifth of the time, 0.992 at four fifths).
    auto* section = menu->findChild<CollapsibleSection*>();
    ASSERT_TRUE(section);
    const QList<QVariantAnimation*> slides = section->findChildren<QVariantAnimation*>(Qt::FindDirectChildrenOnly);
    ASSERT_FALSE(slides.isEmpty());
    for (const QVariantAnimation* a : slides) {
        EXPECT_EQ(a->duration(), 260);
        EXPECT_NEAR(a->easingCurve().valueForProgress(0.2), 0.5077, 2e-3);
        EXPECT_NEAR(a->easingCurve().valueForProgress(0.8), 0.9853, 2e-3);
    }
    // The card slides in before it can be tapped.
    settle(40);
    ASSERT_GT(menu->continueCard()->visibleRegion().boundingRect().height(), 0);
    // Continuing from a client offers its vehicle or property on top of the menu.
    test::mouseClick(menu->continueCard());
    settle();
    EXPECT_EQ(flow->current().title, translate("quick_add.asset_now"));
    EXPECT_EQ(flow->depth(), 1);
}

// The menu's job tile and the job offer after a vehicle push the quick job sheet (the latter with
// the client and vehicle chosen); its job goes on to the follow-up. From the quick invoice's job
// step the sheet closes with the new job's map and writes no invoice.
TEST_F(QuickChainTest, TheQuickJobSheetOpensInTheFlowAndItsJobGoesOn) {
    start();
    flow->dropAndReplace(quickAddMenuPage(chain.get()));
    auto* menu = qobject_cast<QuickAddMenu*>(shownBody());
    ASSERT_TRUE(menu);
    settle(10);
    auto* tile = menu->findChild<QWidget*>(QStringLiteral("quickMenu_quick_add.job"));
    ASSERT_TRUE(tile);
    test::mouseClick(tile);
    settle();
    EXPECT_EQ(flow->current().title, translate("jobs.new_job"));
    EXPECT_EQ(flow->depth(), 1);

    start();
    flow->push(chain->jobNowPage(AssetPreset{"v1", "Ford Focus", true}, ClientRef{"c1", "Nora"}));
    QWidget* offer = shownBody();
    auto* newJob = offer->findChild<QuickAddChoiceButton*>();
    ASSERT_TRUE(newJob);
    test::mouseClick(newJob);
    settle();
    ASSERT_EQ(flow->current().title, translate("jobs.new_job"));
    auto* sheet = qobject_cast<QuickJobSheet*>(shownBody());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->clientField()->text()->text(), "Nora");
    EXPECT_EQ(sheet->vehicleField()->text()->text(), "Ford Focus");
    QuickJobSheetState* state = chain->findChildren<QuickJobSheetState*>().last();
    state->setTitle(QStringLiteral("Spare key"));
    state->controller().submit();
    ASSERT_TRUE(test::waitUntil([&] { return flow->current().title == translate("quick_add.job_next_title"); }));
    EXPECT_EQ(test::titlesGoingBack(*flow), QStringList{"Menu"});
    EXPECT_EQ(query("SELECT COUNT(*) FROM jobs WHERE title = 'Spare key' AND vehicle_id = 'v1'").at(0, 0).toInteger(),
              1);

    start();
    flow->push(chain->selectJobForInvoicePage(std::nullopt));
    QWidget* step = shownBody();
    QuickAddLaterButton* add = laterButton(step, translate("jobs.new_job"));
    ASSERT_TRUE(add);
    test::mouseClick(add);
    settle();
    ASSERT_EQ(flow->current().title, translate("jobs.new_job"));
    QuickJobSheetState* fromStep = chain->findChildren<QuickJobSheetState*>().last();
    fromStep->pickClient(ClientRef{"c1", "Nora"});
    fromStep->pickAsset(JobPick::vehicle, RecordRef{"v1", "Ford Focus", "c1", "Nora"});
    fromStep->setTitle(QStringLiteral("Door lock"));
    fromStep->setManualCost(QStringLiteral("40"));
    std::optional<QVariant> closedWith;
    QObject::connect(flow, &QuickAddFlow::closeRequested, chain.get(), [&](QVariant value, bool hasValue) {
        if (hasValue) closedWith = value;
    });
    fromStep->controller().submit();
    ASSERT_TRUE(test::waitUntil([&] { return closedWith.has_value(); }));
    const QVariantMap made = closedWith->toMap();
    const QString madeId = made.value(QStringLiteral("id")).toString();
    ASSERT_FALSE(madeId.isEmpty());
    EXPECT_EQ(made.value(QStringLiteral("title")).toString(), "Door lock");
    EXPECT_EQ(jobStatus(madeId), "PENDING");
    EXPECT_NE(flow->current().title, translate("invoices.create"));
    EXPECT_EQ(query("SELECT COUNT(*) FROM invoices").at(0, 0).toInteger(), 0);
}

// The title field of the quick job sheet offers the user's quick job titles that hold the typed
// text as chips under it; a chip becomes the title, and the job is stored with it.
TEST_F(QuickChainTest, TheJobTitleOffersTheQuickTitlesAsYouType) {
    start();
    flow->push(chain->jobFormPage(ClientRef{"c1", "Nora"}, AssetPreset{"v1", "Ford Focus", true}, {}));
    auto* sheet = qobject_cast<QuickJobSheet*>(shownBody());
    ASSERT_TRUE(sheet);
    QuickJobSheetState* state = chain->findChildren<QuickJobSheetState*>().last();
    ASSERT_TRUE(test::waitUntil([&] { return !state->form().titleLabels.isEmpty(); }));
    const QStringList labels = state->form().titleLabels;
    const QString typed = labels.first().left(3).toLower();
    QStringList expected;
    for (const QString& label : labels)
        if (label.contains(typed, Qt::CaseInsensitive) && expected.size() < SuggestionTextField::maxSuggestions)
            expected << label;
    const auto shownChips = [&] {
        QStringList out;
        for (OptionChip* chip : sheet->titleField()->chips())
            if (chip->isVisible()) out << chip->label();
        return out;
    };
    EXPECT_TRUE(shownChips().isEmpty());
    QLineEdit* input = sheet->titleField()->field()->input();
    QTest::keyClicks(input, typed);
    settle();
    EXPECT_EQ(shownChips(), expected);
    test::mouseClick(sheet->titleField()->chips().first());
    settle();
    EXPECT_EQ(input->text(), expected.first());
    EXPECT_TRUE(shownChips().isEmpty());
    EXPECT_EQ(state->form().titleText, expected.first());
    // Only spaces offer nothing.
    input->clear();
    QTest::keyClicks(input, QStringLiteral("   "));
    settle();
    EXPECT_TRUE(shownChips().isEmpty());
}

// "All fields" on the quick job sheet: the sheet gives way to the full form with what it holds;
// the form left without saving brings the quick sheet back with the form's changes.
TEST_F(QuickChainTest, TheJobSheetsFullFormComesBackToTheSheet) {
    const FullFormTrip trip = openJobSheetsFullForm();
    ASSERT_TRUE(trip.full);
    QuickJobSheetState* state = trip.sheet;
    AddJobScreen* full = trip.full;
    const auto next = trip.next;
    EXPECT_EQ(full->form()->titleField()->text(), "Spare key");
    EXPECT_EQ(full->form()->links().vehicleId.value_or(""), "v1");
    full->form()->titleField()->setText(QStringLiteral("Spare key and fob"));
    const QDate day = full->form()->date();
    router->popWithoutValue();
    ASSERT_TRUE(test::waitUntil([&] { return next->has_value(); }));
    ASSERT_TRUE(next->value().has_value());
    EXPECT_EQ(next->value()->title, translate("jobs.new_job"));
    EXPECT_EQ(state->form().titleText, "Spare key and fob");
    EXPECT_EQ(state->form().vehicle->id, "v1");
    EXPECT_EQ(query("SELECT COUNT(*) FROM jobs").at(0, 0).toInteger(), 0);

    // The date set on the full form is stored with the job the sheet saves...
    state->controller().submit();
    ASSERT_TRUE(test::waitUntil([&] { return query("SELECT COUNT(*) FROM jobs").at(0, 0).toInteger() == 1; }));
    const QString stored = query("SELECT scheduled_date FROM jobs").at(0, 0).toText();
    const std::optional<Instant> when = parseUtcDateTime(stored);
    ASSERT_TRUE(when) << stored.toStdString();
    EXPECT_EQ(when->toQDateTime().toLocalTime().date(), day);
    // ...and reaches the backend with it, as the next sign-in reads it back.
    const QString queuedJobs = QStringLiteral("SELECT COUNT(*) FROM sync_queue WHERE table_name = 'jobs'");
    ASSERT_TRUE(test::waitUntil([&] { return query(queuedJobs).at(0, 0).toInteger() == 1; }));
    this->state = ConnectivityState::online;
    drain();
    const std::vector<Json> remote = serverRows(QStringLiteral("jobs"));
    ASSERT_EQ(remote.size(), 1u);
    EXPECT_EQ(parseUtcDateTime(remote.front().value("scheduled_date", Json())), when);
}

// What the full form takes off stays off when the sheet comes back: a vehicle cleared there is not
// stored with the job from the sheet's earlier values.
TEST_F(QuickChainTest, ALinkTakenOffInTheFullFormStaysOff) {
    const FullFormTrip trip = openJobSheetsFullForm();
    ASSERT_TRUE(trip.full);
    ASSERT_TRUE(test::waitUntil([&] { return trip.full->form()->links().vehicleId.has_value(); }));
    trip.full->form()->clearVehicle();
    router->popWithoutValue();
    ASSERT_TRUE(test::waitUntil([&] { return trip.next->has_value(); }));
    const QuickJobForm& back = trip.sheet->form();
    EXPECT_FALSE(back.vehicle);
    EXPECT_EQ(back.client->id, "c1");
    EXPECT_TRUE(back.toJobMap()["vehicle_id"].is_null());
}

// The menu's collect choice follows the card terminal: set up in the settings while the menu is
// open, the choice appears.
TEST_F(QuickChainTest, TheMenuAsksAgainWhenTheCardTerminalChanges) {
    start();
    flow->dropAndReplace(quickAddMenuPage(chain.get()));
    auto* menu = qobject_cast<QuickAddMenu*>(shownBody());
    ASSERT_TRUE(menu);
    settle(10);
    const QString collect = translate("payments.collect_button");
    EXPECT_FALSE(menu->tileLabelsForTest().contains(collect));
    cardOk = true;
    emit TerminalState::instance().revisionChanged(TerminalState::instance().revision() + 1);
    EXPECT_TRUE(test::waitUntil([&] { return menu->tileLabelsForTest().contains(collect); }));
}

// The collect choice follows the card-readiness stream while the menu's page is shown: a
// card-reader account connected on another device brings it, a terminal removed in the settings
// takes it away. Once another page is shown, neither is followed any more.
TEST_F(QuickChainTest, TheMenuFollowsTheCardRouteUntilItsPageIsLeft) {
    start();
    flow->dropAndReplace(quickAddMenuPage(chain.get()));
    auto* menu = qobject_cast<QuickAddMenu*>(shownBody());
    ASSERT_TRUE(menu);
    settle(10);
    EXPECT_TRUE(menu->followsCardReadiness());
    const QString collect = translate("payments.collect_button");
    const auto shows = [&](bool wanted) {
        return test::waitUntil([&] {
            settle();
            return menu->tileLabelsForTest().contains(collect) == wanted;
        });
    };
    ASSERT_TRUE(shows(false));

    cardOk = true;
    exec("INSERT INTO payment_connections (id, user_id, provider, status) VALUES ('pc1', ?, 'sumup', 'connected')",
         {userId});
    EXPECT_TRUE(shows(true)) << "a connection arriving by sync answers again";
    cardOk = false;
    emit TerminalState::instance().revisionChanged(TerminalState::instance().revision() + 1);
    EXPECT_TRUE(shows(false)) << "a terminal save answers again";

    QuickAddPage next;
    next.title = QStringLiteral("Next");
    flow->push(next);
    EXPECT_FALSE(menu->followsCardReadiness());
    settle();
    const int asked = cardAsks;
    cardOk = true;
    emit TerminalState::instance().revisionChanged(TerminalState::instance().revision() + 1);
    exec("UPDATE payment_connections SET status = 'disconnected' WHERE id = 'pc1'");
    settle(10);
    EXPECT_EQ(cardAsks, asked) << "a page no longer shown asks nothing";
    EXPECT_FALSE(menu->tileLabelsForTest().contains(collect));
}

// The add button opens the menu over its window, under the menu's title, until it is closed.
TEST_F(QuickChainTest, TheAddButtonOpensTheMenuOverItsWindow) {
    GradientActionButton* button =
        quickAddMenuButton(window.get(), [this](QWidget* tapped) { showQuickAddMenu(tapped, deps()); });
    button->show();
    settle();
    EXPECT_EQ(button->accessibleName(), translate("quick_add.menu_title"));
    EXPECT_EQ(window->findChild<QuickAddMenu*>(), nullptr);
    test::mouseClick(button);
    QuickAddMenu* menu = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (menu = window->findChild<QuickAddMenu*>()) != nullptr; }));
    settle(10);
    EXPECT_TRUE(menu->tileLabelsForTest().contains(translate("quick_add.client")));
    EXPECT_TRUE(menu->followsCardReadiness()) << "the page that built the menu does not end its stream";
    EXPECT_EQ(window->findChildren<QuickAddMenu*>().size(), 1);
    auto* frame = window->findChild<QuickAddSheetFrame*>();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->headerForTest()->titleText()->text(), translate("quick_add.menu_title"));
    BottomSheet* sheet = topSheet(window.get());
    ASSERT_TRUE(sheet);
    sheet->dismissByUser();
    settle(40);
    test::AnimClock::flushDeletes();
    EXPECT_EQ(window->findChild<QuickAddMenu*>(), nullptr);
}

// "All fields" on the chain's quick vehicle form: left without saving, the full form hands its
// changes back to the quick form, shown again in the chain's flow.
TEST_F(QuickChainTest, TheVehicleFormsFullFormComesBackToTheQuickForm) {
    withRouter();
    start();
    flow->push(chain->vehicleFormPage(ClientRef{"c1", "Nora"}));
    QuickVehicleFormState* state = chain->findChildren<QuickVehicleFormState*>().last();
    state->draft().make = QStringLiteral("Skoda");
    std::unique_ptr<QWidget> allFields(flow->current().secondary());
    test::mouseClick(allFields.get());
    const auto next = runHandOff();
    ASSERT_TRUE(next);
    AddVehicleScreen* full = nullptr;
    ASSERT_TRUE(
        test::waitUntil([&] { return (full = qobject_cast<AddVehicleScreen*>(router->currentPage())) != nullptr; }));
    ASSERT_TRUE(test::waitUntil([&] { return full->form()->makeField() != nullptr; }));
    EXPECT_EQ(full->form()->makeField()->field()->text(), "Skoda");
    full->form()->modelField()->field()->setText(QStringLiteral("Octavia"));
    router->popWithoutValue();
    ASSERT_TRUE(test::waitUntil([&] { return next->has_value(); }));
    ASSERT_TRUE(next->value().has_value());
    EXPECT_EQ(next->value()->title, translate("vehicles.new_vehicle"));
    EXPECT_EQ(state->draft().model, "Octavia");
    EXPECT_EQ(state->draft().owner->name, "Nora");
}

// The quick vehicle or property form an asset picker pushed leads to its full form: left there,
// the quick form comes back over the picker with what it held; a record saved there becomes the
// job's pick and the sheet comes back on the job.
TEST_F(QuickChainTest, TheAssetPickersQuickFormsLeadToTheirFullForms) {
    withRouter();
    struct Case {
        const char* name;
        JobPick kind;
        bool saved;
    };
    const Case cases[] = {
        {"vehicle left", JobPick::vehicle, false},
        {"vehicle saved", JobPick::vehicle, true},
        {"property left", JobPick::property, false},
        {"property saved", JobPick::property, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool vehicle = c.kind == JobPick::vehicle;
        start();
        flow->push(chain->jobFormPage(ClientRef{"c1", "Nora"}, std::nullopt, {}));
        QuickJobSheetState* sheet = chain->findChildren<QuickJobSheetState*>().last();
        sheet->openPicker(c.kind);
        auto* picker = qobject_cast<AssetPicker*>(shownBody());
        ASSERT_TRUE(picker);
        test::mouseClick(picker->newButton());
        settle();
        const QString formTitle = translate(vehicle ? "vehicles.new_vehicle" : "properties.new_property");
        ASSERT_EQ(flow->current().title, formTitle);
        if (vehicle)
            chain->findChildren<QuickVehicleFormState*>().last()->draft().make = QStringLiteral("Skoda");
        else
            chain->findChildren<QuickPropertyFormState*>().last()->draft().address = QStringLiteral("Main St 1");
        std::unique_ptr<QWidget> allFields(flow->current().secondary());
        test::mouseClick(allFields.get());
        const auto next = runHandOff();
        ASSERT_TRUE(next) << "the all-fields button hands the sheet over to the full form";
        ASSERT_TRUE(test::waitUntil([&] {
            QWidget* page = router->currentPage();
            return vehicle ? qobject_cast<AddVehicleScreen*>(page) != nullptr
                           : qobject_cast<AddPropertyScreen*>(page) != nullptr;
        }));
        if (c.saved) {
            const QVariantMap record =
                vehicle
                    ? QVariantMap{{"id", "v9"},
                                  {"make", "Skoda"},
                                  {"model", "Octavia"},
                                  {"client_id", "c1"},
                                  {"client_name", "Nora"}}
                    : QVariantMap{{"id", "p9"}, {"address", "Main St 1"}, {"client_id", "c1"}, {"client_name", "Nora"}};
            router->pop(QVariant(record));
        } else {
            router->popWithoutValue();
        }
        ASSERT_TRUE(test::waitUntil([&] { return next->has_value(); }));
        ASSERT_TRUE(next->value().has_value()) << "the sheet comes back";
        if (c.saved) {
            EXPECT_EQ(next->value()->title, translate("jobs.new_job"));
            const std::optional<RecordRef>& pick = vehicle ? sheet->form().vehicle : sheet->form().property;
            ASSERT_TRUE(pick);
            EXPECT_EQ(pick->id, vehicle ? "v9" : "p9");
        } else {
            EXPECT_EQ(next->value()->title, formTitle);
            EXPECT_EQ(test::titlesGoingBack(*flow),
                      (QStringList{"Menu", translate("jobs.new_job"),
                                   translate(vehicle ? "vehicles.select_vehicle" : "properties.select_property")}));
            if (vehicle)
                EXPECT_EQ(chain->findChildren<QuickVehicleFormState*>().last()->draft().make, "Skoda");
            else
                EXPECT_EQ(chain->findChildren<QuickPropertyFormState*>().last()->draft().address, "Main St 1");
            EXPECT_FALSE(sheet->form().vehicle || sheet->form().property);
        }
    }
}

// The menu waits briefly for a gate that never answered: a quick answer is taken, a slow or
// failed one is not waited for.
TEST(QuickAddMenuRules, TheCardQuestionIsWaitedForBriefly) {
    using ms = std::chrono::milliseconds;
    struct Case {
        const char* name;
        int answerAfter;  // -1: the question fails
        ms wait;
        std::optional<bool> expected;
    };
    const Case cases[] = {
        {"a quick answer", 0, ms(300), true},
        {"an answer after the wait", 400, ms(30), std::nullopt},
        {"a failed question", -1, ms(300), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int after = c.answerAfter;
        const auto started = std::chrono::steady_clock::now();
        const std::optional<bool> got = await(askWithin(
            [after]() -> QCoro::Task<bool> {
                if (after < 0) throw std::runtime_error("no gate");
                if (after > 0) co_await QCoro::sleepFor(ms(after));
                co_return true;
            },
            c.wait));
        EXPECT_EQ(got, c.expected);
        EXPECT_LT(std::chrono::steady_clock::now() - started, ms(after > 0 ? after : 300));
    }
}

// The question before the menu opens: a second tap while the first one's question runs is
// dropped, the mark goes with the question, and a control gone meanwhile opens nothing.
TEST(QuickAddMenuRules, OnlyTheFirstTapsCardQuestionLetsTheMenuOpenOverAShownControl) {
    using ms = std::chrono::milliseconds;
    QWidget button;
    button.show();
    int asked = 0;
    auto slowAnswer = [&asked]() -> QCoro::Task<bool> {
        ++asked;
        co_await QCoro::sleepFor(ms(50));
        co_return true;
    };
    QCoro::Task<bool> first = firstCardCheck(&button, slowAnswer);
    EXPECT_FALSE(await(firstCardCheck(&button, slowAnswer))) << "the second tap is ignored";
    EXPECT_TRUE(await(std::move(first)));
    EXPECT_EQ(asked, 1);

    // A failed question clears the mark as well; the next tap asks again.
    const bool fails = true;
    EXPECT_TRUE(await(firstCardCheck(&button, [fails]() -> QCoro::Task<bool> {
        if (fails) throw std::runtime_error("no gate");
        co_return true;
    })));
    EXPECT_TRUE(await(firstCardCheck(&button, slowAnswer)));
    EXPECT_EQ(asked, 2);

    // The control goes away while the question runs: nothing opens over it.
    auto hiding = [&button]() -> QCoro::Task<bool> {
        co_await QCoro::sleepFor(ms(20));
        button.hide();
        co_return true;
    };
    EXPECT_FALSE(await(firstCardCheck(&button, hiding)));
    auto* gone = new QWidget;
    gone->show();
    auto deleting = [gone]() -> QCoro::Task<bool> {
        co_await QCoro::sleepFor(ms(20));
        delete gone;
        co_return true;
    };
    EXPECT_FALSE(await(firstCardCheck(gone, deleting)));
}

}  // namespace
}  // namespace qw
