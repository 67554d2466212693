// Score files: Windows-1254 text, the record format, the lenient reader and the locked appends.
#include "results/score_file.h"

#include "results/score_worker.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>
#include <QThread>
#include <QUuid>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tik {

const QString ScoreFiles::kScoreFileName = QStringLiteral("fare.bmp");
const QString ScoreFiles::kScoreLogName = QStringLiteral("fare1.bmp");

namespace {

constexpr char16_t kUnassigned = 0xFFFD;
constexpr char kLineEnd[] = "\r\n";

// Windows-1254: 0x00-0x7F are ASCII; 0x80-0xFF as below. The five holes of the code page decode
// to U+FFFD and nothing encodes to them.
constexpr std::array<char16_t, 128> kUpperHalf = {
    0x20AC,      kUnassigned, 0x201A, 0x0192, 0x201E, 0x2026,      0x2020,      0x2021,      // 80
    0x02C6,      0x2030,      0x0160, 0x2039, 0x0152, kUnassigned, kUnassigned, kUnassigned, // 88
    kUnassigned, 0x2018,      0x2019, 0x201C, 0x201D, 0x2022,      0x2013,      0x2014,      // 90
    0x02DC,      0x2122,      0x0161, 0x203A, 0x0153, kUnassigned, kUnassigned, 0x0178,      // 98
    0x00A0,      0x00A1,      0x00A2, 0x00A3, 0x00A4, 0x00A5,      0x00A6,      0x00A7,      // A0
    0x00A8,      0x00A9,      0x00AA, 0x00AB, 0x00AC, 0x00AD,      0x00AE,      0x00AF,      // A8
    0x00B0,      0x00B1,      0x00B2, 0x00B3, 0x00B4, 0x00B5,      0x00B6,      0x00B7,      // B0
    0x00B8,      0x00B9,      0x00BA, 0x00BB, 0x00BC, 0x00BD,      0x00BE,      0x00BF,      // B8
    0x00C0,      0x00C1,      0x00C2, 0x00C3, 0x00C4, 0x00C5,      0x00C6,      0x00C7,      // C0
    0x00C8,      0x00C9,      0x00CA, 0x00CB, 0x00CC, 0x00CD,      0x00CE,      0x00CF,      // C8
    0x011E,      0x00D1,      0x00D2, 0x00D3, 0x00D4, 0x00D5,      0x00D6,      0x00D7, // D0: Ğ
    0x00D8,      0x00D9,      0x00DA, 0x00DB, 0x00DC, 0x0130,      0x015E,      0x00DF, // D8: İ Ş
    0x00E0,      0x00E1,      0x00E2, 0x00E3, 0x00E4, 0x00E5,      0x00E6,      0x00E7, // E0
    0x00E8,      0x00E9,      0x00EA, 0x00EB, 0x00EC, 0x00ED,      0x00EE,      0x00EF, // E8
    0x011F,      0x00F1,      0x00F2, 0x00F3, 0x00F4, 0x00F5,      0x00F6,      0x00F7, // F0: ğ
    0x00F8,      0x00F9,      0x00FA, 0x00FB, 0x00FC, 0x0131,      0x015F,      0x00FF, // F8: ı ş
};

constexpr std::array<char16_t, 256> makeDecodeTable() {
    std::array<char16_t, 256> table{};
    for (int b = 0; b < 0x80; ++b) {
        table[b] = char16_t(b);
    }
    for (int b = 0x80; b < 0x100; ++b) {
        table[b] = kUpperHalf[b - 0x80];
    }
    return table;
}

constexpr std::array<char16_t, 256> kDecode = makeDecodeTable();

// The byte of a code point, or -1 when Windows-1254 has no such character.
int encodeChar(char32_t cp) {
    if (cp < 0x80) {
        return int(cp);
    }
    if (cp == kUnassigned || cp > 0xFFFF) {
        return -1;
    }
    for (int b = 0x80; b < 0x100; ++b) {
        if (kDecode[b] == cp) {
            return b;
        }
    }
    return -1;
}

// C0 and C1 controls, DEL, and the Unicode line and paragraph separators.
bool isControl(char32_t cp) {
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029;
}

// Calls f(codePoint) for each character; a surrogate pair is one character, a lone surrogate
// is passed on as it is (and so fails to encode).
template <class F> void forEachCodePoint(QStringView text, F f) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            if (!f(QChar::surrogateToUcs4(c, text[i + 1]))) {
                return;
            }
            ++i;
        } else if (!f(char32_t(c.unicode()))) {
            return;
        }
    }
}

// The replacements that keep a text on one line of a record and inside one item: NFC, controls
// to a space, "," to ";", '"' to "'", anything the code page lacks to "?"; at most maxChars.
QString recordableText(const QString& text, qsizetype maxChars) {
    const QString nfc = text.normalized(QString::NormalizationForm_C);
    QString out;
    out.reserve(std::min(nfc.size(), maxChars));
    forEachCodePoint(nfc, [&](char32_t cp) {
        if (out.size() >= maxChars) {
            return false;
        }
        if (isControl(cp)) {
            out.append(QLatin1Char(' '));
        } else if (cp == U',') {
            out.append(QLatin1Char(';'));
        } else if (cp == U'"') {
            out.append(QLatin1Char('\''));
        } else if (encodeChar(cp) < 0) {
            out.append(QLatin1Char('?'));
        } else {
            out.append(QChar(char16_t(cp)));
        }
        return true;
    });
    return out;
}

QByteArray nameAndScoreLines(const QString& name, qint64 score) {
    const QString recordable = recordableName(name);
    if (score < 0 || recordable.isEmpty()) {
        return {};
    }
    QByteArray bytes = toWindows1254(recordable);
    bytes += kLineEnd;
    bytes += ' ';
    bytes += QByteArray::number(score);
    bytes += ' ';
    bytes += kLineEnd;
    return bytes;
}

// A score line as the game writes it: one or more spaces, decimal digits that fit in 64 bits, one
// or more spaces, nothing else. -1 when the line is not one. A torn score line (" 17", without
// its closing space) is not one.
qint64 scoreOfLine(const char* begin, const char* end) {
    const char* p = begin;
    while (p != end && *p == ' ') {
        ++p;
    }
    if (p == begin) {
        return -1;
    }
    const char* digits = p;
    qint64 value = 0;
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    while (p != end && *p >= '0' && *p <= '9') {
        const int d = *p - '0';
        if (value > (kMax - d) / 10) {
            return -1;
        }
        value = value * 10 + d;
        ++p;
    }
    if (p == digits || p == end || *p != ' ') {
        return -1;
    }
    while (p != end && *p == ' ') {
        ++p;
    }
    return p == end ? value : -1;
}

