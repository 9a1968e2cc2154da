#pragma once
// The payment sheets: the collect sheet (how much now, and how) and the outcome sheet (how
// a card attempt or a link check ended, and what the user settles by hand), both page flows
// of the quick-add sheet, opened only through the payment sheet lock.
#include "features/payments/payment_outcome.h"
#include "ui/sheets/quick_add_flow.h"

#include <QCoroTask>
#include <QMetaType>
#include <optional>

class QWidget;

namespace qw {

class CollectSheetModel;
class OutcomeSheetModel;

// ---- the collect sheet ----

QuickAddPage collectAmountPage(CollectSheetModel* model);
QuickAddPage collectMethodPage(CollectSheetModel* model);
QuickAddPage collectRestPage(CollectSheetModel* model);
// The model with its flow on the amount page; the caller owns both.
CollectSheetModel* makeCollectSheetModel(const CollectSheetRequest& request, QObject* parent = nullptr);

// The user's choice, or none when the sheet was dismissed or the lock skipped it.
QCoro::Task<std::optional<CollectChoice>> showCollectPaymentSheet(QWidget* context, CollectSheetRequest request);

// ---- the outcome sheet ----

// The result page of an attempt that did not succeed.
QuickAddPage outcomeResultPage(OutcomeSheetModel* model, OutcomeSheetRequest request);
// The success page; `afterWentThrough` for the one the went-through choice pushes.
QuickAddPage outcomeSuccessPage(OutcomeSheetModel* model, bool isLinkCheck, bool jobNotClosed, bool afterWentThrough);
QuickAddPage paidAnotherWayPage(OutcomeSheetModel* model);
QuickAddPage outcomeRestPage(OutcomeSheetModel* model, double amount, double rest);
QuickAddPage paymentLinkPage(OutcomeSheetModel* model);
// The model with its flow on the first page (success or result); the caller owns both.
OutcomeSheetModel* makeOutcomeSheetModel(const OutcomeSheetRequest& request, QObject* parent = nullptr);

// The result, a result of the remembered action when the sheet was dismissed after one was
// set, or none.
QCoro::Task<std::optional<PaymentOutcomeResult>> showPaymentOutcomeSheet(QWidget* context, OutcomeSheetRequest request);

}  // namespace qw

Q_DECLARE_METATYPE(qw::CollectChoice)
Q_DECLARE_METATYPE(qw::PaymentOutcomeResult)
