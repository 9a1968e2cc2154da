/*
 * Shows one month as seven columns of cells made by the owner and moves between months inside a
 * fixed range. Paging, jumping and a language change first update the state and then call build,
 * which drops the old widgets and makes new ones. Wheel and keys go through page, which reports
 * the new month, while jumpTo stays silent, so an owner can answer the signal with a jump and
 * start no loop.
 */
#include "features/calendar/calendar_month_grid.h"

#include "ui/motion.h"
#include "ui/style/metrics.h"
#include "ui/style/todo_style.h"

#include "core/timestamps.h"
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVariantAnimation>
#include <QWheelEvent>

namespace qw {

namespace CM = CalendarMetrics;

namespace {
// Reducing dates to day 1 lets == and clamp compare whole months: 3 May and 17 May both become 1
// May.
QDate firstOfMonth(const QDate& d) { return QDate(d.year(), d.month(), 1); }
}  // namespace

CalendarMonthGrid::CalendarMonthGrid(QDate firstMonth, QDate lastMonth, QDate shownMonth, CellBuilder cells,
                                     HeaderBuilder header, QWidget* parent)
    : QWidget(parent),
      firstMonth_(firstOfMonth(firstMonth)),
      lastMonth_(firstOfMonth(lastMonth)),
      cells_(std::move(cells)),
      header_(std::move(header)),
      today_([] { return Clock::now().date(); }) {
    setObjectName(QStringLiteral("calendarMonthGrid"));
    setFocusPolicy(Qt::StrongFocus);
    grid_ = new QGridLayout(this);
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setSpacing(Spacing::xs);
    // std::clamp requires that the first month is not after the last. With a range of March to
    // June, August becomes June.
    month_ = std::clamp(firstOfMonth(shownMonth), firstMonth_, lastMonth_);
    // The cell builder runs before the constructor returns, so it must be set and cannot yet use
    // the owner's pointer to this grid. A today function set later takes effect at the next build.
    build(false);
}

const CalendarViewStrings& CalendarMonthGrid::strings() const {
    return CalendarViewLanguages::instance().strings(language_);
}

void CalendarMonthGrid::selectLanguage(const QString& code) {
    if (code == language_) return;
    language_ = code;
    // The layout mirrors its columns by this direction, so Monday, still column 0, stands at the
    // right in a right-to-left language.
    setLayoutDirection(strings().rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    build(false);
}

QString CalendarMonthGrid::dayNumber(int day) const {
    const CalendarViewStrings& s = strings();
    QString out;
    // The digits are replaced one by one: 12 gives digits[1], then digits[2]. A negative number
    // would fail here, as its minus sign has no digit value.
    for (QChar c : QString::number(day)) out += s.digits[c.digitValue()];
    return out;
}

QList<QDate> CalendarMonthGrid::shownDays() const {
    // Monday is 1 in Qt, so a month that starts on a Wednesday (3) goes back two days and one that
    // starts on a Monday none.
    const QDate start = month_.addDays(-(month_.dayOfWeek() - 1));
    const QDate last = month_.addMonths(1).addDays(-1);
    QList<QDate> days;
    // Runs past the month's end up to the next Monday, so the count is a multiple of 7: a 31-day
    // month starting on a Sunday gives 6 + 31 + 5 = 42 days.
    for (QDate d = start; d <= last || d.dayOfWeek() != 1; d = d.addDays(1)) days << d;
    return days;
}

void CalendarMonthGrid::jumpTo(const QDate& date) {
    const QDate target = std::clamp(firstOfMonth(date), firstMonth_, lastMonth_);
    if (target == month_) return;
    month_ = target;
    build(true);
}

void CalendarMonthGrid::page(int months) {
    const QDate target = std::clamp(month_.addMonths(months), firstMonth_, lastMonth_);
    // At either end of the range the clamp returns the shown month, so nothing is rebuilt or
    // reported.
    if (target == month_) return;
    month_ = target;
    build(true);
    emit pageChanged(month_);
}

void CalendarMonthGrid::rebuildCells() { build(false); }

void CalendarMonthGrid::build(bool animate) {
    if (animate && isVisible() && !Motion::reduced() && width() > 0) {
        // The old page fades out over the new one.
        if (!fadeCover_) {
            fadeCover_ = new QLabel(this);
            fadeCover_->setAttribute(Qt::WA_TransparentForMouseEvents);
            auto* effect = new QGraphicsOpacityEffect(fadeCover_);
            fadeCover_->setGraphicsEffect(effect);
            fade_ = new QVariantAnimation(this);
            fade_->setDuration(CM::pageMs);
            fade_->setEasingCurve(Motion::cubic(0.25, 0.1, 0.25, 1.0));
            fade_->setStartValue(1.0);
            fade_->setEndValue(0.0);
            connect(fade_, &QVariantAnimation::valueChanged, this,
                    [effect](const QVariant& v) { effect->setOpacity(v.toDouble()); });
            connect(fade_, &QVariantAnimation::finished, fadeCover_, &QWidget::hide);
        }
        // The picture must be taken before the cells are dropped below.
        fadeCover_->setPixmap(grab());
        fadeCover_->setGeometry(rect());
        fadeCover_->show();
        fadeCover_->raise();
        // Stopping halfway does not emit finished, so the cover just shown is not hidden.
        fade_->stop();
        fade_->start();
    }
    // A cell's own handler can lead here, so deleting the cell at once would destroy it while its
    // event still runs. Removing the layout items below does not delete their widgets.
    for (QWidget* w : built_) w->deleteLater();
    built_.clear();
    while (QLayoutItem* item = grid_->takeAt(0)) delete item;
    for (int c = 0; c < 7; ++c) {
        QWidget* h = header_ ? header_(c) : new QLabel(strings().weekdays[c]);
        grid_->addWidget(h, 0, c);
        built_ << h;
    }
    const QList<QDate> days = shownDays();
    const QDate today = today_();
    cellsBuilt_ = 0;
    for (int i = 0; i < days.size(); ++i) {
        const QDate& d = days[i];
        QWidget* cell = cells_(d, d == today, d.month() == month_.month() && d.year() == month_.year());
        // Row 0 holds the weekdays: day index 9 lands in row 2, column 2, a Wednesday.
        grid_->addWidget(cell, 1 + i / 7, i % 7);
        built_ << cell;
        ++cellsBuilt_;
    }
    for (int r = 1; r <= days.size() / 7; ++r) grid_->setRowStretch(r, 1);
    for (int c = 0; c < 7; ++c) grid_->setColumnStretch(c, 1);
    // New cells are stacked above older children, so a running cover has to be lifted again.
    if (fadeCover_ && fadeCover_->isVisible()) fadeCover_->raise();
}

void CalendarMonthGrid::wheelEvent(QWheelEvent* e) {
    wheelRest_ += e->angleDelta().y();
    // One page per notch of a wheel; a touchpad's small steps add up first.
    constexpr int notch = 120;
    // Four touchpad steps of 30 make one page. A single large step of 250 also makes one, as the
    // rest is dropped.
    if (wheelRest_ >= notch) {
        wheelRest_ = 0;
        page(-1);
    } else if (wheelRest_ <= -notch) {
        wheelRest_ = 0;
        page(1);
    }
    e->accept();
}

void CalendarMonthGrid::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_PageUp) return page(-1);
    if (e->key() == Qt::Key_PageDown) return page(1);
    QWidget::keyPressEvent(e);
}

}  // namespace qw
