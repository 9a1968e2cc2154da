#pragma once
// The frame of a module's searchable list screen on its route: the scaffold under the module's
// title whose back button goes to the dashboard, the body's column, the debounce that writes the
// search field's text into the list state, and the screen's lifecycle. The module builds its
// header, list body and add button into column(), then calls openFrame().
#include "core/timer.h"
#include "features/lists/list_search.h"
#include "features/lists/list_state.h"
#include "features/lists/module_lists.h"
#include "ui/date_choices.h"
#include "ui/display/app_scaffold.h"
#include "ui/lists/list_header_band.h"
#include "ui/lists/list_sort_menu.h"
#include "ui/lists/search_input.h"
#include "ui/screen_lifecycle.h"
#include "ui/style/component_styles.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>
#include <functional>
#include <memory>
#include <optional>

namespace qw {

template <class Values> class RecordListScreen : public AppScaffold {
public:
    SearchInput* searchField() const { return search_; }
    bool tourStarted() const { return tourStarted_; }
    // Releases the screen: pending timers and late answers do nothing.
    void close() { lifecycle_->release(); }

protected:
    struct Frame {
        QString title;
        QString objectName;
        ListState<Values>* state = nullptr;  // the process-wide one when unset
        TimerSource* timers = nullptr;
        // Replaces the page stack; the back button goes to "/dashboard".
        std::function<void(const QString& location)> go;
    };

    RecordListScreen(Frame frame, std::optional<QString> action, std::optional<QString> initialSearch, QWidget* parent)
        : AppScaffold(frame.title, new QWidget, parent),
          action_(std::move(action)),
          initialSearch_(std::move(initialSearch)),
          state_(frame.state ? *frame.state : ListState<Values>::instance()) {
        setObjectName(frame.objectName);
        lifecycle_ = ScreenLifecycle::attach(this, {}, frame.timers);
        TimerSource& timers = frame.timers ? *frame.timers : TimerSource::real();
        searchText_ = std::make_unique<ListSearchDebounce>(
            timers, [this](const QString& text) { state_.update([&](Values& s) { s.searchText = text; }); });
        setOnBack([go = std::move(frame.go)] {
            if (go) go(QStringLiteral("/dashboard"));
        });
        column_ = new QVBoxLayout(body());
        column_->setContentsMargins(0, 0, 0, 0);
        column_->setSpacing(0);
    }

    // The header's sort menu: it shows and writes `sortOf` of the state's values.
    template <class Sort>
    ListSortMenu* listSortMenu(QList<ListSortEntry> sorts, Sort Values::*sortOf, const QString& key, QWidget* parent) {
        return ListSortMenu::inListHeader(
            std::move(sorts), QVariant::fromValue(int(state_.value().*sortOf)),
            [this, sortOf](const QVariant& v) { state_.update([&](Values& s) { s.*sortOf = Sort(v.toInt()); }); }, key,
            parent);
    }

    // The band over a list whose search shares its row with a sort menu: the row, then the
    // chips row under it (folded away while searching), `padH` and `padV` round them.
    struct ChipsRowSpec {
        QString objectName;
        int height;
        int top;
        int gap;
    };
    struct SearchBand {
        ListHeaderBand* band;
        ListSortMenu* sort;
        ListChipsRow chips;
    };
    template <class Sort>
    SearchBand addSearchBand(int padH, int padV, const QString& searchKey, QList<ListSortEntry> sorts,
                             Sort Values::*sortOf, const QString& sortKey, const ChipsRowSpec& chips) {
        auto* band = new ListHeaderBand(body());
        auto* bandColumn = new QVBoxLayout(band);
        bandColumn->setContentsMargins(padH, padV, padH, padV);
        bandColumn->setSpacing(0);
        auto* row = new QHBoxLayout();
        row->setSpacing(ListMetrics::listHeaderGap);
        search_ = searchText_->createField(searchKey, band);
        row->addWidget(search_, 1);
        ListSortMenu* sort = listSortMenu(std::move(sorts), sortOf, sortKey, band);
        row->addWidget(sort, 0, Qt::AlignVCenter);
        bandColumn->addLayout(row);
        // The chips scroll sideways in one line; the whole row folds away while searching.
        const ListChipsRow chipsRow(chips.objectName, chips.height, chips.top, chips.gap, band);
        bandColumn->addWidget(chipsRow.section);
        column_->addWidget(band);
        return SearchBand{band, sort, chipsRow};
    }

    // While the search field has the focus, `section` folds away and the list's search-focus
    // flag is set.
    void foldWhileSearching(CollapsibleSection* section, const ListBodyConfig& config) {
        search_->onFocusChange([this, section, &config](bool focused) {
            if (closed()) return;
            section->setCollapsed(focused);
            searchFocused(config).set(focused);
        });
    }

    // A chip of a chips row: its label, whether it is chosen, what a tap does.
    struct ChipSpec {
        QString label;
        bool chosen;
        std::function<void()> tap;
    };
    // Replaces `chips` at the front of the chips row's line in `host` with one chip a spec, in
    // order, named `objectName` and in `style` when given.
    static void replaceChips(QList<OptionChip*>& chips, QWidget* host, const QList<ChipSpec>& specs,
                             const QString& objectName, const ChoiceChipStyle* style = nullptr) {
        for (OptionChip* c : chips) c->deleteLater();
        chips.clear();
        auto* line = static_cast<QHBoxLayout*>(host->layout());
        int at = 0;
        for (const ChipSpec& spec : specs) {
            auto* chip = new OptionChip(spec.label, spec.chosen, spec.tap, host);
            if (style) chip->setChoiceStyle(*style);
            chip->setObjectName(objectName);
            line->insertWidget(at++, chip);
            chips << chip;
        }
    }

    // Opens the built screen. On release the list's search-focus flag is cleared when the field
    // has the focus (with a list config), the debounce stops, then `released` runs.
    void openFrame(const ListBodyConfig* focusOf, std::function<void()> released = {}) {
        lifecycle_->onRelease([this, focusOf, released = std::move(released)] {
            if (focusOf && search_->input()->hasFocus()) searchFocused(*focusOf).set(false);
            if (searchText_) searchText_->stop();
            if (released) released();
        });
        lifecycle_->open();
        lifecycle_->afterFirstFrame([this] {
            if (!closed()) afterFirstFrame();
        });
    }

    // Runs once after the first frame while the screen is open.
    virtual void afterFirstFrame() = 0;

    // The route's search replaces a kept one, shown in the field; blanks only when they count.
    void takeRouteSearch(bool blanksCount) {
        if (!initialSearch_ || (blanksCount ? initialSearch_->isEmpty() : initialSearch_->trimmed().isEmpty())) return;
        searchText_->show(*initialSearch_);
        state_.update([&](Values& s) { s.searchText = *initialSearch_; });
    }

    // Whether the tour may start now: once per opening, never after the screen closed, and
    // only while `active` holds when given.
    bool claimTour(const std::function<bool()>& active = {}) {
        if (closed() || tourStarted_) return false;
        if (active && !active()) return false;
        tourStarted_ = true;
        return true;
    }

    bool closed() const { return lifecycle_->isClosed(); }
    ListState<Values>& state() const { return state_; }
    QVBoxLayout* column() const { return column_; }
    ListSearchDebounce& searchText() const { return *searchText_; }
    const std::optional<QString>& action() const { return action_; }
    const std::optional<QString>& initialSearch() const { return initialSearch_; }

    SearchInput* search_ = nullptr;

private:
    std::optional<QString> action_;
    std::optional<QString> initialSearch_;
    ListState<Values>& state_;
    ScreenLifecycle* lifecycle_;
    bool tourStarted_ = false;
    QVBoxLayout* column_;
    std::unique_ptr<ListSearchDebounce> searchText_;
};

}  // namespace qw
