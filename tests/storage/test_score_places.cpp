// Tests of the place policy: the plan of places, the fallback to the user folder, the lab folder
// of the setting, the places of an installed program, the probe, two accounts in one folder, and
// the score book.
#include "storage/score_book.h"
#include "storage/score_places.h"
#include "rules/run.h"
#include "score_file_checks.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>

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

constexpr char kAccountVariable[] = "TIK_ACCOUNT_WORKER";

// A child process run under a pupil's account by twoAccountsShareOneFolder():
// "program folder|user folder|name|score"; records the game and prints the outcome's number,
// then the list the best list would show, one "name=score" a line (UTF-8).
int accountWorker(const QByteArray& argument) {
    const QList<QByteArray> parts = argument.split('|');
    if (parts.size() != 4) {
        return 2;
    }
    ScoreFiles files =
        ScoreFiles::forProgram({}, QString::fromUtf8(parts[0]), QString::fromUtf8(parts[1]));
    const auto outcome =
        files.recordGame(QString::fromUtf8(parts[2]), parts[3].toLongLong(), QString());
    std::printf("%d\n", int(outcome));
    for (const QString& line : listed(files.readScoreFile())) {
        std::printf("%s\n", line.toUtf8().constData());
    }
    return 0;
}

} // namespace

class TestScorePlaces : public QObject {
    Q_OBJECT
private slots:
    void planOfPlaces_data();
    void planOfPlaces();
    void fallsBackToUserFolder_data();
    void fallsBackToUserFolder();
    void readsUserFolderBeforeAnyWrite();
    void historyStandsWithoutScoreFile();
    void nothingWritableIsNotSaved();
    void twoAccountsShareOneFolder();
    void probeTouchesNothing_data();
    void probeTouchesNothing();
    void labFolderOfTheSetting_data();
    void labFolderOfTheSetting();
    void installedProgramKeepsNoGamesInItsFolder();
    void scoreBookGivesWhatTheGameLeft();
};

// The setup, as the rows below name it: "lab" (a lab folder set), "unusable" (a setting that
// cannot be used), "per-pc" (the PC's files held open), "per-pc folder" (the PC's folder named,
// its files not held), "installed", "program is user" (the
// program folder is the account's), "lab is user", "no program folder". Each place of the plan:
// its kind, its folder and what it allows: c (may be created), g (gathers kept games), k (a game
// written there is kept away from the lab).
void TestScorePlaces::planOfPlaces_data() {
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QStringList>("places");
    QTest::newRow("nothing set") << QStringList{}
                                 << QStringList{"Program program c", "User user c"};
    QTest::newRow("setting unusable")
        << QStringList{"unusable"} << QStringList{"Program program c", "User user c"};
    QTest::newRow("lab") << QStringList{"lab"}
                         << QStringList{"Lab lab g", "Program program ck", "User user ck"};
    QTest::newRow("installed with the PC's files and a lab")
        << QStringList{"lab", "per-pc", "installed"}
        << QStringList{"Lab lab g", "PerPc pc k", "User user ck"};
    QTest::newRow("installed with the PC's files")
        << QStringList{"per-pc", "installed"} << QStringList{"PerPc pc ", "User user c"};
    QTest::newRow("installed, the PC's files not held")
        << QStringList{"installed"} << QStringList{"User user c"};
    QTest::newRow("installed, the PC's files not held, a lab")
        << QStringList{"lab", "installed"} << QStringList{"Lab lab g", "User user ck"};
    // Windows: the PC's folder, every account's to write, named and not held.
    QTest::newRow("installed with the PC's folder")
        << QStringList{"per-pc folder", "installed"} << QStringList{"PerPc pc ", "User user c"};
    QTest::newRow("installed with the PC's folder and a lab")
        << QStringList{"lab", "per-pc folder", "installed"}
        << QStringList{"Lab lab g", "PerPc pc k", "User user ck"};
    QTest::newRow("the PC's folder is the user's")
        << QStringList{"per-pc folder is user", "installed"} << QStringList{"User user c"};
    QTest::newRow("program folder is the user's")
        << QStringList{"program is user"} << QStringList{"User user c"};
    QTest::newRow("program folder is the user's, a lab")
        << QStringList{"lab", "program is user"} << QStringList{"Lab lab g", "User user ck"};
    // The account's own folder is never the lab's: its games are this account's only.
    QTest::newRow("lab folder is the user's")
        << QStringList{"lab", "lab is user"} << QStringList{"User user c", "Program program c"};
    QTest::newRow("no program folder")
        << QStringList{"no program folder"} << QStringList{"User user c"};
}

