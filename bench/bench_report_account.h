/*
 * Builds a repeatable synthetic account: makeAccount derives the ledger rows from a fixed seed,
 * and StoredAccount writes them, with the other tables, into a new database in a temporary folder.
 * Rows refer to each other by ids made of a letter and a running index, so the loops that store
 * clients and stock must count past every index the other rows name. The constructor returns once
 * all is committed; benchmarks then read through db, or open the file under dir.
 */
#pragma once
// A large stored account for the report benchmarks: jobs, documents and
// payments spread over 2,000 days, plus expenses, clients, stock and orders.
#include "data/app_database.h"
#include "data/sql_connection.h"
#include "features/reports/ciro_defteri.h"

#include <QTemporaryDir>
#include <memory>
#include <random>

namespace qw::bench {

struct Account {
    QList<LedgerJobRow> jobs;
    QList<LedgerDocumentRow> documents;
    QList<LedgerPaymentRow> payments;
};

// Days past the 31st carry into later months: index 45 gives 15 February 2020, 14:00 UTC, and 790
// falls on 1 March 2022. Indexes 2,000 apart give the same text, hour included, as 2,000 is a
// multiple of 8.
inline QString dayText(int i) { return toUtcIso(Instant::utc(2020, 1, 1 + i % 2000, 9 + i % 8)); }

// With payments asked for, jobs and documents must be above zero, since the random picks divide by
// them. Each job and document takes one draw and each payment two, so an added draw shifts every
// random value after it.
inline Account makeAccount(int jobs, int documents, int payments) {
    std::mt19937 rng(7);
    Account a;
    const QString statuses[] = {QStringLiteral("DONE"), QStringLiteral("PENDING"), QStringLiteral("ACTIVE")};
    for (int i = 0; i < jobs; ++i) {
        LedgerJobRow j;
        j.id = QStringLiteral("j%1").arg(i);
        j.status = statuses[i % 3];
        j.price = 50 + int(rng() % 400);
        j.taxAmount = j.price * 0.19;
        j.completedDate = dayText(i);
        j.paymentMethod = i % 2 ? QStringLiteral("cash") : QStringLiteral("card");
        j.clientId = QStringLiteral("c%1").arg(i % 5000);
        j.title = QStringLiteral("Lockout");
        a.jobs.append(std::move(j));
    }
    const QString types[] = {QStringLiteral("invoice"), QStringLiteral("receipt"), QStringLiteral("credit_note")};
    for (int i = 0; i < documents; ++i) {
        LedgerDocumentRow d;
        d.id = QStringLiteral("d%1").arg(i);
        d.documentType = types[i % 3];
        d.status = i % 4 ? QStringLiteral("paid") : QStringLiteral("sent");
        d.total = 20 + int(rng() % 500);
        d.taxAmount = d.total * 0.19;
        d.invoiceDate = dayText(i);
        // Only odd invoices get a job: d3, d9, d15 and so on. While the index is below the job
        // count, that job has the same number, day and client, and is DONE.
        if (d.documentType == u"invoice" && i % 2) d.jobId = QStringLiteral("j%1").arg(i % jobs);
        // Types cycle by three, so two places back is an invoice: d5 credits d3. Tax is worked out
        // again after the total changes: a draw of 400 becomes -100 with tax -19, not 76.
        if (d.documentType == u"credit_note") {
            d.creditNoteOf = QStringLiteral("d%1").arg(i - 2);
            d.total = -d.total / 4;
            d.taxAmount = d.total * 0.19;
        }
        d.clientId = QStringLiteral("c%1").arg(i % 5000);
        a.documents.append(std::move(d));
    }
    for (int i = 0; i < payments; ++i) {
        LedgerPaymentRow p;
        // Every fourth payment names a document of whatever type, the others a job; one target can
        // be drawn several times or not at all.
        if (i % 4)
            p.jobId = QStringLiteral("j%1").arg(rng() % jobs);
        else
            p.invoiceId = QStringLiteral("d%1").arg(rng() % documents);
        p.amount = 10 + int(rng() % 200);
        if (i % 7 == 0) p.tip = 5;
        p.method = i % 3 ? QStringLiteral("CARD") : QStringLiteral("cash");
        p.status = QStringLiteral("confirmed");
        p.createdAt = dayText(i);
        a.payments.append(std::move(p));
    }
    return a;
}

// The whole report of one month over a stored account of that size plus
// 20,000 expenses: eight reads, the ledger and every figure.
struct StoredAccount {
    // Declared before db so that it is destroyed after it: the database object is gone before its
    // folder is deleted.
    QTemporaryDir dir;
    std::unique_ptr<AppDatabase> db;

