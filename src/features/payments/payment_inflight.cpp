/*
 * Keeps a single JSON marker in the device preferences for a card attempt whose result is still
 * open. Saving builds the JSON text and stores it under one fixed key; reading takes that text
 * back, checks its age and owner and turns it into a struct; clearing removes the key. The three
 * functions share no state but the store, which each call finds anew through storeOf. Saving and
 * reading log a std::exception rather than pass it on, so a marker problem does not stop the
 * payment flow around it.
 */
#include "features/payments/payment_inflight.h"

#include "core/errors.h"
#include "core/json.h"
#include "core/log.h"
#include "settings/settings_service.h"

#include <QDateTime>
#include <QSettings>
#include <cmath>

namespace qw {

namespace {

QSettings* storeOf(QSettings* preferences) {
    return preferences ? preferences : SettingsService::instance().preferencesStore();
}

Json textOrNull(const std::optional<QString>& text) {
    // An empty id is written as null, just like an absent one, so the reader sees one form of "no
    // owner".
    if (!text || text->isEmpty()) return Json();
    return text->toStdString();
}

// A member that is a text; a missing or null member is none, any other kind is an error.
std::optional<QString> textMember(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) throw std::runtime_error(std::string(key) + " is not a text");
    return QString::fromStdString(it->get<std::string>());
}

}  // namespace

void savePaymentInflight(const std::optional<QString>& invoiceId, const std::optional<QString>& jobId,
                         PaymentOrigin origin, const QString& ourRef, const QString& paymentId, const QString& provider,
                         QSettings* preferences, std::optional<qint64> nowMs) {
    try {
        QSettings* store = storeOf(preferences);
        // Thrown inside the try on purpose of control flow: a missing store ends in the same log
        // line as a failed write.
        if (!store) throw std::runtime_error("no preference store");
        Json marker;  // keeps the keys in the order written
        marker["job_id"] = textOrNull(jobId);
        marker["invoice_id"] = textOrNull(invoiceId);
        marker["payment_id"] = paymentId.toStdString();
        marker["our_ref"] = ourRef.toStdString();
        marker["origin"] = memberName(origin).toStdString();
        marker["provider"] = provider.toStdString();
        marker["at"] = nowMs.value_or(QDateTime::currentMSecsSinceEpoch());
        store->setValue(QString::fromLatin1(kPaymentInflightKey), QString::fromStdString(marker.dump()));
        // sync writes the change out now, since the marker has to outlive a program that ends
        // during the payment.
        store->sync();
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("[PaymentInflight] yazılamadı: ") + errorText(e));
    }
}

std::optional<InflightPayment> readPaymentInflight(bool consume, QSettings* preferences, std::optional<qint64> nowMs) {
    try {
        QSettings* store = storeOf(preferences);
        if (!store) return std::nullopt;
        const QString key = QString::fromLatin1(kPaymentInflightKey);
        const QVariant stored = store->value(key);
        if (!stored.isValid() || stored.isNull()) return std::nullopt;
        const QString text = stored.toString();
        // The removal comes before the parsing, because several later lines return or throw, and a
        // marker taken once must not come back on the next start.
        if (consume) {
            store->remove(key);
            store->sync();
        }
        const Json object = Json::parse(text.toStdString());
        if (!object.is_object()) throw std::runtime_error("not an object");
        // A marker without a time keeps 0, the start of the epoch, and so fails the age test below
        // as far too old.
        qint64 at = 0;
        if (const auto it = object.find("at"); it != object.end() && !it->is_null()) {
            if (!it->is_number()) throw std::runtime_error("at is not a number");
            at = static_cast<qint64>(std::trunc(it->get<double>()));
        }
        // The limit itself still passes: an age of 1,800,000 ms is read, 1,800,001 ms is not.
        if (nowMs.value_or(QDateTime::currentMSecsSinceEpoch()) - at > kPaymentInflightMaxAgeMs) return std::nullopt;
        const std::optional<QString> jobId = textMember(object, "job_id");
        const std::optional<QString> invoiceId = textMember(object, "invoice_id");
        const std::optional<QString> paymentId = textMember(object, "payment_id");
        const std::optional<QString> ourRef = textMember(object, "our_ref");
        // One owner is enough, and an empty text counts as none. For the payment id and the
        // reference below only presence is tested.
        if ((!jobId || jobId->isEmpty()) && (!invoiceId || invoiceId->isEmpty())) return std::nullopt;
        if (!paymentId || !ourRef) return std::nullopt;
        InflightPayment out;
        out.jobId = jobId.value_or(QString());
        out.invoiceId = invoiceId;
        out.paymentId = *paymentId;
        const std::optional<QString> origin = textMember(object, "origin");
        // A missing or unknown origin name falls back to job instead of discarding the marker. A
        // member that is not a text throws in textMember and does discard it.
        out.origin = enumFromName<PaymentOrigin>(origin.value_or(QString())).value_or(PaymentOrigin::job);
        const QString provider = textMember(object, "provider").value_or(QString()).trimmed();
        out.provider = provider.isEmpty() ? QStringLiteral("sumup") : provider;
        return out;
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("[PaymentInflight] okunamadı: ") + errorText(e));
        return std::nullopt;
    }
}

// Has no try block of its own, unlike the other two. Removing a key that is not there does nothing
// in QSettings, so it can be called after each attempt whether or not a marker was left.
void clearPaymentInflight(QSettings* preferences) {
    QSettings* store = storeOf(preferences);
    if (!store) return;
    store->remove(QString::fromLatin1(kPaymentInflightKey));
    store->sync();
}

}  // namespace qw
