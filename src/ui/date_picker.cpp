/*
 * Runs the date sheet and the time sheet, from opening them to handing back the chosen value or
 * nothing. In the date sheet the model holds the selection; calendar, quick picks and time row
 * change it through DatePickerContent, whose refresh() then writes it back to the widgets. A tap
 * on the time row opens the time sheet on top, and its answer returns to the same model. The time
 * sheet keeps its value in TimeDial, where one set of rectangles serves both hit testing and
 * painting. Both sheets are coroutines that wait for the bottom sheet to close.
 */
#include "ui/date_picker.h"

#include "core/timestamps.h"
#include "core/translations.h"
#include "settings/settings_service.h"
#include "ui/app_button.h"
#include "ui/app_colors.h"
#include "ui/app_icons.h"
#include "ui/app_text_styles.h"
#include "ui/bottom_sheet.h"
#include "ui/date_choices.h"
#include "ui/display/display_kit.h"
#include "ui/style/component_styles.h"
#include "ui/style/date_picker_metrics.h"
#include "ui/style/palette.h"
#include "ui/style/style_sheets.h"
#include "ui/tappable_surface.h"
#include "ui/theme_service.h"
#include "ui/ui_text.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QTextCharFormat>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace qw {

// Brings the initial value into the bounds: with bounds 1 May to 31 May, 3 June becomes 31 May at
// the last bound's own time of day. The bounds are stored first because the body compares with the
// members, the parameters having been moved from.
DatePickerModel::DatePickerModel(QDateTime first, QDateTime initial, QDateTime last)
    : first_(std::move(first)), last_(std::move(last)) {
    if (initial < first_)
        selection_ = first_;
    else if (initial > last_)
        selection_ = last_;
    else
        selection_ = initial;
}

// Changes the day and keeps the hour and minute; seconds are dropped, so 14:35:20 becomes 14:35:00
// on the new day. Nothing is clamped here: DatePickerContent::pickDate tests the day before it
// calls this.
void DatePickerModel::pickDate(const QDate& date) {
    const QTime t = selection_.time();
    selection_ = QDateTime(date, QTime(t.hour(), t.minute(), 0), Qt::LocalTime);
    picked_ = true;
}

// The hour is 0 to 23, also when the user reads a 12-hour clock, and the day stays as it was. The
// bounds are not applied to the new time.
void DatePickerModel::pickTime(int hour, int minute) {
    selection_ = QDateTime(selection_.date(), QTime(hour, minute, 0), Qt::LocalTime);
    picked_ = true;
}

namespace {
// Holds the replacement for the time format setting. While the function is empty, userTimeFormat()
// reads the settings service.
std::function<QString()>& timeFormatSource() {
    static std::function<QString()> s;
    return s;
}

// Makes a row without margins and hands its layout out, so the caller can fill it and set other
// margins. The parent owns the row.
QWidget* hbox(QWidget* parent, QHBoxLayout** out, int spacing = 0) {
    auto* w = new QWidget(parent);
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(spacing);
    *out = l;
    return w;
}

}  // namespace

// Builds icon, title and an empty value label, with an optional widget at the end. The caller
// fills the value through valueOut, which may be null; the label belongs to the row, so the
// pointer is good only as long as the row lives.
QWidget* dateRangeSheetHeader(const QString& icon, const QString& title, QLabel** valueOut, QWidget* parent,
                              QWidget* trailing) {
    namespace M = DatePickerMetrics;
    QHBoxLayout* l;
    QWidget* row = hbox(parent, &l, M::headerGap);
    l->setContentsMargins(M::headerPadH, M::headerTop, M::headerPadH, M::headerBottom);
    auto* box = new IconView(icon, M::headerIcon, Palette::primary, row);
    box->setBox(M::headerIconBox, tinted(Palette::primary, M::headerIconFill), M::headerIconRadius);
    l->addWidget(box, 0, Qt::AlignTop);
    auto* texts = new QWidget(row);
    auto* tl = new QVBoxLayout(texts);
    tl->setContentsMargins(0, 0, 0, 0);
    tl->setSpacing(M::headerValueGap);
    auto* t = new QLabel(title, texts);
    t->setWordWrap(true);
    applyTextStyle(t, AppTextStyles::titleMedium());
    tl->addWidget(t);
    auto* v = new QLabel(texts);
    v->setObjectName(QStringLiteral("sheetHeaderValue"));
    v->setWordWrap(true);
    applyTextStyle(v, AppTextStyles::bodyMediumStrong().withColor(AppColors::primary()));
    tl->addWidget(v);
    l->addWidget(texts, 1);
    if (trailing) {
        // From here on the row owns the trailing widget and deletes it with itself.
        trailing->setParent(row);
        l->addWidget(trailing, 0, Qt::AlignVCenter);
    }
    if (valueOut) *valueOut = v;
    return row;
}

