#pragma once
// The page on which the job an invoice is made from is picked: the user's jobs that can still
// be invoiced, searched and sorted, live with the jobs and documents tables; a chosen job
// opens the invoice form filled from it. JobPickerEntry is one job's card there.
#include "core/json.h"
#include "features/clients/client_cross_search.h"
#include "features/clients/client_repo.h"
#include "features/invoices/invoice_repo.h"
#include "features/jobs/job_repo.h"
#include "ui/display/app_scaffold.h"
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
class ListSortMenu;
class SearchInput;
class SeciciArama;
class TableWatch;

// "jobs.untitled_job" for an empty title, else the title's display label.
QString jobTitleOrUntitled(const Json& job);
// The client, vehicle and property texts that are not empty, joined by " · ".
QString jobPickerSubtitle(const Json& job);
// The jobs an invoice may still be made from, as job maps, newest first: the invoice gate
// (no refunded or cancelled job) and no document of any kind naming the job.
std::vector<Json> invoiceableJobs(const std::vector<Job>& jobs, const QSet<QString>& documentedJobIds);
// "recent" (created_at, newest first), "az", "za" (title label, lower-cased), "client"
// (client name by code units, missing ones first); stable.
std::vector<Json> sortJobsForInvoice(std::vector<Json> jobs, const QString& sort);

// One job's card: status box, title, status chip and subtitle, price and a chevron; the
// border takes the status colour under the pointer.
class JobPickerEntry : public TappableSurface {
    Q_OBJECT
public:
    JobPickerEntry(Json job, std::function<void()> onTap, QWidget* parent = nullptr);
    bool hovered() const { return hovered_; }
    const Json& job() const { return job_; }
    QString titleText() const;
    QString subtitleText() const;
    QString priceText() const;
    QString statusText() const;

protected:
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    void restyle();

    Json job_;
    bool hovered_ = false;
    class AppText* title_;
    class AppText* subtitle_;
    class AppText* price_;
    class AppText* status_;
};

class InvoiceJobSelectionScreen : public AppScaffold {
    Q_OBJECT
public:
    struct Deps {
        JobRepo jobs = JobRepo::instance();
        InvoiceRepo invoices = InvoiceRepo::instance();
        ClientRepo clients = ClientRepo::instance();
        // Where the search over jobs and clients reads.
        PickerSearchScope scope = PickerSearchScope::shared();
        QPointer<AppRouter> router;
        // Opens the invoice form with the job map; completes with whether it saved. The form
        // over the router when unset.
        std::function<QCoro::Task<bool>(QWidget*, Json job)> openForm;
        // Closes this page with true; a pop of the router when unset.
        std::function<void()> done;
    };

    explicit InvoiceJobSelectionScreen(Deps deps, QWidget* parent = nullptr);
    ~InvoiceJobSelectionScreen() override;

    QCoro::Task<void> load();
    QCoro::Task<void> choose(Json job);
    void setSort(const QString& sort);
    void setQuery(const QString& query);

    bool loading() const { return loading_; }
    const std::vector<Json>& jobs() const { return jobs_; }
    // The jobs as shown now (filtered, sorted, ranked).
    const std::vector<Json>& shown() const { return shown_; }
    const QList<JobPickerEntry*>& entries() const { return entries_; }

    // Pushes the page on the router; completes with true when an invoice was made from it.
    static QCoro::Task<bool> open(AppRouter& router);

private:
    void rebuild();

    Deps deps_;
    bool loading_ = true;
    bool closed_ = false;
    int requests_ = 0;
    QString sort_ = QStringLiteral("recent");
    std::vector<Json> jobs_;
    std::vector<Json> shown_;
    QList<JobPickerEntry*> entries_;
    std::unique_ptr<SeciciArama> search_;
    std::unique_ptr<TableWatch> watch_;
    ListSortMenu* sortMenu_;
    SearchInput* input_;
    QVBoxLayout* list_;
    QWidget* content_ = nullptr;
};

}  // namespace qw
