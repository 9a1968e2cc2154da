/*
 * Shows a PDF held in memory as a scrolling list of zoomable pages, with actions to print and save
 * it. The constructor loads the document, builds one viewer per page and then the bars below them;
 * page images are rendered later, when a viewer asks for one, and just a limited number are kept.
 * Printing has two paths: the system dialog, where pages are drawn as images, and a document
 * printer reached through callbacks shared by the whole program. Those callbacks must be set
 * before a screen is built, since the constructor starts the printer lookup. The coroutines hold a
 * guard, because the screen may be gone when they resume.
 */
#include "ui/pdf_preview_screen.h"

#include "core/async.h"
#include "core/errors.h"
#include "core/log.h"
#include "platform/file_export.h"
#include "ui/app_colors.h"
#include "ui/app_router.h"
#include "ui/bottom_sheet.h"
#include "ui/display/app_scaffold.h"
#include "ui/display/app_text.h"
#include "ui/display/display_kit.h"
#include "ui/display/status_views.h"
#include "ui/lists/app_scroll_area.h"
#include "ui/style/component_styles.h"
#include "ui/style/document_metrics.h"
#include "ui/style/palette.h"
#include "ui/toast.h"
#include "ui/ui_text.h"
#include "ui/zoomable_viewer.h"

#include <QBuffer>
#include <QHBoxLayout>
#include <QPainter>
#include <QPdfDocument>
#include <QPrintDialog>
#include <QPrinter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace qw {

namespace DM = DocumentMetrics;

namespace {
// Shared by all preview screens. With no loadPrinter set, the lookup ends at once and no print bar
// appears.
DocumentPrinting g_printing;
// When set, it stands in for the system dialog and its result counts as the user's answer.
PdfPreviewScreen::PrintDialogRunner g_printDialog;

bool runPrintDialog(QPrinter& printer, QWidget* parent) {
    if (g_printDialog) return g_printDialog(printer);
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

// The page of a list: at most maxWidth wide, centred.
class PageColumn : public QWidget {
public:
    PageColumn(std::optional<double> maxWidth, QWidget* parent) : QWidget(parent), maxWidth_(maxWidth) {
        column_ = new QVBoxLayout(this);
        column_->setContentsMargins(0, DM::pageListPadding, 0, DM::pageListPadding);
        column_->setSpacing(0);
        if (maxWidth_) column_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    }
    void add(ZoomableViewer* viewer) {
        // The limit sits on each viewer, not on the column, so the column can fill the scroll area
        // and centre narrower pages in it.
        if (maxWidth_) viewer->setMaximumWidth(int(*maxWidth_));
        column_->addWidget(viewer);
    }

private:
    std::optional<double> maxWidth_;
    QVBoxLayout* column_;
};

// The bar of the preview's actions, spread evenly.
class ActionBar : public QWidget {
public:
    explicit ActionBar(QWidget* parent) : QWidget(parent) {
        followTheme(this);
        row_ = new QHBoxLayout(this);
        row_->setContentsMargins(0, DM::actionBarPadding, 0, DM::actionBarPadding);
        row_->addStretch(1);
    }
    // One stretch stands before the first action and one follows each, so a single action is
    // centred and two have equal gaps at the sides and between them.
    void add(QWidget* action) {
        row_->addWidget(action);
        row_->addStretch(1);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Palette::surface());
        // The hairline comes after the background fill, which would otherwise cover it.
        p.fillRect(QRect(0, 0, width(), Layout::hairline), Palette::border());
    }

private:
    QHBoxLayout* row_;
};

// The action bar's elevation: a tight key shadow and a wider, fainter ambient one.
QList<BoxShadow> actionBarShadows() {
    const QColor c = Palette::shadow();
    constexpr double e = DM::actionBarElevation;
    return {{c, QPointF(0, e / 2), e, -1}, {withAlpha(c, 0.6), QPointF(0, e / 4), e * 2.5, 0}};
}

// Relies on the order of previewPageFormats: A4 first, Letter second. Paper of another size, such
// as A5, gets the A4 entry and so its margin.
const PreviewPageFormat& formatFor(const QPageSize& size) {
    const QList<PreviewPageFormat>& formats = previewPageFormats();
    if (size.id() == QPageSize::Letter) return formats[1];
    return formats[0];
}
}  // namespace

void setDocumentPrinting(DocumentPrinting printing) { g_printing = std::move(printing); }

