// Tests of the best list `eniyiler`: ranks, paging, the own row's blink, the time decode, the exit.
#include "app/controls.h"
#include "storage/history_format.h"
#include "storage/score_book.h"
#include "screens/bitis.h"
#include "screens/eniyiler.h"
#include "screens/sure.h"
#include "test_game.h"
#include "timing/timer_service.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QTimeZone>

#ifndef Q_OS_WIN
#include <fcntl.h>
#endif

using namespace tik;

namespace {

// Plays whole games in a TestGame and checks what the best list then shows: ranks, names, times,
// notices, buttons and the yellow frame. Most tests first put earlier records into the score file,
// then call playToBestList(), which drives the game through the result screen and returns the
// list, and then read the list's child controls by name. Time moves only by the test clock, so
// blink steps are checked to the millisecond. The earlier files have to be on disk before the game
// is played, because the list is built on the way. Rows are counted from 0 in the helpers, but
// from 1 in markRow().
const QColor kRowColour(0xC0, 0xFF, 0xC0);
// The frame colour in the lit half of the blink. yellowRows() knows this colour and kRowColour and
// takes no other for a normal state.
const QColor kYellow(0xFF, 0xFF, 0x00);

struct Seed {
    // writeScoreFile() encodes it with toLatin1(), which has no code for letters such as ş, so a
    // seed name with one would not reach the file as written.
    QString name; // ASCII
    qint64 score;
};

// Writes records to a score file as the game writes them: name CR LF, space digits space CR LF.
void writeScoreFile(const QString& folder, const std::vector<Seed>& seeds) {
    // The file is opened without Append, so seeds written to the same folder replace what was
    // there. QVERIFY leaves by a bare return, which is why this helper has to be void.
    QFile file(QDir(folder).filePath(QStringLiteral("fare.bmp")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    for (const Seed& seed : seeds) {
        file.write(seed.name.toLatin1() + "\r\n " + QByteArray::number(seed.score) + " \r\n");
    }
}

// The folders the game cannot write to: a folder named like the score file stands in its way,
// for every user, root included.
QString blockedFolder(const QString& folder) {
    // Opening a directory for writing fails whatever the rights are, so no permission bits have to
    // be set and undone. mkpath also makes the folder itself if it is not there yet.
    QDir().mkpath(QDir(folder).filePath(QStringLiteral("fare.bmp")));
    return folder;
}

// Plays a game to the best list: the name, the stopwatch stopped at `score`, the fourth tick of
// the result screen. The user folder is `userFolder`, or a fresh one in the program folder.
Eniyiler* playToBestList(TestGame& t, const QString& name, qint64 score,
                         const QString& userFolder = QString(),
                         std::optional<ScoreFiles> files = std::nullopt,
                         const QString& classText = QString()) {
    // A Score counts hundredths of a second and the clock counts milliseconds, hence the factor
    // 10: Score 9876 stops the watch 98760 ms after this moment.
    const std::int64_t start = t.clock().nowMs();
    t.startGame(name, classText);
    t.game().chain().stopTime(start + score * 10);
    // The clock is brought to the moment the watch stopped, so that the result screen opens at
    // that time and its ticks count from there.
    t.clock().set(start + score * 10);
    t.game().chain().open(QStringLiteral("bitis"));
    // The folders, and the score files if given, have to be in place before the clock advances
    // below, since the game is recorded and listed on the way to the best list.
    ScoreBook& book = t.game().scoreBook();
    book.setUserFolder(userFolder.isEmpty() ? QDir(t.folder()).filePath(QStringLiteral("user"))
                                            : userFolder);
    if (files.has_value()) {
        book.setScoreFiles(std::move(*files));
    }
    // Four seconds bring the fourth tick and with it the best list. They end just as the list
    // opens, so a test that advances 400 ms afterwards measures from the list's own start.
    t.advance(4000);
    return t.game().chain().screen<Eniyiler>(QStringLiteral("eniyiler"));
}

// Finds a label by the object name that arrayName() builds from the name and the row. findChild
// gives null when there is no such child, and the callers use the result at once, so name and row
// must exist.
Label* rowLabel(Eniyiler* e, const char* name, int row) {
    return e->findChild<Label*>(arrayName(QString::fromLatin1(name), row));
}

// The frame behind a row is the part whose colour blinks; row counts from 0 to kRows - 1.
Frame* rowFrame(Eniyiler* e, int row) {
    return e->findChild<Frame*>(arrayName(QStringLiteral("hs"), row));
}

QAbstractButton* button(Eniyiler* e, const char* name) {
    return e->findChild<QAbstractButton*>(QString::fromLatin1(name));
}

// Reads the five time labels in the order they are read on screen: hn5 holds the whole minutes and
// may have several digits, hn1 to hn4 hold one digit each, from tens of seconds down to
// hundredths. Score 9876 gives 1, 3, 8, 7, 6, that is 1 min 38.76 s.
QStringList timeOf(Eniyiler* e, int row) {
    QStringList digits;
    for (const char* name : {"hn5", "hn1", "hn2", "hn3", "hn4"}) {
        digits << rowLabel(e, name, row)->text();
    }
    return digits;
}

// The rows of the frames that are yellow now.
QList<int> yellowRows(Eniyiler* e) {
    QList<int> rows;
    for (int i = 0; i < Eniyiler::kRows; ++i) {
        if (rowFrame(e, i)->backgroundColour() == kYellow) {
            rows << i;
        } else if (rowFrame(e, i)->backgroundColour() != kRowColour) {
            // A frame in a third colour adds -1, which is no row, so a test that expects an empty
            // list or a certain row fails on it instead of passing it over.
            rows << -1;
        }
    }
    return rows;
}

// The time of a row without a record, and also of the Score 0.
const QStringList kZeros = {"0", "0", "0", "0", "0"};

// 24 earlier games, "Oyuncu 01" to "Oyuncu 24", with the Scores 100 to 2400.
std::vector<Seed> earlierGames() {
    std::vector<Seed> seeds;
    for (int k = 1; k <= 24; ++k) {
        // The number is padded to two digits with zeros: 7 becomes "Oyuncu 07". checkPage() builds
        // its expected names the same way.
        seeds.push_back(Seed{QStringLiteral("Oyuncu %1").arg(k, 2, 10, QLatin1Char('0')), 100 * k});
    }
    return seeds;
}

} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data is not a test itself: it
// supplies the rows for the slot of the same name, which then runs once for each row. The tests
// that play a game build their own TestGame, so none depends on another or on their order.
class TestEniyiler : public QObject {
    Q_OBJECT
private slots:
    void firstGameEver();
    void pagesThroughTwentyFiveRecords();
    void downButtonOnlyWithMoreThanTenRecords_data();
    void downButtonOnlyWithMoreThanTenRecords();
    void ownRowBlinksOnlyOnItsPage();
    void lowerOfTwoEqualOwnRecordsBlinks();
    void ownRowIsThisGamesNotAnEarlierOne_data();
    void ownRowIsThisGamesNotAnEarlierOne();
    void timeDecode_data();
    void timeDecode();
    void gameIsListedWhereverItCouldBeWritten_data();
    void gameIsListedWhereverItCouldBeWritten();
    void noticeSaysWhereTheGameWent_data();
    void noticeSaysWhereTheGameWent();
    void oneNoticeForEachOutcome_data();
    void oneNoticeForEachOutcome();
    void cikisEndsTheProgram();
    void namesAreShownWhole_data();
    void namesAreShownWhole();
    void titleNamesTheClass_data();
    void titleNamesTheClass();
    void classRanksItsOwnGames_data();
    void classRanksItsOwnGames();
};

// With no earlier score file the list holds just the game played. On the first page the rows
// without a record still carry their rank number, with "-" as the name and a zero time.
void TestEniyiler::firstGameEver() {
    TestGame t;
    Eniyiler* e = playToBestList(t, QStringLiteral("Kuş"), 9876);
    QVERIFY(e->isVisible());
    QCOMPARE(rowLabel(e, "sno", 0)->text(), QStringLiteral("1"));
    QCOMPARE(rowLabel(e, "Label2", 0)->text(), QStringLiteral("Kuş"));
    QCOMPARE(timeOf(e, 0), (QStringList{"1", "3", "8", "7", "6"}));
    for (int i = 1; i < Eniyiler::kRows; ++i) {
        QCOMPARE(rowLabel(e, "sno", i)->text(), QString::number(i + 1));
        QCOMPARE(rowLabel(e, "Label2", i)->text(), QStringLiteral("-"));
        QCOMPARE(timeOf(e, i), kZeros);
    }
    QVERIFY(button(e, "alt")->isHidden());
    QVERIFY(button(e, "ust")->isHidden());

    // markRow() counts from 1 and yellowRows() from 0, so 1 here and 0 below mean the same row.
    QCOMPARE(e->markRow(), std::optional<int>(1));
    QVERIFY(yellowRows(e).isEmpty());
    // The blink starts dark and changes every 400 ms. Stopping at 399 ms and then adding 1 ms pins
    // the exact moment; the next two steps show it going dark and lighting again.
    t.advance(399);
    QVERIFY(yellowRows(e).isEmpty());
    t.advance(1);
    QCOMPARE(yellowRows(e), QList<int>{0});
    t.advance(400);
    QVERIFY(yellowRows(e).isEmpty());
    t.advance(400);
    QCOMPARE(yellowRows(e), QList<int>{0});
}

void TestEniyiler::pagesThroughTwentyFiveRecords() {
    TestGame t;
    writeScoreFile(t.folder(), earlierGames());
    // 99999 is slower than the slowest earlier game, 2400, so this game takes rank 25, the last
    // one.
    Eniyiler* e = playToBestList(t, QStringLiteral("Sonuncu"), 99999);

    // Checks every row of a page and both paging buttons. The row number n counts from 1, while
    // the labels are looked up with n - 1. A failed check inside returns from the lambda only.
    auto checkPage = [&](int page, bool altShown, bool ustShown) {
        QCOMPARE(e->page(), page);
        for (int n = 1; n <= Eniyiler::kRows; ++n) {
            // Ranks run on from page to page: row 5 of page 2 is 2 * 10 + 5 = 25, the last record
            // here.
            const int rank = page * 10 + n;
            const QString where = QStringLiteral("page %1 row %2").arg(page).arg(n);
            if (rank <= 25) {
                const QString name = rank == 25
                                         ? QStringLiteral("Sonuncu")
                                         : QStringLiteral("Oyuncu %1").arg(rank, 2, 10, QChar('0'));
                QVERIFY2(rowLabel(e, "sno", n - 1)->text() == QString::number(rank),
                         qPrintable(where));
                QVERIFY2(rowLabel(e, "Label2", n - 1)->text() == name, qPrintable(where));
            } else {
                // A row past the last record on this later page shows "-" as its rank and an empty
                // name, unlike the first page, where the rank number stays and the name is "-".
                QVERIFY2(rowLabel(e, "sno", n - 1)->text() == QStringLiteral("-"),
                         qPrintable(where));
                QVERIFY2(rowLabel(e, "Label2", n - 1)->text().isEmpty(), qPrintable(where));
                QVERIFY2(timeOf(e, n - 1) == kZeros, qPrintable(where));
            }
        }
        QCOMPARE(!button(e, "alt")->isHidden(), altShown);
        QCOMPARE(!button(e, "ust")->isHidden(), ustShown);
    };

    checkPage(0, true, false);
    clickOn(button(e, "alt"));
    checkPage(1, true, true);
    clickOn(button(e, "alt"));
    checkPage(2, false, true);
    // 99999 is 16 whole minutes (96000) and a rest of 3999, read as 3, 9, 9, 9. Rank 25 stands at
    // index 4 of page 2.
    QCOMPARE(timeOf(e, 4), (QStringList{"16", "3", "9", "9", "9"}));
    clickOn(button(e, "ust"));
    // Page 1 is expected without the down button when reached from page 2, but with it when
    // reached from page 0. The button depends on the way taken as well as on the page, so the
    // order of these clicks matters.
    checkPage(1, false, true);
    clickOn(button(e, "ust"));
    checkPage(0, true, false);
    clickOn(button(e, "alt"));
    checkPage(1, true, true);
}

void TestEniyiler::downButtonOnlyWithMoreThanTenRecords_data() {
    QTest::addColumn<int>("earlier");
    QTest::addColumn<bool>("altShown");
    // The column counts the earlier games only; the game played adds one, so 9 and 10 lie on
    // either side of the limit of one full page.
    QTest::newRow("10 records") << 9 << false;
    QTest::newRow("11 records") << 10 << true;
}

void TestEniyiler::downButtonOnlyWithMoreThanTenRecords() {
    QFETCH(int, earlier);
    QFETCH(bool, altShown);
    TestGame t;
    std::vector<Seed> seeds = earlierGames();
    // Cuts the list to its fastest games. All of them stay below 5000, so the played game comes
    // last and none drops out.
    seeds.resize(earlier);
    writeScoreFile(t.folder(), seeds);
    Eniyiler* e = playToBestList(t, QStringLiteral("Ali"), 5000);
    QCOMPARE(!button(e, "alt")->isHidden(), altShown);
}

void TestEniyiler::ownRowBlinksOnlyOnItsPage() {
    TestGame t;
    writeScoreFile(t.folder(), earlierGames());
    // 1350 falls between 1300 and 1400, behind 13 earlier games. Rank 14 is on page 1 at index 3,
    // so the first page shown does not hold it.
    Eniyiler* e = playToBestList(t, QStringLiteral("Ali"), 1350); // rank 14

    QCOMPARE(e->markRow(), std::optional<int>());
    // Without the own row on the page the blink timer is off altogether, not just without effect.
    QVERIFY(!e->timer1()->isEnabled());
    t.advance(2000);
    QVERIFY(yellowRows(e).isEmpty());

    clickOn(button(e, "alt"));
    QCOMPARE(rowLabel(e, "sno", 3)->text(), QStringLiteral("14"));
    QCOMPARE(rowLabel(e, "Label2", 3)->text(), QStringLiteral("Ali"));
    QCOMPARE(e->markRow(), std::optional<int>(4));
    // The first 400 ms count from the page change, not from the opening of the list: 2000 ms have
    // already gone by and the frame is still dark.
    t.advance(399);
    QVERIFY(yellowRows(e).isEmpty());
    t.advance(1);
    QCOMPARE(yellowRows(e), QList<int>{3});
    t.advance(400);
    QVERIFY(yellowRows(e).isEmpty());
    t.advance(400);
    QCOMPARE(yellowRows(e), QList<int>{3});

    // Paging away while the frame is yellow leaves no yellow frame and nothing blinking.
    clickOn(button(e, "ust"));
    QVERIFY(yellowRows(e).isEmpty());
    QVERIFY(!e->timer1()->isEnabled());
    t.advance(2000);
    QVERIFY(yellowRows(e).isEmpty());
}

void TestEniyiler::lowerOfTwoEqualOwnRecordsBlinks() {
    TestGame t;
    // Sorted with the new game, the Scores are 100, 9876, 9876, 20000. Name and Score cannot tell
    // the two middle rows apart, and the lower one, index 2, has to be the one marked.
    writeScoreFile(t.folder(), {{"Ali", 100}, {"Kus", 9876}, {"Veli", 20000}});
    Eniyiler* e = playToBestList(t, QStringLiteral("Kus"), 9876);
    QCOMPARE(rowLabel(e, "Label2", 1)->text(), QStringLiteral("Kus"));
    QCOMPARE(rowLabel(e, "Label2", 2)->text(), QStringLiteral("Kus"));
    QCOMPARE(e->markRow(), std::optional<int>(3));
    t.advance(400);
    QCOMPARE(yellowRows(e), QList<int>{2});
}

void TestEniyiler::ownRowIsThisGamesNotAnEarlierOne_data() {
    QTest::addColumn<qint64>("earlier");
    QTest::addColumn<int>("ownRow");
    // ownRow counts from 1 like markRow(). With the earlier Score 500 the played 9876 comes
    // second, with 20000 it comes first.
    QTest::newRow("earlier game faster") << qint64(500) << 2;
    QTest::newRow("earlier game slower") << qint64(20000) << 1;
}

// The pupil played before under the same name: only this game's row (name and Score) blinks.
void TestEniyiler::ownRowIsThisGamesNotAnEarlierOne() {
    QFETCH(qint64, earlier);
    QFETCH(int, ownRow);
    TestGame t;
    writeScoreFile(t.folder(), {{"Kus", earlier}});
    Eniyiler* e = playToBestList(t, QStringLiteral("Kus"), 9876);
    QCOMPARE(rowLabel(e, "Label2", 0)->text(), QStringLiteral("Kus"));
    QCOMPARE(rowLabel(e, "Label2", 1)->text(), QStringLiteral("Kus"));
    QCOMPARE(e->markRow(), std::optional<int>(ownRow));
    t.advance(400);
    QCOMPARE(yellowRows(e), QList<int>{ownRow - 1});
    // Both rows bear the same name, so only the time proves that the blinking one belongs to this
    // game.
    QCOMPARE(timeOf(e, ownRow - 1), (QStringList{"1", "3", "8", "7", "6"}));
}

void TestEniyiler::timeDecode_data() {
    QTest::addColumn<qint64>("score");
    QTest::addColumn<QStringList>("digits");
    QTest::newRow("9876") << qint64(9876) << QStringList{"1", "3", "8", "7", "6"};
    QTest::newRow("123456") << qint64(123456) << QStringList{"20", "3", "4", "5", "6"};
    QTest::newRow("0") << qint64(0) << kZeros;
    // 5999 and 6000 stand on either side of a full minute: 59.99 s has no minutes, and one
    // hundredth more carries over to 1 and four zeros.
    QTest::newRow("5999") << qint64(5999) << QStringList{"0", "5", "9", "9", "9"};
    QTest::newRow("6000") << qint64(6000) << QStringList{"1", "0", "0", "0", "0"};
    // 18000000000007 is 3000000000 * 6000 + 7. The minutes alone exceed a signed 32-bit integer,
    // so the decode has to stay in 64 bits to the end.
    QTest::newRow("past 32 bits") << qint64(18000000000007)
                                  << QStringList{"3000000000", "0", "0", "0", "7"};
}

void TestEniyiler::timeDecode() {
    QFETCH(qint64, score);
    QFETCH(QStringList, digits);
    TestGame t;
    writeScoreFile(t.folder(), {{"Zaman", score}});
    // The own game is slower than any row of the table, so the record above is row 1.
    Eniyiler* e = playToBestList(t, QStringLiteral("Ali"), 999 * 6000 + 5999 + 3000000000LL * 6000);
    QCOMPARE(rowLabel(e, "Label2", 0)->text(), QStringLiteral("Zaman"));
    QCOMPARE(timeOf(e, 0), digits);
}

void TestEniyiler::gameIsListedWhereverItCouldBeWritten_data() {
    QTest::addColumn<bool>("userFolderWritable");
    QTest::addColumn<QString>("notice");
    QTest::newRow("user folder takes it") << true << Eniyiler::kOnlyThisAccountText;
    QTest::newRow("written nowhere") << false << Eniyiler::kNotSavedText;
}

void TestEniyiler::gameIsListedWhereverItCouldBeWritten() {
    QFETCH(bool, userFolderWritable);
    QFETCH(QString, notice);
    TestGame t;
    // The program folder is blocked in both cases; the table decides only whether the user folder
    // can take the game instead.
    blockedFolder(t.folder());
    const QString user = QDir(t.folder()).filePath(QStringLiteral("user"));
    QDir().mkpath(user);
    if (!userFolderWritable) {
        blockedFolder(user);
    }
    Eniyiler* e = playToBestList(t, QStringLiteral("Kuş"), 9876, user);

    QCOMPARE(t.game().scoreBook().outcome(),
             std::optional(userFolderWritable ? ScoreFiles::Outcome::SavedInUserFolder
                                              : ScoreFiles::Outcome::NotSaved));
    auto* label = e->findChild<Label*>(QStringLiteral("kayitUyari"));
    QVERIFY(!label->isHidden());
    QCOMPARE(label->text(), notice);
    // The comparison above follows the constant whatever it says. Here the wording itself is
    // pinned, so a change to the text has to be made in both places.
    QCOMPARE(Eniyiler::kNotSavedText,
             QStringLiteral("Sonuç kaydedilemedi: skor dosyasına yazılamıyor."));

    // Exactly one record: the game is neither lost when no file took it nor listed twice when the
    // user folder did.
    QCOMPARE(e->records().size(), std::size_t(1));
    QCOMPARE(rowLabel(e, "Label2", 0)->text(), QStringLiteral("Kuş"));
    QCOMPARE(timeOf(e, 0), (QStringList{"1", "3", "8", "7", "6"}));
    t.advance(400);
    QCOMPARE(yellowRows(e), QList<int>{0});
}

void TestEniyiler::noticeSaysWhereTheGameWent_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("notice"); // empty: none shown
    QTest::addColumn<QStringList>("names");
    // The lab list stands alone here: Ali and Veli, who are in the program folder's file, do not
    // appear. In the other cases their records and the new game are ranked together, 9876 between
    // 100 and 20000.
    QTest::newRow("saved in the lab folder")
        << QStringLiteral("lab") << QString() << QStringList{"Lab", "Kuş"};
    QTest::newRow("lab folder missing: kept on this PC")
        << QStringLiteral("lab missing") << Eniyiler::kNotInLabListText
        << QStringList{"Ali", "Kuş", "Veli"};
#ifndef Q_OS_WIN
    QTest::newRow("program folder held: kept on this account, lists merged")
        << QStringLiteral("program locked") << Eniyiler::kOnlyThisAccountText
        << QStringList{"Ali", "Kuş", "Veli"};
#endif
    QTest::newRow("setting unusable: kept on this PC")
        << QStringLiteral("setting unusable") << Eniyiler::kSettingUnusableText
        << QStringList{"Ali", "Kuş", "Veli"};
#ifndef Q_OS_WIN
    QTest::newRow("setting unusable, program folder held: the setting is the cause")
        << QStringLiteral("setting unusable, program locked") << Eniyiler::kSettingUnusableText
        << QStringList{"Ali", "Kuş", "Veli"};
#endif
}

void TestEniyiler::noticeSaysWhereTheGameWent() {
    QFETCH(QString, how);
    QFETCH(QString, notice);
    QFETCH(QStringList, names);
    TestGame t;
    writeScoreFile(t.folder(), {{"Ali", 100}, {"Veli", 20000}});
    const QString lab = QDir(t.folder()).filePath(QStringLiteral("lab"));
    const QString user = QDir(t.folder()).filePath(QStringLiteral("user"));
    if (how == QLatin1String("lab")) {
        // The folder is made in this one case. In "lab missing" the setting below names the same
        // path, which then does not exist.
        QDir().mkpath(lab);
        writeScoreFile(lab, {{"Lab", 50}});
    }
    // Declared at function level because the lock set below lasts only while this file stays open,
    // and it has to hold until the game has been played.
    QFile held(QDir(t.folder()).filePath(QStringLiteral("fare.bmp")));
#ifndef Q_OS_WIN
    if (how.endsWith(QLatin1String("program locked"))) {
        // A write lock needs a descriptor open for writing. ReadWrite gives that without emptying
        // the file, so the records of Ali and Veli remain.
        QVERIFY(held.open(QIODevice::ReadWrite));
        // Zeroed as a whole: with start and length 0 the lock covers the entire file, and this
        // kind of lock requires l_pid to be 0.
        struct flock range {};
        range.l_type = F_WRLCK;
        range.l_whence = SEEK_SET;
        // An open file description lock also stands against other opens within the same process.
        // An ordinary fcntl lock belongs to the process and would not keep the game out, as the
        // game runs in this one.
        QCOMPARE(::fcntl(held.handle(), F_OFD_SETLK, &range), 0);
    }
#endif
    ScoreSetup setup;
    setup.setting = LabSetting{lab, QString(), true};
    if (how.startsWith(QLatin1String("setting unusable"))) {
        setup.setting = LabSetting{QString(), "sahibi root değil", true};
    } else if (how == QLatin1String("program locked")) {
        // With no lab folder set, the program folder is the first choice, and its lock sends the
        // game to the user folder.
        setup.setting.folder.clear();
    }
    ScoreFiles files = ScoreFiles::forProgram(setup, t.folder(), user);
    // A held lock is given up at once, so the locked cases do not spend real time waiting.
    files.setLockWait(std::chrono::milliseconds(0));
    Eniyiler* e = playToBestList(t, QStringLiteral("Kuş"), 9876, user, std::move(files));

    auto* label = e->findChild<Label*>(QStringLiteral("kayitUyari"));
    // An empty notice stands for a hidden label; its text is then not looked at.
    QCOMPARE(!label->isHidden(), !notice.isEmpty());
    if (!notice.isEmpty()) {
        QCOMPARE(label->text(), notice);
    }
    QStringList shown;
    for (int i = 0; i < names.size(); ++i) {
        shown << rowLabel(e, "Label2", i)->text();
    }
    QCOMPARE(shown, names);
    // indexOf() counts from 0, as yellowRows() does, so the index can be compared without a shift.
    const int ownRow = int(names.indexOf(QStringLiteral("Kuş")));
    t.advance(400);
    QCOMPARE(yellowRows(e), QList<int>{ownRow});
}

void TestEniyiler::oneNoticeForEachOutcome_data() {
    // The outcome travels as an int, so the enum need not be known to Qt's type system as a column
    // type; the test casts it back.
    QTest::addColumn<int>("outcome");
    QTest::addColumn<bool>("settingUnusable");
    QTest::addColumn<QString>("notice");
    using Outcome = ScoreFiles::Outcome;
    QTest::newRow("saved") << int(Outcome::Saved) << false << QString();
    QTest::newRow("fallback") << int(Outcome::SavedInFallback) << false
                              << Eniyiler::kNotInLabListText;
    QTest::newRow("user folder") << int(Outcome::SavedInUserFolder) << false
                                 << Eniyiler::kOnlyThisAccountText;
    QTest::newRow("not saved") << int(Outcome::NotSaved) << false << Eniyiler::kNotSavedText;
    // The setting is why the game stayed on this PC, wherever on it the game went.
    QTest::newRow("setting unusable, saved")
        << int(Outcome::Saved) << true << Eniyiler::kSettingUnusableText;
    QTest::newRow("setting unusable, fallback")
        << int(Outcome::SavedInFallback) << true << Eniyiler::kSettingUnusableText;
    QTest::newRow("setting unusable, user folder")
        << int(Outcome::SavedInUserFolder) << true << Eniyiler::kSettingUnusableText;
    // Kept nowhere: no other notice would be true.
    QTest::newRow("setting unusable, not saved")
        << int(Outcome::NotSaved) << true << Eniyiler::kNotSavedText;
    // Told to write and not heard from: neither "saved" nor "not saved" would be true.
    QTest::newRow("not confirmed")
        << int(Outcome::NotConfirmed) << false << Eniyiler::kNotConfirmedText;
    QTest::newRow("setting unusable, not confirmed")
        << int(Outcome::NotConfirmed) << true << Eniyiler::kNotConfirmedText;
}

void TestEniyiler::oneNoticeForEachOutcome() {
    QFETCH(int, outcome);
    QFETCH(bool, settingUnusable);
    QFETCH(QString, notice);
    // An empty folder together with a reason text describes an unusable setting; both empty means
    // that no lab folder is set. noticeText() needs only the outcome and this setting, so no game
    // is played here.
    const LabSetting setting{
        QString(), settingUnusable ? QStringLiteral("göreli bir yol (lab)") : QString(), true};
    QCOMPARE(Eniyiler::noticeText(ScoreFiles::Outcome(outcome), setting), notice);
}

void TestEniyiler::cikisEndsTheProgram() {
    TestGame t;
    Eniyiler* e = playToBestList(t, QStringLiteral("Ali"), 500);
    QAbstractButton* cikis = button(e, "cikis");
    QCOMPARE(cikis->text(), QStringLiteral("Çıkış"));
    QVERIFY(!cikis->icon().isNull());
    QVERIFY(!button(e, "alt")->icon().isNull());
    QVERIFY(!button(e, "ust")->icon().isNull());
    QVERIFY(!t.ended());
    clickOn(cikis);
    QVERIFY(t.ended());
    // The own row is on the first page, so its blink would have been due after 400 ms. A count
    // still at 0 after 2000 ms shows that nothing ticks once the program has ended.
    t.advance(2000);
    QCOMPARE(e->ticks(), 0);
}

void TestEniyiler::namesAreShownWhole_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("name");
    // Each name is tried at both sizes, so that both scales of the design are covered.
    for (const QString& name : widestNames()) {
        QTest::addRow("800x600 %s", qPrintable(name)) << QSize(800, 600) << name;
        QTest::addRow("1920x1080 %s", qPrintable(name)) << QSize(1920, 1080) << name;
    }
}

