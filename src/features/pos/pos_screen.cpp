/*
 * Builds the counter's selling screen, with a product grid, category chips and a search field on
 * the left and the cart panel on the right. Watched inventory items pass through setProducts into
 * a catalogue index, which refreshGrid filters by the chosen category and the current search
 * result. Cart changes reach the grid by signal, while touch mode and the open-sheet flag live in
 * the shared PosScreenState and decide whether the search field may claim keys and focus. The
 * constructor does the wiring, and one release step undoes the application-wide key filter, the
 * timer, the search and the item watch. Work that can finish late checks that the screen still
 * exists and is not closed.
 */
#include "features/pos/pos_screen.h"

#include "core/async.h"
#include "core/timer.h"
#include "core/translations.h"
#include "data/table_watch.h"
#include "features/framework/screen_tour.h"
#include "features/inventory/inventory_repo.h"
#include "features/onboarding/tour_runner.h"
#include "features/onboarding/tour_service.h"
#include "features/pos/pos_cart_panel.h"
#include "features/pos/pos_cart_store.h"
#include "features/pos/pos_catalogue.h"
#include "features/pos/pos_catalogue_widgets.h"
#include "features/pos/pos_dialogs.h"
#include "features/pos/pos_screen_state.h"
#include "search/secici_arama.h"
#include "ui/app_icons.h"
#include "ui/app_router.h"
#include "ui/display/app_text.h"
#include "ui/lists/app_scroll_area.h"
#include "ui/lists/search_input.h"
#include "ui/screen_lifecycle.h"
#include "ui/style/pos_style.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace qw {

namespace PM = PosMetrics;

namespace {

// Counted from the last change of the text, as a new change restarts the wait.
constexpr std::chrono::milliseconds kSearchDebounce{300};

// Equal stretches above and below hold the content in the middle; the horizontal alignment keeps
// it from being widened to the page.
QWidget* centred(QWidget* content, QWidget* parent = nullptr) {
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->addStretch(1);
    column->addWidget(content, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return box;
}

// Tells whether a key press belongs to a text field the user can write in. Read-only fields don't
// count, and a null widget gives false because qobject_cast passes null through.
bool isEditableText(QWidget* w) {
    if (auto* line = qobject_cast<QLineEdit*>(w)) return !line->isReadOnly();
    if (auto* text = qobject_cast<QTextEdit*>(w)) return !text->isReadOnly();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) return !plain->isReadOnly();
    return false;
}

}  // namespace

