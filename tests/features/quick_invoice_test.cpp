// The quick invoice over the real tables and the in-process stand-in: the draft built from a
// job, the fold into service lines and its undo, the stored map, the jobs the job step offers,
// and the sheet end to end (a paid invoice closing the job, a draft leading to the done step,
// the refusals, a number taken between preparation and create, e-mail and share).
#include "core/translations.h"
#include "data/queries/jobs_dao.h"
#include "features/clients/client_repo.h"
#include "features/invoices/quick_invoice.h"
#include "features/invoices/quick_invoice_pages.h"
#include "features/jobs/job_repo.h"
#include "features/lists/job_row_card.h"
#include "features/properties/property_repo.h"
#include "features/vehicles/vehicle_repo.h"
#include "invoice_repo_fixture.h"
#include "support/asset_owner_searches.h"
#include "support/wait_until.h"
#include "ui/bottom_sheet.h"
#include "ui/display/app_text.h"
#include "ui/motion.h"
#include "ui/overlay_host.h"
#include "ui/sheets/sheet_frame.h"
#include "ui/style/palette.h"
#include "ui/toast.h"
#include "ui/toast_card.h"
#include "ui/ui_test_support.h"

#include <QTest>
#include <QTimeZone>
#include <QVBoxLayout>

namespace qw {
namespace {

using synctest::await;

InvoiceLineItem item(const char* id, double qty, double price, double rate, const char* unit = "pcs") {
    InvoiceLineItem l;
    l.id = id;
    l.description = id;
    l.quantity = qty;
    l.unit = unit;
    l.unitPrice = price;
    l.amount = l.lineTotal = qty * price;
    l.taxRate = rate;
    return l;
}

QuickInvoiceDraft draftOf(QList<InvoiceLineItem> lines, const QString& mode = QStringLiteral("exclusive")) {
    QuickInvoiceDraft d;
    d.lines = std::move(lines);
    d.taxMode = mode;
    QList<TaxLine> t;
    for (const InvoiceLineItem& l : d.lines) t << TaxLine{l.lineTotal, l.taxRate};
    d.taxAmount = computeLinesTax(t, mode, 0, 2);
    d.subtotal = netOfTax(t, mode, d.taxAmount, 2);
    d.total = d.subtotal + d.taxAmount;
    d.serviceDescription = QStringLiteral("Lock change");
    d.serviceWord = QStringLiteral("Service");
    d.number = QStringLiteral("INV-0001");
    d.invoiceDate = QDateTime(QDate(2026, 3, 14), QTime(9, 0), Qt::UTC);
    d.dueDate = d.invoiceDate.addDays(14);
    return d;
}

TEST(QuickInvoiceDraftTest, FoldOfferAndFoldedLines) {
    // Whether the fold is offered.
    struct Offer {
        const char* name;
        QList<InvoiceLineItem> lines;
        bool collapsed, offered;
    };
    const Offer offers[] = {
        {"no lines", {}, false, false},
        {"one service line", {item("a", 1, 50, 20, "service")}, false, false},
        {"one item line", {item("a", 1, 50, 20)}, false, true},
        {"two service lines", {item("a", 1, 50, 20, "service"), item("b", 1, 5, 20, "service")}, false, true},
        {"folded: the undo", {item("a", 1, 50, 20, "service")}, true, true},
    };
    for (const Offer& o : offers)
        EXPECT_EQ(canOfferServiceCollapse(o.collapsed, draftOf(o.lines)), o.offered) << o.name;

    // Two rates fold into two service lines in the order the rates first appear; the tax stays
    // that of the lines before folding even where rounded group sums differ.
    const QuickInvoiceDraft before =
        draftOf({item("a", 3, 0.335, 19), item("b", 1, 10, 7), item("c", 3, 0.335, 19), item("d", 1, 5, 7)});
    const QuickInvoiceDraft folded = collapseDraftToService(before, 2, 1700000000000);
    ASSERT_EQ(folded.lines.size(), 2);
    EXPECT_EQ(folded.lines[0].id, "1700000000000_svc_0");
    EXPECT_EQ(folded.lines[1].id, "1700000000000_svc_1");
    EXPECT_EQ(folded.lines[0].taxRate, 19);
    EXPECT_EQ(folded.lines[1].taxRate, 7);
    EXPECT_DOUBLE_EQ(folded.lines[0].lineTotal, 2.01);
    EXPECT_DOUBLE_EQ(folded.lines[1].lineTotal, 15);
    for (const InvoiceLineItem& l : folded.lines) {
        EXPECT_EQ(l.unit, "service");
        EXPECT_EQ(l.quantity, 1);
        EXPECT_EQ(l.description, "Lock change");
        EXPECT_EQ(l.unitPrice, l.lineTotal);
    }
    EXPECT_DOUBLE_EQ(folded.taxAmount, before.taxAmount);
    EXPECT_DOUBLE_EQ(folded.total, folded.subtotal + folded.taxAmount);
    // Without a title the service word describes the lines.
    QuickInvoiceDraft untitled = before;
    untitled.serviceDescription.clear();
    EXPECT_EQ(collapseDraftToService(untitled, 2, 1).lines[0].description, "Service");
}

TEST(QuickInvoiceDraftTest, MapByStatusAndWithoutClient) {
    QuickInvoiceDraft d = draftOf({item("a", 1, 100, 20)});
    d.job = Json{{"id", "j1"}, {"title", "jobs.quick_title_lock"}, {"payment_method", "CARD"}, {"vehicle_id", ""}};
    struct Case {
        const char* status;
        bool paidFields;
    };
    for (const Case c : {Case{"draft", false}, Case{"sent", false}, Case{"paid", true}}) {
        const Json m = quickInvoiceToMap(d, c.status, "EUR", "€");
        EXPECT_EQ(m.contains("paid_date"), c.paidFields) << c.status;
        EXPECT_EQ(m.contains("payment_method"), c.paidFields) << c.status;
        if (c.paidFields) {
            EXPECT_EQ(m["paid_date"], m["invoice_date"]);
            EXPECT_EQ(m["payment_method"], "CARD");
        }
        EXPECT_EQ(m["discount_type"], "fixed");
        EXPECT_EQ(m["discount"], 0.0);
        EXPECT_EQ(m["job_title"], "jobs.quick_title_lock");  // the stored title, not its label
        EXPECT_TRUE(m["vehicle_id"].is_null());
        EXPECT_EQ(m["currency_symbol"], "€");
    }
    // A job without client: every client field is null, not an empty text.
    const Json m = quickInvoiceToMap(d, "draft", "EUR", "€");
    for (const char* key : {"client_id", "client_name", "client_email", "client_phone", "client_address",
                            "client_tax_id", "client_company"})
        EXPECT_TRUE(m[key].is_null()) << key;
}

TEST(QuickInvoiceDraftTest, QuantityText) {
    const std::pair<double, const char*> quantities[] = {{2, "2"}, {1.5, "1.5"}, {1.26, "1.3"}, {0.04, "0.0"}};
    for (const auto& [q, text] : quantities) EXPECT_EQ(quickInvoiceQuantityText(q), text) << q;
}

// ---------------------------------------------------------------------------

// The status segments: one line each in the small caption style, white on the chosen one and
// muted elsewhere; a status that is none of the three leaves every segment unchosen.
TEST(QuickInvoiceStatusChoiceTest, SegmentsReadAsCaptionsAndMarkOnlyAKnownStatus) {
    const struct {
        const char* status;
        QList<std::pair<QString, bool>> segments;
    } cases[] = {
        {"sent", {{"draft", false}, {"sent", true}, {"paid", false}}},
        {"cancelled", {{"draft", false}, {"sent", false}, {"paid", false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        QuickInvoiceStatusChoice choice(QString::fromLatin1(c.status), {});
        EXPECT_EQ(choice.segmentsForTest(), c.segments);
        const QList<AppText*> labels = choice.findChildren<AppText*>();
        ASSERT_EQ(labels.size(), 3);
        for (int i = 0; i < labels.size(); ++i) {
            const TextStyle& style = labels[i]->style();
            EXPECT_EQ(style.size, AppTextStyles::caption().size);
            EXPECT_EQ(style.weight, AppTextStyles::caption().weight);
            EXPECT_EQ(labels[i]->maxLines(), 1);
            EXPECT_EQ(style.colorOr(QColor()), c.segments[i].second ? Palette::onAccent() : Palette::textSecondary());
        }
    }
}

class QuickInvoiceTest : public InvoiceRepoFixture {
protected:
    void SetUp() override {
        InvoiceRepoFixture::SetUp();
        Motion::setReducedSource([] { return true; });
        clock = std::make_unique<test::AnimClock>();
        window = std::make_unique<QWidget>();
        window->resize(900, 900);
        layout = new QVBoxLayout(window.get());
        OverlayHost::setRoot(OverlayHost::install(window.get()));
        window->show();
        FeatureRepo::Deps d = repoDeps();
        jobs = std::make_unique<JobRepo>(d);
        jobs->setSyncEngine(&engine());
        clients = std::make_unique<ClientRepo>(d);
        QuickAddPage first;
        first.title = QStringLiteral("Menu");
        flow = new QuickAddFlow(first, window.get());
        QObject::connect(flow, &QuickAddFlow::closeRequested, [this] { ++closes; });
    }
    void TearDown() override {
        body.reset();
        window.reset();
        test::AnimClock::flushDeletes();
        clock.reset();
        Motion::setReducedSource({});
        dismissToast();
        jobs.reset();
        clients.reset();
        InvoiceRepoFixture::TearDown();
    }
    QuickInvoiceDeps deps() {
        QuickInvoiceDeps d;
        d.invoices = *repo;
        d.jobs = *jobs;
        d.clients = *clients;
        d.ask = [this](QWidget*, QString title, QString, QString, QString) -> QCoro::Task<std::optional<bool>> {
            asked << title;
            co_return answer;
        };
        d.sendDocument = [this](QString, QString, Json, QString email) -> QCoro::Task<bool> {
            mailed << email;
            co_return mailOk;
        };
        d.savePdf = [this](Json document) -> QCoro::Task<void> {
            shared << QString::fromStdString(document.value("invoice_no", std::string()));
            co_return;
        };
        d.beforeCreate = [this]() -> QCoro::Task<void> {
            if (beforeCreate) beforeCreate();
            co_return;
        };
        return d;
    }
    void settle(int rounds = 3) {
        for (int i = 0; i < rounds; ++i) {
            synctest::pumpEvents(2);
            clock->advance(16);
        }
    }
    QWidget* shownBody() {
        body.reset(flow->current().body());
        body->setParent(window.get());
        layout->addWidget(body.get());
        body->show();
        settle(6);
        return body.get();
    }
    // A job on the device; `fields` lays its keys over a plain pending one.
    // Opens the job step and taps its one job; the tap reads the whole job before the sheet opens.
    void pickTheOnlyJob() {
        flow->push(quickInvoiceJobPage(flow, deps(), std::nullopt, [] {}));
        auto* step = qobject_cast<QuickInvoiceJobStep*>(shownBody());
        ASSERT_TRUE(step);
        ASSERT_TRUE(test::waitUntil([&] {
            settle();
            return step->tiles().size() == 1;
        }));
        QTest::mouseClick(step->tiles().front(), Qt::LeftButton);
        ASSERT_TRUE(test::waitUntil([&] {
            settle();
            return flow->current().title == translate("invoices.create");
        }));
    }
    Json job(const QString& id, Json fields = Json::object()) {
        Json row = Json::object();
        row["id"] = id.toStdString();
        row["user_id"] = userId.toStdString();
        row["title"] = "Door";
        row["status"] = "PENDING";
        row["price"] = 80.0;
        row["created_at"] = "2026-03-01T10:00:00.000Z";
        for (auto it = fields.begin(); it != fields.end(); ++it) row[it.key()] = it.value();
        await(db->dao<JobsDao>().upsert(JobRepo::rowFromMap(row, false)));
        return await(jobs->getJob(id))->toMap();
    }
    void payment(const QString& id, const QString& jobId, double amount) {
        exec("INSERT INTO job_payments (id, user_id, job_id, amount, currency, method, status) "
             "VALUES (?, ?, ?, ?, 'EUR', 'CARD', 'confirmed')",
             {id, userId, jobId, amount});
    }
    void document(const QString& id, const QString& jobId, const QString& type, const QString& number) {
        exec("INSERT INTO invoices (id, user_id, job_id, document_type, invoice_no, status, invoice_date, due_date, "
             "updated_at) VALUES (?, ?, ?, ?, ?, 'draft', '2026-03-02', '2026-03-16', '2026-03-02T00:00:00Z')",
             {id, userId, jobId, type, number});
    }
    QString jobStatus(const QString& id) {
        return query("SELECT status FROM jobs WHERE id = ?", {id}).at(0, 0).toText();
    }
    // Opens the review for the job and waits for its draft.
    QuickInvoiceReview* review(const Json& jobMap) {
        flow->push(createInvoiceSheet(flow, deps(), jobMap));
        return shownReview();
    }
    // The current page's review once its draft is in.
    QuickInvoiceReview* shownReview() {
        QWidget* b = shownBody();
        auto* r = b->findChild<QuickInvoiceReview*>();
        EXPECT_TRUE(r);
        EXPECT_TRUE(test::waitUntil([&] {
            settle();
            return r->totalsCard() != nullptr;
        }));
        return r;
    }
    // The newest review's state.
    QuickInvoiceSheetState* stateOf(QuickInvoiceReview*) {
        const QList<QuickInvoiceSheetState*> all = flow->findChildren<QuickInvoiceSheetState*>();
        return all.isEmpty() ? nullptr : all.last();
    }
    void create(QuickInvoiceReview* r) {
        QuickInvoiceSheetState* state = stateOf(r);
        const int revision = flow->revision();
        r->tapCreate();
        ASSERT_TRUE(test::waitUntil([&] {
            settle();
            return closes > 0 || flow->revision() != revision || (state && !state->saving());
        }));
        settle();
    }
    SqlResult invoices() {
        return query("SELECT invoice_no, status, paid_date, payment_method, job_id, discount_type, sent_date, id "
                     "FROM invoices WHERE document_type = 'invoice' ORDER BY invoice_no");
    }
    QString toast() const {
        if (ToastCard* t = currentToastEntry()) return t->message();
        return {};
    }

    std::unique_ptr<test::AnimClock> clock;
    std::unique_ptr<QWidget> window;
    QVBoxLayout* layout = nullptr;
    std::unique_ptr<JobRepo> jobs;
    std::unique_ptr<ClientRepo> clients;
    QuickAddFlow* flow = nullptr;
    std::unique_ptr<QWidget> body;
    int closes = 0;
    QStringList asked, mailed, shared;
    std::optional<bool> answer = true;
    bool mailOk = true;
    std::function<void()> beforeCreate;
};

// Open jobs not yet named by any document, newest first; six until the user searches.
TEST_F(QuickInvoiceTest, TheJobStepOffersOpenJobsWithoutDocuments) {
    for (int i = 0; i < 8; ++i)
        job(QStringLiteral("j%1").arg(i),
            Json{{"created_at", QStringLiteral("2026-03-0%1T10:00:00.000Z").arg(i + 1).toStdString()},
                 {"status", i % 2 ? "ACTIVE" : "PENDING"}});
    job("done", Json{{"status", "DONE"}, {"created_at", "2026-04-01T00:00:00.000Z"}});
    job("cancel", Json{{"status", "CANCEL"}, {"created_at", "2026-04-01T00:00:00.000Z"}});
    job("quoted", Json{{"title", "Quoted gate"}, {"created_at", "2026-04-02T00:00:00.000Z"}});
    document("q1", "quoted", "quote", "Q-1");
    QStringList picked;
    auto* step = new QuickInvoiceJobStep(
        deps(), std::nullopt, JobPickerScope::shared(),
        [&](const Json& j) { picked << QString::fromStdString(j.value("id", std::string())); }, [] {}, window.get());
    layout->addWidget(step);
    ASSERT_TRUE(test::waitUntil([&] {
        settle();
        return !step->loading();
    }));
    QStringList ids;
    for (const Job& j : step->shown()) ids << j.id;
    EXPECT_EQ(ids, (QStringList{"j7", "j6", "j5", "j4", "j3", "j2"}));
    ASSERT_EQ(step->tiles().size(), 6);

    // A document written for a shown job takes it off the list.
    document("i1", "j7", "invoice", "INV-9");
    ASSERT_TRUE(test::waitUntil([&] {
        settle();
        return !step->shown().empty() && step->shown().front().id == u"j6";
    }));
    delete step;
}

// Each tile shows its job's title and client, and a tap hands on the job's whole map key for key:
// with and without a client, a vehicle, used stock, a status in lower case; never a deleted job,
// another user's or a closed one. Jobs made at the same moment keep the list's order.
TEST_F(QuickInvoiceTest, TheJobStepsTilesShowAndHandOnTheirJobs) {
    const Json used = Json::array({Json{{"id", "a"}, {"name", "Blank"}, {"quantity", 2}, {"price", 9.5}}});
    job("named", Json{{"title", "custom_Gate"},
                      {"client_id", "c9"},
                      {"client_name", "Ann Lee"},
                      {"vehicle_info", "Golf"},
                      {"used_items", used}});
    job("bare", Json{{"title", "Window"}, {"status", "active"}, {"created_at", "2026-03-02T10:00:00.000Z"}});
    job("untitled", Json{{"title", ""}, {"client_name", "Bea Stone"}, {"created_at", "2026-03-02T10:00:00.000Z"}});
    job("newest", Json{{"status", "ACTIVE"}, {"created_at", "2026-03-03T10:00:00.000Z"}});
    job("closed", Json{{"status", "DONE"}, {"created_at", "2026-03-04T10:00:00.000Z"}});
    job("gone", Json{{"created_at", "2026-03-05T10:00:00.000Z"}});
    exec("UPDATE jobs SET deleted_at = ? WHERE id = 'gone'", {nowUtcIso()});
    const Json foreign{{"id", "foreign"},
                       {"user_id", "someone-else"},
                       {"title", "Door"},
                       {"status", "PENDING"},
                       {"created_at", "2026-03-06T10:00:00.000Z"}};
    await(db->dao<JobsDao>().upsert(JobRepo::rowFromMap(foreign, false)));

    std::vector<Json> picked;
    auto* step = new QuickInvoiceJobStep(
        deps(), std::nullopt, JobPickerScope::shared(), [&](const Json& j) { picked.push_back(j); }, [] {},
        window.get());
    layout->addWidget(step);
    ASSERT_TRUE(test::waitUntil([&] {
        settle();
        return !step->loading();
    }));
    const struct {
        const char* id;
        const char* main;
        const char* second;
    } want[] = {
        {"newest", "Door", ""},
        {"bare", "Window", ""},
        {"untitled", "Bea Stone", ""},
        {"named", "Gate", "Ann Lee"},
    };
    ASSERT_EQ(step->tiles().size(), qsizetype(std::size(want)));
    for (size_t i = 0; i < std::size(want); ++i) {
        SCOPED_TRACE(want[i].id);
        CompactJobTile* tile = step->tiles()[qsizetype(i)];
        EXPECT_EQ(tile->lines().main, QString::fromUtf8(want[i].main));
        EXPECT_EQ(tile->lines().second, QString::fromUtf8(want[i].second));
        picked.clear();
        QTest::mouseClick(tile, Qt::LeftButton);
        ASSERT_TRUE(test::waitUntil([&] {
            settle();
            return !picked.empty();
        }));
        EXPECT_EQ(picked.front(), await(jobs->getJob(QString::fromLatin1(want[i].id)))->toMap());
    }
    delete step;
}

// Without a preset client the search finds jobs through their client's name and phone number
// but not through its vehicle's plate; with one it searches the jobs' own texts only.
TEST_F(QuickInvoiceTest, TheJobSearchFindsClientsButNotTheirPlates) {
    exec("INSERT INTO clients (id, user_id, name, phone, updated_at) VALUES ('c7', ?, 'Quentin Marsh', "
         "'030 1234567', ?)",
         {userId, nowUtcIso()});
    exec("INSERT INTO vehicles (id, user_id, make, model, license_plate, client_id) VALUES "
         "('v1', ?, 'VW', 'Golf', 'HB-Q 77', 'c7')",
         {userId});
    job("j1", Json{{"client_id", "c7"}, {"client_name", nullptr}});
    job("j2", Json{{"title", "Window"}, {"created_at", "2026-03-02T10:00:00.000Z"}});
    const VehicleRepo vehicles(repoDeps());
    const PropertyRepo properties(repoDeps());
    JobPickerScope scope;
    scope.clientSearch.clients = clients.get();
    scope.jobs = jobs.get();
    scope.clientSearch.assetOwners = test::assetOwnerSearches(vehicles, properties);
    scope.clientSearch.moduleEnabled = [](const QString&) { return true; };
    const auto shownIds = [](const QuickInvoiceJobStep* step) {
        QStringList ids;
        for (const Job& j : step->shown()) ids << j.id;
        return ids;
    };
    const struct {
        std::optional<QString> preset;
        const char* query;
        QStringList ids;
    } cases[] = {
        {std::nullopt, "HB-Q 77", {}},          {std::nullopt, "+49 30 1234567", {"j1"}},
        {std::nullopt, "quentin", {"j1"}},      {QStringLiteral("c7"), "quentin", {}},
        {QStringLiteral("c7"), "door", {"j1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        auto step = std::make_unique<QuickInvoiceJobStep>(
            deps(), c.preset, scope, [](const Json&) {}, [] {}, window.get());
        layout->addWidget(step.get());
        ASSERT_TRUE(test::waitUntil([&] {
            settle();
            return !step->loading() && !step->shown().empty();
        }));
        step->setQuery(QString::fromUtf8(c.query));
        EXPECT_TRUE(test::waitUntil([&] {
            settle();
            return shownIds(step.get()) == c.ids;
        })) << shownIds(step.get()).join(',').toStdString();
    }
}

// A pending job invoiced "paid": the job ends DONE, the invoice carries the paid date and the
// job's payment method (its collected amount made "paid" the first status), and the sheet closes.
TEST_F(QuickInvoiceTest, APendingJobInvoicedPaidEndsDone) {
    const Json j = job("j1", Json{{"payment_method", "CARD"}, {"client_name", "Ann Lee"}});
    payment("p1", "j1", 80);
    QuickInvoiceReview* r = review(j);
    QuickInvoiceSheetState* state = stateOf(r);
    ASSERT_TRUE(state);
    EXPECT_EQ(state->status(), "paid");
    // Only the "paid" segment is filled.
    EXPECT_EQ(r->statusChoice()->segmentsForTest(),
              (QList<std::pair<QString, bool>>{{"draft", false}, {"sent", false}, {"paid", true}}));
    create(r);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(jobStatus("j1"), "DONE");
    const SqlResult rows = invoices();
    ASSERT_EQ(rows.rowCount(), 1);
    EXPECT_EQ(rows.value(0, u"status").toText(), "paid");
    EXPECT_FALSE(rows.value(0, u"paid_date").toText().isEmpty());
    EXPECT_EQ(rows.value(0, u"payment_method").toText(), "CARD");
    EXPECT_EQ(rows.value(0, u"discount_type").toText(), "fixed");
    // The quick invoice writes no history entry.
    EXPECT_EQ(query("SELECT COUNT(*) FROM invoice_history").at(0, 0).toInteger(), 0);
}

// The invoice creation a payment outcome starts: its own sheet over the screen showing the
// review of that job (not an empty placeholder), ending when the user closes the sheet.
TEST_F(QuickInvoiceTest, TheOwnSheetShowsTheJobsReviewAndEndsWhenClosed) {
    const Json j = job("j1", Json{{"client_name", "Ann Lee"}});
    QCoro::Task<void> shown = showCreateInvoiceFlow(window.get(), j, deps());
    QuickAddSheetFrame* frame = nullptr;
    QuickInvoiceReview* r = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        settle();
        frame = window->findChild<QuickAddSheetFrame*>();
        r = window->findChild<QuickInvoiceReview*>();
        return frame && r && r->totalsCard() != nullptr;
    }));
    EXPECT_EQ(frame->headerForTest()->titleText()->text(), translate("invoices.create"));
    QuickInvoiceSheetState* state = window->findChild<QuickInvoiceSheetState*>();
    ASSERT_TRUE(state && state->draft());
    EXPECT_EQ(QString::fromStdString(state->draft()->job.value("id", std::string())), "j1");
    EXPECT_FALSE(shown.isReady());
    BottomSheet* sheet = topSheet(window.get());
    ASSERT_TRUE(sheet);
    sheet->dismissByUser();
    EXPECT_TRUE(test::waitUntil([&] {
        settle();
        return shown.isReady();
    }));
}

// The quick invoice prints the stored property's line for the job's property, not the text the
// job kept from when it was made.
TEST_F(QuickInvoiceTest, TheStoredPropertyIsPrinted) {
    exec("INSERT INTO properties (id, user_id, name, address) VALUES ('p1', ?, 'Oak House', 'Main St 1')", {userId});
    const Json j = job("j1", Json{{"property_id", "p1"}, {"property_info", "Stale"}, {"unit", "Flat 2"}});
    QuickInvoiceReview* r = review(j);
    QuickInvoiceSheetState* state = stateOf(r);
    ASSERT_TRUE(state && state->draft());
    EXPECT_EQ(state->draft()->propertyInfo, "Oak House - Flat 2, Main St 1");
    create(r);
    EXPECT_EQ(query("SELECT property_info FROM invoices WHERE job_id = 'j1'").value(0, u"property_info").toText(),
              "Oak House - Flat 2, Main St 1");
}

// The list leaves the used stock, deductions and files out; the sheet gets the picked job whole.
TEST_F(QuickInvoiceTest, APickedJobReachesTheSheetWhole) {
    const Json used = Json::array({Json{{"id", "a"}, {"name", "Blank"}, {"quantity", 2}, {"price", 9.5}}});
    job("j1", Json{{"used_items", used},
                   {"deducted_amounts", Json::array({Json{{"id", "a"}, {"qty", 2}}})},
                   {"pdfs", Json::array({"https://h/job-files/u/quote.pdf"})}});
    ASSERT_NO_FATAL_FAILURE(pickTheOnlyJob());
    const Json& picked = stateOf(shownReview())->job();
    ASSERT_EQ(picked["used_items"].size(), 1u);
    EXPECT_EQ(picked["used_items"][0]["quantity"], 2);
    EXPECT_EQ(picked["deducted_amounts"], Json::array({Json{{"id", "a"}, {"qty", 2}}}));
    EXPECT_EQ(picked["pdfs"], Json::array({"https://h/job-files/u/quote.pdf"}));
}

// A draft only starts the job and leads to the done step, which cannot go back to the review;
// without a client e-mail it offers only the share, which leaves the draft as it is.
TEST_F(QuickInvoiceTest, ADraftLeadsToTheDoneStep) {
    job("j1");
    ASSERT_NO_FATAL_FAILURE(pickTheOnlyJob());
    QuickInvoiceReview* r = shownReview();
    EXPECT_EQ(stateOf(r)->status(), "draft");
    create(r);
    EXPECT_EQ(closes, 0);
    EXPECT_EQ(jobStatus("j1"), "ACTIVE");
    EXPECT_EQ(flow->current().title, translate("common.share_pdf"));
    EXPECT_EQ(flow->current().subtitle.value_or(QString()), invoices().value(0, u"invoice_no").toText());
    EXPECT_FALSE(flow->canGoBack());
    auto* done = shownBody()->findChild<QuickInvoiceDone*>();
    ASSERT_TRUE(done);
    EXPECT_EQ(done->buttonLabelsForTest(), QStringList{translate("common.share_pdf")});
    done->tapShare();
    ASSERT_TRUE(test::waitUntil([&] {
        settle();
        return closes == 1;
    }));
    EXPECT_EQ(shared.size(), 1);
    EXPECT_EQ(invoices().value(0, u"status").toText(), "draft");
}

// E-mailing the draft marks it sent, without a sent date; a hand-off that did not happen keeps
// the step open and the draft a draft.
TEST_F(QuickInvoiceTest, EmailingTheDraftMarksItSent) {
    Json client{{"name", "Ann Lee"}, {"email", "ann@lee.test"}};
    const QString clientId = await(clients->insertClient(client));
    const Json j = job("j1", Json{{"client_id", clientId.toStdString()}, {"client_name", "Ann Lee"}});
    QuickInvoiceReview* r = review(j);
    ASSERT_EQ(r->headerCard()->rowsForTest().size(), 2);
    EXPECT_EQ(r->headerCard()->rowsForTest()[0]->valueTextForTest(), "Ann Lee");
    create(r);
    auto* done = shownBody()->findChild<QuickInvoiceDone*>();
    ASSERT_TRUE(done);
    EXPECT_EQ(done->buttonLabelsForTest(), (QStringList{"ann@lee.test", translate("common.share_pdf")}));
    mailOk = false;
    done->tapEmail();
    ASSERT_TRUE(test::waitUntil([&] {
        settle();
        return mailed.size() == 1 && !done->buttonLabelsForTest().isEmpty();
    }));
    EXPECT_EQ(closes, 0);
    EXPECT_EQ(invoices().value(0, u"status").toText(), "draft");
    mailOk = true;
    done->tapEmail();
    ASSERT_TRUE(test::waitUntil([&] {
        settle();
        return closes == 1;
    }));
    EXPECT_EQ(invoices().value(0, u"status").toText(), "sent");
    EXPECT_TRUE(invoices().value(0, u"sent_date").isNull());
}

// The refusals leave the job as it was, write nothing and leave the review usable as it was.
TEST_F(QuickInvoiceTest, RefusalsWriteNothing) {
    exec("INSERT INTO inventory (id, user_id, name, quantity, cost_price, updated_at) VALUES "
         "('i1', ?, 'Cylinder', 1, 1.0, '2026-01-01T00:00:00Z')",
         {userId});
    struct Case {
        const char* name;
        std::function<Json()> make;
        QString sheet;  // the sheet shown, or empty
        QString toastHas;
        const char* jobStatus;
        bool preparedAgain;  // the lines read from the job again, unfolded
    };
    const Case cases[] = {
        {"already invoiced",
         [&] {
             const Json j = job("inv");
             document("d-inv", "inv", "invoice", "OLD-1");
             return j;
         },
         QString(), translate("invoices.job_already_invoiced"), "PENDING", false},
        {"total below what was paid",
         [&] {
             const Json j = job("paid", Json{{"status", "ACTIVE"}});
             payment("p-paid", "paid", 120);
             return j;
         },
         translate("payments.invoice_below_paid_title"), QString(), "ACTIVE", false},
        {"short stock",
         [&] {
             return job("short", Json{{"used_items", Json::array({Json{{"id", "i1"},
                                                                       {"name", "Cylinder"},
                                                                       {"quantity", 3},
                                                                       {"cost_per_item", 1.0},
                                                                       {"price", 20.0}}})}});
         },
         QString(), QStringLiteral("Cylinder (3 > 1)"), "PENDING", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        asked.clear();
        dismissToast();
        const Json j = c.make();
        const qint64 before = invoices().rowCount();
        QuickInvoiceReview* r = review(j);
        stateOf(r)->fold();
        ASSERT_TRUE(stateOf(r)->collapsed());
        const QuickInvoiceDraft shown = *stateOf(r)->draft();
        create(r);
        EXPECT_EQ(closes, 0);
        EXPECT_EQ(invoices().rowCount(), before);
        EXPECT_EQ(jobStatus(QString::fromStdString(j["id"].get<std::string>())), c.jobStatus);
        EXPECT_EQ(asked, c.sheet.isEmpty() ? QStringList() : QStringList{c.sheet});
        if (!c.toastHas.isEmpty()) {
            EXPECT_TRUE(toast().contains(c.toastHas)) << toast().toStdString();
        }
        EXPECT_FALSE(stateOf(r)->saving());
        ASSERT_TRUE(stateOf(r)->draft().has_value());
        // Refused before the job was to move, the review is left as it was: still folded, the same
        // lines and number. Refused by the job's stock, it is prepared again from the job.
        EXPECT_EQ(stateOf(r)->collapsed(), !c.preparedAgain);
        EXPECT_EQ(stateOf(r)->draft()->number, shown.number);
        if (!c.preparedAgain) {
            EXPECT_EQ(stateOf(r)->draft()->lines.size(), shown.lines.size());
        }
        flow->back();
    }
}

// A number taken by another document between the preparation and the create: the invoice takes
// the next free number under the number lock and the job moves only then.
TEST_F(QuickInvoiceTest, ANumberTakenMeanwhileIsReplacedBeforeTheJobMoves) {
    const Json j = job("j1");
    QuickInvoiceReview* r = review(j);
    const QString proposed = stateOf(r)->draft()->number;
    ASSERT_FALSE(proposed.isEmpty());
    beforeCreate = [&] { document("other", "", "invoice", proposed); };
    stateOf(r)->setStatus("sent");
    create(r);
    EXPECT_EQ(closes, 1);
    const SqlResult rows = invoices();
    ASSERT_EQ(rows.rowCount(), 2);
    EXPECT_EQ(rows.value(0, u"invoice_no").toText(), proposed);
    EXPECT_EQ(rows.value(0, u"job_id").toText(), "");
    EXPECT_NE(rows.value(1, u"invoice_no").toText(), proposed);
    EXPECT_EQ(rows.value(1, u"job_id").toText(), "j1");
    EXPECT_EQ(rows.value(1, u"status").toText(), "sent");
    EXPECT_EQ(jobStatus("j1"), "DONE");
}

// Folding through the review and undoing it restores the prepared lines and totals exactly.
TEST_F(QuickInvoiceTest, FoldAndUndoThroughTheReview) {
    const Json j = job(
        "j1", Json{{"tax_deductible", true},
                   {"tax_rate", 20.0},
                   {"manual_cost", 30.0},
                   {"used_items",
                    Json::array({Json{
                        {"id", "x"}, {"name", "Key blank"}, {"quantity", 2}, {"price", 5.0}, {"tax_rate", 10.0}}})}});
    QuickInvoiceReview* r = review(j);
    const QuickInvoiceDraft prepared = *stateOf(r)->draft();
    ASSERT_EQ(prepared.lines.size(), 2);
    EXPECT_EQ(r->linesCard()->details().value(0),
              "2 " + translate("common.qty") + " × " + SettingsService::instance().invoiceSettings().formatMoney(5));
    EXPECT_EQ(r->foldLabelForTest(), translate("invoices.collapse_to_service"));
    r->tapFold();
    settle();
    EXPECT_EQ(r->foldLabelForTest(), translate("invoices.collapse_undo"));
    EXPECT_EQ(stateOf(r)->draft()->lines.size(), 2);  // two rates
    EXPECT_EQ(stateOf(r)->draft()->lines[0].unit, "service");
    EXPECT_DOUBLE_EQ(stateOf(r)->draft()->taxAmount, prepared.taxAmount);
    r->tapFold();
    settle();
    EXPECT_EQ(stateOf(r)->draft()->lines, prepared.lines);
    EXPECT_DOUBLE_EQ(stateOf(r)->draft()->total, prepared.total);
    EXPECT_EQ(r->foldLabelForTest(), translate("invoices.collapse_to_service"));
}

}  // namespace
}  // namespace qw
