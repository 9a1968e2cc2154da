#pragma once
// The receipt scan function of the stand-in, "parse-expense": {"op": "health"}
// answers {"ok": true}; {"op": "scan", ...} answers {"response": text} with the
// next of the answers a test queued (an empty object's text when none is
// queued). It reads no receipt: the hosted function forwards to a model, which
// the stand-in has not got. Each request is kept for the tests; statuses and
// delays come from the stand-in's faults.
#include "dev_rest.h"

#include <QStringList>
#include <deque>
#include <mutex>
#include <vector>

namespace qw::dev {

class DevBackend;
struct FunctionReply;

class ReceiptScanStandIn {
public:
    // The answer texts of the next scans, in order.
    void queueAnswer(const QString& response);
    // The scan and retry requests so far (health probes are not kept).
    std::vector<Json> requests() const;
    void clear();

    FunctionReply answer(const Json& body);

private:
    mutable std::mutex lock_;
    std::deque<QString> answers_;
    std::vector<Json> requests_;
};

// Registers "parse-expense" over `state`.
void registerReceiptScanFunction(DevBackend& backend, ReceiptScanStandIn& state);

}  // namespace qw::dev