// Every name cell shows its name whole, on one line, at the design's font or smaller; after a
// page change and a resize as well.
void TestEniyiler::namesAreShownWhole() {
    QFETCH(QSize, size);
    QFETCH(QString, name);
    TestGame t(size);
    writeScoreFile(t.folder(), earlierGames());
    // 50 beats the fastest earlier game, 100, so the name under test is at index 0 of the first
    // page and is seen without paging.
    Eniyiler* e = playToBestList(t, name, 50);
    const double namePoints = 24;
    // The pixel limit is worked out anew on each call, so after the resize the labels are measured
    // against the new size. notShownWhole() returns an empty text when the name fits, else the
    // reason, which goes into the failure message.
    auto check = [&] {
        for (int row = 0; row < Eniyiler::kRows; ++row) {
            const QString why = notShownWhole(rowLabel(e, "Label2", row),
                                              t.game().shell().design().fontPixels(namePoints));
            QVERIFY2(why.isEmpty(), qPrintable(QStringLiteral("row %1: %2").arg(row).arg(why)));
        }
    };
    QCOMPARE(rowLabel(e, "Label2", 0)->text(), name);
    check();
    clickOn(button(e, "alt"));
    check();
    clickOn(button(e, "ust"));
    QCOMPARE(rowLabel(e, "Label2", 0)->text(), name);
    // Switches to the other of the two sizes, so one row checks growing and the other shrinking,
    // on a list that is already filled.
    t.game().shell().stage().setWindowedSize(size == QSize(800, 600) ? QSize(1920, 1080)
                                                                     : QSize(800, 600));
    check();
}

