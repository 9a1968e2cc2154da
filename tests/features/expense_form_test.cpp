// The expense form: its rules on their own (field checks, the deductible share, upload
// names, the value map, what a scan or an order fills in, the change note), then the form
// offscreen over the real tables and the in-process stand-in: what a save writes and uploads,
// what an edit removes, the questions it asks, and which files a failed or dismissed save
// takes back.
#include "core/app_paths.h"
#include "core/translations.h"
#include "features/attachments/attachment_section.h"
#include "features/expenses/add_expense_screen.h"
#include "features/expenses/expense_detail_screen.h"
#include "features/expenses/expense_form.h"
#include "features/framework/deleted_elsewhere.h"
#include "features/framework/deleted_record_guard.h"
#include "features/onboarding/tour_runner.h"
#include "features/vehicle_ui_fixture.h"
#include "form_column_checks.h"
#include "platform/file_picker.h"
#include "record_guard_checks.h"
#include "settings/settings_service.h"
#include "support/fake_file_picker.h"
#include "support/photo_bytes.h"
#include "support/qt_print.h"
#include "support/time_zone_scope.h"
#include "support/toast_probe.h"
#include "ui/app_switch.h"
#include "ui/date_choices.h"
#include "ui/date_helpers.h"
#include "ui/display/app_text.h"
#include "ui/form_text_field.h"
#include "ui/photos/photo_compressor.h"
#include "ui/tappable_surface.h"
#include "ui/toast.h"
#include "ui/toast_card.h"

#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QUrl>
#include <QVBoxLayout>