QWidget* makeDateSheetButtons(QWidget* parent, std::function<void()> onCancel, std::function<void()> onConfirm) {
    QHBoxLayout* bl;
    QWidget* buttons = hbox(parent, &bl, DatePickerMetrics::buttonGap);
    bl->setContentsMargins(DatePickerMetrics::buttonsPadH, DatePickerMetrics::buttonsTop,
                           DatePickerMetrics::buttonsPadH, DatePickerMetrics::buttonsBottom);
    auto* cancel = new AppButton(uiText("common.cancel"), std::move(onCancel), ButtonVariant::outline,
                                 ButtonSize::medium, buttons);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setFullWidth(true);
    auto* confirm = new AppButton(uiText("common.confirm"), std::move(onConfirm), ButtonVariant::primary,
                                  ButtonSize::medium, buttons);
    confirm->setObjectName(QStringLiteral("confirmButton"));
    confirm->setFullWidth(true);
    // Equal stretch gives both buttons the same share of the width, whatever the length of their
    // translated labels.
    bl->addWidget(cancel, 1);
    bl->addWidget(confirm, 1);
    return buttons;
}

QCalendarWidget* makeAppMonthCalendar(const QDate& first, const QDate& last, QWidget* parent) {
    auto* calendar = new QCalendarWidget(parent);
    setUpAppMonthCalendar(calendar, first, last);
    return calendar;
}