// ---- Files as descriptors: opened without following a symbolic link and without blocking,
// used only when they are regular files.

#ifdef Q_OS_WIN
using FileStat = struct _stat64;
#else
using FileStat = struct stat;
#endif

void closeFile(int fd) {
    if (fd >= 0) {
#ifdef Q_OS_WIN
        _close(fd);
#else
        ::close(fd);
#endif
    }
}

qint64 sizeOf(int fd) {
    FileStat st{};
#ifdef Q_OS_WIN
    if (_fstat64(fd, &st) != 0) {
        return -1;
    }
#else
    if (::fstat(fd, &st) != 0) {
        return -1;
    }
#endif
    return qint64(st.st_size);
}

// Up to size bytes at offset; -1 on an error.
qint64 readAt(int fd, qint64 offset, char* data, qint64 size) {
#ifdef Q_OS_WIN
    if (_lseeki64(fd, offset, SEEK_SET) < 0) {
        return -1;
    }
    return _read(fd, data, unsigned(std::min<qint64>(size, 1 << 30)));
#else
    for (;;) {
        const ssize_t n = ::pread(fd, data, size_t(size), off_t(offset));
        if (n >= 0 || errno != EINTR) {
            return n;
        }
    }
#endif
}

qint64 systemWrite(int fd, const char* data, qint64 size) {
#ifdef Q_OS_WIN
    return _write(fd, data, unsigned(std::min<qint64>(size, 1 << 30)));
#else
    for (;;) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n >= 0 || errno != EINTR) {
            return n;
        }
    }
#endif
}

bool syncData(int fd) {
#ifdef Q_OS_WIN
    return _commit(fd) == 0;
#else
    return ::fdatasync(fd) == 0;
#endif
}

// Cuts the file back to size and checks that it is that size again.
bool truncateTo(int fd, qint64 size) {
#ifdef Q_OS_WIN
    const bool cut = _chsize_s(fd, size) == 0;
#else
    const bool cut = ::ftruncate(fd, off_t(size)) == 0;
#endif
    return cut && syncData(fd) && sizeOf(fd) == size;
}

// The mode of a score file created in a folder, whatever the creator's umask: as open as the
// folder. The group and the others may read it when they may enter the folder, and write it
// when they may write there: a lab folder every pupil writes gives files every pupil writes, the
// games group's folder (0770) files no pupil can open, not even to hold a lock on.
#ifndef Q_OS_WIN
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
#endif

enum class OpenFor {
    Reading,
    Appending,
    Probing, // as for appending, but never created
};

// The file `name` in `folder`, a regular file reached without a symbolic link; created when
// missing if opened for appending. -1 when it cannot be had.
int openScoreFile(const QString& folder, const QString& name, OpenFor purpose) {
#ifdef Q_OS_WIN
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
#else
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
#endif
}

// ---- The file lock: POSIX record locks over the whole file, on the open file description where
// the system has them (they hold on NFS and SMB mounts); LockFileEx over the same bytes on
// Windows, so Linux and Windows PCs sharing a folder on a server keep out of each other's way.
// No lock files.

enum class LockKind { Shared, Exclusive };
enum class TryLock { Locked, Busy, Unsupported };

#ifdef Q_OS_WIN
// Bytes 0 to 2^63 - 1: what a POSIX lock of length 0 ("to the end of any file") covers, and what
// a Linux client asks an SMB server to lock for it.
constexpr DWORD kLockedBytesLow = 0;
constexpr DWORD kLockedBytesHigh = 0x80000000;
#else
#ifdef F_OFD_SETLK
constexpr int kSetLock = F_OFD_SETLK;
#else
constexpr int kSetLock = F_SETLK;
#endif

// The whole file, from its first byte to beyond its end (so appends are covered).
struct flock wholeFile(short type) {
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = 0;
    range.l_len = 0;
    return range;
}
#endif

TryLock tryLock(int fd, LockKind kind) {
#ifdef Q_OS_WIN
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (handle == INVALID_HANDLE_VALUE) {
        return TryLock::Unsupported;
    }
    OVERLAPPED whole{};
    DWORD flags = LOCKFILE_FAIL_IMMEDIATELY;
    if (kind == LockKind::Exclusive) {
        flags |= LOCKFILE_EXCLUSIVE_LOCK;
    }
    if (LockFileEx(handle, flags, 0, kLockedBytesLow, kLockedBytesHigh, &whole)) {
        return TryLock::Locked;
    }
    return GetLastError() == ERROR_LOCK_VIOLATION ? TryLock::Busy : TryLock::Unsupported;
#else
    struct flock range = wholeFile(kind == LockKind::Exclusive ? F_WRLCK : F_RDLCK);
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
#endif
}

void unlock(int fd) {
#ifdef Q_OS_WIN
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    OVERLAPPED whole{};
    UnlockFileEx(handle, 0, kLockedBytesLow, kLockedBytesHigh, &whole);
#else
    struct flock range = wholeFile(F_UNLCK);
    ::fcntl(fd, kSetLock, &range);
#endif
}

// Non-blocking attempts until the lock is had or the wait is over: a blocking wait could not be
// bounded without a signal.
bool lockWithin(int fd, LockKind kind, std::chrono::milliseconds wait) {
    constexpr unsigned long kRetryMs = 5;
    const QDeadlineTimer deadline(wait);
    for (;;) {
        switch (tryLock(fd, kind)) {
        case TryLock::Locked:
            return true;
        case TryLock::Unsupported:
            return false;
        case TryLock::Busy:
            break;
        }
        if (deadline.hasExpired()) {
            return false;
        }
        QThread::msleep(kRetryMs);
    }
}

// Appends the bytes, the exclusive lock being held, all or nothing: the size is noted first, and
// on any error or short write the file is cut back to that size. When the file does not end with
// a line end (a hand edit, damage from elsewhere), CR LF goes first so that the record starts a
// line. Should even the cut fail, the bytes count as written exactly when the file now ends with
// all of them: the record is there and is read back, so it must not be written anywhere else.
bool appendLocked(int fd, const QByteArray& record, const ScoreFiles::WriteFunction& write) {
    const qint64 size = sizeOf(fd);
    bool ok = size >= 0;
    QByteArray bytes;
    if (ok && size > 0) {
        char last = 0;
        ok = readAt(fd, size - 1, &last, 1) == 1;
        if (last != '\n' && last != '\r') {
            bytes = kLineEnd;
        }
    }
    if (!ok) {
        return false;
    }
    bytes += record;
    qint64 done = 0;
    while (ok && done < bytes.size()) {
        const qint64 n = write ? write(fd, bytes.constData() + done, bytes.size() - done)
                               : systemWrite(fd, bytes.constData() + done, bytes.size() - done);
        ok = n > 0;
        done += ok ? n : 0;
    }
    // A network file system may report a full disk only here.
    ok = ok && syncData(fd);
    if (ok || truncateTo(fd, size)) {
        return ok;
    }
    // A partial record left at the end cannot shift the records appended after it (see
    // parseScoreFile); a whole one is the game, there for good.
    QByteArray tail(bytes.size(), Qt::Uninitialized);
    return sizeOf(fd) == size + bytes.size() &&
           readAt(fd, size, tail.data(), tail.size()) == tail.size() && tail == bytes;
}

