/*
 * Writes a repeatable set of job rows in which each value is fixed or follows from the row index,
 * so two runs read the same data. For each row seedJobs first builds the two JSON texts, then
 * binds the sixteen values in the order of the column list and sends one INSERT.
 */
#pragma once
// Stored jobs as the job benchmarks read them: one client, five used items each with their
// deductions and one photo, a third with a quick title, a quarter done. Inside the caller's
// transaction.
#include "data/sql_connection.h"

#include <QString>
#include <cstdio>

namespace qw::bench {

inline void seedJobs(SqlConnection& c, const QString& userId, int rows) {
    const QString sql =
        QStringLiteral("INSERT INTO jobs (id, user_id, record_no, title, status, client_id, client_name, price, cost, "
                       "used_items, deducted_amounts, images, scheduled_date, completed_date, created_at, updated_at) "
                       "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    char buf[64];
    for (int i = 0; i < rows; ++i) {
        QString items = QStringLiteral("[");
        QString deducted = QStringLiteral("[");
        for (int k = 0; k < 5; ++k) {
            if (k) {
                items += QLatin1Char(',');
                deducted += QLatin1Char(',');
            }
            // Ids move on by five per job and wrap at 20,000: job 0 takes inv-00000 to inv-00004,
            // and job 4000 starts at inv-00000 again, so jobs share items.
            std::snprintf(buf, sizeof buf, "inv-%05d", (i * 5 + k) % 20000);
            items += QStringLiteral(R"({"id":"%1","name":"Transponder blank %2","quantity":%3,)"
                                    R"("cost_per_item":%4,"price":%5,"price_2":%6})")
                         .arg(QLatin1String(buf))
                         .arg(k)
                         .arg(1 + k % 3)
                         .arg(2.5 + k)
                         .arg(9.99 + k)
                         .arg(7.5 + k);
            // Uses the same 1 + k % 3 as the quantity above, so the deductions equal the items
            // used: 1, 2, 3, 1, 2.
            deducted += QStringLiteral(R"({"id":"%1","qty":%2})").arg(QLatin1String(buf)).arg(1 + k % 3);
        }
        items += QLatin1Char(']');
        deducted += QLatin1Char(']');
        std::snprintf(buf, sizeof buf, "job-%06d", i);
        SqlParams p;
        p.emplace_back(buf);
        p.emplace_back(userId);
        p.emplace_back(qint64(i + 1));
        p.emplace_back(i % 3 ? "custom_Door lock repair" : "quick_title_lockout");
        p.emplace_back(i % 4 ? "ACTIVE" : "done");
        p.emplace_back("client-1");
        p.emplace_back("Ayşe Kaya");
        p.emplace_back(120.0 + i % 50);
        p.emplace_back(35.5);
        p.emplace_back(items);
        p.emplace_back(deducted);
        p.emplace_back(R"(["https://h/job-files/user-1/job_img_1_0__Door.jpg"])");
        p.emplace_back("2025-03-01T09:00:00.000Z");
        // The same i % 4 test as for the status, so rows 0, 4, 8 and so on are done and dated, and
        // the others stay NULL.
        p.emplace_back(i % 4 ? SqlValue() : SqlValue(QStringLiteral("2025-03-02T10:30:00.000Z")));
        p.emplace_back("2025-02-27T08:00:00.000Z");
        p.emplace_back("2025-03-02T10:30:00.123456Z");
        c.execute(sql, p);
    }
}

}  // namespace qw::bench
