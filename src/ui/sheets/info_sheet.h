#pragma once
// Short first-use explanations of a few pages each, shown in the step-by-step sheet; the
// last page offers to silence them all.
#include <QWidget>
#include <functional>

#include <QCoroTask>

#include "core/enum_names.h"
#include "ui/painted_control.h"
#include "ui/sheets/quick_add_flow.h"

namespace qw {

class AppText;

QW_ENUM(InfoSheetKind, productCost, expenseSwitches, createExpense)

// A key letter names each sheet's translation keys.
QString keyLetter(InfoSheetKind kind);
QString iconName(InfoSheetKind kind);
int pageCount(InfoSheetKind kind);
QString titleKey(InfoSheetKind kind);     // "info_sheets.<letter>_title"
QString subtitleKey(InfoSheetKind kind);  // "info_sheets.<letter>_subtitle"
// page counts from 1
QString pageTitleKey(InfoSheetKind kind, int page);  // "info_sheets.<letter><page>_title"
QString pageBodyKey(InfoSheetKind kind, int page);   // "info_sheets.<letter><page>_body"

// The body of one page: the counter "n / pages", the page's title and its text.
class InfoSheetPage : public QWidget {
    Q_OBJECT
public:
    InfoSheetPage(InfoSheetKind kind, int step, QWidget* parent = nullptr);
    AppText* counter() const { return counter_; }
    AppText* title() const { return title_; }
    AppText* body() const { return body_; }

private:
    AppText* counter_;
    AppText* title_;
    AppText* body_;
};

// The muted text button of the last page.
class InfoSheetNeverAgainButton : public PaintedControl {
    Q_OBJECT
public:
    explicit InfoSheetNeverAgainButton(std::function<void()> onPressed, QWidget* parent = nullptr);
    AppText* labelText() const { return label_; }
    QSize sizeHint() const override;

protected:
    CornerRadii boxRadius() const override;
    void paintBox(QPainter& p, const QRectF& box) override;
    QColor rippleColor() const override;

private:
    static TextStyle labelStyle();
    AppText* label_;
};

// The page of one step (from 1) of a kind's sheet; its actions move `flow` on or close it.
QuickAddPage infoSheetPageAt(InfoSheetKind kind, int step, QuickAddFlow* flow);

// Shows the kind's sheet unless info sheets are silenced (then completes at once). The sheet
// cannot be dismissed: only OK on the last page or never-again end it. Completes when it closes.
QCoro::Task<void> showInfoSheet(QWidget* screen, InfoSheetKind kind);

}  // namespace qw
