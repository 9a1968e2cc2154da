/*
 * Runs the account operations against the backend client and publishes their outcome as one
 * AuthState. An operation typically sets loading, awaits the client, then sets either data or an
 * error key, and each of these steps emits stateChanged. Most operations turn exceptions into
 * state, whereas resendSignupConfirmation lets them reach its caller. The e-mail and password of a
 * sign-up, or of a sign-in refused for an unconfirmed address, stay in memory so that
 * signInWithPendingCredentials can finish the job later. One process-wide controller is created on
 * demand or supplied through setInstance.
 */
#include "app/auth/auth_controller.h"

#include "app/auth/auth_errors.h"
#include "backend/backend_client.h"
#include "backend/backend_errors.h"
#include "core/log.h"
#include "core/startup_pieces.h"
#include "core/translations.h"

#include <QFile>
#include <QSysInfo>

namespace qw {

namespace {

// g_owned is true only for a controller that instance() created, and setInstance deletes the old
// one only in that case.
AuthController* g_instance = nullptr;
bool g_owned = false;

const QString kUnknownError = QStringLiteral(QW_TR_KEY("errors.unknown_error"));
const QString kPhoneInvalid = QStringLiteral(QW_TR_KEY("auth.phone_invalid"));

QString authFailureLine(const AuthError& e) {
    return QStringLiteral("[AuthController] Supabase AuthException: ") + e.message() + QStringLiteral(" (Status: ") +
           QString::number(e.status()) + QLatin1Char(')');
}

// A missing field, a value that is not an array and an empty array all count as having no
// identities.
bool hasIdentities(const AuthUser& user) {
    const auto it = user.raw.find("identities");
    return it != user.raw.end() && it->is_array() && !it->empty();
}

}  // namespace

DeviceDescription readDeviceDescription() {
    // The static keeps the first answer for the life of the process, so later calls do not ask the
    // system again.
    static const DeviceDescription once = [] {
        DeviceDescription d;
        d.deviceId = QString::fromLatin1(QSysInfo::machineUniqueId()).trimmed();
        if (d.deviceId.isEmpty()) d.deviceId = QStringLiteral("Unknown");
        d.name = QSysInfo::prettyProductName();
        return d;
    }();
    return once;
}

AuthController::AuthController(BackendClient* client, QObject* parent)
    : QObject(parent),
      client_(client),
      redirectUrl_(QString::fromUtf8(qgetenv("QW_AUTH_REDIRECT_URL"))),
      describe_(&readDeviceDescription) {
    // An unset variable and an empty one both read as an empty string and lead to the built-in
    // address.
    if (redirectUrl_.isEmpty()) redirectUrl_ = QStringLiteral("https://quillworth.app/auth/callback/");
}

AuthController::~AuthController() {
    // Forgetting a destroyed controller makes the next instance() call create a new one instead of
    // returning a dangling pointer. A controller that is not the current one leaves the globals
    // alone.
    if (g_instance == this) {
        g_instance = nullptr;
        g_owned = false;
    }
}

AuthController& AuthController::instance() {
    if (!g_instance) {
        g_instance = new AuthController();
        g_owned = true;
    }
    return *g_instance;
}

void AuthController::setInstance(AuthController* controller) {
    // Passing the current controller again does not delete it, but ownership then moves to the
    // caller, since g_owned ends up false.
    if (g_owned && g_instance && g_instance != controller) {
        AuthController* old = g_instance;
        // Cleared before the delete, so the destructor does not take the old controller for the
        // current one.
        g_instance = nullptr;
        delete old;
    }
    g_instance = controller;
    g_owned = false;
}

BackendClient* AuthController::client() const {
    // client_ is a QPointer and turns null when its client is destroyed, after which the
    // process-wide client is used. With neither present this throws, so callers use the result
    // unchecked and should call it where an exception is handled.
    BackendClient* c = client_ ? client_.data() : BackendClient::instance();
    if (!c) throw BackendConfigError(QStringLiteral("No backend client"));
    return c;
}

void AuthController::setState(AuthState state) {
    // The new state is stored before the signal goes out, so a slot that reads state() sees the
    // new value.
    state_ = std::move(state);
    emit stateChanged();
}

void AuthController::setLoading() {
    // Each setter starts from a fresh AuthState, so the previous user and error key vanish as soon
    // as an operation begins. hasUser() is therefore false during loading even for someone who is
    // signed in.
    AuthState s;
    s.kind = AuthState::Kind::loading;
    setState(std::move(s));
}

void AuthController::setData(std::optional<AuthUser> user) {
    // The kind defaults to data; an empty user here means that nobody is signed in.
    AuthState s;
    s.user = std::move(user);
    setState(std::move(s));
}

void AuthController::setError(const QString& key) {
    AuthState s;
    s.kind = AuthState::Kind::error;
    s.errorKey = key;
    setState(std::move(s));
}

void AuthController::clearPending() {
    pendingEmail_.reset();
    pendingPassword_.reset();
}

bool AuthController::takeDiscardUnsent() {
    // Reading resets the flag, so a second call returns false until another sign-out sets it.
    const bool v = discardUnsent_;
    discardUnsent_ = false;
    return v;
}

// The arguments are taken by value because the coroutine still needs them after it suspends, when
// the caller's own strings may be gone.
QCoro::Task<void> AuthController::signIn(QString email, QString password) {
    setLoading();
    try {
        auto sessionTask = client()->signInWithPassword(email, password);
        const AuthSession session = co_await std::move(sessionTask);
        if (!session.user.id.isEmpty()) {
            debugLog(QStringLiteral("[AuthController] User logged in. Initializing services for UID: ") +
                     session.user.id);
            // The device is registered without being awaited, so a slow or failing call does not
            // hold up the sign-in. The controller is passed as a parameter and not captured: the
            // lambda object dies at the end of this statement, while parameters live on in the
            // coroutine's frame.
            [](AuthController* self) -> QCoro::Task<void> {
                auto task = self->registerDevice();
                co_await std::move(task);
            }(this);
        }
        setData(session.user);
    } catch (const AuthError& e) {
        debugLog(authFailureLine(e));
        const QString key = authErrorKeyFor(e);
        // Only an unconfirmed address keeps the credentials, since the same pair can succeed once
        // the address is confirmed. Any other failure drops them.
        if (key == QLatin1String("auth.email_not_confirmed")) {
            pendingEmail_ = email;
            pendingPassword_ = password;
        } else {
            clearPending();
        }
        setError(key);
    } catch (...) {
        debugLog(QStringLiteral("[AuthController] Unexpected Auth Error: ") + exceptionText(std::current_exception()));
        clearPending();
        setError(kUnknownError);
    }
}

QCoro::Task<void> AuthController::signUp(QString email, std::optional<QString> fullName, QString password,
                                         std::optional<QString> phone) {
    setLoading();
    try {
        if (phone) {
            const QString fn = QStringLiteral("is_phone_available");
            Json params = Json::object();
            // A malformed number throws PhoneFormatError here, before any request is sent, and
            // ends as the invalid phone error.
            params["p_phone"] = normalizePhone(*phone).toStdString();
            auto answerTask = client()->rpc(fn, params);
            const Json answer = co_await std::move(answerTask);
            // Only a boolean true means that the number is free; null, a string or an object is
            // treated as taken.
            if (!(answer.is_boolean() && answer.get<bool>())) {
                clearPending();
                setError(QStringLiteral(QW_TR_KEY("auth.phone_in_use")));
                co_return;
            }
        }
        // Stored before the request, so the failure paths below each have to clear them. They
        // remain only when the sign-up was accepted.
        pendingEmail_ = email;
        pendingPassword_ = password;
        Json data = Json::object();
        if (fullName && !fullName->isEmpty()) data["full_name"] = fullName->toStdString();
        if (phone) data["phone"] = phone->trimmed().toStdString();
        auto rTask = client()->signUp(email, password, data, redirectUrl_);
        const AuthResponse r = co_await std::move(rTask);
        // The session's user is preferred, and without a session the bare user of the answer is
        // used, which may be absent.
        std::optional<AuthUser> user = r.session ? std::optional<AuthUser>(r.session->user) : r.user;
        // An address that already has an account comes back without an error
        // but with no identities; a new account never carries a session then.
        if (user && !r.session && !hasIdentities(*user)) {
            clearPending();
            setError(QStringLiteral(QW_TR_KEY("auth.email_in_use")));
            co_return;
        }
        // A new account awaiting confirmation is published here too, so hasUser() can be true
        // while there is no session.
        setData(std::move(user));
    } catch (const PhoneFormatError& e) {
        debugLog(QStringLiteral("[AuthController] SignUp phone format error: ") + e.toString());
        clearPending();
        setError(kPhoneInvalid);
    } catch (const AuthError& e) {
        debugLog(authFailureLine(e));
        clearPending();
        setError(authErrorKeyFor(e));
    } catch (...) {
        debugLog(QStringLiteral("[AuthController] Unexpected Auth Error: ") + exceptionText(std::current_exception()));
        clearPending();
        setError(kUnknownError);
    }
}

QCoro::Task<void> AuthController::signOut(bool discardUnsent) {
    clearPending();
    // Set before setLoading emits its signal and before the first await, so whatever reacts to the
    // sign-out can already read it through takeDiscardUnsent.
    discardUnsent_ = discardUnsent;
    // The steps are optional, and calling an empty std::function would throw, hence the test
    // before each one.
    if (signOutSteps_.clearRecordCountCache) signOutSteps_.clearRecordCountCache();
    setLoading();
    if (signOutSteps_.unregisterPushToken) {
        // This step has its own try block so that a failure is logged and the sign-out still goes
        // on. It runs ahead of the client's signOut, which ends the session.
        try {
            {
                auto task_ = signOutSteps_.unregisterPushToken();
                co_await std::move(task_);
            }
        } catch (...) {
            debugLog(QStringLiteral("[signOut] token unregister failed: ") + exceptionText(std::current_exception()));
        }
    }
    try {
        // From here on a failure of any step skips the rest and ends in the sign_out_failed error.
        if (signOutSteps_.releasePaymentListeners) signOutSteps_.releasePaymentListeners();
        {
            // As signOutByUser, on the controller's own client.
            auto task_ = client()->signOut(SignOutReason::userRequested);
            co_await std::move(task_);
        }
        // Runs only once the backend sign-out has returned, and before setData, so listeners told
        // that there is no user find the repositories already reset.
        if (signOutSteps_.resetRepositories) signOutSteps_.resetRepositories();
        setData(std::nullopt);
    } catch (...) {
        debugLog(QStringLiteral("[signOut] failed: ") + exceptionText(std::current_exception()));
        setError(QStringLiteral(QW_TR_KEY("auth.sign_out_failed")));
    }
}

QCoro::Task<void> AuthController::resetPassword(QString email) {
    setLoading();
    try {
        {
            auto task_ = client()->resetPasswordForEmail(email, redirectUrl_);
            co_await std::move(task_);
        }
        // Success is published as data without a user, the same state a sign-out leaves behind.
        setData(std::nullopt);
    } catch (const AuthError& e) {
        debugLog(QStringLiteral("[resetPassword] ") + authFailureLine(e));
        setError(authErrorKeyFor(e));
    } catch (...) {
        debugLog(QStringLiteral("[resetPassword] unexpected error: ") + exceptionText(std::current_exception()));
        setError(kUnknownError);
    }
}

QCoro::Task<void> AuthController::updateUserPhone(QString phone, bool markChangedOnce) {
    setLoading();
    try {
        // Normalising inside the try block turns a malformed number into an error state before the
        // client is touched.
        const QString normalised = normalizePhone(phone);
        BackendClient* c = client();
        debugLog(QStringLiteral("[AuthController] updateUserPhone: Attempting to set phone to ") + normalised);
        debugLog(QStringLiteral("[AuthController] updateUserPhone: Current session exists: ") +
                 (c->currentSession() ? QStringLiteral("true") : QStringLiteral("false")));
        debugLog(QStringLiteral("[AuthController] updateUserPhone: Current user ID: ") +
                 (c->currentSession() ? c->currentSession()->user.id : QStringLiteral("null")));
        Json attributes{{"phone", normalised.toStdString()}};
        // The flag adds user metadata holding the same normalised number and phone_changed_once;
        // without it only the phone attribute is sent.
        if (markChangedOnce)
            attributes["data"] = Json{{"phone", normalised.toStdString()}, {"phone_changed_once", true}};
        {
            auto task_ = c->updateUser(attributes);
            co_await std::move(task_);
        }
        debugLog(QString::fromUtf8("[AuthController] updateUserPhone: Success — OTP should be sent"));
        // Read after the update so that the state carries the client's present user. The change
        // itself is completed by verifyPhoneChangeOtp.
        setData(c->currentUser());
    } catch (const PhoneFormatError& e) {
        debugLog(QStringLiteral("[AuthController] updateUserPhone phone format error: ") + e.toString());
        setError(kPhoneInvalid);
    } catch (const AuthError& e) {
        debugLog(QStringLiteral("[AuthController] updateUserPhone AuthException: ") + e.message() +
                 QStringLiteral(" (Status: ") + QString::number(e.status()) + QLatin1Char(')'));
        setError(authErrorKeyFor(e));
    } catch (...) {
        debugLog(QStringLiteral("[AuthController] updateUserPhone unexpected error: ") +
                 exceptionText(std::current_exception()));
        setError(kUnknownError);
    }
}

QCoro::Task<void> AuthController::verifyPhoneChangeOtp(QString phone, QString code) {
    setLoading();
    try {
        // Uses the same normalisation as updateUserPhone, so the code is checked against the same
        // form of the number however it was typed.
        const QString normalised = normalizePhone(phone);
        BackendClient* c = client();
        const QString type = QStringLiteral("phone_change");
        {
            auto task_ = c->verifyOtp(type, normalised, code);
            co_await std::move(task_);
        }
        setData(c->currentUser());
    } catch (const PhoneFormatError& e) {
        debugLog(QStringLiteral("[AuthController] verifyPhoneChangeOtp phone format error: ") + e.toString());
        setError(kPhoneInvalid);
    } catch (const AuthError& e) {
        debugLog(QStringLiteral("[AuthController] verifyPhoneChangeOtp AuthException: ") + e.message());
        setError(authErrorKeyFor(e));
    } catch (...) {
        debugLog(QStringLiteral("[AuthController] verifyPhoneChangeOtp unexpected error: ") +
                 exceptionText(std::current_exception()));
        setError(kUnknownError);
    }
}

QCoro::Task<bool> AuthController::signInWithPendingCredentials() {
    // A second call made while the first is suspended returns false at once, so the same
    // credentials are not submitted twice in parallel. Each later exit has to reset the flag, or
    // this method would refuse to run again.
    if (pendingBusy_) co_return false;
    pendingBusy_ = true;
    if (!pendingEmail_ || !pendingPassword_) {
        pendingBusy_ = false;
        co_return false;
    }
    bool ok = false;
    try {
        {
            // signIn copies both strings into its own frame, so it may clear the pending values
            // while it runs.
            auto task_ = signIn(*pendingEmail_, *pendingPassword_);
            co_await std::move(task_);
        }
        // signIn reports failure through the state and not by throwing, so the outcome is read
        // from there.
        ok = state_.hasUser();
    } catch (...) {
        ok = false;
    }
    // The credentials serve for one attempt. They are dropped even if signIn has just stored them
    // again because the address is still unconfirmed.
    clearPending();
    pendingBusy_ = false;
    co_return ok;
}

QCoro::Task<void> AuthController::registerDevice() {
    // Everything is caught and logged here, because signIn starts this without awaiting it and
    // nobody would receive an exception.
    try {
        const DeviceDescription d = describe_();
        const QString fn = QStringLiteral("upsert_device");
        Json params = Json::object();
        params["p_device_id"] = d.deviceId.toStdString();
        params["p_device_name"] = d.name.toStdString();
        params["p_platform"] = "Linux";
        {
            auto task_ = client()->rpc(fn, params);
            co_await std::move(task_);
        }
        debugLog(QString::fromUtf8("[AuthController] ✅ Device info saved: ") + d.name + QStringLiteral(" (Linux)"));
    } catch (...) {
        debugLog(QString::fromUtf8("[AuthController] ⚠️ Failed to save device info: ") +
                 exceptionText(std::current_exception()));
        debugLog(QStringLiteral("[AuthController] Stack trace: registerDevice"));
    }
}

QCoro::Task<void> AuthController::resendSignupConfirmation(QString email) {
    // Leaves the state untouched, so a caller has to handle both success and exceptions itself.
    const QString type = QStringLiteral("signup");
    {
        auto task_ = client()->resend(type, email, redirectUrl_);
        co_await std::move(task_);
    }
}

}  // namespace qw
