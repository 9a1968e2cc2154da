/*
 * Shows calendar entries by month, week or day, with a row of filter chips by kind and the entries
 * of one selected day. New entries arrive from a feed in setEntries; that, a filter tap, a view
 * change or a date change ends in refresh, which rebuilds the day index byDay_, then the header,
 * then the page on show, because the pages read the index. Two dates are kept apart: selected_ is
 * the day whose entries are listed, focusedMonth_ is the first day of the month named in the
 * title, and paging the grid moves just the second. The month page is built once and kept, while
 * week and day pages are built anew on each refresh. The small widgets at the top paint themselves
 * from values they are given and report taps through callbacks, so the screen holds the real
 * state.
 */
#include "features/calendar/calendar_screen.h"

#include "core/async.h"
#include "core/translations.h"
#include "features/calendar/calendar_month_grid.h"
#include "features/calendar/calendar_pieces.h"
#include "features/calendar/calendar_repo.h"
#include "features/calendar/calendar_texts.h"
#include "features/onboarding/tour_service.h"
#include "settings/app_modules.h"
#include "ui/app_button.h"
#include "ui/app_colors.h"
#include "ui/app_icons.h"
#include "ui/app_text_styles.h"
#include "ui/box_layouts.h"
#include "ui/date_helpers.h"
#include "ui/date_picker.h"
#include "ui/display/app_text.h"
#include "ui/display/display_kit.h"
#include "ui/lists/app_scroll_area.h"
#include "ui/marquee_text.h"
#include "ui/motion.h"
#include "ui/screen_lifecycle.h"
#include "ui/style/metrics.h"
#include "ui/style/palette.h"
#include "ui/style/todo_style.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace qw {

namespace CM = CalendarMetrics;

namespace {

QString tx(const char* key) { return translate(QString::fromLatin1(key)); }

// Puts one colour into both colour slots of the role, for colours worked out on the spot, such as
// a palette colour with its alpha changed. The result is a snapshot: it stays as it is until the
// widget using it is built again.
ColorRole fixedRole(const char* name, const QColor& c) { return ColorRole{name, c, c}; }

// The order here is the order of the filter chips. The list also seeds visible_, and reindex drops
// kinds that visible_ lacks, so a kind left out here would have no chip and its entries would not
// show.
const QList<CalendarEventType>& allKinds() {
    static const QList<CalendarEventType> kinds = {CalendarEventType::job,
                                                   CalendarEventType::todo,
                                                   CalendarEventType::invoiceDue,
                                                   CalendarEventType::expense,
                                                   CalendarEventType::inboundExpected,
                                                   CalendarEventType::recurringExpenseFuture};
    return kinds;
}

// A widget that runs its action on a click or Enter/Space.
class Clickable : public QWidget {
public:
    explicit Clickable(std::function<void()> onTap, QWidget* parent = nullptr)
        : QWidget(parent), onTap_(std::move(onTap)) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }
    // An empty callback is allowed and makes the click do nothing.
    void click() {
        if (onTap_) onTap_();
    }

protected:
    void mouseReleaseEvent(QMouseEvent* e) override {
        // The tap counts on release and within the bounds, so a user can press, drag off the
        // widget and let go to cancel.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) click();
    }
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space)
            click();
        else
            QWidget::keyPressEvent(e);
    }
    std::function<void()> onTap_;
};

// The switch's segments in their order.
constexpr CalendarView kViewOrder[3] = {CalendarView::month, CalendarView::week, CalendarView::day};
// Position of a view in the switch, 0 to 2: week gives 1. A value not in kViewOrder falls back to
// the first segment.
int segmentOf(CalendarView v) {
    for (int i = 0; i < 3; ++i)
        if (kViewOrder[i] == v) return i;
    return 0;
}

// The three joined segments of the view switch.
class CalendarViewSwitch : public QWidget {
public:
    // The switch does not change its own current view on a click. It calls onPick_, the screen
    // changes its view, and refreshHeader hands the result back through setCurrent, which starts
    // the slide.
    CalendarViewSwitch(CalendarView current, std::function<void(CalendarView)> onPick, QWidget* parent = nullptr)
        : QWidget(parent), current_(current), onPick_(std::move(onPick)), anim_(new QVariantAnimation(this)) {
        setObjectName(QStringLiteral("calendarViewSwitch"));
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(ControlHeight::small);
        // The highlight starts in place, so the first paint shows no slide.
        pos_ = segmentOf(current);
        anim_->setDuration(CM::switchMs);
        connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            pos_ = v.toDouble();
            update();
        });
    }
    // Calls with the current view return early, which matters because each refresh of the screen
    // calls this. Without it, a refresh in the middle of a slide would restart the animation.
    void setCurrent(CalendarView v) {
        if (v == current_) return;
        current_ = v;
        anim_->stop();
        // Starts from where the highlight is drawn now, not from the old segment, so a second pick
        // in mid-slide carries on without a jump. From month to day the value runs from 0 to 2 and
        // the highlight passes over week.
        anim_->setStartValue(pos_);
        anim_->setEndValue(double(segmentOf(v)));
        anim_->start();
    }
    // Gives the three segments equal room, sized for the widest label. It measures at weight 600,
    // the one used for the selected label, so the width fits whichever segment is selected.
    QSize sizeHint() const override {
        const QFontMetrics fm(AppTextStyles::labelMedium().withWeight(600).font());
        int w = 0;
        for (const char* k : labels()) w = std::max(w, fm.horizontalAdvance(tx(k)));
        return QSize(3 * (w + 2 * Spacing::md), ControlHeight::small);
    }

