#include "features/reports/ciro_defteri.h"

#include <QDate>
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <utility>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "core/async.h"
#include "core/errors.h"
#include "core/json.h"
#include "core/log.h"
#include "core/money.h"
#include "core/timer.h"
#include "data/app_database.h"
#include "data/sql_connection.h"
#include "features/payments/payment_buckets.h"

namespace qw {

namespace {

bool isPaidLike(const QString& lowerStatus) {
    return lowerStatus == u"paid" || lowerStatus == u"refunded" || lowerStatus == u"converted";
}

std::optional<Instant> readDate(const QString& text) {
    if (text.isEmpty()) return std::nullopt;
    auto parsed = parseLocalDateTime(text);
    if (!parsed) return std::nullopt;
    return parsed->toLocal();
}

std::optional<Instant> readDate(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    return readDate(*text);
}

void sortByCreatedAt(QList<LedgerPaymentRow>& group) {
    if (group.size() < 2) return;
    // A missing time sorts like an empty text, first.
    static const QString none;
    std::stable_sort(group.begin(), group.end(), [](const LedgerPaymentRow& a, const LedgerPaymentRow& b) {
        return (a.createdAt ? *a.createdAt : none) < (b.createdAt ? *b.createdAt : none);
    });
}

double netSum(const QList<LedgerPaymentRow>& payments) {
    double sum = 0;
    for (const auto& p : payments) sum += p.netAmount();
    return sum;
}

class LedgerBuilder {
public:
    // Without entries only the open amounts are made (no entry is made at all).
    LedgerBuilder(const QList<LedgerDocumentRow>& documents, const QList<LedgerJobRow>& jobs,
                  const QList<LedgerPaymentRow>& payments, int places, bool withEntries = true)
        : documents_(documents),
          jobs_(jobs),
          places_(places),
          tol_(CiroDefteri::halfMinorUnit(places)),
          withEntries_(withEntries) {
        for (const auto& p : payments) {
            if (p.status != u"confirmed") continue;
            if (!p.jobId.isEmpty())
                jobPayments_[p.jobId].append(p);
            else if (!p.invoiceId.isEmpty())
                documentPayments_[p.invoiceId].append(p);
        }
        for (auto& g : jobPayments_) sortByCreatedAt(g);
        for (auto& g : documentPayments_) sortByCreatedAt(g);
        for (const auto& j : jobs) jobsById_.insert(j.id, &j);
        for (const auto& d : documents) {
            // Only a credit note's entry looks a document up by its id.
            if (withEntries_) documentsById_.insert(d.id, &d);
            if (d.documentType == u"receipt" || (d.documentType == u"invoice" && d.internalNotes == u"__pos__"))
                tillIds_.insert(d.id);
            if (d.documentType == u"receipt" && d.status.toLower() == u"converted" && !d.internalNotes.isEmpty())
                convertedIds_.insert(d.internalNotes);
        }
        chooseMainInvoices();
    }

    CiroDefteri run() {
        for (const auto& job : jobs_) jobPass(job);
        for (const auto& doc : documents_) documentPass(doc);
        return std::move(ledger_);
    }

    // The entries one job's or one document's pass adds, as the whole run would add them when
    // the builder holds every row that pass looks at.
    QList<RevenueEntry> entriesOfJob(const LedgerJobRow& job) {
        jobPass(job);
        return takeEntries();
    }
    QList<RevenueEntry> entriesOfDocument(const LedgerDocumentRow& doc) {
        documentPass(doc);
        return takeEntries();
    }

private:
    void chooseMainInvoices() {
        for (const auto& d : documents_) {
            if (d.documentType != u"invoice" || d.internalNotes == u"__pos__" || d.jobId.isEmpty()) continue;
            if (d.status.toLower() == u"cancelled") continue;
            auto it = mainInvoice_.find(d.jobId);
            if (it == mainInvoice_.end()) {
                mainInvoice_.insert(d.jobId, &d);
                continue;
            }
            const bool candidateDraft = isDraft(**it);
            const bool laterDraft = isDraft(d);
            if ((candidateDraft && !laterDraft) || (candidateDraft == laterDraft && d.invoiceDate > (*it)->invoiceDate))
                *it = &d;
        }
    }

    static bool isDraft(const LedgerDocumentRow& d) { return d.status.toLower() == u"draft"; }

    QList<RevenueEntry> takeEntries() {
        ledger_.openItems.clear();
        return std::exchange(ledger_.entries, {});
    }

    bool clearlyNonZero(double v) const { return std::abs(v) > tol_; }
    double round(double v) const { return roundTo(v, places_); }

    void addOpenItem(const Instant& date, double amount, bool draft, std::optional<QString> jobId,
                     std::optional<QString> documentId) {
        RevenueOpenItem item;
        item.date = date;
        item.amount = round(amount);
        item.draft = draft;
        item.jobId = std::move(jobId);
        item.documentId = std::move(documentId);
        ledger_.openItems.append(std::move(item));
    }

    void jobPass(const LedgerJobRow& job) {
        const QList<LedgerPaymentRow> payments = jobPayments_.value(job.id);
        const LedgerDocumentRow* main = mainInvoice_.value(job.id, nullptr);
        const auto completed = readDate(job.completedDate);
        double paid = 0;
        if (!main || isDraft(*main)) {
            double taxSoFar = 0;
            for (const auto& p : payments) {
                std::optional<Instant> date = readDate(p.createdAt);
                if (!date) date = completed;
                if (!date) continue;
                const double remaining = job.price - paid;
                const double net = p.netAmount();
                double counted = net;
                if (net >= remaining) counted = remaining > 0 ? remaining : 0;
                const double tip = p.tip.value_or(0.0);
                if (!clearlyNonZero(counted) && !(tip > 0)) continue;
                if (!withEntries_) {
                    paid += counted;
                    continue;
                }
                double tax = 0;
                if (job.price > tol_ && counted > 0) {
                    if (paid + counted >= job.price - tol_)
                        tax = round(job.taxAmount - taxSoFar);
                    else
                        tax = round(job.taxAmount * counted / job.price);
                }
                RevenueEntry e = jobEntry(job);
                e.date = *date;
                e.amount = counted;
                e.tips = tip;
                e.tax = tax;
                if (counted != 0) e.byMethod.insert(p.method.toUpper(), counted);
                ledger_.entries.append(std::move(e));
                paid += counted;
                taxSoFar += tax;
            }
        }
        if (!main) {
            const QString status = job.status.toUpper();
            const double remaining = job.price - paid;
            if ((status == u"DONE" || status == u"COMPLETED") && completed && remaining > tol_) {
                if (payments.isEmpty()) {
                    if (!withEntries_) return;
                    RevenueEntry e = jobEntry(job);
                    e.date = *completed;
                    e.amount = job.price;
                    e.tax = job.taxAmount;
                    e.byMethod.insert(job.paymentMethod.toUpper(), job.price);
                    ledger_.entries.append(std::move(e));
                } else {
                    addOpenItem(*completed, remaining, false, job.id, std::nullopt);
                }
            }
        } else if (isDraft(*main)) {
            const auto date = readDate(main->invoiceDate);
            const double open = main->total - paid;
            if (date && open > tol_) addOpenItem(*date, open, true, job.id, main->id);
        } else {
            QList<LedgerPaymentRow> all = payments;
            all.append(documentPayments_.value(main->id));
            sortByCreatedAt(all);
            // An invoice marked paid carries the method it was paid by; the job's own method is
            // only its default and would put a card-paid invoice under cash.
            const QString invoiceMethod = main->paymentMethod.value_or(QString()).trimmed();
            settleDocument(*main, all, invoiceMethod.isEmpty() ? job.paymentMethod : invoiceMethod, CiroKaynagi::is,
                           &job);
        }
    }

