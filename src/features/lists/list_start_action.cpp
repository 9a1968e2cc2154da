/*
 * Decides whether the tour step runs at once or after the add form, which is awaited in a detached
 * coroutine so that the caller returns without waiting for the form to close.
 */
#include "features/lists/list_start_action.h"

#include "core/async.h"

#include <QPointer>

namespace qw {

void runListStartAction(QObject* screen, const QString& action, std::function<QCoro::Task<void>()> openAddForm,
                        std::function<void()> tourStep, const QString& tag) {
    // "create" without a form to open also goes straight to the tour step.
    if (action != QLatin1String("create") || !openAddForm) {
        if (tourStep) tourStep();
        return;
    }
    // The lambda captures nothing and takes all it needs as parameters: they live in the
    // coroutine's frame, while the closure is gone once this statement ends. If the form throws,
    // the tour step is not reached.
    detach(
        [](QPointer<QObject> screen, std::function<QCoro::Task<void>()> open,
           std::function<void()> tour) -> QCoro::Task<void> {
            QCoro::Task<void> form = open();
            co_await std::move(form);
            // The tour waits for the form; a list closed meanwhile starts none.
            if (screen && tour) tour();
        }(QPointer<QObject>(screen), std::move(openAddForm), std::move(tourStep)),
        screen, tag);
}

}  // namespace qw
