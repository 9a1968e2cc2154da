#include "ui/outcome_sheet_model.h"

#include "core/money.h"
#include "ui/motion.h"

#include <QVariantAnimation>
#include <algorithm>

namespace qw {

OutcomeSheetModel::OutcomeSheetModel(double total, double alreadyPaid, QObject* parent)
    : QObject(parent), total_(total), paid_(alreadyPaid), settings_(currentInvoiceSettings) {}

std::shared_ptr<const InvoiceSettings> OutcomeSheetModel::settings() const {
    auto s = settings_ ? settings_() : nullptr;
    return s ? s : std::make_shared<const InvoiceSettings>();
}

void OutcomeSheetModel::setTotal(double total) {
    if (closed_) return;
    if (total == total_) return;
    total_ = total;
    emit changed();
}

void OutcomeSheetModel::setAlreadyPaid(double paid) {
    if (closed_) return;
    if (paid == paid_) return;
    paid_ = paid;
    emit changed();
}

double OutcomeSheetModel::remaining() const {
    return std::max(0.0, roundTo(total_ - paid_, settings()->decimalPlaces));
}

void OutcomeSheetModel::setAmountText(const QString& text) {
    if (closed_) return;
    if (text == amountText_) return;
    amountText_ = text;
    emit changed();
}

bool OutcomeSheetModel::canTakeItAll() const {
    return roundTo(remaining() - parseAmountOrZero(amountText_), settings()->decimalPlaces) > 0;
}

void OutcomeSheetModel::takeItAll() {
    if (closed_) return;
    target_ = remaining();
    emit changed();
}

void OutcomeSheetModel::finishAmountCountUp() {
    if (closed_) return;
    // What remains now: a payment that arrived during the count-up is taken into account.
    const auto s = settings();
    amountText_ = s->formatNumber(remaining());
    target_.reset();
    emit changed();
}

QEasingCurve AmountCountUp::curve() { return Motion::cubic(0.215, 0.61, 0.355, 1.0); }

double AmountCountUp::valueAt(double from, double to, int elapsedMs) {
    const double t = std::clamp(double(elapsedMs) / kDurationMs, 0.0, 1.0);
    return from + (to - from) * curve().valueForProgress(t);
}

AmountCountUp::AmountCountUp(OutcomeSheetModel* model, QObject* parent)
    : QObject(parent), model_(model), anim_(new QVariantAnimation(this)) {
    anim_->setStartValue(0.0);
    anim_->setEndValue(1.0);
    anim_->setDuration(kDurationMs);
    anim_->setEasingCurve(curve());
    connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        value_ = from_ + (to_ - from_) * v.toDouble();
        emit valueChanged(text());
    });
    connect(anim_, &QVariantAnimation::finished, this, [this] {
        if (model_ && model_->countUpTarget()) model_->finishAmountCountUp();
    });
    connect(model, &OutcomeSheetModel::changed, this, &AmountCountUp::maybeStart);
    connect(model, &QObject::destroyed, anim_, &QVariantAnimation::stop);
    maybeStart();
}

bool AmountCountUp::running() const { return anim_->state() == QAbstractAnimation::Running; }

QString AmountCountUp::text() const {
    return model_ ? model_->settings()->formatNumber(value_) : QString::number(value_);
}

void AmountCountUp::maybeStart() {
    if (!model_) return;
    const auto target = model_->countUpTarget();
    if (!target) {
        // Closed from elsewhere: nothing more to count.
        if (running()) anim_->stop();
        return;
    }
    if (running()) return;
    from_ = parseAmountOrZero(model_->amountText());
    to_ = *target;
    value_ = from_;
    anim_->start();
}

}  // namespace qw
