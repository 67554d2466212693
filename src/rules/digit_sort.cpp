// DigitSort: a press moves one digit by one within 1..9; the row is checked after every press.
#include "rules/digit_sort.h"

#include <algorithm>
#include <cstdlib>

namespace tik {

// Keeps the row, the press count and the starting row in step: the first press saves the row
// before changing it, and counting stops after the press that first sorts it; index must be 0 to
// 8.
Outcome DigitSort::press(int index, Qt::MouseButton button) {
    if (!pressed_) {
        startRow_ = row_;
        pressed_ = true;
    }
    if (!finished_) {
        ++presses_;
    }
    const int before = row_[index];
    int v = before;
    if (button == Qt::LeftButton) {
        ++v;
    } else if (button == Qt::RightButton) {
        --v;
    }
    v = std::clamp(v, kLowest, kHighest);
    row_[index] = v;
    if (sorted()) {
        finished_ = true;
        return Outcome::Done;
    }
    const int wanted = index + 1;
    // Place 0 wants 1, so 6 to 7 is Wrong; a 9 held at 9 by the clamp is Accepted.
    return std::abs(v - wanted) > std::abs(before - wanted) ? Outcome::Wrong : Outcome::Accepted;
}

int DigitSort::fewestPresses(const Row& row) {
    int presses = 0;
    for (int i = 0; i < kDigitCount; ++i) {
        // A press moves one digit by one, so distances add up: kStartRow gives 5+7+2+4+2+2+5+3+2 =
        // 32.
        presses += std::abs(row[i] - (i + 1));
    }
    return presses;
}

bool DigitSort::sorted() const {
    for (int i = 0; i < kDigitCount; ++i) {
        if (row_[i] != i + 1) {
            return false;
        }
    }
    return true;
}

} // namespace tik
