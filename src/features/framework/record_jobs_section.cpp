/*
 * Builds one job row from left to right: the status icon, a column with the title above the date
 * and status, and a chevron.
 */
#include "features/framework/record_jobs_section.h"

#include "core/translations.h"
#include "features/jobs/job_row.h"
#include "features/jobs/job_status.h"
#include "ui/app_text_styles.h"
#include "ui/date_helpers.h"
#include "ui/display/app_text.h"
#include "ui/display/display_kit.h"
#include "ui/display/hover_tap_row.h"
#include "ui/style/metrics.h"
#include "ui/style/palette.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace qw {

// No parent is given to the row, so the caller must place it in a layout or give it a parent; the
// children then go with it.
QWidget* jobRowWidget(const Job& job, std::function<void()> onTap) {
    auto* row = new HoverTapRow(std::move(onTap));
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(Spacing::md, Spacing::md, Spacing::md, Spacing::md);
    h->setSpacing(Spacing::md);
    const QColor statusColor = jobStatusColor(job.status);
    // The icon takes a colour role, so one is made here with the status colour in both places.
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
    // The stretch of 1 gives the texts the spare width and keeps the chevron at the far edge.
    h->addWidget(texts, 1);
    h->addWidget(new IconView(QStringLiteral("chevron_right"), IconSize::lg, Palette::textMuted, row));
    return row;
}

}  // namespace qw
