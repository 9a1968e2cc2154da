/*
 * Runs the search box in two settings: embedded in a form, or as a card on a dialog layer. Typing
 * goes through a debounce into search(), the history button goes to loadRecent(), and both end in
 * setRows(), which closes the open row and recomputes the height. Results, highlight and expanded
 * row live in Spark; SparkResultList reads them back to paint and to map clicks, so state changes
 * are followed by refresh(). Coroutines compare requestCounter_ or expandedRow_ after waiting and
 * drop answers that came too late. SparkOverlayLayer places the card and reports one result
 * through finish().
 */
#include "features/spark/spark.h"

#include "core/async.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/timer.h"
#include "core/translations.h"
#include "features/spark/spark_global_search.h"
#include "features/spark/spark_module_search.h"
#include "features/spark/spark_result_row.h"
#include "ui/app_router.h"
#include "ui/display/brand_gradient.h"
#include "ui/display/display_kit.h"
#include "ui/motion.h"
#include "ui/running_border.h"
#include "ui/style/palette.h"
#include "ui/style/spark_style.h"
#include "ui/theme_service.h"

#include <QApplication>
#include <QCoroSignal>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

namespace qw {

namespace {

using namespace SparkMetrics;

// The query box: on-screen keyboards show a search key for Enter.
class SparkQueryBox : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override {
        if (query == Qt::ImEnterKeyType) return int(Qt::EnterKeySearch);
        return QLineEdit::inputMethodQuery(query);
    }
};

}  // namespace

QSet<TodoLinkType> sparkLinkableKinds() {
    return {TodoLinkType::client,    TodoLinkType::job,      TodoLinkType::invoice,
            TodoLinkType::vehicle,   TodoLinkType::property, TodoLinkType::inbound,
            TodoLinkType::inventory, TodoLinkType::expense,  TodoLinkType::vault};
}

// ---- Spark ----

Spark::Spark(SparkOptions options, SparkDeps deps, QWidget* parent)
    : QWidget(parent), options_(std::move(options)), deps_(std::move(deps)) {
    setObjectName(QStringLiteral("spark"));
    setAttribute(Qt::WA_TranslucentBackground);
    // Hooks the caller left unset get working defaults here, so later code calls them without a
    // null check. deps_.close, deps_.open and deps_.runChosen get none and are tested where they
    // are used.
    if (!deps_.globalSearch)
        deps_.globalSearch = [](QString text) {
            return sparkGlobalSearch(SparkModuleSearch{}, std::move(text), defaultSparkShortcuts());
        };
    if (!deps_.scopedSearch)
        deps_.scopedSearch = [](QString text, QSet<TodoLinkType> scope, int limit) {
            return sparkScopedSearch({}, std::move(text), std::move(scope), limit);
        };
    if (!deps_.recentRecords) deps_.recentRecords = [] { return sparkRecentRecords({}); };
    if (!deps_.actionsFor)
        deps_.actionsFor = [router = deps_.router](SparkTarget t) {
            SparkActionDeps d;
            d.router = router;
            return SparkModuleSearch::actionsFor(std::move(d), std::move(t));
        };
    debounce_ = (deps_.timers ? *deps_.timers : TimerSource::real()).create();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new QWidget(this);
    header->setFixedHeight(headerHeight);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(headerPadding, 0, headerPadding, 0);
    row->setSpacing(headerGap);
    history_ = new IconButtonBox(QStringLiteral("history"), iconSize, SparkPalette::idleIcon, SparkPalette::clear,
                                 iconButton / 2.0, (iconButton - iconSize) / 2,
                                 [this] { detach(loadRecent(), this, QStringLiteral("[Spark] recents")); });
    history_->setObjectName(QStringLiteral("sparkHistory"));
    history_->setAccessibleName(translate(QStringLiteral("common.spark_recent")));
    input_ = new SparkQueryBox(header);
    input_->setObjectName(QStringLiteral("sparkInput"));
    input_->setFrame(false);
    input_->setPlaceholderText(translate(QStringLiteral("common.spark")));
    input_->setAttribute(Qt::WA_MacShowFocusRect, false);
    // A search box: no corrections or suggestions from an on-screen keyboard.
    input_->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    // On the application, installed after the shell's keyboard layer so that it runs first:
    // while rows are listed the arrows, Enter and Escape are the overlay's, not focus moves.
    qApp->installEventFilter(this);
    spinner_ = new SpinnerView(progressRing, progressStroke, header);
    spinner_->hide();
    clear_ = new IconButtonBox(QStringLiteral("close"), iconSize, SparkPalette::secondary, SparkPalette::clear,
                               iconButton / 2.0, (iconButton - iconSize) / 2, [this] {
                                   // With an empty box the button closes the overlay, otherwise it
                                   // empties the box. clear() by itself would wait out the
                                   // debounce through textChanged, so the empty search is also
                                   // started directly to remove the rows at once.
                                   if (input_->text().isEmpty()) {
                                       closeOverlay();
                                       return;
                                   }
                                   input_->clear();
                                   detach(search(QString()), this, QStringLiteral("[Spark] search"));
                                   input_->setFocus();
                               });
    clear_->setObjectName(QStringLiteral("sparkClear"));
    row->addWidget(history_);
    row->addWidget(input_, 1);
    row->addWidget(spinner_);
    row->addWidget(clear_);
    column->addWidget(header);
    divider_ = new QWidget(this);
    divider_->setFixedHeight(divider);
    column->addWidget(divider_);
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidgetResizable(true);
    scroll_->viewport()->setAutoFillBackground(false);
    scroll_->setFocusPolicy(Qt::NoFocus);
    list_ = new SparkResultList(this);
    scroll_->setWidget(list_);
    column->addWidget(scroll_);
    scrollAnim_ = new QVariantAnimation(this);
    scrollAnim_->setDuration(scrollMs);
    scrollAnim_->setEasingCurve(Motion::cubic(0, 0, 0.58, 1));
    connect(scrollAnim_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { scroll_->verticalScrollBar()->setValue(v.toInt()); });
    heightAnim_ = new QVariantAnimation(this);
    heightAnim_->setDuration(listHeightMs);
    heightAnim_->setEasingCurve(Motion::easeOutCubic());
    connect(heightAnim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        scroll_->setFixedHeight(v.toInt());
        updateGeometry();
        emit layoutChanged();
    });
    if (!options_.embedded) {
        edge_ = new RunningBorder(accentGradientColors(), CornerRadii::all(cardRadius), true, this);
        edge_->setFixedDuration(edgeLoopMs);
        // The raised card's shadow falls on the layer around it.
        if (parentWidget()) shadow_ = new CastShadow(this, raisedCardShadows, cardRadius);
    }
    connect(input_, &QLineEdit::textChanged, this, [this](const QString& t) { onTextChanged(t); });
    connect(&ThemeService::instance(), &ThemeService::changed, this, [this] { applyTheme(); });
    applyTheme();
    if (!options_.initialText.isEmpty()) {
        // Signals are blocked so that textChanged starts no debounced search; showEvent() starts
        // the first one. onTextChanged() is skipped too, which is why queryEmpty_ is set by hand.
        const QSignalBlocker quiet(input_);
        input_->setText(options_.initialText);
        input_->setCursorPosition(int(options_.initialText.size()));
        queryEmpty_ = false;
    }
    updateClearButton();
    updateListHeight();
    // Focus given to the Spark widget lands in the query box; SparkOverlayLayer::showEvent relies
    // on this.
    setFocusProxy(input_);
}

