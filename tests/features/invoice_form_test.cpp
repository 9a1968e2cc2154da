// The invoice form offscreen over the real tables and the in-process stand-in: a new invoice
// from a job saved with its history (online, and offline until the sync), the save's refusals
// and payment sheets in their order, numbers allocated again at save, the collapse and undo,
// the percent guard, an edit keeping its stored figures and its line costs, and the status an
// edited overdue invoice is saved with.
#include "core/translations.h"
#include "data/queries/jobs_dao.h"
#include "features/clients/client_repo.h"
#include "features/invoices/create_invoice_screen.h"
#include "features/invoices/invoice_job_selection.h"
#include "features/invoices/invoice_line_editor.h"
#include "features/jobs/job_repo.h"
#include "features/onboarding/tour_runner.h"
#include "features/properties/property_repo.h"
#include "features/records/job_status.h"
#include "features/vehicles/vehicle_repo.h"
#include "form_column_checks.h"
#include "invoice_repo_fixture.h"
#include "support/asset_owner_searches.h"
#include "support/wait_until.h"
#include "ui/app_button.h"
#include "ui/app_colors.h"
#include "ui/bottom_sheet.h"
#include "ui/date_choices.h"
#include "ui/date_helpers.h"
#include "ui/display/app_text.h"
#include "ui/display/brand_gradient.h"
#include "ui/display/detail_tiles.h"
#include "ui/display/surface_card.h"
#include "ui/form_text_field.h"
#include "ui/lists/search_input.h"
#include "ui/motion.h"
#include "ui/overlay_host.h"
#include "ui/style/invoice_form_style.h"
#include "ui/style/metrics.h"
#include "ui/style/palette.h"
#include "ui/toast.h"
#include "ui/toast_card.h"
#include "ui/ui_test_support.h"

#include <QVBoxLayout>

namespace qw {
namespace {

using synctest::await;

class InvoiceFormTest : public InvoiceRepoFixture {
protected:
    void SetUp() override {
        InvoiceRepoFixture::SetUp();
        Motion::setReducedSource([] { return true; });
        clock = std::make_unique<test::AnimClock>();
        window = std::make_unique<QWidget>();
        window->resize(1200, 900);
        new QVBoxLayout(window.get());
        OverlayHost::setRoot(OverlayHost::install(window.get()));
        window->show();
        FeatureRepo::Deps d = repoDeps();
        jobs = std::make_unique<JobRepo>(d);
        jobs->setSyncEngine(&engine());
        clients = std::make_unique<ClientRepo>(d);
    }
    void TearDown() override {
        window.reset();
        test::AnimClock::flushDeletes();
        clock.reset();
        Motion::setReducedSource({});
        jobs.reset();
        clients.reset();
        InvoiceRepoFixture::TearDown();
    }

    CreateInvoiceDeps formDeps() {
        CreateInvoiceDeps deps;
        deps.invoices = *repo;
        deps.jobs = *jobs;
        deps.clients = *clients;
        deps.close = [this](std::optional<QVariant> result) {
            ++closes;
            closedWith = result;
        };
        deps.ask = [this](QWidget*, QString title, QString message, QString,
                          QString) -> QCoro::Task<std::optional<bool>> {
            asked << title;
            messages << message;
            co_return answer;
        };
        deps.openClient = [this](QWidget*, QString id) -> QCoro::Task<void> {
            clientOpened << id;
            co_return;
        };
        deps.tour = tourDeps;
        return deps;
    }
    CreateInvoiceScreenState* open(CreateInvoiceArgs args) {
        auto* form = new CreateInvoiceScreenState(std::move(args), formDeps());
        window->layout()->addWidget(form);
        form->show();
        EXPECT_TRUE(test::waitUntil([&] {
            settle();
            return !form->loading();
        }));
        settle();
        return form;
    }
    void settle() {
        for (int i = 0; i < 3; ++i) {
            synctest::pumpEvents(2);
            clock->advance(16);
        }
    }
    template <class T> void run(QCoro::Task<T> task) {
        await(std::move(task));
        settle();
    }
    QString toast() const {
        if (ToastCard* t = currentToastEntry()) return t->message();
        return {};
    }
    // A job on the device; `fields` lays its keys over a plain one.
    Json job(const QString& id, Json fields = Json::object()) {
        Json row = Json::object();
        row["id"] = id.toStdString();
        row["user_id"] = userId.toStdString();
        row["title"] = "Door";
        row["status"] = "DONE";
        row["client_name"] = "Ann Lee";
        for (auto it = fields.begin(); it != fields.end(); ++it) row[it.key()] = it.value();
        await(db->dao<JobsDao>().upsert(JobRepo::rowFromMap(row, false)));
        return await(jobs->getJob(id))->toMap();
    }
    // The job selection page, loaded; the form it opens records the job map and saves nothing.
    InvoiceJobSelectionScreen* jobPage(std::vector<Json>& opened) {
        InvoiceJobSelectionScreen::Deps deps;
        deps.jobs = *jobs;
        deps.invoices = *repo;
        deps.clients = *clients;
        deps.openForm = [&opened](QWidget*, Json j) -> QCoro::Task<bool> {
            opened.push_back(std::move(j));
            co_return false;
        };
        auto* page = new InvoiceJobSelectionScreen(deps);
        window->layout()->addWidget(page);
        EXPECT_TRUE(test::waitUntil([&] {
            settle();
            return !page->loading();
        }));
        return page;
    }
    void payment(const QString& id, const QString& jobId, const char* status, double amount) {
        exec("INSERT INTO job_payments (id, user_id, job_id, amount, currency, method, status) "
             "VALUES (?, ?, ?, ?, 'EUR', 'CARD', ?)",
             {id, userId, jobId, amount, QString::fromLatin1(status)});
    }
    SqlResult history(const QString& id) {
        return query("SELECT type, note, details FROM invoice_history WHERE invoice_id = ? ORDER BY rowid", {id});
    }
    static InvoiceFormLine line(const char* id, double qty, double price, double rate, const char* unit = "pcs") {
        InvoiceFormLine l;
        l.id = QString::fromLatin1(id);
        l.description = QStringLiteral("Line ") + l.id;
        l.quantity = qty;
        l.unit = QString::fromLatin1(unit);
        l.unitPrice = price;
        l.lineTotal = l.amount = qty * price;
        l.taxRate = rate;
        return l;
    }

