#pragma once
#include "core/enums.h"
#include "core/invoice_settings.h"
#include "ui/sheets/quick_add_flow.h"

#include <QCoroTask>
#include <QEasingCurve>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QVariantAnimation;

namespace qw {

// The payment outcome sheet's state: the paid-another-way amount with its method and error
// (and, while the "took it all" figure counts up, the amount it counts to), the link page's
// text and error, the expander, the in-place terminal check, the sounds played, and the
// action reported when the sheet is dismissed.
class OutcomeSheetModel : public QObject {
    Q_OBJECT
public:
    using SettingsSource = std::function<std::shared_ptr<const InvoiceSettings>()>;

    // The document's total and what was already paid towards it.
    OutcomeSheetModel(double total, double alreadyPaid, QObject* parent = nullptr);

    // Where the decimal places and the decimal mark come from (the current settings unless a
    // test gives others); read anew at each use.
    void setSettingsSource(SettingsSource source) { settings_ = std::move(source); }
    std::shared_ptr<const InvoiceSettings> settings() const;

    // What is still to be taken: total less paid, rounded to the decimal places, never below 0.
    double remaining() const;

    QString amountText() const { return amountText_; }
    void setAmountText(const QString& text);
    std::optional<double> countUpTarget() const { return target_; }

    // "Took it all" is offered while the remaining amount less the amount typed, rounded to
    // the decimal places, is above 0.
    bool canTakeItAll() const;
    // Starts the count-up to what remains.
    void takeItAll();
    // The count-up ended: the field holds what remains now (not the figure it ran to), as
    // plain number text, and the editable field is shown again.
    void finishAmountCountUp();
    // The sheet closed (the model is released): later updates (a count-up ending, a late
    // total, a terminal check that answers) change nothing.
    void close() { closed_ = true; }
    bool isClosed() const { return closed_; }

    // ---- the attempt and the invoice offer ----
    double attempt = 0;
    bool invoiceExists = false;
    bool hideInvoiceOffer = false;
    // What stays open on a success page: on the first page (the attempt already counted
    // in paid) total - paid, on the page the went-through choice pushed total - paid -
    // attempt; rounded, never below 0.
    double openAfterSuccess(bool afterWentThrough) const;

    // ---- paid another way ----
    std::optional<PaymentMethod> selectedMethod() const { return method_; }
    void selectMethod(PaymentMethod method);
    // The error key of the last validation, none after one that passed.
    std::optional<QString> amountError() const { return amountError_; }
    // The typed amount rounded, or none with "payments.amount_invalid" (no number, not
    // above 0) or "payments.amount_exceeds" (above remaining plus half a unit).
    std::optional<double> validateAmount();
    // What would stay open after the typed amount; rounded.
    double restAfter(double amount) const;

    // ---- the link page ----
    QString linkText() const { return linkText_; }
    // Editing clears the link error.
    void setLinkText(const QString& text);
    std::optional<QString> linkError() const { return linkError_; }
    void setLinkError(std::optional<QString> key);
    // A code read from the clipboard fills the field only while it is empty.
    void offerLinkCode(const std::optional<QString>& code);

    // ---- the result page ----
    bool expanderOpen() const { return expanderOpen_; }
    void toggleExpander();
    std::optional<PaymentOutcomeAction> rememberedAction;
    // True the first time a sound is asked for in this sheet: it plays at most once.
    bool takeSound(const QString& asset);
    bool retryBusy() const { return retryBusy_; }
    // The retry of an unreachable terminal: runs the probe (an exception counts as
    // unreachable) unless one runs already; true when the terminal answered and the sheet
    // is still open. A closed sheet is left untouched.
    QCoro::Task<bool> checkTerminal(std::function<QCoro::Task<bool>()> probe);

    // The page flow, set exactly once.
    void setFlow(QuickAddFlow* flow);
    QuickAddFlow* flow() const;

signals:
    void changed();

private:
    const double total_;
    const double paid_;
    QString amountText_;
    std::optional<double> target_;
    SettingsSource settings_;
    bool closed_ = false;
    std::optional<PaymentMethod> method_;
    std::optional<QString> amountError_;
    QString linkText_;
    std::optional<QString> linkError_;
    bool expanderOpen_ = false;
    bool retryBusy_ = false;
    QSet<QString> playedSounds_;
    QPointer<QuickAddFlow> flow_;
    bool flowSet_ = false;
};

// The collect sheet's state: how much of what remains is taken now.
class CollectSheetModel : public QObject {
    Q_OBJECT
public:
    using SettingsSource = OutcomeSheetModel::SettingsSource;

    // The field starts with `remaining` written as plain number text.
    CollectSheetModel(double remaining, bool cardBlocked, std::optional<QString> blockMessage,
                      SettingsSource settings = {}, QObject* parent = nullptr);

    int decimals() const { return decimals_; }
    bool cardBlocked() const { return cardBlocked_; }
    const std::optional<QString>& blockMessage() const { return blockMessage_; }
    double remaining() const { return remaining_; }
    std::shared_ptr<const InvoiceSettings> settings() const;

    QString amountText() const { return amountText_; }
    // Typing keeps the last error until the next validation.
    void setAmountText(const QString& text);
    std::optional<QString> amountError() const { return amountError_; }
    double amount() const { return amount_; }
    // Checks the typed amount: "payments.amount_invalid" (no number, not above 0),
    // "payments.amount_exceeds" (above remaining plus half a unit), else the amount is
    // kept rounded. Every outcome notifies.
    bool validateAmount();
    // What stays after the validated amount, rounded.
    double rest() const;

    void setFlow(QuickAddFlow* flow);
    QuickAddFlow* flow() const;

signals:
    void changed();

private:
    SettingsSource settings_;
    int decimals_;
    bool cardBlocked_;
    std::optional<QString> blockMessage_;
    double remaining_;
    QString amountText_;
    std::optional<QString> amountError_;
    double amount_ = 0;
    QPointer<QuickAddFlow> flow_;
    bool flowSet_ = false;
};

// The figure shown in place of the amount field while the model has a count-up target: from
// the amount typed to the target over 1.2 s, ease-out cubic; at the end it hands back to the
// model. Driven by the animation clock, so tests move time themselves.
class AmountCountUp : public QObject {
    Q_OBJECT
public:
    static constexpr int kDurationMs = 1200;
    static QEasingCurve curve();  // cubic 0.215, 0.61, 0.355, 1
    // The figure after elapsedMs of a count from `from` to `to`.
    static double valueAt(double from, double to, int elapsedMs);

    // Starts whenever the model gets a target.
    explicit AmountCountUp(OutcomeSheetModel* model, QObject* parent = nullptr);

    bool running() const;
    double value() const { return value_; }
    // The figure as the sheet writes it (decimal places and mark, no grouping).
    QString text() const;

signals:
    void valueChanged(const QString& text);

private:
    void maybeStart();
    QPointer<OutcomeSheetModel> model_;
    QVariantAnimation* anim_;
    double from_ = 0;
    double to_ = 0;
    double value_ = 0;
};

}  // namespace qw
