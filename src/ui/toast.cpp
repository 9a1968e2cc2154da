/*
 * Keeps track of the one toast on screen and swaps it for the next. Showing first takes down the
 * old card, then inserts the new one into the context's overlay; the card calls back to
 * dismissToast once its exit has ended.
 */
#include "ui/toast.h"

#include "core/translations.h"
#include "ui/overlay_host.h"
#include "ui/toast_card.h"

#include <QClipboard>
#include <QGuiApplication>

namespace qw {

namespace {
// The pointer turns null by itself if the card is destroyed elsewhere, for example with its
// window.
QPointer<ToastCard>& toastSlot() {
    static QPointer<ToastCard> s;
    return s;
}

void removeCurrent() {
    QPointer<ToastCard>& current = toastSlot();
    if (!current) return;
    ToastCard* card = current.data();
    // Emptied before the card is taken down, so a nested dismissToast finds nothing to remove.
    current.clear();
    // Disarming keeps the old card from calling dismissToast later, which would remove the newer
    // toast.
    card->disarm();
    if (auto* host = OverlayHost::of(card->parentWidget()))
        host->remove(card);
    else
        card->deleteLater();
    card->hide();
}
}  // namespace

ToastCard* currentToastEntry() { return toastSlot().data(); }

void dismissToast() { removeCurrent(); }

void showToast(QWidget* context, const QString& message, ToastType kind, const ToastOptions& options) {
    removeCurrent();
    OverlayHost* host = OverlayHost::of(context);
    // The previous toast is already gone by now, even if no new one can be shown.
    if (!host) return;
    auto* card =
        new ToastCard(message, kind, options.durationMs, options.actionLabel, options.onAction, [] { dismissToast(); });
    toastSlot() = card;
    host->insert(card);
}

void showErrorToast(QWidget* context, const QString& message) {
    showToast(context, message, ToastType::error, ToastOptions{4000, {}, {}});
}

void showSuccessToast(QWidget* context, const QString& message) { showToast(context, message, ToastType::success); }

void copyWithNotice(QWidget* context, const QString& text, const QString& label) {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(text);
    showSuccessToast(context, translateArgs(QStringLiteral("common.copied"), {label}));
}

void showWarningToast(QWidget* context, const QString& message) { showToast(context, message, ToastType::warning); }

void showInfoToast(QWidget* context, const QString& message) { showToast(context, message, ToastType::info); }

}  // namespace qw