Spark::~Spark() { *alive_ = false; }

void Spark::applyTheme() {
    const bool dark = ThemeService::instance().isDark();
    // The overlay's glass look needs its own sheets (a field and list without frames over the card's
    // fill); every colour and size in them comes from the palette and the overlay's style tokens.
    input_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; color: %1; }")
                              .arg(SparkPalette::title().name(QColor::HexArgb)));
    QFont f = AppTextStyles::bodyLarge().font();
    input_->setFont(f);
    QPalette pal = input_->palette();
    pal.setColor(QPalette::PlaceholderText, SparkPalette::secondary());
    input_->setPalette(pal);
    divider_->setStyleSheet(QStringLiteral("background: %1;").arg(Palette::border().name(QColor::HexArgb)));
    // No background rule for the area itself: one would make its viewport fill itself (with a
    // transparent brush), so that the card's own fill is left out beneath it.
    scroll_->setStyleSheet(QStringLiteral("QScrollBar:vertical { width: %1px; background: transparent; margin: 0; }"
                                          "QScrollBar::handle:vertical { background: %2; border-radius: %3px; }"
                                          "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }")
                               .arg(scrollbarWidth)
                               .arg(Palette::scrollThumb().name(QColor::HexArgb))
                               .arg(scrollbarWidth / 2));
    scroll_->viewport()->setAutoFillBackground(false);
    if (edge_) {
        edge_->setColors(accentGradientColors());
        edge_->setBlendMode(dark ? QPainter::CompositionMode_Plus : QPainter::CompositionMode_SourceOver);
    }
    update();
}

void Spark::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    fitEmbeddedHeight();
    input_->setFocus(Qt::PopupFocusReason);
    // searchedInitial_ keeps a box that is hidden and shown again from repeating the opening
    // search over what the user has typed since.
    if (!searchedInitial_ && !options_.initialText.isEmpty()) {
        searchedInitial_ = true;
        // After the first frame, without the debounce.
        QTimer::singleShot(0, this,
                           [this] { detach(search(options_.initialText), this, QStringLiteral("[Spark] search")); });
    }
}

void Spark::onTextChanged(const QString& text) {
    const bool empty = text.isEmpty();
    if (empty != queryEmpty_) {
        queryEmpty_ = empty;
        updateClearButton();
    }
    debounce_->stop();
    // Stopping and starting again on each change means a burst of typing ends in one search,
    // debounceMs after the last change and with that change's text.
    debounce_->start(std::chrono::milliseconds(debounceMs),
                     [this, text] { detach(search(text), this, QStringLiteral("[Spark] search")); });
}

QCoro::Task<void> Spark::search(QString text) {
    // Raised before the qualification test, so a query that does not qualify also outdates a
    // search still waiting. Example: request 4 is waiting, the box is cleared as request 5, and
    // when 4 resumes it finds 5 in the counter and stops.
    const int request = ++requestCounter_;
    const QString q = text.trimmed();
    if (!sparkQueryQualifies(q)) {
        setRows({});
        setLoading(false);
        highlighted_ = -1;
        if (q.isEmpty()) setRaised(false);
        list_->refresh();
        co_return;
    }
    setLoading(true);
    showingRecents_ = false;
    history_->setIcon(QStringLiteral("history"), SparkPalette::idleIcon);
    const LifeGuard alive(this);
    std::vector<SparkTarget> rows;
    try {
        QCoro::Task<std::vector<SparkTarget>> task =
            pickerMode() ? deps_.scopedSearch(text, *options_.scope, SparkModuleSearch::kLimit)
                         : deps_.globalSearch(text);
        rows = co_await std::move(task);
    } catch (...) {
        // A failed search ends like one without matches: an empty list and a log line, with no
        // error shown.
        rows.clear();
        debugLog(QStringLiteral("[Spark] arama hatası: ") + errorText(std::current_exception()));
    }
    // alive is tested first because requestCounter_ is a member and may be read only while the
    // widget exists.
    if (!alive || request != requestCounter_) co_return;
    // The embedded box hands the query over instead of listing the rows itself. An empty answer is
    // not escalated and takes the ordinary path below.
    if (options_.embedded && options_.onEscalate && !rows.empty()) {
        options_.onEscalate(text);
        co_return;
    }
    setRows(std::move(rows));
    setLoading(false);
    highlighted_ = 0;
    if (!results_.empty()) setRaised(true);
    list_->refresh();
}