PosScreen::PosScreen(Deps deps, QWidget* parent)
    : AppScaffold(translate(QStringLiteral("pos.title")), new QWidget, parent), deps_(std::move(deps)) {
    setObjectName(QStringLiteral("posScreen"));
    ScreenLifecycle::Steps steps;
    // Texts carry the theme's colours: a new theme rebuilds them.
    steps.dependencies = [this](ScreenLifecycle::Change why) {
        if (why != ScreenLifecycle::Change::Theme && why != ScreenLifecycle::Change::Language) return;
        panel_->rebuild();
        rebuildChips();
        refreshGrid();
    };
    // Must come before any code that can ask closed(), which uses this object without a null
    // check.
    lifecycle_ = ScreenLifecycle::attach(this, steps, deps_.timers);
    PosSaleActions standard =
        PosSaleActions::standard(PosSaleActionsDeps{deps_.cart, deps_.inventory, deps_.preferences, {}});
    // An action given by the caller wins; only those left empty are taken from the standard set.
    auto fill = [](auto& mine, auto& fallback) {
        if (!mine) mine = fallback;
    };
    fill(deps_.actions.addByCode, standard.addByCode);
    fill(deps_.actions.addFreeLine, standard.addFreeLine);
    fill(deps_.actions.restoreOpenCart, standard.restoreOpenCart);
    fill(deps_.actions.parkCurrentSale, standard.parkCurrentSale);
    fill(deps_.actions.restoreParkedSale, standard.restoreParkedSale);
    fill(deps_.actions.openHistory, standard.openHistory);
    fill(deps_.actions.editLinePrice, standard.editLinePrice);
    fill(deps_.actions.editFreeLine, standard.editFreeLine);
    searchTimer_ = (deps_.timers ? *deps_.timers : TimerSource::real()).create();
    setOnBack([this] { leave(); });

    auto searchFn = deps_.search;
    SeciciArama::WatchFunction watch;
    // The table watch goes only with the built-in search. A search function passed in gets none,
    // so stock changes don't run it again by this way.
    if (!searchFn) {
        InventoryRepo* repo = &inventory();
        searchFn = [repo](const QString& text) { return searchInventoryIds(*repo, text); };
        // A stock change runs the active search again.
        watch = tableChangeSubscriber(repo->database());
    }
    searchController_ = std::make_unique<SeciciArama>(
        searchFn,
        [this] {
            if (!closed()) refreshGrid();
        },
        QStringList{QStringLiteral("inventory")}, watch);

    auto* outer = new QVBoxLayout(body());
    outer->setContentsMargins(0, 0, 0, 0);
    states_ = new QStackedWidget(body());
    outer->addWidget(states_);
    // A stacked widget shows the first page added to it, so this text is visible until setProducts
    // or the error handler picks another page.
    auto* spinner = new AppText(translate(QStringLiteral("common.loading")),
                                AppTextStyles::bodyMedium().withColor(Palette::textMuted()), 1);
    states_->addWidget(centred(spinner));
    auto* failed = new AppText(translate(QStringLiteral("pos.load_failed")),
                               AppTextStyles::bodyMedium().withColor(Palette::textMuted()), 2);
    failedPage_ = centred(failed);
    states_->addWidget(failedPage_);

    loadedPage_ = new QWidget;
    auto* columns = new QHBoxLayout(loadedPage_);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(0);
    auto* left = new QWidget(loadedPage_);
    auto* leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(0, 0, 0, 0);
    leftColumn->setSpacing(0);

    auto* header = new QWidget(left);
    auto* headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(PM::pagePadding, PM::pagePadding, PM::pagePadding, 0);
    headerColumn->setSpacing(Spacing::md);
    auto* row = new QHBoxLayout();
    row->setSpacing(PM::rowGap);
    // Made in the header before the search, so that it comes before it in the Tab order as on screen.
    toggle_ = new PosFocusToggle(
        false,
        [] {
            PosScreenState& s = PosScreenState::instance();
            s.setTouchMode(!s.touchMode());
        },
        header);
    toggle_->setObjectName(PosTourKeys::touchMode);
    row->addWidget(toggle_);
    SearchInput::Options so;
    so.hint = translate(QStringLiteral("pos.search_hint"));
    so.highlighted = true;
    // The flag is up while the screen itself sets the text. Without this check those calls would
    // start a second, delayed search next to the one their callers arrange.
    so.onChanged = [this](const QString& text) {
        if (!handlingKey_) scheduleSearch(text);
    };
    so.onClear = [this] {
        scheduleSearch(QString());
        if (!touchMode()) focusSearch();
    };
    so.onSubmitted = [this](const QString& text) { submitSearch(text); };
    search_ = new SearchInput(so, header);
    search_->setObjectName(PosTourKeys::search);
    row->addWidget(search_, 1);
    freeLine_ = new PosSquareIconButton(QStringLiteral("playlist_add"), [this] {
        detach(deps_.actions.addFreeLine(this), this, QStringLiteral("PosScreen"));
    });
    freeLine_->setObjectName(PosTourKeys::freeLine);
    row->addWidget(freeLine_);
    history_ = new PosHistoryButton([this] { detach(openHistory(), this, QStringLiteral("PosScreen")); });
    history_->setObjectName(PosTourKeys::history);
    row->addWidget(history_);
    parked_ = new PosSquareIconButton(QStringLiteral("playlist_play"), [this] { openParkedSales(); });
    parked_->setObjectName(QStringLiteral("posParkedButton"));
    row->addWidget(parked_);
    headerColumn->addLayout(row);

    auto* stripHost = new QWidget;
    stripRow_ = new QHBoxLayout(stripHost);
    stripRow_->setContentsMargins(0, 0, 0, 0);
    stripRow_->setSpacing(PM::chipGap);
    // The stretch stays last: rebuildChips inserts its chips in front of it, which keeps them
    // together at the start of the strip.
    stripRow_->addStretch(1);
    auto* stripScroll = new AppScrollArea(stripHost, Qt::Horizontal);
    stripScroll->setFixedHeight(PM::chipHeight + Spacing::xs);
    strip_ = stripScroll;
    strip_->setObjectName(PosTourKeys::category);
    headerColumn->addWidget(strip_);
    leftColumn->addWidget(header);

    area_ = new QStackedWidget(left);
    area_->setObjectName(PosTourKeys::grid);
    grid_ = new PosProductGrid([this](const InventoryItem& item) { cart().addItem(item); },
                               [this](const InventoryItem& item) {
                                   if (deps_.push) deps_.push(QStringLiteral("/inventory/") + item.id);
                               });
    area_->addWidget(grid_);
    empty_ = new QWidget;
    empty_->setObjectName(QStringLiteral("posEmptyProducts"));
    // refreshGrid casts this widget's layout to QVBoxLayout without a check, so the layout must be
    // made here and stay of this type.
    new QVBoxLayout(empty_);
    area_->addWidget(empty_);
    leftColumn->addWidget(area_, 1);
    columns->addWidget(left, 1);

    PosCartPanel::Deps pd;
    pd.cart = deps_.cart;
    pd.onCheckout = [this] { openCheckout(); };
    pd.onPark = [this] { deps_.actions.parkCurrentSale(this); };
    pd.onParkedSales = [this] { openParkedSales(); };
    pd.onHistory = [this] { detach(openHistory(), this, QStringLiteral("PosScreen")); };
    pd.onSetQuantity = [this](const PosCartLine& line) {
        detach(showSetQuantitySheet(this, line), this, QStringLiteral("PosScreen"));
    };
    pd.onTax = [this](const PosCartLine& line) {
        detach(showLineTaxSheet(this, line, posTaxRatesOf()), this, QStringLiteral("PosScreen"));
    };
    pd.onPrice = [this](const PosCartLine& line) {
        detach(deps_.actions.editLinePrice(this, line), this, QStringLiteral("PosScreen"));
    };
    pd.onFreeLine = [this](const PosCartLine& line) {
        detach(deps_.actions.editFreeLine(this, line), this, QStringLiteral("PosScreen"));
    };
    panel_ = new PosCartPanel(pd, loadedPage_);
    panel_->setObjectName(PosTourKeys::cart);
    columns->addWidget(panel_);
    states_->addWidget(loadedPage_);

    // The grid is the context object, so Qt ends the connection when the grid is destroyed.
    connect(&cart(), &PosCartStore::cartChanged, grid_, [this](const PosCart& c) {
        grid_->setCart(c);
        // Parking clears the cart and a restore fills it: the parked count may have changed.
        refreshParkedButton();
    });
    refreshParkedButton();
    // The signal reports only later changes, and the cart may already hold lines when the screen
    // opens.
    grid_->setCart(cart().cart());
    connect(&PosScreenState::instance(), &PosScreenState::touchModeChanged, this, [this] { applyTouchMode(); });
    // The pending count is shared too: the signal brings changes, and the present value is set by
    // hand after the day has been refreshed.
    PosPendingToday& pending = PosPendingToday::instance();
    connect(&pending, &PosPendingToday::changed, this, [this](int n) { history_->setPending(n); });
    pending.refreshDay();
    history_->setPending(pending.value());

    // The field loses its focus while the screen is destroyed: by then the screen has closed, and
    // the call must not reach it.
    auto open = std::make_shared<bool>(true);
    search_->onFocusChange([this, open](bool focused) {
        if (*open) keepSearchFocus(focused);
    });
    // Key presses of the whole application reach the screen while it is open.
    qApp->installEventFilter(this);

    // Runs through close(), which the destructor calls too. The flag drops first so that later
    // steps can't set off a focus call, and a cart save still waiting is written out at the end.
    lifecycle_->onRelease([this, open] {
        *open = false;
        qApp->removeEventFilter(this);
        searchTimer_->stop();
        searchController_->close();
        items_.cancel();
        cart().flushSave();
    });
    lifecycle_->open();
    // Touch mode is shared state and may already be on, so it is applied once by hand; the signal
    // covers later switches.
    applyTouchMode();

    items_ = deps_.watchItems ? deps_.watchItems() : inventory().watchAllItems();
    items_.listen(
        [this](const std::vector<InventoryItem>& items) {
            // Only items enabled for the counter go on. If none of them is, the catalogue is empty
            // and the grid's place shows the "no products" text, not the failure page.
            if (closed()) return;
            std::vector<InventoryItem> offered;
            for (const InventoryItem& i : items)
                if (i.posEnabled) offered.push_back(i);
            setProducts(std::move(offered));
        },
        [this](std::exception_ptr) {
            // The failure page is not final: if another list arrives, setProducts switches to the
            // loaded page.
            if (!closed()) states_->setCurrentWidget(failedPage_);
        });

    // Restoring the open cart runs detached and may take longer than the screen lives. The check
    // handed to it answers false once the screen is gone, closed or hidden.
    QPointer<PosScreen> self(this);
    detach(deps_.actions.restoreOpenCart(this, [self] { return self && !self->closed() && self->isVisible(); }), this,
           QStringLiteral("PosScreen"));
}

