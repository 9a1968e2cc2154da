#pragma once
// The list of one module's records, fed by a paged list controller: a spinner
// on the very first load, the screen's empty view, an error view while no rows
// are shown, a loading-more cell, list or grid. Rows are built only while they
// are in (or near) the viewport; each sits in the stuck-record marker of the
// list's module under the key "satir:" + id. With animated rows a new record
// is highlighted once and a record that leaves the data slides out in place.
#include "core/timestamps.h"
#include "ui/lists/paged_list_controller.h"
#include "ui/lists/record_list_row.h"
#include "ui/style/record_list_metrics.h"

#include <QHash>
#include <QMargins>
#include <QPointer>
#include <QSet>
#include <QVariant>
#include <QWidget>
#include <algorithm>
#include <exception>
#include <functional>
#include <optional>
#include <vector>

class QVariantAnimation;
class QScrollArea;

namespace qw {

// Tile sizing of the grid layout.
struct RecordGridSettings {
    int tileHeight = 168;
    int minTileWidth = 440;
    int maxColumns = 6;
};

// "satir:" + id.
QString recordRowKey(const QString& id);

class StuckRecordsProvider;

// A row's content inside the stuck-record marker of the module (the module key
// is its table); null provider: the process-wide one.
QWidget* wrapInStuckRecordMarker(const QString& module, const QString& id, QWidget* content,
                                 StuckRecordsProvider* provider = nullptr);

// The part of the view that does not depend on the row type.
class RecordListViewBase : public QWidget {
    Q_OBJECT
public:
    enum class Mode { none, spinner, error, empty, rows };

    RecordListViewBase(QString moduleKey, QWidget* parent = nullptr);
    ~RecordListViewBase() override;

    void setGrid(bool grid, RecordGridSettings settings = {});
    void setListPadding(QMargins padding);
    void setGridPadding(QMargins padding);
    void setRowGap(int gap);
    void setLoadMoreExtent(int extent) { loadMoreExtent_ = extent; }
    // The screen's views; the builders get the parent to build into.
    void setEmptyBuilder(std::function<QWidget*(QWidget*)> builder) { emptyBuilder_ = std::move(builder); }
    void setErrorBuilder(std::function<QWidget*(std::exception_ptr, std::function<void()>, QWidget*)> builder) {
        errorBuilder_ = std::move(builder);
    }
    void setOnRetry(std::function<void()> onRetry) { onRetry_ = std::move(onRetry); }
    // Where the rows' markers read the stuck records (default: the process-wide list).
    void setStuckRecordsProvider(StuckRecordsProvider* provider) { stuckProvider_ = provider; }

    const QString& moduleKey() const { return moduleKey_; }
    Mode mode() const { return mode_; }
    // The spinner, error or empty view while one is shown.
    QWidget* statusView() const { return status_; }
    QScrollArea* scrollArea() const { return scroll_; }
    // The ids on screen, in order (rows sliding out included).
    const QStringList& shownIds() const { return ids_; }
    // The built row under the key "satir:" + id, or null while it is not built.
    QWidget* rowWidget(const QString& id) const { return live_.value(id); }
    int builtRowCount() const { return int(live_.size()); }
    // The position of the row with this key ("satir:" + id), or none.
    std::optional<int> indexOfKey(const QString& key) const;
    bool isRemoving(const QString& id) const { return removing_.contains(id); }
    QWidget* loadingMoreCell() const { return loadingMore_; }
    // Scrolls so that the row at `index` is at the top (as far as the range allows).
    void scrollToIndex(int index);

signals:
    // The viewport came within the load-more extent of the end.
    void nearEnd();

protected:
    void showStatus(Mode mode, QWidget* view);
    // Shows these rows; built rows whose id stays keep their widget.
    void showRows(QStringList ids, bool loadingMore);
    // The wrapped row at `index` of the shown rows.
    virtual QWidget* buildRow(int index) = 0;
    // Brings a built row up to date with its removing state; false: build it anew.
    virtual bool refreshRow(int index, QWidget* row) = 0;
    // The row finished sliding out: drop it from the shown rows and show again.
    virtual void dropRemoved(const QString& id) = 0;
    bool animatedRows() const { return animated_; }
    void setAnimatedRows(bool on) { animated_ = on; }

