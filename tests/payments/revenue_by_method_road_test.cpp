// Revenue by payment method after a day of one cash sale at the till and one job invoice paid
// by card, each way the program lets a card payment in: the dashboard and the reports read the
// records as the screens wrote them.
#include "core/translations.h"
#include "features/dashboard/dashboard_repo.h"
#include "features/inventory/inventory_repo.h"
#include "features/invoices/document_rest.h"
#include "features/invoices/invoice_repo.h"
#include "features/invoices/quick_invoice.h"
#include "features/pos/pos_cart.h"
#include "features/pos/pos_sale.h"
#include "features/records/invoice_figures.h"
#include "features/reports/report_computation.h"
#include "payments/scripted_screens.h"
#include "support/clock_scope.h"

#include <functional>

namespace qw::paytest {
namespace {

// Wednesday 18 March 2026, noon local: the day of both sales.
const Instant kDay = Instant::local(2026, 3, 18, 12, 0);

// The helpers share jobId and invoiceId, so their order matters: the test loop sets jobId,
// openJob() writes that job, invoiceTheJob() needs it and sets invoiceId, and markPaid() needs
// both.
class RevenueByMethodRoadTest : public ScriptedRoadTest {
protected:
    InvoiceRepo invoices() const {
        InvoiceRepo r(repo->deps());
        r.setSyncEngine(&repo->syncEngine());
        return r;
    }

    // One free line of quantity 1 with tax off and no stock taken, so the amount passed in is the
    // whole sale: 25 must come back as 25.
    void saleAtTheTill(double amount, const char* method) {
        InventoryRepo stock(repo->deps());
        InvoiceRepo documents = invoices();
        PosSale sale(repo->deps(), &documents, &stock);
        PosSaleRequest r;
        r.lines = {{newFreePosItem(QStringLiteral("Key copy"), amount, 0), 1, 0, std::nullopt}};
        r.taxOn = false;
        r.method = QString::fromLatin1(method);
        r.status = QStringLiteral("paid");
        r.takeStock = false;
        await(sale.completeSale(r));
    }

    // The job starts with Cash as its stored method on purpose: a road that takes the card but
    // leaves or reads this value would put the 60 under cash.
    void openJob(double price) { job(jobId, Json{{"status", "ACTIVE"}, {"price", price}, {"payment_method", "Cash"}}); }

    // The job's invoice of `total` as the quick invoice sheet writes it: paid by the job's
    // stored method once the job's payments cover it, else sent.
    void invoiceTheJob(double total) {
        // Read again from the store, not kept from openJob(), so the draft carries whatever a
        // collection has written to the job since. The dereference needs the job to exist.
        const Job stored = *await(repo->getJob(jobId));
        const double paid = await(payments->confirmedPaidForJob(jobId));
        QuickInvoiceDraft d;
        d.number = QStringLiteral("INV-") + jobId;
        d.job = stored.toMap();
        d.invoiceDate = kDay.toQDateTime();
        d.dueDate = kDay.toQDateTime();
        d.subtotal = total;
        d.total = total;
        // An invoice made before any payment has paid 0 and goes out as "sent"; made after a
        // confirmed 60 of 60, its status is worked out from the payment.
        const QString status = paid > 0 ? statusFromPayment(2, paid, total) : QStringLiteral("sent");
        invoiceId = await(invoices().createInvoice(quickInvoiceToMap(d, status, "EUR", "€")));
    }

    void collect(CollectChoice choice) {
        // Queued before the road starts, because the scripted collect sheet takes its answer from
        // the front of this queue; with an empty queue it answers as if dismissed.
        s.choices.push_back(choice);
        QPointer<QWidget> screen(window.get());
        await(PaymentCollection::collectForJob(screen, (*await(repo->getJob(jobId))).toMap(), *repo, PaymentOrigin::job,
                                               *payments, 0, {}));
    }

    // What the invoice screen's "mark as paid" writes once the method is picked: the rest of
    // a job that is part paid as a payment of the job, then the invoice paid by that method.
    void markPaid(PaymentMethod method) {
        const double paid = await(payments->confirmedPaidForJob(jobId));
        const std::optional<Invoice> invoice = await(invoices().getInvoice(invoiceId));
        // A failed ASSERT leaves this helper only, not the test that called it; it guards the
        // dereferences of invoice below.
        ASSERT_TRUE(invoice);
        // With 40 paid on an invoice of 60 the remaining 20 is recorded as a payment. With nothing
        // paid no payment is recorded, and the invoice's own method has to carry the whole amount.
        if (paid > 0 && invoice->total - paid > 0)
            await(collection().recordManualPayment("EUR", jobId, method, invoice->total - paid,
                                                   QStringLiteral("invoice_marked_paid")));
        const std::string code = storedValue(method).toStdString();
        Json changes{{"status", "paid"}, {"payment_method", code}, {"paid_date", nowUtcIso().toStdString()}};
        await(invoices().updateInvoice(invoiceId, changes));
    }

