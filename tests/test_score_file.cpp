// Tests of the score files: byte-exact records, the code page, the lenient reader, the fallback
// folder and appends from several processes at once.
#include "results/score_file.h"
#include "results/score_setup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using tik::ScoreFiles;
using tik::ScoreRecord;

namespace {

// Checks the score files from the bytes on disk up to the merged list the player sees. Most tests
// build folders in a temporary directory, record games through ScoreFiles and compare the raw
// bytes as well as the records read back. The reader is also compared with a second, simpler
// implementation of the pairing rule. Locks, full disks, links and foreign accounts are made for
// real, so several tests need POSIX or root and skip elsewhere. The same program also serves as a
// child process: main() looks at the two environment variables below before any test runs.
constexpr char kWorkerVariable[] = "TIK_APPEND_WORKER";
constexpr char kAccountVariable[] = "TIK_ACCOUNT_WORKER";
// Must stay below 1000: a worker scores worker * 1000 + k, and the ranges of two workers would
// overlap beyond that.
constexpr int kRecordsPerWorker = 50;

// Gives empty bytes both for an empty file and for one that cannot be opened, so tests that must
// tell the two apart ask QFileInfo::exists() as well.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Existing contents are replaced. The checks return from this helper alone, so after a failure the
// calling test runs on, with the failure recorded.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// "name=score" per record, so that a failed comparison shows what was read.
QStringList listed(const std::vector<ScoreRecord>& records) {
    QStringList out;
    for (const ScoreRecord& r : records) {
        out << r.name + QLatin1Char('=') + QString::number(r.score);
    }
    return out;
}

QStringList listed(const tik::ScoreList& records) {
    return listed(records.toVector());
}

// The reader's rule applied to the whole contents at once, the plain way: every line found first,
// then each run of score lines paired from its end. What the reader must match on any input.
QStringList pairedByTheRule(const QByteArray& bytes) {
    QList<QByteArray> lines;
    qsizetype at = 0;
    while (at < bytes.size()) {
        qsizetype end = at;
        while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n') {
            ++end;
        }
        lines << bytes.mid(at, end - at);
        // CR LF is one line end, while a lone CR or a lone LF is one too. "A\r\n 1 \r\n" gives two
        // lines, and no empty third one, because the loop ends once `at` reaches the size.
        if (end < bytes.size() && bytes[end] == '\r' && end + 1 < bytes.size() &&
            bytes[end + 1] == '\n') {
            ++end;
        }
        at = end + 1;
    }
    static const QRegularExpression scoreLine(QStringLiteral("^ +([0-9]+) +$"));
    // Gives the value of a score line, or -1 for any other line. At least one space is needed on
    // both sides of the digits. A number beyond 64 bits fails in toLongLong() and makes the line
    // an ordinary one, so -1 is free to mean "no score".
    const auto score = [&](qsizetype i) -> qint64 {
        const auto match = scoreLine.match(QString::fromLatin1(lines[i]));
        bool ok = false;
        const qint64 value = match.hasMatch() ? match.captured(1).toLongLong(&ok) : -1;
        return ok ? value : -1;
    };
    // A name may not be empty or hold control bytes. The cast to unsigned matters where char is
    // signed: there 0xFE, the letter ş, would be negative, compare below 0x20 and be refused.
    const auto showable = [&](qsizetype i) {
        return !lines[i].isEmpty() && std::none_of(lines[i].begin(), lines[i].end(), [](char c) {
            return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
        });
    };
    QStringList records;
    // A name that cannot be shown takes its score down with it: the pair is used up but adds no
    // record.
    const auto add = [&](qsizetype name, qsizetype scored) {
        if (showable(name)) {
            records << tik::fromWindows1254(lines[name].left(tik::kMaxReadNameLength)) + "=" +
                           QString::number(score(scored));
        }
    };
    qsizetype i = 0;
    while (i < lines.size()) {
        if (score(i) < 0) {
            ++i;
            continue;
        }
        // A run is as long as it can be, so the line before it, if there is one, is not a score
        // line and can serve as a name.
        qsizetype runEnd = i;
        while (runEnd < lines.size() && score(runEnd) >= 0) {
            ++runEnd;
        }
        // With "A", 1, 2, 3 the run has three lines: A takes 1, then " 2 " is the name for 3. With
        // four lines the run pairs within itself and A is left out. An odd run at the very start
        // has no line before it, so its first score is passed over.
        if ((runEnd - i) % 2 == 1) {
            if (i > 0) {
                add(i - 1, i);
            }
            ++i;
        }
        for (; i < runEnd; i += 2) {
            add(i, i + 1);
        }
    }
    return records;
}

// The records of the bytes fed to the reader in pieces of `step` bytes.
QStringList listedInPieces(const QByteArray& bytes, qsizetype step) {
    tik::ScoreFileParser parser;
    // The last piece is shortened to what is left. A step of 1 splits every CR LF and every number
    // between two calls of feed().
    for (qsizetype at = 0; at < bytes.size(); at += step) {
        parser.feed(QByteArrayView(bytes).sliced(at, std::min(step, bytes.size() - at)));
    }
    parser.finish();
    return listed(parser.records());
}

// The records of the bytes fed in two pieces, cut at `cut`, with an empty piece in between.
QStringList listedCutAt(const QByteArray& bytes, qsizetype cut) {
    tik::ScoreFileParser parser;
    // A cut between CR and LF must not make two line ends, and the empty piece must not be taken
    // for the end of the data. `cut` may be 0 or the full size, which makes one of the outer
    // pieces empty as well.
    parser.feed(QByteArrayView(bytes).first(cut));
    parser.feed(QByteArrayView());
    parser.feed(QByteArrayView(bytes).sliced(cut));
    parser.finish();
    return listed(parser.records());
}

// Lines of a file written by the game: every line ends in CR LF and nothing else breaks a line.
int crlfLines(const QByteArray& bytes) {
    // When the counts of CR, LF and CR LF agree, each CR and each LF belongs to a pair. One stray
    // CR makes the first count larger and gives -1, which can match no expected line count. An
    // empty file counts as 0 lines.
    const auto crlf = int(bytes.count("\r\n"));
    const bool clean = bytes.count('\r') == crlf && bytes.count('\n') == crlf &&
                       (bytes.isEmpty() || bytes.endsWith("\r\n"));
    return clean ? crlf : -1;
}

// A child process started by concurrentAppends(): "folder|worker|setting file", appends its
// records through the program folder "folder", or through the setting when one is named; exits.
int appendWorker(const QByteArray& argument) {
    // An empty setting still leaves the second '|' in place, so split() gives three parts then
    // too. The exit codes tell the steps apart: 2 for a bad argument, 3 and 4 for the gate, 1 for
    // a game that was not saved where it should be.
    const QList<QByteArray> parts = argument.split('|');
    if (parts.size() != 3) {
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(parts[0]);
    const int worker = parts[1].toInt();
    const QString setting = QString::fromLocal8Bit(parts[2]);
    // With a setting, each process reads the file for itself, as separate games would. The program
    // and user folders handed over with it are places where nothing should appear; the test checks
    // that at its end.
    ScoreFiles files =
        setting.isEmpty()
            ? ScoreFiles(folder, folder + QStringLiteral("/user"))
            : ScoreFiles::forProgram(
                  tik::ScoreSetup{tik::readScoreFolderSetting(setting).folder, nullptr},
                  folder + QStringLiteral("/program"), folder + QStringLiteral("/user"));
#ifndef Q_OS_WIN
    // Report ready, then wait at the gate that the test holds until every worker is ready, so
    // that all of them append at the same time.
    QFile gate(QDir(folder).filePath(QStringLiteral("gate")));
    // The worker opens the gate itself because flock() locks belong to an open file description:
    // its own one conflicts with the exclusive lock of the test. Shared locks do not exclude each
    // other, so all workers get through together once that lock is gone.
    if (!gate.open(QIODevice::ReadOnly)) {
        return 3;
    }
    std::fputs("ready\n", stdout);
    // Output to a pipe is buffered. Without the flush, "ready" would stay in this process while it
    // waits at the gate, and the test, waiting for that word, would not open it.
    std::fflush(stdout);
    if (::flock(gate.handle(), LOCK_SH) != 0) {
        return 4;
    }
#endif
    // Worker 2 writes "w2-0" with 2000 up to "w2-49" with 2049, so each record names its origin.
    // Anything but Saved ends the worker, including a game kept in the user folder: the test is
    // about one shared file.
    for (int k = 0; k < kRecordsPerWorker; ++k) {
        const QString name = QStringLiteral("w%1-%2").arg(worker).arg(k);
        if (files.record_game(name, worker * 1000 + k, QString()) != ScoreFiles::Outcome::Saved) {
            return 1;
        }
    }
    return 0;
}

// A child process run under a pupil's account by twoAccountsShareOneFolder():
// "program folder|user folder|name|score"; records the game and prints the outcome's number,
// then the list the best list would show, one "name=score" a line (UTF-8).
int accountWorker(const QByteArray& argument) {
    // The score travels as text and the names as UTF-8; neither may hold a '|', which would change
    // the number of parts.
    const QList<QByteArray> parts = argument.split('|');
    if (parts.size() != 4) {
        return 2;
    }
    ScoreFiles files(QString::fromUtf8(parts[0]), QString::fromUtf8(parts[1]));
    const auto outcome =
        files.record_game(QString::fromUtf8(parts[2]), parts[3].toLongLong(), QString());
    // The outcome stands on the first line so that the parent can compare the whole output as one
    // list, outcome first and records after it.
    std::printf("%d\n", int(outcome));
    for (const QString& line : listed(files.read_score_file())) {
        std::printf("%s\n", line.toUtf8().constData());
    }
    return 0;
}

#ifndef Q_OS_WIN
bool isRoot() {
    return ::geteuid() == 0;
}

// An open-file-description lock over the whole file, as another program would hold it.
bool holdLock(int fd, short type) {
    // Zeroed fields make the range start at 0 with length 0, which means up to the end however far
    // the file grows; l_pid has to be 0 for this kind of lock. Owned by the open file description
    // and not by the process, the lock conflicts with other descriptors even inside this program.
    // The call does not wait, and F_WRLCK needs a descriptor open for writing.
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_SETLK, &range) == 0;
}

