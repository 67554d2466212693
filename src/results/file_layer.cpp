// The file layer's rules, the same on every system: bounded lock waits, the all-or-nothing
// append and the read in pieces, over the system's calls.
#include "results/file_layer.h"

#include <QDeadlineTimer>
#include <QThread>

namespace tik {

namespace {

constexpr char kLineEnd[] = "\r\n";

} // namespace

// Non-blocking attempts until the lock is had or the wait is over: a blocking wait could not be
// bounded without a signal.
bool lockWithin(int fd, LockKind kind, std::chrono::milliseconds wait) {
    constexpr unsigned long kRetryMs = 5;
    const QDeadlineTimer deadline(wait);
    for (;;) {
        switch (os::tryLock(fd, kind)) {
        case os::TryLock::Locked:
            return true;
        case os::TryLock::Unsupported:
            return false;
        case os::TryLock::Busy:
            break;
        }
        if (deadline.hasExpired()) {
            return false;
        }
        QThread::msleep(kRetryMs);
    }
}

std::optional<QByteArray> appendedBytes(int fd, const QByteArray& record) {
    const qint64 size = os::sizeOf(fd);
    if (size < 0) {
        return std::nullopt;
    }
    char last = '\n';
    if (size > 0 && os::readAt(fd, size - 1, &last, 1) != 1) {
        return std::nullopt;
    }
    return last != '\n' && last != '\r' ? kLineEnd + record : record;
}

// Appends the bytes, the exclusive lock being held, all or nothing: the size is noted first, and
// on any error or short write the file is cut back to that size. When the file does not end with
// a line end (a hand edit, damage from elsewhere), CR LF goes first so that the record starts a
// line. Should even the cut fail, the bytes count as written exactly when the file now ends with
// all of them: the record is there and is read back, so it must not be written anywhere else.
bool appendLocked(int fd, const QByteArray& record, const WriteFunction& write) {
    const qint64 size = os::sizeOf(fd);
    const std::optional<QByteArray> appended = appendedBytes(fd, record);
    if (size < 0 || !appended) {
        return false;
    }
    const QByteArray& bytes = *appended;
    bool ok = true;
    qint64 done = 0;
    while (ok && done < bytes.size()) {
        const qint64 n = write ? write(fd, bytes.constData() + done, bytes.size() - done)
                               : os::write(fd, bytes.constData() + done, bytes.size() - done);
        ok = n > 0;
        done += ok ? n : 0;
    }
    // A network file system may report a full disk only here.
    ok = ok && os::syncData(fd);
    if (ok || os::truncateTo(fd, size)) {
        return ok;
    }
    // A partial record left at the end cannot shift the records appended after it (see
    // parseScoreFile); a whole one is the game, there for good.
    QByteArray tail(bytes.size(), Qt::Uninitialized);
    return os::sizeOf(fd) == size + bytes.size() &&
           os::readAt(fd, size, tail.data(), tail.size()) == tail.size() && tail == bytes;
}

bool appendRecord(int fd, const QByteArray& record, std::chrono::milliseconds lockWait,
                  const WriteFunction& write) {
    if (!lockWithin(fd, LockKind::Exclusive, lockWait)) {
        return false;
    }
    const bool ok = appendLocked(fd, record, write);
    unlock(fd);
    return ok;
}

// The whole file under the shared lock, a piece at a time. A writer that holds the lock too long
// is not waited for: the file is read as it stands, and a half-written record is skipped by the
// reader.
bool readPieces(int fd, std::chrono::milliseconds lockWait,
                const std::function<void(QByteArrayView)>& take) {
    const bool locked = lockWithin(fd, LockKind::Shared, lockWait);
    constexpr qint64 kChunk = 1 << 16;
    QByteArray chunk(kChunk, Qt::Uninitialized);
    qint64 at = 0;
    bool ok = true;
    for (;;) {
        const qint64 n = os::readAt(fd, at, chunk.data(), kChunk);
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        take(QByteArrayView(chunk.constData(), n));
        at += n;
    }
    if (locked) {
        unlock(fd);
    }
    return ok;
}

// A small file (a journal, a ledger) whole.
std::optional<QByteArray> readWhole(int fd, std::chrono::milliseconds lockWait) {
    QByteArray bytes;
    if (!readPieces(fd, lockWait, [&](QByteArrayView piece) { bytes.append(piece); })) {
        return std::nullopt;
    }
    return bytes;
}

// The contents of a file of the folder, read under its shared lock; nothing when it cannot be.
std::optional<QByteArray> readFileOf(const QString& folder, const QString& name,
                                     std::chrono::milliseconds lockWait) {
    const int fd = openRegularFile(folder, name, OpenFor::Reading);
    if (fd < 0) {
        return std::nullopt;
    }
    auto bytes = readWhole(fd, lockWait);
    closeFile(fd);
    return bytes;
}

bool appendToFileOf(const QString& folder, const QString& name, const QByteArray& bytes,
                    std::chrono::milliseconds lockWait, const WriteFunction& write) {
    if (bytes.isEmpty()) {
        return true;
    }
    const int fd = openRegularFile(folder, name, OpenFor::Appending);
    if (fd < 0) {
        return false;
    }
    const bool ok = appendRecord(fd, bytes, lockWait, write);
    closeFile(fd);
    return ok;
}

} // namespace tik
