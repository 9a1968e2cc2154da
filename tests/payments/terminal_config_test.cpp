// The card terminal's settings and state: the stored form, loading and saving with the
// password in the keyring, the remembered results, minor units, the currency numbers and the
// provider's block reasons.
#include "payments/terminal_fixture.h"

#include "core/log.h"

#include <QFile>
#include <QSignalSpy>

namespace qw::test {
namespace {

// Text that can't be used gives no configuration at all, not one with defaults; defaults stand in
// only for keys that are absent, or for flags that are not booleans.
TEST(TerminalConfigParse, ReadsTheStoredForm) {
    struct Row {
        const char* name;
        const char* text;  // nullptr: nothing stored
        bool readable;
        // The initial values here are what parse() gives for absent keys, so a row spells out just
        // what differs.
        int port = 20007, password = 0;
        bool fis = true, vp = true, vi = true;
        const char* host = "";
        const char* label = "";
    } rows[] = {
        {"nothing stored", nullptr, false},
        {"blank", "  ", false},
        {"not json", "{p:zvt", false},
        {"a list", R"(["zvt"])", false},
        {"only p and h", R"({"p":"zvt","h":"10.0.0.5"})", true, 20007, 0, true, true, true, "10.0.0.5"},
        {"everything",
         R"({"p":"zvt","h":"term","port":22000,"s":123456,"n":"Counter","fis":false,"vp":false,"vi":true})", true,
         22000, 123456, false, false, true, "term", "Counter"},
        {"port as text", R"({"p":"zvt","h":"10.0.0.5","port":"20007"})", false},
        {"password as text", R"({"p":"zvt","h":"10.0.0.5","s":"1"})", false},
        {"fractions cut toward zero", R"({"p":"zvt","h":"x","port":20007.9,"s":12.7})", true, 20007, 12, true, true,
         true, "x"},
        {"host of spaces", R"({"p":"zvt","h":"   "})", false},
        {"host missing", R"({"p":"zvt"})", false},
        {"host as number", R"({"p":"zvt","h":42})", true, 20007, 0, true, true, true, "42"},
        {"host kept untrimmed", R"({"p":"zvt","h":" t1 "})", true, 20007, 0, true, true, true, " t1 "},
        {"other protocol", R"({"p":"opi","h":"x"})", false},
        {"protocol missing", R"({"h":"x"})", false},
        {"flags that are not booleans count as on", R"({"p":"zvt","h":"x","fis":0,"vp":"no","vi":null})", true, 20007,
         0, true, true, true, "x"},
        {"port beyond int", R"({"p":"zvt","h":"x","port":1e30})", false},
    };
    for (const Row& r : rows) {
        // Keeps "nothing stored" apart from stored blank text: a null pointer becomes an empty
        // optional, while "  " is passed on as text. Both must be unreadable.
        const std::optional<QString> text = r.text ? std::optional<QString>(QString::fromUtf8(r.text)) : std::nullopt;
        const std::optional<TerminalConfig> c = TerminalConfig::parse(text);
        // ASSERT, since the checks below dereference c; a row that is rightly unreadable has
        // nothing more to compare and is skipped.
        ASSERT_EQ(c.has_value(), r.readable) << r.name;
        if (!c) continue;
        EXPECT_EQ(c->host, r.host) << r.name;
        EXPECT_EQ(c->port, r.port) << r.name;
        EXPECT_EQ(c->password, r.password) << r.name;
        EXPECT_EQ(c->name, r.label) << r.name;
        EXPECT_EQ(c->receiptOnDevice, r.fis) << r.name;
        EXPECT_EQ(c->defaultForPos, r.vp) << r.name;
        EXPECT_EQ(c->defaultForJobs, r.vi) << r.name;
    }
}

// The host is always set here, so the port alone decides: 1 and 65535 are the outermost usable
// values, 0 and 65536 the first ones outside.
TEST(TerminalConfigParse, UsableOnlyWithAHostAndAPortInRange) {
    struct Row {
        int port;
        bool usable;
    } rows[] = {{0, false}, {1, true}, {65535, true}, {65536, false}, {-5, false}};
    for (const Row& r : rows) {
        TerminalConfig c;
        c.host = "10.0.0.5";
        c.port = r.port;
        EXPECT_EQ(c.isUsable(), r.usable) << r.port;
    }
}

// The exact text is compared, so a change in key order or a new key that is always written fails
// here, even if parse() could still read it.
TEST(TerminalConfigForm, StoredWithoutThePasswordInKeyOrder) {
    TerminalConfig c;
    c.host = QStringLiteral("192.168.1.50");
    c.password = 4711;
    c.name = QStringLiteral("Counter");
    c.defaultForPos = false;
    EXPECT_EQ(c.toJson(),
              R"({"p":"zvt","h":"192.168.1.50","port":20007,"n":"Counter","fis":true,"vp":false,"vi":true})");
    std::optional<TerminalConfig> back = TerminalConfig::parse(c.toJson());
    ASSERT_TRUE(back);
    // The stored form has no "s" key, so parsing gives password 0. It is put back by hand before
    // the whole configurations are compared.
    back->password = c.password;
    EXPECT_EQ(*back, c);
    // A terminal on ISO-8859-1 keeps its set; an unknown set reads as the default.
    c.charset = TerminalCharset::latin1;
    // The charset key comes last and is written for a set other than the default; the text
    // compared above, made with the default, has no "cs".
    EXPECT_TRUE(c.toJson().endsWith(R"("vi":true,"cs":"latin1"})")) << c.toJson().toStdString();
    EXPECT_EQ(TerminalConfig::parse(c.toJson())->charset, TerminalCharset::latin1);
    EXPECT_EQ(TerminalConfig::parse(QStringLiteral(R"({"p":"zvt","h":"x","port":1,"cs":"ebcdic"})"))->charset,
              TerminalCharset::cp437);
}

// A surface's own flag is not enough: the last row has both flags on, but port 0 makes the
// terminal unusable and so the default for neither.
TEST(TerminalConfigForm, DefaultForASurfaceOnlyWhenUsable) {
    struct Row {
        bool vp, vi;
        int port;
        bool pos, jobs;
    } rows[] = {{true, true, 20007, true, true},
                {false, true, 20007, false, true},
                {true, false, 20007, true, false},
                {true, true, 0, false, false}};
    for (const Row& r : rows) {
        TerminalConfig c;
        c.host = QStringLiteral("t");
        c.port = r.port;
        c.defaultForPos = r.vp;
        c.defaultForJobs = r.vi;
        // The point of sale follows defaultForPos and the job screens follow defaultForJobs; the
        // two mixed rows would fail if they were swapped.
        EXPECT_EQ(c.isDefaultFor(TerminalYuzey::pos), r.pos);
        EXPECT_EQ(c.isDefaultFor(TerminalYuzey::isEkrani), r.jobs);
    }
    TerminalConfig c;
    EXPECT_EQ(c.configByte(), 0x18);
    // Print lines are asked for with the print-type bit on top of the other settings.
    c.receiptOnDevice = false;
    // Turning the device receipt off adds 0x82 to 0x18. Masking out the top bit leaves 0x1A, so
    // the 0x02 bit is set as well as the print-type bit.
    EXPECT_EQ(c.configByte(), 0x9A);
    EXPECT_EQ(c.configByte() & 0x7F, 0x1A);
}

// 0.125 at two decimals is 12.5 minor units and becomes 13, while 0.004 is 0.4 and becomes 0.
// 19.99 has no exact double, so cutting instead of rounding could lose a cent. With 0 decimals the
// amount stays as it is.
TEST(TerminalMinorUnits, HalvesAwayFromZero) {
    struct Row {
        double amount;
        int decimals;
        qint64 minor;
    } rows[] = {{12.5, 2, 1250}, {0.125, 2, 13}, {0.004, 2, 0}, {7, 0, 7}, {19.99, 2, 1999}};
    for (const Row& r : rows) EXPECT_EQ(terminalMinorUnits(r.amount, r.decimals), r.minor) << r.amount;
}

using TerminalStorage = TerminalFixture;

// Saving and removing each count one revision, reading counts none. Listeners refresh on this
// signal, so a load that raised it would look like a change of settings.
TEST_F(TerminalStorage, SaveLoadRemoveFollowTheRevision) {
    QSignalSpy revisions(&TerminalState::instance(), &TerminalState::revisionChanged);
    TerminalConfig c = config();
    c.password = 123456;
    c.name = QStringLiteral("Front desk");
    await(saveTerminalConfig(c));
    EXPECT_EQ(revisions.count(), 1);
    EXPECT_TRUE(isTerminalConfigured());
    // The slot keeps no password; the keyring does.
    const QString slot = prefs->value("terminal_slot").toString();
    EXPECT_FALSE(slot.contains("\"s\"")) << slot.toStdString();
    // The password is kept as its decimal digits in text, not as a binary number.
    EXPECT_EQ(keyring->data, QByteArray("123456"));

    // Another run reads both back.
    resetState();
    // resetState() drops what is held in memory but hands the new state the same preferences and
    // keyring, so this load has to join the slot with the password again.
    const std::optional<TerminalConfig> loaded = await(loadTerminalConfig());
    ASSERT_TRUE(loaded);
    EXPECT_EQ(*loaded, c);
    EXPECT_EQ(TerminalState::instance().current(), c);
    EXPECT_EQ(TerminalState::instance().revision(), 0) << "reading is not a change";

    // A new spy for the state after resetState(), counting from zero, so the single signal
    // expected below belongs to the removal.
    QSignalSpy again(&TerminalState::instance(), &TerminalState::revisionChanged);
    await(removeTerminalConfig());
    EXPECT_EQ(again.count(), 1);
    EXPECT_FALSE(prefs->contains("terminal_slot"));
    // Removal has to clear the slot, the keyring entry and the current terminal together; a
    // password left behind would outlast the settings it belongs to.
    EXPECT_FALSE(keyring->data);
    EXPECT_FALSE(isTerminalConfigured());
    EXPECT_FALSE(await(loadTerminalConfig()));
}

// Start-up's restore makes the saved terminal current and counts a revision, so a view
// that was shown while the keyring answered refreshes; without a slot there is none.
TEST_F(TerminalStorage, RestoreAtStartUpMakesTheSavedTerminalCurrentAndTellsItsListeners) {
    TerminalConfig c = config();
    c.password = 42;
    await(saveTerminalConfig(c));
    resetState();
    // Attached after the save and the reset, so the save's own revision is not counted and the one
    // expected below comes from the restore.
    QSignalSpy revisions(&TerminalState::instance(), &TerminalState::revisionChanged);
    await(restoreTerminalConfig());
    EXPECT_EQ(TerminalState::instance().current(), c);
    EXPECT_EQ(revisions.count(), 1);

    // The second round has no slot: restoring must then complete without making any terminal
    // current.
    await(removeTerminalConfig());
    resetState();
    await(restoreTerminalConfig());
    EXPECT_FALSE(TerminalState::instance().current());
    EXPECT_FALSE(isTerminalConfigured());
}

// Loading is what moves the password: a slot that still has "s" is read, the password is written
// to the keyring and the slot is stored again without it. The other settings, such as the name,
// must survive the rewrite.
TEST_F(TerminalStorage, AnOldSlotsPasswordMovesToTheKeyring) {
    prefs->setValue("terminal_slot", R"({"p":"zvt","h":"10.0.0.9","port":20007,"s":4711,"n":"Old"})");
    const std::optional<TerminalConfig> c = await(loadTerminalConfig());
    ASSERT_TRUE(c);
    EXPECT_EQ(c->password, 4711);
    EXPECT_EQ(keyring->data, QByteArray("4711"));
    const QString slot = prefs->value("terminal_slot").toString();
    EXPECT_FALSE(slot.contains("\"s\"")) << slot.toStdString();
    EXPECT_TRUE(slot.contains("\"Old\""));
    EXPECT_TRUE(TerminalState::instance().passwordKeptInKeyring());
    // The next run finds it in the keyring.
    resetState();
    // The slot no longer holds the password, so 4711 can come only from the keyring now.
    EXPECT_EQ(await(loadTerminalConfig())->password, 4711);
}

TEST_F(TerminalStorage, WithoutAKeyringThePasswordLastsThisRunOnly) {
    // From here the keyring refuses reads and writes, so the password can live nowhere but in the
    // terminal state.
    keyring->answering = false;
    prefs->setValue("terminal_slot", R"({"p":"zvt","h":"10.0.0.9","s":4711})");
    EXPECT_EQ(await(loadTerminalConfig())->password, 4711);
    EXPECT_FALSE(TerminalState::instance().passwordKeptInKeyring());
    // The password leaves the slot even though the keyring did not take it: plain text in the
    // preferences is not the fallback.
    EXPECT_FALSE(prefs->value("terminal_slot").toString().contains("4711"));
    TerminalConfig c = config();
    c.password = 2222;
    await(saveTerminalConfig(c));
    EXPECT_FALSE(prefs->value("terminal_slot").toString().contains("2222"));
    EXPECT_EQ(await(loadTerminalConfig())->password, 2222) << "kept for this run";
    resetState();
    // The slot itself survives the reset, so a configuration is still loaded; just its password
    // falls back to 0.
    EXPECT_EQ(await(loadTerminalConfig())->password, 0) << "gone with the run";
}

// One value of the wrong type makes the whole slot unreadable. Loading then gives nothing and
// leaves no current terminal, instead of one with a default port.
TEST_F(TerminalStorage, UnreadableSettingsAreNoTerminal) {
    prefs->setValue("terminal_slot", R"({"p":"zvt","h":"x","port":"20007"})");
    EXPECT_FALSE(await(loadTerminalConfig()));
    EXPECT_FALSE(TerminalState::instance().current());
}

// Eight results are kept. Nine go in under different references, so ref1, the oldest, is dropped
// and ref9 is there.
TEST_F(TerminalStorage, ANinthResultDropsTheOldest) {
    TerminalState& state = TerminalState::instance();
    for (int i = 1; i <= 9; ++i) {
        RememberedTerminalResult r;
        r.result.result = {0, ZvtSonucTuru::basarili, QStringLiteral("ok")};
        r.requestedMinor = i;
        state.remember(QStringLiteral("ref%1").arg(i), r);
    }
    EXPECT_FALSE(state.remembered("ref1"));
    EXPECT_EQ(state.remembered("ref9")->requestedMinor, 9);
    // The same reference again is replaced where it stands, so nothing else is dropped.
    RememberedTerminalResult again;
    again.requestedMinor = 22;
    // ref2 is now the oldest entry and the list is full, so this would push something out if it
    // were added as a new result; ref3 still being there shows that it was not.
    state.remember("ref2", again);
    EXPECT_EQ(state.remembered("ref2")->requestedMinor, 22);
    EXPECT_TRUE(state.remembered("ref3"));
    TerminalProvider provider(config());
    // A forgotten reference is reported as not found and retryable, not as failed: the missing
    // entry says nothing about whether the card was charged.
    EXPECT_EQ(await(provider.checkStatus("ref1", std::nullopt)), CardTransactionStatus::notFoundRetryable());
}

// Every row asks for 1200 minor units, 12.00. A charge of 1250 gives amount 12.5 and tip 0.5; no
// reported charge falls back to the requested 12.0; a charge of 1100 gives 11.0 and no tip, never
// a negative one.
TEST_F(TerminalStorage, StatusLookUpByKind) {
    struct Row {
        ZvtSonucTuru kind;
        std::optional<qint64> charged;
        std::optional<qint64> trace;
        bool found, successful;
        const char* statusText;  // nullptr: not found, retryable
        std::optional<double> amount, tip;
    } rows[] = {
        {ZvtSonucTuru::basarili, 1250, 17, true, true, "SUCCESSFUL", 12.5, 0.5},
        {ZvtSonucTuru::basarili, std::nullopt, std::nullopt, true, true, "SUCCESSFUL", 12.0, std::nullopt},
        {ZvtSonucTuru::basarili, 1100, 3, true, true, "SUCCESSFUL", 11.0, std::nullopt},
        {ZvtSonucTuru::iptal, std::nullopt, 5, true, false, "CANCELLED", std::nullopt, std::nullopt},
        {ZvtSonucTuru::reddedildi, std::nullopt, 6, true, false, "FAILED", std::nullopt, std::nullopt},
        {ZvtSonucTuru::paraBirimi, std::nullopt, 7, true, false, "FAILED", std::nullopt, std::nullopt},
        {ZvtSonucTuru::teknik, std::nullopt, 8, false, false, nullptr, std::nullopt, std::nullopt},
    };
    TerminalProvider provider(config());
    for (const Row& r : rows) {
        RememberedTerminalResult entry;
        entry.result.result.kind = r.kind;
        entry.result.amount = r.charged;
        entry.result.traceNumber = r.trace;
        entry.requestedMinor = 1200;
        entry.decimals = 2;
        // The same reference is used for every row and replaces the entry before it, so each
        // look-up sees its own row's result.
        TerminalState::instance().remember("ref", entry);
        const CardTransactionStatus s = await(provider.checkStatus("ref", std::nullopt));
        const std::string name = memberName(r.kind).toStdString();
        // A technical error is remembered, yet the look-up answers as if nothing were known,
        // because the payment's outcome is open. The other columns don't apply to that row.
        if (!r.statusText) {
            EXPECT_EQ(s, CardTransactionStatus::notFoundRetryable()) << name;
            continue;
        }
        EXPECT_EQ(s.found, r.found) << name;
        EXPECT_EQ(s.successful, r.successful) << name;
        EXPECT_FALSE(s.retryable) << name;
        EXPECT_EQ(s.statusText, QString::fromLatin1(r.statusText)) << name;
        EXPECT_EQ(s.amount, r.amount) << name;
        EXPECT_EQ(s.tipAmount, r.tip) << name;
        // The trace number serves as the transaction code, 17 as "17"; without one the code stays
        // empty instead of becoming "0".
        EXPECT_EQ(s.transactionCode, r.trace ? std::optional<QString>(QString::number(*r.trace)) : std::nullopt);
        // The remembered result gives no card digits, brand or currency, so the status must leave
        // them empty.
        EXPECT_FALSE(s.cardLast4 || s.cardBrand || s.currency) << name;
    }
}

// Rows carry later obstacles along with the one expected, which fixes the order: amount, usable
// terminal, remote switch, currency. The row with amount 0 also has port 0, a disabled route and
// an unknown currency, and must still report the amount.
TEST_F(TerminalStorage, BlockReasonsInTheirOrder) {
    struct Row {
        const char* name;
        double amount;
        int port;
        bool enabled;
        const char* currency;
        std::optional<PaymentBlockReason> reason;
    } rows[] = {
        {"nothing in the way", 10, 20007, true, "eur", std::nullopt},
        {"no amount", 0, 0, false, "XXX", PaymentBlockReason::invalidAmount},
        {"negative", -1, 20007, true, "EUR", PaymentBlockReason::invalidAmount},
        {"no usable terminal", 10, 0, false, "XXX", PaymentBlockReason::notConnected},
        {"switched off", 10, 20007, false, "XXX", PaymentBlockReason::disabledRemotely},
        {"currency without a number", 10, 20007, true, "XXX", PaymentBlockReason::currencyMismatch},
    };
    for (const Row& r : rows) {
        // The state's route check reads this member at the time it is asked, so a row can switch
        // it without resetting the state.
        routeEnabled = r.enabled;
        TerminalConfig c = config();
        c.port = r.port;
        TerminalProvider provider(c);
        EXPECT_EQ(await(provider.blockReason(QString::fromLatin1(r.currency), r.amount)), r.reason) << r.name;
    }
    // The remote switch is asked for under the route name "terminal"; another name would leave the
    // switch without effect.
    EXPECT_TRUE(askedRoutes.contains("terminal"));
}

// Codes are trimmed and matched without regard to case. An empty or unknown code gives no value,
// not 0, so callers can tell it from a real number.
TEST_F(TerminalStorage, CurrencyNumbersFromTheAsset) {
    EXPECT_EQ(currencyNumericCode(" eur "), 978);
    EXPECT_EQ(currencyNumericCode("TRY"), 949);
    EXPECT_EQ(currencyNumericCode("GBP"), 826);
    EXPECT_FALSE(currencyNumericCode(""));
    EXPECT_FALSE(currencyNumericCode("XYZ"));
}

// Without the table even EUR has no number, and the payment is refused before it starts. The
// refused start must not leave the state busy, or it would stand in the way of the next payment.
TEST_F(TerminalStorage, WithoutTheAssetEveryCurrencyBlocksTheTerminal) {
    resetCurrencyNumericCodesForTest(dir.filePath("missing.json"));
    TerminalProvider provider(config());
    EXPECT_EQ(await(provider.blockReason("EUR", 10)), PaymentBlockReason::currencyMismatch);
    EXPECT_FALSE(await(provider.start(request())));
    EXPECT_FALSE(TerminalState::instance().busy());
}

TEST_F(TerminalStorage, AnAssetThatBreaksKeepsWhatWasReadBefore) {
    QFile f(dir.filePath("partial.json"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The entries are read in order: the lower-case code is accepted, the bare 7 is skipped and
    // 756.9 is cut to 756. The number given as text at USD ends the reading, so the valid GBP
    // after it is never reached.
    f.write(
        R"([{"code":"eur","numeric":978},7,{"code":"CHF","numeric":756.9},{"code":"USD","numeric":"840"},{"code":"GBP","numeric":826}])");
    f.close();
    QStringList lines;
    // Set before the table is pointed at the broken file, so the message is caught whether the
    // file is read at once or on the first look-up.
    log::setSink([&](const QString& l) { lines << l; });
    resetCurrencyNumericCodesForTest(f.fileName());
    EXPECT_EQ(currencyNumericCode("EUR"), 978);
    EXPECT_EQ(currencyNumericCode("CHF"), 756);
    EXPECT_FALSE(currencyNumericCode("USD"));
    EXPECT_FALSE(currencyNumericCode("GBP"));
    // The sink holds a reference to the local lines, so it has to be taken out before the test
    // returns.
    log::setSink({});
    // Four look-ups but a single message: the broken file is reported once, not again for each
    // currency asked.
    EXPECT_EQ(lines.filter("[CurrencyNumeric] currencies.json okunamadı: ").size(), 1)
        << lines.join('\n').toStdString();
}

}  // namespace
}  // namespace qw::test
