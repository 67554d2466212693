// Tests of the digit-sort task `sagsol`: presses, the order check, the feedback ticks, the
// stopwatch.
#include "app/controls.h"
#include "app/game.h"
#include "screens/sagsol.h"
#include "screens/sure.h"
#include "test_game.h"
#include "timing/timer_service.h"

#include <QTest>
#include <memory>
#include <utility>
#include <vector>

using namespace tik;

namespace {

const QColor kBackground(0xC0, 0xFF, 0xC0);
// Left edges in twips, at 15 to a pixel in these tests: 270 gives 18 pixels. They are multiples of
// 15, so the division loses nothing.
constexpr int kDigitLefts[9] = {270, 1575, 2910, 4275, 5625, 6930, 8235, 9540, 10845};
// Each digit occurs once and none stands in its right place, so every image needs at least one
// press.
constexpr int kStartDigits[9] = {6, 9, 1, 8, 3, 4, 2, 5, 7};
// The source of digit d is at place d - 1, and the row runs from right to left in steps of 990:
// digit 1 at 8055, digit 9 at 135.
constexpr int kSourceLefts[9] = {8055, 7065, 6075, 5085, 4095, 3105, 2115, 1125, 135};

using Press = std::pair<int, Qt::MouseButton>;

// The shortest way from the starting row to 1..9; the last press completes the order.
std::vector<Press> sortingPresses() {
    // A press changes a digit by one, so each count is the distance from its start: image 0 goes
    // from 6 to 1 with 5 right presses, image 8 from 7 to 9 with 2 left ones. The counts add up to
    // 32. Image 8 is wrong until the last press, so the order cannot be complete earlier.
    const struct {
        int index;
        Qt::MouseButton button;
        int count;
    } runs[] = {{0, Qt::RightButton, 5}, {1, Qt::RightButton, 7}, {3, Qt::RightButton, 4},
                {2, Qt::LeftButton, 2},  {4, Qt::LeftButton, 2},  {5, Qt::LeftButton, 2},
                {6, Qt::LeftButton, 5},  {7, Qt::LeftButton, 3},  {8, Qt::LeftButton, 2}};
    std::vector<Press> presses;
    for (const auto& run : runs) {
        presses.insert(presses.end(), run.count, Press(run.index, run.button));
    }
    return presses;
}

} // namespace

// Each test drives the digit sort through mouse events on its images and reads the result from
// their Tags and pictures, the message and the timer. Time moves when a test calls advance(), so
// tick counts can be checked to the millisecond.
class TestSagsol : public QObject {
    Q_OBJECT

private:
    // Owns the whole game, including the screen that `sagsol` points to. That pointer is good only
    // while this object lives.
    std::unique_ptr<TestGame> t;
    Sagsol* sagsol = nullptr;

    // Places 0 to 8 are the digits on show and 11 to 19 the hidden sources. There is no 9 or 10,
    // and for those the result is null.
    Image* image(int index) {
        return sagsol->findChild<Image*>(arrayName(QStringLiteral("topsay"), index));
    }
    // Shares its name with the test slot press(); the arguments select this one.
    void press(int index, Qt::MouseButton button) {
        Image* target = image(index);
        QTest::mousePress(target, button);
        QTest::mouseRelease(target, button);
    }
    Label* uyari() { return sagsol->findChild<Label*>(QStringLiteral("uyari")); }
    Timer* timer1() { return sagsol->findChild<Timer*>(QStringLiteral("Timer1")); }
    // Sorts the row with the 32 presses; true when the message came exactly with the last one.
    bool sortRow() {
        // Works from the starting row only, as the presses are counted from its digits.
        const std::vector<Press> presses = sortingPresses();
        for (std::size_t n = 0; n < presses.size(); ++n) {
            // Looked at before each press: a message or a running timer here means that the order
            // was accepted too early.
            if (uyari()->isVisible() || timer1()->isEnabled()) {
                return false;
            }
            press(presses[n].first, presses[n].second);
        }
        return uyari()->isVisible() && timer1()->isEnabled();
    }
    // Every digit image shows the tile of its Tag, taken from its source image.
    void verifyPicturesFollowTags() {
        for (int i = 0; i < 9; ++i) {
            // A Tag that is no number becomes 0 and fails the range check, before it is used to
            // find a source. Tag 6 leads to image 16.
            const int tag = tagOf(image(i)).toInt();
            QVERIFY(tag >= 1 && tag <= 9);
            QCOMPARE(image(i)->picture(), image(10 + tag)->picture());
        }
    }
    // verifyPicturesFollowTags() compares a digit with its source, so it would miss a change made
    // to both. Here the sources are held against the tiles themselves.
    void verifySourcesUnchanged() {
        for (int d = 1; d <= 9; ++d) {
            Image* source = image(10 + d);
            QVERIFY(source->isHidden());
            QVERIFY(tagOf(source).isEmpty());
            QCOMPARE(source->picture(), Picture::tile(TileSet::GreenGround, d));
        }
    }

private slots:
    // Runs before each test and each data row, so the presses of one cannot affect the next.
    void init() {
        t = std::make_unique<TestGame>();
        t->startGame();
        t->game().chain().open(QStringLiteral("cift"));
        t->game().chain().open(QStringLiteral("sagsol"));
        sagsol = t->game().chain().screen<Sagsol>(QStringLiteral("sagsol"));
        QVERIFY(sagsol != nullptr);
    }
    void cleanup() {
        // Cleared first, because the screen goes away with the game.
        sagsol = nullptr;
        t.reset();
    }

