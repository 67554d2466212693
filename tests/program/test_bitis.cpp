// Tests of the result screen `bitis`: the time band, the Score, the name, and the one record on the
// fourth tick.
#include "app/controls.h"
#include "screens/bitis.h"
#include "screens/eniyiler.h"
#include "screens/sure.h"
#include "storage/score_book.h"
#include "test_game.h"
#include "timing/time_digits.h"
#include "timing/timer_service.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace tik;

namespace {

// The stopwatch's digits in the order minutes, tens of seconds, seconds, tenths, hundredths.
using Digits = QStringList;

// Plays to the result screen: the name on the entry screen, the stopwatch stopped at `digits`,
// the result screen opened three seconds later.
Bitis* openBitis(TestGame& t, const QString& name, const Digits& digits) {
    // Taken before the game starts, so the stop instant and the later clock setting are both
    // counted from one reading. The digits come out as asked because startGame is relied on to
    // leave the clock there.
    const std::int64_t start = t.clock().nowMs();
    t.startGame(name);
    TimeDigits time;
    // The list must hold five numbers. Minutes may have two digits, as "12" does, while the other
    // four places hold one digit apiece, since toHundredths() weighs them by place.
    time.minutes = digits[0].toLongLong();
    time.tensOfSeconds = digits[1].toLongLong();
    time.seconds = digits[2].toLongLong();
    time.tenths = digits[3].toLongLong();
    time.hundredths = digits[4].toLongLong();
    // Stopped 7 ms into the last hundredth: only whole hundredths count.
    t.game().chain().stopTime(start + time.toHundredths() * 10 + 7);
    // For 1:38.76 this is 9876 hundredths: the stop falls at start + 98767 ms and the clock is put
    // at start + 101760 ms. A band that read the clock instead of the stopped time would show
    // three seconds too many.
    t.clock().set(start + time.toHundredths() * 10 + 3000);
    auto* bitis = qobject_cast<Bitis*>(t.game().chain().open(QStringLiteral("bitis")));
    // Set before the clock is advanced, so that the record written on the fourth tick, even if it
    // fell back to the user's folder, stays inside the test's own folder.
    t.game().scoreBook().setUserFolder(QDir(t.folder()).filePath(QStringLiteral("user")));
    return bitis;
}

// The name must belong to a Label on the screen: the pointer from findChild is used without a
// check.
QString textOf(Screen* screen, const QString& name) {
    return screen->findChild<Label*>(name)->text();
}

// A missing file and an empty one both give empty bytes, so tests that need to know a file is
// absent ask QFile::exists instead.
QByteArray bytesOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The five digits as the labels stand, read without bringing anything up to date.
QString shown(const Screen* screen, const QStringList& names) {
    QStringList texts;
    for (const QString& name : names) {
        texts << screen->findChild<Label*>(name)->text();
    }
    // Single spaces between the digits, as in "1 3 8 7 6", match the format of the expected string
    // in the stopwatch test.
    return texts.join(QLatin1Char(' '));
}

// Names of a widget's child widgets from the topmost down.
QStringList stackingOf(QWidget* parent) {
    QStringList names;
    for (QObject* child : parent->children()) {
        if (child->isWidgetType()) {
            // Qt keeps children in stacking order with the topmost last, so prepending turns the
            // list round. Children that are not widgets, such as timers, have no place in the
            // stack and are skipped.
            names.prepend(child->objectName());
        }
    }
    return names;
}

} // namespace

// The tests share no state: they build a TestGame of their own, and most reach the screen through
// openBitis, so they can run singly or in any order.
class TestBitis : public QObject {
    Q_OBJECT
private slots:
    void bandShowsTheStoppedStopwatch_data();
    void bandShowsTheStoppedStopwatch();
    void nameIsShownAndRecordedAsRecordable_data();
    void nameIsShownAndRecordedAsRecordable();
    void recordsOnceOnTheFourthTickAndOpensTheBestList();
    void screenAsDesigned();
    void nameIsShownWhole_data();
    void nameIsShownWhole();
    void doubleClickDoesNothing();
    void stopwatchAtTheStopShowsTheRecordedScore();
};

