// Time digits: splitting hundredths into minutes, tens of seconds, seconds, tenths, hundredths.
#include "timing/time_digits.h"

namespace tik {

namespace {

constexpr qint64 kPerMinute = 6000;
constexpr qint64 kPerTenSeconds = 1000;
constexpr qint64 kPerSecond = 100;
constexpr qint64 kPerTenth = 10;

// The whole part of a / b, the largest whole number not above the quotient (b > 0).
qint64 wholePart(qint64 a, qint64 b) {
    const qint64 q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

} // namespace

TimeDigits TimeDigits::fromHundredths(qint64 total) {
    TimeDigits d;
    d.minutes = wholePart(total, kPerMinute);
    qint64 rest = total - d.minutes * kPerMinute;
    d.tensOfSeconds = rest / kPerTenSeconds;
    rest %= kPerTenSeconds;
    d.seconds = rest / kPerSecond;
    rest %= kPerSecond;
    d.tenths = rest / kPerTenth;
    d.hundredths = rest % kPerTenth;
    return d;
}

qint64 TimeDigits::toHundredths() const {
    return hundredths + tenths * kPerTenth + seconds * kPerSecond + tensOfSeconds * kPerTenSeconds +
           minutes * kPerMinute;
}

std::array<qint64, 5> TimeDigits::inLabelOrder() const {
    return {minutes, tensOfSeconds, seconds, tenths, hundredths};
}

QString TimeDigits::text() const {
    return QStringLiteral("%1:%2%3:%4%5")
        .arg(minutes)
        .arg(tensOfSeconds)
        .arg(seconds)
        .arg(tenths)
        .arg(hundredths);
}

} // namespace tik
