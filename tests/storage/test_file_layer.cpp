// Tests of the file layer: appends that start on a line of their own and leave nothing behind
// when they fail, files as open as their folder, files held open, never a link, and appends from
// several processes at once.
#include "storage/file_layer.h"
#include "storage/score_places.h"
#include "storage/score_setup.h"
#include "score_file_checks.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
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
using namespace scorechecks;

namespace {

constexpr char kWorkerVariable[] = "TIK_APPEND_WORKER";
constexpr int kRecordsPerWorker = 50;

// A child process started by concurrentAppends(): "folder|worker|setting file", appends its
// records through the program folder "folder", or through the setting when one is named; exits.
int appendWorker(const QByteArray& argument) {
    const QList<QByteArray> parts = argument.split('|');
    if (parts.size() != 3) {
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(parts[0]);
    const int worker = parts[1].toInt();
    const QString setting = QString::fromLocal8Bit(parts[2]);
    ScoreFiles files =
        setting.isEmpty()
            ? ScoreFiles::forProgram({}, folder, folder + QStringLiteral("/user"))
            : ScoreFiles::forProgram(labSetup(tik::readScoreFolderSetting(setting).folder),
                                     folder + QStringLiteral("/program"),
                                     folder + QStringLiteral("/user"));
#ifndef Q_OS_WIN
    // Report ready, then wait at the gate that the test holds until every worker is ready, so
    // that all of them append at the same time.
    QFile gate(QDir(folder).filePath(QStringLiteral("gate")));
    if (!gate.open(QIODevice::ReadOnly)) {
        return 3;
    }
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    if (::flock(gate.handle(), LOCK_SH) != 0) {
        return 4;
    }
#endif
    for (int k = 0; k < kRecordsPerWorker; ++k) {
        const QString name = QStringLiteral("w%1-%2").arg(worker).arg(k);
        if (files.recordGame(name, worker * 1000 + k, QString()) != ScoreFiles::Outcome::Saved) {
            return 1;
        }
    }
    return 0;
}

#ifndef Q_OS_WIN
// Records of the form "N\r\n 5 \r\n", exactly `size` bytes in all (size >= 14).
QByteArray recordsOfSize(qsizetype size) {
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

class TestFileLayer : public QObject {
    Q_OBJECT
private slots:
    void appendStartsOnANewLine_data();
    void appendStartsOnANewLine();
    void damagedTailMisleadsNoLaterRecord_data();
    void damagedTailMisleadsNoLaterRecord();
    void failedAppendLeavesTheFileAsItWas_data();
    void failedAppendLeavesTheFileAsItWas();
    void fullDiskLeavesNoPartialRecord();
    void createdFilesFollowTheFolder_data();
    void createdFilesFollowTheFolder();
    void heldFilesAreUsedWhereverTheyAre();
    void concurrentAppends_data();
    void concurrentAppends();
    void opensOnlyRegularFiles_data();
    void opensOnlyRegularFiles();
    void readEndsAtTheLastLineEnd_data();
    void readEndsAtTheLastLineEnd();
    void readerStopsNoWriter_data();
    void readerStopsNoWriter();
    void writersLockNoByteAReaderReads();
};

void TestFileLayer::appendStartsOnANewLine_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<QStringList>("records");

    const QByteArray kus("Ku\xFE\r\n 9876 \r\n");
    QTest::newRow("torn name") << QByteArray("Ali\r\n 5 \r\nVe") << "Ali\r\n 5 \r\nVe\r\n" + kus
                               << QStringList{"Ali=5", "Kuş=9876"};
    // " 5" without its closing space is a torn score line: Ali's game never ended in a record.
    QTest::newRow("torn score") << QByteArray("Ali\r\n 5") << "Ali\r\n 5\r\n" + kus
                                << QStringList{"Kuş=9876"};
    QTest::newRow("LF end") << QByteArray("Ali\n 5 \n") << "Ali\n 5 \n" + kus
                            << QStringList{"Ali=5", "Kuş=9876"};
    QTest::newRow("CR end") << QByteArray("Ali\r 5 \r") << "Ali\r 5 \r" + kus
                            << QStringList{"Ali=5", "Kuş=9876"};
}

void TestFileLayer::appendStartsOnANewLine() {
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QFETCH(QStringList, records);

    QTemporaryDir dir;
    const QString path = dir.filePath(ScoreFiles::kScoreFileName);
    writeFile(path, before);
    ScoreFiles files = ScoreFiles::forProgram({}, dir.path(), dir.filePath("user"));
    QCOMPARE(files.recordGame(QStringLiteral("Kuş"), 9876, QString()), ScoreFiles::Outcome::Saved);
    QCOMPARE(readFile(path), after);
    QCOMPARE(listed(files.readScoreFile()), records);
}

void TestFileLayer::damagedTailMisleadsNoLaterRecord_data() {
    QTest::addColumn<QByteArray>("tail");
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("next");

    struct Tail {
        const char* label;
        QByteArray bytes;
        QStringList before; // what the file lists after "Ali 5" and the tail
    };
    const QStringList ali{"Ali=5"};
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
    for (const Tail& tail : tails) {
        for (const QString& next : nextNames) {
            QTest::addRow("%s, next '%s'", tail.label, next.toUtf8().constData())
                << tail.bytes << tail.before << next;
        }
    }
}

// Whatever the tail of the file, the next game is listed with its own name and Score.

void TestFileLayer::damagedTailMisleadsNoLaterRecord() {
    QFETCH(QByteArray, tail);
    QFETCH(QStringList, before);
    QFETCH(QString, next);

    QTemporaryDir dir;
    writeFile(dir.filePath(ScoreFiles::kScoreFileName), "Ali\r\n 5 \r\n" + tail);
    ScoreFiles files = ScoreFiles::forProgram({}, dir.path(), dir.filePath(QStringLiteral("user")));
    QCOMPARE(files.recordGame(next, 4321, QString()), ScoreFiles::Outcome::Saved);
    QCOMPARE(files.recordGame(QStringLiteral("Son"), 99, QString()), ScoreFiles::Outcome::Saved);
    const QStringList expected =
        before + QStringList{next + QStringLiteral("=4321"), QStringLiteral("Son=99")};
    QCOMPARE(listed(files.readScoreFile()), expected);
}

void TestFileLayer::failedAppendLeavesTheFileAsItWas_data() {
    // The append of "Deneme\r\n 17 \r\n" (14 bytes) writes this many bytes, then fails; -1: it
    // writes one byte a call and never fails.
    QTest::addColumn<int>("failAfter");
    for (const int bytes : {0, 3, 8, 11, 13}) {
        QTest::addRow("fails after %d bytes", bytes) << bytes;
    }
    QTest::newRow("one byte a call") << -1;
}

void TestFileLayer::failedAppendLeavesTheFileAsItWas() {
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

    ScoreFiles files = ScoreFiles::forProgram({}, program, user);
    bool failed = false;
    qint64 budget = failAfter;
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
    const auto outcome = files.recordGame(QStringLiteral("Deneme"), 17, QString());
    if (failAfter < 0) {
        QCOMPARE(outcome, ScoreFiles::Outcome::Saved);
        QCOMPARE(readFile(programFile), before + "Deneme\r\n 17 \r\n");
        return;
    }
    QCOMPARE(outcome, ScoreFiles::Outcome::SavedInUserFolder);
    QCOMPARE(readFile(programFile), before); // not one byte of the failed append stays
    QVERIFY(readFile(QDir(program).filePath(ScoreFiles::kScoreLogName)).isEmpty());
    QCOMPARE(readFile(QDir(user).filePath(ScoreFiles::kScoreFileName)),
             QByteArray("Deneme\r\n 17 \r\n"));
    // The best list: the program folder's games and this account's, each once.
    QCOMPARE(listed(files.readScoreFile()), (QStringList{"Ali=5", "Deneme=17"}));
#endif
}

void TestFileLayer::fullDiskLeavesNoPartialRecord() {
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
    if (::mount("tmpfs", mountPoint.constData(), "tmpfs", 0, "size=64k,mode=0755") != 0) {
        QSKIP("tmpfs cannot be mounted here");
    }
    const auto unmount = qScopeGuard([&] { ::umount2(mountPoint.constData(), MNT_DETACH); });

    // The score file ends 3 bytes before a page boundary: the next record fits only in part.
    const QString programFile = QDir(program).filePath(ScoreFiles::kScoreFileName);
    const QByteArray before = recordsOfSize(4096 - 3);
    writeFile(programFile, before);
    const QString fillerPath = QDir(program).filePath(QStringLiteral("filler"));
    {
        QFile filler(fillerPath);
        QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray page(4096, 'f');
        while (filler.write(page) == page.size()) {
        }
        while (filler.write("f", 1) == 1) {
        }
    }
    ScoreFiles files = ScoreFiles::forProgram({}, program, user);
    QCOMPARE(files.recordGame(QStringLiteral("Deneme"), 17, QString()),
             ScoreFiles::Outcome::SavedInUserFolder);
    QCOMPARE(readFile(programFile), before);
    const QStringList listedBefore = listed(tik::parseScoreFile(before));
    QCOMPARE(listed(files.readScoreFile()), listedBefore + QStringList{"Deneme=17"});

    // Space freed: the next game goes to the folder, and no fake record ever shows.
    QVERIFY(QFile::remove(fillerPath));
    ScoreFiles later = ScoreFiles::forProgram({}, program, user);
    QCOMPARE(later.recordGame(QStringLiteral("Veli"), 300, QString()), ScoreFiles::Outcome::Saved);
    QCOMPARE(readFile(programFile), before + "Veli\r\n 300 \r\n");
    QCOMPARE(listed(later.readScoreFile()), listedBefore + QStringList{"Veli=300"});
#endif
}

void TestFileLayer::createdFilesFollowTheFolder_data() {
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<int>("fileMode");
    QTest::newRow("lab folder 0777") << 0777 << 0666;
    QTest::newRow("games folder 0775") << 0775 << 0664;
    QTest::newRow("own folder 0755") << 0755 << 0644;
    QTest::newRow("own folder 0700") << 0700 << 0600;
    QTest::newRow("games folder 0770") << 0770 << 0660;
    QTest::newRow("group may enter only 0750") << 0750 << 0640;
}

// Whatever the creator's umask, the score files are as open as their folder: readable by whoever
// may enter it, writable by whoever may write it.

void TestFileLayer::createdFilesFollowTheFolder() {
#ifdef Q_OS_WIN
    QSKIP("POSIX modes");
#else
    QFETCH(int, folderMode);
    QFETCH(int, fileMode);
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("program"));
    QVERIFY(QDir().mkpath(program));
    QCOMPARE(::chmod(QFile::encodeName(program).constData(), mode_t(folderMode)), 0);
    const mode_t oldMask = ::umask(077);
    const auto restore = qScopeGuard([&] { ::umask(oldMask); });
    ScoreFiles files = ScoreFiles::forProgram({}, program, dir.filePath(QStringLiteral("user")));
    QCOMPARE(files.recordGame(QStringLiteral("Ali"), 5, QString()), ScoreFiles::Outcome::Saved);
    QCOMPARE(int(modeOf(QDir(program).filePath(ScoreFiles::kScoreFileName))), fileMode);
    QCOMPARE(int(modeOf(QDir(program).filePath(ScoreFiles::kScoreLogName))), fileMode);
#endif
}

// Two pupils' accounts (real uids) play in one lab folder: one list. When the file cannot be
// written by the second (made by an earlier version under the first's umask), the second's game
// is kept in their own folder and their list shows both, merged.

void TestFileLayer::heldFilesAreUsedWhereverTheyAre() {
#ifdef Q_OS_WIN
    QSKIP("POSIX descriptors");
#else
    QTemporaryDir dir;
    const QString games = dir.filePath(QStringLiteral("games"));
    const QString moved = dir.filePath(QStringLiteral("moved"));
    QVERIFY(QDir().mkpath(games));
    QCOMPARE(::chmod(QFile::encodeName(games).constData(), 0775), 0);
    const auto held = tik::OpenScoreFiles::open(games);
    QVERIFY(held != nullptr);
    QVERIFY(held->scoreLog() >= 0);
    // Held for the whole run: no program started from here inherits them.
    QVERIFY((::fcntl(held->scoreFile(), F_GETFD) & FD_CLOEXEC) != 0);
    QVERIFY((::fcntl(held->scoreLog(), F_GETFD) & FD_CLOEXEC) != 0);
    QVERIFY((::fcntl(held->history(), F_GETFD) & FD_CLOEXEC) != 0);
    QCOMPARE(int(modeOf(QDir(games).filePath(ScoreFiles::kScoreFileName))), 0664);
    QVERIFY(QDir().rename(games, moved));

    const QString user = dir.filePath(QStringLiteral("user"));
    tik::ScoreSetup setup;
    setup.perPc = held;
    setup.installed = true;
    ScoreFiles files = ScoreFiles::forProgram(setup, QString(), user);
    QCOMPARE(files.recordGame(QStringLiteral("Kuş"), 9876, QString(),
                              historyGame(QStringLiteral("Kuş"), 9876)),
             ScoreFiles::Outcome::Saved);
    QCOMPARE(files.recordGame(QStringLiteral("Ali"), 5, QStringLiteral("5A"),
                              historyGame(QStringLiteral("Ali"), 5, QStringLiteral("5A"))),
             ScoreFiles::Outcome::Saved);
    // The history went through its held descriptor too, its header first.
    QCOMPARE(readFile(QDir(moved).filePath(ScoreFiles::kHistoryName)),
             tik::historyHeader() + tik::historyLine(historyGame(QStringLiteral("Kuş"), 9876)) +
                 tik::historyLine(historyGame(QStringLiteral("Ali"), 5, QStringLiteral("5A"))));
    QCOMPARE(listed(files.readHistory()), (QStringList{"Kuş=9876", "Ali=5"}));
    const QByteArray kus("Ku\xFE\r\n 9876 \r\n");
    QCOMPARE(readFile(QDir(moved).filePath(ScoreFiles::kScoreFileName)), kus + "Ali\r\n 5 \r\n");
    QCOMPARE(readFile(QDir(moved).filePath(ScoreFiles::kScoreLogName)),
             kus + "\r\nAli\r\n 5 \r\n5A\r\n");
    QCOMPARE(listed(files.readScoreFile()), (QStringList{"Kuş=9876", "Ali=5"}));
    QVERIFY(!QFileInfo::exists(games));
    QVERIFY(!QFileInfo::exists(user));

    // Never through a symbolic link, never a special file.
    const QString trap = dir.filePath(QStringLiteral("trap"));
    QVERIFY(QDir().mkpath(trap));
    QVERIFY(QFile::link(QDir(moved).filePath(ScoreFiles::kScoreFileName),
                        QDir(trap).filePath(ScoreFiles::kScoreFileName)));
    QVERIFY(tik::OpenScoreFiles::open(trap) == nullptr);
    QVERIFY(tik::OpenScoreFiles::open(dir.filePath(QStringLiteral("missing"))) == nullptr);
#endif
}

// A program started with another effective and saved group gives both up; all three ids equal
// the real one afterwards.

void TestFileLayer::concurrentAppends_data() {
    QTest::addColumn<int>("workers");
    QTest::addColumn<bool>("throughSetting");
    QTest::newRow("program folder, 4 processes") << 4 << false;
#ifndef Q_OS_WIN
    if (isRoot()) {
        QTest::newRow("lab folder of the setting, 8 processes") << 8 << true;
    }
#endif
}

void TestFileLayer::concurrentAppends() {
    QFETCH(int, workers);
    QFETCH(bool, throughSetting);
    QTemporaryDir dir;
#ifndef Q_OS_WIN
    // What is tested is how the processes share the files, not how fast the disk flushes: on a
    // busy machine a flush can take long enough that a lab write misses its lock wait and keeps
    // its game on the PC, as it should. On a tmpfs a flush costs nothing, so every write gets the
    // lock in time however loaded the machine is.
    const QByteArray mountPoint = QFile::encodeName(dir.path());
    const bool mounted =
        isRoot() && ::mount("tmpfs", mountPoint.constData(), "tmpfs", 0, "size=16m,mode=0700") == 0;
    const auto unmount = qScopeGuard([&] {
        if (mounted) {
            ::umount2(mountPoint.constData(), MNT_DETACH);
        }
    });
#endif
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
    QCOMPARE(::flock(gate.handle(), LOCK_EX), 0);
#endif
    std::vector<std::unique_ptr<QProcess>> processes;
    for (int w = 0; w < workers; ++w) {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kWorkerVariable),
                   QStringList{dir.path(), QString::number(w), setting}.join('|'));
        process->setProcessEnvironment(env);
        process->start(QCoreApplication::applicationFilePath(), QStringList());
        processes.push_back(std::move(process));
    }
