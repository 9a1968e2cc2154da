#pragma once
// A stand-in `lp` first on PATH: it records its arguments, a copy of the file it was given and
// that file's permissions, writes a chosen text to standard error and exits with a chosen code.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>

namespace qw::testing {

class FakeLp {
public:
    explicit FakeLp(int exitCode = 0, const QByteArray& stderrText = {}) {
        binDir_ = dir_.filePath("bin");
        QDir().mkpath(binDir_);
        QFile script(QDir(binDir_).filePath("lp"));
        script.open(QIODevice::WriteOnly);
        const QByteArray out = dir_.path().toUtf8();
        script.write("#!/bin/sh\n"
                     "printf '%s\\n' \"$@\" > '" +
                     out +
                     "/args'\n"
                     "for f; do :; done\n"
                     "cp \"$f\" '" +
                     out +
                     "/copy.bin'\n"
                     "stat -c %a \"$f\" > '" +
                     out +
                     "/mode'\n"
                     "printf '%s' '" +
                     stderrText +
                     "' >&2\n"
                     // Last: a test that sees this file reads the others whole.
                     ": > '" +
                     out +
                     "/done'\n"
                     "exit " +
                     QByteArray::number(exitCode) + "\n");
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        savedPath_ = qgetenv("PATH");
        qputenv("PATH", binDir_.toUtf8() + ":" + savedPath_);
    }
    ~FakeLp() { qputenv("PATH", savedPath_); }

    // Once lp has written everything it records.
    bool ran() const { return QFile::exists(dir_.filePath("done")); }
    QStringList arguments() const { return read("args").split('\n', Qt::SkipEmptyParts); }
    QByteArray fileCopy() const { return readBytes("copy.bin"); }
    QString fileMode() const { return read("mode").trimmed(); }

private:
    QString read(const char* name) const { return QString::fromUtf8(readBytes(name)); }
    QByteArray readBytes(const char* name) const {
        QFile f(dir_.filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir dir_;
    QString binDir_;
    QByteArray savedPath_;
};

}  // namespace qw::testing
