/*
 * Checks how a PDF reaches a system queue through the external lp command, first by calling
 * printPdfOnSystemPrinter directly and then through the PrintToSheet bottom sheet. A fake lp
 * answers with a chosen exit code, while SilentLp does not answer at all. Two clocks are moved by
 * hand: clock for sheet animations and timers for the limit on lp, so 45 seconds pass at once. The
 * processes are real and need the event loop, hence the waits with QTest::qWaitFor.
 */
#include "core/app_paths.h"
#include "core/timer.h"
#include "core/translations.h"
#include "platform/printing/system_pdf_printer.h"
#include "support/await_task.h"
#include "support/sample_pdf.h"
#include "ui/bottom_sheet.h"
#include "ui/display/display_kit.h"
#include "ui/pdf_preview_screen.h"
#include "ui/printing/print_to_sheet.h"
#include "ui/printing/printer_settings_screen.h"
#include "ui/printing/printing_pieces.h"
#include "ui/toast.h"
#include "ui/toast_card.h"

#include "platform/printing/fake_lp.h"
#include "platform/printing/printing_fixture.h"
#include "ui/ui_test_support.h"

#include <QDir>
#include <QPrinter>
#include <QTest>

namespace qw {
namespace {

using std::chrono::milliseconds;

// An `lp` that never answers: it marks that it runs, then sleeps until killed.
class SilentLp {
public:
    SilentLp() {
        QFile script(dir_.filePath("lp"));
        script.open(QIODevice::WriteOnly);
        // exec puts sleep in the shell's place, so killing the started process ends the sleep too
        // instead of leaving it behind as a child.
        script.write("#!/bin/sh\ntouch '" + dir_.filePath("started").toUtf8() + "'\nexec sleep 120\n");
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // The folder goes in front of the old PATH: this lp is found first, while touch and sleep
        // still resolve further along.
        saved_ = qgetenv("PATH");
        qputenv("PATH", dir_.path().toUtf8() + ":" + saved_);
    }
    // PATH belongs to the whole process and must be put back. Members are destroyed after this
    // body, so the folder is removed once PATH no longer names it.
    ~SilentLp() { qputenv("PATH", saved_); }
    bool started() const { return QFile::exists(dir_.filePath("started")); }

private:
    QTemporaryDir dir_;
    QByteArray saved_;
};

// The queue becomes the address, which lp receives after -d; the display name is a separate field.
PrinterConfig officeQueue(const QString& queue = QStringLiteral("Office_Laser")) {
    PrinterConfig c;
    c.transport = PrinterTransport::sistem;
    c.address = queue;
    c.name = QStringLiteral("Office laser");
    return c;
}

// The PDFs the program left in its temporary folder.
QStringList leftoverPdfs() { return QDir(appTempDir()).entryList({QStringLiteral("qw_belge_*")}, QDir::Files); }

class PrintToSheetTest : public test::UiFixture {
public:
    // The sheet, open until it has closed.
    using Shown = QCoro::Task<std::optional<QVariant>>;
    void SetUp() override {
        UiFixture::SetUp();
        scope = std::make_unique<testing::PrinterPrefsScope>();
        SystemPdfPrinter::instance().configure({&timers});
    }
    void TearDown() override {
        while (BottomSheet* sheet = topSheet(window.get())) {
            sheet->closeWithoutValue();
            clock->advance(400);
        }
        // The hook is static and would outlive its test, together with the local list that its
        // lambda captures by reference.
        PdfPreviewScreen::setPrintDialogForTesting({});
        SystemPdfPrinter::resetInstance();
        UiFixture::TearDown();
        scope.reset();
    }
    // The task is stored in the caller's variable because it has to live until the sheet has
    // closed. The returned pointer belongs to the sheet's widget tree and is null if no sheet came
    // up.
    PrintToSheet* open(Shown& shown) {
        test::AnimClock::flushDeletes();
        // As the PDF preview's print bar opens it.
        shown = showAppBottomSheet(
            [this](BottomSheet&) -> QWidget* {
                return new PrintToSheet(officeQueue(), pdf, QStringLiteral("INV-0042.pdf"));
            },
            window.get());
        clock->advance(400);
        BottomSheet* sheet = topSheet(window.get());
        return sheet ? sheet->findChild<PrintToSheet*>() : nullptr;
    }
    // A sheet that has begun to close counts as closed, so this turns false before the animation
    // ends.
    bool sheetOpen() const {
        BottomSheet* sheet = topSheet(window.get());
        return sheet && !sheet->isClosing();
    }
    static QString toastText() {
        ToastCard* card = currentToastEntry();
        return card ? card->message() : QString();
    }

