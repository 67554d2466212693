// Tests of the colour-drag task `surukle`: drops, the feedback timer, the last drop and the exit.
#include "app/controls.h"
#include "app/screen.h"
#include "screens/sure.h"
#include "screens/surukle.h"
#include "test_game.h"
#include "timing/timer_service.h"

#include <QApplication>
#include <QTest>

using namespace tik;

namespace {

// The tags name the controls: a chip is `k_` plus its tag, its frame `h_` plus the same tag. The
// position matters too: the tests of the eighth drop hold back kTags[0] for last and use the frame
// of kTags[1] as the wrong target.
const QStringList kTags = {QStringLiteral("sari"),  QStringLiteral("kırmızı"),
                           QStringLiteral("yeşil"), QStringLiteral("mavi"),
                           QStringLiteral("pembe"), QStringLiteral("gri"),
                           QStringLiteral("beyaz"), QStringLiteral("siyah")};
// The colour of a frame with no chip placed on it. drops() tells painted frames from unpainted
// ones by comparing with it, so a chip of this same colour would defeat that check.
const QColor kBackground(0xFF, 0xE0, 0xC0);

// Opens the task straight from a started game, without playing the tasks before it. The cast gives
// null if the chain opens something else, which loadsAsDesigned() checks.
Surukle* openSurukle(TestGame& t) {
    t.startGame();
    return qobject_cast<Surukle*>(t.game().chain().open(QStringLiteral("surukle")));
}

// Gives null when no label of that name exists, so a mistyped tag shows up as a null pointer in
// the caller.
Label* chipOf(Surukle* s, const QString& tag) {
    return s->findChild<Label*>(QStringLiteral("k_") + tag);
}

Frame* frameOf(Surukle* s, const QString& tag) {
    return s->findChild<Frame*>(QStringLiteral("h_") + tag);
}

QPoint centreOf(const QWidget* w) {
    return w->mapToGlobal(w->rect().center());
}

// Converts design units to pixels, adds the design's origin and maps the result to the screen. It
// reaches places that have no control of their own to aim at, such as the bare background.
QPoint atTwips(Surukle* s, int x, int y) {
    const Geometry& g = s->design();
    return s->mapToGlobal(QPoint(g.px(x), g.px(y)) + g.origin);
}

// Presses the chip, moves the pointer to a global point and releases it there.
void dragTo(Label* chip, QPoint global) {
    // A point inside the 49 by 52 chip, off its centre.
    const QPoint grab(5, 7);
    QTest::mousePress(chip, Qt::LeftButton, Qt::NoModifier, grab);
    // QTest takes positions local to the widget it is given, so the global target becomes chip
    // coordinates, often far outside the chip. Move and release still go to the chip, as they do
    // when a pressed widget holds the mouse.
    const QPoint at = chip->mapFromGlobal(global);
    QTest::mouseMove(chip, at);
    QTest::mouseRelease(chip, Qt::LeftButton, Qt::NoModifier, at);
}

void dropOnOwnFrame(Surukle* s, const QString& tag) {
    dragTo(chipOf(s, tag), centreOf(frameOf(s, tag)));
}

// A snapshot of the stopwatch's shown text. Two snapshots taken at different times are equal only
// if the display did not change between them.
QStringList digits(const Sure* sure) {
    return {sure->hn5()->text(), sure->hn1()->text(), sure->hn2()->text(), sure->hn3()->text(),
            sure->hn4()->text()};
}

// Travels through the test table as a plain int, so the enum needs no metatype declaration. Being
// unscoped, its values still work as case labels on that int.
enum Outcome { Matched, Wrong, Nothing };

} // namespace

