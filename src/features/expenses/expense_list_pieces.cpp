/*
 * Builds the widgets around the expense list: the tile of one expense, the filter chips, the scan
 * pill, the totals bar and the reminder banner. They report taps through callbacks and leave
 * acting on them to the owner, which then pushes the new state back through setState, setFilter or
 * setReminders. The totals bar is the one piece that reads data itself, through four live streams
 * of the repository. Bar and banner recreate their contents on a change, whereas a chip keeps its
 * widget and blends its colours.
 */
#include "features/expenses/expense_list_pieces.h"

#include "core/translations.h"
#include "settings/settings_service.h"
#include "ui/app_button.h"
#include "ui/app_colors.h"
#include "ui/app_icons.h"
#include "ui/app_text_styles.h"
#include "ui/date_helpers.h"
#include "ui/display/app_text.h"
#include "ui/display/display_kit.h"
#include "ui/display/surface_card.h"
#include "ui/display/tile_pieces.h"
#include "ui/lists/app_scroll_area.h"
#include "ui/marquee_text.h"
#include "ui/motion.h"
#include "ui/paint_util.h"
#include "ui/style/expense_metrics.h"
#include "ui/style/expense_palette.h"
#include "ui/style/list_metrics.h"
#include "ui/style/metrics.h"
#include "ui/style/palette.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <cmath>

