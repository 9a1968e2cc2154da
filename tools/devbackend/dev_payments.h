#pragma once
// The card-reader side of the stand-in: the edge function "sumup-oauth/verify"
// answers the status of a card-reader transaction from the caller's own rows of
// card_reader_transactions, a table only the service role (and so the tests
// and seeding tools) writes.
#include "dev_rest.h"

namespace qw::dev {

class DevBackend;

// The account connection: "sumup-oauth/authorize" answers {"url"} of a one-time stand-in page;
// a browser opening it connects the caller's account (a payment_connections row "connected",
// account "Quillworth Test Shop", EUR) and is sent on to quillworth://sumup-connected with
// status "connected" ("denied" with decision=deny, "error" for an unknown or used address).
// "sumup-oauth/disconnect" removes the caller's rows.

// Registers the table and the functions.
void registerPaymentFunctions(DevBackend& backend);

// Seeds one transaction of `userId`: "our_ref" and/or "transaction_code" to be
// found by, and the answer's "status", "amount", "tip_amount", "currency",
// "card_last4", "card_brand"; "retryable": true answers "not found, ask again".
void seedCardReaderTransaction(DevBackend& backend, const QString& userId, Json transaction);

}  // namespace qw::dev
