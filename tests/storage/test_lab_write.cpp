// Tests of a game's write into the lab folder: one failure at any step, or a writer ended half
// way, and then the next game leave every game in each of the lab's files exactly once; the
// ledger's index answers look-ups however long the ledger grows.
#include "storage/file_layer.h"
#include "storage/folder_job.h"
#include "storage/lab_ledger.h"
#include "storage/score_format.h"
#include "score_file_checks.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

using tik::FolderAnswer;
using tik::FolderJob;
using tik::KeptGame;

using scorechecks::readFile;
using scorechecks::writeFile;

namespace {

// The name of the file an open descriptor of this process is.
QString nameOf(int fd) {
#ifdef Q_OS_WIN
    wchar_t target[4096] = {};
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    const DWORD n = ::GetFinalPathNameByHandleW(handle, target, DWORD(std::size(target) - 1), 0);
    const QString path =
        n > 0 && n < std::size(target) ? QString::fromWCharArray(target, int(n)) : QString();
#else
    char target[4096] = {};
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
    const ssize_t n = ::readlink(link.constData(), target, sizeof target - 1);
    const QString path = n > 0 ? QString::fromLocal8Bit(target, int(n)) : QString();
#endif
    return QFileInfo(path).fileName();
}

// A write step that fails every write into the file named `name`.
tik::WriteFunction failingWritesTo(const QString& name) {
    return [name](int fd, const char* data, qint64 size) -> qint64 {
        return nameOf(fd) == name ? -1 : tik::os::write(fd, data, size);
    };
}

QByteArray gameId(int n) {
    return QByteArray::number(n, 16).rightJustified(32, '0');
}

// A finished game as the lab's job and, once kept on the PC, as a kept game.
struct Game {
    QByteArray id;
    QString name;
    qint64 score;

    QByteArray history() const {
        return "2026-12-15 10:00;" + name.toUtf8() + ";" + QByteArray::number(score) + "\r\n";
    }
    KeptGame kept() const { return {id, name, score, QString(), history()}; }
    FolderJob job(const QString& lab) const {
        FolderJob job;
        job.folder = lab;
        job.lab = true;
        job.gameId = id;
        job.scoreRecord = tik::scoreFileRecord(name, score);
        job.logRecord = tik::scoreLogRecord(name, score, QString());
        job.historyRecord = history();
        return job;
    }
};

FolderAnswer::Kind run(const FolderJob& job, const tik::WriteFunction& write = {}) {
    FolderAnswer::Kind kind = FolderAnswer::Kind::Unreadable;
    tik::runFolderJob(
        job, [&](const FolderAnswer& answer) { kind = answer.kind; }, write);
    return kind;
}

// How many times the lab's score file, log, history and ledger hold the game.
void checkOnce(const QString& lab, const Game& game) {
    const QDir folder(lab);
    const QByteArray score = readFile(folder.filePath(QStringLiteral("fare.bmp")));
    const QByteArray log = readFile(folder.filePath(QStringLiteral("fare1.bmp")));
    const QByteArray history = readFile(folder.filePath(QStringLiteral("oyunlar.csv")));
    const QByteArray ledger = readFile(folder.filePath(tik::kLedgerName));
    const QByteArray name = game.name.toUtf8();
    const std::vector<tik::ScoreRecord> records = tik::parseScoreFile(score);
    QCOMPARE(std::count_if(records.begin(), records.end(),
                           [&](const tik::ScoreRecord& r) { return r.name == game.name; }),
             1);
    QCOMPARE(log.count(name), 1);
    QCOMPARE(history.count(game.history()), 1);
    QCOMPARE(ledger.count(game.id), 1);
}

} // namespace

class TestLabWrite : public QObject {
    Q_OBJECT

private slots:
    void oneFailureThenTheNextGame_data();
    void oneFailureThenTheNextGame();
    void writerEndedHalfWay_data();
    void writerEndedHalfWay();
    void ledgerLookUps();
    void ledgerCutByHandIsIndexedAnew();
};

void TestLabWrite::oneFailureThenTheNextGame_data() {
    QTest::addColumn<QString>("failing");
    QTest::newRow("score file") << QStringLiteral("fare.bmp");
    QTest::newRow("log") << QStringLiteral("fare1.bmp");
    QTest::newRow("history") << QStringLiteral("oyunlar.csv");
    QTest::newRow("ledger") << tik::kLedgerName;
    QTest::newRow("note of the write") << tik::kLabWriteName;
}

// The first game's write fails at one file: the game is in none of the lab's files, so it is
// kept on the PC; the next game carries it, and each file holds each game once.
void TestLabWrite::oneFailureThenTheNextGame() {
    QFETCH(QString, failing);
    QTemporaryDir lab;
    const Game first{gameId(1), QStringLiteral("Ayse"), 1234};
    const Game second{gameId(2), QStringLiteral("Baris"), 2345};
    QCOMPARE(run(first.job(lab.path()), failingWritesTo(failing)), FolderAnswer::Kind::NotNoted);
    for (const QString& name : {QStringLiteral("fare.bmp"), QStringLiteral("fare1.bmp"),
                                QStringLiteral("oyunlar.csv"), tik::kLedgerName}) {
        QVERIFY2(!readFile(QDir(lab.path()).filePath(name)).contains(first.name.toUtf8()) &&
                     !readFile(QDir(lab.path()).filePath(name)).contains(first.id),
                 qPrintable(name));
    }

    FolderJob next = second.job(lab.path());
    next.carry = {first.kept()};
    QCOMPARE(run(next), FolderAnswer::Kind::Noted);
    checkOnce(lab.path(), first);
    checkOnce(lab.path(), second);
    QVERIFY(readFile(QDir(lab.path()).filePath(tik::kLabWriteName)).isEmpty());

    // Carried again (its journal could not be marked): it is home, nothing is written.
    FolderJob again = Game{gameId(3), QStringLiteral("Can"), 99}.job(lab.path());
    again.carry = {first.kept()};
    QCOMPARE(run(again), FolderAnswer::Kind::Noted);
    checkOnce(lab.path(), first);
}

