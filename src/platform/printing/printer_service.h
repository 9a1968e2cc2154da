#pragma once
// Where the rest of the program reaches its printers: the stored printer of each
// role, receipts and the cash drawer.
#include "platform/printing/printer_channel.h"
#include "platform/printing/printer_config.h"
#include "platform/printing/printer_job.h"

#include <QCoroTask>
#include <QObject>
#include <functional>
#include <optional>

class QSettings;

namespace qw {

// The ticket of a test print: the program's name, the paper width, dots and cutter under the
// labels of the user's language spelled in ASCII, then the feed and cut of the profile (no
// drawer pulse).
QByteArray printTestTicket(const PrinterProfile& profile);
// A text as the bytes a receipt printer's built-in code page shows right: ASCII only.
QByteArray ticketAscii(const QString& text);

class PrinterService {
public:
    struct Deps {
        // The device preference store; default: the settings service's.
        std::function<QSettings*()> preferences;
        // The pause between raster bands; default: a timer.
        PrinterJob::Sleeper bandSleeper;
    };

    // A printer that can open the cash drawer: its fresh channel and its profile.
    struct DrawerPrinter {
        std::unique_ptr<PrinterChannel> channel;
        PrinterProfile profile;
    };

    static PrinterService& instance();
    // Tests: default dependencies again.
    static void resetInstance();
    void configure(Deps deps) { deps_ = std::move(deps); }

    // The role's stored printer, also recorded in PrinterRegistry (none included).
    QCoro::Task<std::optional<PrinterConfig>> loadPrinter(PrinterRole role);
    QCoro::Task<void> savePrinter(PrinterRole role, PrinterConfig config);
    QCoro::Task<void> removePrinter(PrinterRole role);

    // Prints the receipt PDF on the receipt printer. None when there is no usable receipt printer
    // or the PDF does not rasterise: the caller shows the document instead. With openDrawer the
    // drawer opens too: through its own printer when one is set, else by a pulse after the cut.
    QCoro::Task<std::optional<PrintOutcome>> printReceipt(QByteArray pdf, bool openDrawer = false);
    // None when neither the drawer nor the receipt role has a printer that takes raw bytes.
    QCoro::Task<std::optional<PrintOutcome>> openCashDrawer();
    QCoro::Task<bool> hasSeparateDrawer();
    // The drawer printer, else the receipt printer; printers on the system queue do not count.
    QCoro::Task<std::optional<DrawerPrinter>> findDrawerPrinter();

    // The settings sheet's tests. A test ticket never queries the paper, so at best it is sent.
    QCoro::Task<PrintOutcome> printTest(PrinterConfig config);
    QCoro::Task<PrintOutcome> testDrawer(PrinterConfig config);

    // The device preference store the printers are kept in.
    QSettings* preferences() const;

private:
    PrinterService() = default;
    Deps deps_;
};

}  // namespace qw
