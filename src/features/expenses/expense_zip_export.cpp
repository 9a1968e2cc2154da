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

#include "core/timestamps.h"
#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QUuid>
#include <stdexcept>

namespace qw {

namespace {

const QString kTag = QStringLiteral("[BulkExport] ");

QString twoDigits(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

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

    const int total = int(expenses.size());
    for (int i = 0; i < total; ++i) {
        const Expense& e = expenses[size_t(i)];
        const ExpenseExportPlace& place = places[i];
        const QString stem = place.folder + QLatin1Char('/') + place.base;
        try {
            QCoro::Task<QByteArray> building = deps.pdf ? deps.pdf(e) : ExpensePdf::build(e, ExpensePdfContext{});
            const QByteArray pdf = co_await std::move(building);
            zip.add(stem + QStringLiteral(".pdf"), pdf);
        } catch (...) {
            debugLog(kTag + QStringLiteral("expense PDF generation failed for \"") + e.title + QStringLiteral("\": ") +
                     errorText(std::current_exception()));
        }
        const auto attach = [&](const QStringList& addresses, bool photos) -> QCoro::Task<void> {
            int n = 0;
            for (const QString& address : addresses) {
                if (address.isEmpty()) continue;
                ++n;
                try {
                    QCoro::Task<QByteArray> fetching =
                        deps.download ? deps.download(address) : downloadExportAttachment(address);
                    const QByteArray bytes = co_await std::move(fetching);
                    const QString extension = photos ? attachmentExtensionOf(address) : QStringLiteral("pdf");
                    zip.add(stem + QStringLiteral("-%1.").arg(n) + extension, bytes);
                } catch (...) {
                    debugLog(kTag + (photos ? QStringLiteral("image") : QStringLiteral("PDF")) +
                             QStringLiteral(" download failed for ") + address + QStringLiteral(": ") +
                             errorText(std::current_exception()));
                }
            }
        };
        QCoro::Task<void> photos = attach(e.imageUrls, true);
        co_await std::move(photos);
        QCoro::Task<void> pdfs = attach(e.pdfUrls, false);
        co_await std::move(pdfs);
        if (progress) progress(i + 1, total);
    }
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
