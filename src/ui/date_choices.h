#pragma once
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QTime>
#include <QWidget>
#include <functional>

#include "core/timestamps.h"
#include "ui/painted_control.h"
#include "ui/style/component_styles.h"

class QHBoxLayout;
class QVariantAnimation;

namespace qw {

// Looks of the small boxes of the date pickers: chosen (accent tint) or at rest (page fill).
struct ChoiceBoxLook {
    QColor fill;
    QColor border;
    QColor content;    // label of a chip, value of a range end
    QColor secondary;  // label of a range end
};
ChoiceBoxLook choiceBoxLook(bool selected);

// A rounded choice with a label of at most two lines.
class OptionChip : public PaintedControl {
    Q_OBJECT
public:
    OptionChip(QString label, bool selected, std::function<void()> onTap, QWidget* parent = nullptr);
    void setSelected(bool selected);
    bool selected() const { return selected_; }
    // A change of the choice fades between the two looks over ms (0, the default: at once).
    void setSelectionFade(int ms);
    // How far the chosen look is drawn (0 at rest, 1 chosen; between while fading).
    double selection() const { return amount_; }
    // Another look of the two states (tints, label weights, fade); plain by default.
    void setChoiceStyle(const ChoiceChipStyle& style);
    const ChoiceChipStyle& choiceStyle() const { return *style_; }
    // The label's weight as it is drawn now.
    int labelWeight() const { return label_.style.weight; }
    QString label() const { return label_.text; }
    // An icon before the label, in the label's colour; none by default.
    void setIcon(const QString& icon);
    const QString& icon() const { return icon_; }
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    CornerRadii boxRadius() const override;
    void paintBox(QPainter& p, const QRectF& box) override;

private:
    // The room the icon takes before the label: 0 without one.
    double iconLead() const;
    ChoiceBoxLook chosenLook() const;
    ChoiceBoxLook restLook() const;
    void followWeight();

    TextBlock label_;
    QString icon_;
    bool selected_;
    const ChoiceChipStyle* style_;
    double amount_;
    QVariantAnimation* fade_ = nullptr;
};

// One quick pick of a date picker: its label key and the day (at midnight).
struct QuickDateOption {
    QString labelKey;
    QDateTime date;
};
// Today, tomorrow and in a week, keeping those whose day lies within the bounds' days.
QList<QuickDateOption> quickDateOptions(const QDate& today, const QDateTime& first, const QDateTime& last);

// The quick picks above a date picker's calendar; nothing (and no space) when none fits.
class QuickDatePicks : public QWidget {
    Q_OBJECT
public:
    QuickDatePicks(QDateTime first, QDateTime last, QDateTime selected, std::function<void(QDateTime)> onPick,
                   QWidget* parent = nullptr, QDate today = Clock::now().date());
    void setSelected(const QDateTime& selected);
    const QList<OptionChip*>& chips() const { return chips_; }
    const QList<QuickDateOption>& options() const { return options_; }

private:
    QList<QuickDateOption> options_;
    QList<OptionChip*> chips_;
};

// A time of day in the user's time format.
QString formatTimeOfDay(const QTime& time);

// The tappable "time" row of a date picker asked for a time as well.
class TimeOfDayOption : public PaintedControl {
    Q_OBJECT
public:
    TimeOfDayOption(QTime time, std::function<void()> onTap, QWidget* parent = nullptr);
    void setTime(const QTime& time);
    QString timeText() const { return value_.text; }
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    QRectF box() const override;
    CornerRadii boxRadius() const override;
    void paintBox(QPainter& p, const QRectF& box) override;

private:
    struct Columns {
        double labelWidth, valueWidth;
    };
    Columns columns(double boxWidth) const;
    TextBlock label_;
    TextBlock value_;
};

// The start and end of a date range side by side; the active one is being set.
class DateRangeEnds : public QWidget {
    Q_OBJECT
public:
    DateRangeEnds(QDateTime start, QDateTime end, bool endActive, std::function<void(bool)> onSelectEnd,
                  QWidget* parent = nullptr);
    void setValues(const QDateTime& start, const QDateTime& end, bool endActive);
    PaintedControl* field(bool end) const;
    bool fieldActive(bool end) const;

private:
    class Field;
    Field* fields_[2];
};

}  // namespace qw
