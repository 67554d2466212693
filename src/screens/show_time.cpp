// The one writer of a time into digit labels.
#include "screens/show_time.h"

#include "app/controls.h"

namespace tik {

void showTime(const TimeDigits& time, const DigitLabels& labels) {
    const std::array<qint64, 5> digits = time.inLabelOrder();
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const QString text = QString::number(digits[i]);
        if (labels[i]->text() != text) {
            labels[i]->setText(text);
        }
    }
}

} // namespace tik
