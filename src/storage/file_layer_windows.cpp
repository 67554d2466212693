// The file layer on Windows: descriptors opened with _wsopen_s (no reparse points, disk files
// only) and LockFileEx on the one byte the POSIX side locks.
#include "storage/file_layer.h"

#include <QDir>

#include <algorithm>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>

namespace tik {

namespace {

// The lock's byte: one byte at 2^62 (offset high word 0x40000000), far beyond the end of any
// score file, the byte file_layer_posix.cpp locks too (see file_layer.h). Windows refuses a read
// of bytes another handle holds locked; no read ever reaches this byte, so readers, which take no
// lock, are never refused. A Linux client's lock over the whole file (an older version of the
// game) covers it as well.
constexpr DWORD kLockedByteOffsetHigh = 0x40000000;

OVERLAPPED lockedByte() {
    OVERLAPPED at{};
    at.Offset = 0;
    at.OffsetHigh = kLockedByteOffsetHigh;
    return at;
}

} // namespace

int openRegularFile(const QString& folder, const QString& name, OpenFor purpose) {
    const std::wstring path = QDir::toNativeSeparators(QDir(folder).filePath(name)).toStdWString();
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
        return -1;
    }
    int fd = -1;
    int flags = _O_RDONLY | _O_BINARY | _O_NOINHERIT;
    if (purpose == OpenFor::Appending) {
        flags = _O_RDWR | _O_APPEND | _O_CREAT | _O_BINARY | _O_NOINHERIT;
    } else if (purpose == OpenFor::Probing) {
        flags = _O_RDWR | _O_APPEND | _O_BINARY | _O_NOINHERIT;
    }
    if (_wsopen_s(&fd, path.c_str(), flags, _SH_DENYNO, _S_IREAD | _S_IWRITE) != 0) {
        return -1;
    }
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        _close(fd);
        return -1;
    }
    return fd;
}

void closeFile(int fd) {
    if (fd >= 0) {
        _close(fd);
    }
}

void unlock(int fd) {
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    OVERLAPPED at = lockedByte();
    UnlockFileEx(handle, 0, 1, 0, &at);
}

// The jobs run on the game's threads here, and a process is ended without a signal to hold.
EndSignalsHeld::EndSignalsHeld() = default;
EndSignalsHeld::~EndSignalsHeld() = default;

namespace os {

qint64 sizeOf(int fd) {
    struct _stat64 st {};
    if (_fstat64(fd, &st) != 0) {
        return -1;
    }
    return qint64(st.st_size);
}

qint64 readAt(int fd, qint64 offset, char* data, qint64 size) {
    if (_lseeki64(fd, offset, SEEK_SET) < 0) {
        return -1;
    }
    return _read(fd, data, unsigned(std::min<qint64>(size, 1 << 30)));
}

qint64 write(int fd, const char* data, qint64 size) {
    return _write(fd, data, unsigned(std::min<qint64>(size, 1 << 30)));
}

bool syncData(int fd) {
    return _commit(fd) == 0;
}

bool truncateTo(int fd, qint64 size, bool sync) {
    const bool cut = _chsize_s(fd, size) == 0;
    return cut && (!sync || syncData(fd)) && sizeOf(fd) == size;
}

TryLock tryLock(int fd, LockKind kind) {
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (handle == INVALID_HANDLE_VALUE) {
        return TryLock::Unsupported;
    }
    OVERLAPPED at = lockedByte();
    DWORD flags = LOCKFILE_FAIL_IMMEDIATELY;
    if (kind == LockKind::Exclusive) {
        flags |= LOCKFILE_EXCLUSIVE_LOCK;
    }
    if (LockFileEx(handle, flags, 0, 1, 0, &at)) {
        return TryLock::Locked;
    }
    return GetLastError() == ERROR_LOCK_VIOLATION ? TryLock::Busy : TryLock::Unsupported;
}

} // namespace os

} // namespace tik
