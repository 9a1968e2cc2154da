#pragma once
// The colour a document's status is shown in: lists, pickers and chips use the same one.
#include "ui/style/palette.h"

#include <QString>

namespace qw {

// draft and cancelled grey, sent, pending and converted cyan, paid green, overdue red,
// refunded amber; any other status grey. Compared ignoring case.
const ColorRole& invoiceStatusColor(const QString& status);

}  // namespace qw
