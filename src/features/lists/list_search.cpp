/*
 * Sits between a search field and the list's write callback, delaying typed text through one
 * restartable timer and passing a clear on at once. Two flags gate the input: showing_ mutes
 * changes made by show(), and stopped_, once set, stays set.
 */
#include "features/lists/list_search.h"

#include "core/timer.h"
#include "ui/lists/search_input.h"

namespace qw {

ListSearchDebounce::ListSearchDebounce(TimerSource& timers, std::function<void(const QString&)> write)
    : timer_(timers.create()), write_(std::move(write)) {}

ListSearchDebounce::~ListSearchDebounce() { stop(); }

SearchInput* ListSearchDebounce::createField(const QString& objectName, QWidget* parent, const QString& hint) {
    SearchInput::Options options;
    options.hint = hint;
    // The handlers hold a plain pointer to this object, so it must outlive the use of the field.
    options.onChanged = [this](const QString& text) { typed(text); };
    options.onClear = [this] { cleared(); };
    auto* field = new SearchInput(std::move(options), parent);
    field->setObjectName(objectName);
    bind(field);
    return field;
}

void ListSearchDebounce::typed(const QString& text) {
    // Keys at 0, 100 and 250 ms lead to one write, at 550 ms.
    if (showing_ || stopped_) return;
    // Typing restarts the wait: only the text 300 ms after the last key runs a search.
    timer_->start(std::chrono::milliseconds(300), [this, text] {
        if (!stopped_) write_(text);
    });
}

void ListSearchDebounce::cleared() {
    if (stopped_) return;
    // Stopped first, or the text still waiting would be searched after the clear.
    timer_->stop();
    show(QString());
    write_(QString());
}

void ListSearchDebounce::show(const QString& text) {
    if (!field_) return;
    // A change the field reports from within setText() comes back to typed(), which ignores it
    // while this is set.
    showing_ = true;
    field_->setText(text);
    showing_ = false;
}

void ListSearchDebounce::stop() {
    stopped_ = true;
    if (timer_) timer_->stop();
}

QCoro::Task<void> runPageOpener(std::function<QCoro::Task<void>()> open) {
    if (!open) co_return;
    QCoro::Task<void> page = open();
    co_await std::move(page);
}

}  // namespace qw