bool appendRecord(int fd, const QByteArray& record, std::chrono::milliseconds lockWait,
                  const ScoreFiles::WriteFunction& write) {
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
        const qint64 n = readAt(fd, at, chunk.data(), kChunk);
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

// The score file's records, read as they come.
bool readInto(int fd, std::chrono::milliseconds lockWait, ScoreFileParser& parser) {
    const bool ok = readPieces(fd, lockWait, [&](QByteArrayView piece) { parser.feed(piece); });
    parser.finish();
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

} // namespace

QString recordableName(const QString& typed) {
    return recordableText(typed, kMaxNameLength);
}

QByteArray toWindows1254(const QString& text) {
    QByteArray bytes;
    bytes.reserve(text.size());
    forEachCodePoint(text, [&](char32_t cp) {
        const int b = encodeChar(cp);
        bytes.append(b < 0 ? '?' : char(b));
        return true;
    });
    return bytes;
}

QString fromWindows1254(const QByteArray& bytes) {
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char c : bytes) {
        *out++ = QChar(kDecode[static_cast<unsigned char>(c)]);
    }
    return text;
}

QByteArray scoreFileRecord(const QString& name, qint64 score) {
    return nameAndScoreLines(name, score);
}

QByteArray scoreLogRecord(const QString& name, qint64 score, const QString& classText) {
    QByteArray bytes = nameAndScoreLines(name, score);
    if (!bytes.isEmpty()) {
        bytes += toWindows1254(recordableText(classText, std::numeric_limits<qsizetype>::max()));
        bytes += kLineEnd;
    }
    return bytes;
}

// How the reader takes a file apart. Nothing in the file is ever changed; what does not fit is
// skipped. The rule rests on what the writer guarantees: every record starts on a line of its
// own, and its second line is a score line of a fixed form (spaces, digits, spaces; see
// scoreOfLine). A name may look like anything, a score line included (" 17 " is a valid name).
//  - Lines end at CR LF, at a lone LF or at a lone CR; a last line without a line end counts.
//  - Score lines come in runs. A run is paired from its end backwards: its last two lines are
//    a name and its score, and so on. When one line of the run is left over at its start, it is
//    the score of the line just before the run (when that line is a name we can show).
//  - Every other line — an empty line, a name without its score, a torn score line (" 17") —
//    stands alone and is skipped.
//  Since a record always ends a run or is the name before one, a damaged line can only ever
//  mislead the pairing of records before it: a record written after it is always read with its
//  own name and Score.
//  - A name is read exactly as written ("007" stays "007", spaces stay), cut to
//    kMaxReadNameLength characters; a name with control characters (binary junk) is dropped.
std::vector<ScoreRecord> parseScoreFile(const QByteArray& bytes) {
    ScoreFileParser parser;
    parser.feed(bytes);
    parser.finish();
    return parser.records().toVector();
}

// The rule above, a piece at a time. A run can only be paired once it has ended. Its first line
// waits in the parser (a run of one line is how the game writes every record); from its second
// line on, the run's lines wait in the list's pool, each as it would be stored as a name (one head
// byte, at most 32 bytes, and the line's Score only when the kept bytes are not the whole line),
// preceded by the line before the run when that may be a name. When the run ends, its records are
// written over those lines from the run's start: a record never takes more room than the lines it
// is made of, so the pool never holds more than the names' bytes and the lines of the one
// unfinished run.
namespace {

constexpr unsigned char kValueFollows = 0x40;

// Sorts distinct 64-bit keys in place, a byte at a time from the byte at `shift` down: each byte
// splits the keys into 256 buckets, which are swapped into place, then each bucket is sorted by
// the next byte. A byte all keys share is skipped; small buckets are left to std::sort.
void sortEntries(quint64* begin, quint64* end, int shift) {
    constexpr std::ptrdiff_t kSmall = 64;
    for (;;) {
        if (end - begin <= kSmall) {
            std::sort(begin, end);
            return;
        }
        std::array<std::ptrdiff_t, 256> count{};
        for (const quint64* p = begin; p != end; ++p) {
            ++count[(*p >> shift) & 0xFF];
        }
        if (count[(*begin >> shift) & 0xFF] == end - begin) {
            if (shift == 0) {
                return;
            }
            shift -= 8;
            continue;
        }
        std::array<std::ptrdiff_t, 256> next{};
        std::array<std::ptrdiff_t, 256> last{};
        std::ptrdiff_t at = 0;
        for (int b = 0; b < 256; ++b) {
            next[b] = at;
            at += count[b];
            last[b] = at;
        }
        for (int b = 0; b < 256; ++b) {
            while (next[b] < last[b]) {
                quint64 key = begin[next[b]];
                int d = int((key >> shift) & 0xFF);
                while (d != b) {
                    std::swap(key, begin[next[d]++]);
                    d = int((key >> shift) & 0xFF);
                }
                begin[next[b]++] = key;
            }
        }
        if (shift == 0) {
            return;
        }
        std::ptrdiff_t from = 0;
        for (int b = 0; b < 256; ++b) {
            if (count[b] > 1) {
                sortEntries(begin + from, begin + from + count[b], shift - 8);
            }
            from += count[b];
        }
        return;
    }
}

} // namespace

void ScoreFileParser::feed(QByteArrayView piece) {
    const char* p = piece.data();
    const char* const end = p + piece.size();
    if (p != end && afterCr_) {
        afterCr_ = false;
        if (*p == '\n') {
            ++p;
        }
    }
    while (p != end) {
        const char* q = p;
        while (q != end && *q != '\r' && *q != '\n') {
            ++q;
        }
        take(p, q);
        if (q == end) {
            break;
        }
        endLine();
        if (*q == '\r') {
            if (q + 1 == end) {
                afterCr_ = true;
            } else if (q[1] == '\n') {
                ++q;
            }
        }
        p = q + 1;
    }
}

void ScoreFileParser::finish() {
    if (lineBytes_ > 0) {
        endLine();
    }
    afterCr_ = false;
    endRun();
}