    StoredAccount(int jobs, int documents, int payments) {
        db = std::make_unique<AppDatabase>(AppDatabaseOptions{dir.path()});
        db->runBlocking([=](SqlConnection& c) {
            const Account a = makeAccount(jobs, documents, payments);
            // A separate generator, so draws for items, expenses and stock leave makeAccount's
            // rows unchanged.
            std::mt19937 rng(11);
            const QString user = QStringLiteral("u1");
            // One transaction for all inserts; without it SQLite would commit each one on its own.
            c.executeScript(QStringLiteral("BEGIN"));
            // completedDate and clientId are dereferenced here, so makeAccount has to set them on
            // pending jobs too.
            for (const LedgerJobRow& j : a.jobs) {
                c.execute(QStringLiteral("INSERT INTO jobs (id, user_id, title, status, price, tax_amount, "
                                         "payment_method, scheduled_date, completed_date, client_id, client_name, "
                                         "used_items) VALUES (?,?,?,?,?,?,?,?,?,?,?,?)"),
                          {j.id, user, j.title, j.status, j.price, j.taxAmount, j.paymentMethod, *j.completedDate,
                           *j.completedDate, *j.clientId, QStringLiteral("Client"),
                           QStringLiteral(R"([{"id":"k%1","name":"Key %1","quantity":1,"cost_per_item":4.5}])")
                               .arg(rng() % 300)});
            }
            for (const LedgerDocumentRow& d : a.documents) {
                c.execute(QStringLiteral("INSERT INTO invoices (id, user_id, invoice_no, job_id, document_type, "
                                         "status, total, tax_amount, invoice_date, due_date, credit_note_of, "
                                         "client_id, line_items) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)"),
                          {d.id, user, d.id, d.jobId.isEmpty() ? SqlValue() : SqlValue(d.jobId), d.documentType,
                           d.status, d.total, d.taxAmount, d.invoiceDate, d.invoiceDate,
                           d.creditNoteOf.isEmpty() ? SqlValue() : SqlValue(d.creditNoteOf), *d.clientId,
                           QStringLiteral(R"([{"id":"k%1","description":"Key","quantity":2,"cost_per_item":3}])")
                               .arg(rng() % 300)});
            }
            // Numbers payments in list order from p0; the client revenue benchmark picks its rows
            // by these ids and needs each bare update to change exactly one.
            int n = 0;
            for (const LedgerPaymentRow& p : a.payments) {
                c.execute(QStringLiteral("INSERT INTO job_payments (id, user_id, job_id, invoice_id, amount, "
                                         "tip_amount, currency, method, status, created_at) "
                                         "VALUES (?,?,?,?,?,?,?,?,?,?)"),
                          {QStringLiteral("p%1").arg(n++), user, p.jobId,
                           p.invoiceId.isEmpty() ? SqlValue() : SqlValue(p.invoiceId), p.amount, SqlValue(p.tip),
                           QStringLiteral("EUR"), p.method, p.status, *p.createdAt});
            }
            // Ten expenses a day. The remainders overlap: the 500 recurring ones are also
            // multiples of 5, so all of them are unpaid.
            for (int i = 0; i < 20'000; ++i) {
                c.execute(QStringLiteral("INSERT INTO expenses (id, user_id, title, category, amount, date, is_paid, "
                                         "is_recurring, recurring_frequency, exclude_from_reports, "
                                         "tax_deductible_amount) VALUES (?,?,?,?,?,?,?,?,?,?,?)"),
                          {QStringLiteral("e%1").arg(i), user, QStringLiteral("Fuel"),
                           QStringLiteral("cat%1").arg(i % 12), double(10 + rng() % 300), dayText(i), i % 5 != 0,
                           i % 40 == 0, QStringLiteral("monthly"), i % 9 == 0, 1.5});
            }
            // Has to cover the 5,000 client ids that jobs and documents cycle through.
            for (int i = 0; i < 5'000; ++i)
                c.execute(QStringLiteral("INSERT INTO clients (id, user_id, name, created_at) VALUES (?,?,?,?)"),
                          {QStringLiteral("c%1").arg(i), user, QStringLiteral("Client %1").arg(i), dayText(i)});
            for (int i = 0; i < 2'000; ++i)
                c.execute(
                    QStringLiteral("INSERT INTO inventory (id, user_id, name, quantity, critical_quantity, "
                                   "cost_price) VALUES (?,?,?,?,?,?)"),
                    {QStringLiteral("k%1").arg(i), user, QStringLiteral("Key %1").arg(i), int(rng() % 20), 3, 4.5});
            // One order a day, so they end at index 999, in September 2022.
            for (int i = 0; i < 1'000; ++i)
                c.execute(QStringLiteral("INSERT INTO inbound_orders (id, user_id, order_number, status, received_at, "
                                         "items) VALUES (?,?,?,?,?,?)"),
                          {QStringLiteral("o%1").arg(i), user, QStringLiteral("PO-%1").arg(i),
                           QStringLiteral("delivered"), dayText(i),
                           QStringLiteral(R"([{"quantity":5,"unit_cost":4.5,"purchase_tax_rate":19}])")});
            // The bare replay reads through its own connection, which sees only committed rows.
            c.executeScript(QStringLiteral("COMMIT"));
        });
    }
};

}  // namespace qw::bench
