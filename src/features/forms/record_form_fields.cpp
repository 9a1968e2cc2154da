#include "features/forms/record_form_fields.h"

#include <QVBoxLayout>
#include <QWidget>

namespace qw {

FormTextField* recordTextField(const QString& label, const QString& hint, const QString& icon, int maxLines,
                               FieldCapitalisation caps, QWidget* suffix) {
    FormTextFieldOptions o;
    o.label = label;
    o.hint = hint;
    o.prefixIcon = icon;
    o.maxLines = maxLines;
    o.capitalisation = caps;
    o.suffix = suffix;
    return new FormTextField(o);
}

QWidget* fieldColumn(const QList<QWidget*>& children, int spacing) {
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(spacing);
    for (QWidget* c : children) v->addWidget(c);
    return w;
}

}  // namespace qw
