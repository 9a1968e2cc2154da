#pragma once
// Finished PDF documents handed to a system print queue with `lp`.
#include "core/timer.h"
#include "platform/printing/printer_config.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <chrono>

namespace qw {

class SystemPdfPrinter {
public:
    struct Deps {
        TimerSource* timers = nullptr;  // default: real timers
    };

    static SystemPdfPrinter& instance();
    // Tests: default dependencies again.
    static void resetInstance();
    void configure(Deps deps) { deps_ = deps; }

    // Writes the PDF to a private file of the program's temporary folder (created exclusively,
    // readable by the user only), runs `lp` with lpArguments and removes the file whatever
    // happened. True when `lp` accepted the job within 45 s; a refusal, a missing `lp`,
    // a queue name that reads as an option or the time running out give false.
    QCoro::Task<bool> print(QByteArray pdf, QString jobName, PrinterConfig config);

    static constexpr std::chrono::seconds kTimeout{45};
    static constexpr double kMarginMm = 20.0;
    // Queue, job name, A4 with the margins as points, then the file: one argument each, never
    // a shell line.
    static QStringList lpArguments(const QString& queue, const QString& jobName, const QString& path);

private:
    SystemPdfPrinter() = default;
    TimerSource& timers() const { return deps_.timers ? *deps_.timers : TimerSource::real(); }
    Deps deps_;
};

// The document printer's answer to a print job: accepted or not.
QCoro::Task<bool> printPdfOnSystemPrinter(QByteArray pdf, QString documentName, PrinterConfig config);

}  // namespace qw