#ifndef Q_OS_WIN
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
    QCOMPARE(crlfLines(file), 2 * workers * kRecordsPerWorker);
    QCOMPARE(crlfLines(log), 3 * workers * kRecordsPerWorker);

    std::set<QString> expected;
    for (int w = 0; w < workers; ++w) {
        for (int k = 0; k < kRecordsPerWorker; ++k) {
            expected.insert(QStringLiteral("w%1-%2=%3").arg(w).arg(k).arg(w * 1000 + k));
        }
    }
    const QStringList read = listed(tik::parseScoreFile(file));
    QCOMPARE(read.size(), workers * kRecordsPerWorker);
    QVERIFY(std::set<QString>(read.cbegin(), read.cend()) == expected);
    const QStringList logged = listed(tik::parseScoreFile(log));
    QVERIFY(std::set<QString>(logged.cbegin(), logged.cend()) == expected);
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("user"))));
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("program"))));
}

void TestFileLayer::opensOnlyRegularFiles_data() {
    QTest::addColumn<QString>("what");
    QTest::addColumn<bool>("opens");
    QTest::newRow("a regular file") << QStringLiteral("file") << true;
    QTest::newRow("missing") << QStringLiteral("missing") << false;
    QTest::newRow("a folder") << QStringLiteral("folder") << false;
#ifndef Q_OS_WIN
    QTest::newRow("a link to a regular file") << QStringLiteral("link") << false;
    QTest::newRow("a FIFO") << QStringLiteral("fifo") << false;
#endif
}

