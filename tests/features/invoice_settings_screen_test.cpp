// The document settings screen offscreen over the real tables and the in-process stand-in: the
// load into every tab, the save's refusals in their order with the tab each switches to, the
// next-number suggestions that never overwrite a typed number, the hex dialog, the units, the
// anchors and the tour; and the form's rules on their own (previews, colours, logo storage).
#include "core/languages.h"
#include "core/translations.h"
#include "features/documents/document_inputs.h"
#include "features/invoices/invoice_logo.h"
#include "features/invoices/settings/document_settings_form.h"
#include "features/invoices/settings/invoice_settings_screen.h"
#include "invoice_repo_fixture.h"
#include "support/wait_until.h"
#include "sync/file_upload_service.h"
#include "ui/app_button.h"
#include "ui/app_switch.h"
#include "ui/date_choices.h"
#include "ui/display/app_text.h"
#include "ui/form_text_field.h"
#include "ui/motion.h"
#include "ui/notice_banner.h"
#include "ui/overlay_host.h"
#include "ui/pdf_preview_screen.h"
#include "ui/toast.h"
#include "ui/toast_card.h"
#include "ui/ui_test_support.h"
#include "ui/zoomable_viewer.h"

#include <QBuffer>
#include <QCoroSignal>
#include <QFile>
#include <QGraphicsDropShadowEffect>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryFile>
#include <QTest>
#include <QVBoxLayout>

