// The e-mail document chooser over the real tables: which of a client's invoices and jobs it
// lists and how, its search and empty view, and a send through a recording hand-off.
#include "core/translations.h"
#include "features/invoices/client_email_doc_selection.h"
#include "support/await_task.h"
#include "sync/sync_fixture.h"
#include "ui/app_router.h"
#include "ui/date_helpers.h"
#include "ui/display/app_text.h"
#include "ui/lists/row_list_view.h"
#include "ui/toast.h"
#include "ui/toast_card.h"
#include "ui/ui_test_support.h"

#include <QCoroTimer>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace qw {
namespace {

using namespace synctest;

// Expected texts are looked up by key instead of being written out, so rewording a translation
// does not break a check.
QString en(const char* key) { return translate(QString::fromLatin1(key)); }

// The hand-off and the quote builder the job screens own, recording what they were given.
struct RecordingMail {
    struct Sent {
        QString name, language, email;
        Json document;
        bool quote = false;
    };
    // Filled before the hand-off waits or answers, so a send that is still held, or one that is
    // refused, already counts here.
    QList<Sent> sent;
    QList<Json> quotedJobs;
    // What the hand-off reports back: false plays a refused send, after which the chooser has to
    // stay open.
    bool answer = true;
    // While set, a send waits until it is let go.
    bool hold = false;
    // Polled about every 5 ms by a held send; it has no effect unless hold is set.
    bool released = false;
    // Two levels tell three cases apart. Outer unset: the tool is not supplied, so no question can
    // be asked. Outer set with an empty inner value: the question was asked and dismissed. Both
    // set: the inner Json is the answer.
    std::optional<std::optional<Json>> lineStyle;  // unset: no question

