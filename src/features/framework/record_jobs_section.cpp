#include "features/framework/record_jobs_section.h"

#include "core/errors.h"
#include "core/log.h"
#include "core/translations.h"
#include "features/jobs/job_row.h"
#include "features/jobs/job_status.h"
#include "ui/app_text_styles.h"
#include "ui/date_helpers.h"
#include "ui/display/app_text.h"
#include "ui/display/detail_cards.h"
#include "ui/display/display_kit.h"
#include "ui/display/hover_tap_row.h"
#include "ui/style/display_metrics.h"
#include "ui/style/metrics.h"
#include "ui/style/palette.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <algorithm>

namespace qw {

QWidget* jobRowWidget(const Job& job, std::function<void()> onTap) {
    auto* row = new HoverTapRow(std::move(onTap));
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(Spacing::md, Spacing::md, Spacing::md, Spacing::md);
    h->setSpacing(Spacing::md);
    const QColor statusColor = jobStatusColor(job.status);
    h->addWidget(new IconView(jobStatusIcon(job.status), IconSize::lg,
                              ColorRole{"recordJobStatus", statusColor, statusColor}, row));
    auto* texts = new QWidget(row);
    auto* tv = new QVBoxLayout(texts);
    tv->setContentsMargins(0, 0, 0, 0);
    tv->setSpacing(Spacing::xxs);
    tv->addWidget(new AppText(jobTitleLabel(job.title), AppTextStyles::bodyMediumStrong(), 1, texts));
    const QString when = job.scheduledDate ? formatShortDate(*job.scheduledDate) : QStringLiteral("-");
    tv->addWidget(
        new AppText(when + QStringLiteral(" · ") + jobStatusLabel(job.status), AppTextStyles::caption(), 1, texts));
    h->addWidget(texts, 1);
    h->addWidget(new IconView(QStringLiteral("chevron_right"), IconSize::lg, Palette::textMuted, row));
    return row;
}

RecordJobsSection::RecordJobsSection(ListStream<Job> jobs, Options options, std::function<void(const QString&)> open,
                                     QWidget* parent)
    : QWidget(parent), options_(std::move(options)), open_(std::move(open)), stream_(std::move(jobs)) {
    setObjectName(options_.namePrefix + QStringLiteral("JobsSection"));
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    rebuild();
    QPointer<RecordJobsSection> self(this);
    stream_.listen(
        [self](const std::vector<Job>& jobs) {
            if (!self) return;
            self->jobs_ = jobs;
            // Newest scheduled first; unscheduled jobs last.
            std::stable_sort(self->jobs_.begin(), self->jobs_.end(), [](const Job& a, const Job& b) {
                const qint64 x = a.scheduledDate ? a.scheduledDate->microsSinceEpoch() : INT64_MIN;
                const qint64 y = b.scheduledDate ? b.scheduledDate->microsSinceEpoch() : INT64_MIN;
                return x > y;
            });
            self->loading_ = false;
            self->rebuild();
        },
        [self, tag = options_.logTag](std::exception_ptr e) {
            debugLog(tag + errorText(e));
            if (!self) return;
            self->loading_ = false;
            self->rebuild();
        });
}

RecordJobsSection::~RecordJobsSection() { stream_.cancel(); }

void RecordJobsSection::rebuild() {
    if (content_) {
        layout_->removeWidget(content_);
        content_->hide();
        content_->deleteLater();
    }
    rows_.clear();
    QList<QWidget*> children;
    if (loading_) {
        auto* holder = new QWidget;
        auto* hl = new QHBoxLayout(holder);
        hl->addWidget(new SpinnerView(DisplayMetrics::loadingMoreSide, DisplayMetrics::spinnerStroke, holder), 0,
                      Qt::AlignCenter);
        children << holder;
    } else if (jobs_.empty()) {
        // The text draws over its whole box, so the room around it comes from a holder.
        auto* none = new QWidget;
        none->setObjectName(options_.namePrefix + QStringLiteral("NoJobs"));
        auto* nl = new QHBoxLayout(none);
        nl->setContentsMargins(Spacing::lg, Spacing::md, Spacing::lg, Spacing::md);
        nl->addWidget(new AppText(translate(options_.emptyKey), AppTextStyles::bodyMediumSecondary(), 0, none));
        children << none;
    }
    for (const Job& job : jobs_) {
        const QString id = job.id;
        QWidget* row = jobRowWidget(job, [this, id] {
            if (open_) open_(id);
        });
        row->setObjectName(options_.namePrefix + QStringLiteral("JobRow"));
        rows_ << row;
        children << row;
    }
    auto* card = new DetailSectionCard(translate(options_.titleKey) + QStringLiteral(" (") +
                                           QString::number(jobs_.size()) + QLatin1Char(')'),
                                       QStringLiteral("work"), children, this);
    content_ = card;
    layout_->addWidget(card);
}

}  // namespace qw
