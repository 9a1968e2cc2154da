// The record source of the search overlay over the real tables, with rows of a second
// user in every module that must never show.
#include "features_fixture.h"

#include "core/invoice_settings.h"
#include "features/spark/spark.h"
#include "features/spark/spark_global_search.h"
#include "features/spark/spark_module_search.h"
#include "search/relevance.h"

#include <functional>

namespace qw::test {
namespace {

const char* kOther = "someone-else";

// Keeps the order of the rows, which the ranking and grouping tests rely on.
QStringList idsOf(const std::vector<SparkTarget>& rows) {
    QStringList ids;
    for (const SparkTarget& r : rows) ids << r.id;
    return ids;
}

class SparkModuleSearchTest : public FeaturesTest {
protected:
    // Seeds the same data twice. The second user's ids all start with "x" and none of the first
    // user's do, so the first letter of an id tells whose row it is.
    void SetUp() override {
        FeaturesTest::SetUp();
        user_ = signIn();
        seed(user_, "");
        seed(kOther, "x");
    }

    // The same records for both users; the other user's ids carry a prefix.
    void seed(const QString& user, const QString& p) {
        const SqlValue u = user;
        // Also used for linked_id below, so each user's task points to that user's own client. The
        // prefix is captured by reference, which is fine as the closure stays inside seed().
        const auto id = [&p](const QString& s) { return SqlValue(p + s); };
        // Numbers are padded to two digits, giving c01 to c12; later updates address rows by these
        // ids.
        for (int i = 1; i <= 12; ++i)
            insert("clients", {{"id", id(QStringLiteral("c%1").arg(i, 2, 10, QLatin1Char('0')))},
                               {"user_id", u},
                               {"name", QStringLiteral("Door client %1").arg(i)}});
        // The second phone lies inside a JSON list, apart from the main one, so a search for it
        // shows whether extra phones are both searched and displayed.
        insert("clients", {{"id", id("cz")},
                           {"user_id", u},
                           {"name", "Zed"},
                           {"company", "Zed Works"},
                           {"phone", "555 0101"},
                           {"extra_phones", R"([{"phone":"0532 111 22 33"}])"}});
        insert("clients", {{"id", id("ck")}, {"user_id", u}, {"name", "Kappa Ltd"}});
        // 45 jobs exceed the 30 rows a module lists. The day is 1 + i % 28, so job 27 falls on the
        // 28th and job 28 on the 1st; dates stay valid and some repeat.
        for (int i = 1; i <= 45; ++i)
            insert("jobs", {{"id", id(QStringLiteral("j%1").arg(i, 2, 10, QLatin1Char('0')))},
                            {"user_id", u},
                            {"title", QStringLiteral("Door repair %1").arg(i)},
                            {"scheduled_date",
                             QStringLiteral("2024-05-%1T10:00:00.000Z").arg(1 + i % 28, 2, 10, QLatin1Char('0'))}});
        // Exactly as many rows as a module lists, the boundary at which no see-all row may appear.
        for (int i = 1; i <= 30; ++i)
            insert("inventory", {{"id", id(QStringLiteral("h%1").arg(i, 2, 10, QLatin1Char('0')))},
                                 {"user_id", u},
                                 {"name", QStringLiteral("Hinge %1").arg(i)}});
        // Four documents for one client that differ in number and type, so a search for the client
        // tells which types are let through.
        for (const auto& [docId, type] : {std::pair{"inv", "invoice"}, std::pair{"cn", "credit_note"},
                                          std::pair{"quo", "quote"}, std::pair{"rec", "receipt"}})
            insert("invoices", {{"id", id(QString::fromLatin1(docId))},
                                {"user_id", u},
                                {"invoice_no", QString::fromLatin1(docId).toUpper()},
                                {"client_name", "Kappa Ltd"},
                                {"document_type", type},
                                {"invoice_date", "2024-05-01T10:00:00.000Z"},
                                {"due_date", "2024-05-15T10:00:00.000Z"}});
        insert("vault", {{"id", id("v1")}, {"user_id", u}, {"title", "Kappa safe code"}});
        insert("todos", {{"id", id("t1")},
                         {"user_id", u},
                         {"task", "Call kappa"},
                         {"linked_type", "clients"},
                         {"linked_id", id("ck")},
                         {"due_date", "2024-05-01T10:00:00.000Z"}});
        // Matches the same word as the open task and differs in being completed, so the filter on
        // completion can be seen.
        insert("todos", {{"id", id("t2")},
                         {"user_id", u},
                         {"task", "Kappa paperwork"},
                         {"is_completed", 1},
                         {"due_date", "2024-05-01T10:00:00.000Z"}});
    }

