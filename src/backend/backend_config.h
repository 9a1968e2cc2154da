#pragma once
// The backend address and public key, read from the `.env` asset.
#include <QMap>
#include <QString>
#include <optional>

namespace qw {

struct BackendConfig {
    BackendConfig(QString url = {}, QString anonKey = {}, QString formSiteUrl = {})
        : url(std::move(url)), anonKey(std::move(anonKey)), formSiteUrl(std::move(formSiteUrl)) {}

    QString url;      // SUPABASE_URL, without a trailing slash
    QString anonKey;  // SUPABASE_ANON_KEY (public)
    // FORM_SITE_URL: the HTTPS origin of the public customer form site (optional; empty
    // when not set, and a site that is not HTTPS is not taken).
    QString formSiteUrl;

    // Parses KEY=VALUE lines (comments with #, optional quotes, "export ").
    static QMap<QString, QString> parseEnv(const QByteArray& text);
    // Throws BackendConfigError when a key is missing or empty.
    static BackendConfig fromEnv(const QMap<QString, QString>& env);
    static BackendConfig fromEnvFile(const QString& path);
    // The same, none when the file cannot be read or lacks a key.
    static std::optional<BackendConfig> reread(const QString& path);
    // The first readable `.env` of: $QUILLWORTH_ENV, the asset folder next to
    // the program, the source tree's assets, and last the one the local
    // stand-in writes into the user's data folder. Empty when none exists.
    static QString locateEnvFile();
};

}  // namespace qw
