// A fifth task is its rule, its screen, one description and one row of the game's table: a
// whole game played offscreen through a table with a test-only fifth task, and the chain, the
// run, the Score and the history's columns following it with nothing else changed.
#include "test_game.h"

#include "app/chain.h"
#include "app/controls.h"
#include "app/screen.h"
#include "report/report_page.h"
#include "rules/outcome.h"
#include "screens/number_order.h"
#include "screens/sagsol.h"
#include "screens/sure.h"
#include "screens/task_screen.h"
#include "storage/history_format.h"

#include <QFile>
#include <QLabel>
#include <QTest>
#include <array>
#include <vector>

using namespace tik;

namespace {

// The rule: three squares, each pressed with the right button; a press of another button is
// wrong, and the third square pressed completes the task.
class RightPresses {
public:
    static constexpr int kSquares = 3;

    Outcome press(int square, Qt::MouseButton button) {
        if (button != Qt::RightButton) {
            return Outcome::Wrong;
        }
        pressed_[square] = true;
        for (bool p : pressed_) {
            if (!p) {
                return Outcome::Accepted;
            }
        }
        return Outcome::Done;
    }

private:
    std::array<bool, kSquares> pressed_{};
};

// The description: its screen's name, its two columns of the history, its report title.
constexpr TaskDescription kRightPressTask = {"sagtik", "Sağ tık", "Sağ tık hatası",
                                             "Sağ tık (deneme)"};
const QString kRightPressWarning = QStringLiteral("Sağ tuşla bas!");
const QString kRightPressDone = QStringLiteral("Oldu!");

// The screen: the squares and the warning, drawn from the rule's outcomes through the one
// task-screen loop.
class RightPressScreen : public TaskScreen {
    Q_OBJECT
public:
    RightPressScreen(Game& game, const QString& name)
        : TaskScreen(game.shell(), game.chain(), name, QColor(0xE0, 0xE0, 0xFF)) {
        ControlTable table;
        for (int i = 0; i < RightPresses::kSquares; ++i) {
            table.push_back({.kind = ControlKind::Image,
                             .name = arrayName(QStringLiteral("kare"), i),
                             .twips = {1500 + 3000 * i, 3000, 930, 1575},
                             .picture = Picture::tile(TileSet::YellowGround, i + 1)});
        }
        table.push_back({.kind = ControlKind::Label,
                         .name = "uyari",
                         .twips = {300, 6000, 11000, 1200},
                         .text = kRightPressWarning,
                         .hidden = true});
        build(table);
        for (int i = 0; i < RightPresses::kSquares; ++i) {
            auto* square = control<Image>(arrayName(QStringLiteral("kare"), i));
            connect(square, &Image::pressed, this, [this, i, square](Qt::MouseButton button) {
                const std::int64_t at = chain().inputInstant();
                const Outcome outcome = rule_.press(i, button);
                if (outcome != Outcome::Wrong) {
                    square->hide();
                }
                answer(outcome, i, at);
            });
        }
        setFeedback(control<Label>(QStringLiteral("uyari")),
                    {.tickMs = 500, .doneText = kRightPressDone});
    }

private:
    RightPresses rule_;
};

Screen* makeRightPress(Game& game, const QString& name) {
    return new RightPressScreen(game, name);
}

// The program's table and the one row, after the digits: no other row changes.
std::vector<ScreenRow> tableWithAFifthTask() {
    std::vector<ScreenRow> rows;
    for (const ScreenRow& row : gameTable()) {
        rows.push_back(row);
        if (row.name == "sagsol") {
            rows.push_back({kRightPressTask.name, makeRightPress, ScreenRow::Place::Chain,
                            ScreenRow::Watch::Above, &kRightPressTask});
        }
    }
    return rows;
}

} // namespace

