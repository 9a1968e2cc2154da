/*
 * Prints by way of a temporary file and the `lp` command. print() vets the queue name, writes the
 * PDF, starts `lp` under a kill timer and turns its ending into true or false, logging the reason
 * for a failure; printPdfOnSystemPrinter sends jobs there through the shared instance. The timer
 * source is the one dependency that can be swapped, and the PDF file stays until `lp` has ended.
 */
#include "platform/printing/system_pdf_printer.h"

#include "core/app_paths.h"
#include "core/errors.h"
#include "core/log.h"
#include "platform/printing/printer_channel.h"

#include <QCoroSignal>
#include <QFile>
#include <QProcess>
#include <QTemporaryFile>
#include <memory>

namespace qw {

SystemPdfPrinter& SystemPdfPrinter::instance() {
    static SystemPdfPrinter printer;
    return printer;
}

void SystemPdfPrinter::resetInstance() { instance().deps_ = {}; }

QStringList SystemPdfPrinter::lpArguments(const QString& queue, const QString& jobName, const QString& path) {
    // A4 with 2 cm on every side, in points: the queue's own default paper and margins would
    // otherwise decide where the page lands.
    const QString margin = QString::number(qRound(kMarginMm / 25.4 * 72.0));
    // The margin comes to 57: 20 mm / 25.4 * 72 is 56.69, rounded to a whole point. The sides then
    // read page-top=57 and so on.
    QStringList args{QStringLiteral("-d"),      queue, QStringLiteral("-t"), jobName, QStringLiteral("-o"),
                     QStringLiteral("media=A4")};
    for (const char* side : {"page-top", "page-bottom", "page-left", "page-right"})
        args << QStringLiteral("-o") << QLatin1String(side) + QLatin1Char('=') + margin;
    args << path;
    return args;
}

QCoro::Task<bool> SystemPdfPrinter::print(QByteArray pdf, QString jobName, PrinterConfig config) {
    const QString queue = config.address.trimmed();
    // `lp` takes the queue as its own argument; a name that looks like an option is not one.
    if (queue.isEmpty() || queue.startsWith(QLatin1Char('-'))) {
        debugLog(QStringLiteral("[SystemPdfPrinter] geçersiz yazıcı adı: ") + queue);
        co_return false;
    }
    QString path;
    try {
        QTemporaryFile file(appTempDir() + QStringLiteral("/qw_belge_XXXXXX.pdf"));
        // The file must outlast this object, as `lp` opens it by name later; from here on,
        // removing it is this function's job.
        file.setAutoRemove(false);
        if (!file.open()) throw PrinterChannelError(file.errorString());
        path = file.fileName();
        // flush() is checked too because write() may merely fill the buffer, and a full disk then
        // shows up later.
        if (file.write(pdf) != pdf.size() || !file.flush()) throw PrinterChannelError(file.errorString());
        file.close();
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("[SystemPdfPrinter] geçici dosya yazılamadı: ") + errorText(e));
        if (!path.isEmpty()) QFile::remove(path);
        co_return false;
    }

    auto process = std::make_unique<QProcess>();
    auto timedOut = std::make_shared<bool>(false);
    std::unique_ptr<Timer> timer = timers().create();
    QProcess* running = process.get();
    // Started before the process, so the launch counts towards the limit. The raw pointer holds
    // because the timer is declared after the process and is destroyed first. kill() ends the
    // process, which wakes the wait for finished below.
    timer->start(std::chrono::duration_cast<std::chrono::milliseconds>(kTimeout), [timedOut, running] {
        *timedOut = true;
        running->kill();
    });
    process->start(QStringLiteral("lp"), lpArguments(queue, jobName, path));
    // Starting ends in running, or back in not running when lp cannot be started.
    while (process->state() == QProcess::Starting) {
        auto changed = qCoro(process.get(), &QProcess::stateChanged);
        co_await std::move(changed);
    }
    // A failed start lands in NotRunning without a finished signal, so waiting for one would not
    // end.
    if (process->state() != QProcess::NotRunning) {
        auto finished = qCoro(process.get(), &QProcess::finished);
        co_await std::move(finished);
    }
    timer->stop();
    bool accepted = false;
    // Asked first, since a killed `lp` also looks like an abnormal exit and would be logged as
    // one.
    if (*timedOut) {
        debugLog(QStringLiteral("[SystemPdfPrinter] lp 45 sn içinde yanıt vermedi"));
    } else if (process->error() == QProcess::FailedToStart) {
        debugLog(QStringLiteral("[SystemPdfPrinter] lp bulunamadı (cups-client kurulu mu?): ") +
                 process->errorString());
    } else if (process->exitStatus() != QProcess::NormalExit || process->exitCode() != 0) {
        debugLog(QStringLiteral("[SystemPdfPrinter] lp başarısız (") + QString::number(process->exitCode()) +
                 QStringLiteral("): ") + QString::fromLocal8Bit(process->readAllStandardError()).trimmed());
    } else {
        accepted = true;
    }
    if (!QFile::remove(path)) debugLog(QStringLiteral("[SystemPdfPrinter] geçici dosya silinemedi"));
    co_return accepted;
}

QCoro::Task<bool> printPdfOnSystemPrinter(QByteArray pdf, QString documentName, PrinterConfig config) {
    auto printing = SystemPdfPrinter::instance().print(std::move(pdf), std::move(documentName), std::move(config));
    co_return co_await std::move(printing);
}

}  // namespace qw