    // The lambdas capture this, so a page that is already open still sees later changes to answer,
    // hold and released. Whether the line question exists is settled here, once: lineStyle has to
    // be set before the tools are made.
    ClientEmailTools tools() {
        ClientEmailTools t;
        t.documentLanguage = [] { return QStringLiteral("de"); };
        t.sendDocument = [this](QString name, QString language, Json document, bool quote,
                                QString email) -> QCoro::Task<bool> {
            sent << Sent{name, language, email, document, quote};
            while (hold && !released) co_await QCoro::sleepFor(std::chrono::milliseconds(5));
            co_return answer;
        };
        // Builds a stand-alone object from a few inputs: the id comes from the job, the address
        // and tax number from the client fields. A test can then tell which argument a value
        // travelled through, while the whole job is kept in quotedJobs.
        t.buildQuote = [this](Json job, InvoiceSettings, QuoteClientFields client) -> QCoro::Task<Json> {
            quotedJobs << job;
            Json quote = Json::object();
            quote["job_id"] = job.at("id");
            quote["client_address"] = client.address.toStdString();
            quote["client_tax_number"] = client.taxNumber.toStdString();
            co_return quote;
        };
        if (lineStyle)
            t.offerSingleLineQuote = [this](QWidget*, Json) -> QCoro::Task<std::optional<Json>> {
                co_return *lineStyle;
            };
        return t;
    }
};

class ClientEmailDocTest : public SyncFixture {
protected:
    // The base set-up runs first because the client row needs its database and userId. The window
    // is shown before a page is added, since Qt reports a child as visible only while its
    // ancestors are shown, and the visibility checks depend on that. The overlay root is in place
    // before any page opens.
    void SetUp() override {
        SyncFixture::SetUp();
        window = std::make_unique<QWidget>();
        window->resize(900, 800);
        new QVBoxLayout(window.get());
        OverlayHost::setRoot(OverlayHost::install(window.get()));
        window->show();
        exec("INSERT INTO clients (id, user_id, name, email, address, tax_number) VALUES "
             "('c1', ?, 'Ann Baker', 'ann@example.test', 'Main St 1', 'DE123')",
             {userId});
    }
    // The window goes first and takes the pages in its layout with it. Their repositories were
    // built on raw pointers to the fixture's client and database, so the pages must not outlive
    // the base tear-down.
    void TearDown() override {
        window.reset();
        SyncFixture::TearDown();
    }
    // Hands out plain pointers; the fixture keeps ownership of both objects.
    FeatureRepo::Deps repoDeps() {
        FeatureRepo::Deps d;
        d.client = client.get();
        d.database = db.get();
        return d;
    }
    EmailDocSources sources() {
        EmailDocSources s{InvoiceRepo(repoDeps()), JobRepo(repoDeps()), PaymentRepo(repoDeps()), {}};
        // Default settings, so job amounts are compared with InvoiceSettings{}.formatMoney, while
        // invoices bring a currency of their own.
        s.settings = [] { return InvoiceSettings{}; };
        return s;
    }
    // Repeats the row inserted in SetUp. Keep the two in step: the send and quote checks compare
    // name, e-mail, address and tax number with these values.
    Client ann() {
        Client c;
        c.id = QStringLiteral("c1");
        c.name = QStringLiteral("Ann Baker");
        c.email = QStringLiteral("ann@example.test");
        c.address = QStringLiteral("Main St 1");
        c.taxNumber = QStringLiteral("DE123");
        return c;
    }
    // Adds an invoice for client c1 with a total of 12.5 and one date for both issue and due date.
    // The extra texts are spliced into the SQL as they are, so each starts with its own comma,
    // values carry their own quotes, and both name the same number of columns: ", deleted_at" goes
    // with ", '2026-03-05'".
    void invoice(const char* id, const char* number, const char* status, const char* date,
                 const char* extraColumns = "", const char* extraValues = "") {
        exec(QStringLiteral("INSERT INTO invoices (id, user_id, client_id, invoice_no, invoice_date, due_date, "
                            "document_type, status, total") +
                 QString::fromLatin1(extraColumns) +
                 QStringLiteral(") VALUES (?, ?, 'c1', ?, ?, ?, 'invoice', ?, 12.5") +
                 QString::fromLatin1(extraValues) + QStringLiteral(")"),
             {QString::fromLatin1(id), userId, QString::fromLatin1(number), QString::fromLatin1(date),
              QString::fromLatin1(date), QString::fromLatin1(status)});
    }
    // Scheduled date and price are fixed (the price is 80), so createdAt is what sets jobs apart
    // in time. Without refundedAt a default SqlValue is bound, and the job counts as not refunded.
    void job(const char* id, const char* title, const char* status, const char* createdAt, const char* clientId = "c1",
             const char* refundedAt = nullptr) {
        exec("INSERT INTO jobs (id, user_id, title, scheduled_date, status, client_id, price, created_at, refunded_at) "
             "VALUES (?, ?, ?, '2026-01-01', ?, ?, 80, ?, ?)",
             {QString::fromLatin1(id), userId, QString::fromLatin1(title), QString::fromLatin1(status),
              QString::fromLatin1(clientId), QString::fromLatin1(createdAt),
              refundedAt ? SqlValue(QString::fromLatin1(refundedAt)) : SqlValue()});
    }
    // Opens the chooser in the window and returns once its entries are loaded. The tools are taken
    // at this moment, so mail.lineStyle must be set beforehand. The window owns the page through
    // its layout. The checks are EXPECT because gtest's ASSERT macros return without a value and
    // cannot be used in a function that returns one.
    ClientEmailDocSelection* openChooser(bool quote) {
        auto* page = new ClientEmailDocSelection(ann(), quote, {sources(), mail.tools()});
        window->layout()->addWidget(page);
        page->show();
        EXPECT_TRUE(page->loading());
        EXPECT_TRUE(waitUntil([&] { return !page->loading(); }));
        return page;
    }
    static QStringList titles(const std::vector<EmailDocEntry>& entries) {
        QStringList out;
        for (const EmailDocEntry& e : entries) out << e.title;
        return out;
    }