    std::unique_ptr<test::AnimClock> clock;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<JobRepo> jobs;
    std::unique_ptr<ClientRepo> clients;
    int closes = 0;
    std::optional<QVariant> closedWith;
    QStringList asked, messages, clientOpened;
    std::optional<bool> answer = true;
    // No tour runs unless a test asks for one.
    ScreenTourDeps tourDeps{[](const QString&) { return false; }, {}};
};

Json pricedJob() {
    return Json::parse(R"({"tax_deductible":true,"tax_rate":20,"tax_mode":"exclusive","manual_cost":30,
        "used_items":[{"id":"k","name":"Blank","quantity":3,"price":10,"price_2":8,"cost_per_item":2}]})");
}

// A job's lines are proposed, a typed line joins them, and the save writes the document with
// its figures and a "created" entry, online at once and offline after the sync.
TEST_F(InvoiceFormTest, ANewInvoiceOfAJobIsSavedWithItsHistory) {
    for (const bool online : {true, false}) {
        SCOPED_TRACE(online ? "online" : "offline");
        state = online ? ConnectivityState::online : ConnectivityState::offline;
        closes = 0;
        const QString jobId = online ? QStringLiteral("j-on") : QStringLiteral("j-off");
        CreateInvoiceArgs args;
        args.job = job(jobId, pricedJob());
        CreateInvoiceScreenState* form = open(args);
        EXPECT_EQ(form->mode(), InvoiceFormMode::create);
        ASSERT_EQ(form->lines().size(), 3);
        EXPECT_FALSE(form->numberText().isEmpty());
        EXPECT_DOUBLE_EQ(form->defaultTaxRate(), 20);
        form->applyLine(std::nullopt, line("extra", 2, 5, 0));
        // 10 + 16 + 30 at 20 % and 10 untaxed: 66 net, 11.20 tax.
        const InvoiceFormFigures f = form->figures();
        EXPECT_DOUBLE_EQ(f.subtotal, 66);
        EXPECT_DOUBLE_EQ(f.tax, 11.2);
        EXPECT_DOUBLE_EQ(f.total, 77.2);
        EXPECT_EQ(form->totalText()->text(), form->formatAmount(77.2));
        run(form->save());
        ASSERT_EQ(closes, 1) << toast().toStdString();
        ASSERT_TRUE(closedWith && closedWith->canConvert<QString>());
        const QString id = closedWith->toString();
        const InvoicesTableData row = stored(id);
        EXPECT_EQ(row.status, "draft");
        EXPECT_EQ(row.jobId, std::optional<QString>(jobId));
        EXPECT_DOUBLE_EQ(row.total, 77.2);
        EXPECT_DOUBLE_EQ(row.taxAmount, 11.2);
        EXPECT_FALSE(row.clientEmail.has_value());  // empty texts are stored as null
        const SqlResult h = history(id);
        ASSERT_EQ(h.rowCount(), 1);
        EXPECT_EQ(h.value(0, u"type").toText(), "created");
        const Json details = Json::parse(h.value(0, u"details").toText().toStdString());
        EXPECT_EQ(details["client"], "Ann Lee");
        EXPECT_EQ(details["invoice_no"], row.invoiceNo.toStdString());
        if (!online) {
            EXPECT_FALSE(serverRow("invoices", id));
            state = ConnectivityState::online;
            drain();
        }
        const std::optional<Json> remote = serverRow("invoices", id);
        ASSERT_TRUE(remote);
        EXPECT_DOUBLE_EQ((*remote)["total"].get<double>(), 77.2);
        EXPECT_EQ((*remote)["line_items"].size(), 4u);
    }
}

// The checks run in their order and each refusal leaves the form open with nothing written.
TEST_F(InvoiceFormTest, SaveRefusalsAndSheetsInOrder) {
    struct Case {
        const char* name;
        std::function<void()> setup;  // before the form opens
        std::function<void(CreateInvoiceScreenState*)> edit;
        std::optional<bool> answer;
        const char* toastKey;  // empty: none expected
        const char* sheetTitle;
        bool saved;
    };
    using Pays = std::vector<std::pair<const char*, double>>;
    const auto withJob = [this](double price, Pays pays) {
        return [this, price, pays] {
            job(QStringLiteral("jp"), Json{{"price", price}, {"payment_method", "CARD"}});
            int n = 0;
            for (const auto& [status, amount] : pays)
                payment(QStringLiteral("p") + QString::number(n++), QStringLiteral("jp"), status, amount);
        };
    };
    // The job's own service line makes way for one line of this amount.
    const auto only = [](double amount) {
        return [amount](CreateInvoiceScreenState* f) {
            while (!f->lines().isEmpty()) f->removeLine(0);
            f->applyLine(std::nullopt, line("a", 1, amount, 0));
        };
    };
    const auto lines100 = only(100);
    const Case cases[] = {
        {"no lines", {}, {}, true, "invoices.no_items", "", false},
        {"no number",
         {},
         [lines100](CreateInvoiceScreenState* f) {
             lines100(f);
             f->numberField()->setText(QString());
         },
         true,
         "invoices.invoice_no_required",
         "",
         false},
        {"total below what was paid", withJob(100, Pays{{"confirmed", 100}}), only(90), true, "",
         "payments.invoice_below_paid_title", false},
        {"part paid, the user cancels", withJob(120, Pays{{"confirmed", 100}}), only(120), false, "",
         "payments.invoice_partial_title", false},
        {"part paid, the user goes on", withJob(120, Pays{{"confirmed", 100}}), only(120), true, "invoices.created",
         "payments.invoice_partial_title", true},
        {"pending only asks too", withJob(100, Pays{{"pending", 50}}), lines100, std::nullopt, "",
         "payments.invoice_partial_title", false},
        {"paid in full saves without a sheet", withJob(100, Pays{{"confirmed", 100}}), lines100, true,
         "invoices.created", "", true},
        {"the job already has an invoice",
         [this, withJob] {
             withJob(100, {})();
             Json v = values(QStringLiteral("OLD-1"));
             v["job_id"] = "jp";
             create(v);
         },
         lines100, true, "invoices.job_already_invoiced", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec("DELETE FROM invoices");
        exec("DELETE FROM job_payments");
        exec("DELETE FROM jobs");
        dismissToast();
        asked.clear();
        messages.clear();
        closes = 0;
        answer = c.answer;
        if (c.setup) c.setup();
        CreateInvoiceArgs args;
        if (c.setup) args.job = await(jobs->getJob(QStringLiteral("jp")))->toMap();
        CreateInvoiceScreenState* form = open(args);
        const qsizetype before = query("SELECT id FROM invoices", {}).rowCount();
        if (c.edit) c.edit(form);
        run(form->save());
        EXPECT_EQ(toast(), c.toastKey[0] ? translate(QString::fromLatin1(c.toastKey)) : QString());
        EXPECT_EQ(asked, c.sheetTitle[0] ? QStringList{translate(QString::fromLatin1(c.sheetTitle))} : QStringList{});
        EXPECT_EQ(closes, c.saved ? 1 : 0);
        EXPECT_EQ(query("SELECT id FROM invoices", {}).rowCount(), before + (c.saved ? 1 : 0));
        EXPECT_FALSE(form->saving());
        form->deleteLater();
        settle();
    }
}

// The partial sheet names paid, total and what is left; a covered total is saved as paid with
// the job's payment method and the invoice date as paid date.
TEST_F(InvoiceFormTest, PaymentFiguresReachTheSheetAndThePaidDocument) {
    job(QStringLiteral("jp"), Json{{"price", 120}, {"payment_method", "CARD"}});
    payment(QStringLiteral("p1"), QStringLiteral("jp"), "confirmed", 100);
    CreateInvoiceArgs args;
    args.job = await(jobs->getJob(QStringLiteral("jp")))->toMap();
    CreateInvoiceScreenState* form = open(args);
    ASSERT_EQ(form->lines().size(), 1);  // the job price as a service line
    answer = false;
    run(form->save());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], translateArgs(QStringLiteral("payments.invoice_partial_warn"),
                                         {form->formatAmount(100), form->formatAmount(120), form->formatAmount(20)}));
    form->removeLine(0);
    form->applyLine(std::nullopt, line("a", 1, 100, 0));
    run(form->save());
    ASSERT_EQ(closes, 1);
    const InvoicesTableData row = stored(closedWith->toString());
    EXPECT_EQ(row.status, "paid");
    EXPECT_EQ(row.paymentMethod, std::optional<QString>(QStringLiteral("CARD")));
    EXPECT_EQ(row.paidDate, std::optional<QString>(row.invoiceDate));
}

// A required tax number that the client lacks: continuing saves, "open client" opens the
// client and reads it again, and nothing is written either way but the first.
TEST_F(InvoiceFormTest, AMissingClientTaxNumberAsksFirst) {
    InvoiceSettings s = SettingsService::instance().invoiceSettings();
    s.requireClientTaxId = true;
    useSettings(s);
    CreateInvoiceArgs args;
    args.job = Json{{"client_id", "c1"}, {"client_name", "Ann Lee"}};
    for (const std::optional<bool> choice : {std::optional<bool>(false), std::optional<bool>(), std::optional(true)}) {
        closes = 0;
        asked.clear();
        clientOpened.clear();
        answer = choice;
        CreateInvoiceScreenState* form = open(args);
        form->applyLine(std::nullopt, line("a", 1, 10, 0));
        run(form->save());
        EXPECT_EQ(asked, QStringList{translate(QStringLiteral("invoices.tax_id_missing_title"))});
        EXPECT_EQ(clientOpened, choice == false ? QStringList{QStringLiteral("c1")} : QStringList{});
        EXPECT_EQ(closes, choice == true ? 1 : 0);
        form->deleteLater();
        settle();
    }
}

