#pragma once
// Marking a document paid records what its confirmed payments leave open: the document page and
// the counter's sales history both read and record that rest the same way.
#include "features/payments/payment_repo.h"
#include "features/records/invoice.h"

#include <QCoroTask>

namespace qw {

// What is left to record: nothing unless something was paid, else the total less the confirmed
// payments (tips left out), rounded to `decimals`, when above half a unit.
QCoro::Task<double> documentRestAmount(Invoice document, PaymentRepo payments, int decimals);
// The rest as one confirmed row of the document, noted "invoice_marked_paid", in the document's
// currency (the settings' when it has none). Throws what the write throws.
QCoro::Task<void> recordDocumentRestPayment(Invoice document, PaymentMethod method, double amount,
                                            PaymentRepo payments);

}  // namespace qw
