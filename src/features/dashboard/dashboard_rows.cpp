/*
 * Builds the rows of two dashboard cards and the block an empty card shows, with the small rules
 * that turn a stored status, priority or date into a label, colour and icon. Each row constructor
 * first works out its texts and keeps them for the accessors, then lays out a tap area with a
 * tinted marker box, the texts and a chip, and hands it to withDivider. Colours and translations
 * are taken while a row is built and no method updates them later, so a change of data, theme or
 * language needs new rows.
 */
#include "features/dashboard/dashboard_rows.h"

#include "core/money.h"
#include "core/timestamps.h"
#include "core/translations.h"
#include "features/dashboard/dashboard_view.h"
#include "settings/settings_service.h"
#include "ui/app_colors.h"
#include "ui/app_text_styles.h"
#include "ui/display/app_text.h"
#include "ui/display/display_kit.h"
#include "ui/paint_util.h"
#include "ui/painted_control.h"
#include "ui/style/dashboard_palette.h"
#include "ui/theme_service.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QVBoxLayout>

namespace qw {

namespace {

// A row that runs its tap with a ripple, lit while the pointer is over it.
class RowTapArea : public PaintedControl {
public:
    explicit RowTapArea(std::function<void()> onTap, QWidget* parent = nullptr) : PaintedControl(parent) {
        // Makes Qt repaint when the pointer enters or leaves; paintBox reads underMouse() only
        // while painting, so the highlight depends on it.
        setAttribute(Qt::WA_Hover);
        setOnTap(std::move(onTap));
    }

protected:
    CornerRadii boxRadius() const override { return CornerRadii::all(8); }
    QColor rippleColor() const override { return withAlpha(Palette::textSecondary(), 0.18); }
    void paintBox(QPainter& p, const QRectF& box) override {
        // Nothing is drawn at rest, so the card behind shows through.
        if (!underMouse() || !isActive()) return;
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Palette::raised());
        p.drawRoundedRect(box, 8, 8);
    }
};

// A short text on its colour's tint.
class TintChip : public QWidget {
public:
    TintChip(const QString& text, const TextStyle& style, QColor fill, QWidget* parent = nullptr)
        : QWidget(parent), fill_(std::move(fill)) {
        auto* h = new QHBoxLayout(this);
        h->setContentsMargins(8, 3, 8, 3);
        h->addWidget(new AppText(text, style, 1));
        // Maximum stops a layout from stretching the chip beyond its text, which would widen the
        // tint with it.
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(fill_);
        p.drawRoundedRect(QRectF(rect()), 6, 6);
    }

private:
    QColor fill_;
};

// The 36 x 36 box tinted with its colour holding the icon.
IconView* markerBox(const QString& icon, const ColorRole& color) {
    auto* box = new IconView(icon, 18, color);
    // The role is resolved here and the same tint fills both theme slots, so the box keeps the
    // colour of the theme it was built under.
    const QColor c = color();
    box->setBox(36, ColorRole{"dashboardMarker", withAlpha(c, 0.10), withAlpha(c, 0.10)}, 10);
    return box;
}

// The tappable part of a row, and a divider below it when asked.
QWidget* withDivider(QWidget* owner, QWidget* tap, bool divider) {
    // The divider is a sibling below the tap area, not part of it, so the hover fill and the
    // ripple end above the line. The tap widget is returned so that a row can keep it in tap_.
    auto* v = new QVBoxLayout(owner);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(tap);
    if (divider) {
        auto* line = new CardFrame(DashboardPalette::rowDivider, DashboardPalette::rowDivider, 0);
        line->setObjectName(QStringLiteral("dashboardRowDivider"));
        line->setFixedHeight(1);
        v->addWidget(line);
    }
    return tap;
}

}  // namespace

QString shortDayMonth(const QDate& date, const QString& dateFormat) {
    // "MM/dd/yyyy" gives 03/19 for 19 March; "dd.MM.yyyy" and "yyyy-MM-dd" both give 19/03. The
    // test is case-sensitive.
    const QString pattern = !dateFormat.startsWith(QLatin1String("dd")) && dateFormat.startsWith(QLatin1String("MM"))
                                ? QStringLiteral("MM/dd")
                                : QStringLiteral("dd/MM");
    // The C locale keeps the digits 0 to 9 whatever the system's language is.
    return QLocale::c().toString(date, pattern);
}

QString shortDayMonth(const QDate& date) { return shortDayMonth(date, SettingsService::instance().dateFormat()); }

QString dashboardJobStatusLabel(const QString& status) {
    const QString s = status.toUpper();
    if (s == QLatin1String("DONE")) return translate(QStringLiteral("jobs.status_done"));
    if (s == QLatin1String("ACTIVE")) return translate(QStringLiteral("jobs.status_active"));
    if (s == QLatin1String("CANCEL")) return translate(QStringLiteral("jobs.status_cancel"));
    return translate(QStringLiteral("jobs.status_pending"));
}

// Tests the same three names as dashboardJobStatusLabel. A new status has to be added to both, or
// its chip would pair its own text with the pending colour.
const ColorRole& dashboardJobStatusColor(const QString& status) {
    const QString s = status.toUpper();
    if (s == QLatin1String("DONE")) return Palette::success;
    if (s == QLatin1String("ACTIVE")) return DashboardPalette::cyan;
    if (s == QLatin1String("CANCEL")) return Palette::danger;
    return Palette::warning;
}

