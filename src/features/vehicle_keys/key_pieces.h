#pragma once
// Small display pieces of the key screens: tinted pills (spec chips, info
// chips, tags, badges), choice pills, the key type badge, key photo
// thumbnails and the photo gallery of a record.
#include "features/attachments/attachment_tile.h"
#include "features/vehicle_keys/vehicle_key_record.h"
#include "ui/app_text_styles.h"
#include "ui/style/palette.h"
#include "ui/style/vehicle_key_style.h"

#include <QWidget>
#include <functional>
#include <optional>

class QGraphicsOpacityEffect;
class QMouseEvent;
class QVariantAnimation;
class QWheelEvent;

namespace qw {

class AppText;
class SpinnerView;
class TappableSurface;

// A role of both modes' colour of `base` at an opacity.
ColorRole keyTint(const ColorRole& base, double alpha);

struct KeyPillStyle {
    explicit KeyPillStyle(ColorRole base) : color(std::move(base)) {}
    ColorRole color;                // icon colour and the tint's base
    std::optional<ColorRole> text;  // none: the colour
    double fill = 0.06;
    double border = 0.2;
    std::optional<ColorRole> fillRole;    // wins over the tint
    std::optional<ColorRole> borderRole;  // wins over the tint
    int radius = Radius::sm;
    int padH = Spacing::sm;
    int padV = Spacing::xs;
    int iconSize = VehicleKeyMetrics::specIcon;
    int iconGap = Spacing::xs;
    TextStyle textStyle = AppTextStyles::caption().withWeight(600);
    int maxLines = 1;
    int maxWidth = 0;  // 0: as wide as the text
};

// Icon (optional) and text on a tinted rounded box; the text is plain, never rich text.
QWidget* keyPill(const QString& icon, const QString& text, const KeyPillStyle& style, QWidget* parent = nullptr);
KeyPillStyle keySpecChipStyle();
KeyPillStyle keyInfoChipStyle();
KeyPillStyle keyInfoTagStyle();
// One of the two looks of a choice pill.
struct KeyChoiceLook {
    ColorRole fill;
    ColorRole border;
    ColorRole text;
    int weight = 0;  // 0: the label style's own
};

// A choice pill: its looks chosen and at rest, its box and label, and how long a change of the
// choice fades between the looks.
struct KeyChoiceStyle {
    KeyChoiceLook chosen;
    KeyChoiceLook rest;
    int radius = Radius::sm;
    int padH = Spacing::smPlus;
    int padV = Spacing::xsPlus;
    TextStyle textStyle = AppTextStyles::labelMedium();
    int fadeMs = VehicleKeyMetrics::selectMs;
};

// A tappable one-line choice; the owner keeps it and moves its choice with setSelected, which
// fades (at once under reduced motion).
class KeyChoicePill : public QWidget {
    Q_OBJECT
public:
    KeyChoicePill(QString label, KeyChoiceStyle style, bool selected, std::function<void()> onTap,
                  QWidget* parent = nullptr);
    void setSelected(bool selected);
    bool selected() const { return selected_; }
    // How far the chosen look is drawn: 0 at rest, 1 chosen, between while fading.
    double selection() const { return amount_; }
    QColor fillNow() const;
    TappableSurface* surface() const { return surface_; }

private:
    void follow();
    KeyChoiceStyle style_;
    bool selected_;
    double amount_;
    AppText* label_;
    TappableSurface* surface_;
    QVariantAnimation* fade_;
};

// "vehicle_key.not_specified" in italics, dimmer than labels.
QWidget* notSpecifiedPlaceholder(QWidget* parent = nullptr);

QString keyTypeIcon(std::optional<KeyType> type);

// A square with a soft blue gradient and the key type's icon at half its side.
class KeyTypeBadge : public QWidget {
    Q_OBJECT
public:
    KeyTypeBadge(std::optional<KeyType> type, int side, QWidget* parent = nullptr);
    QString icon() const { return icon_; }
    int side() const { return side_; }
    QSize sizeHint() const override { return {side_, side_}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString icon_;
    int side_;
};

// A key photo fitted inside its box, the key type badge while there is none or it fails.
class KeyImageThumbnail : public QWidget {
    Q_OBJECT
public:
    KeyImageThumbnail(std::optional<QString> path, std::optional<KeyType> type, int width, int height, int radius,
                      QWidget* parent = nullptr);
    AttachmentTile* image() const { return image_; }
    KeyTypeBadge* badge() const { return badge_; }
    // The ring shown while the photo loads; none without a photo.
    SpinnerView* loadingRing() const { return ring_; }

private:
    void showView(AttachmentTile::View view);
    AttachmentTile* image_ = nullptr;
    KeyTypeBadge* badge_ = nullptr;
    SpinnerView* ring_ = nullptr;
    QGraphicsOpacityEffect* photoFade_ = nullptr;
    QVariantAnimation* fadeIn_ = nullptr;
};

// The record's photos as pages with peeking neighbours, hover arrows and page dots; the key
// type badge on a faint box without photos. A tap on a photo opens the photo viewer; a drag or
// a sideways scroll turns the pages.
class KeyImageGallery : public QWidget {
    Q_OBJECT
public:
    KeyImageGallery(const VehicleKeyRecord& record, int height, QWidget* parent = nullptr);
    int pageCount() const { return int(paths_.size()); }
    int currentPage() const { return current_; }
    bool hovered() const { return hovered_; }
    // One page back (-1), forward (+1), or to a dot's page; clamped to the pages.
    void goBy(int step);
    void goTo(int page);
    QWidget* leftArrow() const { return left_; }
    QWidget* rightArrow() const { return right_; }
    QList<QWidget*> dots() const { return dots_; }
    QWidget* pageStrip() const { return strip_; }

    // Moves the pages with the pointer by dx pixels (positive: to the previous page), as a drag
    // or a sideways scroll does; the current page follows the page nearest the view.
    void dragBy(double dx);
    // Ends a drag or scroll begun on startPage: a fifth of a page turns it, a longer move lands
    // on the nearest page.
    void settleFrom(int startPage);
    // The scroll position in pages.
    double offset() const { return offset_; }

protected:
    void resizeEvent(QResizeEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layoutPages();
    void refresh();
    void setOffset(double offset);
    double pageWidth() const;
    bool pointerDrags(QWidget* page, QMouseEvent* e);
    bool wheelTurnsPages(QWheelEvent* e);
    QStringList paths_;
    int height_;
    int current_ = 0;
    bool hovered_ = false;
    double offset_ = 0;  // scroll position in pages
    QWidget* box_ = nullptr;
    QWidget* strip_ = nullptr;
    QList<QWidget*> pages_;
    QWidget* left_ = nullptr;
    QWidget* right_ = nullptr;
    QList<QWidget*> dots_;
    QVariantAnimation* slide_ = nullptr;
    QVariantAnimation* wheelSettle_ = nullptr;
    int wheelStartPage_ = 0;
    std::optional<double> pressX_;
    double dragX_ = 0;
    int dragStartPage_ = 0;
    bool dragging_ = false;
    bool cancellingTap_ = false;
};

}  // namespace qw
