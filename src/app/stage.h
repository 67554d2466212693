// Stage: the program's one top-level window, full screen; every screen is a layer of it.
#pragma once

#include "app/geometry.h"

#include <functional>

#include <QPointer>
#include <QSize>
#include <QWidget>

namespace tik {

class Screen;

// Titled "Tıkmaraton", with the program icon. Its own size gives the scale and the centred design
// area; at every resize each layer is laid out again from its design. Only the layer in front
// and the layers it owns take input; the window manager's close ends the program, as the
// stopwatch's "X" does.
class Stage : public QWidget {
    Q_OBJECT
public:
    static const QString kTitle;

    Stage();

    // What the window manager's close does (the shell ends the program).
    void setCloseHandler(std::function<void()> close) { close_ = std::move(close); }

    // The scale and design area for the stage's current size.
    const Geometry& design() const;

    // Shows the stage, full screen, unless it is on display already.
    void present();
    // Tests: the stage is shown as a plain window of this size instead of full screen.
    void setWindowedSize(QSize size);

    // The screens and the stopwatch, bottom to top.
    QList<Screen*> layers() const;

    // `front` has just been raised above every other layer: it and the layers it owns take the
    // input, with the keyboard focus on `front`; every other layer is covered and takes no key
    // and no click.
    void bringToFront(Screen* front);
    // The layer brought to the front last, or null.
    Screen* front() const;
    // The input as bringToFront gives it, again, for the layer in front (after a layer was put
    // above one of them).
    void routeInput();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    std::function<void()> close_;
    QSize windowedSize_;
    QPointer<Screen> front_;
    mutable Geometry design_;
};

} // namespace tik
