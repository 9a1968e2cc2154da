#pragma once
// The page on which the job an invoice is made from is picked: the user's jobs that can still
// be invoiced, searched and sorted, live with the jobs and documents tables; a chosen job
// opens the invoice form filled from it. JobPickerEntry is one job's card there.
#include "core/json.h"
#include "features/clients/client_repo.h"
#include "features/invoices/invoice_repo.h"
#include "features/invoices/job_picker_search.h"
#include "features/jobs/job_repo.h"
#include "features/lists/record_selection_page.h"
#include "ui/display/app_scaffold.h"
#include "ui/paint_util.h"
#include "ui/tappable_surface.h"

#include <QCoroTask>
#include <QPointer>
#include <QSet>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QVBoxLayout;

namespace qw {

class AppRouter;
class TableWatch;

// "jobs.untitled_job" for an empty title, else the title's display label.
QString jobTitleOrUntitled(const Json& job);
// The client, vehicle and property texts that are not empty, joined by " · ".
QString jobPickerSubtitle(const Json& job);
// The jobs an invoice may still be made from, in their list form, newest first (by the
// created_at of their maps): the invoice gate (no refunded or cancelled job) and no document
// of any kind naming the job.
std::vector<Job> invoiceableJobs(std::vector<Job> jobs, const QSet<QString>& documentedJobIds);
// "recent" (created_at text, newest first), "az", "za" (title label, lower-cased), "client"
// (client name by code units, missing ones first); stable.
std::vector<Job> sortJobsForInvoice(std::vector<Job> jobs, const QString& sort);
// The moment a job picker's search ranks a job by: its updated_at, else its created_at, read
// back from the texts of the job's map.
QDateTime jobPickerStamp(const Job& job);

class CastShadow;

// One job's card: status box, title, status chip and subtitle, price and a chevron; under the
// pointer the border takes the status colour and grows wider, and the card is raised.
class JobPickerEntry : public TappableSurface {
    Q_OBJECT
public:
    JobPickerEntry(Json job, std::function<void()> onTap, QWidget* parent = nullptr);
    static constexpr int hoverMs = 200;
    bool hovered() const { return hovered_; }
    // How far the border shows the hovered look, 0 to 1 (moves over 200 ms).
    double hoverMix() const { return hoverMix_; }
    void setHovered(bool on);
    // The subtle card shadow at rest, the raised one while hovered, cross-faded by hoverMix().
    QList<BoxShadow> shadows() const;
    CastShadow* castShadow() const { return shadow_; }
    const Json& job() const { return job_; }
    QString titleTextForTest() const;
    QString subtitleTextForTest() const;
    QString priceTextForTest() const;
    QString statusTextForTest() const;

protected:
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    void restyle();

    Json job_;
    bool hovered_ = false;
    double hoverMix_ = 0;
    class QVariantAnimation* hoverMove_ = nullptr;
    CastShadow* shadow_ = nullptr;
    class AppText* title_;
    class AppText* subtitle_;
    class AppText* price_;
    class AppText* status_;
};

class InvoiceJobSelectionScreen : public RecordSelectionPage {
    Q_OBJECT
public:
    struct Deps {
        JobRepo jobs = JobRepo::instance();
        InvoiceRepo invoices = InvoiceRepo::instance();
        ClientRepo clients = ClientRepo::instance();
        // Where the search over jobs and clients reads.
        JobPickerScope scope = JobPickerScope::shared();
        QPointer<AppRouter> router;
        // Opens the invoice form with the job map; completes with whether it saved. The form
        // over the router when unset.
        std::function<QCoro::Task<bool>(QWidget*, Json job)> openForm;
        // Closes this page with true; a pop of the router when unset.
        std::function<void()> done;
    };

    explicit InvoiceJobSelectionScreen(Deps deps, QWidget* parent = nullptr);
    ~InvoiceJobSelectionScreen() override;

    QCoro::Task<void> loadJobs();
    // Opens the form with the job's map read whole.
    QCoro::Task<void> openJob(Job job);

    // The jobs as shown now (filtered, sorted, ranked), with the client names the page filled in.
    const std::vector<Job>& shown() const { return shown_; }
    QList<JobPickerEntry*> entriesForTest() const;

    // Pushes the page on the router; completes with true when an invoice was made from it.
    static QCoro::Task<bool> open(AppRouter& router);

protected:
    bool fillList(QVBoxLayout* column, QWidget* content) override;
    // The page makes no job of its own.
    QCoro::Task<void> createRecord() override { co_return; }

private:
    Deps deps_;
    int requests_ = 0;
    // Kept as records: a map is only built for a card shown or the job picked.
    std::vector<Job> jobs_;
    std::vector<Job> shown_;
    std::unique_ptr<TableWatch> watch_;
};

}  // namespace qw
