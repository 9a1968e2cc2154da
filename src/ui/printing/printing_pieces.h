#pragma once
// Small pieces the printer sheets share: the sheet's top (handle and title), a choice chip
// with an icon, and a tappable row of one found device.
#include <QColor>
#include <QString>
#include <QWidget>
#include <functional>

class QLayout;

namespace qw {

class AppButton;
class AppText;
class IconView;
class TappableSurface;

// The drag handle, then the title in bold, wrapping to at most `titleLines` lines (one line
// scrolls when too long).
QWidget* printingSheetTop(const QString& title, QWidget* parent, int titleLines = 2);

// A one-pixel line in the border colour.
QWidget* printingDivider(QWidget* parent);

// A rounded choice: optional icon and a label; the chosen one is accent-tinted and bold.
class PrintingChip : public QWidget {
    Q_OBJECT
public:
    PrintingChip(QString icon, QString label, std::function<void()> onTap, QWidget* parent = nullptr);
    void setSelected(bool selected);
    bool selected() const { return selected_; }
    QString label() const { return label_; }
    void tap();

private:
    void restyle();
    QString icon_;
    QString label_;
    bool selected_ = false;
    std::function<void()> onTap_;
    TappableSurface* surface_;
    IconView* iconView_ = nullptr;
    AppText* text_;
};

// A list row: a leading icon, a bold title and an optional second line; a chevron when it can
// be tapped. The leading icon is accented when `accent` is set.
class PrintingOptionTile : public QWidget {
    Q_OBJECT
public:
    PrintingOptionTile(QString icon, QString title, QString subtitle, std::function<void()> onTap, bool accent = true,
                       bool chevron = true, QWidget* parent = nullptr);
    QString title() const { return title_; }
    QString subtitle() const { return subtitle_; }
    void setIcon(const QString& icon, bool accent);
    void tap();

private:
    QString title_;
    QString subtitle_;
    std::function<void()> onTap_;
    IconView* icon_;
};

// The card of the device a settings sheet has saved: a green check, its name, a second line
// and a red remove button; `removeButton` receives the button.
QWidget* savedDeviceCard(const QString& title, const QString& subtitle, std::function<void()> onRemove,
                         AppButton** removeButton, QWidget* parent = nullptr);

// The scrolling body of a settings sheet: as tall as its content, up to the sheet's limit.
QWidget* fittingSheetScroll(QWidget* body, QWidget* parent);

// Empties a layout whose widgets may still be handling the tap that asked for it: they are
// hidden now and deleted later.
void clearLayoutLater(QLayout* layout);

// The fill of a tinted box: the colour at `percent` opacity.
QColor tinted(const QColor& color, int percent);

}  // namespace qw
