// Stage: one full-screen window; layout of its layers from its own size, at every resize.
#include "app/stage.h"

#include "app/game.h"
#include "app/screen.h"
#include "app/touch_input.h"
#include "assets/pictures.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>

namespace tik {

const QString Stage::kTitle = QStringLiteral("Tıkmaraton");

Stage::Stage(Game& game) : QWidget(nullptr), game_(game) {
    setObjectName(QStringLiteral("stage"));
    setWindowTitle(kTitle);
    setWindowIcon(programIcon());
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    setAutoFillBackground(true);
    if (const QScreen* primary = QGuiApplication::primaryScreen()) {
        setGeometry(primary->geometry());
    }
    installTouchInput(this, game_.timers(), [this] { game_.noteTouch(front_); });
}

const Geometry& Stage::design() const {
    if (design_.screenSize != size()) {
        design_ = Geometry::forScreen(size());
    }
    return design_;
}

void Stage::present() {
    if (isVisible()) {
        return;
    }
    if (windowedSize_.isValid()) {
        resize(windowedSize_);
        show();
        return;
    }
    if (const QScreen* own = screen()) {
        setGeometry(own->geometry());
    }
    showFullScreen();
}

void Stage::setWindowedSize(QSize size) {
    windowedSize_ = size;
    resize(size);
    if (isVisible()) {
        showNormal();
    }
}

QList<Screen*> Stage::layers() const {
    return findChildren<Screen*>(Qt::FindDirectChildrenOnly);
}

void Stage::bringToFront(Screen* front) {
    front_ = front;
    routeInput();
}

Screen* Stage::front() const {
    return front_;
}

void Stage::routeInput() {
    if (front_ == nullptr) {
        return;
    }
    // Covered layers are switched off before the focus moves: a focused control among them
    // gives the focus up, and no key can reach it again.
    const QList<Screen*> all = layers();
    for (Screen* layer : all) {
        if (layer == front_ || layer->owner() == front_) {
            layer->setEnabled(true);
        }
    }
    for (Screen* layer : all) {
        if (layer != front_ && layer->owner() != front_) {
            layer->setEnabled(false);
        }
    }
    front_->takeKeyboardFocus();
}

void Stage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    for (Screen* layer : layers()) {
        layer->relayout();
    }
}

void Stage::closeEvent(QCloseEvent* event) {
    // The window manager's close (Alt+F4, a taskbar's close) is the stopwatch's "X": the program
    // ends at once and nothing is saved. Once it has ended, a late close changes nothing.
    event->accept();
    game_.endProgram();
}

} // namespace tik
