// Tests of the score files: byte-exact records, the code page, the lenient reader, the fallback
// folder and appends from several processes at once.
#include "results/score_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <memory>
#include <set>

#ifndef Q_OS_WIN
#include <sys/file.h>
#endif

using tik::ScoreFiles;
using tik::ScoreRecord;

namespace {

constexpr char kWorkerVariable[] = "TIK_APPEND_WORKER";
constexpr int kWorkers = 4;
constexpr int kRecordsPerWorker = 50;

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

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

// Lines of a file written by the game: every line ends in CR LF and nothing else breaks a line.
int crlfLines(const QByteArray& bytes) {
    const auto crlf = int(bytes.count("\r\n"));
    const bool clean = bytes.count('\r') == crlf && bytes.count('\n') == crlf &&
                       (bytes.isEmpty() || bytes.endsWith("\r\n"));
    return clean ? crlf : -1;
}

// A child process started by concurrentAppends(): "folder|worker", appends its records, exits.
int appendWorker(const QByteArray& argument) {
    const QList<QByteArray> parts = argument.split('|');
    if (parts.size() != 2) {
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(parts[0]);
    const int worker = parts[1].toInt();
    ScoreFiles files(folder, folder + QStringLiteral("/user"));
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
        if (files.record_game(name, worker * 1000 + k, QString()) != ScoreFiles::Outcome::Saved) {
            return 1;
        }
    }
    return 0;
}

} // namespace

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
    void appendStartsOnANewLine_data();
    void appendStartsOnANewLine();
    void fallsBackToUserFolder_data();
    void fallsBackToUserFolder();
    void readsUserFolderBeforeAnyWrite();
    void nothingWritableIsNotSaved();
    void concurrentAppends();
};

void TestScoreFile::writesRecordsByteForByte_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("score");
    QTest::addColumn<QString>("classText");
    QTest::addColumn<QByteArray>("fileBytes");
    QTest::addColumn<QByteArray>("logBytes");

    const QByteArray kus = QByteArray::fromHex("4B75FE0D0A2039383736200D0A");
    QTest::newRow("Kuş 9876") << QStringLiteral("Kuş") << qint64(9876) << QString() << kus
                              << kus + "\r\n";
    QTest::newRow("score 0") << QStringLiteral("Ali") << qint64(0) << QString()
                             << QByteArray("Ali\r\n 0 \r\n") << QByteArray("Ali\r\n 0 \r\n\r\n");
    QTest::newRow("16 characters")
        << QStringLiteral("Çağrı Şenyüzoğlu") << qint64(12345) << QString()
        << QByteArray("\xC7"
                      "a\xF0r\xFD \xDE"
                      "eny\xFCzo\xF0lu\r\n 12345 \r\n")
        << QByteArray("\xC7"
                      "a\xF0r\xFD \xDE"
                      "eny\xFCzo\xF0lu\r\n 12345 \r\n\r\n");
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
    const QString user = dir.filePath(QStringLiteral("user"));
    ScoreFiles files(dir.path(), user);
    QCOMPARE(files.record_game(name, score, classText), ScoreFiles::Outcome::Saved);

    QCOMPARE(readFile(dir.filePath(ScoreFiles::kScoreFileName)), fileBytes);
    QCOMPARE(readFile(dir.filePath(ScoreFiles::kScoreLogName)), logBytes);
    QVERIFY(!QFileInfo::exists(user));
    QCOMPARE(files.folder(), dir.path());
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
    QCOMPARE(crlfLines(readFile(dir.filePath(ScoreFiles::kScoreFileName))), 20);
    QCOMPARE(crlfLines(readFile(dir.filePath(ScoreFiles::kScoreLogName))), 30);
    const std::vector<ScoreRecord> read = files.read_score_file();
    QCOMPARE(read.size(), std::size_t(10));
    QCOMPARE(read.back(), (ScoreRecord{QStringLiteral("Oyuncu 10"), 1110}));
}

void TestScoreFile::refusesRecordsThatCannotBeReadBack() {
    QTemporaryDir dir;
    ScoreFiles files(dir.path(), dir.filePath(QStringLiteral("user")));
    QCOMPARE(files.record_game(QString(), 100, QString()), ScoreFiles::Outcome::NotSaved);
    QCOMPARE(files.record_game(QStringLiteral("Ali"), -5, QString()),
             ScoreFiles::Outcome::NotSaved);
    QVERIFY(!QFileInfo::exists(dir.filePath(ScoreFiles::kScoreFileName)));
}

