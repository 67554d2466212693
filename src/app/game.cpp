// Game: screens built once from the table, the chain and the stopwatch run from it, the record of
// the run, and the program's end.
#include "app/game.h"

#include "app/screen.h"
#include "app/stage.h"
#include "app/timer_service.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMessageBox>

#include <algorithm>
#include <mutex>
#include <thread>

namespace tik {

// Where a background thread hands its last step back: the game, until it goes.
struct Game::Mailbox {
    std::mutex mutex;
    Game* game = nullptr;
};

QStringList designClasses() {
    return {QStringLiteral("5A"), QStringLiteral("5B"), QStringLiteral("5C"), QStringLiteral("6A"),
            QStringLiteral("6B"), QStringLiteral("6C"), QStringLiteral("7A"), QStringLiteral("7B"),
            QStringLiteral("7C"), QStringLiteral("7D"), QStringLiteral("8A"), QStringLiteral("8B"),
            QStringLiteral("8C"), QStringLiteral("8D")};
}

const TaskRun* Run::task(const QString& taskName) const {
    for (const TaskRun& task : tasks) {
        if (task.name == taskName) {
            return &task;
        }
    }
    return nullptr;
}

TaskRun& Run::taskNamed(const QString& taskName) {
    for (TaskRun& task : tasks) {
        if (task.name == taskName) {
            return task;
        }
    }
    TaskRun& task = tasks.emplace_back();
    task.name = taskName;
    return task;
}

Game::Game(TimerService& timers, GameTable table, ScreenFactory screens, QObject* parent)
    : QObject(parent), timers_(timers), table_(table), makeScreen_(std::move(screens)),
      stage_(std::make_unique<Stage>(*this)), mailbox_(std::make_shared<Mailbox>()) {
    mailbox_->game = this;
    for (const ScreenRow& row : table_) {
        if (row.task != nullptr) {
            tasks_.push_back(*row.task);
        }
    }
    if (!makeScreen_) {
        makeScreen_ = [this](const QString& name, Game& game) -> Screen* {
            const ScreenRow* row = rowOf(name);
            return row != nullptr && row->make != nullptr ? row->make(game, name) : nullptr;
        };
    }
    quit_ = [] { QCoreApplication::exit(0); };
    runBox_ = [](QMessageBox& box) { box.exec(); };
}

Game::~Game() {
    {
        const std::lock_guard<std::mutex> lock(mailbox_->mutex);
        mailbox_->game = nullptr;
    }
    qDeleteAll(screens_);
    screens_.clear();
}

const Geometry& Game::geometry() const {
    return stage_->design();
}

const ScreenRow* Game::rowOf(const QString& name) const {
    for (const ScreenRow& row : table_) {
        if (name == row.screenName()) {
            return &row;
        }
    }
    return nullptr;
}

std::int64_t Game::inputInstant() const {
    return timers_.now();
}

Screen* Game::load(const QString& name) {
    if (Screen* existing = find(name)) {
        return existing;
    }
    if (ended_) {
        return nullptr;
    }
    Screen* screen = makeScreen_(name, *this);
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

void Game::showStopwatchAbove(Screen* task, const ScreenRow& row) {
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

Screen* Game::open(const QString& name) {
    Screen* screen = load(name);
    if (screen != nullptr && !ended_) {
        screen->showScreen();
        if (const ScreenRow* row = rowOf(name); row != nullptr && row->isTask()) {
            TaskRun& task = run_.taskNamed(name);
            if (!task.shownAt.has_value()) {
                task.shownAt = timers_.now();
            }
        }
    }
    return screen;
}

Screen* Game::next(const Screen* from) {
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

void Game::taskDone(const Screen* from, std::int64_t at) {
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

void Game::stopTime(std::int64_t at) {
    if (!run_.isCounting()) {
        return;
    }
    run_.stoppedAt = std::max(at, *run_.startedAt);
    run_.time = hundredthsBetween(*run_.startedAt, *run_.stoppedAt);
    emit timeStopped();
}

void Game::wrongMove(const Screen* from, int control, std::int64_t at) {
    const QString name = from->objectName();
    const ScreenRow* row = rowOf(name);
    if (row == nullptr || !row->isTask()) {
        return;
    }
    run_.taskNamed(name).wrongMoves.push_back(WrongMove{.at = at, .control = control});
}

void Game::noteTouch(const Screen* front) {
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

Screen* Game::find(const QString& name) const {
    return screens_.value(name, nullptr);
}

void Game::start() {
    for (const ScreenRow& row : table_) {
        if (row.place == ScreenRow::Place::Chain) {
            open(row.screenName());
            return;
        }
    }
}

void Game::endProgram() {
    if (ended_) {
        return;
    }
    ended_ = true;
    timers_.shutdown();
    for (Screen* screen : std::as_const(screens_)) {
        screen->hide();
    }
    stage_->hide();
    if (quit_) {
        quit_();
    }
}

void Game::runInBackground(std::function<Continuation()> work) {
    ++background_;
    std::thread([mailbox = mailbox_, work = std::move(work)] {
        Continuation next = work();
        const std::lock_guard<std::mutex> lock(mailbox->mutex);
        if (Game* game = mailbox->game) {
            QMetaObject::invokeMethod(
                game,
                [game, next = std::move(next)] {
                    --game->background_;
                    if (!game->ended_ && next) {
                        next();
                    }
                },
                Qt::QueuedConnection);
        }
    }).detach();
}

void Game::waitForBackground() {
    while (background_ > 0) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

void Game::showMessage(QWidget* parent, const QString& text, const QString& title) {
    QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    runBox_(box);
}

} // namespace tik
