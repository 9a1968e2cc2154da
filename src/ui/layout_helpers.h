#pragma once
#include <QColor>
#include <QIcon>
#include <QMargins>
#include <QString>
#include <functional>
#include <optional>

#include <QCoroTask>

#include "core/json_fwd.h"
#include "ui/paint_util.h"

class QWidget;

namespace qw {

// The larger of value and the window's bottom safe-area padding.
int bottomInsetAtLeast(QWidget* context, int value);
// Sheet content padding: horizontal left and right, top, bottom kept above the safe area.
QMargins sheetPadding(QWidget* context, int horizontal, int top = 16, int bottom = 16);
// The light shadow of buttons and cards.
BoxShadow lightCardShadow();
// Receipts are previewed at roll width (320); other documents take the full width.
std::optional<int> receiptPreviewWidth(const Json& documentRow);
// The resolution a receipt's narrow page is rendered at in its preview.
constexpr double receiptPreviewDpi = 200;

struct ActionSheetItem {
    QString icon;
    QString label;  // already translated
    QString subtitle;
    std::function<void()> onTap;
    bool destructive = false;
    std::optional<QColor> color;
    QWidget* leading = nullptr;  // replaces the icon
};

// Accent of an action row: its colour, else red when destructive, else the brand blue.
QColor actionSheetAccent(const ActionSheetItem& item);

struct ActionSheetHeader {
    QString icon;
    QString title;
    QString subtitle;
};

// The content widget of an action sheet; tapping a row calls onRowTapped(index).
QWidget* makeActionSheetContent(const QList<ActionSheetItem>& items, const ActionSheetHeader& header, QWidget* context,
                                std::function<void(int)> onRowTapped);

// Lists a few actions in a sheet; a tap closes the sheet, then runs the item's action.
QCoro::Task<void> showActionSheet(QList<ActionSheetItem> items, QWidget* context, ActionSheetHeader header = {});

}  // namespace qw
