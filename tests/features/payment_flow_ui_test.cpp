// The payment road's own invoice creation, the default of its screens.
#include "features/payment_collection/payment_flow_ui.h"
#include "features/wiring/feature_hooks.h"
#include "support/await_task.h"

#include "core/json.h"

#include <QScopeGuard>
#include <QWidget>
#include <gtest/gtest.h>

namespace qw::test {
namespace {

// The payment road's invoice creation is looked up when it is asked for, so a default made
// before the wiring ran still reaches the flow set later; none set, it does nothing.
TEST(JobInvoiceFlow, TheDefaultInvoiceCreationReachesTheFlowSetWhenAsked) {
    const auto restore = qScopeGuard([] {
        registerFeatureHooks();
        PaymentFlowUi::reset();
    });
    PaymentFlowUi::reset();
    QWidget root;
    QStringList shown;
    setJobInvoiceFlow([&](QWidget* on, Json job) -> QCoro::Task<void> {
        EXPECT_EQ(on, &root);
        shown << QString::fromStdString(job.value("id", std::string()));
        co_return;
    });
    await(PaymentFlowUi::instance().createInvoice(&root, Json{{"id", "j1"}}));
    setJobInvoiceFlow({});
    await(PaymentFlowUi::instance().createInvoice(&root, Json{{"id", "j2"}}));

    EXPECT_EQ(shown, QStringList{QStringLiteral("j1")});
}

}  // namespace
}  // namespace qw::test
