// Tests of the automatic drag: the outline, drops on targets, and everything that is no target.
#include "app/controls.h"
#include "app/drag.h"

#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <functional>

using namespace tik;

namespace {

// A window with a chip, a target frame holding a caption, another label and a small layer lying
// over the target's right part (as the stopwatch lies over the colour task).
struct Board {
    // Declared first and so destroyed last. The window owns the controls below through Qt's parent
    // links, which is why the raw pointers are never deleted here.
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
        // The handler set on `target` below captures `this`, so a Board has to stay where it was
        // made for as long as its window takes events.
        enableAutomaticDrag(chip);
        target = new Frame(&window, Qt::white);
        target->setGeometry(200, 150, 100, 100);
        setDropHandler(target, [this](Label* c) { dropped << c; });
        // In window coordinates the caption covers (210,160) to (239,179), so a release at
        // (225,170) hits it and not the bare frame.
        inner = new Label(target, QStringLiteral("iç"));
        inner->setGeometry(10, 10, 30, 20);
        other = new Label(&window, QStringLiteral("başka"));
        other->setGeometry(20, 150, 100, 30);
        layer = new QWidget(&window);
        // Covers x 260 to 319 and y 150 to 189, which hides only the upper right 40 by 40 of the
        // target. A release at (280,170) meets the layer; (230,220) and (230,245) meet the target.
        // It is a child of the window, not of the target, so walking up its parents never reaches
        // the drop handler.
        layer->setGeometry(260, 150, 60, 40);
        layer->raise();
        window.show();
    }

    QPoint global(QPoint windowPoint) const { return window.mapToGlobal(windowPoint); }
};

// In the chip's coordinates, that is (30,32) in the window. The two numbers differ so that swapped
// axes would show in the outline's position.
const QPoint kGrab(10, 12);

// A finger's mouse event on the chip, as the touch input sends it: straight to the chip, marked
// as made by the program.
void fingerEvent(Label* chip, QEvent::Type type, QPoint at) {
    // Qt's convention for mouse events: a move names no changed button but still reports the left
    // one as held, while a release names the left button and reports none held.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
    // The three positions are the same point in the chip's, the window's and the screen's
    // coordinates. Drags begun through this helper are the ones found under DragPointer::Finger,
    // those of QTest's events under DragPointer::Mouse.
    QMouseEvent event(type, QPointF(at), chip->window()->mapFromGlobal(chip->mapToGlobal(at)),
                      chip->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier,
                      Qt::MouseEventSynthesizedByApplication);
    QCoreApplication::sendEvent(chip, &event);
}