    std::unique_ptr<testing::PrinterPrefsScope> scope;
    ManualTimerSource timers;
    QByteArray pdf = test::samplePdf(2);
};

TEST_F(PrintToSheetTest, LpGetsAPrivateCopyUnderItsOwnArgumentsAndTheCopyGoes) {
    struct Case {
        const char* what;
        int exitCode;
        QString queue;
        bool accepted;
        bool ran;
    };
    // A queue name with a leading dash is turned down before lp starts, although the fake would
    // exit with 0. The name with a semicolon is accepted and must arrive as one argument, which
    // holds only if no shell splits it.
    const Case cases[] = {
        {"accepted", 0, "Office_Laser", true, true},
        {"refused", 1, "Office_Laser", false, true},
        {"a queue that reads as an option", 0, "-oraw", false, false},
        {"a queue name with a shell's favourite characters", 0, "Office; rm -rf ~", true, true},
    };
    for (const Case& c : cases) {
        testing::FakeLp lp(c.exitCode, "lp: The printer or class does not exist.");
        const bool accepted =
            test::await(printPdfOnSystemPrinter(pdf, QStringLiteral("INV 0042 (copy).pdf"), officeQueue(c.queue)));
        EXPECT_EQ(accepted, c.accepted) << c.what;
        EXPECT_EQ(lp.ran(), c.ran) << c.what;
        if (c.ran) {
            const QStringList args = lp.arguments();
            // Fifteen is -d and the queue, -t and the title, five -o pairs, then the file path as
            // args[14]. The margin is 2 / 2.54 * 72 = 56.7 points, rounded to 57.
            ASSERT_EQ(args.size(), 15) << c.what;
            // A4 with 2 cm (57 pt) on every side, whatever the queue's own defaults are.
            EXPECT_EQ(args.mid(0, 14),
                      QStringList({"-d", c.queue, "-t", "INV 0042 (copy).pdf", "-o", "media=A4", "-o", "page-top=57",
                                   "-o", "page-bottom=57", "-o", "page-left=57", "-o", "page-right=57"}))
                << c.what;
            EXPECT_EQ(lp.fileCopy(), pdf) << c.what;
            EXPECT_EQ(lp.fileMode(), "600") << c.what << ": readable by the user only";
            EXPECT_TRUE(args[14].startsWith(appTempDir())) << c.what;
        }
        EXPECT_TRUE(leftoverPdfs().isEmpty()) << c.what << ": the file is removed afterwards";
    }
}

TEST_F(PrintToSheetTest, ALpThatNeverAnswersGivesUpAfter45Seconds) {
    SilentLp lp;
    auto printing = printPdfOnSystemPrinter(pdf, QStringLiteral("INV-0042.pdf"), officeQueue());
    // The process must be up before the manual time moves; the pending list below then holds the
    // limit and nothing else.
    ASSERT_TRUE(QTest::qWaitFor([&] { return lp.started(); }, 5000));
    EXPECT_EQ(timers.pendingDelays(), std::vector<milliseconds>({milliseconds(45000)}));
    timers.advance(milliseconds(44999));
    // Gives a reaction to the timer the chance to run, so that giving up one millisecond early
    // would show in the next check.
    QCoreApplication::processEvents();
    EXPECT_EQ(leftoverPdfs().size(), 1) << "still waiting";
    timers.advance(milliseconds(1));
    EXPECT_FALSE(test::await(std::move(printing)));
    EXPECT_TRUE(leftoverPdfs().isEmpty());
}

TEST_F(PrintToSheetTest, PrintNowClosesWithTheAnswerAsAToast) {
    struct Case {
        int exitCode;
        const char* toastKey;
    };
    // The exit code decides the toast: 0 gives the sent text, 1 the unreachable one. Each pass
    // awaits its own sheet, so the next begins with none open.
    for (const Case& c : {Case{0, "printing.sent"}, Case{1, "printing.unreachable"}}) {
        testing::FakeLp lp(c.exitCode);
        Shown shown;
        PrintToSheet* sheet = open(shown);
        ASSERT_TRUE(sheet);
        sheet->printNowTile()->tap();
        // The state is read straight after the tap, before the event loop runs again, so the tap
        // itself has to set it.
        EXPECT_TRUE(sheet->busy());
        EXPECT_FALSE(sheet->options()->isVisibleTo(sheet)) << "a spinner in place of the options";
        EXPECT_TRUE(sheet->spinner()->isVisibleTo(sheet));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !sheetOpen(); }, 5000));
        EXPECT_EQ(toastText(), translate(c.toastKey));
        // Index 1 is the value after -d; value() gives an empty string rather than asserting when
        // nothing was recorded.
        EXPECT_EQ(lp.arguments().value(1), "Office_Laser");
        clock->advance(400);
        test::await(std::move(shown));
    }
}

