/*
 * Builds the inventory list screen: a header with search and filters, a summary card of counts,
 * the record list and the add button. The controls write their choices into one shared
 * InventoryListState, and its changed signal drives both the screen, which brings the controls in
 * line, and the body, which derives a filter from it. When that filter differs from the last one,
 * the body takes a paged controller from the provider, points the view at it and restarts the
 * counts. Deleting runs as a coroutine that confirms, holds the row out of view, then removes the
 * record. The screen and body may be destroyed while such a coroutine waits, so callbacks check a
 * guarded pointer before touching them.
 */
#include "features/inventory/inventory_screen.h"

#include "core/async.h"
#include "core/timer.h"
#include "core/translations.h"
#include "features/forms/form_helpers.h"
#include "features/inventory/add_inventory_screen.h"
#include "features/inventory/inventory_item_cards.h"
#include "features/lists/list_count.h"
#include "features/lists/list_search.h"
#include "features/lists/list_start_action.h"
#include "features/onboarding/tour_service.h"
#include "settings/app_modules.h"
#include "settings/settings_service.h"
#include "ui/app_colors.h"
#include "ui/app_icons.h"
#include "ui/display/app_text.h"
#include "ui/display/display_kit.h"
#include "ui/display/surface_card.h"
#include "ui/inputs/app_dropdown.h"
#include "ui/inputs/wrap_layout.h"
#include "ui/lists/list_header_band.h"
#include "ui/lists/list_sort_menu.h"
#include "ui/lists/search_input.h"
#include "ui/lists/speed_dial_fab.h"
#include "ui/motion.h"
#include "ui/screen_lifecycle.h"
#include "ui/style/inventory_metrics.h"
#include "ui/style/metrics.h"
#include "ui/style/palette.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

