// Chain: screens built once from the table, opened in the model's order with the stopwatch
// above the tasks; their steps handed to the model by row.
#include "app/chain.h"

#include "app/input_clock.h"
#include "app/screen.h"
#include "app/shell.h"

namespace tik {

// No screen is built here. start() opens the first one, which builds it. The model's two signals
// are connected straight to the chain's own, so listeners need to know only the chain.
Chain::Chain(Shell& shell, GameTable table, Build build, QObject* parent)
    : QObject(parent), shell_(shell), table_(table), model_(shell.timers(), flowRows(table)),
      build_(std::move(build)) {
    connect(&model_, &GameModel::timeStopped, this, &Chain::timeStopped);
    connect(&model_, &GameModel::playedByTouch, this, &Chain::playedByTouch);
}

Chain::~Chain() {
    // The body runs before the members are destroyed, so a screen's destructor still finds the
    // model and the hashes alive.
    qDeleteAll(screens_);
    screens_.clear();
}

// One flow row is made for each table row, in the same order, so a RowIndex means the same row in
// the model and in table_.
FlowRows Chain::flowRows(GameTable table) {
    FlowRows rows;
    for (const ScreenRow& row : table) {
        rows.push_back(row.flow());
    }
    return rows;
}

RowIndex Chain::indexOfName(const QString& name) const {
    for (RowIndex i = 0; i < RowIndex(table_.size()); ++i) {
        if (name == table_[i].screenName()) {
            return i;
        }
    }
    return kNoRow;
}

const ScreenRow* Chain::rowOf(const QString& name) const {
    const RowIndex row = indexOfName(name);
    return row == kNoRow ? nullptr : &table_[row];
}

RowIndex Chain::rowIndexOf(const Screen* screen) const {
    // A null or unknown screen gives kNoRow, which the callers here pass on to the model
    // unchecked.
    return rows_.value(screen, kNoRow);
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
    const RowIndex row = indexOfName(name);
    // The screen is registered before its load step runs, so a step that asks for its own screen
    // by name finds this one instead of building a second.
    screens_.insert(name, screen);
    rows_.insert(screen, row);
    builds_[name] += 1;
    screen->runLoadStep();
    if (model_.isTask(row)) {
        showStopwatchAbove(screen, row);
    }
    return screen;
}

void Chain::showStopwatchAbove(Screen* task, RowIndex row) {
    // The first timed task loads the stopwatch, which starts counting from the run's start; the
    // later ones find it and take it above themselves.
    const RowIndex watch = model_.stopwatch();
    if (watch == kNoRow) {
        return;
    }
    const QString watchName = table_[watch].screenName();
    // Loading the watch comes back through load() with the watch's own row. If a later task is
    // loaded before the first one, find() gives null and that task stays without a stopwatch.
    Screen* stopwatch = row == model_.firstTask() ? load(watchName) : find(watchName);
    if (stopwatch == nullptr) {
        return;
    }
    task->showOwned(stopwatch);
    stopwatch->setBackgroundColour(task->backgroundColour());
}

Screen* Chain::open(const QString& name) {
    Screen* screen = load(name);
    // The end is tested again because load() hands back a screen built earlier even after the
    // program has ended, and a load step may itself end it. The caller then gets a screen that was
    // not shown and that the model was not told about.
    if (screen != nullptr && !shell_.hasEnded()) {
        screen->showScreen();
        model_.taskShown(rowIndexOf(screen));
    }
    return screen;
}

Screen* Chain::open(RowIndex row) {
    return row == kNoRow ? nullptr : open(table_[row].screenName());
}

Screen* Chain::next(const Screen* from) {
    // When the model answers kNoRow, nothing is opened and the result is null.
    return open(model_.after(rowIndexOf(from)));
}

void Chain::taskDone(const Screen* from, std::int64_t at, std::optional<TaskPresses> presses) {
    model_.taskDone(rowIndexOf(from), at, presses);
}

void Chain::wrongMove(const Screen* from, int control, std::int64_t at) {
    model_.wrongMove(rowIndexOf(from), control, at);
}

void Chain::noteTouch(const Screen* front) {
    model_.noteTouch(rowIndexOf(front));
}

Screen* Chain::find(const QString& name) const {
    return screens_.value(name, nullptr);
}

void Chain::start() {
    open(model_.first());
}

} // namespace tik
