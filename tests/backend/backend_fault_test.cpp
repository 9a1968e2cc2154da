// How a failed backend call is told to the user: which failures point at the address or the
// public key, and which are the server's own.
#include "backend/backend_errors.h"
#include "backend/backend_fault.h"

#include <gtest/gtest.h>

namespace qw {
namespace {

// Builds the client's failures by hand, without a server, and checks how backendFaultOf sorts them
// into kinds and words them for the user. A second test gives addresses straight to addressFault,
// which returns a fault only for an unusable one. The errors travel as exception pointers, so one
// table can hold different types.
template <typename E> std::exception_ptr failure(E e) { return std::make_exception_ptr(std::move(e)); }

TEST(BackendFaults, EachFailureIsToldByWhatTheUserCanDoAboutIt) {
    using K = BackendFaultKind;
    // The status alone does not decide the kind. A 401 saying "Invalid API key" is keyRejected and
    // names the setting, while a 401 with code PGRST301 is accessRefused and shows "HTTP 401"
    // instead.
    const struct {
        const char* name;
        std::exception_ptr error;
        K kind;
        bool namesSetting;
        const char* says;
    } cases[] = {
        {"key refused by the gateway", failure(RestError({}, "Invalid API key", {}, {}, 401)), K::keyRejected, true,
         "SUPABASE_ANON_KEY"},
        {"no key at all", failure(AuthError(401, "No API key found in request")), K::keyRejected, true,
         "SUPABASE_ANON_KEY"},
        {"key refused to a function", failure(FunctionError(401, R"({"message":"Invalid API key"})")), K::keyRejected,
         true, "SUPABASE_ANON_KEY"},
        // An expired or foreign token is the session's matter, not the key's.
        {"expired token", failure(RestError("PGRST301", "JWT expired", {}, {}, 401)), K::accessRefused, false,
         "HTTP 401"},
        {"row rules", failure(AuthError(403, "User not allowed")), K::accessRefused, false, "HTTP 403"},
        {"bad gateway", failure(RestError({}, "<html>502</html>", {}, {}, 502)), K::serverError, false, "HTTP 502"},
        {"missing table", failure(RestError("42P01", "relation does not exist", {}, {}, 404)), K::other, false,
         "relation does not exist"},
        {"web page", failure(UnexpectedAnswerError(200, "text/html; charset=utf-8", "clients")), K::notData, true,
         "SUPABASE_URL"},
        {"refused", failure(NetworkException(QNetworkReply::ConnectionRefusedError, "refused", "http://h:1/rest/v1/x")),
         K::refused, true, "http://h:1"},
        {"auth refused", failure(AuthRetryableError("refused", QNetworkReply::ConnectionRefusedError)), K::refused,
         true, "SUPABASE_URL"},
        {"unknown host", failure(NetworkException(QNetworkReply::HostNotFoundError, "not found", "http://nowhere/x")),
         K::hostNotFound, true, "http://nowhere"},
        {"ftp", failure(NetworkException(QNetworkReply::ProtocolUnknownError, "unknown", "ftp://h/rest/v1/x")),
         K::addressUnusable, true, "http://"},
        {"silent", failure(TimeoutException("no answer", 15000)), K::noAnswer, false, "does not answer"},
    };
    for (const auto& c : cases) {
        // Every case gets the same table name. The web page's error carries "clients" itself as
        // well, and its text must still leave it out because it names a setting.
        const BackendFault f = backendFaultOf(c.error, "clients");
        EXPECT_EQ(f.kind, c.kind) << c.name;
        EXPECT_EQ(f.namesSetting(), c.namesSetting) << c.name;
        EXPECT_TRUE(f.text().contains(QString::fromUtf8(c.says))) << c.name << ": " << f.text().toStdString();
        // The table adds nothing to a wrong setting, which fails every table alike.
        EXPECT_EQ(f.text().contains("clients"), !c.namesSetting) << c.name << ": " << f.text().toStdString();
    }
}

TEST(BackendFaults, OnlyAnHttpAddressOfAServerIsUsable) {
    // The capitals in the last address check that the scheme is compared without regard to letter
    // case.
    for (const QString ok : {"https://abc.supabase.co", "http://127.0.0.1:54321", "HTTP://Example.com"})
        EXPECT_FALSE(addressFault(ok).has_value()) << ok.toStdString();
    for (const QString bad : {"ftp://127.0.0.1:54321", "127.0.0.1:54321", "localhost:54321", "abc.supabase.co",
                              "http://", "https:///rest", ""}) {
        const std::optional<BackendFault> f = addressFault(bad);
        // Stops here if no fault came back, since the lines below read through the optional.
        ASSERT_TRUE(f.has_value()) << bad.toStdString();
        EXPECT_EQ(f->kind, BackendFaultKind::addressUnusable);
        EXPECT_TRUE(f->text().contains("SUPABASE_URL"));
    }
}

}  // namespace
}  // namespace qw
