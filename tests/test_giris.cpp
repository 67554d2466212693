// Tests of the entry screen: its texts, focus and Tab order, the empty-name box, and "Çıkış".
#include "test_game.h"

#include "app/controls.h"
#include "app/screen.h"
#include "tasks/giris.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace tik;

// Checks the entry screen through real widgets, with a fresh TestGame in each test so that no
// typed name or recorded box carries over. Most tests call game().start(), which leaves the screen
// open and untouched, while startGame also fills in the name and presses "tamam". Whether the game
// has gone on is read from the screens that exist: as long as "tek" is not found, nothing was
// started. The functions ending in _data supply the rows that the test of the same name fetches.
class GirisTest : public QObject {
    Q_OBJECT

private slots:
    void controlsStandAtTheirPlacesWithTheirTexts_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("place"); // in pixels at 800 × 600
        QTest::addColumn<QString>("text");
        QTest::newRow("Frame1") << "Frame1" << QRect(60, 114, 739, 343) << QString();
        QTest::newRow("Label6") << "Label6" << QRect(18, 6, 706, 46)
                                << "Adını yaz ve Tamam butonuna bas.";
        QTest::newRow("Label1") << "Label1" << QRect(234, 99, 205, 34) << "Kullanıcının;";
        QTest::newRow("Label7") << "Label7" << QRect(231, 135, 205, 34) << "Adı Soyadı";
        QTest::newRow("kullanici") << "kullanici" << QRect(228, 159, 214, 34) << QString();
        QTest::newRow("tamam") << "tamam" << QRect(285, 219, 91, 34) << "Tamam";
        QTest::newRow("cikis") << "cikis" << QRect(285, 264, 91, 34) << "Çıkış";
        // The title stands there twice at the same size, the second 3 px further right and 3 px
        // higher.
        QTest::newRow("Label2") << "Label2" << QRect(24, 48, 796, 97) << "Tıkmaraton";
        QTest::newRow("Label5") << "Label5" << QRect(27, 45, 796, 97) << "Tıkmaraton";
        QTest::newRow("Label4") << "Label4" << QRect(696, 567, 103, 28) << QString();
    }
    void controlsStandAtTheirPlacesWithTheirTexts() {
        QFETCH(QString, name);
        QFETCH(QRect, place);
        QFETCH(QString, text);
        TestGame t;
        t.game().start();
        auto* widget = t.control<QWidget>(QStringLiteral("giris"), name);
        QVERIFY(widget != nullptr);
        QCOMPARE(widget->geometry(), place);
        QVERIFY(widget->isVisible());
        // An empty text in a row means that the label's text is not compared, as for Label4.
        // Buttons are compared in any case, and the frame and the name box are checked for place
        // and visibility only.
        if (auto* label = qobject_cast<QLabel*>(widget); label && !text.isEmpty()) {
            QCOMPARE(label->text(), text);
            // Plain text keeps a label from reading characters such as < as markup.
            QCOMPARE(label->textFormat(), Qt::PlainText);
        }
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            QCOMPARE(button->text(), text);
        }
    }

    void instructionAndHiddenClassList() {
        TestGame t;
        t.game().start();
        auto* giris = t.game().screen<Giris>(QStringLiteral("giris"));
        QVERIFY(giris->isVisible());
        // Only the beginning and the end of the instruction are fixed here; the wording between
        // them may change without failing the test.
        QVERIFY(t.control<QLabel>("giris", "Label3")
                    ->text()
                    .startsWith(QStringLiteral(
                        "Farenin tuşlarını kullanarak sizden istenilenleri yapın.")));
        QVERIFY(t.control<QLabel>("giris", "Label3")
                    ->text()
                    .endsWith(QStringLiteral("Tamam butonuna bas. Başarılar.")));
        auto* list = t.control<QComboBox>("giris", "sinifim");
        QVERIFY(!list->isVisible());
        QVERIFY(!t.control<QLabel>("giris", "Label8")->isVisible());
        // The list is filled even while it is hidden, and no entry is preselected. An index of 0
        // would make selectedClass report "5A" for a player who was never asked.
        QCOMPARE(list->count(), 14);
        QCOMPARE(list->itemText(0), QStringLiteral("5A"));
        QCOMPARE(list->itemText(13), QStringLiteral("8D"));
        QCOMPARE(list->currentIndex(), -1);
        QCOMPARE(giris->selectedClass(), QString());
    }

    void focusStartsInTheNameBoxAndTabSkipsTheHiddenList() {
        TestGame t;
        t.game().start();
        auto* giris = t.game().find(QStringLiteral("giris"));
        auto* name = t.control<QWidget>("giris", "kullanici");
        auto* tamam = t.control<QWidget>("giris", "tamam");
        auto* cikis = t.control<QWidget>("giris", "cikis");
        QCOMPARE(giris->focusWidget(), name);
        // nextInFocusChain also returns widgets that cannot take the focus, so this demands that
        // "tamam" comes directly after the name box, with no other widget between.
        QCOMPARE(name->nextInFocusChain(), tamam);
        QWidget* afterTamam = tamam->nextInFocusChain();
        QCOMPARE(afterTamam, cikis);
        // From "Çıkış" Tab comes back to the name box: nothing focusable and visible between.
        QWidget* w = cikis->nextInFocusChain();
        // The focus chain is a ring, so the walk is bound to reach the name box again. Captions
        // and the hidden list may lie on the way; a visible widget that accepts Tab may not.
        while (w != name) {
            QVERIFY2(!(w->isVisible() && w->focusPolicy() & Qt::TabFocus),
                     qPrintable(w->objectName()));
            w = w->nextInFocusChain();
        }
    }

    void enterAndEscapePressNothing_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
        QTest::newRow("Escape") << int(Qt::Key_Escape);
    }
    // A name is typed first, so an Enter that pressed "tamam" would open "tek" and not merely show
    // the box for an empty name. Escape must neither end the program nor clear the text.
    void enterAndEscapePressNothing() {
        QFETCH(int, key);
        TestGame t;
        t.game().start();
        auto* name = t.control<QLineEdit>("giris", "kullanici");
        QTest::keyClicks(name, QStringLiteral("Ayse"));
        QTest::keyClick(name, Qt::Key(key));
        QVERIFY(t.game().find(QStringLiteral("tek")) == nullptr);
        QVERIFY(!t.ended());
        QVERIFY(t.messageTexts.isEmpty());
        QCOMPARE(name->text(), QStringLiteral("Ayse"));
    }

    void emptyNameShowsTheBoxEveryTimeAndNothingElse() {
        TestGame t;
        t.game().start();
        auto* tamam = t.control<QAbstractButton>("giris", "tamam");
        // Two clicks show that the box is not a one-time hint: both must be recorded, with the
        // same text.
        clickOn(tamam);
        clickOn(tamam);
        QCOMPARE(t.messageTexts, QStringList(2, QStringLiteral("Adınızı yazmayı unuttunuz...")));
        QCOMPARE(t.messageTitles.front(), QStringLiteral("Bilgi girmeyi unuttunuz"));
        QCOMPARE(t.messageButtons, 1);
        QVERIFY(!t.messageHadIcon);
        QVERIFY(t.game().find(QStringLiteral("tek")) == nullptr);
        // The stopwatch must not exist either, or time would run before the player has given a
        // name.
        QVERIFY(t.game().find(QStringLiteral("sure")) == nullptr);
        QCOMPARE(t.control<QLineEdit>("giris", "kullanici")->text(), QString());
    }

    void anyNonEmptyNameStartsTheGame_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("letters") << "Kuş";
        // Blanks count as a name, since only a text of length zero is refused.
        QTest::newRow("spaces only") << "   ";
        // Far longer than the 16 characters the display tests use, to show that the name box sets
        // no such limit.
        QTest::newRow("long") << QString(200, QLatin1Char('x'));
        // Must come back character for character and not be taken as formatting.
        QTest::newRow("markup") << "<b>x</b>";
    }
    void anyNonEmptyNameStartsTheGame() {
        QFETCH(QString, name);
        TestGame t;
        t.startGame(name);
        QVERIFY(t.messageTexts.isEmpty());
        QVERIFY(t.game().find(QStringLiteral("tek")) != nullptr);
        QVERIFY(t.game().find(QStringLiteral("tek"))->isVisible());
        // The name is kept as typed, neither trimmed nor cut.
        QCOMPARE(t.control<QLineEdit>("giris", "kullanici")->text(), name);
    }

    void cikisEndsTheProgramWithOrWithoutAName_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("no name") << QString();
        QTest::newRow("a name") << "Ali";
    }
    // Starts from the untouched screen and sets the name directly, so that "cikis" is the only
    // button pressed.
    void cikisEndsTheProgramWithOrWithoutAName() {
        QFETCH(QString, name);
        TestGame t;
        t.game().start();
        t.control<QLineEdit>("giris", "kullanici")->setText(name);
        clickOn(t.control<QAbstractButton>("giris", "cikis"));
        // Exactly one call: a second one would mean that the ending is handled twice.
        QCOMPARE(t.quitCalls(), 1);
        QVERIFY(t.game().find(QStringLiteral("tek")) == nullptr);
        // The screen is hidden but can still be found, because the recorded quit does not take the
        // game down.
        QVERIFY(!t.game().find(QStringLiteral("giris"))->isVisible());
        // Leaving from the entry screen writes no score file or other plain file into the program
        // folder.
        QCOMPARE(QDir(t.folder()).entryList(QDir::Files), QStringList());
    }

    void backgroundAndCaptionDoubleClicksDoNothing_data() {
        // The points are design twips, not pixels. Each row aims at a different kind of target, so
        // the double-click goes to a caption, to the frame or to the screen itself.
        QTest::addColumn<QPoint>("twips");
        QTest::newRow("bare background") << QPoint(300, 300);
        QTest::newRow("title") << QPoint(6000, 1200);
        QTest::newRow("instruction") << QPoint(6000, 7300);
        QTest::newRow("frame") << QPoint(1500, 6000);
    }
    void backgroundAndCaptionDoubleClicksDoNothing() {
        QFETCH(QPoint, twips);
        TestGame t;
        t.game().start();
        doubleClickAtTwips(t.game().find(QStringLiteral("giris")), twips.x(), twips.y());
        QVERIFY(!t.ended());
        QVERIFY(t.game().find(QStringLiteral("tek")) == nullptr);
    }
};

// Starts a QApplication, which widgets need, and runs the private slots as tests. The moc file is
// included below because the Q_OBJECT class lives in this source file.
QTEST_MAIN(GirisTest)
#include "test_giris.moc"
