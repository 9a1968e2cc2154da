/*
 * Turns the `.env` file at the given path into the backend settings and reports a path, file or
 * content it cannot use as a StartupError, checking in that order.
 */
#include "app/startup.h"

#include "backend/backend_errors.h"

#include <QFile>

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
    // Only BackendConfigError is translated here, with the path added to the text; any other
    // exception passes through unchanged.
    try {
        return BackendConfig::fromEnv(BackendConfig::parseEnv(text));
    } catch (const BackendConfigError&) {
        throw StartupError(QStringLiteral("SUPABASE_URL and SUPABASE_ANON_KEY must both be set in ") + envPath);
    }
}

}  // namespace qw
