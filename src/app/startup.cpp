#include "app/startup.h"

#include "backend/backend_errors.h"
#include "core/log.h"

#include <QFile>
#include <cstdio>
#include <exception>

namespace qw {

BackendConfig loadStartupConfig(const QString& envPath) {
    if (envPath.isEmpty())
        throw StartupError(
            QStringLiteral("No .env file found. Put SUPABASE_URL and SUPABASE_ANON_KEY into assets/.env, or point "
                           "QUILLWORTH_ENV at a .env file."));
    QFile file(envPath);
    if (!file.open(QIODevice::ReadOnly)) throw StartupError(QStringLiteral("Cannot read the .env file ") + envPath);
    const QByteArray text = file.readAll();
    if (text.trimmed().isEmpty()) throw StartupError(QStringLiteral("The .env file is empty: ") + envPath);
    try {
        return BackendConfig::fromEnv(BackendConfig::parseEnv(text));
    } catch (const BackendConfigError&) {
        throw StartupError(QStringLiteral("SUPABASE_URL and SUPABASE_ANON_KEY must both be set in ") + envPath);
    }
}

namespace ErrorReporterHook {

namespace {
bool g_installed = false;
Sink& sink() {
    static Sink s;
    return s;
}
std::terminate_handler g_previous = nullptr;

void onTerminate() {
    QString text = QStringLiteral("uncaught failure");
    if (const std::exception_ptr e = std::current_exception()) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& ex) {
            text = QString::fromUtf8(ex.what());
        } catch (...) {}
    }
    report(text);
    std::fprintf(stderr, "quillworth: %s\n", text.toLocal8Bit().constData());
    if (g_previous) g_previous();
    std::abort();
}
}  // namespace

bool install() {
    if (g_installed) return false;
    g_installed = true;
    g_previous = std::set_terminate(onTerminate);
    return true;
}

bool installed() { return g_installed; }
void setSink(Sink s) { sink() = std::move(s); }

void report(const QString& text) {
    debugLog(QStringLiteral("[ErrorReporter] ") + text);
    if (sink()) sink()(text);
}

}  // namespace ErrorReporterHook

}  // namespace qw
