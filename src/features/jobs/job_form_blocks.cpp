/*
 * Builds the widgets the job screens put in their forms and wires their taps to the owner's
 * callbacks. The stock list reads a JSON array it does not own, makes one row per line and writes
 * steps, rate choices and removals straight back into that array before it calls onChanged. Its
 * handlers find their line by position, so the rows fit the array only as it stood when they were
 * built. The payment block works the other way round: a tap is only reported, and the block shows
 * a new state when the owner calls setValues.
 */
#include "features/jobs/job_form_blocks.h"

#include "core/translations.h"
#include "features/forms/quick_form_controls.h"
#include "features/payments/payment_sheet_parts.h"
#include "features/records/payment_text.h"
#include "settings/settings_service.h"
#include "ui/app_switch.h"
#include "ui/app_text_styles.h"
#include "ui/box_layouts.h"
#include "ui/display/app_text.h"
#include "ui/display/brand_gradient.h"
#include "ui/inputs/wrap_layout.h"
#include "ui/style/component_styles.h"
#include "ui/style/job_form_style.h"
#include "ui/style/palette.h"
#include "ui/tappable_surface.h"
#include "ui/theme_service.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace qw {

namespace M = JobFormMetrics;

namespace {
QString tx(const char* key) { return translate(QString::fromLatin1(key)); }

// Reads a number from a stock line as a whole one, rounding to the nearest: 2.6 gives 3. A key
// that is absent or holds something other than a number gives `missing`, so each caller picks the
// fallback that suits its field.
qint64 lineNumber(const Json& line, const char* key, qint64 missing) {
    const auto it = line.find(key);
    return it != line.end() && it->is_number() ? qint64(std::llround(it->get<double>())) : missing;
}
QString lineText(const Json& line, const char* key) {
    const auto it = line.find(key);
    return it != line.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}
// An absent rate stays apart from a rate of 0. The stock list relies on this: a line that stores 0
// keeps 0, and only a line without a number there falls back to the default rate.
std::optional<double> lineRate(const Json& line) {
    const auto it = line.find("tax_rate");
    if (it == line.end() || !it->is_number()) return std::nullopt;
    return it->get<double>();
}
}  // namespace

// ---- columns ----

JobFormColumns::JobFormColumns(const QList<QWidget*>& components, int spacing, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("jobFormColumns"));
    QList<QWidget*> left, right;
    bool broken = false;
    for (QWidget* c : components) {
        // Only the first break is taken out and splits the list: A, break, B, C puts A on the left
        // and B and C on the right. Once `broken` is set the kind is no longer looked at, so
        // whatever follows goes to the right column as it comes.
        if (!broken && columnChildKind(c) == ColumnChildKind::columnBreak) {
            broken = true;
            // The marker shows nothing; it stays owned here, hidden.
            c->setParent(this);
            c->hide();
            continue;
        }
        (broken ? right : left) << c;
    }
    // Both columns are made even when one has no sections, so leftColumn() and rightColumn() are
    // set in any case. The equal stretch keeps the halves the same width whatever they hold.
    auto* row = bareRow(this, gap);
    left_ = new SectionColumn(left, spacing, this);
    left_->setObjectName(QStringLiteral("jobFormLeftColumn"));
    right_ = new SectionColumn(right, spacing, this);
    right_->setObjectName(QStringLiteral("jobFormRightColumn"));
    row->addWidget(left_, 1, Qt::AlignTop);
    row->addWidget(right_, 1, Qt::AlignTop);
}

// ---- stock lines ----

JobItemStepButton::JobItemStepButton(const QString& icon, std::function<void()> onPress, QWidget* parent)
    : IconButtonBox(icon, IconSize::md, Palette::textMuted, transparentRole(), Radius::sm,
                    (M::stepButton - IconSize::md) / 2, std::move(onPress), parent) {}

