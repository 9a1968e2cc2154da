#pragma once
// Whole files in tests: written at once, read back whole.
#include <QByteArray>
#include <QFile>
#include <QString>

namespace qw::test {

// True when every byte was written (the file is replaced).
inline bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// "<none>" for a file that cannot be read, so a comparison names its absence.
inline QByteArray readBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

}  // namespace qw::test