// Read, probed or appended to, a file is used only when it is a regular file reached without a
// link; an append adds its bytes whole, on a line of their own, and the file reads back whole.
void TestFileLayer::opensOnlyRegularFiles() {
    QFETCH(QString, what);
    QFETCH(bool, opens);
    QTemporaryDir dir;
    const QString name = QStringLiteral("f.txt");
    const QString path = dir.filePath(name);
    const QString target = dir.filePath(QStringLiteral("target"));
    writeFile(target, "x");
    if (what == QLatin1String("file")) {
        writeFile(path, "Ali");
    } else if (what == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(path));
#ifndef Q_OS_WIN
    } else if (what == QLatin1String("link")) {
        QVERIFY(QFile::link(target, path));
    } else if (what == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0666), 0);
#endif
    }
    for (const tik::OpenFor purpose : {tik::OpenFor::Reading, tik::OpenFor::Probing}) {
        const int fd = tik::openRegularFile(dir.path(), name, purpose);
        QCOMPARE(fd >= 0, opens);
        tik::closeFile(fd);
    }
    QCOMPARE(QFileInfo::exists(path) || QFileInfo(path).isSymLink(),
             what != QLatin1String("missing"));
    if (!opens && what != QLatin1String("missing")) {
        QVERIFY(tik::openRegularFile(dir.path(), name, tik::OpenFor::Appending) < 0);
        QCOMPARE(readFile(target), QByteArray("x"));
        return;
    }
    const std::chrono::milliseconds wait(100);
    QVERIFY(tik::appendToFileOf(dir.path(), name, "Veli\r\n", wait, {}));
    const QByteArray expected = opens ? QByteArray("Ali\r\nVeli\r\n") : QByteArray("Veli\r\n");
    QCOMPARE(tik::readFileOf(dir.path(), name), std::optional(expected));
}

