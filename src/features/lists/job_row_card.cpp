/*
 * Turns jobs into list widgets in three sizes. For the largest, jobRowCardFacts() first settles
 * the texts, colours and flags without touching a widget, and the constructor only lays them out.
 * The two cards pass their tap callbacks on to a SurfaceCard, while the compact tile paints its
 * own background and handles the mouse itself. Contents are fixed at construction, so a changed
 * job needs a new widget.
 */
#include "features/lists/job_row_card.h"

#include "core/money.h"
#include "core/translations.h"
#include "features/records/job_row.h"
#include "features/records/job_status.h"
#include "ui/app_text_styles.h"
#include "ui/date_helpers.h"
#include "ui/display/app_text.h"
#include "ui/display/brand_gradient.h"
#include "ui/display/display_kit.h"
#include "ui/display/surface_card.h"
#include "ui/display/tile_pieces.h"
#include "ui/marquee_text.h"
#include "ui/style/list_metrics.h"
#include "ui/style/metrics.h"
#include "ui/style/palette.h"

#include "core/timestamps.h"
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace qw {

namespace {

// Closed jobs are never overdue, however old their scheduled day. The case of the status does not
// matter.
bool isClosedStatus(const QString& status) {
    const QString s = status.toUpper();
    return s == QLatin1String("DONE") || s == QLatin1String("CANCEL");
}

// Converts to local time before dropping the time of day. The order matters: 23:30 UTC is 01:30 on
// the next day at UTC+2, and that next day is the one to compare with `today`.
std::optional<QDate> localDay(const std::optional<Instant>& value) {
    if (!value) return std::nullopt;
    return value->toLocal().date();
}

}  // namespace

JobRowCardFacts jobRowCardFacts(const Job& job, const QDate& today) {
    JobRowCardFacts f;
    const std::optional<QDate> scheduled = localDay(job.scheduledDate);
    // Strictly earlier: an open job scheduled for yesterday is overdue, one scheduled for `today`
    // is not. Overdue and scheduledToday therefore can't both be true, and a job without a
    // scheduled date is neither.
    f.overdue = !isClosedStatus(job.status) && scheduled && *scheduled < today;
    // Does not look at the status, so a closed job scheduled for `today` sets this too.
    f.scheduledToday = scheduled && *scheduled == today;

    const bool doneWithDate = job.status.toUpper() == QLatin1String("DONE") && job.completedDate;
    // A DONE job scheduled on Monday and completed on Wednesday shows Wednesday. Without a
    // completion date it falls back to the scheduled one, as does a job in any other status.
    const std::optional<Instant> shown = doneWithDate ? job.completedDate : job.scheduledDate;
    // Tested first, so the "today" text takes precedence over both dates.
    if (f.scheduledToday)
        f.dateText = translate(QStringLiteral("jobs.today"));
    else if (shown)
        f.dateText = formatShortDate(shown->toLocal());
    else
        f.dateText = translate(QStringLiteral("common.no_date"));

    // One badge has to stand for several conditions: a refund goes before overdue, and overdue
    // before the plain status. A refunded job that is also overdue shows the refund here but keeps
    // the danger accent and emphasis set below.
    if (job.refundedAt) {
        // A partial refund lowers the price and keeps the rest.
        f.badgeText = translate(job.price > 0 ? QStringLiteral("jobs.refunded_partially")
                                              : QStringLiteral("jobs.refunded_badge"));
        f.badgeColor = Palette::warning();
        f.badgeIcon = QStringLiteral("assignment_return");
    } else if (f.overdue) {
        f.badgeText = translate(QStringLiteral("jobs.overdue"));
        f.badgeColor = Palette::danger();
        f.badgeIcon = QStringLiteral("warning");
    } else {
        // badgeIcon stays empty in this branch; only the refund and overdue badges carry an icon.
        f.badgeText = jobStatusLabel(job.status);
        f.badgeColor = jobStatusColor(job.status);
    }

    f.clientText = job.clientName.isEmpty() ? translate(QStringLiteral("jobs.no_client")) : job.clientName;
    // The vehicle takes precedence, and the property is looked at only when the vehicle label
    // doesn't count. When neither does, placeText stays empty and the card leaves out the icon and
    // the text together.
    if (jobPlaceLabelCounts(job.vehicleInfo)) {
        f.placeText = job.vehicleInfo.trimmed();
        f.placeIcon = QStringLiteral("directions_car");
    } else if (jobPlaceLabelCounts(job.propertyInfo)) {
        f.placeText = job.propertyInfo.trimmed();
        f.placeIcon = QStringLiteral("apartment");
    }
    // Follows overdue and the status but not the refund, so the border and the badge can differ in
    // colour.
    f.accent = f.overdue ? Palette::danger() : jobStatusColor(job.status);
    f.emphasis = f.overdue;
    return f;
}

// ---------------------------------------------------------------- JobRowCard

JobRowCard::JobRowCard(Job job, std::function<void()> onTap, std::function<void()> onLongPress,
                       std::optional<QDate> today, QWidget* parent)
    : QWidget(parent), job_(std::move(job)) {
    setObjectName(QStringLiteral("jobRowCard"));
    // Reads job_, because the `job` parameter was moved from in the initializer list. The day is
    // taken once, here, and the facts are not worked out again.
    facts_ = jobRowCardFacts(job_, today.value_or(Clock::now().date()));
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(ListMetrics::rowCardGap);

    auto* top = new QHBoxLayout();
    top->setSpacing(Spacing::md);
    top->addWidget(new GradientIconTile(jobStatusIcon(job_.status), jobStatusColor(job_.status),
                                        GradientIconTile::regular, content),
                   0, Qt::AlignVCenter);
    auto* middle = new QVBoxLayout();
    middle->setSpacing(ListMetrics::rowCardLineGap);
    auto* titleLine = new QHBoxLayout();
    titleLine->setSpacing(Spacing::sm);
    auto* title = new MarqueeText(labelOrUnknown(job_.title), AppTextStyles::bodyMediumStrong(), content);
    title->setObjectName(QStringLiteral("jobRowTitle"));
    // The stretch gives the title the spare width of the line, while the badge keeps the width it
    // asks for.
    titleLine->addWidget(title, 1, Qt::AlignVCenter);
    auto* badge = new StatusPill(facts_.badgeText, facts_.badgeColor, facts_.badgeIcon, content);
    badge->setObjectName(QStringLiteral("jobRowBadge"));
    titleLine->addWidget(badge, 0, Qt::AlignVCenter);
    middle->addLayout(titleLine);
    middle->addWidget(new IconTextLine(QStringLiteral("person_outline"), facts_.clientText, content));
    // The stretch pushes the price to the right edge, whatever the length of the title and client.
    top->addLayout(middle, 1);
    auto* price = new AppText(formatMoney(job_.price),
                              AppTextStyles::titleMedium().withWeight(QFont::ExtraBold).withColor(Palette::success()),
                              1, content);
    price->setObjectName(QStringLiteral("jobRowPrice"));
    top->addWidget(price, 0, Qt::AlignVCenter);
    column->addLayout(top);

    auto* dateRow = new QWidget;
    auto* dr = new QHBoxLayout(dateRow);
    dr->setContentsMargins(0, 0, 0, 0);
    dr->setSpacing(Spacing::xsPlus);
    const ColorRole& dateColour = facts_.scheduledToday ? Palette::primary : Palette::textSecondary;
    dr->addWidget(new IconView(QStringLiteral("calendar_today"), IconSize::sm, dateColour, dateRow), 0,
                  Qt::AlignVCenter);
    const TextStyle dateStyle = facts_.scheduledToday
                                    ? AppTextStyles::caption().withWeight(QFont::DemiBold).withColor(Palette::primary())
                                    : AppTextStyles::caption().withColor(Palette::textSecondary());
    auto* date = new AppText(facts_.dateText, dateStyle, 1, dateRow);
    date->setObjectName(QStringLiteral("jobRowDate"));
    dr->addWidget(date, 0, Qt::AlignVCenter);
    // Keeps the date at the left. When a place follows with the same stretch factor, the two share
    // the spare width.
    dr->addStretch(1);
    if (!facts_.placeText.isEmpty()) {
        dr->addWidget(new IconView(facts_.placeIcon, IconSize::sm, Palette::textSecondary, dateRow), 0,
                      Qt::AlignVCenter);
        auto* place =
            new MarqueeText(facts_.placeText, AppTextStyles::caption().withColor(Palette::textSecondary()), dateRow);
        place->setObjectName(QStringLiteral("jobRowPlace"));
        dr->addWidget(place, 1, Qt::AlignVCenter);
    }
    column->addWidget(new InfoPanel(
        {dateRow}, QMargins(Spacing::md, ListMetrics::rowPanelPadV, Spacing::md, ListMetrics::rowPanelPadV)));
    // Takes up extra height at the bottom, so the rows stay together at the top when the card is
    // made taller than its content.
    column->addStretch(1);

    SurfaceCard::Options o;
    o.accentColor = facts_.accent;
    // The callbacks go to the SurfaceCard; JobRowCard keeps no copy and has no mouse handling of
    // its own.
    o.onTap = std::move(onTap);
    o.onLongPress = std::move(onLongPress);
    o.padding = ListMetrics::rowCardPadding;
    o.cornerRadius = Radius::panel;
    o.expandChild = true;
    // An overdue job keeps its accent border at rest.
    o.selected = facts_.emphasis;
    auto* card = new SurfaceCard(content, o, this);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(card);
}

// ---------------------------------------------------------------- JobListCard

JobListCard::JobListCard(Job job, std::function<void()> onTap, bool showUnit, QWidget* parent)
    : QWidget(parent), job_(std::move(job)) {
    setObjectName(QStringLiteral("jobListCard"));
    // One colour for the icon tile, the status pill and the card's accent, so the three agree.
    // Unlike the rich card, this one has no overdue or refund state.
    const QColor colour = jobStatusColor(job_.status);
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Spacing::md);
    row->addWidget(new GradientIconTile(jobStatusIcon(job_.status), colour, GradientIconTile::compact, content), 0,
                   Qt::AlignVCenter);
    auto* middle = new QVBoxLayout();
    middle->setSpacing(Spacing::xs);
    middle->addWidget(
        new MarqueeText(labelOrUnknown(job_.title), AppTextStyles::bodyMedium().withWeight(QFont::DemiBold), content));
    auto* dateLine = new QHBoxLayout();
    dateLine->setSpacing(Spacing::xsPlus);
    dateLine->addWidget(new IconView(QStringLiteral("calendar_today"), IconSize::xs, Palette::textSecondary, content),
                        0, Qt::AlignVCenter);
    // The creation date, which is also what the history's "date" sort compares, so the visible
    // dates follow the sorted order.
    dateLine->addWidget(new AppText(formatShortDate(job_.createdAt.toLocal()),
                                    AppTextStyles::caption().withColor(Palette::textSecondary()), 1, content),
                        0, Qt::AlignVCenter);
    // A missing unit and an empty one are treated alike: no badge, and unit_ stays null, which
    // unitBadge() then returns.
    const QString unit = job_.unit.value_or(QString());
    if (showUnit && !unit.isEmpty()) {
        unit_ = new StatusPill(unit, Palette::primary(), QStringLiteral("meeting_room"), content);
        dateLine->addWidget(unit_, 0, Qt::AlignVCenter);
    }
    dateLine->addStretch(1);
    middle->addLayout(dateLine);
    row->addLayout(middle, 1);
    row->addWidget(new StatusPill(jobStatusLabel(job_.status), colour, QString(), content), 0, Qt::AlignVCenter);
    row->addWidget(new IconView(QStringLiteral("chevron_right"), IconSize::lg, Palette::textSecondary, content), 0,
                   Qt::AlignVCenter);

    SurfaceCard::Options o;
    o.accentColor = colour;
    // May be empty: the job history passes no callback for a job without an id.
    o.onTap = std::move(onTap);
    o.padding = Spacing::md;
    o.cornerRadius = Radius::card;
    auto* card = new SurfaceCard(content, o, this);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(card);
}