void TestEniyiler::titleNamesTheClass_data() {
    QTest::addColumn<QString>("classText"); // chosen on the entry screen; empty: classes off
    QTest::addColumn<QString>("title");
    QTest::addColumn<QByteArray>("classLine"); // the score log's third line, without CR LF
    QTest::newRow("off") << QString() << QStringLiteral("En iyiler sayfası") << QByteArray();
    QTest::newRow("5A") << QStringLiteral("5A") << QStringLiteral("En iyiler sayfası — 5A")
                        << QByteArray("5A");
    QTest::newRow("ten characters")
        << QStringLiteral("ÇĞİÖŞÜçğıö") << QStringLiteral("En iyiler sayfası — ÇĞİÖŞÜçğıö")
        << QByteArray("\xC7\xD0\xDD\xD6\xDE\xDC\xE7\xF0\xFD\xF6");
}

// With classes on, the title names the pupil's class, on one line at the design's font or
// smaller; the class is the score log's third line, the score file unchanged.
void TestEniyiler::titleNamesTheClass() {
    QFETCH(QString, classText);
    QFETCH(QString, title);
    QFETCH(QByteArray, classLine);
    TestGame t;
    if (!classText.isEmpty()) {
        // The classes are set before the game starts, since the class is chosen at the start. With
        // an empty classText they are left alone, which is the "off" case.
        t.game().setClasses({QStringLiteral("5A"), classText});
    }
    Eniyiler* e =
        playToBestList(t, QStringLiteral("Kuş"), 9876, QString(), std::nullopt, classText);
    auto* label = e->findChild<Label*>(QStringLiteral("Label1"));
    QCOMPARE(label->text(), title);
    // The title is held to one line only when it carries a class; with classes off the label keeps
    // its other mode and its size is not checked.
    QCOMPARE(label->isOneLine(), !classText.isEmpty());
    if (label->isOneLine()) {
        const QString why = notShownWhole(label, t.game().shell().design().fontPixels(36));
        QVERIFY2(why.isEmpty(), qPrintable(why));
    }
    // The score file has one byte for each letter, ş being FE, and just two lines for a game. This
    // holds for every row of the table: the class never gets in here.
    QCOMPARE(t.scoreFile(), QByteArray("Ku\xFE\r\n 9876 \r\n"));
    QFile log(QDir(t.folder()).filePath(ScoreFiles::kScoreLogName));
    QVERIFY(log.open(QIODevice::ReadOnly));
    // The log repeats the score file's two lines and adds a third for the class. With classes off
    // that third line is still there, empty, so a record has three lines either way.
    QCOMPARE(log.readAll(), QByteArray("Ku\xFE\r\n 9876 \r\n") + classLine + "\r\n");
}

