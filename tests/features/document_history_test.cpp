// The counter's sales history over the real tables: which documents are listed, the filters,
// the walk-in search, the orders and day headers, today's takings split by method, and the
// day's query starting again at local midnight on a driven clock.
#include "core/timer.h"
#include "core/translations.h"
#include "features/lists/record_list_view.h"
#include "features/pos/document_history_screen.h"
#include "ui/date_helpers.h"
#include "ui/lists/search_input.h"
#include "ui/tappable_surface.h"
#include "vehicle_ui_fixture.h"

#include <QLineEdit>

namespace qw {

// Failures name the money, not its bytes.
void PrintTo(const PosDayTotals& t, std::ostream* out) {
    *out << t.count << " sales";
    // Without currencies only the count is printed, as for a day with no sales.
    for (const PosCurrencyTotals& c : t.currencies)
        *out << "; " << c.currencyCode.toStdString() << " " << c.total << " (cash " << c.cash << ", card " << c.card
             << ", other " << c.other << ")";
}

namespace {

using namespace synctest;

QString enText(const char* key) { return translate(QString::fromLatin1(key)); }

// Today's takings in one currency (the settings' when the documents name none).
PosDayTotals inOne(qint64 count, double total, double cash, double card, double transfer) {
    // The currency code and symbol stay empty, matching rows that name none. The transfer amount
    // lands in the field for other methods.
    return {count, {PosCurrencyTotals{{}, {}, total, cash, card, transfer}}};
}

// A row is one payment together with its document, so a document with two payments appears twice
// with the same id and total. The total must be taken once per id: two rows of a 100 sale give 100
// and a count of 1, not 200 and 2.
TEST(PosDayTotalsSum, EachDocumentOnceSplitByItsPaymentsAndItsOwnMethod) {
    struct Case {
        const char* name;
        std::vector<PosDayRow> rows;
        PosDayTotals expected;
    };
    // What the payments do not cover goes under the document's own method: 100 sold as cash with
    // 70 paid by card leaves 30 for cash. A refund is summed with its sign, so 100 and -30 give
    // 70, still with one sale counted.
    const Case cases[] = {
        {"60 cash and 40 card of 100",
         {{"a", 100, "CASH", "cash", 60}, {"a", 100, "CASH", "card", 40}},
         inOne(1, 100, 60, 40, 0)},
        {"card 70 of 100 sold as cash: the rest is cash", {{"a", 100, "CASH", "card", 70}}, inOne(1, 100, 30, 70, 0)},
        {"no payments: all under its own method", {{"a", 50, "transfer", "", 0}}, inOne(1, 50, 0, 0, 50)},
        {"CARD upper case is card", {{"a", 20, "CARD", "", 0}}, inOne(1, 20, 0, 20, 0)},
        {"a refund lowers the total, not the count",
         {{"a", 100, "cash", "", 0}, {"r", -30, "cash", "", 0}},
         inOne(1, 70, 70, 0, 0)},
        {"nothing", {}, PosDayTotals{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sumPosDayTotals(c.rows), c.expected);
    }
}

TEST(PosDayTotalsSum, SalesInDifferentCurrenciesAreNeverAddedTogether) {
    struct Case {
        const char* name;
        std::vector<PosDayRow> rows;
        PosDayTotals expected;
    };
    // The code is compared without its surrounding blanks as well, so " eur" joins EUR and makes
    // 100 + 20 = 120. In the last case the 50 pounds split into 30 by card and a rest of 20 under
    // the sale's own method, cash.
    const Case cases[] = {
        {"euros and dollars apart, in the order first sold; the code's letter case does not split one",
         {{"a", 100, "cash", "", 0, "EUR", "€"},
          {"b", 40, "card", "", 0, "USD", "$"},
          {"c", 20, "cash", "", 0, " eur", "€"}},
         {3, {PosCurrencyTotals{"EUR", "€", 120, 120, 0, 0}, PosCurrencyTotals{"USD", "$", 40, 0, 40, 0}}}},
        {"a refund in dollars lowers the dollars only",
         {{"a", 100, "cash", "", 0, "EUR", "€"},
          {"b", 40, "cash", "", 0, "USD", "$"},
          {"r", -15, "cash", "", 0, "USD", "$"}},
         {2, {PosCurrencyTotals{"EUR", "€", 100, 100, 0, 0}, PosCurrencyTotals{"USD", "$", 25, 25, 0, 0}}}},
        {"a sale's payments stay in its currency",
         {{"a", 50, "CASH", "card", 30, "GBP", "£"}, {"b", 10, "transfer", "", 0, "EUR", "€"}},
         {2, {PosCurrencyTotals{"GBP", "£", 50, 20, 30, 0}, PosCurrencyTotals{"EUR", "€", 10, 0, 0, 10}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sumPosDayTotals(c.rows), c.expected);
    }
}

TEST(PosHistoryDayHeaders, FirstRowAndEachNewDayOnlyAndNoneByAmount) {
    const Instant now = Instant::local(2026, 6, 10, 12, 0);
    // The default creation time lies months before the invoice dates, so a header taken from the
    // wrong field would show.
    auto doc = [](const char* id, std::optional<Instant> date, Instant created = Instant::local(2026, 1, 1, 8, 0)) {
        Invoice i;
        i.id = QString::fromLatin1(id);
        i.invoiceDate = date;
        i.createdAt = created;
        return i;
    };
    // The first two fall on the same day, the second exactly at midnight, so only the first gets a
    // header. One minute earlier is already yesterday. The last has no invoice date and is placed
    // by its creation time, 1 June.
    const std::vector<Invoice> rows = {
        doc("t1", Instant::local(2026, 6, 10, 0, 1)),
        doc("t2", Instant::local(2026, 6, 10, 0, 0)),
        doc("y1", Instant::local(2026, 6, 9, 23, 59)),
        doc("old", std::nullopt, Instant::local(2026, 6, 1, 9, 0)),
    };
    struct Case {
        int index;
        std::optional<QString> header;
    };
    for (const Case& c : {Case{0, enText("common.today")}, Case{1, std::nullopt}, Case{2, enText("common.yesterday")},
                          Case{3, formatShortDate(Instant::local(2026, 6, 1, 9, 0))}}) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(posHistoryDayHeader(rows, c.index, PosSaleSort::recent, now), c.header);
        // Sorted by amount, neighbouring rows need not share a day, so not even the first row has
        // a header.
        EXPECT_EQ(posHistoryDayHeader(rows, c.index, PosSaleSort::amountHigh, now), std::nullopt);
    }
    // If the lookup gave back the bare key, the header comparisons above could match without any
    // real text.
    EXPECT_NE(enText("common.yesterday"), "common.yesterday");
}

// Writes documents and payments straight into the tables and reads them back through the
// repository's watched queries, so the tests cover the SQL as well as the code around it.
class DocumentHistoryTest : public test::VehicleUiTest {
protected:
    InvoiceRepo invoiceRepo() {
        FeatureRepo::Deps d = repoDeps();
        d.translate = [](const QString& key) { return translate(key); };
        InvoiceRepo r(d);
        r.setSyncEngine(&engine());
        return r;
    }
    // Filled by position, so the order of the fields matters to every add call. Fields left off at
    // the end keep their defaults, but an explicit {} gives an empty string: the walk-in sale ends
    // with {} for clientId and so has no client instead of c1.
    struct Doc {
        QString id{};
        QString type = QStringLiteral("receipt");
        QString status = QStringLiteral("paid");
        double total = 10;
        QString date{};  // UTC text; now when empty
        QString method = QStringLiteral("cash");
        QString notes{};
        QString creditOf{};
        QString clientId = QStringLiteral("c1");
        QString currencyCode = QStringLiteral("EUR");
        QString currencySymbol = QStringLiteral("€");
    };
    void add(const Doc& d) {
        // Empty notes, credit reference and client id are stored as NULL, not as empty text. Only
        // the invoice date follows the given date; the due, creation and update times are the
        // present moment.
        exec(QStringLiteral("INSERT INTO invoices (id, user_id, invoice_no, client_name, client_id, status, "
                            "document_type, total, invoice_date, due_date, created_at, updated_at, payment_method, "
                            "internal_notes, credit_note_of, currency_code, currency_symbol) "
                            "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
             {d.id, userId, QStringLiteral("R-") + d.id, d.clientId.isEmpty() ? QString() : QStringLiteral("Ada"),
              d.clientId.isEmpty() ? SqlValue() : SqlValue(d.clientId), d.status, d.type, d.total,
              d.date.isEmpty() ? nowUtcIso() : d.date, nowUtcIso(), nowUtcIso(), nowUtcIso(), d.method,
              d.notes.isEmpty() ? SqlValue() : SqlValue(d.notes),
              d.creditOf.isEmpty() ? SqlValue() : SqlValue(d.creditOf), d.currencyCode, d.currencySymbol});
    }
    void pay(const QString& invoiceId, const QString& method, double amount, const QString& status = "confirmed",
             double tip = 0) {
        // The id is made of invoice, method and amount, so the same payment cannot be added twice
        // to one invoice. The currency is pounds although the documents default to euros, so
        // totals that took the payment's currency would come out wrong.
        exec(QStringLiteral("INSERT INTO job_payments (id, user_id, job_id, invoice_id, amount, currency, method, "
                            "status, tip_amount) VALUES (?,?,?,?,?,?,?,?,?)"),
             {QStringLiteral("p-") + invoiceId + method + QString::number(amount), userId, QStringLiteral("j"),
              invoiceId, amount, QStringLiteral("GBP"), method, status, tip});
    }
    QStringList listed(PosHistoryQuery q, bool sorted = true) {
        std::vector<Invoice> rows = await(firstList(watchPosSales(q, invoiceRepo(), 100)));
        QStringList ids;
        for (const Invoice& i : rows) ids << i.id;
        // Sorted by id for the tests that ask only which documents are listed. Passing false keeps
        // the query's own order.
        if (sorted) ids.sort();
        return ids;
    }
};

TEST_F(DocumentHistoryTest, WhatIsListedAndTheFilters) {
    // Receipts are listed, an invoice only with the counter's mark in its notes, and a credit note
    // only when it belongs to a listed document. So posinv and cn_rcpt appear, while plain and
    // cn_plain do not.
    add({"rcpt", "receipt", "paid", 300});
    add({"posinv", "invoice", "sent", 80, {}, "card", "__pos__"});
    add({"plain", "invoice", "sent", 90});
    add({"cn_rcpt", "credit_note", "paid", -20, {}, "cash", {}, "rcpt"});
    add({"cn_plain", "credit_note", "paid", -5, {}, "cash", {}, "plain"});
    add({"refund", "receipt", "paid", -500});
    add({"waiting", "receipt", "pending", 15, {}, "card"});
    add({"walkin", "receipt", "paid", 7, {}, "cash", {}, {}, {}});
    // Sold as cash but paid by card: the payment decides.
    add({"cardpaid", "receipt", "paid", 40, {}, "CASH"});
    pay("cardpaid", "CARD", 40);
    pay("rcpt", "cash", 300);

    struct Case {
        PosSaleFilter filter;
        QStringList ids;
    };
    // The ids stand in alphabetical order because listed sorts them. A pending receipt does not
    // count as unpaid, and the refund filter takes both credit notes and receipts below zero. The
    // method filters use the document's own method where there is no payment, as for posinv and
    // waiting.
    const Case cases[] = {
        {PosSaleFilter::none, {"cardpaid", "cn_rcpt", "posinv", "rcpt", "refund", "waiting", "walkin"}},
        {PosSaleFilter::pending, {"waiting"}},
        {PosSaleFilter::unpaid, {"posinv"}},
        {PosSaleFilter::refund, {"cn_rcpt", "refund"}},
        {PosSaleFilter::card, {"cardpaid", "posinv", "waiting"}},
        {PosSaleFilter::cash, {"cn_rcpt", "rcpt", "refund", "walkin"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(memberName(c.filter).toStdString());
        EXPECT_EQ(listed({QString(), PosSaleSort::recent, c.filter}), c.ids);
    }
    // A word of the walk-in label finds the sales without a client; other words do not.
    EXPECT_EQ(listed({QStringLiteral("walk-in"), PosSaleSort::recent, PosSaleFilter::none}), QStringList({"walkin"}));
    // The second word of the label is found just like the first.
    EXPECT_EQ(listed({QStringLiteral("customer"), PosSaleSort::recent, PosSaleFilter::none}), QStringList({"walkin"}));
    EXPECT_EQ(listed({QStringLiteral("R-posinv"), PosSaleSort::recent, PosSaleFilter::none}), QStringList({"posinv"}));
    // By amount the refund of -500 comes before the sale of 300.
    const QStringList byAmount = listed({QString(), PosSaleSort::amountHigh, PosSaleFilter::none}, false);
    // Amounts are compared by size without their sign. The length is checked first so that a short
    // list fails clearly.
    ASSERT_GE(byAmount.size(), 2);
    EXPECT_EQ(byAmount.mid(0, 2), QStringList({"refund", "rcpt"}));
}

TEST_F(DocumentHistoryTest, TodaysTakingsAndTheMidnightRestart) {
    // Ten minutes before local midnight.
    Instant now = Instant::local(2026, 6, 10, 23, 50);
    // Turns a local time in June 2026 into the stored UTC text, so the day limits hold in whatever
    // time zone the test runs.
    auto at = [](int day, int h, int m) { return toUtcIsoOrNull(Instant::local(2026, 6, day, h, m)).value(); };
    // One minute before the day starts. Its large total would stand out if it were counted.
    add({"y", "receipt", "paid", 999, at(9, 23, 59)});
    add({"a", "receipt", "paid", 100, at(10, 9, 0), "CASH"});
    pay("a", "cash", 60);
    pay("a", "card", 40, "confirmed", 5);  // the tip stays out: card 35, and 5 under CASH
    add({"refund", "receipt", "paid", -30, at(10, 10, 0), "cash"});
    add({"cn", "credit_note", "paid", -10, at(10, 11, 0), "card", {}, "a"});
    add({"pend", "receipt", "pending", 70, at(10, 11, 0)});
    add({"void", "receipt", "cancelled", 80, at(10, 11, 0)});
    add({"plain", "invoice", "paid", 500, at(10, 11, 0)});

    // Declared before the watch that points to it, so it is destroyed after it.
    ManualTimerSource timers;
    PosDayTotalsWatch::Deps d;
    d.repo = invoiceRepo();
    d.timers = &timers;
    // Reads the variable at each call, so assigning to it later moves the watch's clock.
    d.now = [&] { return now; };
    PosDayTotalsWatch watch(d);
    watch.start();
    // The first result can arrive after start, so the test waits for a counted sale before
    // comparing.
    ASSERT_TRUE(waitUntil([&] { return watch.totals().has_value() && watch.totals()->count > 0; }));
    EXPECT_EQ(watch.dayStart(), at(10, 0, 0));
    // Only sale a is counted. The total is 100 - 30 - 10 = 60: the refund lowers cash and the
    // credit note lowers card, leaving 35 cash and 25 card. The pending and cancelled receipts and
    // the plain invoice add nothing.
    EXPECT_EQ(*watch.totals(), (PosDayTotals{1, {PosCurrencyTotals{"EUR", "€", 60, 60 + 5 - 30, 35 - 10, 0}}}));

    // Past midnight the day's query starts again: yesterday's sales leave "today".
    now = Instant::local(2026, 6, 11, 0, 0, 2);
    // Midnight is ten minutes after the start, so eleven minutes fire the timer. The clock was
    // moved first, because the restarted query takes its new day from it.
    timers.advance(std::chrono::minutes(11));
    ASSERT_TRUE(waitUntil([&] { return watch.dayStart() == at(11, 0, 0) && watch.totals()->count == 0; }));
    EXPECT_EQ(*watch.totals(), PosDayTotals{});
    add({"new", "receipt", "paid", 12, at(11, 0, 1), "card"});
    // No timer is moved here: the running query itself picks up the new row.
    ASSERT_TRUE(waitUntil([&] { return watch.totals()->count == 1; }));
    EXPECT_EQ(*watch.totals(), (PosDayTotals{1, {PosCurrencyTotals{"EUR", "€", 12, 0, 12, 0}}}));
    // A sale in another currency is its own total, read with its document's currency.
    add({"usd", "receipt", "paid", 30, at(11, 0, 2), "cash", {}, {}, QStringLiteral("c1"), "USD", "$"});
    ASSERT_TRUE(waitUntil([&] { return watch.totals()->count == 2; }));
    EXPECT_EQ(
        *watch.totals(),
        (PosDayTotals{2, {PosCurrencyTotals{"EUR", "€", 12, 0, 12, 0}, PosCurrencyTotals{"USD", "$", 30, 30, 0, 0}}}));
    // And the next midnight is waited for again.
    EXPECT_EQ(timers.activeCount(), 1);
}

TEST_F(DocumentHistoryTest, TheScreenStartsFromTheRouteSearchAndATapRunsTheAction) {
    add({"r1", "receipt", "paid", 10});
    add({"r2", "receipt", "paid", 20});
    ManualTimerSource timers;
    // The provider, the timers and the list of tapped ids live on this stack and are used by the
    // screen, so they must outlast it.
    ListProvider<PosHistoryQuery, Invoice> provider{
        [this](const PosHistoryQuery& q) { return posHistoryController(q, invoiceRepo()); }};
    QStringList tapped;
    DocumentHistoryScreen::Deps d;
    d.repo = invoiceRepo();
    d.provider = &provider;
    d.timers = &timers;
    d.openSaleActions = [&](QWidget*, const Invoice& doc) { tapped << doc.id; };
    // The blanks around the route's text are there on purpose: both the field and the query must
    // hold it trimmed.
    auto* s = new DocumentHistoryScreen(QStringLiteral("  R-r2 "), d);
    layout->addWidget(s);
    s->show();
    settle();
    EXPECT_EQ(s->searchField()->text(), "R-r2");
    EXPECT_EQ(s->query().searchText, "R-r2");
    ASSERT_TRUE(waitUntil([&] { return s->view()->shownIds() == QStringList({"r2"}); }));
    // The day's totals ignore the search: the list shows one sale, but both are counted.
    ASSERT_TRUE(waitUntil([&] { return s->dayTotals()->totals() && s->dayTotals()->totals()->count == 2; }));

    // Typing waits for the pause; a filter tapped twice is none again.
    s->searchField()->input()->setText("R-r");
    // The pause is 300 milliseconds. At 299 the query still has the old text, and one more makes
    // it change.
    timers.advance(std::chrono::milliseconds(299));
    EXPECT_EQ(s->query().searchText, "R-r2");
    timers.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(s->query().searchText, "R-r");
    ASSERT_TRUE(waitUntil([&] { return s->view()->shownIds().size() == 2; }));
    // Both sales are paid, so nothing matches and the list turns to its empty state. Unlike
    // typing, a filter takes effect without the pause.
    s->setFilter(PosSaleFilter::pending);
    ASSERT_TRUE(waitUntil([&] { return s->view()->mode() == RecordListViewBase::Mode::empty; }));
    s->setFilter(PosSaleFilter::none);
    ASSERT_TRUE(waitUntil([&] { return s->view()->shownIds().size() == 2; }));
    settle();
    auto* row = s->view()->findChild<PosHistoryRow*>();
    ASSERT_NE(row, nullptr);
    auto* surface = row->findChild<TappableSurface*>();
    ASSERT_NE(surface, nullptr);
    test::mouseClick(surface);
    settle();
    // Which of the two rows was found first does not matter, as the expected id is read from that
    // row.
    EXPECT_EQ(tapped, QStringList({row->document().id}));
    // Deleted by hand, since the fixture's layout would otherwise keep the screen alive after the
    // locals it points to are gone.
    delete s;
}

}  // namespace
}  // namespace qw