    // Removals.
    void startRemoval(const QString& id);
    void stopRemoval(const QString& id);
    void cancelAllRemovals();
    void finishRemoval(const QString& id);
    std::function<void()> removalReport(const QString& id);
    const QSet<QString>& removingIds() const { return removing_; }

    std::function<void()> retryCallback() const { return onRetry_; }
    QWidget* buildEmpty();
    QWidget* buildError(std::exception_ptr error);
    bool inGrid() const { return grid_; }
    StuckRecordsProvider* stuckProvider() const { return stuckProvider_; }

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Canvas;
    void relayout();
    void relayoutList();
    void relayoutGrid();
    void placeLoadingMore(int y, int width, bool asTile);
    void scheduleRelayout();
    void scheduleNearEndCheck();
    void dropRow(const QString& id);
    QWidget* makeRow(int index);
    int contentWidth() const;
    int measure(QWidget* row, int width) const;

    QString moduleKey_;
    bool grid_ = false;
    RecordGridSettings gridSettings_;
    QMargins listPadding_;
    QMargins gridPadding_;
    int rowGap_ = RecordListMetrics::defaultRowGap;
    int loadMoreExtent_ = RecordListMetrics::defaultLoadMoreExtent;
    std::function<QWidget*(QWidget*)> emptyBuilder_;
    std::function<QWidget*(std::exception_ptr, std::function<void()>, QWidget*)> errorBuilder_;
    std::function<void()> onRetry_;
    bool animated_ = false;
    StuckRecordsProvider* stuckProvider_ = nullptr;

    Mode mode_ = Mode::none;
    QWidget* status_ = nullptr;
    QScrollArea* scroll_;
    Canvas* canvas_;
    QWidget* loadingMore_ = nullptr;
    bool wantLoadingMore_ = false;

