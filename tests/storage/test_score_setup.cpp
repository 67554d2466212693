// Tests of the score files' start-up: the group given up for good and the system setting file.
#include "score_file_checks.h"
#include "storage/class_setting.h"
#include "storage/score_setup.h"
#include "storage/setting_words.h"
#include "storage/startup_settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace scorechecks;

// Checks how the setting file is chosen, trusted and parsed, and that a process can give up an
// extra group. Rules about the text go through the parse functions on plain bytes; rules about
// owner, mode and file kind go through real files in a temporary folder. Tests that change
// accounts, groups or the environment fork a child, which reports by exit status or pipe, so the
// test process keeps its own identity for the tests after it. Without root, tests that need
// another account or group are skipped or do a smaller check.
class TestScoreSetup : public QObject {
    Q_OBJECT
private slots:
    void groupIsGivenUpForGood();
    // Qt Test runs a slot named like a test plus "_data" first, then the test once for each row.
    // The names and types in QFETCH must match the addColumn calls there.
    void settingFile_data();
    void settingFile();
    void settingFileThisAccountCannotRead();
    void testSettingSource_data();
    void testSettingSource();
    void testSettingFile_data();
    void testSettingFile();
    void testSettingAtStart_data();
    void testSettingAtStart();
    void startupSettingsHoldEveryPart();
    void settingProblemLine();
    void classesSetting_data();
    void classesSetting();
    void classesIgnoredLine();
    void yesAndNoWords_data();
    void yesAndNoWords();
    void commentAfterAValue_data();
    void commentAfterAValue();
    void unknownKeys_data();
    void unknownKeys();
    void installedProgramFolder_data();
    void installedProgramFolder();
};