// The marker points at the shared palette roles and owns nothing, so it can be copied freely.
// Values outside the scale, such as 0 or 7, get the low marker.
TodoPriorityMarker todoPriorityMarker(int priority) {
    if (priority == 3) return {&Palette::danger, QStringLiteral("priority_high")};
    if (priority == 2) return {&Palette::warning, QStringLiteral("remove")};
    return {&DashboardPalette::cyan, QStringLiteral("expand_more")};
}

int todoPriorityOf(const QString& text) {
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok ? n : 1;
}

RecentJobRow::RecentJobRow(RecentJobRowData data, std::function<void()> onTap, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("recentJobRow"));
    const ColorRole& color = dashboardJobStatusColor(data.status);
    statusText_ = dashboardJobStatusLabel(data.status);
    // The amount is tested before the mask, so a job without a price has no amount line in either
    // mode, not even bullets.
    if (data.amount > 0) amountText_ = data.amountsHidden ? kMaskedFigure : formatMoney(data.amount);

    auto* tap = new RowTapArea(std::move(onTap));
    auto* h = new QHBoxLayout(tap);
    h->setContentsMargins(8, 10, 8, 10);
    h->setSpacing(0);
    h->addWidget(markerBox(QStringLiteral("work"), color), 0, Qt::AlignVCenter);
    h->addSpacing(12);
    auto* texts = new QWidget;
    auto* tv = new QVBoxLayout(texts);
    tv->setContentsMargins(0, 0, 0, 0);
    tv->setSpacing(2);
    tv->addWidget(new AppText(data.title, AppTextStyles::bodySmall().withWeight(500), 1));
    if (!data.subtitle.isEmpty())
        tv->addWidget(
            new AppText(data.subtitle, AppTextStyles::hint().withColor(Palette::textSecondary()).withWeight(400), 1));
    // The stretch gives the texts the width left over, so a long title cannot push the amount and
    // the chip out of the row.
    h->addWidget(texts, 1, Qt::AlignVCenter);
    h->addSpacing(8);
    auto* right = new QWidget;
    auto* rv = new QVBoxLayout(right);
    rv->setContentsMargins(0, 0, 0, 0);
    rv->setSpacing(4);
    if (!amountText_.isEmpty()) {
        auto* amount = new AppText(amountText_, AppTextStyles::bodySmall().withWeight(600), 1);
        amount->setAlignment(Qt::AlignRight);
        rv->addWidget(amount, 0, Qt::AlignRight);
    }
    TextStyle chipStyle = AppTextStyles::hint().withWeight(600).withColor(color());
    chipStyle.size = 10;
    rv->addWidget(new TintChip(statusText_, chipStyle, withAlpha(color(), 0.10)), 0, Qt::AlignRight);
    h->addWidget(right, 0, Qt::AlignVCenter);
    tap_ = withDivider(this, tap, data.showDivider);
}

UpcomingTodoRow::UpcomingTodoRow(UpcomingTodoRowData data, std::function<void()> onTap, QDate today, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("upcomingTodoRow"));
    // Three things leave dateLabel_ empty and overdue_ false: a text starting with '+', one that
    // does not parse, and a year above 9998. The row then has no chip.
    if (data.dueDate && !data.dueDate->startsWith(QLatin1Char('+'))) {
        const std::optional<Instant> due = parseLocalDateTime(*data.dueDate);
        if (due && due->year() <= 9998) {
            dateLabel_ = shortDayMonth(due->date());
            // Calendar dates are compared, not times: a task due today at 08:00 is not overdue at
            // 20:00, one due yesterday at 23:00 is.
            overdue_ = due->date() < today;
        }
    }
    const TodoPriorityMarker marker = todoPriorityMarker(data.priority);
    markerIcon_ = marker.icon;

    auto* tap = new RowTapArea(std::move(onTap));
    auto* h = new QHBoxLayout(tap);
    h->setContentsMargins(8, 10, 8, 10);
    h->setSpacing(0);
    h->addWidget(markerBox(marker.icon, *marker.color), 0, Qt::AlignVCenter);
    h->addSpacing(12);
    h->addWidget(new AppText(data.task, AppTextStyles::bodySmall().withWeight(500), 2), 1, Qt::AlignVCenter);
    if (dateLabel_) {
        h->addSpacing(8);
        TextStyle style = AppTextStyles::hint();
        style.size = 11;
        const QColor red = Palette::danger();
        auto* chip = overdue_ ? new TintChip(*dateLabel_, style.withWeight(600).withColor(red), withAlpha(red, 0.10))
                              : new TintChip(*dateLabel_, style.withWeight(400).withColor(Palette::textSecondary()),
                                             Palette::background());
        chip->setObjectName(QStringLiteral("todoDateChip"));
        h->addWidget(chip, 0, Qt::AlignVCenter);
    }
    tap_ = withDivider(this, tap, data.showDivider);
}

// The message is shown as given, so the caller translates it first.
DashboardEmptyState::DashboardEmptyState(const QString& message, const QString& icon, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("dashboardEmptyState"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 24, 0, 24);
    v->setSpacing(8);
    v->addWidget(new IconView(icon, 36, Palette::textMuted), 0, Qt::AlignHCenter);
    auto* text = new AppText(message, AppTextStyles::bodySmall().withColor(Palette::textMuted()), 0);
    text->setAlignment(Qt::AlignHCenter);
    v->addWidget(text);
}

}  // namespace qw
