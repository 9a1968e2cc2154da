#pragma once
// The dashboard dock's outer frame: a drop target for dragged menu entries that tracks where
// an entry would land, refuses a fifth one with a shake and a toast, and draws the bar whose
// border shows whether the dock is being edited or an entry hovers over it. The entries
// inside are the dashboard's content; the dashboard owns the list and performs the changes.
// The bar floats over the page: presses in the room left for its shadow, and the wheel
// anywhere over it, reach what lies behind.
#include "ui/haptics.h"

#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

class QMimeData;
class QVariantAnimation;

namespace qw {

class TappableSurface;

// The key a dragged entry carries: the last dot-separated part of its menu key.
QString dockEntryKey(const QString& menuKey);
// The key a drag carries as its text, if it carries text.
std::optional<QString> draggedDockKey(const QMimeData* mime);

// Where an entry dropped at x inside a content box of width w lands among n other entries:
// floor(x / (w / (n + 1))) within 0 .. n, counted from the right edge in right-to-left text.
int dockInsertionSlot(double x, double width, int n, Qt::LayoutDirection direction);

// The horizontal shift of the refusal shake at its progress v (0 .. 1).
double dockShakeOffset(double v);

struct DockEditorOptions {
    QStringList entries;  // menu keys of the dock's entries, in order
    bool editing = false;
    bool reducedMotion = false;
    std::optional<QString> draggedKey;  // a dock entry being dragged out of its slot
    std::function<void(const QString&)> onOpen;
    std::function<void()> onEnterEditing;
    std::function<void(const QString& key, int position)> onInsert;
    std::function<void(const QString&)> onRemove;
    std::function<void(const QString&)> onDragStarted;
    std::function<void()> onDragEnded;
    QSet<QString> markedKeys;
};

class DashboardDockEditor : public QWidget {
    Q_OBJECT
public:
    // content: the bar's inner area (the dashboard's entries); may be none.
    explicit DashboardDockEditor(DockEditorOptions options, QWidget* content = nullptr, QWidget* parent = nullptr);
    void setOptions(DockEditorOptions options);
    const DockEditorOptions& options() const { return options_; }

    // The drag callbacks, also driven by Qt's drag and drop events.
    bool willAccept(const QString& key);
    void dragMovedTo(const QString& key, const QPoint& feedbackTopLeftGlobal);
    void dragLeft();
    void accept(const QString& key);

    std::optional<int> insertionSlot() const { return slot_; }
    bool hovering() const { return slot_.has_value(); }
    double borderOpacity() const;
    double borderWidth() const;
    // The border's shown opacity and width (they follow the targets over 200 ms).
    double shownBorderOpacity() const { return shownOpacity_; }
    double shownBorderWidth() const { return shownWidth_; }
    double shakeOffset() const;
    bool shaking() const;
    QWidget* contentBox() const { return content_; }
    // The drawn bar in widget coordinates (the widget leaves room around it for the shadow).
    QRectF barBox() const;
    QSize sizeHint() const override;
    TappableSurface* surface() const { return surface_; }
    // Repaints caused by a change of the insertion slot (for tests of the drag feedback).
    int slotRepaints() const { return slotRepaints_; }

signals:
    // The insertion slot was set, moved or cleared (the content shows its marker there).
    void insertionSlotChanged();

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void dragEnterEvent(QDragEnterEvent*) override;
    void dragMoveEvent(QDragMoveEvent*) override;
    void dragLeaveEvent(QDragLeaveEvent*) override;
    void dropEvent(QDropEvent*) override;

private:
    int otherEntries(const QString& key) const;
    int slotAt(const QString& key, const QPoint& global) const;
    void setSlot(std::optional<int> slot);
    void haptic(Haptics::Kind kind);
    void placeContent();
    void animateBorder();
    // Hands a pointer event on to what lies behind the bar; false when it stays with the bar.
    bool passBehind(QWidget* receiver, QEvent* e);
    QWidget* widgetBehind(const QPointF& global);

    DockEditorOptions options_;
    QPointer<QWidget> content_;
    TappableSurface* surface_;
    std::optional<int> slot_;
    QVariantAnimation* shake_ = nullptr;  // made on first use
    QVariantAnimation* border_;
    double shownOpacity_ = 0;
    double shownWidth_ = 1.5;
    double fromOpacity_ = 0, fromWidth_ = 1.5;
    int slotRepaints_ = 0;
    QPointer<QWidget> passTarget_;  // took a press beside the bar; gets its moves and release
};

// The tile carried under the pointer while a menu or dock entry is dragged: the entry's icon
// on the bar's blue, held at its centre (dockFeedbackHold from the top-left corner).
class DockDragFeedback : public QWidget {
    Q_OBJECT
public:
    explicit DockDragFeedback(const QString& icon, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    // The tile drawn for a drag's pixmap.
    static QPixmap pixmap(const QString& icon, qreal devicePixelRatio);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString icon_;
};

}  // namespace qw
