// The expenses' ZIP export against the in-process stand-in: N expenses, each with its own photo
// address (ten stored 1 MB JPEGs behind them, told apart by a query the server does not read),
// every photo answered after a fixed delay, every expense's report PDF built with its photo,
// everything written to the archive entry by entry. Beside it, in the same run, the bare loop:
// the finished archive's entries written again with minizip alone, photos and PDFs stored and
// the text deflated, only the writing timed; `export_to_bare` is the export's wall time over it.
// Peak memory is read after each size: written entry by entry it must stay flat from 200 to
// 2,000 expenses while the archive grows to about 2 MB an expense on disk.
#include "bench_gui_main.h"
#include "bench_support.h"
#include "features/documents/local_pdf_cache.h"
#include "features/expenses/expense_pdf.h"
#include "features/expenses/expense_zip_export.h"
#include "support/stand_in_backend.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <random>

namespace {

using namespace qw;

// What a nearby storage server adds to each answer.
constexpr int kPhotoDelayMs = 10;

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
        dev::Fault slow;
        slow.method = QStringLiteral("GET");
        slow.pathContains = QStringLiteral("/object/public/expense-files/");
        slow.delayMs = kPhotoDelayMs;
        slow.times = -1;
        server->injectFault(slow);
    }
};

World& world() {
    static World w;
    return w;
}

// The entries of `from` written to `to` with minizip alone, photos and PDFs stored, the rest
// deflated; seconds spent writing (the reading is not counted). Negative when a step failed.
double bareCopy(const QString& from, const QString& to, qint64* entries) {
    unzFile in = unzOpen64(QFile::encodeName(from).constData());
    if (!in) return -1;
    double writing = 0;
    QElapsedTimer clock;
    clock.start();
    zipFile out = zipOpen64(QFile::encodeName(to).constData(), APPEND_STATUS_CREATE);
    writing += double(clock.nsecsElapsed()) / 1e9;
    bool ok = out != nullptr;
    *entries = 0;
    for (int more = unzGoToFirstFile(in); ok && more == UNZ_OK; more = unzGoToNextFile(in)) {
        unz_file_info64 info{};
        char name[1024];
        ok = unzGetCurrentFileInfo64(in, &info, name, sizeof name, nullptr, 0, nullptr, 0) == UNZ_OK &&
             unzOpenCurrentFile(in) == UNZ_OK;
        QByteArray bytes(qsizetype(info.uncompressed_size), Qt::Uninitialized);
        ok = ok && unzReadCurrentFile(in, bytes.data(), unsigned(bytes.size())) == int(bytes.size());
        unzCloseCurrentFile(in);
        if (!ok) break;
        // Photos and PDFs are compressed already; the tables and the summary are text.
        const QByteArray entry(name);
        const int method = entry.endsWith(".jpg") || entry.endsWith(".pdf") ? 0 : Z_DEFLATED;
        zip_fileinfo stamp{};
        clock.restart();
        ok = zipOpenNewFileInZip4_64(out, name, &stamp, nullptr, 0, nullptr, 0, nullptr, method,
                                     method ? Z_DEFAULT_COMPRESSION : 0, 0, -MAX_WBITS, DEF_MEM_LEVEL,
                                     Z_DEFAULT_STRATEGY, nullptr, 0, 0, 1u << 11, 0) == ZIP_OK &&
             zipWriteInFileInZip(out, bytes.constData(), unsigned(bytes.size())) == ZIP_OK &&
             zipCloseFileInZip(out) == ZIP_OK;
        writing += double(clock.nsecsElapsed()) / 1e9;
        ++*entries;
    }
    unzClose(in);
    clock.restart();
    if (out && zipClose(out, nullptr) != ZIP_OK) ok = false;
    writing += double(clock.nsecsElapsed()) / 1e9;
    return ok ? writing : -1;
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
        e.imageUrls = {w.urls[i % w.urls.size()] + QStringLiteral("?copy=%1").arg(i)};
        expenses.push_back(e);
    }
    QTemporaryDir dir;
    // The reports' cached copies go to a folder of the run, not the user's data folder.
    LocalPdfCache cache(dir.path() + QStringLiteral("/pdfs"), [] { return std::optional<QString>("bench"); });
    ExpenseZipDeps deps;
    deps.pdf = [&cache](Expense e, ExpensePdfContext context) {
        context.cache = &cache;
        return ExpensePdf::build(std::move(e), context);
    };
    const QString path = dir.path() + QStringLiteral("/export.zip");
    const QString copy = dir.path() + QStringLiteral("/bare.zip");
    qint64 zipBytes = 0;
    qint64 entries = 0;
    double exportSecs = 0;
    double bareSecs = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        bench::await(writeExpenseZip(path, expenses, {}, deps));
        exportSecs += double(clock.nsecsElapsed()) / 1e9;
        zipBytes = QFileInfo(path).size();
        state.PauseTiming();
        const double bare = bareCopy(path, copy, &entries);
        if (bare < 0) state.SkipWithError("the bare loop failed");
        bareSecs += bare;
        QFile::remove(copy);
        QFile::remove(path);
        state.ResumeTiming();
    }
    state.counters["photo_kib"] = double(w.photoBytes) / 1024.0;
    state.counters["zip_mib"] = double(zipBytes) / (1024.0 * 1024.0);
    state.counters["entries"] = double(entries);
    state.counters["bare_s"] = bareSecs / double(state.iterations());
    state.counters["export_to_bare"] = bareSecs > 0 ? exportSecs / bareSecs : 0;
    state.counters["peak_rss_mib"] = bench::peakRssMiB();
}
BENCHMARK(exportZip)->Arg(200)->Arg(2000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

QW_BENCHMARK_MAIN_WITH_QT_GUI()
