// Deleting an account over the in-process stand-in: the password check, the other device
// told to sign out, the stored files, the backend account, this device's rows.
#include "settings/settings_fixture.h"

#include "force_logout_root.h"

#include "app/force_logout_watch.h"
#include "app/settings/account_deletion.h"
#include "backend/backend_errors.h"
#include "core/translations.h"
#include "data/app_database.h"
#include "features/documents/local_pdf_cache.h"
#include "ui/app_button.h"
#include "ui/form_text_field.h"
#include "ui/overlay_host.h"
#include "ui/toast.h"
#include "ui/toast_card.h"
#include "ui/ui_test_support.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

using namespace qw;
using namespace qw::settings_testing;

namespace {

// Signs up one account on the in-process server and gives two users the same local rows, so a test
// can check what a deletion removes and what it must leave. The second user exists only as local
// rows and stored files; no account is signed up for it.
class AccountDeletionTest : public SettingsFixture {
protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        ownerId = signUp(*client, "owner@example.test");
        // A second account's rows on this device, which must survive.
        otherId = QStringLiteral("22222222-2222-4222-8222-222222222222");
        for (const QString& uid : {ownerId, otherId}) seedLocalRows(uid);
    }

    // Writes one row into each of the four tables that localRows counts, hence the totals of 4 and
    // 0 in the tests. A table added here must be added there too. The uid is part of the row ids,
    // so the two users' rows do not share one.
    void seedLocalRows(const QString& uid) {
        run(db->execute("INSERT INTO clients (id, user_id, name) VALUES (?, ?, ?)", {"c-" + uid, uid, "Client"}));
        run(db->execute("INSERT INTO todos (id, user_id, task, due_date) VALUES (?, ?, ?, ?)",
                        {"t-" + uid, uid, "Task", "2026-01-01"}));
        run(db->execute(
            "INSERT INTO job_payments (id, user_id, job_id, amount, currency, method) VALUES (?, ?, ?, ?, ?, ?)",
            {"p-" + uid, uid, "j1", 10.0, "EUR", "CASH"}));
        run(db->execute("INSERT INTO card_slips (user_id, our_ref, lines) VALUES (?, ?, ?)",
                        {uid, "qw-j1-" + uid, R"(["APPROVED"])"}));
    }
    int localRows(const QString& uid) {
        int n = 0;
        for (const char* table : {"clients", "todos", "job_payments", "card_slips"}) {
            // The table name is spliced in because an SQL placeholder can stand only for a value;
            // the names come from the fixed list above, while the user id is bound.
            const SqlResult r =
                run(db->select(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE user_id = ?").arg(table), {uid}));
            n += int(r.at(0, 0).toInteger());
        }
        return n;
    }
    // The stand-in keeps an object's bytes in a file named by the hash of its path.
    bool storedAt(const QString& bucket, const QString& path) {
        // The hashed text is the bucket, a slash and the path, and the hex digest is the file
        // name. Looking at the server's disk directly needs no session, so the check still works
        // when the account is gone.
        const QByteArray hash = QCryptographicHash::hash((bucket + '/' + path).toUtf8(), QCryptographicHash::Sha256);
        return QFile::exists(serverDataDir() + "/storage/" + QString::fromLatin1(hash.toHex()));
    }
    bool stored(const QString& bucket, const QString& name) { return storedAt(bucket, ownerId + "/" + name); }
    int ownBackendRows() {
        const dev::Caller serviceRole{QStringLiteral("service_role"), {}};
        int n = 0;
        for (const char* table : {"clients", "todos"})
            for (const Json& row : server->store().select(table, serviceRole))
                if (row.value("user_id", Json()) == Json(ownerId.toStdString())) ++n;
        return n;
    }
    // The client and database are borrowed from the fixture and must outlive the running deletion.
    // The clean-up hook does nothing but count, so a test can tell from cleanups whether the
    // deletion got that far; the real steps are tested under AccountCleanupSteps.
    AccountDeletionDeps deps() {
        AccountDeletionDeps d;
        d.client = client.get();
        d.db = db.get();
        d.cleanup = [this]() -> QCoro::Task<void> {
            ++cleanups;
            co_return;
        };
        d.signInEventWaitMs = 200;
        d.broadcastWaitMs = 2000;
        return d;
    }

    QString ownerId;
    QString otherId;
    int cleanups = 0;
};

}  // namespace

// One of the two wrong passwords is padded with blanks, so trimming the input must not change the
// refusal. Afterwards the file, the local rows, the account and the session must all still be
// there.
TEST_F(AccountDeletionTest, AWrongPasswordRemovesNothing) {
    server->putObject("job-files", ownerId + "/a.pdf", "pdf", "application/pdf");
    for (const char* password : {"not-the-password", "  not-it  "}) {
        SCOPED_TRACE(password);
        EXPECT_EQ(run(deleteAccount(password, deps())), AccountDeletionOutcome::wrongPassword);
    }
    EXPECT_TRUE(stored("job-files", "a.pdf"));
    EXPECT_EQ(localRows(ownerId), 4);
    EXPECT_EQ(cleanups, 0);
    EXPECT_TRUE(server->userIdForEmail("owner@example.test").has_value());
    EXPECT_TRUE(client->currentUser().has_value());
}

TEST_F(AccountDeletionTest, TheWholeRoadLeavesNothingOfTheAccount) {
    // 150 files in one bucket (more than one page of the listing), two in another.
    for (int i = 0; i < 150; ++i)
        server->putObject("inventory-images", ownerId + QStringLiteral("/f%1.jpg").arg(i, 3, 10, QChar('0')), "x",
                          "image/jpeg");
    server->putObject("vehicle-files", ownerId + "/v1.jpg", "x", "image/jpeg");
    // A file of another user in the same bucket catches a deletion that is not limited to the
    // owner's folder.
    server->putObject("vehicle-files", otherId + "/keep.jpg", "x", "image/jpeg");
    run(client->from("clients")
            .insert(Json{{"id", "c1"}, {"user_id", ownerId.toStdString()}, {"name", "A"}})
            .execute());

    // Proves the set-up first: without these two checks, the later ones for absence would also
    // pass if nothing had ever been stored.
    ASSERT_TRUE(stored("inventory-images", "f000.jpg"));
    ASSERT_EQ(ownBackendRows(), 1);

    // The owner's second device, listening on its force-logout channel.
    auto secondDevice = makeClient();
    run(secondDevice->signInWithPassword("owner@example.test", "secret-pass"));
    // The watch and the root refer to the second client, so they are declared after it and
    // destroyed before it.
    ForceLogoutWatch watch(secondDevice.get());
    test::ForceLogoutRoot root(watch, secondDevice.get());
    watch.subscribe();
    // The deletion must not start before the channel is joined, because a device that is not
    // listening yet could miss the message and stay signed in.
    ASSERT_TRUE(waitUntil([&] { return watch.isJoined(); }));

    EXPECT_EQ(run(deleteAccount("secret-pass", deps())), AccountDeletionOutcome::deleted);

    // The message arrives on the second device in its own time, so its sign-out is waited for
    // rather than checked at once.
    ASSERT_TRUE(waitUntil([&] { return !secondDevice->currentUser().has_value(); })) << "the second device signs out";
    // Picks both ends and the two names around 100. If removal stopped after the first hundred
    // files, f100 and f149 would still be stored. The padding to three digits must match the names
    // used for the upload.
    for (int i : {0, 99, 100, 149})
        EXPECT_FALSE(stored("inventory-images", QStringLiteral("f%1.jpg").arg(i, 3, 10, QChar('0')))) << i;
    EXPECT_FALSE(stored("vehicle-files", "v1.jpg"));
    EXPECT_TRUE(storedAt("vehicle-files", otherId + "/keep.jpg"));
    EXPECT_EQ(localRows(ownerId), 0);
    EXPECT_EQ(localRows(otherId), 4) << "another user's rows stay";
    EXPECT_EQ(cleanups, 1);

    // The account is gone: its rows on the backend, and a later sign-in.
    EXPECT_FALSE(server->userIdForEmail("owner@example.test").has_value());
    auto fresh = makeClient();
    // A try block instead of a throw assertion, because the message is checked too. Reaching the
    // line after the sign-in means the account survived, and an exception of another type fails
    // the test by escaping.
    try {
        run(fresh->signInWithPassword("owner@example.test", "secret-pass"));
        ADD_FAILURE() << "a deleted account signed in";
    } catch (const AuthError& e) {
        EXPECT_TRUE(e.message().contains("Invalid login credentials")) << e.message().toStdString();
    }
    EXPECT_EQ(ownBackendRows(), 0) << "the account's rows are gone from the backend";
}

// The fault makes a single call fail, the one that removes the account on the backend. Local rows
// and the clean-up may be touched only after that call has succeeded, so both must be unchanged
// here.
TEST_F(AccountDeletionTest, AFailedDeletionOnTheBackendClearsNothingHere) {
    dev::Fault f;
    f.method = "POST";
    f.pathContains = "rpc/delete_user_account";
    f.status = 500;
    f.times = 1;
    server->injectFault(f);
    EXPECT_EQ(run(deleteAccount("secret-pass", deps())), AccountDeletionOutcome::failed);
    EXPECT_EQ(localRows(ownerId), 4);
    EXPECT_EQ(cleanups, 0);
    EXPECT_TRUE(server->userIdForEmail("owner@example.test").has_value());
    EXPECT_TRUE(
        std::any_of(logs.begin(), logs.end(), [](const QString& l) { return l.contains("Delete Account Error: "); }));
}

TEST_F(AccountDeletionTest, ClearingIsAllOrNothing) {
    // A table late in the order refuses its delete: every earlier table keeps its rows.
    run(db->execute("CREATE TEMP TRIGGER refuse BEFORE DELETE ON payment_connections BEGIN "
                    "SELECT RAISE(ABORT, 'refused'); END"));
    run(db->execute("INSERT INTO payment_connections (id, user_id, provider) VALUES (?, ?, ?)", {"pc", ownerId, "x"}));
    EXPECT_ANY_THROW(run(db->clearUserData(ownerId)));
    EXPECT_EQ(localRows(ownerId), 4);
    // With the trigger gone the same call succeeds, which shows that the failed run left nothing
    // behind that blocks a second one.
    run(db->execute("DROP TRIGGER refuse"));
    run(db->clearUserData(ownerId));
    EXPECT_EQ(localRows(ownerId), 0);
    EXPECT_EQ(localRows(otherId), 4);
}

TEST(AccountCleanupSteps, AFailingStepIsLoggedAndTheNextRuns) {
    QStringList logs;
    log::setSink([&](const QString& line) { logs << line; });
    bool secondRan = false;
    auto first = runCleanupStep(QString::fromUtf8("zamanlanmış bildirimler"), []() -> QCoro::Task<void> {
        throw std::runtime_error("timer gone");
        // Never reached, but a co_return is what makes the lambda a coroutine: the exception is
        // then carried by the task instead of being thrown by the call itself.
        co_return;
    });
    QCoro::waitFor(std::move(first));
    auto second = runCleanupStep("next", [&]() -> QCoro::Task<void> {
        secondRan = true;
        co_return;
    });
    QCoro::waitFor(std::move(second));
    // The sink writes to the local logs, so it has to be replaced before the test returns.
    log::setSink({});
    EXPECT_TRUE(secondRan);
    // The line is built from the prefix, the step's name and the exception's what() text. The
    // Turkish letters check that the name gets through as UTF-8.
    EXPECT_TRUE(logs.contains(QString::fromUtf8("[HesapTemizlik] zamanlanmış bildirimler: timer gone")))
        << logs.join("\n").toStdString();
}

// A step may throw what is not a standard exception; it is logged as well and the next step
// still runs, so the deletion reaches its sign-out.
TEST(AccountCleanupSteps, WhateverAStepThrowsIsLoggedAndTheNextRuns) {
    // A thrown QString has a text, which is logged; a thrown int has none to offer and is logged
    // as an unknown error.
    const struct {
        const char* name;
        std::function<void()> fail;
        const char* logged;
    } cases[] = {
        {"a text", [] { throw QStringLiteral("disk says no"); }, "[HesapTemizlik] pdf arşivi: disk says no"},
        {"a number", [] { throw 42; }, "[HesapTemizlik] pdf arşivi: unknown error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList logs;
        log::setSink([&](const QString& line) { logs << line; });
        bool nextRan = false;
        auto fail = c.fail;
        auto first = runCleanupStep(QString::fromUtf8("pdf arşivi"), [fail]() -> QCoro::Task<void> {
            fail();
            co_return;
        });
        // Whatever the type, nothing may come out of the step, or the steps after it would be
        // skipped.
        EXPECT_NO_THROW(QCoro::waitFor(std::move(first)));
        auto next = runCleanupStep("next", [&]() -> QCoro::Task<void> {
            nextRan = true;
            co_return;
        });
        QCoro::waitFor(std::move(next));
        log::setSink({});
        EXPECT_TRUE(nextRan);
        EXPECT_TRUE(logs.contains(QString::fromUtf8(c.logged))) << logs.join("\n").toStdString();
    }
}

// The clean-up empties this user's copies of printed documents, and never follows a user
// folder that has become a link to somewhere else.
TEST(AccountCleanupSteps, TheDocumentCopiesGoButNothingOutsideTheirFolder) {
    // Reports whether the bytes were really written, so a failed set-up stops the test instead of
    // making a later check for absence pass.
    auto putFile = [](const QString& path) {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write("%PDF-1") > 0;
    };
    const QString folder = LocalPdfCache::instance().directory();
    ASSERT_TRUE(putFile(folder + "/invoices/d1.pdf"));
    QCoro::waitFor(runAccountCleanup());
    EXPECT_FALSE(QFileInfo::exists(folder)) << folder.toStdString();

    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    ASSERT_TRUE(putFile(elsewhere.path() + "/keep.pdf"));
    // Clears the way for the link, which cannot be created over an existing folder.
    QDir(folder).removeRecursively();
    ASSERT_TRUE(QFile::link(elsewhere.path(), folder));
    QCoro::waitFor(runAccountCleanup());
    // A recursive delete that followed the link would have taken keep.pdf with it.
    EXPECT_TRUE(QFileInfo::exists(elsewhere.path() + "/keep.pdf"));
    // Removes the link itself and not its target, so later tests in this process do not write
    // through it.
    QFile::remove(folder);
}

namespace {

// Drives the deletion dialogs in a shown window with real clicks and key presses. Sync and
// sign-out are replaced by counters, while the deletion itself runs against the in-process server.
class DeletionSheetTest : public AccountDeletionTest {
protected:
    void SetUp() override {
        AccountDeletionTest::SetUp();
        window = std::make_unique<QWidget>();
        window->resize(700, 900);
        OverlayHost::install(window.get());
        window->show();
    }
    void TearDown() override {
        window.reset();
        // Objects waiting in deleteLater go only when their event is delivered; doing that here
        // destroys them before the base fixture is taken down.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        AccountDeletionTest::TearDown();
    }
    // A step's new button is found only once the sheet has laid it out: right after a step change
    // it can still be squeezed to no height, where a click misses it.
    AppButton* button(const char* key) {
        for (AppButton* b : window->findChildren<AppButton*>())
            if (b->label() == translate(key) && b->isVisible() && b->height() > 0) return b;
        return nullptr;
    }
    bool tap(const char* key) {
        AppButton* b = nullptr;
        // The condition assigns b while it polls, so the click goes to the button the last poll
        // found.
        if (!waitUntil([&] { return (b = button(key)) != nullptr; })) return false;
        test::mouseClick(b);
        return true;
    }
    QString toastText() { return currentToastEntry() ? currentToastEntry()->message() : QString(); }
    // The number given is what the flow hears about unsynced changes: 1 leads to the question
    // about a sync, 0 to the deletion sheet.
    DeleteAccountFlowDeps flow(int pending) {
        DeleteAccountFlowDeps d;
        d.road = deps();
        d.pendingOps = [pending]() -> QCoro::Task<int> { co_return pending; };
        d.syncNow = [this] { ++syncs; };
        d.signOut = [this]() -> QCoro::Task<void> {
            ++signOuts;
            co_return;
        };
        return d;
    }
    std::unique_ptr<QWidget> window;
    int syncs = 0;
    int signOuts = 0;
};

}  // namespace

TEST_F(DeletionSheetTest, PendingChangesAskForASyncInsteadOfTheSheet) {
    // The flow is started without waiting for it, because it can end only after the taps below;
    // tapped->done tells when it has.
    auto tapped = test::track(onDeleteAccountTapped(window.get(), flow(1)));
    ASSERT_TRUE(tap("settings.sync_now"));
    ASSERT_TRUE(waitUntil([&] { return tapped->done; }));
    EXPECT_EQ(syncs, 1);
    EXPECT_EQ(window->findChild<QWidget*>("steppedSheet"), nullptr);
}

TEST_F(DeletionSheetTest, TheTwoStepsAWrongPasswordAndTheRoadToTheEnd) {
    auto tapped = test::track(onDeleteAccountTapped(window.get(), flow(0)));
    ASSERT_TRUE(tap("settings.delete_permanently"));
    FormTextField* field = nullptr;
    // The password field belongs to the second step, so it appears only after the tap above has
    // been handled.
    ASSERT_TRUE(waitUntil([&] { return (field = window->findChild<FormTextField*>("deletePassword")) != nullptr; }));
    // An empty password does nothing.
    ASSERT_TRUE(tap("settings.delete"));
    EXPECT_NE(button("settings.delete"), nullptr) << "still asking";

    QTest::keyClicks(field->input(), "wrong-one");
    ASSERT_TRUE(tap("settings.delete"));
    // Collected for the failure message only, to show which toasts came up instead of the expected
    // one.
    QStringList seenToasts;
    ASSERT_TRUE(waitUntil([&] {
        if (!toastText().isEmpty() && !seenToasts.contains(toastText())) seenToasts << toastText();
        return toastText() == translate("auth.wrong_password");
    })) << "toasts seen: "
        << seenToasts.join(" | ").toStdString();
    ASSERT_TRUE(waitUntil([&] { return button("settings.delete") != nullptr; })) << "ready for another try";
    // Looked up again, so the test does not depend on the sheet keeping the same field after a
    // refusal. The typed text must still be in it.
    field = window->findChild<FormTextField*>("deletePassword");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), "wrong-one");
    EXPECT_EQ(localRows(ownerId), 4);

    // Without this the next keys would be added to the wrong password that is still there.
    field->input()->clear();
    // The password is used without the blanks around it.
    QTest::keyClicks(field->input(), "  secret-pass ");
    ASSERT_TRUE(tap("settings.delete"));
    // Waits for the end of the flow and for the sign-out as well, which must have been counted
    // exactly once.
    ASSERT_TRUE(waitUntil([&] { return tapped->done && signOuts == 1; }));
    EXPECT_EQ(toastText(), translate("settings.account_deleted_success"));
    EXPECT_EQ(localRows(ownerId), 0);
    EXPECT_FALSE(server->userIdForEmail("owner@example.test").has_value());
}
