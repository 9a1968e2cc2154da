#pragma once
// Where a finished PDF goes: the stored document printer, another printer chosen on the spot,
// or the system print dialog.
#include "platform/printing/printer_config.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

namespace qw {

class PrintingOptionTile;
class SpinnerView;

class PrintToSheet : public QWidget {
    Q_OBJECT
public:
    PrintToSheet(PrinterConfig printer, QByteArray pdf, QString documentName, QWidget* parent = nullptr);

    bool busy() const { return busy_; }
    // Hands the PDF to the printer; the sheet closes with a toast for the answer.
    QCoro::Task<void> printOn(PrinterConfig config);
    // The settings sheet of the document role on top; a saved printer is printed on.
    QCoro::Task<void> chooseOtherPrinter();
    // Closes the sheet, then the system print dialog with the pages.
    void openSystemDialog();

    PrintingOptionTile* printNowTile() const { return printNow_; }
    PrintingOptionTile* otherPrinterTile() const { return other_; }
    PrintingOptionTile* systemDialogTile() const { return system_; }
    QWidget* options() const { return options_; }
    SpinnerView* spinner() const { return spinner_; }

private:
    void setBusy(bool busy);
    void closeSheet();

    PrinterConfig printer_;
    QByteArray pdf_;
    QString documentName_;
    bool busy_ = false;
    QWidget* options_;
    PrintingOptionTile* printNow_;
    PrintingOptionTile* other_;
    PrintingOptionTile* system_;
    SpinnerView* spinner_;
};

// Lends the PDF preview its print-now bar: the stored document printer and this sheet.
void installDocumentPrinting();

}  // namespace qw
