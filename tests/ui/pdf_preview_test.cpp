#include <QPageSize>
#include <QPdfDocument>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>

#include "platform/file_export.h"
#include "platform/recording_desktop.h"
#include "support/sample_pdf.h"
#include "ui/app_button.h"
#include "ui/bottom_sheet.h"
#include "ui/display/app_scaffold.h"
#include "ui/display/app_text.h"
#include "ui/display/display_kit.h"
#include "ui/display/status_views.h"
#include "ui/pdf_preview_screen.h"
#include "ui/toast.h"
#include "ui/toast_card.h"
#include "ui/ui_text.h"
#include "ui/zoomable_viewer.h"
#include "ui_test_support.h"

namespace qw {
namespace {

// One page whose media box has no height.
QByteArray flatPagePdf() {
    QList<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 0] >>",
    };
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        offsets << pdf.size();
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 4\n0000000000 65535 f \n";
    for (qsizetype o : offsets) pdf += QByteArray::number(o).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size 4 /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

class PdfPreviewTest : public test::UiFixture {
public:
    void SetUp() override {
        UiFixture::SetUp();
        FileSaveDialog::setInstance(&saveDialog);
    }
    void TearDown() override {
        PdfPreviewScreen::setPrintDialogForTesting({});
        setDocumentPrinting({});
        FileSaveDialog::setInstance(nullptr);
        UiFixture::TearDown();
    }
    PdfPreviewScreen* show(PdfPreviewScreen* screen) {
        screen->setParent(window.get());
        screen->setGeometry(window->rect());
        screen->show();
        clock->settle();
        return screen;
    }
    PdfPreviewScreen* open(const QByteArray& bytes, const QString& name = QStringLiteral("INV-0042.pdf")) {
        return show(new PdfPreviewScreen(bytes, name, PdfPreviewOptions{}));
    }
    testing::RecordingSaveDialog saveDialog;
    QTemporaryDir dir;
};

TEST_F(PdfPreviewTest, OneViewerPerPageRenderedWhenShown) {
    PdfPreviewScreen* screen = open(test::samplePdf(3));
    EXPECT_EQ(screen->scaffold()->titleText()->text(), QStringLiteral("INV-0042.pdf"));
    ASSERT_EQ(screen->viewers().size(), 3);
    for (ZoomableViewer* v : screen->viewers()) EXPECT_NEAR(pageAspectRatio(v->pageSize()), 595.0 / 842, 0.01);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->viewers().first()->image().isNull(); }, 3000));
    const QImage first = screen->viewers().first()->image();
    EXPECT_GE(first.width(), screen->viewers().first()->wantedImageWidth());
    // The page's black bar made it into the picture.
    EXPECT_LT(qGray(first.pixel(int(first.width() * 150.0 / 595), int(first.height() * 120.0 / 842))), 60);
    // Pages below the window wait until they are scrolled to.
    EXPECT_TRUE(screen->viewers().last()->image().isNull());
    EXPECT_TRUE(screen->printAction());
    EXPECT_TRUE(screen->downloadAction());
}

TEST_F(PdfPreviewTest, TheSampleOffersNoActions) {
    PdfPreviewScreen* screen = show(PdfPreviewScreen::sample(test::samplePdf(1)));
    EXPECT_EQ(screen->scaffold()->titleText()->text(), QStringLiteral("sample.pdf"));
    EXPECT_EQ(screen->viewers().size(), 1);
    EXPECT_FALSE(screen->printAction());
    EXPECT_FALSE(screen->downloadAction());
}

// The action bar is raised above the pages: its shadow darkens the strip of the page list just
// above it, and nothing further up.
TEST_F(PdfPreviewTest, TheActionBarCastsAShadowOnThePagesAboveIt) {
    PdfPreviewScreen* screen = open(test::samplePdf(2));
    ASSERT_TRUE(screen->actionBarShadow());
    QWidget* bar = screen->printAction()->parentWidget();
    const int x = screen->width() / 2;
    const int top = bar->mapTo(screen, QPoint(0, 0)).y();
    const auto pixels = [&] {
        const QImage shot = screen->grab().toImage();
        return std::pair{shot.pixelColor(x, top - 2), shot.pixelColor(x, top - 40)};
    };
    const auto [nearWith, farWith] = pixels();
    screen->actionBarShadow()->hide();
    const auto [nearWithout, farWithout] = pixels();
    EXPECT_LT(nearWith.lightness(), nearWithout.lightness());
    EXPECT_EQ(farWith, farWithout);
}

TEST_F(PdfPreviewTest, DownloadToastsFollowTheSaveOutcome) {
    struct Case {
        const char* name;
        std::optional<QString> answer;
        std::optional<ToastType> toast;
        QString message;
    };
    const std::vector<Case> cases = {
        {"cancelled", std::nullopt, std::nullopt, {}},
        {"saved", dir.filePath("copy.pdf"), ToastType::success, uiText("common.saved_to_device")},
        {"failed", dir.filePath("missing/folder/copy.pdf"), ToastType::error, uiText("common.save_failed")},
    };
    const QByteArray bytes = test::samplePdf(2);
    PdfPreviewScreen* screen = open(bytes);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (ToastCard* old = currentToastEntry()) old->dismiss();
        test::AnimClock::flushDeletes();
        saveDialog.answer = c.answer;
        auto done = test::track(screen->save());
        ASSERT_TRUE(QTest::qWaitFor([&] { return done->done; }, 3000));
        ToastCard* toast = currentToastEntry();
        ASSERT_EQ(toast != nullptr, c.toast.has_value());
        if (!toast) continue;
        EXPECT_EQ(toast->kind(), *c.toast);
        EXPECT_EQ(toast->message(), c.message);
    }
    ASSERT_EQ(saveDialog.asked.size(), 3);
    EXPECT_EQ(saveDialog.asked.first().proposedName, QStringLiteral("INV-0042.pdf"));
    QFile saved(dir.filePath("copy.pdf"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), bytes);
}

