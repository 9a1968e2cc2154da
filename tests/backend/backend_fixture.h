#pragma once
// Starts the local stand-in in-process on a free loopback port and a client
// talking to it over real HTTP.
#include "backend/backend_client.h"
#include "backend/connectivity_monitor.h"
#include "devbackend/dev_backend.h"
#include "support/stand_in_backend.h"
#include "support/wait_until.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <variant>

namespace qw::testing {

// Runs a task to its end on a nested event loop and hands back its value or
// rethrows its failure (QCoro::waitFor alone never returns from a failed task).
template <typename T> struct Outcome {
    std::optional<std::conditional_t<std::is_void_v<T>, std::monostate, T>> value;
    std::exception_ptr error;
};

template <typename T> QCoro::Task<Outcome<T>> captureOutcome(QCoro::Task<T> task) {
    Outcome<T> out;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            out.value.emplace();
        } else {
            out.value.emplace(co_await std::move(task));
        }
    } catch (...) {
        out.error = std::current_exception();
    }
    co_return out;
}

template <typename T> T runTask(QCoro::Task<T>&& task) {
    Outcome<T> out = QCoro::waitFor(captureOutcome<T>(std::move(task)));
    if (out.error) std::rethrow_exception(out.error);
    if constexpr (!std::is_void_v<T>) return std::move(*out.value);
}

// Records the auth events a client raises.
struct AuthEvents {
    explicit AuthEvents(BackendClient* c) {
        QObject::connect(c, &BackendClient::authStateChanged, &guard, [this](AuthEvent e) { events.push_back(e); });
    }
    int count() const { return int(events.size()); }
    AuthEvent last() const { return events.back(); }
    std::vector<AuthEvent> events;
    QObject guard;
};

using test::waitUntil;

class BackendFixture : public ::testing::Test, public test::StandInBackend {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        startStandIn();
    }

    void TearDown() override { stopStandIn(); }

    template <typename T> T run(QCoro::Task<T>&& task) { return runTask(std::move(task)); }

    // Signs up (auto-confirmed) and leaves `c` signed in; returns the user id.
    QString signUp(BackendClient& c, const QString& email, const QString& password = "secret-pass",
                   Json data = Json::object()) {
        const AuthResponse r = run(c.signUp(email, password, data));
        EXPECT_TRUE(r.session.has_value());
        return r.session ? r.session->user.id : QString();
    }

    QTemporaryDir dir;
};

}  // namespace qw::testing