void TestLabWrite::writerEndedHalfWay_data() {
    QTest::addColumn<int>("cutIn");  // the file the writer was ended in
    QTest::addColumn<bool>("whole"); // it was ended after its ids were in the ledger
    QTest::newRow("in the score file") << int(tik::LabWriteNote::Score) << false;
    QTest::newRow("in the history") << int(tik::LabWriteNote::History) << false;
    QTest::newRow("in the ledger") << int(tik::LabWriteNote::Ledger) << false;
    QTest::newRow("before clearing its note") << int(tik::LabWriteNote::Ledger) << true;
}

// A writer killed half way leaves its note: the next writer cuts the files back (or, when the
// ledger holds the ids, keeps them) before its own write, and the game kept on the PC is
// carried exactly once.
void TestLabWrite::writerEndedHalfWay() {
    QFETCH(int, cutIn);
    QFETCH(bool, whole);
    QTemporaryDir lab;
    const QDir folder(lab.path());
    const Game earlier{gameId(7), QStringLiteral("Once"), 500};
    QCOMPARE(run(earlier.job(lab.path())), FolderAnswer::Kind::Noted);

    const Game killed{gameId(8), QStringLiteral("Yarim"), 600};
    const QStringList names{QStringLiteral("fare.bmp"), QStringLiteral("fare1.bmp"),
                            QStringLiteral("oyunlar.csv"), tik::kLedgerName};
    const QList<QByteArray> bytes{tik::scoreFileRecord(killed.name, killed.score),
                                  tik::scoreLogRecord(killed.name, killed.score, QString()),
                                  killed.history(), tik::ledgerLine(killed.id)};
    tik::LabWriteNote note;
    for (int file = 0; file < tik::LabWriteNote::Files; ++file) {
        const QString path = folder.filePath(names[file]);
        const QByteArray before = readFile(path);
        note.before[file] = before.size();
        note.after[file] = before.size() + bytes[file].size();
        // Whole up to the file it was ended in, half of that one, nothing after it.
        const QByteArray written = file < cutIn || whole ? bytes[file]
                                   : file == cutIn       ? bytes[file].left(bytes[file].size() / 2)
                                                         : QByteArray();
        writeFile(path, before + written);
    }
    note.ledgerBytes = bytes.last();
    writeFile(folder.filePath(tik::kLabWriteName), note.text());

    FolderJob next = Game{gameId(9), QStringLiteral("Sonra"), 700}.job(lab.path());
    next.carry = {killed.kept()};
    QCOMPARE(run(next), FolderAnswer::Kind::Noted);
    checkOnce(lab.path(), earlier);
    checkOnce(lab.path(), killed);
    QVERIFY(readFile(folder.filePath(tik::kLabWriteName)).isEmpty());
}

// Ids from the index and from the ledger's lines written since it was brought up to date (as an
// older version writes them, or a writer ended before its catch-up) are found alike.
void TestLabWrite::ledgerLookUps() {
    QTemporaryDir lab;
    QByteArray ledger;
    for (int n = 0; n < 3000; ++n) {
        ledger += tik::ledgerLine(gameId(n * 7919));
    }
    writeFile(QDir(lab.path()).filePath(tik::kLedgerName), ledger);
    {
        const auto opened = tik::LabLedger::open(lab.path());
        QVERIFY(opened != nullptr);
        QVERIFY(opened->catchUp());
    }
    // Written after the catch-up by a program that knows no index, the last line unfinished.
    writeFile(QDir(lab.path()).filePath(tik::kLedgerName),
              ledger + tik::ledgerLine(gameId(1)) + gameId(2));
    const auto reading = tik::LabLedger::openForReading(lab.path());
    QVERIFY(reading != nullptr);
    const QList<QByteArray> asked{gameId(0), gameId(2999 * 7919), gameId(1),
                                  gameId(2), gameId(5),           gameId(7919).toUpper()};
    const auto held = reading->held(asked);
    QVERIFY(held.has_value());
    QCOMPARE(*held, (QSet<QByteArray>{gameId(0), gameId(2999 * 7919), gameId(1), gameId(2),
                                      gameId(7919).toUpper()}));
}

// The teacher cut the ledger back by hand: the index no longer says it holds games it lost.
void TestLabWrite::ledgerCutByHandIsIndexedAnew() {
    QTemporaryDir lab;
    const QString path = QDir(lab.path()).filePath(tik::kLedgerName);
    writeFile(path, tik::ledgerLine(gameId(1)) + tik::ledgerLine(gameId(2)));
    QVERIFY(tik::LabLedger::open(lab.path())->catchUp());
    writeFile(path, tik::ledgerLine(gameId(3)));
    const auto ledger = tik::LabLedger::open(lab.path());
    QCOMPARE(*ledger->held({gameId(1), gameId(3)}), QSet<QByteArray>{gameId(3)});
    QVERIFY(ledger->catchUp());
    QCOMPARE(*ledger->held({gameId(1), gameId(2), gameId(3)}), QSet<QByteArray>{gameId(3)});
}

QTEST_GUILESS_MAIN(TestLabWrite)
#include "test_lab_write.moc"
