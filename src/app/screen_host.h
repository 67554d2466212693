// ScreenHost: what a screen asks of the window it is a layer of.
#pragma once

#include <QList>

class QWidget;

namespace tik {

struct Geometry;
class Screen;
class TimerService;

// The shell is the one host: the stage's design and layers, the timer service and whether the
// program has ended. A screen knows only this, so the stage, the shell and the chain can know the
// screens without the screens knowing them.
class ScreenHost {
public:
    // The widget every screen is a layer (a child) of.
    virtual QWidget* stageWidget() const = 0;
    // The scale and design area for the stage's current size.
    virtual const Geometry& design() const = 0;
    virtual TimerService& timers() const = 0;
    // Shows the stage, full screen, unless it is on display already.
    virtual void present() = 0;
    // The screens and the stopwatch, bottom to top.
    virtual QList<Screen*> layers() const = 0;
    // `front` has just been raised above every other layer: it and its own layers take input.
    virtual void bringToFront(Screen* front) = 0;
    // The input as bringToFront gives it, again, for the layer in front.
    virtual void routeInput() = 0;
    virtual bool hasEnded() const = 0;

protected:
    ~ScreenHost() = default;
};

} // namespace tik
