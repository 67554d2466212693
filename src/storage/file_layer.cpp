// The file layer's rules, the same on every system: bounded lock waits, the all-or-nothing
// append and the read in pieces without a lock, over the system's calls.
#include "storage/file_layer.h"

#include <QDeadlineTimer>
#include <QThread>

#include <algorithm>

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

namespace {

constexpr qint64 kChunk = 1 << 16;

// Where the last line within the first `size` bytes ends: just after its last CR or LF, 0 when no
// line ends there, -1 on an error. It is looked for from the end, a chunk at a time (almost
// always within the last one). A read that comes short (a failed append cut away meanwhile) only
// leaves less to look at.
qint64 endOfLastLine(int fd, qint64 size, QByteArray& chunk) {
    qint64 end = size;
    while (end > 0) {
        const qint64 from = std::max<qint64>(0, end - kChunk);
        const qint64 n = os::readAt(fd, from, chunk.data(), end - from);
        if (n < 0) {
            return -1;
        }
        for (qint64 i = n; i > 0; --i) {
            if (chunk[i - 1] == '\n' || chunk[i - 1] == '\r') {
                return from + i;
            }
        }
        end = from;
    }
    return 0;
}

} // namespace

// The file as it stood when the read began, a piece at a time, without a lock (see
// file_layer.h).
bool readPieces(int fd, const std::function<void(QByteArrayView)>& take, bool wholeLinesOnly) {
    const qint64 size = os::sizeOf(fd);
    if (size < 0) {
        return false;
    }
    QByteArray chunk(kChunk, Qt::Uninitialized);
    const qint64 end = wholeLinesOnly ? endOfLastLine(fd, size, chunk) : size;
    if (end < 0) {
        return false;
    }
    qint64 at = 0;
    while (at < end) {
        const qint64 n = os::readAt(fd, at, chunk.data(), std::min(kChunk, end - at));
        if (n < 0) {
            return false;
        }
        if (n == 0) {
            break; // cut back meanwhile: only a failed append's own bytes are ever cut away
        }
        take(QByteArrayView(chunk.constData(), n));
        at += n;
    }
    return true;
}

// A small file (a journal, a ledger) whole.
std::optional<QByteArray> readWhole(int fd) {
    QByteArray bytes;
    if (!readPieces(
            fd, [&](QByteArrayView piece) { bytes.append(piece); }, true)) {
        return std::nullopt;
    }
    return bytes;
}

std::optional<QByteArray> readFileOf(const QString& folder, const QString& name) {
    const int fd = openRegularFile(folder, name, OpenFor::Reading);
    if (fd < 0) {
        return std::nullopt;
    }
    auto bytes = readWhole(fd);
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