const QList<PreviewPageFormat>& previewPageFormats() {
    // Sizes and margins are in points, 72 to the inch: Letter is 8.5 by 11 inches, so 612 by 792
    // with a one inch margin, and the A4 margin of 56.69 is 20 mm.
    static const QList<PreviewPageFormat> formats = {
        {QStringLiteral("A4"), 595.275590551181, 841.8897637795275, 56.69291338582677},
        {QStringLiteral("Letter"), 612, 792, 72},
    };
    return formats;
}

// Draws each page as an image on its own sheet and returns how many were drawn: 0 if painting
// cannot start, fewer than the page count if a new sheet fails. It reads the paper size from the
// printer, so a size picked in the dialog is followed.
int printPdfDocument(QPdfDocument& document, QPrinter& printer) {
    const PreviewPageFormat& format = formatFor(printer.pageLayout().pageSize());
    // With full page off, the painter's origin is the corner of the printable area, which is why
    // the area below starts at (0, 0). The layout is set before begin so that it holds from the
    // first sheet.
    printer.setFullPage(false);
    printer.setPageMargins(QMarginsF(format.margin, format.margin, format.margin, format.margin), QPageLayout::Point);
    QPainter painter;
    if (!painter.begin(&printer)) return 0;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The cap limits image memory, not the printed size. On a 1200 dpi printer with a cap of 300,
    // a page 9600 device pixels wide is rendered 2400 wide and scaled up by drawImage.
    const double dpi = std::min(printer.resolution(), DM::maxPrintDpi);
    int printed = 0;
    for (int i = 0; i < document.pageCount(); ++i) {
        // The printer already has its first sheet after begin, so a new one is asked for just
        // between pages; otherwise the job would open with a blank sheet.
        if (i > 0 && !printer.newPage()) break;
        const QRectF area(QPointF(0, 0), printer.pageLayout().paintRectPixels(printer.resolution()).size());
        const double ratio = pageAspectRatio(document.pagePointSize(i));
        // Fits the width first and falls back to the height if the page is too tall. An area of
        // 1000 by 1400 with ratio 0.5 gives 1000 by 2000, then 700 by 1400, drawn 150 from the
        // left and at the top.
        QSizeF fitted(area.width(), area.width() / ratio);
        if (fitted.height() > area.height()) fitted = QSizeF(area.height() * ratio, area.height());
        const QSize pixels(int(std::ceil(fitted.width() / printer.resolution() * dpi)),
                           int(std::ceil(fitted.height() / printer.resolution() * dpi)));
        const QImage image = document.render(i, pixels);
        painter.drawImage(QRectF(QPointF(area.left() + (area.width() - fitted.width()) / 2, area.top()), fitted),
                          image);
        ++printed;
    }
    painter.end();
    return printed;
}

void PdfPreviewScreen::setPrintDialogForTesting(PrintDialogRunner runner) { g_printDialog = std::move(runner); }

PdfPreviewScreen::PdfPreviewScreen(QByteArray bytes, QString fileName, PdfPreviewOptions options, QWidget* parent)
    : QWidget(parent), bytes_(std::move(bytes)), fileName_(std::move(fileName)), options_(options) {
    // The buffer reads bytes_ in place, without a copy, so bytes_ must not change while the
    // document is open.
    buffer_ = new QBuffer(&bytes_, this);
    buffer_->open(QIODevice::ReadOnly);
    document_ = new QPdfDocument(this);
    document_->load(buffer_);
    // The status can be read straight after load because the buffer already holds all the data.
    loadFailed_ = document_->status() != QPdfDocument::Status::Ready;

    auto* body = new QWidget;
    bodyColumn_ = new QVBoxLayout(body);
    bodyColumn_->setContentsMargins(0, 0, 0, 0);
    bodyColumn_->setSpacing(0);
    scaffold_ = new AppScaffold(fileName_, body, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scaffold_);

    if (loadFailed_) {
        debugLog(QStringLiteral("[PdfPreview] cannot read ") + fileName_);
        TextStyle style = AppTextStyles::bodyMedium();
        style.color = Palette::textSecondary();
        auto* message = new AppText(uiText(QStringLiteral("common.error")), style, 0, body);
        message->setAlignment(Qt::AlignCenter);
        bodyColumn_->addWidget(message, 1);
    } else {
        buildPages();
    }
    // The bar is added even after a failed load: saving needs just the bytes, and printWithDialog
    // returns early in that case.
    if (QWidget* bar = makeActionBar()) {
        bodyColumn_->addWidget(bar);
        actionBarShadow_ = new CastShadow(bar, actionBarShadows);
    }
    // Started last, because it appends its bar to the body column and that bar belongs below the
    // action bar.
    detach(loadDocumentPrinter(), this, QStringLiteral("[PdfPreview]"));
}

