// A vault secret opened with a key other than its own is always told as such, while
// every value stored in the cipher form so far still opens with the right key.
#include "core/log.h"
#include "sync/encrypt_service.h"

#include <gtest/gtest.h>
#include <random>

namespace qw {
namespace {

const QByteArray kFixtureKey(EncryptService::kKeyBytes, 'k');

// Sealed under kFixtureKey by the program before wrong keys were checked (random IVs).
struct StoredCase {
    const char* plain;
    const char* stored;
};
const StoredCase kStored[] = {
    {"1234", "+hzOiRzHYi83jaMG5WZAhw==:Augr/grtpV7AZOpQRiGgGg=="},
    {"hunter2", "UL//Us+6qol6ykbSweJBow==:XBE9HeuXQvqVH0V92jSPFQ=="},
    {"pässwörd 🔑", "9kXu57/zsKSm7RKZr/S85g==:7BbNGDzxzEzV7Gi/HTBmeA=="},
    {"a", "oCI81KS5jAY3MQe4zszQTA==:0+jLJqdErtBnSA8pwMMw0w=="},
    {"exactly16bytes!!", "JuGssX7nyyfN6He2+Af61Q==:ADjp0ykVcykrZIarH+O7GhmQQLPyCYLA4jwh7O4UmbY="},
    {"Tür 4 – Code 0815, nicht weitergeben",
     "vlzLpOW9bMYYfSNac/m1cQ==:A0oj7x2cFMT7RMuTmRzIs7qSe9B1HhInYPQp4pzXSGbwVjI00YDy2DggydSULvS/"},
    {"\t tab and spaces ", "tJzvOe5IuoQxn4sIXVYKxA==:vfJU2IkiS9jGLXggtT/k1HzQ3zgBh+SSBSGbCGebIzE="},
};

class EncryptWrongKeyTest : public ::testing::Test {
protected:
    void SetUp() override {
        EncryptService::resetInstance();
        log::setSink([this](const QString&) { ++logLines; });
    }
    void TearDown() override {
        log::setSink({});
        EncryptService::resetInstance();
    }
    int logLines = 0;
};

TEST_F(EncryptWrongKeyTest, ValuesStoredBeforeStillOpenWithTheRightKey) {
    EncryptService right;
    right.setKey(kFixtureKey);
    for (const StoredCase& c : kStored)
        EXPECT_EQ(right.decrypt(QString::fromUtf8(c.stored)), QString::fromUtf8(c.plain)) << c.plain;

    // A change queue written then still goes out as typed.
    EncryptService::instance().setKey(kFixtureKey);
    const Json queued =
        Json::parse(R"({"password":"rR4tWESnVJOXUgsp76C5Bw==:qqdvCcpyfDzwyzNEHLG2YRpLQtyTX6uNLHFyj/LVO1g=",)"
                    R"("pin":"+XpGSawDvbHRnOXBuH+lQA==:nKUH3NGjLxa8gcaK85h+bQ=="})");
    EXPECT_EQ(openQueuedVaultSecrets(queued), std::optional<Json>(Json{{"password", "hunter2"}, {"pin", "0815"}}));
}

TEST_F(EncryptWrongKeyTest, EveryWrongKeyIsToldAsAWrongKey) {
    // Fresh values and the stored ones, each under thousands of random keys: about one in 256
    // of them ends on valid padding, so padding alone lets some dozens through here.
    EncryptService right;
    right.setKey(kFixtureKey);
    QStringList sealed;
    for (const StoredCase& c : kStored) sealed << QString::fromUtf8(c.stored);
    for (const char* plain : {"0", "4711", "correct horse battery staple", "Schlüssel für Tor 3"})
        sealed << *right.encrypt(QString::fromUtf8(plain));

    std::mt19937 random(20240611);  // fixed: the same keys every run
    std::uniform_int_distribution<int> byte(0, 255);
    int told = 0;
    QStringList passed;
    for (int k = 0; k < 3000; ++k) {
        QByteArray key(EncryptService::kKeyBytes, Qt::Uninitialized);
        for (char& b : key) b = char(byte(random));
        if (key == kFixtureKey) continue;
        EncryptService wrong;
        wrong.setKey(key);
        for (const QString& s : sealed) {
            const std::optional<QString> opened = wrong.decrypt(s);
            if (opened)
                passed << s + " -> " + *opened;
            else
                ++told;
        }
    }
    EXPECT_TRUE(passed.isEmpty()) << passed.size() << " wrong keys opened a value:\n"
                                  << passed.mid(0, 5).join('\n').toStdString();
    EXPECT_EQ(told, 3000 * sealed.size());
    EXPECT_EQ(logLines, told) << "one log line per value that cannot be opened";
}

TEST_F(EncryptWrongKeyTest, RoundTripsTextAndRefusesWhatCouldNotBeToldFromAWrongKey) {
    EncryptService right;
    right.setKey(kFixtureKey);
    for (const char* plain : {"1", "p@ss w0rd!", "zwei\nZeilen\r\n", "日本語のパスワード", "🔑🚪", "x\ty"})
        EXPECT_EQ(right.decrypt(*right.encrypt(QString::fromUtf8(plain))), QString::fromUtf8(plain)) << plain;
    for (const char* plain : {"bell\a", "nul\x01", "esc\x1b[0m", "del\x7f", "c1\xc2\x85"})
        EXPECT_THROW(right.encrypt(QString::fromUtf8(plain)), EncryptTextError) << plain;
    EXPECT_THROW(right.encrypt(QString(QChar(0xd800))), EncryptTextError) << "a lone surrogate";
}

}  // namespace
}  // namespace qw
