#pragma once
// What documents and the point of sale ask before printing a receipt.
#include "core/json_fwd.h"

#include <QString>

namespace qw {

// The point of sale is on and does not issue invoices only.
bool receiptsEnabled();
// A document row is a receipt when its "document_type" says so (no type: an invoice).
bool isReceiptDocument(const Json& row);
// -1 for the sample types that refund ("credit_note", "receipt_refund"), else 1.
int sampleSign(const QString& sampleType);
// The two lines of a sample document (120 + 2 x 40 at 21 % tax), amounts times `sign`.
Json sampleLineItems(const QString& firstDescription, const QString& secondDescription, int sign);

}  // namespace qw