    SparkModuleSearch search() {
        SparkSearchDeps d;
        d.repo = deps();
        // Replaces one text with a pattern holding a {} placeholder, so the count becomes visible
        // in the title; other keys go to the common translation.
        d.repo.translate = [](const QString& key) {
            return key == u"common.spark_see_all" ? QStringLiteral("See all {} results") : featureTranslate(key);
        };
        // Reads vaultOn_ at the time of the call, so a case can switch the vault without building
        // new fixtures.
        d.moduleEnabled = [this](const QString& m) { return m != QStringLiteral("vault") || vaultOn_; };
        // A fixed time keeps scores that depend on a record's age the same on every run.
        d.now = [] { return QDateTime(QDate(2024, 6, 1), QTime(12, 0), Qt::UTC); };
        return SparkModuleSearch(d);
    }

    // Joins the lists in module order and keeps empty modules from mattering to the caller.
    std::vector<SparkTarget> flat(const std::vector<std::vector<SparkTarget>>& lists) {
        std::vector<SparkTarget> all;
        for (const auto& l : lists) all.insert(all.end(), l.begin(), l.end());
        return all;
    }

    QString user_;
    bool vaultOn_ = true;
};

TEST_F(SparkModuleSearchTest, TheEdgeCasesOfTheRecordSource) {
    struct Case {
        const char* name;
        // An ASSERT that fails inside the closure leaves just that closure, so the remaining cases
        // still run.
        std::function<void()> check;
    };
    const std::vector<Case> cases = {
        {"12 clients and 45 jobs: one see-all row carrying 45, for jobs",
         [&] {
             // The spaces around the word must not change the result. The 12 clients fit, while
             // the 45 jobs are cut to 30.
             const auto lists = await(search().searchRecords(QStringLiteral(" door ")));
             EXPECT_EQ(lists[0].size(), 12u);
             EXPECT_EQ(lists[1].size(), 30u);
             // Clients fall short of the limit and get no row; jobs get one, and it carries the
             // full count of 45 and not the 30 listed.
             const auto rows = await(search().seeAllRows(QStringLiteral("door"), lists));
             ASSERT_EQ(rows.size(), 1u);
             EXPECT_EQ(rows[0].kind, SparkKind::dahaFazla);
             EXPECT_EQ(rows[0].linkType, TodoLinkType::job);
             EXPECT_EQ(rows[0].id, QStringLiteral("daha:/jobs"));
             EXPECT_TRUE(rows[0].title.contains(QStringLiteral("45"))) << rows[0].title.toStdString();
             EXPECT_EQ(rows[0].target, QStringLiteral("/jobs?q=door"));
         }},
        {"exactly 30 matches: no see-all row",
         [&] {
             const auto lists = await(search().searchRecords(QStringLiteral("hinge")));
             EXPECT_EQ(lists[5].size(), 30u);
             // A full list alone does not prove there is more. The count is also 30, so nothing is
             // hidden and no row is due.
             EXPECT_EQ(await(search().countMatches(TodoLinkType::inventory, QStringLiteral("hinge"))), 30);
             EXPECT_TRUE(await(search().seeAllRows(QStringLiteral("hinge"), lists)).empty());
         }},
        {"vault switched off: never returned, also when a scope names it",
         [&] {
             // Shows first that the entry is found while the vault is on; otherwise its absence
             // below would prove nothing.
             EXPECT_TRUE(idsOf(flat(await(search().searchRecords(QStringLiteral("kappa"))))).contains("v1"));
             vaultOn_ = false;
             EXPECT_FALSE(idsOf(flat(await(search().searchRecords(QStringLiteral("kappa"))))).contains("v1"));
             EXPECT_TRUE(await(search().searchScoped(QStringLiteral("kappa"), {TodoLinkType::vault})).empty());
             // An empty query with a scope is checked as well, so neither way of asking may bring
             // the vault back.
             EXPECT_TRUE(await(search().searchScoped(QString(), {TodoLinkType::vault})).empty());
             for (const SparkTarget& t : await(search().recentRecords())) EXPECT_NE(t.linkType, TodoLinkType::vault);
             // The cases share one fixture, so the switch is put back for those that follow.
             vaultOn_ = true;
         }},
        {"a phone-only query finds the client and shows the matching phone",
         [&] {
             const auto lists = await(search().searchRecords(QStringLiteral("0532 111 22 33")));
             ASSERT_EQ(idsOf(lists[0]), QStringList{"cz"});
             EXPECT_EQ(lists[0][0].subtitle, QStringLiteral("0532 111 22 33 · Zed Works"));
             // Without phone digits the main phone shows.
             const auto byName = await(search().searchRecords(QStringLiteral("zed")));
             ASSERT_FALSE(byName[0].empty());
             EXPECT_EQ(byName[0][0].subtitle, QStringLiteral("555 0101 · Zed Works"));
         }},
        {"credit notes in, quotes and receipts out",
         [&] {
             const auto lists = await(search().searchRecords(QStringLiteral("kappa")));
             // Sorted because this case is about which documents appear, not their order.
             QStringList ids = idsOf(lists[2]);
             ids.sort();
             EXPECT_EQ(ids, (QStringList{"cn", "inv"}));
             // The count must apply the same type rule as the list: 2 of the 4 documents.
             EXPECT_EQ(await(search().countMatches(TodoLinkType::invoice, QStringLiteral("kappa"))), 2);
         }},
        {"completed tasks neither listed nor counted",
         [&] {
             const auto lists = await(search().searchRecords(QStringLiteral("kappa")));
             EXPECT_EQ(idsOf(lists[9]), QStringList{"t1"});
             EXPECT_EQ(await(search().countMatches(TodoLinkType::todo, QStringLiteral("kappa"))), 1);
         }},
        {"tasks grouped under their linked record",
         [&] {
             const SparkModuleSearch s = search();
             const auto lists = await(s.searchRecords(QStringLiteral("kappa")));
             // Grouping works on the ranked list, so the task is moved behind its client wherever
             // its own score had put it.
             const QStringList ids = idsOf(SparkModuleSearch::groupLinkedTodos(s.rankTargets(flat(lists), "kappa")));
             const qsizetype client = ids.indexOf("ck");
             // indexOf gives -1 for a missing id, and position 0 would then be checked by mistake.
             // Below, value() returns an empty string past the end, so a client in last place
             // fails the comparison and does not crash.
             ASSERT_GE(client, 0) << joined(ids);
             EXPECT_EQ(ids.value(client + 1), QStringLiteral("t1")) << joined(ids);
         }},
    };
    for (const Case& c : cases) {
        // Adds the case name to any failure reported inside the closure.
        SCOPED_TRACE(c.name);
        c.check();
    }
}

TEST_F(SparkModuleSearchTest, NoRowOfTheOtherUserEverAppears) {
    for (const char* q : {"door", "kappa", "hinge", "0532 111 22 33", "zed"}) {
        for (const QString& id : idsOf(flat(await(search().searchRecords(QString::fromLatin1(q))))))
            EXPECT_FALSE(id.startsWith(u'x')) << q << " gave " << id.toStdString();
        // Runs over every linkable kind, so the user filter is tested on the scoped path as well.
        for (const QString& id : idsOf(await(search().searchScoped(QString::fromLatin1(q), sparkLinkableKinds()))))
            EXPECT_FALSE(id.startsWith(u'x')) << q;
    }
    for (const QString& id : idsOf(await(search().recentRecords()))) EXPECT_FALSE(id.startsWith(u'x'));
    // Both users have 45 such jobs and 12 such clients; counting across users would give 90 and
    // 24.
    EXPECT_EQ(await(search().countMatches(TodoLinkType::job, QStringLiteral("door"))), 45);
    EXPECT_EQ(await(search().countMatches(TodoLinkType::client, QStringLiteral("door"))), 12);
}

// Every module's count against its own list read whole, over the other user's rows, deleted
// rows, completed tasks, quotes and rows written after the search index was last read.
TEST_F(SparkModuleSearchTest, CountsAgreeWithTheModulesOwnListsReadWhole) {
    const char* gone = "2024-05-02T10:00:00.000Z";
    // These rows match "door", "hinge" or "kappa" as well as the live ones do, and differ in being
    // deleted.
    for (int i = 1; i <= 3; ++i) {
        const QString n = QString::number(i);
        insert("clients", {{"id", "dc" + n}, {"user_id", user_}, {"name", "Door gone " + n}, {"deleted_at", gone}});
        insert("jobs", {{"id", "dj" + n},
                        {"user_id", user_},
                        {"title", "Door gone " + n},
                        {"scheduled_date", gone},
                        {"deleted_at", gone}});
        insert("inventory", {{"id", "dh" + n}, {"user_id", user_}, {"name", "Hinge gone " + n}, {"deleted_at", gone}});
        insert("vault", {{"id", "dv" + n}, {"user_id", user_}, {"title", "Kappa gone " + n}, {"deleted_at", gone}});
    }
    const InvoiceSettings settings;
    // Takes a label for the moment of the check, since it runs once before and once after the
    // writes.
    const auto compare = [&](const char* when) {
        const SparkModuleSearch s = search();
        for (const char* q : {"door", "kappa", "hinge", "zed", "gone", "0532 111 22 33", "nothing at all"})
            for (int m = 0; m <= int(TodoLinkType::todo); ++m) {
                const auto type = TodoLinkType(m);
                // The limit of 1000 is far above the rows seeded per module, so the list is not
                // cut and its size is the true number of matches.
                const auto listed = await(s.moduleSource(type, QString::fromLatin1(q), 1000, settings));
                EXPECT_EQ(await(s.countMatches(type, QString::fromLatin1(q))), qint64(listed.size()))
                    << when << ": " << SparkModuleSearch::module(type).table << " / " << q;
            }
    };
    compare("first search");
    // Written after the first search: the index is brought up to date before the count.
    insert("jobs", {{"id", "j-late"}, {"user_id", user_}, {"title", "Door late"}, {"scheduled_date", gone}});
    insert("todos", {{"id", "t-late"}, {"user_id", user_}, {"task", "Door todo"}, {"due_date", gone}});
    // The other user's rows have the ids xj01 and xj02, so these statements touch the signed-in
    // user's rows alone.
    db().executeBlocking(QStringLiteral("UPDATE jobs SET deleted_at = ? WHERE id IN ('j01', 'j02')"), {gone});
    db().executeBlocking(QStringLiteral("UPDATE clients SET name = 'Renamed' WHERE id = 'c01'"));
    db().executeBlocking(QStringLiteral("UPDATE todos SET is_completed = 1 WHERE id = 't1'"));
    compare("after writes");
    // 45 jobs, plus the late one, minus the two deleted ones, make 44. Renaming one of the 12
    // clients leaves 11, and completing t1 leaves no open task for "kappa".
    EXPECT_EQ(await(search().countMatches(TodoLinkType::job, QStringLiteral("door"))), 44);
    EXPECT_EQ(await(search().countMatches(TodoLinkType::client, QStringLiteral("door"))), 11);
    EXPECT_EQ(await(search().countMatches(TodoLinkType::todo, QStringLiteral("kappa"))), 0);
}

TEST_F(SparkModuleSearchTest, ScopedAndRecentListsAreCutAndDateOrdered) {
    const auto scoped = await(search().searchScoped(QStringLiteral("door"), {TodoLinkType::client, TodoLinkType::job}));
    // 12 clients and 45 jobs match; the limit of 30 applies to the scoped list as a whole, not to
    // each kind.
    EXPECT_EQ(scoped.size(), 30u);
    // An empty scope means no kinds, not all of them.
    EXPECT_TRUE(await(search().searchScoped(QStringLiteral("door"), {})).empty());
    const auto recent = await(search().recentRecords());
    ASSERT_EQ(recent.size(), 5u);
    // Starts at the second row and compares each with the one before it. Equal dates pass, as some
    // seeded records share one.
    for (size_t i = 1; i < recent.size(); ++i)
        EXPECT_FALSE(recent[i].date->isAfter(*recent[i - 1].date)) << "row " << i;
}

TEST(SparkRanking, RanksByScoreThenModuleThenTitleAndGroupsOnlyAttachedTasks) {
    // Builds a bare record with a title and no date, so age plays no part in the scores below.
    const auto rec = [](TodoLinkType type, const char* id, const char* title) {
        SparkTarget t = SparkTarget::forRecord(type, QString::fromLatin1(id));
        t.title = QString::fromLatin1(title);
        return t;
    };
    const QDateTime now(QDate(2024, 6, 1), QTime(12, 0), Qt::UTC);
    // Equal scores: the client before the job, then titles code unit by code unit ("B" < "a").
    const auto ranked = SparkModuleSearch::rankTargets(
        {rec(TodoLinkType::job, "j", "Door"), rec(TodoLinkType::client, "c2", "Door"),
         rec(TodoLinkType::client, "c1", "Door"), rec(TodoLinkType::vault, "v", "Doormat")},
        QStringLiteral("door"), now);
    // c2 and c1 agree in score, module and title, so they keep the order in which they were passed
    // in. The weaker hit "Doormat" comes last.
    EXPECT_EQ(idsOf(ranked), (QStringList{"c2", "c1", "j", "v"}));
    EXPECT_GT(ranked[0].score, ranked[3].score);

    // Placed first in the input, ahead of the job it belongs to, so grouping has to move it back
    // and not merely leave it.
    SparkTarget attached = rec(TodoLinkType::todo, "t1", "Call");
    attached.linkedType = QStringLiteral("jobs");
    attached.linkedId = QStringLiteral("j");
    SparkTarget loose = rec(TodoLinkType::todo, "t2", "Call");
    loose.linkedType = QStringLiteral("jobs");
    // No row in the list has this id, so the task counts as unattached and keeps its place between
    // c and j.
    loose.linkedId = QStringLiteral("gone");
    const auto grouped = SparkModuleSearch::groupLinkedTodos(
        {attached, rec(TodoLinkType::client, "c", "A"), loose, rec(TodoLinkType::job, "j", "B")});
    EXPECT_EQ(idsOf(grouped), (QStringList{"c", "t2", "j", "t1"}));
}

// Traced from the table: "ali" scores 80 on the title "Ali Veli". For "ali 5" the result 65 is the
// mean of 80 and the 50 given to a number the row does not show. Age adds 18 at 3 days, 12 at 20
// days, 6 at 60 days and nothing at 200. A blank query scores 0 even for a recent record, so age
// alone never earns a score.
TEST(SparkRanking, ARowsRelevanceScoresTitleSubtitleAndAge) {
    const QDateTime now(QDate(2024, 6, 1), QTime(12, 0), Qt::UTC);
    struct Case {
        const char* title;
        const char* subtitle;
        int daysOld;  // -1: no date
        const char* query;
        double score;
    } cases[] = {
        {"Ali Veli", "", -1, "ali", 80},   {"Ayşe", "Ali", -1, "ali", 50},  // a subtitle hit counts half
        {"Mehmet", "", -1, "0532", 50},                                     // a number the row does not show
        {"Ali Veli", "", -1, "ali 5", 65}, {"Ali Veli", "", 3, "ali", 98},   {"Ali Veli", "", 20, "ali", 92},
        {"Ali Veli", "", 60, "ali", 86},   {"Ali Veli", "", 200, "ali", 80}, {"Ali", "", 3, "  ", 0},
    };
    for (const Case& c : cases) {
        SparkTarget t = SparkTarget::forRecord(TodoLinkType::client, QStringLiteral("c"));
        t.title = QString::fromUtf8(c.title);
        t.subtitle = QString::fromUtf8(c.subtitle);
        // Without this the date stays empty, which is the case of a record that has none.
        if (c.daysOld >= 0) t.date = Instant::fromQDateTime(now.addDays(-c.daysOld));
        EXPECT_DOUBLE_EQ(t.relevanceTo(RelevanceQuery(QString::fromUtf8(c.query)), now), c.score)
            << c.title << " / " << c.query;
        // Ranking stores the same figure.
        EXPECT_DOUBLE_EQ(SparkModuleSearch::rankTargets({t}, QString::fromUtf8(c.query), now)[0].score, c.score);
    }
}

// The space becomes "+", the slash %2F, and ü its two UTF-8 bytes C3 BC. The ampersand must become
// %26, or it would end the q parameter and cut the query short.
TEST(SparkRanking, SeeAllTargetsEncodeTheQueryAsAQueryComponent) {
    EXPECT_EQ(SparkModuleSearch::seeAllTarget(TodoLinkType::client, QStringLiteral("a b/ü&c")),
              QStringLiteral("/clients?q=a+b%2F%C3%BC%26c"));
}

}  // namespace
}  // namespace qw::test
