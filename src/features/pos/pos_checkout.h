#pragma once
// The checkout sheet of a counter sale: the amount due, tax switch and
// discount, the document (receipt or invoice), how it is paid (the counter's
// card terminal, or cash, card, transfer or a split), the customer, the sale
// note and the confirm button. F1-F3 make every choice in three steps. The
// sheet keeps the choices; confirming and the editing dialogs are the
// services handed in, so its tests stand in for any of them.
#include "features/payments/card_route.h"
#include "features/pos/checkout_provider_gate.h"
#include "features/pos/pos_checkout_rules.h"
#include "features/records/feature_repo.h"
#include "features/records/payment_records.h"
#include "ui/painted_control.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QVariantAnimation;
class QVBoxLayout;

namespace qw {

class AppButton;
class ClientRepo;
class InventoryRepo;
class InvoiceRepo;
class JobRepo;
class AppSwitch;
class AppText;
class PosCartStore;
class PosCheckout;

// ---------------------------------------------------------------- choices

// A payment option of the sheet: its code, label key and key label.
struct PosPayOption {
    QString code;
    QString labelKey;
    QString keyLabel;
    // "PROVIDER", "EXTERNAL", "CASH", "CARD", "TRANSFER"; an unknown code gives an empty option.
    static PosPayOption of(const QString& code);
};

// White space runs as one space, trimmed; above 60 characters the first 60
// (trailing spaces dropped) and "...".
QString shortNoteText(const QString& note);

// A small pill with a key label ("F1"), drawn by the tiles in their own paint.
struct PosKeyHint {
    // Paints the pill inside `box`.
    static void paintHint(QPainter& p, const QRectF& box, const QString& label);
    static QSizeF hintSize(const QString& label);
};

// One of the two document options.
// A choice tile's change between chosen and not, over 200 ms (at once without motion).
class PosSelectionFade : public QObject {
    Q_OBJECT
public:
    static constexpr int kFadeMs = 200;
    explicit PosSelectionFade(QWidget* owner, int durationMs = kFadeMs);
    void setSelected(bool on);
    bool selected() const { return on_; }
    // 0 not chosen, 1 chosen; in between while it fades.
    double amount() const { return amount_; }

private:
    QWidget* owner_;
    bool on_ = false;
    double amount_ = 0;
    QVariantAnimation* anim_;
};

class PosDocKindOption : public PaintedControl {
    Q_OBJECT
public:
    PosDocKindOption(QString kind, QWidget* parent = nullptr);
    void set(bool selected, bool disabled, bool showHint, QString subtitle);
    QString kind() const { return kind_; }
    bool selected() const { return selected_; }
    bool disabled() const { return disabled_; }
    bool hintShown() const { return showHint_; }
    QString subtitle() const { return subtitle_; }
    const PosSelectionFade* fade() const { return fade_; }
    QSize sizeHint() const override;

protected:
    CornerRadii boxRadius() const override;
    void paintBox(QPainter& p, const QRectF& box) override;

private:
    QString kind_;
    PosSelectionFade* fade_;
    bool selected_ = false;
    bool disabled_ = false;
    bool showHint_ = false;
    QString subtitle_;
};

// Receipt or invoice side by side; a locked receipt is faded and inert with its reason.
class PosDocKindChoice : public QWidget {
    Q_OBJECT
public:
    explicit PosDocKindChoice(std::function<void(QString)> onSelect, QWidget* parent = nullptr);
    void set(const QString& kind, bool showKeyHints, bool receiptLocked, const QString& lockReason);
    PosDocKindOption* receipt() const { return receipt_; }
    PosDocKindOption* invoice() const { return invoice_; }

private:
    PosDocKindOption* receipt_;
    PosDocKindOption* invoice_;
};

// A payment option as a tile in the method's colour when selected.
class PosPayOptionTile : public PaintedControl {
    Q_OBJECT
public:
    PosPayOptionTile(PosPayOption option, std::function<void()> onTap, QWidget* parent = nullptr);
    void set(bool selected, bool showHint, std::optional<QString> label = std::nullopt);
    const PosPayOption& option() const { return option_; }
    bool selected() const { return selected_; }
    bool hintShown() const { return showHint_; }
    QString labelText() const;
    const PosSelectionFade* fade() const { return fade_; }
    QSize sizeHint() const override;

protected:
    CornerRadii boxRadius() const override;
    void paintBox(QPainter& p, const QRectF& box) override;

private:
    PosPayOption option_;
    PosSelectionFade* fade_;
    bool selected_ = false;
    bool showHint_ = false;
    std::optional<QString> label_;
};

// The customer: walk-in, missing (red) or chosen (with a clear button).
class PosCustomerTile : public PaintedControl {
    Q_OBJECT
public:
    enum class State { walkIn, missing, chosen };
    PosCustomerTile(std::function<void()> onPick, std::function<void()> onClear, QWidget* parent = nullptr);
    void set(const PosCustomer& customer, bool missing, bool pickable);
    State state() const { return state_; }
    QString text() const;
    // The close icon's box (chosen state only), in widget coordinates.
    QRectF clearBox() const;
    QSize sizeHint() const override;

protected:
    CornerRadii boxRadius() const override;
    void paintBox(QPainter& p, const QRectF& box) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void()> onPick_;
    std::function<void()> onClear_;
    State state_ = State::walkIn;
    QString name_;
    bool pickable_ = true;
};

// A tappable tile with an icon and one text, tinted blue while it holds
// something, with a clear button while one is given. Its tap runs on-edit.
class PosEditTile : public PaintedControl {
    Q_OBJECT
public:
    PosEditTile(QString icon, std::function<void()> onEdit, QWidget* parent = nullptr);
    bool clearable() const { return bool(onClear_); }
    QRectF clearBox() const;
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return maxLines() > 1; }
    int heightForWidth(int width) const override;
    virtual QString text() const = 0;

protected:
    void setState(bool editable, std::function<void()> onClear);
    virtual bool filled() const = 0;
    virtual int maxLines() const { return 1; }
    CornerRadii boxRadius() const override;
    void paintBox(QPainter& p, const QRectF& box) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QRectF textBox(const QRectF& box) const;
    QFont textFont() const;

