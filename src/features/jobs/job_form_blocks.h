#pragma once
// Building blocks the job screens place in their forms: the job form's two columns, and the
// quick job sheet's stock lines (steppers, remove, a rate per line), its tax, total and
// payment block with the payment method picker. The blocks hold no data of their own: they
// show what their owner passes in, change the stock lines in place where said, and report
// every change through their callbacks.
#include "core/json.h"
#include "ui/column_layouts.h"
#include "ui/display/display_kit.h"
#include "ui/inputs/selection_chip.h"

#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

namespace qw {

class AppSwitch;
class AppText;
class QuickAddChoiceButton;
class TappableSurface;

// Marks where the job form's right column begins; shows nothing.
using JobFormColumnBreak = ColumnBreak;

// The job form's sections in two columns sharing the width, top-aligned: those before the
// first break on the left, those after it on the right. Without a break everything goes left.
class JobFormColumns : public QWidget {
    Q_OBJECT
public:
    static constexpr int gap = 20;
    // `spacing` lies between the sections of a column.
    explicit JobFormColumns(const QList<QWidget*>& components, int spacing = 16, QWidget* parent = nullptr);
    SectionColumn* leftColumn() const { return left_; }
    SectionColumn* rightColumn() const { return right_; }

private:
    SectionColumn* left_;
    SectionColumn* right_;
};

// A small square button with a muted icon (minus, plus, remove of a stock line).
class JobItemStepButton : public IconButtonBox {
    Q_OBJECT
public:
    JobItemStepButton(const QString& icon, std::function<void()> onPress, QWidget* parent = nullptr);
};

// The tax-rate chips of a stock line (and the sheet's typed amount), wrapping; a chip is
// chosen when it is within 0.001 of the current rate. A tap reports its rate, chosen or not.
class QuickJobStockLine : public QWidget {
    Q_OBJECT
public:
    QuickJobStockLine(const std::vector<double>& rates, std::optional<double> current,
                      std::function<void(double)> choose, QWidget* parent = nullptr);
    const QList<SelectionChip*>& chips() const { return chips_; }

private:
    QList<SelectionChip*> chips_;
};

// One stock line: its name, minus, quantity, plus and remove; under them its rate choice when
// one is given (the row takes it over).
class JobUsedItemRow : public CardFrame {
    Q_OBJECT
public:
    JobUsedItemRow(const Json& line, std::function<void(int step)> onStep, std::function<void()> onRemove,
                   QuickJobStockLine* rateChoice = nullptr, QWidget* parent = nullptr);
    JobItemStepButton* minusButton() const { return minus_; }
    JobItemStepButton* plusButton() const { return plus_; }
    JobItemStepButton* removeButton() const { return remove_; }
    AppText* quantityText() const { return quantity_; }
    QuickJobStockLine* rateChoice() const { return rates_; }

private:
    JobItemStepButton* minus_;
    JobItemStepButton* plus_;
    JobItemStepButton* remove_;
    AppText* quantity_;
    QuickJobStockLine* rates_;
};

// A stepped quantity when it stays above 0 and within what may be taken; none otherwise.
std::optional<qint64> steppedQuantity(qint64 quantity, int step, qint64 most);

// The quick job sheet's stock lines ("max_qty" is what may be taken, 999 without) over the
// sheet's own list, which it changes in place, and the button that asks for another item.
class QuickJobStockList : public QWidget {
    Q_OBJECT
public:
    struct Options {
        std::function<void()> onAdd;
        std::function<void()> onChanged;  // after a quantity, rate or removal change
        bool taxDeductible = false;
        std::vector<double> taxRates;
        double defaultRate = 0;  // shown chosen on a line without its own rate
    };
    QuickJobStockList(Json* lines, Options options, QWidget* parent = nullptr);
    const QList<JobUsedItemRow*>& rows() const { return rows_; }
    QuickAddChoiceButton* addButton() const { return add_; }

private:
    Json* lines_;
    Options options_;
    QList<JobUsedItemRow*> rows_;
    QuickAddChoiceButton* add_;
};

// One payment method as a selection chip: its icon and label.
class JobPaymentMethodChip : public SelectionChip {
    Q_OBJECT
public:
    JobPaymentMethodChip(const QString& method, bool selected, std::function<void()> onTap, QWidget* parent = nullptr);
    const QString& method() const { return method_; }

private:
    QString method_;
};

// The muted "common.payment_method" label over three equal chips, cash, card and transfer.
// Any tap reports its method (the chosen one too); the picker never clears a choice.
class JobPaymentMethodPicker : public QWidget {
    Q_OBJECT
public:
    static const QStringList& methods();
    JobPaymentMethodPicker(const QString& selected, std::function<void(QString)> choose, QWidget* parent = nullptr);
    void setSelected(const QString& method);
    const QList<JobPaymentMethodChip*>& chips() const { return chips_; }

private:
    QList<JobPaymentMethodChip*> chips_;
};

// A line of text painted with the brand gradient (the sheet's total).
class BrandGradientText : public QWidget {
    Q_OBJECT
public:
    explicit BrandGradientText(QWidget* parent = nullptr);
    void setText(const QString& text);
    const QString& text() const { return text_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString text_;
};

// The quick job sheet's tax row (label, the tax while it applies, a switch; the row and the
// switch toggle the same flag), its total and, when asked, the payment method picker.
class QuickJobPaymentMethod : public QWidget {
    Q_OBJECT
public:
    struct Values {
        bool taxDeductible = false;
        QString taxText;    // the tax amount as money
        QString totalText;  // the total as money
        QString paymentMethod;
        bool showPicker = true;
    };
    QuickJobPaymentMethod(Values values, std::function<void()> onToggleTax, std::function<void(QString)> onChoose,
                          QWidget* parent = nullptr);
    void setValues(const Values& values);
    AppSwitch* taxSwitch() const { return switch_; }
    TappableSurface* taxRow() const { return taxRow_; }
    AppText* taxText() const { return tax_; }
    BrandGradientText* totalText() const { return total_; }
    JobPaymentMethodPicker* picker() const { return picker_; }

private:
    AppSwitch* switch_;
    TappableSurface* taxRow_;
    AppText* tax_;
    BrandGradientText* total_;
    JobPaymentMethodPicker* picker_;
};

}  // namespace qw
