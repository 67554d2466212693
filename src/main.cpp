// Tıkmaraton: starts the application and opens the entry screen.
#include "app/game.h"
#include "app/gesture_optout.h"
#include "app/platform.h"
#include "app/secure_environment.h"
#include "assets/pictures.h"
#include "program/command_line.h"
#include "program/screens.h"
#include "storage/score_book.h"
#include "storage/score_worker.h"
#include "storage/startup_settings.h"
#include "timing/clock.h"
#include "timing/timer_service.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QStyleFactory>
#include <QTextStream>
#include <QUrl>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

const QString kProgramName = QStringLiteral("tikmaraton");

// The run's score book: the places the start-up settings decided, and the program's folder.
std::shared_ptr<tik::ScoreBook> scoreBook(const tik::StartupSettings& settings) {
    auto book =
        std::make_shared<tik::ScoreBook>(settings.games, QCoreApplication::applicationDirPath());
    book->setProgramVersion(tik::programVersion());
    return book;
}

QStringList argumentsOf(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    return arguments;
}

// `--report` without a file: the page written into the cache folder and handed, as a file URL,
// to whatever the desktop opens web pages with. Without a display it is written and not opened.
int openedReport(int argc, char* argv[], const tik::CommandLine& command,
                 const tik::StartupSettings& settings) {
    tik::useStartingConsole();
    QTextStream out(stdout);
    QTextStream err(stderr);
    const tik::PlatformChoice platform =
        tik::choosePlatform(QProcessEnvironment::systemEnvironment());
    if (!platform.canStart) {
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(kProgramName);
        return tik::runCommand(command, settings, scoreBook(settings)->places(), out, err);
    }
    tik::applyPlatformChoice(platform);
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(kProgramName);
    return tik::runCommand(command, settings, scoreBook(settings)->places(), out, err, false,
                           [](const QUrl& page) { return QDesktopServices::openUrl(page); });
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc == 2 && std::strcmp(argv[1], tik::kWorkerOption) == 0) {
        // A worker of the game: one job on a folder, with the account's own rights only.
        return tik::dropGroupForGood() ? tik::runScoreWorker() : 2;
    }
    // First: holds the per-PC score files, gives up the group, reads the system setting.
    const tik::StartupSettings settings = tik::readStartupSettings();
    // Started setgid, the program holds the PC's score files: Qt must load nothing but the
    // system's code, whatever plugin paths and names the user's environment holds.
    tik::keepOnlySafeEnvironment();
#ifndef Q_OS_WIN
    // Score-file work on folders runs in workers: this very program file, whatever its path.
    tik::setWorkerProgram(QStringLiteral("/proc/self/exe"));
#endif
    const tik::CommandLine command = tik::parseCommandLine(argumentsOf(argc, argv));
    if (command.action == tik::CommandLine::Action::Report && command.reportFile.isEmpty()) {
        // The report opened in the browser: the desktop's services want the display.
        return openedReport(argc, argv, command, settings);
    }
    if (command.action != tik::CommandLine::Action::Play) {
        // The teacher's list, history, report file, help and version need no display.
        tik::useStartingConsole();
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(kProgramName);
        QTextStream out(stdout);
        QTextStream err(stderr);
        // The same places, in the same order, as the best list of a game started here.
        return tik::runCommand(command, settings, scoreBook(settings)->places(), out, err,
                               tik::isTerminal(stdout));
    }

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
    QApplication::setApplicationName(kProgramName);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setWindowIcon(tik::programIcon());

    tik::SteadyClock clock;
    tik::TimerService timers(clock, tik::TimerService::Scheduling::RealTimer);
    tik::Game game(timers, tik::gameTable());
    game.setScoreBook(scoreBook(settings));
    game.setClasses(settings.classes.classes);
    game.setColourHelp(settings.colourHelp.on);
    // On a board with the gesture service: its right click only where the right button means
    // something (the digit task).
    game.shell().useGestureOptOut(tik::gestureOptOutFolder(qgetenv(tik::kTestGestureOptOutVariable),
                                                           tik::startedWithMoreRights()));
    game.chain().start();
    return QApplication::exec();
}
