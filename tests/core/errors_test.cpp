/*
 * Pins the exact text that errors and some value types print, and how an error is sorted into
 * connection failure or not. That sorting picks the message key: a connection failure gets the
 * network key and other errors keep the screen's own key. errorMessageFor() then turns the key
 * into text and logs the error under the screen's key. Errors travel through the tables as
 * std::exception_ptr, so one table can hold exceptions, thrown text, a plain int and no error at
 * all. The message tests share the Translations singleton and the global log sink, which their
 * fixture sets up before each test.
 */
#include "core/errors.h"
#include "core/quick_form_memory.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

#include "core/log.h"
#include "core/translations.h"

namespace qw {
namespace {

struct TextCase {
    // Filled while the table is built, so toString() has already run for every row before the
    // first comparison.
    QString actual;
    // UTF-8, since some texts hold Turkish letters; it is compared through QString::fromUtf8 for
    // that reason.
    const char* expected;
};

// The forms follow no single pattern, so each is spelled out. CodedError prints code:detail
// without its class name, and InboundStockError prints a key. ZvtHata drops the colon when it has
// no detail, while OrtHatasi keeps it even before an empty message. Amounts use the shortest text
// that reads back as the same double: 10.0 keeps its ".0", and 0.1 + 0.2 shows as
// 0.30000000000000004.
TEST(ErrorText, ExceptionsPrintTheirFixedForms) {
    const TextCase cases[] = {
        {DosyaYuklenemediException().toString(), "DosyaYuklenemediException"},
        {CodedError(QStringLiteral("client_has_active_jobs"), QStringLiteral("3")).toString(),
         "client_has_active_jobs:3"},
        {CodedError(QStringLiteral("client_has_unpaid_invoices"), QStringLiteral("12")).toString(),
         "client_has_unpaid_invoices:12"},
        {FormLinkOfflineException().toString(), "FormLinkOfflineException"},
        {FormLinkQuotaException().toString(), "FormLinkQuotaException"},
        {InboundStockError().toString(), "inbound.cannot_reverse_negative_stock"},
        {InvoiceHasCreditNoteException(QStringLiteral("CN-2024-007")).toString(),
         "InvoiceHasCreditNoteException: invoice credited by CN-2024-007"},
        {JobHasInvoiceException(QStringLiteral("INV-0012")).toString(),
         "JobHasInvoiceException: job has invoice INV-0012"},
        {JobHasPaymentException().toString(), "JobHasPaymentException: job has a recorded payment"},
        {PropertyHasJobsException(2).toString(), "PropertyHasJobsException: property has 2 jobs"},
        {VehicleHasJobsException(1).toString(), "VehicleHasJobsException: vehicle has 1 jobs"},
        {OrtHatasi(QStringLiteral("libonnxruntime.so.1 yüklenemedi")).toString(),
         "OrtHatasi: libonnxruntime.so.1 yüklenemedi"},
        {OrtHatasi(QString()).toString(), "OrtHatasi: "},
        {VehicleKeyDailyLimitException(5, 5).toString(), "VehicleKeyDailyLimitException(5/5)"},
        {VehicleKeyDailyLimitException().toString(), "VehicleKeyDailyLimitException(0/5)"},
        {RefundExceedsRemainingException(12.5, 10.0).toString(), "RefundExceedsRemainingException: 12.5 > 10.0"},
        {RefundExceedsRemainingException(0.1 + 0.2, 0.3).toString(),
         "RefundExceedsRemainingException: 0.30000000000000004 > 0.3"},
        {ZvtHata(ZvtHataTuru::zamanAsimi, QStringLiteral("8 sn")).toString(), "ZvtHata(zamanAsimi: 8 sn)"},
        {ZvtHata(ZvtHataTuru::baglantiKesildi).toString(), "ZvtHata(baglantiKesildi)"},
        {ZvtHata(ZvtHataTuru::protokol, QStringLiteral("yanıt yerine ZvtApdu(06 1e, 1 bayt)")).toString(),
         "ZvtHata(protokol: yanıt yerine ZvtApdu(06 1e, 1 bayt))"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.actual, QString::fromUtf8(c.expected)) << c.expected;
}

TEST(ErrorText, WhatIsTheUtf8TextForm) {
    const OrtHatasi ort(QStringLiteral("model açılamadı"));
    // what() returns narrow text, so this holds only if the message is encoded as UTF-8.
    EXPECT_STREQ(ort.what(), "OrtHatasi: model açılamadı");
    // Even through the base reference, errorText() gives the full text of the derived error.
    const std::exception& base = ort;
    EXPECT_EQ(errorText(base), QStringLiteral("OrtHatasi: model açılamadı"));
    EXPECT_EQ(errorText(std::make_exception_ptr(std::runtime_error("plain"))), QStringLiteral("plain"));
    // An empty exception_ptr cannot be rethrown to find out what it holds, so it has a text of its
    // own.
    EXPECT_EQ(errorText(std::exception_ptr()), QStringLiteral("null"));
}

TEST(ErrorText, ExceptionsKeepTheirFields) {
    const CodedError coded(QStringLiteral("client_has_active_jobs"), QStringLiteral("3"));
    EXPECT_EQ(coded.code(), QStringLiteral("client_has_active_jobs"));
    EXPECT_EQ(coded.detail(), QStringLiteral("3"));
    // Two different numbers, so swapped arguments would show; the 5/5 case above could not reveal
    // that.
    const VehicleKeyDailyLimitException limit(4, 9);
    EXPECT_EQ(limit.used(), 4);
    EXPECT_EQ(limit.limit(), 9);
    const ZvtHata hata(ZvtHataTuru::reddedildi);
    EXPECT_EQ(hata.kind(), ZvtHataTuru::reddedildi);
    // A detail that was not given is unset, not an empty string, which is how the printed form can
    // leave out the colon.
    EXPECT_FALSE(hata.detail().has_value());
    const RefundExceedsRemainingException refund(3.5, 2.25);
    EXPECT_DOUBLE_EQ(refund.requested(), 3.5);
    EXPECT_DOUBLE_EQ(refund.remaining(), 2.25);
}

TEST(ErrorText, ValueTypesPrintTheirFixedForms) {
    // The currency is set but does not appear in the expected text. In the second result, amount
    // and trace number stay unset and print as null.
    ZvtTurSonucu done;
    done.result = {0, ZvtSonucTuru::basarili, QStringLiteral("no error")};
    done.amount = 1250;
    done.traceNumber = 17;
    done.currency = 978;
    ZvtTurSonucu bare;
    bare.result = {-1, ZvtSonucTuru::teknik, QStringLiteral("completion without status-information")};

    // The platform is left at its default, which the expected text shows as linux. Each side of
    // the arrow is version+build, so 1.2.0 with build 10 prints as 1.2.0+10.
    UpdateInfo update;
    update.currentVersion = QStringLiteral("1.2.0");
    update.currentBuild = 10;
    update.minimumVersion = QStringLiteral("1.3.0");
    update.minimumBuild = 12;
    update.updateUrl = QStringLiteral("https://example.invalid/update");

    QuickFormMemory memory;
    // Only the field names are printed, so what was typed into the form, such as "Ayşe", stays out
    // of the text.
    memory.absorb(Json{{"name", "Ayşe"}, {"phone", "+90 555"}});

    // ZvtApdu prints its two leading numbers as two lower-case hex digits each, so 15 becomes 0f
    // and 0xD1 becomes d1, and gives its data only as a byte count. TakiliKayit prints table,
    // record and operation; its last three fields do not show.
    const TextCase cases[] = {
        {ZvtApdu{6, 15, QByteArray("\x01\x02\x03", 3)}.toString(), "ZvtApdu(06 0f, 3 bayt)"},
        {ZvtApdu{0x80, 0, {}}.toString(), "ZvtApdu(80 00, 0 bayt)"},
        {ZvtApdu{0x06, 0xD1, QByteArray(300, '\0')}.toString(), "ZvtApdu(06 d1, 300 bayt)"},
        {done.toString(), "ZvtTurSonucu(basarili/no error, tutar=1250, iz=17)"},
        {bare.toString(), "ZvtTurSonucu(teknik/completion without status-information, tutar=null, iz=null)"},
        {TakiliKayit{QStringLiteral("invoices"), QStringLiteral("a1b2"), QStringLiteral("UPDATE"),
                     QStringLiteral("23505 invoice_no"), 0, true}
             .toString(),
         "TakiliKayit(invoices/a1b2, UPDATE)"},
        {TakiliKayit{QStringLiteral("jobs"), QStringLiteral("j9"), QStringLiteral("FILE"), std::nullopt, 3, false}
             .toString(),
         "TakiliKayit(jobs/j9, FILE)"},
        {update.toString(), "UpdateInfo(UpdatePlatform.linux: 1.2.0+10 → 1.3.0+12)"},
        {PosBekleyenImza{42, QStringLiteral("id:c-1"), 12550, 3, 5, true}.toString(),
         "PosBekleyenImza(42, id:c-1, 12550, 3 satır, 5 adet, vergi açık)"},
        {PosBekleyenImza{7, QStringLiteral("ad:Mehmet"), 0, 1, 1, false}.toString(),
         "PosBekleyenImza(7, ad:Mehmet, 0, 1 satır, 1 adet, vergi kapalı)"},
        {PosBekleyenImza{}.toString(), "PosBekleyenImza(0, , 0, 0 satır, 0 adet, vergi kapalı)"},
        {memory.toString(), "QuickFormMemory(name, phone)"},
        {QuickFormMemory{}.toString(), "QuickFormMemory()"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.actual, QString::fromUtf8(c.expected)) << c.expected;
    // The update address must not appear in the printed form.
    EXPECT_FALSE(update.toString().contains(update.updateUrl));
    TakiliKayit stuck;
    stuck.tablo = QStringLiteral("jobs");
    stuck.kayit = QStringLiteral("j9");
    // The key is table/record without the operation, so two operations on the same record share
    // one key.
    EXPECT_EQ(stuck.key(), QStringLiteral("jobs/j9"));
}

TEST(ErrorText, PendingSaleFingerprintsCompareByAllSixFields) {
    const PosBekleyenImza base{42, QStringLiteral("id:c-1"), 12550, 3, 5, true};
    EXPECT_EQ(base, (PosBekleyenImza{42, QStringLiteral("id:c-1"), 12550, 3, 5, true}));
    // Each entry differs from base in exactly one field, in field order. If the comparison skipped
    // a field, just that entry would fail and print its text. A new field needs an entry here as
    // well.
    const PosBekleyenImza changed[] = {
        {43, QStringLiteral("id:c-1"), 12550, 3, 5, true}, {42, QStringLiteral("ad:c-1"), 12550, 3, 5, true},
        {42, QStringLiteral("id:c-1"), 12551, 3, 5, true}, {42, QStringLiteral("id:c-1"), 12550, 4, 5, true},
        {42, QStringLiteral("id:c-1"), 12550, 3, 6, true}, {42, QStringLiteral("id:c-1"), 12550, 3, 5, false},
    };
    for (const auto& c : changed) EXPECT_NE(base, c) << c.toString().toStdString();
}

// Plain digits are used from 0.000001 up to below 1e21, and an exponent outside that range. Whole
// numbers get ".0" only in plain form: 1e20 prints all its digits plus ".0", while 1e21 prints as
// 1e+21. Negative zero keeps its sign. The table also covers the smallest and largest finite
// doubles, 5e-324 and 1.7976931348623157e+308.
TEST(ShortestDoubleText, ReadsBackWithPointZeroOnWholeNumbers) {
    struct Case {
        double value;
        const char* expected;
    } const cases[] = {
        {10.0, "10.0"},
        {12.5, "12.5"},
        {0.1, "0.1"},
        {-3.0, "-3.0"},
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {0.30000000000000004, "0.30000000000000004"},
        {123456789.125, "123456789.125"},
        {1e20, "100000000000000000000.0"},
        {1e21, "1e+21"},
        {1.5e21, "1.5e+21"},
        {0.000001, "0.000001"},
        {1e-7, "1e-7"},
        {-1.5e-7, "-1.5e-7"},
        {5e-324, "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
        {std::numeric_limits<double>::infinity(), "Infinity"},
        {-std::numeric_limits<double>::infinity(), "-Infinity"},
    };
    for (const auto& c : cases) EXPECT_EQ(shortestDoubleText(c.value), QString::fromLatin1(c.expected)) << c.expected;
}

// ---------------------------------------------------------------- network failures

struct NetworkCase {
    // Labels the case in failure output; it takes no part in the check.
    const char* name;
    // Can hold a thrown object of any type, which lets the table include a plain int and an empty
    // pointer.
    std::exception_ptr error;
    bool network;
};

// Stores a copy of type E, the type known at the call. Pass the concrete error: through a
// base-class reference the derived part would be cut off.
template <typename E> std::exception_ptr ptr(E e) { return std::make_exception_ptr(std::move(e)); }

// An error type of a higher layer that reports a connection failure itself.
class OfflineError : public AppException {
public:
    // The text holds none of the connection phrases used in the table below, so a true result can
    // only come from the override.
    explicit OfflineError(bool offline) : AppException(QStringLiteral("OfflineError")), offline_(offline) {}
    bool isConnectionFailure() const override { return offline_; }

private:
    bool offline_;
};

// Text is matched in exact letter case and anywhere in the message: "OS Error: Connection refused,
// errno = 111" counts, "connection refused" does not. A thrown QString is read the same way as an
// exception's message. A failure to reach the payment terminal is not a network error, and neither
// is an int or an empty pointer.
TEST(IsNetworkError, ByKindAndByText) {
    const NetworkCase cases[] = {
        {"said by the type", ptr(OfflineError(true)), true},
        {"denied by the type", ptr(OfflineError(false)), false},
        {"timeout", ptr(TimeoutException(QStringLiteral("no answer"), 10000)), true},
        // HTTP answers and program faults are not connection failures.
        // Text forms.
        {"reset", ptr(std::runtime_error("Connection reset by peer")), true},
        {"reset lower case", ptr(std::runtime_error("connection reset by peer")), false},
        {"refused lower case", ptr(std::runtime_error("connection refused")), false},
        {"refused", ptr(std::runtime_error("OS Error: Connection refused, errno = 111")), true},
        {"closed", ptr(std::runtime_error("Connection closed before full header was received")), true},
        {"socket text", ptr(std::runtime_error("SocketException: Failed host lookup: 'x.supabase.co'")), true},
        {"client", ptr(std::runtime_error("ClientException with SocketException")), true},
        {"lookup", ptr(std::runtime_error("Failed host lookup")), true},
        {"unreachable", ptr(std::runtime_error("Network is unreachable")), true},
        {"unreachable lower", ptr(std::runtime_error("network is unreachable")), false},
        {"timeout text", ptr(std::runtime_error("TimeoutException after 0:00:10.000000")), true},
        {"xhr", ptr(std::runtime_error("XMLHttpRequest error.")), true},
        {"fetch", ptr(std::runtime_error("TypeError: Failed to fetch")), true},
        {"thrown text", ptr(QStringLiteral("Connection reset")), true},
        // Other errors.
        {"database", ptr(std::runtime_error("database is locked")), false},
        {"coded", ptr(CodedError(QStringLiteral("client_has_active_jobs"), QStringLiteral("1"))), false},
        {"payment", ptr(JobHasPaymentException()), false},
        {"terminal", ptr(ZvtHata(ZvtHataTuru::baglanamadi)), false},
        {"not an exception", ptr(42), false},
        {"nothing", std::exception_ptr(), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isNetworkError(c.error), c.network) << c.name;
        // The same case must also steer the key: a connection failure replaces the screen's key
        // with errors.no_connection, and anything else leaves jobs.save_error as it was.
        EXPECT_EQ(pickErrorMessageKey(c.error, QStringLiteral("jobs.save_error")),
                  c.network ? QStringLiteral("errors.no_connection") : QStringLiteral("jobs.save_error"))
            << c.name;
    }
}

TEST(IsNetworkError, ReferencesAndTextsAgreeWithCaughtErrors) {
    const TimeoutException timeout(QStringLiteral("no answer"));
    // The cast selects the std::exception overload, which must still answer by the object's real
    // type.
    EXPECT_TRUE(isNetworkError(static_cast<const std::exception&>(timeout)));
    EXPECT_FALSE(isNetworkError(static_cast<const std::exception&>(OfflineError(false))));
    EXPECT_TRUE(isNetworkError(QStringLiteral("Connection refused")));
    EXPECT_FALSE(isNetworkError(QString()));
}

// ---------------------------------------------------------------- user messages

class ErrorMessageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Translations is shared by the whole process, so a state left by an earlier test could
        // change the expected texts.
        Translations::instance().reset();
        log::setSink([this](const QString& line) {
            // Keeps only error lines, so other log output cannot upset the exact comparisons
            // below.
            if (line.startsWith(QLatin1String("[Hata]"))) lines << line;
        });
    }
    // The sink captures this, so it has to go before the fixture is destroyed; a later log line
    // would otherwise write into a dead object.
    void TearDown() override { log::setSink({}); }
    QStringList lines;
};

// The screen's own key is used for any other error; the log names that key.
// (Here the screen key is one with English text and the network key is not.)
TEST_F(ErrorMessageTest, OtherErrorsShowTheScreenKey) {
    const QString screenKey = QStringLiteral("errors.no_connection");
    // Has no text, so it is shown as it stands and cannot be confused with the translated screen
    // key.
    const QString networkKey = QStringLiteral("sync.offline_not_a_key");
    struct Case {
        std::exception_ptr error;
        bool network;
        // The whole expected line. The time-out row shows the network key to the user, yet its log
        // line still names the screen key.
        const char* logged;
    } const cases[] = {
        {ptr(CodedError(QStringLiteral("client_has_active_jobs"), QStringLiteral("3"))), false,
         "[Hata] errors.no_connection: client_has_active_jobs:3"},
        {ptr(std::runtime_error("connection refused")), false, "[Hata] errors.no_connection: connection refused"},
        {ptr(42), false, "[Hata] errors.no_connection: unknown error"},
        {std::exception_ptr(), false, "[Hata] errors.no_connection: null"},
        {ptr(TimeoutException()), true, "[Hata] errors.no_connection: TimeoutException"},
    };
    for (const auto& c : cases) {
        // Emptied for each case, because the whole list is compared below: one call must log
        // exactly one error line.
        lines.clear();
        QString shown;
        // Building a message must not throw, even for an int or an empty pointer. The variable
        // sits outside the macro so the result can be checked afterwards.
        EXPECT_NO_THROW(shown = errorMessageFor(c.error, screenKey, networkKey));
        // A key without text shows as the key itself.
        EXPECT_EQ(shown, c.network ? networkKey : translate(screenKey)) << c.logged;
        EXPECT_EQ(lines, QStringList{QString::fromUtf8(c.logged)});
    }
}

TEST_F(ErrorMessageTest, ReferenceAndTextOverloadsAgree) {
    const std::runtime_error reset("Connection reset by peer");
    // Without a third argument the network key is errors.no_connection. The key x.y has no text,
    // so it comes back unchanged when the error is not a connection failure.
    EXPECT_EQ(errorMessageFor(reset, QStringLiteral("x.y")), translate(QStringLiteral("errors.no_connection")));
    EXPECT_EQ(errorMessageFor(QStringLiteral("Connection reset"), QStringLiteral("x.y")),
              translate(QStringLiteral("errors.no_connection")));
    EXPECT_EQ(errorMessageFor(QStringLiteral("disk full"), QStringLiteral("x.y")), QStringLiteral("x.y"));
    // Looks at the last call only; text passed directly is logged in the same form as an
    // exception.
    EXPECT_EQ(lines.last(), QStringLiteral("[Hata] x.y: disk full"));
}

}  // namespace
}  // namespace qw
