/*
 * Shows the vault as a paged grid that follows one query built from the search text, category,
 * favourites flag and sort held by the screen. Each control changes its own field and then calls
 * requery(), which compares the new query with the one shown and swaps the list's controller when
 * they differ. Typed text goes through a debounce timer first, while a clear acts at once.
 * Category chips are rebuilt from a settings feed, which can also move the chosen category back to
 * "All". Callbacks that may arrive late check that the screen still exists and is open, and the
 * release handler stops the timer, the feed and the controller.
 */
#include "features/vault/vault_screen.h"

#include "features/lists/list_start_action.h"

#include "backend/backend_errors.h"
#include "core/async.h"
#include "core/log.h"
#include "core/translations.h"
#include "data/queries/vault_dao.h"
#include "features/framework/screen_tour.h"
#include "features/lists/record_list_view.h"
#include "features/onboarding/tour_runner.h"
#include "features/onboarding/tour_service.h"
#include "features/vault/add_vault_entry_screen.h"
#include "features/vault/vault_entry_tile.h"
#include "features/vault/vault_pieces.h"
#include "settings/settings_service.h"
#include "ui/app_colors.h"
#include "ui/app_icons.h"
#include "ui/app_router.h"
#include "ui/app_text_styles.h"
#include "ui/confirm_sheet.h"
#include "ui/display/app_text.h"
#include "ui/display/display_kit.h"
#include "ui/display/surface_card.h"
#include "ui/lists/app_scroll_area.h"
#include "ui/lists/list_sort_menu.h"
#include "ui/lists/list_status_views.h"
#include "ui/lists/row_list_view.h"
#include "ui/lists/search_input.h"
#include "ui/painted_control.h"
#include "ui/screen_lifecycle.h"
#include "ui/style/metrics.h"
#include "ui/style/palette.h"
#include "ui/style/vault_style.h"
#include "ui/toast.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

namespace qw {

namespace VM = VaultMetrics;

namespace {

// fromLatin1 turns each byte into one character, so keys passed here have to be plain Latin-1
// literals, not UTF-8 text.
QString tx(const char* key) { return translate(QString::fromLatin1(key)); }

// The header band: the card fill with a hairline along its bottom edge.
class HeaderBand : public QWidget {
public:
    explicit HeaderBand(QWidget* parent = nullptr) : QWidget(parent) {
        setObjectName(QStringLiteral("vaultHeader"));
        followTheme(this);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Palette::surface());
        // Painted after the fill and inside the widget's own height, so the line covers the bottom
        // of the band and adds nothing to the layout.
        p.fillRect(QRect(0, height() - Layout::hairline, width(), Layout::hairline), Palette::border());
    }
};

// One category chip: accented while chosen.
class CategoryChip : public PaintedControl {
public:
    // The chosen state is fixed at construction and decides weight, width and colours, so a change
    // of category needs new chips; rebuildChips() makes them.
    CategoryChip(QString label, bool chosen, std::function<void()> onTap, QWidget* parent)
        : PaintedControl(parent), label_(std::move(label)), chosen_(chosen) {
        setObjectName(QStringLiteral("vaultCategoryChip"));
        setAccessibleName(label_);
        setProperty("chosen", chosen_);
        setFixedHeight(VM::chipRowHeight);
        const QFontMetricsF fm(style().font());
        // The text width is fractional and is rounded up before the padding is added, so the label
        // is not squeezed: a label 41.2 wide counts as 42, plus chipPadH on both sides.
        setFixedWidth(int(std::ceil(fm.horizontalAdvance(label_))) + 2 * VM::chipPadH);
        setOnTap(std::move(onTap));
        followTheme(this);
    }

protected:
    CornerRadii boxRadius() const override { return CornerRadii::all(height() / 2.0); }
    void paintBox(QPainter& p, const QRectF& box) override {
        p.setRenderHint(QPainter::Antialiasing);
        const QColor accent = Palette::primary();
        // A pen is centred on its path, so without this half-pixel inset a one-pixel border would
        // fall partly outside the box and be clipped.
        const QRectF inner = box.adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(chosen_ ? accent : Palette::border(), Layout::hairline));
        p.setBrush(chosen_ ? withAlpha(accent, 0.15) : Palette::background());
        p.drawRoundedRect(inner, inner.height() / 2, inner.height() / 2);
        const TextStyle s = style();
        p.setFont(s.font());
        p.setPen(chosen_ ? accent : Palette::textSecondary());
        p.drawText(box, Qt::AlignCenter, label_);
    }

private:
    // Used for both measuring and painting. The weights 600 and 500 give different text widths, so
    // the two must agree or a chosen label would not fit its chip.
    TextStyle style() const { return AppTextStyles::labelMedium().withWeight(chosen_ ? 600 : 500); }
    QString label_;
    bool chosen_;
};

