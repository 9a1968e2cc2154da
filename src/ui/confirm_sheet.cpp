#include "ui/confirm_sheet.h"

#include "ui/app_button.h"
#include "ui/app_colors.h"
#include "ui/app_text_styles.h"
#include "ui/bottom_sheet.h"
#include "ui/style/bottom_sheet_metrics.h"
#include "ui/style/metrics.h"
#include "ui/ui_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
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
        lay->addWidget(secondary, 1);
        lay->addWidget(primary, 2);
    } else {
        lay->addWidget(primary, 1);
    }
    return row;
}

namespace {
QLabel* styledLabel(const QString& text, const TextStyle& style, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    l->setTextFormat(Qt::PlainText);
    applyTextStyle(l, style);
    return l;
}
}  // namespace

QWidget* makeConfirmSheetBody(const QString& title, const QString& message, QWidget* content, QWidget* actions) {
    auto* outer = new QWidget();
    outer->setObjectName(QStringLiteral("confirmSheetBody"));
    auto* outerLay = new QHBoxLayout(outer);
    outerLay->setContentsMargins(0, 0, 0, 0);
    auto* body = new QWidget(outer);
    body->setMaximumWidth(Layout::confirmMaxWidth);
    outerLay->addStretch(1);
    outerLay->addWidget(body, 100);
    outerLay->addStretch(1);
    auto* lay = new QVBoxLayout(body);
    lay->setContentsMargins(Layout::sheetSidePadding, 0, Layout::sheetSidePadding, BottomSheetMetrics::bottomAtLeast);
    lay->setSpacing(0);
    lay->addWidget(makeSheetDragHandle(body));
    lay->addSpacing(BottomSheetMetrics::confirmTextGap);
    if (!title.isEmpty()) {
        auto* t = styledLabel(title, AppTextStyles::titleLarge(), body);
        t->setObjectName(QStringLiteral("confirmTitle"));
        lay->addWidget(t);
        lay->addSpacing(BottomSheetMetrics::confirmTextGap);
    }
    auto* m = styledLabel(message, AppTextStyles::bodyMediumSecondary(), body);
    m->setObjectName(QStringLiteral("confirmMessage"));
    lay->addWidget(m);
    if (content) {
        lay->addSpacing(BottomSheetMetrics::bodyToContent);
        content->setParent(body);
        lay->addWidget(content);
    }
    lay->addSpacing(BottomSheetMetrics::confirmToActions);
    actions->setParent(body);
    lay->addWidget(actions);
    return outer;
}

QCoro::Task<std::optional<bool>> showConfirmSheet(QWidget* context, QString message, QString title,
                                                  ConfirmOptions options) {
    SheetOptions sheetOptions;
    sheetOptions.isDismissible = options.dismissible;
    sheetOptions.enableDrag = options.dismissible;
    auto builder = [=](BottomSheet& sheet) -> QWidget* {
        // The sheet's closed flag: the first press wins, later ones during the exit do nothing.
        auto closedFlag = std::make_shared<bool>(false);
        QPointer<BottomSheet> self(&sheet);
        auto closeWith = [closedFlag, self, onConfirm = options.onConfirm](bool value) {
            if (*closedFlag || !self) return;
            *closedFlag = true;
            self->close(value);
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
    if (!v) co_return std::nullopt;
    co_return v->toBool();
}

}  // namespace qw
