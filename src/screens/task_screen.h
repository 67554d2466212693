// TaskScreen: what every timed task's screen does with its rule's outcome: the run told, the
// feedback message and its ticks, and the next screen opened after the last tick.
#pragma once

#include "app/screen.h"
#include "model/game_model.h"
#include "rules/outcome.h"

#include <QString>
#include <cstdint>
#include <optional>

namespace tik {

class Chain;
class Label;
class Shell;
class Timer;

class TaskScreen : public Screen {
    Q_OBJECT
public:
    // The feedback's ticks since it last started (the digits' count runs on).
    int ticks() const { return ticks_; }
    // The feedback's timer.
    Timer* timer1() const { return timer1_; }

protected:
    // The feedback ends at its sixth tick: the task goes on to the next screen then.
    static constexpr int kFeedbackTicks = 6;

    // How a task answers its outcomes.
    struct Feedback {
        int tickMs = 500;                // the feedback timer's interval
        std::optional<int> doneTickMs{}; // its interval from the completing input on, if another
        QString doneText{};              // the message's text from that input on; empty: as is
        bool wrongMovesAnswered = true;  // a wrong move starts the feedback too
        bool shownAtOnce = false;        // the message shows with the outcome, not at a tick
        // At the sixth tick the message goes, the timer stops and the count starts again;
        // otherwise the timer ticks on and the message stays.
        bool endsAtLastTick = true;
    };

    TaskScreen(Shell& shell, Chain& chain, const QString& name, const QColor& background);

    // From the constructor, after build(): the message the feedback shows and how it answers.
    void setFeedback(Label* message, const Feedback& feedback);

    // The rule's outcome of the input on `control` at `at` (with the presses its rule counted,
    // for a task that counts them), after the screen has drawn it: the run is told, and a wrong
    // move or the completing input starts the feedback; the feedback's sixth tick after the task
    // was completed opens the next screen.
    void answer(Outcome outcome, int control, std::int64_t at,
                std::optional<TaskPresses> presses = {});

    Chain& chain() const { return chain_; }

private:
    void feedbackTick();

    Chain& chain_;
    Feedback feedback_;
    Label* message_ = nullptr;
    Timer* timer1_ = nullptr;
    int ticks_ = 0;
    bool done_ = false;
};

} // namespace tik
