#pragma once
// A counter sale paid in up to four parts: the rules of building the parts
// against the total (what remains, when it is complete, which method may take
// another part), the part row and method option, and the dialog that builds
// them (a cash part asks for the cash handed over).
#include "features/pos/pos_amount_entry.h"
#include "features/records/payment_records.h"
#include "ui/painted_control.h"

#include <QCoroTask>
#include <QList>
#include <QWidget>
#include <functional>
#include <optional>

namespace qw {

class AppButton;
class AppText;
class PosKeypad;

// A method the split offers; the provider one is the card taken on the counter's terminal.
struct PosSplitMethod {
    QString code;
    QString label;
    bool provider = false;
    bool operator==(const PosSplitMethod&) const = default;
};

// The parts being built, money rounded to the decimals.
class PosSplitState {
public:
    static constexpr int kMaxParts = 4;
    PosSplitState(double total, int decimals, QList<PosSplitMethod> methods);

    const QList<SplitPart>& parts() const { return parts_; }
    const QList<PosSplitMethod>& methods() const { return methods_; }
    int selected() const { return selected_; }
    const PosAmountEntry& entry() const { return entry_; }
    double sum() const;
    double remaining() const;
    bool complete() const;
    // Only one part may go through the provider.
    bool allowed(const PosSplitMethod& method) const;
    bool canAdd() const;
    // The amount the next part takes (the entry rounded); whether it asks for cash first.
    double nextAmount() const;
    bool nextIsCash() const;

    void select(int index);
    void setEntry(PosAmountEntry entry) { entry_ = std::move(entry); }
    // Adds the part of the entry (nothing unless it can be added); the entry
    // becomes the new remaining amount and the selection moves on when its method
    // may take no more parts.
    bool add(std::optional<double> tendered = std::nullopt);
    void remove(int index);

private:
    double total_;
    int decimals_;
    QList<PosSplitMethod> methods_;
    QList<SplitPart> parts_;
    int selected_ = 0;
    PosAmountEntry entry_;
};

// One part: the method's icon and label, its amount and a red remove button.
class PosSplitPartRow : public PaintedControl {
    Q_OBJECT
public:
    PosSplitPartRow(SplitPart part, std::function<void()> onRemove, QWidget* parent = nullptr);
    const SplitPart& part() const { return part_; }
    QString labelText() const;
    QRectF removeBox() const;
    QSize sizeHint() const override;

protected:
    CornerRadii boxRadius() const override;
    void paintBox(QPainter& p, const QRectF& box) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    SplitPart part_;
    std::function<void()> onRemove_;
};

// A method to choose, faded and inert when it may take no more parts.
class PosSplitMethodOption : public PaintedControl {
    Q_OBJECT
public:
    PosSplitMethodOption(PosSplitMethod method, bool selected, bool enabled, std::function<void()> onTap,
                         QWidget* parent = nullptr);
    const PosSplitMethod& method() const { return method_; }
    bool selected() const { return selected_; }
    bool enabled() const { return enabled_; }
    QSize sizeHint() const override;

protected:
    CornerRadii boxRadius() const override;
    void paintBox(QPainter& p, const QRectF& box) override;

private:
    PosSplitMethod method_;
    bool selected_;
    bool enabled_;
};

class PosSplitDialog : public QWidget {
    Q_OBJECT
public:
    // `askCash` asks for the cash handed over for an amount; none when dismissed.
    using AskCash = std::function<QCoro::Task<std::optional<double>>(double amount)>;
    PosSplitDialog(double total, QList<PosSplitMethod> methods, AskCash askCash,
                   std::function<void(QList<SplitPart>)> done, QWidget* parent = nullptr);
    const PosSplitState& state() const { return state_; }
    PosKeypad* keypad() const { return keypad_; }
    AppButton* addButton() const { return add_; }
    AppButton* okButton() const { return ok_; }
    QString statusText() const;
    QList<PosSplitMethodOption*> options() const { return options_; }
    QList<PosSplitPartRow*> rows() const { return rows_; }
    // The add-part action: the cash dialog first for a cash part.
    QCoro::Task<void> addPart();
    void removePart(int index);
    void choose(int index);

protected:
    // F1, F2 and F3 choose cash, card and transfer recorded by hand (not the provider's card)
    // while the parts are being built and this sheet is the top one.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    PosSplitState state_;
    AskCash askCash_;
    std::function<void(QList<SplitPart>)> done_;
    bool asking_ = false;
    QWidget* rowsHost_;
    QList<PosSplitPartRow*> rows_;
    AppText* status_;
    QWidget* editor_;
    QWidget* optionsHost_;
    QList<PosSplitMethodOption*> options_;
    AppText* value_;
    PosKeypad* keypad_;
    AppButton* add_;
    AppButton* ok_;
};

// The split sheet; the parts of a complete split, or none when dismissed.
QCoro::Task<std::optional<QList<SplitPart>>> showSplitSheet(QWidget* context, QList<PosSplitMethod> methods,
                                                            double total);

}  // namespace qw