// Gives the permission bits with setuid, setgid and sticky, or 0 when the file cannot be examined,
// which matches none of the modes the tests expect.
mode_t modeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// Records of the form "N\r\n 5 \r\n", exactly `size` bytes in all (size >= 14).
QByteArray recordsOfSize(qsizetype size) {
    // A filler record is 10 bytes, and the loop stops with 14 to 23 bytes to go. The last record
    // spends 7 of them on its line ends and score, so its name has 7 to 16 characters. For 4093
    // bytes: 407 fillers make 4070, and the remaining 23 hold a name of 16.
    const QByteArray one("Ali\r\n 5 \r\n");
    QByteArray bytes;
    while (size - bytes.size() - one.size() >= 14) {
        bytes += one;
    }
    const qsizetype nameLength = size - bytes.size() - 7;
    bytes += QByteArray(nameLength, 'N') + "\r\n 5 \r\n";
    return bytes;
}
#endif

} // namespace

// QTest runs the private slots in the order of their declaration and repeats a test for each row
// of the slot with the same name and `_data`. No state is kept in the class; what a test needs
// lives in its own temporary directory.
class TestScoreFile : public QObject {
    Q_OBJECT

private slots:
    void writesRecordsByteForByte_data();
    void writesRecordsByteForByte();
    void tenGamesMakeTwentyAndThirtyLines();
    void refusesRecordsThatCannotBeReadBack();
    void recordableName_data();
    void recordableName();
    void codePage_data();
    void codePage();
    void codePageRoundTrip();
    void readsSoundRecords_data();
    void readsSoundRecords();
    void readsRandomBytesByTheRule();
    void appendStartsOnANewLine_data();
    void appendStartsOnANewLine();
    void damagedTailMisleadsNoLaterRecord_data();
    void damagedTailMisleadsNoLaterRecord();
    void failedAppendLeavesTheFileAsItWas_data();
    void failedAppendLeavesTheFileAsItWas();
    void fullDiskLeavesNoPartialRecord();
    void fallsBackToUserFolder_data();
    void fallsBackToUserFolder();
    void readsUserFolderBeforeAnyWrite();
    void nothingWritableIsNotSaved();
    void createdFilesFollowTheFolder_data();
    void createdFilesFollowTheFolder();
    void twoAccountsShareOneFolder();
    void heldFilesAreUsedWhereverTheyAre();
    void groupIsGivenUpForGood();
    void settingFile_data();
    void settingFile();
    void settingFileThisAccountCannotRead();
    void settingProblemLine();
    void probeTouchesNothing_data();
    void probeTouchesNothing();
    void labFolderOfTheSetting_data();
    void labFolderOfTheSetting();
    void concurrentAppends_data();
    void concurrentAppends();
};

void TestScoreFile::writesRecordsByteForByte_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("score");
    QTest::addColumn<QString>("classText");
    QTest::addColumn<QByteArray>("fileBytes");
    QTest::addColumn<QByteArray>("logBytes");

    // The bytes are K, u, 0xFE for ş, CR LF, then space, 9876, space and CR LF. The log holds the
    // same two lines and a third for the class text, which is a bare CR LF when there is none.
    const QByteArray kus = QByteArray::fromHex("4B75FE0D0A2039383736200D0A");
    QTest::newRow("Kuş 9876") << QStringLiteral("Kuş") << qint64(9876) << QString() << kus
                              << kus + "\r\n";
    QTest::newRow("score 0") << QStringLiteral("Ali") << qint64(0) << QString()
                             << QByteArray("Ali\r\n 0 \r\n") << QByteArray("Ali\r\n 0 \r\n\r\n");
    // The name is exactly 16 characters, the longest that is written whole. The literals are split
    // after \xC7 and \xDE because the following a and e are hexadecimal digits and would be read
    // as part of the escape.
    QTest::newRow("16 characters")
        << QStringLiteral("Çağrı Şenyüzoğlu") << qint64(12345) << QString()
        << QByteArray("\xC7"
                      "a\xF0r\xFD \xDE"
                      "eny\xFCzo\xF0lu\r\n 12345 \r\n")
        << QByteArray("\xC7"
                      "a\xF0r\xFD \xDE"
                      "eny\xFCzo\xF0lu\r\n 12345 \r\n\r\n");
    // Only the first 16 of the 20 letters, A to P, reach either file.
    QTest::newRow("20 characters cut to 16")
        << QStringLiteral("ABCDEFGHIJKLMNOPQRST") << qint64(77) << QString()
        << QByteArray("ABCDEFGHIJKLMNOP\r\n 77 \r\n")
        << QByteArray("ABCDEFGHIJKLMNOP\r\n 77 \r\n\r\n");
    QTest::newRow("leading spaces, class text")
        << QStringLiteral("  Ali") << qint64(5) << QStringLiteral("5A")
        << QByteArray("  Ali\r\n 5 \r\n") << QByteArray("  Ali\r\n 5 \r\n5A\r\n");
}

void TestScoreFile::writesRecordsByteForByte() {
    QFETCH(QString, name);
    QFETCH(qint64, score);
    QFETCH(QString, classText);
    QFETCH(QByteArray, fileBytes);
    QFETCH(QByteArray, logBytes);

    QTemporaryDir dir;
    // The user folder is a path that does not exist. Saving in the program folder must leave it
    // so, and the check for it further down would show a fall-back that was not needed.
    const QString user = dir.filePath(QStringLiteral("user"));
    ScoreFiles files(dir.path(), user);
    QCOMPARE(files.record_game(name, score, classText), ScoreFiles::Outcome::Saved);

    QCOMPARE(readFile(dir.filePath(ScoreFiles::kScoreFileName)), fileBytes);
    QCOMPARE(readFile(dir.filePath(ScoreFiles::kScoreLogName)), logBytes);
    QVERIFY(!QFileInfo::exists(user));
    QCOMPARE(files.folder(), dir.path());
    // The expected name goes through recordableName(), since the list shows what was written and
    // not what was typed: 20 letters typed come back as 16.
    QCOMPARE(listed(files.read_score_file()),
             QStringList{tik::recordableName(name) + QLatin1Char('=') + QString::number(score)});
}

void TestScoreFile::tenGamesMakeTwentyAndThirtyLines() {
    QTemporaryDir dir;
    ScoreFiles files(dir.path(), dir.filePath(QStringLiteral("user")));
    for (int game = 1; game <= 10; ++game) {
        QCOMPARE(files.record_game(QStringLiteral("Oyuncu %1").arg(game), game * 111, QString()),
                 ScoreFiles::Outcome::Saved);
    }
    // Two lines a game make 20 here, and three a game make 30 in the log. The class text is empty
    // in all ten games, so the log's third lines must be written even when they hold nothing.
    QCOMPARE(crlfLines(readFile(dir.filePath(ScoreFiles::kScoreFileName))), 20);
    QCOMPARE(crlfLines(readFile(dir.filePath(ScoreFiles::kScoreLogName))), 30);
    const tik::ScoreList read = files.read_score_file();
    QCOMPARE(read.size(), std::size_t(10));
    QCOMPARE(read.back(), (ScoreRecord{QStringLiteral("Oyuncu 10"), 1110}));
}

void TestScoreFile::refusesRecordsThatCannotBeReadBack() {
    QTemporaryDir dir;
    ScoreFiles files(dir.path(), dir.filePath(QStringLiteral("user")));
    // An empty name is a line the reader does not accept, and a minus sign keeps a line from being
    // a score line. Such a game is refused before a file is created, in the user folder's stead as
    // well: the outcome is NotSaved and no fall-back.
    QCOMPARE(files.record_game(QString(), 100, QString()), ScoreFiles::Outcome::NotSaved);
    QCOMPARE(files.record_game(QStringLiteral("Ali"), -5, QString()),
             ScoreFiles::Outcome::NotSaved);
    QVERIFY(!QFileInfo::exists(dir.filePath(ScoreFiles::kScoreFileName)));
}

void TestScoreFile::recordableName_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("recorded");

    // Here s and a combining cedilla are two code units that the code page has no way to join;
    // composed first, they become the one letter ş and keep their byte.
    QTest::newRow("decomposed ş to NFC") << QStringLiteral("Kus\u0327") << QStringLiteral("Kuş");
    QTest::newRow("decomposed İ to NFC") << QStringLiteral("I\u0307pek") << QStringLiteral("İpek");
    QTest::newRow("Turkish letters kept")
        << QStringLiteral("ĞÜŞİÖÇğüşıöç") << QStringLiteral("ĞÜŞİÖÇğüşıöç");
    // The emoji is a surrogate pair, two units in a QString, and must still give a single question
    // mark.
    QTest::newRow("emoji is one ?") << QStringLiteral("A\U0001F600B") << QStringLiteral("A?B");
    // Ž and 中 have no place in the code page and turn into question marks, while € has one and
    // stays.
    QTest::newRow("outside the code page") << QStringLiteral("Žu中€") << QStringLiteral("?u?€");
    // Each control character becomes its own space, so CR LF leaves two. NUL, DEL, U+0085 and the
    // two Unicode separators count as well; a line break left in a name would split the record.
    QTest::newRow("controls to spaces")
        << QStringLiteral("a\tb\r\nc\u0000d\u007Fe\u0085f\u2028g\u2029h")
        << QStringLiteral("a b  c d e f g h");
    QTest::newRow("comma and quote") << QStringLiteral("a,b\"c") << QStringLiteral("a;b'c");
    // Ten emoji and ten commas become 20 characters, then the cut to 16 leaves ten ? and six
    // semicolons. Cutting the typed text first would keep 16 units, just eight emoji.
    QTest::newRow("cut after replacement")
        << QStringLiteral("\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600"
                          "\U0001F600\U0001F600\U0001F600\U0001F600,,,,,,,,,,")
        << QStringLiteral("??????????;;;;;;");
    QTest::newRow("007 unchanged") << QStringLiteral("007") << QStringLiteral("007");
    QTest::newRow("leading spaces kept") << QStringLiteral("   Ali") << QStringLiteral("   Ali");
}

void TestScoreFile::recordableName() {
    QFETCH(QString, typed);
    QFETCH(QString, recorded);
    QCOMPARE(tik::recordableName(typed), recorded);
    // A name that has been through once must not change again, so that recording a name already in
    // its final form gives the same bytes.
    QCOMPARE(tik::recordableName(recorded), recorded);
}

