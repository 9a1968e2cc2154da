/*
 * Runs a list's operation and turns its outcome into one toast. deleteFromList binds the record id
 * into an argument-free operation and passes it to runListAction, which awaits it and picks the
 * success text, the refusal's text or the general error. An operation's exception ends there:
 * callers get false instead.
 */
#include "features/lists/list_actions.h"

#include "core/translations.h"
#include "ui/toast.h"

namespace qw {

void showListToast(QPointer<QWidget> list, const ListToast& toast, bool error) {
    if (!list) return;
    const QString text = translateArgs(toast.key, toast.args);
    if (error)
        showErrorToast(list, text);
    else
        showSuccessToast(list, text);
}

const ListToast& listGeneralError() {
    static const ListToast general{QStringLiteral("common.error"), {}};
    return general;
}

QCoro::Task<bool> runListAction(QPointer<QWidget> list, ListOperation operation, ListToast success,
                                ListRefusal refusal) {
    std::exception_ptr failure;
    try {
        // Called inside the try, so an operation that throws before it returns a task is handled
        // like one that fails while awaited.
        QCoro::Task<void> run = operation();
        co_await std::move(run);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        showListToast(list, success, false);
        co_return true;
    }
    // An unset refusal and one that returns none both end in the general error.
    std::optional<ListToast> known = refusal ? refusal(failure) : std::nullopt;
    showListToast(list, known.value_or(listGeneralError()), true);
    co_return false;
}

QCoro::Task<void> deleteFromList(QPointer<QWidget> list, RecordOperation op, QString id, const char* successKey,
                                 ListRefusal refusal) {
    const QString recordId = id;  // lambdas take copies, never the coroutine's parameters
    // The closure moves into runListAction's frame, so `op` and the id stay alive until the delete
    // has finished.
    ListOperation run = [op = std::move(op), recordId] { return op(recordId); };
    QCoro::Task<bool> action =
        runListAction(list, std::move(run), ListToast{QString::fromLatin1(successKey), {}}, std::move(refusal));
    co_await std::move(action);
}

}  // namespace qw
