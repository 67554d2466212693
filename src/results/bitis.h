// Result screen `bitis`: the player's name and total time, the Score, and the game's record.
#pragma once

#include "app/screen.h"
#include "results/score_file.h"

#include <optional>

namespace tik {

class Frame;
class Label;
class Timer;

class Bitis : public Screen {
    Q_OBJECT
public:
    explicit Bitis(Game& game);

    // The folder the score files fall back to when the program folder cannot be written;
    // by default the per-user data folder. Takes effect for the record still to be written,
    // so it must be set before the delay timer's fourth tick (tests set it right after loading).
    void setUserFolder(const QString& folder);
    // The score files the record goes to, in place of the program's own (tests: other places, a
    // shorter lock wait); the same timing rule as setUserFolder.
    void setScoreFiles(ScoreFiles files);

    // The score files of this game: the best list reads back where the record went.
    const ScoreFiles& scoreFiles() const { return *scoreFiles_; }
    // Whether and where the game was recorded; empty until the record has been written, off this
    // thread, after the fourth tick.
    std::optional<ScoreFiles::Outcome> outcome() const { return outcome_; }
    // The list read back right after the record, for the best list (unranked).
    const ScoreList& listed() const { return listed_; }

    // The run's Score and class: what the record holds.
    qint64 score() const;
    int ticks() const { return ticks_; }
    QString classText() const;
    Label* isim() const { return isim_; }
    Label* mxn() const { return mxn_; }
    Timer* timer1() const { return timer1_; }

protected:
    void loadStep() override;

private:
    void delayTick();

    int ticks_ = 0;
    std::optional<ScoreFiles> scoreFiles_;
    std::optional<ScoreFiles::Outcome> outcome_;
    ScoreList listed_;

    Label* isim_ = nullptr;
    Label* dk_ = nullptr;
    Label* mn_[4] = {};
    Label* dkalt_ = nullptr;
    Label* mnalt_[4] = {};
    Label* mxn_ = nullptr;
    Timer* timer1_ = nullptr;
};

} // namespace tik
