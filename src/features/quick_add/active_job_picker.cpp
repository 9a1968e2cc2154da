/*
 * Lists the jobs for which a payment can be taken and starts the collection when one is tapped.
 * Loading reads jobs, payments and, where needed, invoices into local results, publishes them
 * together and redraws. A tap first fetches the whole job, then runs the collection with the list
 * dimmed and locked; its completion callback loads the list again. The drawing depends only on the
 * stored jobs, the remaining amounts and the busy flag, so it can be repeated at any time.
 */
#include "features/quick_add/active_job_picker.h"

#include "core/async.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/translations.h"
#include "data/queries/invoices_dao.h"
#include "data/queries/job_payments_dao.h"
#include "features/forms/quick_form_controls.h"
#include "features/payment_collection/collect_button.h"
#include "features/payment_collection/payment_collection.h"
#include "features/records/job_row.h"
#include "features/records/payment_records.h"
#include "settings/settings_service.h"
#include "ui/display/app_text.h"
#include "ui/display/display_kit.h"
#include "ui/style/metrics.h"

#include <QGraphicsOpacityEffect>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace qw {

namespace {

const QString kTag = QStringLiteral("[QuickPayment] ");
constexpr double kBusyOpacity = 0.5;  // the list while a collection started here runs
constexpr double kSpinnerStroke = 2;

}  // namespace

// With a remaining amount the label names what is left, otherwise the full price: a job of 200
// with 150 confirmed reads as 50 remaining, an unpaid one shows 200.
QString activeJobPickerLabel(const Job& job, std::optional<double> remaining) {
    const InvoiceSettings& settings = SettingsService::instance().invoiceSettings();
    const QString amount =
        remaining ? translateArgs(QStringLiteral("payments.remaining_is"), {settings.formatMoney(*remaining)})
                  : settings.formatMoney(job.price);
    return jobTitleLabel(job.title) + QStringLiteral(" · ") + amount;
}

ActiveJobPicker::ActiveJobPicker(JobRepo jobs, PaymentRepo repository, Deps deps, QWidget* parent)
    : QWidget(parent), jobsRepo_(std::move(jobs)), repository_(std::move(repository)), deps_(std::move(deps)) {
    setObjectName(QStringLiteral("activeJobPicker"));
    if (!deps_.collect)
        deps_.collect = [jobs = jobsRepo_, repo = repository_](QPointer<QWidget> screen, Json job,
                                                               std::function<void()> done) {
            return PaymentCollection::collectForJob(std::move(screen), std::move(job), jobs, PaymentOrigin::quick, repo,
                                                    0, std::move(done));
        };
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    // No jobs are stored yet, so this draws the spinner that stays until the load below delivers.
    redraw();
    detach(load(), this, kTag);
}

// Gathers everything in locals and touches the stored list only at the end, so a failure halfway
// leaves the previous list intact rather than a partial one.
QCoro::Task<void> ActiveJobPicker::load() {
    QPointer<ActiveJobPicker> self(this);
    std::vector<Job> result;
    QHash<QString, double> remaining;
    try {
        QCoro::Task<std::vector<Job>> listing = jobsRepo_.listJobs();
        const std::vector<Job> all = co_await std::move(listing);
        const int places = repository_.settings().decimalPlaces();
        const std::optional<QString> userId = repository_.currentUserId();
        // The user's payments in one read, grouped by job, rather than one read per listed job.
        QHash<QString, std::vector<JobPaymentsTableData>> paymentsByJob;
        // Without a signed-in user the map stays empty: every job is then summarised as having no
        // payments, and no invoice is read.
        if (userId) {
            QCoro::Task<std::vector<JobPaymentsTableData>> reading =
                repository_.database().dao<JobPaymentsDao>().fetchForUser(*userId);
            std::vector<JobPaymentsTableData> rows = co_await std::move(reading);
            // Payments not tied to a job are dropped here, since they could not be matched to a
            // row.
            for (JobPaymentsTableData& row : rows)
                if (!row.jobId.isEmpty()) paymentsByJob[row.jobId].push_back(std::move(row));
        }
        for (const Job& job : all) {
            const QString status = job.status.toUpper();
            if (status != u"ACTIVE" && status != u"PENDING" && status != u"DONE") continue;
            // A job without a positive price has nothing to collect.
            if (job.price <= 0) continue;
            // A job missing from the map yields an empty list, so it is summarised as unpaid.
            const JobPaymentSummary summary = summarizePaymentRows(places, paymentsByJob.value(job.id), job.price);
            bool invoiceCollectable = false;
            // Only a done job with nothing paid or under way depends on its invoice.
            if (status == u"DONE" && userId && summary.remaining() > 0 && summary.confirmed <= 0 &&
                summary.pending <= 0) {
                // Has its own try so that one unreadable invoice costs only its own job: the flag
                // stays false and the loop goes on, where the outer catch would abandon the entire
                // load.
                try {
                    QCoro::Task<std::optional<InvoicesTableData>> reading =
                        repository_.database().dao<InvoicesDao>().primaryInvoiceForJob(*userId, job.id);
                    const std::optional<InvoicesTableData> invoice = co_await std::move(reading);
                    invoiceCollectable = invoice && isCollectableStatus(invoice->status);
                } catch (...) {
                    debugLog(kTag + QStringLiteral("fatura okunamadı: ") + errorText(std::current_exception()));
                }
            }
            if (!canOfferPayment(invoiceCollectable, status, summary, job.price)) continue;
            result.push_back(job);
            // Only jobs with a confirmed payment get an entry. Leaving the others out is what
            // makes their label show the price.
            if (summary.confirmed > 0) {
                // Pending payments do not lower this figure. A total of 200 with 150 confirmed
                // leaves 50; with 210 confirmed the result would be -10 and is stored as 0.
                const double left = roundTo(summary.total - summary.confirmed, places);
                remaining.insert(job.id, left > 0 ? left : 0);
            }
        }
    } catch (...) {
        // What was shown stays (the progress indicator on the first load).
        debugLog(kTag + QStringLiteral("load failed: ") + errorText(std::current_exception()));
        co_return;
    }
    if (!self) co_return;
    jobs_ = std::move(result);
    remaining_ = std::move(remaining);
    // Counts completed loads only; a failed one returns before this point.
    ++loads_;
    redraw();
}