    void startingScreen() {
        QCOMPARE(sagsol->backgroundColour(), kBackground);
        auto* label1 = sagsol->findChild<Label*>(QStringLiteral("Label1"));
        QCOMPARE(label1->text(),
                 QStringLiteral("Aşağıdaki sayıları sıralayabilirmisin? Sayinin üzerine farenin "
                                "sol tuşu ile basarsan artar, sağ tuşu ile basarsan azalır."));
        QCOMPARE(uyari()->text(), QStringLiteral("Bravo doğru sıralama bu işte"));
        QVERIFY(uyari()->isHidden());
        QCOMPARE(timer1()->interval(), 500);
        QVERIFY(!timer1()->isEnabled());
        QCOMPARE(sagsol->ticks(), 0);
        for (int i = 0; i < 9; ++i) {
            QVERIFY(image(i)->isVisible());
            QCOMPARE(tagOf(image(i)), QString::number(kStartDigits[i]));
            QCOMPARE(image(i)->picture(), Picture::tile(TileSet::GreenGround, kStartDigits[i]));
            // In pixels: a top of 242 is 3630 twips, and 62 by 105 is 930 by 1575.
            QCOMPARE(image(i)->geometry(), QRect(kDigitLefts[i] / 15, 242, 62, 105));
            QCOMPARE(image(11 + i)->geometry(), QRect(kSourceLefts[i] / 15, 483, 62, 105));
        }
        verifySourcesUnchanged();
        verifyPicturesFollowTags();
        QVERIFY(image(9) == nullptr && image(10) == nullptr);

        // A double-click on the bare background does nothing.
        doubleClickAtTwips(sagsol, 11000, 8800);
        QVERIFY(!t->ended());
        QVERIFY(uyari()->isHidden());
    }

    void stopwatchOwnedAndPainted() {
        auto* sure = t->game().chain().screen<Sure>(QStringLiteral("sure"));
        QVERIFY(sure != nullptr);
        QCOMPARE(sure->owner(), sagsol);
        QCOMPARE(layerBeneath(sure), sagsol);
        QVERIFY(sure->isVisible());
        QCOMPARE(sure->backgroundColour(), kBackground);
        // Other task screens were opened before this one, yet the stopwatch was built once: the
        // same one is handed on and repainted.
        QCOMPARE(t->game().chain().buildCount(QStringLiteral("sure")), 1);
    }