    QStringList ids_;
    QHash<QString, int> indexOf_;
    std::vector<int> heights_;  // per shown row: measured, or the last known / estimated height
    std::vector<int> offsets_;  // top of each row
    QHash<QString, int> knownHeights_;
    int lastMeasured_ = RecordListMetrics::estimatedRowHeight;
    QHash<QString, QWidget*> live_;
    QSet<QString> removing_;
    QHash<QString, QVariantAnimation*> removalTimers_;
    bool inLayout_ = false;
    bool relayoutQueued_ = false;
    bool nearEndQueued_ = false;
};

template <class T> class RecordListView : public RecordListViewBase {
public:
    using ItemBuilder = std::function<QWidget*(const T& item, int index)>;
    using IdOf = std::function<QString(const T&)>;
    using CreatedAtOf = std::function<std::optional<Instant>(const T&)>;
    // The screen's own animated row in place of RecordListRow; onRemoved is
    // given only while the row is removing.
    using RowWrapper =
        std::function<QWidget*(const T& item, QWidget* row, bool inGrid, std::function<void()> onRemoved)>;

    RecordListView(QString moduleKey, IdOf idOf, ItemBuilder itemBuilder, QWidget* parent = nullptr)
        : RecordListViewBase(std::move(moduleKey), parent),
          idOf_(std::move(idOf)),
          itemBuilder_(std::move(itemBuilder)),
          setUpTime_(Clock::now()) {
        connect(this, &RecordListViewBase::nearEnd, this, [this] {
            if (dataSource_) dataSource_->loadMore();
        });
    }

    // Asked for the next page near the end of the scroll range.
    void setDataSource(PagedListController<T>* source) { dataSource_ = source; }
    // Either of these turns animated rows on; give them before the first page.
    void setCreatedAtOf(CreatedAtOf createdAtOf) {
        createdAtOf_ = std::move(createdAtOf);
        setAnimatedRows(true);
    }
    void setRowWrapper(RowWrapper wrapper) {
        rowWrapper_ = std::move(wrapper);
        setAnimatedRows(true);
    }

    // Shows the controller's state. queryKey names the query (search, filters,
    // sort): a new one replaces the rows without animation.
    void setPage(const PagedListState<T>& page, const QVariant& queryKey = {}) {
        if (!hasPage_) {
            hasPage_ = true;
            displayed_ = page.rows();
            seenQueryKey_ = queryKey;
        } else if (page.items != page_.items || queryKey != seenQueryKey_) {
            reconcile(page, queryKey);
        }
        page_ = page;
        rebuild();
    }

    // Follows a controller: every state it takes is shown, and it is asked for more.
    // Following another controller (a new filter) replaces the first.
    void follow(PagedListController<T>* source, QVariant queryKey = {}) {
        QObject::disconnect(following_);
        setDataSource(source);
        following_ = QObject::connect(source, &PagedListControllerBase::stateChanged, this,
                                      [this, source, queryKey] { setPage(source->state(), queryKey); });
        setPage(source->state(), queryKey);
    }

    const std::vector<T>& displayed() const { return displayed_; }

protected:
    QWidget* buildRow(int index) override {
        const T& item = (*shown_)[size_t(index)];
        const QString id = idOf_(item);
        QWidget* content = itemBuilder_(item, index);
        QWidget* row = wrapInStuckRecordMarker(moduleKey(), id, content, stuckProvider());
        if (!animatedRows()) return row;
        const bool removing = isRemoving(id);
        std::function<void()> onRemoved = removing ? removalReport(id) : std::function<void()>();
        if (rowWrapper_) {
            wrappedRemoving_.insert(id, removing);
            return rowWrapper_(item, row, inGrid(), std::move(onRemoved));
        }
        return new RecordListRow(row, isNew(item, id), removing, inGrid(), std::move(onRemoved));
    }

    bool refreshRow(int index, QWidget* row) override {
        if (!animatedRows()) return true;
        const QString id = idOf_((*shown_)[size_t(index)]);
        const bool removing = isRemoving(id);
        if (auto* r = qobject_cast<RecordListRow*>(row); r && !rowWrapper_) {
            if (r->removing() != removing) r->setRemoving(removing, removing ? removalReport(id) : nullptr);
            return true;
        }
        return wrappedRemoving_.value(id) == removing;
    }

    void dropRemoved(const QString& id) override {
        std::erase_if(displayed_, [&](const T& item) { return idOf_(item) == id; });
        rebuild();
    }

private:
    bool isNew(const T& item, const QString& id) {
        if (!createdAtOf_) return false;
        if (highlighted_.contains(id)) return false;
        highlighted_.insert(id);
        const std::optional<Instant> created = createdAtOf_(item);
        if (!created || !created->isAfter(setUpTime_)) return false;
        return Clock::now() - *created < std::chrono::milliseconds(RecordListMetrics::newRowWindowMs);
    }

    void reconcile(const PagedListState<T>& page, const QVariant& queryKey) {
        if (!animatedRows() || page.loading || queryKey != seenQueryKey_) {
            seenQueryKey_ = queryKey;
            cancelAllRemovals();
            displayed_ = page.rows();
            return;
        }
        // Ids are unique, so only the window between the common head and tail of
        // the old and new rows can differ: only that window is hashed.
        const std::vector<T>& rows = page.rows();
        const size_t oldN = displayed_.size();
        const size_t newN = rows.size();
        size_t head = 0;
        while (head < oldN && head < newN && idOf_(displayed_[head]) == idOf_(rows[head])) ++head;
        size_t tail = 0;
        while (tail < oldN - head && tail < newN - head &&
               idOf_(displayed_[oldN - 1 - tail]) == idOf_(rows[newN - 1 - tail]))
            ++tail;
        QHash<QString, size_t> windowAt;  // new row id -> its position, inside the window
        windowAt.reserve(qsizetype(newN - head - tail));
        for (size_t j = head; j < newN - tail; ++j) windowAt.insert(idOf_(rows[j]), j);
        constexpr size_t gone = size_t(-1);
        std::vector<size_t> newAt(oldN);  // per old row: its position in the new rows, or gone
        for (size_t i = 0; i < head; ++i) newAt[i] = i;
        for (size_t i = head; i < oldN - tail; ++i) newAt[i] = windowAt.value(idOf_(displayed_[i]), gone);
        for (size_t i = oldN - tail; i < oldN; ++i) newAt[i] = i - oldN + newN;
        auto kept = [&](size_t i) { return newAt[i] != gone; };

        QStringList vanished;
        size_t sliding = 0;
        if (!removingIds().isEmpty()) {
            for (size_t i = 0; i < oldN; ++i) {
                const QString id = idOf_(displayed_[i]);
                if (!isRemoving(id)) continue;
                if (kept(i))
                    stopRemoval(id);  // it came back
                else
                    ++sliding;
            }
        }
        for (size_t i = head; i < oldN - tail; ++i) {
            if (kept(i)) continue;
            const QString id = idOf_(displayed_[i]);
            if (!isRemoving(id)) vanished.push_back(id);
        }
        if (vanished.size() > RecordListMetrics::maxAnimatedRemovals) {
            cancelAllRemovals();
            displayed_ = rows;
            return;
        }
        for (const QString& id : vanished) startRemoval(id);
        if (vanished.isEmpty() && sliding == 0) {
            displayed_ = rows;
            return;
        }

        // Each sliding row keeps its place after the row that preceded it.
        std::vector<std::pair<size_t, size_t>> attached;  // (anchor's new position + 1, old row); 0: leading
        attached.reserve(size_t(vanished.size()) + sliding);
        size_t anchor = 0;
        for (size_t i = 0; i < oldN; ++i) {
            if (kept(i))
                anchor = newAt[i] + 1;
            else if (isRemoving(idOf_(displayed_[i])))
                attached.emplace_back(anchor, i);
        }
        std::stable_sort(attached.begin(), attached.end(),
                         [](const auto& x, const auto& y) { return x.first < y.first; });
        std::vector<T> next;
        next.reserve(newN + attached.size());
        auto at = attached.cbegin();
        for (size_t j = 0; j <= newN; ++j) {
            if (j > 0) next.push_back(rows[j - 1]);
            for (; at != attached.cend() && at->first == j; ++at) next.push_back(displayed_[at->second]);
        }
        displayed_ = std::move(next);
    }

    void rebuild() {
        const PagedListState<T>& page = page_;
        if (!page.loading) lastItems_ = page.items;
        if (page.error && page.rows().empty()) {
            showStatus(Mode::error, buildError(page.error));
            return;
        }
        if (page.loading) {
            if (!lastItems_ || lastItems_->empty()) {
                showStatus(Mode::spinner, nullptr);
                return;
            }
            shown_ = lastItems_.get();
            showRows(idsOf(*shown_), false);
            return;
        }
        shown_ = animatedRows() ? &displayed_ : page.items.get();
        if (shown_->empty()) {
            showStatus(Mode::empty, buildEmpty());
            return;
        }
        showRows(idsOf(*shown_), page.loadingMore);
    }

    QStringList idsOf(const std::vector<T>& items) const {
        QStringList ids;
        ids.reserve(qsizetype(items.size()));
        for (const T& item : items) ids.push_back(idOf_(item));
        return ids;
    }

    IdOf idOf_;
    ItemBuilder itemBuilder_;
    CreatedAtOf createdAtOf_;
    RowWrapper rowWrapper_;
    QPointer<PagedListController<T>> dataSource_;
    Instant setUpTime_;
    bool hasPage_ = false;
    PagedListState<T> page_;
    typename PagedListState<T>::Items lastItems_;
    std::vector<T> displayed_;
    const std::vector<T>* shown_ = &displayed_;
    QVariant seenQueryKey_;
    QSet<QString> highlighted_;
    QHash<QString, bool> wrappedRemoving_;
    QMetaObject::Connection following_;
};

}  // namespace qw
