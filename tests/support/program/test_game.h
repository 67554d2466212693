// Test fixture: a game on a manual clock at 800 × 600, with ending and message boxes recorded.
#pragma once

#include "app/game.h"
#include "app/geometry.h"
#include "app/stage.h"
#include "manual_clock.h"
#include "program/screens.h"
#include "timing/timer_service.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace tik {

class Label;
class Screen;

class TestGame {
public:
    // The game of `table` (the program's, unless another is given), each screen built by its row.
    explicit TestGame(QSize screen = QSize(800, 600), GameTable table = gameTable());
    ~TestGame();

    Game& game() { return *game_; }
    TimerService& timers() { return *timers_; }
    ManualClock& clock() { return clock_; }

    // Moves the clock on by ms and runs every tick that fell due, in order.
    void advance(std::int64_t ms);
    // Moves the clock on in steps of `step` ms, running due ticks after each step.
    void advanceInSteps(std::int64_t ms, std::int64_t step);

    // Every input event is stamped as the window system stamps it: with the time it is sent, on
    // the game's clock (plus kStampBase, as a window system's clock has an origin of its own;
    // QTest's own stamps count up by themselves).
    static constexpr std::int64_t kStampBase = 4'000'000;
    // Input that happens now and is handled `ms` later, the window's thread busy in between: the
    // clock moves on by ms (no tick runs meanwhile), `input` sends its events, stamped with the
    // time they happened, and then the ticks that fell due run.
    void handledLate(std::int64_t ms, const std::function<void()>& input);

    bool ended() const { return quitCalls_ > 0; }
    int quitCalls() const { return quitCalls_; }
    // Texts and titles of the message boxes shown so far.
    QStringList messageTexts;
    QStringList messageTitles;
    int messageButtons = 0;
    bool messageHadIcon = false;

    // Runs before a screen is built, with its name (e.g. to let the clock move while it is built).
    std::function<void(const QString&)> beforeBuild;

    // The program folder, a fresh temporary folder.
    QString folder() const { return dir_.path(); }

    // Opens the entry screen, types the name, chooses the class (when one is given: classes must
    // be on) and presses "Tamam".
    void startGame(const QString& name = QStringLiteral("Ali"),
                   const QString& classText = QString());

    // Starts a game ("Ali") and opens the screens of the chain in order up to `name`, as the game
    // does: the stopwatch stopped before the result screen, the best list opened by the result
    // screen's fourth tick (which records the game). Returns that screen, in front.
    Screen* reach(const QString& name);
    // The screen in front: the topmost visible full-screen layer.
    Screen* front();
    // The score file's bytes, or null when there is none.
    QByteArray scoreFile() const;

    // A control of a loaded screen, by the screen's and the control's names.
    template <class T> T* control(const QString& screen, const QString& name) {
        Screen* s = game_->chain().find(screen);
        return s == nullptr ? nullptr : findIn<T>(s, name);
    }

private:
    template <class T> static T* findIn(QObject* root, const QString& name) {
        return root->findChild<T*>(name);
    }

    ManualClock clock_;
    std::unique_ptr<TimerService> timers_;
    std::unique_ptr<Game> game_;
    std::unique_ptr<QObject> stamps_;
    std::optional<std::int64_t> happenedAt_; // while handledLate sends its input
    QTemporaryDir dir_;
    int quitCalls_ = 0;
};

// The screens of the chain, in order.
QStringList chainScreens();

// The presses that take the digit row 6 9 1 8 3 4 2 5 7 to read 1..9: each digit's index, the
// button that moves it the right way and how many presses it takes.
struct DigitPresses {
    int index;
    Qt::MouseButton button;
    int count;
};
extern const DigitPresses kSortingPresses[9];
// The colour task's colours, in the order of its frames (a chip is "k_" + colour).
extern const char* const kColours[8];

// Presses on the chip and carries it over the target's centre; returns where to release it.
QPoint grabAndCarry(QWidget* chip, QWidget* target);
// Drags the chip onto the target's centre and lets go there.
void drag(QWidget* chip, QWidget* target);

// Clicks the centre of a widget with the left button.
void clickOn(QWidget* widget, Qt::MouseButton button = Qt::LeftButton);
// Double-clicks it: press, release, double-click press, release, as a real mouse delivers it.
void doubleClickOn(QWidget* widget, QPoint at = QPoint(-1, -1));
// Why a one-line label does not show its whole text at a font no larger than `designPixels`
// (and at exactly that when the text fits at it); empty when it does.
QString notShownWhole(const Label* label, int designPixels);
// Names as wide as a name can be (16 characters) and an ordinary one.
QStringList widestNames();

// The layer directly beneath `layer` on the stage, or null when it is the lowest.
Screen* layerBeneath(const Screen* layer);
// Double-clicks a screen at a point given in design twips (from its design origin).
void doubleClickAtTwips(Screen* screen, int x, int y);

} // namespace tik