    QString icon_;
    std::function<void()> onEdit_;
    std::function<void()> onClear_;
    bool editable_ = true;
};

// The sale note, shortened to at most two lines.
class PosSaleNoteTile : public PosEditTile {
    Q_OBJECT
public:
    explicit PosSaleNoteTile(std::function<void()> onEdit, QWidget* parent = nullptr);
    void set(const QString& note, bool editable, std::function<void()> onClear);
    bool empty() const { return note_.trimmed().isEmpty(); }
    QString text() const override;

protected:
    bool filled() const override { return !empty(); }
    int maxLines() const override { return 2; }

private:
    QString note_;
};

// The split payment's parts (or none).
class PosSplitTile : public PosEditTile {
    Q_OBJECT
public:
    explicit PosSplitTile(std::function<void()> onEdit, QWidget* parent = nullptr);
    void set(const std::optional<QList<SplitPart>>& parts, bool editable, std::function<void()> onClear);
    bool hasParts() const { return parts_ && !parts_->isEmpty(); }
    QString text() const override;

protected:
    bool filled() const override { return hasParts(); }
    int maxLines() const override { return 4; }

private:
    std::optional<QList<SplitPart>> parts_;
};

// ---------------------------------------------------------------- the sheet

// How a confirmation road ended: the sale is in (the road closed the sheet)
// or it stopped with nothing recorded.
enum class PosRoadEnd { completed, ended };

// The repositories the standard roads work with; the process-wide ones when unset.
struct PosRoadDeps {
    FeatureRepo::Deps repo;
    InvoiceRepo* invoices = nullptr;
    InventoryRepo* inventory = nullptr;
    JobRepo* jobs = nullptr;
    // The clients the customer is picked from (searched alone); the process-wide ones when null.
    ClientRepo* clients = nullptr;
};

// What the sheet hands over: the roads of a confirmation (called with busy
// set, after the sheet's own checks) and the editing flows.
struct PosCheckoutServices {
    std::function<QCoro::Task<PosRoadEnd>(QPointer<PosCheckout>)> confirm;
    std::function<QCoro::Task<void>(QPointer<PosCheckout>)> editDiscount;
    std::function<QCoro::Task<void>(QPointer<PosCheckout>)> editNote;
    std::function<QCoro::Task<void>(QPointer<PosCheckout>)> pickCustomer;
    std::function<QCoro::Task<void>(QPointer<PosCheckout>)> editSplit;

    // The program's own: the sale service, the cash and card roads, the dialogs.
    static PosCheckoutServices standard();
    static PosCheckoutServices standard(PosRoadDeps deps);
};

