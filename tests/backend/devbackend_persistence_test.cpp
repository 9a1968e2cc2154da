// The stand-in keeps its users, rows, files and signing secret in its data
// folder, and writes the .env the program reads.
#include "backend_fixture.h"

#include <QFile>
#include <QFileInfo>

namespace qw::testing {
namespace {

class DevBackendDataTest : public BackendFixture {};

TEST_F(DevBackendDataTest, EnvFileConfiguresAClient) {
    const QString path = serverDataDir() + "/.env";
    server->writeEnvFile(path);
    // The mask picks out the group and other bits, and none may be set: only the owner can read
    // the keys in the file.
    EXPECT_EQ(QFileInfo(path).permissions() &
                  (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther),
              QFileDevice::Permissions());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const auto env = BackendConfig::parseEnv(f.readAll());
    EXPECT_EQ(env.keys(), QStringList({"SUPABASE_ANON_KEY", "SUPABASE_URL"})) << "nothing but the two keys";
    const BackendConfig cfg = BackendConfig::fromEnvFile(path);
    BackendClient c(cfg, std::make_shared<MemorySessionStore>());
    EXPECT_EQ(run(c.health())["name"], "GoTrue");
    EXPECT_NE(cfg.anonKey, server->serviceKey());
}

TEST_F(DevBackendDataTest, EverythingSurvivesARestart) {
    const QString id = signUp(*client, "stay@example.com");
    run(client->from("clients").insert(Json{{"id", "c1"}, {"name", "Kept"}}).execute());
    run(client->upload("job-files", id + "/a.txt", "kept file"));
    const QString anonKey = server->anonKey();
    QByteArray dbText;
    // With SQLite's write-ahead log, recent writes may still sit in the -wal file, so both are
    // searched. The assertion below keeps an unread database from passing the searches for clear
    // text.
    for (const char* suffix : {"", "-wal"}) {
        QFile db(serverDataDir() + "/devbackend.sqlite" + suffix);
        if (db.open(QIODevice::ReadOnly)) dbText += db.readAll();
    }
    ASSERT_FALSE(dbText.isEmpty());
    EXPECT_FALSE(dbText.contains("secret-pass")) << "no password in clear";
    EXPECT_FALSE(dbText.contains(client->currentSession()->refreshToken.toUtf8())) << "no refresh token in clear";

    // The old server has to be gone before a new one opens the same folder.
    server.reset();
    server = std::make_unique<dev::DevBackend>(serverOptions());
    server->start();
    EXPECT_EQ(server->anonKey(), anonKey) << "the generated secret and key are kept";

    auto again = makeClient();
    // The session was issued before the restart, so its token is accepted only if the signing
    // secret was kept.
    again->setSession(*client->currentSession());
    EXPECT_EQ(run(again->from("clients").select("name").eq("id", "c1").single().execute())["name"], "Kept");
    EXPECT_EQ(run(again->download("job-files", id + "/a.txt")), QByteArray("kept file"));
    const Json more = run(again->from("clients").insert(Json{{"id", "c2"}}).select("record_no").execute());
    // c1 took the first number before the restart, so a count that began again would give 1 here.
    EXPECT_EQ(more[0]["record_no"], 2) << "numbering continues after a restart";
}

TEST(DevBackendSecrets, EachDataFolderGetsItsOwnSecret) {
    // Declared before the servers, so the folders are removed only after both servers are
    // destroyed.
    QTemporaryDir d1, d2;
    auto make = [](const QString& p) {
        dev::DevBackend::Options o;
        o.dataDir = p;
        o.log = [](const QString&) {};
        auto b = std::make_unique<dev::DevBackend>(o);
        b->start();
        return b;
    };
    auto b1 = make(d1.path());
    auto b2 = make(d2.path());
    EXPECT_NE(b1->anonKey(), b2->anonKey());
    EXPECT_EQ(b2->checkAccessToken(b1->anonKey(), nullptr), dev::DevBackend::TokenState::invalid)
        << "a key of one stand-in is not valid at another";
}

}  // namespace
}  // namespace qw::testing
