// The run: the one record of a game in progress, plain data that every later part reads (the
// result screen, the score files, the history); and the Score's unit.
#pragma once

#include <QString>
#include <QtGlobal>
#include <cstdint>
#include <optional>
#include <vector>

namespace tik {

// Milliseconds in a hundredth of a second, the stopwatch's unit.
inline constexpr std::int64_t kMsPerHundredth = 10;

// The stopwatch's time from `from` to `to` (instants of the timer service's clock), in whole
// hundredths: ⌊(to − from) / 10 ms⌋, and 0 when `to` is not after `from`.
constexpr qint64 hundredthsBetween(std::int64_t from, std::int64_t to) {
    return to > from ? qint64((to - from) / kMsPerHundredth) : 0;
}

// A move a task does not accept: a click or double-click out of order, a press that moves a
// digit away from its place, a chip dropped on a frame of another colour.
struct WrongMove {
    std::int64_t at = 0; // the instant of the input, on the timer service's clock
    int control = 0;     // the index of the tile, digit or frame it was made on
};

// One timed task of the run.
struct TaskRun {
    QString name;
    std::optional<std::int64_t> shownAt;    // when it was opened
    std::optional<std::int64_t> finishedAt; // the input that completed it
    std::vector<WrongMove> wrongMoves;      // in the order they were made
    // A task whose rule counts its inputs (the digits): every input until the one that completed
    // it, and the fewest that could have completed it from where it started.
    int presses = 0;
    int fewestPresses = 0;
};

// The one record of a game in progress; later screens read it.
struct Run {
    QString name;            // as typed on the entry screen, set when "Tamam" starts the game
    QString classText;       // the class entry selected there; empty when classes are off
    bool colourHelp = false; // the colour task showed its symbols (the teacher's setting was on)
    // A finger played it: some input on a timed task came by touch.
    bool byTouch = false;
    // The instant "Tamam" started the game, on the timer service's clock: the stopwatch counts
    // from it, not from the moment the first task screen has been built.
    std::optional<std::int64_t> startedAt;
    // The instant the last task stopped the stopwatch (never before the start).
    std::optional<std::int64_t> stoppedAt;
    // The Score, in hundredths: hundredthsBetween(startedAt, stoppedAt), set once by
    // the chain (Chain::stopTime). What the stopwatch shows from the stop on, and what is recorded.
    qint64 time = 0;
    std::vector<TaskRun> tasks; // the timed tasks in the order they were shown

    // The stopwatch's time at `now`: the Score once stopped, the hundredths since the start
    // while counting, 0 before the start.
    qint64 timeAt(std::int64_t now) const {
        if (stoppedAt.has_value()) {
            return time;
        }
        return startedAt.has_value() ? hundredthsBetween(*startedAt, now) : 0;
    }
    bool isCounting() const { return startedAt.has_value() && !stoppedAt.has_value(); }

    // The task of that name, or null when it has not been shown.
    const TaskRun* task(const QString& taskName) const;
    TaskRun& taskNamed(const QString& taskName);
};

} // namespace tik
