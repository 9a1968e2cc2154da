/*
 * Runs one print or drawer job as a straight line of awaited channel calls: open, transfer, close,
 * outcome. Errors on the way become a PrintOutcome plus a log line instead of reaching the caller.
 * The helpers opened() and finished() hold the two ends both jobs share, so send() and
 * kickDrawer() differ only in what they write and whether they ask for the paper status. The
 * caller owns the channel and must keep it alive until the job has returned.
 */
#include "platform/printing/printer_job.h"

#include "core/errors.h"
#include "core/log.h"

#include <QCoroTimer>

namespace qw {

namespace {

// A close error is dropped because the outcome is already settled by the transfer before it.
QCoro::Task<void> closeQuietly(PrinterChannel& channel) {
    try {
        auto closing = channel.close();
        co_await std::move(closing);
    } catch (const std::exception&) {}
}

QCoro::Task<void> timerSleep(std::chrono::milliseconds ms) { co_await QCoro::sleepFor(ms); }

// Opens the channel; a failure is logged after `prefix` and ends the job.
QCoro::Task<bool> opened(PrinterChannel& channel, QString prefix) {
    try {
        auto opening = channel.open();
        co_await std::move(opening);
        co_return true;
    } catch (const std::exception& e) {
        debugLog(prefix + errorText(e));
        co_return false;
    }
}

// Closes the channel; a failure of the transfer is logged after `prefix` and makes the job
// unreachable, otherwise it ends with `outcome`.
QCoro::Task<PrintOutcome> finished(PrinterChannel& channel, std::optional<QString> failure, QString prefix,
                                   PrintOutcome outcome) {
    auto closing = closeQuietly(channel);
    co_await std::move(closing);
    if (!failure) co_return outcome;
    debugLog(prefix + *failure);
    co_return PrintOutcome::ulasilamadi;
}

}  // namespace

PrinterJob::PrinterJob(Sleeper sleeper) : sleeper_(sleeper ? std::move(sleeper) : timerSleep) {}

QCoro::Task<PrintOutcome> PrinterJob::send(bool kick, RasterBitmap bitmap, PrinterChannel& channel,
                                           PrinterProfile profile) {
    auto opening = opened(channel, QStringLiteral("[PrinterJob] bağlanılamadı: "));
    if (!co_await std::move(opening)) co_return PrintOutcome::ulasilamadi;
    std::optional<quint8> reply;
    // C++ forbids co_await inside a catch handler, so the error text is kept here and finished()
    // closes the channel after the try block.
    std::optional<QString> failure;
    try {
        auto before = channel.query(escPosStatusQuery(), kStatusTimeout);
        // This return bypasses finished(), so it has to close the channel itself. Nothing but the
        // status query has been sent yet.
        if (isPaperOut(co_await std::move(before))) {
            auto closing = closeQuietly(channel);
            co_await std::move(closing);
            co_return PrintOutcome::kagitYok;
        }
        auto init = channel.write(escPosInit());
        co_await std::move(init);
        for (QByteArray& band : escPosRasterBands(bitmap, profile)) {
            auto writing = channel.write(std::move(band));
            co_await std::move(writing);
            // The delay is in milliseconds, and 0 or less means no pause. It also follows the last
            // band: three bands at 20 add 60 ms before the trailer.
            if (profile.delay >= 1) {
                auto pause = sleeper_(std::chrono::milliseconds(profile.delay));
                co_await std::move(pause);
            }
        }
        auto trailer = channel.write(escPosTrailer(profile, kick));
        co_await std::move(trailer);
        auto flushing = channel.flush();
        co_await std::move(flushing);
        // Asked after the flush, so the reply can show paper that ran out during this job. If a
        // write fails first, reply stays empty and finished() ignores its classification.
        auto after = channel.query(escPosStatusQuery(), kStatusTimeout);
        reply = co_await std::move(after);
    } catch (const std::exception& e) {
        failure = errorText(e);
    }
    auto ending = finished(channel, failure, QStringLiteral("[PrinterJob] yazma hatası: "), classifyPaperStatus(reply));
    co_return co_await std::move(ending);
}

QCoro::Task<PrintOutcome> PrinterJob::kickDrawer(PrinterChannel& channel, PrinterProfile profile) {
    auto opening = opened(channel, QStringLiteral("[PrinterJob] çekmece: bağlanılamadı: "));
    if (!co_await std::move(opening)) co_return PrintOutcome::ulasilamadi;
    std::optional<QString> failure;
    try {
        auto writing = channel.write(escPosDrawerKick(profile));
        co_await std::move(writing);
        auto flushing = channel.flush();
        co_await std::move(flushing);
    } catch (const std::exception& e) {
        failure = errorText(e);
    }
    auto ending =
        finished(channel, failure, QStringLiteral("[PrinterJob] çekmece yazma hatası: "), PrintOutcome::gonderildi);
    co_return co_await std::move(ending);
}

}  // namespace qw
