/*
 * Shows records as a virtual list or grid: widgets exist just for the rows near the visible part,
 * and the rest are numbers. showRows splices the ids and heights, then relayout drops rows outside
 * the window, builds missing ones and places them on the canvas. Scrolling, viewport resizes and
 * layout requests from the rows lead back to relayout. live_ and liveAt_ hold the built widgets
 * and their positions by id, and must change together. In list form heights_ and offsets_ run
 * parallel to ids_, with an estimate standing in for unmeasured rows; the grid computes its cells
 * from the index.
 */
#include "features/lists/record_list_view.h"

#include "features/sync/stuck_banner.h"
#include "ui/display/display_kit.h"
#include "ui/display/status_views.h"
#include "ui/lists/row_list_view.h"
#include "ui/motion.h"
#include "ui/style/style_sheets.h"

#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

namespace qw {

namespace M = RecordListMetrics;

namespace {
// The app's grid formula, so a record grid and a tile grid split a width alike.
int gridColumns(int width, const QMargins& padding, const RecordGridSettings& s) {
    return RowListView::columnsFor(width, padding.left(), padding.right(), s.minTileWidth, s.maxColumns);
}
}  // namespace

// makeRow sets this as the row widget's object name, so a built row can be found by its record id.
QString recordRowKey(const QString& id) { return QStringLiteral("satir:") + id; }

QWidget* wrapInStuckRecordMarker(const QString& module, const QString& id, QWidget* content,
                                 StuckRecordsProvider* provider) {
    return new StuckRecordMarker(module, id, content, nullptr, provider);
}

// The scrolled content: rows are placed on it by hand. A row that changes its
// size hint (a reveal growing or shrinking) asks it for a new layout.
class RecordListViewBase::Canvas : public QWidget {
public:
    Canvas(RecordListViewBase* owner) : owner_(owner) {}

protected:
    bool event(QEvent* e) override {
        // Qt posts this event when a child's size hint changes, so the relayout runs from the
        // event loop and not inside the child's own update.
        if (e->type() == QEvent::LayoutRequest) owner_->relayout();
        return QWidget::event(e);
    }

private:
    RecordListViewBase* owner_;
};

RecordListViewBase::RecordListViewBase(QString moduleKey, QWidget* parent)
    : QWidget(parent), moduleKey_(std::move(moduleKey)), scroll_(new QScrollArea(this)), canvas_(new Canvas(this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The relayouts size the canvas themselves; a resizable scroll area would stretch it to the
    // viewport and fight them.
    scroll_->setWidgetResizable(false);
    StyleSheets::applyTransparentScrollArea(scroll_);
    scroll_->setWidget(canvas_);
    scroll_->viewport()->installEventFilter(this);
    column->addWidget(scroll_);
    // Scrolling moves the window of built rows, so rows coming into range must be built and those
    // left behind dropped.
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        relayout();
        scheduleNearEndCheck();
    });
}

// Offsets stay valid here: the grid does not use them, and the list's do not depend on grid
// settings.
void RecordListViewBase::setGrid(bool grid, RecordGridSettings settings) {
    grid_ = grid;
    gridSettings_ = settings;
    scheduleRelayout();
}

void RecordListViewBase::setListPadding(QMargins padding) {
    listPadding_ = padding;
    // The top padding is the first row's offset, so a change shifts all the rows below it.
    invalidateOffsetsFrom(0);
    scheduleRelayout();
}

void RecordListViewBase::setGridPadding(QMargins padding) {
    gridPadding_ = padding;
    scheduleRelayout();
}

void RecordListViewBase::setRowGap(int gap) {
    rowGap_ = gap;
    invalidateOffsetsFrom(0);
    scheduleRelayout();
}

// Replaces the rows with a status view and forgets the per-position data. knownHeights_ is kept,
// so records that come back later start from their measured heights instead of the estimate.
void RecordListViewBase::showStatus(Mode mode, QWidget* view) {
    // keys() returns a copy, which lets dropRow remove entries from live_ during the loop.
    for (const QString& id : live_.keys()) dropRow(id);
    ids_.clear();
    heights_.clear();
    provisional_.clear();
    offsets_.clear();
    offsetsFrom_ = 0;
    if (loadingMore_) {
        loadingMore_->deleteLater();
        loadingMore_ = nullptr;
    }
    if (status_) status_->deleteLater();
    status_ = nullptr;
    mode_ = mode;
    if (mode == Mode::spinner && !view) {
        view = new QWidget;
        auto* box = new QVBoxLayout(view);
        box->addWidget(new SpinnerView(M::spinnerSide, M::spinnerStroke, view), 0, Qt::AlignCenter);
    }
    status_ = view;
    // With a null view in a mode other than spinner there is no status widget, and the emptied
    // scroll area stays visible.
    scroll_->setVisible(!status_);
    if (status_) {
        layout()->addWidget(status_);
        status_->show();
    }
}