// Part of a line: the bytes kept for its name, whether it holds a control character, and one step
// of the score line's form (see scoreOfLine) for each byte.
void ScoreFileParser::take(const char* begin, const char* end) {
    if (begin == end) {
        return;
    }
    lineBytes_ += end - begin;
    const qsizetype room = kMaxReadNameLength - line_.length;
    if (room > 0) {
        const qsizetype n = std::min<qsizetype>(room, end - begin);
        std::memcpy(line_.text.data() + line_.length, begin, std::size_t(n));
        line_.length += n;
    }
    if (state_ == ScoreState::Not) {
        // No score line: only a control character still matters.
        for (const char* p = begin; p != end && !control_; ++p) {
            const auto b = static_cast<unsigned char>(*p);
            control_ = b < 0x20 || b == 0x7F;
        }
        return;
    }
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    for (const char* p = begin; p != end; ++p) {
        const auto b = static_cast<unsigned char>(*p);
        if (b < 0x20 || b == 0x7F) {
            control_ = true;
        }
        const bool digit = b >= '0' && b <= '9';
        switch (state_) {
        case ScoreState::Start:
            state_ = b == ' ' ? ScoreState::Leading : ScoreState::Not;
            break;
        case ScoreState::Leading:
            if (digit) {
                value_ = b - '0';
                state_ = ScoreState::Digits;
            } else if (b != ' ') {
                state_ = ScoreState::Not;
            }
            break;
        case ScoreState::Digits:
            if (digit) {
                const int d = b - '0';
                if (value_ > (kMax - d) / 10) {
                    state_ = ScoreState::Not;
                } else {
                    value_ = value_ * 10 + d;
                }
            } else {
                state_ = b == ' ' ? ScoreState::Trailing : ScoreState::Not;
            }
            break;
        case ScoreState::Trailing:
            if (b != ' ') {
                state_ = ScoreState::Not;
            }
            break;
        case ScoreState::Not:
            break;
        }
    }
}

void ScoreFileParser::endLine() {
    line_.whole = lineBytes_ == line_.length;
    line_.showable = lineBytes_ > 0 && !control_;
    line_.score = state_ == ScoreState::Trailing ? value_ : -1;
    if (!full_) {
        if (line_.score >= 0) {
            keepRunLine(line_);
        } else {
            endRun();
            previous_ = line_;
            havePrevious_ = true;
        }
    }
    line_.length = 0;
    lineBytes_ = 0;
    control_ = false;
    state_ = ScoreState::Start;
    value_ = 0;
}

void ScoreFileParser::keep(const Line& line) {
    QByteArray& pool = list_.pool_;
    constexpr qsizetype kMostBytes = 1 + kMaxReadNameLength + sizeof(qint64);
    if (pool.size() + kMostBytes > ScoreList::kMaxNameBytes) {
        full_ = true;
        return;
    }
    pool.append(char(line.length | (line.whole ? 0 : kValueFollows)));
    pool.append(line.text.data(), line.length);
    if (!line.whole) {
        pool.append(reinterpret_cast<const char*>(&line.score), sizeof line.score);
    }
}

// A run of one line (a record as the game writes it) is paired without the pool.
void ScoreFileParser::keepRunLine(const Line& line) {
    if (!inRun_) {
        inRun_ = true;
        inPool_ = false;
        runFirst_ = line;
        runLines_ = 1;
        return;
    }
    if (!inPool_) {
        inPool_ = true;
        runStart_ = list_.pool_.size();
        runHasName_ = havePrevious_ && previous_.showable;
        if (runHasName_) {
            keep(previous_);
        }
        keep(runFirst_);
    }
    keep(line);
    ++runLines_;
}

void ScoreFileParser::endRun() {
    if (!inRun_) {
        return;
    }
    inRun_ = false;
    if (!inPool_) {
        if (havePrevious_ && previous_.showable) {
            list_.put(list_.pool_.size(), previous_.text.data(), previous_.length, runFirst_.score);
        }
        return;
    }
    QByteArray& pool = list_.pool_;
    if (full_) {
        pool.resize(runStart_);
        return;
    }
    char* const kept = pool.data();
    qint64 read = runStart_;
    qint64 written = runStart_;
    // The next kept line; the name before the run reads as no score, which is never asked for.
    const auto next = [&](Line& line) {
        const auto head = static_cast<unsigned char>(kept[read]);
        line.length = head & ScoreList::kLengthBits;
        std::memcpy(line.text.data(), kept + read + 1, std::size_t(line.length));
        read += 1 + line.length;
        if (head & kValueFollows) {
            std::memcpy(&line.score, kept + read, sizeof line.score);
            read += sizeof line.score;
        } else {
            line.score = scoreOfLine(line.text.data(), line.text.data() + line.length);
        }
    };
    Line name;
    Line score;
    qint64 pairs = runLines_ / 2;
    if (runLines_ % 2 == 1) {
        if (runHasName_) {
            next(name);
        }
        next(score);
        if (runHasName_) {
            written = list_.put(written, name.text.data(), name.length, score.score);
        }
    } else if (runHasName_) {
        next(name); // the line before an even run stands alone
    }
    for (; pairs > 0; --pairs) {
        next(name);
        next(score);
        written = list_.put(written, name.text.data(), name.length, score.score);
    }
    pool.resize(written);
}

qint64 ScoreList::bigScoreAt(quint64 entry) const {
    const auto at = qsizetype(entry & 0xFFFFFFFFULL);
    const qsizetype length = static_cast<unsigned char>(pool_[at]) & kLengthBits;
    qint64 score = 0;
    std::memcpy(&score, pool_.constData() + at + 1 + length, sizeof score);
    return score;
}

QString ScoreList::name(std::size_t i) const {
    const auto at = qsizetype(entries_[qsizetype(i)] & 0xFFFFFFFFULL);
    return fromWindows1254(QByteArray::fromRawData(
        pool_.constData() + at + 1, static_cast<unsigned char>(pool_[at]) & kLengthBits));
}

qsizetype ScoreList::nameLength(std::size_t i) const {
    const auto at = qsizetype(entries_[qsizetype(i)] & 0xFFFFFFFFULL);
    return static_cast<unsigned char>(pool_[at]) & kLengthBits;
}

