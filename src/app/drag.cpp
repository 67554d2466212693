// Automatic drag: the chip's own mouse events move an outline; the release drops it on a target.
#include "app/drag.h"

#include "app/controls.h"
#include "app/touch_input.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>

namespace tik {

namespace {

constexpr int kOutlineLinePx = 2;
constexpr int kPointers = 2;

// The outline of each pointer's drag under way (a pointer drags one chip at a time), and the
// pointer whose drag began last.
QPointer<QWidget> g_outlines[kPointers];
DragPointer g_last = DragPointer::Mouse;

int slot(DragPointer pointer) {
    return pointer == DragPointer::Finger ? 1 : 0;
}

// Kept as a child of a drop target: its handler.
class DropHandler : public QObject {
public:
    DropHandler(QWidget* target, std::function<void(Label*)> onDrop)
        : QObject(target), onDrop_(std::move(onDrop)) {}
    void setHandler(std::function<void(Label*)> onDrop) { onDrop_ = std::move(onDrop); }
    void drop(Label* chip) const {
        if (onDrop_) {
            onDrop_(chip);
        }
    }

private:
    std::function<void(Label*)> onDrop_;
};

template <class T> T* directChild(const QObject* parent) {
    for (QObject* child : parent->children()) {
        if (auto* found = dynamic_cast<T*>(child)) {
            return found;
        }
    }
    return nullptr;
}

DropHandler* handlerOf(const QWidget* widget) {
    return directChild<DropHandler>(widget);
}

QRect globalRect(const QWidget* widget) {
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

// Watches one chip: a press starts a drag, the moves carry its outline, the release drops. The
// mouse and a finger each drag on their own, with their own outline and grab.
class DragSource : public QObject {
public:
    explicit DragSource(Label* chip) : QObject(chip), chip_(chip) {
        chip->installEventFilter(this);
    }
    ~DragSource() override {
        endOutline(DragPointer::Mouse);
        endOutline(DragPointer::Finger);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != chip_) {
            return false;
        }
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            // The second press of a quick double press starts a drag as well.
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton) {
                const DragPointer pointer = pointerOf(mouse);
                begin(pointer, mouse->position().toPoint());
                if (pointer == DragPointer::Finger) {
                    // A finger would hide the chip: its outline rides just above the fingertip.
                    drag(pointer).grab = fingertipGrab(chip_->size());
                    follow(pointer, mouse->position().toPoint());
                }
            }
            break;
        }
        case QEvent::MouseMove: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (drag(pointerOf(mouse)).outline) {
                follow(pointerOf(mouse), mouse->position().toPoint());
            }
            break;
        }
        case QEvent::MouseButtonRelease: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton && drag(pointerOf(mouse)).outline) {
                finish(pointerOf(mouse), mouse->position().toPoint());
            }
            break;
        }
        case QEvent::Hide:
            endOutline(DragPointer::Mouse);
            endOutline(DragPointer::Finger);
            break;
        default:
            break;
        }
        return false; // the chip handles its events as any label does
    }

private:
    struct Drag {
        QPointer<QWidget> outline;
        QPoint grab;
    };

    static DragPointer pointerOf(const QMouseEvent* mouse) {
        return isTouchMouse(mouse) ? DragPointer::Finger : DragPointer::Mouse;
    }
    Drag& drag(DragPointer pointer) { return drags_[slot(pointer)]; }

    void begin(DragPointer pointer, QPoint at) {
        QPointer<QWidget>& running = g_outlines[slot(pointer)];
        if (running) {
            delete running; // this pointer's drag whose release never came
        }
        QWidget* window = chip_->window();
        Drag& d = drag(pointer);
        d.grab = at;
        d.outline = new Shape(window, Shape::Kind::RectangleOutline, Qt::black, kOutlineLinePx);
        d.outline->setGeometry(QRect(chip_->mapTo(window, QPoint(0, 0)), chip_->size()));
        d.outline->raise();
        d.outline->show();
        running = d.outline;
        g_last = pointer;
    }

    void follow(DragPointer pointer, QPoint at) {
        QWidget* window = chip_->window();
        Drag& d = drag(pointer);
        d.outline->move(window->mapFromGlobal(chip_->mapToGlobal(at)) - d.grab);
    }

    void finish(DragPointer pointer, QPoint at) {
        const QPoint global = chip_->mapToGlobal(at);
        endOutline(pointer);
        for (QWidget* widget = widgetUnderPoint(chip_, global); widget != nullptr;
             widget = widget->parentWidget()) {
            if (const DropHandler* handler = handlerOf(widget)) {
                handler->drop(chip_);
                return;
            }
            if (widget->isWindow()) {
                return;
            }
        }
    }

    void endOutline(DragPointer pointer) {
        if (QPointer<QWidget>& outline = drag(pointer).outline) {
            delete outline;
        }
    }

    Label* chip_;
    Drag drags_[kPointers];
};

} // namespace

void enableAutomaticDrag(Label* chip) {
    if (directChild<DragSource>(chip) == nullptr) {
        new DragSource(chip);
    }
}

void setDropHandler(QWidget* target, std::function<void(Label* chip)> onDrop) {
    if (DropHandler* existing = handlerOf(target)) {
        existing->setHandler(std::move(onDrop));
        return;
    }
    new DropHandler(target, std::move(onDrop));
}

QWidget* dragOutline(DragPointer pointer) {
    return g_outlines[slot(pointer)];
}

QWidget* dragOutline() {
    const DragPointer other =
        g_last == DragPointer::Mouse ? DragPointer::Finger : DragPointer::Mouse;
    QWidget* last = dragOutline(g_last);
    return last != nullptr ? last : dragOutline(other);
}

QWidget* widgetUnderPoint(QWidget* origin, QPoint global) {
    QWidget* window = origin->window();
    if (!window->isVisible() || !globalRect(window).contains(global)) {
        return nullptr;
    }
    QWidget* child = window->childAt(window->mapFromGlobal(global));
    return child != nullptr ? child : window;
}

} // namespace tik
