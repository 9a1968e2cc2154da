#pragma once
// The payment road's screens answered by a script: every toast, question and sheet is written
// down in order, the collect and outcome sheets take their answers from queues, and the
// terminal's progress sheet is the real one.
#include "core/json.h"
#include "features/payment_collection/collect_button.h"
#include "features/payment_collection/payment_collection.h"
#include "features/payment_collection/payment_flow_ui.h"
#include "features/payments/payment_outcome.h"
#include "features/payments/terminal/terminal_progress_sheet.h"
#include "payments/payments_fixture.h"
#include "payments/zvt_sim.h"
#include "ui/overlay_host.h"

#include <QStringList>
#include <QVBoxLayout>
#include <QWidget>
#include <deque>
#include <functional>
#include <vector>

namespace qw::paytest {

// What the road showed, in order, and the answers it gets.
struct ScriptedScreens {
    QStringList events;
    std::deque<CollectChoice> choices;
    std::deque<PaymentOutcomeResult> outcomes;  // empty: the sheet is dismissed
    std::vector<CollectSheetRequest> collectRequests;
    std::vector<OutcomeSheetRequest> outcomeRequests;
    std::vector<PaymentQuestion> questions;
    bool answer = true;
    int progressShown = 0;
    std::function<void()> onProgress;
    // Runs as an outcome sheet is shown, before its answer lets the road go on.
    std::function<void(const OutcomeSheetRequest&)> onOutcome;

    // The road's screens over `root`, all writing into this script.
    PaymentFlowUi ui(std::function<QWidget*()> root) {
        PaymentFlowUi ui;
        ui.root = std::move(root);
        ui.errorToast = [this](QWidget*, QString t) { events << QStringLiteral("error: ") + t; };
        ui.successToast = [this](QWidget*, QString t) { events << QStringLiteral("ok: ") + t; };
        ui.warningToast = [this](QWidget*, QString t) { events << QStringLiteral("warning: ") + t; };
        ui.ask = [this](QWidget*, PaymentQuestion q) -> QCoro::Task<bool> {
            events << QStringLiteral("ask: ") + q.title;
            questions.push_back(q);
            co_return answer;
        };
        ui.invoiceAmountDiffers = [this](QWidget*, double invoiceTotal, double jobAmount) -> QCoro::Task<bool> {
            events << QStringLiteral("invoice differs: %1/%2").arg(invoiceTotal).arg(jobAmount);
            co_return true;
        };
        ui.collectSheet = [this](QWidget*, CollectSheetRequest r) -> QCoro::Task<std::optional<CollectChoice>> {
            events << QStringLiteral("collect sheet: %1").arg(r.remaining);
            collectRequests.push_back(r);
            if (choices.empty()) co_return std::nullopt;
            const CollectChoice c = choices.front();
            choices.pop_front();
            co_return c;
        };
        ui.outcomeSheet = [this](QWidget*, OutcomeSheetRequest r) -> QCoro::Task<std::optional<PaymentOutcomeResult>> {
            const OutcomePresentation look = OutcomePresentation::forRequest(r);
            events << QStringLiteral("outcome: ") + look.titleKey + QLatin1Char(' ') + look.bodyKey;
            outcomeRequests.push_back(r);
            if (onOutcome) onOutcome(r);
            if (outcomes.empty()) co_return std::nullopt;
            const PaymentOutcomeResult o = outcomes.front();
            outcomes.pop_front();
            co_return o;
        };
        ui.showTerminalProgress = [this](QWidget* w, PaymentProvider* p) {
            ++progressShown;
            events << QStringLiteral("progress");
            if (onProgress) onProgress();
            showTerminalProgressIfTerminal(w, p);
        };
        ui.createInvoice = [this](QWidget*, Json job) -> QCoro::Task<void> {
            events << QStringLiteral("create invoice: ") + QString::fromStdString(job.value("id", std::string()));
            co_return;
        };
        return ui;
    }
};

// A window with the overlay layer, the scripted screens and the loopback card terminal.
class ScriptedRoadTest : public PaymentsTest {
protected:
    void SetUp() override {
        PaymentsTest::SetUp();
        ASSERT_TRUE(sim.listen());
        window = std::make_unique<QWidget>();
        window->resize(900, 1000);
        new QVBoxLayout(window.get());
        OverlayHost::setRoot(OverlayHost::install(window.get()));
        PaymentFlowUi::setInstance(s.ui([this] { return window.get(); }));
    }
    void TearDown() override {
        jobFlowSubscription().cancel();
        closeTerminalProgressSheet();
        EXPECT_TRUE(waitUntil([] { return !TerminalState::instance().running(); }));
        EXPECT_TRUE(waitUntil([this] { return sim.openConnections() == 0; }));
        PaymentFlowUi::reset();
        OverlayHost::setRoot(nullptr);
        window.reset();
        PaymentsTest::TearDown();
    }
    // The counter's terminal, the default of the job screens, on the loopback simulator.
    void useTerminal() {
        TerminalConfig c;
        c.host = QStringLiteral("127.0.0.1");
        c.port = sim.port();
        await(saveTerminalConfig(c));
    }
    // The job's payment block in the window, once it has drawn its first refresh.
    CollectButton* collectButton(const QString& jobId, std::function<void()> onChanged = {}) {
        const Job j = *await(repo->getJob(jobId));
        CollectButtonInput in;
        in.jobId = j.id;
        in.jobFields = j.toMap();
        in.amount = j.price;
        in.status = j.status;
        in.jobs = *repo;
        in.onChanged = std::move(onChanged);
        auto* b = new CollectButton(in, *payments, {}, window.get());
        window->layout()->addWidget(b);
        EXPECT_TRUE(waitUntil([b] { return b->refreshes() >= 1; }));
        return b;
    }
    // Deleted once no refresh of its own is on the way (the gate it asks is the test's).
    template <class W> void drop(W* w) {
        EXPECT_TRUE(waitUntil([w] { return !w->refreshing(); }));
        synctest::pumpEvents(3);
        EXPECT_TRUE(waitUntil([w] { return !w->refreshing(); }));
        delete w;
    }

    zvtsim::Terminal sim;
    std::unique_ptr<QWidget> window;
    ScriptedScreens s;
};

}  // namespace qw::paytest