// Writes a record's name at `at`, either the end of the pool or (for the parser) over lines
// already read; returns where the next one goes. Scores are never negative.
qint64 ScoreList::put(qint64 at, const char* name, qsizetype length, qint64 score) {
    length = std::min(length, kMaxReadNameLength);
    const bool big = quint64(score) >= kBigScoreEntry;
    const qsizetype size = 1 + length + (big ? qsizetype(sizeof score) : 0);
    if (at == pool_.size()) {
        if (at + size > kMaxNameBytes) {
            return at;
        }
        pool_.resize(at + size);
    }
    Q_ASSERT(at + size <= pool_.size());
    char* const out = pool_.data() + at;
    out[0] = char(length | (big ? kBigScore : 0));
    std::memcpy(out + 1, name, std::size_t(length));
    if (big) {
        std::memcpy(out + 1 + length, &score, sizeof score);
    }
    entries_.append(((big ? kBigScoreEntry : quint64(score)) << 32) | quint64(at));
    return at + size;
}

void ScoreList::push_back(const ScoreRecord& record) {
    const QByteArray name = toWindows1254(record.name);
    put(pool_.size(), name.constData(), name.size(), record.score);
}

void ScoreList::append(const ScoreList& other) {
    const qint64 shift = pool_.size();
    if (shift + other.pool_.size() > kMaxNameBytes) {
        return;
    }
    pool_.append(other.pool_);
    entries_.reserve(entries_.size() + other.entries_.size());
    for (const quint64 entry : other.entries_) {
        entries_.append(entry + quint64(shift));
    }
}

std::vector<ScoreRecord> ScoreList::toVector() const {
    std::vector<ScoreRecord> records;
    records.reserve(size());
    for (std::size_t i = 0; i < size(); ++i) {
        records.push_back((*this)[i]);
    }
    return records;
}

// An entry orders by its Score, then by where its name lies: names are only ever added at the end
// of the pool (or, by the parser, in file order), so that is the order the records were added in.
void ScoreList::sortByScore() {
    quint64* const begin = entries_.data();
    quint64* const end = begin + entries_.size();
    sortEntries(begin, end, 56);
    // Scores too big for an entry sort last, among themselves by where their names lie: order
    // those by the Score itself.
    quint64* const big =
        std::partition_point(begin, end, [](quint64 e) { return (e >> 32) != kBigScoreEntry; });
    std::sort(big, end, [this](quint64 a, quint64 b) {
        const qint64 scoreA = bigScoreAt(a);
        const qint64 scoreB = bigScoreAt(b);
        return scoreA != scoreB ? scoreA < scoreB : a < b;
    });
}

std::shared_ptr<const OpenScoreFiles> OpenScoreFiles::open(const QString& folder) {
    const int scoreFile = openScoreFile(folder, ScoreFiles::kScoreFileName, OpenFor::Appending);
    if (scoreFile < 0) {
        return nullptr;
    }
    const int scoreLog = openScoreFile(folder, ScoreFiles::kScoreLogName, OpenFor::Appending);
    const int journal = openScoreFile(folder, ScoreFiles::kJournalName, OpenFor::Appending);
    return std::shared_ptr<const OpenScoreFiles>(
        new OpenScoreFiles(folder, scoreFile, scoreLog, journal));
}

OpenScoreFiles::~OpenScoreFiles() {
    closeFile(scoreFile_);
    closeFile(scoreLog_);
    closeFile(journal_);
}

// ---- Kept games and the lab's ledger.

namespace {

constexpr char kKeptMark[] = "K";
constexpr char kHomeMark[] = "T";
constexpr char kField = '\t';

QByteArray keptRecords(const std::vector<KeptGame>& games, bool log) {
    QByteArray bytes;
    for (const KeptGame& game : games) {
        bytes += log ? scoreLogRecord(game.name, game.score, game.classText)
                     : scoreFileRecord(game.name, game.score);
    }
    return bytes;
}

QSet<QByteArray> lineSet(const QByteArray& bytes) {
    QSet<QByteArray> lines;
    for (const QByteArray& line : bytes.split('\n')) {
        const QByteArray id = line.trimmed();
        if (!id.isEmpty()) {
            lines.insert(id);
        }
    }
    return lines;
}

// The contents of a file of the folder, read under its shared lock; nothing when it cannot be.
std::optional<QByteArray> readFileOf(const QString& folder, const QString& name,
                                     std::chrono::milliseconds lockWait) {
    const int fd = openScoreFile(folder, name, OpenFor::Reading);
    if (fd < 0) {
        return std::nullopt;
    }
    auto bytes = readWhole(fd, lockWait);
    closeFile(fd);
    return bytes;
}

bool appendToFileOf(const QString& folder, const QString& name, const QByteArray& bytes,
                    std::chrono::milliseconds lockWait, const ScoreFiles::WriteFunction& write) {
    if (bytes.isEmpty()) {
        return true;
    }
    const int fd = openScoreFile(folder, name, OpenFor::Appending);
    if (fd < 0) {
        return false;
    }
    const bool ok = appendRecord(fd, bytes, lockWait, write);
    closeFile(fd);
    return ok;
}

std::vector<KeptGame> notIn(const std::vector<KeptGame>& games, const QSet<QByteArray>& ids) {
    std::vector<KeptGame> out;
    for (const KeptGame& game : games) {
        if (!ids.contains(game.id)) {
            out.push_back(game);
        }
    }
    return out;
}

// Kept games of both lists, each id once.
void addKept(std::vector<KeptGame>& to, const std::vector<KeptGame>& more) {
    for (const KeptGame& game : more) {
        if (std::none_of(to.begin(), to.end(),
                         [&](const KeptGame& g) { return g.id == game.id; })) {
            to.push_back(game);
        }
    }
}

// The game and the kept games the lab's file lacks, under the score file's lock: the ledger says
// which it holds; all the records go in one write, then their ids into the ledger, then the log.
// A ledger that cannot be had costs only the carrying: the game itself is still noted.
bool noteInLab(int scoreFile, const FolderJob& job, const std::vector<KeptGame>& kept,
               QList<QByteArray>& home, const ScoreFiles::WriteFunction& write) {
    const std::chrono::milliseconds wait(job.lockWaitMs);
    if (!lockWithin(scoreFile, LockKind::Exclusive, wait)) {
        return false;
    }
    const int ledger = openScoreFile(job.folder, ScoreFiles::kLedgerName, OpenFor::Appending);
    std::vector<KeptGame> carried;
    if (ledger >= 0 && !kept.empty()) {
        if (const auto ids = readWhole(ledger, wait)) {
            const QSet<QByteArray> held = lineSet(*ids);
            carried = notIn(kept, held);
            for (const KeptGame& game : kept) {
                if (held.contains(game.id)) {
                    home << game.id;
                }
            }
        }
    }
    const bool ok = appendLocked(scoreFile, job.scoreRecord + keptRecords(carried, false), write);
    if (ok) {
        home << job.gameId;
        QByteArray ids = job.gameId + kLineEnd;
        for (const KeptGame& game : carried) {
            ids += game.id + kLineEnd;
            home << game.id;
        }
        if (ledger >= 0) {
            appendRecord(ledger, ids, wait, write);
        }
        appendToFileOf(job.folder, ScoreFiles::kScoreLogName,
                       job.logRecord + keptRecords(carried, true), wait, write);
    }
    closeFile(ledger);
    unlock(scoreFile);
    return ok;
}

} // namespace

