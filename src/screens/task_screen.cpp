// TaskScreen: a timed task's outcome → the run, the feedback timer and its ticks → the next
// screen, written once for every task.
#include "screens/task_screen.h"

#include "app/chain.h"
#include "app/controls.h"
#include "app/shell.h"
#include "timing/timer_service.h"

namespace tik {

TaskScreen::TaskScreen(Shell& shell, Chain& chain, const QString& name, const QColor& background)
    : Screen(shell, name, background), chain_(chain) {}

// Has to run before the first answer() that starts the feedback or a completing one: message_ and
// timer1_ are null until then. The timer is only set up here, and answer() starts it.
void TaskScreen::setFeedback(Label* message, const Feedback& feedback) {
    message_ = message;
    feedback_ = feedback;
    timer1_ = new Timer(timers(), feedback_.tickMs, this);
    timer1_->setObjectName(QStringLiteral("Timer1"));
    connect(timer1_, &Timer::tick, this, &TaskScreen::feedbackTick);
}

void TaskScreen::answer(Outcome outcome, int control, std::int64_t at,
                        std::optional<TaskPresses> presses) {
    switch (outcome) {
    case Outcome::Accepted:
        return;
    case Outcome::Wrong:
        chain_.wrongMove(this, control, at);
        // With a 250 ms tick and the count at zero, the message appears after 250 ms and goes at
        // the sixth tick, 1500 ms after the wrong move.
        if (feedback_.wrongMovesAnswered) {
            timer1_->start();
        }
        return;
    case Outcome::Done:
        done_ = true;
        if (!feedback_.doneText.isEmpty()) {
            message_->setText(feedback_.doneText);
        }
        if (feedback_.shownAtOnce) {
            message_->show();
        }
        // The new interval is set before start(), so the ticks after completion run at it.
        if (feedback_.doneTickMs.has_value()) {
            timer1_->setInterval(*feedback_.doneTickMs);
        }
        timer1_->start();
        chain_.taskDone(this, at, presses);
        return;
    }
}

void TaskScreen::feedbackTick() {
    message_->show();
    ++ticks_;
    // An equality test, not "at least": when endsAtLastTick is false the count runs on to 7, 8 and
    // so on without meeting six again, so next() is called only once.
    if (ticks_ != kFeedbackTicks) {
        return;
    }
    if (feedback_.endsAtLastTick) {
        ticks_ = 0;
        message_->hide();
        timer1_->stop();
    }
    if (done_) {
        chain_.next(this);
    }
}

} // namespace tik