// With no current rate no chip starts out chosen. The chips are fixed at construction; showing
// another choice means marking them through chips() or building a new line.
QuickJobStockLine::QuickJobStockLine(const std::vector<double>& rates, std::optional<double> current,
                                     std::function<void(double)> choose, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("quickJobStockLine"));
    auto* wrap = new WrapLayout(M::chipGap, this);
    for (const double rate : rates) {
        // Rates are doubles that may have been through arithmetic or JSON, so they are compared
        // with a tolerance: a current rate of 8.2504 still marks the 8.25 chip, as the difference
        // of 0.0004 is below 0.001.
        const bool selected = current && std::abs(*current - rate) < 0.001;
        auto* chip = new SelectionChip(SettingsService::instance().formatTaxRate(rate), selected, [choose, rate] {
            if (choose) choose(rate);
        });
        // The raw rate is kept on the chip as a property because its visible text is already
        // formatted by the settings.
        chip->setProperty("rate", rate);
        chips_ << chip;
        wrap->addWidget(chip);
    }
}

// The row reads the line while it is being built and keeps no reference to it. A later change of
// the JSON does not reach the shown quantity by itself.
JobUsedItemRow::JobUsedItemRow(const Json& line, std::function<void(int)> onStep, std::function<void()> onRemove,
                               QuickJobStockLine* rateChoice, QWidget* parent)
    : CardFrame(Palette::frostFill, Palette::frostBorder, Radius::card, parent), rates_(rateChoice) {
    setObjectName(QStringLiteral("quickJobLine"));
    auto* v = bareColumn(this, Spacing::sm, QMargins(Spacing::md, Spacing::sm, Spacing::md, Spacing::sm));
    auto* top = new QWidget(this);
    auto* h = bareRow(top, Spacing::sm);
    h->addWidget(new AppText(lineText(line, "name"), AppTextStyles::bodyMediumStrong(), 2, top), 1);
    // Makes the press handler for one direction: step(-1) serves minus and step(1) serves plus.
    // Each handler holds its own copy of onStep, and an empty callback turns the press into
    // nothing.
    const auto step = [onStep](int by) {
        return [onStep, by] {
            if (onStep) onStep(by);
        };
    };
    minus_ = new JobItemStepButton(QStringLiteral("remove"), step(-1), top);
    minus_->setObjectName(QStringLiteral("quickJobLineMinus"));
    h->addWidget(minus_);
    // A line without a quantity shows 1. The stock list's step handler uses the same fallback, so
    // the first plus on such a line goes from the shown 1 to 2 if the limit allows it.
    quantity_ =
        new AppText(QString::number(lineNumber(line, "quantity", 1)), AppTextStyles::bodyMediumStrong(), 1, top);
    quantity_->setObjectName(QStringLiteral("quickJobLineQuantity"));
    quantity_->setAlignment(Qt::AlignCenter);
    h->addWidget(quantity_);
    plus_ = new JobItemStepButton(QStringLiteral("add"), step(1), top);
    plus_->setObjectName(QStringLiteral("quickJobLinePlus"));
    h->addWidget(plus_);
    remove_ = new JobItemStepButton(
        QStringLiteral("close"),
        [onRemove] {
            if (onRemove) onRemove();
        },
        top);
    remove_->setObjectName(QStringLiteral("quickJobLineRemove"));
    h->addWidget(remove_);
    v->addWidget(top);
    // The rate choice may have been built without a parent or under another one; from here on this
    // row owns it and deletes it with itself.
    if (rates_) {
        rates_->setParent(this);
        v->addWidget(rates_);
    }
}

// The limits are checked on the result, not on the start value. With 5 as the most, 4 and +1 give
// 5, while 5 and +1 give none; 1 and -1 would reach 0 and also give none, so a line is never
// removed by stepping down.
std::optional<qint64> steppedQuantity(qint64 quantity, int step, qint64 most) {
    const qint64 next = quantity + step;
    if (next <= 0 || next > most) return std::nullopt;
    return next;
}

