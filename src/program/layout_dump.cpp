// Layout dump: builds every screen on a stage of the given size and lists its controls' places.
#include "program/layout_dump.h"

#include "app/clock.h"
#include "app/game.h"
#include "app/screen.h"
#include "app/stage.h"
#include "app/timer_service.h"
#include "program/screens.h"

#include <QTemporaryDir>

namespace tik {

namespace {

QString line(const QString& screen, const QString& name, QRect r) {
    return QStringLiteral("%1 %2 %3 %4 %5 %6")
        .arg(screen, name)
        .arg(r.x())
        .arg(r.y())
        .arg(r.width())
        .arg(r.height());
}

} // namespace

QStringList layoutLines(QSize stageSize) {
    SteadyClock clock;
    TimerService timers(clock, TimerService::Scheduling::Manual);
    Game game(timers, gameTable());
    const QTemporaryDir folder; // the best list reads an empty score folder
    game.setProgramFolder(folder.path());
    game.stage().setWindowedSize(stageSize);

    QStringList lines;
    for (const QString& name : screenNames()) {
        Screen* screen = game.load(name);
        lines << line(name, name, screen->geometry());
        for (const Screen::Built& control : screen->built()) {
            const QRect onStage(control.widget->mapTo(&game.stage(), QPoint(0, 0)),
                                control.widget->size());
            lines << line(name, control.spec.name, onStage);
        }
    }
    return lines;
}

} // namespace tik
