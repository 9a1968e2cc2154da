#pragma once
// The quick invoice: an invoice proposed whole from an open job (lines, totals, dates, the
// client as it stands), its lines folded into service lines on demand, written with the status
// the user picks after the job was moved forward. This file holds the draft, its building and
// mapping, and the state of the review and done steps; the pages are quick_invoice_pages.h.
#include "core/json.h"
#include "features/clients/client_repo.h"
#include "features/invoices/invoice_repo.h"
#include "features/jobs/job_repo.h"
#include "features/records/invoice.h"
#include "features/records/invoice_figures.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

namespace qw {

struct ClientSnapshot {
    QString id, name, email, phone, address, taxId, company;
    bool operator==(const ClientSnapshot&) const = default;
};

// The client's address parts: street; postal code and city; state, the non-empty ones joined.
QString clientAddressOf(const Client& client);
ClientSnapshot clientSnapshotOf(const Client& client);
// The property line of a job: the stored text with the unit after it.
QString jobPropertyText(const QString& stored, const QString& unit);

// The texts a job's lines are described with, in the document language (the app's when that
// cannot be resolved, logged): the job title's label, the words for a service and an item, and
// the suffix of a second-price line.
struct InvoiceJobLabels {
    QString titleLabel;
    QString service;
    QString item;
    QString secondUnitSuffix;
};
InvoiceJobLabels invoiceJobLabels(const QString& jobTitle, const QString& logTag);

struct QuickInvoiceDraft {
    QList<InvoiceLineItem> lines;
    double subtotal = 0;
    double taxAmount = 0;
    double taxRate = 0;
    QString taxMode = QStringLiteral("exclusive");
    double total = 0;
    QDateTime invoiceDate;
    QDateTime dueDate;
    QString number;
    Json job = Json::object();
    QString serviceDescription;  // the job title's label
    QString serviceWord;
    ClientSnapshot client;
    QString propertyInfo;
};

// What a draft is built with besides the job; fromSettings() reads the current settings.
struct JobInvoiceBuildContext {
    int decimals = 2;
    std::vector<double> taxRates;
    QString taxMode = QStringLiteral("exclusive");
    qint64 paymentTermDays = 14;
    InvoiceJobLabels labels;  // for the job's title
    // The job's property line as documents print it (documentPropertyTextOfJob); fromSettings()
    // leaves it to the caller, as it reads the local properties.
    QString propertyText;
    QDateTime now;
    static JobInvoiceBuildContext fromSettings(const QString& jobTitle);
};

struct JobInvoiceBuilder {
    // Lines from the used items, labour and price of the job; totals without discount; dates
    // from now and the payment term.
    static QuickInvoiceDraft build(const ClientSnapshot& client, const QString& number, const Json& job,
                                   const JobInvoiceBuildContext& context);
};

// The fold control is shown while folded (to undo), or when the lines can be folded: at least
// one, and not exactly one line whose unit is "service".
bool canOfferServiceCollapse(bool collapsed, const QuickInvoiceDraft& draft);
// One service line per tax rate (ids nowMs + "_svc_" + i); the tax stays that of the lines
// before folding, the subtotal and rate follow from it.
QuickInvoiceDraft collapseDraftToService(const QuickInvoiceDraft& draft, int decimals, qint64 nowMs);
// The text trimmed, or null when that is empty.
Json blankToNull(const QString& text);
// The column map the new invoice is stored with.
Json quickInvoiceToMap(const QuickInvoiceDraft& draft, const QString& status, const QString& currencyCode,
                       const QString& currencySymbol);

struct QuickInvoiceDeps {
    InvoiceRepo invoices = InvoiceRepo::instance();
    JobRepo jobs = JobRepo::instance();
    ClientRepo clients = ClientRepo::instance();
    // A question sheet: title, message, confirm label, cancel label (empty: one button); true,
    // false or none when dismissed. showConfirmSheet when unset.
    std::function<QCoro::Task<std::optional<bool>>(QWidget*, QString title, QString message, QString confirm,
                                                   QString cancel)>
        ask;
    // Hands the document to the client's e-mail: client name, language, map, e-mail; true when
    // handed over. ClientEmailService when unset.
    std::function<QCoro::Task<bool>(QString name, QString language, Json document, QString email)> sendDocument;
    // Offers the document's PDF in the save dialog. saveDocumentPdf when unset.
    std::function<QCoro::Task<void>(Json document)> savePdf;
    // Runs between reading the draft's number and taking a new one at create time (tests put a
    // competing document there).
    std::function<QCoro::Task<void>()> beforeCreate;
};

// What a create ended with.
enum class QuickInvoiceOutcome { none, refused, created };

// The review step's state: the prepared draft (and the unfolded one for undo), the chosen
// status, and the create action. It lives as long as its page; `context` carries the toasts
// and sheets.
class QuickInvoiceSheetState : public QObject {
    Q_OBJECT
public:
    QuickInvoiceSheetState(Json job, QuickInvoiceDeps deps, QWidget* context, QObject* parent = nullptr);