// Two forms that proposed the same number save consecutive numbers: the second allocates again.
TEST_F(InvoiceFormTest, TwoFormsWithTheSameProposalSaveConsecutiveNumbers) {
    CreateInvoiceScreenState* a = open({});
    CreateInvoiceScreenState* b = open({});
    ASSERT_EQ(a->numberText(), b->numberText());
    const QString proposed = a->numberText();
    a->applyLine(std::nullopt, line("a", 1, 10, 0));
    b->applyLine(std::nullopt, line("b", 1, 10, 0));
    run(a->save());
    run(b->save());
    EXPECT_EQ(closes, 2);
    const SqlResult rows = query("SELECT invoice_no FROM invoices ORDER BY invoice_no", {});
    ASSERT_EQ(rows.rowCount(), 2);
    EXPECT_EQ(rows.value(0, u"invoice_no").toText(), proposed);
    EXPECT_NE(rows.value(1, u"invoice_no").toText(), proposed);
    EXPECT_EQ(b->numberText(), rows.value(1, u"invoice_no").toText());
}

// Collapse into service lines, undo, and the end of the offer once a line is edited; the tax
// stays that of the job lines while the collapse stands.
TEST_F(InvoiceFormTest, CollapseAndUndoOnThePage) {
    CreateInvoiceArgs args;
    args.job = Json::parse(R"({"title":"Spare key","tax_deductible":true,"tax_mode":"exclusive","used_items":[
        {"name":"A","quantity":1,"price":50,"tax_rate":20},{"name":"B","quantity":1,"price":30,"tax_rate":20},
        {"name":"C","quantity":1,"price":40,"tax_rate":10}]})");
    CreateInvoiceScreenState* form = open(args);
    const QList<InvoiceFormLine> jobLines = form->lines();
    const double tax = form->figures().tax;
    EXPECT_EQ(form->collapseState(), InvoiceCollapseOffer::collapse);
    EXPECT_TRUE(form->collapseControl()->isVisibleTo(form));
    form->collapseToService();
    ASSERT_EQ(form->lines().size(), 2);
    EXPECT_EQ(form->lines()[0].unit, "service");
    EXPECT_DOUBLE_EQ(form->lines()[0].lineTotal, 80);
    EXPECT_DOUBLE_EQ(form->lines()[1].lineTotal, 40);
    EXPECT_EQ(form->collapseState(), InvoiceCollapseOffer::undo);
    EXPECT_DOUBLE_EQ(form->figures().tax, tax);
    form->applyLine(std::nullopt, line("n", 1, 5, 0));
    EXPECT_EQ(form->collapseState(), InvoiceCollapseOffer::none);
    EXPECT_FALSE(form->collapseControl()->isVisibleTo(form));
    form->removeLine(2);
    EXPECT_EQ(form->collapseState(), InvoiceCollapseOffer::undo);
    form->undoCollapse();
    EXPECT_TRUE(sameInvoiceLines(form->lines(), jobLines));
    EXPECT_EQ(form->collapseState(), InvoiceCollapseOffer::collapse);
}

// The percent type refuses more than 100 as typed, and switching to it caps the text.
TEST_F(InvoiceFormTest, PercentDiscountGuard) {
    CreateInvoiceScreenState* form = open({});
    form->applyLine(std::nullopt, line("a", 1, 500, 0));
    form->discountField()->setText(QStringLiteral("250"));
    settle();
    EXPECT_DOUBLE_EQ(form->figures().discount, 250);
    form->setDiscountType(QStringLiteral("percent"));
    EXPECT_EQ(form->discountText(), "100");
    EXPECT_EQ(form->discountField()->text(), "100");
    form->discountField()->setText(QStringLiteral("150"));
    settle();
    EXPECT_EQ(form->discountText(), "100");
    form->discountField()->setText(QStringLiteral("10"));
    settle();
    EXPECT_DOUBLE_EQ(form->figures().discount, 50);
}

// An edit keeps the stored figures until money changes, keeps each kept line's purchase cost,
// saves an overdue invoice whose due date moved to today as sent, and notes only what changed.
TEST_F(InvoiceFormTest, AnEditKeepsStoredFiguresCostsAndNotesItsChanges) {
    Json v = values(QStringLiteral("INV-0100"), QStringLiteral("overdue"));
    v["line_items"] = Json::parse(R"([{"id":"l1","description":"Blank","quantity":2,"unit":"pcs","unit_price":10,
        "tax_rate":20,"line_total":20,"amount":20,"cost_per_item":4}])");
    v["subtotal"] = 20.0;
    v["tax_amount"] = 4.01;  // as stored, a cent off what the lines give
    v["total"] = 24.01;
    v["tax_mode"] = "exclusive";
    v["due_date"] = "2020-01-01T09:00:00.000Z";
    const QString id = create(v);
    CreateInvoiceArgs args;
    args.invoiceId = id;
    CreateInvoiceScreenState* form = open(args);
    ASSERT_EQ(form->mode(), InvoiceFormMode::edit);
    ASSERT_TRUE(form->conflictBaseline());
    EXPECT_DOUBLE_EQ(form->figures().tax, 4.01);
    EXPECT_DOUBLE_EQ(form->figures().total, 24.01);
    EXPECT_EQ(form->statusForSave(), "overdue");  // due date still in the past
    form->notesField()->setText(QStringLiteral("Thanks"));
    form->setDueDate(Clock::now().toQDateTime().addDays(1));
    EXPECT_EQ(form->statusForSave(), "sent");
    EXPECT_DOUBLE_EQ(form->figures().total, 24.01);
    run(form->save());
    ASSERT_EQ(closes, 1) << toast().toStdString();
    EXPECT_EQ(closedWith, std::optional<QVariant>(QVariant(true)));
    InvoicesTableData row = stored(id);
    EXPECT_EQ(row.status, "sent");
    EXPECT_DOUBLE_EQ(row.total, 24.01);
    EXPECT_DOUBLE_EQ(row.taxAmount, 4.01);
    Json items = Json::parse(row.lineItems.toStdString());
    ASSERT_EQ(items.size(), 1u);
    EXPECT_DOUBLE_EQ(items[0]["cost_per_item"].get<double>(), 4);
    SqlResult h = history(id);
    ASSERT_GE(h.rowCount(), 1);
    Json note = Json::parse(h.value(h.rowCount() - 1, u"note").toText().toStdString());
    EXPECT_EQ(note["namedArgs"]["fields"], "invoices.field_due_date, invoices.field_status, invoices.field_notes");

    // Only the lines change: subtotal, tax and total are listed; the new line costs nothing.
    closes = 0;
    form = open(args);
    form->applyLine(std::nullopt, line("l2", 1, 5, 0));
    run(form->save());
    ASSERT_EQ(closes, 1) << toast().toStdString();
    row = stored(id);
    items = Json::parse(row.lineItems.toStdString());
    ASSERT_EQ(items.size(), 2u);
    EXPECT_DOUBLE_EQ(items[0]["cost_per_item"].get<double>(), 4);
    EXPECT_DOUBLE_EQ(items[1]["cost_per_item"].get<double>(), 0);
    EXPECT_DOUBLE_EQ(row.total, 29);
    h = history(id);
    note = Json::parse(h.value(h.rowCount() - 1, u"note").toText().toStdString());
    EXPECT_EQ(note["namedArgs"]["fields"], "invoices.field_subtotal, invoices.field_tax_amount, invoices.field_total");

    // A save that changes nothing writes its entry without a note.
    closes = 0;
    form = open(args);
    run(form->save());
    ASSERT_EQ(closes, 1);
    h = history(id);
    EXPECT_TRUE(h.value(h.rowCount() - 1, u"note").isNull());
}

