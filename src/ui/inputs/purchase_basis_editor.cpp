/*
 * Shows two basis segments, a wrapping row of tax rate chips and a net preview, all driven by one
 * set of inputs that the host owns. A tap changes nothing here: it calls the host's callback, and
 * the new choice appears once the host hands back fresh inputs through setInputs(). Those inputs,
 * the watched tax rates and theme or language changes all end in rebuild(), which brings segments,
 * chips and preview in line with the stored state. The segments live as long as the editor,
 * whereas the chips are replaced when their rates or labels change.
 */
#include "ui/inputs/purchase_basis_editor.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <cmath>

#include "core/translations.h"
#include "settings/settings_service.h"
#include "settings/tax_rates.h"
#include "ui/app_colors.h"
#include "ui/app_text_styles.h"
#include "ui/display/app_text.h"
#include "ui/inputs/wrap_layout.h"
#include "ui/motion.h"
#include "ui/style/component_styles.h"
#include "ui/style/input_metrics.h"
#include "ui/theme_rebuilder.h"
#include "ui/theme_service.h"
#include "ui/ui_text.h"

namespace qw {

namespace {

constexpr double selectedTint = 0.15;

}  // namespace

BasisChoice::BasisChoice(QString label, bool selected, int padV, std::function<void()> onTap, QWidget* parent)
    : PaintedControl(parent),
      label_(std::move(label)),
      selected_(selected),
      padV_(padV),
      fade_(new QVariantAnimation(this)) {
    setOnTap(std::move(onTap));
    setAccessibleName(label_);
    fade_->setDuration(InputMetrics::choiceFadeMs);
    // Both ends hold the same value, so currentValue() already reads 0 or 1 before a fade has run
    // and paintBox() can use it from the first paint.
    fade_->setStartValue(selected ? 1.0 : 0.0);
    fade_->setEndValue(selected ? 1.0 : 0.0);
    fade_->setCurrentTime(fade_->duration());
    connect(fade_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    // Colours are looked up while painting, so a repaint is enough to take on a new theme.
    connect(&ThemeService::instance(), &ThemeService::changed, this, qOverload<>(&QWidget::update));
}

// The early return matters because rebuild() calls this for every segment and chip each time, and
// a repeated value must not restart a running fade.
void BasisChoice::setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    // Read before the end points change, since they determine the current value. A fade reversed
    // at 0.4 then runs from 0.4 back to 0 instead of jumping to 1 first. With reduced motion both
    // ends are the goal, so the new look shows at once.
    const double from = fade_->currentValue().toDouble();
    fade_->stop();
    fade_->setStartValue(Motion::reduced() ? (selected ? 1.0 : 0.0) : from);
    fade_->setEndValue(selected ? 1.0 : 0.0);
    fade_->start();
    update();
}

QSize BasisChoice::sizeHint() const {
    // Measured at weight 600, the heavier of the two that paintBox() uses, so the control keeps
    // its size when the label turns bold.
    const QFontMetricsF fm(AppTextStyles::buttonLabelSmall().withWeight(600).font());
    return {int(std::ceil(fm.horizontalAdvance(label_))) + 2 * InputMetrics::chipPadH,
            int(std::ceil(fm.height())) + 2 * padV_};
}

CornerRadii BasisChoice::boxRadius() const { return CornerRadii::all(Radius::control); }

void BasisChoice::paintBox(QPainter& p, const QRectF& box) {
    const double t = std::clamp(fade_->currentValue().toDouble(), 0.0, 1.0);
    const QColor fill = lerpColor(Palette::background(), tinted(Palette::primary, selectedTint)(), t);
    const QColor border = lerpColor(Palette::border(), Palette::primary(), t);
    // The border grows from 1 to 2 px. Insetting the path by half the pen width keeps the outer
    // edge on the box: at t = 0.5 the pen is 1.5 px wide and the inset 0.75 px.
    const double width = 1 + t;
    const QPainterPath path = roundedRectPath(box.adjusted(width / 2, width / 2, -width / 2, -width / 2), boxRadius());
    p.fillPath(path, fill);
    p.setPen(QPen(border, width));
    p.drawPath(path);
    // A font weight is switched here rather than blended, halfway through the fade.
    const TextStyle style = AppTextStyles::buttonLabelSmall().withWeight(t >= 0.5 ? 600 : 500);
    p.setFont(style.font());
    p.setPen(lerpColor(Palette::textPrimary(), Palette::primary(), t));
    p.drawText(box, Qt::AlignCenter, QFontMetricsF(style.font()).elidedText(label_, Qt::ElideRight, box.width()));
}

PurchaseBasisEditor::PurchaseBasisEditor(PurchaseBasisInputs inputs, std::function<void(const QString&)> onBasisChanged,
                                         std::function<void(double)> onTaxRateChanged, QWidget* parent)
    : QWidget(parent),
      inputs_(std::move(inputs)),
      onBasisChanged_(std::move(onBasisChanged)),
      onTaxRateChanged_(std::move(onTaxRateChanged)) {
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, Spacing::lg, 0, 0);
    col->setSpacing(0);
    const auto label = [this](const QString& key) {
        auto* l = new QLabel(uiText(key), this);
        applyTextStyle(l, AppTextStyles::labelMediumSpaced());
        return l;
    };
    col->addWidget(label(QStringLiteral("inventory.purchase_basis_label")));
    col->addSpacing(Spacing::sm);
    auto* row = new QHBoxLayout;
    row->setSpacing(Spacing::sm);
    // The basis string serves three purposes: the end of the translation key, the value reported
    // to the host and the property that rebuild() compares with the inputs. Segments start
    // unselected; the rebuild() at the end of the constructor marks the current one.
    for (const QString& basis : {QStringLiteral("net"), QStringLiteral("gross")}) {
        auto* s = new BasisChoice(uiText(QStringLiteral("settings.purchase_basis_") + basis), false,
                                  InputMetrics::segmentPadV, [this, basis] {
                                      if (onBasisChanged_) onBasisChanged_(basis);
                                  });
        s->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        s->setProperty("basis", basis);
        row->addWidget(s, 1);
        segments_ << s;
    }
    col->addLayout(row);
    col->addSpacing(Spacing::md);
    col->addWidget(label(QStringLiteral("inventory.purchase_tax_rate_label")));
    col->addSpacing(Spacing::sm);
    chipBox_ = new QWidget(this);
    chipLayout_ = new WrapLayout(InputMetrics::chipGap, chipBox_);
    col->addWidget(chipBox_);
    previewGap_ = new QWidget(this);
    previewGap_->setFixedHeight(InputMetrics::previewGap);
    col->addWidget(previewGap_);
    // Holds two amounts: a hiding curtain above must be able to mask them.
    preview_ = new AppText(QString(), AppTextStyles::caption(), 0, this);
    col->addWidget(preview_);