void TestBitis::bandShowsTheStoppedStopwatch_data() {
    QTest::addColumn<Digits>("digits");
    QTest::addColumn<QString>("mxn");
    // The second column is the Score in hundredths of a second: 1:38.76 is 98.76 seconds, hence
    // 9876. Twelve minutes are 12 × 6000 = 72000, and 12:59.99 adds 5999 to that.
    QTest::newRow("1:38.76") << Digits{"1", "3", "8", "7", "6"} << QStringLiteral("9876");
    QTest::newRow("0:00.00") << Digits{"0", "0", "0", "0", "0"} << QStringLiteral("0");
    QTest::newRow("12 minutes") << Digits{"12", "0", "0", "0", "0"} << QStringLiteral("72000");
    QTest::newRow("12:59.99") << Digits{"12", "5", "9", "9", "9"} << QStringLiteral("77999");
}

void TestBitis::bandShowsTheStoppedStopwatch() {
    QFETCH(Digits, digits);
    QFETCH(QString, mxn);
    TestGame t;
    Bitis* bitis = openBitis(t, QStringLiteral("Ali"), digits);

    const QStringList yellow = {"dk", "mn1", "mn2", "mn3", "mn4"};
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(textOf(bitis, yellow[i]), digits[i]);
        // The shadow behind a figure is a label of its own, so it has to be given the same digit
        // or two different numbers would show through each other.
        QCOMPARE(textOf(bitis, yellow[i] + QStringLiteral("alt")), digits[i]);
    }
    QCOMPARE(textOf(bitis, QStringLiteral("mxn")), mxn);
    QCOMPARE(QString::number(bitis->score()), mxn);
    // The label holds the Score as text but is not for the pupil's eyes. isHidden() asks about the
    // label's own state, where isVisible() would also be false merely because a parent is not
    // shown.
    QVERIFY(bitis->mxn()->isHidden());
    // Right alignment keeps the last digit of the minutes in place, so "12" grows to the left and
    // not into the seconds.
    QVERIFY(bitis->findChild<Label*>(QStringLiteral("dk"))->alignment() & Qt::AlignRight);
}

void TestBitis::nameIsShownAndRecordedAsRecordable_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("20 characters")
        << QStringLiteral("ABCDEFGHIJKLMNOPQRST") << QStringLiteral("ABCDEFGHIJKLMNOP");
    QTest::newRow("exactly 16") << QStringLiteral("1234567890123456")
                                << QStringLiteral("1234567890123456");
    // Spaces count as characters of the name: sixteen of them are neither trimmed nor taken for an
    // empty name.
    QTest::newRow("16 spaces") << QString(16, QLatin1Char(' ')) << QString(16, QLatin1Char(' '));
    QTest::newRow("comma and quote")
        << QStringLiteral("Ali, \"Veli\"") << QStringLiteral("Ali; 'Veli'");
    QTest::newRow("markup stays text") << QStringLiteral("<b>x</b>") << QStringLiteral("<b>x</b>");
}

void TestBitis::nameIsShownAndRecordedAsRecordable() {
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    TestGame t;
    Bitis* bitis = openBitis(t, typed, Digits{"0", "0", "0", "0", "0"});
    QCOMPARE(bitis->isim()->text(), shown);
    // With Qt's automatic format the label would take "<b>x</b>" for markup and show a bold x,
    // which would differ from the recorded name.
    QCOMPARE(bitis->isim()->textFormat(), Qt::PlainText);

    t.advance(4000);
    // The record is the name on one line and the Score between two spaces on the next, both ended
    // by CR LF. toLatin1 is enough here because the names in the table are plain ASCII.
    QCOMPARE(bytesOf(QDir(t.folder()).filePath(QStringLiteral("fare.bmp"))),
             shown.toLatin1() + QByteArray("\r\n 0 \r\n"));
}

