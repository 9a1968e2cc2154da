#include "features/expenses/expense_zip_export.h"

#include "core/app_paths.h"
#include "core/errors.h"
#include "core/export_text.h"
#include "core/log.h"
#include "core/translations.h"
#include "core/zip_archive.h"
#include "features/expenses/expense_export.h"
#include "features/expenses/expense_pdf.h"
#include "platform/file_export.h"
#include "settings/settings_service.h"

#include "core/async.h"
#include "core/timestamps.h"
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QUuid>
#include <coroutine>
#include <deque>
#include <exception>
#include <memory>
#include <stdexcept>
#include <utility>

namespace qw {

namespace {

const QString kTag = QStringLiteral("[BulkExport] ");

QString twoDigits(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

// Downloads under way at once, and expenses gathered ahead of the one being written: enough to
// hide the network's waits, few enough to keep memory flat.
constexpr int kParallelDownloads = 6;
constexpr int kExpensesAhead = 8;

using ReportBuilder = std::function<QCoro::Task<QByteArray>(Expense, ExpensePdfContext)>;

// The attachment addresses of an expense, photos first, as its entries list them.
QStringList attachmentsOf(const Expense& e) {
    QStringList out;
    for (const QString& address : e.imageUrls)
        if (!address.isEmpty()) out << address;
    for (const QString& address : e.pdfUrls)
        if (!address.isEmpty()) out << address;
    return out;
}

// Resumed from the event loop rather than inside the coroutine that finished.
void resumeLater(std::coroutine_handle<> waiter) {
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app, [waiter] { waiter.resume(); }, Qt::QueuedConnection);
    else
        waiter.resume();
}

// One download per address for the whole export, shared by the report and the entries that
// use it; at most kParallelDownloads under way, started in the order asked for. The bytes go
// once the last expense naming the address is written.
class SharedDownloads : public std::enable_shared_from_this<SharedDownloads> {
public:
    using Download = std::function<QCoro::Task<QByteArray>(QString address)>;

    SharedDownloads(Download download, const std::vector<Expense>& expenses) : download_(std::move(download)) {
        for (const Expense& e : expenses)
            for (const QString& address : attachmentsOf(e)) ++uses_[address];
    }

    // Starts the download of `address` unless it is under way or done.
    void want(const QString& address) { slotFor(address); }

    // The bytes of `address`; throws what its download threw.
    QCoro::Task<QByteArray> bytes(QString address) {
        const std::shared_ptr<Slot> slot = slotFor(address);
        Finished finished{slot.get()};
        co_await finished;
        if (slot->error) std::rethrow_exception(slot->error);
        QByteArray out = slot->bytes;
        co_return out;
    }

    // The entries of `e` are in the archive: what no later expense needs is let go.
    void written(const Expense& e) {
        for (const QString& address : attachmentsOf(e)) {
            auto use = uses_.find(address);
            if (use == uses_.end() || --*use > 0) continue;
            uses_.erase(use);
            slots_.remove(address);
        }
    }

private:
    struct Slot {
        bool finished = false;
        QByteArray bytes;
        std::exception_ptr error;
        std::vector<std::coroutine_handle<>> waiting;
    };
    struct Finished {
        Slot* slot;
        bool await_ready() const noexcept { return slot->finished; }
        void await_suspend(std::coroutine_handle<> waiter) { slot->waiting.push_back(waiter); }
        void await_resume() const noexcept {}
    };
    // A place among the downloads under way; the waiters get theirs in arrival order.
    struct Turn {
        SharedDownloads* self;
        bool await_ready() {
            if (self->running_ >= kParallelDownloads) return false;
            ++self->running_;
            return true;
        }
        void await_suspend(std::coroutine_handle<> waiter) { self->queued_.push_back(waiter); }
        void await_resume() const noexcept {}
    };

    std::shared_ptr<Slot> slotFor(const QString& address) {
        if (const auto found = slots_.constFind(address); found != slots_.constEnd()) return *found;
        auto slot = std::make_shared<Slot>();
        slots_.insert(address, slot);
        detach(run(shared_from_this(), slot, address), nullptr, kTag);
        return slot;
    }

    static QCoro::Task<void> run(std::shared_ptr<SharedDownloads> self, std::shared_ptr<Slot> slot, QString address) {
        Turn turn{self.get()};
        co_await turn;
        try {
            QCoro::Task<QByteArray> getting = self->download_(address);
            slot->bytes = co_await std::move(getting);
        } catch (...) {
            slot->error = std::current_exception();
        }
        // The place passes to the next download asked for, else it is freed.
        if (self->queued_.empty()) {
            --self->running_;
        } else {
            resumeLater(self->queued_.front());
            self->queued_.pop_front();
        }
        slot->finished = true;
        for (const std::coroutine_handle<> waiter : std::exchange(slot->waiting, {})) resumeLater(waiter);
    }