// A stored percent discount reopens as its percent; one no percent gives back reopens fixed.
// The page's title follows what the form turned out to edit: an id that is not found opens a
// new document, titled and saved as one.
TEST_F(InvoiceFormTest, TheTitleFollowsWhatWasLoaded) {
    const QString stored = create(values(QStringLiteral("INV-0101"), QStringLiteral("sent")));
    const struct {
        QString id;
        const char* title;
        const char* save;
    } cases[] = {{stored, "invoices.edit", "common.save"},
                 {QStringLiteral("gone"), "invoices.create", "invoices.create"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        CreateInvoiceArgs args;
        args.invoiceId = c.id;
        auto* page = new CreateInvoiceScreen(args, formDeps());
        window->layout()->addWidget(page);
        page->show();
        ASSERT_TRUE(test::waitUntil([&] {
            settle();
            return !page->form()->loading();
        }));
        settle();
        EXPECT_EQ(page->titleText()->text(), translate(QString::fromLatin1(c.title)));
        EXPECT_EQ(page->form()->saveButton()->label(), translate(QString::fromLatin1(c.save)));
        delete page;
    }
}

TEST_F(InvoiceFormTest, AStoredPercentDiscountReopens) {
    struct Case {
        double discount;
        const char* type;
        const char* text;
    };
    const Case cases[] = {{10, "percent", "12,5"}, {100, "fixed", "100"}};
    for (const Case& c : cases) {
        Json v = values(newDocumentTestId().left(8));
        v["line_items"] = Json::parse(R"([{"id":"l1","description":"A","quantity":1,"unit":"pcs","unit_price":80,
            "tax_rate":0,"line_total":80,"amount":80}])");
        v["discount"] = c.discount;
        v["discount_type"] = "percent";
        CreateInvoiceArgs args;
        args.invoiceId = create(v);
        CreateInvoiceScreenState* form = open(args);
        EXPECT_EQ(form->discountType(), QString::fromLatin1(c.type)) << c.discount;
        EXPECT_EQ(form->discountText(), QString::fromLatin1(c.text)) << c.discount;
    }
}

// Credit-note lines: what earlier credit notes took is left out, a fully credited source opens
// empty, and continuing hands back the lines and the note without writing anything.
// The two dates stand in date tiles: label above the short date, following the form's dates; a
// tap opens the date picker, and a credit note's dates cannot be tapped.
TEST_F(InvoiceFormTest, TheDateTilesShowTheDatesAndOpenThePicker) {
    CreateInvoiceScreenState* form = open(CreateInvoiceArgs{});
    QList<DateFieldTile*> tiles = form->findChildren<DateFieldTile*>();
    ASSERT_EQ(tiles.size(), 2);
    const auto texts = [](DateFieldTile* tile) {
        QStringList out;
        for (AppText* t : tile->findChildren<AppText*>()) out << t->text();
        return out;
    };
    const QString invoiceDay = formatShortDate(*Instant::fromQDateTime(form->invoiceDate()));
    EXPECT_EQ(texts(tiles[0]), QStringList({translate("invoices.invoice_date"), invoiceDay}));
    const QDateTime due = form->invoiceDate().addDays(30);
    form->setDueDate(due);
    EXPECT_EQ(texts(tiles[1]),
              QStringList({translate("invoices.due_date"), formatShortDate(*Instant::fromQDateTime(due))}));
    EXPECT_TRUE(tiles[0]->tappable());
    EXPECT_FALSE(topSheet(window.get()));
    test::mouseClick(tiles[0]);
    clock->advance(400);
    EXPECT_TRUE(topSheet(window.get())) << "the date picker opens";
    topSheet(window.get())->closeWithoutValue();
    clock->advance(500);
    EXPECT_EQ(texts(tiles[0]).value(1), invoiceDay) << "a dismissed picker changes nothing";
}

// The client and the details stand in the left column, the discount, the totals and the notes in
// the right one, and the lines below both; Tab finishes the left column first. A credit note's
// second notes field stays under its notes, and a discount row opening in the totals pushes the
// notes down instead of over them.
TEST_F(InvoiceFormTest, TheSectionsStandInTwoColumnsAboveTheLines) {
    Json v = values(QStringLiteral("INV-0500"), QStringLiteral("paid"));
    v["line_items"] = Json::parse(R"([{"id":"a","description":"A","quantity":1,"unit":"pcs","unit_price":10,
        "tax_rate":0,"line_total":10,"amount":10}])");
    v["total"] = 10.0;
    CreateInvoiceArgs ofJob, credit;
    ofJob.job = job(QStringLiteral("j1"), pricedJob());
    credit.creditNoteOf = create(v);
    for (const auto& [name, args] : {std::pair{"from a job", ofJob}, std::pair{"credit note", credit}}) {
        SCOPED_TRACE(name);
        CreateInvoiceScreenState* form = open(args);
        const auto part = [form](const char* n) { return form->findChild<QWidget*>(QString::fromLatin1(n)); };
        const QList<QWidget*> left{part("invoiceClientCard"), part("invoiceDetailsCard")};
        QList<QWidget*> right{part("invoiceDiscountCard"), part("invoiceTotalsCard"), form->notesField()};
        if (form->mode() == InvoiceFormMode::creditNote) right << part("invoiceCreditNoteField");
        test::expectFormColumns(form, left + QList<QWidget*>{form->numberField(), part("invoiceDueDateTile")}, right);
        test::expectTopToBottom(left);
        test::expectTopToBottom(right);
        test::expectTopToBottom({test::formColumnsOf(form), part("invoiceLinesHeader"), form->linesBox()});
        test::expectTabStaysInColumns(form);
        delete form;
    }

    CreateInvoiceScreenState* form = open(ofJob);
    const int notesTop = form->notesField()->mapTo(form, QPoint()).y();
    form->discountField()->setText(QStringLiteral("5"));
    settle();
    ASSERT_GT(form->figures().discount, 0);
    EXPECT_GT(form->notesField()->mapTo(form, QPoint()).y(), notesTop) << "the discount row takes its room";
    test::expectTopToBottom({form->findChild<QWidget*>(QStringLiteral("invoiceTotalsCard")), form->notesField()});
}

