// Tests of `--report`: its options, the page written to the file given, a file that cannot be
// written, a name that is no regular file (refused, left as it is), a page replaced with its
// permissions, and without a file the page in the cache folder handed to the browser as a file
// URL.
#include "command_run.h"
#include "cut_answers.h"
#include "program/command_line.h"
#include "program/report_command.h"
#include "storage/folder_job.h"
#include "storage/history_format.h"
#include "storage/score_places.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

using namespace tik;

namespace {

using Action = CommandLine::Action;

// The four task times add up to the total, 1000 + 1200 + 2500 + 1800 = 6500, so the record agrees
// with itself. Change them together.
HistoryRecord game(const QString& name, const QString& classText, const QDate& day) {
    HistoryRecord r;
    // The offset is fixed at 10800 seconds, three hours ahead of UTC, so the day and hour of a
    // game don't depend on the time zone of the computer that runs the tests.
    r.playedAt = QDateTime(day, QTime(10, 23, 5), Qt::OffsetFromUTC, 10800);
    r.name = name;
    r.classText = classText;
    r.account = QStringLiteral("ogr");
    r.computer = QStringLiteral("pc1");
    r.taskTimes = {1000, 1200, 2500, 1800};
    r.total = 6500;
    r.version = QStringLiteral("1.0.0");
    return r;
}

// A program folder with an empty best list and three games in its history.
void writePlace(const QString& folder) {
    // The counts that the tests expect come from these three games: two of class 5A, one of 6B,
    // and a single one on or before 1 December. A game added here changes the numbers in
    // writesTheFileGiven_data and the fixed 3 in damagedLinesAreCounted.
    QByteArray bytes = historyHeader();
    bytes += historyLine(game(QStringLiteral("Ayşe"), QStringLiteral("5A"), QDate(2026, 12, 1)));
    // The name is itself HTML markup, so a page that copied names without escaping them would
    // carry a real bold element. writesTheFileGiven looks for that.
    bytes +=
        historyLine(game(QStringLiteral("<b>x</b>"), QStringLiteral("5A"), QDate(2026, 12, 7)));
    bytes += historyLine(game(QStringLiteral("Bora"), QStringLiteral("6B"), QDate(2026, 12, 14)));
    QFile history(QDir(folder).filePath(ScoreFiles::kHistoryName));
    // A failed check in a helper returns from the helper alone. The failure is recorded, but the
    // calling test runs on with an incomplete folder.
    QVERIFY(history.open(QIODevice::WriteOnly));
    // QFile may hold the bytes in its buffer until it is closed, which happens here when the
    // function returns.
    QCOMPARE(history.write(bytes), bytes.size());
    // Opening for writing creates the file, and nothing is written to it: that is the empty best
    // list.
    QFile scores(QDir(folder).filePath(ScoreFiles::kScoreFileName));
    QVERIFY(scores.open(QIODevice::WriteOnly));
}

using scorechecks::CutAnswers;

// A file that cannot be opened gives an empty text, the same as an empty file. A check that
// something is absent from the text would pass for a missing page, so the tests first check for
// something that must be there.
QString fileText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// What stands at `path`, links not followed.
std::filesystem::file_type typeAt(const QString& path) {
    // With the error code passed in, a name that does not exist gives a file type of its own
    // instead of an exception.
    std::error_code error;
    return std::filesystem::symlink_status(QFileInfo(path).filesystemAbsoluteFilePath(), error)
        .type();
}

// The names in `folder` besides the score files a place holds.
QStringList namesIn(const QString& folder) {
    // The hidden and system filters matter: without them a temporary file with a leading dot, a
    // FIFO or a dangling link would be missing from the list, and a comparison of names would not
    // notice it.
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                               QDir::NoDotAndDotDot);
    names.removeAll(ScoreFiles::kHistoryName);
    names.removeAll(ScoreFiles::kScoreFileName);
    return names;
}

} // namespace

