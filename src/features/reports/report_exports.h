#pragma once
// The reports screen's two exports: the figures it holds, built into a file
// and offered in the save dialog.
#include "core/json.h"
#include "platform/file_export.h"

#include <QCoroTask>
#include <QString>

namespace qw {

// What an export action hands on: the map and the period's texts.
struct ReportExportRequest {
    Json figures = Json::object();
    QString rangeText;
    QString periodLabel;
    QString currencySymbol;
};

// The workbook offered as "Quillworth_<financial report>_<period>_<ms>.xlsx"; cancelled when
// the dialog was closed. The dialog is FileSaveDialog::instance() unless given.
QCoro::Task<FileExportResult> exportReportWorkbook(ReportExportRequest request, FileSaveDialog* dialog = nullptr);

}  // namespace qw