// Applies one splice: `removed` rows at `from` give way to `inserted`. The caller must pass a
// range that lies within the current ids_, since positions are used unchecked.
void RecordListViewBase::showRows(int from, int removed, const QStringList& inserted, bool loadingMore) {
    if (status_) {
        status_->deleteLater();
        status_ = nullptr;
        scroll_->show();
    }
    mode_ = Mode::rows;
    // Heights seen halfway through a reveal count until the rows are shown anew.
    for (const size_t i : provisional_) heights_[i] = knownHeights_.value(ids_[qsizetype(i)], unknownHeight);
    for (const size_t i : provisional_) invalidateOffsetsFrom(i);
    provisional_.clear();

    const int added = int(inserted.size());
    std::vector<int> insertedHeights(size_t(added), unknownHeight);
    if (!knownHeights_.isEmpty()) {
        for (int k = 0; k < added; ++k) insertedHeights[size_t(k)] = knownHeights_.value(inserted[k], unknownHeight);
    }
    if (from == 0 && removed == ids_.size()) {
        ids_ = inserted;  // all of them: shared, not copied
    } else {
        // Equal counts need no shifting, as the copy below overwrites the ids in place; otherwise
        // empty strings first open a gap of the right size.
        if (added != removed) {
            ids_.remove(from, removed);
            ids_.insert(from, added, QString());
        }
        std::copy(inserted.cbegin(), inserted.cend(), ids_.begin() + from);
    }
    heights_.erase(heights_.begin() + from, heights_.begin() + from + removed);
    heights_.insert(heights_.begin() + from, insertedHeights.begin(), insertedHeights.end());
    offsets_.resize(heights_.size());
    invalidateOffsetsFrom(size_t(from));
    // The last settled height is a better guess than the fixed one. A new estimate moves the rows
    // below any unmeasured row, hence the recalculation from the top.
    const int estimate = knownHeights_.isEmpty() ? M::estimatedRowHeight : lastMeasured_;
    if (estimate != estimate_) {
        estimate_ = estimate;
        invalidateOffsetsFrom(0);
    }

    // Built rows move with their ids; one whose id left, or that cannot follow its
    // new state, is built anew.
    QHash<QString, int> insertedAt;
    for (const QString& id : live_.keys()) {
        // Splice with from = 2, removed = 1 and three inserted: a row at 1 stays, a row at 5 moves
        // to 5 + 3 - 1 = 7, and the row at 2 is looked up among the inserted ids.
        const int was = liveAt_.value(id);
        int now = -1;
        if (was < from) {
            now = was;
        } else if (was >= from + removed) {
            now = was + added - removed;
        } else {
            // The lookup table is built on first need, so a splice that touches no built row does
            // not pay for it.
            if (insertedAt.isEmpty()) {
                insertedAt.reserve(added);
                for (int k = 0; k < added; ++k) insertedAt.insert(inserted[k], from + k);
            }
            now = insertedAt.value(id, -1);
        }
        // A dropped row is not lost: relayout below builds it again if its id is still listed and
        // within the window.
        if (now < 0 || !refreshRow(now, live_.value(id)))
            dropRow(id);
        else
            liveAt_.insert(id, now);
    }
    // Set before relayout, which reads it to place or remove the loading indicator.
    wantLoadingMore_ = loadingMore;
    relayout();
    scheduleNearEndCheck();
}

QWidget* RecordListViewBase::buildEmpty() {
    if (emptyBuilder_) return emptyBuilder_(nullptr);
    return new QWidget;
}

QWidget* RecordListViewBase::buildError(std::exception_ptr error) {
    if (errorBuilder_) {
        // A custom builder may return null to fall back to the standard error view.
        if (QWidget* custom = errorBuilder_(error, onRetry_, nullptr)) return custom;
    }
    return new DataLoadErrorView(error, onRetry_);
}

// Marks the row as leaving and sets a deadline, so the removal ends even if the row never calls
// its removalReport callback.
void RecordListViewBase::startRemoval(const QString& id) {
    removing_.insert(id);
    auto* timer = Motion::clockTimer(this, M::removalDeadlineMs);
    removalTimers_.insert(id, timer);
    connect(timer, &QVariantAnimation::finished, this, [this, id] { finishRemoval(id); });
    timer->start();
}

