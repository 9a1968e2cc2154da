#pragma once
// The financial report PDF of one period: A4 pages without margins, a banner
// on the first page, a running band on the others, a numbered footer, and the
// report's sections from the same analytics map the screen shows.
#include "core/json.h"
#include "features/documents/pdf_flow.h"
#include "features/documents/pdf_fonts.h"
#include "features/reports/report_exports.h"
#include "platform/file_export.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <functional>
#include <vector>

namespace qw {

// What the three page builders share for one document.
struct ReportPdfContext {
    Json map = Json::object();
    QString rangeText;
    QString periodLabel;
    QString stamp;  // taken once per document
    // The business's name from the document settings, trimmed; empty when none is set.
    QString shopName;
    PdfFontSet fonts;
    QPaintDevice* device = nullptr;
};

// Told of every page's header and footer as they are asked for (tests); the font service.
struct ReportPdfHooks {
    std::function<void(int page, const QString& stamp)> header;
    std::function<void(int page, const QString& stamp)> footer;
    PdfFontService* fonts = nullptr;
};

class ReportsPdfService {
public:
    static constexpr double kPageWidth = 595.28;
    static constexpr double kPageHeight = 841.89;

    using Hooks = ReportPdfHooks;

    // The sections in reading order; each entry is placed whole, a table's rows one by one.
    // Throws TypeError for a figure or list of the wrong kind.
    static std::vector<pdf::Ptr> buildBody(const ReportPdfContext& context);
    // Page 1: the banner headed with the business's name; later pages: the running band.
    static pdf::Ptr buildHeader(int page, const ReportPdfContext& context);
    static pdf::Ptr buildFooter(int page, const ReportPdfContext& context);

    // The title and author entries name the business (the author only when it has a name).
    static QCoro::Task<QByteArray> renderBytes(Json map, QString rangeText, QString periodLabel,
                                               Hooks hooks = ReportPdfHooks());
    // "PDF bytes are empty" before any dialog; cancelled writes nothing.
    static FileExportResult shareBytes(const QByteArray& bytes, const QString& title, const QString& baseName,
                                       FileSaveDialog* dialog = nullptr);
    // Render, then offer in the save dialog; each failing step is logged with its pair of lines.
    static QCoro::Task<FileExportResult> build(ReportExportRequest request, FileSaveDialog* dialog = nullptr,
                                               Hooks hooks = ReportPdfHooks());
};

// `tintColor`: the colour blended over white by the share.
QColor tintColor(const QColor& colour, double share);

}  // namespace qw
