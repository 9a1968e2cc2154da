#pragma once
// Reading receipts with the hosted model: the prompt built here, the images as
// Base64, the hosted function "parse-expense" that forwards both to the model
// and returns its text, the JSON object found in that text, and one tax-only
// retry when a receipt gave only half of its tax. Scans of one instance run one
// after another; every instance announces its scans on the shared channel
// "ai-scan-queue" and counts the others', so a user sees how many are ahead.
#include "core/async.h"
#include "core/json_fwd.h"
#include "features/expenses/expense_form.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace qw {

class BackendClient;
class RealtimeChannel;
class RealtimeClient;

// The name the prompt gives the user's language: 28 codes, "English" for any other.
QString receiptScanLanguageName(const QString& languageCode);
// The scan prompt for the language name and the currency symbol.
QString buildReceiptScanPrompt(const QString& languageName, const QString& currencySymbol);
// The fixed prompt of the tax-only retry.
const QString& receiptTaxPrompt();

// The JSON object text of a model answer: the first ```json fenced object, else
// the first "{" through the last "}"; none when there is neither.
std::optional<QString> extractJsonObject(const QString& text);

struct ReceiptScanTimeouts {
    std::chrono::milliseconds health{8000};
    std::chrono::milliseconds scan{45000};
};

class ReceiptScanService {
public:
    // One answer of the hosted function.
    struct Reply {
        int status = 0;
        QByteArray body;
    };
    // Posts a body to "parse-expense" within the time; a time-out throws TimeoutException.
    using Transport = std::function<QCoro::Task<Reply>(Json body, std::chrono::milliseconds timeout)>;

    static ReceiptScanService& instance();
    // The backend client's function address when no transport is given.
    explicit ReceiptScanService(BackendClient* client = nullptr, Transport transport = {},
                                ReceiptScanTimeouts timeouts = {});

    ~ReceiptScanService();

    // Whether the function answers {"ok": true} within 8 s; a yes joins the scan channel.
    // Never throws.
    QCoro::Task<bool> checkHealth();
    // Joins "ai-scan-queue" unless it is held already.
    void listenScanQueue();
    // Queues a scan of the images; completes when it has run, with its result or its error.
    QCoro::Task<ReceiptScanResult> enqueueScan(QList<QByteArray> images);
    // Scans waiting behind the running one.
    int pendingCount() const { return waiting_; }
    bool isBusy() const { return turns_.busy(); }
    // Scans other instances announced and have not ended.
    int otherActiveScans() const;
    bool isSubscribed() const { return subscribed_; }
    // This run's id on the channel: microseconds since the epoch, "_", a number of the instance.
    const QString& deviceId() const { return deviceId_; }
    void broadcastScanStart();
    void broadcastScanEnd();
    // Sign-out: leaves the scan channel and forgets the other devices' scans; the next
    // listenScanQueue joins afresh.
    void reset();

    // One scan: prompt, request, reply, tax retry. Fails with "rate_limited…",
    // "Edge proxy error: <status>", "Edge proxy returned non-map", "Edge proxy
    // returned empty content", "AI returned no valid JSON" or "AI server timeout
    // — please try again", or the error as raised.
    QCoro::Task<ReceiptScanResult> scanReceiptImages(QList<QByteArray> images);
    // The tax-only retry: {"pct", "amt"}, or none on any failure. Never throws.
    QCoro::Task<std::optional<std::pair<double, double>>> retryReceiptTax(QList<QByteArray> images);

    // The language code and currency symbol a prompt uses; when unset (tests set them), the app
    // language ("en" while none is set) and the settings' currency.
    std::function<QString()> languageCode;
    std::function<QString()> currencySymbol;

private:
    QCoro::Task<Reply> post(Json body, std::chrono::milliseconds timeout);
    BackendClient& client() const;
    void broadcast(const char* event);

    BackendClient* client_;
    Transport transport_;
    ReceiptScanTimeouts timeouts_;
    // Scans take turns in the order they were asked for.
    TurnQueue turns_;
    int waiting_ = 0;
    QString deviceId_;
    QPointer<RealtimeClient> realtime_;
    QPointer<RealtimeChannel> channel_;
    bool subscribed_ = false;
    bool joinFailed_ = false;
    QSet<QString> activeDevices_;
};

}  // namespace qw
