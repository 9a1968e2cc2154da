#include "core/app_paths.h"

#include "core/log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <stdexcept>

namespace qw {

namespace {

const QString kFolder = QStringLiteral("Quillworth");

// SQLite keeps these next to a database; they belong to it.
const QStringList kSidecars = {QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")};

bool isSidecar(const QString& name) {
    for (const QString& s : kSidecars)
        if (name.endsWith(s)) return true;
    return false;
}

bool moveEntry(const QString& from, const QString& to) {
    if (QFile::rename(from, to)) return true;
    debugLog(QStringLiteral("[AppPaths] cannot move ") + from + QStringLiteral(" to ") + to);
    return false;
}

// Moves the children of `from` into `to`; folders present on both sides merge.
int mergeInto(const QDir& from, const QDir& to) {
    if (!QDir().mkpath(to.path())) return 0;
    int moved = 0;
    const QFileInfoList entries = from.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName();
        const QString target = to.filePath(name);
        if (entry.isDir() && !entry.isSymLink()) {
            if (QFileInfo::exists(target)) {
                if (QFileInfo(target).isDir()) {
                    moved += mergeInto(QDir(entry.filePath()), QDir(target));
                    QDir().rmdir(entry.filePath());  // only when emptied
                }
            } else if (moveEntry(entry.filePath(), target)) {
                ++moved;
            }
            continue;
        }
        if (isSidecar(name)) continue;  // moves with its database below
        if (QFileInfo::exists(target)) {
            debugLog(QStringLiteral("[AppPaths] left in place, the new folder already has ") + target);
            continue;
        }
        // A database's -wal holds committed rows: it goes first, so a stop half way never
        // leaves the database at the new place without them (the next start moves the rest).
        bool clash = false;
        for (const QString& s : kSidecars)
            if (QFileInfo::exists(entry.filePath() + s) && QFileInfo::exists(target + s)) clash = true;
        if (clash) {
            debugLog(QStringLiteral("[AppPaths] left in place, stray database files at ") + target);
            continue;
        }
        bool ok = true;
        for (const QString& s : kSidecars) {
            if (!QFileInfo::exists(entry.filePath() + s)) continue;
            if (moveEntry(entry.filePath() + s, target + s))
                ++moved;
            else
                ok = false;
        }
        if (ok && moveEntry(entry.filePath(), target)) ++moved;
    }
    return moved;
}

}  // namespace

QString appDataDir() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty()) throw std::runtime_error("the platform reports no data folder");
    const QString folder = QDir(base).filePath(kFolder);
    if (!QDir().mkpath(folder)) throw std::runtime_error(("cannot create the data folder " + folder).toStdString());
    return QDir::cleanPath(folder);
}

QString appDataPath(const QString& relative) { return QDir(appDataDir()).filePath(relative); }

QString appTempDir() {
    const QString folder = appDataPath(QStringLiteral("tmp"));
    if (!QDir().mkpath(folder))
        throw std::runtime_error(("cannot create the temporary folder " + folder).toStdString());
    if (!QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
        throw std::runtime_error(("cannot restrict the temporary folder " + folder).toStdString());
    return folder;
}

int moveLegacyData() {
    const QDir data(appDataDir());
    const QString outer = data.filePath(kFolder);  // what the application data location used to be
    const QString inner = QDir(outer).filePath(kFolder);
    if (!QFileInfo(outer).isDir()) return 0;
    int moved = 0;
    if (QFileInfo(inner).isDir()) {
        moved += mergeInto(QDir(inner), data);
        QDir().rmdir(inner);  // only when empty: what stayed behind is kept
    }
    QDir().rmdir(outer);
    if (moved > 0)
        debugLog(QStringLiteral("[AppPaths] moved ") + QString::number(moved) +
                 QStringLiteral(" entries from the old nested folder into ") + data.path());
    return moved;
}

}  // namespace qw