void TestScoreFile::recordableName_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("recorded");

    QTest::newRow("decomposed ş to NFC") << QStringLiteral("Kus\u0327") << QStringLiteral("Kuş");
    QTest::newRow("decomposed İ to NFC") << QStringLiteral("I\u0307pek") << QStringLiteral("İpek");
    QTest::newRow("Turkish letters kept")
        << QStringLiteral("ĞÜŞİÖÇğüşıöç") << QStringLiteral("ĞÜŞİÖÇğüşıöç");
    QTest::newRow("emoji is one ?") << QStringLiteral("A\U0001F600B") << QStringLiteral("A?B");
    QTest::newRow("outside the code page") << QStringLiteral("Žu中€") << QStringLiteral("?u?€");
    QTest::newRow("controls to spaces")
        << QStringLiteral("a\tb\r\nc\u0000d\u007Fe\u0085f\u2028g\u2029h")
        << QStringLiteral("a b  c d e f g h");
    QTest::newRow("comma and quote") << QStringLiteral("a,b\"c") << QStringLiteral("a;b'c");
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
    QCOMPARE(tik::recordableName(recorded), recorded);
}

void TestScoreFile::codePage_data() {
    QTest::addColumn<int>("byte");
    QTest::addColumn<int>("unicode");

    const QList<QPair<int, int>> pairs = {
        {0x41, 0x0041}, {0x80, 0x20AC}, {0x8A, 0x0160}, {0x9A, 0x0161}, {0x9F, 0x0178},
        {0xA0, 0x00A0}, {0xC7, 0x00C7}, {0xD0, 0x011E}, {0xD6, 0x00D6}, {0xDC, 0x00DC},
        {0xDD, 0x0130}, {0xDE, 0x015E}, {0xE7, 0x00E7}, {0xF0, 0x011F}, {0xF6, 0x00F6},
        {0xFC, 0x00FC}, {0xFD, 0x0131}, {0xFE, 0x015F}, {0xFF, 0x00FF},
    };
    for (const auto& [byte, unicode] : pairs) {
        QTest::addRow("%02X", byte) << byte << unicode;
    }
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
    QCOMPARE(text.size(), 256);
    QByteArray expected = all;
    for (const int hole : {0x81, 0x8D, 0x8E, 0x8F, 0x90, 0x9D, 0x9E}) {
        expected[hole] = '?';
    }
    QCOMPARE(tik::toWindows1254(text), expected);
    QCOMPARE(tik::toWindows1254(QStringLiteral("Ýýþ\u00D0")), QByteArray("????"));
}

void TestScoreFile::readsSoundRecords_data() {
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QStringList>("records");

    QTest::newRow("empty file") << QByteArray() << QStringList();
    QTest::newRow("CR LF, code page") << QByteArray("Ku\xFE\r\n 9876 \r\n\xDE\x65vval\r\n 0 \r\n")
                                      << QStringList{"Kuş=9876", "Şevval=0"};
    QTest::newRow("leading spaces, spaces only, 007")
        << QByteArray("  Ali\r\n 5 \r\n   \r\n 6 \r\n007\r\n 12 \r\n")
        << QStringList{"  Ali=5", "   =6", "007=12"};
    QTest::newRow("LF ends") << QByteArray("A\n 1 \nB\n 2 \n") << QStringList{"A=1", "B=2"};
    QTest::newRow("CR ends") << QByteArray("A\r 1 \rB\r 2 \r") << QStringList{"A=1", "B=2"};
    QTest::newRow("mixed ends, no final line end")
        << QByteArray("A\r 1 \nB\r\n2\n\nC\r\n 3") << QStringList{"A=1", "B=2", "C=3"};
    QTest::newRow("odd number of items") << QByteArray("A\r\n 1 \r\nB\r\n") << QStringList{"A=1"};
    QTest::newRow("scores that are not whole numbers")
        << QByteArray("A\r\n12a\r\nB\r\n-5\r\nC\r\n1.5\r\nD\r\n\r\nE\r\n 7 \r\n")
        << QStringList{"E=7"};
    QTest::newRow("score too big for 64 bits")
        << QByteArray("A\r\n 9223372036854775808 \r\nB\r\n 9223372036854775807 \r\n")
        << QStringList{"B=9223372036854775807"};
    QTest::newRow("blank lines between records")
        << QByteArray("\r\n\r\nA\r\n 1 \r\n\r\n\nB\r\n 2 \r\n\r\n") << QStringList{"A=1", "B=2"};
    QTest::newRow("split record resynchronises")
        << QByteArray("Ali\r\nVeli\r\n 3 \r\n") << QStringList{"Veli=3"};
    static const char junk[] =
        "A\r\n 1 \r\n\x00\x01\xFF\x00junk\r\n 9 \r\n\x00\x00\x00\r\nB\r\n 2 \r\n";
    QTest::newRow("binary junk and NUL bytes")
        << QByteArray(junk, sizeof junk - 1) << QStringList{"A=1", "B=2"};
    QTest::newRow("name of 17 characters")
        << QByteArray("ABCDEFGHIJKLMNOPQ\r\n 1 \r\nB\r\n 2 \r\n") << QStringList{"B=2"};
    QTest::newRow("line of 1 MB") << (QByteArray(1 << 20, 'x') + "\r\n 4 \r\nA\r\n 1 \r\n" +
                                      QByteArray(1 << 20, ' '))
                                  << QStringList{"A=1"};
}

