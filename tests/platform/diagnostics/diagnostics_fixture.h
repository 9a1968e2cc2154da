#pragma once
// A reporter in a folder of its own: its data home (XDG_DATA_HOME, where the
// crash folder is) and its support folder inside one temporary folder, a
// fixed wall clock, manual timers and a hand-moved watchdog clock.
#include "core/timer.h"
#include "platform/diagnostics/error_reporter.h"
#include "support/env_scope.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace qw::testing {

using test::EnvScope;

inline void writeTextFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

inline QByteArray readTextFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline Json readJsonFile(const QString& path) { return Json::parse(readTextFile(path).toStdString(), nullptr, false); }

class ReporterFixture {
public:
    ReporterFixture() : dataHome_("XDG_DATA_HOME", home.path().toUtf8()) {
        Clock::setNowForTesting(Instant::utc(2025, 3, 1, 9));
    }
    virtual ~ReporterFixture() { Clock::setNowForTesting(std::nullopt); }

    QString supportDir() const { return home.path() + "/Quillworth"; }
    QString diagnosticsDir() const { return supportDir() + "/diagnostics"; }
    QString crashDir() const { return home.path() + "/quillworth/diagnostics"; }

    ErrorReporter::Deps deps() {
        ErrorReporter::Deps d;
        d.timers = &timers;
        d.processHooks = false;
        d.supportDir = [this] { return supportDir(); };
        d.monotonicMicros = [this] { return monotonic; };
        d.versionText = [] { return QStringLiteral("1.4.2+57"); };
        d.client = [this] { return client_; };
        return d;
    }
    std::unique_ptr<ErrorReporter> makeReporter(bool install = true) {
        auto r = std::make_unique<ErrorReporter>(deps());
        if (install) r->install();
        return r;
    }
    // A report of its own fingerprint.
    static ErrorReport report(const QString& message, const QString& kind = QStringLiteral("platform")) {
        ErrorReport r;
        r.kind = kind;
        r.errorType = QStringLiteral("StateError");
        r.message = message;
        r.occurredAt = Clock::nowUtc();
        return ErrorReport::create(r);
    }
    // Messages that differ in letters, not only in numbers.
    static QString word(int i) { return QStringLiteral("failure ") + QChar('a' + i / 26) + QChar('a' + i % 26); }
    void advanceClock(std::chrono::microseconds by) { Clock::advanceForTesting(by); }

    QTemporaryDir home;
    ManualTimerSource timers;
    qint64 monotonic = 0;

protected:
    BackendClient* client_ = nullptr;

private:
    EnvScope dataHome_;
};

}  // namespace qw::testing