protected:
    // Must stay in the same order as kViewOrder: painting takes the label by index and a click
    // takes the view by the same index.
    static std::array<const char*, 3> labels() {
        return {"calendar.month_view", "calendar.week_view", "calendar.day_view"};
    }
    // Takes a fractional index so that the moving highlight and the fixed labels share one
    // formula. With a width of 300, index 0 starts at x 0 and index 0.5 at 50; right to left,
    // index 0 starts at 200, so the order is mirrored. The inset of 2 on each side is then
    // applied.
    QRectF segment(double i) const {
        const double w = width() / 3.0;
        const double x = layoutDirection() == Qt::RightToLeft ? width() - (i + 1) * w : i * w;
        return QRectF(x, 0, w, height()).adjusted(2, 2, -2, -2);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Palette::border(), Layout::hairline));
        p.setBrush(Palette::raised());
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Radius::control, Radius::control);
        p.setPen(Qt::NoPen);
        p.setBrush(Palette::primary());
        // The highlight is drawn before the labels, so the text stays on top while it slides
        // beneath them.
        p.drawRoundedRect(segment(pos_), Radius::sm, Radius::sm);
        for (int i = 0; i < 3; ++i) {
            // Text weight and colour follow current_ at once, while the highlight follows pos_ and
            // arrives later.
            const bool on = i == segmentOf(current_);
            const TextStyle style = AppTextStyles::labelMedium().withWeight(on ? 600 : 500);
            p.setFont(style.font());
            p.setPen(on ? Palette::onAccent() : Palette::textSecondary());
            p.drawText(segment(i), Qt::AlignCenter, tx(labels()[i]));
        }
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        // Hit testing uses the same inset rectangles as painting, so a click in the narrow gap
        // between two segments picks nothing.
        for (int i = 0; i < 3; ++i)
            if (segment(i).contains(e->position()) && onPick_) onPick_(kViewOrder[i]);
    }

private:
    CalendarView current_;
    std::function<void(CalendarView)> onPick_;
    QVariantAnimation* anim_;
    double pos_ = 0;
};

// One kind's filter chip: on in the kind's colour, off in neutral, fading between the two.
class CalendarFilterChip : public Clickable {
public:
    // shown_ starts at its end value, so a chip built by rebuildFilters appears in its final look
    // without a fade.
    CalendarFilterChip(const CalendarKindLook& look, bool on, std::function<void()> onTap, QWidget* parent = nullptr)
        : Clickable(std::move(onTap), parent),
          look_(look),
          on_(on),
          shown_(on ? 1 : 0),
          fade_(new QVariantAnimation(this)) {
        setObjectName(QStringLiteral("calendarFilter_") + memberName(look.type));
        setAccessibleName(tx(look.filterKey));
        setFixedHeight(ControlHeight::small);
        fade_->setDuration(CM::chipFadeMs);
        connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            shown_ = v.toDouble();
            update();
        });
    }
    CalendarEventType type() const { return look_.type; }
    bool on() const { return on_; }
    // Changes the logical state at once and lets the drawn state follow. The fade begins at the
    // present shown_, so tapping twice quickly turns it round from the middle.
    void setOn(bool on) {
        if (on == on_) return;
        on_ = on;
        fade_->stop();
        // With reduced motion, or while the chip is not visible, the drawn state jumps to its end.
        // The running fade was stopped above, so it cannot overwrite this value afterwards.
        if (Motion::reduced() || !isVisible()) {
            shown_ = on ? 1 : 0;
            update();
            return;
        }
        fade_->setStartValue(shown_);
        fade_->setEndValue(on ? 1.0 : 0.0);
        fade_->start();
    }
    // Measured at weight 600 even when the chip is off, so switching it on makes the label bolder
    // without moving its neighbours.
    QSize sizeHint() const override {
        const QFontMetrics fm(AppTextStyles::labelMedium().withWeight(600).font());
        return QSize(Spacing::md * 2 + IconSize::sm + Spacing::xsPlus + fm.horizontalAdvance(tx(look_.filterKey)),
                     ControlHeight::small);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor kind = (*look_.color)();
        const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
        const double r = box.height() / 2;
        // One fraction drives fill, border colour, border width, icon and text together. If the
        // hairline were 1 and the full border 2, a chip halfway through its fade would have a
        // border of 1.5.
        const double t = shown_;
        p.setBrush(lerpColor(Palette::surface(), withAlpha(kind, CM::chipOnFill), t));
        p.setPen(QPen(lerpColor(Palette::border(), withAlpha(kind, CM::chipOnBorder), t),
                      Layout::hairline + (CM::chipOnBorderWidth - Layout::hairline) * t));
        p.drawRoundedRect(box, r, r);
        const QColor content = lerpColor(Palette::textSecondary(), kind, t);
        double x = box.left() + Spacing::md;
        AppIcons::paint(p, QRectF(x, box.center().y() - IconSize::sm / 2.0, IconSize::sm, IconSize::sm),
                        QString::fromLatin1(look_.icon), content);
        x += IconSize::sm + Spacing::xsPlus;
        // The weight cannot be blended like the colours, so it switches with on_ at the start of
        // the fade.
        p.setFont(AppTextStyles::labelMedium().withWeight(on_ ? 600 : 400).font());
        p.setPen(content);
        p.drawText(QRectF(x, box.top(), box.right() - x, box.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   tx(look_.filterKey));
    }

private:
    CalendarKindLook look_;
    bool on_;
    double shown_;  // 0 off .. 1 on, as drawn now
    QVariantAnimation* fade_;
};

// A painted row of kind dots in first-appearance order.
void paintDots(QPainter& p, const QList<CalendarEventType>& kinds, QPointF centre, double dot, double gap,
               double maxWidth) {
    if (kinds.isEmpty()) return;
    // Full width of the row, with one gap fewer than dots. Six dots of 6 with gaps of 3 need 36 +
    // 15 = 51; in a width of 34 the scale is 2/3, giving dots of 4, gaps of 2 and a total of
    // exactly 34.
    double total = kinds.size() * dot + (kinds.size() - 1) * gap;
    // Scaled down to fit a narrow cell.
    const double scale = total > maxWidth && total > 0 ? maxWidth / total : 1.0;
    dot *= scale;
    gap *= scale;
    total *= scale;
    // Uses the scaled total, so the row stays centred on the given point whether or not it was
    // shrunk.
    double x = centre.x() - total / 2;
    p.setPen(Qt::NoPen);
    for (CalendarEventType k : kinds) {
        p.setBrush((*calendarKindLook(k).color)());
        p.drawEllipse(QRectF(x, centre.y() - dot / 2, dot, dot));
        x += dot + gap;
    }
}