void TestScorePlaces::planOfPlaces() {
    QFETCH(QStringList, setup);
    QFETCH(QStringList, places);
    QTemporaryDir dir;
    const QString root = QDir(dir.path()).canonicalPath() + QLatin1Char('/');
    const QString user = root + QStringLiteral("user");
    tik::ScoreSetup given;
    if (setup.contains(QStringLiteral("lab"))) {
        const QString lab = setup.contains(QStringLiteral("lab is user")) ? user : root + "lab";
        given.setting = tik::LabSetting{lab, QString(), true};
    }
    if (setup.contains(QStringLiteral("unusable"))) {
        given.setting = tik::LabSetting{QString(), QStringLiteral("sahibi root değil"), true};
    }
    if (setup.contains(QStringLiteral("per-pc"))) {
        QVERIFY(QDir().mkpath(root + QStringLiteral("pc")));
        given.perPc = tik::OpenScoreFiles::open(root + QStringLiteral("pc"));
        QVERIFY(given.perPc != nullptr);
    }
    if (setup.contains(QStringLiteral("per-pc folder"))) {
        given.perPcFolder = root + QStringLiteral("pc");
    }
    if (setup.contains(QStringLiteral("per-pc folder is user"))) {
        given.perPcFolder = user;
    }
    given.installed = setup.contains(QStringLiteral("installed"));
    QString program = root + QStringLiteral("program");
    if (setup.contains(QStringLiteral("program is user"))) {
        program = user;
    } else if (setup.contains(QStringLiteral("no program folder"))) {
        program.clear();
    }

    const std::vector<tik::ScorePlace> plan = tik::planPlaces(given, program, user);
    const char* const kinds[] = {"Lab", "PerPc", "Program", "User"};
    QStringList got;
    for (const tik::ScorePlace& place : plan) {
        QString allows;
        allows += place.mayCreate ? QStringLiteral("c") : QString();
        allows += place.gathersKeptGames ? QStringLiteral("g") : QString();
        allows += place.keptAwayFromLab ? QStringLiteral("k") : QString();
        got << QStringLiteral("%1 %2 %3")
                   .arg(QLatin1String(kinds[int(place.kind)]), QString(place.folder).remove(root),
                        allows);
        // The held files go with their place, and only with it.
        QCOMPARE(place.held != nullptr,
                 place.kind == tik::ScorePlace::Kind::PerPc && given.perPc != nullptr);
    }
    QCOMPARE(got, places);
}

void TestScorePlaces::fallsBackToUserFolder_data() {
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
    QTest::newRow("lock not had") << QStringLiteral("fare.bmp is locked")
                                  << QStringList{"Ali=5", "Kuş=9876"};
#endif
}

