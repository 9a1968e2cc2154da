// The expenses' ZIP export against the in-process stand-in: N expenses, each with one 1 MB
// photo stored on the stand-in (ten distinct objects), every photo downloaded over HTTP, every
// expense's report PDF built with that photo, everything written to the archive entry by entry.
// The archive goes to a temporary file and is removed after each run. Peak memory is read after
// each size: written entry by entry it must stay flat from 200 to 2,000 expenses, while the
// archive itself grows to about N MB on disk.
#include "bench_gui_main.h"
#include "bench_support.h"
#include "features/documents/local_pdf_cache.h"
#include "features/expenses/expense_pdf.h"
#include "features/expenses/expense_zip_export.h"
#include "support/stand_in_backend.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <random>

namespace {

using namespace qw;

// About 1 MB as JPEG: noise does not compress.
QByteArray megabytePhoto(unsigned seed) {
    QImage image(1000, 700, QImage::Format_RGB32);
    std::mt19937 rng(seed);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) line[x] = rng() | 0xff000000u;
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 92);
    return bytes;
}

struct World : test::StandInBackend {
    QStringList urls;
    qint64 photoBytes = 0;
    World() {
        startStandIn();
        const AuthResponse r = bench::await(client->signUp("export@example.test", "secret-pass-1"));
        const QString user = r.session->user.id;
        for (unsigned i = 0; i < 10; ++i) {
            const QByteArray photo = megabytePhoto(i);
            photoBytes = photo.size();
            const QString path = user + QStringLiteral("/photo-%1.jpg").arg(i);
            bench::await(client->upload(QStringLiteral("expense-files"), path, photo));
            urls << client->publicUrl(QStringLiteral("expense-files"), path);
        }
    }
};

World& world() {
    static World w;
    return w;
}

void exportZip(benchmark::State& state) {
    World& w = world();
    const int count = int(state.range(0));
    std::vector<Expense> expenses;
    for (int i = 0; i < count; ++i) {
        Expense e;
        e.id = QStringLiteral("exp-%1").arg(i);
        e.title = QStringLiteral("Receipt %1").arg(i);
        e.vendor = QStringLiteral("Vendor %1").arg(i % 40);
        e.amount = 10 + i % 90;
        e.category = QStringLiteral("expenses.cat_fuel");
        e.date = Instant::local(2025, 1 + i % 12, 1 + i % 28, 10);
        e.createdAt = *e.date;
        e.imageUrls = {w.urls[i % w.urls.size()]};
        expenses.push_back(e);
    }
    QTemporaryDir dir;
    // The reports' cached copies go to a folder of the run, not the user's data folder.
    LocalPdfCache cache(dir.path() + QStringLiteral("/pdfs"), [] { return std::optional<QString>("bench"); });
    ExpenseZipDeps deps;
    deps.pdf = [&cache](Expense e) {
        ExpensePdfContext context;
        context.cache = &cache;
        return ExpensePdf::build(std::move(e), context);
    };
    qint64 zipBytes = 0;
    for (auto _ : state) {
        const QString path = dir.path() + QStringLiteral("/export.zip");
        bench::await(writeExpenseZip(path, expenses, {}, deps));
        zipBytes = QFileInfo(path).size();
        QFile::remove(path);
    }
    state.counters["photo_kib"] = double(w.photoBytes) / 1024.0;
    state.counters["zip_mib"] = double(zipBytes) / (1024.0 * 1024.0);
    state.counters["peak_rss_mib"] = bench::peakRssMiB();
}
BENCHMARK(exportZip)->Arg(200)->Arg(2000)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

QW_BENCHMARK_MAIN_WITH_QT_GUI()
