#include "core/state_error.h"
#include "features/invoices/invoice_payment_hooks.h"
#include "features/wiring/feature_hooks.h"
#include "support/await_task.h"

#include <gtest/gtest.h>

namespace qw {
namespace {

QCoro::Task<void> recordCash(std::optional<QString> note) {
    return recordManualJobPayment(PaymentRepo(), JobRepo(FeatureRepo::Deps{}), QStringLiteral("EUR"),
                                  QStringLiteral("j1"), PaymentMethod::cash, 40, std::move(note));
}

// Without the payment road the document page's "record the rest" fails, so the page shows its
// error instead of taking the rest as recorded.
TEST(ManualJobPaymentRecorderTest, WithoutARoadTheRecordingFails) {
    setManualJobPaymentRecorder({});
    EXPECT_THROW(test::await(recordCash(QStringLiteral("invoice_marked_paid"))), StateError);
    registerFeatureHooks();
}

TEST(ManualJobPaymentRecorderTest, TheRoadSetIsHandedThePaymentAsGiven) {
    QStringList seen;
    setManualJobPaymentRecorder([&seen](PaymentRepo, JobRepo, QString currency, QString jobId, PaymentMethod method,
                                        double amount, std::optional<QString> note) -> QCoro::Task<void> {
        seen << currency << jobId << storedValue(method) << QString::number(amount) << note.value_or("none");
        co_return;
    });
    test::await(recordCash(std::nullopt));
    registerFeatureHooks();
    EXPECT_EQ(seen, (QStringList{"EUR", "j1", "CASH", "40", "none"}));
}

}  // namespace
}  // namespace qw
