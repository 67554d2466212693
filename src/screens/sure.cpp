// Stopwatch window `sure`: the five digits drawn from the run's time.
#include "screens/sure.h"

#include "app/chain.h"
#include "app/controls.h"
#include "app/shell.h"
#include "app/stage.h"
#include "timing/timer_service.h"

#include <QEvent>

namespace tik {

namespace {

static_assert(Sure::kFrameMs >= 40, "at most one picture per 40 ms");
const QColor kBackground(0xFF, 0xFF, 0x80);
const QColor kDigitColour(0x00, 0x00, 0xFF);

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

Sure::Sure(Shell& shell, Chain& chain, const QString& name)
    : Screen(shell, name, kBackground, Screen::Kind::SmallWindow, QRect(9510, 0, 2430, 810)),
      shell_(shell), chain_(chain) {
    build(controls());
    hn1_ = control<Label>(QStringLiteral("hn1"));
    hn2_ = control<Label>(QStringLiteral("hn2"));
    hn3_ = control<Label>(QStringLiteral("hn3"));
    hn4_ = control<Label>(QStringLiteral("hn4"));
    hn5_ = control<Label>(QStringLiteral("hn5"));
    cik_ = control<Button>(QStringLiteral("cik"));
    cik_->setFocusPolicy(Qt::NoFocus);
    connect(cik_, &Button::clicked, this, [this] { shell_.endProgram(); });

    frame_ = new Timer(timers(), kFrameMs, this);
    connect(frame_, &Timer::tick, this, &Sure::frameTick);
    // At the stop the digits are written once more, from the Score itself, and then stand.
    connect(&chain_, &Chain::timeStopped, this, [this] {
        frame_->stop();
        refreshDigits();
    });
    // A layer is drawn with the stage: the stage receives the update requests.
    shell_.stage().installEventFilter(this);
}

bool Sure::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window() && event->type() == QEvent::UpdateRequest) {
        refreshDigits();
    }
    return Screen::eventFilter(watched, event);
}

void Sure::frameTick() {
    if (isVisible()) {
        refreshDigits();
    }
}

void Sure::loadStep() {
    // It counts from the instant "Tamam" started the game (the run's start), not from this load.
    refreshDigits();
    if (isCounting()) {
        frame_->start();
    }
}

bool Sure::isCounting() const {
    return chain_.run().isCounting();
}

qint64 Sure::elapsedHundredths() const {
    return chain_.run().timeAt(timers().now());
}

void Sure::refreshDigits() const {
    showTime(digits(), {hn5_, hn1_, hn2_, hn3_, hn4_});
}

} // namespace tik