    static RevenueEntry jobEntry(const LedgerJobRow& job) {
        RevenueEntry e;
        e.source = CiroKaynagi::is;
        e.jobId = job.id;
        e.clientId = job.clientId;
        e.clientName = job.clientName;
        e.title = job.title;
        return e;
    }

    void settleDocument(const LedgerDocumentRow& doc, const QList<LedgerPaymentRow>& payments,
                        const QString& fallbackMethod, CiroKaynagi source, const LedgerJobRow* job) {
        const auto date = readDate(doc.invoiceDate);
        if (!date) return;
        double tips = 0;
        for (const auto& p : payments) tips += p.tip.value_or(0.0);
        const double paid = netSum(payments);
        const QString status = doc.status.toLower();
        double counted = 0;
        if (isPaidLike(status) || paid >= doc.total)
            counted = doc.total;
        else if (paid > 0)
            counted = paid;
        if (withEntries_ && (clearlyNonZero(counted) || tips > 0)) {
            RevenueEntry e;
            e.date = *date;
            e.amount = counted;
            e.tax = CiroDefteri::prorateTax(doc.total, doc.taxAmount, counted, places_);
            e.tips = tips;
            e.byMethod = CiroDefteri::splitByMethod(payments, counted, fallbackMethod);
            e.source = source;
            if (job) e.jobId = job->id;
            e.documentId = doc.id;
            const bool jobHasClient = job && job->clientId.has_value();
            e.clientId = jobHasClient ? job->clientId : doc.clientId;
            e.clientName = jobHasClient ? job->clientName : doc.clientName;
            e.title = job ? job->title : QString();
            e.paymentMethod = doc.paymentMethod.value_or(QString());
            ledger_.entries.append(std::move(e));
        }
        if (!isPaidLike(status) && doc.total - counted > tol_)
            addOpenItem(*date, doc.total - counted, false, job ? std::optional<QString>(job->id) : std::nullopt,
                        doc.id);
    }

    void documentPass(const LedgerDocumentRow& doc) {
        const QString status = doc.status.toLower();
        if (!doc.creditNoteOf.isEmpty()) {
            creditNote(doc, status);
            return;
        }
        if (tillIds_.contains(doc.id)) {
            tillDocument(doc, status);
            return;
        }
        if (doc.documentType != u"invoice" || convertedIds_.contains(doc.id) || status == u"cancelled") return;
        if (!doc.jobId.isEmpty() && jobsById_.contains(doc.jobId)) return;
        const QList<LedgerPaymentRow> own = documentPayments_.value(doc.id);
        if (isDraft(doc)) {
            const auto date = readDate(doc.invoiceDate);
            const double open = doc.total - netSum(own);
            if (date && open > tol_) addOpenItem(*date, open, true, std::nullopt, doc.id);
            return;
        }
        settleDocument(doc, own, doc.paymentMethod.value_or(QString()), CiroKaynagi::belge, nullptr);
    }

    void creditNote(const LedgerDocumentRow& doc, const QString& status) {
        if (!withEntries_) return;
        if (status == u"cancelled" || status == u"pending") return;
        const LedgerDocumentRow* corrected = documentsById_.value(doc.creditNoteOf, nullptr);
        if (!corrected || convertedIds_.contains(corrected->id)) return;
        const auto date = readDate(doc.invoiceDate);
        if (!date) return;
        RevenueEntry e;
        e.date = *date;
        e.amount = doc.total;
        e.tax = doc.taxAmount;
        const QString method = doc.paymentMethod.value_or(QString()).isEmpty()
                                   ? corrected->paymentMethod.value_or(QString())
                                   : *doc.paymentMethod;
        e.byMethod.insert(method.toUpper(), doc.total);
        e.paymentMethod = method;
        e.documentId = doc.id;
        const LedgerJobRow* job = corrected->jobId.isEmpty() ? nullptr : jobsById_.value(corrected->jobId, nullptr);
        if (tillIds_.contains(corrected->id))
            e.source = CiroKaynagi::kasa;
        else if (job)
            e.source = CiroKaynagi::is;
        else
            e.source = CiroKaynagi::belge;
        if (job) {
            e.jobId = job->id;
            e.clientId = job->clientId ? job->clientId : doc.clientId;
            e.clientName = job->clientName ? job->clientName : doc.clientName;
            e.title = job->title;
        } else {
            e.clientId = doc.clientId;
            e.clientName = doc.clientName;
        }
        ledger_.entries.append(std::move(e));
    }

    void tillDocument(const LedgerDocumentRow& doc, const QString& status) {
        if (status == u"cancelled" || status == u"pending") return;
        const auto date = readDate(doc.invoiceDate);
        if (!date) return;
        const QList<LedgerPaymentRow> own = documentPayments_.value(doc.id);
        const double paid = netSum(own);
        double counted = 0;
        if (doc.total >= 0) {
            if (isPaidLike(status) || paid >= doc.total)
                counted = doc.total;
            else if (paid > 0)
                counted = paid;
        } else {
            counted = doc.total;
        }
        if (withEntries_ && clearlyNonZero(counted)) {
            RevenueEntry e;
            e.date = *date;
            e.amount = counted;
            e.tax = CiroDefteri::prorateTax(doc.total, doc.taxAmount, counted, places_);
            e.byMethod = CiroDefteri::splitByMethod(own, counted, doc.paymentMethod.value_or(QString()));
            e.source = CiroKaynagi::kasa;
            e.documentId = doc.id;
            e.clientId = doc.clientId;
            e.clientName = doc.clientName;
            e.paymentMethod = doc.paymentMethod.value_or(QString());
            ledger_.entries.append(std::move(e));
        }
        if (doc.total > 0 && !isPaidLike(status) && doc.total - counted > tol_)
            addOpenItem(*date, doc.total - counted, false, std::nullopt, doc.id);
    }

