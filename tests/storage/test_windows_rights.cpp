// Tests of the Windows rights as plain data: the access lists the installer gives the per-PC
// folder and its setting file, the rule by which the game trusts that file, Windows paths, and
// the setting file the installer writes. They run on every system; the Windows build also reads
// a share's path from a setting.
#include "storage/score_setup.h"
#include "storage/windows_rights.h"

#include <QDir>
#include <QtTest>

#include <algorithm>

using namespace tik::windows;

namespace {

// An account SID of the S-1-5-21 form. It equals none of the well-known SIDs used below, so it
// stands for an ordinary user in the owner and entry rows.
const QString kPupil = QStringLiteral("S-1-5-21-1004336348-1177238915-682003330-1001");

Ace allowed(quint8 flags, quint32 mask, const QString& sid) {
    return Ace{Ace::Type::Allow, flags, mask, sid};
}

// The SID constants are plain Latin-1 text. This overload lets a row pass them as they are, while
// kPupil, already a QString, takes the one above.
Ace allowed(quint8 flags, quint32 mask, const char* sid) {
    return allowed(flags, mask, QString::fromLatin1(sid));
}

// The setting file's rights as the installer gives them, with one more entry.
Rights settingRightsWith(const Ace& ace) {
    Rights rights = settingFileRights();
    // The installer's rights alone are trusted, so a reason given for the result can only come
    // from this added entry.
    rights.aces.push_back(ace);
    return rights;
}

} // namespace

// Lets a Rights value be stored in a test table and fetched by QFETCH. The macro has to stand
// outside every namespace and before the first use of the type as a column.
Q_DECLARE_METATYPE(tik::windows::Rights)

class TestWindowsRights : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs each private slot as a test. A slot with the same name plus _data is called
    // first to fill the table, and the test then runs once for each row.
    void sddlText_data();
    void sddlText();
    void perMachineFolderLetsUsersModify();
    void settingTrust_data();
    void settingTrust();
    void absolutePath_data();
    void absolutePath();
    void inFolder_data();
    void inFolder();
    void settingWritten_data();
    void settingWritten();
    void shareInSetting_data();
    void shareInSetting();
};

// The text handed to ConvertStringSecurityDescriptorToSecurityDescriptorW, SIDs by number.
void TestWindowsRights::sddlText_data() {
    // The column's name and type must match the QFETCH in the test, or the fetch fails at run
    // time.
    QTest::addColumn<Rights>("rights");
    QTest::addColumn<QString>("text");
    QTest::newRow("the per-PC folder")
        << perMachineFolderRights()
        << QStringLiteral("O:S-1-5-32-544D:PAI(A;OICI;FA;;;S-1-5-18)(A;OICI;FA;;;S-1-5-32-544)"
                          "(A;OICI;0x1301bf;;;S-1-5-32-545)");
    // The flags field between the two semicolons is empty because a file has nothing below it to
    // pass rights on to. P keeps the parent folder's entries out.
    QTest::newRow("the setting file")
        << settingFileRights()
        << QStringLiteral("O:S-1-5-32-544D:P(A;;FA;;;S-1-5-18)(A;;FA;;;S-1-5-32-544)"
                          "(A;;FRFX;;;S-1-5-32-545)");
    // With no owner the text has no O: part. The flags come out as OI, IO, ID whatever order they
    // are combined in here, and a mask of the write bit alone is written as the number 0x2.
    QTest::newRow("no owner, inherited, a deny entry")
        << Rights{QString(),
                  true,
                  false,
                  {Ace{Ace::Type::Deny, kInherited | kInheritOnly | kObjectInherit, kFileWriteData,
                       kPupil}}}
        << QStringLiteral("D:AI(D;OIIOID;0x2;;;%1)").arg(kPupil);
    // A null list is not an empty one: Windows grants everyone full access under a null list and
    // nobody under an empty one. The text must keep them apart.
    QTest::newRow("a null access list")
        << Rights{QString(), false, false, {}} << QStringLiteral("D:NO_ACCESS_CONTROL");
}

void TestWindowsRights::sddlText() {
    QFETCH(Rights, rights);
    QFETCH(QString, text);
    QCOMPARE(sddl(rights), text);
}

