// The receipt scan's road from the list's button to the form, offscreen over the in-process
// stand-in: the photos made ready for the model, the first PDF pages as pictures, the checks
// before the sheet, what each source sends and hands over, the toast of each failure, the
// place in the line, and the whole way through the real list and form to a saved expense.
#include "backend/realtime_client.h"
#include "core/timer.h"
#include "core/translations.h"
#include "features/expenses/add_expense_screen.h"
#include "features/expenses/expense_list_query.h"
#include "features/expenses/expenses_screen.h"
#include "features/expenses/receipt_scan_flow.h"
#include "features/expenses/receipt_scan_service.h"
#include "features/lists/record_list_view.h"
#include "settings/settings_service.h"
#include "support/fake_file_picker.h"
#include "support/photo_bytes.h"
#include "support/sample_pdf.h"
#include "support/time_zone_scope.h"
#include "support/toast_probe.h"
#include "ui/app_button.h"
#include "ui/bottom_sheet.h"
#include "ui/display/brand_gradient.h"
#include "ui/form_text_field.h"
#include "ui/sheets/info_sheet.h"
#include "ui/toast.h"
#include "ui/toast_card.h"
#include "vehicle_ui_fixture.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>

namespace qw {
namespace {

using synctest::await;
using synctest::waitUntil;

// Expected texts come from the same translations the screens use, so a reworded string does not
// break a test while a wrong key does.
QString en(const char* key) { return translate(QString::fromLatin1(key)); }

using test::shownToast;

// Decodes the bytes as they are stored: QImageReader does not apply an EXIF orientation unless
// told to, so an image counts as upright here just when its pixels are. Bytes that do not decode
// give a null image and an empty format.
QImage decoded(const QByteArray& bytes, QByteArray* format = nullptr) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The format is asked for before read(), since the reader gives an empty one once the image
    // has been read.
    if (format) *format = reader.format();
    return reader.read();
}

// A photo whose top half is red and bottom half blue: upright is told by where the red is.
QImage halves(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(qRgb(0, 0, 255));
    QPainter p(&image);
    p.fillRect(0, 0, w, h / 2, qRgb(255, 0, 0));
    return image;
}

TEST(ScanImages, PhotosAreMadeReadyForTheModel) {
    struct Case {
        const char* name;
        QByteArray input;
        QSize size;
        bool redOnTop;
    };
    // The longer side is brought to 2048 and the other follows: 4000 x 3000 is scaled by 0.512 to
    // 2048 x 1536. The orientation case is stored as 600 x 800 and comes out as 800 x 600, and the
    // small PNG shows that nothing is enlarged.
    const Case cases[] = {
        {"a landscape photo shrinks to 2048 wide", test::encodeImage(halves(4000, 3000), "JPEG"), {2048, 1536}, true},
        {"a portrait photo shrinks to 2048 high", test::encodeImage(halves(3000, 4000), "JPEG"), {1536, 2048}, true},
        // Stored sideways: the red half sits on the left, orientation 6 turns it to the top.
        {"EXIF orientation 6 is turned upright",
         test::jpegWithOrientation(halves(800, 600).transformed(QTransform().rotate(-90)), 6),
         {800, 600},
         true},
        {"a small photo keeps its size", test::encodeImage(halves(1024, 768), "PNG"), {1024, 768}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray format;
        const QImage out = decoded(normalizeScanImage(c.input), &format);
        // Whatever went in, a JPEG comes out, the PNG case included.
        EXPECT_EQ(format, "jpeg");
        EXPECT_EQ(out.size(), c.size);
        // Sampled an eighth of the way down the middle, well inside the upper half and away from
        // the border, where scaling and JPEG coding mix the two colours.
        const QColor top = out.pixelColor(out.width() / 2, out.height() / 8);
        EXPECT_EQ(top.red() > top.blue(), c.redOnTop) << top.name().toStdString();
    }

    // The colours: saturation 0.9 and contrast 1.15 on a plain (200, 100, 50) give about (201, 98, 46).
    QImage plain(64, 64, QImage::Format_RGB32);
    plain.fill(qRgb(200, 100, 50));
    // The input is a PNG, so its colours arrive exact; the margin of 3 below leaves room for
    // rounding and for the JPEG coding of the result.
    const QColor c = decoded(normalizeScanImage(test::encodeImage(plain, "PNG"))).pixelColor(32, 32);
    EXPECT_NEAR(c.red(), 201, 3);
    EXPECT_NEAR(c.green(), 98, 3);
    EXPECT_NEAR(c.blue(), 46, 3);

    // Neither case may come back empty or altered: the function returns its input when it cannot
    // read it, and an empty array stays empty.
    for (const QByteArray& junk : {QByteArray("not an image"), QByteArray()}) {
        EXPECT_EQ(normalizeScanImage(junk), junk) << "bytes that do not decode go as picked";
    }
}

TEST(ScanImages, APdfGivesItsFirstThreePages) {
    const QList<QByteArray> pages = renderPdfPages(test::samplePdf(5));
    ASSERT_EQ(pages.size(), 3);
    for (const QByteArray& page : pages) {
        QByteArray format;
        const QImage image = decoded(page, &format);
        EXPECT_EQ(format, "png");
        // An A4 page (595 x 842 points) at 300 dpi.
        EXPECT_NEAR(image.width(), 2480, 2);
        EXPECT_NEAR(image.height(), 3508, 2);
    }
    // Three is a ceiling, not a fixed count: a shorter PDF gives all its pages.
    EXPECT_EQ(renderPdfPages(test::samplePdf(2)).size(), 2);
    // An unreadable PDF gives an empty list and no error of its own; the flow turns such a file
    // into its PDF toast.
    EXPECT_TRUE(renderPdfPages("%PDF-1.4 broken").isEmpty());
}

TEST(ScanTexts, StatusAndErrorKeys) {
    // Position 0 stands for no line at all and gives the plain analysing text; 2 is put into the
    // queued one.
    EXPECT_EQ(receiptScanStatusText(0), en("expenses.ai_scan_analyzing"));
    EXPECT_EQ(receiptScanStatusText(2), translate("expenses.ai_scan_queued", {{"position", "2"}}));
    struct Case {
        const char* error;
        const char* key;
    };
    // "timeout" is found in the middle of a message as well as near its end, and a text with no
    // known mark falls back to the general error.
    const Case cases[] = {
        {"rate_limited: slow down", "expenses.ai_scan_rate_limited"},
        {"AI server timeout — please try again", "expenses.ai_scan_timeout"},
        {"Network timeout while reading", "expenses.ai_scan_timeout"},
        {"Edge proxy error: 500", "expenses.ai_scan_error"},
        {"AI returned no valid JSON", "expenses.ai_scan_error"},
    };
    for (const Case& c : cases) EXPECT_EQ(receiptScanErrorKey(c.error), c.key) << c.error;
}

using FakePicker = test::FakeFilePicker;

// Runs the real flow and the real service against the in-process server, with the picker, the
// notice, the timers and the network state in the test's hands. start() goes through the checks
// and leaves a sheet or none; picking a file on that sheet sends the scan; a finished scan lands
// in handed.
class ReceiptScanFlowTest : public test::VehicleUiTest {
public:
    void SetUp() override {
        VehicleUiTest::SetUp();
        // The flag is put back, so each test begins as a user who has not yet seen the notice.
        SettingsService::instance().setNoticeFlag(QStringLiteral("ai_scan_disclaimer_shown"), false);
        makeService();
    }
    void TearDown() override {
        if (ToastCard* t = currentToastEntry()) t->dismiss();
        server->clearFaults();
        // The service holds a plain pointer to the client, so it goes before the base class takes
        // its own things down.
        service.reset();
        VehicleUiTest::TearDown();
    }
    // Replaces the service. deps() passes it on as a plain pointer, so a sheet belongs to the
    // service of its own start() and a new service calls for a new start().
    void makeService(ReceiptScanTimeouts timeouts = {}) {
        service = std::make_unique<ReceiptScanService>(client.get(), ReceiptScanService::Transport{}, timeouts);
        // Fixed answers, so what is sent does not hang on the language or currency set on the
        // machine.
        service->languageCode = [] { return QStringLiteral("en"); };
        service->currencySymbol = [] { return QStringLiteral("€"); };
    }
    dev::ReceiptScanStandIn& standIn() { return server->receiptScan(); }
    // Arms a fault on the scan endpoint. The probe before the sheet goes to the same endpoint, so
    // the moment decides what is hit: called before start() it meets the probe, called after it
    // the scan. Status 0 with a delay makes the answer late but leaves it otherwise as it is.
    void fail(int status, QByteArray body = {}, int delayMs = 0) {
        dev::Fault f;
        f.method = "POST";
        f.pathContains = "/functions/v1/parse-expense";
        f.status = status;
        f.body = body;
        f.delayMs = delayMs;
        server->injectFault(f);
    }
    ReceiptScanFlowDeps deps() {
        ReceiptScanFlowDeps d;
        d.service = service.get();
        d.picker = &picker;
        d.timers = &timers;
        d.online = [this] { return online; };
        // Stands in for the notice and reads acceptNotice when it is asked, so a test can change
        // the answer between two starts. The count shows whether the notice came up at all.
        d.confirmDisclaimer = [this](QWidget*) -> QCoro::Task<bool> {
            ++noticesShown;
            co_return acceptNotice;
        };
        d.showSheet = [this](QWidget*, std::function<ReceiptScanFlow*(std::function<void()>)> make) {
            // The closing callback is handed over before sheet is set, so it goes through the
            // member when it is called instead of copying the pointer.
            sheet = make([this] {
                ++sheetsClosed;
                // Hidden and not deleted: a pick that is still running when the sheet closes goes
                // on in a coroutine of this very object.
                sheet->hide();
            });
            layout->addWidget(sheet);
            sheet->show();
        };
        return d;
    }
    // The old sheet is removed and the pointer cleared first, so a null sheet afterwards means
    // that this run was stopped by one of its checks. handed and the counters are kept and add up
    // over several starts.
    void start() {
        delete sheet;
        sheet = nullptr;
        await(startReceiptScan(
            window.get(), [this](ReceiptScanHandOver h) { handed.push_back(std::move(h)); }, deps()));
        settle();
    }
    void waitScanned(size_t requests) {
        EXPECT_TRUE(waitUntil([&] { return standIn().requests().size() >= requests && !service->isBusy(); }, 10000));
        settle();
    }
    // Tells what was really sent by decoding each base64 picture, not by any type named beside it.
    static QStringList formats(const Json& images) {
        QStringList out;
        for (const Json& i : images) {
            QByteArray format;
            decoded(QByteArray::fromBase64(QByteArray::fromStdString(i.get<std::string>())), &format);
            out << QString::fromLatin1(format);
        }
        return out;
    }

    std::unique_ptr<ReceiptScanService> service;
    FakePicker picker;
    // Time for the position timer moves just when a test calls advance, so the status cannot
    // change in the middle of a check.
    ManualTimerSource timers;
    bool online = true;
    bool acceptNotice = true;
    int noticesShown = 0;
    int sheetsClosed = 0;
    // Belongs to the layout's parent widget once shown; null before the first sheet and after a
    // start that was stopped.
    ReceiptScanFlow* sheet = nullptr;
    std::vector<ReceiptScanHandOver> handed;
};

// The notice before the first scan lists what is read as feature points; its buttons answer.
TEST_F(ReceiptScanFlowTest, TheNoticeListsWhatIsReadAndAnswersWithItsButtons) {
    for (const bool accept : {true, false}) {
        SCOPED_TRACE(accept ? "accept" : "cancel");
        // Tracked and not awaited: the task ends with a button press, and awaiting it here would
        // block before the test can press one.
        auto out = test::track(confirmScanDisclaimer(window.get()));
        clock->advance(300);
        BottomSheet* notice = topSheet(window.get());
        ASSERT_TRUE(notice);
        const QList<FeatureListCard*> cards = notice->findChildren<FeatureListCard*>();
        ASSERT_EQ(cards.size(), 1);
        QStringList points;
        for (FeatureListRow* row : cards.first()->rowsForTest()) points << row->item().text;
        // The exact list in its order, so an added or a lost point fails as well.
        EXPECT_EQ(points, QStringList({en("expenses.ai_scan_description"), en("expenses.ai_scan_pdf_desc")}));
        EXPECT_TRUE(cards.first()->isVisible());
        // A visible widget can still have no height, which would leave the points unreadable.
        EXPECT_GT(cards.first()->height(), 0);
        auto* button = notice->findChild<AppButton*>(accept ? "primaryAction" : "secondaryAction");
        ASSERT_TRUE(button);
        test::mouseClick(button);
        clock->advance(500);
        // The answer has to be there once the closing has had its time; reading the value before
        // done would tell nothing.
        ASSERT_TRUE(out->done);
        EXPECT_EQ(out->value, accept);
    }
}

TEST_F(ReceiptScanFlowTest, TheChecksBeforeTheSheet) {
    // Offline and with the notice still due, so the count of 0 proves that the network check comes
    // before the notice.
    online = false;
    start();
    EXPECT_EQ(shownToast(), en("expenses.ai_scan_offline"));
    EXPECT_EQ(noticesShown, 0) << "offline stops before anything else";
    EXPECT_EQ(sheet, nullptr);

    online = true;
    acceptNotice = false;
    start();
    EXPECT_EQ(noticesShown, 1);
    EXPECT_EQ(sheet, nullptr) << "a declined notice ends the road";
    // Declining leaves the flag alone, which is why the next start asks again and the count goes
    // to 2.
    EXPECT_FALSE(SettingsService::instance().noticeFlag("ai_scan_disclaimer_shown"));

    acceptNotice = true;
    start();
    EXPECT_EQ(noticesShown, 2);
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(SettingsService::instance().noticeFlag("ai_scan_disclaimer_shown"));
    // A fresh sheet waits for a choice: nothing runs yet and both sources are offered.
    EXPECT_FALSE(sheet->busy());
    EXPECT_TRUE(sheet->imageSource()->isVisible());
    EXPECT_TRUE(sheet->pdfSource()->isVisible());

    // Accepted once: the notice does not come again; a probe that fails shows its toast.
    fail(503, R"({"error":"down"})");
    // The probe meets the 503, so this run ends after the notice check but before a sheet; the one
    // from the run before was removed by start().
    start();
    EXPECT_EQ(noticesShown, 2);
    EXPECT_EQ(sheet, nullptr);
    EXPECT_EQ(shownToast(), en("expenses.ai_scan_server_unavailable"));

    // The settings' reset of the notices brings it back.
    await(SettingsService::instance().resetInfoSheets());
    start();
    EXPECT_EQ(noticesShown, 3);
}

TEST_F(ReceiptScanFlowTest, APhotoIsSentUprightAndSmallerAndItsBytesHandedOver) {
    // The JSON sits in a code fence after a sentence, so the service has to find the object inside
    // the answer instead of parsing the whole text.
    standIn().queueAnswer(
        "Here it is:\n```json\n{\"title\":\"Diesel\",\"amount\":80.5,\"category\":\"expenses.cat_fuel\"}\n```");
    start();
    ASSERT_NE(sheet, nullptr);
    // Stored sideways and large: sent upright, at most 2048 on the long side.
    picker.images = {FakePicker::file(
        "receipt.jpg", test::jpegWithOrientation(halves(3000, 1200).transformed(QTransform().rotate(-90)), 6))};
    await(sheet->pickImage());
    waitScanned(1);
    ASSERT_EQ(standIn().requests().size(), 1u);
    const Json sent = standIn().requests()[0]["images"];
    ASSERT_EQ(sent.size(), 1u);
    // Undoes the base64 of the request, which gives the very bytes to compare with the hand-over
    // below.
    const QByteArray photo = QByteArray::fromBase64(QByteArray::fromStdString(sent[0].get<std::string>()));
    QByteArray format;
    const QImage image = decoded(photo, &format);
    EXPECT_EQ(format, "jpeg");
    // Turned upright the photo is 3000 x 1200; 2048 / 3000 × 1200 is 819.2, so the height is 819.
    EXPECT_EQ(image.size(), QSize(2048, 819));
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0].result.title, "Diesel");
    EXPECT_EQ(handed[0].result.category, "expenses.cat_fuel");
    EXPECT_EQ(handed[0].image, photo) << "the form gets what was sent";
    // One source fills one field: a photo leaves the PDF unset, and the PDF test checks the
    // reverse.
    EXPECT_FALSE(handed[0].pdf.has_value());
    EXPECT_EQ(sheetsClosed, 1);
}

