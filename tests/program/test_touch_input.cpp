// Touch as the board's mouse: the gestures at the platform's thresholds, and whole tasks played
// with Qt's touch events on the real stage.
#include "test_game.h"

#include "app/controls.h"
#include "app/drag.h"
#include "app/keyboard_room.h"
#include "app/screen.h"
#include "app/touch_input.h"
#include "screens/giris.h"
#include "screens/number_order.h"
#include "screens/sagsol.h"
#include "storage/history_format.h"

#include <QFile>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointingDevice>
#include <QStyleHints>
#include <QTest>
#include <functional>

using namespace tik;

namespace {

using Kind = TouchGestures::Kind;
using Step = TouchGestures::MouseStep;
using Steps = TouchGestures::Steps;

constexpr TouchThresholds kLimits{
    .doubleTapDistance = 10, .doubleTapIntervalMs = 400, .holdMs = 800};

// The board's touch screen, made once: Qt keeps a device for the whole run.
QPointingDevice* touchScreen() {
    static QPointingDevice* device =
        QTest::createTouchDevice(QInputDevice::DeviceType::TouchScreen);
    return device;
}

QPoint onStage(QWidget* stage, QWidget* control, QPoint local = QPoint(-1, -1)) {
    return control->mapTo(stage, local.x() < 0 ? control->rect().center() : local);
}

// One finger, `id` as the platform numbers it (X11 gives each new touch a new one).
void fingerDown(QWidget* stage, QPoint at, int id = 0) {
    QTest::touchEvent(stage, touchScreen()).press(id, at, stage);
}
void fingerMove(QWidget* stage, QPoint at, int id = 0) {
    QTest::touchEvent(stage, touchScreen()).move(id, at, stage);
}
void fingerUp(QWidget* stage, QPoint at, int id = 0) {
    QTest::touchEvent(stage, touchScreen()).release(id, at, stage);
}
// The platform takes the touch away, as Qt tells the widgets that hold its fingers.
void touchCancelled(QWidget* stage) {
    QTouchEvent cancel(QEvent::TouchCancel, touchScreen());
    QCoreApplication::sendEvent(stage, &cancel);
}

// How a finger went without a lift the stage saw.
enum class Lost { Cancelled, LiftUnderABox, LiftNeverCame };

// Loses the finger `id` at `at` that way.
void loseFinger(TestGame& t, Lost how, QPoint at, int id) {
    QWidget* stage = &t.game().shell().stage();
    switch (how) {
    case Lost::Cancelled:
        touchCancelled(stage);
        break;
    case Lost::LiftUnderABox:
        t.game().shell().setMessageBoxRunner([&](QMessageBox& box) {
            box.show();
            fingerUp(stage, at, id);
            box.hide();
        });
        t.game().shell().showMessage(stage, QStringLiteral("Kutu"), QStringLiteral("Kutu"));
        break;
    case Lost::LiftNeverCame:
        break;
    }
}

// The real mouse, through the stage's window as the platform delivers it: Qt's own mouse state,
// the press grabbing the control under it. `at` is on the stage (the window).
void mouseDown(QWidget* stage, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mousePress(stage->windowHandle(), button, Qt::NoModifier, at);
}
void mouseMoveTo(QWidget* stage, QPoint at) {
    QTest::mouseMove(stage->windowHandle(), at);
}
void mouseUp(QWidget* stage, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mouseRelease(stage->windowHandle(), button, Qt::NoModifier, at);
}

} // namespace

Q_DECLARE_METATYPE(Lost)

class TouchInputTest : public QObject {
    Q_OBJECT
private slots:
    // Two taps: the second is a double-click within the distance on both axes and less than
    // the interval after the first, on a place that takes holds or not.
    void secondTapAtTheThresholds_data() {
        QTest::addColumn<QPoint>("offset");
        QTest::addColumn<int>("gapMs");
        QTest::addColumn<bool>("double_");
        const int d = kLimits.doubleTapDistance;
        const int i = kLimits.doubleTapIntervalMs;
        QTest::newRow("same pixel") << QPoint(0, 0) << 100 << true;
        QTest::newRow("3 px apart, as fingers land") << QPoint(3, -2) << 100 << true;
        QTest::newRow("at the distance across") << QPoint(d, 0) << 100 << true;
        QTest::newRow("past the distance across") << QPoint(d + 1, 0) << 100 << false;
        QTest::newRow("at the distance down") << QPoint(0, -d) << 100 << true;
        QTest::newRow("past the distance down") << QPoint(0, -d - 1) << 100 << false;
        QTest::newRow("just inside the interval") << QPoint(2, 2) << i - 1 << true;
        QTest::newRow("at the interval") << QPoint(2, 2) << i << false;
    }
    void secondTapAtTheThresholds() {
        QFETCH(QPoint, offset);
        QFETCH(int, gapMs);
        QFETCH(bool, double_);
        const QPoint first(200, 300);
        const QPoint second = first + offset;
        const Kind expected = double_ ? Kind::DoubleClick : Kind::Press;

        TouchGestures plain(kLimits);
        QCOMPARE(plain.down(first, 1000, false), (Steps{{Kind::Press, Qt::LeftButton, first}}));
        QCOMPARE(plain.up(first, 1050), (Steps{{Kind::Release, Qt::LeftButton, first}}));
        QCOMPARE(plain.down(second, 1000 + gapMs, false),
                 (Steps{{expected, Qt::LeftButton, second}}));
        QCOMPARE(plain.up(second, 1000 + gapMs + 50),
                 (Steps{{Kind::Release, Qt::LeftButton, second}}));

        // On the digits the press waits for the lift, which is short: the left button.
        TouchGestures digits(kLimits);
        QVERIFY(digits.down(first, 1000, true).empty());
        QCOMPARE(digits.up(first, 1050), (Steps{{Kind::Press, Qt::LeftButton, first},
                                                {Kind::Release, Qt::LeftButton, first}}));
        QVERIFY(digits.down(second, 1000 + gapMs, true).empty());
        QCOMPARE(
            digits.up(second, 1000 + gapMs + 50),
            (Steps{{expected, Qt::LeftButton, second}, {Kind::Release, Qt::LeftButton, second}}));
    }