TEST_F(InvoiceFormTest, CreditNoteLinesLeaveOutWhatWasCredited) {
    Json v = values(QStringLiteral("INV-0200"), QStringLiteral("paid"));
    v["line_items"] = Json::parse(R"([{"id":"a","description":"A","quantity":3,"unit":"pcs","unit_price":10,
        "tax_rate":0,"line_total":30,"amount":30},{"id":"b","description":"B","quantity":1,"unit":"pcs",
        "unit_price":5,"tax_rate":0,"line_total":5,"amount":5}])");
    v["total"] = 35.0;
    const QString source = create(v);
    Json credit = values(QStringLiteral("CN-0001"), QStringLiteral("paid"), QStringLiteral("credit_note"));
    credit["credit_note_of"] = source.toStdString();
    credit["line_items"] = Json::parse(R"([{"id":"a","description":"A","quantity":-1,"unit":"pcs","unit_price":10,
        "tax_rate":0,"line_total":-10,"amount":-10},{"id":"b","description":"B","quantity":-1,"unit":"pcs",
        "unit_price":5,"tax_rate":0,"line_total":-5,"amount":-5}])");
    create(credit);
    CreateInvoiceArgs args;
    args.creditNoteOf = source;
    CreateInvoiceScreenState* form = open(args);
    ASSERT_EQ(form->mode(), InvoiceFormMode::creditNote);
    for (DateFieldTile* tile : form->findChildren<DateFieldTile*>()) EXPECT_FALSE(tile->tappable());
    ASSERT_EQ(form->lines().size(), 1);
    EXPECT_EQ(form->lines()[0].id, "a");
    EXPECT_DOUBLE_EQ(form->lines()[0].quantity, 2);
    EXPECT_DOUBLE_EQ(form->lines()[0].lineTotal, 20);
    EXPECT_TRUE(form->notesText().endsWith(QStringLiteral(" INV-0200")));
    EXPECT_EQ(form->collapseState(), InvoiceCollapseOffer::none);
    const qsizetype before = query("SELECT id FROM invoices", {}).rowCount();
    run(form->save());
    ASSERT_EQ(closes, 1);
    const QVariantMap result = closedWith->toMap();
    EXPECT_EQ(result.value("lines").toList().size(), 1);
    EXPECT_EQ(result.value("lines").toList()[0].toMap().value("quantity").toDouble(), 2);
    EXPECT_EQ(query("SELECT id FROM invoices", {}).rowCount(), before);

    // Everything credited: the form opens without lines and refuses to continue.
    Json rest = credit;
    rest["invoice_no"] = "CN-0002";
    rest["line_items"] = Json::parse(R"([{"id":"a","description":"A","quantity":-2,"unit":"pcs","unit_price":10,
        "tax_rate":0,"line_total":-20,"amount":-20}])");
    create(rest);
    closes = 0;
    form = open(args);
    EXPECT_TRUE(form->lines().isEmpty());
    run(form->save());
    EXPECT_EQ(closes, 0);
    EXPECT_EQ(toast(), translate(QStringLiteral("invoices.no_items")));
}

// A credit note's tax is below 0 and still has its row: subtotal and tax add up to the total shown.
TEST_F(InvoiceFormTest, ACreditNotesTaxHasItsRow) {
    Json v = values(QStringLiteral("INV-0400"), QStringLiteral("paid"));
    v["line_items"] = Json::parse(R"([{"id":"a","description":"A","quantity":2,"unit":"pcs","unit_price":50,
        "tax_rate":20,"line_total":100,"amount":100}])");
    v["subtotal"] = 100.0;
    v["tax_amount"] = 20.0;
    v["total"] = 120.0;
    v["tax_mode"] = "exclusive";
    CreateInvoiceArgs args;
    args.creditNoteOf = create(v);
    CreateInvoiceScreenState* form = open(args);
    ASSERT_EQ(form->mode(), InvoiceFormMode::creditNote);
    const InvoiceFormFigures f = form->figures();
    EXPECT_LT(f.tax, 0);
    EXPECT_DOUBLE_EQ(f.subtotal + f.tax, f.total);
    EXPECT_TRUE(form->taxText()->isVisibleTo(form));
    EXPECT_EQ(form->taxText()->text(), form->formatAmount(f.tax));
}

// Only a new document, once filled, offers the "invoices_add" tour, on controls that are there;
// an edit and a credit note never do.
TEST_F(InvoiceFormTest, ANewDocumentOffersItsTourOnceItIsFilled) {
    Json v = values(QStringLiteral("INV-0300"), QStringLiteral("sent"));
    v["line_items"] = Json::parse(R"([{"id":"a","description":"A","quantity":1,"unit":"pcs","unit_price":10,
        "tax_rate":0,"line_total":10,"amount":10}])");
    const QString stored = create(v);
    struct Case {
        const char* name;
        CreateInvoiceArgs args;
        bool tour;
    };
    CreateInvoiceArgs byHand, ofJob, edit, credit;
    ofJob.job = job(QStringLiteral("j1"), pricedJob());
    edit.invoiceId = stored;
    credit.creditNoteOf = stored;
    const Case cases[] = {{"by hand", byHand, true},
                          {"of a job", ofJob, true},
                          {"an edit", edit, false},
                          {"a credit note", credit, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int runs = 0;
        QList<TourStep> steps;
        QWidget* shownOn = nullptr;
        tourDeps.isTourActive = [](const QString& id) { return id == QLatin1String("invoices_add"); };
        tourDeps.runTour = [&](QWidget* form, QList<TourStep> s, std::function<void()>) {
            ++runs;
            steps = s;
            shownOn = form;
        };
        CreateInvoiceScreenState* form = open(c.args);
        settle();
        EXPECT_EQ(runs, c.tour ? 1 : 0);
        if (c.tour) {
            EXPECT_EQ(shownOn, form);
            ASSERT_EQ(steps.size(), 8);
            QStringList keys;
            for (const TourStep& step : steps.mid(1)) {
                keys << step.key;
                EXPECT_TRUE(findTourTarget(form, step.target)) << step.key.toStdString();
                EXPECT_NE(translate(step.bodyKey), step.bodyKey) << step.bodyKey.toStdString();
            }
            EXPECT_EQ(keys, (QStringList{"client", "details", "items", "discount", "totals", "notes", "save"}));
        }
        delete form;
    }
}

// The line editor: a new line starts at 1 piece with no price and takes the form's default rate
// once the choices arrive; a fraction of pieces is flagged until the unit allows it; a unit no
// longer configured stays offered; refund mode fixes the rate and unit.
TEST_F(InvoiceFormTest, LineEditorChoicesAndChecks) {
    std::optional<InvoiceFormLine> saved;
    auto* added = new InvoiceLineEditor(std::nullopt, 8, false, [&](InvoiceFormLine l) { saved = l; });
    window->layout()->addWidget(added);
    EXPECT_EQ(added->quantityField()->text(), "1");
    EXPECT_EQ(added->priceField()->text(), "");
    EXPECT_EQ(added->unit(), "pcs");
    EXPECT_DOUBLE_EQ(added->taxRate(), 0);
    added->applyChoices({20, 10}, {QStringLiteral("pcs"), QStringLiteral("hrs")});
    EXPECT_DOUBLE_EQ(added->taxRate(), 8);
    EXPECT_EQ(added->taxRateChoices(), (std::vector<double>{0, 8, 10, 20}));
    // The chosen rate's chip is the filled one, with the heavier label.
    EXPECT_EQ(added->findChild<OptionChip*>(QStringLiteral("invoiceLineRate_8"))->labelWeight(), 600);
    EXPECT_EQ(added->findChild<OptionChip*>(QStringLiteral("invoiceLineRate_10"))->labelWeight(), 400);
    EXPECT_EQ(added->offeredUnits(), (QStringList{"service", "pcs", "hrs"}));
    added->descriptionField()->setText(QStringLiteral("Labour"));
    added->quantityField()->setText(QStringLiteral("2,5"));
    added->priceField()->setText(QStringLiteral("40"));
    EXPECT_TRUE(added->quantityFlagged());
    // Flagged by a red border alone, with no line of text under the field.
    EXPECT_EQ(added->quantityField()->border().color, QColor("#EF4444"));
    EXPECT_FALSE(added->quantityField()->bottomLineShown());
    added->save();
    EXPECT_FALSE(saved);
    EXPECT_EQ(toast(), translate(QStringLiteral("invoices.quantity_whole_for_pcs")));
    added->chooseUnit(QStringLiteral("hrs"));
    EXPECT_FALSE(added->quantityFlagged());
    EXPECT_NE(added->quantityField()->border().color, QColor("#EF4444"));
    added->save();
    ASSERT_TRUE(saved);
    EXPECT_DOUBLE_EQ(saved->quantity, 2.5);
    EXPECT_DOUBLE_EQ(saved->lineTotal, 100);
    EXPECT_DOUBLE_EQ(saved->taxRate, 8);

    InvoiceFormLine boxed = line("b", 3, 10, 20, "box");
    auto* refund = new InvoiceLineEditor(boxed, 8, true, [&](InvoiceFormLine l) { saved = l; });
    window->layout()->addWidget(refund);
    refund->applyChoices({10}, {QStringLiteral("pcs")});
    EXPECT_EQ(refund->offeredUnits(), (QStringList{"service", "pcs", "box"}));
    EXPECT_EQ(refund->taxRateChoices(), (std::vector<double>{0, 8, 10, 20}));
    EXPECT_EQ(refund->quantityField()->text(), "3");
    refund->chooseTaxRate(10);
    refund->chooseUnit(QStringLiteral("pcs"));
    EXPECT_DOUBLE_EQ(refund->taxRate(), 20);
    EXPECT_EQ(refund->unit(), "box");
    refund->quantityField()->setText(QStringLiteral("4"));
    saved.reset();
    refund->save();
    EXPECT_FALSE(saved);
    EXPECT_EQ(toast(), translate(QStringLiteral("invoices.refund_exceeds")));
    refund->quantityField()->setText(QStringLiteral("1.5"));
    refund->save();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->id, "b");
    EXPECT_DOUBLE_EQ(saved->lineTotal, 15);
}

