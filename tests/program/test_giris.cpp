// Tests of the entry screen: its texts, focus and Tab order, the name box's length, the class
// list and its colours, the boxes of an empty name and of a missing class, and "Çıkış".
#include "test_game.h"

#include "app/controls.h"
#include "app/screen.h"
#include "storage/class_setting.h"
#include "screens/giris.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>

#include <algorithm>

using namespace tik;

// Drives the entry screen of a whole game through its widgets and checks both what the player sees
// and what reaches the run. Each test builds its own TestGame, sets the classes where it needs
// them, starts the game and then finds widgets by screen and object name. Results are read from
// the outside: "tek" in the chain shows that play has begun, the message fields record the boxes
// shown, and quitCalls() counts the ends. A slot with a _data twin runs once per row with a fresh
// game, but the application's style and the clipboard are shared by the whole process.
class GirisTest : public QObject {
    Q_OBJECT

    // How a text comes into the name box: pasted with Ctrl+V, inserted by the program, in a key
    // event's text, committed by an input method.
    enum Way { Paste, Insert, Key, Commit };

private slots:
    // An empty text means different things by widget: a label's text is then not compared, while a
    // button's always is. The name box is neither, so its row checks only place and visibility.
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
        QTest::newRow("Label2") << "Label2" << QRect(24, 48, 796, 97) << "Tıkmaraton";
        QTest::newRow("Label5") << "Label5" << QRect(27, 45, 796, 97) << "Tıkmaraton";
        QTest::newRow("Label4") << "Label4" << QRect(696, 567, 103, 28) << QString();
    }
    void controlsStandAtTheirPlacesWithTheirTexts() {
        QFETCH(QString, name);
        QFETCH(QRect, place);
        QFETCH(QString, text);
        TestGame t;
        t.game().chain().start();
        auto* widget = t.control<QWidget>(QStringLiteral("giris"), name);
        QVERIFY(widget != nullptr);
        QCOMPARE(widget->geometry(), place);
        QVERIFY(widget->isVisible());
        // Labels must be plain text as well as carry the right words, because a QLabel left to
        // detect the format would render tag-like text as markup.
        if (auto* label = qobject_cast<QLabel*>(widget); label && !text.isEmpty()) {
            QCOMPARE(label->text(), text);
            QCOMPARE(label->textFormat(), Qt::PlainText);
        }
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            QCOMPARE(button->text(), text);
        }
    }

    // The class list and its caption: hidden with the design's entries when classes are off;
    // with classes on, shown at their places with the setting's entries, none selected. Tab goes
    // from the name to the list (when shown), "Tamam", "Çıkış" and back to the name.
    void classListAndTabOrder_data() {
        // With classes off the list still holds the design's entries, so the "off" row expects
        // them although its own setting is empty.
        QTest::addColumn<QStringList>("classes"); // the setting's; empty: off
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("off") << QStringList() << designClasses();
        QTest::newRow("yes") << designClasses() << designClasses();
        QTest::newRow("a list") << QStringList{"5A", "5B", "6A"} << QStringList{"5A", "5B", "6A"};
    }
    void classListAndTabOrder() {
        QFETCH(QStringList, classes);
        QFETCH(QStringList, entries);
        // One column carries both the switch and the entries: an empty list is how classes are
        // turned off, so visibility is expected exactly when the list has something in it.
        const bool on = !classes.isEmpty();
        TestGame t;
        // Given before start(), so the entry screen is already in this state when it first shows.
        t.game().setClasses(classes);
        t.game().chain().start();
        auto* giris = t.game().chain().screen<Giris>(QStringLiteral("giris"));
        QVERIFY(giris->isVisible());
        // Only the beginning and the end of the long instruction are compared; a change in its
        // middle passes this test.
        QVERIFY(t.control<QLabel>("giris", "Label3")
                    ->text()
                    .startsWith(QStringLiteral(
                        "Farenin tuşlarını kullanarak sizden istenilenleri yapın.")));
        QVERIFY(t.control<QLabel>("giris", "Label3")
                    ->text()
                    .endsWith(QStringLiteral("Tamam butonuna bas. Başarılar.")));
        auto* list = t.control<QComboBox>("giris", "sinifim");
        auto* caption = t.control<QLabel>("giris", "Label8");
        QCOMPARE(list->isVisible(), on);
        QCOMPARE(caption->isVisible(), on);
        // Place, caption and entries are checked in the "off" row too, where both widgets are
        // hidden: hiding them must not change how they are laid out or filled.
        QCOMPARE(list->geometry(), QRect(468, 159, 100, 32));
        QCOMPARE(caption->geometry(), QRect(414, 135, 205, 34));
        QCOMPARE(caption->text(), QStringLiteral("Sınıfı"));
        QVERIFY(!list->isEditable());
        QStringList shown;
        for (int i = 0; i < list->count(); ++i) {
            shown << list->itemText(i);
        }
        QCOMPARE(shown, entries);
        // A QComboBox selects its first entry by itself when it is filled, so -1 holds only if the
        // screen clears the selection. Otherwise a player who never touched the list would pass as
        // having chosen the first class.
        QCOMPARE(list->currentIndex(), -1);
        QCOMPARE(giris->selectedClass(), QString());

        auto* name = t.control<QWidget>("giris", "kullanici");
        auto* tamam = t.control<QWidget>("giris", "tamam");
        auto* cikis = t.control<QWidget>("giris", "cikis");
        // focusWidget() of the screen gives the child that last took focus within it, so the check
        // does not depend on the window being the active one on the desktop.
        QCOMPARE(giris->focusWidget(), name);
        QList<QWidget*> expected{name};
        if (on) {
            expected << list;
        }
        // The name box stands at both ends so that the wrap-around is tested too. With classes on
        // there are five entries and four Tab presses; with classes off, four entries and three
        // presses.
        expected << tamam << cikis << name;
        // Tab as the player presses it, from the name box round to it again.
        QList<QWidget*> visited{name};
        // Counts from 1 because the starting widget is already in the visited list. Each Tab goes
        // to whichever widget has focus at that moment, so the walk follows the real focus chain.
        for (qsizetype i = 1; i < expected.size(); ++i) {
            QTest::keyClick(giris->focusWidget(), Qt::Key_Tab);
            visited << giris->focusWidget();
        }
        QCOMPARE(visited, expected);
    }

    void enterAndEscapePressNothing_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
        QTest::newRow("Escape") << int(Qt::Key_Escape);
    }
    // A name is typed first so that "Tamam" would succeed if the key pressed it: "tek" would then
    // be in the chain. With an empty box the key could only have brought up the message. Escape
    // must likewise neither end the program nor clear the name.
    void enterAndEscapePressNothing() {
        QFETCH(int, key);
        TestGame t;
        t.game().chain().start();
        auto* name = t.control<QLineEdit>("giris", "kullanici");
        QTest::keyClicks(name, QStringLiteral("Ayse"));
        QTest::keyClick(name, Qt::Key(key));
        QVERIFY(t.game().chain().find(QStringLiteral("tek")) == nullptr);
        QVERIFY(!t.ended());
        QVERIFY(t.messageTexts.isEmpty());
        QCOMPARE(name->text(), QStringLiteral("Ayse"));
    }

    // Clicks twice to show that the message is not a one-time hint: two identical texts must be
    // recorded. The single button is compared after both boxes, so that number describes one box
    // and is not a running total.
    void emptyNameShowsTheBoxEveryTimeAndNothingElse() {
        TestGame t;
        t.game().chain().start();
        auto* tamam = t.control<QAbstractButton>("giris", "tamam");
        clickOn(tamam);
        clickOn(tamam);
        QCOMPARE(t.messageTexts, QStringList(2, QStringLiteral("Adınızı yazmayı unuttunuz...")));
        QCOMPARE(t.messageTitles.front(), QStringLiteral("Bilgi girmeyi unuttunuz"));
        QCOMPARE(t.messageButtons, 1);
        QVERIFY(!t.messageHadIcon);
        QVERIFY(t.game().chain().find(QStringLiteral("tek")) == nullptr);
        QVERIFY(t.game().chain().find(QStringLiteral("sure")) == nullptr);
        QCOMPARE(t.control<QLineEdit>("giris", "kullanici")->text(), QString());
    }

    // "Tamam" checks the name first, then, with classes on, the class; the class chosen goes to
    // the run. The box of a missing class has the empty name's title.
    // Under the program's style, the class list's face is plain #FFC0FF (the style's own face is
    // a gradient) and its pop-up in the same colours (the style's menu is grey), the entry under
    // the mouse or the keys marked; with or without an entry chosen.
    void classListIsPlainPink_data() {
        QTest::addColumn<int>("chosen");
        QTest::newRow("none chosen") << -1;
        QTest::newRow("5B chosen") << 1;
    }
    void classListIsPlainPink() {
        QFETCH(int, chosen);
        // The style is remembered by name and not by pointer, because QApplication owns its style
        // and replaces the object when another is set.
        const QString before = QApplication::style()->name();
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        const QColor pink(0xFF, 0xC0, 0xFF);
        {
            TestGame t;
            t.game().setClasses({"5A", "5B", "5C"});
            t.game().chain().start();
            auto* list = t.control<QComboBox>("giris", "sinifim");
            list->setCurrentIndex(chosen);
            const QImage face = list->grab().toImage();
            // The exact size also proves that the picture has one pixel per widget unit. On a
            // scaled display it would be larger and the coordinates sampled below would fall
            // elsewhere.
            QCOMPARE(face.size(), QSize(100, 32));
            // Rows along the top, the middle and the bottom of the face, left of the arrow and
            // clear of the text.
            for (const int y : {3, 16, 28}) {
                // With nothing chosen there is no text to avoid, so x runs from 3 to 69. With "5B"
                // chosen the text takes the left part, so only 60 to 69 is sampled.
                for (int x = chosen < 0 ? 3 : 60; x < 70; ++x) {
                    QCOMPARE(face.pixelColor(x, y), pink);
                }
            }

            // The pop-up has to be open before its colours are checked. The view's parent is the
            // container window around the rows, which has a palette of its own and would otherwise
            // show as a border of another colour.
            list->showPopup();
            QAbstractItemView* view = list->view();
            QVERIFY(view->isVisible());
            QCOMPARE(view->palette().color(QPalette::Base), pink);
            QCOMPARE(view->palette().color(QPalette::Text), QColor(Qt::black));
            QCOMPARE(view->parentWidget()->palette().color(QPalette::Window), pink);
            // Some row must be current for the marking to be tested: the first when nothing is
            // chosen, else the chosen one, which is row 1 for "5B". The other two rows must stay
            // plain pink.
            const int marked = chosen < 0 ? 0 : chosen;
            view->setCurrentIndex(view->model()->index(marked, 0));
            const QImage rows = view->viewport()->grab().toImage();
            for (int row = 0; row < list->count(); ++row) {
                // visualRect() gives viewport coordinates, and the picture was grabbed from the
                // viewport, so the two can be used together without any offset.
                const QRect place = view->visualRect(view->model()->index(row, 0));
                // Right of the text; a row may reach past the pop-up's edge.
                const int x = std::min(place.right(), rows.width() - 1) - 2;
                const QColor colour = rows.pixelColor(x, place.center().y());
                if (row == marked) {
                    QVERIFY2(colour != pink, qPrintable(colour.name()));
                } else {
                    QCOMPARE(colour, pink);
                }
            }
            list->hidePopup();
        }
        // Runs after the inner block has destroyed the game, so no widget of this test is alive
        // when the style changes back for the tests that follow.
        QApplication::setStyle(QStyleFactory::create(before));
    }

    // The rows separate the two checks: with both name and class missing, the name's message must
    // win, and choosing a class does not excuse a missing name. A name of two spaces counts as a
    // name, so that row goes on to the class message.
    void tamamChecksTheNameThenTheClass_data() {
        QTest::addColumn<QStringList>("classes");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("chosen"); // the entry selected; empty: none
        QTest::addColumn<QString>("box");    // the box's text; empty: the game starts
        const QStringList on{"5A", "6B", "7C"};
        const QString noName = QStringLiteral("Adınızı yazmayı unuttunuz...");
        const QString noClass = QStringLiteral("Lütfen sınıfını seç.");
        QTest::newRow("off, a name") << QStringList() << "Ali" << QString() << QString();
        QTest::newRow("on, no name, no class") << on << QString() << QString() << noName;
        QTest::newRow("on, no name, a class") << on << QString() << "6B" << noName;
        QTest::newRow("on, a name, no class") << on << "Ali" << QString() << noClass;
        QTest::newRow("on, a name of spaces, no class") << on << "  " << QString() << noClass;
        QTest::newRow("on, a name and 6B") << on << "Ali"
                                           << "6B" << QString();
        QTest::newRow("on, the design's, 8D") << designClasses() << "Ayşe"
                                              << "8D" << QString();
    }
    void tamamChecksTheNameThenTheClass() {
        QFETCH(QStringList, classes);
        QFETCH(QString, name);
        QFETCH(QString, chosen);
        QFETCH(QString, box);
        TestGame t;
        t.game().setClasses(classes);
        t.game().chain().start();
        t.control<QLineEdit>("giris", "kullanici")->setText(name);
        auto* list = t.control<QComboBox>("giris", "sinifim");
        if (!chosen.isEmpty()) {
            // An entry missing from the list would give -1 from findText() and so select nothing;
            // the row would then fail on the message for a missing class.
            list->setCurrentIndex(list->findText(chosen));
        }
        auto* tamam = t.control<QAbstractButton>("giris", "tamam");
        clickOn(tamam);
        if (box.isEmpty()) {
            QVERIFY(t.messageTexts.isEmpty());
            QVERIFY(t.game().chain().find(QStringLiteral("tek")) != nullptr);
            QCOMPARE(t.game().chain().run().name, name);
            // In the "off" row no class was chosen, so the run must hold an empty class text and
            // not one of the hidden list's entries.
            QCOMPARE(t.game().chain().run().classText, chosen);
            return;
        }
        clickOn(tamam); // every time, and nothing else
        QCOMPARE(t.messageTexts, QStringList(2, box));
        QCOMPARE(t.messageTitles, QStringList(2, QStringLiteral("Bilgi girmeyi unuttunuz")));
        QCOMPARE(t.messageButtons, 1);
        QVERIFY(!t.messageHadIcon);
        QVERIFY(t.game().chain().find(QStringLiteral("tek")) == nullptr);
        QVERIFY(t.game().chain().find(QStringLiteral("sure")) == nullptr);
        // A refused start must leave the player's input as it was, both the name and the chosen
        // class, so that only the missing part has to be filled in.
        QCOMPARE(t.control<QLineEdit>("giris", "kullanici")->text(), name);
        QCOMPARE(list->currentText(), chosen);
    }

    // Only emptiness is refused: spaces pass, 40 characters sit exactly at the limit, and tag-like
    // text must arrive as the same characters.
    void anyNonEmptyNameStartsTheGame_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("letters") << "Kuş";
        QTest::newRow("spaces only") << "   ";
        QTest::newRow("40 characters") << QString(40, QLatin1Char('x'));
        QTest::newRow("markup") << "<b>x</b>";
    }
    void anyNonEmptyNameStartsTheGame() {
        QFETCH(QString, name);
        TestGame t;
        t.startGame(name);
        QVERIFY(t.messageTexts.isEmpty());
        QVERIFY(t.game().chain().find(QStringLiteral("tek")) != nullptr);
        QVERIFY(t.game().chain().find(QStringLiteral("tek"))->isVisible());
        // The name is kept as typed, neither trimmed nor cut.
        QCOMPARE(t.control<QLineEdit>("giris", "kullanici")->text(), name);
        QCOMPARE(t.game().chain().run().name, name);
    }

    // The name box takes at most 40 characters, typed or pasted; the game gets those 40.
    void nameBoxTakesFortyCharacters_data() {
        QTest::addColumn<bool>("typed");
        QTest::newRow("typed") << true;
        QTest::newRow("pasted") << false;
    }
    void nameBoxTakesFortyCharacters() {
        QFETCH(bool, typed);
        TestGame t;
        t.game().chain().start();
        auto* box = t.control<QLineEdit>("giris", "kullanici");
        // Nine characters five times make 45, so the limit drops the last five. The 40 kept are
        // four whole copies and "Ali ", whose trailing space must reach the game too.
        const QString name = QStringLiteral("Ali Veli ").repeated(5);
        if (typed) {
            QTest::keyClicks(box, name);
        } else {
            // Puts all 45 characters in with one call, where the other row adds them one key at a
            // time; the limit has to cut a block as well as stop a key. The clipboard itself is
            // used in nameBoxTakesNoControlsAndSplitsNoCharacter().
            box->insert(name);
        }
        QCOMPARE(box->text(), name.left(40));
        clickOn(t.control<QAbstractButton>("giris", "tamam"));
        QCOMPARE(t.game().chain().run().name, name.left(40));
    }

    // Whatever way a text comes into the name box, no control character enters it: a run of
    // breaks between words becomes one space, any other control is left out; and the limit cuts
    // before a character that does not fit whole, never through it.
    void nameBoxTakesNoControlsAndSplitsNoCharacter_data() {
        QTest::addColumn<int>("way");
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("at"); // the cursor in `before`; -1: at its end
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        // Starting texts that leave three, two and one places free. The limit counts UTF-16 units,
        // not visible characters: the emoji takes two, so it fits after 38 letters but not after
        // 39.
        const QString x37(37, QLatin1Char('x'));
        const QString x38(38, QLatin1Char('x'));
        const QString x39(39, QLatin1Char('x'));
        const QString emoji = QStringLiteral("\U0001F600");
        const QString flag = QStringLiteral("\U0001F1F9\U0001F1F7"); // one character, 4 units
        // Built from a QChar because a NUL inside an ordinary string literal would end the text
        // there when it is converted to a QString.
        const QString nul(QChar(0));
        QTest::newRow("paste: line feed between words")
            << int(Paste) << QString() << -1 << "Ali\nVeli"
            << "Ali Veli";
        // A break becomes a space only when text stands on both sides of it, so the line end after
        // the last word leaves no trailing space.
        QTest::newRow("paste: a spreadsheet cell with its line end")
            << int(Paste) << QString() << -1 << "Ayşe Yılmaz\r\n"
            << "Ayşe Yılmaz";
        QTest::newRow("paste: two cells") << int(Paste) << QString() << -1 << "Ayşe\tYılmaz\r\n"
                                          << "Ayşe Yılmaz";
        QTest::newRow("paste: NUL") << int(Paste) << QString() << -1 << "A" + nul + "li"
                                    << "Ali";
        QTest::newRow("paste: DEL and C1")
            << int(Paste) << QString() << -1 << "a\u007Fb\u009Fc\u0080"
            << "abc";
        // U+0085 lies in the same C1 range as the controls dropped in the row above, yet it is a
        // line break and so becomes a space. The range alone cannot decide; the breaks have to be
        // told apart first.
        QTest::newRow("paste: NEL, line and paragraph separators")
            << int(Paste) << QString() << -1 << "a\u0085b\u2028c\u2029"
            << "a b c";
        // The word before the break is already in the box, not in the input. The join has to be
        // judged against the text at the cursor, or the two names would run together.
        QTest::newRow("paste: a break after the name typed")
            << int(Paste) << "Ayşe" << -1 << "\nYılmaz"
            << "Ayşe Yılmaz";
        // The space already there serves as the separator, so the break next to it adds no second
        // one.
        QTest::newRow("paste: a break beside a space")
            << int(Paste) << QString() << -1 << "Ali \r\nVeli"
            << "Ali Veli";
        QTest::newRow("paste: only controls") << int(Paste) << "Ali" << -1 << "\r\n\t"
                                              << "Ali";
        QTest::newRow("insert: CR LF") << int(Insert) << QString() << -1 << "x\r\ny"
                                       << "x y";
        QTest::newRow("insert: vertical tab and form feed")
            << int(Insert) << QString() << -1 << "a\vb\fc"
            << "a b c";
        QTest::newRow("key: a line separator in its text")
            << int(Key) << QString() << -1 << "a\u2028b"
            << "a b";
        QTest::newRow("key: a NUL in its text") << int(Key) << "Al" << -1 << "i" + nul << "Ali";
        QTest::newRow("commit: line feed") << int(Commit) << QString() << -1 << "Ali\nVeli"
                                           << "Ali Veli";
        QTest::newRow("commit: NUL alone") << int(Commit) << "Ali" << -1 << nul << "Ali";
        // A lone high surrogate is not a character, so nothing enters even though there is plenty
        // of room.
        QTest::newRow("commit: half an emoji")
            << int(Commit) << "Ali" << -1 << QString(QChar(0xD83D)) << "Ali";
        QTest::newRow("commit: an emoji past the limit")
            << int(Commit) << x39 << -1 << emoji << x39;
        QTest::newRow("commit: an emoji up to the limit")
            << int(Commit) << x38 << -1 << emoji << x38 + emoji;
        QTest::newRow("key: an emoji past the limit") << int(Key) << x39 << -1 << emoji << x39;
        // 37 letters and "ab" make 39, and the emoji needs two units where one is left. The box
        // therefore stops at 39: what fits goes in, and the last place stays empty.
        QTest::newRow("paste: letters and an emoji past the limit")
            << int(Paste) << x37 << -1 << "ab" + emoji << x37 + "ab";
        // The flag is two code points of two units each. With three places free, a cut between
        // code points would let in half of it; the whole flag has to be left out.
        QTest::newRow("paste: a flag past the limit") << int(Paste) << x37 << -1 << flag << x37;
        // The letter alone would fit in the last place, but it forms one character with its mark.
        // Letting it in bare would change what was entered, so both are left out.
        QTest::newRow("commit: a letter and its combining mark past the limit")
            << int(Commit) << x39 << -1 << "e\u0301" << x39;
        QTest::newRow("commit: a letter and its combining mark up to the limit")
            << int(Commit) << x38 << -1 << "e\u0301" << x38 + "e\u0301";
        // The two breaks shrink to one space before the limit is applied: 36 + 1 + 3 = 40, so
        // "abc" gets in and only "d" is lost. Cutting first would waste a place on the second
        // break.
        QTest::newRow("paste: controls take no room")
            << int(Paste) << QString(36, QLatin1Char('x')) << -1 << "\n\nabcd"
            << QString(36, QLatin1Char('x')) + " abc";
        // The box holds 39 units with the cursor after "A", so one place is free. Only "a" goes
        // in, and the text behind the cursor keeps its final "B": the new text is cut, never the
        // old.
        QTest::newRow("commit: in the middle, cut to the limit")
            << int(Commit) << "A" + x37 + "B" << 1 << "ab" + emoji << "Aa" + x37 + "B";
        QTest::newRow("commit: an emoji in the middle past the limit")
            << int(Commit) << "A" + x37 + "B" << 1 << "a" + emoji << "Aa" + x37 + "B";
    }
    void nameBoxTakesNoControlsAndSplitsNoCharacter() {
        QFETCH(int, way);
        QFETCH(QString, before);
        QFETCH(int, at);
        QFETCH(QString, input);
        QFETCH(QString, expected);
        TestGame t;
        t.game().chain().start();
        auto* box = t.control<QLineEdit>("giris", "kullanici");
        box->setText(before);
        // Makes sure the starting text itself went in unchanged, so a later difference comes from
        // the input. setText() leaves the cursor at the end, which is why -1 needs no move.
        QCOMPARE(box->text(), before);
        if (at >= 0) {
            box->setCursorPosition(at);
        }
        switch (Way(way)) {
        case Paste:
            QGuiApplication::clipboard()->setText(input);
            QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
            break;
        case Insert:
            box->insert(input);
            break;
        case Key: {
            // The event is built by hand so that its text can be anything, such as a NUL or
            // several characters at once. The unknown key code leaves the text alone to decide
            // what enters.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, input);
            QCoreApplication::sendEvent(box, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, input);
            QCoreApplication::sendEvent(box, &release);
            break;
        }
        case Commit: {
            // Only a commit string is set, with no text still being composed, as when an input
            // method hands over its finished result.
            QInputMethodEvent commit;
            commit.setCommitString(input);
            QCoreApplication::sendEvent(box, &commit);
            break;
        }
        }
        QCOMPARE(box->text(), expected);
        clickOn(t.control<QAbstractButton>("giris", "tamam"));
        // The run must get the same text as the box shows. No row ends with an empty name, so
        // "Tamam" starts the game in each of them.
        QCOMPARE(t.game().chain().run().name, expected);
    }

    void cikisEndsTheProgramWithOrWithoutAName_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("no name") << QString();
        QTest::newRow("a name") << "Ali";
    }
    void cikisEndsTheProgramWithOrWithoutAName() {
        QFETCH(QString, name);
        TestGame t;
        t.game().chain().start();
        t.control<QLineEdit>("giris", "kullanici")->setText(name);
        clickOn(t.control<QAbstractButton>("giris", "cikis"));
        // The end has to be asked for exactly once, with the screen hidden and "tek" not made. The
        // folder must hold no files either: leaving from the entry screen writes nothing there,
        // even with a name filled in.
        QCOMPARE(t.quitCalls(), 1);
        QVERIFY(t.game().chain().find(QStringLiteral("tek")) == nullptr);
        QVERIFY(!t.game().chain().find(QStringLiteral("giris"))->isVisible());
        QCOMPARE(QDir(t.folder()).entryList(QDir::Files), QStringList());
    }

    void backgroundAndCaptionDoubleClicksDoNothing_data() {
        // These points are in twips, unlike the pixel rectangles of the placement test, and
        // doubleClickAtTwips() takes them as they are.
        QTest::addColumn<QPoint>("twips");
        QTest::newRow("bare background") << QPoint(300, 300);
        QTest::newRow("title") << QPoint(6000, 1200);
        QTest::newRow("instruction") << QPoint(6000, 7300);
        QTest::newRow("frame") << QPoint(1500, 6000);
    }
    void backgroundAndCaptionDoubleClicksDoNothing() {
        QFETCH(QPoint, twips);
        TestGame t;
        t.game().chain().start();
        doubleClickAtTwips(t.game().chain().find(QStringLiteral("giris")), twips.x(), twips.y());
        QVERIFY(!t.ended());
        QVERIFY(t.game().chain().find(QStringLiteral("tek")) == nullptr);
    }
};

// QTEST_MAIN supplies main(), creates the application object and runs the private slots. The
// include after it is needed because a class with Q_OBJECT declared in a .cpp file has to have its
// moc output compiled into that same file.
QTEST_MAIN(GirisTest)
#include "test_giris.moc"