    void thirdTapStartsAnew() {
        TouchGestures g(kLimits);
        const QPoint at(50, 50);
        g.down(at, 0, false);
        g.up(at, 10);
        QCOMPARE(g.down(at, 100, false).front().kind, Kind::DoubleClick);
        g.up(at, 110);
        QCOMPARE(g.down(at, 200, false).front().kind, Kind::Press);
    }

    // A finger held on a digit: the right button from the hold interval on, once; a right click
    // the platform makes of the same hold counts instead of it, never beside it.
    void holdAtTheThresholds_data() {
        QTest::addColumn<int>("heldMs");
        QTest::addColumn<int>("platformAtMs"); // from the touch; -1: the platform sends none
        QTest::addColumn<QPoint>("platformOffset");
        QTest::addColumn<int>("lefts");
        QTest::addColumn<int>("rights"); // ours and the platform's that got through
        const int h = kLimits.holdMs;
        const int i = kLimits.doubleTapIntervalMs;
        const int d = kLimits.doubleTapDistance;
        QTest::newRow("lifted just before the hold") << h - 1 << -1 << QPoint() << 1 << 0;
        QTest::newRow("lifted at the hold") << h << -1 << QPoint() << 0 << 1;
        QTest::newRow("held long") << 5 * h << -1 << QPoint() << 0 << 1;
        QTest::newRow("platform's click during the hold, before ours")
            << h << h / 2 << QPoint() << 0 << 1;
        QTest::newRow("platform's click during the hold, after ours")
            << 2 * h << h + 100 << QPoint() << 0 << 1;
        QTest::newRow("platform's click during a short touch")
            << h - 1 << h / 2 << QPoint() << 0 << 1;
        QTest::newRow("platform's click just after the lift")
            << h << h + i - 1 << QPoint(d, d) << 0 << 1;
        QTest::newRow("a right click at the interval after the lift")
            << h << h + i << QPoint() << 0 << 2;
        QTest::newRow("a right click elsewhere after the lift")
            << h << h + 10 << QPoint(d + 1, 0) << 0 << 2;
        QTest::newRow("platform's click during the hold, at the distance")
            << h << h / 2 << QPoint(-d, d) << 0 << 1;
        QTest::newRow("the mouse's right click elsewhere during the hold")
            << h << h / 2 << QPoint(d + 1, 0) << 0 << 2;
        QTest::newRow("the mouse's right click elsewhere during a short touch")
            << h - 1 << h / 2 << QPoint(0, -d - 1) << 1 << 1;
    }
    void holdAtTheThresholds() {
        QFETCH(int, heldMs);
        QFETCH(int, platformAtMs);
        QFETCH(QPoint, platformOffset);
        QFETCH(int, lefts);
        QFETCH(int, rights);
        TouchGestures g(kLimits);
        const QPoint at(400, 300);
        int left = 0;
        int right = 0;
        auto count = [&](const Steps& steps) {
            for (const Step& step : steps) {
                if (step.kind == Kind::Press || step.kind == Kind::DoubleClick) {
                    (step.button == Qt::RightButton ? right : left) += 1;
                    QCOMPARE(step.at, at);
                }
            }
        };
        auto platform = [&] {
            if (!g.platformRightPress(at + platformOffset, platformAtMs)) {
                ++right;
            }
        };
        count(g.down(at, 0, true));
        QCOMPARE(g.holdProgress(heldMs / 2),
                 heldMs / 2 >= kLimits.holdMs ? 1.0 : double(heldMs / 2) / kLimits.holdMs);
        if (platformAtMs >= 0 && platformAtMs < heldMs) {
            platform();
        }
        count(g.up(at + QPoint(4, 4), heldMs));
        if (platformAtMs >= heldMs) {
            platform();
        }
        QCOMPARE(left, lefts);
        QCOMPARE(right, rights);
    }

