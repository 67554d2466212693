// Touch input: the gestures of one finger, and the stage's touch played as mouse events.
#include "app/touch_input.h"

#include "app/widget_under_point.h"
#include "timing/timer_service.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPointingDevice>
#include <QStyleHints>
#include <QTouchEvent>
#include <QWidget>
#include <algorithm>
#include <cstdlib>

namespace tik {

namespace {

// The dynamic property that setTakesHold() sets and takesHold() looks for.
constexpr const char* kTakesHold = "tikTakesHold";
// The object name by which holdRing() finds the ring among the stage's children.
const QString kRingName = QStringLiteral("tutmaHalkasi");
constexpr int kRingFrameMs = 40;        // the ring is drawn again at most every frame
// A stage 1080 high gives a radius of 77; below a height of 336 the minimum of 24 takes over.
constexpr int kRingRadiusPerStage = 14; // the ring's radius: the stage's height / this
constexpr int kRingMinRadius = 24;
constexpr int kRingLine = 6;
constexpr int kFingertipGap = 12; // between the fingertip and a dragged chip's outline
const QColor kRingColour(0x00, 0x00, 0x80);

} // namespace

// Reads the application's style hints, so the application object must exist by then.
TouchThresholds TouchThresholds::fromPlatform() {
    const QStyleHints* hints = QGuiApplication::styleHints();
    return {.doubleTapDistance = hints->touchDoubleTapDistance(),
            .doubleTapIntervalMs = hints->mouseDoubleClickInterval(),
            .holdMs = hints->mousePressAndHoldInterval()};
}

bool TouchGestures::near(QPoint at, QPoint other) const {
    const QPoint delta = at - other;
    return std::abs(delta.x()) <= limits_.doubleTapDistance &&
           std::abs(delta.y()) <= limits_.doubleTapDistance;
}

bool TouchGestures::nearPrevious(QPoint at, std::int64_t ms) const {
    return previousTap_ && ms - previousTap_->ms < limits_.doubleTapIntervalMs &&
           near(at, previousTap_->at);
}

TouchGestures::Steps TouchGestures::down(QPoint at, std::int64_t ms, bool takesHold) {
    // If a finger is still down, this yields its release and forgets the previous tap, so it must
    // come before nearPrevious(). With no finger down it changes nothing and a double tap can
    // still be seen.
    Steps steps = cancel();
    const bool second = nearPrevious(at, ms);
    down_ = Down{.at = at, .last = at, .ms = ms, .takesHold = takesHold, .secondTap = second};
    // A double tap ends the pair; a third tap starts anew.
    previousTap_ = second ? std::nullopt : std::optional<Counted>(Counted{at, ms});
    // On a place that takes holds nothing is sent yet: only the lift tells a left click from a
    // right one.
    if (!takesHold) {
        steps.push_back({second ? Kind::DoubleClick : Kind::Press, Qt::LeftButton, at});
    }
    return steps;
}

TouchGestures::Steps TouchGestures::move(QPoint at) {
    if (!down_) {
        return {};
    }
    down_->last = at;
    if (down_->takesHold) {
        return {}; // a hold is decided where it began
    }
    return {{Kind::Move, Qt::LeftButton, at}};
}

TouchGestures::Steps TouchGestures::up(QPoint at, std::int64_t ms) {
    if (!down_) {
        return {};
    }
    const Down finger = *down_;
    down_.reset();
    // The press went out at the touch, so only the release is due, where the finger lifted.
    if (!finger.takesHold) {
        return {{Kind::Release, Qt::LeftButton, at}};
    }
    if (finger.platformTook) {
        return {}; // the platform's own right click counted it
    }
    // With a hold time of 800 ms, a finger down at 1000 makes a right click when it lifts at 1800
    // and a left click at 1799. Both go to the point first touched, however far the finger slid.
    if (ms - finger.ms >= limits_.holdMs) {
        // A hold is no tap, so a touch soon after it must not become a double click.
        previousTap_.reset();
        // Remembered so that platformRightPress() can recognise a right click the platform makes
        // of the same hold after the lift.
        heldRight_ = Counted{finger.at, ms};
        return {{Kind::Press, Qt::RightButton, finger.at},
                {Kind::Release, Qt::RightButton, finger.at}};
    }
    return {{finger.secondTap ? Kind::DoubleClick : Kind::Press, Qt::LeftButton, finger.at},
            {Kind::Release, Qt::LeftButton, finger.at}};
}

TouchGestures::Steps TouchGestures::cancel() {
    if (!down_) {
        return {};
    }
    const Down finger = *down_;
    down_.reset();
    previousTap_.reset();
    if (finger.takesHold) {
        return {};
    }
    return {{Kind::LetGo, Qt::LeftButton, finger.last}};
}

bool TouchGestures::platformRightPress(QPoint at, std::int64_t ms) {
    if (down_ && down_->takesHold) {
        if (near(at, down_->at)) {
            down_->platformTook = true;
            previousTap_.reset();
        }
        return false;
    }
    if (heldRight_ && ms - heldRight_->ms < limits_.doubleTapIntervalMs &&
        near(at, heldRight_->at)) {
        heldRight_.reset();
        return true;
    }
    return false;
}

double TouchGestures::holdProgress(std::int64_t now) const {
    // A hold time of 0 or less counts as full at once, which also avoids dividing by zero.
    if (!isHolding() || limits_.holdMs <= 0) {
        return isHolding() ? 1.0 : 0.0;
    }
    // With a hold time of 800 ms, 200 ms after the touch gives 0.25; a longer hold stays at 1.
    return std::clamp(double(now - down_->ms) / limits_.holdMs, 0.0, 1.0);
}

// The mouse events that TouchRouter plays count as touch too, since they are marked as synthesized
// by the application.
bool isTouchMouse(const QMouseEvent* event) {
    const QPointingDevice* device = event->pointingDevice();
    return event->source() != Qt::MouseEventNotSynthesized ||
           (device != nullptr && device->type() == QInputDevice::DeviceType::TouchScreen);
}

// The point lies under the middle of the bottom edge, outside the picture: a size of 80 by 40
// gives (40, 52). A picture held there stays visible above the finger.
QPoint fingertipGrab(QSize size) {
    return {size.width() / 2, size.height() + kFingertipGap};
}

// Holds for the widgets inside `place` as well, because takesHold() searches upwards through the
// parents.
void setTakesHold(QWidget* place) {
    place->setProperty(kTakesHold, true);
}

namespace {

// The ring that fills around a finger held on a place that takes holds.
class HoldRing : public QWidget {
public:
    explicit HoldRing(QWidget* stage) : QWidget(stage) {
        setObjectName(kRingName);
        // The ring lies over the control being held, so mouse events must pass through it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        hide();
    }
    // `centre` is in the stage's coordinates, as the ring is the stage's child.
    void showAt(QPoint centre, double progress) {
        const int radius = std::max(kRingMinRadius, parentWidget()->height() / kRingRadiusPerStage);
        setGeometry(QRect(centre - QPoint(radius, radius), QSize(2 * radius, 2 * radius)));
        progress_ = progress;
        // Raised each time, since a layer may have come to the front above it meanwhile.
        raise();
        show();
        // Between frames the geometry stays the same, so only this request makes the new progress
        // appear.
        update();
    }
    double progress() const { return progress_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Drawn inwards by the pen's width, because half of the line falls outside the circle and
        // would be cut off at the widget's edge.
        const QRectF circle = QRectF(rect()).adjusted(kRingLine, kRingLine, -kRingLine, -kRingLine);
        painter.setPen(QPen(QColor(0xC0, 0xC0, 0xC0), kRingLine));
        painter.drawEllipse(circle);
        painter.setPen(QPen(kRingColour, kRingLine, Qt::SolidLine, Qt::FlatCap));
        constexpr int kTop = 90 * 16;
        // Qt counts angles in sixteenths of a degree, counterclockwise from three o'clock.
        // Starting at 90 degrees with a negative span fills the ring clockwise from the top: a
        // progress of 0.25 spans -1440 and ends at three o'clock.
        painter.drawArc(circle, kTop, -int(progress_ * 360 * 16));
    }

private:
    double progress_ = 0;
};

// A null widget, as when nothing lies under the finger, takes no hold.
bool takesHold(const QWidget* widget) {
    for (; widget != nullptr; widget = widget->parentWidget()) {
        if (widget->property(kTakesHold).toBool()) {
            return true;
        }
    }
    return false;
}

// Takes the stage's touch events (so Qt makes no mouse events of them) and plays the first
// finger as the mouse: each step goes to the control under the finger when it touched, as the
// mouse's press grabs it. The steps are sent straight to that control, past Qt's own mouse
// state, so the real mouse keeps its press and its grab beside the finger. Real right-button
// presses in the window are checked against a hold, so a platform that turns the hold into a
// right click at the finger counts it once.
class TouchRouter : public QObject {
public:
    TouchRouter(QWidget* stage, TimerService& timers, std::function<void()> touched)
        : QObject(stage), stage_(stage), timers_(timers), touched_(std::move(touched)),
          gestures_(TouchThresholds::fromPlatform()), ring_(new HoldRing(stage)),
          frame_(new Timer(timers, kRingFrameMs, this)) {
        stage->setAttribute(Qt::WA_AcceptTouchEvents);
        stage->installEventFilter(this);
        // The right clicks to check go to whichever control is under the pointer, so the filter
        // has to sit on the whole application.
        qApp->installEventFilter(this);
        QObject::connect(frame_, &Timer::tick, this, [this] { drawRing(); });
    }
    ~TouchRouter() override {
        // The application object may already be gone when the stage is destroyed.
        if (qApp != nullptr) {
            qApp->removeEventFilter(this);
        }
    }
    HoldRing* ring() const { return ring_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
            if (watched == stage_) {
                touch(static_cast<QTouchEvent*>(event));
                return true;
            }
            return false;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            return platformRightButton(watched, static_cast<QMouseEvent*>(event));
        default:
            return false;
        }
    }

private:
    void touch(QTouchEvent* event) {
        event->accept();
        stamp_ = event->timestamp();
        if (event->type() == QEvent::TouchCancel) {
            letGo();
            return;
        }
        const QList<QEventPoint>& points = event->points();
        if (fingerId_ >= 0 && fingerGone(*event)) {
            letGo();
        }
        const auto finger = std::find_if(points.begin(), points.end(),
                                         [this](const auto& p) { return isOurFinger(p); });
        if (finger == points.end()) {
            return;
        }
        const QPoint global = finger->globalPosition().toPoint();
        const std::int64_t now = timers_.now();
        switch (finger->state()) {
        case QEventPoint::State::Pressed:
            if (gestures_.isDown()) {
                letGo(); // our finger touched again: it lifted unseen
            }
            fingerId_ = finger->id();
            target_ = widgetUnderPoint(stage_, global);
            if (touched_) {
                touched_();
            }
            play(gestures_.down(global, now, takesHold(target_)));
            if (gestures_.isHolding()) {
                frame_->start();
            }
            break;
        case QEventPoint::State::Updated:
            play(gestures_.move(global));
            break;
        case QEventPoint::State::Released:
            endRing();
            play(gestures_.up(global, now));
            fingerId_ = -1;
            break;
        default:
            break;
        }
    }