void TestFileLayer::readEndsAtTheLastLineEnd_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("read");

    const QByteArray ali("Ali\r\n 5 \r\n");
    QTest::newRow("empty") << QByteArray() << QByteArray();
    QTest::newRow("whole records") << ali << ali;
    QTest::newRow("a name being written") << ali + "Ve" << ali;
    QTest::newRow("a score being written") << ali + "Veli\r\n 1" << ali + "Veli\r\n";
    QTest::newRow("CR written, LF not yet") << ali + "Veli\r\n 17 \r" << ali + "Veli\r\n 17 \r";
    QTest::newRow("LF ends") << QByteArray("Ali\n 5 \n") << QByteArray("Ali\n 5 \n");
    QTest::newRow("CR ends") << QByteArray("Ali\r 5 \r") << QByteArray("Ali\r 5 \r");
    QTest::newRow("no line end at all") << QByteArray("Ali") << QByteArray();
    // The file is read in pieces of 64 KiB: the last line end lies pieces before the end.
    QByteArray many;
    while (many.size() < 200000) {
        many += ali;
    }
    QTest::newRow("many pieces") << many << many;
    QTest::newRow("many pieces, a line being written") << many + QByteArray(3, 'N') << many;
    QTest::newRow("a line being written longer than a piece")
        << ali + QByteArray(150000, 'N') << ali;
}