// Called from the body, where the members and child widgets the release step uses are still alive.
PosScreen::~PosScreen() { close(); }

bool PosScreen::closed() const { return lifecycle_->isClosed(); }

void PosScreen::close() { lifecycle_->release(); }

// A store passed in wins over the shared instance; inventory() follows the same rule.
PosCartStore& PosScreen::cart() const { return deps_.cart ? *deps_.cart : PosCartStore::instance(); }

InventoryRepo& PosScreen::inventory() const { return deps_.inventory ? *deps_.inventory : InventoryRepo::instance(); }

bool PosScreen::touchMode() const { return PosScreenState::instance().touchMode(); }

// Takes a new item list at the first load and again on later inventory changes. The index is
// replaced first, since the chips and the grid are both drawn from it.
void PosScreen::setProducts(std::vector<InventoryItem> products) {
    catalogue_ = PosCatalogueIndex(std::move(products));
    // When the last item of the selected category disappears, the choice falls back to all
    // products. Otherwise the grid would stay empty with no chip shown as selected.
    if (category_ && !catalogue_.categories().contains(*category_)) category_.reset();
    rebuildChips();
    refreshGrid();
    states_->setCurrentWidget(loadedPage_);
    // Stock changes come through here as well; the flag keeps them from pulling the focus back or
    // starting the tour again.
    if (!loaded_) {
        loaded_ = true;
        // Waits for a frame because the loaded page has only just been made current, and both the
        // focus and the tour point at widgets on it.
        lifecycle_->afterFirstFrame([this] {
            if (!autofocusDone_ && !touchMode()) {
                autofocusDone_ = true;
                focusSearch();
            }
            startTour();
        });
    }
}