// One day of the month grid. Its number, flags and dots are fixed at construction and there are no
// setters, so a new selection, filter or entry list shows up only when the cell is replaced, which
// is why rebuildBody calls rebuildCells.
class CalendarDayCell : public Clickable {
public:
    CalendarDayCell(QString number, bool today, bool inMonth, bool selected, QList<CalendarEventType> dots,
                    std::function<void()> onTap, QWidget* parent = nullptr)
        : Clickable(std::move(onTap), parent),
          number_(std::move(number)),
          today_(today),
          inMonth_(inMonth),
          selected_(selected),
          dots_(std::move(dots)) {
        setObjectName(QStringLiteral("calendarDayCell"));
        // Keeps room for the circle and the dot row beneath it. The Expanding policy lets the cell
        // grow past this, and painting centres its content in the extra space.
        setMinimumSize(CM::dayCircle + Spacing::xs, CM::dayCircle + CM::monthDot + Spacing::sm);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
        const QColor primary = Palette::primary();
        // Selected and today are independent marks and can appear together: the frame is drawn
        // first and the filled circle over it.
        if (selected_) {
            p.setBrush(withAlpha(primary, CM::selectedFill));
            p.setPen(QPen(withAlpha(primary, CM::selectedBorder), CM::selectedBorderWidth));
            p.drawRoundedRect(box, CM::cellRadius, CM::cellRadius);
        }
        // Centres the circle, the gap and the dots vertically as one block. In a cell too short
        // for them the offset would be negative, so it is held at 0 and the block starts at the
        // top edge of the box.
        const double top = box.top() + std::max(0.0, (box.height() - CM::dayCircle - CM::monthDot - Spacing::xs) / 2);
        const QRectF circle(box.center().x() - CM::dayCircle / 2.0, top, CM::dayCircle, CM::dayCircle);
        if (today_) {
            p.setPen(Qt::NoPen);
            p.setBrush(primary);
            p.drawEllipse(circle);
        }
        QColor text = today_ ? Palette::onAccent() : Palette::textPrimary();
        // Today keeps its accent text even in a cell outside the shown month, because the filled
        // circle is drawn there too and faded text would be hard to read on it.
        if (!today_ && !inMonth_) text = withAlpha(Palette::textSecondary(), CM::outsideAlpha);
        p.setPen(text);
        p.setFont(AppTextStyles::bodyMedium().withWeight(today_ || selected_ ? 700 : 400).font());
        p.drawText(circle, Qt::AlignCenter, number_);
        paintDots(p, dots_, QPointF(box.center().x(), circle.bottom() + Spacing::xs + CM::monthDot / 2.0), CM::monthDot,
                  CM::dotGap, box.width() - Spacing::xs);
    }

private:
    QString number_;
    bool today_, inMonth_, selected_;
    QList<CalendarEventType> dots_;
};

// One day of the week strip. Like a month cell it cannot be updated in place; buildWeekView
// creates seven new ones each time.
class CalendarWeekColumn : public Clickable {
public:
    CalendarWeekColumn(QString weekday, QString number, bool today, bool selected, QList<CalendarEventType> dots,
                       std::function<void()> onTap, QWidget* parent = nullptr)
        : Clickable(std::move(onTap), parent),
          weekday_(std::move(weekday)),
          number_(std::move(number)),
          today_(today),
          selected_(selected),
          dots_(std::move(dots)) {
        setObjectName(QStringLiteral("calendarWeekColumn"));
        // Fixed height covering the rows paintEvent lays out: a top gap, the weekday line, the
        // circle, then a small gap and the dots. Changing one of those sizes in paintEvent means
        // changing this sum as well.
        setFixedHeight(Spacing::sm * 2 + CM::weekCircle + CM::weekDot + Spacing::xl + Spacing::sm);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    bool selected() const { return selected_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor primary = Palette::primary();
        const QRectF box = QRectF(rect());
        if (selected_) p.fillRect(box, withAlpha(primary, CM::weekSelectedFill));
        // The bottom line is filled upwards from the lower edge, so the thicker selected line
        // grows into the column and its base stays level with the hairlines of the other days.
        p.fillRect(QRectF(box.left(), box.bottom() - (selected_ ? CM::weekSelectedLine : Layout::hairline), box.width(),
                          selected_ ? CM::weekSelectedLine : Layout::hairline),
                   selected_ ? primary : Palette::border());
        const TextStyle weekday = AppTextStyles::caption().withWeight(selected_ ? 600 : 400);
        p.setFont(weekday.font());
        p.setPen(selected_ ? primary : Palette::textSecondary());
        const QRectF dayRow(box.left(), box.top() + Spacing::sm, box.width(), Spacing::xl);
        p.drawText(dayRow, Qt::AlignCenter, weekday_);
        const QRectF circle(box.center().x() - CM::weekCircle / 2.0, dayRow.bottom(), CM::weekCircle, CM::weekCircle);
        if (today_) {
            p.setPen(Qt::NoPen);
            p.setBrush(primary);
            p.drawEllipse(circle);
        }
        // Today is tested before selected: the circle is already filled with the primary colour,
        // and the selected text colour, also primary, would vanish on it.
        p.setPen(today_ ? Palette::onAccent() : selected_ ? primary : Palette::textPrimary());
        p.setFont(AppTextStyles::bodyMedium().withWeight(today_ || selected_ ? 700 : 400).font());
        p.drawText(circle, Qt::AlignCenter, number_);
        // A day without entries keeps the dots' height free.
        paintDots(p, dots_, QPointF(box.center().x(), circle.bottom() + Spacing::xs + CM::weekDot / 2.0), CM::weekDot,
                  CM::dotGap, box.width());
    }

private:
    QString weekday_, number_;
    bool today_, selected_;
    QList<CalendarEventType> dots_;
};

// The small date chip above a day's list.
QWidget* dateChip(const QString& text, QWidget* parent) {
    const QColor primary = Palette::primary();
    auto* box = new CardFrame(fixedRole("calendarDateChipFill", withAlpha(primary, CM::dateChipFill)),
                              fixedRole("calendarDateChipBorder", Qt::transparent), Radius::sm, parent);
    auto* h = new QHBoxLayout(box);
    h->setContentsMargins(Spacing::smPlus, Spacing::xs, Spacing::smPlus, Spacing::xs);
    h->addWidget(new AppText(text, AppTextStyles::labelMedium().withWeight(600).withColor(primary), 1, box));
    // Maximum stops the chip from growing beyond its text, so the spare width of the row goes to
    // the count line beside it.
    box->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return box;
}

IconButtonBox* arrow(const char* icon, std::function<void()> onTap, QWidget* parent) {
    return new IconButtonBox(QString::fromLatin1(icon), IconSize::lg, Palette::textSecondary, Palette::raised,
                             Radius::control, Spacing::sm, std::move(onTap), parent);
}

}  // namespace

