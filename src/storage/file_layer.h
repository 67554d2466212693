// The file layer: score files as descriptors of regular files, opened without following a
// symbolic link, locked by their writers, appended all or nothing and read in pieces without a
// lock. What
// differs between the systems lies in file_layer_posix.cpp and file_layer_windows.cpp (one of
// them is built); what is written here holds for both.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

namespace tik {

// The write step of an append: bytes written, or -1 on an error. Tests inject short writes.
using WriteFunction = std::function<qint64(int fd, const char* data, qint64 size)>;

enum class OpenFor {
    Reading,
    Appending,
    Probing, // as for appending, but never created
};

// The file `name` in `folder`, a regular file reached without a symbolic link; created when
// missing if opened for appending, as open as the folder (see file_layer_posix.cpp). -1 when it
// cannot be had.
int openRegularFile(const QString& folder, const QString& name, OpenFor purpose);
void closeFile(int fd); // -1 is no file

// The file lock, taken by writers only: a POSIX record lock, on the open file description where
// the system has them (they hold on NFS and SMB mounts); LockFileEx on Windows. Every system locks
// the same one byte, at 2^62, far beyond the end of any score file: writers exclude each other
// through it, so Linux and Windows PCs sharing a folder on a server keep out of each other's way,
// and since no read ever reaches that byte, a reader is never refused where locks are mandatory
// (Windows, an SMB server). A whole-file lock (as an older version of the game takes, or another
// program) covers the byte too. No lock files.
enum class LockKind { Shared, Exclusive };
// Non-blocking attempts until the lock is had or the wait is over: a blocking wait could not be
// bounded without a signal.
bool lockWithin(int fd, LockKind kind, std::chrono::milliseconds wait);
void unlock(int fd);

// Appends the bytes, the exclusive lock being held, all or nothing (see file_layer.cpp); a
// record always starts on a line of its own. Without `write`, the system's write.
bool appendLocked(int fd, const QByteArray& bytes, const WriteFunction& write);
// The bytes appendLocked would add to the file as it stands: a line end first when the file
// does not end with one. Nothing when the file's end cannot be read.
std::optional<QByteArray> appendedBytes(int fd, const QByteArray& record);
// The same under the exclusive lock, taken here within `lockWait` and given up again.
bool appendRecord(int fd, const QByteArray& bytes, std::chrono::milliseconds lockWait,
                  const WriteFunction& write);

// The file as it stood when the read began, a piece at a time, without a lock, so that no writer
// ever waits for a reader (a teacher's `--history | less` holds its read as long as it likes).
// The files are only ever appended to, each append one write under the lock, so the bytes up to
// the size seen first stay as they are; the read takes no more than that size, however the file
// grows meanwhile. A score file or a history is read to that size, its last line too when it has
// no line end (a hand-edited file; their readers pass over a record cut short); with
// `wholeLinesOnly`, the read ends at the last line end (CR or LF) within it, so that an append in
// progress when the read began is left to the next read.
bool readPieces(int fd, const std::function<void(QByteArrayView)>& take,
                bool wholeLinesOnly = false);
// A small file (a journal, a ledger) whole, its whole lines only.
std::optional<QByteArray> readWhole(int fd);

// The contents of a file of the folder, read as readWhole does; nothing when it cannot be.
std::optional<QByteArray> readFileOf(const QString& folder, const QString& name);
// Appends to a file of the folder (created when missing); nothing to append is done at once.
bool appendToFileOf(const QString& folder, const QString& name, const QByteArray& bytes,
                    std::chrono::milliseconds lockWait, const WriteFunction& write);

// While one is alive, the signals that ask a process to end (SIGTERM, SIGINT, SIGHUP) are noted
// instead of acted on, and the first one noted is raised again when the last one goes: a write
// of several files is not cut between them by a shutdown. Nothing on Windows, where the jobs are
// threads of the game.
class EndSignalsHeld {
public:
    EndSignalsHeld();
    ~EndSignalsHeld();
    EndSignalsHeld(const EndSignalsHeld&) = delete;
    EndSignalsHeld& operator=(const EndSignalsHeld&) = delete;
};

// The system's own calls, one file per system.
namespace os {

qint64 sizeOf(int fd);
// Up to size bytes at offset; -1 on an error.
qint64 readAt(int fd, qint64 offset, char* data, qint64 size);
qint64 write(int fd, const char* data, qint64 size);
bool syncData(int fd);
// Cuts the file back to size and checks that it is that size again; with `sync`, on the disk.
bool truncateTo(int fd, qint64 size, bool sync = true);

enum class TryLock { Locked, Busy, Unsupported };
TryLock tryLock(int fd, LockKind kind);

} // namespace os

} // namespace tik
