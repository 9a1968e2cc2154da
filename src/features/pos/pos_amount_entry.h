#pragma once
// The amounts the counter's dialogs type on their keypad, and the rules those
// dialogs apply to them: suggested cash amounts, the discount's limit, the
// typed quantity and a line price against its list price.
#include <QString>
#include <optional>
#include <vector>

namespace qw {

// Digits with at most one "." (never the locale's separator) and at most
// `decimals` places after it; at most 9 integer digits, no leading zero.
class PosAmountEntry {
public:
    PosAmountEntry() = default;
    explicit PosAmountEntry(int decimals, QString text = {}) : text_(std::move(text)), decimals_(decimals) {}

    // The amount written with `decimals` places, trailing zeros (and a bare
    // point) removed; empty for an amount not above 0.
    static PosAmountEntry fromAmount(int decimals, double amount);

    const QString& text() const { return text_; }
    int decimals() const { return decimals_; }
    bool isEmpty() const { return text_.isEmpty(); }
    // The text as a number; 0 when empty or unreadable.
    double value() const;

    // Each returns the entry unchanged for a key that does not fit.
    PosAmountEntry typeDigit(const QString& key) const;
    PosAmountEntry typePoint() const;
    PosAmountEntry backspace() const;

    bool operator==(const PosAmountEntry&) const = default;

private:
    QString text_;
    int decimals_ = 2;
};

inline constexpr int kPosAmountIntegerDigits = 9;

// Up to four tendered amounts for a cash sale: the exact amount, the next
// round step above it, then banknotes above it, rising.
// The quick-amount steps 1, 2, 5, 10, 20, 50, ... up to 5 x 10^9.
const std::vector<double>& roundCashSteps();
std::vector<double> quickCashAmounts(int decimals, double due);

// What is handed back: tendered minus due, rounded, 0 when not above 0.
double posChangeDue(int decimals, double due, double tendered);

// The discount dialog's typing: "percent" or "fixed" against a base (the
// cart's line amounts). A digit that would pass the limit is refused and
// raises the warning.
class PosDiscountEntry {
public:
    PosDiscountEntry(double base, int moneyDecimals, const QString& type, double value);

    const QString& type() const { return type_; }
    const PosAmountEntry& entry() const { return entry_; }
    bool overMaximum() const { return overMaximum_; }
    // 100 for "percent", the base for "fixed".
    double maximum() const;
    // The discount the typed value gives on the base.
    double discount() const;

    void typeDigit(const QString& key);
    void typePoint();
    void backspace();
    // Another type empties the entry (with that type's places); the same does nothing.
    void chooseType(const QString& type);

private:
    int decimalsOf(const QString& type) const;

    double base_;
    int moneyDecimals_;
    QString type_;
    PosAmountEntry entry_;
    bool overMaximum_ = false;
};

// The set-quantity field: a base-10 whole number above 0, else none.
std::optional<qint64> parsePosQuantity(const QString& text);

// A typed line price against the list price: 0 when nothing above 0 is typed.
double posPriceDifference(double typed, double listPrice);

}  // namespace qw
