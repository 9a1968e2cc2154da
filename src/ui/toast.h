#pragma once
#include <QPointer>
#include <QString>
#include <functional>

#include "core/enum_names.h"

class QWidget;

namespace qw {

QW_ENUM_NAMED(ToastType, "QWToastType", success, error, warning, info)

class ToastCard;

struct ToastOptions {
    int durationMs = 3000;
    QString actionLabel;
    std::function<void()> onAction;
};

// One toast at a time: a new one removes the previous card at once (no exit animation).
// The message is already translated. Without an overlay nothing is shown.
void showToast(QWidget* context, const QString& message, ToastType kind, const ToastOptions& options = {});
void showErrorToast(QWidget* context, const QString& message);
void showSuccessToast(QWidget* context, const QString& message);
void showWarningToast(QWidget* context, const QString& message);
void showInfoToast(QWidget* context, const QString& message);

// Puts the text on the clipboard and tells so: "common.copied" with the label.
void copyWithNotice(QWidget* context, const QString& text, const QString& label);

// The toast on screen, or none.
ToastCard* currentToastEntry();
// Removes the toast on screen, whichever it is; nothing when there is none. Every card calls
// it when it has gone (a card taken down by a newer toast never does).
void dismissToast();

}  // namespace qw
