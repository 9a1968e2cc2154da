#pragma once
#include <QString>
#include <functional>
#include <optional>

#include <QCoroTask>

#include "ui/app_button.h"

class QWidget;

namespace qw {

class AppButton;

struct DialogActionOptions {
    ButtonVariant variant = ButtonVariant::primary;
    std::function<void()> onSecondary;
    QString secondaryLabel;  // empty: no secondary button
};

// The action row at the foot of a sheet: the primary button alone at full width, or
// secondary (one share) + 12 px + primary (two shares).
QWidget* dialogActionButtons(const QString& primaryLabel, std::function<void()> primaryAction,
                             const DialogActionOptions& options = {}, QWidget* parent = nullptr);

struct ConfirmOptions {
    bool dismissible = true;
    QString confirmLabel;  // empty: "common.ok"
    QWidget* content = nullptr;
    std::function<void()> onConfirm;
    bool showCancel = false;
    QString cancelLabel;  // empty: "common.cancel"
};

// Asks a yes/no question in a sheet: true (confirmed), false (cancelled) or nothing (dismissed).
// The message comes before the title.
QCoro::Task<std::optional<bool>> showConfirmSheet(QWidget* context, QString message, QString title,
                                                  ConfirmOptions options = {});

// The body of the confirm sheet: title, message, optional content and the actions, at most 480 wide.
QWidget* makeConfirmSheetBody(const QString& title, const QString& message, QWidget* content, QWidget* actions);

}  // namespace qw