// Shown only while at least one sale is parked; the list is loaded again on each call.
void PosScreen::refreshParkedButton() { parked_->setVisible(!ParkedSalesStore(deps_.preferences).load().empty()); }

void PosScreen::openParkedSales() {
    // The lambda captures nothing, and its arguments are copied into the coroutine's frame, so the
    // task stays valid after this method returns. The guarded pointer is tested after the wait
    // because the screen may be gone by then.
    auto run = [](QPointer<PosScreen> self, PosSaleActions actions, ParkedSalesStore store) -> QCoro::Task<void> {
        QCoro::Task<void> showing = showParkedSalesSheet(self, actions, store);
        co_await std::move(showing);
        if (self && !self->closed()) self->refreshParkedButton();
    };
    detach(run(QPointer<PosScreen>(this), deps_.actions, ParkedSalesStore(deps_.preferences)), this,
           QStringLiteral("PosScreen"));
}

void PosScreen::rebuildChips() {
    // A click on a chip leads here from that chip's own handler, so deleting it at once would
    // destroy an object still in use. It is hidden now, to leave no old chip on screen, and
    // deleted by the event loop.
    for (PosCategoryChip* c : chips_) {
        c->hide();
        c->deleteLater();
    }
    chips_.clear();
    const QStringList& categories = catalogue_.categories();
    strip_->setVisible(!categories.isEmpty());
    if (categories.isEmpty()) return;
    int at = 0;
    auto add = [&](const QString& text, bool selected, std::optional<QString> choice) {
        auto* chip = new PosCategoryChip(text, selected, [this, choice] { selectCategory(choice); });
        // Clicking a chip leaves the keyboard focus where it is, normally in the search field.
        chip->setFocusPolicy(Qt::NoFocus);
        stripRow_->insertWidget(at++, chip);
        chips_ << chip;
    };
    // The first chip stands for all products and carries an empty choice. While category_ is empty
    // no category chip compares equal to it, so this is the one drawn as selected.
    add(translate(QStringLiteral("pos.all")), !category_, std::nullopt);
    for (const QString& c : categories) add(posCategoryLabel(c), category_ == c, c);
}

