// Tests of the automatic drag: the outline, drops on targets, and everything that is no target.
#include "app/controls.h"
#include "app/drag.h"

#include <QTest>

using namespace tik;

namespace {

// A window with a chip, a target frame holding a caption, another label and a small layer lying
// over the target's right part (as the stopwatch lies over the colour task).
struct Board {
    // The other widgets are created with this window as parent or grandparent and are destroyed
    // with it; the pointers below own nothing.
    QWidget window{nullptr, Qt::Window | Qt::FramelessWindowHint};
    Label* chip = nullptr;
    Frame* target = nullptr;
    Label* inner = nullptr;
    Label* other = nullptr;
    QWidget* layer = nullptr;
    QList<Label*> dropped;

    Board() {
        window.setGeometry(0, 0, 400, 300);
        chip = new Label(&window);
        chip->setBackgroundColour(Qt::red);
        chip->setGeometry(20, 20, 50, 50);
        enableAutomaticDrag(chip);
        target = new Frame(&window, Qt::white);
        target->setGeometry(200, 150, 100, 100);
        // Records each drop instead of acting on it. The handler keeps the address of this Board,
        // so the Board must stay where it was built.
        setDropHandler(target, [this](Label* c) { dropped << c; });
        inner = new Label(target, QStringLiteral("iç"));
        inner->setGeometry(10, 10, 30, 20);
        other = new Label(&window, QStringLiteral("başka"));
        other->setGeometry(20, 150, 100, 30);
        // Covers x 260 to 320 and y 150 to 190 of the window, while the target spans 200 to 300
        // and 150 to 250. Raising it puts it above the target in that shared corner.
        layer = new QWidget(&window);
        layer->setGeometry(260, 150, 60, 40);
        layer->raise();
        window.show();
    }

    QPoint global(QPoint windowPoint) const { return window.mapToGlobal(windowPoint); }
};

// Lies away from the chip's corner, so an outline that put its corner at the pointer would show up
// in the geometry checks.
const QPoint kGrab(10, 12);

// Sends all three events to the chip, as Qt does while a button is held, even when the point lies
// outside it. The chip stays in place, so the local point worked out once serves for the move and
// the release.
void dragChipTo(Label* chip, QPoint global) {
    QTest::mousePress(chip, Qt::LeftButton, Qt::NoModifier, kGrab);
    const QPoint at = chip->mapFromGlobal(global);
    QTest::mouseMove(chip, at);
    QTest::mouseRelease(chip, Qt::LeftButton, Qt::NoModifier, at);
}

} // namespace

class DragTest : public QObject {
    Q_OBJECT
private slots:
    void outlineFollowsThePointerAndTheChipStays() {
        Board b;
        QTest::mousePress(b.chip, Qt::LeftButton, Qt::NoModifier, kGrab);
        QWidget* outline = dragOutline();
        QVERIFY(outline != nullptr);
        QCOMPARE(outline->parentWidget(), &b.window);
        QVERIFY(outline->isVisible());
        QCOMPARE(outline->geometry(), b.chip->geometry());
        QVERIFY(outline->testAttribute(Qt::WA_TransparentForMouseEvents));

        const QPoint at(150, 90); // outside the chip
        QTest::mouseMove(b.chip, at);
        // The grabbed spot stays under the pointer: 20 + 150 - 10 gives x 160, and 20 + 90 - 12
        // gives y 98.
        QCOMPARE(outline->geometry(), QRect(b.chip->pos() + at - kGrab, b.chip->size()));
        QCOMPARE(b.chip->geometry(), QRect(20, 20, 50, 50));
        // The point is (170, 110) in the window, which the outline now covers. Were it not
        // transparent to the mouse, a search for the drop target would find the outline itself.
        QCOMPARE(b.window.childAt(b.chip->pos() + at), nullptr); // the outline takes no mouse

        QTest::mouseRelease(b.chip, Qt::LeftButton, Qt::NoModifier, at);
        QCOMPARE(dragOutline(), nullptr);
        QCOMPARE(b.chip->geometry(), QRect(20, 20, 50, 50));
        QVERIFY(b.dropped.isEmpty());
    }