TEST_F(PrintToSheetTest, APrinterThatNeverAnswersShowsTheSpinnerFor45Seconds) {
    SilentLp lp;
    Shown shown;
    PrintToSheet* sheet = open(shown);
    sheet->printNowTile()->tap();
    ASSERT_TRUE(QTest::qWaitFor([&] { return lp.started(); }, 5000));
    // 44000 and the later 1000 add up to the same 45 second limit, here seen from the sheet, which
    // ends with the toast of a refused job.
    timers.advance(milliseconds(44000));
    QCoreApplication::processEvents();
    EXPECT_TRUE(sheetOpen());
    EXPECT_TRUE(sheet->busy());
    timers.advance(milliseconds(1000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheetOpen(); }, 5000));
    EXPECT_EQ(toastText(), translate("printing.unreachable"));
    clock->advance(400);
    test::await(std::move(shown));
}

TEST_F(PrintToSheetTest, OtherPrinterDismissedLeavesTheOptions) {
    testing::FakeLp lp;
    Shown shown;
    PrintToSheet* sheet = open(shown);
    // The settings open as a second sheet on top, so topSheet means the settings until they close
    // and the print sheet after that.
    sheet->otherPrinterTile()->tap();
    clock->advance(400);
    BottomSheet* settings = topSheet(window.get());
    ASSERT_TRUE(settings && settings->findChild<PrinterSettingsScreen*>()) << "the document printer's settings";
    settings->closeWithoutValue();
    clock->advance(400);
    EXPECT_TRUE(sheetOpen());
    EXPECT_FALSE(sheet->busy());
    EXPECT_TRUE(sheet->options()->isVisibleTo(sheet));
    EXPECT_FALSE(lp.ran());
}

TEST_F(PrintToSheetTest, OtherPrinterSavedIsPrintedOn) {
    testing::FakeLp lp;
    Shown shown;
    PrintToSheet* sheet = open(shown);
    sheet->otherPrinterTile()->tap();
    clock->advance(400);
    auto* settings = topSheet(window.get())->findChild<PrinterSettingsScreen*>();
    ASSERT_TRUE(settings);
    // Loading the stored printer and scanning for queues are both asynchronous, so each is waited
    // for before the next step touches the screen.
    ASSERT_TRUE(QTest::qWaitFor([settings] { return settings->loaded(); }, 2000));
    settings->chooseTransport(PrinterTransport::sistem);
    ASSERT_TRUE(QTest::qWaitFor([settings] { return !settings->scanning(); }, 3000));
    // The device is built by hand, so the test does not hang on which queues the scan lists.
    settings->select(FoundPrinter{PrinterTransport::sistem, "Back_Office", "Back office", "", 2});
    // Saving starts the print without another tap, and lp gets Back_Office in place of the sheet's
    // own Office_Laser.
    test::await(settings->save());
    ASSERT_TRUE(QTest::qWaitFor([&] { return lp.ran(); }, 5000));
    EXPECT_EQ(lp.arguments().mid(0, 2), QStringList({"-d", "Back_Office"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheetOpen(); }, 5000));
    EXPECT_EQ(toastText(), translate("printing.sent"));
    clock->advance(400);
    test::await(std::move(shown));
}

TEST_F(PrintToSheetTest, SystemDialogClosesTheSheetFirst) {
    QStringList seen;
    PdfPreviewScreen::setPrintDialogForTesting([&](QPrinter& printer) {
        seen << printer.docName();
        return false;  // cancelled: nothing printed, nothing shown
    });
    Shown shown;
    PrintToSheet* sheet = open(shown);
    sheet->systemDialogTile()->tap();
    // Checked with no wait after the tap: the sheet has to be closing before the test begins to
    // wait for the dialog.
    EXPECT_FALSE(sheetOpen());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !seen.isEmpty(); }, 2000));
    EXPECT_EQ(seen, QStringList({"Document"}));
    EXPECT_TRUE(toastText().isEmpty());
    clock->advance(400);
    test::await(std::move(shown));
}

}  // namespace
}  // namespace qw
