#include "features/framework/detail_delete.h"

#include "backend/backend_errors.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/translations.h"
#include "features/framework/deleted_record_guard.h"
#include "ui/confirm_sheet.h"
#include "ui/toast.h"

namespace qw {

QCoro::Task<void> runDetailDelete(QPointer<QWidget> page, std::function<bool()> closed, DetailRecordGuard* guard,
                                  std::function<QCoro::Task<void>()> remove, DetailDelete how,
                                  std::function<void()> closePage) {
    if (guard) guard->markDeleteStarted();
    std::exception_ptr failure;
    try {
        QCoro::Task<void> run = remove();
        co_await std::move(run);
    } catch (...) {
        failure = std::current_exception();
    }
    const bool shown = page && !(closed && closed());
    if (!failure) {
        if (!shown) co_return;
        showSuccessToast(page, translate(how.successKey));
        if (closePage) closePage();
        co_return;
    }
    const std::optional<QString> refused = how.refusal ? how.refusal(failure) : std::nullopt;
    debugLog(how.logText + (how.briefError ? errorTextWithoutDetails(failure) : errorText(failure)));
    if (!how.where.isEmpty() && (!refused || how.traceRefusal)) debugLog(QStringLiteral("Stack trace: ") + how.where);
    if (!shown) co_return;
    showErrorToast(page, refused.value_or(translate(QStringLiteral("common.error"))));
}

QCoro::Task<bool> confirmRecordDelete(QWidget* context, QString titleKey, QString messageKey, QString label) {
    ConfirmOptions options;
    options.confirmLabel = translate(QStringLiteral("common.delete"));
    options.showCancel = true;
    QCoro::Task<std::optional<bool>> sheet =
        showConfirmSheet(context, translateArgs(messageKey, {label}), translate(titleKey), options);
    const std::optional<bool> answer = co_await std::move(sheet);
    co_return answer == true;
}

}  // namespace qw
