// The quote made from a job: its lines (second-unit prices, labour, the price line), the tax
// and totals, the one-line choice, and the property line documents print.
#include "features_fixture.h"

#include "core/translations.h"
#include "features/invoices/job_quote.h"
#include "ui/bottom_sheet.h"
#include "ui/display/app_text.h"
#include "ui/display/detail_tiles.h"
#include "ui/ui_test_support.h"

namespace qw::test {
namespace {

// Checks how a job becomes a quote: plain JSON jobs go through JobQuoteBuilder::build, and the
// resulting lines and totals are compared with hand-worked figures. Most tests share this fixed
// context, whose rate list, exclusive tax mode, labels and clock the expected values rest on, so
// changing one here moves results in several tests. Later tests fold a quote into one line, first
// by direct calls and then through the sheet that asks the user. The last ones cover the property
// text, first from plain strings, then from database rows, where the builder reads the property
// through a repository instead of this context.
JobQuoteContext context() {
    JobQuoteContext c;
    JobInvoiceBuildContext& f = c.figures;
    f.decimals = 2;
    f.taxRates = {0, 5, 10, 20};
    f.taxMode = QStringLiteral("exclusive");
    f.labels.titleLabel = QStringLiteral("Door opening");
    f.labels.service = QStringLiteral("Service");
    f.labels.item = QStringLiteral("Item");
    f.labels.secondUnitSuffix = QStringLiteral("(each further)");
    f.now = QDateTime(QDate(2026, 3, 4), QTime(9, 30));
    c.currencySymbol = QStringLiteral("€");
    c.figures.propertyText = QStringLiteral("Main St 1");
    return c;
}

// Leaves `price_2` and `tax_rate` out of the map entirely when they are not given, so a test can
// tell an absent value from a zero one. The cost of 1.0 is deliberately not zero: the check that
// quote lines carry a cost of 0 would prove nothing otherwise.
Json item(const char* name, int quantity, double price, std::optional<double> second = {},
          std::optional<double> rate = {}) {
    Json i{{"id", name}, {"name", name}, {"quantity", quantity}, {"cost_per_item", 1.0}, {"price", price}};
    if (second) i["price_2"] = *second;
    if (rate) i["tax_rate"] = *rate;
    return i;
}

// "id description quantity x unit price = total @ rate" per line.
QStringList linesOf(const Json& quote) {
    // Flattens the lines to text so that one list comparison covers count, order and content, and
    // a failure prints readably. Doubles go through the default number format, which drops
    // trailing zeros: 10.0 prints as 10. The id and description are filled in by one two-argument
    // call, so a percent sign in the id cannot be taken for a placeholder.
    QStringList out;
    for (const Json& l : quote["line_items"])
        out << QStringLiteral("%1 %2 %3x%4=%5@%6 %7")
                   .arg(QString::fromStdString(l["id"].get<std::string>()),
                        QString::fromStdString(l["description"].get<std::string>()))
                   .arg(l["quantity"].get<double>())
                   .arg(l["unit_price"].get<double>())
                   .arg(l["line_total"].get<double>())
                   .arg(l["tax_rate"].get<double>())
                   .arg(QString::fromStdString(l["unit"].get<std::string>()));
    return out;
}

// Runs a table of jobs through the builder with default settings and no client fields, so
// differences between cases come from the job alone. The expected unit price and line total stay
// as entered, while subtotal, tax and total carry the effect of the tax mode.
TEST(JobQuoteBuilderTest, LinesAndTotalsFollowTheJob) {
    struct Case {
        const char* name;
        Json job;
        QStringList lines;
        double subtotal, tax, total, rate;
    };
    const Json base{{"id", "5b0f-41c9-job-a1b2c3"}, {"title", "jobs.quick_title_lockout"}, {"price", 0}};
    // Works on a fresh copy of the base job for each call, so cases cannot affect one another. A
    // given key replaces the base value, as `price` does in the service-line case; other keys are
    // added.
    const auto with = [&](Json fields) {
        Json j = base;
        for (auto it = fields.begin(); it != fields.end(); ++it) j[it.key()] = it.value();
        return j;
    };
    // The first unit takes `price` and the further ones `price_2`: three keys at 10 and 8 give 10
    // + 2 x 8 = 26. The 99 beside items and labour is left out, since `price` makes a line just
    // when there is nothing else to list. Inclusive 120 at 20 % splits into 100 net and 20 tax.
    // Exclusive 100 at 5 % and 50 at 10 % give 5 + 5 = 10 tax on 150. With no job rate, the
    // context's list 0, 5, 10, 20 yields 5.
    const std::vector<Case> cases = {
        {"two units with a second price",
         with({{"used_items", Json::array({item("Key", 2, 10, 8)})}}),
         {"q0 Key 1x10=10@0 pcs", "q1 Key (each further) 1x8=8@0 pcs"},
         18,
         0,
         18,
         0},
        {"three units with a second price",
         with({{"used_items", Json::array({item("Key", 3, 10, 8)})}}),
         {"q0 Key 1x10=10@0 pcs", "q1 Key (each further) 2x8=16@0 pcs"},
         26,
         0,
         26,
         0},
        {"only a price: one service line with the title",
         with({{"price", 50}}),
         {"q_service Door opening 1x50=50@0 service"},
         50,
         0,
         50,
         0},
        {"items and labour, no price line",
         with({{"price", 99}, {"manual_cost", 30}, {"used_items", Json::array({item("Cylinder", 1, 40)})}}),
         {"q0 Cylinder 1x40=40@0 pcs", "q_labor Door opening 1x30=30@0 service"},
         70,
         0,
         70,
         0},
        {"tax off: every rate 0 whatever the job says",
         with({{"tax_deductible", false},
               {"tax_rate", 20},
               {"used_items", Json::array({item("Cylinder", 1, 40, std::nullopt, 10)})}}),
         {"q0 Cylinder 1x40=40@0 pcs"},
         40,
         0,
         40,
         0},
        {"inclusive 120 at 20 %",
         with({{"tax_deductible", true},
               {"tax_mode", "inclusive"},
               {"tax_rate", 20},
               {"used_items", Json::array({item("Cylinder", 1, 120)})}}),
         {"q0 Cylinder 1x120=120@20 pcs"},
         100,
         20,
         120,
         20},
        {"exclusive, item rate over the job's, labour at its own rate",
         with({{"tax_deductible", true},
               {"tax_rate", 20},
               {"manual_cost", 50},
               {"manual_cost_tax_rate", 10},
               {"used_items", Json::array({item("Cylinder", 1, 100, std::nullopt, 5)})}}),
         {"q0 Cylinder 1x100=100@5 pcs", "q_labor Door opening 1x50=50@10 service"},
         150,
         10,
         160,
         6.6667},
        {"no job rate: the first user rate above 0",
         with({{"tax_deductible", true}, {"used_items", Json::array({item("Cylinder", 1, 100)})}}),
         {"q0 Cylinder 1x100=100@5 pcs"},
         100,
         5,
         105,
         5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Json q = JobQuoteBuilder::build(c.job, InvoiceSettings(), QuoteClientFields{}, context());
        EXPECT_EQ(linesOf(q), c.lines);
        EXPECT_DOUBLE_EQ(q["subtotal"].get<double>(), c.subtotal);
        EXPECT_DOUBLE_EQ(q["tax_amount"].get<double>(), c.tax);
        EXPECT_DOUBLE_EQ(q["total"].get<double>(), c.total);
        // The quote's own rate is the effective one over all lines: 10 / 150 is 6.6667 %. This
        // comparison tolerates a few units in the last place, so the builder has to round to four
        // decimals to match; the unrounded quotient would fail.
        EXPECT_DOUBLE_EQ(q["tax_rate"].get<double>(), c.rate);
        // The items come in with a cost of 1.0, and the quote has to show 0, so what the business
        // paid does not travel with the document.
        for (const Json& l : q["line_items"]) EXPECT_EQ(l["cost_per_item"], 0);
    }
}

// Follows single fields back to their sources: the client's name comes from the job, email and tax
// number from the client fields, the currency code from the settings, and the symbol and property
// text from the context. The job's inclusive mode wins over the context's exclusive one. The
// number is the upper-cased tail of the job id.
TEST(JobQuoteBuilderTest, TheMapIsADocumentWithoutARecord) {
    QuoteClientFields client;
    client.email = QStringLiteral("anna@example.com");
    client.address = QStringLiteral("Elm Rd 4, 10115 Berlin");
    client.taxNumber = QStringLiteral("DE123");
    const Json job{
        {"id", "5b0f-41c9-job-a1b2c3"}, {"title", "custom_Safe"}, {"price", 80},         {"client_id", "c1"},
        {"client_name", "Anna"},        {"vehicle_id", nullptr},  {"property_id", "p1"}, {"tax_mode", "inclusive"}};
    InvoiceSettings settings;
    settings.currencyCode = QStringLiteral("EUR");
    const Json q = JobQuoteBuilder::build(job, settings, client, context());
    EXPECT_FALSE(q.contains("id")) << "nothing is stored";
    EXPECT_EQ(q["document_type"], "quote");
    EXPECT_EQ(q["invoice_no"], "A1B2C3");
    EXPECT_EQ(q["job_id"], "5b0f-41c9-job-a1b2c3");
    EXPECT_EQ(q["client_name"], "Anna");
    EXPECT_EQ(q["client_email"], "anna@example.com");
    EXPECT_EQ(q["client_tax_id"], "DE123");
    EXPECT_EQ(q["tax_mode"], "inclusive");
    EXPECT_EQ(q["property_info"], "Main St 1");
    EXPECT_EQ(q["currency_code"], "EUR");
    EXPECT_EQ(q["currency_symbol"], "€");
    EXPECT_EQ(q["quote_heading"], "Door opening");
    EXPECT_EQ(q["discount"], 0);

    // With no id to derive a number from, the context's clock supplies it: 4 March 2026 becomes
    // 20260304. A missing job id is stored as null, but a missing client name as an empty string.
    const Json anonymous = JobQuoteBuilder::build(Json{{"price", 10}}, settings, client, context());
    EXPECT_EQ(anonymous["invoice_no"], "20260304") << "a job without id: today's date";
    EXPECT_TRUE(anonymous["job_id"].is_null());
    EXPECT_EQ(anonymous["client_name"], "");
}

TEST(JobQuoteBuilderTest, OneLineIsOfferedOnlyForPiecesAtOneRateAndKeepsTheTotals) {
    // Builds a taxed quote at a job rate of 20 %, from which an item can depart with a rate of its
    // own. The zero labour cost adds no line, so the quote holds just the given items.
    const auto quoteOf = [](Json items, bool taxed = true) {
        return JobQuoteBuilder::build(
            Json{{"id", "j1"}, {"tax_deductible", taxed}, {"tax_rate", 20}, {"manual_cost", 0}, {"used_items", items}},
            InvoiceSettings(), QuoteClientFields{}, context());
    };
    struct Case {
        const char* name;
        Json quote;
        bool offered;
    };
    // Later checks pick quotes from this table by position, 0 for the two pieces and 3 for the
    // empty quote, so reordering the cases breaks them.
    const std::vector<Case> cases = {
        {"two pieces at one rate", quoteOf(Json::array({item("A", 1, 10), item("B", 2, 5)})), true},
        {"two rates", quoteOf(Json::array({item("A", 1, 10), item("B", 1, 5, std::nullopt, 10)})), false},
        {"only a service line",
         JobQuoteBuilder::build(Json{{"price", 40}}, InvoiceSettings(), QuoteClientFields{}, context()), false},
        {"no lines", JobQuoteBuilder::build(Json::object(), InvoiceSettings(), QuoteClientFields{}, context()), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(canCollapseLines(c.quote), c.offered);
    }

    const Json detailed = cases[0].quote;
    // The pieces come to 1 x 10 + 2 x 5 = 20, which becomes one service line of quantity 1 at 20
    // with the shared 20 % rate. The totals must equal the detailed ones exactly, so folding
    // cannot shift a rounding.
    const Json single = collapseToSingleLine(detailed);
    EXPECT_EQ(linesOf(single), QStringList{"q_single Door opening 1x20=20@20 service"});
    for (const char* key : {"subtotal", "tax_amount", "total", "tax_rate"})
        EXPECT_EQ(single[key], detailed[key]) << key;
    // A quote without lines comes back unchanged, with no invented line of zero.
    EXPECT_EQ(collapseToSingleLine(cases[3].quote), cases[3].quote);

    // Without a heading the last line names the one line.
    Json headless = detailed;
    // A single space, not an empty string, shows that a blank heading counts as missing. B is the
    // last item and so gives the name.
    headless["quote_heading"] = " ";
    EXPECT_EQ(linesOf(collapseToSingleLine(headless)), QStringList{"q_single B 1x20=20@20 service"});
}

// The line-style question offers the two styles as choice tiles; the second gives the one-line
// copy, the first the quote as it is, and closing the sheet gives nothing.
class QuoteLineStyleSheetTest : public UiFixture {};

TEST_F(QuoteLineStyleSheetTest, EachChoiceTileGivesItsStyle) {
    const Json quote = JobQuoteBuilder::build(Json{{"id", "j1"},
                                                   {"tax_deductible", true},
                                                   {"tax_rate", 20},
                                                   {"manual_cost", 0},
                                                   {"used_items", Json::array({item("A", 1, 10), item("B", 2, 5)})}},
                                              InvoiceSettings(), QuoteClientFields{}, context());
    // The sheet is for quotes that can be folded, so the test stops here if its own input does not
    // qualify.
    ASSERT_TRUE(canCollapseLines(quote));
    struct Case {
        const char* name;
        int tile;  // -1: the sheet is closed without a choice
        std::optional<Json> expected;
    };
    const Case cases[] = {
        {"detailed", 0, quote},
        {"single line", 1, collapseToSingleLine(quote)},
        {"dismissed", -1, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto out = track(chooseQuoteLineStyle(window.get(), quote));
        // Time moves only with the test clock. This step lets the sheet open before it is looked
        // up, and the longer one after the choice lets it close so that the task can finish.
        clock->advance(300);
        BottomSheet* sheet = topSheet(window.get());
        ASSERT_TRUE(sheet);
        const QList<ChoiceTile*> tiles = sheet->findChildren<ChoiceTile*>();
        // Must stop the test on a wrong count, because the tiles are indexed right after. The
        // titles are then checked in order, which ties tile 0 to the detailed style and tile 1 to
        // the single line.
        ASSERT_EQ(tiles.size(), 2);
        const QStringList titles{tiles[0]->findChild<AppText*>()->text(), tiles[1]->findChild<AppText*>()->text()};
        EXPECT_EQ(titles, QStringList({translate(QStringLiteral("invoices.line_style_detailed")),
                                       translate(QStringLiteral("invoices.line_style_single"))}));
        if (c.tile >= 0)
            mouseClick(tiles[c.tile]);
        else
            sheet->closeWithoutValue();
        clock->advance(500);
        ASSERT_TRUE(out->done);
        // Compares optionals, so a dismissed sheet has to give no value at all, which differs from
        // giving the unchanged quote.
        EXPECT_EQ(out->value, c.expected);
    }
}

TEST(DocumentPropertyLineTest, NamedAndUnnamedProperties) {
    struct Case {
        const char* name;
        const char* unit;
        const char* address;
        const char* zip;
        const char* city;
        const char* state;
        const char* line;
    };
    // A named property prints name, unit and address and leaves out postcode, city and state. An
    // unnamed one needs those to be recognised, so they are added. Parts are trimmed and empty
    // ones take their separator with them: a blank name and a padded address with just a city give
    // "Main St 1, Berlin".
    const std::vector<Case> cases = {
        {"Oak House", "Flat 2", "Main St 1", "10115", "Berlin", "BE", "Oak House - Flat 2, Main St 1"},
        {"Oak House", "", "", "10115", "Berlin", "BE", "Oak House"},
        {"", "Flat 2", "Main St 1", "10115", "Berlin", "BE", "Flat 2, Main St 1, 10115 Berlin, BE"},
        {" ", "", " Main St 1 ", "", "Berlin", "", "Main St 1, Berlin"},
        {"", "", "", "", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(documentPropertyLine(c.name, c.unit, c.address, c.zip, c.city, c.state), c.line);
    }
}

class DocumentPropertyTextTest : public FeaturesTest {};

TEST_F(DocumentPropertyTextTest, AStoredPropertyIsPrintedElseTheJobsText) {
    // Signing in comes first because the rows need the user's id as owner. Of the three properties
    // just p1 can be printed: one is marked deleted and one belongs to somebody else, and both
    // must fall back to the job's own text.
    const QString me = signIn();
    insert("properties", {{"id", "p1"}, {"user_id", me}, {"name", "Oak House"}, {"address", "Main St 1"}});
    insert("properties", {{"id", "gone"},
                          {"user_id", me},
                          {"name", "Old"},
                          {"address", "Elm 2"},
                          {"deleted_at", "2026-01-01T00:00:00Z"}});
    insert("properties", {{"id", "theirs"}, {"user_id", "someone-else"}, {"name", "Theirs"}, {"address", "X"}});
    const QString unitLabel = translate(QStringLiteral("jobs.unit"));
    struct Case {
        const char* id;
        const char* stored;
        const char* unit;
        QString text;
    };
    // The record wins over the stored text for p1. In the fallback the unit goes in brackets after
    // the text, stands alone with its label when there is no text, and is dropped when blank.
    const std::vector<Case> cases = {
        {"p1", "stale text", "Flat 2", QStringLiteral("Oak House - Flat 2, Main St 1")},
        {"gone", "Elm 2", "Flat 2", QStringLiteral("Elm 2 (") + unitLabel + QStringLiteral(": Flat 2)")},
        {"theirs", "Stored", "", QStringLiteral("Stored")},
        {nullptr, "", "Shop", unitLabel + QStringLiteral(": Shop")},
        {nullptr, " Stored ", " ", QStringLiteral("Stored")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // A null pointer becomes an absent id, not an empty one, to stand for a job that has no
        // property linked.
        const std::optional<QString> id = c.id ? std::optional<QString>(QString::fromLatin1(c.id)) : std::nullopt;
        EXPECT_EQ(await(documentPropertyText(FeatureRepo(deps()), QString::fromLatin1(c.stored), id,
                                             QString::fromLatin1(c.unit))),
                  c.text);
    }

    // The builder reads the same line for the job's property.
    const Json q = await(JobQuoteBuilder::build(
        Json{{"id", "j1"}, {"price", 10}, {"property_id", "p1"}, {"property_info", "stale"}, {"unit", "Flat 2"}},
        InvoiceSettings(), QuoteClientFields{}, FeatureRepo(deps())));
    // The job carries "stale" as its own text, so this passes only if the repository overload
    // looked up p1 and added the job's unit.
    EXPECT_EQ(q["property_info"], "Oak House - Flat 2, Main St 1");
}

}  // namespace
}  // namespace qw::test
