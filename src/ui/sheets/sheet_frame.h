#pragma once
// The body of the step-by-step sheets: a frosted, rounded panel with a drag handle, a header,
// the page's scrollable body and an action footer; header, body and footer cross-fade when
// the flow moves to another page.
#include <QPointer>
#include <QScrollArea>
#include <QWidget>
#include <functional>
#include <optional>

#include "ui/painted_control.h"
#include "ui/sheet_drag_handle.h"
#include "ui/sheets/quick_add_flow.h"

class QGraphicsOpacityEffect;
class QVariantAnimation;

namespace qw {

class AppText;
class RunningBorder;

// A full-width 1 px line that fades out towards both ends.
class HairlineDivider : public QWidget {
    Q_OBJECT
public:
    explicit HairlineDivider(QWidget* parent = nullptr);
    QSize sizeHint() const override { return QSize(1, 1); }
    // The line's colour at a fraction of the width.
    QColor colorAt(double fraction) const;

protected:
    void paintEvent(QPaintEvent*) override;
};

// The frosted square with a gradient back arrow.
class SheetBackButton : public PaintedControl {
    Q_OBJECT
public:
    explicit SheetBackButton(std::function<void()> onTap, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    CornerRadii boxRadius() const override;
    void paintBox(QPainter& p, const QRectF& box) override;
};

// The frosted square with a close cross; a tap asks the enclosing sheet to close (which its
// close guard may refuse).
class SheetCloseButton : public PaintedControl {
    Q_OBJECT
public:
    explicit SheetCloseButton(QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    CornerRadii boxRadius() const override;
    void paintBox(QPainter& p, const QRectF& box) override;
};

// Keeps one child keyed by a step. A new step cross-fades from the old child to the new one
// and lets the height follow; the same step swaps the child at once.
class StepSwitcher : public QWidget {
    Q_OBJECT
public:
    explicit StepSwitcher(QWidget* parent = nullptr);
    // Takes ownership of child (none: an empty box of no height).
    void setChild(int step, QWidget* child);
    QWidget* child() const { return current_; }
    // The child on its way out during a switch, else none.
    QWidget* outgoing() const { return outgoing_; }
    std::optional<int> step() const { return step_; }
    bool switching() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent*) override;
    bool event(QEvent*) override;

private:
    int childHeight(QWidget* w, int width) const;
    void placeChildren();
    void onTick(double t);
    void finishSwitch();

    QPointer<QWidget> current_;
    QPointer<QWidget> outgoing_;
    std::optional<int> step_;
    QGraphicsOpacityEffect* inFade_ = nullptr;
    QGraphicsOpacityEffect* outFade_ = nullptr;
    QVariantAnimation* anim_;
    int fromHeight_ = 0;
};

// A scroll view as tall as its content until its parent runs out of room; then it scrolls.
class FitScrollArea : public QScrollArea {
    Q_OBJECT
public:
    explicit FitScrollArea(QWidget* parent = nullptr);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return QSize(0, 0); }
    // Gives the content the viewport's width and the height it needs there. The toolkit's own
    // fitting takes the content's minimum height, which for wrapped text is its height at
    // the narrowest width, and would scroll a body that fits.
    void fitWidget();

protected:
    bool viewportEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

enum class HeaderLeading { none, backButton, iconTile };

// The header row of a page: leading back button or icon tile, the texts, the page's trailing
// component and the close button.
class QuickAddSheetHeader : public QWidget {
    Q_OBJECT
public:
    QuickAddSheetHeader(const QString& icon, const QString& title, const std::optional<QString>& subtitle,
                        QWidget* trailing, std::function<void()> onBack, bool showClose, QWidget* parent = nullptr);
    HeaderLeading leading() const { return leading_; }
    SheetBackButton* backButton() const { return back_; }
    SheetCloseButton* closeButton() const { return close_; }
    AppText* titleText() const { return title_; }
    AppText* subtitleText() const { return subtitle_; }

private:
    HeaderLeading leading_ = HeaderLeading::none;
    SheetBackButton* back_ = nullptr;
    SheetCloseButton* close_ = nullptr;
    AppText* title_ = nullptr;
    AppText* subtitle_ = nullptr;
};

// The action row under a hairline: one action alone, or the secondary one at the start and
// the primary one at the end.
class QuickAddSheetFooter : public QWidget {
    Q_OBJECT
public:
    QuickAddSheetFooter(QWidget* primary, QWidget* secondary, QWidget* parent = nullptr);
};

class QuickAddSheetFrame : public QWidget {
    Q_OBJECT
public:
    explicit QuickAddSheetFrame(QWidget* parent = nullptr);
    // Shows a page; a new step cross-fades, the same step swaps at once. onBack: none when
    // the flow has no earlier page.
    void setPage(const QuickAddPage& page, int step, bool dismissible, std::function<void()> onBack);

    QuickAddSheetHeader* headerForTest() const;
    const QuickAddPage& page() const { return page_; }
    StepSwitcher* headerSwitcher() const { return headerSwitch_; }
    StepSwitcher* bodySwitcher() const { return bodySwitch_; }
    StepSwitcher* footerSwitcher() const { return footerSwitch_; }
    QScrollArea* bodyScroll() const;
    RunningBorder* border() const { return border_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QuickAddSheetHeader* buildHeader();
    void applyTheme();
    void applyInsets();

    QuickAddPage page_;
    int step_ = 0;
    bool dismissible_ = true;
    std::function<void()> onBack_;
    StepSwitcher* headerSwitch_;
    StepSwitcher* bodySwitch_;
    StepSwitcher* footerSwitch_;
    QWidget* bodyScroll_;
    RunningBorder* border_;
};

// Whether a page's header offers the way back, given the frame's back action.
bool headerOffersBack(const QuickAddPage& page, bool frameHasBack);
// Whether a page's header shows the close button in a sheet of this kind.
bool headerShowsClose(const QuickAddPage& page, bool dismissible);

}  // namespace qw
