#pragma once
// The dashboard's dock: up to four menu entries in a bar at the foot of the page. The bar's
// frame and drop handling are the dock editor's; this is what it holds (the entries, the
// empty places of an empty dock and the marker where a dragged entry would land) and the bar's
// appearing and placing on the page.
#include "settings/menu_table.h"

#include <QList>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

class QDrag;
class QGraphicsOpacityEffect;
class QSettings;
class QVariantAnimation;

namespace qw {

class DashboardDockEditor;
class DockEntryTile;
class QuickStatRemoveButton;
class TappableSurface;

// The preference the dock is kept under: "home_dock_v1", followed by "_" and the user id when
// someone is signed in.
QString dockPreferenceKey(const std::optional<QString>& userId);
QStringList readDockKeys(QSettings* preferences, const QString& key);
void writeDockKeys(QSettings* preferences, const QString& key, const QStringList& keys);

// Where the bar sits on a page of this size: at the bottom, clear of the left edge, of the
// corner at the right and of the bottom safe area.
QRect dockBarRect(const QSize& page, int bottomInset);

struct DockContentState {
    QList<MenuItem> entries;  // in dock order
    bool editing = false;
    bool reducedMotion = false;
    std::optional<QString> draggedKey;  // a dock entry being dragged out of its slot
    std::optional<int> insertionSlot;   // where a hovering entry would land
    QSet<QString> markedKeys;
};

struct DockContentActions {
    std::function<void(const MenuItem&)> open;
    std::function<void()> enterEditing;
    std::function<void(const QString& key)> remove;
    std::function<void(const QString& key)> dragStarted;
    std::function<void()> dragEnded;
};

class DashboardDockContent : public QWidget {
    Q_OBJECT
public:
    explicit DashboardDockContent(DockContentActions actions, QWidget* parent = nullptr);
    void setState(DockContentState state);
    const DockContentState& state() const { return state_; }
    // The dashboard's repeating wiggle value (0 to 1) while editing.
    void setWiggle(double value);

    QList<DockEntryTile*> tiles() const;
    DockEntryTile* tile(const QString& key) const;
    QWidget* marker() const { return marker_; }
    bool showsPlaceholders() const;
    // The places of the four empty boxes of an empty dock.
    QList<QRectF> placeholderRects() const;
    // Slot i of n across the content, counted from the right edge in right-to-left text.
    QRect slotRect(int i, int n) const;

    // Runs an entry's drag and gives the action it ended with (QDrag::exec when unset).
    static void setDragRunnerForTest(std::function<Qt::DropAction(QDrag&)> runner);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void changeEvent(QEvent*) override;

private:
    friend class DockEntryTile;
    void relayout(bool animate);
    void startDrag(DockEntryTile* tile);

    DockContentActions actions_;
    DockContentState state_;
    QList<QPointer<DockEntryTile>> tiles_;
    QWidget* marker_;
    QVariantAnimation* markerMove_;
    double wiggle_ = 0;
};

// One entry of the dock: its icon and name; a tap opens it and a long press starts editing.
// While editing it wiggles, carries a remove badge and can be dragged.
class DockEntryTile : public QWidget {
    Q_OBJECT
public:
    DockEntryTile(const MenuItem& item, DashboardDockContent* content);
    const MenuItem& item() const { return item_; }
    QString key() const;
    TappableSurface* surface() const { return surface_; }
    QuickStatRemoveButton* removeButton() const { return remove_; }
    double rotation() const { return rotation_; }
    bool marked() const { return marked_; }
    bool carried() const { return carried_; }

    void setItem(const MenuItem& item);
    void setEditing(bool editing);
    void setRotation(double radians);
    void setMarked(bool marked);
    void setCarried(bool carried);
    void place(const QRect& geometry, bool animate);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent*) override;

private:
    class Face;
    DashboardDockContent* content_;
    MenuItem item_;
    Face* face_;
    TappableSurface* surface_;
    QuickStatRemoveButton* remove_;
    QVariantAnimation* move_;
    std::optional<QPoint> pressAt_;
    double rotation_ = 0;
    bool editing_ = false;
    bool marked_ = false;
    bool carried_ = false;
};

// The bar on the page: the dock editor while it is shown ("ana_bar") and an empty box
// ("ana_bar_yok") otherwise, switching with a fade that slides the bar up from half its height.
class DockBarSwitcher : public QObject {
    Q_OBJECT
public:
    DockBarSwitcher(DashboardDockEditor* bar, QWidget* page);
    void setShown(bool shown, bool reducedMotion);
    bool shown() const { return shown_; }
    // How far the bar has come in, 0 to 1 (before easing).
    double progress() const { return progress_; }
    // The bar's place on the page without the slide.
    void place(const QRect& bar);
    QWidget* emptyBox() const { return empty_; }

private:
    void apply();

    DashboardDockEditor* bar_;
    QWidget* empty_;
    QGraphicsOpacityEffect* fade_;
    QVariantAnimation* anim_;
    QRect place_;
    bool shown_ = false;
    double progress_ = 0;
};

}  // namespace qw
