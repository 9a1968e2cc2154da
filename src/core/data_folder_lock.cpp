#include "core/data_folder_lock.h"

#include "core/app_paths.h"

#include <QDir>
#include <QSysInfo>
#include <exception>

namespace qw {

QString DataFolderLock::fileName() { return QStringLiteral("quillworth.lock"); }

DataFolderLock::DataFolderLock(QString folder) : wanted_(std::move(folder)) {}

DataFolderLock::~DataFolderLock() = default;

bool DataFolderLock::isHeld() const { return file_ && file_->isLocked(); }

QString DataFolderLock::folder() const { return folder_; }

DataFolderLock::Claim DataFolderLock::claim() {
    if (isHeld()) return Claim::held;
    holder_.clear();
    failure_.clear();
    try {
        if (wanted_.isEmpty()) {
            folder_ = appDataDir();
        } else {
            folder_ = QDir::cleanPath(wanted_);
            if (!QDir().mkpath(folder_)) throw std::runtime_error(("cannot create " + folder_).toStdString());
        }
    } catch (const std::exception& e) {
        if (folder_.isEmpty()) folder_ = wanted_;
        failure_ = QString::fromUtf8(e.what());
        return Claim::unavailable;
    }
    file_ = std::make_unique<QLockFile>(QDir(folder_).filePath(fileName()));
    // Held for the whole run, which may last for days: only a holder that no longer runs
    // makes a lock stale (QLockFile checks its process id and name), never its age, also
    // where the file system has no native locks to tell.
    file_->setStaleLockTime(0);
    if (file_->tryLock(0)) return Claim::held;
    if (file_->error() == QLockFile::LockFailedError) {
        qint64 pid = 0;
        QString host;
        QString app;
        if (file_->getLockInfo(&pid, &host, &app)) {
            holder_ = QStringLiteral("process ") + QString::number(pid);
            if (!app.isEmpty()) holder_ += QStringLiteral(", ") + app;
            if (!host.isEmpty() && host != QSysInfo::machineHostName()) holder_ += QStringLiteral(" on ") + host;
        } else {
            holder_ = QStringLiteral("a program whose lock file cannot be read");
        }
        return Claim::inUse;
    }
    failure_ = file_->error() == QLockFile::PermissionError
                   ? QStringLiteral("cannot write the lock file ") + file_->fileName()
                   : QStringLiteral("cannot make the lock file ") + QDir(folder_).filePath(fileName());
    return Claim::unavailable;
}

}  // namespace qw