    // Our finger lifted where the stage could not see it (a message box covered the stage) when
    // a touch begins anew (Qt begins one only when no finger is down on the stage), or when a
    // finger lands and ours is not among the fingers down (each touch event lists them all).
    bool fingerGone(const QTouchEvent& event) const {
        if (event.type() == QEvent::TouchBegin) {
            return true;
        }
        bool ours = false;
        bool landed = false;
        for (const QEventPoint& point : event.points()) {
            ours = ours || point.id() == fingerId_;
            landed = landed || point.state() == QEventPoint::State::Pressed;
        }
        return landed && !ours;
    }

    // Our finger is gone without a lift that counts: its press is let go, and it is forgotten.
    void letGo() {
        endRing();
        play(gestures_.cancel());
        fingerId_ = -1;
    }

    // The first finger: the one that touched while no other was down.
    bool isOurFinger(const QEventPoint& point) const {
        // With no finger tracked, a newly pressed point is taken; otherwise only the tracked one
        // counts, and further fingers are not found.
        return fingerId_ < 0 ? point.state() == QEventPoint::State::Pressed
                             : point.id() == fingerId_;
    }

    void play(const TouchGestures::Steps& steps) {
        for (const TouchGestures::MouseStep& step : steps) {
            QWidget* target = target_;
            if (target == nullptr) {
                return;
            }
            const QEvent::Type type =
                step.kind == TouchGestures::Kind::Press         ? QEvent::MouseButtonPress
                : step.kind == TouchGestures::Kind::DoubleClick ? QEvent::MouseButtonDblClick
                : step.kind == TouchGestures::Kind::Move        ? QEvent::MouseMove
                                                                : QEvent::MouseButtonRelease;
            // Let go just outside the window's corner: on no control, so none counts it.
            const QPoint at = step.kind == TouchGestures::Kind::LetGo
                                  ? stage_->window()->mapToGlobal(QPoint(-1, -1))
                                  : step.at;
            const bool held = step.kind == TouchGestures::Kind::Press ||
                              step.kind == TouchGestures::Kind::DoubleClick ||
                              step.kind == TouchGestures::Kind::Move;
            const Qt::MouseButton button =
                step.kind == TouchGestures::Kind::Move ? Qt::NoButton : step.button;
            // The mouse's device, marked as made by the program: with the touch screen's device
            // Qt would hand the finger's next touch points to the control as their grabber.
            QMouseEvent mouse(type, target->mapFromGlobal(QPointF(at)),
                              stage_->mapFromGlobal(QPointF(at)), QPointF(at), button,
                              held ? Qt::MouseButtons(step.button) : Qt::NoButton, Qt::NoModifier,
                              Qt::MouseEventSynthesizedByApplication);
            // When the finger did it: the game takes an input's instant from its timestamp.
            mouse.setTimestamp(stamp_);
            if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) {
                giveClickFocus(target);
            }
            ours_ = true;
            QCoreApplication::sendEvent(target, &mouse);
            ours_ = false;
        }
    }

