/*
 * Builds the workbook bytes in full, then passes them with a translated title and file name to the
 * save step, whose result it returns.
 */
#include "features/reports/report_exports.h"

#include "core/translations.h"
#include "features/reports/report_workbook.h"

namespace qw {

// The request is taken by value, so the coroutine owns its texts.
QCoro::Task<FileExportResult> exportReportWorkbook(ReportExportRequest request, FileSaveDialog* dialog) {
    const QByteArray bytes =
        buildReportWorkbook(request.currencySymbol, request.figures, request.rangeText, request.periodLabel);
    const QString report = translate(QStringLiteral("reports.financial_report"));
    co_return saveXlsxExport(bytes,
                             QStringLiteral("Quillworth ") + report + QStringLiteral(" - ") + request.periodLabel,
                             report + QLatin1Char('_') + request.periodLabel, dialog);
}

}  // namespace qw