    // The row is arranged to read 1..9 except at `index`, which holds `startTag` and shows no
    // picture; the press must set the picture in every case and run the order check.
    void press_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<int>("startTag");
        QTest::addColumn<int>("expectedTag");
        // The digits stop at 9 and do not wrap to 1. Nothing changes, but the row is in order, so
        // the press must still bring up the message.
        QTest::newRow("left on 9 stays 9") << 8 << Qt::LeftButton << 9 << 9;
        QTest::newRow("right on 1 stays 1") << 0 << Qt::RightButton << 1 << 1;
        // The middle button changes no digit, yet it refreshes the picture and runs the order
        // check like the others.
        QTest::newRow("middle keeps a right digit") << 4 << Qt::MiddleButton << 5 << 5;
        QTest::newRow("middle keeps a wrong digit") << 4 << Qt::MiddleButton << 6 << 6;
        QTest::newRow("left raises into place") << 3 << Qt::LeftButton << 3 << 4;
        QTest::newRow("right lowers into place") << 6 << Qt::RightButton << 8 << 7;
        QTest::newRow("left raises, still wrong") << 2 << Qt::LeftButton << 1 << 2;
        QTest::newRow("right lowers, still wrong") << 0 << Qt::RightButton << 9 << 8;
        // The digit stays at 9 as in the first row, but place 0 needs a 1, so no message may come.
        QTest::newRow("left on 9 in a wrong place") << 0 << Qt::LeftButton << 9 << 9;
    }
    void press() {
        QFETCH(int, index);
        QFETCH(Qt::MouseButton, button);
        QFETCH(int, startTag);
        QFETCH(int, expectedTag);
        DigitSort::Row row{};
        for (int i = 0; i < 9; ++i) {
            row[i] = i == index ? startTag : i + 1;
        }
        sagsol->setDigits(row);
        // The picture is emptied so that a right one afterwards must come from the press, even
        // where the digit does not change.
        image(index)->setPicture(Picture());

        press(index, button);

        QCOMPARE(tagOf(image(index)), QString::number(expectedTag));
        verifyPicturesFollowTags();
        // The other eight digits are in place, so this image alone decides: a 4 at index 3
        // completes the row, a 2 at index 2 does not.
        const bool sorted = expectedTag == index + 1;
        QCOMPARE(uyari()->isVisible(), sorted);
        QCOMPARE(timer1()->isEnabled(), sorted);
        verifySourcesUnchanged();
    }

    void sortingOpensSurukleAfterThreeSeconds() {
        QVERIFY(sortRow());
        for (int i = 0; i < 9; ++i) {
            QCOMPARE(tagOf(image(i)), QString::number(i + 1));
        }
        verifyPicturesFollowTags();
        verifySourcesUnchanged();

        // The timer started with the last press and ticks every 500 ms. The fifth tick is at 2500
        // and the sixth, which opens the next screen, at 3000.
        t->advance(2999);
        QCOMPARE(sagsol->ticks(), 5);
        QCOMPARE(t->game().chain().buildCount(QStringLiteral("surukle")), 0);
        t->advance(1);
        QCOMPARE(sagsol->ticks(), 6);
        QCOMPARE(t->game().chain().buildCount(QStringLiteral("surukle")), 1);
        QVERIFY(t->game().chain().find(QStringLiteral("surukle"))->isVisible());

        // The timer ticks on without effect; the message stays.
        t->advance(10000);
        // 3000 + 10000 = 13000 ms, which is 26 ticks of 500.
        QCOMPARE(sagsol->ticks(), 26);
        QCOMPARE(t->game().chain().buildCount(QStringLiteral("surukle")), 1);
        QVERIFY(timer1()->isEnabled());
        QVERIFY(uyari()->isVisible());
    }

    // After the order is right, a press at 1000 ms breaks it; it may be mended at 1700 ms.
    void countRunsOnAfterLaterPresses_data() {
        QTest::addColumn<bool>("mend");
        QTest::newRow("broken") << false;
        QTest::newRow("broken and made right again") << true;
    }
    void countRunsOnAfterLaterPresses() {
        QFETCH(bool, mend);
        QVERIFY(sortRow());
        t->advance(1000);
        // Lowers the 9 at the end to 8, so the row is no longer in order while the count runs.
        press(8, Qt::RightButton);
        QCOMPARE(tagOf(image(8)), QStringLiteral("8"));
        QVERIFY(uyari()->isVisible());
        t->advance(700);
        // At 1700 ms the ticks of 500, 1000 and 1500 have passed.
        QCOMPARE(sagsol->ticks(), 3);
        if (mend) {
            press(8, Qt::LeftButton);
            QCOMPARE(tagOf(image(8)), QStringLiteral("9"));
            // Making the order right again must not start the count anew; the next screen would
            // then come at 4700 ms instead of 3000.
            QCOMPARE(sagsol->ticks(), 3);
        }
        // 1700 + 1299 = 2999 ms since the order first came right, one short of the sixth tick.
        t->advance(1299);
        QCOMPARE(sagsol->ticks(), 5);
        QCOMPARE(t->game().chain().buildCount(QStringLiteral("surukle")), 0);
        t->advance(1);
        QCOMPARE(t->game().chain().buildCount(QStringLiteral("surukle")), 1);
        QVERIFY(uyari()->isVisible());
        verifyPicturesFollowTags();
        t->advance(5000);
        QCOMPARE(t->game().chain().buildCount(QStringLiteral("surukle")), 1);
    }

    // A quick double press arrives as press, release, double-click, release: two presses.
    void quickDoublePressCountsTwice() {
        Image* target = image(1); // starts at 9
        QTest::mousePress(target, Qt::RightButton);
        QTest::mouseRelease(target, Qt::RightButton);
        QTest::mouseDClick(target, Qt::RightButton);
        QTest::mouseRelease(target, Qt::RightButton);
        // 9 to 8 with the press and 8 to 7 with the double-click. An image that ignored
        // double-clicks would stop at 8.
        QCOMPARE(tagOf(target), QStringLiteral("7"));

        doubleClickOn(image(2)); // starts at 1, left button
        QCOMPARE(tagOf(image(2)), QStringLiteral("3"));
        verifyPicturesFollowTags();
    }

    // A press that somehow reaches a source image changes nothing anywhere.
    void sourceImagesIgnorePresses() {
        // The events are sent straight to the hidden images, those of 5 and 1, as a real mouse
        // could not reach them. Handled like a digit, either would get a Tag or another picture.
        press(15, Qt::LeftButton);
        press(11, Qt::RightButton);
        verifySourcesUnchanged();
        for (int i = 0; i < 9; ++i) {
            QCOMPARE(tagOf(image(i)), QString::number(kStartDigits[i]));
        }
        verifyPicturesFollowTags();
    }
};

QTEST_MAIN(TestSagsol)
#include "test_sagsol.moc"
