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

// The outline of the drag under way; there is one mouse, so at most one drag runs.
QPointer<QWidget> g_outline;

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

// Watches one chip: its press starts the drag, its moves carry the outline, its release drops.
class DragSource : public QObject {
public:
    explicit DragSource(Label* chip) : QObject(chip), chip_(chip) {
        chip->installEventFilter(this);
    }
    ~DragSource() override { endOutline(); }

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
                begin(mouse->position().toPoint());
                if (isTouchMouse(mouse)) {
                    // A finger would hide the chip: its outline rides just above the fingertip.
                    grab_ = fingertipGrab(chip_->size());
                    follow(mouse->position().toPoint());
                }
            }
            break;
        }
        case QEvent::MouseMove:
            if (outline_) {
                follow(static_cast<QMouseEvent*>(event)->position().toPoint());
            }
            break;
        case QEvent::MouseButtonRelease: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton && outline_) {
                finish(mouse->position().toPoint());
            }
            break;
        }
        case QEvent::Hide:
            endOutline();
            break;
        default:
            break;
        }
        return false; // the chip handles its events as any label does
    }

private:
    void begin(QPoint at) {
        if (g_outline) {
            delete g_outline; // a drag whose release never came
        }
        QWidget* window = chip_->window();
        grab_ = at;
        outline_ = new Shape(window, Shape::Kind::RectangleOutline, Qt::black, kOutlineLinePx);
        outline_->setGeometry(QRect(chip_->mapTo(window, QPoint(0, 0)), chip_->size()));
        outline_->raise();
        outline_->show();
        g_outline = outline_;
    }

    void follow(QPoint at) {
        QWidget* window = chip_->window();
        outline_->move(window->mapFromGlobal(chip_->mapToGlobal(at)) - grab_);
    }

    void finish(QPoint at) {
        const QPoint global = chip_->mapToGlobal(at);
        endOutline();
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

    void endOutline() {
        if (outline_) {
            delete outline_;
        }
    }

    Label* chip_;
    QPointer<QWidget> outline_;
    QPoint grab_;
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

QWidget* dragOutline() {
    return g_outline;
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
