// Time digits: a time in hundredths of a second as the stopwatch's five digits, and back, and
// its one text form.
#pragma once

#include <QString>
#include <QtGlobal>
#include <array>

namespace tik {

// Minutes (without bound), tens of seconds, seconds, tenths and hundredths: the stopwatch's
// hn5, hn1, hn2, hn3 and hn4, the result screen's time band and a best-list row.
struct TimeDigits {
    qint64 minutes = 0;
    qint64 tensOfSeconds = 0;
    qint64 seconds = 0;
    qint64 tenths = 0;
    qint64 hundredths = 0;

    // Splits a time (a Score) into its digits: the minutes are the whole part of
    // hundredths / 6000 (rounded down, also below zero), the other four digits run 0..5 or 0..9.
    static TimeDigits fromHundredths(qint64 total);
    // hundredths + tenths × 10 + seconds × 100 + tens of seconds × 1000 + minutes × 6000.
    qint64 toHundredths() const;
    // The digits in the order they are shown: minutes, tens of seconds, seconds, tenths,
    // hundredths.
    std::array<qint64, 5> inLabelOrder() const;

    // The digits as one text, as the stopwatch shows them: "minutes:tens seconds:tenths
    // hundredths", e.g. "1:38:76".
    QString text() const;

    friend bool operator==(const TimeDigits&, const TimeDigits&) = default;
};

} // namespace tik
