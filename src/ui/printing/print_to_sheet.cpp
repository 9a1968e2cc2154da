/*
 * Offers three ways to print one PDF and runs the chosen one. The first prints on the config held
 * by the sheet, the second opens the printer settings sheet and sends its result down the same
 * printOn() path, and the third hands the bytes to the system dialog. While a job is being handed
 * over, busy_ swaps the options for a spinner and makes all three actions return at once. Closing
 * the sheet can end this widget, so whatever is needed afterwards sits in locals.
 * installDocumentPrinting() plugs the sheet into the PDF preview through two callbacks.
 */
#include "ui/printing/print_to_sheet.h"

#include "core/async.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/translations.h"
#include "platform/printing/printer_service.h"
#include "platform/printing/system_pdf_printer.h"
#include "ui/bottom_sheet.h"
#include "ui/display/display_kit.h"
#include "ui/pdf_preview_screen.h"
#include "ui/printing/printer_settings_screen.h"
#include "ui/printing/printing_pieces.h"
#include "ui/style/metrics.h"
#include "ui/style/palette.h"
#include "ui/toast.h"

#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace qw {

namespace {

const QString kTag = QStringLiteral("[PrintToSheet]");

}  // namespace

PrintToSheet::PrintToSheet(PrinterConfig printer, QByteArray pdf, QString documentName, QWidget* parent)
    : QWidget(parent), printer_(std::move(printer)), pdf_(std::move(pdf)), documentName_(std::move(documentName)) {
    setObjectName(QStringLiteral("printToSheet"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(Layout::sheetSidePadding, 0, Layout::sheetSidePadding, Spacing::xxl);
    col->setSpacing(0);
    col->addWidget(printingSheetTop(translateArgs(QStringLiteral("printing.print_to_q"), {printer_.name}), this));

    options_ = new QWidget(this);
    auto* list = new QVBoxLayout(options_);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(Spacing::sm);
    printNow_ = new PrintingOptionTile(
        QStringLiteral("print"), translate(QStringLiteral("printing.print_now")), QString(),
        [this] { detach(printOn(printer_), this, kTag); }, true, true, options_);
    printNow_->setObjectName(QStringLiteral("printNowOption"));
    other_ = new PrintingOptionTile(
        QStringLiteral("swap_horiz"), translate(QStringLiteral("printing.other_printer")), QString(),
        [this] { detach(chooseOtherPrinter(), this, kTag); }, false, true, options_);
    system_ = new PrintingOptionTile(
        QStringLiteral("open_in_new"), translate(QStringLiteral("printing.transport_sistem")), QString(),
        [this] { openSystemDialog(); }, false, true, options_);
    list->addWidget(printNow_);
    list->addWidget(other_);
    list->addWidget(system_);
    col->addWidget(options_);

    spinner_ = new SpinnerView(IconSize::xl, 3, this);
    spinner_->hide();
    col->addWidget(spinner_, 0, Qt::AlignHCenter);
}

void PrintToSheet::setBusy(bool busy) {
    busy_ = busy;
    options_->setVisible(!busy);
    spinner_->setVisible(busy);
}

void PrintToSheet::closeSheet() {
    if (BottomSheet* sheet = enclosingSheet(this)) sheet->closeWithoutValue();
}

// The config comes by value, so the coroutine keeps its own copy across the wait whatever happens
// to printer_.
QCoro::Task<void> PrintToSheet::printOn(PrinterConfig config) {
    if (busy_) co_return;
    const LifeGuard alive(this);
    // Fetched while the widget is still in its window: the toast comes after closeSheet(), when
    // this widget may no longer be usable. From there on only locals are read.
    QPointer<QWidget> context(window());
    setBusy(true);
    bool accepted = false;
    try {
        auto printing = printPdfOnSystemPrinter(pdf_, documentName_, config);
        // An exception leaves accepted false, so a failed call and a refused job end in the same
        // "unreachable" toast.
        accepted = co_await std::move(printing);
    } catch (const std::exception& e) {
        debugLog(kTag + QStringLiteral(" yazdırılamadı: ") + errorText(e));
    }
    if (!alive) co_return;
    setBusy(false);
    closeSheet();
    if (!context) co_return;
    if (accepted)
        showSuccessToast(context, translate(QStringLiteral("printing.sent")));
    else
        showErrorToast(context, translate(QStringLiteral("printing.unreachable")));
}

QCoro::Task<void> PrintToSheet::chooseOtherPrinter() {
    if (busy_) co_return;
    const LifeGuard alive(this);
    auto choosing = showPrinterSlotSheet(this, PrinterRole::belge);
    const std::optional<PrinterConfig> chosen = co_await std::move(choosing);
    // The settings sheet returns a config only after saving it; a dismissal or a removal returns
    // none, and then nothing is printed.
    if (!alive || !chosen) co_return;
    BottomSheet* sheet = enclosingSheet(this);
    // This sheet may have been dismissed while the other one was on top; its closing cancels the
    // print.
    if (sheet && sheet->isClosing()) co_return;
    printer_ = *chosen;
    auto printing = printOn(*chosen);
    co_await std::move(printing);
}

void PrintToSheet::openSystemDialog() {
    if (busy_) return;
    QPointer<QWidget> context(window());
    // The timer runs after this widget may be gone, so it gets its own handle on the bytes;
    // QByteArray shares them without a deep copy.
    const QByteArray pdf = pdf_;
    closeSheet();
    // After the sheet has started to go; the dialog's own errors show nothing.
    QTimer::singleShot(0, context, [context, pdf] {
        if (context) printPdfWithDialog(pdf, QStringLiteral("Document"), context);
    });
}

void installDocumentPrinting() {
    DocumentPrinting printing;
    printing.loadPrinter = []() -> QCoro::Task<std::optional<DocumentPrinter>> {
        auto loading = PrinterService::instance().loadPrinter(PrinterRole::belge);
        const std::optional<PrinterConfig> config = co_await std::move(loading);
        // A stored but unconfigured printer counts as none.
        if (!config || !config->isConfigured()) co_return std::nullopt;
        co_return DocumentPrinter{config->name, QVariant::fromValue(*config)};
    };
    printing.printSheet = [](const DocumentPrinter& printer, const QByteArray& bytes, const QString& fileName,
                             BottomSheet&) -> QWidget* {
        // The config travels inside the QVariant filled by loadPrinter above; both sides must name
        // the same type, or value() gives a default-constructed config.
        return new PrintToSheet(printer.config.value<PrinterConfig>(), bytes, fileName);
    };
    setDocumentPrinting(std::move(printing));
}

}  // namespace qw