// The page's floating add button.
class AddButton : public PaintedControl {
public:
    AddButton(std::function<void()> onTap, QWidget* parent) : PaintedControl(parent) {
        setObjectName(QStringLiteral("vaultAddButton"));
        setAccessibleName(tx("vault.add_entry"));
        setFixedSize(VM::addButtonSide, VM::addButtonSide);
        setOnTap(std::move(onTap));
        auto* shadow = new QGraphicsDropShadowEffect(this);
        shadow->setBlurRadius(VM::addButtonElevation * 2);
        shadow->setOffset(0, VM::addButtonElevation / 2.0);
        shadow->setColor(Palette::shadow());
        // The widget takes ownership of the effect, so the shadow needs no cleanup of its own.
        setGraphicsEffect(shadow);
    }

    QSize sizeHint() const override { return QSize(VM::addButtonSide, VM::addButtonSide); }

protected:
    CornerRadii boxRadius() const override { return CornerRadii::all(VM::addButtonRadius); }
    void paintBox(QPainter& p, const QRectF& box) override {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Palette::primary());
        p.drawRoundedRect(box, VM::addButtonRadius, VM::addButtonRadius);
        // Half the icon side is taken off the centre on both axes, which keeps the icon in the
        // middle whatever size the button has.
        const double s = VM::addButtonIcon;
        AppIcons::paint(p, QRectF(box.center().x() - s / 2, box.center().y() - s / 2, s, s), QStringLiteral("add"),
                        Palette::onAccent());
    }
};

}  // namespace

// ---- the query ----

std::optional<QString> VaultListQuery::search() const {
    // Trimming serves the blank test alone; the text is returned as typed. Three spaces give no
    // search, while " bank " gives " bank " with its spaces.
    if (searchText.trimmed().isEmpty()) return std::nullopt;
    return searchText;
}

// Sort is left out because it reorders entries without hiding any, so an empty grid under another
// sort still means an empty vault.
bool VaultListQuery::filtered() const { return search().has_value() || category.has_value() || favoritesOnly; }

QString VaultListQuery::key() const {
    // The unit separator 0x1F keeps neighbouring fields apart: text "ab" without a category and
    // text "a" with category "b" would otherwise both begin with "ab". A search for "bank" alone
    // gives "bank", an empty category, "0" and the sort's name.
    return searchText + QChar(0x1F) + category.value_or(QString()) + QChar(0x1F) +
           (favoritesOnly ? QStringLiteral("1") : QStringLiteral("0")) + QChar(0x1F) + memberName(sort);
}

RelevanceDescriptor vaultSearchKeys(const VaultEntry& e) {
    RelevanceDescriptor d;
    d.title = humanizeKey(e.title);
    d.subtitle = humanizeKey(e.category);
    // An entry without an update time is dated by its creation, so it still has a date to rank by.
    d.date = recencyDate(e.updatedAt ? *e.updatedAt : e.createdAt);
    return d;
}

std::unique_ptr<PagedListController<VaultEntry>> vaultListControllerFor(const VaultListQuery& query,
                                                                        const VaultRepo& repo, QObject* parent) {
    // The repository is copied: the controller may outlive the caller's reference.
    auto loader = [query, repo](qint64 limit) {
        // The loader runs after this function has returned, so both lambdas hold the query by
        // value as well. The inner one takes its own limit l, which leaves searchableListStream to
        // decide how many rows to read from the repository for a page of the given limit.
        return searchableListStream<VaultEntry>(query.searchText, &vaultSearchKeys, limit, [query, repo](qint64 l) {
            return repo.watchEntries(l, query.search(), query.favoritesOnly, query.category, query.sort);
        });
    };
    return std::make_unique<PagedListController<VaultEntry>>(std::move(loader), parent);
}

QStringList vaultCategoryChips(const QStringList& categories) {
    QStringList chips = {kVaultAllCategories};
    // Starting from "All" and skipping what is already present keeps "All" first and drops
    // repeats: Email, All, Email becomes All, Email.
    for (const QString& c : categories)
        if (!chips.contains(c)) chips << c;
    return chips;
}

