// Best list `eniyiler`: every recorded game (with classes on, the pupil's class's) ranked by
// Score, ten to a page, the own row blinking.
#pragma once

#include "app/screen.h"
#include "storage/score_places.h"
#include "screens/show_time.h"

#include <array>
#include <optional>

namespace tik {

class Chain;
class Shell;

class Button;
class Frame;
class ScoreBook;
class Label;
class Timer;

class Eniyiler : public Screen {
    Q_OBJECT
public:
    // The list is read through `book`.
    Eniyiler(Shell& shell, Chain& chain, const QString& name, ScoreBook& book);

    static constexpr int kRows = 10;
    // The colour the own row's frame takes every other tick of the blink.
    static QColor blinkColour();
    // The notice beside the list: the game was written nowhere, its place did not say in time
    // whether it wrote it, only in this account's folder, not in the lab folder of the system
    // setting, or not there since the setting cannot be used.
    static const QString kNotSavedText;
    static const QString kNotConfirmedText;
    static const QString kOnlyThisAccountText;
    static const QString kNotInLabListText;
    static const QString kSettingUnusableText;
    // The title; with classes on it names the class whose games are ranked.
    static const QString kTitle;
    static QString titleOfClass(const QString& classText);

    // The one notice for a game's outcome (empty: none). When the system setting could not be
    // used, a game kept anywhere but nowhere stayed off the lab list for that reason, and the
    // notice says so.
    static QString noticeText(ScoreFiles::Outcome outcome, const LabSetting& setting);

    // Clears the ten rows: stops the blink timer, every digit "0", no name, rank "-", every row
    // frame back to its own colour.
    void temizle();
    // Fills the rows of the current page and runs the blink timer when the own record is on it.
    void yazmaca();

    // The ranked records: record k of the list (k from 1) at index k - 1.
    const ScoreList& records() const { return records_; }
    int page() const { return page_; }
    // The row (1..kRows) of the page that holds the own record; none when no row does.
    std::optional<int> markRow() const { return markRow_; }
    int ticks() const { return ticks_; }
    Timer* timer1() const { return timer1_; }

protected:
    void loadStep() override;

private:
    Shell& shell_;
    Chain& chain_;
    ScoreBook& book_;
    // What the book gives this run to rank: every game, or with a class, that class's games.
    ScoreList gameList(const ScoreBook& book) const;
    void ownRowTest(int record, int row);
    void timeDecode(qint64 score, int row);
    // Row `row`'s digit labels (from 0), minutes first.
    DigitLabels rowDigits(int row) const;
    void pageDown();
    void pageUp();
    void blinkTick();

    ScoreList records_; // decoded a page at a time
    int count_ = 0;
    int page_ = 0;
    int last_ = 0;
    std::optional<int> markRow_;
    int ticks_ = 0;

    std::array<Frame*, kRows> hs_{};
    std::array<Label*, kRows> sno_{};
    std::array<Label*, kRows> name_{}; // Label2(i)
    std::array<Label*, kRows> hn1_{};
    std::array<Label*, kRows> hn2_{};
    std::array<Label*, kRows> hn3_{};
    std::array<Label*, kRows> hn4_{};
    std::array<Label*, kRows> hn5_{};
    Button* alt_ = nullptr;
    Button* ust_ = nullptr;
    Button* cikis_ = nullptr;
    Label* kayitUyari_ = nullptr;
    Timer* timer1_ = nullptr;
};

} // namespace tik