    std::unique_ptr<QWidget> window;
    // The tools hold this object's address. A test may assign a fresh RecordingMail to it, which
    // clears the records and leaves that address valid.
    RecordingMail mail;
};

TEST_F(ClientEmailDocTest, InvoiceEntriesListTheClientsInvoicesWithTheirNumberDateAndStatus) {
    invoice("i1", "INV-7", "draft", "2026-03-02");
    invoice("i2", "", "paid", "2026-03-01");
    // The note marks this as a counter sale; the payment below is tied to it by invoice_id, its
    // job_id being empty.
    invoice("pos", "R-1", "paid", "2026-02-01", ", internal_notes", ", '__pos__'");
    exec("INSERT INTO job_payments (id, user_id, job_id, invoice_id, amount, currency, method, card_last4, "
         "card_brand, status) VALUES ('p1', ?, '', 'pos', 12.5, 'EUR', 'card', '4242', 'visa', 'confirmed')",
         {userId});
    // Not listed: a quote, a deleted invoice, another client's.
    exec("INSERT INTO invoices (id, user_id, client_id, invoice_no, invoice_date, due_date, document_type, status) "
         "VALUES ('q1', ?, 'c1', 'Q-1', '2026-03-01', '2026-03-01', 'quote', 'draft')",
         {userId});
    invoice("gone", "INV-0", "draft", "2026-03-01", ", deleted_at", ", '2026-03-05'");
    exec("INSERT INTO invoices (id, user_id, client_id, invoice_no, invoice_date, due_date, document_type, status) "
         "VALUES ('o1', ?, 'c2', 'INV-9', '2026-03-01', '2026-03-01', 'invoice', 'draft')",
         {userId});

    // Six invoice rows exist by now and three should come back: i1, i2 and pos.
    const std::vector<EmailDocEntry> entries = await(ClientEmailDocSelection::loadInvoiceEntries(sources(), ann()));
    ASSERT_EQ(entries.size(), 3u);
    // Points into entries, which is const and outlives the map, so the pointers stay valid.
    // Looking up by id also keeps this test independent of the list order.
    QHash<QString, const EmailDocEntry*> byId;
    for (const EmailDocEntry& e : entries) byId.insert(e.id(), &e);
    ASSERT_TRUE(byId.contains("i1") && byId.contains("i2") && byId.contains("pos"));

    const EmailDocEntry& draft = *byId["i1"];
    EXPECT_EQ(draft.title, "#INV-7");
    EXPECT_FALSE(draft.subtitle.isEmpty());
    // In the document's own currency (the table's default, euro), not the business's.
    const InvoiceSettings euro = InvoiceSettings{}.withCurrency(QStringLiteral("EUR"), QStringLiteral("€"));
    // Guards the next check: if the default currency were the euro too, a wrongly chosen currency
    // would format 12.5 the same way and go unnoticed.
    ASSERT_NE(euro.currencySymbol, InvoiceSettings{}.currencySymbol);
    EXPECT_EQ(draft.amount, euro.formatMoney(12.5));
    EXPECT_EQ(draft.color.light, Palette::documentDraft.light);
    EXPECT_EQ(draft.send.status, "draft");
    // With an empty number the title is the plain word for an invoice, with no "#" in front,
    // unlike "#INV-7" above.
    EXPECT_EQ(byId["i2"]->title, en("invoices.invoice")) << "no number";
    EXPECT_EQ(byId["i2"]->color.light, Palette::documentPaid.light);

    // The document is fetched only when the loader runs. An ordinary invoice must lack the card
    // key altogether, not merely hold an empty one.
    const Json plain = await(draft.send.loader());
    EXPECT_EQ(plain["invoice_no"], "INV-7");
    EXPECT_FALSE(plain.contains("card_last4"));
    const Json counterSale = await(byId["pos"]->send.loader());
    EXPECT_EQ(counterSale["card_last4"], "4242") << "a counter-sale document carries its card";
    EXPECT_EQ(counterSale["card_brand"], "visa");
}

TEST_F(ClientEmailDocTest, JobEntriesLeaveOutCancelledAndRefundedJobsAndComeNewestFirst) {
    job("old", "Door lock", "PENDING", "2026-01-01T10:00:00Z");
    job("new", "", "DONE", "2026-02-01T10:00:00Z");
    // Both left-out jobs of this client are newer than the listed ones, so a missing filter would
    // put them at the top.
    job("cancelled", "Safe", "CANCEL", "2026-03-01T10:00:00Z");
    job("refunded", "Car key", "DONE", "2026-03-02T10:00:00Z", "c1", "2026-03-03T10:00:00Z");
    job("other", "Gate", "PENDING", "2026-03-04T10:00:00Z", "c2");
    // Both columns hold JSON as text; the quote builder must receive them parsed, as arrays.
    exec("UPDATE jobs SET used_items = ?, images = ? WHERE id = 'old'",
         {QStringLiteral(R"([{"id":"a","name":"Blank","quantity":2,"price":9.5}])"),
          QStringLiteral(R"(["https://h/job-files/u/door.jpg"])")});

    const std::vector<EmailDocEntry> entries =
        await(ClientEmailDocSelection::loadJobEntries(sources(), ann(), mail.tools()));
    ASSERT_EQ(entries.size(), 2u);
    // Created on 1 February, so it comes before "old" from 1 January although it was inserted
    // later.
    EXPECT_EQ(entries[0].id(), "new");
    EXPECT_EQ(entries[0].title, en("jobs.untitled_job"));
    EXPECT_EQ(entries[1].id(), "old");
    EXPECT_EQ(entries[1].title, "Door lock");
    EXPECT_EQ(entries[1].amount, InvoiceSettings{}.formatMoney(80));
    EXPECT_FALSE(entries[1].send.status.has_value()) << "a job entry carries no invoice status";

    // Loading an entry builds the quote from the whole job (the list leaves its used stock and
    // files out) and the client's stored texts.
    const Json quote = await(entries[1].send.loader());
    // Exactly one quote after one loader call also shows that listing the two jobs built none.
    ASSERT_EQ(mail.quotedJobs.size(), 1);
    EXPECT_EQ(mail.quotedJobs[0]["id"], "old");
    ASSERT_EQ(mail.quotedJobs[0]["used_items"].size(), 1u);
    EXPECT_EQ(mail.quotedJobs[0]["used_items"][0]["quantity"], 2);
    EXPECT_EQ(mail.quotedJobs[0]["images"], Json::array({"https://h/job-files/u/door.jpg"}));
    EXPECT_EQ(quote["client_address"], "Main St 1");
    EXPECT_EQ(quote["client_tax_number"], "DE123");
}

// Each job entry's texts are those of its job, and its loader hands the quote builder the job's
// whole map key for key, also from a copy of the entries that outlives the list; never a deleted
// job or another user's, and jobs made at the same moment keep the list's order.
TEST_F(ClientEmailDocTest, JobEntriesShowAndHandOnTheirJobsWholeMaps) {
    // "door" and "gate" share one creation time and so test the tie; "safe" is a day older and
    // comes last. The titles cover the stored forms: "custom_Door" is shown as "Door", "Gate" as
    // it stands, and "quick_title_lockout" through its translation.
    job("door", "custom_Door", "PENDING", "2026-01-02T10:00:00Z");
    job("gate", "Gate", "ACTIVE", "2026-01-02T10:00:00Z");
    job("safe", "quick_title_lockout", "DONE", "2026-01-01T10:00:00Z");
    job("gone", "Car key", "PENDING", "2026-02-01T10:00:00Z");
    exec("UPDATE jobs SET deleted_at = '2026-02-02T10:00:00Z' WHERE id = 'gone'");
    // Gives one job stock, a vehicle and a price of its own, so that the whole-map comparison
    // below has more than default columns to compare.
    exec("UPDATE jobs SET used_items = ?, vehicle_id = 'v1', vehicle_info = 'Golf', price = 12.5 WHERE id = 'gate'",
         {QStringLiteral(R"([{"id":"a","name":"Blank","quantity":2,"price":9.5}])")});
    job("foreign", "Door", "PENDING", "2026-03-01T10:00:00Z");
    // job() writes the fixture's userId, so the owner is changed afterwards. The client stays c1:
    // only the user sets this row apart.
    exec("UPDATE jobs SET user_id = 'someone-else' WHERE id = 'foreign'");

    std::vector<EmailDocEntry> entries;
    {
        // The block ends the life of the loaded list, leaving only copies. A loader that pointed
        // back into the original vector would then read freed memory when it is run below.
        const std::vector<EmailDocEntry> loaded =
            await(ClientEmailDocSelection::loadJobEntries(sources(), ann(), mail.tools()));
        entries = loaded;
    }
    const struct {
        const char* id;
        const char* title;
        double price;
    } want[] = {{"door", "Door", 80}, {"gate", "Gate", 12.5}, {"safe", "jobs.quick_title_lockout", 80}};
    ASSERT_EQ(entries.size(), std::size(want));
    const JobRepo jobs(repoDeps());
    for (size_t i = 0; i < std::size(want); ++i) {
        SCOPED_TRACE(want[i].id);
        const EmailDocEntry& e = entries[i];
        // Read afresh through the repository, so the map handed to the quote builder is compared
        // with the complete stored job and not with the list's shorter version.
        const std::optional<Job> stored = await(jobs.getJob(QString::fromLatin1(want[i].id)));
        ASSERT_TRUE(stored);
        EXPECT_EQ(e.id(), want[i].id);
        EXPECT_EQ(e.title, en(want[i].title));
        EXPECT_EQ(e.subtitle, formatShortDate(stored->createdAt));
        EXPECT_EQ(e.amount, InvoiceSettings{}.formatMoney(want[i].price));
        // Emptied for each entry, so the count of one below belongs to this loader alone.
        mail.quotedJobs.clear();
        await(e.send.loader());
        ASSERT_EQ(mail.quotedJobs.size(), 1);
        EXPECT_EQ(mail.quotedJobs[0], stored->toMap());
    }
}

TEST_F(ClientEmailDocTest, AClientWithOnlyCancelledOrRefundedJobsSeesTheNoQuotesView) {
    job("cancelled", "Safe", "CANCEL", "2026-03-01T10:00:00Z");
    job("refunded", "Car key", "DONE", "2026-03-02T10:00:00Z", "c1", "2026-03-03T10:00:00Z");
    ClientEmailDocSelection* page = openChooser(true);
    // The client does have jobs, but none that can be listed, and that must look the same as
    // having none.
    EXPECT_EQ(page->shown(), ClientEmailDocSelection::Shown::empty);
    EXPECT_TRUE(page->emptyView()->isVisible());
    QStringList texts;
    // The view may hold several texts, so all are gathered and the message only has to be among
    // them; on failure the joined texts are printed.
    for (AppText* t : page->emptyView()->findChildren<AppText*>()) texts << t->text();
    EXPECT_TRUE(texts.contains(en("clients.email_no_quotes"))) << texts.join('|').toStdString();
}

TEST_F(ClientEmailDocTest, TheSearchNarrowsTheListAndClearingShowsEveryEntryAgain) {
    invoice("i1", "INV-100", "draft", "2026-03-02");
    invoice("i2", "INV-200", "sent", "2026-03-01");
    ClientEmailDocSelection* page = openChooser(false);
    ASSERT_EQ(page->shown(), ClientEmailDocSelection::Shown::list);
    EXPECT_EQ(page->shownEntries().size(), 2u);
    EXPECT_EQ(page->list()->itemCount(), 2);

    // The search may take effect later than the call, hence the wait before the entries are read.
    page->setSearchTextForTest(QStringLiteral("INV-200"));
    ASSERT_TRUE(waitUntil([&] { return page->searchController().isActive(); }));
    EXPECT_EQ(titles(page->shownEntries()), QStringList{"#INV-200"});
    EXPECT_EQ(page->list()->itemCount(), 1);

    page->setSearchTextForTest(QStringLiteral("nothing like it"));
    ASSERT_TRUE(waitUntil([&] { return page->shownEntries().empty(); }));
    // A search without a hit also ends in the empty state, although two invoices are loaded.
    EXPECT_EQ(page->shown(), ClientEmailDocSelection::Shown::empty);

    page->setSearchTextForTest(QString());
    ASSERT_TRUE(waitUntil([&] { return page->shownEntries().size() == 2; }));
}

TEST_F(ClientEmailDocTest, SearchMatchesAreRankedByTheirTitlesNotByTheLoadOrder) {
    // Newest first when loaded: Kali door, Ali Kaya, Veli gate.
    job("veli", "Veli gate", "PENDING", "2026-01-01T10:00:00Z");
    job("ali", "Ali Kaya", "PENDING", "2026-01-02T10:00:00Z");
    job("kali", "Kali door", "PENDING", "2026-01-03T10:00:00Z");
    ClientEmailDocSelection* page = openChooser(true);
    struct Case {
        const char* query;
        QStringList titles;
    } cases[] = {
        {"", {"Kali door", "Ali Kaya", "Veli gate"}},
        {"ali", {"Ali Kaya", "Kali door"}},  // a word start beats a hit inside a word
        {"door", {"Kali door"}},
        {"zzzz", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        page->setSearchTextForTest(QString::fromLatin1(c.query));
        // Waits on the filtered entries, then requires the shown ones to agree with them at once.
        ASSERT_TRUE(waitUntil([&] { return titles(page->filteredEntries()) == c.titles; }));
        EXPECT_EQ(titles(page->shownEntries()), c.titles);
    }
}

TEST_F(ClientEmailDocTest, ASendCoversThePageIgnoresMoreTapsAndClosesWithTheInvoice) {
    invoice("i1", "INV-7", "draft", "2026-03-02");
    ClientEmailDocSelection* page = openChooser(false);
    std::vector<std::optional<EmailedDocument>> results;
    QObject::connect(page, &ClientEmailDocSelection::finished,
                     [&results](std::optional<EmailedDocument> r) { results.push_back(r); });
    // Keeps the hand-off pending, so the page can be looked at in the middle of a send.
    mail.hold = true;
    // Tracked and not awaited: awaiting here would never end, as the hand-off waits for released,
    // which is set further down.
    auto first = test::track(page->sendEntry(0));
    ASSERT_TRUE(waitUntil([&] { return mail.sent.size() == 1; }));
    EXPECT_TRUE(page->sending());
    EXPECT_TRUE(page->sendingCover()->isVisible());
    EXPECT_EQ(page->sendingCover()->geometry(), page->rect());
    // A second tap while the first send runs sends nothing more.
    auto second = test::track(page->sendEntry(0));
    // The first send is still held at this point, so the second can only finish by returning
    // early.
    ASSERT_TRUE(waitUntil([&] { return second->done; }));
    mail.released = true;
    ASSERT_TRUE(waitUntil([&] { return first->done; }));
    ASSERT_EQ(mail.sent.size(), 1);
    EXPECT_EQ(mail.sent[0].name, "Ann Baker");
    EXPECT_EQ(mail.sent[0].language, "de");
    EXPECT_EQ(mail.sent[0].email, "ann@example.test");
    EXPECT_FALSE(mail.sent[0].quote);
    EXPECT_EQ(mail.sent[0].document["invoice_no"], "INV-7");
    // Two calls to sendEntry, yet finished is emitted once.
    ASSERT_EQ(results.size(), 1u);
    // The extra parentheses are needed: the preprocessor would otherwise split the macro's
    // arguments at the comma inside the braces.
    EXPECT_EQ(results[0], (EmailedDocument{QStringLiteral("i1"), QStringLiteral("draft")}));
}

TEST_F(ClientEmailDocTest, QuoteSendsEndWithoutAnInvoiceAndADismissedLineQuestionSendsNothing) {
    job("j1", "Door lock", "PENDING", "2026-01-01T10:00:00Z");
    const struct {
        const char* name;
        // Passed on to RecordingMail: nullopt leaves the question out, while an empty
        // std::optional<Json> becomes a set outer value with nothing inside, meaning dismissed.
        std::optional<std::optional<Json>> lineStyle;
        bool handOff;
        int sends;
        bool closes;
    } cases[] = {
        {"no line question: sent, closes with none", std::nullopt, true, 1, true},
        {"line question dismissed: nothing sent, stays", std::optional<Json>(), true, 0, false},
        {"hand-off refused: stays open and usable", std::nullopt, false, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the previous case's records, so the send count starts from zero.
        mail = RecordingMail{};
        // Must come before openChooser, which makes the tools and decides there whether the
        // question is offered.
        mail.lineStyle = c.lineStyle;
        mail.answer = c.handOff;
        ClientEmailDocSelection* page = openChooser(true);
        // A list of optionals keeps two outcomes apart: no element means finished was not emitted,
        // one empty element means the page closed without an invoice.
        std::vector<std::optional<EmailedDocument>> results;
        QObject::connect(page, &ClientEmailDocSelection::finished,
                         [&results](std::optional<EmailedDocument> r) { results.push_back(r); });
        await(page->sendEntry(0));
        EXPECT_EQ(mail.sent.size(), c.sends);
        if (c.sends) {
            EXPECT_TRUE(mail.sent[0].quote);
        }
        ASSERT_EQ(results.size(), c.closes ? 1u : 0u);
        if (c.closes) {
            EXPECT_FALSE(results[0].has_value());
        }
        // A page that stays open has to be usable again: no longer sending, and its cover gone.
        if (!c.closes) {
            EXPECT_FALSE(page->sending());
            EXPECT_FALSE(page->sendingCover()->isVisible());
        }
        // Removes the page, and with it the connection that refers to this round's results, before
        // the next case opens its own.
        delete page;
    }
}

// Pushed on a router, the chooser leaves its page once a send went out and hands back the
// invoice; going back instead gives nothing.
TEST_F(ClientEmailDocTest, OpenedOnARouterItPopsAfterTheSendAndGivesTheInvoiceBack) {
    invoice("i1", "INV-7", "sent", "2026-03-02");
    // Owned by the window once added to its layout. The router is a local that only uses it, and
    // is gone before TearDown deletes the window.
    auto* stack = new QStackedWidget;
    window->layout()->addWidget(stack);
    AppRouter router(stack);
    router.addRoute(QStringLiteral("/"), [](const RouteMatch&) { return new QWidget; });
    // Gives the stack a page underneath, so there is something to return to when the chooser is
    // popped.
    router.go(QStringLiteral("/"));
    for (const bool goBack : {false, true}) {
        SCOPED_TRACE(goBack ? "back" : "sent");
        // Tracked, because the task ends only when the chooser leaves the router, which the code
        // below brings about.
        auto chosen = test::track(ClientEmailDocSelection::open(router, ann(), false, {sources(), mail.tools()}));
        ClientEmailDocSelection* page = nullptr;
        // The page may not be current right after open, so both its arrival and the end of its
        // loading are waited for; the lambda fills in page on the way.
        ASSERT_TRUE(waitUntil([&] {
            page = qobject_cast<ClientEmailDocSelection*>(router.currentPage());
            return page && !page->loading();
        }));
        if (goBack)
            router.popWithoutValue();
        else
            await(page->sendEntry(0));
        ASSERT_TRUE(waitUntil([&] { return chosen->done; }));
        EXPECT_EQ(qobject_cast<ClientEmailDocSelection*>(router.currentPage()), nullptr);
        if (goBack) {
            // Going back must end the task too, with an empty result and not by leaving the caller
            // waiting.
            EXPECT_FALSE(chosen->value.has_value());
        } else {
            // The status handed back is the one the invoice was stored with, here "sent".
            EXPECT_EQ(chosen->value, (EmailedDocument{QStringLiteral("i1"), QStringLiteral("sent")}));
        }
    }
}

}  // namespace
}  // namespace qw
