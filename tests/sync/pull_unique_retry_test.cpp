// Pulled rows whose unique value is still held by another local row: they are
// stored once the row holding it has moved, and never lost behind the watermark.
#include "pull_fixture.h"

#include "data/queries/invoices_dao.h"
#include "data/sql_connection.h"

#include <ostream>

namespace qw::pulltest {
namespace {

Instant serverTime(const Json& row, const char* column = "updated_at") {
    const std::optional<Instant> t = parseUtcDateTime(QString::fromStdString(row[column].get<std::string>()));
    EXPECT_TRUE(t.has_value()) << row.dump();
    return t.value_or(Instant());
}

Json serverRow(const std::vector<Json>& rows, const QString& id) {
    for (const Json& r : rows)
        if (idOf(r) == id) return r;
    ADD_FAILURE() << "no server row " << id.toStdString();
    return Json::object();
}

// Ids sort as the pages come: "a-..." first, "m-..." fillers, "z-..." last.
struct PageCase {
    const char* name;
    int fillers;  // rows between the two invoices in page order
};

void PrintTo(const PageCase& c, std::ostream* os) { *os << c.name; }

// The watermark as plain text, so a mismatch prints readably.
std::string markText(const std::optional<QString>& mark) { return mark ? mark->toStdString() : std::string("(none)"); }

class PullUniqueRetryTest : public PullFixture, public ::testing::WithParamInterface<PageCase> {};

TEST_P(PullUniqueRetryTest, RowTakingANumberFreedLaterInThePullIsStored) {
    // The device has invoice A as N-1. On the server A became N-2 and the new
    // invoice B took N-1; B comes before A in the pull (same page or an earlier one).
    std::vector<Json> first = {Json{{"id", "z-renumbered"}, {"invoice_no", "N-1"}}};
    for (int i = 0; i < GetParam().fillers; ++i)
        first.push_back(Json{{"id", QStringLiteral("m-%1").arg(i, 4, 10, QLatin1Char('0')).toStdString()},
                             {"invoice_no", "F-" + std::to_string(i)}});
    seed("invoices", first);
    await(syncB->pullTable("invoices", userId));
    ASSERT_EQ(cell(*dbB, "invoices", "z-renumbered", "invoice_no").toText(), "N-1");

    serverUpdate("invoices", "z-renumbered", Json{{"invoice_no", "N-2"}});
    seed("invoices", {Json{{"id", "a-new"}, {"invoice_no", "N-1"}, {"total", 40}}});

    Lines lines;
    await(syncB->pullTable("invoices", userId));
    EXPECT_EQ(cell(*dbB, "invoices", "a-new", "invoice_no").toText().toStdString(), "N-1");
    EXPECT_EQ(cell(*dbB, "invoices", "a-new", "total"), SqlValue(40.0));
    EXPECT_EQ(cell(*dbB, "invoices", "z-renumbered", "invoice_no").toText(), "N-2");
    EXPECT_EQ(count(*dbB, "invoices"), GetParam().fillers + 2);
    EXPECT_EQ(lines.count("cannot store"), 0) << lines.all.join('\n').toStdString();

    // Everything the server has is now local, so the watermark may pass it all.
    const std::vector<Json> onServer = serverRows("invoices");
    Instant newest = serverTime(onServer.front());
    for (const Json& r : onServer) newest = std::max(newest, serverTime(r));
    EXPECT_EQ(markText(watermark(*dbB, "invoices")), toUtcIso(newest.addSeconds(-60)).toStdString());
}

INSTANTIATE_TEST_SUITE_P(PageOrder, PullUniqueRetryTest,
                         ::testing::Values(PageCase{"SamePage", 0}, PageCase{"LaterPage", InitialSync::kPageSize}),
                         [](const auto& info) { return std::string(info.param.name); });

// The device holds number N-7 on an invoice it has not sent yet; the server's
// invoice "r" with the same number cannot be stored while that lasts.
class PullRefusedRowTest : public PullFixture {
protected:
    void SetUp() override {
        PullFixture::SetUp();
        dbB->executeBlocking("INSERT INTO invoices (id, user_id, invoice_no, invoice_date, due_date, is_synced) "
                             "VALUES ('local-1', ?, 'N-7', '', '', 0)",
                             {userId});
        seed("invoices", {Json{{"id", "r"}, {"invoice_no", "N-7"}}});
        serverSkewSecs = 3600;  // a later change of another invoice
        seed("invoices", {Json{{"id", "s"}, {"invoice_no", "N-9"}}});
    }
    Instant timeOf(const QString& id) { return serverTime(serverRow(serverRows("invoices"), id)); }
    std::string markBefore(const QString& id) { return toUtcIso(timeOf(id).addSeconds(-60)).toStdString(); }
    std::string mark() { return markText(watermark(*dbB, "invoices")); }
};

TEST_F(PullRefusedRowTest, WatermarkWaitsForTheRefusedRowUntilItCanBeStored) {
    Lines lines;
    await(syncB->pullTable("invoices", userId));
    EXPECT_EQ(cell(*dbB, "invoices", "s", "invoice_no").toText(), "N-9");
    EXPECT_TRUE(cell(*dbB, "invoices", "r", "id").isNull());
    EXPECT_EQ(lines.count("invoices: skipped row r (cannot store): "), 1);
    EXPECT_EQ(mark(), markBefore("r")) << "not past the refused row";

    // The local invoice gets another number: the next pull fetches r again and stores it.
    dbB->executeBlocking("UPDATE invoices SET invoice_no = 'N-8' WHERE id = 'local-1'");
    await(syncB->pullTable("invoices", userId));
    EXPECT_EQ(cell(*dbB, "invoices", "r", "invoice_no").toText(), "N-7");
    EXPECT_EQ(lines.count("skipped row r"), 1);
    EXPECT_EQ(mark(), markBefore("s"));
}

TEST_F(PullRefusedRowTest, RowThatNeverFitsIsFetchedABoundedNumberOfTimes) {
    Lines lines;
    for (int pull = 1; pull <= InitialSync::kMaxStoreAttempts; ++pull) {
        await(syncB->pullTable("invoices", userId));
        EXPECT_EQ(lines.count("invoices: skipped row r (cannot store): "), pull);
        EXPECT_EQ(mark(), markBefore(pull < InitialSync::kMaxStoreAttempts ? "r" : "s")) << "pull " << pull;
    }
    EXPECT_EQ(lines.count("invoices: giving up on row r after 3 pulls"), 1);

    await(syncB->pullTable("invoices", userId));
    EXPECT_EQ(lines.count("skipped row r"), InitialSync::kMaxStoreAttempts) << "not fetched again";
    EXPECT_EQ(mark(), markBefore("s"));

    // A new server version of the row is tried again, with a fresh count.
    serverSkewSecs = 7200;
    serverUpdate("invoices", "r", Json{{"notes", "changed"}});
    serverSkewSecs = 10800;
    serverUpdate("invoices", "s", Json{{"notes", "changed too"}});
    await(syncB->pullTable("invoices", userId));
    EXPECT_EQ(lines.count("skipped row r (cannot store)"), InitialSync::kMaxStoreAttempts + 1);
    EXPECT_EQ(cell(*dbB, "invoices", "s", "notes").toText(), "changed too");
    EXPECT_EQ(mark(), markBefore("r")) << "held at the changed row's time";
    EXPECT_LT(timeOf("r"), timeOf("s"));
    EXPECT_EQ(lines.count("giving up on row r"), 1);
    EXPECT_TRUE(cell(*dbB, "invoices", "r", "id").isNull());
}

// The sync questions ask for jobs with two invoices after pulls: the look-up
// answers from what is stored now, not from what it found the last time.
TEST_F(PullFixture, DuplicateJobLookUpSeesWhatThePullStored) {
    seed("invoices", {Json{{"id", "i1"}, {"invoice_no", "J-1"}, {"job_id", "job-1"}}});
    await(syncB->pullTable("invoices", userId));
    InvoicesDao& dao = dbB->dao<InvoicesDao>();
    EXPECT_TRUE(await(dao.duplicateJobInvoices(userId)).empty());
    EXPECT_TRUE(await(dao.duplicateJobInvoices(userId)).empty());

    // Another device invoiced the same job.
    seed("invoices", {Json{{"id", "i2"}, {"invoice_no", "J-2"}, {"job_id", "job-1"}}});
    await(syncB->pullTable("invoices", userId));
    auto groups = await(dao.duplicateJobInvoices(userId));
    ASSERT_EQ(groups.size(), 1u);
    ASSERT_EQ(groups.begin()->first.toStdString(), "job-1");
    EXPECT_EQ(groups.begin()->second.size(), 2u);
    EXPECT_TRUE(await(dao.duplicateJobInvoices("someone-else")).empty());
    EXPECT_TRUE(await(dao.duplicateJobInvoices(userId)).contains("job-1"));
    EXPECT_TRUE(await(dao.duplicateJobInvoices(userId)).contains("job-1"));

    // A write through another connection to the same file counts as well.
    {
        SqlConnection other(dir.path() + "/deviceB/" + AppDatabase::fileName());
        other.execute("UPDATE invoices SET status = 'Cancelled' WHERE id = 'i2'");
    }
    EXPECT_TRUE(await(dao.duplicateJobInvoices(userId)).empty());
}

}  // namespace
}  // namespace qw::pulltest
