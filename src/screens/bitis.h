// Result screen `bitis`: the pupil's name and the Score from the run, and the game's record.
#pragma once

#include "app/screen.h"

namespace tik {

class Chain;
class Shell;

class Frame;
class Label;
class ScoreBook;
class Timer;

class Bitis : public Screen {
    Q_OBJECT
public:
    // The game is recorded through `book`.
    Bitis(Shell& shell, Chain& chain, const QString& name, ScoreBook& book);

    // The run's Score: what the record holds.
    qint64 score() const;
    int ticks() const { return ticks_; }
    Label* isim() const { return isim_; }
    Label* mxn() const { return mxn_; }
    Timer* timer1() const { return timer1_; }

protected:
    void loadStep() override;

private:
    Shell& shell_;
    Chain& chain_;
    ScoreBook& book_;
    void delayTick();

    int ticks_ = 0;

    Label* isim_ = nullptr;
    Label* dk_ = nullptr;
    Label* mn_[4] = {};
    Label* dkalt_ = nullptr;
    Label* mnalt_[4] = {};
    Label* mxn_ = nullptr;
    Timer* timer1_ = nullptr;
};

} // namespace tik
