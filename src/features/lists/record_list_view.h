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
        QSet<QString> newIds;
        newIds.reserve(qsizetype(page.rows().size()));
        for (const T& item : page.rows()) newIds.insert(idOf_(item));
        for (const QString& id : QSet<QString>(removingIds()))
            if (newIds.contains(id)) stopRemoval(id);  // it came back
        QStringList vanished;
        for (const T& item : displayed_) {
            const QString id = idOf_(item);
            if (!newIds.contains(id) && !isRemoving(id)) vanished.push_back(id);
        }
        if (vanished.size() > RecordListMetrics::maxAnimatedRemovals) {
            cancelAllRemovals();
            displayed_ = page.rows();
            return;
        }
        for (const QString& id : vanished) startRemoval(id);

        // Each sliding row keeps its place after the row that preceded it.
        std::vector<T> leading;
        QHash<QString, std::vector<T>> attached;
        std::optional<QString> anchor;
        for (const T& item : displayed_) {
            const QString id = idOf_(item);
            if (newIds.contains(id))
                anchor = id;
            else if (isRemoving(id))
                (anchor ? attached[*anchor] : leading).push_back(item);
        }
        std::vector<T> next = std::move(leading);
        next.reserve(page.rows().size() + size_t(removingIds().size()));
        for (const T& item : page.rows()) {
            next.push_back(item);
            if (attached.isEmpty()) continue;
            auto it = attached.find(idOf_(item));
            if (it == attached.end()) continue;
            for (const T& r : *it) next.push_back(r);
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