namespace {
// Sets everything on the calendar that depends on the theme. It runs once at set-up and again at
// each theme change, so it must stay repeatable and must not touch the dates or the selection.
void applyMonthCalendarColours(QCalendarWidget* calendar) {
    QWidget* parent = calendar->parentWidget();
    StyleSheets::applyCalendar(calendar);
    QTextCharFormat header;
    header.setForeground(AppColors::textSecondary());
    header.setBackground(AppColors::surface());
    // Month arrows from our icon set; days of the neighbouring months in the muted colour.
    const qreal ratio = parent ? parent->devicePixelRatioF() : 1.0;
    // The arrows are Qt's own child buttons, reachable only by their internal object names. If a
    // Qt release names them differently, the search gives null and the standard icons stay.
    if (auto* prev = calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_prevmonth")))
        prev->setIcon(QIcon(AppIcons::pixmap(QStringLiteral("chevron_left"), DatePickerMetrics::monthArrowIcon,
                                             AppColors::textPrimary(), ratio)));
    if (auto* next = calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_nextmonth")))
        next->setIcon(QIcon(AppIcons::pixmap(QStringLiteral("chevron_right"), DatePickerMetrics::monthArrowIcon,
                                             AppColors::textPrimary(), ratio)));
    {
        // The palette is read after the style sheet was applied, changed in these roles only, and
        // set back, so its other roles keep their values.
        QPalette cp = calendar->palette();
        cp.setColor(QPalette::Disabled, QPalette::Text, AppColors::textMuted());
        cp.setColor(QPalette::Base, AppColors::surface());
        cp.setColor(QPalette::AlternateBase, AppColors::surface());
        cp.setColor(QPalette::Text, AppColors::textPrimary());
        cp.setColor(QPalette::Highlight, AppColors::primary());
        cp.setColor(QPalette::HighlightedText, Palette::onAccent());
        calendar->setPalette(cp);
    }
    calendar->setHeaderTextFormat(header);
    // QCalendarWidget shows Saturday and Sunday in red by default; this gives them the colour of
    // the other days.
    for (Qt::DayOfWeek d : {Qt::Saturday, Qt::Sunday}) {
        QTextCharFormat f;
        f.setForeground(AppColors::textPrimary());
        calendar->setWeekdayTextFormat(d, f);
    }
}
}  // namespace

void setUpAppMonthCalendar(QCalendarWidget* calendar, const QDate& first, const QDate& last) {
    calendar->setObjectName(QStringLiteral("monthCalendar"));
    calendar->setGridVisible(false);
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar->setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
    calendar->setMinimumDate(first);
    calendar->setMaximumDate(last);
    calendar->setFirstDayOfWeek(QLocale().firstDayOfWeek());
    calendar->setFont(AppTextStyles::bodySmall().font());
    calendar->setMinimumHeight(DatePickerMetrics::calendarMinHeight);
    // Called once directly, since the connection below reacts only to later changes. With the
    // calendar as context object, the connection ends when the calendar is deleted, so the
    // captured pointer is not used after that.
    applyMonthCalendarColours(calendar);
    // The colours follow a change of theme while the sheet is open.
    QObject::connect(&ThemeService::instance(), &ThemeService::changed, calendar,
                     [calendar] { applyMonthCalendarColours(calendar); });
    // Qt lays a date's format over the weekday's format, so today keeps the accent colour on a
    // weekend too.
    QTextCharFormat todayFormat;
    todayFormat.setForeground(AppColors::primary());
    todayFormat.setFontWeight(QFont::Bold);
    calendar->setDateTextFormat(Clock::now().date(), todayFormat);
}

// Turns the day-period letter "a" into Qt's "AP", which prints upper-case AM or PM: "h:mm a"
// becomes "h:mm AP". Text between single quotes is literal and is copied as it is.
QString toQtTimePattern(const QString& pattern) {
    QString out;
    bool quoted = false;
    for (QChar c : pattern) {
        // The quote itself is copied too, as Qt needs it to see the literal. A doubled quote flips
        // the flag twice and so leaves it unchanged.
        if (c == '\'') quoted = !quoted;
        if (!quoted && c == 'a')
            out += QStringLiteral("AP");
        else
            out += c;
    }
    return out;
}

// An empty function brings back the format from the settings.
void setTimeFormatSourceForTest(std::function<QString()> source) { timeFormatSource() = std::move(source); }

// An empty format, from either source, falls back to "HH:mm", so callers always get a usable
// pattern.
QString userTimeFormat() {
    QString f = timeFormatSource() ? timeFormatSource()() : SettingsService::instance().timeFormat();
    return f.isEmpty() ? QStringLiteral("HH:mm") : f;
}

// The case matters: "HH:mm" is a 24-hour pattern, "hh:mm a" is not.
bool timeFormatIs24h(const QString& pattern) { return pattern.contains(QLatin1String("HH")); }

QString formatTime(const QDateTime& value) {
    return QLocale().toString(value.time(), toQtTimePattern(userTimeFormat()));
}

// Follows the locale's short format, not the date pattern from the settings.
QString formatShortDateForPicker(const QDate& date) { return QLocale().toString(date, QLocale::ShortFormat); }

QString datePickerHeaderValue(const QDateTime& selection, bool withTime) {
    QString v = formatShortDateForPicker(selection.date());
    if (withTime) v += QStringLiteral("  \u00B7  ") + formatTime(selection);
    return v;
}

// Builds the sheet from top to bottom and ends with refresh(), which uses the header label, the
// quick picks and the calendar, so all three must exist by then. Handle and header stay above the
// scroll area and the buttons below it, so they remain visible when the body scrolls.
DatePickerContent::DatePickerContent(DatePickerModel model, DatePickerOptions options, QWidget* parent)
    : QWidget(parent), model_(std::move(model)), options_(options) {
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(sheetDragHandle(this));
    col->addWidget(dateRangeSheetHeader(QStringLiteral("event"), uiText("common.select_date"), &headerValue_, this));
    col->addWidget(makeSheetDivider(this));

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StyleSheets::applySheetScrollList(scroll);
    // Has no parent yet; setWidget() below hands it to the scroll area, which then owns it and
    // what is in it.
    auto* inner = new QWidget();
    auto* il = new QVBoxLayout(inner);
    il->setContentsMargins(DatePickerMetrics::bodyPadH, DatePickerMetrics::bodyTop, DatePickerMetrics::bodyPadH, 0);
    il->setSpacing(DatePickerMetrics::bodyGap);

    // A quick pick carries midnight as its time, so only its day is passed on and the time already
    // chosen survives.
    quickPicks_ = new QuickDatePicks(
        model_.first(), model_.last(), model_.selection(), [this](const QDateTime& day) { pickDate(day.date()); },
        inner);
    quickPicks_->setObjectName(QStringLiteral("quickPicks"));
    il->addWidget(quickPicks_);

    // Year list for the year start view.
    years_ = new QListWidget(inner);
    years_->setObjectName(QStringLiteral("yearList"));
    // Both end years are listed, even when the bounds cover only part of them. The number is
    // stored as data, so the click handler need not parse the label.
    for (int y = model_.firstDate().year(); y <= model_.lastDate().year(); ++y) {
        auto* item = new QListWidgetItem(QString::number(y), years_);
        item->setTextAlignment(Qt::AlignCenter);
        item->setData(Qt::UserRole, y);
    }
    years_->setFont(AppTextStyles::bodyLarge().font());
    years_->setMinimumHeight(DatePickerMetrics::yearListMinHeight);
    StyleSheets::applyYearList(years_);
    // Choosing a year only turns the calendar to a page; the selection in the model changes when a
    // day is picked afterwards.
    connect(years_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        const int year = item->data(Qt::UserRole).toInt();
        QDate d = model_.selection().date();
        // The day is cut to the length of the month in the new year, or the date would be invalid:
        // 29 February 2024 moved to 2023 becomes 28 February.
        d = QDate(year, d.month(), std::min(d.day(), QDate(year, d.month(), 1).daysInMonth()));
        // In an end year the same month can lie outside the bounds. With a first day of 10 June
        // 2020, 3 March 2020 becomes 10 June, so the June page opens.
        d = std::clamp(d, model_.firstDate(), model_.lastDate());
        years_->hide();
        calendar_->show();
        calendar_->setCurrentPage(d.year(), d.month());
    });
    il->addWidget(years_);

    calendar_ = makeAppMonthCalendar(model_.firstDate(), model_.lastDate(), inner);
    // Connected after the bounds were set, so a date the calendar shifts to fit them does not
    // count as a pick. The flag keeps out the signals that refresh() causes itself.
    connect(calendar_, &QCalendarWidget::selectionChanged, this, [this] {
        if (!syncing_) pickDate(calendar_->selectedDate());
    });
    il->addWidget(calendar_);
    const bool yearView = options_.initialMode == DatePickerMode::year;
    // Year list and calendar share one place: exactly one of them is shown at the start, and a
    // click on a year swaps them.
    years_->setVisible(yearView);
    calendar_->setVisible(!yearView);
    if (yearView)
        for (int i = 0; i < years_->count(); ++i)
            if (years_->item(i)->data(Qt::UserRole).toInt() == model_.selection().date().year()) {
                // Marks the selection's year and centres it, as a long list would otherwise open
                // at its first year.
                years_->setCurrentRow(i);
                years_->scrollToItem(years_->item(i), QAbstractItemView::PositionAtCenter);
            }

    if (options_.withTime) {
        timeRow_ = new TimeOfDayOption(
            model_.selection().time(), [this] { emit timeRowTapped(); }, inner);
        timeRow_->setObjectName(QStringLiteral("timeRow"));
        il->addWidget(timeRow_);
    }
    // Takes up spare height, so the widgets above stay together at the top.
    il->addStretch(1);
    scroll->setWidget(inner);
    col->addWidget(scroll, 1);

    col->addWidget(makeDateSheetButtons(
        this, [this] { emit cancelled(); }, [this] { emit confirmed(model_.result()); }));
    refresh();
}

// The calendar and the quick picks both come through here. Whole days are compared, so the first
// and last day can be picked at any time of day. A refused date leaves model and widgets as they
// were.
void DatePickerContent::pickDate(const QDate& date) {
    if (!date.isValid() || date < model_.firstDate() || date > model_.lastDate()) return;
    model_.pickDate(date);
    refresh();
}

void DatePickerContent::pickTime(int hour, int minute) {
    model_.pickTime(hour, minute);
    refresh();
}

// Writes the model's selection to every widget that shows it. Call it after each change of the
// model.
void DatePickerContent::refresh() {
    // setSelectedDate() emits selectionChanged when the day differs. Without the flag this would
    // come back as a pick by the user, mark the model as picked and drop the seconds of the
    // initial value, even while the sheet is being opened.
    syncing_ = true;
    headerValue_->setText(datePickerHeaderValue(model_.selection(), options_.withTime));
    calendar_->setSelectedDate(model_.selection().date());
    // The row exists only when a time was asked for.
    if (timeRow_) timeRow_->setTime(model_.selection().time());
    quickPicks_->setSelected(model_.selection());
    syncing_ = false;
}

// Opens the sheet and waits until it closes. The result is empty when the sheet closes without a
// value, as after Cancel.
QCoro::Task<std::optional<QDateTime>> showAppDatePicker(QWidget* context, QDateTime first, QDateTime initial,
                                                        QDateTime last, DatePickerOptions options) {
    DatePickerModel model(first, initial, last);
    // Model and options are captured by value, so the content gets its own copies and the result
    // comes back only through the sheet's value.
    auto builder = [model, options](BottomSheet& sheet) -> QWidget* {
        auto* content = new DatePickerContent(model, options);
        content->setMinimumHeight(options.withTime ? DatePickerMetrics::sheetMinHeightWithTime
                                                   : DatePickerMetrics::sheetMinHeight);
        // A guarded pointer turns null when the sheet is deleted, so a late signal does nothing.
        QPointer<BottomSheet> self(&sheet);
        QObject::connect(content, &DatePickerContent::cancelled, content, [self] {
            if (self) self->closeWithoutValue();
        });
        QObject::connect(content, &DatePickerContent::confirmed, content, [self](const QDateTime& v) {
            if (self) self->close(v);
        });
        QObject::connect(content, &DatePickerContent::timeRowTapped, content, [content] {
            QPointer<DatePickerContent> guard(content);
            const QTime current = content->model().selection().time();
            // The pointers are passed as parameters, not captured. Parameters are copied into the
            // coroutine's frame, while captures would die with this temporary lambda at the first
            // suspension. The returned task is dropped; QCoro starts it at once and lets it run
            // on.
            [](QPointer<DatePickerContent> guard, QTime current) -> QCoro::Task<> {
                const std::optional<QTime> t = co_await showTimeOfDaySheet(guard, current);
                // The date sheet may have gone while the time sheet was open, so the guard is
                // tested again after the wait. A cancelled time sheet gives no value and the old
                // time stays.
                if (guard && t) guard->pickTime(t->hour(), t->minute());
            }(guard, current);
        });
        return content;
    };
    const std::optional<QVariant> v = co_await showAppBottomSheet(builder, context);
    if (!v) co_return std::nullopt;
    co_return v->toDateTime();
}

// ---- time sheet ----

namespace M = DatePickerMetrics;

// Lets the user set a time on a dial and returns it, or nothing when the sheet closes without a
// value. The 12- or 24-hour form is read once here and stays the same while the sheet is open.
QCoro::Task<std::optional<QTime>> showTimeOfDaySheet(QWidget* context, QTime initial) {
    const bool use24 = timeFormatIs24h(userTimeFormat());
    auto builder = [initial, use24](BottomSheet& sheet) -> QWidget* {
        auto* content = new QWidget();
        content->setObjectName(QStringLiteral("timeSheet"));
        auto* col = new QVBoxLayout(content);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(0);
        QLabel* value;
        QWidget* now = dateRangeSheetHeader(QStringLiteral("schedule"), uiText("common.now"), &value, content);
        // Shows the clock at the moment of opening; it neither ticks on nor follows the dial.
        value->setText(formatTime(Clock::now().toQDateTime()));
        QPointer<BottomSheet> closing(&sheet);
        auto* header = new TimeSheetHeader({sheetDragHandle(content), now}, [closing] {
            if (closing) closing->closeWithoutValue();
        });
        header->setObjectName(QStringLiteral("timeSheetHeader"));
        col->addWidget(header);
        col->addWidget(makeSheetDivider(content));
        // An invalid time would leave the dial without a usable hour, so it starts at 09:00
        // instead.
        auto* dial = new TimeDial(initial.isValid() ? initial : QTime(9, 0), use24, content);
        dial->setObjectName(QStringLiteral("timeDial"));
        col->addWidget(dial, 1, Qt::AlignHCenter);
        QHBoxLayout* bl;
        QWidget* buttons = hbox(content, &bl, DatePickerMetrics::buttonGap);
        bl->setContentsMargins(DatePickerMetrics::buttonsPadH, DatePickerMetrics::buttonsTop,
                               DatePickerMetrics::buttonsPadH, DatePickerMetrics::buttonsBottom);
        QPointer<BottomSheet> self(&sheet);
        auto* cancel = new AppButton(
            uiText("common.cancel"),
            [self] {
                if (self) self->closeWithoutValue();
            },
            ButtonVariant::ghost, ButtonSize::medium, buttons);
        cancel->setObjectName(QStringLiteral("cancelButton"));
        auto* confirm = new AppButton(
            uiText("common.confirm"),
            [self, dial] {
                // The dial can be captured as a plain pointer because it and the button sit under
                // the same content widget. Its time is read at the tap, so the last position
                // counts.
                if (self) self->close(QVariant::fromValue(dial->time()));
            },
            ButtonVariant::primary, ButtonSize::medium, buttons);
        confirm->setObjectName(QStringLiteral("confirmButton"));
        bl->addStretch(1);
        bl->addWidget(cancel);
        bl->addWidget(confirm);
        col->addWidget(buttons);
        return content;
    };
    // The header's own drag closes the sheet; the sheet itself does not follow drags.
    SheetOptions options;
    options.enableDrag = false;
    options.avoidKeyboard = false;
    const std::optional<QVariant> v = co_await showAppBottomSheet(builder, context, options);
    if (!v) co_return std::nullopt;
    // The variant holds the QTime that the confirm button stored.
    co_return v->toTime();
}

namespace {
// Stacks the pieces in one box, which becomes their parent through the layout.
QWidget* headerColumn(const QList<QWidget*>& children) {
    auto* box = new QWidget;
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    for (QWidget* child : children) {
        col->addWidget(child);
        // The whole area takes the drag, also over the header's own pieces.
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    return box;
}
}  // namespace

TimeSheetHeader::TimeSheetHeader(QList<QWidget*> children, std::function<void()> onClose, QWidget* parent)
    : SwipeDownToClose(headerColumn(children), std::move(onClose), parent) {}

TimeDial::TimeDial(QTime initial, bool use24h, QWidget* parent) : QWidget(parent), time_(initial), use24h_(use24h) {
    // use24h_ is already set by the initialiser list, which sizeHint() relies on.
    setMinimumSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
}

QSize TimeDial::sizeHint() const { return QSize(use24h_ ? M::width24h : M::width12h, M::height); }

void TimeDial::setStage(Stage s) {
    stage_ = s;
    update();
}

// Every change of the time ends here: repaint, then signal. The signal is also sent when the time
// is the same as before, as can happen during a drag.
void TimeDial::setTime(QTime t) {
    time_ = t;
    update();
    emit timeChanged(time_);
}

// Moves the hour to the other half of the day and keeps the minute: 00:30 with PM gives 12:30,
// 13:30 with AM gives 01:30. Choosing the half already set changes nothing.
void TimeDial::setPm(bool pm) {
    const int h = time_.hour() % 12 + (pm ? 12 : 0);
    setTime(QTime(h, time_.minute()));
}

// This and the rectangles below are worked out from the current width at each call, so taps and
// drawing still agree after a resize.
QRectF TimeDial::hourBox() const {
    return QRectF(width() / 2.0 - M::digitGap / 2.0 - M::digitBoxWidth, M::dialTop, M::digitBoxWidth,
                  M::digitBoxHeight);
}
QRectF TimeDial::minuteBox() const {
    return QRectF(width() / 2.0 + M::digitGap / 2.0, M::dialTop, M::digitBoxWidth, M::digitBoxHeight);
}
QRectF TimeDial::amBox() const {
    return QRectF(width() - M::periodWidth - M::periodRight, M::dialTop, M::periodWidth, M::periodHeight);
}
QRectF TimeDial::pmBox() const { return amBox().translated(0, M::periodHeight + M::periodGap); }
QRectF TimeDial::dialRect() const {
    return QRectF((width() - M::faceSide) / 2.0, M::dialTop + M::faceTop, M::faceSide, M::faceSide);
}

void TimeDial::selectAt(const QPointF& pos) {
    const QRectF dial = dialRect();
    const QPointF c = dial.center();
    const double dx = pos.x() - c.x(), dy = pos.y() - c.y();
    const double dist = std::hypot(dx, dy);
    // With y growing downwards, atan2(dx, -dy) starts at the top and runs clockwise. A point
    // straight right gives 90, one straight left gives -90, which the next line turns into 270.
    double angle = std::atan2(dx, -dy) * 180.0 / M_PI;  // 0 at 12 o'clock, clockwise
    if (angle < 0) angle += 360;
    if (stage_ == Stage::hour) {
        // Rounds to the nearest of twelve steps of 30 degrees. 350 degrees rounds to 12, and the
        // remainder makes it 0, the top position.
        int h = int(std::lround(angle / 30.0)) % 12;
        if (use24h_) {
            // The distance from the centre chooses the ring: at 90 degrees the outer ring gives 3
            // and the inner one 15.
            const bool inner = dist < dial.width() / 2 * M::innerRingShare;
            // Outer ring 1..12 (12 at the top), inner ring 13..23 and 00.
            if (inner)
                h = h == 0 ? 0 : h + 12;
            else
                h = h == 0 ? 12 : h;
        } else {
            // The face has no ring for the half of the day, so the present one is kept: 90 degrees
            // at 20:10 gives 15:10.
            const bool pm = time_.hour() >= 12;
            h = h % 12 + (pm ? 12 : 0);
        }
        setTime(QTime(h, time_.minute()));
    } else {
        // One minute is 6 degrees. 357 degrees is 59.5, rounds to 60 and wraps to 0; the hour does
        // not move along.
        const int m = int(std::lround(angle / 6.0)) % 60;
        setTime(QTime(time_.hour(), m));
    }
}

void TimeDial::mousePressEvent(QMouseEvent* e) {
    const QPointF p = e->position();
    if (hourBox().contains(p)) return setStage(Stage::hour);
    if (minuteBox().contains(p)) return setStage(Stage::minute);
    if (!use24h_ && amBox().contains(p)) return setPm(false);
    if (!use24h_ && pmBox().contains(p)) return setPm(true);
    // The hit area is the square around the face plus a margin, so a press just beside the circle
    // counts as well. Only a press here starts a drag.
    if (dialRect().adjusted(-M::faceHitSlop, -M::faceHitSlop, M::faceHitSlop, M::faceHitSlop).contains(p)) {
        dragging_ = true;
        selectAt(p);
    }
}

void TimeDial::mouseMoveEvent(QMouseEvent* e) {
    // Once on the dial, the hand (and the header with it) follows the pointer's direction even
    // when the pointer wanders off the face.
    if (dragging_ && (e->buttons() & Qt::LeftButton)) selectAt(e->position());
}

// Letting go of the dial after setting the hour moves on to the minutes. Presses on the digit or
// AM/PM boxes never set dragging_, so they do not cause this step.
void TimeDial::mouseReleaseEvent(QMouseEvent*) {
    if (!dragging_) return;
    dragging_ = false;
    if (stage_ == Stage::hour) setStage(Stage::minute);
}

QString TimeDial::hourText() const {
    // A 12-hour clock has no 0: hours 0 and 12 both show "12", and 13 shows "01".
    const int shown = use24h_ ? time_.hour() : (time_.hour() % 12 == 0 ? 12 : time_.hour() % 12);
    return QStringLiteral("%1").arg(shown, 2, 10, QLatin1Char('0'));
}

QString TimeDial::minuteText() const { return QStringLiteral("%1").arg(time_.minute(), 2, 10, QLatin1Char('0')); }

void TimeDial::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const bool dark = ThemeService::instance().isDark();
    const QColor blue = Palette::primary.forMode(dark);
    const QColor text = Palette::textPrimary.forMode(dark);
    // Values not chosen stand back in the muted text colour.
    const QColor unselected = Palette::textSecondary.forMode(dark);
    const QColor boxOff = Palette::raised.forMode(dark);

