// libFuzzer target: arbitrary bytes through the score file reader and the code page, checking
// that what is read back is always something the game could have written.
#include "storage/score_format.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void check(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

bool isHole(unsigned char b) {
    return b == 0x81 || b == 0x8D || b == 0x8E || b == 0x8F || b == 0x90 || b == 0x9D || b == 0x9E;
}

void checkRecords(const QByteArray& bytes) {
    const std::vector<tik::ScoreRecord> records = tik::parseScoreFile(bytes);
    check(qsizetype(records.size()) * 3 <= bytes.size(), "a record takes at least three bytes");
    for (const tik::ScoreRecord& r : records) {
        check(r.score >= 0, "score >= 0");
        check(!r.name.isEmpty() && r.name.size() <= tik::kMaxReadNameLength, "name of 1 to 32");
        check(!r.name.contains(QLatin1Char('\r')) && !r.name.contains(QLatin1Char('\n')),
              "name on one line");
        // Written back, a record reads back as itself (with its name made recordable).
        const std::vector<tik::ScoreRecord> again =
            tik::parseScoreFile(tik::scoreFileRecord(r.name, r.score));
        check(again.size() == 1 &&
                  again.front() == tik::ScoreRecord{tik::recordableName(r.name), r.score},
              "a record written back reads back");
    }
}

// Whatever the file holds, a record the game appends after it (starting on a line of its own) is
// read back last, with its own name and Score, whatever that name looks like, and what was read
// before stays as it was.
void checkAppendedRecordsRead(const QByteArray& bytes) {
    QByteArray file = bytes;
    if (!file.isEmpty() && !file.endsWith('\n') && !file.endsWith('\r')) {
        file += "\r\n";
    }
    const std::vector<tik::ScoreRecord> before = tik::parseScoreFile(file);
    for (const char* name : {"Son", " 17 ", "007", "   "}) {
        const QString next = QString::fromLatin1(name);
        const std::vector<tik::ScoreRecord> after =
            tik::parseScoreFile(file + tik::scoreFileRecord(next, 4321));
        std::vector<tik::ScoreRecord> expected = before;
        expected.push_back(tik::ScoreRecord{next, 4321});
        check(after == expected, "an append adds its record last and changes nothing before it");
    }
}

// However the bytes come, in pieces of any size, the reader finds the same records as in the
// whole: pieces of every size from 1 to 8, and one cut at every place for short inputs.
void checkPieces(const QByteArray& bytes) {
    const std::vector<tik::ScoreRecord> whole = tik::parseScoreFile(bytes);
    const auto inPieces = [&](qsizetype first, qsizetype step) {
        tik::ScoreFileParser parser;
        parser.feed(QByteArrayView(bytes).first(std::min(first, bytes.size())));
        for (qsizetype at = std::min(first, bytes.size()); at < bytes.size(); at += step) {
            parser.feed(QByteArrayView(bytes).sliced(at, std::min(step, bytes.size() - at)));
        }
        parser.finish();
        return parser.records().toVector();
    };
    for (qsizetype step = 1; step <= 8; ++step) {
        check(inPieces(0, step) == whole, "the same records from pieces of any size");
    }
    if (bytes.size() <= 256) {
        for (qsizetype cut = 0; cut <= bytes.size(); ++cut) {
            check(inPieces(cut, bytes.size() + 1) == whole, "the same records however cut");
        }
    }
}

void checkCodePage(const QByteArray& bytes) {
    const QString text = tik::fromWindows1254(bytes);
    check(text.size() == bytes.size(), "one character a byte");
    const QByteArray encoded = tik::toWindows1254(text);
    check(encoded.size() == bytes.size(), "one byte a character");
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        check(encoded[i] == bytes[i] || (encoded[i] == '?' && isHole(b)), "round trip");
    }
}

void checkRecordableName(const QString& typed) {
    const QString name = tik::recordableName(typed);
    check(name.size() <= tik::kMaxNameLength, "at most 16 characters");
    check(tik::recordableName(name) == name, "recordableName is idempotent");
    check(tik::fromWindows1254(tik::toWindows1254(name)) == name, "recordable in the code page");
    for (const QChar c : name) {
        check(c.unicode() >= 0x20 && c != QLatin1Char(',') && c != QLatin1Char('"'),
              "no control, comma or quote");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    checkRecords(bytes);
    checkAppendedRecordsRead(bytes);
    checkPieces(bytes);
    checkCodePage(bytes);
    checkRecordableName(tik::fromWindows1254(bytes));

    // The same bytes as UTF-16: surrogates, combining marks and every control character.
    QString utf16(qsizetype(size / 2), Qt::Uninitialized);
    std::memcpy(utf16.data(), data, (size / 2) * 2);
    checkRecordableName(utf16);
    return 0;
}
