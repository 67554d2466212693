// Stopwatch window `sure`: five digit labels driven by four timers, and the "X" exit.
#pragma once

#include "app/screen.h"

#include <cstdint>

namespace tik {

class Button;
class Label;
class Timer;

class Sure : public Screen {
    Q_OBJECT
public:
    explicit Sure(Game& game);

    // Stops the stopwatch: disables Timer1, Timer2, Timer3 and Timer4, in that order.
    void stopCounting();

    // The time shown, in hundredths: hn4 + hn3×10 + hn2×100 + hn1×1000 + hn5×6000.
    qint64 shownScore() const;

    Label* hn1() const { return hn1_; }
    Label* hn2() const { return hn2_; }
    Label* hn3() const { return hn3_; }
    Label* hn4() const { return hn4_; }
    Label* hn5() const { return hn5_; }
    Timer* timer(int number) const; // 1..4

protected:
    void loadStep() override;

private:
    void secondsTick();
    void carryTick();

    Label* hn1_ = nullptr;
    Label* hn2_ = nullptr;
    Label* hn3_ = nullptr;
    Label* hn4_ = nullptr;
    Label* hn5_ = nullptr;
    Button* cik_ = nullptr;
    Timer* timers_[4] = {};
    Timer* frame_ = nullptr;
    std::int64_t lastFrame_ = -1;
    bool drawingFrame_ = false;

    // The digits count on every tick; the window is drawn at most once a frame.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void drawFrame();
};

} // namespace tik
