// Stopwatch window `sure`: counts minutes, seconds, tenths and hundredths on four timers.
#include "timing/sure.h"

#include "app/controls.h"
#include "app/game.h"
#include "app/stage.h"
#include "app/timer_service.h"

#include <QCoreApplication>
#include <QEvent>

namespace tik {

namespace {

constexpr int kCarryMs = 1000;
constexpr int kSecondsMs = 1000;
constexpr int kTenthsMs = 100;
constexpr int kHundredthsMs = 10;
// The hundredths change 100 times a second; the eye and the screen need far fewer pictures, and
// each picture costs a repaint and a flush to the window system.
constexpr int kFrameMs = 40;
const QColor kBackground(0xFF, 0xFF, 0x80);
const QColor kDigitColour(0x00, 0x00, 0xFF);

int readDigit(const Label* label) {
    return label->text().toInt();
}

void writeNumber(Label* label, qint64 value) {
    label->setText(QString::number(value));
}

// A digit that runs 0..9 and wraps without carrying.
void advanceWrapping(Label* label) {
    const int value = readDigit(label);
    writeNumber(label, value == 9 ? 0 : value + 1);
}

// Top to bottom: the button above all labels.
ControlTable controls() {
    const DesignFont digitFont{QStringLiteral("MS Sans Serif"), 24};
    auto label = [&](const char* name, const char* text, Qt::Alignment align, QRect twips) {
        return ControlSpec{.kind = ControlKind::Label,
                           .name = QString::fromLatin1(name),
                           .twips = twips,
                           .text = QString::fromLatin1(text),
                           .font = digitFont,
                           .colour = kDigitColour,
                           .align = align};
    };
    return {
        {.kind = ControlKind::Button, .name = "cik", .twips = {2160, 0, 285, 285}, .text = "X"},
        label("hn5", "0", Qt::AlignRight, {45, 225, 480, 585}),
        label("Label2", ":", Qt::AlignHCenter, {585, 180, 90, 585}),
        label("hn1", "0", Qt::AlignHCenter, {675, 225, 390, 585}),
        label("hn2", "0", Qt::AlignHCenter, {1050, 225, 390, 585}),
        label("hn3", "0", Qt::AlignHCenter, {1575, 225, 390, 585}),
        label("hn4", "0", Qt::AlignHCenter, {1950, 225, 390, 585}),
        label("Label1", ":", Qt::AlignHCenter, {1470, 180, 90, 585}),
    };
}

} // namespace

Sure::Sure(Game& game)
    : Screen(game, QStringLiteral("sure"), kBackground, Screen::Kind::SmallWindow,
             QRect(9510, 0, 2430, 810)) {
    build(controls());
    hn1_ = control<Label>(QStringLiteral("hn1"));
    hn2_ = control<Label>(QStringLiteral("hn2"));
    hn3_ = control<Label>(QStringLiteral("hn3"));
    hn4_ = control<Label>(QStringLiteral("hn4"));
    hn5_ = control<Label>(QStringLiteral("hn5"));
    cik_ = control<Button>(QStringLiteral("cik"));
    cik_->setFocusPolicy(Qt::NoFocus);
    connect(cik_, &Button::clicked, this, [this] { this->game().endProgram(); });

    const int intervals[4] = {kCarryMs, kSecondsMs, kTenthsMs, kHundredthsMs};
    for (int i = 0; i < 4; ++i) {
        timers_[i] = new Timer(timers(), intervals[i], this);
        timers_[i]->setObjectName(QStringLiteral("Timer%1").arg(i + 1));
    }
    connect(timers_[0], &Timer::tick, this, &Sure::carryTick);
    connect(timers_[1], &Timer::tick, this, &Sure::secondsTick);
    connect(timers_[2], &Timer::tick, this, [this] { advanceWrapping(hn3_); });
    connect(timers_[3], &Timer::tick, this, [this] { advanceWrapping(hn4_); });

    frame_ = new Timer(timers(), kFrameMs, this);
    connect(frame_, &Timer::tick, this, &Sure::drawFrame);
    // A layer is drawn with the stage: the stage receives the update requests.
    this->game().stage().installEventFilter(this);
}

bool Sure::eventFilter(QObject* watched, QEvent* event) {
    if (watched != window() || event->type() != QEvent::UpdateRequest || drawingFrame_) {
        return Screen::eventFilter(watched, event);
    }
    const std::int64_t now = timers().now();
    if (lastFrame_ < 0 || now - lastFrame_ >= kFrameMs) {
        lastFrame_ = now;
        return false;
    }
    // Too soon after the last picture: draw this one when its frame is due.
    if (!frame_->isEnabled()) {
        frame_->setInterval(int(kFrameMs - (now - lastFrame_)));
        frame_->start();
    }
    return true;
}

void Sure::drawFrame() {
    frame_->stop();
    lastFrame_ = timers().now();
    drawingFrame_ = true;
    QEvent request(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(window(), &request);
    drawingFrame_ = false;
}

Timer* Sure::timer(int number) const {
    return timers_[number - 1];
}

void Sure::loadStep() {
    for (Label* label : {hn1_, hn2_, hn3_, hn4_, hn5_}) {
        label->setText(QStringLiteral("0"));
    }
    // Timer2, Timer3 and Timer4 run from the load; Timer1 waits for the seconds to reach 9.
    timers_[1]->start();
    timers_[2]->start();
    timers_[3]->start();
}

void Sure::secondsTick() {
    if (readDigit(hn2_) == 8) {
        // Its one tick falls due with the tick that wraps the seconds 9 → 0, armed after it.
        timers_[0]->start();
    }
    advanceWrapping(hn2_);
}

void Sure::carryTick() {
    writeNumber(hn1_, readDigit(hn1_) + 1);
    if (readDigit(hn1_) == 6) {
        writeNumber(hn1_, 0);
        writeNumber(hn5_, hn5_->text().toLongLong() + 1);
    }
    timers_[0]->stop();
}

void Sure::stopCounting() {
    for (Timer* timer : timers_) {
        timer->stop();
    }
}

qint64 Sure::shownScore() const {
    return readDigit(hn4_) + readDigit(hn3_) * 10 + readDigit(hn2_) * 100 + readDigit(hn1_) * 1000 +
           hn5_->text().toLongLong() * 6000;
}

} // namespace tik