// Users by SID (never by its localised name) may modify the folder and everything made in it;
// nothing comes from %ProgramData%.
void TestWindowsRights::perMachineFolderLetsUsersModify() {
    const Rights folder = perMachineFolderRights();
    QVERIFY(folder.isProtected);
    QCOMPARE(folder.owner, QString::fromLatin1(kAdministratorsSid));
    const auto users = std::find_if(folder.aces.begin(), folder.aces.end(), [](const Ace& ace) {
        return ace.sid == QLatin1String(kUsersSid);
    });
    // Must come before the iterator is used: a failed QVERIFY returns from the test, so the end
    // iterator is never dereferenced.
    QVERIFY(users != folder.aces.end());
    QCOMPARE(users->type, Ace::Type::Allow);
    // Every bit of kFileModify must be there, while further bits would pass. The next check
    // therefore rules out kWriteDac by itself.
    QCOMPARE(users->mask & kFileModify, kFileModify);
    QCOMPARE(users->mask & kWriteDac, 0u);
    // An exact match: files and subfolders both inherit the entry, and no inherit-only flag keeps
    // it from applying to the folder itself.
    QCOMPARE(users->flags, quint8(kObjectInherit | kContainerInherit));
    // A setting file that took the folder's rights would be the pupils' to change.
    Rights inherited{QString::fromLatin1(kAdministratorsSid), true, false, {}};
    // Builds what an unprotected file in the folder would receive: the same entries, their flags
    // replaced by kInherited. The owner is Administrators, so the refusal has to come from the
    // entries.
    for (const Ace& ace : folder.aces) {
        inherited.aces.push_back(Ace{ace.type, kInherited, ace.mask, ace.sid});
    }
    QVERIFY(!settingTrustProblem(inherited).isEmpty());
    QVERIFY(settingFileRights().isProtected);
}

// Trusted only when no one but Administrators, SYSTEM and TrustedInstaller may write the file or
// change its rights; "" is trusted, anything else a part of the reason given.
void TestWindowsRights::settingTrust_data() {
    QTest::addColumn<Rights>("rights");
    QTest::addColumn<QString>("problem");
    // Rows change one thing in a copy of these rights, so a wrong result points at that one
    // change.
    const Rights installed = settingFileRights();
    QTest::newRow("as the installer writes it") << installed << QString();
    Rights bySystem = installed;
    bySystem.owner = QString::fromLatin1(kSystemSid);
    QTest::newRow("owned by SYSTEM") << bySystem << QString();
    Rights byTrustedInstaller = installed;
    byTrustedInstaller.owner = QString::fromLatin1(kTrustedInstallerSid);
    QTest::newRow("owned by TrustedInstaller") << byTrustedInstaller << QString();
    QTest::newRow("only read for every account")
        << settingRightsWith(allowed(0, kFileReadExecute, kEveryoneSid)) << QString();
    // An inherit-only entry does not apply to the object that carries it, so its write bits give
    // nobody access to this file.
    QTest::newRow("Users' write only for what the folder would hold")
        << settingRightsWith(allowed(kInheritOnly | kObjectInherit, kFileModify, kUsersSid))
        << QString();
    // A deny entry only takes access away, so even a full mask for Everyone is no reason for
    // distrust.
    QTest::newRow("a deny entry") << settingRightsWith(Ace{Ace::Type::Deny, 0, kFileAllAccess,
                                                           QString::fromLatin1(kEveryoneSid)})
                                  << QString();
    // Windows lets an owner change the access list even when no entry grants it, so the owner
    // counts although the entries are the installer's.
    Rights byPupil = installed;
    byPupil.owner = kPupil;
    QTest::newRow("owned by a pupil") << byPupil << QStringLiteral("sahibi");
    Rights noOwner = installed;
    noOwner.owner.clear();
    QTest::newRow("no owner known") << noOwner << QStringLiteral("bilinmiyor");
    // The owner is a trusted one here, so the missing list itself must be reported.
    QTest::newRow("a null access list")
        << Rights{QString::fromLatin1(kAdministratorsSid), false, false, {}}
        << QStringLiteral("erişim listesi yok");
    // kInherited only records where an entry came from. Unlike kInheritOnly above, it leaves the
    // entry in force.
    QTest::newRow("Users may modify, inherited")
        << settingRightsWith(allowed(kInherited, kFileModify, kUsersSid))
        << QStringLiteral("Users (Kullanıcılar), S-1-5-32-545");
    QTest::newRow("Everyone may write")
        << settingRightsWith(allowed(0, kFileWriteData, kEveryoneSid))
        << QStringLiteral("Everyone");
    // Appending is a right of its own: the mask lacks kFileWriteData and must still be refused.
    QTest::newRow("Authenticated Users may append")
        << settingRightsWith(allowed(0, kFileAppendData, kAuthenticatedUsersSid))
        << QStringLiteral("Authenticated Users");
    // Whoever may change the rights can grant themselves writing, and whoever may take ownership
    // can then change the rights. This SID has no familiar name, so the reason must contain the
    // number itself.
    QTest::newRow("a pupil may change the rights")
        << settingRightsWith(allowed(0, kWriteDac, kPupil)) << kPupil;
    QTest::newRow("a pupil may take it")
        << settingRightsWith(allowed(0, kWriteOwner, kPupil)) << kPupil;
    // Generic rights are separate bits from the file rights, so a check of kFileWriteData and its
    // like alone would miss them.
    QTest::newRow("Users' generic write")
        << settingRightsWith(allowed(0, kGenericWrite, kUsersSid)) << QStringLiteral("Users");
    QTest::newRow("Users' generic all")
        << settingRightsWith(allowed(0, kGenericAll, kUsersSid)) << QStringLiteral("Users");
}

