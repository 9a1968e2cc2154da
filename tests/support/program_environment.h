#pragma once
// The environment of one run of the program itself with every folder it writes under `home`,
// drawn off screen and without a keyring (the session is then a file).
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QString>

namespace qw::test {

inline QProcessEnvironment programEnvironmentUnder(const QString& home) {
    const QDir dir(home);
    // The runtime folder must be the user's alone, or Qt refuses it.
    QDir().mkpath(dir.filePath("runtime"));
    QFile::setPermissions(dir.filePath("runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_DATA_HOME", dir.filePath("data"));
    env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
    env.insert("XDG_CACHE_HOME", dir.filePath("cache"));
    env.insert("XDG_RUNTIME_DIR", dir.filePath("runtime"));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.remove("DBUS_SESSION_BUS_ADDRESS");
    return env;
}

}  // namespace qw::test