// ---------------------------------------------------------------- CompactJobTile

CompactJobLines compactJobLines(const QString& title, const QString& clientName) {
    const QString label = jobTitleLabel(title);
    if (label.isEmpty()) return {clientName, {}};
    return {label, clientName};
}

namespace {
// The square of glow colours behind the work icon.
class GlowIconBox : public QWidget {
public:
    explicit GlowIconBox(QWidget* parent) : QWidget(parent) {
        setFixedSize(ControlHeight::small, ControlHeight::small);
        auto* l = new QVBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(new GradientIcon(QStringLiteral("work"), IconSize::md, this), 0, Qt::AlignCenter);
    }

protected:
    // Qt paints a parent before its children, so the glow ends up behind the icon added in the
    // constructor.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintGlowTile(p, QRectF(rect()), Radius::sm);
    }
};
}  // namespace

// A key missing from the row gives an invalid QVariant, which toString() turns into an empty
// string, so a row without a title or client still builds a tile.
CompactJobTile::CompactJobTile(const QVariantMap& row, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent),
      lines_(compactJobLines(row.value(QStringLiteral("title")).toString(),
                             row.value(QStringLiteral("client_name")).toString())),
      onTap_(std::move(onTap)) {
    setObjectName(QStringLiteral("compactJobTile"));
    setCursor(Qt::PointingHandCursor);
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(Spacing::md, Spacing::sm, Spacing::sm, Spacing::sm);
    line->setSpacing(Spacing::md);
    line->addWidget(new GlowIconBox(this), 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(Spacing::xxs);
    texts->addWidget(new AppText(lines_.main, AppTextStyles::bodyMediumStrong(), 2, this));
    // Left out when empty, so that no blank label or extra spacing pushes the main line off
    // centre.
    if (!lines_.second.isEmpty()) texts->addWidget(new AppText(lines_.second, AppTextStyles::hint(), 2, this));
    line->addLayout(texts, 1);
    line->addWidget(new IconView(QStringLiteral("chevron_right"), IconSize::lg, Palette::textSecondary, this), 0,
                    Qt::AlignVCenter);
}

// Draws the tile's rounded background beneath its child widgets.
void CompactJobTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The painter's default pen would draw a thin outline around the shape.
    p.setPen(Qt::NoPen);
    p.setBrush(Palette::frostFill());
    p.drawRoundedRect(QRectF(rect()), Radius::card, Radius::card);
}

// A tap counts on release, and only with the left button inside the tile. Qt sends the release to
// the widget that was pressed even when the pointer has left it, so dragging off before letting go
// cancels the tap. onTap_ is tested because calling an empty std::function throws.
void CompactJobTile::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) onTap_();
    QWidget::mouseReleaseEvent(event);
}

}  // namespace qw
