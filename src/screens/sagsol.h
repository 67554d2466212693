// Digit-sort task `sagsol`: nine digits raised and lowered with the mouse buttons until they
// read 1..9.
#pragma once

#include "app/screen.h"
#include "rules/digit_sort.h"

#include <array>

namespace tik {

class Chain;
class Shell;

class Image;
class Label;
class Timer;

class Sagsol : public Screen {
    Q_OBJECT
public:
    Sagsol(Shell& shell, Chain& chain, const QString& name);

    int ticks() const { return ticks_; }
    Label* uyari() const { return uyari_; }
    Timer* timer1() const { return timer1_; }
    // Digit images 0..8 and source images 11..19; null for any other index.
    Image* topsay(int index) const;

    static const QString kInstruction;
    static const QString kBravo;
    // Under the digits when the game is played by touch: how to lower a digit.
    static const QString kTouchHint;

protected:
    void loadStep() override;

private:
    Chain& chain_;
    void topsayPressed(int index, int button);
    void feedbackTick();

    // The row as the Tags hold it, read again at every press.
    DigitSort::Row tags() const;

    DigitSort sort_;
    int ticks_ = 0;
    Label* uyari_ = nullptr;
    Label* dokunma_ = nullptr;
    std::array<Image*, 20> topsay_{}; // 9 and 10 stay null
    Timer* timer1_ = nullptr;
};

} // namespace tik
