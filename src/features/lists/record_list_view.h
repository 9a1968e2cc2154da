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
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <algorithm>
#include <cstring>
#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <unordered_map>
#include <utility>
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

    void setGrid(bool grid, RecordGridSettings settings = {});
    void setListPadding(QMargins padding);
    void setGridPadding(QMargins padding);
    void setRowGap(int gap);
    // The next page is asked for within `extent` px of the end of the scroll range ...
    void setLoadMoreExtent(int extent) {
        loadMoreExtent_ = extent;
        loadMoreViewports_.reset();
    }
    // ... or within this many viewport heights of it, as tall as the viewport is at the time.
    void setLoadMoreViewports(double viewports) { loadMoreViewports_ = viewports; }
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
    bool isRemoving(const QString& id) const { return removing_.contains(id); }
    // Shows a row as leaving while its record is still listed (a delete in progress); released,
    // it comes back. A held record that then leaves the data goes at once, already hidden.
    void holdRemoving(const QString& id, bool held);
    bool isHeld(const QString& id) const { return held_.contains(id); }
    // Exact equality of two ids, cheaper than QString's general comparison; an update
    // compares every row's id once.
    static bool sameId(const QString& a, const QString& b) {
        return a.size() == b.size() &&
               (a.constData() == b.constData() ||
                std::memcmp(a.constData(), b.constData(), size_t(a.size()) * sizeof(QChar)) == 0);
    }
    QWidget* loadingMoreCell() const { return loadingMore_; }
    // Builds the rows on screen anew, for texts that follow settings read while building.
    void redrawRows();

signals:
    // The viewport came within the load-more extent of the end.
    void nearEnd();