    Download download_;
    QHash<QString, std::shared_ptr<Slot>> slots_;
    QHash<QString, int> uses_;
    int running_ = 0;
    std::deque<std::coroutine_handle<>> queued_;
};

struct Fetched {
    QString address;
    QByteArray bytes;
    std::exception_ptr error;
};

// What one expense puts in the archive, its failures kept to be logged in the archive's order.
struct Gathered {
    QByteArray pdf;
    std::exception_ptr pdfError;
    std::vector<Fetched> photos;
    std::vector<Fetched> pdfs;
};

QCoro::Task<std::vector<Fetched>> fetchAll(std::shared_ptr<SharedDownloads> downloads, QStringList addresses) {
    std::vector<Fetched> out;
    for (const QString& address : addresses) {
        if (address.isEmpty()) continue;
        Fetched f{address, {}, {}};
        try {
            QCoro::Task<QByteArray> fetching = downloads->bytes(address);
            f.bytes = co_await std::move(fetching);
        } catch (...) {
            f.error = std::current_exception();
        }
        out.push_back(std::move(f));
    }
    co_return out;
}

QCoro::Task<Gathered> gather(std::shared_ptr<SharedDownloads> downloads, ReportBuilder report, Expense e) {
    // Every download of the expense starts now; the report and the entries wait on the same ones.
    for (const QString& address : attachmentsOf(e)) downloads->want(address);
    Gathered out;
    try {
        ExpensePdfContext context;
        context.fetch = [downloads](QString address) { return downloads->bytes(std::move(address)); };
        QCoro::Task<QByteArray> building = report(e, context);
        out.pdf = co_await std::move(building);
    } catch (...) {
        out.pdfError = std::current_exception();
    }
    QCoro::Task<std::vector<Fetched>> photos = fetchAll(downloads, e.imageUrls);
    out.photos = co_await std::move(photos);
    QCoro::Task<std::vector<Fetched>> pdfs = fetchAll(downloads, e.pdfUrls);
    out.pdfs = co_await std::move(pdfs);
    co_return out;
}

}  // namespace

QList<ExpenseExportPlace> planExpenseExport(const std::vector<Expense>& expenses) {
    QList<ExpenseExportPlace> out;
    QHash<QString, int> used;  // month folder + base name -> times used
    for (const Expense& e : expenses) {
        const Instant day = e.effectiveDate();
        const QString iso = formatIsoDate(day);
        const QDate d = day.toQDateTime().date();
        ExpenseExportPlace place;
        place.month = QString::number(d.year()) + QLatin1Char('/') + twoDigits(d.month());
        place.base = iso + QLatin1Char('-') + replaceFileNameCharacters(e.title, QLatin1Char('-'));
        const QString vendor = replaceFileNameCharacters(e.vendor, QLatin1Char('-'));
        if (!vendor.isEmpty()) place.base += QLatin1Char('-') + vendor;
        const int n = ++used[place.month + QLatin1Char('/') + place.base];
        place.folder = place.month + QLatin1Char('/') + place.base + (n > 1 ? QStringLiteral("-%1").arg(n) : QString());
        out << place;
    }
    return out;
}

QCoro::Task<void> writeExpenseZip(QString zipPath, std::vector<Expense> expenses, ExportProgress progress,
                                  ExpenseZipDeps deps) {
    const InvoiceSettings settings = deps.settings ? deps.settings() : SettingsService::instance().invoiceSettings();
    const Instant now = deps.now ? deps.now() : Clock::now();
    const QList<ExpenseExportPlace> places = planExpenseExport(expenses);
    ZipWriter zip(zipPath);

    // One table per month, the months in the order of their first expense.
    const QString listName = sanitizeExportFileName(translate(QStringLiteral("menu.expenses")));
    QStringList months;
    QHash<QString, std::vector<Expense>> byMonth;
    for (size_t i = 0; i < expenses.size(); ++i) {
        const QString& month = places[qsizetype(i)].month;
        if (!byMonth.contains(month)) months << month;
        byMonth[month].push_back(expenses[i]);
    }
    for (const QString& month : months)
        zip.add(month + QLatin1Char('/') + listName + QLatin1Char('_') +
                    QString(month).replace(QLatin1Char('/'), QLatin1Char('-')) + QStringLiteral(".csv"),
                utf8WithBom(buildExpensesCsv(byMonth.value(month), settings)));

    SharedDownloads::Download download = deps.download;
    if (!download) download = [](QString address) { return downloadExportAttachment(std::move(address)); };
    ReportBuilder report = deps.pdf;
    if (!report) report = [](Expense e, ExpensePdfContext context) { return ExpensePdf::build(std::move(e), context); };
    const auto downloads = std::make_shared<SharedDownloads>(std::move(download), expenses);

    // A few expenses are gathered ahead while the oldest is written, so the network's waits
    // overlap; the entries still go in one expense after another. The first is gathered alone:
    // its report reads the font files every later one shares.
    const int total = int(expenses.size());
    std::deque<QCoro::Task<Gathered>> ahead;
    int started = 0;
    std::exception_ptr failure;
    for (int i = 0; i < total && !failure; ++i) {
        const int window = i == 0 ? 1 : kExpensesAhead;
        for (; started < total && int(ahead.size()) < window; ++started)
            ahead.push_back(gather(downloads, report, expenses[size_t(started)]));
        QCoro::Task<Gathered> gathering = std::move(ahead.front());
        ahead.pop_front();
        const Gathered g = co_await std::move(gathering);
        const Expense& e = expenses[size_t(i)];
        const ExpenseExportPlace& place = places[i];
        const QString stem = place.folder + QLatin1Char('/') + place.base;
        try {
            try {
                if (g.pdfError) std::rethrow_exception(g.pdfError);
                zip.add(stem + QStringLiteral(".pdf"), g.pdf);
            } catch (...) {
                debugLog(kTag + QStringLiteral("expense PDF generation failed for \"") + e.title +
                         QStringLiteral("\": ") + errorText(std::current_exception()));
            }
            const auto attach = [&](const std::vector<Fetched>& files, bool photos) {
                int n = 0;
                for (const Fetched& f : files) {
                    ++n;
                    try {
                        if (f.error) std::rethrow_exception(f.error);
                        const QString extension = photos ? attachmentExtensionOf(f.address) : QStringLiteral("pdf");
                        zip.add(stem + QStringLiteral("-%1.").arg(n) + extension, f.bytes);
                    } catch (...) {
                        debugLog(kTag + (photos ? QStringLiteral("image") : QStringLiteral("PDF")) +
                                 QStringLiteral(" download failed for ") + f.address + QStringLiteral(": ") +
                                 errorText(std::current_exception()));
                    }
                }
            };
            attach(g.photos, true);
            attach(g.pdfs, false);
            downloads->written(e);
            if (progress) progress(i + 1, total);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    // Nothing gathered is left running against this export once it ends.
    while (!ahead.empty()) {
        QCoro::Task<Gathered> gathering = std::move(ahead.front());
        ahead.pop_front();
        co_await std::move(gathering);
    }
    if (failure) std::rethrow_exception(failure);
    zip.add(sanitizeExportFileName(translate(QStringLiteral("expenses.expense_report"))) + QStringLiteral(".txt"),
            utf8WithBom(buildExpenseReportText(expenses, settings, now)));
    zip.finish();
}

bool saveZipExport(const QString& zipPath, const QString& fileName, FileSaveDialog* dialog) {
    const std::optional<QString> target =
        (dialog ? *dialog : FileSaveDialog::instance())
            .chooseSavePath(translate(QStringLiteral("common.save_export")), fileName, QStringLiteral("zip"));
    if (!target) {
        QFile::remove(zipPath);
        return false;
    }
    if (QFile::exists(*target)) QFile::remove(*target);
    // Another file system cannot take a rename: then the bytes are copied.
    if (!QFile::rename(zipPath, *target)) {
        const bool copied = QFile::copy(zipPath, *target);
        QFile::remove(zipPath);
        if (!copied) throw std::runtime_error(("the export cannot be written to " + *target).toStdString());
    }
    return true;
}

QCoro::Task<bool> bulkExportExpenses(QString baseName, std::vector<Expense> expenses, ExportProgress progress,
                                     ExpenseZipDeps deps) {
    const QString path =
        appTempDir() + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".zip");
    try {
        QCoro::Task<void> writing = writeExpenseZip(path, std::move(expenses), std::move(progress), std::move(deps));
        co_await std::move(writing);
    } catch (...) {
        QFile::remove(path);
        throw;
    }
    co_return saveZipExport(path, baseName + QStringLiteral(".zip"));
}

QString expenseExportBaseName(qint64 timeMs) {
    return exportArchiveBaseName(translate(QStringLiteral("menu.expenses")), timeMs);
}

}  // namespace qw
