// Shell: the program's window and its end: the stage, the message box, work off the window's
// thread, and ending the program.
#pragma once

#include "app/screen_host.h"

#include <QObject>
#include <functional>
#include <memory>

class QMessageBox;
class QString;

namespace tik {

class GestureOptOut;
class InputClock;
class Stage;

// The host of every screen. Knows no screen by name and nothing of the chain.
class Shell : public QObject, public ScreenHost {
    Q_OBJECT
public:
    explicit Shell(TimerService& timers, QObject* parent = nullptr);
    ~Shell() override;

    // The one window; every screen is a layer of it.
    Stage& stage() const { return *stage_; }

    QWidget* stageWidget() const override;
    const Geometry& design() const override;
    TimerService& timers() const override { return timers_; }
    // The instants of the input events, each when it happened.
    const InputClock& inputClock() const { return *inputClock_; }
    void present() override;
    QList<Screen*> layers() const override;
    void bringToFront(Screen* front) override;
    void routeInput() override;
    bool hasEnded() const override { return ended_; }

    // Where the board's gesture service looks for the programs that keep its right click to
    // themselves (see GestureOptOut): from then on every screen brought to the front makes or
    // removes this process's file there, by whether its right button means something, and the
    // program's end removes it. Without it (the tests' games) nothing is made anywhere.
    void useGestureOptOut(const QString& folder);
    const GestureOptOut* gestureOptOut() const { return optOut_.get(); }

    // Ends the program at once: no tick runs again, every screen goes, nothing is saved.
    void endProgram();
    // What ending does beyond that; the program quits the event loop, tests record it.
    void setQuitHandler(std::function<void()> quit) { quit_ = std::move(quit); }

    // Runs `work` on a thread of its own; the step it returns then runs on this thread, unless
    // the program has ended by then. For file work, which may take seconds on a share.
    using Continuation = std::function<void()>;
    void runInBackground(std::function<Continuation()> work);
    // Tests: handles events until every background step has come back.
    void waitForBackground();

    // The entry screen's modal message box. Tests replace the exec step to inspect the box.
    void setMessageBoxRunner(std::function<void(QMessageBox&)> run) { runBox_ = std::move(run); }
    void showMessage(QWidget* parent, const QString& text, const QString& title);

private:
    TimerService& timers_;
    std::unique_ptr<InputClock> inputClock_;
    std::unique_ptr<Stage> stage_;
    std::unique_ptr<GestureOptOut> optOut_;
    bool ended_ = false;
    std::function<void()> quit_;
    std::function<void(QMessageBox&)> runBox_;
    struct Mailbox;
    std::shared_ptr<Mailbox> mailbox_;
    int background_ = 0;
};

} // namespace tik
