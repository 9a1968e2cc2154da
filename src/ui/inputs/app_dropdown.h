#pragma once
// The app's choice control: a header that unfolds its entries in place (inline) or grows into
// a menu laid over the window (popup).
#include <QList>
#include <QMarginsF>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <optional>

#include "ui/overlay_host.h"
#include "ui/style/palette.h"

class QPainter;
class QScrollArea;
class QVariantAnimation;
class QGraphicsDropShadowEffect;
class QVBoxLayout;

namespace qw {

class RoundedClipEffect;
class TappableSurface;
class FocusRingAnimator;

struct AppDropdownItem {
    QVariant value;
    QString label;
    QString icon{};  // icon name; empty for none
    std::optional<ColorRole> iconColor{};
    std::optional<ColorRole> labelColor{};  // the danger colour for a delete entry
    bool enabled = true;
    bool dense = false;
};

// What a popup menu hands back when an entry was chosen.
struct DropdownSelection {
    QVariant value;
};

// Draws what the header shows at expansion t (0 closed .. 1 open) inside `rect`.
using DropdownHeaderPainter = std::function<void(QPainter& p, const QRectF& rect, double t)>;
// The usual header: a label and an arrow that turns over as the list opens.
DropdownHeaderPainter dropdownLabelHeader(QString label);

struct AppDropdownOptions {
    QList<AppDropdownItem> items;
    std::function<void(const QVariant&)> onSelected;
    DropdownHeaderPainter header;
    std::optional<QVariant> selected;
    std::optional<int> headerHeight;
    double cornerRadius = 10;
    std::optional<ColorRole> background;  // closed header fill; the page fill when none
    bool plain = false;                   // popup mode: no box around the header
    bool enabled = true;
    QMarginsF headerPadding{12, 12, 12, 12};
    bool inlineMode = false;
    double textScale = 1.0;
};

// An entry row of a dropdown's panel or menu. Fades and slides in with its reveal value.
class DropdownMenuRow : public QWidget {
    Q_OBJECT
public:
    DropdownMenuRow(AppDropdownItem item, bool selected, double height, std::function<void()> onTap,
                    QWidget* parent = nullptr);
    bool isSelected() const { return selected_; }
    const AppDropdownItem& item() const { return item_; }
    // 0..1: hidden and a quarter row off (above when slideSign < 0), to in place.
    void setReveal(double progress, double slideSign);
    double reveal() const { return reveal_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void focusInEvent(QFocusEvent*) override;
    void focusOutEvent(QFocusEvent*) override;

private:
    AppDropdownItem item_;
    bool selected_;
    std::function<void()> onTap_;
    double reveal_ = 1;
    double slideSign_ = -1;
    FocusRingAnimator* ring_;
};

// What the field hands its popup.
struct DropdownPopoverRoute {
    QRectF anchor;  // the field in the overlay's coordinates
    AppDropdownOptions settings;
    ColorRole closedColour;
    QString barrierLabel;
    bool keyboardOpened = false;
};

// The field's outline grown into a menu over the whole window. Ends once, handing back the
// chosen entry or nothing.
class DropdownPopover : public OverlayEntry {
    Q_OBJECT
public:
    using Done = std::function<void(std::optional<DropdownSelection>)>;
    // Shows the popover in the host's layer.
    static DropdownPopover* open(OverlayHost* host, DropdownPopoverRoute route, Done done);

    void placeInOverlay(const QRect& windowRect) override;
    bool closeAsPopup() override;
    // The opening value t and the route's animation value.
    double openValue() const;
    double routeValue() const;
    bool upward() const { return placement_upward_; }
    QRectF menuRect() const { return menu_; }
    QPainterPath outline() const;
    const QList<DropdownMenuRow*>& rows() const { return rows_; }
    // Ends the route: with a value when given, else nothing comes back.
    void close(std::optional<DropdownSelection> result);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    DropdownPopover(DropdownPopoverRoute route, Done done, QWidget* parent);
    void relayoutMenu();
    void frame();
    void moveFocus(int step);

    DropdownPopoverRoute route_;
    Done done_;
    QVariantAnimation* anim_;
    bool closing_ = false;
    bool finished_ = false;
    std::optional<DropdownSelection> result_;
    bool placement_upward_ = false;
    QRectF menu_;
    QScrollArea* list_;
    RoundedClipEffect* listClip_;
    QList<DropdownMenuRow*> rows_;
};

class AppDropdown : public QWidget {
    Q_OBJECT
public:
    explicit AppDropdown(AppDropdownOptions options, QWidget* parent = nullptr);
    ~AppDropdown() override;

    void setSelected(std::optional<QVariant> selected);
    const AppDropdownOptions& options() const { return options_; }

    void expand();
    void collapse();
    void openPopup();
    void ensurePanelVisible();

    bool isOpen() const { return open_; }
    double expansion() const;
    TappableSurface* header() const { return header_; }
    QList<DropdownMenuRow*> panelRows() const { return panelRows_; }
    DropdownPopover* popover() const { return popover_; }
    int headerHeight() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void activateHeader();
    void rebuildPanel();
    void choose(const QVariant& value);
    void applyExpansion();
    ColorRole closedFill() const;
    void setFiltering(bool on);

    AppDropdownOptions options_;
    TappableSurface* header_;
    QWidget* headerPaint_;
    QWidget* panel_ = nullptr;
    QList<DropdownMenuRow*> panelRows_;
    QVariantAnimation* expansion_ = nullptr;
    // Inline mode: the open list's shadow, drawn beyond the field's own edges.
    QGraphicsDropShadowEffect* shadow_ = nullptr;
    QVariantAnimation* scroll_ = nullptr;
    QPointer<DropdownPopover> popover_;
    bool open_ = false;
    bool headerHadFocus_ = false;
    bool filtering_ = false;
};

}  // namespace qw