namespace qw {
namespace {

using namespace synctest;

// Expected texts go through the same translation lookup as the form's own, so a reworded
// translation does not break a test; a changed key does.
QString en(const char* key) { return translate(QString::fromLatin1(key)); }
// Formats with the settings in force at the moment of the call, so the expectations follow the
// decimal sign and currency of the fixture instead of spelling them out.
QString money(double v) { return SettingsService::instance().invoiceSettings().formatMoney(v); }

using test::shownToast;

// ---- the rules ----

TEST(ExpenseFormRules, FieldChecks) {
    // One text goes through both checks, because the two rules part ways on the same input. An
    // empty optional means the check accepts the text; otherwise it holds the translation key of
    // the message.
    struct Case {
        const char* text;
        std::optional<QString> amount;
        std::optional<QString> percent;
    };
    // Zero is refused as an amount but is a valid rate, while 100.5 is a fine amount but lies
    // above the highest rate of 100. Blanks count as nothing typed, and a comma or a point may
    // mark the decimals. A text with several of them is invalid, not read up to the first one.
    const Case cases[] = {
        {"", "expenses.amount_required", "expenses.percentage_required"},
        {"   ", "expenses.amount_required", "expenses.percentage_required"},
        {"0", "expenses.amount_must_be_positive", std::nullopt},
        {"0,00", "expenses.amount_must_be_positive", std::nullopt},
        {"12,50", std::nullopt, std::nullopt},
        {"100", std::nullopt, std::nullopt},
        {"100.5", std::nullopt, "expenses.percentage_range"},
        {"1.2.3,4,5", "expenses.invalid_amount", "expenses.invalid_percentage"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(expenseAmountError(c.text), c.amount) << c.text;
        EXPECT_EQ(expensePercentError(c.text), c.percent) << c.text;
    }
}

TEST(ExpenseFormRules, TheDeductibleShareAndAnAmountTakenFromAScan) {
    const DeductibleAmount none;
    // The taken amount is kept together with the two texts it was set for. Those texts decide
    // later whether it still holds: as soon as either differs from what the form shows, the share
    // is computed afresh.
    const DeductibleAmount scanned = setDeductibleAmount(18.996, 2, "119,00", "19");
    struct Case {
        const char* name;
        QString amount, percent;
        DeductibleAmount taken;
        double share;
    };
    // The share is the tax contained in a gross amount, not a percentage on top of it: 119 × 19 /
    // 119 = 19. After an edit, 120 at 19 % gives 120 × 19 / 119 = 19.16, and 119 at 20 % gives 119
    // × 20 / 120 = 19.83. A zero or an empty text on either side gives 0.
    const Case cases[] = {
        {"119 at 19 %", "119.00", "19", none, 19.0},
        {"no amount", "0", "19", none, 0},
        {"no rate", "119", "0", none, 0},
        {"empty texts", "", "", none, 0},
        {"the scan's amount while both texts are its own", "119,00", "19", scanned, 19.0},
        {"the amount edited: computed again", "120,00", "19", scanned, 19.16},
        {"the rate edited: computed again", "119,00", "20", scanned, 19.83},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(expenseDeductibleAmount(c.amount, c.percent, 2, c.taken), c.share) << c.name;
}

TEST(ExpenseFormRules, UploadNamesCountOnFromTheKeptFiles) {
    // The arguments are the PDF flag, the millisecond stamp, the index within this save's uploads,
    // the title, and the position in the expense's whole list. Position 0 adds no suffix to the
    // title.
    EXPECT_EQ(expenseUploadFileName(false, 1700000000000, 0, "Fuel receipt", 0),
              "expense_img_1700000000000_0__Fuel receipt.jpg");
    // Index and position differ once files are kept: the second new photo (index 1) after one kept
    // photo stands at position 2, hence "_1" in the stamp part and "-2" behind the title.
    EXPECT_EQ(expenseUploadFileName(false, 1700000000000, 1, "Fuel receipt", 2),
              "expense_img_1700000000000_1__Fuel receipt-2.jpg");
    // A title of blanks only falls back to "expense", so the name never ends in an empty part. The
    // PDF flag changes both the prefix and the extension.
    EXPECT_EQ(expenseUploadFileName(true, 5, 0, "   ", 0), "expense_pdf_5_0__expense.pdf");
}

TEST(ExpenseFormRules, TheValueMap) {
    // Frequency, rate, share and custom name are all filled while the switches and category they
    // depend on are off. The first map must therefore drop them itself; it cannot pass by finding
    // the values empty.
    ExpenseFormValues v;
    v.title = "  Diesel ";
    v.amount = 80;
    v.category = "expenses.cat_fuel";
    v.vendor = " Shell ";
    v.date = *parseUtcDateTime("2025-03-01T09:30:00.000Z");
    v.frequency = "weekly";
    v.percent = 19;
    v.deductible = 12.77;
    v.customCategory = "Parking";
    v.photos = {"https://x/a.jpg"};
    Json m = expenseFormMap(v);
    // The keys are compared in the map's own order, so a new or moved key fails here.
    // linked_inbound_order_id is not among them: without a linked order the key is left out
    // altogether, not written as null.
    QStringList keys;
    for (auto it = m.begin(); it != m.end(); ++it) keys << QString::fromStdString(it.key());
    EXPECT_EQ(keys, (QStringList{"title", "amount", "category", "vendor", "description", "date", "is_recurring",
                                 "recurring_frequency", "is_tax_deductible", "exclude_from_reports",
                                 "tax_deductible_percentage", "tax_deductible_amount", "image_urls", "pdf_urls",
                                 "custom_category"}));
    EXPECT_EQ(m["title"], "Diesel");
    EXPECT_EQ(m["vendor"], "Shell");
    EXPECT_EQ(m["date"], "2025-03-01T09:30:00.000Z");
    EXPECT_TRUE(m["recurring_frequency"].is_null()) << "no frequency unless recurring";
    EXPECT_EQ(m["tax_deductible_percentage"], 0.0) << "the texts do not count with the switch off";
    EXPECT_EQ(m["tax_deductible_amount"], 0.0);
    EXPECT_TRUE(m["custom_category"].is_null()) << "a custom name only for other";
    EXPECT_EQ(m["image_urls"], Json::array({"https://x/a.jpg"}));

    // The same values with their conditions met: everything dropped above now has to appear
    // unchanged, and the linked order adds its key.
    v.recurring = true;
    v.taxDeductible = true;
    v.category = "expenses.cat_other";
    v.linkedOrderId = "order-1";
    m = expenseFormMap(v);
    EXPECT_EQ(m["recurring_frequency"], "weekly");
    EXPECT_EQ(m["tax_deductible_percentage"], 19.0);
    EXPECT_EQ(m["tax_deductible_amount"], 12.77);
    EXPECT_EQ(m["custom_category"], "Parking");
    EXPECT_EQ(m["linked_inbound_order_id"], "order-1");
}

TEST(ExpenseFormRules, WhatAScanAndAnOrderFillIn) {
    // Only the decimal sign is changed, so the comma in the expected rate text can come from
    // nowhere but the settings passed in.
    InvoiceSettings comma;
    comma.decimalSeparator = ",";
    ReceiptScanResult scan;
    scan.title = "Tankstelle";
    scan.amount = 119;
    scan.category = "expenses.cat_inventory";
    scan.isTaxDeductible = true;
    scan.taxPercentage = 7.5;
    scan.taxAmount = 8.3;
    ExpenseFormPrefill p = prefillFromScan(scan, comma);
    EXPECT_EQ(p.title, "Tankstelle");
    EXPECT_FALSE(p.vendor) << "an empty vendor fills nothing";
    EXPECT_FALSE(p.category) << "a scan never sets the stock category";
    EXPECT_EQ(p.percentText, "7,5") << "the rate with the document's decimal comma";
    EXPECT_EQ(p.deductible, 8.3);
    EXPECT_EQ(p.amountText, comma.formatNumber(119));
    // Runs through every category the form offers, so a category added later is covered too. The
    // stock category is the single one a scan may not set.
    for (const QString& key : expenseCategoryKeys()) {
        scan.category = key;
        EXPECT_EQ(prefillFromScan(scan, comma).category.has_value(), key != "expenses.cat_inventory")
            << key.toStdString();
    }

    // The amount is left at its default here. That makes it an order of 0, which may fill the
    // descriptive fields but must leave amount and category alone.
    InboundExpensePrefill order;
    order.orderId = "o1";
    order.title = "Order INB-250301-001";
    order.vendor = "Silca";
    order.date = QDate(2025, 3, 1);
    p = prefillFromInboundOrder(order, comma);
    EXPECT_EQ(p.title, order.title);
    EXPECT_EQ(p.date, order.date);
    EXPECT_FALSE(p.amountText) << "an order of 0 fills title, vendor and date only";
    EXPECT_FALSE(p.category);
    // With a real amount the order counts as a stock purchase: stock category, kept out of the
    // reports, tax deductible. The numbers agree with each other, as 238 × 19 / 119 = 38.
    order.amount = 238;
    order.taxAmount = 38;
    order.taxPercentage = 19;
    p = prefillFromInboundOrder(order, comma);
    EXPECT_EQ(p.category, "expenses.cat_inventory");
    EXPECT_EQ(p.excludeFromReports, true);
    EXPECT_EQ(p.taxDeductible, true);
    EXPECT_EQ(p.percentText, "19");
    EXPECT_EQ(p.deductible, 38);
}

TEST(ExpenseFormRules, TheChangeNoteOfAnEdit) {
    // The note compares and prints local times, so the zone is pinned. Berlin is one hour ahead of
    // UTC on this date, which makes the stored 09:30Z the local 10:30 used below. In another zone
    // the unchanged date would count as a change.
    test::TimeZoneScope zone("Europe/Berlin");
    const Json before{{"title", "Fuel"},
                      {"amount", 80.0},
                      {"vendor", "BP"},
                      {"date", "2025-03-01T09:30:00.000Z"},
                      {"is_recurring", false},
                      {"custom_category", nullptr},
                      {"tax_deductible_amount", 0.0},
                      {"image_urls", Json::array()},
                      {"updated_at", "s1"}};
    // Unpacks the stored note, a JSON text with named arguments, into "fields | details" so that a
    // case can state both in one string. An edit that leaves nothing to report gives no note at
    // all, shown as "none".
    const auto details = [](const std::optional<QString>& note) -> QString {
        if (!note) return "none";
        const Json j = Json::parse(note->toStdString());
        return QString::fromStdString(j["namedArgs"]["fields"].get<std::string>()) + " | " +
               QString::fromStdString(j["namedArgs"]["details"].get<std::string>());
    };
    // Three moments around the stored one: the same minute, half an hour later on that day, and
    // the same hour on the next day. They separate no change, a change of time and a change of
    // day.
    const Instant same = Instant::local(2025, 3, 1, 10, 30), later = Instant::local(2025, 3, 1, 11, 0),
                  other = Instant::local(2025, 3, 2, 10, 30);
    struct Case {
        const char* name;
        Json map;
        QString shown;
    };
    // A map may hold just some of the columns; those it leaves out do not count as changed. The
    // first case also writes 80 for 80.0 and adds a photo: neither belongs in the note, since
    // numbers compare by value and photos are not listed as fields.
    const Case cases[] = {
        {"nothing changed, the same minute written as local text",
         Json{{"title", "Fuel"},
              {"amount", 80},
              {"vendor", "BP"},
              {"date", toUtcIso(same).toStdString()},
              {"image_urls", Json::array({"https://x/a.jpg"})},
              {"custom_category", nullptr}},
         "none"},
        {"the vendor", Json{{"vendor", "Shell"}}, "expenses.field_vendor | expenses.field_vendor: BP → Shell"},
        {"amount and switch, in the map's order, lines joined by backslash n",
         Json{{"is_recurring", true}, {"amount", 92.5}},
         "expenses.field_recurring, expenses.field_amount | expenses.field_recurring: false → true\\n"
         "expenses.field_amount: " +
             money(80) + " → " + money(92.5)},
        {"a later hour of the same day shows the times", Json{{"date", toUtcIso(later).toStdString()}},
         "expenses.field_date | expenses.field_date: " + shortDateTimeText(same) + " → " + shortDateTimeText(later)},
        {"another day shows the days", Json{{"date", toUtcIso(other).toStdString()}},
         "expenses.field_date | expenses.field_date: " + formatShortDate(same) + " → " + formatShortDate(other)},
        {"bookkeeping keys never count", Json{{"updated_at", "s2"}, {"is_paid", true}, {"pdf_urls", "[]"}}, "none"},
    };
    // Old row first, new map second: the order decides which side of the arrow a value lands on.
    for (const Case& c : cases) EXPECT_EQ(details(expenseUpdateNote(before, c.map)), c.shown) << c.name;
}

// ---- the form over the stand-in ----

// A picker whose dialog can break.
class FakePicker : public test::FakeFilePicker {
public:
    // Read on each call, so one test can break the dialog and mend it again while the same form
    // stays open.
    bool fails = false;
    // The co_return makes this a coroutine, so the exception is held in the task and comes out
    // where the caller awaits it, not at the call itself. The form has to catch it around its
    // await.
    QCoro::Task<QList<PickedFile>> pickImages(bool, std::optional<int>) override {
        if (fails) throw std::runtime_error("no dialog");
        co_return images;
    }
    QCoro::Task<QList<PickedFile>> pickFiles(bool) override {
        if (fails) throw std::runtime_error("no dialog");
        co_return files;
    }
};

// A real, decodable JPEG, since the form shows what was picked. Different colours give pictures
// with different bytes.
QByteArray jpeg(QRgb color) {
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(color);
    return test::encodeImage(image, "JPEG");
}

// Only the opening marker of a PDF with plain text behind it. The tests compare the bytes that
// come back and never render them.
const QByteArray kPdf = "%PDF-1.4 a tiny receipt";

// Holds everything the form would otherwise get from outside: the picker, the clock and the
// answers to its questions. Tests set the answers before calling save and afterwards read the
// counters and lists that the callbacks filled.
class ExpenseFormTest : public test::VehicleUiTest {
protected:
    void SetUp() override {
        VehicleUiTest::SetUp();
        DeletedRecordGuard::resetInstance();
        // The operation is a static shared by the whole process. It is kept here so that TearDown
        // can put it back; otherwise the pass-through would stay in place for tests that run later
        // in the same binary.
        savedCompress = PhotoCompressor::compressAllOperation;
        // Pictures pass as they come: the compressor has its own tests.
        PhotoCompressor::compressAllOperation = [](QList<QByteArray> photos, PhotoCompressor::Progress,
                                                   PhotoCompressor::Skip, int,
                                                   int) -> QCoro::Task<QList<QByteArray>> { co_return photos; };
    }
    // The compressor is restored before the base class takes its own set-up down, the reverse of
    // the order in SetUp.
    void TearDown() override {
        PhotoCompressor::compressAllOperation = savedCompress;
        VehicleUiTest::TearDown();
    }
    // Each call builds a new repository over the fixture's tables. The sync engine has to be
    // attached by hand; form, details page and direct calls all get theirs here, so they write
    // through the same engine.
    ExpenseRepo expenses() {
        ExpenseRepo r(repoDeps());
        r.setSyncEngine(&engine());
        return r;
    }
    // Opens the form inside the fixture window and returns once it can be used. Adding it to the
    // window's layout gives it the window as parent, so a test need not delete it; those that loop
    // over cases do so to start each round without the previous form.
    ExpenseFormState* openForm(ExpenseFormArgs args = {}) {
        ExpenseFormDeps deps;
        deps.repo = expenses();
        deps.picker = &picker;
        // The stamp in an upload name comes from this clock. A fixed value makes the names
        // predictable, which uploadNames relies on, but it also means that two saves share a stamp
        // and their names differ only by index, title and position.
        deps.nowMs = [] { return qint64(1'700'000'000'000); };
        // Reads the member at call time, so a test may change today before it opens a form.
        deps.now = [this] { return today; };
        deps.close = [this] { ++closed; };
        // Records title and date as the question would show them, then gives the prepared answer:
        // true for paid, false for not paid yet, empty for a question dismissed without an answer,
        // which ends the save.
        deps.askPaid = [this](QWidget*, QString title, QString dateText) -> QCoro::Task<std::optional<bool>> {
            asked << title + " " + dateText;
            co_return paidAnswer;
        };
        deps.confirmPastDate = [this](QWidget*) -> QCoro::Task<bool> {
            ++pastDateAsked;
            co_return pastDateAnswer;
        };
        deps.showInfo = [this](QWidget*, InfoSheetKind kind) { sheets << kind; };
        // Without this the tour could start over the new form and get between the test and the
        // fields.
        deps.tour.isTourActive = [](const QString&) { return false; };
        auto* form = new ExpenseFormState(std::move(args), deps);
        window->layout()->addWidget(form);
        form->show();
        // The title field is null until the form has built its content, so it is tested before
        // busy(). An ASSERT is not possible in a function that returns a value, hence EXPECT here.
        EXPECT_TRUE(waitUntil([&] { return form->titleField() && !form->busy(); }));
        settle();
        return form;
    }
    // The confirmations for deleting and for stopping a series are answered with yes, and leaving
    // does nothing, so the page stays usable for the next step after each action.
    ExpenseDetailScreen* openDetails(const QString& id) {
        ExpenseDetailDeps deps;
        deps.repo = expenses();
        deps.todos = TodoRepo(repoDeps());
        deps.leave = [] {};
        deps.confirmDelete = [](QWidget*, QString) -> QCoro::Task<bool> { co_return true; };
        deps.confirmStop = [](QWidget*) -> QCoro::Task<bool> { co_return true; };
        auto* screen = new ExpenseDetailScreen(id, deps);
        window->layout()->addWidget(screen);
        screen->show();
        EXPECT_TRUE(waitUntil([&] { return !screen->loading(); }));
        settle();
        return screen;
    }
    // Title and amount are the two fields a save insists on; category and date already have a
    // value in a new form.
    void fillNew(ExpenseFormState* form, const char* title, const char* amount) {
        form->titleField()->setText(title);
        form->amountField()->setText(amount);
    }
    // The picks go through the form's own methods with prepared files, two photos first and then
    // the PDF. Nothing is stored yet: the files wait in the form until save, and uploadNames lists
    // what that save would call them.
    void pickTwoPhotosAndAPdf(ExpenseFormState* form) {
        picker.images = {FakePicker::file("a.jpg", 2000, jpeg(0xff2060a0)),
                         FakePicker::file("b.jpg", 2000, jpeg(0xffa06020))};
        await(form->pickImages());
        picker.files = {FakePicker::file("invoice.pdf", kPdf.size(), kPdf)};
        await(form->pickPdfs());
    }
    QString cell(const QString& sql, const SqlParams& params = {}) { return firstCell(sql, params); }
    // Photo and PDF columns hold a JSON list as text. With no row in the table the result is an
    // empty list, which the tests for refused saves use as the sign that nothing was written.
    QStringList listCell(const QString& sql, const SqlParams& params = {}) {
        return textListFromJson(cell(sql, params));
    }
    // The object path of an uploaded URL.
    static QString objectOf(const QString& url) {
        // Decoding is needed because a title such as "Fuel receipt" puts a space into the object
        // name, which the URL carries in escaped form. A URL that is no storage address of an
        // expense is used as it stands.
        return QUrl::fromPercentEncoding(expenseStorageObject(url).value_or(url).toUtf8());
    }
    bool stored(const QString& url) { return objectExists("expense-files", objectOf(url)); }
    // The objects a save of two photos and a PDF under this title stores.
    QStringList uploadNames(const QString& title) {
        // Photos and PDFs are numbered separately, so the PDF starts again at index 0 and position
        // 0. For a new expense nothing is kept, which makes index and position the same. Any
        // change to what pickTwoPhotosAndAPdf picks has to be followed here.
        return {userId + "/" + expenseUploadFileName(false, 1'700'000'000'000, 0, title, 0),
                userId + "/" + expenseUploadFileName(false, 1'700'000'000'000, 1, title, 1),
                userId + "/" + expenseUploadFileName(true, 1'700'000'000'000, 0, title, 0)};
    }
    // Goes straight to the storage client and past the form, for tests that need a file to exist
    // before any expense names it.
    QString uploadOne(const QString& name) {
        const QString path = userId + "/" + name;
        await(client->upload("expense-files", path, jpeg(0xff00ff00)));
        return client->publicUrl("expense-files", path);
    }
    void failInsertsInto(const char* table) {
        // Makes SQLite itself refuse each insert into the table, so the failure arises inside the
        // real write path. The marker %1 fills both the trigger's name and its table; a test that
        // goes on afterwards drops the trigger by that name.
        exec(QStringLiteral("CREATE TRIGGER refuse_%1 BEFORE INSERT ON %1 BEGIN SELECT RAISE(ABORT, 'refused by "
                            "the test'); END")
                 .arg(QString::fromLatin1(table)));
    }

    PhotoCompressor::CompressAll savedCompress;
    FakePicker picker;
    Instant today = Instant::local(2025, 3, 10, 14, 45);
    int closed = 0;
    QStringList asked;
    // Defaults to paid, so a test that does not care about the question gets through the save.
    std::optional<bool> paidAnswer = true;
    int pastDateAsked = 0;
    // Defaults to declining, so a recurring expense dated in the past is not written unless a test
    // agrees to it.
    bool pastDateAnswer = false;
    QList<InfoSheetKind> sheets;
};

TEST_F(ExpenseFormTest, CategoriesAndSwitchesFollowEachOther) {
    ExpenseFormState* form = openForm();
    EXPECT_EQ(form->category(), "expenses.cat_food");
    EXPECT_EQ(form->date(), QDate(2025, 3, 10));
    EXPECT_EQ(form->time(), QTime(14, 45));
    EXPECT_FALSE(form->inventoryCard()->isVisible());
    EXPECT_FALSE(form->linkedOrderCard()->isVisible());

    // The stock category pulls the exclude-from-reports switch along, and the card that holds the
    // switch appears with it.
    form->selectCategory("expenses.cat_inventory");
    EXPECT_TRUE(form->excludeFromReports());
    EXPECT_TRUE(form->inventoryCard()->isVisible());
    EXPECT_TRUE(form->inventoryCard()->findChild<AppSwitch*>()->isOn());
    EXPECT_EQ(sheets, QList<InfoSheetKind>{InfoSheetKind::expenseSwitches}) << "explained when it turns on";
    form->selectCategory("expenses.cat_inventory");
    EXPECT_EQ(sheets.size(), 1) << "not again while it is on";
    form->selectCategory("expenses.cat_fuel");
    EXPECT_FALSE(form->excludeFromReports()) << "another category turns it off";
    EXPECT_FALSE(form->inventoryCard()->isVisible());

    form->selectCategory("expenses.cat_other");
    EXPECT_TRUE(form->customCategoryField()->isVisible());

    EXPECT_FALSE(form->percentField()->isVisible());
    // Clicks the card instead of calling the toggle, so the wiring from the surface to the state
    // is covered too. This switch has an explanation as well, which brings the count of sheets to
    // two.
    test::mouseClick(form->taxCard()->findChild<TappableSurface*>());
    EXPECT_TRUE(form->taxDeductible());
    EXPECT_EQ(sheets.size(), 2);
    EXPECT_TRUE(form->percentField()->isVisible());
    // An ASSERT, because chips are reached by index below and a shorter list would be read past
    // its end.
    ASSERT_EQ(form->rateChips().size(), 4) << "the default rates 0, 5, 10, 20";
    form->amountField()->setText("120");
    form->tapRate(20);
    EXPECT_EQ(form->percentField()->text(), "20");
    EXPECT_TRUE(form->rateChips()[3]->selected());
    EXPECT_FALSE(form->rateChips()[2]->selected());
    // The preview shows the tax contained in the gross amount: 120 × 20 / 120 = 20.
    EXPECT_EQ(form->previewAmount()->text(), en("expenses.deductible_amount") + ": " + money(20));

    test::mouseClick(form->recurringCard()->findChild<TappableSurface*>());
    ASSERT_EQ(form->frequencyChips().size(), 5);
    EXPECT_TRUE(form->frequencyChips()[2]->selected()) << "monthly first";
    form->selectFrequency("quarterly");
    EXPECT_TRUE(form->frequencyChips()[3]->selected());
    EXPECT_TRUE(form->dateEditable()) << "a new recurring expense picks its start";
}

// A chip is marked only while the typed percentage is its rate: the empty field of a switch just
// turned on marks none, not the 0 % chip.
TEST_F(ExpenseFormTest, ARateChipIsMarkedOnlyForTheTypedRate) {
    ExpenseFormState* form = openForm();
    // Returns the indices of all marked chips, not just the first, so two chips marked at once
    // would show up as well.
    const auto marked = [form] {
        QList<int> out;
        for (int i = 0; i < form->rateChips().size(); ++i)
            if (form->rateChips()[i]->selected()) out << i;
        return out;
    };
    test::mouseClick(form->taxCard()->findChild<TappableSurface*>());
    ASSERT_EQ(form->rateChips().size(), 4) << "the default rates 0, 5, 10, 20";
    EXPECT_EQ(marked(), QList<int>{}) << "nothing typed yet";
    struct Case {
        const char* typed;
        QList<int> marked;
    };
    // Rates compare with a small tolerance: 10.0004 still marks the 10 % chip while 10.01 does
    // not. A valid rate without a chip, such as 7, marks nothing, and neither does an empty or
    // unreadable text, which must not pass for 0.
    const Case cases[] = {
        {"0", {0}}, {"5", {1}}, {"10.0004", {2}}, {"10.01", {}}, {"20", {3}}, {"7", {}}, {"", {}}, {"abc", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        form->percentField()->setText(QString::fromLatin1(c.typed));
        EXPECT_EQ(marked(), c.marked);
    }
}

TEST_F(ExpenseFormTest, TheSectionsStandInTwoColumns) {
    ExpenseFormState* form = openForm();
    test::expectFormColumns(form, {form->categoryGrid(), form->titleField(), form->dateRow()},
                            {form->recurringCard(), form->descriptionField()});
}

TEST_F(ExpenseFormTest, RefusedInputStopsTheSaveBeforeAnythingIsWritten) {
    ExpenseFormState* form = openForm();
    struct Case {
        const char* name;
        const char* title;
        const char* amount;
        bool tax;
        const char* percent;
        std::optional<QString> titleError, amountError, percentError;
    };
    // All rows use the same form one after the other, so the empty columns matter as much as the
    // filled ones: an error shown for one row has to be gone once the next save finds that field
    // in order. The first row also shows that title and amount are reported together, not one per
    // attempt.
    const Case cases[] = {
        {"nothing typed", "", "", false, "", en("expenses.title_required"), en("expenses.amount_required"), {}},
        {"an amount of 0,00", "Fuel", "0,00", false, "", {}, en("expenses.amount_must_be_positive"), {}},
        {"a rate above 100", "Fuel", "10", true, "100.5", {}, {}, en("expenses.percentage_range")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        form->titleField()->setText(c.title);
        form->amountField()->setText(c.amount);
        // The switch keeps its state from the row before, so it is toggled only where it differs
        // from what this row wants.
        if (form->taxDeductible() != c.tax) form->toggleTaxDeductible();
        form->percentField()->setText(c.percent);
        await(form->save());
        settle();
        EXPECT_EQ(form->titleField()->errorMessage(), c.titleError);
        EXPECT_EQ(form->amountField()->errorMessage(), c.amountError);
        EXPECT_EQ(form->percentField()->errorMessage(), c.percentError);
        EXPECT_FALSE(form->busy());
    }
    // 100 itself passes, and with the switch off a bad rate is not looked at.
    form->percentField()->setText("100");
    form->toggleTaxDeductible();
    form->percentField()->setText("abc");
    // The field checks come ahead of the payment question: nobody is asked whether a refused
    // expense was paid.
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(cell("SELECT COUNT(*) FROM expenses"), "0");
    EXPECT_EQ(closed, 0);
}

TEST_F(ExpenseFormTest, ARecurringExpenseDatedYesterdayAsksFirst) {
    // A scan is the way to give a new form a date without working the date picker. It is one day
    // before the fixture's today, the nearest day that counts as past.
    ExpenseFormArgs scanned;
    ReceiptScanResult scan;
    scan.title = "Rent";
    scan.amount = 950;
    scan.date = QDate(2025, 3, 9);
    scanned.scan = scan;
    ExpenseFormState* yesterday = openForm(scanned);
    yesterday->toggleRecurring();
    await(yesterday->save());
    EXPECT_EQ(pastDateAsked, 1);
    EXPECT_FALSE(yesterday->busy()) << "declined: the form stays as it was";
    EXPECT_EQ(cell("SELECT COUNT(*) FROM expenses"), "0");

    // The form is saved a second time after the refusal. The question comes again, since a
    // declined answer is neither remembered nor taken as consent, and this time the row is
    // written.
    pastDateAnswer = true;
    await(yesterday->save());
    EXPECT_EQ(pastDateAsked, 2);
    EXPECT_EQ(cell("SELECT COUNT(*) FROM expenses"), "1");

    // A single expense of last year saves without the question.
    scan.date = QDate(2024, 3, 1);
    // More than a year old but not recurring: the count of questions stays at two, which shows
    // that the question depends on the series and not on the age of the date.
    scan.title = "Old invoice";
    scanned.scan = scan;
    ExpenseFormState* single = openForm(scanned);
    await(single->save());
    EXPECT_EQ(pastDateAsked, 2);
    EXPECT_EQ(cell("SELECT COUNT(*) FROM expenses"), "2");
}

TEST_F(ExpenseFormTest, CreateEditPayStopAndDeleteOverTheStandIn) {
    test::TimeZoneScope zone("Europe/Berlin");
    // Set again although the value looks the same: the member was initialised before the zone was
    // pinned, and a local time names another moment in another zone.
    today = Instant::local(2025, 3, 10, 14, 45);
    // Create: two photos and a PDF, monthly, tax deductible, not paid yet.
    ExpenseFormState* form = openForm();
    // The comma amount is stored as a number. With the 19 % typed below, the share comes to 119 ×
    // 19 / 119 = 19, so rate and share are both expected as 19 in the row.
    fillNew(form, "Fuel receipt", "119,00");
    form->vendorField()->setText("BP");
    form->selectCategory("expenses.cat_fuel");
    form->toggleRecurring();
    form->toggleTaxDeductible();
    form->percentField()->setText("19");
    pickTwoPhotosAndAPdf(form);
    ASSERT_EQ(form->attachmentStrip()->tiles().size(), 3);
    // Not paid is an answer, unlike a dismissed question: the expense is saved and only its paid
    // flag stays off.
    paidAnswer = false;
    await(form->save());
    ASSERT_EQ(closed, 1);
    EXPECT_EQ(shownToast(), en("expenses.add_success"));
    EXPECT_EQ(asked, QStringList{"Fuel receipt " + formatShortDate(Instant::local(2025, 3, 10))});
    const QString id = cell("SELECT id FROM expenses");
    const SqlResult row =
        query("SELECT is_paid, is_recurring, recurring_frequency, tax_deductible_percentage, tax_deductible_amount, "
              "date, vendor, is_synced FROM expenses");
    EXPECT_EQ(row.at(0, 0).toText(), "0");
    EXPECT_EQ(row.at(0, 1).toText(), "1");
    EXPECT_EQ(row.at(0, 2).toText(), "monthly");
    EXPECT_DOUBLE_EQ(row.at(0, 3).toReal(), 19);
    EXPECT_DOUBLE_EQ(row.at(0, 4).toReal(), 19);
    // The time of day is kept along with the date and stored in UTC: 14:45 in Berlin becomes 13:45
    // in the column.
    EXPECT_EQ(row.at(0, 5).toText(), toUtcIso(Instant::local(2025, 3, 10, 14, 45)));
    EXPECT_EQ(row.at(0, 7).toText(), "1") << "sent at once";
    const QStringList photos = listCell("SELECT image_urls FROM expenses");
    const QStringList pdfs = listCell("SELECT pdf_urls FROM expenses");
    ASSERT_EQ(photos.size(), 2);
    ASSERT_EQ(pdfs.size(), 1);
    EXPECT_EQ(objectOf(photos[0]), userId + "/expense_img_1700000000000_0__Fuel receipt.jpg");
    EXPECT_EQ(objectOf(photos[1]), userId + "/expense_img_1700000000000_1__Fuel receipt-1.jpg");
    EXPECT_EQ(objectOf(pdfs[0]), userId + "/expense_pdf_1700000000000_0__Fuel receipt.pdf");
    for (const QString& url : photos + pdfs) EXPECT_TRUE(stored(url)) << url.toStdString();
    EXPECT_EQ(publicObject("expense-files", objectOf(pdfs[0])), kPdf);
    // The whole JSON text is compared, so the order of the keys and the amount written as 119.0
    // are part of what is checked.
    EXPECT_EQ(cell("SELECT type || ' ' || details FROM expense_history WHERE expense_id = ?", {id}),
              R"(created {"title":"Fuel receipt","amount":119.0,"category":"expenses.cat_fuel","is_paid":false})");
    EXPECT_EQ(serverRow("expenses", id)->at("vendor"), "BP");

    // Edit: the second photo swapped for a new one, the vendor changed.
    ExpenseFormState* edit = openForm(ExpenseFormArgs{id, {}, {}, {}, {}});
    EXPECT_TRUE(edit->isEdit());
    EXPECT_FALSE(edit->dateEditable()) << "a recurring expense keeps its date";
    EXPECT_EQ(edit->percentField()->text(), "19.0");
    EXPECT_EQ(edit->deductibleAmount(), 19) << "the stored share";
    EXPECT_EQ(edit->attachments().photoUrls, photos);
    // Index 1 counts among the stored photos, so this drops the second one. Its object must stay
    // until the edit has been saved.
    edit->removeAttachment({VaultAttachmentStrip::Item::Kind::storedPhoto, 1});
    picker.images = {FakePicker::file("c.jpg", 500, jpeg(0xff00ff00))};
    await(edit->pickImages());
    edit->vendorField()->setText("Shell");
    await(edit->save());
    ASSERT_EQ(closed, 2);
    EXPECT_EQ(shownToast(), en("expenses.update_success"));
    const QStringList after = listCell("SELECT image_urls FROM expenses");
    ASSERT_EQ(after.size(), 2);
    EXPECT_EQ(after[0], photos[0]);
    // The clock is fixed, so this upload has the same stamp and index 0 as the first photo of the
    // original save. The kept photo puts it at position 1, and that "-1" alone keeps it from
    // taking the path of photos[0], which the expense still names.
    EXPECT_EQ(objectOf(after[1]), userId + "/expense_img_1700000000000_0__Fuel receipt-1.jpg");
    EXPECT_FALSE(stored(photos[1])) << "the dropped photo is removed";
    EXPECT_TRUE(stored(after[1]));
    const SqlResult h = query("SELECT type, note FROM expense_history WHERE expense_id = ? AND type = 'updated'", {id});
    // One photo out and one in leaves the count at two, so only the changed vendor is recorded and
    // no photo entry is written.
    ASSERT_EQ(h.rowCount(), 1) << "a swap is no net photo change";
    EXPECT_EQ(cell("SELECT COUNT(*) FROM expense_history WHERE type LIKE 'photo_%'"), "0");
    EXPECT_EQ(formatExpenseHistoryNote(h.at(0, 1).toText()),
              translate("expenses.history_fields_updated", {{"fields", en("expenses.field_vendor")}}) + "\n" +
                  en("expenses.field_vendor") + ": BP → Shell");
    EXPECT_EQ(serverRow("expenses", id)->at("vendor"), "Shell");

    // Paid, the series stopped, deleted, from the details page.
    ExpenseDetailScreen* page = openDetails(id);
    await(page->setPaid(true));
    await(page->stopRecurring());
    const SqlResult server = query("SELECT is_paid, is_recurring FROM expenses WHERE id = ?", {id});
    // Two cells joined into one text: paid is 1, recurring is 0. The server's row is checked
    // separately below, as its flags are booleans and not numbers.
    EXPECT_EQ(server.at(0, 0).toText() + server.at(0, 1).toText(), "10");
    EXPECT_EQ(serverRow("expenses", id)->at("is_paid"), true);
    EXPECT_EQ(serverRow("expenses", id)->at("is_recurring"), false);
    // The rowid gives the order of insertion. It does not depend on timestamps, which can be equal
    // for entries written in quick succession.
    const SqlResult types = query("SELECT type FROM expense_history WHERE expense_id = ? ORDER BY rowid", {id});
    QStringList seen;
    for (int i = 0; i < types.rowCount(); ++i) seen << types.at(i, 0).toText();
    EXPECT_EQ(seen, (QStringList{"created", "updated", "payment_status_change", "recurring_stopped"}));
    await(page->confirmDelete());
    // The queue has to be worked off before the server and the storage are looked at; the delete
    // is only then certain to have reached both.
    drain();
    EXPECT_FALSE(serverRow("expenses", id).has_value());
    // The list is the one from after the edit, with the swapped-in photo; the photo dropped by the
    // edit was already checked above.
    for (const QString& url : after + pdfs) EXPECT_FALSE(stored(url)) << url.toStdString();
    EXPECT_TRUE(serverRows("expense_history").empty()) << "the history goes with it";
}

TEST_F(ExpenseFormTest, AFailedSaveTakesBackOnlyTheFilesNoSavedExpenseNames) {
    struct Case {
        const char* name;
        const char* refusedTable;
        bool rowWritten;
    };
    // The two tables mark the two sides of the insert. If the expense itself is refused, no row
    // names the uploads and all of them must go. If only the history entry is refused, the row
    // stands and names them, so taking them back would leave it with dead links.
    const Case cases[] = {
        {"the local write refused: nothing names the uploads", "expenses", false},
        {"the history refused after the insert: the expense keeps its files", "expense_history", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec("DELETE FROM expenses");
        failInsertsInto(c.refusedTable);
        // The counter runs on across the cases, so it is compared with its value before this save
        // and not with zero.
        const int before = closed;
        ExpenseFormState* form = openForm();
        fillNew(form, "Tools", "45");
        pickTwoPhotosAndAPdf(form);
        await(form->save());
        EXPECT_EQ(closed, before) << "the form stays open with its input";
        EXPECT_FALSE(form->busy());
        EXPECT_EQ(shownToast(), en("common.error"));
        // The picked files stay in the form after the failure, so the user can save again without
        // choosing them a second time.
        EXPECT_EQ(form->attachments().newPhotos.size(), 2);
        const QStringList urls =
            listCell("SELECT image_urls FROM expenses") + listCell("SELECT pdf_urls FROM expenses");
        EXPECT_EQ(!urls.isEmpty(), c.rowWritten);
        for (const QString& url : urls) EXPECT_TRUE(stored(url)) << url.toStdString();
        // The names are worked out in advance, because in the first case there is no row from
        // which the uploaded URLs could be read.
        for (const QString& name : uploadNames("Tools"))
            EXPECT_EQ(objectExists("expense-files", name), c.rowWritten) << name.toStdString();
        exec(QStringLiteral("DROP TRIGGER refuse_%1").arg(QString::fromLatin1(c.refusedTable)));
        // With the fixed clock and the same title, each case uploads under the same names. Files
        // left over from one case would falsify the check of a following one.
        for (const QString& url : urls) await(expenses().deleteStorageFile(url));
        delete form;
    }
}

// What a broken picker and a clean-up the storage refuses leave in the log.
TEST_F(ExpenseFormTest, TheFormsFailuresAreLoggedInItsOwnWords) {
    // Gives back what follows the prefix, so a test can count the lines and also read the URL that
    // a line ends with.
    const auto startingWith = [](const synctest::LogCapture& log, const QString& prefix) {
        QStringList out;
        for (const QString& l : log.lines)
            if (l.startsWith(prefix)) out << l.mid(prefix.size());
        return out;
    };
    ExpenseFormState* form = openForm();
    picker.fails = true;
    {
        // The capture ends with this block, which keeps the picker's lines out of the second
        // capture below.
        synctest::LogCapture log;
        await(form->pickImages());
        await(form->pickPdfs());
        EXPECT_EQ(startingWith(log, "Image picker error: ").size(), 1) << log.lines.join('\n').toStdString();
        EXPECT_EQ(startingWith(log, "PDF pick error: ").size(), 1) << log.lines.join('\n').toStdString();
    }
    picker.fails = false;
    failInsertsInto("expenses");
    fillNew(form, "Tools", "45");
    pickTwoPhotosAndAPdf(form);
    // The storage refuses deletes only, so the uploads still succeed and the clean-up after them
    // is what breaks. The count of -1 keeps the refusal up for all three files instead of ending
    // it after the first.
    dev::Fault refused;
    refused.method = "DELETE";
    refused.pathContains = "/storage/v1/object/expense-files";
    refused.status = 500;
    refused.times = -1;
    server->injectFault(refused);
    synctest::LogCapture log;
    await(form->save());
    QStringList named = startingWith(log, "Rollback cleanup failed for ");
    // The log names full URLs. They are turned into object paths so that they can be compared with
    // the computed names.
    for (QString& url : named) url = objectOf(url);
    // Both lists are sorted because the order of the clean-up is no part of the rule, only that
    // each file is named once.
    named.sort();
    QStringList uploaded = uploadNames("Tools");
    uploaded.sort();
    EXPECT_EQ(named, uploaded) << "each upload it could not take back";
    // The repository's own message must not appear as well, so each refused delete is logged once,
    // in the form's wording.
    EXPECT_EQ(log.count("storage delete error"), 0);
}

TEST_F(ExpenseFormTest, ADismissedPaymentQuestionLeavesNoUploadsBehind) {
    struct Case {
        const char* name;
        ConnectivityState state;
    };
    const Case cases[] = {{"online: the stored objects go", ConnectivityState::online},
                          {"offline: the waiting uploads and their copies go", ConnectivityState::offline}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the form opens, so the form runs its whole life in this state.
        state = c.state;
        ExpenseFormState* form = openForm();
        fillNew(form, "Lunch", "12");
        pickTwoPhotosAndAPdf(form);
        // An empty answer stops the save: no row is written, the form stays open, and nothing of
        // this attempt may remain in the storage, the queue or the local folder.
        paidAnswer = std::nullopt;
        await(form->save());
        EXPECT_EQ(asked.size(), 1);
        asked.clear();
        EXPECT_EQ(closed, 0);
        EXPECT_FALSE(form->busy());
        EXPECT_EQ(cell("SELECT COUNT(*) FROM expenses"), "0");
        EXPECT_EQ(cell("SELECT COUNT(*) FROM file_upload_queue"), "0");
        for (const QString& name : uploadNames("Lunch")) {
            EXPECT_FALSE(objectExists("expense-files", name)) << name.toStdString();
            // A file waiting for upload has a local copy under the same relative path as its
            // object, so the one name serves for both checks.
            EXPECT_FALSE(QFileInfo::exists(appDataPath(name))) << "no local copy is left: " << name.toStdString();
        }
        delete form;
    }
}

TEST_F(ExpenseFormTest, ADroppedFileGoesOnlyWhenTheBackendHasTheEditAndNoOtherExpenseNamesIt) {
    // Three files for three outcomes: one that a second expense names too, one that only A names,
    // and one dropped while offline. In A's list they stand at the indices 0, 1 and 2.
    const QString shared = uploadOne("shared.jpg"), own = uploadOne("own.jpg");
    const QString keep = uploadOne("keep.jpg");
    const ExpenseRepo r = expenses();
    const QString a = await(r.insertExpense(
        Json{{"title", "A"},
             {"amount", 10},
             {"category", "expenses.cat_tools"},
             {"image_urls", Json::array({shared.toStdString(), own.toStdString(), keep.toStdString()})}}));
    await(r.insertExpense(Json{{"title", "B"}, {"amount", 5}, {"image_urls", Json::array({shared.toStdString()})}}));

    // Offline the edit waits in the queue, so nothing is removed yet.
    state = ConnectivityState::offline;
    ExpenseFormState* offline = openForm(ExpenseFormArgs{a, {}, {}, {}, {}});
    // Index 2 is the photo called keep. The local row changes at once, but the backend still has
    // the old list, so another device could still show the file.
    offline->removeAttachment({VaultAttachmentStrip::Item::Kind::storedPhoto, 2});
    await(offline->save());
    EXPECT_TRUE(stored(keep)) << "a queued update leaves the file";
    EXPECT_EQ(listCell("SELECT image_urls FROM expenses WHERE id = ?", {a}), (QStringList{shared, own}));

    state = ConnectivityState::online;
    drain();
    EXPECT_FALSE(stored(keep)) << "the push removes it with the update";
    ExpenseFormState* form = openForm(ExpenseFormArgs{a, {}, {}, {}, {}});
    // The list now holds shared and own. The higher index goes first; taking out index 0 before it
    // would move own to index 0 and leave index 1 pointing at nothing.
    form->removeAttachment({VaultAttachmentStrip::Item::Kind::storedPhoto, 1});
    form->removeAttachment({VaultAttachmentStrip::Item::Kind::storedPhoto, 0});
    await(form->save());
    EXPECT_TRUE(stored(shared)) << "B still names it";
    EXPECT_FALSE(stored(own));
    // One entry per edit with the number of photos dropped, 1 offline and 2 online. The inner
    // query sorts by rowid so that the joined text follows the order in which they were written.
    EXPECT_EQ(cell("SELECT group_concat(type || ' ' || details, ' | ') FROM (SELECT * FROM expense_history WHERE "
                   "expense_id = ? AND type LIKE 'photo%' ORDER BY rowid)",
                   {a}),
              R"(photo_removed {"count":1} | photo_removed {"count":2})");
}

TEST_F(ExpenseFormTest, AScanOrAnOrderFillsTheNewForm) {
    ExpenseFormArgs scanArgs;
    ReceiptScanResult scan;
    scan.title = "Aral";
    scan.vendor = "Aral Station 12";
    scan.amount = 59.5;
    scan.category = "expenses.cat_fuel";
    scan.date = QDate(2025, 3, 8);
    scan.timeOfDay = QTime(7, 12);
    scan.isTaxDeductible = true;
    scan.taxPercentage = 19;
    scan.taxAmount = 9.5;
    scanArgs.scan = scan;
    // The scanned picture and PDF enter the form as new attachments, just like picked files, and
    // would be uploaded by a save.
    scanArgs.scanImage = jpeg(0xff102030);
    scanArgs.scanPdf = kPdf;
    ExpenseFormState* form = openForm(scanArgs);
    EXPECT_EQ(form->titleField()->text(), "Aral");
    EXPECT_EQ(form->vendorField()->text(), "Aral Station 12");
    EXPECT_EQ(form->amountField()->text(), SettingsService::instance().invoiceSettings().formatNumber(59.5));
    EXPECT_EQ(form->category(), "expenses.cat_fuel");
    EXPECT_EQ(form->date(), QDate(2025, 3, 8));
    EXPECT_EQ(form->time(), QTime(7, 12));
    EXPECT_TRUE(form->taxDeductible());
    EXPECT_EQ(form->deductibleAmount(), 9.5) << "the scanned tax until a text changes";
    // Changing one of the two texts ends the hold of the scanned tax. The share is computed again
    // as 59.5 × 20 / 120, rounded to 9.92.
    form->percentField()->setText("20");
    EXPECT_EQ(form->deductibleAmount(), includedTaxAmount(2, 59.5, 20));
    EXPECT_EQ(form->attachments().newPhotos.size(), 1);
    ASSERT_EQ(form->attachments().newFiles.size(), 1);
    EXPECT_EQ(form->attachments().newFiles[0].bytes, kPdf);

    ExpenseFormArgs orderArgs;
    InboundExpensePrefill order;
    order.orderId = "order-7";
    order.title = "INB-250301-001";
    order.vendor = "Silca";
    order.amount = 0;
    orderArgs.inbound = order;
    ExpenseFormState* empty = openForm(orderArgs);
    EXPECT_EQ(empty->category(), "expenses.cat_food") << "an order of 0 sets no category";
    EXPECT_EQ(empty->vendorField()->text(), "Silca");
    // The amount is typed by hand here, yet the saved row still has to name the order: the link
    // comes from the order itself and not from an amount it filled in.
    fillNew(empty, "INB-250301-001", "10");
    await(empty->save());
    EXPECT_EQ(cell("SELECT linked_inbound_order_id FROM expenses"), "order-7");
}

// The form pushed on the router with nothing of its own to open an order with opens the
// order's details page above itself.
TEST_F(ExpenseFormTest, TheLinkedOrderCardOpensTheOrderAboveTheForm) {
    withRouter();
    // A plain label stands for the order's page; only the route and its place in the stack matter
    // here.
    router->addRoute(QStringLiteral("/inbound/:id"), [](const RouteMatch&) { return new QLabel("order page"); });
    ExpenseFormArgs args;
    InboundExpensePrefill order;
    order.orderId = "order-7";
    order.title = "INB-250301-001";
    order.amount = 12;
    args.inbound = order;
    // The push ends only when its page is popped, so it is tracked instead of awaited; awaiting it
    // here would block the test. The args are captured by reference and must outlive the building
    // of the page.
    auto opened = test::track(router->pushRoute(appPageRoute([&](AppRouter& r) -> QWidget* {
        ExpenseFormDeps deps;
        deps.repo = expenses();
        deps.now = [this] { return today; };
        deps.tour.isTourActive = [](const QString&) { return false; };
        return new AddExpenseScreen(args, deps, &r);
    })));
    settle();
    auto* screen = qobject_cast<AddExpenseScreen*>(router->currentPage());
    ASSERT_TRUE(screen);
    ASSERT_TRUE(waitUntil([&] { return screen->form()->linkedOrderCard() && !screen->form()->busy(); }));
    settle();
    ASSERT_TRUE(screen->form()->linkedOrderCard()->isVisible());
    test::mouseClick(screen->form()->linkedOrderCard());
    settle();
    EXPECT_EQ(router->locations().last(), "/inbound/order-7");
    // Start page, form and order make three. The unfinished push below confirms that the form was
    // covered and not replaced.
    EXPECT_EQ(router->depth(), 3) << "above the form, which stays";
    EXPECT_FALSE(opened->done);
}

TEST_F(ExpenseFormTest, TheAddTourRunsOnceOverANewFormAndItsEndClosesTheForm) {
    QList<QList<TourStep>> runs;
    std::function<void()> closeForm;
    // Hides the fixture's list of the same name: this one collects the tours the form asked about,
    // not the payment questions.
    QStringList asked;
    const auto make = [&](std::optional<QString> id) {
        ExpenseFormDeps deps;
        deps.repo = expenses();
        deps.close = [this] { ++closed; };
        deps.tour.isTourActive = [&](const QString& tour) {
            asked << tour;
            return true;
        };
        // Keeps the steps and the end callback instead of showing the tour. The test can then
        // inspect the steps while the form is laid out for them and end the tour when it chooses.
        deps.tour.runTour = [&](QWidget*, QList<TourStep> steps, std::function<void()> end) {
            runs << steps;
            closeForm = std::move(end);
        };
        auto* form = new ExpenseFormState(ExpenseFormArgs{id, {}, {}, {}, {}}, deps);
        window->layout()->addWidget(form);
        form->show();
        EXPECT_TRUE(waitUntil([&] { return form->titleField() && !form->busy(); }));
        settle();
        return form;
    };
    ExpenseFormState* form = make(std::nullopt);
    ASSERT_EQ(runs.size(), 1);
    QStringList keys;
    // A step needs a target that can be shown in the form and texts that exist in the
    // translations. The list of keys below also fixes the order in which the tour visits them.
    for (const TourStep& step : runs.first()) {
        keys << step.key;
        // The stock-purchase card shows for the tour though the category is not stock.
        EXPECT_TRUE(isTourStepShowable(form, step)) << step.key.toStdString();
        EXPECT_TRUE(Translations::instance().contains(step.titleKey)) << step.titleKey.toStdString();
        EXPECT_TRUE(Translations::instance().contains(step.bodyKey)) << step.bodyKey.toStdString();
    }
    EXPECT_EQ(keys, (QStringList{"_intro", "category", "title", "amount", "vendor", "date", "recurring",
                                 "taxDeductible", "excludeReports", "notes", "attachments", "save"}));
    EXPECT_FALSE(form->inventoryCard()->findChild<AppSwitch*>()->isOn()) << "shown, not switched on";
    EXPECT_FALSE(form->excludeFromReports());
    closeForm();
    EXPECT_EQ(closed, 1) << "the tour's end closes the form";

    const QString id = await(expenses().insertExpense(Json{{"title", "Fuel"}, {"amount", 10}}));
    // The edit runs with the same willing tour callbacks. The list of questions keeps its single
    // entry, so an edit does not even ask whether the tour is active.
    make(id);
    EXPECT_EQ(runs.size(), 1) << "an edit has no tour";
    EXPECT_EQ(asked, QStringList{"expenses_add"});
}

// An expense deleted elsewhere while its form is open is offered as a new one only while the
// watch last showed it standalone: one that has since become recurring, part of a series or
// linked to an order gets the notice and the form closes.
TEST_F(ExpenseFormTest, OnlyAnExpenseStillStandaloneWhenDeletedIsOfferedAsANewOne) {
    // Each statement takes the row's id as its one parameter and breaks one of the conditions for
    // standing alone, so every condition is shown to be enough by itself.
    const struct {
        const char* name;
        const char* changedElsewhere;  // after the form has loaded; null: nothing
        bool offered;
    } cases[] = {
        {"still standalone", nullptr, true},
        {"became recurring", "UPDATE expenses SET is_recurring = 1, recurring_frequency = 'monthly' WHERE id = ?",
         false},
        {"joined a series", "UPDATE expenses SET parent_recurring_id = 'series1' WHERE id = ?", false},
        {"linked to an order", "UPDATE expenses SET linked_inbound_order_id = 'order1' WHERE id = ?", false},
    };
    // The question sheet opens and closes on the test's clock.
    const std::function<void()> pause = [this] { settle(30); };
    state = ConnectivityState::offline;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The case's name serves as the row's id, which keeps the rows of earlier cases, already
        // marked as deleted, out of the way.
        const QString id = QString::fromLatin1(c.name);
        DeletedRecordGuard::resetInstance();
        exec("INSERT INTO expenses (id, user_id, title, amount, date, created_at, updated_at) VALUES (?, ?, 'Diesel', "
             "40, '2025-03-01T10:00:00.000Z', '2025-03-01T10:00:00.000Z', 's0')",
             {id, userId});
        withRouter();
        auto opened = test::track(router->pushRoute(appPageRoute([&](AppRouter& r) -> QWidget* {
            ExpenseFormDeps deps;
            deps.repo = expenses();
            deps.picker = &picker;
            deps.now = [this] { return today; };
            deps.tour.isTourActive = [](const QString&) { return false; };
            ExpenseFormArgs args;
            args.expenseId = id;
            return new AddExpenseScreen(args, deps, &r);
        })));
        settle();
        auto* screen = qobject_cast<AddExpenseScreen*>(router->currentPage());
        ASSERT_TRUE(screen);
        // A guarded pointer, because the form may close and be destroyed during the case. It turns
        // null then, and the check after the answer can tell that the form is still alive.
        QPointer<ExpenseFormState> form = screen->form();
        // The deletion must come only after the guard has seen the row; otherwise there would be
        // no earlier state to judge it by.
        ASSERT_TRUE(
            waitUntil([&] { return form->recordGuard() && form->recordGuard()->recordSeen() && !form->busy(); }));
        EXPECT_TRUE(form->recordGuard()->recordLoaded());
        // Unsaved input, different from the stored title. Finding it again later shows that the
        // form kept what was typed and did not load the old record anew.
        form->titleField()->setText(QStringLiteral("Diesel kept"));

        if (c.changedElsewhere) {
            exec(c.changedElsewhere, {id});
            // Waits until the watch has taken in the change. Deleting earlier could merge both
            // updates into one, and the guard would still hold the expense for standalone.
            ASSERT_TRUE(waitUntil([&] { return !form->recordGuard()->recordLoaded(); }));
        }
        // The deletion is a mark in the row and not its removal, the form in which a deletion from
        // elsewhere shows up in the local table.
        exec("UPDATE expenses SET deleted_at = '2026-02-01T00:00:00Z' WHERE id = ?", {id});
        if (c.offered) {
            ASSERT_TRUE(test::answerTopSheet(window.get(), QStringLiteral("sync.deleted_editing_recreate"), pause));
            ASSERT_TRUE(form);
            // The form has turned from an edit into a new expense in place, so a save from here
            // creates a row instead of updating the deleted one.
            EXPECT_FALSE(form->isEdit());
            EXPECT_EQ(form->titleField()->text(), "Diesel kept");
        } else {
            ASSERT_TRUE(waitUntil([&] { return !window->findChildren<OverlayNoticeCard*>().isEmpty(); }));
            EXPECT_EQ(topSheet(window.get()), nullptr) << "no question";
            // The form leaves after a delay that runs on the test's clock. The loop moves it on in
            // steps of 100 ms, for 4 seconds at most, and stops as soon as the push has ended.
            for (int i = 0; i < 40 && !opened->done; ++i) clock->advance(100);
            settle();
            EXPECT_TRUE(opened->done) << "the form left";
        }
        // Closes at most one sheet, since the loop variable is set to null after the first round.
        // Sheets and notices belong to the window, which all cases share, so they would otherwise
        // be found by the next case.
        for (BottomSheet* sheet = topSheet(window.get()); sheet; sheet = nullptr) sheet->closeWithoutValue();
        for (OverlayNoticeCard* card : window->findChildren<OverlayNoticeCard*>()) delete card;
        pause();
        // The router goes with its pages before the next case builds a new one. Deletions still
        // pending are then flushed, so no form of this case reacts to the next case's row.
        router.reset();
        stack = nullptr;
        test::AnimClock::flushDeletes();
        settle();
    }
}

}  // namespace
}  // namespace qw
