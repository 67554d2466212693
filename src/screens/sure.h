// Stopwatch window `sure`: the run's time, from the instant "Tamam" started the game to its stop,
// shown in five digits, and the "X" exit. It draws the time; the game keeps and stops it.
#pragma once

#include "app/screen.h"

#include "screens/show_time.h"

namespace tik {

class Chain;
class Shell;

class Button;
class Label;
class Timer;

class Sure : public Screen {
    Q_OBJECT
public:
    // The digits are brought up to the time (and so drawn) once a frame while the stopwatch counts
    // and is on screen. The hundredths change 100 times a second, but no eye reads them at that
    // rate, and on X11 a picture costs up to two wake-ups (the frame, and the round trip the
    // backing store makes before painting over its last flush): 80 ms keeps them under 30 a
    // second.
    static constexpr int kFrameMs = 80;

    Sure(Shell& shell, Chain& chain, const QString& name);

    // It counts while the run's time runs: from the run's start until Chain::stopTime.
    bool isCounting() const;

    // The run's time now (Run::timeAt): the hundredths since the start while it counts, the
    // Score once stopped.
    qint64 elapsedHundredths() const;
    // The same, split into the five digits hn5, hn1, hn2, hn3, hn4.
    TimeDigits digits() const { return TimeDigits::fromHundredths(elapsedHundredths()); }

    // The digit labels, brought up to the time first: read through these they always hold it.
    Label* hn1() const { return refreshed(hn1_); }
    Label* hn2() const { return refreshed(hn2_); }
    Label* hn3() const { return refreshed(hn3_); }
    Label* hn4() const { return refreshed(hn4_); }
    Label* hn5() const { return refreshed(hn5_); }

protected:
    void loadStep() override;

private:
    Shell& shell_;
    Chain& chain_;
    // Writes the current digits into the five labels (only those that change).
    void refreshDigits() const;
    Label* refreshed(Label* label) const {
        refreshDigits();
        return label;
    }

    Label* hn1_ = nullptr;
    Label* hn2_ = nullptr;
    Label* hn3_ = nullptr;
    Label* hn4_ = nullptr;
    Label* hn5_ = nullptr;
    Button* cik_ = nullptr;
    // Brings the digits up to the time once a frame while they count and are on screen.
    Timer* frame_ = nullptr;

    // Every picture of the window shows the time it is drawn at.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void frameTick();
};

} // namespace tik
