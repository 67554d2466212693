// Baselines for the benchmarks: a bare maximised Qt window; with --counter, a label redrawn 100×/s.
#include <QApplication>
#include <QLabel>
#include <QPalette>
#include <QString>
#include <QTimer>
#include <QWidget>

namespace {

// The entry screen's and the stopwatch's background colours.
const QColor kEntryBackground(0xC0, 0xC0, 0xFF);
const QColor kStopwatchBackground(0xFF, 0xFF, 0x80);
// The stopwatch window and its hundredths digit at 800 × 600, in pixels.
const QRect kStopwatchRect(634, 0, 162, 54);
const QRect kDigitRect(130, 15, 26, 39);
constexpr int kDigitPixelSize = 32;
constexpr int kCountIntervalMs = 10;

void fillBackground(QWidget& widget, const QColor& colour) {
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, colour);
    widget.setPalette(palette);
    widget.setAutoFillBackground(true);
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QWidget window(nullptr, Qt::FramelessWindowHint);
    fillBackground(window, kEntryBackground);
    window.showMaximized();

    // The least a Qt program can do to count hundredths on screen: one opaque label in a small
    // frameless tool window, its text changed on a precise 10 ms timer.
    if (QApplication::arguments().contains(QStringLiteral("--counter"))) {
        auto* counter = new QWidget(&window, Qt::Tool | Qt::FramelessWindowHint);
        counter->setGeometry(kStopwatchRect);
        fillBackground(*counter, kStopwatchBackground);
        auto* digit = new QLabel(QStringLiteral("0"), counter);
        QFont font = digit->font();
        font.setPixelSize(kDigitPixelSize);
        digit->setFont(font);
        digit->setGeometry(kDigitRect);
        fillBackground(*digit, kStopwatchBackground);
        auto* timer = new QTimer(counter);
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer, &QTimer::timeout, digit, [digit] {
            digit->setText(QString::number((digit->text().toInt() + 1) % 10));
        });
        timer->start(kCountIntervalMs);
        counter->show();
    }
    return QApplication::exec();
}
