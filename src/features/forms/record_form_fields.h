#pragma once
// The text fields and columns the record forms build their cards from.
#include "ui/form_text_field.h"

#include <QList>
#include <QString>

class QWidget;

namespace qw {

// A labelled field with its hint and prefix icon; `suffix` sits at its end.
FormTextField* recordTextField(const QString& label, const QString& hint, const QString& icon, int maxLines = 1,
                               FieldCapitalisation caps = FieldCapitalisation::none, QWidget* suffix = nullptr);

// The widgets one under another, `spacing` apart, without margins.
QWidget* fieldColumn(const QList<QWidget*>& children, int spacing);

}  // namespace qw
