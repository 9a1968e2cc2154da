#pragma once
// A finished PDF shown full screen page by page, with the actions that suit the caller:
// the system print dialog, saving the file where the user picks, and printing on the
// printer set up for documents.
#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <optional>

#include <QCoroTask>

class QPdfDocument;
class QBuffer;
class QPrinter;
class QVBoxLayout;

namespace qw {

class AppScaffold;
class AppScrollArea;
class BottomSheet;
class CastShadow;
class PrintNowBar;
class ZoomableViewer;

// The printer stored for documents, as the preview sees it: the name its bar shows and the
// printing subsystem's own record of it.
struct DocumentPrinter {
    QString displayName;
    QVariant config;
};

// What the printing subsystem lends the preview. Without a loader no print bar is shown.
struct DocumentPrinting {
    // The printer stored for documents, or none.
    std::function<QCoro::Task<std::optional<DocumentPrinter>>()> loadPrinter;
    // The print sheet's content for that printer, the PDF and its file name.
    std::function<QWidget*(const DocumentPrinter& printer, const QByteArray& bytes, const QString& fileName,
                           BottomSheet& sheet)>
        printSheet;
};
void setDocumentPrinting(DocumentPrinting printing);

struct PdfPreviewOptions {
    bool allowPrinting = true;
    bool canChangePageFormat = true;  // given by the callers; the preview does not read it
    bool allowDownload = true;
    // Display options of the page list: the widest a page is shown (logical px) and the
    // resolution pages are rendered at (dots per inch; by default the screen's).
    std::optional<double> maxPageWidth;
    std::optional<double> dpi;
};

// A paper format offered by the print dialog, in PDF points, with its margins.
struct PreviewPageFormat {
    QString name;
    double width;
    double height;
    double margin;  // all four sides
};
// A4 with 2 cm margins, then Letter with 1 inch margins.
const QList<PreviewPageFormat>& previewPageFormats();

// Prints every page of the document on the printer, each fitted into the printable area of
// the printer's paper with the margins of its format. Returns the pages printed.
int printPdfDocument(QPdfDocument& document, QPrinter& printer);

// The system print dialog for PDF bytes (A4 with its margins, the given job name), then the
// pages on the chosen printer. False when the dialog was cancelled or the PDF does not load.
bool printPdfWithDialog(const QByteArray& bytes, const QString& jobName, QWidget* parent);

class PdfPreviewScreen : public QWidget {
    Q_OBJECT
public:
    PdfPreviewScreen(QByteArray bytes, QString fileName, PdfPreviewOptions options, QWidget* parent = nullptr);
    ~PdfPreviewScreen() override;

    // The settings sample: "sample.pdf" and no actions; a receipt gives its page list's display options.
    static PdfPreviewScreen* sample(QByteArray bytes, std::optional<double> maxPageWidth = {},
                                    std::optional<double> dpi = {}, QWidget* parent = nullptr);
    const PdfPreviewOptions& options() const { return options_; }

    AppScaffold* scaffold() const { return scaffold_; }
    QList<ZoomableViewer*> viewers() const { return viewers_; }
    AppScrollArea* pageList() const { return list_; }
    QWidget* printAction() const { return printAction_; }
    QWidget* downloadAction() const { return downloadAction_; }
    PrintNowBar* printNowBar() const { return printBar_; }
    // The action bar's shadow on the pages above it; null without actions.
    CastShadow* actionBarShadow() const { return actionBarShadow_; }
    QPdfDocument* document() const { return document_; }
    // How many pages hold a rendered picture right now.
    int renderedPages() const;
    bool loadFailed() const { return loadFailed_; }

    QCoro::Task<void> save();
    // The system print dialog, then the pages on the chosen printer.
    void printWithDialog();
    QCoro::Task<void> print();

    // Tests: stands in for the system print dialog (true: print).
    using PrintDialogRunner = std::function<bool(QPrinter& printer)>;
    static void setPrintDialogForTesting(PrintDialogRunner runner);

signals:
    void documentPrinterLoaded();

private:
    QCoro::Task<void> loadDocumentPrinter();
    void buildPages();
    void renderPage(int index);
    QWidget* makeActionBar();

    QByteArray bytes_;
    QString fileName_;
    PdfPreviewOptions options_;
    QBuffer* buffer_;
    QPdfDocument* document_;
    bool loadFailed_ = false;
    AppScaffold* scaffold_;
    QVBoxLayout* bodyColumn_;
    AppScrollArea* list_ = nullptr;
    QList<ZoomableViewer*> viewers_;
    QList<int> renderedOrder_;  // pages with a picture, the most recent last
    QWidget* printAction_ = nullptr;
    QWidget* downloadAction_ = nullptr;
    CastShadow* actionBarShadow_ = nullptr;
    PrintNowBar* printBar_ = nullptr;
    std::optional<DocumentPrinter> documentPrinter_;
};

// Pushes the preview on the root navigator as a full-screen dialog with every action on;
// completes when it closes.
QCoro::Task<void> openPdfPreview(QByteArray bytes, QString fileName, std::optional<double> maxPageWidth = {},
                                 std::optional<double> dpi = {});

}  // namespace qw
