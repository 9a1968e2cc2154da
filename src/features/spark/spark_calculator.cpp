/*
 * Turns arithmetic typed as text into a number, or into nothing when the text is not a complete
 * calculation. evaluate runs the steps in a fixed order: normalize, tokenize, applyPercent,
 * toPostfix, evaluatePostfix. applyPercent has to come before toPostfix, because a % still in the
 * list would be handled as an operator that evaluatePostfix refuses. The middle steps report
 * unreadable input by throwing CalcFormatError, the last one by an empty result, and evaluate
 * turns both into none. No result or setting is kept between calls.
 */
#include "features/spark/spark_calculator.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>
#include <stdexcept>

namespace qw {

namespace {

// A query the calculator cannot read; the word says what stopped it.
struct CalcFormatError : std::runtime_error {
    explicit CalcFormatError(const char* word) : std::runtime_error(word) {}
};

bool isNumberChar(QChar c) { return (c >= u'0' && c <= u'9') || c == u'.' || c == u','; }

int precedence(QChar op) {
    if (op == u'+' || op == u'-') return 1;
    if (op == u'*' || op == u'/') return 2;
    return 0;
}

CalcToken number(double v, bool percent = false) {
    CalcToken t;
    t.kind = CalcTokenKind::sayi;
    t.value = v;
    t.percent = percent;
    return t;
}

CalcToken op(QChar c) {
    CalcToken t;
    t.kind = CalcTokenKind::islec;
    t.op = c;
    return t;
}

// The number a value stands for by itself: 10 marked as a percentage is 0.1. The raw 10 and its
// mark are kept apart until here because + and - must know whether their right side was a
// percentage.
double plain(const CalcValue& v) { return v.percent ? v.value / 100.0 : v.value; }

}  // namespace

QString SparkCalculator::normalize(const QString& text) {
    QString s = text.trimmed();
    for (QChar& c : s) {
        const char16_t u = c.unicode();
        if (u == 0x2212 || u == 0x2013 || u == 0x2014) c = u'-';
        if (u == 0x066A || u == 0xFF05) c = u'%';
    }
    // Takes off one closing = with the blanks around it, so "5+5 =" becomes "5+5". A second =
    // would stay in the text and make evaluate refuse the query, since = is not among its allowed
    // characters.
    static const QRegularExpression trailingEquals(QStringLiteral("\\s*=\\s*$"));
    s.replace(trailingEquals, QString());
    return s.trimmed();
}

std::optional<double> SparkCalculator::parseNumber(const QString& run, QChar decimalSeparator) {
    QString s = run.trimmed();
    if (s.isEmpty()) return std::nullopt;
    const int dots = int(s.count(u'.'));
    const int commas = int(s.count(u','));
    if (dots > 0 && commas > 0) {
        // With both kinds present the last one marks the decimals: "1.234,5" and "1,234.5" both
        // give 1234.5. If the decimal mark itself is repeated, the text keeps two dots and the
        // conversion below fails.
        if (s.lastIndexOf(u',') > s.lastIndexOf(u'.')) {
            s.remove(u'.');
            s.replace(u',', u'.');
        } else {
            s.remove(u',');
        }
    } else if (dots + commas == 1) {
        const QChar sep = dots == 1 ? QChar(u'.') : QChar(u',');
        const qsizetype at = s.indexOf(sep);
        const QString after = s.mid(at + 1);
        bool allDigits = after.size() == 3;
        for (QChar c : after) allDigits = allDigits && c >= u'0' && c <= u'9';
        // Three digits after a lone separator could be a group or decimals, and the user's
        // separator settles it: "1.234" is 1234 for a comma user and 1.234 for a dot user. With
        // any other count, as in "1.23", the separator marks decimals for both.
        if (allDigits && sep != decimalSeparator)
            s.remove(at, 1);
        else
            s[at] = u'.';
    } else if (dots + commas >= 2) {
        // A repeated separator of one kind is read as grouping: "1.234.567" gives 1234567.
        s.remove(u'.');
        s.remove(u',');
    }
    bool ok = false;
    // The C locale expects the dot that the branches above leave, whatever the language of the
    // system.
    const double v = QLocale::c().toDouble(s, &ok);
    if (!ok) return std::nullopt;
    return v;
}

std::vector<CalcToken> SparkCalculator::tokenize(const QString& s, QChar decimalSeparator) {
    std::vector<CalcToken> out;
    qsizetype i = 0;
    while (i < s.size()) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        if (isNumberChar(c)) {
            qsizetype end = i;
            while (end < s.size() && isNumberChar(s[end])) ++end;
            const std::optional<double> v = parseNumber(s.mid(i, end - i), decimalSeparator);
            if (!v) throw CalcFormatError("sayı");
            out.push_back(number(*v));
            i = end;
            continue;
        }
        if (c == u'(') {
            out.push_back(CalcToken{CalcTokenKind::solParantez, {}, 0, false});
        } else if (c == u')') {
            out.push_back(CalcToken{CalcTokenKind::sagParantez, {}, 0, false});
        } else if (c == u'+' || c == u'-' || c == u'%') {
            out.push_back(op(c));
        } else if (c == u'*' || c == u'x' || c == QChar(0x00D7)) {
            out.push_back(op(u'*'));
        } else if (c == u'/' || c == QChar(0x00F7)) {
            out.push_back(op(u'/'));
        } else {
            throw CalcFormatError("karakter");
        }
        ++i;
    }
    return out;
}

