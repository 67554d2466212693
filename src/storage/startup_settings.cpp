// The start-up settings, read once, first thing: the per-PC score files held open with the games
// group, the group given up for good, then the system setting read and what of it cannot be
// used said once.
#include "storage/startup_settings.h"

#include "storage/setting_words.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>

#ifdef Q_OS_WIN
#include "storage/windows_places.h"
#else
#ifdef Q_OS_LINUX
#include <sys/auxv.h>
#endif
#include <syslog.h>
#include <unistd.h>
#endif

namespace tik {

namespace {

#ifndef Q_OS_WIN
// The folder of the running program file, from the system (no argument, no environment).
QString runningProgramFolder() {
    char path[4096];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) {
        return QString();
    }
    path[n] = '\0';
    const QString program = QFile::decodeName(path);
    return QDir::cleanPath(program.left(program.lastIndexOf(QLatin1Char('/'))));
}

// Whether the system started this process with more rights than its user's (the loader's
// AT_SECURE), or its effective ids differ from its real ones; asked before the group is given up.
bool runsWithMoreRights() {
#ifdef Q_OS_LINUX
    if (::getauxval(AT_SECURE) != 0) {
        return true;
    }
#endif
    return ::geteuid() != ::getuid() || ::getegid() != ::getgid();
}
#endif

#ifdef Q_OS_WIN
// The program in Program Files is the installed one: it keeps the PC's games in
// %ProgramData%\Tikmaraton, never beside itself, and reads the PC's setting there; a portable
// folder reads that setting too when the PC has it (windows_places.h).
windows::StartUp placesOfWindows(ScoreSetup& games) {
    const windows::StartUp start = windows::startUp();
    games.installed = start.installed;
    if (start.installed) {
        games.perPcFolder = start.perMachineFolder;
    }
    return start;
}
#else
// The installed program opens the per-PC score files (created when missing); then the group the
// program was started with is given up for good (aborts when it cannot). Returns the setting file
// to read, decided while the rights the program was started with can still be seen.
SettingSource holdPerPcFiles(ScoreSetup& games) {
    games.installed = isInstalledProgramFolder(runningProgramFolder());
    const SettingSource source =
        settingSource(games.installed, runsWithMoreRights(), qgetenv(kTestSettingVariable));
    if (games.installed) {
        games.perPc = OpenScoreFiles::open(QString::fromLatin1(kPerPcScoreFolder));
    }
    if (!dropGroupForGood()) {
        std::fputs("tikmaraton: could not give up the games group; not starting.\n", stderr);
        std::abort();
    }
    return source;
}
#endif

// Standard error and the system log (the journal on systemd systems).
void reportSettingProblem(const QString& line) {
    const QByteArray text = line.toUtf8();
    std::fprintf(stderr, "tikmaraton: %s\n", text.constData());
    std::fflush(stderr);
#ifndef Q_OS_WIN
    ::openlog("tikmaraton", LOG_PID, LOG_USER);
    ::syslog(LOG_USER | LOG_WARNING, "%s", text.constData());
    ::closelog();
#endif
}

// What of the setting file cannot be used or was ignored, each said once.
void reportSettingProblems(const StartupSettings& settings) {
    const QString& file = settings.settingFile;
    if (!settings.games.setting.problem.isEmpty()) {
        reportSettingProblem(settingProblemLine(file, settings.games.setting.problem));
    }
    if (!settings.classes.ignored.isEmpty()) {
        reportSettingProblem(classesIgnoredLine(file, settings.classes.ignored));
    }
    if (!settings.colourHelp.ignored.isEmpty()) {
        reportSettingProblem(colourHelpIgnoredLine(file, settings.colourHelp.ignored));
    }
    if (!settings.unknownKeys.isEmpty()) {
        reportSettingProblem(unknownKeysLine(file, settings.unknownKeys));
    }
}

} // namespace

StartupSettings readStartupSettings() {
    StartupSettings settings;
#ifdef Q_OS_WIN
    const windows::StartUp start = placesOfWindows(settings.games);
    settings.settingFile = start.settingFile;
    const SystemSetting read = windows::readSetting(start);
#else
    const SettingSource source = holdPerPcFiles(settings.games);
    settings.settingFile = source.file;
    const SystemSetting read = readSystemSetting(source.file, source.test);
#endif
    settings.games.setting = read.lab;
    settings.classes = read.classes;
    settings.colourHelp = read.colourHelp;
    settings.unknownKeys = read.unknownKeys;
    reportSettingProblems(settings);
    return settings;
}

} // namespace tik
