// Outcome: what a task's rule makes of one input.
#pragma once

namespace tik {

enum class Outcome {
    Accepted, // taken; the task goes on
    Wrong,    // a wrong move: the task answers with its warning
    Done,     // the input completed the task
};

} // namespace tik