void TestWindowsRights::settingTrust() {
    QFETCH(Rights, rights);
    QFETCH(QString, problem);
    const QString got = settingTrustProblem(rights);
    // Every string contains the empty one, so without this branch a trusted row would pass
    // whatever reason came back.
    if (problem.isEmpty()) {
        QCOMPARE(got, QString());
    } else {
        QVERIFY2(got.contains(problem), qPrintable(got));
    }
}

void TestWindowsRights::absolutePath_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("absolute");
    QTest::newRow("a share") << QStringLiteral("\\\\server\\share\\tikmaraton") << true;
    QTest::newRow("a share, forward slashes") << QStringLiteral("//server/share") << true;
    QTest::newRow("a share's top") << QStringLiteral("\\\\server\\share") << true;
    QTest::newRow("a drive") << QStringLiteral("C:\\Tikmaraton") << true;
    QTest::newRow("a drive, forward slash") << QStringLiteral("d:/lab") << true;
    QTest::newRow("a drive's top") << QStringLiteral("Z:\\") << true;
    // This path and the next depend on the process's current folder or drive, so the same text
    // could name different places.
    QTest::newRow("a drive's current folder") << QStringLiteral("C:lab") << false;
    QTest::newRow("the current drive's root") << QStringLiteral("\\lab") << false;
    QTest::newRow("a server without a share") << QStringLiteral("\\\\server") << false;
    QTest::newRow("a server, a separator, no share") << QStringLiteral("\\\\server\\") << false;
    // The third separator leaves the server's name empty.
    QTest::newRow("three separators") << QStringLiteral("\\\\\\server\\share") << false;
    QTest::newRow("a Linux path") << QStringLiteral("/srv/lab") << false;
    QTest::newRow("a name") << QStringLiteral("tikmaraton") << false;
    // Ç is a letter in Unicode but no drive letter; only A to Z count.
    QTest::newRow("not a drive letter") << QStringLiteral("Ç:\\lab") << false;
    QTest::newRow("empty") << QString() << false;
}

void TestWindowsRights::absolutePath() {
    QFETCH(QString, path);
    QFETCH(bool, absolute);
    QCOMPARE(isAbsoluteWindowsPath(path), absolute);
}

// The installed program: its file in Program Files, on Windows' terms.
void TestWindowsRights::inFolder_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("in");
    const QString programFiles = QStringLiteral("C:/Program Files");
    QTest::newRow("installed") << QStringLiteral("C:/Program Files/Tikmaraton") << programFiles
                               << true;
    QTest::newRow("another case, backslashes")
        << QStringLiteral("c:\\PROGRAM FILES\\Tikmaraton") << programFiles << true;
    QTest::newRow("the folder itself")
        << QStringLiteral("C:\\Program Files\\") << programFiles << true;
    // "C:/Program Files" is a plain prefix of this path, so the match must also end at a
    // separator.
    QTest::newRow("a folder beside it")
        << QStringLiteral("C:/Program Files (x86)/Tikmaraton") << programFiles << false;
    QTest::newRow("a portable folder") << QStringLiteral("D:/Tikmaraton") << programFiles << false;
    QTest::newRow("a drive's top")
        << QStringLiteral("C:/Tikmaraton") << QStringLiteral("C:/") << true;
    // An empty folder is a prefix of every path, yet it must contain none.
    QTest::newRow("no folder known")
        << QStringLiteral("C:/Program Files/Tikmaraton") << QString() << false;
}

void TestWindowsRights::inFolder() {
    QFETCH(QString, path);
    QFETCH(QString, folder);
    QFETCH(bool, in);
    QCOMPARE(isInWindowsFolder(path, folder), in);
}

