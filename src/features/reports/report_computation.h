#pragma once
// The figures of one report period, computed from the signed-in user's local
// rows only: eight reads, then one pass per list in memory.
#include <QCoroTask>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "core/async.h"
#include "core/json_fwd.h"
#include "core/timestamps.h"
#include "data/table_write_cache.h"
#include "data/tables/all_tables.h"
#include "features/expenses/recurring_expenses.h"
#include "features/reports/ciro_defteri.h"
#include "features/reports/report_data.h"

namespace qw {

class AppDatabase;

// The bounds of a period, made once per computation. Stored dates are
// compared two ways: UTC ISO texts as plain text, and parsed instants; both
// ends are inclusive.
struct ReportPeriod {
    Instant start;
    Instant endAsGiven;
    Instant endOfDay;  // the end's local date at 23:59:59.999
    Instant now;       // local
    QString startText;
    QString endText;
    QString nowText;

    static ReportPeriod make(const Instant& start, const Instant& end, const Instant& now);
    bool containsText(const QString& storedUtcText) const;
    bool containsText(const std::optional<QString>& storedUtcText) const;
    bool containsInstant(const Instant& value) const;
};

// Everything the figures are made from: the user's live rows and the ledger. The jobs,
// documents, payments and ledger may be only those of the period (loadPeriodInputs), with
// the overdue counts made over all rows; unset, the figures count the rows they have.
struct ReportInputs {
    std::vector<JobsTableData> jobs;
    std::vector<ExpensesTableData> expenses;
    std::vector<InvoicesTableData> documents;
    std::vector<ClientsTableData> clients;
    std::vector<InventoryTableData> inventory;
    std::vector<JobPaymentsTableData> payments;
    CiroDefteri ledger;
    std::vector<InboundOrdersTableData> inboundOrders;
    std::optional<qint64> overdueJobs;
    std::optional<qint64> overdueInvoices;
};

// Who the figures are for and how they are written; currentReportContext fills it
// from the session and the settings.
struct ReportContext {
    std::optional<QString> userId;
    int decimalPlaces = 2;
    // The current language when unset.
    std::function<QString(const QString&)> translate;
};

// The analytics map of the period (all 53 keys) from inputs read for it alone; the screen counts
// over the rows it keeps between periods instead.
Json computeReportFiguresForTest(const ReportInputs& inputs, const ReportPeriod& period, int decimalPlaces,
                                 const std::function<QString(const QString&)>& translate = {});

// The signed-in user and the settings' decimal places.
ReportContext currentReportContext();

// The tables a report reads.
const QSet<QString>& reportSourceTables();
// What every period reads alike, for one user: the expenses, clients, stock and inbound
// orders, and the ledger's open items; the reads are queued together and a failing one
// fails the load.
QCoro::Task<ReportInputs> loadReportInputs(AppDatabase& db, QString userId, int decimalPlaces);
// The rest of one period's inputs: the jobs scheduled or completed in it with their payments,
// the documents dated in it with the ones they correct, the overdue counts over all rows and
// the ledger's entries of the period. Everything else is left empty.
QCoro::Task<ReportInputs> loadPeriodInputs(AppDatabase& db, QString userId, int decimalPlaces, ReportPeriod period);

// The rows of loadReportInputs, kept until a write to one of the report's tables, so that
// another period reads only its own rows. Keep it no longer than the screen that shows the
// figures.
class ReportInputsCache : public TableWriteCache<std::shared_ptr<const ReportInputs>> {
public:
    ReportInputsCache() : TableWriteCache(reportSourceTables()) {}

    // One read of the kept rows at a time: a load that starts while another reads them (the
    // screen opening while a reload runs) waits for those rows instead of reading them again.
    TurnQueue keptReads;
};
// The figures of the period, reading the kept rows only when the cache has none for this
// user, database and decimal places. Fails with StateError "Not authenticated" before any
// read when nobody is signed in; a failing read fails the call.
QCoro::Task<ReportData> computeReportData(AppDatabase& db, Instant start, Instant end, ReportContext context,
                                          std::shared_ptr<ReportInputsCache> cache);

// The text decoded as a JSON list, keeping the elements that are maps; never fails.
std::vector<Json> parseJsonMapList(const QString& text);

// The local date as "Y-MM-DD" (the year not padded).
QString isoDateKey(const Instant& value);

// The due dates of the series after its latest record that lie from the start
// to the end and are not recorded yet; at most 400 steps.
QList<Instant> projectRecurringOccurrences(const RecurringSeries& series, const Instant& end,
                                           const QSet<QString>& recordedKeys, const Instant& start);

// Delivered inbound orders dated in the period, and the paid purchase expenses
// (left out of reports) of the period not linked to a delivered order; by date.
Json collectDeliveredOrderPurchases(const ReportPeriod& period, const std::vector<ExpensesTableData>& expenses,
                                    int decimalPlaces, const std::vector<InboundOrdersTableData>& orders);

}  // namespace qw
