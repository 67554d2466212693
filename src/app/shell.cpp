// Shell: the stage, the message box, background work and the program's end.
#include "app/shell.h"

#include "app/gesture_optout.h"
#include "app/input_clock.h"
#include "app/screen.h"
#include "app/stage.h"
#include "timing/timer_service.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMessageBox>

#include <mutex>
#include <thread>

namespace tik {

// Where a background thread hands its last step back: the shell, until it goes.
struct Shell::Mailbox {
    // Guards `shell`. Threads share ownership of the mailbox, so it can outlive the shell.
    std::mutex mutex;
    Shell* shell = nullptr;
};

Shell::Shell(TimerService& timers, QObject* parent)
    : QObject(parent), timers_(timers), inputClock_(std::make_unique<InputClock>(timers)),
      stage_(std::make_unique<Stage>()), mailbox_(std::make_shared<Mailbox>()) {
    mailbox_->shell = this;
    stage_->setCloseHandler([this] { endProgram(); });
    quit_ = [] { QCoreApplication::exit(0); };
    runBox_ = [](QMessageBox& box) { box.exec(); };
}

Shell::~Shell() {
    // Waits for a thread that is just posting its step; later ones find null and drop theirs. Work
    // still running is not waited for.
    const std::lock_guard<std::mutex> lock(mailbox_->mutex);
    mailbox_->shell = nullptr;
}

QWidget* Shell::stageWidget() const {
    return stage_.get();
}

const Geometry& Shell::design() const {
    return stage_->design();
}

void Shell::present() {
    stage_->present();
}

QList<Screen*> Shell::layers() const {
    return stage_->layers();
}

void Shell::bringToFront(Screen* front) {
    stage_->bringToFront(front);
    if (optOut_ != nullptr && front != nullptr) {
        optOut_->rightButtonUsed(front->rightButton() == Screen::RightButton::Used);
    }
}

void Shell::useGestureOptOut(const QString& folder) {
    optOut_ = std::make_unique<GestureOptOut>(folder, QCoreApplication::applicationPid());
    // A layer may have come to the front before the service existed, so its use of the right
    // button is reported now.
    if (Screen* front = stage_->front(); front != nullptr && !ended_) {
        optOut_->rightButtonUsed(front->rightButton() == Screen::RightButton::Used);
    }
}

void Shell::routeInput() {
    stage_->routeInput();
}

void Shell::endProgram() {
    if (ended_) {
        return;
    }
    // Set first: a repeated call returns above, and layers accept their close event from here on.
    ended_ = true;
    timers_.shutdown();
    if (optOut_ != nullptr) {
        optOut_->end();
    }
    for (Screen* screen : stage_->layers()) {
        screen->hide();
    }
    stage_->hide();
    if (quit_) {
        quit_();
    }
}

// `work` runs on its own thread and must not touch widgets; the continuation it returns runs on
// the shell's thread and may be empty.
void Shell::runInBackground(std::function<Continuation()> work) {
    ++background_;
    std::thread([mailbox = mailbox_, work = std::move(work)] {
        // Runs without the lock, so long work does not block the shell's destructor.
        Continuation next = work();
        // Held through the posting, so the shell cannot go between the check and the call.
        const std::lock_guard<std::mutex> lock(mailbox->mutex);
        if (Shell* shell = mailbox->shell) {
            QMetaObject::invokeMethod(
                shell,
                [shell, next = std::move(next)] {
                    // Counted down even when the program has ended or there is no next step;
                    // otherwise waitForBackground() would not return.
                    --shell->background_;
                    if (!shell->ended_ && next) {
                        next();
                    }
                },
                Qt::QueuedConnection);
        }
    }).detach();
}

void Shell::waitForBackground() {
    // Call it on the shell's thread: the count drops only when the queued steps are delivered by
    // this loop. Work started by a continuation is waited for too.
    while (background_ > 0) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

void Shell::showMessage(QWidget* parent, const QString& text, const QString& title) {
    QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok, parent);
    // Markup characters in the text are shown as typed.
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    runBox_(box);
}

} // namespace tik
