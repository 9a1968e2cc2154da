#pragma once
// The date chip of a list header: its text is the list's date filter or the held range; while
// a range is held it is highlighted and followed by a clear button. A tap asks for a range in
// the range sheet within 1 January 2020 .. now + 365 days.
#include "core/timestamps.h"
#include "ui/date_range_sheet.h"

#include <QCoroTask>
#include <QDate>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <utility>

class QHBoxLayout;

namespace qw {

class IconButtonBox;
class OptionChip;

// "jobs.date_filter" without a range, else the two days by formatShortDate joined by
// `joiner`, "..." for a missing one.
QString dateRangeChipText(const std::optional<Instant>& from, const std::optional<Instant>& to, const QString& joiner);
// The bounds the range sheet offers at `now`: 1 January 2020 to now plus 365 days.
std::pair<QDate, QDate> listDateRangeBounds(const Instant& now);

// The sheet that asks for a range: the first day, the held range, the last day.
using ListRangePicker = std::function<QCoro::Task<std::optional<DateRange>>(
    QWidget* context, QDate first, std::optional<DateRange> initial, QDate last)>;
// Asks for a range (the held one offered when both ends are held; the app's sheet, without
// its clear button, when `picker` is unset); the chosen days at local midnight, or none.
QCoro::Task<std::optional<std::pair<Instant, Instant>>> pickListDateRange(QWidget* context, std::optional<Instant> from,
                                                                          std::optional<Instant> to, Instant now,
                                                                          ListRangePicker picker);

class ListDateChip : public QWidget {
    Q_OBJECT
public:
    // `namePrefix` names the pieces: <prefix>DateChip and <prefix>DateClear.
    ListDateChip(QString namePrefix, std::function<void()> onPick, std::function<void()> onClear,
                 QWidget* parent = nullptr);
    // Builds the chip anew when the text or the held state changed.
    void showRange(const QString& text, bool active);
    // Builds it anew on the next showRange (the date format changed).
    void forget() { text_.clear(); }
    OptionChip* chip() const { return chip_; }
    IconButtonBox* clearButton() const { return clear_; }

private:
    QString namePrefix_;
    std::function<void()> onPick_;
    std::function<void()> onClear_;
    QHBoxLayout* row_;
    OptionChip* chip_ = nullptr;
    IconButtonBox* clear_ = nullptr;
    QString text_;
};

}  // namespace qw
