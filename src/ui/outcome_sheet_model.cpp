/*
 * Holds the figures, texts and errors behind the two payment sheets and animates the amount field
 * when everything left is taken. Setters store a value and emit changed(), from which listeners
 * read the state again. The count-up is a loop between two objects: takeItAll() sets a target,
 * AmountCountUp sees it through changed() and runs, and its end calls finishAmountCountUp(), which
 * writes the text and clears the target. Both sheets share one amount check, so they accept the
 * same range. After close() the outcome model's guarded updates return early.
 */
#include "ui/outcome_sheet_model.h"

#include "core/log.h"
#include "core/money.h"
#include "ui/motion.h"
#include "ui/sheets/quick_add_flow.h"

#include <QVariantAnimation>
#include <algorithm>

namespace qw {

OutcomeSheetModel::OutcomeSheetModel(double total, double alreadyPaid, QObject* parent)
    : QObject(parent), total_(total), paid_(alreadyPaid), settings_(currentInvoiceSettings) {}

std::shared_ptr<const InvoiceSettings> OutcomeSheetModel::settings() const {
    // A missing source and a source that returns null both end in default settings, so callers can
    // dereference the result without a check.
    auto s = settings_ ? settings_() : nullptr;
    return s ? s : std::make_shared<const InvoiceSettings>();
}

double OutcomeSheetModel::remaining() const {
    // An overpaid document counts as settled: total 100 with 120 paid gives 0, not -20.
    return std::max(0.0, roundTo(total_ - paid_, settings()->decimalPlaces));
}

void OutcomeSheetModel::setAmountText(const QString& text) {
    if (closed_) return;
    if (text == amountText_) return;
    amountText_ = text;
    emit changed();
}

bool OutcomeSheetModel::canTakeItAll() const {
    // Rounding the difference first hides remainders below the smallest unit: with two decimals,
    // 50.00 remaining and 49.999 typed leave 0.001, which rounds to 0, so the offer goes away.
    return roundTo(remaining() - parseAmountOrZero(amountText_), settings()->decimalPlaces) > 0;
}

void OutcomeSheetModel::takeItAll() {
    if (closed_) return;
    // The typed text stays as it is until the count ends, because AmountCountUp reads it as its
    // starting figure.
    target_ = remaining();
    emit changed();
}

void OutcomeSheetModel::finishAmountCountUp() {
    if (closed_) return;
    // What remains now: a payment that arrived during the count-up is taken into account.
    const auto s = settings();
    amountText_ = s->formatNumber(remaining());
    // Must be cleared before changed() goes out: the animation has already stopped here, so
    // maybeStart() would begin a new count if it still found a target.
    target_.reset();
    emit changed();
}

double OutcomeSheetModel::openAfterSuccess(bool afterWentThrough) const {
    // With total 100, paid 30 and attempt 20, the first page shows 70 open and the went-through
    // page 50.
    const double open = total_ - paid_ - (afterWentThrough ? attempt : 0);
    return std::max(0.0, roundTo(open, settings()->decimalPlaces));
}

void OutcomeSheetModel::selectMethod(PaymentMethod method) {
    if (closed_) return;
    method_ = method;
    emit changed();
}

namespace {

// The shared amount check of the payment sheets: an error key, or none.
std::optional<QString> amountProblem(const std::optional<double>& typed, double remaining, int decimals) {
    // Written as a negated comparison so that NaN is refused along with zero and negative amounts.
    if (!typed || !(*typed > 0)) return QStringLiteral("payments.amount_invalid");
    // The half unit lets through what rounds back to the remaining amount: at two decimals and
    // 50.00 remaining, 50.004 passes and 50.01 does not.
    if (*typed > remaining + halfMoneyUnit(decimals)) return QStringLiteral("payments.amount_exceeds");
    return std::nullopt;
}

}  // namespace

std::optional<double> OutcomeSheetModel::validateAmount() {
    const int decimals = settings()->decimalPlaces;
    const std::optional<double> typed = parseAmount(amountText_);
    amountError_ = amountProblem(typed, remaining(), decimals);
    emit changed();
    if (amountError_) return std::nullopt;
    return roundTo(*typed, decimals);
}

double OutcomeSheetModel::restAfter(double amount) const {
    return roundTo(remaining() - amount, settings()->decimalPlaces);
}

void OutcomeSheetModel::setLinkText(const QString& text) {
    if (closed_) return;
    if (text == linkText_) return;
    linkText_ = text;
    linkError_.reset();
    emit changed();
}

void OutcomeSheetModel::setLinkError(std::optional<QString> key) {
    if (closed_) return;
    linkError_ = std::move(key);
    emit changed();
}

void OutcomeSheetModel::offerLinkCode(const std::optional<QString>& code) {
    // Text of spaces alone counts as empty and is replaced; anything else the user typed wins over
    // the clipboard.
    if (closed_ || !code || !linkText_.trimmed().isEmpty()) return;
    linkText_ = *code;
    emit changed();
}

void OutcomeSheetModel::toggleExpander() {
    if (closed_) return;
    expanderOpen_ = !expanderOpen_;
    emit changed();
}

bool OutcomeSheetModel::takeSound(const QString& asset) {
    if (playedSounds_.contains(asset)) return false;
    playedSounds_.insert(asset);
    return true;
}

QCoro::Task<bool> OutcomeSheetModel::checkTerminal(std::function<QCoro::Task<bool>()> probe) {
    // retryBusy_ is set before the first suspension, so a second call during a running probe
    // returns false without starting another.
    if (retryBusy_ || closed_ || !probe) co_return false;
    retryBusy_ = true;
    emit changed();
    // The coroutine does not keep its object alive, so after the wait members may be touched only
    // once this pointer has been checked.
    QPointer<OutcomeSheetModel> self(this);
    bool reachable = false;
    try {
        QCoro::Task<bool> probing = probe();
        reachable = co_await std::move(probing);
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("[PaymentOutcome] terminal check failed: ") + QString::fromUtf8(e.what()));
    }
    // The sheet may have closed (and its model gone) during the check.
    if (!self || self->closed_) co_return false;
    retryBusy_ = false;
    // Success is reported by the return value alone: the busy flag is cleared, but no changed()
    // follows, so the caller has to act on true.
    if (!reachable) emit changed();
    co_return reachable;
}