void TestBitis::recordsOnceOnTheFourthTickAndOpensTheBestList() {
    TestGame t;
    Bitis* bitis = openBitis(t, QStringLiteral("Kuş"), Digits{"1", "3", "8", "7", "6"});
    const QString scoreFile = QDir(t.folder()).filePath(QStringLiteral("fare.bmp"));
    const QString scoreLog = QDir(t.folder()).filePath(QStringLiteral("fare1.bmp"));
    // The expected record is spelt out in bytes, not built with the program's own encoder, so a
    // change in the encoding of names shows up here.
    const QByteArray record = QByteArray::fromHex("4B75FE0D0A2039383736200D0A");

    // One millisecond short of the fourth tick: three ticks have passed, and neither the file, the
    // outcome nor the best list screen may exist yet.
    t.advance(3999);
    QCOMPARE(bitis->ticks(), 3);
    QVERIFY(!QFile::exists(scoreFile));
    QVERIFY(!t.game().scoreBook().outcome().has_value());
    QVERIFY(t.game().chain().find(QStringLiteral("eniyiler")) == nullptr);

    t.advance(1);
    QCOMPARE(bitis->ticks(), 4);
    QCOMPARE(bytesOf(scoreFile), record);
    // The log takes the same record followed by one more line end, which the score file does not
    // have.
    QCOMPARE(bytesOf(scoreLog), record + "\r\n");
    QCOMPARE(t.game().scoreBook().outcome(), std::optional(ScoreFiles::Outcome::Saved));
    auto* eniyiler = t.game().chain().screen<Eniyiler>(QStringLiteral("eniyiler"));
    QVERIFY(eniyiler != nullptr);
    QVERIFY(eniyiler->isVisible());
    QCOMPARE(eniyiler->records().size(), std::size_t(1));

    // Sixty more ticks bring the count to 64 with the timer still running. Recording once
    // therefore cannot rest on the timer being stopped, and both files must stay byte for byte as
    // they were.
    t.advance(60000);
    QCOMPARE(bitis->ticks(), 64);
    QVERIFY(bitis->timer1()->isEnabled());
    QCOMPARE(bytesOf(scoreFile), record);
    QCOMPARE(bytesOf(scoreLog), record + "\r\n");
    QCOMPARE(t.game().chain().buildCount(QStringLiteral("eniyiler")), 1);
}

void TestBitis::screenAsDesigned() {
    TestGame t;
    Bitis* bitis = openBitis(t, QStringLiteral("Ali"), Digits{"0", "0", "0", "0", "0"});
    QCOMPARE(bitis->backgroundColour(), QColor(0xC0, 0xC0, 0xFF));
    QCOMPARE(bitis->timer1()->interval(), 1000);
    QVERIFY(bitis->timer1()->isEnabled());
    QCOMPARE(textOf(bitis, QStringLiteral("Label1")), QStringLiteral("Toplam Süre"));

    auto* band = bitis->findChild<Frame*>(QStringLiteral("Frame1"));
    // The whole order is compared, since a shape raised above a label would cover its digit. A
    // widget added to or missing from the band fails here too.
    QCOMPARE(stackingOf(band),
             (QStringList{"mn1", "mn2", "mn3", "mn4", "dk", "Shape1(0)", "Shape1(1)", "Shape1(3)",
                          "Shape1(2)", "dkalt", "mn4alt", "mn3alt", "mn2alt", "mn1alt", "Shape1(4)",
                          "Shape1(5)", "Shape1(7)", "Shape1(6)"}));
    QCOMPARE(stackingOf(bitis), (QStringList{"Frame1", "mxn", "isim", "Label1"}));
    // The stacking check knows names alone; this one makes sure the eight array elements really
    // are Shape controls.
    for (int i = 0; i < 8; ++i) {
        QVERIFY(band->findChild<Shape*>(arrayName(QStringLiteral("Shape1"), i)) != nullptr);
    }
    // Each shadow lies 45 twips (3 pixels at 800 × 600) right of its yellow figure.
    for (const char* name : {"dk", "mn1", "mn2", "mn3", "mn4"}) {
        const QString yellow = QString::fromLatin1(name);
        const QRect figure = band->findChild<Label*>(yellow)->geometry();
        QCOMPARE(band->findChild<Label*>(yellow + QStringLiteral("alt"))->geometry(),
                 figure.translated(3, 0));
    }
}

void TestBitis::nameIsShownWhole_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QSize>("other");
    QTest::addColumn<QString>("name");
    // The rows come in pairs, one starting small and growing, one starting large and shrinking.
    // The second size is the one the stage is changed to while the name is on show.
    for (const QString& name : widestNames()) {
        QTest::addRow("800x600 %s", qPrintable(name))
            << QSize(800, 600) << QSize(1920, 1080) << name;
        QTest::addRow("1920x1080 %s", qPrintable(name))
            << QSize(1920, 1080) << QSize(800, 600) << name;
    }
}

// A name too wide for its box at the design's font is drawn smaller until it fits on one line,
// again after the stage is resized.
void TestBitis::nameIsShownWhole() {
    QFETCH(QSize, size);
    QFETCH(QSize, other);
    QFETCH(QString, name);
    TestGame t(size);
    Bitis* bitis = openBitis(t, name, Digits{"0", "0", "0", "0", "0"});
    const double namePoints = 65.25;
    QCOMPARE(bitis->isim()->text(), name);
    // An empty string is the answer for a name that fits; comparing against it lets a failure
    // print what notShownWhole reported.
    QCOMPARE(notShownWhole(bitis->isim(), t.game().shell().design().fontPixels(namePoints)),
             QString());
    // Goes to the other size and back again, so a font fitted for one size and then kept would be
    // caught in one of the two steps.
    for (QSize s : {other, size}) {
        t.game().shell().stage().setWindowedSize(s);
        QCOMPARE(notShownWhole(bitis->isim(), t.game().shell().design().fontPixels(namePoints)),
                 QString());
    }
}