QString vaultCategoryAfterChange(const QString& chosen, const QStringList& chips) {
    // The condition groups as (not "All" and missing from chips). With chips All, Bank a chosen
    // Email turns into "All", while Bank stays. "All" itself is kept without looking at the list.
    return chosen != kVaultAllCategories && !chips.contains(chosen) ? kVaultAllCategories : chosen;
}

// ---- the screen ----

VaultScreen::VaultScreen(std::optional<QString> action, std::optional<QString> initialSearch, VaultScreenDeps deps,
                         QWidget* parent)
    : AppScaffold(tx("menu.vault"), new QWidget, parent), deps_(std::move(deps)), action_(std::move(action)) {
    setObjectName(QStringLiteral("vaultScreen"));
    lifecycle_ = ScreenLifecycle::attach(this, {}, deps_.timers);
    // An injected timer source replaces the real one here, which lets a caller control when the
    // debounce fires.
    debounce_ = (deps_.timers ? *deps_.timers : TimerSource::real()).create();
    if (deps_.go) setOnBack([go = deps_.go] { go(QStringLiteral("/dashboard")); });

    auto* v = new QVBoxLayout(body());
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    // Has to run before the initial search is filled in and before the categories feed starts,
    // since it creates search_ and the chips layout both of them use.
    v->addWidget(buildHeader());

    list_ = new RecordListView<VaultEntry>(
        QStringLiteral("vault"), [](const VaultEntry& e) { return e.id; },
        [this](const VaultEntry& e, int) -> QWidget* {
            // The tile's callbacks capture the entry by value, so they do not depend on the
            // reference the list passes in, which need not outlive this call.
            return new VaultEntryTile(
                e, [this, e] { openDetails(e); },
                [this, e] { detach(confirmDelete(e), this, QStringLiteral("[Vault]")); });
        });
    list_->setObjectName(QStringLiteral("vaultGrid"));
    list_->setGrid(true, RecordGridSettings{VM::tileHeight, VM::tileTargetWidth, VM::maxColumns});
    list_->setGridPadding(QMargins(VM::gridPadding, VM::gridPadding, VM::gridPadding, VM::gridPadding));
    list_->setLoadMoreExtent(VM::loadMoreExtent);
    list_->setCreatedAtOf([](const VaultEntry& e) -> std::optional<Instant> { return e.createdAt; });
    // The query is read when the empty view is built, not when the builder is set, so the choice
    // between "no results" and the welcome text matches the filters of that moment.
    list_->setEmptyBuilder([this](QWidget* parent) { return buildEmptyState(currentQuery().filtered(), parent); });
    list_->setErrorBuilder([](std::exception_ptr, std::function<void()> retry, QWidget* parent) -> QWidget* {
        return new ListLoadErrorView(std::move(retry), parent);
    });
    list_->setOnRetry([this] {
        // Looked up at the time of the retry because requery() replaces the controller; a captured
        // pointer would go stale after the first filter change.
        if (controller_) controller_->retry();
    });
    v->addWidget(list_, 1);

    add_ = new AddButton([this] { detach(openAddVaultEntry(), this, QStringLiteral("[Vault]")); }, this);
    setFloatingAction(add_);

    if (initialSearch && !initialSearch->trimmed().isEmpty()) {
        // The field is set directly so that the first requery() below already searches, without
        // waiting for the debounce. Should setText also report a change, the delayed run finds the
        // same query and stops.
        searchText_ = *initialSearch;
        search_->setText(*initialSearch);
    }
    QPointer<VaultScreen> self(this);
    // The list already exists here, so a feed that delivers at once can requery straight away; the
    // call below then finds that query shown and does nothing.
    categoriesFeed_ = SettingsService::instance().watchListSetting(QStringLiteral("vault_categories"),
                                                                   [self](const QStringList& list) {
                                                                       if (self) self->applyCategories(list);
                                                                   });
    requery();

    // The timer and the feed can both lead to requery(), so they are stopped before the controller
    // is disposed.
    lifecycle_->onRelease([this] {
        debounce_->stop();
        categoriesFeed_.reset();
        if (controller_) controller_->dispose();
    });
    lifecycle_->open();
    // The start action may open a form or begin the tour, whose steps point at widgets on this
    // page, so it waits until the page has been shown once.
    lifecycle_->afterFirstFrame([this] {
        runListStartAction(
            this, action_.value_or(QString()), [this] { return openAddVaultEntry(); }, [this] { startTourOnce(); },
            QStringLiteral("[Vault]"));
    });
}