void OutcomeSheetModel::setFlow(QuickAddFlow* flow) {
    // A separate flag is needed because flow_ turns null when the flow is destroyed, so null does
    // not mean that none was ever set.
    Q_ASSERT_X(!flowSet_, "OutcomeSheetModel::setFlow", "the flow is set once");
    flowSet_ = true;
    flow_ = flow;
}

QuickAddFlow* OutcomeSheetModel::flow() const { return flow_; }

// ---------------------------------------------------------------- collect sheet

CollectSheetModel::CollectSheetModel(double remaining, bool cardBlocked, std::optional<QString> blockMessage,
                                     SettingsSource settings, QObject* parent)
    : QObject(parent),
      settings_(settings ? std::move(settings) : SettingsSource(currentInvoiceSettings)),
      decimals_(this->settings()->decimalPlaces),
      cardBlocked_(cardBlocked),
      blockMessage_(std::move(blockMessage)),
      remaining_(remaining),
      amountText_(this->settings()->formatNumber(remaining)) {}

std::shared_ptr<const InvoiceSettings> CollectSheetModel::settings() const {
    auto s = settings_ ? settings_() : nullptr;
    return s ? s : std::make_shared<const InvoiceSettings>();
}

void CollectSheetModel::setAmountText(const QString& text) {
    if (text == amountText_) return;
    amountText_ = text;
    emit changed();
}

bool CollectSheetModel::validateAmount() {
    const std::optional<double> typed = parseAmount(amountText_);
    amountError_ = amountProblem(typed, remaining_, decimals_);
    // A failed check leaves the last accepted amount in place, and rest() goes on using it. Before
    // the first success it is 0, so rest() gives the whole remaining sum.
    if (!amountError_) amount_ = roundTo(*typed, decimals_);
    emit changed();
    return !amountError_;
}

double CollectSheetModel::rest() const { return roundTo(remaining_ - amount_, decimals_); }

void CollectSheetModel::setFlow(QuickAddFlow* flow) {
    Q_ASSERT_X(!flowSet_, "CollectSheetModel::setFlow", "the flow is set once");
    flowSet_ = true;
    flow_ = flow;
}

QuickAddFlow* CollectSheetModel::flow() const { return flow_; }

QEasingCurve AmountCountUp::curve() { return Motion::cubic(0.215, 0.61, 0.355, 1.0); }

double AmountCountUp::valueAt(double from, double to, int elapsedMs) {
    // Times outside the run count as its ends: -50 ms is progress 0, 600 ms is 0.5 and 2000 ms is
    // 1, each before easing.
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
        // The animation runs from 0 to 1 with the easing already applied, so a plain linear mix
        // gives the eased figure.
        value_ = from_ + (to_ - from_) * v.toDouble();
        emit valueChanged(text());
    });
    connect(anim_, &QVariantAnimation::finished, this, [this] {
        if (model_ && model_->countUpTarget()) model_->finishAmountCountUp();
    });
    connect(model, &OutcomeSheetModel::changed, this, &AmountCountUp::maybeStart);
    connect(model, &QObject::destroyed, anim_, &QVariantAnimation::stop);
    // Picks up a target set before this object was connected, which would otherwise wait for the
    // next changed().
    maybeStart();
}

bool AmountCountUp::running() const { return anim_->state() == QAbstractAnimation::Running; }

QString AmountCountUp::text() const {
    return model_ ? model_->settings()->formatNumber(value_) : QString::number(value_);
}

void AmountCountUp::maybeStart() {
    if (!model_) return;
    const auto target = model_->countUpTarget();
    // Stopping before the end emits no finished(), so a cancelled count does not write into the
    // amount field.
    if (!target) {
        // Closed from elsewhere: nothing more to count.
        if (running()) anim_->stop();
        return;
    }
    // Any changed() of the model lands here, so a running count must be left alone or each update
    // would restart it.
    if (running()) return;
    // The end points are set before start(), since the first tick already computes from them.
    from_ = parseAmountOrZero(model_->amountText());
    to_ = *target;
    value_ = from_;
    anim_->start();
}

}  // namespace qw
