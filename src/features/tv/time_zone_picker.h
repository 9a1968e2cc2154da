#pragma once
// The searchable list of the offered time zones in a tall sheet.
#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

namespace qw {

// The chosen zone, or none when the sheet is closed another way.
QCoro::Task<std::optional<QString>> showTimeZonePicker(QPointer<QWidget> context, QString current);

}  // namespace qw
