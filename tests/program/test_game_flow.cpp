// A whole game played through the screens: from the name to the best list, time and files exact.
#include "test_game.h"

#include "app/controls.h"
#include "app/screen.h"
#include "report/report_page.h"
#include "screens/number_order.h"
#include "screens/sagsol.h"
#include "screens/sure.h"
#include "storage/game_history.h"
#include "storage/score_places.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QWindow>
#include <functional>
#include <map>
#include <numeric>
#include <optional>
#include <utility>
#include <vector>

using namespace tik;

namespace {

// The game's four tasks and a fifth, played last: done with one click of the left button, any
// other button a wrong move.
constexpr TaskDescription kFiveTasks[] = {
    kGameTasks[0],
    kGameTasks[1],
    kGameTasks[2],
    kGameTasks[3],
    {"tikla", "Tek tık", "Tek tık hatası", "Tek tık (deneme)"},
};

class OneClick : public Screen {
public:
    OneClick(Game& game, const QString& name)
        : Screen(game.shell(), name, QColor(0xE0, 0xFF, 0xE0)), chain_(game.chain()) {}

protected:
    void mousePressEvent(QMouseEvent* event) override {
        event->accept();
        const std::int64_t at = chain_.inputInstant();
        if (event->button() != Qt::LeftButton) {
            chain_.wrongMove(this, 0, at);
            return;
        }
        chain_.taskDone(this, at);
        chain_.next(this);
    }

private:
    Chain& chain_;
};

Screen* makeOneClick(Game& game, const QString& name) {
    return new OneClick(game, name);
}

// The program's table with the fifth task's row after the colours: the one row added, the
// stopwatch's stop moved to it.
std::vector<ScreenRow> tableWithAFifthTask() {
    std::vector<ScreenRow> rows;
    std::size_t task = 0;
    for (ScreenRow row : gameTable()) {
        if (row.task != nullptr) {
            row.task = &kFiveTasks[task++];
            row.watch = ScreenRow::Watch::Above;
        }
        rows.push_back(row);
        if (task == 4 && row.task == &kFiveTasks[3]) {
            rows.push_back({kFiveTasks[4].name, makeOneClick, ScreenRow::Place::Chain,
                            ScreenRow::Watch::AboveAndStops, &kFiveTasks[4]});
        }
    }
    return rows;
}

} // namespace

class GameFlowTest : public QObject {
    Q_OBJECT

private slots:
    // The program's table names its timed tasks from the game's list, in its order: what the
    // history and the report are written for by default.
    void theTablesTasksAreTheGamesList() {
        TestGame t;
        const TaskList tasks = t.game().chain().tasks();
        QCOMPARE(tasks.size(), gameTasks().size());
        for (std::size_t i = 0; i < tasks.size(); ++i) {
            QCOMPARE(taskText(tasks[i].name), taskText(gameTasks()[i].name));
            QCOMPARE(taskText(tasks[i].reportTitle), taskText(gameTasks()[i].reportTitle));
        }
    }

