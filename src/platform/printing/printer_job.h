#pragma once
// One raw job over a channel (a receipt, or a drawer pulse alone) and what came of it.
// Every job opens its channel and closes it before returning, whatever happened.
#include "platform/printing/esc_pos.h"
#include "platform/printing/printer_channel.h"

#include <QCoroTask>
#include <chrono>
#include <functional>

namespace qw {

class PrinterJob {
public:
    using Sleeper = std::function<QCoro::Task<void>(std::chrono::milliseconds)>;
    // The pause between bands goes through `sleeper` (default: a timer).
    explicit PrinterJob(Sleeper sleeper = {});

    // Paper check, init, raster bands, trailer (with the drawer pulse when `kick`), paper check.
    QCoro::Task<PrintOutcome> send(bool kick, RasterBitmap bitmap, PrinterChannel& channel, PrinterProfile profile);
    QCoro::Task<PrintOutcome> kickDrawer(PrinterChannel& channel, PrinterProfile profile);

    static constexpr std::chrono::milliseconds kStatusTimeout{600};

private:
    Sleeper sleeper_;
};

}  // namespace qw
