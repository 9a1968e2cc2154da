/*
 * Turns the text of a `.env` file into a checked backend address and public key. Control runs one
 * way: fromEnvFile reads the bytes, parseEnv makes a key/value map of them and fromEnv validates
 * it, throwing BackendConfigError when a required value is empty. reread takes the same path but
 * turns that error into an empty optional, so a caller can keep the settings it has.
 */
#include "backend/backend_config.h"

#include "backend/backend_errors.h"
#include "core/app_paths.h"
#include "core/translations.h"

#include <QFile>
#include <QFileInfo>

namespace qw {

QMap<QString, QString> BackendConfig::parseEnv(const QByteArray& text) {
    QMap<QString, QString> out;
    for (QString line : QString::fromUtf8(text).split('\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith('#')) continue;
        if (line.startsWith(QLatin1String("export "))) line = line.mid(7).trimmed();
        const int eq = line.indexOf('=');
        // A line with no '=' or with nothing before it is skipped silently, not reported.
        if (eq <= 0) continue;
        const QString key = line.left(eq).trimmed();
        QString value = line.mid(eq + 1).trimmed();
        // Only an unquoted value loses a trailing comment: `"a #b"` in quotes gives a #b, while a
        // #b without them gives a. The space counts, so a#b stays whole.
        if (value.size() >= 2 &&
            ((value.startsWith('"') && value.endsWith('"')) || (value.startsWith('\'') && value.endsWith('\''))))
            value = value.mid(1, value.size() - 2);
        else if (const int hash = value.indexOf(QLatin1String(" #")); hash >= 0)
            value = value.left(hash).trimmed();
        // A key that appears twice keeps its last value.
        out.insert(key, value);
    }
    return out;
}

BackendConfig BackendConfig::fromEnv(const QMap<QString, QString>& env) {
    BackendConfig c;
    c.url = env.value(QStringLiteral("SUPABASE_URL")).trimmed();
    while (c.url.endsWith('/')) c.url.chop(1);
    c.anonKey = env.value(QStringLiteral("SUPABASE_ANON_KEY")).trimmed();
    // Customers open this address from outside: only an HTTPS origin is handed to them.
    QString site = env.value(QStringLiteral("FORM_SITE_URL")).trimmed();
    while (site.endsWith('/')) site.chop(1);
    if (site.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) c.formSiteUrl = site;
    // Checked after trimming and slash removal, so an address of "/" alone also counts as empty.
    if (c.url.isEmpty()) throw BackendConfigError(QStringLiteral("SUPABASE_URL is empty in .env"));
    if (c.anonKey.isEmpty()) throw BackendConfigError(QStringLiteral("SUPABASE_ANON_KEY is empty in .env"));
    return c;
}

BackendConfig BackendConfig::fromEnvFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) throw BackendConfigError(QStringLiteral("cannot read the .env file ") + path);
    return fromEnv(parseEnv(f.readAll()));
}

std::optional<BackendConfig> BackendConfig::reread(const QString& path) {
    try {
        return fromEnvFile(path);
    } catch (const BackendConfigError&) {
        // Half written or gone for a moment: the address in use stays.
        return std::nullopt;
    }
}

QString BackendConfig::locateEnvFile() {
    QStringList candidates;
    const QString fromEnv = qEnvironmentVariable("QUILLWORTH_ENV");
    if (!fromEnv.isEmpty()) candidates << fromEnv;
    candidates << assetsDir() + QStringLiteral("/.env");
    // Written by the local stand-in when no backend is configured.
    try {
        candidates << appDataPath(QStringLiteral("devbackend/.env"));
    } catch (const std::exception&) {
        // no data folder: nothing written by the stand-in either
    }
    // List order is precedence. An unreadable file named by the variable is passed over for the
    // next candidate without an error.
    for (const QString& c : candidates)
        if (QFileInfo(c).isReadable()) return c;
    return {};
}

}  // namespace qw
