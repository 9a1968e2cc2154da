#pragma once
// The frame of a list screen whose rows follow held filters: the back button to the dashboard,
// the screen's lifecycle, the search field's debounce into the held search, and the body's
// column with the header band (the search row over the filter rows) on top. Each screen adds
// its own pieces into it in the order it shows them.
#include "core/async.h"
#include "core/timer.h"
#include "core/timestamps.h"
#include "features/lists/list_date_chip.h"
#include "features/lists/list_export.h"
#include "features/lists/list_search.h"
#include "features/lists/list_state.h"
#include "ui/display/app_scaffold.h"
#include "ui/lists/list_sort_menu.h"

#include <QCoroTask>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QHBoxLayout;
class QVBoxLayout;

namespace qw {

struct ListBodyConfig;
class ListDateChip;
class ScreenLifecycle;
class SearchInput;
class TimerSource;

// One order of a list's sort menu with its label key.
template <class Sort> struct ListSortChoice {
    Sort sort;
    const char* labelKey;
};

// One filter chip: the value a tap sets (null for "all" where the list allows it) and its
// label key.
struct ListFilterChip {
    const char* value;
    const char* labelKey;
};

// Puts a list body's count card first in the row above its rows.
void placeListCountCard(QWidget* row, QWidget* card);

// The counts follow the list's query without its order: a new sort keeps their queries
// running. True when `counted` took `query` anew.
template <class Q, class Sort> bool countedQueryChanged(std::optional<Q>& counted, Q query, Sort anyOrder) {
    query.sort = anyOrder;
    if (counted && *counted == query) return false;
    counted = std::move(query);
    return true;
}

// Writes the rows into the file "<baseName>.zip" with its progress; true when it was saved.
template <class T>
using ListedRowsExport =
    std::function<QCoro::Task<bool>(QString baseName, std::vector<T> rows, ListExportProgress progress)>;

class FilteredListScreen : public AppScaffold {
    Q_OBJECT
public:
    struct Frame {
        QString title;  // translated
        QString objectName;
        TimerSource* timers = nullptr;  // the real ones when unset
        // Where the debounced search goes; none leaves the field to the screen.
        std::function<void(const QString& text)> writeSearch;
        // Replaces the page stack (the back button goes to "/dashboard").
        std::function<void(const QString& location)> go;
    };

    // The body's column, and in it the header band with the search row not yet added.
    struct Band {
        QVBoxLayout* column;
        QWidget* header;
        QVBoxLayout* headerColumn;
        QHBoxLayout* top;
    };

    explicit FilteredListScreen(Frame frame, QWidget* parent = nullptr);
    // Here, not in the .cpp: the frame is abstract, so only its screens' destructors run it.
    ~FilteredListScreen() override = default;

    // Releases the screen: pending timers and late answers do nothing.
    void close();

protected:
    // The screen's controls drawn from the held values, the search field's focus, and what
    // runs once the first frame is drawn.
    virtual void refreshControls() = 0;
    virtual void followFocus(bool focused) = 0;
    virtual void afterFirstFrame() = 0;
    // What is drawn anew on a changed date format before the controls.
    virtual void redrawForFormat() {}

    bool closed() const;
    const Band& band() const { return band_; }
    // The search row's pieces, each added after the ones already there. The field types into
    // the debounced search; an empty hint is the field's own.
    SearchInput* addSearchField(const QString& objectName, const QString& hint = {});
    ListSortMenu* addSortMenu(QList<ListSortEntry> entries, QVariant current,
                              std::function<void(const QVariant&)> onChosen, const QString& objectName);
    ListDateChip* addDateChip(QString namePrefix, const QString& objectName, std::function<void()> onPick,
                              std::function<void()> onClear);
    // The controls follow the held values and the date format (the date chip drawn anew);
    // the search field's focus goes to followFocus.
    void followControls(ListStateBase& state);
    // Draws the controls and opens the screen; its release drops the search and the list's
    // search-focus flag.
    void openControls(const ListBodyConfig& list);
    // Opens the screen; afterFirstFrame runs once it has been drawn.
    void openAfterFirstFrame();

    // The held range of values with `fromDay` and `toDay`.
    template <class V> static void clearHeldRange(ListState<V>& state) {
        state.update([](V& s) {
            s.fromDay.reset();
            s.toDay.reset();
        });
    }
    // The date chip's sheet, starting on the held range when both ends are held.
    template <class V> QCoro::Task<void> pickHeldRange(ListState<V>& state, Instant now, ListRangePicker pick) {
        const LifeGuard alive(this);
        const V v = state.value();
        QCoro::Task<std::optional<std::pair<Instant, Instant>>> picking =
            pickListDateRange(this, v.fromDay, v.toDay, now, std::move(pick));
        const std::optional<std::pair<Instant, Instant>> picked = co_await std::move(picking);
        if (!alive || closed() || !picked) co_return;
        state.update([&](V& s) {
            s.fromDay = picked->first;
            s.toDay = picked->second;
        });
    }

    // Every row the list shows now, into one file (the add button's long press): a failed
    // read says so, no rows says "<prefix>.bulk_export_no_records", else the question with
    // the number of rows and the export (`exportRows`, `zipRows` when unset) under the base
    // name of the time it starts. The texts are the prefix's "bulk_export_*" keys.
    template <class T, class ZipDeps>
    QCoro::Task<void>
    exportListedRows(std::function<QCoro::Task<std::vector<T>>()> read, QString prefix, ListExportConfirm confirm,
                     QString (*baseNameOf)(qint64 timeMs), ListedRowsExport<T> exportRows,
                     QCoro::Task<bool> (*zipRows)(QString, std::vector<T>, ListExportProgress, ZipDeps)) {
        QPointer<FilteredListScreen> self(this);
        std::vector<T> rows;
        try {
            QCoro::Task<std::vector<T>> reading = read();
            rows = co_await std::move(reading);
        } catch (...) {
            listReadFailed(self, std::current_exception());
            co_return;
        }
        if (!self || closed()) co_return;
        if (rows.empty()) {
            nothingListed(prefix);
            co_return;
        }
        const int count = int(rows.size());
        const QString baseName = baseNameOf(Clock::now().millisSinceEpoch());
        ListExportRun run = [exportRows, zipRows, baseName, rows = std::move(rows)](ListExportProgress report) mutable {
            return exportRows ? exportRows(baseName, std::move(rows), report)
                              : zipRows(baseName, std::move(rows), report, ZipDeps{});
        };
        QCoro::Task<void> exporting = confirmAndRunListExport(
            QPointer<QWidget>(this), [self] { return self && !self->closed(); }, count, listExportTexts(prefix),
            std::move(confirm), std::move(run));
        co_await std::move(exporting);
    }

    ScreenLifecycle* lifecycle_;
    std::unique_ptr<ListSearchDebounce> searchText_;

private:
    // While the screen is released the list's search-focus flag drops with the focus, and a
    // pending search is dropped.
    void releaseSearchWith(SearchInput* field, const ListBodyConfig& list);
    static void listReadFailed(QPointer<FilteredListScreen> self, std::exception_ptr error);
    void nothingListed(const QString& prefix);
    static ListExportTexts listExportTexts(const QString& prefix);

    std::function<void(const QString& location)> go_;
    Band band_;
    SearchInput* searchField_ = nullptr;
    ListDateChip* dateChip_ = nullptr;
};

}  // namespace qw
