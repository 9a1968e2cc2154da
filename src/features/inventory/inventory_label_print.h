#pragma once
// The shelf and product labels of a stock item: the disclaimer before the first label, the
// choice of six label types, the checks, the remembered label printer (the picker when there
// is none or it cannot be reached) and the outcome messages.
#include "features/inventory/inventory_item_view.h"
#include "platform/printing/label_printer_ble.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

namespace qw {

// What the flow talks to; the app's label printer link, adapter and picker when unset.
struct LabelPrintDeps {
    LabelPrinterBle* ble = nullptr;
    std::function<QCoro::Task<std::optional<LabelPrintResult>>(QString deviceId, PrinterKind kind, QString code,
                                                               QString text)>
        print;
    std::function<QCoro::Task<std::optional<FoundLabelPrinter>>(QWidget* screen)> pickPrinter;
    // The label type sheet; its choice or none (the sheet when unset).
    std::function<QCoro::Task<std::optional<LabelTypeOption>>(QWidget* screen, std::vector<LabelTypeOption>)>
        chooseType;
};

// The whole flow of the details screen's label button.
QCoro::Task<void> labelPrintOptions(QWidget* screen, QString location, QString name, QString sku,
                                    LabelPrintDeps deps = {});
// Checks and prints one label: the code as a barcode (when not empty) above the text.
QCoro::Task<void> printInventoryLabel(QWidget* screen, std::optional<QString> code, QString text,
                                      LabelPrintDeps deps = {});

// The label type sheet's content: the options (a divider before the product labels), then the
// label printer row; an enabled option closes the sheet with its index.
class LabelTypeSheet : public QWidget {
    Q_OBJECT
public:
    LabelTypeSheet(std::vector<LabelTypeOption> options, LabelPrinterBle& ble, QWidget* parent = nullptr);
    const QList<QWidget*>& optionRows() const { return rows_; }

private:
    QList<QWidget*> rows_;
};

QCoro::Task<std::optional<LabelTypeOption>> showLabelTypeSheet(QWidget* screen, std::vector<LabelTypeOption> options,
                                                               LabelPrinterBle& ble);

}  // namespace qw