// Weeks start on Monday. dayOfWeek runs from 1 for Monday to 7 for Sunday, so a Thursday (4) goes
// back 3 days, a Sunday goes back 6 and a Monday stays put.
QDate calendarWeekStart(const QDate& date) { return date.addDays(-(date.dayOfWeek() - 1)); }

// The second string of each step equals the object name of a widget in this screen, three of them
// set in the CalendarScreen constructor and one in CalendarViewSwitch. Rename one and the other
// must follow.
QList<TourStep> calendarTourSteps() {
    return buildTourSteps(
        QStringLiteral("calendar"),
        {
            {QStringLiteral("header"), QStringLiteral("calendarHeader")},
            {QStringLiteral("view_toggle"), QStringLiteral("calendarViewSwitch")},
            {QStringLiteral("filter"), QStringLiteral("calendarFilterBar")},
            {QStringLiteral("body"), QStringLiteral("calendarBody"), TourShape::RoundedRect, TourSide::Custom},
        });
}

// Builds the header, filter bar and page stack, connects the signals, then fills them. The
// lifecycle must exist before the first refresh, which asks it whether the screen is closed, and
// the header widgets must exist because refreshHeader uses them without a check.
CalendarScreen::CalendarScreen(Deps deps, QWidget* parent)
    : AppScaffold(tx("calendar.title"), new QWidget, parent), deps_(std::move(deps)), visible_(allKinds()) {
    setObjectName(QStringLiteral("calendarScreen"));
    // focusedMonth_ is kept as the first day of a month here and in selectDate. rebuildBody
    // compares it directly with the grid's shown month, so another day of the month would look
    // like a different month.
    selected_ = today();
    focusedMonth_ = QDate(selected_.year(), selected_.month(), 1);
    // The grid's languages, once per creation (registering again changes nothing).
    registerCalendarViewLanguages();
    lifecycle_ = ScreenLifecycle::attach(this);
    setOnBack([this] {
        if (deps_.go) deps_.go(QStringLiteral("/dashboard"));
    });

    auto* column = bareColumn(body());
    auto* header = new QWidget(body());
    header->setObjectName(QStringLiteral("calendarHeader"));
    auto* hr = new QHBoxLayout(header);
    hr->setContentsMargins(CM::gridSide, Spacing::md, CM::gridSide, Spacing::sm);
    hr->setSpacing(Spacing::sm);
    // The month grid's paging beside the title, for a pointer without a wheel: like the wheel,
    // it moves the named month only.
    monthBack_ = arrow(
        "chevron_left", [this] { pageMonth(-1); }, header);
    monthBack_->setObjectName(QStringLiteral("calendarMonthBack"));
    hr->addWidget(monthBack_);
    monthTitle_ = new MarqueeText(QString(), AppTextStyles::titleLarge(), header);
    monthTitle_->setObjectName(QStringLiteral("calendarMonthTitle"));
    hr->addWidget(monthTitle_, 1);
    monthForward_ = arrow(
        "chevron_right", [this] { pageMonth(1); }, header);
    monthForward_->setObjectName(QStringLiteral("calendarMonthForward"));
    hr->addWidget(monthForward_);
    auto* pick = new AppButton(
        tx("calendar.pick_date"), [this] { detach(jumpCalendarToMonth(), this, QStringLiteral("CalendarScreen")); },
        ButtonVariant::outline, ButtonSize::small, header);
    pick->setIcon(QStringLiteral("edit_calendar"));
    pick->setObjectName(QStringLiteral("calendarPickDate"));
    hr->addWidget(pick);
    switch_ = new CalendarViewSwitch(
        view_, [this](CalendarView v) { setView(v); }, header);
    hr->addWidget(switch_);
    column->addWidget(header);

    auto* chipsHost = new QWidget;
    filterRow_ = new QHBoxLayout(chipsHost);
    filterRow_->setContentsMargins(CM::gridSide, 0, CM::gridSide, 0);
    filterRow_->setSpacing(CM::filterGap);
    auto* filterScroll = new AppScrollArea(chipsHost, Qt::Horizontal);
    filterScroll->setFixedHeight(CM::filterBarHeight);
    filterBar_ = filterScroll;
    filterBar_->setObjectName(QStringLiteral("calendarFilterBar"));
    column->addWidget(filterBar_);

    body_ = new QStackedWidget(body());
    body_->setObjectName(QStringLiteral("calendarBody"));
    column->addWidget(body_, 1);

    // The inbound chip and entries follow the module switch at once.
    connect(&AppModules::instance(), &AppModules::revisionChanged, this, [this] {
        // A signal can still arrive after the screen has closed but before it is destroyed, so it
        // is ignored here.
        if (lifecycle_->isClosed()) return;
        // The chip row is rebuilt as well as the entries, since the inbound chip itself comes or
        // goes. visible_ is not changed, so the chip returns in the state it had.
        rebuildFilters();
        refresh();
    });
    connect(&FormatSettingsNotifier::instance(), &FormatSettingsNotifier::changed, this, [this] {
        if (!lifecycle_->isClosed()) refresh();
    });
    connect(&Translations::instance(), &Translations::languageChanged, this, [this] { followLanguage(); });
    lifecycle_->onRelease([this] { feed_.cancel(); });
    lifecycle_->open();
    rebuildFilters();
    // Comes before the plain refresh because it fills languageSeen_, which buildMonthView reads
    // when it creates the grid.
    followLanguage();
    refresh();
    // After the first frame: the feed, then the tour offer.
    lifecycle_->afterFirstFrame([this] {
        startFeed();
        startTour();
    });
}