void PosScreen::selectCategory(std::optional<QString> category) {
    category_ = std::move(category);
    rebuildChips();
    refreshGrid();
}

// Shows the products that pass both the category and the search, or a message page when none does.
// Called whenever the products, category, search result, theme or language change.
void PosScreen::refreshGrid() {
    std::vector<InventoryItem> visible = catalogue_.visible(category_, searchController_.get());
    // Asked before the list is moved into the grid, as its content can't be relied on afterwards.
    const bool none = visible.empty();
    grid_->setProducts(std::move(visible));
    if (!none) {
        area_->setCurrentWidget(grid_);
        return;
    }
    // The message page is emptied and built anew, because its text depends on why nothing is shown
    // and its colours on the theme.
    auto* column = static_cast<QVBoxLayout*>(empty_->layout());
    // takeAt hands the layout item to the caller, and deleting the item does not delete the widget
    // in it, so both are released here. Stretches have no widget.
    while (QLayoutItem* item = column->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    // Separates a catalogue without products, which also gets a hint, from a category or search
    // that matches nothing.
    const bool noProducts = catalogue_.products().empty();
    column->addStretch(1);
    auto* icon = new QLabel(empty_);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(AppIcons::pixmap(noProducts ? QStringLiteral("inventory_2") : QStringLiteral("search_off"),
                                     IconSize::hero, Palette::textMuted(), devicePixelRatioF()));
    column->addWidget(icon);
    auto* title =
        new AppText(translate(noProducts ? QStringLiteral("pos.no_products") : QStringLiteral("common.no_results")),
                    AppTextStyles::titleMedium().withColor(Palette::textSecondary()), 1);
    title->setAlignment(Qt::AlignCenter);
    title->setObjectName(QStringLiteral("posEmptyTitle"));
    column->addWidget(title);
    if (noProducts) {
        auto* hint = new AppText(translate(QStringLiteral("pos.no_products_hint")),
                                 AppTextStyles::bodyMedium().withColor(Palette::textMuted()), 3);
        hint->setAlignment(Qt::AlignCenter);
        column->addWidget(hint);
    }
    // Twice the stretch of the top, so the message sits a third of the way down the free space.
    column->addStretch(2);
    area_->setCurrentWidget(empty_);
}

// Carries the shared mode into the widgets. The toggle button only changes PosScreenState; its
// signal then leads here, so a change made elsewhere has the same effect.
void PosScreen::applyTouchMode() {
    const bool on = touchMode();
    toggle_->setOn(on);
    grid_->setTouchMode(on);
    panel_->setTouchMode(on);
    panel_->setFixedWidth(on ? PM::cartWidthTouch : PM::cartWidth);
}

void PosScreen::focusSearch() {
    if (closed()) return;
    // The reason matters: the event filter records it, and reclaimFocus must not mistake this call
    // for a move with the Tab key.
    search_->input()->setFocus(Qt::OtherFocusReason);
}

// Typing "c", "co", "cof" at 100 ms intervals runs one search, for "cof", 300 ms after the last
// letter.
void PosScreen::scheduleSearch(const QString& text) {
    searchTimer_->stop();
    searchTimer_->start(kSearchDebounce, [this, text] {
        if (!closed()) searchController_->setQuery(text);
    });
}

// Passes the entered text and the loaded products to addByCode, then makes the field ready for the
// next entry without waiting for the result.
void PosScreen::submitSearch(const QString& text) {
    detach(deps_.actions.addByCode(this, text, catalogue_.products()), this, QStringLiteral("PosScreen"));
    handlingKey_ = true;
    search_->setText(QString());
    handlingKey_ = false;
    // A search still waiting for the submitted text would otherwise fire later and filter the grid
    // under an empty field.
    searchTimer_->stop();
    searchController_->setQuery(QString());
    refreshGrid();
    focusSearch();
}

void PosScreen::openCheckout() {
    // F1 and the panel's button both end up here; an empty cart or a sheet already open makes the
    // call do nothing.
    if (cart().cart().isEmpty() || PosScreenState::instance().sheetOpen()) return;
    auto run = [](QPointer<PosScreen> self, std::function<QCoro::Task<void>(QWidget*)> show) -> QCoro::Task<void> {
        {
            // The checkout lies over the window and can outlive this screen (a sign-out or a
            // link goes elsewhere under it); the flag goes back when it closes, whatever happened.
            const PosSheetOpenScope open;
            if (show) {
                QCoro::Task<void> showing = show(self);
                co_await std::move(showing);
            }
        }
        // The inner block has ended by now, so the sheet flag is no longer held by this checkout
        // when the field takes the focus. The screen may have been closed meanwhile, in which case
        // it is not touched.
        if (!self || self->closed()) co_return;
        self->focusSearch();
    };
    detach(run(QPointer<PosScreen>(this), deps_.showCheckout), this, QStringLiteral("PosScreen"));
}

void PosScreen::leave() {
    // The mode lives in shared state and would otherwise still be on the next time the screen
    // opens.
    PosScreenState::instance().setTouchMode(false);
    if (deps_.go) deps_.go(QStringLiteral("/dashboard"));
}

QCoro::Task<void> PosScreen::openHistory() {
    // Taken before the first wait, since the screen may be destroyed while the history is open. In
    // touch mode the focus is not returned to the search field.
    const QPointer<PosScreen> self(this);
    QCoro::Task<void> showing = deps_.actions.openHistory(this);
    co_await std::move(showing);
    if (!self || self->closed() || self->touchMode()) co_return;
    self->focusSearch();
}

// True without a router, and when the current page is this screen or contains it. A router with no
// current page gives false.
bool PosScreen::routeIsCurrent() const {
    AppRouter* router = deps_.router;
    if (!router) return true;
    QWidget* current = router->currentPage();
    return current == this || (current && current->isAncestorOf(this));
}

// Sees the events of the whole application, not just this screen's, so handleKey has to decide
// whether a press concerns it.
bool PosScreen::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        // The same press travels up from the focused widget; handle it once, at its target.
        auto* w = static_cast<QWidget*>(watched);
        if (w == QApplication::focusWidget() || (!QApplication::focusWidget() && w->isWindow())) {
            // Consumes the press: handleKey has dealt with it, and the focused widget must not act
            // on it too.
            if (handleKey(static_cast<QKeyEvent*>(event))) return true;
        }
    } else if (event->type() == QEvent::FocusIn) {
        // Remembered for reclaimFocus, which treats a move by Tab differently from a click.
        lastFocusReason_ = static_cast<QFocusEvent*>(event)->reason();
    }
    return AppScaffold::eventFilter(watched, event);
}

