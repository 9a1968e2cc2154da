#pragma once
// One inbound order on a page (/inbound/<id>), where its life is steered: the status steps
// (a delivery receives the lines into stock, leaving delivered reverses it), the summary with
// overdue and received badges, the expenses made from the order, tracking, the lines with the
// linked stock items' current quantities, notes, the history and the delete at the foot.
#include "data/queries/list_stream.h"
#include "features/expenses/expense_form.h"
#include "features/expenses/expense_repo.h"
#include "features/framework/record_detail_screen.h"
#include "features/inbound/inbound_repo.h"
#include "features/records/expense.h"
#include "features/records/inbound_order.h"
#include "features/todos/todo_repo.h"
#include "ui/display/detail_cards.h"
#include "ui/history/history_entry.h"

#include <QCoroTask>
#include <QMap>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

class QVBoxLayout;

namespace qw {

class AppButton;
class AppRouter;
class AppText;

// What an expense made from the order starts with: the gross of its lines and their tax, the
// one rate when all lines share it (else the rate the two amounts give, to 3 places), the
// number (or the supplier) as title, the supplier as vendor, and the day it was received
// (or created).
InboundExpensePrefill inboundExpensePrefillFromOrder(const InboundOrder& order, int decimalPlaces);
// A blank expense for the order: only the link, dated today.
InboundExpensePrefill inboundExpensePrefillBlank(const InboundOrder& order, const QDate& today);

// Which controls act on an order in its status.
struct InboundStatusControls {
    bool edit = false;
    bool cancelRow = false;
    QStringList changeSteps;  // the steps a tap moves the order to
};
InboundStatusControls inboundStatusControls(const QString& status);

// One history line of an order: its title, icon and colour by type.
struct InboundHistoryLook {
    QString title;
    QString icon;
    const ColorRole* color;
};
InboundHistoryLook inboundHistoryLook(const QString& type);
HistoryEntryStyles inboundHistoryStyles();
// The rows of an entry's details box: the labels "inbound.order_number", "inbound.items" and
// "inbound.total_qty" with their values, for the keys present and not null.
QList<std::pair<QString, QString>> inboundHistoryDetailRows(const std::optional<Json>& details);

// One history line of an order: the shared history tile holding, when its details name them, a
// box tinted in the entry's colour with the order number, the number of lines and the quantity,
// between the note and the author.
class InboundHistoryEntryCard : public QWidget {
    Q_OBJECT
public:
    InboundHistoryEntryCard(HistoryEntry entry, bool expanded, QWidget* parent = nullptr);
    QWidget* detailsBox() const { return box_; }

private:
    QWidget* box_ = nullptr;
};

// The text of an order's history note as the history shows it.
QString inboundHistoryNote(const QString& note);

// The three steps (pending, in transit, delivered): the current one filled, the passed ones
// tinted; a tap on a step that may change the order runs onStep with its word.
class InboundStatusStepsView : public QWidget {
    Q_OBJECT
public:
    InboundStatusStepsView(QString status, std::function<void(QString)> onStep, QWidget* parent = nullptr);
    // The step buttons in order, each named "inboundStep_<word>".
    QList<QWidget*> steps() const { return steps_; }

private:
    QList<QWidget*> steps_;
};

// A section of the details screen: the details card's header (with an optional badge at its
// end), the rows parted by dividers indented at both sides, and a little room under the last.
class InboundSectionCard : public DetailSectionCard {
    Q_OBJECT
public:
    InboundSectionCard(const QString& title, const QString& icon, const QList<QWidget*>& rows, QWidget* badge = nullptr,
                       QWidget* parent = nullptr);
    QWidget* badge() const { return badge_; }

private:
    QWidget* badge_;
};

struct InboundDetailDeps {
    InboundRepo repo = InboundRepo::instance();
    ExpenseRepo expenses = ExpenseRepo::instance();
    TodoRepo todos = TodoRepo::instance();
    AppRouter* router = nullptr;
    std::function<void(const QString& location)> go;
    std::function<void()> leave;
    // The order form in edit mode as a page; without it there is no edit button.
    std::function<QCoro::Task<void>(QString orderId)> edit;
    // Opens the edit form once the order has loaded (the "action=edit" link).
    bool editOnOpen = false;
    // The expense form with the order's prefill; completes when it closes.
    std::function<QCoro::Task<void>(InboundExpensePrefill prefill)> addExpense;
    // The expense's page; completes when it closes.
    std::function<QCoro::Task<void>(QString expenseId)> openExpense;
    // The confirmation sheet (title, message, confirm label); the shared one when unset.
    std::function<QCoro::Task<bool>(QWidget* screen, QString title, QString message, QString confirm)> confirm;
    // The createExpense explanation; the info sheet when unset.
    std::function<QCoro::Task<void>(QWidget* screen)> explainExpense;
    std::function<Instant()> now;  // the clock when unset
};

class InboundOrderDetailScreen : public RecordDetailScreen<InboundOrder> {
    Q_OBJECT
public:
    InboundOrderDetailScreen(QString orderId, InboundDetailDeps deps, QWidget* parent = nullptr);
    ~InboundOrderDetailScreen() override;

