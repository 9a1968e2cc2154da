#pragma once
// The sidebar of the main layout: header with logo and name, the visible menu
// entries with the current one highlighted, and the footer with the user and settings.
#include "app/app_modules.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;
class QVariantAnimation;

namespace qw {

class CastShadow;
class IconView;
class MarqueeText;

// The badge letter: the name's first character in upper case, "U" for no name.
QString userInitial(const QString& name);
// The name the footer shows: the display name, else the translation of "general.user".
QString footerUserName(const QString& displayName);

class UserInitialBadge : public QWidget {
    Q_OBJECT
public:
    explicit UserInitialBadge(const QString& name, QWidget* parent = nullptr);
    void setName(const QString& name);
    QString letter() const { return letter_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString letter_;
};

class SidebarHeader : public QWidget {
    Q_OBJECT
public:
    explicit SidebarHeader(QWidget* parent = nullptr);
    // Whether the logo image was found (else the wrench box shows).
    bool hasLogoImage() const { return hasLogo_; }
    // Shown when the logo file cannot be loaded: a white wrench on the brand blue.
    static QPixmap wrenchBox(int side, qreal devicePixelRatio);

private:
    bool hasLogo_ = false;
};

// One menu entry: icon and label; the selected one is drawn in the brand blue. Pulled past
// the drag distance it is dragged as its key, which the dashboard's dock takes.
class SidebarMenuItem : public QWidget {
    Q_OBJECT
public:
    SidebarMenuItem(const MenuItem& item, bool selected, std::function<void()> onTap, QWidget* parent = nullptr);
    const MenuItem& item() const { return item_; }
    bool isSelected() const { return selected_; }
    QSize sizeHint() const override { return {226, 44}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void focusInEvent(QFocusEvent*) override;
    void focusOutEvent(QFocusEvent*) override;

private:
    void setHovered(bool on);
    void restyleLabel();
    MenuItem item_;
    bool selected_;
    bool hovered_ = false;
    MarqueeText* label_;
    // 0 resting, 1 hovered: eased in while the pointer is over the entry, dropped at once after.
    QVariantAnimation* hover_;
    std::optional<QPoint> pressAt_;
    bool dragged_ = false;
    std::function<void()> onTap_;
};

// A small action of the footer: its icon and label side by side, centred.
class SidebarFooterButton : public QWidget {
    Q_OBJECT
public:
    SidebarFooterButton(const QString& icon, const QString& label, std::function<void()> onTap,
                        QWidget* parent = nullptr);
    QString label() const { return label_; }
    // 0 resting, 1 hovered: how far the hover background has faded in.
    double hoverProgress() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void focusInEvent(QFocusEvent*) override;
    void focusOutEvent(QFocusEvent*) override;

private:
    void setHovered(bool on);
    QString label_;
    IconView* icon_;
    MarqueeText* text_;
    bool hovered_ = false;
    // Eased in while the pointer is over the button, dropped at once after.
    QVariantAnimation* hover_;
    std::function<void()> onTap_;
};

class SidebarFooter : public QWidget {
    Q_OBJECT
public:
    // The search half shows only when a command overlay can be opened.
    SidebarFooter(const QString& userName, std::function<void()> onSettings, std::function<void()> onSpark,
                  QWidget* parent = nullptr, std::function<void(QWidget* tapped)> onQuickAdd = {});
    void setUserName(const QString& name);
    QString shownName() const { return name_; }

private:
    QString name_;
    UserInitialBadge* badge_;
    MarqueeText* nameText_;
};

class SidebarPanel : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(int index)> select;
        std::function<void()> settings;
        std::function<void()> spark;                    // none: no search button
        std::function<void(QWidget* tapped)> quickAdd;  // none: no quick-add button
    };
    SidebarPanel(QList<MenuItem> items, int selectedIndex, const QString& userName, Actions actions,
                 QWidget* parent = nullptr);

    const QList<MenuItem>& items() const { return items_; }
    int selectedIndex() const { return selected_; }
    QList<SidebarMenuItem*> entries() const { return entries_; }
    SidebarFooter* footer() const { return footer_; }
    // The sync status sits between two dividers above the footer; the slot stays
    // empty (no dividers) until a widget is put in. A new widget replaces the old one.
    void setStatusWidget(QWidget* widget);
    QWidget* statusWidget() const { return status_; }
    // The entry the keyboard focuses first when it enters the menu.
    QWidget* focusTarget() const;
    // The soft shadow it casts on the page; null without a parent.
    CastShadow* castShadow() const { return castShadow_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QList<MenuItem> items_;
    CastShadow* castShadow_ = nullptr;
    int selected_;
    QList<SidebarMenuItem*> entries_;
    SidebarFooter* footer_ = nullptr;
    QWidget* statusSlot_ = nullptr;
    QVBoxLayout* statusColumn_ = nullptr;
    QPointer<QWidget> status_;
};

}  // namespace qw
