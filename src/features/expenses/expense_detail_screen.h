#pragma once
// One expense on a page (/expenses/<id>): its category, title and amount,
// the date with the series' next payment, the vendor, the description, the tax
// advantage, the payment state with its two buttons, the recurring series with
// its stop button, the attachments and the history; the delete at the foot.
#include "data/queries/list_stream.h"
#include "features/expenses/expense_repo.h"
#include "features/framework/record_detail_screen.h"
#include "features/records/expense.h"
#include "features/records/inbound_order.h"
#include "features/todos/todo_repo.h"
#include "ui/history/history_entry.h"

#include <QCoroTask>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

class QVBoxLayout;

namespace qw {

class AppButton;
class AppRouter;
class AppText;
struct ActionSheetItem;
class LinkedTasksBanner;

// Follows one inbound order of the signed-in user: the order while it is there, else nothing.
using LinkedOrderWatch = std::function<ListStream<InboundOrder>(QString orderId)>;
// The inbound module is above this one, so it puts its reader in at start.
void setLinkedOrderWatch(LinkedOrderWatch watch);
const LinkedOrderWatch& linkedOrderWatch();

// The inbound order an expense was booked from: "expenses.linked_inbound_order" over the
// order's number and supplier (followed live, shown only while the order is there), opening
// the order on a tap. Without a reader it stays hidden.
class LinkedInboundOrderCard : public QWidget {
    Q_OBJECT
public:
    LinkedInboundOrderCard(QString orderId, const LinkedOrderWatch& watch, std::function<void(QString orderId)> onOpen,
                           QWidget* parent = nullptr);
    ~LinkedInboundOrderCard() override;
    AppText* orderText() const { return order_; }

private:
    AppText* order_;
    ListStream<InboundOrder> stream_;
};

// How each expense history type looks (icon, colour, title from its details).
HistoryEntryStyles expenseHistoryStyles();

struct ExpenseDetailDeps {
    ExpenseRepo repo = ExpenseRepo::instance();
    TodoRepo todos = TodoRepo::instance();
    // Follows the linked inbound order; the one put in at start (linkedOrderWatch) when unset.
    LinkedOrderWatch watchLinkedOrder;
    AppRouter* router = nullptr;
    std::function<void(const QString& location)> go;
    std::function<void()> leave;
    // The edit form as a page; without it there is no edit button.
    std::function<QCoro::Task<void>(QString expenseId)> edit;
    // Opens the edit form once the expense has loaded (the "action=edit" link).
    bool editOnOpen = false;
    // Reads the expense; the repository's read when unset.
    std::function<QCoro::Task<std::optional<Expense>>(QString expenseId)> getExpense;
    // When the series is next due; the recurring service's over `repo` when unset.
    std::function<QCoro::Task<std::optional<Instant>>(Expense)> nextPaymentDate;
    // The confirmation sheets; the shared questions when unset.
    std::function<QCoro::Task<bool>(QWidget* screen, QString title)> confirmDelete;
    std::function<QCoro::Task<bool>(QWidget* screen)> confirmStop;
    // The expense report; ExpensePdf::build when unset.
    std::function<QCoro::Task<QByteArray>(Expense)> buildPdf;
    // Shows the report with the preview's actions (print among them); the preview screen when unset.
    std::function<QCoro::Task<void>(QByteArray bytes, QString fileName)> previewPdf;
};

class ExpenseDetailScreen : public RecordDetailScreen<Expense> {
    Q_OBJECT
public:
    ExpenseDetailScreen(QString expenseId, ExpenseDetailDeps deps, QWidget* parent = nullptr);
    ~ExpenseDetailScreen() override;

    const std::optional<Expense>& expense() const { return record(); }
    const std::optional<Instant>& nextPayment() const { return nextPayment_; }

    QCoro::Task<void> setPaid(bool paid);
    QCoro::Task<void> stopRecurring();
    // "share" saves the report where the user chooses; "print" opens its preview.
    QCoro::Task<void> onPdfAction(QString action);
    // Builds the PDF and offers to save it.
    QCoro::Task<void> shareExpensePdf(Expense shown);
    QCoro::Task<QByteArray> buildPdf(const Expense& shown) const;

    AppText* amountText() const { return amount_; }
    AppText* categoryText() const { return category_; }
    AppButton* paidButton() const { return paid_; }
    AppButton* unpaidButton() const { return unpaid_; }
    AppButton* stopButton() const { return stop_; }
    AppButton* pdfMenuButton() const { return pdfMenu_; }
    // The PDF menu: share, then print; each runs onPdfAction.
    QList<ActionSheetItem> pdfMenuItems();
    QWidget* taxCard() const { return taxCard_; }
    QWidget* attachments() const { return attachments_; }
    QWidget* nextPaymentRow() const { return nextRow_; }
    LinkedInboundOrderCard* linkedOrderCard() const { return linkedOrder_; }

    // Reads the expense and shows it (the record watch's rule decides when nothing came back),
    // then its next payment date; a failed read is logged and shown as an error.
    QCoro::Task<void> loadExpense();

private:
    // Shows the expense (or none) and ends the loading; whether the shown expense changed.
    bool applyShown(const std::optional<Expense>& shown);
    QString bannerName() const override;
    QString deleteLabel() const override;
    void buildCards(QVBoxLayout* v, QWidget* group) override;
    void buildSections(QVBoxLayout*, QWidget*) override {}
    QList<QWidget*> headerActions(AppButton* edit) override;
    void recordHidden() override { pdfMenu_ = nullptr; }
    void refreshNextPayment();
    void openPdfMenu();
    QWidget* headerCard();
    QWidget* detailsCard();
    QWidget* paymentCard();
    QWidget* recurringCard();

    ExpenseDetailDeps deps_;
    std::optional<Instant> nextPayment_;
    quint64 nextAsked_ = 0;
    quint64 watchEvents_ = 0;

    AppText* amount_ = nullptr;
    AppText* category_ = nullptr;
    AppButton* paid_ = nullptr;
    AppButton* unpaid_ = nullptr;
    AppButton* stop_ = nullptr;
    AppButton* pdfMenu_ = nullptr;
    QWidget* taxCard_ = nullptr;
    QWidget* attachments_ = nullptr;
    QWidget* nextRow_ = nullptr;
    LinkedInboundOrderCard* linkedOrder_ = nullptr;
};

}  // namespace qw
