// Screen: a layer of the stage; its controls built from the table and placed from their design.
#include "app/screen.h"

#include "app/controls.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

namespace tik {

namespace {

// The new control is a child of `parent`, which deletes it. An invalid colour in the spec means
// that the control keeps its own. Name, geometry, font, line width and icon are not set here:
// build() gives the name, and place() the rest, since those depend on the stage's current size.
QWidget* createControl(const ControlSpec& spec, QWidget* parent) {
    switch (spec.kind) {
    case ControlKind::Label: {
        auto* label = new Label(parent, spec.text);
        label->setHorizontalAlignment(spec.align);
        if (spec.colour.isValid()) {
            label->setTextColour(spec.colour);
        }
        if (spec.background.isValid()) {
            label->setBackgroundColour(spec.background);
        }
        if (spec.oneLine) {
            label->fitOnOneLine();
        }
        return label;
    }
    case ControlKind::Image:
        return new Image(parent, spec.picture);
    case ControlKind::Frame:
        return new Frame(parent, spec.background);
    case ControlKind::Outline:
        return new Shape(parent, Shape::Kind::RectangleOutline, spec.colour);
    case ControlKind::Oval:
        return new Shape(parent, Shape::Kind::FilledOval, spec.colour);
    case ControlKind::Button:
    case ControlKind::IconButton: {
        auto* button = spec.kind == ControlKind::Button ? new Button(parent, spec.text)
                                                        : new IconButton(parent, spec.text);
        if (spec.background.isValid()) {
            button->setFaceColour(spec.background);
        }
        return button;
    }
    case ControlKind::TextBox: {
        auto* box = new QLineEdit(parent);
        box->setAlignment(spec.align);
        return box;
    }
    case ControlKind::List: {
        auto* list = new DropList(parent);
        if (spec.background.isValid()) {
            list->setColours(spec.background, Qt::black);
        }
        return list;
    }
    }
    return nullptr;
}

} // namespace

// The host must already have its stage widget and design, because relayout() reads them here. No
// control exists yet, so that call only sets the layer's own geometry.
Screen::Screen(ScreenHost& host, const QString& name, const QColor& background, Kind kind,
               QRect designRect)
    : QWidget(host.stageWidget()), host_(host), kind_(kind), designRect_(designRect) {
    setObjectName(name);
    setBackgroundColour(background);
    // An explicit hide keeps Qt from showing the layer together with the stage, its parent.
    hide();
    relayout();
}

TimerService& Screen::timers() const {
    return host_.timers();
}

const Geometry& Screen::design() const {
    return host_.design();
}

void Screen::runLoadStep() {
    if (loaded_) {
        return;
    }
    // Set before loadStep() runs, so a call made from within the step returns at once.
    loaded_ = true;
    loadStep();
    // Runs after loadStep() so that controls created there are covered too, at any depth. A
    // control added later keeps its own focus policy.
    if (keyboard_ == Keyboard::Ignored) {
        // Not even a click gives one of its controls the focus: Space or Enter never presses a
        // button after it, and Tab finds nothing to move to.
        for (QWidget* widget : findChildren<QWidget*>()) {
            widget->setFocusPolicy(Qt::NoFocus);
        }
    }
}

void Screen::build(const ControlTable& table) {
    // A mistake in a table would otherwise make a stray top-level window or a cast to the wrong
    // control class: the table is checked whole, and a wrong one ends the program with its name.
    const QString problem = controlTableProblem(table);
    if (!problem.isEmpty()) {
        qFatal("control table of \"%s\": %s", qPrintable(objectName()), qPrintable(problem));
    }
    std::vector<std::pair<QWidget*, std::vector<QWidget*>>> stacks;
    for (const ControlSpec& spec : table) {
        // The parent is looked up among the controls built so far, so a container has to come
        // before its contents in the table.
        QWidget* parent = spec.parent.isEmpty() ? this : findChild<QWidget*>(spec.parent);
        QWidget* widget = createControl(spec, parent);
        widget->setObjectName(spec.name);
        if (spec.hidden) {
            widget->hide();
        }
        built_.push_back(Built{widget, spec});
        place(built_.back());
        // Stacking order exists only among siblings, so the controls are collected by parent, in
        // table order, and stacked once every list is complete.
        auto stack = std::find_if(stacks.begin(), stacks.end(),
                                  [parent](const auto& s) { return s.first == parent; });
        if (stack == stacks.end()) {
            stacks.push_back({parent, {}});
            // push_back may move the vector's storage, so the iterator is taken afresh.
            stack = stacks.end() - 1;
        }
        stack->second.push_back(widget);
    }
    for (const auto& stack : stacks) {
        stackTopToBottom(stack.second);
    }
}

// Everything is computed again from the design values, not from the present pixels, so rounding
// does not add up over repeated size changes.
void Screen::relayout() {
    const Geometry& g = design();
    setGeometry(kind_ == Kind::FullScreen
                    ? QRect(QPoint(0, 0), g.screenSize)
                    : g.screenRect(designRect_.x(), designRect_.y(), designRect_.width(),
                                   designRect_.height()));
    for (const Built& b : built_) {
        // The QPointer is null once a control has been deleted; its entry stays in the list and is
        // skipped.
        if (b.widget) {
            place(b);
        }
    }
}

void Screen::setContentShift(int dy) {
    if (dy == contentShift_) {
        return;
    }
    // The controls already carry the old shift, so they move by the difference only: going from
    // -40 to -100 moves them by -60, and then to 0 by +100.
    const QPoint by(0, dy - contentShift_);
    contentShift_ = dy;
    for (const Built& b : built_) {
        // A nested control moves along with its container; moving it as well would shift it twice.
        if (b.widget && b.widget->parentWidget() == this) {
            b.widget->move(b.widget->pos() + by);
        }
    }
}

void Screen::place(const Built& control) {
    const Geometry& g = design();
    const ControlSpec& spec = control.spec;
    QWidget* widget = control.widget;
    const QRect& r = spec.twips;
    // Direct children of a full-screen layer need the design area's position on the stage. In a
    // small layer or a container, positions count from the parent's own corner.
    const bool onStageArea = widget->parentWidget() == this && kind_ == Kind::FullScreen;
    const QRect designed = onStageArea ? g.screenRect(r.x(), r.y(), r.width(), r.height())
                                       : g.rect(r.x(), r.y(), r.width(), r.height());
    // setGeometry() would undo the content shift, so it is added again for the layer's direct
    // children.
    widget->setGeometry(widget->parentWidget() == this ? designed.translated(0, contentShift_)
                                                       : designed);
    if (!spec.font.family.isEmpty()) {
        const QFont font = g.font(spec.font.family, spec.font.points, spec.font.bold);
        if (auto* label = qobject_cast<Label*>(widget)) {
            label->setDesignFont(font);
        } else {
            widget->setFont(font);
        }
    }
    if (spec.kind == ControlKind::Outline) {
        // The cast relies on createControl() making a Shape for this kind. Without a width in the
        // spec the line is one pixel.
        static_cast<Shape*>(widget)->setLineWidth(spec.lineTwips > 0 ? g.px(spec.lineTwips) : 1);
    }
    // The cast is unchecked: only a spec that createControl() turns into a Button may have
    // iconTwips. The picture is rendered anew for each size and pixel ratio instead of being
    // scaled.
    if (spec.iconTwips > 0) {
        auto* button = static_cast<Button*>(widget);
        const QSize side(g.px(spec.iconTwips), g.px(spec.iconTwips));
        button->setIcon(QIcon(spec.picture.render(side, button->devicePixelRatioF())));
        button->setIconSize(side);
    }
}

void Screen::showScreen() {
    host_.present();
    show();
    raise();
    // layers() runs bottom to top, so raising the owned layers in turn keeps their order among
    // themselves. Only layers owned directly by this one are shown.
    for (Screen* layer : host_.layers()) {
        if (layer->owner_ == this) {
            layer->show();
            layer->raise();
        }
    }
    host_.bringToFront(this);
}

void Screen::showOwned(Screen* layer) {
    // Recorded even while this screen is hidden: showScreen() finds the layer by its owner later.
    layer->owner_ = this;
    if (isVisible()) {
        // Stacked before it is shown, so it does not first appear at another height. The input is
        // routed again afterwards because the front layer may have changed.
        layer->stackAbove(this);
        layer->show();
        host_.routeInput();
    }
}

void Screen::takeKeyboardFocus() {
    QWidget* target = this;
    if (keyboard_ == Keyboard::Taken) {
        // focusWidget() remembers the last focused child even while another layer has the focus. A
        // child since hidden or made unfocusable is passed over, and the layer itself takes the
        // keys.
        QWidget* last = focusWidget();
        if (last != nullptr && isAncestorOf(last) && last->isVisibleTo(this) &&
            last->focusPolicy() != Qt::NoFocus) {
            target = last;
        }
    }
    target->setFocus(Qt::OtherFocusReason);
}

// Goes directly under the first other layer above `below`: with A, B, C from bottom to top, C
// stacked above A gives A, C, B. With nothing else above, it is raised to the top.
void Screen::stackAbove(Screen* below) {
    const QList<Screen*> layers = host_.layers();
    const qsizetype at = layers.indexOf(below);
    for (qsizetype i = at + 1; i < layers.size(); ++i) {
        if (layers[i] != this) {
            stackUnder(layers[i]);
            return;
        }
    }
    raise();
}

QColor Screen::backgroundColour() const {
    return palette().color(QPalette::Window);
}

void Screen::setBackgroundColour(const QColor& colour) {
    QPalette pal = palette();
    pal.setColor(QPalette::Window, colour);
    setPalette(pal);
    // A child widget does not paint its palette's window colour unless this is on.
    setAutoFillBackground(true);
}

void Screen::mousePressEvent(QMouseEvent* event) {
    // An ignored press would travel on to the parent, the stage.
    event->accept();
}

void Screen::keyPressEvent(QKeyEvent* event) {
    if (keyboard_ == Keyboard::Ignored) {
        event->accept(); // swallowed here: nothing beneath sees it
        return;
    }
    QWidget::keyPressEvent(event);
}

void Screen::keyReleaseEvent(QKeyEvent* event) {
    if (keyboard_ == Keyboard::Ignored) {
        event->accept();
        return;
    }
    QWidget::keyReleaseEvent(event);
}

void Screen::closeEvent(QCloseEvent* event) {
    // Once the program has ended, refusing the close would only hold up the exit.
    if (host_.hasEnded()) {
        event->accept();
    } else {
        event->ignore();
    }
}

void Screen::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
    backgroundDoubleClicked();
}

} // namespace tik