// Sorting the offered jobs: client names by code units with missing ones first, titles with
// the untitled text where it falls, newest first by default; ties keep their order.
TEST(InvoiceJobSelectionSort, FourOrders) {
    const auto make = [](const char* id, const char* title, const char* client, int day) {
        Job j;
        j.id = QString::fromLatin1(id);
        j.title = QString::fromLatin1(title);
        j.clientName = QString::fromLatin1(client);
        j.createdAt = Instant::utc(2026, 1, day);
        return j;
    };
    // d ties with a on every key.
    const std::vector<Job> jobs{make("a", "beta", "adam", 2), make("b", "", "Zed", 3), make("c", "Alpha", "", 1),
                                make("d", "Beta", "adam", 2)};
    const auto ids = [](const std::vector<Job>& list) {
        QString out;
        for (const Job& j : list) out += j.id;
        return out;
    };
    // "Untitled job" sorts after "beta" in lower case: alpha, beta, untitled.
    const struct {
        const char* sort;
        const char* want;
    } cases[] = {{"recent", "badc"}, {"az", "cadb"}, {"za", "badc"}, {"client", "cbad"}};
    for (const auto& c : cases) EXPECT_EQ(ids(sortJobsForInvoice(jobs, QString::fromLatin1(c.sort))), c.want) << c.sort;
}

// A job's property prints as the stored property's line (name, then unit and address); without
// a stored property, as the job's own text with its unit. A line shows its quantity with at most
// one decimal.
TEST_F(InvoiceFormTest, AJobsPropertyAndALinesQuantityAsTheFormShowsThem) {
    exec("INSERT INTO properties (id, user_id, name, address) VALUES ('p1', ?, 'Oak House', 'Main St 1')", {userId});
    const QString unitLabel = translate(QStringLiteral("jobs.unit"));
    const struct {
        const char* propertyId;
        QString want;
    } cases[] = {
        {"p1", QStringLiteral("Oak House - Flat 2, Main St 1")},
        {"gone", QStringLiteral("Stale (") + unitLabel + QStringLiteral(": Flat 2)")},
    };
    CreateInvoiceScreenState* form = nullptr;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.propertyId);
        CreateInvoiceArgs args;
        args.job = job(QStringLiteral("j-") + QString::fromLatin1(c.propertyId),
                       Json{{"property_id", c.propertyId}, {"property_info", "Stale"}, {"unit", "Flat 2"}});
        form = open(args);
        EXPECT_EQ(form->toInvoiceMap(QStringLiteral("X"))["property_info"], c.want.toStdString());
    }

    form->applyLine(std::nullopt, line("q", 2.25, 10, 0));
    settle();
    QStringList details;
    for (AppText* t : form->linesBox()->findChildren<AppText*>())
        if (t->text().contains(QStringLiteral("  •  "))) details << t->text();
    ASSERT_EQ(details.size(), 1);
    EXPECT_TRUE(details[0].startsWith(QStringLiteral("2.3 "))) << details[0].toStdString();
}

// A job's card: the pending look without a status, the subtitle of the texts present, 0 without a price.
TEST_F(InvoiceFormTest, JobPickerEntryTexts) {
    struct Case {
        Json job;
        const char* subtitle;
    };
    const Case cases[] = {
        {Json{{"title", "Door"}, {"vehicle_info", "Golf"}}, "Golf"},
        {Json{{"title", "Door"}, {"client_name", "Ann"}, {"property_info", "Flat 2"}}, "Ann · Flat 2"},
        {Json{{"title", "Door"}}, ""},
        // A missing vehicle stored as the text "null", or a blank one, shows nothing.
        {Json{{"client_name", "Ann"}, {"vehicle_info", "null"}, {"property_info", "Main St 12"}}, "Ann · Main St 12"},
        {Json{{"vehicle_info", "NULL"}, {"property_info", "  "}}, ""},
        {Json{{"client_name", " Ann "}, {"vehicle_info", nullptr}, {"property_info", "Flat 2"}}, "Ann · Flat 2"},
    };
    for (const Case& c : cases) {
        JobPickerEntry entry(c.job, {});
        EXPECT_EQ(entry.subtitleTextForTest(), QString::fromUtf8(c.subtitle));
        EXPECT_EQ(entry.statusTextForTest(), jobStatusLabel(QStringLiteral("PENDING")));
        EXPECT_EQ(entry.priceTextForTest(), SettingsService::instance().invoiceSettings().formatMoney(0));
    }
    JobPickerEntry untitled(Json{{"title", "  "}, {"status", "DONE"}, {"price", 12.5}}, {});
    EXPECT_EQ(untitled.titleTextForTest(), translate(QStringLiteral("jobs.untitled_job")));
    EXPECT_EQ(untitled.statusTextForTest(), jobStatusLabel(QStringLiteral("DONE")));
    EXPECT_EQ(untitled.priceTextForTest(), SettingsService::instance().invoiceSettings().formatMoney(12.5));

    // The border turns to the hovered look over 200 ms and back when the pointer leaves: the
    // status colour at half strength 1.5 px wide over the raised shadow, else the divider colour
    // 1 px wide over the subtle shadow.
    Motion::setReducedSource([] { return false; });
    auto* hovered = new JobPickerEntry(Json{{"title", "Door"}, {"status", "ACTIVE"}}, {});
    window->layout()->addWidget(hovered);
    hovered->show();
    ASSERT_TRUE(hovered->castShadow()) << "a card in a page casts its shadow";
    const auto shadowsAre = [&](const QList<BoxShadow>& shown, double subtleAlpha, double raisedAlpha) {
        const QList<BoxShadow> subtle = subtleCardShadows(), raised = raisedCardShadows();
        ASSERT_EQ(shown.size(), subtle.size() + raised.size());
        for (qsizetype i = 0; i < shown.size(); ++i) {
            const bool isSubtle = i < subtle.size();
            const BoxShadow& want = isSubtle ? subtle[i] : raised[i - subtle.size()];
            EXPECT_EQ(shown[i].offset, want.offset) << i;
            EXPECT_DOUBLE_EQ(shown[i].blur, want.blur) << i;
            EXPECT_NEAR(shown[i].color.alphaF(), want.color.alphaF() * (isSubtle ? subtleAlpha : raisedAlpha), 0.01)
                << i;
        }
    };
    EXPECT_DOUBLE_EQ(hovered->borderWidth(), 1);
    EXPECT_EQ(hovered->border(), std::optional<QColor>(Palette::border()));
    shadowsAre(hovered->shadows(), 1, 0);
    hovered->setHovered(true);
    EXPECT_TRUE(hovered->hovered());
    clock->advance(JobPickerEntry::hoverMs / 2);
    EXPECT_GT(hovered->hoverMix(), 0);
    EXPECT_LT(hovered->hoverMix(), 1);
    EXPECT_GT(hovered->borderWidth(), 1);
    EXPECT_LT(hovered->borderWidth(), 1.5);
    clock->advance(JobPickerEntry::hoverMs);
    EXPECT_DOUBLE_EQ(hovered->hoverMix(), 1);
    EXPECT_DOUBLE_EQ(hovered->borderWidth(), 1.5);
    EXPECT_EQ(hovered->border(), std::optional<QColor>(withAlpha(jobStatusColor(QStringLiteral("ACTIVE")), 0.5)));
    shadowsAre(hovered->shadows(), 0, 1);
    hovered->setHovered(false);
    clock->advance(2 * JobPickerEntry::hoverMs);
    EXPECT_DOUBLE_EQ(hovered->hoverMix(), 0);
    EXPECT_DOUBLE_EQ(hovered->borderWidth(), 1);
    shadowsAre(hovered->shadows(), 1, 0);
    Motion::setReducedSource([] { return true; });
}