    // A press gives the focus as a press of the mouse does: Qt gives it for the window
    // system's own presses only, and a tap on the name box must give the box the focus (the
    // board's on-screen keyboard opens for a focused text field). The first enabled widget from
    // the target up that takes the focus by click takes it; none beyond the window.
    static void giveClickFocus(QWidget* target) {
        for (QWidget* widget = target; widget != nullptr; widget = widget->parentWidget()) {
            if (widget->isEnabled() && (widget->focusPolicy() & Qt::ClickFocus) != 0) {
                widget->setFocus(Qt::MouseFocusReason);
                return;
            }
            if (widget->isWindow()) {
                return;
            }
        }
    }

    bool platformRightButton(QObject* watched, QMouseEvent* event) {
        if (ours_ || event->button() != Qt::RightButton || !watched->isWidgetType() ||
            static_cast<QWidget*>(watched)->window() != stage_) {
            return false;
        }
        const bool swallowed =
            event->type() == QEvent::MouseButtonRelease
                ? swallowRelease_
                : gestures_.platformRightPress(event->globalPosition().toPoint(), timers_.now());
        if (event->type() != QEvent::MouseButtonRelease) {
            swallowRelease_ = swallowed;
            if (!gestures_.isHolding()) {
                endRing(); // the platform took the hold
            }
        }
        return swallowed;
    }

