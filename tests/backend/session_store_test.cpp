// The kept session: keyring first, a 0600 file while no keyring answers.
#include "backend/session_store.h"
#include "support/await_task.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace qw {
namespace {

// A keyring that can be switched off, as when no Secret Service runs.
class FakeKeyring : public KeyringEntry {
public:
    // While false, read reports no answer, and write and remove return false without touching
    // `stored`, so an old entry survives the outage and turns up again afterwards.
    bool up = true;
    std::optional<QByteArray> stored;

    QCoro::Task<Read> read() override {
        Read r;
        r.answered = up;
        if (up) r.data = stored;
        co_return r;
    }
    QCoro::Task<bool> write(QByteArray data) override {
        if (up) stored = data;
        co_return up;
    }
    QCoro::Task<bool> remove() override {
        if (up) stored.reset();
        co_return up;
    }
};

class KeyringSessionStoreTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::shared_ptr<FakeKeyring> keyring = std::make_shared<FakeKeyring>();
    // Nothing here makes the `data` folder, so the first save to the file has to.
    QString file = dir.filePath("data/session");
    // Declared after `keyring` and `file` because members are built in that order and the store is
    // built from both.
    KeyringSessionStore store{keyring, file};

    std::optional<QByteArray> load() { return test::await(store.load()); }
    void save(const QByteArray& data) { test::await(store.save(data)); }
    void clear() { test::await(store.clear()); }
    QByteArray fileText() {
        QFile f(file);
        // The marker keeps a missing file apart from an empty one.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    }
};

TEST_F(KeyringSessionStoreTest, WithoutKeyringTheSessionLivesInAnOwnerOnlyFile) {
    keyring->up = false;
    EXPECT_EQ(load(), std::nullopt);
    save("token-1");
    EXPECT_EQ(fileText(), "token-1");
    EXPECT_EQ(QFile::permissions(file), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    save("token-2");  // replaced, still owner-only
    EXPECT_EQ(fileText(), "token-2");
    EXPECT_EQ(QFile(file).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup), 0);
    EXPECT_EQ(load(), QByteArray("token-2"));
    EXPECT_EQ(keyring->stored, std::nullopt);
}

TEST_F(KeyringSessionStoreTest, TheSessionMovesToTheKeyringOnceItAnswers) {
    keyring->up = false;
    save("kept-in-file");
    keyring->up = true;
    EXPECT_EQ(load(), QByteArray("kept-in-file"));
    EXPECT_EQ(keyring->stored, QByteArray("kept-in-file"));
    EXPECT_FALSE(QFile::exists(file));
    // The file is gone by now, so the session must still be found without it.
    EXPECT_EQ(load(), QByteArray("kept-in-file"));
}

TEST_F(KeyringSessionStoreTest, TheFileWrittenWhileAwayBeatsAnOlderKeyringEntry) {
    keyring->stored = "old";
    keyring->up = false;
    // The keyring refuses this write and still holds "old", so the next load finds two sessions
    // and has to prefer the file's.
    save("new");
    keyring->up = true;
    EXPECT_EQ(load(), QByteArray("new"));
    EXPECT_EQ(keyring->stored, QByteArray("new"));
}

TEST_F(KeyringSessionStoreTest, SigningOutWhileAwayIsNotUndoneByTheKeyringsOldEntry) {
    keyring->stored = "signed-in-before";
    keyring->up = false;
    // The old entry can't be removed now. The sign-out has to be remembered until a load finds the
    // keyring up, which then deletes the entry instead of returning it.
    clear();
    EXPECT_EQ(load(), std::nullopt);
    keyring->up = true;
    EXPECT_EQ(load(), std::nullopt);
    EXPECT_EQ(keyring->stored, std::nullopt);
    EXPECT_FALSE(QFile::exists(file));
}

TEST_F(KeyringSessionStoreTest, WithTheKeyringNoFileIsLeft) {
    keyring->up = false;
    save("while-away");
    keyring->up = true;
    // Saving to the keyring has to drop the file too; left behind, "while-away" would beat the
    // newer entry at the next load.
    save("now-in-keyring");
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(keyring->stored, QByteArray("now-in-keyring"));
    clear();
    EXPECT_EQ(keyring->stored, std::nullopt);
    EXPECT_EQ(load(), std::nullopt);
}

}  // namespace
}  // namespace qw