void TestScoreFile::codePage_data() {
    QTest::addColumn<int>("byte");
    QTest::addColumn<int>("unicode");

    // The pairs cover bytes that equal Latin-1, such as 0xC7, the six Turkish letters that replace
    // Latin-1 ones, such as 0xFE for ş, and bytes between 0x80 and 0x9F that stand for characters
    // above U+00FF.
    const QList<QPair<int, int>> pairs = {
        {0x41, 0x0041}, {0x80, 0x20AC}, {0x8A, 0x0160}, {0x9A, 0x0161}, {0x9F, 0x0178},
        {0xA0, 0x00A0}, {0xC7, 0x00C7}, {0xD0, 0x011E}, {0xD6, 0x00D6}, {0xDC, 0x00DC},
        {0xDD, 0x0130}, {0xDE, 0x015E}, {0xE7, 0x00E7}, {0xF0, 0x011F}, {0xF6, 0x00F6},
        {0xFC, 0x00FC}, {0xFD, 0x0131}, {0xFE, 0x015F}, {0xFF, 0x00FF},
    };
    for (const auto& [byte, unicode] : pairs) {
        QTest::addRow("%02X", byte) << byte << unicode;
    }
    // These seven bytes have no character. They are read as U+FFFD, which in turn has no byte and
    // is written as a question mark, so they do not survive a round trip.
    for (const int hole : {0x81, 0x8D, 0x8E, 0x8F, 0x90, 0x9D, 0x9E}) {
        QTest::addRow("%02X unassigned", hole) << hole << 0xFFFD;
    }
}

void TestScoreFile::codePage() {
    QFETCH(int, byte);
    QFETCH(int, unicode);
    const QByteArray bytes(1, char(byte));
    const QString text{QChar(char16_t(unicode))};
    QCOMPARE(tik::fromWindows1254(bytes), text);
    QCOMPARE(tik::toWindows1254(text), unicode == 0xFFFD ? QByteArray("?") : bytes);
}

void TestScoreFile::codePageRoundTrip() {
    QByteArray all;
    for (int b = 0; b < 256; ++b) {
        all.append(char(b));
    }
    const QString text = tik::fromWindows1254(all);
    // One character for each byte, NUL included. That keeps position and byte value equal, which
    // the loop below relies on when it uses the hole's value as an index.
    QCOMPARE(text.size(), 256);
    QByteArray expected = all;
    for (const int hole : {0x81, 0x8D, 0x8E, 0x8F, 0x90, 0x9D, 0x9E}) {
        expected[hole] = '?';
    }
    QCOMPARE(tik::toWindows1254(text), expected);
    // These are the Latin-1 letters whose places the Turkish ones took: 0xDD is İ here and not Ý.
    // Copying the low byte of the character would silently write another letter, so they have to
    // become question marks.
    QCOMPARE(tik::toWindows1254(QStringLiteral("Ýýþ\u00D0")), QByteArray("????"));
}

void TestScoreFile::readsSoundRecords_data() {
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QStringList>("records");

    QTest::newRow("empty file") << QByteArray() << QStringList();
    QTest::newRow("CR LF, code page") << QByteArray("Ku\xFE\r\n 9876 \r\n\xDE\x65vval\r\n 0 \r\n")
                                      << QStringList{"Kuş=9876", "Şevval=0"};
    // "007" has no spaces round it and three spaces hold no digit, so both are names and not score
    // lines. Names keep their spaces as they were read.
    QTest::newRow("leading spaces, spaces only, 007")
        << QByteArray("  Ali\r\n 5 \r\n   \r\n 6 \r\n007\r\n 12 \r\n")
        << QStringList{"  Ali=5", "   =6", "007=12"};
    QTest::newRow("LF ends") << QByteArray("A\n 1 \nB\n 2 \n") << QStringList{"A=1", "B=2"};
    QTest::newRow("CR ends") << QByteArray("A\r 1 \rB\r 2 \r") << QStringList{"A=1", "B=2"};
    // The file stops after " 3 " without a line end. The closing space is there, so the score is
    // whole and counts.
    QTest::newRow("mixed ends, no final line end")
        << QByteArray("A\r 1 \nB\r\n 2 \n\nC\r\n 3 ") << QStringList{"A=1", "B=2", "C=3"};
    // A score line is written with a space on either side: "2" is a hand edit, " 3" a torn
    // write; neither is a score.
    QTest::newRow("score lines without their spaces")
        << QByteArray("A\r\n 1 \r\nB\r\n2\r\nC\r\n 3") << QStringList{"A=1"};
    QTest::newRow("odd number of items") << QByteArray("A\r\n 1 \r\nB\r\n") << QStringList{"A=1"};
    QTest::newRow("scores that are not whole numbers")
        << QByteArray("A\r\n12a\r\nB\r\n-5\r\nC\r\n1.5\r\nD\r\n\r\nE\r\n 7 \r\n")
        << QStringList{"E=7"};
    // 9223372036854775808 is one more than a signed 64-bit number can hold. Its line is no score,
    // so A has no record; the largest value that fits is still read.
    QTest::newRow("score too big for 64 bits")
        << QByteArray("A\r\n 9223372036854775808 \r\nB\r\n 9223372036854775807 \r\n")
        << QStringList{"B=9223372036854775807"};
    QTest::newRow("blank lines between records")
        << QByteArray("\r\n\r\nA\r\n 1 \r\n\r\n\nB\r\n 2 \r\n\r\n") << QStringList{"A=1", "B=2"};
    // A name needs its score on the very next line. Veli follows Ali, so Ali is passed over and
    // the reader is in step again at once.
    QTest::newRow("split record resynchronises")
        << QByteArray("Ali\r\nVeli\r\n 3 \r\n") << QStringList{"Veli=3"};
    // The array's size gives the length, because the NUL bytes would end the text early if it were
    // measured as a C string. The 9 belongs to a name with control bytes, so that pair is dropped
    // without upsetting B's record.
    static const char junk[] =
        "A\r\n 1 \r\n\x00\x01\xFF\x00junk\r\n 9 \r\n\x00\x00\x00\r\nB\r\n 2 \r\n";
    QTest::newRow("binary junk and NUL bytes")
        << QByteArray(junk, sizeof junk - 1) << QStringList{"A=1", "B=2"};
    // A record is never dropped for the length of its name: it is kept, cut to 32 characters.
    QTest::newRow("name of 17 characters") << QByteArray("ABCDEFGHIJKLMNOPQ\r\n 1 \r\nB\r\n 2 \r\n")
                                           << QStringList{"ABCDEFGHIJKLMNOPQ=1", "B=2"};
    // The bytes are not recognised as UTF-8: each one is read through the code page, which gives
    // two odd characters for a Turkish letter. The name is longer than the 16 characters the game
    // writes, yet short enough to be kept whole.
    QTest::newRow("Turkish name saved as UTF-8: 26 bytes")
        << QByteArray("\xC5\x9E\xC3\xBCkr\xC3\xBC \xC3\x96\xC4\x9F\xC3\xBCt\xC3\xA7\xC3\xBC"
                      "o\xC4\x9Flu\r\n 1500 \r\n")
        << QStringList{tik::fromWindows1254("\xC5\x9E\xC3\xBCkr\xC3\xBC \xC3\x96\xC4\x9F\xC3\xBCt"
                                            "\xC3\xA7\xC3\xBCo\xC4\x9Flu") +
                       "=1500"};
    // The long name is cut to 32 characters and keeps its score of 4. The last megabyte is spaces
    // without a digit, so it is no score line and leaves A's record alone.
    QTest::newRow("line of 1 MB") << (QByteArray(1 << 20, 'x') + "\r\n 4 \r\nA\r\n 1 \r\n" +
                                      QByteArray(1 << 20, ' '))
                                  << QStringList{QString(32, QLatin1Char('x')) + "=4", "A=1"};
    // Score lines in a row are paired from the last: an odd run takes the line before it.
    QTest::newRow("odd run of score lines") << QByteArray("A\r\n 1 \r\n 2 \r\n 3 \r\nB\r\n 4 \r\n")
                                            << QStringList{"A=1", " 2 =3", "B=4"};
    QTest::newRow("even run of score lines")
        << QByteArray("A\r\n 1 \r\n 2 \r\n 3 \r\n 4 \r\n") << QStringList{" 1 =2", " 3 =4"};
    // The run's first score is paired with the blank line, which cannot be a name, so that record
    // is dropped. The pairing still counts it, and " 2 " goes with 3.
    QTest::newRow("odd run after a line that is no name")
        << QByteArray("\r\n 1 \r\n 2 \r\n 3 \r\n") << QStringList{" 2 =3"};
    // The length of a score line does not matter, so the 5 behind 40 spaces is found. The line
    // with 7 serves as a name for 8, since the run after B has three lines; cut to 32 characters,
    // that name shows spaces only.
    QTest::newRow("score lines longer than 32 bytes")
        << ("A\r\n" + QByteArray(40, ' ') + "5 \r\nB\r\n 6" + QByteArray(40, ' ') + "\r\n" +
            QByteArray(40, ' ') + "7 \r\n 8 \r\n")
        << QStringList{"A=5", "B=6", QString(32, QLatin1Char(' ')) + "=8"};
    // The values lie just below, on and above the largest unsigned 32-bit number, 4294967295. They
    // must come through unchanged both as scores and, in the last pair, as a name.
    QTest::newRow("Scores around 32 bits")
        << QByteArray("A\r\n 4294967294 \r\nB\r\n 4294967295 \r\nC\r\n 4294967296 \r\n"
                      " 4294967295 \r\n 4294967297 \r\n")
        << QStringList{"A=4294967294", "B=4294967295", "C=4294967296", " 4294967295 =4294967297"};
}

void TestScoreFile::readsSoundRecords() {
    QFETCH(QByteArray, contents);
    QFETCH(QStringList, records);

    QTemporaryDir dir;
    const QString path = dir.filePath(ScoreFiles::kScoreFileName);
    writeFile(path, contents);
    QCOMPARE(listed(ScoreFiles(dir.path(), dir.filePath("user")).read_score_file()), records);
    QCOMPARE(readFile(path), contents); // reading changes nothing

    // However the contents come, a piece at a time, the records are the same.
    QCOMPARE(listed(tik::parseScoreFile(contents)), records);
    // Small steps put the borders between pieces inside names, numbers and line ends; 64 also
    // gives pieces that hold several lines.
    for (const qsizetype step : {1, 2, 3, 5, 64}) {
        QCOMPARE(listedInPieces(contents, step), records);
    }
    // Each cut reads the whole contents again, so the work grows with the square of the size. The
    // limit leaves out the long rows, which the steps above still cover.
    if (contents.size() <= 512) {
        for (qsizetype cut = 0; cut <= contents.size(); ++cut) {
            QCOMPARE(listedCutAt(contents, cut), records);
        }
    }
}