// A read ends at the last line end of the file: a record whose write has begun but not ended is
// not read at all, nor half of it.
void TestFileLayer::readEndsAtTheLastLineEnd() {
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, read);
    QTemporaryDir dir;
    const QString name = QStringLiteral("f.txt");
    writeFile(dir.filePath(name), file);
    QCOMPARE(tik::readFileOf(dir.path(), name), std::optional(read));
}

void TestFileLayer::readerStopsNoWriter_data() {
    QTest::addColumn<int>("atPiece");
    QTest::addColumn<QByteArray>("tail");
    QTest::newRow("first piece") << 0 << QByteArray();
    QTest::newRow("a middle piece") << 1 << QByteArray();
    QTest::newRow("last piece") << 3 << QByteArray();
    QTest::newRow("a record was being written as the read began") << 1 << QByteArray("Ve");
}

// A game that ends while a reader is in the middle of the file (a teacher's `--history | less`)
// takes the lock at once and appends; the reader reads on, the file exactly as it stood when its
// read began, up to its last line end (read by whole lines, as a journal is).
void TestFileLayer::readerStopsNoWriter() {
    QFETCH(int, atPiece);
    QFETCH(QByteArray, tail);
    QTemporaryDir dir;
    const QString name = QStringLiteral("f.txt");
    QByteArray before;
    while (before.size() < 3 * 65536 + 100) { // four pieces
        before += "Ali\r\n 5 \r\n";
    }
    writeFile(dir.filePath(name), before + tail);
    const QByteArray record("Veli\r\n 17 \r\n");

    const int reader = tik::openRegularFile(dir.path(), name, tik::OpenFor::Reading);
    QVERIFY(reader >= 0);
    int piece = 0;
    bool appended = false;
    QByteArray read;
    const bool whole = tik::readPieces(
        reader,
        [&](QByteArrayView bytes) {
            if (piece++ == atPiece) {
                const int writer = tik::openRegularFile(dir.path(), name, tik::OpenFor::Appending);
                appended = tik::appendRecord(writer, record, std::chrono::milliseconds(0), {});
                tik::closeFile(writer);
            }
            read += bytes;
        },
        true);
    tik::closeFile(reader);
    QVERIFY(whole);
    QVERIFY(appended);
    QVERIFY(piece > atPiece);
    QCOMPARE(read, before);
    // A torn tail gets its line end before the record (see appendLocked).
    const QByteArray after = before + tail + (tail.isEmpty() ? QByteArray() : "\r\n") + record;
    QCOMPARE(readFile(dir.filePath(name)), after);
    QCOMPARE(tik::readFileOf(dir.path(), name), std::optional(after));
}

