/*
 * Turns a list's optional date range into chip text, asks the user for a new range and draws the
 * chip with its clear button. The chip holds no dates: its owner passes a text and a held flag to
 * showRange(), and taps go back through the two callbacks. pickListDateRange() converts instants
 * to calendar days for the picker and the chosen days back to instants.
 */
#include "features/lists/list_date_chip.h"

#include "core/translations.h"
#include "ui/date_choices.h"
#include "ui/date_helpers.h"
#include "ui/display/display_kit.h"
#include "ui/style/list_palette.h"
#include "ui/style/metrics.h"
#include "ui/style/palette.h"

#include <QHBoxLayout>

namespace qw {

// Either end may be missing: with only `from` set and a joiner of " - " the result is the short
// date followed by " - ...".
QString dateRangeChipText(const std::optional<Instant>& from, const std::optional<Instant>& to, const QString& joiner) {
    if (!from && !to) return translate(QStringLiteral("jobs.date_filter"));
    auto end = [](const std::optional<Instant>& day) {
        return day ? formatShortDate(day->toLocal()) : QStringLiteral("...");
    };
    return end(from) + joiner + end(to);
}

// In a leap year the last day falls one date short: from noon on 1 January 2024 it is 31 December
// 2024.
std::pair<QDate, QDate> listDateRangeBounds(const Instant& now) {
    // 365 days of 24 hours from this moment, not a calendar year.
    return {QDate(2020, 1, 1), now.toLocal().addSeconds(qint64(365) * 86400).date()};
}

QCoro::Task<std::optional<std::pair<Instant, Instant>>> pickListDateRange(QWidget* context, std::optional<Instant> from,
                                                                          std::optional<Instant> to, Instant now,
                                                                          ListRangePicker picker) {
    std::optional<DateRange> initial;
    // A range with one open end is not offered, as DateRange needs both days; the picker then
    // starts without a selection.
    if (from && to) initial = DateRange{from->toLocal().date(), to->toLocal().date()};
    const auto [first, last] = listDateRangeBounds(now);
    std::optional<DateRange> picked;
    if (picker) {
        QCoro::Task<std::optional<DateRange>> pick = picker(context, first, initial, last);
        picked = co_await std::move(pick);
    } else {
        // No clear button in the sheet: the chip has its own.
        QCoro::Task<std::optional<DateRange>> pick = showDateRangeSheet(context, first, initial, last);
        picked = co_await std::move(pick);
    }
    // Closing the picker without a choice gives none, which the caller can tell from a chosen
    // range.
    if (!picked) co_return std::nullopt;
    // Both ends as days at local midnight; the list counts the end day whole when it filters.
    co_return std::pair{Instant::local(picked->start.year(), picked->start.month(), picked->start.day()),
                        Instant::local(picked->end.year(), picked->end.month(), picked->end.day())};
}

ListDateChip::ListDateChip(QString namePrefix, std::function<void()> onPick, std::function<void()> onClear,
                           QWidget* parent)
    : QWidget(parent), namePrefix_(std::move(namePrefix)), onPick_(std::move(onPick)), onClear_(std::move(onClear)) {
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(Spacing::xs);
}

void ListDateChip::showRange(const QString& text, bool active) {
    // clear_ doubles as the record of the held state: it exists exactly while the last call was
    // active. forget() empties text_, so the next non-empty text fails this test and the chip is
    // rebuilt.
    if (chip_ && text == text_ && bool(clear_) == active) return;
    text_ = text;
    // Deleted later, not at once: a tap's callback may lead straight back here while the old chip
    // or clear button is still running its handler.
    if (chip_) chip_->deleteLater();
    if (clear_) clear_->deleteLater();
    // Must be reset even if no new button follows, or the next call would take the range as still
    // held and use a pointer to a deleted widget.
    clear_ = nullptr;
    chip_ = new OptionChip(
        text, active,
        [this] {
            if (onPick_) onPick_();
        },
        this);
    chip_->setChoiceStyle(ChoiceChipStyles::dateFilter());
    chip_->setIcon(QStringLiteral("calendar_today"));
    chip_->setObjectName(namePrefix_ + QStringLiteral("DateChip"));
    row_->addWidget(chip_, 0, Qt::AlignVCenter);
    if (!active) return;
    // Added after the chip, which puts it to the chip's right in a left-to-right layout.
    clear_ = new IconButtonBox(
        QStringLiteral("close"), IconSize::sm, Palette::primary, ListPalette::smallIconButtonFill, Radius::control,
        Spacing::xs,
        [this] {
            if (onClear_) onClear_();
        },
        this);
    clear_->setObjectName(namePrefix_ + QStringLiteral("DateClear"));
    clear_->setAccessibleName(translate(QStringLiteral("common.clear")));
    row_->addWidget(clear_, 0, Qt::AlignVCenter);
}

}  // namespace qw