    const std::optional<InboundOrder>& order() const { return record(); }
    bool busy() const { return busy_; }
    const QMap<QString, QVariantMap>& linkedItems() const { return linkedItems_; }
    const std::optional<std::vector<Expense>>& linkedExpenses() const { return linkedExpenses_; }

    QCoro::Task<void> reload();
    QCoro::Task<void> loadLinkedItems(InboundOrder order);
    QCoro::Task<void> changeStatus(QString status);
    QCoro::Task<void> openEditForm();
    QCoro::Task<void> createExpenseFromOrder();
    QCoro::Task<void> addExpenseToOrder();
    QCoro::Task<void> openExpense(QString expenseId);

    // Only while the order's status lets it be edited.
    AppButton* editButton() const { return edit_; }
    QWidget* cancelRow() const { return cancelRow_; }
    InboundStatusStepsView* stepsView() const { return steps_; }
    QWidget* overdueBadge() const { return overdueBadge_; }
    QWidget* receivedBadge() const { return receivedBadge_; }
    QWidget* itemsCard() const { return itemsCard_; }
    QWidget* expenseSection() const { return expenseSection_; }
    AppButton* expenseButton() const { return expenseButton_; }
    QWidget* trackingCopy() const { return trackingCopy_; }
    QWidget* busyVeil() const { return veil_; }

private:
    static RecordDetailSetup detailSetup(const QString& orderId, const InboundDetailDeps& deps);
    // The delete's question, which names the stock taken back when the order was received.
    QCoro::Task<bool> askDelete();
    QString bannerName() const override;
    QString deleteLabel() const override;
    void buildCards(QVBoxLayout* cards, QWidget* group) override;
    void buildSections(QVBoxLayout*, QWidget*) override {}
    void recordHidden() override;
    void recordShown() override;
    QCoro::Task<void> deleteRecord() override;
    void setBusy(bool busy);
    QCoro::Task<bool> ask(QString title, QString message, QString confirm);
    QCoro::Task<void> runBusy(std::function<QCoro::Task<void>()> action);
    QWidget* statusCard();
    QWidget* infoCard();
    QWidget* summaryCard();
    QWidget* expenseCard();
    QWidget* trackingCard();
    QWidget* itemsCardWidget();
    QWidget* notesCard();
    Instant now() const;

    InboundDetailDeps deps_;
    bool busy_ = false;
    // Whether the order asked about had been received into stock: the delete reverses it then.
    bool deleteReceived_ = false;
    int loadCounter_ = 0;
    QMap<QString, QVariantMap> linkedItems_;
    std::optional<std::vector<Expense>> linkedExpenses_;

    // The record's watches and first reads, run once when the screen opens.
    void startWatchers();
    ListStream<Expense> expenseStream_;
    bool expensesFollowed_ = false;
    QMetaObject::Connection inventoryWatch_;

    AppButton* edit_ = nullptr;
    QWidget* cancelRow_ = nullptr;
    InboundStatusStepsView* steps_ = nullptr;
    QWidget* overdueBadge_ = nullptr;
    QWidget* receivedBadge_ = nullptr;
    QWidget* itemsCard_ = nullptr;
    QWidget* expenseSection_ = nullptr;
    AppButton* expenseButton_ = nullptr;
    QWidget* trackingCopy_ = nullptr;
    QWidget* veil_ = nullptr;
};

}  // namespace qw