// The installer's SCOREFOLDER: the other lines kept, one ScoreFolder line, Notepad's line ends.
void TestWindowsRights::settingWritten_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QByteArray>("after");
    const QString share = QStringLiteral("\\\\server\\share\\tikmaraton\\");
    // The folder's last backslash stands right before the closing quote and must not act as an
    // escape for it.
    QTest::newRow("a new file") << QByteArray() << share
                                << QByteArray(
                                       "ScoreFolder=\"\\\\server\\share\\tikmaraton\\\"\r\n");
    // The old line is found despite its lower case and the spaces around the equals sign. The last
    // line, which had no line end, gains one before the new line is added after it.
    QTest::newRow("the classes kept, the old folder gone")
        << QByteArray("\xEF\xBB\xBF# Lab\nClasses=yes\nscorefolder = \\\\old\\share\nColourHelp=1")
        << QStringLiteral("C:\\Oyun #2")
        << QByteArray("\xEF\xBB\xBF# Lab\r\nClasses=yes\r\nColourHelp=1\r\n"
                      "ScoreFolder=\"C:\\Oyun #2\"\r\n");
    // The mark goes with the line it stood on. In such literals a hex escape swallows any hex
    // digits after it, so text beginning with A to F could not follow the mark directly.
    QTest::newRow("the folder first on the byte-order mark's line")
        << QByteArray("\xEF\xBB\xBFScoreFolder=\\\\old\\share\r\nClasses=yes\r\n")
        << QStringLiteral("\\\\new\\share")
        << QByteArray("Classes=yes\r\nScoreFolder=\"\\\\new\\share\"\r\n");
    // Without a folder even the bare line feeds stay, so the bytes are not rewritten at all.
    QTest::newRow("no folder given: as it was")
        << QByteArray("Classes=yes\nScoreFolder=\\\\old\\share\n") << QString()
        << QByteArray("Classes=yes\nScoreFolder=\\\\old\\share\n");
}

void TestWindowsRights::settingWritten() {
    QFETCH(QByteArray, before);
    QFETCH(QString, folder);
    QFETCH(QByteArray, after);
    const QByteArray written = settingWithScoreFolder(before, folder);
    QCOMPARE(written, after);
    if (!folder.isEmpty()) {
        // What the game reads back: the folder as given, on Windows (elsewhere not a path).
        const tik::LabSetting read = tik::parseScoreFolderSetting(written);
#ifdef Q_OS_WIN
        QCOMPARE(read.problem, QString());
        // cleanPath drops a trailing separator, so the first row's share is expected back as
        // //server/share/tikmaraton.
        QCOMPARE(read.folder, QDir::cleanPath(QDir::fromNativeSeparators(folder)));
#else
        QVERIFY(read.folder.isEmpty());
#endif
    }
}

// A share or a drive in ScoreFolder is the lab folder on Windows; a path of neither kind is
// refused there as a relative one.
void TestWindowsRights::shareInSetting_data() {
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("usable");
    QTest::newRow("a share") << QByteArray("ScoreFolder=\\\\server\\share\\tikmaraton\r\n")
                             << QStringLiteral("//server/share/tikmaraton") << true;
    // The dotless ı takes more than one byte in UTF-8 and must come back as one character, without
    // the quotes.
    QTest::newRow("a quoted drive") << QByteArray("ScoreFolder=\"D:\\Oyunlar\\Tıkmaraton\"\r\n")
                                    << QStringLiteral("D:/Oyunlar/Tıkmaraton") << true;
    QTest::newRow("relative") << QByteArray("ScoreFolder=lab\\tikmaraton\r\n") << QString()
                              << false;
}

void TestWindowsRights::shareInSetting() {
    QFETCH(QByteArray, contents);
    QFETCH(QString, folder);
    QFETCH(bool, usable);
    const tik::LabSetting read = tik::parseScoreFolderSetting(contents);
#ifdef Q_OS_WIN
    QCOMPARE(read.folder, folder);
    QCOMPARE(read.problem.isEmpty(), usable);
    if (!usable) {
        // Being refused is not enough: the reason must also mention a server.
        QVERIFY2(read.problem.contains(QStringLiteral("sunucu")), qPrintable(read.problem));
    }
#else
    // The expected columns hold for Windows only; elsewhere every row, the usable ones included,
    // must be refused.
    Q_UNUSED(folder);
    Q_UNUSED(usable);
    QVERIFY(read.folder.isEmpty());
    QVERIFY(!read.problem.isEmpty()); // not a Linux path
#endif
}

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestWindowsRights)
#include "test_windows_rights.moc"
