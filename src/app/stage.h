// Stage: the program's one top-level window, full screen; every screen is a layer of it.
#pragma once

#include "app/geometry.h"

#include <QSize>
#include <QWidget>

namespace tik {

class Game;
class Screen;

// Titled "Tıkmaraton", with the program icon. Its own size gives the scale and the centred design
// area; at every resize each layer is laid out again from its design. The window manager's close
// is refused while the game runs.
class Stage : public QWidget {
    Q_OBJECT
public:
    static const QString kTitle;

    explicit Stage(Game& game);

    // The scale and design area for the stage's current size.
    const Geometry& design() const;

    // Shows the stage, full screen, unless it is on display already.
    void present();
    // Tests: the stage is shown as a plain window of this size instead of full screen.
    void setWindowedSize(QSize size);

    // The screens and the stopwatch, bottom to top.
    QList<Screen*> layers() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    Game& game_;
    QSize windowedSize_;
    mutable Geometry design_;
};

} // namespace tik
