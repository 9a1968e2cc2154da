// One fixture database and one table of search texts -> expected ids, one
// group of rows per grammar rule, run in the time zones that tell local days
// from UTC days apart.
#include "search_fixture.h"

#include "search/relevance.h"
#include "search/search_filter_builder.h"
#include "search/search_predicates.h"

#include <QDateTime>
#include <QTimeZone>

namespace qw {
namespace {

using test::ScopedTimeZone;
using test::TestDb;

// Friday 17 May 2024, 12:00 in Istanbul (UTC+3), 05:00 in New York (UTC-4).
QDateTime fixedNow() { return QDateTime(QDate(2024, 5, 17), QTime(9, 0), Qt::UTC); }

// Several rows sit close to midnight. j2 at 22:30 UTC on 16 May is already 17 May in Istanbul but
// still 16 May in New York; j5 at 23:30 UTC on 17 May is 18 May in Istanbul. j3 falls in 2024 in
// Istanbul and in 2023 in New York. j3 also mentions 12 and #12 in its notes without being record
// 12, and 'not json' and 'garbage' stand in columns that are read as JSON.
void createJobs(TestDb& db) {
    db.exec(R"sql(
        CREATE TABLE jobs (id TEXT PRIMARY KEY, record_no INTEGER, title TEXT NOT NULL,
            client_name TEXT, vehicle_info TEXT, notes TEXT, used_items TEXT NOT NULL DEFAULT '[]',
            price REAL, manual_cost REAL NOT NULL DEFAULT 0, scheduled_date TEXT NOT NULL,
            completed_date TEXT, client_phone TEXT, extra_phones TEXT);
        INSERT INTO jobs VALUES
         ('j1', 12, 'Lockout Ali Veli', 'ALİ Yılmaz', '34 ABC 123', 'call 120 times',
          '[{"name":"Schließzylinder"}]', 120.0, 0, '2024-05-17T10:00:00.000000Z', NULL,
          '+90 532 123 45 67', '[]'),
         ('j2', 7, 'quick_title_lockout', 'Çağrı Öztürk', 'AB-12 CD', 'Straße repair',
          '[{"name":"Yale cylinder"},{"name":"key blank"}]', 99.99, 1250.5,
          '2024-05-16T22:30:00.000000Z', NULL, '0532 765 43 21',
          '[{"phone":"0049 170 1234567"},"0212 555 66 77"]'),
         ('j3', 120, 'Safe opening', 'Müller', 'B-MW 1200', 'contains 12 and #12 text', 'not json',
          NULL, 100.0, '2023-12-31T23:30:00Z', NULL, NULL, NULL),
         ('j4', 8, 'Rekey 50% off [promo] *star* it''s_ok', 'O''Neil', NULL, 'a?b', '[]', 1250.75, 0,
          '2022-03-04T12:00:00Z', NULL, NULL, 'garbage'),
         ('j5', 9, 'Evening call', 'Zoë', NULL, NULL, '[]', 10.0, 0, '2024-05-17T23:30:00Z', NULL,
          NULL, NULL),
         ('j6', 10, 'Late job', 'Ægir Œdipus', NULL, 'Goethe', '[]', 5.0, 0, '2024-05-10T08:00:00Z',
          '2024-05-16T20:00:00Z', NULL, NULL);
    )sql");
}

// v2 is created a millisecond before the end of 29 February UTC, which is 1 March in Istanbul. The
// notes of v3 mention #4 although record 4 is v2, so a search for that number must not look at
// notes.
void createVehicles(TestDb& db) {
    db.exec(R"sql(
        CREATE TABLE vehicles (id TEXT PRIMARY KEY, record_no INTEGER, make TEXT, model TEXT,
            license_plate TEXT, vin TEXT, notes TEXT, tags TEXT, created_at TEXT);
        INSERT INTO vehicles VALUES
         ('v1', 3, 'Mercedes-Benz', 'Sprinter', 'B-MW 4711', 'WDB-906.123/45_6789', 'Kühlschrank',
          '["Rot","Şimşek"]', '2024-05-17T08:00:00Z'),
         ('v2', 4, 'Škoda', 'Octavia', '06 ÇK 9911', 'TMB1234567', NULL, 'oops',
          '2024-02-29T23:59:59.999Z'),
         ('v3', 33, 'VW', 'Golf', 'AB-12', NULL, 'owner said #4', NULL, '2021-07-04T12:00:00Z');
    )sql");
}

// Gives the text a user would see for a stored title key, with or without its prefix. Other titles
// are returned unchanged and so are searched as they are.
QString jobTitleLabelForTest(const QString& title) {
    if (title.endsWith(QLatin1String("quick_title_lockout"))) return QStringLiteral("Kapı Açma");
    if (title.endsWith(QLatin1String("quick_title_safe_opening"))) return QStringLiteral("Tresoröffnung");
    return title;
}

// Sets up the search over jobs with record numbers, compact, JSON and phone columns and three
// extra ways for a word to match. Returns nullopt for blank text, which means no condition at all.
std::optional<SearchFilter> jobsFilter(const QString& text) {
    SearchFilterOptions o;
    o.recordNumberColumn = QStringLiteral("record_no");
    o.recordPrefix = QStringLiteral("İŞ-");
    o.compactColumns = {QStringLiteral("vehicle_info")};
    // Only the values under "name" are searched in the list entries.
    o.jsonListColumns = {{QStringLiteral("jobs.used_items"), {QStringLiteral("name")}}};
    o.phoneColumns = {QStringLiteral("client_phone")};
    o.phoneListColumns = {QStringLiteral("jobs.extra_phones")};
    // A word may also match by date, amount or quick title. Either date column is enough: j6 is
    // scheduled for 10 May but found as yesterday through its completion on 16 May. The title map
    // has to be built from the same text as the filter, because it is looked up by the typed
    // words.
    o.extraPredicates = {
        dateWordPredicate({QStringLiteral("scheduled_date"), QStringLiteral("completed_date")}, true),
        amountWordPredicate({QStringLiteral("price"), QStringLiteral("manual_cost")}),
        titleInPredicate(QStringLiteral("title"), matchQuickJobTitles(text, {}, jobTitleLabelForTest)),
    };
    // Words such as today are resolved against this time and not against the real clock.
    o.now = fixedNow();
    return buildSearchFilter({QStringLiteral("title"), QStringLiteral("client_name"), QStringLiteral("vehicle_info"),
                              QStringLiteral("notes")},
                             text, o);
}

// The counterpart for vehicles, without amounts, phones or quick titles. Four columns are compact
// here, so wdb9061234 finds the VIN stored with dashes, dots and slashes.
std::optional<SearchFilter> vehiclesFilter(const QString& text) {
    SearchFilterOptions o;
    o.recordNumberColumn = QStringLiteral("record_no");
    o.recordPrefix = QStringLiteral("V-");
    o.compactColumns = {QStringLiteral("license_plate"), QStringLiteral("vin"), QStringLiteral("make"),
                        QStringLiteral("model")};
    // No key names are given, as the tags are plain texts and not objects.
    o.jsonListColumns = {{QStringLiteral("vehicles.tags"), {}}};
    o.extraPredicates = {dateWordPredicate({QStringLiteral("created_at")}, false)};
    o.now = fixedNow();
    return buildSearchFilter({QStringLiteral("make"), QStringLiteral("model"), QStringLiteral("license_plate"),
                              QStringLiteral("vin"), QStringLiteral("notes")},
                             text, o);
}

// One search: the text, the table it runs on, the time zone in force and the ids it must return.
struct GrammarCase {
    const char* name;
    const char* table;  // "jobs" or "vehicles"
    QString text;
    const char* zone;
    // Compared as a list, so order counts as well as content.
    QStringList expected;
};

// Appends whole pieces until the text has at least 10240 UTF-16 units, so it may run over by part
// of a piece. The piece must not be empty, or the loop would never end.
QString repeatedTo10k(const QString& piece) {
    QString s;
    while (s.size() < 10240) s += piece;
    return s;
}

// Builds "w0 w1 w2 ..." up to the same length, which takes 1892 words. No word repeats, so the
// number of conditions cannot be cut down by dropping duplicates.
QString manyDistinctWords() {
    QString s;
    for (int i = 0; s.size() < 10240; ++i) s += QStringLiteral("w%1 ").arg(i);
    return s;
}

// Istanbul is at UTC+3 on all dates used here, New York at UTC-5 in winter and UTC-4 in summer.
// Rows that do not depend on the day use UTC.
const char* const Ist = "Europe/Istanbul";
const char* const Nyc = "America/New_York";
const char* const Utc = "UTC";

// Most date searches appear once per zone with different results. "17.5" is 17 May and finds j1
// and j2 in Istanbul but j1 and j5 in New York. If the second number cannot be a month, the first
// one is: "2.29" is 29 February and finds v2 in New York, while Istanbul needs "3/1" for the same
// row.
std::vector<GrammarCase> grammarCases() {
    // A QString can hold a NUL in the middle, where a C string would end, so these texts are put
    // together from parts.
    const QChar nul(0);
    // Amounts also find close values: "1.250,50" returns 1250.5 and 1250.75, and "99,99" returns
    // 99.99 and 100. Plain "120" finds j3 as well, whose vehicle text contains 1200. Phone numbers
    // match with a trunk zero in place of the country code, so "0532 123 45 67" finds +90 532 123
    // 45 67. Wildcard characters stand for themselves: "%" finds only j4, and "_" the two jobs
    // that contain one.
    return {
        // record numbers
        {"hash_number_only_that_record", "jobs", "#12", Utc, {"j1"}},
        {"hash_number_with_spaces", "jobs", " # 12 ", Utc, {"j1"}},
        {"hash_ten_digits_is_no_record", "jobs", "#1234567890", Utc, {}},
        {"prefix_then_number", "jobs", QString::fromUtf8("İŞ-7"), Utc, {"j2"}},
        {"prefix_dotless_i_and_space", "jobs", QString::fromUtf8("ış- 7"), Utc, {"j2"}},
        {"prefix_after_hash_capital_I", "jobs", QString::fromUtf8("#IŞ-7"), Utc, {"j2"}},
        {"prefix_alone_is_no_record", "jobs", QString::fromUtf8("İŞ-"), Utc, {}},
        {"vehicle_hash_ignores_notes_text", "vehicles", "#4", Utc, {"v2"}},
        {"vehicle_prefix_lower_case", "vehicles", "v-4", Utc, {"v2"}},
        {"vehicle_prefix_two_digits", "vehicles", "V-33", Utc, {"v3"}},
        // words over columns, folding
        {"word_any_case_and_dotted_i", "jobs", "ali", Utc, {"j1"}},
        {"word_dotless_i_stored", "jobs", "YILMAZ", Utc, {"j1"}},
        {"two_words_two_columns", "jobs", "cagri ozturk", Utc, {"j2"}},
        {"two_words_two_rows_match_none", "jobs", QString::fromUtf8("ali müller"), Utc, {}},
        {"ss_finds_sharp_s", "jobs", "strasse", Utc, {"j2"}},
        {"oe_finds_ligature", "jobs", "oedipus", Utc, {"j6"}},
        {"ligature_finds_oe", "jobs", QString::fromUtf8("gœthe"), Utc, {"j6"}},
        {"edge_punctuation_dropped", "jobs", "(ali), veli.", Utc, {"j1"}},
        {"vehicle_caron_folded", "vehicles", "skoda octavia", Utc, {"v2"}},
        {"vehicle_umlaut_capital", "vehicles", "KUHLSCHRANK", Utc, {"v1"}},
        // JSON list columns
        {"json_item_key_with_sharp_s", "jobs", "schliesszylinder", Utc, {"j1"}},
        {"json_item_second_element", "jobs", "BLANK", Utc, {"j2"}},
        {"json_invalid_is_empty_list", "jobs", "json", Utc, {}},
        {"json_plain_text_elements", "vehicles", "simsek", Utc, {"v1"}},
        {"json_invalid_vehicle_tags", "vehicles", "oops", Utc, {}},
        // compact columns
        {"compact_plate_without_spaces", "jobs", "34abc123", Utc, {"j1"}},
        {"compact_plate_dashes", "jobs", "ab12cd", Utc, {"j2"}},
        {"compact_two_chars_not_compact", "jobs", "3-4", Utc, {}},
        {"compact_vin_mixed_separators", "vehicles", "wdb9061234", Utc, {"v1"}},
        {"compact_make_hyphen", "vehicles", "mercedesbenz", Utc, {"v1"}},
        {"compact_plate_turkish_letter", "vehicles", "ck9911", Utc, {"v2"}},
        {"compact_three_chars_enough", "vehicles", "ab12", Utc, {"v3"}},
        // amounts
        {"amount_price_text_and_compact", "jobs", "120", Utc, {"j1", "j3"}},
        {"amount_grouped_decimal_comma", "jobs", "1.250,50", Utc, {"j2", "j4"}},
        {"amount_currency_symbol_merged", "jobs", QString::fromUtf8("€ 100"), Utc, {"j3"}},
        {"amount_decimal_comma", "jobs", "99,99", Utc, {"j2", "j3"}},  // 99.99 and 100.00
        // date words in two time zones
        {"today_istanbul", "jobs", "today", Ist, {"j1", "j2"}},
        {"today_new_york", "jobs", "Today", Nyc, {"j1", "j5"}},
        {"yesterday_istanbul", "jobs", "yesterday", Ist, {"j6"}},
        {"yesterday_new_york", "jobs", "yesterday", Nyc, {"j2", "j6"}},
        {"last_week", "jobs", "last week", Ist, {"j6"}},
        {"this_week_new_york", "jobs", "this week", Nyc, {"j1", "j2", "j5", "j6"}},
        {"vehicle_this_month", "vehicles", "this month", Nyc, {"v1"}},
        {"vehicle_last_month", "vehicles", "last month", Ist, {}},
        // typed and partial dates (local calendar days)
        {"day_month_istanbul", "jobs", "17.5", Ist, {"j1", "j2"}},
        {"day_month_new_york", "jobs", "17.5", Nyc, {"j1", "j5"}},
        {"year_istanbul", "jobs", "2023", Ist, {}},
        {"year_new_york", "jobs", "2023", Nyc, {"j3"}},
        {"short_year_istanbul", "jobs", "1.1.24", Ist, {"j3"}},
        {"short_year_new_york", "jobs", "1.1.24", Nyc, {}},
        {"month_year", "jobs", "5.2024", Nyc, {"j1", "j2", "j5", "j6"}},
        {"month_first_new_york", "vehicles", "2.29", Nyc, {"v2"}},
        {"month_first_istanbul", "vehicles", "2.29", Ist, {}},
        {"month_first_next_day_istanbul", "vehicles", "3/1", Ist, {"v2"}},
        {"day_above_12_is_day", "vehicles", "29.2", Nyc, {"v2"}},
        {"full_date_month_first", "vehicles", "7/4/2021", Ist, {"v3"}},
        {"iso_date", "vehicles", "2021-07-04", Nyc, {"v3"}},
        // quick titles through their labels
        {"quick_title_label_word", "jobs", "kapi", Utc, {"j2"}},
        // phones
        {"phone_trunk_zero_spaces", "jobs", "0532 765 43 21", Utc, {"j2"}},
        {"phone_country_code_vs_trunk", "jobs", "+90 532 765 43 21", Utc, {"j2"}},
        {"phone_trunk_vs_country_code", "jobs", "0532 123 45 67", Utc, {"j1"}},
        {"phone_list_object_entry", "jobs", "0049 170 1234567", Utc, {"j2"}},
        {"phone_list_object_trunk", "jobs", "0170 1234567", Utc, {"j2"}},
        {"phone_list_text_entry", "jobs", "0212 555 66 77", Utc, {"j2"}},
        {"phone_with_letter_is_words", "jobs", "0532 12a 45 67", Utc, {}},
        // hostile input matches literally
        {"quote", "jobs", "'", Utc, {"j4"}},
        {"quote_inside_word", "jobs", "o'neil", Utc, {"j4"}},
        {"percent", "jobs", "%", Utc, {"j4"}},
        {"underscore", "jobs", "_", Utc, {"j2", "j4"}},
        {"star", "jobs", "*", Utc, {"j4"}},
        {"question_mark", "jobs", "?", Utc, {"j4"}},
        {"bracket", "jobs", "[", Utc, {"j4"}},
        {"punctuation_only_words", "jobs", "!!! ?", Utc, {}},
        {"nul_inside_word", "jobs", QStringLiteral("Ali") + nul + QStringLiteral("Veli"), Utc, {}},
        {"nul_alone", "jobs", QString(nul), Utc, {}},
        {"ten_kb_single_word", "jobs", repeatedTo10k(QStringLiteral("x")), Utc, {}},
        {"ten_kb_folded_letter", "jobs", repeatedTo10k(QString::fromUtf8("ğ")), Utc, {}},
        {"ten_kb_digits", "jobs", repeatedTo10k(QStringLiteral("1")), Utc, {}},
        {"ten_kb_injection", "jobs", repeatedTo10k(QStringLiteral("'; DROP TABLE jobs; -- ")), Utc, {}},
        {"ten_kb_distinct_words", "jobs", manyDistinctWords(), Utc, {}},
    };
}

// GoogleTest finds this by the parameter's type, so it must stay in the namespace of GrammarCase.
// It prints the name and spares the output the ten-kilobyte texts.
void PrintTo(const GrammarCase& c, std::ostream* os) { *os << c.name; }

class SearchGrammar : public ::testing::TestWithParam<GrammarCase> {};

TEST_P(SearchGrammar, FindsExpectedIds) {
    const GrammarCase& c = GetParam();
    // In place before the filter is built and run, since both ends of a local day depend on it.
    ScopedTimeZone zone(c.zone);
    // A new database for each row, so no search can influence the next.
    TestDb db;
    createJobs(db);
    createVehicles(db);
    // A table name other than "jobs" gets the vehicles filter.
    const bool jobs = QLatin1String(c.table) == QLatin1String("jobs");
    const auto filter = jobs ? jobsFilter(c.text) : vehiclesFilter(c.text);
    // A text without any usable word, such as "!!! ?", must still give a filter that matches
    // nothing. Without a filter the search would return all rows.
    ASSERT_TRUE(filter.has_value());
    const QStringList ids = db.ids(QString::fromLatin1(c.table), filter);
    // The statement is cut for the message, as the long texts can make it very large.
    EXPECT_EQ(ids, c.expected) << filter->sql.left(2000).toStdString();
    // Nothing the user typed was written into the statement itself.
    EXPECT_EQ(db.column(QStringLiteral("SELECT count(*) FROM jobs")), QStringList{"6"});
}

// The name becomes part of the test name, so it must be unique in the table and consist of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, SearchGrammar, ::testing::ValuesIn(grammarCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SearchFilterBuilder, BlankTextGivesNoCondition) {
    // Absent, empty and all-space text are treated alike: nullopt tells the caller to leave out
    // the condition.
    for (const std::optional<QString>& text :
         {std::optional<QString>(), std::optional<QString>(QString()), std::optional<QString>("   ")}) {
        EXPECT_FALSE(buildSearchFilter({QStringLiteral("title")}, text).has_value());
    }
}

TEST(SearchFilterBuilder, UserTextNeverAppearsInSql) {
    // Holds a quote and the wildcard characters of LIKE and GLOB, around letters that can be
    // searched for in the SQL.
    const QString marker = QStringLiteral("Qx'Zt%_*[");
    const QStringList texts{marker, marker + QStringLiteral(" 0532 765 43 21"),
                            QStringLiteral("'Qx") + QChar(0) + QStringLiteral("Zt")};
    for (const QString& text : texts) {
        SearchFilterOptions o;
        // JSON, phone and compact columns are all set, so the SQL parts for each of them are built
        // and checked too.
        o.jsonListColumns = {{QStringLiteral("t.items"), {QStringLiteral("name")}}, {QStringLiteral("t.tags"), {}}};
        o.phoneListColumns = {QStringLiteral("t.phones")};
        o.phoneColumns = {QStringLiteral("phone")};
        o.compactColumns = {QStringLiteral("code")};
        const auto f = buildSearchFilter({QStringLiteral("name")}, text, o);
        ASSERT_TRUE(f.has_value());
        // Case is ignored because folding may turn the marker into lower case before it is used.
        EXPECT_FALSE(f->sql.contains(QStringLiteral("Qx"), Qt::CaseInsensitive)) << f->sql.toStdString();
        // One placeholder per bound value: with a different count, values would be missing or
        // bound to the wrong place.
        EXPECT_EQ(f->sql.count(QLatin1Char('?')), qsizetype(f->params.size())) << f->sql.toStdString();
    }
}

// Item texts stored with JSON escapes must still be found by their words.
TEST(SearchFilterBuilder, JsonItemsWithEscapesStillMatch) {
    TestDb db;
    // In a raw string the backslashes reach SQLite unchanged, so e1 stores real JSON escapes while
    // e2 stores the letters themselves. A search in the undecoded column text would miss e1.
    db.exec(R"sql(CREATE TABLE t (id TEXT, items TEXT, tags TEXT);
        INSERT INTO t VALUES
          ('e1', '[{"name":"Gro\u00df \"Spezial\""}]', '["Stra\u00dfe"]'),
          ('e2', '[{"name":"Groß Normal"}]', '["Straße 2"]'),
          ('e3', '[{"name":"Klein"}]', 'not json'),
          ('e4', '[{"name":1E2}]', '[]');)sql");
    SearchFilterOptions o;
    // One list holds objects and the other plain texts; "strasse" finds e1 and e2 through the tags
    // alone.
    o.jsonListColumns = {{QStringLiteral("t.items"), {QStringLiteral("name")}}, {QStringLiteral("t.tags"), {}}};
    // "json" finds nothing although e3 stores 'not json' as its tags: an invalid list counts as
    // empty and is not searched as text.
    struct Case {
        QString text;
        QStringList expected;
    } cases[] = {
        {QString::fromUtf8("groß"), {"e1", "e2"}},
        {QStringLiteral("\"spezial\""), {"e1"}},
        {QStringLiteral("strasse"), {"e1", "e2"}},
        {QStringLiteral("klein"), {"e3"}},
        {QStringLiteral("json"), {}},
        {QStringLiteral("name"), {}},  // keys are not values
    };
    for (const Case& c : cases) {
        const auto f = buildSearchFilter({QStringLiteral("id")}, c.text, o);
        EXPECT_EQ(db.ids(QStringLiteral("t"), f), c.expected) << c.text.toStdString();
    }
}

TEST(SearchFilterBuilder, DateWordWithoutDatePredicateMatchesNothing) {
    TestDb db;
    createJobs(db);
    SearchFilterOptions o;
    o.now = fixedNow();
    // Jobs dated today exist, but no date predicate is given and no title contains the word. The
    // filter must then match nothing instead of being left out, which would return all jobs.
    const auto f = buildSearchFilter({QStringLiteral("title")}, QStringLiteral("today"), o);
    ASSERT_TRUE(f.has_value());
    EXPECT_TRUE(db.ids(QStringLiteral("jobs"), f).isEmpty());
}

TEST(SearchFilterBuilder, TranslatedDateWordIsRecognised) {
    // The zone matters for the result: in New York j2 would count as yesterday too.
    ScopedTimeZone zone(Ist);
    TestDb db;
    createJobs(db);
    SearchFilterOptions o;
    o.now = fixedNow();
    // Only one key has a translation, the others come back unchanged. The typed "DÜN" differs in
    // case from "Dün" and has to match after folding.
    o.translate = [](const QString& key) {
        return key == QLatin1String("search_dates.yesterday") ? QString::fromUtf8("Dün") : key;
    };
    o.extraPredicates = {dateWordPredicate({QStringLiteral("scheduled_date"), QStringLiteral("completed_date")}, true)};
    const auto f = buildSearchFilter({QStringLiteral("title")}, QString::fromUtf8("DÜN"), o);
    EXPECT_EQ(db.ids(QStringLiteral("jobs"), f), QStringList{"j6"});
}

TEST(SearchFilterBuilder, TodoDueDatePredicateSkipsEmptyDueDates) {
    TestDb db;
    // The column is NOT NULL, so a task without a due date stores an empty string.
    db.exec(R"sql(CREATE TABLE todos (id TEXT, task TEXT, due_date TEXT NOT NULL);
        INSERT INTO todos VALUES ('t1', 'order_supplies', '2024-05-17T09:00:00Z'),
                                 ('t2', 'call back', ''), ('t3', 'todo.quick_task_templates.send_invoice', '');)sql");
    ScopedTimeZone zone(Utc);
    // Joins the date condition with a check for a non-empty column, so t2 and t3 cannot turn up in
    // a date search. It applies to this one predicate only: "call" still finds t2 by its task
    // text.
    const WordPredicate due = [](const QString& word) {
        return andFilters(
            {dateWordPredicate({QStringLiteral("due_date")}, true)(word), isNotEmptyText(QStringLiteral("due_date"))});
    };
    const QStringList templates{QStringLiteral("todo.quick_task_templates.send_invoice")};
    // The key can be ignored, as there is only one template.
    const auto label = [](const QString&) { return QStringLiteral("Rechnung senden"); };
    struct Case {
        QString text;
        QStringList expected;
    } cases[] = {
        {QStringLiteral("2024"), {"t1"}},
        {QStringLiteral("today"), {"t1"}},
        {QStringLiteral("rechnung"), {"t3"}},
        {QStringLiteral("call"), {"t2"}},
    };
    for (const Case& c : cases) {
        // Options are built anew for each case, because the title map depends on the text.
        // "rechnung" reaches t3 only through it, as the stored task is a key without that word.
        SearchFilterOptions o;
        o.now = fixedNow();
        o.extraPredicates = {titleInPredicate(QStringLiteral("task"), matchWordsToTitles(templates, c.text, label)),
                             due};
        const auto f = buildSearchFilter({QStringLiteral("task")}, c.text, o);
        EXPECT_EQ(db.ids(QStringLiteral("todos"), f), c.expected) << c.text.toStdString();
    }
}

}  // namespace
}  // namespace qw