TEST_F(PdfPreviewTest, PrintsEveryPageOnTheChosenPaper) {
    struct Case {
        QPageSize::PageSizeId paper;
        QSizeF points;
    };
    const std::vector<Case> cases = {{QPageSize::A4, {595, 842}}, {QPageSize::Letter, {612, 792}}};
    PdfPreviewScreen* screen = open(test::samplePdf(3));
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.paper));
        const QString out = dir.filePath(QStringLiteral("printed-%1.pdf").arg(int(c.paper)));
        bool asked = false;
        PdfPreviewScreen::setPrintDialogForTesting([&](QPrinter& printer) {
            asked = true;
            // The dialog opens on A4 with 2 cm margins.
            EXPECT_EQ(printer.pageLayout().pageSize().id(), QPageSize::A4);
            EXPECT_NEAR(printer.pageLayout().margins(QPageLayout::Point).left(), 56.69, 0.01);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(out);
            printer.setPageSize(QPageSize(c.paper));
            return true;
        });
        screen->printWithDialog();
        ASSERT_TRUE(asked);
        QPdfDocument printed;
        ASSERT_EQ(printed.load(out), QPdfDocument::Error::None);
        EXPECT_EQ(printed.pageCount(), 3);
        EXPECT_NEAR(printed.pagePointSize(0).width(), c.points.width(), 1);
        EXPECT_NEAR(printed.pagePointSize(0).height(), c.points.height(), 1);
    }
    // A cancelled dialog prints nothing.
    PdfPreviewScreen::setPrintDialogForTesting([&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath("cancelled.pdf"));
        return false;
    });
    screen->printWithDialog();
    EXPECT_FALSE(QFile::exists(dir.filePath("cancelled.pdf")));
}

TEST_F(PdfPreviewTest, PrintBarOnlyWithADocumentPrinter) {
    struct Case {
        const char* name;
        QList<std::optional<DocumentPrinter>> lookups;  // at set-up, then when the bar is pressed
        bool bar;
        bool sheet;
    };
    const DocumentPrinter office{QStringLiteral("Office laser"), QVariant(7)};
    const DocumentPrinter backRoom{QStringLiteral("Back room"), QVariant(9)};
    const std::vector<Case> cases = {
        {"none stored", {std::nullopt}, false, false},
        {"stored", {office, backRoom}, true, true},
        {"removed meanwhile", {office, std::nullopt}, true, false},
    };
    const QByteArray bytes = test::samplePdf(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int looked = 0;
        QList<QVariant> sheetFor;
        DocumentPrinting printing;
        printing.loadPrinter = [&]() -> QCoro::Task<std::optional<DocumentPrinter>> {
            co_return c.lookups.value(looked++);
        };
        printing.printSheet = [&](const DocumentPrinter& printer, const QByteArray& pdf, const QString& name,
                                  BottomSheet&) -> QWidget* {
            EXPECT_EQ(pdf, bytes);
            EXPECT_EQ(name, QStringLiteral("INV-0042.pdf"));
            sheetFor << printer.config;
            return new QWidget;
        };
        setDocumentPrinting(printing);
        PdfPreviewScreen* screen = open(bytes);
        ASSERT_TRUE(QTest::qWaitFor([&] { return looked == 1; }, 2000));
        clock->settle();
        ASSERT_EQ(screen->printNowBar() != nullptr, c.bar);
        if (c.bar) {
            EXPECT_EQ(screen->printNowBar()->button()->label(), printNowLabel(QStringLiteral("Office laser")));
            test::mouseClick(screen->printNowBar()->button());
            ASSERT_TRUE(QTest::qWaitFor([&] { return looked == 2; }, 2000));
            clock->advance(400);
        }
        EXPECT_EQ(topSheet(window.get()) != nullptr, c.sheet);
        if (c.sheet) {
            EXPECT_EQ(sheetFor, QList<QVariant>{QVariant(9)});  // the printer of the second lookup
            topSheet(window.get())->closeWithoutValue();
            clock->advance(400);
        }
        delete screen;
        test::AnimClock::flushDeletes();
    }
}

TEST_F(PdfPreviewTest, UnreadableOrFlatPagesDoNotBreakTheScreen) {
    PdfPreviewScreen* broken = open(QByteArray("not a pdf"));
    EXPECT_TRUE(broken->loadFailed());
    EXPECT_TRUE(broken->viewers().isEmpty());
    broken->printWithDialog();  // nothing to print, no dialog
    delete broken;

    PdfPreviewScreen* flat = open(flatPagePdf());
    ASSERT_FALSE(flat->loadFailed());
    ASSERT_EQ(flat->viewers().size(), 1);
    ZoomableViewer* page = flat->viewers().first();
    EXPECT_GT(page->height(), 0);
    EXPECT_LT(page->height(), 2 * window->height());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->image().isNull(); }, 3000));
}

}  // namespace
}  // namespace qw
