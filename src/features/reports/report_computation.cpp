/*
 * Turns a user's stored jobs, documents, payments, expenses, stock and orders into one map of
 * report figures for a period. computeReportData drives it: rows that do not depend on the period
 * come from a shared cache, or are loaded once under a turn, while the period's own rows are read
 * on each call. figuresOfRows then walks both sets in a single pass per table and fills the map
 * that ReportData is built from. Dates are tested in two ways, as text against the period's UTC
 * bounds and as instants, and both include the two ends. Grouped sums go through Tally, whose
 * first-met order settles ties in the top lists.
 */
#include "features/reports/report_computation.h"

#include "core/json.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <map>

#include "backend/supabase_call.h"
#include "core/money.h"
#include "core/state_error.h"
#include "core/translations.h"
#include "data/app_database.h"
#include "data/queries/clients_dao.h"
#include "data/queries/expenses_dao.h"
#include "data/queries/inbound_orders_dao.h"
#include "data/queries/inventory_dao.h"
#include "data/queries/invoices_dao.h"
#include "data/queries/job_payments_dao.h"
#include "data/queries/jobs_dao.h"
#include "features/inbound/purchase_tax_totals.h"
#include "features/records/job_row.h"
#include "settings/settings_service.h"

namespace qw {

namespace {

// Values summed under text keys, kept in the order the keys were first met so
// the top lists break ties the same way on every run.
template <class V> class Tally {
public:
    // Gives the entry of the key, adding a zeroed one the first time it is met. The reference
    // points into a vector, so it must not be used after another new key has been added to the
    // same tally.
    V& operator[](const QString& key) {
        auto it = index_.constFind(key);
        if (it == index_.constEnd()) {
            // The index holds positions, not pointers, so it stays right when the vector grows.
            // The size has to be taken before the push, as it is the position the new entry is
            // about to get.
            it = index_.insert(key, items_.size());
            items_.push_back({key, V{}});
        }
        return items_[size_t(*it)].second;
    }
    // Looks the key up without adding it; null when it was never met. The pointer holds until a
    // new key is added.
    const V* find(const QString& key) const {
        auto it = index_.constFind(key);
        return it == index_.constEnd() ? nullptr : &items_[size_t(*it)].second;
    }
    const std::vector<std::pair<QString, V>>& items() const { return items_; }

    // The entries for which `keep` holds, largest `valueOf` first, at most `limit`.
    template <class Keep, class ValueOf>
    std::vector<const std::pair<QString, V>*> top(qsizetype limit, Keep keep, ValueOf valueOf) const {
        // Pointers into items_, not copies: the result can be used only while the tally lives and
        // gets no new key.
        std::vector<const std::pair<QString, V>*> out;
        for (const auto& item : items_)
            if (keep(item.second)) out.push_back(&item);
        // The stable sort leaves equal values in first-met order; with a plain sort, ties could
        // fall either way.
        std::stable_sort(out.begin(), out.end(),
                         [&](const auto* a, const auto* b) { return valueOf(a->second) > valueOf(b->second); });
        // Cut after sorting, so it is the smallest entries that go.
        if (qsizetype(out.size()) > limit) out.resize(size_t(limit));
        return out;
    }

private:
    // Key to position in items_; each key is in both containers.
    QHash<QString, qsizetype> index_;
    std::vector<std::pair<QString, V>> items_;
};

// Length of every top list in the map, for the jobs, the clients, the expenses and the till.
constexpr qsizetype kTopRows = 5;

std::string utf8(const QString& text) { return text.toStdString(); }

// A map value as text: texts as they are, other values in their JSON form,
// absent or null as empty.
QString textOf(const Json& map, const char* key) {
    const auto it = map.find(key);
    if (it == map.end() || it->is_null()) return {};
    // Texts are taken before the JSON form, which would put quotes around them. A numeric id of 12
    // comes out as "12", so it can serve as a key like a text id.
    if (it->is_string()) return QString::fromStdString(it->get<std::string>());
    return QString::fromStdString(it->dump());
}

// Only real JSON numbers count: a quantity stored as the text "2" reads as 0, as does an absent or
// null one.
double numberOf(const Json& map, const char* key) {
    const auto it = map.find(key);
    if (it == map.end() || !it->is_number()) return 0.0;
    return it->get<double>();
}

// Shortens long names for the lists: 51 characters become the first 50 and three dots, 50 stay as
// they are.
QString cutName(const QString& name) { return name.size() > 50 ? name.left(50) + QStringLiteral("...") : name; }

// Gives nothing for an empty or unreadable date, so each caller decides whether the row is dropped
// or gets a fallback.
std::optional<Instant> localDate(const QString& text) {
    if (text.isEmpty()) return std::nullopt;
    auto parsed = parseLocalDateTime(text);
    if (!parsed) return std::nullopt;
    return parsed->toLocal();
}

// A flag that was never set counts as false, so an expense without a paid flag is handled as
// unpaid.
bool isTrue(const std::optional<bool>& v) { return v.value_or(false); }

// Ledger revenue of one client outside the till. The ids are the distinct jobs or documents behind
// it, so three payments on one job count as one.
struct ClientTotals {
    double revenue = 0;
    QString name;
    QSet<QString> ids;
};

// Revenue of one job title label; the size of ids becomes its doneCount.
struct LabelTotals {
    double revenue = 0;
    QSet<QString> ids;
};

// Filled from two sides: revenue from the ledger entries, documents from the invoice rows. Both
// use the trimmed client id as key, so they meet in one entry.
struct TillClient {
    double revenue = 0;
    QString name;
    qint64 documents = 0;
};

// isItem tells whether the tally key is an item's id or just a line's description; only an id is
// passed on in the map.
struct TillProduct {
    double quantity = 0;
    QString description;
    bool isItem = false;
};

// Kept per product name; the id is the last non-empty one met under that name.
struct UsedProduct {
    qint64 quantity = 0;
    QString id;
};

}  // namespace

// Builds all forms of the bounds at once, so that the text tests and the instant tests agree on
// the same period.
ReportPeriod ReportPeriod::make(const Instant& start, const Instant& end, const Instant& now) {
    ReportPeriod p;
    p.start = start;
    p.endAsGiven = end;
    // The end is moved to the last moments of its local day, so a range ending on the 31st takes
    // in the whole 31st. endAsGiven keeps the untouched value, which the projection of recurring
    // expenses uses.
    const Instant::Fields f = end.toLocal().fields();
    p.endOfDay = Instant::local(f.year, f.month, f.day, 23, 59, 59, 999'000);
    p.now = now.toLocal();
    // Text forms in UTC, for comparing with stored dates without parsing each row.
    p.startText = toUtcIso(start);
    p.endText = toUtcIso(p.endOfDay);
    p.nowText = toUtcIso(now);
    return p;
}

// Compares character by character, which follows time order only while the stored text has the
// same form as the bounds. An empty date is in no period.
bool ReportPeriod::containsText(const QString& text) const {
    return !text.isEmpty() && text >= startText && text <= endText;
}

bool ReportPeriod::containsText(const std::optional<QString>& text) const { return text && containsText(*text); }

// Compares moments, so it also suits dates that were parsed from another text form; both ends
// belong to the period.
bool ReportPeriod::containsInstant(const Instant& value) const {
    return !value.isBefore(start) && !value.isAfter(endOfDay);
}

// Reads a stored list of objects and never fails: empty text, broken JSON or anything but an array
// gives an empty list, and elements that are not objects are left out.
std::vector<Json> parseJsonMapList(const QString& text) {
    std::vector<Json> out;
    if (text.isEmpty()) return out;
    // The last argument turns exceptions off; broken text then gives a discarded value, which the
    // array test below turns away.
    const Json decoded = Json::parse(text.toStdString(), nullptr, false);
    if (!decoded.is_array()) return out;
    for (const Json& element : decoded)
        if (element.is_object()) out.push_back(element);
    return out;
}

// Names the local calendar day, for example 2024-03-05, so two moments of the same local day share
// a key whatever their times.
QString isoDateKey(const Instant& value) {
    const Instant::Fields f = value.toLocal().fields();
    return QStringLiteral("%1-%2-%3")
        .arg(f.year)
        .arg(f.month, 2, 10, QLatin1Char('0'))
        .arg(f.day, 2, 10, QLatin1Char('0'));
}

// Walks forward from the latest date of the series and returns the dates from start to end that
// have no recorded expense on their day. With monthly steps from 10 January, a range of 1 February
// to 31 March and 10 February recorded, only 10 March comes out.
QList<Instant> projectRecurringOccurrences(const RecurringSeries& series, const Instant& end,
                                           const QSet<QString>& recordedKeys, const Instant& start) {
    QList<Instant> out;
    Instant current = series.latestDate;
    // The cap bounds the walk whatever the dates are; steps taken before start count towards it
    // too.
    for (int step = 0; step < 400; ++step) {
        const Instant next = nextRecurringDate(current, series.frequency, series.anchorDay);
        // A next date that does not move forward would repeat without end, so it stops the walk
        // just as a date past the end does.
        if (!next.isAfter(current) || next.isAfter(end)) break;
        // Dates before start or already recorded are left out of the result but are still stepped
        // from, as the following date is derived from them.
        if (!next.isBefore(start) && !recordedKeys.contains(isoDateKey(next))) out.append(next);
        current = next;
    }
    return out;
}

// Merges two kinds of purchase into one list by date: delivered orders, and paid expenses that are
// excluded from the reports. An expense linked to a delivered order is dropped, so the same
// purchase is not counted twice.
Json collectDeliveredOrderPurchases(const ReportPeriod& period, const std::vector<ExpensesTableData>& expenses,
                                    int decimalPlaces, const std::vector<InboundOrdersTableData>& orders) {
    struct Row {
        Instant sortDate;
        Json row;
    };
    std::vector<Row> rows;
    QSet<QString> delivered;
    for (const InboundOrdersTableData& order : orders) {
        if (order.status.toLower() != u"delivered") continue;
        // Noted before the date is tested: an expense linked to a delivered order stays out even
        // when the order itself falls outside the period.
        delivered.insert(order.id);
        QString dateText;
        // The first date that is present and not empty wins: received, then updated, then created.
        for (const auto* candidate : {&order.receivedAt, &order.updatedAt, &order.createdAt}) {
            if (candidate->has_value() && !(*candidate)->isEmpty()) {
                dateText = **candidate;
                break;
            }
        }
        const auto date = localDate(dateText);
        // Orders are tested as instants, as their date can come from any of three columns; an
        // order without a readable date is left out.
        if (!date || !period.containsInstant(*date)) continue;
        Json row = Json::object();
        row["type"] = "order";
        row["id"] = utf8(order.id);
        row["date"] = utf8(dateText);
        row["amount"] = inboundOrderAmount(order, decimalPlaces);
        row["orderNumber"] = utf8(order.orderNumber);
        row["supplier"] = utf8(order.supplierName.value_or(QString()));
        rows.push_back({*date, std::move(row)});
    }
    for (const ExpensesTableData& e : expenses) {
        if (!e.excludeFromReports || !isTrue(e.isPaid) || !period.containsText(e.date)) continue;
        // Needs the complete set of delivered ids, which is why the orders are walked first.
        if (e.linkedInboundOrderId && delivered.contains(*e.linkedInboundOrderId)) continue;
        Json row = Json::object();
        row["type"] = "expense";
        row["id"] = utf8(e.id);
        row["date"] = utf8(e.date);
        row["amount"] = e.amount;
        row["title"] = utf8(e.title);
        row["supplier"] = utf8(e.vendor.value_or(QString()));
        // A date that passes the text test but cannot be parsed gets a default instant for sorting
        // only; the row still carries its own text.
        rows.push_back({localDate(e.date).value_or(Instant()), std::move(row)});
    }
    // Stable, so at the same moment orders stay ahead of expenses, in the order both were added.
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.sortDate < b.sortDate; });
    Json out = Json::array();
    for (Row& r : rows) out.push_back(std::move(r.row));
    return out;
}

