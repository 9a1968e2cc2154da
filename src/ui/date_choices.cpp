/*
 * Draws and sizes small controls for choosing a date: option chips, quick date picks, a time row
 * and the two ends of a range. The painted controls share one pattern: text blocks are measured
 * for the size hint and height, and paintBox lays them out again with the same paddings, so a
 * change to one side must be made in the other. Taps go out through callbacks; QuickDatePicks and
 * DateRangeEnds move their highlight when the owner calls setSelected or setValues.
 */
#include "ui/date_choices.h"

#include "ui/date_helpers.h"

#include "ui/app_colors.h"
#include "ui/app_icons.h"
#include "ui/date_picker.h"
#include "ui/motion.h"
#include "ui/style/component_styles.h"
#include "ui/ui_text.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

namespace qw {

namespace {
// Inner space of a chip, the time row and a range end.
constexpr double chipPadH = 14, chipPadV = Spacing::sm;
constexpr double rowPad = Spacing::md;
constexpr double rowAbove = Spacing::xs, rowBelow = Spacing::sm;
constexpr double choiceRowIcon = IconSize::lg, rowIconGap = 10, rowChevronGap = 6;
constexpr double endPadH = Spacing::md, endPadV = 10, endGap = 10, endLineGap = Spacing::xxs;
constexpr double chipIcon = IconSize::sm, chipIconGap = 6;

// The small tolerance stops floating-point noise from adding a pixel: 40.0000001 becomes 40, while
// 40.2 becomes 41.
double ceilPxF(double v) { return std::ceil(v - 1e-6); }
}  // namespace

ChoiceBoxLook choiceBoxLook(bool selected) {
    if (selected) {
        const QColor accent = Palette::primary();
        // The values run fill, border, content, secondary; the chosen box uses the accent
        // throughout, thinned by the plain style's alpha for the fill.
        return {withAlpha(accent, ChoiceChipStyles::plain().fill), accent, accent, accent};
    }
    return {Palette::background(), Palette::border(), Palette::textSecondary(), Palette::textSecondary()};
}

namespace {
void paintChoiceBox(QPainter& p, const QRectF& box, const ChoiceBoxLook& look) {
    p.setPen(QPen(look.border, 1));
    p.setBrush(look.fill);
    // A 1 px pen straddles its path, so the half-pixel inset keeps the whole stroke inside the box
    // and on pixel boundaries.
    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), Radius::control, Radius::control);
}
}  // namespace

// --- OptionChip ---

OptionChip::OptionChip(QString label, bool selected, std::function<void()> onTap, QWidget* parent)
    : PaintedControl(parent),
      label_{std::move(label), AppTextStyles::labelMediumSpaced(), 2, LineBreaks::betweenWords},
      selected_(selected),
      style_(&ChoiceChipStyles::plain()),
      amount_(selected ? 1 : 0) {
    setOnTap(std::move(onTap));
    setAccessibleName(label_.text);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// Turns on fading for later selection changes. The animation is made on the first call and reused,
// so a second call changes the duration without connecting valueChanged twice; 0 or less makes
// changes immediate again.
void OptionChip::setSelectionFade(int ms) {
    if (!fade_) {
        fade_ = new QVariantAnimation(this);
        connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            amount_ = v.toDouble();
            update();
        });
    }
    fade_->setDuration(std::max(0, ms));
}

void OptionChip::setChoiceStyle(const ChoiceChipStyle& style) {
    // The style is kept by address, so it must outlive the chip or be replaced before it goes
    // away.
    style_ = &style;
    if (style.fadeMs > 0) setSelectionFade(style.fadeMs);
    followWeight();
    update();
}

void OptionChip::followWeight() {
    const int weight = selected_ ? style_->chosenWeight : style_->restWeight;
    // A weight of 0 or less means keep the current one. A new weight alters the width of the text,
    // hence the geometry update.
    if (weight <= 0 || weight == label_.style.weight) return;
    label_.style = label_.style.withWeight(weight);
    updateGeometry();
}

ChoiceBoxLook OptionChip::chosenLook() const {
    const QColor accent = Palette::primary();
    return {withAlpha(accent, style_->fill), withAlpha(accent, style_->border), style_->chosenLabel(), accent};
}

ChoiceBoxLook OptionChip::restLook() const {
    ChoiceBoxLook look = choiceBoxLook(false);
    look.fill = style_->restFill();
    return look;
}