// Released in the destructor body, while debounce_, categoriesFeed_ and controller_ still exist.
// The release handler uses all three, and members are destroyed as soon as this body ends.
VaultScreen::~VaultScreen() { lifecycle_->release(); }

bool VaultScreen::closed() const { return lifecycle_->isClosed(); }

QWidget* VaultScreen::buildHeader() {
    auto* band = new HeaderBand;
    auto* v = new QVBoxLayout(band);
    v->setContentsMargins(Spacing::xxl, Spacing::lg, Spacing::xxl, Spacing::lg);
    v->setSpacing(0);
    auto* row = new QHBoxLayout();
    row->setSpacing(Spacing::md);

    SearchInput::Options so;
    // Typing is debounced in onSearchChanged(), whereas the clear action applies immediately
    // through clearSearch().
    so.onChanged = [this](const QString& text) { onSearchChanged(text); };
    so.onClear = [this] { clearSearch(); };
    search_ = new SearchInput(so, band);
    search_->setObjectName(QStringLiteral("vaultSearch"));
    // Keyboard focus lands on the inner line edit rather than on the wrapper, so the filter is
    // installed there; eventFilter() compares against the same object.
    search_->input()->installEventFilter(this);
    row->addWidget(search_, 1);

    // The enum travels through the menu as an int inside a QVariant and is cast back in the
    // callback, so the option values, the initial value and setCurrent() must all use that form.
    sortMenu_ = new ListSortMenu(
        {{QVariant(int(VaultSort::nameAz)), QStringLiteral("common.sort_name_az")},
         {QVariant(int(VaultSort::nameZa)), QStringLiteral("common.sort_name_za")},
         {QVariant(int(VaultSort::recent)), QStringLiteral("common.sort_recent")}},
        QVariant(int(sort_)), [this](const QVariant& value) { setSort(VaultSort(value.toInt())); }, band);
    sortMenu_->setObjectName(QStringLiteral("vaultSort"));
    row->addWidget(sortMenu_);

    // The new state is computed from favoritesOnly_ at the tap, and setFavoritesOnly() writes it
    // back to the button, so the screen's field stays the source of truth.
    favourites_ = new VaultFavouriteToggle(
        VM::toggleSide, VM::favouriteIcon, Radius::control, [this] { setFavoritesOnly(!favoritesOnly_); }, band);
    favourites_->setObjectName(QStringLiteral("vaultFavourites"));
    row->addWidget(favourites_);
    v->addLayout(row);

    auto* chipsHolder = new QWidget;
    auto* ch = new QVBoxLayout(chipsHolder);
    // The gap above the chips belongs to the collapsing holder and not to the band, so it can fold
    // away together with the chips.
    ch->setContentsMargins(0, Spacing::lg, 0, 0);
    auto* chipsLine = new QWidget;
    chipsLayout_ = new QHBoxLayout(chipsLine);
    chipsLayout_->setContentsMargins(0, 0, 0, 0);
    chipsLayout_->setSpacing(VM::chipGap);
    auto* scroll = new AppScrollArea(chipsLine, Qt::Horizontal);
    scroll->setFixedHeight(VM::chipRowHeight);
    scroll->setObjectName(QStringLiteral("vaultCategoryChips"));
    ch->addWidget(scroll);
    chipsRow_ = new CollapsibleSection(chipsHolder, false, band);
    v->addWidget(chipsRow_);
    rebuildChips();
    return band;
}

void VaultScreen::rebuildChips() {
    if (!chipsLayout_) return;
    // takeAt() hands over the layout item, which must be deleted separately from its widget. The
    // widget goes through deleteLater() because a tap on a chip reaches this loop from that chip's
    // own callback, and deleting it on the spot would destroy an object still running. The stretch
    // at the end has no widget, hence the check.
    while (QLayoutItem* item = chipsLayout_->takeAt(0)) {
        if (QWidget* w = item->widget()) w->deleteLater();
        delete item;
    }
    chipWidgets_.clear();
    QWidget* line = chipsLayout_->parentWidget();
    for (const QString& c : chips_) {
        // "All" is an internal marker compared by value and gets its label from a separate key; c
        // itself stays untranslated, since it is what setCategory() and the query receive.
        const QString label = c == kVaultAllCategories ? tx("common.all") : translate(c);
        auto* chip = new CategoryChip(
            label, c == category_, [this, c] { setCategory(c); }, line);
        chip->setProperty("category", c);
        chipWidgets_ << chip;
        chipsLayout_->addWidget(chip);
    }
    chipsLayout_->addStretch(1);
    // The row sits inside a scroll area, so it is resized to its new chips after they and the
    // stretch have been added.
    line->adjustSize();
}

