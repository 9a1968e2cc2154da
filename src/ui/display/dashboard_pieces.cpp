/*
 * Builds dashboard and client detail widgets out of text, icons and painted shapes, laid out once
 * in each constructor. Figures that count up go through CountUpText, which waits for its first
 * show event and then feeds each animation step through its formatter into the label. Bars and
 * tinted boxes are painted by hand and look up their colours during painting. Text styles hold an
 * already resolved colour, so several constructors register a followTheme callback that builds the
 * style again. The widgets keep no link to their data: a new figure needs a new widget, and
 * startFrom lets that one continue from the old number.
 */
#include "ui/display/dashboard_pieces.h"

#include "settings/settings_service.h"
#include "ui/motion.h"
#include "ui/style/component_styles.h"
#include "ui/style/display_metrics.h"
#include "ui/style/metrics.h"
#include "ui/ui_text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

namespace qw {

namespace DB = DashboardMetrics;
namespace DM = DisplayMetrics;

namespace {

// Brings a fraction into 0..1, so 1.2 becomes 1 and -0.3 becomes 0.
double clampUnit(double v) { return std::clamp(v, 0.0, 1.0); }

// The row has no parent yet. The caller must add it to another layout, which takes ownership and
// gives the row's widgets their parent.
QHBoxLayout* bareRow(int spacing) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    return row;
}

// Unlike bareRow, this installs the layout on the owner at once, so the owner must not have a
// layout already.
QVBoxLayout* bareColumn(QWidget* owner, int spacing) {
    auto* column = new QVBoxLayout(owner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return column;
}

// The colour is fixed when the style is made; a label that must follow the theme needs a fresh
// style from its callback.
TextStyle smallLabelStyle(const QColor& color) {
    TextStyle s = AppTextStyles::hint().withColor(color);
    s.size = DB::tileLabelSize;
    return s;
}

}  // namespace

// ---- CountUpText ----

CountUpText::CountUpText(double target, NumberFormatter formatter, const TextStyle& style, int maxLines,
                         QWidget* parent)
    : AppText(QString(), style, maxLines, parent), target_(target), formatter_(std::move(formatter)) {
    anim_ = new QVariantAnimation(this);
    anim_->setDuration(DB::countUpMs);
    anim_->setEasingCurve(Motion::cubic(0.215, 0.61, 0.355, 1.0));
    connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { showValue(v.toDouble()); });
    // Shows the formatted zero straight away, so the text is not empty before the first show
    // event.
    showValue(0);
}

// Every change of the number passes through here, which keeps shown_ equal to what the text says.
// The formatter also receives the values between start and target, so it must cope with fractions
// such as 12.37 even when the target is whole. Without a formatter the plain number is shown.
void CountUpText::showValue(double value) {
    shown_ = value;
    setText(formatter_ ? formatter_(value) : QString::number(value));
}

// Moves from the number on screen to the target. With reduced motion the target appears in one
// step and the animation never starts.
void CountUpText::animateTo(double target) {
    anim_->stop();
    if (Motion::reduced()) {
        showValue(target);
        return;
    }
    // Starting at shown_ rather than 0 is what makes startFrom work: after startFrom(40) a target
    // of 100 counts from 40 to 100. Both ends are doubles, so the steps between them are doubles
    // too.
    anim_->setStartValue(shown_);
    anim_->setEndValue(target);
    anim_->start();
}

// Has an effect only before the first show event; later calls are ignored so that they cannot
// disturb a running or finished count. The target stays as it was.
void CountUpText::startFrom(double value) {
    if (!started_) showValue(value);
}

void CountUpText::showEvent(QShowEvent* event) {
    AppText::showEvent(event);
    // Show events come again whenever the widget is hidden and shown, for example on a page
    // change. The flag lets the count run once and leaves the final number in place afterwards.
    if (started_) return;
    started_ = true;
    animateTo(target_);
}

// ---- FillBar ----

FillBar::Look FillBar::shareLook() { return {DB::barHeight, DB::barRadius, Palette::raised}; }