// Each test builds its own TestGame, so no placed chip or running timer passes from one row to the
// next. Time is moved by hand, which lets the tests check the last millisecond before a change and
// then the change itself.
class SurukleTest : public QObject {
    Q_OBJECT
private slots:
    void loadsAsDesigned() {
        TestGame t;
        Surukle* s = openSurukle(t);
        QVERIFY(s != nullptr && s->isVisible());
        auto* sure = t.game().chain().screen<Sure>(QStringLiteral("sure"));
        QCOMPARE(sure->owner(), s);
        QCOMPARE(layerBeneath(sure), s);
        QVERIFY(sure->isVisible());
        QCOMPARE(sure->backgroundColour(), kBackground);
        QVERIFY(sure->isCounting());

        // Taken from the running application's palette, because the button colour depends on the
        // platform's style.
        const QColor buttonFace = QApplication::palette().color(QPalette::Button);
        for (const QString& tag : kTags) {
            Label* chip = chipOf(s, tag);
            QVERIFY2(chip != nullptr, qPrintable(tag));
            QCOMPARE(tagOf(chip), tag);
            // Without this flag Qt does not fill the widget with its palette's Window colour, the
            // very colour drops() later expects to find on the frame.
            QVERIFY(chip->autoFillBackground());
            QCOMPARE(chip->size(), QSize(49, 52));
            QCOMPARE(frameOf(s, tag)->backgroundColour(), kBackground);
        }
        QCOMPARE(chipOf(s, QStringLiteral("gri"))->palette().color(QPalette::Window), buttonFace);
        // Frames lie above the outlines that surround them.
        const Frame* sari = frameOf(s, QStringLiteral("sari"));
        // childAt() returns the topmost visible child at the point, so an outline stacked over the
        // frame would be returned in its place.
        QCOMPARE(s->childAt(sari->geometry().center()), sari);
        QVERIFY(!s->mesaj()->isVisible());
        QCOMPARE(s->mesaj()->text(), QStringLiteral("Yanlış rengi getirdin."));
        QCOMPARE(s->timer1()->interval(), 250);
        QVERIFY(!s->timer1()->isEnabled());
    }

    void drops_data() {
        QTest::addColumn<QString>("before"); // a chip placed on its own frame first, or empty
        QTest::addColumn<QString>("tag");    // the dragged chip
        QTest::addColumn<QString>("target"); // a control of surukle, or a named place
        QTest::addColumn<int>("outcome");
        for (const QString& tag : kTags) {
            QTest::addRow("%s on its frame", qPrintable(tag))
                << QString() << tag << QStringLiteral("h_") + tag << int(Matched);
        }
        QTest::newRow("sari on h_mavi") << QString() << "sari"
                                        << "h_mavi" << int(Wrong);
        QTest::newRow("gri on h_beyaz") << QString() << "gri"
                                        << "h_beyaz" << int(Wrong);
        QTest::newRow("kırmızı on h_pembe") << QString() << "kırmızı"
                                            << "h_pembe" << int(Wrong);
        // A frame that already holds its chip still counts as a wrong target for another:
        // matched() stays at 1 and h_mavi keeps its paint.
        QTest::newRow("sari on painted h_mavi") << "mavi"
                                                << "sari"
                                                << "h_mavi" << int(Wrong);
        QTest::newRow("background") << QString() << "sari"
                                    << "@background" << int(Nothing);
        QTest::newRow("another chip") << QString() << "sari"
                                      << "k_mavi" << int(Nothing);
        QTest::newRow("caption") << QString() << "sari"
                                 << "Label1" << int(Nothing);
        QTest::newRow("outline") << QString() << "sari"
                                 << "@outline" << int(Nothing);
        QTest::newRow("instruction") << QString() << "sari"
                                     << "Label9" << int(Nothing);
        QTest::newRow("stopwatch") << QString() << "sari"
                                   << "@sure" << int(Nothing);
        QTest::newRow("chip itself") << QString() << "sari"
                                     << "@self" << int(Nothing);
    }

