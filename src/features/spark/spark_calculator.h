#pragma once
// Arithmetic typed into the search box: the four operations with their usual precedence,
// parentheses, unary minus, shop-counter percentages (100 + 10 % is 110), the signs x, ×
// and ÷, look-alike minus and percent characters, a trailing "=", and numbers with either
// decimal separator and with thousands separators. Anything it cannot read gives nothing.
#include <QChar>
#include <QString>
#include <optional>
#include <vector>

namespace qw {

enum class CalcTokenKind { sayi, islec, solParantez, sagParantez };

struct CalcToken {
    CalcTokenKind kind = CalcTokenKind::sayi;
    QChar op;  // for islec: one of + - * / %
    double value = 0;
    bool percent = false;
};

struct CalcValue {
    double value = 0;
    bool percent = false;
};

class SparkCalculator {
public:
    // The value of the query, or none. `decimalSeparator` is the user's (document settings),
    // which decides whether a lone separator followed by three digits groups thousands.
    static std::optional<double> evaluate(const QString& query, QChar decimalSeparator);

    // The steps, exposed for their tests; the failures they raise never leave evaluate.
    static QString normalize(const QString& text);
    static std::optional<double> parseNumber(const QString& run, QChar decimalSeparator);
    static std::vector<CalcToken> tokenize(const QString& s, QChar decimalSeparator);
    static std::vector<CalcToken> applyPercent(const std::vector<CalcToken>& tokens);
    static std::vector<CalcToken> toPostfix(std::vector<CalcToken> tokens);
    static std::optional<double> evaluatePostfix(const std::vector<CalcToken>& postfix);
};

}  // namespace qw
