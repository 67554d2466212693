// Tests of the command line: the options, the teacher's list in the best list's order, its CSV,
// the list of an empty or missing score file, and the check of where the games go.
#include "app/controls.h"
#include "command_run.h"
#include "cut_answers.h"
#include "program/command_line.h"
#include "screens/eniyiler.h"
#include "storage/folder_job.h"
#include "storage/history_format.h"
#include "storage/score_places.h"
#include "storage/score_setup.h"
#include "storage/startup_settings.h"
#include "test_game.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace tik;

namespace {

using Action = CommandLine::Action;

// A game of the history, played on `day` in `classText`.
HistoryRecord historyGame(const QString& name, qint64 total, const QString& classText,
                          const QDate& day) {
    HistoryRecord record;
    // The offset is fixed at 10800 seconds, three hours ahead of UTC, so the written and listed
    // times do not depend on the time zone of the computer running the tests.
    record.playedAt = QDateTime(day, QTime(10, 23, 5), Qt::OffsetFromUTC, 10800);
    record.name = name;
    record.classText = classText;
    record.account = QStringLiteral("ogr");
    record.computer = QStringLiteral("pc1");
    record.total = total;
    // The four task times add up to the total: 9876 gives 9873, 1, 1 and 1. A total below 3 would
    // make the first one negative.
    record.taskTimes = {total - 3, 1, 1, 1};
    // The counts differ from one another, so two columns exchanged in the table would show.
    record.wrongMoves = {1, 0, 12, 3};
    record.version = QStringLiteral("1.0.0");
    return record;
}

// Four games of two classes on three days; the score file beside them holds them too.
std::vector<HistoryRecord> historyGames() {
    // The days rise but the totals do not, so file order and order by time can be told apart.
    // Class 5A has three games and 5B one; two games share the last day, and one name comes twice.
    return {historyGame(QStringLiteral("Ayşe"), 9876, QStringLiteral("5A"), QDate(2026, 12, 1)),
            historyGame(QStringLiteral("Bora"), 8000, QStringLiteral("5B"), QDate(2026, 12, 7)),
            historyGame(QStringLiteral("Ayşe"), 7000, QStringLiteral("5A"), QDate(2026, 12, 14)),
            historyGame(QStringLiteral("Cem"), 123456, QStringLiteral("5A"), QDate(2026, 12, 14))};
}

void writeHistory(const QString& folder, const std::vector<HistoryRecord>& records,
                  const QByteArray& more = QByteArray()) {
    // Writes the header, then the records in the order given, then `more` as it stands. That last
    // part lets a test add damaged lines which historyLine would not produce.
    QByteArray bytes = historyHeader();
    for (const HistoryRecord& record : records) {
        bytes += historyLine(record);
    }
    QFile file(QDir(folder).filePath(ScoreFiles::kHistoryName));
    // A failed check marks the test as failed but returns from this helper alone, so the caller
    // runs on.
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes + more), bytes.size() + more.size());
}

// Takes raw bytes so that a test can write an empty file or names as a hand-edited file holds
// them; recordBytes builds the regular form.
void writeScoreFile(const QString& folder, const QByteArray& bytes) {
    QFile file(QDir(folder).filePath(ScoreFiles::kScoreFileName));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray recordBytes(const std::vector<ScoreRecord>& records) {
    QByteArray bytes;
    for (const ScoreRecord& r : records) {
        // One game is two lines: {"Ali", 5} becomes "Ali" and " 5 ", both ended by CR LF, with the
        // name in Windows-1254.
        bytes += toWindows1254(r.name) + "\r\n " + QByteArray::number(r.score) + " \r\n";
    }
    return bytes;
}

// 25 games with many equal Scores, so that the exchange sort's own order of equals shows.
std::vector<ScoreRecord> manyGames() {
    std::vector<ScoreRecord> records;
    for (int i = 0; i < 25; ++i) {
        // The Scores repeat after twelve games: numbers 0, 12 and 24 all get 9000, and number 2
        // gets 9000 - 2000 + 1000 = 8000, as number 1 + 12 × 0 gets 8500. Nine different values
        // are spread over the 25 games, while the numbered names keep equal ones apart.
        records.push_back(ScoreRecord{QStringLiteral("Öğrenci %1").arg(i),
                                      9000 - (i % 4) * 1000 + (i % 3) * 500});
    }
    return records;
}

using scorechecks::CutAnswers;

ScoreFiles::JobStarter cutShare(const QByteArray& part, bool readError) {
    // Stands in for the reading of a folder: whatever the job asks, it gets the same partial
    // answer. The bytes are captured by value, since the starter is called after this function has
    // returned.
    return [part, readError](const FolderJob&) -> std::unique_ptr<ScoreFiles::Answers> {
        return std::make_unique<CutAnswers>(part, readError);
    };
}

} // namespace

