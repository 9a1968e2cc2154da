// The rules of payment rows that need no database: the summary, references,
// arrived totals, method and status codes, settlement verdicts, amount
// comparison, the card-reader app's URL and return map, and the terminal's
// failure texts.
#include "core/json.h"
#include "core/log.h"
#include "core/translations.h"
#include "features/payments/payment_gate.h"
#include "features/payments/payment_rules.h"
#include "features/payments/sumup_provider.h"
#include "features/payments/terminal/terminal_provider.h"
#include "features/payments/terminal/terminal_texts.h"
#include "features/records/payment_records.h"
#include "features/records/payment_text.h"
#include "platform/desktop_opener.h"
#include "support/await_task.h"

#include <gtest/gtest.h>

namespace qw {
namespace {

using test::await;

// Fills only the amount, tip and status; the other columns keep their defaults, so the summary
// cases rest on these three alone.
JobPaymentsTableData row(double amount, std::optional<double> tip, const char* status) {
    JobPaymentsTableData r;
    r.amount = amount;
    r.tipAmount = tip;
    r.status = QString::fromLatin1(status);
    return r;
}

// Each row adds its amount less its tip to the sum of its status: 50 with a tip of 5 adds 45 to
// confirmed, and 30 with a tip of 2.5 adds 27.5 to pending. A missing tip counts as 0. Any other
// status code, even one that differs only in letter case, adds to neither sum.
TEST(PaymentSummary, CountsAmountsLessTipsOfKnownStatusesOnly) {
    struct Case {
        const char* name;
        std::vector<JobPaymentsTableData> rows;
        double confirmed;
        double pending;
    } cases[] = {
        {"a tip never counts", {row(50, 5, "confirmed")}, 45, 0},
        {"pending less its tip", {row(30, 2.5, "pending"), row(20, std::nullopt, "confirmed")}, 20, 27.5},
        {"failed and refunded count for nothing", {row(10, std::nullopt, "failed"), row(10, 1, "refunded")}, 0, 0},
        {"codes are exact", {row(10, std::nullopt, "Confirmed"), row(10, std::nullopt, "detached")}, 0, 0},
        {"sums are rounded", {row(0.1, std::nullopt, "confirmed"), row(0.2, std::nullopt, "confirmed")}, 0.3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The arguments are decimals, rows and the job's total. The total is rounded too: 100.004
        // with two decimals comes out as 100.0.
        const JobPaymentSummary s = summarizePaymentRows(2, c.rows, 100.004);
        EXPECT_DOUBLE_EQ(s.confirmed, c.confirmed);
        EXPECT_DOUBLE_EQ(s.pending, c.pending);
        EXPECT_DOUBLE_EQ(s.total, 100.0);
    }
}

TEST(PaymentSummary, HalfAMinorUnitDecidesPaidInFull) {
    struct Case {
        int decimals;
        double total;
        double confirmed;
        double half;
        bool paid;
        double remaining;
    } cases[] = {
        {2, 100.00, 100.00, 0.005, true, 0}, {2, 100.00, 99.99, 0.005, false, 0.01},
        {0, 10, 9.6, 0.5, true, 0},          {0, 10, 9.4, 0.5, false, 1},
        {2, 50, 60, 0.005, true, 0},         {2, 0, 0, 0.005, true, 0},
        {3, 1.0, 0.99, 0.0005, false, 0.01},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.decimals << " " << c.total << " " << c.confirmed);
        // Built directly rather than from rows, in the order total, confirmed, pending, decimals,
        // so the rounding done while summing plays no part here.
        const JobPaymentSummary s{c.total, c.confirmed, 0, c.decimals};
        EXPECT_DOUBLE_EQ(s.halfMinorUnit(), c.half);
        EXPECT_EQ(s.isFullyPaid(), c.paid);
        EXPECT_DOUBLE_EQ(s.remaining(), c.remaining);
    }
    // Over-collected once more than half a unit beyond the total and the refund.
    const JobPaymentSummary s{100, 120, 0, 2};
    // The argument is what was already refunded: 120 collected, less the total of 100 and the
    // refund of 15, leaves 5.
    EXPECT_DOUBLE_EQ(s.overcollected(15), 5);
    // After a refund of 19.99 there is 0.01 too much, above the limit of 0.005; after 19.996 only
    // 0.004 is left, which counts as settled.
    EXPECT_TRUE(s.isOvercollected(19.99));
    EXPECT_FALSE(s.isOvercollected(19.996));
}

// A reference is "qw-", up to eight characters of the owner id without its hyphens, then the
// number. The attempt is appended only when it is above 0, so a first try and a negative attempt
// look alike. An empty owner is accepted and leaves two hyphens in a row.
TEST(PaymentReference, OwnerPrefixNumberAndRetry) {
    struct Case {
        int attempt;
        QString owner;
        qint64 number;
        QString ref;
    } cases[] = {
        {0, "0f3c9a7e-1b2d-4c5e-8f90-123456789abc", 1700000000000, "qw-0f3c9a7e-1700000000000"},
        {2, "0f3c9a7e-1b2d-4c5e-8f90-123456789abc", 1700000000000, "qw-0f3c9a7e-1700000000000-2"},
        {1, "ab-cde", 5, "qw-abcde-5-1"},
        {0, "12345678", 7, "qw-12345678-7"},
        {0, "", 7, "qw--7"},
        {-1, "x", 7, "qw-x-7"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(buildPaymentReference(c.attempt, c.owner, c.number), c.ref) << c.owner.toStdString();
    // A long owner id gives its first 8 characters only.
    EXPECT_EQ(buildPaymentReference(0, QString(200, QLatin1Char('a')), 1), "qw-aaaaaaaa-1");
}

TEST(ArrivedPayments, PositiveTotalsPerJobInFirstSeenOrder) {
    // The entries hold job, payment and amount. j1 adds up to 5 + 2.5 = 7.5, since its 99 belongs
    // to the payment to be skipped. The entry without a job is dropped, and so is j3, whose 10 and
    // -10 cancel out to 0.
    const QList<ArrivedPayment> entries = {{"j2", "p1", 10},  {"j1", "p2", 5},    {"", "p3", 7},    {"j3", "p4", 10},
                                           {"j3", "p5", -10}, {"j1", "skip", 99}, {"j1", "p6", 2.5}};
    const AmountsByKey totals = sumPositiveAmountsByKey(entries, QStringLiteral("skip"));
    // j2 comes before j1 because its first entry does; the amounts do not decide the order.
    EXPECT_EQ(totals, (AmountsByKey{{"j2", 10}, {"j1", 7.5}}));
    EXPECT_TRUE(sumPositiveAmountsByKey({}, QString()).empty());
}

// The last field of a part marks it as paid through the card provider. Such parts are left out,
// and the others keep their order and all their fields.
TEST(SplitParts, OnlyThosePaidOutsideTheCardProvider) {
    const QList<SplitPart> parts = {
        {"CASH", 10, 20, false}, {"CARD", 15, std::nullopt, true}, {"TRANSFER", 5, std::nullopt, false}};
    EXPECT_EQ(SplitPayment::nonProviderParts(parts), (QList<SplitPart>{parts[0], parts[2]}));
}

// A method code is read whatever its letter case, while a status code must match letter for
// letter: "Card" is known, "Pending" is not. An unknown or absent code gives no value instead of
// falling back to a default, so callers have to handle that case.
TEST(PaymentCodes, MethodsInAnyCaseStatusesExactly) {
    EXPECT_EQ(paymentMethodFromCode(QStringLiteral("transfer")), PaymentMethod::transfer);
    EXPECT_EQ(paymentMethodFromCode(QStringLiteral("Card")), PaymentMethod::card);
    EXPECT_EQ(paymentMethodFromCode(QStringLiteral("cheque")), std::nullopt);
    EXPECT_EQ(paymentMethodFromCode(std::nullopt), std::nullopt);
    EXPECT_EQ(paymentStatusFromCode(QStringLiteral("refunded")), PaymentStatus::refunded);
    EXPECT_EQ(paymentStatusFromCode(QStringLiteral("Pending")), std::nullopt);
    EXPECT_EQ(paymentStatusFromCode(QStringLiteral("detached")), std::nullopt);
    // Methods are stored in capitals, and the reading that ignores case takes them back.
    EXPECT_EQ(storedValue(PaymentMethod::cash), "CASH");
    EXPECT_EQ(paymentMethodLabel(QStringLiteral("card")), translate(QStringLiteral("jobs.payment_card")));
    // A method without a label of its own is shown by its code, unchanged, so an unfamiliar row
    // still says something.
    EXPECT_EQ(paymentMethodLabel(QStringLiteral("voucher")), "voucher");
}

TEST(AmountRules, DifferByHalfAMinorUnitAfterRounding) {
    struct Case {
        int decimals;
        double a;
        double b;
        bool differ;
    } cases[] = {
        {2, 10.004, 10.0, false},   {2, 10.006, 10.0, true}, {0, 10.4, 10.0, false}, {0, 10.6, 10.0, true},
        {2, 100.01, 100.004, true}, {2, -5, -5.001, false},  {2, 0, -0.0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(amountsDiffer(c.decimals, c.a, c.b), c.differ) << c.decimals << " " << c.a << " " << c.b;

    const std::pair<QString, double> cash30{"CASH", 30}, card30{"CARD", 30}, cash20{"CASH", 20};
    // On a tie the first argument wins, so the order of the arguments matters; otherwise the
    // larger amount does, as 30 by card beats 20 in cash.
    EXPECT_EQ(dominantMethodEntry(cash30, card30).first, "CASH");
    EXPECT_EQ(dominantMethodEntry(cash20, card30).first, "CARD");
}

// A status that names no currency, or an empty one, is accepted, and letter case is ignored. Only
// a currency that is named and different is refused, and only the refusal is logged.
TEST(AmountRules, CurrencyOfTheProviderAgainstTheSettings) {
    QStringList lines;
    // The sink holds a reference to the local list, so it has to be removed before this test ends.
    log::setSink([&](const QString& l) { lines << l; });
    CardTransactionStatus s;
    EXPECT_TRUE(currencyMatches(s, QStringLiteral("EUR")));
    s.currency = QStringLiteral("");
    EXPECT_TRUE(currencyMatches(s, QStringLiteral("EUR")));
    s.currency = QStringLiteral("eur");
    EXPECT_TRUE(currencyMatches(s, QStringLiteral("EUR")));
    // Checked before the mismatch, to show that the three accepted cases logged nothing.
    EXPECT_TRUE(lines.isEmpty());
    s.currency = QStringLiteral("USD");
    EXPECT_FALSE(currencyMatches(s, QStringLiteral("EUR")));
    log::setSink({});
    // The line names the provider's currency first and the one from the settings second.
    EXPECT_EQ(lines, QStringList{"[PaymentCollection] tutar yazılmadı: para birimi USD ≠ EUR"});
}

// The currency is given in small letters on purpose: the URL expected below carries "EUR", so the
// conversion is tested along with the rest.
CardReaderRequest request(double amount, int decimals, std::optional<QString> title) {
    CardReaderRequest r;
    r.amount = amount;
    r.currency = QStringLiteral("eur");
    r.ourRef = QStringLiteral("qw-0f3c9a7e-1700000000000");
    r.decimals = decimals;
    r.ownerId = QStringLiteral("job-1");
    r.originName = QStringLiteral("job");
    r.title = std::move(title);
    return r;
}

// The whole URL is compared as text, so a change in the order, the encoding or the set of
// parameters fails here.
TEST(CardReaderUrl, ExactlyTheParametersInTheirOrder) {
    // The owner id is passed first, but in the path the origin comes before it: "job" and then
    // "job-1".
    const QString callback = cardReaderCallbackUrl(QStringLiteral("job-1"), QStringLiteral("job"));
    EXPECT_EQ(callback, "quillworth://sumup-result/job/job-1");
    // Values are form-encoded: a space becomes "+", a real plus sign %2B and the ampersand %26, so
    // none of them can be taken for a separator. The title is trimmed first. The callback is a URL
    // inside a URL, so its colon and slashes are escaped as well.
    EXPECT_EQ(cardReaderPaymentUrl(QStringLiteral("aff key+1"), callback,
                                   request(12.5, 2, QStringLiteral("  Door lock & key  "))),
              "sumupmerchant://pay/1.0?affiliate-key=aff+key%2B1&amount=12.50&total=12.50&currency=EUR"
              "&foreign-tx-id=qw-0f3c9a7e-1700000000000&title=Door+lock+%26+key"
              "&callback=quillworth%3A%2F%2Fsumup-result%2Fjob%2Fjob-1&app-id=com.quillworth.app");
    // A title of blanks only is treated like a missing one and leaves out the parameter. The
    // amount has exactly as many decimals as asked for, and no point when there are none.
    struct Case {
        double amount;
        int decimals;
        std::optional<QString> title;
        const char* amountText;
        bool hasTitle;
    } cases[] = {
        {7, 2, QStringLiteral("   "), "7.00", false},
        {12, 0, std::nullopt, "12", false},
        {1.005, 3, QStringLiteral("Ölçü"), "1.005", true},
    };
    for (const Case& c : cases) {
        const QString url = cardReaderPaymentUrl(QStringLiteral("k"), callback, request(c.amount, c.decimals, c.title));
        // A single arg call fills both places marked %1, so amount and total must agree. The
        // closing "&" keeps "12" from matching the start of "12.00".
        EXPECT_TRUE(url.contains(QStringLiteral("&amount=%1&total=%1&").arg(QLatin1String(c.amountText))))
            << url.toStdString();
        EXPECT_EQ(url.contains(QLatin1String("&title=")), c.hasTitle) << url.toStdString();
    }
    // Letters outside ASCII are escaped as their UTF-8 bytes, two for each of these: "Ö" gives
    // %C3%96.
    EXPECT_TRUE(cardReaderPaymentUrl("k", callback, request(1, 3, QStringLiteral("Ölçü")))
                    .contains("title=%C3%96l%C3%A7%C3%BC"));
    // A number of decimals that cannot be formatted is refused with an exception. The provider's
    // launch, tested further down, turns the same kind of failure into false.
    EXPECT_THROW(cardReaderPaymentUrl("k", callback, request(1, 21, std::nullopt)), std::invalid_argument);
}

// Records what the provider hands to the desktop, and how.
class ModeOpener : public DesktopOpener {
public:
    // Answers yes for every URL, so the outcome of a launch is left to the opener's answer below.
    bool canOpenUrl(const QUrl&) override { return true; }
    // Passes through openUrlIn, so a URL opened without a mode is recorded as well, under
    // platformDefault.
    bool openUrl(const QUrl& url) override { return openUrlIn(url, UrlLaunchMode::platformDefault); }
    bool openUrlIn(const QUrl& url, UrlLaunchMode mode) override {
        // The fully encoded form keeps the percent escapes, so the recorded text can be compared
        // with the URL as it was built.
        opened << url.toString(QUrl::FullyEncoded);
        modes << mode;
        return answer;
    }
    bool openFile(const QString&) override { return false; }
    // What the next launch reports; the test switches it to false to play a desktop that refuses.
    bool answer = true;
    QStringList opened;
    // Grows together with the list of URLs, so the same index in both belongs to the same launch.
    QList<UrlLaunchMode> modes;
};

TEST(CardReaderUrl, LaunchGivesTheOpenersAnswerAndNeverThrows) {
    ModeOpener opener;
    // The opener lives on the stack of this test, so the global instance is reset further down,
    // before the opener is destroyed.
    DesktopOpener::setInstance(&opener);
    SumUpProvider provider(QStringLiteral("aff"), PaymentRepo());
    EXPECT_TRUE(await(provider.launch(request(3, 2, std::nullopt))));
    ASSERT_EQ(opener.opened.size(), 1);
    // The provider adds only its affiliate key and builds the callback from the request's owner id
    // and origin, so the two free functions must give the same URL.
    EXPECT_EQ(opener.opened[0], cardReaderPaymentUrl("aff", cardReaderCallbackUrl("job-1", "job"), request(3, 2, {})));
    // The payment app has to be started as a separate application, not in whatever way the
    // platform would pick by default.
    EXPECT_EQ(opener.modes[0], UrlLaunchMode::externalApplication);
    opener.answer = false;
    // A refusal by the desktop comes back as false. The URL was handed over all the same, which is
    // why two are counted at the end.
    EXPECT_FALSE(await(provider.start(request(3, 2, std::nullopt))));
    QStringList lines;
    log::setSink([&](const QString& l) { lines << l; });
    // With 25 decimals, building the URL throws before the opener is called; the provider catches
    // this, logs one line and answers false.
    EXPECT_FALSE(await(provider.start(request(3, 25, std::nullopt))));
    log::setSink({});
    DesktopOpener::setInstance(nullptr);
    EXPECT_EQ(opener.opened.size(), 2);  // the unformattable amount never reached the desktop
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith("[SumUp] launch failed: ")) << lines[0].toStdString();
    EXPECT_EQ(provider.providerKey(), "sumup");
    EXPECT_EQ(provider.displayName(), "SumUp");
    EXPECT_TRUE(provider.capabilityFlag());
}

// The status is trimmed and read in any letter case, so "SUCCESS " is a success, but it must match
// as a whole: "invalidstate" stays unknown. A failed status becomes cancelled when the cause names
// a cancelled transaction, in either spelling. That cause is compared exactly, so
// "Transaction-Cancelled" remains a failure. A success drops any cause sent with it; the other
// results keep theirs.
TEST(CardReaderReturnMap, ReadsTheAppsStatusFirstMatchWins) {
    struct Case {
        PaymentReturnMap map;
        PaymentResult result;
        std::optional<QString> code;
        std::optional<QString> cause;
    } cases[] = {
        {{}, PaymentResult::unknown, std::nullopt, std::nullopt},
        {{{"smp-status", "invalidstate"}, {"smp-failure-cause", "x"}}, PaymentResult::unknown, std::nullopt, "x"},
        {{{"smp-status", "SUCCESS "}, {"smp-tx-code", "T1"}, {"smp-failure-cause", "x"}},
         PaymentResult::success,
         "T1",
         std::nullopt},
        {{{"smp-status", "failed"}, {"smp-failure-cause", "transaction-cancelled"}},
         PaymentResult::cancelled,
         std::nullopt,
         "transaction-cancelled"},
        {{{"smp-status", "failed"}, {"smp-failure-cause", "transaction-canceled"}},
         PaymentResult::cancelled,
         std::nullopt,
         "transaction-canceled"},
        {{{"smp-status", "Canceled"}}, PaymentResult::cancelled, std::nullopt, std::nullopt},
        {{{"smp-status", "failed"}, {"smp-failure-cause", "Transaction-Cancelled"}, {"smp-tx-code", "T2"}},
         PaymentResult::failed,
         "T2",
         "Transaction-Cancelled"},
    };
    for (const Case& c : cases) {
        const CardReaderReturn r = parseCardReaderReturn(c.map);
        SCOPED_TRACE(c.map.value("smp-status").toStdString());
        EXPECT_EQ(r.result, c.result);
        EXPECT_EQ(r.transactionCode, c.code);
        EXPECT_EQ(r.failureCause, c.cause);
    }
    EXPECT_EQ(cardReaderErrorKey(QStringLiteral("geolocation-required")), "payments.err_geolocation");
    EXPECT_EQ(cardReaderErrorKey(QStringLiteral("invalid-param")), "payments.err_invalid_param");
    EXPECT_EQ(cardReaderErrorKey(QStringLiteral("invalid-token")), "payments.err_invalid_token");
    // A cancelled transaction has no error text, just like a return without a cause, so callers
    // must expect no key here.
    EXPECT_EQ(cardReaderErrorKey(QStringLiteral("transaction-cancelled")), std::nullopt);
    EXPECT_EQ(cardReaderErrorKey(std::nullopt), std::nullopt);
}

// The text key and the result are worked out separately. A known code decides the key before the
// kind is looked at, so 113 gives its failure key even beside a kind that makes the result a
// success. Code 5 has no text of its own and "x" is no number, so both fall back to the kind. The
// result follows the kind alone: code 200 without one stays unknown.
TEST(TerminalReturnMap, FailureKeyByCodeThenKind) {
    struct Case {
        PaymentReturnMap map;
        std::optional<QString> key;
        PaymentResult result;
    } cases[] = {
        {{{"zvt-code", "113"}, {"zvt-kind", "basarili"}}, "terminal.fail_insufficient", PaymentResult::success},
        {{{"zvt-code", "0"}, {"zvt-kind", "basarili"}}, std::nullopt, PaymentResult::success},
        {{{"zvt-code", "197"}, {"zvt-kind", "reddedildi"}}, "terminal.fail_card_unknown", PaymentResult::failed},
        {{{"zvt-code", "200"}}, "terminal.fail_limit", PaymentResult::unknown},
        {{{"zvt-code", "5"}, {"zvt-kind", "reddedildi"}}, "terminal.fail_declined", PaymentResult::failed},
        {{{"zvt-code", "x"}, {"zvt-kind", "paraBirimi"}}, "terminal.fail_currency", PaymentResult::failed},
        {{{"zvt-kind", "baglanti"}}, "terminal.fail_unreachable", PaymentResult::failed},
        {{{"zvt-kind", "teknik"}}, "terminal.fail_technical", PaymentResult::unknown},
        {{{"zvt-kind", "iptal"}}, std::nullopt, PaymentResult::cancelled},
        {{{"zvt-kind", "unknown"}}, "terminal.fail_unknown", PaymentResult::unknown},
        {{}, std::nullopt, PaymentResult::unknown},
    };
    // Parsing a return needs only the map, so one provider with default settings serves all the
    // cases.
    TerminalProvider terminal{TerminalConfig{}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.map.value("zvt-code").toStdString() + "/" + c.map.value("zvt-kind").toStdString());
        EXPECT_EQ(terminalFailureKey(c.map), c.key);
        EXPECT_EQ(terminal.parseReturn(c.map).result, c.result);
        // Only this one kind means that the terminal could not be reached; no code leads to it.
        EXPECT_EQ(isTerminalUnreachable(c.map), c.map.value("zvt-kind") == "baglanti");
    }
    // The terminal's own text is trimmed, and a blank one counts as absent, so no empty message is
    // shown.
    EXPECT_EQ(terminalResultText({{"zvt-text", "  PIN falsch "}}), "PIN falsch");
    EXPECT_EQ(terminalResultText({{"zvt-text", "  "}}), std::nullopt);
}

TEST(PaymentTexts, BlockMessagesAndTheInvoiceQuestion) {
    EXPECT_EQ(paymentBlockMessage(PaymentBlockReason::unsupportedPlatform),
              translate(QStringLiteral("payments.desktop_unsupported")));
    // Goes through all the values of the enum, so a reason added later without a message fails
    // here.
    for (PaymentBlockReason r : enumValues<PaymentBlockReason>()) EXPECT_FALSE(paymentBlockMessage(r).isEmpty());
    InvoiceSettings settings;
    settings.decimalPlaces = 2;
    const InvoiceAmountQuestion q = invoiceAmountDiffersSheet(100, 100.5, settings);
    EXPECT_EQ(q.title, translate(QStringLiteral("payments.invoice_amount_differs_title")));
    // The expected text is formatted with the same settings object, and the amounts go in the
    // order in which they were passed.
    EXPECT_EQ(q.message, translateArgs(QStringLiteral("payments.invoice_amount_differs_body"),
                                       {settings.formatMoney(100), settings.formatMoney(100.5)}));
    // The comparison above would also hold if the translated text had lost its placeholders, so
    // the amount is looked for in the message itself.
    EXPECT_NE(q.message.indexOf(settings.formatMoney(100)), -1);
    EXPECT_EQ(q.yesLabel, translate(QStringLiteral("common.yes")));
    EXPECT_EQ(q.noLabel, translate(QStringLiteral("common.no")));
    EXPECT_EQ(arrivedSaleLine(QStringLiteral("R-7")), translateArgs(QStringLiteral("pos.sale_completed"), {"R-7"}));
}

}  // namespace
}  // namespace qw
