// GameModel: the chain's order from the table's rows, and the run written by its steps only.
#include "model/game_model.h"

#include "timing/timer_service.h"

#include <algorithm>

namespace tik {

// Walks a fixed table of rows and writes one run as the game moves along it. The row queries scan
// the table in order and answer kNoRow when nothing fits. The task steps reach their record
// through taskOf(), so a row that is no timed task is ignored. start() replaces the run, and
// taskDone() on the row that stops the stopwatch goes on into stop(), which works only while the
// run is counting.
GameModel::GameModel(TimerService& timers, FlowRows rows, QObject* parent)
    : QObject(parent), timers_(timers), rows_(std::move(rows)) {
    for (const FlowRow& row : rows_) {
        if (row.isTask()) {
            tasks_.push_back(*row.task);
        }
    }
}

RowIndex GameModel::first() const {
    for (RowIndex i = 0; i < RowIndex(rows_.size()); ++i) {
        if (rows_[i].place == FlowRow::Place::Chain) {
            return i;
        }
    }
    return kNoRow;
}

RowIndex GameModel::after(RowIndex row) const {
    // kNoRow may be passed back in. With rows Chain, Stopwatch, Chain, after(0) gives 2 and
    // after(1) gives -1.
    if (row < 0 || row >= RowIndex(rows_.size()) || rows_[row].place != FlowRow::Place::Chain) {
        return kNoRow;
    }
    for (RowIndex i = row + 1; i < RowIndex(rows_.size()); ++i) {
        if (rows_[i].place == FlowRow::Place::Chain) {
            return i;
        }
    }
    return kNoRow;
}

RowIndex GameModel::stopwatch() const {
    for (RowIndex i = 0; i < RowIndex(rows_.size()); ++i) {
        if (rows_[i].place == FlowRow::Place::Stopwatch) {
            return i;
        }
    }
    return kNoRow;
}

RowIndex GameModel::firstTask() const {
    for (RowIndex i = 0; i < RowIndex(rows_.size()); ++i) {
        if (rows_[i].isTask()) {
            return i;
        }
    }
    return kNoRow;
}

bool GameModel::isTask(RowIndex row) const {
    return row >= 0 && row < RowIndex(rows_.size()) && rows_[row].isTask();
}

void GameModel::setColourHelp(bool on) {
    run_.colourHelp = on;
}

void GameModel::start(const QString& name, const QString& classText, std::int64_t at) {
    Run run;
    // Any further setting kept in Run must be carried over here too, or each new game loses it.
    run.colourHelp = run_.colourHelp;
    run.name = name;
    run.classText = classText;
    run.startedAt = at;
    run_ = std::move(run);
}

TaskRun* GameModel::taskOf(RowIndex row) {
    if (!isTask(row)) {
        return nullptr;
    }
    return &run_.taskNamed(taskText(rows_[row].task->name));
}

void GameModel::taskShown(RowIndex row) {
    TaskRun* task = taskOf(row);
    if (task != nullptr && !task->shownAt.has_value()) {
        task->shownAt = timers_.now();
    }
}

void GameModel::taskDone(RowIndex row, std::int64_t at, std::optional<TaskPresses> presses) {
    TaskRun* task = taskOf(row);
    if (task == nullptr || task->finishedAt.has_value()) {
        return;
    }
    task->finishedAt = at;
    if (presses.has_value()) {
        task->presses = presses->presses;
        task->fewestPresses = presses->fewest;
    }
    // Comes last because stop() emits timeStopped(), whose directly connected slots then find this
    // task's finish and presses already written.
    if (rows_[row].watch == FlowRow::Watch::AboveAndStops) {
        stop(at);
    }
}

void GameModel::wrongMove(RowIndex row, int control, std::int64_t at) {
    if (TaskRun* task = taskOf(row)) {
        task->wrongMoves.push_back(WrongMove{.at = at, .control = control});
    }
}

void GameModel::stop(std::int64_t at) {
    if (!run_.isCounting()) {
        return;
    }
    // An input stamped before the start counts as the start: start 1000 and at 950 store 1000,
    // never a negative time.
    run_.stoppedAt = std::max(at, *run_.startedAt);
    run_.time = hundredthsBetween(*run_.startedAt, *run_.stoppedAt);
    emit timeStopped();
}

void GameModel::noteTouch(RowIndex row) {
    if (run_.byTouch || !isTask(row)) {
        return;
    }
    // Set before the signal, so a slot that calls back in returns at the check above.
    run_.byTouch = true;
    emit playedByTouch();
}

} // namespace tik