void TestScorePlaces::fallsBackToUserFolder() {
    QFETCH(QString, how);
    QFETCH(QStringList, shown);

    QTemporaryDir dir;
    QString program = dir.filePath(QStringLiteral("program"));
    const QString user = dir.filePath(QStringLiteral("user"));
    const QString target = dir.filePath(QStringLiteral("target"));
    QVERIFY(QDir().mkpath(program));
    const QString programFile = QDir(program).filePath(ScoreFiles::kScoreFileName);
    const QByteArray targetBytes("Ali\r\n 5 \r\n");
    QFile held(programFile);
    if (how == QLatin1String("parent is a file")) {
        writeFile(dir.filePath(QStringLiteral("file")), "x");
        program = dir.filePath(QStringLiteral("file/program"));
    } else if (how == QLatin1String("fare.bmp is a folder")) {
        QVERIFY(QDir().mkpath(programFile));
#ifndef Q_OS_WIN
    } else if (how == QLatin1String("fare.bmp is /dev/full")) {
        QVERIFY(QFile::link(QStringLiteral("/dev/full"), programFile));
    } else if (how == QLatin1String("fare.bmp is a FIFO")) {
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

    ScoreFiles files = ScoreFiles::forProgram({}, program, user);
    files.setLockWait(std::chrono::milliseconds(0));
    QCOMPARE(files.recordGame(QStringLiteral("Kuş"), 9876, QString()),
             ScoreFiles::Outcome::SavedInUserFolder);
    const QByteArray kus("Ku\xFE\r\n 9876 \r\n");
    QCOMPARE(readFile(QDir(user).filePath(ScoreFiles::kScoreFileName)), kus);
    QCOMPARE(readFile(QDir(user).filePath(ScoreFiles::kScoreLogName)), kus + "\r\n");
    QCOMPARE(files.folder(), user);
    QCOMPARE(listed(files.readScoreFile()), shown);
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
    QCOMPARE(listed(files.readScoreFile()), shown);
#endif
}

void TestScorePlaces::readsUserFolderBeforeAnyWrite() {
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("program"));
    const QString user = dir.filePath(QStringLiteral("user"));
    QVERIFY(QDir().mkpath(program) && QDir().mkpath(user));
    writeFile(QDir(user).filePath(ScoreFiles::kScoreFileName), "Ali\r\n 5 \r\n");
    QCOMPARE(ScoreFiles::forProgram({}, program, user).folder(), user);
    QCOMPARE(listed(ScoreFiles::forProgram({}, program, user).readScoreFile()),
             QStringList{"Ali=5"});

    writeFile(QDir(program).filePath(ScoreFiles::kScoreFileName), "Veli\r\n 6 \r\n");
    QCOMPARE(listed(ScoreFiles::forProgram({}, program, user).readScoreFile()),
             QStringList{"Veli=6"});
}

// A folder with a history but no score file (moved away to start a new best list) still gives
// its history; the list comes from the first score file.
void TestScorePlaces::historyStandsWithoutScoreFile() {
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("program"));
    const QString user = dir.filePath(QStringLiteral("user"));
    QVERIFY(QDir().mkpath(program) && QDir().mkpath(user));
    writeFile(QDir(program).filePath(ScoreFiles::kHistoryName),
              tik::historyHeader() + tik::historyLine(historyGame(QStringLiteral("Ali"), 5)));
    writeFile(QDir(user).filePath(ScoreFiles::kScoreFileName), "Veli\r\n 6 \r\n");
    writeFile(QDir(user).filePath(ScoreFiles::kHistoryName),
              tik::historyHeader() + tik::historyLine(historyGame(QStringLiteral("Veli"), 6)));
    const ScoreFiles files = ScoreFiles::forProgram({}, program, user);
    QCOMPARE(listed(files.readHistory()), QStringList{"Ali=5"});
    QCOMPARE(listed(files.readScoreFile()), QStringList{"Veli=6"});
    // Neither file in the first folder: the next one's history.
    QVERIFY(QFile::remove(QDir(program).filePath(ScoreFiles::kHistoryName)));
    QCOMPARE(listed(ScoreFiles::forProgram({}, program, user).readHistory()),
             QStringList{"Veli=6"});
}

void TestScorePlaces::nothingWritableIsNotSaved() {
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("file")), "x");
    ScoreFiles files = ScoreFiles::forProgram({}, dir.filePath(QStringLiteral("file/program")),
                                              dir.filePath(QStringLiteral("file/user")));
    QCOMPARE(files.recordGame(QStringLiteral("Kuş"), 9876, QString()),
             ScoreFiles::Outcome::NotSaved);
    QVERIFY(files.readScoreFile().empty());
    QCOMPARE(readFile(dir.filePath(QStringLiteral("file"))), QByteArray("x"));
}

