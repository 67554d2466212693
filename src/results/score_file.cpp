// Score files: Windows-1254 text, the record format, the lenient reader and the locked appends.
#include "results/score_file.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <array>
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

// A name line we can show: no control character (binary junk is no name). Its length does not
// matter; it is cut to kMaxReadNameLength characters.
bool isShowableName(const char* begin, const char* end) {
    if (begin == end) {
        return false;
    }
    for (const char* p = begin; p != end; ++p) {
        const auto b = static_cast<unsigned char>(*p);
        if (b < 0x20 || b == 0x7F) {
            return false;
        }
    }
    return true;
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

enum class OpenFor { Reading, Appending };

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
    const int flags = purpose == OpenFor::Appending
                          ? _O_RDWR | _O_APPEND | _O_CREAT | _O_BINARY | _O_NOINHERIT
                          : _O_RDONLY | _O_BINARY | _O_NOINHERIT;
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

// Appends one record under the exclusive lock, all or nothing: the size is noted first, and on any
// error or short write the file is cut back to that size. When the file does not end with a line
// end (a hand edit, damage from elsewhere), CR LF goes first so that the record starts a line.
bool appendRecord(int fd, const QByteArray& record, std::chrono::milliseconds lockWait,
                  const ScoreFiles::WriteFunction& write) {
    if (!lockWithin(fd, LockKind::Exclusive, lockWait)) {
        return false;
    }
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
    if (ok) {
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
        if (!ok) {
            // Should even the checked cut fail, the partial record left at the end still cannot
            // shift the records appended after it (see parseScoreFile).
            truncateTo(fd, size);
        }
    }
    unlock(fd);
    return ok;
}

// The whole file under the shared lock. A writer that holds the lock too long is not waited for:
// the file is read as it stands, and a half-written record is skipped by the reader.
std::optional<QByteArray> readWhole(int fd, std::chrono::milliseconds lockWait) {
    const bool locked = lockWithin(fd, LockKind::Shared, lockWait);
    QByteArray bytes;
    constexpr qint64 kChunk = 1 << 16;
    bool ok = true;
    for (;;) {
        const qsizetype at = bytes.size();
        bytes.resize(at + kChunk);
        const qint64 n = readAt(fd, at, bytes.data() + at, kChunk);
        bytes.resize(at + std::max<qint64>(n, 0));
        if (n <= 0) {
            ok = n == 0;
            break;
        }
    }
    if (locked) {
        unlock(fd);
    }
    return ok ? std::optional(bytes) : std::nullopt;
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
    struct Line {
        const char* begin;
        const char* end;
        qint64 score; // -1 when not a score line
    };
    std::vector<Line> lines;
    const char* p = bytes.constData();
    const char* const end = p + bytes.size();
    while (p != end) {
        const char* lineBegin = p;
        while (p != end && *p != '\r' && *p != '\n') {
            ++p;
        }
        const char* lineEnd = p;
        if (p != end) {
            if (*p == '\r' && p + 1 != end && p[1] == '\n') {
                ++p;
            }
            ++p;
        }
        lines.push_back(Line{lineBegin, lineEnd, scoreOfLine(lineBegin, lineEnd)});
    }

    std::vector<ScoreRecord> records;
    const auto add = [&records](const Line& name, const Line& score) {
        if (isShowableName(name.begin, name.end)) {
            const qsizetype length = std::min<qsizetype>(name.end - name.begin, kMaxReadNameLength);
            records.push_back(ScoreRecord{
                fromWindows1254(QByteArray::fromRawData(name.begin, length)), score.score});
        }
    };
    std::size_t i = 0;
    while (i < lines.size()) {
        if (lines[i].score < 0) {
            ++i;
            continue;
        }
        std::size_t runEnd = i;
        while (runEnd < lines.size() && lines[runEnd].score >= 0) {
            ++runEnd;
        }
        if ((runEnd - i) % 2 == 1) {
            if (i > 0) {
                add(lines[i - 1], lines[i]);
            }
            ++i;
        }
        for (; i < runEnd; i += 2) {
            add(lines[i], lines[i + 1]);
        }
    }
    return records;
}

std::shared_ptr<const OpenScoreFiles> OpenScoreFiles::open(const QString& folder) {
    const int scoreFile = openScoreFile(folder, ScoreFiles::kScoreFileName, OpenFor::Appending);
    if (scoreFile < 0) {
        return nullptr;
    }
    const int scoreLog = openScoreFile(folder, ScoreFiles::kScoreLogName, OpenFor::Appending);
    return std::shared_ptr<const OpenScoreFiles>(new OpenScoreFiles(folder, scoreFile, scoreLog));
}

OpenScoreFiles::~OpenScoreFiles() {
    closeFile(scoreFile_);
    closeFile(scoreLog_);
}

namespace {

QString canonicalFolder(const QString& folder) {
    return QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
}

} // namespace

ScoreFiles::ScoreFiles(const QString& programFolder, const QString& userFolder)
    : ScoreFiles(std::vector<ScorePlace>{
          {ScorePlace::Kind::Program, programFolder, nullptr},
          {ScorePlace::Kind::User,
           userFolder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                                : userFolder,
           nullptr}}) {}

ScoreFiles::ScoreFiles(std::vector<ScorePlace> places) {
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
    return ScoreFiles(std::move(places));
}

// The score file decides: the game is kept where its record went into the score file. The log
// follows it into the same place; a log that then fails changes nothing, since nothing reads it
// and the game's record is safe in the score file.
bool ScoreFiles::appendTo(const ScorePlace& place, const QByteArray& scoreRecord,
                          const QByteArray& logRecord) const {
    if (place.held != nullptr) {
        if (!appendRecord(place.held->scoreFile(), scoreRecord, lockWait_, write_)) {
            return false;
        }
        if (place.held->scoreLog() >= 0) {
            appendRecord(place.held->scoreLog(), logRecord, lockWait_, write_);
        }
        return true;
    }
    const bool mayCreate =
        place.kind == ScorePlace::Kind::Program || place.kind == ScorePlace::Kind::User;
    if (place.folder.isEmpty() || (mayCreate && !QDir().mkpath(place.folder))) {
        return false;
    }
    const int scoreFile = openScoreFile(place.folder, kScoreFileName, OpenFor::Appending);
    if (scoreFile < 0) {
        return false;
    }
    const bool saved = appendRecord(scoreFile, scoreRecord, lockWait_, write_);
    closeFile(scoreFile);
    if (saved) {
        const int scoreLog = openScoreFile(place.folder, kScoreLogName, OpenFor::Appending);
        if (scoreLog >= 0) {
            appendRecord(scoreLog, logRecord, lockWait_, write_);
            closeFile(scoreLog);
        }
    }
    return saved;
}

ScoreFiles::Outcome ScoreFiles::record_game(const QString& name, qint64 score,
                                            const QString& classText) {
    const QByteArray scoreRecord = scoreFileRecord(name, score);
    const QByteArray logRecord = scoreLogRecord(name, score, classText);
    if (scoreRecord.isEmpty()) {
        return Outcome::NotSaved; // no name or a negative score: nothing that could be read back
    }
    for (std::size_t i = 0; i < places_.size(); ++i) {
        if (appendTo(places_[i], scoreRecord, logRecord)) {
            written_ = i;
            if (i == 0) {
                return Outcome::Saved;
            }
            return places_[i].kind == ScorePlace::Kind::User ? Outcome::SavedInUserFolder
                                                             : Outcome::SavedInFallback;
        }
    }
    return Outcome::NotSaved;
}

std::optional<std::vector<ScoreRecord>> ScoreFiles::readPlace(const ScorePlace& place) const {
    std::optional<QByteArray> bytes;
    if (place.held != nullptr) {
        bytes = readWhole(place.held->scoreFile(), lockWait_);
    } else if (!place.folder.isEmpty()) {
        const int fd = openScoreFile(place.folder, kScoreFileName, OpenFor::Reading);
        if (fd >= 0) {
            bytes = readWhole(fd, lockWait_);
            closeFile(fd);
        }
    }
    if (!bytes.has_value()) {
        return std::nullopt;
    }
    return parseScoreFile(*bytes);
}

std::optional<std::size_t> ScoreFiles::firstReadable() const {
    for (std::size_t i = 0; i < places_.size(); ++i) {
        if (readPlace(places_[i]).has_value()) {
            return i;
        }
    }
    return std::nullopt;
}

std::vector<ScoreRecord> ScoreFiles::read_score_file() const {
    std::vector<ScoreRecord> records;
    std::optional<std::size_t> first;
    for (std::size_t i = 0; i < places_.size() && !first.has_value(); ++i) {
        if (auto read = readPlace(places_[i])) {
            first = i;
            records = std::move(*read);
        }
    }
    if (written_.has_value() && written_ != first) {
        if (auto own = readPlace(places_[*written_])) {
            records.insert(records.end(), own->begin(), own->end());
        }
    }
    return records;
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