    void drops() {
        QFETCH(QString, before);
        QFETCH(QString, tag);
        QFETCH(QString, target);
        QFETCH(int, outcome);
        TestGame t;
        Surukle* s = openSurukle(t);
        if (!before.isEmpty()) {
            dropOnOwnFrame(s, before);
        }
        // Read after the optional first drop, so it is 1 in the row that places mavi first and 0
        // in the others.
        const int matchedBefore = s->matched();
        Label* chip = chipOf(s, tag);
        const QColor chipColour = chip->palette().color(QPalette::Window);
        const QRect chipPlace = chip->geometry();

        if (target == QLatin1String("@self")) {
            QTest::mousePress(chip, Qt::LeftButton, Qt::NoModifier, QPoint(5, 7));
            QTest::mouseRelease(chip, Qt::LeftButton, Qt::NoModifier, QPoint(5, 7));
        } else if (target == QLatin1String("@background")) {
            dragTo(chip, atTwips(s, 9000, 1000));
        } else if (target == QLatin1String("@outline")) {
            // Shape4's margin beside h_mavi.
            dragTo(chip, atTwips(s, 4980, 7365));
        } else if (target == QLatin1String("@sure")) {
            dragTo(chip, centreOf(t.game().chain().find(QStringLiteral("sure"))));
        } else {
            QWidget* over = s->findChild<QWidget*>(target);
            // Stops a misspelt target name here, before centreOf() would use a null pointer.
            QVERIFY(over != nullptr);
            dragTo(chip, centreOf(over));
        }

        switch (outcome) {
        case Matched:
            QVERIFY(chip->isHidden());
            QCOMPARE(frameOf(s, tag)->backgroundColour(), chipColour);
            QCOMPARE(s->matched(), matchedBefore + 1);
            QVERIFY(!s->timer1()->isEnabled());
            // One full interval of the timer: a message wrongly started by the drop would be
            // showing by now.
            t.advance(250);
            QVERIFY(!s->mesaj()->isVisible());
            break;
        case Wrong:
            QVERIFY(chip->isVisible());
            QCOMPARE(s->matched(), matchedBefore);
            // The timer ticks every 250 ms. Tick 1, at 250, shows the message; tick 6, at 249 + 1
            // + 1249 + 1 = 1500, hides it, stops the timer and sets the count back to 0.
            t.advance(249);
            QVERIFY(!s->mesaj()->isVisible());
            t.advance(1);
            QVERIFY(s->mesaj()->isVisible());
            QCOMPARE(s->mesaj()->text(), QStringLiteral("Yanlış rengi getirdin."));
            t.advance(1249);
            QVERIFY(s->mesaj()->isVisible());
            t.advance(1);
            QVERIFY(!s->mesaj()->isVisible());
            QVERIFY(!s->timer1()->isEnabled());
            QCOMPARE(s->ticks(), 0);
            break;
        case Nothing:
            QVERIFY(chip->isVisible());
            QCOMPARE(s->matched(), matchedBefore);
            QVERIFY(!s->timer1()->isEnabled());
            t.advance(250);
            QVERIFY(!s->mesaj()->isVisible());
            break;
        }
        QCOMPARE(chip->geometry(), chipPlace); // the drag never moves the chip
        for (const QString& other : kTags) {
            // With no chip placed first, `before` is empty and equals no tag. After a wrong drop
            // or none, only the frame of `before` may be painted; after a match, the dragged
            // chip's frame is too.
            const bool painted = other == before || (outcome == Matched && other == tag);
            QCOMPARE(frameOf(s, other)->backgroundColour() == kBackground, !painted);
        }
        QVERIFY(t.game().chain().find(QStringLiteral("bitis")) == nullptr);
    }

    void secondWrongDropDoesNotResetTheCount() {
        TestGame t;
        Surukle* s = openSurukle(t);
        Label* sari = chipOf(s, QStringLiteral("sari"));
        dragTo(sari, centreOf(frameOf(s, QStringLiteral("mavi"))));
        // Four ticks of 250 ms have passed. The second wrong drop leaves the count running, so the
        // message goes at 1000 + 499 + 1 = 1500 ms after the first drop; a fresh count would keep
        // it until 2500.
        t.advance(1000);
        QCOMPARE(s->ticks(), 4);
        dragTo(sari, centreOf(frameOf(s, QStringLiteral("yeşil"))));
        t.advance(499);
        QVERIFY(s->mesaj()->isVisible());
        t.advance(1);
        QVERIFY(!s->mesaj()->isVisible());
        QVERIFY(!s->timer1()->isEnabled());
    }

