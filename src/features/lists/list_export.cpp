/*
 * Leads a bulk export from the question to the final toast. After the question and after the
 * export the coroutine checks again whether the screen is usable, because it may close during
 * either wait. Progress travels from the export through a callback into an observable number that
 * the dialog shows. An exception from the export is logged and shown here and does not reach the
 * caller.
 */
#include "features/lists/list_export.h"

#include "core/errors.h"
#include "core/log.h"
#include "core/translations.h"
#include "ui/confirm_sheet.h"
#include "ui/sheets/progress_dialog.h"
#include "ui/toast.h"

namespace qw {

QCoro::Task<void> confirmAndRunListExport(QPointer<QWidget> screen, std::function<bool()> alive, int count,
                                          ListExportTexts texts, ListExportConfirm confirm, ListExportRun run) {
    // Captures by reference are fine here: `screen` and `alive` are parameters kept in this
    // coroutine's frame, and the lambda never leaves it. An unset `alive` leaves only the widget
    // check.
    const auto usable = [&] { return screen && (!alive || alive()); };
    if (!usable()) co_return;
    bool go = false;
    if (confirm) {
        QCoro::Task<bool> ask = confirm(screen, count);
        go = co_await std::move(ask);
    } else {
        ConfirmOptions o;
        o.confirmLabel = translate(texts.confirmLabelKey);
        o.showCancel = true;
        QCoro::Task<std::optional<bool>> ask = showConfirmSheet(
            screen, translateArgs(texts.confirmKey, {QString::number(count)}), translate(texts.titleKey), o);
        // A sheet closed without an answer counts as no.
        go = (co_await std::move(ask)).value_or(false);
    }
    if (!usable() || !go) co_return;
    // A child of the screen, so it dies with it; the QPointer lets the callback and the cleanup
    // notice that.
    QPointer<ObservableNumber> progress(new ObservableNumber(0, screen));
    ProgressDialog* dialog = showProgressDialog(screen, translate(texts.exportingKey), progress);
    const ListExportProgress report = [progress](int done, int total) {
        // 5 of 20 gives 0.25; a total of 0 gives 0 instead of a division by zero.
        if (progress) progress->set(total < 1 ? 0 : double(done) / total);
    };
    try {
        QCoro::Task<bool> exporting = run(report);
        const bool saved = co_await std::move(exporting);
        closeProgressDialog(dialog);
        if (usable() && saved) showSuccessToast(screen, translate(texts.successKey));
    } catch (...) {
        closeProgressDialog(dialog);
        const std::exception_ptr error = std::current_exception();
        debugLog(QStringLiteral("[BulkExport] export failed: ") + errorText(error));
        if (screen) showErrorToast(screen, errorMessageFor(error, QStringLiteral("errors.export_failed")));
    }
    // Reached after success and failure alike, since the handler above does not rethrow.
    if (progress) progress->deleteLater();
}

}  // namespace qw