namespace qw {

namespace IM = InventoryMetrics;

// Gives the search record a plain one-argument translator that can be passed by name.
QString translateKey(const QString& key) { return translate(key); }

// Copies only the values that decide which records appear and in what order. searchInput and
// gridMode stay out, so a keystroke or a switch of view yields an equal filter and the body keeps
// its query.
InventoryListFilter inventoryListFilter(const InventoryListValues& v) {
    InventoryListFilter f;
    f.searchText = v.searchText;
    // The "all" choice is a menu entry, not a category, so it leaves the field unset instead of
    // being matched against items.
    if (v.category != kInventoryAllCategories) f.category = v.category;
    f.lowStockOnly = v.lowStockOnly;
    f.sort = v.sort;
    return f;
}

// Tells whether an empty result may be due to the filter. The sort is left out because it reorders
// items without hiding them, and a search of nothing but spaces counts as no search.
bool inventoryFilterNarrows(const InventoryListFilter& f) {
    return !f.searchText.trimmed().isEmpty() || f.category.has_value() || f.lowStockOnly;
}

// An empty list under a narrowing filter says that nothing matched; without one it says that the
// inventory itself is empty.
ListEmptySpec inventoryEmptyView(const InventoryListFilter& f) {
    if (inventoryFilterNarrows(f)) {
        ListEmptySpec spec = ListEmptySpec::noResults();
        spec.badge = ListEmptySpec::Badge::circle;
        spec.badgeAlpha = IM::placeholderFill;
        return spec;
    }
    return ListEmptySpec::emptyState(QStringLiteral("inventory_2"), ListEmptySpec::Badge::circle,
                                     QStringLiteral("inventory.empty_title"),
                                     QStringLiteral("inventory.empty_subtitle"));
}

QString inventorySortLabel(InventorySort sort) {
    switch (sort) {
    case InventorySort::nameAz: return QStringLiteral("common.sort_name_az");
    case InventorySort::nameZa: return QStringLiteral("common.sort_name_za");
    case InventorySort::recent: return QStringLiteral("common.sort_recent");
    case InventorySort::mostUsed: return QStringLiteral("selection.sort_most_used");
    case InventorySort::priceLowHigh: return QStringLiteral("inventory.sort_price_low_high");
    case InventorySort::priceHighLow: return QStringLiteral("inventory.sort_price_high_low");
    }
    // Reached only by a value outside the enumerators, which the sort menu's cast from int does
    // not rule out by itself.
    return QStringLiteral("common.sort_name_az");
}

// The height grows in a straight line with the text scale after clamping, drops its fraction, and
// never falls under tileMinHeight. At scale 1.0 the growth term is 0, so the result is the larger
// of the base and the minimum height.
int inventoryTileHeight(double textScale) {
    const double s = std::clamp(textScale, IM::textScaleMin, IM::textScaleMax);
    const int h = int((s - 1.0) * IM::tileGrowthPerScale + IM::tileBaseHeight);
    return std::max(h, IM::tileMinHeight);
}

// Built-in categories are stored as translation keys, others as plain names. "inventory.cat_keys"
// is translated, while a name such as "Bikes" comes back unchanged.
QString inventoryCategoryLabel(const QString& key) {
    return key.startsWith(QLatin1String("inventory.")) ? translate(key) : key;
}

// Lists the "all" entry first, then the visible categories in tree order without repeats. With A
// and B visible and a chosen C that is no longer in the tree, the result is all, A, B, C.
QStringList inventoryCategoryMenuKeys(const std::vector<InventoryCategory>& tree, const QString& chosen,
                                      const std::function<bool(const QString&)>& moduleOn) {
    QStringList keys{kInventoryAllCategories};
    // The "all" entry becomes an empty name here, so it is neither looked up as a category to keep
    // nor appended a second time at the end.
    const QString kept = chosen == kInventoryAllCategories ? QString() : chosen;
    for (const InventoryCategory& c : visibleInventoryStructure(tree, kept, QString(), moduleOn))
        if (!keys.contains(c.name)) keys << c.name;
    // A chosen category the tree no longer has stays choosable, so the menu shows what filters.
    if (!kept.isEmpty() && !keys.contains(kept)) keys << kept;
    return keys;
}

// Builds the controller for one filter. Its loader is called with a limit and opens a stream for
// that many records, so loading more means asking again with a larger limit.
std::unique_ptr<PagedListController<InventoryItem>> inventoryListController(const InventoryListFilter& f,
                                                                            const InventoryRepo& repo) {
    // The filter and the repo are captured by value because the loader outlives this call and its
    // reference parameters.
    auto fetch = [f, repo](qint64 limit) {
        return repo.watchList(limit, searchTextOf(f.searchText), f.category, f.lowStockOnly, f.sort);
    };
    std::function<RelevanceDescriptor(const InventoryItem&)> record = [](const InventoryItem& item) {
        return inventoryItemSearchRecord(item, translateKey);
    };
    // The raw search text goes to searchableListStream together with the record builder, while the
    // fetch above hands the repo the text prepared by searchTextOf.
    auto loader = [f, fetch, record](qint64 limit) {
        return searchableListStream<InventoryItem>(f.searchText, record, limit, fetch);
    };
    return std::make_unique<PagedListController<InventoryItem>>(std::move(loader));
}

ListProvider<InventoryListFilter, InventoryItem>& inventoryListProvider() {
    // Created on the first call and shared from then on. Its controllers read
    // InventoryRepo::instance(), whereas the body's counts read the repo in its deps, so a body
    // given another repo needs a matching provider as well.
    static ListProvider<InventoryListFilter, InventoryItem> provider(
        [](const InventoryListFilter& f) { return inventoryListController(f, InventoryRepo::instance()); });
    return provider;
}

// Hides the row first, lets its exit play, then deletes, and resolves to whether the delete
// succeeded. The parameters are taken by value because references could dangle across the waits;
// the timer source is a bare pointer and must live until the pause is over.
QCoro::Task<bool> deleteInventoryItemFromList(QPointer<QWidget> list, RecordOperation deleteItem, QString itemId,
                                              std::function<void(bool)> hold, TimerSource* timers) {
    if (hold) hold(true);
    // With reduced motion there is no exit to wait for, so the delete starts at once.
    if (!Motion::reduced()) {
        TimerSource& source = timers ? *timers : TimerSource::real();
        QCoro::Task<void> exit = pauseOn(source, std::chrono::milliseconds(IM::deleteExitMs));
        co_await std::move(exit);
    }
    QCoro::Task<bool> run = runListAction(
        list, [deleteItem, itemId] { return deleteItem(itemId); },
        ListToast{QStringLiteral("inventory.delete_success"), {}});
    // The list may be destroyed during this wait, so its guarded pointer is tested again before
    // the row is released.
    const bool deleted = co_await std::move(run);
    // A deleted row leaves with its record; a failed one comes back.
    if (!deleted && hold && list) hold(false);
    co_return deleted;
}

// ---------------------------------------------------------------- summary

InventoryHeader::InventoryHeader(QWidget* parent) : ListHeaderBand(parent) {
    setObjectName(QStringLiteral("inventoryHeader"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(IM::listHeaderPadH, IM::listHeaderPadV, IM::listHeaderPadH, IM::listHeaderPadV);
    column_->setSpacing(IM::listHeaderGap);
    top_ = new QHBoxLayout;
    top_->setSpacing(IM::listHeaderGap);
    column_->addLayout(top_);
    // The controls share one widget with its own wrapping layout, so arrange() can move them as a
    // group without touching them singly.
    controls_ = new QWidget(this);
    controlsLine_ = new WrapLayout(IM::listHeaderGap, controls_);
    top_->addWidget(controls_, 0, Qt::AlignVCenter);
}

// Index 0 keeps the search left of the controls although the constructor added those first, and
// the stretch of 1 gives it the spare width.
void InventoryHeader::setSearch(QWidget* search) { top_->insertWidget(0, search, 1); }

// Controls wrap in the order in which they are added. Callers create them with the header as
// parent, so they are moved to the inner widget here.
void InventoryHeader::addControl(QWidget* control) {
    control->setParent(controls_);
    controlsLine_->addWidget(control);
}

// As narrow as the stacked header, so a window can shrink to where the controls stack.
QSize InventoryHeader::minimumSizeHint() const {
    int widest = 0;
    // The controls are skipped in this loop because their one-line width would count; their
    // wrapped minimum is taken separately below.
    for (int i = 0; i < top_->count(); ++i)
        if (QWidget* w = top_->itemAt(i)->widget(); w && w != controls_)
            widest = std::max(widest, w->minimumSizeHint().width());
    widest = std::max(widest, controlsLine_->minimumSize().width());
    const QSize laid = ListHeaderBand::minimumSizeHint();
    // With a search minimum of 200, a controls minimum of 150 and a side padding of 16, the width
    // is 200 + 32 = 232, even if the current layout asks for 500. Without this the side-by-side
    // layout would stop the window from ever getting narrow enough to stack.
    return {std::min(laid.width(), widest + 2 * IM::listHeaderPadH), laid.height()};
}

void InventoryHeader::resizeEvent(QResizeEvent* event) {
    ListHeaderBand::resizeEvent(event);
    arrange();
}

// The controls stay beside the search while it keeps a usable width; in a narrow window they
// move under it and wrap, so nothing overlaps.
void InventoryHeader::arrange() {
    const int inner = width() - 2 * IM::listHeaderPadH;
    // For example, with a search minimum of 200, a gap of 8 and controls 400 wide, an inner width
    // of 607 stacks them and 608 keeps them on one line.
    const bool stack = inner < IM::searchMinWidth + IM::listHeaderGap + controlsLine_->sizeHint().width();
    // Most resizes do not cross the limit, and returning here spares the layouts needless changes.
    if (stack == stacked_) return;
    stacked_ = stack;
    // The controls are in one of the two layouts; removing them from the other does nothing, so
    // there is no need to ask which one holds them.
    top_->removeWidget(controls_);
    column_->removeWidget(controls_);
    if (stack)
        column_->addWidget(controls_);
    else
        top_->addWidget(controls_, 0, Qt::AlignVCenter);
}

InventorySummaryHeader::InventorySummaryHeader(TimerSource* timers, QWidget* parent)
    : QWidget(parent), timers_(timers ? *timers : TimerSource::real()) {
    setObjectName(QStringLiteral("inventorySummary"));
    auto* card = new CardFrame(Palette::surface, Palette::border, IM::summaryRadius);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(IM::summaryPadding, IM::summaryPadding, IM::summaryPadding, IM::summaryPadding);
    row->setSpacing(0);
    row->addWidget(new IconView(QStringLiteral("inventory_2"), IM::summaryIcon, Palette::primary));
    row->addSpacing(IM::summaryIconGap);
    TextStyle strong = AppTextStyles::bodyMedium();
    strong.weight = 600;
    total_ = new AppText(QString(), strong, 1);
    row->addWidget(total_);
    row->addStretch(1);
    // Amber and red are the same in both themes.
    TextStyle amber = strong;
    amber.color = Palette::warning();
    low_ = new AppText(QString(), amber, 1);
    row->addWidget(low_);
    row->addSpacing(IM::summaryCountGap);
    TextStyle red = strong;
    red.color = Palette::danger();
    out_ = new AppText(QString(), red, 1);
    row->addWidget(out_);
    auto* box = new QWidget;
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(IM::summaryMargin, IM::summaryMargin, IM::summaryMargin, IM::summaryMargin);
    boxLayout->addWidget(card);
    section_ = new CollapsibleSection(box, true, this);
    section_->setDuration(IM::summarySlideMs);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(section_);
    for (LiveCount*& c : counts_) {
        // The loop variable is a reference to the pointer, so the new object is stored in counts_
        // itself. The header owns it as its parent.
        c = new LiveCount(this);
        // A count that stays 0 has still arrived.
        connect(c, &LiveCount::countArrived, this, [this] { refresh(); });
    }
}

void InventorySummaryHeader::follow(const InventoryRepo& repo, const InventoryListFilter& filter) {
    // A count that is reloading keeps showing its last value.
    counts_[0]->follow(repo.totalCount(filter));
    // The index fixes the meaning: 0 is the total, 1 low stock, 2 out of stock. The getters and
    // refresh() rely on the same order.
    counts_[1]->follow(repo.lowStockCount(filter));
    counts_[2]->follow(repo.outOfStockCount(filter));
}

qint64 InventorySummaryHeader::total() const { return counts_[0]->count(); }
qint64 InventorySummaryHeader::lowStock() const { return counts_[1]->count(); }
qint64 InventorySummaryHeader::outOfStock() const { return counts_[2]->count(); }

// Runs whenever a count arrives. The card first appears when all three counts have a value and the
// total is above 0, so it never opens on half-loaded numbers; after that the total alone decides.
void InventorySummaryHeader::refresh() {
    if (!shownOnce_ && counts_[0]->hasValue() && counts_[1]->hasValue() && counts_[2]->hasValue() && total() > 0) {
        shownOnce_ = true;
        // The first appearance slides in; once it has, the counts' changes resize the card at once.
        settle_ = timers_.create();
        // The duration drops to 0 only after the slide has had time to finish, since setting it
        // right away would cut the first appearance short.
        settle_->start(std::chrono::milliseconds(IM::summarySettleMs), [this] { section_->setDuration(0); });
    }
    total_->setText(translate(QStringLiteral("inventory.items_total")) + QStringLiteral(": ") +
                    QString::number(total()));
    low_->setText(translateArgs(QStringLiteral("inventory.low_stock_count"), {QString::number(lowStock())}));
    low_->setVisible(lowStock() > 0);
    out_->setText(translateArgs(QStringLiteral("inventory.out_of_stock_count"), {QString::number(outOfStock())}));
    out_->setVisible(outOfStock() > 0);
    // With 12 items, 3 low and 0 out of stock, the card shows the total and the amber count and
    // hides the red one. If a new filter brings the total to 0 the card closes, though shownOnce_
    // stays set.
    section_->setCollapsed(!shownOnce_ || total() <= 0);
}

// ---------------------------------------------------------------- body

InventoryListBody::InventoryListBody(Deps deps, QWidget* parent) : QWidget(parent), deps_(std::move(deps)) {
    setObjectName(QStringLiteral("inventoryListBody"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    summary_ = new InventorySummaryHeader(deps_.timers, this);
    // The card's own slide is over after its first appearance; its later changes of size (such
    // as hiding when a filter leaves no item) still move the list along smoothly.
    summaryBox_ = new CollapsibleSection(summary_, false, this);
    summaryBox_->setObjectName(QStringLiteral("inventorySummaryBox"));
    summaryBox_->setDuration(IM::summaryResizeMs);
    column_->addWidget(summaryBox_);
    // The state may change from the header's controls or from elsewhere; follow() sorts out what
    // that means for the list. The direct call below does the first load, as no signal has come
    // yet.
    connect(&state(), &ListStateBase::changed, this, [this] { follow(); });
    follow();
}

InventoryListBody::~InventoryListBody() = default;

// Uses the state given in the deps, else the shared instance, which keeps the search and filters
// when the screen is opened again.
InventoryListState& InventoryListBody::state() const {
    return deps_.state ? *deps_.state : InventoryListState::instance();
}

// Replaces the record view with one built for the current grid_, so grid_ must be set before the
// call. The new view follows no controller until follow() attaches one.
void InventoryListBody::makeView() {
    if (view_) view_->deleteLater();
    view_ = new View(
        QStringLiteral("inventory"), [](const InventoryItem& item) { return item.id; },
        [this](const InventoryItem& item, int) -> QWidget* {
            // The card's callbacks can run after the body is gone, so they hold a guarded pointer
            // and their own copy of the item instead of relying on this.
            QPointer<InventoryListBody> self(this);
            const QString id = item.id;
            SurfaceCard* card = InventoryListRow::build(
                item, grid_,
                [self, item] {
                    if (self && self->deps_.openItem) self->deps_.openItem(item);
                },
                [self, item] {
                    if (self) detach(self->confirmDelete(item), self, QStringLiteral("InventoryList"));
                });
            card->setObjectName(stockPhotoHeroTag(id));
            return card;
        },
        this);
    // The tile height is asked for at text scale 1.0, where the growth part is 0.
    view_->setGrid(
        grid_, RecordGridSettings{inventoryTileHeight(1.0), IM::gridTileWidth + IM::gridTileGap, IM::gridMaxColumns});
    view_->setGridPadding(QMargins(IM::gridPadLeft, IM::gridPadTop, IM::gridPadRight, IM::gridPadBottom));
    view_->setListPadding(QMargins(IM::listPadLeft, IM::listPadTop, IM::listPadRight, IM::listPadBottom));
    view_->setRowGap(IM::listRowGap);
    view_->setLoadMoreViewports(IM::loadMoreViewports);
    if (deps_.stuck) view_->setStuckRecordsProvider(deps_.stuck);
    view_->setCreatedAtOf([](const InventoryItem& item) { return std::optional<Instant>(item.createdAt); });
    // Compares everything that toMap() writes, so a change in one of those fields is enough to
    // make two versions of an item differ.
    view_->setSameContent([](const InventoryItem& a, const InventoryItem& b) { return a.toMap() == b.toMap(); });
    // filter_ is read when the empty view is built, not when the view is created, so a view that
    // lives through several filters still shows the message for the current one.
    view_->setEmptyBuilder([this](QWidget*) -> QWidget* { return new ListEmptyView(inventoryEmptyView(filter_)); });
    view_->setErrorBuilder([](std::exception_ptr, std::function<void()> retry, QWidget*) -> QWidget* {
        return new ListLoadErrorView(std::move(retry));
    });
    // Looks up member_ at the time of the tap, so a retry reaches the controller in use now.
    view_->setOnRetry([this] {
        if (member_) member_->retry();
    });
    column_->addWidget(view_, 1);
}

// Turns the state into the smallest update needed. A change of mode rebuilds the view, a change of
// filter may bring another controller and restarts the counts, and a change of neither, such as
// typed text in searchInput, ends at the early return.
void InventoryListBody::follow() {
    const InventoryListValues& values = state().value();
    const InventoryListFilter next = inventoryListFilter(values);
    const bool gridChanged = !view_ || values.gridMode != grid_;
    // followed_ is needed because the first filter may equal the default-constructed filter_,
    // which must not pass for already loaded.
    if (followed_ && next == filter_ && !gridChanged) return;
    const bool filterChanged = !followed_ || next != filter_;
    followed_ = true;
    filter_ = next;
    grid_ = values.gridMode;
    // Cards and rows are different widgets: a new mode gets a view of its own.
    if (gridChanged) makeView();
    auto& provider = deps_.provider ? *deps_.provider : inventoryListProvider();
    const std::shared_ptr<PagedListController<InventoryItem>> member = provider.watch(filter_);
    // A rebuilt view has to be attached even when the filter, and with it the controller, stayed
    // the same.
    if (member != member_ || gridChanged) {
        member_ = member;
        // The view gets a bare pointer, and member_ holds the shared ownership that keeps it
        // valid. The second argument names the query by joining its parts with line breaks: search
        // "key", category "inventory.cat_keys" and low stock off give those two texts, then 0,
        // then the sort's name. An unset category leaves its part empty.
        view_->follow(member_.get(), QVariant::fromValue(filter_.searchText + QLatin1Char('\n') +
                                                         filter_.category.value_or(QString()) + QLatin1Char('\n') +
                                                         QString::number(int(filter_.lowStockOnly)) +
                                                         QLatin1Char('\n') + memberName(filter_.sort)));
    }
    // The counts do not depend on grid or list mode, so switching the view leaves them running.
    if (filterChanged) summary_->follow(deps_.repo, filter_);
}

// The item is taken by value because the card that started the delete may be rebuilt while the
// question is open.
QCoro::Task<void> InventoryListBody::confirmDelete(InventoryItem item) {
    // Made before the first wait, so it can tell afterwards whether the body was destroyed in the
    // meantime.
    const LifeGuard alive(this);
    const QString name = item.name.trimmed();
    const DeleteConfirmation confirmation{QStringLiteral("common.delete"), QStringLiteral("inventory.delete_confirm"),
                                          name.isEmpty() ? QStringLiteral("-") : name};
    QCoro::Task<bool> ask =
        deps_.askDelete ? deps_.askDelete(this, confirmation) : askDeleteConfirmation(this, confirmation);
    const bool confirmed = co_await std::move(ask);
    // The guard is tested before deps_ or another member is read; a body that is gone ends the
    // delete even if the user confirmed.
    if (!alive || !confirmed) co_return;
    const InventoryRepo repo = deps_.repo;
    // Captures its own copy of the repo, so a delete that has started does not need the body to
    // finish.
    RecordOperation remove = [repo](QString id) { return repo.deleteItem(std::move(id)); };
    QPointer<InventoryListBody> self(this);
    // view_ is read on each call. If the user switches between grid and list during the delete,
    // the release goes to the view shown at that time.
    auto hold = [self, id = item.id](bool held) {
        if (self && self->view_) self->view_->holdRemoving(id, held);
    };
    QCoro::Task<bool> run = deleteInventoryItemFromList(QPointer<QWidget>(this), remove, item.id, hold, deps_.timers);
    co_await std::move(run);
}

// ---------------------------------------------------------------- low-stock chip

LowStockChip::LowStockChip(bool on, std::function<void()> onTap, QWidget* parent)
    : OnOffControl(on, Radius::control, std::move(onTap), parent) {
    setAccessibleName(translate(QStringLiteral("common_actions.low_stock")));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Adds up what paintBox() draws: padding on both sides, icon, gap and text. With a padding of 10,
// an icon of 18, a gap of 8 and a text of 61.3, the sum is 107.3 and rounds up to 108, so the
// label keeps its full width.
QSize LowStockChip::sizeHint() const {
    const QFontMetricsF m(AppTextStyles::labelLarge().font());
    const double text = m.horizontalAdvance(translate(QStringLiteral("common_actions.low_stock")));
    return QSize(int(std::ceil(2 * IM::lowChipPadH + IM::lowChipIcon + Spacing::sm + text)), IM::lowChipHeight);
}

void LowStockChip::paintBox(QPainter& p, const QRectF& box) {
    // The warning amber at the chip's token alphas when on, else border and surface.
    const QColor ink =
        paintOutline(p, box, {Palette::warning(), IM::lowChipBorder, IM::lowChipFill, Palette::surface()});
    const QRectF icon(box.left() + IM::lowChipPadH, box.center().y() - IM::lowChipIcon / 2.0, IM::lowChipIcon,
                      IM::lowChipIcon);
    AppIcons::paint(p, icon, QStringLiteral("warning"), ink);
    // Must stay the same style and text as in sizeHint(), or the measured width no longer fits the
    // drawn label.
    const TextStyle style = AppTextStyles::labelLarge();
    p.setFont(style.font());
    p.setPen(ink);
    p.drawText(QRectF(icon.right() + Spacing::sm, box.top(), box.right() - icon.right() - Spacing::sm, box.height()),
               Qt::AlignLeft | Qt::AlignVCenter, translate(QStringLiteral("common_actions.low_stock")));
}

// ---------------------------------------------------------------- tour

QList<TourStep> inventoryTourSteps() {
    namespace K = InventoryListTourKeys;
    // The second value of a step is the object name that the screen's constructor gives the
    // matching widget. A control whose name changes there has to change here too, or its step
    // loses its target.
    QList<TourStep> steps = buildTourSteps(
        QStringLiteral("inventory"), {
                                         {QStringLiteral("search"), K::search, TourShape::RoundedRect},
                                         {QStringLiteral("cat_filter"), K::categoryFilter, TourShape::RoundedRect},
                                         {QStringLiteral("low_stock"), K::lowStock, TourShape::RoundedRect},
                                         {QStringLiteral("sort"), K::sort, TourShape::RoundedRect},
                                         {QStringLiteral("view_toggle"), K::viewToggle, TourShape::RoundedRect},
                                         {QStringLiteral("add"), K::add, TourShape::Circle, TourSide::Top},
                                     });
    // The view switch's texts are named after the view, not the control.
    for (TourStep& step : steps)
        if (step.key == QLatin1String("view_toggle")) {
            step.titleKey = QStringLiteral("onboarding.inventory.view_title");
            step.bodyKey = QStringLiteral("onboarding.inventory.view_body");
        }
    return steps;
}

// ---------------------------------------------------------------- screen

InventoryScreen::InventoryScreen(std::optional<QString> action, std::optional<QString> query, Deps deps,
                                 QWidget* parent)
    : RecordListScreen({translate(QStringLiteral("menu.inventory")), QStringLiteral("inventoryScreen"), deps.body.state,
                        deps.timers, deps.go},
                       std::move(action), std::move(query), parent),
      deps_(std::move(deps)) {
    // The base class read its values from deps before the member initializer moved it, so from
    // here on only deps_ may be used. The default is set before the category feed starts, because
    // building the menu calls it.
    if (!deps_.moduleOn) deps_.moduleOn = [](const QString& m) { return AppModules::instance().isEnabled(m); };
    auto* header = new InventoryHeader(body());
    header_ = header;

    SearchInput::Options searchOptions;
    // Writes only searchInput, which the filter does not read. The text is passed on to
    // searchText(), so this write alone starts no query.
    searchOptions.onChanged = [this](const QString& text) {
        state().update([&](InventoryListValues& s) { s.searchInput = text; });
        searchText().typed(text);
    };
    searchOptions.onClear = [this] {
        state().update([&](InventoryListValues& s) { s.searchInput.clear(); });
        searchText().cleared();
    };
    search_ = new SearchInput(std::move(searchOptions), header);
    searchText().bind(search_);
    search_->setObjectName(InventoryListTourKeys::search);
    header->setSearch(search_);

    // The host keeps the object name, the width and the place in the header, while the dropdown
    // inside it is replaced on each rebuild. The tour's target therefore stays the same widget.
    categoryHost_ = new QWidget(header);
    categoryHost_->setObjectName(InventoryListTourKeys::categoryFilter);
    categoryHost_->setFixedWidth(IM::categoryMenuWidth);
    auto* categoryLine = new QHBoxLayout(categoryHost_);
    categoryLine->setContentsMargins(0, 0, 0, 0);
    header->addControl(categoryHost_);

    // A tap flips the value in the state and not the chip itself; followState() then sets the
    // chip, so both cannot drift apart.
    lowStock_ = new LowStockChip(
        state().value().lowStockOnly,
        [this] { state().update([](InventoryListValues& s) { s.lowStockOnly = !s.lowStockOnly; }); }, header);
    lowStock_->setObjectName(InventoryListTourKeys::lowStock);
    header->addControl(lowStock_);

    QList<ListSortEntry> sorts;
    // The menu carries the enum as an int, and the callback below casts it back. The order here is
    // the order in the menu.
    for (const InventorySort s : {InventorySort::nameAz, InventorySort::nameZa, InventorySort::recent,
                                  InventorySort::mostUsed, InventorySort::priceLowHigh, InventorySort::priceHighLow})
        sorts << ListSortEntry{QVariant::fromValue(int(s)), inventorySortLabel(s)};
    sort_ = new ListSortMenu(
        sorts, QVariant::fromValue(int(state().value().sort)),
        [this](const QVariant& v) {
            state().update([&](InventoryListValues& s) { s.sort = InventorySort(v.toInt()); });
        },
        header);
    sort_->setObjectName(InventoryListTourKeys::sort);
    sort_->setFaceKey(QStringLiteral("common.sort_by"));
    sort_->setFixedWidth(IM::sortMenuWidth);
    header->addControl(sort_);

    viewToggle_ = new QWidget(header);
    viewToggle_->setObjectName(InventoryListTourKeys::viewToggle);
    auto* toggleLine = new QHBoxLayout(viewToggle_);
    toggleLine->setContentsMargins(0, 0, 0, 0);
    toggleLine->setSpacing(0);
    header->addControl(viewToggle_);
    column()->addWidget(header);

    list_ = new InventoryListBody(deps_.body, body());
    column()->addWidget(list_, 1);

    SpeedDialFab::Options fab;
    fab.mainAction = [this] {
        detach(runPageOpener(deps_.openAddInventoryItemForm), this, QStringLiteral("InventoryScreen"));
    };
    // The entry exists only when an export callback was given. It receives the filter the list is
    // using when tapped, so the choices made on screen go along with it.
    if (deps_.exportItems)
        fab.actions << SpeedDialAction{QStringLiteral("upload"),
                                       [this] {
                                           if (deps_.exportItems) deps_.exportItems(this, list_->filter());
                                       },
                                       translate(QStringLiteral("import_export.export"))};
    if (deps_.importItems)
        fab.actions << SpeedDialAction{QStringLiteral("download"),
                                       [this] {
                                           if (deps_.importItems) deps_.importItems(this);
                                       },
                                       translate(QStringLiteral("import_export.import"))};
    fab.mainButtonKey = InventoryListTourKeys::add;
    fab.tagPrefix = QStringLiteral("fab_inventory");
    fab_ = new SpeedDialFab(std::move(fab));
    setFloatingAction(fab_);

    // The field starts with what was typed before; the route's query follows after the first frame.
    searchText().show(state().value().searchInput);
    // The feed starts only now because setCategoryTree() builds the dropdown inside categoryHost_,
    // which must exist by the time a tree comes in.
    auto onTree = [this](const std::vector<InventoryCategory>& tree) { setCategoryTree(tree); };
    if (deps_.watchStructure) {
        structureFeed_ = deps_.watchStructure(onTree);
    } else {
        structureFeed_ = SettingsService::instance().watchInventoryStructure(onTree);
    }
    rebuildViewToggle();
    connect(&state(), &ListStateBase::changed, this, [this] { followState(); });
    // Hands over the step that ends the category feed, so no more trees are delivered to a screen
    // that has closed.
    openFrame(nullptr, [this] {
        if (structureFeed_) structureFeed_->close();
    });
}

// Closing belongs in this destructor: once the base class's destructor runs, the members used for
// it, such as structureFeed_, are already destroyed.
InventoryScreen::~InventoryScreen() { close(); }

// Brings the controls in line with the state, whoever changed it. The sort menu and the chip are
// simply set, while the category menu and the view switch are rebuilt only when they show
// something else, since that replaces their widgets.
void InventoryScreen::followState() {
    if (closed()) return;
    const InventoryListValues& v = state().value();
    sort_->setCurrent(QVariant::fromValue(int(v.sort)));
    lowStock_->setOn(v.lowStockOnly);
    if (v.category != categoryShown_) rebuildCategoryMenu();
    if (!gridButton_ || gridButton_->selected() != v.gridMode) rebuildViewToggle();
}

void InventoryScreen::setCategoryTree(const std::vector<InventoryCategory>& tree) {
    if (closed()) return;
    // Kept because choosing a category rebuilds the menu without a new tree arriving.
    categoryTree_ = tree;
    rebuildCategoryMenu();
}

// Changes only the state. The menu's new face comes back through followState(), and the list picks
// up the category through the body's own connection.
void InventoryScreen::chooseCategory(const QString& key) {
    state().update([&](InventoryListValues& s) { s.category = key; });
}

void InventoryScreen::rebuildCategoryMenu() {
    const QString chosen = state().value().category;
    // Records what the menu shows, so followState() does not rebuild it again for the same
    // category.
    categoryShown_ = chosen;
    categoryKeys_ = inventoryCategoryMenuKeys(categoryTree_, chosen, deps_.moduleOn);
    AppDropdownOptions o;
    for (const QString& key : categoryKeys_) o.items << AppDropdownItem{key, inventoryCategoryLabel(key)};
    o.selected = chosen;
    o.header = dropdownLabelHeader(inventoryCategoryLabel(chosen));
    o.onSelected = [this](const QVariant& v) { chooseCategory(v.toString()); };
    // Choosing an entry leads here from the old dropdown's own callback, so deleting it directly
    // could destroy it while its code is still running.
    if (categoryMenu_) categoryMenu_->deleteLater();
    categoryMenu_ = new AppDropdown(std::move(o), categoryHost_);
    categoryHost_->layout()->addWidget(categoryMenu_);
}

void InventoryScreen::rebuildViewToggle() {
    const bool grid = state().value().gridMode;
    auto* line = static_cast<QHBoxLayout*>(viewToggle_->layout());
    // takeAt() passes ownership of the layout item to the caller, so it is deleted by hand. Its
    // widget is a separate object and goes through deleteLater(), because the rebuild may have
    // been started by a tap on that very button.
    while (QLayoutItem* item = line->takeAt(0)) {
        if (QWidget* w = item->widget()) w->deleteLater();
        delete item;
    }
    // Each button sets a fixed mode instead of toggling, so tapping the active one leaves the mode
    // as it is.
    gridButton_ = new ViewModeButton(
        QStringLiteral("grid_view"), grid,
        [this] { state().update([](InventoryListValues& s) { s.gridMode = true; }); }, viewToggle_);
    gridButton_->setObjectName(QStringLiteral("inventoryGridMode"));
    auto* divider = new QWidget(viewToggle_);
    divider->setFixedWidth(1);
    // A plain widget paints no background of its own; with this on, the one-pixel line is filled
    // with the Window color set below.
    divider->setAutoFillBackground(true);
    QPalette pal = divider->palette();
    pal.setColor(QPalette::Window, Palette::border());
    divider->setPalette(pal);
    listButton_ = new ViewModeButton(
        QStringLiteral("list"), !grid, [this] { state().update([](InventoryListValues& s) { s.gridMode = false; }); },
        viewToggle_);
    listButton_->setObjectName(QStringLiteral("inventoryListMode"));
    line->addWidget(gridButton_);
    line->addWidget(divider);
    line->addWidget(listButton_);
}

void InventoryScreen::afterFirstFrame() {
    const std::optional<QString>& query = initialSearch();
    // A blank query is ignored, which leaves the search from the last visit in place.
    if (query && !query->trimmed().isEmpty()) {
        searchText().show(*query);
        // Sets the typed text and the effective search in one update, so the filter changes at
        // once and listeners never see one without the other.
        state().update([&](InventoryListValues& s) {
            s.searchInput = *query;
            s.searchText = *query;
        });
    }
    // Comes after the query has been applied, so a start action such as the add form opens over a
    // list that is already filtered.
    runListStartAction(
        this, action().value_or(QString()), [this] { return runPageOpener(deps_.openAddInventoryItemForm); },
        [this] { startTour(); }, QStringLiteral("InventoryScreen"));
}

void InventoryScreen::startTour() {
    // Without the claim nothing is started, so a repeated request ends here.
    if (!claimTour()) return;
    startListScreenTour(this, listScreenTour(
                                  deps_, QStringLiteral("inventory"), [] { return inventoryTourSteps(); },
                                  deps_.addInventoryScreen, kInventoryAddTour));
}

}  // namespace qw
