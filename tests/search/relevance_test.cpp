/*
 * Checks how search hits are scored and put in order, and how typed words are mapped to titles
 * that are stored as keys but shown as labels. The scoring tests go from the single word match and
 * the date bonus to the combined score of an item, and from there to the sorting built on it.
 * Times are passed in, so results do not depend on the day of the run.
 */
#include "search_fixture.h"

#include "search/relevance.h"
#include "search/search_normalizer.h"
#include "support/literals.h"
#include "support/time_zone_scope.h"

namespace qw {
namespace {

const QDateTime kNow(QDate(2024, 5, 17), QTime(12, 0), Qt::UTC);

TEST(Relevance, MatchScoreLevels) {
    // An equal text scores 100, one that begins with the word 80, one that has it as a later word
    // 60, and a find in the middle of a word 40. An empty text or an empty word scores 0.
    struct Case {
        const char* text;
        const char* word;
        int score;
    } cases[] = {
        {"ali", "ali", 100}, {"ali veli", "ali", 80}, {"veli ali", "ali", 60}, {"kalim", "ali", 40},
        {"ayse", "ali", 0},  {"", "ali", 0},          {"ali", "", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(matchScore(u(c.text), u(c.word)), c.score) << c.text << "/" << c.word;
}

TEST(Relevance, RecencyBonusSteps) {
    // Age counts in full days: 7 days and 86399 seconds is still day 7 and earns 18, one second
    // more is day 8 and earns 12. The next steps fall after days 30 and 90. Negative values are
    // dates in the future, which count as recent.
    struct Case {
        qint64 secondsAgo;
        int bonus;
    } cases[] = {
        {0, 18},         {7 * 86400 + 86399, 18}, {8 * 86400, 12}, {30 * 86400, 12},
        {31 * 86400, 6}, {90 * 86400, 6},         {91 * 86400, 0}, {-5 * 86400, 18},
    };
    for (const Case& c : cases) EXPECT_EQ(recencyBonus(kNow.addSecs(-c.secondsAgo), kNow), c.bonus) << c.secondsAgo;
    // An item without a date gets no bonus and no penalty.
    EXPECT_EQ(recencyBonus(std::nullopt, kNow), 0);
}

// The bonus of a stored time, local or UTC, whatever the zone does in between.
TEST(Relevance, ARecencyDateGivesTheBonusOfTheStoredTime) {
    const test::TimeZoneScope zone("Europe/Berlin");
    // Two days after the change to summer time (31 March, 01:00 UTC).
    const QDateTime now(QDate(2024, 4, 2), QTime(1, 30), Qt::UTC);
    struct Case {
        const char* name;
        Instant at;
        int bonus;
    };
    // The local times up to 31 March are UTC+1, so 26 March 02:30 is 01:30 UTC and exactly seven
    // days before now. Wrongly read as UTC, 25 March 02:29 would be just under eight days old and
    // earn 18 instead of 12.
    const Case cases[] = {
        {"seven days, UTC", Instant::utc(2024, 3, 26, 1, 30), 18},
        {"a second past eight days, UTC", Instant::utc(2024, 3, 25, 1, 29, 59), 12},
        {"seven days, local winter time", Instant::local(2024, 3, 26, 2, 30), 18},
        {"a minute past eight days, local", Instant::local(2024, 3, 25, 2, 29), 12},
        {"thirty days, local", Instant::local(2024, 3, 3, 2, 30), 12},
        {"ninety days, local", Instant::local(2024, 1, 3, 2, 30), 6},
        {"ninety-one days, local", Instant::local(2024, 1, 2, 2, 30), 0},
        {"tomorrow, local summer time", Instant::local(2024, 4, 3, 12, 0), 18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The bonus has to be the same whether the time goes through recencyDate or is converted
        // directly.
        EXPECT_EQ(recencyBonus(recencyDate(c.at), now), c.bonus);
        EXPECT_EQ(recencyBonus(c.at.toQDateTime(), now), c.bonus);
    }
}

TEST(Relevance, ItemScores) {
    // Scores are averaged over the words of the query. A word found nowhere still counts 20, or 50
    // if it is a number, so "ali 5" on "Ali Veli" gives (80 + 50) / 2 = 65. An equal subtitle
    // gives 50 where an equal title gives 100, and a plate matches without its spaces.
    struct Case {
        const char* title;
        const char* subtitle;
        const char* query;
        double score;
    } cases[] = {
        {"Ali Veli", "", "ali", 80},   {"Veli Ali", "", "ali", 60},         {"Kalim", "", "ali", 40},
        {"Ayşe", "Ali", "ali", 50},    {"Mehmet", "", "ali", 20},           {"Mehmet", "", "0532", 50},
        {"Ali Veli", "", "ali 5", 65}, {"34 ABC 123", "", "34abc123", 100}, {"ALİ", "", "Ali", 100},
        {"Ali", "", "   ", 0},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(RelevanceQuery(u(c.query)).score({u(c.title), u(c.subtitle), std::nullopt}, kNow), c.score)
            << c.title << " / " << c.query;
    }
    // 80 for the title plus 18 for a date three days back.
    EXPECT_DOUBLE_EQ(RelevanceQuery(u("ali")).score({u("Ali Veli"), QString(), kNow.addDays(-3)}, kNow), 98);
}

TEST(Relevance, SortIsStableAndKeepsInputForBlankQueries) {
    struct Item {
        QString title;
        int tag;
    };
    const std::vector<Item> items{
        {u("Mehmet"), 1}, {u("Veli Ali"), 2}, {u("Ali"), 3}, {u("Ayşe"), 4}, {u("Ali Can"), 5}};
    const auto describe = [](const Item& i) { return RelevanceDescriptor{i.title, QString(), std::nullopt}; };
    auto tags = [](const std::vector<Item>& v) {
        std::vector<int> t;
        for (const Item& i : v) t.push_back(i.tag);
        return t;
    };
    // The scores are 20, 60, 100, 20 and 80 in list order. Items 1 and 4 tie at 20 and keep their
    // order, which is what a stable sort is needed for.
    EXPECT_EQ(tags(sortByRelevance(items, describe, u("ali"), kNow)), (std::vector<int>{3, 5, 2, 1, 4}));
    EXPECT_EQ(tags(sortByRelevance(items, describe, u("  "), kNow)), (std::vector<int>{1, 2, 3, 4, 5}));
    // No title contains the word, so all items tie and the list stays as it was.
    EXPECT_EQ(tags(sortByRelevance(items, describe, u("zzz"), kNow)), (std::vector<int>{1, 2, 3, 4, 5}));
    const std::vector<Item> one{{u("x"), 9}};
    EXPECT_EQ(tags(sortByRelevance(one, describe, u("ali"), kNow)), std::vector<int>{9});
}

// Many matches share a title or a name; each item still keeps its own date and place.
TEST(Relevance, ItemsSharingTextsRankAsWhenEachIsScoredAlone) {
    const QString titles[] = {u("Ali Veli"), u("34 ABC 123"), u("Kalim")};
    const QString names[] = {u("Ali"), u("Ayşe"), QString(), u("Veli Ali")};
    std::vector<RelevanceDescriptor> items;
    // Three titles and four names give twelve pairs, each used four times with different dates.
    // Every fifth item has no date; the others lie 0 to 119 days back, as i = 18 gives 126 % 120 =
    // 6, so all bonus steps occur.
    for (int i = 0; i < 48; ++i)
        items.push_back(
            {titles[i % 3], names[(i / 3) % 4],
             i % 5 == 0 ? std::optional<QDateTime>() : std::optional<QDateTime>(kNow.addDays(-(i * 7) % 120))});
    const auto describe = [](const RelevanceDescriptor& d) { return d; };
    for (const char* query : {"ali", "veli 34", "34abc123", "ayşe ali", "zzz"}) {
        SCOPED_TRACE(query);
        // Scored one by one, highest first, ties in list order.
        const RelevanceQuery alone(u(query));
        std::vector<size_t> expected(items.size());
        for (size_t i = 0; i < items.size(); ++i) expected[i] = i;
        std::stable_sort(expected.begin(), expected.end(),
                         [&](size_t a, size_t b) { return alone.score(items[a], kNow) > alone.score(items[b], kNow); });
        EXPECT_EQ(relevanceOrder(items, describe, u(query), items.size(), kNow), expected);
        // A limit of 10 must return the same first ten as the full ranking, ties included.
        expected.resize(10);
        EXPECT_EQ(relevanceOrder(items, describe, u(query), 10, kNow), expected);
    }
}

TEST(TitleMatching, WordsMapToCandidatesByFoldedLabel) {
    const QStringList candidates{u("k1"), u("k2"), u("k3")};
    // The words are looked up in these labels and not in the keys: "acma" finds k1 and k3 through
    // "Açma". The result is keyed by the word as typed, lists candidates in their given order and
    // has no entry for a word without a hit.
    const auto label = [](const QString& c) {
        if (c == QLatin1String("k1")) return u("Kapı Açma");
        if (c == QLatin1String("k2")) return u("Anahtar Kopyalama");
        return u("Kasa Açma");
    };
    struct Case {
        const char* text;
        QMap<QString, QStringList> expected;
    } cases[] = {
        {"KAPI", {{u("KAPI"), {u("k1")}}}},
        {"acma anahtar", {{u("acma"), {u("k1"), u("k3")}}, {u("anahtar"), {u("k2")}}}},
        {"zzz kasa", {{u("kasa"), {u("k3")}}}},
        {"", {}},
        {"   ", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(matchWordsToTitles(candidates, u(c.text), label), c.expected) << c.text;
    EXPECT_TRUE(matchWordsToTitles(candidates, std::nullopt, label).isEmpty());
}

TEST(TitleMatching, QuickJobTitlesCoverEveryStoredForm) {
    const QStringList user{u("custom_Ölçüm"), u("quick_title_lockout")};
    const QStringList candidates = quickJobTitleCandidates(user);
    // The two titles of the user come first. quick_title_lockout is also a built-in title and is
    // listed once, so there are 17 entries and not 18.
    EXPECT_EQ(candidates.size(), 2 + 7 + 8);
    EXPECT_EQ(candidates.first(), u("custom_Ölçüm"));
    EXPECT_EQ(candidates.count(u("quick_title_lockout")), 1);
    EXPECT_TRUE(candidates.contains(u("jobs.quick_title_emergency")));

    const auto label = [](const QString& t) {
        if (t.startsWith(QLatin1String("custom_"))) return t.mid(7);
        // endsWith covers the bare key and the one with the "jobs." prefix, so one typed word has
        // to return both stored forms.
        if (t.endsWith(QLatin1String("quick_title_lockout"))) return u("Lockout");
        return t;
    };
    const auto m = matchQuickJobTitles(u("LOCKOUT olcum"), user, label);
    EXPECT_EQ(m.value(u("LOCKOUT")), (QStringList{u("quick_title_lockout"), u("jobs.quick_title_lockout")}));
    EXPECT_EQ(m.value(u("olcum")), QStringList{u("custom_Ölçüm")});
}

}  // namespace
}  // namespace qw