// The page offers jobs that may be invoiced and have no document of any kind, fills missing
// client names, follows new documents, refuses a job invoiced meanwhile and closes after a save.
TEST_F(InvoiceFormTest, JobSelectionOffersJobsStillToInvoice) {
    insertLocalClient(QStringLiteral("c9"), QStringLiteral("Bea Stone"));
    job(QStringLiteral("pending"), Json{{"status", "PENDING"}, {"created_at", "2026-01-01T00:00:00.000Z"}});
    job(QStringLiteral("done"), Json{{"status", "DONE"}, {"created_at", "2026-01-03T00:00:00.000Z"}});
    job(QStringLiteral("active"), Json{{"status", "ACTIVE"},
                                       {"client_id", "c9"},
                                       {"client_name", nullptr},
                                       {"created_at", "2026-01-02T00:00:00.000Z"}});
    job(QStringLiteral("cancelled"), Json{{"status", "CANCEL"}});
    job(QStringLiteral("refunded"), Json{{"status", "DONE"}, {"refunded_at", "2026-01-05T00:00:00.000Z"}});
    job(QStringLiteral("quoted"), Json{{"status", "DONE"}});
    Json quote = values(QStringLiteral("Q-1"), QStringLiteral("draft"), QStringLiteral("quote"));
    quote["job_id"] = "quoted";
    create(quote);

    QStringList opened;
    bool formSaves = false;
    int done = 0;
    InvoiceJobSelectionScreen::Deps deps;
    deps.jobs = *jobs;
    deps.invoices = *repo;
    deps.clients = *clients;
    deps.openForm = [&](QWidget*, Json j) -> QCoro::Task<bool> {
        opened << QString::fromStdString(j["id"].get<std::string>());
        co_return formSaves;
    };
    deps.done = [&] { ++done; };
    auto* page = new InvoiceJobSelectionScreen(deps);
    window->layout()->addWidget(page);
    const auto shownIds = [page] {
        QStringList ids;
        for (const Job& j : page->shown()) ids << j.id;
        return ids;
    };
    ASSERT_TRUE(test::waitUntil([&] {
        settle();
        return !page->loading();
    }));
    EXPECT_EQ(shownIds(), (QStringList{"done", "active", "pending"}));
    EXPECT_EQ(page->shown()[1].clientName, "Bea Stone");
    EXPECT_EQ(page->entriesForTest().size(), 3);

    // An invoice written elsewhere takes its job off the list.
    Json invoice = values(QStringLiteral("INV-9"));
    invoice["job_id"] = "pending";
    create(invoice);
    EXPECT_TRUE(test::waitUntil([&] {
        settle();
        return shownIds() == QStringList{"done", "active"};
    }));

    // Leaving the form without saving keeps the page; a save closes it.
    run(page->openJob(page->shown()[0]));
    EXPECT_EQ(opened, QStringList{"done"});
    EXPECT_EQ(done, 0);
    formSaves = true;
    run(page->openJob(page->shown()[0]));
    EXPECT_EQ(done, 1);

    // A job invoiced meanwhile is refused before the form opens.
    Json late = values(QStringLiteral("INV-10"));
    late["job_id"] = "active";
    create(late);
    opened.clear();
    Job active;
    active.id = QStringLiteral("active");
    run(page->openJob(active));
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(toast(), translate(QStringLiteral("invoices.job_already_invoiced")));
}

// The page lists its jobs without their used stock and files; the form gets the picked job
// whole, with the client name the page filled in.
TEST_F(InvoiceFormTest, JobSelectionOpensTheFormWithTheWholeJob) {
    insertLocalClient(QStringLiteral("c9"), QStringLiteral("Bea Stone"));
    const Json used = Json::array({Json{{"id", "a"}, {"name", "Blank"}, {"quantity", 2}, {"price", 9.5}}});
    job(QStringLiteral("stocked"), Json{{"status", "DONE"},
                                        {"client_id", "c9"},
                                        {"client_name", nullptr},
                                        {"used_items", used},
                                        {"deducted_amounts", Json::array({Json{{"id", "a"}, {"qty", 2}}})},
                                        {"images", Json::array({"https://h/job-files/u/door.jpg"})},
                                        {"created_at", "2026-01-03T00:00:00.000Z"}});
    std::vector<Json> opened;
    InvoiceJobSelectionScreen* page = jobPage(opened);
    ASSERT_EQ(page->shown().size(), 1u);
    run(page->openJob(page->shown()[0]));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0]["client_name"], "Bea Stone");
    ASSERT_EQ(opened[0]["used_items"].size(), 1u);
    EXPECT_EQ(opened[0]["used_items"][0]["quantity"], 2);
    EXPECT_EQ(opened[0]["deducted_amounts"], Json::array({Json{{"id", "a"}, {"qty", 2}}}));
    EXPECT_EQ(opened[0]["images"], Json::array({"https://h/job-files/u/door.jpg"}));
}

// The cards and the map the form gets are those of each job's own map: with and without a
// client (a missing name filled in from the client), a vehicle or a property; never a deleted
// job or another user's. Jobs made at the same time keep the list's order.
TEST_F(InvoiceFormTest, JobSelectionCardsAndPickedMapsAreThoseOfTheJobs) {
    insertLocalClient(QStringLiteral("c9"), QStringLiteral("Bea Stone"));
    const Json used = Json::array({Json{{"id", "a"}, {"name", "Blank"}, {"quantity", 2}, {"price", 9.5}}});
    job(QStringLiteral("bare"), Json{{"client_name", nullptr},
                                     {"vehicle_info", "Golf"},
                                     {"price", 40},
                                     {"used_items", used},
                                     {"created_at", "2026-01-01T00:00:00.000Z"}});
    job(QStringLiteral("named"),
        Json{{"client_id", "c9"}, {"property_info", "Flat 2"}, {"created_at", "2026-01-02T00:00:00.000Z"}});
    job(QStringLiteral("filled"), Json{{"client_id", "c9"},
                                       {"client_name", nullptr},
                                       {"vehicle_info", "null"},
                                       {"status", "ACTIVE"},
                                       {"created_at", "2026-01-02T00:00:00.000Z"}});
    job(QStringLiteral("gone"), Json{{"created_at", "2026-01-04T00:00:00.000Z"}});
    exec("UPDATE jobs SET deleted_at = ? WHERE id = 'gone'", {nowUtcIso()});
    const Json foreign{{"id", "foreign"},  {"user_id", "someone-else"}, {"title", "Door"},
                       {"status", "DONE"}, {"client_id", "c9"},         {"created_at", "2026-01-05T00:00:00.000Z"}};
    await(db->dao<JobsDao>().upsert(JobRepo::rowFromMap(foreign, false)));

    std::vector<Json> opened;
    InvoiceJobSelectionScreen* page = jobPage(opened);

    const struct {
        const char* id;
        const char* subtitle;
        const char* status;
        double price;
    } want[] = {
        {"named", "Ann Lee · Flat 2", "DONE", 0},
        {"filled", "Bea Stone", "ACTIVE", 0},
        {"bare", "Golf", "DONE", 40},
    };
    const QList<JobPickerEntry*> entries = page->entriesForTest();
    ASSERT_EQ(page->shown().size(), std::size(want));
    ASSERT_EQ(entries.size(), qsizetype(std::size(want)));
    for (size_t i = 0; i < std::size(want); ++i) {
        SCOPED_TRACE(want[i].id);
        const QString id = QString::fromLatin1(want[i].id);
        EXPECT_EQ(page->shown()[i].id, id);
        EXPECT_EQ(entries[qsizetype(i)]->titleTextForTest(), QStringLiteral("Door"));
        EXPECT_EQ(entries[qsizetype(i)]->subtitleTextForTest(), QString::fromUtf8(want[i].subtitle));
        EXPECT_EQ(entries[qsizetype(i)]->statusTextForTest(), jobStatusLabel(QString::fromLatin1(want[i].status)));
        EXPECT_EQ(entries[qsizetype(i)]->priceTextForTest(),
                  SettingsService::instance().invoiceSettings().formatMoney(want[i].price));

        // Every key of the job's whole map, in its order, with the name the page filled in.
        Json whole = await(jobs->getJob(id))->toMap();
        if (id == u"filled") whole["client_name"] = "Bea Stone";
        opened.clear();
        run(page->openJob(page->shown()[i]));
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0], whole);
    }
}

