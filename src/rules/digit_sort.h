// DigitSort: the rule of `sagsol`: nine digits raised and lowered until the row reads 1..9.
#pragma once

#include "rules/outcome.h"

#include <QtCore/qnamespace.h>
#include <array>

namespace tik {

class DigitSort {
public:
    static constexpr int kDigitCount = 9;
    static constexpr int kLowest = 1;
    static constexpr int kHighest = 9;
    using Row = std::array<int, kDigitCount>;
    static constexpr Row kStartRow = {6, 9, 1, 8, 3, 4, 2, 5, 7};

    explicit DigitSort(const Row& row = kStartRow) : row_(row) {}

    // A press of the mouse button `button` on digit `index`: left raises it, right lowers it,
    // within 1..9; any other button leaves it. Done whenever the row then reads 1..9 (again and
    // again, as long as it does); wrong when the digit moved away from the one its place wants.
    Outcome press(int index, Qt::MouseButton button);

    // The digits as they stand: the one place they are kept (the screen draws them).
    const Row& row() const { return row_; }
    // Arranges the row anew (the digits before the next press).
    void setRow(const Row& row) { row_ = row; }
    bool sorted() const;
    // Every press until the first that made the row read 1..9 (that one too), whatever the
    // button.
    int presses() const { return presses_; }
    // The fewest presses that sort the row as it stood at the first press (the row given, before
    // any press).
    int fewestPresses() const { return fewestPresses(pressed_ ? startRow_ : row_); }
    static int fewestPresses(const Row& row);

private:
    Row row_;
    Row startRow_{};
    bool pressed_ = false;
    int presses_ = 0;
    bool finished_ = false; // a press has made the row read 1..9
};

} // namespace tik