QCoro::Task<void> Spark::loadRecent() {
    // The history button is a toggle. showingRecents_ is set before the wait below, so a second
    // press during loading also lands here and switches the list off.
    if (showingRecents_) {
        showingRecents_ = false;
        // Switched off before they arrived: the late recents must not fill the list.
        ++requestCounter_;
        setLoading(false);
        history_->setIcon(QStringLiteral("history"), SparkPalette::idleIcon);
        setRows({});
        if (input_->text().trimmed().isEmpty()) setRaised(false);
        list_->refresh();
        co_return;
    }
    setLoading(true);
    showingRecents_ = true;
    history_->setIcon(QStringLiteral("history"), SparkPalette::accentBlue);
    const int request = ++requestCounter_;
    const LifeGuard alive(this);
    std::vector<SparkTarget> rows;
    try {
        QCoro::Task<std::vector<SparkTarget>> task =
            pickerMode() ? deps_.scopedSearch(QString(), *options_.scope, SparkModuleSearch::kScopedEmptyLimit)
                         : deps_.recentRecords();
        rows = co_await std::move(task);
    } catch (...) {
        rows.clear();
        debugLog(QStringLiteral("[Spark] geçmiş yüklenemedi: ") + errorText(std::current_exception()));
    }
    if (!alive || request != requestCounter_) co_return;
    setRows(std::move(rows));
    setLoading(false);
    highlighted_ = 0;
    if (!results_.empty()) setRaised(true);
    list_->refresh();
}

// After the scope changes, text in the box is searched again at once, a blank box lists the newest
// records if listNewest is set, and otherwise the list is emptied. The debounce is stopped first
// because the text it would search is dealt with here.
void Spark::setScope(QSet<TodoLinkType> scope, bool listNewest) {
    options_.scope = std::move(scope);
    debounce_->stop();
    const QString text = input_->text();
    if (!text.trimmed().isEmpty()) {
        detach(search(text), this, QStringLiteral("[Spark] search"));
        return;
    }
    // Cleared first because loadRecent() toggles: with the flag still set, going from one narrowed
    // kind to another would switch the list off instead of loading it.
    showingRecents_ = false;
    if (listNewest) {
        detach(loadRecent(), this, QStringLiteral("[Spark] recents"));
        return;
    }
    // No new request starts on this path, so the counter is raised by hand to drop an answer still
    // on its way for the former scope.
    ++requestCounter_;
    history_->setIcon(QStringLiteral("history"), SparkPalette::idleIcon);
    setLoading(false);
    setRows({});
    setRaised(false);
    list_->refresh();
}

void Spark::setRows(std::vector<SparkTarget> rows) {
    results_ = std::move(rows);
    // expandedRow_ is an index into results_, so it must not outlive the old rows. Closing comes
    // before updateListHeight(), which would otherwise count the old action block.
    closeActions();
    scroll_->verticalScrollBar()->setValue(0);
    updateListHeight();
    emit resultsChanged();
}

void Spark::setRaised(bool raised) {
    if (raised_ == raised) return;
    raised_ = raised;
    emit raisedChanged(raised);
}

void Spark::setLoading(bool loading) {
    loading_ = loading;
    updateClearButton();
}

void Spark::updateClearButton() {
    spinner_->setVisible(loading_);
    // The spinner and the button take turns. An embedded box without text hides the button, as
    // there is nothing to clear; the overlay keeps it as its close button.
    const bool show = !loading_ && (!options_.embedded || !queryEmpty_);
    clear_->setVisible(show);
    clear_->setIcon(queryEmpty_ ? QStringLiteral("close") : QStringLiteral("refresh"), SparkPalette::secondary);
    clear_->setAccessibleName(translate(queryEmpty_ ? QStringLiteral("common.close") : QStringLiteral("common.clear")));
}

// A divider's height is counted after each row. With sample sizes of rowHeight 50, divider 1 and
// listPadding 8, row 2 starts at 8 + 51 * 2 = 110.
int Spark::rowTop(int index) { return listPadding + (rowHeight + divider) * index; }

// The last row has no divider, and padding counts above and below. With the same sample sizes 3
// rows need 51 * 3 - 1 + 16 = 168; no rows need 0, without padding.
int Spark::contentHeight(int rows) { return rows <= 0 ? 0 : (rowHeight + divider) * rows - divider + 2 * listPadding; }

// Zero, also what a negative height becomes, means no cap in listHeight(). The early return on an
// unchanged height saves a needless layoutChanged when placeCard() passes the same cap again.
void Spark::setMaxListHeight(int height) {
    height = std::max(0, height);
    if (height == maxListHeight_) return;
    maxListHeight_ = height;
    updateListHeight();
}

