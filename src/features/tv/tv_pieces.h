#pragma once
// The pieces the TV screens are built of: the look of each slide kind, the shop status card
// with its three choices and banners, the display tile and the empty states, and the slide
// row with its switch.
#include "features/tv/shop_status.h"
#include "features/tv/tv_records.h"
#include "ui/style/palette.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QHBoxLayout;
class QLayout;
class QVariantAnimation;
class QVBoxLayout;

namespace qw {

class AppSwitch;
class AppText;
class IconView;

// Small layout helpers the TV screens share.
namespace tvui {
QString tx(const char* key);
QVBoxLayout* vbox(QWidget* w, int spacing = 0);
QHBoxLayout* hbox(QWidget* w, int spacing = 0);
// Takes every item out; the widgets go later, as one of them may be what asked.
void emptyLayout(QLayout* layout);
// An icon on a square tinted with its colour.
IconView* iconSquare(const QString& icon, const ColorRole& color, int side, int iconSize);
}  // namespace tvui

struct TvSlideKindLook {
    QString labelKey;
    QString icon;
    ColorRole color;
};
TvSlideKindLook tvSlideKindLook(TvSlideType type);

// A rounded box filled (and optionally outlined) with colour roles, read at paint time.
class TintedBox : public QWidget {
    Q_OBJECT
public:
    TintedBox(std::optional<ColorRole> fill, std::optional<ColorRole> border, double radius, double borderWidth = 1,
              QWidget* parent = nullptr);
    void setColors(std::optional<ColorRole> fill, std::optional<ColorRole> border, double borderWidth = 1);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::optional<ColorRole> fill_;
    std::optional<ColorRole> border_;
    double radius_;
    double borderWidth_;
};

// One of the card's three choices: icon over label, drawn by selected and enabled state. A
// choice without a tap action is disabled.
class ShopStatusOption : public TintedBox {
    Q_OBJECT
public:
    ShopStatusOption(const QString& label, const QString& icon, const ColorRole& color, bool selected,
                     std::function<void()> onTap, QWidget* parent = nullptr);
    bool isSelected() const { return selected_; }
    bool isEnabledChoice() const { return bool(onTap_); }
    void tap();

protected:
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    bool selected_;
    std::function<void()> onTap_;
};

// The shop's status as three choices and the banners that go with it. The choices wait
// (disabled) until `loaded`: a tap before the status is known could overwrite the row.
class ShopStatusCard : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(ShopStatusType)> change;
        std::function<void()> openDetails;
    };
    // `animate`: grows into place after the first frame (not while the tour runs).
    ShopStatusCard(Actions actions, bool animate, QWidget* parent = nullptr);
    void setStatus(const std::optional<ShopStatus>& status, bool loaded);
    // Starts the reveal (the screen calls it after its first frame).
    void reveal();

private:
    void rebuild();
    Actions actions_;
    std::optional<ShopStatus> status_;
    bool loaded_ = false;
    bool instant_;
    QWidget* content_;
    QVBoxLayout* contentLayout_;
    QWidget* inner_ = nullptr;
    QVariantAnimation* growth_ = nullptr;
};

// A paired display: name, active state and a chevron; tap opens, long press deletes.
class TvDisplayTile : public QWidget {
    Q_OBJECT
public:
    TvDisplayTile(const TvDisplay& display, std::function<void()> onOpen, std::function<void()> onDelete,
                  QWidget* parent = nullptr);
};

// What the displays section shows without any display.
class TvDisplaysEmptyState : public QWidget {
    Q_OBJECT
public:
    explicit TvDisplaysEmptyState(QWidget* parent = nullptr);
};

// What the display page shows in place of an empty slide list.
class TvNoSlidesPlaceholder : public QWidget {
    Q_OBJECT
public:
    explicit TvNoSlidesPlaceholder(QWidget* parent = nullptr);
    void build();
};

// One slide of a display's list. Its switch follows each slide it is given, except while its
// own change is under way; the change asks for the opposite of the slide's stored flag.
class TvSlideTile : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> edit;
        // Switches the slide as the row last received it; true when the backend took it.
        std::function<QCoro::Task<bool>(const TvSlide& slide)> toggle;
        std::function<void()> remove;
        // The drag handle was pressed (the list runs the drag).
        std::function<void(TvSlideTile*, QPoint globalPos)> dragStart;
    };
    TvSlideTile(TvSlide slide, QString priceText, Actions actions, QWidget* parent = nullptr);
    void setSlide(const TvSlide& slide, const QString& priceText);
    const TvSlide& slide() const { return slide_; }
    bool shownActive() const { return active_; }
    bool toggling() const { return toggling_; }
    // The switch's tap.
    void toggleActive();
    AppSwitch* activeSwitch() const { return switch_; }
    void setRaised(bool on);

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    QCoro::Task<void> runToggle();
    void refresh();
    TvSlide slide_;
    QString priceText_;
    Actions actions_;
    bool active_;
    bool toggling_ = false;
    bool raised_ = false;
    AppText* title_;
    AppText* meta_;
    AppText* chip_;
    AppSwitch* switch_;
};

}  // namespace qw