// `lines` must outlive this widget, since the handlers write through the pointer long after
// construction. The list does not follow changes in the array, so the owner builds a new one to
// show them.
QuickJobStockList::QuickJobStockList(Json* lines, Options options, QWidget* parent)
    : QWidget(parent), lines_(lines), options_(std::move(options)) {
    setObjectName(QStringLiteral("quickJobStockList"));
    auto* v = bareColumn(this, Spacing::sm);
    // Rate chips need both the tax flag and at least one rate to offer; otherwise the rows are
    // built without a rate choice.
    const bool rated = options_.taxDeductible && !options_.taxRates.empty();
    // A null pointer or a value that is not an array counts as no lines. No row handler exists
    // then, so the pointer is not used again, and the add button is still shown.
    const int count = lines_ && lines_->is_array() ? int(lines_->size()) : 0;
    for (int i = 0; i < count; ++i) {
        // This reference serves only the construction of the row. The handlers look the line up
        // again by index, because a reference into the array would dangle once the array grows or
        // loses an element.
        const Json& line = (*lines_)[size_t(i)];
        QuickJobStockLine* rates = nullptr;
        if (rated)
            rates = new QuickJobStockLine(options_.taxRates, lineRate(line).value_or(options_.defaultRate),
                                          [this, i](double rate) {
                                              (*lines_)[size_t(i)]["tax_rate"] = rate;
                                              if (options_.onChanged) options_.onChanged();
                                          });
        auto* row = new JobUsedItemRow(
            line,
            [this, i](int by) {
                Json& l = (*lines_)[size_t(i)];
                const qint64 quantity = lineNumber(l, "quantity", 1);
                // A line that came without a stock limit may not grow past what it holds.
                const std::optional<qint64> next = steppedQuantity(quantity, by, lineNumber(l, "max_qty", quantity));
                // A refused step leaves the line untouched and does not call onChanged, so the
                // owner hears only of real changes.
                if (!next) return;
                l["quantity"] = *next;
                if (options_.onChanged) options_.onChanged();
            },
            [this, i] {
                lines_->erase(lines_->begin() + i);
                if (options_.onChanged) options_.onChanged();
            },
            rates, this);
        rows_ << row;
        v->addWidget(row);
    }
    add_ = new QuickAddChoiceButton(
        QStringLiteral("add"), tx("jobs.add_item"),
        [this] {
            if (options_.onAdd) options_.onAdd();
        },
        this);
    add_->setObjectName(QStringLiteral("quickJobAddItem"));
    v->addWidget(add_);
}

// ---- payment ----

JobPaymentMethodChip::JobPaymentMethodChip(const QString& method, bool selected, std::function<void()> onTap,
                                           QWidget* parent)
    : SelectionChip(paymentMethodLabel(method), selected, std::move(onTap), paymentMethodIcon(method), 2, parent),
      method_(method) {
    setObjectName(QStringLiteral("jobPaymentMethodChip_") + method);
}

const QStringList& JobPaymentMethodPicker::methods() {
    static const QStringList all{QStringLiteral("CASH"), QStringLiteral("CARD"), QStringLiteral("TRANSFER")};
    return all;
}

// A `selected` value outside methods() leaves all chips unchosen. The label goes on its own line,
// and the equal stretch gives the chips the same width whatever their text.
JobPaymentMethodPicker::JobPaymentMethodPicker(const QString& selected, std::function<void(QString)> choose,
                                               QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("jobPaymentMethodPicker"));
    auto* v = bareColumn(this, Spacing::xs);
    v->addWidget(new AppText(tx("common.payment_method"), AppTextStyles::mutedBodyStyle(), 1, this));
    auto* row = new QWidget(this);
    auto* h = bareRow(row, M::chipGap);
    for (const QString& method : methods()) {
        auto* chip = new JobPaymentMethodChip(method, method == selected, [choose, method] {
            if (choose) choose(method);
        });
        chips_ << chip;
        h->addWidget(chip, 1);
    }
    v->addWidget(row);
}

// Compares each chip's stored method code, not its translated label, and sets every chip, so the
// earlier choice is cleared in the same pass.
void JobPaymentMethodPicker::setSelected(const QString& method) {
    for (JobPaymentMethodChip* chip : chips_) chip->setSelected(chip->method() == method);
}

BrandGradientText::BrandGradientText(QWidget* parent) : QWidget(parent) {
    setFont(AppTextStyles::titleMedium().font());
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The gradient is worked out while painting, so a theme change needs a repaint but no new
    // layout.
    connect(&ThemeService::instance(), &ThemeService::changed, this, qOverload<>(&QWidget::update));
}