class FifthTaskTest : public QObject {
    Q_OBJECT

private slots:
    void aWholeGameThroughAFifthTask() {
        const std::vector<ScreenRow> rows = tableWithAFifthTask();
        TestGame t(QSize(800, 600), rows);
        Chain& chain = t.game().chain();
        auto now = [&] { return t.clock().nowMs(); };
        constexpr int kStep = 100;

        // The chain and the history are for the table's five tasks, the fifth in its place.
        const TaskList tasks = chain.tasks();
        QCOMPARE(tasks.size(), std::size_t(5));
        QCOMPARE(tasks[3].name, kRightPressTask.name);
        QStringList order;
        for (const ScreenRow& row : rows) {
            if (row.place == ScreenRow::Place::Chain) {
                order << row.screenName();
            }
        }
        QCOMPARE(order, QStringList({"giris", "tek", "cift", "sagsol", "sagtik", "surukle", "bitis",
                                     "eniyiler"}));

        t.startGame(QStringLiteral("Ali"));
        const std::int64_t start = now();
        QCOMPARE(chain.run().startedAt, std::optional<std::int64_t>(start));

        std::vector<std::int64_t> finished;
        for (const char* name : {"tek", "cift"}) {
            auto* s = chain.screen<NumberOrder>(QString::fromLatin1(name));
            QVERIFY(s != nullptr && s->isVisible());
            for (int i = 0; i < 9; ++i) {
                t.advance(kStep);
                if (s->variant() == NumberOrder::Variant::Click) {
                    clickOn(s->sayim(i));
                } else {
                    doubleClickOn(s->sayim(i));
                }
            }
            finished.push_back(now());
            t.advance(3000);
        }

        auto* sagsol = chain.screen<Sagsol>(QStringLiteral("sagsol"));
        QVERIFY(sagsol != nullptr && sagsol->isVisible());
        for (const DigitPresses& p : kSortingPresses) {
            for (int k = 0; k < p.count; ++k) {
                t.advance(kStep);
                QTest::mouseClick(sagsol->topsay(p.index), p.button);
            }
        }
        finished.push_back(now());
        t.advance(2999);
        QVERIFY(chain.find(QStringLiteral("sagtik")) == nullptr);
        t.advance(1);

        // The fifth opens after the digits' sixth tick, in front, the stopwatch above it in its
        // colour, still counting.
        auto* fifth = chain.screen<RightPressScreen>(QStringLiteral("sagtik"));
        QVERIFY(fifth != nullptr && fifth->isVisible());
        QCOMPARE(t.front(), fifth);
        const std::int64_t fifthShown = now();
        auto* sure = chain.screen<Sure>(QStringLiteral("sure"));
        QCOMPARE(sure->owner(), fifth);
        QCOMPARE(layerBeneath(sure), fifth);
        QCOMPARE(sure->backgroundColour(), fifth->backgroundColour());
        QVERIFY(sure->isCounting());

        // A wrong button: the warning for six ticks of the shared loop, and the task goes on.
        auto square = [&](int i) {
            return fifth->findChild<Image*>(arrayName(QStringLiteral("kare"), i));
        };
        auto* uyari = fifth->findChild<Label*>(QStringLiteral("uyari"));
        t.advance(kStep);
        QTest::mouseClick(square(1), Qt::LeftButton);
        const std::int64_t wrongAt = now();
        QVERIFY(uyari->isHidden());
        t.advance(2999);
        QCOMPARE(fifth->ticks(), 5);
        QVERIFY(uyari->isVisible());
        t.advance(1);
        QCOMPARE(fifth->ticks(), 0);
        QVERIFY(uyari->isHidden());
        QCOMPARE(t.front(), fifth);
        for (int i = 0; i < RightPresses::kSquares; ++i) {
            t.advance(kStep);
            QTest::mouseClick(square(i), Qt::RightButton);
        }
        finished.push_back(now());
        QCOMPARE(uyari->text(), kRightPressDone);
        QVERIFY(chain.run().isCounting());
        t.advance(2999);
        QVERIFY(chain.find(QStringLiteral("surukle")) == nullptr);
        t.advance(1);

        Screen* surukle = chain.find(QStringLiteral("surukle"));
        QVERIFY(surukle != nullptr && surukle->isVisible());
        QCOMPARE(sure->owner(), surukle);
        for (const char* colour : kColours) {
            t.advance(kStep);
            const QString tag = QString::fromUtf8(colour);
            drag(surukle->findChild<QWidget*>(QStringLiteral("k_") + tag),
                 surukle->findChild<QWidget*>(QStringLiteral("h_") + tag));
        }
        finished.push_back(now());

        // The run: five tasks in the table's order, the fifth with its showing, its wrong press
        // and its finish; the Score from "Tamam" to the last drop.
        const Run& run = chain.run();
        const qint64 score = (finished.back() - start) / 10;
        QCOMPARE(run.time, score);
        QCOMPARE(run.stoppedAt, std::optional<std::int64_t>(finished.back()));
        QCOMPARE(run.tasks.size(), std::size_t(5));
        for (std::size_t i = 0; i < run.tasks.size(); ++i) {
            QCOMPARE(run.tasks[i].name, taskText(tasks[i].name));
            QCOMPARE(run.tasks[i].finishedAt, std::optional<std::int64_t>(finished[i]));
        }
        const TaskRun* fifthRun = run.task(QStringLiteral("sagtik"));
        QCOMPARE(fifthRun, &run.tasks[3]);
        QCOMPARE(fifthRun->shownAt, std::optional<std::int64_t>(fifthShown));
        QCOMPARE(fifthRun->wrongMoves.size(), std::size_t(1));
        QCOMPARE(fifthRun->wrongMoves[0].at, wrongAt);
        QCOMPARE(fifthRun->wrongMoves[0].control, 1);

        // The result screen shows the Score and records it on its fourth tick.
        t.advance(3000);
        Screen* bitis = chain.find(QStringLiteral("bitis"));
        QVERIFY(bitis != nullptr && bitis->isVisible());
        QCOMPARE(bitis->findChild<QLabel*>(QStringLiteral("mxn"))->text(), QString::number(score));
        t.advance(4000);
        QVERIFY(chain.find(QStringLiteral("eniyiler")) != nullptr);
        QCOMPARE(t.scoreFile(), QByteArray("Ali\r\n ") + QByteArray::number(score) + " \r\n");

        // The history's line has the fifth's two columns in its place: its time is the
        // hundredths from the digits' finish to its own, and the five add up to the Score.
        QFile file(t.folder() + QStringLiteral("/oyunlar.csv"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray line = file.readAll().split('\n').value(1) + '\n';
        QCOMPARE(line.count(';') + 1, 6 + 2 * 5 + 1 + 2);
        const QByteArray header = historyHeader(tasks);
        QVERIFY(header.contains(";Rakamlar;Sağ tık;Renkler;"));
        QVERIFY(header.contains(";Rakam basışı fazlası;Sağ tık hatası;Renk hatası;"));
        const std::vector<HistoryRecord> games = parseHistory(header + line, tasks);
        QCOMPARE(games.size(), std::size_t(1));
        QCOMPARE(games[0].total, score);
        std::vector<qint64> times;
        qint64 before = 0;
        for (std::size_t i = 0; i + 1 < finished.size(); ++i) {
            const qint64 upTo = (finished[i] - start) / 10;
            times.push_back(upTo - before);
            before = upTo;
        }
        times.push_back(score - before);
        QCOMPARE(games[0].taskTimes, times);
        QCOMPARE(games[0].wrongMoves, (std::vector<int>{0, 0, 0, 1, 0}));

        // The teacher's report has a row for it.
        const QString page = QString::fromUtf8(
            reportPage(games, ReportOptions{{}, games[0].playedAt.date(), tasks}));
        QCOMPARE(page.count(QStringLiteral("<tr><td>Sağ tık (deneme)</td>")), 1);
    }
};

QTEST_MAIN(FifthTaskTest)
#include "test_fifth_task.moc"
