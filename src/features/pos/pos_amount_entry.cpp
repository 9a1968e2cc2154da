/*
 * Turns keypad presses into amount text and works out the figures the counter's dialogs need from
 * it. PosAmountEntry never changes in place: a key returns a new entry, or an equal one when the
 * key does not fit. PosDiscountEntry wraps such an entry, swaps it at each accepted key and adds
 * the limit. The remaining functions are calculations that stand alone.
 */
#include "features/pos/pos_amount_entry.h"

#include "core/money.h"
#include "features/records/invoice_figures.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace qw {

PosAmountEntry PosAmountEntry::fromAmount(int decimals, double amount) {
    // Written as !(amount > 0) so that NaN also gives an empty entry.
    if (!(amount > 0)) return PosAmountEntry(decimals);
    QString text = QString::number(amount, 'f', std::max(decimals, 0));
    // Zeros are cut only when there is a point, or 100 would shrink to 1; 12.50 becomes 12.5 and
    // 12.00 becomes 12.
    if (text.contains(QLatin1Char('.'))) {
        static const QRegularExpression trailing(QStringLiteral("\\.?0+$"));
        text.remove(trailing);
    }
    if (text.isEmpty()) text = QStringLiteral("0");
    return PosAmountEntry(decimals, text);
}

double PosAmountEntry::value() const {
    bool ok = false;
    const double v = text_.toDouble(&ok);
    return ok ? v : 0;
}

PosAmountEntry PosAmountEntry::typeDigit(const QString& key) const {
    // isDigit also accepts digits of other scripts; the upper bound leaves 0 to 9.
    if (key.size() != 1 || !key[0].isDigit() || key[0] > QLatin1Char('9')) return *this;
    const qsizetype point = text_.indexOf(QLatin1Char('.'));
    if (point >= 0) {
        // In 12.34 with two places, 5 - 2 - 1 = 2 digits follow the point, so a third is refused.
        if (text_.size() - point - 1 >= decimals_) return *this;
        return PosAmountEntry(decimals_, text_ + key);
    }
    // A lone 0 is replaced, not extended: 0 then 5 gives 5.
    const QString integer = text_ == QLatin1String("0") ? QString() : text_;
    if (integer.size() >= kPosAmountIntegerDigits) return *this;
    return PosAmountEntry(decimals_, integer + key);
}

PosAmountEntry PosAmountEntry::typePoint() const {
    if (decimals_ <= 0 || text_.contains(QLatin1Char('.'))) return *this;
    return PosAmountEntry(decimals_, text_.isEmpty() ? QStringLiteral("0.") : text_ + QLatin1Char('.'));
}

PosAmountEntry PosAmountEntry::backspace() const {
    if (text_.isEmpty()) return *this;
    return PosAmountEntry(decimals_, text_.left(text_.size() - 1));
}

const std::vector<double>& roundCashSteps() {
    static const std::vector<double> steps = [] {
        std::vector<double> out;
        for (double power = 1; power <= 1e9; power *= 10)
            for (double note : {power, 2 * power, 5 * power}) out.push_back(note);
        return out;
    }();
    return steps;
}

std::vector<double> quickCashAmounts(int decimals, double due) {
    if (!(due > 0)) return {};
    const double x = roundTo(due, decimals);
    std::vector<double> out{x};
    // A due of 18 uses step 5 and gives 20; the loop then skips the 20 note as a duplicate and
    // adds 50 and 100.
    const double step = x < 100 ? 5 : x < 1000 ? 50 : x < 10000 ? 500 : 5000;
    const double even = std::ceil(x / step) * step;
    if (even > x) out.push_back(even);
    for (double note : roundCashSteps()) {
        if (out.size() >= 4) break;
        if (note <= x || std::find(out.begin(), out.end(), note) != out.end()) continue;
        out.push_back(note);
    }
    return out;
}

double posChangeDue(int decimals, double due, double tendered) {
    const double change = roundTo(tendered - due, decimals);
    return change > 0 ? change : 0;
}

// Field order matters: entry_ is built from type_ and moneyDecimals_, which must be declared
// before it.
PosDiscountEntry::PosDiscountEntry(double base, int moneyDecimals, const QString& type, double value)
    : base_(base),
      moneyDecimals_(moneyDecimals),
      type_(type == QLatin1String("percent") ? QStringLiteral("percent") : QStringLiteral("fixed")),
      entry_(PosAmountEntry::fromAmount(decimalsOf(type_), value)) {}

int PosDiscountEntry::decimalsOf(const QString& type) const {
    return type == QLatin1String("percent") ? 2 : moneyDecimals_;
}

double PosDiscountEntry::maximum() const { return type_ == QLatin1String("percent") ? 100 : base_; }

double PosDiscountEntry::discount() const {
    const double v = entry_.value();
    if (!(v > 0)) return 0;
    return qw::discountAmount({TaxLine{base_, 0}}, type_, v, moneyDecimals_);
}

void PosDiscountEntry::typeDigit(const QString& key) {
    // The digit is tried on a copy first. At 10 percent, typing 5 would make 105, above 100, so
    // the entry stays at 10.
    const PosAmountEntry candidate = entry_.typeDigit(key);
    if (candidate.value() > maximum()) {
        overMaximum_ = true;
        return;
    }
    entry_ = candidate;
    overMaximum_ = false;
}

void PosDiscountEntry::typePoint() { entry_ = entry_.typePoint(); }

void PosDiscountEntry::backspace() {
    entry_ = entry_.backspace();
    overMaximum_ = false;
}

void PosDiscountEntry::chooseType(const QString& type) {
    const QString next = type == QLatin1String("percent") ? QStringLiteral("percent") : QStringLiteral("fixed");
    if (next == type_) return;
    type_ = next;
    entry_ = PosAmountEntry(decimalsOf(type_));
    overMaximum_ = false;
}

std::optional<qint64> parsePosQuantity(const QString& text) {
    bool ok = false;
    // Text such as 1.5, or a number too big for qint64, fails the parse and gives none.
    const qint64 n = text.trimmed().toLongLong(&ok, 10);
    if (!ok || n <= 0) return std::nullopt;
    return n;
}

double posPriceDifference(double typed, double listPrice) {
    if (!(typed > 0)) return 0;
    // Negative when the typed price is below the list price: 8 against 10 gives -2.
    return typed - listPrice;
}

}  // namespace qw