bool VaultScreen::eventFilter(QObject* watched, QEvent* event) {
    // search_ is still null until buildHeader() creates it. The event is observed and then passed
    // on to the base class, so the line edit handles its focus as usual.
    if (search_ && watched == search_->input() &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        onSearchFocusChanged(event->type() == QEvent::FocusIn);
    }
    return AppScaffold::eventFilter(watched, event);
}

// The chips make room while the search has the keyboard.
void VaultScreen::onSearchFocusChanged(bool focused) {
    searchFocused_ = focused;
    if (chipsRow_) chipsRow_->setCollapsed(searchFocused_);
}

VaultListQuery VaultScreen::currentQuery() const {
    VaultListQuery q;
    q.searchText = searchText_;
    // "All" is left out of the query as no category; passing it on would look for entries whose
    // category is literally "All".
    if (category_ != kVaultAllCategories) q.category = category_;
    q.favoritesOnly = favoritesOnly_;
    q.sort = sort_;
    return q;
}

void VaultScreen::requery() {
    const VaultListQuery q = currentQuery();
    // Setting a filter to the value it already has ends here, which keeps the loaded pages and
    // avoids a restart from the first one.
    if (shownQuery_ && *shownQuery_ == q) return;
    shownQuery_ = q;
    std::unique_ptr<PagedListController<VaultEntry>> next = vaultListControllerFor(q, deps_.repo);
    // The list moves to the new controller before the old one is disposed, so it is not left
    // following a dead one. It gets a raw pointer; ownership passes to controller_ below, and that
    // assignment destroys the old controller.
    list_->follow(next.get(), QVariant(q.key()));
    if (controller_) controller_->dispose();
    controller_ = std::move(next);
}

void VaultScreen::onSearchChanged(const QString& text) {
    QPointer<VaultScreen> self(this);
    // searchText_ changes when the timer fires, not on the keystroke, so currentQuery() still
    // describes the grid shown in the meantime. The screen may close during the wait, so the
    // callback checks both its existence and its closed state.
    debounce_->start(std::chrono::milliseconds(VM::searchDebounceMs), [self, text] {
        if (!self || self->closed()) return;
        self->searchText_ = text;
        self->requery();
    });
}

void VaultScreen::clearSearch() {
    // Stopped first, or a pending run could bring the old text back after the clear.
    debounce_->stop();
    if (search_ && !search_->text().isEmpty()) search_->setText(QString());
    searchText_.clear();
    requery();
}

void VaultScreen::setCategory(const QString& category) {
    category_ = category;
    // A chip's look is fixed when it is made, so moving the accent means rebuilding the row, even
    // if requery() then finds nothing to change.
    rebuildChips();
    requery();
}

void VaultScreen::setFavoritesOnly(bool on) {
    favoritesOnly_ = on;
    if (favourites_) favourites_->setOn(on);
    requery();
}

void VaultScreen::setSort(VaultSort sort) {
    sort_ = sort;
    if (sortMenu_) sortMenu_->setCurrent(QVariant(int(sort)));
    requery();
}

void VaultScreen::applyCategories(const QStringList& categories) {
    if (closed()) return;
    chips_ = vaultCategoryChips(categories);
    // Settled before the rebuild so the right chip is accented. If Email was chosen and the new
    // list holds just Bank, the chips become All, Bank, the choice becomes "All", and the requery
    // drops the category filter.
    category_ = vaultCategoryAfterChange(category_, chips_);
    rebuildChips();
    if (list_) requery();
}

QWidget* VaultScreen::buildEmptyState(bool filtered, QWidget* parent) {
    auto* view =
        new ListEmptyView(filtered ? ListEmptySpec::noResults()
                                   : ListEmptySpec::emptyState(QStringLiteral("shield"), ListEmptySpec::Badge::circle,
                                                               QStringLiteral("vault.empty_title"),
                                                               QStringLiteral("vault.empty_subtitle")),
                          parent);
    view->setObjectName(filtered ? QStringLiteral("vaultNoResults") : QStringLiteral("vaultWelcome"));
    return view;
}