    const QList<LedgerDocumentRow>& documents_;
    const QList<LedgerJobRow>& jobs_;
    const int places_;
    const double tol_;
    const bool withEntries_;
    QHash<QString, QList<LedgerPaymentRow>> jobPayments_;
    QHash<QString, QList<LedgerPaymentRow>> documentPayments_;
    QHash<QString, const LedgerJobRow*> jobsById_;
    QHash<QString, const LedgerDocumentRow*> documentsById_;
    QHash<QString, const LedgerDocumentRow*> mainInvoice_;
    QSet<QString> tillIds_;
    QSet<QString> convertedIds_;
    CiroDefteri ledger_;
};

std::optional<QString> optionalText(const SqlValue& v) {
    if (v.isNull()) return std::nullopt;
    return v.toText();
}

double numberOrZero(const SqlValue& v) { return (v.isInteger() || v.isReal()) ? v.toReal() : 0.0; }

std::optional<double> numberOrNull(const SqlValue& v) {
    if (v.isInteger() || v.isReal()) return v.toReal();
    return std::nullopt;
}

}  // namespace

const QSet<QString>& CiroDefteri::sourceTables() {
    static const QSet<QString> tables{"jobs", "invoices", "job_payments", "job_history"};
    return tables;
}

namespace {

// The columns each read takes, rowid last: the bounded read merges its reads in rowid order,
// the order the whole-history read gives, so both build from the rows in the same order.
const QString kJobColumns = QStringLiteral(
    "id, status, price, tax_amount, payment_method, completed_date, client_id, client_name, title, rowid");
const QString kDocumentColumns = QStringLiteral(
    "id, job_id, document_type, status, total, tax_amount, invoice_date, payment_method, credit_note_of, "
    "internal_notes, client_id, client_name, rowid");
const QString kPaymentColumns =
    QStringLiteral("job_id, invoice_id, amount, tip_amount, method, status, created_at, rowid");
// The same places for the open amounts alone, which need no method, tax, client or title: those
// are read as NULL, so that only what the amounts are judged by is turned into text.
const QString kOpenJobColumns =
    QStringLiteral("id, status, price, NULL, NULL, completed_date, NULL, NULL, NULL, rowid");
const QString kOpenDocumentColumns = QStringLiteral(
    "id, job_id, document_type, status, total, NULL, invoice_date, NULL, credit_note_of, internal_notes, NULL, "
    "NULL, rowid");
const QString kOpenPaymentColumns =
    QStringLiteral("job_id, invoice_id, amount, tip_amount, NULL, status, created_at, rowid");
const QString kLive = QStringLiteral(" WHERE user_id = ? AND deleted_at IS NULL ");
// For reads by record ids: the user's indexes are kept out of the choice (the unary plus), so
// the rows are found through their ids instead of by walking every row of the user.
const QString kLiveById = QStringLiteral(" WHERE +user_id = ? AND deleted_at IS NULL ");

LedgerJobRow readJob(const SqlCursor& r) {
    LedgerJobRow j;
    j.id = r.at(0, 0).toText();
    j.status = r.at(0, 1).toText();
    j.price = numberOrZero(r.at(0, 2));
    j.taxAmount = numberOrZero(r.at(0, 3));
    j.paymentMethod = r.at(0, 4).toText();
    j.completedDate = optionalText(r.at(0, 5));
    j.clientId = optionalText(r.at(0, 6));
    j.clientName = optionalText(r.at(0, 7));
    j.title = r.at(0, 8).toText();
    return j;
}

LedgerDocumentRow readDocument(const SqlCursor& r) {
    LedgerDocumentRow d;
    d.id = r.at(0, 0).toText();
    d.jobId = r.at(0, 1).toText();
    if (!r.at(0, 2).isNull()) d.documentType = r.at(0, 2).toText();
    d.status = r.at(0, 3).toText();
    d.total = numberOrZero(r.at(0, 4));
    d.taxAmount = numberOrZero(r.at(0, 5));
    d.invoiceDate = r.at(0, 6).toText();
    d.paymentMethod = optionalText(r.at(0, 7));
    d.creditNoteOf = r.at(0, 8).toText();
    d.internalNotes = r.at(0, 9).toText();
    d.clientId = optionalText(r.at(0, 10));
    d.clientName = optionalText(r.at(0, 11));
    return d;
}

LedgerPaymentRow readPayment(const SqlCursor& r) {
    LedgerPaymentRow p;
    p.jobId = r.at(0, 0).toText();
    p.invoiceId = r.at(0, 1).toText();
    p.amount = numberOrZero(r.at(0, 2));
    p.tip = numberOrNull(r.at(0, 3));
    p.method = r.at(0, 4).toText();
    p.status = r.at(0, 5).toText();
    p.createdAt = optionalText(r.at(0, 6));
    return p;
}

// Rows by rowid: reads that meet the same row keep one copy, and the list comes out in table order.
template <typename Row> using RowsByRowid = std::map<qint64, Row>;

template <typename Row>
void readInto(SqlConnection& c, const QString& sql, const SqlParams& params, Row (*read)(const SqlCursor&),
              int rowidColumn, RowsByRowid<Row>& out) {
    c.forEachRow(sql, params, [&](const SqlCursor& r) {
        const qint64 rowid = r.integerAt(rowidColumn);
        // One lookup: the place found is where a new row goes.
        const auto at = out.lower_bound(rowid);
        if (at == out.end() || at->first != rowid) out.emplace_hint(at, rowid, read(r));
    });
}

template <typename Row> QList<Row> inOrder(RowsByRowid<Row>& rows) {
    QList<Row> out;
    out.reserve(qsizetype(rows.size()));
    for (auto& [rowid, row] : rows) out.append(std::move(row));
    return out;
}

struct LedgerRows {
    QList<LedgerJobRow> jobs;
    QList<LedgerDocumentRow> documents;
    QList<LedgerPaymentRow> payments;
    QHash<QString, QString> firstTraces;  // job id -> details of its first alignment trace
};

void readFirstTraces(SqlConnection& c, const QString& extraCondition, const SqlParams& params,
                     QHash<QString, QString>& firstTrace) {
    c.forEachRow(QStringLiteral("SELECT job_id, details FROM job_history WHERE user_id = ? "
                                "AND type = 'payment_method_aligned'") +
                     extraCondition + QStringLiteral(" ORDER BY created_at ASC, id ASC"),
                 params, [&firstTrace](const SqlCursor& r) {
                     const QString details = r.at(0, 1).toText();
                     const QString jobId = r.at(0, 0).toText();
                     if (!details.isEmpty() && !firstTrace.contains(jobId)) firstTrace.insert(jobId, details);
                 });
}

CiroDefteri buildFrom(LedgerRows rows, int decimalPlaces, bool withEntries = true) {
    for (LedgerJobRow& j : rows.jobs) {
        auto it = rows.firstTraces.constFind(j.id);
        if (it != rows.firstTraces.constEnd())
            j.paymentMethod = CiroDefteri::alignedPaymentMethod(j.paymentMethod, *it);
    }
    if (withEntries) return CiroDefteri::build(rows.documents, rows.jobs, rows.payments, decimalPlaces);
    return LedgerBuilder(rows.documents, rows.jobs, rows.payments, decimalPlaces, false).run();
}

QString jsonList(const QSet<QString>& values) {
    Json list = Json::array();
    for (const QString& v : values) list.push_back(v.toStdString());
    return QString::fromStdString(list.dump());
}

// What a stored date that is a plain ISO text begins with; others are left to the ledger's parser.
// A missing date is neither (NOT GLOB is null for it); the lookup indexes name these terms as they stand.
const QString kIsoDay = QStringLiteral("'[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]*'");

// A number column as the ledger reads it: anything that is not a number counts 0.
QString numberOf(const char* column) {
    return QStringLiteral("(CASE WHEN typeof(%1) IN ('integer', 'real') THEN %1 ELSE 0 END)")
        .arg(QLatin1String(column));
}

// Which part of the ledger a bounded read is for: the entries dated on the days from `from`
// to before `to`, or the open amounts (of any date).
struct LedgerPart {
    std::optional<std::pair<QString, QString>> days;
    bool open = false;
};

// The rows that can give an entry of the part's days or an open amount, with everything the
// ledger needs to judge them as the whole history would.
//  - Open amounts come only from documents not paid, refunded or converted, and from done
//    jobs without an invoice whose confirmed payments fall short of the price (or include one
//    that is not clearly above zero, which the running sum treats apart).
//  - Entries are dated by a document's date, a job's completion or a payment's time.
// Each job read comes whole: all its documents (the main invoice is chosen among them), its
// payments and those of its documents, and its first alignment trace. Documents read only
// for a job are paid-like and dated outside the days, so they add neither an entry of the
// days nor an open amount.
// The open amounts alone skip what only entries use: the documents credit notes correct (a
// paid-like one opens nothing itself, and a job it names opens something only through rows
// read anyway), the alignment traces and the methods, taxes and names.
LedgerRows readBoundedRows(SqlConnection& c, const QString& userId, const LedgerPart& part, double tolerance) {
    // Slack for sums added in another order than the ledger's.
    const double slack = 1e-6;
    const bool openOnly = !part.days;
    const QString& jobColumns = openOnly ? kOpenJobColumns : kJobColumns;
    const QString& documentColumns = openOnly ? kOpenDocumentColumns : kDocumentColumns;
    const QString documents_ = QStringLiteral("SELECT ") + documentColumns + QStringLiteral(" FROM invoices") + kLive;
    const QString jobs_ = QStringLiteral("SELECT ") + jobColumns + QStringLiteral(" FROM jobs") + kLive;
    const QString documentsById =
        QStringLiteral("SELECT ") + documentColumns + QStringLiteral(" FROM invoices") + kLiveById;
    const QString jobsById = QStringLiteral("SELECT ") + jobColumns + QStringLiteral(" FROM jobs") + kLiveById;
    RowsByRowid<LedgerDocumentRow> documents;
    RowsByRowid<LedgerJobRow> jobs;
    QSet<QString> wantedJobs;
    if (part.days) {
        // Each date read twice off its index: the days' range, then the texts that are not
        // plain ISO days (the ledger's parser judges those).
        const auto dated = [&](const QString& select, const char* column, auto& into, auto read, int rowid) {
            readInto(c, select + QStringLiteral("AND %1 IS NOT NULL AND %1 >= ? AND %1 < ?").arg(QLatin1String(column)),
                     {userId, part.days->first, part.days->second}, read, rowid, into);
            readInto(c, select + QStringLiteral("AND %1 NOT GLOB %2").arg(QLatin1String(column), kIsoDay), {userId},
                     read, rowid, into);
        };
        dated(documents_, "invoice_date", documents, &readDocument, 12);
        dated(jobs_, "completed_date", jobs, &readJob, 9);
        const QString paid = QStringLiteral(
            "SELECT job_id FROM job_payments WHERE user_id = ? AND status = 'confirmed' AND deleted_at IS NULL AND ");
        const auto collectJob = [&wantedJobs](const SqlCursor& r) { wantedJobs.insert(r.at(0, 0).toText()); };
        c.forEachRow(paid + QStringLiteral("created_at >= ? AND created_at < ?"),
                     {userId, part.days->first, part.days->second}, collectJob);
        c.forEachRow(paid + QStringLiteral("created_at NOT GLOB ") + kIsoDay, {userId}, collectJob);
    }
    if (part.open) {
        readInto(
            c, documents_ + QStringLiteral("AND COALESCE(LOWER(status), '') NOT IN ('paid', 'refunded', 'converted')"),
            {userId}, &readDocument, 12, documents);
        const QString net = numberOf("p.amount") + QStringLiteral(" - ") + numberOf("p.tip_amount");
        readInto(c,
                 jobs_ +
                     QStringLiteral("AND UPPER(status) IN ('DONE', 'COMPLETED') AND completed_date IS NOT NULL AND "
                                    "(SELECT COUNT(*) > 0 AND (") +
                     numberOf("jobs.price") + QStringLiteral(" - TOTAL(") + net + QStringLiteral(") > ? OR MIN(") +
                     net +
                     QStringLiteral(") <= ?) FROM job_payments p WHERE p.user_id = jobs.user_id AND p.job_id = jobs.id "
                                    "AND p.deleted_at IS NULL AND p.status = 'confirmed')"),
                 {userId, tolerance - slack, tolerance + slack}, &readJob, 9, jobs);
    }
    // Credit notes need the document they correct.
    QSet<QString> corrected;
    QSet<QString> wantedIds;
    for (const auto& [rowid, d] : documents) {
        wantedIds.insert(d.id);
        if (!d.creditNoteOf.isEmpty()) corrected.insert(d.creditNoteOf);
    }
    corrected.subtract(wantedIds);
    if (!openOnly && !corrected.isEmpty())
        readInto(c, documentsById + QStringLiteral("AND id IN (SELECT value FROM json_each(?))"),
                 {userId, jsonList(corrected)}, &readDocument, 12, documents);
    for (const auto& [rowid, d] : documents) {
        wantedIds.insert(d.id);
        if (!d.jobId.isEmpty()) wantedJobs.insert(d.jobId);
    }
    wantedJobs.remove(QString());
    for (const auto& [rowid, j] : jobs) wantedJobs.remove(j.id);
    if (!wantedJobs.isEmpty())
        readInto(c, jobsById + QStringLiteral("AND id IN (SELECT value FROM json_each(?))"),
                 {userId, jsonList(wantedJobs)}, &readJob, 9, jobs);
    QSet<QString> jobIds;
    for (const auto& [rowid, j] : jobs) jobIds.insert(j.id);
    const QString jobList = jsonList(jobIds);

    // The invoices of those jobs (their main invoice is chosen among them; their other
    // documents count on their own), and the converted receipts that hide a wanted document.
    // Written without "job_id IS NOT NULL" (the comparison implies it for the job index), which
    // SQLite would walk as a range over every invoice of the user instead of looking up the ids.
    readInto(c,
             documents_ + QStringLiteral("AND document_type = 'invoice' AND job_id != '' AND "
                                         "job_id IN (SELECT value FROM json_each(?))"),
             {userId, jobList}, &readDocument, 12, documents);
    readInto(c,
             documents_ + QStringLiteral("AND document_type = 'receipt' AND LOWER(status) = 'converted' AND "
                                         "internal_notes IN (SELECT value FROM json_each(?))"),
             {userId, jsonList(wantedIds)}, &readDocument, 12, documents);
    QSet<QString> documentIds;
    for (const auto& [rowid, d] : documents) documentIds.insert(d.id);

    // The jobs' payments and the documents' own, each read off its index.
    RowsByRowid<LedgerPaymentRow> payments;
    const QString& paymentColumns = openOnly ? kOpenPaymentColumns : kPaymentColumns;
    const QString confirmedPayments = QStringLiteral("SELECT ") + paymentColumns +
                                      QStringLiteral(" FROM job_payments") + kLive +
                                      QStringLiteral("AND status = 'confirmed' AND ");
    readInto(c, confirmedPayments + QStringLiteral("job_id IN (SELECT value FROM json_each(?))"), {userId, jobList},
             &readPayment, 7, payments);
    readInto(c,
             QStringLiteral("SELECT ") + paymentColumns + QStringLiteral(" FROM job_payments") + kLiveById +
                 QStringLiteral("AND status = 'confirmed' AND invoice_id IN (SELECT value FROM json_each(?)) AND "
                                "COALESCE(job_id, '') = ''"),
             {userId, jsonList(documentIds)}, &readPayment, 7, payments);

    LedgerRows rows;
    if (!openOnly)
        readFirstTraces(c, QStringLiteral(" AND job_id IN (SELECT value FROM json_each(?))"), {userId, jobList},
                        rows.firstTraces);
    rows.jobs = inOrder(jobs);
    rows.documents = inOrder(documents);
    rows.payments = inOrder(payments);
    return rows;
}

// A day as the stored dates begin ("2024-03-01"); days outside four-digit years bound nothing.
QString dayBound(const QDate& day, bool lower) {
    if (day.year() < 1 || day.year() > 9999) return lower ? QString() : QStringLiteral("~");
    return QStringLiteral("%1-%2-%3")
        .arg(day.year(), 4, 10, QLatin1Char('0'))
        .arg(day.month(), 2, 10, QLatin1Char('0'))
        .arg(day.day(), 2, 10, QLatin1Char('0'));
}

}  // namespace

QCoro::Task<CiroDefteri> CiroDefteri::load(AppDatabase& db, QString userId, int decimalPlaces) {
    QCoro::Task<LedgerRows> read = db.run([userId](SqlConnection& c) {
        LedgerRows all;
        c.forEachRow(QStringLiteral("SELECT ") + kJobColumns + QStringLiteral(" FROM jobs") + kLive +
                         QStringLiteral("ORDER BY rowid"),
                     {userId}, [&all](const SqlCursor& r) { all.jobs.append(readJob(r)); });
        c.forEachRow(QStringLiteral("SELECT ") + kDocumentColumns + QStringLiteral(" FROM invoices") + kLive +
                         QStringLiteral("ORDER BY rowid"),
                     {userId}, [&all](const SqlCursor& r) { all.documents.append(readDocument(r)); });
        c.forEachRow(QStringLiteral("SELECT ") + kPaymentColumns + QStringLiteral(" FROM job_payments") + kLive +
                         QStringLiteral("AND status = 'confirmed' ORDER BY rowid"),
                     {userId}, [&all](const SqlCursor& r) { all.payments.append(readPayment(r)); });
        readFirstTraces(c, QString(), {userId}, all.firstTraces);
        return all;
    });
    LedgerRows rows = co_await std::move(read);
    CiroDefteri ledger = buildFrom(std::move(rows), decimalPlaces);
    co_return ledger;
}

QCoro::Task<CiroDefteri> CiroDefteri::loadBetween(AppDatabase& db, QString userId, int decimalPlaces, Instant start,
                                                  Instant end) {
    // The open items first: the larger build runs while the worker reads the period's rows.
    QCoro::Task<CiroDefteri> openTask = loadOpenItems(db, userId, decimalPlaces);
    QCoro::Task<CiroDefteri> entriesTask = loadEntriesBetween(db, userId, decimalPlaces, start, end);
    CiroDefteri ledger = co_await std::move(entriesTask);
    CiroDefteri open = co_await std::move(openTask);
    ledger.openItems = std::move(open.openItems);
    co_return ledger;
}

QCoro::Task<CiroDefteri> CiroDefteri::loadEntriesBetween(AppDatabase& db, QString userId, int decimalPlaces,
                                                         Instant start, Instant end) {
    LedgerPart part;
    // Any stored form of an instant of the window begins with a day at most one off its UTC day.
    part.days = {dayBound(start.toUtc().date().addDays(-2), true), dayBound(end.toUtc().date().addDays(3), false)};
    const double tolerance = halfMinorUnit(decimalPlaces);
    QCoro::Task<LedgerRows> read =
        db.run([userId, part, tolerance](SqlConnection& c) { return readBoundedRows(c, userId, part, tolerance); });
    LedgerRows rows = co_await std::move(read);
    CiroDefteri ledger = buildFrom(std::move(rows), decimalPlaces);
    ledger.entries = ledger.entriesBetween(start, end);
    ledger.openItems.clear();
    co_return ledger;
}

QCoro::Task<CiroDefteri> CiroDefteri::loadOpenItems(AppDatabase& db, QString userId, int decimalPlaces) {
    LedgerPart part;
    part.open = true;
    const double tolerance = halfMinorUnit(decimalPlaces);
    QCoro::Task<LedgerRows> read =
        db.run([userId, part, tolerance](SqlConnection& c) { return readBoundedRows(c, userId, part, tolerance); });
    LedgerRows rows = co_await std::move(read);
    CiroDefteri ledger = buildFrom(std::move(rows), decimalPlaces, false);
    co_return ledger;
}

namespace {

// The per-client revenue kept between reads: the user's ledger rows by rowid and each job's
// and document's own entries. Triggers of this connection note every written rowid of the
// four tables in a journal; a read takes the journal, reads those rows again and rebuilds
// only the passes they can change, so a write costs its own rows instead of the history.
// Touched on the database worker only.
struct KeptRevenue {
    struct Unit {
        QList<std::pair<QString, double>> amounts;  // client id and amount, in entry order
    };
    using Index = QHash<QString, std::set<qint64>>;