void OptionChip::setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    // The weight switches at once; the colours are what fades.
    followWeight();
    // Without a usable fade, a running animation is stopped first, or its next tick would
    // overwrite the final amount_.
    if (!fade_ || fade_->duration() == 0 || Motion::reduced()) {
        if (fade_) fade_->stop();
        amount_ = selected ? 1 : 0;
        update();
        return;
    }
    fade_->stop();
    // Starts from the current blend, so a chip deselected at 0.4 fades back from 0.4 instead of
    // jumping to 1.
    fade_->setStartValue(amount_);
    fade_->setEndValue(selected ? 1.0 : 0.0);
    fade_->start();
}

void OptionChip::setIcon(const QString& icon) {
    if (icon == icon_) return;
    icon_ = icon;
    updateGeometry();
    update();
}

double OptionChip::iconLead() const { return icon_.isEmpty() ? 0 : chipIcon + chipIconGap; }

QSize OptionChip::sizeHint() const {
    const double w = iconLead() + label_.naturalWidth() + 2 * chipPadH;
    return QSize(int(ceilPxF(w)), heightForWidth(int(ceilPxF(w))));
}

int OptionChip::heightForWidth(int width) const {
    // The floor of 1 keeps the text width positive when the chip is narrower than its padding and
    // icon.
    const double text = label_.height(std::max(1.0, width - 2 * chipPadH - iconLead()));
    return int(ceilPxF(std::max(text, icon_.isEmpty() ? 0.0 : chipIcon) + 2 * chipPadV));
}

CornerRadii OptionChip::boxRadius() const { return CornerRadii::all(Radius::control); }

void OptionChip::paintBox(QPainter& p, const QRectF& box) {
    const ChoiceBoxLook rest = restLook(), chosen = chosenLook();
    ChoiceBoxLook look = selected_ ? chosen : rest;
    // Strictly between the ends the four colours are blended; otherwise the exact look of the
    // current state is used.
    if (amount_ > 0 && amount_ < 1) {
        look = {lerpColor(rest.fill, chosen.fill, amount_), lerpColor(rest.border, chosen.border, amount_),
                lerpColor(rest.content, chosen.content, amount_), lerpColor(rest.secondary, chosen.secondary, amount_)};
    }
    paintChoiceBox(p, box, look);
    QRectF text = box.adjusted(chipPadH, chipPadV, -chipPadH, -chipPadV);
    if (!icon_.isEmpty()) {
        // Icon and label are centred together; the icon leads in the reading direction.
        const double lead = iconLead();
        const double labelWidth = std::min(label_.naturalWidth(), std::max(1.0, text.width() - lead));
        // With an inner width of 100, a lead of 22 and a label of 50, start is 14 px in; left to
        // right the icon sits there and the label follows at 36. Right to left the label takes the
        // left place and the icon stands to its right.
        const double start = text.left() + (text.width() - lead - labelWidth) / 2;
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        const double iconLeft = rtl ? start + labelWidth + chipIconGap : start;
        AppIcons::paint(p, QRectF(iconLeft, text.center().y() - chipIcon / 2, chipIcon, chipIcon), icon_, look.content);
        text = QRectF(rtl ? start : start + lead, text.top(), labelWidth, text.height());
    }
    label_.paint(p, text, look.content, Qt::AlignHCenter, layoutDirection());
}

// --- QuickDatePicks ---

QList<QuickDateOption> quickDateOptions(const QDate& today, const QDateTime& first, const QDateTime& last) {
    // addDays moves the calendar day rather than adding 24-hour blocks, so a clock change does not
    // shift an option to another day.
    const QDateTime midnight(today, QTime(0, 0), Qt::LocalTime);
    const QList<QuickDateOption> all = {{QStringLiteral("common.today"), midnight},
                                        {QStringLiteral("common.tomorrow"), midnight.addDays(1)},
                                        {QStringLiteral("common.next_week"), midnight.addDays(7)}};
    // The bounds count by their days only: a last moment of today at 08:00 still allows today.
    const QDate from = first.date(), to = last.date();
    QList<QuickDateOption> kept;
    // Both bounds are inclusive: if the range runs from tomorrow to three days ahead, tomorrow
    // stays while today and next week go.
    for (const QuickDateOption& o : all)
        if (o.date.date() >= from && o.date.date() <= to) kept << o;
    return kept;
}

