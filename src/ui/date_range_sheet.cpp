#include "ui/date_range_sheet.h"

#include "core/timestamps.h"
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
#include "ui/ui_text.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

namespace qw {

namespace M = DatePickerMetrics;

namespace {

QString dayText(const QDate& d) { return formatShortDate(Instant::local(d.year(), d.month(), d.day())); }

QDateTime atMidnight(const QDate& d) { return QDateTime(d, QTime(0, 0), Qt::LocalTime); }

}  // namespace

QList<DateRangePreset> dateRangePresets(const QDate& today, const QDate& first, const QDate& last) {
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
    for (const DateRangePreset& p : all)
        if (!(p.end < first) && !(p.start > last)) out << p;
    return out;
}

DateRangeSheetModel::DateRangeSheetModel(QDate first, QDate last, std::optional<DateRange> initial, QDate today)
    : first_(first), last_(last), today_(today) {
    start_ = clamp(initial ? initial->start : today);
    end_ = clamp(initial ? initial->end : start_);
}

QDate DateRangeSheetModel::clamp(const QDate& d) const {
    if (d < first_) return first_;
    if (d > last_) return last_;
    return d;
}

void DateRangeSheetModel::tapDay(const QDate& day) {
    if (!pickingEnd_) {
        start_ = day;
        pickingEnd_ = true;
    } else {
        end_ = day;
    }
    if (end_ < start_) std::swap(start_, end_);
}

void DateRangeSheetModel::applyPreset(const DateRangePreset& preset) {
    start_ = clamp(preset.start);
    end_ = clamp(preset.end);
}

bool DateRangeSheetModel::presetSelected(const DateRangePreset& preset) const {
    return clamp(preset.start) == start_ && clamp(preset.end) == end_;
}

DateRangeSheetContent::DateRangeSheetContent(DateRangeSheetModel model, bool withClear, QWidget* parent)
    : QWidget(parent), model_(std::move(model)) {
    setObjectName(QStringLiteral("dateRangeSheet"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(makeSheetDragHandle(this));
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
            model_.setPickingEnd(end);
            refresh();
        },
        inner);
    il->addWidget(ends_);

    calendar_ = makeAppMonthCalendar(model_.first(), model_.last(), inner);
    connect(calendar_, &QCalendarWidget::clicked, this, [this](const QDate& d) { tapDay(d); });
    il->addWidget(calendar_);
    il->addStretch(1);
    scroll->setWidget(inner);
    col->addWidget(scroll, 1);

    col->addWidget(makeDateSheetButtons(
        this, [this] { emit cancelled(); }, [this] { emit confirmed(model_.range().start, model_.range().end); }));
    refresh();
}

QString DateRangeSheetContent::subtitle() const { return subtitle_->text(); }

void DateRangeSheetContent::tapDay(const QDate& day) {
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
    syncing_ = false;
}

QCoro::Task<std::optional<DateRange>> showDateRangeSheet(QWidget* context, QDate first,
                                                         std::optional<DateRange> initial, QDate last,
                                                         std::function<void()> onClear) {
    const bool withClear = bool(onClear);
    const QDate today = Clock::now().date();
    auto cleared = std::make_shared<bool>(false);
    auto builder = [first, last, initial, today, withClear, cleared](BottomSheet& sheet) -> QWidget* {
        auto* content = new DateRangeSheetContent(DateRangeSheetModel(first, last, initial, today), withClear);
        content->setMinimumHeight(M::sheetMinHeight);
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
    if (*cleared) {
        if (onClear) onClear();
        co_return std::nullopt;
    }
    if (!v) co_return std::nullopt;
    const QList<QDate> dates = v->value<QList<QDate>>();
    if (dates.size() != 2) co_return std::nullopt;
    co_return DateRange{dates[0], dates[1]};
}

}  // namespace qw
