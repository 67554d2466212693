// Stopwatch window `sure`: the start and stop instants, and the five digits drawn from them.
#include "timing/sure.h"

#include "app/controls.h"
#include "app/game.h"
#include "app/stage.h"
#include "app/timer_service.h"

#include <QEvent>
#include <algorithm>

namespace tik {

namespace {

// Shows the time between a start and a stop instant as five digits. Nothing is counted up: each
// refresh works out the elapsed hundredths anew from start_ and the clock, or stop_ once it is
// set, and writes all five labels, so a late frame delays the picture but not the time. Refreshes
// come from the frame timer and from the stage's update requests. loadStep() sets the start and
// stopCounting() the end, and the score is then read back from the labels.
constexpr std::int64_t kMsPerHundredth = 10;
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

Sure::Sure(Game& game)
    : Screen(game, QStringLiteral("sure"), kBackground, Screen::Kind::SmallWindow,
             QRect(9510, 0, 2430, 810)) {
    // The controls must be built before the lookups below, which find them by the names in the
    // table.
    build(controls());
    hn1_ = control<Label>(QStringLiteral("hn1"));
    hn2_ = control<Label>(QStringLiteral("hn2"));
    hn3_ = control<Label>(QStringLiteral("hn3"));
    hn4_ = control<Label>(QStringLiteral("hn4"));
    hn5_ = control<Label>(QStringLiteral("hn5"));
    cik_ = control<Button>(QStringLiteral("cik"));
    // Clicking the button must not take the keyboard focus away from the widget that has it.
    cik_->setFocusPolicy(Qt::NoFocus);
    connect(cik_, &Button::clicked, this, [this] { this->game().endProgram(); });

    frame_ = new Timer(timers(), kFrameMs, this);
    connect(frame_, &Timer::tick, this, &Sure::frameTick);
    // A layer is drawn with the stage: the stage receives the update requests.
    this->game().stage().installEventFilter(this);
}

bool Sure::eventFilter(QObject* watched, QEvent* event) {
    // The digits are set before the request is passed on, so the drawing it asks for already shows
    // the current time.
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
    // It counts from the instant "Tamam" started the game, not from this load; only a stopwatch
    // opened without a game (no run start) counts from now.
    start_ = game().run().startedAt.value_or(timers().now());
    // The first frame tick comes one interval after start(), so the digits are drawn once here.
    refreshDigits();
    frame_->start();
}

qint64 Sure::elapsedHundredths() const {
    if (!start_.has_value()) {
        return 0;
    }
    const std::int64_t end = stop_.value_or(timers().now());
    // The division drops the started hundredth: 98769 ms gives 9876, shown as 1:38:76.
    return (end - *start_) / kMsPerHundredth;
}

void Sure::refreshDigits() const {
    showTime(digits(), {hn5_, hn1_, hn2_, hn3_, hn4_});
}

void Sure::stopCounting() {
    stopCounting(timers().now());
}

void Sure::stopCounting(std::int64_t at) {
    if (!isCounting()) {
        return;
    }
    // A stop instant before the start counts as the start, so the time is 0 and not negative:
    // start 5000 and at 4990 give stop_ = 5000.
    stop_ = std::max(at, *start_);
    frame_->stop();
    // No frame tick follows, so this refresh puts the final time on the labels.
    refreshDigits();
}

// When the stopwatch is not counting, `at` has no effect and the time already held is returned.
qint64 Sure::stopAt(std::int64_t at) {
    stopCounting(at);
    return shownScore();
}

qint64 Sure::shownScore() const {
    // The labels can be a frame old, and the score is read from them, so they are brought up to
    // date first.
    refreshDigits();
    return shownTime({hn5_, hn1_, hn2_, hn3_, hn4_}).toHundredths();
}

} // namespace tik
