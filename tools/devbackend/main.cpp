// quillworth-devbackend --port N --data DIR [--token-lifetime SECS] [--require-confirmation]
#include "devbackend/dev_backend.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <cstdio>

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
    p.process(app);
    if (!p.isSet("data")) {
        std::fprintf(stderr, "--data DIR is required\n");
        return 2;
    }
    qw::dev::DevBackend::Options o;
    o.dataDir = QDir(p.value("data")).absolutePath();
    o.port = quint16(p.value("port").toUInt());
    o.accessTokenLifetimeSecs = p.value("token-lifetime").toInt();
    o.requireEmailConfirmation = p.isSet("require-confirmation");
    qw::dev::DevBackend backend(o);
    try {
        backend.start();
        backend.writeEnvFile(o.dataDir + "/.env");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quillworth-devbackend: %s\n", e.what());
        return 1;
    }
    return app.exec();
}
