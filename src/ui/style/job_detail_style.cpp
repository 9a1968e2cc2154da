/*
 * Defines the job detail colours from hex literals; profit, cash and signed_ hold the same green
 * as separate roles, so one can change without the others.
 */
#include "ui/style/job_detail_style.h"

namespace qw::JobDetailPalette {
namespace {
// fromRgb ignores the top byte and gives an opaque colour: 0x2563EB becomes 37, 99, 235.
QColor rgb(unsigned v) { return QColor::fromRgb(QRgb(v)); }
}  // namespace
const ColorRole price{"jobDetailPrice", rgb(0x2563EB), rgb(0x2563EB)};
const ColorRole cost{"jobDetailCost", rgb(0xEF4444), rgb(0xEF4444)};
const ColorRole profit{"jobDetailProfit", rgb(0x10B981), rgb(0x10B981)};
const ColorRole refund{"jobDetailRefund", rgb(0xF59E0B), rgb(0xF59E0B)};
const ColorRole cash{"jobDetailCash", rgb(0x10B981), rgb(0x10B981)};
const ColorRole card{"jobDetailCard", rgb(0x06B6D4), rgb(0x06B6D4)};
const ColorRole transfer{"jobDetailTransfer", rgb(0x9C27B0), rgb(0x9C27B0)};
const ColorRole otherMethod{"jobDetailOtherMethod", rgb(0x94A3B8), rgb(0x64748B)};
// The trailing underscore is needed because signed is a C++ keyword.
const ColorRole signed_{"jobDetailSigned", rgb(0x10B981), rgb(0x10B981)};
const ColorRole placeholder{"jobDetailPlaceholder", rgb(0x0A0F1A), rgb(0xF8FAFC)};
const ColorRole signatureBack{"jobDetailSignatureBack", rgb(0xFFFFFF), rgb(0xFFFFFF)};
}  // namespace qw::JobDetailPalette