    bool loaded = false;
    QString userId;
    int places = -1;
    qint64 dataVersion = -1;  // of this connection: another one's commit changes it
    std::map<qint64, LedgerJobRow> jobs;
    std::map<qint64, LedgerDocumentRow> documents;
    std::map<qint64, LedgerPaymentRow> payments;
    QHash<qint64, QString> paymentIds;
    QHash<QString, qint64> jobById, documentById, paymentById;
    Index documentsByJob, creditNotesOf, receiptsByNotes, paymentsByJob, paymentsByDocument;
    QHash<qint64, QString> traceJob;  // aligned trace rowid -> its job id
    QHash<QString, qint64> traceById;
    QHash<QString, QString> firstTrace;  // job id -> details of its first alignment trace
    std::map<qint64, Unit> jobUnits, documentUnits;
};

enum JournalTable { kJournalJobs = 0, kJournalDocuments = 1, kJournalPayments = 2, kJournalTraces = 3 };

// Past this many written rows one read of everything is cheaper than row by row.
constexpr qsizetype kJournalLimit = 20'000;

const char* const kJournalTables[] = {"jobs", "invoices", "job_payments", "job_history"};

// Creates the journal and its triggers when this connection lacks them; true when it did (the
// kept rows cannot tell what was written before).
bool ensureJournal(SqlConnection& c) {
    qint64 present = 0;
    c.forEachRow(QStringLiteral("SELECT COUNT(*) FROM sqlite_temp_master WHERE "
                                "(type = 'table' AND name = 'qw_ledger_journal') OR "
                                "(type = 'trigger' AND name GLOB 'qw_ledger_*')"),
                 {}, [&present](const SqlCursor& r) { present = r.at(0, 0).toInteger(); });
    if (present == 13) return false;
    // Without rowid: the update hook does not see the journal, so its writes notify no one.
    c.executeScript(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS qw_ledger_journal (tbl INTEGER NOT NULL, "
                                   "rid INTEGER NOT NULL, PRIMARY KEY (tbl, rid)) WITHOUT ROWID"));
    for (int t = 0; t < 4; ++t) {
        const QString table = QString::fromLatin1(kJournalTables[t]);
        const QString into = QStringLiteral("INSERT OR IGNORE INTO qw_ledger_journal VALUES ");
        c.executeScript(QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS qw_ledger_%1_i AFTER INSERT ON main.%1 "
                                       "BEGIN %2(%3, NEW.rowid); END")
                            .arg(table, into)
                            .arg(t));
        c.executeScript(QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS qw_ledger_%1_u AFTER UPDATE ON main.%1 "
                                       "BEGIN %2(%3, OLD.rowid), (%3, NEW.rowid); END")
                            .arg(table, into)
                            .arg(t));
        c.executeScript(QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS qw_ledger_%1_d AFTER DELETE ON main.%1 "
                                       "BEGIN %2(%3, OLD.rowid); END")
                            .arg(table, into)
                            .arg(t));
    }
    return true;
}

