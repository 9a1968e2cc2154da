// Storage through the client: round trip, listing, public and signed
// addresses, and owner folders.
#include "backend_fixture.h"

#include <QNetworkReply>

namespace qw::testing {
namespace {

// Two users signed up through separate clients: `client` acts as A and `clientB` as B. The tests
// begin each object path with a user's id, the folder that decides who may use the file.
class StorageTest : public BackendFixture {
protected:
    void SetUp() override {
        BackendFixture::SetUp();
        userA = signUp(*client, "files-a@example.com");
        clientB = makeClient();
        userB = signUp(*clientB, "files-b@example.com");
    }

    // A plain GET without any key or token.
    std::pair<int, QByteArray> fetch(const QString& url) {
        QNetworkAccessManager nam;
        // Declared after `nam`, so the reply is deleted first; the manager, as its parent, would
        // otherwise delete it once and this pointer a second time.
        std::unique_ptr<QNetworkReply> reply(nam.get(QNetworkRequest(QUrl(url))));
        QEventLoop loop;
        QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
    }

    // Lets other kinds of exception through to the test. When `f` doesn't throw, the failure is
    // recorded and an error of status 0 returned, so the caller runs on and its own status check
    // fails as well.
    StorageError expectStorageError(const std::function<void()>& f, const char* what) {
        try {
            f();
        } catch (const StorageError& e) {
            return e;
        }
        ADD_FAILURE() << what << " did not fail";
        return StorageError(0, "");
    }

    QString userA, userB;
    std::unique_ptr<BackendClient> clientB;
};

TEST_F(StorageTest, UploadDownloadListAndRemove) {
    QByteArray bytes;
    // The pattern repeats after 251 bytes, which divides no power of two, so a lost or swapped
    // block of such a size shows. It includes zero, line breaks and values above 127.
    for (int i = 0; i < 70000; ++i) bytes.append(char(i % 251));
    // The space and the `#` need escaping in an address: a bare `#` would end the path and start
    // the fragment.
    const QString path = userA + "/job 1/photo #1.jpg";
    UploadOptions opt;
    opt.contentType = "image/jpeg";
    EXPECT_EQ(run(client->upload("job-files", path, bytes, opt)), "job-files/" + path);
    EXPECT_EQ(run(client->download("job-files", path)), bytes);

    // No options are given here, so `upsert` is not asked for and the taken path answers 409; with
    // it set, the same path is overwritten.
    const StorageError dup = expectStorageError([&] { run(client->upload("job-files", path, "x")); }, "second upload");
    EXPECT_EQ(dup.status(), 409);
    opt.upsert = true;
    run(client->upload("job-files", path, "replaced", opt));
    EXPECT_EQ(run(client->download("job-files", path)), QByteArray("replaced"));

    run(client->upload("job-files", userA + "/job 1/b.pdf", "pdf"));
    run(client->upload("job-files", userA + "/job 2/c.pdf", "pdf"));
    const Json inFolder = run(client->listObjects("job-files", userA + "/job 1"));
    ASSERT_EQ(inFolder.size(), 2u);
    EXPECT_EQ(inFolder[0]["name"], "b.pdf");
    EXPECT_EQ(inFolder[1]["name"], "photo #1.jpg");
    EXPECT_EQ(inFolder[1]["metadata"]["mimetype"], "image/jpeg");
    // A limit of 1 with the order reversed gives the last name, so sorting has to come before
    // cutting.
    ListOptions desc;
    desc.ascending = false;
    desc.limit = 1;
    EXPECT_EQ(run(client->listObjects("job-files", userA + "/job 1", desc))[0]["name"], "photo #1.jpg");
    const Json top = run(client->listObjects("job-files", userA));
    ASSERT_EQ(top.size(), 2u);
    EXPECT_TRUE(top[0]["id"].is_null()) << "sub-folders list as entries without id";

    // One of the two paths never existed; the answer lists what was removed, hence 1, and the
    // missing one raises no error.
    const Json removed = run(client->removeObjects("job-files", {path, userA + "/job 1/missing.pdf"}));
    EXPECT_EQ(removed.size(), 1u);
    const StorageError gone =
        expectStorageError([&] { run(client->download("job-files", path)); }, "download after remove");
    EXPECT_EQ(gone.status(), 404);
}

TEST_F(StorageTest, FilesStayInTheirOwnersFolder) {
    const QString path = userA + "/secret.txt";
    run(client->upload("vault-files", path, "A only"));
    run(client->upload("job-files", userA + "/shared.txt", "A's job file"));

    struct Case {
        const char* name;
        std::function<void()> call;
    };
    const std::vector<Case> refused = {
        {"B reads A's private file", [&] { run(clientB->download("vault-files", path)); }},
        {"B reads A's file in a public bucket", [&] { run(clientB->download("job-files", userA + "/shared.txt")); }},
        {"B writes into A's folder", [&] { run(clientB->upload("job-files", userA + "/planted.txt", "x")); }},
        {"B overwrites A's file",
         [&] {
             UploadOptions o;
             o.upsert = true;
             run(clientB->upload("vault-files", path, "x", o));
         }},
        {"B signs A's file", [&] { run(clientB->createSignedUrl("vault-files", path, 60)); }},
        {"path escaping the folder", [&] { run(client->upload("job-files", userA + "/../" + userB + "/x.txt", "x")); }},
        {"unknown bucket", [&] { run(client->upload("no-bucket", userA + "/x.txt", "x")); }},
    };
    for (const auto& c : refused) expectStorageError(c.call, c.name);
    // Listing and removing another user's files don't fail; they find nothing. The download below
    // then shows that neither the removal nor the refused overwrite touched the file.
    EXPECT_TRUE(run(clientB->listObjects("vault-files", userA)).empty());
    EXPECT_TRUE(run(clientB->removeObjects("vault-files", {path})).empty());
    EXPECT_EQ(run(client->download("vault-files", path)), QByteArray("A only"));
}

TEST_F(StorageTest, PublicAndSignedAddressesServeWithoutKeys) {
    run(client->upload("company-logos", userA + "/logo.png", "PNG"));
    const auto pub = fetch(client->publicUrl("company-logos", userA + "/logo.png"));
    EXPECT_EQ(pub.first, 200);
    EXPECT_EQ(pub.second, QByteArray("PNG"));

    run(client->upload("vault-files", userA + "/doc.pdf", "PDF"));
    EXPECT_NE(fetch(client->publicUrl("vault-files", userA + "/doc.pdf")).first, 200)
        << "a private bucket has no public address";
    const QString signedUrl = run(client->createSignedUrl("vault-files", userA + "/doc.pdf", 60));
    const auto sig = fetch(signedUrl);
    EXPECT_EQ(sig.first, 200);
    EXPECT_EQ(sig.second, QByteArray("PDF"));
    QString tampered = signedUrl;
    tampered.replace("doc.pdf", "other.pdf");
    EXPECT_NE(fetch(tampered).first, 200);
    // The address was signed for 60 s and served a moment ago; moving the server 120 s on puts it
    // past its end without waiting.
    serverSkewSecs = 120;
    EXPECT_NE(fetch(signedUrl).first, 200) << "signed addresses expire";
}

}  // namespace
}  // namespace qw::testing
