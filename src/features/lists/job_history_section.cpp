/*
 * Shows a sortable card of jobs that follows a live stream. A delivery, a stream error or a header
 * tap changes a few fields and then calls rebuild(), which discards the current card and builds a
 * new one from jobs_, column_ and ascending_. jobs_ keeps the order in which the stream delivered
 * it; sorting works on a copy. The free comparison functions hold the ordering rules, so they work
 * without a widget.
 */
#include "features/lists/job_history_section.h"

#include "core/errors.h"
#include "core/log.h"
#include "core/translations.h"
#include "features/lists/job_row_card.h"
#include "ui/app_text_styles.h"
#include "ui/display/app_text.h"
#include "ui/display/detail_cards.h"
#include "ui/display/display_kit.h"
#include "ui/display/tile_pieces.h"
#include "ui/inputs/wrap_layout.h"
#include "ui/style/metrics.h"
#include "ui/style/palette.h"

#include <QHBoxLayout>
#include <QPalette>
#include <QVBoxLayout>
#include <algorithm>

namespace qw {

// The first matching name wins: "done" becomes "DONE" and gives 2. An empty or unlisted status
// gives 99, so it follows CANCEL when ascending and comes first when descending.
int jobStatusSortRank(const QString& status) {
    const QString s = status.toUpper();
    for (const auto& [name, rank] : JOB_STATUS_SORT_RANK)
        if (s == QLatin1String(name)) return rank;
    return 99;
}

// Both directions use a strict comparison, with the operands swapped for descending. Negating the
// ascending result would call equal jobs "before" each other, which breaks the ordering
// std::stable_sort requires.
bool compareVehicleHistoryJobs(const Job& a, const Job& b, const QString& column, bool ascending) {
    if (column == QLatin1String("date")) {
        const qint64 x = a.createdAt.microsSinceEpoch();
        const qint64 y = b.createdAt.microsSinceEpoch();
        return ascending ? x < y : y < x;
    }
    if (column == QLatin1String("status")) {
        const int x = jobStatusSortRank(a.status);
        const int y = jobStatusSortRank(b.status);
        return ascending ? x < y : y < x;
    }
    // False for every pair makes all jobs equal, so the stable sort leaves them in their incoming
    // order.
    return false;
}

bool comparePropertyHistoryJobs(const Job& a, const Job& b, const QString& column, bool ascending) {
    if (column != QLatin1String("unit")) return compareVehicleHistoryJobs(a, b, column, ascending);
    // A missing unit and an empty one count as the same. "2B" against "" is true and "" against
    // "2B" is false in both directions; two empty units are equal.
    const QString x = a.unit.value_or(QString());
    const QString y = b.unit.value_or(QString());
    // Jobs without a unit stay at the end whichever way the units go.
    if (x.isEmpty() || y.isEmpty()) return !x.isEmpty() && y.isEmpty();
    // Units compare as text, not as numbers: ascending puts "10" before "2".
    return ascending ? x < y : y < x;
}

std::vector<Job> sortedJobHistory(std::vector<Job> jobs, const QString& column, bool ascending, bool withUnit) {
    const auto before = withUnit ? comparePropertyHistoryJobs : compareVehicleHistoryJobs;
    // Ties keep their incoming order in both directions, so a descending list is not simply the
    // ascending one reversed.
    std::stable_sort(jobs.begin(), jobs.end(),
                     [&](const Job& a, const Job& b) { return before(a, b, column, ascending); });
    return jobs;
}

QWidget* jobHistoryCountHeader(int count, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(Spacing::sm);
    h->addWidget(new IconView(QStringLiteral("history"), IconSize::sm, Palette::textSecondary, row));
    auto* text =
        new AppText(QString::number(count) + QLatin1Char(' ') + translate(QStringLiteral("common.job_history")),
                    AppTextStyles::caption(), 1, row);
    text->setObjectName(QStringLiteral("jobHistoryCount"));
    h->addWidget(text, 1);
    return row;
}

JobHistorySection::JobHistorySection(ListStream<Job> jobs, bool withUnit, std::function<void(const QString&)> open,
                                     QWidget* parent)
    : QWidget(parent), withUnit_(withUnit), open_(std::move(open)), stream_(std::move(jobs)) {
    setObjectName(withUnit ? QStringLiteral("propertyJobHistory") : QStringLiteral("vehicleJobHistory"));
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    // Turns null when the section is destroyed, so a late callback returns before it touches a
    // member.
    QPointer<JobHistorySection> self(this);
    // layout_ has to exist before this call, because a delivery leads to rebuild(), which adds to
    // it.
    stream_.listen(
        [self](const std::vector<Job>& jobs) {
            if (!self) return;
            self->jobs_ = jobs;
            self->loading_ = false;
            self->rebuild();
        },
        [self](std::exception_ptr e) {
            // Logged before the check on self, so the error is recorded even when the section is
            // gone.
            debugLog(QStringLiteral("[JobHistory] ") + errorText(e));
            if (!self) return;
            // The last delivered jobs stay.
            self->loading_ = false;
            self->rebuild();
        });
    rebuild();
}

// The body runs before the members are destroyed, so the stream is cancelled while jobs_ and
// layout_ still exist.
JobHistorySection::~JobHistorySection() { stream_.cancel(); }

// From the initial date descending, a tap on "date" gives date ascending; a tap on "status" then
// gives status descending, with CANCEL ahead of PENDING.
void JobHistorySection::tapHeader(const QString& column) {
    if (column == column_) {
        ascending_ = !ascending_;
    } else {
        column_ = column;
        ascending_ = false;
    }
    rebuild();
}

void JobHistorySection::rebuild() {
    if (content_) {
        layout_->removeWidget(content_);
        // deleteLater() waits for the event loop; without hiding it, the old card would stay on
        // screen until then.
        content_->hide();
        // The tapped header sits inside this card and its callback may still be running, so the
        // card can't be deleted on the spot.
        content_->deleteLater();
    }
    // Both lists describe the old card; headers_ would otherwise keep pointers to widgets about to
    // be deleted.
    shown_.clear();
    headers_.clear();
    if (loading_ || jobs_.empty()) {
        setVisible(false);
        return;
    }
    setVisible(true);
    QList<QWidget*> children;

    auto* sortRow = new QWidget;
    auto* sr = new QHBoxLayout(sortRow);
    sr->setContentsMargins(0, 0, 0, 0);
    sr->setSpacing(Spacing::sm);
    auto* caption = new AppText(translate(QStringLiteral("common.sort_by")), AppTextStyles::caption(), 1, sortRow);
    sr->addWidget(caption, 0, Qt::AlignTop);
    // The headers wrap onto further lines when the card is narrow.
    auto* sortChips = new QWidget(sortRow);
    auto* chips = new WrapLayout(Spacing::sm, sortChips);
    sr->addWidget(sortChips, 1);
    // Each pair is the label's translation key, then the column name the comparison functions
    // know.
    QList<QPair<QString, QString>> columns = {{QStringLiteral("common.date"), QStringLiteral("date")},
                                              {QStringLiteral("common.status"), QStringLiteral("status")}};
    if (withUnit_) columns << QPair<QString, QString>{QStringLiteral("jobs.unit"), QStringLiteral("unit")};
    for (const auto& column : columns) {
        const QString label = column.first;
        const QString key = column.second;
        QPointer<JobHistorySection> self(this);
        auto* header = new SortHeaderColumn(translate(label), key == column_, ascending_, [self, key] {
            if (self) self->tapHeader(key);
        });
        header->setObjectName(QStringLiteral("jobHistorySort_") + key);
        headers_ << header;
        chips->addWidget(header);
    }
    // Level with the first line of headers however many lines they take.
    caption->setFixedHeight(headers_.first()->sizeHint().height());
    children << sortRow;
    if (withUnit_) {
        auto* line = new QWidget;
        line->setFixedHeight(Layout::hairline);
        // A plain QWidget does not fill its background by default, so the line's colour would not
        // show without this.
        line->setAutoFillBackground(true);
        QPalette pal = line->palette();
        pal.setColor(QPalette::Window, Palette::border());
        line->setPalette(pal);
        children << line;
    }

    children << jobHistoryCountHeader(int(jobs_.size()));

    auto* rows = new QWidget;
    auto* rl = new QVBoxLayout(rows);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->setSpacing(Spacing::smPlus);
    for (const Job& job : sortedJobHistory(jobs_, column_, ascending_, withUnit_)) {
        const QString id = job.id;
        // Stays empty for a job without an id, which leaves that card without a tap.
        std::function<void()> tap;
        if (!id.isEmpty())
            tap = [this, id] {
                if (open_) open_(id);
            };
        rl->addWidget(new JobListCard(job, std::move(tap), withUnit_, rows));
        // Added for empty ids too, so shown_ matches the cards one to one.
        shown_ << id;
    }
    children << rows;
    // The card lays its rows edge to edge; the sort row, count and job cards keep the card's inner room.
    auto* inner = new QWidget;
    auto* il = new QVBoxLayout(inner);
    il->setContentsMargins(Spacing::md, Spacing::sm, Spacing::md, Spacing::md);
    il->setSpacing(Spacing::sm);
    // The layout gives these so far parentless widgets their parent, in the order they were
    // collected.
    for (QWidget* child : children) il->addWidget(child);
    auto* card = new DetailSectionCard(translate(QStringLiteral("common.job_history")), QStringLiteral("history"),
                                       {inner}, this);
    content_ = card;
    layout_->addWidget(card);
}

}  // namespace qw