QByteArray keptLine(const KeptGame& game) {
    return QByteArray(kKeptMark) + kField + game.id + kField + QByteArray::number(game.score) +
           kField + recordableName(game.name).toUtf8() + kField +
           recordableText(game.classText, kMaxNameLength).toUtf8() + kLineEnd;
}

QByteArray homeLine(const QByteArray& id) {
    return QByteArray(kHomeMark) + kField + id + kLineEnd;
}

std::vector<KeptGame> pendingKeptGames(const QByteArray& journal) {
    std::vector<KeptGame> kept;
    QSet<QByteArray> home;
    for (const QByteArray& raw : journal.split('\n')) {
        const QByteArray line = raw.endsWith('\r') ? raw.chopped(1) : raw;
        const QList<QByteArray> fields = line.split(kField);
        if (fields.size() == 2 && fields[0] == kHomeMark) {
            home.insert(fields[1]);
            continue;
        }
        bool number = false;
        const qint64 score = fields.size() == 5 ? fields[2].toLongLong(&number) : -1;
        if (fields[0] != kKeptMark || !number || score < 0 || fields[1].isEmpty() ||
            fields[3].isEmpty()) {
            continue; // a torn or foreign line
        }
        addKept(kept, {KeptGame{fields[1], QString::fromUtf8(fields[3]), score,
                                QString::fromUtf8(fields[4])}});
    }
    return notIn(kept, home);
}

namespace {

// A folder the game creates when it is missing: whether the nearest folder that exists above it
// can take it.
bool canBeCreated(const QString& folder) {
    QString existing = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    while (!QFileInfo::exists(existing)) {
        const QString up = QFileInfo(existing).absolutePath();
        if (up == existing) {
            return false;
        }
        existing = up;
    }
    const QFileInfo info(existing);
    return info.isDir() && info.isWritable();
}

// How a folder stands now: its score file is opened for appending and closed again; nothing is
// written or created.
PlaceProbe::State probeFolder(const QString& path, bool mayCreate) {
    using State = PlaceProbe::State;
    if (path.isEmpty()) {
        return State::NotThere;
    }
    const QFileInfo folder(path);
    if (!folder.exists()) {
        return mayCreate && canBeCreated(path) ? State::WouldCreate : State::NotThere;
    }
    if (!folder.isDir()) {
        return State::NotWritable;
    }
    const int fd = openScoreFile(path, ScoreFiles::kScoreFileName, OpenFor::Probing);
    if (fd >= 0) {
        closeFile(fd);
        return State::Writable;
    }
    const QFileInfo file(QDir(path).filePath(ScoreFiles::kScoreFileName));
    if (file.exists() || file.isSymLink()) {
        return State::NotWritable;
    }
    return folder.isWritable() ? State::WouldCreate : State::NotWritable;
}

} // namespace

void runFolderJob(const FolderJob& job, const AnswerSink& answer,
                  const ScoreFiles::WriteFunction& write) {
    const std::chrono::milliseconds wait(job.lockWaitMs);
    std::vector<KeptGame> kept = job.carry;
    std::vector<std::vector<KeptGame>> fromJournals;
    for (const QString& folder : job.lab ? job.journalFolders : QStringList()) {
        const auto journal = readFileOf(folder, ScoreFiles::kJournalName, wait);
        fromJournals.push_back(journal ? pendingKeptGames(*journal) : std::vector<KeptGame>());
        addKept(kept, fromJournals.back());
    }
    // The game itself may be in a journal already: kept there by the game, when this job came
    // too late. It is noted once, as the game.
    std::erase_if(kept, [&](const KeptGame& game) { return game.id == job.gameId; });
    QSet<QByteArray> home;
    if (!job.gameId.isEmpty()) {
        bool noted = false;
        QList<QByteArray> homeIds;
        if (!job.folder.isEmpty() && (!job.mayCreate || QDir().mkpath(job.folder))) {
            const int fd =
                openScoreFile(job.folder, ScoreFiles::kScoreFileName, OpenFor::Appending);
            if (fd >= 0) {
                noted = job.lab ? noteInLab(fd, job, kept, homeIds, write)
                                : appendRecord(fd, job.scoreRecord, wait, write);
                closeFile(fd);
            }
            if (noted && !job.lab) {
                appendToFileOf(job.folder, ScoreFiles::kScoreLogName, job.logRecord, wait, write);
                if (!job.keep.id.isEmpty()) {
                    appendToFileOf(job.folder, ScoreFiles::kJournalName, keptLine(job.keep), wait,
                                   write);
                }
            }
        }
        home = QSet<QByteArray>(homeIds.begin(), homeIds.end());
        FolderAnswer noteAnswer;
        noteAnswer.kind = noted ? FolderAnswer::Kind::Noted : FolderAnswer::Kind::NotNoted;
        noteAnswer.home = homeIds;
        noteAnswer.pending = notIn(kept, home);
        answer(noteAnswer);
        for (std::size_t i = 0; i < fromJournals.size(); ++i) {
            QByteArray homeLines;
            for (const KeptGame& game : fromJournals[i]) {
                if (home.contains(game.id)) {
                    homeLines += homeLine(game.id);
                }
            }
            appendToFileOf(job.journalFolders[qsizetype(i)], ScoreFiles::kJournalName, homeLines,
                           wait, write);
        }
    }
    if (job.probe) {
        FolderAnswer probed;
        probed.kind = FolderAnswer::Kind::Probed;
        probed.state = qint32(probeFolder(job.folder, job.mayCreate));
        answer(probed);
    }
    if (job.read) {
        // The score file goes out a piece at a time, as it is read: nobody holds it whole.
        FolderAnswer last;
        const int fd = openScoreFile(job.folder, ScoreFiles::kScoreFileName, OpenFor::Reading);
        if (fd >= 0) {
            FolderAnswer part;
            part.kind = FolderAnswer::Kind::ReadPart;
            const bool read = readPieces(fd, wait, [&](QByteArrayView piece) {
                part.bytes = piece.toByteArray();
                answer(part);
            });
            closeFile(fd);
            if (read) {
                last.kind = FolderAnswer::Kind::Read;
                if (job.lab && !kept.empty()) {
                    const auto ledger = readFileOf(job.folder, ScoreFiles::kLedgerName, wait);
                    last.pending = notIn(kept, ledger ? lineSet(*ledger) : home);
                }
            }
        }
        answer(last);
    }
}