    void drops_data() {
        QTest::addColumn<QPoint>("windowPoint"); // where the button is released; (-1,-1): unmoved
        QTest::addColumn<bool>("drops");
        QTest::newRow("target") << QPoint(230, 220) << true;
        // The caption spans x 210 to 240 and y 160 to 180 of the window. A drop on it has to reach
        // the frame that holds it.
        QTest::newRow("control inside the target") << QPoint(225, 170) << true;
        QTest::newRow("target beside the layer") << QPoint(230, 245) << true;
        // Lies within the target's rectangle too, but the topmost widget decides, and the layer is
        // not a child of the target.
        QTest::newRow("layer over the target") << QPoint(280, 170) << false;
        QTest::newRow("background") << QPoint(350, 40) << false;
        QTest::newRow("another label") << QPoint(60, 160) << false;
        QTest::newRow("outside the window") << QPoint(450, 200) << false;
        QTest::newRow("the chip itself, unmoved") << QPoint(-1, -1) << false;
    }

    void drops() {
        QFETCH(QPoint, windowPoint);
        QFETCH(bool, drops);
        Board b;
        // The negative point selects a press and release on the same spot without a move between
        // them.
        if (windowPoint.x() < 0) {
            QTest::mousePress(b.chip, Qt::LeftButton, Qt::NoModifier, kGrab);
            QTest::mouseRelease(b.chip, Qt::LeftButton, Qt::NoModifier, kGrab);
        } else {
            dragChipTo(b.chip, b.global(windowPoint));
        }
        // Comparing the list also catches a handler called twice for one drop.
        QCOMPARE(b.dropped, drops ? QList<Label*>{b.chip} : QList<Label*>{});
        QCOMPARE(dragOutline(), nullptr);
        QCOMPARE(b.chip->geometry(), QRect(20, 20, 50, 50));
    }

    void onlyTheLeftButtonDrags() {
        Board b;
        // The right button goes through the same press, move and release over the target, so the
        // button alone accounts for the missing drop.
        QTest::mousePress(b.chip, Qt::RightButton, Qt::NoModifier, kGrab);
        QCOMPARE(dragOutline(), nullptr);
        const QPoint at = b.chip->mapFromGlobal(b.global(QPoint(230, 220)));
        QTest::mouseMove(b.chip, at);
        QTest::mouseRelease(b.chip, Qt::RightButton, Qt::NoModifier, at);
        QVERIFY(b.dropped.isEmpty());
    }

    void secondPressOfADoubleClickDragsToo() {
        Board b;
        QTest::mousePress(b.chip, Qt::LeftButton, Qt::NoModifier, kGrab);
        QTest::mouseRelease(b.chip, Qt::LeftButton, Qt::NoModifier, kGrab);
        // Qt reports the second press of a double click as a double-click event, so a control that
        // listened for plain presses alone would not start a drag here.
        QTest::mouseDClick(b.chip, Qt::LeftButton, Qt::NoModifier, kGrab);
        QVERIFY(dragOutline() != nullptr);
        const QPoint at = b.chip->mapFromGlobal(b.global(QPoint(230, 220)));
        QTest::mouseMove(b.chip, at);
        QTest::mouseRelease(b.chip, Qt::LeftButton, Qt::NoModifier, at);
        QCOMPARE(b.dropped, QList<Label*>{b.chip});
    }

    void hidingTheChipEndsTheDrag() {
        Board b;
        QTest::mousePress(b.chip, Qt::LeftButton, Qt::NoModifier, kGrab);
        // The button is still down and no release follows, so hiding the chip has to clear the
        // outline by itself.
        b.chip->hide();
        QCOMPARE(dragOutline(), nullptr);
    }
};

QTEST_MAIN(DragTest)
#include "test_drag.moc"