// Random contents made of the bytes that matter to the pairing: long runs of score lines, names
// that look like scores, control characters, every kind of line end, lines past 32 bytes.
void TestScoreFile::readsRandomBytesByTheRule() {
    // Repeated entries are weights: three of the eleven are spaces and two are LF, so that short
    // lines and score lines turn up often. The array has no closing NUL, and its sizeof is
    // therefore the number of entries.
    static const char kAlphabet[] = {' ', ' ', ' ', '1', '7', '0', 'A', '\r', '\n', '\n', '\x01'};
    // The fixed seed gives the same sequence on every run, so a round that failed can be repeated.
    QRandomGenerator random(20241213);
    for (int round = 0; round < 3000; ++round) {
        QByteArray bytes;
        // The bound rises from 1 to 200 and starts again, so sizes run from 0 to 199 bytes and
        // empty contents occur too.
        const int size = random.bounded(1 + round % 200);
        for (int k = 0; k < size; ++k) {
            bytes += kAlphabet[random.bounded(int(sizeof kAlphabet))];
        }
        const QStringList expected = pairedByTheRule(bytes);
        const qsizetype step = 1 + random.bounded(9);
        if (listed(tik::parseScoreFile(bytes)) != expected ||
            listedInPieces(bytes, step) != expected) {
            // Percent encoding keeps line ends and control bytes visible in the message, ready to
            // be turned into a row of readsSoundRecords_data().
            QFAIL(qPrintable(QStringLiteral("round %1: %2")
                                 .arg(round)
                                 .arg(QString::fromLatin1(bytes.toPercentEncoding()))));
        }
    }
}

void TestScoreFile::appendStartsOnANewLine_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<QStringList>("records");

    const QByteArray kus("Ku\xFE\r\n 9876 \r\n");
    // The append first closes the torn line with CR LF. Otherwise the name would be written onto
    // it and read back as "VeKuş".
    QTest::newRow("torn name") << QByteArray("Ali\r\n 5 \r\nVe") << "Ali\r\n 5 \r\nVe\r\n" + kus
                               << QStringList{"Ali=5", "Kuş=9876"};
    // " 5" without its closing space is a torn score line: Ali's game never ended in a record.
    QTest::newRow("torn score") << QByteArray("Ali\r\n 5") << "Ali\r\n 5\r\n" + kus
                                << QStringList{"Kuş=9876"};
    QTest::newRow("LF end") << QByteArray("Ali\n 5 \n") << "Ali\n 5 \n" + kus
                            << QStringList{"Ali=5", "Kuş=9876"};
    // A lone CR already ends the line, so nothing is put in between; the same holds for the lone
    // LF above.
    QTest::newRow("CR end") << QByteArray("Ali\r 5 \r") << "Ali\r 5 \r" + kus
                            << QStringList{"Ali=5", "Kuş=9876"};
}

void TestScoreFile::appendStartsOnANewLine() {
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QFETCH(QStringList, records);

    QTemporaryDir dir;
    const QString path = dir.filePath(ScoreFiles::kScoreFileName);
    writeFile(path, before);
    ScoreFiles files(dir.path(), dir.filePath("user"));
    QCOMPARE(files.record_game(QStringLiteral("Kuş"), 9876, QString()), ScoreFiles::Outcome::Saved);
    QCOMPARE(readFile(path), after);
    QCOMPARE(listed(files.read_score_file()), records);
}

void TestScoreFile::damagedTailMisleadsNoLaterRecord_data() {
    QTest::addColumn<QByteArray>("tail");
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("next");

    struct Tail {
        const char* label;
        QByteArray bytes;
        QStringList before; // what the file lists after "Ali 5" and the tail
    };
    const QStringList ali{"Ali=5"};
    // Most tails cost at most their own record, so the list before the next game is Ali's alone.
    // The two whole records, which lack just their last line end or its LF, are expected to be
    // read.
    const Tail tails[] = {
        {"name without its score", "Deneme\r\n", ali},
        {"torn name", "Den", ali},
        {"torn score", "Deneme\r\n 17", ali},
        {"torn after the score's space", "Deneme\r\n ", ali},
        {"record without its last line end", "Deneme\r\n 17 ", {"Ali=5", "Deneme=17"}},
        {"record ended by CR alone", "Deneme\r\n 17 \r", {"Ali=5", "Deneme=17"}},
        {"binary junk", QByteArray("\x00\x01junk\xFF", 8), ali},
        {"blank lines", "\r\n\r\n", ali},
        {"name of spaces without its score", "   \r\n", ali},
        // A damaged line that has the form of a score line (a lone digits-only name) can only
        // mislead the pairing of the record before it.
        {"digits-only name without its score", " 17 \r\n", {" 5 =17"}},
    };
    const QStringList nextNames = {
        QStringLiteral("Kuş"), QStringLiteral("Deneme"), QStringLiteral("007"),
        QStringLiteral("17"),  QStringLiteral(" 17 "),   QStringLiteral("  5"),
        QStringLiteral("0"),   QStringLiteral("   "),    QStringLiteral("ABCDEFGHIJKLMNOP"),
    };
    // Every tail meets every name, 10 times 9 rows. The hard ones are names that look like scores:
    // after "Deneme", " 17 " a player called " 17 " makes the run 17, 17, 4321, which is odd, so
    // Deneme takes the first 17 and the player gets 4321.
    for (const Tail& tail : tails) {
        for (const QString& next : nextNames) {
            QTest::addRow("%s, next '%s'", tail.label, next.toUtf8().constData())
                << tail.bytes << tail.before << next;
        }
    }
}

// Whatever the tail of the file, the next game is listed with its own name and Score.
void TestScoreFile::damagedTailMisleadsNoLaterRecord() {
    QFETCH(QByteArray, tail);
    QFETCH(QStringList, before);
    QFETCH(QString, next);

    QTemporaryDir dir;
    writeFile(dir.filePath(ScoreFiles::kScoreFileName), "Ali\r\n 5 \r\n" + tail);
    ScoreFiles files(dir.path(), dir.filePath(QStringLiteral("user")));
    QCOMPARE(files.record_game(next, 4321, QString()), ScoreFiles::Outcome::Saved);
    // A second game shows that the first left the pairing in step: a shifted run would give Son a
    // wrong score or name.
    QCOMPARE(files.record_game(QStringLiteral("Son"), 99, QString()), ScoreFiles::Outcome::Saved);
    const QStringList expected =
        before + QStringList{next + QStringLiteral("=4321"), QStringLiteral("Son=99")};
    QCOMPARE(listed(files.read_score_file()), expected);
}

void TestScoreFile::failedAppendLeavesTheFileAsItWas_data() {
    // The append of "Deneme\r\n 17 \r\n" (14 bytes) writes this many bytes, then fails; -1: it
    // writes one byte a call and never fails.
    QTest::addColumn<int>("failAfter");
    // The stops fall before the first byte, inside the name (3), after the name's line end (8),
    // after the digits but before the closing space (11), and between the last CR and LF (13).
    for (const int bytes : {0, 3, 8, 11, 13}) {
        QTest::addRow("fails after %d bytes", bytes) << bytes;
    }
    QTest::newRow("one byte a call") << -1;
}

void TestScoreFile::failedAppendLeavesTheFileAsItWas() {
#ifdef Q_OS_WIN
    QSKIP("descriptor writes are POSIX here");
#else
    QFETCH(int, failAfter);
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("program"));
    const QString user = dir.filePath(QStringLiteral("user"));
    QVERIFY(QDir().mkpath(program));
    const QString programFile = QDir(program).filePath(ScoreFiles::kScoreFileName);
    const QByteArray before("Ali\r\n 5 \r\n");
    writeFile(programFile, before);

    ScoreFiles files(program, user);
    bool failed = false;
    qint64 budget = failAfter;
    // The same function serves each place that ScoreFiles tries. It writes up to `failAfter`
    // bytes, reports one failure and then works normally, so the program folder's append breaks
    // off while the one in the user folder succeeds. With -1 it writes one byte a call: a short
    // write is no error and the rest has to follow.
    files.setWriteFunction([&](int fd, const char* data, qint64 size) -> qint64 {
        if (failAfter < 0) {
            return ::write(fd, data, 1);
        }
        if (failed) {
            return ::write(fd, data, size_t(size));
        }
        if (budget == 0) {
            failed = true;
            return -1;
        }
        const qint64 n = ::write(fd, data, size_t(std::min(size, budget)));
        budget -= n;
        return n;
    });
    const auto outcome = files.record_game(QStringLiteral("Deneme"), 17, QString());
    if (failAfter < 0) {
        QCOMPARE(outcome, ScoreFiles::Outcome::Saved);
        QCOMPARE(readFile(programFile), before + "Deneme\r\n 17 \r\n");
        return;
    }
    QCOMPARE(outcome, ScoreFiles::Outcome::SavedInUserFolder);
    QCOMPARE(readFile(programFile), before); // not one byte of the failed append stays
    // The log is left alone when the score file could not take the game, so the two files do not
    // drift apart.
    QVERIFY(!QFileInfo::exists(QDir(program).filePath(ScoreFiles::kScoreLogName)));
    QCOMPARE(readFile(QDir(user).filePath(ScoreFiles::kScoreFileName)),
             QByteArray("Deneme\r\n 17 \r\n"));
    // The best list: the program folder's games and this account's, each once.
    QCOMPARE(listed(files.read_score_file()), (QStringList{"Ali=5", "Deneme=17"}));
#endif
}

void TestScoreFile::fullDiskLeavesNoPartialRecord() {
#ifdef Q_OS_WIN
    QSKIP("needs a small tmpfs");
#else
    if (!isRoot()) {
        QSKIP("mounting a small tmpfs needs root");
    }
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("program"));
    const QString user = dir.filePath(QStringLiteral("user"));
    QVERIFY(QDir().mkpath(program));
    const QByteArray mountPoint = QFile::encodeName(program);
    // A disk of 64 KiB can be filled in a moment and nothing outside the temporary directory is
    // affected.
    if (::mount("tmpfs", mountPoint.constData(), "tmpfs", 0, "size=64k,mode=0755") != 0) {
        QSKIP("tmpfs cannot be mounted here");
    }
    // Declared after the QTemporaryDir, so it runs before the directory is removed, also when a
    // check returns early. MNT_DETACH lets go of the mount even if something in it is still in
    // use.
    const auto unmount = qScopeGuard([&] { ::umount2(mountPoint.constData(), MNT_DETACH); });

    // The score file ends 3 bytes before a page boundary: the next record fits only in part.
    const QString programFile = QDir(program).filePath(ScoreFiles::kScoreFileName);
    // The file ends at byte 4093 of a 4096-byte page. Of the 14 new bytes three, "Den", fit in
    // that page; the rest need a new one, which the full disk cannot give.
    const QByteArray before = recordsOfSize(4096 - 3);
    writeFile(programFile, before);
    const QString fillerPath = QDir(program).filePath(QStringLiteral("filler"));
    {
        QFile filler(fillerPath);
        // Unbuffered, so that each result tells what the disk took and not what a buffer accepted.
        QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray page(4096, 'f');
        while (filler.write(page) == page.size()) {
        }
        // Whole pages come first; single bytes then use up whatever room was too small for a page.
        while (filler.write("f", 1) == 1) {
        }
    }
    ScoreFiles files(program, user);
    QCOMPARE(files.record_game(QStringLiteral("Deneme"), 17, QString()),
             ScoreFiles::Outcome::SavedInUserFolder);
    QCOMPARE(readFile(programFile), before);
    const QStringList listedBefore = listed(tik::parseScoreFile(before));
    QCOMPARE(listed(files.read_score_file()), listedBefore + QStringList{"Deneme=17"});

    // Space freed: the next game goes to the folder, and no fake record ever shows.
    QVERIFY(QFile::remove(fillerPath));
    // A new object, because the first one has already fallen back to the user folder.
    ScoreFiles later(program, user);
    QCOMPARE(later.record_game(QStringLiteral("Veli"), 300, QString()), ScoreFiles::Outcome::Saved);
    QCOMPARE(readFile(programFile), before + "Veli\r\n 300 \r\n");
    // The game kept in the user folder is not in this list: an object that has not fallen back
    // shows the program folder's list when there is one.
    QCOMPARE(listed(later.read_score_file()), listedBefore + QStringList{"Veli=300"});