// A destructor's body runs before the members are destroyed, so feed_, which the onRelease
// callback uses, still exists at this point.
CalendarScreen::~CalendarScreen() { lifecycle_->release(); }

// Converted to local time before the date is taken, so the day changes at local midnight. The
// clock in deps_ takes precedence when one is set.
QDate CalendarScreen::today() const { return (deps_.now ? deps_.now() : Clock::now()).toLocal().date(); }

// Asked anew on each call and not stored, so offeredKinds and reindex follow the module's present
// state.
bool CalendarScreen::inboundOn() const {
    return deps_.inboundEnabled ? deps_.inboundEnabled() : AppModules::instance().isEnabled(QStringLiteral("inbound"));
}

// Does the work just when the locale tag really changed. An empty tag never counts as already
// seen, so in that case the refresh still runs. Without a grid yet, the stored tag is used later
// by buildMonthView.
void CalendarScreen::followLanguage() {
    const QString tag = calendarLocaleTag();
    if (tag == languageSeen_ && !languageSeen_.isEmpty()) return;
    languageSeen_ = tag;
    if (grid_) grid_->selectLanguage(calendarGridLanguage(tag));
    refresh();
}

void CalendarScreen::startFeed() {
    feed_ = deps_.feed ? deps_.feed() : CalendarRepo().watchAllEvents();
    if (!feed_.isValid()) return;
    // The listener holds a guarded pointer and not a bare this: it turns null when the screen is
    // destroyed, so a late delivery returns before touching a member. The pointer is tested first,
    // as lifecycle_ belongs to the screen.
    QPointer<CalendarScreen> self(this);
    feed_.listen([self](const std::vector<CalendarEntry>& list) {
        if (!self || self->lifecycle_->isClosed()) return;
        self->setEntries(list);
    });
}

void CalendarScreen::startTour() {
    if (lifecycle_->isClosed() || tourStarted_) return;
    // Set before the tour is checked, so the question is asked once per screen even when the
    // answer is no.
    tourStarted_ = true;
    const QString id = QStringLiteral("calendar");
    const bool active = deps_.isTourActive ? deps_.isTourActive(id) : isTourActive(id);
    if (!active) return;
    runListTour(this, id, calendarTourSteps(), deps_.runTour, {}, {});
}

// Replaces the whole list. byDay_ holds positions in entries_, so after the move the old index no
// longer fits and refresh must rebuild it before anything looks up a day.
void CalendarScreen::setEntries(std::vector<CalendarEntry> entries) {
    entries_ = std::move(entries);
    refresh();
}

// Filters allKinds without changing its order. With the inbound module off, the inbound chip drops
// out and the others close up.
QList<CalendarEventType> CalendarScreen::offeredKinds() const {
    QList<CalendarEventType> kinds;
    for (CalendarEventType k : allKinds())
        if (k != CalendarEventType::inboundExpected || inboundOn()) kinds << k;
    return kinds;
}

// A kind switched back on is appended at the end of visible_. That is harmless, as visible_ is
// just searched, while chip order comes from offeredKinds.
void CalendarScreen::toggleKind(CalendarEventType type) {
    if (visible_.contains(type))
        visible_.removeAll(type);
    else
        visible_ << type;
    // The chips stay, so the tapped one fades to its new look.
    for (QWidget* w : chips_) {
        // The cast relies on rebuildFilters putting nothing but CalendarFilterChip objects into
        // chips_.
        auto* chip = static_cast<CalendarFilterChip*>(w);
        chip->setOn(visible_.contains(chip->type()));
    }
    refresh();
}

void CalendarScreen::rebuildFilters() {
    // Taking an item out of a layout does not delete its widget, so the chips are deleted here and
    // the layout items separately below. That second loop also removes the old trailing stretch;
    // otherwise one more would pile up with each rebuild.
    for (QWidget* c : chips_) c->deleteLater();
    chips_.clear();
    while (QLayoutItem* item = filterRow_->takeAt(0)) delete item;
    for (CalendarEventType k : offeredKinds()) {
        auto* chip = new CalendarFilterChip(calendarKindLook(k), visible_.contains(k), [this, k] { toggleKind(k); });
        filterRow_->addWidget(chip);
        chips_ << chip;
    }
    // The stretch takes the spare width, so the chips stay together at the start of the row.
    filterRow_->addStretch(1);
}

// Applies the module switch and the filters once, so readers of byDay_ need not repeat them. Each
// day holds positions in entries_, in feed order, and a day with nothing visible has no key at
// all.
void CalendarScreen::reindex() {
    byDay_.clear();
    const bool inbound = inboundOn();
    for (int i = 0; i < int(entries_.size()); ++i) {
        const CalendarEntry& e = entries_[i];
        if (e.type == CalendarEventType::inboundExpected && !inbound) continue;
        if (!visible_.contains(e.type)) continue;
        // Grouped by local date: an entry at 23:30 UTC belongs to the next day for a user two
        // hours ahead, where it is 01:30.
        byDay_[e.date.toLocal().date()].push_back(i);
    }
}

