// Screen: placement from design twips, full-screen showing and owned windows.
#include "app/screen.h"

#include "app/game.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QScreen>

namespace tik {

namespace {
Qt::WindowFlags flagsFor(Screen::Kind kind) {
    if (kind == Screen::Kind::SmallWindow) {
        return Qt::Tool | Qt::FramelessWindowHint;
    }
    return Qt::Window | Qt::FramelessWindowHint;
}
} // namespace

Screen::Screen(Game& game, const QString& name, const QColor& background, Kind kind)
    : QWidget(nullptr, flagsFor(kind)), game_(game), kind_(kind) {
    setObjectName(name);
    setWindowTitle(QStringLiteral("Tıkmaraton"));
    setBackgroundColour(background);
    if (kind_ == Kind::FullScreen) {
        setGeometry(QRect(QPoint(0, 0), design().screenSize));
    }
}

TimerService& Screen::timers() const {
    return game_.timers();
}

const Geometry& Screen::design() const {
    return game_.geometry();
}

void Screen::runLoadStep() {
    if (loaded_) {
        return;
    }
    loaded_ = true;
    loadStep();
}

void Screen::showScreen() {
    if (kind_ == Kind::FullScreen) {
        // Some window managers ignore the maximise request of a frameless window: the
        // geometry is set to the whole screen as well.
        QRect area(QPoint(0, 0), design().screenSize);
        if (QScreen* s = screen()) {
            area = s->geometry();
        }
        setGeometry(area);
        showMaximized();
    } else {
        show();
    }
    raise();
    activateWindow();
    auto pending = std::move(pendingOwned_);
    pendingOwned_.clear();
    for (const QPointer<Screen>& window : pending) {
        if (window) {
            realiseOwned(window);
        }
    }
}

void Screen::showOwned(Screen* window) {
    window->owner_ = this;
    if (isVisible()) {
        realiseOwned(window);
    } else {
        pendingOwned_.push_back(window);
    }
}

void Screen::realiseOwned(Screen* window) {
    if (window->owner_ != this) {
        return; // owned by a later screen meanwhile
    }
    const QRect place = window->geometry();
    window->setParent(this, flagsFor(window->kind_));
    window->setGeometry(place);
    window->show();
    window->raise();
}

QColor Screen::backgroundColour() const {
    return palette().color(QPalette::Window);
}

void Screen::setBackgroundColour(const QColor& colour) {
    QPalette pal = palette();
    pal.setColor(QPalette::Window, colour);
    setPalette(pal);
    setAutoFillBackground(true);
}

void Screen::placeWidget(QWidget* widget, int left, int top, int width, int height) {
    const bool onScreen = widget->parentWidget() == this && kind_ == Kind::FullScreen;
    widget->setGeometry(onScreen ? design().screenRect(left, top, width, height)
                                 : design().rect(left, top, width, height));
}

void Screen::mousePressEvent(QMouseEvent* event) {
    event->accept();
}

void Screen::closeEvent(QCloseEvent* event) {
    if (game_.hasEnded()) {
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
