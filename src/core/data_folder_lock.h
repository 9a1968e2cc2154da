#pragma once
// The running program's hold on its data folder. The single-instance socket lives in the
// runtime folder, so a second program started with another one does not see the first:
// on one data folder the two would share the database and the kept session and sign each
// other out. Whoever holds this lock is the only program that opens them.
#include <QLockFile>
#include <QString>
#include <memory>

namespace qw {

class DataFolderLock {
public:
    enum class Claim {
        held,         // this program's from now on
        inUse,        // another running program holds it
        unavailable,  // no lock could be made (no folder, not writable): the database check says why
    };

    // The lock file's name inside the folder.
    static QString fileName();

    // Empty: the program's data folder, looked up (and created) at each claim.
    explicit DataFolderLock(QString folder = {});
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

    // Holds the folder unless another running program does. A lock left behind by a program
    // that ended without letting go (a crash, kill -9) is taken over. Once held, it stays
    // held until this object goes.
    Claim claim();
    bool isHeld() const;
    // The folder of the last claim.
    QString folder() const;
    // After an inUse claim: who holds it, as its lock file says ("process 4711, quillworth").
    QString holder() const { return holder_; }
    // Why the last claim was unavailable, in the system's words.
    QString failure() const { return failure_; }

private:
    QString wanted_;
    QString folder_;
    QString holder_;
    QString failure_;
    std::unique_ptr<QLockFile> file_;
};

}  // namespace qw