TEST_F(ReceiptScanFlowTest, APdfSendsItsFirstThreePagesAndHandsOverThePdf) {
    start();
    ASSERT_NE(sheet, nullptr);
    // Unreadable: a toast, back to choosing, nothing sent.
    picker.files = {FakePicker::file("broken.pdf", "%PDF-1.4 broken")};
    // The file is turned into pages before anything is sent, so a bad one fails on the device
    // without using up a scan.
    await(sheet->pickPdf());
    settle();
    EXPECT_EQ(shownToast(), en("expenses.ai_scan_pdf_error"));
    EXPECT_FALSE(sheet->busy());
    EXPECT_TRUE(standIn().requests().empty());
    picker.files = {FakePicker::file("empty.pdf", QByteArray())};
    // Both bad files give the same text, so the first toast has to go before the second pick;
    // otherwise the check below could be met by the old one.
    if (ToastCard* t = currentToastEntry()) t->dismiss();
    settle();
    await(sheet->pickPdf());
    EXPECT_EQ(shownToast(), en("expenses.ai_scan_pdf_error"));

    standIn().queueAnswer(R"({"title":"Office chairs","amount":240})");
    // Five pages, so that the limit shows: three pictures go to the model while the form gets the
    // whole file.
    const QByteArray pdf = test::samplePdf(5);
    picker.files = {FakePicker::file("invoice.pdf", pdf)};
    await(sheet->pickPdf());
    waitScanned(1);
    ASSERT_EQ(standIn().requests().size(), 1u);
    EXPECT_EQ(formats(standIn().requests()[0]["images"]), (QStringList{"png", "png", "png"}));
    ASSERT_EQ(handed.size(), 1u);
    // Equal to the picked bytes, not a PDF put together again from the pages that were sent.
    EXPECT_EQ(handed[0].pdf, pdf);
    EXPECT_FALSE(handed[0].image.has_value());
}

