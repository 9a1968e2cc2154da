// The invoices list screen offscreen over the real tables: the card rules, what is listed and
// counted (invoices and credit notes only, open = neither paid, draft nor cancelled), the
// status chips, the sorts, the to day counted whole, the route's q, client and "create", and
// the tour.
#include "core/timer.h"
#include "core/translations.h"
#include "features/invoices/invoice_list_card.h"
#include "features/invoices/invoices_screen.h"
#include "features/lists/list_count.h"
#include "features/lists/record_list_view.h"
#include "features/onboarding/tour_runner.h"
#include "features/records/invoice_status_color.h"
#include "ui/date_choices.h"
#include "ui/date_helpers.h"
#include "ui/display/display_kit.h"
#include "ui/lists/list_sort_menu.h"
#include "ui/lists/list_status_views.h"
#include "ui/lists/search_input.h"
#include "ui/style/palette.h"
#include "vehicle_ui_fixture.h"

#include <QCoroSignal>
#include <QLineEdit>

namespace qw {
namespace {

using namespace synctest;

// Wraps a C string key for translate. The tests compare the result with the key itself, so a key
// without a text shows up as an unchanged string.
QString enText(const char* key) { return translate(QString::fromLatin1(key)); }

// The table mixes letter cases on purpose: "SENT" and "Paid" must find the same entry as their
// lower-case forms. The last two rows fix the fallback: an unknown or empty status takes the draft
// label and the muted colour, but the receipt_long icon instead of edit_note.
TEST(InvoiceStatusWords, LabelIconAndColourOfEveryStatus) {
    struct Case {
        const char* status;
        const char* labelKey;
        const char* icon;
        // Colours are written without alpha, which is why the comparison below masks it off:
        // 0xFF64748B & 0xFFFFFF is 0x64748B.
        QRgb light;
        QRgb dark;
    };
    const Case cases[] = {
        {"draft", "invoices.status_draft", "edit_note", 0x64748B, 0x94A3B8},
        {"SENT", "invoices.status_sent", "send", 0x06B6D4, 0x06B6D4},
        {"Paid", "invoices.status_paid", "check_circle", 0x10B981, 0x10B981},
        {"overdue", "invoices.status_overdue", "warning", 0xEF4444, 0xEF4444},
        {"cancelled", "invoices.status_cancelled", "cancel", 0x64748B, 0x94A3B8},
        {"refunded", "invoices.status_refunded", "undo", 0xF59E0B, 0xF59E0B},
        {"pending", "invoices.pending", "hourglass_empty", 0x06B6D4, 0x06B6D4},
        {"converted", "invoices.status_converted", "swap_horiz", 0x06B6D4, 0x06B6D4},
        {"archived", "invoices.status_draft", "receipt_long", 0x64748B, 0x94A3B8},
        {"", "invoices.status_draft", "receipt_long", 0x64748B, 0x94A3B8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        // invoiceStatusLabel gives a translation key, not a text. The next check makes sure that
        // the key has a text of its own.
        EXPECT_EQ(invoiceStatusLabel(QString::fromLatin1(c.status)), QString::fromLatin1(c.labelKey));
        EXPECT_NE(enText(c.labelKey), QString::fromLatin1(c.labelKey));
        EXPECT_EQ(invoiceStatusIcon(QString::fromLatin1(c.status)), QString::fromLatin1(c.icon));
        const ColorRole& colour = invoiceStatusColor(QString::fromLatin1(c.status));
        EXPECT_EQ(colour.forMode(false).rgb() & 0xFFFFFF, c.light);
        EXPECT_EQ(colour.forMode(true).rgb() & 0xFFFFFF, c.dark);
    }
}

// Builds a complete sent invoice and lets the case alter it last, so a table row names just what
// differs. The creation day (1 February) and the invoice date (4 March) differ, so a card date
// tells which of the two was used.
Invoice documentWith(std::function<void(Invoice&)> change) {
    Invoice i;
    i.id = QStringLiteral("d1");
    i.invoiceNo = QStringLiteral("INV-7");
    i.clientName = QStringLiteral("Ada");
    i.status = QStringLiteral("sent");
    i.documentType = QStringLiteral("invoice");
    i.total = 12.5;
    i.createdAt = Instant::local(2026, 2, 1, 9, 0);
    i.invoiceDate = Instant::local(2026, 3, 4, 9, 0);
    change(i);
    return i;
}

// Runs the card's facts without any widget: a document and the settings go in, finished texts and
// colours come out. The expected dates go through formatShortDate as well, so the test does not
// depend on the date format.
TEST(InvoiceListCardRules, NumberBadgeClientDatesAndTotal) {
    InvoiceSettings settings;
    settings.currencySymbol = QStringLiteral("$");
    settings.currencyCode = QStringLiteral("USD");
    const QString march = formatShortDate(Instant::local(2026, 3, 4, 9, 0));
    const QString feb = formatShortDate(Instant::local(2026, 2, 1, 9, 0));
    const QString due = formatShortDate(Instant::local(2026, 3, 18, 9, 0));
    struct Case {
        const char* name;
        std::function<void(Invoice&)> change;
        QString number;
        const char* badgeKey;  // null: no badge
        // Compared only when the row has a badge; the QColor() in the other rows is just a filler.
        QColor badgeColor;
        QString client;
        QString date;
        QString due;
        bool dueRed;
    };
    // A missing number still keeps its sign and reads "#-", and a missing client name becomes the
    // common.unknown text. The red due date follows the status, in any letter case: the same 18
    // March is plain on a sent invoice and red on an "OVERDUE" one, whatever day the test runs.
    const Case cases[] = {
        {"plain invoice", [](Invoice&) {}, "#INV-7", nullptr, QColor(), "Ada", march, "", false},
        {"no number, no client", [](Invoice& i) { i.invoiceNo.clear(), i.clientName.clear(); }, "#-", nullptr, QColor(),
         enText("common.unknown"), march, "", false},
        {"receipt", [](Invoice& i) { i.documentType = "receipt"; }, "#INV-7", "invoices.receipt_badge",
         Palette::brandViolet(), "Ada", march, "", false},
        {"credit note", [](Invoice& i) { i.documentType = "credit_note"; }, "#INV-7", "invoices.credit_note",
         Palette::warning(), "Ada", march, "", false},
        {"no invoice date: the creation day", [](Invoice& i) { i.invoiceDate.reset(); }, "#INV-7", nullptr, QColor(),
         "Ada", feb, "", false},
        {"due date, sent", [](Invoice& i) { i.dueDate = Instant::local(2026, 3, 18, 9, 0); }, "#INV-7", nullptr,
         QColor(), "Ada", march, due, false},
        {"due date, overdue in red",
         [](Invoice& i) { i.dueDate = Instant::local(2026, 3, 18, 9, 0), i.status = "OVERDUE"; }, "#INV-7", nullptr,
         QColor(), "Ada", march, due, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Invoice doc = documentWith(c.change);
        const InvoiceListCardFacts f = invoiceListCardFacts(doc, settings);
        EXPECT_EQ(f.numberText, c.number);
        EXPECT_EQ(f.badgeText, c.badgeKey ? enText(c.badgeKey) : QString());
        if (c.badgeKey) {
            EXPECT_EQ(f.badgeColor, c.badgeColor);
        }
        EXPECT_EQ(f.clientText, c.client);
        EXPECT_EQ(f.dateText, c.date);
        EXPECT_EQ(f.dueText, c.due);
        EXPECT_EQ(f.dueOverdue, c.dueRed);
        // Status text and colour are taken from the same lookups that the first test checks value
        // by value, so here it is enough that the card passes them on.
        EXPECT_EQ(f.statusText, translate(invoiceStatusLabel(doc.status)));
        EXPECT_EQ(f.statusColor, invoiceStatusColor(doc.status)());
    }
    // The total is in the document's own currency.
    const InvoiceListCardFacts usd = invoiceListCardFacts(documentWith([](Invoice&) {}), settings);
    // The check looks for the symbol alone, so it holds however the amount itself is formatted.
    EXPECT_TRUE(usd.totalText.contains(QStringLiteral("$"))) << usd.totalText.toStdString();
    const InvoiceListCardFacts eur = invoiceListCardFacts(
        documentWith([](Invoice& i) { i.currencyCode = "EUR", i.currencySymbol = "€"; }), settings);
    EXPECT_TRUE(eur.totalText.contains(QStringLiteral("€"))) << eur.totalText.toStdString();
    // The document's euro replaces the dollar of the settings; it is not shown beside it.
    EXPECT_FALSE(eur.totalText.contains(QStringLiteral("$")));
    // With nothing open the note is empty, so no "0" line appears. Otherwise the number stands
    // before both status words.
    EXPECT_EQ(invoicesOpenCountNote(0), "");
    EXPECT_EQ(invoicesOpenCountNote(4),
              "4 " + enText("invoices.status_overdue") + " / " + enText("invoices.status_sent"));
}

// Puts a real screen over the fixture's database and replaces whatever leads out of it with
// callbacks that append to events. The tests compare that list as a whole, so both the calls and
// their order count. Timers move by hand, and the job selection stays open until closePage is
// called.
class InvoicesScreenTest : public test::VehicleUiTest {
protected:
    void SetUp() override {
        VehicleUiTest::SetUp();
        // The focus flag is looked up by the list's config, not through a screen, so it is put
        // back before the test opens one.
        searchFocused(invoicesListBodyConfig()).set(false);
    }
    // Gives a new repository by value at each call, over the same database and attached to the
    // fixture's sync engine.
    InvoiceRepo invoiceRepo() {
        InvoiceRepo r(repoDeps());
        r.setSyncEngine(&engine());
        return r;
    }
    InvoicesScreen::Deps deps() {
        InvoicesScreen::Deps d;
        d.body.repo = invoiceRepo();
        d.body.provider = &provider;
        d.body.settings = [] { return InvoiceSettings{}; };
        // The "paid" suffix records the markPaid flag, so the two ways to open a document differ
        // in events.
        d.body.openDetail = [this](const QString& id, bool markPaid) {
            events << QStringLiteral("open %1%2").arg(id, markPaid ? QStringLiteral(" paid") : QString());
        };
        d.go = [this](const QString& location) { events << "go " + location; };
        d.openSettings = [this] { events << "settings"; };
        // The coroutine notes the opening at once, then waits for openPage to change its object
        // name, and notes the closing when it resumes. The gap between the two lets a test see
        // what the screen does while the page is still open.
        d.openJobSelection = [this]() -> QCoro::Task<void> {
            events << "jobs opened";
            QObject* page = openPage.get();
            co_await qCoro(page, &QObject::objectNameChanged);
            events << "jobs closed";
        };
        d.markOverdue = [this] { events << "overdue"; };
        // Reports the tour as active for whatever key is asked, so an opened screen wants to run
        // it.
        d.isTourActive = [](const QString&) { return true; };
        // Keeps the steps for later checks and drops both callbacks, so from the screen's side the
        // tour is started but not ended.
        d.runTour = [this](QWidget*, QList<TourStep> steps, std::function<void()>, std::function<void()>) {
            events << QStringLiteral("tour with %1 steps").arg(steps.size());
            tourSteps = steps;
        };
        d.finishTour = [](QPointer<QWidget>, bool, std::function<QWidget*()>) -> QCoro::Task<void> { co_return; };
        // With the manual source the search pause passes only when a test calls timers.advance,
        // not with real time.
        d.timers = &timers;
        return d;
    }
    // Given deps replace the default set as a whole, so a test that changes one callback starts
    // from deps() and edits the copy. Adding the screen to the layout hands it to the layout's
    // widget; a test that opens several deletes them itself.
    InvoicesScreen* open(InvoicesScreen::Route route = {}, std::optional<InvoicesScreen::Deps> given = {}) {
        auto* screen = new InvoicesScreen(std::move(route), given ? *given : deps());
        layout->addWidget(screen);
        screen->show();
        settle();
        return screen;
    }
    void waitLoaded(InvoicesScreen* s) {
        EXPECT_TRUE(waitUntil([&] {
            // The body may have no controller yet, so a null member counts as still loading.
            const auto* c = s->listBody()->member();
            return c && !c->state().loading;
        }));
        settle();
    }
    // Filled by position: id, status, type, client, total, date, user, clientId, deleted. A new
    // field belongs at the end, because one in the middle would shift the values of the longer add
    // calls.
    struct Doc {
        QString id{};
        QString status = QStringLiteral("sent");
        QString type = QStringLiteral("invoice");
        QString client = QStringLiteral("Ada");
        double total = 10;
        QString date = QStringLiteral("2026-03-04T09:00:00.000Z");
        QString user{};  // the signed-in user when empty
        QString clientId{};
        bool deleted = false;
    };
    // Writes the row straight into the table. The one date serves as invoice, due, creation and
    // update date; an empty clientId is stored as null, and a deleted document keeps its row with
    // deleted_at set.
    void add(const Doc& d) {
        exec(
            QStringLiteral(
                "INSERT INTO invoices (id, user_id, invoice_no, client_name, client_id, status, document_type, "
                "total, invoice_date, due_date, created_at, updated_at, deleted_at) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)"),
            {d.id, d.user.isEmpty() ? userId : d.user, QStringLiteral("N-") + d.id, d.client,
             d.clientId.isEmpty() ? SqlValue() : SqlValue(d.clientId), d.status, d.type, d.total, d.date, d.date,
             d.date, d.date, d.deleted ? SqlValue(nowUtcIso()) : SqlValue()});
    }
    // Sorted by default for tests that ask which rows are listed. Pass false where the order on
    // screen is what is tested.
    QStringList shownIds(InvoicesScreen* s, bool sorted = true) {
        QStringList ids = s->listBody()->view()->shownIds();
        if (sorted) ids.sort();
        return ids;
    }
    // Total and open count are separate values that may arrive at different moments, so the wait
    // ends when both fit at the same time. It returns false if that does not happen in time.
    bool countsAre(InvoicesScreen* s, qint64 total, qint64 open) {
        return waitUntil([&] {
            return s->listBody()->totalCount()->count() == total && s->listBody()->openCount()->count() == open;
        });
    }
    // Qt emits objectNameChanged only when the name really changes, so the counter supplies a new
    // one for each closing: "1", then "2".
    void closePage() { openPage->setObjectName(QString::number(++closings)); }

    // Makes the list controller for a query on a repository of its own. The screen receives the
    // address of this provider through deps.
    ListProvider<lists::InvoiceListQuery, Invoice> provider{
        [this](const lists::InvoiceListQuery& q) { return invoicesListController(q, invoiceRepo()); }};
    ManualTimerSource timers;
    std::unique_ptr<QObject> openPage = std::make_unique<QObject>();
    int closings = 0;
    QStringList events;
    QList<TourStep> tourSteps;
};

// Ten rows go in and six are listed: the quote, the receipt, the deleted row and the other user's
// row stay out. Three of the six are open: sent, overdue and the sent credit note.
TEST_F(InvoicesScreenTest, InvoicesAndCreditNotesListedAndCountedByStatus) {
    add({"draft", "draft"});
    add({"sent", "sent"});
    add({"over", "overdue"});
    add({"paid", "paid"});
    add({"gone", "cancelled"});
    add({"credit", "sent", "credit_note"});
    add({"quote", "sent", "quote"});
    add({"receipt", "paid", "receipt"});
    add({"deleted", "sent", "invoice", "Ada", 10, "2026-03-04T09:00:00.000Z", {}, {}, true});
    add({"theirs", "sent", "invoice", "Ada", 10, "2026-03-04T09:00:00.000Z", "someone-else"});
    InvoicesScreen* s = open();
    waitLoaded(s);
    EXPECT_EQ(shownIds(s), QStringList({"credit", "draft", "gone", "over", "paid", "sent"}));
    ASSERT_TRUE(countsAre(s, 6, 3));
    ListCountCard* card = s->listBody()->countCard();
    // The card's number is waited for separately from the counts it shows.
    ASSERT_TRUE(waitUntil([&] { return card->shownCount() == 6; }));
    EXPECT_EQ(card->text(), enText("menu.invoices") + ": 6");
    EXPECT_EQ(card->note(), invoicesOpenCountNote(3));

    struct Case {
        int chip;
        std::optional<QString> status;
        QStringList ids;
        qint64 open;
    };
    // The chip without a status comes last, so it is tested as the way back from a filter and must
    // restore all six rows. The sent chip also finds the credit note, which gives 2 listed and 2
    // open.
    const Case cases[] = {
        {1, "draft", {"draft"}, 0},    {2, "sent", {"credit", "sent"}, 2},
        {3, "paid", {"paid"}, 0},      {4, "overdue", {"over"}, 1},
        {5, "cancelled", {"gone"}, 0}, {0, std::nullopt, {"credit", "draft", "gone", "over", "paid", "sent"}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chip);
        test::mouseClick(s->statusChips()[c.chip]);
        waitLoaded(s);
        EXPECT_EQ(s->state().value().status, c.status);
        EXPECT_EQ(shownIds(s), c.ids);
        ASSERT_TRUE(countsAre(s, c.ids.size(), c.open));
        // Exactly one chip is selected after a click, so the former one must have let go.
        for (int i = 0; i < s->statusChips().size(); ++i) EXPECT_EQ(s->statusChips()[i]->selected(), i == c.chip);
    }
    // A filter that matches nothing: the card takes no room, the list says so.
    test::mouseClick(s->statusChips()[1]);
    // The row is removed behind the screen's back while the draft filter is on. The counts must
    // follow the table without a reload or another click.
    exec("DELETE FROM invoices WHERE id = 'draft'");
    ASSERT_TRUE(countsAre(s, 0, 0));
    EXPECT_TRUE(waitUntil([&] { return card->shownCount() == 0; }));
    // Because a status is chosen, the empty list shows the no-results view.
    EXPECT_EQ(s->listBody()->emptyView(), ListEmptySpec::noResults());

    // Tapping the chosen chip changes nothing.
    int changes = 0;
    QObject::connect(&s->state(), &ListStateBase::changed, [&] { ++changes; });
    test::mouseClick(s->statusChips()[1]);
    EXPECT_EQ(changes, 0);
    // A second click does not switch the filter off; the way back is chip 0.
    EXPECT_TRUE(s->statusChips()[1]->selected());
}

// Dates, names and totals all rise from a to c, so recent, nameZa and amountHigh give the same
// order here. The update after the loop is what tells the amount sort apart. Only b is sent, hence
// one open document under every sort.
TEST_F(InvoicesScreenTest, SortsOrderTheRowsAndKeepTheCounts) {
    add({"b", "sent", "invoice", "Bea", 30, "2026-03-02T09:00:00.000Z"});
    add({"a", "paid", "invoice", "Ada", 5, "2026-03-01T09:00:00.000Z"});
    add({"c", "draft", "credit_note", "Cem", 50, "2026-03-03T09:00:00.000Z"});
    InvoicesScreen* s = open();
    waitLoaded(s);
    struct Case {
        InvoiceSort sort;
        QStringList order;
    };
    for (const Case& c : {Case{InvoiceSort::recent, {"c", "b", "a"}}, Case{InvoiceSort::nameAz, {"a", "b", "c"}},
                          Case{InvoiceSort::nameZa, {"c", "b", "a"}}, Case{InvoiceSort::amountHigh, {"c", "b", "a"}}}) {
        SCOPED_TRACE(memberName(c.sort).toStdString());
        // Sets the sort in the screen's state directly, without going through the menu.
        s->state().update([&](InvoicesListValues& v) { v.sort = c.sort; });
        waitLoaded(s);
        EXPECT_EQ(shownIds(s, false), c.order);
        ASSERT_TRUE(countsAre(s, 3, 1));
    }
    // amountHigh is its own order, not the date's.
    exec("UPDATE invoices SET total = 99 WHERE id = 'a'");
    // With 99 for a, 50 for c and 30 for b the order becomes a, c, b, although a has the oldest
    // date. The open list must rearrange itself after the change in the table.
    EXPECT_TRUE(waitUntil([&] { return shownIds(s, false) == QStringList({"a", "c", "b"}); }));
    // The label follows the state, even though the menu was not used to set it.
    EXPECT_EQ(s->sortMenu()->label(), enText("invoices.sort_amount_high_low"));
}

TEST_F(InvoicesScreenTest, TheChosenToDayCountsWholeAndTheChipShowsTheRange) {
    // Turns a local time into the UTC text the table holds, so the day borders below are local
    // midnights in whatever zone the test runs.
    auto at = [](int day, int h, int m) { return toUtcIsoOrNull(Instant::local(2026, 5, day, h, m)).value(); };
    // The rows sit on both sides of each border of 3 to 5 May: 5 May 23:59 and 3 May 00:00 belong
    // to the range, 6 May 00:00 and 2 May 23:59 do not.
    add({"in", "sent", "invoice", "Ada", 10, at(5, 23, 59)});
    add({"first", "sent", "invoice", "Ada", 10, at(3, 0, 0)});
    add({"after", "sent", "invoice", "Ada", 10, at(6, 0, 0)});
    add({"before", "sent", "invoice", "Ada", 10, at(2, 23, 59)});
    InvoicesScreen::Deps d = deps();
    std::optional<DateRange> offered;
    // Answers at once with 3 to 5 May and keeps the range it was offered. It writes to a local by
    // reference, so each pick is awaited inside the test.
    d.pickRange = [&](QWidget*, QDate first, std::optional<DateRange> initial,
                      QDate) -> QCoro::Task<std::optional<DateRange>> {
        EXPECT_EQ(first, QDate(2020, 1, 1));
        offered = initial;
        co_return DateRange{QDate(2026, 5, 3), QDate(2026, 5, 5)};
    };
    InvoicesScreen* s = open({}, d);
    waitLoaded(s);
    EXPECT_EQ(s->dateChipForTest()->label(), enText("invoices.date_filter"));
    EXPECT_EQ(s->dateChipForTest()->icon(), "calendar_today");
    // The clear button exists only while a range is set; here it is null, and after the pick it is
    // not.
    EXPECT_EQ(s->dateClearButtonForTest(), nullptr);
    await(s->pickDateRange());
    settle();
    waitLoaded(s);
    EXPECT_EQ(shownIds(s), QStringList({"first", "in"}));
    ASSERT_TRUE(countsAre(s, 2, 2));
    EXPECT_EQ(s->dateChipForTest()->label(), formatShortDate(Instant::local(2026, 5, 3)) + QStringLiteral(" \u2013 ") +
                                                 formatShortDate(Instant::local(2026, 5, 5)));
    EXPECT_TRUE(s->dateChipForTest()->selected());
    ASSERT_NE(s->dateClearButtonForTest(), nullptr);
    // The second pick must start from the range already chosen. It is offered 5 May as its end,
    // the day that was picked, not the day after it.
    await(s->pickDateRange());
    ASSERT_TRUE(offered.has_value());
    EXPECT_EQ(offered->end, QDate(2026, 5, 5));
    s->clearDateRange();
    settle();
    waitLoaded(s);
    EXPECT_EQ(shownIds(s).size(), 4);
    ASSERT_TRUE(countsAre(s, 4, 4));
}

// One table covers the ways to enter the screen, then a last screen serves typing, the settings
// button and the tour steps. In the table both documents are sent, so the open count equals the
// number listed.
TEST_F(InvoicesScreenTest, SearchRouteInputsCreateAndTheTour) {
    add({"ada", "sent", "invoice", "Ada Lovelace"});
    add({"bob", "sent", "invoice", "Bob Stone", 10, "2026-03-04T09:00:00.000Z", {}, "c-9"});
    const QString tour = QStringLiteral("tour with 6 steps");
    struct Case {
        const char* name;
        InvoicesScreen::Route route;
        QStringList ids;
        // What events holds once the list has loaded, while a job selection may still be open;
        // after is what closing that page adds.
        QStringList before;
        QStringList after;
    };
    // Route values go by position: the action, the search, the client. Overdue marking comes first
    // on every route. With "create" the tour has to wait, or it would start underneath the job
    // selection.
    const Case cases[] = {
        {"q searches at once",
         {std::nullopt, QStringLiteral("Lovelace"), std::nullopt},
         {"ada"},
         {"overdue", tour},
         {}},
        {"blank q is no search",
         {std::nullopt, QStringLiteral("   "), std::nullopt},
         {"ada", "bob"},
         {"overdue", tour},
         {}},
        {"client narrows", {std::nullopt, std::nullopt, QStringLiteral("c-9")}, {"bob"}, {"overdue", tour}, {}},
        {"create opens the job selection, the tour after it",
         {QStringLiteral("create"), std::nullopt, std::nullopt},
         {"ada", "bob"},
         {"overdue", "jobs opened"},
         {"jobs closed", tour}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        InvoicesScreen* s = open(c.route);
        waitLoaded(s);
        EXPECT_EQ(events, c.before);
        EXPECT_EQ(shownIds(s), c.ids);
        ASSERT_TRUE(countsAre(s, c.ids.size(), c.ids.size()));
        // A blank q is left out here, since it sets no filter and both rows stay listed.
        if (c.route.search && !c.route.search->trimmed().isEmpty()) {
            EXPECT_EQ(s->searchField()->text(), *c.route.search);
        }
        // Called on every route: where no job selection is open nothing waits for the signal, so
        // events must stay as it was.
        closePage();
        settle();
        EXPECT_EQ(events, c.before + c.after);
        // Removes the screen before the next route, so that the next case's events come from one
        // screen.
        delete s;
    }

    // Typing searches once after the pause; the clear button at once.
    InvoicesScreen* s = open();
    waitLoaded(s);
    int changes = 0;
    QObject::connect(&s->state(), &ListStateBase::changed, [&] { ++changes; });
    // The three texts come 100 ms apart, and at 300 ms there is still no change, because each new
    // text starts the pause again. Another 200 ms makes 300 ms since "Bob", and the search goes
    // out once, with the whole word.
    for (const char* text : {"B", "Bo", "Bob"}) {
        s->searchField()->input()->setText(QString::fromLatin1(text));
        timers.advance(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(changes, 0);
    timers.advance(std::chrono::milliseconds(200));
    EXPECT_EQ(changes, 1);
    waitLoaded(s);
    EXPECT_EQ(shownIds(s), QStringList({"bob"}));
    // No timer is advanced after this, so the empty search must reach the state directly.
    s->searchField()->clearButton()->clear();
    EXPECT_EQ(s->state().value().searchText, "");

    // The settings button, the back button and a row's tap.
    events.clear();
    test::mouseClick(s->settingsButton());
    // Clearing the search reloads the list. The steps are checked further down only when rows are
    // on screen again.
    waitLoaded(s);
    ASSERT_FALSE(s->listBody()->view()->shownIds().isEmpty());
    EXPECT_EQ(events, QStringList({"settings"}));
    // Every step but the intro points at a part that is on screen and has its texts.
    ASSERT_EQ(tourSteps.size(), 6);
    for (const TourStep& step : tourSteps) {
        EXPECT_NE(enText(step.titleKey.toLatin1().constData()), step.titleKey);
        EXPECT_NE(enText(step.bodyKey.toLatin1().constData()), step.bodyKey);
        // The intro step has texts but no part to point at, so only its texts are checked.
        if (step.intro) continue;
        EXPECT_TRUE(isTourStepShowable(s, step)) << step.key.toStdString();
    }
}

// Asks the count queries directly, without a screen. The blank search text must not narrow the
// count, or the first result would be 0 instead of 1.
TEST_F(InvoicesScreenTest, CountsAreZeroWhenSignedOut) {
    add({"a"});
    InvoiceRepo repo = invoiceRepo();
    lists::InvoiceListQuery q;
    q.searchText = QStringLiteral("  ");
    EXPECT_EQ(await(firstList(invoiceCountByFilter(q, repo))), std::vector<qint64>{1});
    await(client->signOut());
    // The same repository object is used before and after signing out, so it has to look at the
    // current user when asked. The answer is a count of 0, not an error or an empty list.
    EXPECT_EQ(await(firstList(invoiceCountByFilter(q, repo))), std::vector<qint64>{0});
    EXPECT_EQ(await(firstList(openInvoiceCountByFilter(q, repo))), std::vector<qint64>{0});
}

}  // namespace
}  // namespace qw