void TestScoreFile::readsSoundRecords() {
    QFETCH(QByteArray, contents);
    QFETCH(QStringList, records);

    QTemporaryDir dir;
    const QString path = dir.filePath(ScoreFiles::kScoreFileName);
    writeFile(path, contents);
    QCOMPARE(listed(ScoreFiles(dir.path(), dir.filePath("user")).read_score_file()), records);
    QCOMPARE(readFile(path), contents); // reading changes nothing
}

void TestScoreFile::appendStartsOnANewLine_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<QStringList>("records");

    const QByteArray kus("Ku\xFE\r\n 9876 \r\n");
    QTest::newRow("torn name") << QByteArray("Ali\r\n 5 \r\nVe") << "Ali\r\n 5 \r\nVe\r\n" + kus
                               << QStringList{"Ali=5", "Kuş=9876"};
    QTest::newRow("torn score") << QByteArray("Ali\r\n 5") << "Ali\r\n 5\r\n" + kus
                                << QStringList{"Ali=5", "Kuş=9876"};
    QTest::newRow("LF end") << QByteArray("Ali\n 5 \n") << "Ali\n 5 \n" + kus
                            << QStringList{"Ali=5", "Kuş=9876"};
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

void TestScoreFile::fallsBackToUserFolder_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("folder cannot be created") << QStringLiteral("parent is a file");
    QTest::newRow("score file cannot be opened") << QStringLiteral("fare.bmp is a folder");
    if (QFileInfo(QStringLiteral("/dev/full")).exists()) {
        QTest::newRow("disk full") << QStringLiteral("fare.bmp is /dev/full");
    }
#ifndef Q_OS_WIN
    QTest::newRow("lock not had") << QStringLiteral("fare.bmp is locked");
#endif
}

void TestScoreFile::fallsBackToUserFolder() {
    QFETCH(QString, how);

    QTemporaryDir dir;
    QString program = dir.filePath(QStringLiteral("program"));
    const QString user = dir.filePath(QStringLiteral("user"));
    QVERIFY(QDir().mkpath(program));
    const QString programFile = QDir(program).filePath(ScoreFiles::kScoreFileName);
    QFile held(programFile);
    if (how == QLatin1String("parent is a file")) {
        writeFile(dir.filePath(QStringLiteral("file")), "x");
        program = dir.filePath(QStringLiteral("file/program"));
    } else if (how == QLatin1String("fare.bmp is a folder")) {
        QVERIFY(QDir().mkpath(programFile));
    } else if (how == QLatin1String("fare.bmp is /dev/full")) {
        QVERIFY(QFile::link(QStringLiteral("/dev/full"), programFile));
        // Opening a device for appending makes QFile try to seek to its end.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("sequential device")));
    } else {
#ifndef Q_OS_WIN
        writeFile(programFile, "Ali\r\n 5 \r\n");
        QVERIFY(held.open(QIODevice::ReadOnly));
        QCOMPARE(::flock(held.handle(), LOCK_EX | LOCK_NB), 0);
#endif
    }

    ScoreFiles files(program, user);
    files.setLockWait(std::chrono::milliseconds(0));
    QCOMPARE(files.record_game(QStringLiteral("Kuş"), 9876, QString()),
             ScoreFiles::Outcome::SavedInUserFolder);
    const QByteArray kus("Ku\xFE\r\n 9876 \r\n");
    QCOMPARE(readFile(QDir(user).filePath(ScoreFiles::kScoreFileName)), kus);
    QCOMPARE(readFile(QDir(user).filePath(ScoreFiles::kScoreLogName)), kus + "\r\n");
    QCOMPARE(files.folder(), user);
    QCOMPARE(listed(files.read_score_file()), QStringList{"Kuş=9876"});

#ifndef Q_OS_WIN
    // A reader that cannot have the lock reads the file as it stands.
    QFile userFile(QDir(user).filePath(ScoreFiles::kScoreFileName));
    QVERIFY(userFile.open(QIODevice::ReadOnly));
    QCOMPARE(::flock(userFile.handle(), LOCK_EX | LOCK_NB), 0);
    QCOMPARE(listed(files.read_score_file()), QStringList{"Kuş=9876"});
#endif
}