    // Digits.
    QFont big = AppTextStyles::displayMedium().font();
    p.setFont(big);
    // Draws one digit box. The accent colour marks the part the dial is setting now, so exactly
    // one of the two boxes is lit.
    auto box = [&](const QRectF& r, const QString& s, bool on) {
        p.setPen(Qt::NoPen);
        p.setBrush(on ? withAlpha(blue, M::selectedFill) : boxOff);
        p.drawRoundedRect(r, M::digitBoxRadius, M::digitBoxRadius);
        p.setPen(on ? blue : unselected);
        p.drawText(r, Qt::AlignCenter, s);
    };
    box(hourBox(), hourText(), stage_ == Stage::hour);
    p.setPen(text);
    p.drawText(QRectF(hourBox().right(), M::dialTop, minuteBox().left() - hourBox().right(), M::digitBoxHeight),
               Qt::AlignCenter, ":");
    box(minuteBox(), minuteText(), stage_ == Stage::minute);

    if (!use24h_) {
        const bool pm = time_.hour() >= 12;
        p.setFont(AppTextStyles::labelLarge().font());
        for (const auto& [r, label, on] :
             {std::tuple{amBox(), QStringLiteral("AM"), !pm}, std::tuple{pmBox(), QStringLiteral("PM"), pm}}) {
            p.setPen(Qt::NoPen);
            p.setBrush(on ? withAlpha(blue, M::selectedFill) : transparentRole()());
            p.drawRoundedRect(r, M::periodRadius, M::periodRadius);
            p.setPen(on ? blue : AppColors::textSecondary());
            p.drawText(r, Qt::AlignCenter, label);
        }
        p.setPen(QPen(AppColors::border(), Layout::hairline));
        p.setBrush(Qt::NoBrush);
        // One outline goes around both halves and the gap between them, drawn last so the fills do
        // not cover it.
        p.drawRoundedRect(amBox().united(pmBox()), M::periodRadius, M::periodRadius);
    }