namespace qw {

namespace EM = ExpenseMetrics;

// The month is taken from local time, since an instant late on the last day in UTC can already lie
// in the next month for the user. For a moment in February 2024 the range runs from the 1st to the
// 29th at 23:59:59 and a fraction.
std::pair<Instant, Instant> monthRangeOf(const Instant& now) {
    const Instant local = now.toLocal();
    const int year = int(local.year()), month = local.month();
    const Instant start = Instant::local(year, month, 1);
    const Instant end = Instant::local(year, month, daysInMonth(year, month), 23, 59, 59, 999'000);
    return {start, end};
}

// Uses the same closing fraction of a second as monthRangeOf, so a chosen day that ends a month
// gives the same end as the month range.
Instant lastMomentOfDay(const QDate& day) {
    return Instant::local(day.year(), day.month(), day.day(), 23, 59, 59, 999'000);
}

namespace {

QColor categoryColorOf(const Expense& e) { return expenseCategoryColor(e.category); }

TextStyle titleStyle() {
    TextStyle s = AppTextStyles::bodyMediumStrong().withWeight(EM::tileTitleWeight);
    s.lineHeight = EM::tileTitleLineHeight;
    return s;
}

// A function rather than a constant because the danger colour is read at the call; restyle calls
// it again after a theme change.
TextStyle amountStyle() {
    return AppTextStyles::bodyMediumStrong().withWeight(EM::tileAmountWeight).withColor(Palette::danger());
}

// Returns the box for placing in an outer layout and hands its own layout out through the pointer
// for filling. With a null parent the caller must give the box to an owner.
QWidget* hbox(QWidget* parent, int spacing, QHBoxLayout** layout) {
    auto* w = new QWidget(parent);
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(spacing);
    *layout = l;
    return w;
}

}  // namespace

// ---------------------------------------------------------------- tile

ExpenseTile::ExpenseTile(Expense expense, const InvoiceSettings& settings, std::function<void()> onTap,
                         std::function<void()> onLongPress, QWidget* parent)
    : QWidget(parent), expense_(std::move(expense)) {
    setObjectName(QStringLiteral("expenseTile"));
    const QColor colour = categoryColorOf(expense_);
    // Created without a parent, because it is handed to the card further down once it is filled.
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(ListMetrics::rowCardGap);

    QHBoxLayout* top = nullptr;
    auto* topBox = hbox(content, EM::tileTopGap, &top);
    top->addWidget(
        new GradientIconTile(expenseCategoryIcon(expense_.category), colour, GradientIconTile::regular, topBox), 0,
        Qt::AlignTop);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(ListMetrics::rowCardLineGap);
    QHBoxLayout* titleRow = nullptr;
    auto* titleBox = hbox(topBox, Spacing::sm, &titleRow);
    // A blank title would leave the row without a name, so a translated placeholder is shown
    // instead. The expense itself keeps its blank title.
    const QString title =
        expense_.title.trimmed().isEmpty() ? translate(QStringLiteral("common.unknown")) : expense_.title;
    title_ = new MarqueeText(title, titleStyle(), titleBox);
    titleRow->addWidget(title_, 1);
    const QString paidKey = expense_.isPaid ? QStringLiteral("expenses.paid") : QStringLiteral("expenses.unpaid");
    // The list keeps the texts of the pills in the order they are shown: payment state, category,
    // then recurrence if there is one.
    pills_ << translate(paidKey);
    titleRow->addWidget(new StatusPill(pills_.last(), expense_.isPaid ? Palette::success() : Palette::warning(),
                                       expense_.isPaid ? QStringLiteral("check_circle") : QStringLiteral("pending"),
                                       titleBox),
                        0, Qt::AlignVCenter);
    texts->addWidget(titleBox);
    // The vendor line is created only for a vendor that is not blank, so vendor_ has to be checked
    // before use.
    if (!expense_.vendor.trimmed().isEmpty()) {
        vendor_ = new IconTextLine(QStringLiteral("storefront"), expense_.vendor, topBox);
        texts->addWidget(vendor_);
    }
    // Takes up spare height below the lines, keeping title and vendor at the top beside the icon.
    texts->addStretch(1);
    top->addLayout(texts, 1);
    // The sign is turned because an expense is money going out: a stored 25 is shown as minus 25.
    // A negative stored amount would show as positive.
    amount_ = new AppText(settings.formatMoney(-expense_.amount), amountStyle(), 1, topBox);
    amount_->setAlignment(Qt::AlignRight | Qt::AlignTop);
    top->addWidget(amount_, 0, Qt::AlignTop);
    column->addWidget(topBox);

    QHBoxLayout* strip = nullptr;
    auto* stripBox = hbox(nullptr, Spacing::xsPlus, &strip);
    pills_ << expenseCategoryLabel(expense_.category, expense_.customCategory);
    strip->addWidget(new StatusPill(pills_.last(), colour, {}, stripBox));
    if (expense_.isRecurring) {
        pills_ << translate(QStringLiteral("expenses.recurring"));
        strip->addWidget(
            new StatusPill(pills_.last(), ExpensePalette::fromRecurring(), QStringLiteral("repeat"), stripBox));
    }
    strip->addStretch(1);
    strip->addWidget(
        new IconView(QStringLiteral("calendar_today"), EM::tileDateIcon, Palette::textSecondary, stripBox));
    date_ = new AppText(formatShortDate(expense_.effectiveDate()), AppTextStyles::caption(), 1, stripBox);
    strip->addWidget(date_);
    column->addWidget(new InfoPanel(
        {stripBox},
        QMargins(EM::tilePanelPadH, ListMetrics::rowPanelPadV, EM::tilePanelPadH, ListMetrics::rowPanelPadV), content));
    // Pairs with expandChild below: when the card is taller than its content, the extra height
    // gathers under the panel instead of spreading the rows.
    column->addStretch(1);

    SurfaceCard::Options o;
    o.accentColor = colour;
    o.onTap = std::move(onTap);
    o.onLongPress = std::move(onLongPress);
    o.padding = ListMetrics::rowCardPadding;
    o.cornerRadius = EM::tileRadius;
    o.expandChild = true;
    card_ = new SurfaceCard(content, o, this);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(card_);
    // Set up last, since restyle uses the title and the amount, which have to exist by then.
    followTheme(this, [this] { restyle(); });
}

void ExpenseTile::restyle() {
    // Both styles are built anew here, because a style stored at construction would keep the old
    // theme's colour.
    title_->setStyle(titleStyle());
    amount_->setStyle(amountStyle());
}

// ---------------------------------------------------------------- chips

ExpenseFilterChip::ExpenseFilterChip(QString label, const ColorRole& accent, bool selected, std::function<void()> onTap,
                                     QWidget* parent)
    : PaintedControl(parent),
      label_{std::move(label), AppTextStyles::labelMedium(), 1},
      accent_(&accent),
      selected_(selected),
      shown_(selected ? 1.0 : 0.0),
      blend_(new QVariantAnimation(this)) {
    // The blend starts at its final value, so a chip created selected appears selected at once
    // without an animation. The accent is kept as a pointer to the role, which must therefore
    // outlive the chip.
    setOnTap(std::move(onTap));
    setAccessibleName(label_.text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    blend_->setDuration(EM::chipColourMs);
    blend_->setEasingCurve(Motion::easeOutCubic());
    // Each step of the animation stores the blend and repaints; the size does not depend on it, so
    // no layout is asked for.
    connect(blend_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        shown_ = v.toDouble();
        update();
    });
}

void ExpenseFilterChip::setSelected(bool selected) {
    // Owners can set the state of all chips after any change; those that already have it do not
    // restart their animation.
    if (selected == selected_) return;
    selected_ = selected;
    if (boldWhenSelected_) updateGeometry();
    blend_->stop();
    // Starts from the blend on screen, not from an end point. A chip turned off while at 0.4 runs
    // from 0.4 down to 0, without a jump.
    blend_->setStartValue(shown_);
    blend_->setEndValue(selected ? 1.0 : 0.0);
    blend_->start();
}

// Give both icons or neither: the size is reckoned from the resting icon alone, while painting
// takes the icon of the current state.
void ExpenseFilterChip::setIcons(QString selectedIcon, QString restIcon) {
    selectedIcon_ = std::move(selectedIcon);
    restIcon_ = std::move(restIcon);
    updateGeometry();
}

QSize ExpenseFilterChip::sizeHint() const {
    TextBlock label = label_;
    // Sized for the bold label so that the row does not shift when the toggle flips.
    if (boldWhenSelected_) label.style = label.style.withWeight(700);
    // Text width and padding on both sides; the icon and its gap come on top only when a resting
    // icon is set.
    double w = label.naturalWidth() + 2 * EM::chipPadH;
    if (!restIcon_.isEmpty()) w += EM::chipIcon + EM::chipIconGap;
    // The taller of text and icon decides, so a chip without an icon is as high as one with it and
    // the row stays even.
    const double h = std::max<double>(label.style.lineHeightPx(), EM::chipIcon) + 2 * EM::chipPadV;
    // Rounds up so that text is not cut, but first takes off a tiny amount: 80.0000001 from
    // floating-point sums gives 80, not 81.
    return QSize(int(std::ceil(w - 1e-6)), int(std::ceil(h - 1e-6)));
}

CornerRadii ExpenseFilterChip::boxRadius() const { return CornerRadii::all(Radius::control); }

void ExpenseFilterChip::paintBox(QPainter& p, const QRectF& box) {
    // The role is asked at paint time, so a repaint after a theme change picks up the new accent
    // without further work.
    const QColor accent = (*accent_)();
    const QColor restFill = Palette::surface(), restBorder = Palette::border(), restText = Palette::textSecondary();
    // One blend value drives fill, border and text together: 0 is the resting look, 1 the accent
    // look, and 0.5 lies halfway in all three.
    const QColor fill = lerpColor(restFill, withAlpha(accent, EM::chipTint), shown_);
    const QColor border = lerpColor(restBorder, accent, shown_);
    const QColor text = lerpColor(restText, accent, shown_);
    p.setPen(QPen(border, 1));
    p.setBrush(fill);
    // A pen of width 1 is centred on its path. Moving the path in by half a pixel keeps the whole
    // border inside the box and on full pixels.
    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), Radius::control, Radius::control);
    QRectF inner = box.adjusted(EM::chipPadH, EM::chipPadV, -EM::chipPadH, -EM::chipPadV);
    // Icon and bold weight switch at once with the state, while the colours are still blending.
    const QString icon = selected_ ? selectedIcon_ : restIcon_;
    if (!icon.isEmpty()) {
        AppIcons::paint(p, QRectF(inner.left(), inner.center().y() - EM::chipIcon / 2.0, EM::chipIcon, EM::chipIcon),
                        icon, text);
        // The label starts after the icon, using up the width that sizeHint added for it.
        inner.setLeft(inner.left() + EM::chipIcon + EM::chipIconGap);
    }
    TextBlock label = label_;
    if (boldWhenSelected_ && selected_) label.style = label.style.withWeight(700);
    const double lh = label.style.lineHeightPx();
    label.paint(p, QRectF(inner.left(), inner.center().y() - lh / 2, inner.width(), lh), text, Qt::AlignLeft,
                layoutDirection());
}

ReceiptScanPill::ReceiptScanPill(std::function<void()> onTap, int height, QWidget* parent)
    : PaintedControl(parent),
      label_{translate(QStringLiteral("expenses.ai_scan_button")), AppTextStyles::labelLarge().withWeight(700), 1},
      height_(height) {
    setOnTap(std::move(onTap));
    setAccessibleName(label_.text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// The height comes from the constructor, so the pill can match its neighbours; only the width
// follows the translated label.
QSize ReceiptScanPill::sizeHint() const {
    const double w = label_.naturalWidth() + 2 * EM::scanPillPadH + EM::scanPillIcon + EM::chipIconGap;
    return QSize(int(std::ceil(w - 1e-6)), height_);
}

// Half the height gives fully round ends, and paintBox draws the same shape, so both agree while
// the box has the height asked for.
CornerRadii ReceiptScanPill::boxRadius() const { return CornerRadii::all(height_ / 2.0); }

QColor ReceiptScanPill::rippleColor() const { return withAlpha(Palette::onAccent(), 0.2); }

void ReceiptScanPill::paintBox(QPainter& p, const QRectF& box) {
    const QColor start = Palette::primary();
    // The fill runs from the left edge to the right in one colour, with just its opacity changing
    // towards the end.
    QLinearGradient fill(box.topLeft(), box.topRight());
    fill.setColorAt(0, start);
    fill.setColorAt(1, withAlpha(start, EM::scanGradientEnd));
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    const QColor content = Palette::onAccent();
    QRectF inner = box.adjusted(EM::scanPillPadH, 0, -EM::scanPillPadH, 0);
    AppIcons::paint(
        p, QRectF(inner.left(), inner.center().y() - EM::scanPillIcon / 2.0, EM::scanPillIcon, EM::scanPillIcon),
        QStringLiteral("document_scanner"), content);
    inner.setLeft(inner.left() + EM::scanPillIcon + EM::chipIconGap);
    const double lh = label_.style.lineHeightPx();
    label_.paint(p, QRectF(inner.left(), inner.center().y() - lh / 2, inner.width(), lh), content, Qt::AlignLeft,
                 layoutDirection());
}

ExpenseCategoryChips::ExpenseCategoryChips(std::function<void(std::optional<QString>)> onCategory,
                                           std::function<void()> onUnpaid, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("expenseCategoryChips"));
    auto* row = new QWidget;
    row->setAutoFillBackground(false);
    auto* l = new QHBoxLayout(row);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(EM::chipGap);
    // Each chip's handler keeps its own copy of the callback and value, because it runs long after
    // this constructor has ended. A tap reports the value and does not select the chip; that
    // happens when the owner calls setState.
    auto add = [&](const QString& label, std::optional<QString> value) {
        auto* chip = new ExpenseFilterChip(label, Palette::primary, !value, [onCategory, value] {
            if (onCategory) onCategory(value);
        });
        chips_ << chip;
        l->addWidget(chip);
    };
    // "All" stands for no category. Its missing value also makes it the chip that starts out
    // selected.
    add(translate(QStringLiteral("common.all")), std::nullopt);
    // This order is relied on by setState, which finds a chip's category by its position.
    for (const ExpenseCategory& c : expenseCategories())
        add(translate(QString::fromLatin1(c.key)), QString::fromLatin1(c.key));
    unpaid_ = new ExpenseFilterChip(translate(QStringLiteral("expenses.unpaid_only")), Palette::warning, false,
                                    std::move(onUnpaid));
    unpaid_->setIcons(QStringLiteral("filter_alt_filled"), QStringLiteral("filter_alt"));
    // Makes the chip reserve the width of its bold label even while it is off.
    unpaid_->setBoldWhenSelected(true);
    l->addWidget(unpaid_);
    l->addStretch(1);
    // The row can be wider than the screen, so it scrolls sideways instead of squeezing the chips.
    auto* scroll = new AppScrollArea(row, Qt::Horizontal, this);
    scroll->viewport()->setAutoFillBackground(false);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(scroll);
}

// Only updates the look and calls neither callback, so an owner can call it from within them.
void ExpenseCategoryChips::setState(const std::optional<QString>& category, bool unpaidOnly) {
    for (qsizetype i = 0; i < chips_.size(); ++i) {
        // Position 0 is "all", which shifts the categories by one: chip 3 stands for entry 2 of
        // the category list. A category that is not in the list leaves all of these chips
        // unselected.
        const std::optional<QString> value =
            i == 0 ? std::nullopt : std::optional<QString>(QString::fromLatin1(expenseCategories()[i - 1].key));
        chips_[i]->setSelected(value == category);
    }
    unpaid_->setSelected(unpaidOnly);
}

// ---------------------------------------------------------------- totals

ExpenseTotalsBar::ExpenseTotalsBar(ExpenseRepo repo, std::function<InvoiceSettings()> settings, QWidget* parent)
    : QWidget(parent), repo_(std::move(repo)), settings_(std::move(settings)), grow_(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("expenseTotalsBar"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The row is not put in a layout of the bar, because a layout would squash it while the bar is
    // partly open. Its geometry is set by hand in rebuild and resizeEvent instead.
    row_ = new CardFrame(Palette::surface, Palette::border, Radius::card, this);
    rowLayout_ = new QHBoxLayout(row_);
    rowLayout_->setContentsMargins(EM::totalsPadH, EM::totalsPadV, EM::totalsPadH, EM::totalsPadV);
    rowLayout_->setSpacing(Spacing::sm);
    grow_->setDuration(EM::totalsMs);
    grow_->setEasingCurve(Motion::easeOutCubic());
    // open_ is the share of the full height now shown. Each step changes sizeHint through it, so
    // the surrounding layout has to be told; at 0 the bar is hidden and gives up its place.
    connect(grow_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        open_ = v.toDouble();
        setVisible(open_ > 0);
        updateGeometry();
    });
    // Stays hidden until a count above 0 arrives and starts the growth.
    hide();
    // Row, layout and animation must exist before this, as rebuild uses all three.
    followTheme(this, [this] { rebuild(); });
    connect(&Translations::instance(), &Translations::languageChanged, this, [this] { rebuild(); });
}

void ExpenseTotalsBar::setFilter(const ExpenseListFilter& filter) {
    // An unchanged filter keeps the running streams, so a repeated call does not query again.
    if (filter_ == filter) return;
    filter_ = filter;
    // The old streams end here; their figures stay on screen until the new ones answer.
    auto follow = [this](auto& stream, auto next, auto apply) {
        // Assigning the new stream lets go of the old one before listening starts, so the figures
        // follow the new filter from here on.
        stream = std::move(next);
        stream.listen([this, apply](const auto& values) {
            // Works on a copy so that the old and new figures can be compared. An answer that
            // changes nothing costs no rebuild.
            Figures f = figures_;
            // A stream that answers without a value counts as 0.
            apply(f, values.empty() ? 0 : values.front());
            if (f == figures_) return;
            figures_ = f;
            rebuild();
        });
    };
    // The four answers arrive separately, so for a moment the bar can mix figures of the old and
    // the new filter.
    follow(count_, repo_.watchCount(filter), [](Figures& f, qint64 v) { f.count = v; });
    follow(unpaid_, repo_.watchUnpaidCount(filter), [](Figures& f, qint64 v) { f.unpaid = v; });
    follow(purchases_, repo_.watchPurchasesTotal(filter), [](Figures& f, double v) { f.purchases = v; });
    follow(total_, repo_.watchTotal(filter), [](Figures& f, double v) { f.total = v; });
}

void ExpenseTotalsBar::rebuild() {
    // Spacers and stretches have no widget, so only the item itself is freed for them. takeAt
    // hands over the item, which must be deleted here; its widget belongs to the row and is
    // deleted once control is back in the event loop.
    while (QLayoutItem* item = rowLayout_->takeAt(0)) {
        if (QWidget* w = item->widget()) w->deleteLater();
        delete item;
    }
    // The settings are read again on each rebuild, so a changed currency or number format shows up
    // the next time the bar is rebuilt.
    const InvoiceSettings settings = settings_ ? settings_() : SettingsService::instance().invoiceSettings();
    auto text = [&](const QString& s, const TextStyle& style) { return new AppText(s, style, 1, row_); };
    auto chip = [&](const QString& s) {
        auto* frame = new CardFrame(Palette::raised, Palette::border, Radius::control, row_);
        auto* l = new QHBoxLayout(frame);
        l->setContentsMargins(EM::badgePadH * 2, EM::badgePadV, EM::badgePadH * 2, EM::badgePadV);
        l->addWidget(text(s, AppTextStyles::caption()));
        return frame;
    };
    const TextStyle strong = AppTextStyles::bodyMediumStrong();
    rowLayout_->addWidget(
        new IconView(QStringLiteral("account_balance_wallet"), EM::totalsIcon, Palette::danger, row_));
    rowLayout_->addWidget(text(translate(QStringLiteral("expenses.total_expenses")) + QStringLiteral(": ") +
                                   settings.formatMoney(figures_.total),
                               strong));
    // Label and badge appear only while something is unpaid, so a zero is not shown.
    if (figures_.unpaid > 0) {
        rowLayout_->addSpacing(Spacing::sm);
        rowLayout_->addWidget(text(translate(QStringLiteral("expenses.unpaid_only")),
                                   AppTextStyles::caption().withColor(Palette::warning())));
        auto* badge = new CardFrame(Palette::warning, Palette::warning, Radius::control, row_);
        auto* l = new QHBoxLayout(badge);
        l->setContentsMargins(EM::badgePadH, EM::badgePadV, EM::badgePadH, EM::badgePadV);
        l->addWidget(text(QString::number(figures_.unpaid),
                          AppTextStyles::caption().withWeight(700).withColor(Palette::onAccent())));
        rowLayout_->addWidget(badge);
    }
    rowLayout_->addStretch(1);
    // Stock purchases get a chip of their own, separate from the total on the left, and none when
    // there are none.
    if (figures_.purchases > 0)
        rowLayout_->addWidget(chip(translate(QStringLiteral("reports.inventory_purchases")) + QStringLiteral(": ") +
                                   settings.formatMoney(figures_.purchases)));
    rowLayout_->addWidget(chip(translatePlural(QStringLiteral("common.item_count"), figures_.count)));
    // The count alone decides whether the bar is open: expenses that add up to 0 still show it.
    const double target = figures_.count > 0 ? 1.0 : 0.0;
    // An animation already heading for this target is left to run, so figures arriving one after
    // another do not restart it. At 0.3 on the way to 1, a new total changes nothing here, but a
    // count of 0 turns the movement round from 0.3.
    if (target != grow_->endValue().toDouble() || grow_->state() != QAbstractAnimation::Running) {
        if (target != open_) {
            grow_->stop();
            grow_->setStartValue(open_);
            grow_->setEndValue(target);
            grow_->start();
        }
    }
    // The new contents may want another height, and with no layout around the row nothing else
    // would resize it.
    row_->setGeometry(0, 0, width(), row_->sizeHint().height());
    updateGeometry();
}

QSize ExpenseTotalsBar::sizeHint() const {
    const QSize full = row_->sizeHint();
    // A row 48 high gives a bar of 24 at half open. The width is not scaled, so the row does not
    // reflow during the animation.
    return QSize(full.width(), int(std::round(full.height() * open_)));
}

void ExpenseTotalsBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The row keeps its full height and is cut by the bar while it grows or shrinks.
    row_->setGeometry(0, 0, width(), row_->sizeHint().height());
}

// ---------------------------------------------------------------- banner

RecurringPaymentBanner::RecurringPaymentBanner(std::function<void(const RecurringReminder&)> onCreate, QWidget* parent)
    : QWidget(parent), onCreate_(std::move(onCreate)) {
    // Starts out hidden and empty; the banner appears once setReminders brings at least one
    // reminder.
    setObjectName(QStringLiteral("recurringPaymentBanner"));
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    followTheme(this, [this] { rebuild(); });
    hide();
}

// The busy set holds expense ids. The reminder shown has a loading button while its id is in the
// set, so call this again when the work starts and when it ends.
void RecurringPaymentBanner::setReminders(QList<RecurringReminder> reminders, const QSet<QString>& busy) {
    reminders_ = std::move(reminders);
    busy_ = busy;
    rebuild();
}

void RecurringPaymentBanner::rebuild() {
    // Deletion is put off because a rebuild can be set off by a tap on the button inside this
    // content, and the button must survive its own handler.
    if (content_) content_->deleteLater();
    content_ = nullptr;
    // The button goes with the old content. Clearing the pointer keeps it from dangling when the
    // list is empty and no new button is made.
    create_ = nullptr;
    setVisible(!reminders_.isEmpty());
    if (reminders_.isEmpty()) return;
    // Only the first reminder is shown in full, so the caller's order decides which one; the
    // others are merely counted at the side.
    const RecurringReminder& first = reminders_.first();
    // Builds a role with a dark and a light tint of the primary colour, so the frame has a fitting
    // fill in both themes.
    const ColorRole tint{"expenseBannerFill", withAlpha(Palette::primary.dark, EM::bannerTint),
                         withAlpha(Palette::primary.light, EM::bannerTint)};
    const ColorRole edge{"expenseBannerBorder", withAlpha(Palette::primary.dark, EM::bannerBorder),
                         withAlpha(Palette::primary.light, EM::bannerBorder)};
    auto* frame = new CardFrame(tint, edge, EM::bannerRadius, this);
    content_ = frame;
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(EM::bannerPadding, EM::bannerPadding, EM::bannerPadding, EM::bannerPadding);
    row->setSpacing(Spacing::md);
    row->addWidget(new IconView(QStringLiteral("notifications"), EM::bannerIcon, Palette::primary, frame), 0,
                   Qt::AlignTop);
    auto* column = new QVBoxLayout();
    column->setSpacing(Spacing::xxs);
    auto text = [&](const QString& s, const TextStyle& style, int lines = 1) {
        return new AppText(s, style, lines, frame);
    };
    column->addWidget(text(translate(QStringLiteral("expenses.payment_reminder")),
                           AppTextStyles::caption().withWeight(700).withColor(Palette::primary())));
    column->addWidget(text(first.expense.title, AppTextStyles::bodyMediumStrong(), 2));
    const QString category = expenseCategoryLabel(first.expense.category, first.expense.customCategory);
    // Checks the stored category, not the label, so an expense without a category gets no line
    // even if the label has a text.
    if (!first.expense.category.isEmpty()) column->addWidget(text(category, AppTextStyles::caption()));
    if (!first.expense.description.trimmed().isEmpty())
        column->addWidget(text(first.expense.description, AppTextStyles::caption(), 2));
    QHBoxLayout* dateRow = nullptr;
    auto* dateBox = hbox(frame, Spacing::xs, &dateRow);
    dateRow->addWidget(new IconView(QStringLiteral("calendar_today"), IconSize::xs, Palette::textSecondary, dateBox));
    dateRow->addWidget(text(translate(QStringLiteral("expenses.next_payment")) + QStringLiteral(": ") +
                                formatShortDate(first.nextPaymentDate),
                            AppTextStyles::caption()));
    // A payment due today or overdue gets no days badge; the button's wording tells the two cases
    // apart instead.
    if (first.daysUntilPayment > 0) {
        auto* badge = new CardFrame(Palette::warning, Palette::warning, Radius::control, dateBox);
        auto* l = new QHBoxLayout(badge);
        l->setContentsMargins(EM::badgePadH, EM::badgePadV, EM::badgePadH, EM::badgePadV);
        l->addWidget(text(translatePlural(QStringLiteral("expenses.days_left"), double(first.daysUntilPayment)),
                          AppTextStyles::caption().withWeight(700).withColor(Palette::onAccent())));
        dateRow->addSpacing(Spacing::xs);
        dateRow->addWidget(badge);
    }
    dateRow->addStretch(1);
    column->addWidget(dateBox);
    row->addLayout(column, 1);
    auto* side = new QVBoxLayout();
    side->setSpacing(Spacing::xs);
    // A copy, because the handler runs later and the callback may replace the list through
    // setReminders, which would leave a reference pointing at a removed entry.
    const RecurringReminder item = first;
    create_ = new AppButton(
        translate(first.daysUntilPayment > 0 ? QStringLiteral("expenses.create")
                                             : QStringLiteral("expenses.create_now")),
        [this, item] {
            if (onCreate_) onCreate_(item);
        },
        ButtonVariant::primary, ButtonSize::small, frame);
    create_->setIcon(QStringLiteral("add"));
    create_->setLoading(busy_.contains(first.expense.id));
    side->addWidget(create_, 0, Qt::AlignRight);
    // Counts the reminders besides the one shown: three in the list give "+2", a single one gives
    // no counter.
    if (reminders_.size() > 1)
        side->addWidget(text(QStringLiteral("+") + QString::number(reminders_.size() - 1),
                             AppTextStyles::caption().withWeight(700).withColor(Palette::primary())),
                        0, Qt::AlignRight);
    side->addStretch(1);
    row->addLayout(side);
    layout()->addWidget(frame);
}

}  // namespace qw