class PosCheckout : public QWidget {
    Q_OBJECT
public:
    struct Deps {
        PosCheckoutServices services;  // members left unset do nothing
        PosCartStore* cart = nullptr;  // the process-wide cart when none
        // The route at set-up; defaultPosTerminalChoice when unset.
        std::function<std::optional<CardProviderChoice>()> initialRoute;
        // The route watch; watchPosCardProvider when unset. Returning null watches nothing.
        std::function<std::unique_ptr<PosRouteWatch>()> watchRoute;
        // Closes the sheet it sits in (set by showPosCheckout).
        std::function<void()> close;
    };
    explicit PosCheckout(Deps deps, QWidget* parent = nullptr);
    ~PosCheckout() override;

    // ---- state ----
    const QString& paymentMethod() const { return method_; }
    const QString& documentKind() const { return kind_; }
    const std::optional<QList<SplitPart>>& splitParts() const { return split_; }
    const std::optional<CardProviderChoice>& cardRoute() const { return route_; }
    bool methodsShown() const { return methodsShown_; }
    const std::optional<QString>& routeKey() const { return routeKey_; }
    const PosCustomer& customer() const { return customer_; }
    bool busy() const { return busy_; }
    int keyStep() const { return keyStep_; }
    bool isOpen() const { return !closed_; }
    bool routeRowActive() const;
    const PosCart& cart() const;
    PosCartStore& cartStore() const;
    // The pending card sale of this checkout and what it was made from.
    std::optional<PosSaleResult> pendingSale;
    std::optional<PosCheckoutFingerprint> pendingFingerprint;

    // ---- operations ----
    void chooseKind(const QString& kind);
    void chooseMethod(const QString& code);
    void chooseRoute();
    void chooseExternal();
    void applySplit(QList<SplitPart> parts);
    void clearSplit();
    void setCustomer(PosCustomer customer);
    bool customerMissing() const;
    bool receiptLocked() const;
    QCoro::Task<void> confirmSale();
    void endBusy();
    // The success toast with the number, then the sheet closes (the root's toast when it is gone).
    void announceSaleCompleted(const QString& number);
    // The route watch's answer.
    void onRouteValue(std::optional<CardProviderChoice> value);
    // The provider's display name, "pos.pay_with_provider" without a route.
    QString providerLabel() const;
    // F1..F3 by the step rules; false for every other key.
    bool handleKey(int key);
    // Closes the sheet (the completed road, or the user).
    void closeSheet();

    // ---- parts, for the tests and the gallery ----
    AppText* amountText() const { return amount_; }
    AppText* summaryText() const { return summary_; }
    AppSwitch* taxSwitch() const { return tax_; }
    QWidget* discountRow() const { return discountRow_; }
    PosDocKindChoice* kindChoice() const { return kindChoice_; }
    QWidget* routeRow() const { return routeRow_; }
    PosPayOptionTile* providerTile() const { return provider_; }
    PosPayOptionTile* externalTile() const { return external_; }
    QWidget* methodsRow() const { return methodsRow_; }
    PosSplitTile* splitTile() const { return splitTile_; }
    AppText* requiredLabel() const { return required_; }
    PosCustomerTile* customerTile() const { return customerTile_; }
    PosSaleNoteTile* noteTile() const { return noteTile_; }
    AppButton* confirmButton() const { return confirm_; }
    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void run(const std::function<QCoro::Task<void>(QPointer<PosCheckout>)>& flow);
    void warn(const QString& key);

    Deps deps_;
    QString method_ = QStringLiteral("CASH");
    QString kind_ = QStringLiteral("receipt");
    std::optional<QList<SplitPart>> split_;
    std::optional<CardProviderChoice> route_;
    bool methodsShown_ = true;
    std::optional<QString> routeKey_;
    PosCustomer customer_;
    bool busy_ = false;
    int keyStep_ = 0;
    bool closed_ = false;
    std::unique_ptr<PosRouteWatch> watch_;

    QWidget* body_;
    AppText* amount_;
    AppText* summary_;
    AppSwitch* tax_;
    QWidget* discountRow_;
    AppText* discountValue_;
    PosDocKindChoice* kindChoice_;
    QWidget* routeRow_;
    PosPayOptionTile* provider_;
    PosPayOptionTile* external_;
    QWidget* methodsRow_;
    QList<PosPayOptionTile*> methods_;
    PosSplitTile* splitTile_;
    AppText* required_;
    PosCustomerTile* customerTile_;
    PosSaleNoteTile* noteTile_;
    AppButton* confirm_;
};

// The checkout's route watch: a new CheckoutProviderGate.
std::unique_ptr<PosRouteWatch> watchPosCardProvider();

// The sheet over `context`; completes when it closes.
QCoro::Task<void> showPosCheckout(QWidget* context, PosCheckout::Deps deps = {});

}  // namespace qw