// While a writer holds the lock, every byte of the file can be read: where locks are enforced
// against reads (Windows, an SMB server), a reader is never refused.
void TestFileLayer::writersLockNoByteAReaderReads() {
    QTemporaryDir dir;
    const QString name = QStringLiteral("f.txt");
    const QByteArray bytes("Ali\r\n 5 \r\n");
    writeFile(dir.filePath(name), bytes);
    const int writer = tik::openRegularFile(dir.path(), name, tik::OpenFor::Appending);
    QVERIFY(tik::lockWithin(writer, tik::LockKind::Exclusive, std::chrono::milliseconds(0)));
    QCOMPARE(tik::readFileOf(dir.path(), name), std::optional(bytes));
    // A second writer still waits for the first.
    const int second = tik::openRegularFile(dir.path(), name, tik::OpenFor::Appending);
    QVERIFY(!tik::lockWithin(second, tik::LockKind::Exclusive, std::chrono::milliseconds(0)));
#ifndef Q_OS_WIN
    // No lock is held on any byte a file of up to 2^62 bytes has.
    const int other = tik::openRegularFile(dir.path(), name, tik::OpenFor::Reading);
    struct flock range {};
    range.l_type = F_RDLCK;
    range.l_whence = SEEK_SET;
    range.l_start = 0;
    range.l_len = off_t(1) << 62;
    QCOMPARE(::fcntl(other, F_OFD_GETLK, &range), 0);
    QCOMPARE(range.l_type, short(F_UNLCK));
    tik::closeFile(other);
#endif
    tik::unlock(writer);
    QVERIFY(tik::lockWithin(second, tik::LockKind::Exclusive, std::chrono::milliseconds(0)));
    tik::closeFile(second);
    tik::closeFile(writer);
}

// The test binary doubles as the appending process of concurrentAppends() (and of
// tests/windows/mixed_appends.sh).
int main(int argc, char** argv) {
    const QByteArray worker = qgetenv(kWorkerVariable);
    if (!worker.isEmpty()) {
        return appendWorker(worker);
    }
    QCoreApplication app(argc, argv);
    TestFileLayer test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_file_layer.moc"