namespace {

// The figures from the period's rows and the rows every period reads alike (`kept`: the
// expenses, clients, stock, orders and open items), which a period change reads as they are kept.
Json figuresOfRows(const ReportInputs& in, const ReportInputs& kept, const ReportPeriod& period, int d,
                   const std::function<QString(const QString&)>& translate) {
    // An empty translate function falls back to the app's own translation.
    const auto tr = [&translate](const QString& key) { return translate ? translate(key) : qw::translate(key); };
    const auto round = [d](double v) { return roundTo(v, d); };

    // Net confirmed payments per job.
    QHash<QString, double> netPaid;
    // Tips are taken off, as they do not pay for the job: a confirmed payment of 100 with a tip of
    // 15 settles 85. Unconfirmed and deleted payments settle nothing.
    for (const JobPaymentsTableData& p : in.payments)
        if (p.status == u"confirmed" && !p.deletedAt) netPaid[p.jobId] += p.amount - p.tipAmount.value_or(0.0);

    // Period jobs and their counts.
    qint64 totalJobs = 0, completedJobs = 0, pendingJobs = 0, activeJobs = 0, cancelledJobs = 0, overdueJobs = 0;
    // The period load brings only some of the jobs and a ready count over all of them, which is
    // then taken below. Counting here is for inputs that come without one.
    const bool countOverdueJobs = !in.overdueJobs;
    qint64 weekdayJobs = 0, weekendJobs = 0;
    double potentialRevenue = 0;
    double jobProductCost = 0;
    Tally<UsedProduct> usedProducts;
    // Each job is judged by two dates: completion decides on its product cost, scheduling on the
    // job counts. One scheduled in March and completed in April puts its cost in April and its
    // count in March.
    for (const JobsTableData& job : in.jobs) {
        const QString status = job.status.toUpper();
        // Measured against now, not against the period: a job is late when its scheduled date has
        // passed and it is neither done nor cancelled.
        if (countOverdueJobs && !job.scheduledDate.isEmpty() && job.scheduledDate < period.nowText &&
            status != u"DONE" && status != u"CANCEL")
            ++overdueJobs;
        if (status == u"DONE" && period.containsText(job.completedDate)) {
            // Cost from the stored quantity, so a quantity of 1.5 costs 1.5
            // units as on the dashboard; the product list counts whole units.
            for (const Json& item : parseJsonMapList(job.usedItems)) {
                const double quantity = numberOf(item, "quantity");
                // Rounded line by line, so the total is a sum of rounded amounts: with two
                // decimals, two lines of 0.004 add 0, not 0.01.
                jobProductCost += round(quantity * numberOf(item, "cost_per_item"));
                const QString id = textOf(item, "id");
                QString name = textOf(item, "name");
                if (name.isEmpty()) name = id;
                // An item with neither name nor id has already added its cost; it only stays out
                // of the product list.
                if (id.isEmpty() && name.isEmpty()) continue;
                // Keyed by name, so items with the same name share one row even if their ids
                // differ.
                UsedProduct& product = usedProducts[name];
                // Cut to whole units on each line, not on the sum: two lines of 1.5 count as 2.
                product.quantity += qint64(std::trunc(quantity));
                if (!id.isEmpty()) product.id = id;
            }
        }
        // From here on only jobs scheduled in the period count.
        if (!period.containsText(job.scheduledDate)) continue;
        ++totalJobs;
        // A status other than these four raises only the total, so the four counts can add up to
        // less than it.
        if (status == u"DONE")
            ++completedJobs;
        else if (status == u"PENDING")
            ++pendingJobs;
        else if (status == u"ACTIVE")
            ++activeJobs;
        else if (status == u"CANCEL")
            ++cancelledJobs;
        if (status == u"PENDING" || status == u"ACTIVE") {
            const double open = job.price.value_or(0.0) - netPaid.value(job.id, 0.0);
            // A job priced 200 with 150 paid leaves 50. An overpaid job adds nothing; its negative
            // rest would otherwise hide what other jobs still owe.
            if (open > 0) potentialRevenue += open;
        }
        if (const auto date = localDate(job.scheduledDate)) {
            // Qt numbers the days from Monday as 1, so 6 and 7 are Saturday and Sunday. A date
            // that cannot be parsed is in neither count.
            if (date->date().dayOfWeek() >= 6)
                ++weekendJobs;
            else
                ++weekdayJobs;
        }
    }

    if (in.overdueJobs) overdueJobs = *in.overdueJobs;

    // Revenue from the ledger.
    double totalRevenue = 0, cashRevenue = 0, digitalRevenue = 0, tipsTotal = 0, collectedTax = 0;
    double posRevenue = 0, posCash = 0, posCard = 0, posTransfer = 0, posTax = 0, posWalkInRevenue = 0;
    double jobRevenue = 0;
    QSet<QString> revenueJobIds;
    Tally<ClientTotals> clients;
    Tally<LabelTotals> labels;
    Tally<TillClient> tillClients;
    const QString otherLabel = tr(QStringLiteral("reports.other_fallback"));
    // One pass feeds both the till's figures and the rest. Each entry goes down one branch, then
    // into the shared totals at the end of the loop.
    for (const RevenueEntry& e : in.ledger.entriesBetween(period.start, period.endOfDay)) {
        const QString clientId = e.clientId.value_or(QString()).trimmed();
        const QString clientName = e.clientName.value_or(QString()).trimmed();
        if (e.source == CiroKaynagi::kasa) {
            // The callbacks take the transfer, card and cash shares, in this order. They all have
            // the same form, so swapping two would compile and book the money under the wrong
            // method.
            allocateEntryByMethod(
                e, [&](double v) { posTransfer += v; }, [&](double v) { posCard += v; },
                [&](double v) { posCash += v; });
            if (!clientId.isEmpty()) {
                TillClient& c = tillClients[clientId];
                c.revenue += e.amount;
                if (!clientName.isEmpty()) c.name = clientName;
            } else {
                posWalkInRevenue += e.amount;
            }
            posTax += e.tax;
            posRevenue += e.amount;
        } else {
            const auto toDigital = [&](double v) { digitalRevenue += v; };
            allocateEntryByMethod(e, toDigital, toDigital, [&](double v) { cashRevenue += v; });
            // Clients without an id are told apart by name under a prefix, which later marks them
            // as having no record to open. Entries with neither id nor name all share the bare
            // prefix.
            ClientTotals& c = clients[clientId.isEmpty() ? QStringLiteral("noid_") + clientName : clientId];
            c.revenue += e.amount;
            if (!clientName.isEmpty()) c.name = clientName;
            // The job counts if there is one, else the document; the set keeps several entries for
            // one job from raising the number.
            const QString refId = e.jobId.value_or(QString()).isEmpty() ? e.documentId.value_or(QString()) : *e.jobId;
            if (!refId.isEmpty()) c.ids.insert(refId);
            if (e.source == CiroKaynagi::is) {
                // Grouped by the label, not the raw title, so titles that give the same label are
                // added together. An empty title goes under the fallback label.
                LabelTotals& label = labels[e.title.isEmpty() ? otherLabel : jobTitleLabel(e.title, translate)];
                label.revenue += e.amount;
                if (e.jobId && !e.jobId->isEmpty()) {
                    label.ids.insert(*e.jobId);
                    // The distinct paid jobs, by which jobRevenue is divided for the average job
                    // value.
                    revenueJobIds.insert(*e.jobId);
                }
                jobRevenue += e.amount;
            }
        }
        // Reached by both branches, so totalRevenue already includes posRevenue; adding the till
        // again later would count it twice.
        tipsTotal += e.tips;
        collectedTax += e.tax;
        totalRevenue += e.amount;
    }

    Json topProducts = Json::array();
    for (const auto* p : usedProducts.top(
             kTopRows, [](const UsedProduct&) { return true; }, [](const UsedProduct& u) { return u.quantity; }))
        topProducts.push_back({{"name", utf8(p->first)}, {"quantity", p->second.quantity}, {"id", utf8(p->second.id)}});

    Json topJobTypes = Json::array();
    for (const auto* l : labels.top(
             kTopRows, [](const LabelTotals&) { return true; }, [](const LabelTotals& t) { return t.revenue; }))
        topJobTypes.push_back(
            {{"title", utf8(l->first)}, {"revenue", l->second.revenue}, {"doneCount", qint64(l->second.ids.size())}});

    qint64 revenueClientCount = 0;
    double revenueOfClients = 0;
    for (const auto& [key, c] : clients.items()) {
        // Clients whose entries cancel out or end below zero are left out of both the count and
        // the sum, so they do not pull the average down.
        if (c.revenue <= 0) continue;
        ++revenueClientCount;
        revenueOfClients += c.revenue;
    }
    // The name falls back to the tally key. The id is left empty for prefixed keys, as those are
    // not ids of stored clients.
    Json topClients = Json::array();
    for (const auto* c : clients.top(
             kTopRows, [](const ClientTotals& t) { return t.revenue > 0; },
             [](const ClientTotals& t) { return t.revenue; }))
        topClients.push_back({{"name", utf8(cutName(c->second.name.isEmpty() ? c->first : c->second.name))},
                              {"revenue", c->second.revenue},
                              {"jobCount", qint64(c->second.ids.size())},
                              {"id", c->first.startsWith(u"noid_") ? std::string() : utf8(c->first)}});

    // Expenses.
    double totalExpenses = 0, projectedExpenses = 0, deductibleTax = 0, purchaseTaxDeductible = 0;
    Tally<double> categories;
    QList<RecurringExpense> recurring;
    QHash<QString, QSet<QString>> recordedKeys;
    // Pointers into kept.expenses, which has to stay unchanged until the payables are built.
    std::vector<std::pair<Instant, const ExpensesTableData*>> unpaid;
    for (const ExpensesTableData& e : kept.expenses) {
        const bool paid = isTrue(e.isPaid);
        // Gathered before the exclusion test and without a look at the period, so unpaid expenses
        // that are excluded from the reports still reach the payables.
        if (!paid)
            if (const auto date = localDate(e.date)) unpaid.push_back({*date, &e});
        // An excluded expense adds only its deductible tax here, in a sum of its own. Its amount
        // is picked up by the purchase list, not by totalExpenses.
        if (e.excludeFromReports) {
            if (paid && period.containsText(e.date)) purchaseTaxDeductible += e.taxDeductibleAmount;
            continue;
        }
        if (period.containsText(e.date)) {
            if (paid) {
                categories[e.category] += e.amount;
                deductibleTax += e.taxDeductibleAmount;
                totalExpenses += e.amount;
            } else {
                projectedExpenses += e.amount;
            }
        }
        // Recurring expenses are collected from all dates, as a series whose latest record lies
        // before the period can still fall due in it.
        if (!e.isRecurring) continue;
        const auto date = localDate(e.date);
        if (!date) continue;
        const QString parent = e.parentRecurringId.value_or(QString());
        recurring.append({e.amount, *date, e.recurringFrequency.value_or(QString()), e.id, parent});
        // Keyed by the parent's id, or by its own id when it has no parent; the lookup by seriesId
        // below relies on the same key.
        recordedKeys[parent.isEmpty() ? e.id : parent].insert(isoDateKey(*date));
    }
    // Adds the amount once per date that is due but not yet recorded: 50 with two such dates gives
    // 100. Recorded unpaid ones were added in the loop above, so leaving out the recorded days
    // avoids counting them twice.
    for (const RecurringSeries& s : groupRecurringSeries(recurring))
        projectedExpenses +=
            s.amount *
            double(
                projectRecurringOccurrences(s, period.endAsGiven, recordedKeys.value(s.seriesId), period.start).size());

    const Json purchases = collectDeliveredOrderPurchases(period, kept.expenses, d, kept.inboundOrders);
    double purchaseSum = 0;
    for (const Json& row : purchases) purchaseSum += row["amount"].get<double>();

    // Open amounts: what others owe and what is still to pay.
    using Unpaid = std::pair<Instant, const ExpensesTableData*>;
    double pendingPayables = 0;
    Json payableItems = Json::array();
    for (const Unpaid& u : filterByDateRange<Unpaid>(
             QList<Unpaid>(unpaid.begin(), unpaid.end()), [](const Unpaid& x) { return x.first; }, period.start,
             period.endOfDay, period.now)) {
        // The list and the sum are filled from the same filtered items, so the total always
        // matches its breakdown.
        payableItems.push_back(
            {{"date", utf8(u.second->date)}, {"amount", u.second->amount}, {"expenseId", utf8(u.second->id)}});
        pendingPayables += u.second->amount;
    }
    double receivableSum = 0;
    Json receivableItems = Json::array();
    // Open items come from the kept ledger; the period's ledger is loaded for its entries.
    for (const RevenueOpenItem& item : filterByDateRange<RevenueOpenItem>(
             kept.ledger.openItems, [](const RevenueOpenItem& x) { return x.date; }, period.start, period.endOfDay,
             period.now)) {
        receivableItems.push_back({{"date", utf8(toUtcIso(item.date))},
                                   {"amount", item.amount},
                                   {"draft", item.draft},
                                   {"invoiceId", utf8(item.documentId.value_or(QString()))},
                                   {"jobId", utf8(item.jobId.value_or(QString()))}});
        receivableSum += item.amount;
    }

    Json expenseByCategory = Json::array();
    for (const auto* c : categories.top(
             kTopRows, [](double) { return true; }, [](double v) { return v; }))
        expenseByCategory.push_back({{"category", utf8(c->first)}, {"amount", c->second}});

    // The till: receipts, invoices made at the till and their credit notes.
    qint64 overdueInvoiceCount = 0;
    // All till ids have to be known before the second loop, as a credit note can stand ahead of
    // the document it corrects.
    QSet<QString> tillIds;
    for (const InvoicesTableData& doc : in.documents) {
        if (!in.overdueInvoices && doc.documentType == u"invoice" && doc.status.toLower() == u"overdue")
            ++overdueInvoiceCount;
        if (doc.documentType == u"receipt" || (doc.documentType == u"invoice" && doc.internalNotes == u"__pos__"))
            tillIds.insert(doc.id);
    }
    if (in.overdueInvoices) overdueInvoiceCount = *in.overdueInvoices;
    qint64 posCount = 0, posWalkInCount = 0;
    double tillCost = 0;
    Tally<TillProduct> tillProducts;
    for (const InvoicesTableData& doc : in.documents) {
        // The ids let a credit note be judged by the document it corrects. That document may lie
        // outside the period: it is loaded so its id is known, and the date test below keeps it
        // out of the counts.
        if (!isRevenueDocument(doc.creditNoteOf.value_or(QString()), doc.documentType,
                               doc.internalNotes.value_or(QString()), tillIds))
            continue;
        const QString status = doc.status.toLower();
        if (status == u"cancelled" || status == u"pending" || !period.containsText(doc.invoiceDate)) continue;
        const QString clientId = doc.clientId.value_or(QString()).trimmed();
        if (!clientId.isEmpty()) {
            // May add a client the ledger loop did not meet. Its revenue then stays 0, and the top
            // list leaves it out.
            TillClient& c = tillClients[clientId];
            ++c.documents;
            const QString name = doc.clientName.value_or(QString()).trimmed();
            if (!name.isEmpty()) c.name = name;
        } else {
            ++posWalkInCount;
        }
        for (const Json& line : parseJsonMapList(doc.lineItems)) {
            const double quantity = numberOf(line, "quantity");
            // The cost is added before the key is tested, so a line with no id and no description
            // still counts towards it.
            tillCost += round(quantity * numberOf(line, "cost_per_item"));
            const QString id = textOf(line, "id").trimmed();
            const QString description = textOf(line, "description").trimmed();
            // Lines with an id are grouped by it even if their descriptions differ; the last
            // non-empty description is the one shown.
            const QString key = id.isEmpty() ? description : id;
            if (key.isEmpty()) continue;
            TillProduct& product = tillProducts[key];
            // Quantities are summed with their sign, and the list below takes only products that
            // end above zero.
            product.quantity += quantity;
            if (!id.isEmpty()) product.isItem = true;
            if (!description.isEmpty()) product.description = description;
        }
        ++posCount;
    }
    Json posTopProducts = Json::array();
    for (const auto* p : tillProducts.top(
             kTopRows, [](const TillProduct& t) { return t.quantity > 0; },
             [](const TillProduct& t) { return t.quantity; }))
        posTopProducts.push_back({{"name", utf8(p->second.description.isEmpty() ? p->first : p->second.description)},
                                  {"quantity", p->second.quantity},
                                  {"id", p->second.isItem ? utf8(p->first) : std::string()}});
    Json posTopClients = Json::array();
    for (const auto* c : tillClients.top(
             kTopRows, [](const TillClient& t) { return t.revenue > 0; },
             [](const TillClient& t) { return t.revenue; }))
        posTopClients.push_back({{"name", utf8(cutName(c->second.name.isEmpty() ? c->first : c->second.name))},
                                 {"revenue", c->second.revenue},
                                 {"jobCount", c->second.documents},
                                 {"id", utf8(c->first)}});

    // Totals.
    cashRevenue += posCash;
    // The till's card and transfer money counts as digital, its cash as cash. Until here
    // cashRevenue and digitalRevenue held only the revenue from outside the till.
    digitalRevenue += posCard + posTransfer;
    const double posCogs = round(tillCost);
    const double productCost = round(jobProductCost + posCogs);
    // Six plain numbers in a row: a wrong order would compile and give wrong tax and profit.
    const NetTaxAndProfit net = NetTaxAndProfit::fromTotals(collectedTax, deductibleTax, productCost,
                                                            purchaseTaxDeductible, totalExpenses, totalRevenue);
    // Tax collected for the state is not income, so the margin is taken on revenue without it:
    // 1200 with 200 tax gives a base of 1000, and a net profit of 250 is then 25 %.
    const double marginBase = totalRevenue - collectedTax;
    qint64 newClients = 0;
    for (const ClientsTableData& c : kept.clients)
        if (period.containsText(c.createdAt)) ++newClients;

    double stockValue = 0;
    qint64 lowStockItems = 0;
    for (const InventoryTableData& item : kept.inventory) {
        // Rounded per item before adding, like the cost lines above.
        stockValue += round(double(item.quantity) * item.costPrice);
        // Stock that has just reached its critical quantity already counts as low: 5 left with a
        // limit of 5 is low.
        if (item.criticalQuantity >= item.quantity) ++lowStockItems;
    }

    // ReportData::fromMap receives this map, so a key renamed here has to be renamed for its
    // readers too.
    Json m = Json::object();
    m["totalRevenue"] = totalRevenue;
    m["cashRevenue"] = cashRevenue;
    m["digitalRevenue"] = digitalRevenue;
    m["potentialRevenue"] = potentialRevenue;
    m["posRevenue"] = posRevenue;
    m["posCash"] = posCash;
    m["posCard"] = posCard;
    m["posTransfer"] = posTransfer;
    m["posTax"] = posTax;
    m["posCogs"] = posCogs;
    m["posCount"] = posCount;
    m["posWalkInRevenue"] = posWalkInRevenue;
    m["posWalkInCount"] = posWalkInCount;
    m["posTopProducts"] = std::move(posTopProducts);
    m["posTopClients"] = std::move(posTopClients);
    m["totalJobs"] = totalJobs;
    m["completedJobs"] = completedJobs;
    m["pendingJobs"] = pendingJobs;
    m["activeJobs"] = activeJobs;
    m["cancelledJobs"] = cancelledJobs;
    m["overdueJobs"] = overdueJobs;
    m["totalExpenses"] = totalExpenses;
    m["projectedExpenses"] = projectedExpenses;
    m["inventoryPurchases"] = round(purchaseSum);
    m["inventoryPurchaseList"] = purchases;
    m["productCost"] = productCost;
    m["tipsTotal"] = tipsTotal;
    m["collectedTax"] = collectedTax;
    m["deductibleTax"] = deductibleTax;
    m["purchaseTaxDeductible"] = purchaseTaxDeductible;
    m["netTaxDue"] = net.netTaxDue;
    m["netProfit"] = round(net.netProfit);
    // Expenses are not part of this: 1200 revenue, 200 tax and 300 product cost leave 700.
    m["grossProfit"] = totalRevenue - collectedTax - productCost;
    // Without a positive base the margin is 0, which avoids a division by zero.
    m["profitMarginPct"] = marginBase > 0 ? net.netProfit / marginBase * 100 : 0.0;
    // Per distinct job, not per payment: three payments adding up to 300 over two jobs give 150.
    m["avgJobValue"] = revenueJobIds.isEmpty() ? 0.0 : jobRevenue / double(revenueJobIds.size());
    m["pendingReceivables"] = round(receivableSum);
    m["pendingPayables"] = pendingPayables;
    m["receivableItems"] = std::move(receivableItems);
    m["payableItems"] = std::move(payableItems);
    m["newClients"] = newClients;
    m["revenueClientCount"] = revenueClientCount;
    m["revenuePerClient"] = revenueClientCount > 0 ? revenueOfClients / double(revenueClientCount) : 0.0;
    m["lowStockItems"] = lowStockItems;
    m["stockValue"] = round(stockValue);
    m["completionRate"] = totalJobs > 0 ? double(completedJobs) / double(totalJobs) * 100 : 0.0;
    // Revenue still holds the collected tax here, so the net tax due is taken off instead of the
    // whole tax.
    m["netCashPosition"] = totalRevenue - totalExpenses - productCost - net.netTaxDue;
    m["overdueInvoiceCount"] = overdueInvoiceCount;
    m["weekdayJobs"] = weekdayJobs;
    m["weekendJobs"] = weekendJobs;
    m["topProducts"] = std::move(topProducts);
    m["topClients"] = std::move(topClients);
    m["expenseByCategory"] = std::move(expenseByCategory);
    m["topJobTypes"] = std::move(topJobTypes);
    return m;
}

}  // namespace

