// Stage: one full-screen window; layout of its layers from its own size, at every resize.
#include "app/stage.h"

#include "app/game.h"
#include "app/screen.h"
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

void Stage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    for (Screen* layer : layers()) {
        layer->relayout();
    }
}

void Stage::closeEvent(QCloseEvent* event) {
    if (game_.hasEnded()) {
        event->accept();
    } else {
        event->ignore();
    }
}

} // namespace tik