    // One shape for both sources, so the same expectations apply to each. Both functions fill it
    // by position: cash, card, total.
    struct Figures {
        double cash = 0, card = 0, total = 0;
    };
    Figures dashboard() {
        FeatureRepo::Deps d;
        d.database = db.get();
        const DashboardData data = await(DashboardRepo(d).loadFor(userId, 2, kDay));
        return {data.cashRevenue, data.digitalRevenue, data.todayRevenue};
    }
    Figures report() {
        ReportContext context;
        context.userId = userId;
        context.decimalPlaces = 2;
        context.translate = [](const QString& key) { return key; };
        const Instant start = Instant::local(2026, 3, 18, 0, 0);
        // The same start is passed for both ends, so the range is the single day of the sales. The
        // cache is new on each call, so no case can be answered from the figures of the one
        // before.
        const ReportData r =
            await(computeReportData(*db, start, start, context, std::make_shared<ReportInputsCache>()));
        return {r.cashRevenue, r.digitalRevenue, r.totalRevenue};
    }

    QString jobId;
    QString invoiceId;
};

// Each case adds 60 by card to 25 in cash. The total of 85 also catches double counting: a job
// payment and its invoice both counted would give 145.
TEST_F(RevenueByMethodRoadTest, ACardPaidJobInvoiceCountsAsCardHoweverTheCardWasTaken) {
    struct Case {
        const char* name;
        std::function<void()> sellByCard;
    };
    const Case cases[] = {
        {"card terminal on the job, its invoice offered paid",
         [this] {
             openJob(60);
             invoiceTheJob(60);
             collect(CollectChoice{60, std::nullopt, std::nullopt});
             // The invoice is marked paid after the terminal has finished, so the figures must
             // wait for the toast; "ok: " is the prefix the scripted success toast writes.
             ASSERT_TRUE(waitUntil([&] { return s.events.contains("ok: " + translate("invoices.marked_paid")); }));
         }},
        {"card taken by hand on the collect sheet, its invoice offered paid",
         [this] {
             openJob(60);
             invoiceTheJob(60);
             collect(CollectChoice{0, 60, PaymentMethod::card});
         }},
        {"card terminal on the job, the invoice made afterwards",
         [this] {
             openJob(60);
             collect(CollectChoice{60, std::nullopt, std::nullopt});
             // The invoice must not be written before the job is done: without a confirmed payment
             // invoiceTheJob() would see 0 paid and write it as "sent".
             ASSERT_TRUE(waitUntil([&] { return jobStatus(jobId) == "DONE"; }));
             invoiceTheJob(60);
         }},
        {"invoice marked paid by card, nothing collected",
         [this] {
             openJob(60);
             invoiceTheJob(60);
             markPaid(PaymentMethod::card);
         }},
        {"job of 40 paid by card, its invoice of 60 marked paid by card",
         [this] {
             // The job's price is below its invoice: 40 is collected, then markPaid() records the
             // missing 20. The card figure must be 60, not the 100 that payment plus full invoice
             // would make.
             openJob(40);
             invoiceTheJob(60);
             collect(CollectChoice{0, 40, PaymentMethod::card});
             markPaid(PaymentMethod::card);
         }},
        {"card payment on the invoice itself, then marked paid",
         [this] {
             openJob(60);
             invoiceTheJob(60);
             await(recordDocumentRestPayment(*await(invoices().getInvoice(invoiceId)), PaymentMethod::card, 60,
                                             *payments));
             markPaid(PaymentMethod::card);
         }},
        {"card sale at the till", [this] { saleAtTheTill(60, "CARD"); }},
    };
    useTerminal();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        jobId = QStringLiteral("j%1").arg(++n);
        // All cases share one database, so the records go before each one; otherwise the second
        // case would read 170 instead of 85. The terminal's settings are not in these tables and
        // stay.
        for (const char* table : {"jobs", "invoices", "job_payments", "job_history", "invoice_history"})
            exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
        // A success toast left from an earlier case would end the wait of a later one at once.
        s.events.clear();
        test::ClockScope clock(kDay);
        saleAtTheTill(25, "CASH");
        c.sellByCard();
        const Figures d = dashboard();
        const Figures r = report();
        EXPECT_DOUBLE_EQ(d.cash, 25);
        EXPECT_DOUBLE_EQ(d.card, 60);
        EXPECT_DOUBLE_EQ(d.total, 85);
        EXPECT_DOUBLE_EQ(r.cash, 25);
        EXPECT_DOUBLE_EQ(r.card, 60);
        EXPECT_DOUBLE_EQ(r.total, 85);
    }
}

}  // namespace
}  // namespace qw::paytest