QString rowidList(const std::set<qint64>& rowids) {
    Json list = Json::array();
    for (qint64 r : rowids) list.push_back(r);
    return QString::fromStdString(list.dump());
}

void indexAdd(KeptRevenue::Index& index, const QString& key, qint64 rowid) {
    if (!key.isEmpty()) index[key].insert(rowid);
}

void indexRemove(KeptRevenue::Index& index, const QString& key, qint64 rowid) {
    auto it = index.find(key);
    if (it == index.end()) return;
    it->erase(rowid);
    if (it->empty()) index.erase(it);
}

// What the rows being changed touch: the passes to build again.
struct Dirty {
    QSet<QString> jobs;       // job ids whose rows changed
    QSet<QString> documents;  // document ids
    QSet<QString> jobsOfDocuments;
};

// A document's row counts in its own pass, its job's and that of the document its notes name
// (a converted receipt hides it).
void markDocument(const LedgerDocumentRow& d, Dirty* dirtyOrNull) {
    if (!dirtyOrNull) return;
    Dirty& dirty = *dirtyOrNull;
    dirty.documents.insert(d.id);
    if (!d.jobId.isEmpty()) dirty.jobsOfDocuments.insert(d.jobId);
    if (!d.internalNotes.isEmpty()) dirty.documents.insert(d.internalNotes);
}

void markPayment(const LedgerPaymentRow& p, Dirty* dirtyOrNull) {
    if (!dirtyOrNull) return;
    Dirty& dirty = *dirtyOrNull;
    if (!p.jobId.isEmpty()) dirty.jobsOfDocuments.insert(p.jobId);
    if (!p.invoiceId.isEmpty()) dirty.documents.insert(p.invoiceId);
}

