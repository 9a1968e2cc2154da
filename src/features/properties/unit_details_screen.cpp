/*
 * Shows one unit of a property by filtering the property's jobs down to that unit and drawing a
 * header, two totals, links and a job list from them. The screen keeps no data of its own: its
 * state object receives the live streams and signals each change, and every signal throws the
 * content away and builds it anew. Changes of theme or language take the same path. Until the
 * property and the jobs have both reported, a spinner page is shown instead.
 */
#include "features/properties/unit_details_screen.h"

#include "core/translations.h"
#include "features/framework/deleted_record_guard.h"
#include "features/lists/job_row_card.h"
#include "features/properties/unit_details_state.h"
#include "settings/settings_service.h"
#include "ui/app_text_styles.h"
#include "ui/box_layouts.h"
#include "ui/display/app_text.h"
#include "ui/display/detail_cards.h"
#include "ui/display/display_kit.h"
#include "ui/display/hover_tap_row.h"
#include "ui/display/tile_pieces.h"
#include "ui/sheets/page_bodies.h"
#include "ui/sheets/sheet_frame.h"
#include "ui/style/display_metrics.h"
#include "ui/style/metrics.h"
#include "ui/style/palette.h"
#include "ui/style/property_style.h"
#include "ui/theme_rebuilder.h"
#include "ui/theme_service.h"

#include <QHBoxLayout>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <algorithm>