// Uses one set of inputs in both roles, so a test can fill a single ReportInputs. Without ready
// overdue counts they are taken from its rows.
Json computeReportFiguresForTest(const ReportInputs& in, const ReportPeriod& period, int d,
                                 const std::function<QString(const QString&)>& translate) {
    return figuresOfRows(in, in, period, d, translate);
}

// The tables the figures are read from, joined with those the ledger names itself. The set is
// built on the first call and then shared; a new table read in this code has to be added to it.
const QSet<QString>& reportSourceTables() {
    static const QSet<QString> tables = [] {
        QSet<QString> t{"jobs", "expenses", "invoices", "clients", "inventory", "job_payments", "inbound_orders"};
        t.unite(CiroDefteri::sourceTables());
        return t;
    }();
    return tables;
}

// Fills only the part that is the same for every period; jobs, documents and payments stay empty.
// The user id is taken by value because the coroutine goes on after its caller's argument may be
// gone, while db is a reference and must outlive the task.
QCoro::Task<ReportInputs> loadReportInputs(AppDatabase& db, QString userId, int decimalPlaces) {
    // All five reads are queued before the first is awaited; the open items' first, so they are
    // built here while the worker reads the rest.
    QCoro::Task<CiroDefteri> openTask = CiroDefteri::loadOpenItems(db, userId, decimalPlaces);
    auto expensesTask = db.dao<ExpensesDao>().getForUser(userId);
    auto clientsTask = db.dao<ClientsDao>().fetchForUser(userId);
    auto inventoryTask = db.dao<InventoryDao>().fetchForUser(userId);
    auto ordersTask = db.dao<InboundOrdersDao>().fetchForUser(userId);
    ReportInputs in;
    in.expenses = co_await std::move(expensesTask);
    in.clients = co_await std::move(clientsTask);
    in.inventory = co_await std::move(inventoryTask);
    in.inboundOrders = co_await std::move(ordersTask);
    in.ledger = co_await std::move(openTask);
    co_return in;
}