void TestEniyiler::classRanksItsOwnGames_data() {
    QTest::addColumn<QString>("classText"); // the pupil's; empty: classes off
    QTest::addColumn<QStringList>("names"); // the rows shown, in rank order
    // The played game, Ali with 5000, falls between Ada with 100 and Ece with 9000. Leaving out
    // the games of the other class gives the lists below; 7C has no earlier game, so Ali stands
    // alone.
    QTest::newRow("off: every game") << QString() << QStringList{"Can", "Ada", "Ali", "Ece", "Efe"};
    QTest::newRow("6B: its own games") << QStringLiteral("6B") << QStringList{"Can", "Ali", "Efe"};
    QTest::newRow("5A: its own games") << QStringLiteral("5A") << QStringList{"Ada", "Ali", "Ece"};
    QTest::newRow("7C: the game alone") << QStringLiteral("7C") << QStringList{"Ali"};
}

// With classes on, the best list ranks the games of the pupil's class, from the history; off,
// every game of the score file, as ever.
void TestEniyiler::classRanksItsOwnGames() {
    QFETCH(QString, classText);
    QFETCH(QStringList, names);
    TestGame t;
    struct Earlier {
        const char* name;
        const char* classText;
        qint64 score;
    };
    const Earlier earlier[] = {
        {"Ada", "5A", 100}, {"Can", "6B", 50}, {"Ece", "5A", 9000}, {"Efe", "6B", 12000}};
    std::vector<Seed> seeds;
    // The same games go into both files: the score file has no classes and serves the "off" case,
    // the history carries the class of each game. The header has to come before the first record
    // line.
    QByteArray history = historyHeader();
    for (const Earlier& game : earlier) {
        seeds.push_back(Seed{QString::fromLatin1(game.name), game.score});
        HistoryRecord record;
        record.playedAt = QDateTime(QDate(2026, 12, 1), QTime(10, 0), QTimeZone::utc());
        record.name = QString::fromLatin1(game.name);
        record.classText = QString::fromLatin1(game.classText);
        record.account = QStringLiteral("ogrenci");
        record.computer = QStringLiteral("lab-1");
        record.total = game.score;
        // The four task times add up to the total: for Can, 47 + 1 + 1 + 1 = 50.
        record.taskTimes = {game.score - 3, 1, 1, 1};
        record.version = QStringLiteral("1.0.0");
        history += historyLine(record);
    }
    writeScoreFile(t.folder(), seeds);
    QFile file(QDir(t.folder()).filePath(kHistoryName));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(history);
    // Closing writes out what QFile still buffers. The object lives to the end of the test, so
    // without this the game could read an incomplete history.
    file.close();
    if (!classText.isEmpty()) {
        t.game().setClasses({QStringLiteral("5A"), QStringLiteral("6B"), QStringLiteral("7C")});
    }
    Eniyiler* e =
        playToBestList(t, QStringLiteral("Ali"), 5000, QString(), std::nullopt, classText);
    QStringList shown;
    for (int row = 0; row < Eniyiler::kRows; ++row) {
        // On the first page "-" as the name marks a row without a record, so what is left is the
        // list of games in rank order.
        if (rowLabel(e, "Label2", row)->text() != QLatin1String("-")) {
            shown << rowLabel(e, "Label2", row)->text();
        }
    }
    QCOMPARE(shown, names);
    // The index counts from 0 and markRow() from 1, hence the added 1: Ali is third with classes
    // off, which is index 2.
    QCOMPARE(e->markRow(), std::optional<int>(int(names.indexOf(QStringLiteral("Ali"))) + 1));
}

// Supplies main() and the application object the controls need. The moc output is included below
// because a class with Q_OBJECT is defined in a source file, not in a header.
QTEST_MAIN(TestEniyiler)
#include "test_eniyiler.moc"
