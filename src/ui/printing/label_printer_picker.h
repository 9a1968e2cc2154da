#pragma once
// The label printer the labels go to: the picker sheet that scans for one, the change flow that
// stores the choice, and the row that shows the remembered printer with change and remove.
#include "platform/printing/label_printer_ble.h"

#include <QCoroTask>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QWidget>
#include <optional>

namespace qw {

class AppButton;
class AppText;
class IconButtonBox;
class SpinnerView;

// Forgets the label printer (its three preferences).
QCoro::Task<void> clearLabelPrinter();
// The remembered label printer's name, the id when no name was stored; none without an id.
QCoro::Task<std::optional<QString>> readLabelPrinterName();

// The sheet's content: a Bluetooth LE scan for label printers, strongest signal first; a tap on
// one closes the sheet with it.
class LabelPrinterScanSheet : public QWidget {
    Q_OBJECT
public:
    explicit LabelPrinterScanSheet(LabelPrinterBle& ble, QWidget* parent = nullptr);

    bool scanning() const { return scanning_; }
    const QList<FoundLabelPrinter>& foundPrinters() const { return foundPrinters_; }
    // Empties the list and scans again; a failed scan counts as finding nothing. The result is
    // applied only while the sheet is shown.
    QCoro::Task<void> startScan();
    void choose(const FoundLabelPrinter& printer);

    IconButtonBox* refreshButton() const { return refresh_; }
    bool refreshEnabled() const { return !scanning_; }
    QWidget* progress() const { return progress_; }
    QWidget* emptyView() const { return empty_; }
    QList<QWidget*> rows() const { return rows_; }

signals:
    void chosen(qw::FoundLabelPrinter printer);

private:
    void refresh();

    LabelPrinterBle& ble_;
    bool scanning_ = false;
    QList<FoundLabelPrinter> foundPrinters_;
    IconButtonBox* refresh_;
    QWidget* progress_;
    QWidget* empty_;
    QWidget* listHolder_;
    QList<QWidget*> rows_;
};
using LabelPrinterScanSheet = LabelPrinterScanSheet;

// Shows the picker over the context's window; the tapped printer, or none when dismissed.
QCoro::Task<std::optional<FoundLabelPrinter>> showLabelPrinterPicker(QWidget* context, LabelPrinterBle& ble);

// The label printer's change flow: Bluetooth must be on and allowed, then the picker; a chosen
// printer is remembered and every printer row reloads. Messages only while `screen` is shown.
QCoro::Task<void> chooseLabelPrinter(QWidget* screen, LabelPrinterBle& ble);

// The remembered label printer with a change and a remove button, for sheets that print labels.
class LabelPrinterPicker : public QWidget {
    Q_OBJECT
public:
    explicit LabelPrinterPicker(LabelPrinterBle& ble, QWidget* parent = nullptr);

    bool loading() const { return loading_; }
    const std::optional<QString>& name() const { return name_; }
    QCoro::Task<void> loadStored();
    QCoro::Task<void> change();
    QCoro::Task<void> remove();

    AppText* nameText() const { return nameText_; }
    AppButton* changeButton() const { return change_; }
    IconButtonBox* removeButton() const { return remove_; }

signals:
    void reloaded();

private:
    void refresh();

    LabelPrinterBle& ble_;
    bool loading_ = true;
    std::optional<QString> name_;
    QWidget* placeholder_;
    QWidget* content_;
    AppText* nameText_;
    AppButton* change_;
    IconButtonBox* remove_;
    class IconView* icon_;
};

// The label type sheet's printer row: the same row, under the name that sheet knows it by.
using LabelTypeChooser = LabelPrinterPicker;

}  // namespace qw

Q_DECLARE_METATYPE(qw::FoundLabelPrinter)