// The child takes on the ids of a set-group-ID program and must come back with its real group in
// all three places. The saved id counts as much as the effective one: if it stayed behind, the
// process could switch back to the group later.
void TestScoreSetup::groupIsGivenUpForGood() {
#ifdef Q_OS_WIN
    QSKIP("POSIX groups");
#else
    QVERIFY(tik::dropGroupForGood()); // nothing to give up: still fine
    if (!isRoot()) {
        QSKIP("taking another group for the child needs root");
    }
    // A bare number is enough, since setresgid does not look the group up; the machine needs no
    // group of that id.
    constexpr gid_t kGames = 47160;
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    // The child leaves through _exit alone. A failing QVERIFY would only return from this
    // function, and the child would run the remaining tests as a second copy of the program.
    // Status 3 means the group could not be taken, 4 that dropping it or reading the ids failed,
    // and 5 that one of the ids is still wrong.
    if (child == 0) {
        const gid_t real = ::getgid();
        // Only the effective and saved ids change. With a real group of 0 the child holds 0,
        // 47160, 47160 here and must hold 0, 0, 0 after the drop.
        if (::setresgid(real, kGames, kGames) != 0) {
            ::_exit(3);
        }
        gid_t r = 0;
        gid_t e = 0;
        gid_t s = 0;
        // The ids are read back from the kernel, so the result does not rest on the return value
        // of dropGroupForGood alone.
        if (!tik::dropGroupForGood() || ::getresgid(&r, &e, &s) != 0) {
            ::_exit(4);
        }
        ::_exit(r == real && e == real && s == real ? 0 : 5);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    // WEXITSTATUS means something only after a normal exit, so a child killed by a signal has to
    // fail here first.
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
#endif
}

// Rows made with the helper vary the text of an ordinary 0644 file; those written out in full vary
// the size, mode, owner or kind. "found" stays true for a file that exists but is refused, which
// keeps a refused file apart from an absent one.
void TestScoreSetup::settingFile_data() {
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
    auto row = [&](const char* name, const QByteArray& contents, const QString& folder,
                   const QString& problem = QString()) {
        QTest::newRow(name) << file << contents << 0644 << folder << problem << true;
    };
    row("set", "ScoreFolder=/srv/lab/tikmaraton\n", lab);
    row("spaces, CR LF, comments, other keys",
        "# Tıkmaraton\r\n; eski\r\n  Other = 1\r\n ScoreFolder = /srv/lab/tikmaraton/ \r\n", lab);
    row("the last one counts", "ScoreFolder=/a\nScoreFolder=/srv/lab/tikmaraton\n", lab);
    // The first byte is a NUL, so the length must be passed: built from the pointer alone, the
    // QByteArray would end up empty. The "- 1" leaves out the literal's own terminator. The text
    // also ends without a newline, so the last line has to count without one.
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
    // A bad last line does not fall back to the good one before it: "~/lab" wins, is not absolute,
    // and leaves the folder empty with a reason.
    row("the last relative one counts", "ScoreFolder=/srv/lab\nScoreFolder=~/lab\n", none,
        QStringLiteral("göreli"));
    row("unmatched quotes", "ScoreFolder=\"/srv/lab'\n", none, QStringLiteral("tırnakları"));
    // The single character is both the first and the last of the value, yet it must count as an
    // unmatched quote and not as an empty quoted value.
    row("a quote alone", "ScoreFolder=\"\n", none, QStringLiteral("tırnakları"));
    row("not UTF-8", "ScoreFolder=/srv/\xFF\n", none, QStringLiteral("UTF-8"));
    row("a control character", "ScoreFolder=/srv/\x01lab\n", none,
        QStringLiteral("denetim karakteri"));
    // An empty value is the same as no line at all: no folder and nothing to complain about.
    row("empty value", "ScoreFolder=\n", none);
    row("empty quotes", "ScoreFolder=''\n", none);
    row("commented out", "#ScoreFolder=/x\n", none);
    row("empty file", QByteArray(), none);
    row("byte-order mark alone", "\xEF\xBB\xBF", none);
    // 65537 bytes, one more than 64 KiB. The content is one long comment line, so nothing but the
    // size can be the reason for refusing it.
    QTest::newRow("larger than 64 KiB") << file << QByteArray(64 * 1024 + 1, '#') << 0644 << none
                                        << QStringLiteral("64 KiB") << true;
    QTest::newRow("writable by others") << file << QByteArray("ScoreFolder=/x\n") << 0666 << none
                                        << QStringLiteral("başkası da yazabiliyor") << true;
    QTest::newRow("writable by the group") << file << QByteArray("ScoreFolder=/x\n") << 0664 << none
                                           << QStringLiteral("başkası da yazabiliyor") << true;
    // Root can read this file without trouble, and it is refused even so, because other accounts
    // could not and would see a different setting.
    QTest::newRow("readable by root only") << file << QByteArray("ScoreFolder=/x\n") << 0600 << none
                                           << QStringLiteral("her hesap okuyamıyor") << true;
    QTest::newRow("not root's") << QStringLiteral("pupil's") << QByteArray("ScoreFolder=/x\n")
                                << 0644 << none << QStringLiteral("sahibi root değil") << true;
    // The mode goes to real.conf, which this row leaves unused; the folder gets the default
    // permissions of mkpath.
    QTest::newRow("a folder") << QStringLiteral("folder") << QByteArray() << 0755 << none
                              << QStringLiteral("düz bir dosya değil") << true;
    // The absent file is the ordinary case of a PC without a setting: not found, but no problem
    // either.
    QTest::newRow("no file") << QStringLiteral("missing") << QByteArray() << 0644 << none << none
                             << false;
    // The target is a plain 0644 file of root's that would pass by itself, so the link is the only
    // reason to refuse.
    QTest::newRow("symbolic link") << QStringLiteral("symlink") << QByteArray("ScoreFolder=/x\n")
                                   << 0644 << none << QStringLiteral("sembolik bağ") << true;
}

void TestScoreSetup::settingFile() {
#ifdef Q_OS_WIN
    QSKIP("no system setting on Windows");
#else
    QFETCH(QString, how);
    QFETCH(QByteArray, contents);
    QFETCH(int, mode);
    QFETCH(QString, folder);
    QFETCH(QString, problem);
    QFETCH(bool, found);
    // The macros return from the lambda only, so a failure inside it does not stop the test
    // function. Each call is therefore the last step on its path; code placed after one would
    // still run after a failure.
    auto check = [&](const tik::LabSetting& setting) {
        QCOMPARE(setting.folder, folder);
        QCOMPARE(setting.found, found);
        QVERIFY2(problem.isEmpty() ? setting.problem.isEmpty() : setting.problem.contains(problem),
                 qPrintable(setting.problem));
    };
    if (!isRoot()) {
        // Only root's file is trusted: without root, the contents' rules alone.
        if (how != QLatin1String("file") || mode != 0644 || contents.size() > 64 * 1024) {
            // These rows expect a reason that comes from the file itself, which the parser cannot
            // see when it is given only the bytes.
            QSKIP("the setting is trusted only when root owns it");
        }
        check(tik::parseScoreFolderSetting(contents));
        return;
    }
    QTemporaryDir dir;
    const QString real = dir.filePath(QStringLiteral("real.conf"));
    const QString setting = dir.filePath(QStringLiteral("tikmaraton.conf"));
    // The file is prepared under another name and then put in place in the way the row asks for.
    // For "missing" no branch below applies, so nothing exists at the path that is read.
    writeFile(real, contents);
    // Set with chmod because the umask does not apply to it: under a umask of 022, a file created
    // with 0666 would end up as 0644 and the "writable by others" row would test nothing.
    QCOMPARE(::chmod(QFile::encodeName(real).constData(), mode_t(mode)), 0);
    if (how == QLatin1String("file")) {
        QVERIFY(QFile::rename(real, setting));
    } else if (how == QLatin1String("pupil's")) {
        constexpr uid_t kPupil = 47161;
        // Both the owner and the group become the pupil's; the rename that follows keeps owner and
        // mode as they are.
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

void TestScoreSetup::settingFileThisAccountCannotRead() {
#ifdef Q_OS_WIN
    QSKIP("no system setting on Windows");
#else
    QTemporaryDir dir;
    // QTemporaryDir makes a folder that only its owner may enter. Without this the pupil's child
    // could not reach the file at all, and the test would be about the folder and not about the
    // file.
    QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString setting = dir.filePath(QStringLiteral("tikmaraton.conf"));
    writeFile(setting, "ScoreFolder=/srv/lab/tikmaraton\n");
    if (!isRoot()) {
        // Mode 0 shuts out the owner as well. This works only without root, since root reads past
        // the mode bits.
        QCOMPARE(::chmod(QFile::encodeName(setting).constData(), 0), 0);
        const tik::LabSetting read = tik::readScoreFolderSetting(setting);
        QCOMPARE(read.folder, QString());
        // The file cannot be opened but still counts as found; otherwise an unreadable setting
        // would pass silently for a PC that has none.
        QVERIFY(read.found);
        QVERIFY2(read.problem.contains(QStringLiteral("okuyamıyor")), qPrintable(read.problem));
        return;
    }
    // Root's file that only root may read, read by a pupil's account in a child process.
    QCOMPARE(::chmod(QFile::encodeName(setting).constData(), 0600), 0);
    // An exit status holds only eight bits, so the texts come back through a pipe. It has to exist
    // before the fork for both processes to share it.
    int pipeFds[2];
    QCOMPARE(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        ::close(pipeFds[0]);
        constexpr uid_t kPupil = 47161;
        // The group goes first: once the user ids are no longer root's, the process may not change
        // to another group.
        if (::setresgid(kPupil, kPupil, kPupil) != 0 || ::setresuid(kPupil, kPupil, kPupil) != 0) {
            ::_exit(3);
        }
        const tik::LabSetting read = tik::readScoreFolderSetting(setting);
        // Three fields with "|" between them, such as "found||reason" when the folder is empty.
        // The parent splits at the same sign, so it relies on none of the fields holding one.
        const QByteArray report = (read.found ? "found|" : "missing|") + read.folder.toUtf8() +
                                  '|' + read.problem.toUtf8();
        // The report is short enough for the pipe's buffer, so one write does it; anything less
        // than the full length is reported as status 4.
        const bool written = ::write(pipeFds[1], report.constData(), size_t(report.size())) ==
                             ssize_t(report.size());
        ::_exit(written ? 0 : 4);
    }
    ::close(pipeFds[1]);
    QByteArray report;
    char buffer[512];
    // read gives 0 only when each write end is closed. The child's closes when it exits and the
    // parent's own copy was closed before this loop; left open, it would make the loop wait
    // forever. Reading comes before waitpid so that the child can never be stuck on a full pipe.
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) {
        report.append(buffer, n);
    }
    ::close(pipeFds[0]);
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
    const QStringList parts = QString::fromUtf8(report).split(QLatin1Char('|'));
    // Checked before the parts are indexed, so a malformed report fails here and does not read
    // past the end of the list.
    QCOMPARE(parts.size(), 3);
    QCOMPARE(parts[0], QStringLiteral("found"));
    QCOMPARE(parts[1], QString());
    // The wording tells the two refusals apart: "bu hesap" is this account failing to open the
    // file, while "her hesap" below is root opening it and turning it down for its 0600 mode.
    QVERIFY2(parts[2].contains(QStringLiteral("bu hesap okuyamıyor")), qPrintable(parts[2]));
    // Root itself reads it, and refuses it all the same: one list for every account.
    const tik::LabSetting asRoot = tik::readScoreFolderSetting(setting);
    QCOMPARE(asRoot.folder, QString());
    QVERIFY2(asRoot.problem.contains(QStringLiteral("her hesap okuyamıyor")),
             qPrintable(asRoot.problem));
#endif
}

// A test's own setting file: honoured only by a program built from source that runs with its
// user's rights alone, and only when the variable names an absolute path.

void TestScoreSetup::testSettingSource_data() {
    QTest::addColumn<bool>("installed");
    QTest::addColumn<bool>("moreRights");
    QTest::addColumn<QByteArray>("variable");
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("test");

    const QString system = QString::fromLatin1(tik::kSystemSettingFile);
    const QString mine = QStringLiteral("/tmp/tik-test/tikmaraton.conf");
    const QByteArray set = mine.toUtf8();
    // The variable counts only when both flags are false and its path is absolute. Each row below
    // breaks one of these conditions, or both flags at once, and must fall back to the system's
    // file.
    QTest::newRow("a build, the variable set") << false << false << set << mine << true;
    QTest::newRow("a build, no variable") << false << false << QByteArray() << system << false;
    QTest::newRow("a build, a relative path")
        << false << false << QByteArray("tikmaraton.conf") << system << false;
    QTest::newRow("the installed program") << true << false << set << system << false;
    QTest::newRow("started with more rights") << false << true << set << system << false;
    QTest::newRow("installed, with more rights") << true << true << set << system << false;
    QTest::newRow("Turkish letters") << false << false << QByteArray("/tmp/öğrenci.conf")
                                     << QStringLiteral("/tmp/öğrenci.conf") << true;
}

void TestScoreSetup::testSettingSource() {
    QFETCH(bool, installed);
    QFETCH(bool, moreRights);
    QFETCH(QByteArray, variable);
    QFETCH(QString, file);
    QFETCH(bool, test);
#ifdef Q_OS_WIN
    // The variable's bytes are the ANSI code page's there, and no Windows program reads it.
    if (QByteArrayView(QTest::currentDataTag()) == "Turkish letters") {
        QSKIP("the test's setting variable is Linux's");
    }
#endif
    // The extra parentheses keep the comma inside the braces from being taken as a separator of
    // macro arguments. Path and flag are compared together, because the flag decides which trust
    // rules the file is held to.
    QCOMPARE(tik::settingSource(installed, moreRights, variable), (tik::SettingSource{file, test}));
}

// A test's file is trusted when it is a plain file of root's or of this account's that no one
// else may write; who else may read it does not matter. The system's file keeps its own rules.

namespace {

// Windows has no root; the rows it skips still name one.
bool runsAsRoot() {
#ifdef Q_OS_WIN
    return false;
#else
    return isRoot();
#endif
}

} // namespace

void TestScoreSetup::testSettingFile_data() {
    // "own" (this account's), "other's" (another account's, as root only), "symlink"
    QTest::addColumn<QString>("how");
    // The two writable rows set one bit each: 0664 gives write permission to the group only and
    // 0646 to others only, so a check that looks at just one of them fails a row.
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("testFile");
    QTest::addColumn<QString>("problem"); // a part of the reason; empty: the folder is read

    const QString own = QStringLiteral("own");
    QTest::newRow("readable by all") << own << 0644 << true << QString();
    // The same 0600 that is fine for a test's file is refused in the last row, where the file is
    // read as the system's.
    QTest::newRow("this account's alone") << own << 0600 << true << QString();
    QTest::newRow("writable by the group")
        << own << 0664 << true << QStringLiteral("başkası da yazabiliyor");
    QTest::newRow("writable by others")
        << own << 0646 << true << QStringLiteral("başkası da yazabiliyor");
    QTest::newRow("a symbolic link")
        << QStringLiteral("symlink") << 0644 << true << QStringLiteral("sembolik bağ");
    QTest::newRow("another account's") << QStringLiteral("other's") << 0644 << true
                                       << QStringLiteral("sahibi ne root ne de bu hesap");
    // As the system's, root's own file that only root reads is still refused.
    QTest::newRow("as the system's, readable by its owner alone")
        << own << 0600 << false
        << (runsAsRoot() ? QStringLiteral("her hesap okuyamıyor") : QStringLiteral("sahibi root"));
}

void TestScoreSetup::testSettingFile() {
#ifdef Q_OS_WIN
    QSKIP("no system setting on Windows");
#else
    QFETCH(QString, how);
    QFETCH(int, mode);
    QFETCH(bool, testFile);
    QFETCH(QString, problem);
    if (how == QLatin1String("other's") && !isRoot()) {
        QSKIP("giving the file to another account needs root");
    }
    QTemporaryDir dir;
    const QString real = dir.filePath(QStringLiteral("real.conf"));
    const QString setting = dir.filePath(QStringLiteral("tikmaraton.conf"));
    // Two keys are written so that the test can show a refused file loses both, and not the folder
    // alone.
    writeFile(real, "ScoreFolder=/srv/lab/tikmaraton\nClasses=5A,5B\n");
    QCOMPARE(::chmod(QFile::encodeName(real).constData(), mode_t(mode)), 0);
    if (how == QLatin1String("symlink")) {
        QVERIFY(QFile::link(real, setting));
    } else {
        if (how == QLatin1String("other's")) {
            constexpr uid_t kPupil = 47161;
            QCOMPARE(::chown(QFile::encodeName(real).constData(), kPupil, kPupil), 0);
        }
        // Reached for "own" and "other's" alike; the change of owner is an extra step before the
        // same rename.
        QVERIFY(QFile::rename(real, setting));
    }
    // The second argument picks the rules: true for a test's file, false for the system's.
    const tik::SystemSetting read = tik::readSystemSetting(setting, testFile);
    QVERIFY(read.lab.found);
    QVERIFY2(problem.isEmpty() ? read.lab.problem.isEmpty() : read.lab.problem.contains(problem),
             qPrintable(read.lab.problem));
    QCOMPARE(read.lab.folder,
             problem.isEmpty() ? QStringLiteral("/srv/lab/tikmaraton") : QString());
    // The reason for a refusal stands only in the lab part; the classes are simply empty, with no
    // message of their own.
    QCOMPARE(read.classes.classes, problem.isEmpty() ? (QStringList{"5A", "5B"}) : QStringList());
#endif
}

// The start-up itself, in a child process with the variable set: a build that runs with its
// user's rights reads the test's file; with an effective group that is not its real one (as a
// set-group-ID program starts) it reads the system's.

void TestScoreSetup::testSettingAtStart_data() {
    QTest::addColumn<bool>("otherGroup");
    QTest::newRow("the user's rights") << false;
    QTest::newRow("an effective group of its own") << true;
}

void TestScoreSetup::testSettingAtStart() {
#ifdef Q_OS_WIN
    QSKIP("no system setting on Windows");
#else
    QFETCH(bool, otherGroup);
    if (otherGroup && !isRoot()) {
        QSKIP("taking another group for the child needs root");
    }
    QTemporaryDir dir;
    const QString setting = dir.filePath(QStringLiteral("tikmaraton.conf"));
    writeFile(setting, "ScoreFolder=/srv/lab/test\n");
    QCOMPARE(::chmod(QFile::encodeName(setting).constData(), 0644), 0);
    // Both the environment and the group ids belong to the whole process, so they are changed in a
    // child and the later tests see neither.
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        constexpr gid_t kGames = 47160;
        const gid_t real = ::getgid();
        // In the first row the left side is false and setresgid is not called. In the second the
        // real group stays and the effective one becomes 47160, and that difference is what the
        // start-up must notice.
        if (otherGroup && ::setresgid(real, kGames, kGames) != 0) {
            ::_exit(3);
        }
        // The last argument replaces a value that is already set, so a variable inherited from the
        // caller's shell cannot decide the result.
        if (::setenv(tik::kTestSettingVariable, QFile::encodeName(setting).constData(), 1) != 0) {
            ::_exit(4);
        }
        const tik::StartupSettings taken = tik::readStartupSettings();
        const bool read = taken.settingFile == setting &&
                          taken.games.setting.folder == QStringLiteral("/srv/lab/test");
        // The PC running the test may have a system file of its own with any content, so the
        // folder is only required not to be the test's.
        const bool ignored = taken.settingFile == QLatin1String(tik::kSystemSettingFile) &&
                             taken.games.setting.folder != QStringLiteral("/srv/lab/test");
        ::_exit((otherGroup ? ignored : read) ? 0 : 5);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
#endif
}

// One read at start-up gives every part of the setting: the lab's folder where the games go, the
// classes, the colour help, the keys no one knows, and the file it read.

void TestScoreSetup::startupSettingsHoldEveryPart() {
#ifdef Q_OS_WIN
    QSKIP("no system setting on Windows");
#else
    QTemporaryDir dir;
    const QString setting = dir.filePath(QStringLiteral("tikmaraton.conf"));
    // Three known keys and one unknown, "Sinif", so that one read has something to show in each
    // part checked below.
    writeFile(setting, "ScoreFolder=/srv/lab/test\nClasses=5A,5B\nColourHelp=evet\nSinif=6C\n");
    QCOMPARE(::chmod(QFile::encodeName(setting).constData(), 0644), 0);
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        if (::setenv(tik::kTestSettingVariable, QFile::encodeName(setting).constData(), 1) != 0) {
            ::_exit(4);
        }
        const tik::StartupSettings taken = tik::readStartupSettings();
        // Each part has its own bit, so the exit status names all the failures at once. A wrong
        // folder (2) and a wrong colour help (8) give 10 + 10 = 20. The offset keeps these apart
        // from status 4, and the highest value, 10 + 63 = 73, fits the eight bits of an exit
        // status.
        int wrong = 0;
        wrong |= taken.settingFile == setting ? 0 : 1 << 0;
        wrong |= taken.games.setting.folder == QStringLiteral("/srv/lab/test") ? 0 : 1 << 1;
        wrong |= taken.classes.classes == QStringList{"5A", "5B"} ? 0 : 1 << 2;
        wrong |= taken.colourHelp.on ? 0 : 1 << 3;
        wrong |= taken.unknownKeys == QStringList{"\"Sinif\""} ? 0 : 1 << 4;
        // The other way round from the lines above: the bit is set when the condition holds. "||"
        // binds tighter than "?:", so either half is enough to set it.
        wrong |= taken.games.installed || taken.games.perPc != nullptr ? 1 << 5 : 0;
        ::_exit(wrong == 0 ? 0 : 10 + wrong);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
#endif
}

// The line for standard error and the system log names the file and the reason.

void TestScoreSetup::settingProblemLine() {
    const QString line = tik::settingProblemLine(QStringLiteral("/etc/tikmaraton.conf"),
                                                 QStringLiteral("sahibi root değil"));
    // Only the start is fixed, so the wording after the reason may change without breaking the
    // test.
    QVERIFY(line.startsWith(QStringLiteral("/etc/tikmaraton.conf kullanılamıyor: sahibi root "
                                           "değil")));
    QVERIFY(!line.contains(QLatin1Char('\n')));
}

// The classes of the setting file: off, the design's fourteen, or the teacher's own list, with
// whatever cannot be offered named (and left out).

void TestScoreSetup::classesSetting_data() {
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("classes");
    QTest::addColumn<QStringList>("ignored"); // a part of each ignored item's text, in order

    const QStringList none;
    const QStringList design = tik::designClasses();
    auto row = [&](const char* name, const QByteArray& contents, const QStringList& classes,
                   const QStringList& ignored = QStringList()) {
        QTest::newRow(name) << contents << 0644 << classes << ignored;
    };
    // 45 classes, S1 to S45, of which the first 40 are expected. The comma after S45 adds an empty
    // entry that must not be counted: the row expects "5 sınıf" left over, not 6.
    QStringList many;
    QByteArray manyValue = "Classes=";
    for (int i = 1; i <= 45; ++i) {
        manyValue += "S" + QByteArray::number(i) + ",";
        if (i <= 40) {
            many << QStringLiteral("S%1").arg(i);
        }
    }
    row("missing", "ScoreFolder=/srv/lab\n", none);
    row("empty", "Classes=\n", none);
    row("empty quotes", "Classes=\"\"\n", none);
    row("no", "Classes = No\r\n", none);
    row("yes", "Classes=yes\n", design);
    // The space after the byte-order mark also ends the hex escape: "c" is a hex digit and would
    // otherwise be read as part of the last one.
    row("yes in capitals, spaces, CR LF, byte-order mark", "\xEF\xBB\xBF classes = YES \r\n",
        design);
    row("a list", "Classes=5A,5B,6A\n", {"5A", "5B", "6A"});
    row("a list in its order", "Classes=8D,5A,7C\n", {"8D", "5A", "7C"});
    row("trimmed, empty entries skipped", "Classes=  5A , 5B ,,6A  , \r\n", {"5A", "5B", "6A"});
    row("quoted", "Classes='5A, 6B'\n", {"5A", "6B"});
    // The second name has ten characters but takes twenty bytes in UTF-8, so the limit of ten has
    // to be counted in characters.
    row("Turkish letters, ten characters", "Classes=Güneş,ÇĞİÖŞÜçğıö\n", {"Güneş", "ÇĞİÖŞÜçğıö"});
    row("the last line counts", "Classes=5A\nClasses=6B,6C\n", {"6B", "6C"});
    row("beside the lab folder", "ScoreFolder=/srv/lab\nClasses=yes\n", design);
    row("commented out", "#Classes=yes\n", none);
    // Eleven letters, one above the limit; the entries on both sides of it are kept.
    row("too long", "Classes=5A,ABCDEFGHIJK,5B\n", {"5A", "5B"},
        {"\"ABCDEFGHIJK\" (10 karakterden uzun)"});
    row("too many", manyValue, many, {"ilk 40 sınıftan sonraki 5 sınıf"});
    row("duplicates", "Classes=5A,5B,5A,5B\n", {"5A", "5B"},
        {"\"5A\" (ikinci kez", "\"5B\" (ikinci kez"});
    // The literal is split after the escape because "B" is a hex digit and would become part of
    // it. In the message each control character appears as "?", so the entry made of one alone is
    // shown as "?".
    row("a control character",
        "Classes=5A,5\x01"
        "B,\x7F\n",
        {"5A"}, {"\"5?B\" (denetim karakteri", "\"?\" (denetim karakteri"});
    // Bad bytes cost only the entry that holds them; the classes before it remain.
    row("not UTF-8", "Classes=5A,\xFF\xFE\n", {"5A"}, {"UTF-8 değil"});
    row("not in the score log's code page", "Classes=5A,日本\n", {"5A"},
        {"\"日本\" (skor dosyasına olduğu gibi yazılamıyor"});
    row("a double quote", "Classes=5A,5\"B\n", {"5A"}, {"olduğu gibi yazılamıyor"});
    // Unlike a bad entry, a quote without its partner spoils the whole value, so not even 5B is
    // offered.
    row("unmatched quote", "Classes=\"5A,5B\n", none, {"tırnakları eşleşmiyor"});
    row("junk only", "Classes=, ,,\n", none);
    row("too long and repeated, each named once", "Classes=5A,ÇokUzunBirSınıfAdı,5A\n", {"5A"},
        {"10 karakterden uzun", "ikinci kez"});
    QTest::newRow("a file others may write gives none")
        << QByteArray("Classes=yes\n") << 0666 << none << QStringList();
}

void TestScoreSetup::classesSetting() {
    QFETCH(QByteArray, contents);
    QFETCH(int, mode);
    QFETCH(QStringList, classes);
    QFETCH(QStringList, ignored);
    auto check = [&](const tik::ClassSetting& setting) {
        QCOMPARE(setting.classes, classes);
        // The sizes are compared first, and a mismatch leaves the lambda, so the loop can index
        // both lists by the same number.
        QCOMPARE(setting.ignored.size(), ignored.size());
        for (qsizetype i = 0; i < ignored.size(); ++i) {
            QVERIFY2(setting.ignored[i].contains(ignored[i]), qPrintable(setting.ignored[i]));
        }
    };
    // The other mode is a rule of the file, which the parser cannot know from the bytes.
    if (mode == 0644) {
        check(tik::parseSystemSetting(contents).classes);
        // Rows that hold the key must all use /srv/lab, since the expected folder is fixed here
        // and is not a column.
        if (contents.contains("ScoreFolder")) {
            QCOMPARE(tik::parseSystemSetting(contents).lab.folder, QStringLiteral("/srv/lab"));
        }
    }
#ifndef Q_OS_WIN
    if (!isRoot()) {
        return; // only root's file is trusted
    }
    QTemporaryDir dir;
    const QString setting = dir.filePath(QStringLiteral("tikmaraton.conf"));
    writeFile(setting, contents);
    QCOMPARE(::chmod(QFile::encodeName(setting).constData(), mode_t(mode)), 0);
    // Called without the second argument, so the file is held to the rules of the system's own.
    check(tik::readSystemSetting(setting).classes);
#endif
}

// What the classes ignored: one line that names the file, each part, and no more than ten.

void TestScoreSetup::classesIgnoredLine() {
    QByteArray value;
    for (int i = 0; i < 12; ++i) {
        value += "5A,";
    }
    // Of the twelve "5A" entries the first is kept and eleven are repeats; the entry of control
    // characters makes twelve ignored. The line names ten of them and ends with "2 more".
    const tik::ClassSetting read = tik::parseClassesValue(value + "\x01\x02\n");
    QCOMPARE(read.classes, QStringList{"5A"});
    QCOMPARE(read.ignored.size(), 12);
    const QString line =
        tik::classesIgnoredLine(QStringLiteral("/etc/tikmaraton.conf"), read.ignored);
    QVERIFY2(line.startsWith(QStringLiteral("/etc/tikmaraton.conf: Classes değerinde yok "
                                            "sayılanlar: \"5A\" (ikinci kez yazılmış), ")),
             qPrintable(line));
    QVERIFY2(line.endsWith(QStringLiteral(" ve 2 tane daha")), qPrintable(line));
    QVERIFY(!line.contains(QLatin1Char('\n')));
    QVERIFY(!line.contains(QChar(1)));
}

// The yes and no of ColourHelp and Classes, in Turkish and English, in any case and by Turkish
// rules too; "1" and "0" are yes and no for the colour help but class names for the classes.

void TestScoreSetup::yesAndNoWords_data() {
    QTest::addColumn<QByteArray>("word");
    QTest::addColumn<int>("meaning"); // 1 yes, 0 no, -1 not a yes or no

    // The dotted and dotless i are listed in several mixes because the two case rules disagree:
    // the small form of "I" is "ı" in Turkish and "i" in English. Both "AÇIK" and "AÇİK" must
    // therefore mean yes, and so must "acik", typed without Turkish letters.
    for (const char* yes :
         {"yes",  "YES",  "Yes", "evet", "EVET", "Evet", "açık", "AÇIK", "Açık",     "acik",
          "ACIK", "AÇİK", "on",  "On",   "ON",   "true", "TRUE", "1",    "\"Evet\"", "'AÇIK'"}) {
        QTest::addRow("yes: %s", yes) << QByteArray(yes) << 1;
    }
    for (const char* no :
         {"no", "NO", "No", "hayır", "HAYIR", "Hayır", "hayir", "HAYİR", "kapalı", "KAPALI",
          "Kapalı", "kapali", "off", "OFF", "false", "False", "0", "'HAYIR'"}) {
        QTest::addRow("no: %s", no) << QByteArray(no) << 0;
    }
    QTest::newRow("empty") << QByteArray() << 0;
    // "yess" and "evetler" begin with a word for yes, so these rows show that the whole word has
    // to match.
    for (const char* other : {"belki", "yess", "evetler", "2", "ja", "oui"}) {
        QTest::addRow("neither: %s", other) << QByteArray(other) << -1;
    }
}

void TestScoreSetup::yesAndNoWords() {
    QFETCH(QByteArray, word);
    QFETCH(int, meaning);
    const tik::ColourHelpSetting colour =
        tik::parseSystemSetting("ColourHelp=" + word + "\n").colourHelp;
    QCOMPARE(colour.on, meaning == 1);
    // Only a word that is neither yes nor no is reported; an empty value counts as no and passes
    // without a message.
    QCOMPARE(colour.ignored.isEmpty(), meaning != -1);
    const tik::ClassSetting classes = tik::parseSystemSetting("Classes=" + word + "\n").classes;
    QVERIFY(classes.ignored.isEmpty());
    // For the classes a word that is neither becomes a list of one class: "belki" gives the class
    // "belki". That is also why nothing is ignored here, since each of these words is a valid
    // class name.
    if (word == "1" || word == "0" || meaning == -1) {
        QCOMPARE(classes.classes, QStringList{QString::fromUtf8(word)});
    } else {
        QCOMPARE(classes.classes, meaning == 1 ? tik::designClasses() : QStringList());
    }
}

// A comment after a value starts at a "#" after a space or a tab, outside the value's quotes;
// any other "#" is the value's own (a lab folder's path may hold one).

void TestScoreSetup::commentAfterAValue_data() {
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<bool>("colourHelp");
    QTest::addColumn<bool>("colourIgnored");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QStringList>("classes");

    const QStringList none;
    QTest::newRow("yes, a comment")
        << QByteArray("ColourHelp=yes # a comment\n") << true << false << QString() << none;
    QTest::newRow("after a tab") << QByteArray("ColourHelp=evet\t# sekme\r\n") << true << false
                                 << QString() << none;
    QTest::newRow("Turkish capitals and a comment")
        << QByteArray("ColourHelp = AÇIK   # açık\n") << true << false << QString() << none;
    // Without a space the "#" stays in the value, and "yes#x" is no longer a yes: the help stays
    // off and the word is reported.
    QTest::newRow("no space before #: the value's own")
        << QByteArray("ColourHelp=yes#x\n") << false << true << QString() << none;
    QTest::newRow("a comment alone")
        << QByteArray("ColourHelp= # later\n") << false << false << QString() << none;
    QTest::newRow("quoted, then a comment")
        << QByteArray("ColourHelp=\"yes\" # quoted\n") << true << false << QString() << none;
    QTest::newRow("a folder with # in its name")
        << QByteArray("ScoreFolder=/srv/lab#2\n") << false << false << "/srv/lab#2" << none;
    QTest::newRow("a folder, then a comment")
        << QByteArray("ScoreFolder=/srv/lab # the lab's share\n") << false << false << "/srv/lab"
        << none;
    // The first "#" also follows a space but lies inside the quotes. Cutting at it would leave a
    // quote without its partner, so the quotes have to be followed before a comment is looked for.
    QTest::newRow("a quoted folder holding \" #\", then a comment")
        << QByteArray("ScoreFolder=\"/srv/lab #2\" # quoted\n") << false << false << "/srv/lab #2"
        << none;
    QTest::newRow("a folder in single quotes holding \" #\"")
        << QByteArray("ScoreFolder='/srv/lab #2'\n") << false << false << "/srv/lab #2" << none;
    QTest::newRow("classes, then a comment")
        << QByteArray("Classes=5A, 5B # two classes\n") << false << false << QString()
        << QStringList{"5A", "5B"};
    QTest::newRow("a class starting with #")
        << QByteArray("Classes=5A,#1\n") << false << false << QString() << QStringList{"5A", "#1"};
    // Without the quotes the same text would end at the space before "#1" and give 5A alone.
    QTest::newRow("quoted classes holding \" #\"") << QByteArray("Classes=\"5A, #1\"\n") << false
                                                   << false << QString() << QStringList{"5A", "#1"};
}

void TestScoreSetup::commentAfterAValue() {
    QFETCH(QByteArray, contents);
    QFETCH(bool, colourHelp);
    QFETCH(bool, colourIgnored);
    QFETCH(QString, folder);
    QFETCH(QStringList, classes);
    // Each row checks all the parts, although it sets a single key: the parts it does not name
    // must keep their empty or off state.
    const tik::SystemSetting read = tik::parseSystemSetting(contents);
    QCOMPARE(read.colourHelp.on, colourHelp);
    QCOMPARE(!read.colourHelp.ignored.isEmpty(), colourIgnored);
    QVERIFY2(read.lab.problem.isEmpty(), qPrintable(read.lab.problem));
    QCOMPARE(read.lab.folder, folder);
    QCOMPARE(read.classes.classes, classes);
    QVERIFY(read.classes.ignored.isEmpty());
    QVERIFY(read.unknownKeys.isEmpty());
}

// A key the setting does not know (a misspelt one) is named, each once, in order; the line for
// standard error names them and the keys the setting knows.

void TestScoreSetup::unknownKeys_data() {
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QStringList>("keys");

    QTest::newRow("a misspelt key")
        << QByteArray("ColorHelp=yes\n") << QStringList{"\"ColorHelp\""};
    QTest::newRow("the known keys in any case")
        << QByteArray("scorefolder=/srv/lab\nCLASSES=yes\n colourhelp = yes\n") << QStringList();
    // The second "ColorHelp" is not named again, and the known "ColourHelp" after it is not named
    // at all.
    QTest::newRow("each once, in order")
        << QByteArray("ColorHelp=yes\nScoreDir=/srv/lab\nColorHelp=no\nColourHelp=yes\n")
        << QStringList{"\"ColorHelp\"", "\"ScoreDir\""};
    QTest::newRow("comments and lines without = are no keys")
        << QByteArray("# ColorHelp=yes\n; Foo=1\nColourHelp\n\n") << QStringList();
    QTest::newRow("a control character shown as ?")
        << QByteArray("Colour\x01Help=yes\n") << QStringList{"\"Colour?Help\""};
    // An empty name is still reported, as a pair of quotes with nothing between them.
    QTest::newRow("no key before =") << QByteArray("=yes\n") << QStringList{"\"\""};
}

void TestScoreSetup::unknownKeys() {
    QFETCH(QByteArray, contents);
    QFETCH(QStringList, keys);
    const tik::SystemSetting read = tik::parseSystemSetting(contents);
    QCOMPARE(read.unknownKeys, keys);
    // Rows that hold the right spelling are left out, since there the help may rightly be on.
    if (!contents.toLower().contains("colourhelp")) {
        QVERIFY(!read.colourHelp.on); // a misspelt key turns nothing on
    }
    if (keys.isEmpty()) {
        return;
    }
    const QString line = tik::unknownKeysLine(QStringLiteral("/etc/tikmaraton.conf"), keys);
    QVERIFY2(line.startsWith(QStringLiteral("/etc/tikmaraton.conf: bilinmeyen anahtar")),
             qPrintable(line));
    for (const QString& key : keys) {
        // The keys are expected in the line exactly as the parser gave them, with quotes and with
        // "?" for control characters; that is why no raw control character may turn up in the
        // check below.
        QVERIFY2(line.contains(key), qPrintable(line));
    }
    QVERIFY2(line.endsWith(QStringLiteral(" (bilinenler: ScoreFolder, Classes, ColourHelp)")),
             qPrintable(line));
    QVERIFY(!line.contains(QLatin1Char('\n')));
    QVERIFY(!line.contains(QChar(1)));
}

// The places as they stand, without writing or creating anything.

void TestScoreSetup::installedProgramFolder_data() {
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("installed");
    QTest::newRow("the package's") << QStringLiteral("/usr/games") << true;
    QTest::newRow("installed elsewhere under /usr") << QStringLiteral("/usr/local/bin") << true;
    QTest::newRow("a build folder") << QStringLiteral("/home/ogretmen/tikmaraton/build") << false;
    // The path begins with the letters "/usr" but does not lie under that folder, so comparing the
    // start of the text without a slash would give the wrong answer.
    QTest::newRow("a folder named like it") << QStringLiteral("/usrgames") << false;
    // An empty folder counts as not installed.
    QTest::newRow("no folder") << QString() << false;
}

// The one test of the installed program, from the folder of its program file.
void TestScoreSetup::installedProgramFolder() {
    QFETCH(QString, folder);
    QFETCH(bool, installed);
    QCOMPARE(tik::isInstalledProgramFolder(folder), installed);
}

// Provides a main with a QCoreApplication only, so the tests run without a display. The moc output
// is included after it because the Q_OBJECT class is defined in a .cpp and not in a header.
QTEST_GUILESS_MAIN(TestScoreSetup)

#include "test_score_setup.moc"