protected:
    void showStatus(Mode mode, QWidget* view);
    // Shows the rows with the `removed` ids from `from` replaced by `inserted`; the
    // other rows keep their places, known heights and built widgets.
    void showRows(int from, int removed, const QStringList& inserted, bool loadingMore);
    // The wrapped row at `index` of the shown rows.
    virtual QWidget* buildRow(int index) = 0;
    // Brings a built row up to date with its removing state; false: build it anew.
    virtual bool refreshRow(int index, QWidget* row) = 0;
    // The row finished sliding out: drop it from the shown rows and show again.
    virtual void dropRemoved(const QString& id) = 0;
    // A built row was taken down.
    virtual void rowDropped(const QString& id) { Q_UNUSED(id); }
    bool animatedRows() const { return animated_; }
    void setAnimatedRows(bool on) { animated_ = on; }

    // Removals.
    void startRemoval(const QString& id);
    void stopRemoval(const QString& id);
    void cancelAllRemovals();
    void finishRemoval(const QString& id);
    std::function<void()> removalReport(const QString& id);
    const QSet<QString>& removingIds() const { return removing_; }
    bool releaseHeld(const QString& id) { return held_.remove(id); }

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
    std::optional<double> loadMoreViewports_;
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

    int heightAt(size_t index) const;
    void invalidateOffsetsFrom(size_t index) { offsetsFrom_ = std::min(offsetsFrom_, index); }

    QStringList ids_;
    // Per shown row: its known height, a height measured halfway through a reveal
    // (listed in provisional_ until the next showing), or unknown (the estimate).
    static constexpr int unknownHeight = -1;
    std::vector<int> heights_;
    std::vector<size_t> provisional_;
    int estimate_ = RecordListMetrics::estimatedRowHeight;
    std::vector<int> offsets_;  // top of each row; valid before offsetsFrom_
    size_t offsetsFrom_ = 0;
    QHash<QString, int> knownHeights_;
    int lastMeasured_ = RecordListMetrics::estimatedRowHeight;
    QHash<QString, QWidget*> live_;
    QHash<QString, int> liveAt_;  // position of each built row
    QSet<QString> removing_;
    QSet<QString> held_;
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
    // Whether a row built for the first record still shows the second (the same record, changed
    // or not); a row that no longer does is built anew.
    using SameContent = std::function<bool(const T& built, const T& now)>;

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
    // Without it a built row keeps what it showed while its record stays on the page.
    void setSameContent(SameContent same) { sameContent_ = std::move(same); }

    // Shows the controller's state. queryKey names the query (search, filters,
    // sort): a new one replaces the rows without animation.
    void setPage(const PagedListState<T>& page, const QVariant& queryKey = {}) {
        if (!hasPage_) {
            hasPage_ = true;
            displayed_ = page.items;
            seenQueryKey_ = queryKey;
        } else if (page.items != page_.items || queryKey != seenQueryKey_) {
            reconcile(page, queryKey);
        } else if (idsAreDisplayed_) {
            change_ = Change{};  // the same rows again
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

protected:
    QWidget* buildRow(int index) override {
        const T& item = shown_.at(size_t(index));
        const QString id = idOf_(item);
        if (sameContent_) builtItems_.insert_or_assign(id, item);
        QWidget* content = itemBuilder_(item, index);
        QWidget* row = wrapInStuckRecordMarker(moduleKey(), id, content, stuckProvider());
        if (!animatedRows()) return row;
        const bool removing = isRemoving(id) || isHeld(id);
        std::function<void()> onRemoved = isRemoving(id) ? removalReport(id) : std::function<void()>();
        if (rowWrapper_) {
            wrappedRemoving_.insert(id, removing);
            return rowWrapper_(item, row, inGrid(), std::move(onRemoved));
        }
        return new RecordListRow(row, isNew(item, id), removing, inGrid(), std::move(onRemoved));
    }

    bool refreshRow(int index, QWidget* row) override {
        const QString& id = shownIds()[index];
        if (sameContent_) {
            const auto built = builtItems_.find(id);
            if (built != builtItems_.end() && !sameContent_(built->second, shown_.at(size_t(index)))) return false;
        }
        if (!animatedRows()) return true;
        const bool leaving = isRemoving(id);
        const bool removing = leaving || isHeld(id);
        if (auto* r = qobject_cast<RecordListRow*>(row); r && !rowWrapper_) {
            if (r->removing() != removing)
                r->setRemoving(removing, leaving ? removalReport(id) : nullptr);
            else if (leaving && r->removing() && releaseHeld(id))
                QTimer::singleShot(0, this, removalReport(id));  // hidden already: nothing to wait for
            return true;
        }
        return wrappedRemoving_.value(id) == removing;
    }

    void rowDropped(const QString& id) override { builtItems_.erase(id); }

    void dropRemoved(const QString& id) override {
        const auto it =
            std::find_if(sliding_.begin(), sliding_.end(), [&](const Sliding& s) { return idOf_(s.item) == id; });
        if (it == sliding_.end()) return;
        const size_t at = it->at;
        for (auto later = sliding_.erase(it); later != sliding_.end(); ++later) --later->at;
        if (idsAreDisplayed_) change_ = Change{at, 1, {}};
        rebuild();
    }

private:
    // A row that left the page and slides out where it was: its place among the shown rows.
    struct Sliding {
        size_t at;
        T item;
    };
    // Rows as shown: a page's rows (shared, never copied) with the sliding rows between them.
    struct Rows {
        typename PagedListState<T>::Items page = std::make_shared<const std::vector<T>>();
        const std::vector<Sliding>* sliding = nullptr;  // sorted by place; null: none

        size_t size() const { return page->size() + (sliding ? sliding->size() : 0); }
        const T& at(size_t i) const {
            if (!sliding || sliding->empty()) return (*page)[i];
            const auto it = std::lower_bound(sliding->begin(), sliding->end(), i,
                                             [](const Sliding& s, size_t at) { return s.at < at; });
            if (it != sliding->end() && it->at == i) return it->item;
            return (*page)[i - size_t(it - sliding->begin())];
        }
    };
    // Where the shown ids change: `removed` ids from `at` make way for `inserted`.
    struct Change {
        size_t at = 0;
        size_t removed = 0;
        QStringList inserted;
    };

    bool isNew(const T& item, const QString& id) {
        if (!createdAtOf_) return false;
        if (highlighted_.contains(id)) return false;
        highlighted_.insert(id);
        const std::optional<Instant> created = createdAtOf_(item);
        if (!created || !created->isAfter(setUpTime_)) return false;
        return Clock::now() - *created < std::chrono::milliseconds(RecordListMetrics::newRowWindowMs);
    }

    Rows displayedRows() const { return Rows{displayed_, &sliding_}; }

    void replaceDisplayed(const typename PagedListState<T>::Items& items) {
        displayed_ = items;
        sliding_.clear();
    }

    void reconcile(const PagedListState<T>& page, const QVariant& queryKey) {
        if (!animatedRows() || page.loading || queryKey != seenQueryKey_) {
            seenQueryKey_ = queryKey;
            cancelAllRemovals();
            replaceDisplayed(page.items);
            return;
        }
        // Ids are unique, so only the window between the common head and tail of
        // the old and new rows can differ: only that window is looked at. While the
        // screen shows these rows their ids are at hand; they are not read again.
        const Rows old = displayedRows();
        const std::vector<T>& rows = page.rows();
        const size_t oldN = old.size();
        const size_t newN = rows.size();
        auto oldId = [&](size_t i) { return idsAreDisplayed_ ? shownIds()[qsizetype(i)] : idOf_(old.at(i)); };
        auto same = [&](size_t i, size_t j) {  // old row i and new row j; no copy of the shown id
            const QString id = idOf_(rows[j]);
            return idsAreDisplayed_ ? sameId(shownIds()[qsizetype(i)], id) : sameId(idOf_(old.at(i)), id);
        };
        size_t head = 0;
        while (head < oldN && head < newN && same(head, head)) ++head;
        size_t tail = 0;
        while (tail < oldN - head && tail < newN - head && same(oldN - 1 - tail, newN - 1 - tail)) ++tail;
        QHash<QString, size_t> windowAt;  // new row id -> its position, inside the window
        windowAt.reserve(qsizetype(newN - head - tail));
        for (size_t j = head; j < newN - tail; ++j) windowAt.insert(idOf_(rows[j]), j);
        constexpr size_t gone = size_t(-1);
        const size_t oldEnd = oldN - tail;
        std::vector<size_t> newAt(oldEnd - head);  // per old window row: its new position, or gone
        QStringList oldIds;                        // of the old window
        oldIds.reserve(qsizetype(oldEnd - head));
        for (size_t i = head; i < oldEnd; ++i) {
            oldIds.push_back(oldId(i));
            newAt[i - head] = windowAt.value(oldIds.back(), gone);
        }

        // Sliding rows outside the window are back in the same place; inside it, back
        // when the new rows have them.
        size_t sliding = 0;
        for (const Sliding& s : sliding_) {
            const bool inWindow = s.at >= head && s.at < oldEnd;
            if (!inWindow || newAt[s.at - head] != gone)
                stopRemoval(idOf_(s.item));
            else
                ++sliding;
        }
        QStringList vanished;
        for (size_t i = head; i < oldEnd; ++i)
            if (newAt[i - head] == gone && !isRemoving(oldIds[qsizetype(i - head)]))
                vanished.push_back(oldIds[qsizetype(i - head)]);
        auto replaceWindow = [&] {
            if (idsAreDisplayed_) change_ = Change{head, oldEnd - head, idsOf(rows, head, newN - tail)};
            replaceDisplayed(page.items);
        };
        if (vanished.size() > RecordListMetrics::maxAnimatedRemovals) {
            cancelAllRemovals();
            replaceWindow();
            return;
        }
        for (const QString& id : vanished) startRemoval(id);
        if (vanished.isEmpty() && sliding == 0) {
            replaceWindow();
            return;
        }

        // Each sliding row keeps its place after the row that preceded it.
        std::vector<std::pair<size_t, size_t>> attached;  // (anchor's new position + 1, old row)
        attached.reserve(size_t(vanished.size()) + sliding);
        size_t anchor = head;
        for (size_t i = head; i < oldEnd; ++i) {
            if (newAt[i - head] != gone)
                anchor = newAt[i - head] + 1;
            else if (isRemoving(oldIds[qsizetype(i - head)]))
                attached.emplace_back(anchor, i);
        }
        std::stable_sort(attached.begin(), attached.end(),
                         [](const auto& x, const auto& y) { return x.first < y.first; });
        std::vector<Sliding> next;
        next.reserve(attached.size());
        for (size_t m = 0; m < attached.size(); ++m)
            next.push_back({attached[m].first + m, old.at(attached[m].second)});
        displayed_ = page.items;
        sliding_ = std::move(next);
        if (idsAreDisplayed_) {
            const Rows now = displayedRows();
            change_ = Change{head, oldEnd - head, idsOf(now, head, now.size() - tail)};
        }
    }

    void rebuild() {
        const PagedListState<T>& page = page_;
        std::optional<Change> change = std::exchange(change_, std::nullopt);
        const bool wereDisplayed = std::exchange(idsAreDisplayed_, false);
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
            shown_ = Rows{lastItems_, nullptr};
            showChanged(false);
            return;
        }
        shown_ = animatedRows() ? displayedRows() : Rows{page.items, nullptr};
        if (shown_.size() == 0) {
            showStatus(Mode::empty, buildEmpty());
            return;
        }
        if (change && wereDisplayed && mode() == Mode::rows)
            showRows(int(change->at), int(change->removed), change->inserted, page.loadingMore);
        else
            showChanged(page.loadingMore);
        idsAreDisplayed_ = animatedRows();
    }

    // Shows shown_, redoing only the part that differs from the ids on screen.
    void showChanged(bool loadingMore) {
        const QStringList& on = shownIds();
        const size_t oldN = size_t(on.size());
        const size_t newN = shown_.size();
        size_t head = 0;
        while (head < oldN && head < newN && sameId(on[qsizetype(head)], idOf_(shown_.at(head)))) ++head;
        size_t tail = 0;
        while (tail < oldN - head && tail < newN - head &&
               sameId(on[qsizetype(oldN - 1 - tail)], idOf_(shown_.at(newN - 1 - tail))))
            ++tail;
        showRows(int(head), int(oldN - head - tail), idsOf(shown_, head, newN - tail), loadingMore);
    }

    template <class List> QStringList idsOf(const List& items, size_t from, size_t to) const {
        QStringList ids;
        ids.reserve(qsizetype(to - from));
        for (size_t i = from; i < to; ++i) {
            if constexpr (std::is_same_v<List, Rows>)
                ids.push_back(idOf_(items.at(i)));
            else
                ids.push_back(idOf_(items[i]));
        }
        return ids;
    }

    IdOf idOf_;
    ItemBuilder itemBuilder_;
    CreatedAtOf createdAtOf_;
    RowWrapper rowWrapper_;
    SameContent sameContent_;
    std::unordered_map<QString, T> builtItems_;  // the record each built row shows, with sameContent_
    QPointer<PagedListController<T>> dataSource_;
    Instant setUpTime_;
    bool hasPage_ = false;
    PagedListState<T> page_;
    typename PagedListState<T>::Items lastItems_;
    // The rows animated rows keep: the last page with the rows sliding out of it.
    typename PagedListState<T>::Items displayed_ = std::make_shared<const std::vector<T>>();
    std::vector<Sliding> sliding_;
    Rows shown_;
    // Whether the ids on screen are those of the displayed rows, and how the next
    // showing changes them when that is already known.
    bool idsAreDisplayed_ = false;
    std::optional<Change> change_;
    QVariant seenQueryKey_;
    QSet<QString> highlighted_;
    QHash<QString, bool> wrappedRemoving_;
    QMetaObject::Connection following_;
};

}  // namespace qw
