// The .env asset: parsing and the refusal of empty keys.
#include "backend/backend_config.h"
#include "backend/backend_errors.h"

#include <gtest/gtest.h>

namespace qw {
namespace {

// Feeds .env text to parseEnv, which yields values by key, and passes those on to fromEnv, which
// builds the config or throws BackendConfigError.
TEST(BackendConfig, ParsesEnvLines) {
    const auto env = BackendConfig::parseEnv("# comment\n"
                                             "SUPABASE_URL=\"http://127.0.0.1:54321/\"\n"
                                             "export SUPABASE_ANON_KEY='abc.def' \n"
                                             "OTHER = x # trailing note\n"
                                             "broken line\n");
    EXPECT_EQ(env.value("SUPABASE_URL"), "http://127.0.0.1:54321/");
    EXPECT_EQ(env.value("SUPABASE_ANON_KEY"), "abc.def");
    EXPECT_EQ(env.value("OTHER"), "x");
    // Three of the five lines count: the comment and the line without an equals sign are dropped
    // without an error.
    EXPECT_EQ(env.size(), 3);
    const BackendConfig c = BackendConfig::fromEnv(env);
    EXPECT_EQ(c.url, "http://127.0.0.1:54321") << "no trailing slash";
}

TEST(BackendConfig, EmptyOrMissingKeysStopWithAClearError) {
    // An empty value, one of blanks only, a missing key and an empty text are all refused alike.
    const std::vector<QByteArray> cases = {
        "SUPABASE_URL=\nSUPABASE_ANON_KEY=k\n",
        "SUPABASE_URL=http://x\nSUPABASE_ANON_KEY=  \n",
        "SUPABASE_ANON_KEY=k\n",
        "",
    };
    for (const auto& text : cases) {
        try {
            BackendConfig::fromEnv(BackendConfig::parseEnv(text));
            ADD_FAILURE() << "accepted: " << text.toStdString();
        } catch (const BackendConfigError& e) {
            // The message has to name a setting, so that the user knows what to fill in.
            EXPECT_TRUE(QString(e.what()).contains("SUPABASE_")) << e.what();
        }
    }
}

}  // namespace
}  // namespace qw