void TestScorePlaces::twoAccountsShareOneFolder() {
#ifdef Q_OS_WIN
    QSKIP("POSIX accounts");
#else
    if (!isRoot()) {
        QSKIP("running as two accounts needs root");
    }
    constexpr uid_t kPupils[2] = {47101, 47102};
    QTemporaryDir dir;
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

    auto play = [&](int pupil, const QString& name, qint64 score) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kAccountVariable),
                   QStringList{lab, users[pupil], name, QString::number(score)}.join('|'));
        process.setProcessEnvironment(env);
        const uid_t id = kPupils[pupil];
        process.setChildProcessModifier([id] {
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
    QCOMPARE(int(modeOf(labFile)), 0666);
    QCOMPARE(play(1, QStringLiteral("Berk"), 400), (QStringList{saved, "Ayşe=500", "Berk=400"}));
    QVERIFY(!QFileInfo::exists(QDir(users[1]).filePath(ScoreFiles::kScoreFileName)));

    QCOMPARE(::chmod(QFile::encodeName(labFile).constData(), 0644), 0);
    const QByteArray labBytes = readFile(labFile);
    QCOMPARE(play(1, QStringLiteral("Cem"), 300),
             (QStringList{inUserFolder, "Ayşe=500", "Berk=400", "Cem=300"}));
    QCOMPARE(readFile(labFile), labBytes);
    QCOMPARE(readFile(QDir(users[1]).filePath(ScoreFiles::kScoreFileName)),
             QByteArray("Cem\r\n 300 \r\n"));
#endif
}

// The per-PC files are opened once; appends and reads go through those descriptors, wherever the
// folder is afterwards.

void TestScorePlaces::probeTouchesNothing_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QList<int>>("states"); // lab, program, user
    using State = tik::PlaceProbe::State;
    QTest::newRow("all there with score files")
        << QStringLiteral("files")
        << QList<int>{int(State::Writable), int(State::Writable), int(State::Writable)};
    QTest::newRow("empty folders, no user folder")
        << QStringLiteral("folders")
        << QList<int>{int(State::WouldCreate), int(State::WouldCreate), int(State::WouldCreate)};
    QTest::newRow("no lab folder: never created")
        << QStringLiteral("no lab")
        << QList<int>{int(State::NotThere), int(State::WouldCreate), int(State::WouldCreate)};
    QTest::newRow("score files that are folders")
        << QStringLiteral("blocked")
        << QList<int>{int(State::NotWritable), int(State::NotWritable), int(State::WouldCreate)};
}

void TestScorePlaces::probeTouchesNothing() {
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
    const ScoreFiles files = ScoreFiles::forProgram(labSetup(lab), program, user);
    const std::vector<tik::PlaceProbe> probes = files.probe();
    QCOMPARE(probes.size(), std::size_t(3));
    QList<int> got;
    for (const tik::PlaceProbe& p : probes) {
        got << int(p.state);
    }
    QCOMPARE(got, states);
    QCOMPARE(int(probes[0].kind), int(tik::ScorePlace::Kind::Lab));
    QCOMPARE(probes[1].folder, program);
    QCOMPARE(QFileInfo::exists(user), how == QLatin1String("files"));
    if (how == QLatin1String("files")) {
        QCOMPARE(readFile(QDir(lab).filePath(ScoreFiles::kScoreFileName)),
                 QByteArray("Ali\r\n 5 \r\n"));
    } else {
        QVERIFY(!QFileInfo(QDir(program).filePath(ScoreFiles::kScoreFileName)).isFile());
    }
}

void TestScorePlaces::labFolderOfTheSetting_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("history");
    const int saved = int(ScoreFiles::Outcome::Saved);
    const int fallback = int(ScoreFiles::Outcome::SavedInFallback);
    const QStringList lab{"Lab=1", "Kuş=9876"};
    const QStringList pc{"Pc=2", "Kuş=9876"};
    QTest::newRow("usable") << QStringLiteral("usable") << saved << lab << lab;
    QTest::newRow("missing folder") << QStringLiteral("missing") << fallback << pc << pc;
    // Installed without per-PC files, the program folder is the user's data folder.
    QTest::newRow("missing folder, program folder is the user's")
        << QStringLiteral("missing, installed") << int(ScoreFiles::Outcome::SavedInUserFolder)
        << QStringList{"Kuş=9876"} << QStringList{"Kuş=9876"};
    // The lab's history stands without a score file beside it; the game kept away from the lab
    // is shown once.
    QTest::newRow("no score file can be made")
        << QStringLiteral("unwritable") << fallback << pc << lab;
