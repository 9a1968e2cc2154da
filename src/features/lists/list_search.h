#pragma once
// The way a list screen's search field reaches its list: the text 300 ms after the last key, a
// clear at once; a text the screen sets (a kept search, the route's q) shows without a search.
// Once stopped (the screen closed), a pending search is dropped and nothing more is written.
#include "ui/lists/search_input.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class QWidget;

namespace qw {

class Timer;
class TimerSource;

class ListSearchDebounce {
public:
    ListSearchDebounce(TimerSource& timers, std::function<void(const QString&)> write);
    ~ListSearchDebounce();

    void bind(SearchInput* field) { field_ = field; }
    // The screen's search field, its typing and clearing through this debounce, named for the
    // tour; an empty hint is the field's own.
    SearchInput* createField(const QString& objectName, QWidget* parent, const QString& hint = {});
    // The field's change and clear handlers.
    void typed(const QString& text);
    void cleared();
    // Puts the text in the field without a search.
    void show(const QString& text);
    void stop();

private:
    QPointer<SearchInput> field_;
    std::unique_ptr<Timer> timer_;
    std::function<void(const QString&)> write_;
    bool showing_ = false;
    bool stopped_ = false;
};

// Runs a page opener held in this frame: a coroutine lambda reads its captures from its
// closure, which must outlive the wait even when the screen that held it closes first.
QCoro::Task<void> runPageOpener(std::function<QCoro::Task<void>()> open);

}  // namespace qw
