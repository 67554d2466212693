// Game: screens built once by name, opened by load-then-show, and the program's end.
#include "app/game.h"

#include "app/screen.h"
#include "app/stage.h"
#include "app/timer_service.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMessageBox>

#include <mutex>
#include <thread>

namespace tik {

// Where a background thread hands its last step back: the game, until it goes.
struct Game::Mailbox {
    std::mutex mutex;
    Game* game = nullptr;
};

Game::Game(TimerService& timers, ScreenFactory screens, QObject* parent)
    : QObject(parent), timers_(timers), makeScreen_(std::move(screens)),
      stage_(std::make_unique<Stage>(*this)), mailbox_(std::make_shared<Mailbox>()) {
    mailbox_->game = this;
    quit_ = [] { QCoreApplication::exit(0); };
    runBox_ = [](QMessageBox& box) { box.exec(); };
    if (QCoreApplication::instance() != nullptr) {
        programFolder_ = QCoreApplication::applicationDirPath();
    }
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

Screen* Game::load(const QString& name) {
    if (Screen* existing = find(name)) {
        return existing;
    }
    if (ended_) {
        return nullptr;
    }
    Screen* screen = makeScreen_ ? makeScreen_(name, *this) : nullptr;
    if (screen == nullptr) {
        return nullptr;
    }
    screens_.insert(name, screen);
    builds_[name] += 1;
    screen->runLoadStep();
    return screen;
}

Screen* Game::open(const QString& name) {
    Screen* screen = load(name);
    if (screen != nullptr && !ended_) {
        screen->showScreen();
    }
    return screen;
}

Screen* Game::find(const QString& name) const {
    return screens_.value(name, nullptr);
}

void Game::start() {
    open(QStringLiteral("giris"));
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