    // A finger gone without its lift lets its press go where no control counts it, and is
    // forgotten: what it held back is dropped, and the next touch starts afresh.
    void cancelLetsGoUncounted() {
        TouchGestures g(kLimits);
        const QPoint at(100, 100);
        const QPoint there(300, 120);
        g.down(at, 0, false);
        g.up(at, 10);
        g.down(at, 100, false);
        g.move(there);
        QCOMPARE(g.cancel(), (Steps{{Kind::LetGo, Qt::LeftButton, there}}));
        QVERIFY(!g.isDown());
        QVERIFY(g.up(there, 150).empty());
        QVERIFY(g.cancel().empty());
        QCOMPARE(g.down(at, 200, false), (Steps{{Kind::Press, Qt::LeftButton, at}}));

        TouchGestures held(kLimits);
        QVERIFY(held.down(at, 0, true).empty());
        QVERIFY(held.cancel().empty());
        QVERIFY(!held.isHolding());
        QVERIFY(held.up(at, 5 * kLimits.holdMs).empty());
    }

    // Every task of a game played by a finger through Qt's touch events on the stage: the taps,
    // double taps a few pixels apart, holds, and drags; the Score exact and the game recorded as
    // played by touch.
    void wholeGameByTouch() {
        TestGame t;
        QWidget* stage = &t.game().shell().stage();
        const int step = 137;
        const int hold = QGuiApplication::styleHints()->mousePressAndHoldInterval();
        const int nearby = std::min(3, QGuiApplication::styleHints()->touchDoubleTapDistance());
        std::int64_t elapsed = 0;
        auto wait = [&](int ms) {
            t.advance(ms);
            elapsed += ms;
        };
        auto tap = [&](QWidget* control, QPoint offset = QPoint()) {
            const QPoint at = onStage(stage, control) + offset;
            fingerDown(stage, at);
            fingerUp(stage, at);
        };

        t.startGame(QStringLiteral("Kuş"));
        for (const char* name : {"tek", "cift"}) {
            auto* s = t.game().chain().screen<NumberOrder>(QString::fromLatin1(name));
            QVERIFY2(s != nullptr && s->isVisible(), name);
            for (int i = 0; i < 9; ++i) {
                wait(step);
                tap(s->sayim(i));
                if (s->variant() == NumberOrder::Variant::DoubleClick) {
                    wait(60);
                    tap(s->sayim(i), QPoint(nearby, -nearby));
                }
            }
            QVERIFY2(t.game().chain().run().task(s->objectName())->finishedAt.has_value(), name);
            wait(3000);
        }
        QVERIFY(t.game().chain().run().byTouch);

        auto* sagsol = t.game().chain().screen<Sagsol>(QStringLiteral("sagsol"));
        QVERIFY(sagsol != nullptr && sagsol->isVisible());
        auto* hint = sagsol->findChild<QLabel*>(QStringLiteral("dokunma"));
        QVERIFY(hint->isVisible());
        QCOMPARE(hint->text(), Sagsol::kTouchHint);
        QCOMPARE(sagsol->findChild<QLabel*>(QStringLiteral("Label1"))->text(),
                 Sagsol::kInstruction);
        for (const DigitPresses& p : kSortingPresses) {
            QWidget* digit = sagsol->topsay(p.index);
            for (int k = 0; k < p.count; ++k) {
                wait(step);
                const QPoint at = onStage(stage, digit);
                fingerDown(stage, at);
                if (p.button == Qt::RightButton) {
                    wait(hold / 2);
                    QWidget* ring = holdRing(stage);
                    QVERIFY(ring != nullptr);
                    QCOMPARE(QRectF(ring->geometry()).center(), QPointF(at));
                    wait(hold - hold / 2);
                }
                fingerUp(stage, at);
                QVERIFY(holdRing(stage) == nullptr);
            }
        }
        QCOMPARE(sagsol->uyari()->isVisible(), true);
        wait(3000);

        Screen* surukle = t.game().chain().find(QStringLiteral("surukle"));
        QVERIFY(surukle != nullptr && surukle->isVisible());
        for (const char* colour : kColours) {
            wait(step);
            const QString tag = QString::fromUtf8(colour);
            QWidget* chip = surukle->findChild<QWidget*>(QStringLiteral("k_") + tag);
            QWidget* frame = surukle->findChild<QWidget*>(QStringLiteral("h_") + tag);
            const QPoint from = onStage(stage, chip);
            const QPoint to = onStage(stage, frame);
            fingerDown(stage, from);
            fingerMove(stage, to);
            // The outline stands above the fingertip, not under it.
            QWidget* outline = dragOutline();
            QVERIFY(outline != nullptr);
            QVERIFY(outline->geometry().bottom() < to.y());
            QVERIFY(outline->geometry().left() < to.x() && to.x() < outline->geometry().right());
            fingerUp(stage, to);
        }
        const qint64 score = elapsed / 10;
        QCOMPARE(t.game().chain().run().time, score);

        wait(3000);
        wait(4000);
        QVERIFY(t.game().chain().find(QStringLiteral("eniyiler"))->isVisible());
        QCOMPARE(t.scoreFile(), QByteArray("Ku\xFE\r\n ") + QByteArray::number(score) + " \r\n");
        QFile history(t.folder() + QStringLiteral("/oyunlar.csv"));
        QVERIFY(history.open(QIODevice::ReadOnly));
        const std::vector<HistoryRecord> games = parseHistory(history.readAll());
        QCOMPARE(games.size(), std::size_t(1));
        QCOMPARE(games[0].total, score);
        QVERIFY(games[0].byTouch);
    }