#ifndef Q_OS_WIN
    QTest::newRow("held by another PC") << QStringLiteral("locked") << fallback << lab << lab;
#endif
}

// The lab folder comes first; when it cannot take the game, the PC's own list keeps it (the best
// list says so), and the game is shown in the lab's list when that can still be read.

void TestScorePlaces::labFolderOfTheSetting() {
    QFETCH(QString, how);
    QFETCH(int, outcome);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, history);

    QTemporaryDir dir;
    const QString lab = dir.filePath(QStringLiteral("lab"));
    const QString program = dir.filePath(QStringLiteral("program"));
    const QString user = dir.filePath(QStringLiteral("user"));
    QVERIFY(QDir().mkpath(program));
    writeFile(QDir(program).filePath(ScoreFiles::kScoreFileName), "Pc\r\n 2 \r\n");
    // Each folder's history holds the games of its score file.
    writeFile(QDir(program).filePath(ScoreFiles::kHistoryName),
              tik::historyHeader() + tik::historyLine(historyGame(QStringLiteral("Pc"), 2)));
    const QString labFile = QDir(lab).filePath(ScoreFiles::kScoreFileName);
    QFile held(labFile);
    const bool missing = how.startsWith(QLatin1String("missing"));
    const bool installed = how.endsWith(QLatin1String("installed"));
    if (!missing) {
        QVERIFY(QDir().mkpath(lab));
    }
    if (how == QLatin1String("unwritable")) {
        QVERIFY(QDir().mkpath(labFile));
    } else if (!missing) {
        writeFile(labFile, "Lab\r\n 1 \r\n");
    }
    if (!missing) {
        writeFile(QDir(lab).filePath(ScoreFiles::kHistoryName),
                  tik::historyHeader() + tik::historyLine(historyGame(QStringLiteral("Lab"), 1)));
    }
#ifndef Q_OS_WIN
    if (how == QLatin1String("locked")) {
        QVERIFY(held.open(QIODevice::ReadWrite));
        QVERIFY(holdLock(held.handle(), F_WRLCK));
    }
#endif
    ScoreFiles files = ScoreFiles::forProgram(labSetup(lab), installed ? user : program, user);
    files.setLockWait(std::chrono::milliseconds(0));
    QCOMPARE(int(files.recordGame(QStringLiteral("Kuş"), 9876, QString(),
                                  historyGame(QStringLiteral("Kuş"), 9876))),
             outcome);
    QCOMPARE(listed(files.readScoreFile()), shown);
    // The history by the same rules, wherever it stands.
    QCOMPARE(listed(files.readHistory()), history);
    QCOMPARE(QFileInfo::exists(lab), !missing); // never created
    QCOMPARE(QFileInfo::exists(user), installed);
}

// The installed program's folder is not the pupils' to write, whoever runs it: its games go to
// the per-user data folder, the first place there is when no lab folder or per-PC files come first.
void TestScorePlaces::installedProgramKeepsNoGamesInItsFolder() {
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("program"));
    const QString user = dir.filePath(QStringLiteral("user"));
    QVERIFY(QDir().mkpath(program));
    tik::ScoreSetup setup;
    setup.installed = true;
    ScoreFiles files = ScoreFiles::forProgram(setup, program, user);
    QCOMPARE(files.places().size(), std::size_t(1));
    QCOMPARE(int(files.places().front().kind), int(tik::ScorePlace::Kind::User));
    QCOMPARE(files.places().front().folder, user);
    QCOMPARE(files.recordGame(QStringLiteral("Kuş"), 9876, QString()), ScoreFiles::Outcome::Saved);
    QCOMPARE(readFile(QDir(user).filePath(ScoreFiles::kScoreFileName)),
             QByteArray("Ku\xFE\r\n 9876 \r\n"));
    QVERIFY(QDir(program).isEmpty());

    setup.installed = false;
    QCOMPARE(ScoreFiles::forProgram(setup, program, user).places().size(), std::size_t(2));
}

