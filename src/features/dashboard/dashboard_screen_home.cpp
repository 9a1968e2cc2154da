/*
 * Builds the dashboard's quick-statistics card and home grid card and applies the user's changes
 * to both. A change to the statistics updates quickStats_ or quickStatColors_, is written to the
 * preferences at once, and then reaches the grid on screen as a fresh set of options. A change to
 * the home grid is just marked as pending while editing; it is written when edit mode ends, and
 * the screen is rebuilt for each change. Both cards share the loaded figures in data_ and the
 * editing_ flag.
 */
#include "features/dashboard/dashboard_screen.h"

#include "backend/supabase_call.h"
#include "core/translations.h"
#include "features/dashboard/dashboard_cards.h"
#include "features/dashboard/dashboard_dock.h"
#include "features/dashboard/dashboard_repo.h"
#include "features/dashboard/dashboard_rows.h"
#include "features/dashboard/dashboard_view.h"
#include "features/dashboard/quick_stats.h"
#include "ui/display/dashboard_pieces.h"
#include "ui/motion.h"
#include "ui/style/dashboard_metrics.h"
#include "ui/style/dashboard_palette.h"

#include <QGridLayout>
#include <QSettings>

namespace qw {

namespace {

QString tx(const QString& key) { return translate(key); }

}  // namespace

// ---- quick statistics and the home grid ----

QuickStatsGridOptions DashboardScreen::quickStatsOptions() {
    // The shown tiles keep the user's order, while the rest are offered in table order. An id the
    // table does not know is skipped. With four of the fifteen statistics chosen, eleven are left
    // to offer.
    QuickStatsGridOptions o;
    for (const QString& id : quickStats_)
        if (const QuickStat* stat = quickStatById(id)) o.shown << stat->definition;
    for (const QuickStat& stat : quickStatTable())
        if (!quickStats_.contains(stat.definition.id)) o.available << stat.definition;
    o.editing = editing_;
    o.jiggle = jiggle_;
    o.reducedMotion = Motion::reduced();
    // The builder runs later, inside the grid's own rebuild, so it reads the figures, the colours
    // and the hidden flag as they are at that moment, not as they were when the options were made.
    o.tileBuilder = [this](const KpiDefinition& k, std::function<void()> onTap) {
        return buildQuickStatTile(k, std::move(onTap));
    };
    // The grid changes nothing by itself: removing, adding, recolouring and reordering come back
    // to the screen through this pointer.
    o.operations = this;
    return o;
}

QWidget* DashboardScreen::buildQuickStatTile(const KpiDefinition& stat, std::function<void()> onTap) {
    const QuickStat* known = quickStatById(stat.id);
    const bool hidden = amountsHidden_;
    const bool money = known && known->money;
    // While amounts are hidden the tile is handed 0, not the real figure with a mask over it. Zero
    // also stands in until data is loaded.
    const double value = known && data_ && !hidden ? known->value(*data_) : 0;
    // Outside edit mode a tile opens what it counts.
    if (!onTap && known) onTap = [this, location = known->location] { go(location); };
    // The colour is the user's pick, then the statistic's own, then an empty name, which
    // quickStatColor resolves like the first colour.
    auto* tile = new QuickStatTile(
        stat.icon, tx(stat.titleKey),
        quickStatColor(quickStatColors_.value(stat.id, known ? known->colorName : QString())), value,
        [money, hidden](double x) { return money ? formatMaskedMoney(x, hidden) : formatMaskedCount(x, hidden); },
        std::move(onTap));
    tile->setObjectName(QStringLiteral("quickStat_") + stat.id);
    // The next build finds this figure by its name to learn where to start counting, so the name
    // has to stay the same from build to build.
    const QString figure = QStringLiteral("figure.stat_") + stat.id;
    tile->valueText()->setObjectName(figure);
    // The grid builds a tile again on every change of the card: it counts on from the old one.
    if (quickGrid_)
        if (const auto* previous = quickGrid_->findChild<CountUpText*>(figure))
            tile->valueText()->startFrom(previous->shownValue());
    return tile;
}

QWidget* DashboardScreen::buildQuickStats() {
    auto* grid = new QuickStatsGrid(quickStatsOptions());
    // The grid's constructor already builds tiles, and those look for their old figures through
    // quickGrid_. Setting the member afterwards lets them still search the previous grid, if there
    // is one.
    quickGrid_ = grid;
    auto* card =
        new DashboardSectionCard(tx(QStringLiteral("dashboard.quick_stats")), QStringLiteral("insights"), grid);
    card->setObjectName(QStringLiteral("dashboardQuickStats"));
    return card;
}

void DashboardScreen::showQuickStats() {
    if (quickGrid_) quickGrid_->setOptions(quickStatsOptions());
}

void DashboardScreen::saveQuickStats() {
    if (!writePreference(preferences(), userPreferenceKey(QStringLiteral("quick_stats_v1"), userId()), quickStats_))
        debugLog(QStringLiteral("[Dashboard] quick statistics not saved"));
}

void DashboardScreen::saveQuickStatColors() {
    QVariantMap colors;
    // The settings store holds variants, so the names are copied into a variant map from id to
    // colour name, the shape readQuickStatColors expects.
    for (auto it = quickStatColors_.cbegin(); it != quickStatColors_.cend(); ++it) colors.insert(it.key(), it.value());
    if (!writePreference(preferences(), userPreferenceKey(QStringLiteral("quick_stats_colors_v1"), userId()), colors))
        debugLog(QStringLiteral("[Dashboard] quick statistic colours not saved"));
}

// Takes a whole new order, such as the one a drop produces. Unknown ids, repeats and anything past
// kMaxQuickStats are dropped before the list is stored.
void DashboardScreen::setQuickStats(const QStringList& ids) {
    QStringList next;
    for (const QString& id : ids)
        if (quickStatById(id) && !next.contains(id) && next.size() < kMaxQuickStats) next << id;
    quickStats_ = next;
    saveQuickStats();
    showQuickStats();
}

void DashboardScreen::removeQuickStat(const QString& id) {
    // Removing an id that is not shown ends here, without a write. Otherwise its colour is
    // forgotten too, so the statistic comes back in its default colour if added again.
    if (!quickStats_.removeAll(id)) return;
    quickStatColors_.remove(id);
    saveQuickStats();
    saveQuickStatColors();
    showQuickStats();
}

void DashboardScreen::addQuickStat(const QString& id) {
    if (!quickStatById(id) || quickStats_.contains(id) || quickStats_.size() >= kMaxQuickStats) return;
    quickStats_ << id;
    saveQuickStats();
    showQuickStats();
}

void DashboardScreen::cycleQuickStatColor(const QString& id) {
    const QuickStat* stat = quickStatById(id);
    if (!stat) return;
    // The cycle starts from the colour now on screen: "ciro" with no saved pick is "green" and
    // becomes "cyan".
    quickStatColors_.insert(id, nextQuickStatColor(quickStatColors_.value(id, stat->colorName)));
    saveQuickStatColors();
    showQuickStats();
}

void DashboardScreen::setEditing(bool on) {
    if (editing_ == on || closed_) return;
    editing_ = on;
    if (on && !Motion::reduced())
        jiggle_->start();
    else
        jiggle_->stop();
    // Leaving edit mode is the point where the pins changed during it are written.
    if (!on) saveGrid();
    rebuild();
}

void DashboardScreen::toggleHomeGridEntry(const QString& key) {
    if (!editing_) return;
    // removeAll doubles as the test: zero removed means the key was not pinned, so it is appended,
    // provided it names a menu entry.
    if (!homeGrid_.removeAll(key)) {
        if (!dockMenuItem(key)) return;
        homeGrid_ << key;
    }
    homeGridPending_ = true;
    rebuild();
}

void DashboardScreen::saveGrid() {
    // Leaving edit mode without having toggled a pin writes nothing.
    if (!homeGridPending_) return;
    homeGridPending_ = false;
    if (!writePreference(preferences(), userPreferenceKey(QStringLiteral("home_grid_v1"), userId()), homeGrid_))
        debugLog(QStringLiteral("[AnaIzgara] yazılamadı: ") +
                 (preferences() ? QStringLiteral("status %1").arg(int(preferences()->status()))
                                : QStringLiteral("no preference store")));
}

// Returns null when there is no tile to show, so the caller has to check. Saved keys without a
// menu entry are skipped here but stay in homeGrid_.
QWidget* DashboardScreen::buildHomeGrid() {
    QList<MenuItem> pinned;
    for (const QString& key : homeGrid_)
        if (const auto item = dockMenuItem(key)) pinned << *item;
    // While editing, the entries not pinned yet follow, faded, to be pinned with a tap.
    QList<MenuItem> others;
    if (editing_)
        for (const MenuItem& item : menuTable()) {
            const QString key = menuItemKeyTail(item);
            if (!item.isHome && !homeGrid_.contains(key) && moduleEnabled(key)) others << item;
        }
    if (pinned.isEmpty() && others.isEmpty()) return nullptr;
    auto* body = new QWidget;
    auto* g = new QGridLayout(body);
    g->setContentsMargins(0, 0, 0, 0);
    g->setHorizontalSpacing(12);
    g->setVerticalSpacing(12);
    constexpr int kColumns = 6;
    for (int c = 0; c < kColumns; ++c) g->setColumnStretch(c, 1);
    const DashboardData* d = data_ ? &*data_ : nullptr;
    // Three entries have a count that can call for attention; the others, and all of them before
    // data is loaded, report false.
    const auto attention = [d](const QString& key) {
        if (!d) return false;
        if (key == QLatin1String("job_records")) return d->overdueJobCount > 0;
        if (key == QLatin1String("invoices")) return d->overdueInvoiceCount > 0;
        if (key == QLatin1String("inventory")) return d->lowStockCount > 0;
        return false;
    };
    int i = 0;
    const auto add = [&](const MenuItem& item, bool isPinned) {
        const QString key = menuItemKeyTail(item);
        std::function<void()> onTap;
        // In edit mode a tap pins or unpins the entry; otherwise it opens it. Key and route are
        // captured by value because the tap outlives this loop.
        if (editing_)
            onTap = [this, key] { toggleHomeGridEntry(key); };
        else
            onTap = [this, route = item.route] { go(route); };
        auto* tile = new HomeGridTile({item.icon, item.labelKey}, std::move(onTap), !editing_ && attention(key));
        tile->setObjectName(QStringLiteral("homeGrid_") + key);
        if (!isPinned) {
            auto* fade = new QGraphicsOpacityEffect(tile);
            fade->setOpacity(0.45);
            tile->setGraphicsEffect(fade);
        }
        // Tiles fill the rows from the start: with six columns, index 7 lands in row 1, column 1.
        g->addWidget(tile, i / kColumns, i % kColumns);
        ++i;
    };
    for (const MenuItem& item : pinned) add(item, true);
    for (const MenuItem& item : others) add(item, false);
    auto* card = new DashboardSectionCard(tx(QStringLiteral("dashboard.home_grid")), QStringLiteral("grid_view"), body);
    card->setObjectName(QStringLiteral("dashboardHomeGrid"));
    return card;
}

}  // namespace qw
