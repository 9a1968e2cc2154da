#pragma once
// The input filter of amount fields: only digits and the two decimal marks
// get in; anything else typed or pasted is dropped, the rest kept.
#include <QValidator>

namespace qw {

class AmountInputFilter : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
};

// A filter owned by `parent`, for FormTextField::Config::inputFilter.
QValidator* amountInputFilter(QObject* parent);

}  // namespace qw