// Height of the block under the expanded row: one line for the spinner while actions load, then n
// lines with n - 1 dividers. With a sample actionHeight of 40 and divider 1, three actions take
// 122.
int Spark::actionBlockHeight() const {
    if (expandedRow_ < 0) return 0;
    if (loadingActions_) return actionHeight;
    const int n = int(visibleActions().size());
    return n == 0 ? 0 : n * actionHeight + (n - 1) * divider;
}

// Rows below the expanded one are pushed down by its action block; the expanded row and those
// above keep their place. Painting, hit tests and scrolling share this method so that they agree.
int Spark::rowTopNow(int index) const {
    return rowTop(index) + (expandedRow_ >= 0 && expandedRow_ < index ? actionBlockHeight() : 0);
}

int Spark::listContentHeight() const {
    return contentHeight(int(results_.size())) + (results_.empty() ? 0 : actionBlockHeight());
}

int Spark::listHeight() const {
    const int content = listContentHeight();
    return maxListHeight_ > 0 ? std::min(content, maxListHeight_) : content;
}

bool Spark::overflowing() const { return listContentHeight() > listHeight() + 0.5; }

void Spark::fitEmbeddedHeight() {
    if (!options_.embedded || !window()) return;
    setMaxListHeight(std::min(embeddedMaxHeight, int(embeddedMaxShare * window()->height())));
}

void Spark::updateListHeight() {
    const int h = listHeight();
    divider_->setVisible(h > 0);
    // Decided from the final height instead of by Qt's as-needed policy, which could show the bar
    // while the area is still growing.
    scroll_->setVerticalScrollBarPolicy(overflowing() ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    // A change during a running animation starts from the height reached so far, so the list does
    // not jump. Interrupted at 90 on the way to 168, it goes on from 90 to the new height.
    const int from =
        heightAnim_->state() == QAbstractAnimation::Running ? heightAnim_->currentValue().toInt() : scroll_->height();
    heightAnim_->stop();
    // A card not on screen yet takes its height at once.
    if (Motion::reduced() || !isVisible() || from == h) {
        scroll_->setFixedHeight(h);
        updateGeometry();
        emit layoutChanged();
        return;
    }
    heightAnim_->setStartValue(from);
    heightAnim_->setEndValue(h);
    heightAnim_->start();
}

QSize Spark::sizeHint() const {
    return QSize(cardMaxWidth, headerHeight + (listHeight() > 0 ? divider + listHeight() : 0));
}

// Moves by the smallest distance that shows the span. With the view at 100 and 200 high, a span at
// 280 of height 50 ends at 330, so the target is 330 - 200 = 130. A span already inside leaves the
// bar alone.
void Spark::scrollIntoView(int top, int height) {
    QScrollBar* bar = scroll_->verticalScrollBar();
    const int o = bar->value();
    // While the box still grows, what it shows once grown.
    const int v = heightAnim_->state() == QAbstractAnimation::Running ? listHeight() : scroll_->viewport()->height();
    int target = o;
    if (top < o)
        target = top;
    else if (top + height > o + v)
        target = top + height - v;
    else
        return;
    target = std::clamp(target, bar->minimum(), bar->maximum());
    scrollAnim_->stop();
    if (Motion::reduced()) {
        bar->setValue(target);
        return;
    }
    scrollAnim_->setStartValue(o);
    scrollAnim_->setEndValue(target);
    scrollAnim_->start();
}

bool Spark::onKey(QKeyEvent* event) {
    // Returning false passes the key on to the query box. Auto-repeats take that way too, so a
    // held arrow moves the highlight by one step.
    if (event->type() != QEvent::KeyPress || event->isAutoRepeat()) return false;
    const int key = event->key();
    if (key == Qt::Key_Escape) {
        // An inline box with no way to end its host leaves the key to the host.
        if (options_.embedded && !deps_.close) return false;
        closeOverlay();
        return true;
    }
    if (results_.empty()) {
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // With nothing listed Enter only leaves the box.
            input_->clearFocus();
            return true;
        }
        return false;
    }
    const int n = int(results_.size());
    const std::vector<SparkAction> visible = visibleActions();
    // While actions load, visible is empty and this is false, so the arrows still move between
    // rows and Enter opens the highlighted row.
    const bool actionsOpen = expandedRow_ >= 0 && !visible.empty();
    switch (key) {
    case Qt::Key_Down:
    case Qt::Key_Up:
        // Inside the action block the highlight stops at both ends; between rows it wraps. With 5
        // rows, Up from row 0 gives (0 + 4) % 5 = 4, and Down from -1, nothing highlighted, gives
        // 0.
        if (actionsOpen) {
            const int step = key == Qt::Key_Down ? 1 : -1;
            highlightedAction_ = std::clamp(highlightedAction_ + step, 0, int(visible.size()) - 1);
            scrollIntoView(rowTopNow(expandedRow_) + rowHeight + (actionHeight + divider) * highlightedAction_,
                           actionHeight);
        } else {
            highlighted_ =
                key == Qt::Key_Down ? (highlighted_ + 1) % n : ((highlighted_ < 0 ? 0 : highlighted_) + n - 1) % n;
            scrollIntoView(rowTopNow(highlighted_), rowHeight);
        }
        list_->refresh();
        return true;
    case Qt::Key_Right:
        // loadActions() toggles, so Right on a row that is already open closes it, and Left closes
        // the open row by passing its own index.
        if (highlighted_ >= 0) detach(loadActions(highlighted_), this, QStringLiteral("[Spark] actions"));
        return true;
    case Qt::Key_Left:
        if (expandedRow_ >= 0) detach(loadActions(expandedRow_), this, QStringLiteral("[Spark] actions"));
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (actionsOpen && highlightedAction_ >= 0 && highlightedAction_ < int(visible.size()))
            runAction(visible[size_t(highlightedAction_)]);
        else if (highlighted_ >= 0 && highlighted_ < n)
            openResult(results_[size_t(highlighted_)]);
        return true;
    default: return false;
    }
}