namespace {

QString canonicalFolder(const QString& folder) {
    return QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
}

QByteArray newGameId() {
    return QUuid::createUuid().toByteArray(QUuid::Id128);
}

} // namespace

const QString ScoreFiles::kJournalName = QStringLiteral("fare-bekleyen.txt");
const QString ScoreFiles::kLedgerName = QStringLiteral("fare-kimlik.txt");

ScoreFiles::ScoreFiles(const QString& programFolder, const QString& userFolder)
    : ScoreFiles(std::vector<ScorePlace>{
          {ScorePlace::Kind::Program, programFolder, nullptr},
          {ScorePlace::Kind::User,
           userFolder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                                : userFolder,
           nullptr}}) {}

ScoreFiles::ScoreFiles(std::vector<ScorePlace> places) : worker_(workerProgram()) {
    for (ScorePlace& place : places) {
        if (place.folder.isEmpty() && place.held == nullptr) {
            continue;
        }
        const auto same = std::find_if(places_.begin(), places_.end(), [&](const ScorePlace& p) {
            return canonicalFolder(p.folder) == canonicalFolder(place.folder);
        });
        if (same == places_.end()) {
            places_.push_back(std::move(place));
            continue;
        }
        if (same->held == nullptr && place.held != nullptr) {
            same->held = std::move(place.held); // the files held open are those very files
        }
        if (place.kind == ScorePlace::Kind::User) {
            same->kind = ScorePlace::Kind::User; // this account's folder, whatever else it is
        }
    }
    seen_.resize(places_.size());
}

ScoreFiles ScoreFiles::forProgram(const ScoreSetup& setup, const QString& programFolder,
                                  const QString& userFolder) {
    std::vector<ScorePlace> places;
    if (!setup.labFolder.isEmpty()) {
        places.push_back({ScorePlace::Kind::Lab, setup.labFolder, nullptr});
    }
    if (setup.perPc != nullptr) {
        places.push_back({ScorePlace::Kind::PerPc, setup.perPc->folder(), setup.perPc});
    }
    places.push_back({ScorePlace::Kind::Program, programFolder, nullptr});
    places.push_back({ScorePlace::Kind::User,
                      userFolder.isEmpty()
                          ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                          : userFolder,
                      nullptr});
    ScoreFiles files(std::move(places));
    files.setting_ = setup.setting;
    return files;
}

std::optional<std::size_t> ScoreFiles::labIndex() const {
    if (!places_.empty() && places_.front().kind == ScorePlace::Kind::Lab) {
        return 0;
    }
    return std::nullopt;
}

// The folders that may keep games away from the lab folder: every later one but the held files.
QStringList ScoreFiles::journalFolders() const {
    QStringList folders;
    for (const ScorePlace& place : places_) {
        if (place.kind != ScorePlace::Kind::Lab && place.held == nullptr) {
            folders << place.folder;
        }
    }
    return folders;
}

std::unique_ptr<ScoreFiles::Answers> ScoreFiles::start(const FolderJob& job) const {
    if (start_) {
        return start_(job);
    }
    if (write_ || worker_.isEmpty()) {
        return startWorkerThread(job, write_);
    }
    return startWorkerProcess(worker_, job);
}

// The files held open at start-up: a local folder, worked on in this process.
bool ScoreFiles::noteHeld(const ScorePlace& place, const QByteArray& scoreRecord,
                          const QByteArray& logRecord, const KeptGame* keep) const {
    if (!appendRecord(place.held->scoreFile(), scoreRecord, lockWait_, write_)) {
        return false;
    }
    if (place.held->scoreLog() >= 0) {
        appendRecord(place.held->scoreLog(), logRecord, lockWait_, write_);
    }
    if (keep != nullptr && place.held->journal() >= 0) {
        appendRecord(place.held->journal(), keptLine(*keep), lockWait_, write_);
    }
    return true;
}

ScoreFiles::Outcome ScoreFiles::record_game(const QString& name, qint64 score,
                                            const QString& classText) {
    const QByteArray scoreRecord = scoreFileRecord(name, score);
    const QByteArray logRecord = scoreLogRecord(name, score, classText);
    if (scoreRecord.isEmpty()) {
        return Outcome::NotSaved; // no name or a negative score: nothing that could be read back
    }
    const KeptGame game{newGameId(), recordableName(name), score, classText};
    const QDeadlineTimer end(kGameEndMs);
    // The list read after the game is read within the same time.
    readBy_ = end;
    const std::optional<std::size_t> lab = labIndex();
    // Kept games held open in this process travel with the job; the folders' journals are read
    // by the job itself.
    const std::vector<KeptGame> heldKept = lab ? heldKeptGames() : std::vector<KeptGame>();
    for (std::size_t i = 0; i < places_.size(); ++i) {
        const ScorePlace& place = places_[i];
        const bool keeping = lab.has_value() && i > *lab;
        if (place.held != nullptr) {
            if (!noteHeld(place, scoreRecord, logRecord, keeping ? &game : nullptr)) {
                continue;
            }
        } else {
            FolderJob job;
            job.folder = place.folder;
            job.mayCreate =
                place.kind == ScorePlace::Kind::Program || place.kind == ScorePlace::Kind::User;
            job.gameId = game.id;
            job.scoreRecord = scoreRecord;
            job.logRecord = logRecord;
            job.lab = place.kind == ScorePlace::Kind::Lab;
            if (job.lab) {
                job.carry = heldKept;
                job.journalFolders = journalFolders();
            }
            if (keeping) {
                job.keep = game;
            }
            job.read = true;
            job.lockWaitMs = int(std::min<qint64>(lockWait_.count(),
                                                  job.lab ? kLabAnswerMs * 2 / 3 : kGameEndMs / 2));
            const QDeadlineTimer due = job.lab ? QDeadlineTimer(kLabAnswerMs) : end;
            const std::unique_ptr<Answers> answers = start(job);
            const std::optional<FolderAnswer> noted = answers->next(due);
            if (!noted.has_value()) {
                if (job.lab) {
                    labSilent_ = true;
                }
                continue;
            }
            const bool took = noted->kind == FolderAnswer::Kind::Noted;
            if (took && job.lab) {
                // The kept games this process holds open that are now home.
                QByteArray homeLines;
                for (const KeptGame& kept : heldKept) {
                    if (noted->home.contains(kept.id)) {
                        homeLines += homeLine(kept.id);
                    }
                }
                for (const ScorePlace& held : places_) {
                    if (held.held != nullptr && held.held->journal() >= 0 && !homeLines.isEmpty()) {
                        appendRecord(held.held->journal(), homeLines, lockWait_, write_);
                    }
                }
            }
            // The list as the job read it right after; a place that did not take the game is
            // given no more time than it had.
            seen_[i] = collectRead(*answers, took ? end : due);
            if (job.lab && !seen_[i].has_value()) {
                labSilent_ = true; // it took the game, but its list did not come in time
            }
            if (!took) {
                continue;
            }
        }
        written_ = i;
        recorded_ = game;
        if (keeping) {
            kept_ = game;
        }
        if (i == 0) {
            return Outcome::Saved;
        }
        return place.kind == ScorePlace::Kind::User ? Outcome::SavedInUserFolder
                                                    : Outcome::SavedInFallback;
    }
    return Outcome::NotSaved;
}

