// Tıkmaraton: starts the application and opens the entry screen.
#include "app/clock.h"
#include "app/game.h"
#include "app/geometry.h"
#include "app/timer_service.h"
#include "assets/pictures.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>
#include <QStyleFactory>
#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[]) {
    const bool platformChosen = !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
    if (!platformChosen && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
#ifdef Q_OS_LINUX
        std::fprintf(stderr, "tikmaraton: no display found (DISPLAY is not set); start it from "
                             "a desktop session.\n");
        return 2;
#endif
    }
    if (!platformChosen && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        !qEnvironmentVariableIsEmpty("DISPLAY")) {
        // Owned windows are placed and stacked by the program: run through XWayland.
        qputenv("QT_QPA_PLATFORM", "xcb");
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tikmaraton"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tıkmaraton"));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setWindowIcon(tik::programIcon());

    tik::SteadyClock clock;
    tik::TimerService timers(clock, tik::TimerService::Scheduling::RealTimer);
    const QScreen* screen = QGuiApplication::primaryScreen();
    const tik::Geometry geometry =
        tik::Geometry::forScreen(screen != nullptr ? screen->geometry().size() : QSize(800, 600));
    tik::Game game(timers, geometry);
    if (QCoreApplication::applicationDirPath().startsWith(QLatin1String("/usr/"))) {
        // Installed system-wide: the program folder is not the pupils' to write, whoever runs it.
        game.setProgramFolder(
            QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    }
    game.start();
    return QApplication::exec();
}