void RecordListViewBase::holdRemoving(const QString& id, bool held) {
    // Nothing to do when the id is already in the asked state; this avoids a needless row refresh.
    if (held ? held_.contains(id) : !held_.contains(id)) return;
    if (held)
        held_.insert(id);
    else
        held_.remove(id);
    if (QWidget* row = live_.value(id)) refreshRow(liveAt_.value(id), row);
}

// Takes a removal back: the deadline is cancelled and, unlike in finishRemoval, dropRemoved is not
// called.
void RecordListViewBase::stopRemoval(const QString& id) {
    if (QVariantAnimation* t = removalTimers_.take(id)) {
        t->stop();
        t->deleteLater();
    }
    removing_.remove(id);
}

void RecordListViewBase::cancelAllRemovals() {
    for (QVariantAnimation* t : std::as_const(removalTimers_)) {
        t->stop();
        t->deleteLater();
    }
    removalTimers_.clear();
    removing_.clear();
}

// Reached from the deadline or from the row's report, whichever comes first. The second call finds
// the id gone from removing_ and returns, so dropRemoved runs once per removal.
void RecordListViewBase::finishRemoval(const QString& id) {
    if (QVariantAnimation* t = removalTimers_.take(id)) {
        t->stop();
        // Deleted later because this may be running inside the timer's own finished signal.
        t->deleteLater();
    }
    if (!removing_.remove(id)) return;
    held_.remove(id);
    dropRemoved(id);
}

std::function<void()> RecordListViewBase::removalReport(const QString& id) {
    // The callback can outlive the view, so it holds a guarded pointer and does nothing once the
    // view is gone.
    return [view = QPointer<RecordListViewBase>(this), id] {
        if (view) view->finishRemoval(id);
    };
}

bool RecordListViewBase::eventFilter(QObject* watched, QEvent* event) {
    if (watched == scroll_->viewport() && event->type() == QEvent::Resize) {
        relayout();
        // A taller window may now reach the end, or come within the extent that grows with it.
        scheduleNearEndCheck();
    }
    // The resize is only observed, never consumed; the viewport still has to handle it.
    return QWidget::eventFilter(watched, event);
}

// Gathers several setter calls in a row into one relayout on the next event loop turn. The view is
// the timer's context object, so a queued call is cancelled when the view is destroyed.
void RecordListViewBase::scheduleRelayout() {
    if (relayoutQueued_) return;
    relayoutQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        relayoutQueued_ = false;
        relayout();
    });
}

void RecordListViewBase::scheduleNearEndCheck() {
    if (nearEndQueued_) return;
    nearEndQueued_ = true;
    // Later, not now: the controller's answer would otherwise re-enter this build.
    QTimer::singleShot(0, this, [this] {
        nearEndQueued_ = false;
        // A status view may have replaced the rows since the check was queued.
        if (mode_ != Mode::rows) return;
        const QScrollBar* bar = scroll_->verticalScrollBar();
        // The extent is a number of viewports when that is set, else pixels: 1.5 viewports of 600
        // px make 900 px.
        const int extent = loadMoreViewports_ ? int(std::lround(*loadMoreViewports_ * scroll_->viewport()->height()))
                                              : loadMoreExtent_;
        // With maximum 2000 and value 1700, 300 px remain, so an extent of 400 emits. Content
        // shorter than the window has maximum 0 and also emits, which lets a short first page ask
        // for more.
        if (bar->maximum() - bar->value() <= extent) emit nearEnd();
    });
}

int RecordListViewBase::contentWidth() const {
    const QMargins& pad = grid_ ? gridPadding_ : listPadding_;
    return std::max(0, scroll_->viewport()->width() - pad.left() - pad.right());
}

int RecordListViewBase::measure(QWidget* row, int width) const {
    return row->hasHeightForWidth() ? row->heightForWidth(width) : row->sizeHint().height();
}

// Builds the row at `index` and registers it; the caller must have checked that its id is not
// live, and sets the geometry afterwards.
QWidget* RecordListViewBase::makeRow(int index) {
    const QString id = ids_[index];
    QWidget* row = buildRow(index);
    row->setParent(canvas_);
    row->setObjectName(recordRowKey(id));
    live_.insert(id, row);
    liveAt_.insert(id, index);
    // Needed because setParent hides a widget. Showing it after it has a parent also keeps it from
    // appearing as a window of its own.
    row->show();
    return row;
}