    // A finger's input keeps the instant its touch happened, however late the window's thread
    // handles it: the mouse events played from a touch carry the touch's timestamp.
    void aFingersInputKeepsItsInstant_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("busyMs");
        for (int busy : {120, 480}) {
            QTest::addRow("a wrong tap, %d ms late", busy) << QStringLiteral("tap") << busy;
            QTest::addRow("a wrong digit, %d ms late", busy) << QStringLiteral("digit") << busy;
            QTest::addRow("the last drop, %d ms late", busy) << QStringLiteral("drop") << busy;
        }
    }
    void aFingersInputKeepsItsInstant() {
        QFETCH(QString, input);
        QFETCH(int, busyMs);
        TestGame t;
        QWidget* stage = &t.game().shell().stage();
        const Run& run = t.game().chain().run();
        std::int64_t happened = -1;
        if (input == QLatin1String("tap")) {
            auto* tek = qobject_cast<NumberOrder*>(t.reach(QStringLiteral("tek")));
            QVERIFY(tek != nullptr);
            const QPoint at = onStage(stage, tek->sayim(3));
            t.advance(100);
            happened = t.clock().nowMs();
            t.handledLate(busyMs, [&] {
                fingerDown(stage, at);
                fingerUp(stage, at);
            });
            QCOMPARE(run.task(QStringLiteral("tek"))->wrongMoves.size(), std::size_t(1));
            QCOMPARE(run.task(QStringLiteral("tek"))->wrongMoves[0].at, happened);
        } else if (input == QLatin1String("digit")) {
            auto* sagsol = qobject_cast<Sagsol*>(t.reach(QStringLiteral("sagsol")));
            QVERIFY(sagsol != nullptr);
            // A short touch on 6 is the left button, 6 to 7, away from 1: given at the lift.
            const QPoint at = onStage(stage, sagsol->topsay(0));
            fingerDown(stage, at);
            t.advance(100);
            happened = t.clock().nowMs();
            t.handledLate(busyMs, [&] { fingerUp(stage, at); });
            QCOMPARE(tagOf(sagsol->topsay(0)), QStringLiteral("7"));
            QCOMPARE(run.task(QStringLiteral("sagsol"))->wrongMoves.size(), std::size_t(1));
            QCOMPARE(run.task(QStringLiteral("sagsol"))->wrongMoves[0].at, happened);
        } else {
            Screen* surukle = t.reach(QStringLiteral("surukle"));
            QVERIFY(surukle != nullptr);
            for (const char* colour : kColours) {
                t.advance(50);
                const QString tag = QString::fromUtf8(colour);
                const QPoint from =
                    onStage(stage, surukle->findChild<QWidget*>(QStringLiteral("k_") + tag));
                const QPoint to =
                    onStage(stage, surukle->findChild<QWidget*>(QStringLiteral("h_") + tag));
                fingerDown(stage, from);
                fingerMove(stage, to);
                t.advance(20);
                happened = t.clock().nowMs();
                if (colour == kColours[std::size(kColours) - 1]) {
                    t.handledLate(busyMs, [&] { fingerUp(stage, to); });
                } else {
                    fingerUp(stage, to);
                }
            }
            QCOMPARE(run.stoppedAt, std::optional<std::int64_t>(happened));
            QCOMPARE(run.time, qint64((happened - *run.startedAt) / 10));
        }
        QVERIFY(run.byTouch);
    }

    // The same edges through Qt's touch events on the double-click task, with the platform's own
    // thresholds: the first number hides only when the second tap is a double-click.
    void doubleTapOnTheStage_data() {
        QTest::addColumn<QPoint>("offset");
        QTest::addColumn<int>("gapMs");
        QTest::addColumn<bool>("double_");
        const QStyleHints* hints = QGuiApplication::styleHints();
        const int d = hints->touchDoubleTapDistance();
        const int i = hints->mouseDoubleClickInterval();
        const int mouse = hints->mouseDoubleClickDistance();
        QTest::newRow("at the touch distance") << QPoint(d, d) << 100 << true;
        QTest::newRow("past the touch distance") << QPoint(d + 1, 0) << 100 << false;
        if (mouse < d) {
            QTest::newRow("past the mouse's distance, within the touch's")
                << QPoint(0, mouse + 1) << 100 << true;
        }
        QTest::newRow("just inside the interval") << QPoint(1, 1) << i - 1 << true;
        QTest::newRow("at the interval") << QPoint(1, 1) << i << false;
    }
    void doubleTapOnTheStage() {
        QFETCH(QPoint, offset);
        QFETCH(int, gapMs);
        QFETCH(bool, double_);
        TestGame t;
        auto* cift = qobject_cast<NumberOrder*>(t.reach(QStringLiteral("cift")));
        QVERIFY(cift != nullptr);
        QWidget* stage = &t.game().shell().stage();
        const QPoint at = onStage(stage, cift->sayim(0));
        fingerDown(stage, at);
        fingerUp(stage, at);
        t.advance(gapMs);
        fingerDown(stage, at + offset);
        fingerUp(stage, at + offset);
        QCOMPARE(cift->sayim(0)->isHidden(), double_);
    }

    // A mouse game stays a mouse game: no hint, no ring, nothing held back.
    void mouseGameIsNotTouch() {
        TestGame t;
        Screen* sagsol = t.reach(QStringLiteral("sagsol"));
        QVERIFY(!sagsol->findChild<QLabel*>(QStringLiteral("dokunma"))->isVisible());
        QWidget* digit = sagsol->findChild<QWidget*>(QStringLiteral("topsay(0)"));
        QTest::mouseClick(digit, Qt::RightButton);
        QCOMPARE(tagOf(digit), QStringLiteral("5"));
        QVERIFY(!t.game().chain().run().byTouch);
    }

    // The platform's own right click for a hold on a digit, arriving while the finger is down,
    // lowers the digit once.
    void platformRightClickDuringHoldCountsOnce() {
        TestGame t;
        Screen* sagsol = t.reach(QStringLiteral("sagsol"));
        QWidget* stage = &t.game().shell().stage();
        QWidget* digit = sagsol->findChild<QWidget*>(QStringLiteral("topsay(0)"));
        const QPoint at = onStage(stage, digit);
        fingerDown(stage, at);
        t.advance(QGuiApplication::styleHints()->mousePressAndHoldInterval() + 200);
        QTest::mouseClick(digit, Qt::RightButton);
        QCOMPARE(tagOf(digit), QStringLiteral("5"));
        fingerUp(stage, at);
        QCOMPARE(tagOf(digit), QStringLiteral("5"));
        // The platform's click after our own hold counted is swallowed.
        fingerDown(stage, at);
        t.advance(QGuiApplication::styleHints()->mousePressAndHoldInterval());
        fingerUp(stage, at);
        QCOMPARE(tagOf(digit), QStringLiteral("4"));
        QTest::mouseClick(digit, Qt::RightButton);
        QCOMPARE(tagOf(digit), QStringLiteral("4"));
    }

    // A finger that went without a lift the stage saw (the platform cancelled the touch, it lifted
    // while a message box covered the stage, its lift never came) counts nothing, neither then
    // nor when the next touch shows it gone; the next finger plays, whatever its id.
    void nextFingerPlaysAfterALostOne_data() {
        QTest::addColumn<bool>("onChip"); // a chip dragged onto its frame, or a digit held
        QTest::addColumn<Lost>("how");
        QTest::addColumn<int>("nextId");
        for (const bool chip : {false, true}) {
            const char* what = chip ? "chip on its frame" : "digit held";
            const auto row = [&](const char* how) -> QTestData& {
                return QTest::addRow("%s, %s", what, how) << chip;
            };
            row("cancelled, next finger 1") << Lost::Cancelled << 1;
            row("lifted under a box, next finger 1") << Lost::LiftUnderABox << 1;
            row("lift never came, next finger 1") << Lost::LiftNeverCame << 1;
            row("lift never came, next finger 0 again") << Lost::LiftNeverCame << 0;
            row("lifted under a box, next finger 0 again") << Lost::LiftUnderABox << 0;
        }
    }
    void nextFingerPlaysAfterALostOne() {
        QFETCH(bool, onChip);
        QFETCH(Lost, how);
        QFETCH(int, nextId);
        TestGame t;
        Screen* screen = t.reach(QString::fromLatin1(onChip ? "surukle" : "sagsol"));
        QWidget* stage = &t.game().shell().stage();
        const int hold = QGuiApplication::styleHints()->mousePressAndHoldInterval();
        const bool heard = how != Lost::LiftNeverCame;
        if (!onChip) {
            QWidget* digit = screen->findChild<QWidget*>(QStringLiteral("topsay(0)"));
            const QPoint at = onStage(stage, digit);
            fingerDown(stage, at);
            t.advance(hold + 100);
            QVERIFY(holdRing(stage) != nullptr);
            loseFinger(t, how, at, 0);
            QCOMPARE(holdRing(stage) == nullptr, heard);
            t.advance(1000);
            fingerDown(stage, at, nextId);
            QCOMPARE(tagOf(digit), QStringLiteral("6")); // the lost hold counted nothing
            fingerUp(stage, at, nextId);
            QCOMPARE(tagOf(digit), QStringLiteral("7"));
            fingerDown(stage, at, nextId + 1);
            t.advance(hold);
            fingerUp(stage, at, nextId + 1);
            QCOMPARE(tagOf(digit), QStringLiteral("6"));
            return;
        }
        QWidget* chip = screen->findChild<QWidget*>(QStringLiteral("k_sari"));
        const QPoint from = onStage(stage, chip);
        const QPoint to = onStage(stage, screen->findChild<QWidget*>(QStringLiteral("h_sari")));
        fingerDown(stage, from);
        fingerMove(stage, to);
        QVERIFY(dragOutline() != nullptr);
        loseFinger(t, how, to, 0);
        QCOMPARE(dragOutline() == nullptr, heard);
        fingerDown(stage, from, nextId);
        QVERIFY2(chip->isVisible(), "the lost finger dropped its chip");
        QVERIFY(dragOutline(DragPointer::Finger) != nullptr);
        fingerMove(stage, to, nextId);
        fingerUp(stage, to, nextId);
        QVERIFY2(chip->isHidden(), "the next finger's drop was lost");
        QCOMPARE(dragOutline(), nullptr);
        QVERIFY(t.game().chain().run().task(QStringLiteral("surukle"))->wrongMoves.empty());
    }

    // A second finger while the first is down is not played, and does not end the first: each
    // touch event lists every finger down, the first among them.
    void aSecondFingerIsNotPlayed() {
        TestGame t;
        Screen* sagsol = t.reach(QStringLiteral("sagsol"));
        QWidget* stage = &t.game().shell().stage();
        QWidget* first = sagsol->findChild<QWidget*>(QStringLiteral("topsay(0)"));
        QWidget* second = sagsol->findChild<QWidget*>(QStringLiteral("topsay(3)"));
        const int hold = QGuiApplication::styleHints()->mousePressAndHoldInterval();
        auto fingers = QTest::touchEvent(stage, touchScreen(), false);
        fingers.press(0, onStage(stage, first), stage).commit();
        t.advance(hold / 4);
        fingers.stationary(0).press(1, onStage(stage, second), stage).commit();
        t.advance(hold);
        QVERIFY(holdRing(stage) != nullptr);
        fingers.release(0, onStage(stage, first), stage).stationary(1).commit();
        QCOMPARE(tagOf(first), QStringLiteral("5"));
        QCOMPARE(tagOf(second), QStringLiteral("8"));
        fingers.release(1, onStage(stage, second), stage).commit();
        QCOMPARE(tagOf(second), QStringLiteral("8"));
    }

    // A finger holding a digit and the mouse clicking another at the same time: each counts its
    // own, the mouse's right button is not taken for the platform's gesture of the hold.
    void fingerHoldsWhileTheMouseClicks_data() {
        QTest::addColumn<bool>("held");
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<QString>("fingerTag"); // digit 0, a 6
        QTest::addColumn<QString>("mouseTag");  // digit 3, an 8
        QTest::newRow("held, the mouse's right click")
            << true << Qt::RightButton << QStringLiteral("5") << QStringLiteral("7");
        QTest::newRow("short, the mouse's right click")
            << false << Qt::RightButton << QStringLiteral("7") << QStringLiteral("7");
        QTest::newRow("held, the mouse's left click")
            << true << Qt::LeftButton << QStringLiteral("5") << QStringLiteral("9");
        QTest::newRow("short, the mouse's left click")
            << false << Qt::LeftButton << QStringLiteral("7") << QStringLiteral("9");
    }
    void fingerHoldsWhileTheMouseClicks() {
        QFETCH(bool, held);
        QFETCH(Qt::MouseButton, button);
        QFETCH(QString, fingerTag);
        QFETCH(QString, mouseTag);
        TestGame t;
        Screen* sagsol = t.reach(QStringLiteral("sagsol"));
        QWidget* stage = &t.game().shell().stage();
        QWidget* fingered = sagsol->findChild<QWidget*>(QStringLiteral("topsay(0)"));
        QWidget* clicked = sagsol->findChild<QWidget*>(QStringLiteral("topsay(3)"));
        const int hold = QGuiApplication::styleHints()->mousePressAndHoldInterval();
        const QPoint at = onStage(stage, fingered);
        const QPoint apart = onStage(stage, clicked) - at;
        QVERIFY(std::abs(apart.x()) > QGuiApplication::styleHints()->touchDoubleTapDistance());

        fingerDown(stage, at, 4);
        t.advance(hold / 4);
        mouseDown(stage, at + apart, button);
        mouseUp(stage, at + apart, button);
        QCOMPARE(tagOf(clicked), mouseTag);
        QCOMPARE(tagOf(fingered), QStringLiteral("6"));
        t.advance(held ? hold : 0);
        QVERIFY(holdRing(stage) != nullptr); // the hold goes on
        fingerUp(stage, at, 4);
        QCOMPARE(tagOf(fingered), fingerTag);
        QCOMPARE(tagOf(clicked), mouseTag);
    }

    // A finger and the mouse each drag a chip at once, in every order: each has its own outline
    // and its own drop. On the same chip, the first to let go drops it, once.
    void fingerAndMouseDragAtOnce_data() {
        QTest::addColumn<bool>("fingerFirst");
        QTest::addColumn<bool>("fingerLetsGoFirst");
        QTest::addColumn<bool>("sameChip");
        for (const bool same : {false, true}) {
            const char* chips = same ? "the same chip" : "two chips";
            QTest::addRow("%s: finger, mouse; finger lets go first", chips) << true << true << same;
            QTest::addRow("%s: finger, mouse; mouse lets go first", chips) << true << false << same;
            QTest::addRow("%s: mouse, finger; finger lets go first", chips)
                << false << true << same;
            QTest::addRow("%s: mouse, finger; mouse lets go first", chips)
                << false << false << same;
        }
    }
    void fingerAndMouseDragAtOnce() {
        QFETCH(bool, fingerFirst);
        QFETCH(bool, fingerLetsGoFirst);
        QFETCH(bool, sameChip);
        TestGame t;
        Screen* surukle = t.reach(QStringLiteral("surukle"));
        QWidget* stage = &t.game().shell().stage();
        auto named = [&](const char* name) {
            return surukle->findChild<QWidget*>(QString::fromUtf8(name));
        };
        QVERIFY(stage->isWindow());
        QWidget* fingerChip = named("k_sari");
        QWidget* mouseChip = named(sameChip ? "k_sari" : "k_mavi");
        const QPoint fingerFrom = onStage(stage, fingerChip);
        const QPoint fingerTo = onStage(stage, named("h_sari"));
        const QPoint mouseGrab(5, 7);
        const QPoint mouseFrom = onStage(stage, mouseChip, mouseGrab);
        const QPoint mouseTo = onStage(stage, named(sameChip ? "h_sari" : "h_mavi"));

        const std::function<void()> fingerDrags = [&] {
            fingerDown(stage, fingerFrom, 3);
            fingerMove(stage, fingerTo, 3);
        };
        const std::function<void()> mouseDrags = [&] {
            mouseDown(stage, mouseFrom);
            mouseMoveTo(stage, mouseTo);
        };
        const std::function<void()> fingerLetsGo = [&] { fingerUp(stage, fingerTo, 3); };
        const std::function<void()> mouseLetsGo = [&] { mouseUp(stage, mouseTo); };
        (fingerFirst ? fingerDrags : mouseDrags)();
        (fingerFirst ? mouseDrags : fingerDrags)();

        QWidget* byFinger = dragOutline(DragPointer::Finger);
        QWidget* byMouse = dragOutline(DragPointer::Mouse);
        QVERIFY(byFinger != nullptr && byMouse != nullptr && byFinger != byMouse);
        QVERIFY(byFinger->isVisible() && byMouse->isVisible());
        QCOMPARE(byMouse->pos(), mouseTo - mouseGrab);
        QVERIFY(byFinger->geometry().bottom() < fingerTo.y());
        QVERIFY(byFinger->geometry().left() < fingerTo.x() &&
                fingerTo.x() < byFinger->geometry().right());

        (fingerLetsGoFirst ? fingerLetsGo : mouseLetsGo)();
        QVERIFY2(fingerLetsGoFirst ? fingerChip->isHidden() : mouseChip->isHidden(),
                 "the first drop was lost");
        QCOMPARE(dragOutline(fingerLetsGoFirst ? DragPointer::Finger : DragPointer::Mouse),
                 nullptr);
        // A chip that is placed is dragged no further.
        QCOMPARE(dragOutline(fingerLetsGoFirst ? DragPointer::Mouse : DragPointer::Finger) !=
                     nullptr,
                 !sameChip);
        (fingerLetsGoFirst ? mouseLetsGo : fingerLetsGo)();
        QVERIFY2(fingerChip->isHidden() && mouseChip->isHidden(), "the second drop was lost");
        QCOMPARE(dragOutline(), nullptr);
        QVERIFY(t.game().chain().run().task(QStringLiteral("surukle"))->wrongMoves.empty());

        // Both play on: the finger and the mouse each place one more.
        QWidget* next = named("k_yeşil");
        fingerDown(stage, onStage(stage, next), 8);
        fingerMove(stage, onStage(stage, named("h_yeşil")), 8);
        fingerUp(stage, onStage(stage, named("h_yeşil")), 8);
        QVERIFY(next->isHidden());
        QWidget* last = named("k_gri");
        mouseDown(stage, onStage(stage, last));
        mouseMoveTo(stage, onStage(stage, named("h_gri")));
        mouseUp(stage, onStage(stage, named("h_gri")));
        QVERIFY(last->isHidden());
        QVERIFY(t.game().chain().run().task(QStringLiteral("surukle"))->wrongMoves.empty());
    }

    // The name from an on-screen keyboard: as key events, and as an input method's text.
    void onScreenKeyboardTypesTheName() {
        TestGame t;
        t.game().chain().start();
        auto* box = t.control<QLineEdit>(QStringLiteral("giris"), QStringLiteral("kullanici"));
        QWidget* stage = &t.game().shell().stage();
        fingerDown(stage, onStage(stage, box));
        fingerUp(stage, onStage(stage, box));
        QVERIFY(box->hasFocus());
        QTest::keyClicks(box, QStringLiteral("Ay"));
        QInputMethodEvent preedit(QStringLiteral("şe"), {});
        QCoreApplication::sendEvent(box, &preedit);
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("şe"));
        QCoreApplication::sendEvent(box, &commit);
        QCOMPARE(box->text(), QStringLiteral("Ayşe"));
    }

    // A tap gives the focus as a click does: the name box, tapped after the focus went on, takes
    // it back (and the board's keyboard opens for it); a tap on the bare background moves it
    // nowhere.
    void aTapGivesTheFocusAsAClickDoes_data() {
        QTest::addColumn<QString>("tapped"); // a control of giris; empty: the bare background
        QTest::addColumn<QString>("focused");
        QTest::newRow("the name box") << "kullanici"
                                      << "kullanici";
        QTest::newRow("the background") << ""
                                        << "tamam";
    }
    void aTapGivesTheFocusAsAClickDoes() {
        QFETCH(QString, tapped);
        QFETCH(QString, focused);
        TestGame t;
        t.game().chain().start();
        QWidget* stage = &t.game().shell().stage();
        auto* box = t.control<QLineEdit>(QStringLiteral("giris"), QStringLiteral("kullanici"));
        QCOMPARE(stage->focusWidget(), box);
        QTest::keyClick(box, Qt::Key_Tab);
        QCOMPARE(stage->focusWidget(), t.control<QWidget>(QStringLiteral("giris"), "tamam"));
        const QPoint at = tapped.isEmpty()
                              ? QPoint(2, stage->height() - 3)
                              : onStage(stage, t.control<QWidget>(QStringLiteral("giris"), tapped));
        fingerDown(stage, at);
        fingerUp(stage, at);
        QCOMPARE(stage->focusWidget(), t.control<QWidget>(QStringLiteral("giris"), focused));
    }

    void shiftClearOfAKeyboard_data() {
        QTest::addColumn<QRect>("keyboard");
        QTest::addColumn<int>("shift");
        // The box (100, 400, 200 × 30): its bottom row is 429; 8 pixels kept free beneath it.
        QTest::newRow("no keyboard") << QRect() << 0;
        QTest::newRow("a keyboard one row below the room") << QRect(0, 438, 800, 162) << 0;
        QTest::newRow("a keyboard on the room's last row") << QRect(0, 437, 800, 163) << -1;
        QTest::newRow("a keyboard over the box") << QRect(0, 300, 800, 300) << -138;
        // No room anywhere: nothing to gain by moving.
        QTest::newRow("a keyboard over the whole window") << QRect(0, 0, 800, 600) << 0;
    }
    void shiftClearOfAKeyboard() {
        QFETCH(QRect, keyboard);
        QFETCH(int, shift);
        QCOMPARE(keyboardShift({QRect(100, 400, 200, 30)}, keyboard, QRect(0, 0, 800, 600), 8),
                 shift);
    }

    // A keyboard over the lower part of the screen, up to just above the name box's bottom: the
    // entry screen moves up until the box is above it, and back when the keyboard goes.
    void nameBoxStaysAboveTheKeyboard() {
        TestGame t;
        t.game().chain().start();
        auto* giris = static_cast<Giris*>(t.game().chain().find(QStringLiteral("giris")));
        auto* box = t.control<QLineEdit>(QStringLiteral("giris"), QStringLiteral("kullanici"));
        QWidget* stage = &t.game().shell().stage();
        const QRect before(box->mapTo(stage, QPoint(0, 0)), box->size());
        const QRect keyboard(0, before.bottom() - 5, stage->width(),
                             stage->height() - before.bottom() + 5);
        giris->makeRoomForKeyboard(keyboard);
        const QRect seen(box->mapTo(stage, QPoint(0, 0)), box->size());
        QVERIFY(seen.bottom() < keyboard.top());
        QVERIFY(seen.top() >= 0);
        QCOMPARE(seen.x(), before.x());
        giris->makeRoomForKeyboard(keyboard); // told again: no further
        QCOMPARE(QRect(box->mapTo(stage, QPoint(0, 0)), box->size()), seen);
        giris->makeRoomForKeyboard(QRect());
        QCOMPARE(QRect(box->mapTo(stage, QPoint(0, 0)), box->size()), before);
    }
};

QTEST_MAIN(TouchInputTest)
#include "test_touch_input.moc"
