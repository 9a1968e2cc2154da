// The error reporter cleans every report and rewrites its whole queue file on
// the UI thread at each report it takes; with a full queue of long stacks
// both must stay well under a frame.
#include "platform/diagnostics/error_reporter.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

namespace {

// A native stack as a crash file carries it: 60 long frames with paths.
QString longStack() {
    QStringList lines;
    for (int i = 0; i < 60; ++i)
        lines << QString("/home/shop/.local/bin/quillworth(_ZN2qw9JobScreen%1paintEP11QPaintEvent%4+0x%2) [0x55d1%3]")
                     .arg(i)
                     .arg(i * 31, 0, 16)
                     .arg(i * 977, 0, 16)
                     .arg(QString(110, QChar(0x61 + i % 26)));
    return lines.join('\n');
}

qw::ErrorReport fullReport(int i) {
    qw::ErrorReport r;
    r.kind = "native_crash";
    r.errorType = "SIGSEGV";
    r.message = QString("Job %1 of client ali@example.com at /home/ali/x.pdf").arg(i);
    r.stack = qw::cleanStackText(longStack());
    r.occurredAt = qw::Instant::utc(2025, 3, 1);
    r.screens = {"/dashboard", "/jobs/:id", "/jobs/:id/edit"};
    return qw::ErrorReport::create(r);
}

void BM_CleanStackText(benchmark::State& state) {
    const QString stack = longStack();
    for (auto _ : state) benchmark::DoNotOptimize(qw::cleanStackText(stack));
}
BENCHMARK(BM_CleanStackText)->Unit(benchmark::kMicrosecond);

void BM_FirstMeaningfulLine(benchmark::State& state) {
    const QString text = "Error transferring https://api.example.com/rest/v1/jobs?apikey=abc - server replied: "
                         "\"John Smith\" ali@example.com 0b7e3f50-1234-4abc-8def-0123456789ab +44 20 7946 0958";
    for (auto _ : state) benchmark::DoNotOptimize(qw::firstMeaningfulLine(text));
}
BENCHMARK(BM_FirstMeaningfulLine)->Unit(benchmark::kMicrosecond);

// A full queue merged with a full file of another instance, as each save does.
void BM_MergeFullQueueFile(benchmark::State& state) {
    QList<qw::ErrorReport> queue;
    for (int i = 0; i < 100; ++i) queue << fullReport(i);
    QList<qw::ErrorReport> other;
    for (int i = 100; i < 200; ++i) other << fullReport(i);
    const QString file = qw::ErrorReporter::mergeQueueFile(other, {}, {}, 0, {});
    for (auto _ : state) benchmark::DoNotOptimize(qw::ErrorReporter::mergeQueueFile(queue, file, {}, 0, {{"f", 0}}));
    state.counters["file_bytes"] = double(file.toUtf8().size());
}
BENCHMARK(BM_MergeFullQueueFile)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
