// Procedure calls and downloads through the client, alone and many in flight at
// once: every call completes and hands back its own answer intact.
#include "backend_fixture.h"

#include <vector>

namespace qw::testing {
namespace {

class ConcurrentCallsTest : public BackendFixture {
protected:
    void SetUp() override {
        BackendFixture::SetUp();
        // Echoes what arrived so the test sees the exact parameters sent.
        server->registerRpc(
            "echo_params",
            [](dev::RpcContext&, const Json& params) {
                return Json{{"got", params}};
            },
            true);
    }

    // Awaits tasks that are already running, in order, and collects their answers.
    template <typename T> static QCoro::Task<std::vector<T>> collect(std::vector<QCoro::Task<T>> tasks) {
        std::vector<T> out;
        for (auto& t : tasks) {
            T value = co_await std::move(t);
            out.push_back(std::move(value));
        }
        co_return out;
    }
};

TEST_F(ConcurrentCallsTest, ProcedureWithoutParametersSendsEmptyObjectAndReturnsAnswer) {
    // Left out and explicitly null both go out as {} (the server refuses a null body).
    EXPECT_EQ(run(client->rpc("echo_params")).dump(), R"({"got":{}})");
    EXPECT_EQ(run(client->rpc("echo_params", Json())).dump(), R"({"got":{}})");
    EXPECT_EQ(run(client->rpc("echo_params", Json{{"n", 7}})).dump(), R"({"got":{"n":7}})");
}

TEST_F(ConcurrentCallsTest, ManyProceduresInFlightEachGetTheirOwnAnswer) {
    constexpr int kCalls = 24;
    std::vector<QCoro::Task<Json>> tasks;
    for (int i = 0; i < kCalls; ++i) {
        if (i % 3 == 0) {
            tasks.push_back(client->rpc("echo_params"));
        } else {
            tasks.push_back(client->rpc("echo_params", Json{{"n", i}, {"tag", "call-" + std::to_string(i)}}));
        }
    }
    const std::vector<Json> answers = run(collect(std::move(tasks)));
    ASSERT_EQ(int(answers.size()), kCalls);
    for (int i = 0; i < kCalls; ++i) {
        const Json expected = i % 3 == 0 ? Json{{"got", Json::object()}}
                                         : Json{{"got", {{"n", i}, {"tag", "call-" + std::to_string(i)}}}};
        EXPECT_EQ(answers[i].dump(), expected.dump()) << "call " << i;
    }
}

TEST_F(ConcurrentCallsTest, DownloadsInFlightTogetherCompleteWithTheirOwnBytes) {
    const QString user = signUp(*client, "downloads@example.com");
    constexpr int kFiles = 6;
    std::vector<QByteArray> contents;
    for (int f = 0; f < kFiles; ++f) {
        QByteArray bytes;
        // Sizes from empty to well past one network read.
        const int size = f * 40000;
        bytes.reserve(size);
        for (int i = 0; i < size; ++i) bytes.append(char((i * (f + 3)) % 253));
        contents.push_back(bytes);
        run(client->upload("job-files", user + "/many/file-" + QString::number(f) + ".bin", bytes));
    }

    std::vector<QCoro::Task<QByteArray>> tasks;
    for (int f = 0; f < kFiles; ++f)
        tasks.push_back(client->download("job-files", user + "/many/file-" + QString::number(f) + ".bin"));
    const std::vector<QByteArray> got = run(collect(std::move(tasks)));
    ASSERT_EQ(int(got.size()), kFiles);
    for (int f = 0; f < kFiles; ++f) EXPECT_EQ(got[f], contents[f]) << "file " << f;

    // Removing several at once reports each removed object.
    const QStringList paths{user + "/many/file-1.bin", user + "/many/file-2.bin"};
    const Json removed = run(client->removeObjects("job-files", paths));
    ASSERT_TRUE(removed.is_array());
    EXPECT_EQ(removed.size(), 2u);
}

}  // namespace
}  // namespace qw::testing
