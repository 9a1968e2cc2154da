#pragma once
// The jobs on which money can still be collected, for a collection started from the quick-add
// menu instead of from a job: a tap runs that job's collection, after which the list is read
// again (a job paid in full leaves it, a part-paid one shows what remains).
#include "core/job.h"
#include "features/jobs/job_repo.h"
#include "features/payments/payment_repo.h"

#include <QCoroTask>
#include <QHash>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class QVBoxLayout;

namespace qw {

// What a listed job's row says: its title label, " · ", then what remains after a confirmed
// payment, else its price.
QString activeJobPickerLabel(const Job& job, std::optional<double> remaining);

struct ActiveJobPickerDeps {
    // Runs the collection of one job (the quick collection road when unset).
    std::function<QCoro::Task<void>(QPointer<QWidget> screen, Json job, std::function<void()> done)> collect;
};

class ActiveJobPicker : public QWidget {
    Q_OBJECT
public:
    using Deps = ActiveJobPickerDeps;

    explicit ActiveJobPicker(JobRepo jobs = JobRepo::instance(), PaymentRepo repository = PaymentRepo(), Deps deps = {},
                             QWidget* parent = nullptr);

    QCoro::Task<void> load();
    QCoro::Task<void> collect(Job job);

    // None while the first load runs.
    const std::optional<std::vector<Job>>& jobs() const { return jobs_; }
    const QHash<QString, double>& remaining() const { return remaining_; }
    bool busy() const { return busy_; }
    int loads() const { return loads_; }
    // The rows drawn now, in order.
    QList<QWidget*> rows() const { return rows_; }

signals:
    void redrawn();

private:
    void redraw();

    JobRepo jobsRepo_;
    PaymentRepo repository_;
    Deps deps_;
    std::optional<std::vector<Job>> jobs_;
    QHash<QString, double> remaining_;
    bool busy_ = false;
    // The tapped job's whole read before its collection starts.
    bool reading_ = false;
    int loads_ = 0;
    QVBoxLayout* column_ = nullptr;
    QWidget* body_ = nullptr;
    QList<QWidget*> rows_;
};

}  // namespace qw
