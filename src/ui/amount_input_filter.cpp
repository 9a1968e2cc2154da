/*
 * Rewrites the field's text in place to digits, '.' and ',' and then accepts it, even when nothing
 * is left.
 */
#include "ui/amount_input_filter.h"

namespace qw {

namespace {

bool passes(QChar c) { return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == u'.' || c == u','; }

}  // namespace

QValidator::State AmountInputFilter::validate(QString& input, int& pos) const {
    QString kept;
    kept.reserve(input.size());
    int cursor = pos;
    for (int i = 0; i < input.size(); ++i) {
        if (passes(input[i]))
            kept += input[i];
        else if (i < pos)
            --cursor;
    }
    input = kept;
    pos = qBound(0, cursor, int(kept.size()));
    return Acceptable;
}

QValidator* amountInputFilter(QObject* parent) { return new AmountInputFilter(parent); }

}  // namespace qw
