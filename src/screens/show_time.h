// The one writer of a time into digit labels: the stopwatch's, the result screen's band and a
// best-list row.
#pragma once

#include "timing/time_digits.h"

#include <array>

namespace tik {

class Label;

// The five labels a time is shown in, in the order minutes, tens of seconds, seconds, tenths,
// hundredths (the stopwatch's hn5, hn1, hn2, hn3, hn4; the result screen's dk, mn1…mn4).
using DigitLabels = std::array<Label*, 5>;

// Writes each digit into its label as a number; a label that already shows it is left alone.
void showTime(const TimeDigits& time, const DigitLabels& labels);

} // namespace tik