#endif
}

void TestScoreFile::fallsBackToUserFolder_data() {
    QTest::addColumn<QString>("how");
    // What the best list shows after the fall-back: the program folder's list (when it can be
    // read) and this account's, merged.
    QTest::addColumn<QStringList>("shown");
    const QStringList own{"Kuş=9876"};
    QTest::newRow("folder cannot be created") << QStringLiteral("parent is a file") << own;
    QTest::newRow("score file cannot be opened") << QStringLiteral("fare.bmp is a folder") << own;
#ifndef Q_OS_WIN
    if (QFileInfo(QStringLiteral("/dev/full")).exists()) {
        QTest::newRow("disk full device") << QStringLiteral("fare.bmp is /dev/full") << own;
    }
    QTest::newRow("FIFO") << QStringLiteral("fare.bmp is a FIFO") << own;
    QTest::newRow("symlink to a file") << QStringLiteral("fare.bmp links to a file") << own;
    QTest::newRow("dangling symlink") << QStringLiteral("fare.bmp links to nothing") << own;
    // A lock held elsewhere stops the append but not the reading, so Ali's record from the program
    // folder appears beside the new one. In the other rows the program folder has no list that is
    // read.
    QTest::newRow("lock not had") << QStringLiteral("fare.bmp is locked")
                                  << QStringList{"Ali=5", "Kuş=9876"};
#endif
}

void TestScoreFile::fallsBackToUserFolder() {
    QFETCH(QString, how);
    QFETCH(QStringList, shown);

    QTemporaryDir dir;
    QString program = dir.filePath(QStringLiteral("program"));
    const QString user = dir.filePath(QStringLiteral("user"));
    const QString target = dir.filePath(QStringLiteral("target"));
    QVERIFY(QDir().mkpath(program));
    const QString programFile = QDir(program).filePath(ScoreFiles::kScoreFileName);
    const QByteArray targetBytes("Ali\r\n 5 \r\n");
    // Opened only for the lock row. It lives until the test returns, and the lock with it, so the
    // later reads meet the lock as well.
    QFile held(programFile);
    if (how == QLatin1String("parent is a file")) {
        writeFile(dir.filePath(QStringLiteral("file")), "x");
        // A path below a regular file cannot be created by anyone. Permission bits would not do
        // here, because root passes them.
        program = dir.filePath(QStringLiteral("file/program"));
    } else if (how == QLatin1String("fare.bmp is a folder")) {
        QVERIFY(QDir().mkpath(programFile));
#ifndef Q_OS_WIN
    } else if (how == QLatin1String("fare.bmp is /dev/full")) {
        QVERIFY(QFile::link(QStringLiteral("/dev/full"), programFile));
    } else if (how == QLatin1String("fare.bmp is a FIFO")) {
        // An ordinary open for writing would wait on a FIFO until some reader comes, so this row
        // also shows that the game does not hang.
        QCOMPARE(::mkfifo(QFile::encodeName(programFile).constData(), 0666), 0);
    } else if (how == QLatin1String("fare.bmp links to a file")) {
        writeFile(target, targetBytes);
        QVERIFY(QFile::link(target, programFile));
    } else if (how == QLatin1String("fare.bmp links to nothing")) {
        QVERIFY(QFile::link(target, programFile));
    } else {
        writeFile(programFile, "Ali\r\n 5 \r\n");
        QVERIFY(held.open(QIODevice::ReadWrite));
        QVERIFY(holdLock(held.handle(), F_WRLCK));
#endif
    }

    ScoreFiles files(program, user);
    // With no waiting time the locked row falls back at once and does not spend the usual wait.
    files.setLockWait(std::chrono::milliseconds(0));
    QCOMPARE(files.record_game(QStringLiteral("Kuş"), 9876, QString()),
             ScoreFiles::Outcome::SavedInUserFolder);
    const QByteArray kus("Ku\xFE\r\n 9876 \r\n");
    QCOMPARE(readFile(QDir(user).filePath(ScoreFiles::kScoreFileName)), kus);
    QCOMPARE(readFile(QDir(user).filePath(ScoreFiles::kScoreLogName)), kus + "\r\n");
    QCOMPARE(files.folder(), user);
    QCOMPARE(listed(files.read_score_file()), shown);
    // Nothing went through a link: its target is as it was, or still missing.
    if (how == QLatin1String("fare.bmp links to a file")) {
        QCOMPARE(readFile(target), targetBytes);
    } else {
        QVERIFY(!QFileInfo::exists(target));
    }

#ifndef Q_OS_WIN
    // A reader that cannot have the lock reads the file as it stands.
    QFile userFile(QDir(user).filePath(ScoreFiles::kScoreFileName));
    QVERIFY(userFile.open(QIODevice::ReadWrite));
    QVERIFY(holdLock(userFile.handle(), F_WRLCK));
    QCOMPARE(listed(files.read_score_file()), shown);
#endif
}

void TestScoreFile::readsUserFolderBeforeAnyWrite() {
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("program"));
    const QString user = dir.filePath(QStringLiteral("user"));
    QVERIFY(QDir().mkpath(program) && QDir().mkpath(user));
    writeFile(QDir(user).filePath(ScoreFiles::kScoreFileName), "Ali\r\n 5 \r\n");
    // Before any game is recorded, the folder follows from what is there: the program folder has
    // no score file yet and the user folder has one.
    QCOMPARE(ScoreFiles(program, user).folder(), user);
    QCOMPARE(listed(ScoreFiles(program, user).read_score_file()), QStringList{"Ali=5"});

    writeFile(QDir(program).filePath(ScoreFiles::kScoreFileName), "Veli\r\n 6 \r\n");
    // As soon as the program folder has a list, it is the one shown, and Ali's game in the user
    // folder is left out until a fall-back brings that folder in.
    QCOMPARE(listed(ScoreFiles(program, user).read_score_file()), QStringList{"Veli=6"});
}

void TestScoreFile::nothingWritableIsNotSaved() {
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("file")), "x");
    // Both places lie below a regular file, so neither can be made, not even by root.
    ScoreFiles files(dir.filePath(QStringLiteral("file/program")),
                     dir.filePath(QStringLiteral("file/user")));
    QCOMPARE(files.record_game(QStringLiteral("Kuş"), 9876, QString()),
             ScoreFiles::Outcome::NotSaved);
    QVERIFY(files.read_score_file().empty());
    QCOMPARE(readFile(dir.filePath(QStringLiteral("file"))), QByteArray("x"));
}

void TestScoreFile::createdFilesFollowTheFolder_data() {
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<int>("fileMode");
    // Each digit is worked out by itself: the right to enter (1) gives reading (4), and the right
    // to write (2) gives writing (2). So 7 becomes 6, 5 becomes 4 and 0 stays 0.
    QTest::newRow("lab folder 0777") << 0777 << 0666;
    QTest::newRow("games folder 0775") << 0775 << 0664;
    QTest::newRow("own folder 0755") << 0755 << 0644;
    QTest::newRow("own folder 0700") << 0700 << 0600;
    QTest::newRow("games folder 0770") << 0770 << 0660;
    QTest::newRow("group may enter only 0750") << 0750 << 0640;
}

// Whatever the creator's umask, the score files are as open as their folder: readable by whoever
// may enter it, writable by whoever may write it.
void TestScoreFile::createdFilesFollowTheFolder() {
#ifdef Q_OS_WIN
    QSKIP("POSIX modes");
#else
    QFETCH(int, folderMode);
    QFETCH(int, fileMode);
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("program"));
    QVERIFY(QDir().mkpath(program));
    QCOMPARE(::chmod(QFile::encodeName(program).constData(), mode_t(folderMode)), 0);
    // This mask would strip every right of group and others from a new file, so the expected modes
    // can only come about if the game sets them itself. The mask belongs to the whole process; the
    // guard puts it back even when a check returns early, or later tests would run under it.
    const mode_t oldMask = ::umask(077);
    const auto restore = qScopeGuard([&] { ::umask(oldMask); });
    ScoreFiles files(program, dir.filePath(QStringLiteral("user")));
    QCOMPARE(files.record_game(QStringLiteral("Ali"), 5, QString()), ScoreFiles::Outcome::Saved);
    QCOMPARE(int(modeOf(QDir(program).filePath(ScoreFiles::kScoreFileName))), fileMode);
    QCOMPARE(int(modeOf(QDir(program).filePath(ScoreFiles::kScoreLogName))), fileMode);
#endif
}