void removeJob(KeptRevenue& k, qint64 rowid, Dirty& dirty) {
    auto it = k.jobs.find(rowid);
    if (it == k.jobs.end()) return;
    dirty.jobs.insert(it->second.id);
    if (k.jobById.value(it->second.id, -1) == rowid) k.jobById.remove(it->second.id);
    k.jobs.erase(it);
    k.jobUnits.erase(rowid);
}

void addJob(KeptRevenue& k, qint64 rowid, LedgerJobRow row, Dirty* dirty) {
    if (dirty) dirty->jobs.insert(row.id);
    k.jobById.insert(row.id, rowid);
    k.jobs[rowid] = std::move(row);
}

void removeDocument(KeptRevenue& k, qint64 rowid, Dirty& dirty) {
    auto it = k.documents.find(rowid);
    if (it == k.documents.end()) return;
    const LedgerDocumentRow& d = it->second;
    markDocument(d, &dirty);
    indexRemove(k.documentsByJob, d.jobId, rowid);
    indexRemove(k.creditNotesOf, d.creditNoteOf, rowid);
    indexRemove(k.receiptsByNotes, d.internalNotes, rowid);
    if (k.documentById.value(d.id, -1) == rowid) k.documentById.remove(d.id);
    k.documents.erase(it);
    k.documentUnits.erase(rowid);
}

void addDocument(KeptRevenue& k, qint64 rowid, LedgerDocumentRow row, Dirty* dirty) {
    markDocument(row, dirty);
    indexAdd(k.documentsByJob, row.jobId, rowid);
    indexAdd(k.creditNotesOf, row.creditNoteOf, rowid);
    if (row.documentType == u"receipt") indexAdd(k.receiptsByNotes, row.internalNotes, rowid);
    k.documentById.insert(row.id, rowid);
    k.documents[rowid] = std::move(row);
}

void removePayment(KeptRevenue& k, qint64 rowid, Dirty& dirty) {
    auto it = k.payments.find(rowid);
    if (it == k.payments.end()) return;
    const LedgerPaymentRow& p = it->second;
    markPayment(p, &dirty);
    indexRemove(k.paymentsByJob, p.jobId, rowid);
    indexRemove(k.paymentsByDocument, p.invoiceId, rowid);
    const QString id = k.paymentIds.take(rowid);
    if (k.paymentById.value(id, -1) == rowid) k.paymentById.remove(id);
    k.payments.erase(it);
}

void addPayment(KeptRevenue& k, qint64 rowid, const QString& id, LedgerPaymentRow row, Dirty* dirty) {
    markPayment(row, dirty);
    indexAdd(k.paymentsByJob, row.jobId, rowid);
    indexAdd(k.paymentsByDocument, row.invoiceId, rowid);
    k.paymentIds.insert(rowid, id);
    k.paymentById.insert(id, rowid);
    k.payments[rowid] = std::move(row);
}

const QString kKeptPaymentColumns = kPaymentColumns + QStringLiteral(", id");
const QString kTraceWhere = QStringLiteral(" WHERE user_id = ? AND type = 'payment_method_aligned'");

KeptRevenue::Unit unitOf(const QList<RevenueEntry>& entries) {
    KeptRevenue::Unit unit;
    for (const RevenueEntry& e : entries)
        if (e.clientId && !e.clientId->isEmpty()) unit.amounts.append({*e.clientId, e.amount});
    return unit;
}

LedgerJobRow tracedJob(const KeptRevenue& k, const LedgerJobRow& job) {
    LedgerJobRow out = job;
    auto it = k.firstTrace.constFind(job.id);
    if (it != k.firstTrace.constEnd()) out.paymentMethod = CiroDefteri::alignedPaymentMethod(job.paymentMethod, *it);
    return out;
}

void loadEverything(SqlConnection& c, KeptRevenue& k, const QString& userId, int places) {
    k = KeptRevenue();
    c.execute(QStringLiteral("DELETE FROM temp.qw_ledger_journal"), {});
    c.forEachRow(QStringLiteral("SELECT ") + kJobColumns + QStringLiteral(" FROM jobs") + kLive, {userId},
                 [&](const SqlCursor& r) { addJob(k, r.at(0, 9).toInteger(), readJob(r), nullptr); });
    c.forEachRow(QStringLiteral("SELECT ") + kDocumentColumns + QStringLiteral(" FROM invoices") + kLive, {userId},
                 [&](const SqlCursor& r) { addDocument(k, r.at(0, 12).toInteger(), readDocument(r), nullptr); });
    c.forEachRow(QStringLiteral("SELECT ") + kKeptPaymentColumns + QStringLiteral(" FROM job_payments") + kLive +
                     QStringLiteral("AND status = 'confirmed'"),
                 {userId}, [&](const SqlCursor& r) {
                     addPayment(k, r.at(0, 7).toInteger(), r.at(0, 8).toText(), readPayment(r), nullptr);
                 });
    c.forEachRow(QStringLiteral("SELECT rowid, id, job_id FROM job_history") + kTraceWhere, {userId},
                 [&](const SqlCursor& r) {
                     k.traceJob.insert(r.at(0, 0).toInteger(), r.at(0, 2).toText());
                     k.traceById.insert(r.at(0, 1).toText(), r.at(0, 0).toInteger());
                 });
    readFirstTraces(c, QString(), {userId}, k.firstTrace);
    // One builder over every row, each pass taken on its own.
    QList<LedgerJobRow> jobs;
    QList<qint64> jobRowids;
    for (const auto& [rowid, job] : k.jobs) {
        jobs.append(tracedJob(k, job));
        jobRowids.append(rowid);
    }
    QList<LedgerDocumentRow> documents;
    QList<qint64> documentRowids;
    for (const auto& [rowid, d] : k.documents) {
        documents.append(d);
        documentRowids.append(rowid);
    }
    QList<LedgerPaymentRow> payments;
    for (const auto& [rowid, p] : k.payments) payments.append(p);
    LedgerBuilder builder(documents, jobs, payments, places);
    for (qsizetype i = 0; i < jobs.size(); ++i) k.jobUnits[jobRowids[i]] = unitOf(builder.entriesOfJob(jobs[i]));
    for (qsizetype i = 0; i < documents.size(); ++i)
        k.documentUnits[documentRowids[i]] = unitOf(builder.entriesOfDocument(documents[i]));
    k.userId = userId;
    k.places = places;
    k.loaded = true;
}