// Opens the checkout on F1 and sends letters and digits typed outside a text field into the
// search. F1 is tested first, so it also works from inside the search field and in touch mode.
bool PosScreen::handleKey(QKeyEvent* event) {
    if (closed() || !isVisible() || PosScreenState::instance().sheetOpen()) return false;
    // A press meant for another active window, such as a dialog, is left to it. With no active
    // window at all the press is accepted.
    if (window() != QApplication::activeWindow() && QApplication::activeWindow()) return false;
    if (event->key() == Qt::Key_F1) {
        openCheckout();
        return true;
    }
    QWidget* focus = QApplication::focusWidget();
    if (focus == search_->input() || !routeIsCurrent() || touchMode() || isEditableText(focus)) return false;
    // Exactly one ASCII letter or digit. Space, Enter and the arrow keys don't match, so a focused
    // button or list keeps them.
    static const QRegularExpression single(QStringLiteral("^[0-9A-Za-z]$"));
    // Shift is not in this list, so capitals pass, while combinations such as Ctrl+C stay
    // shortcuts.
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    if (!single.match(event->text()).hasMatch()) return false;
    const QString text = search_->text() + event->text();
    // Setting the text would report a change and schedule a search; the flag holds that back, and
    // the single search is scheduled below.
    handlingKey_ = true;
    search_->setText(text);
    handlingKey_ = false;
    // Puts the cursor behind the new character, so that the next one, now typed into the field
    // itself, follows it: "co" and "f" make "cof".
    search_->input()->setCursorPosition(int(text.size()));
    focusSearch();
    scheduleSearch(text);
    return true;
}