namespace qw {
namespace {

using namespace docsettings;
using synctest::await;

// The scrolling page of a tab as the screen holds it.
QScrollArea* tabPage(const QWidget* screen, int tab) {
    // The lookup goes by object name, the tab index being part of it, so tab 3 is found as
    // invoiceSettingsPage3. A page that does not exist gives null, which is why the tests assert
    // the pointer before they touch a scroll bar.
    return screen->findChild<QScrollArea*>(QStringLiteral("invoiceSettingsPage%1").arg(tab));
}

// The number a series' preview card shows.
QString previewShown(const QWidget* screen, const QString& kind) {
    // The search takes two steps because the number label has the same object name whichever
    // series it belongs to; only the card around it carries the kind. A missing card or label
    // gives an empty string, so the comparison in a test fails instead of crashing.
    const QWidget* card = screen->findChild<QWidget*>(QStringLiteral("preview:") + kind);
    const AppText* number = card ? card->findChild<AppText*>(QStringLiteral("previewNumber")) : nullptr;
    return number ? number->text() : QString();
}

// ---- the form's rules ----

TEST(DocumentSettingsForm, FieldChecksRefuseWhatTheSeriesCannotNumber) {
    struct Case {
        const char* prefix;
        const char* next;
        const char* padding;
        std::optional<QString> refusal;
    };
    const QString chars = QStringLiteral("invoices.prefix_invalid_chars");
    const QString next = QStringLiteral("invoices.next_number_invalid");
    const QString pad = QStringLiteral("invoices.padding_invalid");
    // Each row breaks at most one field, so the refusal names the check at fault. The rows sit on
    // the limits: a padding of 10 passes while 0 and 11 are refused, the lowest next number
    // accepted is 1, and an empty prefix is allowed.
    const Case cases[] = {
        {"INV-", "1", "4", std::nullopt}, {"", "58", "10", std::nullopt}, {"INV/", "1", "4", chars},
        {"A%", "1", "4", chars},          {"<b>", "1", "4", chars},       {"A\"", "1", "4", chars},
        {"A\\", "1", "4", chars},         {"A&", "1", "4", chars},        {"INV-", "0", "4", next},
        {"INV-", "-5", "4", next},        {"INV-", "abc", "4", next},     {"INV-", "", "4", next},
        {"INV-", "1", "0", pad},          {"INV-", "1", "11", pad},       {"INV-", "1", "", pad},
    };
    for (const Case& c : cases) {
        // The three checks run as a chain in which the first refusal is kept and the later ones
        // are skipped. A row expecting nullopt therefore proves that its prefix, number and
        // padding all passed.
        std::optional<QString> r = validatePrefixField(QString::fromUtf8(c.prefix));
        if (!r) r = validateNextNumberField(QString::fromUtf8(c.next));
        if (!r) r = validatePaddingField(QString::fromUtf8(c.padding));
        EXPECT_EQ(r, c.refusal) << c.prefix << " " << c.next << " " << c.padding;
    }
}

TEST(DocumentSettingsForm, SeriesPreviewsFollowTheTypedValues) {
    // The form keeps typed fields as raw text and chosen options as Json, so a row can set either
    // kind. Whatever a row leaves out keeps the value the default settings gave the form.
    struct Case {
        std::vector<std::pair<const char*, const char*>> texts;
        Json values;
        const char* kind;
        QDate today;
        const char* preview;
    };
    // The date is fixed so that the dated formats have a known result: yearly puts 2026 into the
    // number, monthly puts 202603.
    const QDate march(2026, 3, 9);
    // Text that cannot be read falls back instead of failing: next number "x7" previews as 1, and
    // padding "wide" becomes 4 digits, which turns 58 into 0058. Cash receipts take their width
    // from the receipt padding, so 6 gives POS-000001. An empty invoice prefix stays empty,
    // whereas a cash prefix of spaces falls back to POS-.
    const Case cases[] = {
        {{}, Json::object(), "invoice", march, "INV-0001"},
        {{}, Json::object(), "credit_note", march, "CN-0001"},
        {{}, Json::object(), "receipt", march, "RCP-0001"},
        {{}, Json::object(), "receipt_cash", march, "POS-0001"},
        {{}, Json{{"invoice_number_format", "yearly"}}, "invoice", march, "INV-2026-0001"},
        {{}, Json{{"invoice_number_format", "monthly"}}, "invoice", march, "INV-202603-0001"},
        {{{"invoice_prefix", ""}}, Json::object(), "invoice", march, "0001"},
        {{{"next_invoice_number", "x7"}}, Json::object(), "invoice", march, "INV-0001"},
        {{{"invoice_number_padding", "wide"}, {"next_invoice_number", "58"}},
         Json::object(),
         "invoice",
         march,
         "INV-0058"},
        {{{"receipt_number_padding", "6"}}, Json::object(), "receipt_cash", march, "POS-000001"},
        {{{"cash_receipt_prefix", "   "}}, Json::object(), "receipt_cash", march, "POS-0001"},
        {{{"credit_note_suffix", "/B"}, {"next_credit_note_number", "12"}},
         Json::object(),
         "credit_note",
         march,
         "CN-0012/B"},
    };
    const InvoiceSettings base;
    for (const Case& c : cases) {
        // A new form is built for every row, so an override from one row cannot leak into the
        // next.
        DocumentSettingsForm form = formFromSettings(base);
        for (const auto& [k, v] : c.texts) form.texts[QString::fromLatin1(k)] = QString::fromUtf8(v);
        for (auto it = c.values.begin(); it != c.values.end(); ++it) form.values[it.key()] = it.value();
        EXPECT_EQ(seriesPreview(base, form, QString::fromLatin1(c.kind), c.today), QString::fromUtf8(c.preview))
            << c.preview;
    }
}

TEST(DocumentSettingsForm, MoneyPreviewWritesAmountsByTheChosenFormat) {
    struct Case {
        Json values;
        std::vector<std::pair<const char*, const char*>> texts;
        MoneyPreview expected;
    };
    const QString nbsp(QChar(0x00A0));
    // The sample is 1234.56 taxed at 20%, giving a tax of 246.912 and a total of 1481.472. Each
    // amount is rounded on its own from the exact figure: without decimals the row shows 1.235,
    // 247 and 1.481, although the first two would add up to 1.482. An empty thousands separator
    // still groups with a dot.
    const Case cases[] = {
        {Json::object(), {}, {"$1.234,56", "VAT (20%)", "$246,91", "$1.481,47"}},
        {Json{{"decimal_places", 0}}, {}, {"$1.235", "VAT (20%)", "$247", "$1.481"}},
        {Json{{"decimal_places", 3}}, {}, {"$1.234,560", "VAT (20%)", "$246,912", "$1.481,472"}},
        {Json{{"currency_position", "after"}}, {}, {"1.234,56 $", "VAT (20%)", "246,91 $", "1.481,47 $"}},
        {Json::object(),
         {{"decimal_separator", "."}, {"thousands_separator", ","}},
         {"$1,234.56", "VAT (20%)", "$246.91", "$1,481.47"}},
        {Json::object(), {{"thousands_separator", ""}}, {"$1.234,56", "VAT (20%)", "$246,91", "$1.481,47"}},
        {Json{{"percent_position", "before"}}, {}, {"$1.234,56", "VAT (%20)", "$246,91", "$1.481,47"}},
    };
    const InvoiceSettings base;
    for (const Case& c : cases) {
        DocumentSettingsForm form = formFromSettings(base);
        for (auto it = c.values.begin(); it != c.values.end(); ++it) form.values[it.key()] = it.value();
        for (const auto& [k, v] : c.texts) form.texts[QString::fromLatin1(k)] = QString::fromUtf8(v);
        EXPECT_EQ(moneyPreview(base, form, "USD", "$", "VAT"), c.expected) << c.expected.service.toStdString();
    }
    DocumentSettingsForm spaced = formFromSettings(base);
    spaced.values["percent_position"] = "after_space";
    const QString caption = moneyPreview(base, spaced, "USD", "$", "VAT").taxCaption;
    // Both a no-break space and a plain one are accepted between the number and the percent sign,
    // so the test pins the gap but not the character used for it.
    EXPECT_TRUE(caption == QStringLiteral("VAT (20") + nbsp + QStringLiteral("%)") ||
                caption == QStringLiteral("VAT (20 %)"))
        << caption.toStdString();
}

TEST(DocumentSettingsForm, ColourTextsAndTheHexDialog) {
    // Hash signs are dropped wherever they stand and outer spaces are ignored. Eight digits are
    // read with the alpha first, so 80 followed by 2563EB is that blue at alpha 0x80. Text that is
    // no hex colour, including the colour name "blue" and the empty string, gives one fixed
    // fallback colour.
    const std::pair<const char*, QColor> colours[] = {
        {"#2563EB", QColor(0x25, 0x63, 0xEB)},
        {" 2563eb ", QColor(0x25, 0x63, 0xEB)},
        {"##2563EB", QColor(0x25, 0x63, 0xEB)},  // as the hex dialog stores it
        {"#25#63EB", QColor(0x25, 0x63, 0xEB)},
        {"#FF2563EB", QColor(0x25, 0x63, 0xEB)},
        {"#802563EB", QColor(0x25, 0x63, 0xEB, 0x80)},
        {"blue", QColor(0x21, 0x96, 0xF3)},
        {"zz", QColor(0x21, 0x96, 0xF3)},
        {"", QColor(0x21, 0x96, 0xF3)},
        {"##", QColor(0x21, 0x96, 0xF3)},
    };
    for (const auto& [text, colour] : colours) EXPECT_EQ(documentColor(text), colour) << text;
    // Whatever the dialog accepts is drawn as the colour typed.
    for (const char* typed : {"##2563EB", "#2563EB#", "2563EB"})
        EXPECT_EQ(documentColor(acceptHexColor(typed).value_or(QString())), QColor(0x25, 0x63, 0xEB)) << typed;
    struct Case {
        const char* typed;
        std::optional<QString> stored;
    };
    // What counts is six hex digits once the hash and the outer spaces are gone. The stored text
    // gets a leading hash and keeps the letter case as typed. Five digits, seven digits or a
    // letter such as G give nullopt, which is the refusal the screen turns into a toast.
    const Case cases[] = {{"2563eb", "#2563eb"},    {" #ABCDEF ", "#ABCDEF"}, {"12345", std::nullopt},
                          {"12345G", std::nullopt}, {"", std::nullopt},       {"#1234567", std::nullopt}};
    for (const Case& c : cases) EXPECT_EQ(acceptHexColor(QString::fromLatin1(c.typed)), c.stored) << c.typed;
}

TEST(DocumentSettingsForm, SuggestedNumbersAreNotStoredTypedOnesAre) {
    // The three loaded numbers differ from one another and from the suggestions below, so the
    // result shows whether a number was kept, replaced or reset.
    InvoiceSettings loaded;
    loaded.nextInvoiceNumber = 1;
    loaded.nextReceiptNumber = 3;
    loaded.nextCashReceiptNumber = 9;
    DocumentSettingsForm form = formFromSettings(loaded);
    // The suggestions the screen filled in, untouched.
    form.texts["next_invoice_number"] = form.loadedNextNumberText["next_invoice_number"] = "58";
    // Writing the same text into both maps is what marks a number as suggested: the form remembers
    // what was filled in and compares it with the field when the settings are built.
    form.texts["next_receipt_number"] = form.loadedNextNumberText["next_receipt_number"] = "12";
    form.texts["next_cash_receipt_number"] = "letters";
    form.texts["receipt_number_padding"] = "25";
    form.texts["credit_note_number_padding"] = "wide";
    form.texts["receipt_invoice_threshold"] = "abc";
    form.texts["company_name"] = "  Spaced Co ";
    form.texts["next_credit_note_number"] = "40";
    // Unchanged suggestions keep the loaded numbers, so 58 and 12 on the form still store 1 and 3.
    // Unreadable text does not: "letters" stores 1, not the loaded 9. Building the settings checks
    // no limits, so padding 25 goes through although the field check stops at 10; "wide" becomes
    // 4, "abc" becomes a threshold of 0, and the company name keeps its spaces.
    const InvoiceSettings s = settingsFromForm(loaded, form, 40, 58, "EUR", "€");
    EXPECT_EQ(s.nextInvoiceNumber, 1);
    EXPECT_EQ(s.nextReceiptNumber, 3);
    EXPECT_EQ(s.nextCashReceiptNumber, 1);
    EXPECT_EQ(s.nextCreditNoteNumber, 40);
    EXPECT_EQ(s.receiptNumberPadding, 25);
    EXPECT_EQ(s.creditNoteNumberPadding, 4);
    EXPECT_EQ(s.receiptInvoiceThreshold, 0.0);
    EXPECT_EQ(s.companyName, "  Spaced Co ");
    EXPECT_EQ(s.currencyCode, "EUR");
    EXPECT_EQ(s.currencySymbol, "€");
    // The remembered suggestion is still 58, so 70 now counts as typed and is stored.
    form.texts["next_invoice_number"] = "70";
    EXPECT_EQ(settingsFromForm(loaded, form, 1, 70, "EUR", "€").nextInvoiceNumber, 70);
}

TEST(DocumentSettingsForm, UnitsAreRenamedAndDeletedByTheirRules) {
    // The list holds "kg" twice on purpose: renaming and removing treat duplicates differently,
    // and the two kg entries have different labels to tell them apart.
    const std::vector<UnitConfig> twoKg{{"kg", "", ""}, {"box", "Box", ""}, {"kg", "old", "old"}};
    // A rename trims the label, writes it into both label fields and touches the first matching
    // entry only, so the second kg stays "old". A unit that is not in the list is appended, and a
    // label of nothing but spaces clears both fields. Removal, in contrast, drops both kg entries.
    std::vector<UnitConfig> renamed = renameUnit(twoKg, "kg", "  Kilo ");
    EXPECT_EQ(renamed[0], (UnitConfig{"kg", "Kilo", "Kilo"}));
    EXPECT_EQ(renamed[2], (UnitConfig{"kg", "old", "old"}));
    EXPECT_EQ(renameUnit(twoKg, "box", "Karton")[1], (UnitConfig{"box", "Karton", "Karton"}));
    EXPECT_EQ(renameUnit(twoKg, "l", "Litre").back(), (UnitConfig{"l", "Litre", "Litre"}));
    EXPECT_EQ(renameUnit(twoKg, "kg", "   ")[0], (UnitConfig{"kg", "", ""}));
    EXPECT_EQ(removeUnit(twoKg, "kg"), (std::vector<UnitConfig>{{"box", "Box", ""}}));
    struct Case {
        std::vector<UnitConfig> list;
        const char* unit;
        UnitDeletion outcome;
    };
    // Pieces and hours are refused even though another unit would remain. A different unit is
    // refused when it is the last one left. Otherwise the outcome is to ask, so the list itself is
    // not changed by this check.
    const Case cases[] = {{{{"pcs", "", ""}, {"kg", "", ""}}, "pcs", UnitDeletion::refusedFixed},
                          {{{"hrs", "", ""}, {"kg", "", ""}}, "hrs", UnitDeletion::refusedFixed},
                          {{{"kg", "", ""}}, "kg", UnitDeletion::refusedLast},
                          {{{"pcs", "", ""}, {"kg", "", ""}}, "kg", UnitDeletion::ask}};
    for (const Case& c : cases) EXPECT_EQ(unitDeletion(c.list, UnitConfig{c.unit, "", ""}), c.outcome) << c.unit;
}

TEST(DocumentSettingsForm, LogoStoragePathsTypesAndAddresses) {
    struct Case {
        const char* file;
        const char* type;
        const char* pathEnd;
    };
    // The extension is what follows the last dot, so "a.b.svg" gives svg. A name without a dot is
    // taken whole ("logo" ends in .logo), and a trailing dot falls back to jpg. The path keeps the
    // letter case while the type ignores it: LOGO.PNG is stored as .PNG but typed image/png. An
    // extension that is not recognised, such as bmp, is typed image/jpeg.
    const Case cases[] = {{"logo.png", "image/png", "/logo_1700.png"}, {"LOGO.PNG", "image/png", "/logo_1700.PNG"},
                          {"logo", "image/jpeg", "/logo_1700.logo"},   {"a.b.svg", "image/svg+xml", "/logo_1700.svg"},
                          {"x.webp", "image/webp", "/logo_1700.webp"}, {"x.gif", "image/gif", "/logo_1700.gif"},
                          {"x.jpeg", "image/jpeg", "/logo_1700.jpeg"}, {"x.bmp", "image/jpeg", "/logo_1700.bmp"},
                          {"x.", "image/jpeg", "/logo_1700.jpg"}};
    for (const Case& c : cases) {
        const QString ext = logoExtension(QString::fromLatin1(c.file));
        EXPECT_EQ(logoContentType(ext), QString::fromLatin1(c.type)) << c.file;
        EXPECT_EQ(logoStoragePath("u1", ext, 1700), QStringLiteral("u1") + QString::fromLatin1(c.pathEnd)) << c.file;
    }
    // Two things must hold: the text is a web address, with outer spaces ignored, and it points
    // into the company-logos bucket. A local path with a folder of that name fails the first
    // condition, and an outside host fails the second.
    EXPECT_TRUE(isStorageLogoUrl(" https://x.test/storage/v1/object/public/company-logos/u/logo.png "));
    EXPECT_TRUE(isStorageLogoUrl("http://127.0.0.1:54321/company-logos/u/logo.png"));
    EXPECT_FALSE(isStorageLogoUrl("https://cdn.example.com/logo.png"));
    EXPECT_FALSE(isStorageLogoUrl("/home/me/.local/share/company-logos/u/logo.png"));
    EXPECT_FALSE(isStorageLogoUrl(""));
    // Only web addresses may become the logo: the documents would load any other text as a file.
    struct Address {
        const char* typed;
        std::optional<QString> stored;
    };
    const Address addresses[] = {{"  https://cdn.example.com/logo.png ", "https://cdn.example.com/logo.png"},
                                 {"http://shop.test/l.jpg", "http://shop.test/l.jpg"},
                                 {"   ", ""},
                                 {"file:///etc/passwd", std::nullopt},
                                 {"/home/me/logo.png", std::nullopt},
                                 {"ftp://files.test/logo.png", std::nullopt},
                                 {"javascript:alert(1)", std::nullopt},
                                 {"https://", std::nullopt}};
    for (const Address& a : addresses)
        EXPECT_EQ(acceptedLogoAddress(QString::fromLatin1(a.typed)), a.stored) << a.typed;
}

TEST(DocumentSettingsForm, SamplesCarryTheFormsNumbersAndSignedFigures) {
    InvoiceSettings s;
    s.invoicePrefix = "DRAFT-";
    s.nextInvoiceNumber = 7;
    s.nextReceiptNumber = 31;
    s.currencyCode = "EUR";
    // The number comes from the passed settings: prefix DRAFT- and next number 7 at the default
    // width of four give DRAFT-0007. The total of 242 is 200 plus 42 tax, and the due date lies 14
    // days after the invoice date, which crosses from August into September.
    const Json invoice = buildSampleDocument("invoice", s, "en");
    EXPECT_EQ(invoice["invoice_no"], "DRAFT-0007");
    EXPECT_EQ(invoice["total"].get<double>(), 242.0);
    EXPECT_EQ(invoice["invoice_date"], "2026-08-20T14:05:00");
    EXPECT_EQ(invoice["due_date"], "2026-09-03T14:05:00");
    EXPECT_EQ(invoice["currency_code"], "EUR");
    const Json credit = buildSampleDocument("credit_note", s, "en");
    EXPECT_EQ(credit["document_type"], "credit_note");
    EXPECT_EQ(credit["invoice_no"], "CN-0001");
    EXPECT_EQ(credit["subtotal"].get<double>(), -200.0);
    EXPECT_EQ(credit["tax_amount"].get<double>(), -42.0);
    EXPECT_EQ(credit["total"].get<double>(), -242.0);
    // A credit note carries its minus in the line totals and sums, not in the unit price. Turning
    // the unit price negative as well would fail here even if the totals still came out right.
    for (const Json& line : credit["line_items"]) {
        EXPECT_GT(line["unit_price"].get<double>(), 0);
        EXPECT_LT(line["line_total"].get<double>(), 0);
    }
    // A refund is a receipt in type and numbering, so it takes RCP- and the receipt counter 31;
    // what sets it apart is the negative total.
    const Json refund = buildSampleDocument("receipt_refund", s, "en");
    EXPECT_EQ(refund["document_type"], "receipt");
    EXPECT_EQ(refund["invoice_no"], "RCP-0031");
    EXPECT_EQ(refund["total"].get<double>(), -242.0);
}

// ---- the screen ----

class InvoiceSettingsScreenTest : public InvoiceRepoFixture {
protected:
    // The base fixture comes first because the settings service and the repository used below
    // belong to its world. Motion is reduced by default so that tests need not wait for
    // animations; a test about fades switches it back on itself. The overlay root is installed
    // before a screen exists, as toasts need a host.
    void SetUp() override {
        InvoiceRepoFixture::SetUp();
        Motion::setReducedSource([] { return true; });
        clock = std::make_unique<test::AnimClock>();
        window = std::make_unique<QWidget>();
        window->resize(1100, 900);
        // The layout is constructed with the window as parent, so the window owns it, and open()
        // later fetches it through layout().
        new QVBoxLayout(window.get());
        OverlayHost::setRoot(OverlayHost::install(window.get()));
        window->show();
        // The fiscal notice counts as acknowledged from the start. Otherwise the tab bar would be
        // disabled in each test; the tests about the notice set the flag back to false before they
        // open the screen.
        SettingsService::instance().setNoticeFlag("fiscal_notice_acked", true);
    }
    // The window goes first because it owns the screens, whose dependencies point back into this
    // fixture. Deferred deletions are flushed while the animation clock still exists, and the
    // repository fixture is torn down last because the screens hold a plain pointer to the
    // repository.
    void TearDown() override {
        window.reset();
        test::AnimClock::flushDeletes();
        clock.reset();
        Motion::setReducedSource({});
        InvoiceRepoFixture::TearDown();
    }

