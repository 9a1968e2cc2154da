#pragma once
// The counter's sheets: the keypad family, the amount dialogs (cash,
// discount, free line, line price), the sale note, the set-quantity and
// tax-rate sheets of a cart line, the sale-done sheet and the parked sales.
// Each completes with its result, or nothing when dismissed.
#include "features/pos/pos_amount_entry.h"
#include "features/pos/pos_cart.h"
#include "features/pos/pos_parked_sales.h"
#include "features/records/invoice.h"
#include "ui/painted_control.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

namespace qw {

class PosSelectionFade;

class AppText;
class AppButton;
struct PosSaleActions;

// The money as every counter screen shows it.
QString posFormatMoney(double amount);
// The document settings' decimal separator shown on the keypad ("," when unreadable).
QString posDecimalSeparator();
// The money's decimal places of the document settings.
int posMoneyDecimals();

// Four rows of three keys; the extra key (bottom left) only with onExtra.
class PosKeypad : public QWidget {
    Q_OBJECT
public:
    PosKeypad(std::function<void(const QString& digit)> onDigit, std::function<void()> onBackspace,
              std::function<void()> onExtra = {}, QString extraLabel = {}, QWidget* parent = nullptr);
    bool hasExtraKey() const { return bool(onExtra_); }
    // Presses a key by its label ("0".."9", the extra label, "back").
    void press(const QString& key);
    // Enter on the keyboard taps this button (the dialog's confirm).
    void setEnterButton(AppButton* button);

protected:
    // The keyboard types on the keypad too: digits, "." or ",", Backspace and Enter, while the
    // keypad's sheet is the top one and no text field has the focus.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void(const QString&)> onDigit_;
    std::function<void()> onBackspace_;
    std::function<void()> onExtra_;
    QPointer<AppButton> enter_;
};

// A light rounded tile with one label; a tap runs the action.
class PosQuickAmountChip : public PaintedControl {
    Q_OBJECT
public:
    PosQuickAmountChip(QString label, std::function<void()> onTap, QWidget* parent = nullptr);
    QString label() const { return label_; }
    QSize sizeHint() const override;

protected:
    CornerRadii boxRadius() const override;
    void paintBox(QPainter& p, const QRectF& box) override;

private:
    QString label_;
};

// Two-way choice: blue tint when selected.
class PosChoiceChip : public PaintedControl {
    Q_OBJECT
public:
    PosChoiceChip(QString label, bool selected, std::function<void()> onTap, QWidget* parent = nullptr);
    bool selected() const { return selected_; }
    void setSelected(bool on);
    PosSelectionFade* fade() const { return fade_; }
    QSize sizeHint() const override;

protected:
    CornerRadii boxRadius() const override;
    void paintBox(QPainter& p, const QRectF& box) override;

private:
    QString label_;
    bool selected_;
    PosSelectionFade* fade_;
};

// A tax rate to choose ("pos.no_tax" for 0).
class PosTaxRateOption : public PaintedControl {
    Q_OBJECT
public:
    PosTaxRateOption(double rate, bool selected, std::function<void()> onTap, QWidget* parent = nullptr);
    double rate() const { return rate_; }
    bool selected() const { return selected_; }
    QString text() const;
    QSize sizeHint() const override;

protected:
    CornerRadii boxRadius() const override;
    void paintBox(QPainter& p, const QRectF& box) override;

private:
    double rate_;
    bool selected_;
};
// The rate as a chip shows it: formatted above 0, else "pos.no_tax".
QString posTaxRateText(double rate);

struct PosDiscountChoice {
    double value = 0;
    QString type;
};
struct PosFreeLineInput {
    QString name;
    double price = 0;
    double rate = 0;
};

// The dialogs as widgets (the sheets hold one each); `done` closes with the result.
class PosCashDialog : public QWidget {
    Q_OBJECT
public:
    PosCashDialog(double due, std::function<void(double received)> done, QWidget* parent = nullptr);
    const PosAmountEntry& entry() const { return entry_; }
    PosKeypad* keypad() const { return keypad_; }
    AppButton* confirmButton() const { return confirm_; }
    QList<PosQuickAmountChip*> chips() const { return chips_; }
    // Shows the drawer button (the printers answered).
    void setDrawerAvailable(bool on);

private:
    void setEntry(PosAmountEntry entry);
    double due_;
    int decimals_;
    PosAmountEntry entry_;
    std::function<void(double)> done_;
    AppText* value_;
    AppText* status_;
    QList<PosQuickAmountChip*> chips_;
    AppButton* drawer_;
    PosKeypad* keypad_;
    AppButton* confirm_;
};

class PosDiscountDialog : public QWidget {
    Q_OBJECT
public:
    PosDiscountDialog(double base, double value, QString type, std::function<void(PosDiscountChoice)> done,
                      QWidget* parent = nullptr);
    const PosDiscountEntry& state() const { return state_; }
    PosKeypad* keypad() const { return keypad_; }
    void chooseType(const QString& type);
    void submit();

private:
    void refresh();
    PosDiscountEntry state_;
    std::function<void(PosDiscountChoice)> done_;
    PosChoiceChip* fixed_;
    PosChoiceChip* percent_;
    AppText* value_;
    AppText* discount_;
    AppText* warning_;
    QWidget* keypadHost_;
    PosKeypad* keypad_ = nullptr;
    AppButton* ok_ = nullptr;
};

class PosFreeLineDialog : public QWidget {
    Q_OBJECT
public:
    PosFreeLineDialog(std::vector<double> rates, double rate, QString name, double price,
                      std::function<void(PosFreeLineInput)> done, QWidget* parent = nullptr);
    PosKeypad* keypad() const { return keypad_; }
    class FormTextField* nameField() const {
        return name_;
    }
    const PosAmountEntry& price() const { return price_; }
    double rate() const { return rate_; }
    bool submitted() const { return submitted_; }
    bool nameErrorShown() const;
    bool priceErrorShown() const;
    QList<PosTaxRateOption*> rateOptions() const { return options_; }
    void chooseRate(double rate);
    void submit();

private:
    void refresh();
    void rebuildRates();
    std::vector<double> rates_;
    double rate_;
    PosAmountEntry price_;
    bool editing_;
    bool submitted_ = false;
    std::function<void(PosFreeLineInput)> done_;
    class FormTextField* name_;
    AppText* priceText_;
    PosKeypad* keypad_;
    QWidget* ratesHost_;
    QList<PosTaxRateOption*> options_;
};

class PosLinePriceDialog : public QWidget {
    Q_OBJECT
public:
    PosLinePriceDialog(QString name, double listPrice, double currentPrice, std::function<void(double)> done,
                       QWidget* parent = nullptr);
    PosKeypad* keypad() const { return keypad_; }
    const PosAmountEntry& entry() const { return entry_; }
    AppButton* resetButton() const { return reset_; }
    AppButton* saveButton() const { return save_; }

private:
    void refresh();
    double listPrice_;
    int decimals_;
    PosAmountEntry entry_;
    std::function<void(double)> done_;
    AppText* value_;
    AppText* difference_;
    PosKeypad* keypad_;
    AppButton* reset_ = nullptr;
    AppButton* save_;
};

// The line's difference line: the list price, then "+" or "−" and the difference.
QString posPriceDifferenceText(double typed, double listPrice);

// How every counter sheet is shown: the panel colour, rounded top, Escape closes.
struct SheetOptions posSheetOptions();

// The sheets. Each sets the screen's sheet-open flag while it is open.
QCoro::Task<std::optional<double>> showCashDialog(QWidget* context, double due);
QCoro::Task<std::optional<PosDiscountChoice>> showDiscountSheet(QWidget* context, double base, double value,
                                                                QString type);
QCoro::Task<std::optional<PosFreeLineInput>> showFreeLineSheet(QWidget* context, std::vector<double> rates, double rate,
                                                               QString name = {}, double price = 0);
QCoro::Task<std::optional<QString>> showSaleNoteSheet(QWidget* context, QString note);
QCoro::Task<std::optional<double>> showLinePriceSheet(QWidget* context, QString name, double listPrice,
                                                      double currentPrice);
// Set quantity / tax rate of a cart line, applied to the cart store.
QCoro::Task<void> showSetQuantitySheet(QWidget* context, PosCartLine line);
QCoro::Task<void> showLineTaxSheet(QWidget* context, PosCartLine line, std::vector<double> rates);
// Sends the drawer pulse and tells how it went: no printer that takes raw commands
// (warning), unreachable (error), else sent. Nothing is shown once `context` is gone.
QCoro::Task<void> openCashDrawerAndTell(QPointer<QWidget> context);
// How the sale-done sheet prints the receipt of its document.
struct PosSaleDonePrint {
    // Reads the document; the process-wide invoice repository's when unset.
    std::function<QCoro::Task<std::optional<Invoice>>(QString id)> read;
    // Prints it as the history does; printPosDocument when unset.
    std::function<QCoro::Task<void>(QWidget*, Invoice)> print;
};
// The sale done: total, number, change; "print receipt" prints the document and
// the sheet stays open (a tap while it prints does nothing), "no receipt" closes it.
QCoro::Task<void> showSaleDoneSheet(QWidget* context, QString documentId, QString documentNumber, double total,
                                    std::optional<double> change, PosSaleDonePrint printing = {});
// The parked sales; a tap on a row restores it through the actions.
QCoro::Task<void> showParkedSalesSheet(QWidget* context, const PosSaleActions& actions, ParkedSalesStore store);

// The current tax-rate list: the settings' (their default list when unset).
std::vector<double> posTaxRatesOf();

}  // namespace qw
