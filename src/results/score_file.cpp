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
#include <io.h>
#include <windows.h>
#else
#include <cerrno>
#include <sys/file.h>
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

// The score of a score line: optional spaces, decimal digits, optional spaces, nothing else;
// -1 when the line is not one (or its number does not fit).
qint64 scoreOfLine(const char* begin, const char* end) {
    const char* p = begin;
    while (p != end && *p == ' ') {
        ++p;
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
    if (p == digits) {
        return -1;
    }
    while (p != end && *p == ' ') {
        ++p;
    }
    return p == end ? value : -1;
}

// A name line we can show: 1 to kMaxNameLength characters, none of them a control character.
// (Empty lines never get here.)
bool isSoundName(const char* begin, const char* end) {
    if (end - begin > kMaxNameLength) {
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

// ---- The operating system's file lock, taken on the open file itself (no lock files).

enum class LockKind { Shared, Exclusive };
enum class TryLock { Locked, Busy, Unsupported };

TryLock tryLock(QFile& file, LockKind kind) {
#ifdef Q_OS_WIN
    if (file.handle() < 0) {
        return TryLock::Unsupported;
    }
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(file.handle()));
    if (handle == INVALID_HANDLE_VALUE) {
        return TryLock::Unsupported;
    }
    OVERLAPPED whole{};
    DWORD flags = LOCKFILE_FAIL_IMMEDIATELY;
    if (kind == LockKind::Exclusive) {
        flags |= LOCKFILE_EXCLUSIVE_LOCK;
    }
    if (LockFileEx(handle, flags, 0, MAXDWORD, MAXDWORD, &whole)) {
        return TryLock::Locked;
    }
    return GetLastError() == ERROR_LOCK_VIOLATION ? TryLock::Busy : TryLock::Unsupported;
#else
    const int operation = (kind == LockKind::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
    for (;;) {
        if (::flock(file.handle(), operation) == 0) {
            return TryLock::Locked;
        }
        if (errno == EWOULDBLOCK) {
            return TryLock::Busy;
        }
        if (errno != EINTR) {
            return TryLock::Unsupported;
        }
    }
#endif
}

void unlock(QFile& file) {
#ifdef Q_OS_WIN
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(file.handle()));
    OVERLAPPED whole{};
    UnlockFileEx(handle, 0, MAXDWORD, MAXDWORD, &whole);
#else
    ::flock(file.handle(), LOCK_UN);
#endif
}

// Non-blocking attempts until the lock is had or the wait is over.
bool lockWithin(QFile& file, LockKind kind, std::chrono::milliseconds wait) {
    constexpr unsigned long kRetryMs = 5;
    const QDeadlineTimer deadline(wait);
    for (;;) {
        switch (tryLock(file, kind)) {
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

// Appends one record with one write under the exclusive lock. When the file does not end with a
// line end (a torn write, a hand edit), CR LF goes first so that the record starts a line.
// False on any failure: not opened, lock not had, short write, flush or close error.
bool appendRecord(const QString& path, const QByteArray& record,
                  std::chrono::milliseconds lockWait) {
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Append | QIODevice::Unbuffered)) {
        return false;
    }
    if (!lockWithin(file, LockKind::Exclusive, lockWait)) {
        file.close();
        return false;
    }
    bool ok = true;
    QByteArray bytes;
    const qint64 size = file.isSequential() ? 0 : file.size();
    if (size > 0) {
        char last = 0;
        ok = file.seek(size - 1) && file.read(&last, 1) == 1;
        if (last != '\n' && last != '\r') {
            bytes = kLineEnd;
        }
    }
    if (ok) {
        bytes += record;
        ok = file.write(bytes) == bytes.size() && file.flush();
    }
    unlock(file);
    file.close();
    return ok && file.error() == QFileDevice::NoError;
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
// skipped.
//  - Lines end at CR LF, at a lone LF or at a lone CR; a last line without a line end counts.
//  - Records pair lines by position: a name line, then a score line. A score line is optional
//    spaces, decimal digits that fit in 64 bits, optional spaces. A name is read exactly as
//    written, so "007" stays the name "007" and leading and trailing spaces stay.
//  - An empty line where a name is due is skipped (a blank line from a hand edit).
//  - When the line after a name is not a score line, the name is dropped and that line is
//    taken as the next name: the reader finds its step again after a torn or split record.
//  - A name line longer than 16 characters or holding control characters (binary junk) is no
//    name the game writes: it and its score line are dropped as one broken record.
std::vector<ScoreRecord> parseScoreFile(const QByteArray& bytes) {
    std::vector<ScoreRecord> records;
    const char* p = bytes.constData();
    const char* const end = p + bytes.size();

    const char* nameBegin = nullptr; // the pending name line, when there is one
    const char* nameEnd = nullptr;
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

        if (nameBegin != nullptr) {
            const qint64 score = scoreOfLine(lineBegin, lineEnd);
            if (score >= 0) {
                if (isSoundName(nameBegin, nameEnd)) {
                    records.push_back(ScoreRecord{
                        fromWindows1254(QByteArray::fromRawData(nameBegin, nameEnd - nameBegin)),
                        score});
                }
                nameBegin = nullptr;
                continue;
            }
        }
        nameBegin = lineBegin != lineEnd ? lineBegin : nullptr;
        nameEnd = lineEnd;
    }
    return records;
}

ScoreFiles::ScoreFiles(const QString& programFolder, const QString& userFolder)
    : programFolder_(programFolder),
      userFolder_(userFolder.isEmpty()
                      ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                      : userFolder) {}

// The score file decides: the game is Saved where its record went into the score file. The log
// follows it into the same folder; a log that then fails changes nothing, since nothing reads it
// and the game's record is safe in the score file.
bool ScoreFiles::appendTo(const QString& folder, const QByteArray& scoreRecord,
                          const QByteArray& logRecord) const {
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        return false;
    }
    const QDir dir(folder);
    if (!appendRecord(dir.filePath(kScoreFileName), scoreRecord, lockWait_)) {
        return false;
    }
    appendRecord(dir.filePath(kScoreLogName), logRecord, lockWait_);
    return true;
}

ScoreFiles::Outcome ScoreFiles::record_game(const QString& name, qint64 score,
                                            const QString& classText) {
    const QByteArray scoreRecord = scoreFileRecord(name, score);
    const QByteArray logRecord = scoreLogRecord(name, score, classText);
    if (scoreRecord.isEmpty()) {
        return Outcome::NotSaved; // no name or a negative score: nothing that could be read back
    }
    if (appendTo(programFolder_, scoreRecord, logRecord)) {
        writtenFolder_ = programFolder_;
        return Outcome::Saved;
    }
    const bool sameFolder =
        QFileInfo(userFolder_).absoluteFilePath() == QFileInfo(programFolder_).absoluteFilePath();
    if (!sameFolder && appendTo(userFolder_, scoreRecord, logRecord)) {
        writtenFolder_ = userFolder_;
        return Outcome::SavedInUserFolder;
    }
    return Outcome::NotSaved;
}

std::vector<ScoreRecord> ScoreFiles::read_score_file() const {
    QFile file(QDir(folder()).filePath(kScoreFileName));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    // A writer that holds the lock too long is not waited for: its file is read as it stands,
    // and a half-written last record is skipped by the reader.
    const bool locked = lockWithin(file, LockKind::Shared, lockWait_);
    const QByteArray bytes = file.readAll();
    if (locked) {
        unlock(file);
    }
    file.close();
    return parseScoreFile(bytes);
}

QString ScoreFiles::folder() const {
    if (!writtenFolder_.isEmpty()) {
        return writtenFolder_;
    }
    const auto hasScoreFile = [](const QString& folder) {
        return !folder.isEmpty() && QFileInfo(QDir(folder).filePath(kScoreFileName)).isFile();
    };
    if (!hasScoreFile(programFolder_) && hasScoreFile(userFolder_)) {
        return userFolder_;
    }
    return programFolder_;
}

} // namespace tik