void RecordListViewBase::dropRow(const QString& id) {
    QWidget* row = live_.take(id);
    liveAt_.remove(id);
    if (!row) return;
    rowDropped(id);
    // Hidden at once, since the widget stays a child of the canvas until the deferred delete runs.
    row->hide();
    // Later: the row may be running the callback that led here.
    row->deleteLater();
}

// Dropping the built rows forces relayout to build those in the window anew from their records.
void RecordListViewBase::redrawRows() {
    for (const QString& id : live_.keys()) dropRow(id);
    relayout();
}

void RecordListViewBase::relayout() {
    // Resizing the canvas can move the scroll bar, whose signal calls relayout again; the flag
    // stops that nested call from changing live_ during a pass.
    if (inLayout_ || mode_ != Mode::rows) return;
    inLayout_ = true;
    if (grid_)
        relayoutGrid();
    else
        relayoutList();
    inLayout_ = false;
}

int RecordListViewBase::heightAt(size_t index) const {
    const int h = heights_[index];
    return h == unknownHeight ? estimate_ : h;
}

// Measures the built rows, then repeats: bring offsets up to date, find the window, drop and build
// rows. Geometry is set once at the end, when the heights have been taken.
void RecordListViewBase::relayoutList() {
    const int width = contentWidth();
    const int n = int(ids_.size());
    const int viewTop = scroll_->verticalScrollBar()->value();
    const int viewBottom = viewTop + scroll_->viewport()->height();
    auto setHeight = [this](const QString& id, int i, QWidget* row, int h) {
        // Compared with the height in use, so a row that measures exactly the estimate leaves the
        // offsets valid.
        if (heightAt(size_t(i)) != h) invalidateOffsetsFrom(size_t(i));
        heights_[size_t(i)] = h;
        // A row halfway through its reveal does not tell its real height.
        if (auto* r = qobject_cast<AnimatedRowReveal*>(row); r && r->progress() < 1) {
            // Listed once per position; showRows later replaces this height with the one in
            // knownHeights_, or with unknown if the row never settled.
            if (std::find(provisional_.begin(), provisional_.end(), size_t(i)) == provisional_.end())
                provisional_.push_back(size_t(i));
            return;
        }
        knownHeights_.insert(id, h);
        lastMeasured_ = h;
    };
    for (auto it = live_.constBegin(); it != live_.constEnd(); ++it)
        setHeight(it.key(), liveAt_.value(it.key()), it.value(), measure(it.value(), width));
    // A row of height 0 takes no gap either. With top padding 8, gap 12 and heights 50, 0 and 70,
    // the offsets are 8, 70 and 70, and the bottom is 152.
    auto end = [this](int i) {  // just below row i and its gap
        const int h = heightAt(size_t(i));
        return offsets_[size_t(i)] + h + (h > 0 ? rowGap_ : 0);
    };
    int bottom = listPadding_.top();
    // Real heights can differ from the estimate and change which rows fit: rows measured at half
    // the estimate leave room for about twice as many. Passes end early once new rows match, and
    // the limit bounds the work.
    for (int pass = 0; pass < 3; ++pass) {
        for (size_t i = offsetsFrom_; i < size_t(n); ++i) offsets_[i] = i == 0 ? listPadding_.top() : end(int(i) - 1);
        offsetsFrom_ = size_t(n);
        bottom = n > 0 ? end(n - 1) : listPadding_.top();
        const int from = viewTop - M::overscan;
        const int to = viewBottom + M::overscan;
        // Finds the last row starting at or above `from`: with offsets 8, 70 and 132 and from =
        // 100, upper_bound gives 2 and the row is 1. Above the first row this gives -1, which is
        // clamped to 0.
        int first = int(std::upper_bound(offsets_.begin(), offsets_.end(), from) - offsets_.begin()) - 1;
        first = std::max(first, 0);
        int last = first;
        while (last < n && offsets_[size_t(last)] < to) ++last;
        for (const QString& id : live_.keys()) {
            const int i = liveAt_.value(id);
            if (i < first || i >= last) dropRow(id);
        }
        bool changed = false;
        for (int i = first; i < last; ++i) {
            if (live_.contains(ids_[i])) continue;
            QWidget* row = makeRow(i);
            const int h = measure(row, width);
            if (h != heightAt(size_t(i))) changed = true;
            setHeight(ids_[i], i, row, h);
        }
        if (!changed) break;
    }
    for (auto it = live_.constBegin(); it != live_.constEnd(); ++it) {
        const int i = liveAt_.value(it.key());
        it.value()->setGeometry(listPadding_.left(), offsets_[size_t(i)], width, heightAt(size_t(i)));
    }
    // Placed before the canvas is sized, because the indicator's height is part of the content.
    placeLoadingMore(bottom, width, false);
    const int cellHeight = loadingMore_ ? loadingMore_->height() : 0;
    canvas_->resize(scroll_->viewport()->width(), bottom + cellHeight + listPadding_.bottom());
}