// The fraction is clamped here, once, so painting can rely on 0..1. The height is fixed to the
// size hint while the width takes what the layout offers.
FillBar::FillBar(double fraction, const ColorRole& color, Look look, QWidget* parent)
    : QWidget(parent), fill_(clampUnit(fraction)), color_(color), look_(std::move(look)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    followTheme(this);
}

// The width is only a nominal ten times the height, because the expanding policy lets the layout
// stretch it.
QSize FillBar::sizeHint() const { return QSize(look_.height * 10, look_.height); }

void FillBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // Centres the bar vertically if the widget is ever given more height than the look asks for.
    const QRectF track(0, (height() - look_.height) / 2.0, width(), look_.height);
    p.setBrush(look_.track.current());
    p.drawRoundedRect(track, look_.radius, look_.radius);
    // An empty bar shows its track alone. Otherwise the filled part starts at the left edge: with
    // a width of 200 and a fill of 0.25 it is 50 wide.
    if (fill_ <= 0) return;
    QRectF filled = track;
    filled.setWidth(track.width() * fill_);
    p.setBrush(color_.current());
    p.drawRoundedRect(filled, look_.radius, look_.radius);
}

// ---- DashboardSectionCard ----

DashboardSectionCard::DashboardSectionCard(const QString& title, const QString& icon, QWidget* body, QWidget* trailing,
                                           std::optional<ColorRole> accent, QWidget* parent)
    : CardFrame(Palette::surface, Palette::border, Radius::panel, parent), accent_(std::move(accent)) {
    setShadow(true);
    auto* column = new QVBoxLayout(this);
    // The layout covers the whole widget including the space kept for the shadow, so that room is
    // added to the padding.
    column->setContentsMargins(QMargins(Spacing::xl, Spacing::xl, Spacing::xl, Spacing::xl) + shadowRoom());
    column->setSpacing(Spacing::lg);
    auto* header = bareRow(Spacing::md);
    // Without an accent the icon falls back to the primary colour, while restyle gives the title
    // the plain text colour.
    const ColorRole iconColor = accent_.value_or(Palette::primary);
    icon_ = new IconView(icon, IconSize::lg, iconColor, this);
    icon_->setBox(DM::sectionIconBox, tinted(iconColor, DB::headerIconTint), Radius::control);
    header->addWidget(icon_);
    title_ = new AppText(title, AppTextStyles::titleMedium(), 1, this);
    header->addWidget(title_, 1);
    // Both the trailing widget and the body may be null and are then left out. Those given become
    // children of the card through its layout, so the card deletes them.
    if (trailing) header->addWidget(trailing);
    column->addLayout(header);
    if (body) column->addWidget(body);
    restyle();
    followTheme(this, [this] { restyle(); });
}

// Runs from the constructor and again on a theme change, since the title's style stores a colour
// and not a role.
void DashboardSectionCard::restyle() {
    TextStyle style = AppTextStyles::titleMedium();
    style.color = accent_ ? accent_->current() : Palette::textPrimary();
    title_->setStyle(style);
}

// ---- CompletionRateBar ----

QString CompletionRateBar::percentText(double percentage) {
    // Rounds to one decimal before the settings add the percent sign, so 87.456 goes in as "87.5".
    // It also formats each step of the count.
    return SettingsService::instance().formatPercent(QString::number(percentage, 'f', 1));
}

