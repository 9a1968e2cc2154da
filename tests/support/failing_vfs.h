/*
 * Registers a SQLite file system whose calls are handed on to the one that was the default before.
 * Opening a file builds a handle holding SQLite's own part, a pointer to the real handle and,
 * right behind them, the real handle itself; each later file call follows that pointer. Only the
 * write call looks at the failure switch, and it counts what it turns away. Switch and counter are
 * shared by the whole process.
 */
#pragma once
// A SQLite file system that passes everything to the real one, except that
// writes can be made to fail as on a full disk (SQLITE_FULL). Installed as
// the default, it serves every connection opened after it; with failing off
// it changes nothing.
#include <atomic>
#include <cstring>
#include <sqlite3.h>

namespace qw::test {

class FailingVfs {
public:
    // Makes the shim the default file system (once per process).
    static void install() {
        // A static local runs its initialiser once, even with several threads, so later calls do
        // nothing. The real file system must be looked up before registration: afterwards the
        // default would be this one, and its calls would lead back to themselves.
        static const bool done = [] {
            real() = sqlite3_vfs_find(nullptr);
            sqlite3_vfs& v = shim();
            std::memset(&v, 0, sizeof v);
            // Version 2 is what makes SQLite use xCurrentTimeInt64, set below.
            v.iVersion = 2;
            // SQLite allocates this many bytes for each open file, so the size must cover both the
            // wrapper and the real handle placed after it.
            v.szOsFile = int(sizeof(File)) + real()->szOsFile;
            v.mxPathname = real()->mxPathname;
            v.zName = "qw-failing";
            v.xOpen = &open;
            // The real file system is passed its own object, not the one SQLite called with, as it
            // may keep data of its own there.
            v.xDelete = [](sqlite3_vfs*, const char* n, int s) { return real()->xDelete(real(), n, s); };
            v.xAccess = [](sqlite3_vfs*, const char* n, int f, int* o) { return real()->xAccess(real(), n, f, o); };
            v.xFullPathname = [](sqlite3_vfs*, const char* n, int size, char* out) {
                return real()->xFullPathname(real(), n, size, out);
            };
            v.xRandomness = [](sqlite3_vfs*, int n, char* out) { return real()->xRandomness(real(), n, out); };
            v.xSleep = [](sqlite3_vfs*, int us) { return real()->xSleep(real(), us); };
            v.xCurrentTime = [](sqlite3_vfs*, double* t) { return real()->xCurrentTime(real(), t); };
            v.xGetLastError = [](sqlite3_vfs*, int n, char* out) { return real()->xGetLastError(real(), n, out); };
            v.xCurrentTimeInt64 = [](sqlite3_vfs*, sqlite3_int64* t) { return real()->xCurrentTimeInt64(real(), t); };
            return sqlite3_vfs_register(&v, 1) == SQLITE_OK;
        }();
        (void)done;
    }

    // Takes effect at the next write, also on files already open. The counter is not reset, so
    // compare it with its value before the step under test.
    static void setFailWrites(bool on) { failing() = on; }
    static int failedWrites() { return failures(); }

private:
    // base must stay the first member: SQLite knows the handle only as a sqlite3_file pointer,
    // which is cast back to File.
    struct File {
        sqlite3_file base;
        sqlite3_file* real;
    };

    static sqlite3_vfs*& real() {
        static sqlite3_vfs* v = nullptr;
        return v;
    }
    // Static storage, because SQLite keeps the pointer after registration.
    static sqlite3_vfs& shim() {
        static sqlite3_vfs v;
        return v;
    }
    static std::atomic<bool>& failing() {
        static std::atomic<bool> f{false};
        return f;
    }
    static std::atomic<int>& failures() {
        static std::atomic<int> n{0};
        return n;
    }
    static sqlite3_file* inner(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

    static const sqlite3_io_methods& methods() {
        static const sqlite3_io_methods m = [] {
            sqlite3_io_methods io;
            std::memset(&io, 0, sizeof io);
            io.iVersion = 1;  // no shared memory, no memory mapping: rollback journal only
            io.xClose = [](sqlite3_file* f) {
                sqlite3_file* r = inner(f);
                const int rc = r->pMethods ? r->pMethods->xClose(r) : SQLITE_OK;
                return rc;
            };
            io.xRead = [](sqlite3_file* f, void* b, int n, sqlite3_int64 o) {
                return inner(f)->pMethods->xRead(inner(f), b, n, o);
            };
            io.xWrite = [](sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
                // Refused before the real file is touched, so nothing is partly written. Truncate,
                // sync and locking still go through, which lets SQLite roll back.
                if (failing()) {
                    ++failures();
                    return SQLITE_FULL;
                }
                return inner(f)->pMethods->xWrite(inner(f), b, n, o);
            };
            io.xTruncate = [](sqlite3_file* f, sqlite3_int64 s) { return inner(f)->pMethods->xTruncate(inner(f), s); };
            io.xSync = [](sqlite3_file* f, int fl) { return inner(f)->pMethods->xSync(inner(f), fl); };
            io.xFileSize = [](sqlite3_file* f, sqlite3_int64* s) { return inner(f)->pMethods->xFileSize(inner(f), s); };
            io.xLock = [](sqlite3_file* f, int l) { return inner(f)->pMethods->xLock(inner(f), l); };
            io.xUnlock = [](sqlite3_file* f, int l) { return inner(f)->pMethods->xUnlock(inner(f), l); };
            io.xCheckReservedLock = [](sqlite3_file* f, int* o) {
                return inner(f)->pMethods->xCheckReservedLock(inner(f), o);
            };
            io.xFileControl = [](sqlite3_file* f, int op, void* a) {
                return inner(f)->pMethods->xFileControl(inner(f), op, a);
            };
            io.xSectorSize = [](sqlite3_file* f) { return inner(f)->pMethods->xSectorSize(inner(f)); };
            io.xDeviceCharacteristics = [](sqlite3_file* f) {
                return inner(f)->pMethods->xDeviceCharacteristics(inner(f));
            };
            return io;
        }();
        return m;
    }

    static int open(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags) {
        auto* file = reinterpret_cast<File*>(f);
        // file + 1 is the first byte after the wrapper, inside the space reserved through
        // szOsFile.
        file->real = reinterpret_cast<sqlite3_file*>(file + 1);
        // Zeroed so that pMethods reads as null if the real open fails without setting it; the
        // line after the open relies on this.
        std::memset(file->real, 0, size_t(real()->szOsFile));
        const int rc = real()->xOpen(real(), name, file->real, flags, outFlags);
        // SQLite calls xClose only when pMethods is set.
        file->base.pMethods = file->real->pMethods ? &methods() : nullptr;
        return rc;
    }
};

}  // namespace qw::test