// Reads the journal's rows again; false when there were too many to follow one by one.
bool applyJournal(SqlConnection& c, KeptRevenue& k, Dirty& dirty) {
    std::set<qint64> written[4];
    qsizetype count = 0;
    c.forEachRow(QStringLiteral("SELECT tbl, rid FROM temp.qw_ledger_journal"), {}, [&](const SqlCursor& r) {
        const qint64 t = r.at(0, 0).toInteger();
        if (t >= 0 && t < 4) written[t].insert(r.at(0, 1).toInteger());
        ++count;
    });
    if (count == 0) return true;
    if (count > kJournalLimit) return false;
    c.execute(QStringLiteral("DELETE FROM temp.qw_ledger_journal"), {});
    // A row written under a kept row's id replaced that row (REPLACE deletes without a trigger),
    // whoever owns the new one: the kept rowid is read again too.
    const QHash<QString, qint64>* byId[] = {&k.jobById, &k.documentById, &k.paymentById, &k.traceById};
    for (int t = 0; t < 4; ++t) {
        if (written[t].empty()) continue;
        std::vector<qint64> replaced;
        c.forEachRow(QStringLiteral("SELECT id FROM %1 WHERE rowid IN (SELECT value FROM json_each(?))")
                         .arg(QLatin1String(kJournalTables[t])),
                     {rowidList(written[t])}, [&](const SqlCursor& r) {
                         const qint64 kept = byId[t]->value(r.at(0, 0).toText(), -1);
                         if (kept != -1) replaced.push_back(kept);
                     });
        written[t].insert(replaced.begin(), replaced.end());
    }
    const QString inRowids = QStringLiteral("AND rowid IN (SELECT value FROM json_each(?))");
    if (!written[kJournalJobs].empty()) {
        for (qint64 r : written[kJournalJobs]) removeJob(k, r, dirty);
        c.forEachRow(QStringLiteral("SELECT ") + kJobColumns + QStringLiteral(" FROM jobs") + kLiveById + inRowids,
                     {k.userId, rowidList(written[kJournalJobs])},
                     [&](const SqlCursor& r) { addJob(k, r.at(0, 9).toInteger(), readJob(r), &dirty); });
    }
    if (!written[kJournalDocuments].empty()) {
        for (qint64 r : written[kJournalDocuments]) removeDocument(k, r, dirty);
        c.forEachRow(QStringLiteral("SELECT ") + kDocumentColumns + QStringLiteral(" FROM invoices") + kLiveById +
                         inRowids,
                     {k.userId, rowidList(written[kJournalDocuments])},
                     [&](const SqlCursor& r) { addDocument(k, r.at(0, 12).toInteger(), readDocument(r), &dirty); });
    }
    if (!written[kJournalPayments].empty()) {
        for (qint64 r : written[kJournalPayments]) removePayment(k, r, dirty);
        c.forEachRow(QStringLiteral("SELECT ") + kKeptPaymentColumns + QStringLiteral(" FROM job_payments") +
                         kLiveById + QStringLiteral("AND status = 'confirmed' ") + inRowids,
                     {k.userId, rowidList(written[kJournalPayments])}, [&](const SqlCursor& r) {
                         addPayment(k, r.at(0, 7).toInteger(), r.at(0, 8).toText(), readPayment(r), &dirty);
                     });
    }
    if (!written[kJournalTraces].empty()) {
        QSet<QString> traced;
        for (qint64 r : written[kJournalTraces])
            if (k.traceJob.contains(r)) traced.insert(k.traceJob.take(r));
        c.forEachRow(QStringLiteral("SELECT rowid, id, job_id FROM job_history") + kTraceWhere + inRowids,
                     {k.userId, rowidList(written[kJournalTraces])}, [&](const SqlCursor& r) {
                         const qint64 rowid = r.at(0, 0).toInteger();
                         const QString id = r.at(0, 1).toText();
                         k.traceById.insert(id, rowid);
                         k.traceJob.insert(rowid, r.at(0, 2).toText());
                         traced.insert(r.at(0, 2).toText());
                     });
        for (const QString& jobId : std::as_const(traced)) {
            k.firstTrace.remove(jobId);
            c.forEachRow(QStringLiteral("SELECT job_id, details FROM job_history") + kTraceWhere +
                             QStringLiteral(" AND job_id = ? ORDER BY created_at ASC, id ASC"),
                         {k.userId, jobId}, [&](const SqlCursor& r) {
                             const QString details = r.at(0, 1).toText();
                             if (!details.isEmpty() && !k.firstTrace.contains(jobId))
                                 k.firstTrace.insert(jobId, details);
                         });
            dirty.jobs.insert(jobId);
        }
    }
    return true;
}

template <typename Row>
void appendRows(const std::map<qint64, Row>& rows, const std::set<qint64>& rowids, QList<Row>& out) {
    for (qint64 r : rowids) {
        auto it = rows.find(r);
        if (it != rows.end()) out.append(it->second);
    }
}

// Builds again the passes the dirty rows can change, each from the rows it looks at.
void rebuildDirty(KeptRevenue& k, Dirty& dirty) {
    // A job's row decides its documents' passes (a document of a known job is the job's) and
    // the credit notes of those documents (they take its client and title).
    for (const QString& job : std::as_const(dirty.jobs))
        for (qint64 r : k.documentsByJob.value(job))
            if (auto it = k.documents.find(r); it != k.documents.end()) dirty.documents.insert(it->second.id);
    for (const QString& d : QSet<QString>(dirty.documents))
        for (qint64 r : k.creditNotesOf.value(d))
            if (auto it = k.documents.find(r); it != k.documents.end()) dirty.documents.insert(it->second.id);
    // A job's pass chooses among its documents and counts its main invoice's payments.
    QSet<QString> jobs = dirty.jobs + dirty.jobsOfDocuments;
    for (const QString& d : std::as_const(dirty.documents))
        if (auto it = k.documentById.constFind(d); it != k.documentById.constEnd())
            if (const QString& job = k.documents.at(*it).jobId; !job.isEmpty()) jobs.insert(job);

    for (const QString& id : std::as_const(jobs)) {
        const auto at = k.jobById.constFind(id);
        if (at == k.jobById.constEnd()) continue;
        const QList<LedgerJobRow> one{tracedJob(k, k.jobs.at(*at))};
        const std::set<qint64> documentRowids = k.documentsByJob.value(id);
        QList<LedgerDocumentRow> documents;
        appendRows(k.documents, documentRowids, documents);
        std::set<qint64> paymentRowids = k.paymentsByJob.value(id);
        for (const LedgerDocumentRow& d : std::as_const(documents)) {
            const std::set<qint64> own = k.paymentsByDocument.value(d.id);
            paymentRowids.insert(own.begin(), own.end());
        }
        QList<LedgerPaymentRow> payments;
        appendRows(k.payments, paymentRowids, payments);
        LedgerBuilder builder(documents, one, payments, k.places);
        k.jobUnits[*at] = unitOf(builder.entriesOfJob(one.front()));
    }
    for (const QString& id : std::as_const(dirty.documents)) {
        const auto at = k.documentById.constFind(id);
        if (at == k.documentById.constEnd()) continue;
        const LedgerDocumentRow& doc = k.documents.at(*at);
        // The document, the one it corrects, and the receipts that may hide either.
        std::set<qint64> documentRowids{*at};
        QSet<QString> jobIds{doc.jobId};
        const auto corrected = k.documentById.constFind(doc.creditNoteOf);
        if (!doc.creditNoteOf.isEmpty() && corrected != k.documentById.constEnd()) {
            documentRowids.insert(*corrected);
            jobIds.insert(k.documents.at(*corrected).jobId);
            const std::set<qint64> hiding = k.receiptsByNotes.value(doc.creditNoteOf);
            documentRowids.insert(hiding.begin(), hiding.end());
        }
        const std::set<qint64> hiding = k.receiptsByNotes.value(doc.id);
        documentRowids.insert(hiding.begin(), hiding.end());
        QList<LedgerDocumentRow> documents;
        appendRows(k.documents, documentRowids, documents);
        QList<LedgerJobRow> jobs;
        for (const QString& job : std::as_const(jobIds))
            if (auto it = k.jobById.constFind(job); !job.isEmpty() && it != k.jobById.constEnd())
                jobs.append(tracedJob(k, k.jobs.at(*it)));
        QList<LedgerPaymentRow> payments;
        appendRows(k.payments, k.paymentsByDocument.value(doc.id), payments);
        LedgerBuilder builder(documents, jobs, payments, k.places);
        k.documentUnits[*at] = unitOf(builder.entriesOfDocument(k.documents.at(*at)));
    }
}

QHash<QString, double> summedRevenue(const KeptRevenue& k) {
    // Summed in the whole ledger's entry order (jobs, then documents, each by rowid), so the
    // figures round exactly as a fresh build's.
    QHash<QString, double> revenue;
    for (const auto* units : {&k.jobUnits, &k.documentUnits})
        for (const auto& [rowid, unit] : *units)
            for (const auto& [client, amount] : unit.amounts) revenue[client] += amount;
    for (double& v : revenue) v = roundTo(v, k.places);
    return revenue;
}