bool Spark::eventFilter(QObject* watched, QEvent* event) {
    if (options_.embedded && event->type() == QEvent::Resize && watched == window() && watched != this)
        fitEmbeddedHeight();
    if (watched == input_ && event->type() == QEvent::KeyPress) return onKey(static_cast<QKeyEvent*>(event));
    // Escape and the arrows must reach the handler before a window shortcut takes them.
    if (watched == input_ && event->type() == QEvent::ShortcutOverride) {
        auto* k = static_cast<QKeyEvent*>(event);
        // The condition matches onKey(): Escape is claimed here if onKey() will use it, and
        // otherwise stays free for the host's shortcuts. An accepted override makes Qt deliver the
        // key as an ordinary key press.
        if (k->key() == Qt::Key_Escape && (!options_.embedded || deps_.close)) {
            event->accept();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// deps_.close decides how the host goes away and receives the result. Without it a standalone
// widget closes itself and the result is dropped, while an embedded box stays as it is. Stopping
// the debounce cancels a search that has not started yet.
void Spark::closeOverlay(std::optional<SparkTarget> result) {
    debounce_->stop();
    if (deps_.close) {
        deps_.close(std::move(result));
        return;
    }
    if (!options_.embedded) close();
}

void Spark::openResult(const SparkTarget& target) {
    // A picker hands the record back and does not navigate: through onPick if set, which leaves
    // closing to the callback, or as the result of closing.
    if (pickerMode()) {
        if (options_.onPick) {
            options_.onPick(target);
            return;
        }
        closeOverlay(target);
        return;
    }
    // The deferred call works on copies and does not use this widget, because closeOverlay() may
    // lead to its deletion before the timer fires. The default holds the router by QPointer for
    // the same reason.
    std::function<void(const SparkTarget&)> open = deps_.open;
    if (!open) {
        const QPointer<AppRouter> router = deps_.router;
        open = [router](const SparkTarget& t) {
            if (!router) return;
            detach(openSparkTarget(*router, t), router, QStringLiteral("[Spark] open"));
        };
    }
    closeOverlay();
    // After the overlay has gone, from the event loop.
    QTimer::singleShot(0, qApp, [open, target] { open(target); });
}

void Spark::closeActions() {
    expandedRow_ = -1;
    actions_.clear();
    loadingActions_ = false;
    highlightedAction_ = -1;
    openPresetsAction_ = -1;
}

void Spark::revealExpandedRow() {
    QTimer::singleShot(revealMs, this, [this] {
        if (expandedRow_ < 0) return;
        QScrollBar* bar = scroll_->verticalScrollBar();
        const int top = rowTopNow(expandedRow_);
        const int bottom = top + rowHeight + actionBlockHeight();
        int target = bar->value();
        // The bottom is brought in first and the top corrected afterwards, so a block taller than
        // the view shows its beginning. With a view of 200 at 0 and a block from 150 to 400, the
        // first step gives 200 and the second goes back to 150.
        if (bottom > target + scroll_->viewport()->height()) target = bottom - scroll_->viewport()->height();
        if (top < target) target = top;
        scrollIntoView(target, scroll_->viewport()->height());
    });
}

QCoro::Task<void> Spark::loadActions(int index) {
    if (pickerMode()) co_return;
    if (index == expandedRow_) {
        closeActions();
        updateListHeight();
        list_->refresh();
        co_return;
    }
    if (index < 0 || index >= int(results_.size())) co_return;
    closeActions();
    // Set before the wait so that the row opens with its spinner line at once, and so that the
    // check after the wait can tell whether it is still the open row.
    expandedRow_ = index;
    highlighted_ = index;
    loadingActions_ = true;
    updateListHeight();
    list_->refresh();
    revealExpandedRow();
    const LifeGuard alive(this);
    std::vector<SparkAction> list;
    try {
        QCoro::Task<std::vector<SparkAction>> task = deps_.actionsFor(results_[size_t(index)]);
        list = co_await std::move(task);
    } catch (...) {
        list.clear();
        debugLog(QStringLiteral("[Spark] eylemler yüklenemedi: ") + errorText(std::current_exception()));
    }
    if (!alive || expandedRow_ != index) co_return;
    loadingActions_ = false;
    actions_ = std::move(list);
    highlightedAction_ = actions_.empty() ? -1 : 0;
    // A row without actions folds up again; the later revealExpandedRow() then finds -1 and does
    // nothing.
    if (actions_.empty()) expandedRow_ = -1;
    updateListHeight();
    list_->refresh();
    revealExpandedRow();
}

// Returns a copy with the due presets inserted right after the action at openPresetsAction_. With
// actions A, B, C, B unfolded and two presets p1 and p2, the list is A, B, p1, p2, C, so positions
// up to B match actions_ and later ones do not.
std::vector<SparkAction> Spark::visibleActions() const {
    const int k = openPresetsAction_;
    if (k < 0 || k >= int(actions_.size()) || !actions_[size_t(k)].runWithDelay) return actions_;
    std::vector<SparkAction> out(actions_.begin(), actions_.begin() + k + 1);
    const auto delayed = actions_[size_t(k)].runWithDelay;
    for (const SparkDuePreset& p : sparkDuePresets()) {
        SparkAction preset;
        preset.icon = QStringLiteral("schedule");
        preset.label = translate(QString::fromLatin1(p.labelKey));
        // A preset carries run but no runWithDelay, so runAction() executes it instead of
        // unfolding again. delayed is a copy, which keeps it valid after actions_ is cleared.
        preset.run = [delayed, delay = p.delay](QWidget* context) { return delayed(context, delay); };
        out.push_back(std::move(preset));
    }
    out.insert(out.end(), actions_.begin() + k + 1, actions_.end());
    return out;
}

void Spark::runAction(const SparkAction& action) {
    // Choosing an action that takes a delay unfolds its presets or folds them again, and runs
    // nothing yet. It is looked up by label because the argument comes from the visibleActions()
    // copy, whose positions can differ; with equal labels the last match is taken.
    if (action.runWithDelay) {
        int k = -1;
        for (int i = 0; i < int(actions_.size()); ++i)
            if (actions_[size_t(i)].label == action.label && actions_[size_t(i)].runWithDelay) k = i;
        if (k < 0) return;
        openPresetsAction_ = openPresetsAction_ == k ? -1 : k;
        // Unfolding moves the highlight to the first preset, at k + 1, and folding returns it to
        // the action. k is the same place in both lists, as the presets come after it.
        highlightedAction_ = openPresetsAction_ == k ? k + 1 : k;
        updateListHeight();
        list_->refresh();
        revealExpandedRow();
        return;
    }
    std::function<void(const SparkAction&)> run = deps_.runChosen;
    if (!run) {
        const QPointer<AppRouter> router = deps_.router;
        run = [router](const SparkAction& a) {
            // The page is read when the deferred call runs, after the overlay was told to close,
            // so the action gets the page current at that moment, or null without a router.
            QWidget* context = router ? router->currentPage() : nullptr;
            if (a.run) detach(a.run(context), context, QStringLiteral("[Spark] action"));
        };
    }
    closeOverlay();
    QTimer::singleShot(0, qApp, [run, action] { run(action); });
}

void Spark::setBackdrop(QImage backdrop) {
    backdrop_ = std::move(backdrop);
    update();
}

// Paints the card's glass onto `on`, which is this widget or one inside it. The card outline is
// moved by -origin into that widget's coordinates: for a list 60 below the card's top it starts at
// y = -60, so both share one outline.
void Spark::paintGlass(QPainter& p, const QWidget* on) const {
    const QPoint origin = on->mapTo(this, QPoint(0, 0));
    QPainterPath card;
    card.addRoundedRect(QRectF(QPointF(-origin), QSizeF(size())), cardRadius, cardRadius);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setClipPath(card, Qt::IntersectClip);
    if (!backdrop_.isNull() && window()) {
        const QPoint at = on->mapTo(window(), QPoint(0, 0));
        // The source rectangle is the widget's place in the window, scaled to device pixels. With
        // a ratio of 2, a widget at (100, 50) of 400 by 300 reads from (200, 100), 800 by 600.
        const qreal dpr = backdrop_.devicePixelRatio();
        p.drawImage(QRectF(0, 0, on->width(), on->height()), backdrop_,
                    QRectF(at.x() * dpr, at.y() * dpr, on->width() * dpr, on->height() * dpr));
    }
    QColor bg = sparkOverlayBackground();
    bg.setAlphaF(float(ThemeService::instance().isDark() ? darkOpacity : lightOpacity));
    p.fillPath(card, bg);
    p.restore();
}

void Spark::paintEvent(QPaintEvent*) {
    if (options_.embedded) return;
    QPainter p(this);
    paintGlass(p, this);
}

void Spark::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    if (edge_) {
        edge_->setGeometry(rect());
        edge_->raise();
    }
}

// ---- the list ----

SparkResultList::SparkResultList(Spark* spark)
    : QWidget(spark), spark_(spark), hold_(new QTimer(this)), bar_(new QVariantAnimation(this)) {
    bar_->setDuration(SparkMetrics::barMs);
    bar_->setStartValue(0.0);
    bar_->setEndValue(1.0);
    bar_->setEasingCurve(Motion::cubic(0.215, 0.61, 0.355, 1.0));
    connect(bar_, &QVariantAnimation::valueChanged, this, [this] { update(); });
    setObjectName(QStringLiteral("sparkResults"));
    // A long press opens the row's actions, like a right click.
    hold_->setSingleShot(true);
    hold_->setInterval(SparkMetrics::longPressMs);
    connect(hold_, &QTimer::timeout, this, [this] {
        if (pressed_ < 0) return;
        heldOpen_ = true;
        detach(spark_->loadActions(pressed_), spark_, QStringLiteral("[Spark] actions"));
    });
    setAttribute(Qt::WA_TranslucentBackground);
    setMouseTracking(false);
}

QSize SparkResultList::sizeHint() const {
    return QSize(SparkMetrics::cardMaxWidth, Spark::contentHeight(int(spark_->results().size())));
}

// The share of the highlight a row shows while the bar moves. At t = 0.25 the new row has 0.25 and
// the former one 0.75; at rest they have 1.0 and 0.
double SparkResultList::selection(int row) const {
    const double t = bar_->state() == QAbstractAnimation::Running ? bar_->currentValue().toDouble() : 1.0;
    if (row == barTo_) return t;
    if (row == barFrom_) return 1.0 - t;
    return 0.0;
}

void SparkResultList::refresh() {
    // Restarts the bar when the highlight moved; other refreshes let a running one go on. When
    // hidden or with reduced motion it is not started, and selection() gives the new row 1.0 at
    // once.
    if (spark_->highlighted() != barTo_) {
        barFrom_ = barTo_;
        barTo_ = spark_->highlighted();
        bar_->stop();
        if (!Motion::reduced() && isVisible()) bar_->start();
    }
    const int rows = int(spark_->results().size());
    // The scroll area takes its range from this height, so it must follow when the rows or the
    // action block change.
    setMinimumHeight(Spark::contentHeight(rows) + (rows ? spark_->actionBlockHeight() : 0));
    updateGeometry();
    update();
}

int SparkResultList::rowAt(const QPoint& pos) const {
    for (int i = 0; i < int(spark_->results().size()); ++i) {
        const int top = spark_->rowTopNow(i);
        if (pos.y() >= top && pos.y() < top + SparkMetrics::rowHeight) return i;
    }
    return -1;
}

void SparkResultList::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    // The shell's style sheet makes scroll area viewports fill themselves transparently, which
    // leaves the card's fill out beneath them; the list lays the card colour down itself.
    if (!spark_->embedded()) {
        // Within the card's rounded outline, which the list's bottom corners share.
        spark_->paintGlass(p, this);
    } else if (const std::optional<ColorRole>& fill = spark_->embeddedFill()) {
        p.fillRect(e->rect(), fill->current());
    }
    const auto& rows = spark_->results();
    const QString query = spark_->input()->text();
    for (int i = 0; i < int(rows.size()); ++i) {
        const QRectF r(0, spark_->rowTopNow(i), width(), SparkMetrics::rowHeight);
        if (r.intersects(QRectF(e->rect()))) {
            SparkResultRow::paint(p, r, rows[size_t(i)], query, i == spark_->highlighted(), selection(i));
        }
        if (i != spark_->expandedRow()) continue;
        const double top = r.bottom();
        if (spark_->loadingActions()) {
            const double side = SparkMetrics::progressRing;
            paintSpinner(p,
                         QRectF(SparkMetrics::actionIndentLeft + SparkMetrics::actionGap,
                                top + (SparkMetrics::actionHeight - side) / 2, side, side),
                         0, SparkPalette::secondary(), SparkMetrics::progressStroke);
            continue;
        }
        const std::vector<SparkAction> visible = spark_->visibleActions();
        for (int k = 0; k < int(visible.size()); ++k) {
            const QRectF a(0, top + (SparkMetrics::actionHeight + SparkMetrics::divider) * k, width(),
                           SparkMetrics::actionHeight);
            SparkActionRow::paint(p, a, {visible[size_t(k)].icon, visible[size_t(k)].label},
                                  k == spark_->highlightedAction());
        }
    }
}

int SparkResultList::actionAt(const QPoint& pos) const {
    const int e = spark_->expandedRow();
    if (e < 0 || spark_->loadingActions()) return -1;
    const int top = spark_->rowTopNow(e) + SparkMetrics::rowHeight;
    const int y = pos.y() - top;
    if (y < 0 || y >= spark_->actionBlockHeight()) return -1;
    // A divider counts with the action above it: with a sample actionHeight of 40 and divider 1, y
    // = 40 gives 0 and y = 41 gives 1.
    const int k = y / (SparkMetrics::actionHeight + SparkMetrics::divider);
    return k < int(spark_->visibleActions().size()) ? k : -1;
}

void SparkResultList::mousePressEvent(QMouseEvent* event) {
    pressed_ = rowAt(event->position().toPoint());
    heldOpen_ = false;
    if (event->button() == Qt::RightButton && pressed_ >= 0) {
        detach(spark_->loadActions(pressed_), spark_, QStringLiteral("[Spark] actions"));
        // Set so that the release of this press does not open the row as well; the long press does
        // the same.
        heldOpen_ = true;
    } else if (pressed_ >= 0) {
        hold_->start();
    }
    event->accept();
}

void SparkResultList::mouseReleaseEvent(QMouseEvent* event) {
    hold_->stop();
    const QPoint pos = event->position().toPoint();
    const int pressed = std::exchange(pressed_, -1);
    if (std::exchange(heldOpen_, false) || event->button() != Qt::LeftButton) return;
    const int action = actionAt(pos);
    if (action >= 0) {
        const std::vector<SparkAction> visible = spark_->visibleActions();
        spark_->runAction(visible[size_t(action)]);
        return;
    }
    const int row = rowAt(pos);
    // Press and release must hit the same row, so dragging off a row cancels the click.
    if (row >= 0 && row == pressed) spark_->openResult(spark_->results()[size_t(row)]);
}

// ---- the dialog layer ----

SparkOverlayLayer::SparkOverlayLayer(SparkOptions options, SparkDeps deps, QWidget* parent)
    : QWidget(parent), raise_(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("sparkOverlay"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::StrongFocus);
    const QPointer<SparkOverlayLayer> self(this);
    // Replaces a close hook given by the caller, so that closing from inside Spark ends in
    // finish(). It has to be set before deps is moved into Spark. The QPointer covers a call that
    // comes after the layer has gone.
    deps.close = [self](std::optional<SparkTarget> result) {
        if (self) self->finish(std::move(result));
    };
    options.embedded = false;
    spark_ = new Spark(std::move(options), std::move(deps), this);
    raise_->setDuration(raiseMs);
    raise_->setEasingCurve(QEasingCurve::OutCubic);
    connect(raise_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        alignment_ = v.toDouble();
        placeCard();
    });
    connect(spark_, &Spark::raisedChanged, this, [this](bool raised) {
        raise_->stop();
        // Alignment 0 is the centre and -1 the top edge, as placeCard() uses it. A change of
        // direction starts from the present alignment_, so the card turns without a jump.
        const double to = raised ? raisedAlignment : 0.0;
        if (Motion::reduced()) {
            alignment_ = to;
            placeCard();
            return;
        }
        raise_->setStartValue(alignment_);
        raise_->setEndValue(to);
        raise_->start();
    });
    connect(spark_, &Spark::layoutChanged, this, [this] { placeCard(); });
}