    void eighthDropDuringAWrongDropCount() {
        TestGame t;
        Surukle* s = openSurukle(t);
        // Stops before index 0, which leaves one chip unplaced and matched() at 7.
        for (int i = kTags.size() - 1; i >= 1; --i) { // any order will do
            dropOnOwnFrame(s, kTags[i]);
        }
        QCOMPARE(s->matched(), 7);
        Label* last = chipOf(s, kTags[0]);
        // The wrong drop starts the timer, so the last chip arrives with 2 ticks already counted.
        dragTo(last, centreOf(frameOf(s, kTags[1])));
        t.advance(500);
        QCOMPARE(s->ticks(), 2);

        auto* sure = t.game().chain().screen<Sure>(QStringLiteral("sure"));
        dropOnOwnFrame(s, kTags[0]);
        QVERIFY(s->done());
        QCOMPARE(s->matched(), 8);
        QCOMPARE(s->mesaj()->text(), QStringLiteral("Bravo! Tüm renkleri getirdin."));
        // The eighth drop lengthens the interval but keeps the count. From 2 ticks, the sixth
        // comes four intervals later, at 4 × 500 = 2000 ms, and opens `bitis`.
        QCOMPARE(s->timer1()->interval(), 500);
        QVERIFY(!sure->isCounting());
        // Taken once the stopwatch has stopped, and compared again after `bitis` opens.
        const QStringList frozen = digits(sure);
        QVERIFY(t.game().chain().run().time > 0);

        t.advance(1999); // ticks 3, 4 and 5 at +500, +1000, +1500
        QCOMPARE(s->ticks(), 5);
        QVERIFY(s->mesaj()->isVisible());
        QVERIFY(t.game().chain().find(QStringLiteral("bitis")) == nullptr);
        t.advance(1);
        Screen* bitis = t.game().chain().find(QStringLiteral("bitis"));
        QVERIFY(bitis != nullptr && bitis->isVisible());
        QVERIFY(!s->mesaj()->isVisible());
        QVERIFY(!s->timer1()->isEnabled());
        QCOMPARE(digits(sure), frozen);
    }

    // The program was busy: the clock ran on past two feedback ticks before the eighth drop came
    // in. The stopwatch stops at the drop's own instant, and the two overdue ticks still count.
    void eighthDropAfterAStallStopsAtItsInstantAndKeepsEveryTick() {
        TestGame t;
        // Read before the game starts, as the zero point for the times expected below.
        const std::int64_t start = t.clock().nowMs();
        Surukle* s = openSurukle(t);
        for (int i = kTags.size() - 1; i >= 1; --i) {
            dropOnOwnFrame(s, kTags[i]);
        }
        dragTo(chipOf(s, kTags[0]), centreOf(frameOf(s, kTags[1])));
        const std::int64_t wrongAt = t.clock().nowMs();
        // Setting the clock moves the time without running timers, unlike advance(). That is why
        // ticks() is still 0 after the drop.
        t.clock().set(wrongAt + 617); // ticks due at +250 and +500 have not run
        dropOnOwnFrame(s, kTags[0]);
        auto* sure = t.game().chain().screen<Sure>(QStringLiteral("sure"));
        QVERIFY(!sure->isCounting());
        // Whole hundredths, with the rest cut off: 617 ms count as 61.
        QCOMPARE(sure->elapsedHundredths(), (wrongAt + 617 - start) / 10);
        QCOMPARE(s->ticks(), 0);

        // Advancing by nothing lets the overdue timer work run at the present instant.
        t.advance(0);
        QCOMPARE(s->ticks(), 2); // the overdue ticks of the 250 ms interval
        t.advance(1499);         // then every 500 ms from the drop: +500, +1000
        QCOMPARE(s->ticks(), 4);
        t.advance(1);
        QCOMPARE(s->ticks(), 5);
        QVERIFY(t.game().chain().find(QStringLiteral("bitis")) == nullptr);
        // Reaches 2000 ms after the drop, where the sixth tick ends the task.
        t.advance(500);
        QVERIFY(t.game().chain().find(QStringLiteral("bitis")) != nullptr);
        // The recorded time is that of the drop, with neither the late ticks nor the 2000 ms of
        // feedback added.
        QCOMPARE(t.game().chain().run().time, (wrongAt + 617 - start) / 10);
    }