// Two pupils' accounts (real uids) play in one lab folder: one list. When the file cannot be
// written by the second (made by an earlier version under the first's umask), the second's game
// is kept in their own folder and their list shows both, merged.
void TestScoreFile::twoAccountsShareOneFolder() {
#ifdef Q_OS_WIN
    QSKIP("POSIX accounts");
#else
    if (!isRoot()) {
        QSKIP("running as two accounts needs root");
    }
    // The numbers are enough: the kernel needs no entry in the account list to run a process under
    // an id.
    constexpr uid_t kPupils[2] = {47101, 47102};
    QTemporaryDir dir;
    // QTemporaryDir makes its folder for the owner alone. Without this the two pupils could not
    // reach anything inside it.
    QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString lab = dir.filePath(QStringLiteral("lab"));
    QVERIFY(QDir().mkpath(lab));
    QCOMPARE(::chmod(QFile::encodeName(lab).constData(), 0777), 0);
    QString users[2];
    for (int i = 0; i < 2; ++i) {
        users[i] = dir.filePath(QStringLiteral("user%1").arg(i));
        QVERIFY(QDir().mkpath(users[i]));
        QCOMPARE(::chown(QFile::encodeName(users[i]).constData(), kPupils[i], kPupils[i]), 0);
    }
    // The test program runs again as each pupil; a copy where they may run it.
    const QString program = dir.filePath(QStringLiteral("worker"));
    QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), program));
    QCOMPARE(::chmod(QFile::encodeName(program).constData(), 0755), 0);

    // Plays one game as the given pupil and returns the child's output as a list: the outcome's
    // number, then the records. A child that hangs, cannot start its work or exits with an error
    // gives the single entry "failed", which no comparison below accepts.
    auto play = [&](int pupil, const QString& name, qint64 score) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kAccountVariable),
                   QStringList{lab, users[pupil], name, QString::number(score)}.join('|'));
        process.setProcessEnvironment(env);
        const uid_t id = kPupils[pupil];
        process.setChildProcessModifier([id] {
            // The user id goes last: once root is given up, the process may no longer change its
            // groups. Dropping the supplementary groups matters too, as root's would otherwise
            // stay with the pupil. All this runs in the child, between fork and exec, so the test
            // itself remains root.
            if (::setgroups(0, nullptr) != 0 || ::setresgid(id, id, id) != 0 ||
                ::setresuid(id, id, id) != 0) {
                ::_exit(9);
            }
        });
        process.start(program, QStringList());
        const bool finished = process.waitForFinished(60000);
        const QStringList out = QString::fromUtf8(process.readAllStandardOutput())
                                    .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        return finished && process.exitCode() == 0 ? out : QStringList{QStringLiteral("failed")};
    };
    const QString saved = QString::number(int(ScoreFiles::Outcome::Saved));
    const QString inUserFolder = QString::number(int(ScoreFiles::Outcome::SavedInUserFolder));
    const QString labFile = QDir(lab).filePath(ScoreFiles::kScoreFileName);

    QCOMPARE(play(0, QStringLiteral("Ayşe"), 500), (QStringList{saved, "Ayşe=500"}));
    // The lab folder is 0777, so the first pupil's new file is 0666; that is what lets the second
    // pupil append to it.
    QCOMPARE(int(modeOf(labFile)), 0666);
    QCOMPARE(play(1, QStringLiteral("Berk"), 400), (QStringList{saved, "Ayşe=500", "Berk=400"}));
    QVERIFY(!QFileInfo::exists(QDir(users[1]).filePath(ScoreFiles::kScoreFileName)));

    // The file belongs to the first pupil, so with 0644 the second may read it and no longer write
    // it.
    QCOMPARE(::chmod(QFile::encodeName(labFile).constData(), 0644), 0);
    const QByteArray labBytes = readFile(labFile);
    // Ayşe and Berk come from the lab's file, which is still readable, and Cem from the pupil's
    // own folder. The next checks show that the lab's bytes did not change.
    QCOMPARE(play(1, QStringLiteral("Cem"), 300),
             (QStringList{inUserFolder, "Ayşe=500", "Berk=400", "Cem=300"}));
    QCOMPARE(readFile(labFile), labBytes);
    QCOMPARE(readFile(QDir(users[1]).filePath(ScoreFiles::kScoreFileName)),
             QByteArray("Cem\r\n 300 \r\n"));
#endif
}

// The per-PC files are opened once; appends and reads go through those descriptors, wherever the
// folder is afterwards.
void TestScoreFile::heldFilesAreUsedWhereverTheyAre() {
#ifdef Q_OS_WIN
    QSKIP("POSIX descriptors");
#else
    QTemporaryDir dir;
    const QString games = dir.filePath(QStringLiteral("games"));
    const QString moved = dir.filePath(QStringLiteral("moved"));
    QVERIFY(QDir().mkpath(games));
    QCOMPARE(::chmod(QFile::encodeName(games).constData(), 0775), 0);
    // Opens and, where needed, creates the two files; their modes follow the folder, 0775 giving
    // 0664. A null result would mean the place cannot be used.
    const auto held = tik::OpenScoreFiles::open(games);
    QVERIFY(held != nullptr);
    QVERIFY(held->scoreLog() >= 0);
    // Held for the whole run: no program started from here inherits them.
    QVERIFY((::fcntl(held->scoreFile(), F_GETFD) & FD_CLOEXEC) != 0);
    QVERIFY((::fcntl(held->scoreLog(), F_GETFD) & FD_CLOEXEC) != 0);
    QCOMPARE(int(modeOf(QDir(games).filePath(ScoreFiles::kScoreFileName))), 0664);
    // From here on the path `games` leads nowhere. An append that went by the path would fail or
    // fall back; one that uses the held descriptors lands in the folder under its new name.
    QVERIFY(QDir().rename(games, moved));

    const QString user = dir.filePath(QStringLiteral("user"));
    // The order is the order of preference: the held files first, the user folder as the fall-back
    // that should stay untouched.
    ScoreFiles files(std::vector<tik::ScorePlace>{
        {tik::ScorePlace::Kind::PerPc, games, held},
        {tik::ScorePlace::Kind::User, user, nullptr},
    });
    QCOMPARE(files.record_game(QStringLiteral("Kuş"), 9876, QString()), ScoreFiles::Outcome::Saved);
    QCOMPARE(files.record_game(QStringLiteral("Ali"), 5, QStringLiteral("5A")),
             ScoreFiles::Outcome::Saved);
    const QByteArray kus("Ku\xFE\r\n 9876 \r\n");
    QCOMPARE(readFile(QDir(moved).filePath(ScoreFiles::kScoreFileName)), kus + "Ali\r\n 5 \r\n");
    // Kuş has no class text and so an empty third line; Ali's third line is 5A. The log follows
    // its descriptor just as the score file does.
    QCOMPARE(readFile(QDir(moved).filePath(ScoreFiles::kScoreLogName)),
             kus + "\r\nAli\r\n 5 \r\n5A\r\n");
    QCOMPARE(listed(files.read_score_file()), (QStringList{"Kuş=9876", "Ali=5"}));
    QVERIFY(!QFileInfo::exists(games));
    QVERIFY(!QFileInfo::exists(user));

    // Never through a symbolic link, never a special file.
    const QString trap = dir.filePath(QStringLiteral("trap"));
    QVERIFY(QDir().mkpath(trap));
    // The link leads to a sound score file, so a refusal can only be due to the link itself.
    QVERIFY(QFile::link(QDir(moved).filePath(ScoreFiles::kScoreFileName),
                        QDir(trap).filePath(ScoreFiles::kScoreFileName)));
    QVERIFY(tik::OpenScoreFiles::open(trap) == nullptr);
    QVERIFY(tik::OpenScoreFiles::open(dir.filePath(QStringLiteral("missing"))) == nullptr);
#endif
}

// A program started with another effective and saved group gives both up; all three ids equal
// the real one afterwards.
void TestScoreFile::groupIsGivenUpForGood() {
#ifdef Q_OS_WIN
    QSKIP("POSIX groups");
#else
    QVERIFY(tik::dropGroupForGood()); // nothing to give up: still fine
    if (!isRoot()) {
        QSKIP("taking another group for the child needs root");
    }
    constexpr gid_t kGames = 47160;
    // The group is given up in a child, because the change cannot be taken back and would stay
    // with all later tests.
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        const gid_t real = ::getgid();
        // The real group stays and the other two become kGames, the state of a program that was
        // started with a borrowed group.
        if (::setresgid(real, kGames, kGames) != 0) {
            ::_exit(3);
        }
        // All three ids have to be read. If the saved one still held the borrowed group, the
        // process could take it back, although the effective one looks right. The child leaves
        // with _exit() so that nothing of the test program's own shutdown runs twice.
        gid_t r = 0;
        gid_t e = 0;
        gid_t s = 0;
        if (!tik::dropGroupForGood() || ::getresgid(&r, &e, &s) != 0) {
            ::_exit(4);
        }
        ::_exit(r == real && e == real && s == real ? 0 : 5);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
#endif
}