    void drawRing() {
        if (!gestures_.isHolding()) {
            endRing();
            return;
        }
        const double progress = gestures_.holdProgress(timers_.now());
        // Stays where the finger touched, even if it slides, because the click will go there.
        ring_->showAt(stage_->mapFromGlobal(gestures_.downAt()), progress);
        if (progress >= 1.0) {
            frame_->stop(); // full: nothing changes until the finger lifts
        }
    }

    void endRing() {
        frame_->stop();
        ring_->hide();
    }

    QWidget* stage_;
    TimerService& timers_;
    std::function<void()> touched_;
    TouchGestures gestures_;
    HoldRing* ring_;
    Timer* frame_;
    QPointer<QWidget> target_;
    int fingerId_ = -1;
    ulong stamp_ = 0; // the timestamp of the touch event being played
    bool ours_ = false;
    bool swallowRelease_ = false;
};

} // namespace

void installTouchInput(QWidget* stage, TimerService& timers, std::function<void()> touched) {
    // The stage owns the router as its child and deletes it. `timers` is kept by reference and is
    // read at every touch.
    new TouchRouter(stage, timers, std::move(touched));
}

QWidget* holdRing(QWidget* stage) {
    auto* ring = stage->findChild<QWidget*>(kRingName, Qt::FindDirectChildrenOnly);
    // Null also while the ring is hidden, so a result means that a hold is on display.
    return ring != nullptr && ring->isVisible() ? ring : nullptr;
}

} // namespace tik