PdfPreviewScreen::~PdfPreviewScreen() = default;

// Both actions are off, so no action bar is made. The print bar can still appear if a document
// printer is found.
PdfPreviewScreen* PdfPreviewScreen::sample(QByteArray bytes, std::optional<double> maxPageWidth,
                                           std::optional<double> dpi, QWidget* parent) {
    PdfPreviewOptions options;
    options.allowPrinting = false;
    options.canChangePageFormat = false;
    options.allowDownload = false;
    options.maxPageWidth = maxPageWidth;
    options.dpi = dpi;
    return new PdfPreviewScreen(std::move(bytes), QStringLiteral("sample.pdf"), options, parent);
}

void PdfPreviewScreen::buildPages() {
    auto* column = new PageColumn(options_.maxPageWidth, nullptr);
    for (int i = 0; i < document_->pageCount(); ++i) {
        auto* viewer = new ZoomableViewer(document_->pagePointSize(i), column);
        // Rendered when first painted, after the paint that asked.
        connect(
            viewer, &ZoomableViewer::imageWanted, this, [this, i] { renderPage(i); }, Qt::QueuedConnection);
        // A viewer's place in this list is its page number; renderPage uses one index for both.
        viewers_ << viewer;
        column->add(viewer);
    }
    list_ = new AppScrollArea(column);
    bodyColumn_->addWidget(list_, 1);
}

void PdfPreviewScreen::renderPage(int index) {
    if (index < 0 || index >= viewers_.size()) return;
    ZoomableViewer* viewer = viewers_[index];
    const QSizeF points = document_->pagePointSize(index);
    int width = viewer->wantedImageWidth();
    // A given dpi overrides the width the viewer wants: a 612 point page at 144 dpi is rendered
    // 1224 pixels wide, whatever the zoom.
    if (options_.dpi && points.width() > 0) width = int(std::ceil(points.width() / 72.0 * *options_.dpi));
    if (width <= 0) return;
    const int height = std::max(1, int(std::ceil(width / pageAspectRatio(points))));
    viewer->setImage(document_->render(index, QSize(width, height)));
    // Removing the index before appending it moves a page rendered again to the newest end and
    // keeps it from being listed twice.
    renderedOrder_.removeAll(index);
    renderedOrder_ << index;
    // A long document keeps only the pages shown last; the rest render again when shown.
    while (renderedOrder_.size() > DM::keptPageImages) {
        // The front holds the page rendered longest ago. With a limit of 3 and pages 0, 1, 2 kept,
        // rendering page 3 clears page 0.
        const int dropped = renderedOrder_.takeFirst();
        viewers_[dropped]->setImage(QImage());
    }
}

int PdfPreviewScreen::renderedPages() const {
    return int(std::count_if(viewers_.begin(), viewers_.end(), [](ZoomableViewer* v) { return !v->image().isNull(); }));
}

QWidget* PdfPreviewScreen::makeActionBar() {
    // With both actions off there is no bar at all, and the constructor then skips its shadow too.
    if (!options_.allowPrinting && !options_.allowDownload) return nullptr;
    auto* bar = new ActionBar(nullptr);
    if (options_.allowPrinting) {
        printAction_ = new IconButtonBox(
            QStringLiteral("print_rounded"), DM::actionIcon, Palette::textPrimary, transparentRole(), Radius::control,
            Spacing::sm, [this] { printWithDialog(); }, bar);
        bar->add(printAction_);
    }
    if (options_.allowDownload) {
        downloadAction_ = new IconButtonBox(
            QStringLiteral("download_rounded"), DM::actionIcon, Palette::textPrimary, transparentRole(),
            Radius::control, Spacing::sm, [this] { detach(save(), this, QStringLiteral("[PdfPreview]")); }, bar);
        bar->add(downloadAction_);
    }
    return bar;
}