void TestScoreFile::settingFile_data() {
    // "file", "missing", "symlink", "folder" (a folder of that name), "pupil's" (not root's)
    QTest::addColumn<QString>("how");
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("problem"); // a part of the reason; empty: no problem
    QTest::addColumn<bool>("found");

    const QString file = QStringLiteral("file");
    const QString lab = QStringLiteral("/srv/lab/tikmaraton");
    const QString none;
    // Rows made here differ in contents alone: a plain file, mode 0644, that is found. With no
    // folder and no problem given, the row expects the setting to count as absent.
    auto row = [&](const char* name, const QByteArray& contents, const QString& folder,
                   const QString& problem = QString()) {
        QTest::newRow(name) << file << contents << 0644 << folder << problem << true;
    };
    row("set", "ScoreFolder=/srv/lab/tikmaraton\n", lab);
    // Spaces round the key and value are dropped, and so is the slash at the end, which is why the
    // result equals that of the plain row.
    row("spaces, CR LF, comments, other keys",
        "# Tıkmaraton\r\n; eski\r\n  Other = 1\r\n ScoreFolder = /srv/lab/tikmaraton/ \r\n", lab);
    row("the last one counts", "ScoreFolder=/a\nScoreFolder=/srv/lab/tikmaraton\n", lab);
    static const char junk[] = "\x00\x01\xFF=\xFE\nnonsense\n==\nScoreFolder=/srv/lab/tikmaraton";
    row("junk around it", QByteArray(junk, sizeof junk - 1), lab);
    row("byte-order mark", "\xEF\xBB\xBFScoreFolder=/srv/lab/tikmaraton\r\n", lab);
    row("double quotes", "ScoreFolder=\"/srv/lab/tikmaraton\"\n", lab);
    row("single quotes", "ScoreFolder = '/srv/lab/tikmaraton' \n", lab);
    row("quotes keep the spaces", "ScoreFolder=\"/srv/lab/5 A\"\n", QStringLiteral("/srv/lab/5 A"));
    row("byte-order mark, quotes, CR LF", "\xEF\xBB\xBFScoreFolder=\"/srv/lab/tikmaraton\"\r\n",
        lab);
    row("lower-case key", "scorefolder=/srv/lab/tikmaraton\n", lab);
    row("mixed-case key", "SCOREfolder=/srv/lab/tikmaraton\n", lab);
    row("Turkish letters", "ScoreFolder=/srv/öğrenci\n", QStringLiteral("/srv/öğrenci"));
    row("relative path", "ScoreFolder=lab\n", none, QStringLiteral("göreli bir yol (lab)"));
    row("quoted relative path", "ScoreFolder=\"srv/lab\"\n", none,
        QStringLiteral("göreli bir yol (srv/lab)"));
    // The last line decides even when it is unusable; the good path before it is not taken
    // instead. A tilde is not expanded, so "~/lab" is a relative path.
    row("the last relative one counts", "ScoreFolder=/srv/lab\nScoreFolder=~/lab\n", none,
        QStringLiteral("göreli"));
    row("unmatched quotes", "ScoreFolder=\"/srv/lab'\n", none, QStringLiteral("tırnakları"));
    row("a quote alone", "ScoreFolder=\"\n", none, QStringLiteral("tırnakları"));
    row("not UTF-8", "ScoreFolder=/srv/\xFF\n", none, QStringLiteral("UTF-8"));
    row("a control character", "ScoreFolder=/srv/\x01lab\n", none,
        QStringLiteral("denetim karakteri"));
    // An empty value is the same as no setting: no folder, and no reason to report either.
    row("empty value", "ScoreFolder=\n", none);
    row("empty quotes", "ScoreFolder=''\n", none);
    row("commented out", "#ScoreFolder=/x\n", none);
    row("empty file", QByteArray(), none);
    row("byte-order mark alone", "\xEF\xBB\xBF", none);
    // One byte over the limit. The contents are a single comment that would otherwise be harmless,
    // so the size alone gives the reason.
    QTest::newRow("larger than 64 KiB") << file << QByteArray(64 * 1024 + 1, '#') << 0644 << none
                                        << QStringLiteral("64 KiB") << true;
    QTest::newRow("writable by others") << file << QByteArray("ScoreFolder=/x\n") << 0666 << none
                                        << QStringLiteral("başkası da yazabiliyor") << true;
    QTest::newRow("writable by the group") << file << QByteArray("ScoreFolder=/x\n") << 0664 << none
                                           << QStringLiteral("başkası da yazabiliyor") << true;
    QTest::newRow("readable by root only") << file << QByteArray("ScoreFolder=/x\n") << 0600 << none
                                           << QStringLiteral("her hesap okuyamıyor") << true;
    QTest::newRow("not root's") << QStringLiteral("pupil's") << QByteArray("ScoreFolder=/x\n")
                                << 0644 << none << QStringLiteral("sahibi root değil") << true;
    QTest::newRow("a folder") << QStringLiteral("folder") << QByteArray() << 0755 << none
                              << QStringLiteral("düz bir dosya değil") << true;
    // A file that is not there is the normal case of a PC without a lab: `found` is false and
    // there is no problem to tell.
    QTest::newRow("no file") << QStringLiteral("missing") << QByteArray() << 0644 << none << none
                             << false;
    QTest::newRow("symbolic link") << QStringLiteral("symlink") << QByteArray("ScoreFolder=/x\n")
                                   << 0644 << none << QStringLiteral("sembolik bağ") << true;
}

void TestScoreFile::settingFile() {
#ifdef Q_OS_WIN
    QSKIP("no system setting on Windows");
#else
    QFETCH(QString, how);
    QFETCH(QByteArray, contents);
    QFETCH(int, mode);
    QFETCH(QString, folder);
    QFETCH(QString, problem);
    QFETCH(bool, found);
    // Expects no reason at all when the row names none, and otherwise a reason that contains the
    // row's words. The last check prints the real text when it fails.
    auto check = [&](const tik::LabSetting& setting) {
        QCOMPARE(setting.folder, folder);
        QCOMPARE(setting.found, found);
        QVERIFY2(problem.isEmpty() ? setting.problem.isEmpty() : setting.problem.contains(problem),
                 qPrintable(setting.problem));
    };
    // Without root the test cannot make a file that root owns, so rows about owner, mode, kind or
    // size are skipped and the others go straight to the parser of the contents.
    if (!isRoot()) {
        // Only root's file is trusted: without root, the contents' rules alone.
        if (how != QLatin1String("file") || mode != 0644 || contents.size() > 64 * 1024) {
            QSKIP("the setting is trusted only when root owns it");
        }
        check(tik::parseScoreFolderSetting(contents));
        return;
    }
    QTemporaryDir dir;
    const QString real = dir.filePath(QStringLiteral("real.conf"));
    const QString setting = dir.filePath(QStringLiteral("tikmaraton.conf"));
    writeFile(real, contents);
    // The mode is set explicitly since the one given at creation depends on the umask.
    QCOMPARE(::chmod(QFile::encodeName(real).constData(), mode_t(mode)), 0);
    // The file is prepared under another name and then put in place, as itself or behind a link.
    // For "missing" no branch applies, and the setting's path stays empty.
    if (how == QLatin1String("file")) {
        QVERIFY(QFile::rename(real, setting));
    } else if (how == QLatin1String("pupil's")) {
        constexpr uid_t kPupil = 47161;
        QCOMPARE(::chown(QFile::encodeName(real).constData(), kPupil, kPupil), 0);
        QVERIFY(QFile::rename(real, setting));
    } else if (how == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(setting));
    } else if (how == QLatin1String("symlink")) {
        QVERIFY(QFile::link(real, setting));
    }
    check(tik::readScoreFolderSetting(setting));
#endif
}

// A setting file this account may not open is found, and cannot be used: the pupil's game says
// so even where root (the teacher) reads the file and sees the lab's list.
void TestScoreFile::settingFileThisAccountCannotRead() {
#ifdef Q_OS_WIN
    QSKIP("no system setting on Windows");
#else
    QTemporaryDir dir;
    // The child below runs as a pupil and has to get through this folder to the file; the refusal
    // should come from the file's own mode.
    QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString setting = dir.filePath(QStringLiteral("tikmaraton.conf"));
    writeFile(setting, "ScoreFolder=/srv/lab/tikmaraton\n");
    if (!isRoot()) {
        // Mode 0 keeps out even the owner, as long as the owner is not root.
        QCOMPARE(::chmod(QFile::encodeName(setting).constData(), 0), 0);
        const tik::LabSetting read = tik::readScoreFolderSetting(setting);
        QCOMPARE(read.folder, QString());
        QVERIFY(read.found);
        QVERIFY2(read.problem.contains(QStringLiteral("okuyamıyor")), qPrintable(read.problem));
        return;
    }
    // Root's file that only root may read, read by a pupil's account in a child process.
    QCOMPARE(::chmod(QFile::encodeName(setting).constData(), 0600), 0);
    int pipeFds[2];
    // The child cannot report through QTest, whose results live in the parent, so it sends what it
    // read through this pipe.
    QCOMPARE(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        ::close(pipeFds[0]);
        constexpr uid_t kPupil = 47161;
        // Group before user: after the second call the process has no right left to change its
        // group.
        if (::setresgid(kPupil, kPupil, kPupil) != 0 || ::setresuid(kPupil, kPupil, kPupil) != 0) {
            ::_exit(3);
        }
        const tik::LabSetting read = tik::readScoreFolderSetting(setting);
        // The three parts are joined by '|'. With no folder the text is "found||reason", which
        // still splits into three.
        const QByteArray report = (read.found ? "found|" : "missing|") + read.folder.toUtf8() +
                                  '|' + read.problem.toUtf8();
        const bool written = ::write(pipeFds[1], report.constData(), size_t(report.size())) ==
                             ssize_t(report.size());
        ::_exit(written ? 0 : 4);
    }
    ::close(pipeFds[1]);
    QByteArray report;
    char buffer[512];
    // read() gives 0 only when every copy of the writing end is closed, which is why the parent
    // closed its own before the loop. Reading comes before waitpid(), so that a long report could
    // not block the child on a full pipe.
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) {
        report.append(buffer, n);
    }
    ::close(pipeFds[0]);
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
    const QStringList parts = QString::fromUtf8(report).split(QLatin1Char('|'));
    QCOMPARE(parts.size(), 3);
    QCOMPARE(parts[0], QStringLiteral("found"));
    QCOMPARE(parts[1], QString());
    QVERIFY2(parts[2].contains(QStringLiteral("bu hesap okuyamıyor")), qPrintable(parts[2]));
    // Root itself reads it, and refuses it all the same: one list for every account.
    const tik::LabSetting asRoot = tik::readScoreFolderSetting(setting);
    // Root could open the file, but pupils could not. Were it accepted here, the teacher would see
    // the lab's list while the pupils' games went elsewhere.
    QCOMPARE(asRoot.folder, QString());
    QVERIFY2(asRoot.problem.contains(QStringLiteral("her hesap okuyamıyor")),
             qPrintable(asRoot.problem));
#endif
}

// The line for standard error and the system log names the file and the reason.
void TestScoreFile::settingProblemLine() {
    // The file comes first, then the reason, all in one line: a line break would tear the entry
    // apart in a log.
    const QString line = tik::settingProblemLine(QStringLiteral("/etc/tikmaraton.conf"),
                                                 QStringLiteral("sahibi root değil"));
    QVERIFY(line.startsWith(QStringLiteral("/etc/tikmaraton.conf kullanılamıyor: sahibi root "
                                           "değil")));
    QVERIFY(!line.contains(QLatin1Char('\n')));
}

// The places as they stand, without writing or creating anything.
void TestScoreFile::probeTouchesNothing_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QList<int>>("states"); // lab, program, user
    using State = tik::PlaceProbe::State;
    // The user's score file is empty in this case, and an empty file is writable like any other.
    QTest::newRow("all there with score files")
        << QStringLiteral("files")
        << QList<int>{int(State::Writable), int(State::Writable), int(State::Writable)};
    QTest::newRow("empty folders, no user folder")
        << QStringLiteral("folders")
        << QList<int>{int(State::WouldCreate), int(State::WouldCreate), int(State::WouldCreate)};
    // The lab folder is treated differently from the other two: if it is not there it is NotThere,
    // while a user folder that does not exist counts as WouldCreate.
    QTest::newRow("no lab folder: never created")
        << QStringLiteral("no lab")
        << QList<int>{int(State::NotThere), int(State::WouldCreate), int(State::WouldCreate)};
    // A folder in the place of the score file blocks writing for every account, root included, so
    // the row does not depend on who runs the test.
    QTest::newRow("score files that are folders")
        << QStringLiteral("blocked")
        << QList<int>{int(State::NotWritable), int(State::NotWritable), int(State::WouldCreate)};
}