// Returns copies in feed order, so a list built from them does not depend on entries_, which the
// next feed delivery replaces. A day without a key gives an empty list.
std::vector<CalendarEntry> CalendarScreen::entriesOfDay(const QDate& day) const {
    std::vector<CalendarEntry> out;
    const auto it = byDay_.constFind(day);
    if (it == byDay_.constEnd()) return out;
    for (int i : *it) out.push_back(entries_[i]);
    return out;
}

QList<CalendarEventType> CalendarScreen::monthDots(const QDate& day) const {
    const auto it = byDay_.constFind(day);
    QList<CalendarEventType> kinds;
    if (it == byDay_.constEnd()) return kinds;
    for (int i : *it)
        if (!kinds.contains(entries_[i].type)) kinds << entries_[i].type;
    return kinds;
}

// Keeps the first five kinds in order of appearance; a day with six loses the last one, and
// shorter lists come back whole.
QList<CalendarEventType> CalendarScreen::weekDots(const QDate& day) const { return monthDots(day).mid(0, 5); }

void CalendarScreen::refresh() {
    if (lifecycle_->isClosed()) return;
    reindex();
    refreshHeader();
    rebuildBody();
}

// Also called alone when the grid is paged, so it must not rely on the index or the page having
// been rebuilt.
void CalendarScreen::refreshHeader() {
    monthTitle_->setText(formatDateSkeleton(focusedMonth_, QStringLiteral("yMMMM"), calendarLocaleTag()));
    static_cast<CalendarViewSwitch*>(switch_)->setCurrent(view_);
    monthBack_->setVisible(view_ == CalendarView::month);
    monthForward_->setVisible(view_ == CalendarView::month);
}

void CalendarScreen::pageMonth(int months) {
    // focusedMonth_ is not set here. The grid reports its new month through pageChanged, and the
    // handler in buildMonthView updates the month and title, so there is one path for them.
    if (grid_ && view_ == CalendarView::month) grid_->page(months);
}

void CalendarScreen::setView(CalendarView view) {
    if (view == view_) return;
    view_ = view;
    refresh();
}

// The common path for cell taps, the week and day arrows and the date picker. It brings
// focusedMonth_ back to the selected day's month, which paging may have left.
void CalendarScreen::selectDate(const QDate& date) {
    // The range ends with January of the last year, the grid's last page. Tapping 1 February in
    // that page's trailing cells would select 31 January.
    const QDate first(CM::firstYear, 1, 1), last(CM::lastYear, 1, 31);
    // The date may be a reference into the callback of the tapped cell. It is copied here and not
    // read again, so it does not matter if refresh replaces that cell.
    selected_ = std::clamp(date, first, last);
    focusedMonth_ = QDate(selected_.year(), selected_.month(), 1);
    if (grid_ && view_ == CalendarView::month) grid_->jumpTo(focusedMonth_);
    refresh();
}

// One week in the week view, otherwise one day. From a Wednesday, direction -1 in the week view
// lands on the Wednesday before, so the weekday is kept except where selectDate limits the range.
void CalendarScreen::step(int direction) {
    selectDate(selected_.addDays(view_ == CalendarView::week ? 7 * direction : direction));
}

QCoro::Task<void> CalendarScreen::jumpCalendarToMonth() {
    // The user may leave the screen while the picker is open. This guard is taken before the first
    // wait so that the code after it can tell whether the object still exists.
    const LifeGuard alive(this);
    const QDateTime first(QDate(CM::firstYear, 1, 1), QTime(0, 0));
    const QDateTime last(QDate(CM::lastYear, 1, 1), QTime(0, 0));
    // Opens at the month in the title, not at the selected day, so it continues from wherever the
    // user has paged.
    const QDateTime initial(focusedMonth_, QTime(0, 0));
    std::optional<QDateTime> picked;
    if (deps_.pickDate) {
        QCoro::Task<std::optional<QDateTime>> pick = deps_.pickDate(this, first, initial, last);
        picked = co_await std::move(pick);
    } else {
        DatePickerOptions options;
        options.initialMode = DatePickerMode::year;
        QCoro::Task<std::optional<QDateTime>> pick = showAppDatePicker(this, first, initial, last, options);
        picked = co_await std::move(pick);
    }
    // The guard must be tested first: if the screen is gone, even reading lifecycle_ would be
    // invalid. A picker closed without a choice leaves picked empty and changes nothing.
    if (!alive || lifecycle_->isClosed() || !picked) co_return;
    selectDate(picked->date());
}

void CalendarScreen::openEntry(const CalendarEntry& entry) {
    if (deps_.openEntry) {
        deps_.openEntry(entry);
        return;
    }
    // Copied so that the sheet's callback captures no pointer to this screen.
    auto open = deps_.openRoute;
    // The sheet gets a stream of its own, moved into it; feed_ stays with the screen and continues
    // to fill the list.
    ListStream<CalendarEntry> feed = deps_.feed ? deps_.feed() : CalendarRepo().watchAllEvents();
    detach(showCalendarEntrySheet(this, entry, std::move(feed),
                                  [open](const CalendarEntry& e) {
                                      // An entry without a route gives an empty string, and the
                                      // tap then goes nowhere.
                                      const QString route = calendarEntryRoute(e);
                                      if (open && !route.isEmpty()) open(route);
                                  }),
           this, QStringLiteral("CalendarScreen"));
}