// Runs in two stages with a flag each: reading_ while the whole job is fetched, busy_ while the
// collection runs. Either one turns away a second tap, so two collections cannot overlap.
QCoro::Task<void> ActiveJobPicker::collect(Job job) {
    if (busy_ || reading_) co_return;
    QPointer<ActiveJobPicker> self(this);
    // The list holds the jobs in their list form; the collection gets the whole job.
    reading_ = true;
    QCoro::Task<Json> reading = jobsRepo_.wholeJobMap(job.toMap());
    Json whole;
    try {
        whole = co_await std::move(reading);
    } catch (...) {
        debugLog(kTag + QStringLiteral("whole job read failed: ") + errorText(std::current_exception()));
        // If the read fails, the collection goes ahead with the list form of the job instead of
        // stopping.
        whole = job.toMap();
    }
    if (!self) co_return;
    reading_ = false;
    busy_ = true;
    redraw();
    // Unlocks the list however the coroutine ends, by return or by exception, and does nothing if
    // the picker has gone.
    auto clear = qScopeGuard([self] {
        if (!self) return;
        self->busy_ = false;
        self->redraw();
    });
    // May be called while the collection is still running. The reloaded list is then drawn dimmed,
    // because busy_ is still set, and the guard above draws it once more unlocked.
    auto done = [self] {
        if (self) detach(self->load(), self, kTag);
    };
    // The road's own copy: it runs on when the picker goes away meanwhile.
    const auto run = deps_.collect;
    QCoro::Task<void> road = run(QPointer<QWidget>(this), std::move(whole), done);
    co_await std::move(road);
}

void ActiveJobPicker::redraw() {
    // Deletion waits for the event loop because a redraw can run inside the tap callback of a row
    // in this very body.
    if (body_) {
        body_->hide();
        body_->deleteLater();
    }
    rows_.clear();
    body_ = new QWidget(this);
    auto* v = new QVBoxLayout(body_);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(Spacing::sm);
    // Not loaded yet and loaded but empty are different cases: the first shows the spinner, the
    // second a message.
    if (!jobs_) {
        v->addSpacing(Spacing::xxl);
        v->addWidget(new SpinnerView(IconSize::lg, kSpinnerStroke, body_), 0, Qt::AlignCenter);
        v->addSpacing(Spacing::xxl);
    } else if (jobs_->empty()) {
        v->addSpacing(Spacing::xxl);
        auto* empty = new AppText(translate(QStringLiteral("payments.no_active_jobs")), AppTextStyles::mutedBodyStyle(),
                                  0, body_);
        empty->setObjectName(QStringLiteral("activeJobPickerEmpty"));
        empty->setAlignment(Qt::AlignCenter);
        v->addWidget(empty);
        v->addSpacing(Spacing::xxl);
    } else {
        QPointer<ActiveJobPicker> self(this);
        for (const Job& job : *jobs_) {
            // Looked up with constFind because a stored 0 and a missing entry mean different
            // things: nothing left to pay against nothing confirmed yet.
            const auto left = remaining_.constFind(job.id);
            const std::optional<double> rest =
                left == remaining_.constEnd() ? std::nullopt : std::optional<double>(*left);
            auto* row = new QuickAddChoiceButton(
                QStringLiteral("work"), activeJobPickerLabel(job, rest),
                [self, job] {
                    // The row may outlive the picker's interest in it, so the picker is checked
                    // again at the moment of the tap.
                    if (self && !self->busy_) detach(self->collect(job), self, kTag);
                },
                body_);
            row->setInactive(busy_);
            v->addWidget(row);
            rows_ << row;
        }
        if (busy_) {
            // Attached to this body alone, so the next redraw starts at full opacity without
            // having to undo it.
            auto* dim = new QGraphicsOpacityEffect(body_);
            dim->setOpacity(kBusyOpacity);
            body_->setGraphicsEffect(dim);
        }
    }
    column_->addWidget(body_);
    // Sent after the new body is in the layout, so listeners can measure or search the finished
    // rows.
    emit redrawn();
}

}  // namespace qw
