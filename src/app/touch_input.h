// Touch input: a finger on the board played as the mouse, with the platform's touch thresholds.
#pragma once

#include <QPoint>
#include <QSize>
#include <Qt>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QMouseEvent;
class QWidget;

namespace tik {

class TimerService;

// The platform's thresholds for a finger: a second tap counts as a double-click when it lands
// within `doubleTapDistance` pixels of the first on both axes and its touch comes less than
// `doubleTapIntervalMs` after the first's; a finger held `holdMs` or longer on a place that takes
// holds is the right button.
struct TouchThresholds {
    int doubleTapDistance = 0;
    int doubleTapIntervalMs = 0;
    int holdMs = 0;
    // QStyleHints: touchDoubleTapDistance, mouseDoubleClickInterval (the platform has no interval
    // of its own for a double tap) and mousePressAndHoldInterval.
    static TouchThresholds fromPlatform();
};

// What one finger means as mouse events, decided from the touches alone: plain logic, no widgets.
// On a place that takes holds (the digits) the press is held back until the finger lifts: then it
// is the right button if it was held `holdMs` or longer, the left button otherwise. Anywhere else
// a touch is a left press at once, its moves mouse moves and its lift the release.
class TouchGestures {
public:
    // `LetGo` ends a press given without counting it: the button comes up away from every
    // control, so nothing is clicked and a dragged chip is dropped nowhere.
    enum class Kind { Press, DoubleClick, Move, Release, LetGo };
    struct MouseStep {
        Kind kind;
        Qt::MouseButton button;
        QPoint at;
        bool operator==(const MouseStep&) const = default;
    };
    using Steps = std::vector<MouseStep>;

    explicit TouchGestures(TouchThresholds thresholds) : limits_(thresholds) {}

    Steps down(QPoint at, std::int64_t ms, bool takesHold);
    Steps move(QPoint at);
    Steps up(QPoint at, std::int64_t ms);
    // The finger is gone without a lift that counts (the platform cancelled the touch, or its
    // lift never arrived): a press given is let go (`LetGo`), a press held back is dropped.
    Steps cancel();

    // A real right-button press arrived at `at`, `ms`. Within the double-tap distance of a hold
    // it is the platform's own press-and-hold gesture: it counts, and the hold's lift then counts
    // nothing. Within the distance of a hold's lift just counted as the right button (less than
    // the double-tap interval after it) it is that gesture arriving late: true, it must be
    // swallowed. Anywhere else it is the mouse's own and leaves the finger alone (false).
    bool platformRightPress(QPoint at, std::int64_t ms);

    bool isDown() const { return down_.has_value(); }
    // A finger is on a place that takes holds, its press held back.
    bool isHolding() const { return down_ && down_->takesHold && !down_->platformTook; }
    // How far the hold is, 0 … 1 (1: lifting now is the right button).
    double holdProgress(std::int64_t now) const;
    QPoint downAt() const { return down_ ? down_->at : QPoint(); }
    QPoint lastAt() const { return down_ ? down_->last : QPoint(); }

private:
    struct Down {
        QPoint at;
        QPoint last;
        std::int64_t ms = 0;
        bool takesHold = false;
        bool secondTap = false;
        bool platformTook = false;
    };
    struct Counted {
        QPoint at;
        std::int64_t ms = 0;
    };
    bool near(QPoint at, QPoint other) const;
    bool nearPrevious(QPoint at, std::int64_t ms) const;

    TouchThresholds limits_;
    std::optional<Down> down_;
    std::optional<Counted> previousTap_; // the last single tap, for a double tap
    std::optional<Counted> heldRight_;   // the last lift counted as the right button
};

// True for a mouse event that a finger made (ours, or one Qt or the platform made from a touch).
bool isTouchMouse(const QMouseEvent* event);

// Where a dragged chip of `size` is grabbed when a finger drags it: its outline stands centred
// just above the fingertip, so the finger does not hide it.
QPoint fingertipGrab(QSize size);

// The board's touch, on the stage `stage`: it takes Qt's touch events itself, plays them as mouse
// events to the control under the finger, draws the hold's ring (timed by `timers`) and calls
// `touched` at every touch. A finger that is gone without its lift (a cancelled touch, a lift
// lost while a message box covered the stage) is let go as soon as that is known, so the next
// finger plays, whatever its id. The real mouse plays beside the finger: neither takes the
// other's press.
void installTouchInput(QWidget* stage, TimerService& timers, std::function<void()> touched);

// Marks a place that takes holds: a finger held on it, or on a control inside it, is the right
// button.
void setTakesHold(QWidget* place);

// The hold's ring on the stage, or null when none is shown; for tests.
QWidget* holdRing(QWidget* stage);

} // namespace tik