void TestBitis::doubleClickDoesNothing() {
    TestGame t;
    Bitis* bitis = openBitis(t, QStringLiteral("Ali"), Digits{"1", "3", "8", "7", "6"});
    doubleClickAtTwips(bitis, 6000, 8500);
    doubleClickAtTwips(bitis, 6000, 3000);
    // After double clicks at two places the program still runs and the Score is unchanged. The
    // four seconds that follow show that the way to the best list was not disturbed either.
    QVERIFY(!t.ended());
    QCOMPARE(textOf(bitis, QStringLiteral("mxn")), QStringLiteral("9876"));
    t.advance(4000);
    QVERIFY(t.game().chain().find(QStringLiteral("eniyiler")) != nullptr);
}

// What a pupil sees at the stop is what is recorded: over a few thousand stop instants (every
// 7 ms across a minute's wrap and on either side of the start), the stopwatch's digits as they
// stand after the stop, the digits of the run's Score and the result screen's band are the same,
// and the Score is the whole hundredths elapsed.
void TestBitis::stopwatchAtTheStopShowsTheRecordedScore() {
    TestGame t;
    t.startGame(QStringLiteral("Ali"));
    const Sure* sure = t.game().chain().screen<Sure>(QStringLiteral("sure"));
    const std::int64_t start = *t.game().chain().run().startedAt;
    const QStringList watch = {"hn5", "hn1", "hn2", "hn3", "hn4"};
    const QStringList band = {"dk", "mn1", "mn2", "mn3", "mn4"};
    int instants = 0;
    // The loop makes 146 stops from 21 ms before the start to 994 ms after it, then 3000 more from
    // 59000 ms on. The minute's wrap lies between the stops at 59994 ms (0:59.99) and 60001 ms
    // (1:00.00).
    for (std::int64_t at = start - 21; at < start + 59000 + 7 * 3000; at += 7) {
        if (at > start + 1000 && at < start + 59000) {
            at = start + 59000;
        }
        // Starts a fresh run at the same start instant on each pass, so one stop leaves nothing
        // behind for the next.
        t.game().chain().model().start(QStringLiteral("Ali"), QString(), start);
        const Run& run = t.game().chain().run();
        // The stop may lie before the start, but the clock is not set back behind it.
        t.clock().set(std::max(at, start));
        t.game().chain().stopTime(at);
        ++instants;
        // A stop at or before the start counts as zero. Without this case, 21 ms before it would
        // divide to -2 hundredths.
        const qint64 elapsed = at > start ? (at - start) / 10 : 0;
        const TimeDigits score = TimeDigits::fromHundredths(run.time);
        const QString expected = QStringLiteral("%1 %2 %3 %4 %5")
                                     .arg(score.minutes)
                                     .arg(score.tensOfSeconds)
                                     .arg(score.seconds)
                                     .arg(score.tenths)
                                     .arg(score.hundredths);
        if (run.time != elapsed || shown(sure, watch) != expected) {
            QFAIL(qPrintable(QStringLiteral("stopped at %1 ms: Score %2, the stopwatch shows %3")
                                 .arg(at - start)
                                 .arg(run.time)
                                 .arg(shown(sure, watch))));
        }
        if (instants % 10 == 0) {
            // Built directly, not opened through the chain, which keeps the one screen it has
            // built. The load step must then be run by hand to fill the band. Every tenth stop is
            // enough to compare the band.
            Bitis result(t.game().shell(), t.game().chain(), QStringLiteral("bitis"),
                         t.game().scoreBook());
            result.runLoadStep();
            if (shown(&result, band) != expected) {
                QFAIL(qPrintable(QStringLiteral("stopped at %1 ms: the result screen shows %2")
                                     .arg(at - start)
                                     .arg(shown(&result, band))));
            }
        }
    }
    // Guards the loop itself: a changed bound or step that left few stops would otherwise pass
    // without testing much.
    QVERIFY(instants >= 3000);
}

QTEST_MAIN(TestBitis)
#include "test_bitis.moc"