std::vector<KeptGame> ScoreFiles::heldKeptGames() const {
    std::vector<KeptGame> kept;
    for (const ScorePlace& place : places_) {
        if (place.held != nullptr && place.held->journal() >= 0) {
            if (const auto journal = readWhole(place.held->journal(), lockWait_)) {
                addKept(kept, pendingKeptGames(*journal));
            }
        }
    }
    return kept;
}

// The score file as a job reads it back, parsed as its pieces come; nothing when the job did not
// finish reading in time.
std::optional<ScoreFiles::Seen> ScoreFiles::collectRead(Answers& answers,
                                                        const QDeadlineTimer& deadline) {
    ScoreFileParser parser;
    for (;;) {
        std::optional<FolderAnswer> answer = answers.next(deadline);
        if (!answer.has_value()) {
            return std::nullopt;
        }
        switch (answer->kind) {
        case FolderAnswer::Kind::ReadPart:
            parser.feed(answer->bytes);
            continue;
        case FolderAnswer::Kind::Read: {
            parser.finish();
            Seen seen;
            seen.list = parser.takeRecords();
            seen.pending = std::move(answer->pending);
            return seen;
        }
        case FolderAnswer::Kind::Unreadable:
            return Seen{};
        case FolderAnswer::Kind::Noted:
        case FolderAnswer::Kind::NotNoted:
        case FolderAnswer::Kind::Probed:
            continue;
        }
    }
}

std::optional<ScoreFiles::Seen> ScoreFiles::readPlace(std::size_t index) const {
    if (seen_[index].has_value()) {
        return seen_[index];
    }
    const ScorePlace& place = places_[index];
    const bool lab = place.kind == ScorePlace::Kind::Lab;
    if (lab && labSilent_) {
        return std::nullopt;
    }
    Seen seen;
    if (place.held != nullptr) {
        ScoreFileParser parser;
        if (readInto(place.held->scoreFile(), lockWait_, parser)) {
            seen.list = parser.takeRecords();
        }
    } else {
        FolderJob job;
        job.folder = place.folder;
        job.read = true;
        job.lab = lab;
        if (lab) {
            job.carry = heldKeptGames();
            job.journalFolders = journalFolders();
        }
        job.lockWaitMs = int(lockWait_.count());
        // After a game, whatever time is left of the game's end, and a little for a local folder.
        const QDeadlineTimer due =
            readBy_.has_value()
                ? QDeadlineTimer(std::max<qint64>(readBy_->remainingTime(), kLastReadMs))
                : QDeadlineTimer(lab ? labReadWait_.count() : kListWaitMs);
        const std::unique_ptr<Answers> answers = start(job);
        std::optional<Seen> read = collectRead(*answers, due);
        if (!read.has_value()) {
            labSilent_ = labSilent_ || lab;
            return std::nullopt;
        }
        seen = std::move(*read);
    }
    seen_[index] = seen;
    return seen;
}

std::optional<std::size_t> ScoreFiles::firstReadable() const {
    for (std::size_t i = 0; i < places_.size(); ++i) {
        const auto seen = readPlace(i);
        if (seen.has_value() && seen->list.has_value()) {
            return i;
        }
    }
    return std::nullopt;
}

ScoreList ScoreFiles::read_score_file() const {
    const std::optional<std::size_t> first = firstReadable();
    // The game just recorded, when the list of the place that took it cannot be shown in time.
    const auto withGame = [this](ScoreList records) {
        if (recorded_.has_value()) {
            records.push_back(ScoreRecord{recorded_->name, recorded_->score});
        }
        return records;
    };
    if (!first.has_value()) {
        return withGame({});
    }
    const Seen& shown = *seen_[*first];
    ScoreList records = *shown.list;
    if (places_[*first].kind == ScorePlace::Kind::Lab) {
        // Games kept away from the lab's file, each once: the ledger said which it lacks.
        std::vector<KeptGame> kept = shown.pending;
        if (kept_.has_value() && written_ != first) {
            addKept(kept, {*kept_});
        }
        for (const KeptGame& game : kept) {
            records.push_back(ScoreRecord{recordableName(game.name), game.score});
        }
        return records;
    }
    if (written_.has_value() && written_ != first) {
        if (const auto own = readPlace(*written_); own.has_value() && own->list.has_value()) {
            records.append(*own->list);
        } else {
            return withGame(std::move(records));
        }
    }
    return records;
}

// The held files in this process; every folder by a worker, all at once, given together as long
// as `--list` gives a lab folder.
std::vector<PlaceProbe> ScoreFiles::probe() const {
    std::vector<PlaceProbe> probes;
    std::vector<std::unique_ptr<Answers>> answers;
    for (const ScorePlace& place : places_) {
        PlaceProbe probe{place.kind, place.folder, PlaceProbe::State::NotAnswering};
        if (place.held != nullptr) {
            probe.state = place.held->scoreFile() >= 0 ? PlaceProbe::State::Writable
                                                       : PlaceProbe::State::NotWritable;
            answers.push_back(nullptr);
        } else {
            FolderJob job;
            job.folder = place.folder;
            job.mayCreate =
                place.kind == ScorePlace::Kind::Program || place.kind == ScorePlace::Kind::User;
            job.probe = true;
            answers.push_back(start(job));
        }
        probes.push_back(probe);
    }
    const QDeadlineTimer due(kListWaitMs);
    for (std::size_t i = 0; i < probes.size(); ++i) {
        const auto answer = answers[i] ? answers[i]->next(due) : std::nullopt;
        if (answer.has_value() && answer->kind == FolderAnswer::Kind::Probed) {
            probes[i].state = PlaceProbe::State(answer->state);
        }
    }
    return probes;
}

QString ScoreFiles::folder() const {
    if (written_.has_value()) {
        return places_[*written_].folder;
    }
    if (const auto first = firstReadable()) {
        return places_[*first].folder;
    }
    return places_.empty() ? QString() : places_.front().folder;
}

} // namespace tik