void CalendarScreen::rebuildBody() {
    // These point into the page or lower block about to be discarded. They are cleared first, and
    // the builders set those that the new view has, so the rest stay null: an empty day view, for
    // example, has no dayList_ or count_.
    dayList_ = nullptr;
    count_ = nullptr;
    range_ = nullptr;
    dayEmpty_ = nullptr;
    weekColumns_.clear();
    if (view_ == CalendarView::month) {
        if (viewPage_ && viewPage_ != gridHost_) {
            body_->removeWidget(viewPage_);
            // Deletion is deferred because the call often starts in a child of this very page,
            // such as a week arrow or a day column whose click handler is still running.
            // removeWidget alone would take the page out of the stack but not free it.
            viewPage_->deleteLater();
        }
        // A new grid already starts at focusedMonth_. An existing one either jumps to the right
        // month or, when the month is unchanged, has its cells rebuilt to take in a new selection,
        // filter or entry list.
        if (!gridHost_) {
            gridHost_ = buildMonthView();
            body_->addWidget(gridHost_);
        } else if (grid_->shownMonth() != focusedMonth_) {
            // The week and day views moved the focused month while the grid was hidden.
            grid_->jumpTo(focusedMonth_);
        } else {
            grid_->rebuildCells();
        }
        viewPage_ = gridHost_;
        // The lower part: the day's chip, the count and its list.
        auto* lower = gridHost_->findChild<QWidget*>(QStringLiteral("calendarMonthLower"));
        auto* lowerLayout = static_cast<QVBoxLayout*>(lower->layout());
        while (QLayoutItem* item = lowerLayout->takeAt(0)) {
            // The layout item and its widget are freed separately, since deleting the item leaves
            // the widget alive. selectedDayBlock adds plain widgets to this column, no nested
            // layouts, so this clears it fully.
            if (item->widget()) item->widget()->deleteLater();
            delete item;
        }
        selectedDayBlock(lowerLayout);
        body_->setCurrentWidget(gridHost_);
        return;
    }
    // The month page is spared and stays hidden in the stack, so returning to it does not build
    // the grid again. It is out of date until then, which the month branch above makes good.
    if (viewPage_ && viewPage_ != gridHost_) {
        body_->removeWidget(viewPage_);
        viewPage_->deleteLater();
    }
    viewPage_ = view_ == CalendarView::week ? buildWeekView() : buildDayView();
    body_->addWidget(viewPage_);
    body_->setCurrentWidget(viewPage_);
}

// grid_ is assigned only after the grid's constructor has returned, so a cell requested during
// construction falls back to plain digits. The date is captured by value, as the cell outlives
// this call.
QWidget* CalendarScreen::dayCell(const QDate& date, bool isToday, bool inMonth) {
    return new CalendarDayCell(grid_ ? grid_->dayNumber(date.day()) : QString::number(date.day()), isToday, inMonth,
                               date == selected_, monthDots(date), [this, date] { selectDate(date); });
}

QWidget* CalendarScreen::buildMonthView() {
    auto* page = new QWidget;
    auto* v = bareColumn(page);
    auto* frame = new CardFrame(Palette::surface, Palette::border, CM::gridRadius, page);
    auto* fv = bareColumn(frame);
    fv->setContentsMargins(Spacing::sm, Spacing::sm, Spacing::sm, Spacing::sm);
    // Serves just to produce weekday names for the column heads: column 0 is Monday, column 6
    // Sunday. Any Monday would do, so it need not be updated when the day changes.
    const QDate monday = calendarWeekStart(today());
    grid_ = new CalendarMonthGrid(
        QDate(CM::firstYear, 1, 1), QDate(CM::lastYear, 1, 1), focusedMonth_,
        [this](const QDate& d, bool isToday, bool inMonth) { return dayCell(d, isToday, inMonth); },
        [monday](int col) -> QWidget* {
            auto* t =
                new AppText(formatDateSkeleton(monday.addDays(col), QStringLiteral("E"), calendarLocaleTag()).toUpper(),
                            AppTextStyles::caption().withWeight(600), 1);
            t->setAlignment(Qt::AlignCenter);
            return t;
        },
        frame);
    // Passed as a function and not a date, so the grid can ask again after midnight.
    grid_->setToday([this] { return today(); });
    grid_->selectLanguage(calendarGridLanguage(languageSeen_));
    connect(grid_, &CalendarMonthGrid::pageChanged, this, [this](QDate first) {
        // Paging moves the named month only; the selected day stays.
        focusedMonth_ = first;
        // Just the header is refreshed: neither the entries nor the selected day has changed, so
        // the index and the day list still hold.
        refreshHeader();
    });
    fv->addWidget(grid_);
    auto* frameBox = new QWidget(page);
    auto* fb = bareColumn(frameBox);
    fb->setContentsMargins(CM::gridSide, CM::gridTop, CM::gridSide, CM::gridBottom);
    fb->addWidget(frame);
    v->addWidget(frameBox, 1);
    auto* lower = new QWidget(page);
    lower->setObjectName(QStringLiteral("calendarMonthLower"));
    // A fixed height keeps the grid above from changing size with the number of entries; a longer
    // list scrolls inside.
    lower->setFixedHeight(CM::listArea + ControlHeight::medium);
    // The column is left empty here, and rebuildBody fills it through selectedDayBlock right after
    // the page is built.
    bareColumn(lower);
    v->addWidget(lower);
    return page;
}

// Shared by the month and week views. It adds two widgets to the column, the chip row and the
// scrolling list, and sets count_ and dayList_ to the new ones.
QWidget* CalendarScreen::selectedDayBlock(QVBoxLayout* into) {
    const std::vector<CalendarEntry> day = entriesOfDay(selected_);
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(CM::gridSide, Spacing::sm, CM::gridSide, Spacing::sm);
    h->setSpacing(Spacing::md);
    h->addWidget(dateChip(formatDateSkeleton(selected_, QStringLiteral("MMMEd"), calendarLocaleTag()), row));
    const int n = int(day.size());
    // One entry uses the singular text; 0 and 2 or more use the other form with the number filled
    // in, so an empty day reads as a count of 0.
    count_ = new AppText(n == 1 ? tx("calendar.event_count_one")
                                : translateArgs(QStringLiteral("calendar.event_count_other"), {QString::number(n)}),
                         AppTextStyles::bodyMediumSecondary(), 1, row);
    count_->setObjectName(QStringLiteral("calendarCountLine"));
    h->addWidget(count_, 1);
    into->addWidget(row);
    dayList_ = new CalendarDayEntryList(day, [this](const CalendarEntry& e) { openEntry(e); });
    // The tiles line up with the grid's frame above them.
    auto* holder = new QWidget;
    auto* hv = bareColumn(holder);
    hv->setContentsMargins(CM::gridSide - CM::listSide, 0, CM::gridSide - CM::listSide, 0);
    hv->addWidget(dayList_);
    // Takes up the spare height so that a short list stays at the top of the scroll area.
    hv->addStretch(1);
    into->addWidget(new AppScrollArea(holder, Qt::Vertical), 1);
    return row;
}