void dragChipTo(Label* chip, QPoint global) {
    QTest::mousePress(chip, Qt::LeftButton, Qt::NoModifier, kGrab);
    // Worked out once for both the move and the release, which holds because the chip itself stays
    // put during a drag. The window point (230,220) becomes (210,200), well outside the chip; the
    // events still go to the chip, as they do while a widget holds the mouse.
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
        // The outline is there from the press on, before any move.
        QWidget* outline = dragOutline();
        QVERIFY(outline != nullptr);
        // Sharing the chip's parent lets the two geometries be compared directly, without mapping.
        QCOMPARE(outline->parentWidget(), &b.window);
        QVERIFY(outline->isVisible());
        QCOMPARE(outline->geometry(), b.chip->geometry());
        QVERIFY(outline->testAttribute(Qt::WA_TransparentForMouseEvents));

        const QPoint at(150, 90); // outside the chip
        QTest::mouseMove(b.chip, at);
        // The grabbed point stays under the pointer: 20 + 150 - 10 = 160 and 20 + 90 - 12 = 98, so
        // the outline's corner is at (160,98).
        QCOMPARE(outline->geometry(), QRect(b.chip->pos() + at - kGrab, b.chip->size()));
        QCOMPARE(b.chip->geometry(), QRect(20, 20, 50, 50));
        // The point (170,110) lies inside the outline, yet childAt() skips widgets that are
        // transparent for the mouse. Without that attribute a drop would find the outline instead
        // of the target beneath it.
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
        // The widget under the pointer is the caption, which has no drop handler of its own; the
        // drop has to reach the frame around it.
        QTest::newRow("control inside the target") << QPoint(225, 170) << true;
        QTest::newRow("target beside the layer") << QPoint(230, 245) << true;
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
        // The negative x picks the press and release without a move, so the pointer is still over
        // the chip.
        if (windowPoint.x() < 0) {
            QTest::mousePress(b.chip, Qt::LeftButton, Qt::NoModifier, kGrab);
            QTest::mouseRelease(b.chip, Qt::LeftButton, Qt::NoModifier, kGrab);
        } else {
            dragChipTo(b.chip, b.global(windowPoint));
        }
        // Comparing whole lists also catches a drop that is reported twice.
        QCOMPARE(b.dropped, drops ? QList<Label*>{b.chip} : QList<Label*>{});
        QCOMPARE(dragOutline(), nullptr);
        QCOMPARE(b.chip->geometry(), QRect(20, 20, 50, 50));
    }

    void onlyTheLeftButtonDrags() {
        Board b;
        QTest::mousePress(b.chip, Qt::RightButton, Qt::NoModifier, kGrab);
        QCOMPARE(dragOutline(), nullptr);
        // The gesture ends over the target, so an empty list shows that neither the move nor the
        // release started or finished a drag.
        const QPoint at = b.chip->mapFromGlobal(b.global(QPoint(230, 220)));
        QTest::mouseMove(b.chip, at);
        QTest::mouseRelease(b.chip, Qt::RightButton, Qt::NoModifier, at);
        QVERIFY(b.dropped.isEmpty());
    }

    void secondPressOfADoubleClickDragsToo() {
        Board b;
        QTest::mousePress(b.chip, Qt::LeftButton, Qt::NoModifier, kGrab);
        QTest::mouseRelease(b.chip, Qt::LeftButton, Qt::NoModifier, kGrab);
        // Qt hands a widget the second press as MouseButtonDblClick, not as MouseButtonPress. A
        // drag begun only on the latter would miss every quick second grab.
        QTest::mouseDClick(b.chip, Qt::LeftButton, Qt::NoModifier, kGrab);
        QVERIFY(dragOutline() != nullptr);
        const QPoint at = b.chip->mapFromGlobal(b.global(QPoint(230, 220)));
        QTest::mouseMove(b.chip, at);
        QTest::mouseRelease(b.chip, Qt::LeftButton, Qt::NoModifier, at);
        // A single entry: the first press and release ended on the chip itself and dropped
        // nothing.
        QCOMPARE(b.dropped, QList<Label*>{b.chip});
    }

    // The mouse and a finger drag the chip at once: each its own outline at its own grab, each
    // its own drop; neither's press, move or release touches the other's drag.
    void mouseAndFingerDragAtOnce_data() {
        QTest::addColumn<bool>("fingerFirst");
        QTest::addColumn<bool>("fingerDropsOnTarget"); // the other drops on the background
        QTest::newRow("mouse first, the finger drops") << false << true;
        QTest::newRow("mouse first, the mouse drops") << false << false;
        QTest::newRow("finger first, the finger drops") << true << true;
        QTest::newRow("finger first, the mouse drops") << true << false;
    }
    void mouseAndFingerDragAtOnce() {
        QFETCH(bool, fingerFirst);
        QFETCH(bool, fingerDropsOnTarget);
        Board b;
        // Unlike kGrab, so that a grab point shared by the two drags would show.
        const QPoint fingerGrab(30, 25);
        // Both are std::function because the conditional below needs one common type, and two
        // capturing lambdas have none.
        const std::function<void()> mousePress = [&] {
            QTest::mousePress(b.chip, Qt::LeftButton, {}, kGrab);
        };
        const std::function<void()> fingerPress = [&] {
            fingerEvent(b.chip, QEvent::MouseButtonPress, fingerGrab);
        };
        (fingerFirst ? fingerPress : mousePress)();
        (fingerFirst ? mousePress : fingerPress)();
        QWidget* byMouse = dragOutline(DragPointer::Mouse);
        QWidget* byFinger = dragOutline(DragPointer::Finger);
        QVERIFY(byMouse != nullptr && byFinger != nullptr && byMouse != byFinger);
        QCOMPARE(dragOutline(), fingerFirst ? byMouse : byFinger); // the one begun last
        QCOMPARE(byMouse->geometry(), b.chip->geometry());

        // Both points are in the chip's coordinates, as the events need them: (210,200) and
        // (330,20).
        const QPoint onTarget = b.chip->mapFromGlobal(b.global(QPoint(230, 220)));
        const QPoint offTarget = b.chip->mapFromGlobal(b.global(QPoint(350, 40)));
        const QPoint mouseTo = fingerDropsOnTarget ? offTarget : onTarget;
        const QPoint fingerTo = fingerDropsOnTarget ? onTarget : offTarget;
        QTest::mouseMove(b.chip, mouseTo);
        const QRect mouseAt(b.chip->pos() + mouseTo - kGrab, b.chip->size());
        QCOMPARE(byMouse->geometry(), mouseAt);
        const QRect fingerBefore = byFinger->geometry();
        fingerEvent(b.chip, QEvent::MouseMove, fingerTo);
        QCOMPARE(byMouse->geometry(), mouseAt);
        QVERIFY(byFinger->geometry() != fingerBefore);
        // The finger's outline ends above the fingertip and is not hidden by it. With the
        // fingertip at window y 220, an outline held at its grab point would reach from 195 to 244
        // and fail here.
        QVERIFY(byFinger->geometry().bottom() < b.chip->pos().y() + fingerTo.y());

        fingerEvent(b.chip, QEvent::MouseButtonRelease, fingerTo);
        QCOMPARE(dragOutline(DragPointer::Finger), nullptr);
        QCOMPARE(dragOutline(), byMouse);
        // The mouse has not let go yet, so the list holds the chip only if the finger was the one
        // over the target.
        QCOMPARE(b.dropped, fingerDropsOnTarget ? QList<Label*>{b.chip} : QList<Label*>{});
        // The mouse's drag has to outlive the finger's release and still make its own drop.
        QTest::mouseRelease(b.chip, Qt::LeftButton, {}, mouseTo);
        QCOMPARE(dragOutline(), nullptr);
        QCOMPARE(b.dropped, QList<Label*>{b.chip});
    }

    // A pointer's press while its own drag still runs (its release never came) ends that drag,
    // not the other pointer's.
    void aNewPressEndsOnlyItsOwnPointersDrag() {
        Board b;
        fingerEvent(b.chip, QEvent::MouseButtonPress, kGrab);
        // A QPointer turns null once its widget is destroyed. The checks below therefore need the
        // old outline deleted during the new press; a deletion left to the event loop would come
        // too late.
        QPointer<QWidget> byFinger = dragOutline(DragPointer::Finger);
        QTest::mousePress(b.chip, Qt::LeftButton, {}, kGrab);
        QPointer<QWidget> byMouse = dragOutline(DragPointer::Mouse);
        fingerEvent(b.chip, QEvent::MouseButtonPress, kGrab);
        QVERIFY(byFinger.isNull());
        QVERIFY(dragOutline(DragPointer::Finger) != nullptr);
        QCOMPARE(dragOutline(DragPointer::Mouse), byMouse.data());
        QTest::mousePress(b.chip, Qt::LeftButton, {}, kGrab);
        QVERIFY(byMouse.isNull());
        // Outlines are Shapes and the board makes none itself, so two means one for each pointer
        // and nothing left over from the ended drags.
        QCOMPARE(b.window.findChildren<Shape*>().size(), 2);
    }

    void hidingTheChipEndsTheDrag() {
        Board b;
        QTest::mousePress(b.chip, Qt::LeftButton, Qt::NoModifier, kGrab);
        fingerEvent(b.chip, QEvent::MouseButtonPress, kGrab);
        // No release is sent: hiding alone has to end both drags, or an outline would stay on the
        // window.
        b.chip->hide();
        QCOMPARE(dragOutline(), nullptr);
        QCOMPARE(dragOutline(DragPointer::Finger), nullptr);
    }
};

QTEST_MAIN(DragTest)
#include "test_drag.moc"
