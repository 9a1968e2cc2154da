// The jobs lists the pickers read (every job of the user, a client's jobs) in the list form,
// and the whole job read back at the pick: the same rows in the same order, and the picked
// map with its used stock, deductions, photos and files as opening the job reads them.
#include "job_repo_fixture.h"

namespace qw::jobtest {
namespace {

// Compares the light form of a job that lists return with the full form read for a single job.
// SetUp stores three jobs the user can see plus a deleted one and one of another user, both under
// client c1, so a missing filter would show up in the lists. The tests then pass listed maps to
// wholeJobMap, which fills in the parts the list form does not carry, and compare the result with
// getJob. When the job cannot be read, the map must come back untouched.
class JobListsTest : public JobRepoTest {
protected:
    static constexpr const char* kCreated = "2026-01-15T08:00:00.000000Z";
    void SetUp() override {
        JobRepoTest::SetUp();
        // A stored creation time: a row without one reads as the current time.
        job("full", Json{{"created_at", kCreated},
                         {"status", "ACTIVE"},
                         {"client_id", "c1"},
                         {"client_name", "Ayşe Kaya"},
                         {"price", 50.0},
                         {"used_items", usedItems({{"a", 2}, {"b", 1}})},
                         {"deducted_amounts", deducted({{"a", 2}, {"b", 1}})},
                         {"images", Json::array({"https://h/job-files/u/door.jpg"})},
                         {"pdfs", Json::array({"https://h/job-files/u/quote.pdf"})}});
        job("plain", Json{{"created_at", kCreated}, {"client_id", "c1"}});
        job("elsewhere", Json{{"created_at", kCreated}, {"client_id", "c2"}, {"used_items", usedItems({{"c", 4}})}});
        job("gone", Json{{"client_id", "c1"}, {"used_items", usedItems({{"a", 9}})}});
        // Marks just the device's row as deleted, after the helper has written the job normally.
        // The lists are read from the device, so this is enough to hide it.
        exec("UPDATE jobs SET deleted_at = '2026-01-01T00:00:00Z' WHERE id = 'gone'");
        exec("INSERT INTO jobs (id, user_id, title, status, client_id, scheduled_date, used_items) VALUES "
             "('theirs', 'someone-else', 'X', 'PENDING', 'c1', '2026-01-01T00:00:00Z', "
             "'[{\"id\":\"a\",\"quantity\":4}]')");
    }
    static QStringList ids(const std::vector<Job>& jobs) {
        QStringList out;
        for (const Job& j : jobs) out << j.id;
        return out;
    }
    // Takes the map by value, so the caller's copy keeps the four keys. Erasing a key that is
    // absent does nothing, so both forms can be passed.
    static Json withoutParsedParts(Json map) {
        for (const char* key : {"used_items", "deducted_amounts", "images", "pdfs"}) map.erase(key);
        return map;
    }
};

TEST_F(JobListsTest, AListedJobPickedIsTheWholeJob) {
    const std::vector<Job> all = await(repo->listJobs());
    const std::vector<Job> ofClient = await(repo->jobsForClient(QStringLiteral("c1")));
    EXPECT_EQ(ids(all), (QStringList{"full", "plain", "elsewhere"}));
    QStringList clientIds = ids(ofClient);
    // Sorted because the order of a client's jobs is not part of this check, unlike the order of
    // the full list above.
    clientIds.sort();
    EXPECT_EQ(clientIds, (QStringList{"full", "plain"}));

    // Joins both lists, so "full" and "plain" are checked once from each query: five passes for
    // three jobs.
    std::vector<Job> listed = all;
    listed.insert(listed.end(), ofClient.begin(), ofClient.end());
    for (const Job& j : listed) {
        SCOPED_TRACE(j.id.toStdString());
        const std::optional<Job> opened = await(repo->getJob(j.id));
        ASSERT_TRUE(opened.has_value());
        const Json whole = opened->toMap();
        EXPECT_EQ(withoutParsedParts(j.toMap()), withoutParsedParts(whole)) << "the list shows all the rest";
        EXPECT_EQ(await(repo->wholeJobMap(j.toMap())), whole);
    }
    // Relies on "full" being first in the list, as checked above. Explicit values are needed here,
    // since two equally empty maps would also have matched in the loop.
    const Json full = await(repo->wholeJobMap(all.front().toMap()));
    EXPECT_EQ(full["used_items"].size(), 2u);
    EXPECT_EQ(full["deducted_amounts"], deducted({{"a", 2}, {"b", 1}}));
    EXPECT_EQ(full["images"], Json::array({"https://h/job-files/u/door.jpg"}));
    EXPECT_EQ(full["pdfs"], Json::array({"https://h/job-files/u/quote.pdf"}));
}

TEST_F(JobListsTest, ThePickKeepsWhatTheCallerFilledAndLeavesAMapItCannotReadAsGiven) {
    Json filled = await(repo->listJobs()).front().toMap();
    // Differs from the stored name, so the result shows which side wins: the caller's name stays
    // while the two used items are still read in.
    filled["client_name"] = "Named by the list";
    const Json completed = await(repo->wholeJobMap(filled));
    EXPECT_EQ(completed["client_name"], "Named by the list");
    EXPECT_EQ(completed["used_items"].size(), 2u);

    // Declared before the repository that holds a raw pointer to it, so it is destroyed after it.
    // It shares the database, which leaves the missing sign-in as the difference.
    const std::unique_ptr<BackendClient> signedOut = makeClient();
    FeatureRepo::Deps d;
    d.client = signedOut.get();
    d.database = db.get();
    const JobRepo anonymous(d);
    struct Case {
        const char* name;
        const JobRepo* reader;
        Json map;
    };
    // The stored rows for "gone", "theirs" and "full" do have used items, so an empty list coming
    // back shows that nothing was read into the map.
    const Case cases[] = {
        {"deleted", repo.get(), Json{{"id", "gone"}, {"used_items", Json::array()}}},
        {"another user's", repo.get(), Json{{"id", "theirs"}, {"used_items", Json::array()}}},
        {"no such job", repo.get(), Json{{"id", "never"}, {"used_items", Json::array()}}},
        {"no id", repo.get(), Json{{"title", "Door"}}},
        {"nobody signed in", &anonymous, Json{{"id", "full"}, {"used_items", Json::array()}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(await(c.reader->wholeJobMap(c.map)), c.map);
    }
    EXPECT_TRUE(await(anonymous.jobsForClient(QStringLiteral("c1"))).empty());
}

}  // namespace
}  // namespace qw::jobtest
