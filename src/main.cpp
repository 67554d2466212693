// Tıkmaraton: starts the application and opens the entry screen.
#include "app/clock.h"
#include "app/game.h"
#include "app/geometry.h"
#include "app/platform.h"
#include "app/timer_service.h"
#include "assets/pictures.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>
#include <QStyleFactory>
#include <cstdio>

int main(int argc, char* argv[]) {
    const tik::PlatformChoice platform =
        tik::choosePlatform(QProcessEnvironment::systemEnvironment());
    if (!platform.canStart) {
        std::fprintf(stderr, "%s\n", qPrintable(platform.problem));
        return 2;
    }
    tik::applyPlatformChoice(platform);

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
        game.setProgramFolder(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    }
    game.start();
    return QApplication::exec();
}
