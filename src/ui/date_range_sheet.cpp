/*
 * Lets the user pick a start and an end day in a bottom sheet and hands the range back from a
 * coroutine. The range lives in DateRangeSheetModel: chips, the end selector and calendar taps
 * change it there, and refresh() then rewrites the widgets from it. markRange() stores the range
 * in the calendar as per-day formats, which RangeCalendar reads back for the cells it paints
 * itself. The formats cover just the page in view, so a model change, a page turn and a theme
 * change all rebuild them.
 */
#include "ui/date_range_sheet.h"

#include "core/timestamps.h"
#include "ui/app_colors.h"
#include "ui/app_text_styles.h"
#include "ui/bottom_sheet.h"
#include "ui/date_choices.h"
#include "ui/date_helpers.h"
#include "ui/date_picker.h"
#include "ui/inputs/wrap_layout.h"
#include "ui/style/date_picker_metrics.h"
#include "ui/style/palette.h"
#include "ui/style/style_sheets.h"
#include "ui/tappable_surface.h"
#include "ui/theme_service.h"
#include "ui/ui_text.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

namespace qw {

namespace M = DatePickerMetrics;

namespace {

QString dayText(const QDate& d) { return formatShortDate(Instant::local(d.year(), d.month(), d.day())); }

QDateTime atMidnight(const QDate& d) { return QDateTime(d, QTime(0, 0), Qt::LocalTime); }

// The month calendar, with a range's end on a day of a neighbouring month (which the calendar
// writes in the muted colour) kept as legible as the other end.
class RangeCalendar : public QCalendarWidget {
public:
    // The range is fetched through the callback at each paint, so the calendar keeps no copy that
    // could fall behind the model.
    RangeCalendar(std::function<DateRange()> range, QWidget* parent)
        : QCalendarWidget(parent), range_(std::move(range)) {}

protected:
    void paintCell(QPainter* painter, const QRect& rect, QDate date) const override {
        // With June on the page and a range ending on 2 July, the cell of 2 July is painted here;
        // 30 June or a day between the ends goes to the base class. The colours come from
        // dateTextFormat(), so markRange() must already have given that day its format.
        const RangeDayMark mark = rangeDayMark(range_(), date);
        const bool end = mark != RangeDayMark::outside && mark != RangeDayMark::between;
        if (!end || date.month() == monthShown()) {
            QCalendarWidget::paintCell(painter, rect, date);
            return;
        }
        const QTextCharFormat f = dateTextFormat(date);
        painter->save();
        painter->fillRect(rect, f.background());
        QFont font = this->font();
        font.setWeight(QFont::Weight(f.fontWeight()));
        painter->setFont(font);
        painter->setPen(f.foreground().color());
        painter->drawText(rect, Qt::AlignCenter, locale().toString(date.day()));
        painter->restore();
    }

private:
    std::function<DateRange()> range_;
};

}  // namespace

QList<DateRangePreset> dateRangePresets(const QDate& today, const QDate& first, const QDate& last) {
    // Months are counted from the 1st, so addMonths() never has to shorten a day such as the 31st.
    // For 15 March 2024 this month is 1 to 31 March, last month 1 to 29 February, and the last 7
    // days are 9 to 15 March, today included.
    const QDate monthStart(today.year(), today.month(), 1);
    const QDate lastMonthStart = monthStart.addMonths(-1);
    const QList<DateRangePreset> all = {
        {QStringLiteral(QW_TR_KEY("common.this_month")), monthStart, monthStart.addMonths(1).addDays(-1)},
        {QStringLiteral(QW_TR_KEY("common.last_month")), lastMonthStart, monthStart.addDays(-1)},
        {QStringLiteral(QW_TR_KEY("common.last_7_days")), today.addDays(-6), today},
        {QStringLiteral(QW_TR_KEY("common.last_30_days")), today.addDays(-29), today},
        {QStringLiteral(QW_TR_KEY("common.this_year")), QDate(today.year(), 1, 1), QDate(today.year(), 12, 31)},
    };
    QList<DateRangePreset> out;
    // Sharing a single day with the bounds is enough to stay in the list. The dates go out uncut;
    // the model clamps them when the preset is applied or compared.
    for (const DateRangePreset& p : all)
        if (!(p.end < first) && !(p.start > last)) out << p;
    return out;
}

RangeDayMark rangeDayMark(const DateRange& range, const QDate& day) {
    if (day < range.start || day > range.end) return RangeDayMark::outside;
    // Tested before the two ends, because a one-day range would otherwise come out as `start`.
    // Both ends count as inside, and the range is expected to run forwards.
    if (range.start == range.end) return RangeDayMark::only;
    if (day == range.start) return RangeDayMark::start;
    if (day == range.end) return RangeDayMark::end;
    return RangeDayMark::between;
}

QTextCharFormat rangeDayFormat(RangeDayMark mark, bool today) {
    QTextCharFormat f;
    const QColor accent = Palette::primary();
    switch (mark) {
    case RangeDayMark::start:
    case RangeDayMark::end:
    case RangeDayMark::only:
        f.setBackground(accent);
        f.setForeground(Palette::onAccent());
        f.setFontWeight(QFont::Bold);
        // Returns before the `today` step below, which would set accent text on the accent fill.
        return f;
    case RangeDayMark::between:
        // Opaque, so the band reads the same over any cell background.
        f.setBackground(blendOver(withAlpha(accent, M::rangeFill), Palette::surface()));
        break;
    case RangeDayMark::outside: break;
    }
    if (today) {
        f.setForeground(accent);
        f.setFontWeight(QFont::Bold);
    }
    return f;
}

DateRangeSheetModel::DateRangeSheetModel(QDate first, QDate last, std::optional<DateRange> initial, QDate today)
    : first_(first), last_(last), today_(today) {
    // The start is settled first because a missing initial range takes its end from it, giving a
    // single day: today, or the nearest bound when today lies outside.
    start_ = clamp(initial ? initial->start : today);
    end_ = clamp(initial ? initial->end : start_);
}

QDate DateRangeSheetModel::clamp(const QDate& d) const {
    if (d < first_) return first_;
    if (d > last_) return last_;
    return d;
}

// The day is stored unclamped, so the caller checks the bounds. After the first tap pickingEnd_
// stays on, and further taps keep moving the end until setPickingEnd(false). With the 10th as
// start, a tap on the 5th gives 5 to 10, and one on the 7th after that gives 5 to 7.
void DateRangeSheetModel::tapDay(const QDate& day) {
    if (!pickingEnd_) {
        start_ = day;
        pickingEnd_ = true;
    } else {
        end_ = day;
    }
    if (end_ < start_) std::swap(start_, end_);
}

// With `last` on 15 March, "this month" becomes 1 to 15 March. Clamping both ends to the same
// bounds cannot reverse their order.
void DateRangeSheetModel::applyPreset(const DateRangePreset& preset) {
    start_ = clamp(preset.start);
    end_ = clamp(preset.end);
}

// Compares the clamped dates, so a preset that was cut when applied still shows as selected.
// Several can match at once: if `first` is three days before today, the last 7 and the last 30
// days both shrink to the same range.
bool DateRangeSheetModel::presetSelected(const DateRangePreset& preset) const {
    return clamp(preset.start) == start_ && clamp(preset.end) == end_;
}

DateRangeSheetContent::DateRangeSheetContent(DateRangeSheetModel model, bool withClear, QWidget* parent)
    : QWidget(parent), model_(std::move(model)) {
    setObjectName(QStringLiteral("dateRangeSheet"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(sheetDragHandle(this));
    if (withClear) {
        auto* label = new QLabel(uiText(QStringLiteral("common.clear")));
        applyTextStyle(label, AppTextStyles::bodyMediumStrong().withColor(Palette::danger()));
        auto* button = new TappableSurface(
            label, [this] { emit cleared(); }, {}, Radius::control);
        button->setObjectName(QStringLiteral("clearRange"));
        button->setContentsMargins(Spacing::sm, Spacing::xs, Spacing::sm, Spacing::xs);
        clear_ = button;
    }
    col->addWidget(dateRangeSheetHeader(QStringLiteral("date_range"), uiText(QStringLiteral("reports.select_date")),
                                        &subtitle_, this, clear_));
    col->addWidget(makeSheetDivider(this));

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StyleSheets::applySheetScrollList(scroll);
    auto* inner = new QWidget();
    auto* il = new QVBoxLayout(inner);
    il->setContentsMargins(M::bodyPadH, M::bodyTop, M::bodyPadH, 0);
    il->setSpacing(M::bodyGap);

    // presets_ and chips_ run in parallel: refresh() pairs them by index, so a chip must be added
    // for each preset, in the same order.
    presets_ = model_.presets();
    auto* chipsBox = new QWidget(inner);
    chipsBox->setObjectName(QStringLiteral("rangePresets"));
    auto* chips = new WrapLayout(Spacing::sm, chipsBox);
    for (const DateRangePreset& p : presets_) {
        auto* chip = new OptionChip(uiText(p.labelKey), false, {}, chipsBox);
        chip->setOnTap([this, p] {
            model_.applyPreset(p);
            refresh();
        });
        chips->addWidget(chip);
        chips_ << chip;
    }
    chipsBox->setVisible(!presets_.isEmpty());
    il->addWidget(chipsBox);

    ends_ = new DateRangeEnds(
        atMidnight(model_.range().start), atMidnight(model_.range().end), model_.pickingEnd(),
        [this](bool end) {
            // Changes which end the next calendar tap sets, not the range itself; refresh() then
            // turns the calendar to that end's month.
            model_.setPickingEnd(end);
            refresh();
        },
        inner);
    il->addWidget(ends_);

    calendar_ = new RangeCalendar([this] { return model_.range(); }, inner);
    setUpAppMonthCalendar(calendar_, model_.first(), model_.last());
    connect(calendar_, &QCalendarWidget::clicked, this, [this](const QDate& d) { tapDay(d); });
    connect(calendar_, &QCalendarWidget::currentPageChanged, this, [this] { markRange(); });
    // The formats hold finished colours from the palette, so a theme change needs them written
    // again.
    connect(&ThemeService::instance(), &ThemeService::changed, this, [this] { markRange(); });
    il->addWidget(calendar_);
    il->addStretch(1);
    // Set once the layout is in place, as QScrollArea requires; the scroll area then owns `inner`.
    scroll->setWidget(inner);
    col->addWidget(scroll, 1);

    col->addWidget(makeDateSheetButtons(
        this, [this] { emit cancelled(); }, [this] { emit confirmed(model_.range().start, model_.range().end); }));
    // Must come last: refresh() uses the subtitle, chips, selector and calendar without null
    // checks.
    refresh();
}

void DateRangeSheetContent::tapDay(const QDate& day) {
    // Guards the model, which stores a tapped day as given; a refused tap leaves the range and the
    // picked end unchanged.
    if (!day.isValid() || day < model_.first() || day > model_.last()) return;
    model_.tapDay(day);
    refresh();
}

void DateRangeSheetContent::refresh() {
    syncing_ = true;
    const DateRange r = model_.range();
    subtitle_->setText(dayText(r.start) + QStringLiteral("  \u2013  ") + dayText(r.end));
    for (qsizetype i = 0; i < chips_.size(); ++i) chips_[i]->setSelected(model_.presetSelected(presets_[i]));
    ends_->setValues(atMidnight(r.start), atMidnight(r.end), model_.pickingEnd());
    // The month of the end being picked, else of the start.
    const QDate shown = model_.pickingEnd() ? r.end : r.start;
    calendar_->setSelectedDate(shown);
    calendar_->setCurrentPage(shown.year(), shown.month());
    // Called directly because currentPageChanged fires only when the page really turns; a new
    // range within the same month would otherwise keep its old marks.
    markRange();
    syncing_ = false;
}

void DateRangeSheetContent::markRange() {
    // Only around the page shown (a page holds days of both neighbouring months), so a range
    // of years costs no more than a month; turning the page marks the new one.
    const QDate page(calendar_->yearShown(), calendar_->monthShown(), 1);
    // The calendar's six week rows hold 42 days, so even a 28-day month leaves at most 14 for its
    // neighbours. For June 2024 this runs from 18 May to 15 July.
    const QDate from = page.addDays(-14), to = page.addMonths(1).addDays(14);
    const DateRange range = model_.range();
    // Needed before the loop, which skips unmarked days and so would leave the previous range's
    // colours on them.
    calendar_->setDateTextFormat(QDate(), QTextCharFormat());  // a null date clears every day
    for (QDate d = from; d <= to; d = d.addDays(1)) {
        const RangeDayMark mark = rangeDayMark(range, d);
        const bool today = d == model_.today();
        if (mark != RangeDayMark::outside || today) calendar_->setDateTextFormat(d, rangeDayFormat(mark, today));
    }
}

QCoro::Task<std::optional<DateRange>> showDateRangeSheet(QWidget* context, QDate first,
                                                         std::optional<DateRange> initial, QDate last,
                                                         std::function<void()> onClear) {
    const bool withClear = bool(onClear);
    // Read once per opening, so the presets and the today mark keep the same day even if midnight
    // passes while the sheet is open.
    const QDate today = Clock::now().date();
    // Clear and cancel both close the sheet without a value; this flag, shared by the handler and
    // the coroutine, tells them apart after the wait.
    auto cleared = std::make_shared<bool>(false);
    auto builder = [first, last, initial, today, withClear, cleared](BottomSheet& sheet) -> QWidget* {
        auto* content = new DateRangeSheetContent(DateRangeSheetModel(first, last, initial, today), withClear);
        content->setMinimumHeight(M::sheetMinHeight);
        // Becomes null if the sheet is destroyed first, so a late signal from the content does
        // nothing.
        QPointer<BottomSheet> self(&sheet);
        QObject::connect(content, &DateRangeSheetContent::cancelled, content, [self] {
            if (self) self->closeWithoutValue();
        });
        QObject::connect(content, &DateRangeSheetContent::cleared, content, [self, cleared] {
            *cleared = true;
            if (self) self->closeWithoutValue();
        });
        QObject::connect(content, &DateRangeSheetContent::confirmed, content, [self](QDate start, QDate end) {
            if (self) self->close(QVariant::fromValue(QList<QDate>{start, end}));
        });
        return content;
    };
    const std::optional<QVariant> v = co_await showAppBottomSheet(builder, context);
    // onClear runs only here, after the sheet has completed, not while the button's signal is
    // being handled.
    if (*cleared) {
        if (onClear) onClear();
        co_return std::nullopt;
    }
    if (!v) co_return std::nullopt;
    const QList<QDate> dates = v->value<QList<QDate>>();
    // value() yields an empty list when the variant holds another type, so the size is checked
    // before indexing.
    if (dates.size() != 2) co_return std::nullopt;
    co_return DateRange{dates[0], dates[1]};
}

}  // namespace qw