QuickDatePicks::QuickDatePicks(QDateTime first, QDateTime last, QDateTime selected,
                               std::function<void(QDateTime)> onPick, QWidget* parent, QDate today)
    : QWidget(parent), options_(quickDateOptions(today, first, last)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, Spacing::xs);
    row->setSpacing(Spacing::sm);
    // chips_ is filled in the order of options_, because setSelected pairs them by index. A tap
    // reports the date through onPick and leaves the highlight to setSelected.
    for (const QuickDateOption& o : options_) {
        auto* chip = new OptionChip(
            uiText(o.labelKey), false, [onPick, date = o.date] { onPick(date); }, this);
        chip->setProperty("chipDate", o.date.date());
        row->addWidget(chip);
        chips_ << chip;
    }
    row->addStretch(1);
    setSelected(selected);
    // Nothing to offer: no row at all.
    setVisible(!options_.isEmpty());
    if (options_.isEmpty()) setFixedHeight(0);
}

void QuickDatePicks::setSelected(const QDateTime& selected) {
    // Compares days and ignores the time, so a selection of today at 15:30 still marks the chip
    // for today.
    for (int i = 0; i < chips_.size(); ++i) chips_[i]->setSelected(options_[i].date.date() == selected.date());
}

// --- TimeOfDayOption ---

QString formatTimeOfDay(const QTime& time) { return formatTime(QDateTime(QDate(2000, 1, 1), time, Qt::LocalTime)); }