void TestScoreFile::readsUserFolderBeforeAnyWrite() {
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("program"));
    const QString user = dir.filePath(QStringLiteral("user"));
    QVERIFY(QDir().mkpath(program) && QDir().mkpath(user));
    writeFile(QDir(user).filePath(ScoreFiles::kScoreFileName), "Ali\r\n 5 \r\n");
    QCOMPARE(ScoreFiles(program, user).folder(), user);
    QCOMPARE(listed(ScoreFiles(program, user).read_score_file()), QStringList{"Ali=5"});

    writeFile(QDir(program).filePath(ScoreFiles::kScoreFileName), "Veli\r\n 6 \r\n");
    QCOMPARE(listed(ScoreFiles(program, user).read_score_file()), QStringList{"Veli=6"});
}

void TestScoreFile::nothingWritableIsNotSaved() {
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("file")), "x");
    ScoreFiles files(dir.filePath(QStringLiteral("file/program")),
                     dir.filePath(QStringLiteral("file/user")));
    QCOMPARE(files.record_game(QStringLiteral("Kuş"), 9876, QString()),
             ScoreFiles::Outcome::NotSaved);
    QVERIFY(files.read_score_file().empty());
    QCOMPARE(readFile(dir.filePath(QStringLiteral("file"))), QByteArray("x"));
}

void TestScoreFile::concurrentAppends() {
    QTemporaryDir dir;
#ifndef Q_OS_WIN
    const QString gatePath = dir.filePath(QStringLiteral("gate"));
    writeFile(gatePath, QByteArray());
    QFile gate(gatePath);
    QVERIFY(gate.open(QIODevice::ReadOnly));
    QCOMPARE(::flock(gate.handle(), LOCK_EX), 0);
#endif
    std::vector<std::unique_ptr<QProcess>> workers;
    for (int w = 0; w < kWorkers; ++w) {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kWorkerVariable),
                   dir.path() + QLatin1Char('|') + QString::number(w));
        process->setProcessEnvironment(env);
        process->start(QCoreApplication::applicationFilePath(), QStringList());
        workers.push_back(std::move(process));
    }
#ifndef Q_OS_WIN
    for (auto& process : workers) {
        while (!process->readAllStandardOutput().contains("ready")) {
            QVERIFY(process->waitForReadyRead(120000));
        }
    }
    gate.close(); // opens the gate: every worker appends at once
#endif
    for (auto& process : workers) {
        QVERIFY(process->waitForFinished(120000));
        QCOMPARE(process->exitStatus(), QProcess::NormalExit);
        QCOMPARE(process->exitCode(), 0);
    }

    const QByteArray file = readFile(dir.filePath(ScoreFiles::kScoreFileName));
    const QByteArray log = readFile(dir.filePath(ScoreFiles::kScoreLogName));
    QCOMPARE(crlfLines(file), 2 * kWorkers * kRecordsPerWorker);
    QCOMPARE(crlfLines(log), 3 * kWorkers * kRecordsPerWorker);

    std::set<QString> expected;
    for (int w = 0; w < kWorkers; ++w) {
        for (int k = 0; k < kRecordsPerWorker; ++k) {
            expected.insert(QStringLiteral("w%1-%2=%3").arg(w).arg(k).arg(w * 1000 + k));
        }
    }
    const QStringList read = listed(tik::parseScoreFile(file));
    QCOMPARE(read.size(), kWorkers * kRecordsPerWorker);
    QVERIFY(std::set<QString>(read.cbegin(), read.cend()) == expected);
    const QStringList logged = listed(tik::parseScoreFile(log));
    QVERIFY(std::set<QString>(logged.cbegin(), logged.cend()) == expected);
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("user"))));
}

// The test binary doubles as the appending process of concurrentAppends().
int main(int argc, char** argv) {
    const QByteArray worker = qgetenv(kWorkerVariable);
    if (!worker.isEmpty()) {
        return appendWorker(worker);
    }
    QCoreApplication app(argc, argv);
    TestScoreFile test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_score_file.moc"
