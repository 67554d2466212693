// Colour-drag task `surukle`: eight chips dragged onto the frames of their colours.
#pragma once

#include "rules/colour_match.h"
#include "screens/task_screen.h"

#include <array>

namespace tik {

class Chain;
class Shell;

class Frame;
class Label;

class Surukle : public TaskScreen {
    Q_OBJECT
public:
    static constexpr int kColourCount = 8;

    Surukle(Shell& shell, Chain& chain, const QString& name);

    // `chip` dropped on target frame `frameIndex` (0 = h_sari … 7 = h_siyah): the rule decides,
    // the screen shows it; the eighth correct drop tells the game the task is done, at the
    // drop's instant, which stops the stopwatch there.
    void dropOn(int frameIndex, Label* chip);

    int matched() const { return match_.matched(); }
    bool done() const { return match_.done(); }
    Label* mesaj() const { return mesaj_; }
    Label* chip(int index) const { return chips_[index]; }
    Frame* frame(int index) const { return frames_[index]; }

    static const QString kWrongColour;
    static const QString kAllColours;

protected:
    void backgroundDoubleClicked() override;

private:
    Shell& shell_;

    ColourMatch match_;
    Label* mesaj_ = nullptr;
    std::array<Label*, kColourCount> chips_{};
    std::array<Frame*, kColourCount> frames_{};
    std::array<QColor, kColourCount> paint_{};
};

} // namespace tik