void RecordListViewBase::relayoutGrid() {
    const int viewportWidth = scroll_->viewport()->width();
    const int cols = gridColumns(viewportWidth, gridPadding_, gridSettings_);
    const int width = contentWidth();
    // Integer division can leave a few pixels unused at the right: 968 px in 3 columns with a 12
    // px gap gives (968 - 24) / 3 = 314.
    const int tileWidth = std::max(0, (width - (cols - 1) * M::gridGap) / cols);
    const int pitch = gridSettings_.tileHeight + M::gridGap;
    const int n = int(ids_.size());
    // The loading tile takes a cell of its own: 6 records in 3 columns fill 2 rows, but with the
    // tile there are 7 cells and (7 + 2) / 3 = 3 rows.
    const int cells = n + (wantLoadingMore_ ? 1 : 0);
    const int rows = (cells + cols - 1) / cols;
    const int viewTop = scroll_->verticalScrollBar()->value();
    const int firstRow = std::max(0, (viewTop - M::overscan - gridPadding_.top()) / pitch);
    // An exclusive bound, hence the + 1, so the row that the lower edge cuts through is included.
    const int lastRow = std::min(rows, (viewTop + scroll_->viewport()->height() + M::overscan) / pitch + 1);
    const int first = firstRow * cols;
    const int last = std::min(n, lastRow * cols);
    for (const QString& id : live_.keys()) {
        const int i = liveAt_.value(id);
        if (i < first || i >= last) dropRow(id);
    }
    // Cells fill from left to right: with 3 columns, index 7 is in column 1 of row 2, both counted
    // from 0.
    auto cellRect = [&](int i) {
        return QRect(gridPadding_.left() + (i % cols) * (tileWidth + M::gridGap),
                     gridPadding_.top() + (i / cols) * pitch, tileWidth, gridSettings_.tileHeight);
    };
    for (int i = first; i < last; ++i) {
        QWidget* row = live_.value(ids_[i]);
        if (!row) row = makeRow(i);
        row->setGeometry(cellRect(i));
    }
    if (wantLoadingMore_) {
        placeLoadingMore(0, tileWidth, true);
        // Index n is the cell just after the last record.
        loadingMore_->setGeometry(cellRect(n));
    } else {
        placeLoadingMore(0, 0, false);
    }
    // Each pitch includes a gap, and the one under the last row is taken off: 3 rows of pitch 100
    // with gap 12 and padding 16 make 16 + 300 - 12 + 16 = 320. Without cells the height is 0,
    // padding included.
    const int height = rows > 0 ? gridPadding_.top() + rows * pitch - M::gridGap + gridPadding_.bottom() : 0;
    canvas_->resize(viewportWidth, height);
}

// Creates, keeps or removes the loading indicator to match wantLoadingMore_, so both layouts can
// call it on every run. `y` and `width` apply to the list form; relayoutGrid positions the tile
// itself.
void RecordListViewBase::placeLoadingMore(int y, int width, bool asTile) {
    if (!wantLoadingMore_) {
        if (loadingMore_) {
            loadingMore_->deleteLater();
            loadingMore_ = nullptr;
        }
        return;
    }
    // The form is remembered as a property on the widget, so switching between grid and list
    // replaces the indicator instead of reusing the wrong kind.
    const bool isTile = loadingMore_ && loadingMore_->property("qwTile").toBool();
    if (loadingMore_ && isTile != asTile) {
        loadingMore_->deleteLater();
        loadingMore_ = nullptr;
    }
    if (!loadingMore_) {
        if (asTile) {
            loadingMore_ = new LoadingMoreIndicator(canvas_);
        } else {
            // 24 px arc with a 2 px stroke, 16 px above and below.
            loadingMore_ = new QWidget(canvas_);
            auto* box = new QVBoxLayout(loadingMore_);
            box->setContentsMargins(0, M::loadingMorePadV, 0, M::loadingMorePadV);
            box->addWidget(new SpinnerView(M::loadingMoreSide, M::loadingMoreStroke, loadingMore_), 0, Qt::AlignCenter);
        }
        loadingMore_->setProperty("qwTile", asTile);
        loadingMore_->show();
    }
    if (!asTile) loadingMore_->setGeometry(listPadding_.left(), y, width, M::loadingMoreSide + 2 * M::loadingMorePadV);
}

}  // namespace qw
