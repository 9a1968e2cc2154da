#pragma once
// The frame of a module list body: the list's header, folded away while the screen's search
// field has the focus, over the record list view of the list's current query member.
#include "features/lists/list_state.h"
#include "features/lists/module_lists.h"
#include "features/lists/record_list_view.h"

#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <memory>

namespace qw {

class CollapsibleSection;

class ModuleListBodyBase : public QWidget {
    Q_OBJECT
public:
    // `header` may be null (the todo body has none); `focus` folds it away while set.
    ModuleListBodyBase(QWidget* header, ListState<bool>* focus, QWidget* parent = nullptr);

    QWidget* header() const { return header_; }
    CollapsibleSection* headerSection() const { return section_; }

protected:
    void setView(RecordListViewBase* view);
    // Runs when the format settings or the theme change: dates and amounts are drawn anew.
    virtual void redrawRows() {}

private:
    QWidget* header_;
    CollapsibleSection* section_ = nullptr;
};

template <class T> class ModuleListBody : public ModuleListBodyBase {
public:
    using View = RecordListView<T>;

    // The header folds away while the list's search-focus flag (searchFocused(config)) is set.
    ModuleListBody(const ListBodyConfig& config, QWidget* header, typename View::IdOf idOf,
                   typename View::ItemBuilder rows, QWidget* parent = nullptr)
        : ModuleListBodyBase(header, &searchFocused(config), parent) {
        view_ = new View(config.tableName, std::move(idOf), std::move(rows), this);
        view_->setGrid(true, RecordGridSettings{config.tileHeight, config.maxTileWidth, config.columnLimit});
        view_->setGridPadding(config.padding);
        view_->setListPadding(config.padding);
        view_->setRowGap(config.singleColumnGap);
        view_->setLoadMoreExtent(RecordListMetrics::defaultLoadMoreExtent);
        view_->setEmptyBuilder([this](QWidget*) -> QWidget* { return new ListEmptyView(empty_); });
        view_->setErrorBuilder([](std::exception_ptr, std::function<void()> retry, QWidget*) -> QWidget* {
            return new ListLoadErrorView(std::move(retry));
        });
        view_->setOnRetry([this] {
            if (member_) member_->retry();
        });
        setView(view_);
    }

    // Shows the member of the current query: a new query is a new list, never animated from
    // the last one. The body keeps the member alive while it shows it.
    void show(std::shared_ptr<PagedListController<T>> member, QVariant queryKey, ListEmptySpec empty) {
        empty_ = std::move(empty);
        if (member == member_) return;
        member_ = std::move(member);
        view_->follow(member_.get(), std::move(queryKey));
    }

    View* view() const { return view_; }
    PagedListController<T>* member() const { return member_.get(); }
    const ListEmptySpec& emptyView() const { return empty_; }

protected:
    void redrawRows() override { view_->redrawRows(); }

private:
    View* view_;
    std::shared_ptr<PagedListController<T>> member_;
    ListEmptySpec empty_;
};

}  // namespace qw
