// Screen: a top-level window built once from its control table, with a load step run once.
#pragma once

#include "app/geometry.h"

#include <QColor>
#include <QPointer>
#include <QWidget>
#include <vector>

namespace tik {

class Game;
class TimerService;

class Screen : public QWidget {
    Q_OBJECT
public:
    enum class Kind { FullScreen, SmallWindow };

    Screen(Game& game, const QString& name, const QColor& background, Kind kind = Kind::FullScreen);

    Game& game() const { return game_; }
    TimerService& timers() const;
    const Geometry& design() const;

    // Runs the load step; the Game calls it once, right after building the screen.
    void runLoadStep();
    bool isLoaded() const { return loaded_; }

    // Shows a full-screen screen maximised in front of the others and active; then shows the
    // windows it was asked to own.
    void showScreen();

    // Shows `window` modeless, owned by this screen, so that it stays above it. Realised once
    // this screen is on display.
    void showOwned(Screen* window);
    Screen* owner() const { return owner_; }

    QColor backgroundColour() const;
    void setBackgroundColour(const QColor& colour);

    // Places a control at its design rectangle: on the screen's centred design area, or
    // relative to its frame when the parent is not the screen itself.
    template <class W> W* place(W* widget, int left, int top, int width, int height) {
        placeWidget(widget, left, top, width, height);
        return widget;
    }

protected:
    virtual void loadStep() {}
    // A double-click on the bare background: no control under the pointer took it.
    virtual void backgroundDoubleClicked() {}

    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    // The window manager's close (Alt+F4) is refused: the game ends only by its own exits.
    void closeEvent(QCloseEvent* event) override;

private:
    void placeWidget(QWidget* widget, int left, int top, int width, int height);
    void realiseOwned(Screen* window);

    Game& game_;
    Kind kind_;
    bool loaded_ = false;
    QPointer<Screen> owner_;
    std::vector<QPointer<Screen>> pendingOwned_;
};

} // namespace tik
