#pragma once
// The quick invoice's steps in the quick-add sheet: the job step (open jobs not yet on any
// document, newest first, searched over jobs and clients), the review step (the proposed
// invoice in its cards, the fold into service lines, the status choice and the create
// button) and the done step after a draft (e-mail or share its PDF), with their cards.
#include "core/invoice_settings.h"
#include "features/invoices/job_picker_search.h"
#include "features/invoices/quick_invoice.h"
#include "ui/sheets/quick_add_flow.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QVBoxLayout;

namespace qw {

class AppText;
class CompactJobTile;
class QuickAddChoiceButton;
class QuickAddLaterButton;
class QuickInvoiceSegment;
class SeciciArama;
class TableWatch;

// A line's quantity: no decimals when whole, else one decimal rounded.
QString quickInvoiceQuantityText(double quantity);

class QuickInvoiceInfoRow : public QWidget {
    Q_OBJECT
public:
    QuickInvoiceInfoRow(const QString& icon, const QString& label, const QString& value, QWidget* parent = nullptr);
    QString valueTextForTest() const;

private:
    AppText* value_;
};

class QuickInvoiceHeaderCard : public QWidget {
    Q_OBJECT
public:
    explicit QuickInvoiceHeaderCard(const QuickInvoiceDraft& draft, QWidget* parent = nullptr);
    // The labelled rows shown (client, job), in order.
    QList<QuickInvoiceInfoRow*> rowsForTest() const;
};

class QuickInvoiceLinesCard : public QWidget {
    Q_OBJECT
public:
    QuickInvoiceLinesCard(const QList<InvoiceLineItem>& lines, const InvoiceSettings& settings,
                          QWidget* parent = nullptr);
    // Per line its detail text ("2 qty × $10.00").
    const QStringList& details() const { return details_; }

private:
    QStringList details_;
};

class QuickInvoiceTotalRow : public QWidget {
    Q_OBJECT
public:
    QuickInvoiceTotalRow(const QString& label, const QString& value, QWidget* parent = nullptr);
};

class QuickInvoiceTotalsCard : public QWidget {
    Q_OBJECT
public:
    QuickInvoiceTotalsCard(const QuickInvoiceDraft& draft, const InvoiceSettings& settings, QWidget* parent = nullptr);
    QString totalTextForTest() const;

private:
    AppText* total_;
};

// Three equal segments "draft", "sent", "paid"; the current one filled with the brand gradient.
class QuickInvoiceStatusChoice : public QWidget {
    Q_OBJECT
public:
    QuickInvoiceStatusChoice(const QString& status, std::function<void(const QString&)> onChange,
                             QWidget* parent = nullptr);
    const QString& status() const { return status_; }
    // Which segment is filled: the status of each, and whether it is.
    QList<std::pair<QString, bool>> segmentsForTest() const;
    void choose(const QString& status);

private:
    QString status_;
    std::function<void(const QString&)> onChange_;
    QList<QuickInvoiceSegment*> segments_;
};

// The jobs the job step offers: pending or active ones no document of any kind names, newest
// first (by the created_at of their maps).
std::vector<Job> quickInvoiceJobs(std::vector<Job> jobs, const QSet<QString>& documentedJobIds);

// The job step's body: its picker state (jobs, search, load counter) and the list.
class QuickInvoiceJobStep : public QWidget {
    Q_OBJECT
public:
    QuickInvoiceJobStep(QuickInvoiceDeps deps, std::optional<QString> clientId, JobPickerScope scope,
                        std::function<void(const Json& job)> onPick, std::function<void()> onNewJob,
                        QWidget* parent = nullptr);
    ~QuickInvoiceJobStep() override;

    // (Re)loads the jobs; only the latest load is shown.
    QCoro::Task<void> loadJobs();
    void setQuery(const QString& query);
    bool loading() const { return !jobs_.has_value(); }
    // The jobs as shown now, in their list form.
    const std::vector<Job>& shown() const { return shown_; }
    const QList<CompactJobTile*>& tiles() const { return tiles_; }

private:
    void rebuild();
    // A tapped tile: the whole job to onPick_, one at a time.
    QCoro::Task<void> pick(Job job);

    QuickInvoiceDeps deps_;
    std::optional<QString> clientId_;
    std::function<void(const Json&)> onPick_;
    bool picking_ = false;
    // Kept as records: a map is only built for the job picked.
    std::optional<std::vector<Job>> jobs_;
    std::vector<Job> shown_;
    QList<CompactJobTile*> tiles_;
    int requests_ = 0;
    bool closed_ = false;
    std::unique_ptr<SeciciArama> search_;
    std::unique_ptr<TableWatch> watch_;
    QVBoxLayout* list_;
    QWidget* content_ = nullptr;
};

// The review step's body over its state.
class QuickInvoiceReview : public QWidget {
    Q_OBJECT
public:
    QuickInvoiceReview(QuickInvoiceSheetState* state, std::function<void()> onCreate, QWidget* parent = nullptr);
    QuickInvoiceStatusChoice* statusChoice() const { return choice_; }
    QuickInvoiceLinesCard* linesCard() const { return lines_; }
    QuickInvoiceHeaderCard* headerCard() const { return header_; }
    QuickInvoiceTotalsCard* totalsCard() const { return totals_; }
    // The fold control's label, empty when it is not offered.
    QString foldLabelForTest() const;
    void tapFold();
    void tapCreate();

private:
    void rebuild();
    QPointer<QuickInvoiceSheetState> state_;
    std::function<void()> onCreate_;
    QVBoxLayout* layout_;
    QWidget* content_ = nullptr;
    QuickInvoiceStatusChoice* choice_ = nullptr;
    QuickInvoiceLinesCard* lines_ = nullptr;
    QuickInvoiceHeaderCard* header_ = nullptr;
    QuickInvoiceTotalsCard* totals_ = nullptr;
    QuickAddLaterButton* fold_ = nullptr;
    QuickAddChoiceButton* create_ = nullptr;
};

// The done step's body: the e-mail button (with an address) and the share button.
class QuickInvoiceDone : public QWidget {
    Q_OBJECT
public:
    QuickInvoiceDone(QuickInvoiceFollowUpState* state, std::function<void()> closeSheet, QWidget* parent = nullptr);
    QStringList buttonLabelsForTest() const;
    void tapEmail();
    void tapShare();

private:
    void rebuild();
    QPointer<QuickInvoiceFollowUpState> state_;
    std::function<void()> close_;
    QVBoxLayout* layout_;
    QWidget* content_ = nullptr;
};

// The pages. The job step's "new job" runs `onNewJob`; a chosen job pushes the review page.
QuickAddPage quickInvoiceJobPage(QuickAddFlow* flow, QuickInvoiceDeps deps, std::optional<QString> clientId,
                                 std::function<void()> onNewJob, JobPickerScope scope = JobPickerScope::shared());
// The review page ("invoices.create") for a job map.
QuickAddPage createInvoiceSheet(QuickAddFlow* flow, QuickInvoiceDeps deps, Json job);
// The review page for the job map in a sheet of its own; completes when the sheet has closed.
QCoro::Task<void> showCreateInvoiceFlow(QWidget* context, Json job, QuickInvoiceDeps deps = {});
QuickAddPage quickInvoiceDonePage(QuickAddFlow* flow, QuickInvoiceDeps deps, QString clientEmail, Json invoiceMap,
                                  QString invoiceId);

}  // namespace qw
