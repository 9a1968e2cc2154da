/*
 * Tests the ONNX Runtime binding from the bottom up: the native text and memory helpers, the
 * loading of a library, a session on a tiny model, and last the move from the GPU to the
 * processor. The load tests feed the loader libraries that each lack or refuse one thing, and tell
 * the failures apart by error type. The session tests share a fixture that loads the runtime anew
 * for each test. The fallback test replaces the callbacks with recorders and compares the exact
 * order in which they are called.
 */
#include "core/state_error.h"
#include "platform/cutout/cutout_fixture.h"
#include "platform/cutout/ort_binding.h"
#include "platform/cutout/ort_model_session.h"

#include <dlfcn.h>
#include <limits>

namespace qw {
namespace {

// CI must have the runtime and the tiny models: a set-up that lost them fails here
// instead of every runtime test quietly skipping.
TEST(CutoutSetUp, RuntimeAndTinyModelsArePresent) {
    // Both conditions must hold to skip: with CI=true the checks below run and fail, while a
    // developer machine that has the runtime runs them as well.
    if (qEnvironmentVariable("CI") != QLatin1String("true") && !test::runtimeReady())
        GTEST_SKIP() << "not under CI; run tools/install-deps.sh and rebuild";
    ASSERT_TRUE(QFile::exists(onnxRuntimeLibraryPath())) << onnxRuntimeLibraryPath().toStdString();
    // EXPECT rather than ASSERT, so that one run names every missing model.
    for (const QString& asset : {MasaustuKesim::kSubjectModel, MasaustuKesim::kSamEncoder, MasaustuKesim::kSamDecoder})
        EXPECT_TRUE(QFile::exists(modelAssetPath(test::tinyModelsDir(), asset))) << asset.toStdString();
    EXPECT_NO_THROW(OrtBinding::load(onnxRuntimeLibraryPath()));
}

// The reader gets a bare address and no length, so it must find the end by itself: the first NUL,
// or 8192 bytes if none comes sooner.
TEST(ReadNativeText, CutsAtNulOr8192BytesAndReplacesMalformedUtf8) {
    const QByteArray long9000(9000, 'a');
    // The malformed row splits its literal because a hex escape swallows all hex digits after it:
    // unsplit, the b would become part of the escape and no longer fit a char.
    const struct {
        const char* name;
        // The explicit 18 in the second row counts 13 letters and spaces, the NUL and the 4 of
        // "tail". Without it QByteArray would itself stop at the NUL and the row would prove
        // nothing about the reader.
        QByteArray bytes;  // with its NUL
        QString expected;
        // An empty QByteArray still has a non-null constData(), so a null address needs a flag of
        // its own.
        bool nullAddress;
    } cases[] = {
        {"null address", {}, QString(), true},
        {"plain", QByteArray("model missing\0tail", 18), QStringLiteral("model missing"), false},
        {"utf-8", QByteArray("açılamadı"), QStringLiteral("açılamadı"), false},
        {"malformed",
         QByteArray("a\xff"
                    "b"),
         QStringLiteral("a\uFFFDb"), false},
        {"no NUL in 8192", long9000, QString(8192, QLatin1Char('a')), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // QString's == treats null and empty as equal, so the first row accepts either.
        EXPECT_EQ(readNativeText(c.nullAddress ? nullptr : c.bytes.constData()), c.expected);
    }
}

TEST(NativeAlloc, ZeroFilledOrFailsWithTheByteCount) {
    auto* block = static_cast<unsigned char*>(nativeAlloc(64));
    EXPECT_EQ(std::count(block, block + 64, 0), 64);
    nativeFree(block);
    // No allocator can meet this request, so it fails without using up memory. The message has to
    // print the count as unsigned: 18446744073709551615 where size_t has 64 bits, not -1.
    const std::size_t huge = std::numeric_limits<std::size_t>::max();
    try {
        nativeAlloc(huge);
        FAIL() << "allocated SIZE_MAX bytes";
    } catch (const NativeAllocationError& error) {
        EXPECT_EQ(error.toString(), QStringLiteral("Could not allocate %1 bytes.").arg(huge));
    }
}

TEST(OrtBindingLoad, FailsWithTheLoadersErrorForMissingOrForeignLibraries) {
    EXPECT_THROW(OrtBinding::load(test::missingLibraryPaths().library), NativeLibraryError);
    // A real library without OrtGetApiBase.
    try {
        OrtBinding::load(QStringLiteral("libm.so.6"));
        FAIL() << "loaded a library without OrtGetApiBase";
    } catch (const NativeLibraryError& error) {
        // Only the symbol's name is looked for, since the loader's wording around it is not fixed
        // by any standard.
        EXPECT_TRUE(error.toString().contains(QStringLiteral("OrtGetApiBase"))) << error.toString().toStdString();
    }
}

TEST(OrtBindingLoad, ALibraryWithoutApiVersion17FailsWithOrtHatasi) {
    try {
        // This library opens and does have the entry symbol; it fails one step later, when asked
        // for version 17. Hence OrtHatasi here and not NativeLibraryError.
        OrtBinding::load(QStringLiteral(QW_ORT_WITHOUT_API));
        FAIL() << "loaded a library without API 17";
    } catch (const OrtHatasi& error) {
        EXPECT_EQ(error.toString(), QStringLiteral("OrtHatasi: OrtApi 17 yok"));
    }
}

TEST(OrtBindingLoad, ATelemetryErrorDoesNotFailTheLoadAndItsStatusIsReleased) {
    const std::unique_ptr<OrtBinding> binding = OrtBinding::load(QStringLiteral(QW_ORT_REFUSING_TELEMETRY));
    ASSERT_TRUE(binding);
    // RTLD_NOLOAD gives a handle only if the library is already in the process, so the counters
    // read below are those of the copy the binding used. The handle adds a reference, which
    // dlclose gives back.
    void* library = dlopen(QW_ORT_REFUSING_TELEMETRY, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_TRUE(library);
    const auto released = reinterpret_cast<int (*)()>(dlsym(library, "fakeOrtReleasedStatuses"));
    const auto environment = reinterpret_cast<const char* (*)()>(dlsym(library, "fakeOrtEnvironment"));
    // Checked before the calls, as calling through a null function pointer would crash the whole
    // test program.
    ASSERT_TRUE(released && environment);
    // Exactly one: 0 would mean the refused call's status leaked, 2 that it was released twice.
    EXPECT_EQ(released(), 1);
    EXPECT_STREQ(environment(), "2 quillworth");  // warning level, the program's log id
    dlclose(library);
}

class OrtSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip raised in SetUp keeps the test body from running, so the bodies can dereference
        // `binding` without checking it.
        QW_REQUIRE_RUNTIME();
        binding = OrtBinding::load(onnxRuntimeLibraryPath());
    }
    QString model(const QString& asset) const { return modelAssetPath(test::tinyModelsDir(), asset); }
    // Outlives the sessions made from it: they are locals of the test body, gone before the
    // fixture is destroyed.
    std::unique_ptr<OrtBinding> binding;
};

TEST_F(OrtSessionTest, ReadsNamesAndRunsTheModel) {
    auto session = OrtModelSession::create(*binding, model(MasaustuKesim::kSamEncoder), true);
    // No GPU provider on Linux: asking for one gives a processor session.
    EXPECT_EQ(binding->appendDmlProvider(), nullptr);
    EXPECT_FALSE(session->usesGpu());
    EXPECT_EQ(session->inputNames(), QStringList{QStringLiteral("input_image")});
    EXPECT_EQ(session->outputNames(), QStringList{QStringLiteral("image_embeddings")});

    // 2 x 3 pixels, the first R G B = 10, 20, 30.
    std::vector<float> pixels(18, 99.0f);
    // 18 floats are 2 x 3 pixels x 3 channels. The rest stay at 99, so reading from a wrong offset
    // would show up in the output.
    pixels[0] = 10;
    pixels[1] = 20;
    pixels[2] = 30;
    const OrtOutputs out =
        session->run({{QStringLiteral("input_image"), {2, 3, 3}, pixels}}, {QStringLiteral("image_embeddings")});
    const OrtOutput& embedding = out.at(QStringLiteral("image_embeddings"));
    EXPECT_EQ(embedding.shape, (std::vector<int64_t>{1, 6, 1, 1}));
    // The tiny model answers with its input's shape (2, 3, 3) followed by the first pixel (10, 20,
    // 30), so one comparison covers both the dimensions and the data handed over.
    EXPECT_EQ(embedding.data, (std::vector<float>{2, 3, 3, 10, 20, 30}));
}

TEST_F(OrtSessionTest, AFailedRunRaisesOrtHatasiAndLeavesTheSessionUsable) {
    auto session = OrtModelSession::create(*binding, model(MasaustuKesim::kSamEncoder));
    const std::vector<float> pixel{1, 2, 3};
    const QString out = QStringLiteral("image_embeddings");
    // One wrong input name, then one wrong output name; the good run after them uses the same
    // session and must not notice either.
    EXPECT_THROW(session->run({{QStringLiteral("no_such_input"), {1, 1, 3}, pixel}}, {out}), OrtHatasi);
    EXPECT_THROW(session->run({{QStringLiteral("input_image"), {1, 1, 3}, pixel}}, {QStringLiteral("nope")}),
                 OrtHatasi);
    const OrtOutputs ok = session->run({{QStringLiteral("input_image"), {1, 1, 3}, pixel}}, {out});
    EXPECT_EQ(ok.at(out).data, (std::vector<float>{1, 1, 3, 1, 2, 3}));

    // Releasing twice is allowed, and the second call changes nothing.
    session->release();
    session->release();
    EXPECT_TRUE(session->released());
}

TEST_F(OrtSessionTest, AMissingModelFileRaisesOrtHatasi) {
    try {
        OrtModelSession::create(*binding, model(QStringLiteral("assets/ml/none/missing.onnx")));
        FAIL() << "opened a missing model";
    } catch (const OrtHatasi& error) {
        EXPECT_TRUE(error.toString().startsWith(QStringLiteral("OrtHatasi: "))) << error.toString().toStdString();
        // The prefix alone would satisfy the check above, so the runtime's own text is checked to
        // be there too.
        EXPECT_GT(error.message().size(), 0);
    }
}

TEST_F(OrtSessionTest, AGpuSessionThatFailsIsMovedToTheProcessorOnceAndOnlyForOrtHatasi) {
    // `first` makes only run 1 throw, so a retry succeeds; `both` makes the retry throw as well.
    enum class Fails { never, first, both };
    const struct {
        const char* name;
        bool gpu;  // the first session is a GPU one
        Fails fails;
        bool ortError;  // the failure is an OrtHatasi (else another error)
        // The order matters: "disable" must come before the second "get", because getSession picks
        // the session by the flag that disabling clears. Otherwise the retry would land on the GPU
        // again.
        QStringList calls;
        QString error;  // the text of the error that reaches the caller; empty: none
    } cases[] = {
        {"a GPU failure retries on the processor",
         true,
         Fails::first,
         true,
         {"get gpu", "body gpu", "disable", "release", "get cpu", "body cpu"},
         {}},
        {"a processor failure is passed on",
         false,
         Fails::first,
         true,
         {"get cpu", "body cpu"},
         QStringLiteral("OrtHatasi: run 1 failed")},
        {"another error is passed on without a retry",
         true,
         Fails::first,
         false,
         {"get gpu", "body gpu"},
         QStringLiteral("other 1")},
        {"the retry's own failure reaches the caller",
         true,
         Fails::both,
         true,
         {"get gpu", "body gpu", "disable", "release", "get cpu", "body cpu"},
         QStringLiteral("OrtHatasi: run 2 failed")},
        {"no failure runs once", true, Fails::never, true, {"get gpu", "body gpu"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One attempt each: `open` keeps the GPU flag even where no GPU provider exists.
        std::unique_ptr<OrtModelSession> gpu = OrtModelSession::open(*binding, model(MasaustuKesim::kSamEncoder), true);
        std::unique_ptr<OrtModelSession> cpu =
            OrtModelSession::open(*binding, model(MasaustuKesim::kSamEncoder), false);
        // The recorded "body gpu" and "body cpu" come from this flag, so the two sessions must
        // differ in it.
        ASSERT_TRUE(gpu->usesGpu());
        ASSERT_FALSE(cpu->usesGpu());
        bool gpuAllowed = c.gpu;
        QStringList calls;
        int bodies = 0;
        // The return type is spelled out because a deduced one would drop the reference and try to
        // copy the session.
        const auto getSession = [&]() -> OrtModelSession& {
            calls << (gpuAllowed ? "get gpu" : "get cpu");
            return gpuAllowed ? *gpu : *cpu;
        };
        const auto body = [&](OrtModelSession& session) {
            calls << (session.usesGpu() ? "body gpu" : "body cpu");
            ++bodies;
            const bool failing = c.fails == Fails::both || (c.fails == Fails::first && bodies == 1);
            // The text carries the run's number, so the error that reaches the caller shows which
            // attempt it came from: "run 2 failed" means the retry's.
            if (failing && c.ortError) throw OrtHatasi(QStringLiteral("run %1 failed").arg(bodies));
            if (failing) throw StateError(QStringLiteral("other %1").arg(bodies));
            return bodies;
        };
        const test::LogCapture log;
        QString error;
        try {
            const int result = runWithGpuFallback<int>(
                getSession, [&] { calls << "release"; },
                [&] {
                    calls << "disable";
                    gpuAllowed = false;
                },
                body);
            // 1 without a retry, 2 after one.
            EXPECT_EQ(result, bodies);  // the answer of the last run
        } catch (const AppException& e) {
            error = e.toString();
        }
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(calls, c.calls);
        // The move is logged once per fallback and not at all otherwise; LogCapture is made anew
        // for each row, so the count is that row's own.
        const int moved = c.calls.contains("disable") ? 1 : 0;
        EXPECT_EQ(log.lines(QStringLiteral("[MasaustuKesim] ekran karti hata verdi, islemciye geciliyor: ")).size(),
                  moved);
    }
}

}  // namespace
}  // namespace qw
