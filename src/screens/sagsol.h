// Digit-sort task `sagsol`: nine digits raised and lowered with the mouse buttons until they
// read 1..9.
#pragma once

#include "rules/digit_sort.h"
#include "screens/task_screen.h"

#include <array>

namespace tik {

class Chain;
class Shell;

class Image;
class Label;

class Sagsol : public TaskScreen {
    Q_OBJECT
public:
    Sagsol(Shell& shell, Chain& chain, const QString& name);

    Label* uyari() const { return uyari_; }
    // Digit images 0..8 and source images 11..19; null for any other index.
    Image* topsay(int index) const;
    // The digits as the rule holds them.
    const DigitSort::Row& digits() const { return sort_.row(); }
    // Arranges the digits anew (before a press) and draws them.
    void setDigits(const DigitSort::Row& row);

    static const QString kInstruction;
    static const QString kBravo;
    // Under the digits when the game is played by touch: how to lower a digit.
    static const QString kTouchHint;

protected:
    void loadStep() override;

private:
    void topsayPressed(int index, Qt::MouseButton button);
    // Draws digit `index` as the rule holds it: its picture from its source image, and its Tag.
    void drawDigit(int index);

    DigitSort sort_;
    Label* uyari_ = nullptr;
    Label* dokunma_ = nullptr;
    std::array<Image*, 20> topsay_{}; // 9 and 10 stay null
};

} // namespace tik