// Called when the search field gains or loses the focus. A loss is answered by a delayed check,
// and the flag joins several losses before that check into one.
void PosScreen::keepSearchFocus(bool focused) {
    if (focused || refocusScheduled_ || closed()) return;
    if (PosScreenState::instance().sheetOpen() || touchMode() || !routeIsCurrent()) return;
    refocusScheduled_ = true;
    // The zero delay lets Qt finish the focus change, so reclaimFocus can see which widget
    // received it. With the screen as context, the call is dropped if the screen is destroyed
    // first.
    QTimer::singleShot(0, this, [this] { reclaimFocus(); });
}

void PosScreen::reclaimFocus() {
    // Cleared before the tests, or an early return would block later attempts. The conditions are
    // asked again because a sheet or another page may have opened in between.
    refocusScheduled_ = false;
    if (closed() || PosScreenState::instance().sheetOpen() || touchMode() || !routeIsCurrent()) return;
    // A control reached with the keyboard keeps the focus; a click elsewhere gives it back.
    QWidget* focus = QApplication::focusWidget();
    const bool byKeyboard = lastFocusReason_ == Qt::TabFocusReason || lastFocusReason_ == Qt::BacktabFocusReason;
    if (focus && focus != search_->input() && byKeyboard) return;
    // Another text field the user clicked into keeps the focus too, so typing there isn't
    // interrupted; a clicked button gives it back.
    if (isEditableText(focus) && focus != search_->input()) return;
    focusSearch();
}

void PosScreen::startTour() {
    if (closed() || tourStarted_) return;
    // Set before asking whether the tour is active, so that question is put at most once for this
    // screen.
    tourStarted_ = true;
    const QString id = QStringLiteral("pos");
    if (!isTourActive(id)) return;
    namespace K = PosTourKeys;
    // The keys are the object names given to the widgets in the constructor, and must match them
    // for a step to find its target.
    QList<TourStepRow> rows = {
        {QStringLiteral("touch_mode"), K::touchMode, TourShape::Circle},
        {QStringLiteral("search"), K::search, TourShape::RoundedRect},
        {QStringLiteral("free_line"), K::freeLine, TourShape::Circle},
        {QStringLiteral("history"), K::history, TourShape::Circle},
    };
    // The category strip is hidden when there are no categories, so an empty catalogue gets no
    // step for it. Appending here places the step between the history and the grid.
    if (!catalogue_.products().empty())
        rows << TourStepRow{QStringLiteral("category"), K::category, TourShape::RoundedRect};
    rows << TourStepRow{QStringLiteral("grid"), K::grid, TourShape::RoundedRect, TourSide::Bottom, true}
         << TourStepRow{QStringLiteral("cart"), K::cart, TourShape::RoundedRect, TourSide::Bottom, true};
    runScreenTour(this, id, buildTourSteps(id, rows), true);
}

}  // namespace qw
