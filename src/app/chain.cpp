// Chain: screens built once from the table, the chain and the stopwatch run from it, and the
// record of the run.
#include "app/chain.h"

#include "app/input_clock.h"
#include "app/screen.h"
#include "app/shell.h"
#include "timing/timer_service.h"

#include <algorithm>

namespace tik {

Chain::Chain(Shell& shell, GameTable table, Build build, QObject* parent)
    : QObject(parent), shell_(shell), table_(table), build_(std::move(build)) {
    for (const ScreenRow& row : table_) {
        if (row.task != nullptr) {
            tasks_.push_back(*row.task);
        }
    }
}

Chain::~Chain() {
    qDeleteAll(screens_);
    screens_.clear();
}

const ScreenRow* Chain::rowOf(const QString& name) const {
    for (const ScreenRow& row : table_) {
        if (name == row.screenName()) {
            return &row;
        }
    }
    return nullptr;
}

std::int64_t Chain::inputInstant() const {
    return shell_.inputClock().instant();
}

Screen* Chain::load(const QString& name) {
    if (Screen* existing = find(name)) {
        return existing;
    }
    if (shell_.hasEnded()) {
        return nullptr;
    }
    Screen* screen = build_(name);
    if (screen == nullptr) {
        return nullptr;
    }
    screens_.insert(name, screen);
    builds_[name] += 1;
    screen->runLoadStep();
    if (const ScreenRow* row = rowOf(name); row != nullptr && row->isTask()) {
        showStopwatchAbove(screen, *row);
    }
    return screen;
}

void Chain::showStopwatchAbove(Screen* task, const ScreenRow& row) {
    // The first timed task loads the stopwatch, which starts counting from the run's start; the
    // later ones find it and take it above themselves.
    const ScreenRow* first = nullptr;
    const ScreenRow* watch = nullptr;
    for (const ScreenRow& r : table_) {
        if (first == nullptr && r.isTask()) {
            first = &r;
        }
        if (watch == nullptr && r.place == ScreenRow::Place::Stopwatch) {
            watch = &r;
        }
    }
    if (watch == nullptr) {
        return;
    }
    const QString watchName = watch->screenName();
    Screen* stopwatch = &row == first ? load(watchName) : find(watchName);
    if (stopwatch == nullptr) {
        return;
    }
    task->showOwned(stopwatch);
    stopwatch->setBackgroundColour(task->backgroundColour());
}

Screen* Chain::open(const QString& name) {
    Screen* screen = load(name);
    if (screen != nullptr && !shell_.hasEnded()) {
        screen->showScreen();
        if (const ScreenRow* row = rowOf(name); row != nullptr && row->isTask()) {
            TaskRun& task = run_.taskNamed(name);
            if (!task.shownAt.has_value()) {
                task.shownAt = shell_.timers().now();
            }
        }
    }
    return screen;
}

Screen* Chain::next(const Screen* from) {
    const QString name = from->objectName();
    bool passed = false;
    for (const ScreenRow& row : table_) {
        if (row.place != ScreenRow::Place::Chain) {
            continue;
        }
        if (passed) {
            return open(row.screenName());
        }
        passed = name == row.screenName();
    }
    return nullptr;
}

void Chain::taskDone(const Screen* from, std::int64_t at) {
    const QString name = from->objectName();
    const ScreenRow* row = rowOf(name);
    if (row == nullptr || !row->isTask()) {
        return;
    }
    TaskRun& task = run_.taskNamed(name);
    if (task.finishedAt.has_value()) {
        return;
    }
    task.finishedAt = at;
    if (row->watch == ScreenRow::Watch::AboveAndStops) {
        stopTime(at);
    }
}

void Chain::stopTime(std::int64_t at) {
    if (!run_.isCounting()) {
        return;
    }
    run_.stoppedAt = std::max(at, *run_.startedAt);
    run_.time = hundredthsBetween(*run_.startedAt, *run_.stoppedAt);
    emit timeStopped();
}

void Chain::wrongMove(const Screen* from, int control, std::int64_t at) {
    const QString name = from->objectName();
    const ScreenRow* row = rowOf(name);
    if (row == nullptr || !row->isTask()) {
        return;
    }
    run_.taskNamed(name).wrongMoves.push_back(WrongMove{.at = at, .control = control});
}

void Chain::noteTouch(const Screen* front) {
    if (front == nullptr || run_.byTouch) {
        return;
    }
    const ScreenRow* row = rowOf(front->objectName());
    if (row == nullptr || !row->isTask()) {
        return;
    }
    run_.byTouch = true;
    emit playedByTouch();
}

Screen* Chain::find(const QString& name) const {
    return screens_.value(name, nullptr);
}

void Chain::start() {
    for (const ScreenRow& row : table_) {
        if (row.place == ScreenRow::Place::Chain) {
            open(row.screenName());
            return;
        }
    }
}

} // namespace tik
