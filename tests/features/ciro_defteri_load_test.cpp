#include "data/queries_fixture.h"
#include "features/reports/ciro_defteri.h"
#include "support/time_zone_scope.h"

#include <gtest/gtest.h>

namespace qw::test {
namespace {

class LedgerLoadTest : public QueriesTest {};

TEST_F(LedgerLoadTest, ReadsOnlyTheUsersLiveRowsAndTheFirstAlignmentTrace) {
    TimeZoneScope zone("UTC");
    const SqlValue done = QStringLiteral("DONE");
    const SqlValue when = QStringLiteral("2024-03-10T10:00:00.000Z");
    insert("jobs", {{"title", QStringLiteral("t")},
                    {"scheduled_date", when},
                    {"id", QStringLiteral("j1")},
                    {"user_id", QStringLiteral("u1")},
                    {"status", done},
                    {"price", 100.0},
                    {"tax_amount", 19.0},
                    {"payment_method", QStringLiteral("CARD")},
                    {"completed_date", when},
                    {"client_id", QStringLiteral("c1")}});
    insert("jobs", {{"title", QStringLiteral("t")},
                    {"scheduled_date", when},
                    {"id", QStringLiteral("j2")},
                    {"user_id", QStringLiteral("u1")},
                    {"status", done},
                    {"price", 50.0},
                    {"payment_method", QStringLiteral("cash")},
                    {"completed_date", when},
                    {"client_id", QStringLiteral("c2")}});
    insert("jobs", {{"title", QStringLiteral("t")},
                    {"scheduled_date", when},
                    {"id", QStringLiteral("gone")},
                    {"user_id", QStringLiteral("u1")},
                    {"status", done},
                    {"price", 70.0},
                    {"completed_date", when},
                    {"deleted_at", when}});
    insert("jobs", {{"title", QStringLiteral("t")},
                    {"scheduled_date", when},
                    {"id", QStringLiteral("other")},
                    {"user_id", QStringLiteral("u2")},
                    {"status", done},
                    {"price", 80.0},
                    {"completed_date", when}});
    // j2: a pending payment is not revenue; the confirmed one is.
    insert("job_payments", {{"currency", QStringLiteral("EUR")},
                            {"id", QStringLiteral("p1")},
                            {"user_id", QStringLiteral("u1")},
                            {"job_id", QStringLiteral("j2")},
                            {"amount", 20.0},
                            {"method", QStringLiteral("cash")},
                            {"status", QStringLiteral("confirmed")},
                            {"created_at", when}});
    insert("job_payments", {{"currency", QStringLiteral("EUR")},
                            {"id", QStringLiteral("p2")},
                            {"user_id", QStringLiteral("u1")},
                            {"job_id", QStringLiteral("j2")},
                            {"amount", 30.0},
                            {"method", QStringLiteral("cash")},
                            {"status", QStringLiteral("pending")},
                            {"created_at", when}});
    // The first trace with details wins, whatever the row order.
    insert("job_history", {{"id", QStringLiteral("h2")},
                           {"job_id", QStringLiteral("j1")},
                           {"user_id", QStringLiteral("u1")},
                           {"type", QStringLiteral("payment_method_aligned")},
                           {"details", QStringLiteral(R"({"from":"TRANSFER"})")},
                           {"created_at", QStringLiteral("2024-03-12T00:00:00.000Z")}});
    insert("job_history", {{"id", QStringLiteral("h1")},
                           {"job_id", QStringLiteral("j1")},
                           {"user_id", QStringLiteral("u1")},
                           {"type", QStringLiteral("payment_method_aligned")},
                           {"details", QStringLiteral(R"({"from":"CASH","to":"CARD"})")},
                           {"created_at", QStringLiteral("2024-03-11T00:00:00.000Z")}});

    const CiroDefteri ledger = await(CiroDefteri::load(db(), QStringLiteral("u1"), 2));
    ASSERT_EQ(ledger.entries.size(), 2);
    EXPECT_EQ(ledger.entries[0].jobId, QStringLiteral("j1"));
    EXPECT_EQ(ledger.entries[0].byMethod, (QMap<QString, double>{{"CASH", 100}}));
    EXPECT_EQ(ledger.entries[0].tax, 19);
    EXPECT_EQ(ledger.entries[1].jobId, QStringLiteral("j2"));
    EXPECT_EQ(ledger.entries[1].amount, 20);
    ASSERT_EQ(ledger.openItems.size(), 1);
    EXPECT_EQ(ledger.openItems[0].amount, 30);

    const QHash<QString, double> revenue = await(ledgerRevenueByClient(db(), QStringLiteral("u1"), 2));
    EXPECT_EQ(revenue, (QHash<QString, double>{{"c1", 100}, {"c2", 20}}));
}

}  // namespace
}  // namespace qw::test
