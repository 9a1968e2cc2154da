/*
 * Builds a confirmation sheet and turns the way it ends into an optional bool. showConfirmSheet
 * hands a builder to showAppBottomSheet; the builder makes the button row with
 * dialogActionButtons, wraps it with the texts in makeConfirmSheetBody, and ties both buttons to
 * one closing function. The value passed to close comes back through co_await as a QVariant.
 */
#include "ui/confirm_sheet.h"

#include "ui/app_button.h"
#include "ui/app_colors.h"
#include "ui/bottom_sheet.h"
#include "ui/display/app_text.h"
#include "ui/sheets/page_bodies.h"
#include "ui/style/bottom_sheet_metrics.h"
#include "ui/style/metrics.h"
#include "ui/ui_text.h"

#include <QHBoxLayout>
#include <QTimer>
#include <memory>

namespace qw {

QWidget* dialogActionButtons(const QString& primaryLabel, std::function<void()> primaryAction,
                             const DialogActionOptions& options, QWidget* parent) {
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("dialogActionButtons"));
    auto* lay = new QHBoxLayout(row);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(BottomSheetMetrics::actionGap);
    auto* primary = new AppButton(primaryLabel, std::move(primaryAction), options.variant, ButtonSize::medium, row);
    primary->setObjectName(QStringLiteral("primaryAction"));
    primary->setFullWidth(true);
    if (!options.secondaryLabel.isEmpty()) {
        auto* secondary = new AppButton(options.secondaryLabel, options.onSecondary, ButtonVariant::secondary,
                                        ButtonSize::medium, row);
        secondary->setObjectName(QStringLiteral("secondaryAction"));
        secondary->setFullWidth(true);
        // Shares of 1 and 2: in a 300 px row with a 12 px gap, the buttons get 96 and 192 px.
        lay->addWidget(secondary, 1);
        lay->addWidget(primary, 2);
    } else {
        lay->addWidget(primary, 1);
    }
    return row;
}

QWidget* makeConfirmSheetBody(const QString& title, const QString& message, QWidget* content, QWidget* actions) {
    auto* outer = new QWidget();
    outer->setObjectName(QStringLiteral("confirmSheetBody"));
    auto* outerLay = new QHBoxLayout(outer);
    outerLay->setContentsMargins(0, 0, 0, 0);
    SheetBodyLayout::Options o;
    o.title = title;
    o.message = message;
    o.content = content;
    o.actions = actions;
    o.maxWidth = Layout::confirmMaxWidth;
    auto* body = new SheetBodyLayout(o, outer);
    body->titleText()->setObjectName(QStringLiteral("confirmTitle"));
    if (AppText* m = body->messageText()) m->setObjectName(QStringLiteral("confirmMessage"));
    outerLay->addStretch(1);
    // The body takes nearly all the width through its stretch of 100; once it reaches its maximum,
    // the two side stretches split the rest and centre it.
    outerLay->addWidget(body, 100, Qt::AlignTop);
    outerLay->addStretch(1);
    return outer;
}

// The texts and options are taken by value because the coroutine frame must keep them while it is
// suspended.
QCoro::Task<std::optional<bool>> showConfirmSheet(QWidget* context, QString message, QString title,
                                                  ConfirmOptions options) {
    SheetOptions sheetOptions;
    sheetOptions.isDismissible = options.dismissible;
    sheetOptions.enableDrag = options.dismissible;
    auto builder = [=](BottomSheet& sheet) -> QWidget* {
        // The sheet's closed flag: the first press wins, later ones during the exit do nothing.
        auto closedFlag = std::make_shared<bool>(false);
        // Tracks the sheet without owning it, so a press after its destruction sees null and
        // returns.
        QPointer<BottomSheet> self(&sheet);
        auto closeWith = [closedFlag, self, onConfirm = options.onConfirm](bool value) {
            if (*closedFlag || !self) return;
            *closedFlag = true;
            self->close(value);
            // The zero timer runs onConfirm from the event loop after the press handler has
            // returned, with its own copy of the callback.
            if (value && onConfirm) QTimer::singleShot(0, [onConfirm] { onConfirm(); });
        };
        DialogActionOptions actions;
        if (options.showCancel) {
            actions.secondaryLabel = options.cancelLabel.isEmpty() ? uiText("common.cancel") : options.cancelLabel;
            actions.onSecondary = [closeWith] { closeWith(false); };
        }
        QWidget* row = dialogActionButtons(
            options.confirmLabel.isEmpty() ? uiText("common.ok") : options.confirmLabel,
            [closeWith] { closeWith(true); }, actions);
        return makeConfirmSheetBody(title, message, options.content, row);
    };
    const std::optional<QVariant> v = co_await showAppBottomSheet(builder, context, sheetOptions);
    // No value means dismissed and stays distinct from false, which is a cancel press.
    if (!v) co_return std::nullopt;
    co_return v->toBool();
}

}  // namespace qw