namespace {

// Packs the ids into one JSON text, so a single bound parameter serves any number of them. An
// empty set gives an empty array, which matches no row.
QString jsonIdList(const QSet<QString>& ids) {
    Json list = Json::array();
    for (const QString& id : ids) list.push_back(id.toStdString());
    return QString::fromStdString(list.dump());
}

// Carries the result of one worker job back to the coroutine, with the two counts taken over all
// rows.
struct PeriodRows {
    std::vector<JobsTableData> jobs;
    std::vector<InvoicesTableData> documents;
    std::vector<JobPaymentsTableData> payments;
    qint64 overdueJobs = 0;
    qint64 overdueInvoices = 0;
};

// Rows by rowid: statements that meet the same row keep one copy, in table order.
template <class Table> using RowsByRowid = std::map<qint64, typename Table::Data>;

// `where` over the user's live rows of the table, read with their rowids. A read by record ids
// keeps the user's indexes out of the choice, so the rows are found through their ids.
template <class Table>
void readRowsInto(SqlConnection& c, const QString& where, const SqlParams& params, RowsByRowid<Table>& out,
                  bool byIds = false) {
    // The column positions are worked out on the first row and reused for the others of this
    // statement.
    std::vector<int> columns;
    // The user id is the first placeholder, so params has to begin with it and the values for
    // where follow. The rowid is selected first, which is why it is read at column 0.
    c.forEachRow(QStringLiteral("SELECT rowid AS qw_rowid, * FROM %1 WHERE %2user_id = ? AND deleted_at IS NULL AND ")
                         .arg(Table::Schema::spec().sqlName, byIds ? QStringLiteral("+") : QString()) +
                     where,
                 params, [&](const SqlCursor& cursor) {
                     if (columns.empty()) columns = detail::resolveColumns(Table::Schema::spec(), cursor, QString());
                     const qint64 rowid = cursor.at(0, 0).toInteger();
                     // A row met by an earlier statement is skipped before it is decoded.
                     if (!out.contains(rowid)) out.emplace(rowid, Table::Data::read(cursor, 0, columns, QString()));
                 });
}

// The rowid order of the map becomes the order of the list. The rows are moved out, so anything
// needed from the map has to be read before this call.
template <class Table> std::vector<typename Table::Data> inTableOrder(RowsByRowid<Table>& rows) {
    std::vector<typename Table::Data> out;
    out.reserve(rows.size());
    for (auto& [rowid, row] : rows) out.push_back(std::move(row));
    return out;
}

// A date the figures compare as text with the period's bounds: within them off its index,
// and the rows that store it as something else than text (compared in their text form).
template <class Table>
void readDatedInto(SqlConnection& c, const char* column, const ReportPeriod& p, const QString& userId,
                   RowsByRowid<Table>& out) {
    // A column name cannot be bound as a parameter, so it goes into the SQL text; callers pass
    // fixed names.
    const QString name = QLatin1String(column);
    // The same inclusive bounds as ReportPeriod::containsText, so the rows read here are those the
    // figures will accept.
    readRowsInto<Table>(c, QStringLiteral("%1 IS NOT NULL AND %1 >= ? AND %1 <= ?").arg(name),
                        {userId, p.startText, p.endText}, out);
    // SQLite orders numbers below all text and blobs above it, so such values would fail the range
    // test. They are read whatever their date, and the figures test them again as text.
    readRowsInto<Table>(c, QStringLiteral("typeof(%1) NOT IN ('text', 'null')").arg(name), {userId}, out);
}

// The jobs scheduled or completed in the period with their payments, the documents dated in
// it with those they correct (a credit note counts at the till when its document does), and
// the two overdue counts over all rows.
PeriodRows readPeriodRows(SqlConnection& c, const QString& userId, const ReportPeriod& p) {
    PeriodRows rows;
    RowsByRowid<JobsTable> jobs;
    // Both reads fill one map, so a job scheduled and completed in the period appears once and is
    // not counted double.
    readDatedInto<JobsTable>(c, "scheduled_date", p, userId, jobs);
    readDatedInto<JobsTable>(c, "completed_date", p, userId, jobs);
    QSet<QString> jobIds;
    // Taken before the rows are moved out of the map in the next step.
    for (const auto& [rowid, j] : jobs) jobIds.insert(j.id);
    rows.jobs = inTableOrder<JobsTable>(jobs);
    RowsByRowid<JobPaymentsTable> payments;
    // Payments of any date, as the open amount of a job depends on everything paid for it so far.
    readRowsInto<JobPaymentsTable>(c, QStringLiteral("job_id IN (SELECT value FROM json_each(?))"),
                                   {userId, jsonIdList(jobIds)}, payments);
    rows.payments = inTableOrder<JobPaymentsTable>(payments);
    RowsByRowid<InvoicesTable> documents;
    readDatedInto<InvoicesTable>(c, "invoice_date", p, userId, documents);
    QSet<QString> corrected;
    // A credit note dated in the period can correct a document from before it, which the dated
    // read does not find.
    for (const auto& [rowid, d] : documents)
        if (d.creditNoteOf && !d.creditNoteOf->isEmpty()) corrected.insert(*d.creditNoteOf);
    if (!corrected.isEmpty())
        readRowsInto<InvoicesTable>(c, QStringLiteral("id IN (SELECT value FROM json_each(?))"),
                                    {userId, jsonIdList(corrected)}, documents, true);
    rows.documents = inTableOrder<InvoicesTable>(documents);
    // Both counts cover all live rows, as the lists above hold only the period's. The job status
    // is coalesced because NULL NOT IN (...) is NULL in SQL, which would drop open jobs without a
    // status.
    const QString live = QStringLiteral(" WHERE user_id = ? AND deleted_at IS NULL AND ");
    // As the dashboard's indexes have them: the open jobs scheduled before now, the overdue invoices.
    c.forEachRow(QStringLiteral("SELECT COUNT(*) FROM jobs") + live +
                     QStringLiteral("UPPER(COALESCE(status, '')) NOT IN ('DONE', 'CANCEL') AND scheduled_date != '' "
                                    "AND scheduled_date < ?"),
                 {userId, p.nowText}, [&rows](const SqlCursor& r) { rows.overdueJobs = r.at(0, 0).toInteger(); });
    c.forEachRow(QStringLiteral("SELECT COUNT(*) FROM invoices") + live +
                     QStringLiteral("LOWER(status) = 'overdue' AND document_type = 'invoice'"),
                 {userId}, [&rows](const SqlCursor& r) { rows.overdueInvoices = r.at(0, 0).toInteger(); });
    return rows;
}

}  // namespace