void VaultScreen::openDetails(const VaultEntry& entry) {
    if (deps_.openDetails) deps_.openDetails(entry.id);
}

QCoro::Task<void> VaultScreen::openAddVaultEntry() {
    // An injected form takes precedence over the router's; with neither set the task completes
    // without opening anything.
    if (deps_.openAdd) {
        QCoro::Task<void> form = deps_.openAdd();
        co_await std::move(form);
    } else if (deps_.router) {
        QCoro::Task<void> form = AddVaultEntryScreen::open(*deps_.router, std::nullopt);
        co_await std::move(form);
    }
}

// The entry is taken by value because the coroutine outlives the call that starts it: the tile
// holding the original may be replaced while the question is open.
QCoro::Task<void> VaultScreen::confirmDelete(VaultEntry entry) {
    QPointer<VaultScreen> self(this);
    QCoro::Task<bool> ask = askVaultDelete(this, entry.title, deps_.confirmDelete);
    const bool confirmed = co_await std::move(ask);
    // Anything may have happened to the screen during the wait, so it is checked again after each
    // co_await, before members are used or a toast is shown.
    if (!confirmed || !self || self->closed()) co_return;
    try {
        QCoro::Task<void> remove = self->deps_.repo.deleteEntry(entry.id);
        co_await std::move(remove);
        if (self && !self->closed()) showSuccessToast(self, tx("vault.delete_success"));
    } catch (...) {
        // A failure is logged even if the screen has gone; the toast needs an open screen. The
        // entry's removal from the grid is left to the watched stream, so nothing is taken out by
        // hand here.
        debugLog(QStringLiteral("[Vault] delete error: ") + errorTextWithoutDetails(std::current_exception()));
        if (self && !self->closed()) showErrorToast(self, tx("common.error"));
    }
}

void VaultScreen::startTourOnce() {
    if (tourStarted_ || closed()) return;
    // Set before asking whether the tour is due, so a later call returns early even when the first
    // one found nothing to run.
    tourStarted_ = true;
    const bool due = deps_.tourActive ? deps_.tourActive() : isTourActive(QStringLiteral("vault"));
    if (!due) return;
    if (deps_.runTour)
        deps_.runTour();
    else
        runVaultTour();
}

void VaultScreen::runVaultTour() {
    // The second text of each row is the object name given to a widget in buildHeader() or
    // AddButton; renaming a widget there means changing it here too.
    const QList<TourStepRow> rows = {
        {QStringLiteral("search"), QStringLiteral("vaultSearch")},
        {QStringLiteral("sort"), QStringLiteral("vaultSort")},
        {QStringLiteral("favorites"), QStringLiteral("vaultFavourites"), TourShape::Circle},
        {QStringLiteral("category_filter"), QStringLiteral("vaultCategoryChips")},
        {QStringLiteral("add"), QStringLiteral("vaultAddButton"), TourShape::Circle, TourSide::Top},
    };
    // The hooks run after this method has returned, when the screen or the router may be gone, so
    // both are held through QPointer.
    QPointer<VaultScreen> self(this);
    QPointer<AppRouter> router(deps_.router);
    ScreenTourHooks hooks;
    hooks.onFinish = [self, router] {
        if (!self) return;
        ModuleTourEnd end;
        end.addTourId = QStringLiteral("vault_add");
        // Asked for later rather than built now; it yields null once the router is gone or when
        // none was given.
        end.addScreen = [router]() -> QWidget* {
            return router ? AddVaultEntryScreen::build(*router, std::nullopt) : nullptr;
        };
        detachTourEnd(finishModuleTour(self.data(), QStringLiteral("vault"), true, end), QStringLiteral("vault"),
                      TourEndKind::finish);
    };
    // Skipping passes false and no ModuleTourEnd, so unlike a finish it does not lead on to the
    // add form's tour.
    hooks.onSkipModule = [self] {
        if (self)
            detachTourEnd(finishModuleTour(self.data(), QStringLiteral("vault"), false), QStringLiteral("vault"),
                          TourEndKind::skip);
    };
    runScreenTour(this, QStringLiteral("vault"), buildTourSteps(QStringLiteral("vault"), rows), true, hooks);
}

}  // namespace qw