QCoro::Task<void> PdfPreviewScreen::save() {
    const LifeGuard alive(this);
    auto saving = FileExport::instance().savePdf(bytes_, fileName_);
    const FileExportResult result = co_await std::move(saving);
    // The screen may have been closed during the save, and the toasts need it as their parent. A
    // result other than saved or failed shows nothing.
    if (!alive) co_return;
    if (result == FileExportResult::saved)
        showSuccessToast(this, uiText(QStringLiteral("common.saved_to_device")));
    else if (result == FileExportResult::failed)
        showErrorToast(this, uiText(QStringLiteral("common.save_failed")));
}

namespace {

// The dialog on A4 with its margins; the pages go out only when the user confirms.
bool printThroughDialog(QPdfDocument& document, const QString& jobName, QWidget* parent) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(jobName);
    const PreviewPageFormat& a4 = previewPageFormats().first();
    // Set before the dialog opens, so these are the values it starts from; the user can still
    // choose another paper size.
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                      QMarginsF(a4.margin, a4.margin, a4.margin, a4.margin), QPageLayout::Point));
    if (!runPrintDialog(printer, parent)) return false;
    printPdfDocument(document, printer);
    return true;
}

}  // namespace

// Prints without a screen. Returns false for unreadable data, a document without pages or a
// cancelled dialog; true means the user confirmed, not that every page was drawn. The document is
// declared after the buffer and the data, so it is destroyed before what it reads from.
bool printPdfWithDialog(const QByteArray& bytes, const QString& jobName, QWidget* parent) {
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    if (document.status() != QPdfDocument::Status::Ready || document.pageCount() == 0) return false;
    return printThroughDialog(document, jobName, parent);
}

void PdfPreviewScreen::printWithDialog() {
    if (loadFailed_) return;
    printThroughDialog(*document_, fileName_, this);
}

// Looks up the printer once per screen. A failed lookup is logged and treated as no printer, so
// documentPrinterLoaded is still emitted; it is not emitted when no loader is set or the screen
// has gone.
QCoro::Task<void> PdfPreviewScreen::loadDocumentPrinter() {
    if (!g_printing.loadPrinter) co_return;
    const LifeGuard alive(this);
    std::optional<DocumentPrinter> printer;
    try {
        auto loading = g_printing.loadPrinter();
        printer = co_await std::move(loading);
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("[PdfPreview] document printer lookup failed: ") + errorText(e));
    }
    if (!alive) co_return;
    documentPrinter_ = printer;
    if (documentPrinter_) {
        printBar_ = new PrintNowBar(documentPrinter_->displayName,
                                    [this] { detach(print(), this, QStringLiteral("[PdfPreview]")); });
        bodyColumn_->addWidget(printBar_);
    }
    emit documentPrinterLoaded();
}

QCoro::Task<void> PdfPreviewScreen::print() {
    if (!g_printing.loadPrinter || !g_printing.printSheet) co_return;
    const LifeGuard alive(this);
    // Loaded again: a printer changed meanwhile is the one used.
    auto loading = g_printing.loadPrinter();
    const std::optional<DocumentPrinter> printer = co_await std::move(loading);
    // The printer may have been removed since the bar was shown; then no sheet opens.
    if (!printer || !alive) co_return;
    SheetOptions options;
    options.backgroundRole = Palette::surface;
    options.topRadius = Radius::sheet;
    // Local copies let the sheet's builder work without touching this screen or the shared
    // callbacks.
    const auto builder = g_printing.printSheet;
    const QByteArray bytes = bytes_;
    const QString name = fileName_;
    auto showing = showAppBottomSheet(
        [builder, printer, bytes, name](BottomSheet& sheet) { return builder(*printer, bytes, name, sheet); }, this,
        options);
    co_await std::move(showing);
}

// Returns without showing anything when there is no router. The arguments are taken by value
// because a coroutine can outlive its caller's variables, and the route's builder keeps its own
// copies for when the screen is created.
QCoro::Task<void> openPdfPreview(QByteArray bytes, QString fileName, std::optional<double> maxPageWidth,
                                 std::optional<double> dpi) {
    AppRouter* router = rootNavigatorKey().router;
    if (!router) co_return;
    PdfPreviewOptions options;
    options.maxPageWidth = maxPageWidth;
    options.dpi = dpi;
    PageRoute route = appPageRoute(
        [bytes, fileName, options](AppRouter&) { return new PdfPreviewScreen(bytes, fileName, options); }, true);
    auto pushing = router->pushRoute(std::move(route));
    co_await std::move(pushing);
}

}  // namespace qw