    // Started after all widgets exist, because the callback runs rebuild(), which uses them. Until
    // rates have arrived, streamRates_ is empty and the default rates stand in.
    feed_ = SettingsService::instance().watchTaxRates([this](const std::vector<double>& rates) {
        streamRates_ = rates;
        rebuild();
    });
    followThemeAndLanguage(this, [this] { rebuild(); });
    rebuild();
}

// Defined here because the header just forward-declares SettingFeed, and the unique_ptr needs the
// complete type to delete it.
PurchaseBasisEditor::~PurchaseBasisEditor() = default;

void PurchaseBasisEditor::setInputs(PurchaseBasisInputs inputs) {
    inputs_ = std::move(inputs);
    rebuild();
}

// isVisible() is also false while a parent is hidden, so the text is empty then too, even if the
// inputs call for a preview.
QString PurchaseBasisEditor::previewText() const { return preview_->isVisible() ? preview_->text() : QString(); }

void PurchaseBasisEditor::rebuild() {
    for (BasisChoice* s : segments_) s->setSelected(s->property("basis").toString() == inputs_.basis);

    const std::vector<double> base = streamRates_.value_or(defaultTaxRates());
    std::vector<double> extra;
    // The current rate joins the merge so that one missing from the settings can still be offered
    // as a chip.
    if (inputs_.taxRate) extra.push_back(*inputs_.taxRate);
    const std::vector<double> rates = mergeTaxRates(base, extra);
    QStringList labels;
    for (double rate : rates) labels << SettingsService::instance().formatTaxRate(rate);
    // The labels follow the percent layout of the document settings, which may change too.
    QStringList shownLabels;
    for (const BasisChoice* c : chips_) shownLabels << c->label();
    // Chips are kept while rates and labels stay the same. The host calls in on each change of the
    // cost text, and new chips each time would cut off running fades and replace a chip in the
    // middle of a press.
    if (rates != shownRates_ || labels != shownLabels) {
        for (BasisChoice* c : chips_) {
            chipLayout_->removeWidget(c);
            // Deletion is deferred because a chip's own tap can lead here: its callback tells the
            // host, which may call setInputs() before the tap handler has returned.
            c->deleteLater();
        }
        chips_.clear();
        for (int i = 0; i < int(rates.size()); ++i) {
            const double rate = rates[i];
            auto* chip = new BasisChoice(labels[i], false, InputMetrics::chipPadV, [this, rate] {
                if (onTaxRateChanged_) onTaxRateChanged_(rate);
            });
            chip->setParent(chipBox_);
            chip->setProperty("rate", rate);
            chipLayout_->addWidget(chip);
            chips_ << chip;
        }
        shownRates_ = rates;
    }
    // Without a tax rate no chip is selected. The comparison of doubles is exact, so the host
    // should pass back the reported rate unrounded.
    for (BasisChoice* c : chips_) c->setSelected(inputs_.taxRate && c->property("rate").toDouble() == *inputs_.taxRate);
    chipBox_->setVisible(!chips_.isEmpty());

    const SettingsService& settings = SettingsService::instance();
    const double net = netFromGross(inputs_.basis, settings.decimalPlaces(), inputs_.taxRate, inputs_.amount);
    // A net equal to the typed amount hides the line, which would otherwise show the same sum
    // twice, for example 119 and 119.
    const bool show = inputs_.basis == QLatin1String("gross") && inputs_.amount > 0 && net != inputs_.amount;
    if (show) {
        const InvoiceSettings doc = settings.invoiceSettings();
        preview_->setText(translateArgs(QStringLiteral("inventory.purchase_basis_preview"),
                                        {doc.formatMoney(inputs_.amount), doc.formatMoney(net)}));
        preview_->setStyle(AppTextStyles::caption().withColor(Palette::textSecondary()));
    }
    preview_->setVisible(show);
    // The gap is a widget rather than layout spacing so that it can disappear together with the
    // preview.
    previewGap_->setVisible(show);
    updateGeometry();
}

}  // namespace qw
