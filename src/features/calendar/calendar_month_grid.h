#pragma once
// Our month grid: one month at a time between a first and a last month, weeks starting on
// Monday, the day cells and the weekday header built by the owner, paged by the wheel, the
// page keys or the owner, with a short cross-fade. It carries per-language strings (the digits
// of its day numbers and the reading direction come from the selected language).
#include "features/calendar/calendar_texts.h"

#include <QDate>
#include <QWidget>
#include <functional>

class QGridLayout;
class QLabel;
class QVariantAnimation;

namespace qw {

class CalendarMonthGrid : public QWidget {
    Q_OBJECT
public:
    using CellBuilder = std::function<QWidget*(const QDate& date, bool isToday, bool inMonth)>;
    using HeaderBuilder = std::function<QWidget*(int column)>;

    CalendarMonthGrid(QDate firstMonth, QDate lastMonth, QDate shownMonth, CellBuilder cells, HeaderBuilder header,
                      QWidget* parent = nullptr);

    QDate shownMonth() const { return month_; }
    // Shows the month of the date (clamped to the range), without reporting a page change.
    void jumpTo(const QDate& date);
    // Pages by whole months within the range and reports the new month.
    void page(int months);
    // Builds every cell again (the entries changed).
    void rebuildCells();
    void setToday(std::function<QDate()> today) { today_ = std::move(today); }
    // The first day of each shown week and the days shown, Monday first.
    QList<QDate> shownDays() const;
    int cellsBuilt() const { return cellsBuilt_; }

    void selectLanguage(const QString& code);
    QString language() const { return language_; }
    const CalendarViewStrings& strings() const;
    // A day number in the selected language's digits.
    QString dayNumber(int day) const;

signals:
    void pageChanged(QDate firstDayOfMonth);

protected:
    void wheelEvent(QWheelEvent*) override;
    void keyPressEvent(QKeyEvent*) override;

private:
    void build(bool animate);
    QDate firstMonth_, lastMonth_, month_;
    CellBuilder cells_;
    HeaderBuilder header_;
    std::function<QDate()> today_;
    QString language_ = QStringLiteral("en");
    QGridLayout* grid_;
    QList<QWidget*> built_;
    int cellsBuilt_ = 0;
    int wheelRest_ = 0;
    QLabel* fadeCover_ = nullptr;
    QVariantAnimation* fade_ = nullptr;
};

}  // namespace qw
