// What a document's page is made from: the frozen settings in the document's
// currency, its language, frozen status and labels, the tax per rate, colours,
// the logo (local files only from the program's own folder), and the values
// the layouts print, with the payment figures of the job or the document.
#include "core/app_paths.h"
#include "core/log.h"
#include "data/app_database.h"
#include "features/documents/document_format.h"
#include "features/documents/document_inputs.h"
#include "platform/local_attachment_cache.h"
#include "support/await_task.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

namespace qw {
namespace {

using test::await;

// Checks what goes into a document page before any layout. The table tests hand small Json
// documents, line lists or InvoiceSettings straight to the helper functions, and the
// PageInputsTest cases run documentPageInputs as a coroutine over a database made for each test.
// Payments reach a document through its user id and job id, so the rows written by pay() and the
// map built by document() must use the same ones. The clock, the log sink and the attachment cache
// instance are shared by the whole process, so a test that replaces one puts it back.
const QString kUser = QStringLiteral("6f1c2a8e-4b7d-4e1a-9c3f-2d5e8a7b9c01");

// The snapshot is a JSON text stored inside the document, not a nested object, which is why the
// cases can hold blank or broken text.
Json withSnapshot(const std::string& snapshot) {
    Json d = Json::object();
    d["document_snapshot"] = snapshot;
    return d;
}

TEST(DocumentInputs, SnapshotSettingsLanguageAndFrozenStatus) {
    InvoiceSettings current;
    // A name no snapshot uses, so a row that returns it shows that the current settings were kept.
    current.companyName = "Today Ltd";
    struct Case {
        const char* name;
        Json document;
        QString company;
        QString language;
        // nullopt means that no status was frozen; a blank frozen_at counts as that too.
        std::optional<QString> frozen;
    };
    // The first four rows give no usable object, so the current settings and the fallback language
    // "de" stay. The last row is a readable object without a company_name: its company is "" and
    // not "Today Ltd", so a snapshot replaces the settings as a whole and is not laid over them.
    const Case cases[] = {
        {"no snapshot", Json::object(), "Today Ltd", "de", std::nullopt},
        {"blank", withSnapshot("   "), "Today Ltd", "de", std::nullopt},
        {"unreadable", withSnapshot("{not json"), "Today Ltd", "de", std::nullopt},
        {"not an object", withSnapshot("[1,2]"), "Today Ltd", "de", std::nullopt},
        {"frozen", withSnapshot(R"({"company_name":"Then GmbH","document_language":"fr","frozen_at":" Sent "})"),
         "Then GmbH", "fr", QStringLiteral("sent")},
        {"blank language and status", withSnapshot(R"({"document_language":"  ","frozen_at":""})"), "", "de",
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(settingsFromSnapshot(current, c.document).companyName, c.company);
        EXPECT_EQ(documentLanguage(c.document, "de"), c.language);
        // The status comes back trimmed and in lower case: " Sent " gives "sent".
        EXPECT_EQ(documentFrozenStatus(c.document), c.frozen);
    }

    // The document's own currency wins over the snapshot's.
    Json d = withSnapshot(R"({"currency_code":"EUR","currency_symbol":"€"})");
    d["currency_code"] = "GBP";
    d["currency_symbol"] = "£";
    // The snapshot is applied first and the document's currency over it. In the other order the
    // snapshot's EUR would replace the GBP.
    const InvoiceSettings s = settingsWithDocumentCurrency(settingsFromSnapshot(current, d), d);
    EXPECT_EQ(s.currencyCode, "GBP");
    EXPECT_EQ(s.currencySymbol, QString::fromUtf8("£"));
    // A document without a currency leaves the one in the settings alone.
    EXPECT_EQ(settingsWithDocumentCurrency(current, Json::object()).currencyCode, current.currencyCode);
}

// Keeps the pairs in the order given, because the tax rows come out in the order their rates first
// appear.
Json lines(std::initializer_list<std::pair<double, double>> totalAndRate) {
    Json out = Json::array();
    for (auto [total, rate] : totalAndRate) out.push_back(Json{{"line_total", total}, {"tax_rate", rate}});
    return out;
}

TEST(DocumentInputs, TaxByRate) {
    using Map = std::vector<std::pair<double, double>>;
    struct Case {
        const char* name;
        Json lines;
        bool inclusive;
        bool showZero;
        double discount;
        // Pairs of rate and tax in a vector, not a map, since their order is part of the result.
        Map expected;
    };
    // Worked figures: a discount of 10 on 100 leaves 90, and 20% of that is 18. An inclusive 120
    // at 20% holds 120 - 120 / 1.2 = 20 of tax. 19.9999999 rounds to 20 at six decimals, so its
    // line joins the other 100 and gives 40, while the two 7% lines add up to 20 and give 1.4.
    // Lines that cancel out give no row, even with zero rates shown.
    const Case cases[] = {
        {"zero rate hidden", lines({{100, 20}, {50, 0}}), false, false, 0, {{20, 20}}},
        {"zero rate shown", lines({{100, 20}, {50, 0}}), false, true, 0, {{20, 20}, {0, 0}}},
        {"discount spread", lines({{100, 20}}), false, true, 10, {{20, 18}}},
        {"inclusive", lines({{120, 20}}), true, true, 0, {{20, 20}}},
        {"first appearance order, rates to 6 decimals",
         lines({{10, 7}, {100, 19.9999999}, {100, 20}, {10, 7}}),
         false,
         true,
         0,
         {{7, 1.4}, {20, 40}}},
        {"negative rate left out", lines({{100, -5}, {100, 10}}), false, true, 0, {{10, 10}}},
        {"lines summing to 0", lines({{50, 20}, {-50, 20}}), false, true, 0, {}},
        {"no lines", Json::array(), false, true, 0, {}},
        {"not a list", Json("x"), false, true, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Map got = documentTaxByRate(c.lines, 2, c.inclusive, c.showZero, c.discount);
        // A fatal check, because the loop below indexes the expected list by the size of the
        // result and would read past its end.
        ASSERT_EQ(got.size(), c.expected.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_DOUBLE_EQ(got[i].first, c.expected[i].first);
            // The tax is a computed fraction, such as 7% of 20, so it gets a small tolerance; the
            // rate has to match as a double.
            EXPECT_NEAR(got[i].second, c.expected[i].second, 1e-9);
        }
    }
}

TEST(DocumentInputs, ColoursAndDates) {
    struct Case {
        const char* text;
        QRgb argb;
    };
    // The "#" and outer blanks are optional and the digits may be of either case. Six digits
    // become opaque, and eight carry the alpha in front, so "8010B981" keeps 0x80. Text of another
    // length or with other characters falls back to 0xFF2196F3.
    for (const Case& c : {Case{"#10B981", 0xFF10B981}, Case{"10b981", 0xFF10B981}, Case{" #8010B981 ", 0x8010B981},
                          Case{"", 0xFF2196F3}, Case{"#abc", 0xFF2196F3}, Case{"zzzzzz", 0xFF2196F3}})
        EXPECT_EQ(parseDocumentColour(c.text).rgba(), c.argb) << c.text;

    // Day 4 and month 3 differ and could both be a month, so a swapped pattern would print a
    // believable but different text. documentDateFormat returns a function, which is then applied
    // to the day.
    const QDate day(2026, 3, 4);
    EXPECT_EQ(documentDateFormat("dd.MM.yyyy")(day), "04.03.2026");
    EXPECT_EQ(documentDateFormat("")(day), "04/03/2026");
    EXPECT_EQ(documentDateFormat("hh:mm")(day), "04/03/2026") << "no date in the pattern";
}

TEST(DocumentInputs, LabelsPreferTheSettingsOwnTexts) {
    InvoiceSettings s;
    s.invoiceTitle = "  ";
    s.quoteTitle = " Offer ";
    s.labelPaymentCard = "EC card";
    // Holds both sources: a text from the settings is used when it is not blank, otherwise the
    // English string.
    const DocumentLabelResolver labels(s, loadDocumentStrings("en"));
    EXPECT_EQ(labels.invoiceTitle(), "INVOICE") << "a blank custom text counts as none";
    EXPECT_EQ(labels.quoteTitle(), " Offer ") << "kept as stored";
    EXPECT_EQ(labels.creditNoteTitle(), "CREDIT NOTE");
    // With no custom text and no entry for the key, the key itself is printed.
    EXPECT_EQ(labels.label("", "no_such_key"), "no_such_key");
    struct Case {
        const char* code;
        QString label;
    };
    // The code is matched trimmed and without regard to case. "Card" takes the settings' own text.
    // An unknown code such as "cheque" gives an empty label and not the code, unlike a unit.
    for (const Case& c : {Case{" cash", "Cash"}, Case{"Card", "EC card"}, Case{"TRANSFER", "Bank transfer"},
                          Case{"cheque", ""}, Case{"", ""}})
        EXPECT_EQ(documentPaymentMethodLabel(c.code, labels), c.label) << c.code;

    // An unsupported language reads English, a locale tag its language's file; arguments fill the
    // "{}" in order.
    EXPECT_EQ(localizedDocumentText("xx", "invoice_doc", "quote_title"), "QUOTE");
    // No arguments are passed, and the named "{count}" stays in the text as it is.
    EXPECT_EQ(localizedDocumentText("de_DE", "attachments", "pdf_added"),
              QString::fromUtf8("PDFs hinzugefügt: {count}"));
    // The key returned for a missing text is filled as well. The second argument is itself "{}"
    // and must stay as text: filling goes on behind an inserted argument and does not start over.
    EXPECT_EQ(localizedDocumentText("en", "common", "no_such_key_{}_{}", {"a", "{}"}), "no_such_key_a_{}");
}

TEST(DocumentInputs, UnitLabelsAndTints) {
    InvoiceSettings s;
    s.serviceLabel = "Labour";
    const DocumentLabelResolver defaults(s, loadDocumentStrings("en"));
    // Each entry leaves out something else. "kg" has only its third text and prints that, "box"
    // has only its second and prints that, while "pcs" with a blank third text and "x" with
    // neither print their code.
    s.unitConfigs = std::vector<UnitConfig>{{"kg", "", "kilo"}, {"box", "Box", ""}, {"pcs", "", " "}, {"x", "", ""}};
    const DocumentLabelResolver custom(s, loadDocumentStrings("en"));
    struct Case {
        // A pointer lets one table mix both resolvers; they are locals declared ahead of the table
        // and outlive it.
        const DocumentLabelResolver* labels;
        QString code;
        QString label;
    };
    // "service" takes the label from the settings, "m2" has a built-in text, and a code nobody
    // knows, "crate", is printed unchanged.
    const Case cases[] = {
        {&defaults, "", ""},     {&defaults, "service", "Labour"}, {&defaults, "pcs", "pcs"},
        {&defaults, "m2", "m²"}, {&defaults, "crate", "crate"},    {&custom, "kg", "kilo"},
        {&custom, "box", "Box"}, {&custom, "pcs", "pcs"},          {&custom, "x", "x"},
        {&custom, "hrs", "hrs"},  // not listed any more, still a built-in code
    };
    for (const Case& c : cases) EXPECT_EQ(c.labels->unitLabel(c.code), c.label) << c.code.toStdString();
    // The result is neither "kilo" from the resolver's list nor "Kilogram" from the entry, but the
    // code.
    EXPECT_EQ(custom.unitLabel("kg", UnitConfig{"kg", "Kilogram", ""}), "kg") << "the given entry, not the lookup";
    // Settings without a unit list still offer two units.
    EXPECT_EQ(unitsOrDefault(InvoiceSettings()).size(), 2u);

    // 0 + 255 * 0.95 = 242.25, stored as 242.
    EXPECT_EQ(tintTowardWhite(QColor(0, 0, 0), 0.95).red(), 242);
    // A factor of 0 keeps the colour, yet the alpha of 10 is not carried over.
    EXPECT_EQ(tintTowardWhite(QColor(0x25, 0x63, 0xEB, 10), 0).alpha(), 255) << "opaque";
    // Unclamped, a factor of 2 would give 510, beyond what a channel can hold.
    EXPECT_EQ(tintTowardWhite(QColor(0, 0, 0), 2).red(), 255) << "clamped";
}

// The values a page prints, over a database of its own.
class PageInputsTest : public ::testing::Test {
protected:
    // The database lives in the test's own temporary folder, so no rows pass from one test to the
    // next. The clock is pinned so that the default dates can be compared exactly.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        db = std::make_unique<AppDatabase>(AppDatabaseOptions{dir.path() + "/local"});
        Clock::setNowForTesting(Instant::local(2026, 3, 14, 9, 0));
    }
    // Goes back to the real clock; otherwise later tests in the process would still see the pinned
    // time.
    void TearDown() override { Clock::setNowForTesting(std::nullopt); }
    // Adds a confirmed payment in EUR. The amount includes the tip: 105 with a tip of 5 pays 100
    // of the price.
    void pay(const QString& id, const QString& job, double amount, const QString& method, double tip = 0) {
        db->executeBlocking("INSERT INTO job_payments (id, user_id, job_id, amount, currency, method, status, "
                            "tip_amount) VALUES (?, ?, ?, ?, 'EUR', ?, 'confirmed', ?)",
                            {id, kUser, job, amount, method, tip});
    }
    // The user and job ids match those written by pay(), which is what links the payments. The
    // method "transfer" shows up as "Bank transfer" when no payment supplies one.
    static Json document(const char* type, const char* status) {
        Json d = Json::object();
        d["id"] = "d1";
        d["user_id"] = kUser.toStdString();
        d["job_id"] = "j1";
        d["document_type"] = type;
        d["status"] = status;
        d["payment_method"] = "transfer";
        return d;
    }
    // Waits for the coroutine to finish, so the tests can read its result as plain values.
    // Settings are the defaults and the language is English.
    DocumentPageInputs inputs(const Json& d, bool forExport = false) {
        return await(documentPageInputs(d, InvoiceSettings(), forExport, *db, "en"));
    }

    // Declared before the database and so destroyed after it: the database is closed before its
    // folder is removed.
    QTemporaryDir dir;
    std::unique_ptr<AppDatabase> db;
};

TEST_F(PageInputsTest, AnEmptyMapIsAnInvoiceOfToday) {
    const DocumentPageInputs in = inputs(Json::object());
    EXPECT_EQ(in.title, "INVOICE");
    EXPECT_EQ(in.number, "");
    EXPECT_EQ(in.total, 0);
    // Exact equality holds only because SetUp pinned the clock.
    EXPECT_EQ(in.issueDate, Clock::now());
    // Fourteen days on from the pinned 14 March, which is 28 March.
    EXPECT_EQ(in.dueDate, Clock::now().addSeconds(14 * 24 * 3600));
    EXPECT_TRUE(in.awaitingPayment);
    EXPECT_FALSE(in.isPaid);
    EXPECT_EQ(in.accent.rgb(), parseDocumentColour(InvoiceSettings().primaryColor).rgb());
    EXPECT_FALSE(in.logo);
}

TEST_F(PageInputsTest, PaymentFiguresByKindAndCopy) {
    pay("p1", "j1", 30, "cash");
    pay("p2", "j1", 70, "card");
    struct Case {
        const char* name;
        Json document;
        bool forExport;
        double paid;
        bool isPaid;
        bool awaiting;
        QString methods;
        QString title;
    };
    // The document is paid now but its snapshot was frozen as sent, so the two copies have to
    // disagree.
    Json frozen = document("invoice", "paid");
    frozen["document_snapshot"] = R"({"frozen_at":"sent"})";
    // The payments come to 30 + 70 = 100. An invoice counts them and lists the methods as "Card,
    // Cash" although cash was entered first. A quote and a credit note ignore them and print the
    // document's own method. The export copy takes its status from the snapshot and still awaits
    // payment, while its paid amount stays 100. The status "Paid" is read without regard to case.
    const Case cases[] = {
        {"paid invoice", document("invoice", "Paid"), false, 100, true, false, "Card, Cash", "INVOICE"},
        {"quote", document("quote", "paid"), false, 0, false, false, "Bank transfer", "QUOTE"},
        {"credit note", document("credit_note", "paid"), false, 0, false, false, "Bank transfer", "CREDIT NOTE"},
        {"archive copy frozen as sent", frozen, true, 100, false, true, "Card, Cash", "INVOICE"},
        {"current copy of it", frozen, false, 100, true, false, "Card, Cash", "INVOICE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DocumentPageInputs in = inputs(c.document, c.forExport);
        EXPECT_DOUBLE_EQ(in.paidAmount, c.paid);
        EXPECT_EQ(in.isPaid, c.isPaid);
        EXPECT_EQ(in.awaitingPayment, c.awaiting);
        EXPECT_EQ(in.paymentMethodText, c.methods);
        EXPECT_EQ(in.title, c.title);
        // The stamp exists only when payments were counted, so a quote has none despite the rows
        // of its job.
        EXPECT_EQ(in.paymentsStamp.has_value(), c.paid > 0);
    }
}

// A tip is the payer's gift, not part of the price: the page's paid row and balance leave it out.
TEST_F(PageInputsTest, APartPaymentWithATipLeavesTheBalanceOfThePrice) {
    pay("p1", "j1", 105, "card", 5);
    Json d = document("invoice", "sent");
    // A price of 200 against 105 - 5 = 100 paid leaves 100 open. Counting the tip would leave 95.
    d["total"] = 200;
    const DocumentPageInputs in = inputs(d);
    EXPECT_DOUBLE_EQ(in.paidAmount, 100);
    EXPECT_TRUE(hasOpenBalance(in.settings.decimalPlaces, in.isPaid, in.paidAmount, in.total));
    EXPECT_DOUBLE_EQ(in.total - in.paidAmount, 100);
    EXPECT_EQ(in.paymentMethodText, "Card");
}

// Payments that cannot be read print as none, and the log names both figures the read would give.
TEST_F(PageInputsTest, AFailedPaymentReadLogsTheAmountAndTheMethodsAsUnread) {
    pay("p1", "j1", 30, "cash");
    // Without its table the payment read fails, while the rest of the database still works.
    db->executeBlocking("DROP TABLE job_payments");
    QStringList lines;
    log::setSink([&lines](const QString& line) { lines << line; });
    const DocumentPageInputs in = inputs(document("invoice", "sent"));
    // The sink refers to the local list, so it has to be removed before that list goes out of
    // scope.
    log::setSink({});
    EXPECT_DOUBLE_EQ(in.paidAmount, 0);
    EXPECT_EQ(in.paymentMethodText, "Bank transfer") << "the document's own method";
    EXPECT_FALSE(in.paymentsStamp.has_value());
    for (const char* prefix : {"[InvoicePdf] tahsilat okunamadı: ", "[InvoicePdf] yöntemler okunamadı: "}) {
        SCOPED_TRACE(prefix);
        // The prefixes hold letters outside ASCII, so their bytes are decoded as UTF-8 before the
        // comparison.
        const QString start = QString::fromUtf8(prefix);
        // Exactly one line for each prefix: neither figure may go unreported or be reported twice.
        EXPECT_EQ(
            std::count_if(lines.cbegin(), lines.cend(), [&start](const QString& l) { return l.startsWith(start); }), 1)
            << lines.join('\n').toStdString();
    }
}

TEST_F(PageInputsTest, LogosOnlyFromTheProgramsFolderOrThroughTheAttachmentCache) {
    // The picture is encoded in memory. PNG is lossless, so the red can be compared exactly after
    // loading.
    QImage red(4, 4, QImage::Format_RGB32);
    red.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
    ASSERT_TRUE(red.save(&buffer, "PNG"));
    // Makes the folder first, because opening a QFile does not create one.
    const auto writeFile = [](const QString& path, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    const QString inside = appDataPath("uploads/logo.png");
    // Holds the same bytes as the file inside, so only the location can explain a different
    // result.
    const QString outside = dir.path() + "/logo.png";
    writeFile(inside, png);
    writeFile(outside, png);
    writeFile(appDataPath("uploads/broken.png"), "not an image");
    // The link's own path lies inside the program's folder but its target does not, so comparing
    // the path text alone would let it through.
    ASSERT_TRUE(QFile::link(outside, appDataPath("uploads/link.png")));

    LocalAttachmentCache cache(dir.path() + "/attachments");
    // Stands in for the network: addresses ending in "logo.png" get the picture, others a 404.
    cache.setHttpGetter([png](QString url, std::chrono::milliseconds) -> QCoro::Task<HttpGetResult> {
        if (url.endsWith("logo.png")) co_return HttpGetResult{200, png};
        co_return HttpGetResult{404, {}};
    });
    LocalAttachmentCache::setInstance(&cache);
    // A logo that is absent is no fault; one that is refused or undecodable is logged.
    struct Case {
        std::optional<QString> location;
        bool loads;
        bool logged;
    };
    // Refused places, here the outside file and the link, are logged, and so is the undecodable
    // file inside. A missing file, a 404, a blank location and no location at all stay silent.
    const Case cases[] = {
        {inside, true, false},
        {outside, false, true},
        {appDataPath("uploads/link.png"), false, true},
        {appDataPath("uploads/../../../logo.png"), false, false},
        {appDataPath("uploads/missing.png"), false, false},
        {appDataPath("uploads/broken.png"), false, true},
        {QStringLiteral("https://cdn.test/logo.png"), true, false},
        {QStringLiteral("https://cdn.test/gone.png"), false, false},
        {QStringLiteral(""), false, false},
        {std::nullopt, false, false},
    };
    const QString logPrefix = QStringLiteral("Logo loading error: ");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.location.value_or("<none>").toStdString());
        QStringList lines;
        log::setSink([&lines](const QString& line) { lines << line; });
        const std::optional<QImage> logo = await(loadDocumentLogo(c.location));
        log::setSink({});
        EXPECT_EQ(logo.has_value(), c.loads);
        if (logo) {
            // Looks at a pixel, so an image of the right kind with the wrong content would not
            // pass.
            EXPECT_EQ(logo->pixel(1, 1), QColor(Qt::red).rgb());
        }
        // The line is the prefix itself, not a tagged copy, followed by the reason.
        const auto mentions = std::count_if(lines.cbegin(), lines.cend(),
                                            [&logPrefix](const QString& l) { return l.contains(logPrefix); });
        // A line such as "[tag] Logo loading error: x" counts as a mention but not here, so the
        // two counts would differ.
        const auto exact = std::count_if(lines.cbegin(), lines.cend(), [&logPrefix](const QString& l) {
            return l.startsWith(logPrefix) && l.size() > logPrefix.size();
        });
        EXPECT_EQ(mentions, c.logged ? 1 : 0) << lines.join('\n').toStdString();
        EXPECT_EQ(exact, mentions) << lines.join('\n').toStdString();
    }
    // The cache is a local of this test, so the shared pointer to it must be cleared before it is
    // destroyed.
    LocalAttachmentCache::setInstance(nullptr);
}

}  // namespace
}  // namespace qw
