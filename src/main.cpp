// Tıkmaraton: starts the application and opens the entry screen.
#include "app/clock.h"
#include "app/game.h"
#include "app/platform.h"
#include "app/timer_service.h"
#include "assets/pictures.h"
#include "program/screens.h"

#include <QApplication>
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
    // No display name: the platform would append it to every window title, the message box's
    // too. The one window carries the program's name as its own title.
    QApplication::setApplicationName(QStringLiteral("tikmaraton"));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setWindowIcon(tik::programIcon());

    tik::SteadyClock clock;
    tik::TimerService timers(clock, tik::TimerService::Scheduling::RealTimer);
    tik::Game game(timers, tik::createScreen);
    if (QCoreApplication::applicationDirPath().startsWith(QLatin1String("/usr/"))) {
        // Installed system-wide: the program folder is not the pupils' to write, whoever runs it.
        game.setProgramFolder(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    }
    game.start();
    return QApplication::exec();
}
