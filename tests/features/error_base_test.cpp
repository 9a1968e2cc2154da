// Every error type of the program is an AppException, so one catch (and
// errorMessageFor) sees them all, with the text they were thrown with.
#include "core/errors.h"
#include "core/invoice_settings.h"
#include "core/json_values.h"
#include "data/local_store.h"
#include "features/sync/apply_conflict_changes.h"
#include "sync/encrypt_service.h"
#include "sync/initial_sync.h"
#include "sync/keychain_encrypt_key_store.h"
#include "sync/sync_engine.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace qw {
namespace {

// Runs a table of lambdas that each bring about one error, some through the real call that fails
// and some by a plain throw, and sends them all through the same catch. Inside that handler
// toString(), what() and errorText() must agree on the text. The encrypt case works on the shared
// EncryptService instance, so the test resets it before that case and again after the loop,
// leaving no state behind for later tests.
TEST(ErrorBase, EveryErrorTypeIsCaughtAsAnAppExceptionWithItsOwnText) {
    struct Case {
        const char* name;
        std::function<void()> raise;
        const char* textStart;
    } const cases[] = {
        {"json format", [] { jsonTextOf(Json(std::numeric_limits<double>::quiet_NaN())); },
         "Converting object to an encodable object failed"},
        {"invoice settings", [] { InvoiceSettings{}.copyWith(Json::parse(R"({"decimal_places":"4"})")); },
         "decimal_places"},
        {"row mapping", [] { InitialSync::mapClients(Json::parse(R"({"id":7})")); }, "clients.id"},
        {"encrypt state",
         [] {
             EncryptService::resetInstance();
             EncryptService::instance().encrypt(QStringLiteral("x"));
         },
         "[EncryptService] Cannot encrypt: service not initialized"},
        {"local store",
         [] {
             throw LocalStoreError(
                 {LocalStoreProblemKind::damaged, QStringLiteral("/data/qw.db"), QStringLiteral("not a database")});
         },
         "damaged: /data/qw.db (not a database)"},
        {"keyring", [] { throw KeyringUnavailable(QStringLiteral("The name is not activatable")); },
         "The name is not activatable"},
        {"sync state", [] { throw SyncStateError("signed-in user changed during the listing; nothing deleted"); },
         "signed-in user changed during the listing"},
        {"queued change", [] { throw UnreadableQueuedChange("unreadable payload"); }, "unreadable payload"},
        // Non-ASCII text keeps its bytes in what() and reads back the same.
        {"conflict table", [] { throw UnknownConflictTableError("bilinmeyen tablo: müşteri"); },
         "bilinmeyen tablo: müşteri"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set only in the AppException handler. The catch-all swallows other types, so a wrong
        // type fails the last check under its case name and the remaining cases still run.
        bool caught = false;
        try {
            c.raise();
        } catch (const AppException& e) {
            caught = true;
            // Only the start is compared, since a text may go on: the sync state one continues
            // with "; nothing deleted".
            EXPECT_TRUE(e.toString().startsWith(QString::fromUtf8(c.textStart))) << e.toString().toStdString();
            EXPECT_EQ(QByteArray(e.what()), e.toString().toUtf8());
            // std::current_exception() holds the error only while the handler runs, so this check
            // must stay inside the catch block.
            EXPECT_EQ(errorText(std::current_exception()), e.toString());
        } catch (...) {}
        EXPECT_TRUE(caught);
    }
    EncryptService::resetInstance();
}

}  // namespace
}  // namespace qw