    // Most of these callbacks capture the fixture and read its fields when called, so a test can
    // change receipts, answer or confirmAnswer after the screen is open. The exception is
    // nextNumber, which is copied here and so has to be set before open().
    InvoiceSettingsDeps makeDeps() {
        InvoiceSettingsDeps deps;
        deps.invoices = repo.get();
        deps.receiptsEnabled = [this] { return receipts; };
        deps.today = [] { return QDate(2026, 3, 9); };
        deps.askText = [this](QWidget*, QString title, QString message, QString, QString, QString text,
                              QString note) -> QCoro::Task<std::optional<QString>> {
            // A prompt is recorded as "title / message | text / note", where an empty title or
            // note drops its slash. Tests read the part after the bar to see what the field was
            // prefilled with: a colour prompt ends in "| #0d9488".
            asked << (title.isEmpty() ? QString() : title + QStringLiteral(" / ")) + message + QStringLiteral(" | ") +
                         text + (note.isEmpty() ? QString() : QStringLiteral(" / ") + note);
            // A copy is returned so that the member keeps its value; the same answer is given
            // again until a test replaces it.
            std::optional<QString> copy = answer;
            co_return copy;
        };
        deps.confirm = [this](QWidget*, QString, QString message) -> QCoro::Task<bool> {
            asked << message;
            const bool copy = confirmAnswer;
            co_return copy;
        };
        deps.nextNumber = nextNumber;
        deps.tourActive = [this] { return tourActive; };
        // No tour is drawn. The steps and both callbacks are recorded, and the test plays the
        // tour's part by calling tourShowTab and tourEnded itself.
        deps.runTour = [this](QWidget*, QList<TourStep> steps, std::function<void(int)> showTab,
                              std::function<void()> ended) {
            tourSteps = steps;
            tourShowTab = showTab;
            tourEnded = ended;
        };
        deps.close = [this] { ++closes; };
        deps.userId = [this] { return std::optional<QString>(userId); };
        deps.pickImage = [this]() -> QCoro::Task<std::optional<std::pair<QString, QByteArray>>> {
            auto copy = picked;  // the promise moves what it is given
            co_return copy;
        };
        // The two lists grow together, so shownReceipts[i] tells whether shownPdfs[i] was opened
        // as a receipt.
        deps.showSample = [this](QWidget*, QByteArray pdf, bool receipt) -> QCoro::Task<void> {
            shownPdfs << pdf;
            shownReceipts << receipt;
            co_return;
        };
        return deps;
    }
    // The window owns the screen through its layout, so a test that opens several has to delete
    // each one before the next. Loading runs through coroutines, so the wait pumps events and the
    // clock on each poll, and a last settle lets work that follows the load take effect. EXPECT is
    // used because ASSERT cannot leave a function that returns a value.
    InvoiceSettingsScreenState* open(int tab = 0, std::optional<QString> anchor = std::nullopt) {
        auto* screen = new InvoiceSettingsScreenState(tab, std::move(anchor), makeDeps());
        window->layout()->addWidget(screen);
        screen->show();
        EXPECT_TRUE(test::waitUntil([&] {
            settle();
            return !screen->loading();
        }));
        settle();
        return screen;
    }
    // Each round handles events first and then moves the animation clock by 16 ms, so work queued
    // by one round is picked up by the next. A call therefore costs 48 ms of animation time, which
    // is why the fade test advances the clock directly while it measures.
    void settle() {
        for (int i = 0; i < 3; ++i) {
            synctest::pumpEvents(2);
            clock->advance(16);
        }
    }
    // The task is awaited to its end and the interface then settles, so the next line of a test
    // sees the finished result. The void case needs its own branch because a void result cannot be
    // held in a variable across settle().
    template <class T> T run(QCoro::Task<T> task) {
        if constexpr (std::is_void_v<T>) {
            await(std::move(task));
            settle();
        } else {
            T out = await(std::move(task));
            settle();
            return out;
        }
    }
    // An empty string means that no toast is showing. A toast from an earlier step stays readable
    // here, so a test that saves repeatedly dismisses it first.
    QString toast() const {
        if (ToastCard* t = currentToastEntry()) return t->message();
        return {};
    }
    // This puts a sent document with the given number into the database, which makes that number
    // taken. The kind has to match the series the prefix belongs to, since suggestions are worked
    // out per kind.
    void invoiceNumbered(const QString& number, const QString& kind = QStringLiteral("invoice")) {
        create(values(number, QStringLiteral("sent"), kind));
    }

