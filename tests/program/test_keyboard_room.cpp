// The entry screen beside an on-screen keyboard: wherever the keyboard stands (top, bottom, over
// the name box), the name box and "Tamam" stay in view and clear of it, and the screen's
// background still fills the stage.
#include "test_game.h"

#include "app/screen.h"
#include "screens/giris.h"

#include <QImage>
#include <QLineEdit>
#include <QTest>

using namespace tik;

namespace {

// The control's rectangle on the stage.
QRect onStage(QWidget* stage, QWidget* control) {
    return QRect(control->mapTo(stage, QPoint(0, 0)), control->size());
}

} // namespace

class KeyboardRoomTest : public QObject {
    Q_OBJECT
private slots:
    // At 800 × 600 the name box stands on rows 273–306, "Tamam" on 333–366 and "Çıkış" on
    // 378–411 (x 288–501 together).
    void controlsStayClearOfTheKeyboard_data() {
        QTest::addColumn<QRect>("keyboard");
        QTest::addColumn<bool>("boxClear");
        QTest::addColumn<bool>("tamamClear");
        QTest::addColumn<bool>("cikisClear");
        QTest::addColumn<int>("direction"); // -1 up, 0 in place, 1 down
        QTest::newRow("no keyboard") << QRect() << true << true << true << 0;
        QTest::newRow("bottom, below every control")
            << QRect(0, 440, 800, 160) << true << true << true << 0;
        QTest::newRow("bottom third, over Çıkış")
            << QRect(0, 400, 800, 200) << true << true << true << -1;
        QTest::newRow("bottom 45 %, over Tamam and Çıkış")
            << QRect(0, 330, 800, 270) << true << true << true << -1;
        QTest::newRow("bottom 70 %, over the box")
            << QRect(0, 180, 800, 420) << true << true << true << -1;
        QTest::newRow("bottom 80 %: room for the box and Tamam only")
            << QRect(0, 120, 800, 480) << true << true << false << -1;
        QTest::newRow("bottom 90 %: room for the box only")
            << QRect(0, 60, 800, 540) << true << false << false << -1;
        QTest::newRow("top, above every control")
            << QRect(0, 0, 800, 200) << true << true << true << 0;
        QTest::newRow("top half, over the box")
            << QRect(0, 0, 800, 300) << true << true << true << 1;
        QTest::newRow("top 60 %, over the box and Tamam")
            << QRect(0, 0, 800, 360) << true << true << true << 1;
        QTest::newRow("floating, over the box")
            << QRect(250, 250, 300, 80) << true << true << true << 1;
        QTest::newRow("floating, beside the controls")
            << QRect(550, 250, 250, 200) << true << true << true << 0;
        QTest::newRow("over the whole window")
            << QRect(0, 0, 800, 600) << false << false << false << 0;
    }
    void controlsStayClearOfTheKeyboard() {
        QFETCH(QRect, keyboard);
        QFETCH(bool, boxClear);
        QFETCH(bool, tamamClear);
        QFETCH(bool, cikisClear);
        QFETCH(int, direction);
        TestGame t;
        t.game().chain().start();
        auto* giris = static_cast<Giris*>(t.game().chain().find(QStringLiteral("giris")));
        QWidget* stage = &t.game().shell().stage();
        QWidget* box = t.control<QLineEdit>(QStringLiteral("giris"), QStringLiteral("kullanici"));
        QWidget* tamam = t.control<QWidget>(QStringLiteral("giris"), QStringLiteral("tamam"));
        QWidget* cikis = t.control<QWidget>(QStringLiteral("giris"), QStringLiteral("cikis"));
        const QRect boxBefore = onStage(stage, box);
        const QRect tamamBefore = onStage(stage, tamam);

        giris->makeRoomForKeyboard(keyboard);
        const QRect boxSeen = onStage(stage, box);
        const QRect tamamSeen = onStage(stage, tamam);
        QCOMPARE(!boxSeen.intersects(keyboard), boxClear);
        QCOMPARE(!tamamSeen.intersects(keyboard), tamamClear);
        QCOMPARE(!onStage(stage, cikis).intersects(keyboard), cikisClear);
        QVERIFY(stage->rect().contains(boxSeen));
        QVERIFY(stage->rect().contains(tamamSeen));
        QCOMPARE(boxSeen.x(), boxBefore.x());
        const int moved = boxSeen.y() - boxBefore.y();
        QCOMPARE((moved > 0) - (moved < 0), direction);
        QCOMPARE(tamamSeen.y() - tamamBefore.y(), moved);

        // The screen itself stays over the whole stage: its background at the top and bottom
        // rows, no band of the stage's black.
        QCOMPARE(giris->geometry(), stage->rect());
        const QImage seen = stage->grab().toImage();
        const QColor background = giris->backgroundColour();
        QCOMPARE(seen.pixelColor(1, 0), background);
        QCOMPARE(seen.pixelColor(1, seen.height() - 1), background);

        // Laid out again (the stage's size told again), the controls keep their room.
        giris->relayout();
        QCOMPARE(onStage(stage, box), boxSeen);
        // The keyboard gone, every control is back in its place.
        giris->makeRoomForKeyboard(QRect());
        QCOMPARE(onStage(stage, box), boxBefore);
        QCOMPARE(onStage(stage, tamam), tamamBefore);
    }
};

QTEST_MAIN(KeyboardRoomTest)
#include "test_keyboard_room.moc"
