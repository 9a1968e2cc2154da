#pragma once
// The building blocks of the first-run setup's pages.
#include "ui/app_switch.h"
#include "ui/painted_control.h"

#include <QString>
#include <QWidget>
#include <functional>

class QLineEdit;
class QVBoxLayout;

class QVariantAnimation;

namespace qw {

// A tappable box: icon, label (and a value below it), with a check, expand or lock mark.
class SetupTile : public PaintedControl {
    Q_OBJECT
public:
    enum class Mark { None, Check, Expand, Lock };
    SetupTile(QString label, QString icon, bool selected, std::function<void()> onTap, QWidget* parent = nullptr);
    void setValue(const QString& value) { value_ = value; }
    void setMark(Mark mark) { mark_ = mark; }
    void setCentred(bool on) { centred_ = on; }
    QString label() const { return label_; }
    QString value() const { return value_; }
    Mark mark() const { return mark_; }
    bool selected() const { return selected_; }
    QSize sizeHint() const override;

protected:
    CornerRadii boxRadius() const override;
    void paintBox(QPainter& p, const QRectF& box) override;

private:
    QString label_;
    QString value_;
    QString icon_;
    bool selected_;
    bool centred_ = false;
    Mark mark_ = Mark::None;
};

// A full-width answer: icon and label; the chosen one in the primary colour with a check.
class SetupChoiceCard : public SetupTile {
    Q_OBJECT
public:
    SetupChoiceCard(QString label, QString icon, bool selected, std::function<void()> onTap, QWidget* parent = nullptr);
};

// A box that opens a list: label, the value below it and an expand mark, or a lock when the
// value cannot be changed here.
class SetupPickerRow : public SetupTile {
    Q_OBJECT
public:
    SetupPickerRow(QString label, std::function<void()> onTap, QWidget* parent = nullptr);
    void setLocked(bool locked) { setMark(locked ? Mark::Lock : Mark::Expand); }
};

// One of the light and dark buttons: icon above a centred label, no mark.
class SetupThemeOption : public SetupTile {
    Q_OBJECT
public:
    SetupThemeOption(QString label, QString icon, bool selected, std::function<void()> onTap,
                     QWidget* parent = nullptr);
};

// Eleven dots with the current one drawn wide.
class PageDots : public QWidget {
    Q_OBJECT
public:
    static constexpr int moveMs = 250;
    PageDots(int count, int current, QWidget* parent = nullptr);
    // A new page widens its dot and narrows the old one over 250 ms (at once with reduced motion).
    void setCurrent(int current);
    int current() const { return current_; }
    // The width a dot is drawn with now, and how far it shows the current colour (0 to 1).
    double dotWidth(int index) const;
    double dotAccent(int index) const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int count_;
    int current_;
    int previous_;
    double progress_ = 1;
    QVariantAnimation* move_;
};

// A small on/off switch.
class SetupSwitch : public AppSwitch {
    Q_OBJECT
public:
    SetupSwitch(bool on, std::function<void(bool)> onChange, QWidget* parent = nullptr);
};

// The program's mark drawn for the intro page (the dark and the light look).
class SetupAppLogo : public QWidget {
    Q_OBJECT
public:
    explicit SetupAppLogo(bool dark, QWidget* parent = nullptr);
    bool dark() const { return dark_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    bool dark_;
};

// Labels in the look of the pages.
QWidget* setupText(const QString& text, const TextStyle& style, const QColor& color,
                   Qt::Alignment align = Qt::AlignLeft, QWidget* parent = nullptr);
// A bordered box with a small label above a control.
QWidget* setupFieldBox(const QString& label, QWidget* control, QWidget* parent = nullptr);
// A one-line field without its own border.
QLineEdit* setupTextField(const QString& value, std::function<void(const QString&)> onChange,
                          QWidget* parent = nullptr);
// A small label above two equal choices.
QWidget* setupSegmentRow(const QString& label, const QString& leftText, bool leftSelected, std::function<void()> onLeft,
                         const QString& rightText, std::function<void()> onRight, QWidget* parent = nullptr);

}  // namespace qw
