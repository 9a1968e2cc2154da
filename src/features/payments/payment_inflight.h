#pragma once
// The device preference that marks a card attempt still waiting for its result
// ("payment_inflight"), so an interrupted payment can be found again. At most one
// marker exists: a new attempt overwrites it.
#include "core/enums.h"
#include "features/payments/payment_provider.h"

#include <QString>
#include <QtGlobal>
#include <optional>

class QSettings;

namespace qw {

inline constexpr const char* kPaymentInflightKey = "payment_inflight";
// A marker older than this reads as absent.
inline constexpr qint64 kPaymentInflightMaxAgeMs = 30LL * 60 * 1000;

// The marker read back. The attempt's reference is required to read it but not kept.
struct InflightPayment {
    QString jobId;  // empty when the attempt belongs to a document
    std::optional<QString> invoiceId;
    QString paymentId;
    PaymentOrigin origin = PaymentOrigin::job;
    QString provider;
    bool operator==(const InflightPayment&) const = default;
};

// Writes the marker with the keys in the order job_id, invoice_id, payment_id, our_ref,
// origin, provider, at (`nowMs`, else the current time). A failure is only logged.
void savePaymentInflight(const std::optional<QString>& invoiceId, const std::optional<QString>& jobId,
                         PaymentOrigin origin, const QString& ourRef, const QString& paymentId, const QString& provider,
                         QSettings* preferences = nullptr, std::optional<qint64> nowMs = std::nullopt);

// The marker, or none when there is none or it is broken, older than 30 minutes, without
// an owner, payment id or reference. Taking (`consume`) removes it first, so a stale or
// broken marker is gone after one taking; peeking leaves it.
std::optional<InflightPayment> readPaymentInflight(bool consume, QSettings* preferences = nullptr,
                                                   std::optional<qint64> nowMs = std::nullopt);

// Removes the marker from `preferences` (the settings service's device
// preferences when none); a missing store or marker is no error.
void clearPaymentInflight(QSettings* preferences = nullptr);

}  // namespace qw
