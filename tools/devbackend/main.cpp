// quillworth-devbackend --port N --data DIR [--token-lifetime SECS] [--require-confirmation] [--registries] [--key-base DIR]
#include "devbackend/dev_backend.h"
#include "devbackend/dev_registries.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdio>
#include <stdexcept>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("quillworth-devbackend");
    QCommandLineParser p;
    p.setApplicationDescription("Local stand-in backend for Quillworth.");
    p.addHelpOption();
    p.addOption({"port", "Port to listen on (0 = any free port).", "N", "54321"});
    p.addOption({"data", "Data folder (database, secrets, stored files).", "DIR"});
    p.addOption({"token-lifetime", "Access token lifetime in seconds.", "SECS", "3600"});
    p.addOption({"require-confirmation", "New e-mail addresses must be confirmed."});
    p.addOption({"registries", "Also answer as the VIN and plate registries (a few sample vehicles)."});
    p.addOption({"key-base", "Answer \"vehicle-keys\" from the key base in DIR (key_base.json, photos/).", "DIR"});
    p.process(app);
    if (!p.isSet("data")) {
        std::fprintf(stderr, "--data DIR is required\n");
        return 2;
    }
    qw::dev::DevBackend::Options o;
    o.dataDir = QDir(p.value("data")).absolutePath();
    // toUInt() gives 0 for text that is not a number, which then means any free port.
    o.port = quint16(p.value("port").toUInt());
    o.accessTokenLifetimeSecs = p.value("token-lifetime").toInt();
    o.requireEmailConfirmation = p.isSet("require-confirmation");
    qw::dev::DevBackend backend(o);
    // Declared outside the try block so that it stays alive while app.exec() runs; it listens only
    // with --registries.
    qw::dev::RegistryStandIn registries;
    try {
        backend.start();
        if (p.isSet("key-base")) backend.vehicleKeys().loadFolder(backend, p.value("key-base"));
        if (p.isSet("registries")) {
            registries.addSamples();
            if (!registries.listen()) throw std::runtime_error("the registry stand-in cannot listen");
        }
        // The .env appears complete or not at all: whoever waits for it reads every line.
        const QString env = o.dataDir + "/.env";
        backend.writeEnvFile(env + ".part");
        if (p.isSet("registries")) {
            // Adds to what writeEnvFile() has just written. The QFile closes at the end of this
            // block, so the lines are on disk before the rename.
            QFile file(env + ".part");
            if (!file.open(QIODevice::Append)) throw std::runtime_error("cannot write the .env file");
            file.write(("VPIC_BASE_URL=" + registries.url() + "\nRDW_BASE_URL=" + registries.url() + "\n").toUtf8());
        }
        // QFile::rename() does not overwrite, so a .env left by an earlier run has to go first.
        QFile::remove(env);
        if (!QFile::rename(env + ".part", env)) throw std::runtime_error("cannot write the .env file");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quillworth-devbackend: %s\n", e.what());
        return 1;
    }
    return app.exec();
}
