#include "features/todos/todo_completion.h"

namespace qw {

PulseSignal& completingTodoId() {
    static PulseSignal signal;
    return signal;
}

QCoro::Task<void> completeRowAnimation(QString todoId) {
    QCoro::Task<void> wait = completingTodoId().request(QVariant(todoId));
    co_await std::move(wait);
}

}  // namespace qw