// The preview renders the form as it stands under its number and writes nothing; without
// lines it is refused like the save.
TEST_F(InvoiceFormTest, PreviewShowsTheFormAsAPdfAndWritesNothing) {
    QStringList names;
    QByteArray shown;
    CreateInvoiceDeps deps;
    deps.invoices = *repo;
    deps.jobs = *jobs;
    deps.clients = *clients;
    deps.showPdf = [&](QWidget*, QByteArray bytes, QString name) -> QCoro::Task<void> {
        names << name;
        shown = bytes;
        co_return;
    };
    auto* form = new CreateInvoiceScreenState({}, deps);
    window->layout()->addWidget(form);
    ASSERT_TRUE(test::waitUntil([&] {
        settle();
        return !form->loading();
    }));
    run(form->preview());
    EXPECT_TRUE(names.isEmpty());
    EXPECT_EQ(toast(), translate(QStringLiteral("invoices.no_items")));
    form->applyLine(std::nullopt, line("a", 1, 10, 0));
    run(form->preview());
    ASSERT_EQ(names, QStringList{form->numberText() + QStringLiteral(".pdf")});
    EXPECT_TRUE(shown.startsWith("%PDF"));
    EXPECT_FALSE(form->previewing());
    EXPECT_EQ(query("SELECT id FROM invoices", {}).rowCount(), 0);
}

// A search for a client's name offers that client's jobs though their own texts lack it.
TEST_F(InvoiceFormTest, JobSelectionSearchFindsJobsThroughTheirClient) {
    insertLocalClient(QStringLiteral("c7"), QStringLiteral("Quentin Marsh"));
    job(QStringLiteral("j1"), Json{{"title", "Door"}, {"client_id", "c7"}, {"client_name", nullptr}});
    job(QStringLiteral("j2"), Json{{"title", "Window"}, {"client_name", "Ann Lee"}});
    InvoiceJobSelectionScreen::Deps deps;
    deps.jobs = *jobs;
    deps.invoices = *repo;
    deps.clients = *clients;
    deps.scope.clientSearch.clients = clients.get();
    deps.scope.jobs = jobs.get();
    deps.scope.clientSearch.moduleEnabled = [](const QString&) { return false; };
    auto* page = new InvoiceJobSelectionScreen(deps);
    window->layout()->addWidget(page);
    ASSERT_TRUE(test::waitUntil([&] {
        settle();
        return !page->loading();
    }));
    ASSERT_EQ(page->shown().size(), 2u);

    // The search uses the page's width up to the rows' cap, centred over them (it was left at
    // its size hint).
    for (const int width : {700, 1600}) {
        SCOPED_TRACE(width);
        window->resize(width, 900);
        settle();
        const SearchInput* field = page->searchField();
        const int room = page->width() - 2 * Spacing::lg;
        const int left = field->mapTo(page, QPoint(0, 0)).x();
        EXPECT_EQ(field->width(), std::min(room, InvoiceFormMetrics::maxWidth));
        EXPECT_NEAR(left, (page->width() - field->width()) / 2, 1);
    }
    window->resize(1200, 900);

    page->setQuery(QStringLiteral("quentin"));
    EXPECT_TRUE(test::waitUntil([&] {
        settle();
        return page->shown().size() == 1u;
    }));
    EXPECT_EQ(page->shown()[0].id, "j1");
    page->setQuery(QString());
    EXPECT_TRUE(test::waitUntil([&] {
        settle();
        return page->shown().size() == 2u;
    }));
}

// A client's name and phone number list the client's jobs, a vehicle's plate does not; and a
// client renamed while the search is open brings in the jobs that now match.
TEST_F(InvoiceFormTest, JobSelectionFindsJobsByTheirClientButNotByItsPlate) {
    exec("INSERT INTO clients (id, user_id, name, phone, updated_at) VALUES ('c7', ?, 'Quentin Marsh', "
         "'030 1234567', ?)",
         {userId, nowUtcIso()});
    insertLocalClient(QStringLiteral("c8"), QStringLiteral("Rita Byrne"));
    exec("INSERT INTO vehicles (id, user_id, make, model, license_plate, client_id) VALUES "
         "('v1', ?, 'VW', 'Golf', 'HB-Q 77', 'c7')",
         {userId});
    job(QStringLiteral("j1"), Json{{"title", "Door"}, {"client_id", "c7"}, {"client_name", nullptr}});
    job(QStringLiteral("j2"), Json{{"title", "Window"}, {"client_id", "c8"}, {"client_name", nullptr}});
    const VehicleRepo vehicles(repoDeps());
    const PropertyRepo properties(repoDeps());
    InvoiceJobSelectionScreen::Deps deps;
    deps.jobs = *jobs;
    deps.invoices = *repo;
    deps.clients = *clients;
    deps.scope.clientSearch.clients = clients.get();
    deps.scope.jobs = jobs.get();
    deps.scope.clientSearch.assetOwners = test::assetOwnerSearches(vehicles, properties);
    deps.scope.clientSearch.moduleEnabled = [](const QString&) { return true; };
    auto* page = new InvoiceJobSelectionScreen(deps);
    window->layout()->addWidget(page);
    const auto shownIds = [page] {
        QStringList ids;
        for (const Job& j : page->shown()) ids << j.id;
        ids.sort();
        return ids;
    };
    ASSERT_TRUE(test::waitUntil([&] {
        settle();
        return !page->loading() && page->shown().size() == 2u;
    }));

    const struct {
        const char* query;
        QStringList ids;
    } cases[] = {
        {"HB-Q 77", {}},
        {"+49 30 1234567", {"j1"}},
        {"quentin", {"j1"}},
    };
    for (const auto& c : cases) {
        page->setQuery(QString::fromUtf8(c.query));
        EXPECT_TRUE(test::waitUntil([&] {
            settle();
            return shownIds() == c.ids;
        })) << c.query
            << " shows " << shownIds().join(',').toStdString();
    }

    exec("UPDATE clients SET name = 'Quentin Byrne' WHERE id = 'c8'");
    db->notifyTablesUpdated({QStringLiteral("clients")});
    EXPECT_TRUE(test::waitUntil([&] {
        settle();
        return shownIds() == QStringList{"j1", "j2"};
    })) << shownIds().join(',').toStdString();
}

}  // namespace
}  // namespace qw