// The best list asks the book: before a game, the places as they stand; after one, what its
// record left, with the game itself when it was kept nowhere; and the book keeps where it went.
void TestScorePlaces::scoreBookGivesWhatTheGameLeft() {
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("program"));
    const QString user = dir.filePath(QStringLiteral("user"));
    QVERIFY(QDir().mkpath(program));
    writeFile(QDir(program).filePath(ScoreFiles::kScoreFileName), "Ali\r\n 5 \r\n");
    const std::vector<tik::HistoryRecord> history{
        historyGame(QStringLiteral("Ayşe"), 300, QStringLiteral("5A")),
        historyGame(QStringLiteral("Bora"), 200, QStringLiteral("5B")),
        historyGame(QStringLiteral("=Cem"), 100, QStringLiteral("5A"))};
    QByteArray historyBytes = tik::historyHeader();
    for (const tik::HistoryRecord& game : history) {
        historyBytes += tik::historyLine(game);
    }
    writeFile(QDir(program).filePath(ScoreFiles::kHistoryName), historyBytes);
    tik::ScoreBook book(tik::ScoreSetup{}, program, user);
    QCOMPARE(listed(book.bestList(QStringLiteral("Kuş"), 9876)), QStringList{"Ali=5"});
    // A class: its games from the history (the caller ranks them); no class: as before.
    QCOMPARE(listed(book.bestList(QStringLiteral("Kuş"), 9876, QStringLiteral("5A"))),
             (QStringList{"Ayşe=300", "=Cem=100"}));
    QCOMPARE(listed(book.bestList(QStringLiteral("Kuş"), 9876, QString())), QStringList{"Ali=5"});
    QCOMPARE(book.readHistory(), history);
    QVERIFY(!book.outcome().has_value());
    // The history's record of a run: now by the book's clock, with the program's version.
    book.setProgramVersion(QStringLiteral("2.0.1"));
    const QDateTime now(QDate(2027, 1, 2), QTime(8, 9, 10), Qt::OffsetFromUTC, 3600);
    book.setWallClock([now] { return now; });
    tik::Run run;
    run.name = QStringLiteral("Kuş");
    const tik::HistoryRecord record = book.historyOf(run);
    QCOMPARE(record.playedAt, now);
    QCOMPARE(record.version, QStringLiteral("2.0.1"));
    QCOMPARE(record.name, QStringLiteral("Kuş"));

    book.beginGame();
    QVERIFY(book.bestList(QStringLiteral("Kuş"), 9876).empty()); // not recorded yet
    ScoreFiles files = book.gameFiles();
    QCOMPARE(files.places().back().folder, user);
    book.gameRecorded(std::move(files), ScoreFiles::Outcome::NotSaved, tik::ScoreList());
    QCOMPARE(book.outcome(), std::optional(ScoreFiles::Outcome::NotSaved));
    QCOMPARE(listed(book.bestList(QStringLiteral("Kuş, \"Deniz\""), 9876)),
             QStringList{"Kuş; 'Deniz'=9876"});
    // A class after a game: its games from the history read after its record, and the game
    // kept nowhere.
    tik::ScoreList classGames;
    classGames.push_back(tik::ScoreRecord{QStringLiteral("Bora"), 200});
    book.gameRecorded(book.gameFiles(), ScoreFiles::Outcome::NotSaved, tik::ScoreList(),
                      classGames);
    QCOMPARE(listed(book.bestList(QStringLiteral("Kuş"), 9876, QStringLiteral("5B"))),
             (QStringList{"Bora=200", "Kuş=9876"}));
    // Recorded: the user folder no longer changes where the game went.
    book.setUserFolder(dir.filePath(QStringLiteral("other")));
    QCOMPARE(book.gameFiles().places().back().folder, user);
}

// The test binary doubles as the pupil's game of twoAccountsShareOneFolder().
int main(int argc, char** argv) {
    const QByteArray account = qgetenv(kAccountVariable);
    if (!account.isEmpty()) {
        return accountWorker(account);
    }
    QCoreApplication app(argc, argv);
    TestScorePlaces test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_score_places.moc"