QSize SparkOverlayLayer::sizeHint() const { return QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX); }

void SparkOverlayLayer::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeCard();
}

// The dialog shows the live page once it is fully in: the box takes the keys from then on.
void SparkOverlayLayer::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    placeCard();
    spark_->setFocus(Qt::PopupFocusReason);
}

// Closing the page from outside (the shell's guard, a row about to open a page) takes the
// dialog's way out; the dialog deletes the page with itself.
void SparkOverlayLayer::closeEvent(QCloseEvent* event) {
    if (closeDialog_) {
        event->ignore();
        finish(std::nullopt);
        return;
    }
    QWidget::closeEvent(event);
}

void SparkOverlayLayer::placeCard() {
    // setMaxListHeight() can emit layoutChanged, which is connected to this method; the flag stops
    // that recursion, and the scope guard resets it on return.
    if (placing_) return;
    placing_ = true;
    const auto done = qScopeGuard([this] { placing_ = false; });
    OverlayHost* host = OverlayHost::of(this);
    QRect area = rect();
    if (host) {
        area = area.marginsRemoved(host->safeInsets());
        area.setBottom(area.bottom() - host->keyboardInset());
    }
    // Set before sizeHint() is read below, as the hint depends on this cap.
    spark_->setMaxListHeight(int(height() * dialogMaxShare));
    const int w = std::min(cardMaxWidth, area.width() - 2 * cardMargin);
    const int h = std::min(spark_->sizeHint().height(), area.height());
    const int x = area.left() + (area.width() - w) / 2;
    // The spare height is split by alignment: with an area of 800 and a card of 200, alignment 0
    // gives 600 * 1 / 2 = 300 and -0.5 gives 600 * 0.5 / 2 = 150.
    const int y = area.top() + int(std::round((area.height() - h) * (1 + alignment_) / 2.0));
    spark_->setGeometry(x, y, std::max(0, w), h);
    update();
}

