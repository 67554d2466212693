// Stopwatch window `sure`: the start and stop instants, and the five digits drawn from them.
#include "timing/sure.h"

#include "app/controls.h"
#include "app/game.h"
#include "app/timer_service.h"

#include <QEvent>
#include <algorithm>

namespace tik {

namespace {

constexpr std::int64_t kMsPerHundredth = 10;
static_assert(Sure::kFrameMs >= 40, "at most one picture per 40 ms");
const QColor kBackground(0xFF, 0xFF, 0x80);
const QColor kDigitColour(0x00, 0x00, 0xFF);

void writeNumber(Label* label, qint64 value) {
    const QString text = QString::number(value);
    if (label->text() != text) {
        label->setText(text);
    }
}

} // namespace

Sure::Sure(Game& game)
    : Screen(game, QStringLiteral("sure"), kBackground, Screen::Kind::SmallWindow) {
    setWindowTitle(QStringLiteral("Form1"));
    setGeometry(design().screenRect(9510, 0, 2430, 810));

    const QFont digitFont = design().font(QStringLiteral("MS Sans Serif"), 24);
    auto makeLabel = [&](const char* name, const QString& text, Qt::Alignment align, int left,
                         int top, int width) {
        auto* label = new Label(this, text);
        label->setObjectName(QString::fromLatin1(name));
        label->setFont(digitFont);
        label->setTextColour(kDigitColour);
        label->setHorizontalAlignment(align);
        place(label, left, top, width, 585);
        return label;
    };
    hn5_ = makeLabel("hn5", QStringLiteral("0"), Qt::AlignRight, 45, 225, 480);
    Label* colon2 = makeLabel("Label2", QStringLiteral(":"), Qt::AlignHCenter, 585, 180, 90);
    hn1_ = makeLabel("hn1", QStringLiteral("0"), Qt::AlignHCenter, 675, 225, 390);
    hn2_ = makeLabel("hn2", QStringLiteral("0"), Qt::AlignHCenter, 1050, 225, 390);
    hn3_ = makeLabel("hn3", QStringLiteral("0"), Qt::AlignHCenter, 1575, 225, 390);
    hn4_ = makeLabel("hn4", QStringLiteral("0"), Qt::AlignHCenter, 1950, 225, 390);
    Label* colon1 = makeLabel("Label1", QStringLiteral(":"), Qt::AlignHCenter, 1470, 180, 90);

    cik_ = new Button(this, QStringLiteral("X"));
    cik_->setObjectName(QStringLiteral("cik"));
    cik_->setFocusPolicy(Qt::NoFocus);
    place(cik_, 2160, 0, 285, 285);
    connect(cik_, &Button::clicked, this, [this] { this->game().endProgram(); });

    stackTopToBottom({cik_, hn5_, colon2, hn1_, hn2_, hn3_, hn4_, colon1});

    frame_ = new Timer(timers(), kFrameMs, this);
    connect(frame_, &Timer::tick, this, &Sure::frameTick);
    installEventFilter(this);
}

bool Sure::eventFilter(QObject* watched, QEvent* event) {
    if (watched == this && event->type() == QEvent::UpdateRequest) {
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
    start_ = timers().now();
    refreshDigits();
    frame_->start();
}

qint64 Sure::elapsedHundredths() const {
    if (!start_.has_value()) {
        return 0;
    }
    const std::int64_t end = stop_.value_or(timers().now());
    return (end - *start_) / kMsPerHundredth;
}

void Sure::refreshDigits() const {
    const TimeDigits d = digits();
    writeNumber(hn1_, d.tensOfSeconds);
    writeNumber(hn2_, d.seconds);
    writeNumber(hn3_, d.tenths);
    writeNumber(hn4_, d.hundredths);
    writeNumber(hn5_, d.minutes);
}

void Sure::stopCounting() {
    stopCounting(timers().now());
}

void Sure::stopCounting(std::int64_t at) {
    if (!isCounting()) {
        return;
    }
    stop_ = std::max(at, *start_);
    frame_->stop();
    refreshDigits();
}

qint64 Sure::shownScore() const {
    refreshDigits();
    TimeDigits shown;
    shown.minutes = hn5_->text().toLongLong();
    shown.tensOfSeconds = hn1_->text().toLongLong();
    shown.seconds = hn2_->text().toLongLong();
    shown.tenths = hn3_->text().toLongLong();
    shown.hundredths = hn4_->text().toLongLong();
    return shown.toHundredths();
}

} // namespace tik
