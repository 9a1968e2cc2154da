#pragma once
// The quick-add menu: the continue card of the last created record and the grid of what can
// be created from anywhere (client, vehicle, property, job, a payment to collect, an invoice),
// each choice leading into the chain of the same sheet.
#include "features/quick_add/quick_chain.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace qw {

class CardReadinessWatch;
class CollapsibleSection;
class GradientActionButton;
class QuickContinueCard;
class QuickPaymentOfferBody;

struct QuickChoice {
    QString icon;
    QString label;
    std::function<void()> onTap;
};

// The choices in their order; the vehicle and property ones only with their module on, the
// collect one only when a card payment can be taken.
QStringList quickMenuChoiceKeys(bool vehiclesOn, bool propertiesOn, bool canCollect);

class QuickAddMenu : public QWidget {
    Q_OBJECT
public:
    explicit QuickAddMenu(QuickChain* chain, QWidget* parent = nullptr);
    ~QuickAddMenu() override;

    // The labels of the grid's tiles as shown.
    QStringList tileLabelsForTest() const;
    QuickContinueCard* continueCard() const { return card_; }
    // Whether the last created record is known and its card is shown.
    bool continueShown() const { return record_.has_value(); }
    // Whether the card-readiness stream is listened to: from the menu's building until its page
    // is left (another page shown in the flow) or the menu goes.
    bool followsCardReadiness() const { return cardWatch_ != nullptr; }

private:
    QCoro::Task<void> loadLastRecord();
    QWidget* buildGrid(bool canCollect);
    void followCardReadiness();
    void stopFollowingCardReadiness();

    QPointer<QuickChain> chain_;
    CollapsibleSection* continueSection_;
    QWidget* continueHolder_;
    QuickContinueCard* card_ = nullptr;
    QuickPaymentOfferBody* grid_;
    std::optional<LastCreatedRecord> record_;
    std::unique_ptr<CardReadinessWatch> cardWatch_;
};

// Asks whether a card payment can be taken and waits for the answer at most `wait`: the answer,
// or none when it did not come in time (the question still runs to its end) or failed.
QCoro::Task<std::optional<bool>> askWithin(std::function<QCoro::Task<bool>()> ask,
                                           std::chrono::milliseconds wait = std::chrono::milliseconds(300));

// The question a tap asks before the menu opens while the gate has never answered: `ask`, waited
// for as askWithin does. False when an earlier tap's question is still running (this tap is
// ignored) or when the tapped control is no longer shown once the wait is over.
QCoro::Task<bool> firstCardCheck(QPointer<QWidget> tapped, std::function<QCoro::Task<bool>()> ask,
                                 std::chrono::milliseconds wait = std::chrono::milliseconds(300));

// The menu's page in the chain's flow.
QuickAddPage quickAddMenuPage(QuickChain* chain);
// Opens the menu over the context; completes when the chain is left. The tapped control (the
// context when none) must still be shown after the first card question.
QCoro::Task<void> openQuickAddMenu(QWidget* context, QuickChainDeps deps = {}, QWidget* tappedControl = nullptr);
// Opens the menu over the tapped control's window, running as long as that window lives.
void showQuickAddMenu(QWidget* tapped, QuickChainDeps deps = {});

// The add button: the gradient tile with the add icon. A tap hands the button to `open`, which
// opens the menu from it (showQuickAddMenu, or the shell's own opener).
GradientActionButton* quickAddMenuButton(QWidget* parent, std::function<void(QWidget* tapped)> open);

}  // namespace qw
