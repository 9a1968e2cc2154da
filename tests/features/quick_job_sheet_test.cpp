// The quick job sheet over the real job repository and the in-process stand-in: the job map it
// stores by tax and title, the required fields, its picker pages coming back to it with the
// right client, vehicle or property, one job however often "create" is pressed, the photos the
// full form left stored with the job, the round trip through the full form, and the payment
// choice that a card reader hides.
#include "features/forms/quick_record_sheet.h"
#include "features/jobs/job_form_blocks.h"
#include "features/jobs/quick_job_sheet.h"
#include "features/records/job_row.h"
#include "job_form_fixture.h"
#include "settings/settings_service.h"
#include "support/titles_going_back.h"
#include "ui/app_button.h"
#include "ui/date_choices.h"
#include "ui/display/app_scaffold.h"
#include "ui/sheets/small_pieces.h"

#include <QLabel>

namespace qw::jobtest {
namespace {

const QByteArray kJpeg = QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray(20, 'j');
const QByteArray kPdf = QByteArrayLiteral("%PDF-1.4 quick");
constexpr qint64 kStamp = 1767225600000;  // 2026-01-01T00:00:00Z

UsedItemLine stockLine(const char* id, double price, std::optional<double> rate, qint64 free) {
    UsedItemLine l;
    l.itemId = QString::fromLatin1(id);
    l.name = QStringLiteral("Item ") + l.itemId;
    l.costPrice = 1;
    l.price = price;
    l.taxRate = rate;
    l.availableQuantity = free;
    return l;
}

QString text(const Json& map, const char* key) {
    const auto it = map.find(key);
    return it != map.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

class QuickJobSheetTest : public JobFormTest {
public:
    void SetUp() override {
        JobFormTest::SetUp();
        state = ConnectivityState::online;
        QuickAddPage first;
        first.title = QStringLiteral("Menu");
        flow = new QuickAddFlow(first, window.get());
    }
    void TearDown() override {
        body.reset();
        dismissToasts();
        JobFormTest::TearDown();
    }
    QuickJobSheetDeps deps() {
        QuickJobSheetDeps d;
        d.repo = *repo;
        d.moduleOn = [this](const QString& m) { return m == u"vehicles" ? vehiclesOn : propertiesOn; };
        d.canTakeCard = [this]() -> QCoro::Task<bool> {
            ++cardChecks;
            co_return cardOk;
        };
        // A plain page per picker; the test picks through the handed-back callbacks.
        d.openPicker = [this](JobPick kind, const QuickJobForm&, const QuickJobPicks& p) {
            picks = p;
            QuickAddPage page;
            page.title = QStringLiteral("pick:") + QString::number(int(kind));
            page.body = [] { return new QLabel(QStringLiteral("picker")); };
            return page;
        };
        return d;
    }
    // The sheet pushed over the first page; its state.
    QuickJobSheetState* open(std::optional<ClientRef> client = {}, std::optional<AssetPreset> asset = {}) {
        flow->push(quickAddJobSheet(
            flow, window.get(),
            [this](Json job) {
                ++savedCalls;
                saved = job;
            },
            client, asset, deps()));
        settle();
        return flow->findChildren<QuickJobSheetState*>().last();
    }
    QuickJobSheet* shown() {
        body.reset(flow->current().body());
        body->setParent(window.get());
        window->layout()->addWidget(body.get());
        body->show();
        settle();
        return qobject_cast<QuickJobSheet*>(body.get());
    }
    // A sheet with everything required.
    QuickJobSheetState* filled() {
        QuickJobSheetState* s = open(ClientRef{"c1", "Ann Smith"}, AssetPreset{"v1", "Golf (B-AB 123)", true});
        s->setTitle(QStringLiteral("Door lock"));
        s->setManualCost(QStringLiteral("80"));
        return s;
    }
    qint64 jobCount() { return query("SELECT COUNT(*) FROM jobs").at(0, 0).toInteger(); }

    QuickAddFlow* flow = nullptr;
    std::unique_ptr<QWidget> body;
    QuickJobPicks picks;
    bool vehiclesOn = true;
    bool propertiesOn = true;
    bool cardOk = false;
    int cardChecks = 0;
    int savedCalls = 0;
    std::optional<Json> saved;
};

// The job map the sheet stores: a quick title's label (any case) as its key, the rate of the
// typed charge and of the lines by the tax switch, and the full form's own fields only from
// the memory.
TEST_F(QuickJobSheetTest, TheJobMapByTitleAndTax) {
    const QString lockout = jobTitleLabel(QStringLiteral("quick_title_lockout"));
    ASSERT_FALSE(lockout.isEmpty());
    struct Case {
        const char* name;
        std::function<void(QuickJobForm&)> setup;
        std::function<void(const Json&)> check;
    };
    const std::vector<Case> cases = {
        {"a quick title typed in another case is stored as its key",
         [&](QuickJobForm& f) { f.titleText = lockout.toUpper(); },
         [](const Json& m) { EXPECT_EQ(text(m, "title"), "quick_title_lockout"); }},
        {"any other title as typed", [](QuickJobForm& f) { f.titleText = QStringLiteral("  Gate motor "); },
         [](const Json& m) { EXPECT_EQ(text(m, "title"), "Gate motor"); }},
        {"tax on without lines: the first rate above 0",
         [](QuickJobForm& f) {
             f.pricing.applyTax = true;
             f.refreshCostTaxRate();
         },
         [](const Json& m) {
             EXPECT_EQ(m["tax_rate"], Json(5.0));
             EXPECT_EQ(m["manual_cost_tax_rate"], Json(5.0));
             EXPECT_DOUBLE_EQ(m["tax_amount"].get<double>(), 5.0);
             EXPECT_DOUBLE_EQ(m["price"].get<double>(), 105.0);
         }},
        {"tax on with every line at 20: 20 for the charge too",
         [](QuickJobForm& f) {
             f.addStockLine(stockLine("i1", 10, 20.0, 5));
             f.addStockLine(stockLine("i2", 10, 20.0, 5));
             f.pricing.applyTax = true;
             f.refreshCostTaxRate();
         },
         [](const Json& m) {
             EXPECT_EQ(m["tax_rate"], Json(20.0));
             EXPECT_DOUBLE_EQ(m["tax_amount"].get<double>(), 24.0);
             EXPECT_DOUBLE_EQ(m["cost"].get<double>(), 2.0);
         }},
        {"tax switched off again stores no rate at all",
         [](QuickJobForm& f) {
             f.addStockLine(stockLine("i1", 10, 20.0, 5));
             f.pricing.applyTax = true;
             f.refreshCostTaxRate();
             f.pricing.applyTax = false;
             f.refreshCostTaxRate();
         },
         [](const Json& m) {
             EXPECT_TRUE(m["tax_rate"].is_null());
             EXPECT_TRUE(m["tax_amount"].is_null());
             EXPECT_TRUE(m["manual_cost_tax_rate"].is_null());
             EXPECT_FALSE(m["used_items"][0].contains("tax_rate"));
             EXPECT_DOUBLE_EQ(m["price"].get<double>(), 110.0);
         }},
        {"a line without a rate takes the default only with tax on",
         [](QuickJobForm& f) {
             f.addStockLine(stockLine("i1", 10, std::nullopt, 5));
             f.pricing.applyTax = true;
         },
         [](const Json& m) { EXPECT_EQ(m["used_items"][0]["tax_rate"], Json(5.0)); }},
        {"the full form's fields come from the memory; typed values win",
         [](QuickJobForm& f) {
             f.titleText = QStringLiteral("Typed");
             f.memory.absorb(Json{{"title", "Remembered"},
                                  {"unit", "2B"},
                                  {"notes", "Ring twice"},
                                  {"scheduled_date", "2026-03-01T09:00:00Z"}});
         },
         [](const Json& m) {
             EXPECT_EQ(text(m, "title"), "Typed");
             EXPECT_EQ(text(m, "unit"), "2B");
             EXPECT_EQ(text(m, "notes"), "Ring twice");
             EXPECT_EQ(text(m, "scheduled_date"), "2026-03-01T09:00:00Z");
             EXPECT_EQ(text(m, "status"), "PENDING");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QuickJobForm f = QuickJobForm::init(ClientRef{"c1", "Ann"}, AssetPreset{"v1", "Golf", true});
        f.pricing.taxMode = QStringLiteral("exclusive");
        f.pricing.userTaxRates = {0, 5, 10, 20};
        f.titleKeys = {QStringLiteral("quick_title_lockout")};
        f.titleText = QStringLiteral("Door lock");
        f.pricing.manualCostText = QStringLiteral("100");
        c.setup(f);
        c.check(f.toJobMap());
    }
}

// Nothing is stored until a client, a vehicle or property and a title are there; what is
// missing is marked. With both asset modules off and none chosen, no asset field is offered.
TEST_F(QuickJobSheetTest, RequiredFieldsAreMarkedAndNothingIsStored) {
    QuickJobSheetState* s = open();
    QuickJobSheet* sheet = shown();
    ASSERT_TRUE(sheet);
    EXPECT_FALSE(sheet->vehicleField()->isVisible());
    s->controller().submit();
    settle();
    EXPECT_TRUE(s->clientMissing());
    EXPECT_TRUE(s->assetMissing());
    EXPECT_EQ(sheet->titleField()->field()->errorMessage().value_or(""), translate("jobs.title"));
    EXPECT_TRUE(sheet->clientField()->findChildren<AppText*>().last()->isVisible());

    s->pickClient(ClientRef{"c1", "Ann Smith"});
    s->setTitle(QStringLiteral("Door lock"));
    settle();
    EXPECT_FALSE(s->clientMissing());
    EXPECT_TRUE(sheet->vehicleField()->isVisible());
    EXPECT_FALSE(sheet->titleField()->field()->hasError());
    s->controller().submit();
    settle();
    EXPECT_TRUE(s->assetMissing());
    EXPECT_EQ(jobCount(), 0);

    vehiclesOn = propertiesOn = false;
    QuickJobSheetState* bare = open(ClientRef{"c1", "Ann Smith"});
    QuickJobSheet* bareSheet = shown();
    EXPECT_FALSE(bareSheet->vehicleField()->isVisible());
    EXPECT_FALSE(bareSheet->propertyField()->isVisible());
    bare->setTitle(QStringLiteral("Door lock"));
    EXPECT_FALSE(bare->validate());
    EXPECT_EQ(savedCalls, 0);
}

// Each picker is a page above the sheet; a pick, however deep the picker went, brings the
// sheet back. Another client clears the vehicle and property, the same one keeps them; a
// vehicle of another client switches the client.
TEST_F(QuickJobSheetTest, PickersComeBackToTheSheetWithTheRightLinks) {
    QuickJobSheetState* s = open();
    const QStringList under = test::titlesGoingBack(*flow);
    const auto pickThrough = [&](JobPick kind, const std::function<void()>& pick, int deeper = 0) {
        s->openPicker(kind);
        EXPECT_EQ(flow->current().title, QStringLiteral("pick:") + QString::number(int(kind)));
        for (int i = 0; i < deeper; ++i) flow->push(flow->current());
        pick();
        EXPECT_EQ(flow->current().title, translate("jobs.new_job"));
        EXPECT_EQ(test::titlesGoingBack(*flow), under);
    };
    // A vehicle can be picked only once a client is.
    s->openPicker(JobPick::vehicle);
    EXPECT_EQ(flow->current().title, translate("jobs.new_job"));

    pickThrough(JobPick::client, [&] { picks.client(ClientRef{"c1", "Ann"}); });
    pickThrough(
        JobPick::vehicle,
        [&] {
            picks.asset(RecordRef{"v1", "Golf", "c1", "Ann"});
        },
        2);
    EXPECT_EQ(s->form().vehicle->id, "v1");
    pickThrough(JobPick::client, [&] { picks.client(ClientRef{"c1", "Ann"}); });
    EXPECT_TRUE(s->form().vehicle.has_value());
    pickThrough(JobPick::property, [&] { picks.asset(RecordRef{"p1", "Shop - Main St 1", "c1", "Ann"}); });
    EXPECT_FALSE(s->form().vehicle.has_value());
    EXPECT_EQ(s->form().property->label, "Shop - Main St 1");
    pickThrough(JobPick::client, [&] { picks.client(ClientRef{"c2", "Ben"}); });
    EXPECT_FALSE(s->form().property.has_value());

    s->validate();  // marks the asset as missing
    pickThrough(JobPick::vehicle, [&] { picks.asset(RecordRef{"v9", "Polo", "c3", "Cleo"}); });
    EXPECT_EQ(s->form().client->id, "c3");
    EXPECT_EQ(s->form().client->name, "Cleo");
    EXPECT_FALSE(s->assetMissing());
    EXPECT_FALSE(s->clientMissing());

    pickThrough(JobPick::stock, [&] { picks.stock(stockLine("i1", 10, std::nullopt, 2)); });
    ASSERT_EQ(s->form().pricing.usedItems.size(), 1u);
    EXPECT_EQ(s->form().pricing.usedItems[0]["max_qty"], Json(2));
}

// A line steps between 1 and what is free; only its remove button takes it out. The totals block
// shows once there is a line or a charge; a rate chip per line only with tax on.
TEST_F(QuickJobSheetTest, StockLinesStepWithinWhatIsFree) {
    QuickJobSheetState* s = filled();
    s->setManualCost(QString());
    QuickJobSheet* sheet = shown();
    EXPECT_FALSE(sheet->totalsBlock()->isVisible());
    s->addStock(stockLine("i1", 10, std::nullopt, 2));
    settle();
    EXPECT_TRUE(sheet->totalsBlock()->isVisible());
    const auto tap = [&](const char* name) {
        auto* b = sheet->stockRows()->findChild<QWidget*>(QString::fromLatin1(name));
        ASSERT_TRUE(b) << name;
        test::mouseClick(b);
        settle();
    };
    const auto quantity = [&] { return s->form().pricing.usedItems[0]["quantity"].get<qint64>(); };
    tap("quickJobLineMinus");
    EXPECT_EQ(quantity(), 1);
    tap("quickJobLinePlus");
    tap("quickJobLinePlus");
    EXPECT_EQ(quantity(), 2);
    EXPECT_EQ(sheet->findChild<QuickJobPaymentMethod*>()->totalText()->text(),
              SettingsService::instance().invoiceSettings().formatMoney(20));
    EXPECT_TRUE(sheet->stockRows()->findChildren<SelectionChip*>().isEmpty());
    s->form().pricing.userTaxRates = {7, 19};
    s->setApplyTax(true);
    settle();
    EXPECT_EQ(sheet->stockRows()->findChildren<SelectionChip*>().size(), 2);
    EXPECT_EQ(sheet->findChild<QWidget*>("quickJobCostRates")->findChildren<SelectionChip*>().size(), 2);
    tap("quickJobLineRemove");
    EXPECT_TRUE(s->form().pricing.usedItems.empty());
}

// Two quick presses store one PENDING job; a press after the save hands on the same job.
TEST_F(QuickJobSheetTest, TwoQuickPressesGiveOneJob) {
    QuickJobSheetState* s = filled();
    shown();
    s->controller().submit();
    s->controller().submit();
    ASSERT_TRUE(test::waitUntil([&] { return savedCalls > 0; }));
    settle();
    EXPECT_EQ(savedCalls, 1);
    EXPECT_EQ(jobCount(), 1);
    const QString id = text(*saved, "id");
    const SqlResult row = jobRow(id);
    EXPECT_EQ(row.value(0, u"status").toText(), "PENDING");
    EXPECT_EQ(row.value(0, u"title").toText(), "Door lock");
    EXPECT_EQ(row.value(0, u"vehicle_id").toText(), "v1");
    EXPECT_EQ(row.value(0, u"client_name").toText(), "Ann Smith");
    EXPECT_DOUBLE_EQ(row.value(0, u"price").toReal(), 80.0);

    s->controller().submit();
    ASSERT_TRUE(test::waitUntil([&] { return savedCalls == 2; }));
    EXPECT_EQ(text(*saved, "id"), id);
    EXPECT_EQ(jobCount(), 1);
}

// Photos and a PDF the full form left in the memory are stored with the new job under one stamp,
// the copy number from the second photo on.
TEST_F(QuickJobSheetTest, FilesLeftByTheFullFormAreStoredWithTheJob) {
    Clock::setNowForTesting(Instant::fromMillisSinceEpoch(kStamp));
    QuickJobSheetState* s = filled();
    s->form().memory.absorb(Json{{"new_images_bytes", QuickFormMemory::bytesListValue({kJpeg, kJpeg + "2"})},
                                 {"new_pdf_bytes", QuickFormMemory::bytesListValue({kPdf})}});
    EXPECT_TRUE(hasQuickAttachments(s->form().memory));
    const std::optional<Json> job = await(s->create());
    Clock::setNowForTesting(std::nullopt);
    ASSERT_TRUE(job.has_value());
    const QString t = QString::number(kStamp);
    const QStringList names = {"job_img_" + t + "_0__Door lock.jpg", "job_img_" + t + "_1__Door lock-1.jpg",
                               "job_pdf_" + t + "_0__Door lock.pdf"};
    for (const QString& name : names) EXPECT_TRUE(objectExists("job-files", userId + "/" + name)) << name.toStdString();
    // The job lists the photos' addresses in order (spaces encoded).
    const QString images = jobRow(text(*job, "id")).value(0, u"images").toText().replace("%20", " ");
    EXPECT_TRUE(images.contains(names[0]) && images.contains(names[1])) << images.toStdString();
    EXPECT_LT(images.indexOf(names[0]), images.indexOf(names[1]));
    EXPECT_FALSE(hasQuickAttachments(QuickFormMemory()));
}

// "All fields": the full form opens with what the sheet holds and, left without saving, hands
// its changes back; a link taken off in the sheet does not come back from an earlier trip.
TEST_F(QuickJobSheetTest, TheFullFormRoundTripThroughTheMemory) {
    QuickJobSheetState* s = filled();
    s->addStock(stockLine("i1", 10, 20.0, 3));
    // The second unit through the sheet's own stock row.
    QuickJobSheet* sheet = shown();
    ASSERT_TRUE(sheet);
    auto* stock = sheet->findChild<QuickJobStockList*>();
    ASSERT_TRUE(stock);
    ASSERT_EQ(stock->rows().size(), 1);
    test::mouseClick(stock->rows()[0]->plusButton());
    s->choosePaymentMethod(QStringLiteral("TRANSFER"));
    s->setApplyTax(true);
    s->setDescription(QStringLiteral("Back door"));
    QuickJobForm& f = s->form();
    f.saveToMemory();

    AddJobScreenState* full = JobFormTest::open(std::nullopt, &f.memory);
    EXPECT_EQ(full->titleField()->text(), "Door lock");
    EXPECT_EQ(full->descriptionField()->text(), "Back door");
    EXPECT_EQ(full->links().clientId.value_or(""), "c1");
    EXPECT_EQ(full->links().vehicleId.value_or(""), "v1");
    EXPECT_EQ(full->manualCostField()->text(), "80");
    EXPECT_TRUE(full->pricing().applyTax);
    EXPECT_EQ(full->pricing().paymentMethod, "TRANSFER");
    ASSERT_EQ(full->pricing().usedItems.size(), 1u);
    EXPECT_EQ(full->pricing().usedItems[0]["quantity"], Json(2));
    EXPECT_EQ(full->pricing().usedItems[0]["max_qty"], Json(3));
    full->titleField()->setText(QStringLiteral("Door lock and key"));
    full->notesField()->setText(QStringLiteral("Ring twice"));
    full->captureMemory();

    f.loadFromMemory();
    EXPECT_EQ(f.titleText, "Door lock and key");
    EXPECT_EQ(f.pricing.paymentMethod, "TRANSFER");
    EXPECT_TRUE(f.pricing.applyTax);
    ASSERT_EQ(f.pricing.usedItems.size(), 1u);
    EXPECT_EQ(f.pricing.usedItems[0]["quantity"], Json(2));

    // The vehicle is swapped for a property in the sheet: the job links only the property.
    s->pickAsset(JobPick::property, RecordRef{"p1", "Shop", "c1", "Ann Smith"});
    f.saveToMemory();
    f.loadFromMemory();
    EXPECT_FALSE(f.vehicle.has_value());
    const std::optional<Json> job = await(s->create());
    ASSERT_TRUE(job.has_value());
    const SqlResult row = jobRow(text(*job, "id"));
    EXPECT_TRUE(row.value(0, u"vehicle_id").isNull());
    EXPECT_EQ(row.value(0, u"property_id").toText(), "p1");
    EXPECT_EQ(row.value(0, u"notes").toText(), "Ring twice");
    EXPECT_EQ(row.value(0, u"title").toText(), "Door lock and key");
}

// A job the database refuses is logged under the sheet's create error and told as a general
// error; the sheet keeps what was typed and the next tap stores the job once.
TEST_F(QuickJobSheetTest, ARefusedJobIsToldAndTheSheetStaysFilled) {
    QuickJobSheetState* s = filled();
    shown();
    exec("CREATE TRIGGER refuse_jobs BEFORE INSERT ON jobs BEGIN SELECT RAISE(ABORT, 'refused'); END");
    synctest::LogCapture log;
    s->controller().submit();
    ASSERT_TRUE(test::waitUntil([&] { return log.count("create error") > 0; }));
    const QStringList lines = log.matching("create error");
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.first().startsWith("Quick job create error: ")) << lines.first().toStdString();
    settle();
    EXPECT_EQ(toast().value_or(QString()), translate("common.error"));
    EXPECT_FALSE(s->controller().saving());
    EXPECT_EQ(savedCalls, 0);
    EXPECT_EQ(jobCount(), 0);
    EXPECT_EQ(s->form().titleText, "Door lock");

    dismissToasts();
    exec("DROP TRIGGER refuse_jobs");
    s->controller().submit();
    ASSERT_TRUE(test::waitUntil([&] { return savedCalls == 1; }));
    EXPECT_EQ(jobCount(), 1);
    EXPECT_EQ(toast(), std::nullopt);
}

// With a card reader ready the payment choice is hidden (the job keeps CASH); the answer is
// asked again when the user's card-reader connections change.
TEST_F(QuickJobSheetTest, ACardReaderHidesThePaymentChoice) {
    QuickJobSheetState* s = filled();
    QuickJobSheet* sheet = shown();
    EXPECT_TRUE(sheet->findChild<QuickJobPaymentMethod*>()->picker()->isVisible());
    cardOk = true;
    const int before = cardChecks;
    exec("INSERT INTO payment_connections (id, user_id, provider) VALUES ('pc1', ?, 'sumup')", {userId});
    ASSERT_TRUE(test::waitUntil([&] { return s->cardReady(); }));
    settle();
    EXPECT_GT(cardChecks, before);
    EXPECT_FALSE(sheet->findChild<QuickJobPaymentMethod*>()->picker()->isVisible());
    const std::optional<Json> job = await(s->create());
    ASSERT_TRUE(job.has_value());
    EXPECT_EQ(jobRow(text(*job, "id")).value(0, u"payment_method").toText(), "CASH");
}

}  // namespace
}  // namespace qw::jobtest