void BrandGradientText::setText(const QString& text) {
    // Returning early on the same text avoids a new layout and repaint when the owner refreshes
    // all values at once.
    if (text == text_) return;
    text_ = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

QSize BrandGradientText::sizeHint() const {
    const QFontMetricsF fm(font());
    // Rounding up and the two spare pixels keep the glyph edges from being cut off. An advance of
    // 50.3 asks for 53; painting then starts at 53 - 50.3 - 1 = 1.7 and leaves one pixel free at
    // the right.
    return QSize(int(std::ceil(fm.horizontalAdvance(text_))) + 2, int(std::ceil(fm.height())));
}

void BrandGradientText::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFontMetricsF fm(font());
    const double w = fm.horizontalAdvance(text_);
    // The text sits at the trailing edge: right in a left-to-right layout, left in a right-to-left
    // one.
    const double x = layoutDirection() == Qt::RightToLeft ? 0 : width() - w - 1;
    // Centres the line vertically: in a height of 20, a font height of 16 with an ascent of 12
    // puts the baseline at 2 + 12 = 14.
    const double baseline = (height() - fm.height()) / 2 + fm.ascent();
    QPainterPath path;
    path.addText(QPointF(x, baseline), font(), text_);
    // The gradient spans the text's own width rather than the widget's, so a short total in a wide
    // row still shows the full run of colours.
    p.fillPath(path, brandGradient(QRectF(x, 0, w, height())));
}

QuickJobPaymentMethod::QuickJobPaymentMethod(Values values, std::function<void()> onToggleTax,
                                             std::function<void(QString)> onChoose, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("quickJobPaymentMethod"));
    auto* v = bareColumn(this, Spacing::sm);
    auto* taxLine = new QWidget;
    auto* th = bareRow(taxLine, Spacing::sm);
    th->addWidget(new AppText(tx("invoices.tax"), AppTextStyles::bodyMedium(), 2, taxLine), 1);
    tax_ = new AppText(QString(), AppTextStyles::mutedBodyStyle(), 1, taxLine);
    tax_->setObjectName(QStringLiteral("quickJobTax"));
    th->addWidget(tax_);
    // One handler serves both the row and the switch. The switch's new state is ignored because
    // the owner holds the flag and flips it itself.
    const auto toggle = [onToggleTax] {
        if (onToggleTax) onToggleTax();
    };
    switch_ = new AppSwitch(
        values.taxDeductible, [toggle](bool) { toggle(); }, taxLine);
    switch_->setObjectName(QStringLiteral("quickJobApplyTax"));
    th->addWidget(switch_);
    taxRow_ = new TappableSurface(taxLine, toggle, {}, Radius::sm, this);
    taxRow_->setObjectName(QStringLiteral("quickJobTaxRow"));
    v->addWidget(taxRow_);

    auto* totalRow = new QWidget(this);
    auto* oh = bareRow(totalRow, Spacing::sm);
    oh->addWidget(new AppText(tx("jobs.total"), AppTextStyles::bodyMediumStrong(), 1, totalRow), 1);
    total_ = new BrandGradientText(totalRow);
    total_->setObjectName(QStringLiteral("quickJobTotal"));
    oh->addWidget(total_);
    v->addWidget(totalRow);

    picker_ = new JobPaymentMethodPicker(values.paymentMethod, std::move(onChoose), this);
    v->addWidget(picker_);
    // Has to come last: setValues touches the switch, the tax text, the total and the picker,
    // which must all exist by then.
    setValues(values);
}

// The way to refresh the block after a change. The tax text is set even while it is hidden, so it
// is right as soon as the tax applies.
void QuickJobPaymentMethod::setValues(const Values& values) {
    switch_->setOn(values.taxDeductible);
    tax_->setVisible(values.taxDeductible);
    tax_->setText(values.taxText);
    total_->setText(values.totalText);
    picker_->setVisible(values.showPicker);
    picker_->setSelected(values.paymentMethod);
}

}  // namespace qw
