#pragma once
#include <QColor>
#include <QEasingCurve>
#include <QImage>
#include <QPointer>
#include <QVariant>
#include <QVariantAnimation>
#include <functional>
#include <optional>

#include <QCoroTask>

#include "ui/overlay_host.h"
#include "ui/style/metrics.h"
#include "ui/style/palette.h"

namespace qw {

struct SheetOptions {
    bool isDismissible = true;
    std::optional<QColor> backgroundColor;  // none: AppColors::surface
    bool avoidKeyboard = true;
    double maxHeightFactor = 0.9;
    double topRadius = Radius::sheet;  // top corners; bottom corners square
    bool enableDrag = true;
    // Escape (the back key) closes without a value even when taps outside do not.
    bool closeOnEscape = false;
    // A colour that follows the theme; wins over backgroundColor.
    std::optional<ColorRole> backgroundRole;
    std::optional<ColorRole> barrier;  // none: Palette::sheetBarrier
    int slideInMs = Durations::sheetSlide;
    int slideOutMs = Durations::sheetSlide;
    // Curves of the rise and the fall (the fall's runs backwards from shown to hidden); none: an
    // out-cubic rise and an in-cubic fall.
    std::optional<QEasingCurve> slideInCurve;
    std::optional<QEasingCurve> slideOutCurve;
    // Blur (sigma) of the window behind the sheet, drawn under its colour; 0: none.
    double backdropBlur = 0;
};

// Height a sheet may take: H - K - T - 8, kept within [0, H * factor].
double sheetHeightLimit(double screenHeight, double keyboardInset, double topInset, double maxHeightFactor);

// Widest a sheet gets on a wide window (it is centred).
constexpr int kSheetMaxWidth = Layout::sheetMaxWidth;

class BottomSheet;

// Carries a sheet's answer to its caller; it outlives the sheet, so a sheet torn down with
// its window still answers.
class SheetResultNotifier : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    void fire(const QVariant& value, bool hasValue) {
        if (fired_) return;
        fired_ = true;
        emit answered(value, hasValue);
    }

signals:
    void answered(QVariant value, bool hasValue);

private:
    bool fired_ = false;
};

using SheetBuilder = std::function<QWidget*(BottomSheet& sheet)>;

// A modal sheet that rises from the bottom edge over a barrier.
class BottomSheet : public OverlayEntry {
    Q_OBJECT
public:
    BottomSheet(SheetBuilder builder, const SheetOptions& options, QWidget* parent = nullptr);
    ~BottomSheet() override;

    // Pops the sheet with a value / without one. Only the first call counts.
    void close(const QVariant& value);
    void closeWithoutValue();
    // A tap on the barrier, a downward drag or Escape: closes without a value when allowed.
    void dismissByUser();
    // The sheet's own close button: closes without a value unless the guard refuses.
    void requestClose();
    // Asked before requestClose() closes; false keeps the sheet (unsaved input, for example).
    void setCloseGuard(std::function<bool()> guard) { closeGuard_ = std::move(guard); }
    bool isClosing() const { return closing_; }
    // The blurred picture of the window behind the sheet (null without a backdrop blur).
    const QImage& backdrop() const { return backdrop_; }

    QWidget* content() const { return content_; }
    QWidget* panel() const { return panel_; }
    const SheetOptions& options() const { return options_; }
    // The colour the sheet is painted with now (follows the theme for the default colours).
    QColor sheetColor() const;
    double heightLimit() const;

    void placeInOverlay(const QRect& windowRect) override;
    bool closeAsPopup() override;
    void setResultNotifier(SheetResultNotifier* notifier) { notifier_ = notifier; }

signals:
    void closed(QVariant value, bool hasValue);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void finish(const QVariant& value, bool hasValue);
    void placePanel();

    SheetOptions options_;
    QColor chosen_;
    QColor rememberedSurface_;
    QColor rememberedBackground_;
    QWidget* panel_;
    QWidget* content_ = nullptr;
    QVariantAnimation* slide_;  // 0 hidden below, 1 in place
    bool closing_ = false;
    bool emitted_ = false;
    QPointer<SheetResultNotifier> notifier_;
    QRect windowRect_;
    double dragOffset_ = 0;
    QPointF dragStart_;
    bool dragging_ = false;
    ulong dragStartTime_ = 0;
    std::function<bool()> closeGuard_;
    QImage backdrop_;
};

// A picture blurred with a Gaussian of the given sigma (three box passes on a reduced copy),
// returned at the source's size.
QImage blurredImage(const QImage& source, double sigma);

// The sheet a widget sits in, or none.
BottomSheet* enclosingSheet(QWidget* inside);

// Shows a sheet on the root overlay (the context's window, else the main window) and completes
// with the value the content closes it with, or nothing when it is dismissed.
QCoro::Task<std::optional<QVariant>> showAppBottomSheet(SheetBuilder builder, QWidget* context,
                                                        SheetOptions options = {});

// The same with the value converted to T.
template <typename T>
QCoro::Task<std::optional<T>> showAppBottomSheetAs(SheetBuilder builder, QWidget* context, SheetOptions options = {}) {
    const std::optional<QVariant> v = co_await showAppBottomSheet(std::move(builder), context, options);
    if (!v || !v->canConvert<T>()) co_return std::nullopt;
    co_return v->value<T>();
}

// The sheet currently on top of a window's overlay, or none.
BottomSheet* topSheet(QWidget* context);

// The drag handle of bottom sheets (DragHandleStyles::sheet).
QWidget* sheetDragHandle(QWidget* parent = nullptr);
// A 1 px divider in the border colour.
QWidget* makeSheetDivider(QWidget* parent = nullptr);

}  // namespace qw
