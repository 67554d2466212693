// The file layer on POSIX systems: descriptors opened with openat(O_NOFOLLOW | O_NONBLOCK), kept
// only when they are regular files, and open-file-description record locks on one byte.
#include "storage/file_layer.h"

#include <QFile>

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace tik {

namespace {

// The mode of a score file created in a folder, whatever the creator's umask: as open as the
// folder. The group and the others may read it when they may enter the folder, and write it
// when they may write there: a lab folder every pupil writes gives files every pupil writes, the
// games group's folder (0770) files no pupil can open, not even to hold a lock on.
mode_t createdMode(int folderFd) {
    constexpr mode_t kOwnerOnly = S_IRUSR | S_IWUSR;
    struct stat st {};
    if (::fstat(folderFd, &st) != 0) {
        return kOwnerOnly;
    }
    mode_t mode = kOwnerOnly;
    mode |= (st.st_mode & S_IXGRP) != 0 ? S_IRGRP : 0;
    mode |= (st.st_mode & S_IWGRP) != 0 ? S_IWGRP : 0;
    mode |= (st.st_mode & S_IXOTH) != 0 ? S_IROTH : 0;
    mode |= (st.st_mode & S_IWOTH) != 0 ? S_IWOTH : 0;
    return mode;
}

// Opened without blocking (a FIFO would hang a blocking open or read), then used only when it is
// a regular file; O_NONBLOCK is cleared before any write.
int keepIfRegular(int fd) {
    struct stat st {};
    if (fd < 0) {
        return -1;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flags < 0 ||
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

#ifdef F_OFD_SETLK
constexpr int kSetLock = F_OFD_SETLK;
#else
constexpr int kSetLock = F_SETLK;
#endif

// The lock's byte: one byte at 2^62, far beyond the end of any score file, the byte
// file_layer_windows.cpp locks too (see file_layer.h). No read ever reaches it, so readers need
// no lock, and on an SMB mount, where the server enforces the locks against reads, none is
// refused.
static_assert(sizeof(off_t) >= 8, "the lock's byte lies beyond 32-bit offsets");
constexpr off_t kLockedByte = off_t(1) << 62;

struct flock lockedByte(short type) {
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = kLockedByte;
    range.l_len = 1;
    return range;
}

} // namespace

int openRegularFile(const QString& folder, const QString& name, OpenFor purpose) {
    const int dir =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) {
        return -1;
    }
    const QByteArray file = QFile::encodeName(name);
    constexpr int kSafe = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    int fd = -1;
    if (purpose == OpenFor::Reading) {
        fd = keepIfRegular(::openat(dir, file.constData(), O_RDONLY | kSafe));
    } else if (purpose == OpenFor::Probing) {
        fd = keepIfRegular(::openat(dir, file.constData(), O_RDWR | O_APPEND | kSafe));
    } else {
        constexpr int kAppend = O_RDWR | O_APPEND | kSafe;
        constexpr int kAttempts = 3; // the file may come and go between two steps
        for (int attempt = 0; attempt < kAttempts && fd < 0; ++attempt) {
            const mode_t mode = createdMode(dir);
            fd = ::openat(dir, file.constData(), kAppend | O_CREAT | O_EXCL, mode);
            if (fd >= 0) {
                if (::fchmod(fd, mode) != 0) {
                    ::close(fd);
                    fd = -1;
                    break;
                }
                fd = keepIfRegular(fd);
                break;
            }
            if (errno != EEXIST) {
                break;
            }
            fd = ::openat(dir, file.constData(), kAppend);
            if (fd >= 0) {
                fd = keepIfRegular(fd);
                break;
            }
            if (errno != ENOENT) {
                break;
            }
        }
    }
    ::close(dir);
    return fd;
}

void closeFile(int fd) {
    if (fd >= 0) {
        ::close(fd);
    }
}

void unlock(int fd) {
    struct flock range = lockedByte(F_UNLCK);
    ::fcntl(fd, kSetLock, &range);
}

namespace {

// The signals a shutdown or a terminal sends to end a process.
constexpr std::array kEndSignals{SIGTERM, SIGINT, SIGHUP};

std::mutex heldMutex;
int heldCount = 0;
std::array<struct sigaction, kEndSignals.size()> heldBefore{};
volatile std::sig_atomic_t heldSignal = 0;

extern "C" void noteEndSignal(int signal) {
    if (heldSignal == 0) {
        heldSignal = signal;
    }
}

} // namespace

// A handler that notes the signal holds for every thread of the process, which a blocked mask
// (one thread's) would not.
EndSignalsHeld::EndSignalsHeld() {
    const std::lock_guard<std::mutex> lock(heldMutex);
    if (heldCount++ > 0) {
        return;
    }
    heldSignal = 0;
    struct sigaction noting {};
    noting.sa_handler = noteEndSignal;
    sigemptyset(&noting.sa_mask);
    noting.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kEndSignals.size(); ++i) {
        ::sigaction(kEndSignals[i], &noting, &heldBefore[i]);
    }
}

EndSignalsHeld::~EndSignalsHeld() {
    const std::lock_guard<std::mutex> lock(heldMutex);
    if (--heldCount > 0) {
        return;
    }
    for (std::size_t i = 0; i < kEndSignals.size(); ++i) {
        ::sigaction(kEndSignals[i], &heldBefore[i], nullptr);
    }
    if (const int signal = heldSignal; signal != 0) {
        heldSignal = 0;
        ::raise(signal);
    }
}

namespace os {

qint64 sizeOf(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        return -1;
    }
    return qint64(st.st_size);
}

qint64 readAt(int fd, qint64 offset, char* data, qint64 size) {
    for (;;) {
        const ssize_t n = ::pread(fd, data, size_t(size), off_t(offset));
        if (n >= 0 || errno != EINTR) {
            return n;
        }
    }
}

qint64 write(int fd, const char* data, qint64 size) {
    for (;;) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n >= 0 || errno != EINTR) {
            return n;
        }
    }
}

bool syncData(int fd) {
    return ::fdatasync(fd) == 0;
}

bool truncateTo(int fd, qint64 size, bool sync) {
    const bool cut = ::ftruncate(fd, off_t(size)) == 0;
    return cut && (!sync || syncData(fd)) && sizeOf(fd) == size;
}

TryLock tryLock(int fd, LockKind kind) {
    struct flock range = lockedByte(kind == LockKind::Exclusive ? F_WRLCK : F_RDLCK);
    for (;;) {
        if (::fcntl(fd, kSetLock, &range) == 0) {
            return TryLock::Locked;
        }
        if (errno == EAGAIN || errno == EACCES) {
            return TryLock::Busy;
        }
        if (errno != EINTR) {
            return TryLock::Unsupported;
        }
    }
}

} // namespace os

} // namespace tik
