#include "features/reports/ciro_defteri.h"

#include <algorithm>
#include <cmath>

#include "core/log.h"
#include "core/money.h"
#include "data/app_database.h"
#include "data/sql_connection.h"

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
    LedgerBuilder(const QList<LedgerDocumentRow>& documents, const QList<LedgerJobRow>& jobs,
                  const QList<LedgerPaymentRow>& payments, int places)
        : documents_(documents), jobs_(jobs), places_(places), tol_(CiroDefteri::halfMinorUnit(places)) {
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
            documentsById_.insert(d.id, &d);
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
            settleDocument(*main, all, job.paymentMethod, CiroKaynagi::is, &job);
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
        if (clearlyNonZero(counted) || tips > 0) {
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
        if (clearlyNonZero(counted)) {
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

QCoro::Task<CiroDefteri> CiroDefteri::load(AppDatabase& db, QString userId, int decimalPlaces) {
    QCoro::Task<QList<LedgerJobRow>> jobsTask = db.run([userId](SqlConnection& c) {
        QList<LedgerJobRow> rows;
        c.forEachRow(QStringLiteral("SELECT id, status, price, tax_amount, payment_method, completed_date, client_id, "
                                    "client_name, title FROM jobs WHERE user_id = ? AND deleted_at IS NULL"),
                     {userId}, [&rows](const SqlCursor& r) {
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
                         rows.append(std::move(j));
                     });
        return rows;
    });
    QCoro::Task<QList<LedgerDocumentRow>> documentsTask = db.run([userId](SqlConnection& c) {
        QList<LedgerDocumentRow> rows;
        c.forEachRow(
            QStringLiteral("SELECT id, job_id, document_type, status, total, tax_amount, invoice_date, payment_method, "
                           "credit_note_of, internal_notes, client_id, client_name FROM invoices "
                           "WHERE user_id = ? AND deleted_at IS NULL"),
            {userId}, [&rows](const SqlCursor& r) {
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
                rows.append(std::move(d));
            });
        return rows;
    });
    QCoro::Task<QList<LedgerPaymentRow>> paymentsTask = db.run([userId](SqlConnection& c) {
        QList<LedgerPaymentRow> rows;
        c.forEachRow(QStringLiteral("SELECT job_id, invoice_id, amount, tip_amount, method, status, created_at "
                                    "FROM job_payments WHERE user_id = ? AND deleted_at IS NULL "
                                    "AND status = 'confirmed'"),
                     {userId}, [&rows](const SqlCursor& r) {
                         LedgerPaymentRow p;
                         p.jobId = r.at(0, 0).toText();
                         p.invoiceId = r.at(0, 1).toText();
                         p.amount = numberOrZero(r.at(0, 2));
                         p.tip = numberOrNull(r.at(0, 3));
                         p.method = r.at(0, 4).toText();
                         p.status = r.at(0, 5).toText();
                         p.createdAt = optionalText(r.at(0, 6));
                         rows.append(std::move(p));
                     });
        return rows;
    });
    QCoro::Task<QHash<QString, QString>> traceTask = db.run([userId](SqlConnection& c) {
        QHash<QString, QString> firstTrace;
        c.forEachRow(QStringLiteral("SELECT job_id, details FROM job_history WHERE user_id = ? "
                                    "AND type = 'payment_method_aligned' ORDER BY created_at ASC, id ASC"),
                     {userId}, [&firstTrace](const SqlCursor& r) {
                         const QString details = r.at(0, 1).toText();
                         const QString jobId = r.at(0, 0).toText();
                         if (!details.isEmpty() && !firstTrace.contains(jobId)) firstTrace.insert(jobId, details);
                     });
        return firstTrace;
    });
    QList<LedgerJobRow> jobs = co_await std::move(jobsTask);
    const QList<LedgerDocumentRow> documents = co_await std::move(documentsTask);
    const QList<LedgerPaymentRow> payments = co_await std::move(paymentsTask);
    const QHash<QString, QString> traces = co_await std::move(traceTask);
    for (LedgerJobRow& j : jobs) {
        auto it = traces.constFind(j.id);
        if (it != traces.constEnd()) j.paymentMethod = alignedPaymentMethod(j.paymentMethod, *it);
    }
    CiroDefteri ledger = build(documents, jobs, payments, decimalPlaces);
    co_return ledger;
}

QCoro::Task<QHash<QString, double>> ledgerRevenueByClient(AppDatabase& db, QString userId, int decimalPlaces) {
    QCoro::Task<CiroDefteri> task = CiroDefteri::load(db, std::move(userId), decimalPlaces);
    const CiroDefteri ledger = co_await std::move(task);
    QHash<QString, double> revenue;
    for (const RevenueEntry& e : ledger.entries)
        if (e.clientId && !e.clientId->isEmpty()) revenue[*e.clientId] += e.amount;
    for (double& v : revenue) v = roundTo(v, decimalPlaces);
    co_return revenue;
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

bool isRevenueDocument(const QString& creditNoteOf, const QString& documentType, const QString& internalNotes,
                       const QSet<QString>& tillDocumentIds) {
    if (documentType == u"receipt") return true;
    if (documentType == u"invoice" && internalNotes == u"__pos__") return true;
    if (!creditNoteOf.isEmpty() && tillDocumentIds.contains(creditNoteOf)) return true;
    return false;
}

}  // namespace qw