// Reads the part that changes with the period. Both userId and period are copies, as they are used
// after the first suspension.
QCoro::Task<ReportInputs> loadPeriodInputs(AppDatabase& db, QString userId, int decimalPlaces, ReportPeriod period) {
    // The ledger's read goes first: its entries are built here while the worker reads the rows.
    QCoro::Task<CiroDefteri> ledgerTask =
        CiroDefteri::loadEntriesBetween(db, userId, decimalPlaces, period.start, period.endOfDay);
    // The lambda captures copies too, because it runs on the worker apart from this coroutine's
    // frame.
    QCoro::Task<PeriodRows> rowsTask =
        db.run([userId, period](SqlConnection& c) { return readPeriodRows(c, userId, period); });
    PeriodRows rows = co_await std::move(rowsTask);
    ReportInputs in;
    in.jobs = std::move(rows.jobs);
    in.documents = std::move(rows.documents);
    in.payments = std::move(rows.payments);
    // Once these two are set, figuresOfRows takes them as they are and does not count its partial
    // rows.
    in.overdueJobs = rows.overdueJobs;
    in.overdueInvoices = rows.overdueInvoices;
    in.ledger = co_await std::move(ledgerTask);
    co_return in;
}

namespace {

// Here in holds the period's rows and kept those shared by all periods; swapped, they would still
// compile but give wrong figures.
ReportData figuresOf(const ReportInputs& in, const ReportInputs& kept, const ReportPeriod& period,
                     const ReportContext& context) {
    return ReportData::fromMap(figuresOfRows(in, kept, period, context.decimalPlaces, context.translate));
}

}  // namespace