std::vector<CalcToken> SparkCalculator::applyPercent(const std::vector<CalcToken>& tokens) {
    std::vector<CalcToken> out;
    for (size_t i = 0; i < tokens.size(); ++i) {
        const CalcToken& t = tokens[i];
        if (t.kind != CalcTokenKind::islec || t.op != u'%') {
            out.push_back(t);
            continue;
        }
        // A sign after a number marks that number, which keeps its raw value. A number already
        // marked is not marked again, so in "50%%" the second sign looks for a number after it and
        // fails.
        if (!out.empty() && out.back().kind == CalcTokenKind::sayi && !out.back().percent) {
            out.back().percent = true;
            continue;
        }
        // "% 50" reads as fifty per cent too.
        if (i + 1 >= tokens.size() || tokens[i + 1].kind != CalcTokenKind::sayi) throw CalcFormatError("yüzde");
        out.push_back(number(tokens[i + 1].value, true));
        // The number after the sign has been taken into the output, so it is skipped here.
        ++i;
    }
    return out;
}

// Orders the tokens with an operator stack, so that 2+3*4 comes out as 2 3 4 * +. The list is
// taken by value because a unary minus is expanded inside it.
std::vector<CalcToken> SparkCalculator::toPostfix(std::vector<CalcToken> tokens) {
    std::vector<CalcToken> output;
    std::vector<CalcToken> stack;
    for (size_t j = 0; j < tokens.size(); ++j) {
        // Copied, since the insert below may move the storage of tokens and leave a reference
        // dangling.
        const CalcToken t = tokens[j];
        switch (t.kind) {
        case CalcTokenKind::sayi: output.push_back(t); break;
        case CalcTokenKind::solParantez: stack.push_back(t); break;
        case CalcTokenKind::sagParantez:
            while (!stack.empty() && stack.back().kind != CalcTokenKind::solParantez) {
                output.push_back(stack.back());
                stack.pop_back();
            }
            if (stack.empty()) throw CalcFormatError("parantez");
            stack.pop_back();
            break;
        case CalcTokenKind::islec: {
            const bool unary = t.op == u'-' && ((output.empty() && stack.empty()) ||
                                                (j > 0 && (tokens[j - 1].kind == CalcTokenKind::islec ||
                                                           tokens[j - 1].kind == CalcTokenKind::solParantez)));
            if (unary) {
                // -x is read as -1 * x, so it binds tighter than any binary operator around it.
                tokens.insert(tokens.begin() + qsizetype(j) + 1, {number(-1), op(u'*')});
                break;
            }
            // Popping on equal precedence too makes operators group from the left: 8-3-2 becomes 8
            // 3 - 2 -, which is 3 and not 7.
            while (!stack.empty() && stack.back().kind == CalcTokenKind::islec &&
                   precedence(stack.back().op) >= precedence(t.op)) {
                output.push_back(stack.back());
                stack.pop_back();
            }
            stack.push_back(t);
            break;
        }
        }
    }
    while (!stack.empty()) {
        if (stack.back().kind == CalcTokenKind::solParantez) throw CalcFormatError("parantez");
        output.push_back(stack.back());
        stack.pop_back();
    }
    return output;
}

std::optional<double> SparkCalculator::evaluatePostfix(const std::vector<CalcToken>& postfix) {
    std::vector<CalcValue> stack;
    for (const CalcToken& t : postfix) {
        if (t.kind == CalcTokenKind::sayi) {
            stack.push_back({t.value, t.percent});
            continue;
        }
        // Too few operands means an incomplete calculation, such as "5+".
        if (t.kind != CalcTokenKind::islec || stack.size() < 2) return std::nullopt;
        const CalcValue b = stack.back();
        stack.pop_back();
        const CalcValue a = stack.back();
        stack.pop_back();
        const double A = plain(a);
        const double B = plain(b);
        double r = 0;
        // After + or - a percentage is taken of the left side: 100 - 10 % is 100 * 0.9 = 90. For *
        // and / it is a plain fraction, so 200 * 10 % is 20.
        if (t.op == u'+')
            r = b.percent ? A * (1 + B) : A + B;
        else if (t.op == u'-')
            r = b.percent ? A * (1 - B) : A - B;
        else if (t.op == u'*')
            r = A * B;
        else if (t.op == u'/') {
            if (B == 0) return std::nullopt;
            r = A / B;
        } else
            return std::nullopt;
        // A result never carries the mark, so 100 + 10 % + 10 % is 110 and then 121.
        stack.push_back({r, false});
    }
    // Numbers with no operator between them, as in "2 (3)", leave more than one value and give
    // none.
    if (stack.size() != 1) return std::nullopt;
    return plain(stack.front());
}

std::optional<double> SparkCalculator::evaluate(const QString& query, QChar decimalSeparator) {
    const QString s = normalize(query);
    if (s.isEmpty()) return std::nullopt;
    static const QRegularExpression anyOperator(QStringLiteral("[+\\-*/x\u00D7\u00F7%]"));
    static const QRegularExpression onlyAllowed(QStringLiteral("^[0-9\\s.,+\\-*/x\u00D7\u00F7%()]+$"));
    static const QRegularExpression anyDigit(QStringLiteral("[0-9]"));
    // Without an operator the query is an ordinary search, so a bare number such as 2024 gives no
    // result.
    if (!s.contains(anyOperator) || !onlyAllowed.match(s).hasMatch() || !s.contains(anyDigit)) return std::nullopt;
    try {
        const std::vector<CalcToken> tokens = applyPercent(tokenize(s, decimalSeparator));
        if (tokens.empty()) return std::nullopt;
        const std::optional<double> v = evaluatePostfix(toPostfix(tokens));
        // Very large operands can overflow to infinity, which counts as no result.
        if (!v || !std::isfinite(*v)) return std::nullopt;
        return v;
    } catch (const CalcFormatError&) {
        return std::nullopt;
    }
}

}  // namespace qw