namespace qw {

namespace PM = PropertyMetrics;
namespace PP = PropertyPalette;

namespace {

QString tx(const char* key) { return translate(QString::fromLatin1(key)); }

// An icon, a caption above its value and, when there is somewhere to go, a chevron. An empty onTap
// gives a plain row that only informs.
QWidget* linkRow(const QString& icon, const ColorRole& colour, const QString& caption, const QString& value,
                 std::function<void()> onTap) {
    // Must be read before the next line, because a moved-from std::function can no longer be
    // relied on to tell whether it held a target.
    const bool tappable = bool(onTap);
    auto* row = new HoverTapRow(std::move(onTap));
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(Spacing::lg, Spacing::md, Spacing::lg, Spacing::md);
    h->setSpacing(Spacing::md);
    h->addWidget(new IconView(icon, IconSize::lg, colour, row));
    auto* texts = new QWidget(row);
    auto* v = bareColumn(texts, Spacing::xxs);
    v->addWidget(new AppText(caption, AppTextStyles::caption(), 1, texts));
    v->addWidget(new AppText(value, AppTextStyles::bodyMediumStrong(), 1, texts));
    h->addWidget(texts, 1);
    if (tappable) h->addWidget(new IconView(QStringLiteral("chevron_right"), IconSize::lg, Palette::textMuted, row));
    return row;
}

}  // namespace

// A job without a unit counts as having an empty name, and a null QString equals an empty one, so
// an empty unit collects jobs with no unit as well as jobs with a blank one. Upper and lower case
// and spaces must match exactly.
std::vector<Job> unitJobsOf(const std::vector<Job>& jobs, const QString& unit) {
    std::vector<Job> out;
    for (const Job& j : jobs)
        if (j.unit.value_or(QString()) == unit) out.push_back(j);
    // Stable, so jobs created at the same microsecond keep the order they arrived in and do not
    // swap places between rebuilds. Times 100, 300 and 200 come out as 300, 200, 100.
    std::stable_sort(out.begin(), out.end(), [](const Job& a, const Job& b) {
        return a.createdAt.microsSinceEpoch() > b.createdAt.microsSinceEpoch();
    });
    return out;
}

// Adds up job prices, not payments received. The status is compared without regard to case: prices
// 100 and 25 plus a job of 50 with status "cancel" give 125.
double unitRevenue(const std::vector<Job>& jobs) {
    double sum = 0;
    for (const Job& j : jobs)
        if (j.status.toUpper() != QLatin1String("CANCEL")) sum += j.price;
    return sum;
}

UnitDetailsScreen::UnitDetailsScreen(QString propertyId, QString unit, UnitDetailsDeps deps, QWidget* parent)
    : AppScaffold(tx("properties.unit_details"), new QWidget, parent),
      propertyId_(std::move(propertyId)),
      unit_(std::move(unit)),
      deps_(std::move(deps)) {
    setObjectName(QStringLiteral("unitDetailsScreen"));
    // The spinner page is added first, so it is the current page of the stack until rebuild()
    // chooses another.
    stack_ = new QStackedLayout(body());
    spinnerPage_ = new QWidget(body());
    auto* sl = new QVBoxLayout(spinnerPage_);
    sl->addWidget(new SpinnerView(IconSize::hero, DisplayMetrics::spinnerStroke, spinnerPage_), 0, Qt::AlignCenter);
    stack_->addWidget(spinnerPage_);
    auto* column = new QWidget;
    contentLayout_ = bareColumn(column);
    CenteredScrollBodyOptions so;
    so.padding = QMargins(PM::pagePadding, PM::pagePadding, PM::pagePadding, PM::pagePadding);
    so.maxWidth = PM::maxWidth;
    contentPage_ = new CenteredScrollBody({column}, so, body());
    stack_->addWidget(contentPage_);
    // Uses the members, since the constructor's parameters were moved into them above. It also has
    // to come before the hooks below, whose rebuild() reads state_.
    state_ = new UnitDetailsState(this, propertyId_, unit_, detailPageRoute(this, deps_.router, deps_.leave));
    connect(state_, &UnitDetailsState::changed, this, [this] { rebuild(); });
    followThemeAndLanguage(this, [this] { rebuild(); });
    // Started only after the connection is made, so even a result delivered at once reaches
    // rebuild().
    state_->start(deps_.repo.watchProperty(propertyId_), deps_.repo.watchJobs(propertyId_));
    // Draws the first view without waiting for a signal; while nothing has arrived this selects
    // the spinner.
    rebuild();
}

UnitDetailsScreen::~UnitDetailsScreen() = default;

void UnitDetailsScreen::go(const QString& location) const {
    // Without a navigation callback the link rows still react to a tap, but nothing opens.
    if (deps_.go) deps_.go(location);
}

// Replaces the whole content from the current state. Widgets taken from jobRows(), linksCard() or
// the total texts belong to one build and must not be kept across a change.
void UnitDetailsScreen::rebuild() {
    if (state_->loading()) {
        stack_->setCurrentWidget(spinnerPage_);
        return;
    }
    // The old content is hidden at once but deleted later, from the event loop, so a rebuild set
    // off from inside one of its widgets does not destroy that widget while it is still running.
    if (content_) {
        contentLayout_->removeWidget(content_);
        content_->hide();
        content_->deleteLater();
    }
    // These point into the content just discarded. The links card is not rebuilt when there is no
    // property, so its pointer would otherwise dangle.
    rows_.clear();
    links_ = nullptr;
    const std::optional<Property>& property = state_->property();
    const std::vector<Job> jobs = unitJobsOf(state_->jobs(), unit_);
    auto* group = new QWidget;
    auto* v = bareColumn(group, PM::cardGap);

    auto* header = new CardFrame(Palette::surface, Palette::border, Radius::panel, group);
    header->setObjectName(QStringLiteral("unitHeaderCard"));
    auto* hh = new QHBoxLayout(header);
    hh->setContentsMargins(Spacing::xl, Spacing::xl, Spacing::xl, Spacing::xl);
    hh->setSpacing(Spacing::lg);
    hh->addWidget(new GradientIconTile(QStringLiteral("meeting_room"), PP::unitsAccent(),
                                       {PM::typeIconLarge, PM::typeTileLarge, Radius::panel}, header));
    auto* titles = new QWidget(header);
    auto* tv = bareColumn(titles, Spacing::xs);
    tv->addWidget(new AppText(unit_.isEmpty() ? tx("jobs.unit") : unit_, AppTextStyles::headlineSmall(), 1, titles));
    // The property's name, or its address when the name is empty. With no property or both empty,
    // the line is left out.
    const QString label = property ? (property->name.isEmpty() ? property->address : property->name) : QString();
    if (!label.isEmpty()) {
        auto* line = new QHBoxLayout();
        line->setSpacing(Spacing::xs);
        line->addWidget(new IconView(QStringLiteral("apartment"), IconSize::sm, Palette::textSecondary, titles));
        line->addWidget(new AppText(label, AppTextStyles::bodyMediumSecondary(), 1, titles), 1);
        tv->addLayout(line);
    }
    hh->addWidget(titles, 1);
    v->addWidget(header);

    auto* totals = new QWidget(group);
    auto* th = new QHBoxLayout(totals);
    th->setContentsMargins(0, 0, 0, 0);
    th->setSpacing(Spacing::md);
    // Counts every job of the unit, cancelled ones included, while the revenue beside it leaves
    // those out: three jobs of 100, 25 and a cancelled 50 show 3 and 125.
    auto* jobsCard = new SummaryStatCard(QStringLiteral("work"), tx("common_actions.total_jobs"),
                                         QString::number(jobs.size()), PP::unitsAccent, totals);
    auto* revenueCard = new SummaryStatCard(
        QStringLiteral("payments"), tx("common_actions.total_revenue"),
        SettingsService::instance().invoiceSettings().formatMoney(unitRevenue(jobs)), PP::owner, totals);
    totalJobs_ = jobsCard->valueText();
    totalRevenue_ = revenueCard->valueText();
    th->addWidget(jobsCard, 1);
    th->addWidget(revenueCard, 1);
    v->addWidget(totals);

    if (property) {
        // Copied so that the tap callback carries its own id.
        const QString id = propertyId_;
        QList<QWidget*> rows{linkRow(QStringLiteral("apartment"), PP::unitsAccent, tx("common.property"),
                                     property->name.isEmpty() ? property->address : property->name,
                                     [this, id] { go(QStringLiteral("/properties/") + id); })};
        const QString client = property->clientName.value_or(QString());
        if (!client.isEmpty()) {
            const QString clientId = property->clientId.value_or(QString());
            rows << new HairlineDivider;
            // An owner known only by name, without a client id, is still listed, but gets an empty
            // callback and therefore no chevron.
            rows << linkRow(
                QStringLiteral("person"), PP::owner, tx("common.owner"), client,
                clientId.isEmpty() ? std::function<void()>()
                                   : [this, clientId] { go(QStringLiteral("/clients/") + clientId); });
        }
        links_ = new DetailSectionCard(tx("common.property"), QStringLiteral("link"), rows, group);
        links_->setObjectName(QStringLiteral("unitLinksCard"));
        v->addWidget(links_);
    }

    // Two lists on purpose: jobRows is what the card displays, placeholder included, while rows_
    // holds only real jobs, so jobRows() is empty for a unit without any.
    QList<QWidget*> jobRows;
    for (const Job& job : jobs) {
        const QString jobId = job.id;
        // Every job here is of this unit: the unit badge would only repeat the page's title.
        QWidget* row = new JobListCard(
            job, jobId.isEmpty() ? std::function<void()>() : [this, jobId] { go(QStringLiteral("/jobs/") + jobId); },
            false);
        row->setObjectName(QStringLiteral("unitJobRow"));
        rows_ << row;
        jobRows << row;
    }
    if (jobs.empty()) {
        auto* none = new QWidget;
        auto* nl = new QHBoxLayout(none);
        nl->setContentsMargins(Spacing::lg, Spacing::lg, Spacing::lg, Spacing::lg);
        auto* text = new AppText(tx("jobs.no_history"), AppTextStyles::bodyMediumSecondary(), 0, none);
        text->setAlignment(Qt::AlignCenter);
        nl->addWidget(text);
        jobRows << none;
    }
    v->addWidget(new DetailSectionCard(tx("common.job_history"), QStringLiteral("history"), jobRows, group));
    v->addStretch(1);
    content_ = group;
    contentLayout_->addWidget(group);
    // Switched last, when the new content is complete, so the spinner gives way to a finished
    // page.
    stack_->setCurrentWidget(contentPage_);
}

}  // namespace qw