// The cache is used at once, so it must not be null; holding it by shared pointer keeps it alive
// over the awaits. Without a user the StateError reaches whoever awaits the task.
QCoro::Task<ReportData> computeReportData(AppDatabase& db, Instant start, Instant end, ReportContext context,
                                          std::shared_ptr<ReportInputsCache> cache) {
    if (!context.userId) throw StateError(QStringLiteral("Not authenticated"));
    // The decimal places belong to the key because the kept ledger was built with them; rows
    // loaded for 2 places must not serve a report with 3.
    const QString key = *context.userId + QChar(0x1F) + QString::number(context.decimalPlaces);
    // Now is read once, so every overdue and open-item test in one report uses the same moment.
    const ReportPeriod period = ReportPeriod::make(start, end, Clock::now());
    std::optional<TurnQueue::Turn> turn;
    // Only callers that find nothing kept wait for a turn, so several reports opened together do
    // not all load the same rows. With kept rows there is no waiting.
    if (!cache->find(db, key)) {
        auto waiting = cache->keptReads.next();
        turn.emplace(co_await std::move(waiting));
    }
    // Taken before the load starts, so the stored rows are marked with the state from before the
    // read and not with a change that came in during it.
    const quint64 revision = cache->revision(db);
    // Looked up again after the wait, as the caller ahead may have stored the rows in the
    // meantime.
    std::optional<std::shared_ptr<const ReportInputs>> kept = cache->find(db, key);
    // The kept rows are queued first: their open items are built while the worker reads the rest.
    std::optional<QCoro::Task<ReportInputs>> load;
    if (!kept) load.emplace(loadReportInputs(db, *context.userId, context.decimalPlaces));
    // The period's own rows are read each time: bounded by it, they are quick to read.
    QCoro::Task<ReportInputs> periodTask = loadPeriodInputs(db, *context.userId, context.decimalPlaces, period);
    if (load) {
        ReportInputs rows = co_await std::move(*load);
        auto loaded = std::make_shared<const ReportInputs>(std::move(rows));
        // Stored before the turn is given up, so the next caller in line finds the rows on its
        // second lookup.
        cache->store(db, key, revision, loaded);
        kept = std::move(loaded);
    }
    // Given up before the period's rows are awaited; those are this caller's own and need not hold
    // up the others.
    turn.reset();
    ReportInputs in = co_await std::move(periodTask);
    // The shared pointer in kept holds the rows for this call even if the cache replaces them
    // meanwhile.
    const ReportData data = figuresOf(in, **kept, period, context);
    co_return data;
}

// Reads the user and settings of the moment into a plain value. Without a user the decimal places
// keep their default, and computeReportData refuses such a context. translate is not set here, so
// the labels use the app's translation.
ReportContext currentReportContext() {
    ReportContext context;
    context.userId = currentUserId();
    if (context.userId) context.decimalPlaces = SettingsService::instance().decimalPlaces();
    return context;
}

}  // namespace qw