    // A fifth task is one row: the game built from a table with one more task row (and its
    // screen) opens it after the colours, shows the stopwatch above it and stops there; the run,
    // the history's line, the history's reader and the report's task rows all follow.
    void aFifthTaskIsOneRowOfTheTable() {
        const std::vector<ScreenRow> rows = tableWithAFifthTask();
        TestGame t(QSize(800, 600), rows);
        QCOMPARE(t.game().chain().tasks().size(), std::size_t(5));
        t.startGame(QStringLiteral("Ali"), QString());
        const std::int64_t start = *t.game().chain().run().startedAt;
        // The four as their screens end them: each done at its instant, the next one opened.
        for (const char* name : {"tek", "cift", "sagsol", "surukle"}) {
            t.advance(1000);
            Screen* task = t.game().chain().find(QString::fromLatin1(name));
            QVERIFY(task != nullptr && task->isVisible());
            t.game().chain().taskDone(task, t.clock().nowMs());
            t.game().chain().next(task);
        }
        QVERIFY(t.game().chain().run().isCounting());

        Screen* fifth = t.game().chain().find(QStringLiteral("tikla"));
        QVERIFY(fifth != nullptr && fifth->isVisible());
        QCOMPARE(fifth->objectName(), QStringLiteral("tikla"));
        QCOMPARE(layerBeneath(t.game().chain().find(QStringLiteral("sure"))), fifth);
        t.advance(400);
        QTest::mouseClick(fifth, Qt::RightButton, Qt::NoModifier, QPoint(20, 300));
        t.advance(834);
        QTest::mouseClick(fifth, Qt::LeftButton, Qt::NoModifier, QPoint(20, 300));

        const Run& run = t.game().chain().run();
        QCOMPARE(run.stoppedAt, std::optional<std::int64_t>(start + 5234));
        QCOMPARE(run.time, qint64(523));
        QCOMPARE(run.tasks.size(), std::size_t(5));
        QCOMPARE(run.task(QStringLiteral("tikla"))->wrongMoves.size(), std::size_t(1));
        QVERIFY(t.game().chain().find(QStringLiteral("bitis"))->isVisible());

        t.advance(4000); // the result screen's fourth tick records the game
        QVERIFY(t.game().chain().find(QStringLiteral("eniyiler")) != nullptr);
        QFile file(t.folder() + QStringLiteral("/oyunlar.csv"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const QByteArray line = bytes.split('\n').value(1);
        // Six, a time and a wrong-move count for each of the five, the version, the later columns
        // "Giriş" and "Renk yardımı".
        QCOMPARE(line.count(';') + 1, 6 + 2 * 5 + 1 + 2);
        QVERIFY(line.endsWith(";fare;hay\xC4\xB1r\r"));

        const std::vector<HistoryRecord> games = parseHistory(bytes, kFiveTasks);
        QCOMPARE(games.size(), std::size_t(1));
        QCOMPARE(games[0].total, qint64(523));
        QCOMPARE(games[0].taskTimes, (std::vector<qint64>{100, 100, 100, 100, 123}));
        QCOMPARE(games[0].wrongMoves, (std::vector<int>{0, 0, 0, 0, 1}));
        QCOMPARE(historyLine(games[0]), line + '\n');
        // Read as the game's four, the line is not a whole record.
        QVERIFY(parseHistory(bytes).empty());

        const QString page = QString::fromUtf8(
            reportPage(games, ReportOptions{{}, games[0].playedAt.date(), kFiveTasks}));
        QCOMPARE(page.count(QStringLiteral("<tr><td>Tek tık (deneme)</td>")), 1);
        QVERIFY(page.contains(QStringLiteral("<th class=\"sayi\">Tek tık (deneme)</th>")));
        QVERIFY(page.contains(QStringLiteral("1 yanlış</span>")));
    }

    // Every action `step` ms after the previous one; the time on the result screen and in the
    // score file is exactly the elapsed time from "Tamam" to the eighth drop.
    void wholeGameRecordsTheElapsedTime_data() {
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("pauseMs"); // one long stall in the middle of the digit sort
        QTest::newRow("steady 137 ms") << 137 << 0;
        QTest::newRow("quick 3 ms") << 3 << 0;
        QTest::newRow("a 300 ms stall") << 101 << 300;
        QTest::newRow("a 61 s stall") << 250 << 61000;
    }
    void wholeGameRecordsTheElapsedTime() {
        QFETCH(int, step);
        QFETCH(int, pauseMs);
        TestGame t;
        t.startGame(QStringLiteral("Kuş"));
        std::int64_t elapsed = 0;
        auto wait = [&](int ms) {
            t.advance(ms);
            elapsed += ms;
        };

        for (const char* name : {"tek", "cift"}) {
            auto* s = t.game().chain().screen<NumberOrder>(QString::fromLatin1(name));
            QVERIFY(s != nullptr && s->isVisible());
            for (int i = 0; i < 9; ++i) {
                wait(step);
                if (s->variant() == NumberOrder::Variant::Click) {
                    clickOn(s->sayim(i));
                } else {
                    doubleClickOn(s->sayim(i));
                }
            }
            wait(3000);
        }

        Screen* sagsol = t.game().chain().find(QStringLiteral("sagsol"));
        QVERIFY(sagsol != nullptr && sagsol->isVisible());
        for (const DigitPresses& p : kSortingPresses) {
            auto* digit = sagsol->findChild<QWidget*>(arrayName(QStringLiteral("topsay"), p.index));
            for (int k = 0; k < p.count; ++k) {
                wait(step);
                QTest::mouseClick(digit, p.button);
            }
            if (p.index == 4 && pauseMs > 0) {
                // The program was busy or paused: the clock ran on and the ticks are overdue.
                t.clock().set(t.clock().nowMs() + pauseMs);
                elapsed += pauseMs;
            }
        }
        wait(3000);

        Screen* surukle = t.game().chain().find(QStringLiteral("surukle"));
        QVERIFY(surukle != nullptr && surukle->isVisible());
        for (const char* colour : kColours) {
            wait(step);
            const QString tag = QString::fromUtf8(colour);
            drag(surukle->findChild<QWidget*>(QStringLiteral("k_") + tag),
                 surukle->findChild<QWidget*>(QStringLiteral("h_") + tag));
        }
        const qint64 score = elapsed / 10;
        QCOMPARE(t.game().chain().run().time, score);

        wait(3000);
        Screen* bitis = t.game().chain().find(QStringLiteral("bitis"));
        QVERIFY(bitis != nullptr && bitis->isVisible());
        QCOMPARE(bitis->findChild<QLabel*>(QStringLiteral("mxn"))->text(), QString::number(score));
        wait(4000);
        Screen* eniyiler = t.game().chain().find(QStringLiteral("eniyiler"));
        QVERIFY(eniyiler != nullptr && eniyiler->isVisible());

        QFile file(t.folder() + QStringLiteral("/fare.bmp"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(),
                 QByteArray("Ku\xFE\r\n ") + QByteArray::number(score) + QByteArray(" \r\n"));
        QCOMPARE(eniyiler->findChild<QLabel*>(QStringLiteral("Label2(0)"))->text(),
                 QStringLiteral("Kuş"));
        // The history beside it: the same game, its task times adding up to the Score.
        QFile history(t.folder() + QStringLiteral("/oyunlar.csv"));
        QVERIFY(history.open(QIODevice::ReadOnly));
        const QByteArray historyBytes = history.readAll();
        QVERIFY(historyBytes.startsWith(historyHeader()));
        const std::vector<HistoryRecord> games = parseHistory(historyBytes);
        QCOMPARE(games.size(), std::size_t(1));
        QCOMPARE(games[0].name, QStringLiteral("Kuş"));
        QCOMPARE(games[0].total, score);
        QCOMPARE(std::accumulate(games[0].taskTimes.begin(), games[0].taskTimes.end(), qint64(0)),
                 score);

        clickOn(eniyiler->findChild<QAbstractButton*>(QStringLiteral("cikis")));
        QVERIFY(t.ended());
    }

    // The window's thread busy before an input is handled (a keymap reloaded for a letter typed
    // by a remapped key, a slow disk) moves none of the run's instants: each is when its input
    // happened, from the event's timestamp; so the Score is the time from the press on "Tamam" to
    // the last drop as they happened.
    void aBusyThreadMovesNoInstantOfTheRun_data() {
        QTest::addColumn<QStringList>("late"); // the inputs handled late
        QTest::addColumn<int>("busyMs");       // how late
        QTest::newRow("none") << QStringList() << 0;
        QTest::newRow("tamam, a keymap reloaded") << QStringList{"tamam"} << 110;
        QTest::newRow("tamam, 0.5 s") << QStringList{"tamam"} << 500;
        QTest::newRow("the last drop") << QStringList{"last drop"} << 450;
        QTest::newRow("both, under load") << QStringList{"tamam", "last drop"} << 305;
        QTest::newRow("a wrong click") << QStringList{"tek wrong"} << 250;
        QTest::newRow("the last click") << QStringList{"tek last"} << 400;
        QTest::newRow("the last double-click") << QStringList{"cift last"} << 180;
        QTest::newRow("a wrong digit press") << QStringList{"sagsol wrong"} << 333;
        QTest::newRow("the last digit press") << QStringList{"sagsol last"} << 120;
        QTest::newRow("a wrong drop") << QStringList{"surukle wrong"} << 490;
        QTest::newRow("every one")
            << QStringList{"tamam",        "tek wrong",   "tek last",      "cift last",
                           "sagsol wrong", "sagsol last", "surukle wrong", "last drop"}
            << 220;
    }
    void aBusyThreadMovesNoInstantOfTheRun() {
        QFETCH(QStringList, late);
        QFETCH(int, busyMs);
        TestGame t;
        std::map<QString, std::int64_t> happened;
        auto input = [&](const QString& name, const std::function<void()>& send) {
            happened[name] = t.clock().nowMs();
            if (late.contains(name)) {
                t.handledLate(busyMs, send);
            } else {
                send();
            }
        };

        t.game().chain().start();
        auto* box = t.control<QLineEdit>(QStringLiteral("giris"), QStringLiteral("kullanici"));
        box->setText(QStringLiteral("Ku"));
        t.advance(300);
        // The last letter, which the keyboard's layout lacks, then "Tamam" at once.
        QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QStringLiteral("ş"),
                            Qt::NoModifier);
        t.advance(40);
        input("tamam", [&] {
            clickOn(t.control<QAbstractButton>(QStringLiteral("giris"), QStringLiteral("tamam")));
        });
        const Run& run = t.game().chain().run();
        QCOMPARE(run.name, QStringLiteral("Kuş"));
        QCOMPARE(run.startedAt, std::optional<std::int64_t>(happened["tamam"]));

        auto* tek = t.game().chain().screen<NumberOrder>(QStringLiteral("tek"));
        t.advance(50);
        input("tek wrong", [&] { clickOn(tek->sayim(3)); });
        t.advance(3000);
        for (int i = 0; i < 9; ++i) {
            t.advance(20);
            input(i == 8 ? "tek last" : "", [&] { clickOn(tek->sayim(i)); });
        }
        t.advance(3000);

        auto* cift = t.game().chain().screen<NumberOrder>(QStringLiteral("cift"));
        QVERIFY(cift != nullptr && cift->isVisible());
        for (int i = 0; i < 9; ++i) {
            t.advance(20);
            input(i == 8 ? "cift last" : "", [&] { doubleClickOn(cift->sayim(i)); });
        }
        t.advance(3000);

        auto* sagsol = t.game().chain().screen<Sagsol>(QStringLiteral("sagsol"));
        QVERIFY(sagsol != nullptr && sagsol->isVisible());
        t.advance(20);
        input("sagsol wrong", [&] { clickOn(sagsol->topsay(0)); }); // 6 to 7, away from 1
        for (DigitPresses p : kSortingPresses) {
            p.count += p.index == 0 ? 1 : 0;
            for (int k = 0; k < p.count; ++k) {
                t.advance(20);
                const bool last = p.index == 8 && k == p.count - 1;
                input(last ? "sagsol last" : "",
                      [&] { QTest::mouseClick(sagsol->topsay(p.index), p.button); });
            }
        }
        t.advance(3000);

        Screen* surukle = t.game().chain().find(QStringLiteral("surukle"));
        QVERIFY(surukle != nullptr && surukle->isVisible());
        auto chip = [&](const char* colour) {
            return surukle->findChild<QWidget*>(QStringLiteral("k_") + QString::fromUtf8(colour));
        };
        auto frame = [&](const char* colour) {
            return surukle->findChild<QWidget*>(QStringLiteral("h_") + QString::fromUtf8(colour));
        };
        t.advance(20);
        input("surukle wrong", [&] { drag(chip("sari"), frame("kırmızı")); });
        t.advance(1500);
        for (const char* colour : kColours) {
            t.advance(20);
            // The chip is taken and carried on time; its release is the input that may wait.
            const QPoint at = grabAndCarry(chip(colour), frame(colour));
            const bool last = colour == kColours[std::size(kColours) - 1];
            input(last ? "last drop" : "",
                  [&] { QTest::mouseRelease(chip(colour), Qt::LeftButton, Qt::NoModifier, at); });
        }

        QCOMPARE(run.stoppedAt, std::optional<std::int64_t>(happened["last drop"]));
        QCOMPARE(run.time, qint64((happened["last drop"] - happened["tamam"]) / 10));
        struct Expected {
            const char* task;
            std::int64_t finished;
            std::int64_t wrong;
        };
        const Expected expected[] = {
            {"tek", happened["tek last"], happened["tek wrong"]},
            {"cift", happened["cift last"], -1},
            {"sagsol", happened["sagsol last"], happened["sagsol wrong"]},
            {"surukle", happened["last drop"], happened["surukle wrong"]},
        };
        for (const Expected& e : expected) {
            const TaskRun* task = run.task(QString::fromLatin1(e.task));
            QVERIFY2(task != nullptr, e.task);
            QCOMPARE(task->finishedAt, std::optional<std::int64_t>(e.finished));
            QCOMPARE(int(task->wrongMoves.size()), e.wrong < 0 ? 0 : 1);
            if (e.wrong >= 0) {
                QCOMPARE(task->wrongMoves[0].at, e.wrong);
            }
        }
        t.advance(3000);
        Screen* bitis = t.game().chain().find(QStringLiteral("bitis"));
        QVERIFY(bitis != nullptr && bitis->isVisible());
        QCOMPARE(bitis->findChild<QLabel*>(QStringLiteral("mxn"))->text(),
                 QString::number(run.time));
    }

    // The run notes when each task was shown and finished and every wrong move, at the instants
    // of the inputs; the stopwatch stops at the last task's finishing drop.
    void aPlayedGameFillsTheRun() {
        TestGame t;
        t.startGame(QStringLiteral("Ali")); // at 0
        auto now = [&] { return t.clock().nowMs(); };

        auto* tek = t.game().chain().screen<NumberOrder>(QStringLiteral("tek"));
        t.advance(100);
        clickOn(tek->sayim(3)); // out of order, at 100
        t.advance(3000);        // the warning is over at 3100
        for (int i = 0; i < 9; ++i) {
            t.advance(10);
            clickOn(tek->sayim(i));
        }
        const std::int64_t tekDone = now(); // 3190
        t.advance(3000);                    // cift opens at 6190

        auto* cift = t.game().chain().screen<NumberOrder>(QStringLiteral("cift"));
        t.advance(10);
        doubleClickOn(cift->sayim(1)); // out of order, at 6200: the warning runs to 9200
        for (int i = 0; i < 9; ++i) {
            t.advance(10);
            doubleClickOn(cift->sayim(i));
        }
        const std::int64_t ciftDone = now(); // 6290
        t.advance(2910); // sagsol opens at the warning's sixth tick, 9200, not 3000 ms later
        t.advance(100);  // 9300

        Screen* sagsol = t.game().chain().find(QStringLiteral("sagsol"));
        auto digit = [&](int index) {
            return sagsol->findChild<QWidget*>(arrayName(QStringLiteral("topsay"), index));
        };
        t.advance(10);
        QTest::mouseClick(digit(0), Qt::LeftButton); // 6 to 7, away from 1, at 9310
        for (DigitPresses p : kSortingPresses) {
            if (p.index == 0) {
                p.count += 1;
            }
            for (int k = 0; k < p.count; ++k) {
                t.advance(10);
                QTest::mouseClick(digit(p.index), p.button);
            }
        }
        const std::int64_t sagsolDone = now(); // 9310 + 33 × 10
        t.advance(3000);

        Screen* surukle = t.game().chain().find(QStringLiteral("surukle"));
        auto chip = [&](const char* colour) {
            return surukle->findChild<QWidget*>(QStringLiteral("k_") + QString::fromUtf8(colour));
        };
        auto frame = [&](const char* colour) {
            return surukle->findChild<QWidget*>(QStringLiteral("h_") + QString::fromUtf8(colour));
        };
        t.advance(10);
        drag(chip("sari"), frame("kırmızı")); // a wrong drop on frame 1
        const std::int64_t wrongDrop = now();
        for (const char* colour : kColours) {
            t.advance(10);
            drag(chip(colour), frame(colour));
        }
        const std::int64_t surukleDone = now();
        t.advance(3000);

        const Run& run = t.game().chain().run();
        QCOMPARE(run.startedAt, std::optional<std::int64_t>(0));
        QCOMPARE(run.time, qint64(surukleDone / 10));
        QCOMPARE(int(run.tasks.size()), 4);
        struct Expected {
            const char* name;
            std::int64_t shown;
            std::int64_t finished;
            std::vector<std::pair<std::int64_t, int>> wrong;
        };
        const Expected expected[] = {
            {"tek", 0, tekDone, {{100, 3}}},
            {"cift", tekDone + 3000, ciftDone, {{6200, 1}}},
            {"sagsol", 9200, sagsolDone, {{9310, 0}}},
            {"surukle", sagsolDone + 3000, surukleDone, {{wrongDrop, 1}}},
        };
        for (int i = 0; i < 4; ++i) {
            const TaskRun& task = run.tasks[i];
            QCOMPARE(task.name, QString::fromLatin1(expected[i].name));
            QCOMPARE(task.shownAt.value_or(-1), expected[i].shown);
            QCOMPARE(task.finishedAt.value_or(-1), expected[i].finished);
            QCOMPARE(int(task.wrongMoves.size()), int(expected[i].wrong.size()));
            for (std::size_t k = 0; k < expected[i].wrong.size(); ++k) {
                QCOMPARE(task.wrongMoves[k].at, expected[i].wrong[k].first);
                QCOMPARE(task.wrongMoves[k].control, expected[i].wrong[k].second);
            }
        }
        QCOMPARE(run.task(QStringLiteral("sagsol")), &run.tasks[2]);
        // The digits: every press counted (the shortest sort and two more), and the fewest.
        QCOMPARE(run.tasks[2].presses, 34);
        QCOMPARE(run.tasks[2].fewestPresses, 32);
        // The history's record of this run: the stopwatch's hundredths split at the finishes.
        const HistoryRecord record = historyRecordOf(run, QDateTime::currentDateTime(), {});
        QCOMPARE(record.taskTimes, (std::vector<qint64>{319, 310, 335, run.time - 964}));
        QCOMPARE(record.wrongMoves, (std::vector<int>{1, 1, 2, 1}));
        QVERIFY(run.task(QStringLiteral("bitis")) == nullptr);
        QCOMPARE(t.front(), t.game().chain().find(QStringLiteral("bitis")));
    }

    // Leaving before the result screen's fourth tick leaves no trace in the score files.
    void exitsBeforeTheRecordWriteNothing() {
        TestGame t;
        t.startGame(QStringLiteral("Ali"));
        t.advance(5000);
        t.game().chain().stopTime(t.clock().nowMs());
        t.game().chain().open(QStringLiteral("bitis"));
        t.advance(3999);
        t.game().shell().endProgram();
        t.advance(10000);
        QVERIFY(!QFile::exists(t.folder() + QStringLiteral("/fare.bmp")));
        QVERIFY(!QFile::exists(t.folder() + QStringLiteral("/fare1.bmp")));
        QVERIFY(t.game().chain().find(QStringLiteral("eniyiler")) == nullptr);
    }

    // The window manager's close (Alt+F4, a taskbar's close) on any screen is the stopwatch's
    // "X": the program ends at once, every screen goes, and nothing is recorded; on the result
    // screen a tick short of the record, the game is not recorded at all. A close that comes
    // after the end is taken and changes nothing.
    void windowManagersCloseEndsTheProgram_data() {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<int>("waitMs"); // on the screen before the close
        for (const QString& screen : chainScreens()) {
            QTest::addRow("%s", qPrintable(screen)) << screen << 0;
        }
        QTest::newRow("bitis a tick short of the record") << QStringLiteral("bitis") << 3999;
    }
    void windowManagersCloseEndsTheProgram() {
        QFETCH(QString, screen);
        QFETCH(int, waitMs);
        TestGame t;
        QVERIFY(t.reach(screen) != nullptr);
        t.advance(waitMs);
        QCOMPARE(t.front(), t.game().chain().find(screen));
        const bool recorded = screen == QLatin1String("eniyiler");
        QCOMPARE(QFile::exists(t.folder() + QStringLiteral("/fare.bmp")), recorded);
        const QByteArray before = t.scoreFile();
        QWindow* window = t.game().shell().stage().windowHandle();

        QCloseEvent close;
        QCoreApplication::sendEvent(window, &close);
        QVERIFY(close.isAccepted());
        QVERIFY(t.game().shell().hasEnded());
        QCOMPARE(t.quitCalls(), 1);
        QVERIFY(!t.game().shell().stage().isVisible());
        for (const QString& name : chainScreens()) {
            Screen* s = t.game().chain().find(name);
            QVERIFY(s == nullptr || !s->isVisible());
        }

        t.advance(10000);
        QCloseEvent late;
        QCoreApplication::sendEvent(window, &late);
        QVERIFY(late.isAccepted());
        QCOMPARE(t.quitCalls(), 1);
        QCOMPARE(t.scoreFile(), before);
        QCOMPARE(QFile::exists(t.folder() + QStringLiteral("/fare.bmp")), recorded);
        QCOMPARE(QFile::exists(t.folder() + QStringLiteral("/fare1.bmp")), recorded);
        QCOMPARE(t.game().chain().find(QStringLiteral("eniyiler")) != nullptr, recorded);
    }
};

QTEST_MAIN(GameFlowTest)
#include "test_game_flow.moc"
