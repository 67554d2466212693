// Screen: a layer of the stage, built once from its control table, with a load step run once.
#pragma once

#include "app/control_table.h"
#include "app/geometry.h"
#include "app/screen_host.h"

#include <QColor>
#include <QPointer>
#include <QWidget>
#include <vector>

namespace tik {

class TimerService;

class Screen : public QWidget {
    Q_OBJECT
public:
    // A full-screen layer covers the whole stage; a small one stands at its design rectangle on
    // the stage's design area.
    enum class Kind { FullScreen, SmallWindow };
    // The keyboard while the layer is in front: the entry screen takes it (typing, its buttons,
    // Tab between its controls); every other layer swallows each key, and none of its controls
    // ever takes the focus, so no key presses, moves or brings back anything.
    enum class Keyboard { Ignored, Taken };
    // Whether the right button means something while the layer is in front: where it does not,
    // the board's gesture service is asked to keep its held finger's right click to itself.
    enum class RightButton { Unused, Used };

    Screen(ScreenHost& host, const QString& name, const QColor& background,
           Kind kind = Kind::FullScreen, QRect designRect = QRect());

    TimerService& timers() const;
    const Geometry& design() const;

    // Runs the load step; the chain calls it once, right after building the screen.
    void runLoadStep();

    // Shows the layer above every other, then the layers it was asked to own directly above it.
    void showScreen();

    // Shows `layer` directly above this screen's layer: at once when this screen is on display,
    // otherwise when it is shown.
    void showOwned(Screen* layer);
    Screen* owner() const { return owner_; }

    // Where the keys go while this layer is in front: its last focused control when it takes the
    // keyboard, the layer itself otherwise. Called by the stage when the layer comes to the front.
    void takeKeyboardFocus();

    RightButton rightButton() const { return rightButton_; }

    QColor backgroundColour() const;
    void setBackgroundColour(const QColor& colour);

    // Places the layer and every control of its table again for the stage's current size: each
    // rectangle and font from its design values.
    void relayout();

    // Moves the controls placed directly on the layer `dy` pixels down (negative: up) from their
    // design places, the layer itself staying where it is; 0 puts them back. Kept through
    // relayout().
    void setContentShift(int dy);
    int contentShift() const { return contentShift_; }

    // Every control built from the table, with its design, in table order.
    struct Built {
        QPointer<QWidget> widget;
        ControlSpec spec;
    };
    const std::vector<Built>& built() const { return built_; }

protected:
    // Builds the table's controls (hidden where the table says), places them and stacks each
    // container's controls as listed.
    void build(const ControlTable& table);
    // From the constructor: after the load step a layer that ignores the keyboard lets none of
    // its controls take the focus.
    void setKeyboard(Keyboard keyboard) { keyboard_ = keyboard; }
    // From the constructor: the right button means something on this layer.
    void setRightButton(RightButton use) { rightButton_ = use; }
    // A control of this screen by objectName.
    template <class T> T* control(const QString& name) const { return findChild<T*>(name); }

    virtual void loadStep() {}
    // A double-click on the bare background: no control under the pointer took it.
    virtual void backgroundDoubleClicked() {}

    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    // A layer is never closed by itself: the window manager's close goes to the stage.
    void closeEvent(QCloseEvent* event) override;

private:
    void place(const Built& control);
    void stackAbove(Screen* below);

    ScreenHost& host_;
    Kind kind_;
    Keyboard keyboard_ = Keyboard::Ignored;
    RightButton rightButton_ = RightButton::Unused;
    QRect designRect_;
    int contentShift_ = 0;
    bool loaded_ = false;
    QPointer<Screen> owner_;
    std::vector<Built> built_;
};

} // namespace tik