CompletionRateBar::CompletionRateBar(const QString& label, double percentage, QWidget* parent) : QWidget(parent) {
    // The percentage is on a 0..100 scale, and only the bar divides it: 87.5 fills 0.875 of the
    // width. At 120 the text still says 120 while the bar stops at full.
    auto* column = bareColumn(this, Spacing::sm);
    auto* row = bareRow(Spacing::sm);
    label_ = new AppText(label, AppTextStyles::bodySmall().withColor(Palette::textMuted()), 1, this);
    row->addWidget(label_, 1);
    value_ = new CountUpText(
        percentage, &CompletionRateBar::percentText,
        AppTextStyles::bodyMediumStrong().withWeight(DB::strongWeight).withColor(Palette::success()), 1, this);
    row->addWidget(value_);
    column->addLayout(row);
    // The rate's bar is taller and lies on the page's colour.
    bar_ = new FillBar(percentage / 100.0, Palette::success,
                       {DB::rateBarHeight, DB::rateBarRadius, Palette::background}, this);
    column->addWidget(bar_);
    followTheme(this, [this] { label_->setStyle(AppTextStyles::bodySmall().withColor(Palette::textMuted())); });
}

// ---- JobCountTile ----

JobCountTile::JobCountTile(const QString& label, const ColorRole& color, double value, NumberFormatter formatter,
                           QWidget* parent)
    : QWidget(parent), color_(color) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Spacing::md, Spacing::md, Spacing::md, Spacing::md);
    column->setSpacing(Spacing::xs);
    value_ =
        new CountUpText(value, std::move(formatter),
                        AppTextStyles::titleLarge().withWeight(DB::boldWeight).withColor(color.current()), 1, this);
    value_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    column->addWidget(value_);
    // The label may wrap to two lines, and its minimum height reserves both even for a short text.
    // A line height of 15.4 gives 30.8, rounded up to 31, plus the slack.
    label_ = new AppText(label, smallLabelStyle(color.current()), 2, this);
    label_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // Room for both lines, so that tiles in a row stay the same height.
    label_->setMinimumHeight(int(std::ceil(label_->style().lineHeightPx() * 2)) + Layout::clampedTextSlack);
    column->addWidget(label_);
    followTheme(this);
}

// Paints only the tinted box; the number and label are child widgets and are drawn on top of it.
void JobCountTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(tinted(color_, DB::countTileTint).current());
    p.drawRoundedRect(QRectF(rect()), DB::countTileRadius, DB::countTileRadius);
}

// ---- ShareBarRow ----

namespace {
class ShareDot : public QWidget {
public:
    ShareDot(const ColorRole& color, QWidget* parent) : QWidget(parent), color_(color) {
        setFixedSize(DB::shareDot, DB::shareDot);
        followTheme(this);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(color_.current());
        p.drawRoundedRect(QRectF(rect()), DB::shareDotRadius, DB::shareDotRadius);
    }

private:
    ColorRole color_;
};
}  // namespace

ShareBarRow::ShareBarRow(const QString& label, double share, const ColorRole& color, double value,
                         NumberFormatter formatter, QWidget* parent)
    : QWidget(parent) {
    // The share and the value are independent: the share sets the bar, which is drawn at its final
    // length at once, and the value sets the number that counts up.
    auto* column = bareColumn(this, DB::barGap);
    auto* row = bareRow(Spacing::sm);
    row->addWidget(new ShareDot(color, this), 0, Qt::AlignVCenter);
    label_ = new AppText(label, AppTextStyles::bodySmall(), 1, this);
    row->addWidget(label_, 1);
    value_ = new CountUpText(value, std::move(formatter),
                             AppTextStyles::bodyMediumStrong().withWeight(DB::strongWeight), 1, this);
    row->addWidget(value_);
    column->addLayout(row);
    bar_ = new FillBar(share, color, FillBar::shareLook(), this);
    column->addWidget(bar_);
    followTheme(this, [this] {
        label_->setStyle(AppTextStyles::bodySmall());
        value_->setStyle(AppTextStyles::bodyMediumStrong().withWeight(DB::strongWeight));
    });
}

// ---- StatChip ----