    // With no wrong drop the timer is idle at the eighth chip, so the count starts from 0. Tick 1
    // shows the message at 500 ms and tick 6 opens `bitis` at 3000, against 2000 when two ticks
    // were already counted.
    void eighthDropWithTheTimerStopped() {
        TestGame t;
        Surukle* s = openSurukle(t);
        t.advance(1234);
        for (const QString& tag : kTags) {
            dropOnOwnFrame(s, tag);
        }
        auto* sure = t.game().chain().screen<Sure>(QStringLiteral("sure"));
        const QStringList frozen = digits(sure);
        t.advance(499);
        QVERIFY(!s->mesaj()->isVisible());
        t.advance(1);
        QVERIFY(s->mesaj()->isVisible());
        QCOMPARE(s->mesaj()->text(), QStringLiteral("Bravo! Tüm renkleri getirdin."));
        t.advance(2499);
        QVERIFY(t.game().chain().find(QStringLiteral("bitis")) == nullptr);
        t.advance(1);
        Screen* bitis = t.game().chain().find(QStringLiteral("bitis"));
        QVERIFY(bitis != nullptr && bitis->isVisible());
        // The later ticks must not build the closing screen a second time.
        QCOMPARE(t.game().chain().buildCount(QStringLiteral("bitis")), 1);
        QCOMPARE(digits(sure), frozen);
    }

    // The game ends where the double-click lands on the background or an outline, and goes on
    // where a control takes it. The point (6000, 4000) appears twice: the message takes the click
    // while shown and lets it through while hidden.
    void doubleClicks_data() {
        QTest::addColumn<QPoint>("twips");
        QTest::addColumn<bool>("messageShown");
        QTest::addColumn<bool>("ends");
        QTest::newRow("background") << QPoint(9000, 1000) << false << true;
        QTest::newRow("outline") << QPoint(4980, 7365) << false << true;
        QTest::newRow("background while the message counts") << QPoint(9000, 1000) << true << true;
        QTest::newRow("caption Label3") << QPoint(4215, 8265) << false << false;
        QTest::newRow("chip k_mavi") << QPoint(3337, 2460) << false << false;
        QTest::newRow("frame h_gri") << QPoint(8130, 7365) << false << false;
        QTest::newRow("shown message") << QPoint(6000, 4000) << true << false;
        QTest::newRow("hidden message") << QPoint(6000, 4000) << false << true;
    }

    void doubleClicks() {
        QFETCH(QPoint, twips);
        QFETCH(bool, messageShown);
        QFETCH(bool, ends);
        TestGame t;
        Surukle* s = openSurukle(t);
        if (messageShown) {
            // A wrong drop is the way to bring the message up; its first tick comes after 250 ms.
            dragTo(chipOf(s, QStringLiteral("sari")), centreOf(frameOf(s, QStringLiteral("gri"))));
            t.advance(250);
            QVERIFY(s->mesaj()->isVisible());
        }
        doubleClickAtTwips(s, twips.x(), twips.y());
        QCOMPARE(t.ended(), ends);
    }
};

// Supplies main() with a QApplication, which the widgets and the palette lookup need.
QTEST_MAIN(SurukleTest)
#include "test_surukle.moc"