void SparkOverlayLayer::finish(std::optional<SparkTarget> result) {
    // Escape, a click beside the card, a pick and the dialog's done signal can lead here, some of
    // them one after another. The first call wins, and the flag is set before the signal so that a
    // nested call returns.
    if (finished_) return;
    finished_ = true;
    // Stored before finished() is emitted, because openSparkPicker() reads result() in its slot.
    // The dialog itself gets std::nullopt, as the record travels through result_.
    result_ = std::move(result);
    emit finished();
    if (closeDialog_)
        closeDialog_(std::nullopt);
    else
        close();
}

void SparkOverlayLayer::mousePressEvent(QMouseEvent* event) {
    if (spark_->geometry().contains(event->position().toPoint())) return;
    finish(std::nullopt);
}

void SparkOverlayLayer::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        finish(std::nullopt);
        return;
    }
    QWidget::keyPressEvent(event);
}

namespace {

SparkOverlayLayer* openSparkLayer(QWidget* context, SparkOptions options, SparkDeps deps) {
    const QColor barrier = sparkBarrierColor(ThemeService::instance().isDark());
    // Taken before the dialog covers the window.
    QImage backdrop = dialogBackdrop(context, barrier, SparkMetrics::backdropBlur);
    SparkOverlayLayer* layer = nullptr;
    // Moves options and deps out of the enclosing function, so it can build one layer and has to
    // run before showBlurredDialog() returns; layer is read right after that.
    const auto page = [&](DialogClose close) -> QWidget* {
        layer = new SparkOverlayLayer(std::move(options), std::move(deps));
        layer->setDialogClose(std::move(close));
        return layer;
    };
    BlurredDialogRoute* route =
        showBlurredDialog(context, page, sparkDialogTransition, translate(QStringLiteral("common.spark")), barrier);
    if (!route) return nullptr;
    if (layer) layer->spark()->setBackdrop(std::move(backdrop));
    // Escape while the page is still coming in ends the dialog without the page: it ends too.
    QObject::connect(route, &BlurredDialogRoute::done, layer, [layer] { layer->finish(std::nullopt); });
    return layer;
}

}  // namespace

SparkOverlayLayer* openSparkRoute(QWidget* window, const QString& initialText, SparkDeps deps) {
    SparkOptions options;
    options.initialText = initialText;
    return openSparkLayer(window, std::move(options), std::move(deps));
}

QCoro::Task<std::optional<SparkTarget>> openSparkPicker(QWidget* context, QString initialText, SparkDeps deps) {
    SparkOptions options;
    options.initialText = std::move(initialText);
    options.scope = sparkLinkableKinds();
    SparkOverlayLayer* layer = openSparkLayer(context, std::move(options), std::move(deps));
    if (!layer) co_return std::nullopt;
    // The result is copied out while finished() is being emitted, since the layer may be deleted
    // before the coroutine resumes. The connection is made before the wait, so its slot runs ahead
    // of the awaiter's and *result is already filled.
    auto result = std::make_shared<std::optional<SparkTarget>>();
    QObject::connect(layer, &SparkOverlayLayer::finished, layer, [layer, result] { *result = layer->result(); });
    QPointer<SparkOverlayLayer> guard(layer);
    if (guard) co_await qCoro(layer, &SparkOverlayLayer::finished);
    co_return *result;
}

}  // namespace qw