    const std::optional<QuickInvoiceDraft>& draft() const { return draft_; }
    bool collapsed() const { return collapsed_; }
    const QString& status() const { return status_; }
    bool saving() const { return saving_; }
    bool prepared() const { return prepared_; }
    const Json& job() const { return job_; }
    void setContext(QWidget* context) { context_ = context; }

    QCoro::Task<void> prepare();
    void fold();
    void undo();
    void setStatus(const QString& status);
    // The checks, the number taken under the per-user number lock, the job moved forward and
    // the document written; created gives the new id.
    QCoro::Task<QuickInvoiceOutcome> create();
    QString createdId() const { return createdId_; }
    Json createdMap() const { return createdMap_; }
    // A payment mismatch of the job against the total; none when it cannot be read (logged).
    QCoro::Task<std::optional<PaymentMismatch>> checkJobPayments(QString jobId, double total);

signals:
    void changed();

private:
    QCoro::Task<std::optional<bool>> ask(QString title, QString message, QString confirm, QString cancel);
    // Allocates the number and checks it is free; false after a refusal toast.
    QCoro::Task<bool> takeNumber(QString* number);
    // Starts a pending job and finishes it unless the invoice is a draft; a pending job short of
    // stock is left as it is and its shortages come back.
    QCoro::Task<QStringList> moveJob(QString jobId);
    int decimals() const;
    void error(const QString& text);

    Json job_;
    QuickInvoiceDeps deps_;
    QPointer<QWidget> context_;
    std::optional<QuickInvoiceDraft> draft_;
    std::optional<QuickInvoiceDraft> unfolded_;
    bool collapsed_ = false;
    QString status_ = QStringLiteral("draft");
    bool saving_ = false;
    bool prepared_ = false;
    QString createdId_;
    Json createdMap_;
};

// The done step's state after a draft was written.
class QuickInvoiceFollowUpState : public QObject {
    Q_OBJECT
public:
    QuickInvoiceFollowUpState(QString invoiceId, Json map, QString clientEmail, QuickInvoiceDeps deps, QWidget* context,
                              QObject* parent = nullptr);
    bool busy() const { return busy_; }
    const QString& clientEmail() const { return email_; }
    const Json& map() const { return map_; }
    void setContext(QWidget* context) { context_ = context; }
    // E-mail (with an address) or share the PDF; true when the sheet should close.
    QCoro::Task<bool> shareOrEmail(bool email);
    // Only the status becomes "sent": no sent date, no history entry.
    QCoro::Task<void> markSent();

signals:
    void changed();

private:
    QString id_;
    Json map_;
    QString email_;
    QuickInvoiceDeps deps_;
    QPointer<QWidget> context_;
    bool busy_ = false;
};

}  // namespace qw