    // Dial.
    const QRectF dial = dialRect();
    const QPointF c = dial.center();
    p.setPen(Qt::NoPen);
    p.setBrush(boxOff);
    p.drawEllipse(dial);
    const double outerR = dial.width() / 2 - M::numberInset;
    // selectAt() applies the same share to the full radius to tell the rings apart, so a change of
    // it moves the numbers and the tap border together.
    const double innerR = outerR * M::innerRingShare;
    // The reverse of the angle in selectAt(): 0 degrees lies above the centre, 90 to its right.
    auto posAt = [&](double deg, double r) {
        const double a = deg * M_PI / 180.0;
        return QPointF(c.x() + r * std::sin(a), c.y() - r * std::cos(a));
    };
    double selAngle;
    double selR = outerR;
    if (stage_ == Stage::hour) {
        selAngle = (time_.hour() % 12) * 30.0;
        // In 24-hour form 0 and 13 to 23 sit on the inner ring; 15 gives 90 degrees there, 3 the
        // same angle outside.
        if (use24h_ && (time_.hour() == 0 || time_.hour() > 12)) selR = innerR;
    } else {
        selAngle = time_.minute() * 6.0;
    }
    // Hand, hub and knob come before the numbers, so the chosen number stays readable on top of
    // the knob.
    p.setPen(QPen(blue, M::handWidth));
    p.drawLine(c, posAt(selAngle, selR));
    p.setPen(Qt::NoPen);
    p.setBrush(blue);
    p.drawEllipse(c, M::hubRadius, M::hubRadius);
    p.drawEllipse(posAt(selAngle, selR), M::knobRadius, M::knobRadius);
    p.setFont(AppTextStyles::bodyMedium().font());
    for (int i = 0; i < 12; ++i) {
        const double deg = i * 30.0;
        QString label;
        int value;
        if (stage_ == Stage::hour) {
            value = i == 0 ? 12 : i;
            label = QString::number(value);
        } else {
            value = i * 5;
            label = QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
        }
        const QPointF at = posAt(deg, outerR);
        // Adding 360 keeps the remainder from being negative. Minute 10 is at 60 degrees and
        // matches the label "10"; minute 7 is at 42 and matches none, so no label is highlighted.
        const bool selected = std::abs(std::fmod(selAngle - deg + 360, 360)) < 0.5 && selR == outerR;
        p.setPen(selected ? Palette::onAccent() : unselected);
        const double half = M::outerNumberBox / 2.0;
        p.drawText(QRectF(at - QPointF(half, half), QSizeF(M::outerNumberBox, M::outerNumberBox)), Qt::AlignCenter,
                   label);
        if (stage_ == Stage::hour && use24h_) {
            // The inner ring runs from 00 at the top through 13 to 23; index 3 gives 15.
            const int innerValue = i == 0 ? 0 : i + 12;
            const QPointF ai = posAt(deg, innerR);
            const bool sel = std::abs(std::fmod(selAngle - deg + 360, 360)) < 0.5 && selR == innerR;
            p.setPen(sel ? Palette::onAccent() : unselected);
            p.setFont(AppTextStyles::bodySmall().font());
            const double innerHalf = M::innerNumberBox / 2.0;
            p.drawText(QRectF(ai - QPointF(innerHalf, innerHalf), QSizeF(M::innerNumberBox, M::innerNumberBox)),
                       Qt::AlignCenter, QStringLiteral("%1").arg(innerValue, 2, 10, QLatin1Char('0')));
            // The font was set once before the loop, so it must be put back for the next outer
            // number.
            p.setFont(AppTextStyles::bodyMedium().font());
        }
    }
}

}  // namespace qw