// Two layers are tested: parseCommandLine alone for what the arguments mean, and the whole command
// for its output, error text and exit status. Tests that need files use a folder of their own, so
// they leave nothing to one another.
class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    void options_data() {
        QTest::addColumn<QStringList>("arguments");
        // The action is kept as an int here and compared as one in options().
        QTest::addColumn<int>("action");
        QTest::addColumn<bool>("csv");
        QTest::newRow("none: the game") << QStringList() << int(Action::Play) << false;
        QTest::newRow("list") << QStringList{"--list"} << int(Action::List) << false;
        QTest::newRow("list csv") << QStringList{"--list", "--csv"} << int(Action::List) << true;
        QTest::newRow("csv list") << QStringList{"--csv", "--list"} << int(Action::List) << true;
        QTest::newRow("help") << QStringList{"--help"} << int(Action::Help) << false;
        QTest::newRow("-h") << QStringList{"-h"} << int(Action::Help) << false;
        QTest::newRow("version") << QStringList{"--version"} << int(Action::Version) << false;
        QTest::newRow("unknown") << QStringList{"--lsit"} << int(Action::Wrong) << false;
        QTest::newRow("an argument") << QStringList{"fare.bmp"} << int(Action::Wrong) << false;
        // Options of the Qt library are not passed through: they count as unknown like any other
        // word.
        QTest::newRow("Qt's own") << QStringList{"-platform", "xcb"} << int(Action::Wrong) << false;
        QTest::newRow("csv alone") << QStringList{"--csv"} << int(Action::Wrong) << false;
        QTest::newRow("list, unknown")
            << QStringList{"--list", "--x"} << int(Action::Wrong) << false;
        QTest::newRow("check") << QStringList{"--check"} << int(Action::Check) << false;
        // Repeating a mode is accepted, while two different modes are refused, as the rows below
        // show.
        QTest::newRow("check twice")
            << QStringList{"--check", "--check"} << int(Action::Check) << false;
        QTest::newRow("check list")
            << QStringList{"--check", "--list"} << int(Action::Wrong) << false;
        QTest::newRow("list check")
            << QStringList{"--list", "--check"} << int(Action::Wrong) << false;
        QTest::newRow("check csv")
            << QStringList{"--check", "--csv"} << int(Action::Wrong) << false;
        QTest::newRow("list class")
            << QStringList{"--list", "--class", "5A"} << int(Action::List) << false;
        // Options may come before the mode they belong to, so whether --class is allowed can be
        // decided only after the whole line has been read.
        QTest::newRow("list class=")
            << QStringList{"--class=5A", "--list", "--csv"} << int(Action::List) << true;
        QTest::newRow("history") << QStringList{"--history"} << int(Action::History) << false;
        QTest::newRow("history csv, all filters")
            << QStringList{"--csv",   "--history",  "--class", "5A",     "--since=2026-12-01",
                           "--until", "2026-12-31", "--name",  "Ayşe Ak"}
            << int(Action::History) << true;
        QTest::newRow("class alone") << QStringList{"--class", "5A"} << int(Action::Wrong) << false;
        QTest::newRow("class without its value")
            << QStringList{"--list", "--class"} << int(Action::Wrong) << false;
        QTest::newRow("empty class")
            << QStringList{"--list", "--class="} << int(Action::Wrong) << false;
        QTest::newRow("class twice") << QStringList{"--list", "--class", "5A", "--class", "5B"}
                                     << int(Action::Wrong) << false;
        // Days and names narrow the history; the plain list accepts a class but not these.
        QTest::newRow("since with list")
            << QStringList{"--list", "--since", "2026-12-01"} << int(Action::Wrong) << false;
        QTest::newRow("name with list")
            << QStringList{"--list", "--name", "Ali"} << int(Action::Wrong) << false;
        QTest::newRow("history list")
            << QStringList{"--history", "--list"} << int(Action::Wrong) << false;
        QTest::newRow("history check")
            << QStringList{"--check", "--history"} << int(Action::Wrong) << false;
        QTest::newRow("history, unknown")
            << QStringList{"--history", "--sinse", "2026-12-01"} << int(Action::Wrong) << false;
        // Some of these are not days of the calendar (month 13, 30 February), others are days in
        // another form: a short year, no leading zeros, dots, a letter or a space too many. The
        // form has to be exact as well as the day.
        for (const char* date : {"2026-13-01", "2026-02-30", "26-12-01", "2026-1-5", "14.12.2026",
                                 "2026-12-01x", "bugün", " 2026-12-01"}) {
            QTest::newRow(qPrintable(QStringLiteral("bad date %1").arg(date)))
                << QStringList{"--history", "--since", QString::fromUtf8(date)}
                << int(Action::Wrong) << false;
        }
        // 2028 is a leap year, so 29 February is a real day and must pass where 30 February does
        // not.
        QTest::newRow("leap day") << QStringList{"--history", "--until", "2028-02-29"}
                                  << int(Action::History) << false;
    }

    void historyOptionsNarrowTheGames() {
        // Mixes the two ways to give a value, as the next argument and after "=", and checks that
        // each one lands in its own field of the filter.
        const CommandLine command =
            parseCommandLine({"--history", "--class", "5A", "--since", "2026-12-01",
                              "--until=2026-12-31", "--name", QStringLiteral("Ayşe")});
        QCOMPARE(command.filter.classText, QStringLiteral("5A"));
        QCOMPARE(command.filter.name, QStringLiteral("Ayşe"));
        QCOMPARE(command.filter.since, std::optional<QDate>(QDate(2026, 12, 1)));
        QCOMPARE(command.filter.until, std::optional<QDate>(QDate(2026, 12, 31)));
        // A value is taken as it is, even when it looks like an option.
        QCOMPARE(parseCommandLine({"--history", "--name", "--help"}).filter.name,
                 QStringLiteral("--help"));
    }

    // A bad date or option: one Turkish line naming it, and exit status 2; nothing on stdout.
    void badDateIsOneLineAndStatusTwo_data() {
        QTest::addColumn<QStringList>("arguments");
        // This is the value as it must appear in the message, which is not quite as typed: the
        // escape character and the bell are replaced by "?", so that they cannot act on a
        // terminal.
        QTest::addColumn<QString>("named");
        QTest::newRow("since") << QStringList{"--history", "--since", "2026-02-30"}
                               << QStringLiteral("2026-02-30");
        QTest::newRow("until") << QStringList{"--history", "--until=31.12.2026"}
                               << QStringLiteral("31.12.2026");
        QTest::newRow("escape in the value")
            << QStringList{"--history", "--since", "\x1b[2J2026"} << QStringLiteral("?[2J2026");
        QTest::newRow("escape in an option")
            << QStringList{"--history", "\x1b]0;x\x07"} << QStringLiteral("?]0;x?");
    }
    void badDateIsOneLineAndStatusTwo() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, named);
        QTemporaryDir dir;
        const CommandRun listed = runCommandIn(arguments, dir.path());
        QCOMPARE(listed.status, 2);
        QVERIFY(listed.out.isEmpty());
        // One newline in the text and that one at its end together mean exactly one line.
        QCOMPARE(listed.err.count(QLatin1Char('\n')), 1);
        QVERIFY(listed.err.endsWith(QLatin1Char('\n')));
        QVERIFY2(listed.err.contains(named), qPrintable(listed.err));
        QVERIFY(!listed.err.contains(QChar(0x1b)));
    }

    // --history: the games in file order as a table, aligned, times as the list shows them;
    // filtered by class, days and name; damaged lines skipped.
    void historyTable_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("all") << QStringList{"--history"}
                             << QStringList{"Ayşe", "Bora", "Ayşe", "Cem"};
        QTest::newRow("class") << QStringList{"--history", "--class", "5A"}
                               << QStringList{"Ayşe", "Ayşe", "Cem"};
        // Both ends of the range count: Bora's game on 7 December is kept by --since of that day
        // and, in the next row, by --until of it. The same day for both therefore means that one
        // day.
        QTest::newRow("since") << QStringList{"--history", "--since", "2026-12-07"}
                               << QStringList{"Bora", "Ayşe", "Cem"};
        QTest::newRow("until") << QStringList{"--history", "--until", "2026-12-07"}
                               << QStringList{"Ayşe", "Bora"};
        QTest::newRow("one day") << QStringList{"--history", "--since", "2026-12-14", "--until",
                                                "2026-12-14"}
                                 << QStringList{"Ayşe", "Cem"};
        QTest::newRow("name and class")
            << QStringList{"--history", "--name", "Ayşe", "--class", "5A"}
            << QStringList{"Ayşe", "Ayşe"};
        // No match is not an error: the table is then the header alone, and the exit status stays
        // 0.
        QTest::newRow("nothing matches")
            << QStringList{"--history", "--class", "8D"} << QStringList{};
    }
    void historyTable() {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, names);
        QTemporaryDir dir;
        // The score file is left empty, so the games in the table can come from the history alone.
        writeScoreFile(dir.path(), QByteArray());
        writeHistory(dir.path(), historyGames(), "2026-12-15;kırık;satır\r\n");
        const CommandRun listed = runCommandIn(arguments, dir.path());
        // A damaged line costs a message but not the exit status, since the rest of the history
        // could be listed.
        QCOMPARE(listed.status, 0);
        // The damaged line is skipped and counted, whatever the filter.
        QCOMPARE(listed.err,
                 QStringLiteral("tikmaraton: oyun geçmişinde (oyunlar.csv) okunamayan 1 satır "
                                "atlandı.\n"));
        QStringList lines = listed.out.split(QLatin1Char('\n'));
        // Splitting text that ends in a newline leaves an empty last piece. Taking it off checks
        // the final newline and leaves the header and one line per game.
        QCOMPARE(lines.takeLast(), QString());
        QCOMPARE(lines.size(), names.size() + 1);
        // Columns are split at two or more spaces because a title may hold a single one, as "Renk
        // yardımı" does. The titles are the CSV header's own, without its first three bytes and
        // its line end.
        QCOMPARE(lines[0].split(QRegularExpression(QStringLiteral(" {2,}"))),
                 QString::fromUtf8(historyHeader().mid(3).chopped(2)).split(QLatin1Char(';')));
        QStringList got;
        for (const QString& line : lines.mid(1)) {
            // The date and time take 19 characters and the gap two, so the name starts at 21.
            // Reading up to the next space is enough because the names used here have none.
            got << line.mid(21).section(QLatin1Char(' '), 0, 0);
        }
        QCOMPARE(got, names);
        // Every column where the header has it: the last one (the colour help) starts at one
        // place on every line, and says "evet" or "hayır"; "Giriş" before it says "fare".
        const qsizetype last = lines[0].lastIndexOf(QStringLiteral("  ")) + 2;
        QCOMPARE(lines[0].mid(last), QStringLiteral("Renk yardımı"));
        for (const QString& line : lines.mid(1)) {
            // The last double space on a line ends the padding of the column before, so two
            // characters on is where the last column begins.
            QCOMPARE(line.lastIndexOf(QStringLiteral("  ")) + 2, last);
            const QString help = line.mid(last);
            QVERIFY(help == taskText(kColourHelpOn) || help == taskText(kColourHelpOff));
            // The padding in front of the last column is trimmed first, and the two spaces
            // required before "fare" show that it is a cell of its own.
            QVERIFY(line.left(last).trimmed().endsWith(QLatin1String("  fare")));
        }
    }

    void historyTableLine() {
        QTemporaryDir dir;
        writeScoreFile(dir.path(), QByteArray());
        writeHistory(dir.path(), historyGames());
        const CommandRun listed = runCommandIn({"--history", "--name", "Cem"}, dir.path());
        // Section 1 is the line after the header. The total of 123456 hundredths is 1234.56
        // seconds, shown as 20:34:56; the first task's 123453 becomes 20:34:53, and the tasks of
        // one hundredth 0:00:01.
        QCOMPARE(listed.out.section(QLatin1Char('\n'), 1, 1),
                 QStringLiteral(
                     "2026-12-14 10:23:05  Cem  5A     ogr    pc1         20:34:56  "
                     "20:34:53       0:00:01   0:00:01  0:00:01               1        "
                     "            0                    12            3  1.0.0  fare   hayır"));
    }

    // Damaged lines (a stray quote closed lines later, an unclosed one at the end, a line of
    // another kind) are skipped, each game around them listed, and how many said on standard
    // error in Turkish by every command that reads the history; none, nothing said.
    void damagedLinesAreCounted_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("damage");
        QTest::addColumn<int>("damaged");
        // A quote opened on the first line is closed on the third, with a sound game between them.
        // Read as one quoted field, the three lines would swallow that game; here two lines count
        // as damaged and the game is kept.
        const QByteArray straddling =
            "2026-12-14T10:23:05+03:00;\"Ali;5A\r\n" +
            historyLine(historyGame(QStringLiteral("Deniz"), 500, QStringLiteral("5A"),
                                    QDate(2026, 12, 14))) +
            "ogr\";pc1\r\n";
        // The last line has neither a closing quote nor a line end, as when a write broke off in
        // the middle.
        const QByteArray unclosed = "2026-12-14T10:23:05+03:00;\"Ali;5A;ogr";
        for (const QStringList& arguments :
             {QStringList{"--history"}, QStringList{"--history", "--csv"},
              QStringList{"--list", "--class", "5A"}}) {
            const QString command = arguments.join(QLatin1Char(' '));
            // With nothing damaged, standard error has to be empty, not report zero lines.
            QTest::addRow("%s, none", qPrintable(command)) << arguments << QByteArray() << 0;
            QTest::addRow("%s, stray quote", qPrintable(command)) << arguments << straddling << 2;
            QTest::addRow("%s, unclosed quote at the end", qPrintable(command))
                << arguments << "kırık;satır\r\n" + unclosed << 2;
        }
    }
    void damagedLinesAreCounted() {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, damage);
        QFETCH(int, damaged);
        QTemporaryDir dir;
        writeScoreFile(dir.path(), QByteArray());
        writeHistory(dir.path(), historyGames(), damage);
        const CommandRun listed = runCommandIn(arguments, dir.path());
        QCOMPARE(listed.status, 0);
        QCOMPARE(listed.err, damaged == 0 ? QString()
                                          : QStringLiteral("tikmaraton: oyun geçmişinde "
                                                           "(oyunlar.csv) okunamayan %1 satır "
                                                           "atlandı.\n")
                                                .arg(damaged));
        // Every game is there, the one between the quotes too; no line is joined to another.
        const int games = damage.contains("Deniz") ? 5 : 4;
        // Bora's is the one game outside class 5A, and the added one is in it. The class list
        // therefore has one game fewer than the history: 3 of 4, or 4 of 5.
        const int classGames = games - 1;
        if (arguments.contains(QStringLiteral("--list"))) {
            QCOMPARE(listed.out.count(QLatin1Char('\n')), 1 + classGames);
        } else {
            QCOMPARE(listed.out.count(QLatin1Char('\n')), 1 + games);
        }
        QVERIFY(listed.out.size() < 2000);
    }

    // A read that stops part way (the place stops answering, or its file cannot be read on) is
    // an error: a Turkish line naming the folder, status 1, and never a shorter table or list
    // as if it were the whole.
    void cutReadIsAnError_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("readError");
        for (const QStringList& arguments :
             {QStringList{"--history"}, QStringList{"--history", "--csv"},
              QStringList{"--list", "--class", "5A"}}) {
            // Two ways to stop part way, for three commands: the answers simply end, or a read
            // error is reported. Both must come out the same, so the test itself does not tell
            // them apart.
            for (const bool readError : {false, true}) {
                QTest::addRow("%s, %s", qPrintable(arguments.join(QLatin1Char(' '))),
                              readError ? "read error" : "no more answers")
                    << arguments << readError;
            }
        }
    }
    void cutReadIsAnError() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, readError);
        QTemporaryDir dir;
        const std::vector<HistoryRecord> games = historyGames();
        // The part ends cleanly after two of the four games. Nothing in the bytes shows that more
        // should follow, so the command has to learn it from the way the reading ended.
        const QByteArray part = historyHeader() + historyLine(games[0]) + historyLine(games[1]);
        const CommandRun listed =
            runCommandIn(arguments, dir.path(), {.start = cutShare(part, readError)});
        // Status 1 stands for a command that was understood but could not be carried out; a wrong
        // command line gives 2.
        QCOMPARE(listed.status, 1);
        QCOMPARE(listed.err.count(QLatin1Char('\n')), 1);
        QVERIFY2(listed.err.startsWith(QStringLiteral("tikmaraton: oyun geçmişi (oyunlar.csv) ")),
                 qPrintable(listed.err));
        QVERIFY2(listed.err.contains(QStringLiteral("okuma yarıda kaldı")), qPrintable(listed.err));
        QVERIFY(listed.err.contains(dir.path()));
        if (arguments.contains(QStringLiteral("--csv"))) {
            // The CSV goes out as it is read: what went out is said to be cut short.
            QVERIFY(listed.err.contains(QStringLiteral("yazılan CSV eksik")));
        } else {
            // The table and the class list must be held back until the reading is complete, since
            // lines already printed could not be taken back.
            QVERIFY(listed.out.isEmpty());
        }
    }

    // A text longer than a cell's room is cut there with "…", so one long name never widens
    // every row of the table.
    void historyTableCutsLongTexts() {
        QTemporaryDir dir;
        writeScoreFile(dir.path(), QByteArray());
        std::vector<HistoryRecord> games = historyGames();
        // Of these 200 letters 40 may be shown, followed by the mark of the cut. The check for 41
        // in a row makes sure that the limit is not merely somewhere above 40.
        games[1].name = QString(200, QLatin1Char('x'));
        // In a QString each of these two signs takes two units. The fortieth unit would be the
        // first half of one, so the cut has to fall back to 39 letters.
        games[2].computer = QString(39, QLatin1Char('y')) + QStringLiteral("😀😀");
        writeHistory(dir.path(), games);
        const CommandRun listed = runCommandIn({"--history"}, dir.path());
        QCOMPARE(listed.status, 0);
        QVERIFY(listed.out.contains(QString(40, QLatin1Char('x')) + QStringLiteral("…")));
        QVERIFY(!listed.out.contains(QString(41, QLatin1Char('x'))));
        // Never half a character.
        QVERIFY(listed.out.contains(QString(39, QLatin1Char('y')) + QStringLiteral("…")));
        const QStringList lines = listed.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString& line : lines) {
            // Checks the width on the header and all rows, because one uncut cell would pad its
            // column on every line.
            QVERIFY2(line.size() < 300, qPrintable(line));
        }
    }

    // The version is text, to the left of its column, however short; the colour help follows.
    void historyTableLineWithColourHelp() {
        QTemporaryDir dir;
        writeScoreFile(dir.path(), QByteArray());
        HistoryRecord game =
            historyGame(QStringLiteral("Cem"), 123456, QStringLiteral("5A"), QDate(2026, 12, 14));
        // Three characters in a column five wide, the width of its title: two spaces of padding
        // and two between columns make the four before "fare" in the expected line.
        game.version = QStringLiteral("1.1");
        game.colourHelp = true;
        writeHistory(dir.path(), {game});
        const CommandRun listed = runCommandIn({"--history"}, dir.path());
        QCOMPARE(
            listed.out.section(QLatin1Char('\n'), 1, 1),
            QStringLiteral("2026-12-14 10:23:05  Cem  5A     ogr    pc1         20:34:56  "
                           "20:34:53       0:00:01   0:00:01  0:00:01               1        "
                           "            0                    12            3  1.1    fare   evet"));
    }

    // --history --csv gives the history's own bytes, filtered; a class's list comes from it.
    void historyCsvAndClassList() {
        QTemporaryDir dir;
        // The score file holds a name that is not in the history, so the output shows which of the
        // two files a command has read.
        writeScoreFile(dir.path(), recordBytes({{QStringLiteral("Eski"), 100}}));
        const std::vector<HistoryRecord> games = historyGames();
        // The line added at the end is damaged. It must be missing from the CSV, which otherwise
        // equals the history byte for byte, header included.
        writeHistory(dir.path(), games, "junk;\"\r\n");
        const CommandRun all = runCommandIn({"--history", "--csv"}, dir.path());
        QByteArray expected = historyHeader();
        for (const HistoryRecord& game : games) {
            expected += historyLine(game);
        }
        QCOMPARE(all.out.toUtf8(), expected);
        const CommandRun five = runCommandIn({"--history", "--csv", "--class", "5B"}, dir.path());
        QCOMPARE(five.out.toUtf8(), historyHeader() + historyLine(games[1]));

        // The class list is ordered by time, not by date: 7000, 9876 and 123456 hundredths give
        // 1:10:00, 1:38:76 and 20:34:56. A pupil with two games is listed twice.
        const CommandRun list = runCommandIn({"--list", "--class", "5A"}, dir.path());
        QCOMPARE(list.out, QStringLiteral("Sıra  Ad    Süre\n"
                                          "   1  Ayşe  1:10:00\n"
                                          "   2  Ayşe  1:38:76\n"
                                          "   3  Cem   20:34:56\n"));
        // The rank counts within the class, so the single game of 5B is number 1. Its 8000
        // hundredths are 80 seconds, shown as 1:20:00.
        const CommandRun csv = runCommandIn({"--list", "--csv", "--class=5B"}, dir.path());
        QCOMPARE(csv.out, QStringLiteral("Sıra,Ad,Süre\r\n1,Bora,1:20:00\r\n"));
        // Without a class, the score file as before.
        QCOMPARE(runCommandIn({"--list"}, dir.path()).out, QStringLiteral("Sıra  Ad    Süre\n"
                                                                          "   1  Eski  0:01:00\n"));
        // A folder with a score file and no history: an empty history.
        QTemporaryDir other;
        writeScoreFile(other.path(), QByteArray());
        QCOMPARE(runCommandIn({"--history", "--csv"}, other.path()).out.toUtf8(), historyHeader());
    }

    // Names from the file never reach a terminal with their control characters.
    void historyPrintsNamesSafely() {
        QTemporaryDir dir;
        writeScoreFile(dir.path(), QByteArray());
        // The texts hold escape sequences, a bell, line breaks and U+202E, which turns the
        // direction of the text after it. They sit in the name, the class and the computer, since
        // any of these could reach the terminal.
        std::vector<HistoryRecord> games{
            historyGame(QStringLiteral("\x1b[31mKırmızı\x1b]0;başlık\x07"), 100,
                        QStringLiteral("5\x1b[2JA"), QDate(2026, 12, 1)),
            historyGame(QStringLiteral("\rsatır\nbaşı\u202Eters"), 200, QString(),
                        QDate(2026, 12, 1))};
        games[1].computer = QStringLiteral("pc\x1b[1m");
        writeHistory(dir.path(), games);
        for (const QStringList& arguments :
             {QStringList{"--history"}, QStringList{"--history", "--csv"}}) {
            // The output is declared to be a terminal here. That is what turns the replacing on
            // for the CSV, which goes out unchanged otherwise, as the end of this test checks.
            const CommandRun listed = runCommandIn(arguments, dir.path(), {.terminal = true});
            QVERIFY(!listed.out.contains(QChar(0x1b)));
            QVERIFY(!listed.out.contains(QChar(0x07)));
            QVERIFY(!listed.out.contains(QChar(0x202E)));
            // A control character is replaced by "?" and not dropped, so the harmless rest of the
            // sequence remains as visible text.
            QVERIFY(listed.out.contains(QStringLiteral("?[31mKırmızı?]0;başlık?")));
            QVERIFY(listed.out.contains(QStringLiteral("5?[2JA")));
        }
        // The header and two games make three lines. A line break inside a name must not start a
        // fourth.
        QCOMPARE(runCommandIn({"--history"}, dir.path(), {.terminal = true})
                     .out.count(QLatin1Char('\n')),
                 3);
        // Into a file, the CSV stays the history's own bytes.
        QVERIFY(runCommandIn({"--history", "--csv"}, dir.path()).out.contains(QChar(0x1b)));
    }
    // Runs the rows of options_data, the first function of the class; QTest pairs the two by their
    // names.
    void options() {
        QFETCH(QStringList, arguments);
        QFETCH(int, action);
        QFETCH(bool, csv);
        const CommandLine command = parseCommandLine(arguments);
        QCOMPARE(int(command.action), action);
        QCOMPARE(command.csv, csv);
        // A problem is set exactly when the action is Wrong, so a caller may test either one.
        QCOMPARE(command.problem.isEmpty(), action != int(Action::Wrong));
    }

    // Every way a command line is wrong, with the one line it prints; where two things are
    // wrong, the first in the order given is named, and --help or --version before it wins.
    void wrongCommandLineSaysWhy_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("problem");
        // The offending argument goes in at %1. Rows with control characters fill it with the text
        // after replacement, as it is printed.
        const QString unknown = QStringLiteral(
            "tikmaraton: bilinmeyen seçenek \"%1\" (seçenekler için: tikmaraton --help)");
        const QString modes = QStringLiteral(
            "tikmaraton: --list, --history, --report ve --check birlikte kullanılmaz");
        // Near misses of real options: one dash instead of two, letters joined to -h, a cut or
        // lengthened name, a value given to an option that takes none. The empty argument counts
        // as unknown too and is quoted as "".
        for (const char* argument :
             {"--lsit", "fare.bmp", "-platform", "-list", "-hh", "-h5", "--h", "-help", "--", "-",
              "", "--list=x", "--csv=1", "--help=x", "--version=1", "--check=x", "--history=x",
              "--classes", "--report-file"}) {
            QTest::addRow("unknown \"%s\"", argument)
                << QStringList{QString::fromUtf8(argument)} << unknown.arg(argument);
        }
        QTest::newRow("unknown, an escape")
            << QStringList{"--list", "--\x1b[31m"} << unknown.arg(QStringLiteral("--?[31m"));
        // --report takes at most one file name, so the second word is left over and named as
        // unknown.
        QTest::newRow("unknown after --report's file")
            << QStringList{"--report", "a.html", "b.html"} << unknown.arg(QStringLiteral("b.html"));
        // The file name is optional. A word beginning with a dash is therefore read as the next
        // option, and it is that option which is unknown.
        QTest::newRow("an option after --report is no file")
            << QStringList{"--report", "-x"} << unknown.arg(QStringLiteral("-x"));
        for (const char* option : {"--class", "--since", "--until", "--name"}) {
            // The message shows an example that fits the option: a class, a name or a date.
            const QString example =
                QString::fromLatin1(option) == QLatin1String("--class")
                    ? QStringLiteral("--class 5A")
                : QString::fromLatin1(option) == QLatin1String("--name")
                    ? QStringLiteral("--name Ayşe")
                    : QString::fromLatin1(option) + QStringLiteral(" 2026-12-14");
            QTest::addRow("%s without its value", option)
                << QStringList{"--history", QString::fromLatin1(option)}
                << QStringLiteral("tikmaraton: %1 bir değer ister (örnek: %2)")
                       .arg(option, example);
            // Nothing after "=" and an empty next argument get the same message, which differs
            // from the one for a value that is not there at all.
            QTest::addRow("%s= empty", option)
                << QStringList{"--history", QString::fromLatin1(option) + QLatin1Char('=')}
                << QStringLiteral("tikmaraton: %1 boş olamaz").arg(option);
            QTest::addRow("%s empty", option)
                << QStringList{"--history", QString::fromLatin1(option), QString()}
                << QStringLiteral("tikmaraton: %1 boş olamaz").arg(option);
            // The two spellings count as one option. The date is used for all four because --class
            // and --name accept it as ordinary text.
            QTest::addRow("%s twice", option)
                << QStringList{"--history", QString::fromLatin1(option) + "=2026-12-01",
                               QString::fromLatin1(option), "2026-12-02"}
                << QStringLiteral("tikmaraton: %1 bir kez verilebilir").arg(option);
        }
        // With two things wrong in one option the order of the checks shows: a repeat is reported
        // before an empty value, but, in the next row, a value that is not there before a repeat.
        QTest::newRow("twice, the second empty")
            << QStringList{"--history", "--class", "5A", "--class="}
            << QStringLiteral("tikmaraton: --class bir kez verilebilir");
        QTest::newRow("twice, the second without its value")
            << QStringList{"--history", "--class", "5A", "--class"}
            << QStringLiteral("tikmaraton: --class bir değer ister (örnek: --class 5A)");
        QTest::newRow("bad date after =")
            << QStringList{"--report", "--until=2026-12-32"}
            << QStringLiteral("tikmaraton: --until için geçersiz tarih \"2026-12-32\" (YYYY-AA-GG "
                              "biçiminde olmalı, örnek: 2026-12-14)");
        QTest::newRow("report twice") << QStringList{"--report", "a.html", "--report=b.html"}
                                      << QStringLiteral("tikmaraton: --report bir kez verilebilir");
        // An empty name after "=" is refused, although an empty next argument is accepted as no
        // file; valuesAreTakenWhole covers that case.
        QTest::newRow("report= empty")
            << QStringList{"--report="}
            << QStringLiteral("tikmaraton: --report= ardından bir dosya adı ister (örnek: "
                              "--report=sonuclar.html)");
        // The message names all the modes, so it is the same for each pair and either order. A
        // mode given twice does not hide the different one after it.
        for (const QStringList& both :
             {QStringList{"--list", "--history"}, QStringList{"--history", "--report"},
              QStringList{"--report", "--list"}, QStringList{"--check", "--report=a.html"},
              QStringList{"--list", "--list", "--check"}, QStringList{"--report", "--history"}}) {
            QTest::addRow("%s", qPrintable(both.join(QLatin1Char(' ')))) << both << modes;
        }
        const QString csv = QStringLiteral(
            "tikmaraton: --csv yalnızca --list ya da --history ile kullanılır (tikmaraton --list "
            "--csv)");
        QTest::newRow("csv alone") << QStringList{"--csv"} << csv;
        QTest::newRow("csv check") << QStringList{"--csv", "--check"} << csv;
        QTest::newRow("csv report") << QStringList{"--report", "--csv"} << csv;
        const QString classOnly = QStringLiteral(
            "tikmaraton: --class yalnızca --list, --history ya da --report ile kullanılır "
            "(tikmaraton --list --class 5A)");
        QTest::newRow("class alone") << QStringList{"--class", "5A"} << classOnly;
        QTest::newRow("class check") << QStringList{"--check", "--class=5A"} << classOnly;
        // Six rows: the options of the history with each of two modes that do not take them. The
        // message repeats the option at both places of %1.
        for (const char* option : {"--since", "--until", "--name"}) {
            for (const char* mode : {"--list", "--check"}) {
                QTest::addRow("%s with %s", option, mode)
                    << QStringList{mode, QString::fromLatin1(option), "2026-12-01"}
                    << QStringLiteral("tikmaraton: %1 yalnızca --history ya da --report ile "
                                      "kullanılır (tikmaraton --history %1 ...)")
                           .arg(option);
            }
        }
        // Without a mode the line is wrong as well, and the option typed first is the one named.
        QTest::newRow("the first of the history's options is named")
            << QStringList{"--name", "Ali", "--since", "2026-12-01"}
            << QStringLiteral("tikmaraton: --name yalnızca --history ya da --report ile "
                              "kullanılır (tikmaraton --history --name ...)");
        // These faults are judged once the line has been read, in a fixed order: first --csv, then
        // --class, then the history's options. The order of typing does not matter, so --csv is
        // named although --class stands before it.
        QTest::newRow("csv before class") << QStringList{"--class", "5A", "--csv"} << csv;
        QTest::newRow("class before since")
            << QStringList{"--since", "2026-12-01", "--class", "5A"} << classOnly;
        QTest::newRow("unknown before help")
            << QStringList{"--lsit", "--help"} << unknown.arg(QStringLiteral("--lsit"));
        // A clash of modes is noticed as soon as the second mode is read, ahead of the bad date
        // behind it. In the next row the date comes first and is reported instead.
        QTest::newRow("modes before a bad date")
            << QStringList{"--list", "--check", "--since", "x"} << modes;
        QTest::newRow("a bad date before the modes")
            << QStringList{"--since", "x", "--list", "--check"}
            << QStringLiteral("tikmaraton: --since için geçersiz tarih \"x\" (YYYY-AA-GG "
                              "biçiminde olmalı, örnek: 2026-12-14)");
        QTest::newRow("unknown before the modes")
            << QStringList{"--csv", "-x", "--list", "--check"} << unknown.arg(QStringLiteral("-x"));
    }
    void wrongCommandLineSaysWhy() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, problem);
        const CommandLine command = parseCommandLine(arguments);
        QCOMPARE(int(command.action), int(Action::Wrong));
        QCOMPARE(command.problem, problem);
        QTemporaryDir dir;
        // The same arguments go through the whole command, to show that the parser's message is
        // printed unchanged as a single line and nothing reaches standard output.
        const CommandRun listed = runCommandIn(arguments, dir.path());
        QCOMPARE(listed.status, 2);
        QVERIFY(listed.out.isEmpty());
        QCOMPARE(listed.err, problem + QLatin1Char('\n'));
    }

    // --help and --version answer at once, whatever follows them; an option taken as a value
    // is no option; the same mode twice is that mode.
    void firstAnswerWins_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("action");
        QTest::newRow("help, then unknown") << QStringList{"--help", "--lsit"} << int(Action::Help);
        QTest::newRow("-h, then wrong modes")
            << QStringList{"-h", "--list", "--check"} << int(Action::Help);
        // Help wins from behind a valid option too, because nothing before it was wrong.
        QTest::newRow("list, then help") << QStringList{"--list", "--help"} << int(Action::Help);
        QTest::newRow("version, then help")
            << QStringList{"--version", "--help"} << int(Action::Version);
        QTest::newRow("help, then version")
            << QStringList{"--help", "--version"} << int(Action::Help);
        // Reading stops at --version, so the missing value after it is not noticed.
        QTest::newRow("version, then a missing value")
            << QStringList{"--version", "--class"} << int(Action::Version);
        // --csv without a mode is a fault found only at the end of the line; --help is met before
        // that and answers.
        QTest::newRow("csv alone, then help")
            << QStringList{"--csv", "--help"} << int(Action::Help);
        // The word after --class is taken as its value, so no help is printed and the list is
        // still asked for.
        QTest::newRow("help as a class")
            << QStringList{"--list", "--class", "--help"} << int(Action::List);
        QTest::newRow("version as a name")
            << QStringList{"--history", "--name=--version"} << int(Action::History);
        QTest::newRow("list twice") << QStringList{"--list", "--list"} << int(Action::List);
        QTest::newRow("history twice")
            << QStringList{"--history", "--csv", "--history"} << int(Action::History);
        QTest::newRow("report after its filters")
            << QStringList{"--name", "Ali", "--report"} << int(Action::Report);
    }
    void firstAnswerWins() {
        QFETCH(QStringList, arguments);
        QFETCH(int, action);
        const CommandLine command = parseCommandLine(arguments);
        QCOMPARE(int(command.action), action);
        // An answer found early must not carry along a message about the rest of the line.
        QVERIFY(command.problem.isEmpty());
    }

    // A value is taken whole: after "=" (an "=" in it kept), or the next argument, whatever it
    // looks like; the report's file only when it is no option, an empty one meaning none.
    void valuesAreTakenWhole_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("classText");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reportFile");
        // The split is at the first "=", so "--name=a=b" gives the name "a=b". The columns stand
        // in the order class, name, report file, whatever the order of the arguments.
        QTest::newRow("= in a value")
            << QStringList{"--history", "--name=a=b", "--class", "5=A"} << "5=A"
            << "a=b"
            << "";
        // The same words standing alone are unknown options; right after an option that needs a
        // value they are taken as one.
        QTest::newRow("a dash value")
            << QStringList{"--history", "--name", "-", "--class", "--"} << "--"
            << "-"
            << "";
        // Spaces at the ends are kept, so the filter holds the name exactly as it was typed.
        QTest::newRow("spaces kept") << QStringList{"--history", "--name", " Ayşe Ak "} << ""
                                     << " Ayşe Ak "
                                     << "";
        QTest::newRow("report file =") << QStringList{"--report=a=b.html"} << ""
                                       << ""
                                       << "a=b.html";
        QTest::newRow("report file, empty") << QStringList{"--report", "", "--class", "5A"} << "5A"
                                            << ""
                                            << "";
        QTest::newRow("report file with spaces")
            << QStringList{"--class", "5A", "--report", "sonuçlar 5A.html"} << "5A"
            << ""
            << "sonuçlar 5A.html";
    }
    void valuesAreTakenWhole() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, classText);
        QFETCH(QString, name);
        QFETCH(QString, reportFile);
        const CommandLine command = parseCommandLine(arguments);
        // Shows the parser's own message on failure, which says more than a field that came out
        // empty.
        QVERIFY2(command.problem.isEmpty(), qPrintable(command.problem));
        QCOMPARE(command.filter.classText, classText);
        QCOMPARE(command.filter.name, name);
        QCOMPARE(command.reportFile, reportFile);
    }

    void wrongOptionIsOneLineOnErrorAndStatusTwo() {
        QTemporaryDir dir;
        const CommandRun listed = runCommandIn({"--lsit"}, dir.path());
        QCOMPARE(listed.status, 2);
        // Standard output stays empty, so a list sent into a file does not end up with an error
        // text in it.
        QVERIFY(listed.out.isEmpty());
        QVERIFY(listed.err.endsWith(QLatin1Char('\n')));
        QCOMPARE(listed.err.count(QLatin1Char('\n')), 1);
        QVERIFY(listed.err.contains(QStringLiteral("--lsit")));
        QVERIFY(listed.err.contains(QStringLiteral("--help")));
    }

    void helpAndVersion() {
        QTemporaryDir dir;
        const CommandRun help = runCommandIn({"--help"}, dir.path());
        QCOMPARE(help.status, 0);
        QVERIFY(help.out.contains(QStringLiteral("--list --csv")));
        // Looks for the options by name only, so the wording of the help can change without
        // breaking the test.
        for (const char* option : {"--history", "--class", "--since", "--until", "--name"}) {
            QVERIFY2(help.out.contains(QLatin1String(option)), option);
        }
        QVERIFY(help.err.isEmpty());
        const CommandRun version = runCommandIn({"--version"}, dir.path());
        QCOMPARE(version.status, 0);
        // The pattern is anchored at both ends: the program's name, three numbers with dots
        // between them and one line end, with nothing before or after.
        QVERIFY2(QRegularExpression(QStringLiteral("^tikmaraton \\d+\\.\\d+\\.\\d+\n$"))
                     .match(version.out)
                     .hasMatch(),
                 qPrintable(version.out));
    }

    // The list, page by page, is what the best list screen shows: rank, name and five digits.
    void orderIsTheBestListsOrder() {
        TestGame t;
        const std::vector<ScoreRecord> games = manyGames();
        // The file is written before either reader starts. The command and the screen then read
        // the same bytes, and a difference in order can come only from the reading or the sorting.
        writeScoreFile(t.folder(), recordBytes(games));
        const CommandRun listed = runCommandIn({"--list"}, t.folder());
        QCOMPARE(listed.status, 0);
        QStringList lines = listed.out.split(QLatin1Char('\n'));
        QCOMPARE(lines.takeLast(), QString());
        QCOMPARE(lines.takeFirst().simplified(), QStringLiteral("Sıra Ad Süre"));
        QCOMPARE(lines.size(), int(games.size()));

        auto* e = qobject_cast<Eniyiler*>(t.game().chain().open(QStringLiteral("eniyiler")));
        QVERIFY(e != nullptr);
        // The screen keeps its rows as control arrays, so a cell is found by the array's name and
        // the row's index on the page, not by the rank.
        auto label = [&](const char* name, int row) {
            return e->findChild<Label*>(arrayName(QString::fromLatin1(name), row))->text();
        };
        int rank = 0;
        // The inner loop compares one page of the screen and moves the rank on with the row. The
        // outer loop turns the page until all 25 lines are compared; the last page may be partly
        // filled.
        while (rank < lines.size()) {
            for (int row = 0; row < Eniyiler::kRows && rank < lines.size(); ++row, ++rank) {
                const QString shown =
                    QStringLiteral("%1 %2 %3:%4%5:%6%7")
                        .arg(rank + 1)
                        .arg(label("Label2", row), label("hn5", row), label("hn1", row),
                             label("hn2", row), label("hn3", row), label("hn4", row));
                // simplified() reduces the padding between the columns to single spaces, so this
                // compares contents alone; textLinesAreAligned checks the spacing.
                QCOMPARE(lines[rank].simplified(), shown);
            }
            // The page is turned only when lines are left to compare, so the button is not pressed
            // at the end of the list.
            if (rank < lines.size()) {
                e->findChild<QAbstractButton*>(QStringLiteral("alt"))->click();
            }
        }
    }

    void textLinesAreAligned() {
        QTemporaryDir dir;
        writeScoreFile(dir.path(), recordBytes({{QStringLiteral("Şükrü Çağlayan"), 9876},
                                                {QStringLiteral("Ali"), 123456}}));
        const CommandRun listed = runCommandIn({"--list"}, dir.path());
        // The name column is as wide as the 14 letters of the longest name plus two spaces. The
        // width counts letters, not UTF-8 bytes, or the Turkish letters would shift the times. The
        // rank is set to the right under its title.
        QCOMPARE(listed.out, QStringLiteral("Sıra  Ad              Süre\n"
                                            "   1  Şükrü Çağlayan  1:38:76\n"
                                            "   2  Ali             20:34:56\n"));
    }

    // Names as a shared or hand-edited score file may hold them: commas, double quotes, spaces
    // at the ends and Turkish letters, each kept exactly in its field.
    void csvQuotesWhatItMust() {
        QTemporaryDir dir;
        // The Scores are out of order on purpose, so the expected rows also show that the CSV is
        // sorted like the list: 100 hundredths come first as 0:01:00.
        QByteArray bytes = toWindows1254(QStringLiteral("Ağaoğlu, İpek")) + "\r\n 300 \r\n";
        bytes += "Ali \"Uzun\"\r\n 100 \r\n";
        bytes += toWindows1254(QStringLiteral("ışığı ÖĞÜŞÇ")) + "\r\n 200 \r\n";
        bytes += "  Can\r\n 400 \r\n";
        bytes += "\"\r\n 500 \r\n";
        writeScoreFile(dir.path(), bytes);
        const CommandRun listed = runCommandIn({"--list", "--csv"}, dir.path());
        QCOMPARE(listed.status, 0);
        // A quote inside a name is doubled and the field quoted, so a name of one quote becomes
        // four. A comma or spaces at the front also call for quotes, while Turkish letters do not.
        QCOMPARE(listed.out, QStringLiteral("Sıra,Ad,Süre\r\n"
                                            "1,\"Ali \"\"Uzun\"\"\",0:01:00\r\n"
                                            "2,ışığı ÖĞÜŞÇ,0:02:00\r\n"
                                            "3,\"Ağaoğlu, İpek\",0:03:00\r\n"
                                            "4,\"  Can\",0:04:00\r\n"
                                            "5,\"\"\"\",0:05:00\r\n"));
    }

    // A name a spreadsheet would take for a formula is written as text, as the history writes
    // it: one apostrophe in front, the field quoted; other names are written as they are.
    void csvMarksFormulasAsText_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("field");
        // The second column is the complete field as it stands in the file, outer quotes included.
        QTest::newRow("plus") << "+1+1"
                              << "\"'+1+1\"";
        QTest::newRow("command") << "=cmd|' /C calc'!A0"
                                 << "\"'=cmd|' /C calc'!A0\"";
        QTest::newRow("at") << "@SUM(A1)"
                            << "\"'@SUM(A1)\"";
        QTest::newRow("minus") << "-2+3"
                               << "\"'-2+3\"";
        // A name that begins with an apostrophe gets one more. Otherwise it would look the same as
        // a name that had been marked, and the two could not be told apart on reading.
        QTest::newRow("apostrophe") << "'Ali"
                                    << "\"''Ali\"";
        QTest::newRow("formula with a comma") << "=1,2"
                                              << "\"'=1,2\"";
        // Both rules apply together: the apostrophe goes in front, and the quotes of the name are
        // doubled inside the quoted field.
        QTest::newRow("formula with quotes") << "=\"a\""
                                             << "\"'=\"\"a\"\"\"";
        // The first character decides. A "-" or "=" further on leaves the name unquoted and
        // unmarked.
        QTest::newRow("inside, not first") << "Ali-Veli=1"
                                           << "Ali-Veli=1";
        // The leading space brings the quotes but not the apostrophe, because the field does not
        // begin with "=".
        QTest::newRow("after a space") << " =1"
                                       << "\" =1\"";
    }
    void csvMarksFormulasAsText() {
        QFETCH(QString, name);
        QFETCH(QString, field);
        QTemporaryDir dir;
        writeScoreFile(dir.path(), toWindows1254(name) + "\r\n 100 \r\n");
        const CommandRun listed = runCommandIn({"--list", "--csv"}, dir.path());
        QCOMPARE(listed.status, 0);
        // Compares the whole output and not just the field, so the header, the rank and the time
        // around it are fixed as well.
        QCOMPARE(listed.out,
                 QStringLiteral("Sıra,Ad,Süre\r\n1,") + field + QStringLiteral(",0:01:00\r\n"));
    }

    void emptyOrMissingFileListsNothing_data() {
        QTest::addColumn<bool>("fileExists");
        QTest::addColumn<bool>("csv");
        QTest::newRow("missing, text") << false << false;
        QTest::newRow("missing, csv") << false << true;
        QTest::newRow("empty, text") << true << false;
        QTest::newRow("empty, csv") << true << true;
    }
    void emptyOrMissingFileListsNothing() {
        QFETCH(bool, fileExists);
        QFETCH(bool, csv);
        QTemporaryDir dir;
        // The two cases differ in this file alone, and everything after it is the same: a folder
        // in which nobody has played yet is no error.
        if (fileExists) {
            writeScoreFile(dir.path(), QByteArray());
        }
        QStringList arguments{"--list"};
        if (csv) {
            arguments << QStringLiteral("--csv");
        }
        const CommandRun listed = runCommandIn(arguments, dir.path());
        QCOMPARE(listed.status, 0);
        // Without games the columns are only as wide as their titles, and the CSV still has its
        // header line.
        QCOMPARE(listed.out,
                 csv ? QStringLiteral("Sıra,Ad,Süre\r\n") : QStringLiteral("Sıra  Ad  Süre\n"));
        QVERIFY(listed.err.isEmpty());
        // Listing only reads: it must not leave a log behind in a folder where nothing was
        // recorded.
        QVERIFY(!QFile::exists(QDir(dir.path()).filePath(ScoreFiles::kScoreLogName)));
    }

    // What --check prints for each shape of the setting and of the folders, whole; "LAB",
    // "PROGRAM" and "USER" stand for the test's folders.
    void checkSaysWhereTheNextGameGoes_data() {
        // The text in `how` chooses the setup in the test below, so a new value needs a branch
        // there as well. The row's own name is for the test report only.
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("expected");
        // The lines shared by the rows with classes and colour help off. Rows that turn one of
        // them on write these lines out themselves.
        const QString places = QStringLiteral(
            "Sınıflar: kapalı\nRenk yardımı: kapalı\nOyunların yerleri, sırasıyla:\n");
        const QString lab = QStringLiteral("  1. ortak klasör (ayar dosyasından): LAB — ");
        const QString program = QStringLiteral("programın klasörü: PROGRAM — ");
        const QString user = QStringLiteral("bu hesabın klasörü: USER — ");
        // Used for a folder that could take a game but has no score file yet. The program's folder
        // gets a file in the test, so it is reported as writable without this addition.
        const QString created = QStringLiteral("yazılabilir (skor dosyası ilk oyunda oluşturulur)");
        QTest::newRow("no setting file")
            << QStringLiteral("no setting")
            << QStringLiteral("Ayar dosyası /etc/tikmaraton.conf: yok; ortak klasör "
                              "kullanılmıyor\n") +
                   places + QStringLiteral("  1. ") + program +
                   QStringLiteral("yazılabilir\n  2. ") + user + created +
                   QStringLiteral("\nSonraki oyunun yeri: programın klasörü: PROGRAM\n");
        QTest::newRow("no ScoreFolder in it")
            << QStringLiteral("no folder")
            << QStringLiteral("Ayar dosyası /etc/tikmaraton.conf: ScoreFolder yok; ortak klasör "
                              "kullanılmıyor\n") +
                   places + QStringLiteral("  1. ") + program +
                   QStringLiteral("yazılabilir\n  2. ") + user + created +
                   QStringLiteral("\nSonraki oyunun yeri: programın klasörü: PROGRAM\n");
        QTest::newRow("lab folder")
            << QStringLiteral("lab")
            << QStringLiteral("Ayar dosyası /etc/tikmaraton.conf: ScoreFolder=LAB\n") + places +
                   lab + created + QStringLiteral("\n  2. ") + program +
                   QStringLiteral("yazılabilir\n  3. ") + user + created +
                   QStringLiteral("\nSonraki oyunun yeri: ortak klasör (ayar dosyasından): LAB\n");
        // A folder that is configured but absent keeps its place in the list, marked as missing,
        // and the next game goes to the first place after it that can be written.
        QTest::newRow("lab folder not mounted")
            << QStringLiteral("lab missing")
            << QStringLiteral("Ayar dosyası /etc/tikmaraton.conf: ScoreFolder=LAB\n") + places +
                   lab + QStringLiteral("yok\n  2. ") + program +
                   QStringLiteral("yazılabilir\n  3. ") + user + created +
                   QStringLiteral("\nSonraki oyunun yeri: programın klasörü: PROGRAM\n");
#ifdef Q_OS_WIN
        // On Windows a share's or a drive's folder is a full path too.
        const QString absolute =
            QStringLiteral("\\\\sunucu\\paylaşım\\… ya da C:\\… gibi tam yol olmalı\n");
#else
        const QString absolute = QStringLiteral("\"/\" ile başlayan tam yol olmalı\n");
#endif
        // A relative path is refused and quoted with the reason. The shared folder then drops out
        // of the numbered places, which start with the program's folder.
        QTest::newRow("setting unusable")
            << QStringLiteral("unusable")
            << QStringLiteral("Ayar dosyası /etc/tikmaraton.conf: kullanılamıyor: ScoreFolder "
                              "göreli bir yol (lab); ") +
                   absolute + places + QStringLiteral("  1. ") + program +
                   QStringLiteral("yazılabilir\n  2. ") + user + created +
                   QStringLiteral("\nSonraki oyunun yeri: programın klasörü: PROGRAM\n");
        // The second 5A is reported as ignored while the first stays in force, so the classes are
        // 5A and 6B.
        QTest::newRow("classes on, one ignored")
            << QStringLiteral("classes")
            << QStringLiteral("Ayar dosyası /etc/tikmaraton.conf: ScoreFolder yok; ortak klasör "
                              "kullanılmıyor\nSınıflar: 5A, 6B\nSınıflardan yok sayılanlar: "
                              "\"5A\" (ikinci kez yazılmış)\nRenk yardımı: kapalı\nOyunların "
                              "yerleri, sırasıyla:\n"
                              "  1. ") +
                   program + QStringLiteral("yazılabilir\n  2. ") + user + created +
                   QStringLiteral("\nSonraki oyunun yeri: programın klasörü: PROGRAM\n");
        QTest::newRow("colour help on")
            << QStringLiteral("colour help")
            << QStringLiteral("Ayar dosyası /etc/tikmaraton.conf: ScoreFolder yok; ortak klasör "
                              "kullanılmıyor\nSınıflar: kapalı\nRenk yardımı: açık\nOyunların "
                              "yerleri, sırasıyla:\n  1. ") +
                   program + QStringLiteral("yazılabilir\n  2. ") + user + created +
                   QStringLiteral("\nSonraki oyunun yeri: programın klasörü: PROGRAM\n");
        // A value that is not understood leaves the help off and is quoted on a line of its own,
        // so a typing mistake can be found.
        QTest::newRow("colour help not understood")
            << QStringLiteral("colour help unknown")
            << QStringLiteral("Ayar dosyası /etc/tikmaraton.conf: ScoreFolder yok; ortak klasör "
                              "kullanılmıyor\nSınıflar: kapalı\nRenk yardımı: kapalı\nRenk "
                              "yardımından yok sayılan: \"belki\"\nOyunların yerleri, "
                              "sırasıyla:\n  1. ") +
                   program + QStringLiteral("yazılabilir\n  2. ") + user + created +
                   QStringLiteral("\nSonraki oyunun yeri: programın klasörü: PROGRAM\n");
        // Unknown keys are listed in the order of the file, next to the ones that are known. They
        // do not disturb the correct ColourHelp line after them, which still turns the help on.
        QTest::newRow("a misspelt key")
            << QStringLiteral("colour help misspelt")
            << QStringLiteral("Ayar dosyası /etc/tikmaraton.conf: ScoreFolder yok; ortak klasör "
                              "kullanılmıyor\nSınıflar: kapalı\nRenk yardımı: açık\nAyar "
                              "dosyasından yok sayılan anahtarlar: \"ColorHelp\", \"Sinif\" "
                              "(bilinenler: ScoreFolder, Classes, ColourHelp)\nOyunların "
                              "yerleri, sırasıyla:\n  1. ") +
                   program + QStringLiteral("yazılabilir\n  2. ") + user + created +
                   QStringLiteral("\nSonraki oyunun yeri: programın klasörü: PROGRAM\n");
        // Even here the command ends with status 0 and an empty error text: it reports the state
        // of the folders, and that it did.
        QTest::newRow("nothing writable")
            << QStringLiteral("blocked")
            << QStringLiteral("Ayar dosyası /etc/tikmaraton.conf: yok; ortak klasör "
                              "kullanılmıyor\n") +
                   places + QStringLiteral("  1. ") + program +
                   QStringLiteral("yazılamıyor\n  2. ") + user +
                   QStringLiteral("yazılamıyor\nSonraki oyun hiçbir yere yazılamaz.\n");
    }
    void checkSaysWhereTheNextGameGoes() {
        QFETCH(QString, how);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const QString lab = dir.filePath(QStringLiteral("lab"));
        const QString program = dir.filePath(QStringLiteral("program"));
        const QString user = dir.filePath(QStringLiteral("user"));
        // The program's folder exists and holds a score file with one game. The user's folder is
        // not created, so the report has to describe it without making it.
        QVERIFY(QDir().mkpath(program));
        writeScoreFile(program, "Ali\r\n 5 \r\n");
        // Left as it is, this stands for a computer without a setting file; the rows "no setting"
        // and "blocked" add nothing to it.
        StartupSettings settings;
        if (how == QLatin1String("no folder")) {
            settings.games.setting = parseScoreFolderSetting("# nothing yet\n");
        } else if (how == QLatin1String("classes")) {
            const SystemSetting read = parseSystemSetting("Classes=5A,6B,5A\n");
            settings.games.setting = read.lab;
            settings.classes = read.classes;
        } else if (how == QLatin1String("colour help misspelt")) {
            const SystemSetting read =
                parseSystemSetting("ColorHelp=yes\nSinif=5A\nColourHelp=AÇIK # the colour help\n");
            settings.games.setting = read.lab;
            settings.colourHelp = read.colourHelp;
            settings.unknownKeys = read.unknownKeys;
        } else if (how.startsWith(QLatin1String("colour help"))) {
            const SystemSetting read = parseSystemSetting(
                how.endsWith(QLatin1String("unknown")) ? "ColourHelp=belki\n" : "ColourHelp=yes\n");
            settings.games.setting = read.lab;
            settings.colourHelp = read.colourHelp;
        } else if (how == QLatin1String("unusable")) {
            settings.games.setting = parseScoreFolderSetting("ScoreFolder=lab\n");
        } else if (how.startsWith(QLatin1String("lab"))) {
            // "lab" and "lab missing" get the same setting; the folder is made for the first only.
            // encodeName turns the path into the bytes the file system uses, as they would stand
            // in the setting file.
            settings.games.setting =
                parseScoreFolderSetting("ScoreFolder=" + QFile::encodeName(lab));
            if (how == QLatin1String("lab")) {
                QVERIFY(QDir().mkpath(lab));
            }
        } else if (how == QLatin1String("blocked")) {
            // A folder bearing the score file's name cannot be opened for writing, even by an
            // account that is not held back by permissions. The real file must go first, as no
            // folder can be made where a file stands.
            QVERIFY(QFile::remove(QDir(program).filePath(ScoreFiles::kScoreFileName)));
            QVERIFY(QDir().mkpath(QDir(program).filePath(ScoreFiles::kScoreFileName)));
            QVERIFY(QDir().mkpath(QDir(user).filePath(ScoreFiles::kScoreFileName)));
        }
        const ScoreFiles files = ScoreFiles::forProgram(settings.games, program, user);
        QString out;
        QString err;
        QTextStream outStream(&out);
        QTextStream errStream(&err);
        // runCommand is called directly because the settings are put together here, and both
        // streams write into strings that are compared afterwards.
        QCOMPARE(runCommand(parseCommandLine({"--check"}), settings, files, outStream, errStream),
                 0);
        QVERIFY(err.isEmpty());
        // The replacing is case-sensitive, so the words "programın" and "klasörü" in the expected
        // text are left alone.
        expected.replace(QStringLiteral("LAB"), lab)
            .replace(QStringLiteral("PROGRAM"), program)
            .replace(QStringLiteral("USER"), user);
        QCOMPARE(out, expected);
        // Nothing was written or created.
        QCOMPARE(QFileInfo::exists(user), how == QLatin1String("blocked"));
        // With the log absent as well, the check can be run on a live folder without leaving
        // anything there. The user's folder exists in the blocked case alone, where the test
        // itself made it.
        QVERIFY(!QFile::exists(QDir(program).filePath(ScoreFiles::kScoreLogName)));
    }
};

// Provides main() with the application object that the test's screens need. The moc file is
// included after it because the class with Q_OBJECT is declared in a source file, not in a header.
QTEST_MAIN(TestCommandLine)
#include "test_command_line.moc"