void TestScoreFile::probeTouchesNothing() {
    QFETCH(QString, how);
    QFETCH(QList<int>, states);
    QTemporaryDir dir;
    const QString lab = dir.filePath(QStringLiteral("lab"));
    const QString program = dir.filePath(QStringLiteral("program"));
    const QString user = dir.filePath(QStringLiteral("user"));
    if (how != QLatin1String("no lab")) {
        QVERIFY(QDir().mkpath(lab));
    }
    QVERIFY(QDir().mkpath(program));
    for (const QString& folder : {lab, program}) {
        const QString file = QDir(folder).filePath(ScoreFiles::kScoreFileName);
        if (how == QLatin1String("files")) {
            writeFile(file, "Ali\r\n 5 \r\n");
        } else if (how == QLatin1String("blocked")) {
            QVERIFY(QDir().mkpath(file));
        }
    }
    if (how == QLatin1String("files")) {
        QVERIFY(QDir().mkpath(user));
        writeFile(QDir(user).filePath(ScoreFiles::kScoreFileName), QByteArray());
    }
    // The object is const and probe() works on it all the same. The null pointer says that there
    // are no held per-PC files, so the second place is the program folder.
    const ScoreFiles files = ScoreFiles::forProgram(tik::ScoreSetup{lab, nullptr}, program, user);
    const std::vector<tik::PlaceProbe> probes = files.probe();
    QCOMPARE(probes.size(), std::size_t(3));
    QList<int> got;
    for (const tik::PlaceProbe& p : probes) {
        got << int(p.state);
    }
    QCOMPARE(got, states);
    QCOMPARE(int(probes[0].kind), int(tik::ScorePlace::Kind::Lab));
    QCOMPARE(probes[1].folder, program);
    // The user folder exists only where the test made it, so probing has not created it. The
    // checks below ask the same of the score files.
    QCOMPARE(QFileInfo::exists(user), how == QLatin1String("files"));
    if (how == QLatin1String("files")) {
        QCOMPARE(readFile(QDir(lab).filePath(ScoreFiles::kScoreFileName)),
                 QByteArray("Ali\r\n 5 \r\n"));
    } else {
        QVERIFY(!QFileInfo(QDir(program).filePath(ScoreFiles::kScoreFileName)).isFile());
    }
}

void TestScoreFile::labFolderOfTheSetting_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QStringList>("shown");
    const int saved = int(ScoreFiles::Outcome::Saved);
    const int fallback = int(ScoreFiles::Outcome::SavedInFallback);
    QTest::newRow("usable") << QStringLiteral("usable") << saved
                            << QStringList{"Lab=1", "Kuş=9876"};
    // The lab gives nothing to read, so the list is the PC's own: the earlier game there and the
    // new one.
    QTest::newRow("missing folder")
        << QStringLiteral("missing") << fallback << QStringList{"Pc=2", "Kuş=9876"};
    // Installed without per-PC files, the program folder is the user's data folder.
    QTest::newRow("missing folder, program folder is the user's")
        << QStringLiteral("missing, installed") << int(ScoreFiles::Outcome::SavedInUserFolder)
        << QStringList{"Kuş=9876"};
    QTest::newRow("no score file can be made")
        << QStringLiteral("unwritable") << fallback << QStringList{"Pc=2", "Kuş=9876"};
#ifndef Q_OS_WIN
    // The lab's list can still be read, so it is shown with the new game added, although that game
    // is stored on the PC. The PC's older game, Pc, is not mixed in.
    QTest::newRow("held by another PC")
        << QStringLiteral("locked") << fallback << QStringList{"Lab=1", "Kuş=9876"};
#endif
}

// The lab folder comes first; when it cannot take the game, the PC's own list keeps it (the best
// list says so), and the game is shown in the lab's list when that can still be read.
void TestScoreFile::labFolderOfTheSetting() {
    QFETCH(QString, how);
    QFETCH(int, outcome);
    QFETCH(QStringList, shown);

    QTemporaryDir dir;
    const QString lab = dir.filePath(QStringLiteral("lab"));
    const QString program = dir.filePath(QStringLiteral("program"));
    const QString user = dir.filePath(QStringLiteral("user"));
    QVERIFY(QDir().mkpath(program));
    // This earlier game on the PC tells the lists apart: it shows up exactly when the PC's list
    // stands in for the lab's.
    writeFile(QDir(program).filePath(ScoreFiles::kScoreFileName), "Pc\r\n 2 \r\n");
    const QString labFile = QDir(lab).filePath(ScoreFiles::kScoreFileName);
    QFile held(labFile);
    // The row's text carries two facts: "missing, installed" begins with the one and ends with the
    // other, so both flags are set for it.
    const bool missing = how.startsWith(QLatin1String("missing"));
    const bool installed = how.endsWith(QLatin1String("installed"));
    if (!missing) {
        QVERIFY(QDir().mkpath(lab));
    }
    // A folder with the score file's name keeps the file from being made, even for root.
    if (how == QLatin1String("unwritable")) {
        QVERIFY(QDir().mkpath(labFile));
    } else if (!missing) {
        writeFile(labFile, "Lab\r\n 1 \r\n");
    }
#ifndef Q_OS_WIN
    if (how == QLatin1String("locked")) {
        QVERIFY(held.open(QIODevice::ReadWrite));
        QVERIFY(holdLock(held.handle(), F_WRLCK));
    }
#endif
    ScoreFiles files =
        ScoreFiles::forProgram(tik::ScoreSetup{lab, nullptr}, installed ? user : program, user);
    files.setLockWait(std::chrono::milliseconds(0));
    QCOMPARE(int(files.record_game(QStringLiteral("Kuş"), 9876, QString())), outcome);
    QCOMPARE(listed(files.read_score_file()), shown);
    QCOMPARE(QFileInfo::exists(lab), !missing); // never created
    // The user folder appears only in the installed case, where it is also the program folder.
    // Elsewhere the game found an earlier place and must leave no trace there.
    QCOMPARE(QFileInfo::exists(user), installed);
}

void TestScoreFile::concurrentAppends_data() {
    QTest::addColumn<int>("workers");
    QTest::addColumn<bool>("throughSetting");
    QTest::newRow("program folder, 4 processes") << 4 << false;
#ifndef Q_OS_WIN
    // The setting is accepted only from a file that root owns, so this row needs the test to run
    // as root.
    if (isRoot()) {
        QTest::newRow("lab folder of the setting, 8 processes") << 8 << true;
    }
#endif
}

void TestScoreFile::concurrentAppends() {
    QFETCH(int, workers);
    QFETCH(bool, throughSetting);
    QTemporaryDir dir;
    // Through the setting, every process reads the same setting file and appends in its lab
    // folder; otherwise in the program folder `dir`.
    QString setting;
    QString kept = dir.path();
    if (throughSetting) {
        kept = dir.filePath(QStringLiteral("lab"));
        QVERIFY(QDir().mkpath(kept));
        setting = dir.filePath(QStringLiteral("tikmaraton.conf"));
        writeFile(setting, "ScoreFolder=" + QFile::encodeName(kept) + "\n");
    }
#ifndef Q_OS_WIN
    const QString gatePath = dir.filePath(QStringLiteral("gate"));
    writeFile(gatePath, QByteArray());
    QFile gate(gatePath);
    QVERIFY(gate.open(QIODevice::ReadOnly));
    // The exclusive lock is taken before the first worker starts; a worker that came earlier would
    // pass the gate and append alone.
    QCOMPARE(::flock(gate.handle(), LOCK_EX), 0);
#endif
    // A QProcess can be neither copied nor moved, so the vector holds pointers.
    std::vector<std::unique_ptr<QProcess>> processes;
    for (int w = 0; w < workers; ++w) {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The fields match appendWorker(). Without a setting the text ends in '|', and the third
        // part is empty but present.
        env.insert(QString::fromLatin1(kWorkerVariable),
                   QStringList{dir.path(), QString::number(w), setting}.join('|'));
        process->setProcessEnvironment(env);
        process->start(QCoreApplication::applicationFilePath(), QStringList());
        processes.push_back(std::move(process));
    }
#ifndef Q_OS_WIN
    // Each worker says "ready" before it waits at the gate. Only when all have done so is the gate
    // opened, so that slow starts do not spread the appends out in time.
    for (auto& process : processes) {
        while (!process->readAllStandardOutput().contains("ready")) {
            QVERIFY(process->waitForReadyRead(120000));
        }
    }
    gate.close(); // opens the gate: every worker appends at once
#endif
    for (auto& process : processes) {
        QVERIFY(process->waitForFinished(120000));
        QCOMPARE(process->exitStatus(), QProcess::NormalExit);
        QCOMPARE(process->exitCode(), 0);
    }

    const QByteArray file = readFile(QDir(kept).filePath(ScoreFiles::kScoreFileName));
    const QByteArray log = readFile(QDir(kept).filePath(ScoreFiles::kScoreLogName));
    // Four workers with 50 games make 400 lines here and 600 in the log. Two records that ran into
    // each other would break the count or leave a stray line end, which gives -1.
    QCOMPARE(crlfLines(file), 2 * workers * kRecordsPerWorker);
    QCOMPARE(crlfLines(log), 3 * workers * kRecordsPerWorker);

    std::set<QString> expected;
    for (int w = 0; w < workers; ++w) {
        for (int k = 0; k < kRecordsPerWorker; ++k) {
            expected.insert(QStringLiteral("w%1-%2=%3").arg(w).arg(k).arg(w * 1000 + k));
        }
    }
    const QStringList read = listed(tik::parseScoreFile(file));
    // The set below hides duplicates, so the number of records is checked first: together the two
    // show that each game is there exactly once.
    QCOMPARE(read.size(), workers * kRecordsPerWorker);
    QVERIFY(std::set<QString>(read.cbegin(), read.cend()) == expected);
    // The log can go through the same reader: its empty class lines are no names and no scores, so
    // they drop out between the records.
    const QStringList logged = listed(tik::parseScoreFile(log));
    QVERIFY(std::set<QString>(logged.cbegin(), logged.cend()) == expected);
    // No worker lost patience and fell back to another place; these are the folders where such a
    // game would have ended up.
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("user"))));
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("program"))));
}

// The test binary doubles as the appending process of concurrentAppends() and as the pupil's
// game of twoAccountsShareOneFolder().
int main(int argc, char** argv) {
    // Asked before anything else, so that a child does its one job and returns without running the
    // tests, which would start further children.
    const QByteArray worker = qgetenv(kWorkerVariable);
    if (!worker.isEmpty()) {
        return appendWorker(worker);
    }
    const QByteArray account = qgetenv(kAccountVariable);
    if (!account.isEmpty()) {
        return accountWorker(account);
    }
    QCoreApplication app(argc, argv);
    TestScoreFile test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_score_file.moc"
