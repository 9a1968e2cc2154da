/*
 * Answers scan requests from a queue of prepared texts and records them for later inspection. One
 * mutex guards the queue and the record, so a test may fill or read them while a request is being
 * answered.
 */
#include "dev_receipt_scan.h"

#include "dev_backend.h"

namespace qw::dev {

void ReceiptScanStandIn::queueAnswer(const QString& response) {
    std::lock_guard<std::mutex> g(lock_);
    answers_.push_back(response);
}

std::vector<Json> ReceiptScanStandIn::requests() const {
    std::lock_guard<std::mutex> g(lock_);
    return requests_;
}

void ReceiptScanStandIn::clear() {
    std::lock_guard<std::mutex> g(lock_);
    answers_.clear();
    requests_.clear();
}

FunctionReply ReceiptScanStandIn::answer(const Json& body) {
    const std::string op = body.is_object() && body.contains("op") && body["op"].is_string()
                               ? body["op"].get<std::string>()
                               : std::string();
    // Returns before the lock, so a probe uses up no queued answer.
    if (op == "health") return FunctionReply{200, Json{{"ok", true}}};
    if (op != "scan") return FunctionReply{400, Json{{"error", "unknown op"}}};
    std::lock_guard<std::mutex> g(lock_);
    requests_.push_back(body);
    QString response = QStringLiteral("{}");
    if (!answers_.empty()) {
        // Each answer serves one scan; once the queue is empty, scans get "{}".
        response = answers_.front();
        answers_.pop_front();
    }
    return FunctionReply{200, Json{{"response", response.toStdString()}}};
}

// The handler keeps a reference, so `state` must outlive the backend's use of it.
void registerReceiptScanFunction(DevBackend& backend, ReceiptScanStandIn& state) {
    backend.registerFunction(QStringLiteral("parse-expense"),
                             [&state](const Caller&, const Json& body) { return state.answer(body); });
}

}  // namespace qw::dev