QWidget* CalendarScreen::buildWeekView() {
    auto* page = new QWidget;
    auto* v = bareColumn(page);
    // Based on the selected day and not on focusedMonth_, so the strip contains the selection even
    // after the month grid was paged elsewhere.
    const QDate start = calendarWeekStart(selected_);
    auto* nav = new QWidget(page);
    auto* nh = new QHBoxLayout(nav);
    nh->setContentsMargins(CM::gridSide, Spacing::md, CM::gridSide, Spacing::sm);
    nh->addWidget(arrow(
        "chevron_left", [this] { step(-1); }, nav));
    range_ = new AppText(calendarWeekRangeLabel(start, calendarLocaleTag()), AppTextStyles::titleMedium(), 1, nav);
    range_->setAlignment(Qt::AlignCenter);
    range_->setObjectName(QStringLiteral("calendarWeekRange"));
    nh->addWidget(range_, 1);
    nh->addWidget(arrow(
        "chevron_right", [this] { step(1); }, nav));
    v->addWidget(nav);
    auto* strip = new QWidget(page);
    auto* sh = new QHBoxLayout(strip);
    sh->setContentsMargins(CM::gridSide, 0, CM::gridSide, 0);
    // No space between columns, so their bottom lines join into one rule across the week.
    sh->setSpacing(0);
    // Read once before the loop, so the seven columns agree on which day is today even if midnight
    // passes meanwhile.
    const QDate now = today();
    const QString tag = calendarLocaleTag();
    const CalendarViewStrings& strings = CalendarViewLanguages::instance().strings(calendarGridLanguage(tag));
    for (int i = 0; i < 7; ++i) {
        const QDate d = start.addDays(i);
        QString number;
        // Swaps each digit for the language's own: 17 becomes digits[1] followed by digits[7].
        // QString::number yields plain digits for a day of the month, so the index stays within 0
        // to 9.
        for (QChar c : QString::number(d.day())) number += strings.digits[c.digitValue()];
        auto* col = new CalendarWeekColumn(
            formatDateSkeleton(d, QStringLiteral("E"), tag), number, d == now, d == selected_, weekDots(d),
            [this, d] { selectDate(d); }, strip);
        sh->addWidget(col, 1);
        weekColumns_ << col;
    }
    v->addWidget(strip);
    auto* lower = new QWidget(page);
    auto* lv = bareColumn(lower);
    selectedDayBlock(lv);
    v->addWidget(lower, 1);
    return page;
}

QWidget* CalendarScreen::buildDayView() {
    auto* page = new QWidget;
    auto* v = bareColumn(page);
    auto* nav = new QWidget(page);
    auto* nh = new QHBoxLayout(nav);
    nh->setContentsMargins(CM::gridSide, Spacing::md, CM::gridSide, Spacing::sm);
    nh->addWidget(arrow(
        "chevron_left", [this] { step(-1); }, nav));
    // Today's title takes the primary colour, the counterpart of the filled circle in the other
    // views. The title is stored in range_, the member the week view uses for its range.
    const bool isToday = selected_ == today();
    range_ = new AppText(
        formatDateSkeleton(selected_, QStringLiteral("yMMMMEEEEd"), calendarLocaleTag()),
        isToday ? AppTextStyles::titleMedium().withColor(Palette::primary()) : AppTextStyles::titleMedium(), 1, nav);
    range_->setAlignment(Qt::AlignCenter);
    range_->setObjectName(QStringLiteral("calendarDayTitle"));
    nh->addWidget(range_, 1);
    nh->addWidget(arrow(
        "chevron_right", [this] { step(1); }, nav));
    v->addWidget(nav);
    const std::vector<CalendarEntry> day = entriesOfDay(selected_);
    // An empty day gets an icon and a message in place of the list and returns early. The
    // stretches above and below keep them in the vertical middle.
    if (day.empty()) {
        dayEmpty_ = new QWidget(page);
        auto* ev = bareColumn(dayEmpty_, Spacing::md);
        ev->addStretch(1);
        const QColor grey = withAlpha(Palette::textSecondary(), CM::dayEmptyAlpha);
        ev->addWidget(new IconView(QStringLiteral("event_available"), CM::dayEmptyIcon,
                                   fixedRole("calendarDayEmpty", grey), dayEmpty_),
                      0, Qt::AlignHCenter);
        auto* text = new AppText(tx("calendar.no_events"), AppTextStyles::bodyMediumSecondary(), 0, dayEmpty_);
        text->setAlignment(Qt::AlignHCenter);
        ev->addWidget(text);
        ev->addStretch(1);
        v->addWidget(dayEmpty_, 1);
        return page;
    }
    // Unlike the month and week views there is no chip or count row, as the title already names
    // the day, so count_ stays null.
    dayList_ = new CalendarDayEntryList(day, [this](const CalendarEntry& e) { openEntry(e); });
    auto* holder = new QWidget;
    auto* hv = bareColumn(holder);
    hv->setContentsMargins(CM::gridSide - CM::listSide, Spacing::sm, CM::gridSide - CM::listSide, 0);
    hv->addWidget(dayList_);
    hv->addStretch(1);
    v->addWidget(new AppScrollArea(holder, Qt::Vertical), 1);
    return page;
}

}  // namespace qw
