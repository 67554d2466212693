// Colour-drag task `surukle`: eight chips dragged onto the frames of their colours.
#pragma once

#include "app/screen.h"

#include <array>
#include <cstdint>

namespace tik {

class Frame;
class Label;
class Timer;

class Surukle : public Screen {
    Q_OBJECT
public:
    static constexpr int kColourCount = 8;

    explicit Surukle(Game& game);

    // The drop rule: `chip` dropped on target frame `frameIndex` (0 = h_sari … 7 = h_siyah).
    void dropOn(int frameIndex, Label* chip);
    // After each correct drop: counts it; the eighth completes the task and stops the stopwatch
    // at the instant the drop came in.
    void tbrk();

    int ticks() const { return ticks_; }
    int matched() const { return matched_; }
    bool done() const { return done_; }
    Label* mesaj() const { return mesaj_; }
    Label* chip(int index) const { return chips_[index]; }
    Frame* frame(int index) const { return frames_[index]; }
    Timer* timer1() const { return timer1_; }

    static const QString kWrongColour;
    static const QString kAllColours;

protected:
    void loadStep() override;
    void backgroundDoubleClicked() override;

private:
    void feedbackTick();

    int ticks_ = 0;
    int matched_ = 0;
    bool done_ = false;
    std::int64_t droppedAt_ = 0; // the clock when the latest drop came in
    Label* mesaj_ = nullptr;
    std::array<Label*, kColourCount> chips_{};
    std::array<Frame*, kColourCount> frames_{};
    std::array<QColor, kColourCount> paint_{};
    Timer* timer1_ = nullptr;
};

} // namespace tik
