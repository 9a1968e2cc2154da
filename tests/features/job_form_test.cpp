// The job form offscreen over the real jobs table and the in-process stand-in: a new job
// picked, priced and saved with its history; the save's refusals; the lock of a paid,
// started or closed job with its banner, unlock and status choice; the one-link rule of
// vehicle and property; the form memory written once.
#include "core/log.h"
#include "features/jobs/job_status_tile.h"
#include "features/records/job_status.h"
#include "job_form_fixture.h"
#include "settings/settings_service.h"
#include "ui/display/display_kit.h"
#include "ui/style/palette.h"

#include <QGraphicsOpacityEffect>
#include <QScrollArea>
#include <QScrollBar>

namespace qw::jobtest {
namespace {

// The form's tile of a linked record, found as the window shows it.
TappableSurface* linkRowOf(const AddJobScreenState* form, JobPick kind) {
    const char* name = kind == JobPick::client    ? "jobClientRow"
                       : kind == JobPick::vehicle ? "jobVehicleRow"
                                                  : "jobPropertyRow";
    return form->findChild<TappableSurface*>(QString::fromLatin1(name));
}

// A new form starts open and empty, takes a client and a vehicle from their pages and saves
// the job with its figures, a "created" entry and the new job's map.
TEST_F(JobFormTest, ANewJobIsPickedPricedAndSaved) {
    AddJobScreenState* form = readyNewForm();
    EXPECT_FALSE(form->isLocked());
    EXPECT_FALSE(form->lockBanner()->isVisibleTo(form));
    EXPECT_FALSE(form->statusSection()->isVisibleTo(form));
    EXPECT_EQ(form->status(), "PENDING");
    EXPECT_EQ(picksAsked, (QStringList{"0:-", "1:c1"}));
    form->setApplyTax(true);
    form->setManualCostTaxRate(20);
    settle();
    // The default tax mode holds the tax inside the amount: 80 with 13.33 of tax.
    ASSERT_EQ(form->pricing().taxMode, "inclusive");
    EXPECT_DOUBLE_EQ(form->pricing().shownPrice(), 80);
    EXPECT_DOUBLE_EQ(form->pricing().shownTaxAmount(), 13.33);
    EXPECT_TRUE(form->taxAmountText()->isVisibleTo(form));

    run(form->save());
    ASSERT_EQ(closes, 1);
    ASSERT_TRUE(closedWith);
    const QString id = closedWith->value("id").toString();
    EXPECT_EQ(closedWith->value("client_name"), "Ann Smith");
    EXPECT_EQ(closedWith->value("status"), "PENDING");
    const SqlResult row = jobRow(id);
    ASSERT_EQ(row.rowCount(), 1);
    EXPECT_EQ(row.value(0, u"title").toText(), "Spare key");
    EXPECT_DOUBLE_EQ(row.value(0, u"price").toReal(), 80);
    EXPECT_DOUBLE_EQ(row.value(0, u"tax_amount").toReal(), 13.33);
    EXPECT_DOUBLE_EQ(row.value(0, u"tax_rate").toReal(), 20);
    EXPECT_EQ(row.value(0, u"vehicle_info").toText(), "Golf (B-AB 123)");
    EXPECT_EQ(row.value(0, u"payment_method").toText(), "CASH");
    EXPECT_TRUE(row.value(0, u"completed_date").isNull());
    const SqlResult h = history(id);
    ASSERT_EQ(h.rowCount(), 1);
    EXPECT_EQ(h.value(0, u"type").toText(), "created");
}

// Each row breaks one thing on a ready form; the save refuses with its message and writes nothing.
TEST_F(JobFormTest, TheSaveRefusesWhatCannotBeAJob) {
    struct Case {
        const char* name;
        std::function<void(AddJobScreenState*)> spoil;
        QString message;  // empty: the title field shows its error instead
    };
    const Case cases[] = {
        {"no client", [](AddJobScreenState* f) { f->clearClient(); }, translate("jobs.client_required")},
        {"no vehicle or property", [](AddJobScreenState* f) { f->clearVehicle(); }, translate("jobs.asset_required")},
        {"price of zero", [](AddJobScreenState* f) { f->manualCostField()->setText(QString()); },
         translate("jobs.price_cannot_be_zero")},
        {"blank title", [](AddJobScreenState* f) { f->titleField()->setText(QStringLiteral("   ")); }, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dismissToasts();
        AddJobScreenState* form = readyNewForm();
        c.spoil(form);
        settle();
        run(form->save());
        EXPECT_EQ(closes, 0);
        EXPECT_FALSE(form->busy());
        if (c.message.isEmpty()) {
            EXPECT_TRUE(form->titleField()->hasError());
        } else {
            EXPECT_EQ(toast(), c.message);
        }
        EXPECT_EQ(query("SELECT COUNT(*) FROM jobs").at(0, 0).toInteger(), 0);
        delete form;
        settle();
    }
}

// A job without a payment method is refused with the choice's error, and the form brings the
// payment section to 30 % of the visible height so its choices show under the heading.
TEST_F(JobFormTest, AMissingPaymentMethodScrollsItsSectionIntoView) {
    // The section heads the right column, so only a low window tells the two alignments apart.
    window->layout()->setSizeConstraint(QLayout::SetNoConstraint);
    window->resize(1200, 80);
    AddJobScreenState* form = readyNewForm();
    form->choosePaymentMethod(QString());
    QWidget* section = form->paymentSection();
    QScrollArea* scroll = nullptr;
    for (QWidget* w = section; w && !scroll; w = w->parentWidget()) scroll = qobject_cast<QScrollArea*>(w);
    ASSERT_NE(scroll, nullptr);
    QScrollBar* bar = scroll->verticalScrollBar();
    bar->setValue(0);
    run(form->save());
    EXPECT_EQ(closes, 0);
    EXPECT_TRUE(form->paymentError()->isVisibleTo(form));
    EXPECT_EQ(form->paymentError()->text(), translate("jobs.payment_method_required"));
    EXPECT_EQ(form->paymentError()->style().color, Palette::danger());
    // The error line leads with the error icon, in the same red.
    auto* icon = form->paymentError()->parentWidget()->findChild<IconView*>();
    ASSERT_TRUE(icon);
    EXPECT_TRUE(icon->isVisibleTo(form));
    EXPECT_EQ(icon->icon(), "error_outline");
    EXPECT_EQ(icon->color()(), Palette::danger());
    const int top = section->mapTo(scroll->widget(), QPoint(0, 0)).y();
    const int expected = top - int(scroll->viewport()->height() * 0.3);
    ASSERT_GT(expected, 0);
    ASSERT_NE(expected, top - int(scroll->viewport()->height() * 0.15));
    ASSERT_LT(expected, bar->maximum());
    EXPECT_EQ(bar->value(), expected);
}

// A new job whose picked stock passes what other pending jobs leave is refused with the limit.
TEST_F(JobFormTest, PickedStockBeyondWhatOthersHoldIsRefused) {
    item("s1", 5);
    job("other", Json{{"used_items", usedItems({{"s1", 2}})}});
    AddJobScreenState* form = readyNewForm();
    answers[JobPick::stock] =
        mapOf({{"id", "s1"}, {"name", "Cylinder"}, {"costPrice", 4.0}, {"sellingPrice", 10.0}, {"currentQty", 5}});
    for (int i = 0; i < 4; ++i) run(form->addStockItem());  // the first adds a line, the others a unit each
    ASSERT_EQ(form->pricing().usedItems.size(), 1u);
    EXPECT_EQ(form->pricing().usedItems[0]["quantity"].get<int>(), 4);
    run(form->save());
    EXPECT_EQ(closes, 0);
    EXPECT_EQ(toast(), translateArgs(QStringLiteral("jobs.stock_warning"), {"Cylinder", "3"}));
    EXPECT_EQ(query("SELECT COUNT(*) FROM jobs").at(0, 0).toInteger(), 1);
}

// Each kind of stored job opens with its lock, banner and usable status options.
TEST_F(JobFormTest, EditedJobsOpenWithTheirLock) {
    struct Case {
        const char* name;
        const char* status;
        bool paid;
        bool locked;
        QString banner;  // empty: none
        bool unlockLink;
        QStringList usable;
    };
    const Case cases[] = {
        {"pending", "PENDING", false, false, QString(), false, {"PENDING", "ACTIVE"}},
        {"active", "ACTIVE", false, true, translate("jobs.cannot_edit_active"), false, {"PENDING", "ACTIVE", "DONE"}},
        {"done", "DONE", false, true, translate("jobs.cannot_edit_completed"), false, {"PENDING", "ACTIVE", "DONE"}},
        {"pending and paid", "PENDING", true, true, translate("payments.locked_edit"), true, {"PENDING", "ACTIVE"}},
        // Leaving DONE with a payment asks for the unlock first, so those options stay usable.
        {"done and paid", "DONE", true, true, translate("payments.locked_edit"), false, {"PENDING", "ACTIVE", "DONE"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = QStringLiteral("j") + QString::number(++n);
        job(id, Json{{"status", c.status}, {"client_id", "c1"}, {"client_name", "Ann"}, {"price", 50.0}});
        if (c.paid) payment(id + "p", id, "pending", 10);
        AddJobScreenState* form = open(id);
        EXPECT_TRUE(form->statusSection()->isVisibleTo(form));
        EXPECT_EQ(form->isLocked(), c.locked);
        EXPECT_EQ(form->titleField()->options().enabled, !c.locked);
        // The notes stay open under a payment lock only.
        EXPECT_EQ(form->notesField()->options().enabled, !c.locked || c.paid);
        EXPECT_EQ(form->lockBanner()->isVisibleTo(form), !c.banner.isEmpty());
        if (!c.banner.isEmpty()) {
            EXPECT_EQ(form->lockTitle()->text(), c.banner);
        }
        EXPECT_EQ(form->unlockLink()->isVisibleTo(form), c.unlockLink);
        QStringList usable;
        for (const QString s : {"PENDING", "ACTIVE", "DONE"})
            if (form->statusOptionEnabled(s)) usable << s;
        EXPECT_EQ(usable, c.usable);
        delete form;
        settle();
    }
}

// A pending job with a pending payment: the banner's unlock asks, clears the payment and
// opens the form at once; a declined unlock keeps it locked.
TEST_F(JobFormTest, ThePaymentLockIsLiftedFromTheBanner) {
    job("j", Json{{"client_id", "c1"}, {"client_name", "Ann"}, {"price", 50.0}});
    payment("p", "j", "pending", 10);
    AddJobScreenState* form = open(QStringLiteral("j"));
    ASSERT_TRUE(form->isLocked());
    EXPECT_TRUE(form->paymentLock());

    unlockAnswer = false;
    run(form->unlockFromBanner());
    EXPECT_EQ(unlockQuestions, 1);
    EXPECT_TRUE(form->isLocked());

    unlockAnswer = true;
    run(form->unlockFromBanner());
    EXPECT_EQ(unlockQuestions, 2);
    EXPECT_FALSE(form->paymentLock());
    EXPECT_FALSE(form->isLocked());
    EXPECT_FALSE(form->lockBanner()->isVisibleTo(form));
    run(form->chooseStatus(QStringLiteral("ACTIVE")));
    EXPECT_EQ(form->status(), "ACTIVE");
}

// The chosen status tile takes its colour (2 px border, heavier label, coloured icon) and the
// others stay neutral; a new choice eases across over 200 ms. A locked form's date and time
// tiles fade only their ground: nothing above their text is made translucent and the value is
// drawn in the muted colour, while an open form shows it plainly.
TEST_F(JobFormTest, TheChosenStatusTileStandsOutAndALockedScheduleStaysReadable) {
    job("j", Json{{"status", "ACTIVE"}, {"client_id", "c1"}, {"client_name", "Ann"}, {"price", 50.0}});
    AddJobScreenState* form = open(QStringLiteral("j"));
    ASSERT_TRUE(form->isLocked());
    const auto tile = [form](const char* status) {
        return form->findChild<JobStatusTile*>(QStringLiteral("jobStatus_") + QLatin1String(status));
    };
    for (const char* status : {"PENDING", "ACTIVE", "DONE"}) ASSERT_TRUE(tile(status)) << status;
    const auto expectLook = [&](const char* status, bool chosen) {
        SCOPED_TRACE(status);
        JobStatusTile* t = tile(status);
        EXPECT_EQ(t->selected(), chosen);
        EXPECT_DOUBLE_EQ(t->borderWidth(), chosen ? 2.0 : 1.0);
        EXPECT_EQ(t->label()->style().weight, chosen ? 600 : 500);
        const QColor own = jobStatusColor(QString::fromLatin1(status));
        EXPECT_EQ(t->iconColor(), chosen ? own : Palette::textSecondary());
        EXPECT_EQ(t->borderColor(), chosen ? own : Palette::border());
    };
    expectLook("PENDING", false);
    expectLook("ACTIVE", true);
    expectLook("DONE", false);

    const auto opaqueUpToForm = [form](QWidget* w) {
        for (; w && w != form; w = w->parentWidget())
            if (qobject_cast<QGraphicsOpacityEffect*>(w->graphicsEffect())) return false;
        return true;
    };
    for (const char* name : {"jobDateRow", "jobTimeRow"}) {
        SCOPED_TRACE(name);
        auto* row = form->findChild<TappableSurface*>(QLatin1String(name));
        ASSERT_TRUE(row);
        EXPECT_FALSE(row->isEnabledSurface());
        EXPECT_TRUE(opaqueUpToForm(row));
        const QList<AppText*> texts = row->findChildren<AppText*>();
        ASSERT_EQ(texts.size(), 2);
        EXPECT_EQ(texts[1]->style().color, Palette::textMuted());
    }

    Motion::setReducedSource([] { return false; });
    await(form->chooseStatus(QStringLiteral("DONE")));
    clock->advance(100);
    EXPECT_GT(tile("DONE")->selection(), 0.0);
    EXPECT_LT(tile("DONE")->selection(), 1.0);
    EXPECT_GT(tile("ACTIVE")->selection(), 0.0);
    clock->advance(150);
    expectLook("ACTIVE", false);
    expectLook("DONE", true);
    delete form;
    settle();

    job("open", Json{{"client_id", "c1"}, {"client_name", "Ann"}, {"price", 50.0}});
    form = open(QStringLiteral("open"));
    ASSERT_FALSE(form->isLocked());
    auto* row = form->findChild<TappableSurface*>(QStringLiteral("jobDateRow"));
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->isEnabledSurface());
    EXPECT_EQ(row->findChildren<AppText*>()[1]->style().color, AppTextStyles::bodyLarge().color);
}

// A locked ACTIVE job can still be closed from the form: the save moves it to DONE through
// the repository's status change and lists no field in the history.
TEST_F(JobFormTest, ALockedActiveJobCanStillBeDone) {
    job("j", Json{{"status", "ACTIVE"},
                  {"client_id", "c1"},
                  {"client_name", "Ann"},
                  {"vehicle_id", "v1"},
                  {"vehicle_info", "Golf"},
                  {"price", 50.0},
                  {"manual_cost", 50.0},
                  {"payment_method", "CASH"}});
    AddJobScreenState* form = open(QStringLiteral("j"));
    ASSERT_TRUE(form->isLocked());
    run(form->chooseStatus(QStringLiteral("DONE")));
    EXPECT_EQ(form->status(), "DONE");
    run(form->save());
    ASSERT_EQ(closes, 1);
    EXPECT_FALSE(closedWith.has_value());
    EXPECT_EQ(jobRow("j").value(0, u"status").toText(), "DONE");
    QStringList types;
    const SqlResult h = history("j");
    for (int i = 0; i < h.rowCount(); ++i) types << h.value(i, u"type").toText();
    EXPECT_FALSE(types.contains("updated")) << h.value(types.indexOf("updated"), u"note").toText().toStdString();
}

// An edit of a pending job writes what changed into one "updated" entry, keeps its stored
// price while the pricing is untouched and sends no completed date.
TEST_F(JobFormTest, AnEditNotesWhatChanged) {
    job("j", Json{{"client_id", "c1"},
                  {"client_name", "Ann"},
                  {"property_id", "p1"},
                  {"property_info", "Main St 1"},
                  {"price", 77.0},
                  {"manual_cost", 70.0},
                  {"payment_method", "CARD"}});
    AddJobScreenState* form = open(QStringLiteral("j"));
    ASSERT_FALSE(form->isLocked());
    EXPECT_DOUBLE_EQ(form->pricing().shownPrice(), 77);
    form->titleField()->setText(QStringLiteral("Lock change"));
    settle();
    run(form->save());
    ASSERT_EQ(closes, 1);
    const SqlResult row = jobRow("j");
    EXPECT_EQ(row.value(0, u"title").toText(), "Lock change");
    EXPECT_DOUBLE_EQ(row.value(0, u"price").toReal(), 77);
    const SqlResult h = history("j");
    ASSERT_EQ(h.rowCount(), 1);
    EXPECT_EQ(h.value(0, u"type").toText(), "updated");
    const Json note = Json::parse(h.value(0, u"note").toText().toStdString());
    EXPECT_EQ(note["namedArgs"]["fields"], "jobs.field_title");
}

// An edited job linked to a property reads that property's unit names: the unit field shows and
// a unit the property does not have is refused. A property that is gone leaves no units, so
// the field hides and the save goes through.
TEST_F(JobFormTest, AnEditedJobsPropertyUnitsAreReadForTheUnitField) {
    exec("INSERT INTO properties (id, user_id, name, address, units, updated_at) "
         "VALUES ('p1', ?, 'Harbour', '1 Quay', '[\"A1\",\"A2\"]', 's0')",
         {userId});
    const struct {
        const char* name;
        const char* propertyId;
        bool unitShown;
        QString toast;
    } cases[] = {
        {"a property with units", "p1", true, translate("jobs.invalid_unit")},
        {"a property that is gone", "p-gone", false, translate("jobs.update_success")},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dismissToasts();
        closes = 0;
        const QString id = QStringLiteral("ju%1").arg(++n);
        job(id, Json{{"client_id", "c1"},
                     {"client_name", "Ann"},
                     {"property_id", c.propertyId},
                     {"property_info", "Harbour"},
                     {"unit", "A1"},
                     {"price", 50.0},
                     {"manual_cost", 50.0}});
        AddJobScreenState* form = open(id);
        EXPECT_EQ(form->links().propertyUnits, c.unitShown ? QStringList({"A1", "A2"}) : QStringList());
        EXPECT_EQ(form->unitField()->isVisibleTo(form), c.unitShown);
        EXPECT_EQ(form->unitField()->field()->text(), "A1");
        form->unitField()->field()->setText(QStringLiteral("B9"));
        run(form->save());
        EXPECT_EQ(closes, c.unitShown ? 0 : 1);
        EXPECT_EQ(toast().value_or(""), c.toast);
        delete form;
        settle();
    }
}

// An unreadable invoice does not stop the form's load; the form logs it under its own tag,
// while other readers of the job's capabilities keep theirs.
TEST_F(JobFormTest, AnUnreadableInvoiceIsLoggedUnderTheReadersTag) {
    job(QStringLiteral("j"), Json{{"client_id", "c1"}, {"client_name", "Ann"}, {"price", 50.0}});
    exec("DROP TABLE invoices");
    QStringList lines;
    log::setSink([&lines](const QString& l) { lines << l; });
    AddJobScreenState* form = open(QStringLiteral("j"));
    const QStringList fromForm = lines;
    lines.clear();
    await(JobCaps::forJob(*await(repo->getJob(QStringLiteral("j"))), repo.get()));
    log::setSink({});
    const struct {
        const char* name;
        QStringList logged;
        QString tag;
    } cases[] = {
        {"the job form", fromForm, QStringLiteral("[AddJob] ")},
        {"the capabilities read", lines, QStringLiteral("[JobCaps] ")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList invoiceLines = c.logged.filter(QStringLiteral("fatura okunamadı: "));
        ASSERT_EQ(invoiceLines.size(), 1) << c.logged.join('\n').toStdString();
        EXPECT_TRUE(invoiceLines[0].startsWith(c.tag + QStringLiteral("fatura okunamadı: ")))
            << invoiceLines[0].toStdString();
    }
    EXPECT_TRUE(form->loaded());
    EXPECT_FALSE(toast().has_value());
}

// The manual cost's tax rate is taken from the memory only as the floating-point number the
// form writes; a whole-number entry is passed over and the form keeps the rate it starts with.
TEST_F(JobFormTest, TheMemorysManualCostRateIsTakenOnlyAsAFloatingPointNumber) {
    const auto rateFrom = [this](Json memoryRate) {
        QuickFormMemory memory;
        Json fields{{"title", "Door"}, {"tax_deductible", true}};
        if (!memoryRate.is_null()) fields["manual_cost_tax_rate"] = memoryRate;
        memory.absorb(fields);
        AddJobScreenState* form = open(std::nullopt, &memory);
        const std::optional<double> rate = form->pricing().manualCostTaxRate;
        delete form;
        settle();
        return rate;
    };
    const std::optional<double> starting = rateFrom(Json());
    ASSERT_NE(starting, 20.0);
    ASSERT_NE(starting, 7.5);
    const struct {
        const char* name;
        Json rate;
        std::optional<double> taken;
    } cases[] = {
        {"a floating-point rate", Json(7.5), 7.5},
        {"a whole rate written as a floating-point number", Json(20.0), 20.0},
        {"a whole-number entry", Json(20), starting},
    };
    for (const auto& c : cases) EXPECT_EQ(rateFrom(c.rate), c.taken) << c.name;
}

// Picking a client, then a vehicle, then a property keeps one asset; another client drops it.
TEST_F(JobFormTest, OneVehicleOrOnePropertyPerJob) {
    AddJobScreenState* form = open();
    EXPECT_FALSE(linkRowOf(form, JobPick::vehicle)->isEnabledSurface());
    run(form->selectVehicle());
    EXPECT_EQ(toast(), translate("jobs.client_required"));
    EXPECT_TRUE(picksAsked.isEmpty());

    answers[JobPick::client] = mapOf({{"id", "c1"}, {"name", "Ann"}});
    answers[JobPick::vehicle] = mapOf({{"id", "v1"}, {"info", "Golf"}});
    answers[JobPick::property] = mapOf({{"id", "p1"}, {"info", "Main St 1"}, {"units", QStringList{"A1", "A2"}}});
    run(form->selectClient());
    run(form->selectVehicle());
    EXPECT_EQ(form->links().vehicleId, "v1");
    EXPECT_FALSE(linkRowOf(form, JobPick::property)->isEnabledSurface());
    run(form->selectProperty());
    EXPECT_FALSE(form->links().vehicleId);
    EXPECT_EQ(form->links().propertyId, "p1");
    EXPECT_TRUE(form->unitField()->isVisibleTo(form));
    answers[JobPick::client] = mapOf({{"id", "c2"}, {"name", "Bob"}});
    run(form->selectClient());
    EXPECT_FALSE(form->links().propertyId);
    EXPECT_FALSE(form->unitField()->isVisibleTo(form));
    EXPECT_EQ(form->links().clientName, "Bob");
}

// A new form gives its input back to the memory it was given once, though both the pop and
// the teardown ask; the next form starts from it.
TEST_F(JobFormTest, TheMemoryOfANewJobIsWrittenOnce) {
    QuickFormMemory memory;
    AddJobScreenState* form = readyNewForm();
    delete form;
    settle();
    EXPECT_TRUE(memory.isEmpty());  // that form had no memory

    JobFormDeps deps;
    deps.repo = *repo;
    deps.memory = &memory;
    auto* remembering = new AddJobScreenState(std::nullopt, deps);
    window->layout()->addWidget(remembering);
    settle();
    remembering->titleField()->setText(QStringLiteral("Safe opening"));
    remembering->captureMemory();
    remembering->titleField()->setText(QStringLiteral("changed later"));
    delete remembering;
    settle();
    EXPECT_EQ(memory.textOf(QStringLiteral("title")), "Safe opening");

    AddJobScreenState* next = open(std::nullopt, &memory);
    EXPECT_EQ(next->titleField()->text(), "Safe opening");
    // The form writes its memory when it goes: before `memory` does, not in the tear-down.
    delete next;
}

TEST(JobSaveRulesTest, TitlesUnitsAndStoredItems) {
    const QStringList quick{QStringLiteral("quick_title_lockout"), QStringLiteral("custom_Gate repair")};
    EXPECT_EQ(resolveJobTitle(std::nullopt, quick, std::nullopt, QStringLiteral("gate REPAIR")), "custom_Gate repair");
    EXPECT_EQ(resolveJobTitle(std::nullopt, quick, std::nullopt, QStringLiteral("Gate repair 2")), "Gate repair 2");
    EXPECT_EQ(resolveJobTitle(std::nullopt, quick, std::nullopt, QStringLiteral("  ")), "");
    // The chosen title is tried before the list, so its key wins over a later one of the same label.
    EXPECT_EQ(resolveJobTitle(QStringLiteral("custom_gate repair"), quick, std::nullopt, QStringLiteral("Gate Repair")),
              "custom_gate repair");
    EXPECT_EQ(resolveJobTitle(std::nullopt, quick, std::nullopt, QStringLiteral(" Gate repair 2 ")), " Gate repair 2 ");

    struct Match {
        const char* text;
        QString key;
    };
    const Match matches[] = {
        {"gate repair", "custom_Gate repair"},
        {"Gate", "Gate"},  // a label matches whole, not by its start
        {"Lockout 2", "Lockout 2"},
        {"", ""},
    };
    for (const Match& m : matches) {
        SCOPED_TRACE(m.text);
        EXPECT_EQ(matchJobTitleKey(QString::fromLatin1(m.text), quick), m.key);
    }
    EXPECT_EQ(matchJobTitleKey(translate("jobs.quick_title_lockout").toUpper(), quick), "quick_title_lockout");

    EXPECT_EQ(jobUnitError({"A1", "A2"}, QStringLiteral("a1")), "jobs.invalid_unit");
    EXPECT_FALSE(jobUnitError({"A1", "A2"}, QStringLiteral(" A2 ")));
    EXPECT_FALSE(jobUnitError({"A1", "A2"}, QString()));
    EXPECT_EQ(jobPriceError(-5), "jobs.price_cannot_be_negative");
    EXPECT_EQ(jobPriceError(0), "jobs.price_cannot_be_zero");

    const Json item = Json{{"id", "s"},    {"name", "Key"},  {"quantity", 2},    {"cost_per_item", 1.0},
                           {"price", 3.0}, {"price_2", 2.5}, {"tax_rate", 20.0}, {"max_qty", 4}};
    EXPECT_EQ(usedItemForSave(item, false).dump(),
              R"({"id":"s","name":"Key","quantity":2,"cost_per_item":1.0,"price":3.0,"price_2":2.5})");
    EXPECT_TRUE(usedItemForSave(item, true).contains("tax_rate"));

    // A job without tax reads its rate as 0 before and saves none: nothing to note; a real rate is.
    EXPECT_FALSE(jobUpdateNote(Json{{"tax_rate", 0.0}}, Json{{"tax_rate", nullptr}}));
    EXPECT_TRUE(jobUpdateNote(Json{{"tax_rate", 0.0}}, Json{{"tax_rate", 20.0}}));

    // An edit only checks lines raised above what they were loaded with.
    const Json edited = Json::array({Json{{"name", "Key"}, {"quantity", 3}, {"max_qty", 1}, {"acilis_adedi", 3}}});
    EXPECT_FALSE(jobStockRefusal(edited, false));
    EXPECT_TRUE(jobStockRefusal(edited, true));
}

// The edit note's texts: stored and new values read the same way, so equal values never list
// as a change, and nested numbers keep the digits they were typed with.
TEST(JobChangeNoteTest, ValuesAndLinesReadAsTheNoteShowsThem) {
    const SettingsService& settings = SettingsService::instance();
    struct Case {
        const char* name;
        Json value;
        bool isDate;
        const char* field;
        QString text;
    };
    const Case cases[] = {
        {"nothing", nullptr, false, "notes", ""},
        {"local date to the minute", "2025-03-07T09:05:41", true, "scheduled_date", "2025-03-07T09:05"},
        {"unreadable date as it is", "soon", true, "scheduled_date", "soon"},
        {"date text without the flag", "2025-03-07T09:05:41", false, "notes", "2025-03-07T09:05:41"},
        {"price as money", 12.5, false, "price", settings.invoiceSettings().formatMoney(12.5)},
        {"manual cost as money", 3.0, false, "manual_cost", settings.invoiceSettings().formatMoney(3)},
        {"rate by the settings", 20.0, false, "tax_rate", settings.formatTaxRate(20)},
        {"whole number", 3.0, false, "unit_count", "3"},
        {"other number, two decimals", 2.5, false, "unit_count", "2.50"},
        {"flag", true, false, "tax_deductible", "true"},
        {"the text null", "null", false, "notes", ""},
        {"items by every field, in their order",
         Json::array({Json{{"name", "Key"}, {"price", 10.0}, {"cost_per_item", 19.99}, {"quantity", 2}}}), false,
         "used_items", "[{name: Key, price: 10.0, cost_per_item: 19.99, quantity: 2}]"},
    };
    for (const Case& c : cases) EXPECT_EQ(formatChangeValue(c.value, c.isDate, c.field), c.text) << c.name;

    EXPECT_EQ(changeLine("jobs.field_notes", "", "Call first"), "jobs.field_notes: - → Call first");
    EXPECT_EQ(changeLine("jobs.field_unit", "A1", ""), "jobs.field_unit: A1 → -");
    EXPECT_EQ(changeLine("jobs.field_unit", "A1", "B2"), "jobs.field_unit: A1 → B2");

    // In the note: a cleared and a new value show "-", bookkeeping keys and equal values none.
    const Json before{{"notes", ""}, {"unit", "A1"}, {"price", 10.0}, {"updated_at", "2025-01-01T00:00:00Z"}};
    const Json after{{"notes", "Call first"}, {"unit", ""}, {"price", 10}, {"updated_at", "2025-02-01T00:00:00Z"}};
    const std::optional<QString> note = jobUpdateNote(before, after);
    ASSERT_TRUE(note);
    const Json parsed = Json::parse(note->toStdString());
    EXPECT_EQ(parsed["key"], "jobs.history_fields_updated");
    EXPECT_EQ(parsed["namedArgs"]["fields"], "jobs.field_notes, jobs.field_unit");
    EXPECT_EQ(parsed["namedArgs"]["details"], "jobs.field_notes: - → Call first\njobs.field_unit: A1 → -");
}

// A new job the form memory brings back as ACTIVE or DONE is stored with that status; the ACTIVE
// one takes its stock (once), only the DONE one gets a completed date.
TEST_F(JobFormTest, NewStartedAndFinishedJobsKeepTheirStatus) {
    struct Case {
        const char* status;
        bool completed;
    };
    const Case cases[] = {{"ACTIVE", false}, {"DONE", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        const QString stockId = QStringLiteral("s") + QString::fromLatin1(c.status).toLower();
        item(stockId, 5);
        closes = 0;
        QuickFormMemory memory;
        memory.absorb(Json{{"status", c.status},
                           {"used_items", Json::array({Json{{"id", stockId.toStdString()},
                                                            {"name", "Item"},
                                                            {"quantity", 2},
                                                            {"cost_per_item", 1.0},
                                                            {"price", 40.0}}})}});
        AddJobScreenState* form = open(std::nullopt, &memory);
        ASSERT_EQ(form->status(), c.status);
        answers[JobPick::client] = mapOf({{"id", "c1"}, {"name", "Ann Smith"}});
        answers[JobPick::vehicle] = mapOf({{"id", "v1"}, {"info", "Golf (B-AB 123)"}});
        run(form->selectClient());
        run(form->selectVehicle());
        form->titleField()->setText(QStringLiteral("Spare key"));
        run(form->save());
        ASSERT_EQ(closes, 1) << toast().value_or("").toStdString();
        const QString id = closedWith->value("id").toString();
        const SqlResult row = jobRow(id);
        EXPECT_EQ(row.value(0, u"status").toText(), c.status);
        EXPECT_EQ(!row.value(0, u"completed_date").isNull(), c.completed);
        EXPECT_DOUBLE_EQ(row.value(0, u"price").toReal(), 80);
        if (!c.completed) {
            EXPECT_EQ(stock(stockId), 3);
        }
        const SqlResult h = history(id);
        ASSERT_GE(h.rowCount(), 1);
        EXPECT_EQ(h.value(0, u"type").toText(), "created");
        delete form;
    }
}

// What only the form's save refuses of a new job brought back by the memory: more of an item than
// the stock has, a price below zero, and a unit the linked property does not have. Nothing is
// stored and the stock stays.
TEST_F(JobFormTest, ShortStockANegativePriceAndAnUnknownUnitAreRefused) {
    item("sr", 1);
    const auto line = [](const char* id, int quantity, double price) {
        return Json::array(
            {Json{{"id", id}, {"name", "Cylinder"}, {"quantity", quantity}, {"cost_per_item", 1.0}, {"price", price}}});
    };
    struct Case {
        const char* name;
        Json memory;
        bool property;
        QString toast;
    };
    const std::vector<Case> cases = {
        {"two wanted, one in stock", Json{{"status", "ACTIVE"}, {"used_items", line("sr", 2, 40.0)}}, false,
         translateArgs(QStringLiteral("jobs.stock_warning"), {"Cylinder", "1"})},
        {"a price below zero", Json{{"used_items", line("", 1, -50.0)}}, false,
         translate("jobs.price_cannot_be_negative")},
        {"a unit the property does not have", Json{{"manual_cost", "80"}}, true, translate("jobs.invalid_unit")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dismissToasts();
        QuickFormMemory memory;
        memory.absorb(c.memory);
        AddJobScreenState* form = open(std::nullopt, &memory);
        answers[JobPick::client] = mapOf({{"id", "c1"}, {"name", "Ann Smith"}});
        answers[JobPick::vehicle] = mapOf({{"id", "v1"}, {"info", "Golf (B-AB 123)"}});
        answers[JobPick::property] = mapOf({{"id", "p1"}, {"info", "Main St 1"}, {"units", QStringList{"A1", "A2"}}});
        run(form->selectClient());
        run(c.property ? form->selectProperty() : form->selectVehicle());
        if (c.property) form->unitField()->field()->setText(QStringLiteral("B9"));
        form->titleField()->setText(QStringLiteral("Door"));
        run(form->save());
        EXPECT_EQ(closes, 0);
        EXPECT_EQ(toast().value_or(""), c.toast);
        delete form;
    }
    EXPECT_EQ(query("SELECT COUNT(*) FROM jobs").at(0, 0).toInteger(), 0);
    EXPECT_EQ(stock("sr"), 1);
}

// A used stock line shows its unit figures, quantity times price (no second price) and steps
// between 1 and its limit; with tax on it takes its own rate from the chips, which the job's
// tax follows; remove takes it out.
TEST_F(JobFormTest, AStockLineShowsItsFiguresStepsAndTakesItsOwnRate) {
    item("s1", 10);
    AddJobScreenState* form = open();
    const InvoiceSettings money = SettingsService::instance().invoiceSettings();
    answers[JobPick::stock] = mapOf({{"id", "s1"},
                                     {"name", "Cylinder"},
                                     {"costPrice", 6.0},
                                     {"sellingPrice", 10.0},
                                     {"price2", 8.0},
                                     {"currentQty", 3}});
    run(form->addStockItem());
    const auto part = [&](const char* name) {
        return form->stockRows()->findChild<QWidget*>(QString::fromLatin1(name));
    };
    const auto tap = [&](const char* name) {
        QWidget* w = part(name);
        ASSERT_TRUE(w) << name;
        test::mouseClick(w);
        settle();
    };
    const auto quantity = [&] { return form->pricing().usedItems[0]["quantity"].get<qint64>(); };
    tap("jobItemMinus");
    EXPECT_EQ(quantity(), 1) << "minus stops at 1";
    for (int i = 0; i < 3; ++i) tap("jobItemPlus");
    EXPECT_EQ(quantity(), 3) << "plus stops at the stock left";
    auto* total = qobject_cast<AppText*>(part("jobItemTotal"));
    ASSERT_TRUE(total);
    EXPECT_EQ(total->text(), money.formatMoney(30));
    EXPECT_EQ(form->priceText()->text(), money.formatMoney(26)) << "the job's price takes the second price";
    auto* markup = qobject_cast<AppText*>(part("jobItemMarkup"));
    ASSERT_TRUE(markup);
    EXPECT_TRUE(markup->text().endsWith(money.formatMoney(4)));
    EXPECT_FALSE(part("jobTaxRateChooser")) << "no line rate while tax is off";

    form->setApplyTax(true);
    settle();
    ASSERT_EQ(form->pricing().taxMode, "inclusive");
    QWidget* chooser = part("jobTaxRateChooser");
    ASSERT_TRUE(chooser);
    OptionChip* twenty = nullptr;
    for (OptionChip* chip : chooser->findChildren<OptionChip*>())
        if (std::abs(chip->property("rate").toDouble() - 20) < 0.001) twenty = chip;
    ASSERT_TRUE(twenty);
    EXPECT_TRUE(twenty->label().endsWith(QStringLiteral("(") + money.formatMoney(5) + QStringLiteral(")")))
        << twenty->label().toStdString() << ": the tax 20 % holds in 30";
    test::mouseClick(twenty);
    settle();
    EXPECT_DOUBLE_EQ(form->pricing().usedItems[0]["tax_rate"].get<double>(), 20);
    // 10 and 16 at 20 % inclusive: 1.67 + 2.67.
    EXPECT_DOUBLE_EQ(form->pricing().shownTaxAmount(), 4.34);
    EXPECT_EQ(form->taxAmountText()->text(), money.formatMoney(4.34));

    tap("jobItemRemove");
    EXPECT_TRUE(form->pricing().usedItems.empty());
    EXPECT_FALSE(form->stockRows()->isVisibleTo(form));
}

// A locked job's stock lines show their figures, but no control of theirs reacts.
TEST_F(JobFormTest, ALockedJobsStockLinesDoNotReact) {
    Json items = usedItems({{"s1", 2}});
    items[0]["tax_rate"] = 10.0;
    job("j", Json{{"status", "ACTIVE"},
                  {"client_id", "c1"},
                  {"client_name", "Ann"},
                  {"vehicle_id", "v1"},
                  {"vehicle_info", "Golf"},
                  {"tax_deductible", true},
                  {"tax_rate", 10.0},
                  {"tax_mode", "gross"},
                  {"price", 4.0},
                  {"used_items", items}});
    AddJobScreenState* form = open(QStringLiteral("j"));
    ASSERT_TRUE(form->isLocked());
    EXPECT_FALSE(form->stockRows()->findChild<QWidget*>(QStringLiteral("jobItemRemove")));
    for (const char* name : {"jobItemMinus", "jobItemPlus"}) {
        auto* w = form->stockRows()->findChild<QWidget*>(QString::fromLatin1(name));
        ASSERT_TRUE(w) << name;
        test::mouseClick(w);
        settle();
    }
    QWidget* chooser = form->stockRows()->findChild<QWidget*>(QStringLiteral("jobTaxRateChooser"));
    ASSERT_TRUE(chooser);
    // A stored mode the program does not know counts as inclusive, as in the job's own tax: 10 %
    // held in the line's 4.
    const InvoiceSettings money = SettingsService::instance().invoiceSettings();
    for (OptionChip* chip : chooser->findChildren<OptionChip*>()) {
        if (std::abs(chip->property("rate").toDouble() - 10) < 0.001) {
            EXPECT_TRUE(chip->label().endsWith(QStringLiteral("(") + money.formatMoney(0.36) + QStringLiteral(")")))
                << chip->label().toStdString();
        }
    }
    for (OptionChip* chip : chooser->findChildren<OptionChip*>()) {
        test::mouseClick(chip);
        settle();
    }
    EXPECT_EQ(form->pricing().usedItems[0]["quantity"].get<qint64>(), 2);
    EXPECT_DOUBLE_EQ(form->pricing().usedItems[0]["tax_rate"].get<double>(), 10);
}

// The vehicle and property tiles ask for a client first; a linked vehicle keeps the property
// tile asking, and a locked form's tiles show their values without a clear button.
TEST_F(JobFormTest, LinkTilesAskForAClientFirst) {
    AddJobScreenState* form = open();
    const auto value = [&](JobPick kind) {
        QStringList texts;
        for (AppText* t : linkRowOf(form, kind)->findChildren<AppText*>()) texts << t->text();
        return texts.value(1);
    };
    const QString first = translate("jobs.select_client_first");
    EXPECT_EQ(value(JobPick::client), translate("jobs.select_client"));
    EXPECT_EQ(value(JobPick::vehicle), first);
    EXPECT_EQ(value(JobPick::property), first);
    answers[JobPick::client] = mapOf({{"id", "c1"}, {"name", "Ann Smith"}});
    answers[JobPick::vehicle] = mapOf({{"id", "v1"}, {"info", "Golf"}});
    run(form->selectClient());
    EXPECT_EQ(value(JobPick::client), "Ann Smith");
    const QList<AppText*> clientTexts = linkRowOf(form, JobPick::client)->findChildren<AppText*>();
    ASSERT_GE(clientTexts.size(), 2);
    EXPECT_EQ(clientTexts[1]->style().weight, 700) << "the value line is bold";
    EXPECT_EQ(value(JobPick::vehicle), translate("jobs.select_vehicle"));
    EXPECT_EQ(value(JobPick::property), translate("jobs.select_property"));
    run(form->selectVehicle());
    EXPECT_EQ(value(JobPick::vehicle), "Golf");
    EXPECT_EQ(value(JobPick::property), first);
    delete form;
    settle();

    job("j", Json{{"status", "DONE"}, {"client_id", "c1"}, {"client_name", "Ann"}, {"price", 4.0}});
    AddJobScreenState* locked = open(QStringLiteral("j"));
    ASSERT_TRUE(locked->isLocked());
    TappableSurface* client = linkRowOf(locked, JobPick::client);
    QStringList texts;
    for (AppText* t : client->findChildren<AppText*>()) texts << t->text();
    EXPECT_EQ(texts.value(1), "Ann");
    auto* chevron = client->findChild<QWidget*>(QStringLiteral("linkChevron"));
    ASSERT_TRUE(chevron);
    EXPECT_TRUE(chevron->isVisibleTo(locked));
    test::mouseClick(client);
    settle();
    EXPECT_EQ(picksAsked.filter(QStringLiteral("0:")).size(), 1) << "the locked tile opens no page";
}

// A new job's form offers the "jobs_add" tour once after its first frame, on controls that are
// there; an edit never does.
TEST_F(JobFormTest, ANewJobsFormOffersItsTourOnItsControls) {
    int runs = 0;
    QList<TourStep> steps;
    AddJobScreenState* shownForm = nullptr;
    tourDeps.isTourActive = [](const QString& id) { return id == QLatin1String("jobs_add"); };
    tourDeps.runTour = [&](QWidget* form, QList<TourStep> s, std::function<void()>) {
        ++runs;
        steps = s;
        shownForm = qobject_cast<AddJobScreenState*>(form);
    };
    AddJobScreenState* form = open();
    ASSERT_EQ(runs, 1);
    EXPECT_EQ(shownForm, form);
    ASSERT_EQ(steps.size(), 9);
    EXPECT_EQ(steps[0].key, kTourIntroKey);
    QStringList keys;
    for (const TourStep& step : steps.mid(1)) {
        keys << step.key;
        EXPECT_TRUE(findTourTarget(form, step.target)) << step.key.toStdString();
    }
    EXPECT_EQ(keys, (QStringList{"title", "schedule", "pricing", "payment", "linked", "notes", "attachments", "save"}));
    for (const TourStep& step : steps)
        EXPECT_NE(translate(step.titleKey), step.titleKey) << step.titleKey.toStdString();
    settle();
    EXPECT_EQ(runs, 1);
    delete form;

    job("j", Json{{"client_id", "c1"}, {"client_name", "Ann"}, {"price", 4.0}});
    open(QStringLiteral("j"));
    EXPECT_EQ(runs, 1);
}

// A new job opened from a record: the opener's vehicle and property replace remembered ones,
// both when both are given, and a remembered unit goes with its own property only; a remembered
// client replaces the opener's, with its name.
TEST_F(JobFormTest, TheOpenersVehicleAndPropertyWinOverTheMemory) {
    const Json remembered{{"client_id", "c-mem"},   {"client_name", "Bea"},   {"vehicle_id", "v-mem"},
                          {"vehicle_info", "Golf"}, {"property_id", "p-mem"}, {"property_info", "Quay 1"},
                          {"unit", "2B"},           {"title", "Safe opening"}};
    const struct {
        const char* name;
        bool withMemory;
        JobFormPresets presets;
        const char *client, *clientName, *vehicle, *property, *unit;
    } cases[] = {
        {"both given over a memory",
         true,
         {"c-arg", "Ann", "v-arg", "Polo", "p-arg", "Dock 2"},
         "c-mem",
         "Bea",
         "v-arg",
         "p-arg",
         ""},
        {"only a vehicle given",
         true,
         {"c-arg", "Ann", "v-arg", "Polo", {}, {}},
         "c-mem",
         "Bea",
         "v-arg",
         "p-mem",
         "2B"},
        {"the remembered property given",
         true,
         {{}, {}, {}, {}, "p-mem", "Quay 1"},
         "c-mem",
         "Bea",
         "v-mem",
         "p-mem",
         "2B"},
        {"both given, no memory",
         false,
         {"c-arg", "Ann", "v-arg", "Polo", "p-arg", "Dock 2"},
         "c-arg",
         "Ann",
         "v-arg",
         "p-arg",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QuickFormMemory memory;
        if (c.withMemory) memory.absorb(remembered);
        AddJobScreenState* form = open(std::nullopt, &memory, c.presets);
        const JobFormLinks& links = form->links();
        EXPECT_EQ(links.clientId.value_or("-"), c.client);
        EXPECT_EQ(links.clientName.value_or("-"), c.clientName);
        EXPECT_EQ(links.vehicleId.value_or("-"), c.vehicle);
        EXPECT_EQ(links.propertyId.value_or("-"), c.property);
        EXPECT_EQ(links.unitText, c.unit);
        EXPECT_EQ(links.vehicleLabel.value_or("-"), QString(c.vehicle) == "v-arg" ? "Polo" : "Golf");
        EXPECT_EQ(links.propertyLabel.value_or("-"), QString(c.property) == "p-arg" ? "Dock 2" : "Quay 1");
        delete form;
    }
}

}  // namespace
}  // namespace qw::jobtest