StatChip::StatChip(const QString& icon, const QString& label, const ColorRole& color, bool fullWidth, double value,
                   NumberFormatter formatter, QWidget* parent)
    : QWidget(parent), color_(color), fullWidth_(fullWidth) {
    // Maximum makes the size hint the upper limit, so a layout cannot stretch a chip that is not
    // full width.
    setSizePolicy(fullWidth ? QSizePolicy::Expanding : QSizePolicy::Maximum, QSizePolicy::Preferred);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(DB::statChipPadding, DB::statChipPadding, DB::statChipPadding, DB::statChipPadding);
    row->setSpacing(Spacing::sm);
    row->addWidget(new IconView(icon, DB::statChipIcon, color, this), 0, Qt::AlignVCenter);
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    label_ = new AppText(label, smallLabelStyle(Palette::textMuted()), 1, this);
    column->addWidget(label_);
    value_ =
        new CountUpText(value, std::move(formatter),
                        AppTextStyles::bodySmall().withWeight(DB::strongWeight).withColor(color.current()), 1, this);
    column->addWidget(value_);
    // The stretch hands spare width to the texts in a full-width chip, which keeps the icon at the
    // left.
    row->addLayout(column, fullWidth ? 1 : 0);
    followTheme(this, [this] { label_->setStyle(smallLabelStyle(Palette::textMuted())); });
}

void StatChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(tinted(color_, DB::chipBorderTint).current(), DM::cardBorder));
    p.setBrush(tinted(color_, DB::chipTint).current());
    const double half = DM::cardBorder / 2;
    p.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), Radius::control, Radius::control);
}

// ---- ClientStatTile ----

ClientStatTile::ClientStatTile(const QString& icon, const QString& label, const QString& value, const ColorRole& color,
                               QWidget* parent)
    : CardFrame(Palette::surface, Palette::border, DM::statCardRadius, parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(Spacing::lg, Spacing::lg, Spacing::lg, Spacing::lg);
    row->setSpacing(Spacing::md);
    auto* iconBox = new IconView(icon, IconSize::lg, color, this);
    iconBox->setBox(DM::statIconBox, tinted(color, DB::statTileTint), Radius::control);
    row->addWidget(iconBox, 0, Qt::AlignVCenter);
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    value_ = new AppText(value, AppTextStyles::titleLarge().withColor(color.current()), 2, this);
    label_ = new AppText(label, AppTextStyles::caption(), 2, this);
    // Equal stretches above and below keep the two texts centred when a taller neighbour makes the
    // tile grow.
    column->addStretch(1);
    column->addWidget(value_);
    column->addWidget(label_);
    column->addStretch(1);
    row->addLayout(column, 1);
    // The role is captured by copy because the callback outlives the constructor's reference
    // parameter.
    followTheme(this, [this, color] {
        value_->setStyle(AppTextStyles::titleLarge().withColor(color.current()));
        label_->setStyle(AppTextStyles::caption());
    });
}

// ---- ContactInfoRow ----

ContactInfoRow::ContactInfoRow(const QString& icon, const QString& label, const QString& value,
                               std::function<void()> onCopy, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(Spacing::lg, Spacing::md, Spacing::lg, Spacing::md);
    row->setSpacing(Spacing::md);
    // The icon stays level with the label when a long value makes the row taller, while the copy
    // button is centred.
    row->addWidget(new IconView(icon, IconSize::md, Palette::textMuted, this), 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    label_ = new AppText(label, AppTextStyles::hint(), 0, this);
    value_ = new AppText(value, AppTextStyles::bodyMedium(), 0, this);
    column->addWidget(label_);
    column->addWidget(value_);
    row->addLayout(column, 1);
    // Shown also without an action, doing nothing then.
    auto action = onCopy ? std::move(onCopy) : std::function<void()>([] {});
    copy_ = new IconButtonBox(QStringLiteral("content_copy"), IconSize::sm, Palette::textSecondary, Palette::background,
                              DM::copyBoxRadius, Spacing::sm, std::move(action), this);
    // The button shows only an icon, so screen readers need this name.
    copy_->setAccessibleName(uiText(QStringLiteral("common.copy")));
    row->addWidget(copy_, 0, Qt::AlignVCenter);
    followTheme(this, [this] {
        label_->setStyle(AppTextStyles::hint());
        value_->setStyle(AppTextStyles::bodyMedium());
    });
}

}  // namespace qw