// Drops the kept rows and the journal's triggers, so memory and later writes cost what they
// did before the first read.
void releaseKept(SqlConnection& c, KeptRevenue& k) {
    for (const char* table : kJournalTables)
        for (const char* kind : {"i", "u", "d"})
            c.executeScript(QStringLiteral("DROP TRIGGER IF EXISTS temp.qw_ledger_%1_%2")
                                .arg(QLatin1String(table), QLatin1String(kind)));
    c.executeScript(QStringLiteral("DROP TABLE IF EXISTS temp.qw_ledger_journal"));
    k = KeptRevenue();
#ifdef __GLIBC__
    // Hundreds of thousands of small nodes: hand the freed pages back instead of keeping them.
    malloc_trim(0);
#endif
}

// How long the rows stay kept after the last read: a clients list re-reads after each write,
// while a closed one should not hold the history's rows.
constexpr std::chrono::minutes kKeptIdle{2};

struct KeptSlot {
    std::shared_ptr<KeptRevenue> rows = std::make_shared<KeptRevenue>();
    std::unique_ptr<Timer> idle;
};

KeptSlot& keptSlotOf(AppDatabase& db) {
    // Never destroyed: a database closed at exit still reports its end here.
    static auto* const kept = new std::map<const AppDatabase*, KeptSlot>();
    auto it = kept->find(&db);
    if (it != kept->end()) return it->second;
    KeptSlot& slot = (*kept)[&db];
    slot.idle = db.timerSource().create();
    QObject::connect(&db, &QObject::destroyed, [key = &db] { kept->erase(key); });
    return slot;
}

// (Re)starts the idle time after a read; when it passes, the worker lets the rows go.
void releaseWhenIdle(AppDatabase& db) {
    KeptSlot& slot = keptSlotOf(db);
    slot.idle->start(kKeptIdle, [&db, rows = slot.rows] {
        detach(db.run([rows](SqlConnection& c) { releaseKept(c, *rows); }), &db, QStringLiteral("CiroDefteri"));
    });
}

// Each client's revenue in a whole ledger: its entries summed per client in ledger order.
QHash<QString, double> revenueOfLedger(const CiroDefteri& ledger, int decimalPlaces) {
    QHash<QString, double> revenue;
    for (const RevenueEntry& e : ledger.entries)
        if (e.clientId && !e.clientId->isEmpty()) revenue[*e.clientId] += e.amount;
    for (double& v : revenue) v = roundTo(v, decimalPlaces);
    return revenue;
}

}  // namespace

QCoro::Task<QHash<QString, double>> ledgerRevenueByClient(AppDatabase& db, QString userId, int decimalPlaces) {
    std::shared_ptr<KeptRevenue> kept = keptSlotOf(db).rows;
    QCoro::Task<QHash<QString, double>> read = db.run([kept, userId, decimalPlaces](SqlConnection& c) {
        KeptRevenue& k = *kept;
        try {
            const bool fresh = ensureJournal(c);
            // The triggers see this connection's writes only; another process's send us back to the rows.
            qint64 dataVersion = 0;
            c.forEachRow(QStringLiteral("PRAGMA data_version"), {},
                         [&dataVersion](const SqlCursor& r) { dataVersion = r.at(0, 0).toInteger(); });
            Dirty dirty;
            if (fresh || !k.loaded || k.userId != userId || k.places != decimalPlaces || k.dataVersion != dataVersion ||
                !applyJournal(c, k, dirty))
                loadEverything(c, k, userId, decimalPlaces);
            else
                rebuildDirty(k, dirty);
            k.dataVersion = dataVersion;
        } catch (...) {
            // Half-applied rows are no base for the next read.
            k = KeptRevenue();
            throw;
        }
        return summedRevenue(k);
    });
    std::optional<QHash<QString, double>> revenue;
    try {
        revenue = co_await std::move(read);
    } catch (...) {
        // The kept rows need temporary triggers; where none can be made (a database opened
        // read-only), the figures come from the whole history instead.
        debugLog(QStringLiteral("[CiroDefteri] kept revenue unavailable, reading the whole ledger: ") +
                 errorText(std::current_exception()));
    }
    if (!revenue) {
        QCoro::Task<CiroDefteri> whole = CiroDefteri::load(db, std::move(userId), decimalPlaces);
        co_return revenueOfLedger(co_await std::move(whole), decimalPlaces);
    }
    releaseWhenIdle(db);
    co_return *revenue;
}

double CiroDefteri::halfMinorUnit(int decimalPlaces) { return halfMoneyUnit(decimalPlaces); }

CiroDefteri CiroDefteri::build(const QList<LedgerDocumentRow>& documents, const QList<LedgerJobRow>& jobs,
                               const QList<LedgerPaymentRow>& payments, int decimalPlaces) {
    return LedgerBuilder(documents, jobs, payments, decimalPlaces).run();
}

QList<RevenueEntry> CiroDefteri::entriesBetween(const Instant& start, const Instant& end) const {
    QList<RevenueEntry> out;
    for (const auto& e : entries)
        if (!e.date.isBefore(start) && !e.date.isAfter(end)) out.append(e);
    return out;
}

double CiroDefteri::prorateTax(double total, double taxAmount, double counted, int decimalPlaces) {
    const double tol = halfMinorUnit(decimalPlaces);
    if (std::abs(total) <= tol) return 0;
    if (std::abs(counted - total) <= tol) return taxAmount;
    return roundTo(taxAmount * counted / total, decimalPlaces);
}

QMap<QString, double> CiroDefteri::splitByMethod(const QList<LedgerPaymentRow>& payments, double amount,
                                                 const QString& fallbackMethod) {
    const double sum = netSum(payments);
    const double scale = (sum > amount && sum > 0) ? amount / sum : 1.0;
    QMap<QString, double> parts;
    double used = 0;
    for (const auto& p : payments) {
        const double part = p.netAmount() * scale;
        if (part == 0) continue;
        parts[p.method.toUpper()] += part;
        used += part;
    }
    const double rest = amount - used;
    if (std::abs(rest) > 0.000000001) parts[fallbackMethod.toUpper()] += rest;
    return parts;
}

QString CiroDefteri::alignedPaymentMethod(const QString& storedMethod, const std::optional<QString>& traceDetails) {
    if (!traceDetails || traceDetails->isEmpty()) return storedMethod;
    Json decoded;
    try {
        decoded = Json::parse(traceDetails->toStdString());
    } catch (const Json::exception& e) {
        debugLog(QStringLiteral("[CiroDefteri] hizalama izi okunamadı: ") + QString::fromUtf8(e.what()));
        return storedMethod;
    }
    if (!decoded.is_object()) return storedMethod;
    auto it = decoded.find("from");
    if (it == decoded.end() || it->is_null()) return storedMethod;
    const QString from =
        (it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString::fromStdString(it->dump()))
            .trimmed();
    return from.isEmpty() ? storedMethod : from;
}

void allocateEntryByMethod(const RevenueEntry& entry, const std::function<void(double)>& addOther,
                           const std::function<void(double)>& addCard, const std::function<void(double)>& addCash) {
    if (entry.source == CiroKaynagi::kasa) {
        allocatePaymentByMethod(entry.paymentMethod, &entry.byMethod, addOther, addCard, addCash, entry.amount);
        return;
    }
    for (auto it = entry.byMethod.constBegin(); it != entry.byMethod.constEnd(); ++it)
        allocatePaymentByMethod(it.key(), nullptr, addOther, addCard, addCash, it.value());
}

bool isRevenueDocument(const QString& creditNoteOf, const QString& documentType, const QString& internalNotes,
                       const QSet<QString>& tillDocumentIds) {
    if (documentType == u"receipt") return true;
    if (documentType == u"invoice" && internalNotes == u"__pos__") return true;
    if (!creditNoteOf.isEmpty() && tillDocumentIds.contains(creditNoteOf)) return true;
    return false;
}

}  // namespace qw