TEST_F(ReceiptScanFlowTest, EachFailureShowsItsToastAndTheSourcesComeBack) {
    struct Case {
        const char* name;
        std::function<void(ReceiptScanFlowTest&)> arrange;
        const char* toast;
    };
    // Each arrange runs after start(), when the probe has already passed, so the fault or the odd
    // answer meets the scan. The last case is no fault at all: the server answers well, but with
    // text that holds no object.
    const Case cases[] = {
        {"rate limited", [](ReceiptScanFlowTest& t) { t.fail(429, R"({"error":"slow down"})"); },
         "expenses.ai_scan_rate_limited"},
        {"no answer in time", [](ReceiptScanFlowTest& t) { t.fail(0, {}, 700); }, "expenses.ai_scan_timeout"},
        {"a server error", [](ReceiptScanFlowTest& t) { t.fail(500, R"({"error":"x"})"); }, "expenses.ai_scan_error"},
        {"no JSON in the answer", [](ReceiptScanFlowTest& t) { t.standIn().queueAnswer("I see a cat."); },
         "expenses.ai_scan_error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The late answer takes 700 ms: within the 2000 ms limit but past the 300 ms one, which is
        // the limit the scan runs into. Short limits keep the timeout case quick.
        makeService(ReceiptScanTimeouts{std::chrono::milliseconds(2000), std::chrono::milliseconds(300)});
        // Requests, faults and the toast of the case before are cleared, so what is checked below
        // can come just from this one.
        standIn().clear();
        server->clearFaults();
        if (ToastCard* t = currentToastEntry()) t->dismiss();
        start();
        ASSERT_NE(sheet, nullptr);
        c.arrange(*this);
        picker.images = {FakePicker::file("r.png", test::encodeImage(halves(40, 30)))};
        await(sheet->pickImage());
        EXPECT_TRUE(waitUntil([&] { return !sheet->busy(); }, 5000));
        settle();
        EXPECT_EQ(shownToast(), en(c.toast));
        EXPECT_TRUE(sheet->imageSource()->isVisible()) << "the user may try again";
        // A failed scan keeps the sheet open and puts it back to choosing, unlike a finished one,
        // which closes it.
        EXPECT_TRUE(sheet->isOpen());
        // The place in the line is refreshed by a one-second timer while a scan runs; one left
        // over would go on after the failure.
        EXPECT_EQ(timers.activeCount(std::chrono::seconds(1)), 0) << "the position timer stops";
        // Holds over all cases together, as handed is not emptied between them.
        EXPECT_TRUE(handed.empty());
    }
}

TEST_F(ReceiptScanFlowTest, ThePlaceInTheLineCountsOthersNeverThisSheet) {
    // Two other devices announce scans on the shared channel.
    std::unique_ptr<BackendClient> other = makeClient();
    signUp(*other, "other@example.com");
    RealtimeChannel* channel = other->realtime().channel("ai-scan-queue");
    bool joined = false;
    // Writes to a local of the test, so the channel is removed before the test ends.
    channel->subscribe([&](RealtimeStatus s, const QString&) { joined = s == RealtimeStatus::subscribed; });
    start();
    ASSERT_NE(sheet, nullptr);
    // Both ends have to be on the channel first: a broadcast reaches those who are subscribed at
    // that moment and is not kept for later.
    ASSERT_TRUE(waitUntil([&] { return joined && service->isSubscribed(); }, 5000));
    channel->sendBroadcast("scan_start", Json{{"device_id", "tablet"}});
    channel->sendBroadcast("scan_start", Json{{"device_id", "phone"}});
    // A message without a device_id cannot be told apart from others and is not counted, so the
    // number stays at 2.
    channel->sendBroadcast("scan_start", Json{{"no_id", 1}});
    ASSERT_TRUE(waitUntil([&] { return service->otherActiveScans() == 2; }, 3000));

    standIn().queueAnswer(R"({"title":"Parking"})");
    fail(0, {}, 1500);  // long enough to look at the status
    picker.images = {FakePicker::file("r.png", test::encodeImage(halves(40, 30)))};
    // Kept and not awaited yet, so the status can be looked at while the delayed scan is still
    // running.
    QCoro::Task<void> picking = sheet->pickImage();
    ASSERT_TRUE(waitUntil([&] { return service->isBusy(); }, 5000));
    // Two others are scanning and the position reads 2; were its own scan counted too, it would
    // read 3.
    EXPECT_EQ(sheet->status(), translate("expenses.ai_scan_queued", {{"position", "2"}}));
    EXPECT_EQ(sheet->queuePosition(), 2) << "its own running scan is not ahead of it";

    channel->sendBroadcast("scan_end", Json{{"device_id", "tablet"}});
    channel->sendBroadcast("scan_end", Json{{"device_id", "phone"}});
    ASSERT_TRUE(waitUntil([&] { return service->otherActiveScans() == 0; }, 3000));
    EXPECT_EQ(sheet->status(), translate("expenses.ai_scan_queued", {{"position", "2"}})) << "until the next second";
    // Ending scans change the count at once but the text with the next tick of the timer, hence
    // the old status just above and the new one just below.
    timers.advance(std::chrono::seconds(1));
    EXPECT_EQ(sheet->status(), en("expenses.ai_scan_analyzing")) << "a lone scan is not queued";
    // The task is finished before the channel and the sheet go away.
    await(std::move(picking));
    EXPECT_EQ(handed.size(), 1u);
    other->realtime().removeChannel(channel);
}

TEST_F(ReceiptScanFlowTest, CancellingDuringAScanOpensNoForm) {
    standIn().queueAnswer(R"({"title":"Late"})");
    start();
    ASSERT_NE(sheet, nullptr);
    fail(0, {}, 600);  // the scan, not the probe, is slow
    picker.images = {FakePicker::file("r.png", test::encodeImage(halves(40, 30)))};
    // Started without awaiting, so that cancel can come while the service is busy.
    QCoro::Task<void> picking = sheet->pickImage();
    ASSERT_TRUE(waitUntil([&] { return service->isBusy(); }, 5000));
    EXPECT_TRUE(sheet->busy());
    EXPECT_TRUE(sheet->hasPreview());
    sheet->cancel();
    EXPECT_EQ(sheetsClosed, 1);
    // Runs the pick to its end on the sheet that is already hidden; its result arrives there and
    // must be dropped without closing the sheet a second time.
    await(std::move(picking));
    waitScanned(1);
    EXPECT_EQ(standIn().requests().size(), 1u) << "the scan itself ran";
    EXPECT_TRUE(handed.empty()) << "its result is dropped";
    EXPECT_EQ(sheetsClosed, 1);
}

// ---- the whole way through the list and the form ----

class ReceiptScanScreensTest : public ReceiptScanFlowTest {
protected:
    // Each call gives a new repo over the same dependencies. The list and the form use different
    // objects, so a saved expense reaches the list through the shared data and not through a
    // shared repo.
    ExpenseRepo expenses() {
        ExpenseRepo r(repoDeps());
        r.setSyncEngine(&engine());
        return r;
    }
};

TEST_F(ReceiptScanScreensTest, AScannedReceiptBecomesAListedExpense) {
    // The receipt's day and time and the fixed clock are local times, so the zone is pinned and
    // the date does not depend on the machine.
    const test::TimeZoneScope zone("Europe/Berlin");
    SettingsService::instance().setNoticeFlag(QStringLiteral("ai_scan_disclaimer_shown"), true);
    // The hooks below capture these locals by reference, and form is set as late as openScanned,
    // so they have to outlive the form's last callback.
    ExpenseFormState* form = nullptr;
    int formsClosed = 0;
    ListProvider<lists::ExpenseListQuery, Expense> provider{
        [this](const lists::ExpenseListQuery& q) { return expensesListController(q, expenses()); }};
    ExpensesScreen::Deps d;
    d.body.repo = expenses();
    d.body.provider = &provider;
    d.reminders = [] { return ListStream<RecurringReminder>::just({}); };
    d.now = [] { return Instant::local(2025, 3, 15, 12); };
    d.isTourActive = [](const QString&) { return false; };
    // The list's button runs the same fixture hooks as start(), so the sheet turns up in the same
    // member.
    d.scan = deps();
    d.openScanned = [&](ExpenseFormArgs args) -> QCoro::Task<void> {
        ExpenseFormDeps f;
        f.repo = expenses();
        f.now = [] { return Instant::local(2025, 3, 15, 12); };
        // Made before the form exists; the reference is read at closing time, when form has been
        // set.
        f.close = [&] {
            ++formsClosed;
            form->hide();
        };
        // Answers the question about payment at once, as a dialog would leave save() waiting.
        f.askPaid = [](QWidget*, QString, QString) -> QCoro::Task<std::optional<bool>> { co_return false; };
        f.tour.isTourActive = [](const QString&) { return false; };
        f.showInfo = [](QWidget*, InfoSheetKind) {};
        form = new ExpenseFormState(std::move(args), f);
        layout->addWidget(form);
        form->show();
        co_return;
    };
    auto* screen = new ExpensesScreen(std::nullopt, std::nullopt, d);
    layout->addWidget(screen);
    screen->show();
    settle();
    ASSERT_NE(screen->scanButton(), nullptr);
    ASSERT_TRUE(screen->scanButton()->isVisible());

    // A rate of 19 with a tax amount of 0 does not fit together, which makes the service ask once
    // more about the tax; the second queued answer is for that question.
    standIn().queueAnswer(R"({"title":"Diesel","amount":80.5,"category":"expenses.cat_fuel","vendor":"Aral",)"
                          R"("date":"2025-03-12","time":"07:30","is_tax_deductible":true,"tax_percentage":19,)"
                          R"("tax_amount":0})");
    standIn().queueAnswer(R"({"tax_percentage":0,"tax_amount":12.85})");
    test::mouseClick(screen->scanButton());
    // start() is not used here, so the sheet is null until the click has gone through the checks
    // and the probe.
    ASSERT_TRUE(waitUntil([&] { return sheet != nullptr; }, 5000));
    settle();
    picker.images = {FakePicker::file("r.jpg", test::encodeImage(halves(1600, 1200), "JPEG"))};
    await(sheet->pickImage());
    // Three stages: the form is created, its fields are built, and it has finished loading.
    // Reading the fields earlier could meet a missing or an empty one.
    ASSERT_TRUE(waitUntil([&] { return form && form->titleField() && !form->busy(); }, 10000));
    settle();
    EXPECT_EQ(standIn().requests().size(), 2u) << "the scan and its one tax retry";
    EXPECT_EQ(form->titleField()->text(), "Diesel");
    // Compared with the number as the settings format it, so the check does not depend on a
    // decimal sign.
    EXPECT_EQ(form->amountField()->text(), SettingsService::instance().invoiceSettings().formatNumber(80.5));
    EXPECT_EQ(form->category(), "expenses.cat_fuel");
    EXPECT_EQ(form->vendorField()->text(), "Aral");
    EXPECT_EQ(form->date(), QDate(2025, 3, 12));
    EXPECT_TRUE(form->taxDeductible());
    // The amount fits the first answer's rate: 19 % contained in 80.50 is 80.50 × 19 / 119 =
    // 12.85.
    EXPECT_DOUBLE_EQ(form->deductibleAmount(), 12.85) << "the retry's tax amount";
    EXPECT_EQ(form->attachments().newPhotos.size(), 1) << "the receipt photo comes along";

    await(form->save());
    EXPECT_EQ(formsClosed, 1);
    ASSERT_TRUE(waitUntil([&] { return screen->listBody()->view()->shownIds().size() == 1; }, 5000));
    // The rows and the totals are waited for separately, since one can be up to date before the
    // other.
    ASSERT_TRUE(waitUntil([&] { return screen->listBody()->totals()->figures().count == 1; }, 5000));
    settle();
    EXPECT_DOUBLE_EQ(screen->listBody()->totals()->figures().total, 80.5);
    // Read from the table itself, past the list and the form; the category is stored as its key
    // and not as the translated name.
    EXPECT_EQ(firstCell("SELECT title || ' ' || vendor || ' ' || category FROM expenses"),
              "Diesel Aral expenses.cat_fuel");
}

}  // namespace
}  // namespace qw