// Each slot with a `_data` partner runs once for each of its rows. The tests of the page give the
// command a temporary folder of their own through runCommandIn, then compare its exit status, its
// two outputs and what stands on the disk. The opener and the reader of the history can be
// replaced for a run, so no browser is started and a broken read can be staged.
class TestReportCommand : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the first test. From here on the standard locations Qt gives are test
    // folders, so a page put in the cache does not land among the account's own files.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // The action travels as an int, which Qt Test can store and print without the enum being
    // registered. For rows that expect Action::Wrong the last three columns are fillers, as
    // options() returns before it reads them.
    void options_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("classText");
        QTest::addColumn<QDate>("since");
        // An empty file name in a right command means that none was given, which is the case where
        // the page goes to the cache and is opened.
        QTest::newRow("opened") << QStringList{"--report"} << int(Action::Report) << ""
                                << "" << QDate();
        QTest::newRow("file") << QStringList{"--report", "sayfa.html"} << int(Action::Report)
                              << "sayfa.html"
                              << "" << QDate();
        QTest::newRow("file after =")
            << QStringList{"--report=sayfa.html"} << int(Action::Report) << "sayfa.html"
            << "" << QDate();
        // The word after `--report` is an option here and must not be taken for the file name.
        QTest::newRow("opened, a class")
            << QStringList{"--report", "--class", "5A"} << int(Action::Report) << ""
            << "5A" << QDate();
        // The file is found with options on both sides of it, in both the `=` and the separate
        // form. The values of `--until` and `--name` have to be accepted but are not compared.
        QTest::newRow("filters around the file")
            << QStringList{"--class=5A", "--report",   "5A.html", "--since", "2026-12-01",
                           "--until",    "2026-12-31", "--name",  "Ayşe"}
            << int(Action::Report) << "5A.html"
            << "5A" << QDate(2026, 12, 1);
        QTest::newRow("two files")
            << QStringList{"--report", "a.html", "b.html"} << int(Action::Wrong) << ""
            << "" << QDate();
        QTest::newRow("twice") << QStringList{"--report", "--report"} << int(Action::Wrong) << ""
                               << "" << QDate();
        // The bare `--report` is right, but an equals sign promises a file name, so nothing after
        // it is an error and does not fall back to the cached page.
        QTest::newRow("empty after =") << QStringList{"--report="} << int(Action::Wrong) << ""
                                       << "" << QDate();
        QTest::newRow("csv") << QStringList{"--report", "--csv"} << int(Action::Wrong) << ""
                             << "" << QDate();
        QTest::newRow("with history")
            << QStringList{"--history", "--report"} << int(Action::Wrong) << ""
            << "" << QDate();
        QTest::newRow("with check")
            << QStringList{"--report", "--check"} << int(Action::Wrong) << ""
            << "" << QDate();
        // Month 13 does not exist. The rest of the command is right, so the refusal can come from
        // the date alone.
        QTest::newRow("bad date") << QStringList{"--report", "x.html", "--since", "2026-13-01"}
                                  << int(Action::Wrong) << ""
                                  << "" << QDate();
        QTest::newRow("since without report")
            << QStringList{"--since", "2026-12-01"} << int(Action::Wrong) << ""
            << "" << QDate();
    }
    void options() {
        QFETCH(QStringList, arguments);
        QFETCH(int, action);
        QFETCH(QString, file);
        QFETCH(QString, classText);
        QFETCH(QDate, since);
        const CommandLine command = parseCommandLine(arguments);
        QCOMPARE(int(command.action), action);
        // The problem text and the action must agree in both directions: a refused command says
        // why, and an accepted one carries no text.
        QCOMPARE(command.problem.isEmpty(), action != int(Action::Wrong));
        if (action == int(Action::Wrong)) {
            return;
        }
        QCOMPARE(command.reportFile, file);
        QCOMPARE(command.filter.classText, classText);
        // The date is optional in the filter. An absent one becomes the invalid QDate that the
        // rows without `--since` hold.
        QCOMPARE(command.filter.since.value_or(QDate()), since);
    }

    // With a file, the page goes there and nothing is opened or printed; the filter narrows it.
    void writesTheFileGiven_data() {
        QTest::addColumn<QStringList>("more");
        QTest::addColumn<int>("games");
        QTest::newRow("all") << QStringList{} << 3;
        // The games of 1 and 7 December are of class 5A; the one of 14 December is of 6B.
        QTest::newRow("a class") << QStringList{"--class", "5A"} << 2;
        // The last day counts as a whole: the game of 1 December was played at 10:23:05 and still
        // belongs to the page.
        QTest::newRow("until") << QStringList{"--until", "2026-12-01"} << 1;
    }
    void writesTheFileGiven() {
        QFETCH(QStringList, more);
        QFETCH(int, games);
        QTemporaryDir dir;
        writePlace(dir.path());
        // The space and the Turkish letters check that the name reaches the disk unchanged.
        const QString page = dir.filePath(QStringLiteral("sonuç sayfası.html"));
        bool opened = false;
        // The opener reports success, so a wrong call to it would not show in the exit status. The
        // flag it sets is what gives the call away.
        const CommandRun ran = runCommandIn(QStringList{"--report", page} + more, dir.path(),
                                            {.open = [&](const QUrl&) {
                                                opened = true;
                                                return true;
                                            }});
        QCOMPARE(ran.status, 0);
        QVERIFY(ran.out.isEmpty());
        QVERIFY2(ran.err.isEmpty(), qPrintable(ran.err));
        QVERIFY(!opened);
        const QString text = fileText(page);
        QVERIFY(text.startsWith(QStringLiteral("<!DOCTYPE html>")));
        QVERIFY(text.contains(QStringLiteral("<dd id=\"oyun-sayisi\">%1</dd>").arg(games)));
        // In the "until" row the game with this name is filtered out, so the escaping is really
        // tested by the other two rows.
        QVERIFY(!text.contains(QStringLiteral("<b>x</b>")));
    }

    // A read of the history that stops part way makes no page: one Turkish line naming the
    // folder, status 1, the page given left as it was; never a page of some games as if it were
    // all of them.
    void cutReadMakesNoPage_data() {
        QTest::addColumn<bool>("readError");
        QTest::newRow("no more answers") << false;
        QTest::newRow("read error") << true;
    }
    void cutReadMakesNoPage() {
        QFETCH(bool, readError);
        QTemporaryDir dir;
        const QString page = dir.filePath(QStringLiteral("rapor.html"));
        // The old page has known contents and is closed before the run, so the last comparison can
        // tell an untouched file from one that was emptied, replaced or removed.
        QFile old(page);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("eski");
        old.close();
        // What arrives before the cut is a complete header and one complete game. A page could be
        // made of it without any parsing error, so the refusal has to come from the broken read
        // itself.
        const QByteArray part =
            historyHeader() +
            historyLine(game(QStringLiteral("Ayşe"), QStringLiteral("5A"), QDate(2026, 12, 1)));
        bool opened = false;
        const CommandRun ran =
            runCommandIn({"--report", page}, dir.path(),
                         {.open =
                              [&](const QUrl&) {
                                  opened = true;
                                  return true;
                              },
                          .start = [&](const FolderJob&) -> std::unique_ptr<ScoreFiles::Answers> {
                              // These answers take the place of a reading of the folder, which is
                              // why this test writes no history file.
                              return std::make_unique<CutAnswers>(part, readError);
                          }});
        QCOMPARE(ran.status, 1);
        QCOMPARE(ran.err.count(QLatin1Char('\n')), 1);
        QVERIFY2(ran.err.contains(QStringLiteral("okuma yarıda kaldı")), qPrintable(ran.err));
        QVERIFY(ran.err.contains(QStringLiteral("sonuç sayfası yazılmadı")));
        QVERIFY(ran.err.contains(dir.path()));
        QVERIFY(!opened);
        QCOMPARE(fileText(page), QStringLiteral("eski"));
    }

    // Lines of the history that cannot be read are skipped, and the page and standard error
    // say how many.
    void damagedLinesAreCounted_data() {
        QTest::addColumn<QByteArray>("damage");
        QTest::addColumn<int>("damaged");
        QTest::newRow("none") << QByteArray() << 0;
        // The quote opened before Can closes on the next line, and the one before Cem is never
        // closed, nor does that line have an end. The count is of lines of text, not of records:
        // two for the first quote and one for the second make 3.
        QTest::newRow("stray quote and unclosed quote")
            << QByteArray("2026-12-14T10:23:05+03:00;\"Can;5A\r\n"
                          "x\";y\r\n2026-12-14T10:23:05+03:00;\"Cem")
            << 3;
    }
    void damagedLinesAreCounted() {
        QFETCH(QByteArray, damage);
        QFETCH(int, damaged);
        QTemporaryDir dir;
        writePlace(dir.path());
        QFile history(QDir(dir.path()).filePath(ScoreFiles::kHistoryName));
        // The damage goes after the three good games, so the unclosed quote has nothing behind it
        // to swallow, and the page must still count 3 games.
        QVERIFY(history.open(QIODevice::Append));
        history.write(damage);
        history.close();
        const QString page = dir.filePath(QStringLiteral("rapor.html"));
        const CommandRun ran = runCommandIn({"--report", page}, dir.path());
        // Damaged lines are a notice, not a failure: the page is written and the status stays 0.
        QCOMPARE(ran.status, 0);
        const QString text = fileText(page);
        QVERIFY(text.contains(QStringLiteral("<dd id=\"oyun-sayisi\">3</dd>")));
        if (damaged == 0) {
            QVERIFY(ran.err.isEmpty());
            QVERIFY(!text.contains(QStringLiteral("okunamayan")));
        } else {
            QCOMPARE(ran.err, QStringLiteral("tikmaraton: oyun geçmişinde (oyunlar.csv) "
                                             "okunamayan %1 satır atlandı.\n")
                                  .arg(damaged));
            // The space after the number closes it, so an expected 3 is not found in a longer
            // number such as 30.
            QVERIFY2(text.contains(QStringLiteral("<dd id=\"okunamayan\">%1 ").arg(damaged)),
                     qPrintable(text));
        }
    }

    // A page that cannot be written: one Turkish line naming it, status 1, nothing left behind.
    void fileThatCannotBeWritten_data() {
        QTest::addColumn<QString>("relative");
        // The folder `yok` is never made, so there is no place for the page.
        QTest::newRow("no such folder") << "yok/sayfa.html";
        QTest::newRow("a folder") << "klasor";
    }
    void fileThatCannotBeWritten() {
        QFETCH(QString, relative);
        QTemporaryDir dir;
        writePlace(dir.path());
        // Made for both rows, though only the second uses it as the name of the page.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("klasor")));
        const QString page = dir.filePath(relative);
        const CommandRun ran = runCommandIn({"--report", page}, dir.path());
        QCOMPARE(ran.status, 1);
        QVERIFY(ran.out.isEmpty());
        QCOMPARE(ran.err.count(QLatin1Char('\n')), 1);
        QVERIFY2(ran.err.startsWith(QStringLiteral("tikmaraton: sonuç sayfası")),
                 qPrintable(ran.err));
        // False for a missing name and for a folder alike, so one check serves both rows.
        QVERIFY(!QFileInfo(page).isFile());
    }

    // A name that is a link (to the teacher's own file, or to nothing yet), a FIFO, a device or
    // a folder: refused with one line and status 1, nothing written through it or in its place,
    // and nothing left beside it.
    void refusesWhatIsNoRegularFile_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("type"); // std::filesystem::file_type left at the name
        // The type is that of the link itself. A page put in its place would make the name a
        // regular file and fail the comparison.
        QTest::newRow("a link to a file") << "link" << int(std::filesystem::file_type::symlink);
        QTest::newRow("a dangling link") << "dangling" << int(std::filesystem::file_type::symlink);
        QTest::newRow("a FIFO") << "fifo" << int(std::filesystem::file_type::fifo);
        QTest::newRow("a device") << "device" << int(std::filesystem::file_type::character);
        QTest::newRow("a folder") << "folder" << int(std::filesystem::file_type::directory);
    }
    void refusesWhatIsNoRegularFile() {
        QFETCH(QString, kind);
        QFETCH(int, type);
#ifdef Q_OS_WIN
        Q_UNUSED(type);
        QSKIP("links, FIFOs and device files are made here with POSIX calls");
#else
        QTemporaryDir dir;
        // The teacher's file lives in a second folder, so something written through a link shows
        // up there, apart from what is left beside the link.
        QTemporaryDir other;
        writePlace(dir.path());
        const QString own = other.filePath(QStringLiteral("kendi.html"));
        const QByteArray ownBytes = "öğretmenin kendi dosyası";
        {
            // The inner block closes the file, so its bytes are on the disk before the permissions
            // are set and the command runs.
            QFile file(own);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(ownBytes), ownBytes.size());
        }
        QVERIFY(QFile::setPermissions(own, QFile::ReadOwner | QFile::WriteOwner));
        QString page = dir.filePath(QStringLiteral("rapor.html"));
        const QString missing = other.filePath(QStringLiteral("yok.html"));
        if (kind == QLatin1String("link")) {
            QVERIFY(QFile::link(own, page));
        } else if (kind == QLatin1String("dangling")) {
            QVERIFY(QFile::link(missing, page));
        } else if (kind == QLatin1String("fifo")) {
            // Nobody reads from this FIFO, and opening one for writing normally waits for a
            // reader. A command that opened the name before looking at its type could hang here.
            QCOMPARE(::mkfifo(QFile::encodeName(page).constData(), 0600), 0);
        } else if (kind == QLatin1String("device")) {
            // Writing to this device would succeed, so the refusal has to rest on the kind of file
            // and not on a failed write. The page is now outside the temporary folder.
            page = QStringLiteral("/dev/null");
        } else {
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("rapor.html")));
        }
        // Taken after the link, FIFO or folder is made, so the later comparison shows both that
        // the name is still there and that no temporary file joined it.
        const QStringList before = namesIn(dir.path());
        const CommandRun ran = runCommandIn({"--report", page}, dir.path());
        QCOMPARE(ran.status, 1);
        QVERIFY(ran.out.isEmpty());
        QCOMPARE(ran.err.count(QLatin1Char('\n')), 1);
        QVERIFY2(ran.err.startsWith(QStringLiteral("tikmaraton: sonuç sayfası yazılamadı: ")),
                 qPrintable(ran.err));
        QVERIFY2(ran.err.contains(page), qPrintable(ran.err));
        QCOMPARE(int(typeAt(page)), type);
        QCOMPARE(namesIn(dir.path()), before);
        // For the dangling link this shows that its target was not created.
        QCOMPARE(QDir(other.path()).entryList(QDir::Files), QStringList{"kendi.html"});
        QFile file(own);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), ownBytes);
        // Qt also reports what the current user may do, beside the flags of the owner. Those user
        // flags are masked out, leaving the 0600 set above to compare.
        QCOMPARE(file.permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
                 QFile::ReadOwner | QFile::WriteOwner);
        if (kind == QLatin1String("link") || kind == QLatin1String("dangling")) {
            QCOMPARE(QFileInfo(page).symLinkTarget(),
                     kind == QLatin1String("link") ? own : missing);
        }
        if (kind == QLatin1String("folder")) {
            // A page or temporary file dropped inside the folder would not appear in the names
            // compared above.
            QVERIFY(QDir(page).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
        }
#endif
    }

    // A regular file there is replaced by the whole page and keeps its permissions; a new page
    // gets those of any new file the account makes (no execution, the account's mask).
    void replacesARegularFile_data() {
        QTest::addColumn<bool>("existing");
        QTest::addColumn<int>("permissions"); // of the file replaced
        // The two modes differ for group and others, so a page given one fixed mode would fail at
        // least one of these rows.
        QTest::newRow("the teacher's own, 0600")
            << true << int(QFile::ReadOwner | QFile::WriteOwner);
        QTest::newRow("a shared one, 0644")
            << true
            << int(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        // The 0 is a filler: for a new page the expected permissions are read from a sample file.
        QTest::newRow("new") << false << 0;
    }
    void replacesARegularFile() {
        QFETCH(bool, existing);
        QFETCH(int, permissions);
        QTemporaryDir dir;
        writePlace(dir.path());
        const QString page = dir.filePath(QStringLiteral("rapor.html"));
        const QString plain = dir.filePath(QStringLiteral("sade.txt"));
        QFile::Permissions wanted;
        if (existing) {
            QFile file(page);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The old file is long, so writing a shorter page over it without cutting it would
            // leave x's after the closing tag, where the check of the page's end finds them.
            QVERIFY(file.write(QByteArray(100000, 'x')) == 100000);
            file.close();
            QVERIFY(QFile::setPermissions(page, QFile::Permissions(permissions)));
            wanted = QFile::Permissions(permissions);
        } else {
            // A file made in the plain way shows what the account's mask leaves of the
            // permissions, so no mode needs to be assumed. It is removed before the run, because
            // the list of names at the end allows for the page alone.
            QFile file(plain);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.close();
            wanted = file.permissions();
            QVERIFY(QFile::remove(plain));
        }
        const CommandRun ran = runCommandIn({"--report", page}, dir.path());
        QCOMPARE(ran.status, 0);
        QVERIFY2(ran.err.isEmpty(), qPrintable(ran.err));
        QCOMPARE(int(typeAt(page)), int(std::filesystem::file_type::regular));
        const QString text = fileText(page);
        QVERIFY(text.startsWith(QStringLiteral("<!DOCTYPE html>")));
        QVERIFY(text.endsWith(QStringLiteral("</html>\n")));
#ifndef Q_OS_WIN
        // Execution is part of the mask, so a page that gained an execute permission would fail.
        // The flags of the current user are left out, as they are derived from the others.
        const QFile::Permissions mask = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                        QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                        QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
        QCOMPARE(QFileInfo(page).permissions() & mask, wanted & mask);
#else
        Q_UNUSED(wanted); // Windows keeps no POSIX permissions to compare
#endif
        // A temporary file used for the replacement must be gone by now.
        QCOMPARE(namesIn(dir.path()), QStringList{"rapor.html"});
    }

    // Without a file: the page in the cache folder, handed to the opener as that file's URL
    // and nothing else; when it cannot be opened, one line says where the page is.
    void withoutFileOpensTheCachedPage_data() {
        QTest::addColumn<bool>("opens");
        QTest::newRow("opened") << true;
        QTest::newRow("not opened") << false;
    }
    void withoutFileOpensTheCachedPage() {
        QFETCH(bool, opens);
        QTemporaryDir dir;
        writePlace(dir.path());
        // The cache path is shared by both rows and by earlier runs. An old page there would hide
        // a page that was not written. The result is ignored because there may be nothing to
        // remove.
        QFile::remove(reportCachePath());
        QList<QUrl> asked;
        const CommandRun ran =
            runCommandIn({"--report"}, dir.path(), {.open = [&](const QUrl& url) {
                             asked << url;
                             return opens;
                         }});
        // Comparing the whole list checks the number of calls as well: one call, with this URL.
        QCOMPARE(asked, QList<QUrl>{QUrl::fromLocalFile(reportCachePath())});
        QVERIFY(asked.front().isLocalFile());
        QVERIFY(reportCachePath().endsWith(QStringLiteral("/sonuclar.html")));
        // Checked in both rows: the page is complete even when the opener refuses it, and so the
        // message can point to it.
        QVERIFY(fileText(reportCachePath()).contains(QStringLiteral("<h2>Sınıflar</h2>")));
        QCOMPARE(ran.status, opens ? 0 : 1);
        QCOMPARE(ran.err.isEmpty(), opens);
        if (!opens) {
            QVERIFY(ran.err.contains(QDir::toNativeSeparators(reportCachePath())));
            QCOMPARE(ran.err.count(QLatin1Char('\n')), 1);
        }
    }

    void helpNamesIt() {
        QVERIFY(helpText().contains(QStringLiteral("--report [DOSYA]")));
    }
};

// This main creates no GUI application, so the tests run without a display.
QTEST_GUILESS_MAIN(TestReportCommand)
#include "test_report_command.moc"