TimeOfDayOption::TimeOfDayOption(QTime time, std::function<void()> onTap, QWidget* parent)
    : PaintedControl(parent),
      label_{uiText(QStringLiteral("common.time")), AppTextStyles::bodyMediumStrong(), 2, LineBreaks::betweenWords},
      value_{formatTimeOfDay(time), AppTextStyles::titleMedium(), 2} {
    setOnTap(std::move(onTap));
    setAccessibleName(label_.text);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void TimeOfDayOption::setTime(const QTime& time) {
    value_.text = formatTimeOfDay(time);
    // The new text can change the share that columns() gives the value, and with it the height.
    updateGeometry();
    update();
}

TimeOfDayOption::Columns TimeOfDayOption::columns(double boxWidth) const {
    const double inner = boxWidth - 2 * rowPad - choiceRowIcon - rowIconGap - rowChevronGap - choiceRowIcon;
    // The value takes at most half of the space between the icons. With inner at 200, a 60 px
    // value leaves the label 140, and a 150 px value is held to 100 so the label keeps 100.
    const double value = std::min(value_.naturalWidth(), std::max(0.0, inner / 2));
    return {std::max(1.0, inner - value), std::max(1.0, value)};
}

QSize TimeOfDayOption::sizeHint() const {
    const double w = 2 * rowPad + choiceRowIcon + rowIconGap + label_.naturalWidth() + value_.naturalWidth() +
                     rowChevronGap + choiceRowIcon;
    return QSize(int(ceilPxF(w)), heightForWidth(int(ceilPxF(w))));
}

int TimeOfDayOption::heightForWidth(int width) const {
    const Columns c = columns(width);
    const double content = std::max({choiceRowIcon, label_.height(c.labelWidth), value_.height(c.valueWidth)});
    // rowAbove and rowBelow lie outside the painted frame; box() takes the same two off again, so
    // they must change together.
    return int(ceilPxF(rowAbove + 2 * rowPad + content + rowBelow));
}

QRectF TimeOfDayOption::box() const { return QRectF(rect()).adjusted(0, rowAbove, 0, -rowBelow); }

CornerRadii TimeOfDayOption::boxRadius() const { return CornerRadii::all(Radius::control); }

void TimeOfDayOption::paintBox(QPainter& p, const QRectF& box) {
    paintChoiceBox(p, box, choiceBoxLook(false));
    const QRectF inner = box.adjusted(rowPad, rowPad, -rowPad, -rowPad);
    const Columns c = columns(box.width());
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Lays a piece of the given width at x along the reading direction, centred vertically.
    auto place = [&](double x, double w, double h) {
        // For inner from 0 to 300, a 100 px piece at x 34 starts at 34 left to right, and at 166
        // right to left.
        const double left = rtl ? inner.right() - x - w : inner.left() + x;
        return QRectF(left, inner.center().y() - h / 2, w, h);
    };
    const QColor secondary = Palette::textSecondary();
    double x = 0;
    AppIcons::paint(p, place(x, choiceRowIcon, choiceRowIcon), QStringLiteral("schedule"), secondary);
    // x advances by the same widths and gaps that columns() subtracted, which puts the chevron
    // flush with the far edge of inner.
    x += choiceRowIcon + rowIconGap;
    label_.paint(p, place(x, c.labelWidth, label_.height(c.labelWidth)), Palette::textPrimary(), Qt::AlignLeading,
                 layoutDirection());
    x += c.labelWidth;
    value_.paint(p, place(x, c.valueWidth, value_.height(c.valueWidth)), Palette::primary(), Qt::AlignTrailing,
                 layoutDirection());
    x += c.valueWidth + rowChevronGap;
    AppIcons::paint(p, place(x, choiceRowIcon, choiceRowIcon),
                    rtl ? QStringLiteral("chevron_left") : QStringLiteral("chevron_right"), secondary);
}

// --- DateRangeEnds ---

class DateRangeEnds::Field : public PaintedControl {
public:
    Field(QString label, QWidget* parent)
        : PaintedControl(parent),
          label_{std::move(label), AppTextStyles::caption(), 1},
          value_{QString(), AppTextStyles::bodyMediumStrong(), 1} {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setAccessibleName(label_.text);
    }
    void set(const QString& value, bool active) {
        value_.text = value;
        active_ = active;
        update();
    }
    bool active() const { return active_; }
    QSize sizeHint() const override {
        const double w = std::max(label_.naturalWidth(), value_.naturalWidth()) + 2 * endPadH;
        const double h = 2 * endPadV + label_.style.lineHeightPx() + endLineGap + value_.style.lineHeightPx();
        return QSize(int(ceilPxF(w)), int(ceilPxF(h)));
    }
    // Lets the field shrink to its horizontal padding; paintBox then elides the text.
    QSize minimumSizeHint() const override { return QSize(int(2 * endPadH), sizeHint().height()); }

protected:
    CornerRadii boxRadius() const override { return CornerRadii::all(Radius::control); }
    void paintBox(QPainter& p, const QRectF& box) override {
        const ChoiceBoxLook look = choiceBoxLook(active_);
        paintChoiceBox(p, box, look);
        const QRectF inner = box.adjusted(endPadH, endPadV, -endPadH, -endPadV);
        const double lh = label_.style.lineHeightPx();
        const QColor value = active_ ? look.content : Palette::textPrimary();
        // One line each, cut short when the field is narrow.
        TextBlock label = label_, shown = value_;
        // Elides the copies, so the stored texts stay whole for sizeHint and for a later, wider
        // repaint.
        label.text = QFontMetricsF(label_.style.font()).elidedText(label_.text, Qt::ElideRight, inner.width());
        shown.text = QFontMetricsF(value_.style.font()).elidedText(value_.text, Qt::ElideRight, inner.width());
        label.paint(p, QRectF(inner.left(), inner.top(), inner.width(), lh), look.secondary, Qt::AlignLeading,
                    layoutDirection());
        shown.paint(p, QRectF(inner.left(), inner.top() + lh + endLineGap, inner.width(), value_.style.lineHeightPx()),
                    value, Qt::AlignLeading, layoutDirection());
    }

private:
    TextBlock label_, value_;
    bool active_ = false;
};

DateRangeEnds::DateRangeEnds(QDateTime start, QDateTime end, bool endActive, std::function<void(bool)> onSelectEnd,
                             QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, Spacing::xs);
    row->setSpacing(int(endGap));
    fields_[0] = new Field(uiText(QStringLiteral("common.start")), this);
    fields_[1] = new Field(uiText(QStringLiteral("common.end")), this);
    // Each tap reports which end was chosen; the highlight moves when the owner calls setValues.
    fields_[0]->setOnTap([onSelectEnd] { onSelectEnd(false); });
    fields_[1]->setOnTap([onSelectEnd] { onSelectEnd(true); });
    fields_[0]->setObjectName(QStringLiteral("rangeStart"));
    fields_[1]->setObjectName(QStringLiteral("rangeEnd"));
    row->addWidget(fields_[0], 1);
    row->addWidget(fields_[1], 1);
    setValues(start, end, endActive);
}

PaintedControl* DateRangeEnds::field(bool end) const { return fields_[end ? 1 : 0]; }
bool DateRangeEnds::fieldActive(bool end) const { return fields_[end ? 1 : 0]->active(); }

void DateRangeEnds::setValues(const QDateTime& start, const QDateTime& end, bool endActive) {
    const auto shown = [](const QDateTime& t) {
        const QDate d = t.date();
        return formatShortDate(Instant::local(d.year(), d.month(), d.day()));
    };
    // The two flags are opposites, so exactly one field is active.
    fields_[0]->set(shown(start), !endActive);
    fields_[1]->set(shown(end), endActive);
}

}  // namespace qw