    std::unique_ptr<test::AnimClock> clock;
    std::unique_ptr<QWidget> window;
    bool receipts = true;
    bool tourActive = false;
    // The next free number of a series; the repository's when unset.
    std::function<QCoro::Task<qint64>(QString, std::optional<QString>)> nextNumber;
    std::optional<QString> answer;
    bool confirmAnswer = true;
    QStringList asked;
    QList<TourStep> tourSteps;
    std::function<void(int)> tourShowTab;
    std::function<void()> tourEnded;
    int closes = 0;
    std::optional<std::pair<QString, QByteArray>> picked;
    QList<QByteArray> shownPdfs;
    QList<bool> shownReceipts;
};

// The text is read back by the external pdftotext tool, which has to be installed. It opens the
// file by name, so the bytes must be flushed before it starts, and "-" sends the text to standard
// output. If the tool does not run, the result is empty and the checks for a contained text fail.
QString pdfText(const QByteArray& pdf) {
    QTemporaryFile file;
    if (!file.open()) return {};
    file.write(pdf);
    file.flush();
    QProcess p;
    p.start("pdftotext", {"-layout", file.fileName(), "-"});
    p.waitForFinished(20000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The image is encoded in memory through a buffer, which gives the upload tests real PNG bytes
// without a file in the source tree.
QByteArray logoPng() {
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(Qt::darkBlue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

TEST_F(InvoiceSettingsScreenTest, LoadFillsEveryTab) {
    // The test starts from the stored record rather than an empty one, so values the fixture put
    // there survive; the company name expected below is one of them.
    InvoiceSettings s = SettingsService::instance().invoiceSettings();
    s.taxIdNumber = "GB999";
    s.bankName = "North Bank";
    s.invoicePrefix = "HL-";
    s.labelTotal = "Sum";
    s.serviceLabel = "Labour";
    s.footerNote = "See you";
    s.showVehicle = false;
    // A threshold of 0 stands for none, and the field shows it as empty text instead of "0".
    s.receiptInvoiceThreshold = 0;
    useSettings(s);
    InvoiceSettingsScreenState* screen = open();
    const std::pair<const char*, const char*> shown[] = {
        {"company_name", "Hartley Locks"}, {"tax_id_number", "GB999"},       {"bank_name", "North Bank"},
        {"invoice_prefix", "HL-"},         {"label_total", "Sum"},           {"service_label", "Labour"},
        {"footer_note", "See you"},        {"receipt_invoice_threshold", ""}};
    for (const auto& [key, text] : shown) {
        FormTextField* f = screen->field(QString::fromLatin1(key));
        ASSERT_NE(f, nullptr) << key;
        EXPECT_EQ(f->text(), QString::fromUtf8(text)) << key;
    }
    auto* vehicle = screen->findChild<QWidget*>("switch:show_vehicle");
    ASSERT_NE(vehicle, nullptr);
    EXPECT_FALSE(vehicle->findChild<AppSwitch*>()->isOn());
    EXPECT_EQ(previewShown(screen, "invoice"), "HL-0001");
    // The save button of the last tab has an object name of its own because the last step of the
    // tour points at it by that name.
    for (int tab = 0; tab < InvoiceSettingsScreenState::kTabCount; ++tab) {
        QScrollArea* page = tabPage(screen, tab);
        ASSERT_NE(page, nullptr) << tab;
        EXPECT_NE(page->findChild<AppButton*>(tab == 6 ? "invoiceSettingsSave" : "saveButton"), nullptr) << tab;
    }
}

// In the full screen the tab strip is the fixed bar under the header: a scrolled tab leaves it
// in place, and the loaded tabs take the body once the spinner has gone.
TEST_F(InvoiceSettingsScreenTest, TheScreenKeepsTheTabStripFixedUnderItsHeader) {
    // This test builds the whole screen with its header, not just the state widget that open()
    // creates, because the place of the strip relative to header and body is what it checks.
    auto* screen = new InvoiceSettingsScreen(0, std::nullopt, makeDeps());
    window->layout()->addWidget(screen);
    screen->show();
    InvoiceSettingsScreenState* state = screen->state();
    ASSERT_TRUE(test::waitUntil([&] {
        settle();
        return !state->loading();
    }));
    settle();
    QWidget* strip = state->tabBar();
    EXPECT_FALSE(screen->body()->isAncestorOf(strip));
    EXPECT_TRUE(strip->isVisibleTo(screen));
    EXPECT_EQ(strip->mapTo(screen, QPoint()).y(), screen->header()->height());
    EXPECT_EQ(strip->height(), strip->findChild<QWidget*>("invoiceSettingsTabBar")->sizeHint().height());
    // The spinner is removed by a deferred deletion, so without the flush findChild could still
    // return it.
    test::AnimClock::flushDeletes();
    EXPECT_EQ(state->findChild<QWidget*>("invoiceSettingsLoading"), nullptr);
    ASSERT_NE(state->findChild<QWidget*>("invoiceSettingsNotice"), nullptr);
    EXPECT_EQ(state->mapTo(screen->body(), QPoint()).y(), 0) << "the tabs start right under the strip";

    QScrollArea* page = tabPage(state, 0);
    // The page has to be taller than its viewport. If it fitted, the scroll below would move
    // nothing and the comparison of positions would prove nothing.
    ASSERT_GT(page->verticalScrollBar()->maximum(), 0);
    const QPoint before = strip->mapTo(screen, QPoint());
    page->verticalScrollBar()->setValue(page->verticalScrollBar()->maximum());
    settle();
    EXPECT_EQ(strip->mapTo(screen, QPoint()), before);
}

// An empty caption shows the word the document prints in its place.
TEST_F(InvoiceSettingsScreenTest, EmptyCaptionsShowTheDocumentsOwnWord) {
    InvoiceSettingsScreenState* screen = open();
    const std::pair<const char*, const char*> shown[] = {
        {"label_description", "Description"}, {"label_quantity", "Qty"}, {"label_due_date", "Due date"}};
    for (const auto& [key, word] : shown) {
        FormTextField* f = screen->field(QString::fromLatin1(key));
        ASSERT_NE(f, nullptr) << key;
        ASSERT_NE(f->input(), nullptr) << key;
        EXPECT_EQ(f->input()->placeholderText(), QString::fromLatin1(word)) << key;
    }
    // The tax caption explains where it prints, between its field and the next one.
    const QString help = translate("invoices.lbl_tax_percent_help");
    // A translation that is missing comes back as its own key, so this makes sure that a real text
    // is searched for below.
    ASSERT_NE(help, "invoices.lbl_tax_percent_help");
    AppText* helpText = nullptr;
    for (AppText* t : screen->findChildren<AppText*>())
        if (t->text() == help) helpText = t;
    ASSERT_NE(helpText, nullptr);
    // Positions are mapped to the screen because the help text and the fields may have different
    // parents, whose own coordinates could not be compared.
    const auto top = [screen](QWidget* w) { return w->mapTo(screen, QPoint()).y(); };
    EXPECT_GT(top(helpText), top(screen->field("label_tax_percent")));
    EXPECT_LT(top(helpText), top(screen->field("label_discount")));
}

// Without a document language of its own the tab names and shows the language documents print
// in: the app's, English when none is set, whatever the system speaks.
TEST_F(InvoiceSettingsScreenTest, FollowingTheAppMeansTheLanguageDocumentsPrintIn) {
    // The system is set to German while the first case leaves the app language empty. English must
    // still come out, which shows that the system language is not consulted.
    setPlatformLocaleOverride(Locale("de", QString("DE")));
    struct Case {
        const char* appLanguage;
        const char* name;
        const char* printed;
    };
    for (const Case& c : {Case{"", "English", "en"}, Case{"de", "Deutsch", "de"}}) {
        SCOPED_TRACE(c.appLanguage);
        run(SettingsService::instance().setLanguage(QString::fromLatin1(c.appLanguage)));
        // The language in effect is checked before the screen opens, so a failure here points at
        // the settings service and not at the tab.
        ASSERT_EQ(SettingsService::instance().invoiceLanguage(), c.printed);
        InvoiceSettingsScreenState* screen = open(1);
        auto* value = screen->findChild<AppText*>(QStringLiteral("docLanguageValue"));
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->text(), translate("invoices.doc_language_follow_app",
                                           {{QStringLiteral("language"), QString::fromUtf8(c.name)}}));
        // The expected word is taken from the resolver that supplies document captions, with
        // default settings so that no caption of the user's own gets in the way.
        const DocumentLabelResolver printed(InvoiceSettings(), loadDocumentStrings(c.printed));
        EXPECT_EQ(screen->field("label_description")->input()->placeholderText(), printed.text("description"));
        delete screen;
        settle();
    }
    // The language and the locale override are shared by the whole process, so they are put back
    // for the tests that follow.
    run(SettingsService::instance().setLanguage(QString()));
    setPlatformLocaleOverride(std::nullopt);
}

// Each refusal in its order, with the tab it switches to; the receipt series is checked only
// while receipts are offered.
TEST_F(InvoiceSettingsScreenTest, SaveRefusesInOrderAndSwitchesTab) {
    // These documents set the floors used below: 57 is taken for invoices and 9 for receipts.
    invoiceNumbered("INV-0057");
    invoiceNumbered("RCP-0009", "receipt");
    // Digits of a suffix are not the counter, as numbering reads them.
    invoiceNumbered("F-0005-2026");
    struct Case {
        std::vector<std::pair<const char*, const char*>> texts;
        bool receiptsOn;
        const char* toastKey;
        int tab;
    };
    // Company name comes before the prefix, the field checks before the taken numbers, and
    // invoices before receipts: 58 is free, so the same save moves on to refuse receipt number 9.
    // With receipts off, that number and the prefix "R/" are no obstacle. In "F-0005-2026" the
    // counter is 5, so 5 is refused and 6 is saved; reading 2026 as the counter would refuse both.
    const Case cases[] = {
        {{{"company_name", "   "}, {"invoice_prefix", "INV/"}}, true, "invoices.company_name_required", 0},
        {{{"invoice_prefix", "INV/"}}, true, "invoices.prefix_invalid_chars", 3},
        {{{"next_invoice_number", "0"}}, true, "invoices.next_number_invalid", 3},
        {{{"invoice_number_padding", "11"}}, true, "invoices.padding_invalid", 3},
        {{{"credit_note_prefix", "C%"}}, true, "invoices.prefix_invalid_chars", 3},
        {{{"next_invoice_number", "57"}}, true, "invoices.next_number_too_low", 3},
        {{{"next_invoice_number", "58"}, {"next_receipt_number", "9"}}, true, "invoices.next_number_too_low", 3},
        {{{"next_invoice_number", "58"}, {"next_receipt_number", "9"}, {"receipt_prefix", "R/"}},
         false,
         "invoices.settings_saved",
         1},
        {{{"invoice_prefix", "F-"}, {"invoice_suffix", "-2026"}, {"next_invoice_number", "5"}},
         true,
         "invoices.next_number_too_low",
         3},
        {{{"invoice_prefix", "F-"}, {"invoice_suffix", "-2026"}, {"next_invoice_number", "6"}},
         true,
         "invoices.settings_saved",
         1},
        {{{"next_invoice_number", "59"}, {"invoice_number_padding", "10"}}, true, "invoices.settings_saved", 1},
    };
    for (const Case& c : cases) {
        receipts = c.receiptsOn;
        // The screen starts on tab 1, which none of the refusals leads to. Ending on tab 1
        // therefore means that the save did not switch tabs.
        InvoiceSettingsScreenState* screen = open(1);
        for (const auto& [k, v] : c.texts) screen->setText(QString::fromLatin1(k), QString::fromUtf8(v));
        // The toast of the previous row is cleared, otherwise it could satisfy this row's check.
        dismissToast();
        run(screen->saveSettings());
        EXPECT_EQ(toast(), translate(QString::fromLatin1(c.toastKey))) << c.toastKey;
        EXPECT_EQ(screen->currentTab(), c.tab) << c.toastKey;
        delete screen;
        settle();
    }
    // The rows share one settings store and run in order, so what remains at the end are the
    // values of the last saved row.
    EXPECT_EQ(SettingsService::instance().invoiceSettings().nextInvoiceNumber, 59);
    EXPECT_EQ(SettingsService::instance().invoiceSettings().invoiceNumberPadding, 10);
}

// On the numbering tab the fields' own checks speak under the fields and no toast shows.
TEST_F(InvoiceSettingsScreenTest, NumberingFieldsShowTheirMessagesWhenSavedThere) {
    InvoiceSettingsScreenState* screen = open(3);
    screen->setText("receipt_number_padding", "0");
    screen->setText("receipt_prefix", "R/");
    run(screen->saveSettings());
    EXPECT_TRUE(toast().isEmpty());
    EXPECT_EQ(screen->field("receipt_number_padding")->errorMessage(), translate("invoices.padding_invalid"));
    EXPECT_EQ(screen->field("receipt_prefix")->errorMessage(), translate("invoices.prefix_invalid_chars"));
    // Nothing was written by the refused save: the stored padding is still the default 4.
    EXPECT_EQ(SettingsService::instance().invoiceSettings().receiptNumberPadding, 4);
    // From another tab the receipt padding is stored as typed.
    screen->setCurrentTab(0);
    screen->setText("receipt_prefix", "R-");
    run(screen->saveSettings());
    EXPECT_EQ(toast(), translate("invoices.settings_saved"));
    EXPECT_EQ(SettingsService::instance().invoiceSettings().receiptNumberPadding, 0);
}

TEST_F(InvoiceSettingsScreenTest, SuggestionsAreShownNotStoredAndNeverOverwriteATypedNumber) {
    invoiceNumbered("INV-0057");
    invoiceNumbered("CN-0004", "credit_note");
    // A suggestion is the highest number in use plus one, so 57 gives 58 and 4 gives 5. The
    // preview follows the text in the field, including a suggested one.
    InvoiceSettingsScreenState* screen = open(3);
    EXPECT_EQ(screen->text("next_invoice_number"), "58");
    EXPECT_EQ(screen->text("next_credit_note_number"), "5");
    EXPECT_EQ(previewShown(screen, "invoice"), "INV-0058");
    screen->setText("next_invoice_number", "70");
    // Documents of another device arrive.
    invoiceNumbered("INV-0080");
    invoiceNumbered("CN-0011", "credit_note");
    // The screen reacts to new documents on its own, so the test waits for the untouched credit
    // note field to move to 12. That change also proves the refresh has run, which makes the check
    // of the typed 70 below meaningful.
    EXPECT_TRUE(test::waitUntil([&] {
        settle();
        return screen->text("next_credit_note_number") == "12";
    }));
    EXPECT_EQ(screen->text("next_invoice_number"), "70");
    // With INV-0080 in the database, 70 would be refused as too low, so a free number is typed
    // before saving.
    screen->setText("next_invoice_number", "81");
    run(screen->saveSettings());
    const InvoiceSettings stored = SettingsService::instance().invoiceSettings();
    EXPECT_EQ(stored.nextInvoiceNumber, 81);
    EXPECT_EQ(stored.nextCreditNoteNumber, 1);  // only suggested
}

TEST_F(InvoiceSettingsScreenTest, TheRecordIsWrittenWithTheUsersCurrency) {
    // The currency is set for the user, not on this screen. The save has to bring it into the
    // document record although no field of the form was touched for it.
    await(SettingsService::instance().setCurrency("€", QStringLiteral("EUR")));
    InvoiceSettingsScreenState* screen = open();
    int saves = 0;
    QObject::connect(screen, &InvoiceSettingsScreenState::saved, [&saves] { ++saves; });
    screen->setText("company_name", "Hartley & Sons");
    run(screen->saveSettings());
    EXPECT_EQ(saves, 1);
    const InvoiceSettings stored = SettingsService::instance().invoiceSettings();
    EXPECT_EQ(stored.companyName, "Hartley & Sons");
    EXPECT_EQ(stored.currencyCode, "EUR");
    EXPECT_EQ(stored.currencySymbol, "€");
}

TEST_F(InvoiceSettingsScreenTest, HexDialogStoresOnlySixDigits) {
    InvoiceSettingsScreenState* screen = open(6);
    answer = QStringLiteral("0d9488");
    run(screen->editHexColor("primary_color"));
    EXPECT_EQ(screen->value("primary_color"), "#0d9488");
    // Five digits are refused: the toast explains it and the colour from the first dialog stays.
    // The second prompt was prefilled with that colour, as the recorded question shows.
    answer = QStringLiteral("0d948");
    run(screen->editHexColor("primary_color"));
    EXPECT_EQ(toast(), translate("invoices.invalid_hex_color"));
    EXPECT_EQ(screen->value("primary_color"), "#0d9488");
    EXPECT_TRUE(asked.last().endsWith("| #0d9488"));
    run(screen->saveSettings());
    EXPECT_EQ(SettingsService::instance().invoiceSettings().primaryColor, "#0d9488");
}

TEST_F(InvoiceSettingsScreenTest, APresetColourOrFontIsChosenInPlaceAndTheChoiceFades) {
    // Reduced motion is turned off for this test because a fade that jumps to its end has no
    // middle to measure.
    Motion::setReducedSource([] { return false; });
    InvoiceSettingsScreenState* screen = open(6);
    QWidget* card = screen->findChild<QWidget*>("color:primary_color");
    ASSERT_NE(card, nullptr);
    QWidget* was = card->findChild<QWidget*>("preset:#2563EB");
    QWidget* red = card->findChild<QWidget*>("preset:#DC2626");
    ASSERT_TRUE(was && red);
    const auto selection = [](QWidget* w) { return w->property("selection").toDouble(); };
    // A swatch without a glow effect gives -1, which cannot be mistaken for a glow that has faded
    // to alpha 0.
    const auto glowAlpha = [](QWidget* w) {
        auto* glow = qobject_cast<QGraphicsDropShadowEffect*>(w->graphicsEffect());
        return glow ? glow->color().alphaF() : -1.0;
    };
    EXPECT_EQ(selection(was), 1.0);
    EXPECT_NEAR(glowAlpha(was), 0.6, 0.01);
    EXPECT_EQ(qobject_cast<QGraphicsDropShadowEffect*>(was->graphicsEffect())->blurRadius(), 8);
    QTest::mouseClick(red, Qt::LeftButton, {}, red->rect().center());
    // The row is the same one: it changed in place.
    EXPECT_EQ(screen->findChild<QWidget*>("color:primary_color"), card);
    EXPECT_EQ(card->findChild<AppText*>("hexText")->text(), QStringLiteral("#DC2626"));
    // The fade is caught halfway at 75 ms, where both the old and the new swatch lie strictly
    // between 0 and 1, and is over by 175 ms. Calling settle() in between would add 48 ms and
    // upset these figures.
    clock->advance(75);
    EXPECT_GT(selection(red), 0.0);
    EXPECT_LT(selection(red), 1.0);
    EXPECT_GT(selection(was), 0.0);
    EXPECT_LT(selection(was), 1.0);
    clock->advance(100);
    EXPECT_EQ(selection(red), 1.0);
    EXPECT_EQ(selection(was), 0.0);
    EXPECT_NEAR(glowAlpha(red), 0.6, 0.01);
    EXPECT_EQ(glowAlpha(was), 0.0);

    QWidget* fonts = screen->findChild<QWidget*>("chips:font_family");
    ASSERT_NE(fonts, nullptr);
    OptionChip *roboto = nullptr, *lato = nullptr;
    for (OptionChip* c : fonts->findChildren<OptionChip*>()) {
        if (c->label() == QStringLiteral("Roboto")) roboto = c;
        if (c->label() == QStringLiteral("Lato")) lato = c;
    }
    ASSERT_TRUE(roboto && lato);
    QTest::mouseClick(lato, Qt::LeftButton, {}, lato->rect().center());
    EXPECT_EQ(screen->findChild<QWidget*>("chips:font_family"), fonts);
    EXPECT_TRUE(lato->selected());
    EXPECT_FALSE(roboto->selected());
    // The chips fade more slowly than the swatches: the change is still under way at 100 ms and
    // complete at 220 ms.
    clock->advance(100);
    EXPECT_GT(lato->selection(), 0.0);
    EXPECT_LT(lato->selection(), 1.0);
    clock->advance(120);
    EXPECT_EQ(lato->selection(), 1.0);
    EXPECT_EQ(roboto->selection(), 0.0);
    // The chosen font's label is bold, so its chip is wider than at rest.
    const int chosenWidth = lato->sizeHint().width();
    QTest::mouseClick(roboto, Qt::LeftButton, {}, roboto->rect().center());
    // The widths are compared after a full 220 ms fade, so that both measurements are taken at
    // rest. Choosing Lato again must bring back exactly the earlier width.
    clock->advance(220);
    EXPECT_LT(lato->sizeHint().width(), chosenWidth);
    QTest::mouseClick(lato, Qt::LeftButton, {}, lato->rect().center());
    clock->advance(220);
    EXPECT_EQ(lato->sizeHint().width(), chosenWidth);

    run(screen->saveSettings());
    EXPECT_EQ(SettingsService::instance().invoiceSettings().primaryColor, QStringLiteral("#DC2626"));
    EXPECT_EQ(SettingsService::instance().invoiceSettings().fontFamily, QStringLiteral("Lato"));
}

TEST_F(InvoiceSettingsScreenTest, UnitsAreRenamedAndDeletedOnTheTab) {
    InvoiceSettings s = SettingsService::instance().invoiceSettings();
    // One fixed and one removable unit cover both cases: pieces get no delete button, while kg
    // gets one as long as it is not the last unit.
    s.unitConfigs = std::vector<UnitConfig>{{"pcs", "", ""}, {"kg", "", ""}};
    useSettings(s);
    InvoiceSettingsScreenState* screen = open(5);
    EXPECT_EQ(screen->findChild<QWidget*>("unit:pcs")->findChild<QWidget*>("unitDelete"), nullptr);
    ASSERT_NE(screen->findChild<QWidget*>("unit:kg")->findChild<QWidget*>("unitDelete"), nullptr);
    confirmAnswer = false;
    run(screen->deleteUnit({"kg", "", ""}));
    EXPECT_NE(screen->findChild<QWidget*>("unit:kg"), nullptr);
    confirmAnswer = true;
    run(screen->deleteUnit({"kg", "", ""}));
    // The row of the deleted unit goes by deferred deletion, so it has to be flushed before the
    // lookup can report it gone.
    test::AnimClock::flushDeletes();
    EXPECT_EQ(screen->findChild<QWidget*>("unit:kg"), nullptr);
    answer = QStringLiteral("Stk");
    run(screen->editUnitLabel({"pcs", "", ""}));
    // Titled by the caption, no message, the unit's code in the note under the field.
    EXPECT_EQ(asked.last(), translate("invoices.unit_label") + " /  |  / ID: pcs");
    run(screen->saveSettings());
    EXPECT_EQ(SettingsService::instance().invoiceSettings().unitConfigs,
              (std::vector<UnitConfig>{{"pcs", "Stk", "Stk"}}));
}

TEST_F(InvoiceSettingsScreenTest, AnAnchorBringsItsFieldOrSectionIntoView) {
    InvoiceSettings s = SettingsService::instance().invoiceSettings();
    s.showSignatureLine = true;
    useSettings(s);
    // The part before the hash names a section and the part after it a field inside that section.
    InvoiceSettingsScreenState* screen = open(6, QStringLiteral("invoices.options#invoices.signature_label"));
    QWidget* field = screen->field("signature_label");
    ASSERT_NE(field, nullptr);
    QScrollArea* page = tabPage(screen, 6);
    ASSERT_NE(page, nullptr);
    EXPECT_GT(page->verticalScrollBar()->maximum(), 0);
    // The field ends a fifth down the page once the scroll has run.
    const auto offset = [&] {
        // This is the distance in pixels between the field and the point a fifth down the visible
        // page. In a viewport 600 pixels high the target is 120, so a field at 118 is off by 2 and
        // within the tolerance of 4.
        return std::abs(field->mapTo(page->viewport(), QPoint(0, 0)).y() - page->viewport()->height() * 0.2);
    };
    EXPECT_TRUE(test::waitUntil([&] {
        settle();
        return offset() < 4;
    })) << offset();
    // The return value tells whether the anchor was found; a section without a field is enough.
    EXPECT_TRUE(screen->focusField("invoices.options"));
    EXPECT_FALSE(screen->focusField("invoices.nothing_here"));
}

// Reading the next free numbers holds up neither the tour nor the anchor's jump; the untouched
// inputs move once the numbers are read.
TEST_F(InvoiceSettingsScreenTest, TheTourAndTheAnchorDoNotWaitForTheNextNumbers) {
    invoiceNumbered("INV-0057");
    InvoiceSettings s = SettingsService::instance().invoiceSettings();
    s.showSignatureLine = true;
    useSettings(s);
    // This object serves as a gate: the replaced reader waits for its name to change, so the test
    // decides when the numbers arrive.
    QObject release;
    bool released = false;
    int reads = 0;
    // The reader has to be in place before open(), because the dependencies copy it. Once
    // released, it hands over to the repository, so the number that finally appears is a real one.
    nextNumber = [&](QString kind, std::optional<QString> series) -> QCoro::Task<qint64> {
        ++reads;
        if (!released) co_await qCoro(&release, &QObject::objectNameChanged);
        QCoro::Task<qint64> reading = repo->nextNumber(kind, series);
        co_return co_await std::move(reading);
    };
    tourActive = true;
    InvoiceSettingsScreenState* screen = open(6, QStringLiteral("invoices.options#invoices.signature_label"));
    QScrollArea* page = tabPage(screen, 6);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(test::waitUntil([&] {
        settle();
        return page->verticalScrollBar()->value() > 0;
    })) << "the anchor's field is scrolled to";
    EXPECT_EQ(tourSteps.size(), 9) << "the tour is offered";
    // The series are read one after another, so a single blocked read shows that the others have
    // not begun.
    EXPECT_EQ(reads, 1) << "the first series is still being read";
    // The field still holds the configured number. Checking that it is not yet 58 makes the later
    // change attributable to the released read.
    const QString configured = screen->text("next_invoice_number");
    EXPECT_NE(configured, "58");

    // The flag has to be set before the name changes. The reads that follow the first one would
    // otherwise wait for a second change that never comes.
    released = true;
    release.setObjectName(QStringLiteral("go"));
    EXPECT_TRUE(test::waitUntil([&] {
        settle();
        return screen->text("next_invoice_number") == "58";
    })) << screen->text("next_invoice_number").toStdString();
}

TEST_F(InvoiceSettingsScreenTest, TheTourRunsOnceAndClosesTheScreen) {
    tourActive = true;
    // The notice is left unacknowledged, which without a tour would disable the tab bar. During
    // the tour the notice is not created and the tabs stay usable.
    SettingsService::instance().setNoticeFlag("fiscal_notice_acked", false);
    InvoiceSettingsScreenState* screen = open();
    EXPECT_EQ(screen->notice(), nullptr);  // the tour shows no notice
    EXPECT_TRUE(screen->tabBar()->isEnabled());
    ASSERT_EQ(tourSteps.size(), 9);
    EXPECT_EQ(tourSteps.first().target, "invoiceSettingsTabBar");
    EXPECT_EQ(tourSteps.last().target, "invoiceSettingsSave");
    EXPECT_EQ(tourSteps.last().side, TourSide::Top);
    EXPECT_EQ(tourSteps[3].titleKey, "onboarding.invoice.payment_title");
    tourShowTab(4);
    EXPECT_EQ(screen->currentTab(), 4);
    // The recorded steps are cleared so that a second start would show up as a refilled list.
    tourSteps.clear();
    screen->maybeStartTour();
    EXPECT_TRUE(tourSteps.isEmpty());
    // The end of the tour is what closes the screen, and the counter makes sure it happens once.
    tourEnded();
    EXPECT_EQ(closes, 1);
}

TEST_F(InvoiceSettingsScreenTest, TheFiscalNoticeHoldsTheTabsUntilAcknowledged) {
    SettingsService::instance().setNoticeFlag("fiscal_notice_acked", false);
    InvoiceSettingsScreenState* screen = open();
    EXPECT_FALSE(screen->notice()->acknowledged());
    EXPECT_FALSE(screen->tabBar()->isEnabled());
    run(screen->notice()->acknowledge());
    // Acknowledging frees the tabs at once and also stores the flag, so the notice will not hold
    // them again the next time.
    EXPECT_TRUE(screen->noticeAcknowledged());
    EXPECT_TRUE(screen->tabBar()->isEnabled());
    EXPECT_TRUE(SettingsService::instance().noticeFlag("fiscal_notice_acked"));
}

// Online the logo's public address goes into the form; offline its local copy waits in the
// upload queue, and the drain later puts the address into the saved settings.
TEST_F(InvoiceSettingsScreenTest, ALogoIsUploadedOnlineOrQueuedAndWrittenBackLater) {
    // The write-back is registered with a shared service and removed at the end of the test. The
    // drain calls it to replace the local path in the settings, which live outside the ordinary
    // tables.
    FileUploadService::instance().setSettingsWriteBack(&writeBackCompanyLogo);
    InvoiceSettingsScreenState* screen = open();
    picked = std::make_pair(QStringLiteral("Logo.PNG"), logoPng());
    run(screen->pickAndUploadLogo());
    // The rest of the file name varies from upload to upload, so only its fixed start, with the
    // user's own folder, and its extension are compared.
    const QString prefix = client->publicUrl("company-logos", userId + "/logo_");
    const QString online = QString::fromStdString(screen->value("logo_url").get<std::string>());
    EXPECT_TRUE(online.startsWith(prefix)) << online.toStdString();
    EXPECT_TRUE(online.endsWith(".PNG"));
    EXPECT_EQ(toast(), translate("invoices.upload_logo"));
    EXPECT_FALSE(screen->uploading());

    state = ConnectivityState::offline;
    run(screen->pickAndUploadLogo());
    const QString local = QString::fromStdString(screen->value("logo_url").get<std::string>());
    EXPECT_FALSE(local.startsWith("http"));
    EXPECT_TRUE(QFile::exists(local));
    // There is exactly one row, which also shows that the online upload before it queued nothing.
    // The parent table, column and id tell the drain where the public address has to go.
    const auto rows = FileUploadQueueTable::mapAll(query("SELECT * FROM file_upload_queue"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].bucketName, "company-logos");
    EXPECT_EQ(rows[0].parentTable, "invoice_settings");
    EXPECT_EQ(rows[0].parentColumn, "logo_url");
    EXPECT_EQ(rows[0].parentId, userId);
    EXPECT_EQ(rows[0].contentType, "image/png");
    // The record is saved with the local path first, so the drain finds a stored logo whose
    // address it can replace. Once the upload is done, the local copy is deleted.
    run(screen->saveSettings());
    EXPECT_EQ(SettingsService::instance().invoiceSettings().logoUrl, local);

    state = ConnectivityState::online;
    await(FileUploadService::instance().drainQueue());
    const std::optional<QString> stored = SettingsService::instance().invoiceSettings().logoUrl;
    ASSERT_TRUE(stored.has_value());
    EXPECT_TRUE(stored->startsWith(prefix)) << stored->toStdString();
    EXPECT_FALSE(QFile::exists(local));
    FileUploadService::instance().setSettingsWriteBack({});
}

// The address dialog takes only web addresses; anything else keeps the logo and says why.
TEST_F(InvoiceSettingsScreenTest, TheLogoAddressMustBeAWebAddress) {
    InvoiceSettingsScreenState* screen = open();
    answer = QStringLiteral(" https://cdn.example.com/logo.png ");
    run(screen->enterLogoUrl());
    EXPECT_EQ(screen->value("logo_url"), "https://cdn.example.com/logo.png");
    EXPECT_TRUE(asked.last().endsWith("| ")) << "an outside address is not offered for editing";
    for (const char* refused : {"file:///etc/passwd", "/home/me/logo.png", "logo.png"}) {
        answer = QString::fromLatin1(refused);
        run(screen->enterLogoUrl());
        EXPECT_EQ(toast(), translate("invoices.logo_url_invalid")) << refused;
        EXPECT_EQ(screen->value("logo_url"), "https://cdn.example.com/logo.png") << refused;
    }
    // Empty input clears the logo instead of being refused, and the saved record then holds no
    // value at all rather than an empty text.
    answer = QStringLiteral("");
    run(screen->enterLogoUrl());
    run(screen->saveSettings());
    EXPECT_FALSE(SettingsService::instance().invoiceSettings().logoUrl.has_value());
}

// The samples render the unsaved form: a typed prefix shows in the number, a credit note has
// negative figures with positive unit prices, a receipt opens the narrow preview without a printer.
TEST_F(InvoiceSettingsScreenTest, SamplesRenderTheUnsavedForm) {
    InvoiceSettingsScreenState* screen = open(6);
    // The unsaved texts have to reach the sample: prefix KR-, an unreadable next number that
    // counts as 1 and a width of 3 give KR-001.
    screen->setText("credit_note_prefix", "KR-");
    screen->setText("next_credit_note_number", "x");
    screen->setText("credit_note_number_padding", "3");
    run(screen->openSampleDocument("credit_note"));
    ASSERT_EQ(shownPdfs.size(), 1);
    const QString credit = pdfText(shownPdfs[0]);
    EXPECT_TRUE(credit.contains("KR-001")) << credit.toStdString();
    // The amounts are accepted with or without the currency sign, so the check rests on the minus
    // and the figures.
    EXPECT_TRUE(credit.contains("-$242,00") || credit.contains("-242,00")) << credit.toStdString();
    EXPECT_TRUE(credit.contains("$120,00") || credit.contains("120,00")) << credit.toStdString();
    // The text "-$120,00" contains "$120,00", so the first count includes the second. Being
    // greater means that at least one amount stands there without a minus.
    EXPECT_GT(credit.count("$120,00"), credit.count("-$120,00")) << "the unit price stays positive";
    EXPECT_FALSE(shownReceipts[0]);
    run(screen->openSampleDocument("receipt"));
    ASSERT_EQ(shownPdfs.size(), 2);
    EXPECT_TRUE(shownReceipts[1]);
    EXPECT_TRUE(pdfText(shownPdfs[1]).contains("RCP-0001"));
    // Opening samples must not save the form: the stored prefix is unchanged.
    EXPECT_EQ(SettingsService::instance().invoiceSettings().creditNotePrefix, "CN-");

    // The preview page: a receipt on a roll-wide page at the receipt resolution, the others as
    // the preview lays them out; none offers an action.
    screen->hide();
    window->resize(900, 700);
    // An empty width or resolution means that the sample sets no option of its own and the
    // preview's usual layout applies.
    struct Case {
        const char* kind;
        std::optional<double> width;
        std::optional<double> dpi;
    };
    for (const Case& c : {Case{"receipt", 320.0, 200.0}, Case{"invoice", {}, {}}, Case{"credit_note", {}, {}}}) {
        SCOPED_TRACE(c.kind);
        const Json doc = buildSampleDocument(QString::fromLatin1(c.kind), SettingsService::instance().invoiceSettings(),
                                             QStringLiteral("en"));
        // The same PDF is shown for the three kinds, so a difference in page width comes from the
        // document's kind and not from the file.
        auto* preview = sampleDocumentPreview(shownPdfs[1], doc);
        window->layout()->addWidget(preview);
        preview->show();
        EXPECT_EQ(preview->options().maxPageWidth, c.width);
        EXPECT_EQ(preview->options().dpi, c.dpi);
        EXPECT_FALSE(preview->printAction());
        EXPECT_FALSE(preview->downloadAction());
        settle();
        ASSERT_FALSE(preview->viewers().isEmpty());
        // The window is 900 pixels wide, so an unrestricted page has room to exceed the 320 pixels
        // that a receipt is held to.
        const int pageWidth = preview->viewers().first()->width();
        if (c.width)
            EXPECT_LE(pageWidth, 320);
        else
            EXPECT_GT(pageWidth, 320);
        delete preview;
    }
}

// A next number only suggested (58, above the stored 1) does not number the sample; a typed one does.
TEST_F(InvoiceSettingsScreenTest, ASampleTakesTheStoredNextNumberUnlessOneIsTyped) {
    invoiceNumbered("INV-0057");
    InvoiceSettingsScreenState* screen = open(6);
    ASSERT_EQ(screen->text("next_invoice_number"), "58");
    struct Case {
        const char* typed;
        const char* number;
    };
    // The first row types nothing and leaves the suggested 58 in the field, yet the sample is
    // numbered from the stored 1. The second row types 7 on the same screen and gets INV-0007.
    for (const Case& c : {Case{nullptr, "INV-0001"}, Case{"7", "INV-0007"}}) {
        SCOPED_TRACE(c.number);
        if (c.typed) screen->setText("next_invoice_number", c.typed);
        // Earlier samples are dropped so that the single entry left is the one this row opened.
        shownPdfs.clear();
        run(screen->openSampleDocument("invoice"));
        ASSERT_EQ(shownPdfs.size(), 1);
        const QString invoice = pdfText(shownPdfs[0]);
        EXPECT_TRUE(invoice.contains(c.number)) << invoice.toStdString();
        EXPECT_FALSE(invoice.contains("INV-0058")) << invoice.toStdString();
    }
}

}  // namespace
}  // namespace qw
