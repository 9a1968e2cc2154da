#pragma once
// The ZIP of a set of expenses for the accountant: a folder per month with its
// CSV table, a folder per expense with its report PDF, photos and PDFs, and the
// summary at the root. The archive is written entry by entry to a file, so a
// few thousand photographed expenses never sit in memory at once.
#include "core/invoice_settings.h"
#include "features/expenses/expense_pdf.h"
#include "features/records/expense.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <functional>
#include <vector>

namespace qw {

class FileSaveDialog;

// Where one expense goes in the archive.
struct ExpenseExportPlace {
    QString month;   // "YYYY/MM"
    QString folder;  // "YYYY/MM/<base>[-n]"
    QString base;    // "YYYY-MM-DD-<title>[-<vendor>]"
    bool operator==(const ExpenseExportPlace&) const = default;
};
// The day is the date, else the creation time; a base name repeated within its
// month gets "-2", "-3", ... on its folder.
QList<ExpenseExportPlace> planExpenseExport(const std::vector<Expense>& expenses);

using ExportProgress = std::function<void(int done, int total)>;

struct ExpenseZipDeps {
    // The report of one expense, built with the given context (whose fetch hands out the
    // export's own downloads); ExpensePdf::build when unset.
    std::function<QCoro::Task<QByteArray>(Expense, ExpensePdfContext)> pdf;
    // One attachment; downloadExportAttachment when unset.
    std::function<QCoro::Task<QByteArray>(QString address)> download;
    std::function<InvoiceSettings()> settings;  // the settings service's when unset
    std::function<Instant()> now;               // local; the clock when unset
};

// Writes the archive to `zipPath`. A report or attachment that cannot be had is
// logged and left out; a file that cannot be written throws. Each address is
// downloaded once for the report and the entries alike, a few at a time and a
// few expenses ahead of the one being written; the entries keep their order.
QCoro::Task<void> writeExpenseZip(QString zipPath, std::vector<Expense> expenses, ExportProgress progress,
                                  ExpenseZipDeps deps = {});

// Offers a finished archive in the save dialog ("common.save_export", extension
// "zip") and moves it there, replacing a file of that name: true when saved,
// false when cancelled. The archive file is removed either way.
bool saveZipExport(const QString& zipPath, const QString& fileName, FileSaveDialog* dialog = nullptr);

// The archive of the expenses under "<baseName>.zip": built in the private
// temporary folder, then saved. False when the save was cancelled.
QCoro::Task<bool> bulkExportExpenses(QString baseName, std::vector<Expense> expenses, ExportProgress progress,
                                     ExpenseZipDeps deps = {});

// "Quillworth_<the list's name with unsafe and white-space characters as _>_<ms>".
QString expenseExportBaseName(qint64 timeMs);

}  // namespace qw
