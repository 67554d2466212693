// Test fixture: manual clock, recorded exits and message boxes, and mouse helpers.
#include "test_game.h"

#include "app/controls.h"
#include "app/screen.h"
#include "app/stage.h"
#include "app/touch_input.h"
#include "program/screens.h"
#include "screens/sure.h"
#include "storage/score_book.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFontMetrics>
#include <QInputEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>

namespace tik {

namespace {

// The offscreen platform cannot stack windows and says so at every raise(); the tests do not
// rely on window stacking (the real-X test does).
QtMessageHandler previousHandler = nullptr;

// A message that does not match goes on to the handler that was in place before, with its type and
// context unchanged. With no earlier handler it is dropped.
void quietOffscreenWarnings(QtMsgType type, const QMessageLogContext& context, const QString& msg) {
    if (msg.startsWith(QLatin1String("This plugin does not support"))) {
        return;
    }
    if (previousHandler != nullptr) {
        previousHandler(type, context, msg);
    }
}

// Stamps every input event with the time `stamp` gives.
class InputStamps : public QObject {
public:
    explicit InputStamps(std::function<std::int64_t()> stamp) : stamp_(std::move(stamp)) {
        // A filter on the application object sees an event before the object it is sent to does,
        // and the filter installed last runs first. That is why the order of creation in TestGame
        // matters.
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~InputStamps() override { QCoreApplication::instance()->removeEventFilter(this); }

protected:
    // Only the stamp is changed. The base filter returns false, so each event still travels on to
    // its receiver.
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
            // The program stamps the mouse events it makes of a finger's touch itself.
            if (isTouchMouse(static_cast<QMouseEvent*>(event))) {
                break;
            }
            [[fallthrough]];
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Wheel:
            static_cast<QInputEvent*>(event)->setTimestamp(ulong(stamp_()));
            break;
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
            // A touch as the widget gets it; Qt follows each finger by the stamps of the
            // window's touches (and of their points), which stay as they are.
            if (watched->isWidgetType()) {
                // The qualified call goes round the virtual override for touch events, which would
                // also restamp the points inside the event.
                static_cast<QInputEvent*>(event)->QInputEvent::setTimestamp(ulong(stamp_()));
            }
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<std::int64_t()> stamp_;
};

} // namespace

// Builds the parts in the order they depend on each other: the timers read the manual clock, the
// game takes the timers, and the stamping filter comes after the game. Ending, message boxes and
// the score folder are then redirected to this object, so nothing leaves the test.
TestGame::TestGame(QSize screen, GameTable table) {
    // The static makes this run once per process. A second installation would return
    // quietOffscreenWarnings itself as the previous handler, and it would then call itself without
    // end.
    static const bool installed = [] {
        previousHandler = qInstallMessageHandler(quietOffscreenWarnings);
        return true;
    }();
    Q_UNUSED(installed);
    timers_ = std::make_unique<TimerService>(clock_, TimerService::Scheduling::Manual);
    // Called whenever the game needs a screen. beforeBuild is looked up at that moment, so a test
    // can set it after construction. A name without a row in the chain gives null.
    game_ = std::make_unique<Game>(*timers_, table, [this](const QString& name, Game& game) {
        if (beforeBuild) {
            beforeBuild(name);
        }
        const ScreenRow* row = game.chain().rowOf(name);
        return row != nullptr ? row->make(game, name) : nullptr;
    });
    // Made after the game, so it stamps each event before the game sees it.
    stamps_ = std::make_unique<InputStamps>(
        [this] { return kStampBase + happenedAt_.value_or(clock_.nowMs()); });
    game_->shell().stage().setWindowedSize(screen);
    // Ending is only counted; the process and the game's objects live on, so a test can look at
    // them afterwards.
    game_->shell().setQuitHandler([this] { ++quitCalls_; });
    // The program folder is a fresh temporary folder; the user folder is the account's own.
    game_->setScoreBook(std::make_shared<ScoreBook>(ScoreSetup{}, dir_.path()));
    // Nothing waits for a user here: the box is read and the call returns. Texts and titles pile
    // up over all boxes, while the button count and the icon flag describe the last box only.
    game_->shell().setMessageBoxRunner([this](QMessageBox& box) {
        messageTexts << box.text();
        messageTitles << box.windowTitle();
        messageButtons = int(box.buttons().size());
        messageHadIcon = box.icon() != QMessageBox::NoIcon;
    });
}

// The filter goes first because its stamp reads the clock and happenedAt_. The game holds a
// reference to the timers, so it goes before them.
TestGame::~TestGame() {
    stamps_.reset();
    game_.reset();
    timers_.reset();
}

// The clock jumps the whole way before any tick runs, so a tick that reads it sees the end of the
// jump. Use advanceInSteps where the times in between matter.
void TestGame::advance(std::int64_t ms) {
    clock_.set(clock_.nowMs() + ms);
    timers_->runDue();
    // File work started by a tick (the result screen's record) is waited for: it reads no clock.
    game_->shell().waitForBackground();
}

// With the clock at 1000 and ms = 300, the events carry the stamp 4001000 while the code that
// handles them reads 1300 from the clock.
void TestGame::handledLate(std::int64_t ms, const std::function<void()>& input) {
    happenedAt_ = clock_.nowMs();
    clock_.set(*happenedAt_ + ms);
    input();
    // Cleared before the ticks run, so that input sent from a tick is stamped with the current
    // time again.
    happenedAt_.reset();
    timers_->runDue();
}

// The last step is cut to what is left: 25 ms in steps of 10 runs as 10, 10 and 5. The step must
// be above zero, or the loop would not end.
void TestGame::advanceInSteps(std::int64_t ms, std::int64_t step) {
    for (std::int64_t done = 0; done < ms; done += step) {
        advance(std::min(step, ms - done));
    }
}

void TestGame::startGame(const QString& name, const QString& classText) {
    game_->chain().start();
    auto* box = control<QLineEdit>(QStringLiteral("giris"), QStringLiteral("kullanici"));
    box->setText(name);
    if (!classText.isEmpty()) {
        auto* list = control<QComboBox>(QStringLiteral("giris"), QStringLiteral("sinifim"));
        // A text that is not in the list gives index -1, which leaves no class selected.
        list->setCurrentIndex(list->findText(classText));
    }
    clickOn(control<QAbstractButton>(QStringLiteral("giris"), QStringLiteral("tamam")));
}

Screen* TestGame::reach(const QString& name) {
    if (name == QLatin1String("giris")) {
        game_->chain().start();
        return game_->chain().find(name);
    }
    startGame(QStringLiteral("Ali"));
    // The first two names are skipped because startGame has already passed the entry screen and
    // opened the one after it.
    for (const QString& next : chainScreens().mid(2)) {
        // Asked before each opening, so the walk stops as soon as the wanted screen exists. A name
        // outside the chain opens all the rest and ends in null.
        if (game_->chain().find(name) != nullptr) {
            break;
        }
        advance(1000);
        if (next == QLatin1String("bitis")) {
            game_->chain().stopTime(clock().nowMs());
        }
        if (next == QLatin1String("eniyiler")) {
            // Together with the second above, the result screen gets 5000 ms before the walk goes
            // on.
            advance(4000); // the result screen's fourth tick records the game and opens it
        } else {
            game_->chain().open(next);
        }
    }
    return game_->chain().find(name);
}

Screen* TestGame::front() {
    // Walked from the end, since the last layer lies on top. Smaller windows such as the stopwatch
    // are passed over because they do not fill the stage.
    const QList<Screen*> layers = game_->shell().stage().layers();
    for (auto it = layers.rbegin(); it != layers.rend(); ++it) {
        if ((*it)->isVisible() && (*it)->geometry() == game_->shell().stage().rect()) {
            return *it;
        }
    }
    return nullptr;
}

QByteArray TestGame::scoreFile() const {
    QFile file(dir_.path() + QStringLiteral("/fare.bmp"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Reads the program's own table, also when a TestGame was given another one. Rows placed outside
// the chain are left out.
QStringList chainScreens() {
    QStringList names;
    for (const ScreenRow& row : gameTable()) {
        if (row.place == ScreenRow::Place::Chain) {
            names << row.screenName();
        }
    }
    return names;
}

// Left raises a digit by one and right lowers it. Index 0 holds 6 and must read 1, hence five
// right presses; index 6 holds 2 and must read 7, hence five left ones.
const DigitPresses kSortingPresses[9] = {
    {0, Qt::RightButton, 5}, {1, Qt::RightButton, 7}, {2, Qt::LeftButton, 2},
    {3, Qt::RightButton, 4}, {4, Qt::LeftButton, 2},  {5, Qt::LeftButton, 2},
    {6, Qt::LeftButton, 5},  {7, Qt::LeftButton, 3},  {8, Qt::LeftButton, 2}};

const char* const kColours[8] = {"sari",  "kırmızı", "yeşil", "mavi",
                                 "pembe", "gri",     "beyaz", "siyah"};

QPoint grabAndCarry(QWidget* chip, QWidget* target) {
    const QPoint grab(5, 5);
    QTest::mousePress(chip, Qt::LeftButton, Qt::NoModifier, grab);
    // Mouse events take positions relative to the chip, so the target's centre goes through global
    // coordinates; the two need not share a parent. The button is still down on return.
    const QPoint at = chip->mapFromGlobal(target->mapToGlobal(target->rect().center()));
    QTest::mouseMove(chip, at);
    return at;
}

void drag(QWidget* chip, QWidget* target) {
    const QPoint at = grabAndCarry(chip, target);
    QTest::mouseRelease(chip, Qt::LeftButton, Qt::NoModifier, at);
}

void clickOn(QWidget* widget, Qt::MouseButton button) {
    QTest::mouseClick(widget, button, Qt::NoModifier, widget->rect().center());
}

void doubleClickOn(QWidget* widget, QPoint at) {
    // Only a negative x asks for the centre; y is not looked at.
    const QPoint point = at.x() < 0 ? widget->rect().center() : at;
    QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, point);
    QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, point);
    QTest::mouseDClick(widget, Qt::LeftButton, Qt::NoModifier, point);
    // The double-click may have hidden the widget, and a hidden one gets no last release. The
    // widget itself must still exist here.
    if (widget->isVisible()) {
        QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, point);
    }
}

// The checks run from wrapping to clipping to size, and the first that applies gives the answer.
// With a design of 20 px and 200 px of room, a label shrunk to 16 px passes if its text needs 230
// px at 20, but is "smaller than needed" if it needs 190.
QString notShownWhole(const Label* label, int designPixels) {
    const QString text = label->text();
    const int room = label->contentsRect().width();
    const int px = label->font().pixelSize();
    const QString state = QStringLiteral("%1 at %2 px (design %3 px) in %4 px")
                              .arg(text)
                              .arg(px)
                              .arg(designPixels)
                              .arg(room);
    if (label->wordWrap() || !label->isOneLine()) {
        return QStringLiteral("may wrap: ") + state;
    }
    if (QFontMetrics(label->font()).horizontalAdvance(text) > room) {
        return QStringLiteral("clipped: ") + state;
    }
    if (px > designPixels) {
        return QStringLiteral("larger than designed: ") + state;
    }
    QFont design = label->font();
    design.setPixelSize(designPixels);
    // A larger font has returned above, so a difference here means that the label was shrunk.
    if (px != designPixels && QFontMetrics(design).horizontalAdvance(text) <= room) {
        return QStringLiteral("smaller than needed: ") + state;
    }
    return QString();
}

QStringList widestNames() {
    // The mixed name is 16 characters long too: five letters, a space and ten letters.
    return {QString(16, QLatin1Char('W')),      QString(16, QChar(0x015E)),
            QString(16, QChar(0x011E)),         QString(16, QChar(0x00D6)),
            QStringLiteral("Şükrü Öğütçüoğlu"), QStringLiteral("Ali")};
}

Screen* layerBeneath(const Screen* layer) {
    // Qt keeps sibling widgets in stacking order, lowest first, so the neighbour before is the one
    // beneath. Hidden layers count as well. The layer must have a parent.
    const QList<Screen*> layers =
        layer->parentWidget()->findChildren<Screen*>(Qt::FindDirectChildrenOnly);
    const qsizetype at = layers.indexOf(layer);
    return at > 0 ? layers[at - 1] : nullptr;
}

void doubleClickAtTwips(Screen* screen, int x, int y) {
    const Geometry& g = screen->design();
    const QPoint global = QPoint(g.px(x), g.px(y)) + g.origin;
    // The point is relative to the screen, despite its name. childAt finds the visible child
    // there, and null means bare background, where the screen itself takes the click.
    QWidget* target = screen->childAt(global);
    if (target == nullptr) {
        target = screen;
    }
    doubleClickOn(target, target->mapFrom(screen, global));
}

} // namespace tik
